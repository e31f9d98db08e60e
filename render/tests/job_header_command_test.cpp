// Callback ids without a writer of their own take their command from the
// queue's helper XML file: literal text, hexadecimal bytes, references to
// stored commands and expressions over the render core's variables.
#include "job_header_support.h"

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

}  // namespace
