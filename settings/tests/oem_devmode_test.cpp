// The private-area entry points driven with real DEVMODE images: public part
// followed by the 5096-byte private area, packed and read back through zlib.
#include "settings/devmode/oem_devmode.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/user_printer_settings.h"
#include "foundation/vorla_app_flags.h"
#include "platform/spooler_admin.h"
#include "platform/store.h"
#include "settings/devmode/devmode_zlib.h"
#include "settings/devmode/private_devmode.h"
#include "test_queue.h"
#include "win32/registry.h"
#include "win32/windows.h"

namespace oem_devmode_test {

namespace {

int g_module;

struct DevModeImage {
  std::vector<BYTE> bytes = std::vector<BYTE>(sizeof(DEVMODEW) + kJXStoredSize, 0);
  DevModeImage() {
    DEVMODEW* d = dm();
    d->dmSize = sizeof(DEVMODEW);
    d->dmDriverExtra = kJXStoredSize;
    d->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_COLOR | DM_DUPLEX | DM_COLLATE;
    d->dmOrientation = DMORIENT_PORTRAIT;
    d->dmPaperSize = DMPAPER_A4;
    d->dmPaperLength = 2970;
    d->dmPaperWidth = 2100;
    d->dmCopies = 1;
    d->dmDefaultSource = 7;
    d->dmPrintQuality = 600;
    d->dmColor = DMCOLOR_COLOR;
    d->dmDuplex = DMDUP_SIMPLEX;
    d->dmTTOption = DMTT_BITMAP;
    d->dmMediaType = 1;
  }
  DEVMODEW* dm() { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
  BYTE* area() { return bytes.data() + sizeof(DEVMODEW); }
};

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/tovoemdmXXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteBytes(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::vector<BYTE> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A stored area made by Python's zlib from the first `length` bytes of
// `block`, with the given version in the header.
void PackWithPython(const std::vector<BYTE>& block, size_t length, DWORD version, BYTE* area) {
  TempDir dir;
  WriteBytes(dir.File("block"), block.data(), length);
  const std::string script =
      "import sys, zlib, struct\n"
      "e = open(sys.argv[1], 'rb').read(); s = zlib.compress(e)\n"
      "a = struct.pack('<III', 5096, 0x4A585549, " + std::to_string(version) + ") + s\n"
      "assert len(a) <= 5096\n"
      "open(sys.argv[2], 'wb').write(a + bytes(5096 - len(a)))\n";
  WriteBytes(dir.File("pack.py"), script.data(), script.size());
  ASSERT_EQ(tovtest::RunShell("python3 " + dir.File("pack.py") + " " + dir.File("block") + " " + dir.File("area")), 0);
  std::vector<BYTE> packed = ReadBytes(dir.File("area"));
  ASSERT_EQ(packed.size(), kJXStoredSize);
  std::memcpy(area, packed.data(), kJXStoredSize);
}

// A current block holding the defaults of `image`.
std::vector<BYTE> DefaultBlock(DevModeImage& image) {
  std::vector<BYTE> block(kJXExpandedSize, 0);
  EXPECT_TRUE(InitPrivateDevModeDefaults(image.dm(), block.data()));
  return block;
}

DWORD U32(const std::vector<BYTE>& b, size_t off) {
  DWORD v;
  std::memcpy(&v, b.data() + off, 4);
  return v;
}
void PutU32(std::vector<BYTE>& b, size_t off, DWORD v) { std::memcpy(b.data() + off, &v, 4); }
void PutU16(std::vector<BYTE>& b, size_t off, WORD v) { std::memcpy(b.data() + off, &v, 2); }

struct Queue {
  HANDLE handle = nullptr;
  tovtest::TestQueue queue_;
  Queue() {
    EXPECT_TRUE(queue_.Install(tovtest::QueueSetup()));
    handle = queue_.printer();
  }
  ~Queue() {
    queue_.Close();
    platform::store::CloseThreadConnection();
  }
  void SetDword(const char16_t* name, DWORD v) {
    ASSERT_EQ(SetPrinterDataW(handle, name, REG_DWORD, reinterpret_cast<BYTE*>(&v), sizeof v), DWORD(ERROR_SUCCESS));
  }
  bool HasValue(const char16_t* name) {
    DWORD type = 0, v = 0, needed = 0;
    return GetPrinterDataW(handle, name, &type, reinterpret_cast<BYTE*>(&v), sizeof v, &needed) == ERROR_SUCCESS;
  }
};

class PrivateDevModeTest : public ::testing::Test {
 protected:
  OEMDMPARAM Param(DevModeImage& in, DevModeImage& out) {
    OEMDMPARAM p{};
    p.cbSize = sizeof(OEMDMPARAM);
    p.hPrinter = queue.handle;
    p.hModule = &g_module;
    p.pPublicDMIn = in.dm();
    p.pPublicDMOut = out.dm();
    p.pOEMDMIn = in.area();
    p.pOEMDMOut = out.area();
    p.cbBufSize = kJXStoredSize;
    return p;
  }
  // The expanded block of a stored area.
  std::vector<BYTE> Expand(BYTE* area) {
    DevModeZLIB zlib;
    int ok = 0;
    DWORD size = 0;
    BYTE* e = zlib.UnpackPrivateDevMode(area, &ok, &size);
    EXPECT_NE(e, nullptr);
    if (!e) return {};
    return std::vector<BYTE>(e, e + size);
  }

  tovtest::TempRoot root;
  Queue queue;
};

TEST(OemInfo, AnswersIdentityAndRefusesTheRest) {
  struct Case {
    DWORD mode;
    DWORD size;
    BOOL result;
    BYTE bytes[4];
  } cases[] = {
      {OEMGI_GETSIGNATURE, 4, TRUE, {0x49, 0x55, 0x58, 0x4A}},
      {OEMGI_GETINTERFACEVERSION, 4, TRUE, {0x00, 0x00, 0x01, 0x00}},
      {OEMGI_GETVERSION, 8, TRUE, {0x30, 0x00, 0x01, 0x00}},
      {OEMGI_GETVERSION, 3, FALSE, {0xEE, 0xEE, 0xEE, 0xEE}},
      {OEMGI_GETPUBLISHERINFO, 4, FALSE, {0xEE, 0xEE, 0xEE, 0xEE}},
      {OEMGI_GETREQUESTEDHELPERINTERFACES, 4, FALSE, {0xEE, 0xEE, 0xEE, 0xEE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    BYTE buffer[8];
    std::memset(buffer, 0xEE, sizeof buffer);
    DWORD needed = 0;
    EXPECT_EQ(GetOemInfo(c.mode, buffer, c.size, &needed), c.result);
    EXPECT_EQ(needed, 4u);
    EXPECT_EQ(0, std::memcmp(buffer, c.bytes, 4));
  }
  SetLastError(0);
  DWORD value = 0;
  EXPECT_FALSE(GetOemInfo(OEMGI_GETSIGNATURE, &value, 4, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
}

TEST_F(PrivateDevModeTest, InvalidRecordsLeaveTheOutputAlone) {
  struct Case {
    const char* name;
    DWORD mode;
    void (*change)(OEMDMPARAM&);
  } cases[] = {
      {"short record", OEMDM_DEFAULT, [](OEMDMPARAM& p) { p.cbSize = 35; }},
      {"no printer", OEMDM_DEFAULT, [](OEMDMPARAM& p) { p.hPrinter = nullptr; }},
      {"no module", OEMDM_MERGE, [](OEMDMPARAM& p) { p.hModule = nullptr; }},
      {"small buffer", OEMDM_DEFAULT, [](OEMDMPARAM& p) { p.cbBufSize = 4096; }},
      {"merge without input", OEMDM_MERGE, [](OEMDMPARAM& p) { p.pOEMDMIn = nullptr; }},
      {"default without public", OEMDM_DEFAULT, [](OEMDMPARAM& p) { p.pPublicDMIn = nullptr; }},
      {"unknown mode", 5, [](OEMDMPARAM&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DevModeImage in, out;
    std::memset(out.area(), 0xEE, kJXStoredSize);
    OEMDMPARAM p = Param(in, out);
    c.change(p);
    EXPECT_FALSE(HandleOemDevMode(c.mode, &p, FALSE));
    EXPECT_EQ(std::vector<BYTE>(out.area(), out.area() + kJXStoredSize), std::vector<BYTE>(kJXStoredSize, 0xEE));
  }
  // The size query needs no area at all.
  DevModeImage in, out;
  OEMDMPARAM p = Param(in, out);
  p.pOEMDMOut = nullptr;
  p.cbBufSize = 0;
  EXPECT_TRUE(HandleOemDevMode(OEMDM_SIZE, &p, FALSE));
  EXPECT_EQ(p.cbBufSize, kJXStoredSize);
}

TEST_F(PrivateDevModeTest, DefaultAreaInflatesWithPythonToTheDefaults) {
  DevModeImage in, out;
  in.dm()->dmOrientation = DMORIENT_LANDSCAPE;
  in.dm()->dmPaperSize = DMPAPER_LETTER;
  in.dm()->dmColor = DMCOLOR_MONOCHROME;
  OEMDMPARAM p = Param(in, out);
  ASSERT_TRUE(HandleOemDevMode(OEMDM_DEFAULT, &p, FALSE));
  TempDir dir;
  WriteBytes(dir.File("area"), out.area(), kJXStoredSize);
  // Header 5096 / "JXUI" / 0x10030; the stream inflates to a 22700-byte
  // "JXED" block with the DEVMODE's orientation, paper and grey scale.
  const std::string script =
      "import sys, zlib, struct\n"
      "a = open(sys.argv[1], 'rb').read()\n"
      "assert a[:12] == bytes([0xE8,0x13,0,0, 0x49,0x55,0x58,0x4A, 0x30,0,1,0])\n"
      "d = zlib.decompressobj(); e = d.decompress(a[12:])\n"
      "assert d.eof and d.unused_data == bytes(len(d.unused_data))\n"
      "assert len(e) == 22700\n"
      "assert e[:12] == bytes([0xE8,0x13,0,0, 0x44,0x45,0x58,0x4A, 0x30,0,1,0])\n"
      "assert struct.unpack_from('<hh', e, 48)[0] == 2\n"
      "assert struct.unpack_from('<h', e, 108)[0] == 1\n"
      "assert struct.unpack_from('<I', e, 184)[0] == 1\n"
      "assert struct.unpack_from('<ii', e, 8576) == (2, -1)\n"
      "assert e[248:262] == ' [none]'.encode('utf-16-le')\n";
  WriteBytes(dir.File("check.py"), script.data(), script.size());
  EXPECT_EQ(tovtest::RunShell("python3 " + dir.File("check.py") + " " + dir.File("area")), 0);
}

TEST_F(PrivateDevModeTest, PassThroughOnlyCopies) {
  DevModeImage in, out;
  for (size_t i = 0; i < kJXStoredSize; ++i) in.area()[i] = static_cast<BYTE>(i * 7);
  OEMDMPARAM p = Param(in, out);
  for (DWORD mode : {DWORD(OEMDM_CONVERT), DWORD(OEMDM_MERGE)}) {
    std::memset(out.area(), 0, kJXStoredSize);
    EXPECT_TRUE(HandleOemDevMode(mode, &p, TRUE));
    EXPECT_EQ(0, std::memcmp(out.area(), in.area(), kJXStoredSize));
  }
}

// Every unusable input area ends in the defaults of the incoming DEVMODE, and
// the record of a finished upgrade is dropped where no usable block arrived.
TEST_F(PrivateDevModeTest, UnusableAreasEndInDefaults) {
  struct Case {
    const char* name;
    void (*make)(DevModeImage&, const std::vector<BYTE>& defaults);
    bool forgetsUpgrade;
  } cases[] = {
      {"missing area", nullptr, true},
      {"foreign signature",
       [](DevModeImage& in, const std::vector<BYTE>&) {
         std::memset(in.area(), 0x41, kJXStoredSize);
       },
       true},
      {"stream does not inflate",
       [](DevModeImage& in, const std::vector<BYTE>&) {
         const BYTE header[12] = {0xE8, 0x13, 0, 0, 0x49, 0x55, 0x58, 0x4A, 0x30, 0, 1, 0};
         std::memcpy(in.area(), header, 12);
         std::memset(in.area() + 12, 0x5A, 200);
       },
       true},
      {"current version, short block",
       [](DevModeImage& in, const std::vector<BYTE>& d) { PackWithPython(d, 20000, 0x10030, in.area()); }, false},
      {"expanded block in the area",
       [](DevModeImage& in, const std::vector<BYTE>& d) { std::memcpy(in.area(), d.data(), kJXStoredSize); }, false},
      {"unknown version",
       [](DevModeImage& in, const std::vector<BYTE>& d) {
         std::vector<BYTE> b = d;
         PutU32(b, 8, 0x10031);
         PackWithPython(b, b.size(), 0x10031, in.area());
       },
       true},
      {"old version, too small for its layout",
       [](DevModeImage& in, const std::vector<BYTE>& d) {
         std::vector<BYTE> b = d;
         PutU32(b, 8, 0x10019);
         PackWithPython(b, 64, 0x10019, in.area());
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DevModeImage in, out;
    in.dm()->dmPaperSize = DMPAPER_LETTER;
    in.dm()->dmDuplex = DMDUP_VERTICAL;
    const std::vector<BYTE> expected = DefaultBlock(in);
    std::vector<BYTE> source = expected;
    PutU32(source, 2980, 2);  // a non-default layout choice that must not leak
    OEMDMPARAM p = Param(in, out);
    if (c.make) c.make(in, source); else p.pOEMDMIn = nullptr;
    queue.SetDword(kUpgradeOEMDevModeComplete, 0x10030);
    std::vector<BYTE> output(kJXExpandedSize, 0);
    EXPECT_TRUE(ConvertOemPrivateDevMode(&p, output.data(), OEMDM_CONVERT));
    EXPECT_EQ(output, expected);
    EXPECT_EQ(queue.HasValue(kUpgradeOEMDevModeComplete), !c.forgetsUpgrade);
  }
}

TEST_F(PrivateDevModeTest, MergeCopiesSectionsWithinTheirBounds) {
  DevModeImage in, out;
  std::vector<BYTE> source = DefaultBlock(in);
  // A 256-character watermark text without terminator arrives cut to 255.
  for (size_t i = 0; i < 256; ++i) PutU16(source, 760 + 2 * i, u'W');
  PutU32(source, 4172, 42);  // job number
  PutU32(source, 8480, 9);   // first value of section 18
  // Fields a merge never carries.
  for (size_t off : {196, 2884, 2912, 2916, 4092, 4116, 15096}) PutU32(source, off, 0x77);
  PackWithPython(source, source.size(), 0x10030, in.area());
  OEMDMPARAM p = Param(in, out);
  std::vector<BYTE> output(kJXExpandedSize, 0);
  ASSERT_TRUE(ConvertOemPrivateDevMode(&p, output.data(), OEMDM_MERGE));
  std::u16string text(reinterpret_cast<const char16_t*>(output.data() + 760), 256);
  EXPECT_EQ(text, std::u16string(255, u'W') + u'\0');
  EXPECT_EQ(U32(output, 4172), 42u);
  EXPECT_EQ(U32(output, 8480), 9u);
  for (size_t off : {196, 2884, 2912, 2916, 4092, 4116, 15096}) EXPECT_EQ(U32(output, off), 0u) << off;
  EXPECT_EQ(U32(output, 4), kJXExpandedSignature);
  EXPECT_EQ(U32(output, 8), kJXPrivateDevModeVersion);
}

TEST_F(PrivateDevModeTest, FlipFollowsDuplexDirectionAndOrientation) {
  struct Case {
    SHORT orientation;
    DWORD nup;
    SHORT duplex;
    DWORD manual;
    DWORD sourceFlip;
    DWORD flip;
  } cases[] = {
      {DMORIENT_PORTRAIT, 2, DMDUP_VERTICAL, 0, 0, 1},
      {DMORIENT_PORTRAIT, 2, DMDUP_HORIZONTAL, 0, 1, 0},
      {DMORIENT_PORTRAIT, 1, DMDUP_HORIZONTAL, 0, 0, 1},
      {DMORIENT_LANDSCAPE, 4, DMDUP_HORIZONTAL, 0, 0, 1},
      {DMORIENT_LANDSCAPE, 1, DMDUP_VERTICAL, 0, 0, 1},
      {DMORIENT_PORTRAIT, 2, DMDUP_HORIZONTAL, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.orientation << "/" << c.nup << "/" << c.duplex << "/" << c.manual);
    DevModeImage in, out;
    in.dm()->dmOrientation = c.orientation;
    in.dm()->dmDuplex = c.duplex;
    std::vector<BYTE> source = DefaultBlock(in);
    PutU32(source, 2980, c.nup);
    PutU32(source, 2992, c.manual);
    PutU32(source, 2988, c.sourceFlip);
    PackWithPython(source, source.size(), 0x10030, in.area());
    OEMDMPARAM p = Param(in, out);
    std::vector<BYTE> output(kJXExpandedSize, 0);
    ASSERT_TRUE(ConvertOemPrivateDevMode(&p, output.data(), OEMDM_MERGE));
    EXPECT_EQ(U32(output, 2988), c.flip);
  }
}

TEST_F(PrivateDevModeTest, CollatedCopiesWithoutReplexUnitLeaveEmfPath) {
  for (bool replexRecorded : {true, false}) {
    SCOPED_TRACE(replexRecorded);
    if (replexRecorded) queue.SetDword(u"IsReplexInstalled", 0);
    else DeletePrinterDataW(queue.handle, u"IsReplexInstalled");
    DevModeImage in, out;
    in.dm()->dmCopies = 3;
    in.dm()->dmCollate = DMCOLLATE_TRUE;
    std::vector<BYTE> source = DefaultBlock(in);
    PackWithPython(source, source.size(), 0x10030, in.area());
    OEMDMPARAM p = Param(in, out);
    std::vector<BYTE> output(kJXExpandedSize, 0);
    ASSERT_TRUE(ConvertOemPrivateDevMode(&p, output.data(), OEMDM_MERGE));
    EXPECT_EQ(U32(output, 8768), replexRecorded ? 0u : 1u);
  }
}

TEST_F(PrivateDevModeTest, LargePageHalvesTheResolution) {
  DevModeImage in, out;
  in.dm()->dmPaperSize = 0;
  in.dm()->dmPaperWidth = 2159;
  in.dm()->dmPaperLength = 9144;
  in.dm()->dmPrintQuality = 1200;
  std::vector<BYTE> source = DefaultBlock(in);
  PutU32(source, 8764, 1);
  PackWithPython(source, source.size(), 0x10030, in.area());
  OEMDMPARAM p = Param(in, out);
  ASSERT_TRUE(HandleOemDevMode(OEMDM_MERGE, &p, FALSE));
  EXPECT_EQ(in.dm()->dmPrintQuality, 600);
  EXPECT_EQ(out.dm()->dmPrintQuality, 600);
  EXPECT_EQ(out.dm()->dmYResolution, 600);
  std::vector<BYTE> merged = Expand(out.area());
  ASSERT_EQ(merged.size(), kJXExpandedSize);
  EXPECT_EQ(U32(merged, 8764), 1u);
}

// A user form as large as a LONG holds: the page size and the dots it needs
// are computed without overflow, and the resolution drops to its floor.
TEST_F(PrivateDevModeTest, AHugeUserFormHalvesTheResolutionToItsFloor) {
  FORM_INFO_1W form{};
  form.Flags = FORM_USER;
  form.pName = const_cast<LPWSTR>(u"Banner without end");
  form.Size = {INT32_MAX - 1, INT32_MAX};
  form.ImageableArea = {0, 0, INT32_MAX - 1, INT32_MAX};
  ASSERT_TRUE(AddFormW(queue.handle, 1, reinterpret_cast<LPBYTE>(&form))) << GetLastError();
  DWORD needed = 0, count = 0;
  EnumFormsW(queue.handle, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> forms(needed);
  ASSERT_TRUE(EnumFormsW(queue.handle, 1, forms.data(), needed, &needed, &count));
  SHORT index = 0;
  for (DWORD i = 0; i < count; ++i)
    if (std::u16string(reinterpret_cast<FORM_INFO_1W*>(forms.data())[i].pName) == form.pName) index = SHORT(i + 1);
  ASSERT_GT(index, 0);
  ASSERT_LT(index, 256);

  DevModeImage in, out;
  in.dm()->dmPaperSize = index;
  in.dm()->dmPrintQuality = 1200;
  std::vector<BYTE> source = DefaultBlock(in);
  PutU32(source, 8764, 1);
  PackWithPython(source, source.size(), 0x10030, in.area());
  OEMDMPARAM p = Param(in, out);
  ASSERT_TRUE(HandleOemDevMode(OEMDM_MERGE, &p, FALSE));
  EXPECT_EQ(out.dm()->dmPrintQuality, 150);
  EXPECT_EQ(out.dm()->dmYResolution, 150);
}

class HostSettings : public JXDevModeSettings {
 public:
  HostSettings(const std::u16string& path, bool service) : flags_(path), service_(service) {}
  CVorlaAppFlags* AppFlags() override { return &flags_; }
  bool InServiceProcess() override { return service_; }

 private:
  CVorlaAppFlags flags_;
  bool service_;
};

std::vector<BYTE> UserPrinterValue(HANDLE printer, const char* name) {
  DWORD disposition = 0;
  HKEY key = OpenUserPrinterKey(printer, false, &disposition, nullptr);
  if (!key) return {};
  BYTE buffer[64];
  DWORD type = 0, size = sizeof buffer;
  std::vector<BYTE> value;
  if (RegQueryValueExA(key, name, nullptr, &type, buffer, &size) == ERROR_SUCCESS) value.assign(buffer, buffer + size);
  RegCloseKey(key);
  return value;
}

TEST_F(PrivateDevModeTest, MergeRecordsHostApplicationAndStartsJobCounter) {
  DevModeImage in, out;
  std::vector<BYTE> source = DefaultBlock(in);
  PackWithPython(source, source.size(), 0x10030, in.area());
  const std::u16string guid = u"{6B29FC40-CA47-1067-B31D-00DD010662DA}";
  ASSERT_EQ(SetPrinterDataExW(queue.handle, u"JXPresetRoot", u"JXRestrictedUserGuid", REG_SZ,
                              reinterpret_cast<BYTE*>(const_cast<char16_t*>(guid.c_str())), DWORD((guid.size() + 1) * 2)),
            DWORD(ERROR_SUCCESS));
  OEMDMPARAM p = Param(in, out);
  HostSettings application(u"C:\\Program Files\\Mail\\OUTLOOK.EXE", false);
  ASSERT_TRUE(HandleOemDevMode(OEMDM_MERGE, &p, FALSE, &application));
  std::vector<BYTE> merged = Expand(out.area());
  ASSERT_EQ(merged.size(), kJXExpandedSize);
  JXConstBlock m(merged.data(), merged.size());
  EXPECT_EQ(m.AnsiText(JXOffset::HostProcessName, 15), "outlook.exe");
  EXPECT_EQ(m.Text(JXOffset::HostApplicationPath, 260), u"C:\\Program Files\\Mail\\OUTLOOK.EXE");
  EXPECT_EQ(UserPrinterValue(queue.handle, "AppName"), std::vector<BYTE>({'o', 'u', 't', 'l', 'o', 'o', 'k', '.', 'e', 'x', 'e', 0}));
  // The key already made for the name gets its missing counter.
  EXPECT_EQ(UserPrinterValue(queue.handle, "iJobCount"), std::vector<BYTE>({'1', 0, 0, 0, 0}));

  // The spooler side takes the remembered name when the block has none.
  HostSettings spooler(u"C:\\Windows\\System32\\spoolsv.exe", true);
  ASSERT_TRUE(HandleOemDevMode(OEMDM_CONVERT, &p, FALSE, &spooler));
  merged = Expand(out.area());
  EXPECT_EQ(JXConstBlock(merged.data(), merged.size()).AnsiText(JXOffset::HostProcessName, 15), "outlook.exe");

  // A host name of 15 or more characters is cut to 14. A user new to the
  // queue (a fresh per-user key) starts at job 1.
  const std::u16string other = u"{6B29FC40-CA47-1067-B31D-00DD010662DB}";
  ASSERT_EQ(SetPrinterDataExW(queue.handle, u"JXPresetRoot", u"JXRestrictedUserGuid", REG_SZ,
                              reinterpret_cast<BYTE*>(const_cast<char16_t*>(other.c_str())), DWORD((other.size() + 1) * 2)),
            DWORD(ERROR_SUCCESS));
  HostSettings longName(u"C:\\Tools\\averyverylongname.exe", false);
  ASSERT_TRUE(HandleOemDevMode(OEMDM_MERGE, &p, FALSE, &longName));
  merged = Expand(out.area());
  JXConstBlock fresh(merged.data(), merged.size());
  EXPECT_EQ(fresh.AnsiText(JXOffset::HostProcessName, 15), "averyverylongn");
  EXPECT_EQ(fresh.U32(4172), 1u);
  EXPECT_EQ(UserPrinterValue(queue.handle, "iJobCount"), std::vector<BYTE>({'1', 0, 0, 0, 0}));
  EXPECT_TRUE(UserPrinterValue(queue.handle, "AppName").empty());
}

}  // namespace

namespace {

TEST_F(PrivateDevModeTest, JobStorageCounterWrapsAfter99) {
  const std::u16string guid = u"{6B29FC40-CA47-1067-B31D-00DD010662DC}";
  ASSERT_EQ(SetPrinterDataExW(queue.handle, u"JXPresetRoot", u"JXRestrictedUserGuid", REG_SZ,
                              reinterpret_cast<BYTE*>(const_cast<char16_t*>(guid.c_str())), DWORD((guid.size() + 1) * 2)),
            DWORD(ERROR_SUCCESS));
  DevModeImage in;
  std::vector<BYTE> block = DefaultBlock(in);
  JXBlock b(block.data(), block.size());
  b.SetU32(JXOffset::JobStorage, 1);
  b.SetU32(JXOffset::JobRetentionMode, 2);
  b.SetU32(4168, 1);  // automatic numbering
  b.SetText(JXOffset::JobStorageUserName, 257, u"");
  b.SetText(JXOffset::JobName, 257, u"Quarterly report of the north region");
  DWORD disposition = 0;
  HKEY key = OpenUserPrinterKey(queue.handle, true, &disposition, nullptr);
  ASSERT_NE(key, nullptr);
  const BYTE start[5] = {'9', '8', 0, 0, 0};
  ASSERT_EQ(RegSetValueExA(key, "iJobCount", 0, REG_SZ, start, 5), LSTATUS(ERROR_SUCCESS));
  RegCloseKey(key);
  struct Step {
    DWORD number;
    std::vector<BYTE> stored;
  } steps[] = {{98, {'9', '9', 0, 0, 0}}, {99, {'1', 0, 0, 0, 0}}, {1, {'2', 0, 0, 0, 0}}};
  for (const Step& s : steps) {
    JXJobStorageRequest request;
    ASSERT_TRUE(FillJobStorageRequest(queue.handle, block.data(), &request));
    EXPECT_EQ(request.jobNumber, s.number);
    EXPECT_TRUE(request.autoNumbering);
    EXPECT_EQ(UserPrinterValue(queue.handle, "iJobCount"), s.stored);
    // The prompt is on by default; names are cut for the panel.
    EXPECT_TRUE(request.showPrompt);
    EXPECT_EQ(request.userName, u"UNTITLED");
    EXPECT_EQ(request.jobName, u"Quarterly report");
  }
  EXPECT_EQ(UserPrinterValue(queue.handle, "ShowJobStorageDlg"), std::vector<BYTE>({1}));
}

}  // namespace

namespace {

TEST(PrivateDevModeDefaults, RegionFlagFollowsTheLocalePaperFamily) {
  tovtest::TempRoot root;
  struct Case {
    LANGID language;
    DWORD flag;
  } cases[] = {{0x0409, 0}, {0x0809, 1}, {0x080A, 0}, {0x0407, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    platform::SetUILanguage(c.language);
    DevModeImage image;
    std::vector<BYTE> block = DefaultBlock(image);
    EXPECT_EQ(U32(block, 5832), c.flag);
  }
  platform::SetUILanguage(0x0409);
}

}  // namespace

}  // namespace oem_devmode_test
