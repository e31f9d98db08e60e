// The hub's seams with the destination chooser, the queue binding, the port
// switch and the preparation of queues built in: the module installs these
// (with the job-information exchanges beneath them).
#pragma once
#include "hub/auto_created_connection.h"
#include "hub/chooser_dialog.h"
#include "hub/device_verification.h"
#include "hub/entry_dialogs.h"
#include "hub/job_redirection.h"
#include "hub/queue_binding.h"
#include "jobinfo/job_info.h"

namespace hub::binding {

class BindingServices : public jobinfo::JobInformationServices {
 public:
  // A share that asks for an account gets the share connection dialog.
  BindingServices() { QPrint::SetShareLogonPrompt(&RunShareLogon); }
  ~BindingServices() override { QPrint::SetShareLogonPrompt(nullptr); }
  void BindQueueToDevice(HANDLE printer, const std::u16string& printerName, HWND owner, bool interactive) override {
    binding::BindQueueToDevice(printer, printerName, owner, interactive);
  }
  void ApplyManagedPolicyToQueue(const std::u16string& printerName, bool force) override {
    binding::ApplyManagedPolicyToQueue(printerName, force, nullptr);
  }
  void ApplyAddressToQueue(const std::u16string& printerName, const std::u16string& port,
                           bool changePortOnly) override {
    binding::ApplyAddressToQueue(printerName, port, changePortOnly);
  }
  void ResolvePrintPathFromText(HWND owner, const std::u16string& text, const std::u16string& printerName) override {
    QPrint::ResolvePrintPathFromText(owner, text, printerName);
  }
  void FreeMUPsIfDue() override { binding::FreeMUPsIfDue(); }
  bool FindAutoCreatedClientPort(HANDLE printer) override { std::u16string found; return binding::FindAutoCreatedClientPort(printer, found); }
  bool LaunchResumePrintJob(QuessaPrintingExtension& extension, HANDLE printer, DWORD pausedJobId,
                            DWORD previousJobId) override {
    return binding::LaunchResumePrintJob(extension, printer, pausedJobId, previousJobId);
  }
  bool LaunchMakePermanent(QuessaPrintingExtension& extension, HANDLE printer) override {
    return binding::LaunchMakePermanent(extension, printer);
  }
  int ResumeRedirectedJob(QuessaPrintingExtension& extension, HWND owner, const char16_t* printerName,
                          const char16_t* destination, const char16_t* profile, DWORD jobId) override {
    return binding::ResumeRedirectedJob(extension, owner, printerName ? printerName : u"",
                                        destination ? destination : u"", profile ? profile : u"", jobId);
  }
  int RunMakePermanent(QuessaPrintingExtension& extension, HWND owner, const char16_t* printerName) override {
    return binding::RunMakePermanent(extension, owner, printerName);
  }
  int RunDestinationChooser(QuessaPrintingExtension& extension, int reason, const char16_t* printerName, HWND parent,
                            LPARAM initValue) override {
    return QPrint::RunDestinationChooserDialog(extension, reason, printerName, parent, initValue);
  }
  int VerifyChosenDestination(QuessaPrintingExtension& extension, QPrint::PrintPath* path, HWND owner,
                              LONG* result) override {
    return binding::VerifyChosenDestination(extension, path, owner, result);
  }
  // A property sheet whose chooser was cancelled is hidden and closed as it
  // comes up, so the person never meets it empty.
  bool SuppressNextStandardDialog() override { return ::SuppressNextStandardDialog(); }
  void LaunchStaticModeUpdate(HANDLE printer, const std::u16string& printerName) override {
    binding::LaunchStaticModeUpdate(printer, printerName);
  }
};

}  // namespace hub::binding
