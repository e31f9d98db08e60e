// The destination chooser: the dialog in which a user picks the printer a
// selection queue sends its next job to. It owns the chooser's tree (the
// history of used destinations by profile and the searches), shows the
// selected destination's name and details, and at OK checks the
// destination, moves it to the front of its profile's history and makes it
// the extension's current address.
#pragma once
#include <memory>
#include <string>

#include "hub/chooser_tree.h"
#include "hub/hosted_status.h"
#include "hub/quessa_dialog.h"
#include "hub/seams.h"

namespace QPrint {

inline constexpr UINT kChooserTemplate = 102;
inline constexpr int kChooserHeadlineControl = 1000;
inline constexpr int kChooserNameControl = 1004;
inline constexpr int kChooserDetailsControl = 1005;
inline constexpr int kChooserMakePermanentControl = 1006;
inline constexpr int kChooserProductBitmapControl = 123;
inline constexpr int kChooserSecureControl = 150;
inline constexpr int kChooserOptionsLink = 1014;
inline constexpr int kChooserProgressControl = 1025;
inline constexpr int kChooserPolicyLink = 1032;
inline constexpr int kChooserVersionControl = 1070;
inline constexpr int kChooserStatusArea = 1072;
inline constexpr int kChooserDefaultColoursControl = 1074;
inline constexpr int kChooserFrameControl = 1076;
inline constexpr UINT kProductBitmap = 117;
inline constexpr UINT kProductBitmapAtPrintTime = 123;
inline constexpr UINT kSecureBitmap = 150;
inline constexpr UINT kVersionIcon = 1100;
// The status check's progress (377 ms steps) and its closing pause.
inline constexpr UINT_PTR kStatusProgressTimer = 11181;
inline constexpr UINT_PTR kStatusDoneTimer = 11693;

// What the destination check of OK gave.
enum ChooserVerifyResult : int {
  kVerifyCancelled = 0,
  kVerifyPassed = 1,
  kVerifyUnreachable = 3,
};

// A multi-line text as the details box shows it: each line feed that is
// not the first character and does not follow a carriage return gets one.
std::u16string WithCarriageReturns(const std::u16string& text);

class ConfirmationDialog : public QuessaDialog {
 public:
  // `reason` is the extension's call reason (document or device
  // properties, start of a document, resumed job).
  ConfirmationDialog(QuessaPrintingExtension* extension, int reason, const char16_t* printerName = nullptr);
  ~ConfirmationDialog() override;

  BOOL OnInitDialog(WPARAM wParam, LPARAM lParam) override;
  INT_PTR OnCommand(WPARAM wParam, LPARAM lParam) override;
  INT_PTR OnNotify(WPARAM wParam, NMHDR* header, LRESULT* result) override;
  void EndDialog(INT_PTR result) override;
  // A right double-click anywhere: the cached managed files and the policy
  // are read again by a fresh chooser (result 4).
  INT_PTR OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  HBRUSH OnCtlColor(UINT message, HDC hdc, HWND control) override;
  INT_PTR OnTimer(UINT_PTR id, LPARAM lParam) override;

  // The make-permanent box (1006), unless the policy hides it.
  virtual void EnableMakePermanent(bool enable);
  // Bitmap 150 for a secure destination with job delivery.
  virtual void UpdateSecureIndicator(PrintPath* path);
  virtual void CheckDeviceStatus(HWND button);
  virtual void CloseDeviceStatus();
  // "Ver a.b.c.d" of the hub's own module appended; false without a version.
  virtual bool GetVersionText(std::u16string& out);
  // 0 when the queue's helper file says "Disable" for the selected model.
  int IsStatusCheckOffered();
  // The selected destination's model (device model name, else "Model").
  std::u16string GetModelKey();
  // 3, 1 or 0 by the selected destination's device model name.
  int GetModelFamily();

  // OK: whether the dialog may close with 1.
  virtual bool AcceptSelection();
  // The check of the chosen destination before it is committed; `result`
  // receives the check's own result, which words the failure box.
  virtual int VerifyDestination(PrintPath* path, LONG* result);
  // The box of a failed check, chosen by the check's result; the
  // destination may be forgotten from there.
  void ReportFailedCheck(TreeViewNode* node, PrintPath* path, LONG result, DWORD failure);
  // Makes the chosen destination a printer of its own outside a print job
  // (the make-permanent status dialog); whether it did.
  virtual bool RunMakePermanentDialog(PrintPath* path);
  // The name, details and OK of a newly selected node (null: nothing).
  virtual void ShowSelection(TreeViewNode* node);

  ChooserTree* chooserTree() const { return m_tree.get(); }
  bool autoAccept() const { return m_autoAccept; }
  const RECT& optionsLinkRect() const { return m_optionsLink; }
  const RECT& policyLinkRect() const { return m_policyLink; }
  OwnerDrawAutoButton* makePermanentBox() const { return m_makePermanent; }
  // The fonts the dialog made for its controls (null once released).
  HFONT headlineFont() const { return m_headlineFont; }
  HFONT nameFont() const { return m_nameFont; }
  HFONT linkFont() const { return m_linkFont; }
  int reason() const { return m_reason; }

 private:
  std::u16string ControlText(int id, int limit) const;
  // The owner-drawn controls, fonts and links of the dialog's start.
  void AttachButtonsAndBitmaps(UINT productBitmap);
  void AttachFrameAndBox();
  void MakeFonts();
  void PlaceLinks();
  // What every end of the dialog releases (the fonts it made, the nodes).
  void ReleaseAtEnd();
  hub::ManagedPolicy* PolicyInForce();
  // The queue of the destination context (else the dialog's or the
  // extension's printer).
  std::u16string QueueName() const;
  std::u16string String(UINT id) const;

  int m_reason;
  bool m_autoAccept = false;
  bool m_notificationsEnabled = true;
  std::unique_ptr<ChooserTree> m_tree;
  std::unique_ptr<NTXCheckStatus> m_status = std::make_unique<NTXCheckStatus>();
  RECT m_optionsLink{};
  RECT m_policyLink{};
  bool m_linkCapture = false;
  OwnerDrawAutoButton* m_makePermanent = nullptr;
  HFONT m_headlineFont = nullptr;
  HFONT m_nameFont = nullptr;
  HFONT m_linkFont = nullptr;
};

// Shows one chooser for the extension (the hub's answer to the chooser
// seam): 1 OK, 2 cancelled, 4 show it again.
int RunDestinationChooserDialog(QuessaPrintingExtension& extension, int reason, const char16_t* printerName,
                                HWND parent, LPARAM initValue);

}  // namespace QPrint
