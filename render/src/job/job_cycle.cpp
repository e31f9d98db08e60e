// The document and page cycle of the render plug-in.
#include "render/job/job_cycle.h"

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "render/common/render_settings.h"
#include "render/job/hooks.h"
#include "render/image/light_image.h"
#include "render/job/page_frame.h"
#include "render/overlays/page_watermarks.h"
#include "render/pclxl/pclxl_writer.h"
#include "render/pjl/pjl_header.h"
#include "render/pjl/pjl_job_options.h"
#include "bidi/bidi_cache.h"
#include "foundation/byte_codec.h"
#include "foundation/job_names.h"
#include "foundation/job_parameters.h"
#include "settings/devmode/private_devmode.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "render/pjl/pjl_job_header.h"
#include "render/job/usage_report.h"
#include "settings/secrets/secure_print_keys.h"
#include "win32/files.h"
#include "win32/modules.h"
#include "win32/spooler.h"
#include "win32/strings.h"

namespace {

template <typename Fn>
Fn CoreEntry(RenderPDEV* pdev, int index) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(pdev->unidrvEntry[index]));
}

PDEVOBJ DevObjOf(SURFOBJ* surface) { return reinterpret_cast<PDEVOBJ>(surface->dhpdev); }

// 2 for a RAW job, 1 for any other data type, 0 when the job cannot be read.
DWORD ReadJobDataType(HANDLE printer, DWORD jobId) {
  DWORD needed = 0;
  GetJobW(printer, jobId, 2, nullptr, 0, &needed);
  if (needed == 0) return 0;
  std::vector<BYTE> buffer(needed);
  if (!GetJobW(printer, jobId, 2, buffer.data(), needed, &needed)) return 0;
  const auto* info = reinterpret_cast<const JOB_INFO_2W*>(buffer.data());
  return info->pDatatype && lstrcmpiW(info->pDatatype, u"RAW") == 0 ? 2 : 1;
}

// A 32-bit field of the job's expanded settings block.
DWORD Settings32(const BYTE* s, size_t off) { return JXConstBlock(s, kExpandedSettingsSize).U32(off); }

constexpr size_t kJobStorageMode = EnableSettingsOffset::JobStorageMode;
constexpr size_t kEncryptAndPrintMode = 4188;
constexpr size_t kOutputFlags = EnableSettingsOffset::OutputFlags;
constexpr DWORD kOutputCapture = kOutputFlagCapture;
constexpr DWORD kOutputProcessorCopies = kOutputFlagProcessorCopies;

std::u16string CapturePathWide(const RenderPDEV* pdev) {
  std::u16string path;
  for (size_t i = 0; i < sizeof pdev->capturePath && pdev->capturePath[i]; ++i)
    path.push_back(static_cast<char16_t>(static_cast<unsigned char>(pdev->capturePath[i])));
  return path;
}

void EndCapture(RenderPDEV* pdev) {
  CloseCapture(pdev);
  if (pdev->capturePath[0]) {
    DeleteFileW(CapturePathWide(pdev).c_str());
    std::memset(pdev->capturePath, 0, sizeof pdev->capturePath);
  }
  pdev->captureEnabled = FALSE;
}

// Sends the captured job `times` more times, straight to the spooler; false
// when a copy could not be read or written whole (the rest is not sent).
bool ResendCapture(HANDLE printer, RenderPDEV* pdev, int times) {
  CloseCapture(pdev);
  for (int i = 0; i < times; ++i) {
    FILE* f = _wfopen(CapturePathWide(pdev).c_str(), u"rb");
    if (!f) return false;
    BYTE block[4096];
    size_t n = 0;
    bool ok = true;
    while (ok && (n = std::fread(block, 1, sizeof block, f)) > 0) {
      DWORD written = 0;
      ok = WritePrinter(printer, block, static_cast<DWORD>(n), &written) && written == n;
    }
    ok = ok && !std::ferror(f);
    std::fclose(f);
    if (!ok) return false;
  }
  return true;
}

constexpr size_t kWatermarkOn = WatermarkSettingsOffset::On;
constexpr size_t kWatermarkFirstPageOnly = WatermarkSettingsOffset::FirstPageOnly;
constexpr size_t kPinRequired = 3028;
constexpr size_t kPin = 3032;
constexpr size_t kSecurePrintValue = 4180;
constexpr size_t kEncryptionFlag = 4184;
constexpr size_t kCredentialKind = 4192;
constexpr size_t kCustomJobNameFlag = 4148;
constexpr size_t kAccessCodeAsked = 15108;
constexpr size_t kEmbeddedAccounting = 15112;
constexpr size_t kAccessCode = 15116;

void Put32(BYTE* s, size_t off, DWORD v) { JXBlock(s, kExpandedSettingsSize).SetU32(off, v); }

bool ProductClassIsStandard(PDEVOBJ devobj) {
  std::string option;
  if (!ReadDriverOption(devobj, "ProductClass", &option)) return true;
  return GetProductClass(std::u16string(option.begin(), option.end())) == 0;
}

// The job's parameters text, rewritten through the spooler; null when the
// job record cannot be read.
struct JobParameters {
  HANDLE printer;
  DWORD jobId;
  JOB_INFO_2W* record = nullptr;
  std::u16string text;
  JobParameters(HANDLE p, DWORD id) : printer(p), jobId(id) {
    if (!GetJobInfoForUser(printer, jobId, &record)) record = nullptr;
    if (record && record->pParameters) text = record->pParameters;
  }
  ~JobParameters() {
    if (record) FreeJobInfo(record);
  }
  JobParameters(const JobParameters&) = delete;
  JobParameters& operator=(const JobParameters&) = delete;
  bool Has() const { return record && record->pParameters; }
  // Stores `rest` as the job's parameters. An empty text, not a null one,
  // clears them: the spooler keeps a field that is not given.
  bool Store(std::u16string rest) {
    if (!record) return false;
    record->pParameters = rest.data();
    const bool ok = SetJobInfo2(printer, jobId, record) != 0;
    record->pParameters = nullptr;
    return ok;
  }
};

}  // namespace

BOOL ApplyPinToPrintOnly(PDEVOBJ devobj, RenderPDEV* pdev, BYTE* settings) {
  if (!pdev || !settings) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  if (!devobj || !devobj->hPrinter || !pdev->jobId || !ProductClassIsStandard(devobj)) return TRUE;
  std::string option;
  if (!ReadDriverOption(devobj, "JXPinToPrintOnly", &option) || lstrcmpiA(option.c_str(), "INSTALLED") != 0)
    return TRUE;
  Put32(settings, kJobStorageMode, 2);
  if (Settings32(settings, kPinRequired) == 0) {
    Put32(settings, kPinRequired, 1);
    Put32(settings, kPin, static_cast<DWORD>(-1));
  }
  Put32(settings, kSecurePrintValue, 0);
  Put32(settings, kEncryptionFlag, 0);
  Put32(settings, kCredentialKind, static_cast<DWORD>(-1));
  return TRUE;
}

BOOL PrepareJobUserName(PDEVOBJ devobj, RenderPDEV* pdev, const char16_t* documentName, BYTE* settings) {
  if (!settings || !pdev) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  if (!devobj || !devobj->hPrinter || !pdev->jobId) return TRUE;
  const JXConstBlock s(settings, kExpandedSettingsSize);
  const bool customName = s.U32(kCustomJobNameFlag) != 0;
  std::u16string user = s.Text(JXOffset::JobStorageUserName, 257).substr(0, 16);
  const char* encodingName = PjlEncodingName(static_cast<DWORD>(pdev->pjlEncoding));
  if (!user.empty() && !customName) ReplaceUndisplayableChars(user, encodingName);
  if (user.empty()) user = u"UNTITLED";
  std::memset(pdev->jobUserName, 0, sizeof pdev->jobUserName);
  std::copy(user.begin(), user.end(), pdev->jobUserName);
  std::string option;
  const int productClass = ReadDriverOption(devobj, "ProductClass", &option)
                               ? GetProductClass(std::u16string(option.begin(), option.end()))
                               : 0;
  if ((s.U32(kJobStorageMode) != 0 || productClass == 2) && !customName) {
    const std::u16string encoding(encodingName, encodingName + std::strlen(encodingName));
    char16_t shortName[kShortJobNameChars] = {};
    BuildShortJobName(devobj->hPrinter, pdev->jobId, documentName, shortName, encoding.c_str());
    std::memcpy(pdev->shortJobName, shortName, sizeof pdev->shortJobName);
    pdev->shortJobName[16] = 0;
  }
  return TRUE;
}

BOOL ReadQueueDataType(RenderPDEV* pdev, HANDLE printer) {
  if (!pdev || !printer) return FALSE;
  DWORD needed = 0;
  if (GetPrinterW(printer, 2, nullptr, 0, &needed) || needed == 0) return FALSE;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return FALSE;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  pdev->jobDataType = info->pDatatype && lstrcmpiW(info->pDatatype, u"RAW") == 0 ? 2 : 1;
  return TRUE;
}

LONG GetJobParameterPin(HANDLE printer, DWORD jobId) {
  if (!printer || !jobId) return -1;
  JobParameters job(printer, jobId);
  if (!job.Has()) return -1;
  const JobParameterItem item = FindJobParameter(job.text, kJobParamPin);
  if (!item.found()) return -1;
  size_t i = item.value;
  bool negative = false;
  if (i < item.end && (job.text[i] == u'-' || job.text[i] == u'+')) negative = job.text[i++] == u'-';
  int64_t value = 0;
  for (; i < item.end && job.text[i] >= u'0' && job.text[i] <= u'9'; ++i)
    if (value < 0x7FFFFFFF) value = value * 10 + (job.text[i] - u'0');
  if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
  // The PIN is a secret: once read it leaves the job's record, so no one who
  // can list the queue's jobs sees it.
  job.Store(RemoveJobParameter(job.text, item));
  return static_cast<LONG>(negative ? -value : value);
}

void TakeJobParameterAccessCode(HANDLE printer, DWORD jobId, char16_t* destination) {
  if (!printer || !jobId) return;
  JobParameters job(printer, jobId);
  if (!job.Has()) return;
  const JobParameterItem item = FindJobParameter(job.text, kJobParamAccessCode);
  if (!item.found()) return;
  size_t i = item.value;
  size_t n = 0;
  for (; i < item.end && job.text[i] >= u'0' && job.text[i] <= u'9'; ++i)
    n = std::min<size_t>(n * 10 + static_cast<size_t>(job.text[i] - u'0'), 4096);
  // The item is "/uac=", the length digits, ":" and the n characters of the
  // code, never more than the item holds.
  if (i < item.end && job.text[i] == u':') ++i;
  const size_t end = std::min(item.end, i + n);
  const std::u16string code = job.text.substr(i, end - i);
  job.Store(RemoveJobParameter(job.text, item));
  if (destination) {
    const size_t count = std::min<size_t>(code.size(), 8);
    std::copy(code.begin(), code.begin() + static_cast<long>(count), destination);
    destination[count] = 0;
  }
}

EncryptAndPrintJob::~EncryptAndPrintJob() {
  entry_ = nullptr;
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
  WipeKey();
}

void EncryptAndPrintJob::WipeKey() {
  volatile char16_t* p = key_.data();
  for (size_t i = 0; i < key_.size(); ++i) p[i] = 0;
  key_.clear();
}

BOOL EncryptAndPrintJob::LoadModule() {
  if (module_ && entry_) return TRUE;
  WCHAR folder[MAX_PATH] = {};
  DWORD size = 0;
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &size))
    return FALSE;
  std::u16string path = folder;
  if (!path.empty() && path.back() == u'\\') path.pop_back();
  path += u"\\3\\TOVSIB30.DLL";
  if (!module_) module_ = LoadLibraryW(path.c_str());
  if (!module_) return FALSE;
  entry_ = reinterpret_cast<EncryptFileAndPrintFn>(GetProcAddress(module_, "EncryptFileAndPrint"));
  if (!entry_) {
    OutputDebugStringW(u"Failed to load proc address for EncryptFileAndPrint");
    return FALSE;
  }
  return TRUE;
}

bool EncryptAndPrintJob::TakeKeyFromJob(HANDLE printer) {
  if (HasKey()) return true;
  if (!printer || !jobId_) return false;
  JobParameters job(printer, jobId_);
  if (!job.Has()) return false;
  const JobParameterItem item = FindJobParameter(job.text, kJobParamPassword);
  if (!item.found()) return false;
  // The key is the whole item, "/" of the Base64 alphabet included; the job's
  // other items stay.
  SetKey(job.text.substr(item.value, item.end - item.value));
  std::u16string rest = RemoveJobParameter(job.text, item);
  // The key never stays in the spooler's record of the job.
  job.Store(rest);
  volatile char16_t* p = job.text.data();
  for (size_t i = 0; i < job.text.size(); ++i) p[i] = 0;
  return HasKey();
}

void EncryptAndPrintJob::SetKey(const std::u16string& key) {
  WipeKey();
  key_ = key;
}

void EncryptAndPrintJob::GenerateKey() {
  try {
    std::random_device source("/dev/urandom");
    static const char kHex[] = "0123456789abcdef";
    std::u16string key;
    for (int i = 0; i < 16; ++i) {
      const unsigned byte = source() & 0xFF;
      key.push_back(static_cast<char16_t>(kHex[byte >> 4]));
      key.push_back(static_cast<char16_t>(kHex[byte & 0xF]));
    }
    SetKey(key);
    keyGenerated_ = true;
  } catch (...) {
    // No random source: the key stays empty and nothing is encrypted.
  }
}

BOOL EncryptAndPrintJob::EncryptAndPrint(HANDLE printer, const char16_t* path, DWORD mode) {
  if (!entry_ || !printer || !path || key_.empty()) return FALSE;
  return entry_(printer, path, key_.c_str(), keyGenerated_ ? 1 : 0, mode);
}

void CreateCaptureFile(RenderPDEV* pdev) {
  if (!pdev) return;
  WCHAR dir[MAX_PATH] = {};
  const DWORD length = GetTempPathW(MAX_PATH, dir);
  if (length == 0 || length >= MAX_PATH) return;
  // The capture holds the whole job, encrypted jobs too: the file is made
  // here, owner-only from its first byte and never one that existed before
  // (no link followed), and the one handle opened serves every write.
  std::random_device random;
  for (int tries = 0; tries < 64; ++tries) {
    const UINT unique = (random() & 0xFFFF) | 1;
    WCHAR name[MAX_PATH] = {};
    if (GetTempFileNameW(dir, u"JX_", unique, name) == 0) return;
    const auto local = platform::MapWindowsPath(name);
    if (!local) return;
    const int fd = ::open(local->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return;
    }
    FILE* file = ::fdopen(fd, "r+b");
    char narrow[sizeof pdev->capturePath] = {};
    const int n = WideCharToMultiByte(CP_ACP, 0, name, -1, narrow, static_cast<int>(sizeof narrow) - 1, nullptr,
                                      nullptr);
    if (!file || n <= 0) {
      if (file) std::fclose(file);
      else ::close(fd);
      ::unlink(local->c_str());
      return;
    }
    CloseCapture(pdev);
    pdev->captureFile = file;
    std::memcpy(pdev->capturePath, narrow, sizeof narrow);
    pdev->capturePath[sizeof pdev->capturePath - 1] = '\0';
    pdev->captureEnabled = TRUE;
    return;
  }
}

void ReplayCapturedJob(HANDLE printer, RenderPDEV* pdev) {
  if (!pdev) return;
  CloseCapture(pdev);
  static const char kMarker[] = "@PJL ENTER LANGUAGE=";
  constexpr size_t kMarkerLength = sizeof kMarker - 1;
  if (FILE* f = pdev->capturePath[0] ? _wfopen(CapturePathWide(pdev).c_str(), u"rb") : nullptr) {
    // The marker is looked for across block edges too: the few bytes before
    // each block are kept, so a marker split by a read is still found.
    std::vector<BYTE> carry;
    bool found = false;
    BYTE block[4096];
    size_t n = 0;
    // A write the spooler refuses ends the replay: the rest of a job whose
    // middle is missing would only print wrong.
    auto send = [printer](const BYTE* data, size_t size) {
      DWORD written = 0;
      return WritePrinter(printer, const_cast<BYTE*>(data), static_cast<DWORD>(size), &written) && written == size;
    };
    bool ok = true;
    while (ok && (n = std::fread(block, 1, sizeof block, f)) > 0) {
      if (found) {
        ok = send(block, n);
        continue;
      }
      std::vector<BYTE> window = carry;
      window.insert(window.end(), block, block + n);
      auto at = std::search(window.begin(), window.end(), kMarker, kMarker + kMarkerLength);
      if (at == window.end()) {
        const size_t keep = std::min(window.size(), kMarkerLength - 1);
        carry.assign(window.end() - static_cast<long>(keep), window.end());
        continue;
      }
      found = true;
      static const BYTE kUel[9] = {0x1B, '%', '-', '1', '2', '3', '4', '5', 'X'};
      ok = send(kUel, sizeof kUel) && send(&*at, static_cast<size_t>(window.end() - at));
    }
    std::fclose(f);
  }
  EndCapture(pdev);
}

void RememberSessionUnits(RenderPDEV* pdev, uint16_t units) {
  if (pdev) pdev->sessionUnits = units;
}

uint16_t SessionUnits(const RenderPDEV* pdev) { return pdev ? pdev->sessionUnits : 600; }

void ForgetSessionUnits(RenderPDEV* pdev) {
  if (pdev) pdev->sessionUnits = 600;
}

namespace {

// The job is encrypted: a PIN credential with the encryption switch, or an
// encrypt-and-print mode of the settings.
bool PinEncrypted(const RenderPDEV* pdev) {
  return pdev->keyProviderKind == 1 && Settings32(pdev->settings, kEncryptionFlag) != 0;
}
bool IsEncryptedJob(const RenderPDEV* pdev) {
  return PinEncrypted(pdev) || Settings32(pdev->settings, kEncryptAndPrintMode) != 0;
}

// The queue's credential kind, when the settings do not know it yet.
int32_t QueueCredentialKind(HANDLE printer) {
  SpoolerPdevEnvironment env(printer);
  return env.KeyProviderKind();
}

// The user's stored secure-print key, protected for the encryption module.
void HandStoredKey(RenderPDEV* pdev, HANDLE printer, EncryptAndPrintJob* job) {
  LONG kind = static_cast<LONG>(Settings32(pdev->settings, kCredentialKind));
  if (kind == -1) {
    kind = QueueCredentialKind(printer);
    if (kind != -1) Put32(pdev->settings, kCredentialKind, static_cast<DWORD>(kind));
  }
  JXSecureKeyProvider provider(kind == 0 ? kSecureKeyPassword : kSecureKeyPin, u"tovrender.dll");
  provider.ParseDescriptor(kind == 0 ? kPasswordProviderDescriptor : kPinProviderDescriptor);
  // A stored key shorter than the administrator now asks for is not used:
  // the job goes without it rather than under a key the queue forbids.
  provider.RaiseMinLength(0, GetMinSecurePrintPasswordLength(printer));
  std::u16string key;
  if (!provider.LoadStoredKey(key) || key.empty()) return;
  std::vector<BYTE> bytes;
  for (char16_t c : key) {
    bytes.push_back(static_cast<BYTE>(c));
    bytes.push_back(static_cast<BYTE>(c >> 8));
  }
  JXCryptEncrypt protect(1);
  if (protect.EncryptToBase64(bytes.data(), static_cast<DWORD>(bytes.size()))) {
    std::u16string text;
    for (DWORD i = 0; i + 1 < protect.output_size(); i += 2)
      text.push_back(static_cast<char16_t>(protect.output()[i] | (protect.output()[i + 1] << 8)));
    job->SetKey(text);
  }
  std::fill(bytes.begin(), bytes.end(), 0);
  volatile char16_t* p = key.data();
  for (size_t i = 0; i < key.size(); ++i) p[i] = 0;
}

}  // namespace

PreAnalysisPasses DecidePreAnalysis(bool optionOn, DWORD route, DWORD jobDataType) {
  if (!optionOn) return PreAnalysisPasses::Off;
  return route == 3 && jobDataType != 2 ? PreAnalysisPasses::TwoPasses : PreAnalysisPasses::OnePass;
}

BOOL RenderStartDoc(SURFOBJ* surface, LPWSTR documentName, DWORD jobId) {
  RenderPDEV* pdev = RenderPdevFromSurface(surface);
  if (!pdev) return FALSE;
  PDEVOBJ devobj = DevObjOf(surface);
  if (!devobj->pPublicDM) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  auto forward = CoreEntry<PFN_DrvStartDoc>(pdev, kHookStartDoc);
  if (!pdev->settings) return forward ? forward(surface, documentName, jobId) : FALSE;
  if (jobId) pdev->jobId = jobId;
  if (documentName) {
    size_t i = 0;
    for (; i < 255 && documentName[i]; ++i) pdev->documentName[i] = documentName[i];
    pdev->documentName[i] = 0;
  }
  ApplyPinToPrintOnly(devobj, pdev, pdev->settings);
  if (documentName) PrepareJobUserName(devobj, pdev, documentName, pdev->settings);
  if (pdev->jobDataType == 0 && devobj->hPrinter && pdev->jobId) {
    pdev->jobDataType = ReadJobDataType(devobj->hPrinter, pdev->jobId);
    if (pdev->jobDataType == 0) ReadQueueDataType(pdev, devobj->hPrinter);
  }
  pdev->pageCount = 0;
  pdev->jobStorageWritten = FALSE;
  pdev->staplingLatch = 0;

  // Encryption: the helper lives until the end of the document.
  const bool encrypted = IsEncryptedJob(pdev);
  if (encrypted && pdev->jobId && !pdev->encryptPrint) {
    auto* job = new EncryptAndPrintJob(pdev->jobId);
    job->LoadModule();
    const DWORD mode = Settings32(pdev->settings, kEncryptAndPrintMode);
    job->set_mode(mode >= 4 && mode <= 7 ? 1 : 0);
    if (!PinEncrypted(pdev)) job->GenerateKey();
    pdev->encryptPrint = job;
  }

  // Collated copies of a RAW job on a device that cannot collate: the job is
  // kept and sent again once for each further copy. An encrypted job is kept
  // for the encryption module.
  const DEVMODEW* dm = devobj->pPublicDM;
  std::string emfKey;
  const bool captureNeeded =
      encrypted || (!ReadDriverOption(devobj, "EMFSpoolingforPLSwoReplex", &emfKey) && pdev->jobDataType == 2 &&
                    !pdev->isReplex && dm->dmCopies > 1 && dm->dmCollate == DMCOLLATE_TRUE);
  const DWORD output = Settings32(pdev->settings, kOutputFlags);
  if (captureNeeded) {
    if (!pdev->captureEnabled || pdev->capturePath[0] == '\0') CreateCaptureFile(pdev);
  } else if (!(output & kOutputCapture)) {
    EndCapture(pdev);
  } else if (pdev->capturePath[0] && pdev->jobId && (output & kOutputProcessorCopies)) {
    ReplayCapturedJob(devobj->hPrinter, pdev);
  } else if (!pdev->capturePath[0] && pdev->jobId) {
    CreateCaptureFile(pdev);
  }

  // Whether the device turns mixed-orientation duplex pages itself.
  std::optional<DWORD> mixed;
  if (devobj->hPrinter) {
    BidiCache cache(devobj->hPrinter);
    BYTE* data = nullptr;
    DWORD size = 0, type = 0;
    if (cache.GetValue(0, u"PC_MixedOrientationSupport", &data, &size, &type) && data && size >= 4)
      mixed = DwordAt(data);
    delete[] data;
  }
  pdev->mixedOrientation = ReadMixedOrientationSupport(mixed, 0);

  // Pre-analysis: a journalled job on the driver's own print processor has
  // each page played twice, the first pass suppressed and kept in the
  // command store; every other job prints each page once.
  std::string preAnalysis;
  const bool preAnalysisOn =
      ReadDriverOption(devobj, "JXPreAnalysis", &preAnalysis) && lstrcmpiA(preAnalysis.c_str(), "On") == 0;
  if (DecidePreAnalysis(preAnalysisOn, Settings32(pdev->settings, EnableSettingsOffset::PrintPath),
                        pdev->jobDataType) == PreAnalysisPasses::TwoPasses) {
    pdev->preAnalysis = TRUE;
    pdev->suppressOutput = TRUE;
    if (!pdev->commandStore) pdev->commandStore = new CCmdStore();
  } else {
    pdev->preAnalysis = FALSE;
    pdev->suppressOutput = FALSE;
    delete pdev->commandStore;
    pdev->commandStore = nullptr;
  }

  // Image adjustments of the GPD for the image pipeline.
  auto adjustment = [devobj](const char* feature, bool fiveLevels, DWORD on, DWORD otherwise) -> DWORD {
    std::string option;
    if (!ReadDriverOption(devobj, feature, &option)) return otherwise;
    if (lstrcmpiA(option.c_str(), "On") == 0) return on;
    if (!fiveLevels) return otherwise;
    if (lstrcmpiA(option.c_str(), "Off") == 0) return static_cast<DWORD>(-99);
    if (lstrcmpiA(option.c_str(), "Low") == 0) return static_cast<DWORD>(-1);
    if (lstrcmpiA(option.c_str(), "Medium") == 0) return 0;
    if (lstrcmpiA(option.c_str(), "High") == 0) return 1;
    return otherwise;
  };
  pdev->imageAdjust[0] = adjustment("JXRedEyeReduction", false, 1, 0);
  pdev->imageAdjust[1] = adjustment("JXSmartFocus", false, 99, static_cast<DWORD>(-99));
  const char* const levels[] = {"JXContrast", "JXSharpness", "JXSmoothing", "JXDigitalFlash"};
  for (int i = 0; i < 4; ++i) pdev->imageAdjust[2 + i] = adjustment(levels[i], true, 99, static_cast<DWORD>(-99));

  // The module the GPD names for the device's serial number.
  std::string serial;
  if (ReadDriverOption(devobj, "JXPCompositeUSBGetSerialNumber", &serial)) {
    const std::u16string wide = platform::FromAnsi(serial).substr(0, 254);
    std::memset(pdev->usbSerialQuery, 0, sizeof pdev->usbSerialQuery);
    std::copy(wide.begin(), wide.end(), pdev->usbSerialQuery);
  }
  // The administrator's darkening of light images, fixed for the document.
  ReadLightImageSettingsIntoPdev(devobj->hPrinter, pdev);
  return forward ? forward(surface, documentName, jobId) : FALSE;
}

BOOL RenderStartPage(SURFOBJ* surface) {
  RenderPDEV* pdev = RenderPdevFromSurface(surface);
  if (!pdev) return FALSE;
  PDEVOBJ devobj = DevObjOf(surface);
  auto forward = CoreEntry<PFN_DrvStartPage>(pdev, kHookStartPage);
  if (!pdev->settings) return forward ? forward(surface) : FALSE;
  pdev->plgBltActive = FALSE;
  pdev->copyBitsInPlgBlt = FALSE;
  // A previewed page is neither counted nor begun on the device.
  if (pdev->previewPass) return TRUE;
  HANDLE printer = devobj->hPrinter;
  BYTE* s = pdev->settings;
  if (Settings32(s, kEmbeddedAccounting) == 1 && Settings32(s, kAccessCodeAsked) != 0 && pdev->jobId && printer) {
    char16_t code[9] = {};
    TakeJobParameterAccessCode(printer, pdev->jobId, code);
    JXBlock(s, kExpandedSettingsSize).SetText(kAccessCode, 9, code);
  }
  if (auto* job = dynamic_cast<EncryptAndPrintJob*>(pdev->encryptPrint)) {
    if (!job->HasKey() && !job->TakeKeyFromJob(printer)) HandStoredKey(pdev, printer, job);
  }
  if (static_cast<LONG>(Settings32(s, kPin)) < 0 && Settings32(s, kPinRequired) == 1)
    Put32(s, kPin, static_cast<DWORD>(printer ? GetJobParameterPin(printer, pdev->jobId) : -1));
  // With a command store the pages come twice and only the suppressed
  // passes count; otherwise every page counts once.
  if (pdev->suppressOutput || !pdev->preAnalysis || !pdev->commandStore) ++pdev->pageCount;
  if (pdev->suppressOutput && pdev->commandStore) return TRUE;
  if (pdev->suppressOutput) return FALSE;
  // The print processor plays a journalled job through the core: the job's
  // own colour option decides its pictures from the first page on.
  if (pdev->pageCount == 1 && pdev->jobDataType != 2 && Settings32(s, EnableSettingsOffset::PrintPath) == 3) {
    std::string colorMode;
    if (ReadDriverOption(devobj, "ColorMode", &colorMode))
      pdev->colorMode = lstrcmpiA(colorMode.c_str(), "Mono") == 0 ? 2 : 1;
  }
  // The core sends the page set-up commands, BeginPage among them.
  BOOL ok = forward ? forward(surface) : FALSE;
  if (pdev->speedMech && pdev->singleSided) WritePageVendorUnique(pdev, devobj);
  WritePageOrigin(devobj);
  return ok;
}

uint16_t RenderPageCopies(PDEVOBJ pdevobj, RenderPDEV* pdev) {
  const DEVMODEW* dm = pdevobj->pPublicDM;
  std::string replex;
  const bool known = ReadDriverOption(pdevobj, "DeviceIsReplex", &replex);
  auto standardCopies = [&]() -> uint16_t {
    DWORD copies = 1, needed = 0;
    if (!GetCopyCount(pdevobj, &copies, &needed) || copies < 1) return 1;
    return static_cast<uint16_t>(copies > 0xFFFF ? 0xFFFF : copies);
  };
  uint16_t c = 1;
  if (!known || lstrcmpiA(replex.c_str(), "INSTALLED") == 0)
    c = dm && dm->dmCollate == DMCOLLATE_TRUE ? 1 : standardCopies();
  else if (lstrcmpiA(replex.c_str(), "NOTINSTALLED") == 0)
    c = standardCopies();
  // The driver repeats a captured job itself.
  if (pdev->captureEnabled && pdev->settings && Settings32(pdev->settings, kJobStorageMode) == 0 &&
      Settings32(pdev->settings, kEncryptAndPrintMode) == 0)
    c = 1;
  return c;
}

namespace {

DWORD SheetSpoolWrite(void* context, const void* data, DWORD size) {
  return WriteSpoolBytes(static_cast<PDEVOBJ>(context), data, size);
}

// The text watermarks of the sheet that ends, drawn over its content. A
// sheet for which no layout record arrived (a job that the driver's own
// print processor does not play) is one page filling the sheet.
void WriteSheetWatermarks(PDEVOBJ devobj, RenderPDEV* pdev) {
  BYTE* s = pdev->settings;
  const DEVMODEW* dm = devobj->pPublicDM;
  if (!s || !dm || Settings32(s, kWatermarkOn) != 1) return;
  const uint16_t units = SessionUnits(pdev);
  bool layout = false;
  for (const RenderSubPage& sub : pdev->subPages) layout = layout || sub.inUse != 0;
  if (!layout) {
    LONG width = 0, length = 0;
    PhysicalPaperTenthsMm(devobj, &width, &length);
    if (dm->dmOrientation == DMORIENT_LANDSCAPE) std::swap(width, length);
    const DWORD w = static_cast<DWORD>(std::max<LONG>(0, width) * units / 254);
    const DWORD h = static_cast<DWORD>(std::max<LONG>(0, length) * units / 254);
    pdev->wmSheetState[kSheetPrintableWidth] = pdev->wmSheetState[kSheetWidth] = w;
    pdev->wmSheetState[kSheetPrintableHeight] = pdev->wmSheetState[kSheetHeight] = h;
    pdev->wmSheetState[kSheetLastPage] = pdev->pageCount;
    pdev->subPages[0].pageNumber = pdev->pageCount;
    pdev->subPages[0].area[0] = pdev->subPages[0].area[1] = 0;
    pdev->subPages[0].area[2] = w;
    pdev->subPages[0].area[3] = h;
    pdev->subPages[0].inUse = dm->dmOrientation == DMORIENT_LANDSCAPE ? 2 : 1;
  }
  if (PclXlWriter* writer = PclXlWriter::Create(PclXlWriter::kDefaultCapacity)) {
    PclXlWriter::SetDeviceContext(writer, devobj, &SheetSpoolWrite);
    const JXConstBlock b(s, kExpandedSettingsSize);
    const int32_t n = layout ? WatermarkPagesPerSheet(b.I32(HeaderSettingsOffset::NUp), b.U32(HeaderSettingsOffset::Booklet) != 0,
                                                      dm->dmDuplex == DMDUP_SIMPLEX,
                                                      b.U32(EnableSettingsOffset::ManualDuplexOn) != 0, false)
                             : 1;
    const bool firstOnly = Settings32(s, kWatermarkFirstPageOnly) != 0;
    for (int i = 0; i < n && i < 16; ++i) {
      if (!IsSubpageWatermarkDue(pdev, s, i)) continue;
      if (firstOnly && pdev->subPages[i].pageNumber != 1) continue;
      WritePageWatermarks(writer, pdev, s, i, units);
    }
    PclXlWriter::Close(writer);
  }
  // The layout belongs to this sheet only.
  std::memset(pdev->wmSheetState, 0, sizeof pdev->wmSheetState);
  for (RenderSubPage& sub : pdev->subPages) sub = RenderSubPage{};
}

// The tab text of a tab sheet, over the sheet's content and its watermarks.
// It is placed in the session's units, the coordinates of the page.
void WriteSheetTabText(PDEVOBJ devobj, RenderPDEV* pdev) {
  if (pdev->tabTextRecord.printSwitch != 1) return;
  PclXlWriter* writer = PclXlWriter::Create(PclXlWriter::kDefaultCapacity);
  if (writer) PclXlWriter::SetDeviceContext(writer, devobj, &SheetSpoolWrite);
  DrawTabSheetText(writer, &pdev->tabTextRecord, pdev->settings, kExpandedSettingsSize,
                   static_cast<int16_t>(SessionUnits(pdev)), pdev->tabGlyphMap);
  if (writer) PclXlWriter::Close(writer);
}

}  // namespace

BOOL RenderSendPage(SURFOBJ* surface) {
  RenderPDEV* pdev = RenderPdevFromSurface(surface);
  if (!pdev) return FALSE;
  PDEVOBJ devobj = DevObjOf(surface);
  auto forward = CoreEntry<PFN_DrvSendPage>(pdev, kHookSendPage);
  if (!devobj->pPublicDM) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  if (!pdev->settings) return forward ? forward(surface) : FALSE;
  if (pdev->previewPass) return TRUE;
  // The analysing pass of a page ends here, nothing sent; it succeeded, so
  // the print processor goes on to the printing pass.
  if (pdev->suppressOutput && pdev->commandStore) {
    pdev->suppressOutput = FALSE;
    return TRUE;
  }
  const uint16_t copies = RenderPageCopies(devobj, pdev);
  LONG dpi = 0;
  DWORD needed = 0;
  if (!devobj->pDrvProcs || !devobj->pDrvProcs->DrvGetStandardVariable ||
      !devobj->pDrvProcs->DrvGetStandardVariable(devobj, SVI_GRAPHICSXRES, &dpi, sizeof dpi, &needed) || dpi <= 0)
    dpi = 600;
  bool ok = WritePageRaster(devobj, surface, dpi, SessionUnits(pdev));
  // The core ends the page (its page-finish commands); the description
  // file tells it that the raster has gone out here, so it sends no picture
  // of its own.
  if (forward && !forward(surface)) ok = false;
  WriteSheetWatermarks(devobj, pdev);
  WriteSheetTabText(devobj, pdev);
  WritePageEnd(devobj, copies);
  if (pdev->preAnalysis && pdev->commandStore) pdev->suppressOutput = TRUE;
  return ok ? TRUE : FALSE;
}

BOOL RenderNextBand(SURFOBJ* surface, POINTL* point) {
  RenderPDEV* pdev = RenderPdevFromSurface(surface);
  if (!pdev) return FALSE;
  PDEVOBJ devobj = DevObjOf(surface);
  auto forward = CoreEntry<PFN_DrvNextBand>(pdev, kHookNextBand);
  if (!devobj->pPublicDM) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  if (!pdev->settings) return forward ? forward(surface, point) : FALSE;
  if (pdev->previewPass) {
    // The page's bands end at once; nothing of them is sent.
    pdev->bandRaster.reset();
    if (point) *point = POINTL{-1, -1};
    return TRUE;
  }
  // The analysing pass of a banded page: its bands end at once, nothing
  // sent, and the print processor goes on to the printing pass.
  if (pdev->suppressOutput && pdev->commandStore) {
    pdev->bandRaster.reset();
    pdev->suppressOutput = FALSE;
    if (point) *point = POINTL{-1, -1};
    return TRUE;
  }
  // The page's image starts with its first band; each band adds its rows.
  bool ok = true;
  if (!pdev->bandRaster) {
    LONG dpi = 0;
    DWORD needed = 0;
    if (!devobj->pDrvProcs || !devobj->pDrvProcs->DrvGetStandardVariable ||
        !devobj->pDrvProcs->DrvGetStandardVariable(devobj, SVI_GRAPHICSXRES, &dpi, sizeof dpi, &needed) || dpi <= 0)
      dpi = 600;
    pdev->bandRaster = std::make_shared<PageRasterStream>();
    ok = surface->pvScan0 &&
         pdev->bandRaster->Begin(devobj, surface->sizlBitmap.cx, pdev->pageSurfaceHeight,
                                 surface->iBitmapFormat == BMF_8BPP, dpi, SessionUnits(pdev));
  }
  ok = ok && pdev->bandRaster->AddBand(devobj, surface);
  POINTL next{-1, -1};
  if (forward && !forward(surface, &next)) ok = false;
  if (point) *point = next;
  if (next.x != -1 || next.y != -1) {
    // A band the page's raster does not take ends the page's bands.
    if (ok) return TRUE;
    pdev->bandRaster.reset();
    if (point) *point = POINTL{-1, -1};
    return FALSE;
  }
  // The last band: the page ends as a page sent whole ends.
  if (!pdev->bandRaster->Done()) ok = false;
  pdev->bandRaster.reset();
  const uint16_t copies = RenderPageCopies(devobj, pdev);
  WriteSheetWatermarks(devobj, pdev);
  WriteSheetTabText(devobj, pdev);
  WritePageEnd(devobj, copies);
  if (pdev->preAnalysis && pdev->commandStore) pdev->suppressOutput = TRUE;
  return ok ? TRUE : FALSE;
}

BOOL RenderEndDoc(SURFOBJ* surface, ULONG flags) {
  RenderPDEV* pdev = RenderPdevFromSurface(surface);
  if (!pdev) return FALSE;
  auto forward = CoreEntry<PFN_DrvEndDoc>(pdev, kHookEndDoc);
  PDEVOBJ devobj = DevObjOf(surface);
  if (pdev->settings && devobj->hPrinter) {
    // The usage report counts the sheets of every copy.
    const JXConstBlock s(pdev->settings, kExpandedSettingsSize);
    ReportJobUsage(devobj->hPrinter, platform::FromAnsi(s.AnsiText(HeaderSettingsOffset::ApplicationName, 16)),
                   pdev->usbSerialQuery, s.U16(HeaderSettingsOffset::Copies), static_cast<int32_t>(pdev->pageCount));
  }
  BOOL ok = forward ? forward(surface, flags) : FALSE;
  ForgetSessionUnits(pdev);
  if (pdev->captureEnabled && pdev->settings && !(Settings32(pdev->settings, kOutputFlags) & kOutputProcessorCopies)) {
    const DEVMODEW* dm = devobj->pPublicDM;
    auto* job = dynamic_cast<EncryptAndPrintJob*>(pdev->encryptPrint);
    if (job && IsEncryptedJob(pdev)) {
      CloseCapture(pdev);
      // A cancelled job is not printed.
      if (!(flags & ED_ABORTDOC)) ok = job->EncryptAndPrint(devobj->hPrinter, CapturePathWide(pdev).c_str(), job->mode());
    } else if (ok && !(flags & ED_ABORTDOC) && dm && dm->dmCopies > 1 && devobj->hPrinter) {
      // A cancelled job sends no further copies.
      if (!ResendCapture(devobj->hPrinter, pdev, dm->dmCopies - 1)) {
        SetLastError(ERROR_WRITE_FAULT);
        ok = FALSE;
      }
    }
    EndCapture(pdev);
  } else if (pdev->encryptPrint && pdev->settings && IsEncryptedJob(pdev) && !pdev->captureEnabled) {
    // The clear job never went to the queue and no capture holds it: the
    // job is lost, which the document end must say.
    SetLastError(ERROR_WRITE_FAULT);
    ok = FALSE;
  }
  delete pdev->encryptPrint;
  pdev->encryptPrint = nullptr;
  return ok;
}
