#include <gtest/gtest.h>

#include <string>

#include "render/pjl/pjl_header.h"
#include "settings/devmode/private_devmode.h"

namespace {

JobStorageInput Base(int productClass, DWORD mode) {
  JobStorageInput in;
  in.productClass = productClass;
  in.mode = mode;
  in.userName = u"alice";
  in.shortJobName = u"Report";
  return in;
}

const std::string kNames = "@PJL SET USERNAME=\"alice\"\n@PJL SET JOBNAME=\"Report\"\n";

TEST(PjlJobStorage, LinesByClassAndMode) {
  struct Case {
    const char* what;
    JobStorageInput in;
    std::string expected;
  };
  auto pin = [](JobStorageInput in, LONG value) {
    in.pinRequired = true;
    in.pin = value;
    return in;
  };
  auto with = [](JobStorageInput in, auto change) {
    change(in);
    return in;
  };
  Case cases[] = {
      {"off, standard", Base(0, 0), "@PJL SET HOLD=OFF\n"},
      {"off, verod", Base(2, 0), "@PJL SET HOLD=OFF\n"},
      {"off, partner", Base(3, 0), ""},
      {"proof, standard", Base(0, 1), "@PJL SET HOLD=PROOF\n" + kNames},
      {"proof, verod", Base(2, 1),
       "@PJL SET HOLD=PROOF\n@PJL SET HOLDTYPE=PUBLIC\n@PJL SET PRINTMODE=PRINT\n" + kNames},
      {"proof, partner", Base(3, 1), "@PJL SET HOLD=PROOF\n" + kNames},
      {"proof, printer code 4", with(Base(0, 1), [](auto& i) { i.printerCode = 4; }),
       "@PJL SET HOLDJOB=ON\n" + kNames},
      {"personal, standard, PIN 7", pin(Base(0, 2), 7),
       "@PJL SET HOLD=ON\n@PJL SET HOLDTYPE=PRIVATE\n@PJL SET HOLDKEY=\"0007\"\n" + kNames},
      {"personal, standard, PIN 12345", pin(Base(0, 2), 12345),
       "@PJL SET HOLD=ON\n@PJL SET HOLDTYPE=PRIVATE\n@PJL SET HOLDKEY=\"12345\"\n" + kNames},
      {"personal, standard, PIN never resolved", pin(Base(0, 2), -1),
       "@PJL SET HOLD=ON\n@PJL SET HOLDTYPE=PRIVATE\n" + kNames},
      {"personal, standard, no PIN", Base(0, 2), "@PJL SET HOLD=PROOF\n@PJL SET HOLDTYPE=PRIVATE\n" + kNames},
      {"personal, standard, private value 5", with(Base(0, 2), [](auto& i) { i.privateJobValue = 5; }),
       "@PJL SET HOLD=OFF\n@PJL SET HOLDTYPE=PRIVATE\n" + kNames},
      {"personal, standard, private without PIN", with(Base(0, 2), [](auto& i) { i.privateNoPin = true; }),
       "@PJL SET HOLD=ON\n@PJL SET HOLDTYPE=PRIVATE\n" + kNames},
      {"personal, verod, PIN 42", pin(Base(2, 2), 42),
       "@PJL SET HOLD=ON\n@PJL SET HOLDTYPE=PRIVATE\n@PJL SET PRINTMODE=PRINT\n@PJL SET HOLDKEY=\"0042\"\n" +
           kNames},
      {"personal, verod, no PIN", Base(2, 2), kNames},
      {"personal, partner, PIN 7", pin(Base(3, 2), 7),
       "@PJL COMMENT CANPJL SET USERNAME=\"alice\"\n@PJL COMMENT CANPJL SET DOCNAME=\"Report\"\n"
       "@PJL COMMENT CANPJL SET SECUREPASSWD=0007\n" +
           kNames},
      {"personal, partner, PIN never resolved", pin(Base(3, 2), -1),
       "@PJL COMMENT CANPJL SET USERNAME=\"alice\"\n@PJL COMMENT CANPJL SET DOCNAME=\"Report\"\n"
       "@PJL COMMENT CANPJL SET SECUREPASSWD=\n" +
           kNames},
      {"quick copy, standard", Base(0, 3), "@PJL SET HOLD=ON\n@PJL SET HOLDTYPE=PUBLIC\n" + kNames},
      {"quick copy, partner", Base(3, 3), "@PJL SET HOLD=ON\n@PJL SET HOLDTYPE=PUBLIC\n" + kNames},
      {"quick copy, verod", Base(2, 3),
       "@PJL SET HOLD=STORE\n@PJL SET HOLDTYPE=PUBLIC\n@PJL SET PRINTMODE=PRINT\n@PJL SET USERBOXID=1\n" + kNames},
      {"stored, standard", Base(0, 4), "@PJL SET HOLD=STORE\n" + kNames},
      {"stored, standard, PIN 3", pin(Base(0, 4), 3),
       "@PJL SET HOLD=STORE\n@PJL SET HOLDTYPE=PRIVATE\n@PJL SET HOLDKEY=\"0003\"\n" + kNames},
      {"stored, standard, private value 7", with(Base(0, 4), [](auto& i) { i.privateJobValue = 7; }),
       "@PJL SET HOLD=OFF\n" + kNames},
      {"stored, verod", Base(2, 4),
       "@PJL SET HOLD=STORE\n@PJL SET HOLDTYPE=PUBLIC\n@PJL SET PRINTMODE=NONE\n@PJL SET USERBOXID=1\n" + kNames},
      {"stored, duplicate append", with(Base(0, 4), [](auto& i) {
         i.duplicateAvailable = true;
         i.duplicateOption = u"SWFW";
         i.duplicateChoice = 1;
       }),
       "@PJL SET HOLD=STORE\n" + kNames + "@PJL SET DUPLICATEJOB=APPEND\n"},
      {"proof, duplicate replace", with(Base(0, 1), [](auto& i) {
         i.duplicateAvailable = true;
         i.duplicateOption = u"SWFW";
       }),
       "@PJL SET HOLD=PROOF\n" + kNames + "@PJL SET DUPLICATEJOB = REPLACE\n"},
      {"duplicate on verod is not sent", with(Base(2, 1), [](auto& i) {
         i.duplicateAvailable = true;
         i.duplicateOption = u"SWFW";
       }),
       "@PJL SET HOLD=PROOF\n@PJL SET HOLDTYPE=PUBLIC\n@PJL SET PRINTMODE=PRINT\n" + kNames},
      {"mode above 4", with(Base(0, 5), [](auto& i) {
         i.duplicateAvailable = true;
         i.duplicateOption = u"SWFW";
       }),
       "@PJL SET DUPLICATEJOB = REPLACE\n"},
      {"custom job name", with(Base(0, 1), [](auto& i) {
         i.customJobName = true;
         i.jobName = u"Mine";
       }),
       "@PJL SET HOLD=PROOF\n@PJL SET USERNAME=\"alice\"\n@PJL SET JOBNAME=\"Mine\"\n"},
      {"retention unavailable", with(Base(0, 2), [](auto& i) { i.retentionAvailable = false; }), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildJobStorageLines(c.in), c.expected) << c.what;
}

TEST(PjlJobStorage, TextsAreCutAndInvalidPinSendsNoKey) {
  JobStorageInput in = Base(0, 1);
  in.userName = std::u16string(60, u'u');
  in.shortJobName = std::u16string(55, u'j');
  EXPECT_EQ(BuildJobStorageLines(in), "@PJL SET HOLD=PROOF\n@PJL SET USERNAME=\"" + std::string(50, 'u') +
                                          "\"\n@PJL SET JOBNAME=\"" + std::string(50, 'j') + "\"\n");
  JobStorageInput negative = Base(0, 2);
  negative.pinRequired = true;
  negative.pin = -5;  // a PIN that is never valid is not sent either
  EXPECT_EQ(BuildJobStorageLines(negative).find("HOLDKEY"), std::string::npos);
}

TEST(PjlJobStorage, Numbering) {
  EXPECT_EQ(NumberedJobName("Report", 12), "Report12");
  // The name keeps its first 16 - (digits of the number) characters.
  EXPECT_EQ(NumberedJobName("REPORT", 7), "REPORT7");
  EXPECT_EQ(NumberedJobName("ABCDEFGHIJKLMNOPQRST", 7), "ABCDEFGHIJKLMNO7");
  EXPECT_EQ(NumberedJobName("ABCDEFGHIJKLMN", 5), "ABCDEFGHIJKLMN5");
  EXPECT_EQ(NumberedJobName("ABCDEFGHIJKLMNO", 5), "ABCDEFGHIJKLMNO5");
  EXPECT_EQ(NumberedJobName("ABCDEFGHIJKLMNO", 12), "ABCDEFGHIJKLMN12");
  EXPECT_EQ(NumberedJobName("ABCDEFGHIJKLMNOP", 12), "ABCDEFGHIJKLMN12");
  EXPECT_EQ(NumberedJobName(std::string(40, 'x'), 3), std::string(15, 'x') + "3");

  JobStorageInput in = Base(0, 3);
  in.numberingMode = 1;
  in.jobNumber = 12;
  EXPECT_EQ(BuildJobStorageLines(in),
            "@PJL SET HOLD=ON\n@PJL SET HOLDTYPE=PUBLIC\n@PJL SET USERNAME=\"alice\"\n"
            "@PJL SET JOBNAME=\"Report12\"\n");
  // Partner dialect, duplicate handling, a custom name or no counter: no number.
  for (int variant = 0; variant < 4; ++variant) {
    JobStorageInput other = in;
    if (variant == 0) other.productClass = 3;
    if (variant == 1) other.duplicateAvailable = true;
    if (variant == 2) {
      other.customJobName = true;
      other.jobName = u"Report";
    }
    if (variant == 3) other.jobNumber.reset();
    EXPECT_NE(BuildJobStorageLines(other).find("JOBNAME=\"Report\"\n"), std::string::npos) << variant;
  }
}

TEST(PjlJobStorage, OncePerJobAndRequirements) {
  bool written = false;
  std::string out;
  WriteJobStorageLinesOnce(Base(0, 1), written, out);
  WriteJobStorageLinesOnce(Base(0, 1), written, out);
  EXPECT_TRUE(written);
  EXPECT_EQ(out, "@PJL SET HOLD=PROOF\n" + kNames);

  const DWORD all[5] = {1, 1, 1, 1, 1};
  const DWORD missing[5] = {1, 1, 0, 1, 1};
  EXPECT_EQ(ApplyJobStorageRequirements(3, true, missing), 0u);
  EXPECT_EQ(ApplyJobStorageRequirements(4, true, missing), 0u);
  EXPECT_EQ(ApplyJobStorageRequirements(2, true, missing), 2u);
  EXPECT_EQ(ApplyJobStorageRequirements(3, false, missing), 3u);
  EXPECT_EQ(ApplyJobStorageRequirements(3, true, all), 3u);
  // Quick copy that lost its requirement prints at once.
  EXPECT_EQ(BuildJobStorageLines(Base(0, ApplyJobStorageRequirements(3, true, missing))), "@PJL SET HOLD=OFF\n");
}

TEST(PjlJobStorage, SettingsBlockAndEscapeSteps) {
  JXPrivateDevMode block;
  JXBlock b = block.View();
  b.SetU32(12, 4);
  b.SetU32(3020, 1);
  b.SetU32(3028, 1);
  b.SetI32(3032, 7);
  b.SetText(3036, 257, u"alice");
  b.SetText(3550, 257, u"Mine");
  b.SetU32(4064, 2);
  b.SetU32(4148, 1);
  JobStorageInput in;
  ReadJobStorageSettings(block.View(), in);
  EXPECT_EQ(in.printerCode, 4u);
  EXPECT_TRUE(in.retentionAvailable);
  EXPECT_TRUE(in.pinRequired);
  EXPECT_EQ(in.pin, 7);
  EXPECT_EQ(in.userName, u"alice");
  EXPECT_EQ(in.jobName, u"Mine");
  EXPECT_EQ(in.mode, 2u);
  EXPECT_TRUE(in.customJobName);
  EXPECT_EQ(BuildJobStorageLines(in),
            "@PJL SET HOLD=ON\n@PJL SET HOLDTYPE=PRIVATE\n@PJL SET HOLDKEY=\"0007\"\n"
            "@PJL SET USERNAME=\"alice\"\n@PJL SET JOBNAME=\"Mine\"\n");

  EXPECT_EQ(SanitizeJobStorageUserName(u"\x01\x02", 1), u"UNTITLED");
  EXPECT_EQ(SanitizeJobStorageUserName(u"a\"b", 1), u"a~b");
  EXPECT_EQ(SanitizeJobStorageUserName(u"", 1), u"UNTITLED");

  struct Case {
    std::optional<std::string> stored;
    bool duplicate;
    bool have;
    DWORD count, next;
    bool write;
  } cases[] = {
      {"5", false, true, 5, 6, true},       {"99", false, true, 99, 1, true}, {"98", true, true, 98, 99, false},
      {std::nullopt, false, false, 0, 0, false}, {"", false, false, 0, 0, false}, {"x1", false, false, 0, 0, false},
  };
  for (const auto& c : cases) {
    JobCounterStep step = StepJobCounter(c.stored, c.duplicate);
    EXPECT_EQ(step.haveCount, c.have);
    EXPECT_EQ(step.count, c.count);
    EXPECT_EQ(step.next, c.next);
    EXPECT_EQ(step.writeBack, c.write);
  }
}

}  // namespace

namespace {

TEST(PjlJobStorage, RetentionOptions) {
  JobRetentionState state;
  state.retentionInstalled = true;
  RefreshJobRetentionOptions({u"installed", std::nullopt, std::nullopt, u"512MB"}, state);
  EXPECT_TRUE(state.hardDiskInstalled);
  EXPECT_TRUE(state.retentionInstalled);  // unreadable: unchanged
  EXPECT_EQ(state.installedMemory, 512u);
  RefreshJobRetentionOptions({u"NotInstalled", u"TRUE", u"256", u"512"}, state);
  EXPECT_FALSE(state.hardDiskInstalled);
  EXPECT_EQ(state.installedMemory, 256u);
}

}  // namespace
