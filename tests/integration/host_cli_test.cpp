// tovhost as a person or a script meets it: each malformed or failing command
// line ends with its own exit code and a one-line reason on stderr, and a
// command that did its work says so.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "test_root.h"

namespace host_cli_test {

namespace {

// The device library's settings; "MaxTimeoutMs" bounds every wait for a device.
const std::string kUdmSettings = "HKLM\\Software\\Morvane-Tessaly\\Brenholt Shared IO\\Protocols\\UDM";

// A loopback TCP port nobody listens on: bound once, then closed.
int ClosedLoopbackPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    if (s >= 0) close(s);
    return 0;
  }
  close(s);
  return ntohs(a.sin_port);
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One command line of a table and what it must end with.
struct ArgCase {
  std::string args;  // after tovhost, as a shell would take them
  int exitCode;
  std::string stderrText;  // the whole of it; empty: nothing
  std::string env = {};    // before the command
};

// Runs the cases in order, each checked for its exit code and its whole
// standard error.
void ExpectEachCase(const tovtest::TempRoot& root, const std::string& host, const std::vector<ArgCase>& cases) {
  const std::string err = root.path() + "/stderr.txt";
  for (const ArgCase& c : cases) {
    SCOPED_TRACE(c.args);
    const int status = tovtest::RunShell(c.env + " ASAN_OPTIONS=detect_leaks=0 '" + host + "' " + c.args +
                                         " >/dev/null 2>'" + err + "'");
    EXPECT_EQ(status, c.exitCode);
    EXPECT_EQ(ReadText(err), c.stderrText);
  }
}

TEST(HostCommandLine, EachCaseEndsWithItsExitCodeAndReason) {
  tovtest::TempRoot root;
  const std::string host = std::string(TOV_OUTPUT_DIR) + "/tovhost";
  const std::string file = root.path() + "/a-file";
  const std::string readOnly = root.path() + "/read-only";
  std::ofstream(file) << "not a folder";
  ASSERT_EQ(mkdir(readOnly.c_str(), 0555), 0);
  const int closed = ClosedLoopbackPort();
  ASSERT_NE(closed, 0);
  // A DEVMODE whose 5096-byte private area claims to be an expanded settings
  // block (which is 22700 bytes long).
  const std::string devmode = root.path() + "/expanded.dm";
  {
    std::string bytes(220 + 5096, '\0');
    auto put16 = [&](size_t at, unsigned v) { bytes[at] = char(v & 0xFF), bytes[at + 1] = char(v >> 8); };
    put16(64, 0x0401);  // dmSpecVersion
    put16(68, 220);     // dmSize
    put16(70, 5096);    // dmDriverExtra
    const unsigned char header[] = {0xE8, 0x13, 0, 0, 'D', 'E', 'X', 'J', 0x30, 0, 1, 0};
    bytes.replace(220, sizeof header, reinterpret_cast<const char*>(header), sizeof header);
    std::ofstream(devmode, std::ios::binary) << bytes;
  }

  ExpectEachCase(root, host, {
      // Set-up steps that work.
      {"driver install", 0, ""},
      {"port add 'C:\\out\\office.prn'", 0, ""},
      {"printer add Office --port 'C:\\out\\office.prn'", 0, ""},
      // The package folder.
      {"driver install --from " + root.path() + "/missing", 1,
       "driver install: no package folder '" + root.path() + "/missing'\n"},
      {"driver install --from", 2, "driver install: --from needs a folder\n"},
      // Printer data as reg set takes it.
      {"printer data set Office PrinterDriverData V dword 12abc", 2, "printer data: data '12abc' does not fit dword\n"},
      {"printer data set Office PrinterDriverData V dword 4294967296", 2,
       "printer data: data '4294967296' does not fit dword\n"},
      {"printer data set Office PrinterDriverData V qword 1", 2,
       "printer data: unknown type 'qword' (sz, dword or multi)\n"},
      {"printer data set Office PrinterDriverData V dword 0xffffffff", 0, ""},
      {"reg set 'HKLM\\Software\\Tov' V REG_DWORD 12abc", 2, "tovhost reg: data '12abc' does not fit REG_DWORD\n"},
      // TCP ports.
      {"port add IP_a --host 127.0.0.1 --port 0", 2, "port add: --port '0' is not a port number (1 to 65535)\n"},
      {"port add IP_a --host 127.0.0.1 --port 65536", 2,
       "port add: --port '65536' is not a port number (1 to 65535)\n"},
      {"port add IP_a --host 127.0.0.1 --port 9x", 2, "port add: --port '9x' is not a port number (1 to 65535)\n"},
      {"port add IP_a --host '' --port 9100", 2, "port add: --host needs a host name\n"},
      {"port add IP_a --port 9100", 2, "port add: --host needs a host name\n"},
      // The system root.
      {"--help", 0, ""},  // the verbs go to standard output
      {"printer add --help", 0, ""},
      {"port add --help", 0, ""},
      {"print --help", 0, ""},
      {"properties --help", 0, ""},
      {"accounting --help", 0, ""},
      {"job read --help", 0, ""},
      {"-h", 0, ""},
      {"--root", 2, "tovhost: --root needs a folder\n"},
      {"--root " + file + " printer list", 1, "tovhost: the system root " + file + " is not a folder\n"},
      {"--root " + readOnly + " printer list", 1, "tovhost: the system root " + readOnly + " is read-only\n"},
      // Modules come from the system root only.
      {"rundll32 /usr/lib/x86_64-linux-gnu/libc.so.6,puts hello", 2,
       "tovhost rundll32: '/usr/lib/x86_64-linux-gnu/libc.so.6' is not a module of the system root\n"},
      // A job that never reaches its port failed.
      {"port add IP_closed --host 127.0.0.1 --port " + std::to_string(closed), 0, ""},
      // The new queue's first look for its device finds none: no long wait.
      {"reg set '" + kUdmSettings + "' MaxTimeoutMs REG_DWORD 300", 0, ""},
      {"printer add Dead --port IP_closed", 0, ""},
      {"print Dead --test-page", 1,
       "print: job 1 did not reach the port of Dead: connection refused at 127.0.0.1:" + std::to_string(closed) + "\n"},
      {"print Office --test-page", 0, ""},
      // The settings block that cannot take the watermark is the file's.
      {"print Office --test-page --devmode " + devmode + " --watermark Draft", 1,
       "print: the settings in " + devmode + " take no watermark\n"},
  });
  // Asking a verb for help added nothing.
  const std::string listed = root.path() + "/printers.txt";
  ASSERT_EQ(tovtest::RunShell("ASAN_OPTIONS=detect_leaks=0 '" + host + "' printer list >'" + listed + "'"), 0);
  EXPECT_EQ(ReadText(listed).find("--help"), std::string::npos) << ReadText(listed);
}

// Arguments that are missing, malformed or name nothing: each command line
// fails with the argument and what is wrong with it, and leaves nothing
// behind (no file written, no job printed).
TEST(HostCommandLine, AWrongArgumentIsNamedWithWhatIsWrong) {
  tovtest::TempRoot root;
  const std::string host = std::string(TOV_OUTPUT_DIR) + "/tovhost";
  const std::string package = TOV_PACKAGE_DIR;
  const std::string data = root.path() + "/job.txt", out = root.path() + "/out.bin";
  const std::string ticket = root.path() + "/ticket.xml";
  std::ofstream(data) << "hello\n";
  std::ofstream(ticket) << "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/"
                           "printschemaframework\" version=\"1\"/>";
  ExpectEachCase(root, host, {
      {"driver install --from '" + package + "'", 0, ""},
      {"printer add Office --port FILE:", 0, ""},
      // A value that is missing is its own error.
      {"printer capabilities Office --ticket", 2, "capabilities: --ticket needs a file\n"},
      {"printer capabilities Office --tickets " + ticket, 2, "capabilities: unknown option '--tickets'\n"},
      {"printer ticket Office devmode " + ticket + " --devmode-out", 2, "ticket: --devmode-out needs a file\n"},
      {"properties Office --devmode-in", 2, "properties: --devmode-in needs a file\n"},
      {"properties Office --devmode-out ''", 2, "properties: --devmode-out needs a file\n"},
      // A quick set the queue does not have.
      {"quickset apply Office NOSUCH --out " + out, 1, "tovhost quickset: no quick set 'NOSUCH' on 'Office'\n"},
      // Numbers are whole numbers.
      {"print Office --test-page --copies 12abc", 2, "print: copies must be 1 to 9999, not '12abc'\n"},
      // The preview painter's case file and canvas.
      {"preview draw", 2, "usage: tovhost preview draw CASE --png OUT [--canvas WxH] [--repeat N]\n"},
      {"preview draw " + data + " --png", 2, "preview draw: --png needs a file\n"},
      {"preview draw " + data + " --png " + out + " --canvas 0x5", 2,
       "preview draw: --canvas needs WxH (1 to 4000 each)\n"},
      {"preview draw " + data + " --png " + out, 1, "preview draw: " + data + ":1: expected field = value\n"},
      // What a page's preview shows: the page, the picture and the queue.
      {"preview show Office --page paper", 2,
       "usage: tovhost preview show QUEUE --page color|effects|finishing|output|paper|shortcuts "
       "[--devmode-in FILE] --png OUT\n"},
      {"preview show Office --page advanced --png " + out, 2,
       "preview show: no page 'advanced' (color, effects, finishing, output, paper or shortcuts)\n"},
      {"preview show Office --page paper --png " + out + " --devmode-in " + data, 1,
       "preview show: " + data + " holds no DEVMODE\n"},
      {"preview show Nowhere --page paper --png " + out, 1,
       "preview show: no queue named Nowhere (see printer list)\n"},
      {"print Office --raw " + data + " --copies 0", 2, "print: copies must be 1 to 9999, not '0'\n"},
      // A datatype the queue's print processor does not take prints nothing.
      {"print Office --raw " + data + " --datatype BOGUS", 2,
       "print: --datatype BOGUS is not a datatype of the print processor of Office\n"},
  });
  EXPECT_FALSE(std::filesystem::exists(out)) << "no settings block for a quick set that is not there";
  EXPECT_FALSE(std::filesystem::exists("--devmode-out"));
  // The refused datatype left no job on the queue.
  const std::string jobs = root.path() + "/jobs.txt";
  ASSERT_EQ(tovtest::RunShell("ASAN_OPTIONS=detect_leaks=0 '" + host + "' job list Office >'" + jobs + "'"), 0);
  EXPECT_EQ(ReadText(jobs), "");
}

// The despooler's options and its failures, and job ids.
TEST(HostCommandLine, AWrongJobOrSpoolerArgumentIsNamedWithWhatIsWrong) {
  tovtest::TempRoot root;
  const std::string host = std::string(TOV_OUTPUT_DIR) + "/tovhost";
  const std::string data = root.path() + "/job.txt";
  std::ofstream(data) << "hello\n";
  const int closed = ClosedLoopbackPort();
  ASSERT_NE(closed, 0);
  ExpectEachCase(root, host, {
      {"driver install --from '" + std::string(TOV_PACKAGE_DIR) + "'", 0, ""},
      {"printer add Office --port FILE:", 0, ""},
      {"port add IP_closed --host 127.0.0.1 --port " + std::to_string(closed), 0, ""},
      // The new queue's first look for its device finds none: no long wait.
      {"reg set '" + kUdmSettings + "' MaxTimeoutMs REG_DWORD 300", 0, ""},
      {"printer add Dead --port IP_closed", 0, ""},
      // Options the despooler does not know.
      {"spooler run --bogus", 2, "spooler run: unknown option '--bogus'\n"},
      {"spooler run --until-idle --bogus", 2, "spooler run: unknown option '--bogus'\n"},
      // A job the despooler could not print is its failure.
      {"print Dead --raw " + data, 0, "", "TOV_SPOOLER=manual"},
      {"spooler run --until-idle", 1, "spooler run: job 1 on Dead ended in error\n", "TOV_SPOOLER=manual"},
      {"spooler run --until-idle", 0, "", "TOV_SPOOLER=manual"},  // nothing new went wrong
      // Job ids.
      {"job pause Office", 2, "job pause: missing job id\n"},
      {"job pause Office 7", 1, "job pause: no job 7 on Office\n"},
      {"job cancel Office -3", 2, "job cancel: '-3' is not a job id (a number from 1)\n"},
      {"job resume Office abc", 2, "job resume: 'abc' is not a job id (a number from 1)\n"},
      {"job delete Office 0", 2, "job delete: '0' is not a job id (a number from 1)\n"},
      {"job stop Office 1", 2, "job: unknown action 'stop' (list, pause, resume, cancel or delete)\n"},
  });
}

// What tovhost writes to standard output for a command line, with its exit
// status.
int RunCapturing(const std::string& host, const std::string& args, const std::string& folder, std::string* out,
                 std::string* err, const std::string& env = {}) {
  const std::string o = folder + "/stdout.txt", e = folder + "/stderr.txt";
  const int status = tovtest::RunShell(env + " ASAN_OPTIONS=detect_leaks=0 '" + host + "' " + args + " >'" + o +
                                       "' 2>'" + e + "'");
  *out = ReadText(o);
  *err = ReadText(e);
  return status;
}

// The verbs tovhost lists in its own usage ("  VERB ..." lines).
std::vector<std::string> ListedVerbs(const std::string& host, const std::string& folder) {
  std::string out, err;
  std::vector<std::string> verbs;
  if (RunCapturing(host, "--help", folder, &out, &err) != 0) return verbs;
  size_t at = out.find("commands:\n");
  if (at == std::string::npos) return verbs;
  for (at = out.find('\n', at) + 1; at < out.size();) {
    const size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end - at);
    if (line.size() > 2 && line.compare(0, 2, "  ") == 0) verbs.push_back(line.substr(2, line.find(' ', 2) - 2));
    at = end == std::string::npos ? out.size() : end + 1;
  }
  return verbs;
}

// Every verb tovhost lists, asked for its help wherever --help stands: its
// usage on standard output, exit 0, and nothing else done (no system root
// made, the existing root not booted).
TEST(HostCommandLine, EveryVerbsHelpPrintsItsUsageAndDoesNothingElse) {
  tovtest::TempRoot root;
  const std::string host = std::string(TOV_OUTPUT_DIR) + "/tovhost";
  const std::vector<std::string> verbs = ListedVerbs(host, root.path());
  ASSERT_GE(verbs.size(), 20u) << "tovhost --help lists its verbs";
  const std::string fresh = root.path() + "/never-made";
  std::string out, err;
  for (const std::string& verb : verbs)
    for (const std::string& args : {verb + " --help", "--root '" + fresh + "' " + verb + " --help",
                                    verb + " list --help", verb + " -h"}) {
      SCOPED_TRACE(args);
      EXPECT_EQ(RunCapturing(host, args, root.path(), &out, &err), 0);
      EXPECT_EQ(out.rfind("usage: tovhost " + verb + " ", 0), 0u) << out;
      EXPECT_EQ(err, "");
      EXPECT_FALSE(std::filesystem::exists(fresh));
    }
  // Asked on the test's own root, reboot only explains itself.
  EXPECT_EQ(RunCapturing(host, "reboot --help", root.path(), &out, &err), 0);
  EXPECT_EQ(out.find("booted"), std::string::npos) << out;
}

// The command lines a newcomer types first, right and wrong: each answer is
// what a person expects, in words and with the name it concerns, and a
// failure makes no system root of its own.
TEST(HostCommandLine, AFirstMeetingGetsTheAnswerAPersonExpects) {
  tovtest::TempRoot root;
  const std::string host = std::string(TOV_OUTPUT_DIR) + "/tovhost";
  const std::string r = root.path() + "/r", other = root.path() + "/other", never = root.path() + "/never";
  const std::string H = "--root '" + r + "' ";
  const std::string data = root.path() + "/notes.txt", dm = root.path() + "/office.dm";
  const std::string quick = root.path() + "/quick.dm";
  const std::string ok = root.path() + "/ok.ui";
  std::ofstream(data) << "hello\n";
  std::ofstream(ok) << "sheet : click IDOK\n";
  const int closed = ClosedLoopbackPort();
  ASSERT_NE(closed, 0);
  struct Case {
    std::string args;
    int exitCode;
    std::string stderrText;  // the whole of it
    std::string stdoutStart = {};  // what standard output starts with; empty: not looked at
    std::string env = {};
  };
  const Case cases[] = {
      {"frobnicate", 2, "tovhost: unknown command 'frobnicate' (see tovhost --help)\n"},
      {"--frobnicate driver list", 2, "tovhost: unknown option '--frobnicate' (see tovhost --help)\n"},
      // Failures on a root that is not there yet leave none behind.
      {"--root '" + never + "' print Nope --test-page", 1, "print: no queue named Nope (see printer list)\n"},
      {"--root '" + never + "' printer add", 2,
       "printer add: needs NAME (printer add NAME [--driver D] [--port P] [--print-processor P])\n"},
      {"--root '" + never + "' driver install --from '" + root.path() + "/nothing'", 1,
       "driver install: no package folder '" + root.path() + "/nothing'\n"},
      // --root after the verb is the root.
      {"driver install --from '" + std::string(TOV_PACKAGE_DIR) + "' --root '" + r + "'", 0, "",
       "installed driver \"TOV PCL XL Class Driver\"\n"},
      {"printer add Office --driver 'TOV Office 4600 Color' --port LPT1: --root '" + r + "'", 0, "",
       "added printer \"Office\" on LPT1:\n"},
      {"driver list --ui-policy cancel --root '" + other + "'", 0, "", ""},
      {H + "print Nope --test-page", 1, "print: no queue named Nope (see printer list)\n"},
      {H + "print Office --test-pag", 2, "print: unknown option '--test-pag' (see tovhost print --help)\n"},
      {H + "print Office --test-page --duplx long", 2,
       "print: unknown option '--duplx' (see tovhost print --help)\n"},
      {H + "print Office --test-page --copies", 2, "print: --copies needs a number\n"},
      {H + "print Office", 2, "print: needs one of --test-page, --shapes, --image FILE, --raw FILE and --text FILE\n"},
      {H + "print Office --text '" + data + "' --nup 4", 2, "print: --nup goes with --test-page or --shapes\n"},
      {H + "print Office --text '" + data + "' --duplex long", 2,
       "print: --duplex does not go with --text (the file is sent as it is)\n"},
      {H + "print Office --image nofile.png", 1, "print: cannot read nofile.png: no such file\n"},
      {H + "print Office --image '" + data + "'", 1, "print: " + data + " is not a readable PNG or JPEG image\n"},
      {H + "printer add Office", 1, "printer add: a queue named Office exists\n"},
      {H + "printer add Y --port BOGUS:", 1, "printer add: no port BOGUS: (see port list)\n"},
      {H + "printer add Z --print-processor nope", 1, "printer add: no print processor nope\n"},
      {H + "printer add Z --driver 'TOV Nothing'", 1,
       "printer add: no driver \"TOV Nothing\" is installed (see driver list)\n"},
      {H + "printer add Z --drivr X", 2, "printer add: unknown option '--drivr'\n"},
      {H + "printer add Z --port", 2, "printer add: --port needs a value\n"},
      {H + "printer frobnicate", 2, "printer: unknown command 'frobnicate' (see tovhost printer --help)\n"},
      {H + "job show Office 99", 1, "job show: no job 99\n"},
      {H + "job list Nope", 1, "job list: no queue named Nope (see printer list)\n"},
      // What printed, and where it is.
      {H + "print Office --test-page", 0, "", "printed job 1 on Office, in " + r + "/ports/LPT1_/1.prn ("},
      // A network device nobody answers.
      {H + "port add IP_closed --host 127.0.0.1 --port " + std::to_string(closed), 0, "", "added port IP_closed\n"},
      {H + "reg set '" + kUdmSettings + "' MaxTimeoutMs REG_DWORD 300", 0, ""},
      {H + "printer add Net --port IP_closed", 0, ""},
      {H + "print Net --test-page", 1,
       "print: job 2 did not reach the port of Net: connection refused at 127.0.0.1:" + std::to_string(closed) +
           "\n"},
      // A settings field is applied or refused, never passed over.
      {H + "print Office --test-page --set Copies=2", 2,
       "print: --set Copies=2 is not kept by the driver of Office: it follows the job's public settings "
       "(use --copies)\n"},
      {H + "print Office --test-page --set Duplex=2", 2,
       "print: --set Duplex=2 is not kept by the driver of Office: it follows the job's public settings "
       "(use --duplex)\n"},
      {H + "print Office --test-page --set FormName=Letter", 2,
       "print: --set FormName=Letter is not kept by the driver of Office: it follows the queue's other settings "
       "(choose it on the sheet: properties --devmode-out FILE, then --devmode FILE)\n"},
      {H + "print Office --test-page --set EconoMode=1", 0, "", "printed job 3 on Office, in "},
      // One line for a sheet's OK; the settings are in the file.
      {H + "properties Office --ui-script '" + ok + "' --devmode-out '" + dm + "'", 0, "", "result ok\n"},
      {H + "print Office --test-page --devmode '" + dm + "'", 0, "", "printed job 4 on Office, in "},
      // A quick set's settings are a DEVMODE as the sheet's are.
      {H + "quickset apply Office 'Economy Printing' --out '" + quick + "'", 0, ""},
      {H + "print Office --test-page --devmode '" + quick + "'", 0, "", "printed job 5 on Office, in "},
      // Removing: refused with the reason while in use.
      {H + "driver remove 'TOV Office 4600 Color'", 1, "driver remove: \"TOV Office 4600 Color\" is used by Office\n"},
      {H + "port delete IP_closed", 1, "port delete: port IP_closed is used by Net\n"},
      {H + "port delete NOPORT", 1, "port delete: no port NOPORT (see port list)\n"},
      {H + "printer delete Nope", 1, "printer delete: no queue named Nope (see printer list)\n"},
      {H + "print Office --raw '" + data + "'", 0, "", "job 6 waits on Office: ", "TOV_SPOOLER=manual"},
      {H + "printer delete Office", 1, "printer delete: Office has 1 job waiting (see job list Office)\n", "",
       "TOV_SPOOLER=manual"},
      {H + "job delete Office 6", 0, "", "", "TOV_SPOOLER=manual"},
      {H + "printer delete Office", 0, "", "deleted printer \"Office\"\n"},
      {H + "job delete Net 2", 0, ""},  // the job that failed stays on its queue until deleted
      {H + "printer delete Net", 0, "", "deleted printer \"Net\"\n"},
      {H + "port delete IP_closed", 0, "", "deleted port IP_closed\n"},
      {H + "driver remove 'TOV Office 4600 Color'", 0, "", "removed driver \"TOV Office 4600 Color\"\n"},
      {H + "driver remove 'TOV Office 4600 Color'", 1,
       "driver remove: no driver \"TOV Office 4600 Color\" is installed (see driver list)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::string out, err;
    EXPECT_EQ(RunCapturing(host, c.args, root.path(), &out, &err, c.env), c.exitCode);
    EXPECT_EQ(err, c.stderrText);
    if (!c.stdoutStart.empty()) {
      EXPECT_EQ(out.rfind(c.stdoutStart, 0), 0u) << out;
    }
  }
  // The field given was printed: the device is told to save toner.
  EXPECT_NE(ReadText(r + "/ports/LPT1_/3.prn").find("@PJL SET ECONOMODE=ON"), std::string::npos);
  EXPECT_NE(ReadText(r + "/ports/LPT1_/1.prn").find("@PJL SET ECONOMODE=OFF"), std::string::npos);
  // The quick set was chosen on the sheet as a person chooses it, and its
  // settings printed: "Economy Printing" saves toner.
  EXPECT_NE(ReadText(r + "/ports/LPT1_/5.prn").find("@PJL SET ECONOMODE=ON"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(never)) << "a failing verb made the root";
  EXPECT_TRUE(std::filesystem::exists(other)) << "--root after the verb was not taken";
  EXPECT_FALSE(std::filesystem::exists(root.path() + "/tovroot"));
  // The queues deleted are gone.
  std::string out, err;
  ASSERT_EQ(RunCapturing(host, H + "printer list", root.path(), &out, &err), 0);
  EXPECT_EQ(out.find("Office"), std::string::npos) << out;
}

// A description file the driver cannot read is refused at install with its
// name and line, and nothing of the package is installed.
TEST(HostCommandLine, ABrokenDescriptionFileIsRefusedAtInstall) {
  tovtest::TempRoot root;
  const std::string host = std::string(TOV_OUTPUT_DIR) + "/tovhost";
  struct Case {
    const char* name;
    const char* file;
    std::function<std::string(const std::string&)> change;
    std::string reason;  // after "driver install: "
  } cases[] = {
      {"a closing brace missing", "tov4000.gpd",
       [](const std::string& text) {
         std::string t = text;
         t.erase(t.rfind('}'), 1);
         return t;
       },
       ""},
      {"a file cut short in a quoted value", "tov4600.gpd",
       [](const std::string& text) { return text.substr(0, text.find('"', text.find("*ModelName")) + 3); }, ""},
      {"random bytes", "tov3300.gpd",
       [](const std::string&) {
         std::string bytes;
         unsigned x = 12345;
         for (int i = 0; i < 4000; ++i) bytes.push_back(char((x = x * 1103515245u + 12345u) >> 16));
         return bytes;
       },
       "tov3300.gpd:1: text outside an entry"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string package = root.path() + "/package" + std::to_string(++n), r = root.path() + "/r" + std::to_string(n);
    ASSERT_FALSE(tovtest::CopyPackage(package).empty());
    const std::string path = package + "/" + c.file;
    const std::string changed = c.change(ReadText(path));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << changed;
    std::string out, err;
    EXPECT_EQ(RunCapturing(host, "--root '" + r + "' driver install --from '" + package + "'", root.path(), &out, &err),
              1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err.rfind(std::string("driver install: ") + c.file + ":", 0), 0u) << err;
    if (!c.reason.empty()) {
      EXPECT_EQ(err, "driver install: " + c.reason + "; nothing was installed\n");
    }
    EXPECT_NE(err.find("; nothing was installed\n"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(r)) << "nothing is installed";
  }
}

// A queue whose installed description file was damaged afterwards cannot
// open: printing, its capabilities and its preferences each say why, with
// the file and line, and the event log keeps the same reason.
TEST(HostCommandLine, AQueueThatCannotOpenSaysWhy) {
  tovtest::TempRoot root;
  const std::string host = std::string(TOV_OUTPUT_DIR) + "/tovhost";
  ASSERT_EQ(tovtest::InstallPackage(root.path()), 0);
  std::string out, err;
  ASSERT_EQ(RunCapturing(host, "printer add M --driver 'TOV Office 4000'", root.path(), &out, &err), 0) << err;
  std::string installed;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root.path()))
    if (e.path().filename() == "tov4000.gpd") installed = e.path().string();
  ASSERT_FALSE(installed.empty());
  std::string text = ReadText(installed);
  // The last feature's closing brace goes: its block is the one left open.
  const size_t feature = text.rfind("\n*Feature:") + 1;
  ASSERT_NE(feature, 0u);
  const size_t line = size_t(std::count(text.begin(), text.begin() + std::ptrdiff_t(feature), '\n')) + 1;
  text.erase(text.rfind('}'), 1);
  std::ofstream(installed, std::ios::binary | std::ios::trunc) << text;
  const std::string reason = "its description file cannot be read: tov4000.gpd:" + std::to_string(line) +
                             ": the block of this entry is not closed at the end of the file";
  const struct {
    std::string args;
    std::string stderrText;
  } cases[] = {
      {"print M --test-page", "print: cannot open queue M: " + reason + "\n"},
      {"devcaps M", "devcaps: cannot open queue M: " + reason + "\n"},
      {"properties M --ui-policy cancel", "properties: the driver gives no DEVMODE: cannot open queue M: " + reason + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(RunCapturing(host, c.args, root.path(), &out, &err), 1);
    EXPECT_EQ(err, c.stderrText);
  }
  ASSERT_EQ(RunCapturing(host, "eventlog", root.path(), &out, &err), 0);
  EXPECT_NE(out.find("The printer M cannot be opened: " + reason), std::string::npos) << out;
}

// The printing preferences of a queue of the package, as a script drives
// them: the driver's own pages are listed, and the tree's change reaches the
// DEVMODE that is printed.
TEST(HostCommandLine, PropertiesShowsTheDriversPagesAndKeepsTheChange) {
  tovtest::TempRoot root;
  const std::string host = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(TOV_OUTPUT_DIR) + "/tovhost' ";
  const std::string package = tovtest::WritePlainPackage(root.path() + "/package");
  ASSERT_EQ(tovtest::RunShell(host + "driver install --from '" + package + "' >/dev/null"), 0);
  ASSERT_EQ(tovtest::RunShell(host + "printer add Office --port FILE: >/dev/null"), 0);
  const std::string script = root.path() + "/prefs.ui", dump = root.path() + "/sheets", out = root.path() + "/out.txt";
  std::ofstream(script) << "sheet : page \"Paper/Quality\"; page \"Advanced\"; option \"Copies\" 3; click IDOK\n";
  ASSERT_EQ(tovtest::RunShell(host + "properties Office --dump --ui-script '" + script + "' --ui-dump '" + dump + "' >'" +
                              out + "'"),
            0);
  const std::string printed = ReadText(out);
  EXPECT_NE(printed.find("result ok\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find(" copies 3\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("option InputBin=AUTO\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Signature @4 = 0x4A584544"), std::string::npos) << "the settings block is printed";
  // A queue on a file port spools RAW, where the Effects page has nothing to do.
  const std::string first = ReadText(dump + "/001-sheet-0-first.txt");
  EXPECT_NE(first.find("tabs=[\"Paper/Quality\",\"Finishing\",\"Output\",\"Color\",\"Advanced\""),
            std::string::npos)
      << first;
}

// A script step that names what the sheet lacks (a page, a control, a tree
// item) cannot be done as the person meant: the run fails with the step's
// line and what is wrong, the journal keeps the note, and the sheet is left
// as a cancel, so what the steps before it chose is not handed out.
TEST(HostCommandLine, AScriptStepTheSheetCannotTakeFailsTheRunAndChangesNothing) {
  tovtest::TempRoot root;
  const std::string host = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(TOV_OUTPUT_DIR) + "/tovhost' ";
  const std::string package = tovtest::WritePlainPackage(root.path() + "/package");
  ASSERT_EQ(tovtest::RunShell(host + "driver install --from '" + package + "' >/dev/null"), 0);
  ASSERT_EQ(tovtest::RunShell(host + "printer add Office --port FILE: >/dev/null"), 0);
  const std::string toAdvanced = "sheet : page \"Paper/Quality\"; page \"Advanced\"; option \"Copies\" 3; ";
  struct Case {
    const char* name;
    std::string script;
    std::string reason;  // after "tovhost: --ui-script FILE, "
  } cases[] = {
      {"a page the sheet lacks", "sheet : option \"Copies\" 3; page \"Nowhere\"; click IDOK\n",
       "line 1: refused page \"Nowhere\": no such page, or it would not go"},
      {"an item the tree lacks (the paper source is the Paper/Quality page's)",
       toAdvanced + "option \"Paper source\" 1; click IDOK\n",
       "line 1: refused option \"Paper source\": no such item, or it takes no such choice"},
      {"a control no page has, in a page rule", toAdvanced + "click IDOK\npage caption=\"Advanced\" : click 4321\n",
       "line 2: refused click 4321: no such control"},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string n = std::to_string(++run);
    const std::string script = root.path() + "/s" + n + ".ui", journal = root.path() + "/j" + n + ".txt";
    const std::string out = root.path() + "/out" + n + ".txt", err = root.path() + "/err" + n + ".txt";
    const std::string devmode = root.path() + "/dm" + n;
    std::ofstream(script) << c.script;
    EXPECT_EQ(tovtest::RunShell(host + "properties Office --ui-script '" + script + "' --ui-journal '" + journal +
                                "' --devmode-out '" + devmode + "' >'" + out + "' 2>'" + err + "'"),
              1);
    EXPECT_EQ(ReadText(err), "tovhost: --ui-script " + script + ", " + c.reason + "\n");
    const std::string note = c.reason.substr(c.reason.find(": ") + 2);
    std::string quoted = "note=\"";
    for (char ch : note) quoted += ch == '"' ? std::string("\\\"") : std::string(1, ch);
    EXPECT_NE(ReadText(journal).find(quoted + "\""), std::string::npos) << ReadText(journal);
    // The sheet was cancelled: the copies chosen first reach no settings.
    EXPECT_EQ(ReadText(out), "result cancelled\n");
    EXPECT_FALSE(std::filesystem::exists(devmode));
  }
}

}  // namespace

}  // namespace host_cli_test
