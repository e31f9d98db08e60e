// The document-event module as its callers reach it: the exports loaded
// from the module, run in this process with a scripted user, and the same
// dialogs through the user's session (a session agent of this process that
// loads the module the request names and runs its entry point).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "eventdlg/event_dialogs.h"
#include "foundation/display_dialog_request.h"
#include "foundation/macro_popup.h"
#include "platform/handles.h"
#include "platform/session_agent.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/user_test.h"
#include "test_queue.h"
#include "test_root.h"
#include "ui_test.h"
#include "win32/windows.h"

namespace {

using BDisplay = int (*)(DisplayDialogRequest, int, HMODULE);
using BJobStorage = int (*)(JobStorageDialogRequest);
using IShowWarning = int (*)(HANDLE, PopupRecordBlock, HMODULE);
using Entry = LPWSTR(WINAPI*)(PVOID);

void Put(BYTE* b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + size_t(k)] = BYTE(v >> (8 * k));
}
void PutText(BYTE* b, size_t at, const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    b[at + 2 * i] = BYTE(text[i]);
    b[at + 2 * i + 1] = BYTE(text[i] >> 8);
  }
}
std::vector<BYTE> Utf16(const std::u16string& text) {
  std::vector<BYTE> b(2 * (text.size() + 1), 0);
  PutText(b.data(), 0, text);
  return b;
}
std::u16string Text(HWND w) {
  char16_t text[1100] = {};
  GetWindowTextW(w, text, 1100);
  return text;
}

// What the dialog showed when it came up: each control's text and whether
// it is visible, and the dialog's window height.
struct Shown {
  std::map<int, std::u16string> texts;
  std::map<int, bool> visible;
  std::u16string title;
  LONG height = 0;
};

class EventDialogsTest : public tovtest::UiTest {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW(u"tovevent.dll");
    ASSERT_NE(module_, nullptr);
    platform::SetModalDialogHook([this](HWND d) {
      Shown s;
      s.title = Text(d);
      for (int id : {1, 2, 285, 475, 1001, 1002, 1003, 1004, 1014, 1015, 1016, 1017, 1024, 1025, 1026, 1033}) {
        if (HWND c = GetDlgItem(d, id)) {
          s.texts[id] = Text(c);
          s.visible[id] = IsWindowVisible(c) != FALSE;
        }
      }
      RECT r{};
      GetWindowRect(d, &r);
      s.height = r.bottom - r.top;
      std::lock_guard<std::mutex> lock(mutex_);
      shown_.push_back(s);
    });
  }
  void TearDown() override {
    platform::SetModalDialogHook(nullptr);
    // The module's own dialog threads may still be closing their windows.
    tovtest::WaitForNoWindows();
    tovtest::UiTest::TearDown();
    if (module_) FreeLibrary(module_);
  }
  template <typename F>
  F Export(const char* name) {
    return reinterpret_cast<F>(GetProcAddress(module_, name));
  }
  Shown LastShown() {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_.empty() ? Shown{} : shown_.back();
  }

  tovtest::TempRoot root_;
  HMODULE module_ = nullptr;
  std::mutex mutex_;
  std::vector<Shown> shown_;
};

DisplayDialogRequest DuplexRequest(uint32_t inCaller, uint32_t wait, uint32_t step3, uint32_t prompt = 0) {
  DisplayDialogRequest r;
  for (int i = 0; i < 6; ++i) r.SetCallerField(i, uint32_t(100 + i));
  r.SetU32(eventdlg::ManualDuplex::Step3Text, step3);
  r.SetU32(eventdlg::ManualDuplex::InCaller, inCaller);
  r.SetU32(eventdlg::ManualDuplex::PrinterPrompt, prompt);
  r.SetU32(eventdlg::ManualDuplex::Wait, wait);
  return r;
}

TEST_F(EventDialogsTest, ManualDuplexInTheCallersThreadClosesOnlyThroughItsButton) {
  // Esc and the close box come first; only the button ends the dialog.
  Script("dialog module=tovevent id=101 : click IDCANCEL; close; click IDOK\n");
  auto show = Export<BDisplay>("BDisplayDialog");
  ASSERT_NE(show, nullptr);
  EXPECT_EQ(show(DuplexRequest(1, 0, eventdlg::ManualDuplex::kCombinedStep3), 0, module_), 0);
  const auto ended = tovtest::EndedDialogs(101, 1);
  ASSERT_EQ(ended.size(), 1u) << platform::ui::JournalText();
  EXPECT_EQ(ended[0].answer, IDOK);
  const Shown s = LastShown();
  EXPECT_EQ(s.title, u"Print on Both Sides Instructions");
  EXPECT_EQ(s.texts.at(1), u"C&ontinue");
  EXPECT_EQ(s.texts.at(1001).substr(0, 46), u"The odd-numbered pages of your document are pr");
  // In the caller's thread the step-3 id is shown as it is, even 3140.
  EXPECT_EQ(s.texts.at(1004), u"If printing does not automatically continue, press the Go or Check button.");
  EXPECT_EQ(s.texts.at(1002).substr(0, 34), u"Without changing the orientation, ");
}

TEST_F(EventDialogsTest, ManualDuplexOnItsOwnThread) {
  // Waiting: the call returns after the dialog; not waiting: as soon as the
  // thread has its copy (the dialog ends later).
  for (uint32_t wait : {1u, 0u}) {
    SCOPED_TRACE(wait);
    platform::ui::ClearJournal();
    Script("dialog module=tovevent id=101 : click IDOK\n");
    auto show = Export<BDisplay>("BDisplayDialog");
    EXPECT_EQ(show(DuplexRequest(0, wait, eventdlg::ManualDuplex::kCombinedStep3, 1), 0, module_), 1);
    ASSERT_EQ(tovtest::EndedDialogs(101, 1).size(), 1u) << platform::ui::JournalText();
    const Shown s = LastShown();
    EXPECT_EQ(s.texts.at(1), u"&OK");
    EXPECT_EQ(s.texts.at(1004),
              u"Insert the stack into the IN tray with the top of the pages toward the device, as shown.\n"
              u"Press the Go or Select button to continue printing.");
    EXPECT_EQ(s.texts.at(1001).substr(0, 52), u"After the even-numbered pages have printed, a messag");
  }
}

TEST_F(EventDialogsTest, ManualDuplexRequestIsTheTextTheRecordAndTwentyZeros) {
  const DisplayDialogRequest r = DuplexRequest(1, 0, 7);
  const std::u16string text =
      u"<?xml version=\"1.0\" ?>\n"
      u"<asyncPrintUIRequest xmlns=\"http://schemas.microsoft.com/windows/2005/03/printing/asyncui\">\n"
      u"<v1>\n<requestOpen>\n"
      u"<customData dll=\"TOVEVENT.DLL\" entrypoint=\"EvtDlgAsyncUIEntryPointManualDuplexModal\" bidi=\"true\" />\n"
      u"</requestOpen>\n</v1>\n</asyncPrintUIRequest>\n";
  std::vector<BYTE> expected = Utf16(text);
  expected.insert(expected.end(), r.bytes, r.bytes + 1580);
  expected.resize(expected.size() + 20, 0);
  const std::vector<BYTE> built = eventdlg::BuildManualDuplexRequest(r.bytes, true);
  EXPECT_EQ(built.size(), 2 * (text.size() + 1) + 1600);
  EXPECT_EQ(built, expected);
  const std::vector<BYTE> modeless = eventdlg::BuildManualDuplexRequest(r.bytes, false);
  const std::string xml = platform::ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(modeless.data())));
  EXPECT_NE(xml.find("entrypoint=\"EvtDlgAsyncUIEntryPointManualDuplexModeless\""), std::string::npos);
  const std::string file = root_.path() + "/request.xml";
  FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fwrite(xml.data(), 1, xml.size(), out);
  std::fclose(out);
  EXPECT_EQ(tovtest::RunShell("xmllint --noout '" + file + "'"), 0);
}

TEST(JobStorageName, NumberingAddsTheRangeWithinTwentyFourCharacters) {
  struct Case {
    std::u16string name;
    uint32_t first, second;
    std::u16string shown;
  } cases[] = {
      {u"Report", 1, 1, u"Report(1-99)"},
      {u"Report", 1, 0, u"Report"},
      {u"Report", 0, 1, u"Report"},
      {u"ABCDEFGHIJKLMNOP", 1, 1, u"ABCDEFGHIJKLMNOP(1-99)"},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> r(eventdlg::JobStorage::kSize, 0);
    PutText(r.data(), eventdlg::JobStorage::JobName, c.name);
    Put(r.data(), eventdlg::JobStorage::Numbering1, c.first);
    Put(r.data(), eventdlg::JobStorage::Numbering2, c.second);
    EXPECT_EQ(eventdlg::JobStorageShownJobName(r.data()), c.shown);
  }
  // The field holds at most 16 characters and a terminator, so name and
  // range together never pass 24; a longer record is still cut there.
  std::vector<BYTE> r(eventdlg::JobStorage::kSize, 0);
  PutText(r.data(), eventdlg::JobStorage::JobName, u"ABCDEFGHIJKLMNOPQ");
  Put(r.data(), eventdlg::JobStorage::Numbering1, 1);
  Put(r.data(), eventdlg::JobStorage::Numbering2, 1);
  EXPECT_EQ(eventdlg::JobStorageShownJobName(r.data()).size(), 23u);
}

std::vector<BYTE> ShownValue(const std::u16string& subKey) {
  HKEY key = nullptr;
  std::vector<BYTE> value;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, (u"Software\\Morvane-Tessaly\\" + subKey).c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return value;
  BYTE data[16] = {};
  DWORD type = 0, size = sizeof data;
  if (RegQueryValueExW(key, u"ShowJobStorageDlg", nullptr, &type, data, &size) == ERROR_SUCCESS && type == REG_BINARY)
    value.assign(data, data + size);
  RegCloseKey(key);
  return value;
}

TEST_F(EventDialogsTest, JobStorageDialogRunsOnItsOwnThreadAndKeepsTheChoice) {
  struct Case {
    const char* script;
    std::vector<BYTE> stored;
  } cases[] = {
      {"dialog module=tovevent id=102 : check 1017 1; click IDOK\n", {0}},
      {"dialog module=tovevent id=102 : click IDOK\n", {1}},
      {"dialog module=tovevent id=102 : check 1017 1; close\n", {}},  // the close box writes nothing
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    platform::ui::ClearJournal();
    Script(c.script);
    const std::u16string subKey = u"{GUID-" + platform::FromUtf8(std::to_string(n++)) + u"}";
    JobStorageDialogRequest r;
    r.SetText(JobStorageDialogRequest::kUserName, 17, u"ana");
    r.SetText(JobStorageDialogRequest::kJobName, 17, u"Quarterly");
    r.SetText(JobStorageDialogRequest::kPrinterName, 256, u"Office");
    r.SetText(JobStorageDialogRequest::kPortName, 256, u"FILE:");
    r.SetText(JobStorageDialogRequest::kRestrictedGuid, 39, subKey);
    r.SetU32(JobStorageDialogRequest::kReplace, 1);
    r.SetU32(JobStorageDialogRequest::kReplaceAgain, 1);
    EXPECT_EQ(Export<BJobStorage>("BJobStorageDialog")(r), 1);
    ASSERT_EQ(tovtest::EndedDialogs(102, 1).size(), 1u) << platform::ui::JournalText();
    const Shown s = LastShown();
    EXPECT_EQ(s.title, u"Job Storage Identification");
    EXPECT_EQ(s.texts.at(1025), u"ana");
    EXPECT_EQ(s.texts.at(1026), u"Quarterly(1-99)");
    EXPECT_EQ(s.texts.at(1014), u"Office");
    EXPECT_EQ(s.texts.at(1024), u"This print Job will be stored at:");
    // The value is written before the dialog ends, on the dialog's thread.
    EXPECT_EQ(ShownValue(subKey), c.stored);
  }
}

PopupRecordBlock WarningRecord(uint32_t show, uint32_t ok, uint32_t cancel, uint32_t third,
                               const std::u16string& message, uint32_t checkbox = 0) {
  PopupRecordBlock b{};
  Put(b.bytes, eventdlg::Warning::Show, show);
  Put(b.bytes, eventdlg::Warning::OkId, ok);
  Put(b.bytes, eventdlg::Warning::CancelId, cancel);
  Put(b.bytes, eventdlg::Warning::ThirdButtonId, third);
  Put(b.bytes, eventdlg::Warning::CheckBox, checkbox);
  PutText(b.bytes, eventdlg::Warning::Message, message);
  return b;
}

TEST_F(EventDialogsTest, WarningInProcessShowsTheButtonsItNamesAndGrowsForALongMessage) {
  // Below version 6 the warning is shown in the caller's process.
  setenv("TOV_WINVER", "5.1", 1);
  auto show = Export<IShowWarning>("IShowWarningDialog");
  ASSERT_NE(show, nullptr);
  Script("dialog module=tovevent id=261 times=* : click 285\n");
  EXPECT_EQ(show(nullptr, WarningRecord(1, 0, 0, 7, u"Short."), module_), 285);
  Shown only285 = LastShown();
  EXPECT_FALSE(only285.visible.at(1));
  EXPECT_FALSE(only285.visible.at(2));
  EXPECT_TRUE(only285.visible.at(285));
  EXPECT_FALSE(only285.visible.at(475));
  EXPECT_EQ(only285.texts.at(1033), u"Short.");

  Script("dialog module=tovevent id=261 times=* : click IDOK\n");
  EXPECT_EQ(show(nullptr, WarningRecord(1, 5, 6, 0, std::u16string(150, u'x'), 1), module_), IDOK);
  const Shown at150 = LastShown();
  EXPECT_TRUE(at150.visible.at(1));
  EXPECT_TRUE(at150.visible.at(475));
  EXPECT_EQ(at150.texts.at(475), u"In the future, do not show this information.");
  EXPECT_EQ(show(nullptr, WarningRecord(1, 5, 6, 0, std::u16string(151, u'x')), module_), IDOK);
  EXPECT_EQ(LastShown().height, at150.height + 100);

  // Any other show flag shows nothing.
  const size_t before = platform::ui::Journal().size();
  EXPECT_EQ(show(nullptr, WarningRecord(2, 5, 6, 0, u"Hidden."), module_), 0);
  EXPECT_EQ(platform::ui::Journal().size(), before);
}

TEST_F(EventDialogsTest, WarningRequestIsTheFixedTextAndTheRecord) {
  const PopupRecordBlock record = WarningRecord(1, 5, 6, 7, u"Message");
  const std::u16string text =
      u"<?xml version=\"1.0\" ?>\n"
      u"<asyncPrintUIRequest xmlns=\"http://schemas.microsoft.com/windows/2005/03/printing/asyncui\">\n"
      u"<v1>\n<requestOpen>\n"
      u"<customData dll=\"tovsib20.dll\" entrypoint=\"EvtDlgAsyncUIEntryPointJobUI\" bidi=\"true\" />\n"
      u"</requestOpen>\n</v1>\n</asyncPrintUIRequest>\n";
  ASSERT_EQ(text.size(), 266u);
  std::vector<BYTE> expected = Utf16(text);
  expected.insert(expected.end(), record.bytes, record.bytes + 2612);
  expected.resize(3166, 0);
  EXPECT_EQ(eventdlg::BuildWarningRequest(record.bytes), expected);
}

TEST(WarningReply, TheReplyNamesTheButton) {
  EXPECT_EQ(eventdlg::WarningAnswerOfReply(u"<asyncPrintUIReply><CustomData>OK</CustomData></asyncPrintUIReply>"), 1);
  EXPECT_EQ(eventdlg::WarningAnswerOfReply(u"<CustomData>Cancel</CustomData>"), 2);
  EXPECT_EQ(eventdlg::WarningAnswerOfReply(u"<CustomData>285</CustomData>"), 285);
  EXPECT_EQ(eventdlg::WarningAnswerOfReply(u"<CustomData></CustomData>"), 0);
  EXPECT_EQ(eventdlg::WarningAnswerOfReply(u""), 0);
}

// The same dialogs from a process that asks the user's session: the agent
// of this process loads the module the request names and runs its entry.
class SessionDialogsTest : public EventDialogsTest {
 protected:
  void SetUp() override {
    EventDialogsTest::SetUp();
    ASSERT_TRUE(queue_.Install(tovtest::QueueSetup()));
    agent_ = std::make_unique<platform::SessionAgent>();
    ASSERT_TRUE(agent_->listening());
  }
  void TearDown() override {
    agent_.reset();
    queue_.Close();
    EventDialogsTest::TearDown();
  }
  tovtest::TestQueue queue_;
  std::unique_ptr<platform::SessionAgent> agent_;
};

TEST_F(SessionDialogsTest, ManualDuplexThroughTheSession) {
  auto show = Export<BDisplay>("BDisplayDialog");
  // Modal: the session's entry point always replies Cancel, which a
  // delivered request reports as 1.
  Script("dialog module=tovevent id=101 times=* : click IDOK\n");
  DisplayDialogRequest modal = DuplexRequest(1, 0, 7);
  modal.SetU32(DisplayDialogRequest::kPrinter, platform::HandleId(queue_.printer()));
  EXPECT_EQ(show(modal, 1, module_), 1);
  EXPECT_EQ(LastShown().texts.at(1), u"C&ontinue");
  // Modeless: the call does not wait for the session.
  DisplayDialogRequest modeless = DuplexRequest(0, 0, eventdlg::ManualDuplex::kCombinedStep3);
  modeless.SetU32(DisplayDialogRequest::kPrinter, platform::HandleId(queue_.printer()));
  EXPECT_EQ(show(modeless, 1, module_), 1);
  ASSERT_TRUE(agent_->WaitAnswered(2, 60000));
  ASSERT_EQ(tovtest::EndedDialogs(101, 2).size(), 2u) << platform::ui::JournalText();
  EXPECT_EQ(LastShown().texts.at(1), u"&OK");
  // Without a printer nothing is sent.
  EXPECT_EQ(show(DuplexRequest(1, 0, 7), 1, module_), 0);
}

TEST_F(SessionDialogsTest, WarningThroughTheSessionTellsTheButtonsApart) {
  auto show = Export<IShowWarning>("IShowWarningDialog");
  const struct {
    const char* click;
    int result;
  } cases[] = {{"IDOK", IDOK}, {"IDCANCEL", IDCANCEL}, {"285", 285}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.click);
    Script(std::string("dialog module=tovevent id=261 : click ") + c.click + "\n");
    EXPECT_EQ(show(queue_.printer(), WarningRecord(1, 5, 6, 7, u"Through the session."), module_), c.result);
    EXPECT_EQ(LastShown().texts.at(1033), u"Through the session.");
  }
}

TEST_F(EventDialogsTest, EntryPointsRefuseDataShorterThanTheirRecord) {
  // The session hands a block of the data's own size: a record cut short is
  // never read past, and nothing is shown.
  for (const char* name : {"EvtDlgAsyncUIEntryPointJobStorage", "EvtDlgAsyncUIEntryPointManualDuplexModal",
                           "EvtDlgAsyncUIEntryPointManualDuplexModeless", "EvtDlgAsyncUIEntryPointJobUI",
                           "EvtDlgAsyncUIEntryPointPrintPreview"}) {
    SCOPED_TRACE(name);
    auto entry = Export<Entry>(name);
    ASSERT_NE(entry, nullptr);
    HLOCAL shortBlock = LocalAlloc(LPTR, 1000);
    LPWSTR reply = entry(shortBlock);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(std::u16string(reply), u"Cancel");
    EXPECT_EQ(LocalSize(LocalHandle(reply)), 520u);
    LocalFree(reply);
    LocalFree(shortBlock);
  }
  EXPECT_TRUE(platform::ui::Journal().empty()) << platform::ui::JournalText();
}

TEST(PreviewPages, SetLinksFormOneChainAndTheLastKeepsZero) {
  std::vector<BYTE> pages(3 * 56, 0);
  Put(pages.data(), 44, 1);
  Put(pages.data() + 56, 44, 1);
  EXPECT_EQ(eventdlg::LinkPreviewPages(pages.data(), 3), 3u);
  std::vector<BYTE> claimsMore(2 * 56, 0);
  Put(claimsMore.data(), 44, 1);
  Put(claimsMore.data() + 56, 44, 1);  // says another follows, but the count ends here
  EXPECT_EQ(eventdlg::LinkPreviewPages(claimsMore.data(), 2), 2u);
  EXPECT_EQ(claimsMore[56 + 44], 0);
  std::vector<BYTE> early(3 * 56, 0);
  EXPECT_EQ(eventdlg::LinkPreviewPages(early.data(), 3), 1u);
}

}  // namespace
