// Callback ids without a writer of their own take their command from the
// queue's helper XML file: literal text, hexadecimal bytes, references to
// stored commands and expressions over the render core's variables.
#include "job_header_support.h"

#include "bidi/printer_handle_utils.h"

namespace job_header_command_test {

namespace {

using namespace jobheadertest;
using JobHeaderCommand = JobHeaderStack;

TEST_F(JobHeaderCommand, CallbackIdsWithoutAWriterSendTheHelperFilesCommand) {
  struct Case {
    const char* what;
    const char* option;  // of JXTrayLock, whose command has the callback id
    std::string bytes;   // what the id adds to the header
  };
  using namespace std::string_literals;
  const std::vector<Case> cases = {
      {"no command selected", "Off", ""},
      // Literal, "=" as hex, a stored command by its value in another letter
      // case, a line feed, the core's text resolution (100: one byte and a
      // "$", so a 16-bit number), the bytes 1B 00 and a literal whose "$"
      // becomes a zero byte.
      {"an id past the table", "On", "@PJL SET TRAYLOCK=ON\nd\x00\x1b\x00" "AB\x00" "C\n"s},
      {"an id of the table that has no writer", "Reserved", "@PJL SET COPIES=3\n"},
      {"an id the helper file does not describe", "Undescribed", ""},
  };
  // Without a helper file the ids send nothing.
  EXPECT_EQ(Header(Print({}, {{"JXTrayLock", "On"}})),
            kUel + "@PJL \n" + kNoShift + kNoFoldAdjustment + "@PJL SET RESOLUTION=600\n@PJL SET BITSPERPIXEL=8\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string header = Header(Print({}, {{"JXTrayLock", c.option}, {"JXXMLFileUsed", "job_header.xml"}}));
    EXPECT_EQ(header, kUel + "@PJL \n" + kNoShift + kNoFoldAdjustment + c.bytes +
                          "@PJL SET RESOLUTION=600\n@PJL SET BITSPERPIXEL=8\n");
  }
}

TEST_F(JobHeaderCommand, TheColourLinesFollowTheUsersOverrideThenTheQueue) {
  // Callback 12 writes the monochrome lines for a job on a monochrome device.
  const std::string mono = "@PJL SET PLANESINUSE=1\n@PJL SET GRAYSCALE=BLACKONLY\n";
  struct Case {
    const char* what;
    std::optional<DWORD> user, queueOverride, device;
    bool monoLines;
    std::optional<DWORD> managedGray = std::nullopt;  // the administrator's grey policy
  };
  const Case cases[] = {
      {"a colour device", std::nullopt, std::nullopt, 1, false},
      // A user who may not change the queue keeps the choice in the user's
      // own key: it wins over the queue.
      {"the user's monochrome override", 0, std::nullopt, 1, true},
      {"the user's colour override on a queue set to mono", 1, 0, 1, false},
      {"the queue's monochrome override", std::nullopt, 0, 1, true},
      // No device reports for a queue outside the printer-selection kind:
      // its model, which is not a monochrome one, prints colour.
      {"a queue that stores nothing", std::nullopt, std::nullopt, std::nullopt, false},
      // Grey forced and locked by the administrator wins over a colour
      // device; grey asked for but not locked leaves the job's choice.
      {"grey forced and locked", std::nullopt, std::nullopt, 1, true, 101},
      {"grey asked for, not locked", std::nullopt, std::nullopt, 1, false, 1},
  };
  // The queue's key below the users' own keys.
  const std::u16string guid = u"c0c0-0001-0002-0003-000000000004";
  ASSERT_EQ(SetPrinterDataExW(printer, kPresetRootKey, kRestrictedUserGuidValue, REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(guid.c_str())),
                              static_cast<DWORD>((guid.size() + 1) * 2)),
            static_cast<DWORD>(ERROR_SUCCESS));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DWORD disposition = 0;
    HKEY user = bidi_queue::OpenUserPrinterKey(printer, true, &disposition, nullptr);
    ASSERT_NE(user, nullptr);
    if (c.user) {
      const DWORD v = *c.user;
      ASSERT_EQ(RegSetValueExW(user, u"QuesOverrideColor", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v),
                ERROR_SUCCESS);
    } else {
      RegDeleteValueW(user, u"QuesOverrideColor");
    }
    RegCloseKey(user);
    if (c.queueOverride) SetDword(u"QuesOverrideColor", *c.queueOverride);
    else DeletePrinterDataW(printer, const_cast<LPWSTR>(u"QuesOverrideColor"));
    if (c.managedGray) SetDword(u"ManagedGrayscale", *c.managedGray);
    else DeletePrinterDataW(printer, const_cast<LPWSTR>(u"ManagedGrayscale"));
    if (c.device) SetDword(u"QuesIsColorDevice", *c.device);
    else DeletePrinterDataW(printer, const_cast<LPWSTR>(u"QuesIsColorDevice"));
    const std::string header = Header(Print({}, {}));
    EXPECT_EQ(header.find(mono) != std::string::npos, c.monoLines) << header;
  }
}

}  // namespace

}  // namespace job_header_command_test
