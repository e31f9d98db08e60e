/*
 * Checks the registry markers that tell whether a job or process is being handled, and several
 * small switches read from a queue, a settings block, the locale or a devmode. A marker is looked
 * up under a key whose last part is the id of the job found in the block, or the process id if no
 * job is found. The tests write a marker or value, call the function and compare, usually asking
 * once before the value exists. Offsets into the block are fixed, so the test blocks have the full
 * 22700 bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/process_markers.h"
#include "foundation/user_printer_settings.h"
#include "platform/spooler_admin.h"
#include "test_queue.h"
#include "win32/windows.h"

namespace {

// The decimal digits are plain ASCII, so each can be widened to char16_t by itself.
std::u16string Pid() {
  std::string s = std::to_string(GetCurrentProcessId());
  return std::u16string(s.begin(), s.end());
}

void SetMarker(const std::u16string& id, const char16_t* name, const char16_t* value) {
  HKEY k = nullptr;
  // The id follows JXProcID without a separator; it is part of the key's name and not a subkey.
  std::u16string key = u"Software\\Morvane-Tessaly\\JXProcID" + id;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  std::u16string v(value);
  RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), DWORD((v.size() + 1) * 2));
  RegCloseKey(k);
}

// An expanded block of 22700 bytes with the job record deep inside it.
std::vector<BYTE> BlockWithJob() {
  std::vector<BYTE> block(22700, 0);
  block[0] = 0xE8, block[1] = 0x13;  // 5096, the stored size
  const BYTE record[64] = {
      'I', 'P', 'A', 'C', 'D', 'R', 'W', 'D', 'S', 'G', 'A', 'T', 'C', 'A', 'P', 'I',
      0x1B, 0x3B, 0xAB, 0x46, 0x87, 0x34, 0xE8, 0x45, 0x81, 0xD4, 0xDF, 0x38, 0x13, 0x51, 0x3B, 0x4B,
      0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 0x88, 0x77, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00,
      0x00, 0x69, 0x9A, 0xDD, 0x85, 0x26, 0xF8, 0x45, 0x89, 0x25, 0xEA, 0x39, 0xAA, 0x10, 0x78, 0xC8};
  // Offset 10848 lies far beyond the stored size of 5096, so the record is found only if the
  // search covers the whole block and does not stop at that size.
  std::memcpy(block.data() + 10848, record, 64);
  return block;
}

}  // namespace

TEST(ProcessMarkers, KeysOfTheJobOrTheProcessAndExactTrue) {
  tovtest::TempRoot root;
  EXPECT_EQ(ProcessMarkerKey(nullptr, 0), u"Software\\Morvane-Tessaly\\JXProcID" + Pid());
  std::vector<BYTE> block = BlockWithJob();
  const std::u16string job = u"{11223344-5566-7788-99AA-BBCCDDEEFF00}";
  EXPECT_EQ(ProcessMarkerId(block.data(), block.size()), job);
  std::vector<BYTE> negative = block;
  // The size is little-endian, so byte 3 is its highest and 0x80 there sets the sign bit. The
  // record is still in the block, but the id falls back to the process.
  negative[3] = 0x80;  // a negative size field is not searched
  EXPECT_EQ(ProcessMarkerId(negative.data(), negative.size()), Pid());

  EXPECT_FALSE(IsVelmarProcessing(block.data(), block.size()));
  SetMarker(job, u"ProcessingVelmar", u"TRUE");
  EXPECT_TRUE(IsVelmarProcessing(block.data(), block.size()));
  EXPECT_FALSE(IsVelmarProcessing(nullptr, 0));  // the process has no marker
  // Only the exact text "TRUE" sets a marker; "true" in small letters reads as not set.
  SetMarker(Pid(), u"ProcessingConvertDevmode", u"true");
  EXPECT_FALSE(IsConvertDevModeProcessingForProcess());
  EXPECT_FALSE(IsConvertDevModeProcessing(nullptr, 0));
  SetMarker(Pid(), u"ProcessingConvertDevmode", u"TRUE");
  EXPECT_TRUE(IsConvertDevModeProcessingForProcess());
  EXPECT_TRUE(IsConvertDevModeProcessing(nullptr, 0));
  EXPECT_FALSE(IsConvertDevModeProcessing(block.data(), block.size()));  // the job's own key has none
}

TEST(ProcessMarkers, QueueSwitches) {
  tovtest::TempRoot root;
  tovtest::TestQueue queue;
  ASSERT_TRUE(queue.Install(tovtest::QueueSetup()));
  HANDLE printer = queue.printer();

  // A starting value that differs from the stored 2, so the check below shows that the call really
  // wrote it.
  DWORD type = 9;
  EXPECT_FALSE(GetPdlType(printer, nullptr, &type));
  DWORD pcl6 = 2;
  SetPrinterDataW(printer, u"JXPDLType", REG_DWORD, reinterpret_cast<BYTE*>(&pcl6), 4);
  EXPECT_TRUE(GetPdlType(printer, nullptr, &type));
  EXPECT_EQ(type, 2u);

  EXPECT_FALSE(PrintProcessorSupportsReverseOrder(printer));
  BYTE caps[20] = {};
  caps[8] = 1;
  // Twelve bytes already include the flag at index 8, so the refusal comes from the length and not
  // from a missing flag. With all 20 bytes the same flag is accepted.
  SetPrinterDataW(printer, u"PrintProcCaps_EMF", REG_BINARY, caps, 12);  // too short
  EXPECT_FALSE(PrintProcessorSupportsReverseOrder(printer));
  SetPrinterDataW(printer, u"PrintProcCaps_EMF", REG_BINARY, caps, 20);
  EXPECT_TRUE(PrintProcessorSupportsReverseOrder(printer));

  EXPECT_FALSE(IsBorderlessForm(u"A4 Borderless"));
  HKEY k = nullptr;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Morvane-Tessaly\\JX Unidrv\\Borderless Forms", 0, nullptr, 0,
                  KEY_ALL_ACCESS, nullptr, &k, nullptr);
  // The registry value is named after the form itself; until it exists, the form does not count as
  // borderless.
  DWORD one = 1;
  RegSetValueExW(k, u"A4 Borderless", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4);
  RegCloseKey(k);
  EXPECT_TRUE(IsBorderlessForm(u"A4 Borderless"));

  // The per-user binary value starts as the byte 01.
  std::u16string g = u"{6A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}";
  SetPrinterDataExW(printer, kPresetRootKey, kRestrictedUserGuidValue, REG_SZ, reinterpret_cast<BYTE*>(g.data()),
                    DWORD((g.size() + 1) * 2));
  BYTE* data = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(ReadUserPrinterBinary(printer, u"JXTrayState", &data, &size));
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(data[0], 1);
  // The buffer was allocated for the caller and has to be freed with delete[].
  delete[] data;

  EXPECT_TRUE(WriteRestrictedUserValue(u"JXBIDIInfo", u"State", caps, 4));
  queue.Close();
}

// Field `m` chooses the rule. With 0, `s` alone decides. With 1, a pair must be equal: a1 and a2
// if `s` is 1, b1 and b2 if it is 0, so the row 1, 0, 1, 1, 1, 0 is inactive because b1 and b2
// differ. With 2, v4120 must equal v4132 and v4124 must equal v4136. With 3, the result is false
// even though `s` is set.
TEST(ProcessMarkers, JobStorageRule) {
  struct Case { LONG m, s, a1, a2, b1, b2, v4120, v4132, v4124, v4136; bool active; };
  const Case cases[] = {
      {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, true},   {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
      {2, 0, 0, 0, 0, 0, 5, 5, 1, 1, true},   {2, 0, 0, 0, 0, 0, 5, 6, 0, 0, false},
      {2, 0, 0, 0, 0, 0, 0, 6, 2, 1, false},  {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, false},
      {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, true},   {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, true},
      {1, 0, 1, 1, 1, 0, 0, 0, 0, 0, false},  {1, 0, 0, 0, 1, 1, 0, 0, 0, 0, true},
      {3, 1, 0, 0, 0, 0, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> b(22700, 0);
    // The numbers passed to `put` are byte offsets into the block, and memcpy writes a LONG there
    // without casting the byte pointer.
    auto put = [&](size_t at, LONG v) { std::memcpy(b.data() + at, &v, 4); };
    put(4068, c.m), put(4128, c.s), put(4072, c.a1), put(4076, c.a2), put(4096, c.b1), put(4100, c.b2);
    put(4120, c.v4120), put(4132, c.v4132), put(4124, c.v4124), put(4136, c.v4136);
    EXPECT_EQ(IsJobStorageActive(b.data(), b.size()), c.active) << c.m << " " << c.s << " " << c.a1 << c.a2 << c.b1 << c.b2;
  }
}

namespace {

TEST(ProcessMarkers, PaperFamilyOfTheLocale) {
  struct Case {
    const char16_t* code;
    bool a4;
  } codes[] = {{u"1", false},  {u"0", false},  {u"2", false},   {u"44", true},  {u"52", false}, {u"50", false},
               {u"59", false}, {u"60", true},  {u"49", true},   {u"503", false}, {u"599", false}, {u"600", true},
               {u"", false},   {u"x1", false}, {u"81", true}};
  for (const Case& c : codes) {
    SCOPED_TRACE(std::string(c.code, c.code + std::char_traits<char16_t>::length(c.code)));
    EXPECT_EQ(IsA4PaperCountry(c.code), c.a4);
  }
  struct Locale {
    LANGID language;
    // 0x0409 and 0x0809 share the primary language and differ in the sublanguage, so the whole
    // LANGID has to be examined.
    bool a4;
  } locales[] = {{0x0409, false}, {0x0809, true}, {0x080A, false}, {0x440A, false}, {0x0407, true}};
  for (const Locale& l : locales) {
    SCOPED_TRACE(l.language);
    platform::SetUILanguage(l.language);
    EXPECT_EQ(IsA4PaperLocale(), l.a4);
  }
  // Sets the language back, so that the last row's 0x0407 does not carry over into later tests.
  platform::SetUILanguage(0x0409);
}

TEST(ProcessMarkers, XpsSwitchOfTheDevmode) {
  std::string error;
  std::shared_ptr<const platform::GpdFile> gpd = platform::GpdFile::Load(tovtest::DataFile("xps_switch.gpd"), &error);
  ASSERT_TRUE(gpd) << error;
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;
  IPrintCoreHelper* off = platform::CreateGpdCoreHelper(gpd);
  // The same file with one option selected, so the two helpers differ in JXXPS alone.
  IPrintCoreHelper* on = platform::CreateGpdCoreHelper(gpd, {{"JXXPS", "True"}});
  EXPECT_FALSE(IsXpsEnabledInDevMode(off, &dm));
  EXPECT_TRUE(IsXpsEnabledInDevMode(on, &dm));
  EXPECT_FALSE(IsXpsEnabledInDevMode(nullptr, &dm));
  off->Release();
  on->Release();
  // A null helper gives 5 here, not 0, so the result must not be treated as a plain yes or no.
  EXPECT_EQ(HasXpsFeature(nullptr), 5);
}

}  // namespace
