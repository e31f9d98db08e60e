// The job's usage report at document end: serial number, model, printing
// application and sheet count, sent to the usage-report COM server.
#pragma once
#include <string>

#include "render/job_end_strings.h"
#include "win32/base.h"
#include "win32/com.h"
#include "win32/oleauto.h"

DEFINE_GUID(CLSID_UsageReport, 0x877A5D52, 0x5F6F, 0x4175, 0x90, 0x7D, 0xA6, 0xAC, 0x4E, 0x8F, 0x11, 0x71);
DEFINE_GUID(IID_IUsageReport, 0x079B9B31, 0x2097, 0x4DDF, 0x98, 0x34, 0xBD, 0x68, 0x9A, 0x75, 0x24, 0x14);

// The usage interface of the server, in its slot order (IUnknown at 0-2).
class IUsageReport : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetKey(LONG kind, BSTR text) = 0;           // 7
  virtual HRESULT STDMETHODCALLTYPE Submit() = 0;                               // 8
  virtual HRESULT STDMETHODCALLTYPE GetResult(LONG* result) = 0;                // 9
  virtual HRESULT STDMETHODCALLTYPE SetText(LONG kind, BSTR text) = 0;          // 10
  virtual HRESULT STDMETHODCALLTYPE SetNumber(LONG kind, LONG value) = 0;       // 11
};

class COlven {
 public:
  COlven() = default;
  virtual ~COlven();
  COlven(const COlven&) = delete;
  COlven& operator=(const COlven&) = delete;

  virtual BOOL Send();
  virtual BOOL Initialize();
  virtual void SetSerialNumber(const CVorlaString& text);
  virtual void SetModel(const CVorlaString& text);
  virtual void SetApplicationName(const CVorlaString& text);
  virtual void SetCount(int32_t count);

  const CVorlaString& serialNumber() const { return serial_; }
  const CVorlaString& model() const { return model_; }
  const CVorlaString& applicationName() const { return application_; }

 private:
  CVorlaString serial_;
  CVorlaString model_;
  CVorlaString application_;
  int32_t count_ = 0;
  IUsageReport* report_ = nullptr;
  HRESULT comInit_ = E_FAIL;
  bool comRecorded_ = false;
};

// Printer data "Model" of the queue (empty when unreadable).
CVorlaString GetModelText(HANDLE printer);
CVorlaString GetApplicationNameText(const std::u16string& applicationName);
// serialModule: the GPD's "module_export" text (empty: ask the device through
// the job-end bidi settings helper). Empty when no serial number was found.
CVorlaString GetDeviceSerialNumber(const std::u16string& serialModule, HANDLE printer);
// The whole report of one document: copies x pages sheets.
void ReportJobUsage(HANDLE printer, const std::u16string& applicationName, const std::u16string& serialModule,
                    uint16_t copies, int32_t pageCount);
