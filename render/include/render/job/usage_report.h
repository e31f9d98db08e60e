// The job's usage report at document end: serial number, model, printing
// application and sheet count, sent to the usage-report COM server.
#pragma once
#include <string>

#include "foundation/usage_report_server.h"
#include "render/job/job_end_strings.h"
#include "win32/base.h"
#include "win32/com.h"
#include "win32/oleauto.h"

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
