// The way every document tab of the printing preferences (Color, Effects,
// Finishing) runs its page: the page's context travels in the property
// sheet page's lParam and then in DWLP_USER; a message without it fails with
// ERROR_INVALID_DATA; the tab's features hear the page's messages; the page
// tells the sheet whether it differs from the settings it opened with; the
// page leaving stores its controls; and at apply the conflicts are settled
// and only the page with the highest position activated commits the sheet.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ui/tabs/tab_page.h"
#include "win32/user.h"

class Feature;
class CJXTreeView;
struct PageContext;

// The message that asks a page to start a command line the page itself
// queued (lParam: the id QueueCommandLine gave).
inline constexpr UINT kPageLaunchCommandMessage = 0x7400;

class CJXDocTabPage : public CJXTabPage {
 public:
  CJXDocTabPage() = default;
  ~CJXDocTabPage() override = default;

  // The shared dialog procedure body; each tab's static procedure calls it.
  static INT_PTR RunPage(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
  // The context of a message: from the PROPSHEETPAGE at WM_INITDIALOG, else
  // from DWLP_USER.
  static PageContext* ContextOf(HWND page, UINT message, LPARAM lParam);

  // The features the page notifies, in notification order (the manager's).
  std::vector<Feature*>& featureControls() { return featureControls_; }
  // Every feature of the list hears the message (WM_NOTIFY: `code` the
  // notification code). Answers the last non-zero result.
  HRESULT NotifyFeatures(PageContext* context, UINT message, UINT code, WPARAM wParam, LPARAM lParam, HWND page,
                         void* settings);
  // PSM_CHANGED or PSM_UNCHANGED to the sheet for the page.
  static void SendChangedState(HWND page, bool changed);

  // A command line the page will start on request; the id to send with
  // kPageLaunchCommandMessage. The message itself never carries text.
  LPARAM QueueCommandLine(const std::u16string& commandLine);
  size_t queuedCommandCount() const { return commands_.size(); }

  HWND pageWindow() const { return page_; }
  // Whether the last apply of this page wrote the sheet's settings.
  bool committedLastApply() const { return committed_; }

 protected:
  // The engine's page type of the tab (1 Color, 5 Finishing, 6 Effects).
  virtual int32_t PageType() const = 0;
  // WM_INITDIALOG; the context is stored in DWLP_USER by the pattern after.
  virtual BOOL OnInitPage(HWND page, PageContext* context) = 0;
  virtual void OnActivatePage(HWND page, PageContext* context) = 0;
  virtual void OnLeavePage(HWND page, PageContext* context) = 0;
  // The tab's own apply steps after the conflicts are settled and before
  // the features hear PSN_APPLY.
  virtual void OnApplyPage(HWND, PageContext*) {}
  // WM_COMMAND before the features hear it; the procedure's result.
  virtual INT_PTR OnPageCommand(HWND page, PageContext* context, WORD code, WORD id, HWND control) = 0;
  // After the features heard WM_COMMAND.
  virtual void AfterCommandNotified(HWND, PageContext*, WORD, WORD) {}
  // Other messages (WM_PAINT, WM_DRAWITEM, WM_HELP, ...): true when handled.
  virtual bool OnPageMessage(HWND, PageContext*, UINT, WPARAM, LPARAM, INT_PTR*) { return false; }
  // Every WM_NOTIFY before the pattern looks at its code.
  virtual void BeforeNotify(HWND, PageContext*, const NMHDR*) {}
  // WM_NOTIFY codes the pattern does not handle (UDN_DELTAPOS, ...).
  virtual INT_PTR OnOtherNotify(HWND, PageContext*, const NMHDR*) { return FALSE; }
  // Messages that touch the settings need these; a tab may ask for more.
  virtual bool HasSettings(PageContext* context) const;

  HWND page_ = nullptr;
  std::vector<Feature*> featureControls_;  // the manager's features, not owned
  bool committed_ = false;

 private:
  INT_PTR OnNotify(HWND page, PageContext* context, const NMHDR* header);
  INT_PTR OnApply(HWND page, PageContext* context);
  void StartQueuedCommand(PageContext* context, LPARAM id);

  std::vector<std::pair<LPARAM, std::u16string>> commands_;
  LPARAM nextCommandId_ = 1;
};
