// Facts the feature engine leaves in the queue's printer data for readers
// that do not load the UI: the papers and media types the duplex unit or the
// alternate-letterhead mode exclude, as the device-capability numbers the
// render plug-in compares with the job; how the device stacks its output;
// and the custom paper ranges that print on both sides.
#include <cstring>
#include <string>
#include <vector>

#include "bidi/bidi_cache.h"
#include "platform/text.h"
#include "settings/models/device_render_type.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/jx_xml_parser.h"
#include "win32/spooler.h"

namespace {

constexpr size_t kCapabilityNameChars = 64;

DWORD ReadDword(HANDLE printer, const char16_t* name, DWORD fallback) {
  DWORD type = 0, value = 0, needed = 0;
  if (!printer || GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(&value), sizeof value, &needed) !=
                      ERROR_SUCCESS ||
      needed != sizeof value)
    return fallback;
  return value;
}

std::u16string ReadText(HANDLE printer, const char16_t* key, const char16_t* name) {
  DWORD type = 0, needed = 0;
  GetPrinterDataExW(printer, key, name, &type, nullptr, 0, &needed);
  if (needed < 2) return {};
  std::vector<BYTE> bytes(needed, 0);
  std::u16string text;
  if (GetPrinterDataExW(printer, key, name, &type, bytes.data(), needed, &needed) != ERROR_SUCCESS || type != REG_SZ ||
      !BidiValueText(bytes.data(), needed, type, &text))
    return {};
  return text;
}

void WriteText(HANDLE printer, const char16_t* key, const char16_t* name, const char16_t* text) {
  const DWORD size = static_cast<DWORD>((std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t));
  SetPrinterDataExW(printer, key, name, REG_SZ, reinterpret_cast<BYTE*>(const_cast<char16_t*>(text)), size);
}

std::u16string ItemFeatureKeyword(const OPTITEM* item) {
  const auto* data = item ? reinterpret_cast<const USERDATA*>(item->UserData) : nullptr;
  if (!data || data->dwSize < USERDATA_CBSIZE || !data->pKeyWordName) return {};
  return platform::FromAnsi(data->pKeyWordName);
}

// One capability name of a list of 64-character slots.
std::u16string_view CapabilityName(const char16_t* names, DWORD index) {
  const char16_t* slot = names + size_t(index) * kCapabilityNameChars;
  size_t n = 0;
  while (n < kCapabilityNameChars && slot[n]) ++n;
  return std::u16string_view(slot, n);
}

}  // namespace

int32_t CJXTreeView::WriteConstraintTable(const char16_t* listFeature, const char16_t* countName,
                                          const char16_t* tableName, bool media) {
  if (!coreHelper_) return 0;
  std::vector<std::u16string> listed;
  if (!OptionKeywords(listFeature, &listed) || listed.empty()) return 0;
  const char16_t* printerName = coreHelper_->GetPrinterName();
  DWORD numberCount = 0, nameCount = 0;
  std::vector<DWORD> numbers;
  char16_t* names = nullptr;
  bool read = false;
  if (media) {
    DWORD* types = nullptr;
    const bool gotNumbers = BGetMediaTypeIndices(printerName, u"LPT1:", nullptr, &numberCount, &types) == 1;
    if (gotNumbers && types) numbers.assign(types, types + numberCount);
    delete[] reinterpret_cast<BYTE*>(types);
    const bool gotNames =
        BGetMediaTypeNames(printerName, u"LPT1:", nullptr, &nameCount, &names, DC_MEDIATYPENAMES) == 1;
    read = gotNumbers && gotNames;
  } else {
    WORD* papers = nullptr;
    const bool gotNumbers = BGetPaperSizeIndices(printerName, u"LPT1:", nullptr, &numberCount, &papers) == 1;
    if (gotNumbers && papers) numbers.assign(papers, papers + numberCount);
    delete[] reinterpret_cast<BYTE*>(papers);
    if (!gotNumbers) return 0;
    if (BGetPaperNames(printerName, u"LPT1:", nullptr, &nameCount, &names) != 1) {
      delete[] reinterpret_cast<BYTE*>(names);
      return 0;
    }
    read = true;
  }
  OPTITEM* item = nullptr;
  GetCoreItemByDMPubID(coreHelper_, media ? kFeatureIdMediaType : kFeatureIdFormName, -1, &item);
  if (!read || numbers.empty() || numbers.size() != nameCount || !names || !item || !item->pOptType) {
    delete[] reinterpret_cast<BYTE*>(names);
    return 0;
  }
  std::vector<std::u16string> options;
  const std::u16string itemFeature = ItemFeatureKeyword(item);
  if (itemFeature.empty() || !OptionKeywords(itemFeature.c_str(), &options) ||
      options.size() != item->pOptType->Count) {
    delete[] reinterpret_cast<BYTE*>(names);
    return 1;
  }
  // One slot of 4 bytes per listed keyword: the number in the low word.
  std::vector<BYTE> table(4 * listed.size(), 0);
  size_t slot = 0;
  for (const std::u16string& keyword : listed) {
    size_t option = 0;
    while (option < options.size() && !platform::EqualsNoCase(options[option], keyword)) ++option;
    if (option == options.size()) continue;
    const char16_t* display = item->pOptType->pOptParam[option].pData;
    WORD number = 0;
    if (reinterpret_cast<uintptr_t>(display) >= 0x10000)
      for (DWORD i = 0; i < nameCount; ++i)
        if (platform::EqualsNoCase(CapabilityName(names, i), display)) {
          // Only the low 16 bits of a media number fit the slot.
          number = static_cast<WORD>(numbers[i] & 0xFFFF);
          break;
        }
    table[4 * slot] = static_cast<BYTE>(number & 0xFF);
    table[4 * slot + 1] = static_cast<BYTE>(number >> 8);
    ++slot;
  }
  delete[] reinterpret_cast<BYTE*>(names);
  HANDLE printer = Printer();
  DWORD count = static_cast<DWORD>(listed.size());
  SetPrinterDataW(printer, countName, REG_DWORD, reinterpret_cast<BYTE*>(&count), sizeof count);
  SetPrinterDataW(printer, tableName, REG_BINARY, table.data(), static_cast<DWORD>(table.size()));
  return 1;
}

int32_t CJXTreeView::WritePaperSizeALMConstraints() {
  return WriteConstraintTable(u"JXPaperSizeALMConstraints", u"JXConstraintFormCount", u"JXCONSTRAINTFORMINFOREGDATA",
                              false);
}

int32_t CJXTreeView::WritePaperSizeDuplexConstraints() {
  return WriteConstraintTable(u"JXPaperSizeDuplexConstraints", u"JXFormCount", u"JXFORMINFOREGDATA", false);
}

int32_t CJXTreeView::WriteMediaTypeDuplexConstraints() {
  return WriteConstraintTable(u"JXMediaTypeDuplexConstraints", u"JXMediaTypeCountRegKey", u"JXMediaTypeInfoRegKey",
                              true);
}

void CJXTreeView::WriteFaceOrientation(HANDLE printerArgument) {
  HANDLE printer = coreHelper_ ? coreHelper_->GetPrinterHandle() : printerArgument;
  if (!printer) return;
  bool faceUp = false;
  if (ReadDword(printer, u"QuessaPrinter", 0) != 0) {
    FeatureInfo** list = nullptr;
    int32_t count = 0;
    if (GetModelSetting(u"IsFaceUpDefaultPageOrder", &list, &count) && list && count > 0 && list[0] &&
        list[0]->defaultOption)
      faceUp = std::u16string_view(list[0]->defaultOption) == u"FaceUp";
    FreeFeatureInfoArray(list, count);
    SelectCoreItemByDMPubID(coreHelper_, kFeatureIdPageOrder, -1, faceUp ? 1 : 0);
    const char16_t* text = faceUp ? u"FaceUp" : u"FaceDown";
    for (const char16_t* key : {u"PrinterDriverData\\XMLData", u"PrinterDriverData\\JCTData"}) {
      WriteText(printer, key, u"DuplexOrientation", text);
      WriteText(printer, key, u"OutputBinOrientation", text);
    }
    return;
  }
  faceUp = platform::EqualsNoCase(ReadText(printer, u"PrinterDriverData\\XMLData", u"DuplexOrientation"), u"FaceUp");
  SelectCoreItemByDMPubID(coreHelper_, kFeatureIdPageOrder, -1, faceUp ? 1 : 0);
}

int32_t CJXTreeView::WriteCustomDuplexableRange() {
  if (!coreHelper_) return kCoreFailed;
  char16_t* current = nullptr;
  const int rc = GetCoreFeatureOption(coreHelper_, u"JXCustomDUplexableRange", &current);
  delete[] reinterpret_cast<BYTE*>(current);
  if (rc != kCoreOk) return rc;
  std::vector<std::u16string> ranges;
  if (!OptionKeywords(u"JXCustomDUplexableRange", &ranges) || ranges.empty()) return 0;
  HANDLE printer = Printer();
  DWORD count = static_cast<DWORD>(ranges.size());
  SetPrinterDataW(printer, u"JXCustomPaperSizeCount", REG_DWORD, reinterpret_cast<BYTE*>(&count), sizeof count);
  std::u16string joined;
  for (size_t i = 0; i < ranges.size(); ++i) joined += (i ? u"^" : u"") + ranges[i];
  joined.push_back(u'\0');
  joined.push_back(u'\0');
  SetPrinterDataW(printer, u"JXCustomPaperSizeDimensions", REG_MULTI_SZ, reinterpret_cast<BYTE*>(joined.data()),
                  static_cast<DWORD>(joined.size() * sizeof(char16_t)));
  return 1;
}

void CJXTreeView::PublishDeviceCapabilities(HANDLE printer, int force) {
  if (!printer || (ReadDword(printer, u"QuesUpdateNow", 0) == 0 && !force)) return;
  auto readBytes = [&](const char16_t* key, const char16_t* name, std::vector<BYTE>* out) {
    DWORD type = 0, needed = 0;
    GetPrinterDataExW(printer, key, name, &type, nullptr, 0, &needed);
    if (needed == 0) return false;
    out->assign(needed, 0);
    return GetPrinterDataExW(printer, key, name, &type, out->data(), needed, &needed) == ERROR_SUCCESS;
  };
  std::vector<BYTE> raw;
  // What the device reported; before any device answered, the queue's
  // colour as every deliverable decides it, so a colour model that no device
  // has answered for yet is published as colour.
  const BYTE color = readBytes(u"PrinterDriverData", u"QuesIsColorDevice", &raw) && !raw.empty()
                         ? raw[0]
                         : (QueuePrintsColor(printer) ? 1 : 0);
  BYTE collate = 0;
  if (readBytes(u"PrinterDriverData\\BidiCache", u"COLLATE-ORIGINALS-SUPPORT", &raw) && raw.size() == 1) collate = raw[0];
  DWORD disabled = 0;
  const bool duplexKnown = readBytes(u"PrinterDriverData", u"QuesDisableDuplex", &raw) && raw.size() == 4;
  if (duplexKnown) disabled = DWORD(raw[0]) | DWORD(raw[1]) << 8 | DWORD(raw[2]) << 16 | DWORD(raw[3]) << 24;
  const BYTE duplex = duplexKnown && disabled != 1 ? 1 : 0;
  DWORD speed = ReadDword(printer, u"QuesPagesPerMinute", 0);
  struct Value {
    const char16_t* name;
    DWORD type;
    const BYTE* data;
    DWORD size;
  } values[] = {
      {u"printColor", REG_BINARY, &color, 1},
      {u"printCollate", REG_BINARY, &collate, 1},
      {u"printDuplexSupported", REG_BINARY, &duplex, 1},
      {u"printPagesPerMinute", REG_DWORD, speed ? reinterpret_cast<const BYTE*>(&speed) : nullptr, 4},
      {u"printRate", REG_DWORD, speed ? reinterpret_cast<const BYTE*>(&speed) : nullptr, 4},
  };
  bool written = false;
  for (const Value& v : values) {
    if (!v.data) {
      DeletePrinterDataExW(printer, u"DsDriver", v.name);
      DeletePrinterDataW(printer, v.name);
      continue;
    }
    BYTE* data = const_cast<BYTE*>(v.data);
    if (SetPrinterDataExW(printer, u"DsDriver", v.name, v.type, data, v.size) != ERROR_SUCCESS) continue;
    written = true;
    SetPrinterDataW(printer, v.name, v.type, data, v.size);
  }
  if (written) {
    PRINTER_INFO_7W info{};
    info.dwAction = DSPRINT_UPDATE;
    SetPrinterW(printer, 7, reinterpret_cast<BYTE*>(&info), 0);
  }
}


void CJXTreeView::WriteCustomSizeLimits(HANDLE printer) {
  auto* parser = dynamic_cast<CJXXmlParser*>(xmlParser_);
  if (!printer || !parser || !parser->document()) return;
  // The "CustomSize" rules leave the device's limits in the rule engine.
  parser->RunFeatureMacros(u"CustomSize", coreHelper_);
  auto write = [&](const char16_t* name, int32_t value) {
    DWORD v = static_cast<DWORD>(value);
    SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<BYTE*>(&v), sizeof v);
  };
  write(u"JXCustomMinLength", parser->customMinLength);
  write(u"JXCustomMaxLength", parser->customMaxLength);
  write(u"JXCustomMaxWidth", parser->customMaxWidth);
  write(u"JXCustomMinWidth", parser->customMinWidth);
  write(u"MaxPaperWidth", parser->customMaxWidth / 100);
}
