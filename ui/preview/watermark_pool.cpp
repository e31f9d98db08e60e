// The queue's watermark pool: printer-data values "WatermarkPool:N" under
// JXPresetRoot\WatermarkPoolData, or for a user who may not change printer
// data the same values in the user's own copy of the queue's settings; the
// built-in watermarks with their sizes by language; the administrator's
// watermarks; and the save, which writes the new values before it deletes
// the old ones so that a save cut short leaves a pool that still loads.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bidi/printer_handle_utils.h"
#include "foundation/core_ui_helper.h"
#include "foundation/jx_common.h"
#include "foundation/process_markers.h"
#include "foundation/user_printer_settings.h"
#include "foundation/watermark_tokens.h"
#include "platform/text.h"
#include "settings/devmode/private_devmode.h"
#include "settings/preconfig/dmc_store.h"
#include "ui/preview/watermark_dlg.h"
#include "win32/files.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/system.h"
#include "win32/threads.h"

using std::u16string;

namespace {


enum class SizeColumn { None80, A, B, C, Fixed12, Listed12, Listed90 };

struct Builtin {
  int32_t id;
  const char16_t* english;
  int32_t angle, angleMode, fontStyle;
  SizeColumn size;
};
constexpr Builtin kBuiltins[] = {
    {874, u" [none]", 52, 0, 0, SizeColumn::None80},
    {7060, u" [Username]", 52, 0, 1, SizeColumn::A},
    {879, u"Confidential", 52, 0, 1, SizeColumn::A},
    {878, u"Draft", 52, 0, 1, SizeColumn::B},
    {880, u"SAMPLE", 52, 0, 1, SizeColumn::C},
    {7528, u"Date and Time", 0, 1, 0, SizeColumn::Fixed12},
    {5475, u"Document Name", 0, 1, 0, SizeColumn::Listed12},
    {7545, u"Page Number", 0, 1, 0, SizeColumn::Listed12},
    {7776, u"Watermark Image", 0, 1, 0, SizeColumn::Listed12},
    {7871, u"Computer Name", 52, 0, 1, SizeColumn::Listed90},
};
constexpr int32_t kDateTimeId = 7528, kImageId = 7776;

struct LanguageSizes {
  LANGID primary;
  int32_t a, b, c;
};
constexpr LanguageSizes kLanguageSizes[] = {
    {0x09, 90, 220, 140}, {0x01, 80, 100, 80},   {0x05, 120, 130, 140}, {0x04, 72, 72, 72},
    {0x06, 100, 150, 150}, {0x07, 90, 140, 110}, {0x0a, 90, 120, 110},  {0x0c, 90, 120, 110},
    {0x0d, 80, 100, 80},  {0x10, 100, 170, 110}, {0x11, 72, 72, 72},    {0x12, 72, 72, 72},
    {0x0e, 110, 120, 150}, {0x13, 80, 230, 80},  {0x14, 80, 180, 100},  {0x15, 140, 180, 120},
    {0x16, 90, 100, 100}, {0x19, 50, 50, 100},   {0x0b, 50, 180, 150},  {0x1d, 80, 100, 110},
    {0x1e, 110, 220, 130}, {0x1f, 210, 150, 140}, {0x08, 90, 140, 140}, {0x04, 72, 72, 72},
    {0x1b, 120, 130, 130}, {0x2d, 90, 120, 110},
};

// The built-in's font size for the user's language.
int32_t FontSizeOf(const Builtin& b, const BuiltinWatermarkSizes& sizes) {
  switch (b.size) {
    case SizeColumn::None80: return 80;
    case SizeColumn::A: return sizes.a;
    case SizeColumn::B: return sizes.b;
    case SizeColumn::C: return sizes.c;
    case SizeColumn::Fixed12: return 12;
    case SizeColumn::Listed12: return sizes.listed ? 12 : 80;
    case SizeColumn::Listed90: return sizes.listed ? 90 : 80;
  }
  return 80;
}

u16string Truncated(const char16_t* text) {
  u16string s = text ? text : u"";
  if (s.size() > 255) s.resize(255);
  return s;
}

u16string LoadUiText(HMODULE module, int32_t id) {
  char16_t buffer[256] = {};
  if (module && id > 0 && LoadStringForUILanguage(module, uint32_t(id), buffer, 256) > 0 && buffer[0]) return buffer;
  return {};
}

// The administrator's texts of the enumerated properties, by value.
struct OptionTable {
  const char16_t* property;
  std::vector<std::pair<const char16_t*, int32_t>> values;
};
const std::vector<OptionTable>& OptionTables() {
  static const std::vector<OptionTable> tables = {
      {u"WMShadeLevel",
       {{u"Lightest", 0}, {u"VeryLight", 1}, {u"Light", 2}, {u"MediumLight", 3}, {u"Medium", 4},
        {u"MediumDark", 5}, {u"Dark", 6}, {u"VeryDark", 7}, {u"Darkest", 8}}},
      {u"WMColor",
       {{u"Gray", 0}, {u"Red", 1}, {u"Yellow", 2}, {u"Green", 3}, {u"Cyan", 4}, {u"Blue", 5}, {u"Magenta", 6}}},
      {u"WMFontStyle", {{u"Regular", 0}, {u"Bold", 1}, {u"Italic", 2}, {u"BoldItalic", 3}}},
      {u"WMFontEscapement", {{u"Diagonal", 0}, {u"Horizontal", 1}, {u"Vertical", 2}, {u"Custom", 2}}},
      {u"WMDateFormat", {{u"MMDDYYYY", 0}, {u"DDMMYYYY", 1}, {u"YYYYMMDD", 2}}},
      {u"WMTimeFormat", {{u"12 hours", 0}, {u"24 hours", 1}}},
      {u"WMPosition",
       {{u"None", 0}, {u"Top Left", 1}, {u"Top Middle", 2}, {u"Top Right", 3}, {u"Center Left", 4}, {u"Center", 5},
        {u"Center Right", 6}, {u"Bottom Left", 7}, {u"Bottom Middle", 8}, {u"Bottom Right", 9}}},
      {u"Positioning",
       {{u"Top Left", 0}, {u"Top Middle", 1}, {u"Top Right", 2}, {u"Center Left", 3}, {u"Center", 4},
        {u"Center Right", 5}, {u"Bottom Left", 6}, {u"Bottom Middle", 7}, {u"Bottom Right", 8}}},
      {u"Layering", {{u"Blend", 0}, {u"Background Print", 1}, {u"Foreground Print", 2}}},
  };
  return tables;
}

bool MapOptionValue(const char16_t* property, const char16_t* text, int32_t* out) {
  if (!property || !text) return false;
  for (const OptionTable& t : OptionTables()) {
    if (!platform::EqualsNoCase(t.property, property)) continue;
    for (const auto& [name, value] : t.values)
      if (platform::EqualsNoCase(name, text)) {
        *out = value;
        return true;
      }
    return false;
  }
  return false;
}

// A decimal integer as the administrator wrote it: blanks, a sign, digits.
int32_t DecimalValue(const char16_t* text) {
  if (!text) return 0;
  while (*text == u' ' || *text == u'\t') ++text;
  bool negative = false;
  if (*text == u'-' || *text == u'+') negative = *text++ == u'-';
  int64_t v = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text) {
    v = v * 10 + (*text - u'0');
    if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
  }
  return int32_t(negative ? -v : v);
}

// The shared pool is read by every user of the queue and by the spooler's
// side of printing, so an image path enters it only when it names a regular
// file by an absolute path.
bool IsSharedImagePath(const u16string& path) {
  const bool drive = path.size() > 3 && ((path[0] | 0x20) >= u'a' && (path[0] | 0x20) <= u'z') && path[1] == u':' &&
                     (path[2] == u'\\' || path[2] == u'/');
  const bool unc = path.size() > 2 && path[0] == u'\\' && path[1] == u'\\';
  if (!drive && !unc) return false;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

// The restricted user's pool key, opened (and made) with full access; null
// without the queue's per-user identifier.
HKEY OpenUserPoolKey(HANDLE printer) {
  DWORD disposition = 0;
  return OpenUserPrinterKey(printer, true, &disposition, kWatermarkPoolKey);
}

struct RawValue {
  u16string name;
  std::vector<BYTE> data;
};

// The pool's values in the order of their indexes (the order in which a
// save wrote them), whatever order the store enumerates them in; values of
// other names follow in enumeration order.
void SortByIndex(std::vector<RawValue>& values) {
  auto index = [](const u16string& name) -> long long {
    const u16string prefix = kWatermarkPoolValuePrefix;
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
    long long n = 0;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
      if (name[i] < u'0' || name[i] > u'9' || n > 1000000000) return -1;
      n = n * 10 + (name[i] - u'0');
    }
    return n;
  };
  std::stable_sort(values.begin(), values.end(), [&](const RawValue& a, const RawValue& b) {
    const long long x = index(a.name), y = index(b.name);
    if (x < 0 || y < 0) return x >= 0 && y < 0;
    return x < y;
  });
}

std::vector<RawValue> UserPoolValues(HKEY key, size_t limit) {
  std::vector<RawValue> out;
  for (DWORD i = 0; key; ++i) {
    char16_t name[261] = {};
    DWORD nameChars = 261, type = 0, size = 0;
    LSTATUS rc = RegEnumValueW(key, i, name, &nameChars, nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) break;  // the end, or the key is gone
    RawValue v;
    v.data.resize(size);
    nameChars = 261;
    rc = RegEnumValueW(key, i, name, &nameChars, nullptr, &type, v.data.empty() ? nullptr : v.data.data(), &size);
    if (rc != ERROR_SUCCESS) continue;
    v.data.resize(size);
    v.name = name;
    out.push_back(std::move(v));
  }
  SortByIndex(out);
  if (out.size() > limit) out.resize(limit);
  return out;
}

std::vector<RawValue> PrinterPoolValues(HANDLE printer, bool* enumerated) {
  std::vector<RawValue> out;
  if (enumerated) *enumerated = false;
  DWORD needed = 0, count = 0;
  DWORD rc = EnumPrinterDataExW(printer, kWatermarkPoolKey, nullptr, 0, &needed, &count);
  if (rc != ERROR_MORE_DATA && rc != ERROR_SUCCESS) return out;
  if (needed == 0) {
    if (enumerated) *enumerated = rc == ERROR_SUCCESS;
    return out;
  }
  std::vector<BYTE> buffer(needed);
  rc = EnumPrinterDataExW(printer, kWatermarkPoolKey, buffer.data(), needed, &needed, &count);
  if (rc != ERROR_SUCCESS) return out;
  if (enumerated) *enumerated = true;
  const auto* values = reinterpret_cast<const PRINTER_ENUM_VALUESW*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    RawValue v;
    v.name = values[i].pValueName ? values[i].pValueName : u"";
    if (values[i].pData) v.data.assign(values[i].pData, values[i].pData + values[i].cbData);
    out.push_back(std::move(v));
  }
  SortByIndex(out);
  return out;
}

// One save of a queue's pool at a time, across processes.
class PoolSaveLock {
 public:
  explicit PoolSaveLock(const u16string& queue) {
    u16string name = u"TovWatermarkPoolSave_";
    for (char16_t c : queue) name.push_back(c == u'\\' ? u'_' : c);
    mutex_ = CreateMutexW(nullptr, FALSE, name.c_str());
    if (mutex_) {
      const DWORD rc = WaitForSingleObject(mutex_, INFINITE);
      owned_ = rc == WAIT_OBJECT_0 || rc == WAIT_ABANDONED;
    }
  }
  ~PoolSaveLock() {
    if (owned_) ReleaseMutex(mutex_);
    if (mutex_) CloseHandle(mutex_);
  }
  PoolSaveLock(const PoolSaveLock&) = delete;
  PoolSaveLock& operator=(const PoolSaveLock&) = delete;

 private:
  HANDLE mutex_ = nullptr;
  bool owned_ = false;
};

}  // namespace

// ---- free operations ----

bool WriteWatermarkPoolValue(const WatermarkListEntry* entry, int32_t restricted, HANDLE printer, int index) {
  if (!entry || !printer) return false;
  BYTE* record = nullptr;
  if (!SerializeWatermark(&record, entry)) return false;
  const u16string value = WatermarkPoolValueName(index);
  const bool ok = CJXUtility::WritePrinterSetting(printer, restricted != 0, kWatermarkPoolKey, value.c_str(), record,
                                                  kWatermarkRecordSize, REG_BINARY);
  delete[] record;
  return ok;
}

void ClearWatermarkPool(int32_t restricted, HANDLE printer) {
  if (!printer) return;
  if (restricted) {
    u16string guid;
    if (!ReadRestrictedUserGuid(printer, guid)) return;
    const u16string path = u"Software\\Morvane-Tessaly\\" + guid + u"\\" + kWatermarkPoolKey;
    RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
    return;
  }
  if (HasWatermarkPool(printer)) DeletePrinterKeyW(printer, kWatermarkPoolKey);
}

int WriteWatermarkPoolValues(const std::vector<const WatermarkListEntry*>& entries, int32_t restricted,
                             HANDLE printer) {
  int written = 0;
  for (const WatermarkListEntry* e : entries) {
    WatermarkListEntry stored = *e;
    if (!restricted && !stored.imagePath.empty() && !IsSharedImagePath(stored.imagePath)) stored.imagePath.clear();
    if (!WriteWatermarkPoolValue(&stored, restricted, printer, written)) return -1;
    ++written;
  }
  return written;
}

void DeleteStaleWatermarkPoolValues(int32_t restricted, HANDLE printer, int kept) {
  if (!printer) return;
  auto stale = [kept](const u16string& name) {
    for (int i = 0; i < kept; ++i)
      if (name == WatermarkPoolValueName(i)) return false;
    return true;
  };
  if (restricted) {
    HKEY key = OpenUserPoolKey(printer);
    if (!key) return;
    for (const RawValue& v : UserPoolValues(key, size_t(-1)))
      if (stale(v.name)) RegDeleteValueW(key, v.name.c_str());
    RegCloseKey(key);
    return;
  }
  for (const RawValue& v : PrinterPoolValues(printer, nullptr))
    if (stale(v.name)) DeletePrinterDataExW(printer, kWatermarkPoolKey, v.name.c_str());
}

bool FindBuiltinWatermarkId(const char16_t* name, int32_t* stringId) {
  if (stringId) *stringId = 0;
  if (!name) return false;
  for (const Builtin& b : kBuiltins) {
    const char16_t* english = b.english;
    while (*english == u' ') ++english;
    if (platform::EqualsNoCase(english, name)) {
      if (stringId) *stringId = b.id;
      return true;
    }
  }
  return false;
}

bool ListContainsWatermark(const std::vector<WatermarkListEntry>& list, const u16string& name) {
  for (const WatermarkListEntry& e : list)
    if (e.name == name) return true;
  return false;
}

BuiltinWatermarkSizes BuiltinWatermarkSizesFor(LANGID language) {
  const LANGID primary = language & 0x3FF;
  for (const LanguageSizes& row : kLanguageSizes)
    if (row.primary == primary) return {row.a, row.b, row.c, true};
  return {80, 80, 80, false};
}

// ---- the editor's pool operations ----

bool CWaterMarkDlg::ContainsWatermark(const u16string& name) const { return ListContainsWatermark(list_, name); }

int32_t CWaterMarkDlg::CountShadowedWatermarks() const {
  int32_t n = 0;
  for (const WatermarkListEntry& e : list_)
    if (e.flags & WM_ENTRY_SHADOWED) ++n;
  return n;
}

u16string CWaterMarkDlg::BuiltinName(int32_t stringId) {
  for (const Builtin& b : kBuiltins)
    if (b.id == stringId) {
      const u16string localized = LoadUiText(resourceModule(), b.id);
      return localized.empty() ? u16string(b.english) : localized;
    }
  return {};
}

bool CWaterMarkDlg::IsBuiltinName(const u16string& name) {
  for (const Builtin& b : kBuiltins)
    if (name == BuiltinName(b.id)) return true;
  return false;
}

bool CWaterMarkDlg::FindBuiltinIdByLocalizedName(const char16_t* name, int32_t* stringId) {
  if (stringId) *stringId = 0;
  if (!name) return false;
  for (const Builtin& b : kBuiltins) {
    const u16string localized = LoadUiText(resourceModule(), b.id);
    if (!localized.empty() && localized == name) {
      if (stringId) *stringId = b.id;
      return true;
    }
  }
  return false;
}

bool CWaterMarkDlg::ReadPrinterPool(HANDLE printer, int32_t restricted, std::vector<WatermarkListEntry>& into,
                                    std::vector<u16string>* names) {
  bool enumerated = false;
  const std::vector<RawValue> values = PrinterPoolValues(printer, &enumerated);
  // A pool that exists is the queue's list, even when every watermark was
  // deleted from it: it is not refilled with the built-ins.
  if (!enumerated) return false;
  const size_t first = into.size();
  int taken = 0;
  for (const RawValue& v : values) {
    if (taken == kMaxPoolEntries) break;
    ++taken;
    WatermarkListEntry e;
    if (!DeserializeWatermark(v.data.empty() ? nullptr : v.data.data(), DWORD(v.data.size()), &e)) continue;
    // A save that failed within its writes leaves new values in front of old
    // ones: a name read already is the newer copy, the later one is skipped.
    if (std::any_of(into.begin() + std::ptrdiff_t(first), into.end(),
                    [&e](const WatermarkListEntry& read) { return read.name == e.name; }))
      continue;
    e.ClearEditingFields();
    e.flags |= restricted && e.name != noneText ? WM_ENTRY_PRINTER_ONLY : WM_ENTRY_STORED;
    if (names) names->push_back(e.name);
    into.push_back(std::move(e));
  }
  return true;
}

BOOL CWaterMarkDlg::ReadWatermarkPool(IJXCoreUIHelper* core, int32_t restricted) {
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  if (!printer) return FALSE;
  std::vector<u16string> printerNames;
  const size_t before = list_.size();
  bool result = ReadPrinterPool(printer, restricted, list_, &printerNames);
  const int taken = int(list_.size() - before);
  if (taken >= kMaxPoolEntries || !restricted) return result ? TRUE : FALSE;
  HKEY key = OpenUserPoolKey(printer);
  if (!key) return result ? TRUE : FALSE;
  std::vector<u16string> userNames;
  for (const RawValue& v : UserPoolValues(key, size_t(kMaxPoolEntries - taken))) {
    WatermarkListEntry e;
    if (!DeserializeWatermark(v.data.empty() ? nullptr : v.data.data(), DWORD(v.data.size()), &e)) continue;
    // As in the queue's pool, the first copy of a name is the newer one.
    if (std::find(userNames.begin(), userNames.end(), e.name) != userNames.end()) continue;
    userNames.push_back(e.name);
    e.ClearEditingFields();
    e.flags |= WM_ENTRY_STORED;
    for (const u16string& n : printerNames)
      if (n == e.name) e.flags |= WM_ENTRY_SHADOWED;
    list_.push_back(std::move(e));
    result = true;
  }
  RegCloseKey(key);
  return result ? TRUE : FALSE;
}

void CWaterMarkDlg::RefreshWatermarksFromPool(HANDLE printer, const char16_t* printerName, const DEVMODEW* devmode) {
  if (!printerName || !devmode) {
    SetLastError(ERROR_INVALID_DATA);
    return;
  }
  if (!printer) return;
  // Values are paired with entries by the watermark's name: the order in
  // which the pool's values come back says nothing about the list's order.
  std::vector<WatermarkListEntry> stored;
  for (const RawValue& v : PrinterPoolValues(printer, nullptr)) {
    WatermarkListEntry e;
    if (DeserializeWatermark(v.data.empty() ? nullptr : v.data.data(), DWORD(v.data.size()), &e))
      stored.push_back(std::move(e));
  }
  for (WatermarkListEntry& entry : list_) {
    const WatermarkListEntry* from = nullptr;
    for (const WatermarkListEntry& s : stored)
      if (s.name == entry.name) {
        from = &s;
        break;
      }
    if (!from) continue;
    entry.name = from->name;
    entry.text = from->text;
    entry.fontName = from->fontName;
    entry.angle = from->angle;
    entry.fontSize = from->fontSize;
    entry.angleMode = from->angleMode;
    entry.shadeLevel = from->shadeLevel;
    entry.fontStyle = from->fontStyle;
    entry.color = from->color;
    entry.stringId = from->stringId;
    entry.dateFormat = from->dateFormat;
    entry.timeFormat = from->timeFormat;
    entry.formatText = from->formatText;
    entry.position = from->position;
    if (entry.stringId != 0) {
      const u16string localized = LoadUiText(resourceModule(), entry.stringId);
      if (!localized.empty()) entry.name = entry.text = localized;
    }
  }
}

namespace {

// A built-in watermark as the list offers it: its name in the UI language,
// the user's watermark font, the size for the user's language.
WatermarkListEntry MakeBuiltin(HMODULE module, const Builtin& b, const char16_t* font,
                               const BuiltinWatermarkSizes& sizes) {
  u16string name = LoadUiText(module, b.id);
  if (name.empty()) name = b.english;
  WatermarkListEntry e;
  e.name = e.text = name;
  e.fontName = font;
  e.angle = b.angle;
  e.angleMode = b.angleMode;
  e.fontStyle = b.fontStyle;
  e.shadeLevel = 1;
  e.color = 0;
  e.stringId = b.id;
  e.fontSize = FontSizeOf(b, sizes);
  if (b.id == kImageId) {
    e.isImage = 1;
    e.imageX = e.imageY = 50;
    e.scale = 100;
    e.lightness = 10;
    e.layering = 0;
    e.positioning = 4;
  }
  e.flags = WM_ENTRY_STORED;
  return e;
}

// The date and time need a PDL that fills them in; a picture one that draws it.
bool OffersBuiltin(int32_t id, DWORD pdl) {
  return !(id == kDateTimeId && pdl == DWORD(kPdlPcl5)) && !(id == kImageId && pdl == DWORD(kPdlPostScript));
}

}  // namespace

void CWaterMarkDlg::AppendBuiltins(IJXCoreUIHelper* core) {
  char16_t font[kTextChars] = {};
  GetWatermarkFontName(font);
  DWORD pdl = 0;
  if (JXPrivateDevMode* block = core ? core->GetPrivateDevMode() : nullptr) {
    JXBlock view = block->View();
    pdl = view.U32(JXOffset::PdlType);
    if (pdl == 0 && GetPdlType(core->GetPrinterHandle(), core, &pdl)) view.SetU32(JXOffset::PdlType, pdl);
  }
  const BuiltinWatermarkSizes sizes = BuiltinWatermarkSizesFor(GetUserDefaultLangID());
  for (const Builtin& b : kBuiltins) {
    if (!OffersBuiltin(b.id, pdl)) continue;
    WatermarkListEntry e = MakeBuiltin(resourceModule(), b, font, sizes);
    if (ContainsWatermark(e.name)) continue;
    list_.push_back(std::move(e));
  }
}

bool CWaterMarkDlg::FindBuiltin(const u16string& name, DWORD pdl, WatermarkListEntry* out) {
  if (!out) return false;
  for (const Builtin& b : kBuiltins) {
    if (!OffersBuiltin(b.id, pdl)) continue;
    if (name != b.english && name != LoadUiText(resourceModule(), b.id)) continue;
    char16_t font[kTextChars] = {};
    GetWatermarkFontName(font);
    *out = MakeBuiltin(resourceModule(), b, font, BuiltinWatermarkSizesFor(GetUserDefaultLangID()));
    return true;
  }
  return false;
}

namespace {

// What an entry makes of a watermark besides its name and text: face, angle,
// size, shade, style, colour, stamp formats, place and picture.
void WriteWatermarkLook(const WatermarkListEntry& e, JXBlock& block) {
  namespace o = JXOffset;
  block.SetText(o::WatermarkFont, 255, e.fontName);
  block.SetI32(o::WatermarkAngle, e.angle);
  block.SetI32(o::WatermarkFontSize, e.fontSize);
  block.SetI32(o::WatermarkAngleMode, e.angleMode);
  block.SetI32(o::WatermarkShade, e.shadeLevel);
  block.SetI32(o::WatermarkFontStyle, e.fontStyle);
  block.SetI32(o::WatermarkColorIndex, e.color);
  block.SetI32(o::WatermarkId, e.stringId);
  block.SetI32(o::WatermarkDateFormat, e.dateFormat);
  block.SetI32(o::WatermarkTimeFormat, e.timeFormat);
  block.SetI32(o::WatermarkPosition, e.position);
  block.SetI32(o::WatermarkImageFlag, e.isImage);
  block.SetText(o::WatermarkImagePath, o::WatermarkUnits, e.imagePath);
  const int32_t image[6] = {e.imageX, e.imageY, e.scale, e.lightness, e.layering, e.positioning};
  for (size_t i = 0; i < 6; ++i) block.SetI32(o::WatermarkImageValues + 4 * i, image[i]);
}

}  // namespace

void CWaterMarkDlg::WriteChosenWatermark(JXBlock& settings, WatermarkListEntry* e) {
  if (!e) return;
  const auto TextOr = [](const u16string& text, const char16_t* fallback) { return text.empty() ? u16string(fallback) : text; };
  const WatermarkTokens tokens([this](UINT id, u16string& text) {
    char16_t buffer[256] = {};
    if (!resourceModule() || LoadStringForUILanguage(resourceModule(), id, buffer, 256) <= 0) return false;
    text = buffer;
    return true;
  });
  settings.SetText(JXOffset::WatermarkName, JXOffset::WatermarkUnits, e->name);
  u16string text = e->text;
  if (IsUserNameWatermark(e->name.c_str())) {
    GetCurrentUserName(text);
  } else if (tokens.IsComputerNameToken(e->name.c_str())) {
    char16_t computer[260] = {};
    text = GetComputerNameString(computer, 260) ? u16string(computer) : u16string();
  } else if (tokens.IsDateTimeToken(e->name.c_str())) {
    char16_t when[256] = {};
    FormatCurrentDateTime(int(settings.U32(JXOffset::WatermarkDateFormat)), int(settings.U32(JXOffset::WatermarkTimeFormat)), when, 256);
    text = when;
  } else if (tokens.IsPageNumberToken(e->name.c_str())) {
    // The placeholders the print path fills in: 7547 is the page number's,
    // 7546 the document name's, as everywhere else a watermark text is made.
    text = TextOr(LoadUiText(resourceModule(), 7547), u"#PageNumber");
  } else if (tokens.IsDocumentNameToken(e->name.c_str())) {
    text = TextOr(LoadUiText(resourceModule(), 7546), u"%DocumentName");
  }
  settings.SetText(JXOffset::WatermarkText, JXOffset::WatermarkUnits, text);
  if (e->angleMode == 0) e->angle = diagonalAngle;
  WriteWatermarkLook(*e, settings);
}

void CWaterMarkDlg::BuildBuiltInWatermarks(IJXCoreUIHelper* core) {
  AppendBuiltins(core);
  EnsureNoneEntry();
}

void CopyWatermarkEntryToBlock(const WatermarkListEntry& e, JXBlock& block) {
  namespace o = JXOffset;
  block.SetText(o::WatermarkName, o::WatermarkUnits, e.name);
  block.SetText(o::WatermarkText, o::WatermarkUnits, e.text);
  block.SetText(o::WatermarkFormat, o::WatermarkUnits, e.position == 0 ? std::u16string() : e.formatText);
  WriteWatermarkLook(e, block);
}

void CWaterMarkDlg::EnsureNoneEntry() {
  if (FindWatermark(noneText)) return;
  WatermarkListEntry e;
  e.name = e.text = noneText;
  char16_t font[kTextChars] = {};
  GetWatermarkFontName(font);
  e.fontName = font;
  e.angle = diagonalAngle;
  e.fontSize = 80;
  e.angleMode = 0;
  e.shadeLevel = 1;
  e.fontStyle = 0;
  e.color = 0;
  e.stringId = 874;
  e.flags = WM_ENTRY_STORED;
  list_.push_back(std::move(e));
}

void CWaterMarkDlg::ResetBuiltInWatermarks() {
  char16_t font[kTextChars] = {};
  GetWatermarkFontName(font);
  const BuiltinWatermarkSizes sizes = BuiltinWatermarkSizesFor(GetUserDefaultLangID());
  const size_t n = std::min(list_.size(), std::size(kBuiltins));
  for (size_t i = 0; i < n; ++i) {
    WatermarkListEntry& e = list_[i];
    const Builtin& b = kBuiltins[i];
    // Only the built-in itself is reset: a watermark of the users that
    // stands among the first ten keeps what it holds.
    if (e.stringId != b.id) continue;
    u16string name = LoadUiText(resourceModule(), b.id);
    if (name.empty()) name = b.english;
    e.ClearEditingFields();
    e.stringId = b.id;
    if (b.id == kImageId) {
      e.name = name;
      e.imagePath.clear();
      e.imageX = e.imageY = 50;
      e.scale = 100;
      e.lightness = 10;
      e.layering = 0;
      e.positioning = 4;
      e.isImage = 1;
      continue;
    }
    e.name = e.text = name;
    e.fontName = font;
    e.angle = b.angleMode == 0 ? diagonalAngle : 0;
    e.angleMode = b.angleMode;
    e.fontSize = FontSizeOf(b, sizes);
    e.shadeLevel = 1;
    e.fontStyle = b.fontStyle;
    e.color = 0;
    e.isImage = 0;
    if (b.id == 874) {
      e.position = 0;
      e.formatText.clear();
    }
    if (b.id == kDateTimeId) {
      char16_t when[256] = {};
      FormatCurrentDateTime(0, 0, when, 256);
      e.text = when;
      e.dateFormat = e.timeFormat = 0;
    }
  }
}

void CWaterMarkDlg::LoadNoneEntryFromPool(HANDLE printer, const char16_t* printerName, const DEVMODEW* devmode) {
  if (!printerName || !devmode) {
    SetLastError(ERROR_INVALID_DATA);
    return;
  }
  if (!printer || list_.empty()) return;
  std::vector<BYTE> record(kWatermarkRecordSize, 0);
  DWORD type = 0, needed = 0;
  if (GetPrinterDataExW(printer, kWatermarkPoolKey, u"WatermarkPool:0", &type, record.data(), DWORD(record.size()),
                        &needed) != ERROR_SUCCESS)
    return;
  WatermarkListEntry stored;
  if (!DeserializeWatermark(record.data(), std::min<DWORD>(needed, DWORD(record.size())), &stored)) return;
  // The first value is the none entry the pool was written with; another
  // watermark there is not made the none entry.
  if (stored.stringId != 874) return;
  WatermarkListEntry& first = list_.front();
  if (first.stringId != 874 && first.name != noneText) return;
  first.name = stored.name;
  first.text = stored.text;
  first.fontName = stored.fontName;
  first.angle = stored.angle;
  first.fontSize = stored.fontSize;
  first.angleMode = stored.angleMode;
  first.shadeLevel = stored.shadeLevel;
  first.fontStyle = stored.fontStyle;
  first.color = stored.color;
  first.stringId = stored.stringId;
  first.dateFormat = stored.dateFormat;
  first.timeFormat = stored.timeFormat;
  first.formatText = stored.formatText;
  first.position = stored.position;
  const u16string none = Text(874, u" [none]");
  if (!platform::EqualsNoCase(first.name, none)) first.name = first.text = none;
}

bool CWaterMarkDlg::BuildWatermarkList(IJXCoreUIHelper* core, int32_t skip, CJXDMCConfig* configuration) {
  if (skip || !core || !core->GetPrivateDevMode()) return false;
  AppendBuiltins(core);
  MergePrinterWatermarkPool(0, core, int32_t(list_.size()));
  LoadDMCWatermarks(core, configuration);
  SaveWatermarkPool(core);
  return true;
}

void CWaterMarkDlg::MergePrinterWatermarkPool(int32_t restricted, IJXCoreUIHelper* core, int32_t count) {
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  if (!printer) return;
  poolList_.clear();
  ReadPrinterPool(printer, restricted, poolList_, nullptr);
  for (const WatermarkListEntry& e : poolList_) {
    if (count >= kMaxPoolEntries) break;
    if (ContainsWatermark(e.name)) continue;
    list_.push_back(e);
    ++count;
  }
}

void CWaterMarkDlg::LoadDMCWatermarks(IJXCoreUIHelper* core, CJXDMCConfig* configuration) {
  if (!core || !configuration) return;
  if (!configuration->IsOpen() &&
      configuration->OpenDMCConfiguration(core->GetPrinterHandle(), core->GetPrinterName()) != 1)
    return;
  configuration->EnumerateDMCFeatures(u"current/printing", u"Watermarks", u"[none]");
  const int options = configuration->GetFeatureCount(u"Watermarks");
  DWORD pdl = 0;
  if (JXPrivateDevMode* block = core->GetPrivateDevMode()) pdl = block->View().U32(JXOffset::PdlType);
  for (int i = 0; i < options; ++i) {
    CDMCFeatureDetails* details = configuration->GetFeatureAt(u"Watermarks", i);
    if (!details) continue;
    char16_t* name = nullptr;
    char16_t** names = nullptr;
    char16_t** values = nullptr;
    int count = 0;
    if (!details->CopyOut(nullptr, &name, &names, &values, &count)) continue;
    const bool skip = !name || u16string(name) == u"[none]" || count == 0 || !names || !values ||
                      (platform::EqualsNoCase(name, u"Date and Time") && pdl == DWORD(kPdlPcl5));
    if (!skip) {
      int32_t id = 0;
      u16string display;
      if (FindBuiltinWatermarkId(name, &id)) display = LoadUiText(resourceModule(), id);
      if (display.empty()) display = Truncated(name);
      WatermarkListEntry* entry = FindWatermark(display);
      if (!entry) {
        list_.emplace_back();
        entry = &list_.back();
      }
      ApplyDMCWatermarkProperties(entry, display.c_str(), id, names, values, count, configuration);
    }
    FreeStringPairArrays(name, names, values, count);
  }
  // Read once: the configuration ends and its library goes.
  configuration->CloseDMCConfiguration();
}

void CWaterMarkDlg::ApplyDMCWatermarkProperties(WatermarkListEntry* entry, const char16_t* displayName,
                                                int32_t stringId, char16_t** names, char16_t** values, int32_t count,
                                                CJXDMCConfig* configuration) {
  if (!entry || !displayName || !names || !values || count <= 0 || !configuration) return;
  WatermarkListEntry& e = *entry;
  e.name = e.text = Truncated(displayName);
  auto is = [](const char16_t* a, const char16_t* b) { return a && platform::EqualsNoCase(a, b); };
  auto mapped = [](const char16_t* property, const char16_t* value, int32_t& field) {
    int32_t v = 0;
    if (MapOptionValue(property, value, &v)) field = v;
  };
  for (int32_t i = 0; i < count; ++i) {
    const char16_t* n = names[i];
    const char16_t* v = values[i] ? values[i] : u"";
    if (!n) continue;
    if (is(n, u"WMFont")) {
      e.fontName = Truncated(v);
    } else if (is(n, u"WMShadeLevel")) {
      mapped(u"WMShadeLevel", v, e.shadeLevel);
    } else if (is(n, u"WMColor")) {
      mapped(u"WMColor", v, e.color);
      e.color2 = e.color;
    } else if (is(n, u"WMFontStyle")) {
      mapped(u"WMFontStyle", v, e.fontStyle);
    } else if (is(n, u"WMFontEscapement")) {
      mapped(u"WMFontEscapement", v, e.angleMode);
      if (platform::EqualsNoCase(v, u"Horizontal")) e.angle = 0;
      else if (platform::EqualsNoCase(v, u"Vertical")) e.angle = 90;
    } else if (is(n, u"WMCustomAngle")) {
      e.angle = DecimalValue(v);
    } else if (is(n, u"WMDateFormat")) {
      mapped(u"WMDateFormat", v, e.dateFormat);
    } else if (is(n, u"WMTimeFormat")) {
      mapped(u"WMTimeFormat", v, e.timeFormat);
    } else if (is(n, u"WMFontSize")) {
      e.fontSize = DecimalValue(v);
    } else if (is(n, u"WMPosition")) {
      mapped(u"WMPosition", v, e.position);
      if (e.position != 5) {
        e.angleMode = 1;
        e.angle = 0;
      }
      if (e.position != 0) {
        int32_t date = 0, time = 0;
        for (int32_t k = 0; k < count; ++k) {
          if (is(names[k], u"WMDateFormat")) mapped(u"WMDateFormat", values[k], date);
          if (is(names[k], u"WMTimeFormat")) mapped(u"WMTimeFormat", values[k], time);
        }
        char16_t expanded[256] = {};
        ExpandWatermarkText(expanded, e.formatText.c_str(), nullptr, date, time);
        e.text = expanded;
      } else {
        e.formatText.clear();
      }
    } else if (is(n, u"WMFormat")) {
      e.formatText = Truncated(v);
    } else if (is(n, u"Image Name")) {
      e.name = Truncated(v);
    } else if (is(n, u"Image Path")) {
      e.imagePath = Truncated(v);
      e.isImage = 1;
    } else if (is(n, u"Scale")) {
      e.scale = DecimalValue(v);
    } else if (is(n, u"Lightness")) {
      e.lightness = DecimalValue(v);
    } else if (is(n, u"Positioning")) {
      mapped(u"Positioning", v, e.positioning);
    } else if (is(n, u"Layering")) {
      mapped(u"Layering", v, e.layering);
    }
  }
  e.ClearEditingFields();
  if (stringId >= 0) e.stringId = stringId;
  e.flags |= WM_ENTRY_STORED;
}

BOOL CWaterMarkDlg::SaveWatermarkPool(IJXCoreUIHelper* core) {
  if (!core || list_.empty()) return FALSE;
  HANDLE printer = core->GetPrinterHandle();
  if (!printer) return FALSE;
  HANDLE writable = nullptr;
  int closeWritable = 0;
  const bool restricted = GetWritablePrinterHandle(printer, &writable, &closeWritable) ||
                          IsRemotePrinterConnection(printer);
  if (!writable) writable = printer;
  u16string queue;
  if (const char16_t* n = core->GetPrinterName()) queue = n;
  if (queue.empty()) {
    std::unique_ptr<char16_t[]> n(GetPrinterNameFromHandle(printer));
    if (n) queue = n.get();
  }
  BOOL result = TRUE;
  DWORD failure = ERROR_WRITE_FAULT;
  {
    const PoolSaveLock lock(queue);
    std::vector<const WatermarkListEntry*> entries;
    std::vector<WatermarkListEntry> merged;
    if (restricted) {
      u16string guid;
      if (!ReadRestrictedUserGuid(printer, guid)) {
        // Nowhere to keep a restricted user's watermarks: say so.
        result = FALSE;
        failure = ERROR_ACCESS_DENIED;
      } else {
        std::vector<WatermarkListEntry> old;
        if (HKEY key = OpenUserPoolKey(printer)) {
          for (const RawValue& v : UserPoolValues(key, size_t(-1))) {
            WatermarkListEntry e;
            if (DeserializeWatermark(v.data.empty() ? nullptr : v.data.data(), DWORD(v.data.size()), &e))
              old.push_back(std::move(e));
          }
          RegCloseKey(key);
        }
        for (const WatermarkListEntry& e : list_)
          if ((e.flags & WM_ENTRY_STORED) && e.name != noneText) merged.push_back(e);
        for (const WatermarkListEntry& e : old) {
          bool deleted = false;
          for (const u16string& d : deletedNames) deleted = deleted || d == e.name;
          if (!deleted && !ListContainsWatermark(merged, e.name)) merged.push_back(e);
        }
        for (const WatermarkListEntry& e : merged) {
          if (entries.size() == size_t(kMaxUserPoolEntries)) break;
          entries.push_back(&e);
        }
      }
    } else {
      for (const WatermarkListEntry& e : list_)
        if (e.flags & WM_ENTRY_STORED) entries.push_back(&e);
    }
    if (result) {
      const int32_t mode = restricted ? 1 : 0;
      HANDLE target = restricted ? printer : writable;
      const int written = WriteWatermarkPoolValues(entries, mode, target);
      if (written < 0) {
        // The old values after the ones rewritten stay: nothing is lost.
        result = FALSE;
      } else {
        DeleteStaleWatermarkPoolValues(mode, target, written);
        if (restricted) deletedNames.clear();
      }
    }
  }
  if (closeWritable && writable && writable != printer) ClosePrinter(writable);
  if (!result) SetLastError(failure);
  return result;
}
