// One auto-configuration run: its progress values, the take-over of stored
// answers, the reset to unknown values, the device query and the check of
// its answers, and the apply step that turns fresh answers into the
// installable options of the device settings.
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include "bidi/bidi_cache.h"
#include "bidi/printer_handle_utils.h"
#include "foundation/print_contract_caps.h"
#include "foundation/xml_parser_base.h"
#include "platform/text.h"
#include "settings/preconfig/dmc_store.h"
#include "ui/autoconfig/cbidi.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/strings.h"
#include "win32/system.h"
#include "win32/user.h"
#include "win32/xml.h"

using std::u16string;

namespace {

void WritePrinterDword(HANDLE printer, const char16_t* name, DWORD value) {
  if (printer) SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<BYTE*>(&value), sizeof value);
}

bool SameNoCase(std::u16string_view a, std::u16string_view b) { return platform::EqualsNoCase(a, b); }

// The names of a multi-string, up to its empty name.
std::vector<u16string> SplitMultiString(const char16_t* list) {
  std::vector<u16string> names;
  if (!list) return names;
  for (const char16_t* p = list; *p; p += std::char_traits<char16_t>::length(p) + 1) names.emplace_back(p);
  return names;
}

// Values a restricted user's copy may hand back to the printer's cache: the
// run's own values and the attributes of the tables.
bool IsKnownBidiValueName(const char16_t* name) {
  static const char16_t* const own[] = {u"DevSetUpdate",      u"EACStatus",          u"MODEL_NAME",
                                        u"SERIAL_NUMBER",     u"INK-SETTINGS-ENABLE", u"CAC-GROUP-NAME-SUPPORT",
                                        u"UserDefinedMedia",  u"OutputBinNames",     u"C-O-S-Previous",
                                        u"QuesUpdateReplexSetting"};
  for (const char16_t* n : own)
    if (SameNoCase(name, n)) return true;
  for (const BidiAttributeTableRows* table : {&BidiAttributeTable(), &PrintContractAttributeTable()})
    for (const BidiAttributeEntry& row : *table)
      if (row.name && SameNoCase(name, row.name)) return true;
  return false;
}

}  // namespace

bool SetEACStatus(DWORD status, HANDLE printer) {
  if (!printer) return false;
  SetPrinterDataW(printer, u"EACStatus", REG_DWORD, reinterpret_cast<BYTE*>(&status), sizeof status);
  BidiCache cache(printer);
  return cache.SetValue(u"EACStatus", reinterpret_cast<const BYTE*>(&status), sizeof status, REG_DWORD);
}

bool IsUsableBidiAnswer(const BYTE* data, DWORD size) {
  if (!data || size == 0) return false;
  if (size >= 4) {
    DWORD first = 0;
    std::memcpy(&first, data, 4);
    if (first == kBidiUnknownNumber || first == 32) return false;
  }
  // " " as a wide text, with or without its terminator.
  if ((size == 2 || size == 4) && data[0] == 0x20 && data[1] == 0 && (size == 2 || (data[2] == 0 && data[3] == 0)))
    return false;
  return true;
}

// ---- object ----

CBIDI::CBIDI(XMLParserBase* parser, HMODULE resources) {
  SetXmlParser(parser);
  if (resources) SetResourceModule(resources);
}

CBIDI::~CBIDI() {
  ReleaseOptionBuffers();
  trayRecords_.clear();
}

void CBIDI::SetPrinterName(const char16_t* name) {
  printerName_ = name ? name : u"";
  if (printerName_.size() > 255) printerName_.resize(255);
}

// ---- small cache and printer-data helpers ----

bool CBIDI::WriteBidiDword(const char16_t* name, DWORD value) {
  if (!printer_) return false;
  BidiCache cache(printer_);
  return cache.SetValue(name, reinterpret_cast<const BYTE*>(&value), sizeof value, REG_DWORD);
}

bool CBIDI::WriteBidiText(const char16_t* name, const char16_t* text, DWORD minBytes) {
  if (!printer_) return false;
  u16string value(text ? text : u"");
  std::vector<BYTE> bytes((value.size() + 1) * 2, 0);
  std::memcpy(bytes.data(), value.c_str(), value.size() * 2);
  if (bytes.size() < minBytes) bytes.resize(minBytes, 0);
  BidiCache cache(printer_);
  return cache.SetValue(name, bytes.data(), DWORD(bytes.size()), REG_SZ);
}

bool CBIDI::ReadBidi(const char16_t* name, std::vector<BYTE>* data, DWORD* type) {
  if (!printer_ || !name) return false;
  BidiCache cache(printer_);
  BYTE* raw = nullptr;
  DWORD size = 0, kind = 0;
  if (!cache.GetValue(0, name, &raw, &size, &kind) || !raw) return false;
  if (data) data->assign(raw, raw + size);
  if (type) *type = kind;
  delete[] raw;
  return true;
}

bool CBIDI::ReadUsableDword(const char16_t* name, DWORD* value) {
  std::vector<BYTE> data;
  if (!ReadBidi(name, &data) || !IsUsableBidiAnswer(data.data(), DWORD(data.size()))) return false;
  DWORD v = 0;
  std::memcpy(&v, data.data(), std::min<size_t>(4, data.size()));
  if (value) *value = v;
  return true;
}

DWORD CBIDI::ReadPrinterDword(const char16_t* name, DWORD fallback, bool* present) {
  DWORD value = 0, type = 0, needed = 0;
  const bool ok = printer_ && GetPrinterDataW(printer_, name, &type, reinterpret_cast<BYTE*>(&value), sizeof value,
                                              &needed) == ERROR_SUCCESS &&
                  needed >= 1;
  if (present) *present = ok;
  return ok ? value : fallback;
}

bool CBIDI::IsQuessaQueue() { return printer_ && bidi_queue::IsQuessaPrinter(printer_); }

bool CBIDI::ModelNameKnown() {
  u16string name;
  if (!printer_ || !BidiCache(printer_).GetText(u"MODEL_NAME", &name)) return false;
  return !name.empty() && name != kBidiUnknownText;
}

// ---- the run ----

int CBIDI::AutoConfigure(int force, int queryDevice) {
  WritePrinterDword(printer_, u"BidiState", 1);
  if (!force && RefreshCacheFromPrinterData(0)) {
    WritePrinterDword(printer_, u"BidiState", 3);
    return 1;
  }
  if (ReadPrinterDword(u"QuesAutoCreated", 0) == 1) {
    ResetDeviceAnswers();
    return 0;
  }
  DWORD flags = 0;
  if (!force) {
    if (!IsBidiComponentInstalled()) {
      status_ = kBidiNoComponent;
      return 0;
    }
    if (!RegisterBidiComponents(&flags)) {
      status_ = kBidiNoPort;
      ReleaseBidiComponents(flags);
      return 0;
    }
  }
  status_ = kBidiNoPort;
  if (!HasDeviceAddressOverride() && CheckPortConnection() != 2) {
    if (!force) ReleaseBidiComponents(flags);
    if (ReadPrinterDword(u"QuesUpdateNow", 0)) ResetDeviceAnswers();
    return 0;
  }

  int result = 0;
  BidiRequestNode* list = nullptr;
  const bool listed = ReadHelperPmlDataList(&list) && list;
  const bool reset = listed ? ResetOrVerifyListedAnswers(list, false) : ResetDeviceAnswers() != 0;
  if (reset) {
    if (WriteBidiDword(u"DevSetUpdate", 0) && queryDevice) {
      if (!QueryCapabilities(listed ? &list : nullptr)) status_ = kBidiNoAnswer;
    } else {
      status_ = kBidiNoAnswer;
    }
    const bool passed = listed ? ResetOrVerifyListedAnswers(list, true) : ModelNameKnown();
    if (passed) {
      if (WriteBidiDword(u"DevSetUpdate", 1)) result = 1;
      BidiCache(printer_).CopyUserValuesToPrinter();
      status_ = kBidiAnswersChecked;
    } else {
      status_ = kBidiNoAnswer;
    }
    RefreshCacheFromPrinterData(1);
  }
  FreeBidiRequestList(&list);
  if (!force) ReleaseBidiComponents(flags);
  WritePrinterDword(printer_, u"BidiState", 3);
  return result;
}

int CBIDI::RefreshCacheFromPrinterData(int mode) {
  if (ReadPrinterDword(u"BidiCache", 0) == 0) return 0;
  if (mode == 1) {
    const int copied = CopyBidiInfoRegDataToBidiCache() ? 1 : 0;
    if (ReadPrinterDword(u"QuesUpdateNow", 0)) WriteBidiDword(u"DevSetUpdate", 1);
    return copied;
  }
  if (ReadPrinterDword(u"BidiReadCache", 0) == 0) return 0;
  WritePrinterDword(printer_, u"BidiState", 2);
  int written = 0;
  BidiCache cache(printer_);
  std::vector<BYTE> buffer(512);
  for (const BidiAttributeEntry& row : BidiAttributeTable()) {
    DWORD type = 0, needed = 0;
    DWORD rc = GetPrinterDataExW(printer_, kBidiCacheKey, row.name, &type, buffer.data(), DWORD(buffer.size()), &needed);
    if (rc == ERROR_MORE_DATA) {
      buffer.resize(needed + 128);
      rc = GetPrinterDataExW(printer_, kBidiCacheKey, row.name, &type, buffer.data(), DWORD(buffer.size()), &needed);
    }
    if (rc != ERROR_SUCCESS) continue;
    if (cache.SetValue(row.name, buffer.data(), needed, type)) ++written;
  }
  WritePrinterDword(printer_, u"BidiReadCache", 0);
  WriteBidiDword(u"DevSetUpdate", 1);
  status_ = kBidiAnswersChecked;
  return written > 0 ? 1 : 0;
}

bool CBIDI::CopyBidiInfoRegDataToBidiCache() {
  const u16string guid = bidi_queue::RestrictedUserGuid(printer_);
  if (guid.empty() || guid.size() > 259) return false;
  const u16string path = u"Software\\Morvane-Tessaly\\" + guid + u"\\JXBIDIInfo";
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD values = 0, longestName = 0, longestData = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, &longestName,
                       &longestData, nullptr, nullptr) != ERROR_SUCCESS) {
    RegCloseKey(key);
    return false;
  }
  std::vector<char16_t> name(longestName + 2);
  std::vector<BYTE> data(longestData + 2);
  for (DWORD i = 0;; ++i) {
    DWORD nameChars = DWORD(name.size()), size = DWORD(data.size()), type = 0;
    const LSTATUS rc = RegEnumValueW(key, i, name.data(), &nameChars, nullptr, &type, data.data(), &size);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) {
      OutputDebugStringW(u"CopyBidiInfoRegDataToBidiCache -- Very bad error\n");
      if (i > values + 64) break;
      continue;
    }
    // Only the answers of a run go back, in the forms a run writes them, and
    // through the user's own handle: what the spooler refuses stays refused.
    const bool type_ok = type == REG_SZ || type == REG_BINARY || type == REG_DWORD || type == REG_MULTI_SZ;
    if (!type_ok || size > 65536 || (type == REG_DWORD && size != 4) || !IsKnownBidiValueName(name.data())) continue;
    SetPrinterDataExW(printer_, kBidiCacheKey, name.data(), type, data.data(), size);
  }
  RegCloseKey(key);
  return true;
}

void CBIDI::ResetSerialNumber() { WriteBidiText(u"SERIAL_NUMBER", kBidiUnknownText); }
void CBIDI::ResetInkSettingsEnable() { WriteBidiText(u"INK-SETTINGS-ENABLE", u""); }
void CBIDI::ResetCacGroupNameSupport() { WriteBidiDword(u"CAC-GROUP-NAME-SUPPORT", 0); }
void CBIDI::ResetUserMediaTypes() { CUserMediaTypeHelper::ResetUserMediaNames(printer_); }

int CBIDI::ResetDeviceAnswers() {
  WriteBidiText(u"MODEL_NAME", kBidiUnknownText);
  ResetSerialNumber();
  ResetInkSettingsEnable();
  UpdateMemory(0);
  UpdateDuplexUnit(0);
  UpdateHardDisk(0);
  UpdateCanonFinishers(0);
  UpdateShFinishers(0);
  UpdatePaperHandlingDevices(0);
  UpdatePaperHandlingDeviceOptions(0);
  RefreshPaperHandlingOptionCounts();
  UpdateInputTrays(0);
  UpdateTrayCapacities(0);
  CUserMediaTypeHelper::ResetUserMediaNames(printer_);
  ResetOutputBinNames();
  UpdateReplexSetting(0);
  ResetCacGroupNameSupport();
  ClearBidiCacheEntries(printer_);
  return 1;
}

void CBIDI::ResetDeviceAnswersShort() {
  WriteBidiText(u"MODEL_NAME", kBidiUnknownText);
  ResetSerialNumber();
  ResetInkSettingsEnable();
  UpdateMemory(0);
  UpdateDuplexUnit(0);
  UpdateHardDisk(0);
  UpdatePaperHandlingDevices(0);
  UpdatePaperHandlingDeviceOptions(0);
  UpdateInputTrays(0);
  UpdateTrayCapacities(0);
  ResetUserMediaTypes();
  ResetOutputBinNames();
  UpdateReplexSetting(0);
  ResetCacGroupNameSupport();
}

bool CBIDI::ReadHelperPmlDataList(BidiRequestNode** list) {
  if (!list) return false;
  *list = nullptr;
  XMLParserBase* parser = xmlParser();
  if (!parser || !parser->loaded()) return false;
  IXMLDOMNodeList* nodes = parser->section(kXmlPmlData);
  if (!nodes) return false;
  nodes->reset();
  IXMLDOMNode* node = nullptr;
  bool ok = true;
  while (nodes->nextNode(&node) == S_OK && node) {
    auto childText = [&](const char16_t* child) {
      u16string text;
      IXMLDOMNode* element = nullptr;
      BSTR query = SysAllocString(child);
      if (query && SUCCEEDED(node->selectSingleNode(query, &element)) && element) {
        BSTR value = nullptr;
        if (SUCCEEDED(element->get_text(&value)) && value) text = value;
        SysFreeString(value);
        element->Release();
      }
      SysFreeString(query);
      return text;
    };
    const u16string name = childText(u"pmlname");
    const u16string oid = childText(u"oidvalue");
    node->Release();
    node = nullptr;
    if (name.empty()) continue;
    if (!AppendBidiRequestNode(list, name.c_str(), oid.c_str())) {
      ok = false;
      break;
    }
  }
  nodes->reset();
  if (!ok) FreeBidiRequestList(list);
  return ok;
}

bool CBIDI::ResetOrVerifyListedAnswers(BidiRequestNode* list, bool verify) {
  if (!verify) {
    bool ok = true;
    for (BidiRequestNode* node = list; node; node = node->next)
      if (!WriteBidiText(node->name, kBidiUnknownText)) ok = false;
    return ok;
  }
  if (!printer_) return false;
  // The end of the list passes only when some listed value holds an answer:
  // the reset values alone are not the device's answers.
  bool answered = false;
  for (BidiRequestNode* node = list; node; node = node->next) {
    std::vector<BYTE> data;
    if (!ReadBidi(node->name, &data)) return false;
    data.resize(data.size() + 2, 0);
    const bool blank = IsUsableBidiAnswer(data.data(), DWORD(data.size() - 2)) == false;
    if (SameNoCase(node->name, u"MODEL_NAME")) return !blank;
    if (!blank) answered = true;
  }
  return answered;
}

void CBIDI::ApplyInstallableOptions() {
  if (ReadPrinterDword(u"QuesAutoCreated", 0) == 1) return;
  const bool forced = ReadPrinterDword(u"QuesUpdateNow", 0) != 0 && ReadPrinterDword(u"QuesNewInstall", 0) != 0;
  std::vector<BYTE> update;
  const bool read = ReadBidi(u"DevSetUpdate", &update);
  if (!((read || forced) && ((read && !update.empty() && update[0] == 1) || forced))) return;

  productClassFound_ = DetectProductClass();
  switch (productClassFound_) {
    case 1:
      UpdateShFinishers(1);
      break;
    case 2:
      UpdateVksOutputBin();
      UpdateVksStaplingUnit();
      UpdateVksPunchUnit();
      UpdateVksFoldUnits();
      UpdateVksBookletMaker();
      break;
    case 3:
      UpdateCanonFinishers(1);
      break;
    default:
      UpdateStandardAccessories();
      break;
  }
  UpdateMemory(1);
  UpdateDuplexUnit(1);
  {
    CJXDMCConfig dmc;
    const DWORD mode = ReadAutoConfigurationMode(printer_);
    if (mode == 2 || mode == 3)
      UpdateJobRetentionFromPreconfiguration();
    else
      UpdateHardDisk(1);
    if (!(HasDMCTray3Setting(printer_) && mode == 0)) {
      UpdateInputTrays(1);
      UpdateTrayCapacities(1);
    }
  }
  UpdateReplexSetting(1);
  {
    CUserMediaTypeHelper media;
    if (IsQuessaQueue())
      media.InitFromXml(printer_, xmlParser());
    else
      media.InitFromGpd(coreHelper());
    media.UpdateUserDefinedMedia(printer_);
  }
  ReleaseOptionBuffers();
  WriteBidiDword(u"DevSetUpdate", 0);
}

void CBIDI::StampNotifyDateIfChanged(const char16_t* oldList, const char16_t* newList, int oldCount, int newCount) {
  // A list that is missing counts as empty, so a first appearance or a
  // disappearance of the names is stamped as a change.
  const std::vector<u16string> before = SplitMultiString(oldList), after = SplitMultiString(newList);
  if (!oldList) oldCount = 0;
  if (!newList) newCount = 0;
  bool changed = oldCount != newCount;
  if (!changed) {
    for (size_t i = 0; i < before.size() && i < after.size(); ++i)
      if (!SameNoCase(before[i], after[i])) {
        changed = true;
        break;
      }
  }
  if (!changed || !printer_) return;
  SYSTEMTIME now{};
  GetSystemTime(&now);
  char text[64];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d:%02d:%02d:%02d", now.wMonth, now.wDay, now.wYear, now.wHour,
                now.wMinute, now.wSecond);
  const u16string value = platform::FromUtf8(text);
  SetPrinterDataW(printer_, u"NotifyDate", REG_SZ, reinterpret_cast<BYTE*>(const_cast<char16_t*>(value.c_str())),
                  DWORD((value.size() + 1) * 2));
}

int CBIDI::ShowCommunicationError() {
  if (!LoadResourceModule(printerName_.c_str())) return 0;
  char16_t text[kResourceStringChars] = {};
  char16_t caption[kResourceStringChars] = {};
  const u16string message =
      LoadResourceString(3890, text)
          ? u16string(text)
          : u16string(u"This command could not be completed because a printer communication error occurred.");
  const u16string title = LoadResourceString(3889, caption) ? u16string(caption) : u16string(u"For Your Information");
  ShowMessage(nullptr, message.c_str(), title.c_str(), MB_ICONERROR);
  return 1;
}
