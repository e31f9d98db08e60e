#include "foundation/watermark_tokens.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/byte_codec.h"
#include "platform/text.h"
#include "platform/unidrv_host.h"
#include "win32/windows.h"

namespace {

constexpr size_t kTokenLimit = 255;

bool IsBlank(char16_t c) { return c == u' '; }

std::u16string WithoutLeadingBlanks(std::u16string s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return s.substr(i);
}

// White space as the token pattern's \s sees it.
bool IsSpace(char16_t c) {
  return c == u' ' || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// The token character class: word characters (letters of any script, digits,
// underscore) and the listed punctuation; never blanks or square brackets.
bool IsTokenChar(char16_t c) {
  if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) return true;
  if (c >= u'+' && c <= u'.') return true;  // + , - .
  if (c < 0x80) return std::u16string_view(u"!@#$%^&*();\\/|<>\"'~`=_:{}?").find(c) != std::u16string_view::npos;
  // Beyond ASCII the word characters are the letters and digits of every
  // script: everything but white space and the Latin-1 symbols.
  if (IsSpace(c)) return false;
  if (c < 0xC0) return c == 0xAA || c == 0xB5 || c == 0xBA || (c >= 0xB2 && c <= 0xB3) || c == 0xB9;
  return c != 0xD7 && c != 0xF7;
}

std::string Narrow(const char* fmt, int a, int b, int c) {
  char buf[64];
  snprintf(buf, sizeof buf, fmt, a, b, c);
  return buf;
}

}  // namespace

WatermarkTokens::WatermarkTokens(WatermarkStringLoader loader) : loader_(std::move(loader)) {}

std::u16string WatermarkTokens::Token(UINT id, const char16_t* builtIn) const {
  std::u16string text;
  if (loader_ && loader_(id, text) && !text.empty()) {
    if (text.size() > kTokenLimit) text.resize(kTokenLimit);
    return text;
  }
  return builtIn;
}

bool WatermarkTokens::IsComputerNameToken(const char16_t* text) const {
  return text && _wcsicmp(text, Token(7871, u"Computer Name").c_str()) == 0;
}
bool WatermarkTokens::IsDateTimeToken(const char16_t* text) const {
  return text && Token(7528, u"Date and Time") == text;
}
bool WatermarkTokens::IsDocumentNameToken(const char16_t* text) const {
  return text && Token(5475, u"Document Name") == text;
}
bool WatermarkTokens::IsPageNumberToken(const char16_t* text) const {
  return text && Token(7545, u"Page Number") == text;
}
bool WatermarkTokens::IsWatermarkImageToken(const char16_t* text) const {
  return text && Token(7776, u"Watermark Image") == text;
}
bool WatermarkTokens::IsUserNameToken(const char16_t* text) const {
  if (!text) return false;
  std::u16string t(text);
  if (t.size() > kTokenLimit) t.resize(kTokenLimit);
  return WithoutLeadingBlanks(t) == WithoutLeadingBlanks(Token(7060, u" [Username]"));
}

bool WatermarkTokens::FormatDateTime(WORD year, WORD month, WORD, WORD day, WORD hour, WORD minute, WORD second,
                                     WORD, int dateOrder, int timeCode, char16_t* out, int size) const {
  if (!out || size <= 0) return false;
  std::string date;
  switch (dateOrder) {
    case 1: date = Narrow("%02d/%02d/%04d ", day, month, year); break;
    case 2: date = Narrow("%04d/%02d/%02d ", year, month, day); break;
    default: date = Narrow("%02d/%02d/%04d ", month, day, year); break;
  }
  bool ok = SUCCEEDED(StringCchCopyW(out, size_t(size), platform::FromUtf8(date).c_str()));
  std::u16string time;
  if (timeCode == 0) {
    std::u16string suffix = hour < 12 ? Token(7529, u"AM") : Token(7530, u"PM");
    int shown = hour == 0 ? 12 : hour <= 12 ? hour : hour - 12;
    char buf[64];
    snprintf(buf, sizeof buf, "%02d:%02d:%02d ", shown, int(minute), int(second));
    time = platform::FromUtf8(buf) + suffix;
  } else if (timeCode == 1) {
    time = platform::FromUtf8(Narrow("%02d:%02d:%02d", hour, minute, second));
  }
  // Any other time code adds no time (the date is not repeated).
  if (!time.empty()) ok = SUCCEEDED(StringCchCatW(out, size_t(size), time.c_str())) && ok;
  return ok;
}

bool GetComputerNameString(char16_t* buffer, DWORD size) {
  if (!buffer || size == 0) return false;
  DWORD n = size;
  if (GetComputerNameW(buffer, &n) && buffer[0]) return true;
  HKEY key = nullptr;
  // Only read: a missing key means there is no name to fall back on, and a
  // print path never writes the machine hive.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName", 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  char16_t value[256] = {};
  DWORD type = 0, bytes = sizeof(value) - sizeof(char16_t);
  bool ok = RegQueryValueExW(key, u"ComputerName", nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes) ==
                ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ) && value[0];
  RegCloseKey(key);
  if (!ok) return false;
  StringCchCopyW(buffer, size, value);
  return true;
}

std::vector<std::u16string>& SplitTextTokens(std::vector<std::u16string>& tokens, const std::u16string& text) {
  tokens.clear();
  size_t i = 0, n = text.size();
  while (i < n) {
    if (IsTokenChar(text[i])) {
      size_t j = i;
      while (j < n && IsTokenChar(text[j])) ++j;
      tokens.push_back(text.substr(i, j - i));
      i = j;
      continue;
    }
    if (text[i] == u'[') {
      size_t j = i;
      while (j < n && text[j] == u'[') ++j;
      while (j < n && (IsTokenChar(text[j]) || IsSpace(text[j]))) ++j;
      if (j < n && text[j] == u']') {
        while (j < n && text[j] == u']') ++j;
        tokens.push_back(text.substr(i, j - i));
        i = j;
        continue;
      }
    }
    ++i;  // no token starts here
  }
  return tokens;
}

void ReadBoundedWideStringFromBuffer(const BYTE*& cursor, DWORD& remaining, char16_t* out) {
  if (!cursor) return;
  DWORD units = 0;
  bool terminated = false;
  while (DWORD(units + 1) * 2 <= remaining) {
    char16_t c = char16_t(cursor[units * 2] | cursor[units * 2 + 1] << 8);
    if (c == 0) {
      terminated = true;
      break;
    }
    ++units;
  }
  if (!terminated) {
    // No end inside the record: nothing is read and the record is used up.
    cursor += remaining;
    remaining = 0;
    return;
  }
  if (out && units <= 255) {
    for (DWORD k = 0; k < units; ++k) out[k] = char16_t(cursor[k * 2] | cursor[k * 2 + 1] << 8);
    out[units] = 0;
  }
  DWORD step = units * 2 + 3;
  if (step > remaining) step = remaining;
  cursor += step;
  remaining -= step;
}

// ---- image watermark ----

namespace {


struct Image {
  LONG width = 0, height = 0;
  std::vector<float> rgb;  // 3 floats a pixel, 0..1, rows from the top
};

bool LoadImageFile(const std::u16string& path, Image& image) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::vector<BYTE> bytes;
  BYTE chunk[65536];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) {
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (bytes.size() > (64u << 20)) break;
  }
  CloseHandle(file);
  platform::RasterPage page;
  if (!platform::DecodeRasterPng(bytes, &page) || page.width <= 0 || page.height <= 0) return false;
  image.width = page.width;
  image.height = page.height;
  image.rgb.resize(size_t(page.width) * size_t(page.height) * 3);
  for (LONG y = 0; y < page.height; ++y)
    for (LONG x = 0; x < page.width; ++x) {
      const BYTE* px = &page.bits[size_t(y) * size_t(page.stride) + size_t(x) * 3];  // blue, green, red
      float* out = &image.rgb[(size_t(y) * size_t(page.width) + size_t(x)) * 3];
      out[0] = px[2] / 255.0f;
      out[1] = px[1] / 255.0f;
      out[2] = px[0] / 255.0f;
    }
  return true;
}

// Turns the image a quarter left (270 degrees clockwise).
Image Rotate270(const Image& in) {
  Image out;
  out.width = in.height;
  out.height = in.width;
  out.rgb.resize(in.rgb.size());
  for (LONG y = 0; y < in.height; ++y)
    for (LONG x = 0; x < in.width; ++x) {
      LONG nx = y, ny = in.width - 1 - x;
      const float* s = &in.rgb[(size_t(y) * size_t(in.width) + size_t(x)) * 3];
      float* d = &out.rgb[(size_t(ny) * size_t(out.width) + size_t(nx)) * 3];
      d[0] = s[0], d[1] = s[1], d[2] = s[2];
    }
  return out;
}

double PagesFactor(uint32_t pages, bool& keepOwnSize) {
  keepOwnSize = false;
  switch (pages) {
    case 1: return 1.0;
    case 2: return 0.5;
    case 4: return 0.25;
    case 6:
    case 9: return 1.0 / 3.0;
    case 16: return 0.125;
    default: keepOwnSize = true; return 1.0;
  }
}

BYTE Channel(float v) { return BYTE(v <= 0 ? 0 : v >= 1 ? 255 : int(v * 255.0f + 0.5f)); }

}  // namespace

void DrawWatermarkImage(HDC dc, const BYTE* block) {
  if (!dc || !block || DwordAt(block + 532) != 1) return;
  std::u16string path;
  for (size_t i = 0; i < 256; ++i) {
    char16_t c = char16_t(block[2 * i] | block[2 * i + 1] << 8);
    if (!c) break;
    path.push_back(c);
  }
  Image image;
  if (path.empty() || !LoadImageFile(path, image)) return;

  const uint32_t scale = DwordAt(block + 512), layering = DwordAt(block + 524), pages = DwordAt(block + 528);
  const float lightness = float(DwordAt(block + 516)) / 100.0f;
  const uint32_t position = DwordAt(block + 520);
  const bool firstOnly = DwordAt(block + 536) != 0, grey = DwordAt(block + 540) == 1;
  const bool rotated = DwordAt(block + 588) != 0;
  const float alpha = layering == 0 ? 0.45f : 1.0f;

  // Colour matrix: luminance in all three channels for grey scale, then the
  // lightness added to each.
  for (size_t i = 0; i < image.rgb.size(); i += 3) {
    float r = image.rgb[i], g = image.rgb[i + 1], b = image.rgb[i + 2];
    if (grey) r = g = b = 0.299f * r + 0.587f * g + 0.114f * b;
    image.rgb[i] = r + lightness;
    image.rgb[i + 1] = g + lightness;
    image.rgb[i + 2] = b + lightness;
  }
  if ((pages == 2 || pages == 6) && rotated && layering != 1) image = Rotate270(image);

  const int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
  bool ownSize = false;
  const double f = PagesFactor(pages, ownSize);
  LONG width = image.width, height = image.height;
  if (!ownSize) {
    width = LONG(double(image.width) * dpiX / 96.0 * scale / 100.0 * f);
    height = LONG(double(image.height) * dpiY / 96.0 * scale / 100.0 * f);
  }
  if (width <= 0 || height <= 0) return;

  // The image at its drawn size (nearest sample).
  std::vector<float> scaled(size_t(width) * size_t(height) * 3);
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x) {
      LONG sx = LONG(int64_t(x) * image.width / width), sy = LONG(int64_t(y) * image.height / height);
      const float* s = &image.rgb[(size_t(sy) * size_t(image.width) + size_t(sx)) * 3];
      float* d = &scaled[(size_t(y) * size_t(width) + size_t(x)) * 3];
      d[0] = s[0], d[1] = s[1], d[2] = s[2];
    }

  const uint32_t loops = layering == 1 ? 1 : (pages < 16 ? pages : 16);
  for (uint32_t n = 0; n < loops; ++n) {
    const size_t at = 604 + 28 * size_t(n);
    if (firstOnly && DwordAt(block + at) != 1) continue;
    LONG left = LONG(DwordAt(block + at + 4)), top = LONG(DwordAt(block + at + 8));
    LONG right = LONG(DwordAt(block + at + 12)), bottom = LONG(DwordAt(block + at + 16));
    if (rotated && layering == 1) {
      LONG w = bottom - top, h = right - left;
      left = 0, top = 0, right = w, bottom = h;
    }
    if (left == 0 && top == 0 && right == 0 && bottom == 0 && layering != 1) continue;

    uint32_t code = position;
    if (rotated && layering != 1) {
      static const uint32_t turned[9] = {6, 3, 0, 7, 4, 1, 8, 5, 2};
      code = position < 9 ? turned[position] : 9;
    }
    LONG x = left, y = top;
    if (code < 9) {
      uint32_t col = code % 3, row = code / 3;
      x = col == 0 ? left : col == 1 ? right - (right - left) / 2 - width / 2 : right - width;
      y = row == 0 ? top : row == 1 ? bottom - (bottom - top) / 2 - height / 2 : bottom - height;
    }

    // Clip to the sub-page, and compose translucent images over what is there.
    LONG x0 = std::max(x, left), y0 = std::max(y, top);
    LONG x1 = std::min(x + width, right), y1 = std::min(y + height, bottom);
    if (x1 <= x0 || y1 <= y0) continue;
    LONG w = x1 - x0, h = y1 - y0;
    LONG stride = (w * 3 + 3) & ~3;
    std::vector<BYTE> bits(size_t(stride) * size_t(h));
    for (LONG j = 0; j < h; ++j)
      for (LONG i = 0; i < w; ++i) {
        const float* s = &scaled[(size_t(y0 - y + j) * size_t(width) + size_t(x0 - x + i)) * 3];
        float r = s[0], g = s[1], b = s[2];
        if (alpha < 1.0f) {
          COLORREF under = GetPixel(dc, x0 + i, y0 + j);
          if (under == CLR_INVALID) under = RGB(255, 255, 255);
          r = std::clamp(r, 0.0f, 1.0f) * alpha + GetRValue(under) / 255.0f * (1 - alpha);
          g = std::clamp(g, 0.0f, 1.0f) * alpha + GetGValue(under) / 255.0f * (1 - alpha);
          b = std::clamp(b, 0.0f, 1.0f) * alpha + GetBValue(under) / 255.0f * (1 - alpha);
        }
        BYTE* d = &bits[size_t(j) * size_t(stride) + size_t(i) * 3];
        d[0] = Channel(b), d[1] = Channel(g), d[2] = Channel(r);
      }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    int saved = SaveDC(dc);
    IntersectClipRect(dc, left, top, right, bottom);
    StretchDIBits(dc, x0, y0, w, h, 0, 0, w, h, bits.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    RestoreDC(dc, saved);
  }
}
