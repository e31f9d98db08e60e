// The PJL job header of whole jobs printed through the render core with the
// render plug-in: one job per configuration (product class, job storage,
// finishing, fold, colour treatment, pages per sheet, accounting), whose
// header up to the language switch is compared line by line with the lines
// the header's rules give for it.
#include "job_header_support.h"

#include <regex>

namespace job_header_stack_test {

namespace {

using namespace jobheadertest;
using JobHeader = JobHeaderStack;

const std::string kGuidPattern = "[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}";

void PersonalJob(JXBlock& s, LONG pin) {
  s.SetU32(JXOffset::JobRetentionMode, 2);
  s.SetU32(3028, 1);
  s.SetI32(JXOffset::Pin, pin);
  s.SetText(JXOffset::JobStorageUserName, 257, u"alice");
}

// The identity block of the accounting lines for the header test queue.
std::string IdentityBlock() {
  return Lit("@PJL SET JOBATTR=\"OS=Windows\"\n@PJL SET JOBATTR=\"OS Version=Windows 10 Pro ") +
         "[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+\"\n" +
         Lit("@PJL SET JOBATTR=\"Render Type=ZOR\"\n@PJL SET JOBATTR=\"Render Name=TOV Card Header\"\n"
             "@PJL SET JOBATTR=\"Render Version=") +
         "[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+\"\n" +
         Lit("@PJL SET JOBATTR=\"JobAcct1=tovuser\"\n@PJL SET JOBATTR=\"JobAcct2=TOVPC\"\n"
             "@PJL SET JOBATTR=\"JobAcct3=TOVPC\"\n@PJL SET JOBATTR=\"JobAcct4=") +
         "[0-9]{14}\"\n" + Lit("@PJL SET JOBATTR=\"JobAcct5=") + kGuidPattern + "\"\n";
}

TEST_F(JobHeader, EachConfigurationWritesTheLinesOfItsRules) {
  struct Case {
    const char* what;
    JobSettings job;
    platform::GpdSelections selections;
    bool printSettings;         // printer data AddPJLPrintSettings
    std::string header;         // a regular expression of the whole header
    std::string footer;
  };
  const std::string plainFooter = kUel + "@PJL EOJ\n" + kUel;
  const std::vector<Case> cases = {
      {"standard product, two-up, stapled, folded, shifted",
       {DMCOLOR_COLOR, DMDUP_SIMPLEX,
        [](JXBlock& s) {
          s.SetU32(2980, 2);   // two pages a sheet
          s.SetU32(2936, 5);   // sheets a folded set
          s.SetU32(10928, 1);  // front shift on, 2 mm to the right
          s.SetI32(10940, 2);
          s.SetU32(14564, 0);  // fold adjustments in millimetres
          s.SetF32(14568, 1.5f);
          s.SetF32(14572, -0.05f);
        }},
       {{"Stapling", "2parallel"}, {"PCFolding", "PCOutwardVFold"}},
       true,
       Lit(kUel + "@PJL \n" +
           "@PJL COMMENT \"JOBINFO=1;COLOR=1;COPIES=1;COLLATE=0;STAPLE=1;DUPLEX=0;\"\r\n"
           "@PJL SET CONTENTORIENTATION=LANDSCAPE\n"
           "@PJL SET PROCESSINGACTION=APPEND\n@PJL SET PROCESSINGTYPE=\"STAPLING\"\n"
           "@PJL SET PROCESSINGOPTION=\"TWO_STAPLES\"\n@PJL SET PROCESSINGBOUNDARY=RPLX\n"
           "@PJL SET PROCESSINGACTION =APPEND\n@PJL SET PROCESSINGTYPE=\"FOLDING\"\n"
           "@PJL SET PROCESSINGOPTION=\"V_OUT_TOP\"\n@PJL SET PROCESSINGBOUNDARY=SET\n@PJL SET SHEETSPERSET=5\n"
           "@PJL SET IMAGESHIFTFRONT = ON\n@PJL SET IMAGESHIFTFRONTX= 2000\n@PJL SET IMAGESHIFTBACK = OFF\n"
           "@PJL SET IMAGESHIFTREDUCETOFIT=OFF\n"
           "@PJL SET PROCESSINGADJUSTMENT=\"FLD01:+15\"\n@PJL SET PROCESSINGADJUSTMENT=\"FLD02:0\"\n" +
           kSession),
       kUel + "@PJL COMMENT \"PAGECOUNT=2\" \r\n@PJL EOJ\n" + kUel},
      {"standard product, personal job with a PIN, born-on date and job-by-job user",
       {DMCOLOR_MONOCHROME, DMDUP_SIMPLEX, [](JXBlock& s) { PersonalJob(s, 42); }},
       {{"JobRetention", "INSTALLED"}, {"JXBornOnDate", "JXBOD"}, {"JXJobByJobOverride", "JBJO"}},
       false,
       Lit(kUel + "@PJL \n") + Lit("@PJL DMINFO ASCIIHEX=\"0400040101020D10100115") + "(3[0-9]){14}\"\n" +
           Lit("@PJL SET USERNAME=\"tovuser\"\n"
               "@PJL SET HOLD=ON\n@PJL SET HOLDTYPE=PRIVATE\n@PJL SET HOLDKEY=\"0042\"\n"
               "@PJL SET USERNAME=\"TOVUSER\"\n@PJL SET JOBNAME=\"Report\"\n"
               "@PJL SET PLANESINUSE=1\n@PJL SET GRAYSCALE=BLACKONLY\n" +
               kNoShift + kNoFoldAdjustment + kSession),
       plainFooter},
      {"DEDEV product, two staples on the long edge, colour",
       {DMCOLOR_COLOR, DMDUP_SIMPLEX, nullptr},
       {{"ProductClass", "DEDEV"}, {"JobRetention", "INSTALLED"}, {"Stapling", "2StaplesLeftLEPort_SH"}},
       false,
       Lit(kUel + "@PJL \n" + "@PJL SET RENDERMODEL=RGB8I\n" +
           "@PJL SET BINDING=LONGEDGE\n@PJL SET STAPLEOPTION=TWO\n" + kNoShift + kNoFoldAdjustment + kSession),
       plainFooter},
      {"VEROD product, duplex monochrome proof and hold, stapled and V-folded",
       {DMCOLOR_MONOCHROME, DMDUP_VERTICAL,
        [](JXBlock& s) {
          s.SetU32(JXOffset::JobRetentionMode, 1);
          s.SetText(JXOffset::JobStorageUserName, 257, u"alice");
          s.SetU32(2936, 5);
        }},
       {{"ProductClass", "VEROD"},
        {"Duplex", "VERTICAL"},
        {"JobRetention", "INSTALLED"},
        {"Stapling", "1StapleLeft_PC"},
        {"PCFolding", "PCOutwardVFold"}},
       false,
       Lit(kUel + "@PJL \n" + "@PJL SET DUPLEX=ON\n" +
           "@PJL SET HOLD=PROOF\n@PJL SET HOLDTYPE=PUBLIC\n@PJL SET PRINTMODE=PRINT\n"
           "@PJL SET USERNAME=\"TOVUSER\"\n@PJL SET JOBNAME=\"Report\"\n"
           "@PJL SET COLORMODE=MONO\n@PJL SET BLACKOPTIMIZATION=OFF\n"
           "@PJL SET STAPLE=PORTRAIT\n@PJL SET STAPLENUM=1\n@PJL SET STAPLEPOSITION=LEFT\n"
           "@PJL SET VFOLD=ON\n@PJL SET VFOLDTYPE=OUTSIDE\n@PJL SET DIVIDESET=5\n" +
           kNoShift + kNoFoldAdjustment + kSession),
       plainFooter},
      {"partner product, personal job with a PIN, monochrome",
       {DMCOLOR_MONOCHROME, DMDUP_SIMPLEX, [](JXBlock& s) { PersonalJob(s, 7); }},
       {{"ProductClass", "ZozuvIZU"}, {"JobRetention", "INSTALLED"}},
       false,
       Lit(kUel + "@PJL \n" +
           "@PJL COMMENT CANPJL SET USERNAME=\"TOVUSER\"\n@PJL COMMENT CANPJL SET DOCNAME=\"Report\"\n"
           "@PJL COMMENT CANPJL SET SECUREPASSWD=0007\n"
           "@PJL SET USERNAME=\"TOVUSER\"\n@PJL SET JOBNAME=\"Report\"\n"
           "@PJL SET PLANESINUSE=1\n@PJL SET GRAYSCALE=COMPOSITE\n" +
           kNoShift + kNoFoldAdjustment + kSession),
       plainFooter},
      {"standard product, numbered quick copy",
       {DMCOLOR_COLOR, DMDUP_SIMPLEX,
        [](JXBlock& s) {
          s.SetU32(JXOffset::JobRetentionMode, 3);
          s.SetText(JXOffset::JobStorageUserName, 257, u"alice");
          // The job number follows the name: the number before the counter,
          // which the job-storage escape of the document's start advanced.
          s.SetU32(4168, 1);
        }},
       {{"JobRetention", "INSTALLED"}},
       false,
       Lit(kUel + "@PJL \n" + "@PJL SET HOLD=ON\n@PJL SET HOLDTYPE=PUBLIC\n" +
           "@PJL SET USERNAME=\"TOVUSER\"\n@PJL SET JOBNAME=\"Report11\"\n" + kNoShift + kNoFoldAdjustment + kSession),
       plainFooter},
      {"standard product, timestamp accounting",
       {DMCOLOR_COLOR, DMDUP_SIMPLEX, nullptr},
       {{"JXJobAccounting", "JXJOBACCT_TIMESTAMP"}},
       false,
       Lit(kUel + "@PJL \n" + "@PJL SET STRINGCODESET=UTF8\n@PJL JOB NAME=\"Report\"\n") +
           Lit("@PJL SET TIMESTAMP=\"") + "[0-9]{14}\"\n" + Lit("@PJL SET JOBATTR=\"JobAcct5=") +
           kGuidPattern + "\"\n" +
           Lit(kNoShift + kNoFoldAdjustment + kSession),
       plainFooter},
      {"standard product, group-name accounting on a device that takes group names",
       {DMCOLOR_COLOR, DMDUP_SIMPLEX, nullptr},
       {{"JXJobAccounting", "JXJOBACCT_JOBACNT_GROUPNAME"}},
       false,
       Lit(kUel + "@PJL \n" + "@PJL SET STRINGCODESET=UTF8\n@PJL JOB NAME=\"Report\"\n") +
           IdentityBlock() +
           // JobAcct7 is the host program's file name; the tab shows the
           // user name, so no account is sent.
           Lit("@PJL SET JOBATTR=\"JobAcct6=\"\n@PJL SET JOBATTR=\"JobAcct7=render_tests.exe\"\n"
               "@PJL SET JOBATTR=\"JobAcct8=\"\n"
               "@PJL SET JOBATTR=\"JobAcct9=\"\n"
               // The second entry is the user's own account, the third a
               // name too long for the panel: its number stays unused.
               "@PJL SET GROUP1=\"Accounting\"\n@PJL SET GROUP3=\"Print Operators\"\n" +
               kNoShift + kNoFoldAdjustment + kSession),
       plainFooter},
      {"standard product, colour-authorisation accounting with an account id",
       {DMCOLOR_COLOR, DMDUP_SIMPLEX,
        [](JXBlock& s) {
          s.SetText(7356, 32, u"A-42");  // the account id
        }},
       {{"JXJobAccounting", "JXJOBACCT_JOBACNT_COLORAUTH"}, {"JXAccountingTabDisplay", "JXAccountID"}},
       false,
       Lit(kUel + "@PJL \n" + "@PJL SET STRINGCODESET=UTF8\n@PJL JOB NAME=\"Report\"\n") +
           IdentityBlock() +
           Lit("@PJL SET JOBATTR=\"JobAcct6=\"\n@PJL SET JOBATTR=\"JobAcct7=render_tests.exe\"\n"
               "@PJL SET JOBATTR=\"JobAcct8=A-42\"\n@PJL SET JOBATTR=\"JobAcct9=\"\n"
               "@PJL SET GROUP1=\"Accounting\"\n@PJL SET GROUP3=\"Print Operators\"\n" +
               kNoShift + kNoFoldAdjustment + kSession),
       plainFooter},
      {"standard product, a command the helper file describes",
       {DMCOLOR_COLOR, DMDUP_SIMPLEX, nullptr},
       {{"JXTrayLock", "Reserved"}, {"JXXMLFileUsed", "job_header.xml"}},
       false,
       Lit(kUel + "@PJL \n" + kNoShift + kNoFoldAdjustment + "@PJL SET COPIES=3\n" + kSession),
       plainFooter},
  };
  // The user's groups as the profile's group-policy cache lists them, and a
  // device that takes group names.
  platform::AddLocalGroup(u"Accounting", u"S-1-5-21-1-2-3-2001", {u"tovuser"});
  platform::AddLocalGroup(std::u16string(80, u'G'), u"S-1-5-21-1-2-3-2002", {u"tovuser"});
  platform::AddLocalGroup(u"Print Operators", u"S-1-5-32-550", {u"tovuser"});
  SetGroupPolicyCache({u"S-1-5-21-1-2-3-2001", u"S-1-5-21-1-2-3-1001", u"S-1-5-21-1-2-3-2002", u"S-1-5-32-550"});
  SetDword(u"SupportCACGroups", 1);
  SetCacheDword(u"CAC-GROUP-NAME-SUPPORT", 1);
  // The accounting lines name the Windows product.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::u16string product = u"Windows 10 Pro";
  RegSetValueExW(key, u"ProductName", 0, REG_SZ, reinterpret_cast<const BYTE*>(product.c_str()),
                 static_cast<DWORD>((product.size() + 1) * 2));
  RegCloseKey(key);
  // The per-user job counter that the job-storage dialog advanced.
  const std::u16string guid = u"{6B1E2F0A-3C4D-4E5F-8A9B-0C1D2E3F4A5B}";
  ASSERT_EQ(SetPrinterDataExW(printer, u"JXPresetRoot", u"JXRestrictedUserGuid", REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(guid.c_str())),
                              static_cast<DWORD>((guid.size() + 1) * 2)),
            static_cast<DWORD>(ERROR_SUCCESS));
  HKEY user = OpenUserPrinterKey(printer, true, nullptr, nullptr);
  ASSERT_NE(user, nullptr);
  const std::u16string count = u"12";
  RegSetValueExW(user, u"iJobCount", 0, REG_SZ, reinterpret_cast<const BYTE*>(count.c_str()),
                 static_cast<DWORD>((count.size() + 1) * 2));
  RegCloseKey(user);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.printSettings) SetDword(u"AddPJLPrintSettings", 1);
    else DeletePrinterDataW(printer, const_cast<LPWSTR>(u"AddPJLPrintSettings"));
    const std::string out = Print(c.job, c.selections);
    std::string error;
    const auto parts = tovtest::SplitJob(out, &error);
    ASSERT_TRUE(parts) << error;
    EXPECT_TRUE(std::regex_match(parts->header, std::regex(c.header))) << parts->header;
    EXPECT_EQ(parts->footer, c.footer);
  }
}

TEST_F(JobHeaderStack, ADocumentNameOutsideThePanelsRepertoireShowsTildes) {
  // Hebrew, Arabic, Thai and a zero-width space are not on the panel: each
  // becomes a "~"; what the panel shows stays.
  documentName = u"Plan \u05E9\u0645\u0E01\u200B!";
  const std::string out = Print(JobSettings{}, {{"JXJobAccounting", "JXJOBACCT_TIMESTAMP"}});
  const auto lines = tovtest::PjlLines(out, "@PJL JOB NAME=");
  ASSERT_FALSE(lines.empty()) << out;
  for (const std::string& line : lines) EXPECT_EQ(line, "@PJL JOB NAME=\"Plan ~~~~!\"");
}

// A user whose name the panel cannot show at all gets the queue's own word
// for an unknown user, from its string module, rather than an empty name.
TEST_F(JobHeaderStack, AUserNameOutsideThePanelsRepertoireShowsTheQueuesWordForIt) {
  const platform::UserIdentity greek{u"\u0391\u03BB\u03C6\u03B1", u"TOVPC", u"S-1-5-21-1-2-3-1007", true};
  platform::SetThreadUser(&greek);
  const std::string out = Print({DMCOLOR_MONOCHROME, DMDUP_SIMPLEX, [](JXBlock& s) { PersonalJob(s, 42); }},
                                {{"JobRetention", "INSTALLED"}, {"JXJobByJobOverride", "JBJO"}});
  platform::SetThreadUser(nullptr);
  const auto lines = tovtest::PjlLines(out, "@PJL SET USERNAME=");
  ASSERT_FALSE(lines.empty()) << out;
  EXPECT_EQ(lines.front(), "@PJL SET USERNAME=\"Unknown user\"");
}

}  // namespace

}  // namespace job_header_stack_test
