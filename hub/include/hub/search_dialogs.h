// The chooser's search dialogs: one discovery service's search run on the
// dialog's thread or on a worker, its results listed, the selected one's
// details shown and the chosen path handed back to the chooser. Four kinds:
// any service (a list box), the TCP/IP service (a sortable list whose
// entries are resolved when selected), the share service (a typed or
// browsed share, resolved and connected) and the managed printer lists
// (groups on the left, their printers on the right, a group may become a
// profile).
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hub/animating_status_dialog.h"
#include "hub/discovery.h"
#include "hub/qprint_thread.h"
#include "hub/quessa_dialog.h"

namespace QPrint {

class ChooserTree;
class ManagedListParser;
class ManagedPortDiscovery;
class TreeViewNode;

inline constexpr UINT kSearchResultsTemplate = 104;
inline constexpr UINT kManagedListSearchTemplate = 107;
inline constexpr UINT kTcpSearchTemplate = 108;
inline constexpr UINT kShareSearchTemplate = 111;

// Posted to the dialog when a background search ended (wParam: the
// search's number, so that the end of a search replaced by a refresh is
// not taken for the end of the new one).
inline constexpr UINT kSearchEndedMessage = 0x8002;
// WM_COMMAND id posted when a TCP/IP resolve ended (lParam: the path).
inline constexpr WORD kResolveEndedCommand = 49429;
// Sent by the managed-list search (wParam: the group's name, lParam: the path).
inline constexpr UINT kGroupResultMessage = 0x8103;
// The second closing button: no selection.
inline constexpr int kSearchCloseButton = 7;
inline constexpr DWORD kBackgroundSearchCapability = 0x20;
inline constexpr DWORD kManagedListCapability = 0x8000;
inline constexpr DWORD kWorkerResultLimit = 40;
inline constexpr DWORD kInlineResultLimit = 8;
inline constexpr DWORD kTcpResolveTimeoutMs = 2791;

enum SearchDialogControl : int {
  kSecureBitmapControl = 150,
  kBrowseControl = 1003,
  kSearchDetailsControl = 1005,
  kResultsControl = 1010,
  kSubHeadingControl = 1016,
  kSearchTitleControl = 1019,
  kSearchStatusControl = 1020,
  kGroupsControl = 1030,
  kSaveProfileControl = 1031,
  kRefreshControl = 1042,
  kSharePathControl = 1048,
};

enum SearchDialogString : UINT {
  kSearchFoundString = 45,
  kShareConnectingString = 47,
  kResolvingString = 48,
  kStoppingString = 49,
  kNothingFoundString = 51,
  kShareAttemptEndedString = 102,
  kTcpColumnString = 103,
  kShareErrorCaption = 27,
  kShareErrorString = 158,
};

// A worker thread whose end the dialog can wait for while it keeps taking
// the messages the worker sends it.
class SearchThread : public Thread {
 public:
  using Thread::Thread;
  // Returns once the thread ended; messages sent to this thread meanwhile
  // are run (a worker delivers its results by SendMessage).
  void WaitTakingSentMessages();
};

class SearchResultsDialog : public AnimatingStatusDialog {
 public:
  class BackgroundDiscovery : public Runnable {
   public:
    BackgroundDiscovery(HWND owner, DiscoveryServiceIntf* service, DWORD limit, QuessaPrintingExtension* extension,
                        WPARAM search)
        : m_owner(owner), m_service(service), m_limit(limit), m_extension(extension), m_search(search) {}
    void Run() override;
    PrintPathList& results() { return m_results; }
    DWORD result() const { return m_result; }
    DWORD limit() const { return m_limit; }

   private:
    HWND m_owner;
    DiscoveryServiceIntf* m_service;
    DWORD m_limit;
    QuessaPrintingExtension* m_extension;
    WPARAM m_search;
    PrintPathList m_results;
    DWORD m_result = 0;
  };

  SearchResultsDialog(QuessaPrintingExtension* extension, DiscoveryServiceIntf* service);
  ~SearchResultsDialog() override;

  BOOL OnInitDialog(WPARAM wParam, LPARAM lParam) override;
  INT_PTR OnCommand(WPARAM wParam, LPARAM lParam) override;
  void EndDialog(INT_PTR result) override;
  INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

  // After OK: the chosen path, now the caller's (null when none).
  virtual PrintPath* TakeSelectedPrintPath();
  virtual void StartDiscovery();
  virtual void AddResult(PrintPath* path);
  virtual void StopDiscovery();
  virtual void OnDiscoveryFinished(bool cancelled);
  virtual HCURSOR ShowWaitCursor();
  virtual HCURSOR ShowCancelling();
  virtual void RestoreCursor(HCURSOR cursor);
  virtual void OnSelectionChanged(PrintPath* path);
  // A value up to 0xFFFF is a string id of the hub's module, else a text.
  void SetStatusText(ULONG_PTR textOrId);
  void SetStatusText(const char16_t* text) { SetStatusText(reinterpret_cast<ULONG_PTR>(text)); }

  bool searchFinished() const { return m_finished; }
  // What the last search was given: its limit and whether it ran on a worker.
  DWORD lastLimit() const { return m_lastLimit; }
  bool lastOnWorker() const { return m_lastOnWorker; }

 protected:
  std::u16string String(UINT id) const;
  std::u16string ItemText(int control, int limit) const;
  void ShowSecureBitmap(PrintPath* path);
  bool SearchRunning() const { return m_thread && m_thread->IsRunning(); }
  void DeleteWorker();
  // The list box's selected path (null: none).
  PrintPath* SelectedListPath(int control) const;
  virtual void Refresh();

  DiscoveryServiceIntf* m_service;
  BackgroundDiscovery* m_runnable = nullptr;  // owned until a thread takes it
  std::unique_ptr<SearchThread> m_thread;
  PrintPath* m_selected = nullptr;
  bool m_finished = true;
  bool m_cancelPending = false;
  bool m_close7Pending = false;
  // OK or Refresh pressed during a worker's search: run once it ended.
  UINT m_deferredCommand = 0;
  WPARAM m_search = 0;
  HFONT m_titleFont = nullptr;
  HFONT m_headingFont = nullptr;
  DWORD m_lastLimit = 0;
  bool m_lastOnWorker = false;
};

class TcpSearchResultsDialog : public SearchResultsDialog {
 public:
  class BackgroundResolve : public Runnable {
   public:
    // Resolves a copy of the listed path: the list's own changes only on
    // the dialog's thread.
    BackgroundResolve(DiscoveryServiceIntf* service, PrintPath* path, HWND owner)
        : m_service(service), m_path(path), m_copy(*path), m_owner(owner) {}
    void Run() override;
    const PrintPath& copy() const { return m_copy; }
    bool IsFor(const PrintPath* path) const { return path == m_path; }

   private:
    DiscoveryServiceIntf* m_service;
    PrintPath* m_path;
    PrintPath m_copy;
    HWND m_owner;
  };

  using SearchResultsDialog::SearchResultsDialog;
  ~TcpSearchResultsDialog() override;
  BOOL OnInitDialog(WPARAM wParam, LPARAM lParam) override;
  INT_PTR OnCommand(WPARAM wParam, LPARAM lParam) override;
  INT_PTR OnNotify(WPARAM wParam, NMHDR* header, LRESULT* result) override;
  void EndDialog(INT_PTR result) override;
  void StartDiscovery() override;
  void AddResult(PrintPath* path) override;
  void StopDiscovery() override;
  void OnDiscoveryFinished(bool cancelled) override;
  void OnSelectionChanged(PrintPath* path) override;

  // Code-unit order of the display strings, an empty one first; lParamSort
  // is the direction (1 ascending, -1 descending).
  static int CALLBACK CompareByDisplayString(LPARAM first, LPARAM second, LPARAM direction);
  int sortDirection() const { return m_sortDirection; }

 private:
  void StartResolve(PrintPath* path, bool now);
  PrintPath* SelectedItemPath() const;

  std::unique_ptr<SearchThread> m_resolve;
  BackgroundResolve* m_resolving = nullptr;  // the resolve thread's
  bool m_resolveStarted = false;
  int m_sortDirection = -1;
  int m_lastColumn = 0;
  int m_count = 0;
  std::u16string m_titleFormat;
};

class UNCSearchResultsDialog : public SearchResultsDialog {
 public:
  using SearchResultsDialog::SearchResultsDialog;
  ~UNCSearchResultsDialog() override;
  BOOL OnInitDialog(WPARAM wParam, LPARAM lParam) override;
  INT_PTR OnCommand(WPARAM wParam, LPARAM lParam) override;
  void EndDialog(INT_PTR result) override;
  PrintPath* TakeSelectedPrintPath() override;
  void StartDiscovery() override;
  void AddResult(PrintPath* path) override;
  void OnSelectionChanged(PrintPath* path) override;

  // At least three "\" in the text: a server and a share may be named.
  static bool HasShareSeparators(const std::u16string& text);

 private:
  void HoldPath(PrintPath* path);
  bool ConnectTypedShare();

  PrintPath* m_held = nullptr;
  bool m_fromBrowse = false;
};

class ManagedListSearchResultsDialog : public SearchResultsDialog {
 public:
  // `profiles` (may be null) is the chooser whose profiles a group can join.
  ManagedListSearchResultsDialog(QuessaPrintingExtension* extension, ManagedPortDiscovery* service,
                                 ManagedListParser* parser, ChooserTree* profiles);
  ~ManagedListSearchResultsDialog() override;
  BOOL OnInitDialog(WPARAM wParam, LPARAM lParam) override;
  INT_PTR OnCommand(WPARAM wParam, LPARAM lParam) override;
  INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
  void EndDialog(INT_PTR result) override;
  PrintPath* TakeSelectedPrintPath() override;
  void StartDiscovery() override;
  void OnDiscoveryFinished(bool cancelled) override;
  virtual bool IsGroupAdded() const { return m_groupAdded; }
  virtual void PopulateGroups();
  virtual void AddGroupResult(const std::u16string& group, PrintPath* path);

  // The service's search through this dialog: 5 stopped, 3 without a
  // dialog, else the parser's code.
  DWORD OnManagedListProgress(ManagedPortDiscovery& service, HWND owner);
  const std::u16string& addedGroup() const { return m_addedGroup; }

 private:
  void OnGroupSelected();
  std::u16string SelectedGroup() const;
  // A group can become a profile of the chooser when no profile has its
  // name and the name can make a profile.
  bool CanSaveAsProfile(const std::u16string& group) const;
  // Run on the dialog's thread whichever thread the search is on.
  void DeliverGroupResult(const std::u16string& group, PrintPath* path);

  ManagedPortDiscovery* m_list;
  ManagedListParser* m_parser;
  ChooserTree* m_profiles;
  bool m_needsLoading = true;
  // Lists the parser held when the dialog opened are shown, not read again.
  bool m_needsLoadingKept = false;
  bool m_groupAdded = false;
  std::u16string m_addedGroup;
  // The dialog thread's own view of the groups' printers (the parser's
  // lists grow on the worker meanwhile).
  std::map<std::u16string, std::vector<PrintPath*>> m_groups;
};

// The chooser's search for one service entry: the dialog that fits the
// service, over the chooser's window. The path chosen (the caller's), or
// null. A group saved as a profile is shown in the chooser's tree instead.
// `fetched`: lists fetched just before (their copies are read, not fetched
// again).
PrintPath* RunSearchResultsDialog(ChooserTree* chooser, HWND owner, QuessaPrintingExtension* extension,
                                  TreeViewNode* serviceNode, const std::vector<std::u16string>& fetched = {});

}  // namespace QPrint
