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
#include "hub/quessa_dialog.h"

namespace QPrint {

inline constexpr UINT kChooserTemplate = 102;
inline constexpr int kChooserHeadlineControl = 1000;
inline constexpr int kChooserNameControl = 1004;
inline constexpr int kChooserDetailsControl = 1005;
inline constexpr int kChooserMakePermanentControl = 1006;

// What the destination check of OK gave.
enum ChooserVerifyResult : int {
  kVerifyCancelled = 0,
  kVerifyPassed = 1,
  kVerifyUnreachable = 3,
};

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

  // OK: whether the dialog may close with 1.
  virtual bool AcceptSelection();
  // The check of the chosen destination before it is committed.
  virtual int VerifyDestination(PrintPath* path);
  // The name, details and OK of a newly selected node (null: nothing).
  virtual void ShowSelection(TreeViewNode* node);

  ChooserTree* chooserTree() const { return m_tree.get(); }
  bool autoAccept() const { return m_autoAccept; }
  int reason() const { return m_reason; }

 private:
  std::u16string ControlText(int id, int limit) const;

  int m_reason;
  bool m_autoAccept = false;
  bool m_notificationsEnabled = true;
  std::unique_ptr<ChooserTree> m_tree;
};

// Shows one chooser for the extension (the hub's answer to the chooser
// seam): 1 OK, 2 cancelled, 4 show it again.
int RunDestinationChooserDialog(QuessaPrintingExtension& extension, int reason, const char16_t* printerName,
                                HWND parent, LPARAM initValue);

}  // namespace QPrint
