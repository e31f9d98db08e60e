// The way every document tab of the printing preferences (Color, Effects,
// Finishing) runs its page: the page's context travels in the property
// sheet page's lParam and then in DWLP_USER; a message without it fails with
// ERROR_INVALID_DATA; the tab's features hear the page's messages; the page
// tells the sheet whether it differs from the settings it opened with; the
// page leaving stores its controls; and at apply the conflicts are settled
// and only the page with the highest position activated commits the sheet.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ui/tabs/tab_page.h"
#include "win32/user.h"

class Feature;
class CJXTreeView;
class IJXCoreUIHelper;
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

  // The page's control of that id, kept at initialisation (null when the
  // template has none).
  HWND control(int id) const;
  // The engine's core UI helper of the context (null without one).
  static IJXCoreUIHelper* Core(PageContext* context);
  // The queue speaks PostScript (the core's PDL type 3).
  static bool PostScript(PageContext* context);

  // ---- context help ----
  // Which control answers a right click on the page over one of its group
  // boxes: the controls there are mostly disabled ones (an enabled control
  // gets the click itself), so a tab asks for the disabled or the enabled
  // control under the point; without one the group box itself answers when
  // `groupAnswers`, else nothing does.
  enum class GroupHelp { Disabled, Enabled };
  struct ContextHelpGroups {
    std::vector<int> ids;
    GroupHelp inside = GroupHelp::Disabled;
    bool groupAnswers = false;
  };
  // The window a WM_CONTEXTMENU asks help for: wParam's window, or for the
  // page itself the child under the point (lParam, screen coordinates).
  // Null when nothing should answer: the bare page, an invisible window.
  HWND ContextHelpWindow(HWND page, WPARAM wParam, LPARAM lParam) const;
  // Help for a control (WM_HELP's item window or ContextHelpWindow): its
  // topic from the tab's table in the settings' help file; a control the
  // table does not cover goes to the feature controls with `message`. The
  // page window itself and invisible windows show nothing.
  void ShowControlHelp(HWND window, UINT message, PageContext* context);
  // The help file every document page opens: the sheet's settings field
  // that the page builder fills.
  static std::u16string HelpFilePath(PageContext* context);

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
  // The tab's control-to-topic rows for the current state, without the
  // closing 0, 0 row.
  virtual std::vector<HelpTopicRow> HelpRows(PageContext*) { return {}; }
  // The group boxes of the context-help rule (none by default).
  virtual ContextHelpGroups HelpGroups() const { return {}; }

  // Keeps the handles of the template's controls among `ids`.
  void KeepControlHandles(HWND page, std::span<const int> ids);
  // Invalidates (with erase) each control of the list the page has.
  void Redraw(std::initializer_list<int> ids);

  HWND page_ = nullptr;
  std::vector<Feature*> featureControls_;  // the manager's features, not owned
  bool committed_ = false;
  // The controls' handles by id, in the tab's id order.
  std::vector<std::pair<int, HWND>> controls_;

 private:
  INT_PTR OnNotify(HWND page, PageContext* context, const NMHDR* header);
  INT_PTR OnApply(HWND page, PageContext* context);
  void StartQueuedCommand(PageContext* context, LPARAM id);

  std::vector<std::pair<LPARAM, std::u16string>> commands_;
  LPARAM nextCommandId_ = 1;
};
