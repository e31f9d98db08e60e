// The modules, program and link a job's record can name: a module loads
// only from the system folder or an absolute path and only with a detached
// signature (made here with openssl cms) by the root's trusted publisher;
// the per-user switch no longer turns the check off, the machine setting
// does. The job-delivery run hands on in its order, and the completion
// program's options split back into the five values.
#include "accounting_fixture.h"

#include <algorithm>

#include "accounting/configured_programs.h"
#include "accounting/outbox.h"
#include "platform/ui.h"
#include "win32/crypto.h"
#include "win32/threads.h"

namespace {

using accttest::AccountingRun;
using accttest::ReadAll;
using accttest::UploadServer;

class ModuleRun : public AccountingRun {
 protected:
  void SetUp() override {
    AccountingRun::SetUp();
    certs_ = MakeCerts();
    char16_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    system_ = *platform::MapWindowsPath(system);
    std::filesystem::create_directories(system_);
    sink_ = root_.path() + "/sink.txt";
    setenv("JOB_SINK_OUT", sink_.c_str(), 1);
    const std::string built = std::string(TOV_OUTPUT_DIR) + "/libacctsink.so";
    Place(built, system_ + "/jobsink.dll", "publisher");
    Place(built, system_ + "/unsigned.dll", "");
    Place(built, system_ + "/foreign.dll", "stranger");
    Place(built, system_ + "/altered.dll", "publisher");
    std::ofstream(system_ + "/altered.dll", std::ios::app | std::ios::binary) << '\0';
    std::filesystem::create_directories(*platform::MapWindowsPath(u"C:\\Mods"));
    Place(built, *platform::MapWindowsPath(u"C:\\Mods") + "/elsewhere.dll", "publisher");
  }
  void TearDown() override { unsetenv("JOB_SINK_OUT"); }

  // A copy of `from` at `to`, signed by `signer` ("" : unsigned).
  void Place(const std::string& from, const std::string& to, const std::string& signer) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    if (signer.empty()) return;
    ASSERT_EQ(tovtest::RunShell("openssl cms -sign -binary -outform DER -in '" + to + "' -signer '" + certs_ + "/" +
                                signer + ".pem' -inkey '" + certs_ + "/" + signer + ".key' -out '" + to + ".p7s'"),
              0);
  }
  void SetDword(HKEY root, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, u"Software\\Morvane-Tessaly\\JX Print Settings\\ZORProperties", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"JXDoNotVerifySignature", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof value);
    RegCloseKey(key);
  }
  std::vector<std::string> SinkLines() {
    std::vector<std::string> lines;
    std::istringstream in(ReadAll(sink_));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::filesystem::remove(sink_);
    return lines;
  }

  std::string certs_, system_, sink_;
};

TEST_F(ModuleRun, OnlyModulesSignedByTheTrustedPublisherLoad) {
  SetDword(HKEY_CURRENT_USER, 1);  // the per-user switch is not read
  struct Case {
    const char* module;
    bool loads;
  } cases[] = {
      {"jobsink.dll", true},          {"C:\\Mods\\elsewhere.dll", true}, {"unsigned.dll", false},
      {"foreign.dll", false},         {"altered.dll", false},            {"elsewhere.dll", false},  // not on a search path
      {"..\\Mods\\elsewhere.dll", false},
  };
  for (auto& c : cases) {
    const DWORD job = NewJob(u"Signed?");
    SetText(u"JobAccountingModule", c.module);
    SetText(u"JobAccountingAPIName", "TakeRecord");
    auto report = accounting::RunJobAccounting(Line(job).c_str());
    EXPECT_TRUE(report.finished) << c.module;
    auto lines = SinkLines();
    EXPECT_EQ(lines.size(), c.loads ? 1u : 0u) << c.module << ": " << report.reason;
    if (c.loads && !lines.empty()) {
      EXPECT_EQ(lines[0].rfind("record|<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", 0), 0u) << lines[0];
      EXPECT_NE(lines[0].find("<DocName>Signed?</DocName>"), std::string::npos);
      EXPECT_NE(lines[0].find("<JobId>" + std::to_string(job) + "</JobId>"), std::string::npos);
    } else if (!c.loads) {
      EXPECT_FALSE(report.reason.empty()) << c.module;
    }
  }
  // An administrator's machine setting turns the check off (test machines).
  SetDword(HKEY_LOCAL_MACHINE, 1);
  const DWORD job = NewJob(u"Unchecked");
  SetText(u"JobAccountingModule", "unsigned.dll");
  accounting::RunJobAccounting(Line(job).c_str());
  EXPECT_EQ(SinkLines().size(), 1u);
}

TEST_F(ModuleRun, TheSignatureCheckAnswers) {
  struct Case {
    const char16_t* file;
    LONG answer;
  } cases[] = {
      {u"jobsink.dll", 0},
      {u"unsigned.dll", TRUST_E_NOSIGNATURE},
      {u"altered.dll", TRUST_E_BAD_DIGEST},
      {u"foreign.dll", TRUST_E_SUBJECT_NOT_TRUSTED},
  };
  char16_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  for (auto& c : cases) {
    const std::u16string path = std::u16string(system) + u"\\" + c.file;
    WINTRUST_FILE_INFO info{sizeof(WINTRUST_FILE_INFO), path.c_str(), nullptr, nullptr};
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &info;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    EXPECT_EQ(WinVerifyTrust(nullptr, &action, &data), c.answer) << platform::ToUtf8(c.file);
  }
}

TEST(CompletionProgram, OptionsSplitBackIntoTheFiveValues) {
  struct Case {
    const char16_t *doc, *user, *file, *server;
  } cases[] = {
      {u"Plan.pdf", u"ann", u"C:\\Spool\\00012.SPL", u"\\\\srv\\Floor 2"},
      {u"He said \"hi\"", u"DOM\\ann", u"C:\\dir with blanks\\", u""},
      {u"ends in \\\\", u"\\\"quoted\\\"", u"a\\\\\"b", u"x /jobID\"7\""},
  };
  for (auto& c : cases) {
    const std::string options = accounting::CompletionParameters(c.doc, c.user, c.file, c.server, 42);
    auto args = platform::SplitCommandLine(u"finish.exe " + platform::FromUtf8(options));
    ASSERT_EQ(args.size(), 6u) << options;
    EXPECT_EQ(args[1], u"/docName" + std::u16string(c.doc)) << options;
    EXPECT_EQ(args[2], u"/userID" + std::u16string(c.user)) << options;
    EXPECT_EQ(args[3], u"/outFilePath" + std::u16string(c.file)) << options;
    EXPECT_EQ(args[4], u"/printerName" + std::u16string(c.server)) << options;
    EXPECT_EQ(args[5], u"/jobID42") << options;
  }
  EXPECT_EQ(accounting::CompletionParameters(u"", u"", u"", u"", 7),
            "/docName\"\" /userID\"\" /outFilePath\"\" /printerName\"\" /jobID\"7\"");
}

// A queue of the generic driver over a small description file, whose
// print-ticket provider turns a job's DEVMODE into its intent ticket.
class DeliveryRun : public ModuleRun {
 protected:
  tovtest::QueueSetup Setup() const override {
    platform::DriverPackage package;
    package.driverPath = u"unidrv.dll";
    package.configFile = u"unidrvui.dll";
    package.dataFile = u"delivery.gpd";
    package.sourceFiles = {tovtest::DataFile("delivery.gpd")};
    package.dependentFiles = {u"tovsib26.dll"};
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Package(package);
  }
  // What the job's set-up leaves on a queue with an intent URL: the
  // converter's ticket of the job's DEVMODE in a "PT_" file of the user's
  // temporary folder, named by the job's parameters.
  std::u16string ConvertTicket(DWORD job) {
    DWORD needed = 0;
    GetJobW(printer_, job, 2, nullptr, 0, &needed);
    std::vector<BYTE> b(needed);
    EXPECT_TRUE(needed && GetJobW(printer_, job, 2, b.data(), needed, &needed));
    auto* info = reinterpret_cast<JOB_INFO_2W*>(b.data());
    char16_t folder[MAX_PATH] = {}, ticket[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    EXPECT_NE(GetTempFileNameW(folder, u"PT_", 0, ticket), 0u);
    HMODULE converter = LoadLibraryW(u"tovsib26.dll");
    EXPECT_NE(converter, nullptr);
    using ConvertFn = int (*)(const char16_t*, const char16_t*, const DEVMODEW*, const char16_t*, int);
    auto convert = converter ? reinterpret_cast<ConvertFn>(GetProcAddress(converter, "ConvertDevmode")) : nullptr;
    EXPECT_TRUE(convert && convert(u"Office", ticket, info->pDevMode, nullptr, 0) == 1);
    if (converter) FreeLibrary(converter);
    std::u16string parameters = u"/pt=" + std::u16string(ticket);
    info->pParameters = parameters.data();
    info->Position = JOB_POSITION_UNSPECIFIED;
    EXPECT_TRUE(SetJobW(printer_, job, 2, b.data(), 0));
    return ticket;
  }
  // A value of an uploaded XML file, as xmllint reads it.
  static std::string XPath(const std::string& file, const std::string& expression) {
    std::string value = accttest::Shell("xmllint --xpath \"" + expression + "\" '" + file + "' 2>/dev/null");
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }
};

TEST_F(DeliveryRun, TheDeliveryRunHandsOnInItsOrder) {
  UploadServer server(root_.path() + "/srv", 200, "");
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
  SetText(u"JobAccountingURL", base + "/acct");
  SetText(u"JobDeliveryURL", base + "/deliver/%JOBID%");
  SetText(u"mplJobIntentDeliveryURL", base + "/intent/%DOCNAME%");
  SetText(u"JobCompleteURL", base + "/done?job=%JOBID%");
  SetText(u"JobCompleteModule", "jobsink.dll");
  SetText(u"JobCompleteAPI", "JobDone");
  SetText(u"JobCompleteExe", "C:\\Mods\\elsewhere.dll");  // any signed file will do as the program
  SetText(u"Userid", "DOM\\ann");
  // The browser registered for http.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"http\\shell\\open\\command", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  const std::u16string command = u"\"C:\\Program Files\\Web\\browse.exe\" -url \"%1\"";
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                 DWORD(2 * (command.size() + 1)));
  RegCloseKey(key);

  // The job: three copies on A4, two-sided on the long edge.
  DEVMODEW devmode{};
  devmode.dmSpecVersion = DM_SPECVERSION;
  devmode.dmSize = sizeof devmode;
  devmode.dmFields = DM_COPIES | DM_PAPERSIZE | DM_DUPLEX;
  devmode.dmCopies = 3;
  devmode.dmPaperSize = DMPAPER_A4;
  devmode.dmDuplex = DMDUP_VERTICAL;
  const DWORD job = NewJob(u"Plan \"B\"", &devmode);
  AnnounceDelivery(job);
  const std::u16string ticket = ConvertTicket(job);
  const auto ticketFile = platform::MapWindowsPath(ticket);
  ASSERT_TRUE(ticketFile && std::filesystem::exists(*ticketFile));
  platform::ui::ClearJournal();
  auto report = accounting::RunCalvanePrint(Line(job).c_str());
  EXPECT_TRUE(report.ran) << report.reason;
  EXPECT_TRUE(report.finished);
  // Accounting, the job file, then the intent ticket: the server saw them
  // in that order.
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u) << report.reason;
  EXPECT_EQ(ReadAll(requests[0]).rfind("POST /acct\n", 0), 0u);
  EXPECT_EQ(ReadAll(requests[1]).rfind("POST /deliver/" + std::to_string(job) + "\n", 0), 0u);
  EXPECT_NE(ReadAll(requests[1]).find(".SPL"), std::string::npos) << "the job file's name";
  // The ticket went out under DOCNAME "IntentTicket.xml": the driver's print
  // ticket of the job's DEVMODE.
  EXPECT_EQ(ReadAll(requests[2]).rfind("POST /intent/IntentTicket.xml\n", 0), 0u) << ReadAll(requests[2]);
  const std::string uploaded = root_.path() + "/ticket.xml";
  const std::string fields = accttest::Shell("python3 " + tovtest::DataFile("read_upload.py") + " '" + requests[2] +
                                             "' '" + uploaded + "'");
  const std::string name = platform::ToUtf8(ticket.substr(ticket.rfind(u'\\') + 1));
  EXPECT_NE(fields.find("\nfile_filename=" + name + "\n"), std::string::npos) << fields;
  EXPECT_EQ(accttest::Shell("xmllint --noout '" + uploaded + "' 2>&1"), "");
  EXPECT_EQ(XPath(uploaded, "name(/*)"), "psf:PrintTicket");
  EXPECT_EQ(XPath(uploaded, "string(//*[@name='psk:JobCopiesAllDocuments'])"), "3");
  EXPECT_EQ(XPath(uploaded, "string(//*[@name='psk:PageMediaSize']/*[local-name()='Option']/@name)"), "psk:ISOA4");
  EXPECT_EQ(XPath(uploaded, "string(//*[@name='psk:JobDuplexAllDocumentsContiguously']/*[local-name()='Option']/@name)"),
            "psk:TwoSidedLongEdge");
  // The monitor dropped the job, and its ticket with it.
  EXPECT_FALSE(std::filesystem::exists(*ticketFile));
  // The completion program, started after the upload, sees DOCNAME so.
  char16_t doc[64] = {};
  GetEnvironmentVariableW(u"DOCNAME", doc, 64);
  EXPECT_EQ(std::u16string(doc), u"IntentTicket.xml");
  // The completion URL through the browser, then the module, then the program.
  std::vector<platform::ui::JournalEntry> shell;
  for (auto& e : platform::ui::Journal())
    if (e.kind == platform::ui::Kind::Shell) shell.push_back(e);
  ASSERT_EQ(shell.size(), 2u) << platform::ui::JournalText();
  EXPECT_EQ(shell[0].caption, u"ShellExecute");
  EXPECT_EQ(platform::ToUtf8(shell[0].text),
            "(default) BROWSE.EXE \"" + base + "/done?job=" + std::to_string(job) + "\"");
  EXPECT_EQ(shell[1].caption, u"ShellExecuteEx");
  EXPECT_EQ(shell[1].flags, 0u) << "the shell's zone checks stay on";
  const std::u16string text = shell[1].text;
  const std::u16string program = u"open C:\\Mods\\elsewhere.dll ";
  ASSERT_EQ(text.rfind(program, 0), 0u) << platform::ToUtf8(text);
  auto args = platform::SplitCommandLine(u"finish.exe " + text.substr(program.size()));
  ASSERT_EQ(args.size(), 6u);
  EXPECT_EQ(args[1], u"/docNamePlan \"B\"");
  EXPECT_EQ(args[2], u"/userIDDOM\\ann");
  EXPECT_EQ(args[5], u"/jobID" + platform::FromUtf8(std::to_string(job)));
  auto lines = SinkLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("completion|Plan \"B\"|DOM\\ann|C:\\", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("|(null)|" + std::to_string(job)), std::string::npos) << "no server name: " << lines[0];

  // A delivery module takes the job instead of the delivery URL; its
  // arguments come in their own order.
  SetText(u"JobDeliveryModule", "jobsink.dll");
  SetText(u"JobDeliveryAPIName", "TakeJob");
  SetText(u"JobCompleteURL", "file:///C:/Windows/notepad.exe");
  SetText(u"JobCompleteModule", "");
  SetText(u"JobCompleteExe", "");
  SetText(u"mplJobIntentDeliveryURL", "");
  const DWORD second = NewJob(u"Second");
  AnnounceDelivery(second);
  platform::ui::ClearJournal();
  report = accounting::RunCalvanePrint(Line(second).c_str());
  EXPECT_TRUE(report.finished);
  EXPECT_EQ(server.Requests().size(), 4u) << "only the accounting record was posted";
  lines = SinkLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("delivery|DOM\\ann|(null)|Second|C:\\", 0), 0u) << lines[0];
  for (auto& e : platform::ui::Journal())
    EXPECT_NE(e.kind, platform::ui::Kind::Shell) << "a file: link is never opened: " << platform::ToUtf8(e.text);
}

}  // namespace
