// The package's port monitor: its pipe messages, built byte by byte as the
// monitor client writes them, and the checks it makes before it writes a
// queue's printer data with the spooler's rights.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/despooler.h"
#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "platform/text.h"
#include "test_queue.h"
#include "win32/files.h"
#include "win32/spooler.h"

namespace spooler_monitor_test {

namespace {

// Drives the print monitor with hand-built requests, then checks both the reply and what the
// spooler holds afterwards. A message is a 48-byte header followed by its texts and data, with the
// kind at 8. An open message comes first: its reply carries at 24 the handle that later messages
// must present. In replies 16 is the success flag and 20 the error or status. Messages go straight
// to AnswerMonitorMessage, except in the one test that sends them over the named pipe.
// SetCurrentUser is shared state that decides whose rights a request is judged by, so the order of
// those calls matters.
void Put(std::vector<BYTE>& b, size_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[off + i] = BYTE(v >> (8 * i));
}
// Reads a little-endian number, the reverse of Put. The top byte is made unsigned before its
// shift, because a byte promoted to int could be shifted into the sign bit. There is no bounds
// check: reading the flag at 16 needs a reply of at least 20 bytes, so a reply that may be empty
// must have its size checked first.
uint32_t Get(const std::vector<BYTE>& b, size_t off) {
  return b[off] | b[off + 1] << 8 | b[off + 2] << 16 | uint32_t(b[off + 3]) << 24;
}
// Writes UTF-16 code units, low byte first, and no terminator. Callers allow for size() + 1 units
// in a zero-filled buffer, so the two bytes left untouched after the text are its terminator.
void PutText(std::vector<BYTE>& b, size_t off, const std::u16string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    b[off + 2 * i] = BYTE(s[i]);
    b[off + 2 * i + 1] = BYTE(s[i] >> 8);
  }
}

std::vector<BYTE> OpenMessage() {
  std::u16string name = u",XcvMonitor JX Omnira Print Monitor";
  // The name has 35 characters, so it takes (35 + 1) * 2 = 72 bytes with its terminator and the
  // message is 120 bytes long.
  std::vector<BYTE> m(48 + (name.size() + 1) * 2, 0);
  Put(m, 0, platform::kMonitorMessageMarker);
  Put(m, 4, (uint32_t)m.size());
  Put(m, 8, 0);
  // Offsets in the header count from the start of the message; 48 is the first byte after the
  // header.
  Put(m, 12, 48);
  PutText(m, 48, name);
  return m;
}

// A set-values message with one REG_SZ entry, laid out field by field.
std::vector<BYTE> SetMessage(uint32_t handle, const std::u16string& printer, const std::u16string& entry,
                             const std::u16string& text) {
  // The values block follows the printer name and its terminator, so its place depends on the
  // name's length. Tests that patch a field inside the block must work out this offset again for
  // their own printer name.
  size_t block = 48 + (printer.size() + 1) * 2;
  size_t dataSize = (text.size() + 1) * 2;
  // An entry is 20 bytes of fields, then its terminated name, then its data. For a 19-character
  // name and a one-character text that is 20 + 40 + 4 = 64 bytes.
  size_t entrySize = 20 + (entry.size() + 1) * 2 + dataSize;
  std::vector<BYTE> m(block + 12 + 4 + entrySize, 0);
  Put(m, 0, platform::kMonitorMessageMarker);
  Put(m, 4, (uint32_t)m.size());
  Put(m, 8, 5);
  Put(m, 12, 48);
  Put(m, 24, handle);
  Put(m, 28, (uint32_t)block);
  Put(m, 32, (uint32_t)(m.size() - block));
  PutText(m, 48, printer);
  Put(m, block + 0, platform::kMonitorValuesMarker);
  Put(m, block + 4, 16);
  Put(m, block + 8, 1);
  // The offset of the first entry, counted from the start of the block and not of the message. The
  // bad-offset case in the allow-list test overwrites this field.
  Put(m, block + 12, 16);
  size_t e = block + 16;
  Put(m, e + 0, (uint32_t)entrySize);
  // The name and data offsets of an entry count from the entry's own start, so they stay the same
  // wherever the block lies in the message.
  Put(m, e + 4, 20);
  Put(m, e + 8, REG_SZ);
  // For a string value the data size counts the terminator: "A4" is 6 bytes, not 4.
  Put(m, e + 12, (uint32_t)dataSize);
  Put(m, e + 16, (uint32_t)(20 + (entry.size() + 1) * 2));
  PutText(m, e + 20, entry);
  PutText(m, e + 20 + (entry.size() + 1) * 2, text);
  return m;
}

// Each test begins with the queue Office1234 on the test driver and an administrator as the user.
// Tests add further queues, drivers and users themselves.
class PackageMonitor : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup()
        .User(tovtest::kAdminUser)
        .Driver(u"TOV Test Driver")
        .Gpd(u"tov.gpd")
        .Queue(u"Office1234")
        .NotOpened();
  }
  // The caller's process and account as handed to the monitor next to each message. Tests play a
  // foreign account by passing uid_ + 4242 with the same process id.
  uint32_t me_ = (uint32_t)getpid(), uid_ = (uint32_t)getuid();
};

// The kinds answered are kept in order; a caller of another account is
// refused before its message is read, so it leaves no kind.
TEST_F(PackageMonitor, TheAnsweredKindsAreKeptInOrder) {
  // The list of kinds is kept by the monitor and not by the fixture, so messages answered before
  // this point would otherwise show up in the comparison below.
  platform::ClearAnsweredMonitorMessageKinds();
  auto open = platform::AnswerMonitorMessage(OpenMessage(), me_, uid_);
  const uint32_t handle = Get(open, 24);
  auto set = SetMessage(handle, u"Office1234", u"PrinterDriverData\\JCTData\\MediaSize", u"A4");
  EXPECT_EQ(Get(platform::AnswerMonitorMessage(set, me_, uid_), 16), 1u);
  // The same bytes that were just accepted, so the differing account is the sole reason for the
  // refusal.
  EXPECT_EQ(Get(platform::AnswerMonitorMessage(set, me_, uid_ + 4242), 20), (uint32_t)ERROR_ACCESS_DENIED);
  // A close message (kind 2) is the bare header: no text or data follows, and the handle at 24 is
  // its one argument.
  std::vector<BYTE> close(48, 0);
  Put(close, 0, platform::kMonitorMessageMarker);
  Put(close, 4, 48);
  Put(close, 8, 2);
  Put(close, 24, handle);
  platform::AnswerMonitorMessage(close, me_, uid_);
  // Four messages were sent but three kinds are listed. The refused set-values message would have
  // appeared as a second 5.
  EXPECT_EQ(platform::AnsweredMonitorMessageKinds(), (std::vector<DWORD>{0, 5, 2}));
  platform::ClearAnsweredMonitorMessageKinds();
  EXPECT_TRUE(platform::AnsweredMonitorMessageKinds().empty());
}

// Sends values that may and may not be stored, then reads the queue back through the spooler, so a
// refusal that still wrote something would be noticed.
TEST_F(PackageMonitor, RefusesValuesOutsideTheAllowList) {
  auto open = platform::AnswerMonitorMessage(OpenMessage(), me_, uid_);
  ASSERT_EQ(Get(open, 16), 1u);
  uint32_t handle = Get(open, 24);
  // A 10-character printer name and a 19-character entry with 4 data bytes:
  // the values block starts at 70 and the message is 150 bytes long.
  auto m = SetMessage(handle, u"Office1234", u"PrinterDriverData\\A", u"x");
  ASSERT_EQ(m.size(), 150u);
  ASSERT_EQ(Get(m, 28), 70u);
  auto r = platform::AnswerMonitorMessage(m, me_, uid_);
  // A reply is as long as its request, for refusals too. The pipe client relies on this to know
  // how many bytes to read.
  ASSERT_EQ(r.size(), 150u);
  EXPECT_EQ(Get(r, 16), 0u);
  EXPECT_EQ(Get(r, 20), (uint32_t)ERROR_ACCESS_DENIED);

  // The first case is the one that succeeds, and it has to stay first. The refused cases after it
  // try to replace its MediaSize or write elsewhere, and the final read proves that "LETTER;A4"
  // survived them.
  struct Case {
    const char* what;
    std::vector<BYTE> message;
    uint32_t uid;
    uint32_t error;
  } cases[] = {
      {"allowed", SetMessage(handle, u"Office1234", u"PrinterDriverData\\JCTData\\MediaSize", u"LETTER;A4"), uid_, 0},
      {"another account", SetMessage(handle, u"Office1234", u"PrinterDriverData\\JCTData\\MediaSize", u"A3"),
       uid_ + 4242, ERROR_ACCESS_DENIED},
      {"unknown queue", SetMessage(handle, u"Nowhere", u"PrinterDriverData\\JCTData\\MediaSize", u"A3"), uid_,
       ERROR_INVALID_PRINTER_NAME},
      {"handle never opened", SetMessage(handle + 77, u"Office1234", u"PrinterDriverData\\XMLData\\Huelight", u"On"),
       uid_, ERROR_INVALID_HANDLE},
      {"other key", SetMessage(handle, u"Office1234", u"DMCLockData\\Printing\\Duplex", u""), uid_,
       ERROR_ACCESS_DENIED},
  };
  for (auto& c : cases) {
    auto reply = platform::AnswerMonitorMessage(c.message, me_, c.uid);
    EXPECT_EQ(Get(reply, 20), c.error) << c.what;
    // For set-values messages the flag and the error go together: success is 1 with error 0, and a
    // refusal is 0 with a non-zero error.
    EXPECT_EQ(Get(reply, 16), c.error ? 0u : 1u) << c.what;
  }
  // Entry offsets that point outside the block are refused, not followed.
  auto bad = SetMessage(handle, u"Office1234", u"PrinterDriverData\\JCTData\\MediaSize", u"A5");
  // 70 is where the block starts for a 10-character printer name: 48 + 11 * 2. The key itself is
  // one the monitor accepts, so the broken offset alone causes the error.
  Put(bad, 70 + 12, 0x7FFFFFF0);
  EXPECT_EQ(Get(platform::AnswerMonitorMessage(bad, me_, uid_), 20), (uint32_t)ERROR_INVALID_PARAMETER);

  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Office1234", &h, nullptr));
  char16_t text[32] = {};
  DWORD type = 0, needed = 0;
  // The entry name of the message is split at its last backslash: what stands before it is the
  // key, here PrinterDriverData\JCTData, and what follows is the value name.
  ASSERT_EQ(GetPrinterDataExW(h, u"PrinterDriverData\\JCTData", u"MediaSize", &type, (LPBYTE)text, sizeof text,
                              &needed),
            ERROR_SUCCESS);
  // Still the text of the accepted case, although "A3" and "A5" were sent for the same value
  // afterwards.
  EXPECT_EQ(std::u16string(text), u"LETTER;A4");
  EXPECT_EQ(GetPrinterDataExW(h, u"PrinterDriverData", u"A", &type, (LPBYTE)text, sizeof text, &needed),
            (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetPrinterDataExW(h, u"DMCLockData\\Printing", u"Duplex", &type, (LPBYTE)text, sizeof text, &needed),
            (DWORD)ERROR_FILE_NOT_FOUND);
  ClosePrinter(h);

  std::vector<BYTE> close(48, 0);
  Put(close, 0, platform::kMonitorMessageMarker);
  Put(close, 4, 48);
  Put(close, 8, 2);
  Put(close, 24, handle);
  // The first close succeeds and ends the handle, so the identical message sent again no longer
  // finds it.
  EXPECT_EQ(Get(platform::AnswerMonitorMessage(close, me_, uid_), 16), 1u);
  EXPECT_EQ(Get(platform::AnswerMonitorMessage(close, me_, uid_), 20), (uint32_t)ERROR_INVALID_HANDLE);
  // The handle is already closed here, yet the expected error is the one for a malformed message:
  // the marker is checked before the handle is looked up.
  Put(close, 0, 0x12345678);
  EXPECT_EQ(Get(platform::AnswerMonitorMessage(close, me_, uid_), 20), (uint32_t)ERROR_INVALID_PARAMETER);
}

// A transceiver-data message (kind 1): input at 48, the output area after
// it, the command after the output area.
std::vector<BYTE> XcvMessage(uint32_t handle, const std::u16string& command, const std::vector<BYTE>& input,
                             uint32_t outputSize) {
  // With 4 input bytes and 16 output bytes, the output area starts at 52 and the command at 68.
  // "NoSuchCommand" adds 28 bytes, which makes a message of 96.
  size_t outOff = 48 + input.size(), cmdOff = outOff + outputSize;
  std::vector<BYTE> m(cmdOff + (command.size() + 1) * 2, 0);
  Put(m, 0, platform::kMonitorMessageMarker);
  Put(m, 4, (uint32_t)m.size());
  Put(m, 8, 1);
  // The field at 12 points at the command, which lies last in this kind, while open and set-values
  // messages have their text right after the header at 48.
  Put(m, 12, (uint32_t)cmdOff);
  Put(m, 24, handle);
  // An absent area has offset 0 as well as size 0; the same goes for the output area below.
  if (!input.empty()) Put(m, 28, 48);
  Put(m, 32, (uint32_t)input.size());
  if (outputSize) Put(m, 36, (uint32_t)outOff);
  Put(m, 40, outputSize);
  std::memcpy(m.data() + 48, input.data(), input.size());
  PutText(m, cmdOff, command);
  return m;
}

// Covers kind 1, where the monitor passes a named command with its input on and hands the status
// back, and the checks on offsets, handle and account that come before it.
TEST_F(PackageMonitor, RelaysTransceiverDataToItsCommands) {
  auto open = platform::AnswerMonitorMessage(OpenMessage(), me_, uid_);
  ASSERT_EQ(Get(open, 16), 1u);
  uint32_t handle = Get(open, 24);
  // The monitor knows no command of this name: the exchange works, the
  // command's status says so, nothing is returned.
  auto m = XcvMessage(handle, u"NoSuchCommand", {1, 2, 3, 4}, 16);
  ASSERT_EQ(m.size(), 48u + 4 + 16 + 28);
  auto r = platform::AnswerMonitorMessage(m, me_, uid_);
  ASSERT_EQ(r.size(), m.size());
  // Here the flag and the status are separate things. The flag says that the command was passed
  // on, the status is the command's own result, and a caller has to look at both.
  EXPECT_EQ(Get(r, 16), 1u);
  EXPECT_EQ(Get(r, 20), (uint32_t)ERROR_INVALID_FUNCTION);
  EXPECT_EQ(Get(r, 44), 0u);

  // Each case spoils one header field of a message that was accepted above: 40 is the output size,
  // 28 the input offset, 12 the command offset and 24 the handle.
  struct Case {
    const char* what;
    size_t field;
    uint32_t value;
    uint32_t error;
  } cases[] = {
      {"output beyond the message", 40, 0x7FFFFFF0, ERROR_INVALID_PARAMETER},
      {"input before the header's end", 28, 8, ERROR_INVALID_PARAMETER},
      {"command outside", 12, 0x10000, ERROR_INVALID_PARAMETER},
      {"handle never opened", 24, 0x7777, ERROR_INVALID_HANDLE},
  };
  for (auto& c : cases) {
    // Works on a copy, since the untouched message is needed by the next case and again for the
    // other account after the loop.
    auto bad = m;
    Put(bad, c.field, c.value);
    auto reply = platform::AnswerMonitorMessage(bad, me_, uid_);
    EXPECT_EQ(Get(reply, 16), 0u) << c.what;
    EXPECT_EQ(Get(reply, 20), c.error) << c.what;
  }
  // Another account is refused before any command runs.
  auto other = platform::AnswerMonitorMessage(m, me_, uid_ + 4242);
  EXPECT_EQ(Get(other, 16), 0u);
  EXPECT_EQ(Get(other, 20), (uint32_t)ERROR_ACCESS_DENIED);
}

// Sends one message over a new pipe connection and returns the reply, or an empty vector when the
// pipe could not be opened. Callers must check the size before reading fields.
std::vector<BYTE> Exchange(std::vector<BYTE> m) {
  // Like the monitor client: a few attempts while the monitor gets its next instance ready.
  HANDLE p = INVALID_HANDLE_VALUE;
  for (int i = 0; i < 200 && p == INVALID_HANDLE_VALUE; ++i) {
    // The result of the wait is not looked at, because it promises nothing: another client may
    // take the instance first, or no instance may exist yet. Whether CreateFileW succeeds is what
    // ends the loop.
    WaitNamedPipeW(platform::kPackageMonitorPipe, 100);
    p = CreateFileW(platform::kPackageMonitorPipe, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  }
  EXPECT_NE(p, INVALID_HANDLE_VALUE) << GetLastError();
  // ASSERT macros cannot be used in a function that returns a value, so the failure is recorded by
  // EXPECT and the function leaves by hand.
  if (p == INVALID_HANDLE_VALUE) return {};
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(p, m.data(), (DWORD)m.size(), &n, nullptr));
  std::vector<BYTE> reply(m.size());
  DWORD got = 0, total = 0;
  // One read may deliver just a part of the reply, so reading goes on until the request's length
  // is reached. A failed read or one of zero bytes ends the loop, and the total is then too short
  // for the check below.
  while (total < reply.size() && ReadFile(p, reply.data() + total, (DWORD)reply.size() - total, &got, nullptr) && got)
    total += got;
  EXPECT_EQ(total, m.size());
  CloseHandle(p);
  return reply;
}

TEST_F(PackageMonitor, AnswersOverItsPipe) {
  // The server must exist before the first Exchange and live until the last one; as a local object
  // it goes away at the end of the test.
  platform::PackageMonitorServer server;
  ASSERT_TRUE(server.running());
  auto open = Exchange(OpenMessage());
  // Guards the field reads that follow, because a failed exchange returns an empty vector.
  ASSERT_EQ(open.size(), OpenMessage().size());
  ASSERT_EQ(Get(open, 16), 1u);
  // The handle came over the first connection and is used on a second one, so a monitor handle is
  // not tied to the pipe connection that opened it.
  auto r = Exchange(SetMessage(Get(open, 24), u"Office1234", u"PrinterDriverData\\XMLData\\Huelight", u"True"));
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(Get(r, 16), 1u) << Get(r, 20);
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Office1234", &h, nullptr));
  char16_t text[16] = {};
  DWORD type = 0, needed = 0;
  EXPECT_EQ(GetPrinterDataExW(h, u"PrinterDriverData\\XMLData", u"Huelight", &type, (LPBYTE)text, sizeof text,
                              &needed),
            ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"True");
  ClosePrinter(h);
}

}  // namespace

namespace {

// A kind-3 message (switch a queue's port): the port as the input at 48,
// the queue's name after it, laid out field by field.
std::vector<BYTE> SwitchMessage(uint32_t handle, const std::u16string& queue, const std::u16string& port) {
  // The port comes first and the queue name second. For "LPT2:" the port takes 12 bytes, so the
  // queue name starts at 60, and with "Office1234" the message is 82 bytes long.
  const size_t portBytes = (port.size() + 1) * 2, queueBytes = (queue.size() + 1) * 2;
  std::vector<BYTE> m(48 + portBytes + queueBytes, 0);
  Put(m, 0, platform::kMonitorMessageMarker);
  Put(m, 4, (uint32_t)m.size());
  Put(m, 8, 3);
  Put(m, 12, (uint32_t)(48 + portBytes));
  Put(m, 24, handle);
  Put(m, 28, 48);
  Put(m, 32, (uint32_t)portBytes);
  PutText(m, 48, port);
  PutText(m, 48 + portBytes, queue);
  return m;
}

// Asks the spooler itself for the queue's port, so the tests do not depend on the monitor's word.
// The result is empty when the queue cannot be opened or read.
std::u16string PortOf(const std::u16string& queue) {
  HANDLE h = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(queue.c_str()), &h, nullptr)) return u"";
  DWORD needed = 0;
  // Called without a buffer just to learn the size needed; it is expected to fail, so its result
  // is ignored.
  GetPrinterW(h, 5, nullptr, 0, &needed);
  std::vector<BYTE> b(needed ? needed : 1);
  std::u16string port;
  // The port name is a pointer into the buffer, so it is copied into a string before the buffer is
  // freed.
  if (GetPrinterW(h, 5, b.data(), needed, &needed)) port = reinterpret_cast<PRINTER_INFO_5W*>(b.data())->pPortName;
  ClosePrinter(h);
  return port;
}

}  // namespace

TEST_F(PackageMonitor, SwitchesAQueueOfThePackagesDriverToAnExistingPortOnly) {
  // LPT2: is one of the machine's ports. A queue of another driver (its configuration module is not the package's).
  platform::DriverPackage other;
  other.name = u"Other Vendor Driver";
  // This differing module is what puts the queue outside the package and gives ERROR_ACCESS_DENIED
  // below, even though LPT2: exists.
  other.configFile = u"othercfg.dll";
  ASSERT_EQ(platform::RegisterDriverPackage(other), DWORD(ERROR_SUCCESS));
  ASSERT_EQ(platform::AddQueue(u"Foreign", u"Other Vendor Driver", u"FILE:"), DWORD(ERROR_SUCCESS));
  auto open = platform::AnswerMonitorMessage(OpenMessage(), me_, uid_);
  const uint32_t handle = Get(open, 24);
  // The accepted switch is last, so the refused messages before it all meet the queue on its first
  // port.
  struct Case {
    const char* what;
    std::vector<BYTE> message;
    uint32_t uid;
    uint32_t error;
  } cases[] = {
      {"a port that does not exist", SwitchMessage(handle, u"Office1234", u"LPT9:"), uid_, ERROR_UNKNOWN_PORT},
      {"another driver's queue", SwitchMessage(handle, u"Foreign", u"LPT2:"), uid_, ERROR_ACCESS_DENIED},
      {"another account", SwitchMessage(handle, u"Office1234", u"LPT2:"), uid_ + 4242, ERROR_ACCESS_DENIED},
      {"a handle never opened", SwitchMessage(handle + 77, u"Office1234", u"LPT2:"), uid_, ERROR_INVALID_HANDLE},
      {"an existing port", SwitchMessage(handle, u"Office1234", u"LPT2:"), uid_, 0},
  };
  for (auto& c : cases) {
    auto reply = platform::AnswerMonitorMessage(c.message, me_, c.uid);
    EXPECT_EQ(Get(reply, 20), c.error) << c.what;
  }
  // Reads back the real ports: the accepted message moved its queue, and the refused one left the
  // foreign queue on FILE:.
  EXPECT_EQ(PortOf(u"Office1234"), u"LPT2:");
  EXPECT_EQ(PortOf(u"Foreign"), u"FILE:");
}

namespace {

// A kind-7 message (a permanent queue for a destination): the source queue
// at 48, then the block (marker, 16, 2, 16) with the new queue's name,
// laid out field by field.
std::vector<BYTE> PermanentMessage(uint32_t handle, const std::u16string& source, const std::u16string& name,
                                   uint32_t marker = 0x444D4353) {
  // With source "Desk" (10 bytes) and name "Lab" (8 bytes) the block starts at 58 and is 24 bytes
  // long, in a message of 82. The marker is a parameter so that a test can send a block with a
  // wrong one.
  const size_t sourceBytes = (source.size() + 1) * 2, nameBytes = (name.size() + 1) * 2;
  std::vector<BYTE> m(48 + sourceBytes + 16 + nameBytes, 0);
  Put(m, 0, platform::kMonitorMessageMarker);
  Put(m, 4, (uint32_t)m.size());
  Put(m, 8, 7);
  Put(m, 12, 48);
  Put(m, 24, handle);
  Put(m, 28, (uint32_t)(48 + sourceBytes));
  Put(m, 32, (uint32_t)(16 + nameBytes));
  PutText(m, 48, source);
  const size_t block = 48 + sourceBytes;
  Put(m, block + 0, marker);
  Put(m, block + 4, 16);
  Put(m, block + 8, 2);
  Put(m, block + 12, 16);
  PutText(m, block + 16, name);
  return m;
}

}  // namespace

TEST_F(PackageMonitor, MakesAPermanentQueueOnFileFromAPackageQueueOnly) {
  platform::DriverPackage other;
  other.name = u"Other Vendor Driver";
  other.configFile = u"othercfg.dll";
  ASSERT_EQ(platform::RegisterDriverPackage(other), DWORD(ERROR_SUCCESS));
  ASSERT_EQ(platform::AddQueue(u"Foreign", u"Other Vendor Driver", u"FILE:"), DWORD(ERROR_SUCCESS));
  // The source is put on LPT2: and not on FILE:, so that a new queue that took over its port could
  // be told from one that was placed on FILE:.
  ASSERT_EQ(platform::AddQueue(u"Desk", u"TOV Test Driver", u"LPT2:"), DWORD(ERROR_SUCCESS));
  auto open = platform::AnswerMonitorMessage(OpenMessage(), me_, uid_);
  const uint32_t handle = Get(open, 24);
  // Four of the refused cases ask for the name "Lab" before the last one does. Had one of them
  // left a queue behind, the last would fail with ERROR_PRINTER_ALREADY_EXISTS.
  struct Case {
    const char* what;
    std::vector<BYTE> message;
    uint32_t uid;
    uint32_t error;
  } cases[] = {
      {"another driver's queue", PermanentMessage(handle, u"Foreign", u"Lab"), uid_, ERROR_ACCESS_DENIED},
      {"another account", PermanentMessage(handle, u"Desk", u"Lab"), uid_ + 4242, ERROR_ACCESS_DENIED},
      {"a handle never opened", PermanentMessage(handle + 77, u"Desk", u"Lab"), uid_, ERROR_INVALID_HANDLE},
      {"a block without its marker", PermanentMessage(handle, u"Desk", u"Lab", 0x12345678), uid_,
       ERROR_INVALID_PARAMETER},
      {"a name the spooler refuses", PermanentMessage(handle, u"Desk", u"Lab\\1"), uid_, ERROR_INVALID_PRINTER_NAME},
      {"an existing queue's name", PermanentMessage(handle, u"Desk", u"Foreign"), uid_, ERROR_PRINTER_ALREADY_EXISTS},
      {"a new name", PermanentMessage(handle, u"Desk", u"Lab"), uid_, 0},
  };
  for (auto& c : cases) {
    auto reply = platform::AnswerMonitorMessage(c.message, me_, c.uid);
    EXPECT_EQ(Get(reply, 20), c.error) << c.what;
    EXPECT_EQ(Get(reply, 16), c.error ? 0u : 1u) << c.what;
  }
  HANDLE lab = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Lab"), &lab, nullptr));
  DWORD needed = 0;
  GetPrinterW(lab, 2, nullptr, 0, &needed);
  std::vector<BYTE> b(needed);
  ASSERT_TRUE(GetPrinterW(lab, 2, b.data(), needed, &needed));
  ClosePrinter(lab);
  // The strings and the device mode lie inside the buffer, which therefore has to outlive this
  // pointer. The printer handle is no longer needed and is closed already.
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(b.data());
  EXPECT_EQ(std::u16string(info->pPortName), u"FILE:") << "never the source's port";
  EXPECT_EQ(std::u16string(info->pComment), u"PermanentInstance");
  EXPECT_EQ(std::u16string(info->pDriverName), u"TOV Test Driver");
  EXPECT_TRUE(info->Attributes & PRINTER_ATTRIBUTE_LOCAL);
  ASSERT_NE(info->pDevMode, nullptr);
  // The device mode must name the new queue, not "Desk" whose settings it was made from.
  EXPECT_EQ(std::u16string(info->pDevMode->dmDeviceName), u"Lab");
}

namespace {

// An open message for another monitor than the package's print monitor.
std::vector<BYTE> OpenMessageFor(const std::u16string& monitor) {
  // The kind field is not written here: the zero fill already makes it 0, the open kind.
  const std::u16string name = u",XcvMonitor " + monitor;
  std::vector<BYTE> m(48 + (name.size() + 1) * 2, 0);
  Put(m, 0, platform::kMonitorMessageMarker);
  Put(m, 4, (uint32_t)m.size());
  Put(m, 12, 48);
  PutText(m, 48, name);
  return m;
}

// A raw TCP/IP port record (PORT_DATA_1) for `host`, port 9100.
std::vector<BYTE> TcpPortRecord(const std::u16string& name, const std::u16string& host) {
  // The fields are placed by their offsets in the real structure, and those not set stay zero.
  // cbSize has to give the record's own size.
  std::vector<BYTE> b(sizeof(PORT_DATA_1), 0);
  PutText(b, offsetof(PORT_DATA_1, sztPortName), name);
  Put(b, offsetof(PORT_DATA_1, dwVersion), PORT_DATA_1_VERSION);
  Put(b, offsetof(PORT_DATA_1, dwProtocol), PROTOCOL_RAWTCP_TYPE);
  Put(b, offsetof(PORT_DATA_1, cbSize), sizeof(PORT_DATA_1));
  PutText(b, offsetof(PORT_DATA_1, sztHostAddress), host);
  Put(b, offsetof(PORT_DATA_1, dwPortNumber), 9100);
  return b;
}

bool HasPort(const std::u16string& name) {
  DWORD needed = 0, count = 0;
  EnumPortsW(nullptr, 1, nullptr, 0, &needed, &count);
  // The extra 16 bytes keep the buffer from being empty when no port is listed.
  std::vector<BYTE> b(needed + 16);
  if (!EnumPortsW(nullptr, 1, b.data(), (DWORD)b.size(), &needed, &count)) return false;
  for (DWORD i = 0; i < count; ++i)
    if (name == reinterpret_cast<PORT_INFO_1W*>(b.data())[i].pName) return true;
  return false;
}

// A user who may only print cannot make a port through the spooler (the
// TCP/IP monitors want an administrator's handle); the print monitor's pipe
// opens those monitors for the user and makes a new port with its own
// rights, and nothing else: an existing port is neither changed nor
// deleted, a monitor outside the package's reach is not opened, and a port
// monitor's handle takes no queue request.
TEST_F(PackageMonitor, MakesANewPortOfATcpMonitorForAUserWhoMayOnlyPrint) {
  MONITOR_INFO_2W package{const_cast<LPWSTR>(platform::kPackageTcpMonitorName), nullptr,
                          const_cast<LPWSTR>(u"TOVSIB06.DLL")};
  // A monitor that is already installed will do as well, so that error is accepted; other errors
  // stop the test.
  ASSERT_TRUE(AddMonitorW(nullptr, 2, reinterpret_cast<LPBYTE>(&package)) ||
              GetLastError() == ERROR_PRINT_MONITOR_ALREADY_INSTALLED);
  // A copy of the administrator with that one right removed, so nothing else can explain the
  // refusals.
  platform::UserIdentity restricted = tovtest::kAdminUser;
  restricted.administrator = false;
  platform::SetCurrentUser(restricted);
  for (const char16_t* monitor : {u"Standard TCP/IP Port", platform::kPackageTcpMonitorName}) {
    // Narrowing each UTF-16 unit to a char is enough here, as the monitor names are plain ASCII.
    SCOPED_TRACE(std::string(monitor, monitor + std::char_traits<char16_t>::length(monitor)));
    const std::u16string object = u",XcvMonitor " + std::u16string(monitor);
    PRINTER_DEFAULTSW administer{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    HANDLE xcv = nullptr;
    EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(object.c_str()), &xcv, &administer));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    PRINTER_DEFAULTSW enumerate{nullptr, nullptr, SERVER_ACCESS_ENUMERATE};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(object.c_str()), &xcv, &enumerate));
    std::vector<BYTE> record = TcpPortRecord(u"IP_10.9.8.1", u"10.9.8.1");
    DWORD needed = 0, status = 0;
    // XcvDataW returns TRUE because the request reached the monitor. The refusal is in the status,
    // so checking the return value alone would miss it.
    EXPECT_TRUE(XcvDataW(xcv, u"AddPort", record.data(), (DWORD)record.size(), nullptr, 0, &needed, &status));
    EXPECT_EQ(status, DWORD(ERROR_ACCESS_DENIED)) << "an enumerating handle makes no port";
    ClosePrinter(xcv);
  }
  EXPECT_FALSE(HasPort(u"IP_10.9.8.1"));
  // The monitor answers in the spooler, with its rights.
  platform::SetCurrentUser(tovtest::kAdminUser);

  // Each monitor gets a port name of its own; with a shared name the second AddPort would report
  // ERROR_ALREADY_EXISTS.
  struct Case {
    const char16_t* monitor;
    const char16_t* port;
  } cases[] = {{u"Standard TCP/IP Port", u"IP_10.9.8.2"}, {platform::kPackageTcpMonitorName, u"IP_10.9.8.3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.port, c.port + std::char_traits<char16_t>::length(c.port)));
    auto open = platform::AnswerMonitorMessage(OpenMessageFor(c.monitor), me_, uid_);
    ASSERT_EQ(Get(open, 16), 1u) << Get(open, 20);
    const uint32_t handle = Get(open, 24);
    const std::vector<BYTE> record = TcpPortRecord(c.port, std::u16string(c.port).substr(3));
    auto made = platform::AnswerMonitorMessage(XcvMessage(handle, u"AddPort", record, 0), me_, uid_);
    EXPECT_EQ(Get(made, 16), 1u);
    EXPECT_EQ(Get(made, 20), 0u);
    EXPECT_TRUE(HasPort(c.port));
    auto again = platform::AnswerMonitorMessage(XcvMessage(handle, u"AddPort", record, 0), me_, uid_);
    EXPECT_EQ(Get(again, 20), (uint32_t)ERROR_ALREADY_EXISTS);
    // Names the port just made but with another address, so that ConfigPort asks for a real change
    // to an existing port.
    const std::vector<BYTE> elsewhere = TcpPortRecord(c.port, u"10.66.66.66");
    for (const char16_t* command : {u"ConfigPort", u"DeletePort"}) {
      auto refused = platform::AnswerMonitorMessage(XcvMessage(handle, command, elsewhere, 0), me_, uid_);
      EXPECT_EQ(Get(refused, 20), (uint32_t)ERROR_ACCESS_DENIED);
    }
    EXPECT_TRUE(HasPort(c.port));
    // The queue and port are both fit for a switch, so the error comes from the kind of handle.
    // Queue requests need one opened on the print monitor.
    auto queue = platform::AnswerMonitorMessage(SwitchMessage(handle, u"Office1234", c.port), me_, uid_);
    EXPECT_EQ(Get(queue, 16), 0u);
    EXPECT_EQ(Get(queue, 20), (uint32_t)ERROR_INVALID_HANDLE) << "a port monitor's handle switches no queue";
  }
  EXPECT_NE(PortOf(u"Office1234"), u"IP_10.9.8.2");
  for (const char16_t* monitor : {u"Local Port", platform::kPackageIpxMonitorName, u"No Such Monitor"}) {
    auto open = platform::AnswerMonitorMessage(OpenMessageFor(monitor), me_, uid_);
    EXPECT_EQ(Get(open, 16), 0u);
    EXPECT_EQ(Get(open, 20), (uint32_t)ERROR_INVALID_PRINTER_NAME) << "not installed, or not the package's to open";
  }
}

}  // namespace

namespace {

// A kind-5 message of one value of the queue's "PrinterDriverData" of any
// type, laid out field by field.
std::vector<BYTE> ValueMessage(uint32_t handle, const std::u16string& printer, const std::u16string& name, DWORD type,
                               const std::vector<BYTE>& data) {
  // For queue "Desk" and value "StaticMode" with 4 data bytes, the block starts at 58 and the
  // entry takes 20 + 58 + 4 = 82 bytes, giving a message of 156.
  const std::u16string entry = u"PrinterDriverData\\" + name;
  const size_t block = 48 + (printer.size() + 1) * 2;
  const size_t entrySize = 20 + (entry.size() + 1) * 2 + data.size();
  std::vector<BYTE> m(block + 16 + entrySize, 0);
  Put(m, 0, platform::kMonitorMessageMarker);
  Put(m, 4, (uint32_t)m.size());
  Put(m, 8, 5);
  Put(m, 12, 48);
  Put(m, 24, handle);
  Put(m, 28, (uint32_t)block);
  Put(m, 32, (uint32_t)(m.size() - block));
  PutText(m, 48, printer);
  Put(m, block + 0, platform::kMonitorValuesMarker);
  Put(m, block + 4, 16);
  Put(m, block + 8, 1);
  Put(m, block + 12, 16);
  const size_t e = block + 16;
  Put(m, e + 0, (uint32_t)entrySize);
  Put(m, e + 4, 20);
  Put(m, e + 8, type);
  Put(m, e + 12, (uint32_t)data.size());
  Put(m, e + 16, (uint32_t)(20 + (entry.size() + 1) * 2));
  PutText(m, e + 20, entry);
  // The data goes in unchanged, so a string must bring its own terminator, as TextBytes does.
  std::copy(data.begin(), data.end(), m.begin() + e + 20 + (entry.size() + 1) * 2);
  return m;
}

// Low byte first, as in the messages, so the result can be compared directly with stored data: 7
// gives 7, 0, 0, 0.
std::vector<BYTE> DwordBytes(DWORD v) { return {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}; }
std::vector<BYTE> TextBytes(const std::u16string& s) {
  std::vector<BYTE> b((s.size() + 1) * 2, 0);
  PutText(b, 0, s);
  return b;
}

// A value of the queue's printer data as its bytes (empty when absent).
std::vector<BYTE> QueueValue(const std::u16string& queue, const std::u16string& name) {
  HANDLE h = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(queue.c_str()), &h, nullptr)) return {};
  DWORD type = 0, needed = 0;
  GetPrinterDataW(h, const_cast<LPWSTR>(name.c_str()), &type, nullptr, 0, &needed);
  std::vector<BYTE> b(needed);
  // GetPrinterDataW returns an error code, so a non-zero result means failure and the half-used
  // buffer is emptied. The caller cannot tell a missing value from a queue that would not open.
  if (!needed || GetPrinterDataW(h, const_cast<LPWSTR>(name.c_str()), &type, b.data(), needed, &needed)) b.clear();
  ClosePrinter(h);
  return b;
}

// Where a job printed on the queue goes: the port whose output holds it.
std::u16string WhereTheNextJobGoes(const std::u16string& queue) {
  // Prints a real job as the current user and looks for its bytes, which shows where output truly
  // goes and not just which port the queue reports.
  HANDLE h = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(queue.c_str()), &h, nullptr)) return u"(no queue)";
  DOC_INFO_1W di{const_cast<LPWSTR>(u"Next"), nullptr, const_cast<LPWSTR>(u"RAW")};
  const DWORD job = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&di));
  DWORD written = 0;
  char bytes[] = "next job";
  // Leaves out the terminator, so the port receives exactly the 8 bytes compared below.
  WritePrinter(h, bytes, sizeof bytes - 1, &written);
  EndDocPrinter(h);
  ClosePrinter(h);
  // The output is looked up by port and job number right after the job ends, so this helper needs
  // a spooler that prints without being told to. Ports other than these two count as nowhere.
  for (const char16_t* port : {u"LPT1:", u"LPT2:"}) {
    std::ifstream f(platform::CapturedPortOutput(port, job), std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (got == "next job") return port;
  }
  return u"(nowhere)";
}

}  // namespace

// Every message of the pipe that changes a queue, and every value binding a
// queue to its device, from each kind of caller, on a static and on a
// dynamic queue: the queue "Desk" was made through the monitor for its
// owner (who may only print) and bound by an administrator to LPT1:. An
// administrator and the owner configure it; another user who may only
// print, or a restricted user, changes nothing of a static queue's binding
// and leaves a dynamic queue dynamic, without a stored refusal of its
// device. The queue's state after each message and the port its next job
// reaches say which.
TEST_F(PackageMonitor, OnlyTheQueuesAdministratorOrOwnerBindsItThroughThePipe) {
  // Runs each combination of queue mode, caller and queue-changing message on a freshly made
  // "Desk". The expected answer is worked out separately from the monitor's, then compared with
  // its status, the stored values and the path of a job.
  const platform::UserIdentity admin = tovtest::kAdminUser;
  const platform::UserIdentity owner{u"olive", u"TOVPC", u"S-1-5-21-1-2-3-1003", false};
  const platform::UserIdentity other = tovtest::kGuestUser;
  const platform::UserIdentity restricted{u"rita", u"TOVPC", u"S-1-5-21-1-2-3-1004", false};
  struct Caller {
    const char* who;
    const platform::UserIdentity* user;
    bool configures;
  } callers[] = {{"administrator", &admin, true},
                 {"the queue's owner", &owner, true},
                 {"another user who may only print", &other, false},
                 {"a restricted user", &restricted, false}};
  // What each binding value is set to by the message: the other state of
  // the queue's own.
  struct Binding {
    std::u16string name;
    DWORD type;
    std::vector<BYTE> before, message;
  };
  auto bindings = [&](bool isStatic) {
    std::vector<Binding> out;
    // The names come from the monitor's own list, so a binding value added there is tested as
    // well. Unknown names are taken as numbers going from 1 to 7; a new text value has to be added
    // to the string branch.
    for (const std::u16string& name : platform::MonitorBindingValues()) {
      if (name == u"StaticMode")
        out.push_back({name, REG_DWORD, DwordBytes(isStatic), DwordBytes(!isStatic)});
      else if (name == u"QuesDeviceVerify")
        out.push_back({name, REG_DWORD, DwordBytes(1), DwordBytes(0)});
      else if (name == u"DeviceConfigAddress" || name == u"BIDIDeviceAddress" || name == u"BIDICurrentPort")
        out.push_back({name, REG_SZ, TextBytes(u"10.1.1.1"), TextBytes(u"10.66.66.66")});
      else
        out.push_back({name, REG_DWORD, DwordBytes(1), DwordBytes(7)});
    }
    // Without this a list that came back empty would let the test pass with hardly a value tried.
    EXPECT_GE(out.size(), 9u);
    return out;
  };
  ASSERT_EQ(platform::AddQueue(u"Source", u"TOV Test Driver", u"LPT1:"), DWORD(ERROR_SUCCESS));
  int cases = 0;
  for (const bool isStatic : {true, false}) {
    for (const Caller& caller : callers) {
      for (const auto& kind : platform::MonitorMessageKinds()) {
        // Kinds that change no queue, such as open and close, have nothing to compare here.
        if (kind.change == platform::MonitorQueueChange::None) continue;
        std::vector<Binding> values;
        if (kind.change == platform::MonitorQueueChange::Values) {
          values = bindings(isStatic);
          // A fact the hub learnt of the device binds nothing.
          values.push_back({u"QuesDisableDuplex", REG_DWORD, DwordBytes(0), DwordBytes(1)});
          // The verdict "passed" is what a person's own choice stores.
          if (!isStatic) values.push_back({u"QuesDeviceVerify", REG_DWORD, DwordBytes(0), DwordBytes(1)});
        } else {
          // A message without a value still needs one round of the loop below; the empty name
          // marks it.
          values.push_back({});
        }
        for (const Binding& value : values) {
          ++cases;
          const std::string what = std::string(isStatic ? "static" : "dynamic") + " queue, " + caller.who + ", " +
                                   platform::ToUtf8(kind.name) + " " + platform::ToUtf8(value.name);
          SCOPED_TRACE(what);
          // The queue as its owner had it made and an administrator bound it.
          platform::SetCurrentUser(owner);
          auto ownerOpen = platform::AnswerMonitorMessage(OpenMessage(), me_, uid_);
          ASSERT_EQ(Get(platform::AnswerMonitorMessage(PermanentMessage(Get(ownerOpen, 24), u"Source", u"Desk"), me_,
                                                       uid_),
                        20),
                    0u);
          platform::SetCurrentUser(admin);
          auto adminOpen = platform::AnswerMonitorMessage(OpenMessage(), me_, uid_);
          const uint32_t adminHandle = Get(adminOpen, 24);
          // A queue made by the monitor starts on FILE:, so it is moved to LPT1: to give its jobs
          // a port that can be observed.
          ASSERT_EQ(Get(platform::AnswerMonitorMessage(SwitchMessage(adminHandle, u"Desk", u"LPT1:"), me_, uid_), 20),
                    0u);
          for (const Binding& b : bindings(isStatic))
            ASSERT_EQ(Get(platform::AnswerMonitorMessage(ValueMessage(adminHandle, u"Desk", b.name, b.type, b.before),
                                                         me_, uid_),
                          20),
                      0u);
          // Has to come after the general values: the extra "QuesDeviceVerify" case starts from 0
          // and must replace the 1 stored by the loop above. "QuesDisableDuplex" is not in that
          // loop at all.
          if (!value.name.empty()) {
            ASSERT_EQ(Get(platform::AnswerMonitorMessage(
                              ValueMessage(adminHandle, u"Desk", value.name, value.type, value.before), me_, uid_),
                          20),
                      0u);
          }

          platform::SetCurrentUser(*caller.user);
          auto open = platform::AnswerMonitorMessage(OpenMessage(), me_, uid_);
          const uint32_t handle = Get(open, 24);
          // Starts with the callers who may do everything; each branch below widens it for what
          // others may do too.
          bool allowed = caller.configures;
          uint32_t status = 0;
          switch (kind.change) {
            case platform::MonitorQueueChange::Port:
              allowed = allowed || !isStatic;
              status = Get(platform::AnswerMonitorMessage(SwitchMessage(handle, u"Desk", u"LPT2:"), me_, uid_), 20);
              break;
            case platform::MonitorQueueChange::Values: {
              const bool binds = value.name != u"QuesDisableDuplex";
              // On a dynamic queue another user may store a new address, or the verdict 1. Setting
              // StaticMode to 1 would end the dynamic state, and the verdict 0 would store a
              // refusal of the device, so both of these stay forbidden.
              const bool keepsItDynamic =
                  !isStatic && value.name != u"StaticMode" &&
                  !(value.name == u"QuesDeviceVerify" && value.message == DwordBytes(0));
              allowed = allowed || !binds || keepsItDynamic;
              status = Get(platform::AnswerMonitorMessage(
                               ValueMessage(handle, u"Desk", value.name, value.type, value.message), me_, uid_),
                           20);
              break;
            }
            case platform::MonitorQueueChange::NewQueue:
              // Anyone who may print has a queue of his own made; it is his,
              // and the source stays as it was.
              allowed = true;
              status =
                  Get(platform::AnswerMonitorMessage(PermanentMessage(handle, u"Desk", u"Desk copy"), me_, uid_), 20);
              break;
            case platform::MonitorQueueChange::None: break;
          }
          EXPECT_EQ(status, allowed ? 0u : (uint32_t)ERROR_ACCESS_DENIED);
          bool switched = kind.change == platform::MonitorQueueChange::Port && allowed;
          if (kind.change == platform::MonitorQueueChange::Values) {
            // A refusal must leave the earlier bytes in place, so the stored value is compared in
            // both outcomes.
            EXPECT_EQ(QueueValue(u"Desk", value.name), allowed ? value.message : value.before);
            // The same user's next message finds the queue as it was.
            if (value.name == u"StaticMode" && !allowed && !isStatic) {
              auto again = platform::AnswerMonitorMessage(SwitchMessage(handle, u"Desk", u"LPT2:"), me_, uid_);
              EXPECT_EQ(Get(again, 20), 0u) << "still dynamic: the user's own choice still switches it";
              // This second message really moved the queue, so the job printed below is now
              // expected on LPT2:.
              switched = true;
            }
          }
          for (const Binding& b : bindings(isStatic))
            if (b.name != value.name) {
              // A message may touch its own value alone; the value just sent was compared above
              // and is left out. A port switch must leave all of these as they were.
              EXPECT_EQ(QueueValue(u"Desk", b.name), b.before) << platform::ToUtf8(b.name);
            }
          platform::SetCurrentUser(owner);
          // The job is printed by the owner whoever sent the message, so the port reached depends
          // on the queue and not on the caller.
          EXPECT_EQ(WhereTheNextJobGoes(u"Desk"), switched ? u"LPT2:" : u"LPT1:");
          if (kind.change == platform::MonitorQueueChange::NewQueue) {
            EXPECT_EQ(PortOf(u"Desk copy"), u"FILE:");
            EXPECT_EQ(QueueValue(u"Desk", u"StaticMode"), DwordBytes(isStatic));
            // The copy is its maker's, not the owner's of the source.
            platform::SetCurrentUser(owner);
            auto ownerAgain = platform::AnswerMonitorMessage(OpenMessage(), me_, uid_);
            // The source's owner is refused on a copy that someone else had made, even by the
            // administrator. StaticMode is used because setting it on a queue takes the right to
            // configure it.
            EXPECT_EQ(Get(platform::AnswerMonitorMessage(
                              ValueMessage(Get(ownerAgain, 24), u"Desk copy", u"StaticMode", REG_DWORD, DwordBytes(1)),
                              me_, uid_),
                          20),
                      caller.user == &owner ? 0u : (uint32_t)ERROR_ACCESS_DENIED);
          }
          platform::SetCurrentUser(admin);
          // Both queues must go before the next round, which makes "Desk" anew and would otherwise
          // get ERROR_PRINTER_ALREADY_EXISTS. "Desk copy" exists after new-queue rounds alone, so
          // an open that fails is simply passed over.
          for (const char16_t* queue : {u"Desk", u"Desk copy"}) {
            HANDLE h = nullptr;
            PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
            if (OpenPrinterW(const_cast<LPWSTR>(queue), &h, &all)) {
              DeletePrinter(h);
              ClosePrinter(h);
            }
          }
        }
      }
    }
  }
  // For 2 modes and 4 callers there is 1 port switch, up to 11 values (9 bindings and 2 extras)
  // and 1 new queue. Static queues skip one extra for each of the 4 callers, so at least 104 - 4 =
  // 100 cases must have run.
  EXPECT_GE(cases, 2 * 4 * (1 + 11 + 1) - 4);
}

// A dynamic queue follows each person's choice, but not under another
// user's job: while the owner's job waits to print, a switch by another user
// who may only print is refused and the job reaches the port it was printed
// for; once it has printed, the other user's own choice switches the queue.
TEST_F(PackageMonitor, AnotherUsersChoiceNeverMovesAJobWaitingInADynamicQueue) {
  const platform::UserIdentity owner{u"olive", u"TOVPC", u"S-1-5-21-1-2-3-1003", false};
  ASSERT_EQ(platform::AddQueue(u"Desk", u"TOV Test Driver", u"LPT1:"), DWORD(ERROR_SUCCESS));
  // Holds jobs back until RunDespooler is called. The destructor clears the setting even when an
  // ASSERT leaves the test early, so later tests do not find their jobs held.
  struct HeldSpooler {
    HeldSpooler() { setenv("TOV_SPOOLER", "manual", 1); }
    ~HeldSpooler() { unsetenv("TOV_SPOOLER"); }
  } held;
  platform::SetCurrentUser(owner);
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Desk"), &h, nullptr));
  DOC_INFO_1W di{const_cast<LPWSTR>(u"Waiting"), nullptr, const_cast<LPWSTR>(u"RAW")};
  const DWORD job = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&di));
  ASSERT_NE(job, 0u);
  DWORD written = 0;
  char bytes[] = "olive's job";
  ASSERT_TRUE(WritePrinter(h, bytes, sizeof bytes - 1, &written));
  ASSERT_TRUE(EndDocPrinter(h));
  // Closing the handle does not remove the job: it is complete and waits in the queue for the
  // despooler.
  ClosePrinter(h);

  platform::SetCurrentUser(tovtest::kGuestUser);
  auto open = platform::AnswerMonitorMessage(OpenMessage(), me_, uid_);
  const uint32_t handle = Get(open, 24);
  // The refusal is due to the waiting job, as the same message with the same handle is accepted at
  // the end of the test.
  EXPECT_EQ(Get(platform::AnswerMonitorMessage(SwitchMessage(handle, u"Desk", u"LPT2:"), me_, uid_), 20),
            (uint32_t)ERROR_ACCESS_DENIED);
  EXPECT_EQ(PortOf(u"Desk"), u"LPT1:");
  platform::SetCurrentUser(tovtest::kAdminUser);
  // Prints the held job now, still to LPT1:, and thereby removes the reason for the refusal.
  ASSERT_TRUE(platform::RunDespooler(true));
  std::ifstream f(platform::CapturedPortOutput(u"LPT1:", job), std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>()), "olive's job");

  platform::SetCurrentUser(tovtest::kGuestUser);
  EXPECT_EQ(Get(platform::AnswerMonitorMessage(SwitchMessage(handle, u"Desk", u"LPT2:"), me_, uid_), 20), 0u);
  EXPECT_EQ(PortOf(u"Desk"), u"LPT2:");
  // Puts the administrator back as the current user, which is state outside this test.
  platform::SetCurrentUser(tovtest::kAdminUser);
}

}  // namespace spooler_monitor_test
