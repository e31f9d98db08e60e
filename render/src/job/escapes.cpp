// Escapes of the render plug-in.
#include "render/job/escapes.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "render/common/render_settings.h"
#include "render/job/duplex_range.h"
#include "foundation/byte_codec.h"
#include "foundation/jx_common.h"
#include "bidi/printer_handle_utils.h"
#include "foundation/display_dialog_request.h"
#include "foundation/driver_files.h"
#include "foundation/environment.h"
#include "foundation/process_markers.h"
#include "foundation/user_printer_settings.h"
#include "foundation/vorla_ini_helper.h"
#include "platform/text.h"
#include "render/job/hooks.h"
#include "render/job/job_description.h"
#include "render/job/manual_duplex.h"
#include "render/pjl/pjl_header.h"
#include "render/pjl/pjl_job_header.h"
#include "render/pjl/pjl_job_options.h"
#include "render/pclxl/pclxl_writer.h"
#include "render/job/page_frame.h"
#include "render/overlays/page_watermarks.h"
#include "win32/gdi.h"
#include "win32/modules.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/system.h"

namespace {

// The records' little-endian fields, through the one set of accessors.
DWORD Get32(const BYTE* p) { return DwordAt(p); }
WORD Get16(const BYTE* p) { return WordAt(p); }
void Put32(BYTE* p, DWORD v) { JXBlock(p, 4).SetU32(0, v); }
void Put16(BYTE* p, WORD v) { JXBlock(p, 2).SetU16(0, v); }

ULONG Forward(RenderPDEV* pdev, SURFOBJ* surface, ULONG code, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  auto fn = reinterpret_cast<PFN_DrvEscape>(reinterpret_cast<void (*)()>(pdev->unidrvEntry[kHookEscape]));
  return fn ? fn(surface, code, inSize, in, outSize, out) : 0;
}

DWORD SpoolWrite(void* context, const void* data, DWORD size) {
  return WriteSpoolBytes(static_cast<PDEVOBJ>(context), data, size);
}

ULONG PassThrough(PDEVOBJ devobj, ULONG inSize, const BYTE* in) {
  if (!in || inSize == 0) return 1;
  if (inSize < 2) return 0;
  PclXlWriter* w = PclXlWriter::Create(PclXlWriter::kDefaultCapacity);
  if (!w) return 0;
  PclXlWriter::SetDeviceContext(w, devobj, &SpoolWrite);
  PclXlWriter::PutOperator(w, PclXlOp::PassThrough);
  PclXlWriter::PutEmbeddedData(w, in + 2, inSize - 2);
  PclXlWriter::Flush(w);
  const bool ok = w->errorCode == 0;
  PclXlWriter::Close(w);
  return ok ? 1 : 0;
}

void FillWatermarkBlock(RenderPDEV* pdev, BYTE* b) {
  namespace W = WatermarkSettingsOffset;
  const JXConstBlock s(pdev->settings, kExpandedSettingsSize);
  // The image path, always ended within its 256 characters.
  std::memcpy(b, pdev->settings + W::ImagePath, 510);
  b[510] = b[511] = 0;
  Put32(b + 512, s.U32(W::ImageValueA));
  Put32(b + 516, s.U32(W::ImageValueB));
  Put32(b + 520, s.U32(W::ImageValueC));
  Put32(b + 524, s.U32(W::ImageLayering));
  const DWORD pagesPerSheet = static_cast<DWORD>(GetPagesPerSheet(s.I32(W::NUp)));
  Put32(b + 528, pagesPerSheet);
  Put32(b + 532, s.U32(W::Image));
  Put32(b + 536, s.U32(W::FirstPageOnly));
  Put32(b + 540, s.U32(W::ColorMode) == 1 || s.U32(W::Grayscale) == 1 ? 1 : 0);
  for (int i = 0; i < 4; ++i) Put32(b + 544 + 4 * i, pdev->wmSheetState[i]);
  Put32(b + 564, pdev->wmSheetState[5]);
  Put32(b + 576, s.U32(W::FitToPaperScale));
  Put32(b + 580, s.U32(W::FitToPaperScaling));
  Put32(b + 584, s.U32(W::FitToPaper));
  Put32(b + 588, pdev->wmSheetState[11]);
  Put32(b + 596, pdev->wmFlag);
  for (DWORD i = 0; i < pagesPerSheet && i < 16; ++i) {
    BYTE* p = b + 604 + 28 * i;
    const RenderSubPage& sp = pdev->subPages[i];
    Put32(p, sp.pageNumber);
    for (int k = 0; k < 4; ++k) Put32(p + 4 + 4 * k, sp.area[k]);
    Put16(p + 20, sp.inUse);
  }
}

void RestoreWatermarkBlock(RenderPDEV* pdev, const BYTE* b) {
  for (int i = 0; i < 4; ++i) pdev->wmSheetState[i] = Get32(b + 544 + 4 * i);
  pdev->wmSheetState[5] = Get32(b + 564);
  pdev->wmSheetState[8] = Get32(b + 576);
  pdev->wmSheetState[9] = Get32(b + 580);
  pdev->wmSheetState[10] = Get32(b + 584);
  pdev->wmSheetState[11] = Get32(b + 588);
  pdev->wmFlag = Get32(b + 596);
  for (int i = 0; i < 16; ++i) {
    const BYTE* p = b + 604 + 28 * i;
    // The block holds room for the sub-pages that fit before its end.
    if (604 + 28 * (i + 1) > static_cast<int>(kImageWatermarkBlockSize)) break;
    RenderSubPage& sp = pdev->subPages[i];
    sp.pageNumber = Get32(p);
    for (int k = 0; k < 4; ++k) sp.area[k] = Get32(p + 4 + 4 * k);
    sp.inUse = Get16(p + 20);
  }
}


// Settings fields the job-storage answer and the manual-duplex dialog read.
constexpr size_t kJobUserName = 5860;       // 256 wide characters
constexpr size_t kJobStorageValue = 4180;
constexpr size_t kManualDuplexOn = 2992;

// A count value and that many DWORDs of the queue's printer data; empty when
// either is missing.
std::vector<DWORD> ReadDwordList(HANDLE printer, const char16_t* countName, const char16_t* listName) {
  DWORD type = 0, count = 0, needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(countName), &type, reinterpret_cast<BYTE*>(&count), sizeof count,
                      &needed) != ERROR_SUCCESS ||
      count == 0 || count > 4096)
    return {};
  std::vector<DWORD> list(count);
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(listName), &type, reinterpret_cast<BYTE*>(list.data()),
                      static_cast<DWORD>(list.size() * sizeof(DWORD)), &needed) != ERROR_SUCCESS)
    return {};
  return list;
}

std::vector<DuplexForm> QueueForms(HANDLE printer) {
  std::vector<DuplexForm> forms;
  DWORD needed = 0, count = 0;
  EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
  if (!needed) return forms;
  std::vector<BYTE> buffer(needed);
  if (!EnumFormsW(printer, 1, buffer.data(), needed, &needed, &count)) return forms;
  const auto* list = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i)
    forms.push_back({list[i].pName ? std::u16string(list[i].pName) : std::u16string(), list[i].Size.cx / 100,
                     list[i].Size.cy / 100, list[i].Flags == FORM_USER});
  return forms;
}


ULONG AnswerJobDescription(RenderPDEV* pdev, PDEVOBJ devobj, BYTE* s, ULONG outSize, BYTE* out) {
  // The print processor always asks with the full record; anything smaller
  // would be written past its end.
  if (!out || outSize < kJobDescriptionSize) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  JXConstBlock settings(s, kExpandedSettingsSize);
  JobDescriptionPdev p;
  p.manualDuplexOrder = pdev->manualDuplexOrder;
  p.manualDuplexModal = static_cast<DWORD>(pdev->manualDuplexModal);
  p.mapManualFeedToTray1 = static_cast<DWORD>(pdev->mapManualFeedToTray1);
  // The print processor plays each sheet twice (the first pass suppressed)
  // only when a command store keeps the first pass; without one the pages
  // print in one pass, as they are drawn.
  p.preAnalysis = static_cast<DWORD>(pdev->preAnalysis && pdev->commandStore);
  p.posterOn = static_cast<DWORD>(pdev->posterPrinting);
  p.posterOption = static_cast<DWORD>(pdev->posterOption);
  p.duplexUnitUsable = static_cast<DWORD>(pdev->duplexUnitUsable);
  p.singleSided = static_cast<DWORD>(pdev->singleSided);
  p.speedMech = static_cast<DWORD>(pdev->speedMech);
  JobDescriptionInput input;
  input.productClassOption = ReadDriverOptionText(devobj, "ProductClass");
  input.stapleLocationOption = ReadDriverOptionText(devobj, "StapleLocation");
  GetLocalTime(&input.localTime);
  input.displayName = GetLoggedOnDisplayName(settings.Text(kJobUserName, 256), nullptr);
  input.tabPrinting = IsTabPrintingOn(ReadDriverOptionText(devobj, "TabPrinting"));
  if (const DEVMODEW* dm = devobj ? devobj->pPublicDM : nullptr) {
    input.paperSize = dm->dmPaperSize;
    input.paperLength = dm->dmPaperLength;
    input.paperWidth = dm->dmPaperWidth;
  }
  input.printPreview = IsPrintPreviewOn(ReadDriverOptionText(devobj, "JXPrintPreview"));
  return BuildJobDescription(settings, p, input, out, outSize) == kJobDescriptionSize ? 1 : 0;
}

ManualDuplexPdev ManualDuplexOf(const RenderPDEV* pdev) {
  ManualDuplexPdev m;
  m.manualDuplex = static_cast<DWORD>(pdev->manualDuplex);
  m.modal = static_cast<DWORD>(pdev->manualDuplexModal);
  m.order = pdev->manualDuplexOrder;
  m.rotate = static_cast<DWORD>(pdev->manualDuplexRotate);
  return m;
}

ManualDuplexInstructions InstructionsOf(const RenderPDEV* pdev, const JXConstBlock& s) {
  ManualDuplexInstructions in = pdev->manualDuplexInstructions;
  in.selected = s.U32(kManualDuplexOn) != 0;
  return in;
}

// The page-rotation input of the request: only when the user turns the pages.
bool SecondSideRotation(const RenderPDEV* pdev, const JXConstBlock& s) {
  if (!pdev->manualDuplexRotate) return false;
  return IsSecondSideRotated(PagesPerSheetFromNupCode(s.U32(HeaderSettingsOffset::NUp)), pdev->orientation,
                             s.U32(HeaderSettingsOffset::BackSideFlip) != 0, s.U32(HeaderSettingsOffset::Booklet) != 0);
}

std::u16string EnvironmentText(const char16_t* name) {
  char16_t buffer[256] = {};
  DWORD n = GetEnvironmentVariableW(name, buffer, 256);
  return n > 0 && n < 256 ? std::u16string(buffer, n) : std::u16string();
}

DWORD PrinterDword(HANDLE printer, const char16_t* name) {
  DWORD value = 0;
  if (!printer || GetPrinterDataDword(printer, name, &value) != 0) return 0;
  return value;
}

std::optional<std::string> ReadJobCounter(HANDLE printer) {
  HKEY key = printer ? OpenUserPrinterKey(printer, false, nullptr, nullptr) : nullptr;
  if (!key) return std::nullopt;
  char16_t text[128] = {};
  DWORD type = 0, size = 255;
  LSTATUS status = RegQueryValueExW(key, u"iJobCount", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  return platform::ToUtf8(std::u16string(text));
}

void WriteJobCounter(HANDLE printer, DWORD next) {
  HKEY key = printer ? OpenUserPrinterKey(printer, true, nullptr, nullptr) : nullptr;
  if (!key) return;
  const std::string digits = std::to_string(next);
  const std::u16string text(digits.begin(), digits.end());
  RegSetValueExW(key, u"iJobCount", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
}

ULONG AnswerJobStorage(RenderPDEV* pdev, PDEVOBJ devobj, BYTE* s, ULONG outSize, BYTE* out) {
  if (outSize < kJobStorageEscapeSize) return 0;
  HANDLE printer = devobj->hPrinter;
  JXBlock settings(s, kExpandedSettingsSize);
  const DWORD encoding = static_cast<DWORD>(pdev->pjlEncoding);
  const std::u16string user =
      SanitizeJobStorageUserName(settings.Text(HeaderSettingsOffset::JobStorageUserName, 257), encoding);
  settings.SetText(HeaderSettingsOffset::JobStorageUserName, 257, user);

  bool showValueSet = false;
  if (printer) {
    BYTE* data = nullptr;
    DWORD size = 0;
    showValueSet = ReadUserPrinterBinary(printer, u"ShowJobStorageDlg", &data, &size) && data && size > 0;
    delete[] data;
  }
  JobStorageDialogInput dialog;
  dialog.retentionAvailable = settings.U32(EnableSettingsOffset::RetentionAvailable) != 0;
  dialog.showValueSet = showValueSet;
  dialog.disableRetentionPolicy = dialog.retentionAvailable && showValueSet
                                      ? PrinterDword(printer, u"QuesDisableJobRetention")
                                      : 0;
  dialog.mode = settings.U32(JXOffset::JobRetentionMode);
  dialog.dialogAnswered = pdev->jobStorageDialogAnswered != FALSE;
  const JobStorageDialogDecision decision = DecideJobStorageDialog(dialog);
  if (decision.showDialog) pdev->jobStorageDialogAnswered = TRUE;
  if (!decision.retentionAvailable) settings.SetU32(EnableSettingsOffset::RetentionAvailable, 0);

  JobStorageEscapeInput input;
  input.userName = user;
  input.jobName = settings.Text(HeaderSettingsOffset::JobStorageJobName, 257);
  input.encoding = encoding;
  input.showDialog = decision.showDialog;
  input.customJobName = settings.U32(HeaderSettingsOffset::CustomJobName);
  input.duplicateAvailable = !ReadDriverOptionText(devobj, "JXDuplicateJobNameOverride").value_or(u"").empty();
  input.duplicateChoice = settings.U32(HeaderSettingsOffset::DuplicateChoice);
  const DWORD numbering = settings.U32(HeaderSettingsOffset::NumberingMode);
  if (decision.retentionAvailable && dialog.mode != 0 && numbering != 0 && input.customJobName == 0) {
    const JobCounterStep step = StepJobCounter(ReadJobCounter(printer), input.duplicateAvailable);
    if (step.haveCount) {
      input.numberingMode = numbering;
      input.counter = step.count;
      pdev->jobStorageNumber = static_cast<LONG>(step.count);
      if (step.writeBack) WriteJobCounter(printer, step.next);
    }
  }

  ManualDuplexRequestCondition condition;
  condition.jobStorageValue = settings.U32(kJobStorageValue);
  condition.emfDespooling = PrinterDword(printer, u"EmfDespoolingSetting");
  if (Environment* environment = GetEnvironment()) condition.osKind = static_cast<DWORD>(environment->GetOsKind());
  condition.sessionName = EnvironmentText(u"SESSIONNAME");
  condition.dialogShown = pdev->manualDuplexDialogShown ? 1 : 0;
  input.fillManualDuplex = ShouldFillManualDuplexRequest(condition);
  // The job is marked for the remote session only when nothing else asks
  // for the request.
  if (!input.fillManualDuplex && !condition.dialogShown) {
    condition.markedForRemoteSession =
        MarkManualDuplexDisplayedForRemoteSession(printer, &pdev->jobId, static_cast<int>(condition.osKind));
    input.fillManualDuplex = ShouldFillManualDuplexRequest(condition);
  }
  input.rotate = SecondSideRotation(pdev, settings);
  input.manualDuplex = ManualDuplexOf(pdev);
  input.instructions = InstructionsOf(pdev, settings);
  return BuildJobStorageEscape(input, out, outSize);
}

// The job's spooler record (level 2), or empty when it cannot be read.
std::vector<BYTE> ReadJob(HANDLE printer, DWORD jobId) {
  DWORD needed = 0;
  if (!printer || !jobId) return {};
  GetJobW(printer, jobId, 2, nullptr, 0, &needed);
  if (needed < sizeof(JOB_INFO_2W)) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetJobW(printer, jobId, 2, buffer.data(), needed, &needed)) return {};
  return buffer;
}

std::u16string Text(const char16_t* p) { return p ? std::u16string(p) : std::u16string(); }

// The dialog module, only as one of the driver's own files: a bare name
// would let the search path pick up another module.
HMODULE LoadDialogModule(HANDLE printer) {
  char16_t name[64] = {};
  std::u16string(u"tovevent.dll").copy(name, 30);
  CVorlaIniHelper ini;
  if (ini.Open(printer)) ini.GetComponentFileName(name, u"tovevent.dll", u"Component_F_E");
  char16_t* full = nullptr;
  HMODULE module = nullptr;
  if (GetDriverFilePath(printer, &full, name) && full) module = LoadLibraryW(full);
  delete[] full;
  return module;
}

void ShowManualDuplexDialog(RenderPDEV* pdev, const BYTE* s, HANDLE printer, ULONG inSize, BYTE* in) {
  if (!in || inSize != kManualDuplexBlockSize) return;
  JXConstBlock settings(s, kExpandedSettingsSize);
  ManualDuplexDialogInput input;
  input.inputSize = inSize;
  input.manualDuplexOn = settings.U32(kManualDuplexOn) != 0;
  input.modal = pdev->manualDuplexModal != FALSE;
  input.endOfPass = Get32(in + 40) != 0;
  input.showDialog = Get32(in + 44) != 0;
  std::vector<BYTE> job = ReadJob(printer, pdev->jobId);
  input.haveJob = !job.empty();
  JOB_INFO_2W* info = input.haveJob ? reinterpret_cast<JOB_INFO_2W*>(job.data()) : nullptr;
  if (info) {
    input.dataType = Text(info->pDatatype);
    input.jobMachine = Text(info->pMachineName);
    input.parameters = Text(info->pParameters);
  }
  char16_t computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD computerSize = MAX_COMPUTERNAME_LENGTH + 1;
  if (GetComputerNameW(computer, &computerSize)) input.localComputer = computer;
  input.sessionName = EnvironmentText(u"SESSIONNAME");

  const ManualDuplexDialogDecision decision = DecideManualDuplexDialog(input);
  if (decision.clearShowFlag) Put32(in + 44, 0);
  if (decision.storeParameters && info) {
    std::u16string parameters = decision.parameters;
    info->pParameters = parameters.data();
    // Only the parameters change; the position stays where it is.
    info->Position = JOB_POSITION_UNSPECIFIED;
    SetJobW(printer, pdev->jobId, 2, job.data(), 0);
  }
  if (!decision.show) return;
  HMODULE module = LoadDialogModule(printer);
  if (!module) return;
  DisplayDialogRequest request;
  FillManualDuplexRequestTail(request.bytes, SecondSideRotation(pdev, settings), ManualDuplexOf(pdev),
                              InstructionsOf(pdev, settings));
  int freeModule = 1;
  pdev->manualDuplexDialogShown = TRUE;
  CallBDisplayDialog(printer, request, module, &freeModule);
  if (freeModule) FreeLibrary(module);
}

}  // namespace

// The job's media types that may ask for manual duplex: the main paper's,
// the cover's and the per-page papers'.
constexpr size_t kJobMediaTypes[] = {4216, 4240, 8704, 8712, 8720};

void ApplyDuplexConstraints(PDEVOBJ devobj, RenderPDEV* pdev, BYTE* s) {
  HANDLE printer = devobj ? devobj->hPrinter : nullptr;
  DEVMODEW* dm = devobj ? devobj->pPublicDM : nullptr;
  if (!printer || !dm || !s) return;
  const std::vector<DWORD> papers = ReadDwordList(printer, u"JXConstraintFormCount", u"JXCONSTRAINTFORMINFOREGDATA");
  if (!papers.empty() && !IsDuplexUnitUsableForPaper(dm->dmPaperSize, papers)) pdev->duplexUnitUsable = FALSE;

  const JXConstBlock settings(s, kExpandedSettingsSize);
  auto selectManual = [&] {
    JXBlock(s, kExpandedSettingsSize).SetU32(EnableSettingsOffset::ManualDuplexOn, 1);
    pdev->manualDuplex = 1;
  };
  const std::vector<DWORD> media = ReadDwordList(printer, u"JXMediaTypeCountRegKey", u"JXMediaTypeInfoRegKey");
  if (!media.empty()) {
    MediaDuplexInput m;
    m.autoSwitchAllowed = settings.U32(EnableSettingsOffset::ManualDuplexMode) == 1;
    m.manualDuplexSelected = settings.U32(EnableSettingsOffset::ManualDuplexOn) != 0;
    m.simplex = settings.U16(JXOffset::Duplex) == 1;
    m.devModeMediaType = dm->dmMediaType;
    for (size_t at : kJobMediaTypes) m.settingsMediaTypes.push_back(settings.U32(at));
    if (MediaTypeNeedsManualDuplex(m, media)) selectManual();
  }

  PaperSizeDuplexInput p;
  p.selectionQueue = bidi_queue::IsQuessaPrinter(printer);
  p.autoSwitchAllowed = settings.U32(EnableSettingsOffset::ManualDuplexMode) == 1;
  p.manualDuplexSelected = settings.U32(EnableSettingsOffset::ManualDuplexOn) != 0;
  p.simplex = settings.U16(JXOffset::Duplex) == 1;
  p.scaleToFitTarget = settings.U32(WatermarkSettingsOffset::FitToPaper) != 0;
  if (p.selectionQueue || !p.autoSwitchAllowed || p.manualDuplexSelected || p.simplex || p.scaleToFitTarget) return;
  p.paperSize = dm->dmPaperSize;
  p.paperWidth = dm->dmPaperWidth;
  p.paperLength = dm->dmPaperLength;
  p.constrainedPapers = ReadDwordList(printer, u"JXFormCount", u"JXFORMINFOREGDATA");
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"JXCustomPaperSizeCount"), &type,
                      reinterpret_cast<BYTE*>(&p.customPaperSizeCount), sizeof p.customPaperSizeCount,
                      &needed) != ERROR_SUCCESS)
    p.customPaperSizeCount = 0;
  char16_t ranges[1024] = {};
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"JXCustomPaperSizeDimensions"), &type,
                      reinterpret_cast<BYTE*>(ranges), sizeof ranges - sizeof(char16_t), &needed) == ERROR_SUCCESS)
    p.customPaperSizeRanges = platform::ToAnsi(ranges);
  p.forms = QueueForms(printer);
  if (p.customPaperSizeCount == 0) {
    std::vector<BYTE> info2;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    info2.resize(needed ? needed : 1);
    const char16_t* name = nullptr;
    if (needed && GetPrinterW(printer, 2, info2.data(), needed, &needed))
      name = reinterpret_cast<const PRINTER_INFO_2W*>(info2.data())->pPrinterName;
    DWORD numbers = 0, names = 0;
    WORD* indices = nullptr;
    char16_t* paperNames = nullptr;
    if (name && CJXCommon::BGetPaperSizeIndices(name, u"LPT1:", nullptr, &numbers, &indices) && indices &&
        CJXCommon::BGetPaperNames(name, u"LPT1:", nullptr, &names, &paperNames) && paperNames) {
      for (DWORD i = 0; i < numbers && i < names; ++i) {
        p.paperNumbers.push_back(indices[i]);
        const char16_t* n = paperNames + size_t(i) * 64;
        p.paperNames.emplace_back(n, std::find(n, n + 64, u'\0'));
      }
    }
    delete[] reinterpret_cast<BYTE*>(indices);
    delete[] reinterpret_cast<BYTE*>(paperNames);
  }
  if (PaperSizeNeedsManualDuplex(p)) selectManual();
}

ULONG RenderEscape(SURFOBJ* surface, ULONG code, ULONG inSize, PVOID inPtr, ULONG outSize, PVOID outPtr) {
  if (!surface) return 0;
  if (!surface->dhpdev) {
    SetLastError(ERROR_INVALID_DATA);
    return 0;
  }
  RenderPDEV* pdev = RenderPdevFromSurface(surface);
  if (!pdev) return 0;
  PDEVOBJ devobj = reinterpret_cast<PDEVOBJ>(surface->dhpdev);
  auto* in = static_cast<BYTE*>(inPtr);
  auto* out = static_cast<BYTE*>(outPtr);
  if (!in) inSize = 0;
  if (!out) outSize = 0;

  switch (code) {
    case QUERYESCSUPPORT: {
      if (inSize < sizeof(DWORD)) return 1;
      const DWORD asked = Get32(in);
      if (pdev->pclXlPassThrough) {
        if (asked == PASSTHROUGH || asked == GETTECHNOLOGY) return 1;
      } else if (asked == PASSTHROUGH) {
        return 0;
      }
      return Forward(pdev, surface, code, inSize, inPtr, outSize, outPtr);
    }
    case PASSTHROUGH:
      // Without pass-through the application's bytes have no place in the
      // PCL XL stream and are dropped.
      return pdev->pclXlPassThrough ? PassThrough(devobj, inSize, in) : 1;
    case GETTECHNOLOGY: {
      static const char kText[] = "PCL XL";
      if (!out || outSize <= sizeof kText - 1) return 0;
      std::memcpy(out, kText, sizeof kText);
      return 1;
    }
    default:
      break;
  }

  if (!pdev->settings) return Forward(pdev, surface, code, inSize, inPtr, outSize, outPtr);
  BYTE* s = pdev->settings;
  switch (code) {
    case JX_ESC_GET_PAGE_GEOMETRY: {
      if (outSize < 24) return 0;
      const LONG v[6] = {pdev->printableWidth, pdev->printableHeight, pdev->marginX,
                         pdev->marginY,        pdev->physOffsetX,     pdev->physOffsetY};
      for (int i = 0; i < 6; ++i) Put32(out + 4 * i, static_cast<DWORD>(v[i]));
      return 1;
    }
    case JX_ESC_MANUAL_DUPLEX:
      // The print processor sends the whole block; anything else is not it.
      if (!in || inSize != kManualDuplexBlockSize) return 0;
      pdev->suppressOutput = Get32(in) != 0;
      // A preview pass only shows the pages; the printing pass after a yes
      // prints them.
      pdev->previewPass =
          Get32(in + ManualDuplexBlock::Preview) == 1 && Get32(in + ManualDuplexBlock::PrintingPass) == 0;
      JXBlock(s, kExpandedSettingsSize).SetU32(EnableSettingsOffset::ManualDuplexOn, Get32(in + 28));
      pdev->multiPage = Get32(in + 52);
      pdev->singleSided = static_cast<BOOL>(Get32(in + 56));
      // The pages of the second pass take their orientation from the first.
      pdev->orientation = static_cast<SHORT>(Get16(in + 32));
      if (Get32(in + 40) != 0) pdev->manualDuplexPass = 0;
      ShowManualDuplexDialog(pdev, s, devobj->hPrinter, inSize, in);
      return 1;
    case JX_ESC_GET_JOB_INFO:
      ApplyDuplexConstraints(devobj, pdev, s);
      return AnswerJobDescription(pdev, devobj, s, outSize, out);
    case JX_ESC_GET_JOB_STORAGE_INFO:
      if (!out || outSize == 0) return 1;
      ApplyDuplexConstraints(devobj, pdev, s);
      return AnswerJobStorage(pdev, devobj, s, outSize, out);
    case JX_ESC_SET_IMAGE_WATERMARK:
      if (inSize == kImageWatermarkBlockSize) RestoreWatermarkBlock(pdev, in);
      return 1;
    case JX_ESC_GET_IMAGE_WATERMARK:
      if (inSize == kImageWatermarkBlockSize) FillWatermarkBlock(pdev, in);
      return 1;
    case JX_ESC_PROCESSOR_COPIES: {
      JXBlock b(s, kExpandedSettingsSize);
      b.SetU32(EnableSettingsOffset::OutputFlags, b.U32(EnableSettingsOffset::OutputFlags) | kOutputFlagProcessorCopies);
      b.SetU16(JXOffset::Copies, 1);
      b.SetU16(JXOffset::Duplex, 1);
      if (devobj->pPublicDM) devobj->pPublicDM->dmCopies = 1;
      return 1;
    }
    case JX_ESC_SET_COPY_COUNT:
      if (inSize >= 24) pdev->copyCount = Get32(in + 20);
      return 1;
    case JX_ESC_SET_TAB_TEXT:
      if (in && inSize == kTabTextRecordSize) {
        PendingTab& tab = pdev->tabTextRecord;
        tab.tabIndex = Get32(in);
        // The text fills at most its 140 bytes; it is ended here whatever
        // the sender left in them.
        std::memset(tab.text, 0, sizeof tab.text);
        for (size_t i = 0; i < 69; ++i) {
          const char16_t c = static_cast<char16_t>(Get16(in + 4 + 2 * i));
          if (!c) break;
          tab.text[i] = c;
        }
        tab.tabbedEdgeLength = Get16(in + 144);
        tab.otherEdgeLength = Get16(in + 146);
        tab.tabsPerSet = Get32(in + 148);
        tab.carried1 = Get32(in + 152);
        tab.printSwitch = Get32(in + 156);
        tab.carried2 = Get32(in + 160);
      }
      return 1;
    case JX_ESC_SET_PAGE_VALUE:
      if (inSize == 4) pdev->pageValue = Get32(in);
      return 1;
    default:
      return Forward(pdev, surface, code, inSize, inPtr, outSize, outPtr);
  }
}
