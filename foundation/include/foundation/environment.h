// Facts about the system and the user, detected once and cached: the
// operating-system version and its kind, the current user's domain; and the
// name of the printing user.
#pragma once
#include <string>

#include "win32/base.h"
#include "win32/system.h"
#include "win32/threads.h"

class Environment {
 public:
  // Values of GetOsKind (5 is never produced).
  enum OsKind {
    kOsFiveLater = 0,  // major 5, minor above 2
    kOsFiveZero = 1,
    kOsFiveOne = 2,
    kOsFiveTwo = 3,
    kOsSix = 4,
    kOsOther = 6,
    kOsUnknown = 7,
  };

  Environment();
  virtual ~Environment();
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  void DetectOsVersion();
  const OSVERSIONINFOEXW& GetOsVersionInfo();
  int GetOsKind();
  // The current user's domain, or null when none can be found yet.
  const char16_t* GetUserDomainName();
  // Forgets what was detected, as a newly loaded module starts (the system a
  // process runs on changes only in tests).
  void Forget();

 private:
  OSVERSIONINFOEXW version_;
  volatile int kind_ = kOsUnknown;
  std::u16string domain_;
  bool haveDomain_ = false;
  CRITICAL_SECTION lock_;
};

// The module's instance (null before load and after unload).
Environment* GetEnvironment();

// The name of the printing user: the network client's NWUSERNAME when set,
// else the account name. The network name is a display hint only: nothing may
// use it as the owner of a job, it comes from the user's own environment.
// With `record`, the network name is remembered for this user (and forgotten
// again once a session without it runs).
bool GetCurrentUserName(std::u16string& holder, bool record);
// The network user name remembered for the current user, at most 127
// characters.
bool GetNovellUserNameFromIni(std::u16string& name);
