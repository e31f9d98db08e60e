#include "foundation/cartridge_status.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/spooler_admin.h"
#include "platform/store.h"
#include "test_queue.h"
#include "win32/windows.h"

namespace {

const std::string kHeader12 = "000000000000";  // positions 2-13

// Layouts written out digit by digit: version, header, then the version's
// status code, count and cartridge words.
std::string V0(const std::string& status, char count, const std::string& w1, const std::string& w2) {
  return "00" + kHeader12 + status + count + w1 + w2;
}
std::string V1(char count, const std::string& six) { return "01" + kHeader12 + "00" + count + six; }
std::string V3(const std::string& status, const std::string& words) { return "03" + kHeader12 + "00" + status + "0" + words; }
std::string V4(const std::string& status, const std::string& w1, const std::string& w2) {
  return "04" + kHeader12 + "000000" + status + "0" + w1 + w2;
}

int Combination(const std::string& id) {
  CartridgeStatus s;
  return s.CombinationFromDeviceId(reinterpret_cast<const BYTE*>(id.data()), id.size());
}

}  // namespace

TEST(CartridgeStatus, CombinationsFromStatusFieldsOfEveryVersion) {
  struct Case {
    const char* what;
    std::string id;
    int code;
  } cases[] = {
      {"v0 one black", "MFG:ACME;VSTATUS:" + V0("00", '1', "01000050", "00000000") + ";", 40},
      {"v0 one in second slot", "VSTATUS:" + V0("00", '1', "00000000", "02000050") + ";", 50},
      {"v0 black and colour", "VSTATUS:" + V0("00", '2', "01000050", "02000030") + ";", 70},
      {"v0 colour and photo", "VSTATUS:" + V0("00", '2', "02000050", "03000030") + ";", 80},
      {"v0 colour and photo grey", "VSTATUS:" + V0("00", '2', "4A000050", "02000030") + ";", 100},
      {"v0 colour and kind 11", "VSTATUS:" + V0("00", '2', "02000050", "0B000030") + ";", 190},
      {"v0 lower-case digits", "VSTATUS:" + V0("00", '1', "0a000050", "00000000") + ";", 120},
      {"v0 status 0B", "VSTATUS:" + V0("0B", '1', "01000050", "00000000") + ";", -1},
      {"v0 count 4", "VSTATUS:" + V0("00", '4', "01000050", "02000030") + ";", -1},
      {"v1 six inks", "VSTATUS:" + V1('6', "01000001040000010500000106000001070000010800000") + "1;", 80},
      {"v1 six with one wrong", "VSTATUS:" + V1('6', "010000010400000105000001060000010700000109000001") + ";",
       -1},
      {"v2 carries no kinds", "VSTATUS:02" + kHeader12 + "001" + "01000001" + ";", -1},
      {"v3 skips device words", "VSTATUS:" + V3("00", "800000018F0000020200004000000000C0000000") + ";", 50},
      {"v3 three cartridges", "VSTATUS:" + V3("00", "010000100200001003000010") + ";", 90},
      {"v3 photo-grey trio", "VSTATUS:" + V3("00", "0A0000100200001003000010") + ";", 110},
      {"v3 kinds 1, 2, 11", "VSTATUS:" + V3("00", "0B0000100200001001000010") + ";", 180},
      {"v3 eight inks", "VSTATUS:" + V3("00", "0100001004000010050000100600001007000010080000101100001012000010") + ";",
       350},
      {"v3 eight, shared kind 19", "VSTATUS:" + V3("00", "0100001004000010050000100600001007000010080000101100001013000010") + ";",
       350},
      {"v3 status 0B", "VSTATUS:" + V3("0B", "01000010") + ";", -1},
      {"v4 one black, other slot empty", "VSTATUS:" + V4("00", "01000010", "C0000000") + ";", 40},
      {"v4 colour and photo grey", "VSTATUS:" + V4("00", "02000010", "0A000010") + ";", 100},
      {"v4 zero word still counts", "VSTATUS:" + V4("00", "02000010", "00000000") + ";", -1},
      {"version 5", "VSTATUS:05" + kHeader12 + "001" + "01000001" + ";", -1},
      {"later VSTATUS wins over S", "S:" + V0("00", '1', "01000050", "00000000") + ";VSTATUS:" +
                                        V0("00", '1', "02000050", "00000000") + ";", 50},
      {"later S wins over VSTATUS", "VSTATUS:" + V0("00", '1', "02000050", "00000000") + ";S:" +
                                        V0("00", '1', "01000050", "00000000") + ";", 40},
      {"no trailing semicolon", "MFG:ACME;CMD:PCL;VSTATUS:" + V0("00", '1', "03000050", "00000000"), 60},
      {"similar key is not the status", "XSTATUS:" + V0("00", '1', "01000050", "00000000") + ";", -1},
      {"no status key", "MFG:ACME;MDL:Thing;", -1},
      {"empty status", "VSTATUS:;", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(Combination(c.id), c.code) << c.what << ": " << c.id;
}

TEST(CartridgeStatus, EachQueryStandsOnItsOwnAndTheLastCopiedByteCounts) {
  CartridgeStatus s;
  std::string first = "VSTATUS:" + V0("00", '2', "01000050", "02000030") + ";";
  std::string second = "VSTATUS:" + V0("00", '2', "02000050", "03000030") + ";";
  EXPECT_EQ(s.CombinationFromDeviceId(reinterpret_cast<const BYTE*>(first.data()), first.size()), 70);
  // Kind 1 from the first query must not turn this one into 70.
  EXPECT_EQ(s.CombinationFromDeviceId(reinterpret_cast<const BYTE*>(second.data()), second.size()), 80);
  EXPECT_FALSE(s.HasKind(1));

  // An unterminated 510-byte value whose very last byte completes the kind
  // 0A of the second word; bytes beyond 510 are not read.
  std::string status = "VSTATUS:" + V4("00", "02000010", "0A000010");
  std::string id = "X:" + std::string(510 - 3 - status.size(), 'a') + ";" + status;
  ASSERT_EQ(id.size(), 510u);
  EXPECT_EQ(Combination(id), 100);
  std::string longer = id + "FFFFFFFF;MORE:stuff;";
  EXPECT_EQ(Combination(longer), 100);
}

TEST(CartridgeStatus, HexReadersAndParsedRecord) {
  EXPECT_EQ(HexDigitValue('7'), 7);
  EXPECT_EQ(HexDigitValue('f'), 15);
  EXPECT_EQ(HexDigitValue('G'), 0);
  EXPECT_EQ(ParseHexWord("C0000000FF"), 0xC0000000u);
  EXPECT_EQ(ParseHexWord("1G2"), 0x102u);
  EXPECT_EQ(ParseHexWord(""), 0u);

  DeviceStatusRecord r;
  std::string v = V0("00", '1', "C5000064", "00000000");
  ASSERT_EQ(ParseDeviceStatusField(v.data(), v.size(), r), 1);
  EXPECT_EQ(r.cartridgeCount, 1u);
  EXPECT_EQ(r.cartridges[0].cartridgeClass, 3u);
  EXPECT_EQ(r.cartridges[0].kind, 5u);
  EXPECT_EQ(r.cartridges[0].level, 0x64u);
  EXPECT_EQ(ParseDeviceStatusField(v.data(), 0, r), 0);
}

TEST(CartridgeStatus, ReadsTheQueuesStoredIdentificationString) {
  tovtest::TempRoot root;
  platform::DriverPackage package;
  package.name = u"Ink Driver";
  tovtest::TestQueue queue;
  ASSERT_TRUE(queue.Install(tovtest::QueueSetup().Package(package).Queue(u"Ink")));
  HANDLE printer = queue.printer();
  CartridgeStatus s;
  EXPECT_EQ(s.GetInstalledCartridgeCombination(printer), -1);
  EXPECT_EQ(s.GetInstalledCartridgeCombination(nullptr), -1);
  std::string id = "MFG:ACME;CMD:PCL;VSTATUS:" + V3("00", "010000100200001003000010") + ";";
  ASSERT_EQ(SetPrinterDataW(printer, u"JXSTSSTR", REG_BINARY, reinterpret_cast<LPBYTE>(id.data()), DWORD(id.size())),
            DWORD(ERROR_SUCCESS));
  EXPECT_EQ(s.GetInstalledCartridgeCombination(printer), 90);
  queue.Close();
  platform::store::CloseThreadConnection();
}
