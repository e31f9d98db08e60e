// The hub's per-printer object: it owns what the destination chooser and the
// queue switch need for one queue (the user's selection settings, the
// resource loader, the managed print policy, the current destination
// address, the destination context) and offers the prompts the entry points
// call. Extensions are never created directly: one per printer name is made
// on first use and handed out with a reference count; a default extension
// without a printer serves callers that name none.
#pragma once
#include <atomic>
#include <memory>
#include <string>

#include "hub/print_path.h"
#include "hub/resource_loader.h"
#include "hub/seams.h"
#include "win32/base.h"
#include "win32/gdi.h"
#include "win32/unidrv_oemui.h"
#include "win32/user.h"

// Why the chooser runs.
enum ChooserReason : int {
  kReasonDocumentProperties = 0,
  kReasonDeviceProperties = 1,
  kReasonStartDoc = 2,
  kReasonResume = 3,
  kReasonMakePermanent = 4,
  kReasonNone = 5,
};

// The chooser's init value from the two property sheets (the start of a
// document passes the document name).
inline constexpr LPARAM kInitFromDocumentProperties = 10;
inline constexpr LPARAM kInitFromDeviceProperties = 11;

namespace hub {
// The destination of the current job: a queue name and the document name
// (the chosen destination itself belongs to the stored-destination layer).
struct DestinationContext {
  std::u16string printerName;
  std::u16string documentName;
  // The destination the queue was last switched to (owned), or none.
  std::unique_ptr<QPrint::PrintPath> printPath;
};

// The record of the property-sheet call that asks for the chooser: the
// printer interface's sheet record (the sheet hooks) or the UI plug-in's
// parameter record (its CommonUIProp call). Neither is a window: the
// chooser over a sheet is owned by the active window.
struct SheetRecord {
  PPROPSHEETUI_INFO sheet = nullptr;
  POEMCUIPPARAM plugin = nullptr;
};
}  // namespace hub

class QuessaPrintingExtension {
 public:
  QuessaPrintingExtension();

  virtual hub::ManagedPolicy* GetPolicy();
  // 1 OK, 2 cancelled; *promptLater when the chooser is owed at the start of
  // the document.
  virtual int PromptFromDocumentProperties(const hub::SheetRecord& sheet, const char16_t* printerName,
                                           bool* promptLater);
  virtual int PromptFromDeviceProperties(const hub::SheetRecord& sheet, const char16_t* printerName);
  virtual int PromptAtStartDoc(HDC dc, HANDLE printer, const DOCINFOW* docInfo);
  virtual int ResumeRedirectedJob(HWND owner, const char16_t* printerName, const char16_t* destination,
                                  const char16_t* profile, DWORD jobId);
  virtual bool LaunchResumePrintJob(HANDLE printer, DWORD pausedJobId, DWORD previousJobId);
  virtual bool LaunchMakePermanent(HANDLE printer);
  virtual int RunMakePermanent(HWND owner, const char16_t* printerName);
  virtual std::u16string GetPrinterName() const;
  virtual int Prompt(HWND owner, LPARAM initValue);
  virtual LONG AddRef();
  virtual LONG Release();
  virtual ~QuessaPrintingExtension();
  virtual int ShowDestinationChooser(HWND owner, LPARAM initValue, const char16_t* printerName);

  void Initialize(const char16_t* printerName);
  void SetCurrentAddress(const std::u16string& text) { currentAddress_ = text; }
  const std::u16string& currentAddress() const { return currentAddress_; }
  bool EnsureDestinationContext(const char16_t* printerName, const char16_t* documentName);
  // A new context for the name in place of any earlier one (its document
  // and destination gone); none for an empty name.
  void ReplaceDestinationContext(const char16_t* printerName);
  void NoteNewInstall(HANDLE printer);
  // The queue's job-delivery switch; *out = 1 when asked.
  bool HasJobDeliverySettings(const char16_t* printerName, HANDLE printer, QPrint::PrintPathAttributes* path,
                              int* out);
  // Copies the destination histories of the two older stores into the
  // current profile's (each once, marked in the stores).
  void ImportOlderHistories();

  int reason() const { return reason_; }
  void setReason(int reason) { reason_ = reason; }
  bool newInstall() const { return newInstall_; }
  bool pauseJob() const { return pauseJob_; }
  void setPauseJob(bool on) { pauseJob_ = on; }
  bool makePermanent() const { return makePermanent_; }
  void setMakePermanent(bool on) { makePermanent_ = on; }
  int inInstall() const { return inInstall_; }
  void setInInstall(int on) { inInstall_ = on; }
  LONG refCount() const { return refs_.load(); }
  QPrint::ResourceLoader* resourceLoader() const { return loader_.get(); }
  hub::SelectionSettings* selectionSettings() const { return settings_.get(); }
  hub::DestinationContext* destinationContext() const { return context_.get(); }
  const std::u16string& currentProfile() const { return profile_; }

 private:
  int inInstall_ = 0;
  std::u16string printerName_;
  std::unique_ptr<QPrint::ResourceLoader> loader_;
  std::unique_ptr<hub::SelectionSettings> settings_;
  std::u16string currentAddress_;
  std::unique_ptr<hub::DestinationContext> context_;
  int reason_ = kReasonNone;
  bool newInstall_ = false;
  bool pauseJob_ = false;
  bool makePermanent_ = false;
  std::atomic<LONG> refs_{0};
  bool socketsStarted_ = false;
  std::unique_ptr<hub::ManagedPolicy> policy_;
  std::u16string profile_;
};

// The extension of a printer (created on first use; no reference added).
// Without a name (null or empty): the extension whose prompt runs on this
// thread, else the default extension; never another printer's. Null when it
// cannot be made.
QuessaPrintingExtension* GetPrintingExtension(const char16_t* printerName);
// GetPrintingExtension and AddRef.
QuessaPrintingExtension* AcquirePrintingExtension(const char16_t* printerName);
// The count after Release; an extension that is not in the map (the
// default one, null) is not released.
LONG ReleasePrintingExtension(QuessaPrintingExtension* extension);

namespace hub {
// Acquires on construction, releases on every path out.
class ExtensionRef {
 public:
  explicit ExtensionRef(const char16_t* printerName) : ext_(AcquirePrintingExtension(printerName)) {}
  ~ExtensionRef() { ReleasePrintingExtension(ext_); }
  ExtensionRef(const ExtensionRef&) = delete;
  ExtensionRef& operator=(const ExtensionRef&) = delete;
  QuessaPrintingExtension* get() const { return ext_; }
  QuessaPrintingExtension* operator->() const { return ext_; }
  explicit operator bool() const { return ext_ != nullptr; }

 private:
  QuessaPrintingExtension* ext_;
};

// The managed policy a printer's callers ask: that of the printer's
// selection engine when its extension is running (held while this object
// lives; none is started for it), else one made for this object.
class PrinterPolicy {
 public:
  explicit PrinterPolicy(const char16_t* printerName);
  ~PrinterPolicy();
  PrinterPolicy(const PrinterPolicy&) = delete;
  PrinterPolicy& operator=(const PrinterPolicy&) = delete;
  hub::ManagedPolicy* get() const { return policy_; }
  // True when the policy is the running extension's.
  bool shared() const { return ext_ != nullptr && policy_ != nullptr; }

 private:
  QuessaPrintingExtension* ext_ = nullptr;
  std::unique_ptr<hub::ManagedPolicy> own_;
  hub::ManagedPolicy* policy_ = nullptr;
};

// The help language code of 16-bit language ids as the hub's help files
// name them (see the table of the extension's initialisation).
std::u16string ExtensionHelpLanguageCode(LANGID language);

// The process-wide copy of the last initialised extension's resource loader
// and its selection settings (null when none).
QPrint::ResourceLoader CurrentResourceLoader();
SelectionSettings* CurrentSelectionSettings();

// Deletes every extension (module unload; tests).
void ShutdownPrintingExtensions();
}  // namespace hub
