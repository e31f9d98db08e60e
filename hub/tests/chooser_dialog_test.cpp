// The destination chooser dialog under the scripted user, over a user's
// stored profiles: what it shows when it opens, what OK commits and what
// Cancel at the start of a document asks.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hub/chooser_dialog.h"
#include "hub/hosted_status.h"
#include "hub/hub_managed_policy.h"
#include "hub/printing_extension.h"
#include "hub/registry_cache.h"
#include "hub/selection_settings.h"
#include "hub/target_history.h"
#include "hub/volatile_store.h"
#include "hub_fakes.h"
#include "platform/registry_admin.h"
#include "platform/sheet_test.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/user_test.h"
#include "test_queue.h"
#include "win32/commctrl.h"
#include "win32/windows.h"
#include "hub_test_registry.h"

namespace chooser_dialog_test {

const std::string kSettings = "HKEY_CURRENT_USER\\Software\\Morvane-Tessaly\\JX Print Settings";

std::string U8(const std::u16string& s) { return platform::ToUtf8(s); }

// A history value as a registry file writes it: a destination's print-path
// XML with quotes and backslashes escaped.
std::string EntryValue(const char16_t* display) {
  QPrint::PrintPath p;
  p.SetStringAttribute(u"DisplayString", display, true);
  p.SetStringAttribute(u"PrinterInfo", std::u16string(u"Info of ") + display, true);
  std::string out;
  for (char c : p.ToXml()) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string HistorySection(const std::string& profile, const std::vector<const char16_t*>& entries) {
  std::string text = "[" + kSettings + "\\" + profile + "\\Target History]\n\"HistoryLimit\"=dword:0000000a\n";
  char line[80];
  snprintf(line, sizeof line, "\"HistoryLength\"=dword:%08x\n", unsigned(entries.size()));
  text += line;
  for (size_t i = 0; i < entries.size(); ++i) {
    text += "\"Target" + std::to_string(i) + "\"=\"" + EntryValue(entries[i]) + "\"\n";
    snprintf(line, sizeof line, "\"TargetAge%u\"=dword:%08x\n", unsigned(i), unsigned(i));
    text += line;
  }
  return text + "\n";
}

// A user whose queue last printed to "Alpha": the default profile holds
// Alpha and Bravo, "Work" holds Charlie.
std::string Fixture(DWORD promptMethod) {
  char prompt[64];
  snprintf(prompt, sizeof prompt, "\"PromptMethod\"=dword:%08x\n", unsigned(promptMethod));
  std::string text = "Windows Registry Editor Version 5.00\n\n[" + kSettings + "]\n";
  text += "\"CustomProfiles\"=\"Work;\"\n\"CurrentAddress\"=\"Alpha\"\n" + std::string(prompt) + "\n";
  text += HistorySection("Default", {u"Alpha", u"Bravo"});
  text += HistorySection("Work", {u"Charlie"});
  return text;
}

// The hub's own selection settings and its own chooser (and, when a test
// gives one, its managed policy).
struct ChooserServices : hubtest::RecordingServices {
  std::function<std::unique_ptr<hub::ManagedPolicy>()> makePolicy;
  std::unique_ptr<hub::ManagedPolicy> CreatePolicy() override {
    return makePolicy ? makePolicy() : RecordingServices::CreatePolicy();
  }
  std::unique_ptr<hub::SelectionSettings> CreateSelectionSettings(const hub::SelectionSettingsInit& init) override {
    return QPrint::CreateHubSelectionSettings(init);
  }
  int RunDestinationChooser(QuessaPrintingExtension& ext, int reason, const char16_t* printerName, HWND parent,
                            LPARAM initValue) override {
    return QPrint::RunDestinationChooserDialog(ext, reason, printerName, parent, initValue);
  }
  // The check of the chosen destination, when a test gives one.
  std::function<int(QPrint::PrintPath*, LONG*)> verify;
  int VerifyChosenDestination(QuessaPrintingExtension& ext, QPrint::PrintPath* path, HWND owner,
                              LONG* result) override {
    return verify ? verify(path, result) : RecordingServices::VerifyChosenDestination(ext, path, owner, result);
  }
};

class ChooserDialogTest : public tovtest::QueueTest {
 protected:
  void SetUp() override {
    QueueTest::SetUp();
    // A queue in dynamic mode: its extension starts on the user's last destination.
    DWORD dynamic = 0;
    ASSERT_EQ(SetPrinterDataW(printer_, u"StaticMode", REG_DWORD, reinterpret_cast<BYTE*>(&dynamic), sizeof dynamic),
              ERROR_SUCCESS);
    dumps_ = std::filesystem::path(root_.path()) / "dumps";
    std::filesystem::create_directories(dumps_);
    platform::ui::SetDumpDirectory(dumps_.string());
  }
  void TearDown() override {
    platform::SetModalDialogHook({});
    platform::SetMessageBoxResponder({});
    platform::ClearMessageBoxes();
    for (auto& problem : platform::ui::ResetForTest()) ADD_FAILURE() << problem;
  }
  void Script(const std::string& text) {
    std::string error;
    auto script = platform::ui::UserScript::Parse(text, &error);
    ASSERT_TRUE(script.has_value()) << error;
    platform::ui::SetScript(std::move(*script));
  }
  void Load(const std::string& fixture) { ASSERT_EQ(platform::ImportRegistryText(fixture), ERROR_SUCCESS); }
  // The chooser as the queue's extension shows it.
  int Show(int reason, LPARAM init) {
    hub::ExtensionRef ext(u"Office");
    EXPECT_TRUE(ext.get());
    if (!ext.get()) return -1;
    ext->setReason(reason);
    return ext->ShowDestinationChooser(nullptr, init, nullptr);
  }
  std::string Export(const std::u16string& below = u"") {
    std::string text;
    std::u16string key = kJXPrintSettingsKey;
    if (!below.empty()) key += u"\\" + below;
    if (platform::ExportRegistryKey(HKEY_CURRENT_USER, key, &text) != ERROR_SUCCESS) return "(none)";
    return text;
  }
  // The tree of the first dump of the chooser: the lines of its tree control.
  std::string FirstDump() {
    for (auto& entry : std::filesystem::directory_iterator(dumps_)) {
      const std::string name = entry.path().filename().string();
      if (name.find("-102-first") == std::string::npos) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      return text.str();
    }
    return "(no dump)";
  }
  static std::vector<std::string> StoredHistory(const std::u16string& profile) {
    return hubtest::StoredHistory(profile);
  }

  ChooserServices services_;
  std::filesystem::path dumps_;
};

TEST_F(ChooserDialogTest, OpensOnTheCurrentDestinationAndOKCommitsThePick) {
  Load(Fixture(0));
  Script("dialog module=tovhubres id=102 : dump; treeitem 1065 \"Recently Used Printers/Bravo\"; click IDOK\n");
  EXPECT_EQ(Show(kReasonDocumentProperties, kInitFromDocumentProperties), 1);
  const std::string dump = FirstDump();
  EXPECT_NE(dump.find("items=[\"Recently Used Printers\"+,>\"Alpha\"*,>\"Bravo\",>\"Work\",>>\"Charlie\","
                      "\"Search for Printers\""),
            std::string::npos)
      << dump;
  // The headline of the document properties with a destination chosen, and OK enabled.
  EXPECT_NE(dump.find("id=1000 \"Choose the printer for this document's settings.\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("Button id=1 \"OK\" style=0x50010001"), std::string::npos) << dump;
  EXPECT_EQ(StoredHistory(u"Default"), (std::vector<std::string>{"Bravo", "Alpha"}));
  const std::string exported = Export();
  EXPECT_NE(exported.find("\"CurrentAddress\"=\"Bravo\""), std::string::npos) << exported;
  EXPECT_NE(exported.find("\"SearchNodeExpanded\"=dword:0000000"), std::string::npos) << exported;
}


// "New Profile..." of the tree's menu asks for the name and makes the
// profile, in the chooser itself.
TEST_F(ChooserDialogTest, NewProfileFromTheMenuAsksForItsNameAndMakesIt) {
  Load(Fixture(0));
  Script("dialog module=tovhubres id=102 : rclick 1065; click IDCANCEL\n"
         "menu module=tovhubres id=153 : choose 4011\n"
         "dialog module=tovhubres id=110 : type 1048 \"Night\"; click IDOK\n");
  Show(kReasonDocumentProperties, kInitFromDocumentProperties);
  const std::string journal = platform::ui::JournalText();
  EXPECT_NE(journal.find("id=110 caption=\"New Profile...\""), std::string::npos) << journal;
  const std::string exported = Export();
  EXPECT_NE(exported.find("\"CustomProfiles\"=\"Work;Night;\""), std::string::npos) << exported;
}

// The details box shows a destination's lines as lines.
TEST(ChooserDetails, EachLineFeedGetsItsCarriageReturn) {
  const struct {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {{u"Alpha desk printer\nFloor 2", u"Alpha desk printer\r\nFloor 2"},
               {u"\nFirst", u"\nFirst"},  // a leading line feed stays alone
               {u"a\r\nb\n\nc", u"a\r\nb\r\n\r\nc"},
               {u"", u""}};
  for (const auto& c : cases) EXPECT_EQ(QPrint::WithCarriageReturns(c.in), c.out) << U8(c.in);
}

// The manual entry under the search root opens the address prompt; a
// cancelled prompt adds nothing and leaves the chooser as it was.
TEST_F(ChooserDialogTest, TheManualEntryNodeOpensTheAddressPrompt) {
  Load(Fixture(0));
  Script("dialog module=tovhubres id=102 : treeitem 1065 \"Search for Printers/Enter a Printer Address\"; dump; "
         "click IDCANCEL\n"
         "dialog id=110 : click IDCANCEL\n");
  Show(kReasonDocumentProperties, kInitFromDocumentProperties);
  const std::string journal = platform::ui::JournalText();
  EXPECT_NE(journal.find("id=110 caption=\"Enter a Printer Address\" class=\"#32770\" answer=2"), std::string::npos)
      << journal;
  EXPECT_EQ(StoredHistory(u"Default"), (std::vector<std::string>{"Alpha", "Bravo"}));
}

// At the start of a document the stored "PromptMethod" decides whether the
// chooser shows (0 always, 1 before the first job only, 2 only on error);
// a chooser that does not show takes the current destination at once. A
// stored value the settings do not know reads as 0.
TEST_F(ChooserDialogTest, AtADocumentStartPromptMethodDecidesWhetherItShows) {
  struct Case {
    DWORD method, firstJob;
    bool shown;
  } cases[] = {{0, 0, true}, {0, 1, true}, {1, 0, true}, {1, 1, false}, {2, 0, false}, {7, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "method " << c.method << " first job " << c.firstJob);
    Load(Fixture(c.method));
    SetVolatileValue(hub::kQuesFirstJob, c.firstJob);
    if (c.shown) Script("dialog module=tovhubres id=102 : treeitem 1065 \"Recently Used Printers/Bravo\"; click IDOK\n");
    EXPECT_EQ(Show(kReasonStartDoc, reinterpret_cast<LPARAM>(u"Report.txt")), 1);
    SetVolatileValue(hub::kQuesFirstJob, 0);
    // Shown, the person picked Bravo; not shown, Alpha stayed the choice.
    const char* chosen = c.shown ? "Bravo" : "Alpha";
    EXPECT_NE(Export().find(std::string("\"CurrentAddress\"=\"") + chosen + "\""), std::string::npos);
    EXPECT_EQ(StoredHistory(u"Default")[0], chosen);
    size_t dialogs = 0;
    for (const auto& e : platform::ui::Journal())
      if (e.kind == platform::ui::Kind::Dialog && e.id == 102) ++dialogs;
    EXPECT_EQ(dialogs, 1u);
    for (auto& problem : platform::ui::ResetForTest()) ADD_FAILURE() << problem;
    // The next case's extension reads its settings afresh.
    hub::ShutdownPrintingExtensions();
  }
}

// Cancel at the start of a document asks first: No keeps the chooser, Yes
// cancels it and nothing is committed.
TEST_F(ChooserDialogTest, CancelAtADocumentStartAsksAndNoKeepsTheChooser) {
  Load(Fixture(0));
  Script("dialog module=tovhubres id=102 : click IDCANCEL; dump; click IDCANCEL\n"
         "msgbox text~\"Cancel printing\" : answer IDNO\n"
         "msgbox text~\"Cancel printing\" : answer IDYES\n");
  EXPECT_EQ(Show(kReasonStartDoc, reinterpret_cast<LPARAM>(u"Report.txt")), 2);
  std::vector<long long> answers;
  for (const auto& e : platform::ui::Journal())
    if (e.kind == platform::ui::Kind::MessageBox) answers.push_back(e.answer);
  EXPECT_EQ(answers, (std::vector<long long>{IDNO, IDYES}));
  const std::string exported = Export();
  EXPECT_NE(exported.find("\"CurrentAddress\"=\"Alpha\""), std::string::npos) << exported;
  EXPECT_EQ(exported.find("SearchNodeExpanded"), std::string::npos) << exported;
  EXPECT_EQ(StoredHistory(u"Default"), (std::vector<std::string>{"Alpha", "Bravo"}));
}


// The name typed over the chosen destination's becomes its nickname and
// display text at OK; an emptied name keeps the old one.
TEST_F(ChooserDialogTest, ANameTypedBeforeOKRenamesTheDestination) {
  struct Case {
    const char* typing;
    const char* committed;
  } cases[] = {
      {"key 1004 END; type 1004 \" by the door\"", "Bravo by the door"},
      {"key 1004 END; key 1004 BACK; key 1004 BACK; key 1004 BACK; key 1004 BACK; key 1004 BACK", "Bravo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typing);
    Load(Fixture(0));
    Script(std::string("dialog module=tovhubres id=102 : treeitem 1065 \"Recently Used Printers/Bravo\"; ") + c.typing +
           "; click IDOK\n");
    EXPECT_EQ(Show(kReasonDocumentProperties, kInitFromDocumentProperties), 1);
    EXPECT_EQ(StoredHistory(u"Default"), (std::vector<std::string>{c.committed, "Alpha"}));
    const std::string exported = Export();
    EXPECT_NE(exported.find(std::string("\"CurrentAddress\"=\"") + c.committed + "\""), std::string::npos)
        << exported;
    for (auto& problem : platform::ui::ResetForTest()) ADD_FAILURE() << problem;
    hub::ShutdownPrintingExtensions();
    ASSERT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, kJXPrintSettingsKey), ERROR_SUCCESS);
  }
}


// A chooser that would take the current destination on its own but finds
// it in no history stays open and shown, so that the person can pick one.
TEST_F(ChooserDialogTest, AnAutomaticOKWithoutADestinationShowsTheChooser) {
  std::string fixture = Fixture(2);
  fixture.replace(fixture.find("\"CurrentAddress\"=\"Alpha\""), 24, "\"CurrentAddress\"=\"Zulu\"");
  Load(fixture);
  Script("dialog module=tovhubres id=102 : dump; treeitem 1065 \"Recently Used Printers/Bravo\"; click IDOK\n");
  EXPECT_EQ(Show(kReasonStartDoc, reinterpret_cast<LPARAM>(u"Report.txt")), 1);
  const std::string dump = FirstDump();
  EXPECT_EQ(dump.rfind("#32770 \"Printer Selection\"", 0), 0u) << dump;
  const std::string first = dump.substr(0, dump.find('\n'));
  EXPECT_NE(first.find(" visible"), std::string::npos) << first;
  EXPECT_NE(Export().find("\"CurrentAddress\"=\"Bravo\""), std::string::npos);
}


// A right double-click asks for a fresh chooser: the first ends with 4 and
// a second one, read again from the stored profiles, takes the pick.
TEST_F(ChooserDialogTest, ARightDoubleClickShowsASecondChooser) {
  Load(Fixture(0));
  int shown = 0;
  platform::SetModalDialogHook([&](HWND dialog) {
    if (++shown == 1) {
      SendMessageW(dialog, WM_RBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
      return;
    }
    HWND tree = GetDlgItem(dialog, QPrint::kChooserTreeControl);
    HTREEITEM bravo = platform::FindTreeItemByName(tree, u"Recently Used Printers/Bravo");
    ASSERT_TRUE(bravo);
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(bravo));
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(Show(kReasonDocumentProperties, kInitFromDocumentProperties), 1);
  platform::SetModalDialogHook({});
  EXPECT_EQ(shown, 2);
  std::vector<long long> answers;
  for (const auto& e : platform::ui::Journal())
    if (e.kind == platform::ui::Kind::Dialog && e.id == 102) answers.push_back(e.answer);
  EXPECT_EQ(answers, (std::vector<long long>{4, 1}));
  EXPECT_NE(Export().find("\"CurrentAddress\"=\"Bravo\""), std::string::npos);
}

}  // namespace chooser_dialog_test

namespace chooser_dialog_test {

// A managed policy in force with the given values.
class TestPolicy : public hub::ManagedPolicy {
 public:
  std::map<std::u16string, std::u16string> strings;
  std::map<std::u16string, bool> flags;
  bool IsInForce(const std::u16string&, bool) override { return true; }
  bool GetPolicyString(const std::u16string& name, std::u16string& value) override {
    auto it = strings.find(name);
    if (it == strings.end()) return false;
    value = it->second;
    return true;
  }
  bool GetPolicyBool(const std::u16string& name, bool fallback) override {
    auto it = flags.find(name);
    return it == flags.end() ? fallback : it->second;
  }
  std::vector<GUID> refused;
  bool IsComponentAllowed(const GUID& id) override {
    for (const GUID& r : refused)
      if (std::memcmp(&r, &id, sizeof id) == 0) return false;
    return true;
  }
};

bool Visible(HWND dialog, int id) { return (GetWindowLongW(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0; }

// A user whose default profile holds one destination with a device model.
std::string ModelFixture(const char* model) {
  QPrint::PrintPath p;
  p.SetStringAttribute(u"DisplayString", u"Delta", true);
  p.SetStringAttribute(u"Address", u"10.0.0.9", true);
  p.device.modelName = model;
  p.hasDevice = true;
  std::string value;
  for (char c : p.ToXml()) {
    if (c == '"' || c == '\\') value += '\\';
    value += c;
  }
  return "Windows Registry Editor Version 5.00\n\n[" + kSettings + "]\n\"CurrentAddress\"=\"Delta\"\n\n[" + kSettings +
         "\\Default\\Target History]\n\"HistoryLimit\"=dword:0000000a\n\"HistoryLength\"=dword:00000001\n"
         "\"Target0\"=\"" + value + "\"\n\"TargetAge0\"=dword:00000000\n\n";
}

// The dialog's own fonts: an extra-bold headline, an underlined font for
// both links and a bold 10-point name. The options link's hit rectangle is
// its text at the control's corner: the mouse over it is captured, off it
// released. A refresh (right double-click) releases the fonts and the
// nodes as any other end does.
TEST_F(ChooserDialogTest, FontsAndLinksAreTheDialogsAndTheRefreshReleasesThem) {
  Load(Fixture(0));
  hub::ExtensionRef ext(u"Office");
  ASSERT_TRUE(ext.get());
  ext->setReason(kReasonDocumentProperties);
  QPrint::ConfirmationDialog dialog(ext.get(), kReasonDocumentProperties);
  bool ran = false;
  platform::SetModalDialogHook([&](HWND hwnd) {
    ran = true;
    LOGFONTW headline{}, link{}, name{};
    ASSERT_TRUE(dialog.headlineFont() && dialog.linkFont() && dialog.nameFont());
    GetObjectW(dialog.headlineFont(), sizeof headline, &headline);
    GetObjectW(dialog.linkFont(), sizeof link, &link);
    GetObjectW(dialog.nameFont(), sizeof name, &name);
    EXPECT_EQ(headline.lfWeight, 800);
    EXPECT_FALSE(headline.lfUnderline);
    EXPECT_TRUE(link.lfUnderline);
    EXPECT_EQ(name.lfWeight, FW_BOLD);
    HDC dc = GetDC(hwnd);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(hwnd, dc);
    EXPECT_EQ(name.lfHeight, -((10 * dpi + 36) / 72));
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(hwnd, 1014), WM_GETFONT, 0, 0)), dialog.linkFont());
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(hwnd, 1000), WM_GETFONT, 0, 0)), dialog.headlineFont());

    const RECT options = dialog.optionsLinkRect();
    RECT control{};
    GetWindowRect(GetDlgItem(hwnd, 1014), &control);
    POINT corner{control.left, control.top};
    ScreenToClient(hwnd, &corner);
    EXPECT_EQ(options.left, corner.x);
    EXPECT_EQ(options.top, corner.y);
    EXPECT_GT(options.right, options.left);
    // No policy: no policy link.
    EXPECT_FALSE(Visible(hwnd, 1032));
    EXPECT_EQ(dialog.policyLinkRect().right, dialog.policyLinkRect().left);
    // The secure mark starts hidden; the version text is the module's.
    EXPECT_FALSE(Visible(hwnd, 150));

    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(options.left + 1, options.top + 1));
    EXPECT_EQ(GetCapture(), hwnd);
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(options.right + 3, options.bottom + 30));
    EXPECT_NE(GetCapture(), hwnd);
    SendMessageW(hwnd, WM_RBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
  });
  EXPECT_EQ(ShowQuessaDialog(&dialog, nullptr, QPrint::kChooserTemplate, kInitFromDocumentProperties), 4);
  platform::SetModalDialogHook({});
  EXPECT_TRUE(ran);
  EXPECT_FALSE(dialog.headlineFont());
  EXPECT_FALSE(dialog.linkFont());
  EXPECT_FALSE(dialog.nameFont());
  ASSERT_TRUE(dialog.chooserTree() && dialog.chooserTree()->tree());
  EXPECT_FALSE(dialog.chooserTree()->tree()->GetNode(nullptr));
}

// A policy in force hides the options link unless it shows the driver's
// settings, shows its information link by name, and hides the
// make-permanent box unless it allows it.
TEST_F(ChooserDialogTest, APolicyHidesTheOptionsLinkAndShowsItsOwn) {
  services_.makePolicy = [] {
    auto policy = std::make_unique<TestPolicy>();
    policy->strings[u"PolicyInfoLinkURL"] = u"http://127.0.0.1:9/rules.html";
    policy->strings[u"PolicyInfoLinkName"] = u"Our printing rules";
    return policy;
  };
  Load(Fixture(0));
  Script("dialog module=tovhubres id=102 : treeitem 1065 \"Recently Used Printers/Bravo\"; dump; click IDCANCEL\n");
  EXPECT_EQ(Show(kReasonDocumentProperties, kInitFromDocumentProperties), 2);
  std::string end;
  for (auto& entry : std::filesystem::directory_iterator(dumps_))
    if (entry.path().filename().string().find("-102-end") != std::string::npos) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      end = text.str();
    }
  const auto line = [&](const std::string& id) {
    const size_t at = end.find("id=" + id + " ");
    return at == std::string::npos ? std::string("(none)") : end.substr(at, end.find('\n', at) - at);
  };
  EXPECT_NE(line("1032").find("\"Our printing rules\""), std::string::npos) << line("1032");
  EXPECT_NE(line("1032").find(" visible"), std::string::npos) << line("1032");
  EXPECT_EQ(line("1014").find(" visible"), std::string::npos) << line("1014");
  EXPECT_EQ(line("1006").find(" visible"), std::string::npos) << line("1006");
}

// A destination whose check failed tells so in a box; with Ctrl held the
// box adds the failure's code and, the first time for that code, its
// system text.
TEST_F(ChooserDialogTest, WithCtrlHeldAFailedCheckTellsItsCodeAndOnceItsSystemText) {
  services_.verify = [](QPrint::PrintPath*, LONG* result) {
    *result = 3;
    SetLastError(ERROR_ACCESS_DENIED);
    return 3;
  };
  std::vector<std::u16string> texts[2];
  for (int ctrl = 0; ctrl < 2; ++ctrl) {
    Load(Fixture(0));
    platform::ClearMessageBoxes();
    Script(std::string(ctrl ? "hold CONTROL\n" : "") +
           "msgbox times=* : answer IDOK\n"
           "dialog module=tovhubres id=102 : treeitem 1065 \"Recently Used Printers/Bravo\"; click IDOK; click IDOK; "
           "click IDCANCEL\n");
    EXPECT_EQ(Show(kReasonDocumentProperties, kInitFromDocumentProperties), 2) << platform::ui::JournalText();
    for (const auto& box : platform::MessageBoxes()) texts[ctrl].push_back(box.text);
    for (auto& problem : platform::ui::ResetForTest()) ADD_FAILURE() << problem;
  }
  ASSERT_EQ(texts[0].size(), 2u);
  ASSERT_EQ(texts[1].size(), 2u);
  EXPECT_EQ(texts[0][0], texts[0][1]);
  EXPECT_EQ(texts[0][0].find(u"ERR"), std::u16string::npos);
  const std::u16string code = u"\nERR5#:";
  EXPECT_EQ(texts[1][0], texts[0][0] + code + u"Access is denied.\r\n");
  EXPECT_EQ(texts[1][1], texts[0][0] + code) << "the same code again: no system text";
}

// The options link is a text the pointer passes through to the dialog: a
// click on it opens the options sheet, whose Cancel comes back to the
// chooser.
TEST_F(ChooserDialogTest, AClickOnTheOptionsLinkOpensTheOptionsSheet) {
  Load(Fixture(0));
  Script("dialog module=tovhubres id=102 : click 1014; click IDCANCEL\n"
         "sheet caption=\"Printer Selection Options\" : click IDCANCEL\n");
  EXPECT_EQ(Show(kReasonDocumentProperties, kInitFromDocumentProperties), 2);
  const std::string journal = platform::ui::JournalText();
  const size_t sheet = journal.find("sheet caption=\"Printer Selection Options\"");
  EXPECT_NE(sheet, std::string::npos) << journal;
  EXPECT_LT(sheet, journal.find("id=102 caption=")) << "the sheet opens from the chooser, before it ends";
}

// A failed check is told by the check's own result: a device that did not
// answer as the known one may be forgotten (Yes drops its node, its history
// entry and its cached device file), a device of another maker is refused by
// name, an unreachable one is told so, and a result the check already told
// (or one without a word) shows nothing. The chooser stays open each time.
TEST_F(ChooserDialogTest, EachFailedCheckShowsTheBoxItsResultCallsFor) {
  const std::u16string forget =
      u"The printer did not answer as the device known for it. Remove it from \"Recently Used Printers\" and forget "
      u"what was stored about its device?";
  const std::u16string wrongVendor =
      u"The device that printer \"Bravo\" prints to is not one this driver serves. The document is not printed.";
  const std::u16string unreachable =
      u"The printer could not be reached. Choose another printer or check its connection.";
  const UINT question = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_SETFOREGROUND;
  const UINT error = MB_ICONERROR | MB_SETFOREGROUND;
  const struct {
    LONG result;
    const char* model;
    const char* answer;
    const char16_t* text;  // null: no box
    UINT type;
    bool forgotten;
  } cases[] = {
      {0, "", "IDYES", forget.c_str(), question, true},
      {0, "", "IDNO", forget.c_str(), question, false},
      {2, "JX Color 5500", "IDYES", forget.c_str(), question, true},
      {1, "", "IDOK", wrongVendor.c_str(), error, false},
      {2, "Other Laser 9", "IDOK", wrongVendor.c_str(), error, false},
      {3, "", "IDOK", unreachable.c_str(), error, false},
      {4, "", "IDYES", nullptr, 0, false},
      {-1, "", "IDYES", nullptr, 0, false},
      {LONG(ERROR_CANCELLED), "", "IDYES", nullptr, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.result) + " " + c.model + " " + c.answer);
    Load(Fixture(0));
    platform::ClearMessageBoxes();
    std::u16string cacheFile;
    services_.verify = [&](QPrint::PrintPath* path, LONG* result) {
      // The device the check found at the destination's address, and what
      // was cached about it.
      path->SetStringAttribute(u"Address", u"127.0.0.1", true);
      path->device.modelName = c.model;
      cacheFile = QPrint::RegistryCache().GetFileName(
          QPrint::SanitizeCacheName(u"127.0.0.1" + platform::FromUtf8(c.model)));
      HANDLE file = CreateFileW(cacheFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      EXPECT_NE(file, INVALID_HANDLE_VALUE);
      DWORD written = 0;
      WriteFile(file, "cached", 6, &written, nullptr);
      CloseHandle(file);
      *result = c.result;
      SetLastError(ERROR_GEN_FAILURE);
      return 3;
    };
    Script(std::string("msgbox times=* : answer ") + c.answer +
           "\ndialog module=tovhubres id=102 : treeitem 1065 \"Recently Used Printers/Bravo\"; click IDOK; "
           "click IDCANCEL\n");
    EXPECT_EQ(Show(kReasonDocumentProperties, kInitFromDocumentProperties), 2) << platform::ui::JournalText();
    const auto boxes = platform::MessageBoxes();
    if (!c.text) {
      EXPECT_TRUE(boxes.empty()) << U8(boxes.empty() ? u"" : boxes[0].text);
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, c.text);
      EXPECT_EQ(boxes[0].caption, u"Printer Selection");
      EXPECT_EQ(boxes[0].type, c.type);
    }
    const std::vector<std::string> kept =
        c.forgotten ? std::vector<std::string>{"Alpha"} : std::vector<std::string>{"Alpha", "Bravo"};
    EXPECT_EQ(StoredHistory(u"Default"), kept);
    EXPECT_EQ(GetFileAttributesW(cacheFile.c_str()) != INVALID_FILE_ATTRIBUTES, !c.forgotten) << U8(cacheFile);
    DeleteFileW(cacheFile.c_str());
    for (auto& problem : platform::ui::ResetForTest()) ADD_FAILURE() << problem;
  }
}

// The search entries the chooser offers are the ones the queue's managed
// policy allows: a discovery service it refuses is not listed.
// Every item's text of the tree, parents before their children, as
// "parent/child".
void TreeTexts(HWND tree, HTREEITEM item, const std::string& prefix, std::vector<std::string>& out) {
  for (; item; item = reinterpret_cast<HTREEITEM>(
                   SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
    char16_t buffer[256] = {};
    TVITEMW data{};
    data.mask = TVIF_TEXT;
    data.hItem = item;
    data.pszText = buffer;
    data.cchTextMax = 256;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
    const std::string text = prefix + platform::ToUtf8(buffer);
    out.push_back(text);
    TreeTexts(tree,
              reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item))),
              text + "/", out);
  }
}

// The search entries the chooser offers are the ones the queue's managed
// policy allows: a discovery service it refuses is not listed.
TEST_F(ChooserDialogTest, ASearchThePolicyRefusesIsNotOffered) {
  std::vector<std::string> offered[2];
  for (int refusing = 0; refusing < 2; ++refusing) {
    services_.makePolicy = [refusing] {
      auto policy = std::make_unique<TestPolicy>();
      if (refusing) policy->refused.push_back(QPrint::kNetworkShareDiscoveryId);
      return policy;
    };
    Load(Fixture(0));
    platform::SetModalDialogHook([&](HWND dialog) {
      HWND tree = GetDlgItem(dialog, 1065);
      TreeTexts(tree, reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)), "",
                offered[refusing]);
    });
    Script("dialog module=tovhubres id=102 : click IDCANCEL\n");
    EXPECT_EQ(Show(kReasonDocumentProperties, kInitFromDocumentProperties), 2);
    platform::SetModalDialogHook({});
    for (auto& problem : platform::ui::ResetForTest()) ADD_FAILURE() << problem;
  }
  const auto searches = [](const std::vector<std::string>& items) {
    std::vector<std::string> out;
    for (const std::string& item : items)
      if (item.rfind("Search for Printers/", 0) == 0) out.push_back(item.substr(20));
    return out;
  };
  EXPECT_EQ(searches(offered[0]),
            (std::vector<std::string>{"Enter a Printer Address", "Network printers (TCP/IP)", "Shared printers"}));
  EXPECT_EQ(searches(offered[1]), (std::vector<std::string>{"Enter a Printer Address", "Network printers (TCP/IP)"}));
}

// The status check of a destination: a model the status module cannot
// read (the "JX MFP S" family) keeps OK off while the progress runs out;
// the others open the module's view, and the first Cancel closes it
// instead of the chooser.
TEST_F(ChooserDialogTest, TheStatusCheckRunsItsProgressAndCancelClosesTheView) {
  const std::string record = root_.path() + "/status.log";
  setenv("TOVSIB21_RECORD_FILE", record.c_str(), 1);
  {
    QPrint::NTXCheckStatus probe;
    probe.IsAvailable(u"Office");
    HANDLE file = CreateFileW(probe.modulePath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << U8(probe.modulePath());
    CloseHandle(file);
  }
  struct Case {
    const char* model;
    const char* expectedLog;
  } cases[] = {{"JX MFP S 300", ""}, {"JX Color 500", "open"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    std::remove(record.c_str());
    Load(ModelFixture(c.model));
    bool checked = false;
    platform::SetModalDialogHook([&](HWND hwnd) {
      HWND tree = GetDlgItem(hwnd, QPrint::kChooserTreeControl);
      HTREEITEM delta = platform::FindTreeItemByName(tree, u"Recently Used Printers/Delta");
      ASSERT_TRUE(delta);
      SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(delta));
      ASSERT_TRUE(Visible(hwnd, 1073));
      ASSERT_TRUE(IsWindowEnabled(GetDlgItem(hwnd, 1073)));
      SendMessageW(hwnd, WM_COMMAND, 1073, reinterpret_cast<LPARAM>(GetDlgItem(hwnd, 1073)));
      EXPECT_TRUE(Visible(hwnd, 1025));
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hwnd, IDOK)));
      if (std::string(c.expectedLog).empty()) {
        // The first step sees the family and ends the progress.
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hwnd, 1073)));
        SendMessageW(hwnd, WM_TIMER, QPrint::kStatusProgressTimer, 0);
        EXPECT_EQ(SendMessageW(GetDlgItem(hwnd, 1025), PBM_GETPOS, 0, 0), 50);
        SendMessageW(hwnd, WM_TIMER, QPrint::kStatusDoneTimer, 0);
        EXPECT_FALSE(Visible(hwnd, 1025));
        EXPECT_TRUE(Visible(hwnd, 1072));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hwnd, IDOK)));
      } else {
        // The view stays open: the progress goes on, and Cancel closes it.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hwnd, 1073)));
        SendMessageW(hwnd, WM_TIMER, QPrint::kStatusProgressTimer, 0);
        EXPECT_EQ(SendMessageW(GetDlgItem(hwnd, 1025), PBM_GETPOS, 0, 0), 1);
        SendMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(IsWindow(hwnd));
      }
      checked = true;
      SendMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(Show(kReasonDocumentProperties, kInitFromDocumentProperties), 2);
    platform::SetModalDialogHook({});
    EXPECT_TRUE(checked);
    std::ifstream in(record);
    std::stringstream log;
    log << in.rdbuf();
    if (std::string(c.expectedLog).empty()) {
      EXPECT_EQ(log.str(), "");
    } else {
      EXPECT_EQ(log.str().rfind("open Office 10.0.0.9 ", 0), 0u) << log.str();
      EXPECT_NE(log.str().find("\nclose "), std::string::npos) << log.str();
      EXPECT_NE(log.str().find(" 1\n"), std::string::npos) << log.str();
    }
    for (auto& problem : platform::ui::ResetForTest()) ADD_FAILURE() << problem;
    hub::ShutdownPrintingExtensions();
  }
  unsetenv("TOVSIB21_RECORD_FILE");
}

// The make-permanent box: ticked at the start of a document it is not acted
// on at once, the extension's flag is set instead; a printer name of this
// machine cannot be made permanent.
TEST_F(ChooserDialogTest, TheMakePermanentBoxAtADocumentStartSetsTheFlag) {
  Load(Fixture(0));
  hub::ExtensionRef ext(u"Office");
  ASSERT_TRUE(ext.get());
  ASSERT_TRUE(ext->EnsureDestinationContext(u"Office", u"Report.txt"));
  ext->setReason(kReasonStartDoc);
  ext->setMakePermanent(false);
  bool checked = false;
  platform::SetModalDialogHook([&](HWND hwnd) {
    HWND tree = GetDlgItem(hwnd, QPrint::kChooserTreeControl);
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET,
                 reinterpret_cast<LPARAM>(platform::FindTreeItemByName(tree, u"Recently Used Printers/Bravo")));
    HWND box = GetDlgItem(hwnd, QPrint::kChooserMakePermanentControl);
    EXPECT_TRUE(IsWindowEnabled(box));
    // The queue's own name is a printer of this machine.
    SetDlgItemTextW(hwnd, QPrint::kChooserNameControl, u"Office");
    EXPECT_TRUE(IsWindowEnabled(box));  // typing enables it; OK decides on the name it commits
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(QPrint::kChooserMakePermanentControl, BN_CLICKED),
                 reinterpret_cast<LPARAM>(box));
    SetDlgItemTextW(hwnd, QPrint::kChooserNameControl, u"");
    EXPECT_FALSE(IsWindowEnabled(box));  // an emptied name clears and disables it
    SetDlgItemTextW(hwnd, QPrint::kChooserNameControl, u"Bravo");
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(QPrint::kChooserMakePermanentControl, BN_CLICKED),
                 reinterpret_cast<LPARAM>(box));
    auto* drawn = static_cast<OwnerDrawAutoButton*>(GetPropW(box, kQuesOwnerDrawProperty));
    ASSERT_TRUE(drawn);
    EXPECT_TRUE(drawn->IsChecked());
    checked = true;
    SendMessageW(hwnd, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(ext->ShowDestinationChooser(nullptr, reinterpret_cast<LPARAM>(u"Report.txt"), nullptr), 1);
  platform::SetModalDialogHook({});
  EXPECT_TRUE(checked);
  EXPECT_TRUE(ext->makePermanent());
  EXPECT_EQ(ext->currentAddress(), u"Bravo");
}

// A mouse click on the make-permanent box turns it over once.
TEST_F(ChooserDialogTest, AMouseClickTurnsTheMakePermanentBoxOnce) {
  Load(Fixture(0));
  hub::ExtensionRef ext(u"Office");
  ASSERT_TRUE(ext.get());
  ASSERT_TRUE(ext->EnsureDestinationContext(u"Office", u"Report.txt"));
  ext->setReason(kReasonStartDoc);
  std::vector<bool> seen;
  platform::SetModalDialogHook([&](HWND hwnd) {
    HWND tree = GetDlgItem(hwnd, QPrint::kChooserTreeControl);
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET,
                 reinterpret_cast<LPARAM>(platform::FindTreeItemByName(tree, u"Recently Used Printers/Bravo")));
    HWND box = GetDlgItem(hwnd, QPrint::kChooserMakePermanentControl);
    auto* drawn = static_cast<OwnerDrawAutoButton*>(GetPropW(box, kQuesOwnerDrawProperty));
    ASSERT_TRUE(drawn);
    for (int click = 0; click < 2; ++click) {
      SendMessageW(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
      UpdateWindow(box);
      SendMessageW(box, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
      UpdateWindow(box);
      seen.push_back(drawn->IsChecked());
    }
    SendMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
  });
  Script("msgbox times=* : answer IDYES\n");
  ext->ShowDestinationChooser(nullptr, reinterpret_cast<LPARAM>(u"Report.txt"), nullptr);
  platform::SetModalDialogHook({});
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

// Outside a print job a ticked make-permanent box makes the chosen
// destination a printer of its own through the make-permanent dialog before
// the chooser closes.
TEST_F(ChooserDialogTest, TheMakePermanentBoxOutsideADocumentMakesThePrinterOfItsOwn) {
  Load(Fixture(0));
  hub::ExtensionRef ext(u"Office");
  ASSERT_TRUE(ext.get());
  ASSERT_TRUE(ext->EnsureDestinationContext(u"Office", nullptr));
  Script("dialog module=tovhubres id=105 times=* : wait 120000\nmsgbox times=* : answer IDOK\n");
  platform::SetModalDialogHook([&](HWND hwnd) {
    if (!GetDlgItem(hwnd, QPrint::kChooserTreeControl)) return;
    HWND tree = GetDlgItem(hwnd, QPrint::kChooserTreeControl);
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET,
                 reinterpret_cast<LPARAM>(platform::FindTreeItemByName(tree, u"Recently Used Printers/Bravo")));
    HWND box = GetDlgItem(hwnd, QPrint::kChooserMakePermanentControl);
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(QPrint::kChooserMakePermanentControl, BN_CLICKED),
                 reinterpret_cast<LPARAM>(box));
    SendMessageW(hwnd, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(Show(kReasonDocumentProperties, kInitFromDocumentProperties), 1) << platform::ui::JournalText();
  platform::SetModalDialogHook({});
  HANDLE made = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Bravo"), &made, &all)) << platform::ui::JournalText();
  std::vector<BYTE> level2;
  DWORD needed = 0;
  GetPrinterW(made, 2, nullptr, 0, &needed);
  level2.resize(needed);
  ASSERT_TRUE(GetPrinterW(made, 2, level2.data(), needed, &needed));
  EXPECT_EQ(std::u16string(reinterpret_cast<PRINTER_INFO_2W*>(level2.data())->pComment), u"PermanentInstance");
  DeletePrinter(made);
  ClosePrinter(made);
  const auto boxes = platform::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"\"Bravo\" is now a printer of its own.");
}

// An Arabic interface opens the mirrored twin with the Arabic headline;
// the texts of blocks without Arabic stay English.
TEST_F(ChooserDialogTest, AnArabicInterfaceOpensTheMirroredChooser) {
  std::string fixture = Fixture(0);
  fixture.replace(fixture.find("\"CurrentAddress\""), 0, "\"LangId\"=dword:00000401\n");
  Load(fixture);
  Script("dialog module=tovhubres id=602 : dump; click IDCANCEL\n");
  EXPECT_EQ(Show(kReasonDocumentProperties, kInitFromDocumentProperties), 2);
  std::string dump = "(no dump)";
  for (auto& entry : std::filesystem::directory_iterator(dumps_))
    if (entry.path().filename().string().find("-602-first") != std::string::npos) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      dump = text.str();
    }
  EXPECT_NE(dump.find("id=1000 \"" + U8(u"\u0627\u062e\u062a\u0631 \u0627\u0644\u0637\u0627\u0628\u0639\u0629 "
                                        u"\u0644\u0625\u0639\u062f\u0627\u062f\u0627\u062a \u0647\u0630\u0627 "
                                        u"\u0627\u0644\u0645\u0633\u062a\u0646\u062f.") + "\""),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("\"Search for Printers\""), std::string::npos) << dump;
}

}  // namespace chooser_dialog_test
