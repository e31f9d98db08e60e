// The chooser's search dialogs under the scripted user, over discovery
// services of the test's own registered in the component registry: where
// and how far a search runs, the TCP/IP list's sort and resolve, a search
// stopped while it runs, the share dialog's OK and the managed lists'
// groups saved as profiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "hub/animating_status_dialog.h"
#include "hub/chooser_dialog.h"
#include "hub/components.h"
#include "hub/hub_managed_policy.h"
#include "hub/managed_list_discovery.h"
#include "hub/printing_extension.h"
#include "hub/search_dialogs.h"
#include "hub/selection_settings.h"
#include "hub/target_history.h"
#include "hub/tcpip_discovery.h"
#include "hub/unc_path_discovery.h"
#include "hub/volatile_store.h"
#include "hub/tree_view_control.h"
#include "hub_fakes.h"
#include "platform/paths.h"
#include "platform/registry_admin.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/user_test.h"
#include "test_queue.h"
#include "win32/commctrl.h"
#include "win32/threads.h"
#include "win32/windows.h"
#include "hub_test_registry.h"
#include "web_server_fixture.h"

namespace search_dialogs_test {

std::string U8(const std::u16string& s) { return platform::ToUtf8(s); }
std::u16string U16(const std::string& s) { return platform::FromUtf8(s); }

const GUID kInlineSearch = {0x00000000, 0x0000, 0x0000, {0x97, 0x35, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x01}};
const GUID kWorkerSearch = {0x00000000, 0x0000, 0x0000, {0x97, 0x35, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x02}};
const GUID kSlowSearch = {0x00000000, 0x0000, 0x0000, {0x97, 0x35, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x03}};
const GUID kNetworkSearch = {0x00000000, 0x0000, 0x0000, {0x97, 0x35, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x04}};
const GUID kShareSearch = {0x00000000, 0x0000, 0x0000, {0x97, 0x35, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x05}};
const GUID kEmptySearch = {0x00000000, 0x0000, 0x0000, {0x97, 0x35, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x07}};
const GUID kSecureSearch = {0x00000000, 0x0000, 0x0000, {0x97, 0x35, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x08}};
const GUID kListSearch = {0x00000000, 0x0000, 0x0000, {0x97, 0x35, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x06}};

// What the test services saw.
struct Seen {
  std::atomic<DWORD> limit{0};
  std::atomic<DWORD> thread{0};
  std::atomic<int> stops{0};
  std::atomic<int> offered{0};
};
Seen g_seen;
HANDLE g_release = nullptr;  // the slow search waits for it
std::atomic<DWORD> g_releaseWait{WAIT_FAILED};
std::atomic<int> g_slowSearches{0};

QPrint::PrintPath* MakePath(const std::u16string& display, bool resolved = true) {
  auto* path = new QPrint::PrintPath();
  path->SetStringAttribute(u"DisplayString", display, true);
  path->SetStringAttribute(u"PrinterInfo", u"Info of " + display, true);
  if (!resolved) path->SetNumericAttribute(u"Resolved", 0, true);
  return path;
}

// Fifty printers on offer; the service keeps to the limit it is given.
template <DWORD Capabilities>
struct CountingService : QPrint::DiscoveryServiceIntf {
  DWORD GetCapabilities() override { return Capabilities; }
  DWORD Discover(HWND owner, QPrint::DestinationContext*, QPrint::PrintPathList& results, DWORD limit) override {
    g_seen.limit = limit;
    g_seen.thread = GetCurrentThreadId();
    for (DWORD i = 0; i < 50 && i < limit; ++i) {
      char name[16];
      snprintf(name, sizeof name, "Printer %02u", unsigned(i));
      AddResult(owner, results, MakePath(U16(name)));
    }
    // A result without a name is never listed.
    AddResult(owner, results, MakePath(u""));
    return 0;
  }
  DWORD ResolveAddress(HWND, const std::u16string&, const std::u16string&, const std::u16string&,
                       const std::u16string&, QPrint::PrintPathList&) override {
    return 9;
  }
  DWORD Verify(HWND, QPrint::PrintPath*) override { return 0; }
};

// One printer at once, a second only once the test lets it go on.
struct SlowService : QPrint::DiscoveryServiceIntf {
  DWORD GetCapabilities() override { return 0x28; }
  DWORD Discover(HWND owner, QPrint::DestinationContext*, QPrint::PrintPathList& results, DWORD) override {
    m_stop = 0;
    ++g_slowSearches;
    AddResult(owner, results, MakePath(u"Early"));
    g_releaseWait = WaitForSingleObject(g_release, 10000);
    AddResult(owner, results, MakePath(u"Late"));
    return 0;
  }
  void Stop() override {
    ++g_seen.stops;
    DiscoveryServiceIntf::Stop();
  }
  DWORD ResolveAddress(HWND, const std::u16string&, const std::u16string&, const std::u16string&,
                       const std::u16string&, QPrint::PrintPathList&) override {
    return 9;
  }
  DWORD Verify(HWND, QPrint::PrintPath*) override { return 0; }
};

// Network printers found unresolved; a resolve gives the address.
struct NetworkService : QPrint::TCPIPAddressDiscovery {
  DWORD GetCapabilities() override { return 0x38; }
  DWORD Discover(HWND owner, QPrint::DestinationContext*, QPrint::PrintPathList& results, DWORD) override {
    for (const char16_t* name : {u"Gamma", u"alpha", u"Beta"}) AddResult(owner, results, MakePath(name, false));
    return 0;
  }
  void Stop() override {}
  DWORD ResolveServicePath(HWND, QPrint::PrintPath* path, DWORD timeoutMs) override {
    EXPECT_EQ(timeoutMs, 2791u);
    const std::u16string name = path->GetStringAttribute(u"DisplayString");
    // "Gamma" does not answer its resolve.
    if (name == u"Gamma") return 10;
    path->SetNumericAttribute(u"Resolved", 1, true);
    path->SetStringAttribute(u"Address", name == u"Beta" ? u"192.0.2.5" : u"192.0.2.6", true);
    path->SetStringAttribute(u"PrinterInfo", u"JX Tovelin 10 at " + name, true);
    return 0;
  }
};

// Shares: "\\srv\ok" resolves and connects, "\\srv\down" resolves to a
// share nobody can check, anything else is not found.
struct ShareService : QPrint::UNCPathDiscovery {
  DWORD ResolveAddress(HWND, const std::u16string& address, const std::u16string&, const std::u16string&,
                       const std::u16string&, QPrint::PrintPathList& results) override {
    if (address != u"\\\\srv\\ok" && address != u"\\\\srv\\down") return 2;
    QPrint::PrintPath* path = MakePath(address.substr(6));
    path->SetStringAttribute(u"Address", address, true);
    path->SetNumericAttribute(u"ValidateDevice", address == u"\\\\srv\\ok" ? 0 : 1, true);
    results.emplace_back(path);
    return 0;
  }
};

// A search that reaches nothing: no printer, a failure code.
struct UnreachableService : CountingService<0x28> {
  DWORD Discover(HWND, QPrint::DestinationContext*, QPrint::PrintPathList&, DWORD) override { return 3; }
};

std::u16string g_listAddress = u"C:\\Lists\\groups.xml";
struct ListService : QPrint::ManagedPortDiscovery {
  ListService() : ManagedPortDiscovery(u"Site printers", g_listAddress) { SetExtraCapabilities(0x4000); }
};

template <typename T>
DWORD Make(const GUID&, QPrint::ComponentIntf** out) {
  *out = new T;
  return 0;
}

// Runs the dialog's messages until `done` holds; false when nothing more
// came for ten seconds.
bool PumpUntil(const std::function<bool()>& done) {
  while (!done()) {
    MSG message;
    if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
      continue;
    }
    // Looking at the queue ran what the worker sent.
    if (done()) return true;
    if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 10000, QS_ALLINPUT) == WAIT_TIMEOUT) return done();
  }
  return true;
}

bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

std::string Text(HWND dialog, int id) {
  char16_t buffer[512] = {};
  GetDlgItemTextW(dialog, id, buffer, 512);
  return U8(buffer);
}

std::vector<std::string> ListViewRows(HWND list) {
  std::vector<std::string> rows;
  const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char16_t buffer[128] = {};
    LVITEMW item{};
    item.iSubItem = 0;
    item.pszText = buffer;
    item.cchTextMax = 128;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    rows.push_back(U8(buffer));
  }
  return rows;
}

// The row alone selected, as a person's click leaves it.
void SelectRow(HWND list, int row) {
  LVITEMW state{};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
  state.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
}

void ClickHeader(HWND list) {
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  ASSERT_TRUE(header);
  SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 5));
  SendMessageW(header, WM_LBUTTONUP, 0, MAKELPARAM(10, 5));
}

size_t ShellCalls(const std::string& part) {
  size_t n = 0;
  for (const auto& e : platform::ui::Journal())
    if (e.kind == platform::ui::Kind::Shell && U8(e.text).find(part) != std::string::npos) ++n;
  return n;
}

class SearchDialogTest : public tovtest::QueueTest {
 protected:
  void SetUp() override {
    QueueTest::SetUp();
    g_seen.limit = 0;
    g_seen.thread = 0;
    g_seen.stops = 0;
    QPrint::RegisterComponent({kInlineSearch, 1, &Make<CountingService<0x8>>, 1, nullptr, 34, 34, 110, 0});
    QPrint::RegisterComponent({kWorkerSearch, 1, &Make<CountingService<0x28>>, 1, nullptr, 34, 34, 110, 0});
    QPrint::RegisterComponent({kSlowSearch, 1, &Make<SlowService>, 1, nullptr, 34, 34, 110, 0});
    QPrint::RegisterComponent({kNetworkSearch, 1, &Make<NetworkService>, 1, nullptr, 35, 35, 109, 0});
    QPrint::RegisterComponent({kShareSearch, 1, &Make<ShareService>, 1, nullptr, 32, 32, 106, 0});
    ext_ = std::make_unique<hub::ExtensionRef>(u"Office");
    ASSERT_TRUE(ext_->get());
  }
  void TearDown() override {
    platform::SetModalDialogHook({});
    platform::SetMessageBoxResponder({});
    platform::ClearMessageBoxes();
    services_.clear();
    ext_.reset();
    for (const GUID& id : {kInlineSearch, kWorkerSearch, kSlowSearch, kNetworkSearch, kShareSearch, kListSearch, kEmptySearch})
      QPrint::UnregisterComponent(id);
    for (auto& problem : platform::ui::ResetForTest()) ADD_FAILURE() << problem;
  }
  void Script(const std::string& text) {
    std::string error;
    auto script = platform::ui::UserScript::Parse(text, &error);
    ASSERT_TRUE(script.has_value()) << error;
    platform::ui::SetScript(std::move(*script));
  }
  QPrint::DiscoveryServiceIntf* Service(const GUID& id) {
    QPrint::ComponentIntf* made = nullptr;
    EXPECT_EQ(QPrint::CreateComponent(id, &made, 1), QPrint::kComponentOk);
    services_.emplace_back(made);
    auto* service = dynamic_cast<QPrint::DiscoveryServiceIntf*>(made);
    if (service) service->Activate();
    return service;
  }
  // The chooser's search of the service's entry.
  std::unique_ptr<QPrint::PrintPath> Search(QPrint::DiscoveryServiceIntf* service, const char16_t* title) {
    QPrint::TreeViewNode node(title, service, QPrint::kSearchEntryNode);
    return std::unique_ptr<QPrint::PrintPath>(QPrint::RunSearchResultsDialog(nullptr, nullptr, ext_->get(), &node));
  }
  std::vector<long long> Answers(long long id) {
    std::vector<long long> out;
    for (const auto& e : platform::ui::Journal())
      if (e.kind == platform::ui::Kind::Dialog && e.id == id) out.push_back(e.answer);
    return out;
  }

  std::unique_ptr<hub::ExtensionRef> ext_;
  std::vector<std::unique_ptr<QPrint::ComponentIntf>> services_;
};

// A service that cannot search in the background runs on the dialog's
// thread with room for 8 results; one that can (0x20) runs on a worker
// with room for 40. Either way the search's end leaves the list, the
// status and Refresh as a finished search does, and OK hands over the pick.
TEST_F(SearchDialogTest, ASearchRunsInlineForEightOrOnAWorkerForForty) {
  struct Case {
    const GUID* id;
    DWORD limit;
    bool worker;
  } cases[] = {{&kInlineSearch, 8, false}, {&kWorkerSearch, 40, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "limit " << c.limit);
    LRESULT listed = -1;
    std::string status;
    platform::SetModalDialogHook([&](HWND dialog) {
      EXPECT_TRUE(PumpUntil([&] { return Enabled(dialog, QPrint::kRefreshControl); }));
      listed = SendDlgItemMessageW(dialog, QPrint::kResultsControl, LB_GETCOUNT, 0, 0);
      status = Text(dialog, QPrint::kSearchStatusControl);
      EXPECT_FALSE(Enabled(dialog, IDOK));
      EXPECT_EQ(Text(dialog, QPrint::kSearchTitleControl), "Printers here");
    });
    Script("dialog module=tovhubres id=104 : select 1010 3; click IDOK\n");
    auto chosen = Search(Service(*c.id), u"Printers here");
    platform::SetModalDialogHook({});
    EXPECT_EQ(g_seen.limit.load(), c.limit);
    EXPECT_EQ(g_seen.thread.load() != GetCurrentThreadId(), c.worker);
    EXPECT_EQ(listed, static_cast<LRESULT>(c.limit));
    EXPECT_EQ(status, "Select a printer and click OK.");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(U8(chosen->GetStringAttribute(u"DisplayString")), "Printer 03");
    EXPECT_EQ(Answers(104), std::vector<long long>{1});
    for (auto& problem : platform::ui::ResetForTest()) ADD_FAILURE() << problem;
  }
}

// Cancel, OK or Refresh while a worker still searches: the service is told
// to stop, the dialog keeps taking what the worker sends and acts once the
// search reported its end. Cancel closes with IDCANCEL and hands nothing
// over; OK gives the printer selected; Refresh searches again.
TEST_F(SearchDialogTest, AButtonDuringAWorkersSearchStopsItAndActsWhenItEnded) {
  struct Case {
    int button;
    long long answer;
    const char* chosen;
    int searches;
  } cases[] = {{IDCANCEL, IDCANCEL, nullptr, 1}, {IDOK, IDOK, "Early", 1}, {QPrint::kRefreshControl, IDCANCEL, nullptr, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "button " << c.button);
    g_release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_seen.stops = 0;
    g_releaseWait = WAIT_FAILED;
    g_slowSearches = 0;
    int searches = 0;
    bool stayed = false, stillRuns = false;
    std::vector<std::string> listedAtEnd;
    platform::SetModalDialogHook([&](HWND dialog) {
      // The first printer came; the search waits for the test.
      ASSERT_TRUE(PumpUntil([&] { return SendDlgItemMessageW(dialog, QPrint::kResultsControl, LB_GETCOUNT, 0, 0) == 1; }));
      if (c.button == IDOK) platform::UserPickListItem(GetDlgItem(dialog, QPrint::kResultsControl), 0);
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), 0);
      stayed = IsWindow(dialog) && IsWindowVisible(dialog);
      stillRuns = !Enabled(dialog, QPrint::kRefreshControl);
      EXPECT_EQ(g_seen.stops.load(), 1);
      EXPECT_EQ(Text(dialog, QPrint::kSearchStatusControl), c.button == IDCANCEL ? "" : "Finishing...");
      SetEvent(g_release);
      // Until the search (a refresh: the second one) reported its end; the
      // command it left queued runs once the dialog's loop does.
      ASSERT_TRUE(PumpUntil([&] { return g_slowSearches == c.searches && Enabled(dialog, QPrint::kRefreshControl); }));
      searches = g_slowSearches;
      if (c.button == QPrint::kRefreshControl) {
        const LRESULT n = SendDlgItemMessageW(dialog, QPrint::kResultsControl, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
          char16_t text[64] = {};
          SendDlgItemMessageW(dialog, QPrint::kResultsControl, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
          listedAtEnd.push_back(U8(text));
        }
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      }
    });
    auto chosen = Search(Service(kSlowSearch), u"Slow printers");
    platform::SetModalDialogHook({});
    CloseHandle(g_release);
    g_release = nullptr;
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(stillRuns);
    // The worker was let go by the test, never by a time-out.
    EXPECT_EQ(g_releaseWait.load(), WAIT_OBJECT_0);
    EXPECT_EQ(searches, c.searches);
    EXPECT_EQ(Answers(104), std::vector<long long>{c.answer});
    if (c.chosen) {
      ASSERT_TRUE(chosen);
      EXPECT_EQ(U8(chosen->GetStringAttribute(u"DisplayString")), c.chosen);
    } else {
      EXPECT_FALSE(chosen);
    }
    if (c.button == QPrint::kRefreshControl) {
      EXPECT_EQ(listedAtEnd, (std::vector<std::string>{"Early", "Late"}));
    }
    for (auto& problem : platform::ui::ResetForTest()) ADD_FAILURE() << problem;
  }
}

// One printer that keeps its jobs until its owner releases them, one that
// does not; the search waits for the test once the first is listed.
struct SecureService : QPrint::DiscoveryServiceIntf {
  DWORD GetCapabilities() override { return 0x28; }
  DWORD Discover(HWND owner, QPrint::DestinationContext*, QPrint::PrintPathList& results, DWORD) override {
    QPrint::PrintPath* locked = MakePath(u"Locked");
    locked->SetNumericAttribute(u"SecurePrinter", 1, true);
    AddResult(owner, results, locked);
    g_releaseWait = WaitForSingleObject(g_release, 10000);
    AddResult(owner, results, MakePath(u"Open"));
    return 0;
  }
  DWORD ResolveAddress(HWND, const std::u16string&, const std::u16string&, const std::u16string&,
                       const std::u16string&, QPrint::PrintPathList&) override {
    return 9;
  }
  DWORD Verify(HWND, QPrint::PrintPath*) override { return 0; }
};

// Job delivery is set up for the queue.
struct DeliveringServices : hub::HubServices {
  DeliveringServices() { hub::SetHubServices(this); }
  ~DeliveringServices() override { hub::SetHubServices(nullptr); }
  bool HasJobDeliverySettings(const char16_t*, HANDLE, QPrint::PrintPathAttributes*, const std::u16string&) override {
    return true;
  }
};

// The colours the dialog draws an owner-drawn control with.
std::set<COLORREF> DrawnColours(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  RECT box{};
  GetClientRect(control, &box);
  HDC screen = GetDC(dialog);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP canvas = CreateCompatibleBitmap(screen, box.right, box.bottom);
  HGDIOBJ old = SelectObject(dc, canvas);
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_STATIC;
  item.CtlID = UINT(id);
  item.itemAction = ODA_DRAWENTIRE;
  item.hwndItem = control;
  item.hDC = dc;
  item.rcItem = box;
  SendMessageW(dialog, WM_DRAWITEM, WPARAM(id), reinterpret_cast<LPARAM>(&item));
  std::set<COLORREF> colours;
  for (int y = 0; y < box.bottom; ++y)
    for (int x = 0; x < box.right; ++x) colours.insert(GetPixel(dc, x, y));
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
  ReleaseDC(dialog, screen);
  return colours;
}

// While the search runs the dialog's ring turns, with the dialog's thread at
// the highest priority; the search's end gives the thread its priority
// back. A printer that keeps its jobs shows the padlock, drawn without its
// magenta background; another printer hides it.
TEST_F(SearchDialogTest, TheRingTurnsWhileItSearchesAndASecurePrinterShowsItsPadlock) {
  QPrint::RegisterComponent({kSecureSearch, 1, &Make<SecureService>, 1, nullptr, 34, 34, 110, 0});
  DeliveringServices delivering;
  g_release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const int before = GetThreadPriority(GetCurrentThread());
  int during = 0, after = 0;
  bool ring = false, shown = false, hiddenAgain = false;
  std::set<COLORREF> padlock;
  platform::SetModalDialogHook([&](HWND dialog) {
    ASSERT_TRUE(PumpUntil([&] { return SendDlgItemMessageW(dialog, QPrint::kResultsControl, LB_GETCOUNT, 0, 0) == 1; }));
    ring = GetDlgItem(dialog, kAnimationControl) && IsWindowVisible(GetDlgItem(dialog, kAnimationControl));
    during = GetThreadPriority(GetCurrentThread());
    SetEvent(g_release);
    ASSERT_TRUE(PumpUntil([&] { return Enabled(dialog, QPrint::kRefreshControl); }));
    after = GetThreadPriority(GetCurrentThread());
    HWND list = GetDlgItem(dialog, QPrint::kResultsControl);
    HWND mark = GetDlgItem(dialog, QPrint::kSecureBitmapControl);
    platform::UserPickListItem(list, int(SendMessageW(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(u"Locked"))));
    shown = IsWindowVisible(mark);
    padlock = DrawnColours(dialog, QPrint::kSecureBitmapControl);
    platform::UserPickListItem(list, int(SendMessageW(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(u"Open"))));
    hiddenAgain = !IsWindowVisible(mark);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  Search(Service(kSecureSearch), u"Kept printers");
  platform::SetModalDialogHook({});
  CloseHandle(g_release);
  g_release = nullptr;
  QPrint::UnregisterComponent(kSecureSearch);
  EXPECT_EQ(g_releaseWait.load(), WAIT_OBJECT_0);
  EXPECT_TRUE(ring);
  EXPECT_EQ(during, THREAD_PRIORITY_HIGHEST);
  EXPECT_EQ(after, before);
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), before);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(hiddenAgain);
  EXPECT_TRUE(padlock.count(RGB(220, 170, 40))) << "the padlock's body";
  EXPECT_TRUE(padlock.count(RGB(20, 20, 20))) << "its keyhole";
  EXPECT_FALSE(padlock.count(RGB(255, 0, 255))) << "no key colour drawn";
}

// The TCP/IP list: the count in the title, the header sorting by code
// units (upper case first) ascending, then descending; a selected printer
// resolved on demand, OK only once it resolved, its web page opened when
// Ctrl is held as the resolve ends.
TEST_F(SearchDialogTest, TheNetworkListSortsBothWaysAndResolvesTheSelectedPrinter) {
  for (bool ctrl : {false, true}) {
    SCOPED_TRACE(ctrl ? "with Ctrl" : "without Ctrl");
    std::vector<std::string> found, ascending, descending;
    std::string title, details, detailsWhileResolving;
    bool okWhileResolving = true;
    platform::SetModalDialogHook([&](HWND dialog) {
      HWND list = GetDlgItem(dialog, QPrint::kResultsControl);
      ASSERT_TRUE(PumpUntil([&] { return Enabled(dialog, QPrint::kRefreshControl); }));
      found = ListViewRows(list);
      title = Text(dialog, QPrint::kSearchTitleControl);
      ClickHeader(list);
      ascending = ListViewRows(list);
      ClickHeader(list);
      descending = ListViewRows(list);
      // "Gamma" (second now) never resolves: OK stays off.
      SelectRow(list, 1);
      detailsWhileResolving = Text(dialog, QPrint::kSearchDetailsControl);
      okWhileResolving = Enabled(dialog, IDOK);
      ASSERT_TRUE(PumpUntil([&] { return Text(dialog, QPrint::kSearchDetailsControl) != detailsWhileResolving; }));
      EXPECT_FALSE(Enabled(dialog, IDOK));
      // "Beta" resolves: its details and OK once the resolve reported.
      SelectRow(list, 2);
      ASSERT_TRUE(PumpUntil([&] { return Enabled(dialog, IDOK); }));
      details = Text(dialog, QPrint::kSearchDetailsControl);
    });
    Script(std::string(ctrl ? "hold CONTROL\n" : "") + "dialog module=tovhubres id=108 : click IDOK\n");
    auto chosen = Search(Service(kNetworkSearch), u"Network printers");
    platform::SetModalDialogHook({});
    EXPECT_EQ(found, (std::vector<std::string>{"Gamma", "alpha", "Beta"}));
    EXPECT_EQ(title, "Network printers (3)");
    EXPECT_EQ(ascending, (std::vector<std::string>{"Beta", "Gamma", "alpha"}));
    EXPECT_EQ(descending, (std::vector<std::string>{"alpha", "Gamma", "Beta"}));
    EXPECT_EQ(detailsWhileResolving, "Checking the printer...");
    EXPECT_FALSE(okWhileResolving);
    EXPECT_EQ(details, "JX Tovelin 10 at Beta");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(U8(chosen->GetStringAttribute(u"DisplayString")), "Beta");
    EXPECT_EQ(chosen->GetNumericAttribute(u"Resolved"), 1u);
    EXPECT_EQ(U8(chosen->GetStringAttribute(u"Address")), "192.0.2.5");
    EXPECT_EQ(ShellCalls("http://192.0.2.5"), ctrl ? 1u : 0u);
    EXPECT_EQ(Answers(108), std::vector<long long>{1});
    for (auto& problem : platform::ui::ResetForTest()) ADD_FAILURE() << problem;
  }
}

// A refresh while a resolve is running waits for it and drops the results
// it worked on; the resolve's end, still queued, touches nothing of them,
// and the new list resolves and hands over a pick as the first did.
TEST_F(SearchDialogTest, ARefreshDuringAResolveLetsItsEndGoAndTheNewListResolves) {
  std::vector<std::string> before, after;
  std::string details;
  platform::SetModalDialogHook([&](HWND dialog) {
    HWND list = GetDlgItem(dialog, QPrint::kResultsControl);
    ASSERT_TRUE(PumpUntil([&] { return Enabled(dialog, QPrint::kRefreshControl); }));
    before = ListViewRows(list);
    // "Beta" resolves on a worker; Refresh comes before its end is read.
    SelectRow(list, 2);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(QPrint::kRefreshControl, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, QPrint::kRefreshControl)));
    ASSERT_TRUE(PumpUntil([&] {
      return Enabled(dialog, QPrint::kRefreshControl) && SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == 3;
    }));
    // Whatever was queued from the first list is read now.
    for (MSG message; PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);) DispatchMessageW(&message);
    after = ListViewRows(list);
    EXPECT_FALSE(Enabled(dialog, IDOK));
    SelectRow(list, 2);
    ASSERT_TRUE(PumpUntil([&] { return Enabled(dialog, IDOK); }));
    details = Text(dialog, QPrint::kSearchDetailsControl);
  });
  Script("dialog module=tovhubres id=108 : click IDOK\n");
  auto chosen = Search(Service(kNetworkSearch), u"Network printers");
  platform::SetModalDialogHook({});
  EXPECT_EQ(before, (std::vector<std::string>{"Gamma", "alpha", "Beta"}));
  EXPECT_EQ(after, before);
  EXPECT_EQ(details, "JX Tovelin 10 at Beta");
  ASSERT_TRUE(chosen);
  EXPECT_EQ(U8(chosen->GetStringAttribute(u"DisplayString")), "Beta");
  EXPECT_EQ(chosen->GetNumericAttribute(u"Resolved"), 1u);
  EXPECT_EQ(Answers(108), std::vector<long long>{1});
}

// The share dialog: OK is offered once the text holds three separators;
// OK resolves and connects the share and ends the dialog, or shows the
// share error and stays with the text kept.
TEST_F(SearchDialogTest, TheShareDialogOffersOKAtThreeSeparatorsAndConnectsAtOK) {
  struct Typed {
    const char16_t* text;
    bool ok;
  } typed[] = {{u"\\\\srv\\printer", true}, {u"\\\\srv\\", true},   {u"\\\\srv", false},
               {u"srv\\printer", false},    {u"", false},           {u"\\\\srv\\a\\b", true}};
  std::vector<bool> offered;
  platform::SetModalDialogHook([&](HWND dialog) {
    HWND edit = GetDlgItem(dialog, QPrint::kSharePathControl);
    EXPECT_FALSE(Enabled(dialog, IDOK));
    for (const Typed& t : typed) {
      SetWindowTextW(edit, u"");
      platform::UserTypeText(edit, t.text);
      offered.push_back(Enabled(dialog, IDOK));
    }
    EndDialog(dialog, IDCANCEL);
  });
  EXPECT_FALSE(Search(Service(kShareSearch), u"Shared printers"));
  platform::SetModalDialogHook({});
  ASSERT_EQ(offered.size(), std::size(typed));
  for (size_t i = 0; i < offered.size(); ++i) EXPECT_EQ(offered[i], typed[i].ok) << U8(typed[i].text);
  for (auto& problem : platform::ui::ResetForTest()) ADD_FAILURE() << problem;

  struct Case {
    const char* share;
    long long answer;
    size_t boxes;
  } cases[] = {{R"(\\\\srv\\ok)", IDOK, 0}, {R"(\\\\srv\\down)", IDCANCEL, 1}, {R"(\\\\srv\\gone)", IDCANCEL, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.share);
    platform::ClearMessageBoxes();
    Script(std::string("dialog module=tovhubres id=111 : type 1048 \"") + c.share +
           "\"; click IDOK; click IDCANCEL\n"
           "msgbox text~\"could not be found\" : answer IDOK\n");
    auto chosen = Search(Service(kShareSearch), u"Shared printers");
    EXPECT_EQ(Answers(111), std::vector<long long>{c.answer});
    const auto boxes = platform::MessageBoxes();
    ASSERT_EQ(boxes.size(), c.boxes);
    if (c.boxes) {
      EXPECT_EQ(U8(boxes[0].caption), "Printer Selection");
      EXPECT_EQ(U8(boxes[0].text), "The printer could not be found.");
      EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
      EXPECT_FALSE(chosen);
    } else {
      ASSERT_TRUE(chosen);
      EXPECT_EQ(U8(chosen->GetStringAttribute(u"Address")), "\\\\srv\\ok");
    }
    for (auto& problem : platform::ui::ResetForTest()) ADD_FAILURE() << problem;
  }
}

}  // namespace search_dialogs_test

namespace search_dialogs_test {

// The hub's own selection settings and its own chooser.
struct ChooserServices : hubtest::RecordingServices {
  std::unique_ptr<hub::SelectionSettings> CreateSelectionSettings(const hub::SelectionSettingsInit& init) override {
    return QPrint::CreateHubSelectionSettings(init);
  }
  int RunDestinationChooser(QuessaPrintingExtension& ext, int reason, const char16_t* printerName, HWND parent,
                            LPARAM initValue) override {
    return QPrint::RunDestinationChooserDialog(ext, reason, printerName, parent, initValue);
  }
};

const std::string kSettings = "HKEY_CURRENT_USER\\Software\\Morvane-Tessaly\\JX Print Settings";

// The profile's stored history, sorted (a saved group keeps no order of its own).
std::vector<std::string> StoredHistory(const std::u16string& profile) {
  std::vector<std::string> out = hubtest::StoredHistory(profile);
  std::sort(out.begin(), out.end());
  return out;
}

class ManagedListSearchTest : public SearchDialogTest {
 protected:
  void SetUp() override {
    // The chooser's services first: the queue's extension is made with them.
    chooser_ = std::make_unique<ChooserServices>();
    SearchDialogTest::SetUp();
    ext_.reset();
    DWORD dynamic = 0;
    ASSERT_EQ(SetPrinterDataW(printer_, u"StaticMode", REG_DWORD, reinterpret_cast<BYTE*>(&dynamic), sizeof dynamic),
              ERROR_SUCCESS);
    QPrint::RegisterComponent({kListSearch, 1, &Make<ListService>, 1, nullptr, 34, 34, 110, 0});
    std::string path = platform::MapWindowsPath(g_listAddress).value_or("");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::string printers;
    const char* rows[][3] = {{"Lobby", "192.0.2.20", "Floor 1"}, {"Attic", "192.0.2.22", "Floor 2"},
                             {"Hall", "192.0.2.21", "Floor 1"}};
    for (auto& r : rows)
      printers += std::string("<Printer><PrinterName>") + r[0] + "</PrinterName><PrinterModel>JX Tovelin 10"
                  "</PrinterModel><IPAddress>" + r[1] + "</IPAddress><GroupName>" + r[2] + "</GroupName></Printer>";
    std::ofstream(path, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                             "<jxmanagedprinting><Printers>"
                                          << printers << "</Printers></jxmanagedprinting>\n";
  }
  void TearDown() override {
    SearchDialogTest::TearDown();
    hub::ShutdownPrintingExtensions();
    chooser_.reset();
  }
  int ShowChooser() {
    hub::ExtensionRef ext(u"Office");
    EXPECT_TRUE(ext.get());
    if (!ext.get()) return -1;
    ext->setReason(kReasonDocumentProperties);
    return ext->ShowDestinationChooser(nullptr, kInitFromDocumentProperties, nullptr);
  }
  std::string Export() {
    std::string text;
    if (platform::ExportRegistryKey(HKEY_CURRENT_USER, kJXPrintSettingsKey, &text) != ERROR_SUCCESS) return "(none)";
    return text;
  }
  std::unique_ptr<ChooserServices> chooser_;
};

// From the chooser: the list's groups on the left, the selected group's
// printers on the right. With profiles offered, a group can become a
// profile holding all its printers; with profiles turned off the box is
// hidden and the printer chosen joins the default profile at OK.
TEST_F(ManagedListSearchTest, AGroupOfTheListBecomesAProfileOrItsPrinterIsChosen) {
  for (bool profiles : {true, false}) {
    SCOPED_TRACE(profiles ? "profiles offered" : "profiles off");
    ASSERT_EQ(platform::ImportRegistryText("Windows Registry Editor Version 5.00\n\n[" + kSettings + "]\n" +
                                           (profiles ? "" : "\"EnableProfiles\"=dword:00000000\n") + "\n"),
              ERROR_SUCCESS);
    std::vector<std::string> groups, firstGroup;
    bool boxShown = false;
    platform::SetModalDialogHook([&](HWND dialog) {
      if (!GetDlgItem(dialog, QPrint::kGroupsControl)) return;
      ASSERT_TRUE(PumpUntil([&] { return Enabled(dialog, QPrint::kRefreshControl); }));
      for (int id : {QPrint::kGroupsControl, QPrint::kResultsControl}) {
        const LRESULT n = SendDlgItemMessageW(dialog, id, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
          char16_t text[64] = {};
          SendDlgItemMessageW(dialog, id, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
          (id == QPrint::kGroupsControl ? groups : firstGroup).push_back(U8(text));
        }
      }
      boxShown = IsWindowVisible(GetDlgItem(dialog, QPrint::kSaveProfileControl)) != FALSE;
    });
    Script(std::string("dialog module=tovhubres id=102 : treeitem 1065 \"Search for Printers/Site printers\"; ") +
           (profiles ? "click IDCANCEL\n" : "click IDOK\n") +
           "dialog module=tovhubres id=107 : select 1030 \"Floor 2\"; select 1030 \"Floor 1\"; select 1010 1; " +
           (profiles ? "check 1031 1; " : "") + "click IDOK\n");
    EXPECT_EQ(ShowChooser(), profiles ? 2 : 1);
    platform::SetModalDialogHook({});
    EXPECT_EQ(groups, (std::vector<std::string>{"Floor 1", "Floor 2"}));
    EXPECT_EQ(firstGroup, (std::vector<std::string>{"Lobby", "Hall"}));
    EXPECT_EQ(boxShown, profiles);
    EXPECT_EQ(Answers(107), std::vector<long long>{1}) << platform::ui::JournalText();
    const std::string exported = Export();
    if (profiles) {
      EXPECT_EQ(StoredHistory(u"Floor 1"), (std::vector<std::string>{"Hall", "Lobby"}));
      EXPECT_NE(exported.find("\"CustomProfiles\"=\"Floor 1;\""), std::string::npos) << exported;
    } else {
      EXPECT_EQ(StoredHistory(u"Floor 1"), std::vector<std::string>{"(none)"});
      EXPECT_NE(exported.find("\"CurrentAddress\"=\"Hall\""), std::string::npos) << exported;
      EXPECT_EQ(StoredHistory(u"Default"), std::vector<std::string>{"Hall"});
    }
    for (auto& problem : platform::ui::ResetForTest()) ADD_FAILURE() << problem;
    hub::ShutdownPrintingExtensions();
    platform::ImportRegistryText("Windows Registry Editor Version 5.00\n\n[-" + kSettings + "]\n");
  }
}

// A list on a web server is fetched once for each search of it: the
// chooser's look for a list of one printer and the list's dialog share the
// download.
TEST_F(ManagedListSearchTest, AWebListIsFetchedOncePerSearch) {
  std::ifstream file(platform::MapWindowsPath(g_listAddress).value_or(""), std::ios::binary);
  const std::string body((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(body.empty());
  policytest::WebServer server;
  ASSERT_TRUE(server.ok()) << "python3 web server did not start";
  server.Put("site.xml", body);
  const std::u16string saved = g_listAddress;
  g_listAddress = server.Url("http", "/site.xml");
  LRESULT groups = -1;
  platform::SetModalDialogHook([&](HWND dialog) {
    if (!GetDlgItem(dialog, QPrint::kGroupsControl)) return;
    ASSERT_TRUE(PumpUntil([&] { return Enabled(dialog, QPrint::kRefreshControl); }));
    groups = SendDlgItemMessageW(dialog, QPrint::kGroupsControl, LB_GETCOUNT, 0, 0);
  });
  Script("dialog module=tovhubres id=102 : treeitem 1065 \"Search for Printers/Site printers\"; click IDCANCEL\n"
         "dialog module=tovhubres id=107 : click IDCANCEL\n");
  ShowChooser();
  platform::SetModalDialogHook({});
  g_listAddress = saved;
  EXPECT_EQ(groups, 2) << "the dialog shows the list's groups";
  size_t fetches = 0;
  for (const std::string& line : server.Log())
    if (line.find("GET /site.xml ") != std::string::npos) ++fetches;
  EXPECT_EQ(fetches, 1u);
}

// A search that reaches nothing ends with its message and OK off; the
// chooser it was opened from goes on: the next search there gives the
// printer OK commits.
TEST_F(ManagedListSearchTest, AnEmptySearchEndsWithItsMessageAndTheChooserGoesOn) {
  for (const GUID& id : {kInlineSearch, kWorkerSearch, kSlowSearch}) QPrint::UnregisterComponent(id);
  QPrint::RegisterComponent({kEmptySearch, 1, &Make<UnreachableService>, 1, nullptr, 34, 34, 110, 0});
  std::string status;
  LRESULT listed = -1;
  bool ok = true;
  platform::SetModalDialogHook([&](HWND dialog) {
    if (!GetDlgItem(dialog, QPrint::kResultsControl)) return;
    ASSERT_TRUE(PumpUntil([&] { return Enabled(dialog, QPrint::kRefreshControl); }));
    if (GetDlgItem(dialog, QPrint::kGroupsControl)) return;
    status = Text(dialog, QPrint::kSearchStatusControl);
    listed = SendDlgItemMessageW(dialog, QPrint::kResultsControl, LB_GETCOUNT, 0, 0);
    ok = Enabled(dialog, IDOK);
  });
  Script("dialog module=tovhubres id=102 : treeitem 1065 \"Search for Printers/Printers on this computer\"; "
         "treeitem 1065 \"Search for Printers/Site printers\"; click IDOK\n"
         "dialog module=tovhubres id=104 : click IDCANCEL\n"
         "dialog module=tovhubres id=107 : select 1030 \"Floor 1\"; select 1010 0; click IDOK\n");
  EXPECT_EQ(ShowChooser(), 1);
  platform::SetModalDialogHook({});
  EXPECT_EQ(status, "No printers were found.");
  EXPECT_EQ(listed, 0);
  EXPECT_FALSE(ok);
  EXPECT_EQ(Answers(104), std::vector<long long>{IDCANCEL});
  EXPECT_NE(Export().find("\"CurrentAddress\"=\"Lobby\""), std::string::npos) << Export();
}

}  // namespace search_dialogs_test
