// The managed print policy and the selection settings as the hub's printing
// extensions hold them: the policy of the process behind the extension's
// policy interface, the delivery and accounting strings of a queue resolved
// as a job's settings are, and the user's chooser settings under that policy.
#pragma once
#include <memory>
#include <string>

#include "hub/managed_print_policy.h"
#include "hub/seams.h"

namespace QPrint {

class HubManagedPolicy : public hub::ManagedPolicy {
 public:
  bool Load(const std::u16string& printerName) override;
  // A policy (server or directory) is in force after the load.
  bool IsLoaded() const override;
  bool IsInForce(const std::u16string& printerName, bool userPolicyOnly) override;
  bool HasServerSettings() const override { return policy_.serverPolicyActive(); }
  bool HasQvaMarker(const std::u16string& printerName) override;
  void Refresh() override { policy_.ForceRefresh(); }
  bool WasReloaded() const override { return policy_.WasRefreshed(); }
  void ClearReloaded() override { policy_.ClearRefreshed(); }
  void LoadOriginMarkers(HANDLE printer) override { policy_.IsPrinterExempt(printer); }
  bool GetPolicyString(const std::u16string& name, std::u16string& value) override;
  // A job's delivery and accounting strings in their order (the print-time
  // choice, the managed list, the policy); any other name, and a name those
  // leave empty, from the queue's own value, then the policy.
  bool GetPolicyString(HANDLE printer, const std::u16string& printerName, const std::u16string& name,
                       std::u16string& value) override;
  bool GetPolicyBool(const std::u16string& name, bool fallback) override;
  DWORD GetPolicyDword(const std::u16string& name, DWORD fallback) override;
  bool IsComponentAllowed(const GUID& componentId) override { return policy_.IsComponentAllowed(componentId); }

  ManagedPrintPolicy& policy() { return policy_; }

 private:
  mutable ManagedPrintPolicy policy_;
};

// The user's selection settings for an extension, under its policy when
// that is a HubManagedPolicy.
std::unique_ptr<hub::SelectionSettings> CreateHubSelectionSettings(const hub::SelectionSettingsInit& init);

}  // namespace QPrint
