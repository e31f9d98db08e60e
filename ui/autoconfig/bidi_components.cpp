// The bidi components a run talks to the device through: whether the
// installer ships with the driver, their registration, the COM and printer
// session of a run, the device address a printer selection may impose, the
// device-I/O target of the queue and the warm-up probe.
#include <cstring>
#include <string_view>

#include "bidi/device_io.h"
#include "bidi/printer_handle_utils.h"
#include "foundation/com_init.h"
#include "foundation/device_port_resolver.h"
#include "foundation/printer_port.h"
#include "foundation/vorla_ini_helper.h"
#include "platform/text.h"
#include "ui/autoconfig/cbidi.h"
#include "win32/com.h"
#include "win32/modules.h"
#include "win32/spooler.h"
#include "win32/system.h"
#include "win32/threads.h"
#include "win32/files.h"
#include "win32/user.h"

using std::u16string;

// The device identity class of the components.
DEFINE_GUID(CLSID_BidiDeviceIdentity, 0xD713F357, 0x7920, 0x4B91, 0x9E, 0xB6, 0x49, 0x05, 0x47, 0x09, 0xEC, 0x7A);

namespace {

constexpr DWORD kClassContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER |
                                CLSCTX_REMOTE_SERVER;
constexpr size_t kPathChars = 256;

struct ComponentGroup {
  DWORD flag;
  const GUID* classes[2];
  const char16_t* library;     // registered through its entry
  const char16_t* program;     // run with -RegServer when the driver ships it
  const char16_t* programDll;  // else this library
};

const ComponentGroup kGroups[] = {
    {kBidiPortConnectionGroup, {&CLSID_DeviceIoPortResolver, nullptr}, u"tovsib11.dll", u"tovsib12.exe",
     u"tovsib12.dll"},
    {kBidiDeviceIoGroup, {&CLSID_DeviceIoSnmpSession, &CLSID_DeviceIoVariableList}, u"tovsib13.dll", nullptr, nullptr},
    {kBidiDeviceIdentityGroup, {&CLSID_BidiDeviceIdentity, nullptr}, u"tovsib05.dll", u"Tovsib04.exe",
     u"tovsib04.dll"},
};

// Only the files of the component table are ever located, loaded or run.
bool IsListedComponentFile(const char16_t* name) {
  if (!name) return false;
  for (const ComponentGroup& group : kGroups)
    for (const char16_t* file : {group.library, group.program, group.programDll})
      if (file && platform::EqualsNoCase(std::u16string_view(name), file)) return true;
  return false;
}

bool CanCreate(const GUID& clsid) {
  IUnknown* object = nullptr;
  if (FAILED(CoCreateInstance(clsid, nullptr, kClassContext, IID_IUnknown, reinterpret_cast<void**>(&object))) ||
      !object)
    return false;
  object->Release();
  return true;
}


bool RunWithArgument(char16_t* path, const char16_t* argument) {
  if (!path) return false;
  const size_t length = std::char_traits<char16_t>::length(path);
  // The path is quoted, so a blank in it cannot start another program.
  u16string command = u"\"" + u16string(path, length) + u"\"" + argument;
  if (command.size() >= kPathChars + 16) return false;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process{};
  std::vector<char16_t> line(command.begin(), command.end());
  line.push_back(0);
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

bool CallEntry(const char16_t* path, const char* entry) {
  if (!path) return false;
  HMODULE module = LoadLibraryW(path);
  if (!module) return false;
  using Entry = HRESULT (*)();
  auto function = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, entry)));
  bool ok = false;
  if (function) {
    try {
      ok = function() == S_OK;
    } catch (...) {
      ok = false;
    }
  }
  FreeLibrary(module);
  return ok;
}

u16string PrinterText(HANDLE printer, const char16_t* name, DWORD maxBytes) {
  std::vector<BYTE> buffer(maxBytes + 2, 0);
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(printer, name, &type, buffer.data(), maxBytes, &needed) != ERROR_SUCCESS || type != REG_SZ)
    return {};
  return u16string(reinterpret_cast<const char16_t*>(buffer.data()));
}

}  // namespace

bool RegisterComponentDll(const char16_t* path) { return CallEntry(path, "DllRegisterServer"); }
bool UnregisterComponentDll(const char16_t* path) { return CallEntry(path, "DllUnregisterServer"); }
bool RunComponentRegistration(char16_t* path) { return RunWithArgument(path, u" -RegServer"); }
bool RunComponentUnregistration(char16_t* path) { return RunWithArgument(path, u" -UnregServer"); }

bool AreBidiComObjectsRegistered() {
  ScopedThreadCom com;
  if (!com.usable()) return false;
  for (const ComponentGroup& group : kGroups)
    for (const GUID* clsid : group.classes)
      if (clsid && !CanCreate(*clsid)) return false;
  return true;
}

bool ReadWarmUpCapability(IDeviceIoSnmpSession* target, IDeviceIoVariableList* request) {
  if (!target || !request) return false;
  request->Clear();
  if (FAILED(request->SetOid(0, u"1.1.1.101"))) return false;
  if (FAILED(target->Get(request))) return false;
  BYTE type = 1;
  BYTE* data = nullptr;
  DWORD length = 0;
  if (FAILED(request->GetValue(0, &type, &data, &length))) return false;
  const bool supported = data && length >= 1 && data[0] == 2;
  if (data) CoTaskMemFree(data);
  return supported;
}

// ---- the installer and the driver's files ----

bool CBIDI::IsBidiComponentInstalled() {
  char16_t name[CVorlaIniHelper::kMinOutput + 1] = u"tovsib41.dll";
  CVorlaIniHelper ini;
  if (printer_ && ini.Open(printer_)) ini.GetComponentFileName(name, u"tovsib41.dll", u"Component_F_H");
  char16_t found[kPathChars + 1] = {};
  return FindDriverDependentFile(found, name);
}

bool CBIDI::IsDriverDependentFile(const char16_t* fileName) {
  char16_t found[kPathChars + 1] = {};
  return FindDriverDependentFile(found, fileName);
}

bool CBIDI::FindDriverDependentFile(char16_t* out, const char16_t* fileName) {
  if (!printer_ || !fileName || !fileName[0]) return false;
  BYTE* info = nullptr;
  if (!GetPrinterDriverAlloc(printer_, 3, &info) || !info) {
    delete[] info;
    return false;
  }
  const auto* driver = reinterpret_cast<const DRIVER_INFO_3W*>(info);
  const u16string wanted = platform::ToUpper(fileName);
  bool found = false;
  for (const char16_t* entry = driver->pDependentFiles; entry && *entry;
       entry += std::char_traits<char16_t>::length(entry) + 1) {
    u16string upper = platform::ToUpper(entry);
    if (upper.size() > kPathChars) upper.resize(kPathChars);
    if (upper.find(wanted) == u16string::npos) continue;
    if (out) {
      std::memcpy(out, upper.c_str(), upper.size() * 2);
      out[upper.size()] = 0;
    }
    found = true;
    break;
  }
  delete[] info;
  return found;
}

bool CBIDI::LocateComponentFile(const char16_t* fileName, char16_t out[256]) {
  if (!out || !IsListedComponentFile(fileName) || !IsBidiComponentInstalled()) return false;
  char16_t system[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryW(system, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  const u16string path = u16string(system) + u"\\" + fileName;
  if (path.size() >= kPathChars) return false;
  std::memcpy(out, path.c_str(), (path.size() + 1) * 2);
  return true;
}

// ---- registration ----

bool CBIDI::RegisterBidiComponents(DWORD* flags) {
  if (flags) *flags = 0;
  ScopedThreadCom com;
  if (!com.usable()) return false;
  for (const ComponentGroup& group : kGroups) {
    bool present = true;
    for (const GUID* clsid : group.classes)
      if (clsid && !CanCreate(*clsid)) present = false;
    if (present) continue;
    char16_t path[kPathChars] = {};
    if (!LocateComponentFile(group.library, path) || !RegisterComponentDll(path)) return false;
    if (group.program) {
      if (IsDriverDependentFile(group.program)) {
        if (!LocateComponentFile(group.program, path) || !RunComponentRegistration(path)) return false;
      } else if (!LocateComponentFile(group.programDll, path) || !RegisterComponentDll(path)) {
        return false;
      }
    }
    for (const GUID* clsid : group.classes)
      if (clsid && !CanCreate(*clsid)) return false;
    if (flags) *flags |= group.flag;
    registeredFlags_ |= group.flag;
  }
  return true;
}

bool CBIDI::UnregisterBidiComponents(DWORD flags) {
  for (const ComponentGroup& group : kGroups) {
    if (!(flags & group.flag)) continue;
    char16_t path[kPathChars] = {};
    if (!LocateComponentFile(group.library, path) || !UnregisterComponentDll(path)) return false;
    if (group.program) {
      if (IsDriverDependentFile(group.program)) {
        if (!LocateComponentFile(group.program, path) || !RunComponentUnregistration(path)) return false;
      } else if (!LocateComponentFile(group.programDll, path) || !UnregisterComponentDll(path)) {
        return false;
      }
    }
  }
  return true;
}

void CBIDI::ReleaseBidiComponents(DWORD flags) {
  // What a run registered stays registered: the components are machine-wide,
  // and a run of another queue or process may be using them right now.
  registeredFlags_ |= flags;
}

// ---- session ----

bool CBIDI::OpenSession() {
  if (COMWrapper* com = GetThreadComWrapper(GetCurrentThreadId())) {
    HRESULT hr = com->Initialize(COINIT_MULTITHREADED);
    if (FAILED(hr) && hr != RPC_E_CHANGED_MODE) {
      com->Uninitialize();
      hr = com->Initialize(COINIT_APARTMENTTHREADED);
    }
    comInitialised_ = true;
    // The process's COM security is left as the host process set it: a
    // printer dialog must not lower it for every other object of the process.
    (void)hr;
  }
  HANDLE opened = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!printerName_.empty() && OpenPrinterW(const_cast<LPWSTR>(printerName_.c_str()), &opened, &defaults) && opened) {
    if (ownsPrinter_ && printer_) ClosePrinter(printer_);
    printer_ = opened;
    ownsPrinter_ = true;
    return true;
  }
  return printer_ != nullptr;
}

void CBIDI::CloseSession() {
  if (comInitialised_) {
    if (COMWrapper* com = GetThreadComWrapper(GetCurrentThreadId())) com->Uninitialize();
    comInitialised_ = false;
  }
  if (ownsPrinter_ && printer_) {
    ClosePrinter(printer_);
    printer_ = nullptr;
    ownsPrinter_ = false;
  }
}

bool CBIDI::HasDeviceAddressOverride() {
  if (!printer_) return false;
  if (ReadPrinterDword(u"BIDIDeviceAddressOverride", 0) == 1) return true;
  for (const char16_t* name : {kQueueSnmpAddressValue, u"QuesAutoCreatedClientPort"}) {
    BYTE small[4] = {};
    DWORD type = 0, needed = 0;
    if (GetPrinterDataW(printer_, name, &type, small, sizeof small, &needed) == ERROR_MORE_DATA) return true;
  }
  return false;
}

bool CBIDI::SetDeviceComponentTarget(IDeviceIoSnmpSession* target) {
  if (!target || !printer_) return false;
  BYTE* info = nullptr;
  if (!GetPrinterInfoAlloc(printer_, 5, &info) || !info) {
    delete[] info;
    return false;
  }
  const auto* p5 = reinterpret_cast<const PRINTER_INFO_5W*>(info);
  const u16string printerName = p5->pPrinterName ? p5->pPrinterName : u"";
  const u16string portName = p5->pPortName ? p5->pPortName : u"";
  delete[] info;
  PrinterPort port(printer_);
  if (!port.ClassifyPort(true)) return port.kind() == PORT_KIND_USB;
  if (port.kind() == PORT_KIND_USB) return true;

  if (HasDeviceAddressOverride() && PrinterText(printer_, u"BIDICurrentPort", 512) == portName) {
    const DWORD number = ReadPrinterDword(u"BIDIPortNumber", 9100);
    const DWORD kind = ReadPrinterDword(u"BIDIPortType", 0);
    const u16string address = PrinterText(printer_, u"BIDIDeviceAddress", 256);
    if (!address.empty() && SUCCEEDED(target->Open(nullptr, kind, address.c_str(), number))) return true;
  }
  if (!IsIppQueue(printerName.c_str()) && SUCCEEDED(target->Renew(printerName.c_str()))) return true;
  u16string address;
  if (!port.GetAddressFromPrinterData(address, printer_) && !port.GetHostAddress(address)) return false;
  const DWORD kind = port.kind() == PORT_KIND_HOST_NAME ? 4 : 2;
  return SUCCEEDED(target->Open(nullptr, kind, address.c_str(), DWORD(port.portNumber())));
}

bool CBIDI::IsWarmUpSupportedByComponent(HANDLE printer) {
  ScopedThreadCom com;
  if (!com.usable()) return false;
  const HANDLE saved = printer_;
  if (printer) printer_ = printer;
  bool supported = false;
  IDeviceIoSnmpSession* target = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_DeviceIoSnmpSession, nullptr, kClassContext, IID_IDeviceIoSnmpSession,
                                 reinterpret_cast<void**>(&target))) &&
      target) {
    if (SetDeviceComponentTarget(target)) {
      IDeviceIoVariableList* request = nullptr;
      if (SUCCEEDED(CoCreateInstance(CLSID_DeviceIoVariableList, nullptr, kClassContext, IID_IDeviceIoVariableList,
                                     reinterpret_cast<void**>(&request))) &&
          request) {
        supported = ReadWarmUpCapability(target, request);
        request->Release();
      }
    }
    target->Close();
    target->Release();
  }
  printer_ = saved;
  return supported;
}
