// The paper-handling devices of a device without partner unit codes: their
// models and mailbox mode, the option models that stand for the punch unit
// and the post-insertion kit, the fresh option counts asked through the
// device-I/O component, and the unknown values of all of them.
#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "bidi/bidi_cache.h"
#include "bidi/device_io.h"
#include "foundation/printer_port.h"
#include "platform/text.h"
#include "ui/autoconfig/cbidi.h"
#include "win32/com.h"

using std::u16string;

namespace {

constexpr int kDevices = 6;
constexpr int kMaxOptions = 6;
constexpr size_t kModelChars = 256;  // 255 characters and the terminator
constexpr int kRequestGroup = 20;
constexpr DWORD kClassContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER |
                                CLSCTX_REMOTE_SERVER;

u16string DeviceValue(int n, const char16_t* suffix) {
  return u"PHD" + platform::FromUtf8(std::to_string(n)) + suffix;
}

u16string OptionModelValue(int n, int k) {
  return DeviceValue(n, u"-OPTIONS-MODEL-") + platform::FromUtf8(std::to_string(k));
}

// A text value that is not empty (a device's number or bytes are none),
// cut to 255 characters, into a 256-character buffer.
bool CopyCachedText(BidiCache& cache, const u16string& name, char16_t* out) {
  BYTE* data = nullptr;
  DWORD size = 0, type = 0;
  if (!cache.GetValue(0, name.c_str(), &data, &size, &type) || !data) return false;
  bool copied = false;
  u16string text;
  if (BidiValueText(data, size, type, &text) && !text.empty()) {
    if (text.size() > kModelChars - 1) text.resize(kModelChars - 1);
    std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    copied = true;
  }
  delete[] data;
  return copied;
}

// The device's option count: the first byte of the value, at most six.
bool ReadOptionCount(BidiCache& cache, int n, int* count, bool* clamped) {
  BYTE* data = nullptr;
  DWORD size = 0, type = 0;
  if (!cache.GetValue(0, DeviceValue(n, u"-NUMBER-OF-OPTIONS").c_str(), &data, &size, &type) || !data) return false;
  int value = size >= 1 ? data[0] : 0;
  delete[] data;
  *clamped = value > kMaxOptions;
  if (*clamped) value = kMaxOptions;
  *count = value;
  return true;
}

bool SameNoCase(std::u16string_view a, std::u16string_view b) { return platform::EqualsNoCase(a, b); }

}  // namespace

void CBIDI::UpdatePaperHandlingDevices(int apply) {
  if (!printer_) return;
  BidiCache cache(printer_);
  if (!apply) {
    const BYTE zero = 0;
    for (int n = 1; n <= kDevices; ++n) {
      WriteBidiText(DeviceValue(n, u"-MODEL").c_str(), kBidiUnknownText);
      WriteBidiDword(DeviceValue(n, u"-TYPE").c_str(), 2);
      WriteBidiDword(DeviceValue(n, u"-CAPACITY").c_str(), 0);
      cache.SetValue(DeviceValue(n, u"-DEVICE-MEMORY").c_str(), &zero, 1, REG_BINARY);
    }
    return;
  }
  int mode = 0;
  for (int n = 1; n <= kDevices; ++n) {
    char16_t*& model = phdModels_[n - 1];
    delete[] model;
    model = new (std::nothrow) char16_t[kModelChars]();
    if (!model) continue;
    if (!CopyCachedText(cache, DeviceValue(n, u"-MODEL"), model) || mode) continue;
    BYTE* memory = nullptr;
    DWORD size = 0, type = 0;
    if (CJXUtility::ReadBidiCacheValue(printer_, DeviceValue(n, u"-DEVICE-MEMORY").c_str(), &memory, &size, &type) &&
        memory && size >= 2 && memory[0] == 1 && memory[1] >= 1 && memory[1] <= 4)
      mode = memory[1];
    delete[] memory;
  }
  SelectAccessoryOutputBins(phdModels_);
  if (mode) SetMailboxMode(mode);
}

void CBIDI::SetMailboxMode(int mode) {
  static const char16_t* const kModes[] = {u"MailboxModeStacker", u"MailboxModeSeparator", u"MailboxModeCollator",
                                           u"MailboxModeMailbox"};
  if (mode < 1 || mode > 4) return;
  SelectFinishingOption(u"MailboxModes", kModes[mode - 1]);
}

void CBIDI::UpdatePaperHandlingDeviceOptions(int apply) {
  if (!printer_) return;
  BidiCache cache(printer_);
  if (!apply) {
    for (int n = 1; n <= kDevices; ++n) {
      int count = 0;
      bool clamped = false;
      if (!ReadOptionCount(cache, n, &count, &clamped)) continue;
      if (clamped) WriteBidiDword(DeviceValue(n, u"-NUMBER-OF-OPTIONS").c_str(), kMaxOptions);
      for (int k = 1; k <= count; ++k) WriteBidiText(OptionModelValue(n, k).c_str(), kBidiUnknownText);
    }
    return;
  }
  SelectFinishingIndex(u"JXPunchUnitType", 0);
  // Every device with options decides again: the last one wins.
  for (int n = 1; n <= kDevices; ++n) {
    int count = 0;
    bool clamped = false;
    if (!ReadOptionCount(cache, n, &count, &clamped) || count == 0) continue;
    for (int k = 1; k <= count; ++k) {
      char16_t*& option = phdOptions_[k - 1];
      delete[] option;
      option = new (std::nothrow) char16_t[kModelChars]();
      if (option) CopyCachedText(cache, OptionModelValue(n, k), option);
    }
    ApplyPaperHandlingOptionFeatures(count, phdOptions_);
    for (char16_t*& option : phdOptions_) {
      delete[] option;
      option = nullptr;
    }
  }
}

void CBIDI::ApplyPaperHandlingOptionFeatures(int count, char16_t* const* optionModels) {
  for (const char16_t* feature : {u"JXPunchUnitType", u"JXPostInsertionKit"}) {
    std::vector<u16string> keywords;
    if (!OptionKeywords(feature, &keywords)) continue;
    int none = 0;
    int chosen = -1;
    for (size_t i = 0; i < keywords.size() && chosen < 0; ++i) {
      const u16string& keyword = keywords[i];
      if (SameNoCase(keyword, u"NONE") || SameNoCase(keyword, u"NOTINSTALLED") || SameNoCase(keyword, u"FALSE"))
        none = int(i);
      else if (MatchInstallableFinisher(optionModels, keyword.c_str(), count))
        chosen = int(i);
    }
    SelectFinishingIndex(feature, chosen >= 0 ? chosen : none);
  }
}

bool CBIDI::MatchInstallableFinisher(char16_t* const* optionModels, const char16_t* option, int count) {
  std::vector<u16string> keywords;
  if (!option || !optionModels || !OptionKeywords(u"JXInstallableFinisher", &keywords)) return false;
  if (count > kMaxOptions) count = kMaxOptions;
  for (u16string keyword : keywords) {
    if (keyword.size() > 255) keyword.resize(255);
    if (keyword.find(option) == u16string::npos) continue;
    // The keyword is "option-model code[-...]": the second of its parts.
    std::vector<u16string> parts;
    size_t at = 0;
    while (at <= keyword.size()) {
      const size_t dash = keyword.find(u'-', at);
      const u16string part = keyword.substr(at, dash == u16string::npos ? u16string::npos : dash - at);
      if (!part.empty()) parts.push_back(part);
      if (dash == u16string::npos) break;
      at = dash + 1;
    }
    if (parts.size() < 2) continue;
    const u16string code = platform::ToUpper(parts[1]);
    for (int k = 0; k < count; ++k)
      if (optionModels[k] && platform::ToUpper(optionModels[k]).find(code) != u16string::npos) return true;
  }
  return false;
}

int CBIDI::RefreshPaperHandlingOptionCounts() {
  IDeviceIoSnmpSession* target = nullptr;
  if (FAILED(CoCreateInstance(CLSID_DeviceIoSnmpSession, nullptr, kClassContext, IID_IDeviceIoSnmpSession,
                              reinterpret_cast<void**>(&target))) ||
      !target)
    return 0;
  if (!SetDeviceComponentTarget(target)) {
    target->Release();
    return 0;
  }
  // Only a secondary raw port carries a community of its own. The text goes
  // to the component and nowhere else: it is never logged.
  u16string community;
  {
    PrinterPort port(printer_);
    if (port.ResolvePortData() && port.IsSecondaryRawPort()) community = port.GetSnmpCommunity();
    if (community.size() == 1) community.clear();
  }
  target->Configure(community.empty() ? nullptr : community.c_str(), 0, 1, DWORD(-1), DWORD(-1), DWORD(-1),
                    DWORD(-1));
  std::fill(community.begin(), community.end(), u'\0');

  IDeviceIoVariableList* request = nullptr;
  if (FAILED(CoCreateInstance(CLSID_DeviceIoVariableList, nullptr, kClassContext, IID_IDeviceIoVariableList,
                              reinterpret_cast<void**>(&request))) ||
      !request) {
    target->Release();
    return 0;
  }
  BidiRequestNode* list = nullptr;
  for (int n = 1; n <= kDevices; ++n) {
    const u16string name = DeviceValue(n, u"-NUMBER-OF-OPTIONS");
    WriteBidiDword(name.c_str(), 0);
    for (const BidiAttributeEntry& row : BidiAttributeTable()) {
      if (!row.name || name != row.name) continue;
      if (!ReadBidi(name.c_str(), nullptr)) break;
      std::string oid = row.OidText();
      if (oid.size() > 252) {
        // The text stops growing at the component that reaches 252 characters.
        const size_t dot = oid.find('.', 252);
        if (dot != std::string::npos) oid.resize(dot);
      }
      AppendBidiRequestNode(&list, name.c_str(), platform::FromUtf8(oid).c_str());
      break;
    }
  }
  for (BidiRequestNode* group = list; group;) {
    request->Clear();
    BidiRequestNode* node = group;
    LONG used = 0;
    for (; node && used < kRequestGroup; node = node->next, ++used) request->SetOid(used, node->oidText);
    if (SUCCEEDED(target->Get(request))) {
      BidiRequestNode* item = group;
      for (LONG i = 0; i < used; ++i, item = item->next) {
        HRESULT result = E_FAIL;
        if (FAILED(request->GetStatus(i, &result)) || result != S_OK) continue;
        BYTE type = 0;
        BYTE* data = nullptr;
        DWORD length = 0;
        if (SUCCEEDED(request->GetValue(i, &type, &data, &length)))
          WriteBidiCacheAnswer(item->name, printer_, data, length, type);
        if (data) CoTaskMemFree(data);
      }
    }
    group = node;
  }
  FreeBidiRequestList(&list);
  target->Close();
  request->Release();
  target->Release();
  return 1;
}

void CBIDI::ResetOutputBinNames() {
  for (int n = 1; n <= 14; ++n)
    WriteBidiText((u"prtOutputName" + platform::FromUtf8(std::to_string(n))).c_str(), kBidiUnknownText);
}
