// The writer of a queue's printer data for the hub: direct when the queue
// opens with full access, otherwise a deferred list that the package's print
// monitor writes (it admits only the values the hub is meant to set there).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "foundation/port_monitor_client.h"
#include "win32/base.h"

// The settings interface of a queue (operations after the destructor in this order).
class DeviceSettings {
 public:
  virtual ~DeviceSettings() = default;
  virtual bool SetString(const char16_t* name, const char16_t* text) = 0;
  virtual bool SetDword(const char16_t* name, DWORD value) = 0;
  virtual bool GetString(const char16_t* name, std::u16string& text) = 0;
  virtual bool GetDword(const char16_t* name, DWORD* value) = 0;
  virtual bool DeleteValue(const char16_t* name) = 0;
};

class PrinterSettings : public DeviceSettings {
 public:
  // With a handle: the queue is opened again by name with full access; when
  // that fails the object is deferred and reads through the given handle.
  explicit PrinterSettings(HANDLE printer);
  // Closes an owned handle, then flushes; a failed flush is reported to the
  // event log, as the values are then lost.
  ~PrinterSettings() override;

  bool SetString(const char16_t* name, const char16_t* text) override;
  bool SetDword(const char16_t* name, DWORD value) override;
  bool GetString(const char16_t* name, std::u16string& text) override;
  bool GetDword(const char16_t* name, DWORD* value) override;
  bool DeleteValue(const char16_t* name) override;
  // Deferred values to the package's monitor; the list goes. When the
  // monitor refuses the whole list, each value is offered alone: false when
  // one was refused (refusedValues() names them).
  virtual bool FlushThroughMonitor();
  const std::vector<std::u16string>& refusedValues() const { return m_refused; }
  virtual void DiscardDeferredValues();
  QPrint::PrinterDataValues& GetDeferredValues();

  bool deferred() const { return m_deferred; }
  const std::u16string& printerName() const { return m_printerName; }

  PrinterSettings(const PrinterSettings&) = delete;
  PrinterSettings& operator=(const PrinterSettings&) = delete;

 private:
  const QPrint::PrinterDataValues::Entry* Deferred(const char16_t* name) const;

  HANDLE m_printer = nullptr;
  bool m_deferred = false;
  std::u16string m_printerName;
  std::unique_ptr<QPrint::PrinterDataValues> m_values;
  bool m_ownsHandle = false;
  std::vector<std::u16string> m_refused;
};

// Writes the state to the per-process volatile value "_JXInstallState" when
// "_JXExInstallReg" holds the installer's marker (kInstallerMarker).
inline constexpr DWORD kInstallerMarker = 0x4A58494Eu;
void SetInstallStateMarker(DWORD state);
