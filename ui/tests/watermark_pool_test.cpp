// The queue's watermark pool: the packed record against an encoder written
// from the layout alone (data/watermark_record_encoder.py), short records,
// and the pool's reads, merges, administrator watermarks and saves over a
// real queue, as an administrator and as a restricted user.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fake_core_helper.h"
#include "foundation/user_printer_settings.h"
#include "platform/text.h"
#include "settings/preconfig/dmc_store.h"
#include "test_queue.h"
#include "ui/core/base/jx_utility.h"
#include "ui/preview/watermark_dlg.h"
#include "ui_queue.h"
#include "win32/files.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/system.h"

using std::u16string;

namespace {

// An entry with every field zero, as the encoder starts from.
WatermarkListEntry ZeroEntry() {
  WatermarkListEntry e;
  e.angle = e.fontSize = e.shadeLevel = e.positioning = 0;
  return e;
}

std::vector<BYTE> Hex(const std::string& text) {
  std::vector<BYTE> out;
  for (size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(BYTE(std::stoi(text.substr(i, 2), nullptr, 16)));
  return out;
}

void SetField(WatermarkListEntry& e, const std::string& name, const std::string& value) {
  if (name == "name" || name == "text" || name == "fontName" || name == "formatText" || name == "imagePath") {
    const std::vector<BYTE> utf8 = value == "-" ? std::vector<BYTE>{} : Hex(value);
    const u16string text = platform::FromUtf8(std::string(utf8.begin(), utf8.end()));
    (name == "name" ? e.name : name == "text" ? e.text : name == "fontName" ? e.fontName
     : name == "formatText"                   ? e.formatText
                                              : e.imagePath) = text;
    return;
  }
  const int32_t v = int32_t(std::stoll(value));
  struct {
    const char* name;
    int32_t* field;
  } numbers[] = {{"angle", &e.angle},         {"fontSize", &e.fontSize},       {"angleMode", &e.angleMode},
                 {"shadeLevel", &e.shadeLevel}, {"fontStyle", &e.fontStyle},   {"color", &e.color},
                 {"stringId", &e.stringId},   {"dateFormat", &e.dateFormat},   {"timeFormat", &e.timeFormat},
                 {"position", &e.position},   {"isImage", &e.isImage},         {"imageX", &e.imageX},
                 {"imageY", &e.imageY},       {"scale", &e.scale},             {"lightness", &e.lightness},
                 {"layering", &e.layering},   {"positioning", &e.positioning}};
  for (auto& n : numbers)
    if (name == n.name) *n.field = v;
}

struct EncodedCase {
  std::string label;
  WatermarkListEntry entry = ZeroEntry();
  std::vector<BYTE> bytes;
};

std::vector<EncodedCase> EncodedCases() {
  std::ifstream in(tovtest::DataFile("watermark_records.txt"));
  std::vector<EncodedCase> cases;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind, a, b;
    words >> kind >> a >> b;
    if (kind == "case") cases.push_back({a, ZeroEntry(), {}});
    else if (kind == "field" && !cases.empty()) SetField(cases.back().entry, a, b);
    else if (kind == "bytes" && !cases.empty()) cases.back().bytes = Hex(a);
  }
  return cases;
}

std::vector<BYTE> Serialized(const WatermarkListEntry& e) {
  BYTE* record = nullptr;
  EXPECT_TRUE(SerializeWatermark(&record, &e));
  std::vector<BYTE> out(record, record + kWatermarkRecordSize);
  delete[] record;
  return out;
}

u16string Cut(const u16string& text) { return text.substr(0, 255); }

TEST(WatermarkRecord, EqualsTheIndependentEncoder) {
  const std::vector<EncodedCase> cases = EncodedCases();
  ASSERT_EQ(cases.size(), 6u);
  for (const EncodedCase& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(c.bytes.size(), size_t(kWatermarkRecordSize));
    EXPECT_EQ(Serialized(c.entry), c.bytes);
    // Read back field by field: texts cut at 255, numbers to their low 16 bits
    // (the string id keeps all 32).
    WatermarkListEntry back = ZeroEntry();
    ASSERT_TRUE(DeserializeWatermark(c.bytes.data(), DWORD(c.bytes.size()), &back));
    EXPECT_EQ(back.name, Cut(c.entry.name));
    EXPECT_EQ(back.text, Cut(c.entry.text));
    EXPECT_EQ(back.fontName, Cut(c.entry.fontName));
    EXPECT_EQ(back.formatText, Cut(c.entry.formatText));
    EXPECT_EQ(back.imagePath, Cut(c.entry.imagePath));
    EXPECT_EQ(back.angle, c.entry.angle & 0xFFFF);
    EXPECT_EQ(back.fontSize, c.entry.fontSize & 0xFFFF);
    EXPECT_EQ(back.scale, c.entry.scale);
    EXPECT_EQ(back.stringId, c.entry.stringId);
    EXPECT_EQ(back.position, c.entry.position);
    EXPECT_EQ(back.positioning, c.entry.positioning);
    EXPECT_EQ(Serialized(back), c.bytes);
  }
}

TEST(WatermarkRecord, SizesOfTheTextsAndTheSpareTail) {
  const std::vector<EncodedCase> cases = EncodedCases();
  ASSERT_FALSE(cases.empty());
  // Empty texts take three bytes each: the first constant slot follows the
  // three texts, two sizes and three bytes at 9 + 8 + 3.
  const std::vector<BYTE>& empty = cases[0].bytes;
  EXPECT_EQ(std::vector<BYTE>(empty.begin() + 20, empty.begin() + 24), (std::vector<BYTE>{0xC0, 0xC0, 0xC0, 0x00}));
  // Five texts of 255 characters leave 19 zero bytes.
  for (const EncodedCase& c : cases) {
    if (c.label != "longest") continue;
    const std::vector<BYTE> bytes = Serialized(c.entry);
    EXPECT_EQ(bytes[kWatermarkRecordSize - 20], 8) << "the last field, positioning 8";
    EXPECT_EQ(std::vector<BYTE>(bytes.end() - 19, bytes.end()), std::vector<BYTE>(19, 0));
  }
  // The two values in the constant slots' places are not stored.
  WatermarkListEntry e = ZeroEntry();
  e.color2 = 0x1234;
  e.spare = 77;
  EXPECT_EQ(Serialized(e), Serialized(ZeroEntry()));
}

TEST(WatermarkRecord, ShortRecordsReadAsFarAsTheirBytesGo) {
  WatermarkListEntry source = ZeroEntry();
  source.name = u"AB";
  source.text = u"T";
  source.fontName = u"F";
  source.angle = 0x0134;
  source.fontSize = 80;
  source.angleMode = 2;
  const std::vector<BYTE> full = Serialized(source);
  struct Case {
    const char* what;
    DWORD size;
    u16string name, text, fontName;
    int32_t angle, fontSize, angleMode, shadeLevel;
  };
  // Name "AB" takes 7 bytes, text and font 5 each: the angle slot starts at 17.
  const Case cases[] = {
      {"nothing: texts stay, numbers read 0", 0, u"Keep", u"Keep", u"Keep", 0, 0, 0, 0},
      {"inside the name: it stays, nothing after it is read", 3, u"Keep", u"Keep", u"Keep", 0, 0, 0, 0},
      {"the name alone", 7, u"AB", u"Keep", u"Keep", 0, 0, 0, 0},
      {"the three texts", 17, u"AB", u"T", u"F", 0, 0, 0, 0},
      // Two bytes of the angle slot: the slot reads 0, and the byte fields
      // take the two bytes that are left.
      {"half the angle", 19, u"AB", u"T", u"F", 0, 0, 0x34, 0x01},
      {"angle and size", 25, u"AB", u"T", u"F", 0x0134, 80, 0, 0},
      {"the first byte field", 26, u"AB", u"T", u"F", 0x0134, 80, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WatermarkListEntry e;
    e.name = e.text = e.fontName = u"Keep";
    e.positioning = 9;
    ASSERT_TRUE(DeserializeWatermark(full.data(), c.size, &e));
    EXPECT_EQ(e.name, c.name);
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.fontName, c.fontName);
    EXPECT_EQ(e.angle, c.angle);
    EXPECT_EQ(e.fontSize, c.fontSize);
    EXPECT_EQ(e.angleMode, c.angleMode);
    EXPECT_EQ(e.shadeLevel, c.shadeLevel);
    EXPECT_EQ(e.positioning, 0);
  }
  // A record longer than the record size is read only as far as that size.
  std::vector<BYTE> longer = full;
  longer.resize(5000, 0x41);
  WatermarkListEntry e;
  EXPECT_TRUE(DeserializeWatermark(longer.data(), DWORD(longer.size()), &e));
  EXPECT_EQ(e.name, u"AB");
  EXPECT_FALSE(DeserializeWatermark(nullptr, 10, &e));
  EXPECT_FALSE(DeserializeWatermark(full.data(), 10, nullptr));
}

TEST(WatermarkBuiltins, SizesByLanguageAndEnglishNames) {
  struct Case {
    LANGID language;
    int32_t a, b, c;
    bool listed;
  } cases[] = {{0x0409, 90, 220, 140, true}, {0x0407, 90, 140, 110, true}, {0x0807, 90, 140, 110, true},
               {0x0804, 72, 72, 72, true},   {0x041F, 210, 150, 140, true}, {0x042D, 90, 120, 110, true},
               {0x0427, 80, 80, 80, false}};
  for (const Case& c : cases) {
    const BuiltinWatermarkSizes s = BuiltinWatermarkSizesFor(c.language);
    EXPECT_EQ(s.a, c.a) << c.language;
    EXPECT_EQ(s.b, c.b) << c.language;
    EXPECT_EQ(s.c, c.c) << c.language;
    EXPECT_EQ(s.listed, c.listed) << c.language;
  }
  const struct {
    const char16_t* name;
    int32_t id;
  } names[] = {{u"cOnFiDeNtIaL", 879}, {u"[none]", 874}, {u"username]", 0}, {u"[Username]", 7060},
               {u"date and time", 7528}, {u" Draft", 0}, {u"Office", 0}};
  for (const auto& n : names) {
    int32_t id = -1;
    EXPECT_EQ(FindBuiltinWatermarkId(n.name, &id), n.id != 0) << platform::ToUtf8(n.name);
    EXPECT_EQ(id, n.id) << platform::ToUtf8(n.name);
  }
}

// ---- the pool over a queue ----

class Core : public tovuitest::Options {
 public:
  u16string queue;
  const char16_t* GetPrinterName() override { return queue.c_str(); }
};

class WatermarkPool : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    platform::DriverPackage package =
        tovtest::UiCorePackage(u"Tessly Pool Tester", "dmc_export.gpd", "dmc_export.ini",
                               {u"tovui.dll", u"tovuires.dll", u"tovsib02.dll"}, {"watermark_pool.cfg"});
    package.dependentFiles.push_back(u"watermark_pool.cfg");
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Package(package);
  }
  void SetUp() override {
    tovtest::QueueTest::SetUp();
    core_.printer = printer_;
    core_.queue = queue_.name();
    core_.job = &block_;
    core_.devmode = &devmode_;
    strings_ = LoadLibraryExW(u"tovuires.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
  }
  void TearDown() override {
    platform::SetCurrentUser(tovtest::kAdminUser);
    platform::SetUILanguage(1033);
    if (guestPrinter_) ClosePrinter(guestPrinter_);
    if (strings_) FreeLibrary(strings_);
  }

  void Store(HANDLE printer, int index, const WatermarkListEntry& e) {
    const std::vector<BYTE> record = Serialized(e);
    ASSERT_EQ(SetPrinterDataExW(printer, kWatermarkPoolKey, WatermarkPoolValueName(index).c_str(), REG_BINARY,
                                const_cast<BYTE*>(record.data()), DWORD(record.size())),
              DWORD(ERROR_SUCCESS));
  }
  static WatermarkListEntry Named(const u16string& name) {
    WatermarkListEntry e;
    e.name = e.text = name;
    e.fontName = u"Arial";
    return e;
  }
  static u16string Number(const char16_t* prefix, int i) { return prefix + platform::FromUtf8(std::to_string(i)); }

  // The user's own copy of the pool, by value name.
  std::vector<std::pair<u16string, WatermarkListEntry>> UserCopy() {
    std::vector<std::pair<u16string, WatermarkListEntry>> out;
    u16string guid;
    if (!ReadRestrictedUserGuid(printer_, guid)) return out;
    HKEY key = nullptr;
    const u16string path = u"Software\\Morvane-Tessaly\\" + guid + u"\\" + kWatermarkPoolKey;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return out;
    for (DWORD i = 0;; ++i) {
      char16_t name[261] = {};
      std::vector<BYTE> data(kWatermarkRecordSize);
      DWORD chars = 261, type = 0, size = DWORD(data.size());
      if (RegEnumValueW(key, i, name, &chars, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) break;
      WatermarkListEntry e;
      DeserializeWatermark(data.data(), size, &e);
      out.emplace_back(name, e);
    }
    RegCloseKey(key);
    return out;
  }
  void StoreInUserCopy(int index, const WatermarkListEntry& e) {
    const std::vector<BYTE> record = Serialized(e);
    ASSERT_TRUE(CJXUtility::WritePrinterSetting(printer_, true, kWatermarkPoolKey,
                                                WatermarkPoolValueName(index).c_str(), record.data(),
                                                DWORD(record.size()), REG_BINARY));
  }
  // The printer pool as it reads back, in value order.
  std::vector<u16string> PrinterPoolNames() {
    std::vector<u16string> names;
    for (int i = 0;; ++i) {
      const std::vector<BYTE> data = tovtest::PrinterDataBytes(printer_, kWatermarkPoolKey,
                                                               WatermarkPoolValueName(i).c_str());
      if (data.empty()) break;
      WatermarkListEntry e;
      DeserializeWatermark(data.data(), DWORD(data.size()), &e);
      names.push_back(e.name);
    }
    return names;
  }
  int PrinterPoolCount() {
    DWORD needed = 0, count = 0;
    EnumPrinterDataExW(printer_, kWatermarkPoolKey, nullptr, 0, &needed, &count);
    if (needed == 0) return 0;
    std::vector<BYTE> buffer(needed);
    if (EnumPrinterDataExW(printer_, kWatermarkPoolKey, buffer.data(), needed, &needed, &count) != ERROR_SUCCESS)
      return -1;
    return int(count);
  }
  // The queue's identifier of its per-user copies, made when it has none.
  void EnsureGuid() {
    CJXUtility::EnsureRestrictedUserGuid(queue_.name().c_str());
    u16string guid;
    ASSERT_TRUE(ReadRestrictedUserGuid(printer_, guid));
  }
  // The queue as a restricted user opens it; the queue's identifier is made
  // first unless told otherwise.
  void BecomeGuest(bool withGuid = true) {
    if (withGuid) EnsureGuid();
    else DeletePrinterDataExW(printer_, u"JXPresetRoot", u"JXRestrictedUserGuid");
    platform::SetCurrentUser(tovtest::kGuestUser);
    guestPrinter_ = queue_.Open(PRINTER_ACCESS_USE);
    ASSERT_NE(guestPrinter_, nullptr);
    core_.printer = guestPrinter_;
  }

  Core core_;
  JXPrivateDevMode block_;
  DEVMODEW devmode_{};
  HMODULE strings_ = nullptr;
  HANDLE guestPrinter_ = nullptr;
};

TEST_F(WatermarkPool, FortyValuesGiveThirtyOne) {
  for (int i = 0; i < 40; ++i) Store(printer_, i, Named(Number(u"Mark ", i)));
  EnsureGuid();
  StoreInUserCopy(0, Named(u"Mine"));
  CWaterMarkDlg dlg;
  EXPECT_TRUE(dlg.ReadWatermarkPool(&core_, 1));
  ASSERT_EQ(dlg.list().size(), 31u);  // the user's copy is not looked at
  for (const WatermarkListEntry& e : dlg.list()) EXPECT_EQ(e.flags, WM_ENTRY_PRINTER_ONLY);
  EXPECT_FALSE(dlg.ContainsWatermark(u"Mine"));

  CWaterMarkDlg empty;
  DeletePrinterKeyW(printer_, kWatermarkPoolKey);
  EXPECT_FALSE(empty.ReadWatermarkPool(&core_, 0));
  EXPECT_TRUE(empty.list().empty());
}

TEST_F(WatermarkPool, ARestrictedUserGetsHisOwnAfterThePrinters) {
  for (int i = 0; i < 19; ++i) Store(printer_, i, Named(Number(u"Shared ", i)));
  Store(printer_, 19, Named(u" [none]"));
  BecomeGuest();
  // The user's first value shadows a shared one of the same name.
  StoreInUserCopy(0, Named(u"Shared 3"));
  for (int i = 1; i < 15; ++i) StoreInUserCopy(i, Named(Number(u"Mine ", i)));
  CWaterMarkDlg dlg;
  EXPECT_TRUE(dlg.ReadWatermarkPool(&core_, 1));
  ASSERT_EQ(dlg.list().size(), 31u);  // 20 shared + 11 of his own
  EXPECT_EQ(dlg.list()[0].flags, WM_ENTRY_PRINTER_ONLY);
  EXPECT_EQ(dlg.list()[19].flags, WM_ENTRY_STORED) << "the none entry";
  EXPECT_EQ(dlg.list()[20].name, u"Shared 3");
  EXPECT_EQ(dlg.list()[20].flags, WM_ENTRY_STORED | WM_ENTRY_SHADOWED);
  EXPECT_EQ(dlg.list()[21].name, u"Mine 1");
  EXPECT_EQ(dlg.list()[30].name, u"Mine 10");
  EXPECT_EQ(dlg.list()[30].flags, WM_ENTRY_STORED);
  EXPECT_EQ(dlg.CountShadowedWatermarks(), 1);
}

TEST_F(WatermarkPool, ARestrictedSaveKeepsTheUsersOwnAndShadowedOnes) {
  for (int i = 0; i < 3; ++i) Store(printer_, i, Named(Number(u"Shared ", i)));
  BecomeGuest();
  StoreInUserCopy(0, Named(u"Shared 1"));      // shadows the shared one
  StoreInUserCopy(1, Named(u"Kept"));
  StoreInUserCopy(2, Named(u"Deleted"));
  CWaterMarkDlg dlg;
  dlg.ReadWatermarkPool(&core_, 1);
  ASSERT_EQ(dlg.list().size(), 6u);
  // The user deletes one of his own in the editor.
  dlg.list().erase(dlg.list().begin() + 5);
  dlg.deletedNames.push_back(u"Deleted");
  dlg.list().push_back(Named(u"New one"));
  dlg.list().back().flags = WM_ENTRY_STORED;
  dlg.list().push_back(Named(u" [none]"));
  dlg.list().back().flags = WM_ENTRY_STORED;
  for (int i = 0; i < 40; ++i) {
    dlg.list().push_back(Named(Number(u"Bulk ", i)));
    dlg.list().back().flags = WM_ENTRY_STORED;
  }
  EXPECT_TRUE(dlg.SaveWatermarkPool(&core_));
  const auto copy = UserCopy();
  ASSERT_EQ(copy.size(), 30u);
  EXPECT_EQ(copy[0].first, u"WatermarkPool:0");
  EXPECT_EQ(copy[0].second.name, u"Shared 1");
  std::vector<u16string> names;
  for (const auto& [value, e] : copy) {
    names.push_back(e.name);
  }
  EXPECT_NE(std::find(names.begin(), names.end(), u"New one"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), u" [none]"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), u"Shared 0"), names.end()) << "printer-only";
  EXPECT_EQ(std::find(names.begin(), names.end(), u"Deleted"), names.end());
  EXPECT_TRUE(dlg.deletedNames.empty());
  // What the copy holds and this editor never loaded stays, behind the
  // editor's own, up to thirty values: the one stored last is the 32nd.
  CWaterMarkDlg small;
  small.list().push_back(Named(u"Only"));
  small.list().back().flags = WM_ENTRY_STORED;
  StoreInUserCopy(40, Named(u"Never loaded"));
  EXPECT_TRUE(small.SaveWatermarkPool(&core_));
  names.clear();
  for (const auto& [value, e] : UserCopy()) {
    names.push_back(e.name);
  }
  ASSERT_EQ(names.size(), 30u);
  EXPECT_EQ(names[0], u"Only");
  EXPECT_EQ(names[1], u"Shared 1");
  EXPECT_EQ(names[2], u"Kept");
  EXPECT_EQ(std::find(names.begin(), names.end(), u"Never loaded"), names.end());
  EXPECT_EQ(PrinterPoolCount(), 3) << "the shared pool is not touched";
}

TEST_F(WatermarkPool, ARestrictedUserWithoutAnIdentifierIsToldNothingWasStored) {
  Store(printer_, 0, Named(u"Shared"));
  BecomeGuest(false);
  CWaterMarkDlg dlg;
  dlg.list().push_back(Named(u"Mine"));
  dlg.list().back().flags = WM_ENTRY_STORED;
  SetLastError(0);
  EXPECT_FALSE(dlg.SaveWatermarkPool(&core_));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(PrinterPoolNames(), std::vector<u16string>{u"Shared"});
  EXPECT_TRUE(dlg.ContainsWatermark(u"Mine")) << "the list still holds it";
}

TEST_F(WatermarkPool, AFullSaveStoresTheNoneEntryAndRenumbers) {
  for (int i = 0; i < 5; ++i) Store(printer_, i + 10, Named(Number(u"Old ", i)));
  CWaterMarkDlg dlg;
  for (const char16_t* name : {u" [none]", u"Alpha", u"Not stored", u"Beta"}) {
    dlg.list().push_back(Named(name));
    dlg.list().back().flags = u16string(name) == u"Not stored" ? 0 : WM_ENTRY_STORED;
  }
  EXPECT_TRUE(dlg.SaveWatermarkPool(&core_));
  EXPECT_EQ(PrinterPoolNames(), (std::vector<u16string>{u" [none]", u"Alpha", u"Beta"}));
  EXPECT_EQ(PrinterPoolCount(), 3);
  CWaterMarkDlg none;
  EXPECT_FALSE(none.SaveWatermarkPool(&core_)) << "an empty list";
  EXPECT_FALSE(dlg.SaveWatermarkPool(nullptr));
}

TEST_F(WatermarkPool, ASaveStoppedBetweenItsStepsLeavesALoadablePool) {
  for (int i = 0; i < 5; ++i) Store(printer_, i, Named(Number(u"Old ", i)));
  const WatermarkListEntry a = Named(u"New A"), b = Named(u"New B");
  // The first step alone: the new values, then the old ones behind them.
  ASSERT_EQ(WriteWatermarkPoolValues({&a, &b}, 0, printer_), 2);
  CWaterMarkDlg cut;
  EXPECT_TRUE(cut.ReadWatermarkPool(&core_, 0));
  std::vector<u16string> names;
  for (const WatermarkListEntry& e : cut.list()) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<u16string>{u"New A", u"New B", u"Old 2", u"Old 3", u"Old 4"}));
  // The second step leaves the new pool alone.
  DeleteStaleWatermarkPoolValues(0, printer_, 2);
  EXPECT_EQ(PrinterPoolNames(), (std::vector<u16string>{u"New A", u"New B"}));
  EXPECT_EQ(PrinterPoolCount(), 2);
}

// A save whose writes failed after the first leaves the new value in front
// of the old copy of the same watermark: the pool is read with each name
// once, the newer copy.
TEST_F(WatermarkPool, ASaveFailedWithinItsWritesListsEachWatermarkOnce) {
  for (int i = 0; i < 3; ++i) Store(printer_, i, Named(Number(u"Old ", i)));
  WatermarkListEntry changed = Named(u"Old 1");
  changed.fontSize = 99;
  ASSERT_EQ(WriteWatermarkPoolValues({&changed}, 0, printer_), 1);
  CWaterMarkDlg cut;
  EXPECT_TRUE(cut.ReadWatermarkPool(&core_, 0));
  std::vector<u16string> names;
  int32_t size = 0;
  for (const WatermarkListEntry& e : cut.list()) {
    names.push_back(e.name);
    if (e.name == u"Old 1") size = e.fontSize;
  }
  EXPECT_EQ(names, (std::vector<u16string>{u"Old 1", u"Old 2"}));
  EXPECT_EQ(size, 99);
}

TEST_F(WatermarkPool, ImagePathsEnterTheSharedPoolOnlyAsFiles) {
  char16_t logo[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, logo), 0u);
  const u16string file = u16string(logo) + u"pool_logo.png";
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  struct Case {
    u16string path, stored;
  } cases[] = {{file, file}, {u"relative\\logo.png", u""}, {u16string(logo), u""}, {u"C:\\missing.png", u""}};
  for (const Case& c : cases) {
    CWaterMarkDlg dlg;
    dlg.list().push_back(Named(u"Image"));
    dlg.list().back().isImage = 1;
    dlg.list().back().imagePath = c.path;
    dlg.list().back().flags = WM_ENTRY_STORED;
    ASSERT_TRUE(dlg.SaveWatermarkPool(&core_));
    const std::vector<BYTE> data = tovtest::PrinterDataBytes(printer_, kWatermarkPoolKey, u"WatermarkPool:0");
    WatermarkListEntry back;
    DeserializeWatermark(data.data(), DWORD(data.size()), &back);
    EXPECT_EQ(back.imagePath, c.stored) << platform::ToUtf8(c.path);
    EXPECT_EQ(back.isImage, 1);
  }
}

TEST_F(WatermarkPool, TheRefreshPairsValuesWithEntriesByName) {
  WatermarkListEntry draft = Named(u"Draft");
  draft.stringId = 878;
  draft.fontSize = 200;
  WatermarkListEntry mine = Named(u"Mine");
  mine.fontSize = 33;
  mine.scale = 70;
  // Stored in the other order than the list holds them.
  Store(printer_, 0, mine);
  Store(printer_, 1, draft);
  CWaterMarkDlg dlg;
  dlg.SetResourceModule(strings_);
  dlg.list().push_back(Named(u"Draft"));
  dlg.list().push_back(Named(u"Mine"));
  dlg.list().push_back(Named(u"Elsewhere"));
  dlg.list()[1].scale = 5;
  SetLastError(0);
  dlg.RefreshWatermarksFromPool(printer_, nullptr, &devmode_);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
  EXPECT_EQ(dlg.list()[0].fontSize, 80);
  dlg.RefreshWatermarksFromPool(printer_, u"Office", &devmode_);
  EXPECT_EQ(dlg.list()[0].fontSize, 200);
  EXPECT_EQ(dlg.list()[0].stringId, 878);
  EXPECT_EQ(dlg.list()[1].fontSize, 33);
  EXPECT_EQ(dlg.list()[1].scale, 5) << "the image fields stay";
  EXPECT_EQ(dlg.list()[2].fontSize, 80);
  // A built-in follows the UI language.
  platform::SetUILanguage(0x0407);
  dlg.RefreshWatermarksFromPool(printer_, u"Office", &devmode_);
  char16_t german[256] = {};
  ASSERT_GT(LoadStringForUILanguage(strings_, 878, german, 256), 0);
  EXPECT_EQ(dlg.list()[0].name, german);
  EXPECT_EQ(dlg.list()[0].text, german);
}

TEST_F(WatermarkPool, TheListIsBuiltFromBuiltinsPoolAndAdministrator) {
  platform::SetUILanguage(0x0407);
  Store(printer_, 0, Named(u"Pooled"));
  block_.View().SetU32(20, 2);  // PCL XL: every built-in
  CWaterMarkDlg dlg;
  dlg.SetResourceModule(strings_);
  CJXDMCConfig config;
  EXPECT_FALSE(dlg.BuildWatermarkList(&core_, 1, &config)) << "skipped";
  EXPECT_TRUE(dlg.list().empty());
  EXPECT_TRUE(dlg.BuildWatermarkList(&core_, 0, &config));
  auto text = [&](int id, const char16_t* fallback) {
    char16_t buffer[256] = {};
    return LoadStringForUILanguage(strings_, uint32_t(id), buffer, 256) > 0 ? u16string(buffer) : u16string(fallback);
  };
  const WatermarkListEntry* draft = dlg.FindWatermark(text(878, u"Draft"));
  ASSERT_NE(draft, nullptr);
  EXPECT_EQ(draft->fontSize, 140);
  EXPECT_EQ(draft->stringId, 878);
  EXPECT_EQ(draft->flags, WM_ENTRY_STORED);
  EXPECT_EQ(dlg.FindWatermark(text(880, u"SAMPLE"))->fontSize, 110);
  EXPECT_EQ(dlg.FindWatermark(text(7528, u"Date and Time"))->fontSize, 12);
  const WatermarkListEntry* image = dlg.FindWatermark(text(7776, u"Watermark Image"));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->isImage, 1);
  EXPECT_EQ(image->scale, 100);
  EXPECT_EQ(image->lightness, 10);
  EXPECT_TRUE(dlg.ContainsWatermark(u"Pooled"));
  // The administrator's CONFIDENTIAL updates the built-in of that name.
  const WatermarkListEntry* confidential = dlg.FindWatermark(text(879, u"Confidential"));
  ASSERT_NE(confidential, nullptr);
  EXPECT_EQ(confidential->shadeLevel, 6);
  EXPECT_EQ(confidential->color, 1);
  EXPECT_EQ(confidential->stringId, 879);
  int n = 0;
  for (const WatermarkListEntry& e : dlg.list()) n += e.stringId == 879 ? 1 : 0;
  EXPECT_EQ(n, 1);
  // A stamp at the top left lies flat; its text is its format expanded; a
  // text that names no value leaves the field alone.
  const WatermarkListEntry* stamp = dlg.FindWatermark(u"Office Stamp");
  ASSERT_NE(stamp, nullptr);
  EXPECT_EQ(stamp->position, 1);
  EXPECT_EQ(stamp->angleMode, 1);
  EXPECT_EQ(stamp->angle, 0);
  EXPECT_EQ(stamp->fontSize, 48);
  EXPECT_EQ(stamp->shadeLevel, 1);
  EXPECT_EQ(stamp->formatText, u"[[Copy]]");
  EXPECT_EQ(stamp->text.substr(0, 6), u"[Copy]");
  EXPECT_EQ(stamp->flags & WM_ENTRY_STORED, WM_ENTRY_STORED);
  const WatermarkListEntry* plain = dlg.FindWatermark(u"Plain Stamp");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->formatText, u"");
  EXPECT_EQ(plain->isImage, 1);
  EXPECT_EQ(plain->scale, 250);
  EXPECT_FALSE(dlg.ContainsWatermark(u"[none]"));
  // The pool holds what the list holds.
  EXPECT_EQ(PrinterPoolCount(), int(dlg.list().size()));
}

// The Effects page's preparation of a list read from the pool: the
// built-ins among the first ten take their values in the user's language,
// a watermark of the users there keeps its own, the none entry stored in
// another language is named in this one; an existing pool that holds
// nothing is the queue's list (only the none entry is added, at the end,
// stored), and the built-in list of a queue without a pool is the table's.
TEST_F(WatermarkPool, APoolsListIsCompletedAndAnEmptyPoolStaysEmpty) {
  WatermarkListEntry none = Named(u" [aucun]");
  none.stringId = 874;
  none.fontSize = 33;
  none.shadeLevel = 4;
  WatermarkListEntry user = Named(u" [Username]");
  user.stringId = 7060;
  user.fontSize = 33;
  WatermarkListEntry mine = Named(u"Mine");
  mine.fontSize = 33;
  WatermarkListEntry draft = Named(u"Brouillon");
  draft.stringId = 878;
  draft.fontSize = 33;
  draft.fontStyle = 0;
  Store(printer_, 0, none);
  Store(printer_, 1, user);
  Store(printer_, 2, mine);
  Store(printer_, 3, draft);
  CWaterMarkDlg dlg;
  dlg.SetResourceModule(strings_);
  dlg.noneText = u" [none]";
  ASSERT_TRUE(dlg.ReadWatermarkPool(&core_, 0));
  dlg.RefreshWatermarksFromPool(printer_, core_.queue.c_str(), &devmode_);
  dlg.EnsureNoneEntry();
  dlg.ResetBuiltInWatermarks();
  dlg.LoadNoneEntryFromPool(printer_, core_.queue.c_str(), &devmode_);
  ASSERT_EQ(dlg.list().size(), 4u) << "the none entry was there";
  EXPECT_EQ(dlg.list()[0].name, u" [none]");
  EXPECT_EQ(dlg.list()[0].text, u" [none]");
  EXPECT_EQ(dlg.list()[0].shadeLevel, 4) << "the pool's none entry";
  EXPECT_EQ(dlg.list()[1].fontSize, 90) << "the user name's size for English";
  EXPECT_EQ(dlg.list()[1].fontStyle, 1);
  EXPECT_EQ(dlg.list()[2].name, u"Mine");
  EXPECT_EQ(dlg.list()[2].fontSize, 33) << "a watermark of the users is kept";
  EXPECT_EQ(dlg.list()[3].name, u"Draft");
  EXPECT_EQ(dlg.list()[3].fontSize, 220);
  EXPECT_EQ(dlg.list()[3].fontStyle, 1);
  // Without the printer's name or devmode nothing is read.
  SetLastError(0);
  dlg.LoadNoneEntryFromPool(printer_, nullptr, &devmode_);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));

  // Every value deleted: the key is still the queue's pool.
  for (int i = 0; i < 4; ++i) DeletePrinterDataExW(printer_, kWatermarkPoolKey, WatermarkPoolValueName(i).c_str());
  CWaterMarkDlg emptied;
  emptied.noneText = u" [none]";
  emptied.SetResourceModule(strings_);
  EXPECT_TRUE(emptied.ReadWatermarkPool(&core_, 0));
  emptied.list().push_back(Named(u"Kept"));
  emptied.EnsureNoneEntry();
  ASSERT_EQ(emptied.list().size(), 2u);
  EXPECT_EQ(emptied.list()[0].name, u"Kept");
  EXPECT_EQ(emptied.list()[1].name, u" [none]");
  EXPECT_EQ(emptied.list()[1].flags, WM_ENTRY_STORED);
  EXPECT_EQ(emptied.list()[1].stringId, 874);
  EXPECT_EQ(emptied.list()[1].fontSize, 80);

  // No pool at all: the built-ins of the table, the none entry first.
  DeletePrinterKeyW(printer_, kWatermarkPoolKey);
  block_.View().SetU32(20, 2);
  CWaterMarkDlg fresh;
  fresh.noneText = u" [none]";
  fresh.SetResourceModule(strings_);
  EXPECT_FALSE(fresh.ReadWatermarkPool(&core_, 0));
  fresh.BuildBuiltInWatermarks(&core_);
  ASSERT_EQ(fresh.list().size(), 10u);
  EXPECT_EQ(fresh.list()[0].name, u" [none]");
  for (const WatermarkListEntry& e : fresh.list()) EXPECT_EQ(e.flags, WM_ENTRY_STORED);
  EXPECT_NE(fresh.FindWatermark(u"Page Number"), nullptr);
  EXPECT_NE(fresh.FindWatermark(u" [Username]"), nullptr);
}

// The administrator's watermarks are read from a configuration opened for
// the read and closed after it, its library unloaded: each build starts and
// ends one, and the next finds them again.
TEST_F(WatermarkPool, TheAdministratorsConfigurationIsClosedAfterItsWatermarksAreRead) {
  const std::string record = root_.path() + "/dmc_calls.txt";
  setenv("TOVSIB02_RECORD_FILE", record.c_str(), 1);
  block_.View().SetU32(20, 2);
  CJXDMCConfig config;
  for (int round = 0; round < 2; ++round) {
    CWaterMarkDlg dlg;
    dlg.SetResourceModule(strings_);
    EXPECT_TRUE(dlg.BuildWatermarkList(&core_, 0, &config));
    EXPECT_NE(dlg.FindWatermark(u"Office Stamp"), nullptr) << round;
    EXPECT_FALSE(config.IsOpen()) << round;
    EXPECT_EQ(config.module(), nullptr) << round;
  }
  unsetenv("TOVSIB02_RECORD_FILE");
  std::ifstream in(record);
  std::string calls, line;
  while (std::getline(in, line)) calls += line.substr(0, line.find(' ')) + ";";
  EXPECT_EQ(calls, "DMCStartConfig;DMCEndConfig;DMCStartConfig;DMCEndConfig;");
}

TEST_F(WatermarkPool, PdlsLeaveOutTheirBuiltinsAndUnlistedLanguagesTake80) {
  platform::SetUILanguage(0x0427);  // not in the size table
  struct Case {
    DWORD pdl;
    bool dateTime, image;
  } cases[] = {{1, false, true}, {3, true, false}, {2, true, true}};
  for (const Case& c : cases) {
    block_.View().SetU32(20, c.pdl);
    CWaterMarkDlg dlg;
    CJXDMCConfig config;
    ASSERT_TRUE(dlg.BuildWatermarkList(&core_, 0, &config));
    EXPECT_EQ(dlg.ContainsWatermark(u"Date and Time"), c.dateTime) << c.pdl;
    EXPECT_EQ(dlg.ContainsWatermark(u"Watermark Image"), c.image) << c.pdl;
    EXPECT_EQ(dlg.FindWatermark(u"Draft")->fontSize, 80);
    EXPECT_EQ(dlg.FindWatermark(u"SAMPLE")->fontSize, 80);
    if (c.dateTime) {
      EXPECT_EQ(dlg.FindWatermark(u"Date and Time")->fontSize, 12);
    }
    EXPECT_EQ(dlg.FindWatermark(u"Computer Name")->fontSize, 80);
    DeletePrinterKeyW(printer_, kWatermarkPoolKey);
  }
}

}  // namespace
