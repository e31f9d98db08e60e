// The per-process key of a configuring program: its name from the job's
// ticket tag or the process id, the marks of printer initialisation, and the
// ticket manager it names, which a recording module stands in for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fake_core_helper.h"
#include "platform/text.h"
#include "settings/devmode/private_devmode.h"
#include "ui/core/jx_print_ui.h"
#include "test_root.h"
#include "ui/core/process_keys.h"
#include "win32/modules.h"
#include "win32/registry.h"
#include "win32/system.h"

namespace process_keys_test {

namespace {

std::u16string ProcessIdKey() {
  return u"Software\\Morvane-Tessaly\\JXProcID" + platform::FromUtf8(std::to_string(GetCurrentProcessId()));
}

void SetText(const std::u16string& path, const char16_t* name, const std::u16string& text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           DWORD(text.size() * 2 + 2)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

bool KeyExists(const std::u16string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// An expanded settings block whose packed part is 5096 bytes long, with a
// ticket tag section beyond it.
std::vector<BYTE> BlockWithTicketTag(size_t at) {
  std::vector<BYTE> block(22700, 0);
  const DWORD packed = 5096;
  std::memcpy(block.data(), &packed, 4);
  const BYTE section[64] = {
      // "IPACDRWDSGATCAPI"
      0x49, 0x50, 0x41, 0x43, 0x44, 0x52, 0x57, 0x44, 0x53, 0x47, 0x41, 0x54, 0x43, 0x41, 0x50, 0x49,
      // {46AB3B1B-3487-45E8-81D4-DF3813513B4B}
      0x1B, 0x3B, 0xAB, 0x46, 0x87, 0x34, 0xE8, 0x45, 0x81, 0xD4, 0xDF, 0x38, 0x13, 0x51, 0x3B, 0x4B,
      // the job's ticket {01020304-0506-0708-090A-0B0C0D0E0F10}
      0x04, 0x03, 0x02, 0x01, 0x06, 0x05, 0x08, 0x07, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10,
      // {DD9A6900-2685-45F8-8925-EA39AA1078C8}
      0x00, 0x69, 0x9A, 0xDD, 0x85, 0x26, 0xF8, 0x45, 0x89, 0x25, 0xEA, 0x39, 0xAA, 0x10, 0x78, 0xC8};
  std::memcpy(block.data() + at, section, 64);
  return block;
}

std::string TicketCalls() {
  const char* calls = std::getenv("TOV_TICKET_CALLS");
  return calls ? calls : "";
}

TEST(ProcessKey, NamedByTheTicketTagAnywhereInTheExpandedBlock) {
  tovtest::TempRoot root;
  const std::vector<BYTE> block = BlockWithTicketTag(20000);
  EXPECT_EQ(ProcessKeyPath(block.data(), block.size()),
            u"Software\\Morvane-Tessaly\\JXProcID{01020304-0506-0708-090A-0B0C0D0E0F10}");
  EXPECT_EQ(ProcessKeyPath(nullptr, 0), ProcessIdKey());
  // A block whose size field is negative is not searched.
  std::vector<BYTE> negative = block;
  const LONG minus = -1;
  std::memcpy(negative.data(), &minus, 4);
  EXPECT_EQ(ProcessKeyPath(negative.data(), negative.size()), ProcessIdKey());
}

TEST(ProcessKey, MarkedAndClearedAroundInitialisation) {
  tovtest::TempRoot root;
  EXPECT_FALSE(IsDPSExtensionDisabled(nullptr, 0));  // no key: the extension runs
  ASSERT_TRUE(MarkProcessKey());
  ASSERT_TRUE(KeyExists(ProcessIdKey()));
  EXPECT_FALSE(IsDPSExtensionDisabled(nullptr, 0));  // marked with 0
  ASSERT_TRUE(ClearProcessKey());
  EXPECT_FALSE(KeyExists(ProcessIdKey()));
  // A text "1" is not the DWORD 1.
  SetText(ProcessIdKey(), u"DisableDPSExtension", u"1");
  EXPECT_FALSE(IsDPSExtensionDisabled(nullptr, 0));
}

class TicketManager : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("TOV_TICKET_CALLS");
    SetText(key_, u"TicketType", u"2");
    SetText(key_, u"PrinterName", u"Office");
    SetText(key_, u"TicketPath", u"C:\\Tickets\\job.xml");
    SetText(key_, u"TicketManager", u"C:\\Tickets\\tovticketrec.dll");
  }
  void TearDown() override { unsetenv("TOV_TICKET_CALLS"); }
  tovtest::TempRoot root_;
  std::u16string key_ = ProcessIdKey();
};

TEST_F(TicketManager, AnnotationsAndTheEnd) {
  EXPECT_TRUE(UseTicketManager(kTicketAskType, nullptr, 0, nullptr, nullptr));
  TicketAnnotateFn annotate = nullptr;
  HMODULE module = nullptr;
  ASSERT_TRUE(UseTicketManager(kTicketGetAnnotate, nullptr, 0, &annotate, &module));
  ASSERT_NE(annotate, nullptr);
  ASSERT_NE(module, nullptr);
  annotate(u"ColorMode", u"Color", 0);
  annotate(u"PrintColorAsGray", u"True", -1);
  FreeLibrary(module);
  EXPECT_TRUE(UseTicketManager(kTicketEndAnnotation, nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(TicketCalls(),
            "Annotate(ColorMode=Color,0);Annotate(PrintColorAsGray=True,-1);EndAnnotation(C:\\Tickets\\job.xml)");
}

TEST_F(TicketManager, OnlyTypeTwoAndOnlyAbsolutePaths) {
  SetText(key_, u"TicketType", u"2 ");
  EXPECT_FALSE(UseTicketManager(kTicketAskType, nullptr, 0, nullptr, nullptr));
  // A relative name would be searched for; it is not loaded.
  for (const char16_t* path : {u"tovticketrec.dll", u"Tickets\\tovticketrec.dll", u"C:\\Tickets\\..\\tovticketrec.dll"}) {
    SetText(key_, u"TicketManager", path);
    TicketAnnotateFn annotate = nullptr;
    HMODULE module = nullptr;
    EXPECT_TRUE(UseTicketManager(kTicketGetAnnotate, nullptr, 0, &annotate, &module));
    EXPECT_EQ(annotate, nullptr) << platform::ToUtf8(path);
    EXPECT_EQ(module, nullptr);
    EXPECT_TRUE(UseTicketManager(kTicketEndAnnotation, nullptr, 0, nullptr, nullptr));
  }
  EXPECT_EQ(TicketCalls(), "");
  EXPECT_TRUE(IsAcceptedTicketManagerPath(u"\\\\server\\share\\tickets.dll"));
}

TEST_F(TicketManager, EveryVelmarSettingAppliedIsAnnotated) {
  SetText(key_ + u"\\VelmarDriverData\\Printing\\DevModeItems", u"NoSuchSetting", u"On");
  SetText(key_ + u"\\VelmarDriverData\\Printing\\OptItems", u"ColorMode", u"Color");
  JXPrivateDevMode job;
  job.View().SetU32(JXOffset::Size, 5096);
  DEVMODEW devmode{};
  devmode.dmSize = sizeof devmode;
  tovuitest::Options helper;
  helper.job = &job;
  helper.devmode = &devmode;
  CJXPrintUI ui;
  ui.treeView().SetCoreHelper(&helper);
  EXPECT_EQ(ui.ApplyVelmarItems(job.Data(), job.Size()), 1);
  const std::string calls = TicketCalls();
  EXPECT_NE(calls.find("Annotate(NoSuchSetting=On,-1)"), std::string::npos) << calls;
  EXPECT_NE(calls.find("Annotate(ColorMode=Color,"), std::string::npos) << calls;
  EXPECT_EQ(calls.find("EndAnnotation"), std::string::npos);

  // Without type "2" nothing is annotated, and the settings still apply.
  unsetenv("TOV_TICKET_CALLS");
  SetText(key_, u"TicketType", u"1");
  EXPECT_EQ(ui.ApplyVelmarItems(job.Data(), job.Size()), 1);
  EXPECT_EQ(TicketCalls(), "");
  ui.treeView().SetCoreHelper(nullptr);
}

}  // namespace

}  // namespace process_keys_test
