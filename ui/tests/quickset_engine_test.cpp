// The quick-set engine over a queue with a GPD, a helper XML and the
// administrator's pre-configuration: start-up, the rebuild of the stored
// pools (checked with the independent decoder), the name box with Save and
// Delete, and the updates from policies and the device.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/byte_codec.h"
#include "foundation/driver_files.h"
#include "platform/identity.h"
#include "platform/text.h"
#include "platform/user_test.h"
#include "quickset_sheet.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "settings/devmode/devmode_zlib.h"
#include "settings/preconfig/dmc_store.h"
#include "settings/preconfig/print_policy.h"
#include "test_queue.h"
#include "ui_queue.h"
#include "ui/core/base/jx_utility.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/shortcuts/pre_sets.h"
#include "win32/windows.h"

namespace quickset_engine_test {

namespace {

// Names the driver for both the local queue that Setup installs and the remote connection that
// OnlyLocalQueuesAndClusterNodesRebuildAtStartUp adds. The two must stay the same, because the
// remote rows count on this driver's helper XML.
inline const char16_t kEngineDriver[] = u"TOV Quickset Engine Driver";

// Reads the bytes unchanged, so the line ends that the decoder wrote stay comparable. A file that
// can't be opened gives an empty string, so a failed run shows up as a mismatch in the caller's
// comparison.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A quick set as a stored value.
std::vector<BYTE> Record(const char16_t* name, WORD duplex = 1, std::vector<std::pair<u16string, u16string>> f = {}) {
  // The node is only scaffolding: it is filled, serialized and freed, and the caller gets the
  // bytes as a pool value holds them. Offset 0xB4 is the same field that other tests read as
  // U16(180).
  PresetNode* node = NewPresetNodeZeroed();
  node->InitHeader();
  node->SetName(name);
  JXBlock record(node->record, sizeof node->record);
  record.SetU16(0xB4, duplex);
  record.SetU16(0xB6, 1);
  record.SetU32(0xF8, 1);
  for (auto& [a, b] : f) AppendPresetFeature(&node->features, a.c_str(), b.c_str());
  // The feature list and the count in the record are kept separately, so the count has to be set
  // after the last append and before serializing. Two pairs in f give a count of 2.
  node->SetFeatureCount(DWORD(f.size()));
  BYTE* data = nullptr;
  DWORD size = 0;
  // This is an EXPECT and not an ASSERT because the function returns a value, and a GoogleTest
  // ASSERT needs a void function. The buffer from SerializePreset belongs to the caller and is
  // released with delete[] once copied.
  EXPECT_TRUE(SerializePreset(&data, &size, node));
  std::vector<BYTE> out(data, data + size);
  delete[] data;
  FreePresetNode(node);
  return out;
}

// A failed ASSERT in here leaves only this helper, not the test that called it, so the test runs
// on with the value missing. The const_cast is needed because the printer API takes a non-const
// data pointer.
void Store(HANDLE printer, const char16_t* key, const u16string& name, const std::vector<BYTE>& data) {
  ASSERT_EQ(SetPrinterDataExW(printer, key, name.c_str(), REG_BINARY, const_cast<BYTE*>(data.data()),
                              DWORD(data.size())),
            DWORD(ERROR_SUCCESS));
}

void SetDword(HANDLE printer, const char16_t* name, DWORD value) {
  ASSERT_EQ(SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4), DWORD(ERROR_SUCCESS));
}

// Fixture that runs a CPreSets against a real test queue. The engine is given raw pointers to the
// helper, to the sheet's param and to block_, so these have to outlive it. Most tests store values
// first, call Fresh, adjust block_ or the sheet, and then call Start. Members are public because
// the table lambdas reach them through an Engine reference.
class Engine : public tovtest::QueueTest {
 public:
  tovtest::QueueSetup Setup() const override {
    // The second assignment replaces the package's list of dependent files, so both data files are
    // named again next to tovsib02.dll. Leaving them out would drop the helper XML that SetUp
    // looks up through the driver.
    platform::DriverPackage package =
        tovtest::DataPackage(kEngineDriver, "quickset_engine.gpd", {"quickset_engine.xml", "quickset_engine.cfg"});
    package.dependentFiles = {u"quickset_engine.xml", u"quickset_engine.cfg", u"tovsib02.dll"};
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Package(package).Queue(u"Quick");
  }
  void SetUp() override {
    tovtest::QueueTest::SetUp();
    char16_t* path = nullptr;
    // GetDriverFilePath hands over an allocated path that is released with delete[]. The loaded
    // mark is set by hand after a successful Load, as LoadXml does too. Fresh comes last, so that
    // the first engine is made on a queue that already has its PDL type.
    ASSERT_TRUE(GetDriverFilePath(printer_, &path, u"quickset_engine.xml"));
    ASSERT_TRUE(parser_.Load(path));
    delete[] path;
    parser_.loaded = 1;
    SetDword(printer_, u"JXPDLType", PDL_PCL6);
    Fresh(printer_, u"Quick");
  }
  void TearDown() override {
    // The engine goes first, since it points into the helper and the sheet. The responder, the
    // dialog hook, the recorded boxes and the current user are shared by the whole process, so
    // they are put back here even when a test stopped early at an ASSERT.
    engine_.reset();
    helper_.reset();
    sheet_.reset();
    platform::SetMessageBoxResponder({});
    platform::SetModalDialogHook({});
    platform::ClearMessageBoxes();
    platform::SetCurrentUser(tovtest::kAdminUser);
  }
  // A new sheet and engine over the queue.
  void Fresh(HANDLE queue, const char16_t* name) {
    // The old objects go in reverse order of their making, before block_ is overwritten. block_
    // itself stays at one address, so pointers to it stay valid, but its contents are reset:
    // whatever a test puts into the settings has to be set after Fresh and before Start.
    engine_.reset();
    helper_.reset();
    sheet_.reset();
    block_ = JXPrivateDevMode();
    sheet_ = std::make_unique<Sheet>(tovtest::DataFile("quickset_engine.gpd"));
    sheet_->param.hPrinter = queue;
    sheet_->param.pPrinterName = const_cast<LPWSTR>(name);
    sheet_->param.pOEMDM = &block_;
    helper_ = std::make_unique<JXOemCUICoreHelper>(&sheet_->param, nullptr);
    engine_ = std::make_unique<CPreSets>();
    engine_->SetCoreHelper(helper_.get());
    engine_->SetCommonUIParam(&sheet_->param);
    block_.View().SetU32(JXOffset::PdlType, PDL_PCL6);
    block_.View().SetU16(JXOffset::Orientation, 1);
    block_.View().SetU16(JXOffset::Duplex, 1);
    block_.View().SetI32(JXOffset::NUpChoice, 1);
  }
  void Start(bool withConfig = true, bool withXml = true) {
    // The configuration is a local that ends when Start returns, while parser_ and block_ are
    // members that live on. A null parser or configuration is a legal input and stands for a queue
    // without a helper XML or without pre-configuration.
    CJXDMCConfig config;
    engine_->Initialize(withXml ? &parser_ : nullptr, withConfig ? &config : nullptr, &block_, engine_.get());
  }
  std::string Decoded(const char16_t* queue = u"Quick") {
    // Runs the Python decoder as a process of its own on the system root's database, so the stored
    // bytes are checked by code that shares nothing with the serializer under test. The queue name
    // is quoted for the shell because it may contain spaces.
    const std::string out = root_.path() + "/rebuilt.txt";
    EXPECT_EQ(tovtest::RunShell("python3 " + tovtest::DataFile("shortcuts/codec.py") + " rebuilt " + root_.path() +
                                "/system.db \"" + platform::ToUtf8(queue) + "\" > " + out),
              0);
    return ReadText(out);
  }
  // The stored pool before a rebuild: an own quick set with its printing
  // shortcut, and an old copy of a helper-XML preset.
  void StoredPool() {
    // Mine takes index 0 and Everyday index 1. Everyday is also the name of a helper-XML preset,
    // so a rebuild with the helper XML drops this copy, while a rebuild without it keeps the copy
    // as an ordinary quick set.
    Store(printer_, kPresetPoolKey, PresetPoolValueName(0), Record(u"Mine", 3, {{u"MediaType", u"Labels"}}));
    Store(printer_, kPresetPoolKey, PresetPoolValueName(1), Record(u"Everyday", 1, {{u"MediaType", u"Plain"}}));
    ShortcutRecord mine{};
    // The byte counts include the terminator: Mine is 4 + 1 characters of 2 bytes, which is 10,
    // and Two-Sided Booklet is 17 + 1 characters, which is 36.
    std::memcpy(mine.name, u"Mine", 10);
    std::memcpy(mine.baseName, u"Two-Sided Booklet", 36);
    // The feature Old is a marker. It is still listed when the shortcut was left as it was, and it
    // is replaced by Duplex and MediaType when the shortcut was rebuilt on its base.
    ASSERT_TRUE(AppendShortcutFeature(&mine, NewShortcutFeature(u"Old", 0, 0)));
    BYTE* data = nullptr;
    const DWORD size = SerializeShortcutForPool(&data, mine);
    Store(printer_, kCustomShortcutPoolKey, u"Mine", std::vector<BYTE>(data, data + size));
    delete[] data;
    FreeShortcutFeatures(&mine);
    // No rebuild writes a shortcut of this name, so its presence shows whether the clearing of old
    // values at the end of a rebuild has happened. Tests of a stopped or refused rebuild count on
    // still finding it.
    Store(printer_, kAdminShortcutPoolKey, u"Retired", std::vector<BYTE>(1036, 0));
    // The counter is the next free pool index, one above the stored 0 and 1. A rebuild goes on
    // from it: in the first decoder case the new quick sets get 2, 3 and 4, and the counter ends
    // at 5.
    const DWORD counter = 2;
    Store(printer_, kPresetRootKey, kPresetCounterValue,
          std::vector<BYTE>(reinterpret_cast<const BYTE*>(&counter), reinterpret_cast<const BYTE*>(&counter) + 4));
  }

  // Gives the table lambdas, which receive the fixture by reference, the handle of the local
  // queue. The handle is only lent and must not be closed by the caller.
  HANDLE queue() const { return printer_; }
  CJXXmlParser parser_;
  std::unique_ptr<Sheet> sheet_;
  std::unique_ptr<JXOemCUICoreHelper> helper_;
  std::unique_ptr<CPreSets> engine_;
  JXPrivateDevMode block_;
};

// ---- the rebuild ----

TEST_F(Engine, RebuildsLeaveThePoolsTheDecoderExpects) {
  // Each case states the two inputs of a rebuild and the whole decoder listing expected
  // afterwards, with quick sets in order of their index.
  struct Case {
    const char* what;
    bool config, xml;
    std::string expected;
  };
  // In each listing the last line is the highest index plus one: 4 gives 5, 5 gives 6, and 4 gives
  // 5 again. Old index numbers 0 and 1 don't appear, because the rebuild writes new values before
  // it removes the old ones.
  const std::vector<Case> cases = {
      {"helper XML, pre-configuration and a stored pool", true, true,
       // The administrator lists shortcuts: of the helper XML's presets only
       // the listed one stays, as the administrator's; the own quick set is
       // merged and its shortcut rebuilt on its base.
       "quickset Two-Sided Booklet index 2 duplex 3 orientation 1 booklet 0 nup 1 flip 1 pin -1\n"
       "  Duplex = HORIZONTAL\n  DuplexEdge = ShortEdge\n  DMCPreset = TRUE\n"
       // Long edge, two pages a sheet, landscape: the backs are not flipped.
       "quickset Office Duplex index 3 duplex 2 orientation 2 booklet 0 nup 2 flip 0 pin -1\n"
       "  MediaType = Glossy\n  Duplex = VERTICAL\n  DuplexEdge = LongEdge\n  NUpChoice = TwoUp\n"
       "  Orientation = LANDSCAPE_CC90\n  BookletPrintingChoice = Off\n  DMCPreset = TRUE\n"
       "quickset Mine index 4 duplex 3 orientation 1 booklet 0 nup 1 flip 0 pin -1\n  MediaType = Labels\n"
       "shortcut Mine custom base Two-Sided Booklet bitmap 350 features Duplex,MediaType\n"
       "shortcut Two-Sided Booklet admin base Two-Sided Booklet bitmap 350 features Duplex,MediaType\n"
       "PredefinedQuicksetCount 4\nPresetPoolMaxIndexCount 5\n"},
      {"helper XML without pre-configuration", false, true,
       "quickset Everyday index 2 duplex 2 orientation 1 booklet 0 nup 1 flip 0 pin -1\n"
       "quickset  Default Print Settings index 3 duplex 1 orientation 1 booklet 0 nup 1 flip 0 pin -1\n"
       "quickset Two-Sided Booklet index 4 duplex 3 orientation 1 booklet 1 nup 2 flip 0 pin -1\n"
       "quickset Mine index 5 duplex 3 orientation 1 booklet 0 nup 1 flip 0 pin -1\n  MediaType = Labels\n"
       "shortcut Mine custom base Two-Sided Booklet bitmap 350 features Duplex,MediaType\n"
       "PredefinedQuicksetCount 4\nPresetPoolMaxIndexCount 6\n"},
      {"no helper XML: Factory Defaults from the settings", false, false,
       // Without the helper XML the old copy is an ordinary quick set, and
       // the shortcut whose base is gone stays as it was.
       "quickset Factory Defaults index 2 duplex 1 orientation 1 booklet 0 nup 1 flip 0 pin -1\n"
       "quickset Mine index 3 duplex 3 orientation 1 booklet 0 nup 1 flip 0 pin -1\n  MediaType = Labels\n"
       "quickset Everyday index 4 duplex 1 orientation 1 booklet 0 nup 1 flip 0 pin -1\n"
       "shortcut Mine custom base Two-Sided Booklet bitmap 0 features Old\n"
       "PredefinedQuicksetCount 3\nPresetPoolMaxIndexCount 5\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case from the same pool and counter. Without this the indexes would go on from
    // the previous case, and the listings that begin at index 2 would not match.
    DeletePrinterKeyW(printer_, u"JXPresetRoot");
    StoredPool();
    SetDword(printer_, u"InstallationComplete", 1);
    Fresh(printer_, u"Quick");
    // A PIN is put into the settings that the quick sets are built from, yet each quick set in the
    // listings shows pin -1. The line has to stand between Fresh, which resets block_, and Start,
    // which uses it.
    block_.View().SetI32(JXOffset::Pin, 1234);
    Start(c.config, c.xml);
    // The rebuild works on the stored pools and leaves the engine's own list empty. Tests that
    // want to look at rebuilt quick sets therefore clear the installation mark and start a second
    // engine.
    EXPECT_EQ(engine_->quickSets.head, nullptr) << "after a rebuild the engine holds no quick sets";
    EXPECT_FALSE(engine_->rebuilding);
    // Only the feature lines the case names are compared: the rest of each
    // list is the sheet's current selection.
    std::string decoded = Decoded();
    std::string kept;
    for (size_t from = 0; from < decoded.size();) {
      const size_t end = decoded.find('\n', from);
      const std::string line = decoded.substr(from, end - from + 1);
      // A line without the two-space indent is kept, so quick sets, shortcuts and counters are
      // compared in full. An indented line is kept when its text occurs anywhere in the expected
      // listing, so a named feature that turns up under the wrong quick set still fails the
      // comparison.
      if (line.rfind("  ", 0) != 0 || c.expected.find(line) != std::string::npos) kept += line;
      from = end + 1;
    }
    EXPECT_EQ(kept, c.expected) << decoded;
  }
}

TEST_F(Engine, AWriteThatFailsKeepsTheOldPools) {
  struct Refusing : CPreSets {
    // Only the write of Mine is refused; the others go through to the real store. So the rebuild
    // gets partly done, and the test shows that one refusal is enough to hold back the deletion of
    // old values.
    bool WritePreset(PresetNode* node, bool keepIndex) override {
      return node->Name() == u"Mine" ? false : CPreSets::WritePreset(node, keepIndex);
    }
  };
  StoredPool();
  SetDword(printer_, u"InstallationComplete", 1);
  // This engine is a local beside engine_ and shares the fixture's helper and sheet. Being local,
  // it is destroyed before TearDown releases them.
  Refusing refusing;
  refusing.SetCoreHelper(helper_.get());
  refusing.SetCommonUIParam(&sheet_->param);
  refusing.Initialize(&parser_, nullptr, &block_, nullptr);
  const std::vector<StoredPoolValue> pool = EnumPrinterPool(printer_, kPresetPoolKey);
  bool oldMine = false;
  // StoredPool put Mine at index 0, and rebuilt values start at 2, so a value named for index 0
  // can only be the old one.
  for (const StoredPoolValue& v : pool) oldMine = oldMine || v.name == PresetPoolValueName(0);
  EXPECT_TRUE(oldMine) << "the quick set that could not be rewritten is still stored";
  EXPECT_EQ(CountShortcutPool(printer_, kAdminShortcutPoolKey), 1) << "nothing was deleted";
}

TEST_F(Engine, ARebuildStoppedHalfWayLosesNothing) {
  struct Failing : CPreSets {
    int left = 1;
    bool WritePreset(PresetNode* node, bool keepIndex) override {
      // With left at 1 the first call sees 1, writes, and leaves 0. The second call sees 0 and
      // throws. So exactly one new quick set is in the pool beside the old ones when the rebuild
      // breaks off.
      if (left-- == 0) throw std::runtime_error("stopped");
      return CPreSets::WritePreset(node, keepIndex);
    }
  };
  StoredPool();
  SetDword(printer_, u"InstallationComplete", 1);
  // Held by pointer so that it can be destroyed before Fresh replaces the helper and the sheet it
  // points to.
  auto failing = std::make_unique<Failing>();
  failing->SetCoreHelper(helper_.get());
  failing->SetCommonUIParam(&sheet_->param);
  CJXDMCConfig config;
  EXPECT_THROW(failing->Initialize(&parser_, nullptr, &block_, nullptr), std::runtime_error);
  failing.reset();
  // Every quick set and shortcut that was stored is still there and loads.
  SetDword(printer_, u"InstallationComplete", 0);
  Fresh(printer_, u"Quick");
  // With the installation mark at 0 this start only loads the pool. It shows that a pool holding
  // old values and one new value is still readable.
  Start();
  for (const char16_t* name : {u"Mine", u"Everyday"}) EXPECT_NE(engine_->FindQuickSet(name), nullptr);
  EXPECT_EQ(CountShortcutPool(printer_, kCustomShortcutPoolKey), 1);
  EXPECT_EQ(CountShortcutPool(printer_, kAdminShortcutPoolKey), 1);
  // The next rebuild finishes the job: no name twice.
  SetDword(printer_, u"InstallationComplete", 1);
  Fresh(printer_, u"Quick");
  Start(false, true);
  const std::string decoded = Decoded();
  // The first and the last match are the same position when the name is listed once. The space at
  // the end of the search text keeps longer names that begin with Mine from matching.
  EXPECT_EQ(decoded.find("quickset Mine "), decoded.rfind("quickset Mine ")) << decoded;
  EXPECT_EQ(decoded.find("Retired"), std::string::npos) << "a value no rebuild wrote is gone at the end";
}

TEST_F(Engine, OnlyLocalQueuesAndClusterNodesRebuildAtStartUp) {
  ASSERT_EQ(platform::AddConnection(u"\\\\PRINTSRV", u"Remote", kEngineDriver, u"FILE:"), DWORD(ERROR_SUCCESS));
  HANDLE remote = nullptr;
  // Full access is asked for because the test writes pools and queue values through this handle,
  // as it does through the local one.
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"\\\\PRINTSRV\\Remote"), &remote, &all));
  struct Case {
    const char* what;
    bool remoteQueue, cluster;
    DWORD installation;
    bool rebuilt;
  };
  // A rebuild needs the installation mark at 1 and a queue that is local or on a cluster node. The
  // third row has the mark but is remote without a cluster, so it only loads; the fourth differs
  // from it in the cluster alone.
  for (const Case& c : std::vector<Case>{{"local after installation", false, false, 1, true},
                                         {"local, installed", false, false, 0, false},
                                         {"remote after installation", true, false, 1, false},
                                         {"remote on a cluster node", true, true, 1, true}}) {
    SCOPED_TRACE(c.what);
    HANDLE queue = c.remoteQueue ? remote : printer_;
    DeletePrinterKeyW(queue, u"JXPresetRoot");
    // One quick set goes in at an arbitrary index. Without a rebuild it is loaded and stays the
    // only value; with a rebuild the engine's list is empty and the pool has grown beyond one.
    Store(queue, kPresetPoolKey, PresetPoolValueName(7), Record(u"Kept"));
    SetDword(queue, u"InstallationComplete", c.installation);
    if (c.cluster) {
      HKEY key = nullptr;
      // The mere existence of this key is what makes the machine a cluster node here; it gets no
      // values. It is deleted at the end of the iteration so that it can't turn a later row or
      // test into a cluster case.
      ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Cluster", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                ERROR_SUCCESS);
      RegCloseKey(key);
    }
    Fresh(queue, c.remoteQueue ? u"\\\\PRINTSRV\\Remote" : u"Quick");
    Start(false, true);
    EXPECT_EQ(engine_->quickSets.head == nullptr, c.rebuilt);
    const std::vector<StoredPoolValue> pool = EnumPrinterPool(queue, kPresetPoolKey);
    EXPECT_EQ(pool.size() > 1, c.rebuilt) << "the helper XML's presets were written";
    if (c.cluster) RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Cluster");
  }
  ClosePrinter(remote);
}

TEST_F(Engine, ImportedShortcutValues) {
  struct Case {
    const char* what;
    std::vector<std::pair<u16string, u16string>> pairs;
    // The check gets the finished node and the number of keywords that were newly added, as
    // opposed to updated in the list.
    std::function<void(const PresetNode&, int added)> check;
  };
  // The first two cases differ only in the pages per sheet, so they isolate its part in the flip:
  // portrait with one page gives 0, with two gives 1. The rebuild listing adds the third
  // combination, long edge with two pages in landscape, which gives 0 again.
  const std::vector<Case> cases = {
      {"long edge, one up, portrait: no flip",
       {{u"DuplexEdge", u"LongEdge"}, {u"NUpChoice", u"OneUp"}, {u"Orientation", u"Portrait"}},
       [](const PresetNode& n, int) { EXPECT_EQ(JXConstBlock(n.record, kPresetFixedSize).U32(256), 0u); }},
      {"long edge, two up, portrait: flip",
       {{u"DuplexEdge", u"LongEdge"}, {u"NUpChoice", u"TwoUp"}, {u"Orientation", u"Portrait"}},
       [](const PresetNode& n, int) { EXPECT_EQ(JXConstBlock(n.record, kPresetFixedSize).U32(256), 1u); }},
      {"a booklet takes two pages per sheet",
       {{u"BookletPrintingChoice", u"LeftEdge"}},
       [](const PresetNode& n, int) {
         EXPECT_EQ(JXConstBlock(n.record, kPresetFixedSize).U32(244), 1u);
         EXPECT_EQ(JXConstBlock(n.record, kPresetFixedSize).U32(248), 2u);
       }},
      {"a keyword already listed is updated in place",
       {{u"MediaType", u"Glossy"}},
       [](const PresetNode& n, int added) {
         EXPECT_EQ(u16string(FindPresetFeatureOption(n.features, u"MediaType")), u"Glossy");
         // MediaType was put on the list before the call, so Glossy replaces Plain without being
         // counted. That leaves DMCPreset, which marks the quick set as the administrator's, as
         // the single addition.
         EXPECT_EQ(added, 1) << "only DMCPreset was added";
       }},
      {"an automatic input bin is the sheet's form source",
       {{u"InputBin", u"Automatically Select"}},
       [](const PresetNode& n, int) {
         EXPECT_EQ(u16string(FindPresetFeatureOption(n.features, u"InputBin")), u"FORMSOURCE");
       }},
      {"the PIN is not imported",
       {{u"PIN", u"4711"}, {u"JobAuthentication", u"PINtoPrint"}},
       [](const PresetNode& n, int) {
         // The two keywords are treated differently: the number 4711 is found neither in the
         // record nor in the feature list, while the authentication kind next to it is taken over.
         EXPECT_EQ(JXConstBlock(n.record, kPresetFixedSize).U32(1692), 0u);
         EXPECT_EQ(FindPresetFeatureOption(n.features, u"PIN"), nullptr);
         EXPECT_EQ(JXConstBlock(n.record, kPresetFixedSize).U32(1688), 1u);
       }},
  };
  CJXDMCConfig config;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh(printer_, u"Quick");
    // The engine is only attached to the printer and not started, so its list is empty and the
    // node below is the only quick set the call can touch.
    engine_->AttachPrinter(printer_);
    PresetNode* node = engine_->NewPresetNode();
    node->InitHeader();
    // Offset 182 is 0xB6, the field that Record also starts at 1. MediaType and InputBin are
    // listed beforehand so that the import meets keywords that it has to update.
    JXBlock(node->record, sizeof node->record).SetU16(182, 1);
    AppendPresetFeature(&node->features, u"MediaType", u"Plain");
    AppendPresetFeature(&node->features, u"InputBin", u"Tray1");
    std::vector<u16string> k, v;
    for (auto& [a, b] : c.pairs) k.push_back(a), v.push_back(b);
    std::vector<char16_t*> kp, vp;
    // Pointers are taken only after both string vectors are complete. Taken earlier, they could
    // dangle, because a growing vector moves its strings, and short ones hold their text inside
    // the object.
    for (auto& s : k) kp.push_back(s.data());
    for (auto& s : v) vp.push_back(s.data());
    int added = 0;
    // Keywords and values go in as two parallel arrays, so entry i of one belongs to entry i of
    // the other, with a shared length. The node stays with the engine that made it and is not
    // freed here.
    engine_->ApplyDmcShortcutValues(node, kp.data(), vp.data(), int(kp.size()), &config, &added);
    EXPECT_NE(FindPresetFeatureOption(node->features, u"DMCPreset"), nullptr);
    c.check(*node, added);
  }
}

// ---- start-up ----

TEST_F(Engine, StartUpEdgeCases) {
  // The before step runs after Fresh and before Start, so it may change the settings, the new
  // sheet, the stored pool or the policies. Each case begins with three quick sets: Factory
  // Defaults and Mine one-sided, and Both two-sided.
  struct Case {
    const char* what;
    std::function<void(Engine&)> before;
    std::function<void(Engine&)> check;
  };
  const std::vector<Case> cases = {
      {"a deleted quick set falls back to the defaults name",
       [](Engine& t) { t.block_.View().SetText(0x207C, 82, u"Gone"); },
       [](Engine& t) {
         // Gone is not in the pool, so the start takes the name of the defaults. The fallback flag
         // records that this name was not the user's choice, although a quick set is active all
         // the same.
         EXPECT_EQ(u16string(t.engine_->currentName), u"Factory Defaults");
         EXPECT_TRUE(t.engine_->fallback);
         EXPECT_TRUE(t.engine_->active);
       }},
      {"an own quick set keeps its name",
       [](Engine& t) { t.block_.View().SetText(0x207C, 82, u"mine"); },
       [](Engine& t) {
         // The settings say mine and the pool says Mine. The search ignores case, and the current
         // name keeps the spelling from the settings.
         EXPECT_EQ(u16string(t.engine_->currentName), u"mine");
         EXPECT_FALSE(t.engine_->fallback);
         EXPECT_TRUE(t.engine_->active);
       }},
      {"a two-sided quick set is hidden on a one-sided queue and the settings fall back to Factory Defaults",
       [](Engine& t) {
         // The unit is switched off on the sheet that Fresh has just made. The current quick set
         // is Both, so the case covers hiding a quick set and replacing the current one in the
         // same start.
         t.sheet_->Select("DuplexUnit", "NOTINSTALLED");
         t.block_.View().SetText(0x207C, 82, u"Both");
       },
       [](Engine& t) {
         // Hiding sets a flag and doesn't remove the node, so FindQuickSet still returns a
         // shadowed quick set. Code that offers quick sets to the user has to look at the flag.
         ASSERT_NE(t.engine_->FindQuickSet(u"Both"), nullptr);
         EXPECT_TRUE(t.engine_->FindQuickSet(u"Both")->flags & PRESET_SHADOWED);
         EXPECT_FALSE(t.engine_->FindQuickSet(u"Mine")->flags & PRESET_SHADOWED) << "one-sided stays";
         EXPECT_EQ(u16string(t.engine_->currentName), u"Factory Defaults");
         EXPECT_TRUE(t.engine_->active);
         EXPECT_EQ(t.block_.View().Text(0x207C, 82), u"Factory Defaults");
       }},
      {"the managed duplex policy 101 hides one-sided quick sets",
       [](Engine& t) {
         ASSERT_TRUE(CJXUtility::EnsureRestrictedUserGuid(u"Quick"));
         ASSERT_TRUE(PrintPolicyHelper(t.queue()).SetPolicyDword(u"ManagedDuplex", 101));
       },
       [](Engine& t) {
         EXPECT_TRUE(t.engine_->FindQuickSet(u"Mine")->flags & PRESET_SHADOWED);
         EXPECT_FALSE(t.engine_->FindQuickSet(u"Factory Defaults")->flags & PRESET_SHADOWED)
             << "Factory Defaults is never hidden by the device";
         // The loop resets only the preset pool and the installation mark between cases. A policy
         // would stay and hide quick sets in the cases that follow, so it is set back to 0 here.
         PrintPolicyHelper(t.queue()).SetPolicyDword(u"ManagedDuplex", 0);
       }},
      {"with Duplex locked, a quick set whose duplex differs from Factory Defaults is hidden",
       [](Engine& t) {
         const u16string lock = u"Lock";
         // The size of 10 bytes is the 4 characters of Lock plus the terminator, at 2 bytes each.
         ASSERT_EQ(SetPrinterDataExW(t.queue(), u"DMCLockData\\Printing", u"Duplex", REG_SZ,
                                     reinterpret_cast<BYTE*>(const_cast<char16_t*>(lock.c_str())), 10),
                   DWORD(ERROR_SUCCESS));
         // The three values are stored again with a Duplex feature so that there is something to
         // compare. Mine has NONE like Factory Defaults and stays visible; Both has VERTICAL and
         // is hidden.
         Store(t.queue(), kPresetPoolKey, PresetPoolValueName(0), Record(u"Factory Defaults", 1, {{u"Duplex", u"NONE"}}));
         Store(t.queue(), kPresetPoolKey, PresetPoolValueName(1), Record(u"Mine", 1, {{u"Duplex", u"NONE"}}));
         Store(t.queue(), kPresetPoolKey, PresetPoolValueName(2), Record(u"Both", 2, {{u"Duplex", u"VERTICAL"}}));
       },
       [](Engine& t) {
         EXPECT_TRUE(t.engine_->FindQuickSet(u"Both")->flags & PRESET_SHADOWED);
         EXPECT_FALSE(t.engine_->FindQuickSet(u"Mine")->flags & PRESET_SHADOWED);
         // The lock lies outside the preset key that the loop deletes, so the case has to remove
         // it itself.
         DeletePrinterKeyW(t.queue(), u"DMCLockData");
       }},
      {"a constrained input bin hides a quick set, a constrained photo tray does not",
       [](Engine& t) {
         Store(t.queue(), kPresetPoolKey, PresetPoolValueName(1), Record(u"Mine", 1, {{u"InputBin", u"Tray1"}}));
         Store(t.queue(), kPresetPoolKey, PresetPoolValueName(2), Record(u"Both", 1, {{u"InputBin", u"PhotoTray"}}));
         OPTITEM* bin = t.sheet_->Item("InputBin");
         // Both bins get the same constraint mark, so the only thing that can make the two results
         // differ is the exemption of the photo tray. The marks live in the sheet's items and
         // vanish with the next Fresh.
         bin->pOptType->pOptParam[1].Flags |= OPTPF_OVERLAY_WARNING_ICON;
         bin->pOptType->pOptParam[2].Flags |= OPTPF_OVERLAY_WARNING_ICON;
       },
       [](Engine& t) {
         EXPECT_TRUE(t.engine_->FindQuickSet(u"Mine")->flags & PRESET_SHADOWED);
         EXPECT_FALSE(t.engine_->FindQuickSet(u"Both")->flags & PRESET_SHADOWED);
         EXPECT_EQ(t.sheet_->Selected("InputBin"), "FORMSOURCE") << "the sheet's selection is left as it was";
       }},
      {"stored jobs without a hard disk",
       [](Engine& t) {
         Store(t.queue(), kPresetPoolKey, PresetPoolValueName(5), [] {
           // Record has no parameter for this field, so the lambda patches the serialized bytes
           // before they are stored and is called on the spot.
           std::vector<BYTE> r = Record(u"Stored");
           JXBlock(r.data(), r.size()).SetU32(2724, 4);
           return r;
         }());
       },
       [](Engine& t) { EXPECT_TRUE(t.engine_->FindQuickSet(u"Stored")->flags & PRESET_SHADOWED); }},
      {"a pool whose first quick set is not Factory Defaults",
       [](Engine& t) {
         DeletePrinterKeyW(t.queue(), u"JXPresetRoot");
         Store(t.queue(), kPresetPoolKey, PresetPoolValueName(0), Record(u"Office"));
         Store(t.queue(), kPresetPoolKey, PresetPoolValueName(1), Record(u"Factory Defaults"));
       },
       [](Engine& t) {
         // The name of the defaults is taken from the first quick set of the pool, not from a
         // fixed text, and the empty current name then falls back to it. Factory Defaults at index
         // 1 doesn't change that.
         EXPECT_EQ(u16string(t.engine_->defaultsName), u"Office");
         EXPECT_EQ(u16string(t.engine_->currentName), u"Office");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Restores the common pool for the next case. The installation mark stays at 0 so that Start
    // loads these values instead of rebuilding them.
    DeletePrinterKeyW(printer_, u"JXPresetRoot");
    Store(printer_, kPresetPoolKey, PresetPoolValueName(0), Record(u"Factory Defaults"));
    Store(printer_, kPresetPoolKey, PresetPoolValueName(1), Record(u"Mine"));
    Store(printer_, kPresetPoolKey, PresetPoolValueName(2), Record(u"Both", 2));
    SetDword(printer_, u"InstallationComplete", 0);
    Fresh(printer_, u"Quick");
    c.before(*this);
    Start(false, true);
    c.check(*this);
  }
}

TEST_F(Engine, PenStatusFourSelectsBlackAndAHandChoiceStays) {
  HKEY key = nullptr;
  // The device's answer about its pens is simulated by a registry value. The key stays open for
  // the whole test, because the device is made to change its answer later.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\TovPlatform\\BidiSpl\\Quick\\Get\\/Printer/PenStatus", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  DWORD pens = 4;
  ASSERT_EQ(RegSetValueExW(key, u"/Printer/PenStatus", 0, REG_DWORD, reinterpret_cast<BYTE*>(&pens), 4), ERROR_SUCCESS);
  engine_->AttachPrinter(printer_);
  EXPECT_EQ(engine_->UpdateInstalledCartridges(), 1);
  EXPECT_EQ(sheet_->Selected("JXInstalledPrintCartridges"), "BLACK");
  DWORD previous = 0;
  // The last answer is remembered on the queue. The next update compares with it to tell a device
  // that changed from one that says the same again, which decides whether a choice made by hand
  // survives.
  EXPECT_EQ(GetPrinterDataDword(printer_, u"PrintCartrigesPrevValue", &previous), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(previous, 1u);
  // The user chose photo cartridges by hand: kept while the device says black.
  SetDword(printer_, u"PrintCartrigesModified", 1);
  sheet_->Select("JXInstalledPrintCartridges", "PHOTO");
  engine_->UpdateInstalledCartridges();
  EXPECT_EQ(sheet_->Selected("JXInstalledPrintCartridges"), "PHOTO");
  // The device changed: the hand choice is forgotten.
  pens = 2;
  RegSetValueExW(key, u"/Printer/PenStatus", 0, REG_DWORD, reinterpret_cast<BYTE*>(&pens), 4);
  engine_->UpdateInstalledCartridges();
  EXPECT_EQ(sheet_->Selected("JXInstalledPrintCartridges"), "TRICOLOR");
  // Starts at a value that the check would refuse, so the 0 has to come from the queue.
  DWORD modified = 9;
  GetPrinterDataDword(printer_, u"PrintCartrigesModified", &modified);
  EXPECT_EQ(modified, 0u);
  RegCloseKey(key);
}

// The oldest system reads the cartridges from the device's stored status
// string, not from a bidi answer for the pens.
TEST_F(Engine, OnTheOldestSystemTheStatusStringNamesTheCartridges) {
  // The status is written as adjoining literals that the compiler joins, to keep its pieces
  // readable. The last field is the return value of the update: with no string stored it is 0, and
  // yet the selection still ends at TRICOLOR.
  struct Case {
    const char* what;
    std::string status;  // empty: none stored
    const char* selected;
    int answer;
  } cases[] = {
      {"black and colour", "VSTATUS:0000000000000000" "2" "01000050" "02000030;", "BLACK", 1},
      {"colour and photo", "VSTATUS:0000000000000000" "2" "02000050" "03000030;", "PHOTO", 1},
      {"one in the second slot", "VSTATUS:0000000000000000" "1" "00000000" "02000050;", "TRICOLOR", 1},
      {"no status string", "", "TRICOLOR", 0},
  };
  // Version 5.0 sends the update down the path that reads the stored string. The version holds for
  // the whole process, so it is set back after the loop.
  platform::SetWindowsVersion(5, 0, 2195);
  engine_->AttachPrinter(printer_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the string of the previous row; otherwise the row without a status would read an old
    // one.
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"JXSTSSTR"));
    if (!c.status.empty()) {
      ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"JXSTSSTR"), REG_BINARY,
                                reinterpret_cast<BYTE*>(const_cast<char*>(c.status.data())), DWORD(c.status.size())),
                DWORD(ERROR_SUCCESS));
    }
    // The sheet starts with a selection other than the expected one, PHOTO or, where PHOTO is
    // expected, TRICOLOR. An update that did nothing would therefore fail in each row.
    sheet_->Select("JXInstalledPrintCartridges", "PHOTO");
    if (std::string(c.selected) == "PHOTO") sheet_->Select("JXInstalledPrintCartridges", "TRICOLOR");
    EXPECT_EQ(engine_->UpdateInstalledCartridges(), c.answer);
    EXPECT_EQ(sheet_->Selected("JXInstalledPrintCartridges"), c.selected);
  }
  platform::SetWindowsVersion(10, 0, 19045);
}

// ---- the name box, Save and Delete ----

class NameBox : public Engine {
 public:
  void SetUp() override {
    Engine::SetUp();
    // The flag maps the library without running its entry point, which is enough to read its
    // dialogs and strings. One module supplies the dialog and the other the texts.
    ui_ = LoadLibraryExW(u"tovui.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(ui_, nullptr);
    strings_ = LoadLibraryExW(u"tovsib01.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(strings_, nullptr);
    // Two quick sets are the basis of the counts in the tests below, one locked and one the user's
    // own. The installation mark at 0 makes Open load them rather than rebuild.
    Store(printer_, kPresetPoolKey, PresetPoolValueName(0), Record(u"Factory Defaults"));
    Store(printer_, kPresetPoolKey, PresetPoolValueName(1), Record(u"Mine"));
    SetDword(printer_, u"InstallationComplete", 0);
    Open();
  }
  void TearDown() override {
    // The page goes before the engine that serves its controls, and the modules are freed last
    // because the engine holds their handles until Engine::TearDown destroys it.
    if (page_) DestroyWindow(page_);
    Engine::TearDown();
    FreeLibrary(strings_);
    FreeLibrary(ui_);
  }
  // The test dialog: the quick-set group of the Job Storage and Output tabs.
  void Open() {
    // Can be called again within a test. It throws away the page and the engine and loads
    // everything from the store, which is how the save tests tell a stored change from one that
    // exists only in memory.
    if (page_) DestroyWindow(page_);
    Fresh(printer_, u"Quick");
    engine_->SetResourceModule(strings_);
    engine_->dialogModule = ui_;
    Start(false, true);
    page_ = CreateWindowExW(0, u"Static", u"Page", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    // For a child window the menu parameter carries the control's identifier. InitQuickSetControls
    // then fills the four handles from the page.
    auto control = [&](const char16_t* cls, int id, DWORD style) {
      return CreateWindowExW(0, cls, u"", WS_CHILD | style, 0, 0, 50, 12, page_, reinterpret_cast<HMENU>(intptr_t(id)),
                             nullptr, nullptr);
    };
    control(u"Button", 483, BS_GROUPBOX);
    control(u"ComboBox", 485, CBS_DROPDOWN | CBS_SORT | CBS_AUTOHSCROLL);
    control(u"Button", 489, BS_PUSHBUTTON);
    control(u"Button", 490, BS_PUSHBUTTON);
    engine_->InitQuickSetControls(page_, &group_, &box_, &save_, &delete_);
    engine_->SelectCurrentQuickSet(box_, save_, delete_);
  }
  int Select(const char16_t* name) {
    // The search starts at the beginning of the list, needs the whole name and ignores case.
    // Setting the selection by message sends no notification, so ApplySelectedQuickSet is called
    // directly. The settings it changes are those in block_.
    const int index = int(SendMessageW(box_, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(name)));
    SendMessageW(box_, CB_SETCURSEL, WPARAM(index), 0);
    QuickSetTarget target;
    target.settings = &block_;
    engine_->ApplySelectedQuickSet(box_, save_, delete_, &target);
    return index;
  }
  std::vector<u16string> Texts() {
    // Returns the texts of the boxes shown since the last ClearMessageBoxes, so their number also
    // tells how often the user was asked or told something.
    std::vector<u16string> out;
    for (const platform::MessageBoxRecord& r : platform::MessageBoxes()) out.push_back(r.text);
    return out;
  }
  HMODULE ui_ = nullptr, strings_ = nullptr;
  HWND page_ = nullptr, group_ = nullptr, box_ = nullptr, save_ = nullptr, delete_ = nullptr;
};

TEST_F(NameBox, ButtonsFollowTheSelection) {
  EXPECT_EQ(SendMessageW(box_, CB_GETCOUNT, 0, 0), 2);
  char16_t text[64] = {};
  GetWindowTextW(save_, text, 64);
  EXPECT_EQ(u16string(text), u"&Save");
  Select(u"Mine");
  EXPECT_FALSE(IsWindowEnabled(save_));
  EXPECT_TRUE(IsWindowEnabled(delete_));
  // Selecting a stored quick set leaves nothing to save, so Save is off and the focus moves to
  // Delete.
  EXPECT_EQ(GetFocus(), delete_);
  Select(u"Factory Defaults");
  EXPECT_FALSE(IsWindowEnabled(save_));
  EXPECT_FALSE(IsWindowEnabled(delete_)) << "a locked quick set cannot be deleted";
  // The page is a plain Static window that passes nothing on to the engine, so the edit handler is
  // called by hand after the text changes. A name made of spaces counts as empty and keeps Save
  // off.
  SetWindowTextW(box_, u"   ");
  engine_->OnQuickSetNameEdited(box_, save_, delete_);
  EXPECT_FALSE(IsWindowEnabled(save_));
  SetWindowTextW(box_, u"Other");
  engine_->OnQuickSetNameEdited(box_, save_, delete_);
  EXPECT_TRUE(IsWindowEnabled(save_));
  EXPECT_EQ(u16string(engine_->currentName), u"Other");
}

TEST_F(NameBox, SavingEdgeCases) {
  struct Case {
    const char* what;
    std::function<void(NameBox&)> run;
    std::function<void(NameBox&)> check;
  };
  // Between them the cases cover each way out of SaveQuickSet: the dialog confirmed or cancelled,
  // the limit, a reserved name, a locked name, and an own name replaced or kept.
  const std::vector<Case> cases = {
      {"the prompt opens the name dialog; a blank name keeps OK disabled",
       [](NameBox& t) {
         // The hook takes the place of the user while the modal dialog is open and has to end it
         // with a command, since SaveQuickSet waits for that. The second text is typed after the
         // first, so the name becomes three spaces and Draft, and it is stored with the spaces.
         platform::SetModalDialogHook([&](HWND dialog) {
           HWND edit = GetDlgItem(dialog, 494), ok = GetDlgItem(dialog, IDOK);
           EXPECT_FALSE(IsWindowEnabled(ok));
           platform::UserTypeText(edit, u"   ");
           EXPECT_FALSE(IsWindowEnabled(ok)) << "blank";
           platform::UserTypeText(edit, u"Draft");
           EXPECT_TRUE(IsWindowEnabled(ok));
           SendMessageW(dialog, WM_COMMAND, IDOK, 0);
         });
         t.engine_->SaveQuickSet(t.page_, t.engine_->promptText, t.save_, t.delete_, &t.block_, 0);
       },
       [](NameBox& t) {
         ASSERT_NE(t.engine_->FindQuickSet(u"   Draft"), nullptr);
         EXPECT_TRUE(t.engine_->active);
         // Indexes 0 and 1 are taken, so the new quick set gets 2.
         EXPECT_EQ(t.engine_->FindQuickSet(u"   Draft")->poolIndex, 2) << "above every stored index";
         EXPECT_EQ(EnumPrinterPool(t.queue(), kPresetPoolKey).size(), 3u);
       }},
      {"Cancel in the name dialog saves nothing",
       [](NameBox& t) {
         platform::SetModalDialogHook([](HWND dialog) { SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0); });
         t.engine_->SaveQuickSet(t.page_, u"", t.save_, t.delete_, &t.block_, 0);
       },
       [](NameBox& t) {
         EXPECT_FALSE(t.engine_->active);
         EXPECT_EQ(EnumPrinterPool(t.queue(), kPresetPoolKey).size(), 2u);
       }},
      {"the 51st quick set",
       [](NameBox& t) {
         // The count is raised by hand instead of storing 50 quick sets. The limit is checked
         // against this member, so the next save is refused and the pool keeps its two values.
         t.engine_->quickSetCount = 50;
         t.engine_->SaveQuickSet(t.page_, u"Fifty-one", t.save_, t.delete_, &t.block_, 0);
       },
       [](NameBox& t) {
         ASSERT_EQ(t.Texts().size(), 1u);
         // Searching backwards from position 0 can only match at the start, so this tests the
         // beginning of the message and leaves the rest of its wording open.
         EXPECT_EQ(t.Texts()[0].rfind(u"The maximum number of Print Task Quick Sets", 0), 0u);
         EXPECT_EQ(t.engine_->FindQuickSet(u"Fifty-one"), nullptr);
         EXPECT_EQ(EnumPrinterPool(t.queue(), kPresetPoolKey).size(), 2u);
       }},
      {"Factory Defaults in another language is reserved",
       [](NameBox& t) { t.engine_->SaveQuickSet(t.page_, u"werkseinstellungen", t.save_, t.delete_, &t.block_, 0); },
       [](NameBox& t) {
         // The name is the German term, typed in lower case on an English queue, so neither the
         // user's language nor the case of the letters opens a way round the reserved names.
         ASSERT_EQ(t.Texts().size(), 1u);
         EXPECT_EQ(t.Texts()[0].rfind(u"This name can not be saved", 0), 0u);
       }},
      {"a locked quick set cannot be replaced",
       [](NameBox& t) { t.engine_->SaveQuickSet(t.page_, u"factory defaults", t.save_, t.delete_, &t.block_, 0); },
       [](NameBox& t) {
         ASSERT_EQ(t.Texts().size(), 1u);
         EXPECT_EQ(t.Texts()[0].rfind(u"A Print Task Quick Set with that name already exists and cannot", 0), 0u);
         // A locked name ends in a stop message and not in a question, so no answer can lead to a
         // replacement.
         EXPECT_EQ(platform::MessageBoxes()[0].type & MB_ICONMASK, UINT(MB_ICONSTOP));
       }},
      {"an own quick set is replaced on Yes and keeps its index",
       [](NameBox& t) {
         platform::SetMessageBoxResponder([](const platform::MessageBoxRecord&) { return IDYES; });
         t.block_.View().SetU16(JXOffset::Duplex, 2);
         t.engine_->SaveQuickSet(t.page_, u"MINE", t.save_, t.delete_, &t.block_, 0);
       },
       [](NameBox& t) {
         ASSERT_EQ(t.Texts().size(), 1u);
         EXPECT_EQ(t.Texts()[0].rfind(u"A Print Task Quick Set with that name already exists. Do you", 0), 0u);
         // MINE finds Mine, and the replacement takes over index 1 rather than a new one, so the
         // pool doesn't grow. The reload after this proves that the new duplex value reached the
         // store.
         EXPECT_EQ(t.engine_->FindQuickSet(u"Mine")->poolIndex, 1);
         t.Open();
         EXPECT_EQ(JXConstBlock(t.engine_->FindQuickSet(u"Mine")->record, kPresetFixedSize).U16(0xB4), 2);
       }},
      {"No keeps the own quick set",
       [](NameBox& t) {
         platform::SetMessageBoxResponder([](const platform::MessageBoxRecord&) { return IDNO; });
         t.block_.View().SetU16(JXOffset::Duplex, 2);
         t.engine_->SaveQuickSet(t.page_, u"Mine", t.save_, t.delete_, &t.block_, 0);
       },
       [](NameBox& t) {
         EXPECT_FALSE(t.engine_->active);
         t.Open();
         // Reloaded from the store, the duplex field is still the 1 that Record wrote, although
         // the settings held 2 when the question was declined.
         EXPECT_EQ(JXConstBlock(t.engine_->FindQuickSet(u"Mine")->record, kPresetFixedSize).U16(0xB4), 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeletePrinterKeyW(printer_, u"JXPresetRoot");
    Store(printer_, kPresetPoolKey, PresetPoolValueName(0), Record(u"Factory Defaults"));
    Store(printer_, kPresetPoolKey, PresetPoolValueName(1), Record(u"Mine"));
    Open();
    platform::ClearMessageBoxes();
    platform::SetMessageBoxResponder({});
    c.run(*this);
    // The hook is removed before the check, which may open the page again and expects no dialog.
    platform::SetModalDialogHook({});
    c.check(*this);
  }
}

TEST_F(NameBox, AQuickSetThatCannotBeStoredIsNeitherCountedNorChanged) {
  // The store refuses every write: a new quick set is not listed, counted
  // or active, and a replaced one keeps what it held.
  struct Refusing : CPreSets {
    // Refuses each write, new or replaced. Loading isn't affected, so the engine still starts with
    // both stored quick sets.
    bool WritePreset(PresetNode*, bool) override { return false; }
  };
  auto refusing = std::make_unique<Refusing>();
  refusing->SetCoreHelper(helper_.get());
  refusing->SetCommonUIParam(&sheet_->param);
  refusing->SetResourceModule(strings_);
  refusing->dialogModule = ui_;
  // The assignment destroys the engine that Open made. The new one needs its helper, param and
  // modules set beforehand, because Start already uses them.
  engine_ = std::move(refusing);
  Start(false, true);
  const int count = engine_->quickSetCount;
  platform::ClearMessageBoxes();
  EXPECT_FALSE(engine_->SaveQuickSet(page_, u"Brand New", save_, delete_, &block_, 0));
  EXPECT_EQ(engine_->FindQuickSet(u"Brand New"), nullptr);
  EXPECT_EQ(engine_->quickSetCount, count);
  EXPECT_FALSE(engine_->active);
  ASSERT_EQ(Texts().size(), 1u) << "the person is told";

  const WORD duplex = JXConstBlock(engine_->FindQuickSet(u"Mine")->record, kPresetFixedSize).U16(0xB4);
  // Chooses a duplex value that is sure to differ from the stored one: 1 gives 2, and 2 would give
  // 3. If the failed save had changed the node in memory, the comparison below would show it.
  block_.View().SetU16(JXOffset::Duplex, duplex == 2 ? 3 : 2);
  EXPECT_FALSE(engine_->SaveQuickSet(page_, u"Mine", save_, delete_, &block_, 0, true));
  ASSERT_NE(engine_->FindQuickSet(u"Mine"), nullptr);
  EXPECT_EQ(JXConstBlock(engine_->FindQuickSet(u"Mine")->record, kPresetFixedSize).U16(0xB4), duplex);
  EXPECT_EQ(engine_->quickSetCount, count);
  EXPECT_FALSE(engine_->active);
  // One box came from each failed save. The last argument of the second call says that replacing
  // was already agreed, so no question adds a third.
  EXPECT_EQ(Texts().size(), 2u) << "no replace question when it was agreed";
}

TEST_F(NameBox, DeletingAsksAndCancelKeepsTheQuickSet) {
  Select(u"Mine");
  // The answer is given by the responder. On Cancel the list, the pool and the active state all
  // have to stay as they were.
  platform::SetMessageBoxResponder([](const platform::MessageBoxRecord&) { return IDCANCEL; });
  engine_->DeleteSelectedQuickSet(page_, box_, save_, delete_);
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_EQ(Texts()[0], u"Are you sure you want to delete the selected item?");
  EXPECT_TRUE(engine_->active);
  EXPECT_NE(engine_->FindQuickSet(u"Mine"), nullptr);
  EXPECT_EQ(EnumPrinterPool(printer_, kPresetPoolKey).size(), 2u);

  platform::SetMessageBoxResponder([](const platform::MessageBoxRecord&) { return IDOK; });
  // On OK the quick set leaves the engine's list, the pool and the combo box together, and no
  // quick set is active any more.
  engine_->DeleteSelectedQuickSet(page_, box_, save_, delete_);
  EXPECT_EQ(engine_->FindQuickSet(u"Mine"), nullptr);
  EXPECT_TRUE(engine_->deleted);
  EXPECT_EQ(EnumPrinterPool(printer_, kPresetPoolKey).size(), 1u);
  EXPECT_EQ(SendMessageW(box_, CB_GETCOUNT, 0, 0), 1);
  EXPECT_FALSE(engine_->active);

  // Factory Defaults and the administrator's quick sets are never deleted,
  // whoever asks.
  PresetNode* admin = engine_->NewPresetNode();
  admin->InitHeader();
  admin->SetName(u"Imported");
  admin->flags = PRESET_USER;
  AppendPresetFeature(&admin->features, u"DMCPreset", u"TRUE");
  Store(printer_, kPresetPoolKey, PresetPoolValueName(5), Record(u"Imported"));
  admin->poolIndex = 5;
  ++engine_->quickSetCount;
  engine_->FillQuickSetCombo(box_);
  Select(u"Imported");
  EXPECT_FALSE(IsWindowEnabled(delete_));
  // The disabled button is bypassed on purpose: both ways of deleting have to refuse by
  // themselves. The responder still answers OK, so the refusal can't come from the answer.
  engine_->DeleteSelectedQuickSet(page_, box_, save_, delete_);
  engine_->DeleteQuickSetByName(u"Imported");
  EXPECT_NE(engine_->FindQuickSet(u"Imported"), nullptr);
  EXPECT_EQ(EnumPrinterPool(printer_, kPresetPoolKey).size(), 2u);
  engine_->DeleteQuickSetByName(u"Factory Defaults");
  EXPECT_NE(engine_->FindQuickSet(u"Factory Defaults"), nullptr);
  EXPECT_EQ(EnumPrinterPool(printer_, kPresetPoolKey).size(), 2u);
}

TEST_F(NameBox, ChangedSettingsShowThePrompt) {
  // Both texts are set before the capture, so that the quick set and the settings agree and the
  // first comparison finds no change.
  block_.View().SetText(JXOffset::JobName, 257, u"<Automatic>");
  block_.View().SetText(JXOffset::WatermarkName, 256, u" [none]");
  engine_->SaveQuickSet(page_, u"Captured", save_, delete_, &block_, 0);
  engine_->SelectCurrentQuickSet(box_, save_, delete_);
  engine_->CheckQuickSetModified(&block_, box_, save_, delete_);
  EXPECT_TRUE(engine_->active) << "nothing changed";
  // One changed field is enough to drop the active quick set. The name turns into the prompt, Save
  // is offered and Delete is not, since the settings no longer belong to a stored name.
  block_.View().SetU16(JXOffset::Orientation, 2);
  engine_->CheckQuickSetModified(&block_, box_, save_, delete_);
  EXPECT_FALSE(engine_->active);
  EXPECT_EQ(u16string(engine_->currentName), u16string(engine_->promptText));
  EXPECT_TRUE(IsWindowEnabled(save_));
  EXPECT_FALSE(IsWindowEnabled(delete_));
}

TEST_F(NameBox, TheNameIsStoredInTheSettings) {
  // The sheet names every job it stores, as a captured quick set does.
  block_.View().SetText(JXOffset::JobName, 257, u"<Automatic>");
  block_.View().SetText(JXOffset::WatermarkName, 256, u" [none]");
  engine_->SaveQuickSet(page_, u"Captured", save_, delete_, &block_, 0);
  // The list has to be filled again so that Select can find the new name.
  engine_->FillQuickSetCombo(box_);
  Select(u"Captured");
  EXPECT_EQ(u16string(engine_->currentName), u"Captured");
  engine_->StoreQuickSetName(&block_);
  EXPECT_EQ(block_.View().Text(0x207C, 82), u"Captured");
  // The comparison answers 0 for equal and 1 for different. A difference also ends the active
  // state, which the last line of the test checks.
  EXPECT_EQ(engine_->CheckSettingsAgainstQuickSet(&block_, u"Captured"), 0);
  block_.View().SetU16(JXOffset::Duplex, 2);
  EXPECT_EQ(engine_->CheckSettingsAgainstQuickSet(&block_, u"Captured"), 1);
  EXPECT_FALSE(engine_->active);
}

// ---- policy updates ----

TEST_F(Engine, ManagedPoliciesReachEligibleQuickSets) {
  DeletePrinterKeyW(printer_, u"JXPresetRoot");
  // Everyday is a preset of the helper XML and Mine is not. Apart from the name the two records
  // are equal, so any difference afterwards comes from the rule for who gets the policies.
  Store(printer_, kPresetPoolKey, PresetPoolValueName(0), Record(u"Everyday", 1, {{u"Economode", u"FALSE"}}));
  Store(printer_, kPresetPoolKey, PresetPoolValueName(1), Record(u"Mine", 1, {{u"Economode", u"FALSE"}}));
  ASSERT_TRUE(CJXUtility::EnsureRestrictedUserGuid(u"Quick"));
  ASSERT_TRUE(PrintPolicyHelper(printer_).SetPolicyDword(u"ManagedDuplex", 1));
  ASSERT_TRUE(PrintPolicyHelper(printer_).SetPolicyDword(u"ManagedPrivatePrint", 1));
  ASSERT_TRUE(PrintPolicyHelper(printer_).SetPolicyDword(u"ManagedEconomode", 1));
  block_.View().SetU32(4228, 3);
  block_.View().SetU16(50, 2);
  block_.View().SetI32(JXOffset::Pin, 2468);
  // Makes the engine believe that it runs in an ordinary application and not in the shell, the
  // condition that shuts the user's own quick sets out.
  engine_->hostProcessName = u"writer.exe";
  engine_->ApplyManagedPoliciesToPresets(&block_, &parser_);
  // The changes are read back through a new engine. Only attaching and loading are used, since a
  // full start could change the quick sets again.
  Fresh(printer_, u"Quick");
  engine_->AttachPrinter(printer_);
  engine_->LoadPresetPool();
  EXPECT_EQ(JXConstBlock(engine_->FindQuickSet(u"Everyday")->record, kPresetFixedSize).U16(180), 2)
      << "a helper-XML quick set takes the policy in any application";
  EXPECT_EQ(JXConstBlock(engine_->FindQuickSet(u"Mine")->record, kPresetFixedSize).U16(180), 1)
      << "an own quick set only under the shell";
  EXPECT_EQ(u16string(FindPresetFeatureOption(engine_->FindQuickSet(u"Mine")->features, u"Economode")), u"FALSE");
  EXPECT_EQ(JXConstBlock(engine_->FindQuickSet(u"Everyday")->record, kPresetFixedSize).I32(1692), kPresetNoPin)
      << "the PIN is never written into a quick set";
  EXPECT_EQ(u16string(FindPresetFeatureOption(engine_->FindQuickSet(u"Everyday")->features, u"Economode")), u"TRUE")
      << "economode on by policy";
  // Policies are set back to 0 so that none of them outlives the test.
  PrintPolicyHelper(printer_).SetPolicyDword(u"ManagedEconomode", 0);
  PrintPolicyHelper(printer_).SetPolicyDword(u"ManagedDuplex", 0);
  PrintPolicyHelper(printer_).SetPolicyDword(u"ManagedPrivatePrint", 0);
}

}  // namespace

namespace {

// A helper XML of the test's own, written into the test's system root.
bool LoadXml(const std::string& helper, CJXXmlParser* parser) {
  std::ostringstream text;
  // The wrapper supplies the device, component, feature and macro elements that each variant
  // needs, so a case writes only the lists it is about. The text of the case is inserted as it is
  // and has to be well-formed.
  text << "<?xml version=\"1.0\"?><device><software><component><name>Vorla</name><helper>"
                         "<features><feature><name>P</name></feature></features>"
                         "<macros><macro><name>P</name></macro></macros>"
       << helper << "</helper></component></software></device>";
  const std::string bytes = text.str();
  // CREATE_ALWAYS replaces the file of the previous case, so one name serves them all. The handle
  // is closed before Load opens the file.
  HANDLE file = CreateFileW(u"C:\\variant.xml", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  CloseHandle(file);
  if (!parser->Load(u"C:\\variant.xml")) return false;
  parser->loaded = 1;
  return true;
}

TEST_F(Engine, BuildingAndMergingEdgeCases) {
  struct Case {
    const char* what;
    std::string helper;  // empty: the queue's own helper XML
    std::function<void(Engine&)> before;
    // Here built is the sum from both building steps: quick sets made from the helper XML plus
    // those merged from the stored pool.
    std::function<void(Engine&, int built)> check;
  };
  const std::vector<Case> cases = {
      {"a second list defining Factory Defaults gives no other Factory Defaults",
       "<presets><presetenglish name=\"Photo\"><setting>MediaType.Glossy</setting></presetenglish></presets>"
       "<DocUISettings><DocSetting><name>Factory Defaults</name><DocFeature name=\"MediaType\" select_option=\"Bond\"/>"
       "<DocFeature name=\"PaperSize\" select_option=\"A4\"/></DocSetting></DocUISettings>",
       nullptr,
       [](Engine& t, int built) {
         // The document settings define Factory Defaults, so the list with Photo is skipped and
         // the count is 1. The quick set is locked and also becomes the reference node.
         EXPECT_EQ(built, 1);
         int factory = 0;
         for (PresetNode* n = t.engine_->quickSets.head; n; n = n->next) factory += n->Name() == u"Factory Defaults";
         EXPECT_EQ(factory, 1);
         EXPECT_EQ(t.engine_->FindQuickSet(u"Photo"), nullptr) << "the first list is not built then";
         EXPECT_EQ(t.engine_->referenceNode, t.engine_->FindQuickSet(u"Factory Defaults"));
         EXPECT_TRUE(t.engine_->FindQuickSet(u"Factory Defaults")->flags & PRESET_LOCKED);
         EXPECT_EQ(t.sheet_->Selected("PaperSize"), "A4") << "Factory Defaults shows its paper on the sheet";
       }},
      {"a stored pool of record version 20 is not merged", "",
       [](Engine& t) {
         std::vector<BYTE> old = Record(u"Ancient");
         // Overwrites the version in the stored bytes. The second value keeps the current version
         // but is dropped as well, because the pool is judged by its first record.
         JXBlock(old.data(), old.size()).SetU32(4, 20);
         Store(t.queue(), kPresetPoolKey, PresetPoolValueName(0), old);
         Store(t.queue(), kPresetPoolKey, PresetPoolValueName(1), Record(u"Newer"));
       },
       [](Engine& t, int) {
         EXPECT_EQ(t.engine_->FindQuickSet(u"Ancient"), nullptr);
         EXPECT_EQ(t.engine_->FindQuickSet(u"Newer"), nullptr) << "the first record decides for the pool";
       }},
      {"a stored quick set named like a helper-XML preset is not merged", "",
       [](Engine& t) {
         Store(t.queue(), kPresetPoolKey, PresetPoolValueName(0), Record(u"Everyday", 3));
         Store(t.queue(), kPresetPoolKey, PresetPoolValueName(1), Record(u"Own", 3));
       },
       [](Engine& t, int built) {
         int everyday = 0;
         for (PresetNode* n = t.engine_->quickSets.head; n; n = n->next) everyday += n->Name() == u"Everyday";
         EXPECT_EQ(everyday, 1);
         EXPECT_EQ(JXConstBlock(t.engine_->FindQuickSet(u"Everyday")->record, kPresetFixedSize).U16(0xB4), 2)
             << "the helper XML's own";
         ASSERT_NE(t.engine_->FindQuickSet(u"Own"), nullptr);
         EXPECT_EQ(t.engine_->FindQuickSet(u"Own")->flags & PRESET_USER, PRESET_USER);
         // Three presets come from the helper XML and Own is merged, which makes 4. The stored
         // Everyday isn't counted, and the duplex value 2 instead of the stored 3 shows which of
         // the two stayed.
         EXPECT_EQ(built, 4);
       }},
      {"a stored copy of a helper-XML quick set gives it its settings", "",
       [](Engine& t) {
         Store(t.queue(), kPresetPoolKey, PresetPoolValueName(0),
               Record(u"Two-Sided Booklet", 1, {{u"MediaType", u"Labels"}, {u"Unknown", u"X"}}));
       },
       [](Engine& t, int) {
         // This is the reverse of merging: the stored copy isn't added, but its values move into
         // the helper-XML quick set of the same name. Duplex goes from 3 to 1, and Unknown is left
         // behind because the target doesn't list it.
         EXPECT_TRUE(t.engine_->CarryOverPresetSettings(&t.parser_));
         const PresetNode* n = t.engine_->FindQuickSet(u"Two-Sided Booklet");
         EXPECT_EQ(JXConstBlock(n->record, kPresetFixedSize).U16(0xB4), 1);
         EXPECT_EQ(u16string(FindPresetFeatureOption(n->features, u"MediaType")), u"Labels");
         EXPECT_EQ(FindPresetFeatureOption(n->features, u"Unknown"), nullptr) << "only features both lists hold";
       }},
      {"booklet binding: two pages a sheet, short edge, pages in reverse", "", nullptr,
       [](Engine& t, int) {
         const PresetNode* n = t.engine_->FindQuickSet(u"Two-Sided Booklet");
         ASSERT_NE(n, nullptr);
         const JXConstBlock r(n->record, kPresetFixedSize);
         // Offsets 0xF4 and 0xF8 are 244 and 248, the same booklet and pages-per-sheet fields that
         // the import test checks.
         EXPECT_EQ(r.U32(0xF4), 1u);
         EXPECT_EQ(r.U32(0xF8), 2u);
         EXPECT_EQ(r.U16(0xB4), 3);
         EXPECT_EQ(u16string(FindPresetFeatureOption(n->features, u"PageOrder")), u"1");
         EXPECT_EQ(u16string(FindPresetFeatureOption(n->features, u"MediaType")), u"Bond");
       }},
      {"print quality: best is the highest group, draft the lowest",
       "<DocUISettings><DocSetting><name>Best</name><DocFeature name=\"PrintQuality\" select_option=\"Best\"/>"
       "</DocSetting><DocSetting><name>Draft</name><DocFeature name=\"PrintQuality\" select_option=\"FastDraft\"/>"
       "</DocSetting></DocUISettings><presets><presetenglish name=\"X\"/></presets>",
       nullptr,
       [](Engine& t, int) {
         for (const auto& [name, group] :
              std::vector<std::pair<u16string, u16string>>{{u"Best", u"PQGroup_3"}, {u"Draft", u"PQGroup_1"}}) {
           PresetNode* n = t.engine_->FindQuickSet(name.c_str());
           ASSERT_NE(n, nullptr);
           const char16_t* g = FindPresetFeatureOption(n->features, u"PrintQualityGroup");
           ASSERT_NE(g, nullptr);
           // Neither name of a quality level is a group name. The engine has to derive the group
           // from the order of the groups on the sheet, which gives 3 for the best and 1 for the
           // draft.
           EXPECT_EQ(u16string(g), group) << platform::ToUtf8(name);
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeletePrinterKeyW(printer_, u"JXPresetRoot");
    Fresh(printer_, u"Quick");
    engine_->AttachPrinter(printer_);
    if (c.before) c.before(*this);
    // The variant lives for one iteration, which is long enough, since build and check both happen
    // within it.
    CJXXmlParser variant;
    CJXXmlParser* parser = &parser_;
    if (!c.helper.empty()) {
      ASSERT_TRUE(LoadXml(c.helper, &variant));
      parser = &variant;
    }
    // The two steps are called directly and not through Initialize, so the flag that a rebuild
    // would set is set and cleared here. The helper-XML presets must come first, because merging
    // decides by the names already in the list.
    engine_->rebuilding = true;
    int built = engine_->BuildXmlPresets(parser);
    std::vector<u16string> bases;
    built += engine_->BuildPresetsAndMergePool(parser, &bases);
    engine_->rebuilding = false;
    c.check(*this, built);
  }
}

TEST_F(Engine, EveryPredefinedQuickSetAppliesAndComparesEqual) {
  // The sheet's settings as a queue's defaults have them: no watermark, the
  // automatic job name.
  auto defaults = [&] {
    block_.View().SetText(JXOffset::JobName, 257, u"<Automatic>");
    block_.View().SetText(JXOffset::WatermarkName, 256, u" [none]");
  };
  // The first start rebuilds and leaves the list empty, so the mark is cleared and a second engine
  // loads the result. The defaults have to be set again because Fresh resets block_.
  defaults();
  SetDword(printer_, u"InstallationComplete", 1);
  Start(false, true);
  SetDword(printer_, u"InstallationComplete", 0);
  Fresh(printer_, u"Quick");
  defaults();
  Start(false, true);
  std::vector<u16string> names;
  // The names are copied first, so that the loop below doesn't walk the engine's list while quick
  // sets are being applied.
  for (PresetNode* n = engine_->quickSets.head; n; n = n->next) names.push_back(n->Name());
  ASSERT_EQ(names.size(), 3u);
  for (const u16string& name : names) {
    SCOPED_TRACE(platform::ToUtf8(name));
    QuickSetTarget target;
    target.settings = &block_;
    // Applying writes the quick set into the settings, and comparing straight afterwards must find
    // no difference. A field that only one of the two handles would make the quick set look
    // modified at once.
    engine_->ApplyQuickSetByName(name.c_str(), &target);
    ASSERT_TRUE(engine_->active);
    EXPECT_EQ(engine_->CheckSettingsAgainstQuickSet(&block_, name.c_str()), 0);
    engine_->StoreQuickSetName(&block_);
    EXPECT_EQ(block_.View().Text(0x207C, 82), name);
  }
}

TEST_F(Engine, QuickSetsFollowTheSheetAndTheAdministrator) {
  DeletePrinterKeyW(printer_, u"JXPresetRoot");
  Store(printer_, kPresetPoolKey, PresetPoolValueName(0),
        Record(u"Everyday", 1, {{u"PrintQualityGroup", u"PQGroup_ECONOMODE_PC"}, {u"Collate", u"FALSE"}}));
  Store(printer_, kPresetPoolKey, PresetPoolValueName(1),
        Record(u"Mine", 1, {{u"PrintQualityGroup", u"PQGroup_ECONOMODE_PC"}}));
  engine_->AttachPrinter(printer_);
  engine_->LoadPresetPool();
  // Each of these calls stores its changes, which is why the result is read through a new engine.
  // The field name is given in lower case and is still found; the unknown name changes nothing.
  engine_->RefreshQualityFeaturesInPresets(&parser_);
  engine_->SyncPresetCollate(&parser_);
  engine_->SetPresetFieldForAll(u"targetsizechoice", 9, &parser_);
  engine_->SetPresetFieldForAll(u"Unknown", 7, &parser_);
  Fresh(printer_, u"Quick");
  engine_->AttachPrinter(printer_);
  engine_->LoadPresetPool();
  const PresetNode* everyday = engine_->FindQuickSet(u"Everyday");
  const PresetNode* mine = engine_->FindQuickSet(u"Mine");
  EXPECT_EQ(u16string(FindPresetFeatureOption(everyday->features, u"PrintQualityGroup")), u"PQGroup_NORMAL_PC")
      << "the helper-XML quick set follows the sheet";
  EXPECT_EQ(u16string(FindPresetFeatureOption(mine->features, u"PrintQualityGroup")), u"PQGroup_ECONOMODE_PC");
  EXPECT_EQ(JXConstBlock(everyday->record, kPresetFixedSize).U32(1664), 9u);
  EXPECT_EQ(JXConstBlock(mine->record, kPresetFixedSize).U32(1664), 0u);
  // Everyday was stored with two features and still has two: the calls update what a quick set
  // lists and add no keywords.
  EXPECT_EQ(everyday->FeatureCount(), 2u) << "nothing is added";
  EXPECT_EQ(u16string(FindPresetFeatureOption(everyday->features, u"Collate")), u"ON") << "collate follows the sheet";
}

}  // namespace

namespace {

// The same queue with the core driver, which loads the UI plug-in into its
// document sheet.
class SheetEngine : public Engine {
 public:
  tovtest::QueueSetup Setup() const override {
    platform::DriverPackage package = tovtest::UiCorePackage(
        kEngineDriver, "quickset_engine.gpd", "quickset_engine.ini",
        {u"tovrender.dll", u"tovui.dll", u"tovsib01.dll", u"quickset_engine.xml", u"quickset_engine.cfg", u"tovsib02.dll"},
        {"quickset_engine.xml", "quickset_engine.cfg"});
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Package(package).Queue(u"Quick");
  }
};

TEST_F(SheetEngine, TovhostRebuildsThroughTheDocumentSheet) {
  StoredPool();
  const std::string host = std::string(TOV_OUTPUT_DIR) + "/tovhost --root " + root_.path() + " ";
  const std::string out = root_.path() + "/rebuild.txt";
  // Each failure needs a non-zero exit code, once for a queue that doesn't exist and once for a
  // missing name. The root option makes the process work on this test's system.
  EXPECT_NE(tovtest::RunShell(host + "quickset rebuild Nowhere 2>/dev/null"), 0);
  EXPECT_NE(tovtest::RunShell(host + "quickset rebuild 2>/dev/null"), 0);
  ASSERT_EQ(tovtest::RunShell(host + "quickset rebuild Quick > " + out), 0);
  // Read through the test's own handle after the other process has ended, so it shows what that
  // process stored. The 9 makes sure that the 0 isn't just the starting value.
  DWORD installation = 9;
  EXPECT_EQ(GetPrinterDataDword(printer_, u"InstallationComplete", &installation), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(installation, 0u) << "the installer's mark is cleared again";
  const std::string listed = ReadText(out);
  EXPECT_NE(listed.find("quickset Mine\tshared\t"), std::string::npos) << listed;
  EXPECT_EQ(listed.find("quickset Everyday\tshared\tindex 1\t"), std::string::npos) << "the old copy was replaced";
}

}  // namespace

namespace {

TEST_F(NameBox, ARestrictedUserSavesAndDeletesInItsOwnPool) {
  // The identifier is created while the administrator is still the current user, before the switch
  // to the guest. The guest's handle then asks only for the right to use the printer.
  ASSERT_TRUE(CJXUtility::EnsureRestrictedUserGuid(u"Quick"));
  platform::SetCurrentUser(tovtest::kGuestUser);
  HANDLE guest = queue_.Open(PRINTER_ACCESS_USE);
  ASSERT_NE(guest, nullptr);
  Fresh(guest, u"Quick");
  engine_->SetResourceModule(strings_);
  Start(false, true);
  ASSERT_TRUE(engine_->restricted);
  block_.View().SetU16(JXOffset::Duplex, 3);
  engine_->SaveQuickSet(page_, u"Solo", save_, delete_, &block_, 0);
  ASSERT_NE(engine_->FindQuickSet(u"Solo"), nullptr);
  EXPECT_EQ(EnumUserPool(guest, kPresetPoolKey).size(), 1u);
  // The new quick set gets index 0 although the printer's pool has an index 0 of its own: the two
  // pools count separately.
  EXPECT_EQ(EnumUserPool(guest, kPresetPoolKey)[0].name, PresetPoolValueName(0)) << "the user's own counter";
  EXPECT_EQ(EnumPrinterPool(guest, kPresetPoolKey).size(), 2u) << "the printer's pool is untouched";

  // A quick set of the printer's pool is not the restricted user's to delete.
  engine_->DeleteQuickSetByName(u"Mine");
  // The restricted user sees the quick sets of both pools but can remove only from the user pool,
  // so Mine stays in the list and in the printer's pool.
  EXPECT_NE(engine_->FindQuickSet(u"Mine"), nullptr);
  engine_->DeleteQuickSetByName(u"solo");
  EXPECT_EQ(engine_->FindQuickSet(u"Solo"), nullptr);
  EXPECT_TRUE(EnumUserPool(guest, kPresetPoolKey).empty());
  EXPECT_EQ(EnumPrinterPool(guest, kPresetPoolKey).size(), 2u);
  // The engine works on the guest's handle, so it is destroyed before that handle is closed and
  // not left to TearDown.
  engine_.reset();
  ClosePrinter(guest);
}

}  // namespace

namespace {


}  // namespace

namespace {

// The quick sets take the feature engine's answer on the duplex unit: the
// device's own report (QuesDisableDuplex) wins over the installable option.
TEST_F(Engine, TheQuickSetsAskTheEnginesDuplexUnitAnswer) {
  struct Case {
    const char16_t* unit;
    int disabled;  // -1: the device reported nothing
    bool available;
  } cases[] = {
      {u"NOTINSTALLED", 0, true},
      {u"INSTALLED", 1, false},
      {u"INSTALLED", -1, true},
      {u"NOTINSTALLED", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.unit) + " " + std::to_string(c.disabled));
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"QuesDisableDuplex"));
    if (c.disabled >= 0) SetDword(printer_, u"QuesDisableDuplex", DWORD(c.disabled));
    Fresh(printer_, u"Quick");
    ASSERT_EQ(helper_->SetOption(u"DuplexUnit", c.unit, 0), kCoreOk);
    // The tree stands for the feature engine and gets the same helper and param. Both answers are
    // checked against the table, so the quick sets and the tree can't drift apart.
    CJXTreeView tree;
    tree.SetCoreHelper(helper_.get());
    tree.SetCommonUIParam(&sheet_->param);
    EXPECT_EQ(engine_->IsDuplexUnitAvailable(), c.available);
    EXPECT_EQ(tree.IsDuplexUnitAvailable(0, nullptr) != 0, c.available);
  }
  DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"QuesDisableDuplex"));
}

TEST_F(Engine, EconomodeTheDeviceLacksHidesUnlessTheAdministratorSetIt) {
  struct NoEconomode : CPreSets {
    bool UpdateEconomodeAvailability() override { return false; }
  };
  struct Case {
    const char* what;
    const char16_t* adminEconomode;  // null: not pre-configured
    const char16_t* autoConfig;      // null: not set
    bool hidden;
  };
  // The preset is hidden unless two things hold: the administrator set economode and
  // pre-configuration takes priority. The third row has the first without the second and is
  // hidden.
  for (const Case& c : std::vector<Case>{{"not pre-configured", nullptr, nullptr, true},
                                         {"pre-configured, pre-configuration first", u"TRUE",
                                          u"DRIVER_PRE_CONFIG_TAKES_PRIORITY", false},
                                         {"pre-configured, the device first", u"TRUE",
                                          u"ENABLED_AUTO_CONFIG_TAKES_PRIORITY", true}}) {
    SCOPED_TRACE(c.what);
    DeletePrinterKeyW(printer_, u"DMCDriverData");
    auto put = [&](const char16_t* key, const char16_t* name, const char16_t* text) {
      const u16string value(text);
      ASSERT_EQ(SetPrinterDataExW(printer_, key, name, REG_SZ, reinterpret_cast<BYTE*>(const_cast<char16_t*>(value.c_str())),
                                  DWORD(value.size() * 2 + 2)),
                DWORD(ERROR_SUCCESS));
    };
    if (c.adminEconomode) put(u"DMCDriverData\\Printing\\OptItems", u"EconoMode", c.adminEconomode);
    if (c.autoConfig) put(u"DMCDriverData\\Physical", u"PRINT_AUTO_CONFIG", c.autoConfig);
    NoEconomode engine;
    engine.SetCoreHelper(helper_.get());
    engine.AttachPrinter(printer_);
    PresetNode* node = engine.NewPresetNode();
    node->InitHeader();
    JXBlock(node->record, sizeof node->record).SetU16(180, 1);
    AppendPresetFeature(&node->features, u"Economode", u"TRUE");
    // The marking is called on a single node without a start, so the override is the only source
    // for the device's answer.
    engine.MarkUnavailablePreset(node);
    EXPECT_EQ((node->flags & PRESET_SHADOWED) != 0, c.hidden);
  }
}

}  // namespace

namespace {

TEST_F(Engine, ARestrictedUsersRebuildStaysInItsOwnKey) {
  StoredPool();
  // The pool, the mark and the identifier are all prepared as administrator; after the switch the
  // guest's handle has only the right to use the printer.
  SetDword(printer_, u"InstallationComplete", 1);
  ASSERT_TRUE(CJXUtility::EnsureRestrictedUserGuid(u"Quick"));
  platform::SetCurrentUser(tovtest::kGuestUser);
  HANDLE guest = queue_.Open(PRINTER_ACCESS_USE);
  ASSERT_NE(guest, nullptr);
  // The user's own quick set from before: kept.
  HKEY pool = OpenRestrictedUserKey(guest, kPresetPoolKey, true);
  ASSERT_NE(pool, nullptr);
  const std::vector<BYTE> solo = Record(u"Solo", 3);
  ASSERT_EQ(RegSetValueExW(pool, PresetPoolValueName(0).c_str(), 0, REG_BINARY, solo.data(), DWORD(solo.size())),
            ERROR_SUCCESS);
  RegCloseKey(pool);
  Fresh(guest, u"Quick");
  Start(false, true);
  EXPECT_TRUE(engine_->restricted);
  std::vector<u16string> own;
  for (const StoredPoolValue& v : EnumUserPool(guest, kPresetPoolKey)) {
    PresetNode* node = NewPresetNodeZeroed();
    PresetParseContext context;
    // Each stored value is parsed back to get its name, since value names carry only the index.
    // The node is freed whether or not parsing succeeds.
    if (ParsePreset(v.data.data(), DWORD(v.data.size()), node, context)) own.push_back(node->Name());
    FreePresetNode(node);
  }
  // The order shows the steps of the rebuild: the helper-XML presets, then Mine from the printer's
  // pool, then the user's own Solo. The old copy of Everyday in the printer's pool doesn't appear
  // a second time.
  EXPECT_EQ(own,
            (std::vector<u16string>{u"Everyday", u" Default Print Settings", u"Two-Sided Booklet", u"Mine", u"Solo"}));
  EXPECT_EQ(EnumPrinterPool(guest, kPresetPoolKey).size(), 2u) << "the printer's pool is the administrator's";
  EXPECT_EQ(CountShortcutPool(guest, kAdminShortcutPoolKey), 1);
  engine_.reset();
  ClosePrinter(guest);
}

}  // namespace

namespace {

TEST_F(Engine, StartUpTurnsOffEconomodeTheDeviceLacks) {
  struct Case {
    const char* what;
    DWORD colorDevice;  // QuesIsColorDevice
    const char16_t* expected;
  };
  // The two rows differ only in the device's colour report. With 1 the start changes the stored
  // TRUE to FALSE; with 0 it leaves economode alone.
  for (const Case& c : std::vector<Case>{{"a device without economode", 1, u"FALSE"},
                                         {"a device that says it is not a colour device", 0, u"TRUE"}}) {
    SCOPED_TRACE(c.what);
    DeletePrinterKeyW(printer_, u"JXPresetRoot");
    Store(printer_, kPresetPoolKey, PresetPoolValueName(0), Record(u"Factory Defaults", 1, {{u"Economode", u"TRUE"}}));
    Store(printer_, kPresetPoolKey, PresetPoolValueName(1), Record(u"Mine", 1, {{u"Economode", u"TRUE"}}));
    // The administrator's economode item, and job-capability data that
    // knows no economode.
    const u16string on = u"TRUE", faceUp = u"FaceUp";
    // The sizes include the terminator: TRUE takes 5 * 2 = 10 bytes, and FaceUp below takes 7 * 2
    // = 14.
    ASSERT_EQ(SetPrinterDataExW(printer_, u"DMCDriverData\\Printing\\OptItems", u"EconoMode", REG_SZ,
                                reinterpret_cast<BYTE*>(const_cast<char16_t*>(on.c_str())), 10),
              DWORD(ERROR_SUCCESS));
    ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData\\JCTData", u"DuplexOrientation", REG_SZ,
                                reinterpret_cast<BYTE*>(const_cast<char16_t*>(faceUp.c_str())), 14),
              DWORD(ERROR_SUCCESS));
    SetDword(printer_, u"QuesIsColorDevice", c.colorDevice);
    SetDword(printer_, u"InstallationComplete", 0);
    Fresh(printer_, u"Quick");
    Start(false, true);
    // Both kinds of quick set are checked, because the change reaches the user's own as well as
    // the locked Factory Defaults.
    for (const char16_t* name : {u"Factory Defaults", u"Mine"})
      EXPECT_EQ(u16string(FindPresetFeatureOption(engine_->FindQuickSet(name)->features, u"Economode")), c.expected)
          << platform::ToUtf8(name);
  }
}

}  // namespace

}  // namespace quickset_engine_test
