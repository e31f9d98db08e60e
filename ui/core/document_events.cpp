// What the plug-in does at the steps of a print job: it stamps the
// application's DEVMODE with the host, the user and the secure-print state,
// applies the managed policies, warms the device up, hands the job set-up
// to the print-time prompts and draws the image watermark on every page.
#include <cstring>
#include <new>
#include <string>

#include "bidi/printer_handle_utils.h"
#include "foundation/environment.h"
#include "foundation/escape_records.h"
#include "foundation/jx_common.h"
#include "foundation/kaly_print_driver.h"
#include "foundation/process_markers.h"
#include "foundation/vorla_app_flags.h"
#include "foundation/watermark_tokens.h"
#include "settings/coreui/core_gpd_helper.h"
#include "settings/models/emf_despooling.h"
#include "settings/preconfig/dmc_store.h"
#include "settings/preconfig/print_policy.h"
#include "settings/secrets/secure_print_keys.h"
#include "ui/core/jx_print_ui.h"
#include "ui/jobstorage/doc_event.h"
#include "win32/gdi.h"
#include "win32/spooler.h"

namespace {

// The two fields of the render plug-in's image-watermark answer that decide
// whether the page gets the image here.
constexpr size_t kImageWatermarkLayer = 524;
constexpr size_t kImageWatermarkEnabled = 532;

// Fields of the settings block the stamping writes.
constexpr size_t kJobUserName = JXOffset::JobStorageUserName;  // 257 characters
constexpr size_t kJobUserChars = 257;
constexpr size_t kAccountingUserName = JXOffset::JobUserName;  // 256 characters
constexpr size_t kAccountingUserChars = 256;
constexpr size_t kWatermarkName = JXOffset::WatermarkName;
constexpr size_t kWatermarkShown = JXOffset::WatermarkText;
constexpr size_t kWatermarkChars = 256;

constexpr DWORD kPolicyUpdatePolicy = 14;

// The expanded block of an application's DEVMODE: inflated from a packed
// private area into `owned`, or the block in place when the DEVMODE holds a
// whole expanded block of this layout. Null when neither.
BYTE* PrivateBlockOf(DEVMODEW* devmode, DevModeZLIB& owned, bool* packed) {
  *packed = false;
  if (!devmode) return nullptr;
  const size_t total = size_t(devmode->dmSize) + devmode->dmDriverExtra;
  if (total <= kJXStoredSize) return nullptr;
  BYTE* bytes = reinterpret_cast<BYTE*>(devmode);
  BYTE* area = bytes + total - kJXStoredSize;
  if (JXConstBlock(area, kJXStoredSize).U32(JXOffset::Signature) == kJXPackedSignature) {
    int ok = 0;
    DWORD size = 0;
    BYTE* block = owned.UnpackPrivateDevMode(area, &ok, &size);
    if (!ok || !block || block == area || size < kJXExpandedSize) return nullptr;
    *packed = true;
    return block;
  }
  // In place only when the private part really holds a whole expanded block.
  if (devmode->dmDriverExtra < kJXExpandedSize) return nullptr;
  BYTE* block = bytes + total - kJXExpandedSize;
  const JXConstBlock view(block, kJXExpandedSize);
  if (view.U32(JXOffset::Signature) != kJXExpandedSignature || view.U32(JXOffset::Version) != kJXPrivateDevModeVersion)
    return nullptr;
  return block;
}

void UpperAscii(std::u16string& s) {
  for (char16_t& c : s)
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
}

}  // namespace

bool IsStampingExcludedHost(const std::string& name) {
  if (name.empty()) return true;
  if (name == "spoolsv.exe" || name == "Explorer.EXE" || name == "PrintIsolationHost.exe") return true;
  std::string lower = name;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return lower == "devmodecorruptw.exe";
}

void NormalizeSecurePrintState(int32_t state[4], bool providerKnown, int32_t providerKind, bool emfAllowed) {
  int32_t& on = state[0];
  int32_t& mode = state[1];
  int32_t& jobStorage = state[2];
  int32_t& key = state[3];
  if (on == 1) {
    if (providerKnown) {
      if (!emfAllowed) {
        if (mode != 2 && mode != 4) mode = mode == 3 ? 4 : 2;
      } else if (mode == 4) {
        mode = 3;
      } else if (mode != 1 && mode != 3) {
        mode = jobStorage == 4 || jobStorage == 5 ? 0 : 1;
      }
      if (key == -1 && providerKind != -1) key = providerKind;
    } else {
      on = mode = jobStorage = 0;
      key = -1;
    }
  } else if (jobStorage != 0) {
    on = mode = 0;
    key = -1;
    if (!emfAllowed) jobStorage = 2;
    else if (jobStorage != 5) jobStorage = 1;
  } else {
    on = mode = jobStorage = 0;
    key = -1;
  }
}

BOOL CJXPrintUI::OnResetDCPre(HANDLE printer, DEVMODEW* devmode, DEVMODEW** out, DWORD policyVersion) {
  if (!printer || !devmode || !out) return FALSE;
  auto* policies = new (std::nothrow) PrintPolicyHelper(printer);
  if (!policies) return FALSE;
  BOOL result = FALSE;
  DWORD update = 0;
  const bool hadUpdate = policies->GetPolicyDwordById(kPolicyUpdatePolicy, &update) && update != 0;
  if (!hadUpdate) policies->SetPolicyDwordById(kPolicyUpdatePolicy, 1);
  CJXQVAConfig config(printer, nullptr);
  int version = 0;
  if (config.GetManagedPolicyVersion(&version) && DWORD(version) != policyVersion) {
    KalyPrintDriver driver(printer);
    std::u16string name;
    {
      DWORD needed = 0;
      GetPrinterW(printer, 4, nullptr, 0, &needed);
      if (needed) {
        std::vector<BYTE> buffer(needed);
        if (GetPrinterW(printer, 4, buffer.data(), needed, &needed)) {
          const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
          if (info->pPrinterName) name = info->pPrinterName;
        }
      }
    }
    LoadComponentModules(printer);
    CoreGPDPPDHelper* helper = nullptr;
    if (!name.empty())
      helper = new (std::nothrow) CoreGPDPPDHelper(printCoreHelper_, devmode, DWORD(devmode->dmSize) + devmode->dmDriverExtra,
                                                   printer, name.c_str(), stringModule_);
    if (printCoreHelper_ && helper) {
      IJXCoreUIHelper* previous = treeView_.coreHelper();
      treeView_.SetCoreHelper(helper);
      treeView_.SetSettingsBlock(helper->GetPrivateDevMode());
      treeView_.ApplyManagedPolicies();
      treeView_.SetSettingsBlock(nullptr);
      treeView_.SetCoreHelper(previous);
      *out = helper->CommitPrivateDevMode();
      result = TRUE;
    }
    delete helper;
  }
  if (!hadUpdate) policies->SetPolicyDwordById(kPolicyUpdatePolicy, 0);
  PrintPolicyHelper::Destroy(policies);
  return result;
}

BOOL CJXPrintUI::OnDocumentEvent(HANDLE printer, HDC hdc, INT escape, ULONG inSize, PVOID in, ULONG outSize,
                                 PVOID out, INT* result) {
  if (!devmodeHandler_) return FALSE;
  if (!devmodeHandler_->knownPdlType()) {
    DWORD pdl = 0;
    if (GetPdlType(printer, nullptr, &pdl)) devmodeHandler_->SetKnownPdlType(int32_t(pdl));
  }
  treeView_.SetKnownPdlType(devmodeHandler_->knownPdlType());
  KalyPrintDriver driver(printer);
  auto runHelper = [&](int32_t number) {
    if (LoadEventMapping(driver)) RunDocumentHelperEvent(printer, hdc, escape, inSize, in, outSize, out, result, number);
  };
  CVorlaAppFlags* flags = treeView_.GetAppFlags();
  const std::string application = flags ? flags->hostBaseName : std::string();
  switch (escape) {
    case DOCUMENTEVENT_CREATEDCPRE: {
      auto* create = static_cast<DOCEVENT_CREATEDCPRE*>(in);
      DEVMODEW* devmode = create ? create->pdm : nullptr;
      if (devmode && !application.empty() && application != "Revu.exe") ApplyUserCustomForm(devmode, printer);
      if (!IsStampingExcludedHost(application) && devmode &&
          size_t(devmode->dmSize) + devmode->dmDriverExtra > kJXStoredSize) {
        DevModeZLIB owned;
        bool packed = false;
        BYTE* block = PrivateBlockOf(devmode, owned, &packed);
        DWORD version = 0;
        if (block) {
          JXBlock b(block, kJXExpandedSize);
          version = b.U32(JXOffset::PolicyVersion);
          b.SetAnsiText(JXOffset::HostProcessName, 15, application.substr(0, 14));
          // Four 32-bit values from Encrypted on: on, mode, job-storage mode, key kind.
          int32_t state[4] = {b.I32(JXOffset::Encrypted), b.I32(JXOffset::EncryptionHandling),
                              b.I32(JXOffset::EncryptionType), b.I32(JXOffset::KeyProviderKind)};
          int kind = -1;
          const bool known = printer && GetSecurePrintKeyProviderKind(printer, kind) != 0;
          const bool emf = state[0] == 1 || state[2] != 0 ? IsEmfDespoolingAllowed(printer) != FALSE : true;
          NormalizeSecurePrintState(state, known, kind, emf);
          for (int i = 0; i < 4; ++i) b.SetI32(JXOffset::Encrypted + 4 * size_t(i), state[i]);
          std::u16string user;
          if (!GetNovellUserNameFromIni(user) || user.empty()) GetCurrentUserName(user, false);
          if (!user.empty()) {
            CJXUtility strings;
            strings.CJXCommon::LoadResourceModule(printer);
            if (b.U32(JXOffset::CustomUserNameFlag) == 0) {
              std::u16string upper = user;
              UpperAscii(upper);
              b.SetText(kJobUserName, kJobUserChars, upper);
            }
            b.SetText(kAccountingUserName, kAccountingUserChars, user);
            const std::u16string watermark = b.Text(kWatermarkName, kWatermarkChars);
            if (strings.IsUserNameWatermark(watermark.c_str())) b.SetText(kWatermarkShown, kWatermarkChars, user);
          }
          if (packed) {
            DevModeZLIB packer;
            BYTE* area = reinterpret_cast<BYTE*>(devmode) + devmode->dmSize + devmode->dmDriverExtra - kJXStoredSize;
            packer.PackTo(area, block);
          }
        }
        DEVMODEW* adjusted = nullptr;
        OnResetDCPre(printer, devmode, &adjusted, version);
        if (out) *static_cast<DEVMODEW**>(out) = adjusted;
      }
      runHelper(kHelperDocEventCreateDCPre);
      return TRUE;
    }
    case DOCUMENTEVENT_RESETDCPRE: {
      runHelper(kHelperDocEventResetDCPre);
      DEVMODEW* devmode = in ? *static_cast<DEVMODEW**>(in) : nullptr;
      DWORD version = 0;
      if (devmode && size_t(devmode->dmSize) + devmode->dmDriverExtra > kJXStoredSize) {
        DevModeZLIB owned;
        bool packed = false;
        BYTE* block = PrivateBlockOf(devmode, owned, &packed);
        if (!application.empty() && application != "Revu.exe") ApplyUserCustomForm(devmode, printer);
        if (block) version = JXConstBlock(block, kJXExpandedSize).U32(JXOffset::PolicyVersion);
      }
      DEVMODEW* adjusted = nullptr;
      OnResetDCPre(printer, devmode, &adjusted, version);
      if (out) *static_cast<DEVMODEW**>(out) = adjusted;
      return TRUE;
    }
    case DOCUMENTEVENT_STARTDOC: {
      BYTE* data = nullptr;
      DWORD size = 0, type = 0;
      DWORD command = 0;
      const bool read = CJXUtility::ReadBidiCacheValue(printer, u"JXEarlyWarmUpCommand", &data, &size, &type) && data &&
                        size >= sizeof command;
      if (read) std::memcpy(&command, data, sizeof command);
      delete[] data;
      const int portKind = GetDirectPortKind(printer);
      // USB, DOT4, FILE: and file ports have no device to warm up.
      if (read && portKind != 4 && portKind != 5 && portKind != 6 && portKind != 8) {
        if (command == 1) {
          const DWORD autoMode = ReadAutoConfigurationMode(printer);
          if (autoMode != 2 && autoMode != 3) SendEarlyWarmUp(printer, in, portKind);
        }
        if (command == 2) SendWsdPrepareToPrint(printer);
      }
      runHelper(kHelperDocEventStartDocPre);
      return TRUE;
    }
    case DOCUMENTEVENT_ENDPAGE: {
      if (hdc == reinterpret_cast<HDC>(intptr_t(-1)) || !hdc) return TRUE;
      BYTE record[kImageWatermarkBlockSize] = {};
      ExtEscape(hdc, int(JX_ESC_GET_IMAGE_WATERMARK), int(sizeof record), reinterpret_cast<LPCSTR>(record), 0,
                nullptr);
      const JXConstBlock view(record, sizeof record);
      const DWORD layer = view.U32(kImageWatermarkLayer);
      if (view.U32(kImageWatermarkEnabled) == 1 && (layer == 0 || layer == 2)) DrawWatermarkImage(hdc, record);
      return TRUE;
    }
    case DOCUMENTEVENT_STARTDOCPOST: {
      runHelper(kHelperDocEventStartDocPost);
      CJXDocEvent job;
      return job.OnStartDocPost(printer, hdc, in) ? TRUE : FALSE;
    }
    case DOCUMENTEVENT_QUERYFILTER: {
      auto* filter = static_cast<DOCEVENT_FILTER*>(out);
      if (!filter) return TRUE;
      if (filter->cElementsAllocated >= 5) {
        filter->cElementsReturned = 5;
        const DWORD events[5] = {DOCUMENTEVENT_STARTDOCPOST, DOCUMENTEVENT_STARTDOC, DOCUMENTEVENT_CREATEDCPRE,
                                 DOCUMENTEVENT_RESETDCPRE, DOCUMENTEVENT_ENDPAGE};
        std::memcpy(filter->aDocEventCall, events, sizeof events);
        if (result) *result = 1;
      } else {
        filter->cElementsNeeded = 5;
      }
      return TRUE;
    }
    default: return TRUE;
  }
}
