// The hub's printing extensions and their registry (see printing_extension.h).
#include "hub/printing_extension.h"

#include <map>
#include <mutex>
#include <vector>

#include "foundation/kaly_print_driver.h"
#include "hub/module_state.h"
#include "hub/volatile_store.h"
#include "win32/commctrl.h"
#include "win32/files.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/system.h"
#include "win32/threads.h"
#include "win32/user.h"
#include "win32/winsock.h"

namespace {

constexpr UINT kDefaultProfileString = 25;
constexpr const char16_t* kOldHistoryKey = u"Software\\Morvane-Tessaly\\JX Travix Printing Driver\\Target History";
constexpr const char16_t* kOldSettingsKey = u"Software\\Morvane-Tessaly\\JX Travix Print Settings";

// ---- small registry helpers ----
HKEY CreateKey(HKEY parent, const std::u16string& sub) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(parent, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

HKEY OpenKey(HKEY parent, const std::u16string& sub, REGSAM access = KEY_READ) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(parent, sub.c_str(), 0, access, &key) != ERROR_SUCCESS) return nullptr;
  return key;
}

bool ReadString(HKEY key, const char16_t* name, std::u16string& out) {
  DWORD type = 0, size = 0;
  if (!key || RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  std::vector<char16_t> buffer(size / 2 + 2, 0);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size) != ERROR_SUCCESS)
    return false;
  out.assign(buffer.data());
  return true;
}

bool WriteString(HKEY key, const char16_t* name, const std::u16string& value) {
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        DWORD((value.size() + 1) * 2)) == ERROR_SUCCESS;
}

// A DWORD value (REG_DWORD, or REG_DWORD_BIG_ENDIAN read in its order).
bool ReadDword(HKEY key, const char16_t* name, DWORD* out, bool bigEndianToo = false) {
  DWORD type = 0, data = 0, size = sizeof data;
  if (!key || RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&data), &size) != ERROR_SUCCESS)
    return false;
  if (size != sizeof data) return false;
  if (type == REG_DWORD) {
    *out = data;
    return true;
  }
  if (bigEndianToo && type == REG_DWORD_BIG_ENDIAN) {
    *out = (data >> 24) | ((data >> 8) & 0xFF00) | ((data << 8) & 0xFF0000) | (data << 24);
    return true;
  }
  return false;
}

void WriteDword(HKEY key, const char16_t* name, DWORD value) {
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

std::u16string TargetName(const char16_t* pattern, DWORD index) {
  std::u16string s = pattern;
  std::u16string digits;
  if (!index) digits = u"0";
  for (DWORD v = index; v; v /= 10) digits.insert(digits.begin(), char16_t(u'0' + v % 10));
  return s + digits;
}

// Appends the old key's "Target%d" entries (with their "TargetAge%d" when
// asked and present) to the history key, after its current length.
void AppendHistory(HKEY from, HKEY to, bool withAges) {
  DWORD length = 0, limit = 10, oldLength = 0;
  ReadDword(to, u"HistoryLength", &length);
  ReadDword(to, u"HistoryLimit", &limit);
  ReadDword(from, u"HistoryLength", &oldLength);
  for (DWORD i = 0; i < oldLength && i < 100000; ++i) {
    std::u16string entry;
    if (!ReadString(from, TargetName(u"Target", i).c_str(), entry)) continue;
    WriteString(to, TargetName(u"Target", length).c_str(), entry);
    DWORD age = 0;
    if (withAges && ReadDword(from, TargetName(u"TargetAge", i).c_str(), &age))
      WriteDword(to, TargetName(u"TargetAge", length).c_str(), age);
    ++length;
  }
  if (length > limit) limit = length;
  WriteDword(to, u"HistoryLength", length);
  WriteDword(to, u"HistoryLimit", limit);
}

std::u16string ProcessImageLower() {
  char16_t path[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::u16string s(path, n);
  for (auto& c : s)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return s;
}

// Windows 2000 inside one of the programs whose document-properties prompt
// must run on a worker thread while the caller keeps pumping messages.
bool PromptsOnWorkerThread() {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExW(&version) || version.dwMajorVersion != 5 || version.dwMinorVersion != 0) return false;
  static const char16_t* hosts[] = {u"notepad.exe", u"regedit.exe", u"kodakimg.exe", u"hh.exe",
                                    u"winhlp32.exe", u"pbrush.exe", u"mspaint.exe", u"write.exe",
                                    u"wordpad.exe", u"outlook.exe", u"iexplore.exe"};
  std::u16string image = ProcessImageLower();
  for (const char16_t* h : hosts)
    if (image.find(h) != std::u16string::npos) return true;
  return false;
}

// The prompt that runs on the worker thread.
struct DocPrompt {
  HWND owner = nullptr;
  int result = 2;
  LPARAM init = kInitFromDocumentProperties;
  std::u16string printerName;
};

DWORD WINAPI RunDocPrompt(LPVOID parameter) {
  auto* prompt = static_cast<DocPrompt*>(parameter);
  try {
    hub::ExtensionRef ext(prompt->printerName.c_str());
    if (ext) prompt->result = ext->Prompt(prompt->owner, prompt->init);
  } catch (...) {
    prompt->result = 2;
  }
  return 0;
}

// Waits for the worker while messages keep arriving for the host (they are
// left in the queue for it).
DWORD WaitPumping(HANDLE thread) {
  DWORD result = WAIT_FAILED;
  for (;;) {
    result = MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT);
    if (result != WAIT_OBJECT_0 + 1) break;
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  }
  return result;
}

// ---- the registry of extensions ----
struct Registry {
  std::recursive_mutex lock;
  std::map<std::u16string, QuessaPrintingExtension*> map;
  QuessaPrintingExtension* defaultExtension = nullptr;
  bool componentsStarted = false;
  // The process-wide copy of the current loader and settings.
  std::mutex syncLock;
  QPrint::ResourceLoader currentLoader;
  hub::SelectionSettings* currentSettings = nullptr;
};

Registry& Extensions() {
  static Registry* r = new Registry;
  return *r;
}

// The extension whose prompt runs on this thread.
thread_local QuessaPrintingExtension* tPrompting = nullptr;

struct PromptScope {
  QuessaPrintingExtension* previous;
  explicit PromptScope(QuessaPrintingExtension* e) : previous(tPrompting) { tPrompting = e; }
  ~PromptScope() { tPrompting = previous; }
};

}  // namespace

namespace hub {

std::u16string ExtensionHelpLanguageCode(LANGID language) {
  const WORD primary = language & 0x3FF;
  const bool sub1 = (language & 0xFC00) == 0x400;
  switch (primary) {
    case 1: return u"AR";
    case 3: return u"CA";
    case 4: return sub1 ? u"TC" : u"SC";
    case 5: return u"CS";
    case 6: return u"DA";
    case 7: return u"GE";
    case 8: return u"EL";
    case 9: return sub1 ? u"EN" : u"EE";
    case 10: return u"SP";
    case 11: return u"FI";
    case 12: return u"FR";
    case 13: return u"HE";
    case 14: return u"HU";
    case 16: return u"IT";
    case 17: return u"JA";
    case 18: return u"KO";
    case 19: return u"NL";
    case 20: return u"NO";
    case 21: return u"PL";
    case 22: return u"PR";
    case 25: return u"RU";
    case 27: return u"SK";
    case 29: return u"SV";
    case 30: return u"TH";
    case 31: return u"TR";
    case 45: return u"EU";
    default: return u"EN";
  }
}

QPrint::ResourceLoader CurrentResourceLoader() {
  Registry& r = Extensions();
  std::lock_guard<std::mutex> guard(r.syncLock);
  return r.currentLoader;
}

SelectionSettings* CurrentSelectionSettings() {
  Registry& r = Extensions();
  std::lock_guard<std::mutex> guard(r.syncLock);
  return r.currentSettings;
}

void ShutdownPrintingExtensions() {
  Registry& r = Extensions();
  std::lock_guard<std::recursive_mutex> guard(r.lock);
  for (auto& [name, ext] : r.map) delete ext;
  r.map.clear();
  delete r.defaultExtension;
  r.defaultExtension = nullptr;
  if (r.componentsStarted) Services().StopComponents();
  r.componentsStarted = false;
}

}  // namespace hub

// ---- QuessaPrintingExtension ----

QuessaPrintingExtension::QuessaPrintingExtension() {
  WSADATA data{};
  socketsStarted_ = WSAStartup(MAKEWORD(2, 0), &data) == 0;
  policy_ = hub::Services().CreatePolicy();
}

QuessaPrintingExtension::~QuessaPrintingExtension() {
  {
    Registry& r = Extensions();
    std::lock_guard<std::mutex> guard(r.syncLock);
    if (r.currentSettings == settings_.get()) r.currentSettings = nullptr;
  }
  context_.reset();
  settings_.reset();
  loader_.reset();
  policy_.reset();
  if (socketsStarted_) WSACleanup();
}

hub::ManagedPolicy* QuessaPrintingExtension::GetPolicy() { return policy_.get(); }

std::u16string QuessaPrintingExtension::GetPrinterName() const { return printerName_; }

LONG QuessaPrintingExtension::AddRef() { return ++refs_; }

LONG QuessaPrintingExtension::Release() {
  LONG count = refs_.load();
  while (count > 0 && !refs_.compare_exchange_weak(count, count - 1)) {
  }
  // A release without a reference (the count already 0) deletes nothing:
  // whoever looked the extension up without acquiring it still uses it,
  // and the registry deletes it at the end.
  if (count == 0) return 0;
  if (--count == 0) delete this;
  return count;
}

void QuessaPrintingExtension::Initialize(const char16_t* printerName) {
  printerName_ = printerName ? printerName : u"";
  // 1. The help patterns and the resource module beside this module.
  std::u16string folder = hub::ModuleFolder();
  const std::u16string winHelpPattern = folder + u"TOVSIB43%s.HLP";
  const std::u16string htmlHelpPattern = folder + u"TOVSIB42%s.CHM";
  loader_ = std::make_unique<QPrint::ResourceLoader>((folder + u"TOVHUBRESV0.DLL").c_str());

  // 2. The settings key and the current profile.
  HKEY settingsKey = CreateKey(HKEY_CURRENT_USER, kJXPrintSettingsKey);
  std::u16string defaultProfile = loader_->LoadString(kDefaultProfileString);
  std::u16string profile;
  if (!ReadString(settingsKey, u"CurrentProfile", profile) && !defaultProfile.empty() && settingsKey) {
    if (HKEY profileKey = CreateKey(settingsKey, defaultProfile)) {
      WriteString(profileKey, nullptr, loader_->LoadString(kDefaultProfileString));
      RegCloseKey(profileKey);
    }
    WriteString(settingsKey, u"CurrentProfile", defaultProfile);
    profile = defaultProfile;
  }
  if (profile.empty()) profile = defaultProfile;
  profile_ = profile;

  // 3. The current address: a selection queue's last destination, else the
  // queue itself.
  currentAddress_ = printerName_;
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!printerName_.empty() && OpenPrinterW(printerName_.c_str(), &printer, &use)) {
    DWORD staticMode = 0, type = 0, needed = 0;
    if (GetPrinterDataW(printer, u"StaticMode", &type, reinterpret_cast<LPBYTE>(&staticMode), sizeof staticMode,
                        &needed) == ERROR_SUCCESS &&
        staticMode == 0) {
      currentAddress_.clear();
      ReadString(settingsKey, u"CurrentAddress", currentAddress_);
    }
    ClosePrinter(printer);
  }

  // 4. The profile's history key and the temporary folder.
  if (settingsKey && !profile.empty()) {
    if (HKEY history = CreateKey(settingsKey, profile + u"\\Target History")) RegCloseKey(history);
  }
  char16_t temp[MAX_PATH + 1] = u"C:\\temp";
  if (!GetTempPathW(MAX_PATH, temp)) std::u16string(u"C:\\temp").copy(temp, 7);

  // 5. The selection settings.
  hub::SelectionSettingsInit init;
  init.temporaryFolder = temp;
  init.printerName = printerName_;
  init.language = loader_->language();
  init.policy = policy_.get();
  init.resources = loader_.get();
  init.profile = profile;
  settings_ = hub::Services().CreateSelectionSettings(init);

  // 6. A language chosen for the hub's dialogs.
  DWORD langId = 0;
  if (ReadDword(settingsKey, u"LangId", &langId, true) && langId) {
    loader_->setLanguage(LANGID(langId));
    WriteDword(settingsKey, u"LangId", langId);
    if (settings_) settings_->language = LANGID(langId);
  }

  // 7. The help files in the loader's language.
  std::u16string code = hub::ExtensionHelpLanguageCode(loader_->language());
  auto fill = [&code](const std::u16string& pattern) {
    std::u16string s = pattern;
    size_t at = s.find(u"%s");
    if (at != std::u16string::npos) s.replace(at, 2, code);
    return s;
  };
  if (settings_) {
    settings_->winHelpFile = fill(winHelpPattern);
    settings_->htmlHelpFile = fill(htmlHelpPattern);
  }

  // 8. The process-wide current loader and settings.
  {
    Registry& r = Extensions();
    std::lock_guard<std::mutex> guard(r.syncLock);
    r.currentLoader = *loader_;
    r.currentSettings = settings_.get();
  }

  // 9. The profile, the common controls.
  if (settings_) settings_->SetCurrentProfileName(profile);
  InitCommonControls();

  // 10. The process's components, for this extension's policy.
  {
    Registry& r = Extensions();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    if (!r.componentsStarted) {
      r.componentsStarted = true;
      hub::Services().StartComponents(*policy_, true);
    } else if (policy_->IsLoaded() && policy_->WasReloaded()) {
      hub::Services().StopComponents();
      if (hub::Services().StartComponents(*policy_, false)) policy_->ClearReloaded();
    }
  }

  // 11. The older stores' histories, once.
  DWORD mark = 0;
  if (settingsKey && (!ReadDword(settingsKey, u"ReadInOldProfiles", &mark) ||
                      !ReadDword(settingsKey, u"ReadInM1Profiles", &mark))) {
    ImportOlderHistories();
    WriteDword(settingsKey, u"ReadInOldProfiles", 1);
    WriteDword(settingsKey, u"ReadInM1Profiles", 1);
  }
  if (settingsKey) RegCloseKey(settingsKey);
}

void QuessaPrintingExtension::ImportOlderHistories() {
  HKEY settingsKey = CreateKey(HKEY_CURRENT_USER, kJXPrintSettingsKey);
  if (!settingsKey) return;
  const std::u16string before = profile_;
  HKEY history = profile_.empty() ? nullptr : CreateKey(settingsKey, profile_ + u"\\Target History");
  DWORD mark = 0;
  // 1. The oldest store: one list without profiles.
  if (history && !ReadDword(history, u"ReadInOldProfiles", &mark)) {
    if (HKEY old = OpenKey(HKEY_CURRENT_USER, kOldHistoryKey)) {
      AppendHistory(old, history, false);
      RegCloseKey(old);
    }
  }
  // 2. The store with profiles: the current profile, then the old list.
  if (history && !ReadDword(history, u"ReadInM1Profiles", &mark)) {
    if (HKEY oldSettings = OpenKey(HKEY_CURRENT_USER, kOldSettingsKey)) {
      std::vector<std::u16string> names{profile_};
      std::u16string oldList;
      ReadString(oldSettings, u"CustomProfiles", oldList);
      for (size_t at = 0; at < oldList.size();) {
        size_t end = oldList.find(u';', at);
        if (end == std::u16string::npos) end = oldList.size();
        names.push_back(oldList.substr(at, end - at));
        at = end + 1;
      }
      bool switchBack = false;
      for (const std::u16string& name : names) {
        // A name is a key of the store: one that would reach another key is not imported.
        if (name.empty() || name.find(u'\\') != std::u16string::npos) continue;
        HKEY oldHistory = OpenKey(oldSettings, name + u"\\Target History");
        if (!oldHistory) continue;
        std::u16string current;
        ReadString(settingsKey, u"CustomProfiles", current);
        bool listed = name == profile_;
        for (size_t at = 0; at < current.size() && !listed;) {
          size_t end = current.find(u';', at);
          if (end == std::u16string::npos) end = current.size();
          listed = current.compare(at, end - at, name) == 0;
          at = end + 1;
        }
        if (!listed && settings_ && settings_->SetCurrentProfile(name)) switchBack = true;
        if (HKEY target = CreateKey(settingsKey, name + u"\\Target History")) {
          AppendHistory(oldHistory, target, true);
          RegCloseKey(target);
        }
        RegCloseKey(oldHistory);
      }
      if (switchBack && settings_) settings_->SetCurrentProfileName(before);
      RegCloseKey(oldSettings);
    }
  }
  if (history) RegCloseKey(history);
  RegCloseKey(settingsKey);
}

void QuessaPrintingExtension::ReplaceDestinationContext(const char16_t* printerName) {
  context_.reset();
  EnsureDestinationContext(printerName, nullptr);
}

bool QuessaPrintingExtension::EnsureDestinationContext(const char16_t* printerName, const char16_t* documentName) {
  if (!context_ && printerName && *printerName) {
    context_ = std::make_unique<hub::DestinationContext>();
    context_->printerName = printerName;
    if (documentName) context_->documentName = documentName;
  }
  return context_ != nullptr;
}

void QuessaPrintingExtension::NoteNewInstall(HANDLE printer) {
  DWORD value = 0, type = 0, needed = 0;
  if (printer && GetPrinterDataW(printer, u"QuesNewInstall", &type, reinterpret_cast<LPBYTE>(&value), sizeof value,
                                 &needed) == ERROR_SUCCESS &&
      value)
    newInstall_ = true;
}

bool QuessaPrintingExtension::HasJobDeliverySettings(const char16_t* printerName, HANDLE printer,
                                                     QPrint::PrintPathAttributes* path, int* out) {
  if (out) *out = 0;
  HANDLE opened = nullptr;
  if (!printer && printerName && *printerName) {
    PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (OpenPrinterW(printerName, &opened, &use)) printer = opened;
  }
  bool delivery = hub::Services().HasJobDeliverySettings(printerName, printer, path, currentAddress_);
  if (opened) ClosePrinter(opened);
  if (out) *out = 1;
  return delivery;
}

int QuessaPrintingExtension::Prompt(HWND owner, LPARAM initValue) {
  return ShowDestinationChooser(owner, initValue, nullptr);
}

int QuessaPrintingExtension::ShowDestinationChooser(HWND owner, LPARAM initValue, const char16_t* printerName) {
  PromptScope scope(this);
  int result = 4;
  while (result == 4) {
    result = 2;
    if (!IsSpoolerHostProcess()) {
      HWND parent = owner ? owner : GetActiveWindow();
      result = hub::Services().RunDestinationChooser(*this, reason_, printerName, parent, initValue);
    }
  }
  if (result == 1) {
    if (!currentAddress_.empty()) {
      if (HKEY key = CreateKey(HKEY_CURRENT_USER, kJXPrintSettingsKey)) {
        WriteString(key, u"CurrentAddress", currentAddress_);
        RegCloseKey(key);
      }
    }
    return 1;
  }
  return 2;
}

int QuessaPrintingExtension::PromptFromDocumentProperties(const hub::SheetRecord&, const char16_t* printerName,
                                                           bool* promptLater) {
  reason_ = kReasonDocumentProperties;
  if (printerName && !context_) EnsureDestinationContext(printerName, nullptr);
  hub::Services().FreeMUPsIfDue();
  if (PromptsOnWorkerThread()) {
    DocPrompt prompt;
    prompt.owner = GetActiveWindow();
    prompt.printerName = printerName ? printerName : printerName_;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, RunDocPrompt, &prompt, 0, &id);
    if (thread) {
      WaitPumping(thread);
      WaitForSingleObject(thread, INFINITE);
      CloseHandle(thread);
    }
    if (prompt.result == 2 && promptLater) *promptLater = true;
    return 1;
  }
  int result = ShowDestinationChooser(nullptr, kInitFromDocumentProperties, nullptr);
  if (result == 2 && promptLater) *promptLater = true;
  return result;
}

int QuessaPrintingExtension::PromptFromDeviceProperties(const hub::SheetRecord&, const char16_t* printerName) {
  reason_ = kReasonDeviceProperties;
  if (printerName && !context_) EnsureDestinationContext(printerName, nullptr);
  hub::Services().FreeMUPsIfDue();
  return ShowDestinationChooser(nullptr, kInitFromDeviceProperties, nullptr);
}

int QuessaPrintingExtension::PromptAtStartDoc(HDC dc, HANDLE printer, const DOCINFOW* docInfo) {
  (void)dc;
  reason_ = kReasonStartDoc;
  NoteNewInstall(printer);
  if (!docInfo) return 1;
  std::u16string name;
  {
    DWORD needed = 0;
    GetPrinterW(printer, 1, nullptr, 0, &needed);
    if (!needed) return 1;
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterW(printer, 1, buffer.data(), needed, &needed)) return 1;
    auto* info = reinterpret_cast<PRINTER_INFO_1W*>(buffer.data());
    if (!info->pName) return 1;
    name = info->pName;
  }
  EnsureDestinationContext(name.c_str(), docInfo->lpszDocName);
  int result = ShowDestinationChooser(nullptr, reinterpret_cast<LPARAM>(docInfo->lpszDocName), nullptr);
  if (result == 2) {
    pauseJob_ = false;
  } else if (settings_ && settings_->PromptMethod() == 1) {
    SetVolatileValue(hub::kQuesFirstJob, GetTickCount());
  } else if (GetVolatileValue(hub::kQuesFirstJob)) {
    SetVolatileValue(hub::kQuesFirstJob, 0);
    TakeVolatileValue(hub::kQuesFirstJob);
  }
  return result;
}

int QuessaPrintingExtension::ResumeRedirectedJob(HWND owner, const char16_t* printerName, const char16_t* destination,
                                                 const char16_t* profile, DWORD jobId) {
  return hub::Services().ResumeRedirectedJob(*this, owner, printerName, destination, profile, jobId);
}

bool QuessaPrintingExtension::LaunchResumePrintJob(HANDLE printer, DWORD pausedJobId, DWORD previousJobId) {
  return hub::Services().LaunchResumePrintJob(*this, printer, pausedJobId, previousJobId);
}

bool QuessaPrintingExtension::LaunchMakePermanent(HANDLE printer) {
  return hub::Services().LaunchMakePermanent(*this, printer);
}

int QuessaPrintingExtension::RunMakePermanent(HWND owner, const char16_t* printerName) {
  return hub::Services().RunMakePermanent(*this, owner, printerName);
}

// ---- the registry ----

QuessaPrintingExtension* GetPrintingExtension(const char16_t* printerName) {
  try {
    Registry& r = Extensions();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    if (!printerName || !*printerName) {
      // Never another printer's: the prompting one of this thread, else
      // the default.
      if (tPrompting) return tPrompting;
      if (!r.defaultExtension) r.defaultExtension = new QuessaPrintingExtension;
      return r.defaultExtension;
    }
    auto it = r.map.find(printerName);
    if (it != r.map.end()) return it->second;
    auto* ext = new QuessaPrintingExtension;
    try {
      ext->Initialize(printerName);
    } catch (...) {
      delete ext;
      return nullptr;
    }
    r.map[printerName] = ext;
    return ext;
  } catch (...) {
    return nullptr;
  }
}

QuessaPrintingExtension* AcquirePrintingExtension(const char16_t* printerName) {
  // The reference is added under the registry's lock, so a release on
  // another thread cannot delete the extension between the look-up and it.
  Registry& r = Extensions();
  std::lock_guard<std::recursive_mutex> guard(r.lock);
  QuessaPrintingExtension* ext = GetPrintingExtension(printerName);
  if (ext) ext->AddRef();
  return ext;
}

namespace hub {

PrinterPolicy::PrinterPolicy(const char16_t* printerName) {
  if (printerName && *printerName) {
    Registry& r = Extensions();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    auto it = r.map.find(printerName);
    if (it != r.map.end() && it->second && it->second->GetPolicy()) {
      ext_ = it->second;
      ext_->AddRef();
      policy_ = ext_->GetPolicy();
      return;
    }
  }
  own_ = Services().CreatePolicy();
  policy_ = own_.get();
}

PrinterPolicy::~PrinterPolicy() { ReleasePrintingExtension(ext_); }

}  // namespace hub

LONG ReleasePrintingExtension(QuessaPrintingExtension* extension) {
  if (!extension) return 0;
  Registry& r = Extensions();
  std::lock_guard<std::recursive_mutex> guard(r.lock);
  auto it = r.map.find(extension->GetPrinterName());
  if (it == r.map.end() || it->second != extension) return extension->refCount();
  if (extension->refCount() == 0) return 0;  // nothing acquired: it stays the registry's
  LONG count = extension->Release();
  if (count == 0) r.map.erase(it);
  return count;
}
