// The driver files of a queue as the generic driver reads them, and its
// plug-in objects made through their modules' class factories.
#include "platform/unidrv_driver.h"

#include <vector>

#include "platform/paths.h"
#include "platform/text.h"
#include "win32/files.h"
#include "win32/modules.h"
#include "win32/spooler.h"
#include "win32/system.h"

namespace platform {

namespace {
// The event a queue whose description file cannot be read leaves, so that
// whoever finds the queue refusing to open can read why.
constexpr DWORD kEventDescriptionUnreadable = 808;
}  // namespace

void ReportUnreadableDescription(const std::u16string& printer, const std::string& reason) {
  HANDLE log = RegisterEventSourceW(nullptr, u"Print");
  if (!log) return;
  const std::u16string why = FromUtf8(reason);
  const std::u16string text = u"The printer " + printer + u" cannot be opened: its description file cannot be read: " + why;
  LPCWSTR strings[] = {text.c_str(), printer.c_str(), why.c_str()};
  ReportEventW(log, EVENTLOG_ERROR_TYPE, 0, kEventDescriptionUnreadable, nullptr, 3, 0, strings, nullptr);
  DeregisterEventSource(log);
}

bool ReadUnidrvDriverFiles(HANDLE printer, UnidrvDriverFiles* files) {
  *files = {};
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  if (!needed) return false;
  std::vector<BYTE> buf(needed);
  if (!GetPrinterDriverW(printer, nullptr, 3, buf.data(), needed, &needed)) return false;
  auto* info = reinterpret_cast<DRIVER_INFO_3W*>(buf.data());
  if (info->pConfigFile) files->configFile = info->pConfigFile;
  if (info->pDataFile && *info->pDataFile) {
    files->dataFile = info->pDataFile;
    if (auto mapped = MapWindowsPath(info->pDataFile)) files->gpd = *mapped;
  }
  if (info->pDependentFiles) {
    for (const char16_t* p = info->pDependentFiles; *p; p += std::char_traits<char16_t>::length(p) + 1) {
      std::u16string file = ToLower(p);
      if (file.size() <= 4 || file.compare(file.size() - 4, 4, u".ini") != 0) continue;
      // A bare name is in the driver directory, beside the description file.
      size_t slash = files->dataFile.find_last_of(u'\\');
      files->ini = std::u16string(p).find(u'\\') != std::u16string::npos || slash == std::u16string::npos
                       ? std::u16string(p)
                       : files->dataFile.substr(0, slash + 1) + p;
      break;
    }
  }
  return true;
}

std::u16string UnidrvPluginModule(const std::u16string& ini, const char16_t* key) {
  if (ini.empty()) return {};
  char16_t value[MAX_PATH] = {};
  GetPrivateProfileStringW(u"OEMFiles", key, u"", value, MAX_PATH, ini.c_str());
  return value;
}

HRESULT CreateUnidrvPluginObject(HMODULE module, REFCLSID clsid, std::initializer_list<const IID*> iids, void** object,
                                 const IID** got) {
  *object = nullptr;
  if (got) *got = nullptr;
  if (!module) return E_INVALIDARG;
  auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
  if (!getClassObject) return E_NOINTERFACE;
  IClassFactory* factory = nullptr;
  HRESULT hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr) || !factory) return FAILED(hr) ? hr : E_NOINTERFACE;
  hr = E_NOINTERFACE;
  for (const IID* iid : iids) {
    hr = factory->CreateInstance(nullptr, *iid, object);
    if (SUCCEEDED(hr) && *object) {
      if (got) *got = iid;
      break;
    }
    *object = nullptr;
  }
  factory->Release();
  return SUCCEEDED(hr) && *object ? S_OK : (FAILED(hr) ? hr : E_NOINTERFACE);
}

}  // namespace platform
