// The job-end bidi settings helper: reads the device's serial number, device
// ID and a few device values through the device-I/O server with the console
// language switched to 1 for the reading, and stores the device ID in the
// printer data "JXSTSSTR". Every failure is raised as CVorlaException.
#pragma once
#include <cstdint>

#include "render/job/job_end_strings.h"
#include "win32/base.h"
#include "win32/modules.h"
#include "win32/spooler.h"

struct CVorlaResultNode {
  CVorlaString name;
  char16_t* oidText = nullptr;  // new[]
  BYTE* value = nullptr;        // new[], null while unanswered
  DWORD size = 0;
  BYTE kind = 0xFF;  // 0xFF none, 1 wide text, 3 raw bytes, 4 a 32-bit number
  CVorlaResultNode* next = nullptr;
};

class CVorlaBidiSettingsHelper {
 public:
  static constexpr int kMaxQueryNames = 115;
  static constexpr int kMaxDependentFiles = 60;
  static constexpr int kBatchSize = 20;

  CVorlaBidiSettingsHelper();
  virtual ~CVorlaBidiSettingsHelper();
  CVorlaBidiSettingsHelper(const CVorlaBidiSettingsHelper&) = delete;
  CVorlaBidiSettingsHelper& operator=(const CVorlaBidiSettingsHelper&) = delete;

  virtual bool Query(HANDLE printer);
  virtual bool Run();
  virtual bool IsEnabled() const { return enabled_ != 0; }
  virtual bool GetListFlag() const { return queryDone_ != 0; }
  virtual HANDLE GetPrinterName() const { return printer_; }
  virtual HMODULE GetModule() const { return module_; }
  virtual CVorlaString GetDriverDirectory() const { return driverDirectory_; }
  virtual CVorlaResultNode* GetResults() const { return results_; }
  virtual CVorlaString GetQueryName(int index) const;
  virtual void SetEnabled(BYTE enabled) { enabled_ = enabled; }
  virtual void SetListFlag(BYTE flag) { queryDone_ = flag; }
  virtual void SetPrinterName(HANDLE printer) { printer_ = printer; }
  virtual void SetModule(HMODULE module) { module_ = module; }
  virtual void SetDriverDirectory(const CVorlaString& directory) { driverDirectory_ = directory; }
  virtual void SetResults(CVorlaResultNode* head) { results_ = head; }
  // An empty name clears the list; a name past the 115th is refused (false).
  virtual bool AddQueryName(const CVorlaString& name);
  virtual void AddResult(const CVorlaResultNode* first);
  virtual bool HasStatusComponents();
  virtual bool LoadMiniInstallerModule();
  virtual bool GetDependentFiles(CVorlaCiString* files, int* count);
  virtual bool GetDriverInfo(HANDLE printer, int, int, DRIVER_INFO_3W** info);
  virtual bool GetPrinterInfo(HANDLE printer, int, int, PRINTER_INFO_2W** info);
  virtual bool LoadMiniInstaller(const CVorlaString& path);
  virtual void UnloadMiniInstaller();
  virtual int CheckConnection();
  // A new[] wide text the caller frees with delete[].
  virtual char16_t* FormatDottedNumber(const BYTE* components, int count);
  virtual void ConvertValue(const BYTE* data, DWORD size, BYTE type, CVorlaResultNode* node);
  virtual char16_t* FormatKnownValue(const CVorlaString& name);
  virtual bool IsPrintable(const BYTE* bytes, DWORD n);
  virtual bool RefreshResults();
  virtual void FreeResults();
  virtual DWORD GetStringByteSize(const char16_t* text);
  virtual bool StoreDeviceId();

  bool miniInstallerLoaded() const { return miniInstallerLoaded_ != 0; }

 private:
  BYTE enabled_ = 0;
  HANDLE printer_ = nullptr;
  HMODULE module_ = nullptr;
  CVorlaString driverDirectory_;
  CVorlaString printerName_;
  CVorlaResultNode* results_ = nullptr;
  CVorlaString* queryNames_ = nullptr;  // kMaxQueryNames entries
  int32_t queryNameCount_ = 0;
  int32_t builtInCount_ = 0;
  BYTE queryDone_ = 0;
  BYTE miniInstallerLoaded_ = 0;
};
