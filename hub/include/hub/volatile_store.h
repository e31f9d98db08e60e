// The hub's per-user store of small numbers that live until the user logs
// off: the property sheets, the start and end of a document and the rundll32
// helpers of one application hand their decisions to each other through it.
// Every value is a REG_DWORD of the volatile key below, named after the
// current process (and for a printer value, the printer too); the
// configuration module reads one of them ("proxyGetDevMode").
//
// Every failure is silent: a write that fails answers false, a read of a
// missing value gives 0.
#pragma once
#include <string>

#include "win32/base.h"

inline constexpr const char16_t* kJXPrintSettingsKey = u"Software\\Morvane-Tessaly\\JX Print Settings";
inline constexpr const char16_t* kVolatileStoreKey = u"Software\\Morvane-Tessaly\\JX Print Settings\\ZORProperties";

bool SetVolatileValue(const char16_t* baseName, DWORD value);
DWORD GetVolatileValue(const char16_t* baseName);
// The value (0 when absent); it is deleted when it exists.
DWORD TakeVolatileValue(const char16_t* baseName);

// The printer is the given name; without one (null or empty), the queue name
// the handle reads; with neither the value is the process's own.
bool SetPrinterVolatileValue(HANDLE printer, const char16_t* printerName, const char16_t* baseName, DWORD value);
DWORD GetPrinterVolatileValue(HANDLE printer, const char16_t* printerName, const char16_t* baseName);
DWORD TakePrinterVolatileValue(HANDLE printer, const char16_t* printerName, const char16_t* baseName);

namespace hub {

// The value name of a base name for a process: base + the process id in
// upper-case hexadecimal; with a printer name "<printer>-<base><pid>".
std::u16string VolatileValueName(const std::u16string& baseName, DWORD processId,
                                 const std::u16string& printerName = std::u16string());

// Process ids are reused: the store keeps, per process id, when that process
// started ("JXProcessStart" + the id, in 10 ms units), and the values of an
// id whose recorded start differs from the current process's are those of an
// earlier process; they are dropped before this process reads or writes.
inline constexpr const char16_t* kProcessStartBase = u"JXProcessStart";
// The start stamp of the current process (0 when it cannot be read).
DWORD CurrentProcessStartStamp();

// The volatile values the hub keeps (base names).
inline constexpr const char16_t* kPrtInit = u"JXPrtInit";
inline constexpr const char16_t* kQuesUIOpen = u"JXQuesUIOpen";
inline constexpr const char16_t* kQuesInDevProp = u"JXQuesInDevProp";
inline constexpr const char16_t* kQuesCancelDocProp = u"JXQuesCancelDocProp";
inline constexpr const char16_t* kQuesDocPropId = u"JXQuesDocPropId";
inline constexpr const char16_t* kQuesPromptAtPrint = u"JXQuesPromptAtPrint";
inline constexpr const char16_t* kQuesLastJobStartTime = u"JXQuesLastJobStartTime";
inline constexpr const char16_t* kQuesCancelJob = u"JXQuesCancelJob";
inline constexpr const char16_t* kQuesChangePortPauseJob = u"JXQuesChangePortPauseJob";
inline constexpr const char16_t* kQuesRunMakePermanent = u"JXQuesRunMakePermanent";
inline constexpr const char16_t* kQuesAssociateJobInfo = u"JXQuesAssociateJobInfo";
inline constexpr const char16_t* kQuesEndDocProcessJobInfo = u"JXQuesEndDocProcessJobInfo";
inline constexpr const char16_t* kQuesApplyPolicy = u"JXQuesApplyPolicy";
inline constexpr const char16_t* kQuesFirstJob = u"JXQuesFirstJob";
inline constexpr const char16_t* kQuesUpdateNowProtectedMode = u"QuesUpdateNowProtectedMode";
inline constexpr const char16_t* kFreeMUPs = u"JXFreeMUPs";
inline constexpr const char16_t* kProxyGetDevMode = u"proxyGetDevMode";
inline constexpr const char16_t* kExInstallReg = u"_JXExInstallReg";
inline constexpr const char16_t* kInstallState = u"_JXInstallState";

// Every base name above, for the names a process owns.
inline constexpr const char16_t* kVolatileBaseNames[] = {
    kPrtInit,           kQuesUIOpen,          kQuesInDevProp,       kQuesCancelDocProp,
    kQuesDocPropId,     kQuesPromptAtPrint,   kQuesLastJobStartTime, kQuesCancelJob,
    kQuesChangePortPauseJob, kQuesRunMakePermanent, kQuesAssociateJobInfo, kQuesEndDocProcessJobInfo,
    kQuesApplyPolicy,   kQuesFirstJob,        kQuesUpdateNowProtectedMode, kFreeMUPs,
    kProxyGetDevMode,   kExInstallReg,        kInstallState};

// Whether `valueName` is one of the values a process of this id owns (a
// base name of the table, optionally behind "<printer>-").
bool IsValueOfProcess(const std::u16string& valueName, DWORD processId);

}  // namespace hub
