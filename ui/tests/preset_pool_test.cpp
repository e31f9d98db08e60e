// The quick-set and shortcut pools of a queue over the spooler stand-in, for
// a user who may write the printer's data and for one who may not, and the
// tovhost commands that list them.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/identity.h"
#include "platform/registry_admin.h"
#include "platform/text.h"
#include "test_queue.h"
#include "test_root.h"
#include "ui/core/base/jx_utility.h"
#include "ui/shortcuts/pre_sets.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace preset_pool_test {

namespace {

using std::u16string;

std::vector<BYTE> Record(const u16string& name, std::vector<std::pair<u16string, u16string>> features = {}) {
  PresetNode* node = NewPresetNodeZeroed();
  node->InitHeader();
  node->SetName(name.c_str());
  for (auto& [f, o] : features) AppendPresetFeature(&node->features, f.c_str(), o.c_str());
  BYTE* data = nullptr;
  DWORD size = 0;
  EXPECT_TRUE(SerializePreset(&data, &size, node));
  std::vector<BYTE> out(data, data + size);
  delete[] data;
  FreePresetNode(node);
  return out;
}

void Store(HANDLE printer, const u16string& key, const u16string& name, const std::vector<BYTE>& data) {
  ASSERT_EQ(SetPrinterDataExW(printer, key.c_str(), name.c_str(), REG_BINARY, const_cast<BYTE*>(data.data()),
                              DWORD(data.size())),
            DWORD(ERROR_SUCCESS));
}

int CountValues(HANDLE printer, const char16_t* key) { return CountShortcutPool(printer, key); }

std::vector<u16string> Names(const CPreSets& engine) {
  std::vector<u16string> names;
  for (const PresetNode* n = engine.quickSets.head; n; n = n->next) names.push_back(n->Name());
  return names;
}

std::string Export(HKEY root, const u16string& path) {
  std::string text;
  platform::ExportRegistryKey(root, path, &text);
  return text;
}

class PresetPool : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override { return tovtest::QueueSetup().User(tovtest::kAdminUser); }
  void TearDown() override { platform::SetCurrentUser(tovtest::kAdminUser); }

  // The queue as a restricted user sees it, the queue's identifier made first.
  HANDLE OpenAsGuest() {
    EXPECT_TRUE(CJXUtility::EnsureRestrictedUserGuid(queue_.name().c_str()));
    platform::SetCurrentUser(tovtest::kGuestUser);
    return queue_.Open(PRINTER_ACCESS_USE);
  }
};

TEST_F(PresetPool, SixtyValuesGiveFiftyNodes) {
  Store(printer_, kPresetPoolKey, PresetPoolValueName(0), Record(u"Factory Defaults"));
  for (int i = 1; i < 60; ++i)
    Store(printer_, kPresetPoolKey, PresetPoolValueName(100 + i), Record(u"Set " + platform::FromUtf8(std::to_string(i))));
  // A damaged value is dropped, the stored value left alone.
  std::vector<BYTE> damaged = Record(u"Damaged");
  damaged[0] ^= 1;
  Store(printer_, kPresetPoolKey, u"PresetPool:999", damaged);

  CPreSets engine;
  engine.AttachPrinter(printer_);
  EXPECT_FALSE(engine.restricted);
  engine.LoadPresetPool();
  std::vector<u16string> names = Names(engine);
  ASSERT_EQ(names.size(), 50u);
  EXPECT_EQ(names[0], u"Factory Defaults");
  EXPECT_EQ(engine.quickSets.head->flags, PRESET_LOCKED);
  EXPECT_EQ(engine.quickSets.head->next->flags, PRESET_USER);
  EXPECT_EQ(engine.quickSets.head->next->poolIndex, 101);
  EXPECT_EQ(engine.FindQuickSet(u"SET 7"), engine.quickSets.head->next->next->next->next->next->next->next);
  EXPECT_EQ(engine.FindQuickSet(u"Set 55"), nullptr) << "beyond the first fifty";
  EXPECT_EQ(CountValues(printer_, kPresetPoolKey), 61);
}

TEST_F(PresetPool, TheCounterKeepsAllItsBits) {
  CPreSets engine;
  engine.AttachPrinter(printer_);
  engine.sharedCounter = 70000;
  engine.WritePresetIndexCounter();
  BYTE bytes[8] = {};
  DWORD type = 0, needed = 0;
  ASSERT_EQ(GetPrinterDataExW(printer_, kPresetRootKey, kPresetCounterValue, &type, bytes, sizeof bytes, &needed),
            DWORD(ERROR_SUCCESS));
  EXPECT_EQ(type, DWORD(REG_BINARY));
  ASSERT_EQ(needed, 4u);
  EXPECT_EQ(std::vector<BYTE>(bytes, bytes + 4), (std::vector<BYTE>{0x70, 0x11, 0x01, 0x00}));
  CPreSets again;
  again.AttachPrinter(printer_);
  again.ReadPresetIndexCounters();
  EXPECT_EQ(again.sharedCounter, 70000);
  EXPECT_EQ(again.TakeNextPoolIndex(), 70000);
  CPreSets third;
  third.AttachPrinter(printer_);
  third.ReadPresetIndexCounters();
  EXPECT_EQ(third.sharedCounter, 70001);
}

TEST_F(PresetPool, WritesDeletesAndTheLockedOnes) {
  CPreSets engine;
  engine.AttachPrinter(printer_);
  PresetNode* mine = engine.NewPresetNode();
  mine->InitHeader();
  mine->SetName(u"Mine");
  mine->flags = PRESET_USER;
  AppendPresetFeature(&mine->features, u"Duplex", u"None");
  mine->poolIndex = engine.TakeNextPoolIndex();
  ASSERT_TRUE(engine.WritePreset(mine, true));
  PresetNode* factory = engine.NewPresetNode();
  factory->InitHeader();
  factory->SetName(u"Factory Defaults");
  factory->flags = PRESET_LOCKED;
  factory->poolIndex = engine.TakeNextPoolIndex();
  ASSERT_TRUE(engine.WritePreset(factory, true));
  EXPECT_EQ(CountValues(printer_, kPresetPoolKey), 2);

  EXPECT_FALSE(engine.DeletePresetValue(factory)) << "a locked quick set stays";
  EXPECT_TRUE(engine.DeletePresetValue(mine));
  EXPECT_EQ(CountValues(printer_, kPresetPoolKey), 1);
  EXPECT_FALSE(engine.DeletePresetValue(mine)) << "gone already: nothing else changes";
  EXPECT_EQ(CountValues(printer_, kPresetPoolKey), 1);

  // The shortcut pool: deleting a name that is not there changes nothing.
  ShortcutRecord r{};
  std::memcpy(r.name, u"Everyday", 18);
  std::memcpy(r.baseName, u"Everyday", 18);
  r.bitmapId = kDefaultShortcutBitmapId;
  ASSERT_TRUE(WriteShortcutToPool(printer_, false, r));
  EXPECT_TRUE(IsInPrinterCustomPool(printer_, u"EVERYDAY"));
  DeleteShortcutFromPool(printer_, false, u"Absent");
  EXPECT_EQ(CountShortcutPool(printer_, kCustomShortcutPoolKey), 1);
  ShortcutRecord read{};
  std::memcpy(read.name, u"everyday", 18);
  EXPECT_TRUE(engine.ReadShortcut(&read));
  EXPECT_EQ(read.bitmapId, kDefaultShortcutBitmapId);
  DeleteShortcutFromPool(printer_, false, u"Everyday");
  EXPECT_EQ(CountShortcutPool(printer_, kCustomShortcutPoolKey), 0);
}

TEST_F(PresetPool, ARestrictedUserKeepsItsOwnQuickSetsAndShortcuts) {
  Store(printer_, kPresetPoolKey, PresetPoolValueName(0), Record(u"Office"));
  const std::string printerData = [&] {
    std::vector<StoredPoolValue> values = EnumPrinterPool(printer_, kPresetPoolKey);
    return std::to_string(values.size());
  }();
  HANDLE guest = OpenAsGuest();
  ASSERT_NE(guest, nullptr);
  {
    CPreSets engine;
    engine.AttachPrinter(guest);
    ASSERT_TRUE(engine.restricted);
    for (const char16_t* name : {u"Office", u"Mine"}) {
      PresetNode* node = engine.NewPresetNode();
      node->InitHeader();
      node->SetName(name);
      node->poolIndex = engine.TakeNextPoolIndex();
      ASSERT_TRUE(engine.WritePreset(node, true));
    }
    ShortcutRecord r{};
    std::memcpy(r.name, u"Mine", 10);
    ASSERT_TRUE(WriteShortcutToPool(guest, true, r));
    EXPECT_TRUE(IsInUserShortcutPool(guest, u"Mine"));
    DeleteShortcutFromPool(guest, true, u"Absent");
    EXPECT_TRUE(IsInUserShortcutPool(guest, u"Mine"));
  }
  CPreSets engine;
  engine.AttachPrinter(guest);
  engine.ReadPresetIndexCounters();
  EXPECT_EQ(engine.userCounter, 2);
  engine.LoadPresetPool();
  ASSERT_EQ(Names(engine), (std::vector<u16string>{u"Office", u"Office", u"Mine"}));
  const PresetNode* shared = engine.quickSets.head;
  const PresetNode* own = shared->next;
  EXPECT_EQ(shared->flags, PRESET_LOCKED) << "the shared pool is not the restricted user's to change";
  EXPECT_EQ(own->flags & ~CPreSets::kFromUserPool, PRESET_USER | PRESET_SHADOWED);
  EXPECT_EQ(own->next->flags & ~CPreSets::kFromUserPool, PRESET_USER);
  EXPECT_FALSE(engine.DeletePresetValue(shared));
  EXPECT_TRUE(engine.DeletePresetValue(own));

  // Everything went to the user's own key; the printer's pools are as before.
  EXPECT_EQ(std::to_string(EnumPrinterPool(guest, kPresetPoolKey).size()), printerData);
  EXPECT_EQ(CountShortcutPool(guest, kCustomShortcutPoolKey), 0);
  const std::string exported = Export(HKEY_CURRENT_USER, u"Software\\Morvane-Tessaly");
  EXPECT_NE(exported.find("PresetPool:1"), std::string::npos) << exported;
  EXPECT_EQ(exported.find("PresetPool:0"), std::string::npos) << "the shadowing copy was deleted";
  EXPECT_NE(exported.find("\"Mine\""), std::string::npos) << exported;
  DeleteShortcutFromPool(guest, true, u"Mine");
  EXPECT_FALSE(IsInUserShortcutPool(guest, u"Mine"));
  ClosePrinter(guest);
}

TEST_F(PresetPool, WhileInstallingTheAdministratorsGreyChoiceDecides) {
  Store(printer_, kPresetPoolKey, PresetPoolValueName(0),
        Record(u"Grey", {{u"JXPrintInGrayScale", u"Color"}, {u"MediaType", u"Plain"}}));
  struct Case {
    const char16_t* administrator;  // null: no such item
    DWORD installation;
    const char16_t* stored;
  } cases[] = {
      {u"TRUE", 1, u"Mono"}, {u"FALSE", 1, u"Color"}, {nullptr, 1, u"Color"}, {u"TRUE", 0, u"Color"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.installation);
    ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData", u"InstallationComplete", REG_DWORD,
                                reinterpret_cast<BYTE*>(const_cast<DWORD*>(&c.installation)), 4),
              DWORD(ERROR_SUCCESS));
    DeletePrinterDataExW(printer_, u"DMCDriverData\\Printing\\OptItems", u"PrintColorAsGray");
    if (c.administrator) {
      const u16string text(c.administrator);
      ASSERT_EQ(SetPrinterDataExW(printer_, u"DMCDriverData\\Printing\\OptItems", u"PrintColorAsGray", REG_SZ,
                                  reinterpret_cast<BYTE*>(const_cast<char16_t*>(text.c_str())),
                                  DWORD(text.size() * 2 + 2)),
                DWORD(ERROR_SUCCESS));
    }
    CPreSets engine;
    engine.AttachPrinter(printer_);
    engine.LoadPresetPool();
    ASSERT_NE(engine.quickSets.head, nullptr);
    EXPECT_EQ(u16string(FindPresetFeatureOption(engine.quickSets.head->features, u"JXPrintInGrayScale")), c.stored);
    EXPECT_EQ(u16string(FindPresetFeatureOption(engine.quickSets.head->features, u"MediaType")), u"Plain");
  }
}

TEST_F(PresetPool, TovhostListsWhatTheIndependentDecoderReads) {
  Store(printer_, kPresetPoolKey, PresetPoolValueName(0), Record(u"Factory Defaults"));
  Store(printer_, kPresetPoolKey, PresetPoolValueName(4), Record(u"Two-Sided", {{u"Duplex", u"DuplexNoTumble"}}));
  Store(printer_, kPresetPoolKey, PresetPoolValueName(7), Record(u"\u5370\u5237"));
  ShortcutRecord r{};
  std::memcpy(r.name, u"Two-Sided", 20);
  std::memcpy(r.baseName, u"Everyday", 18);
  r.bitmapId = 346;
  ASSERT_TRUE(AppendShortcutFeature(&r, NewShortcutFeature(u"Duplex", 1, 0)));
  ASSERT_TRUE(WriteShortcutToPool(printer_, false, r));
  FreeShortcutFeatures(&r);
  BYTE admin[1036] = {'A', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Store(printer_, kAdminShortcutPoolKey, u"A", std::vector<BYTE>(admin, admin + sizeof admin));

  const std::string host = std::string(TOV_OUTPUT_DIR) + "/tovhost --root " + root_.path() + " ";
  const std::string out = root_.path() + "/out";
  ASSERT_EQ(tovtest::RunShell(host + "quickset list Office > " + out + ".host"), 0);
  ASSERT_EQ(tovtest::RunShell(host + "shortcut list Office >> " + out + ".host"), 0);
  ASSERT_EQ(tovtest::RunShell("python3 " + tovtest::DataFile("shortcuts/codec.py") + " pools " + root_.path() +
                              "/system.db Office > " + out + ".py"),
            0);
  std::ifstream h(out + ".host"), p(out + ".py");
  const std::string hostText((std::istreambuf_iterator<char>(h)), std::istreambuf_iterator<char>());
  const std::string pyText((std::istreambuf_iterator<char>(p)), std::istreambuf_iterator<char>());
  EXPECT_EQ(hostText, pyText);
  EXPECT_NE(hostText.find("quickset Two-Sided\tshared\tindex 4\tflags 0x10000\tsize 17510\n"), std::string::npos)
      << hostText;

  ASSERT_EQ(tovtest::RunShell(host + "quickset show Office two-sided > " + out + ".show"), 0);
  std::ifstream s(out + ".show");
  const std::string show((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
  EXPECT_NE(show.find("feature Duplex = DuplexNoTumble\n"), std::string::npos) << show;
  EXPECT_NE(show.find("Duplex @50 = 0\n"), std::string::npos) << show;
  EXPECT_EQ(show.find("PIN @3032 = 0"), std::string::npos) << "the PIN is never shown";

  // Failures say what went wrong and exit non-zero.
  EXPECT_NE(tovtest::RunShell(host + "quickset show Office Nothing 2>/dev/null"), 0);
  EXPECT_NE(tovtest::RunShell(host + "quickset list Nowhere 2>/dev/null"), 0);
  EXPECT_NE(tovtest::RunShell(host + "quickset list Office --restricted 2>/dev/null"), 0);
  EXPECT_EQ(tovtest::RunShell(host + "shortcut show Office two-sided --user guest --restricted > /dev/null"), 0);
}

// A queue added with a model lists its quick sets at once, as the model's
// start-up writes them; no rebuild is needed.
TEST(PresetPoolsOnInstall, ANewQueueListsItsModelsQuickSets) {
  tovtest::TempRoot root;
  const std::string host = "ASAN_OPTIONS=detect_leaks=0 " + std::string(TOV_OUTPUT_DIR) + "/tovhost --root " + root.path() + " ";
  ASSERT_EQ(tovtest::RunShell(host + "driver install --from '" + TOV_DRIVERS_DIR + "' >/dev/null"), 0);
  ASSERT_EQ(tovtest::RunShell(host + "printer add Office --driver 'TOV Office 4600 Color' --port FILE: >/dev/null"), 0);
  const std::string out = root.path() + "/list";
  ASSERT_EQ(tovtest::RunShell(host + "quickset list Office > " + out), 0);
  std::ifstream in(out);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("quickset Factory Defaults\tshared\tindex 0"), std::string::npos) << text;
  EXPECT_NE(text.find("quickset Two-Sided (Duplex) Printing\tshared"), std::string::npos) << text;
}

}  // namespace

}  // namespace preset_pool_test
