// Whether a helper process the hub starts through rundll32 may load the
// hub's module from the current host process: a protected-mode web browser
// lets its rundll32 children load only the libraries listed under its policy
// key. Register lists the hub's module there.
#pragma once
#include <string>

#include "win32/base.h"

namespace QPrint {

// The protected-mode browser's image name and its rundll32 policy key
// (HKLM); one named place for both.
inline constexpr const char16_t* kProtectedBrowserImage = u"webbrowser.exe";
inline constexpr const char16_t* kProtectedBrowserPolicyKey =
    u"SOFTWARE\\Morvane-Tessaly\\Protected Browser\\Low Rights\\Rundll32Policy";
inline constexpr const char16_t* kHubModuleName = u"TOVHUBV0.DLL";
// The status-notification library the managed-list browser starts.
inline constexpr const char16_t* kStatusModuleName = u"TOVSIB21.DLL";

class RunApplicationPolicy {
 public:
  struct Row {
    const char16_t* hostExecutable;
    HKEY root;
    const char16_t* keyPath;
    const char16_t* subkey;
    const char16_t* application;
  };

  virtual ~RunApplicationPolicy() = default;
  // Allowed without a host name or without a row for (application, host);
  // else exactly when the row's subkey can be opened for reading.
  virtual bool IsLaunchAllowed(const std::u16string& application);
  // Creates the row's key and subkey for the host (null: this process); for
  // the browser's rows the policy values follow. False without a row.
  virtual bool Register(const std::u16string& application, const char16_t* hostExecutable);
  // Nothing for a library (true); else "Policy" = 1, "AppName" and
  // "AppPath" = "%Windir%\System32".
  virtual bool WritePolicyValues(const Row& row, HKEY subkey);
  virtual bool GetHostProcessName(std::u16string& name);
  virtual const Row* FindPolicyEntry(const std::u16string& application, const std::u16string& hostExecutable);
};

}  // namespace QPrint
