// Bidi cache files: their records byte for byte, save and restore of a
// queue's bidi cache (also for a user, through the deferred values), files
// with impossible sizes, and XML registry objects.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hub/registry_cache.h"
#include "platform/identity.h"
#include "platform/paths.h"
#include "test_queue.h"
#include "win32/files.h"
#include "win32/spooler.h"

namespace registry_cache_test {

using QPrint::RegistryCache;

std::string Local(const std::u16string& path) {
  std::string local;
  platform::ResolveWindowsPath(path, local);
  return local;
}

std::vector<BYTE> ReadBytes(const std::u16string& path) {
  std::ifstream in(Local(path), std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::u16string& path, const std::vector<BYTE>& bytes) {
  std::ofstream(Local(path), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A record as the format table gives it.
std::vector<BYTE> Record(const std::u16string& name, DWORD type, const std::vector<BYTE>& data, DWORD chars = 0) {
  if (!chars) chars = DWORD(name.size() + 1);
  std::vector<BYTE> out;
  for (DWORD v : {chars, type, DWORD(data.size())})
    for (int i = 0; i < 4; ++i) out.push_back(BYTE(v >> (8 * i)));
  for (DWORD i = 0; i < chars; ++i) {
    const char16_t c = i < name.size() ? name[i] : 0;
    out.push_back(BYTE(c)), out.push_back(BYTE(c >> 8));
  }
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

class BidiCacheFiles : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override { return tovtest::QueueSetup().User(tovtest::kAdminUser); }
  void TearDown() override { platform::SetCurrentUser(tovtest::kAdminUser); }
  void SetValue(const char16_t* name, DWORD type, const std::vector<BYTE>& data) {
    ASSERT_EQ(SetPrinterDataExW(printer_, QPrint::kBidiCacheKey, name, type, const_cast<BYTE*>(data.data()),
                                DWORD(data.size())),
              DWORD(ERROR_SUCCESS));
  }
  std::vector<BYTE> Value(const char16_t* name, DWORD* type = nullptr) {
    DWORD t = 0, needed = 0;
    GetPrinterDataExW(printer_, QPrint::kBidiCacheKey, name, &t, nullptr, 0, &needed);
    std::vector<BYTE> data(needed);
    if (GetPrinterDataExW(printer_, QPrint::kBidiCacheKey, name, &t, data.data(), needed, &needed)) return {};
    if (type) *type = t;
    return data;
  }
  static std::vector<BYTE> Pattern(size_t n) {
    std::vector<BYTE> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = BYTE(i * 7 + 3);
    return v;
  }
};

TEST_F(BidiCacheFiles, NamesOfTheCacheFiles) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  };
  const Case cases[] = {{u"JX Model/1", u"jx model-1"},
                        {u"jx model-1", u"jx model-1"},
                        {u"A:B\\C$D%E#F@G^H&I*J(K)L+M=N?O|P\"Q'R;S", u"a-b-c-d-e-f-g-h-i-j-k-l-m-n-o-p-q-r-s"}};
  for (const Case& c : cases) EXPECT_EQ(QPrint::SanitizeCacheName(c.in), c.out);
  RegistryCache cache;
  EXPECT_EQ(cache.GetFileName(u"jx model-1"), cache.folder() + u"\\jx model-1.creg");
  // The folder is its owner's alone.
  const auto perms = std::filesystem::status(Local(cache.folder())).permissions();
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
}

TEST_F(BidiCacheFiles, SaveWritesTheRecordsAndRestoreReadsThemBack) {
  RegistryCache cache;
  EXPECT_FALSE(cache.Save(printer_, u"empty")) << "no values";
  EXPECT_FALSE(std::filesystem::exists(Local(cache.GetFileName(u"empty"))));

  SetValue(u"A", REG_DWORD, {1, 0, 0, 0});
  ASSERT_TRUE(QPrint::SavePrinterBidiCache(printer_, u"JX Model/1"));
  EXPECT_EQ(ReadBytes(cache.GetFileName(u"jx model-1")),
            (std::vector<BYTE>{2, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 'A', 0, 0, 0, 1, 0, 0, 0}));

  const std::vector<BYTE> big = Pattern(2000);
  SetValue(u"Blob", REG_BINARY, big);
  SetValue(u"Model", REG_SZ, {'J', 0, 'X', 0, 0, 0});
  ASSERT_TRUE(QPrint::SavePrinterBidiCache(printer_, u"jx model-1"));
  ASSERT_TRUE(QPrint::ClearBidiCache(printer_));
  EXPECT_TRUE(Value(u"Blob").empty());
  SetValue(u"Stale", REG_DWORD, {9, 0, 0, 0});

  QPrint::PrinterDataValues* none = nullptr;
  ASSERT_TRUE(QPrint::RestorePrinterBidiCache(printer_, u"Office", u"JX Model/1", none));
  DWORD type = 0;
  EXPECT_EQ(Value(u"Blob", &type), big);
  EXPECT_EQ(type, DWORD(REG_BINARY));
  EXPECT_EQ(Value(u"A"), (std::vector<BYTE>{1, 0, 0, 0}));
  EXPECT_EQ(Value(u"Model"), (std::vector<BYTE>{'J', 0, 'X', 0, 0, 0}));
  EXPECT_TRUE(Value(u"Stale").empty()) << "the queue's old answers are cleared";

  EXPECT_FALSE(cache.Restore(nullptr, HKEY_LOCAL_MACHINE, u"X", u"jx model-1"));
  EXPECT_FALSE(QPrint::RestorePrinterBidiCache(printer_, u"Office", u"Never Seen", none));
  EXPECT_TRUE(QPrint::DeletePrinterBidiCache(u"JX MODEL/1"));
  EXPECT_FALSE(std::filesystem::exists(Local(cache.GetFileName(u"jx model-1"))));
}

TEST_F(BidiCacheFiles, AUserGetsTheValuesThroughTheDeferredList) {
  const std::vector<BYTE> big = Pattern(2000);
  SetValue(u"Blob", REG_BINARY, big);
  SetValue(u"Speed", REG_DWORD, {45, 0, 0, 0});
  ASSERT_TRUE(QPrint::SavePrinterBidiCache(printer_, u"Lobby Laser"));

  platform::SetCurrentUser(tovtest::kGuestUser);
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  HANDLE use = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &use, &defaults));
  QPrint::PrinterDataValues deferred;
  EXPECT_TRUE(QPrint::RestorePrinterBidiCache(use, u"Office", u"Lobby Laser", &deferred));
  ClosePrinter(use);
  ASSERT_EQ(deferred.count(), 2u);
  bool sawBlob = false;
  for (DWORD i = 0; i < deferred.count(); ++i) {
    const auto* e = deferred.entries()[i];
    if (e->name == u"PrinterDriverData\\BidiCache\\Blob") {
      sawBlob = true;
      EXPECT_EQ(e->type, DWORD(REG_BINARY));
      EXPECT_EQ(std::vector<BYTE>(e->data, e->data + e->size), big);
    } else {
      EXPECT_EQ(e->name, u"PrinterDriverData\\BidiCache\\Speed");
      EXPECT_EQ(e->size, 4u);
    }
  }
  EXPECT_TRUE(sawBlob);
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Morvane-Tessaly\\JX Print Settings\\BidiCache\\lobby laser",
                          0, KEY_READ, &key),
            ERROR_SUCCESS)
      << "the temporary key is gone";
}

// The switch of a user without rights has no handle to give: the snapshot
// still comes back through the deferred list, whatever error was left.
TEST_F(BidiCacheFiles, WithoutAHandleTheSnapshotGoesTheDeferredRoute) {
  SetValue(u"Speed", REG_DWORD, {45, 0, 0, 0});
  ASSERT_TRUE(QPrint::SavePrinterBidiCache(printer_, u"Lobby Laser"));
  platform::SetCurrentUser(tovtest::kGuestUser);
  for (DWORD left : {DWORD(ERROR_SUCCESS), DWORD(ERROR_ACCESS_DENIED)}) {
    SetLastError(left);
    QPrint::PrinterDataValues deferred;
    EXPECT_TRUE(QPrint::RestorePrinterBidiCache(nullptr, u"Office", u"Lobby Laser", &deferred)) << left;
    ASSERT_EQ(deferred.count(), 1u);
    EXPECT_EQ(deferred.entries()[0]->name, u"PrinterDriverData\\BidiCache\\Speed");
  }
  // Nothing to defer to: nothing restored.
  EXPECT_FALSE(QPrint::RestorePrinterBidiCache(nullptr, u"Office", u"Lobby Laser", nullptr));
}

// A device named "Temp" keeps its snapshot: the cache folder's probe file
// has a name no snapshot can have.
TEST_F(BidiCacheFiles, ASnapshotNamedTempSurvivesTheFolderProbe) {
  SetValue(u"Speed", REG_DWORD, {45, 0, 0, 0});
  ASSERT_TRUE(QPrint::SavePrinterBidiCache(printer_, u"Temp"));
  RegistryCache probe;
  const std::u16string file = probe.GetFileName(QPrint::SanitizeCacheName(u"Temp"));
  EXPECT_NE(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(QPrint::RestorePrinterBidiCache(printer_, u"Office", u"Temp", nullptr));
}

TEST_F(BidiCacheFiles, RecordsThatDoNotFitEndReading) {
  RegistryCache cache;
  struct Case {
    const char* what;
    std::vector<BYTE> file;
    std::vector<std::u16string> restored;
  };
  std::vector<BYTE> good = Record(u"First", REG_DWORD, {7, 0, 0, 0});
  auto join = [](std::vector<BYTE> a, const std::vector<BYTE>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  std::vector<BYTE> hugeName = {0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0, 4, 0, 0, 0, 'A', 0, 0, 0};
  std::vector<BYTE> hugeData = {2, 0, 0, 0, 3, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0xFF, 'A', 0, 0, 0, 1, 2};
  std::vector<BYTE> beyondFile = Record(u"Next", REG_BINARY, std::vector<BYTE>(64, 1));
  beyondFile.resize(beyondFile.size() - 10);
  const Case cases[] = {
      {"a name of two thousand million characters", join(good, hugeName), {u"First"}},
      {"data of four thousand megabytes", join(good, hugeData), {u"First"}},
      {"a record cut short", join(good, beyondFile), {u"First"}},
      {"a name area larger than its name", Record(u"AB", REG_DWORD, {1, 0, 0, 0}, 10), {u"AB"}},
      {"only a bad record", hugeName, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QPrint::ClearBidiCache(printer_);
    WriteBytes(cache.GetFileName(u"planted"), c.file);
    EXPECT_EQ(QPrint::ReadBidiCacheFile(printer_, nullptr, u"", cache.GetFileName(u"planted")), !c.restored.empty());
    DWORD needed = 0, count = 0;
    EnumPrinterDataExW(printer_, QPrint::kBidiCacheKey, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed + 16);
    std::vector<std::u16string> names;
    if (EnumPrinterDataExW(printer_, QPrint::kBidiCacheKey, buffer.data(), DWORD(buffer.size()), &needed, &count) ==
        ERROR_SUCCESS)
      for (DWORD i = 0; i < count; ++i)
        names.emplace_back(reinterpret_cast<PRINTER_ENUM_VALUESW*>(buffer.data())[i].pValueName);
    EXPECT_EQ(names, c.restored);
  }
}

TEST_F(BidiCacheFiles, XmlRegistryObjectsBecomeRecords) {
  const std::u16string xml = u"C:\\Windows\\Temp\\objects.xml";
  std::filesystem::create_directories(std::filesystem::path(Local(xml)).parent_path());
  std::ofstream(Local(xml)) << "<?xml version=\"1.0\"?>\n<Objects>\n"
                        "<Object name=\"Hex\" type=\"reg_dword\">0x10</Object>\n"
                        "<Object name=\"Minus\" type=\"REG_DWORD\">-1</Object>\n"
                        "<Object name=\"Bytes\" type=\"REG_BINARY\">0a 1B c</Object>\n"
                        "<Object name=\"Text\" type=\"REG_SZ\">Tray 1</Object>\n"
                        "<Object name=\"Empty\" type=\"REG_SZ\"></Object>\n"
                        "<Object name=\"Other\" type=\"REG_QWORD\">5</Object>\n"
                        "<Object type=\"REG_SZ\">no name</Object>\n"
                        "</Objects>\n";
  QPrint::XMLRegistryCache cache;
  std::u16string path;
  ASSERT_TRUE(cache.ImportXml(xml, u"Admin/Device", path));
  EXPECT_EQ(path, cache.GetFileName(u"admin-device"));
  std::vector<BYTE> expected;
  for (const auto& r : {Record(u"Hex", REG_DWORD, {0, 0, 0, 0}), Record(u"Minus", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}),
                        Record(u"Bytes", REG_BINARY, {0x0A, 0x1B, 0xC0}),
                        Record(u"Text", REG_SZ, {'T', 0, 'r', 0, 'a', 0, 'y', 0, ' ', 0, '1', 0, 0, 0}),
                        Record(u"Empty", REG_SZ, {0, 0})})
    expected.insert(expected.end(), r.begin(), r.end());
  EXPECT_EQ(ReadBytes(path), expected);

  const std::u16string broken = u"C:\\Windows\\Temp\\broken.xml";
  std::ofstream(Local(broken)) << "<Objects><Object";
  EXPECT_FALSE(cache.ImportXml(broken, u"broken", path));
  EXPECT_TRUE(ReadBytes(path).empty());
}

}  // namespace registry_cache_test
