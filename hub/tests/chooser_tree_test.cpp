// The destination chooser's tree over a user's stored profiles: what it
// shows, label edits and profile names, the move menu, drags, deletions and
// the keys they leave. The tree lives in a plain window that hands the
// chooser its notifications and commands, as the chooser dialog does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "hub/chooser_tree.h"
#include "hub/components.h"
#include "hub/discovery.h"
#include "hub/managed_list_discovery.h"
#include "hub/printing_extension.h"
#include "hub/registry_cache.h"
#include "hub/resource_loader.h"
#include "hub/selection_settings.h"
#include "hub/volatile_store.h"
#include "hub_fakes.h"
#include "platform/paths.h"
#include "platform/registry_admin.h"
#include "platform/sheet_test.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/user_test.h"
#include "test_queue.h"
#include "win32/commctrl.h"
#include "win32/windows.h"
#include "hub_test_registry.h"

namespace chooser_tree_test {

using QPrint::TreeViewNode;

// Registry files spell the hive in full, while the helpers below open kJXPrintSettingsKey under
// HKEY_CURRENT_USER. Both must name the same key, or the imported fixtures would land where the
// tree does not read.
const std::string kSettings = "HKEY_CURRENT_USER\\Software\\Morvane-Tessaly\\JX Print Settings";

// Expectations compare UTF-8 so that a failing case prints readable text instead of a row of
// UTF-16 code units.
std::string U8(const std::u16string& s) { return platform::ToUtf8(s); }

// A history value as the registry file writes it: the print-path XML of a
// destination, quotes and backslashes escaped.
std::string EntryValue(const char16_t* display, const char16_t* address = u"") {
  // An empty address leaves the Address attribute out altogether, so the path then has just its
  // display text and its info. Tooltips are later checked against the "Info of " text set here.
  QPrint::PrintPath p;
  p.SetStringAttribute(u"DisplayString", display, true);
  if (*address) p.SetStringAttribute(u"Address", address, true);
  p.SetStringAttribute(u"PrinterInfo", std::u16string(u"Info of ") + display, true);
  std::string out;
  // Inside a quoted registry-file value a quote and a backslash each need a backslash before them.
  // A share whose XML holds two leading backslashes and one separator is written with four and
  // two, and the import turns them back. Without this the value would end at the first quote of
  // the XML.
  for (char c : p.ToXml()) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// Writes a profile's history in the stored layout: a length, then for each index i a pair Targeti
// and TargetAgei. Ages equal the indexes, so {Alpha, Bravo} gives Alpha age 0 and Bravo age 1. An
// empty list still makes the key, with length 0, which is how "Home" exists without destinations.
std::string HistorySection(const std::string& profile, const std::vector<const char16_t*>& entries) {
  std::string text = "[" + kSettings + "\\" + profile + "\\Target History]\n";
  text += "\"HistoryLimit\"=dword:0000000a\n";
  // The formatted line takes exactly 31 characters: 22 up to the colon, 8 hex digits and the
  // newline. With the terminator it fills the 32 bytes, so a longer value name needs a larger
  // buffer or snprintf cuts off the line end.
  char length[32];
  snprintf(length, sizeof length, "\"HistoryLength\"=dword:%08x\n", unsigned(entries.size()));
  text += length;
  for (size_t i = 0; i < entries.size(); ++i) {
    text += "\"Target" + std::to_string(i) + "\"=\"" + EntryValue(entries[i]) + "\"\n";
    char age[80];
    snprintf(age, sizeof age, "\"TargetAge%u\"=dword:%08x\n", unsigned(i), unsigned(i));
    text += age;
  }
  return text + "\n";
}

// The user of the tests: a default profile with two destinations, "Work"
// with one and an empty "Home"; beside them the hub's cached lists.
std::string StandardFixture() {
  // CustomProfiles lists the profiles with a semicolon after each name and leaves out "Default".
  // Its order, Work before Home, differs from the order the tree shows, which lets the tests tell
  // the stored list from the displayed one.
  std::string text = "Windows Registry Editor Version 5.00\n\n[" + kSettings + "]\n";
  text += "\"CustomProfiles\"=\"Work;Home;\"\n\n";
  text += HistorySection("Default", {u"Alpha", u"Bravo"});
  text += HistorySection("Work", {u"Charlie"});
  text += HistorySection("Home", {});
  text += "[" + kSettings + "\\MPLCache]\n\"List\"=\"x\"\n\n";
  return text;
}

// The host window and its tree control, with a pointer to the chooser under test. The chooser is
// not owned: Open sets the pointer, and whoever destroys the tree clears it before the window
// goes.
struct ChooserWindow {
  QPrint::ChooserTree* chooser = nullptr;
  HWND hwnd = nullptr;
  HWND tree = nullptr;

  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    // The pointer is stored after CreateWindowExW has returned, so messages sent during creation
    // find null here and take the default path. The same holds for notifications while no chooser
    // is attached.
    auto* self = reinterpret_cast<ChooserWindow*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    if (self && self->chooser && m == WM_NOTIFY) {
      LRESULT result = 0;
      self->chooser->OnTreeNotify(reinterpret_cast<NMHDR*>(lp), &result);
      // The chooser's result must be returned as the message result, because the tree control acts
      // on it, for example to accept or refuse an edited label or to choose the custom-draw stages
      // it reports.
      return result;
    }
    if (self && self->chooser && m == WM_COMMAND) {
      self->chooser->OnTreeCommand(LOWORD(wp), reinterpret_cast<HWND>(lp));
      return 0;
    }
    return DefWindowProcW(h, m, wp, lp);
  }
  ChooserWindow() {
    // A window class name can be registered once in a process, and every test builds a new window.
    // The static initializer registers it for the first one and later windows reuse the atom.
    static ATOM atom = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = Proc;
      wc.lpszClassName = u"TovTestChooserHost";
      return RegisterClassExW(&wc);
    }();
    EXPECT_NE(atom, 0);
    hwnd = CreateWindowExW(0, u"TovTestChooserHost", u"", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 900, nullptr,
                           nullptr, nullptr, nullptr);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The chooser is given just the host window, so the child id passed in the menu argument is
    // what ties this control to it. TVS_EDITLABELS is needed for the label edits and TVS_INFOTIP
    // for tooltip requests. The control is tall enough to show the fixtures' items without
    // scrolling, which keeps the mouse points steady.
    tree = CreateWindowExW(0, WC_TREEVIEWW, u"",
                           WS_CHILD | WS_VISIBLE | TVS_EDITLABELS | TVS_HASBUTTONS | TVS_INFOTIP | TVS_SHOWSELALWAYS,
                           0, 0, 380, 880, hwnd, reinterpret_cast<HMENU>(QPrint::kChooserTreeControl), nullptr,
                           nullptr);
  }
  ~ChooserWindow() {
    // Destroying the host also destroys the tree control, which may still send notifications.
    // Clearing the pointer first sends those to the default procedure and not to this
    // half-destroyed object.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    DestroyWindow(hwnd);
  }
};

// The chooser's tree with the dialogs it opens answered by the test.
struct ScriptedTree : QPrint::ChooserTree {
  using ChooserTree::ChooserTree;
  // Each script is a queue that is used up from the front. An empty queue of names means the
  // dialog was cancelled.
  std::vector<std::u16string> names;  // answers of the new-profile dialog
  std::vector<std::u16string> finds;  // what the next searches find ("" nothing)
  std::vector<std::u16string> searched;  // the entries searched, in order
  QPrint::PrintPath* RunSearchDialog(TreeViewNode* node) override {
    // The entry is recorded before the answer is chosen, so a search that finds nothing still
    // counts. An exhausted script and an empty string both give null; the empty string lets a
    // script place a miss ahead of a later find.
    searched.push_back(node->GetText());
    if (finds.empty()) return nullptr;
    std::u16string display = finds.front();
    finds.erase(finds.begin());
    if (display.empty()) return nullptr;
    auto* path = new QPrint::PrintPath();
    path->SetStringAttribute(u"DisplayString", display, true);
    // Address and model are the same for every find, because the cached-file test builds its cache
    // key from exactly these two values.
    path->SetStringAttribute(u"Address", u"192.0.2.7", true);
    path->device.modelName = "JX Tovelin 10";
    return path;
  }
  bool AskProfileName(std::u16string* name) override {
    if (names.empty()) return false;
    *name = names.front();
    names.erase(names.begin());
    return true;
  }
};

// The fixture builds a real chooser over a test registry and drives it through window messages.
// Open must run before any helper that uses the tree. Most helpers look at one of three places:
// the control's items, the node objects or the stored keys, and many cases compare two of them.
class ChooserTreeTest : public tovtest::QueueTest {
 protected:
  void SetUp() override {
    QueueTest::SetUp();
    // Boxes recorded by an earlier test would otherwise be counted by the first Boxes() call.
    platform::ClearMessageBoxes();
  }
  void TearDown() override {
    // The tree works on the raw pointers of the settings, the extension and the window, so it goes
    // first. The window may already be gone when a test has torn everything down itself, hence the
    // check.
    tree_.reset();
    if (window_) window_->chooser = nullptr;
    settings_.reset();
    window_.reset();
    platform::SetMessageBoxResponder({});
    // The boxes were read through MessageBoxes(); the UI journal of these
    // cases must not reach the next suite's check for unscripted UI.
    platform::ui::ResetForTest();
  }
  // Loads the user's registry text and builds the tree as the chooser's
  // first moment does.
  void Open(const std::string& fixture, const std::u16string& currentAddress = u"") {
    // An empty fixture imports nothing, so a test can import its own text beforehand or start with
    // just the keys created below.
    if (!fixture.empty()) {
      ASSERT_EQ(platform::ImportRegistryText(fixture), ERROR_SUCCESS);
    }
    ext_ = std::make_unique<hub::ExtensionRef>(u"Office");
    ASSERT_TRUE(ext_->get());
    (*ext_)->SetCurrentAddress(currentAddress);
    HKEY settings = nullptr, history = nullptr;
    // RegCreateKeyExW opens an existing key and creates a missing one. The same code thus serves
    // an imported fixture and a first run, where the default profile starts with an empty history
    // key.
    RegCreateKeyExW(HKEY_CURRENT_USER, kJXPrintSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &settings,
                    nullptr);
    RegCreateKeyExW(settings, u"Default\\Target History", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &history, nullptr);
    settings_ = std::make_unique<QPrint::SelectionSettings>(u"", settings, history, (*ext_)->resourceLoader(),
                                                           u"Office", nullptr);
    RegCloseKey(settings);
    RegCloseKey(history);
    window_ = std::make_unique<ChooserWindow>();
    tree_ = std::make_unique<ScriptedTree>(window_->hwnd, ext_->get(), settings_.get());
    // The window must know the chooser before the fill, because inserting and selecting items
    // makes the control send notifications. Attached later, the chooser would miss the ones raised
    // by PopulateTree.
    window_->chooser = tree_.get();
    tree_->PopulateTree();
    ASSERT_TRUE(tree_->tree());
  }
  HWND TreeWindow() const { return window_->tree; }
  QPrint::ConfirmDialogTreeViewControl* Control() const { return tree_->tree(); }

  // Each item on a line, two blanks a level, "*" before the selected one.
  std::vector<std::string> Dump() {
    // Visits each node, then its children, then its next sibling, so the lines come in the order a
    // person reads them. The star follows the indent: a selected item at level 1 reads "  *Bravo".
    std::vector<std::string> out;
    std::function<void(TreeViewNode*, int)> walk = [&](TreeViewNode* node, int level) {
      for (; node; node = Control()->GetNextSibling(node)) {
        bool selected = Control()->GetSelectedHandle() == node->GetItemHandle();
        out.push_back(std::string(level * 2, ' ') + (selected ? "*" : "") + U8(node->GetText()));
        walk(Control()->GetFirstChild(node), level + 1);
      }
    };
    walk(Control()->NodeFromHandle(
             reinterpret_cast<HTREEITEM>(SendMessageW(TreeWindow(), TVM_GETNEXTITEM, TVGN_ROOT, 0))),
         0);
    return out;
  }
  // Finds a node by the item texts from the root, parted by slashes. A missing item gives null,
  // which the tests use to prove that something was removed or never added. Look nodes up again
  // after a move or a deletion instead of keeping the pointer.
  TreeViewNode* Node(const std::u16string& path) {
    HTREEITEM item = platform::FindTreeItemByName(TreeWindow(), path);
    return item ? Control()->NodeFromHandle(item) : nullptr;
  }
  // Asks the control for the text, while GetText reads the node object. A refused label edit must
  // leave both unchanged, so the label tests check them separately. The buffer is well above the
  // 221 characters a name may have.
  std::u16string ItemText(TreeViewNode* node) {
    char16_t buffer[600] = {};
    TVITEMW tv{};
    tv.mask = TVIF_HANDLE | TVIF_TEXT;
    tv.hItem = node->GetItemHandle();
    tv.pszText = buffer;
    tv.cchTextMax = 600;
    SendMessageW(TreeWindow(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    return buffer;
  }
  // A person's label edit of the node: F2's edit box, the text typed over, Enter.
  void EditLabel(TreeViewNode* node, const std::u16string& text) {
    ASSERT_TRUE(Control()->SelectNode(node));
    ASSERT_TRUE(Control()->EditSelectedLabel());
    // The edit box exists only while a label edit is running. A null handle here means that the
    // edit was refused at its start.
    HWND edit = reinterpret_cast<HWND>(SendMessageW(TreeWindow(), TVM_GETEDITCONTROL, 0, 0));
    ASSERT_TRUE(edit);
    SetWindowTextW(edit, text.c_str());
    // FALSE ends the edit and keeps the typed text; TRUE would cancel it. The message is sent, not
    // posted, so the chooser has judged the name and shown its box by the time this returns.
    SendMessageW(TreeWindow(), TVM_ENDEDITLABELNOW, FALSE, 0);
  }
  // Gives the key and its content as text, so that two calls can be compared to show that nothing
  // changed. A key that cannot be exported gives "(none)". The subkey name is widened byte by byte
  // and must therefore be ASCII.
  std::string Export(const std::string& below = "") {
    std::string text;
    std::u16string key = kJXPrintSettingsKey;
    if (!below.empty()) key += u"\\" + std::u16string(below.begin(), below.end());
    if (platform::ExportRegistryKey(HKEY_CURRENT_USER, key, &text) != ERROR_SUCCESS) return "(none)";
    return text;
  }
  bool KeyExists(const std::u16string& below) {
    HKEY key = nullptr;
    bool found = RegOpenKeyExW(HKEY_CURRENT_USER, (std::u16string(kJXPrintSettingsKey) + u"\\" + below).c_str(), 0,
                               KEY_READ, &key) == ERROR_SUCCESS;
    if (key) RegCloseKey(key);
    return found;
  }
  std::u16string SettingsText(const char16_t* name) {
    HKEY key = nullptr;
    char16_t buffer[512] = {};
    // Two bytes are held back so that the last UTF-16 unit of the zeroed buffer stays 0. A stored
    // string without its own terminator then still ends inside the buffer, at 511 characters at
    // most.
    DWORD size = sizeof buffer - 2;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kJXPrintSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return u"(none)";
    LSTATUS s = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    return s == ERROR_SUCCESS ? std::u16string(buffer) : u"(none)";
  }
  // Reads the history held in memory by a profile object, in its own order. StoredHistory takes a
  // profile name instead and serves the checks of what was saved. The cast is needed because
  // GetTargetHistory is not const.
  std::vector<std::string> HistoryTexts(const QPrint::HistoryProfile* profile) {
    std::vector<std::string> out;
    auto* history = const_cast<QPrint::HistoryProfile*>(profile)->GetTargetHistory();
    for (auto it = history->entries().begin(); it != history->entries().end(); ++it)
      out.push_back(U8(history->GetEntryText(it)));
    return out;
  }
  static std::vector<std::string> StoredHistory(const std::u16string& profile) {
    return hubtest::StoredHistory(profile);
  }
  // Reading also clears the record, so each call returns just the boxes shown since the call
  // before. A loop can therefore expect an exact list for each case. A box comes out as "caption:
  // text", with the text's line end kept.
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& box : platform::MessageBoxes()) out.push_back(U8(box.caption) + ": " + U8(box.text));
    platform::ClearMessageBoxes();
    return out;
  }
  void Pump() {
    MSG msg;
    // Handles what is already queued and returns without waiting. Work that a sent message has
    // posted is then finished before the checks run.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  POINT LabelPoint(TreeViewNode* node) {
    // The control gives no rectangle for an item hidden under a collapsed parent, so the node is
    // made visible first.
    Control()->EnsureVisible(node);
    RECT r{};
    HTREEITEM item = node->GetItemHandle();
    // TVM_GETITEMRECT takes the item handle in the first bytes of the very rectangle it fills.
    // TRUE asks for the label's text alone, without indent and icon, so the point returned two
    // pixels inside it hits the label.
    std::memcpy(&r, &item, sizeof item);
    SendMessageW(TreeWindow(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
    return POINT{r.left + 2, (r.top + r.bottom) / 2};
  }
  // A drag by mouse from one node's label to another point of the tree.
  void Drag(TreeViewNode* from, POINT to) {
    POINT at = LabelPoint(from);
    SendMessageW(TreeWindow(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    // The first move of 8 pixels each way leaves the usual drag threshold of 4 and so starts the
    // drag. The second brings the pointer over the target before the button is released there.
    // Going straight from press to release would be a click.
    SendMessageW(TreeWindow(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x + 8, at.y + 8));
    SendMessageW(TreeWindow(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
    SendMessageW(TreeWindow(), WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
  }

  // Members are destroyed in reverse order, so the tree would go before the window, the settings
  // and the extension it points to even without TearDown. Keep this order when adding members.
  hubtest::RecordingServices services_;
  std::unique_ptr<hub::ExtensionRef> ext_;
  std::unique_ptr<QPrint::SelectionSettings> settings_;
  std::unique_ptr<ChooserWindow> window_;
  std::unique_ptr<ScriptedTree> tree_;
};

// The caption and the separator that Boxes() puts before each text.
const std::string kFirstNotice = "Printer Selection: ";

// A discovery service of the test's own that the search root lists as a
// search entry; it sorts before the hub's own registrations.
const GUID kTestSearch = {0x00000000, 0x0000, 0x0000, {0x97, 0x97, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x01}};
// A managed list the search root lists as a search entry; its address is
// given by the test.
std::u16string g_listAddress = u"C:\\Lists\\none.xml";
// False: the list is a described component, as the policy's own list is.
bool g_listListed = true;
// The address and the listed flag are read when the object is built, so a test must set both
// globals before the tree makes its entries. A later change does not reach an existing object.
struct ListedService : QPrint::ManagedPortDiscovery {
  ListedService() : ManagedPortDiscovery(u"Printers on this computer", g_listAddress) {
    if (g_listListed) SetExtraCapabilities(0x4000);
  }
};
// The factory that the registration points to. It gives a new object to the caller on each call
// and keeps no pointer to it.
DWORD MakeListed(const GUID&, QPrint::ComponentIntf** out) {
  *out = new ListedService;
  return 0;
}

TEST_F(ChooserTreeTest, ShowsTheRootsTheGroupsAndSelectsTheCurrentDestination) {
  // The fixture's destinations have no Address attribute, so the current address "Bravo" has to be
  // matched against a path that carries little more than its display text.
  Open(StandardFixture(), u"Bravo");
  // The groups follow the destinations and come in alphabetical order, Home before Work, although
  // they are stored the other way round. The last check of the test shows that displaying them
  // does not rewrite the stored order. An empty group is still shown.
  EXPECT_EQ(Dump(), (std::vector<std::string>{"Recently Used Printers", "  Alpha", "  *Bravo", "  Home", "  Work",
                                              "    Charlie", "Search for Printers", "  Enter a Printer Address",
                                              "  Network printers (TCP/IP)", "  Shared printers"}));
  TreeViewNode* bravo = Node(u"Recently Used Printers/Bravo");
  ASSERT_TRUE(bravo);
  auto* path = static_cast<QPrint::PrintPath*>(bravo->GetItemData());
  EXPECT_EQ(path->GetNumericAttribute(u"Default"), 1u);
  // The path that is not current reads as 0xFFFFFFFF and not as 0. Code that takes any nonzero
  // value for "current" would therefore mark every destination.
  EXPECT_EQ(static_cast<QPrint::PrintPath*>(Node(u"Recently Used Printers/Alpha")->GetItemData())
                ->GetNumericAttribute(u"Default"),
            0xFFFFFFFFu);
  // The remembered node must be the one selected by the fill, not just a node with the same text.
  EXPECT_EQ(tree_->rememberedNode(), bravo);
  // The groups are renamable, the roots are not; destinations are.
  EXPECT_FALSE(Node(u"Recently Used Printers")->IsEditable());
  EXPECT_TRUE(Node(u"Recently Used Printers/Work")->IsEditable());
  EXPECT_TRUE(bravo->IsEditable());
  EXPECT_FALSE(Node(u"Search for Printers")->IsEditable());
  // The settings point at the saved profile again after the fill.
  EXPECT_EQ(U8(settings_->currentProfile), "Default");
  EXPECT_EQ(SettingsText(u"CustomProfiles"), u"Work;Home;");
}

TEST_F(ChooserTreeTest, AFirstRunSelectsTheHistoryRootAndOpensTheSearches) {
  Open("");
  EXPECT_EQ(Dump(), (std::vector<std::string>{"*Recently Used Printers", "Search for Printers",
                                              "  Enter a Printer Address", "  Network printers (TCP/IP)",
                                              "  Shared printers"}));
  // With no destination to choose, the searches are what the user needs next, so their root is
  // open from the start. The flag is read from the control, because Dump lists children of
  // collapsed nodes too.
  UINT state = Control()->GetItemState(Node(u"Search for Printers"), TVIS_EXPANDED);
  EXPECT_TRUE(state & TVIS_EXPANDED);
  // Showing the tree for the first time must not write a profile list.
  EXPECT_EQ(SettingsText(u"CustomProfiles"), u"(none)");
}

TEST_F(ChooserTreeTest, RestrictedSettingsHaveNoManualEntry) {
  ASSERT_EQ(platform::ImportRegistryText("Windows Registry Editor Version 5.00\n\n[" + kSettings +
                                         "]\n\"Restricted\"=dword:00000001\n"),
            ERROR_SUCCESS);
  Open("");
  // All entries under the search root are gone, the two network ones included, and not just the
  // manual entry the test is named after.
  EXPECT_EQ(Dump(), (std::vector<std::string>{"*Recently Used Printers", "Search for Printers"}));
}

TEST_F(ChooserTreeTest, LabelEditsOfDestinations) {
  // The cases run in order on one node, so each starts from the label the case before has left.
  // After the 221-character name is accepted, every later case has to end with that same name.
  Open(StandardFixture());
  const std::u16string long221(221, u'x'), long222(222, u'y');
  // A refused name brings one box and the old label back. Two cases end silently: an unchanged
  // name, which must not clash with its own node, and an empty one, which is dropped without a
  // message. The limit lies between the cases of 221 and 222 characters.
  struct Case {
    const char* name;
    std::u16string typed;
    std::u16string label;  // what the item shows afterwards
    std::vector<std::string> boxes;
  } cases[] = {
      {"a new name", u"Desk printer", u"Desk printer", {}},
      {"exactly 221 characters", long221, long221, {}},
      {"222 characters", long222, long221, {kFirstNotice + "The name is too long.\r\n"}},
      {"the name of a sibling", u"Alpha", long221, {kFirstNotice + "The object already exists.\r\n"}},
      {"unchanged", long221, long221, {}},
      {"emptied", u"", long221, {}},
  };
  TreeViewNode* node = Node(u"Recently Used Printers/Bravo");
  ASSERT_TRUE(node);
  for (const Case& c : cases) {
    EditLabel(node, c.typed);
    EXPECT_EQ(ItemText(node), c.label) << c.name;
    EXPECT_EQ(node->GetText(), c.label) << c.name;
    EXPECT_EQ(Boxes(), c.boxes) << c.name;
    // A refusal must also close the edit box; if it stayed open, the next case would start inside
    // the old edit.
    EXPECT_FALSE(Control()->IsEditingLabel()) << c.name;
  }
  // The path took the accepted name as nickname and display text.
  auto* path = static_cast<QPrint::PrintPath*>(node->GetItemData());
  EXPECT_EQ(path->GetStringAttribute(u"Nickname"), long221);
  EXPECT_EQ(path->GetStringAttribute(u"DisplayString"), long221);
}

TEST_F(ChooserTreeTest, ProfileNamesThatCannotMakeAKeyOfTheirOwnAreRefused) {
  std::string fixture = StandardFixture();
  // Puts a key named "Target History" directly below the settings. A profile of that name would
  // take this key as its own, as it would the MPLCache key of the standard fixture.
  fixture += "[" + kSettings + "\\Target History]\n\"HistoryLength\"=dword:00000000\n\n";
  Open(fixture);
  TreeViewNode* work = Node(u"Recently Used Printers/Work");
  ASSERT_TRUE(work);
  ASSERT_TRUE(Control()->SelectNode(work));
  // The snapshot is taken after Work has been selected, because selecting a group can change the
  // stored current profile. That change would otherwise look like an effect of a refused name.
  const std::string before = Export();
  // Names are refused for three reasons. The name is already taken by a group, the root's label,
  // the default profile or an existing key; it has a character that would split it; or it is too
  // long. A backslash would make a key within a key, and "Semi;colon" in the semicolon list would
  // read back as "Semi" and "colon".
  struct Case {
    std::u16string name;
    std::string box;
  } refused[] = {
      {u"Home", "The object already exists."},
      {u"Recently Used Printers", "The object already exists."},
      {u"Default", "The object already exists."},
      {u"MPLCache", "The object already exists."},
      {u"Target History", "The object already exists."},
      {u"Back\\Office", "The filename, directory name, or volume label syntax is incorrect."},
      {u"Semi;colon", "The filename, directory name, or volume label syntax is incorrect."},
      {std::u16string(222, u'p'), "The name is too long."},
  };
  for (const Case& c : refused) {
    EditLabel(work, c.name);
    EXPECT_EQ(work->GetText(), u"Work") << U8(c.name);
    EXPECT_EQ(Boxes(), std::vector<std::string>{kFirstNotice + c.box + "\r\n"}) << U8(c.name);
    // The same name now goes through the new-profile command, so both ways of naming a profile are
    // held to the same rules and the same messages.
    tree_->names = {c.name};
    EXPECT_FALSE(tree_->OnTreeCommand(QPrint::kNewProfileCommand, nullptr)) << U8(c.name);
    EXPECT_EQ(Boxes(), std::vector<std::string>{kFirstNotice + c.box + "\r\n"}) << U8(c.name);
  }
  EXPECT_EQ(Export(), before);
  // Default, Work and Home: no refused name left a profile object behind.
  EXPECT_EQ(tree_->profiles().size(), 3u);
}

TEST_F(ChooserTreeTest, ARenamedProfileMovesItsKeys) {
  Open(StandardFixture());
  TreeViewNode* work = Node(u"Recently Used Printers/Work");
  ASSERT_TRUE(work);
  EditLabel(work, u"Studio");
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  EXPECT_EQ(work->GetText(), u"Studio");
  EXPECT_FALSE(KeyExists(u"Work"));
  EXPECT_EQ(StoredHistory(u"Studio"), std::vector<std::string>{"Charlie"});
  // The renamed profile moves to the end of the list: "Work;Home;" becomes "Home;Studio;".
  // CurrentProfile follows the new name, since EditLabel selects the group before editing it.
  EXPECT_EQ(SettingsText(u"CustomProfiles"), u"Home;Studio;");
  EXPECT_EQ(SettingsText(u"CurrentProfile"), u"Studio");
  // Keys that belong to no profile stay where they are.
  EXPECT_TRUE(KeyExists(u"MPLCache"));
}

TEST_F(ChooserTreeTest, ANewProfileGetsItsGroupAndKeys) {
  Open(StandardFixture());
  tree_->names = {u"Lab"};
  // Goes through the host window, so the passing on of commands is tested as well. The single
  // scripted name is used up here, which is why the second command below acts as a cancelled
  // dialog.
  SendMessageW(window_->hwnd, WM_COMMAND, QPrint::kNewProfileCommand, 0);
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  TreeViewNode* lab = Node(u"Recently Used Printers/Lab");
  ASSERT_TRUE(lab);
  EXPECT_TRUE(lab->IsEditable());
  // A new profile is appended to the stored list, without sorting, even though the tree shows the
  // groups in alphabetical order.
  EXPECT_EQ(SettingsText(u"CustomProfiles"), u"Work;Home;Lab;");
  EXPECT_TRUE(KeyExists(u"Lab\\Target History"));
  // A dialog that was cancelled makes nothing.
  EXPECT_FALSE(tree_->OnTreeCommand(QPrint::kNewProfileCommand, nullptr));
}

TEST_F(ChooserTreeTest, TheMoveMenuNumbersTheOtherGroups) {
  Open(StandardFixture());
  // A destination under the manual entry, as the manual entry leaves it.
  auto* found = new QPrint::PrintPath();
  found->SetStringAttribute(u"DisplayString", u"Found", true);
  ASSERT_TRUE(Control()->SelectNode(Node(u"Search for Printers")));
  ASSERT_TRUE(tree_->AddDestination(found, Node(u"Search for Printers/Enter a Printer Address")));
  // The numbers depend on the destination, because its own group is left out and the rest close
  // up. For Charlie in Work, 3502 is the history root and 3503 is Home. For Alpha, which lies
  // directly under that root, 3502 is already Home. A find belongs to no group, so all three are
  // offered.
  struct Case {
    std::u16string destination;
    std::vector<std::string> items;  // the move sub-menu, "id text"
  } cases[] = {
      {u"Recently Used Printers/Work/Charlie",
       {"3501 New Profile...", "3502 Recently Used Printers", "3503 Home"}},
      {u"Recently Used Printers/Alpha", {"3501 New Profile...", "3502 Home", "3503 Work"}},
      {u"Search for Printers/Enter a Printer Address/Found",
       {"3501 New Profile...", "3502 Recently Used Printers", "3503 Home", "3504 Work"}},
  };
  for (const Case& c : cases) {
    TreeViewNode* node = Node(c.destination);
    ASSERT_TRUE(node) << U8(c.destination);
    // Building the menu also fills the table that FindMoveTarget reads. The lookups below are
    // valid for this node's menu and change with the next one.
    HMENU menu = Control()->GetContextMenu(node);
    ASSERT_TRUE(menu);
    // The loaded menu is a bar whose first item is the popup, and the popup's first item is the
    // move sub-menu.
    HMENU popup = GetSubMenu(menu, 0);
    HMENU move = GetSubMenu(popup, 0);
    ASSERT_TRUE(move);
    std::vector<std::string> items;
    for (int i = 0; i < GetMenuItemCount(move); ++i) {
      char16_t text[128] = {};
      GetMenuStringW(move, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
      items.push_back(std::to_string(GetMenuItemID(move, i)) + " " + U8(text));
    }
    EXPECT_EQ(items, c.items) << U8(c.destination);
    // The status check is no item of the tree's menu.
    EXPECT_EQ(GetMenuState(popup, QPrint::kStatusCheckCommand, MF_BYCOMMAND), static_cast<UINT>(-1));
    for (size_t i = 1; i < c.items.size(); ++i) {
      TreeViewNode* target = tree_->FindMoveTarget(QPrint::kMoveToNewProfileCommand + UINT(i),
                                                   QPrint::kMoveToNewProfileCommand);
      ASSERT_TRUE(target);
      // Five characters are skipped: the four digits of the id and a blank, so "3503 Home" is
      // compared as "Home".
      EXPECT_EQ(c.items[i].substr(5), U8(target->GetText()));
    }
    // The first id past the end must find nothing. With three items for Charlie that is 3501 + 3 =
    // 3504, although the same id is a real entry in the menu of a find.
    EXPECT_EQ(tree_->FindMoveTarget(QPrint::kMoveToNewProfileCommand + UINT(c.items.size()),
                                    QPrint::kMoveToNewProfileCommand),
              nullptr);
  }
}

TEST_F(ChooserTreeTest, AMoveCommandTakesTheDestinationAndItsStoredEntry) {
  Open(StandardFixture());
  TreeViewNode* charlie = Node(u"Recently Used Printers/Work/Charlie");
  ASSERT_TRUE(Control()->SelectNode(charlie));
  ASSERT_TRUE(Control()->GetContextMenu(charlie));  // fills the move entries: 3503 is "Home"
  SendMessageW(window_->hwnd, WM_COMMAND, 3503, 0);
  // The node keeps its selection in the new group, and both histories are saved at once: the entry
  // appears in Home and is gone from Work.
  EXPECT_EQ(Dump(), (std::vector<std::string>{"Recently Used Printers", "  Alpha", "  Bravo", "  Home",
                                              "    *Charlie", "  Work", "Search for Printers",
                                              "  Enter a Printer Address", "  Network printers (TCP/IP)",
                                              "  Shared printers"}));
  EXPECT_EQ(StoredHistory(u"Home"), std::vector<std::string>{"Charlie"});
  EXPECT_EQ(StoredHistory(u"Work"), std::vector<std::string>{});
}

TEST_F(ChooserTreeTest, DropsOnlyOnAnotherGroupMoveADestination) {
  Open(StandardFixture());
  // All cases use one tree. The one successful drop must come last, since it takes Charlie away
  // from the path the other cases start from.
  struct Case {
    const char* name;
    std::u16string from;
    std::u16string onto;  // empty: below the last item
    bool moved;
  } cases[] = {
      {"onto its own group", u"Recently Used Printers/Work/Charlie", u"Recently Used Printers/Work", false},
      {"onto itself", u"Recently Used Printers/Work/Charlie", u"Recently Used Printers/Work/Charlie", false},
      {"onto a destination", u"Recently Used Printers/Work/Charlie", u"Recently Used Printers/Alpha", false},
      {"onto the search root", u"Recently Used Printers/Work/Charlie", u"Search for Printers", false},
      {"onto empty space", u"Recently Used Printers/Work/Charlie", u"", false},
      {"a group", u"Recently Used Printers/Home", u"Recently Used Printers/Work", false},
      {"onto another group", u"Recently Used Printers/Work/Charlie", u"Recently Used Printers/Home", true},
  };
  for (const Case& c : cases) {
    TreeViewNode* from = Node(c.from);
    ASSERT_TRUE(from) << c.name;
    // Height 800 is inside the 880-pixel control but far below its last row, so the drop hits the
    // tree and no item.
    POINT to = c.onto.empty() ? POINT{20, 800} : LabelPoint(Node(c.onto));
    Drag(from, to);
    EXPECT_FALSE(Control()->IsDragging()) << c.name;
    // Checked after each drag, so a refused drop that moved the item anyway shows up at its own
    // case.
    EXPECT_EQ(Node(u"Recently Used Printers/Home/Charlie") != nullptr, c.moved) << c.name;
    EXPECT_EQ(StoredHistory(u"Home"), c.moved ? std::vector<std::string>{"Charlie"} : std::vector<std::string>{})
        << c.name;
    // After a successful move the old node pointer must not be used, so c.moved is tested first.
    // Groups are left out because dragging one says nothing about a destination's look.
    if (!c.moved && from->GetKind() == QPrint::kDestinationNode) {
      // The dragged item looks selected again and no item stays marked as a target.
      EXPECT_EQ(Control()->GetItemState(from, 0xF), static_cast<UINT>(TVIS_SELECTED)) << c.name;
      EXPECT_EQ(Control()->GetItemState(Node(u"Recently Used Printers/Home"), TVIS_DROPHILITED), 0u) << c.name;
    }
  }
  EXPECT_EQ(StoredHistory(u"Work"), std::vector<std::string>{});
}

TEST_F(ChooserTreeTest, DeletingADestinationAsksFirst) {
  Open(StandardFixture());
  // No has to come first: it leaves Charlie in place for the round that answers Yes.
  for (int answer : {IDNO, IDYES}) {
    platform::SetMessageBoxResponder([answer](const platform::MessageBoxRecord&) { return answer; });
    ASSERT_TRUE(Control()->SelectNode(Node(u"Recently Used Printers/Work/Charlie")));
    // The key is sent to the control, so the request reaches the chooser as a notification through
    // the host window.
    SendMessageW(TreeWindow(), WM_KEYDOWN, VK_DELETE, 0);
    Pump();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Printer Selection: Remove the printer \"Charlie\" from the list?"});
    bool kept = answer == IDNO;
    EXPECT_EQ(Node(u"Recently Used Printers/Work/Charlie") != nullptr, kept);
    EXPECT_EQ(StoredHistory(u"Work"), kept ? std::vector<std::string>{"Charlie"} : std::vector<std::string>{});
  }
  // The remembered node was the deleted one or its place was given up; either way no pointer to a
  // freed node may stay behind.
  EXPECT_EQ(tree_->rememberedNode(), nullptr);
}

TEST_F(ChooserTreeTest, DeletingTheCurrentProfileDeletesOnlyItsOwnKeys) {
  std::string fixture = StandardFixture();
  Open(fixture);
  platform::SetMessageBoxResponder([](const platform::MessageBoxRecord&) { return IDYES; });
  ASSERT_TRUE(Control()->SelectNode(Node(u"Recently Used Printers/Work")));
  // Selecting a group makes its profile current. This is the precondition of the test: deleting
  // the current profile forces the chooser to change to another.
  ASSERT_EQ(tree_->currentProfile()->GetName(), u"Work");
  SendMessageW(TreeWindow(), WM_KEYDOWN, VK_DELETE, 0);
  Pump();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Printer Selection: Delete the profile \"Work\" and its printers?"});
  EXPECT_EQ(Node(u"Recently Used Printers/Work"), nullptr);
  EXPECT_FALSE(KeyExists(u"Work\\Target History"));
  EXPECT_FALSE(KeyExists(u"Work"));
  EXPECT_TRUE(KeyExists(u"Home\\Target History"));
  EXPECT_TRUE(KeyExists(u"MPLCache"));
  EXPECT_EQ(SettingsText(u"CustomProfiles"), u"Home;");
  // The chooser falls back to the default profile, both in memory and in the stored CurrentProfile
  // value. Its own destinations are untouched.
  EXPECT_EQ(tree_->currentProfile()->GetName(), u"Default");
  EXPECT_EQ(SettingsText(u"CurrentProfile"), u"Default");
  EXPECT_EQ(StoredHistory(u"Default"), (std::vector<std::string>{"Alpha", "Bravo"}));
  // The default profile's destinations under the history root are no group to delete.
  ASSERT_TRUE(Control()->SelectNode(Node(u"Recently Used Printers")));
  tree_->OnTreeCommand(QPrint::kDeleteProfileCommand, nullptr);
  // The command ends before the question is asked, although the history root stands for the
  // current profile at this point.
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  EXPECT_TRUE(KeyExists(u"Default\\Target History"));
}

TEST_F(ChooserTreeTest, AProfileKeyHoldingOtherKeysKeepsThem) {
  std::string fixture = StandardFixture();
  // A key with a foreign subkey inside the profile's own key. Deleting the profile may take its
  // Target History but not the whole tree below Work.
  fixture += "[" + kSettings + "\\Work\\Kept]\n\"Value\"=\"1\"\n\n";
  Open(fixture);
  platform::SetMessageBoxResponder([](const platform::MessageBoxRecord&) { return IDYES; });
  ASSERT_TRUE(Control()->SelectNode(Node(u"Recently Used Printers/Work")));
  tree_->OnTreeCommand(QPrint::kDeleteProfileCommand, nullptr);
  EXPECT_FALSE(KeyExists(u"Work\\Target History"));
  EXPECT_TRUE(KeyExists(u"Work\\Kept"));
}

TEST_F(ChooserTreeTest, GroupTooltipsListTheProfileAndTipsAreCutToTheirBuffer) {
  Open(StandardFixture());
  TreeViewNode* work = Node(u"Recently Used Printers/Work");
  ASSERT_TRUE(work);
  EXPECT_EQ(U8(work->GetToolTip()), "Printers of this profile (1)\nCharlie\n");
  // The size counts the terminator. The first line has 28 characters, so a buffer of 29 holds it
  // exactly; 5 leaves room for "Prin" and 1 for the terminator alone.
  struct Case {
    int buffer;
    std::string expected;
  } cases[] = {{1, ""}, {5, "Prin"}, {29, "Printers of this profile (1)"}, {200, "Printers of this profile (1)\nCharlie\n"}};
  for (const Case& c : cases) {
    // Eight extra cells filled with a marker follow the size that is reported. The check below
    // finds any write past it, even one that leaves the visible text correct.
    std::vector<char16_t> buffer(c.buffer + 8, u'#');
    NMTVGETINFOTIPW tip{};
    tip.hdr.hwndFrom = TreeWindow();
    tip.hdr.code = TVN_GETINFOTIPW;
    tip.pszText = buffer.data();
    tip.cchTextMax = c.buffer;
    tip.hItem = work->GetItemHandle();
    LRESULT result = 0;
    EXPECT_TRUE(Control()->OnNotify(&tip.hdr, &result));
    EXPECT_EQ(U8(buffer.data()), c.expected) << c.buffer;
    for (size_t i = c.buffer; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], u'#') << c.buffer;
  }
  // Destinations show their printer information.
  EXPECT_EQ(U8(Node(u"Recently Used Printers/Alpha")->GetToolTip()), "Info of Alpha");
}

TEST_F(ChooserTreeTest, RootsAreDrawnInTheirColourUnlessFocused) {
  Open(StandardFixture());
  TreeViewNode* root = Node(u"Search for Printers");
  // A root gets its own colour before painting unless it has the focus, in which case the
  // control's colour must stay so that the text remains readable on the highlight. The stage after
  // painting changes nothing.
  struct Case {
    DWORD stage;
    UINT state;
    LRESULT answer;
    COLORREF colour;
  } cases[] = {
      {CDDS_ITEMPREPAINT, 0, CDRF_NOTIFYPOSTPAINT, QPrint::kRootTextColour},
      {CDDS_ITEMPREPAINT, CDIS_FOCUS, 0, 0x123456},
      {CDDS_ITEMPOSTPAINT, 0, 0, 0x123456},
  };
  for (const Case& c : cases) {
    NMTVCUSTOMDRAW draw{};
    draw.nmcd.hdr.hwndFrom = TreeWindow();
    draw.nmcd.hdr.code = NM_CUSTOMDRAW;
    draw.nmcd.dwDrawStage = c.stage;
    draw.nmcd.uItemState = c.state;
    draw.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(root->GetItemHandle());
    draw.clrText = 0x123456;
    // Starting at -1 shows that an answer of 0 was really written. The odd colour set above does
    // the same for clrText.
    LRESULT result = -1;
    EXPECT_TRUE(Control()->OnNotify(&draw.nmcd.hdr, &result));
    EXPECT_EQ(result, c.answer);
    EXPECT_EQ(draw.clrText, c.colour);
  }
  NMTVCUSTOMDRAW pre{};
  pre.nmcd.hdr.code = NM_CUSTOMDRAW;
  pre.nmcd.dwDrawStage = CDDS_PREPAINT;
  LRESULT result = 0;
  EXPECT_TRUE(Control()->OnNotify(&pre.nmcd.hdr, &result));
  // The answer for the whole control combines CDRF_NOTIFYITEMDRAW (0x20) and CDRF_NOTIFYPOSTPAINT
  // (0x10). Without the first bit the control would send no notifications for single items and the
  // roots would keep the default colour.
  EXPECT_EQ(result, 0x30);
}

}  // namespace chooser_tree_test

namespace chooser_tree_test {

// Adds one registered search entry to the tree, with list files and real mouse positions to drive
// it.
class ChooserSearchTest : public ChooserTreeTest {
 protected:
  // The entry has to be registered before Open, since the tree is filled there. A registration
  // made later would not appear.
  void SetUp() override {
    ChooserTreeTest::SetUp();
    // Named by string 34 of the hub's module ("Printers on this computer").
    QPrint::RegisterComponent({kTestSearch, 1, &MakeListed, 1, nullptr, 34, 34, 110, 0});
  }
  void TearDown() override {
    // The tree goes first, while its component is still registered. The registration and the two
    // globals outlast a test object and must be put back for the next test.
    ChooserTreeTest::TearDown();
    QPrint::UnregisterComponent(kTestSearch);
    g_listAddress = u"C:\\Lists\\none.xml";
    g_listListed = true;
  }
  void PutList(const std::u16string& windowsPath, const std::string& printers) {
    // The code under test is given a Windows path, while the stream needs the mapped path of the
    // host. The printers text goes in unescaped and must already be well-formed XML.
    std::string path = platform::MapWindowsPath(windowsPath).value_or("");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                             "<jxmanagedprinting><Printers>"
                                          << printers << "</Printers></jxmanagedprinting>\n";
  }
  // Puts the pointer on the node's label, as a person's click does first.
  POINT PointAt(TreeViewNode* node) {
    POINT at = LabelPoint(node);
    // The notification a tree view sends for a click has no position in it, so a handler has to
    // ask where the pointer is. Mouse messages use client coordinates and SetCursorPos takes
    // screen ones, hence the conversion.
    POINT screen = at;
    ClientToScreen(TreeWindow(), &screen);
    SetCursorPos(screen.x, screen.y);
    return at;
  }
  void Click(TreeViewNode* node) {
    POINT at = PointAt(node);
    SendMessageW(TreeWindow(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    SendMessageW(TreeWindow(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  }
  // Sends the double-click message alone, without the press and release a real mouse sends before
  // it. The searches counted afterwards then come from the double-click and not from a first
  // click.
  void DoubleClick(TreeViewNode* node) {
    POINT at = PointAt(node);
    SendMessageW(TreeWindow(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  }
};

TEST_F(ChooserSearchTest, ASearchEntryFindsIntoTheUncommittedProfileAndSearchesAgainWhenClicked) {
  Open(StandardFixture());
  const std::u16string entryName = u"Search for Printers/Printers on this computer";
  TreeViewNode* entry = Node(entryName);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->GetKind(), QPrint::kSearchEntryNode);
  EXPECT_EQ(U8(entry->GetToolTip()), "Double-click to search again.");
  // The manual entry stays first under the search root.
  EXPECT_EQ(Control()->GetFirstChild(Node(u"Search for Printers"))->GetKind(), QPrint::kManualEntryNode);

  // One find for three clicks: the first uses it up, and the next two searches find nothing.
  tree_->finds = {u"Found One"};
  Click(entry);
  EXPECT_EQ(tree_->searched, std::vector<std::u16string>{u"Printers on this computer"});
  TreeViewNode* found = Node(entryName + u"/Found One");
  ASSERT_TRUE(found);
  // The find takes the selection from the entry, so the next click on the entry selects it anew.
  EXPECT_EQ(Control()->GetSelectedHandle(), found->GetItemHandle());
  // Finds wait in a profile of their own in memory until they are moved into a stored one.
  EXPECT_EQ(HistoryTexts(&tree_->uncommitted()), std::vector<std::string>{"Found One"});
  auto* path = static_cast<QPrint::PrintPath*>(found->GetItemData());
  EXPECT_EQ(path->GetNumericAttribute(u"NewlyDiscovered"), 1u);
  // Nothing reached the stored profiles.
  EXPECT_EQ(StoredHistory(u"Default"), (std::vector<std::string>{"Alpha", "Bravo"}));

  // A click that selects the entry searches once, even when nothing is
  // found; a click on the selected entry searches again.
  Click(entry);
  EXPECT_EQ(tree_->searched.size(), 2u);
  Click(entry);
  EXPECT_EQ(tree_->searched.size(), 3u);

  // Deleting the find takes it out of the uncommitted profile and deletes
  // the device's cached file (named by address and model).
  QPrint::RegistryCache cache;
  std::u16string cached;
  const std::u16string source = u"C:\\Temp\\device.creg";
  std::string sourcePath = platform::MapWindowsPath(source).value_or("");
  std::filesystem::create_directories(std::filesystem::path(sourcePath).parent_path());
  std::ofstream(sourcePath, std::ios::binary) << "cache";
  // The key is address and model joined without a separator, the same two values that
  // RunSearchDialog gives its find. The file has to exist first, or its absence after the deletion
  // would prove nothing.
  ASSERT_TRUE(cache.Import(u"192.0.2.7JX Tovelin 10", source, cached));
  ASSERT_NE(GetFileAttributesW(cached.c_str()), INVALID_FILE_ATTRIBUTES);
  platform::SetMessageBoxResponder([](const platform::MessageBoxRecord&) { return IDYES; });
  ASSERT_TRUE(Control()->SelectNode(Node(entryName + u"/Found One")));
  tree_->OnTreeCommand(QPrint::kDeleteDestinationCommand, nullptr);
  EXPECT_EQ(Node(entryName + u"/Found One"), nullptr);
  EXPECT_TRUE(HistoryTexts(&tree_->uncommitted()).empty());
  EXPECT_EQ(GetFileAttributesW(cached.c_str()), INVALID_FILE_ATTRIBUTES);
  // With its last find gone, the selection goes up to the search root and not to the entry.
  EXPECT_EQ(Control()->GetSelectedHandle(), Node(u"Search for Printers")->GetItemHandle());

  // A double-click on an entry without finds searches again.
  const size_t before = tree_->searched.size();
  DoubleClick(entry);
  EXPECT_EQ(tree_->searched.size(), before + 1);
}

TEST_F(ChooserSearchTest, AFindMovedIntoAProfileIsStoredThere) {
  Open(StandardFixture());
  tree_->finds = {u"Found Two"};
  Click(Node(u"Search for Printers/Printers on this computer"));
  TreeViewNode* found = Node(u"Search for Printers/Printers on this computer/Found Two");
  ASSERT_TRUE(found);
  Drag(found, LabelPoint(Node(u"Recently Used Printers/Work")));
  EXPECT_TRUE(Node(u"Recently Used Printers/Work/Found Two"));
  // The moved find comes before the older entry. It has also left the uncommitted profile, so this
  // is a move and not a copy.
  EXPECT_EQ(StoredHistory(u"Work"), (std::vector<std::string>{"Found Two", "Charlie"}));
  EXPECT_TRUE(HistoryTexts(&tree_->uncommitted()).empty());
}

}  // namespace chooser_tree_test

namespace chooser_tree_test {

TEST_F(ChooserSearchTest, AListOfOnePrinterAddsItWithoutADialogAndTwoOpenTheSearch) {
  const std::string one =
      "<Printer><PrinterName>Lobby</PrinterName><PrinterModel>JX Tovelin 10</PrinterModel>"
      "<IPAddress>192.0.2.20</IPAddress></Printer>";
  const std::string two = one +
      "<Printer><PrinterName>Hall</PrinterName><PrinterModel>JX Tovelin 10</PrinterModel>"
      "<IPAddress>192.0.2.21</IPAddress></Printer>";
  // A listed entry (a user's or a custom list) and a described one (the
  // policy's own list) answer alike.
  struct Case {
    // A list with exactly one printer leaves no choice, so it is added at once. Two printers, or a
    // list that cannot be read, need the dialog. Whether the entry is listed or described must not
    // matter.
    const char* name;
    std::string printers;
    bool dialog;
    bool listed;
  } cases[] = {{"one printer", one, false, true},          {"two printers", two, true, true},
               {"no list", "", true, true},                {"described, one printer", one, false, false},
               {"described, two printers", two, true, false}};
  for (const Case& c : cases) {
    // Both globals are set before Open, because the component reads them when it is built. The
    // missing.xml path is one that no case writes.
    g_listListed = c.listed;
    g_listAddress = c.printers.empty() ? u"C:\\Lists\\missing.xml" : u"C:\\Lists\\site.xml";
    if (!c.printers.empty()) PutList(u"C:\\Lists\\site.xml", c.printers);
    Open(StandardFixture());
    tree_->searched.clear();
    TreeViewNode* entry = Node(u"Search for Printers/Printers on this computer");
    ASSERT_TRUE(entry) << c.name;
    Click(entry);
    EXPECT_EQ(tree_->searched.size(), c.dialog ? 1u : 0u) << c.name;
    // No find is scripted, so a dialog adds nothing here. A child under the entry can therefore
    // only have come from the list itself, which is why it must be absent whenever the dialog ran.
    TreeViewNode* added = Control()->GetFirstChild(entry);
    EXPECT_EQ(added != nullptr, !c.dialog) << c.name;
    if (added) {
      EXPECT_EQ(Control()->GetSelectedHandle(), added->GetItemHandle()) << c.name;
      auto* path = static_cast<QPrint::PrintPath*>(added->GetItemData());
      EXPECT_EQ(U8(path->GetStringAttribute(u"PrinterName")), "Lobby") << c.name;
      EXPECT_EQ(HistoryTexts(&tree_->uncommitted()).size(), 1u) << c.name;
    }
    // Each case needs a fresh tree, and Open would replace the old objects in the wrong order,
    // with the tree still pointing to them. They are dropped here with the tree first.
    tree_.reset();
    window_->chooser = nullptr;
    window_.reset();
    settings_.reset();
    ext_.reset();
  }
}

}  // namespace chooser_tree_test

namespace chooser_tree_test {

// Reads what the control holds for the item. A tree view shows a different image for a selected
// item, so both have to be set alike or the icon would change on selection.
int ImageOf(HWND tree, TreeViewNode* node, bool selected = false) {
  TVITEMW tv{};
  tv.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  tv.hItem = node->GetItemHandle();
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
  return selected ? tv.iSelectedImage : tv.iImage;
}

TEST_F(ChooserSearchTest, EachKindOfNodeShowsItsImage) {
  std::string fixture = StandardFixture();
  // Two shares beside the default profile's destinations, one of them current.
  fixture += "[" + kSettings + "\\Home\\Target History]\n\"HistoryLength\"=dword:00000002\n\"Target0\"=\"" +
             EntryValue(u"Shared", u"\\\\srv\\q1") + "\"\n\"TargetAge0\"=dword:00000000\n\"Target1\"=\"" +
             EntryValue(u"Current share", u"\\\\srv\\q2") + "\"\n\"TargetAge1\"=dword:00000001\n\n";
  Open(fixture, u"Bravo");
  // If an image had failed to load, its index and the item's could be the same invalid number and
  // the comparisons below would pass. This rules that out for all nine keys.
  for (int key = 0; key < 9; ++key) EXPECT_GE(Control()->ImageIndex(key), 0) << key;
  // The current address is one destination at a time: the share is made current by hand.
  TreeViewNode* currentShare = Node(u"Recently Used Printers/Home/Current share");
  ASSERT_TRUE(currentShare);
  static_cast<QPrint::PrintPath*>(currentShare->GetItemData())->SetNumericAttribute(u"Default", 1, false);
  // The copy is made and inserted after the mark is set, so its image is chosen with the mark
  // present. That is why the table below checks "Copy" and not the original.
  auto* copy = new TreeViewNode(*currentShare);
  copy->SetText(u"Copy");
  ASSERT_TRUE(Control()->InsertNode(Node(u"Recently Used Printers/Home"), copy, TVI_LAST));
  // Two properties decide a destination's image: whether it is current and whether its address is
  // a network share. Alpha has neither (1), Bravo is current (4), Shared is a share (6) and Copy
  // is both (7).
  struct Case {
    std::u16string node;
    int key;
  } cases[] = {
      {u"Recently Used Printers/Work", 0},
      {u"Search for Printers", 0},
      {u"Search for Printers/Printers on this computer", 2},
      {u"Recently Used Printers/Alpha", 1},
      {u"Recently Used Printers/Work/Charlie", 1},
      {u"Search for Printers/Shared printers", 3},
      {u"Recently Used Printers/Bravo", 4},
      {u"Recently Used Printers/Home/Shared", 6},
      {u"Recently Used Printers/Home/Copy", 7},
      {u"Search for Printers/Enter a Printer Address", 8},
  };
  for (const Case& c : cases) {
    TreeViewNode* node = Node(c.node);
    ASSERT_TRUE(node) << U8(c.node);
    EXPECT_EQ(ImageOf(TreeWindow(), node), Control()->ImageIndex(c.key)) << U8(c.node);
    EXPECT_EQ(ImageOf(TreeWindow(), node, true), Control()->ImageIndex(c.key)) << U8(c.node);
  }
  // A group shows the open image once it is expanded.
  TreeViewNode* work = Node(u"Recently Used Printers/Work");
  ASSERT_TRUE(Control()->Expand(work));
  EXPECT_EQ(ImageOf(TreeWindow(), work), Control()->ImageIndex(5));
}

}  // namespace chooser_tree_test

namespace chooser_tree_test {

TEST_F(ChooserTreeTest, KeysActOnlyOnWhatTheyMayChange) {
  Open(StandardFixture());
  // Answering No keeps every node in place, so later cases can find theirs and the stored history
  // can be compared at the end.
  platform::SetMessageBoxResponder([](const platform::MessageBoxRecord&) { return IDNO; });
  struct Case {
    std::u16string node;
    WPARAM key;
    bool edits;      // a label edit begins
    size_t boxes;    // a question is asked
  } cases[] = {
      {u"Recently Used Printers/Alpha", VK_F2, true, 0},
      {u"Recently Used Printers/Work", VK_F2, true, 0},
      {u"Recently Used Printers", VK_F2, false, 0},
      {u"Search for Printers/Enter a Printer Address", VK_F2, false, 0},
      {u"Recently Used Printers/Alpha", VK_DELETE, false, 1},
      {u"Recently Used Printers/Work", VK_DELETE, false, 1},
      {u"Recently Used Printers", VK_DELETE, false, 0},
      {u"Search for Printers", VK_DELETE, false, 0},
  };
  for (const Case& c : cases) {
    TreeViewNode* node = Node(c.node);
    ASSERT_TRUE(node) << U8(c.node);
    ASSERT_TRUE(Control()->SelectNode(node));
    SendMessageW(TreeWindow(), WM_KEYDOWN, c.key, 0);
    Pump();
    EXPECT_EQ(Control()->IsEditingLabel(), c.edits) << U8(c.node) << " " << c.key;
    // Boxes() empties the record, so the count belongs to this key press alone.
    EXPECT_EQ(Boxes().size(), c.boxes) << U8(c.node) << " " << c.key;
    if (Control()->IsEditingLabel()) {
      // An edit left open would carry over into the next case and make its result meaningless.
      // Cancelling keeps the label as it was.
      EXPECT_TRUE(Control()->CancelLabelEdit());
    }
    EXPECT_FALSE(Control()->IsEditingLabel());
  }
  // Nothing was removed: every answer was No.
  EXPECT_EQ(StoredHistory(u"Work"), std::vector<std::string>{"Charlie"});
  EXPECT_TRUE(Node(u"Recently Used Printers/Alpha"));
}

}  // namespace chooser_tree_test
