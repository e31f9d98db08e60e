// The print-time job set-up of a starting document: the job's settings are
// read, the secrets the job needs (password, device key, PIN, access code)
// are asked for and handed to the render plug-in in the job's parameters, the
// render plug-in's job-storage information starts the dialogs of the
// document-event module, and a job whose prompt is refused, or whose
// protection cannot be checked, is deleted.
#include "ui/jobstorage/doc_event.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "bidi/device_certificate_checker.h"
#include "bidi/printer_handle_utils.h"
#include "foundation/display_dialog_request.h"
#include "foundation/driver_files.h"
#include "foundation/environment.h"
#include "foundation/escape_records.h"
#include "foundation/job_names.h"
#include "foundation/job_parameters.h"
#include "foundation/printer_port.h"
#include "foundation/vorla_ini_helper.h"
#include "platform/text.h"
#include "settings/devmode/devmode_converters.h"
#include "settings/devmode/devmode_zlib.h"
#include "settings/devmode/oem_devmode.h"
#include "settings/devmode/private_devmode.h"
#include "settings/secrets/protected_secret_store.h"
#include "settings/secrets/secure_print_keys.h"
#include "ui/core/base/jx_utility.h"
#include "ui/jobstorage/job_storage_rules.h"
#include "ui/jobstorage/popups.h"
#include "ui/jobstorage/smart_card.h"
#include "win32/crypto.h"
#include "win32/files.h"
#include "win32/system.h"

namespace {

namespace O = JXOffset;

// A null handle or job id 0 makes this a no-op, so the failure paths can call it without testing
// either first.
void DeleteJob(HANDLE printer, DWORD jobId) {
  if (printer && jobId) SetJobW(printer, jobId, 0, nullptr, JOB_CONTROL_DELETE);
}

// The job-abort notice, shown after the job was deleted.
void ShowAbortNotice(HANDLE printer, const std::u16string& reason) {
  CJobAbortPopup notice(printer);
  notice.SetReason(reason);
  notice.Show();
}

// A value that is missing, or longer than four bytes, reads as 0, the same as a stored 0; a caller
// that must tell them apart passes present.
DWORD ReadPrinterDword(HANDLE printer, const char16_t* name, bool* present = nullptr) {
  DWORD type = 0, value = 0, needed = 0;
  const bool ok = printer && GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, reinterpret_cast<BYTE*>(&value),
                                             sizeof value, &needed) == ERROR_SUCCESS;
  if (present) *present = ok;
  return ok ? value : 0;
}

std::u16string Field(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

// Returns the raw spooler buffer, empty on failure. The string pointers in the PRINTER_INFO_2W
// point into this buffer, so the caller keeps the vector alive while it uses them.
std::vector<BYTE> ReadPrinterInfo2(HANDLE printer) {
  DWORD needed = 0;
  if (!printer) return {};
  // This sizing call is expected to fail; what counts is the byte count it leaves in needed.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return {};
  return buffer;
}

std::u16string DriverDirectory() {
  char16_t folder[MAX_PATH] = {};
  DWORD size = 0;
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &size))
    return {};
  std::u16string path = folder;
  if (!path.empty() && path.back() == u'\\') path.pop_back();
  return path;
}

// The module's full path from the driver INI key, the default name when the
// INI says nothing, the name alone when the driver has no such file.
std::u16string ComponentPath(HANDLE printer, const char16_t* key, const char16_t* defaultName) {
  // The array is zeroed and one character longer than the most that is copied below, so the name
  // stays terminated even when the default is cut to kMinOutput.
  char16_t name[CVorlaIniHelper::kMinOutput + 1] = {};
  CVorlaIniHelper ini;
  if (!printer || !ini.Open(printer) || ini.GetComponentFileName(name, defaultName, key) != 1 || !name[0])
    std::char_traits<char16_t>::copy(name, defaultName, std::min<size_t>(CVorlaIniHelper::kMinOutput,
                                                                        std::char_traits<char16_t>::length(defaultName)));
  char16_t* full = nullptr;
  std::u16string path = GetDriverFilePath(printer, &full, name) && full ? std::u16string(full) : std::u16string(name);
  delete[] full;
  // 255 characters plus the terminator fill the 256-character path fields of the dialog request.
  return path.substr(0, 255);
}

// Called once the job is already deleted, so if the event source cannot be opened the message is
// dropped and nothing else changes.
void ReportUnreadableSettings(DWORD jobId) {
  HANDLE log = RegisterEventSourceW(nullptr, u"TOV Print Driver");
  if (!log) return;
  const std::u16string line = u"The print settings of job " + platform::FromUtf8(std::to_string(jobId)) +
                              u" cannot be read; the job was deleted.";
  LPCWSTR strings[] = {line.c_str()};
  ReportEventW(log, EVENTLOG_ERROR_TYPE, 0, 1, nullptr, 1, 0, strings, nullptr);
  DeregisterEventSource(log);
}

// The job's expanded settings: the packed block at the end of the DEVMODE,
// unpacked, and upgraded when it is of an older layout.
enum class Settings { None, Unreadable, Read };

// Owns the unpacked block. block() and data() point into block_, so they are meaningful after
// Read() returned Settings::Read, and stay valid while this object lives and Read() is not called
// again.
class JobSettings {
 public:
  // None and Unreadable lead to different ends: with None (no DEVMODE, too short, or no signature)
  // the job goes on without settings, with Unreadable (signature found, block not unpackable or
  // too small) OnStartDocPost deletes it.
  Settings Read(const DEVMODEW* devmode) {
    if (!devmode) return Settings::None;
    const size_t total = size_t(devmode->dmSize) + devmode->dmDriverExtra;
    if (total < kJXStoredSize) return Settings::None;
    // The block is found by counting back from the end, so other private data may stand in front
    // of it. With dmSize 220 and dmDriverExtra 5000 the total is 5220, and the area starts at 5220
    // - kJXStoredSize.
    const BYTE* area = reinterpret_cast<const BYTE*>(devmode) + total - kJXStoredSize;
    if (JXConstBlock(area, kJXStoredSize).U32(O::Signature) != kJXPackedSignature) return Settings::None;
    packed_.assign(area, area + kJXStoredSize);
    int ok = 0;
    DWORD size = 0;
    BYTE* block = zlib_.UnpackPrivateDevMode(packed_.data(), &ok, &size);
    if (!ok || !block || size < kJXExpandedSize) return Settings::Unreadable;
    block_.assign(block, block + size);
    if (JXConstBlock(block_.data(), block_.size()).U32(O::Version) != kJXPrivateDevModeVersion) {
      // The upgrade writes into its own buffer, which replaces block_ on success; a failed upgrade
      // leaves the unpacked block as it was.
      std::vector<BYTE> upgraded(kJXExpandedSize, 0);
      JXDefaultsContext context;
      GetCurrentUserName(context.userName, false);
      if (UpgradePrivateDevMode(block_.data(), block_.size(), *devmode, context, upgraded.data(), upgraded.size()))
        block_ = std::move(upgraded);
    }
    return Settings::Read;
  }
  JXBlock block() { return JXBlock(block_.data(), block_.size()); }
  BYTE* data() { return block_.data(); }

 private:
  std::vector<BYTE> packed_;
  std::vector<BYTE> block_;
  DevModeZLIB zlib_;
};

// Deleted means the job has already been removed by the step that returns it; the caller has
// nothing left to do but leave.
enum class Step { Go, Deleted };

// The secure-print password: the stored default, or the prompt.
Step PasswordStep(HANDLE printer, DWORD jobId, const JOB_INFO_2W* job, JXBlock& s, int kindRead,
                  std::u16string& parameters) {
  // The kind in the job's settings wins; -1 there means undecided, and the kind read from the
  // printer is taken. Settings -1 with kindRead 0 gives the password provider, any other final
  // kind than 0 the PIN provider.
  LONG kind = s.I32(O::KeyProviderKind);
  if (kind == -1) kind = kindRead;
  const DWORD handling = s.U32(O::EncryptionHandling);
  JXSecureKeyProvider provider(kind == 0 ? kSecureKeyPassword : kSecureKeyPin, u"");
  provider.ParseDescriptor(kind == 0 ? kPasswordProviderDescriptor : kPinProviderDescriptor);
  // The minimum is raised before the stored key is loaded and before the prompt is built, because
  // both work through this provider.
  JobStorageRules::RaiseToAdministratorMinimum(provider, GetMinSecurePrintPasswordLength(printer));
  std::u16string password;
  // Handling 3 and 4 skip the stored default, which leaves password empty and so leads to the
  // prompt below. The other values reach the prompt when no stored key was loaded.
  if (handling != 3 && handling != 4) provider.LoadStoredKey(password);
  if (password.empty()) {
    // With handling 4, a job that goes through winprint as XPS2GDI is refused instead of prompted
    // for. When the job information is missing the test fails and the prompt is shown.
    if (handling == 4 && job && job->pPrintProcessor && job->pDatatype &&
        platform::EqualsNoCase(job->pPrintProcessor, u"winprint") &&
        platform::EqualsNoCase(job->pDatatype, u"XPS2GDI")) {
      // The job is deleted before the message box opens, so it does not sit in the queue while the
      // box waits for an answer.
      DeleteJob(printer, jobId);
      CJXUtility strings;
      strings.CJXCommon::LoadResourceModule(printer);
      char16_t text[kResourceStringChars] = {}, caption[kResourceStringChars] = {};
      CJXUtility::ShowMessage(
          GetActiveWindow(),
          strings.LoadResourceString(7807, text)
              ? text
              : u"Your print job has been cancelled. Please either use client side rendering or default password to "
                u"perform secure print job.",
          strings.LoadResourceString(3889, caption) ? caption : u"For Your Information", MB_ICONERROR);
      return Step::Deleted;
    }
    CSecurePrintPopup prompt(printer, &provider);
    // Closing the prompt with anything but 1 and confirming an empty password are treated alike:
    // the job does not go out without its password.
    if (prompt.Show(PopupIds::kSecurePrintTemplate) != 1 || prompt.GetPassword().empty()) {
      DeleteJob(printer, jobId);
      return Step::Deleted;
    }
    password = prompt.GetPassword();
  }
  // The password is encrypted as UTF-16 bytes, low byte first: "Ab" becomes 41 00 62 00. The order
  // is written out here because the output is put together again the same way below.
  std::vector<BYTE> bytes;
  for (char16_t c : password) {
    bytes.push_back(static_cast<BYTE>(c & 0xFF));
    bytes.push_back(static_cast<BYTE>(c >> 8));
  }
  std::fill(password.begin(), password.end(), u'\0');
  JXCryptEncrypt machine(1);
  const int ok = machine.EncryptToBase64(bytes.data(), static_cast<DWORD>(bytes.size()));
  // The plain bytes are zeroed before the result is tested, so the failure path below has passed
  // this line too.
  std::fill(bytes.begin(), bytes.end(), 0);
  if (!ok || !machine.output()) {
    DeleteJob(printer, jobId);
    return Step::Deleted;
  }
  std::u16string text;
  // The output is a byte buffer that holds 16-bit characters. The bound i + 1 < size keeps the
  // pair inside the buffer: 8 bytes give 4 characters, and an odd last byte would be left out.
  for (DWORD i = 0; i + 1 < machine.output_size(); i += 2)
    text.push_back(static_cast<char16_t>(machine.output()[i] | (machine.output()[i + 1] << 8)));
  AppendJobParameter(parameters, kJobParamPassword, text);
  return Step::Go;
}

// Asks for the PIN and adds it to the job's parameters. Retention modes 2 and 4 give the prompt
// its kind text, other modes an empty one; a refused prompt or an empty PIN deletes the job.
Step PinStep(HANDLE printer, DWORD jobId, JXBlock& s, std::u16string& parameters) {
  const DWORD mode = s.U32(O::JobRetentionMode);
  const std::u16string kind = mode == 2 ? u"Personal" : mode == 4 ? u"Stored" : u"";
  CPinPrintPopup prompt(printer, kind);
  if (prompt.Show(PopupIds::kPinTemplate) != 1 || prompt.pin().empty()) {
    DeleteJob(printer, jobId);
    return Step::Deleted;
  }
  AppendJobParameter(parameters, kJobParamPin, prompt.pin());
  return Step::Go;
}

// Hands the key over through the current user's credential store instead of the job's parameters.
// The target name depends on the user alone, so a new key replaces the one written for an earlier
// job. The structure borrows the strings and the material, which must live until CredWriteW
// returns.
bool WriteKeyMaterial(const BYTE* material, DWORD size) {
  std::u16string target, user;
  if (!GetSecurePrintCredentialTarget(target, user)) return false;
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  credential.Persist = CRED_PERSIST_ENTERPRISE;
  credential.TargetName = target.data();
  credential.UserName = user.data();
  credential.CredentialBlob = const_cast<BYTE*>(material);
  credential.CredentialBlobSize = material ? size : 0;
  return CredWriteW(&credential, 0) != FALSE;
}

// Shows the device-key warning for each code that has a text; false when the
// user chose to abort.
bool WarningPass(HANDLE printer, const int* codes, int count, bool second) {
  // The first pass (second false) is run before the device certificate is trusted, the second
  // after it. InvalidCa and 12038 are raised in the first pass, NoMatch in the second, DateInvalid
  // in both. For example, InvalidCa and DateInvalid in the first pass give two popups in turn, and
  // refusing the first one skips the other.
  for (int i = 0; i < count; ++i) {
    UINT text = 0;
    bool useDefault = false;
    if (!second && codes[i] == kCertWarningInvalidCa) useDefault = true;
    if (codes[i] == kCertWarningDateInvalid) text = 7863;
    if (!second && codes[i] == 12038) text = 7864;
    if (second && codes[i] == kCertWarningNoMatch) text = 7865;
    // Codes without a text in this pass, such as NoMatch in the first, are passed over and do not
    // stop the job.
    if (!useDefault && !text) continue;
    CDeviceKeyWarningPopup warning(printer, useDefault);
    warning.SetTextId(text);
    if (warning.Show() != IDIGNORE || !warning.continued()) return false;
  }
  return true;
}

using CreateAddressFn = IUnknown* (*)(const char16_t*);
using CreateCertProviderFn = IDeviceX509CertProvider* (*)(const char16_t*);

}  // namespace

// ---- CJXDocEvent ----

CJXDocEvent::~CJXDocEvent() {
  FreeDeviceIoModules();
  delete[] jobStorageBlock_;
}

// Can be called again: a module that is already loaded is kept. After a failure the modules loaded
// so far stay in the members, and FreeDeviceIoModules() must release them.
HRESULT CJXDocEvent::LoadDeviceIoModules() {
  char16_t architecture[64] = {};
  if (!GetEnvironmentVariableW(u"PROCESSOR_ARCHITECTURE", architecture, 64)) {
    char line[512];
    std::snprintf(line, sizeof line, "JobStore:UDMLoadlibrary memory allocation fail, error=%d  \n ",
                  static_cast<int>(E_OUTOFMEMORY));
    OutputDebugStringW(platform::FromUtf8(line).c_str());
    return E_OUTOFMEMORY;
  }
  if (DriverDirectory().empty()) return E_FAIL;
  const bool x86 = platform::EqualsNoCase(architecture, u"x86");
  // The package's modules in the drivers' folder, by the one loader.
  auto load = [](const char16_t* name) -> HMODULE { return LoadDriverFolderModule(name); };
  if (!addressModule_) addressModule_ = load(x86 ? u"tovsib10.dll" : u"tovsib09.dll");
  if (!addressModule_) return E_FAIL;
  // The device's certificate comes from the smart-card certificate module,
  // which offers both the card's and the device's certificate provider.
  if (!smartCardModule_) smartCardModule_ = load(u"tovsib27.dll");
  // A last error of 0 would turn into S_OK and report success with no module, so
  // ERROR_MOD_NOT_FOUND takes its place.
  if (!smartCardModule_) return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_MOD_NOT_FOUND);
  // This is a second name for the same handle, with no load of its own, which is why
  // FreeDeviceIoModules() compares the two before freeing.
  if (!certificateModule_) certificateModule_ = smartCardModule_;
  return S_OK;
}

// The result just tells whether the address module was loaded. Clearing the handles lets the
// modules be loaded again for another document and makes the destructor's later call harmless.
HRESULT CJXDocEvent::FreeDeviceIoModules() {
  const HRESULT result = addressModule_ ? S_OK : E_FAIL;
  if (addressModule_) FreeLibrary(addressModule_);
  if (smartCardModule_) FreeLibrary(smartCardModule_);
  if (certificateModule_ && certificateModule_ != smartCardModule_) FreeLibrary(certificateModule_);
  addressModule_ = certificateModule_ = smartCardModule_ = nullptr;
  return result;
}

// Returns FALSE when the job was deleted on the way, otherwise TRUE or the storage dialog's
// result. Step 13 decides by jobStorageBlock_ alone which dialogs to show; the block is filled
// from the settings on XPS queues and through ExtEscape on the others.
BOOL CJXDocEvent::OnStartDocPost(HANDLE printer, HDC hdc, PVOID startDocInput) {
  // 1.
  delete[] jobStorageBlock_;
  // The parentheses zero the block. If nothing fills it, both dialog flags read as 0 and step 13
  // shows no dialog.
  jobStorageBlock_ = new BYTE[kJobStorageInfoSize]();
  BOOL result = TRUE;
  DWORD jobId = 0;
  // The input begins with the job id; without input the id stays 0, which also keeps DeleteJob()
  // from doing anything.
  if (startDocInput) std::memcpy(&jobId, startDocInput, sizeof jobId);
  // 2.
  JOB_INFO_2W* job = nullptr;
  if (!printer || !jobId || !GetJobInfoForUser(printer, jobId, &job)) job = nullptr;
  // The holder frees the job information on the early returns as well; job stays a plain pointer
  // for the steps in between.
  std::unique_ptr<JOB_INFO_2W, void (*)(JOB_INFO_2W*)> jobHolder(job, [](JOB_INFO_2W* j) {
    if (j) FreeJobInfo(j);
  });
  // 3.
  JobSettings settings;
  const Settings read = job ? settings.Read(job->pDevMode) : Settings::None;
  if (read == Settings::Unreadable) {
    // Settings that cannot be read would print the job without its storage
    // and protection: the job goes, and the log says why.
    DeleteJob(printer, jobId);
    ReportUnreadableSettings(jobId);
    return FALSE;
  }
  bool haveSettings = read == Settings::Read;
  // s is a view into settings, not a copy, so a change made through it is seen by the steps that
  // follow. Without settings it is an empty block and is not read.
  JXBlock s = haveSettings ? settings.block() : JXBlock();
  std::u16string parameters;
  if (haveSettings && s.U32(O::XpsFeature) == 1) {
    // 4. XPS queues: the settings model answers what the render plug-in would.
    JXJobStorageRequest request;
    if (FillJobStorageRequest(printer, settings.data(), &request)) {
      JXBlock b(jobStorageBlock_, kJobStorageInfoSize);
      // The name fields hold 17 characters, 16 and the terminator, hence the cut.
      b.SetText(JobStorageInfo::kUserName, 17, request.userName.substr(0, 16));
      b.SetText(JobStorageInfo::kJobName, 17, request.jobName.substr(0, 16));
      b.SetU32(JobStorageInfo::kShowDialog, request.showPrompt ? 1 : 0);
      b.SetU32(JobStorageInfo::kCustomJobName, request.customName);
      b.SetU32(JobStorageInfo::kNameExistsChoice, request.conflictChoice);
      b.SetU32(JobStorageInfo::kNameExistsSupported, request.nameConflict ? 1 : 0);
      b.SetU32(JobStorageInfo::kCustomUserName, request.userFixed);
      b.SetU32(JobStorageInfo::kNumberJobName, request.autoNumbering ? 1 : 0);
      b.SetU32(JobStorageInfo::kJobCounter, request.jobNumber);
    }
  } else if (haveSettings) {
    // 5.
    if (ReadPrinterDword(printer, u"JXPinToPrintOnlyEnabled") != 0) JobStorageRules::ApplyPinOnlyPrinting(s);
    // 6.
    int kind = -1;
    Step step = Step::Go;
    // At most one secret is obtained here, in this order: password, device or card key, PIN. With
    // EncryptionHandling 1 and EncryptionType 4 only the password step runs; if the provider kind
    // cannot be read or is -1, the same job goes on to the card.
    if (s.U32(O::EncryptionHandling) != 0 && printer && GetSecurePrintKeyProviderKind(printer, kind) == 1 &&
        kind != -1) {
      step = PasswordStep(printer, jobId, job, s, kind, parameters);
    } else if (s.U32(O::EncryptionType) != 0) {
      // The device's certificate or the user's card.
      const DWORD type = s.U32(O::EncryptionType);
      PrinterPort port(job && job->pPrinterName ? job->pPrinterName : u"", nullptr);
      char16_t logon[258] = {};
      DWORD logonSize = 257;
      GetUserNameW(logon, &logonSize);
      std::u16string address;
      port.GetHostAddress(address);
      const bool ignoreWarnings = JobStorageRules::ReadCertWarnings(printer) != 0;
      if (port.kind() == PORT_KIND_WSD || type == 2) {
        // The device's web-server address, kept in the queue's printer data
        // by the services page and the bidi library.
        char16_t* ews = nullptr;
        // For a WSD port or type 2 the stored web-server address replaces the port's answer; when
        // none is stored, the port's address is kept.
        if (GetEWSAddress(printer, &ews) && ews && ews[0]) address = ews;
        delete[] ews;
      }
      // This does not leave the function. It marks the step as Deleted, the code after it still
      // releases its objects and modules, and step 7 then returns.
      auto abort = [&](const std::u16string& reason) {
        DeleteJob(printer, jobId);
        ShowAbortNotice(printer, reason);
        step = Step::Deleted;
      };
      // A job that is to be encrypted for the device never goes out unchecked.
      if (LoadDeviceIoModules() != S_OK) {
        abort(u"");
      } else if (type == 4 || type == 5) {
        CSmartCard card(smartCardModule_);
        DWORD size = 0;
        BYTE* material = nullptr;
        char16_t* reason = nullptr;
        int chainFailure = 0, second = 0;
        const HRESULT hr = card.GetCertificate(&size, &material, &reason, &chainFailure, &second);
        // Success needs all three: S_OK, a buffer and a size above 0. Anything else aborts the
        // job, with the card's own reason if it gave one.
        if (hr == S_OK && material && size) {
          WriteKeyMaterial(material, size);
        } else {
          abort(reason ? std::u16string(reason) : std::u16string());
        }
        delete[] material;
        delete[] reason;
      } else {
        auto fromIp = reinterpret_cast<CreateAddressFn>(GetProcAddress(addressModule_, "CreateAddressFromIPAddress"));
        auto fromPort = reinterpret_cast<CreateAddressFn>(GetProcAddress(addressModule_, "CreateAddressFromPortName"));
        IUnknown* addressObject = nullptr;
        // The port-name call is a second try with the same address, made when the IP call exists
        // but returned nothing. An empty address creates no object and ends in the abort below.
        if (fromIp && !address.empty()) {
          addressObject = fromIp(address.c_str());
          if (!addressObject && fromPort) addressObject = fromPort(address.c_str());
        }
        if (!addressObject) {
          abort(fromIp && !address.empty() ? u"Job Aborted: Failure in Zirio CreateAddressFromIPAddress" : u"");
        } else {
          // An export that is not found gives a null pointer and ends the same way as a provider
          // that could not be created.
          auto create = reinterpret_cast<CreateCertProviderFn>(
              GetProcAddress(certificateModule_, "CreateDeviceX509CertProvider"));
          IDeviceX509CertProvider* provider = create ? create(address.c_str()) : nullptr;
          if (!provider) {
            abort(u"Job Aborted: Certificate fetching failure");
          } else {
            DeviceCertificateChecker checker(provider, logon);
            if (FAILED(checker.Check())) {
              abort(u"Job Aborted: Certificate fetching failure");
            } else {
              int codes[DeviceCertificateChecker::kMaxWarnings] = {};
              // count goes in as the capacity of codes and may come back changed, so it is set
              // again before the second GetWarnings().
              int count = DeviceCertificateChecker::kMaxWarnings;
              checker.GetWarnings(codes, &count);
              bool accepted = ignoreWarnings || WarningPass(printer, codes, count, false);
              // Trusting the certificate comes after the user accepted the first warnings. The
              // list is then read anew, so the second pass judges the state after the trust was
              // set.
              if (accepted && SUCCEEDED(checker.TrustDeviceCertificate())) {
                count = DeviceCertificateChecker::kMaxWarnings;
                checker.GetWarnings(codes, &count);
                if (!ignoreWarnings) accepted = WarningPass(printer, codes, count, true);
              }
              if (!accepted) {
                abort(u"");
              } else {
                BYTE* key = nullptr;
                DWORD keySize = 0;
                // The key buffer belongs to this code from here on and is freed below, whether it
                // was stored or the job aborted.
                checker.CopyPublicKey(&key, &keySize);
                if (key && keySize)
                  WriteKeyMaterial(key, keySize);
                else
                  abort(u"Job Aborted: Certificate fetching failure");
                delete[] key;
              }
            }
            // The checker, which was given this provider, has gone out of scope by now, so the
            // provider can be destroyed.
            provider->Destroy();
          }
          addressObject->Release();
        }
      }
      // The modules are unloaded last. The card object, the provider and the address object come
      // from code in them and have all been released by this point.
      FreeDeviceIoModules();
    } else if (s.U32(O::PinRequired) == 1 && s.I32(O::Pin) < 0) {
      step = PinStep(printer, jobId, s, parameters);
    }
    // 7.
    if (step == Step::Deleted) return FALSE;
    // 8. Job accounting.
    if (ReadPrinterDword(printer, u"DisableEJA") == 0 && job && s.U32(O::AccountingType) == 1 &&
        s.U32(O::AccountingAlwaysPrompt) == 1) {
      CEJAPopup prompt(printer, s.Text(O::AccessCode, 9));
      std::u16string code = s.Text(O::AccessCode, 9);
      // When the popup object reports a window already, no second prompt is shown and the access
      // code from the settings is used.
      if (!prompt.HasWindow()) {
        const INT_PTR answer = prompt.Show(PopupIds::kAccessCodeTemplate);
        if (answer != IDOK) {
          // Cancelled, or a prompt that could not be shown: the job does not
          // go without its code.
          DeleteJob(printer, jobId);
          return FALSE;
        }
        code = prompt.GetPassword();
      }
      // The code is written with its length in front, so a reader can tell where it ends whatever
      // characters it holds: "1234" becomes "4:1234", an empty code "0:".
      AppendJobParameter(parameters, kJobParamAccessCode, platform::FromUtf8(std::to_string(code.size())) + u":" + code);
    }
    // 9.
    if (!parameters.empty() && job) {
      // Items already in the job stay in front of the new ones.
      if (job->pParameters && job->pParameters[0]) parameters = std::u16string(job->pParameters) + u" " + parameters;
      // job borrows the local string for this one call. The pointer is cleared right after,
      // because parameters is wiped at the end of this branch while job is still used in step 11.
      job->pParameters = parameters.data();
      SetJobInfo2(printer, jobId, job);
      job->pParameters = nullptr;
    }
    // 10.
    if (hdc) {
      // Sent after step 9, so the secrets are already in the job's parameters when the render
      // plug-in answers. The job id goes in, and the plug-in's answer is written over the block.
      ExtEscape(hdc, int(JX_ESC_GET_JOB_STORAGE_INFO), int(sizeof jobId), reinterpret_cast<LPCSTR>(&jobId),
                int(kJobStorageInfoSize), reinterpret_cast<LPSTR>(jobStorageBlock_));
    }
    std::fill(parameters.begin(), parameters.end(), u'\0');
  }
  // 11.
  if (job && haveSettings) ConvertJobTicketForDelivery(printer, job);
  // 12.
  jobHolder.reset();
  job = nullptr;
  // 13. The dialogs of the document-event module.
  const JXConstBlock info(jobStorageBlock_, kJobStorageInfoSize);
  const bool storageDialog = info.U32(JobStorageInfo::kShowDialog) == 1;
  const bool instructions = info.U32(JobStorageInfo::kShowInstructions) == 1;
  if ((storageDialog || instructions) && printer) {
    const std::u16string path = ComponentPath(printer, u"Component_F_E", u"TOVEVENT.DLL");
    const DWORD type = haveSettings ? s.U32(O::EncryptionType) : 0;
    // Card jobs (types 4 and 5) get no storage dialog, but the instructions below are still shown
    // for them.
    if (storageDialog && type != 4 && type != 5) {
      if (HMODULE module = LoadLibraryW(path.c_str())) {
        // keep means that the module is to be unloaded here. It turns 0 when the dialog has taken
        // the module over, and unloading it then would pull the code away from under the dialog.
        int keep = 1;
        result = ShowJobStorageDialog(printer, &jobId, module, jobStorageBlock_, &keep);
        if (keep) FreeLibrary(module);
      }
    }
    if (instructions) {
      // Loaded a second time on purpose of its own: Windows counts the references, so freeing this
      // one does not touch a storage dialog that still holds the module.
      if (HMODULE module = LoadLibraryW(path.c_str())) {
        // Raw and text jobs get no instructions. As in the other branch, result becomes TRUE and
        // replaces what the storage dialog returned.
        if (jobId && IsRawOrTextJob(printer, jobId)) {
          result = TRUE;
          FreeLibrary(module);
        } else {
          DisplayDialogRequest request;
          std::memcpy(request.bytes, jobStorageBlock_ + JobStorageInfo::kManualDuplexRequest, sizeof request.bytes);
          int keep = 1;
          CallBDisplayDialog(printer, request, module, &keep);
          result = TRUE;
          if (keep) FreeLibrary(module);
        }
      }
    }
  }
  // 14.
  return result;
}

// ---- the free functions ----

std::u16string NumberedJobName(const std::u16string& name, DWORD counter) {
  // The number is kept whole and the name gives way. "Report" with 7 gives "Report7";
  // "QuarterlyReport" with 12 would be 17 characters, so 14 of the name stay and
  // "QuarterlyRepor12" results. A DWORD has at most 10 digits, which leaves at least 6 characters
  // for a name that has to be cut.
  const std::u16string digits = platform::FromUtf8(std::to_string(counter));
  const std::u16string joined = name + digits;
  if (joined.size() <= 16) return joined;
  const size_t keep = digits.size() < 16 ? 16 - digits.size() : 0;
  return name.substr(0, keep) + digits;
}

// Returns 1 on every path, shown or not. That the dialog took over the module is told through
// keepModule alone, which is set to 0 in that case and otherwise left as the caller set it.
int ShowJobStorageDialog(HANDLE printer, const DWORD* jobId, HMODULE eventModule, const BYTE* block, int* keepModule) {
  const JXConstBlock info(block, kJobStorageRequestSize);
  JobStorageDialogRequest request;
  request.SetText(JobStorageDialogRequest::kUserName, 17, info.Text(JobStorageInfo::kUserName, 17).substr(0, 16));
  if (info.U32(JobStorageInfo::kNameExistsSupported) == 1 && info.U32(JobStorageInfo::kNameExistsChoice) == 1) {
    request.SetU32(JobStorageDialogRequest::kReplace, 1);
    request.SetU32(JobStorageDialogRequest::kReplaceAgain, 1);
  }
  JOB_INFO_2W* job = nullptr;
  if (printer && jobId && *jobId && GetJobInfoForUser(printer, *jobId, &job) && job) {
    // A job that is already being deleted gets no dialog; its information is freed by hand here
    // since no holder guards it.
    if (job->Status & (JOB_STATUS_DELETED | JOB_STATUS_DELETING)) {
      FreeJobInfo(job);
      return 1;
    }
  } else {
    job = nullptr;
  }
  if (printer) {
    const std::vector<BYTE> buffer = ReadPrinterInfo2(printer);
    if (!buffer.empty()) {
      const auto* p = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
      request.SetText(JobStorageDialogRequest::kPrinterName, 256, Field(p->pPrinterName).substr(0, 255));
      request.SetText(JobStorageDialogRequest::kPortName, 256, Field(p->pPortName).substr(0, 255));
      request.SetText(JobStorageDialogRequest::kLocation, 256, Field(p->pLocation).substr(0, 255));
    }
  }
  std::u16string jobName;
  if (info.U32(JobStorageInfo::kCustomJobName) == 1) {
    jobName = info.Text(JobStorageInfo::kJobName, 17).substr(0, 16);
  } else if (job) {
    static const char16_t* kEncodings[] = {u"INVALID_JXENCODING", u"UTF8", u"7bitEncoding", u"8bitEncoding",
                                           u"UTF8Subset"};
    // An index of 5 or more falls back to the first entry, the same as 0. The job id can be read
    // here because job is set only when jobId was given and not 0.
    const DWORD index = info.U32(JobStorageInfo::kEncoding);
    char16_t shortName[kShortJobNameChars] = {};
    BuildShortJobName(printer, *jobId, job->pDocument, shortName, index < 5 ? kEncodings[index] : kEncodings[0]);
    jobName = shortName;
  }
  // The counter is added only when the block does not report support for handling an existing
  // name; otherwise the name goes to the dialog unnumbered.
  if (info.U32(JobStorageInfo::kNumberJobName) == 1 && info.U32(JobStorageInfo::kNameExistsSupported) == 0)
    jobName = NumberedJobName(jobName, info.U32(JobStorageInfo::kJobCounter));
  request.SetText(JobStorageDialogRequest::kJobName, 17, jobName.substr(0, 16));
  if (job) FreeJobInfo(job);
  if (printer) {
    DWORD type = 0, needed = 0;
    char16_t guid[40] = {};
    // The size passed is 78 bytes, 39 of the 40 characters, so the last one stays 0 and ends the
    // text even if the stored value has no terminator. A GUID with braces takes 38 characters,
    // which is the cut below.
    if (GetPrinterDataExW(printer, u"JXPresetRoot", u"JXRestrictedUserGuid", &type, reinterpret_cast<BYTE*>(guid),
                          sizeof guid - 2, &needed) == ERROR_SUCCESS)
      request.SetText(JobStorageDialogRequest::kRestrictedGuid, 39, std::u16string(guid).substr(0, 38));
    request.SetText(JobStorageDialogRequest::kStringModulePath, 256,
                    ComponentPath(printer, u"Component_R_B", u"TOVSIB01.DLL"));
    char16_t* help = nullptr;
    if (GetHelpFilePath(printer, &help) == 1 && help)
      request.SetText(JobStorageDialogRequest::kHelpFilePath, 256, std::u16string(help).substr(0, 255));
    delete[] help;
  }
  if (!eventModule) return 1;
  auto dialog = reinterpret_cast<BJobStorageDialogProc>(GetProcAddress(eventModule, "BJobStorageDialog"));
  // An answer of 1 means the dialog goes on using its module, so the caller is told not to free
  // it.
  if (dialog && dialog(request) == 1 && keepModule) *keepModule = 0;
  return 1;
}

bool MakeTempTicketFileName(char16_t name[MAX_PATH]) {
  char16_t folder[MAX_PATH] = {};
  const DWORD n = GetTempPathW(MAX_PATH, folder);
  // The file name takes up to 3 + 4 + 4 characters ("PT_", hex digits, ".tmp") and a terminator,
  // 12 in all. With MAX_PATH 260 a folder of 247 characters passes this test and 248 does not; a
  // length above the buffer, returned when the folder did not fit, is caught as well.
  if (n == 0 || n + 12 >= MAX_PATH) return false;
  // With 0 as the number, Windows picks a free name and creates an empty file under it, so the
  // later copy has to be allowed to overwrite.
  return GetTempFileNameW(folder, u"PT_", 0, name) != 0;
}

int ConvertJobTicketForDelivery(HANDLE printer, JOB_INFO_2W* job) {
  if (!printer || !job) return 0;
  DWORD type = 0, needed = 0;
  BYTE probe[2];
  // The call passes size 0 to ask whether the value exists and how long it is. More than 2 bytes
  // means there is more than the terminator of an empty string; otherwise the queue has no
  // delivery address and nothing is converted.
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"mplJobIntentDeliveryURL"), &type, probe, 0, &needed) !=
          ERROR_MORE_DATA ||
      needed <= 2)
    return 0;
  needed = 0;
  GetPrinterDriverW(printer, nullptr, 6, nullptr, 0, &needed);
  if (!needed) return 0;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 6, buffer.data(), needed, &needed)) return 0;
  const auto* driver = reinterpret_cast<const DRIVER_INFO_6W*>(buffer.data());
  std::u16string converter, configuration, file;
  // The dependent files are a list of terminated strings that ends with an empty one; p moves past
  // each string and its terminator. The first match of each of the three kinds is kept, in
  // whatever order they appear.
  for (const char16_t* p = driver->pDependentFiles; p && *p; p += std::char_traits<char16_t>::length(p) + 1) {
    const std::u16string upper = platform::ToUpper(p);
    if (converter.empty() && (upper.find(u"TOVSIB26.DLL") != std::u16string::npos ||
                              upper.find(u"TOVSIB25.DLL") != std::u16string::npos))
      converter = p;
    else if (configuration.empty() && (upper.find(u"TOVSIB02.DLL") != std::u16string::npos ||
                                       upper.find(u"TOVSIB03.DLL") != std::u16string::npos))
      configuration = p;
    else if (file.empty() && upper.find(u".CFG") != std::u16string::npos)
      file = p;
    if (!converter.empty() && !configuration.empty() && !file.empty()) break;
  }
  if (converter.empty() || configuration.empty() || file.empty()) return 0;
  // Turns a file name from the list into its full path, or keeps the name as it is when the path
  // cannot be found.
  auto full = [&](const std::u16string& name) {
    char16_t* path = nullptr;
    std::u16string out = GetDriverFilePath(printer, &path, name.c_str()) && path ? std::u16string(path) : name;
    delete[] path;
    return out;
  };
  char16_t ticket[MAX_PATH] = {};
  if (!MakeTempTicketFileName(ticket) || !CopyFileW(full(file).c_str(), ticket, FALSE)) return 0;
  HMODULE module = LoadLibraryW(full(converter).c_str());
  if (!module) return 0;
  using ConvertDevmodeFn = int (*)(const char16_t*, const char16_t*, const DEVMODEW*, const char16_t*, int);
  auto convert = reinterpret_cast<ConvertDevmodeFn>(GetProcAddress(module, "ConvertDevmode"));
  int result = 0;
  const std::vector<BYTE> info = ReadPrinterInfo2(printer);
  const auto* p = info.empty() ? nullptr : reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
  if (convert && p && p->pPrinterName) {
    // The flag goes where the queue's readers look for this user: the
    // queue's data when the user may write it (through a handle opened for
    // that when the job's handle is not), else the user's own copy.
    HANDLE writable = nullptr;
    int closeWritable = 0;
    const bool restricted = GetWritablePrinterHandle(printer, &writable, &closeWritable);
    auto setFlag = [&](DWORD value) {
      CJXUtility::WritePrinterSetting(writable, restricted, nullptr, u"ConvertTicketAPI", reinterpret_cast<BYTE*>(&value),
                                      sizeof value, REG_DWORD);
    };
    // The flag is 1 while the ticket is converted and attached, and is cleared below. No return
    // stands between the two calls, so an exit added there would have to clear it too.
    setFlag(1);
    convert(p->pPrinterName, ticket, job->pDevMode, full(configuration).c_str(), 0);
    // The ticket's path joins the job's items: the secrets the render plug-in
    // reads stay in front of it. The items are those the spooler holds now,
    // not the caller's copy, which may be older than the credentials the
    // set-up has just written.
    std::u16string parameters = Field(job->pParameters);
    JOB_INFO_2W* current = nullptr;
    if (GetJobInfoForUser(printer, job->JobId, &current) && current) {
      parameters = Field(current->pParameters);
      FreeJobInfo(current);
    }
    // A ticket item already in the job is taken out first, so the new path replaces it instead of
    // standing beside it.
    const JobParameterItem old = FindJobParameter(parameters, kJobParamTicket);
    if (old.found()) parameters = RemoveJobParameter(parameters, old);
    AppendJobParameter(parameters, kJobParamTicket, ticket);
    job->pParameters = parameters.data();
    // Once the job names the ticket, the file must stay for whoever handles the job later. If the
    // job could not be updated, nothing refers to the file and it is deleted.
    if (!SetJobInfo2(printer, job->JobId, job)) DeleteFileW(ticket);
    job->pParameters = nullptr;
    std::fill(parameters.begin(), parameters.end(), u'\0');
    setFlag(0);
    // closeWritable tells whether the handle was opened for this purpose; the job's own handle
    // must stay open for the caller.
    if (closeWritable) ClosePrinter(writable);
    result = 1;
  }
  FreeLibrary(module);
  return result;
}

// Gives the target name and the user name for the key's credential. For the user "user1" the
// target is "USER1_JXSPKEY", while userName keeps its own spelling. On failure target is left
// empty.
bool GetSecurePrintCredentialTarget(std::u16string& target, std::u16string& userName) {
  target.clear();
  if (!GetCurrentUserName(userName, false) || userName.empty()) return false;
  // Its own name: "<USER>_JXSP" is the user's stored default password.
  target = platform::ToUpper(userName + u"_JXSPKEY");
  return true;
}
