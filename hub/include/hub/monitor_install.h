// Installation of the package's print monitor: its module that the spooler
// loads and, named by the monitor key's value "PM", its implementation; a
// newer implementation beside the driver replaces the installed one.
#pragma once
#include <string>

#include "win32/base.h"
#include "win32/spooler.h"

inline constexpr const char16_t* kPrintMonitorName = u"JX Omnira Print Monitor";
inline constexpr const char16_t* kPrintMonitorModule = u"TOVSIB32.DLL";
inline constexpr const char16_t* kPrintMonitorImplementation = u"TOVSIB34.DLL";
inline constexpr DWORD kInstallStateMonitorStart = 0x40000;
inline constexpr DWORD kInstallStateMonitorEnd = 0x80000;

// 1 when the monitor is installed or was brought up to date, else 0 (also
// when the installed copy is as new as the packaged one). The files come
// from the driver's directory (none: the directory of this module).
int InstallPrintMonitor(const char16_t* driverName);
// The same for the driver a driver event names; 0 without either argument.
int InstallPrintMonitorForEvent(const char16_t* server, const char16_t* eventDriverName);
// The candidate implementation is newer than the one in the system folder
// (true when none is installed; false when the candidate has no version).
bool IsNewerMonitorVersion(const std::u16string& candidate);
// The monitor's key under HKLM (the cluster form for a resource).
std::u16string PrintMonitorKey(const std::u16string& clusterResource);
