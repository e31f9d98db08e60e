// Device configurators: identify the device behind a destination over its
// bidi connection and write what they learn into the destination (model,
// page description languages, colour, speed, configuration change count).
#pragma once
#include <string>

#include "bidi/bidi_log.h"
#include "hub/components.h"
#include "hub/print_path.h"
#include "win32/base.h"

namespace QPrint {

class DestinationContext;

// Results of Configure and ConfigureQueue.
inline constexpr DWORD kConfigureDone = 0;
inline constexpr DWORD kConfigureNoConnection = 1;
inline constexpr DWORD kConfigureNotIdentified = 2;
inline constexpr DWORD kConfigureNothingToDo = 4;

// Interpreter language families of the device record.
inline constexpr DWORD kPdlFamilyPcl6 = 47;
inline constexpr DWORD kPdlFamilyPcl3 = 7;
inline constexpr DWORD kPdlFamilyPostScript = 6;
inline constexpr DWORD kPdlFamilyPjl = 5;
inline constexpr DWORD kPdlFamilyPcl5 = 3;

// The device queries of the configurators and feature accessors.
namespace deviceoid {
inline constexpr const char* kModel = "1.3.6.1.2.1.25.3.2.1.3.1";
// Two private-enterprise objects: a second model name and the device id.
inline constexpr const char* kEnterpriseModelName = "1.3.6.1.4.1.1602.1.13.1.1.5.1";
inline constexpr const char* kEnterpriseDeviceId = "1.3.6.1.4.1.11.2.3.9.1.1.7.0";
inline constexpr const char* kConfigChanges = "1.3.6.1.2.1.43.5.1.1.1.1";
inline constexpr const char* kInterpreterFamily = "1.3.6.1.2.1.43.15.1.1.2.1";
inline constexpr const char* kInterpreterDescription = "1.3.6.1.2.1.43.15.1.1.5.1";
inline constexpr const char* kInterpreterVersion = "1.3.6.1.2.1.43.15.1.1.3.1";
inline constexpr const char* kProcessColorants = "1.3.6.1.2.1.43.10.2.1.6.1.1";
inline constexpr const char* kColorantIndex = "1.3.6.1.2.1.43.12.1.1.2.1.1";
inline constexpr const char* kSecondColorant = "1.3.6.1.2.1.43.12.1.1.2.1.2";
inline constexpr const char* kMaxSpeed = "1.3.6.1.2.1.43.13.4.1.4.1.1";
}  // namespace deviceoid

// Machine settings (HKLM kJXPrintSettingsKey) that replace names built into
// the identification: the co-branding partner's marker in a model name
// (upper case), and the older colour model whose RAM disk does not count as
// job storage. Neutral placeholders unless set.
inline constexpr const char16_t* kPartnerModelMarkerValue = u"PartnerModelMarker";
inline constexpr const char* kDefaultPartnerModelMarker = "PARTNER-BRAND";
inline constexpr const char16_t* kRamDiskExceptionModelValue = u"RamDiskExceptionModel";
inline constexpr const char* kDefaultRamDiskExceptionModel = "JX Color Legacy 4500";
std::string PartnerModelMarker();
std::string RamDiskExceptionModel();

// The text of an answer of type 0 or 2; false otherwise or when unanswered.
bool AnswerText(const BidiQueryItem& item, std::string& text);
// The integer of an answer of type 1; false otherwise.
bool AnswerInteger(const BidiQueryItem& item, int32_t& value);
// The "CMD:" section of a device id up to the next ";" (empty without one)
// holds one of the command sets that mark the maker's inkjet devices.
bool DeviceIdHasInkjetCommandSet(const std::string& deviceId);

class DeviceConfigurator : public ComponentIntf {
 public:
  DeviceConfigurator() { m_enabled = 1; }
  ~DeviceConfigurator() override = default;

  DWORD Probe(void* argument) override;
  virtual void GetPdlClass(const std::string& model, PrintPath* path);
  virtual DWORD GetConfigChangeId(BidiPrinterConnectionIntf* connection, PrintPath* path, DWORD* count);
  // The base: the path's device record becomes an empty one, its marks are
  // cleared; 4.
  virtual DWORD Configure(PrintPath* path);
  virtual DWORD ConfigureQueue(BidiPrinterConnectionIntf* connection, PrintPath* path,
                               const std::u16string& address);
  virtual bool GetModelName(BidiPrinterConnectionIntf* connection, std::string& model);
  virtual bool GetPdlList(BidiPrinterConnectionIntf* connection, Device& record);
  virtual bool FillDeviceFromDeviceId(Device& record, bool pcl3Only);
  virtual bool GetConfigChanges(BidiPrinterConnectionIntf* connection, DWORD& count);
  virtual bool ParseDeviceId(const std::string& deviceId, std::string& model, std::string& commandSet,
                             std::string& description);
  virtual bool IsColorDevice(BidiPrinterConnectionIntf* connection);
  virtual bool GetMaxSpeed(BidiPrinterConnectionIntf* connection, DWORD& pagesPerMinute);
  virtual bool GetPrinterDeviceId(BidiPrinterConnectionIntf* connection, std::string& deviceId);
  virtual bool AddPdl(Device& record, const std::string& commandSet, DWORD family);

  // The destination being set up (its printer name names the queue of the
  // connections); none unless the caller gives one. Not owned.
  void SetDestinationContext(const DestinationContext* context) { m_destination = context; }
  const std::string& keptDeviceId() const { return m_deviceId; }

 protected:
  std::u16string DestinationPrinterName() const;
  static void ClearConfiguredDevice(PrintPath* path);

  std::string m_deviceId;
  const DestinationContext* m_destination = nullptr;
};

class SNMPConfigurator : public DeviceConfigurator {
 public:
  DWORD Configure(PrintPath* path) override;
};

class IPXSPXConfigurator : public DeviceConfigurator {
 public:
  DWORD Configure(PrintPath* path) override;
};

class UNCConfigurator : public DeviceConfigurator {
 public:
  DWORD Configure(PrintPath* path) override;
};

class LocalPortConfigurator : public DeviceConfigurator {
 public:
  DWORD Configure(PrintPath* path) override;
  virtual bool FindDeviceDescription(const std::u16string& portName, HKEY enumeratorKey,
                                     const std::u16string& deviceKeyName, std::string& model);
};

// The numeric "Port" (0 when absent) and "IPAddress", else "HostnameAddress"
// resolved to its first IPv4 address; false without an address.
bool GetPathAddressAndPort(PrintPath* path, std::u16string& address, DWORD* port);
// The destination's bidi connection, opened; null when none could be made.
// `printerName` (may be empty) names the queue of the destination.
BidiPrinterConnectionIntf* OpenPathConnection(PrintPath* path, const std::u16string& printerName);

// The factories of the classes above by their registered class names; null
// for other names.
ComponentFactoryFn DeviceComponentFactory(const char16_t* className);

}  // namespace QPrint
