// The job-end bidi settings helper.
#include "render/job/job_end_bidi_settings.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "bidi/device_io.h"
#include "foundation/com_init.h"
#include "win32/com.h"
#include "win32/strings.h"
#include "win32/system.h"
#include "win32/threads.h"

namespace {

struct BuiltIn {
  BYTE components[20];
  const char16_t* name;
  int count;
};

const BuiltIn kBuiltIns[] = {
    {{1, 3, 6, 1, 4, 1, 11, 2, 3, 9, 4, 2, 1, 1, 3, 3, 0}, u"SERIAL_NUMBER", 17},
    {{1, 3, 6, 1, 4, 1, 11, 2, 3, 9, 1, 1, 7, 0}, u"DEVICE_ID", 14},
    {{1, 3, 6, 1, 2, 1, 43, 5, 1, 1, 10, 1}, u"prtConsoleLocalization", 12},
    {{1, 4, 1, 2, 40}, u"QuorvelDVC", 5},
    {{1, 1, 2, 109}, u"XQVLinTableVersion", 4},
    {{1, 3, 3, 1, 33}, u"SPECIALITY_TRAY", 5},
};

const char16_t* const kComponents[] = {u"tovsib11.dll", u"tovsib12.exe", u"tovsib12.dll", u"tovsib13.dll",
                                       u"tovsib05.dll", u"tovsib04.exe", u"tovsib04.dll"};

constexpr DWORD kMaxStringChars = 0x7FFF;

using MiniInstallerCall = int (*)(HANDLE, int, int);

template <typename T>
T* NewArray(size_t n) {
  T* p = new (std::nothrow) T[n]();
  if (!p) throw CVorlaException(8);
  return p;
}

char16_t* CopyWide(const std::u16string& text) {
  char16_t* p = NewArray<char16_t>(text.size() + 1);
  std::memcpy(p, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  return p;
}

template <typename T>
struct ComPtr {
  T* p = nullptr;
  ~ComPtr() {
    if (p) p->Release();
  }
};

}  // namespace

CVorlaBidiSettingsHelper::CVorlaBidiSettingsHelper() {
  queryNames_ = new (std::nothrow) CVorlaString[kMaxQueryNames];
  if (!queryNames_) throw CVorlaException(8);
}

CVorlaBidiSettingsHelper::~CVorlaBidiSettingsHelper() {
  try {
    if (miniInstallerLoaded_) UnloadMiniInstaller();
  } catch (const CVorlaException&) {
  }
  FreeResults();
  delete[] queryNames_;
  queryNames_ = nullptr;
  queryNameCount_ = builtInCount_ = 0;
  enabled_ = queryDone_ = miniInstallerLoaded_ = 0;
  printer_ = nullptr;
  module_ = nullptr;
}

CVorlaString CVorlaBidiSettingsHelper::GetQueryName(int index) const {
  if (index < 0 || index >= queryNameCount_) return CVorlaString();
  return queryNames_[index];
}

bool CVorlaBidiSettingsHelper::AddQueryName(const CVorlaString& name) {
  if (name.empty()) {
    for (int i = 0; i < kMaxQueryNames; ++i) queryNames_[i] = CVorlaString();
    queryNameCount_ = 0;
    return true;
  }
  if (queryNameCount_ >= kMaxQueryNames) return false;  // the list holds 115 names
  queryNames_[queryNameCount_++] = name;
  return true;
}

void CVorlaBidiSettingsHelper::AddResult(const CVorlaResultNode* first) {
  FreeResults();
  for (const CVorlaResultNode* n = first; n; n = n->next) {
    auto* copy = new (std::nothrow) CVorlaResultNode();
    if (!copy) throw CVorlaException(8);
    copy->name = n->name;
    if (n->oidText) copy->oidText = CopyWide(n->oidText);
    if (n->value && n->size) {
      copy->value = NewArray<BYTE>(n->size);
      std::memcpy(copy->value, n->value, n->size);
    }
    copy->size = n->size;
    copy->kind = n->kind;
    copy->next = results_;
    results_ = copy;
  }
}

bool CVorlaBidiSettingsHelper::Query(HANDLE printer) {
  if (!printer) throw CVorlaException(87);
  builtInCount_ = 6;
  printer_ = printer;
  if (enabled_ && HasStatusComponents()) {
    for (const BuiltIn& b : kBuiltIns) AddQueryName(CVorlaString(b.name));
    return true;
  }
  enabled_ = 0;
  return false;
}

bool CVorlaBidiSettingsHelper::GetDriverInfo(HANDLE printer, int, int, DRIVER_INFO_3W** info) {
  if (!info) throw CVorlaException(87);
  *info = nullptr;
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  if (!needed) return false;
  BYTE* block = NewArray<BYTE>(needed);
  if (!GetPrinterDriverW(printer, nullptr, 3, block, needed, &needed)) {
    delete[] block;
    return false;
  }
  *info = reinterpret_cast<DRIVER_INFO_3W*>(block);
  return true;
}

bool CVorlaBidiSettingsHelper::GetPrinterInfo(HANDLE printer, int, int, PRINTER_INFO_2W** info) {
  if (!info) throw CVorlaException(87);
  *info = nullptr;
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (!needed) return false;
  BYTE* block = NewArray<BYTE>(needed);
  if (!GetPrinterW(printer, 2, block, needed, &needed)) {
    delete[] block;
    return false;
  }
  *info = reinterpret_cast<PRINTER_INFO_2W*>(block);
  if ((*info)->pPrinterName) printerName_ = (*info)->pPrinterName;
  return true;
}

bool CVorlaBidiSettingsHelper::GetDependentFiles(CVorlaCiString* files, int* count) {
  if (!files || !count) throw CVorlaException(87);
  *count = 0;
  DRIVER_INFO_3W* info = nullptr;
  if (!GetDriverInfo(printer_, 0, 0, &info) || !info) return false;
  for (const char16_t* p = info->pDependentFiles; p && *p && *count < kMaxDependentFiles;
       p += std::char_traits<char16_t>::length(p) + 1)
    files[(*count)++] = CVorlaCiString(p);
  delete[] reinterpret_cast<BYTE*>(info);
  return true;
}

bool CVorlaBidiSettingsHelper::HasStatusComponents() {
  std::vector<CVorlaCiString> files(kMaxDependentFiles);
  int count = 0;
  GetDependentFiles(files.data(), &count);
  auto found = [&](const char16_t* name) {
    CVorlaString needle(name);
    for (int i = 0; i < count; ++i)
      if (files[i].Find(needle, 0) >= 0) return true;
    return false;
  };
  bool has12 = false, has04 = false;
  for (const char16_t* name : kComponents) {
    bool present = found(name);
    std::u16string n = name;
    if (n.compare(0, 8, u"tovsib12") == 0) {
      has12 = has12 || present;
    } else if (n.compare(0, 8, u"tovsib04") == 0) {
      has04 = has04 || present;
    } else if (!present) {
      return false;
    }
  }
  return has12 && has04;
}

bool CVorlaBidiSettingsHelper::LoadMiniInstallerModule() {
  CVorlaString path = driverDirectory_ + u"tovsib28.dll";
  std::vector<CVorlaCiString> files(kMaxDependentFiles);
  int count = 0;
  GetDependentFiles(files.data(), &count);
  bool listed = false;
  for (int i = 0; i < count && !listed; ++i) listed = files[i].Find(u"TOVSIB28.DLL", 0) >= 0;
  if (!listed || path.wide().empty()) return false;
  return LoadMiniInstaller(path);
}

bool CVorlaBidiSettingsHelper::LoadMiniInstaller(const CVorlaString& path) {
  if (path.wide().empty() || !printer_) throw CVorlaException(87);
  HMODULE module = LoadLibraryW(path.wide().c_str());
  // A module that cannot be loaded is no started mini-installer: the device
  // is not read.
  if (!module) return false;
  module_ = module;
  auto start = reinterpret_cast<MiniInstallerCall>(GetProcAddress(module_, "InitializeMiniInstaller"));
  int result = start ? start(printer_, 0, 1) : -1;
  if (result != 0 && result != 1) {
    FreeLibrary(module_);
    module_ = nullptr;
    return false;
  }
  return true;
}

void CVorlaBidiSettingsHelper::UnloadMiniInstaller() {
  if (printer_ && module_) {
    auto stop = reinterpret_cast<MiniInstallerCall>(GetProcAddress(module_, "KillMiniInstaller"));
    if (!stop) {
      FreeLibrary(module_);
      module_ = nullptr;
      throw CVorlaException(87);
    }
    stop(printer_, 0, 1);
  }
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
}

int CVorlaBidiSettingsHelper::CheckConnection() {
  PRINTER_INFO_2W* info = nullptr;
  if (!GetPrinterInfo(printer_, 0, 0, &info) || !info) return 0;
  ComPtr<IDeviceIoPortResolver> resolver;
  int answer = 0;
  if (SUCCEEDED(CoCreateInstance(CLSID_DeviceIoPortResolver, nullptr, CLSCTX_ALL, IID_IDeviceIoPortResolver,
                                 reinterpret_cast<void**>(&resolver.p))) &&
      resolver.p) {
    DWORD flags = 0, data = 0;
    HRESULT hr = resolver.p->Classify(info->pPrinterName ? info->pPrinterName : u"",
                                      info->pPortName ? info->pPortName : u"", &flags, &data);
    answer = hr == S_OK && flags ? 2 : 1;
  }
  delete[] reinterpret_cast<BYTE*>(info);
  return answer;
}

char16_t* CVorlaBidiSettingsHelper::FormatDottedNumber(const BYTE* components, int count) {
  char16_t* out = NewArray<char16_t>(256);
  std::string text;
  for (int i = 0; components && i < count; ++i) {
    char part[8];
    std::snprintf(part, sizeof(part), "%hu", static_cast<unsigned short>(components[i]));
    if (i) text += '.';
    text += part;
    if (text.size() >= 252) break;
  }
  if (text.size() > 255) text.resize(255);
  for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char16_t>(text[i]);
  return out;
}

char16_t* CVorlaBidiSettingsHelper::FormatKnownValue(const CVorlaString& name) {
  if (name.wide().empty()) throw CVorlaException(13);
  for (const BuiltIn& b : kBuiltIns)
    if (name.wide() == b.name) return FormatDottedNumber(b.components, b.count);
  return nullptr;
}

bool CVorlaBidiSettingsHelper::IsPrintable(const BYTE* bytes, DWORD n) {
  for (DWORD i = 0; i < n; ++i) {
    if (i + 1 == n && bytes[i] == 0) break;
    if (bytes[i] < 0x20 || bytes[i] > 0x7E) return false;
  }
  return true;
}

DWORD CVorlaBidiSettingsHelper::GetStringByteSize(const char16_t* text) {
  if (!text) return 0;
  size_t n = std::char_traits<char16_t>::length(text);
  return n > kMaxStringChars ? 0 : static_cast<DWORD>((n + 1) * 2);
}

void CVorlaBidiSettingsHelper::ConvertValue(const BYTE* data, DWORD size, BYTE type, CVorlaResultNode* node) {
  if (!node || !data) throw CVorlaException(13);
  auto storeWide = [&](const std::u16string& text) {
    char16_t* w = CopyWide(text);
    node->value = reinterpret_cast<BYTE*>(w);
    node->size = GetStringByteSize(w);
    node->kind = 1;
  };
  auto widen = [](const BYTE* p, DWORD n) {
    std::u16string out;
    for (DWORD i = 0; i < n && p[i]; ++i) out += static_cast<char16_t>(p[i]);
    return out;
  };
  if (node->name.wide() == u"DEVICE_ID") {
    node->value = NewArray<BYTE>(size + 1);
    std::memcpy(node->value, data, size);
    node->size = size + 1;
    node->kind = 3;
    return;
  }
  if (type == 0 || type == 4 || type == 5) {
    if (size == 0) return storeWide(u"");
    if (size >= 2 && data[0] == 0x01 && (data[1] == 0x15 || data[1] == 0x0B) && IsPrintable(data + 2, size - 2))
      return storeWide(widen(data + 2, size - 2));
    if (size >= 2 && data[0] == 0x02 && data[1] == 0x4E) {
      std::u16string text;
      DWORD chars = (size - 2) / 2;
      for (DWORD i = 0; i + 1 < chars; ++i)  // the last character is dropped
        text += static_cast<char16_t>(data[2 + 2 * i] | (data[3 + 2 * i] << 8));
      return storeWide(text);
    }
    if (size >= 2 && data[0] == 0xFD && data[1] == 0xE8 && IsPrintable(data + 2, size - 2))
      return storeWide(widen(data + 2, size - 2));
    if (IsPrintable(data, size)) return storeWide(widen(data, size));
    node->value = NewArray<BYTE>(size);
    std::memcpy(node->value, data, size);
    node->size = size;
    node->kind = 3;
    return;
  }
  if ((type == 1 || type == 2 || type == 8) && size == 4) {
    node->value = NewArray<BYTE>(4);
    std::memcpy(node->value, data, 4);
    node->size = 4;
    node->kind = 4;
  }
}

bool CVorlaBidiSettingsHelper::RefreshResults() {
  FreeResults();
  CVorlaResultNode* head = nullptr;
  for (int i = 0; i < queryNameCount_; ++i) {
    if (queryNames_[i].wide().empty()) continue;
    auto* node = new (std::nothrow) CVorlaResultNode();
    if (!node) {
      results_ = head;
      throw CVorlaException(8);
    }
    node->name = queryNames_[i];
    node->oidText = FormatKnownValue(queryNames_[i]);
    node->next = head;
    head = node;
  }
  results_ = head;
  return head != nullptr;
}

void CVorlaBidiSettingsHelper::FreeResults() {
  while (results_) {
    CVorlaResultNode* next = results_->next;
    delete[] results_->oidText;
    delete[] results_->value;
    delete results_;
    results_ = next;
  }
}

bool CVorlaBidiSettingsHelper::StoreDeviceId() {
  const CVorlaResultNode* node = results_;
  while (node && node->name.wide() != u"DEVICE_ID") node = node->next;
  if (!node || !printer_ || !node->value) return false;
  DWORD rc = SetPrinterDataW(printer_, u"JXSTSSTR", REG_BINARY, node->value, node->size);
  if (rc == ERROR_ACCESS_DENIED) {
    std::u16string name = printerName_.wide().substr(0, 259);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE full = nullptr;
    if (!OpenPrinterW(name.c_str(), &full, &defaults) || !full) return false;
    rc = SetPrinterDataW(full, u"JXSTSSTR", REG_BINARY, node->value, node->size);
    ClosePrinter(full);
  }
  return rc == ERROR_SUCCESS;
}

bool CVorlaBidiSettingsHelper::Run() {
  miniInstallerLoaded_ = LoadMiniInstallerModule() ? 1 : 0;

  COMWrapper* wrapper = GetThreadComWrapper(GetCurrentThreadId());
  HRESULT init = wrapper ? wrapper->Initialize(COINIT_APARTMENTTHREADED) : E_FAIL;
  if (FAILED(init) && init != RPC_E_CHANGED_MODE) {
    if (wrapper) wrapper->Uninitialize();  // drops the failed record
    init = CoInitialize(nullptr);
    if (wrapper) wrapper->RecordInitialize(GetCurrentThreadId(), init);
    if (init == RPC_E_CHANGED_MODE) {
      if (wrapper) wrapper->Uninitialize();
      init = wrapper ? wrapper->Initialize(COINIT_MULTITHREADED) : CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    }
  }
  struct ComBalance {
    COMWrapper* wrapper;
    ~ComBalance() {
      if (wrapper) wrapper->Uninitialize();
    }
  } balance{wrapper};
  if ((FAILED(init) && init != RPC_E_CHANGED_MODE) || !enabled_ || !miniInstallerLoaded_) return false;

  char16_t* consoleOid = nullptr;
  PRINTER_INFO_2W* info = nullptr;
  ComPtr<IDeviceIoSnmpSession> session;
  ComPtr<IDeviceIoVariableList> list;
  bool sessionOpen = false;
  auto release = [&]() {
    if (sessionOpen && session.p) session.p->Close();
    sessionOpen = false;
    delete[] reinterpret_cast<BYTE*>(info);
    info = nullptr;
    delete[] consoleOid;
    consoleOid = nullptr;
  };

  try {
    consoleOid = FormatKnownValue(CVorlaString(u"prtConsoleLocalization"));
    if (!consoleOid || CheckConnection() == 0) throw CVorlaException(13);
    if (FAILED(CoCreateInstance(CLSID_DeviceIoSnmpSession, nullptr, CLSCTX_ALL, IID_IDeviceIoSnmpSession,
                                reinterpret_cast<void**>(&session.p))) ||
        !session.p)
      throw CVorlaException(13);
    if (!GetPrinterInfo(printer_, 0, 0, &info) || !info) throw CVorlaException(13);
    if (FAILED(session.p->Renew(info->pPrinterName ? info->pPrinterName : u""))) throw CVorlaException(13);
    sessionOpen = true;
    session.p->Configure(nullptr, 0, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
    if (FAILED(CoCreateInstance(CLSID_DeviceIoVariableList, nullptr, CLSCTX_ALL, IID_IDeviceIoVariableList,
                                reinterpret_cast<void**>(&list.p))) ||
        !list.p)
      throw CVorlaException(13);

    // Console language: 1 for the reading, the device's own afterwards, on
    // every way out of the reading.
    int32_t oldLanguage = 1;
    list.p->Clear();
    list.p->SetOid(0, consoleOid);
    if (SUCCEEDED(session.p->Get(list.p))) {
      HRESULT status = E_FAIL;
      BYTE type = 0;
      BYTE* data = nullptr;
      DWORD length = 0;
      if (SUCCEEDED(list.p->GetStatus(0, &status)) && status == S_OK &&
          SUCCEEDED(list.p->GetValue(0, &type, &data, &length)) && data && length)
        oldLanguage = data[0];
      CoTaskMemFree(data);
    }
    struct LanguageRestore {
      IDeviceIoSnmpSession* session;
      IDeviceIoVariableList* list;
      const char16_t* oid;
      int32_t old;
      bool active = false;
      void Write(int32_t value) {
        BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                         static_cast<BYTE>(value >> 24)};
        list->Clear();
        list->SetOid(0, oid);
        list->SetValue(0, 2, bytes, 4);
        session->Set(list);
      }
      ~LanguageRestore() {
        if (active) Write(old);
      }
    } restore{session.p, list.p, consoleOid, oldLanguage};
    if (oldLanguage != 1) {
      restore.active = true;
      restore.Write(1);
    }

    RefreshResults();
    CVorlaResultNode* node = results_;
    while (node) {
      std::vector<CVorlaResultNode*> batch;
      for (; node && batch.size() < kBatchSize; node = node->next) batch.push_back(node);
      list.p->Clear();
      for (size_t i = 0; i < batch.size(); ++i)
        list.p->SetOid(static_cast<LONG>(i), batch[i]->oidText ? batch[i]->oidText : u"");
      if (FAILED(session.p->Get(list.p))) continue;
      for (size_t i = 0; i < batch.size(); ++i) {
        HRESULT status = E_FAIL;
        if (FAILED(list.p->GetStatus(static_cast<LONG>(i), &status)) || status != S_OK) continue;
        BYTE type = 0;
        BYTE* data = nullptr;
        DWORD length = 0;
        if (FAILED(list.p->GetValue(static_cast<LONG>(i), &type, &data, &length))) {
          CoTaskMemFree(data);
          continue;
        }
        static const BYTE kEmpty[1] = {0};
        try {
          ConvertValue(data ? data : kEmpty, data ? length : 0, type, batch[i]);
        } catch (...) {
          CoTaskMemFree(data);
          throw;
        }
        CoTaskMemFree(data);
      }
    }
    // restore runs here, before the session closes
  } catch (const CVorlaException&) {
    release();
    return false;
  } catch (...) {
    release();
    return false;
  }
  release();
  queryDone_ = 1;
  StoreDeviceId();
  return true;
}
