// The tray and media tables behind the bin and media-type answers of the
// capability queries: trays as the device names them, and media types
// offered as extra bins (media number + 1000) when the queue combines them.
#include <cstring>
#include <new>

#include "foundation/process_markers.h"
#include "foundation/user_printer_settings.h"
#include "queue_data.h"
#include "settings/coreui/capability_tables.h"
#include "settings/tickets/jct_capabilities.h"
#include "ui/core/jx_print_ui.h"
#include "ui/core/queue_init.h"
#include "win32/spooler.h"
#include "win32/user.h"

using namespace queue_data;

namespace {

constexpr DWORD kBinChars = 24;
constexpr DWORD kMediaChars = 64;
constexpr DWORD kCombinedBase = 1000;

bool ReadTable(HANDLE printer, const CapabilityTableLayout& layout, std::vector<CapabilityTableRecord>* records) {
  DWORD count = 0;
  if (!ReadDword(printer, layout.countValue, &count) || count == DWORD(-1)) return false;
  std::vector<BYTE> data;
  if (!ReadBytes(printer, layout.dataValue, &data)) return false;
  return DecodeCapabilityTable(layout, data.data(), data.size(), count, records);
}

// One field of `chars` characters: the text cut to `keep` characters.
void PutField(char16_t* field, DWORD chars, const std::u16string& text, size_t keep) {
  std::memset(field, 0, chars * sizeof(char16_t));
  const size_t n = text.size() < keep ? text.size() : keep;
  for (size_t i = 0; i < n; ++i) field[i] = text[i];
}

std::u16string FieldText(const char16_t* field, DWORD chars) {
  std::u16string text;
  for (DWORD i = 0; i < chars && field[i]; ++i) text.push_back(field[i]);
  return text;
}

// The combined entries in table order: offered media records, then
// user-defined slots ("" names stand for a blank slot).
struct CombinedMedia {
  std::vector<CapabilityTableRecord> offered;
  std::vector<DWORD> userSlots;
  std::vector<std::u16string> userNames;
  // A user's media is offered as a bin only while a blank slot gives it a
  // number: the names and the numbers answers then hold the same entries,
  // and an application pairing them by index finds each name's own bin.
  size_t UserBins() const { return userSlots.size() < userNames.size() ? userSlots.size() : userNames.size(); }
};

bool LoadCombinedMedia(HANDLE printer, CombinedMedia* out) {
  DWORD combined = 0;
  if (!ReadDword(printer, u"CombinedMediaStatus", &combined) || combined == 0) return false;
  std::vector<CapabilityTableRecord> media;
  if (!ReadTable(printer, kMediaTypeTableLayout, &media)) return false;
  CJCTDevCap jct(PrinterNameOf(printer).c_str());
  const bool filter = jct.mediaTypeCount() > 0;
  for (const CapabilityTableRecord& record : media) {
    if (record.name == u" ") {
      out->userSlots.push_back(record.id);
      continue;
    }
    if (!filter || jct.IsMediaTypeSupported(record.name.c_str())) out->offered.push_back(record);
  }
  GetUserDefinedMediaNames(printer, &out->userNames);
  return true;
}

std::u16string ManualFeedName(HMODULE module) {
  char16_t text[256] = {};
  if (module && LoadStringW(module, 3972, text, 256) > 0) return text;
  return u"Manual Feed";
}

bool SameTrayName(const std::u16string& a, const std::u16string& b) {
  if (a.empty()) return false;
  return a.substr(0, 22) == b.substr(0, 22);
}

}  // namespace

bool LeadingTrayIsTheFirstEntry(const std::u16string& deviceFirst, const std::u16string& firstEntry) {
  return SameTrayName(deviceFirst, firstEntry);
}

bool CJXPrintUI::CountCombinedMediaEntries(HANDLE printer, DWORD* count) {
  if (count) *count = 0;
  if (!devmodeHandler_) return false;
  CombinedMedia media;
  if (!LoadCombinedMedia(printer, &media)) return false;
  if (count) *count = DWORD(media.offered.size() + media.UserBins());
  return true;
}

bool CJXPrintUI::GetCombinedMediaBinNames(HANDLE printer, char16_t* names, DWORD start, DWORD* count) {
  if (count) *count = 0;
  if (!devmodeHandler_ || !names) return false;
  CombinedMedia media;
  if (!LoadCombinedMedia(printer, &media)) return false;
  DWORD at = start;
  for (const CapabilityTableRecord& record : media.offered) PutField(names + kBinChars * at++, kBinChars, record.name, 23);
  for (size_t i = 0; i < media.UserBins(); ++i) PutField(names + kBinChars * at++, kBinChars, media.userNames[i], 23);
  if (count) *count = at - start;
  return true;
}

bool CJXPrintUI::GetCombinedMediaBinNumbers(HANDLE printer, WORD* numbers, DWORD start, DWORD* count) {
  if (count) *count = 0;
  if (!devmodeHandler_ || !numbers) return false;
  CombinedMedia media;
  if (!LoadCombinedMedia(printer, &media)) return false;
  DWORD at = start;
  for (const CapabilityTableRecord& record : media.offered) numbers[at++] = WORD(record.id + kCombinedBase);
  for (size_t i = 0; i < media.UserBins(); ++i) numbers[at++] = WORD(media.userSlots[i] + kCombinedBase);
  if (count) *count = at - start;
  return true;
}

bool CJXPrintUI::GetTrayBinNumbers(HANDLE printer, WORD* numbers, DWORD* count) {
  if (count) *count = 0;
  if (!devmodeHandler_ || !numbers) return false;
  if (!cachedPdlType_) GetPdlType(printer, nullptr, &cachedPdlType_);
  std::vector<std::u16string> map;
  char16_t** list = nullptr;
  DWORD listCount = 0;
  if (!GetTrayNamesFromInputSlotMap(printer, &list, true, 256, &listCount) &&
      !GetTrayNamesFromTrayFormTable(printer, &list, true, 256, cachedPdlType_, &listCount))
    return false;
  for (DWORD i = 0; i < listCount && i < 256; ++i) {
    map.push_back(list && list[i] ? list[i] : u"");
    if (list) delete[] list[i];
  }
  delete[] list;
  std::vector<CapabilityTableRecord> trays;
  if (!ReadTable(printer, kTrayTableLayout, &trays) || trays.empty()) return false;
  const std::u16string manualFeed = ManualFeedName(treeView_.resourceModule());
  if (IsQuessaPrinter(printer)) {
    std::vector<std::u16string> slotMap, displayNames;
    ReadMultiString(printer, u"JXMInputSlotHCIMap", &slotMap);
    ReadMultiString(printer, u"InputSlotDisplayNames", &displayNames);
    for (std::u16string& entry : map)
      for (size_t i = 0; i < slotMap.size() && i < displayNames.size(); ++i)
        if (slotMap[i] == entry) {
          entry = displayNames[i];
          break;
        }
  }
  numbers[0] = WORD(trays[0].id);
  // The numbers line up with the bin names answer: entry i + 1 belongs to
  // the device's tray i, and there are as many numbers as names. A device
  // list that starts with the first tray itself (the tray-form table starts
  // with automatic selection) gives entry i its tray i: entry 0 is that tray.
  const size_t first = LeadingTrayIsTheFirstEntry(map.empty() ? u"" : map[0], trays[0].name) ? 1 : 0;
  DWORD m = 1;
  bool manualFeedWritten = false;
  for (size_t j = first; j + 1 < map.size() + first; ++j, ++m) {
    numbers[m] = 0;
    for (const CapabilityTableRecord& tray : trays) {
      const bool manual = tray.name == manualFeed;
      if (manual && !manualFeedWritten) {
        numbers[m] = WORD(tray.id);
        manualFeedWritten = true;
        break;
      }
      if (!manual && SameTrayName(map[j], tray.name)) {
        numbers[m] = WORD(tray.id);
        break;
      }
    }
  }
  DWORD combined = 0;
  GetCombinedMediaBinNumbers(printer, numbers, m, &combined);
  if (count) *count = m + combined;
  return true;
}

bool CJXPrintUI::GetTrayBinNumbersByDisplayName(HANDLE printer, WORD* numbers, DWORD capacity, DWORD* count) {
  if (count) *count = 0;
  if (!devmodeHandler_ || !numbers || !capacity) return false;
  std::vector<CapabilityTableRecord> trays;
  std::vector<std::u16string> displayNames;
  if (!ReadTable(printer, kTrayTableLayout, &trays) || trays.empty()) return false;
  if (!ReadMultiString(printer, u"InputSlotDisplayNames", &displayNames)) return false;
  numbers[0] = WORD(trays[0].id);
  DWORD b = 1;
  for (const std::u16string& name : displayNames) {
    if (name.empty() || b >= capacity) continue;
    numbers[b] = 0;
    for (const CapabilityTableRecord& tray : trays)
      if (tray.name == name) {
        numbers[b] = WORD(tray.id);
        break;
      }
    ++b;
  }
  DWORD combined = 0;
  if (!GetCombinedMediaBinNumbers(printer, numbers, b, &combined) || combined == 0)
    for (DWORD i = b; i < capacity; ++i) numbers[i] = 0;
  if (count) *count = b + combined;
  return true;
}

bool CJXPrintUI::GetTrayBinNamesFromSlotMap(HANDLE printer, char16_t* names, DWORD capacity, DWORD* count) {
  if (count) *count = 0;
  if (!devmodeHandler_ || !names || !capacity) return false;
  std::vector<std::u16string> map;
  if (!ReadMultiString(printer, u"JXMInputSlotHCIMap", &map)) return false;
  PutField(names, kBinChars, u" " + FieldText(names, kBinChars).substr(0, 22), 23);
  DWORD c = 1;
  for (const std::u16string& name : map) {
    if (name.empty() || c >= capacity) continue;
    PutField(names + kBinChars * c++, kBinChars, u" " + name.substr(0, 22), 23);
  }
  DWORD combined = 0;
  const bool appended = GetCombinedMediaBinNames(printer, names, c, &combined);
  CJCTDevCap jct(PrinterNameOf(printer).c_str());
  if (!appended || jct.mediaTypeCount() > 0)
    for (DWORD i = c + combined; i < capacity; ++i) std::memset(names + kBinChars * i, 0, kBinChars * 2);
  if (count) *count = c + combined;
  return true;
}

bool CJXPrintUI::CountTrayBinNamesFromSlotMap(HANDLE printer, DWORD* count) {
  if (count) *count = 0;
  if (!devmodeHandler_) return false;
  std::vector<std::u16string> map;
  if (!ReadMultiString(printer, u"JXMInputSlotHCIMap", &map)) return false;
  DWORD n = 1;
  for (const std::u16string& name : map) n += name.empty() ? 0 : 1;
  if (count) *count = n;
  return true;
}

bool CJXPrintUI::CountTrayBinNamesFromDevice(HANDLE printer, DWORD* count) {
  if (count) *count = 0;
  if (!devmodeHandler_) return false;
  if (!cachedPdlType_) GetPdlType(printer, nullptr, &cachedPdlType_);
  return GetTrayNamesFromInputSlotMap(printer, nullptr, false, 0, count) ||
         GetTrayNamesFromTrayFormTable(printer, nullptr, false, 0, cachedPdlType_, count);
}

bool CJXPrintUI::RebuildTrayTableWithMedia(const char16_t* printerName, HANDLE printer) {
  if (!devmodeHandler_ || !printerName || !printer) return false;
  const int bins = DeviceCapabilitiesW(printerName, u"LPT1:", DC_BINS, nullptr, nullptr);
  const int binNames = DeviceCapabilitiesW(printerName, u"LPT1:", DC_BINNAMES, nullptr, nullptr);
  if (bins < 0 || bins != binNames) return false;
  std::vector<WORD> numbers(size_t(bins) + 1, 0);
  std::vector<char16_t> names((size_t(bins) + 1) * kBinChars, 0);
  if (bins && (DeviceCapabilitiesW(printerName, u"LPT1:", DC_BINS, reinterpret_cast<LPWSTR>(numbers.data()),
                                   nullptr) != bins ||
               DeviceCapabilitiesW(printerName, u"LPT1:", DC_BINNAMES, names.data(), nullptr) != bins))
    return false;
  std::vector<CapabilityTableRecord> records;
  for (int i = 0; i < bins; ++i) records.push_back({FieldText(names.data() + kBinChars * i, kBinChars), numbers[i]});
  DWORD combined = 0;
  if (CountCombinedMediaEntries(printer, &combined) && combined) {
    std::vector<WORD> mediaNumbers(combined + 1, 0);
    std::vector<char16_t> mediaNames((combined + 1) * kBinChars, 0);
    DWORD numberCount = 0, nameCount = 0;
    if (!GetCombinedMediaBinNumbers(printer, mediaNumbers.data(), 0, &numberCount) ||
        !GetCombinedMediaBinNames(printer, mediaNames.data(), 0, &nameCount) || numberCount != nameCount)
      return false;
    for (DWORD i = 0; i < numberCount; ++i)
      records.push_back({FieldText(mediaNames.data() + kBinChars * i, kBinChars), mediaNumbers[i]});
  }
  if (!WriteDword(printer, u"JXTrayCount", DWORD(records.size()))) return false;
  std::vector<BYTE> value = EncodeCapabilityTable(kTrayTableLayout, records);
  return SetPrinterDataW(printer, u"JXTRAYINFOREGDATA", REG_BINARY, value.data(), DWORD(value.size())) ==
         ERROR_SUCCESS;
}

bool CJXPrintUI::FillUserMediaTypeNames(HANDLE printer, DWORD count, char16_t* names) {
  if (!devmodeHandler_ || !names) return false;
  std::vector<std::u16string> user;
  if (!GetUserDefinedMediaNames(printer, &user)) return false;
  size_t next = 0;
  for (DWORD i = 0; i < count && next < user.size(); ++i)
    if (FieldText(names + kMediaChars * i, kMediaChars) == u" ")
      PutField(names + kMediaChars * i, kMediaChars, user[next++], 63);
  return true;
}

bool CJXPrintUI::BlankPlaceholderMediaNames(DWORD count, char16_t* names) {
  if (!devmodeHandler_ || !names) return false;
  for (DWORD i = 0; i < count; ++i)
    if (names[kMediaChars * i] && !names[kMediaChars * i + 1]) names[kMediaChars * i] = 0;
  return true;
}
