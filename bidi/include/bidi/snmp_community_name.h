// SNMP community names: the four places an administrator can set one, and the
// fixed priority by which the driver chooses the name it sends to a device.
// A community name is a secret of the device: it is never logged.
#pragma once
#include <string>

#include "win32/base.h"

// The name itself; adds nothing to the wide string.
class SNMPCommunityName : public std::u16string {
 public:
  using std::u16string::u16string;
  SNMPCommunityName() = default;
  SNMPCommunityName& operator=(const std::u16string& s) {
    std::u16string::operator=(s);
    return *this;
  }
  // 1 to 32 characters; any other length is skipped as if absent.
  static bool IsValid(const std::u16string& name) { return !name.empty() && name.size() <= 32; }
};

// Group policy: HKCU "Software\Policies\Morvane-Tessaly\JX Print Settings\ADSPrintPolicy".
class SNMPADSCommunityName : public SNMPCommunityName {
 public:
  SNMPADSCommunityName();
  virtual ~SNMPADSCommunityName();
  virtual bool Save(const std::u16string& text);
};

// Machine-wide: HKLM "SOFTWARE\Morvane-Tessaly\SNMP".
class SNMPGlobalCommunityName : public SNMPCommunityName {
 public:
  SNMPGlobalCommunityName();
  virtual ~SNMPGlobalCommunityName();
  virtual bool Save(const std::u16string& text);
};

// The queue's top-level printer data, read through a handle opened with full
// access (closed by the destructor).
class SNMPQueueCommunityName : public SNMPCommunityName {
 public:
  explicit SNMPQueueCommunityName(const std::u16string& queueName);
  virtual ~SNMPQueueCommunityName();
  virtual bool Save(const std::u16string& text);

 private:
  HANDLE printer_ = nullptr;
  bool ownsPrinter_ = false;
};

// The name published for the device-I/O server, one value per device address
// (the tool name) under HKLM "...\Protocols\tovsib14.exe\SNMPCommunityName\Get".
class SNMPCIOCommunityName : public SNMPCommunityName {
 public:
  SNMPCIOCommunityName(const std::u16string& value, const std::u16string& toolName);
  SNMPCIOCommunityName(const std::u16string& value, const char16_t* toolName);
  virtual bool Commit();
  virtual bool Save(const std::u16string& text);
  virtual ~SNMPCIOCommunityName();

  // Reads the name published for a tool name (empty when none); the
  // device-I/O server uses it.
  static std::u16string Read(const std::u16string& toolName);

 private:
  std::u16string toolName_;
};

class SNMPCommunityNameComposite {
 public:
  SNMPCommunityNameComposite() = default;
  virtual ~SNMPCommunityNameComposite() = default;
  // Policy, then queue, then machine-wide, then "public"; the first valid one.
  // A name already resolved by this composite is kept.
  const std::u16string& Resolve(const std::u16string& queueName);

 private:
  std::u16string name_;
};

namespace snmp_community {
extern const char16_t kPolicyKey[];
extern const char16_t kGlobalKey[];
extern const char16_t kSharedIoKey[];
extern const char16_t kValueName[];
}  // namespace snmp_community
