// The UI base class: strings, message boxes, help topics, small control
// helpers and the banner bitmaps.
#include "ui/core/base/jx_utility.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "foundation/vorla_ini_helper.h"
#include "platform/text.h"
#include "win32/files.h"
#include "win32/gdi.h"
#include "win32/resources.h"
#include "win32/spooler.h"
#include "win32/strings.h"
#include "win32/system.h"

using std::u16string;

const UILanguageRow kUILanguages[kUILanguageCount] = {
    {9, 1},  {1, 1},  {5, 1},  {4, 2},  {4, 1},  {6, 1},  {7, 1},  {10, 3}, {12, 1},
    {13, 1}, {16, 1}, {17, 1}, {18, 1}, {14, 1}, {19, 1}, {20, 1}, {21, 1}, {22, 1},
    {25, 1}, {11, 1}, {29, 1}, {30, 1}, {31, 1}, {8, 1},  {27, 1}, {45, 1},
};

namespace {

constexpr int kShownChars = 254;

// Copies at most `chars` characters of text (null: empty) into a new string.
u16string Cut(const char16_t* text, size_t chars) {
  if (!text) return u16string();
  u16string s(text);
  if (s.size() > chars) s.resize(chars);
  return s;
}

// The anchors of InsertTreeItem, shared by every tree of the process.
struct TreeAnchors {
  std::mutex lock;
  HTREEITEM last = TVI_FIRST;
  HTREEITEM level1 = nullptr;
  HTREEITEM level2 = nullptr;
};
TreeAnchors& Anchors() {
  static TreeAnchors* anchors = new TreeAnchors;
  return *anchors;
}

// The dialog-coordinate rectangle of a dialog control.
bool ControlRect(HWND dialog, int controlId, RECT* rect) {
  HWND control = GetDlgItem(dialog, controlId);
  if (!control || !GetWindowRect(control, rect)) return false;
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(rect), 2);
  return true;
}

}  // namespace

CJXUtility::CJXUtility() {
  // Fetched once for the process; the string loader's fallback may change it.
  StringUILanguage();
}

CJXUtility::~CJXUtility() = default;

// ---- resource strings ----

bool CJXUtility::LoadResourceModule(const char16_t* printerName) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(printerName, &printer, &all) && !OpenPrinterW(printerName, &printer, &use)) return false;
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> info(needed ? needed : 1);
  u16string directory;
  if (needed >= sizeof(DRIVER_INFO_3W) && GetPrinterDriverW(printer, nullptr, 3, info.data(), needed, &needed)) {
    const auto* driver = reinterpret_cast<const DRIVER_INFO_3W*>(info.data());
    directory = Cut(driver->pDriverPath, 255);
    const size_t slash = directory.find_last_of(u'\\');
    directory = slash == u16string::npos ? u16string() : directory.substr(0, slash + 1);
  }
  if (directory.empty()) {
    ClosePrinter(printer);
    return false;
  }
  char16_t name[CVorlaIniHelper::kMinOutput + 1] = {};
  CVorlaIniHelper ini;
  if (!ini.Open(printer) || ini.GetComponentFileName(name, u"TOVSIB01.DLL", u"Component_R_B") == 0 || !name[0])
    std::memcpy(name, u"TOVSIB01.DLL", sizeof(u"TOVSIB01.DLL"));
  u16string path = directory + Cut(name, 29);
  if (path.size() > 255) path.resize(255);
  if (!resourceModule_) {
    // Strings only: the module is mapped, never run.
    if (HMODULE module = LoadLibraryExW(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES)) {
      resourceModule_ = module;
      resourceModuleOwned_ = 1;
    }
  }
  ClosePrinter(printer);
  return true;
}

void CJXUtility::SetInfoText(HWND window) {
  char16_t text[512] = {};
  if (LoadStringForUILanguage(resourceModule_, 5951, text, 512) <= 0) {
    SetWindowTextW(window,
                   u"To change settings, return to the Print dialog and click 'OK' or 'Print' to send your print job "
                   u"to JX Folvent Studio. JX Folvent Studio will then allow you to modify printer settings and "
                   u"immediately view how they will affect your print job; all before actually sending your job to "
                   u"the printer.");
    return;
  }
  SetWindowTextW(window, text);
}

bool CJXUtility::IsResourceString(const char16_t* text, int id, HMODULE module) {
  if (!text || id < 0) return false;
  char16_t loaded[kShownChars + 1] = {};
  if (LoadStringForUILanguage(module, uint32_t(id), loaded, kShownChars + 1) <= 0) return false;
  return u16string(loaded) == text;
}

bool CJXUtility::LoadStringAllLanguages(HMODULE module, int id, char16_t*** out) {
  if (!out) return false;
  *out = nullptr;
  const LANGID remembered = StringUILanguage();
  auto* strings = new (std::nothrow) char16_t*[kUILanguageCount]();
  if (!strings) return false;
  for (int i = 0; i < kUILanguageCount; ++i) {
    strings[i] = new (std::nothrow) char16_t[kTextChars]();
    if (!strings[i]) {
      FreeStringAllLanguages(strings);
      return false;
    }
  }
  bool all = true;
  for (int i = 0; i < kUILanguageCount; ++i) {
    if (id < 0 || !LoadStringInLanguage(module, uint32_t(id), UILanguageId(kUILanguages[i]), strings[i], kTextChars)) {
      strings[i][0] = 0;
      all = false;
    }
  }
  SetStringUILanguage(remembered);
  *out = strings;
  return all;
}

void CJXUtility::FreeStringAllLanguages(char16_t** strings) {
  if (!strings) return;
  for (int i = 0; i < kUILanguageCount; ++i) delete[] strings[i];
  delete[] strings;
}

// ---- messages, help and windows ----

void CJXUtility::FitComboDropWidth(HWND combo) {
  HDC dc = GetDC(combo);
  if (!dc) return;
  constexpr int kItemChars = 258;
  const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  LONG widest = 0;
  std::vector<char16_t> item;
  for (LRESULT i = 0; i < count; ++i) {
    // An item longer than the measuring buffer is fetched whole and measured
    // only as far as the buffer would have held it.
    const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(i), 0);
    if (length < 0) continue;
    item.assign(size_t(std::max<LRESULT>(length, kItemChars - 1)) + 1, 0);
    if (SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(item.data())) < 0) continue;
    const int measured = int(std::min<LRESULT>(length, kItemChars - 1));
    SIZE extent{};
    if (GetTextExtentPoint32W(dc, item.data(), measured, &extent) && extent.cx > widest) widest = extent.cx;
  }
  SendMessageW(combo, CB_SETDROPPEDWIDTH, WPARAM(widest), 0);
  ReleaseDC(combo, dc);
}

void CJXUtility::PlaceControl(HWND window, const RECT& rectangle, int width, int height, float y) {
  SetWindowPos(window, nullptr, rectangle.left, int(std::trunc(y)), width, height, SWP_NOZORDER | SWP_NOCOPYBITS);
}

HTREEITEM CJXUtility::InsertTreeItem(HWND tree, const char16_t* text, int level) {
  TreeAnchors& anchors = Anchors();
  std::lock_guard<std::mutex> guard(anchors.lock);
  u16string label = text ? text : u"";
  TVINSERTSTRUCTW insert{};
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM | TVIF_SELECTEDIMAGE;
  insert.item.pszText = label.data();
  insert.item.cchTextMax = int(label.size());
  insert.item.lParam = level;
  insert.hInsertAfter = anchors.last;
  insert.hParent = level == 1 ? TVI_ROOT : level == 2 ? anchors.level1 : anchors.level2;
  auto* item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  anchors.last = item;
  if (level == 1) {
    anchors.level1 = item;
    return item;
  }
  if (level < 1) return item;
  if (level == 2) anchors.level2 = item;
  auto* parent = reinterpret_cast<HTREEITEM>(
      SendMessageW(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(item)));
  TVITEMW images{};
  images.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  images.hItem = parent;
  SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&images));
  return item;
}

void CJXUtility::ResetTreeInsertion() {
  TreeAnchors& anchors = Anchors();
  std::lock_guard<std::mutex> guard(anchors.lock);
  anchors.last = TVI_FIRST;
  anchors.level1 = anchors.level2 = nullptr;
}

// ---- small tests and formats ----

bool CJXUtility::DirectoryExists(const char16_t* path) {
  // Asked of the file system directly: changing the process's current
  // directory would disturb every other thread of the application.
  if (!path || !*path) return false;
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CJXUtility::IsAllDigits(const char16_t* text) {
  if (!text) return true;
  for (; *text; ++text)
    if (*text < u'0' || *text > u'9') return false;
  return true;
}

bool CJXUtility::IsAllDigits(const std::u16string& text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

bool CJXUtility::IsDottedNumber(const char16_t* text) {
  if (!text) return true;
  int points = 0;
  for (; *text; ++text) {
    if (*text == u'.') {
      if (++points > 1) return false;
    } else if (*text < u'0' || *text > u'9') {
      return false;
    }
  }
  return true;
}

bool CJXUtility::FormatLocaleDecimal(float value, char16_t** out) {
  if (!out) return false;
  *out = nullptr;
  char plain[255];
  std::snprintf(plain, sizeof plain, "%1.2lf", double(value));
  const u16string text = platform::FromUtf8(plain);
  const LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
  u16string result;
  const int n = GetNumberFormatW(locale, LOCALE_NOUSEROVERRIDE, text.c_str(), nullptr, nullptr, 0);
  if (n > 0) {
    std::vector<char16_t> buffer(size_t(n) * 2 + 1, 0);
    if (GetNumberFormatW(locale, LOCALE_NOUSEROVERRIDE, text.c_str(), nullptr, buffer.data(), n * 2 + 1) > 0)
      result = buffer.data();
  }
  if (result.empty()) result = text;
  while (result.size() > 1 && result.back() == u'0') result.pop_back();
  if (!result.empty() && (result.back() == u'.' || result.back() == u',')) result.pop_back();
  auto* copy = new (std::nothrow) char16_t[result.size() + 1];
  if (!copy) return false;
  result.copy(copy, result.size());
  copy[result.size()] = 0;
  *out = copy;
  return true;
}

// ---- bitmaps ----

void CJXUtility::DrawBannerBitmap(HWND dialog, HDC dc, int controlId, HMODULE module) {
  RECT area{};
  if (!ControlRect(dialog, controlId, &area)) return;
  HBITMAP image = LoadBitmapW(module, MAKEINTRESOURCEW(105));
  HBITMAP mask = LoadBitmapW(module, MAKEINTRESOURCEW(106));
  HDC imageDc = CreateCompatibleDC(dc);
  HDC maskDc = CreateCompatibleDC(dc);
  HDC workDc = CreateCompatibleDC(dc);
  HBITMAP work = CreateCompatibleBitmap(dc, area.right, area.bottom);
  if (image && mask && imageDc && maskDc && workDc && work) {
    HGDIOBJ oldImage = SelectObject(imageDc, image);
    HGDIOBJ oldMask = SelectObject(maskDc, mask);
    HGDIOBJ oldWork = SelectObject(workDc, work);
    const int w = area.right, h = area.bottom;
    BitBlt(workDc, area.left, area.top, w, h, dc, area.left, area.top, SRCCOPY);
    BitBlt(workDc, area.left, area.top, w, h, imageDc, 0, 0, SRCINVERT);
    BitBlt(workDc, area.left, area.top, w, h, maskDc, 0, 0, SRCAND);
    BitBlt(workDc, area.left, area.top, w, h, imageDc, 0, 0, SRCINVERT);
    BitBlt(dc, area.left, area.top, w, h, workDc, area.left, area.top, SRCCOPY);
    SelectObject(imageDc, oldImage);
    SelectObject(maskDc, oldMask);
    SelectObject(workDc, oldWork);
  }
  if (work) DeleteObject(work);
  if (workDc) DeleteDC(workDc);
  if (maskDc) DeleteDC(maskDc);
  if (imageDc) DeleteDC(imageDc);
  if (mask) DeleteObject(mask);
  if (image) DeleteObject(image);
}

void CJXUtility::BlitBitmapToControl(HWND dialog, HDC dc, bool mirror, int bitmapId, int controlId, HMODULE module) {
  HWND control = GetDlgItem(dialog, controlId);
  RECT area{};
  if (!control || !GetClientRect(control, &area)) return;
  MapWindowPoints(control, dialog, reinterpret_cast<POINT*>(&area), 2);
  if (mirror) std::swap(area.left, area.right);
  HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(bitmapId));
  HDC source = CreateCompatibleDC(dc);
  if (bitmap && source) {
    HGDIOBJ old = SelectObject(source, bitmap);
    BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
  }
  if (source) DeleteDC(source);
  if (bitmap) DeleteObject(bitmap);
}

void CJXUtility::DrawControlBitmap(HWND dialog, HMODULE module, int bitmapId, int controlId) {
  HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(bitmapId));
  if (!bitmap) return;
  HWND control = GetDlgItem(dialog, controlId);
  if (HDC dc = control ? GetDC(control) : nullptr) {
    DrawTransparentBitmap(dc, bitmap, 0, 0);
    ReleaseDC(control, dc);
  }
  DeleteObject(bitmap);
}

HBITMAP CJXUtility::CreateMaskBitmap(HDC dc, HBITMAP bitmap) {
  BITMAP info{};
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return nullptr;
  HDC source = CreateCompatibleDC(dc);
  HDC maskDc = CreateCompatibleDC(dc);
  HBITMAP mask = CreateBitmap(info.bmWidth, info.bmHeight, 1, 1, nullptr);
  if (source && maskDc && mask) {
    HGDIOBJ oldSource = SelectObject(source, bitmap);
    HGDIOBJ oldMask = SelectObject(maskDc, mask);
    // A colour-to-monochrome copy turns the source's background colour white.
    SetBkColor(source, GetPixel(source, 0, 0));
    BitBlt(maskDc, 0, 0, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
    SelectObject(maskDc, oldMask);
    SelectObject(source, oldSource);
  } else if (mask) {
    DeleteObject(mask);
    mask = nullptr;
  }
  if (maskDc) DeleteDC(maskDc);
  if (source) DeleteDC(source);
  return mask;
}

void CJXUtility::DrawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y) {
  HBITMAP mask = CreateMaskBitmap(dc, bitmap);
  if (!mask) return;
  BITMAP info{};
  GetObjectW(bitmap, sizeof info, &info);
  const int w = info.bmWidth, h = info.bmHeight;
  HDC imageDc = CreateCompatibleDC(dc);
  HDC maskDc = CreateCompatibleDC(dc);
  HDC workDc = CreateCompatibleDC(dc);
  HBITMAP work = CreateBitmap(w, h, UINT(GetDeviceCaps(dc, PLANES)), UINT(GetDeviceCaps(dc, BITSPIXEL)), nullptr);
  if (imageDc && maskDc && workDc && work) {
    HGDIOBJ oldImage = SelectObject(imageDc, bitmap);
    HGDIOBJ oldMask = SelectObject(maskDc, mask);
    HGDIOBJ oldWork = SelectObject(workDc, work);
    BitBlt(workDc, 0, 0, w, h, dc, x, y, SRCCOPY);
    // The mask's white keeps the background, its black takes the bitmap.
    SetBkColor(workDc, RGB(255, 255, 255));
    SetTextColor(workDc, RGB(0, 0, 0));
    BitBlt(workDc, 0, 0, w, h, imageDc, 0, 0, SRCINVERT);
    BitBlt(workDc, 0, 0, w, h, maskDc, 0, 0, SRCAND);
    BitBlt(workDc, 0, 0, w, h, imageDc, 0, 0, SRCINVERT);
    BitBlt(dc, x, y, w, h, workDc, 0, 0, SRCCOPY);
    SelectObject(workDc, oldWork);
    SelectObject(maskDc, oldMask);
    SelectObject(imageDc, oldImage);
  }
  if (work) DeleteObject(work);
  if (workDc) DeleteDC(workDc);
  if (maskDc) DeleteDC(maskDc);
  if (imageDc) DeleteDC(imageDc);
  DeleteObject(mask);
}
