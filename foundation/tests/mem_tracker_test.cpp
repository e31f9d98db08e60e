/*
 * Drives leaktest.dll through load, allocation and unload under different registry settings, then
 * checks what the memory tracker leaves behind: binary .mlk records, a .log text, a registry value
 * and the debug log. The fixture tests write their settings first, load the module, call its
 * exports by name and unload it, because the reports are looked for only after FreeLibrary has
 * returned. Constant offsets into the 456-byte record are shared by several tests, so a change of
 * its layout touches them together. The last two tests load no module and call the symbol path and
 * debug output functions directly.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/mem_tracker.h"
#include "platform/alloc.h"
#include "platform/paths.h"
#include "test_root.h"
#include "win32/modules.h"
#include "win32/registry.h"

namespace fs = std::filesystem;

namespace {

const char16_t kKey[] = u"SOFTWARE\\Morvane-Tessaly\\tovsib17";
const char16_t kLogDir[] = u"C:\\LeakLogs";

// Creates the key or opens it if it exists, so the setters can run in either order. A failed
// ASSERT returns only from this helper; the calling test goes on with the failure recorded.
void SetDword(const char16_t* name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

void SetText(const char16_t* name, const std::u16string& text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The size is in bytes and includes the terminator: C:\LeakLogs has 11 characters, so (11 + 1) *
  // 2 = 24 bytes are stored.
  ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>((text.size() + 1) * 2)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// Binary mode keeps the record bytes and the CR LF pairs unchanged. A file that cannot be opened
// reads as an empty string.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  // Moves on by one character, not by the length of the match, so overlapping matches are counted
  // too.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Reads a little-endian value: 80 01 00 00 gives 0x180, which is 384. The BYTE casts stop a char
// of 0x80 or more from spreading its sign over the higher bits, and the top byte is widened to
// DWORD before the shift so that it cannot run into the sign of an int. There is no bounds check,
// so the size must be known first.
DWORD Get32(const std::string& bytes, size_t off) {
  return static_cast<BYTE>(bytes[off]) | (static_cast<BYTE>(bytes[off + 1]) << 8) |
         (static_cast<BYTE>(bytes[off + 2]) << 16) | (static_cast<DWORD>(static_cast<BYTE>(bytes[off + 3])) << 24);
}

// A system root with tracking switched on in `mode`, reports going to
// C:\LeakLogs, debug output on; loads and unloads the test module.
class LeakReport : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TOV_DEBUG_OUTPUT", "1", 1);
  }
  // A test that stops at a failed ASSERT leaves the module loaded, and it is freed here. The
  // fixture's members are destroyed after TearDown, so root_ still exists while this late unload
  // runs.
  void TearDown() override {
    if (module_) FreeLibrary(module_);
    unsetenv("TOV_DEBUG_OUTPUT");
  }
  // Has to come before the module's first allocation: the first test sees mode -1 after loading
  // and the configured mode only once a block has been allocated.
  void Configure(DWORD mode) {
    SetDword(u"TrackMemoryAllocation", mode);
    SetText(u"TrackMemoryLogLocation", kLogDir);
  }
  void Load() {
    module_ = LoadLibraryW(u"leaktest.dll");
    ASSERT_NE(module_, nullptr);
  }
  template <class F>
  F Fn(const char* name) {
    FARPROC f = GetProcAddress(module_, name);
    // EXPECT is used because ASSERT cannot return from a function that has a return value. A
    // missing export is recorded with its name and comes back as null.
    EXPECT_NE(f, nullptr) << name << " " << GetLastError();
    return reinterpret_cast<F>(f);
  }
  void Unload() {
    ASSERT_TRUE(FreeLibrary(module_));
    // Cleared so that TearDown does not free the module a second time.
    module_ = nullptr;
  }
  // A directory that cannot be mapped or was never created gives an empty list, which is what the
  // tests for no output rely on. The iteration order is unspecified, so index 0 means something
  // definite only when there is a single file.
  std::vector<fs::path> Files(const std::string& ext) {
    std::vector<fs::path> out;
    auto dir = platform::MapWindowsPath(kLogDir);
    if (!dir || !fs::exists(*dir)) return out;
    for (auto& e : fs::directory_iterator(*dir))
      if (e.path().extension() == ext) out.push_back(e.path());
    return out;
  }
  std::string DebugLog() {
    return ReadAll(fs::path(root_.path()) / "logs" / "debug.log");
  }

  tovtest::TempRoot root_;
  HMODULE module_ = nullptr;
};

}  // namespace

TEST_F(LeakReport, OneLeakedBlockGivesOneRecordAndOneLine) {
  Configure(3);
  Load();
  ASSERT_EQ(Fn<int (*)()>("LeakTestMode")(), -1);  // nothing resolved before the first allocation
  void* leaked = Fn<void* (*)()>("LeakTestNew100")();
  ASSERT_NE(leaked, nullptr);
  EXPECT_EQ(Fn<int (*)()>("LeakTestMode")(), 3);
  Unload();

  auto mlk = Files(".mlk");
  auto log = Files(".log");
  ASSERT_EQ(mlk.size(), 1u);
  ASSERT_EQ(log.size(), 1u);
  std::string record = ReadAll(mlk[0]);
  // 72 bytes of fields plus the 384 bytes of leading guard make 456. The 100 requested bytes
  // themselves are not part of the record.
  ASSERT_EQ(record.size(), 456u);
  EXPECT_EQ(static_cast<BYTE>(record[0]), 0xAA);
  EXPECT_EQ(Get32(record, 4), 0u);    // no previous block
  EXPECT_EQ(Get32(record, 8), 0u);    // no next block
  EXPECT_EQ(Get32(record, 12), 1u);   // the module's first tracked block
  EXPECT_EQ(Get32(record, 16), 100u); // requested size
  EXPECT_EQ(Get32(record, 20), 0u);   // scalar
  EXPECT_EQ(record[40], 0);           // not released after teardown
  // The record holds 32 bits of the address, so the pointer is narrowed the same way before
  // comparing.
  EXPECT_EQ(Get32(record, 44), static_cast<DWORD>(reinterpret_cast<uintptr_t>(leaked)));
  EXPECT_EQ(Get32(record, 52), 0u);   // process heap
  EXPECT_EQ(Get32(record, 68), 384u);
  // The trailing guard may be longer than the leading one, so only its minimum is fixed.
  EXPECT_GE(Get32(record, 60), 384u);
  // The trailing guard starts right after the requested bytes, with no padding, so that a write
  // one byte past the block already hits it.
  EXPECT_EQ(Get32(record, 64), static_cast<DWORD>(reinterpret_cast<uintptr_t>(leaked) + 100));
  // An undamaged leading guard is 0xD0 throughout; it fills the record from offset 72 to its end.
  EXPECT_EQ(record.substr(72, 384), std::string(384, '\xD0'));

  // process file _ module file _ process id _ local time
  char process[300] = {};
  ASSERT_GT(GetModuleFileNameA(nullptr, process, sizeof(process)), 0u);
  std::string processName = strrchr(process, '\\') + 1;
  std::string prefix = processName + "_leaktest.dll_" + std::to_string(getpid()) + "_";
  // rfind with position 0 can match only at the start, so this is a prefix test. The same idiom is
  // used on the report text and the registry value below.
  EXPECT_EQ(log[0].filename().string().rfind(prefix, 0), 0u) << log[0];
  // Both reports share one stem, so a record file can be paired with its text by name.
  EXPECT_EQ(log[0].stem(), mlk[0].stem());
  EXPECT_EQ(log[0].stem().string().size(), prefix.size() + 14);  // yyyymmddhhmmss

  std::string text = ReadAll(log[0]);
  EXPECT_EQ(text.rfind("\r\n******* Leak Report *******\r\n", 0), 0u) << text;
  EXPECT_EQ(Count(text, "MemoryLeak "), 1);
  EXPECT_NE(text.find("MemoryLeak module=\"leaktest.dll\" id=\"1\" size=\"100\" release=\"0\""), std::string::npos)
      << text;
  EXPECT_NE(text.find("overrun=\"0\" underrun=\"0\"\r\n"), std::string::npos);

  // The last .log is named in the user's registry, narrow, without a terminator.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Morvane-Tessaly\\XPS-Drv", 0, KEY_READ, &key), ERROR_SUCCESS);
  char value[600] = {};
  DWORD type = 0, size = sizeof(value);
  ASSERT_EQ(RegQueryValueExW(key, u"LeakedModule", nullptr, &type, reinterpret_cast<BYTE*>(value), &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  // The length comes from the query, since the stored bytes carry no terminator to stop at.
  std::string named(value, size);
  EXPECT_EQ(named.rfind("C:\\LeakLogs\\", 0), 0u) << named;
  EXPECT_EQ(named.substr(named.size() - 4), ".log");
  EXPECT_EQ(named.substr(named.rfind('\\') + 1), log[0].filename().string());

  std::string debug = DebugLog();
  EXPECT_NE(debug.find("Total number of allocations tracked: 1"), std::string::npos);
  EXPECT_NE(debug.find(" Starting memory allocation tracking reporting "), std::string::npos);
  EXPECT_NE(debug.find("Total leaked size: 100"), std::string::npos);
  EXPECT_NE(debug.find("********** Memory was leaked **********"), std::string::npos);
  EXPECT_NE(debug.find(" Completed memory allocation tracking reporting "), std::string::npos);
  // The leak verdict and the clean verdict exclude each other; CleanModuleWritesNoFiles checks the
  // other side.
  EXPECT_EQ(debug.find("Clean System"), std::string::npos);
}

TEST_F(LeakReport, CleanModuleWritesNoFiles) {
  Configure(4);
  Load();
  void* p = Fn<void* (*)()>("LeakTestNew100")();
  Fn<void (*)(void*)>("LeakTestDelete100")(p);
  EXPECT_EQ(Fn<int (*)(DWORD, int)>("LeakTestTryNew")(0, 0), 0);  // 0 bytes: a block, not null
  Unload();
  EXPECT_TRUE(Files(".mlk").empty());
  EXPECT_TRUE(Files(".log").empty());
  std::string debug = DebugLog();
  size_t start = debug.find(" Starting memory allocation tracking reporting ");
  size_t clean = debug.find("********** Clean System **********");
  size_t done = debug.find(" Completed memory allocation tracking reporting ");
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(clean, std::string::npos);
  EXPECT_LT(start, clean);
  EXPECT_LT(clean, done);
  // Counts allocations made, not blocks still live: the 100-byte block and the zero-byte one.
  EXPECT_NE(debug.find("Total number of allocations tracked: 2"), std::string::npos);
}

TEST_F(LeakReport, DamagedGuardsGiveAccessViolationRecords) {
  // For the 100-byte block, offset 100 is the first byte after it and must raise only the overrun
  // flag; offset -1 is the last byte before it and must raise only the underrun flag.
  struct Case {
    DWORD mode;
    long offset;
    int overrun, underrun;
  } cases[] = {{3, 100, 1, 0}, {3, -1, 0, 1}, {4, 100, 1, 0}, {2, 100, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // Each case gets its own root, so reports of an earlier case cannot add to the single .log
    // expected below.
    tovtest::TempRoot root;
    Configure(c.mode);
    Load();
    Fn<void (*)(long)>("LeakTestDamage")(c.offset);
    Unload();
    auto log = Files(".log");
    ASSERT_EQ(log.size(), 1u);
    std::string text = ReadAll(log[0]);
    EXPECT_EQ(Count(text, "MemoryAccessViolation "), 1) << text;
    // Guard damage is reported under its own tag and is not counted as a leak as well.
    EXPECT_EQ(Count(text, "MemoryLeak "), 0);
    char flags[64];
    snprintf(flags, sizeof(flags), "overrun=\"%d\" underrun=\"%d\"", c.overrun, c.underrun);
    EXPECT_NE(text.find(flags), std::string::npos) << text;
    std::string record = ReadAll(Files(".mlk")[0]);
    ASSERT_EQ(record.size(), 456u);
    EXPECT_EQ(record[56], c.underrun);
    EXPECT_EQ(record[57], c.overrun);
    // The field names the heap behind the block and follows from the mode: 2 gives 2, 3 gives 0, 4
    // gives 1.
    EXPECT_EQ(Get32(record, 52), c.mode == 2 ? 2u : c.mode == 3 ? 0u : 1u);
  }
}

TEST_F(LeakReport, GuardPagesStopAnOverrunAtOnce) {
  Configure(2);
  Load();
  auto newBytes = Fn<char* (*)(DWORD)>("LeakTestNewBytes");
  char* p = newBytes(100);
  ASSERT_NE(p, nullptr);
  // The user pointer lies 456 bytes into the allocation, behind 72 bytes of fields and 384 of
  // guard, so stepping back by 456 reaches the start of the fields.
  DWORD trailing = memtrack::GetField32(reinterpret_cast<BYTE*>(p) - 456, memtrack::kOffTrailingLength);
  EXPECT_GE(trailing, 384u);
  // Inside the trailing guard the write lands; one byte further is the
  // no-access page.
  p[100 + trailing - 1] = static_cast<char>(0xD0);
  // The faulting write happens in a child process, so the fault cannot end the test run, and the
  // parent's copy of the block stays as it was for the delete below.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct sigaction sa {};
    // _exit is async-signal-safe and skips the exit handlers and stream buffers the child
    // inherited from the parent.
    sa.sa_handler = [](int) { _exit(42); };
    sigaction(SIGSEGV, &sa, nullptr);
    sigaction(SIGBUS, &sa, nullptr);
    // volatile keeps the compiler from dropping a store whose result is never read.
    reinterpret_cast<volatile char*>(p)[100 + trailing] = 1;
    // Reached only if the write went through; status 0 then makes the check in the parent fail.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Accepts both outcomes of a fault: the handler ran and exited with 42, or SIGSEGV ended the
  // child directly.
  bool stopped = (WIFEXITED(status) && WEXITSTATUS(status) == 42) || (WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV);
  EXPECT_TRUE(stopped) << status;
  Fn<void (*)(char*)>("LeakTestDeleteBytes")(p);
  Unload();
}

TEST_F(LeakReport, FailSizeRehearsalRefusesWithoutTakingAnId) {
  Configure(3);
  SetDword(u"TrackMemoryFailSize", 4096);
  Load();
  auto tryNew = Fn<int (*)(DWORD, int)>("LeakTestTryNew");
  auto lastId = Fn<DWORD (*)()>("LeakTestLastId");
  // The limit is inclusive: 4095 bytes still succeed and 4096 are refused. The second argument
  // selects the throwing form with 0 and the nothrow form with 1.
  EXPECT_EQ(tryNew(4095, 0), 0);
  DWORD id = lastId();
  EXPECT_EQ(id, 1u);
  EXPECT_EQ(tryNew(4096, 0), 1);  // std::bad_alloc, never null
  EXPECT_EQ(tryNew(5000, 1), 2);  // null from the nothrow form
  // The two refusals used up no id, so the next success gets 2, directly after 1.
  EXPECT_EQ(lastId(), id);
  EXPECT_EQ(tryNew(10, 0), 0);
  EXPECT_EQ(lastId(), id + 1);
  Unload();
  EXPECT_TRUE(Files(".mlk").empty());
}

TEST_F(LeakReport, ReleaseAfterTeardownIsRecordedWithReleaseOne) {
  Configure(3);
  Load();
  Fn<void (*)()>("LeakTestKeepUntilUnload")();
  Unload();
  auto log = Files(".log");
  ASSERT_EQ(log.size(), 1u);
  std::string text = ReadAll(log[0]);
  // One entry comes from the teardown with release 0, the other from the later release with
  // release 1. Both use the MemoryLeak tag, hence two matches.
  EXPECT_EQ(Count(text, "MemoryLeak "), 2) << text;
  EXPECT_NE(text.find("size=\"100\" release=\"0\""), std::string::npos);
  EXPECT_NE(text.find("size=\"100\" release=\"1\""), std::string::npos);
  std::string mlk = ReadAll(Files(".mlk")[0]);
  ASSERT_EQ(mlk.size(), 2 * 456u);
  EXPECT_EQ(mlk[40], 0);
  // Byte 40 of the second record, at 456 + 40 = 496 in the file.
  EXPECT_EQ(mlk[456 + 40], 1);
  std::string debug = DebugLog();
  size_t open = debug.find(" Reporting releases after tear down of JXMemCollector Object ");
  size_t close = debug.find(" Completed reporting of releases after tear down of JXMemCollector Object ");
  ASSERT_NE(open, std::string::npos);
  EXPECT_GT(close, open);
}

TEST_F(LeakReport, ScalarDeleteOfArrayBlockLeavesItListedWithItsKind) {
  Configure(3);
  Load();
  Fn<void (*)()>("LeakTestWrongKind")();
  Unload();
  std::string mlk = ReadAll(Files(".mlk")[0]);
  ASSERT_EQ(mlk.size(), 456u);
  EXPECT_EQ(Get32(mlk, 16), 40u);
  // The record keeps the kind the block was allocated with, not that of the delete that did not
  // match it.
  EXPECT_EQ(Get32(mlk, 20), 1u);  // array
}

TEST_F(LeakReport, TrackingOffWritesNothing) {
  SetDword(u"TrackMemoryAllocation", 0);
  // The location is set all the same, so the absence of files is due to the mode alone.
  SetText(u"TrackMemoryLogLocation", kLogDir);
  Load();
  void* p = Fn<void* (*)()>("LeakTestNew100")();
  // 0 differs from the -1 seen before any allocation: the setting was read and found off.
  EXPECT_EQ(Fn<int (*)()>("LeakTestMode")(), 0);
  EXPECT_EQ(Fn<DWORD (*)()>("LeakTestLastId")(), 0u);
  Fn<void (*)(void*)>("LeakTestDelete100")(p);
  Unload();
  EXPECT_TRUE(Files(".mlk").empty());
  EXPECT_EQ(DebugLog().find("memory allocation tracking"), std::string::npos);
}

TEST_F(LeakReport, LogLocationWithPercentSWritesNoFiles) {
  SetDword(u"TrackMemoryAllocation", 3);
  SetText(u"TrackMemoryLogLocation", u"C:\\Leak%sLogs");
  Load();
  Fn<void* (*)()>("LeakTestNew100")();
  Unload();
  auto dir = platform::MapWindowsPath(u"C:\\Leak%sLogs");
  EXPECT_TRUE(!dir || !fs::exists(*dir));
  // Only the files are dropped; the leak is still announced in the debug output.
  EXPECT_NE(DebugLog().find("Memory was leaked"), std::string::npos);
}

TEST_F(LeakReport, SymbolServerPathIsExtendedOnlyWhenTheMachineAsks) {
  for (DWORD append : {0u, 1u}) {
    SCOPED_TRACE(append);
    tovtest::TempRoot root;
    Configure(3);
    if (append) SetDword(u"AppendCSLSymbolServerPath", 1);
    Load();
    void* p = Fn<void* (*)()>("LeakTestNew100")();  // builds the collector
    // Copied into a std::string because the pointer comes from the module, which is unloaded
    // before the comparison.
    std::string path = Fn<const char* (*)()>("LeakTestSymbolPath")();
    Fn<void (*)(void*)>("LeakTestDelete100")(p);
    Unload();
    if (append)
      EXPECT_EQ(path, ".;srv*C:\\Symbols");
    else
      EXPECT_EQ(path, ".");
  }
}

TEST(MemTracker, SymbolServerElementIsLocalAndOnlyOnRequest) {
  // The collector appends the element only when AppendCSLSymbolServerPath is
  // set; the element itself names no network location.
  CDbgHelp help;
  std::string before = CDbgHelp::SearchPath();
  EXPECT_EQ(before.find("http"), std::string::npos);
  ASSERT_TRUE(help.AppendSymbolServerPath());
  std::string after = CDbgHelp::SearchPath();
  // The old path has to stay in front, followed by the separator, so that existing places are
  // searched first.
  EXPECT_EQ(after.rfind(before + ";", 0), 0u);
  EXPECT_EQ(after.find("http"), std::string::npos);
  // The literal is two backslashes, the start of a network share path.
  EXPECT_EQ(after.find("\\\\"), std::string::npos);
}

TEST(DebugOutput, PrintfSendsOnlyWithTheOutputFlag) {
  tovtest::TempRoot root;
  setenv("TOV_DEBUG_OUTPUT", "1", 1);
  DebugPrintf(0x20, "visible %d", 7);
  DebugPrintf(0x8000, "hidden %d", 8);
  DebugPrintf(0, "never");
  {
    // Destroyed while entered: the warning is formatted under a flag that
    // does not send it.
    CriticalSectionWrapper wrapper;
    wrapper.Enter();
    wrapper.Leave();
  }
  // The length argument decides where the text ends: 7 characters give "counted", and the rest
  // must not appear.
  DebugOutputText("counted text", 7);
  unsetenv("TOV_DEBUG_OUTPUT");
  std::string log = ReadAll(fs::path(root.path()) / "logs" / "debug.log");
  EXPECT_NE(log.find("visible 7"), std::string::npos);
  EXPECT_EQ(log.find("hidden"), std::string::npos);
  EXPECT_EQ(log.find("never"), std::string::npos);
  EXPECT_NE(log.find("counted"), std::string::npos);
  EXPECT_EQ(log.find("counted text"), std::string::npos);
}
