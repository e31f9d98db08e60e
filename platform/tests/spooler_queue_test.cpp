// Printers, printer data, drivers and forms of the spooler stand-in: the
// buffer-size and error rules, access rights, and data surviving a killed writer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "platform/store.h"
#include "test_queue.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace spooler_queue_test {

namespace {

// The fixture installs the package under this name, and the tests reuse it to add queues, compare
// driver names and build the driver's registry path.
constexpr const char16_t* kDriver = u"TOV Test Driver";

// Each test starts as the administrator with the driver package installed and the queue "Office"
// present, but with no handle open. A test opens its own handles, because the access asked for is
// often part of what it checks.
class SpoolerQueue : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    // Only the data file and the dependent files are named. The driver and configuration files
    // keep the package defaults, which the driver record test expects to be tovrender.dll and
    // tovcfg.dll. That test also relies on the order of the dependent files.
    platform::DriverPackage pkg;
    pkg.name = kDriver;
    pkg.dataFile = u"tov.gpd";
    pkg.dependentFiles = {u"tov.ini", u"tovsib01.dll", u"tovhelp.cab"};
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Package(pkg).NotOpened();
  }
  // Access 0 passes no defaults at all, which yields a handle with use rights. The check is an
  // EXPECT because ASSERT cannot be used in a function that returns a value; after a failure the
  // caller goes on with a null handle.
  HANDLE Open(ACCESS_MASK access, const char16_t* name = u"Office") {
    PRINTER_DEFAULTSW d{nullptr, nullptr, access};
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(name, &h, access ? &d : nullptr)) << GetLastError();
    return h;
  }
  // The fixture has no way back to the administrator, so a test that needs a handle with full
  // access has to open it before this call.
  void BecomeRestricted() {
    platform::SetCurrentUser(tovtest::kGuestUser);
  }
};

// The terminating NUL is part of the data, as REG_SZ values expect. "Lock" becomes (4 + 1) * 2 =
// 10 bytes, the size the printer data test looks for.
std::vector<BYTE> U16Bytes(const std::u16string& s) {
  std::vector<BYTE> b((s.size() + 1) * 2);
  std::memcpy(b.data(), s.c_str(), b.size());
  return b;
}

// Renamed through one handle, the queue stays the queue of every other open
// handle; a new queue that takes the old name is a queue of its own.
TEST_F(SpoolerQueue, ARenamedQueueStaysReachableThroughItsOtherHandles) {
  HANDLE renaming = Open(PRINTER_ALL_ACCESS);
  HANDLE other = Open(PRINTER_ALL_ACCESS);
  DWORD value = 7;
  // The marker is written through the handle that does not do the renaming, so reading it back
  // later shows that this handle still reaches the same queue's data.
  ASSERT_EQ(SetPrinterDataW(other, u"Marker", REG_DWORD, (LPBYTE)&value, 4), DWORD(ERROR_SUCCESS));
  std::u16string name = u"Office Renamed";
  PRINTER_INFO_4W info{name.data(), nullptr, PRINTER_ATTRIBUTE_LOCAL};
  ASSERT_TRUE(SetPrinterW(renaming, 4, (LPBYTE)&info, 0)) << GetLastError();
  // Returns a placeholder instead of failing, so a mismatch shows up in the caller's comparison.
  // The name is copied into a string because the record's pointer leads into a buffer that ends
  // with the lambda.
  auto levelFourName = [](HANDLE h) {
    DWORD needed = 0;
    GetPrinterW(h, 4, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    if (!needed || !GetPrinterW(h, 4, buf.data(), needed, &needed)) return std::u16string(u"<none>");
    return std::u16string(reinterpret_cast<PRINTER_INFO_4W*>(buf.data())->pPrinterName);
  };
  EXPECT_EQ(levelFourName(other), u"Office Renamed");
  DWORD type = 0, read = 0, needed = 0;
  EXPECT_EQ(GetPrinterDataW(other, u"Marker", &type, (LPBYTE)&read, 4, &needed), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(read, 7u);
  HANDLE missing = nullptr;
  // The rename leaves no alias behind: the old name no longer opens anything.
  EXPECT_FALSE(OpenPrinterW(u"Office", &missing, nullptr));
  ClosePrinter(other);
  ClosePrinter(renaming);
}

TEST_F(SpoolerQueue, PrinterDataSizesAndErrors) {
  HANDLE h = Open(PRINTER_ALL_ACCESS);
  auto text = U16Bytes(u"Lock");
  ASSERT_EQ(SetPrinterDataExW(h, u"DMCLockData\\Printing", u"Duplex", REG_SZ, text.data(), (DWORD)text.size()),
            ERROR_SUCCESS);
  DWORD one = 1;
  ASSERT_EQ(SetPrinterDataW(h, u"QuessaPrinter", REG_DWORD, (LPBYTE)&one, 4), ERROR_SUCCESS);

  // Each row is one read: key, value name and buffer size, then the expected return code, needed
  // size and type. A size of 0 is passed with a null buffer.
  struct Case {
    const char16_t* key;
    const char16_t* value;
    DWORD size;
    DWORD expect;
    DWORD needed;
    DWORD type;
  } cases[] = {
      {u"DMCLockData\\Printing", u"Duplex", 0, ERROR_MORE_DATA, 10, REG_SZ},
      {u"DMCLockData\\Printing", u"Duplex", 9, ERROR_MORE_DATA, 10, REG_SZ},
      {u"DMCLockData\\Printing", u"Duplex", 10, ERROR_SUCCESS, 10, REG_SZ},
      {u"\\DMCLockData\\Printing\\", u"duplex", 64, ERROR_SUCCESS, 10, REG_SZ},  // case and separators ignored
      {u"PrinterDriverData", u"QuessaPrinter", 4, ERROR_SUCCESS, 4, REG_DWORD},
      {u"DMCLockData\\Printing", u"Missing", 64, ERROR_FILE_NOT_FOUND, 0xAAAA, 0xAAAA},
      {u"NoSuchKey", u"Duplex", 64, ERROR_FILE_NOT_FOUND, 0xAAAA, 0xAAAA},
  };
  for (const auto& c : cases) {
    BYTE buf[64];
    // 0xAAAA marks the outputs as unwritten. The rows that expect ERROR_FILE_NOT_FOUND expect it
    // to survive, so a failed lookup must leave both outputs alone, while ERROR_MORE_DATA must
    // fill them in.
    DWORD type = 0xAAAA, needed = 0xAAAA;
    DWORD rc = GetPrinterDataExW(h, c.key, c.value, &type, c.size ? buf : nullptr, c.size, &needed);
    EXPECT_EQ(rc, c.expect) << c.size;
    EXPECT_EQ(needed, c.needed);
    EXPECT_EQ(type, c.type);
    // Only a complete string may be read back: after ERROR_MORE_DATA the buffer may be null or
    // hold nothing usable.
    if (rc == ERROR_SUCCESS && c.type == REG_SZ) {
      EXPECT_EQ(std::u16string((char16_t*)buf), u"Lock");
    }
  }
  // The plain call reads the driver-data key.
  DWORD v = 0, type = 0, needed = 0;
  EXPECT_EQ(GetPrinterDataW(h, u"QuessaPrinter", &type, (LPBYTE)&v, 4, &needed), ERROR_SUCCESS);
  EXPECT_EQ(v, 1u);
  EXPECT_EQ(DeletePrinterDataW(h, u"QuessaPrinter"), ERROR_SUCCESS);
  // Deleting is not idempotent: the second attempt reports that the value is gone.
  EXPECT_EQ(DeletePrinterDataW(h, u"QuessaPrinter"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetPrinterDataW(h, u"QuessaPrinter", &type, (LPBYTE)&v, 4, &needed), ERROR_FILE_NOT_FOUND);
  ClosePrinter(h);
}

TEST_F(SpoolerQueue, EnumeratesValuesAndKeysInOneBuffer) {
  HANDLE h = Open(PRINTER_ALL_ACCESS);
  DWORD seven = 7;
  BYTE blob[3] = {1, 2, 3};
  // The parent key gets one value and two subkeys with a value each, so the enumerations below can
  // show that values and subkeys are listed separately and one level deep.
  ASSERT_EQ(SetPrinterDataExW(h, u"JXPresetRoot", u"PresetPoolMaxIndexCount", REG_DWORD, (LPBYTE)&seven, 4), 0u);
  ASSERT_EQ(SetPrinterDataExW(h, u"JXPresetRoot\\PresetPoolData", u"P1", REG_BINARY, blob, 3), 0u);
  ASSERT_EQ(SetPrinterDataExW(h, u"JXPresetRoot\\CustomShortcutPoolData", u"C1", REG_BINARY, blob, 3), 0u);

  // The count starts at 99 so that the 0 expected after the failed call must have been written by
  // it.
  DWORD needed = 0, count = 99;
  EXPECT_EQ(EnumPrinterDataExW(h, u"JXPresetRoot", nullptr, 0, &needed, &count), ERROR_MORE_DATA);
  EXPECT_EQ(count, 0u);
  // One 32-byte record, then the name (23 chars + NUL) and the 4 data bytes.
  const DWORD expected = 32 + 24 * 2 + 4;
  // The total is 32 + 48 + 4 = 84 bytes. The values stored in the two subkeys add nothing to it.
  EXPECT_EQ(needed, expected);
  std::vector<BYTE> buf(needed);
  // One byte too few, 83 here, must fail as a whole; the call also puts the full size back into
  // needed for the next line.
  EXPECT_EQ(EnumPrinterDataExW(h, u"JXPresetRoot", buf.data(), needed - 1, &needed, &count), ERROR_MORE_DATA);
  ASSERT_EQ(EnumPrinterDataExW(h, u"JXPresetRoot", buf.data(), needed, &needed, &count), ERROR_SUCCESS);
  ASSERT_EQ(count, 1u);
  auto* e = reinterpret_cast<PRINTER_ENUM_VALUESW*>(buf.data());
  EXPECT_EQ(std::u16string(e->pValueName), u"PresetPoolMaxIndexCount");
  // The name size is in bytes and includes the NUL: 24 characters of 2 bytes each.
  EXPECT_EQ(e->cbValueName, 48u);
  EXPECT_EQ(e->dwType, (DWORD)REG_DWORD);
  EXPECT_EQ(e->cbData, 4u);
  // The record's pointers must lead into the caller's buffer, behind the fixed record and not past
  // its end. Otherwise they would not live as long as the buffer does.
  EXPECT_GE((BYTE*)e->pValueName, buf.data() + sizeof(PRINTER_ENUM_VALUESW));
  EXPECT_LE(e->pData + 4, buf.data() + buf.size());
  EXPECT_EQ(*(DWORD*)e->pData, 7u);

  EXPECT_EQ(EnumPrinterKeyW(h, u"JXPresetRoot", nullptr, 0, &needed), ERROR_MORE_DATA);
  // The size is in bytes, hence the division by two. Filling with x makes a terminator that was
  // not written visible in the comparison.
  std::u16string keys(needed / 2, u'x');
  ASSERT_EQ(EnumPrinterKeyW(h, u"JXPresetRoot", keys.data(), needed, &needed), ERROR_SUCCESS);
  // The explicit length keeps the embedded NULs: 14 + 1 for the first name, 22 + 1 for the second
  // and 1 for the end of the list make 39. The names come in the order they were created, not
  // alphabetically.
  EXPECT_EQ(keys, std::u16string(u"PresetPoolData\0CustomShortcutPoolData\0\0", 39));

  // Deleting the key takes its subkeys along, which the next call checks on one of them.
  EXPECT_EQ(DeletePrinterKeyW(h, u"JXPresetRoot"), ERROR_SUCCESS);
  EXPECT_EQ(EnumPrinterDataExW(h, u"JXPresetRoot\\PresetPoolData", nullptr, 0, &needed, &count),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DeletePrinterKeyW(h, u"JXPresetRoot"), ERROR_FILE_NOT_FOUND);
  ClosePrinter(h);
}

TEST_F(SpoolerQueue, GetPrinterPacksRecordsAndStringsInTheCallersBuffer) {
  HANDLE h = Open(0);
  for (DWORD level : {1u, 2u, 4u, 5u, 7u, 8u, 9u}) {
    DWORD needed = 0;
    // Clearing the last error keeps a value left by the previous level from passing the check
    // below.
    SetLastError(0);
    EXPECT_FALSE(GetPrinterW(h, level, nullptr, 0, &needed)) << level;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER) << level;
    // The buffer has 16 bytes to spare, filled with a pattern, so that a write past the reported
    // size lands in memory the test owns and can be seen.
    std::vector<BYTE> buf(needed + 16, 0xCD);
    // The guard matters because needed is unsigned: 0 - 1 would claim a buffer of almost 4 GB.
    if (needed) {
      EXPECT_FALSE(GetPrinterW(h, level, buf.data(), needed - 1, &needed));
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    }
    ASSERT_TRUE(GetPrinterW(h, level, buf.data(), needed, &needed)) << level;
    EXPECT_EQ(buf[needed], 0xCD) << "wrote past pcbNeeded at level " << level;
  }
  DWORD needed = 0;
  GetPrinterW(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetPrinterW(h, 2, buf.data(), needed, &needed));
  auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
  EXPECT_EQ(pi->pServerName, nullptr);
  EXPECT_EQ(std::u16string(pi->pPrinterName), u"Office");
  EXPECT_EQ(std::u16string(pi->pPortName), u"FILE:");
  EXPECT_EQ(std::u16string(pi->pDriverName), kDriver);
  EXPECT_EQ(std::u16string(pi->pPrintProcessor), u"winprint");
  EXPECT_TRUE(pi->Attributes & PRINTER_ATTRIBUTE_LOCAL);
  ASSERT_NE(pi->pDevMode, nullptr);
  // 220 is the full size of the public DEVMODEW with 2-byte characters, the same size
  // DocumentPropertiesW reports further down.
  EXPECT_EQ(pi->pDevMode->dmSize, 220);
  EXPECT_GE((BYTE*)pi->pPrinterName, buf.data() + sizeof(PRINTER_INFO_2W));
  // The buffer would be big enough, so the refusal can only come from the level.
  EXPECT_FALSE(GetPrinterW(h, 3, buf.data(), needed, &needed));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_LEVEL);
  ClosePrinter(h);

  HANDLE none = nullptr;
  EXPECT_FALSE(OpenPrinterW(u"Nowhere", &none, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PRINTER_NAME);
}

TEST_F(SpoolerQueue, PerUserAndQueueDeviceModes) {
  HANDLE h = Open(PRINTER_ALL_ACCESS);
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmFields = DM_COPIES;
  dm.dmCopies = 3;
  // Level 9 is the device mode of the current user, level 8 the default of the queue. The test
  // writes the first and then checks that the second did not change.
  PRINTER_INFO_9W nine{&dm};
  ASSERT_TRUE(SetPrinterW(h, 9, (LPBYTE)&nine, 0));
  DWORD needed = 0;
  GetPrinterW(h, 9, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetPrinterW(h, 9, buf.data(), needed, &needed));
  ASSERT_NE(reinterpret_cast<PRINTER_INFO_9W*>(buf.data())->pDevMode, nullptr);
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_9W*>(buf.data())->pDevMode->dmCopies, 3);
  // Another user sees no per-user mode; the queue's default is untouched.
  BecomeRestricted();
  HANDLE u = Open(0);
  // The buffer still has the size that held the administrator's device mode, so it is large enough
  // for a record without one. A missing per-user mode is a success with a null pointer, not an
  // error.
  ASSERT_TRUE(GetPrinterW(u, 9, buf.data(), (DWORD)buf.size(), &needed));
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_9W*>(buf.data())->pDevMode, nullptr);
  GetPrinterW(u, 8, nullptr, 0, &needed);
  buf.resize(needed);
  ASSERT_TRUE(GetPrinterW(u, 8, buf.data(), needed, &needed));
  // One copy is the queue's own default; 3 would mean that the administrator's personal setting
  // had leaked into it.
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_8W*>(buf.data())->pDevMode->dmCopies, 1);
  ClosePrinter(u);
  ClosePrinter(h);
}

// A restricted user may store a per-user DEVMODE of an older, shorter layout.
// The spooler keeps it at the full public size, and DocumentProperties copies
// an input's field only where the input holds it.
TEST_F(SpoolerQueue, AShortDeviceModeIsWidenedAndNeverOverrun) {
  BecomeRestricted();
  HANDLE u = Open(0);
  // Exactly 76 bytes: up to and with dmFields, which names fields it lacks.
  auto shortMode = [] {
    // dmFields ends at byte 76: 64 for the device name, 8 for four WORDs and 4 for dmFields
    // itself. Allocating exactly that much, instead of giving a full DEVMODEW a small dmSize,
    // makes any read beyond the claimed size leave the allocation, where a memory checker can
    // notice it. The caller releases it with std::free.
    auto* dm = static_cast<DEVMODEW*>(std::calloc(1, 76));
    dm->dmSpecVersion = DM_SPECVERSION;
    dm->dmSize = 76;
    dm->dmFields = DM_ORIENTATION | DM_COPIES | DM_COLOR | DM_DUPLEX;
    return dm;
  };
  DEVMODEW* stored = shortMode();
  PRINTER_INFO_9W nine{stored};
  ASSERT_TRUE(SetPrinterW(u, 9, (LPBYTE)&nine, 0)) << GetLastError();
  // Freed before the mode is read back, so the spooler must have kept a copy and not the pointer.
  std::free(stored);
  DWORD needed = 0;
  GetPrinterW(u, 9, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetPrinterW(u, 9, buf.data(), needed, &needed));
  ASSERT_NE(reinterpret_cast<PRINTER_INFO_9W*>(buf.data())->pDevMode, nullptr);
  // 76 bytes went in and 220 come out: what is stored has the full public size whatever the
  // caller's layout was.
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_9W*>(buf.data())->pDevMode->dmSize, sizeof(DEVMODEW));

  ASSERT_EQ(DocumentPropertiesW(nullptr, u, u"Office", nullptr, nullptr, 0), LONG(sizeof(DEVMODEW)));
  DEVMODEW out{};
  DEVMODEW* in = shortMode();
  ASSERT_EQ(DocumentPropertiesW(nullptr, u, u"Office", &out, in, DM_IN_BUFFER | DM_OUT_BUFFER), 1);  // IDOK
  std::free(in);
  EXPECT_EQ(out.dmSize, sizeof(DEVMODEW));
  EXPECT_EQ(out.dmColor, 0);  // the short input held no colour to copy

  // The counterpart to the short input: the same call with a full-size structure must copy the
  // fields that the short one could not supply.
  DEVMODEW full{};
  full.dmSpecVersion = DM_SPECVERSION;
  full.dmSize = sizeof full;
  full.dmFields = DM_ORIENTATION | DM_COLOR | DM_DUPLEX;
  full.dmOrientation = DMORIENT_LANDSCAPE;
  full.dmColor = DMCOLOR_COLOR;
  full.dmDuplex = DMDUP_VERTICAL;
  ASSERT_EQ(DocumentPropertiesW(nullptr, u, u"Office", &out, &full, DM_IN_BUFFER | DM_OUT_BUFFER), 1);  // IDOK
  EXPECT_EQ(out.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(out.dmColor, DMCOLOR_COLOR);
  EXPECT_EQ(out.dmDuplex, DMDUP_VERTICAL);

  // Shorter than dmFields is no DEVMODE at all.
  DEVMODEW tiny{};
  // 40 bytes end inside the device name, well before dmFields ends at 76.
  tiny.dmSize = 40;
  // The record still points at the mode freed above, so it has to be given a new one before it is
  // used again.
  nine.pDevMode = &tiny;
  EXPECT_FALSE(SetPrinterW(u, 9, (LPBYTE)&nine, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  ClosePrinter(u);
}

TEST_F(SpoolerQueue, RestrictedUserGetsUseRightsOnly) {
  BecomeRestricted();
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  EXPECT_FALSE(OpenPrinterW(u"Office", &h, &all));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  // Printer rights and server rights are refused separately; this name addresses a port monitor
  // rather than a queue.
  PRINTER_DEFAULTSW server{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
  EXPECT_FALSE(OpenPrinterW(u",XcvMonitor Standard TCP/IP Port", &h, &server));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);

  h = Open(0);
  DWORD v = 1;
  EXPECT_EQ(SetPrinterDataExW(h, u"PrinterDriverData", u"X", REG_DWORD, (LPBYTE)&v, 4), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_EQ(DeletePrinterKeyW(h, u"PrinterDriverData"), (DWORD)ERROR_ACCESS_DENIED);
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;
  PRINTER_INFO_8W eight{&dm};
  // The same user may store a level 9 mode, as the test above does, but level 8 changes the
  // default for everybody and needs administration rights.
  EXPECT_FALSE(SetPrinterW(h, 8, (LPBYTE)&eight, 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  // The form is well formed, 100 by 100 mm with an imageable area that fits, so that the refusal
  // comes from the rights and not from its sizes.
  FORM_INFO_1W form{FORM_USER, const_cast<LPWSTR>(u"Mine"), {100000, 100000}, {0, 0, 100000, 100000}};
  EXPECT_FALSE(AddFormW(h, 1, (LPBYTE)&form));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = const_cast<LPWSTR>(u"Other");
  pi.pDriverName = const_cast<LPWSTR>(kDriver);
  pi.pPortName = const_cast<LPWSTR>(u"FILE:");
  EXPECT_EQ(AddPrinterW(nullptr, 2, (LPBYTE)&pi), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  // Use rights still print and read.
  DOC_INFO_1W di{const_cast<LPWSTR>(u"doc"), nullptr, const_cast<LPWSTR>(u"RAW")};
  // A nonzero result is the job's id. Aborting the job ends the document before the handle is
  // closed.
  EXPECT_NE(StartDocPrinterW(h, 1, (LPBYTE)&di), 0u);
  EXPECT_TRUE(AbortPrinter(h));
  ClosePrinter(h);
}

TEST_F(SpoolerQueue, PrinterDataIntactAfterWriterIsKilled) {
  // Setup has already used the store in this thread. The connection is closed here so that parent
  // and child each open their own after the fork.
  platform::store::CloseThreadConnection();
  // A large value makes each write take long enough that the kill has a good chance of landing in
  // the middle of one.
  constexpr size_t kSize = 256 * 1024;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
    // The child leaves through _exit so that it runs neither the rest of the test nor the exit
    // handlers copied from the parent. The codes 2 and 3 tell a failed open from a failed write.
    if (!OpenPrinterW(u"Office", &h, &d)) _exit(2);
    std::vector<BYTE> data(kSize);
    for (int gen = 1;; ++gen) {
      // Every byte of one generation is the same, so a mixture of two generations can be
      // recognised without knowing which one was committed last.
      std::memset(data.data(), gen & 0xFF, kSize);
      if (SetPrinterDataExW(h, u"PrinterDriverData\\BidiCache", u"Big", REG_BINARY, data.data(), kSize) != 0)
        _exit(3);
    }
  }
  // Let the writer finish a few values, then kill it mid-flight.
  HANDLE h = Open(0);
  std::vector<BYTE> buf(kSize);
  DWORD type = 0, needed = 0;
  // Waits for the first complete value, at most 6000 * 10 ms, about a minute, so a writer that
  // never succeeds does not hang the test.
  for (int i = 0; i < 6000 && GetPrinterDataExW(h, u"PrinterDriverData\\BidiCache", u"Big", &type, buf.data(),
                                                 kSize, &needed) != ERROR_SUCCESS;
       ++i)
    usleep(10000);
  // Another 100 ms lets the writer go on replacing the value, so the kill hits an overwrite and
  // not just the first write.
  usleep(100000);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // Having died by the signal shows that the writer was still in its loop; a failed open or write
  // would have ended it with an exit code.
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(GetPrinterDataExW(h, u"PrinterDriverData\\BidiCache", u"Big", &type, buf.data(), kSize, &needed),
            ERROR_SUCCESS);
  EXPECT_EQ(needed, kSize);
  // Comparing with the first byte is enough, since any committed generation is acceptable as long
  // as it is whole.
  for (size_t i = 1; i < kSize; ++i) ASSERT_EQ(buf[i], buf[0]) << "torn value at " << i;
  // The store still takes writes.
  DWORD one = 1;
  ClosePrinter(h);
  // The handle used for reading had only use rights, so a new one is opened for the write. The
  // write also shows that the killed process left no lock behind.
  h = Open(PRINTER_ALL_ACCESS);
  EXPECT_EQ(SetPrinterDataW(h, u"After", REG_DWORD, (LPBYTE)&one, 4), ERROR_SUCCESS);
  ClosePrinter(h);
}

// The DWORD "Level" of HKLM\Software\Tov\Kept, or minus the error.
long KeptLevel() {
  HKEY k = nullptr;
  // A missing key and a missing value both end as ERROR_FILE_NOT_FOUND, which is 2, so callers see
  // -2 in either case.
  LSTATUS e = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Tov\\Kept", 0, KEY_READ, &k);
  DWORD value = 0, size = 4, type = 0;
  if (e == ERROR_SUCCESS) {
    e = RegQueryValueExW(k, u"Level", nullptr, &type, (LPBYTE)&value, &size);
    RegCloseKey(k);
  }
  return e == ERROR_SUCCESS ? static_cast<long>(value) : -e;
}

// RegCreateKeyExW opens the key if it already exists, so this works for the first write as well as
// for later ones.
bool SetKeptLevel(DWORD value) {
  HKEY k = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Tov\\Kept", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                      nullptr) != ERROR_SUCCESS)
    return false;
  const bool set = RegSetValueExW(k, u"Level", 0, REG_DWORD, (const BYTE*)&value, 4) == ERROR_SUCCESS;
  RegCloseKey(k);
  return set;
}

// Removes the value and leaves the key in place. Returns false when there was no value to delete,
// so success shows that the value had been visible to the caller.
bool DeleteKeptLevel() {
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Tov\\Kept", 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS)
    return false;
  const bool deleted = RegDeleteValueW(k, u"Level") == ERROR_SUCCESS;
  RegCloseKey(k);
  return deleted;
}

// Runs `change` in a child process on the same root and answers whether it
// succeeded there.
bool InAnotherProcess(const std::function<bool()>& change) {
  platform::store::CloseThreadConnection();  // a connection must not cross a fork
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    // The change works on the child's copy of memory: what it assigns to captured variables never
    // reaches the parent, and only the exit code comes back.
    const bool done = change();
    platform::store::CloseThreadConnection();
    // _exit skips destructors and exit handlers, which is why the child closes its store
    // connection explicitly first.
    _exit(done ? 0 : 1);
  }
  int status = 0;
  // All three conditions are needed: a child that crashed or was killed has no exit code, and must
  // count as a failure rather than as 0.
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Answers of the store are kept between reads while it is unchanged: a
// change another process commits, or another thread, is seen by the next
// read, found or gone.
TEST_F(SpoolerQueue, WhatAnotherProcessChangesIsSeenByTheNextRead) {
  HANDLE h = Open(0);
  // Folds value and error into one number, as KeptLevel does, so that found and missing are both
  // checked with a single comparison.
  auto marker = [&]() -> long {
    DWORD type = 0, value = 0, needed = 0;
    const DWORD e = GetPrinterDataW(h, u"Marker", &type, (LPBYTE)&value, 4, &needed);
    return e == ERROR_SUCCESS ? static_cast<long>(value) : -static_cast<long>(e);
  };

  // Answers only whether the name opens and closes the handle at once, so no open handle to
  // "Second" is left when the other process deletes it.
  auto queueOpens = [](const char16_t* name) {
    HANDLE q = nullptr;
    const bool opened = OpenPrinterW(const_cast<LPWSTR>(name), &q, nullptr);
    if (opened) ClosePrinter(q);
    return opened;
  };
  // Each asked twice, so that the second answer is a kept one.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(marker(), -long{ERROR_FILE_NOT_FOUND});
    EXPECT_EQ(KeptLevel(), -long{ERROR_FILE_NOT_FOUND});
    EXPECT_FALSE(queueOpens(u"Second"));
  }
  ASSERT_TRUE(InAnotherProcess([] {
    // The child opens its own handle with full access, because the parent's has use rights only.
    HANDLE w = nullptr;
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(const_cast<LPWSTR>(u"Office"), &w, &d)) return false;
    DWORD five = 5;
    const bool data = SetPrinterDataW(w, u"Marker", REG_DWORD, (LPBYTE)&five, 4) == ERROR_SUCCESS;
    ClosePrinter(w);
    const bool value = SetKeptLevel(five);
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = const_cast<LPWSTR>(u"Second");
    pi.pDriverName = const_cast<LPWSTR>(kDriver);
    pi.pPortName = const_cast<LPWSTR>(u"FILE:");
    // The handle is closed right away, but its value still serves below as the sign that the queue
    // was added.
    HANDLE added = AddPrinterW(nullptr, 2, (LPBYTE)&pi);
    if (added) ClosePrinter(added);
    return data && value && added;
  }));
  // The first round has to notice the other process's commit instead of repeating the kept "not
  // found"; the second asks again with the store unchanged.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(marker(), 5);
    EXPECT_EQ(KeptLevel(), 5);
    EXPECT_TRUE(queueOpens(u"Second"));
  }
  ASSERT_TRUE(InAnotherProcess([] {
    HANDLE w = nullptr;
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(const_cast<LPWSTR>(u"Office"), &w, &d)) return false;
    const bool data = DeletePrinterDataW(w, u"Marker") == ERROR_SUCCESS;
    ClosePrinter(w);
    HANDLE second = nullptr;
    // The handle is still closed after DeletePrinter, which marks the queue for deletion but does
    // not close it.
    bool gone = OpenPrinterW(const_cast<LPWSTR>(u"Second"), &second, &d) && DeletePrinter(second);
    if (second) ClosePrinter(second);
    // KeptLevel's value is deleted only if the two steps before it worked; any failure makes the
    // whole change count as failed.
    return data && gone && DeleteKeptLevel();
  }));
  EXPECT_EQ(marker(), -long{ERROR_FILE_NOT_FOUND});
  EXPECT_EQ(KeptLevel(), -long{ERROR_FILE_NOT_FOUND});
  EXPECT_FALSE(queueOpens(u"Second"));
  // Another thread of this process.
  std::thread([] {
    SetKeptLevel(7);
    // Connections are kept per thread, so the thread has to close its own before it ends. The join
    // makes sure the write is done before the next read.
    platform::store::CloseThreadConnection();
  }).join();
  EXPECT_EQ(KeptLevel(), 7);
  ClosePrinter(h);
}

TEST_F(SpoolerQueue, DriverRecordsDirectoryAndRegistryKey) {
  HANDLE h = Open(0);
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 3, buf.data(), needed, &needed));
  auto* d = reinterpret_cast<DRIVER_INFO_3W*>(buf.data());
  // The package gave bare file names; the records return them as full paths in this directory.
  const std::u16string dir = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
  EXPECT_EQ(d->cVersion, 3u);
  EXPECT_EQ(std::u16string(d->pEnvironment), u"Windows x64");
  EXPECT_EQ(std::u16string(d->pDriverPath), dir + u"tovrender.dll");
  EXPECT_EQ(std::u16string(d->pConfigFile), dir + u"tovcfg.dll");
  EXPECT_EQ(std::u16string(d->pDataFile), dir + u"tov.gpd");
  // The dependent files form one block: each name ends with a NUL, and an extra NUL ends the list.
  // The terminators are appended as single characters because appending a string literal would
  // stop at its first NUL.
  std::u16string deps = dir + u"tov.ini" + u'\0' + dir + u"tovsib01.dll" + u'\0' + dir + u"tovhelp.cab" + u'\0' +
                        u'\0';
  // The length is passed explicitly, since a string built from the pointer alone would end after
  // the first file.
  EXPECT_EQ(std::u16string(d->pDependentFiles, deps.size()), deps);
  for (DWORD level : {1u, 2u, 6u, 8u}) {
    GetPrinterDriverW(h, nullptr, level, nullptr, 0, &needed);
    buf.assign(needed, 0);
    EXPECT_TRUE(GetPrinterDriverW(h, nullptr, level, buf.data(), needed, &needed)) << level;
  }
  // The buffer is real, so the refusal is about the level, not the size.
  EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 4, buf.data(), (DWORD)buf.size(), &needed));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_LEVEL);
  ClosePrinter(h);

  EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  // The size is in bytes and covers the terminating NUL, so c_str() is used below to cut the
  // string at its real end.
  std::u16string out(needed / 2, u'\0');
  ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, (LPBYTE)out.data(), needed, &needed));
  // The directory stops at the environment; the \3 that appears in the file paths above is not
  // part of it.
  EXPECT_EQ(std::u16string(out.c_str()), u"C:\\Windows\\System32\\spool\\drivers\\x64");
  EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, u"Windows 3.1", 1, (LPBYTE)out.data(), needed, &needed));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_ENVIRONMENT);

  HKEY k = nullptr;
  std::u16string key = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3\\";
  key += kDriver;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
  char16_t value[64] = {};
  DWORD type = 0, size = sizeof value;
  ASSERT_EQ(RegQueryValueExW(k, u"Configuration File", nullptr, &type, (LPBYTE)value, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_SZ);
  // The registry keeps the bare file name, unlike pConfigFile above, which carries the directory.
  EXPECT_EQ(std::u16string(value), u"tovcfg.dll");
  RegCloseKey(k);
}

TEST_F(SpoolerQueue, FormsWithBuiltinSizes) {
  HANDLE h = Open(0);
  // The count starts at 9, so the 0 expected after the failed call must have been written by it.
  DWORD needed = 0, count = 9;
  EXPECT_FALSE(EnumFormsW(h, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(count, 0u);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(EnumFormsW(h, 1, buf.data(), needed, &needed, &count));
  auto* forms = reinterpret_cast<FORM_INFO_1W*>(buf.data());
  // Checked before the list is indexed, because forms[8] below needs at least nine entries.
  ASSERT_GE(count, 9u);
  EXPECT_EQ(std::u16string(forms[0].pName), u"Letter");
  // Form sizes are in thousandths of a millimetre: 215900 is 215.9 mm, or 8.5 inches, and 279400
  // is 11 inches.
  EXPECT_EQ(forms[0].Size.cx, 215900);
  EXPECT_EQ(forms[0].Size.cy, 279400);
  EXPECT_EQ(std::u16string(forms[8].pName), u"A4");  // paper number 9
  EXPECT_EQ(forms[8].Size.cx, 210000);
  EXPECT_EQ(forms[8].Size.cy, 297000);
  EXPECT_EQ(forms[8].Flags, (DWORD)FORM_BUILTIN);
  ClosePrinter(h);

  h = Open(PRINTER_ALL_ACCESS);
  // 4 by 6 inches are 101.6 by 152.4 mm. The imageable area covers the whole sheet, the largest
  // that is accepted.
  FORM_INFO_1W mine{FORM_USER, const_cast<LPWSTR>(u"Label 4x6"), {101600, 152400}, {0, 0, 101600, 152400}};
  ASSERT_TRUE(AddFormW(h, 1, (LPBYTE)&mine));
  EXPECT_FALSE(AddFormW(h, 1, (LPBYTE)&mine));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);
  // The name is asked for in lower case although it was added as "Label", so the lookup must
  // ignore case.
  GetFormW(h, u"label 4x6", 2, nullptr, 0, &needed);
  buf.assign(needed, 0);
  ASSERT_TRUE(GetFormW(h, u"label 4x6", 2, buf.data(), needed, &needed));
  auto* f2 = reinterpret_cast<FORM_INFO_2W*>(buf.data());
  // Level 2 adds a keyword, a narrow string, which for this form equals the name it was added
  // with.
  EXPECT_EQ(std::string(f2->pKeyword), "Label 4x6");
  EXPECT_EQ(f2->Flags, (DWORD)FORM_USER);
  FORM_INFO_1W bad = mine;
  // The new name rules out ERROR_FILE_EXISTS, so only the size can be at fault: the imageable area
  // reaches 200 mm across on a sheet 101.6 mm wide.
  bad.pName = const_cast<LPWSTR>(u"Bad");
  bad.ImageableArea.right = 200000;
  EXPECT_FALSE(AddFormW(h, 1, (LPBYTE)&bad));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FORM_SIZE);
  // Built-in forms cannot be deleted, not even through a handle with full access.
  EXPECT_FALSE(DeleteFormW(h, u"A4"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(DeleteFormW(h, u"Label 4x6"));
  EXPECT_FALSE(GetFormW(h, u"Label 4x6", 1, buf.data(), (DWORD)buf.size(), &needed));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FORM_NAME);
  ClosePrinter(h);
}

TEST_F(SpoolerQueue, ConnectionToAnotherServerIsMarkedRemote) {
  ASSERT_EQ(platform::AddConnection(u"\\\\PRINTSRV", u"Floor2", kDriver, u"FILE:"), ERROR_SUCCESS);
  // The connection is opened by the server name, a backslash and the printer name, the two parts
  // it was added with.
  HANDLE h = Open(0, u"\\\\PRINTSRV\\Floor2");
  DWORD needed = 0;
  GetPrinterW(h, 4, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetPrinterW(h, 4, buf.data(), needed, &needed));
  auto* pi = reinterpret_cast<PRINTER_INFO_4W*>(buf.data());
  // The server name is what sets a connection apart in the record; it is null for the local queue
  // "Office".
  ASSERT_NE(pi->pServerName, nullptr);
  EXPECT_EQ(std::u16string(pi->pServerName), u"\\\\PRINTSRV");
  EXPECT_TRUE(pi->Attributes & PRINTER_ATTRIBUTE_NETWORK);
  ClosePrinter(h);
  // The local queue opens under this computer's name too; local and connection enumerations differ.
  h = Open(0, u"\\\\TOVPC\\Office");
  ClosePrinter(h);
  DWORD count = 0;
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count);
  buf.assign(needed, 0);
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buf.data(), needed, &needed, &count));
  // Only "Office" is counted here. The connection must turn up solely in the enumeration below, or
  // programs that combine both lists would show it twice.
  EXPECT_EQ(count, 1u);
  EnumPrintersW(PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &needed, &count);
  buf.assign(needed, 0);
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_CONNECTIONS, nullptr, 4, buf.data(), needed, &needed, &count));
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(std::u16string(reinterpret_cast<PRINTER_INFO_4W*>(buf.data())->pPrinterName), u"\\\\PRINTSRV\\Floor2");
}

}  // namespace

namespace {

TEST_F(SpoolerQueue, DeviceCapabilitiesAndDocumentProperties) {
  // No configuration module in the driver directory and no fallback: -1.
  platform::SetDeviceCapabilitiesFallback(nullptr);
  SetLastError(0);
  // DC_PAPERS without an output buffer asks only for the number of papers.
  EXPECT_EQ(DeviceCapabilitiesW(u"Office", u"LPT1:", DC_PAPERS, nullptr, nullptr), -1);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SUPPORTED);
  EXPECT_EQ(DeviceCapabilitiesW(u"Nowhere", u"LPT1:", DC_PAPERS, nullptr, nullptr), -1);
  // The description-file seam answers, with the queue's handle and the arguments as given.
  platform::SetDeviceCapabilitiesFallback(
      [](HANDLE printer, const std::u16string& device, WORD cap, void* out, const DEVMODEW*) -> DWORD {
        // Anything other than the expected query is answered with 0xFFFFFFFF, which the caller of
        // DeviceCapabilitiesW sees as -1. A wrong handle, device or capability therefore fails the
        // checks below.
        if (!printer || device != u"Office" || cap != DC_PAPERS) return 0xFFFFFFFFu;
        // The same function serves both forms of the query: without a buffer it returns the count,
        // with one it fills in the papers too.
        if (out) {
          WORD papers[2] = {DMPAPER_LETTER, DMPAPER_A4};
          std::memcpy(out, papers, sizeof papers);
        }
        return 2;
      });
  WORD papers[2] = {};
  EXPECT_EQ(DeviceCapabilitiesW(u"Office", u"LPT1:", DC_PAPERS, nullptr, nullptr), 2);
  // The output parameter is typed as a string whatever the capability, so the array of WORDs has
  // to be cast.
  EXPECT_EQ(DeviceCapabilitiesW(u"Office", u"LPT1:", DC_PAPERS, (LPWSTR)papers, nullptr), 2);
  EXPECT_EQ(papers[1], DMPAPER_A4);
  EXPECT_EQ(DeviceCapabilitiesW(u"Office", u"LPT1:", DC_BINS, nullptr, nullptr), -1);
  // Removed again so that later calls in this process do not get the two invented papers.
  platform::SetDeviceCapabilitiesFallback(nullptr);

  HANDLE h = Open(0);
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, u"Office", nullptr, nullptr, 0), 220);
  DEVMODEW in{}, out{};
  in.dmSize = sizeof in;
  in.dmFields = DM_COPIES | DM_DUPLEX;
  in.dmCopies = 4;
  in.dmDuplex = DMDUP_VERTICAL;
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, u"Office", &out, &in, DM_OUT_BUFFER | DM_IN_BUFFER), 1);
  EXPECT_EQ(out.dmCopies, 4);
  EXPECT_EQ(out.dmDuplex, DMDUP_VERTICAL);
  // The input does not name the paper size in dmFields and holds 0 there, so Letter comes from the
  // queue's default: only named fields replace it.
  EXPECT_EQ(out.dmPaperSize, DMPAPER_LETTER);
  ClosePrinter(h);
}

}  // namespace

namespace {

// A queue's default DEVMODE prints in colour exactly when its description
// file offers a choice of colour modes.
TEST(SpoolerQueueDefaults, ColourDevicesDefaultToColour) {
  // This test has no fixture, so it brings its own root and user; both must be in place before the
  // first driver is installed.
  tovtest::TempRoot root;
  platform::SetCurrentUser({u"tovuser", u"TOVPC", u"S-1-5-21-1-2-3-1001", true});
  // The name is also the stem of the file written to disk and has to match the dataFile names
  // chosen in the loop.
  struct Case {
    const char* name;
    const char* gpd;
    SHORT color;
  } cases[] = {
      {"colour", "*GPDSpecVersion: \"1.0\"\n*Feature: ColorMode\n{\n *DefaultOption: Color\n *Option: Color\n {\n }\n"
                 " *Option: Mono\n {\n }\n}\n",
       DMCOLOR_COLOR},
      {"mono", "*GPDSpecVersion: \"1.0\"\n*Feature: PaperSize\n{\n *DefaultOption: LETTER\n *Option: LETTER\n {\n }\n}\n",
       DMCOLOR_MONOCHROME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = root.path() + "/" + c.name + ".gpd";
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(c.gpd, f);
    std::fclose(f);
    platform::DriverPackage pkg;
    pkg.name = std::u16string(u"TOV ") + (c.color == DMCOLOR_COLOR ? u"Colour" : u"Mono");
    pkg.dataFile = c.color == DMCOLOR_COLOR ? u"colour.gpd" : u"mono.gpd";
    // The package needs both names: the bare one to record as the data file and the full path to
    // the file just written. That file is closed first, so its text is on disk when the package is
    // installed.
    pkg.sourceFiles = {file};
    ASSERT_EQ(platform::InstallDriverPackage(pkg), DWORD(ERROR_SUCCESS));
    // Driver and queue names differ per case, because both cases share one root and the first
    // queue is still there when the second is added.
    const std::u16string queue = pkg.name + u" queue";
    ASSERT_EQ(platform::AddQueue(queue, pkg.name, u"FILE:"), DWORD(ERROR_SUCCESS));
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(queue.c_str(), &h, nullptr));
    DWORD needed = 0;
    GetPrinterW(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(GetPrinterW(h, 2, buffer.data(), needed, &needed));
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    ASSERT_NE(info->pDevMode, nullptr);
    // The mono file does describe a feature, PaperSize, so the difference comes from the missing
    // ColorMode choice and not from an empty description.
    EXPECT_EQ(info->pDevMode->dmColor, c.color);
    ClosePrinter(h);
  }
}

}  // namespace

}  // namespace spooler_queue_test
