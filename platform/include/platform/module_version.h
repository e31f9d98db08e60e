// The version resource every module of ours carries. TOV_MODULE_VERSION puts
// a VS_VERSIONINFO block (the Windows byte layout: wLength, wValueLength,
// wType, key, padding to 32 bits, VS_FIXEDFILEINFO, StringFileInfo with the
// table "040904E4", VarFileInfo with Translation 0x0409/0x04E4) into the
// module's file, behind a marker, so GetFileVersionInfoW finds it in the file's
// bytes without loading the module.
//
//   TOV_MODULE_VERSION(u"tovui.dll", u"Printer driver user interface", 4, 3, 0, 121);
//
// at namespace scope in exactly one source of the module.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

// 16 bytes in front of the block; the block starts right after it.
inline constexpr char kVersionMarkerText[17] = "TOV\x01VERSIONINFO\x01";
inline constexpr size_t kVersionMarkerSize = 16;

struct VersionInfoText {
  const char16_t* originalFilename;
  const char16_t* description;
  uint16_t file[4];
  uint16_t product[4];
  const char16_t* companyName;
  const char16_t* productName;
  uint32_t fileType;  // VFT_DLL (2) or VFT_APP (1)
};

namespace version_detail {

constexpr size_t Length(const char16_t* s) {
  size_t n = 0;
  while (s && s[n]) ++n;
  return n;
}
constexpr size_t Align4(size_t n) { return (n + 3) & ~size_t(3); }

// Writes through a sink so the same code measures (Sink::kWrites false) and
// fills the block.
struct Measure {
  static constexpr bool kWrites = false;
  constexpr void Put(size_t, uint8_t) {}
};
template <size_t N>
struct Fill {
  static constexpr bool kWrites = true;
  std::array<uint8_t, N>* bytes;
  constexpr void Put(size_t at, uint8_t b) { (*bytes)[at] = b; }
};

template <class Sink>
constexpr void Word(Sink& s, size_t at, uint16_t v) {
  s.Put(at, uint8_t(v & 0xFF));
  s.Put(at + 1, uint8_t(v >> 8));
}
template <class Sink>
constexpr void Dword(Sink& s, size_t at, uint32_t v) {
  Word(s, at, uint16_t(v & 0xFFFF));
  Word(s, at + 2, uint16_t(v >> 16));
}
// Text with its terminator; answers the offset after it.
template <class Sink>
constexpr size_t Text(Sink& s, size_t at, const char16_t* text) {
  size_t n = Length(text);
  for (size_t i = 0; i < n; ++i) Word(s, at + 2 * i, uint16_t(text[i]));
  Word(s, at + 2 * n, 0);
  return at + 2 * (n + 1);
}
// A node header (wLength patched later); answers the offset of its value.
template <class Sink>
constexpr size_t Header(Sink& s, size_t at, uint16_t valueLength, uint16_t type, const char16_t* key) {
  Word(s, at + 2, valueLength);
  Word(s, at + 4, type);
  size_t end = Text(s, at + 6, key);
  for (size_t i = end; i < Align4(end); ++i) s.Put(i, 0);
  return Align4(end);
}
template <class Sink>
constexpr void Pad(Sink& s, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) s.Put(i, 0);
}
template <class Sink>
constexpr size_t StringEntry(Sink& s, size_t at, const char16_t* key, const char16_t* value) {
  size_t valueAt = Header(s, at, uint16_t(Length(value) + 1), 1, key);
  size_t end = Text(s, valueAt, value);
  Word(s, at, uint16_t(end - at));
  return end;
}

// Lays the block out from offset kVersionMarkerSize; answers the total size
// (marker included, rounded to 32 bits).
template <class Sink>
constexpr size_t Build(Sink& s, const VersionInfoText& t) {
  for (size_t i = 0; i < kVersionMarkerSize; ++i) s.Put(i, uint8_t(kVersionMarkerText[i]));
  const size_t root = kVersionMarkerSize;
  size_t at = Header(s, root, 52, 0, u"VS_VERSION_INFO");
  const uint32_t fields[13] = {0xFEEF04BDu,
                               0x00010000u,
                               (uint32_t(t.file[0]) << 16) | t.file[1],
                               (uint32_t(t.file[2]) << 16) | t.file[3],
                               (uint32_t(t.product[0]) << 16) | t.product[1],
                               (uint32_t(t.product[2]) << 16) | t.product[3],
                               0x3Fu,
                               0u,
                               0x00040004u,
                               t.fileType,
                               0u,
                               0u,
                               0u};
  for (int i = 0; i < 13; ++i) Dword(s, at + 4 * size_t(i), fields[i]);
  at += 52;

  // StringFileInfo > StringTable "040904E4" > String entries.
  const size_t sfi = at;
  size_t table = Header(s, sfi, 0, 1, u"StringFileInfo");
  size_t entry = Header(s, table, 0, 1, u"040904E4");
  char16_t fileVersion[24] = {};
  char16_t productVersion[24] = {};
  for (int which = 0; which < 2; ++which) {
    const uint16_t* parts = which == 0 ? t.file : t.product;
    char16_t* out = which == 0 ? fileVersion : productVersion;
    size_t n = 0;
    for (int p = 0; p < 4; ++p) {
      if (p) out[n++] = u'.';
      char16_t digits[6] = {};
      size_t d = 0;
      uint16_t v = parts[p];
      do {
        digits[d++] = char16_t(u'0' + v % 10);
        v /= 10;
      } while (v);
      while (d) out[n++] = digits[--d];
    }
  }
  const char16_t* internalName = t.originalFilename;
  const char16_t* strings[][2] = {{u"CompanyName", t.companyName},
                                  {u"FileDescription", t.description},
                                  {u"FileVersion", fileVersion},
                                  {u"InternalName", internalName},
                                  {u"OriginalFilename", t.originalFilename},
                                  {u"ProductName", t.productName},
                                  {u"ProductVersion", productVersion}};
  size_t end = entry;
  for (auto& kv : strings) {
    size_t start = Align4(end);
    Pad(s, end, start);
    end = StringEntry(s, start, kv[0], kv[1]);
  }
  Word(s, table, uint16_t(end - table));
  Word(s, sfi, uint16_t(end - sfi));

  // VarFileInfo > Var "Translation" = 0x0409, 0x04E4.
  const size_t vfi = Align4(end);
  Pad(s, end, vfi);
  size_t var = Header(s, vfi, 0, 1, u"VarFileInfo");
  size_t value = Header(s, var, 4, 0, u"Translation");
  Word(s, value, 0x0409);
  Word(s, value + 2, 0x04E4);
  end = value + 4;
  Word(s, var, uint16_t(end - var));
  Word(s, vfi, uint16_t(end - vfi));
  Word(s, root, uint16_t(end - root));
  return end;
}

}  // namespace version_detail

constexpr size_t VersionBlockSize(const VersionInfoText& t) {
  version_detail::Measure m;
  return version_detail::Build(m, t);
}

template <size_t N>
constexpr std::array<uint8_t, N> MakeVersionBlock(const VersionInfoText& t) {
  std::array<uint8_t, N> bytes{};
  version_detail::Fill<N> f{&bytes};
  version_detail::Build(f, t);
  return bytes;
}

}  // namespace platform

#define TOV_VERSION_JOIN2(a, b) a##b
#define TOV_VERSION_JOIN(a, b) TOV_VERSION_JOIN2(a, b)

// Full form: file and product versions, company and product names, file type.
#define TOV_MODULE_VERSION_EX(originalFilename, description, f1, f2, f3, f4, p1, p2, p3, p4, company, product, \
                              fileType)                                                                       \
  namespace {                                                                                                 \
  constexpr ::platform::VersionInfoText tovModuleVersionText{                                                 \
      originalFilename, description, {f1, f2, f3, f4}, {p1, p2, p3, p4}, company, product, fileType};         \
  }                                                                                                           \
  /* Found through its section, never by name: each module's block is its   */                                \
  /* own (internal linkage), so an executable and the libraries it loads    */                                \
  /* never define one symbol twice.                                         */                                \
  [[maybe_unused]] __attribute__((used, section(".tov_version"), aligned(4))) static const                   \
      std::array<uint8_t, ::platform::VersionBlockSize(tovModuleVersionText)>                                 \
          TovModuleVersionInfo =                                                                              \
              ::platform::MakeVersionBlock<::platform::VersionBlockSize(tovModuleVersionText)>(               \
                  tovModuleVersionText)

// A module (VFT_DLL) whose product version is its file version.
#define TOV_MODULE_VERSION(originalFilename, description, v1, v2, v3, v4)                                    \
  TOV_MODULE_VERSION_EX(originalFilename, description, v1, v2, v3, v4, v1, v2, v3, v4, u"Tov Printing Systems", \
                        u"Tov Printer Driver", 2u)
