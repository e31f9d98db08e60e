// Feature accessors: read what a device can do (duplex, job retention, input
// trays) and write it into the destination queue's printer data.
#pragma once
#include <string>

#include "bidi/bidi_log.h"
#include "hub/components.h"
#include "hub/print_path.h"
#include "hub/printer_settings.h"
#include "win32/base.h"

namespace QPrint {

// More input trays than any device has: a walk is not followed further.
inline constexpr int kMaxTrays = 32;

class DestinationContext;

// Results of ApplyFeatures and ReadFeatures.
inline constexpr DWORD kFeaturesApplied = 0;
inline constexpr DWORD kFeaturesNotLocalPort = 2;
inline constexpr DWORD kFeaturesDisabled = 7;
inline constexpr DWORD kFeaturesNoConnection = 9;

namespace deviceoid {
inline constexpr const char* kMediaPathType = "1.3.6.1.2.1.43.13.4.1.9.1.1";
inline constexpr const char* kSecondMediaPath = "1.3.6.1.2.1.43.13.4.1.9.1.2";
// Private-enterprise objects: held jobs and the default duplex mode.
inline constexpr const char* kEnterpriseHeldJobEnabled = "1.3.6.1.4.1.11.2.3.9.4.2.1.1.6.7.2.4";
inline constexpr const char* kEnterpriseDefaultDuplexMode = "1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.1.4";
inline constexpr const char* kDiskStorageMedia1 = "1.3.6.1.2.1.25.3.6.1.2.1";
inline constexpr const char* kDiskStorageMedia2 = "1.3.6.1.2.1.25.3.6.1.2.2";
inline constexpr const char* kDiskStorageMedia3 = "1.3.6.1.2.1.25.3.6.1.2.3";
inline constexpr const char* kDiskStorageMedia4 = "1.3.6.1.2.1.25.3.6.1.2.4";
inline constexpr const char* kStorageTypes = "1.3.6.1.2.1.25.2.1";
inline constexpr const char* kMemorySize = "1.3.6.1.2.1.25.2.2";
inline constexpr const char* kInputName = "1.3.6.1.2.1.43.8.2.1.13.1";
inline constexpr const char* kInputType = "1.3.6.1.2.1.43.8.2.1.2.1";
}  // namespace deviceoid

class FeatureAccessor : public ComponentIntf {
 public:
  FeatureAccessor() { m_enabled = 1; }
  ~FeatureAccessor() override = default;

  DWORD Probe(void* argument) override;
  virtual DWORD ApplyFeatures(PrintPath* path, DeviceSettings* settings) = 0;
  virtual DWORD ReadFeatures(PrintPath* path, BidiPrinterConnectionIntf* connection, DeviceSettings* settings);
  virtual bool ApplyDefaultTrays(PrintPath* path, DeviceSettings* settings);

  // The destination being set up; none unless the caller gives one. Not owned.
  void SetDestinationContext(const DestinationContext* context) { m_destination = context; }

 protected:
  std::u16string DestinationPrinterName() const;
  const DestinationContext* m_destination = nullptr;
};

class TCPIPFeatureAccessor : public FeatureAccessor {
 public:
  DWORD ApplyFeatures(PrintPath* path, DeviceSettings* settings) override;
};

class IPXSPXFeatureAccessor : public FeatureAccessor {
 public:
  DWORD ApplyFeatures(PrintPath* path, DeviceSettings* settings) override;
};

class UNCFeatureAccessor : public FeatureAccessor {
 public:
  DWORD ApplyFeatures(PrintPath* path, DeviceSettings* settings) override;
};

class LocalPortFeatureAccessor : public FeatureAccessor {
 public:
  DWORD ApplyFeatures(PrintPath* path, DeviceSettings* settings) override;
  virtual bool ReadTrays(PrintPath* path, BidiPrinterConnectionIntf* connection, DeviceSettings* settings);
};

}  // namespace QPrint
