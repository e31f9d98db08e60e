// The URL canonicalizer of the shell's utility library.
#include "win32/url.h"

#include <string>
#include <vector>

namespace {

// RFC 3986's removal of dot segments from a path that begins with '/'.
std::u16string RemoveDotSegments(const std::u16string& path) {
  // Used as a stack of kept segments: "/a/b/../c" pushes a and b, drops b at "..", then pushes c,
  // giving "/a/c".
  std::vector<std::u16string> out;
  size_t at = 1;
  bool trailingSlash = false;
  // The equality admits the empty segment after a final '/', so "/a/" keeps its slash.
  while (at <= path.size()) {
    size_t end = path.find(u'/', at);
    if (end == std::u16string::npos) end = path.size();
    const std::u16string segment = path.substr(at, end - at);
    const bool last = end == path.size();
    if (segment == u".") {
      trailingSlash = last;
    } else if (segment == u"..") {
      // A ".." at the root has nothing to remove and is dropped.
      if (!out.empty()) out.pop_back();
      trailingSlash = last;
    } else {
      out.push_back(segment);
      trailingSlash = false;
    }
    at = end + 1;
  }
  std::u16string result;
  for (const auto& s : out) result += u"/" + s;
  // A final dot segment names a directory: "/a/b/.." gives "/a/".
  if (trailingSlash || result.empty()) result += u"/";
  return result;
}

// '%' is not listed, so existing escapes are not escaped twice. Non-ASCII characters pass
// unchanged, and two hex digits are enough for those that match.
bool MustEscape(char16_t c, DWORD flags) {
  if (c == u' ') return true;
  if (flags & URL_ESCAPE_SPACES_ONLY) return false;
  return c < 0x20 || c == 0x7F || c == u'"' || c == u'<' || c == u'>' || c == u'^' || c == u'`' || c == u'{' ||
         c == u'|' || c == u'}';
}

}  // namespace

WINBASEAPI HRESULT WINAPI UrlCanonicalizeW(LPCWSTR url, LPWSTR out, DWORD* size, DWORD flags) {
  if (!url || !out || !size || *size == 0) return E_INVALIDARG;
  std::u16string text(url);
  if (!(flags & URL_DONT_SIMPLIFY)) {
    const size_t scheme = text.find(u"://");
    if (scheme != std::u16string::npos) {
      const size_t pathStart = text.find_first_of(u"/?#", scheme + 3);
      // A URL whose host is followed directly by '?' or '#' has no path to simplify.
      if (pathStart != std::u16string::npos && text[pathStart] == u'/') {
        size_t pathEnd = text.find_first_of(u"?#", pathStart);
        if (pathEnd == std::u16string::npos) pathEnd = text.size();
        text = text.substr(0, pathStart) + RemoveDotSegments(text.substr(pathStart, pathEnd - pathStart)) +
               text.substr(pathEnd);
      }
    }
  }
  static const char16_t hex[] = u"0123456789ABCDEF";
  std::u16string result;
  for (char16_t c : text) {
    if (MustEscape(c, flags)) {
      result += u'%';
      result += hex[(c >> 4) & 0xF];
      result += hex[c & 0xF];
    } else {
      result += c;
    }
  }
  // "a b" becomes "a%20b" and needs a size of 6. When too small, out is untouched and *size
  // receives the need with terminator; on success it excludes the terminator.
  if (result.size() + 1 > *size) {
    *size = DWORD(result.size() + 1);
    return E_POINTER;
  }
  result.copy(out, result.size());
  out[result.size()] = 0;
  *size = DWORD(result.size());
  return S_OK;
}
