// The URL canonicalizer: dot segments, escaping by flag, the buffer contract.
#include <gtest/gtest.h>

#include <string>

#include "win32/url.h"

namespace {

TEST(StringsUrlTest, CanonicalFormsByFlag) {
  struct Case {
    const char16_t* url;
    DWORD flags;
    const char16_t* canonical;
  };
  // Dot segments are resolved in the path only: "/a/./b/../c/?x=./.." becomes "/a/c/?x=./..", with
  // the query kept as it was. A ".." above the root is dropped. Flags of 0 escape quotes, angle
  // brackets and the bar as well as spaces.
  const Case cases[] = {
      {u"http://h/a b?q=1 2", URL_ESCAPE_SPACES_ONLY, u"http://h/a%20b?q=1%202"},
      {u"http://h/a/./b/../c/?x=./..", URL_ESCAPE_SPACES_ONLY, u"http://h/a/c/?x=./.."},
      {u"http://h/a/..", URL_ESCAPE_SPACES_ONLY, u"http://h/"},
      {u"http://h/../../x", URL_ESCAPE_SPACES_ONLY, u"http://h/x"},
      {u"http://h/a/../b", URL_DONT_SIMPLIFY | URL_ESCAPE_SPACES_ONLY, u"http://h/a/../b"},
      {u"http://h/\"<a>|b", URL_ESCAPE_SPACES_ONLY, u"http://h/\"<a>|b"},
      {u"http://h/\"<a>|b c", 0, u"http://h/%22%3Ca%3E%7Cb%20c"},
      {u"https://support.example", URL_ESCAPE_SPACES_ONLY, u"https://support.example"},
      {u"mailto:a b", URL_ESCAPE_SPACES_ONLY, u"mailto:a%20b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.url, c.url + std::char_traits<char16_t>::length(c.url)));
    char16_t out[64] = {};
    // Reset for each case, because the call reads the capacity from it and writes the length back.
    DWORD size = 64;
    ASSERT_EQ(UrlCanonicalizeW(c.url, out, &size, c.flags), S_OK);
    EXPECT_EQ(std::u16string(out), c.canonical);
    EXPECT_EQ(size, std::char_traits<char16_t>::length(c.canonical));
  }
}

TEST(StringsUrlTest, SmallBufferAndMissingArguments) {
  char16_t out[8] = {u'x'};
  DWORD size = 8;
  // "http://h/a%20b" needs 14 characters and its zero.
  EXPECT_EQ(UrlCanonicalizeW(u"http://h/a b", out, &size, URL_ESCAPE_SPACES_ONLY), E_POINTER);
  // On failure the count includes the zero, 15; on success, below, it is the bare length, 14.
  EXPECT_EQ(size, 15u);
  // The marker shows that a refused call left the buffer alone.
  EXPECT_EQ(out[0], u'x');
  size = 15;
  char16_t fits[15] = {};
  EXPECT_EQ(UrlCanonicalizeW(u"http://h/a b", fits, &size, URL_ESCAPE_SPACES_ONLY), S_OK);
  EXPECT_EQ(size, 14u);
  // A missing pointer gives E_INVALIDARG, so callers can tell it from E_POINTER, the sign of a
  // short buffer.
  EXPECT_EQ(UrlCanonicalizeW(nullptr, fits, &size, 0), E_INVALIDARG);
  EXPECT_EQ(UrlCanonicalizeW(u"http://h/", nullptr, &size, 0), E_INVALIDARG);
  EXPECT_EQ(UrlCanonicalizeW(u"http://h/", fits, nullptr, 0), E_INVALIDARG);
}

}  // namespace
