/*
 * Answers the OEM DEVMODE calls for the private settings: size, defaults, and the conversion or
 * merge of an existing area. HandleOemDevMode validates the record, works on an expanded block
 * owned by a local DevModeZLIB, and packs the result into the caller's area at the end. Between
 * conversion and packing, CompleteMergedPrivateDevMode adds what depends on the running process
 * and the queue, such as user, host application, media and resolution. The per-user printer key
 * carries state between processes and jobs: the host's name and a job counter. A merge starts that
 * counter and FillJobStorageRequest advances it.
 */
#include "settings/devmode/oem_devmode.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/access_control.h"
#include "foundation/environment.h"
#include "foundation/job_names.h"
#include "foundation/kaly_print_driver.h"
#include "foundation/printer_port.h"
#include "foundation/user_printer_settings.h"
#include "win32/registry.h"
#include "settings/devmode/devmode_zlib.h"
#include "win32/spooler.h"
#include "win32/strings.h"

namespace {

std::u16string Upper(std::u16string text) {
  for (char16_t& c : text) c = towupper(c);
  return text;
}

// The page in tenths of a millimetre, from the queue's form list or the
// public DEVMODE.
bool PageSize(HANDLE printer, const DEVMODEW& pub, const JXConstBlock& input, LONG* width, LONG* length) {
  std::vector<FORM_INFO_1W> forms;
  if (printer) {
    DWORD needed = 0, count = 0;
    EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
    if (needed) {
      std::vector<BYTE> buffer(needed);
      if (EnumFormsW(printer, 1, buffer.data(), needed, &needed, &count)) {
        const auto* list = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
        // The copied entries still hold name pointers into buffer, which goes away with this
        // block. Only Flags and Size may be used afterwards.
        forms.assign(list, list + count);
      }
    }
  }
  const FORM_INFO_1W* form = nullptr;
  const SHORT paper = pub.dmPaperSize;
  // Paper numbers count from 1 and index the form list, so paper 9 is forms[8].
  if (paper > 0 && paper < 256 && static_cast<size_t>(paper - 1) < forms.size()) form = &forms[paper - 1];
  const SHORT blockPaper = input.I16(JXOffset::PaperSize);
  // Even with the flag set, the block's paper replaces the public one only where the two differ
  // and it names a user form.
  if ((input.U32(JXOffset::AppCompatFlags) & 0x100) && paper != blockPaper && input.U32(2896) != 1 &&
      blockPaper > 0 && static_cast<size_t>(blockPaper - 1) < forms.size() &&
      forms[blockPaper - 1].Flags == FORM_USER)
    form = &forms[blockPaper - 1];
  if (form) {
    // A user form may be as large as a LONG holds: round up without overflow.
    auto tenths = [](LONG thousandths) {
      // For example, 210050 thousandths become (210050 + 99) / 100 = 2101 tenths.
      return static_cast<LONG>(std::min<int64_t>((int64_t{thousandths} + 99) / 100, INT32_MAX));
    };
    *width = tenths(form->Size.cx);
    *length = tenths(form->Size.cy);
  } else {
    *width = pub.dmPaperWidth;
    *length = pub.dmPaperLength;
  }
  // A size of zero or less makes the caller leave the resolution alone.
  return *width > 0 && *length > 0;
}

// A raster whose longer side would pass 32767 dots is refused by the device:
// halve the resolution until it fits (never below 150 dpi).
void ReducePrintResolution(const OEMDMPARAM* param, const JXConstBlock& input) {
  DEVMODEW* in = param->pPublicDMIn;
  if (!in || input.U32(JXOffset::Version) != kJXPrivateDevModeVersion) return;
  const DWORD reduction = input.U32(8764);
  if (!(reduction == 1 || (reduction == 0 && (input.U32(JXOffset::AppCompatFlags) & 0x00010000)))) return;
  LONG width = 0, length = 0;
  if (!PageSize(param->hPrinter, *in, input, &width, &length)) return;
  LONG r = in->dmPrintQuality;
  for (;;) {
    // 254 tenths of a millimetre make an inch. At 1200 dpi a side of 12000 gives 56692 dots, so r
    // becomes 600; the next pass gives 28346 and the loop ends. The 64-bit product keeps large
    // forms from overflowing.
    const int64_t p = std::max(int64_t{r} * width / 254, int64_t{r} * length / 254);
    if (p > 32767) r /= 2;
    if (r <= 150 || p <= 32767) break;
  }
  for (DEVMODEW* dm : {param->pPublicDMIn, param->pPublicDMOut}) {
    if (!dm) continue;
    // Both DEVMODEs get r on both axes, even when no halving was needed.
    dm->dmPrintQuality = static_cast<SHORT>(r);
    dm->dmYResolution = static_cast<SHORT>(r);
  }
}

// Runs before HandleOemDevMode acts on the record. OEMDM_SIZE may come with a small or absent
// buffer, since it only asks for the size; the other modes need kJXStoredSize bytes, which also
// rules out a null output pointer. A merge needs an incoming area too.
bool ValidRecord(DWORD mode, const OEMDMPARAM* param) {
  if (!param) return false;
  if (param->cbSize < kJXOemDmParamMinSize || !param->hPrinter || !param->hModule) return false;
  if (!param->pOEMDMOut && param->cbBufSize != 0) return false;
  if (mode == OEMDM_MERGE && !param->pOEMDMIn) return false;
  if (mode != OEMDM_SIZE && param->cbBufSize < kJXStoredSize) return false;
  return true;
}

// App flag that lets the host's name pass through the user's printer key, from the application
// process to the service process.
constexpr DWORD kAppNameRemembered = 0x40000000;

// An absent key, or a value that is missing, too long or not REG_BINARY, gives an empty name.
std::string ReadUserPrinterAppName(HANDLE printer) {
  DWORD disposition = 0;
  HKEY key = OpenUserPrinterKey(printer, false, &disposition, nullptr);
  if (!key) return {};
  char buffer[260] = {};
  DWORD type = 0, size = sizeof buffer - 1;
  std::string name;
  if (RegQueryValueExA(key, "AppName", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) == ERROR_SUCCESS &&
      type == REG_BINARY)
    name.assign(buffer, strnlen(buffer, size));
  RegCloseKey(key);
  return name;
}

void WriteUserPrinterAppName(HANDLE printer, const std::string& name) {
  DWORD disposition = 0;
  HKEY key = OpenUserPrinterKey(printer, true, &disposition, nullptr);
  if (!key) return;
  RegSetValueExA(key, "AppName", 0, REG_BINARY, reinterpret_cast<const BYTE*>(name.c_str()),
                 static_cast<DWORD>(name.size() + 1));
  RegCloseKey(key);
}

// Who prints from which application: the host's flags, its name and, for
// spooler-side processing, the name remembered from the application process.
void RecordHostApplication(HANDLE printer, JXBlock& out, const JXConstBlock& input, JXDevModeSettings* settings,
                           bool remote) {
  CVorlaAppFlags* app = settings->AppFlags();
  if (!app) return;
  out.SetU32(JXOffset::AppCompatFlags, app->GetAppFlags());
  if (settings->InServiceProcess()) {
    // The remembered name is used only if a current block arrived without one, so a name already
    // recorded in the block is not replaced.
    if (input.U32(JXOffset::Version) == kJXPrivateDevModeVersion && input.AnsiText(JXOffset::HostProcessName, 15).empty()) {
      const std::string name = ReadUserPrinterAppName(printer);
      if (!name.empty() && (app->GetAppFlagsForName(name.c_str()) & kAppNameRemembered))
        out.SetAnsiText(JXOffset::HostProcessName, 15, name.substr(0, 14));
    }
  } else {
    // The process name in lower case; the 64-bit printing bridge names none.
    std::string name = app->hostBaseName;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "splwow64.exe") name.clear();
    out.SetAnsiText(JXOffset::HostProcessName, 15, name.substr(0, 14));
    // Relies on the flags stored in out at the top. A name over 14 characters is not remembered.
    if (!name.empty() && name.size() <= 14 && (out.U32(JXOffset::AppCompatFlags) & kAppNameRemembered))
      WriteUserPrinterAppName(printer, name);
    out.SetText(JXOffset::HostApplicationPath, 260, app->hostPath.substr(0, 259));
    // Clears all 32 units first so that nothing of a longer earlier text stays behind the new one.
    out.Fill(7292, 64, 0);
    out.SetText(7292, 32, app->description.substr(0, 31));
  }
  out.SetU32(4176, remote ? 1 : 0);
}

// Stores five bytes whatever the number: up to four characters, then zeros, so the text is
// terminated.
void WriteJobCount(HKEY key, const char* text) {
  BYTE bytes[5] = {};
  std::memcpy(bytes, text, std::min<size_t>(std::strlen(text), 4));
  RegSetValueExA(key, "iJobCount", 0, REG_SZ, bytes, sizeof bytes);
}

// The per-user job counter starts at 1 for a user new to the queue, who is
// then recorded for the queue.
void InitJobCounter(HANDLE printer, JXBlock& out, bool remote) {
  DWORD disposition = 0;
  HKEY key = OpenUserPrinterKey(printer, true, &disposition, nullptr);
  if (!key) return;
  // The open call creates the key if needed, and its disposition tells a new user from a known
  // one.
  if (disposition == REG_CREATED_NEW_KEY) {
    WriteJobCount(key, "1");
    out.SetU32(4172, 1);
    if (!remote && !IsClientPortQueue(printer) && !IsClusterNode() && !IsClusterPrinter(printer)) RegisterUserSid(printer);
  } else {
    char buffer[16] = {};
    DWORD type = 0, size = sizeof buffer - 1;
    // A known user without a readable counter gets 1 as well, but is not registered again.
    if (RegQueryValueExA(key, "iJobCount", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
      WriteJobCount(key, "1");
  }
  RegCloseKey(key);
}

}  // namespace

// A call with a null or short buffer fails but still learns the size through needed. The last
// error is set only when needed itself is null.
BOOL GetOemInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) {
  if (!needed) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  *needed = sizeof(DWORD);
  if (!buffer || size < sizeof(DWORD)) return FALSE;
  DWORD value;
  switch (mode) {
    case OEMGI_GETSIGNATURE: value = kJXOemSignature; break;
    case OEMGI_GETINTERFACEVERSION: value = kJXOemInterfaceVersion; break;
    case OEMGI_GETVERSION: value = kJXOemVersion; break;
    default: return FALSE;
  }
  std::memcpy(buffer, &value, sizeof value);
  return TRUE;
}

// passThrough copies the incoming area unchanged and skips conversion and completion. settings may
// be null, as the functions called here allow for that.
BOOL HandleOemDevMode(DWORD mode, OEMDMPARAM* param, BOOL passThrough, JXDevModeSettings* settings) {
  try {
    if (!ValidRecord(mode, param)) return FALSE;
    switch (mode) {
      case OEMDM_SIZE:
        param->cbBufSize = kJXStoredSize;
        return TRUE;
      case OEMDM_DEFAULT: {
        if (!param->pPublicDMIn) return FALSE;
        DevModeZLIB zlib;
        BYTE* block = zlib.NewExpandedBlock();
        if (!block || !InitPrivateDevModeDefaults(param->pPublicDMIn, block, settings)) return FALSE;
        // PackTo writes to the output only after the packing has succeeded, so a failure leaves it
        // unchanged.
        return zlib.PackTo(static_cast<BYTE*>(param->pOEMDMOut), block) ? TRUE : FALSE;
      }
      case OEMDM_CONVERT:
      case OEMDM_MERGE: {
        if (passThrough) {
          if (!param->pOEMDMIn) return FALSE;
          std::memmove(param->pOEMDMOut, param->pOEMDMIn, param->cbBufSize);
          return TRUE;
        }
        DevModeZLIB zlib;
        BYTE* block = zlib.NewExpandedBlock();
        if (!block || !ConvertOemPrivateDevMode(param, block, mode, settings)) return FALSE;
        CompleteMergedPrivateDevMode(mode, param, block, settings);
        return zlib.PackTo(static_cast<BYTE*>(param->pOEMDMOut), block) ? TRUE : FALSE;
      }
      default:
        return FALSE;
    }
  } catch (...) {
    // Vectors and strings may throw; no exception leaves this function, and whatever is caught is
    // reported as lack of memory.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

// Changes the block and also, through param, the public DEVMODEs. out is the merged block and
// input the area as it arrived, and the checks below depend on which of the two they read.
void CompleteMergedPrivateDevMode(DWORD mode, const OEMDMPARAM* param, BYTE* block, JXDevModeSettings* settings) {
  if (!param || !block) return;
  JXDevModeSettings fallback;
  if (!settings) settings = &fallback;
  JXBlock out(block, kJXExpandedSize);

  std::u16string user;
  if (!GetNovellUserNameFromIni(user) || user.empty()) {
    user.clear();
    GetCurrentUserName(user, false);
  }
  // The input area is read from a private copy.
  DevModeZLIB zlib;
  std::vector<BYTE> inputCopy;
  if (param->pOEMDMIn) {
    int ok = 0;
    DWORD size = 0;
    BYTE* s = zlib.UnpackPrivateDevMode(static_cast<BYTE*>(param->pOEMDMIn), &ok, &size);
    if (s && size) inputCopy.assign(s, s + size);
  }
  const JXConstBlock input(inputCopy.empty() ? nullptr : inputCopy.data(), inputCopy.size());
  const bool remote = settings->IsRemotePrinterConnection(param->hPrinter);
  // Read once from the merged block. When set, the job-storage user name is not overwritten below.
  const bool customUser = out.U32(4144) != 0;

  if (!settings->InServiceProcess()) {
    if (!customUser) {
      out.SetText(JXOffset::JobStorageUserName, 257, Upper(user.substr(0, 256)));
      out.SetText(JXOffset::JobUserText, 256, user.substr(0, 254));
    }
    if (Environment* env = GetEnvironment()) {
      if (const char16_t* domain = env->GetUserDomainName())
        out.SetText(JXOffset::UserDomain, 256, std::u16string(domain).substr(0, 255));
    }
  }
  if (!user.empty()) {
    out.SetText(JXOffset::JobUserName, 256, user.substr(0, 255));
    if (out.U32(JXOffset::WatermarkId) == 7060 || out.U32(2932) != 0)
      out.SetText(JXOffset::WatermarkText, 256, user.substr(0, 255));
    // For a remote queue the names are written in the service process too, where the branch above
    // was skipped.
    if (remote) {
      if (!customUser) out.SetText(JXOffset::JobStorageUserName, 257, Upper(user.substr(0, 256)));
      out.SetText(JXOffset::JobUserText, 256, user.substr(0, 254));
    }
  }
  RecordHostApplication(param->hPrinter, out, input, settings, remote);

  // Combined media: a source above 1000 names the media of a combined tray.
  if (param->hPrinter && param->pPublicDMIn) {
    DWORD type = 0, value = 0, needed = 0;
    if (GetPrinterDataW(param->hPrinter, u"CombinedMediaStatus", &type, reinterpret_cast<BYTE*>(&value), sizeof value,
                        &needed) == ERROR_SUCCESS &&
        value != 0 && param->pPublicDMIn->dmDefaultSource > 1000) {
      DEVMODEW* pubOut = param->pPublicDMOut;
      const SHORT source = pubOut ? pubOut->dmDefaultSource : param->pPublicDMIn->dmDefaultSource;
      // With source 1005 both DEVMODEs get media type 5. The source was read beforehand because
      // the output's may be replaced next.
      for (DEVMODEW* dm : {param->pPublicDMIn, param->pPublicDMOut})
        if (dm) dm->dmMediaType = static_cast<DWORD>(source - 1000);
      // Offset 4244 lies in a range the paper-source section restored. The test reads the area as
      // it arrived; the merge may have cleared the flag in out.
      if (pubOut && input.I32(JXOffset::EmfCompatible) != 0)
        pubOut->dmDefaultSource = static_cast<SHORT>(out.U32(4244));
    }
  }
  ReducePrintResolution(param, input);
  if (mode == OEMDM_MERGE && param->hPrinter) InitJobCounter(param->hPrinter, out, remote);
}

// Returns TRUE for a null block too, with the request untouched; FALSE means only that request was
// null.
BOOL FillJobStorageRequest(HANDLE printer, BYTE* block, JXJobStorageRequest* request) {
  if (!request) return FALSE;
  if (!block) return TRUE;
  JXBlock b(block, kJXExpandedSize);
  // The device panel shows only what its encoding can.
  char16_t user[257] = {};
  const std::u16string current = b.Text(JXOffset::JobStorageUserName, 257);
  std::copy_n(current.c_str(), std::min<size_t>(current.size(), 256), user);
  ReplaceUndisplayableChars(user, u"UTF8");
  b.SetText(JXOffset::JobStorageUserName, 257, user[0] ? std::u16string(user) : std::u16string(u"UNTITLED"));

  // Whether the job-storage prompt is shown; on by default.
  BYTE show = 1;
  DWORD disposition = 0;
  if (HKEY key = OpenUserPrinterKey(printer, true, &disposition, nullptr)) {
    BYTE value[16] = {};
    DWORD type = 0, size = sizeof value;
    // Only the first byte counts. If the value is absent, the default is written so that the key
    // holds it from then on.
    if (RegQueryValueExW(key, u"ShowJobStorageDlg", nullptr, &type, value, &size) == ERROR_SUCCESS && size > 0) {
      show = value[0];
    } else {
      RegSetValueExW(key, u"ShowJobStorageDlg", 0, REG_BINARY, &show, 1);
    }
    RegCloseKey(key);
  }

  const bool storage = b.U32(JXOffset::JobStorage) != 0 && b.U32(JXOffset::JobRetentionMode) != 0;
  if (storage && b.U32(4168) != 0 && b.U32(4148) == 0) {
    if (HKEY key = OpenUserPrinterKey(printer, false, &disposition, nullptr)) {
      char text[16] = {};
      DWORD type = 0, size = sizeof text - 1;
      // An unreadable counter counts as 0, so the next value stored is 1.
      long n = 0;
      if (RegQueryValueExA(key, "iJobCount", nullptr, &type, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS)
        n = std::strtol(text, nullptr, 10);
      request->autoNumbering = static_cast<BOOL>(b.U32(4168));
      request->jobNumber = static_cast<DWORD>(n);
      // The counter moves on only if this field is 0: 41 becomes 42, and 99 becomes 1.
      if (b.U32(4156) == 0) {
        // The counter runs 1 to 99 and then starts again.
        const int next = (n + 1 > 99 || n + 1 < 1) ? 1 : static_cast<int>(n + 1);
        char text2[24];
        std::snprintf(text2, sizeof text2, "%d", next);
        WriteJobCount(key, text2);
      }
      RegCloseKey(key);
    }
  }
  if (storage && show != 0) {
    request->showPrompt = TRUE;
    request->customName = b.U32(4148);
    request->userFixed = b.U32(4144);
    request->userName = b.Text(JXOffset::JobStorageUserName, 257).substr(0, 16);
    request->jobName = b.Text(JXOffset::JobName, 257).substr(0, 16);
    if (b.U32(4156) != 0) {
      request->nameConflict = TRUE;
      const DWORD choice = b.U32(4164);
      // Other values leave the request's choice as the caller set it.
      if (choice == 0 || choice == 1) request->conflictChoice = choice;
    }
  } else {
    request->showPrompt = FALSE;
  }
  return TRUE;
}
