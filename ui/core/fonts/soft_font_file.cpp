#include "ui/core/fonts/soft_font_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "win32/files.h"
#include "win32/strings.h"

namespace tovfonts {
namespace {

// ---- reading, every field checked against the bytes there are ----

struct Reader {
  const BYTE* data;
  size_t size;
  bool Has(size_t offset, size_t count) const { return offset <= size && count <= size - offset; }
  uint8_t U8(size_t at) const { return Has(at, 1) ? data[at] : 0; }
  WORD U16(size_t at) const { return Has(at, 2) ? WORD(data[at] | data[at + 1] << 8) : 0; }
  int16_t I16(size_t at) const { return int16_t(U16(at)); }
  DWORD U32(size_t at) const {
    return Has(at, 4) ? DWORD(data[at]) | DWORD(data[at + 1]) << 8 | DWORD(data[at + 2]) << 16 |
                            DWORD(data[at + 3]) << 24
                      : 0;
  }
  // An 8-bit text that ends inside the bytes; false when it runs off them.
  bool Text(size_t at, size_t limit, std::string* out) const {
    if (at >= size) return false;
    const void* end = std::memchr(data + at, 0, size - at);
    if (!end) return false;
    std::string s(reinterpret_cast<const char*>(data + at), static_cast<const BYTE*>(end) - (data + at));
    if (s.size() > limit) s.resize(limit);
    *out = s;
    return true;
  }
};

// ---- writing ----

struct Writer {
  std::vector<BYTE>& bytes;
  void Grow(size_t to) {
    if (bytes.size() < to) bytes.resize(to, 0);
  }
  void U8(size_t at, uint8_t v) {
    Grow(at + 1);
    bytes[at] = v;
  }
  void U16(size_t at, WORD v) {
    Grow(at + 2);
    bytes[at] = BYTE(v);
    bytes[at + 1] = BYTE(v >> 8);
  }
  void U32(size_t at, DWORD v) {
    Grow(at + 4);
    for (int i = 0; i < 4; ++i) bytes[at + i] = BYTE(v >> (8 * i));
  }
  void Raw(size_t at, const void* p, size_t n) {
    Grow(at + n);
    if (n) std::memcpy(bytes.data() + at, p, n);
  }
  void Tag(size_t at, const char (&tag)[5]) { Raw(at, tag, 4); }
  // UTF-16 text and its terminating zero.
  void Wide(size_t at, const std::u16string& s) {
    for (size_t i = 0; i < s.size(); ++i) U16(at + 2 * i, WORD(s[i]));
    U16(at + 2 * s.size(), 0);
  }
};

constexpr size_t A8(size_t x) { return (x + 7) & ~size_t(7); }

std::u16string FromAnsi(const std::string& text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(size_t(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), out.data(), n);
  return out;
}

std::string ToAnsi(const std::u16string& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

const char kEsc = '\x1B';
const std::string kXl = "~XL~";

// The PCL 5 part: the whole string when it starts with ESC, else the text
// after the first "~XL~"; empty when neither.
std::string Pcl5Part(const std::string& s) {
  if (!s.empty() && s[0] == kEsc) return s;
  const size_t at = s.find(kXl);
  return at == std::string::npos ? std::string() : s.substr(at + kXl.size());
}

std::string XlPart(const std::string& s) {
  if (!s.empty() && s[0] == '!') return s;
  const size_t at = s.find(kXl);
  return at == std::string::npos ? std::string() : s.substr(at + kXl.size());
}

// Only the face name of a PCL 6 font; a PCL 5 font's name carries its size
// and weight unless its command scales ("#HEIGHT").
std::string ListedName(const Pfm& pfm, DWORD pdl, const std::string& selection) {
  std::string name = pfm.face.substr(0, 79);
  if (pdl == kPdlPcl5 && selection.find("#HEIGHT") == std::string::npos)
    name = AppendPointSizeAndWeight(name, selection);
  return name;
}

}  // namespace

bool ParsePfm(const BYTE* data, size_t size, Pfm* out) {
  if (!data || !out) return false;
  Reader r{data, size};
  if (!r.Has(0, 117)) return false;
  Pfm p;
  p.dfSize = r.U32(2);
  // Nothing beyond the PFM's own size or the file's bytes is read.
  const size_t limit = std::min<size_t>(size, p.dfSize ? p.dfSize : size);
  r.size = limit;
  p.vertRes = r.U16(70);
  p.horizRes = r.U16(72);
  p.ascent = r.I16(74);
  p.internalLeading = r.I16(76);
  p.externalLeading = r.I16(78);
  p.underline = r.U8(81);
  p.strikeOut = r.U8(82);
  p.weight = r.U16(83);
  p.charSet = r.U8(85);
  p.pixWidth = r.U16(86);
  p.pixHeight = r.I16(88);
  p.pitchAndFamily = r.U8(90);
  p.avgWidth = r.I16(91);
  p.maxWidth = r.I16(93);
  p.firstChar = r.U8(95);
  p.lastChar = r.U8(96);
  p.defaultChar = r.U8(97);
  p.breakChar = r.U8(98);
  if (DWORD face = r.U32(105)) r.Text(face, SIZE_MAX, &p.face);
  size_t extension = 117;
  if (p.pitchAndFamily & 1) {
    const int n = int(p.lastChar) - int(p.firstChar) + 2;
    if (n > 0 && r.Has(117, size_t(2 * n))) {
      p.hasWidthTable = true;
      for (int i = 0; i < n; ++i) p.widths.push_back(r.U16(117 + 2 * size_t(i)));
    }
    extension = 117 + 2 * size_t(std::max(n, 0));
  }
  auto usable = [&](DWORD offset) { return offset != 0 && offset < p.dfSize && offset < limit; };
  if (r.Has(extension, 26)) {
    const DWORD ext = r.U32(extension + 2), kern = r.U32(extension + 14), driver = r.U32(extension + 22);
    if (usable(ext) && r.Has(ext, kExtTextMetricSize)) {
      p.hasExtMetrics = true;
      std::memcpy(p.extMetrics, data + ext, kExtTextMetricSize);
    }
    if (usable(kern)) {
      for (size_t at = kern; r.Has(at, 4); at += 4) {
        KernRecord k{r.U8(at), r.U8(at + 1), r.I16(at + 2)};
        if (!k.first || !k.second) break;
        p.kerning.push_back(k);
      }
    }
    if (usable(driver) && r.Has(driver, 12)) {
      p.hasDriverInfo = true;
      const DWORD selection = r.U32(driver + 8);
      if (selection) p.hasSelection = r.Text(selection, SIZE_MAX, &p.selection);
    }
  }
  *out = std::move(p);
  return true;
}

bool ReadPcm(const BYTE* data, size_t size, std::string* title, std::vector<PcmEntry>* entries) {
  Reader r{data, size};
  if (!data || r.U16(0) != 0x0CAC || !r.Has(0, 16)) return false;
  const size_t length = std::min<size_t>(r.U32(4), size);
  if (title) {
    title->clear();
    if (DWORD at = r.U32(8)) r.Text(at, SIZE_MAX, title);
  }
  for (size_t at = r.U32(12); at && at < length;) {
    const DWORD step = r.U32(at + 2);
    if (!step) break;
    if (entries) entries->push_back({at, size - at});
    if (step > length - at) break;
    at += step;
  }
  return true;
}

bool IsFontAccepted(const Pfm& pfm, DWORD pdl) {
  if (!pfm.hasDriverInfo || !pfm.hasSelection) return false;
  const std::string& s = pfm.selection;
  const size_t xl = s.find(kXl);
  const char after = xl != std::string::npos && xl + kXl.size() < s.size() ? s[xl + kXl.size()] : '\0';
  if (pdl == kPdlPcl5) return (!s.empty() && s[0] == kEsc) || after == kEsc;
  if (pdl == kPdlPcl6) return (!s.empty() && s[0] == '!') || after == '!';
  return false;
}

std::string AppendPointSizeAndWeight(const std::string& name, const std::string& selection) {
  std::string out = name.substr(0, 79);
  auto isNumber = [](char c, bool dot) { return (c >= '0' && c <= '9') || c == (dot ? '.' : '-'); };
  size_t v = selection.find('v');
  if (v == std::string::npos) v = selection.find('V');
  if (v != std::string::npos) {
    size_t start = v;
    while (start > 0 && isNumber(selection[start - 1], true)) --start;
    const double size = std::strtod(selection.substr(start, v - start).c_str(), nullptr);
    if (size != 0) {
      char text[128];
      std::snprintf(text, sizeof text, "%s %dpt", out.c_str(), int(size + 0.5));
      out = text;
    }
  }
  size_t b = selection.find('b');
  if (b == std::string::npos) b = selection.find('B');
  if (b != std::string::npos) {
    size_t start = b;
    while (start > 0 && isNumber(selection[start - 1], false)) --start;
    const long weight = std::strtol(selection.substr(start, b - start).c_str(), nullptr, 10);
    if (weight == 3) out += "-Bd";
    if (weight == -3) out += "-Lt";
  }
  if (out.size() > 79) out.resize(79);
  return out;
}

std::u16string PfmDisplayName(const Pfm& pfm, DWORD pdl) {
  if (!IsFontAccepted(pfm, pdl)) return {};
  return FromAnsi(ListedName(pfm, pdl, Pcl5Part(pfm.selection)));
}

std::string PcmEntryName(const Pfm& pfm, DWORD pdl) { return ListedName(pfm, pdl, pfm.selection); }

std::string StoredSelection(const Pfm& pfm, DWORD pdl) {
  const std::string& s = pfm.selection;
  if (pdl == kPdlPcl5) {
    if (!s.empty() && s[0] == kEsc) return s.substr(0, s.find(kXl));
    const size_t xl = s.find(kXl);
    return xl == std::string::npos ? std::string() : s.substr(xl + kXl.size());
  }
  const std::string part = XlPart(s);
  size_t bang = 0;
  size_t second = std::string::npos;
  for (size_t i = 0; i < part.size(); ++i) {
    if (part[i] != '!') continue;
    if (++bang == 2) second = i;
    if (bang == 3) return part.substr(second + 1, i - second - 1);
  }
  return second == std::string::npos ? std::string() : part.substr(second + 1);
}

namespace {

// The IFIMETRICS part (its 32-bit layout), the IFIEXTRA behind it and the
// two copies of the name.
size_t BuildIfiMetrics(const Pfm& pfm, const std::u16string& name, Writer& w, size_t base) {
  const size_t L = name.size();
  const BYTE* etm = pfm.hasExtMetrics ? pfm.extMetrics : nullptr;
  auto E = [&](size_t at) -> int16_t { return etm ? int16_t(etm[at] | etm[at + 1] << 8) : 0; };
  const DWORD cjThis = DWORD(208 + 4 * L + 4);
  w.U32(base + 0, cjThis);
  w.U32(base + 4, DWORD(kIfiExtraSize));
  w.U32(base + 8, DWORD(210 + 2 * L));  // family name: the second copy
  w.U32(base + 16, 208);                // face name
  w.U32(base + 32, DWORD(int32_t(E(22))));
  const uint8_t winCharSet = (pfm.charSet & 0xCA) ? 0 : pfm.charSet;
  const uint8_t winPitch = pfm.pitchAndFamily ? 1 : 2;
  const WORD weight = (pfm.weight == 0 || pfm.weight > 1000) ? 400 : pfm.weight;
  w.U8(base + 44, winCharSet);
  w.U8(base + 45, winPitch);
  w.U16(base + 46, weight);
  DWORD flInfo = 0x00082822;
  if (pfm.pixWidth || winPitch == 1) flInfo += 0x00401000;
  if (winPitch == 2 || (etm && E(8) != E(10))) flInfo += 0x01000000;
  w.U32(base + 48, flInfo);
  w.U16(base + 52, WORD((pfm.underline ? 0x0002 : 0) | (pfm.strikeOut ? 0x0010 : 0)));
  w.U16(base + 54, 2);
  int16_t unitsPerEm = etm ? E(12) : int16_t(pfm.pixHeight - pfm.internalLeading);
  if (!etm && unitsPerEm == 0) unitsPerEm = 1;
  const int16_t descender = int16_t(std::abs(int16_t(pfm.ascent - unitsPerEm + pfm.internalLeading)));
  const int16_t lineGap = pfm.externalLeading < 0 ? 0 : pfm.externalLeading;
  const int16_t average = pfm.avgWidth;
  const int16_t maxInc = pfm.maxWidth < average ? average : pfm.maxWidth;
  const int16_t fwords[26] = {unitsPerEm,
                              E(8),
                              pfm.ascent,
                              descender,
                              pfm.ascent,
                              descender,
                              lineGap,
                              pfm.ascent,
                              descender,
                              lineGap,
                              average,
                              maxInc,
                              E(14),
                              E(16),
                              int16_t(average / 4),
                              E(30),
                              int16_t(3 * average / 4),
                              E(26),
                              int16_t(average / 4),
                              E(28),
                              int16_t(3 * average / 4),
                              E(24),
                              E(34),
                              int16_t(-E(32)),
                              E(46),
                              E(44)};
  for (size_t i = 0; i < 26; ++i) w.U16(base + 56 + 2 * i, WORD(fwords[i]));
  w.U8(base + 108, pfm.firstChar);
  w.U8(base + 109, pfm.lastChar);
  w.U8(base + 110, uint8_t(pfm.firstChar + pfm.defaultChar));
  w.U8(base + 111, uint8_t(pfm.firstChar + pfm.breakChar));
  // The codes of the font's range as one string of the ANSI code page.
  std::string range;
  for (int c = pfm.firstChar; c <= pfm.lastChar; ++c) range.push_back(char(c));
  const std::u16string wide = FromAnsi(range);
  WORD wcFirst = 0xFFFF, wcLast = 0;
  for (char16_t c : wide) {
    wcFirst = std::min<WORD>(wcFirst, WORD(c));
    wcLast = std::max<WORD>(wcLast, WORD(c));
  }
  w.U16(base + 112, wcFirst);
  w.U16(base + 114, wcLast);
  w.U16(base + 116, pfm.defaultChar < wide.size() ? WORD(wide[pfm.defaultChar]) : 0);
  w.U16(base + 118, pfm.breakChar < wide.size() ? WORD(wide[pfm.breakChar]) : 0);
  w.U32(base + 120, 1);  // ptlBaseline
  w.U32(base + 124, 0);
  w.U32(base + 128, pfm.horizRes);
  w.U32(base + 132, pfm.vertRes);
  const bool italic = E(22) != 0;
  w.U32(base + 136, italic ? 3153 : 0);
  w.U32(base + 140, italic ? 10000 : 1);
  w.U32(base + 144, 0);  // rclFontBox
  w.U32(base + 148, DWORD(int32_t(pfm.ascent)));
  w.U32(base + 152, DWORD(int32_t(maxInc)));
  w.U32(base + 156, DWORD(-int32_t(descender)));
  w.Raw(base + 160, "Unkn", 4);
  w.U32(base + 164, etm && !pfm.kerning.empty() ? WORD(E(48)) : 0);
  w.U32(base + 168, 0);
  w.U8(base + 174, uint8_t(weight / 100 + 1));  // panose bWeight
  w.U8(base + 175, (winPitch & 1) ? 9 : 0);    // bProportion
  // IFIEXTRA
  w.U32(base + 184 + 8, DWORD(int(pfm.lastChar) - int(pfm.firstChar)));
  w.Wide(base + 208, name);
  w.Wide(base + 210 + 2 * L, name);
  w.Grow(base + A8(cjThis));
  return A8(cjThis);
}

}  // namespace

std::vector<BYTE> BuildFontMetrics(const Pfm& pfm, const std::u16string& displayName, DWORD pdl) {
  std::vector<BYTE> block;
  if (!pfm.hasDriverInfo) return block;
  Writer w{block};
  const std::string selection = pfm.hasSelection ? StoredSelection(pfm, pdl) : std::string();
  w.U32(4, 0x00010000);
  w.U32(8, 1252);
  w.U32(16, 48);
  // UNIDRVINFO
  w.U32(48, DWORD(48 + (selection.empty() ? 0 : selection.size() + 1)));
  w.U32(52, pfm.pixWidth ? 2 : 6);
  w.U16(56, 1);
  w.U16(60, pfm.horizRes);
  w.U16(62, pfm.vertRes);
  if (!selection.empty()) {
    w.U32(72, DWORD(selection.size()));
    w.U32(76, 48);
    w.Raw(96, selection.data(), selection.size());
    w.U8(96 + selection.size(), 0);
  }
  w.Grow(96);
  size_t at = A8(block.size());
  w.U32(20, DWORD(at));
  at += BuildIfiMetrics(pfm, displayName, w, at);
  if (pfm.hasExtMetrics) {
    at = A8(at);
    w.U32(24, DWORD(at));
    w.Raw(at, pfm.extMetrics, kExtTextMetricSize);
    const int16_t underline = int16_t(pfm.extMetrics[32] | pfm.extMetrics[33] << 8);
    w.U16(at + 32, WORD(int16_t(-underline)));
    at += kExtTextMetricSize;
  }
  at = A8(at);
  w.U32(28, DWORD(at));
  const size_t n = pfm.hasWidthTable ? pfm.widths.size() : 0;
  w.U32(at, 16);
  w.U32(at + 4, 1);
  w.U16(at + 8, 1);
  w.U16(at + 10, WORD(n));
  w.U32(at + 12, 16);
  at += 16;
  if (n) {
    for (size_t i = 0; i < n; ++i) w.U16(at + 2 * i, pfm.widths[i]);
    w.U16(at + 2 * n, 0);
    at += 2 * n + 2;
  }
  if (!pfm.kerning.empty()) {
    at = A8(at);
    w.U32(32, DWORD(at));
    struct Pair {
      WORD first, second;
      int16_t amount;
    };
    std::vector<Pair> pairs;
    for (const KernRecord& k : pfm.kerning) {
      const char codes[2] = {char(k.first), char(k.second)};
      const std::u16string wide = FromAnsi(std::string(codes, 2));
      pairs.push_back({wide.size() > 0 ? WORD(wide[0]) : WORD(0), wide.size() > 1 ? WORD(wide[1]) : WORD(0),
                       k.amount});
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
      return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    const size_t k = pairs.size();
    w.U32(at, DWORD(16 + 6 * k));
    w.U32(at + 4, DWORD(k));
    for (size_t i = 0; i < k; ++i) {
      w.U16(at + 8 + 6 * i, pairs[i].first);
      w.U16(at + 10 + 6 * i, pairs[i].second);
      w.U16(at + 12 + 6 * i, WORD(pairs[i].amount));
    }
    at += 16 + 6 * k;
  }
  at = A8(at);
  w.Grow(at);
  w.U32(0, DWORD(at));
  return block;
}

size_t EstimateFontMetricsSize(const Pfm& pfm, DWORD pdl) {
  if (!pfm.hasDriverInfo) return 0;
  const size_t s = pfm.selection.size();
  std::string name = pfm.face.substr(0, 79);
  if (pdl == kPdlPcl5) name = AppendPointSizeAndWeight(name, pfm.selection);
  const size_t n = name.size();
  const size_t w = pfm.hasWidthTable ? pfm.widths.size() : 0;
  const size_t k = pfm.kerning.size();
  const size_t e0 = A8(2 * s + 98) + 208;
  const size_t e1 = A8(e0 + 3 * n + 3);
  const size_t e2 = A8(e1 + 52);
  const size_t e3 = A8(e2 + 2 * w + 18);
  const size_t e4 = k ? A8(A8(e3 + 16) + 6 * k) : e3;
  return A8(A8(e4 + 16) + 4);
}

namespace {

std::u16string WideAt(const Reader& r, size_t at, size_t limit) {
  std::u16string out;
  if (!at) return out;
  for (size_t i = at; r.Has(i, 2); i += 2) {
    const char16_t c = char16_t(r.U16(i));
    if (!c) break;
    out.push_back(c);
  }
  if (out.size() > limit) out.resize(limit);
  return out;
}

void WriteHeader(Writer& w, size_t count) {
  w.Tag(0, "UFF1");
  w.U32(4, 0x00010001);
  w.U32(8, DWORD(kFileHeaderSize));
  w.U32(12, DWORD(count));
  w.U32(24, count ? DWORD(kFileHeaderSize) : 0);
  w.U32(28, count ? 1 : 0);
}

// The PFM a new font is built from: the file itself, or the container's
// entry listed under the font's name.
bool FindSource(const NewFont& font, DWORD pdl, Pfm* pfm) {
  const BYTE* data = font.source.data();
  const size_t size = font.source.size();
  if (!font.container) return ParsePfm(data, size, pfm);
  std::vector<PcmEntry> entries;
  if (!ReadPcm(data, size, nullptr, &entries)) return false;
  const std::string wanted = ToAnsi(font.displayName);
  for (const PcmEntry& e : entries) {
    Pfm candidate;
    if (ParsePfm(data + e.offset, e.size, &candidate) && PcmEntryName(candidate, pdl) == wanted) {
      *pfm = std::move(candidate);
      return true;
    }
  }
  return false;
}

}  // namespace

bool ReadFontFile(const BYTE* data, size_t size, std::vector<InstalledFont>* fonts) {
  Reader r{data, size};
  if (!data || !r.Has(0, kFileHeaderSize) || std::memcmp(data, "UFF1", 4) != 0) return false;
  const DWORD count = r.U32(12);
  const DWORD directory = r.U32(24);
  for (DWORD i = 0; i < count; ++i) {
    const size_t at = size_t(directory) + kDirectoryRecordSize * i;
    if (!r.Has(at, kDirectoryRecordSize)) break;
    InstalledFont f;
    std::memcpy(f.record, data + at, kDirectoryRecordSize);
    f.name = WideAt(r, r.U32(at + 16), 79);
    f.cartridge = WideAt(r, r.U32(at + 20), 79);
    const size_t fields[3] = {24, 28, 32};
    for (int b = 0; b < 3; ++b) {
      const DWORD offset = r.U32(at + fields[b]);
      if (!offset || !r.Has(offset, kDataHeaderSize)) continue;
      const WORD headerSize = r.U16(offset + 4);
      const DWORD dataSize = r.U32(offset + 8);
      if (!r.Has(size_t(offset) + headerSize, dataSize)) continue;
      f.blocks[b].assign(data + offset, data + offset + kDataHeaderSize);
      f.blocks[b].insert(f.blocks[b].end(), data + offset + headerSize, data + offset + headerSize + dataSize);
    }
    if (fonts) fonts->push_back(std::move(f));
  }
  return true;
}

std::vector<BYTE> ComposeFontFile(const std::vector<BYTE>* oldFile, const std::vector<std::u16string>& keep,
                                  const std::vector<NewFont>& add, DWORD pdl) {
  std::vector<BYTE> file;
  Writer w{file};
  const size_t i = add.size();
  std::vector<InstalledFont> kept;
  std::vector<InstalledFont> installed;
  if (oldFile && !keep.empty() && ReadFontFile(oldFile->data(), oldFile->size(), &installed)) {
    for (InstalledFont& f : installed)
      if (std::find(keep.begin(), keep.end(), f.name) != keep.end()) kept.push_back(std::move(f));
  }
  const size_t j = kept.size();
  size_t end = 0;
  if (j == 0) {
    // A new file: the header and room for the directory.
    const size_t length = kFileHeaderSize + kDirectoryRecordSize * i + (kDirectoryRecordSize * i) % 8;
    file.assign(length, 0);
    WriteHeader(w, i);
    end = kFileHeaderSize + kDirectoryRecordSize * i;
  } else {
    size_t data = 0;
    for (const InstalledFont& f : kept)
      for (const auto& b : f.blocks)
        if (!b.empty()) data += b.size() - kDataHeaderSize;
    file.assign(kFileHeaderSize + kDirectoryRecordSize * (i + j) + 380 * j + data, 0);
    w.Raw(0, oldFile->data(), kFileHeaderSize);
    w.U32(12, DWORD(i + j));
    end = kFileHeaderSize + kDirectoryRecordSize * (i + j);
    for (size_t m = 0; m < j; ++m) {
      const InstalledFont& f = kept[m];
      const size_t record = kFileHeaderSize + kDirectoryRecordSize * m;
      w.Raw(record, f.record, kDirectoryRecordSize);
      w.U16(record + 6, WORD(m));
      w.U32(record + 16, DWORD(end));
      w.Wide(end, f.name);
      end += 2 * f.name.size() + 2;
      if (!f.cartridge.empty()) {
        w.U32(record + 20, DWORD(end));
        w.Wide(end, f.cartridge);
        end += 2 * f.cartridge.size() + 2;
      } else {
        w.U32(record + 20, 0);
      }
      const size_t fields[3] = {24, 28, 32};
      for (int b = 0; b < 3; ++b) {
        if (f.blocks[b].empty()) {
          w.U32(record + fields[b], 0);
          continue;
        }
        w.U32(record + fields[b], DWORD(end));
        w.Raw(end, f.blocks[b].data(), f.blocks[b].size());
        end += f.blocks[b].size();
      }
      w.U8(end, 0);
      end += 1;
    }
  }
  // The new fonts, each in its own aligned room.
  size_t t = j;
  DWORD count = DWORD(i + j);
  for (const NewFont& font : add) {
    Pfm pfm;
    const size_t estimate = FindSource(font, pdl, &pfm) ? EstimateFontMetricsSize(pfm, pdl) : 0;
    std::u16string name = font.displayName.substr(0, 255);
    std::vector<BYTE> metrics = estimate ? BuildFontMetrics(pfm, name, pdl) : std::vector<BYTE>();
    if (!estimate || metrics.empty()) {
      w.U32(12, --count);
      continue;
    }
    const size_t room = estimate + (font.cartridge.empty() ? 0 : font.cartridge.size());
    w.Grow(end + room);
    const size_t record = kFileHeaderSize + kDirectoryRecordSize * t;
    w.Tag(record, "FREC");
    w.U16(record + 4, WORD(kDirectoryRecordSize));
    w.U16(record + 6, WORD(t));
    w.U16(record + 8, 0);
    w.U16(record + 10, 1);
    w.Tag(record + 12, "JXFI");
    const size_t u = A8(end);
    w.Wide(u, name);
    w.U32(record + 16, DWORD(u));
    w.U32(record + 20, 0);
    const size_t d = A8(u + 2 * name.size() + 2);
    w.Tag(d, "DUFM");
    w.U16(d + 4, WORD(kDataHeaderSize));
    w.U16(d + 6, WORD(t));
    w.U32(d + 8, DWORD(metrics.size()));
    w.U32(d + 12, 0);
    w.Raw(d + kDataHeaderSize, metrics.data(), metrics.size());
    w.U32(record + 24, DWORD(d));
    w.U32(record + 28, 0);
    w.U32(record + 32, 0);
    end = d + kDataHeaderSize + metrics.size();
    w.U8(end, 0);
    end += 1;
    ++t;
  }
  if (j || i) {
    w.U32(16, 0);
    w.U32(20, 0);
  }
  return file;
}

bool ReplaceFile(const std::u16string& path, const std::vector<BYTE>& bytes) {
  const std::u16string temporary = path + u".new";
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = bytes.empty() || (WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
                                    written == bytes.size());
  const bool closed = CloseHandle(file) != FALSE;
  if (!ok || !closed || !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace tovfonts
