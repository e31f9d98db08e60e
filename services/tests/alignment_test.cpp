// The alignment pattern dialog as a person uses it, and the job of the chosen
// patterns as the device on 127.0.0.1 receives it.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "loopback_listener.h"
#include "printer_services.h"
#include "services_fixture.h"

namespace {

using namespace servicestest;

CPrinterServices* gPatternObject = nullptr;

// The object's operations are reached through its virtual table, as the
// module's own dialog procedures reach them; the test binary has no type
// information of the module's class to check the calls against.
__attribute__((no_sanitize("vptr"))) INT_PTR CALLBACK PatternProc(HWND dialog, UINT message, WPARAM wParam,
                                                                   LPARAM lParam) {
  return gPatternObject->AlignPatternProc(dialog, message, wParam, lParam);
}

__attribute__((no_sanitize("vptr"))) int SendSelections() { return gPatternObject->SendAlignmentSelections(nullptr); }

// One request, worked out by hand: ESC "&b" n "W" "PML " 04 00 07 <the seven
// components 1.4.1.5.3.x.y> 08 (signed) m <m value bytes>, n = 16 + m.
std::string Request(char x, char y, const std::string& value) {
  std::string r = "\x1b&b" + std::to_string(16 + value.size()) + "WPML ";
  r += std::string("\x04\x00\x07\x01\x04\x01\x05\x03", 8);
  r += x;
  r += y;
  r += '\x08';
  r += char(value.size());
  return r + value;
}

// The job of the chosen patterns ("A1", "B1", ...) as the independent encoder
// of the request tables (data/pml_requests.py) works it out.
std::string EncodedJob(const std::string& patterns) {
  std::string hex;
  if (FILE* p = popen(("python3 " + tovtest::DataFile("pml_requests.py") + " " + patterns).c_str(), "r")) {
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) hex.append(buffer, n);
    if (pclose(p) != 0) hex.clear();
  }
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size() && hex[i] != '\n'; i += 2) bytes.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

class AlignmentTest : public ServicesTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device_.ok());
    port_ = u"IP_device";
    ASSERT_EQ(platform::AddTcpPort(port_.c_str(), u"127.0.0.1", DWORD(device_.port())), DWORD(ERROR_SUCCESS));
    ServicesTest::SetUp();
    if (HasFatalFailure()) return;
    // The RAW job goes through the system's print processor: what reaches
    // the device is the job as the module wrote it.
    DWORD needed = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetPrinterW(printer_, 2, info.data(), needed, &needed));
    auto* two = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
    two->pPrintProcessor = const_cast<LPWSTR>(u"winprint");
    two->pSecurityDescriptor = nullptr;
    ASSERT_TRUE(SetPrinterW(printer_, 2, info.data(), 0)) << GetLastError();
    helper_ = std::make_unique<SheetHelper>(printer_);
    HINSTANCE instance = nullptr;
    DLGPROC proc = nullptr;
    const void* tmpl = nullptr;
    ASSERT_TRUE(init_(&library_, &param_, helper_.get(), &driverUI_, &instance, &proc, &object_, &tmpl));
    gPatternObject = static_cast<CPrinterServices*>(object_);
    module_ = instance;
    HRSRC found = FindResourceExW(module_, RT_DIALOG, MAKEINTRESOURCEW(228), 0);
    ASSERT_NE(found, nullptr);
    pattern_ = static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(module_, found)));
  }
  void TearDown() override {
    if (object_) {
      EXPECT_TRUE(deInit_(object_));
    }
    gPatternObject = nullptr;
    device_.Release();
    ServicesTest::TearDown();
  }
  INT_PTR ChoosePatterns(const std::string& script) {
    Script(script);
    return DialogBoxIndirectParamW(module_, pattern_, nullptr, PatternProc, 0);
  }

  tovtest::LoopbackListener device_;
  std::unique_ptr<SheetHelper> helper_;
  CountedDriverUI driverUI_;
  void* object_ = nullptr;
  HINSTANCE module_ = nullptr;
  LPCDLGTEMPLATEW pattern_ = nullptr;
};

// A1, B1, C1, D1 are -60, 60, 60 and 30, sent in the order A, B, C, D; the
// dialog's texts come from the string module.
TEST_F(AlignmentTest, TheFirstPatternOfEachSetReachesTheDevice) {
  std::u16string title, setA;
  platform::SetModalDialogHook([&](HWND dialog) {
    char16_t text[128] = {};
    GetWindowTextW(dialog, text, 128);
    title = text;
    setA = TextOf(dialog, 303);
  });
  EXPECT_EQ(ChoosePatterns("dialog : click 244; click 265; click 276; click 287; click 200\n"), 200);
  EXPECT_EQ(title, u"Align Print Cartridges");
  EXPECT_EQ(setA, u"Select the best aligned pattern in set A");
  ASSERT_EQ(SendSelections(), 1);
  ASSERT_TRUE(device_.WaitForClientEnd());
  const std::string expected = EncodedJob("A1 B1 C1 D1");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(device_.Received(), expected);
  EXPECT_EQ(device_.Received(),
            Request(2, 5, "\xC4") + Request(2, 6, "\x3C") + Request(1, 7, "\x3C") + Request(2, 7, "\x1E"));
}

// The sixth pattern of each set is 0: every request has no value bytes. A
// later choice in a set replaces the earlier one.
TEST_F(AlignmentTest, TheMiddlePatternsSendZeroLengthValues) {
  EXPECT_EQ(ChoosePatterns("dialog : click 254; click 249; click 260; click 271; click 282; click 200\n"), 200);
  ASSERT_EQ(SendSelections(), 1);
  ASSERT_TRUE(device_.WaitForClientEnd());
  const std::string expected = EncodedJob("A6 B6 C6 D6");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(device_.Received(), expected);
  EXPECT_EQ(device_.Received(), Request(2, 5, "") + Request(2, 6, "") + Request(1, 7, "") + Request(2, 7, ""));
}

// Continue before every set has a choice warns and keeps the dialog; a
// cancelled dialog leaves nothing chosen, and nothing is sent for it.
TEST_F(AlignmentTest, ContinueBeforeEverySetIsChosenWarnsAndKeepsTheDialog) {
  EXPECT_EQ(ChoosePatterns("dialog : click 244; click 265; click 276; click 200; click IDCANCEL\n"
                           "msgbox : answer 1\n"),
            IDCANCEL);
  std::vector<platform::ui::JournalEntry> boxes;
  for (auto& e : platform::ui::Journal())
    if (e.kind == platform::ui::Kind::MessageBox) boxes.push_back(e);
  ASSERT_EQ(boxes.size(), 1u) << platform::ui::JournalText();
  EXPECT_EQ(platform::ToUtf8(boxes[0].text), "Select the best aligned pattern in each set, then click Continue.");
  EXPECT_EQ(platform::ToUtf8(boxes[0].caption), "Printer Services");
  // No job reached the device.
  EXPECT_EQ(device_.Accepted(), 0);
}

}  // namespace
