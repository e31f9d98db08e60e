// Where the hub's code meets the parts of the hub that are built on their
// own: the discovery, policy and stored-destination layer (components,
// managed policy, selection settings, target histories, queue settings,
// job-delivery settings, the install marker, the launch policy), the
// destination chooser and its dialogs, the queue binding and switch, the
// rundll32 launches and the job-information records.
//
// Until a part is built, its seam answers as a machine where nothing of it
// is configured: no managed policy, no components, no job delivery, the
// chooser shows no dialog (cancelled), nothing is launched or sent. A part
// that is built (or a test) installs its own implementation with
// SetHubServices / SetPolicyFactory.
#pragma once
#include <memory>
#include <string>

#include "hub/hub_constants.h"
#include "win32/base.h"
#include "win32/gdi.h"
#include "win32/user.h"

class QuessaPrintingExtension;

namespace QPrint {
class PrintPath;
class PrintPathAttributes;
class ResourceLoader;
}

namespace hub {

// The managed print policy of one printing extension.
class ManagedPolicy {
 public:
  virtual ~ManagedPolicy() = default;
  // Loads the policy for a printer name; whether one is loaded then.
  virtual bool Load(const std::u16string& printerName) { (void)printerName; return false; }
  virtual bool IsLoaded() const { return false; }
  // Whether a managed policy is in force for the printer.
  virtual bool IsInForce(const std::u16string& printerName, bool userPolicyOnly) {
    (void)printerName, (void)userPolicyOnly;
    return false;
  }
  virtual bool HasServerSettings() const { return false; }
  // The queue carries the administration tool's policy-origin marker.
  virtual bool HasQvaMarker(const std::u16string& printerName) { (void)printerName; return false; }
  // Closes the policy and loads it again on its next use.
  virtual void Refresh() {}
  virtual bool WasReloaded() const { return false; }
  virtual void ClearReloaded() {}
  virtual void LoadOriginMarkers(HANDLE printer) { (void)printer; }
  virtual bool GetPolicyString(const std::u16string& name, std::u16string& value) {
    (void)name, (void)value;
    return false;
  }
  // The queue's value first, then the policy's.
  virtual bool GetPolicyString(HANDLE printer, const std::u16string& printerName, const std::u16string& name,
                               std::u16string& value) {
    (void)printer, (void)printerName;
    return GetPolicyString(name, value);
  }
  virtual bool GetPolicyBool(const std::u16string& name, bool fallback) { (void)name; return fallback; }
  virtual DWORD GetPolicyDword(const std::u16string& name, DWORD fallback) { (void)name; return fallback; }
  // Whether the policy lets the chooser offer the discovery component.
  virtual bool IsComponentAllowed(const GUID& componentId) { (void)componentId; return true; }
};

// The per-user selection settings of one extension (help files, profile,
// prompt method).
struct SelectionSettingsInit {
  std::u16string temporaryFolder;
  std::u16string printerName;
  LANGID language = 0;
  // The extension's policy and strings (either may be null) and its
  // current profile.
  ManagedPolicy* policy = nullptr;
  const QPrint::ResourceLoader* resources = nullptr;
  std::u16string profile;
};
class SelectionSettings {
 public:
  virtual ~SelectionSettings() = default;
  // 0 every job, 1 first job only, 2 on error.
  virtual DWORD PromptMethod() const { return 0; }
  // 0 high, 1 medium, 2 low.
  virtual DWORD DeviceVerifyLevel() const { return 1; }
  virtual bool IsAnyVendorAllowed() const { return true; }
  // Stores the name and writes "CurrentProfile" (per-user settings key).
  virtual void SetCurrentProfileName(const std::u16string& name);
  // Creates the profile's "Target History" key, appends a new name followed
  // by ";" to "CustomProfiles" and makes it current. False when its key
  // cannot be made.
  virtual bool SetCurrentProfile(const std::u16string& name);
  // Writes "PromptMethod" or "DeviceVerifyLevel" as a REG_DWORD under the
  // per-user settings key and uses the value from now on; the write's result.
  virtual LONG StoreSelectionValue(const std::u16string& name, DWORD value);
  std::u16string winHelpFile, htmlHelpFile, currentProfile;
  LANGID language = 0;
};

// The process-wide services of the parts built on their own.
class HubServices {
 public:
  virtual ~HubServices() = default;

  // ---- discovery, policy and stored destinations ----
  virtual std::unique_ptr<ManagedPolicy> CreatePolicy() { return std::make_unique<ManagedPolicy>(); }
  virtual std::unique_ptr<SelectionSettings> CreateSelectionSettings(const SelectionSettingsInit& init) {
    auto settings = std::make_unique<SelectionSettings>();
    settings->language = init.language;
    return settings;
  }
  // Registers one component (replacing one of the same class id).
  virtual void RegisterComponent(const ComponentRegistration& registration) { (void)registration; }
  // Creates and initialises the process's components for a policy: the
  // first extension (`first`), or a later one whose policy was reloaded.
  // True when every step succeeded.
  virtual bool StartComponents(ManagedPolicy& policy, bool first) { (void)policy, (void)first; return true; }
  virtual void StopComponents() {}
  // The queue's job-delivery switch ("JobDelivery") for the printer (handle
  // or name) and destination (null: the current history entry whose text is
  // `currentAddress`).
  virtual bool HasJobDeliverySettings(const char16_t* printerName, HANDLE printer, QPrint::PrintPathAttributes* path,
                                      const std::u16string& currentAddress) {
    (void)printerName, (void)printer, (void)path, (void)currentAddress;
    return false;
  }
  // The per-user directory-service policy marker.
  virtual bool ReadAdsPolicyMarker() { return false; }
  virtual bool HasAdsPolicyChanged(HANDLE printer) { (void)printer; return false; }
  virtual void StoreAdsPolicyMarker(HANDLE printer) { (void)printer; }
  // Applies the managed defaults to the queue; true when anything was written.
  virtual bool ApplyPolicyDefaults(ManagedPolicy& policy, HANDLE printer, const std::u16string& printerName) {
    (void)policy, (void)printer, (void)printerName;
    return false;
  }
  // The client port of an automatically created connection.
  virtual bool FindAutoCreatedClientPort(HANDLE printer) { (void)printer; return false; }
  // Resolves a text (a port, an address) to a destination for its effect on
  // the queue's device data.
  virtual void ResolvePrintPathFromText(HWND owner, const std::u16string& text, const std::u16string& printerName) {
    (void)owner, (void)text, (void)printerName;
  }
  // Whether the launch policy lets the hub start a module through rundll32.
  virtual bool IsLaunchAllowed(const std::u16string& moduleFileName) { (void)moduleFileName; return false; }

  // ---- the destination chooser ----
  // Shows the chooser for an extension and reason once; 1 OK, 2 cancelled
  // (or no dialog), 4 show it again.
  virtual int RunDestinationChooser(QuessaPrintingExtension& extension, int reason, const char16_t* printerName,
                                    HWND parent, LPARAM initValue) {
    (void)extension, (void)reason, (void)printerName, (void)parent, (void)initValue;
    return 2;
  }
  // The check of a destination picked in the chooser before it is
  // committed (the chooser's window owns what it shows): 1 passed, 0
  // cancelled by the person, 3 failed. `result` receives the check's own
  // result (what each failure box of the chooser is chosen by) and the
  // thread's last error holds the code of the failure. -1 when no check is
  // built, and the chooser only asks whether the destination answers.
  virtual int VerifyChosenDestination(QuessaPrintingExtension& extension, QPrint::PrintPath* path, HWND owner,
                                      LONG* result) {
    (void)extension, (void)path, (void)owner, (void)result;
    return -1;
  }
  // Hides the next standard dialog of the process; whether it is installed.
  virtual bool SuppressNextStandardDialog() { return false; }
  // A message box of the hub (right-to-left reading and alignment for an
  // Arabic or Hebrew user interface); the box's answer.
  virtual int ShowMessageBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type,
                             bool rightToLeft) {
    return MessageBoxW(owner, text.c_str(), caption.c_str(), rightToLeft ? (type | 0x180000) : type);
  }

  // ---- queue binding and switch ----
  virtual void BindQueueToDevice(HANDLE printer, const std::u16string& printerName, HWND owner, bool interactive) {
    (void)printer, (void)printerName, (void)owner, (void)interactive;
  }
  virtual void ApplyManagedPolicyToQueue(const std::u16string& printerName, bool force) {
    (void)printerName, (void)force;
  }
  virtual void ApplyAddressToQueue(const std::u16string& printerName, const std::u16string& port,
                                   bool changePortOnly) {
    (void)printerName, (void)port, (void)changePortOnly;
  }
  // Asks the port monitor to free its resources when the counter says so.
  virtual void FreeMUPsIfDue() {}

  // ---- launches ----
  virtual bool LaunchResumePrintJob(QuessaPrintingExtension& extension, HANDLE printer, DWORD pausedJobId,
                                    DWORD previousJobId) {
    (void)extension, (void)printer, (void)pausedJobId, (void)previousJobId;
    return false;
  }
  virtual bool LaunchMakePermanent(QuessaPrintingExtension& extension, HANDLE printer) {
    (void)extension, (void)printer;
    return false;
  }
  // The resumed job's switch to its destination: 1 resumed, 2 deleted or
  // refused.
  virtual int ResumeRedirectedJob(QuessaPrintingExtension& extension, HWND owner, const char16_t* printerName,
                                  const char16_t* destination, const char16_t* profile, DWORD jobId) {
    (void)extension, (void)owner, (void)printerName, (void)destination, (void)profile, (void)jobId;
    return 2;
  }
  // The make-permanent flow for the queue's current destination; 1 when
  // the permanent queue was made, else 2.
  virtual int RunMakePermanent(QuessaPrintingExtension& extension, HWND owner, const char16_t* printerName) {
    (void)extension, (void)owner, (void)printerName;
    return 2;
  }
  virtual void LaunchStaticModeUpdate(HANDLE printer, const std::u16string& printerName) {
    (void)printer, (void)printerName;
  }

  // ---- job information ----
  virtual void SendAssociateJobRequest(HDC dc, HANDLE printer) { (void)dc, (void)printer; }
  virtual void SendEndOfDocumentRequest(HANDLE printer, HDC dc) { (void)printer, (void)dc; }
  // The job-start record: job, process, delivery and accounting flags, the
  // queue name and the destination.
  virtual void SendJobStartRequest(HANDLE printer, DWORD jobId, bool delivery, bool accounting,
                                   const std::u16string& queueName, const std::u16string& destination) {
    (void)printer, (void)jobId, (void)delivery, (void)accounting, (void)queueName, (void)destination;
  }
  virtual void SendJobAttributes(HANDLE printer, const DEVMODEW* devmode, DWORD level, const BYTE* attributes) {
    (void)printer, (void)devmode, (void)level, (void)attributes;
  }
  virtual void AnnounceCalvaneJob(HANDLE printer, DWORD jobId) { (void)printer, (void)jobId; }
  virtual void SendCalvaneJobFinished(HANDLE printer, DWORD jobId) { (void)printer, (void)jobId; }
};

// The services in use (the unconfigured ones unless replaced). The caller
// keeps a replacement alive while it is installed; null restores the
// unconfigured ones.
HubServices& Services();
void SetHubServices(HubServices* services);

}  // namespace hub
