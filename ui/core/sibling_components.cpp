#include "ui/core/sibling_components.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bidi/printer_handle_utils.h"
#include "foundation/byte_codec.h"
#include "foundation/driver_files.h"
#include "foundation/kaly_print_driver.h"
#include "foundation/vorla_ini_helper.h"
#include "platform/text.h"
#include "ui/autoconfig/cbidi.h"
#include "ui/core/jx_print_ui.h"
#include "win32/files.h"
#include "win32/memory.h"
#include "win32/modules.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/strings.h"
#include "win32/security.h"
#include "win32/system.h"

namespace {

using InstallEacBidiComponentsFn = int (*)(int kind, const char* printerName, long, long);

std::u16string Upper(std::u16string text) { return platform::ToUpper(text); }

bool StartsWith(const std::u16string& text, const char16_t* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// The INI's component name, or the default when the INI has none.
std::u16string ComponentName(HANDLE printer, const char16_t* key, const char16_t* defaultName) {
  CVorlaIniHelper ini;
  char16_t name[MAX_PATH] = {};
  if (ini.Open(printer) && ini.GetComponentFileName(name, defaultName, key) == 1 && name[0]) return name;
  return defaultName;
}

std::u16string PrinterKeyPath(const char16_t* queue) {
  return std::u16string(u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\") + queue;
}

std::u16string Folder(const std::u16string& path) {
  const size_t slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

// Runs the bidi component installer of `path` for the queue; true when it
// answered 1.
bool RunBidiInstaller(const char16_t* path, const char16_t* printerName) {
  char* ansiName = nullptr;
  if (!ConvertWideToMultiByte(printerName, &ansiName, CP_ACP) || !ansiName) return false;
  std::unique_ptr<char[]> ownedName(ansiName);
  HMODULE module = LoadLibraryW(path);
  if (!module) return false;
  bool installed = false;
  if (auto install = reinterpret_cast<InstallEacBidiComponentsFn>(GetProcAddress(module, "InstallEacBidiComponents")))
    installed = install(5, ansiName, 0, 0) == 1;
  FreeLibrary(module);
  return installed;
}

}  // namespace

bool InstallBidiComponentsForPrinter(const char16_t* printerName, HANDLE printer) {
  if (!printerName || !printer) return false;
  const std::u16string component = ComponentName(printer, u"Component_F_H", u"tovsib41.dll");
  char16_t* path = nullptr;
  if (!GetDriverFilePath(printer, &path, component.c_str()) || !path) return false;
  std::unique_ptr<char16_t[]> owned(path);
  return RunBidiInstaller(path, printerName);
}

bool CJXPrintUI::InstallBidiComponents(CBIDI* bidi, const char16_t* printerName, IJXCoreUIHelper* helper,
                                       HANDLE printer) {
  if (!bidi || !helper || !printerName) return false;
  bidi->SetPrinterName(printerName);
  bidi->SetPrinter(printer);
  bidi->SetCoreHelper(helper);
  if (!bidi->OpenSession()) return false;
  bidi->SetStatus(1);
  const bool registered = AreBidiComObjectsRegistered();
  const std::u16string component = ComponentName(printer, u"Component_F_H", u"tovsib41.dll");
  // The installer runs when the driver carries it or the classes are
  // missing; a driver without it whose components are registered already
  // (installed by another package of the family) has them in place.
  if (!bidi->IsDriverDependentFile(component.c_str()) && registered) return true;
  char16_t path[MAX_PATH + 1] = {};
  if (!bidi->FindDriverDependentFile(path, component.c_str()) || !path[0]) return false;
  return RunBidiInstaller(path, printerName);
}

bool IsClientConnectionName(const std::u16string& queue, const std::u16string& port, bool clusterNode,
                            bool ippQueue) {
  if (StartsWith(queue, u"\\\\CSR|")) return true;
  if (!StartsWith(queue, u"\\\\") || clusterNode || StartsWith(port, u"TS") || StartsWith(port, u"CTX")) return false;
  return !ippQueue && port.find(u"http://") == std::u16string::npos && port.find(u"https://") == std::u16string::npos;
}

bool IsClientConnectionQueue(HANDLE printer) {
  BYTE* buffer = nullptr;
  if (!printer || !GetPrinterInfoAlloc(printer, 5, &buffer) || !buffer) return false;
  const auto* info = reinterpret_cast<const PRINTER_INFO_5W*>(buffer);
  const std::u16string queue = info->pPrinterName ? info->pPrinterName : u"";
  const std::u16string port = info->pPortName ? info->pPortName : u"";
  delete[] buffer;
  if (StartsWith(queue, u"\\\\CSR|")) return true;
  return IsClientConnectionName(queue, port, IsClusterNode(), IsIppQueue(queue.c_str()));
}

bool IsPrintProcessorInstalled(const char16_t* name) {
  if (!name) return false;
  DWORD needed = 0, count = 0;
  EnumPrintProcessorsW(nullptr, nullptr, 1, nullptr, 0, &needed, &count);
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed);
  if (!EnumPrintProcessorsW(nullptr, nullptr, 1, buffer.data(), needed, &needed, &count)) return false;
  const auto* list = reinterpret_cast<const PRINTPROCESSOR_INFO_1W*>(buffer.data());
  const std::u16string wanted = Upper(name);
  for (DWORD i = 0; i < count; ++i)
    if (list[i].pName && Upper(list[i].pName) == wanted) return true;
  return false;
}

bool InstallPrintProcessor(const char16_t* name) {
  if (!name || !IsPlainFileName(name)) return false;
  if (IsPrintProcessorInstalled(name)) return true;
  char16_t processors[260] = {};
  DWORD needed = 0;
  if (!GetPrintProcessorDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(processors), sizeof processors,
                                   &needed))
    return false;
  const std::u16string source = DriverFolderFilePath(std::u16string(name) + u".dll");
  if (source.empty()) return false;
  const std::u16string target = std::u16string(processors) + u"\\" + name + u".dll";
  if (source.size() >= 260 || target.size() >= 260) return false;
  // A failed copy still leaves the registration to decide.
  CopyFileW(source.c_str(), target.c_str(), FALSE);
  std::u16string file = std::u16string(name) + u".dll";
  return AddPrintProcessorW(nullptr, nullptr, file.data(), const_cast<char16_t*>(name)) != FALSE;
}

int MarkHybridPathSupport(const char16_t* printerName) {
  if (!printerName) return 0;
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(printerName, &printer, &defaults) || !printer) return 0;
  BYTE* buffer = nullptr;
  bool hybrid = false;
  if (GetPrinterDriverAlloc(printer, 3, &buffer) && buffer) {
    const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer);
    for (const char16_t* p = info->pDependentFiles; p && *p; p += std::char_traits<char16_t>::length(p) + 1) {
      if (Upper(p).find(u".INI") == std::u16string::npos) continue;
      char16_t text[30] = {};
      GetPrivateProfileStringW(u"OEMFiles", u"OEMDriverFile1", u"", text, 30, p);
      if (std::u16string(text).find(u"tovhyb") != std::u16string::npos) hybrid = true;
    }
    delete[] buffer;
  }
  if (hybrid) {
    const char16_t one[] = u"1";
    SetPrinterDataW(printer, u"HybridPathSupported", REG_SZ, reinterpret_cast<BYTE*>(const_cast<char16_t*>(one)),
                    sizeof one);
  }
  ClosePrinter(printer);
  return 0;
}

bool IsHybridPathSupported(HANDLE printer) {
  if (!printer) return false;
  DWORD type = 0, needed = 0;
  BYTE data[64] = {};
  const DWORD status = GetPrinterDataW(printer, u"HybridPathSupported", &type, data, sizeof data, &needed);
  return status == ERROR_SUCCESS || status == ERROR_MORE_DATA;
}

std::u16string QueueConfigFolder() {
  std::u16string shared;
  if (!GetSharedDataFolder(shared)) return std::u16string();
  return shared + u"\\JX Print Settings";
}

bool DeleteQueueConfigFile(HANDLE printer) {
  std::unique_ptr<char16_t[]> queue(GetPrinterNameFromHandle(printer));
  if (!queue) return false;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, PrinterKeyPath(queue.get()).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  char bytes[256] = {};
  DWORD size = 255, type = 0;
  const bool read = RegQueryValueExW(key, u"ConfigFile", nullptr, &type, reinterpret_cast<BYTE*>(bytes), &size) ==
                    ERROR_SUCCESS;
  RegCloseKey(key);
  if (!read) return false;
  bytes[size < 256 ? size : 255] = 0;
  WCHAR* wide = nullptr;
  if (!ConvertMultiByteToWide(&wide, bytes) || !wide) return false;
  const std::u16string path(wide);
  delete[] wide;
  if (path.find(u".cfg") == std::u16string::npos || path.find(u"%s") != std::u16string::npos) return false;
  // The value is only ever written for a copy in the driver's own folder;
  // any other path is not ours to delete.
  const std::u16string folder = QueueConfigFolder();
  const size_t slash = path.rfind(u'\\');
  if (folder.empty() || slash == std::u16string::npos || !IsPlainFileName(path.substr(slash + 1)) ||
      Upper(Folder(path)) != Upper(folder))
    return false;
  return DeleteFileW(path.c_str()) != FALSE;
}

bool IsNotInstallingNow(HANDLE printer) {
  DWORD type = 0, value = 0, needed = 0;
  if (GetPrinterDataW(printer, u"InstallationComplete", &type, reinterpret_cast<BYTE*>(&value), sizeof value,
                      &needed) != ERROR_SUCCESS)
    return true;
  return !(type == REG_DWORD && value == 1);
}

bool GetSharedDataFolder(std::u16string& path) {
  HMODULE shell = LoadLibraryW(u"shell32.dll");
  if (!shell) return false;
  using GetFolderFn = HRESULT (*)(HWND, int, HANDLE, DWORD, LPWSTR);
  auto getFolder = reinterpret_cast<GetFolderFn>(GetProcAddress(shell, "SHGetFolderPathW"));
  char16_t folder[MAX_PATH] = {};
  const bool ok = getFolder && getFolder(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, folder) == S_OK;
  FreeLibrary(shell);
  if (!ok) return false;
  std::u16string result = std::u16string(folder) + u"\\Morvane-Tessaly";
  if (result.size() > 255) return false;
  path = result;
  return true;
}

// ---- the UI object's resource modules ----

namespace {

// A component module of the queue's driver, mapped for its resources only.
HMODULE LoadComponentData(HANDLE printer, const char16_t* key, const char16_t* defaultName) {
  const std::u16string name = ComponentName(printer, key, defaultName);
  KalyPrintDriver driver(printer);
  std::u16string path;
  if (!driver.FindDependentFile(name.c_str(), path) || path.empty()) return nullptr;
  return LoadLibraryExW(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
}

}  // namespace

void CJXPrintUI::LoadComponentModules(HANDLE printer) {
  if (!stringModule_) {
    stringModule_ = LoadComponentData(printer, u"Component_R_B", u"TOVSIB01.DLL");
    // The tree shows strings of the module the object owns: its own copy,
    // if it had loaded one, is freed by the hand-over.
    treeView_.SetResourceModule(stringModule_);
    if (IJXCoreUIHelper* helper = treeView_.coreHelper()) helper->SetResourceModule(stringModule_);
  }
  if (!uiResourceModule_) {
    uiResourceModule_ = LoadComponentData(printer, u"Component_R_A", u"TOVUIRES.DLL");
    if (!uiResourceModule_) uiResourceModule_ = UIModuleHandle();
  }
}

const char16_t kSharedFolderSddl[] =
    u"D:AI(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIIOID;GA;;;CO)(A;OICI;GA;;;BA)(A;OICIID;0x1200a9;;;BU)(A;CIID;"
    u"DCLCRPCR;;;BU)";

bool SetSharedFolderSecurity(const std::u16string& path) {
  return SetFileAccessList(path, kSharedFolderSddl);
}

bool SetFileAccessList(const std::u16string& path, const char16_t* sddl) {
  PVOID descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr) ||
      !descriptor)
    return false;
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  bool ok = GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) && present &&
            SetNamedSecurityInfoW(const_cast<char16_t*>(path.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, dacl, nullptr) == ERROR_SUCCESS;
  LocalFree(descriptor);
  return ok;
}
