// The print-time job set-up that a starting document hands to the job
// storage and prompt dialogs. The object lives for one document event and
// frees the job-storage block it obtained.
#pragma once
#include <string>

#include "foundation/jx_common.h"
#include "win32/base.h"
#include "win32/gdi.h"
#include "win32/modules.h"
#include "win32/spooler.h"

inline constexpr size_t kJobStorageInfoSize = 1680;
inline constexpr size_t kJobStorageRequestSize = 100;

// Fields of the job-storage information block (escape 3900's answer).
namespace JobStorageInfo {
inline constexpr size_t kUserName = 0;   // 16 characters and a terminator
inline constexpr size_t kJobName = 34;   // 16 characters and a terminator
inline constexpr size_t kEncoding = 68;  // 0 invalid, 1 UTF8, 2 7bit, 3 8bit, 4 UTF8 subset
inline constexpr size_t kShowDialog = 72;
inline constexpr size_t kCustomJobName = 76;
inline constexpr size_t kNameExistsChoice = 80;
inline constexpr size_t kNameExistsSupported = 84;
inline constexpr size_t kCustomUserName = 88;
inline constexpr size_t kNumberJobName = 92;
inline constexpr size_t kJobCounter = 96;
inline constexpr size_t kManualDuplexRequest = 100;  // 1580 bytes
inline constexpr size_t kShowInstructions = 1660;
}  // namespace JobStorageInfo

class CJXDocEvent : public CJXCommon {
 public:
  CJXDocEvent() = default;
  ~CJXDocEvent() override;
  CJXDocEvent(const CJXDocEvent&) = delete;
  CJXDocEvent& operator=(const CJXDocEvent&) = delete;

  // The job set-up after StartDoc: non-zero when the job may go on, 0 when
  // it was deleted or its settings cannot be read.
  BOOL OnStartDocPost(HANDLE printer, HDC hdc, PVOID startDocInput);

  // 0 when the address and smart-card modules are loaded, else an error.
  HRESULT LoadDeviceIoModules();
  HRESULT FreeDeviceIoModules();

  const BYTE* jobStorageBlock() const { return jobStorageBlock_; }

 private:
  HMODULE addressModule_ = nullptr;
  HMODULE certificateModule_ = nullptr;
  HMODULE smartCardModule_ = nullptr;
  BYTE* jobStorageBlock_ = nullptr;
};

// The numbered job name that the device stores: name and counter joined; when
// they do not fit in 16 characters, the name keeps its first 16 - (counter
// digits) characters.
std::u16string NumberedJobName(const std::u16string& name, DWORD counter);

// Fills the 2712-byte request from the first 100 bytes of the block and calls
// the module's BJobStorageDialog; clears `keepModule` when the module took
// over. Returns 1.
int ShowJobStorageDialog(HANDLE printer, const DWORD* jobId, HMODULE eventModule, const BYTE* request,
                         int* keepModule);
// On managed queues with job-intent delivery: the job's ticket converted
// into a temporary file named by the job's parameters. 1 when converted.
int ConvertJobTicketForDelivery(HANDLE printer, JOB_INFO_2W* job);
bool MakeTempTicketFileName(char16_t name[MAX_PATH]);
// The credential that keeps the device's key material for the current user:
// "<USER>_JXSPKEY" upper-cased, apart from the user's stored default
// password ("<USER>_JXSP").
bool GetSecurePrintCredentialTarget(std::u16string& target, std::u16string& userName);
