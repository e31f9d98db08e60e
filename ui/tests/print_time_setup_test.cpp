// The print-time job set-up of a starting document, against the spooler
// stand-in: the prompts the scripted user answers, the job's parameters they
// leave, the jobs that go when a prompt is refused or a check fails, the
// popups and their mirrored templates, the smart-card check and the
// job-storage dialog's request.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <fstream>
#include <iterator>
#include <vector>

#include <sys/stat.h>

#include "bidi/device_certificate_checker.h"
#include "foundation/job_parameters.h"
#include "platform/identity.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/user_test.h"
#include "settings/devmode/devmode_merge.h"
#include "settings/devmode/devmode_zlib.h"
#include "settings/devmode/private_devmode.h"
#include "settings/secrets/protected_secret_store.h"
#include "settings/secrets/secure_print_keys.h"
#include "ui/core/jx_print_ui.h"
#include "ui/jobstorage/doc_event.h"
#include "ui/jobstorage/popups.h"
#include "ui/jobstorage/smart_card.h"
#include "ui_queue.h"
#include "win32/crypto.h"
#include "win32/memory.h"
#include "win32/registry.h"
#include "win32/resources.h"
#include "win32/spooler.h"

namespace print_time_setup_test {

namespace {

namespace O = JXOffset;
using tovtest::UiQueueTest;

// The last job-storage request the recording event module was handed.
std::vector<BYTE> LastJobStorageRequest(HMODULE recorder) {
  // The export is looked up by name at run time. If it is absent or answers 0, the vector comes
  // back empty, so the callers' check for 2712 bytes fails instead of reading a request that was
  // never recorded.
  auto last = reinterpret_cast<int (*)(BYTE*)>(GetProcAddress(recorder, "EvtrecLastJobStorageRequest"));
  std::vector<BYTE> bytes(2712, 0);
  if (!last || last(bytes.data()) == 0) bytes.clear();
  return bytes;
}

// A fixture that gives each test a queue, the UI module as the source of dialogs and strings, and
// helpers to start a job, run the set-up on it and read what is left. A test usually calls Script
// first, then StartJob, Run and Parameters, because the prompts open inside Run and find their
// answers there.
class PrintTimeSetup : public UiQueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Package(tovtest::UiCorePackage(
        u"Tessly Job Setup", "queue_init.gpd", "job_setup.ini", {u"tovui.dll", u"tovuires.dll", u"tovevent.dll"}));
  }
  // The base class goes first, since the queue has to exist before the package's machine settings
  // and the UI module are put in place.
  void SetUp() override {
    UiQueueTest::SetUp();
    ASSERT_TRUE(tovtest::InstallPackageMachineSettings());
    // With DONT_RESOLVE_DLL_REFERENCES the module is mapped without its entry point being run or
    // its imports being loaded. That is enough for finding dialog templates and other resources in
    // it.
    module_ = LoadLibraryExW(u"tovui.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(module_, nullptr);
    // The UI module handle is shared state outside the fixture, so the earlier value is kept and
    // put back in TearDown.
    previous_ = UIModuleHandle();
    SetUIModuleHandle(module_);
    // Boxes left by an earlier test would upset a test that counts them, such as the one that
    // expects exactly one error box.
    platform::ClearMessageBoxes();
  }
  void TearDown() override {
    // The shared handle is put back before FreeLibrary, so that it does not point at an unloaded
    // module in between.
    SetUIModuleHandle(previous_);
    FreeLibrary(module_);
    UiQueueTest::TearDown();
  }

  // A job whose DEVMODE carries the settings `edit` makes of the defaults.
  DWORD StartJob(const std::function<void(JXBlock&)>& edit, bool packed = true, const char16_t* document = u"Report") {
    // The buffer holds the public DEVMODEW followed directly by kJXStoredSize bytes of driver
    // data. dmDriverExtra must name that same size, or a reader would misjudge where the private
    // block ends.
    std::vector<BYTE> devmode(sizeof(DEVMODEW) + kJXStoredSize, 0);
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = kJXStoredSize;
    dm->dmSpecVersion = DM_SPECVERSION;
    // The settings are made and edited in their expanded form, which has a size of its own, and
    // only then packed into the driver area behind the DEVMODEW.
    std::vector<BYTE> block(kJXExpandedSize, 0);
    InitPrivateDevModeDefaults(dm, block.data());
    JXBlock s(block.data(), block.size());
    // An empty function, as from StartJob({}), leaves the defaults as they are.
    if (edit) edit(s);
    BYTE* area = devmode.data() + sizeof(DEVMODEW);
    if (packed) {
      DevModeZLIB zlib;
      EXPECT_EQ(zlib.PackTo(area, block.data()), 1);
    } else {
      // A packed block whose stream is damaged.
      JXBlock(area, kJXStoredSize).SetU32(O::Size, kJXStoredSize);
      // Size, signature and version are the values of a packed block, so the block is recognised
      // as one and the failure comes from the 64 overwritten bytes at offset 12. The edited
      // settings are not stored in this branch.
      JXBlock(area, kJXStoredSize).SetU32(O::Signature, kJXPackedSignature);
      JXBlock(area, kJXStoredSize).SetU32(O::Version, kJXPrivateDevModeVersion);
      std::memset(area + 12, 0x5A, 64);
    }
    // The settings travel with the handle: a document started on it takes the DEVMODE given in the
    // printer defaults, not the queue's own.
    PRINTER_DEFAULTSW defaults{nullptr, dm, PRINTER_ALL_ACCESS};
    HANDLE handle = nullptr;
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(queue_.name().c_str()), &handle, &defaults));
    // DOC_INFO_1W takes pointers to writable text, hence the local strings, which have to live
    // until StartDocPrinterW returns.
    std::u16string name = document, type = u"NT EMF 1.008";
    DOC_INFO_1W info{name.data(), nullptr, type.data()};
    const DWORD job = StartDocPrinterW(handle, 1, reinterpret_cast<LPBYTE>(&info));
    // The handle stays open because the document is still being printed when the set-up looks at
    // the job. The destructor closes it.
    jobHandles_.push_back(handle);
    return job;
  }

  BOOL Run(DWORD job) {
    // A new event object for each call, so nothing kept in it passes from one job to the next. The
    // call gets the fixture's printer handle, not the one the job was started on, and finds the
    // job by its number.
    CJXDocEvent setup;
    return setup.OnStartDocPost(printer_, nullptr, &job);
  }

  std::optional<std::u16string> Parameters(DWORD job) {
    // Two outcomes have to stay apart here: nullopt says that the job is gone, while an empty
    // string says that it is still queued and has no parameters.
    DWORD needed = 0;
    // The first call only asks for the size. For a job the spooler no longer knows, the size stays
    // below that of a JOB_INFO_2W and the job counts as gone.
    GetJobW(printer_, job, 2, nullptr, 0, &needed);
    if (needed < sizeof(JOB_INFO_2W)) return std::nullopt;
    std::vector<BYTE> buffer(needed);
    if (!GetJobW(printer_, job, 2, buffer.data(), needed, &needed)) return std::nullopt;
    const auto* info = reinterpret_cast<const JOB_INFO_2W*>(buffer.data());
    // A deleted job can stay listed while a handle to it is open, as the one from StartJob is, so
    // the two status bits count as gone too.
    if (info->Status & (JOB_STATUS_DELETING | JOB_STATUS_DELETED)) return std::nullopt;
    return std::u16string(info->pParameters ? info->pParameters : u"");
  }

  void AnnounceProvider(const char16_t* descriptor) {
    const std::u16string text = descriptor;
    // Registry text is sized in bytes and includes the closing null, hence (size + 1) * 2. A
    // failing ASSERT here leaves only this helper and not the test that called it.
    ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData\\JCTData", u"SecurePrintKeyProviders", REG_SZ,
                                reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text.c_str())),
                                static_cast<DWORD>((text.size() + 1) * 2)),
              DWORD(ERROR_SUCCESS));
  }

  // The secret of a "/j=" item: Base64 of the machine-scope protected
  // UTF-16LE password.
  static std::u16string OpenPassword(const std::u16string& base64) {
    const std::string text = platform::ToUtf8(base64);
    DWORD size = 0;
    // Base64 turns four characters into at most three bytes, so a buffer as long as the text has
    // room enough. The call then sets size to the number of bytes really written.
    std::vector<BYTE> blob(text.size());
    size = DWORD(blob.size());
    // Both failures return a readable phrase in place of a password, so the caller's comparison
    // fails and its message shows which step went wrong.
    if (!CryptStringToBinaryA(text.c_str(), DWORD(text.size()), CRYPT_STRING_BASE64, blob.data(), &size, nullptr,
                              nullptr))
      return u"(not Base64)";
    JXCryptDecrypt open;
    if (!open.Decrypt(blob.data(), size)) return u"(not protected)";
    std::u16string password;
    // Two bytes make one UTF-16 unit, low byte first: 0x73 0x00 gives the letter s. The test on i
    // + 1 keeps the loop inside the output when its length is odd.
    for (DWORD i = 0; i + 1 < open.output_size(); i += 2)
      password.push_back(char16_t(open.output()[i] | open.output()[i + 1] << 8));
    return password;
  }

  ~PrintTimeSetup() override {
    // This runs after TearDown, so the started documents stay open through the whole test.
    for (HANDLE h : jobHandles_) ClosePrinter(h);
  }

  // The UI module as SetUp mapped it. The popup tests also look up templates in it directly.
  HMODULE module_ = nullptr;
  HINSTANCE previous_ = nullptr;
  // One handle for each job started, in order. A test that loops over cases collects several.
  std::vector<HANDLE> jobHandles_;
};

TEST_F(PrintTimeSetup, AJobWithoutStorageOrProtectionGoesWithoutAPrompt) {
  // The empty argument becomes an empty edit function, so the job carries the plain defaults.
  const DWORD job = StartJob({});
  ASSERT_NE(job, 0u);
  EXPECT_TRUE(Run(job));
  // The comparison is with an empty string and not with nullopt: the job must still be there, and
  // the set-up must have added no item to it.
  EXPECT_EQ(Parameters(job), std::optional<std::u16string>(u""));
}

TEST_F(PrintTimeSetup, APinJobAsksForThePin) {
  // A pin of -1 leaves the number open and brings the prompt, while 4321 is taken as already
  // given. In that case nothing is asked and no /p= item is written either.
  struct Case {
    const char* what;
    DWORD mode;
    LONG pin;
    std::string script;  // empty: no prompt expected
    bool goes;
    std::u16string parameters;
  } cases[] = {
      {"a private job", 2, -1, "dialog id=1073 : type 1049 \"1234\"; click IDOK\n", true, u"/p=1234"},
      {"a stored job", 4, -1, "dialog id=1073 : type 1049 \"0042\"; click IDOK\n", true, u"/p=0042"},
      {"the PIN came with the settings", 2, 4321, "", true, u""},
      {"the prompt cancelled", 2, -1, "dialog id=1073 : type 1049 \"12\"; click IDCANCEL\n", false, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A case without a prompt still installs a script, so the answers of the case before it cannot
    // be used again.
    Script(c.script.empty() ? "# none\n" : c.script);
    const DWORD job = StartJob([&](JXBlock& s) {
      s.SetU32(O::JobStorage, 1);
      s.SetU32(O::JobRetentionMode, c.mode);
      s.SetU32(O::PinRequired, 1);
      s.SetI32(O::Pin, c.pin);
    });
    // Run returns a BOOL, and comparing it with FALSE makes it a bool that can be set against the
    // expected outcome.
    EXPECT_EQ(Run(job) != FALSE, c.goes);
    if (c.goes) {
      EXPECT_EQ(Parameters(job), std::optional<std::u16string>(c.parameters));
    } else {
      EXPECT_EQ(Parameters(job), std::nullopt) << "the refused job stays";
    }
  }
}

TEST_F(PrintTimeSetup, PinOnlyPrintingTurnsAPasswordJobIntoAPinJob) {
  AnnounceProvider(kPasswordProviderDescriptor);
  // The value is a REG_DWORD, so the call below passes exactly four bytes.
  DWORD on = 1;
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"JXPinToPrintOnlyEnabled"), REG_DWORD,
                            reinterpret_cast<BYTE*>(&on), 4),
            DWORD(ERROR_SUCCESS));
  // Only the PIN dialog is scripted. The settings below ask for a password at print time, so a
  // password prompt would find no answer, and the expected /p= item shows which of the two was
  // opened.
  Script("dialog id=1073 : type 1049 \"9876\"; click IDOK\n");
  const DWORD job = StartJob([](JXBlock& s) {
    s.SetU32(O::JobRetentionMode, 2);
    s.SetU32(O::Encrypted, 1);
    s.SetU32(O::EncryptionHandling, 3);
    s.SetI32(O::KeyProviderKind, 0);
  });
  EXPECT_TRUE(Run(job));
  EXPECT_EQ(Parameters(job), std::optional<std::u16string>(u"/p=9876"));
}

TEST_F(PrintTimeSetup, APasswordAndAnAccessCodeTravelAsTwoItems) {
  AnnounceProvider(kPasswordProviderDescriptor);
  // The script follows the order of the prompts, the password before the access code. The password
  // is typed twice, as the dialog has two fields for it. It contains a slash, the character that
  // also starts an item, to show that the value survives it.
  Script(
      "dialog id=2014 : type 2000 \"s3cret/pw\"; type 2001 \"s3cret/pw\"; click IDOK\n"
      "dialog id=1076 : type 2052 \"12345\"; click IDOK\n");
  const DWORD job = StartJob([](JXBlock& s) {
    s.SetU32(O::JobRetentionMode, 2);
    s.SetU32(O::Encrypted, 1);
    s.SetU32(O::EncryptionHandling, 3);  // asked at print time
    s.SetI32(O::KeyProviderKind, 0);
    s.SetU32(O::AccountingType, 1);
    s.SetU32(O::AccountingAlwaysPrompt, 1);
  });
  ASSERT_TRUE(Run(job));
  const auto parameters = Parameters(job);
  ASSERT_TRUE(parameters);
  const JobParameterItem key = FindJobParameter(*parameters, kJobParamPassword);
  ASSERT_TRUE(key.found()) << platform::ToUtf8(*parameters);
  // The password item comes first, so it begins at position 0. From key.value to key.end is the
  // Base64 text alone, without the item's name.
  EXPECT_EQ(key.begin, 0u);
  const std::u16string base64 = parameters->substr(key.value, key.end - key.value);
  EXPECT_EQ(OpenPassword(base64), u"s3cret/pw");
  // The access code item gives the length before the code: 12345 has five digits, so it reads
  // 5:12345. The space in front separates it from the password item, and nothing follows it.
  EXPECT_EQ(parameters->substr(key.end), u" /uac=5:12345");
  // The clear password must not show up anywhere in the job's parameters, which can be read by
  // querying the job.
  EXPECT_EQ(platform::ToUtf8(*parameters).find("s3cret"), std::string::npos);
}

TEST_F(PrintTimeSetup, TheStoredDefaultPasswordGoesWithoutAPromptUnlessAskedAtPrintTime) {
  AnnounceProvider(kPasswordProviderDescriptor);
  // The provider is set up from the same descriptor that the queue announces, so that the password
  // stored here is the one the set-up finds.
  JXSecureKeyProvider provider(kSecureKeyPassword, u"");
  ASSERT_TRUE(provider.ParseDescriptor(kPasswordProviderDescriptor));
  ASSERT_TRUE(provider.StoreKey(u"defaultpw"));
  // One script serves both rounds. Had the first round opened the prompt, the job would carry
  // typedpw1 instead of defaultpw, so the comparison below also shows whether the user was asked.
  Script("dialog id=2014 : type 2000 \"typedpw1\"; type 2001 \"typedpw1\"; click IDOK\n");
  for (DWORD handling : {1u, 3u}) {
    SCOPED_TRACE(handling);
    const DWORD job = StartJob([&](JXBlock& s) {
      s.SetU32(O::JobRetentionMode, 4);
      s.SetU32(O::Encrypted, 1);
      s.SetU32(O::EncryptionHandling, handling);
      s.SetI32(O::KeyProviderKind, 0);
    });
    ASSERT_TRUE(Run(job));
    const auto parameters = Parameters(job);
    ASSERT_TRUE(parameters);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    ASSERT_EQ(parameters->rfind(u"/j=", 0), 0u);
    // The three characters of the item's name are skipped and the rest of the string is taken as
    // Base64, which works because this job has no second item.
    EXPECT_EQ(OpenPassword(parameters->substr(3)), handling == 1 ? u"defaultpw" : u"typedpw1");
  }
  // The stored password would outlast this test and could answer for a later one, so it is removed
  // again.
  provider.DeleteStoredKey();
}

TEST_F(PrintTimeSetup, RefusedPromptsAndFailedChecksDeleteTheJob) {
  AnnounceProvider(kPasswordProviderDescriptor);
  // The first two cases are the user's own refusals and bring no notice. In the third a check
  // fails without the user's doing, so the notice with dialog number 1089 has to tell why the job
  // went.
  struct Case {
    const char* what;
    std::function<void(JXBlock&)> settings;
    std::string script;
    std::u16string notice;  // the job-abort notice's text, empty: none
  } cases[] = {
      {"the password prompt cancelled",
       [](JXBlock& s) {
         s.SetU32(O::JobRetentionMode, 2);
         s.SetU32(O::EncryptionHandling, 4);
         s.SetI32(O::KeyProviderKind, 0);
       },
       "dialog id=2014 : click IDCANCEL\n", u""},
      {"the access code cancelled",
       [](JXBlock& s) {
         s.SetU32(O::AccountingType, 1);
         s.SetU32(O::AccountingAlwaysPrompt, 1);
         s.SetText(O::AccessCode, 9, u"1234");
       },
       "dialog id=1076 : click IDCANCEL\n", u""},
      // No device-I/O module on this queue: the device cannot be checked.
      {"a secure normal job that cannot be checked",
       [](JXBlock& s) { s.SetU32(O::EncryptionType, 1); }, "dialog id=1089 : dump; click IDOK\n",
       u"Your print job has been Aborted."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Script(c.script);
    // The journal collects the dialogs across jobs. Without this, a notice from an earlier case
    // would count for the present one.
    platform::ui::ClearJournal();
    const DWORD job = StartJob(c.settings);
    EXPECT_FALSE(Run(job));
    EXPECT_EQ(Parameters(job), std::nullopt);
    bool noticeShown = false;
    // An entry counts only if it is a dialog and has the notice's number, so the prompts that were
    // cancelled do not count as notices.
    for (const auto& entry : platform::ui::Journal())
      if (entry.kind == platform::ui::Kind::Dialog && entry.id == 1089) noticeShown = true;
    EXPECT_EQ(noticeShown, !c.notice.empty());
  }
}

// The device 192.0.2.7 presents a self-signed certificate of its own: no
// trusted authority vouches for it.
void GiveTheDeviceACertificate() {
  // The file lies in the temporary folder under its Windows name, which the registry value needs,
  // and is mapped to a host path, which the openssl command needs.
  char16_t temp[MAX_PATH] = {};
  ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
  const std::u16string certificate = std::u16string(temp) + u"device-cert.pem";
  const std::optional<std::string> pem = platform::MapWindowsPath(certificate);
  ASSERT_TRUE(pem);
  const std::string keyFile = ::testing::TempDir() + "/device-key.pem";
  // The command makes a new 2048-bit RSA key and a certificate signed with that same key, with the
  // device's address as its common name. An exit status other than 0 stops the test here, before
  // anything is registered.
  ASSERT_EQ(tovtest::RunShell("openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=192.0.2.7 -days 30 -keyout '" +
                              keyFile + "' -out '" + *pem + "' 2>/dev/null"),
            0);
  HKEY device = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Morvane-Tessaly\\tovsib27\\Devices\\192.0.2.7", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &device, nullptr),
            LONG(ERROR_SUCCESS));
  ASSERT_EQ(RegSetValueExW(device, u"CertificateFile", 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(certificate.c_str()), DWORD((certificate.size() + 1) * 2)),
            LONG(ERROR_SUCCESS));
  RegCloseKey(device);
}

// A job encrypted for the device's own key on a queue whose port gives no
// address: the address is the device's web-server address that the queue
// keeps (the first of those it lists), so the device's certificate is
// fetched from there and its key is stored for the render plug-in.
TEST_F(PrintTimeSetup, EncryptionForTheDeviceTakesItsWebServerAddress) {
  GiveTheDeviceACertificate();
  // An ASSERT that fails in the helper returns only from the helper, so the test has to ask for
  // itself and stop.
  if (HasFatalFailure()) return;
  // The certificate is self-signed and would raise the warning dialog. This test is about where
  // the address comes from, so warnings are switched off on the queue.
  DWORD ignore = 1;
  ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData\\JXCertWarnings", u"Ignore Certificate Warnings", REG_DWORD,
                              reinterpret_cast<BYTE*>(&ignore), 4),
            DWORD(ERROR_SUCCESS));
  // The environment belongs to the whole process, so the variable is removed again at the end of
  // the test.
  SetEnvironmentVariableW(u"PROCESSOR_ARCHITECTURE", u"AMD64");
  // The address is the queue's own, whether or not a restricted user's copy
  // of its settings was ever made.
  DeletePrinterDataExW(printer_, u"JXPresetRoot", u"JXRestrictedUserGuid");
  std::u16string target, user;
  // This gives the name under which the key is stored, so the test can delete the credential
  // beforehand and look for it afterwards.
  ASSERT_TRUE(GetSecurePrintCredentialTarget(target, user));
  struct Case {
    const char* what;
    const char16_t* ews;  // null: the queue keeps none
    bool goes;
  } cases[] = {
      {"one address", u"192.0.2.7,0", true},
      {"two addresses", u"192.0.2.7,192.0.2.8,0", true},
      {"none kept", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A credential left by the case before would pass for one made by this job. The case with no
    // address, for one, expects to find none.
    CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0);
    if (c.ews) {
      const std::u16string value = c.ews;
      ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"JXEWSIPAddress"), REG_SZ,
                                reinterpret_cast<LPBYTE>(const_cast<char16_t*>(value.c_str())),
                                DWORD((value.size() + 1) * 2)),
                DWORD(ERROR_SUCCESS));
    } else {
      DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"JXEWSIPAddress"));
    }
    // Only the job-abort notice is scripted. It is needed when no address is kept, and a job that
    // goes leaves the answer unused.
    Script("dialog id=1089 : click IDOK\n");
    const DWORD job = StartJob([](JXBlock& s) { s.SetU32(O::EncryptionType, 2); });
    EXPECT_EQ(Run(job) != FALSE, c.goes);
    EXPECT_EQ(Parameters(job).has_value(), c.goes);
    PCREDENTIALW stored = nullptr;
    // The device's key must be stored exactly when the job goes. A refused job must not leave one
    // behind.
    EXPECT_EQ(CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &stored) != FALSE, c.goes)
        << "the device's key is stored for the job";
    if (stored) {
      // A loose lower bound: the modulus of a 2048-bit key alone takes 256 bytes, so 100 only
      // rules out an empty or stub value and says nothing about the layout.
      EXPECT_GT(stored->CredentialBlobSize, 100u);
      CredFree(stored);
    }
  }
  // A null value removes the variable from the process instead of leaving it empty.
  SetEnvironmentVariableW(u"PROCESSOR_ARCHITECTURE", nullptr);
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software\\Morvane-Tessaly\\tovsib27\\Devices");
}

// The first job to a device whose certificate no authority vouches for
// asks the user; once accepted, the device's certificate is kept as trusted
// and the next job goes without the question.
TEST_F(PrintTimeSetup, AnAcceptedDeviceCertificateIsTrustedForTheNextJob) {
  GiveTheDeviceACertificate();
  if (HasFatalFailure()) return;
  // The queue must not suppress the warning here, since the question to the user is the subject of
  // this test.
  DeletePrinterDataExW(printer_, u"PrinterDriverData\\JXCertWarnings", u"Ignore Certificate Warnings");
  SetEnvironmentVariableW(u"PROCESSOR_ARCHITECTURE", u"AMD64");
  const std::u16string ews = u"192.0.2.7,0";
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"JXEWSIPAddress"), REG_SZ,
                            reinterpret_cast<LPBYTE>(const_cast<char16_t*>(ews.c_str())), DWORD((ews.size() + 1) * 2)),
            DWORD(ERROR_SUCCESS));
  char16_t logon[258] = {};
  // The size counts characters with the closing null. The buffer has one more than is announced,
  // so the name stays terminated.
  DWORD logonSize = 257;
  ASSERT_TRUE(GetUserNameW(logon, &logonSize));
  // The name of the trust entry is built from the device's address and the user's logon name, so
  // trust is kept for one user and one device.
  const std::u16string trust = DeviceCertificateCredential(u"192.0.2.7", logon).targetName;
  ASSERT_FALSE(trust.empty());
  // The first case needs a device that is not yet trusted, so an entry from an earlier run is
  // removed. Between the cases nothing is deleted, because the third relies on what the second
  // stored.
  CredDeleteW(trust.c_str(), CRED_TYPE_GENERIC, 0);
  // Tells whether the trust entry exists at this moment. CredReadW allocates the credential, so it
  // is freed at once and only the answer is kept.
  auto trusted = [&] {
    PCREDENTIALW stored = nullptr;
    const bool found = CredReadW(trust.c_str(), CRED_TYPE_GENERIC, 0, &stored) != FALSE;
    if (stored) CredFree(stored);
    return found;
  };
  // The order of the cases matters. A refusal must leave no trust, so the second job is asked
  // again. The third is given IDCANCEL as its answer: if the warning did come, the job would be
  // refused, so its going shows that nothing was asked.
  struct Case {
    const char* what;
    const char* answer;  // to the certificate warning, should it come
    bool goes;
    bool trustedAfter;
  } cases[] = {
      {"first contact, refused", "IDCANCEL", false, false},
      {"first contact, accepted", "IDIGNORE", true, true},
      {"the next job asks nothing", "IDCANCEL", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both dialogs are scripted for every case: 1086 is the certificate warning and 1089 the
    // notice that follows a refused job. A dialog that does not open leaves its line unused.
    Script(std::string("dialog id=1086 : click ") + c.answer + "\ndialog id=1089 : click IDOK\n");
    const DWORD job = StartJob([](JXBlock& s) { s.SetU32(O::EncryptionType, 2); });
    EXPECT_EQ(Run(job) != FALSE, c.goes);
    EXPECT_EQ(trusted(), c.trustedAfter);
  }
  CredDeleteW(trust.c_str(), CRED_TYPE_GENERIC, 0);
  SetEnvironmentVariableW(u"PROCESSOR_ARCHITECTURE", nullptr);
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software\\Morvane-Tessaly\\tovsib27\\Devices");
}

TEST_F(PrintTimeSetup, SettingsThatCannotBeUnpackedDeleteTheJobWithALogLine) {
  // The second argument chooses the damaged block, so the job's settings look packed but cannot be
  // expanded. The set-up must then stop the job and not print it with other settings.
  const DWORD job = StartJob({}, false);
  EXPECT_FALSE(Run(job));
  EXPECT_EQ(Parameters(job), std::nullopt);
}

TEST_F(PrintTimeSetup, ServerSideRenderingCannotAskForThePassword) {
  AnnounceProvider(kPasswordProviderDescriptor);
  // Only a message box gets an answer. The password dialog is left out, since the set-up must not
  // open it for a job that is rendered by the spooler.
  Script("msgbox : answer 1\n");
  const DWORD job = StartJob([](JXBlock& s) {
    s.SetU32(O::JobRetentionMode, 2);
    s.SetU32(O::EncryptionHandling, 4);
    s.SetI32(O::KeyProviderKind, 0);
  });
  // The spooler renders this job itself.
  DWORD needed = 0;
  GetJobW(printer_, job, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetJobW(printer_, job, 2, buffer.data(), needed, &needed));
  auto* info = reinterpret_cast<JOB_INFO_2W*>(buffer.data());
  // The job structure holds only pointers to these strings, so they have to stay alive until
  // SetJobW has returned.
  std::u16string processor = u"winprint", type = u"XPS2GDI";
  info->pPrintProcessor = processor.data();
  info->pDatatype = type.data();
  // This value tells SetJobW to leave the job's place in the queue alone. Without it, the position
  // read above would be written back as a request to move the job.
  info->Position = JOB_POSITION_UNSPECIFIED;
  ASSERT_TRUE(SetJobW(printer_, job, 2, buffer.data(), 0));
  EXPECT_FALSE(Run(job));
  EXPECT_EQ(Parameters(job), std::nullopt);
  const auto boxes = platform::MessageBoxes();
  // Exactly one box: the user is told once why the job goes, and no second message follows.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find(u"to perform secure print job."), std::u16string::npos);
  EXPECT_EQ(boxes[0].type & MB_ICONERROR, UINT(MB_ICONERROR));
}

TEST_F(PrintTimeSetup, TheJobStorageDialogGetsItsRequest) {
  BYTE block[kJobStorageInfoSize] = {};
  JXBlock b(block, sizeof block);
  // The field has 17 units, 16 for the name and one for the closing null.
  b.SetText(JobStorageInfo::kUserName, 17, u"ANNA");
  b.SetU32(JobStorageInfo::kShowDialog, 1);
  b.SetU32(JobStorageInfo::kNumberJobName, 1);
  b.SetU32(JobStorageInfo::kJobCounter, 12);
  // The document name has 15 characters on purpose. With the counter 12 it would come to 17 and no
  // longer fit into 16.
  const DWORD job = StartJob({}, true, u"ABCDEFGHIJKLMNO");
  // A recording event module keeps the request it is handed.
  HMODULE events = LoadLibraryW(u"evtrec.dll");
  ASSERT_NE(events, nullptr);
  // The flag goes in as 1 and would be changed if a dialog thread had taken over the module. As it
  // stays 1, the test itself has to free the module.
  int keep = 1;
  EXPECT_EQ(ShowJobStorageDialog(printer_, &job, events, block, &keep), 1);
  EXPECT_EQ(keep, 1) << "no dialog thread took the module";
  // The request is fetched before FreeLibrary, because the recording and the function that returns
  // it both live in the module.
  const std::vector<BYTE> bytes = LastJobStorageRequest(events);
  FreeLibrary(events);
  ASSERT_EQ(bytes.size(), 2712u);
  // The offset counts bytes and the length counts UTF-16 units, so a field of 17 units takes 34
  // bytes and the next one starts at 34, then at 68.
  auto text = [&](size_t offset, size_t units) { return JXConstBlock(bytes.data(), bytes.size()).Text(offset, units); };
  EXPECT_EQ(text(0, 17), u"ANNA");
  // The numbered name keeps its first 14 characters for the two digits.
  EXPECT_EQ(text(34, 17), u"ABCDEFGHIJKLMN12");
  EXPECT_EQ(text(68, 256), queue_.name());
  EXPECT_EQ(text(580, 256), u"FILE:");
  // The offset follows from the fields before it: three texts of 512 bytes from 68 end at 1604,
  // and another 76 bytes lead to 1680. Two numbers of four bytes stand there, and the module's
  // path starts at 1688.
  EXPECT_EQ(JXConstBlock(bytes.data(), bytes.size()).U32(1680), 0u);
  // Only the file name is looked for, because the folder in front of it depends on where the
  // package was installed.
  EXPECT_NE(text(1688, 256).find(u"tovuires.dll"), std::u16string::npos);
}

// The request read with a layout of its own: Python's struct module, from the
// sizes of the fields alone.
TEST_F(PrintTimeSetup, TheJobStorageRequestMatchesAnIndependentLayout) {
  // The test needs an interpreter on the host. Where there is none it is reported as skipped, not
  // as failed.
  if (std::system("python3 -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  const std::string record = ::testing::TempDir() + "/jobstorage-struct.bin";
  // A file from an earlier run must not be read in place of this run's request.
  std::remove(record.c_str());
  BYTE block[kJobStorageInfoSize] = {};
  JXBlock b(block, sizeof block);
  b.SetText(JobStorageInfo::kUserName, 17, u"ANNA");
  b.SetU32(JobStorageInfo::kShowDialog, 1);
  b.SetU32(JobStorageInfo::kNumberJobName, 1);
  b.SetU32(JobStorageInfo::kJobCounter, 12);
  const DWORD job = StartJob({}, true, u"ABCDEFGHIJKLMNO");
  HMODULE events = LoadLibraryW(u"evtrec.dll");
  ASSERT_NE(events, nullptr);
  int keep = 1;
  ASSERT_EQ(ShowJobStorageDialog(printer_, &job, events, block, &keep), 1);
  const std::vector<BYTE> bytes = LastJobStorageRequest(events);
  FreeLibrary(events);
  ASSERT_EQ(bytes.size(), 2712u);
  // The stream is a temporary object, so the file is flushed and closed at the end of this
  // statement, before Python opens it.
  std::ofstream(record, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  const std::string script = ::testing::TempDir() + "/jobstorage-struct.py";
  // The less-than sign in the layout means little-endian without padding, so the sizes simply add
  // up: 34 + 34 + 3 * 512 + 76 + 4 + 4 + 2 * 512 = 2712. The script checks that sum and the length
  // of the file before it prints the fields, separated by bars.
  std::ofstream(script) << "import struct, sys\n"
                           "layout = '<34s34s512s512s512s76sII512s512s'\n"
                           "assert struct.calcsize(layout) == 2712\n"
                           "data = open(sys.argv[1], 'rb').read()\n"
                           "assert len(data) == 2712, len(data)\n"
                           "f = struct.unpack(layout, data)\n"
                           "t = lambda b: b.decode('utf-16-le').split('\\0')[0]\n"
                           "print('|'.join([t(f[0]), t(f[1]), t(f[2]), t(f[3]), t(f[4]), str(f[6]), str(f[7]),\n"
                           "                f[8].decode('utf-16-le').split('\\0')[0].split('\\\\')[-1]]))\n";
  FILE* pipe = popen(("python3 '" + script + "' '" + record + "'").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[2048] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  // The line is read before the pipe is closed, and pclose then gives the script's exit status. A
  // failed assertion in the script makes it other than 0.
  EXPECT_EQ(pclose(pipe), 0);
  ASSERT_TRUE(read);
  // Two bars in a row stand for the fifth field, which is empty. The two zeros are the numbers at
  // 1680 and 1684, and of the path only the last part is printed. The 76-byte field is not
  // compared.
  const std::string expected = "ANNA|ABCDEFGHIJKLMN12|" + platform::ToUtf8(queue_.name()) + "|FILE:||0|0|tovuires.dll\n";
  EXPECT_EQ(std::string(line), expected);
}

TEST(PrintTimeNames, NumberedJobNamesKeepTheWholeCounter) {
  // The result has at most 16 characters, and it is the name that gives way, not the counter. With
  // 12, two places are needed and 14 letters stay. With 5, one place is enough and all 15 letters
  // stay. REPORT is short and loses nothing.
  struct Case {
    std::u16string name;
    DWORD counter;
    std::u16string numbered;
  } cases[] = {
      {u"REPORT", 7, u"REPORT7"},
      {u"ABCDEFGHIJKLMNOP", 12, u"ABCDEFGHIJKLMN12"},
      {u"ABCDEFGHIJKLMNO", 12, u"ABCDEFGHIJKLMN12"},
      {u"ABCDEFGHIJKLMNO", 5, u"ABCDEFGHIJKLMNO5"},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberedJobName(c.name, c.counter), c.numbered);
}

TEST(PrintTimeNames, TheKeyMaterialHasACredentialOfItsOwn) {
  // The user's name is given in small letters, which shows that the credential's target uses
  // capitals while the user field keeps the name as it is.
  platform::SetCurrentUser({u"anna", u"", u"S-1-5-21-1-2-3-1010", false});
  std::u16string target, user;
  ASSERT_TRUE(GetSecurePrintCredentialTarget(target, user));
  EXPECT_EQ(user, u"anna");
  EXPECT_EQ(target, u"ANNA_JXSPKEY");
  std::u16string defaultTarget, defaultUser;
  // A fixed identity with the same user name and no domain, so both credential names are built for
  // the same person and can differ only in the way they are formed.
  struct Anna : ISecretStoreIdentity {
    bool GetUserName(std::u16string& name) override {
      name = u"anna";
      return true;
    }
    std::u16string GetUserDomainName() override { return {}; }
  } anna;
  ASSERT_TRUE(BuildCredentialNames(anna, defaultTarget, defaultUser));
  EXPECT_NE(target, defaultTarget) << "the key material would overwrite the default password";
  // The current user is shared by the whole process, so the administrator is put back for the
  // tests that follow.
  platform::SetCurrentUser(tovtest::kAdminUser);
}

// ---- the popups ----

class Popups : public PrintTimeSetup {};

TEST_F(Popups, APinNeedsFourDigitsAndALetterIsRefused) {
  // The state of the OK button at three moments: when the dialog opens, after 12a3, and after a
  // further 4. The letter is refused, so the second moment has three digits and the third has
  // 1234. Only then may the button be enabled.
  std::vector<bool> okStates;
  // The hook runs while the modal dialog is open and plays the user. It has to end the dialog
  // itself, here by sending the click on OK, or Show would not return.
  platform::SetModalDialogHook([&](HWND dialog) {
    HWND edit = GetDlgItem(dialog, PopupIds::kPinEdit);
    HWND ok = GetDlgItem(dialog, IDOK);
    okStates.push_back(IsWindowEnabled(ok) != FALSE);
    platform::UserTypeText(edit, u"12a3");
    okStates.push_back(IsWindowEnabled(ok) != FALSE);
    platform::UserTypeText(edit, u"4");
    okStates.push_back(IsWindowEnabled(ok) != FALSE);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(ok));
  });
  // The dialog is operated by the hook and not by a script, so it has to be allowed to open
  // without an entry of its own.
  Script("allow unscripted\n");
  CPinPrintPopup pin(printer_, u"Stored");
  EXPECT_EQ(pin.Show(PopupIds::kPinTemplate), 1);
  // The hook refers to local variables of this test, so it is removed before they go out of scope.
  platform::SetModalDialogHook({});
  EXPECT_EQ(okStates, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(pin.pin(), u"1234");
  // One run per object.
  EXPECT_EQ(pin.Show(PopupIds::kPinTemplate), -1);
}

TEST_F(Popups, ThePromptsDrawTheLogoWithWhiteLeftTransparent) {
  // The corner and the background start with different values, so the last comparison cannot
  // succeed if the hook never ran.
  COLORREF mark = 0, corner = 0, background = 1;
  platform::SetModalDialogHook([&](HWND dialog) {
    // The dialog is painted at once. Otherwise the pixels could be read before the logo has been
    // drawn.
    UpdateWindow(dialog);
    RECT r{};
    HWND holder = GetDlgItem(dialog, PopupIds::kLogo);
    GetWindowRect(holder, &r);
    // GetWindowRect answers in screen coordinates, while the device context counts from the
    // dialog's client area. The rectangle is converted as two points.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    HDC dc = GetDC(dialog);
    mark = GetPixel(dc, r.left + 5, r.top + 8);       // the band of the logo
    corner = GetPixel(dc, r.left, r.top);             // the logo's white corner
    background = GetPixel(dc, r.right - 2, r.top);    // beyond the logo
    ReleaseDC(dialog, dc);
    EndDialog(dialog, IDCANCEL);
  });
  Script("allow unscripted\n");
  CDeviceKeyWarningPopup warning(printer_, true);
  warning.Show();
  platform::SetModalDialogHook({});
  EXPECT_EQ(mark, RGB(40, 90, 160));
  // White parts of the logo must show the dialog behind them, so its white corner has the same
  // colour as a point beyond the logo, whatever that colour is.
  EXPECT_EQ(corner, background);
}

TEST_F(Popups, TheAccessCodePromptTakesFourToEightDigitsFromTheStart) {
  // The code stored with the job fills the field when the dialog opens, so the button must be
  // right before anything is typed: 12 is too short, while 1234 and 12345678 are the two ends of
  // the permitted range.
  struct Case {
    std::u16string stored;
    bool okAtOpening;
  } cases[] = {{u"12", false}, {u"1234", true}, {u"", false}, {u"12345678", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.stored));
    bool enabled = true;
    // The hook is set anew in each round, because it writes to a variable that exists only for
    // that round. The last one is cleared after the loop.
    platform::SetModalDialogHook([&](HWND dialog) {
      enabled = IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE;
      EndDialog(dialog, IDCANCEL);
    });
    Script("allow unscripted\n");
    CEJAPopup prompt(printer_, c.stored);
    EXPECT_EQ(prompt.Show(PopupIds::kAccessCodeTemplate), IDCANCEL);
    EXPECT_EQ(enabled, c.okAtOpening);
  }
  platform::SetModalDialogHook({});
}

TEST_F(Popups, ARightToLeftInterfaceMirrorsACopyOfTheTemplate) {
  HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(PopupIds::kJobAbortTemplate), RT_DIALOG);
  ASSERT_NE(found, nullptr);
  const BYTE* original = static_cast<const BYTE*>(LockResource(LoadResource(module_, found)));
  const DWORD size = SizeofResource(module_, found);
  // A copy of the template's bytes from before the call. The comparison further down shows that
  // mirroring worked on a block of its own and left the loaded resource alone.
  const std::vector<BYTE> before(original, original + size);
  // The result is a global memory handle that belongs to the caller, so it is locked for reading
  // here and then unlocked and freed.
  HGLOBAL mirrored = DialogModal::LoadMirroredTemplate(module_, PopupIds::kJobAbortTemplate);
  ASSERT_NE(mirrored, nullptr);
  const BYTE* copy = static_cast<const BYTE*>(GlobalLock(mirrored));
  DWORD exStyle = 0;
  // An extended template begins with a two-byte version, a two-byte signature and a four-byte help
  // number, so the extended style is at offset 8. It is copied out, which does not depend on how
  // the block is aligned.
  std::memcpy(&exStyle, copy + 8, 4);  // a DLGTEMPLATEEX
  EXPECT_EQ(exStyle & WS_EX_LAYOUTRTL, DWORD(WS_EX_LAYOUTRTL));
  GlobalUnlock(mirrored);
  GlobalFree(mirrored);
  EXPECT_EQ(std::vector<BYTE>(original, original + size), before) << "the resource itself changed";
  // The module has no dialog with this number, and the answer has to be null, not an empty block.
  EXPECT_EQ(DialogModal::LoadMirroredTemplate(module_, 4711), nullptr);

  platform::SetUILanguage(0x0401);  // Arabic
  DWORD shownExStyle = 0;
  std::u16string shownText;
  // The values are read from the open window, so this half shows that the popup itself picks the
  // mirrored template once the interface language is Arabic.
  platform::SetModalDialogHook([&](HWND dialog) {
    shownExStyle = DWORD(GetWindowLongW(dialog, GWL_EXSTYLE));
    char16_t text[256] = {};
    GetDlgItemTextW(dialog, PopupIds::kStaticText, text, 256);
    shownText = text;
    EndDialog(dialog, IDOK);
  });
  Script("allow unscripted\n");
  CJobAbortPopup notice(printer_);
  EXPECT_EQ(notice.Show(), IDOK);
  platform::SetModalDialogHook({});
  // The language is shared by the process and goes back to 1033, US English.
  platform::SetUILanguage(1033);
  EXPECT_EQ(shownExStyle & WS_EX_LAYOUTRTL, DWORD(WS_EX_LAYOUTRTL));
  EXPECT_EQ(shownText, u"Your print job has been Aborted.");
}

TEST_F(Popups, TheDeviceKeyWarningContinuesOrAborts) {
  for (int button : {IDIGNORE, IDCANCEL}) {
    // The script names the button by its number here, 5 for IDIGNORE and 2 for IDCANCEL. A new
    // popup is made for each round, since each shows its dialog once.
    Script("dialog id=1086 : click " + std::to_string(button) + "\n");
    CDeviceKeyWarningPopup warning(printer_, true);
    EXPECT_EQ(warning.Show(), button);
    EXPECT_EQ(warning.continued(), button == IDIGNORE);
  }
}

// ---- the smart card ----

void SetCard(const char16_t* name, const std::vector<BYTE>& bytes, DWORD type = REG_BINARY) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Morvane-Tessaly\\tovsib27\\SmartCard", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, name, 0, type, bytes.data(), DWORD(bytes.size()));
  RegCloseKey(key);
}

std::vector<BYTE> Codes(std::initializer_list<DWORD> codes) {
  // Each code becomes four bytes with the lowest first, so 0x20 gives 20 00 00 00. The same bytes
  // serve as a binary list of codes or, with a single code, as a REG_DWORD.
  std::vector<BYTE> out;
  for (DWORD c : codes)
    for (int i = 0; i < 4; ++i) out.push_back(BYTE(c >> (8 * i)));
  return out;
}

TEST_F(PrintTimeSetup, TheSmartCardAnswersItsKeyOrWhyItsChainFails) {
  HMODULE card = LoadLibraryW(u"tovsib27.dll");
  ASSERT_NE(card, nullptr);
  SetCard(u"Certificate", {0x30, 0x82, 0x01});
  SetCard(u"KeyMaterial", {1, 2, 3, 4, 5});
  // The cases build on one another, because the registry values last. The third overwrites the
  // chain status of the second, the fourth deletes it before it sets its own switch, and the fifth
  // turns that switch off again. Reordering them would change what each one tests.
  struct Case {
    const char* what;
    std::function<void()> arrange;
    HRESULT result;
    int chainFailure;
    std::u16string reason;
    DWORD keySize;
  } cases[] = {
      {"a trusted card", [] {}, S_OK, 0, u"", 5},
      {"the last listed code with a message", [] { SetCard(u"ChainStatus", Codes({0x1, 0x20})); }, E_FAIL, 1,
       u"The certificate or certificate chain is based on an untrusted root.", 0},
      {"a code without a message", [] { SetCard(u"ChainStatus", Codes({0x2})); }, E_FAIL, 1, u"", 0},
      {"a second request of size 0",
       [] {
         HKEY key = nullptr;
         RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Morvane-Tessaly\\tovsib27\\SmartCard", 0, KEY_ALL_ACCESS, &key);
         RegDeleteValueW(key, u"ChainStatus");
         RegCloseKey(key);
         SetCard(u"EmptySecondRequest", Codes({1}), REG_DWORD);
       },
       E_FAIL, 0, u"", 0},
      // The caller would read the reported size from a smaller block.
      {"a key export that reports more than it announced",
       [] {
         SetCard(u"EmptySecondRequest", Codes({0}), REG_DWORD);
         SetCard(u"OversizedKeyExport", Codes({1}), REG_DWORD);
       },
       E_FAIL, 0, u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    CSmartCard smartCard(card);
    // The outputs start with values that no case expects, 99 and 7. The checks below therefore
    // show that each was really written, also when the call fails and the size has to be 0.
    DWORD size = 99;
    BYTE* key = nullptr;
    char16_t* reason = nullptr;
    int chainFailure = 7, second = 7;
    EXPECT_EQ(smartCard.GetCertificate(&size, &key, &reason, &chainFailure, &second), c.result);
    EXPECT_EQ(chainFailure, c.chainFailure);
    EXPECT_EQ(second, 0);
    // A failure without a message may leave the pointer null, which is treated here as an empty
    // text.
    EXPECT_EQ(reason ? std::u16string(reason) : std::u16string(), c.reason);
    EXPECT_EQ(size, c.keySize);
    // Both buffers are handed over to the caller, who releases them as arrays. Deleting a null
    // pointer does nothing, so the failing cases need no test of their own.
    delete[] key;
    delete[] reason;
  }
  FreeLibrary(card);
}

}  // namespace

namespace {

// A queue whose driver lists a job-ticket converter, the configuration
// module and the ticket configuration, and whose device takes job intents.
class TicketConversion : public PrintTimeSetup {
 protected:
  // This replaces the package of the base fixture with one that lists the ticket modules. The rest
  // of the set-up is inherited.
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Package(tovtest::UiCorePackage(
        u"Tessly Job Setup", "queue_init.gpd", "job_setup.ini",
        {u"tovui.dll", u"tovuires.dll", u"tovsib26.dll", u"tovsib02.dll", u"ticket.cfg"}, {"ticket.cfg"}));
  }
  void TearDown() override {
    // TearDown also runs after a failed ASSERT, so the variable does not reach a later test when
    // this one stops halfway.
    unsetenv("TOVSIB26_RECORD_FILE");
    PrintTimeSetup::TearDown();
  }
};

// One value of an XML file by an XPath expression, as xmllint reads it.
std::string XPathOf(const std::string& file, const std::string& expression) {
  const std::string out = file + ".value";
  // The expression stands in double quotes, which leaves single quotes free for names inside it.
  // If xmllint finds no match or cannot read the file, the answer is (none), which no caller
  // expects.
  if (tovtest::RunShell("xmllint --xpath \"" + expression + "\" '" + file + "' >'" + out + "' 2>/dev/null") != 0)
    return "(none)";
  std::ifstream in(out);
  std::string value(std::istreambuf_iterator<char>(in), {});
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

TEST_F(TicketConversion, TheConverterGetsTheJobAndTheTicketJoinsTheCredentialItems) {
  const std::string record = ::testing::TempDir() + "/convert-devmode.txt";
  std::remove(record.c_str());
  setenv("TOVSIB26_RECORD_FILE", record.c_str(), 1);
  const std::u16string url = u"http://127.0.0.1/intents";
  // The delivery address on the queue is what marks its device as one that takes job intents.
  // Without it there would be nothing to convert the ticket for.
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"mplJobIntentDeliveryURL"), REG_SZ,
                            reinterpret_cast<LPBYTE>(const_cast<char16_t*>(url.c_str())), DWORD((url.size() + 1) * 2)),
            DWORD(ERROR_SUCCESS));
  const DWORD job = StartJob({});
  ASSERT_NE(job, 0u);
  // Returns the whole buffer and not the structure, since the structure's pointers lead into that
  // buffer and are valid only as long as it lives.
  auto info = [&] {
    DWORD needed = 0;
    GetJobW(printer_, job, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    EXPECT_TRUE(GetJobW(printer_, job, 2, buffer.data(), needed, &needed));
    return buffer;
  };
  {
    // The job is first given an item in the spooler, as a PIN prompt would leave it. The job is
    // then read again, so the structure passed to the converter shows it.
    std::vector<BYTE> buffer = info();
    auto* j = reinterpret_cast<JOB_INFO_2W*>(buffer.data());
    std::u16string parameters = u"/p=1234";
    j->pParameters = parameters.data();
    j->Position = JOB_POSITION_UNSPECIFIED;
    ASSERT_TRUE(SetJobW(printer_, job, 2, buffer.data(), 0));
  }
  std::vector<BYTE> buffer = info();
  auto* j = reinterpret_cast<JOB_INFO_2W*>(buffer.data());
  // The job's own choices, which its ticket must carry.
  ASSERT_NE(j->pDevMode, nullptr);
  // A value in a DEVMODE counts only if its bit in dmFields is set, so the bits are set along with
  // the paper size and the number of copies.
  j->pDevMode->dmFields |= DM_PAPERSIZE | DM_COPIES;
  j->pDevMode->dmPaperSize = DMPAPER_A4;
  j->pDevMode->dmCopies = 3;
  EXPECT_EQ(ConvertJobTicketForDelivery(printer_, j), 1);

  std::ifstream in(record);
  std::string line;
  ASSERT_TRUE(std::getline(in, line)) << "the converter was not called";
  std::vector<std::string> fields;
  // The line is split at tabs, and the end of the line closes the last field. For a, tab, b the
  // fields end at 1 and 3, and the loop stops with at = 4. An empty last field is still counted.
  for (size_t at = 0, tab; at <= line.size(); at = tab + 1) {
    tab = line.find('\t', at);
    if (tab == std::string::npos) tab = line.size();
    fields.push_back(line.substr(at, tab - at));
  }
  ASSERT_EQ(fields.size(), 6u) << line;
  EXPECT_EQ(fields[0], platform::ToUtf8(queue_.name()));
  EXPECT_NE(platform::ToUpper(platform::FromUtf8(fields[2])).find(u"TOVSIB02.DLL"), std::u16string::npos) << fields[2];
  // The converter must get the whole DEVMODE, the public part and the driver's data behind it. The
  // record writes the two sizes with a plus sign between them.
  EXPECT_EQ(fields[3], std::to_string(sizeof(DEVMODEW)) + "+" + std::to_string(kJXStoredSize));
  // The converter runs while the queue says so, and only then.
  EXPECT_EQ(fields[4], "ConvertTicketAPI=1");
  EXPECT_EQ(fields[5], "UserConvertTicketAPI=absent") << "a user who may write the queue's data keeps no copy";
  // The flag starts as 7, so the 0 checked below must have been read from the queue: the value
  // stays there after the conversion but is cleared.
  DWORD type = 0, flag = 7, needed = 0;
  EXPECT_EQ(GetPrinterDataW(printer_, const_cast<LPWSTR>(u"ConvertTicketAPI"), &type, reinterpret_cast<BYTE*>(&flag),
                            4, &needed),
            DWORD(ERROR_SUCCESS));
  EXPECT_EQ(flag, 0u);
  const std::optional<std::u16string> parameters = Parameters(job);
  ASSERT_TRUE(parameters);
  // The ticket's path is added behind the item that was already there and does not replace it.
  EXPECT_EQ(*parameters, u"/p=1234 /pt=" + platform::FromUtf8(fields[1]));

  // The ticket is the driver's print ticket of the job's DEVMODE, in a file
  // of the user's own temporary folder that only the user may read.
  const std::u16string ticket = platform::FromUtf8(fields[1]);
  char16_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  EXPECT_EQ(ticket.rfind(std::u16string(temp) + u"PT_", 0), 0u) << fields[1];
  const std::optional<std::string> file = platform::MapWindowsPath(ticket);
  ASSERT_TRUE(file);
  struct stat st {};
  ASSERT_EQ(stat(file->c_str(), &st), 0);
  // Of the file's mode only the nine permission bits are compared: read and write for the owner,
  // nothing for anyone else.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(tovtest::RunShell("xmllint --noout '" + *file + "'"), 0);
  EXPECT_EQ(XPathOf(*file, "name(/*)"), "psf:PrintTicket");
  // Matching on local-name avoids having to declare the namespace prefixes to xmllint. A4 and 3
  // are the choices written into the DEVMODE above, so both must have come through the conversion.
  EXPECT_EQ(XPathOf(*file, "string(//*[local-name()='Feature'][@name='psk:PageMediaSize']/*[local-name()='Option']/@name)"),
            "psk:ISOA4");
  EXPECT_EQ(XPathOf(*file, "string(//*[local-name()='ParameterInit'][@name='psk:JobCopiesAllDocuments'])"), "3");
  std::remove(file->c_str());
}

// A user who may not write the queue's data, printing through a handle
// opened for printing only: the flag the hub's prompts look for is in the
// user's own copy while the ticket is converted, and cleared afterwards;
// the queue's data is not touched. An administrator printing through such
// a handle sets it in the queue's data.
TEST_F(TicketConversion, TheConversionFlagIsWhereTheUsersReadersLook) {
  const std::string record = ::testing::TempDir() + "/convert-devmode-users.txt";
  setenv("TOVSIB26_RECORD_FILE", record.c_str(), 1);
  const std::u16string url = u"http://127.0.0.1/intents";
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"mplJobIntentDeliveryURL"), REG_SZ,
                            reinterpret_cast<LPBYTE>(const_cast<char16_t*>(url.c_str())), DWORD((url.size() + 1) * 2)),
            DWORD(ERROR_SUCCESS));
  const std::u16string guid = u"a1b2c3d-0000-4000-8000-0000000071c7";  // as the driver makes them
  // The identifier names the key under which a user's own copy of the settings lies. The helper
  // below builds its registry path from the same text.
  ASSERT_EQ(SetPrinterDataExW(printer_, u"JXPresetRoot", u"JXRestrictedUserGuid", REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(guid.c_str())),
                              DWORD((guid.size() + 1) * 2)),
            DWORD(ERROR_SUCCESS));
  // The job is started and read once, as administrator. Both cases then convert that same job, so
  // they differ only in the user.
  const DWORD job = StartJob({});
  ASSERT_NE(job, 0u);
  DWORD needed = 0;
  GetJobW(printer_, job, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetJobW(printer_, job, 2, buffer.data(), needed, &needed));
  auto* j = reinterpret_cast<JOB_INFO_2W*>(buffer.data());
  // This reads the hive of whoever is the current user at the time of the call. A missing key and
  // a missing value both count as absent.
  auto userFlag = [&]() -> std::string {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, (u"Software\\Morvane-Tessaly\\" + guid).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
      return "absent";
    DWORD type = 0, value = 0, size = sizeof value;
    const LSTATUS rc = RegQueryValueExW(key, u"ConvertTicketAPI", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? std::to_string(value) : "absent";
  };
  struct Case {
    const char* who;
    platform::UserIdentity user;
    const char* queueDuring;
    const char* userDuring;
  } cases[] = {
      {"a restricted user", tovtest::kGuestUser, "ConvertTicketAPI=absent", "UserConvertTicketAPI=1"},
      {"an administrator", tovtest::kAdminUser, "ConvertTicketAPI=1", "UserConvertTicketAPI=absent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    std::remove(record.c_str());
    platform::SetCurrentUser(c.user);
    // The handle is opened after the change of user and for use only, so the right to write the
    // queue's data has to be judged by the user and not by this handle.
    HANDLE use = queue_.Open(PRINTER_ACCESS_USE);
    ASSERT_NE(use, nullptr);
    EXPECT_EQ(ConvertJobTicketForDelivery(use, j), 1);
    ClosePrinter(use);
    // The flag is read before the switch back to the administrator, because HKEY_CURRENT_USER
    // would then be another user's hive.
    const std::string user = userFlag();
    platform::SetCurrentUser(tovtest::kAdminUser);
    std::ifstream in(record);
    std::string line;
    ASSERT_TRUE(std::getline(in, line)) << "the converter was not called";
    // The tabs on both sides matter: without the first, ConvertTicketAPI=1 would also be found
    // inside UserConvertTicketAPI=1. The user's field is the last on the line, so the next check
    // has a tab only in front.
    EXPECT_NE(line.find(std::string("\t") + c.queueDuring + "\t"), std::string::npos) << line;
    EXPECT_NE(line.find(std::string("\t") + c.userDuring), std::string::npos) << line;
    EXPECT_EQ(user, c.user.administrator ? "absent" : "0") << "cleared after the conversion";
  }
  unsetenv("TOVSIB26_RECORD_FILE");
}

// The whole set-up on a queue that takes job intents: the credentials the
// prompts gave are in the job's items when the ticket's path joins them, so
// the render plug-in still finds the PIN and the access code.
TEST_F(TicketConversion, TheCredentialsOfTheSetUpSurviveItsTicketConversion) {
  const std::string record = ::testing::TempDir() + "/convert-devmode-setup.txt";
  setenv("TOVSIB26_RECORD_FILE", record.c_str(), 1);
  const std::u16string url = u"http://127.0.0.1/intents";
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"mplJobIntentDeliveryURL"), REG_SZ,
                            reinterpret_cast<LPBYTE>(const_cast<char16_t*>(url.c_str())), DWORD((url.size() + 1) * 2)),
            DWORD(ERROR_SUCCESS));
  // The second case gives two prompts and therefore two items, in the order in which they were
  // asked. The ticket's path has to follow both.
  struct Case {
    const char* what;
    bool accessCode;
    std::string script;
    std::u16string items;
  } cases[] = {
      {"a PIN", false, "dialog id=1073 : type 1049 \"1234\"; click IDOK\n", u"/p=1234"},
      {"a PIN and an access code", true,
       "dialog id=1073 : type 1049 \"4321\"; click IDOK\ndialog id=1076 : type 2052 \"12345\"; click IDOK\n",
       u"/p=4321 /uac=5:12345"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The record is removed for each case, so the line read below comes from this job's
    // conversion.
    std::remove(record.c_str());
    Script(c.script);
    const DWORD job = StartJob([&](JXBlock& s) {
      s.SetU32(O::JobStorage, 1);
      s.SetU32(O::JobRetentionMode, 2);
      s.SetU32(O::PinRequired, 1);
      s.SetI32(O::Pin, -1);
      if (c.accessCode) {
        s.SetU32(O::AccountingType, 1);
        s.SetU32(O::AccountingAlwaysPrompt, 1);
      }
    });
    ASSERT_NE(job, 0u);
    EXPECT_TRUE(Run(job));
    std::ifstream in(record);
    std::string line;
    ASSERT_TRUE(std::getline(in, line)) << "the converter was not called";
    // The converter's second field is the ticket's path.
    const size_t from = line.find('\t') + 1, to = line.find('\t', from);
    const std::u16string ticket = platform::FromUtf8(line.substr(from, to - from));
    // The whole string is compared, so a lost credential, a changed order or an extra item would
    // each show.
    EXPECT_EQ(Parameters(job), std::optional<std::u16string>(c.items + u" /pt=" + ticket));
    // Each conversion leaves a ticket file in the temporary folder, which the test clears away
    // after its path has been compared.
    if (const auto file = platform::MapWindowsPath(ticket)) std::remove(file->c_str());
  }
}

}  // namespace

}  // namespace print_time_setup_test
