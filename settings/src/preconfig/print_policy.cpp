#include "settings/preconfig/print_policy.h"

#include <array>
#include <new>
#include <utility>

#include "settings/devmode/private_devmode.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace {

constexpr std::array<const char16_t*, kManagedPolicyCount> kPolicyNames = {
    u"ManagedGrayscale",        u"ManagedDuplex",           u"ManagedEconomode",
    u"ManagedPrivatePrint",     u"ManagedPPPin",            u"ManagedOfficeInkSetting",
    u"ManagedTamberQAC",        u"QuesServicesTab",         u"QuesOnlineDiag",
    u"QuesOnlineSupport",       u"QuesOnlineProdManuals",   u"QuesOnlineDriverUpdates",
    u"QuesOnlineOrderSupplies", u"QuesDisableColor",        u"QuesUpdatePolicy",
    u"ManagedSEPMinPasswordLength", u"AllowUserDefaults",   u"ManagedPolicyVersion",
    u"PolicyPreProcessed",
};

constexpr const char16_t* kApplicationFilteringKey =
    u"Software\\Policies\\Morvane-Tessaly\\JX Print Settings\\ADSPrintPolicy";

bool ReadQueueDword(HANDLE printer, const char16_t* name, DWORD* value) {
  DWORD type = 0, needed = 0, data = 0;
  DWORD rc = GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(&data), sizeof(data), &needed);
  if (rc != ERROR_SUCCESS || needed != sizeof(data)) return false;
  *value = data;
  return true;
}

}  // namespace

const char16_t* ManagedPolicyName(DWORD number) {
  return number < kManagedPolicyCount ? kPolicyNames[number] : nullptr;
}

// ---------------------------------------------------------------------------
// PrintPolicyHelper

PrintPolicyHelper::PrintPolicyHelper(HANDLE printer) { Initialize(printer); }

PrintPolicyHelper::~PrintPolicyHelper() {
  delete store_;
  store_ = nullptr;
}

void PrintPolicyHelper::Destroy(PrintPolicyHelper* helper) {
  if (!helper) return;
  delete helper->store_;
  helper->store_ = nullptr;
  delete helper;
}

bool PrintPolicyHelper::Initialize(HANDLE printer) {
  if (!printer) return false;
  auto* store = new (std::nothrow) CurrentUserPrinterSettings(printer);
  if (!store) return false;
  delete store_;
  store_ = store;
  return true;
}

bool PrintPolicyHelper::GetPolicyDword(const char16_t* name, DWORD* out) {
  if (!store_ || !name || !out) return false;
  DWORD value = 0;
  if (!store_->ReadDword(name, value)) return false;
  *out = value;
  return true;
}

bool PrintPolicyHelper::GetPolicyDwordById(DWORD number, DWORD* out) {
  const char16_t* name = ManagedPolicyName(number);
  return name && GetPolicyDword(name, out);
}

bool PrintPolicyHelper::GetPolicyString(const char16_t* name, std::u16string* out) {
  if (!store_ || !name || !out) return false;
  return store_->ReadString(name, *out);
}

bool PrintPolicyHelper::GetPolicyStringById(DWORD number, std::u16string* out) {
  const char16_t* name = ManagedPolicyName(number);
  return name && GetPolicyString(name, out);
}

bool PrintPolicyHelper::SetPolicyDword(const char16_t* name, DWORD value) {
  return store_ && name && store_->WriteDword(name, value);
}

bool PrintPolicyHelper::SetPolicyDwordById(DWORD number, DWORD value) {
  const char16_t* name = ManagedPolicyName(number);
  return name && SetPolicyDword(name, value);
}

bool PrintPolicyHelper::SetPolicyString(const char16_t* name, std::u16string value) {
  return store_ && name && store_->WriteString(name, value.c_str());
}

bool PrintPolicyHelper::SetPolicyStringById(DWORD number, std::u16string value) {
  const char16_t* name = ManagedPolicyName(number);
  return name && SetPolicyString(name, std::move(value));
}

bool PrintPolicyHelper::DeletePolicy(const char16_t* name) { return store_ && name && store_->DeleteValue(name); }

bool PrintPolicyHelper::DeletePolicyById(DWORD number) {
  const char16_t* name = ManagedPolicyName(number);
  return name && DeletePolicy(name);
}

void ReadApplicationFilteringPolicy(DWORD* value) {
  if (!value) return;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kApplicationFilteringKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  DWORD type = 0, data = 0, size = sizeof(data);
  if (RegQueryValueExW(key, u"ApplicationFiltering", nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) ==
          ERROR_SUCCESS &&
      type == REG_DWORD && size == sizeof(data))
    *value = data;
  RegCloseKey(key);
}

// ---------------------------------------------------------------------------
// CJXQVAConfig

CJXQVAConfig::CJXQVAConfig(HANDLE printer, const JXPrivateDevMode* privateDevMode)
    : printer_(printer), privateDevMode_(privateDevMode) {
  if (!printer_) return;
  helper_ = new (std::nothrow) PrintPolicyHelper(printer_);
  if (!helper_) return;

  DWORD updateNow = 0;
  if (ReadQueueDword(printer_, u"QuesUpdateNow", &updateNow) && updateNow != 0) refreshRequested_ = 1;

  DWORD code = 0;
  if (ReadCode(QuesUpdatePolicy, &code) != Source::None && code != 0) {
    policyUpdatePending_ = 1;
  } else if (privateDevMode_ && ReadCode(ManagedPolicyVersion, &code) != Source::None) {
    DWORD kept = privateDevMode_->View().U32(JXOffset::PolicyVersion);
    if (code != kept) policyUpdatePending_ = 1;
  }
}

CJXQVAConfig::~CJXQVAConfig() {
  PrintPolicyHelper::Destroy(helper_);
  helper_ = nullptr;
  printer_ = nullptr;
  privateDevMode_ = nullptr;
}

CJXQVAConfig::Source CJXQVAConfig::ReadCode(DWORD number, DWORD* code) {
  const char16_t* name = ManagedPolicyName(number);
  if (!name || !printer_ || !helper_) return Source::None;
  if (ReadQueueDword(printer_, name, code)) return Source::Queue;
  DWORD value = 0;
  if (!helper_->GetPolicyDwordById(number, &value)) return Source::None;
  // The user's own copy is only a default: its lock codes lose the lock.
  // Policy 4 is the PIN and 14/17 are plain values, not codes.
  bool isCode = number <= ManagedTamberQAC && number != ManagedPPPin;
  if (isCode && value >= kPolicyLockOffset && value < kPolicyWithdrawn) value -= kPolicyLockOffset;
  *code = value;
  return Source::User;
}

void CJXQVAConfig::Withdraw(DWORD number, Source source) {
  if (!helper_) return;
  helper_->DeletePolicyById(number);
  // Only a withdrawal from the queue's own data may remove the queue's copy.
  if (source == Source::Queue) DeletePrinterDataValue(printer_, ManagedPolicyName(number));
}

int CJXQVAConfig::GetManagedDuplex(int* on, int* shortEdge, int* locked, int* lockedShortEdge) {
  if (!on || !shortEdge || !locked || !lockedShortEdge) return 0;
  DWORD code = 0;
  Source source = ReadCode(ManagedDuplex, &code);
  if (source == Source::None) return 0;
  int result = 0;
  if (IsActive()) {
    *on = 0;
    *shortEdge = 0;
    if (code == 1 || code == 101) {
      *on = 1;
    } else if (code == 2 || code == 102) {
      *on = 1;
      *shortEdge = 1;
    } else if (code == kPolicyWithdrawn) {
      Withdraw(ManagedDuplex, source);
    }
    result = 1;
  }
  switch (code) {
    case 101: *on = 1; *locked = 1; return 1;
    case 102: *on = 1; *locked = 1; *lockedShortEdge = 1; return 1;
    case 100: *on = 0; *locked = 1; *lockedShortEdge = 0; return 1;
    default: return result;
  }
}

int CJXQVAConfig::OnOffPolicy(DWORD number, int* on, int* locked) {
  if (!on || !locked) return 0;
  DWORD code = 0;
  Source source = ReadCode(number, &code);
  if (source == Source::None) return 0;
  *on = 0;
  int result = 0;
  if (IsActive()) {
    if (code == 1 || code == 101) *on = 1;
    else if (code == kPolicyWithdrawn) Withdraw(number, source);
    result = 1;
  }
  *locked = (code == 100 || code == 101) ? 1 : 0;
  return result;
}

int CJXQVAConfig::GetManagedEconomode(int* on, int* locked) { return OnOffPolicy(ManagedEconomode, on, locked); }
int CJXQVAConfig::GetManagedGrayscale(int* on, int* locked) { return OnOffPolicy(ManagedGrayscale, on, locked); }

int CJXQVAConfig::GetManagedPrivatePrint(int* mode, int* auth, int* pin, int* locked, int* pinFlag,
                                         int* encryptionFlag) {
  if (!mode || !auth || !pin || !locked || !pinFlag || !encryptionFlag) return 0;
  *locked = 0;
  *pinFlag = 0;
  DWORD code = 0;
  Source source = ReadCode(ManagedPrivatePrint, &code);
  if (source == Source::None) return 0;
  int result = 0;
  if (IsActive()) {
    *mode = 0;
    *pinFlag = 0;
    struct Row { DWORD code; int mode; int auth; };
    static constexpr Row kRows[] = {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {4, 4, 0},
                                    {5, 4, 1}, {6, 2, 1}, {8, 2, 2}, {9, 4, 2}};
    DWORD base = (code > 100 && code < kPolicyWithdrawn) ? code - 100 : code;
    for (const Row& row : kRows) {
      if (row.code == base) {
        *mode = row.mode;
        *auth = row.auth;
      }
    }
    if (code == kPolicyWithdrawn) {
      Withdraw(ManagedPrivatePrint, source);
      Withdraw(ManagedPPPin, source);  // the PIN goes with its policy
    }
    result = 1;
  }
  if ((code >= 100 && code <= 106) || code == 108 || code == 109) *locked = 1;
  if (code == 6 || code == 105 || code == 106) *pinFlag = 1;
  if (code == 108 || code == 109) *encryptionFlag = 1;
  if (IsActive() && *auth == 1) {
    DWORD value = 0;
    *pin = ReadCode(ManagedPPPin, &value) != Source::None ? static_cast<int>(value) : -1;
  }
  return result;
}

int CJXQVAConfig::GetManagedTamberQAC(int* value, int* locked, int* locked103) {
  if (!value || !locked || !locked103) return 0;
  *locked = 0;
  *locked103 = 0;
  DWORD code = 0;
  Source source = ReadCode(ManagedTamberQAC, &code);
  if (source == Source::None) return 0;
  int result = 0;
  if (IsActive()) {
    *value = static_cast<int>(code);
    if (code == kPolicyWithdrawn) {
      *value = 0;
      Withdraw(ManagedTamberQAC, source);
    }
    result = 1;
  }
  if (code == 101 || code == 102) *locked = 1;
  if (code == 103) *locked103 = 1;
  return result;
}

int CJXQVAConfig::GetManagedOfficeInkSetting(int* value, int* locked) {
  if (!value) return 0;
  if (locked) *locked = 0;
  DWORD code = 0;
  Source source = ReadCode(ManagedOfficeInkSetting, &code);
  if (source == Source::None) return 0;
  int result = 0;
  if (IsActive()) {
    *value = static_cast<int>(code);
    if (code == kPolicyWithdrawn) {
      *value = 0;
      Withdraw(ManagedOfficeInkSetting, source);
    }
    result = 1;
  }
  if (code >= 101 && code <= 103) {
    if (locked) *locked = 1;
    *value = static_cast<int>(code);
    return 1;
  }
  return result;
}

int CJXQVAConfig::GetManagedPolicyVersion(int* version) {
  if (!version) return 0;
  DWORD value = 0;
  if (ReadCode(ManagedPolicyVersion, &value) == Source::None || !IsActive()) return 0;
  *version = static_cast<int>(value);
  return 1;
}
