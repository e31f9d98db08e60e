// Hosted device status (see hosted_status.h).
#include "hub/hosted_status.h"

#include "foundation/kaly_print_driver.h"
#include "hub/module_state.h"
#include "hub/printing_extension.h"
#include "hub/seams.h"
#include "win32/files.h"
#include "win32/modules.h"
#include "win32/registry.h"

namespace QPrint {

namespace {

constexpr const char16_t* kModuleFile = u"TOVSIB21.DLL";

using GetStatusFn = uintptr_t(WINAPI*)(HWND window, const char16_t* printerName, const char16_t* address,
                                       DWORD* result);
using CloseStatusFn = BOOL(WINAPI*)(uintptr_t display);

// A queue whose driver verifies the "PCL3" language has no status display;
// a queue without a driver key does.
bool QueueQualifies(const std::u16string& printerName) {
  KalyPrintDriver driver(KalyPrintDriver::OpenByName{}, printerName.empty() ? nullptr : printerName.c_str());
  std::u16string keyPath;
  if (!driver.GetDriverRegistryKey(keyPath) || keyPath.empty()) return true;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return true;
  char16_t text[64] = {};
  DWORD type = 0, size = sizeof(text) - sizeof(char16_t);
  const LSTATUS rc = RegQueryValueExW(key, u"VerifyPDL", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  return !(rc == ERROR_SUCCESS && type == REG_SZ && std::u16string(text) == u"PCL3");
}

}  // namespace

NTXCheckStatus::~NTXCheckStatus() {
  if (m_module && m_display) {
    if (auto close = reinterpret_cast<CloseStatusFn>(GetProcAddress(m_module, "CloseHostedDeviceStatus")))
      close(m_display);
  }
  if (m_module) FreeLibrary(m_module);
}

bool NTXCheckStatus::IsAvailable(const std::u16string& printerName) {
  if (m_known) return m_available;
  std::u16string folder = hub::ModuleFolder();
  if (folder.size() > 511) folder.clear();
  m_modulePath = folder.empty() ? std::u16string() : folder + kModuleFile;
  bool available = !m_modulePath.empty() && GetFileAttributesW(m_modulePath.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (available) available = QueueQualifies(printerName);
  if (available) {
    // The policy of the queue's selection engine when it runs: loaded once,
    // not again for each question.
    hub::PrinterPolicy policy(printerName.c_str());
    if (hub::ManagedPolicy* p = policy.get()) {
      if (!policy.shared() || !p->IsLoaded()) p->Load(printerName);
      available = p->GetPolicyBool(u"CheckStatus", true);
    }
  }
  m_known = true;
  m_available = available;
  return available;
}

bool NTXCheckStatus::StartStatus(const std::u16string& printerName, const std::u16string& address, HWND window) {
  m_result = 0;
  if (m_display) return false;
  if (!m_module && IsAvailable(printerName)) m_module = LoadLibraryW(m_modulePath.c_str());
  if (!m_module) return false;
  auto start = reinterpret_cast<GetStatusFn>(GetProcAddress(m_module, "GetHostedDeviceStatus"));
  if (!start) return false;
  m_display = start(window, printerName.c_str(), address.c_str(), &m_result);
  return m_display != 0;
}

bool NTXCheckStatus::CloseStatus() {
  if (!m_module || !m_display) return false;
  auto close = reinterpret_cast<CloseStatusFn>(GetProcAddress(m_module, "CloseHostedDeviceStatus"));
  if (!close || !close(m_display)) return false;
  m_display = 0;
  FreeLibrary(m_module);
  m_module = nullptr;
  return true;
}

}  // namespace QPrint
