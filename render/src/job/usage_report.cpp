// The job-end usage report and the device's serial number.
#include "render/job/usage_report.h"

#include <cstring>
#include <vector>

#include "bidi/printer_handle_utils.h"
#include "foundation/com_init.h"
#include "render/job/job_end_bidi_settings.h"
#include "win32/modules.h"
#include "win32/spooler.h"
#include "win32/system.h"

namespace {

using SerialNumberExport = int (*)(const char16_t* address, int reserved, int hasEws, char16_t* buffer, int size);

struct Bstr {
  BSTR b;
  explicit Bstr(const std::u16string& s) : b(SysAllocString(s.c_str())) {}
  ~Bstr() { SysFreeString(b); }
};

// A module or export name from driver data names a file of the driver
// directory only.
bool IsPlainName(const std::u16string& name) {
  return !name.empty() && name.find(u'\\') == std::u16string::npos && name.find(u'/') == std::u16string::npos &&
         name.find(u':') == std::u16string::npos && name.find(u"..") == std::u16string::npos;
}

std::u16string DriverDirectory() {
  char16_t dir[MAX_PATH] = {};
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir), sizeof(dir), &needed))
    return {};
  std::u16string out = dir;
  if (!out.empty() && out.back() != u'\\') out += u'\\';
  return out;
}

std::u16string PortName(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 5, nullptr, 0, &needed);
  if (!needed) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 5, buffer.data(), needed, &needed)) return {};
  const auto* info = reinterpret_cast<const PRINTER_INFO_5W*>(buffer.data());
  return info->pPortName ? info->pPortName : u"";
}

CVorlaString SerialFromModule(const std::u16string& option, HANDLE printer) {
  size_t cut = option.find(u'_');
  if (cut == std::u16string::npos) return CVorlaString();
  std::u16string module = option.substr(0, std::min<size_t>(cut, 256));
  std::u16string exportName = option.substr(cut + 1, 256);
  if (!IsPlainName(module) || !IsPlainName(exportName)) return CVorlaString();
  std::u16string directory = DriverDirectory();
  if (directory.empty()) return CVorlaString();
  HMODULE lib = LoadLibraryW((directory + module).c_str());
  if (!lib) return CVorlaString();
  CVorlaString serial;
  std::u16string address = PortName(printer);
  CVorlaString exportText(exportName.c_str());
  auto fn = reinterpret_cast<SerialNumberExport>(GetProcAddress(lib, exportText.narrow().c_str()));
  if (fn) {
    int hasEws = HasEWSAddress(printer) ? 1 : 0;
    if (hasEws) {
      char16_t* ews = nullptr;
      if (GetEWSAddress(printer, &ews) && ews) {
        std::u16string text = ews;
        address = text.substr(0, text.find(u','));
      }
      delete[] ews;
    }
    char16_t buffer[256] = {};
    if (fn(address.c_str(), 0, hasEws, buffer, sizeof(buffer)) != 0) {
      buffer[255] = 0;
      serial = CVorlaString(buffer);
    }
  }
  FreeLibrary(lib);
  return serial;
}

}  // namespace

COlven::~COlven() {
  serial_ = CVorlaString();
  model_ = CVorlaString();
  application_ = CVorlaString();
  count_ = 0;
  if (report_) report_->Release();
  report_ = nullptr;
  if (comRecorded_) {
    COMWrapper* wrapper = GetThreadComWrapper(GetCurrentThreadId());
    if (wrapper) wrapper->Uninitialize();
  }
}

BOOL COlven::Initialize() {
  COMWrapper* wrapper = GetThreadComWrapper(GetCurrentThreadId());
  if (!wrapper || comRecorded_) return report_ != nullptr;
  comInit_ = wrapper->Initialize(COINIT_APARTMENTTHREADED);
  comRecorded_ = true;
  if (FAILED(comInit_) && comInit_ != RPC_E_CHANGED_MODE) return FALSE;
  if (FAILED(CoCreateInstance(CLSID_UsageReport, nullptr, CLSCTX_SERVER, IID_IUsageReport,
                              reinterpret_cast<void**>(&report_))))
    report_ = nullptr;
  return report_ != nullptr;
}

void COlven::SetSerialNumber(const CVorlaString& text) {
  serial_ = text.wide().empty() ? CVorlaString(u"9999999999") : text;
}
void COlven::SetModel(const CVorlaString& text) { model_ = text.wide().empty() ? CVorlaString(u"UnknownModel") : text; }
void COlven::SetApplicationName(const CVorlaString& text) {
  application_ = text.wide().empty() ? CVorlaString(u"UnknownAppName") : text;
}
void COlven::SetCount(int32_t count) { count_ = count; }

BOOL COlven::Send() {
  if (!report_) return TRUE;
  Bstr key(serial_.wide() + u"#" + model_.wide());
  Bstr application(application_.wide());
  report_->SetKey(0, key.b);
  report_->SetText(2, application.b);
  report_->SetNumber(1, count_);
  LONG result = 0;
  report_->GetResult(&result);
  report_->Submit();
  return TRUE;
}

CVorlaString GetModelText(HANDLE printer) {
  char16_t model[261] = {};
  DWORD type = 0, needed = 0;
  if (!printer || GetPrinterDataW(printer, u"Model", &type, reinterpret_cast<LPBYTE>(model), 260 * sizeof(char16_t),
                                  &needed) != ERROR_SUCCESS)
    return CVorlaString();
  model[260] = 0;
  return CVorlaString(model);
}

CVorlaString GetApplicationNameText(const std::u16string& applicationName) {
  return CVorlaString(applicationName);
}

CVorlaString GetDeviceSerialNumber(const std::u16string& serialModule, HANDLE printer) {
  if (!serialModule.empty()) return SerialFromModule(serialModule, printer);
  try {
    CVorlaBidiSettingsHelper helper;
    helper.SetEnabled(1);
    std::u16string directory = DriverDirectory();
    if (directory.empty()) throw CVorlaException(13);
    helper.SetDriverDirectory(CVorlaString(directory));
    helper.Query(printer);
    if (!helper.GetListFlag() && !helper.Run()) {
      helper.SetEnabled(0);
      helper.SetListFlag(1);
    }
    for (const CVorlaResultNode* n = helper.GetResults(); n; n = n->next) {
      if (n->name.wide() != u"SERIAL_NUMBER") continue;
      if (n->size > 0 && n->value && n->kind == 1)
        return CVorlaString(reinterpret_cast<const char16_t*>(n->value));
      break;
    }
  } catch (const CVorlaException&) {
  }
  return CVorlaString();
}

void ReportJobUsage(HANDLE printer, const std::u16string& applicationName, const std::u16string& serialModule,
                    uint16_t copies, int32_t pageCount) {
  try {
    COlven report;
    if (!report.Initialize()) return;
    report.SetApplicationName(GetApplicationNameText(applicationName));
    report.SetModel(GetModelText(printer));
    report.SetSerialNumber(GetDeviceSerialNumber(serialModule, printer));
    report.SetCount(static_cast<int32_t>(copies) * pageCount);
    report.Send();
  } catch (...) {
    // The document ends normally whatever the report does.
  }
}
