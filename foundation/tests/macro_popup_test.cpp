// Helper XML macros: the pop-up record, the session request, the warning
// dialog of the event module and the print-quality switch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/macro_popup.h"
#include "foundation/xml_parser_common.h"
#include "platform/paths.h"
#include "platform/session_agent.h"
#include "platform/ui.h"
#include "platform/spooler_admin.h"
#include "platform/user_test.h"
#include "win32/system.h"
#include "win32/user.h"
#include "test_queue.h"
#include "win32/spooler.h"

namespace {

// Holds what the sender last received and the answer it is to give. It is global because
// RecordingSender is a free function with no object to store into; MacroTest::SetUp resets it
// before each test.
struct SentRequest {
  int calls = 0;
  std::u16string printer;
  std::u16string text;
  DWORD size = 0;
  int answer = 1;
} g_sent;

// Takes the place of the function that sends a request to the user's session. It copies the
// printer and the text, since the request buffer belongs to the caller, and returns the answer the
// test has chosen. A null printer is recorded as an empty name.
int RecordingSender(const char16_t* printer, const BYTE* request, DWORD size) {
  ++g_sent.calls;
  g_sent.printer = printer ? printer : u"";
  g_sent.size = size;
  // Reads up to the terminator and not up to `size`, which is kept separately so that a test can
  // check the byte count.
  g_sent.text = reinterpret_cast<const char16_t*>(request);
  return g_sent.answer;
}

// Encodes each UTF-16 unit by itself in one to three bytes, so the text must not hold surrogate
// pairs. U+20AC, for example, becomes E2 82 AC.
std::string Utf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// xmllint's verdict on a request (UTF-16 text written out as UTF-8).
int Xmllint(const std::string& folder, const std::u16string& request) {
  std::string file = folder + "/request.xml";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // xmllint opens it.
  std::ofstream(file, std::ios::binary) << Utf8(request);
  // With --noout the exit status is all that matters: 0 stands for a well-formed document.
  return tovtest::RunShell("xmllint --noout '" + file + "' 2>/dev/null");
}

// The fixed parts around title and body. Expected requests are put together from them and compared
// character by character, so element order and spacing count.
const std::u16string kHead =
    u"<?xml version=\"1.0\" ?><asyncPrintUIRequest "
    u"xmlns=\"http://schemas.microsoft.com/windows/2005/03/printing/asyncui\"><v1><requestOpen><messageBoxUI>";
const std::u16string kTail =
    u"<buttons><button><buttonID>IDOK</buttonID></button><button><buttonID>IDCANCEL</buttonID></button></buttons>"
    u"</messageBoxUI></requestOpen></v1></asyncPrintUIRequest>";

// Gives each test an installed queue, a loaded macro file and the recording sender. The sender is
// a process-wide setting, which is why TearDown takes it out again.
class MacroTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_sent = SentRequest();
    SetAsyncUiSendFunction(RecordingSender);
    platform::DriverPackage package;
    package.dependentFiles = {u"tovuires.dll", u"tovevent.dll", u"macro_drv.ini"};
    package.sourceFiles = {tovtest::DataFile("helperxml/macro_drv.ini")};
    ASSERT_TRUE(queue_.Install(tovtest::QueueSetup().Package(package).WithoutDefaults()));
    printer_ = queue_.printer();

    // The parser is given the Windows path, while the copy needs the host path it maps to.
    std::string helper = platform::MapWindowsPath(u"C:\\Helper\\helper_macros.xml").value();
    // copy_file does not create missing folders, so the parent has to exist first.
    std::filesystem::create_directories(std::filesystem::path(helper).parent_path());
    std::filesystem::copy_file(tovtest::DataFile("helperxml/helper_macros.xml"), helper);
    ASSERT_TRUE(parser_.Load(u"C:\\Helper\\helper_macros.xml"));
  }
  void TearDown() override {
    queue_.Close();
    SetAsyncUiSendFunction(nullptr);
  }
  tovtest::TempRoot root_;
  tovtest::TestQueue queue_;
  HANDLE printer_ = nullptr;  // the queue's handle, owned by `queue_`
  CJXXmlParserCommon parser_;
};

TEST_F(MacroTest, PopUpMacroShowsOneMessageBoxThroughTheSession) {
  g_sent.answer = 1;
  EXPECT_EQ(parser_.RunMacro(u"MACRO_pop_up_info", printer_), 0);
  ASSERT_EQ(g_sent.calls, 1);
  EXPECT_EQ(g_sent.printer, u"Office");
  const std::u16string expected =
      kHead + u"<title>For Your Information</title><body>Draft\nConfidential\t </body>" + kTail;
  EXPECT_EQ(g_sent.text, expected);
  // The size counts bytes and includes the terminator, hence one more character times two.
  EXPECT_EQ(g_sent.size, (expected.size() + 1) * 2);
  EXPECT_EQ(Xmllint(root_.path(), g_sent.text), 0);
  EXPECT_EQ(parser_.popupResult(), kPopupFirstButton);

  // The record can still be read after the pop-up has been answered. Icon and button bits are held
  // apart: 0x30 is MB_ICONWARNING and 1 is MB_OKCANCEL, which goes with the buttons IDOK (1) and
  // IDCANCEL (2).
  const PopupRecord& r = parser_.popupRecord();
  EXPECT_EQ(r.enabled, 1);
  EXPECT_EQ(r.titleId, 3889);
  EXPECT_EQ(r.iconFlags, 0x30);
  EXPECT_EQ(r.messageFlags, 1);
  EXPECT_EQ(r.kind, kPopupMessageBox);
  EXPECT_EQ(r.button1, 1);
  EXPECT_EQ(r.button2, 2);
  EXPECT_EQ(r.helpId, 77);
  EXPECT_EQ(r.checkbox, 1);
  EXPECT_EQ(r.dialogId, 5);

  // The user declines: the second answer.
  g_sent.answer = 0;
  // The macro's name is found in a different spelling than above, since letter case does not
  // matter.
  parser_.RunMacro(u"macro_POP_UP_Info", printer_);
  EXPECT_EQ(parser_.popupResult(), kPopupOtherAnswer);
}

TEST_F(MacroTest, PopUpsStayOffUntilAPopUpMacroOrACallEnablesThem) {
  // A marker value: finding it again afterwards shows that the macro did not write a result.
  parser_.setPopupResult(9);
  parser_.RunMacro(u"macro_Quiet", printer_);
  EXPECT_EQ(g_sent.calls, 0);
  EXPECT_EQ(parser_.popupResult(), 9);
  parser_.RunMacro(u"macro_Missing", printer_);
  EXPECT_EQ(parser_.popupResult(), 9);
  // An empty instruction ends the macro before its showpopup.
  parser_.RunMacro(u"macro_POP_UP_Stops", printer_);
  EXPECT_EQ(g_sent.calls, 0);

  // This macro's own name has no POP_UP in it; the pop-up appears because of a call it makes.
  parser_.RunMacro(u"macro_Caller", printer_);
  ASSERT_EQ(g_sent.calls, 1);
  EXPECT_EQ(g_sent.text, kHead + u"<title>For Your Information</title><body>Draft</body>" + kTail);
}

TEST_F(MacroTest, FailuresToAskTheUserAreNotTakenForTheFirstButton) {
  // The session refuses or cannot be reached.
  g_sent.answer = 0;
  // Set beforehand, so that an answer from an earlier run cannot be taken for the outcome of this
  // one.
  parser_.setPopupResult(1);
  parser_.RunMacro(u"macro_POP_UP_Info", printer_);
  EXPECT_EQ(g_sent.calls, 1);
  EXPECT_EQ(parser_.popupResult(), kPopupOtherAnswer);

  // No printer to send to.
  g_sent.answer = 1;
  parser_.setPopupResult(1);
  parser_.RunMacro(u"macro_POP_UP_Info", nullptr);
  // Still 1 from the attempt before: without a printer the sender is not reached.
  EXPECT_EQ(g_sent.calls, 1);
  EXPECT_EQ(parser_.popupResult(), kPopupOtherAnswer);

  // No sender installed.
  SetAsyncUiSendFunction(nullptr);
  parser_.setPopupResult(1);
  parser_.RunMacro(u"macro_POP_UP_Info", printer_);
  EXPECT_EQ(parser_.popupResult(), kPopupOtherAnswer);
}

TEST_F(MacroTest, DialogKindsGoToTheEventModuleWhichShowsTheRecordInTheSession) {
  // The event module sends the warning to the user's session, whose agent
  // (here, in this process) runs the module's dialog; the user's button
  // comes back as the pop-up's result.
  platform::SessionAgent agent;
  ASSERT_TRUE(agent.listening());
  std::u16string message;
  // The flags start opposite to what is expected, so the checks also fail if the hook never runs.
  bool okShown = false, cancelShown = false, thirdShown = true;
  // Controls can be read only while the modal dialog is open, so the hook copies their state into
  // locals. It holds references to them and must be removed before they go out of scope.
  platform::SetModalDialogHook([&](HWND d) {
    char16_t text[1100] = {};
    GetWindowTextW(GetDlgItem(d, 1033), text, 1100);
    message = text;
    okShown = IsWindowVisible(GetDlgItem(d, IDOK));
    cancelShown = IsWindowVisible(GetDlgItem(d, IDCANCEL));
    thirdShown = IsWindowVisible(GetDlgItem(d, 285));
  });
  std::string error;
  // The script plays the user: it clicks Cancel in dialog 261 of the event module, and that
  // button's id has to come back as the pop-up's result.
  auto script = platform::ui::UserScript::Parse("dialog module=tovevent id=261 : click IDCANCEL\n", &error);
  ASSERT_TRUE(script.has_value()) << error;
  platform::ui::SetScript(std::move(*script));
  parser_.RunMacro(u"macro_POP_UP_Dialog", printer_);
  platform::SetModalDialogHook(nullptr);
  EXPECT_EQ(g_sent.calls, 0) << "no message box is sent for a dialog kind";
  EXPECT_EQ(parser_.popupResult(), IDCANCEL) << platform::ui::JournalText();
  EXPECT_EQ(message, u"This command could not be completed because a printer communication error occurred.");
  EXPECT_TRUE(okShown);
  EXPECT_TRUE(cancelShown);
  EXPECT_FALSE(thirdShown);
  // Whatever the script run reports as a problem becomes a failure of this test.
  for (auto& problem : platform::ui::ResetForTest()) ADD_FAILURE() << problem;

  const PopupRecord& r = parser_.popupRecord();
  EXPECT_EQ(r.enabled, 1);
  EXPECT_EQ(r.titleId, 0);  // "Title" with a capital letter is no instruction
  EXPECT_EQ(r.kind, kPopupModalDialog);
  EXPECT_EQ(r.button1, 6);
  EXPECT_EQ(r.button2, 7);
  const std::u16string resource(r.resourcePath);
  EXPECT_NE(resource.find(u"\\spool\\drivers\\x64\\3\\"), std::u16string::npos);
  // 12 is the length of "tovuires.dll". A path shorter than that would wrap the index around and
  // make substr throw.
  EXPECT_EQ(resource.substr(resource.size() - 12), u"tovuires.dll");
}

TEST_F(MacroTest, CallsInACircleStop) {
  parser_.RunMacro(u"macro_LoopA", printer_);
  EXPECT_EQ(parser_.popupRecord().button1, 0);  // cleared again by the nested runs
  EXPECT_EQ(parser_.popupRecord().enabled, 1);
  // Breaking off the circle still unwinds every nested call; a depth left above 0 would count
  // against later macros.
  EXPECT_EQ(parser_.readerState().callDepth, 0);
}

// Systems before major version 6 show the message box on the spot.
class OldSystemMacroTest : public MacroTest {
 protected:
  void SetUp() override {
    // Set before the base class installs the queue and loads the macros, so the whole setup
    // already runs under the older version.
    platform::SetWindowsVersion(5, 1, 2600);
    MacroTest::SetUp();
  }
  void TearDown() override {
    platform::SetMessageBoxResponder(nullptr);
    MacroTest::TearDown();
  }
};

TEST_F(OldSystemMacroTest, MessageBoxShownDirectlyWithItsAnswerKept) {
  // Drops boxes recorded earlier, because the test expects exactly one.
  platform::ClearMessageBoxes();
  platform::SetMessageBoxResponder([](const platform::MessageBoxRecord&) { return IDCANCEL; });
  parser_.RunMacro(u"macro_POP_UP_Info", printer_);
  EXPECT_EQ(g_sent.calls, 0);
  auto boxes = platform::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Draft\nConfidential\t ");
  EXPECT_EQ(boxes[0].caption, u"For Your Information");
  // The type joins both flag fields of the record: 1 for the buttons and 0x30 for the icon give
  // 0x31.
  EXPECT_EQ(boxes[0].type, UINT(MB_OKCANCEL | MB_ICONWARNING));
  // The button id returned by the message box is stored as it is, with no session answer to
  // translate.
  EXPECT_EQ(parser_.popupResult(), IDCANCEL);
}

TEST_F(MacroTest, PrintQualitySwitchMapsValues) {
  struct {
    const char16_t* value;
    bool found;
    const char16_t* mapped;
  } cases[] = {{u"fast", true, u"Draft600"},
               {u"NORMAL", true, u"Normal600"},
               {u"Best", true, u"Best1200"},
               {u"Empty", false, nullptr}};
  for (auto& c : cases) {
    char16_t* mapped = nullptr;
    // Values match whatever their letter case, as "fast" and "NORMAL" show. On success the mapped
    // text is a new array owned by the caller; otherwise the pointer stays null and the delete[]
    // below does nothing.
    EXPECT_EQ(parser_.RunSwitchMacro(true, c.value, &mapped), c.found);
    if (c.found) {
      ASSERT_NE(mapped, nullptr);
      EXPECT_EQ(std::u16string(mapped), c.mapped);
    }
    delete[] mapped;
  }
  char16_t* mapped = nullptr;
  // A false first argument or a null value finds nothing and leaves the pointer untouched.
  EXPECT_FALSE(parser_.RunSwitchMacro(false, u"Fast", &mapped));
  EXPECT_FALSE(parser_.RunSwitchMacro(true, nullptr, &mapped));
  EXPECT_EQ(mapped, nullptr);
}

}  // namespace

TEST(MacroPopup, MessageTypeWords) {
  XMLParserBase parser;
  struct {
    const char16_t* word;
    bool known;
    int32_t flags;
    int32_t kind;
  } cases[] = {{u"MB_OK", true, 0, 0},           {u"mb_okcancel", true, 1, 0},      {u"MB_YESNO", true, 4, 0},
               {u"MB_ICONWARNING", true, 0x30, 0}, {u"MB_ICONINFORMATION", true, 0x40, 0}, {u"TRUE", true, 1, 0},
               {u"MODAL_DLG", true, 99, 1},      {u"modeless_dlg", true, 99, 2},    {u"MSG_BOX", true, 99, 0},
               {u"MB_HELP", false, 99, 0}};
  for (auto& c : cases) {
    // The parser is shared by all rows, so a kind set by one word has to be cleared before the
    // next.
    parser.popupRecord().kind = 0;
    // 99 marks flags that were not written: the words for a dialog kind change only the record,
    // and an unknown word changes neither. Flags are stored and not combined, so MB_OK turns 99
    // into 0.
    int32_t flags = 99;
    EXPECT_EQ(parser.ParseMessageType(c.word, &flags), c.known);
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(parser.popupRecord().kind, c.kind);
  }
}

TEST(MacroPopup, RequestTextsAreEscapedSoTheRequestStaysWellFormed) {
  tovtest::TempRoot root;
  std::u16string request = BuildMessageBoxRequest(u"A<B>&\"C'", u"</body><x>1 & 2</x>");
  EXPECT_EQ(request, kHead +
                         u"<title>A&lt;B&gt;&amp;&quot;C&apos;</title>"
                         u"<body>&lt;/body&gt;&lt;x&gt;1 &amp; 2&lt;/x&gt;</body>" +
                         kTail);
  EXPECT_EQ(Xmllint(root.path(), request), 0);
  // A body that does not fit the request buffer gives no request at all.
  EXPECT_TRUE(BuildMessageBoxRequest(u"T", std::u16string(1100, u'&')).empty());
}

// Pins the byte layout of the encoded record. Five 4-byte numbers fill bytes 0 to 19 and the body
// starts at byte 20; a field moved or resized in the encoder shows up as a mismatch at one of the
// fixed offsets.
TEST(MacroPopup, RecordLayout) {
  PopupRecord r;
  r.enabled = 1;
  // Four different bytes make the byte order visible: the low byte, 4, has to come first.
  r.titleId = 0x01020304;
  r.iconFlags = 0x40;
  r.kind = 2;
  r.messageFlags = 4;
  r.body[0] = u'H';
  r.body[1] = 0x20AC;
  r.helpId = -1;
  r.checkbox = 1;
  r.dialogId = 300;
  r.button1 = 6;
  r.button2 = 7;
  r.resourcePath[0] = u'C';
  PopupRecordBlock block = EncodePopupRecord(r);
  const BYTE* b = block.bytes;
  EXPECT_EQ(sizeof block.bytes, 2612u);
  const BYTE head[] = {1, 0, 0, 0, 4, 3, 2, 1, 0x40, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 'H', 0, 0xAC, 0x20, 0, 0};
  EXPECT_EQ(std::memcmp(b, head, sizeof head), 0);
  // A help id of -1 gives four FF bytes, and the dialog id 300 is 0x012C, stored as 2C 01.
  const BYTE tail[] = {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0x2C, 1, 0, 0};
  EXPECT_EQ(std::memcmp(b + 2068, tail, sizeof tail), 0);
  const BYTE buttons[] = {6, 0, 0, 0, 7, 0, 0, 0, 'C', 0, 0, 0};
  EXPECT_EQ(std::memcmp(b + 2092, buttons, sizeof buttons), 0);
  PopupRecord back;
  ASSERT_TRUE(DecodePopupRecord(b, sizeof block.bytes, back));
  EXPECT_EQ(back.dialogId, 300);
  EXPECT_EQ(back.body[1], 0x20AC);
  // One byte less than the full 2612 is refused, so a truncated record is not partly decoded.
  EXPECT_FALSE(DecodePopupRecord(b, 2611, back));
}
