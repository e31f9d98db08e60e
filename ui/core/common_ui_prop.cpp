// The set-up of the two option trees: the prologue both trees share, the
// document tree (printing preferences), the device tree (printer
// properties) and the epilogue that packs the private settings back.
#include <cstring>
#include <new>
#include <string>

#include "queue_data.h"
#include "bidi/bidi_cache.h"
#include "bidi/printer_handle_utils.h"
#include "foundation/byte_codec.h"
#include "foundation/driver_files.h"
#include "foundation/environment.h"
#include "foundation/help_cabinet.h"
#include "foundation/kaly_print_driver.h"
#include "foundation/paper_utility.h"
#include "foundation/printer_port.h"
#include "foundation/process_markers.h"
#include "foundation/queue_queries.h"
#include "foundation/user_printer_settings.h"
#include "foundation/vorla_ini_helper.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "settings/preconfig/apply_preconfiguration.h"
#include "settings/tickets/jct_capabilities.h"
#include "ui/autoconfig/cbidi.h"
#include "ui/core/jx_print_ui.h"
#include "ui/core/sibling_components.h"
#include "ui/features/feature_manager.h"
#include "ui/features/settings_fields.h"
#include "ui/preview/watermark_dlg.h"
#include "ui/tabs/effects_tab.h"
#include "ui/tabs/finishing_tab.h"
#include "win32/memory.h"
#include "win32/modules.h"
#include "win32/spooler.h"

// The job-capability refresh from the device's XML (the settings library's;
// its header clashes with the bidi cache's names used here).
bool UpdateJCTFromDeviceXml(const char16_t* printerName);

namespace {

using queue_data::ReadDword;

using queue_data::WriteDword;
using queue_data::WriteText;

std::u16string Upper(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
  return s;
}

bool EqualNoCase(const std::u16string& a, const char16_t* b) { return Upper(a) == Upper(b ? b : u""); }

// The current option of a GPD feature through the core UI helper.
bool Option(IJXCoreUIHelper* helper, const char16_t* feature, std::u16string* out) {
  return queue_data::CurrentOption(helper, feature, out);
}

bool Keywords(IJXCoreUIHelper* helper, const char16_t* feature, std::vector<std::u16string>* out) {
  *out = queue_data::OptionKeywords(helper, feature);
  return !out->empty();
}

// A copy of at most `chars` characters of a text.
std::u16string Cut(const char16_t* text, size_t chars) {
  std::u16string s(text ? text : u"");
  if (s.size() > chars) s.resize(chars);
  return s;
}

// The administrator's locks of the two trees' items.
constexpr const char16_t* kDocumentLockKey = u"DMCLockData\\Printing";
constexpr const char16_t* kDeviceLockKey = u"DMCLockData\\Physical";

// Port kinds whose device never answers a bidi query.
bool IsAutoConfiguringPort(int32_t kind) {
  return kind != PORT_KIND_PARALLEL && kind != PORT_KIND_SERIAL && kind != PORT_KIND_FILE &&
         kind != PORT_KIND_SECURE_MONITOR;
}

int32_t PortKindOf(HANDLE printer) {
  PrinterPort port(printer);
  port.ClassifyPort(false);
  return port.kind();
}

}  // namespace

BYTE* CJXPrintUI::CommonUIBlock() const {
  return commonUIParam_ && commonUIParam_->pOEMDM ? commonUIExpanded_->Data() : nullptr;
}

JXPrivateDevMode* CJXPrintUI::ExpandPrivateArea(const void* area) {
  BYTE* bytes = static_cast<BYTE*>(const_cast<void*>(area));
  const JXConstBlock head(bytes, kJXStoredHeaderSize);
  if (head.U32(JXOffset::Signature) == kJXExpandedSignature) {
    auto* block = new (std::nothrow) JXPrivateDevMode(bytes, kJXExpandedSize);
    if (block && !block->IsValid()) {
      delete block;
      return nullptr;
    }
    return block;
  }
  DevModeZLIB zlib;
  int ok = 0;
  DWORD size = 0;
  BYTE* expanded = zlib.UnpackPrivateDevMode(bytes, &ok, &size);
  if (!ok || !expanded || expanded == bytes) return nullptr;
  auto* block = new (std::nothrow) JXPrivateDevMode(expanded, size);
  if (block && !block->IsValid()) {
    delete block;
    return nullptr;
  }
  return block;
}

void CJXPrintUI::ReadPrinterQueueInfo(HANDLE printer) {
  queueInfo_.portName[0] = queueInfo_.printProcessorFile[0] = queueInfo_.driverName[0] = 0;
  queueInfo_.helpFile[0] = queueInfo_.printProcessor[0] = queueInfo_.serverName[0] = 0;
  auto put = [](char16_t* field, const char16_t* text, const char16_t* suffix = nullptr) {
    std::u16string s(text ? text : u"");
    if (suffix) s += suffix;
    if (s.size() > PrinterQueueInfo::kNameChars - 1) s.resize(PrinterQueueInfo::kNameChars - 1);
    std::memcpy(field, s.c_str(), (s.size() + 1) * sizeof(char16_t));
  };
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed) {
    std::vector<BYTE> buffer(needed);
    if (GetPrinterW(printer, 2, buffer.data(), needed, &needed)) {
      const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
      put(queueInfo_.portName, info->pPortName);
      if (info->pPrintProcessor && *info->pPrintProcessor) put(queueInfo_.printProcessorFile, info->pPrintProcessor, u".dll");
      queueInfo_.attributes = info->Attributes;
      put(queueInfo_.printProcessor, info->pPrintProcessor);
      put(queueInfo_.serverName, info->pServerName);
      put(queueInfo_.driverName, info->pDriverName);
      FillDevicePaperLists(queueInfo_, info->pPrinterName);
    }
  }
  char16_t* help = nullptr;
  if (GetHelpFilePath(printer, &help) && help) put(queueInfo_.helpFile, help);
  delete[] help;
  // The version of the string module the sheets show.
  CVorlaIniHelper ini;
  char16_t name[MAX_PATH] = {};
  if (!ini.Open(printer) || !ini.GetComponentFileName(name, u"TOVSIB01.DLL", u"Component_R_B") || !name[0])
    std::memcpy(name, u"TOVSIB01.DLL", sizeof(u"TOVSIB01.DLL"));
  char16_t* path = nullptr;
  if (GetDriverFilePath(printer, &path, name) && path) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &handle);
    if (size) {
      std::vector<BYTE> data(size);
      VS_FIXEDFILEINFO* fixed = nullptr;
      UINT length = 0;
      if (GetFileVersionInfoW(path, 0, size, data.data()) &&
          VerQueryValueW(data.data(), u"\\", reinterpret_cast<LPVOID*>(&fixed), &length) && fixed) {
        queueInfo_.stringModuleVersionMS = fixed->dwFileVersionMS;
        queueInfo_.stringModuleVersionLS = fixed->dwFileVersionLS;
      }
    }
  }
  delete[] path;
}

bool CJXPrintUI::CommonUIPrologue(DWORD mode, POEMCUIPPARAM param) {
  if (!devmodeHandler_) return false;
  if ((mode != OEMCUIP_DOCPROP && mode != OEMCUIP_PRNPROP) || !param) return false;
  auto* copy = new (std::nothrow) OEMCUIPPARAM;
  if (!copy) return false;
  *copy = *param;
  // The copy owns an expanded block for as long as the tree lives; the
  // caller's stored area is only read here and written back at the end.
  copy->pOEMDM = nullptr;
  JXPrivateDevMode* expanded = param->pOEMDM ? ExpandPrivateArea(param->pOEMDM) : nullptr;
  copy->pOEMDM = expanded;
  delete commonUIParam_;
  commonUIParam_ = copy;
  delete commonUIExpanded_;
  commonUIExpanded_ = expanded;
  treeView_.SetCommonUIParam(copy);
  preSets_.SetCommonUIParam(copy);

  auto* helper = new (std::nothrow) JXOemCUICoreHelper(copy, printCoreHelper_);
  // Nothing may keep the previous helper once it is gone.
  treeView_.SetCoreHelper(helper);
  preSets_.SetCoreHelper(helper);
  delete coreUIHelper_;
  coreUIHelper_ = helper;
  HANDLE printer = copy->hPrinter;
  quesUpdateNow_ = 0;
  ReadDword(printer, u"QuesUpdateNow", &quesUpdateNow_);
  DWORD installing = 0;
  ReadDword(printer, u"InstallationComplete", &installing);
  if (!treeView_.knownPdlType()) {
    DWORD pdl = 0;
    if (GetPdlType(printer, helper, &pdl)) {
      if (installing || quesUpdateNow_) SetPdlTypePrinterData(printer, pdl);
      treeView_.SetKnownPdlType(int32_t(pdl));
    }
  }
  if (helper) helper->SetPDLType(treeView_.knownPdlType());
  devmodeHandler_->SetKnownPdlType(treeView_.knownPdlType());

  KalyPrintDriver driver(printer);
  commonUIHelperEvents_ = LoadEventMapping(driver);
  LoadComponentModules(printer);
  // The sheets' resource data files, unpacked for the user's language.
  for (int kind : {1, 2}) {
    devmodeHandler_->ExtractResourceDataFile(kind, helper);
    devmodeHandler_->ExtractSecondaryResourceFile(kind, helper);
  }
  ReadPrinterQueueInfo(printer);
  if (!heapBlock_ && copy->hOEMHeap) {
    // The legacy help path lives on the sheet's heap until the sheet closes.
    char16_t* legacy = nullptr;
    GetLegacyHelpFilePath(printer, &legacy);
    const std::u16string text = Cut(legacy, 255);
    delete[] legacy;
    heapBlock_ = HeapAlloc(copy->hOEMHeap, HEAP_ZERO_MEMORY, 256 * sizeof(char16_t));
    heap_ = copy->hOEMHeap;
    if (heapBlock_) std::memcpy(heapBlock_, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    optionHelp_.cbSize = WORD(sizeof(OIEXT));
    optionHelp_.Flags = 0;
    optionHelp_.hInstCaller = stringModule_;
    optionHelp_.pHelpFile = static_cast<LPWSTR>(heapBlock_);
  }
  {
    // Recorded once for the directory-service user path; the name itself is
    // not needed here.
    std::u16string user;
    GetCurrentUserName(user, true);
  }
  treeView_.SetCommonUIParam(copy);
  treeView_.SetCoreHelper(helper);
  preSets_.SetCoreHelper(helper);
  if (FeatureManagerFactory* factory = treeView_.GetFeatureManagerFactory()) {
    if (FeatureManager* manager = factory->GetFeatureManager(treeView_.knownPdlType())) {
      manager->SetSettings(expanded ? expanded->Data() : nullptr);
      manager->SetPrinterAndModel(copy->pPrinterName, treeView_.GetModelName().GetWide());
      manager->SetHelpFile(queueInfo_.helpFile);
    }
  }
  std::u16string xmlName;
  if (Option(helper, u"JXXMLFileUsed", &xmlName) && !xmlName.empty() && IsDependentFile(printer, xmlName.c_str()) &&
      RecordHelperXmlFile(printer)) {
    // A device update, asked now or left pending by an earlier sheet,
    // refreshes the job-capability data from the device's description.
    DWORD previous = 0;
    ReadDword(printer, u"UpdateNowPreviousState", &previous);
    if ((quesUpdateNow_ || previous == 1) && copy->pPrinterName) UpdateJCTFromDeviceXml(copy->pPrinterName);
  }
  return true;
}

BOOL CJXPrintUI::OnCommonUIProp(DWORD mode, POEMCUIPPARAM param) {
  if (!CommonUIPrologue(mode, param)) return FALSE;
  BOOL result = TRUE;
  if (mode == OEMCUIP_DOCPROP) result = DocumentTreeSetUp(param);
  else if (mode == OEMCUIP_PRNPROP) result = DeviceTreeSetUp(param);
  if (!result) return FALSE;
  CommonUIEpilogue(param);
  return TRUE;
}

// The paper sizes and media types that the device's job-capability data
// does not list leave the document tree, so that no job asks for what the
// device cannot do. A selected paper size that goes falls back to the
// locale's default.
void CJXPrintUI::HideOptionsTheDeviceLacks() {
  IJXCoreUIHelper* helper = coreUIHelper_;
  JCTCapabilityTables* tables = treeView_.GetJCTCapabilityTables();
  if (!helper || !tables || !tables->hasJct()) return;
  HANDLE printer = commonUIParam_ ? commonUIParam_->hPrinter : nullptr;
  auto reapply = [&](uintptr_t id) {
    OPTITEM* item = nullptr;
    if (helper->GetFeatureItem(FeatureIdArg(id), &item, 0, 0) == kCoreOk && item)
      helper->ApplyOptItemSelection(item, item->Sel, 1);
  };

  const BYTE* block = CommonUIBlock();
  const bool postScript = block && JXConstBlock(block, kJXExpandedSize).U32(JXOffset::PdlType) == PDL_PS;
  const char16_t* paperFeature = postScript ? u"PageSize" : u"PaperSize";
  std::vector<std::u16string> papers;
  if (!tables->paperSizes().empty() && Keywords(helper, paperFeature, &papers)) {
    int32_t selected = -1;
    helper->GetOptionIndex(paperFeature, &selected, 0, 0);
    CPaperUtility forms;
    forms.LoadForms(printer);
    bool selectedGone = false;
    for (size_t i = 0; i < papers.size(); ++i) {
      if (papers[i] == u"HelpIndex" || tables->paperSizes().count(papers[i]) || forms.HasFormAlias(papers[i]))
        continue;
      helper->HideOption(paperFeature, int32_t(i), 0, 0);
      selectedGone = selectedGone || int32_t(i) == selected;
    }
    reapply(DMPUB_FORMNAME);
    CJXXmlParser* parser = xmlParser_;
    if (selectedGone && parser && parser->loaded) {
      std::u16string unused;
      if (Option(helper, u"PaperSizeDefaultForLocale", &unused))
        helper->SetOption(u"PaperSizeDefaultForLocale",
                          parser->IsEuropeanUnionCountry() ? u"European" : u"NonEuropean", 1);
      parser->RunMacro(u"macro_Snap_PaperSize_For_Locale", helper);
    }
  }

  std::vector<std::u16string> media;
  if (!tables->mediaTypes().empty() && Keywords(helper, u"MediaType", &media)) {
    std::vector<std::u16string> userMedia;
    GetUserDefinedMediaNames(printer, &userMedia);
    size_t userMediaLeft = userMedia.size();
    for (size_t i = 0; i < media.size(); ++i) {
      if (media[i] == u"HelpIndex" || tables->mediaTypes().count(media[i])) continue;
      // One option a medium the user defined, as long as there are some.
      if (Upper(media[i]).find(u"USERDEFINEDMEDIA") != std::u16string::npos && userMediaLeft > 0) {
        --userMediaLeft;
        continue;
      }
      helper->HideOption(u"MediaType", int32_t(i), 0, 0);
    }
    reapply(DMPUB_MEDIATYPE);
  }
}

void CJXPrintUI::RecordPosterState() {
  CJXFinishingTab* finishing = finishingPage_;
  IJXCoreUIHelper* helper = coreUIHelper_;
  if (!finishing) return;
  finishing->posterAvailable = treeView_.IsPosterPrintingAvailable();
  if (!finishing->posterAvailable || !helper) return;
  std::u16string poster;
  finishing->posterPrinting = Option(helper, u"JXPosterPrinting", &poster) && EqualNoCase(poster, u"TRUE") ? 1 : 0;
  int32_t index = -1;
  finishing->posterOption = helper->GetOptionIndex(u"JXPosterPrintingOption", &index, 0, 0) == kCoreOk &&
                                    index >= 0 && index <= 3
                                ? PosterOptionIndexToValue(index)
                                : 0;
}

// Once the queue is installed, an application's form choice wins over the
// tree's paper item, and settings that left the active shortcut say so.
void CJXPrintUI::SelectFormOfTheJob() {
  OEMCUIPPARAM* copy = commonUIParam_;
  IJXCoreUIHelper* helper = coreUIHelper_;
  if (!copy || !helper) return;
  OPTITEM* form = nullptr;
  if (copy->pPublicDM && copy->pPublicDM->dmFormName[0] &&
      helper->GetFeatureItem(FeatureIdArg(DMPUB_FORMNAME), &form, 0, 0) == kCoreOk && form) {
    char16_t name[CCHFORMNAME + 1] = {};
    std::memcpy(name, copy->pPublicDM->dmFormName, sizeof copy->pPublicDM->dmFormName);
    SelectOptItemParamByName(helper, form, name, 1);
  }
  // Before the quick-set engine has loaded the active quick set there is
  // nothing to compare with; an empty baseline would mark every job custom.
  if (commonUIExpanded_ && preSets_.HasActivePresetBaseline() &&
      preSets_.SettingsDifferFromActivePreset(commonUIExpanded_)) {
    JXBlock(CommonUIBlock(), kJXExpandedSize).SetU32(JXOffset::DiffersFromQuickSet, 1);
    treeView_.workingSettings().View().SetU32(JXOffset::DiffersFromQuickSet, 1);
  }
}

BOOL CJXPrintUI::DocumentTreeSetUp(POEMCUIPPARAM param) {
  OEMCUIPPARAM* copy = commonUIParam_;
  IJXCoreUIHelper* helper = coreUIHelper_;
  HANDLE printer = copy->hPrinter;
  if (!param->pOEMOptItems) {
    // First call: only the number of the plug-in's own items.
    param->cOEMOptItems = 3;
    copy->cOEMOptItems = 3;
    return TRUE;
  }
  LoadHelperXml();
  treeView_.SetPlatformParam(param);
  treeView_.SetCommonUIParam(copy);
  treeView_.SetCoreHelper(helper);
  preSets_.SetCoreHelper(helper);
  preSets_.SetCommonUIParam(copy);
  if (!CreateTabs()) return FALSE;
  treeView_.LoadDocumentTreeFeatures();
  DumpSelfTestFeatures(OEMCUIP_DOCPROP, copy);
  if (commonUIHelperEvents_) RunCommonUIPropHelperEvent(OEMCUIP_DOCPROP, helper);

  HideOptionsTheDeviceLacks();

  BYTE* block = CommonUIBlock();
  JXBlock view(block, block ? kJXExpandedSize : 0);
  if (block) treeView_.GetNoneTexts(view);
  preSets_.SetResourceModule(stringModule_);
  treeView_.SnapshotDriverItemSelections(1);

  // A user who cannot write the queue's printer data gets the restricted
  // paths (watermarks, per-user copies).
  restrictedUser_ = !CanWritePrinterData(printer);
  if (restrictedUser_ && copy->pPrinterName) {
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE full = nullptr;
    if (OpenPrinterW(copy->pPrinterName, &full, &all)) {
      restrictedUser_ = false;
      ClosePrinter(full);
    }
  }
  DocStepsDeviceState();
  if (helper) {
    // The plug-in's own orientation and page-order items replace the core's.
    for (uintptr_t id : {uintptr_t(1), uintptr_t(7), uintptr_t(17), uintptr_t(9)})
      helper->HideFeature(FeatureIdArg(id), 0, 0);
  }
  treeView_.InitializePrivateDevmodeDefaults();
  if (block && copy->pPublicDM) {
    view.SetI16(JXOffset::PaperSize, copy->pPublicDM->dmPaperSize);
    view.SetI16(JXOffset::PaperSize + 2, copy->pPublicDM->dmPaperLength);
    view.SetI16(JXOffset::PaperSize + 4, copy->pPublicDM->dmPaperWidth);
  }
  DocStepsQualityAndBins();
  // A hybrid-path queue printing monochrome says so to the directory.
  std::u16string colorMode;
  if (IsHybridPathSupported(printer) && Option(helper, u"JXColorMode", &colorMode) &&
      colorMode == u"MONOCHROME_MODE") {
    BYTE none = 0;
    SetPrinterDataExW(printer, u"DsDriver", u"printColor", REG_BINARY, &none, 1);
  }
  DocStepsSpoolAndPcl5();
  AddLayoutOptionItems();
  treeView_.HideInternalFeatures(&queueInfo_);
  treeView_.AttachHelpToTreeItems(&optionHelp_, 1);
  DocStepsColorAndQuality();
  // The ink items open their own dialogs through a push button.
  auto addPush = [&](const char16_t* feature, uint32_t titleId) {
    OPTITEM* item = nullptr;
    if (!helper || helper->GetFeatureItem(feature, &item, 0, 0) != kCoreOk || !item) return;
    auto* push = static_cast<EXTPUSH*>(treeView_.heapManager().Allocate(copy->hOEMHeap, sizeof(EXTPUSH)));
    auto* title = static_cast<char16_t*>(treeView_.heapManager().Allocate(copy->hOEMHeap, 256 * sizeof(char16_t)));
    if (!push || !title) return;
    if (LoadStringForUILanguage(stringModule_, titleId, title, 256) <= 0 || !title[0])
      std::memcpy(title, u"Change", sizeof(u"Change"));
    push->cbSize = WORD(sizeof(EXTPUSH));
    push->pTitle = title;
    item->pExtPush = push;
    item->Flags |= OPTIF_EXT_IS_EXTPUSH;
  };
  for (const char16_t* feature : {u"JXDryTimeOption", u"JXInkVolumeOption", u"JXOverSprayOption"})
    addPush(feature, 4637);
  addPush(u"JXPosterPrintingOptionSUI", 3324);
  // The mailbox bins of an optional output accessory (a print-contract
  // device reports its own bins).
  if (treeView_.GetPrintContractLevel(printer) != 2) ApplyMailboxOutputBin(0);
  // The media and bin lists are read as a conversion of the devmode.
  devmodeConversion_ = 1;
  StoreMediaNumbers();
  devmodeConversion_ = 0;
  std::u16string unused;
  if (Option(helper, u"JXHideManualFeed", &unused)) {
    std::vector<std::u16string> bins;
    if (Keywords(helper, u"InputBin", &bins))
      for (size_t i = 0; i < bins.size(); ++i)
        if (bins[i] == u"ManualFeed") helper->HideOption(u"InputBin", int32_t(i), 0, 0);
  }
  DocStepsTraysAndInstall();
  preSets_.AttachPrinter(printer);
  preSets_.LoadPresetPool();
  if (quesUpdateNow_) {
    // A device with a multiple-original unit collates itself.
    std::u16string replex;
    if (Option(helper, u"DeviceIsReplex", &replex)) {
      const bool installed = !EqualNoCase(replex, u"NOTINSTALLED");
      WriteDword(printer, u"IsReplexInstalled", installed ? 1 : 0);
      if (block) view.SetI16(JXOffset::Collate, installed ? 1 : 0);
      OPTITEM* collate = nullptr;
      if (helper->GetFeatureItem(FeatureIdArg(kFeatureIdCopiesCollate), &collate, 0, 0) == kCoreOk && collate) {
        if (installed) collate->Flags &= ~OPTIF_DISABLED;
        else collate->Flags |= OPTIF_DISABLED;
        collate->Flags |= OPTIF_CHANGED;
        helper->ApplyOptItemSelection(collate, collate->Sel, 1);
      }
      preSets_.SyncPresetCollate(xmlParser_);
    }
  }

  // A user who cannot write the queue's data, or who reaches it over the
  // network, works on the restricted watermark list.
  const bool restrictedWatermarks = restrictedUser_ || IsRemotePrinterConnection(printer);
  if (effectsPage_) {
    effectsPage_->SetResourceModule(stringModule_);
    effectsPage_->InitWatermarks(helper, restrictedWatermarks ? 1 : 0);
  }
  // A quick set names its watermark; the list the sheet shows says what it is.
  preSets_.SetWatermarkPool(effectsPage_ ? &effectsPage_->watermarkEditor() : nullptr);

  DocStepsBeforeAdministrator();
  const bool velmar = block && IsVelmarProcessing(block, kJXExpandedSize);
  std::u16string dmcExist;
  if (!ApplyVelmarConfiguration() && ReadDMCExistValue(printer, dmcExist)) {
    ApplyDMCSettingsToSheet(1);
    dmcConfig_.pdlType = treeView_.cachedPdlType();
    // What the administrator locked stays as configured.
    DisableLockedItems(helper, 1, kDocumentLockKey);
    treeView_.BroadcastReinitialize();
  }
  // Auto-configuration of a document sheet: only when the GPD asks for it.
  std::u16string autoConfig;
  if (Option(helper, u"AutoConfiguration", &autoConfig) && EqualNoCase(autoConfig, u"On")) {
    CBIDI* bidi = new (std::nothrow) CBIDI(GetXmlParser(), stringModule_);
    if (bidi) {
      bidi->SetPrinter(printer);
      bidi->SetPrinterName(Cut(copy->pPrinterName, 255).c_str());
      bidi->SetCommonUIParam(copy);
      bidi->SetCoreHelper(helper);
      bidi->AutoConfigure(0, 1);
      delete bidi;
    }
  }
  std::u16string docUI;
  shortcutsPageShown_ = Option(helper, u"JXDisplayDocUITab", &docUI) && EqualNoCase(docUI, u"TRUE") && xmlParser_ &&
                        xmlParser_->loaded;
  DocStepsAfterAutoConfig();
  if (block) LoadSettingsFromDevmode();
  // The poster state the Finishing page starts from. Its availability
  // depends on the job's spool path, known once the settings are loaded.
  RecordPosterState();
  DocStepsAfterLoad();
  DWORD installing = 2;  // neither state while the value cannot be read
  ReadDword(printer, u"InstallationComplete", &installing);
  if (installing == 1) {
    // The administrator's watermarks join the queue's list once, after an
    // installation; a restricted user cannot rewrite the queue's pool.
    watermarkDlg_.SetResourceModule(stringModule_);
    watermarkDlg_.BuildWatermarkList(helper, restrictedWatermarks ? 1 : 0, &dmcConfig_);
    RemoveLegacyWatermarkData(helper);
  }
  // The job owner is the user who opens the sheet.
  if (block) {
    std::u16string user;
    treeView_.GetCurrentUserName(user);
    JXBlock w = treeView_.workingSettings().View();
    if (w.U32(4144) == 0) w.SetText(JXOffset::JobStorageUserName, 257, Upper(Cut(user.c_str(), 255)));
  }
  DocStepsSnapshot();
  if (installing == 0 && shortcutsPageShown_ && block) SelectFormOfTheJob();
  DocStepsFinalSync();
  DocStepsPolicyUpdate();
  // An administrator's managed policies show in the sheet from the start.
  // The settings also keep the policy version they were made under: the
  // ResetDC hook applies the policies again only when that version is not
  // the store's.
  if (block) {
    treeView_.ApplyManagedPolicies();
    treeView_.ApplyDisableColorPolicy();
    treeView_.StoreManagedPolicyVersion();
  }
  if (!velmar) preSets_.Initialize(GetXmlParser(), &dmcConfig_, &treeView_.workingSettings(), &treeView_);
  // The tree's default options come from the factory quick set when the
  // quick-set engine has one.
  treeView_.SetFactoryOptionLookup([this](const char16_t* feature, std::u16string* option) {
    const PresetNode* factory = preSets_.FindFactoryDefaultsPreset();
    for (const PresetFeature* f = factory ? factory->features : nullptr; f; f = f->next)
      if (f->feature && f->option && EqualNoCase(f->feature, feature)) {
        *option = f->option;
        return true;
      }
    return false;
  });
  DocStepsQuickSets();
  OPTITEM* raw = nullptr;
  std::u16string rawOption;
  if (helper && helper->GetFeatureItem(u"JXEnableRAWSpooling", &raw, 0, 0) == kCoreOk && raw &&
      Option(helper, u"JXEnableRAWSpooling", &rawOption) && EqualNoCase(rawOption, u"FALSE"))
    helper->SetOptionByIndex(u"JXEnableRAWSpooling", raw->Sel ? 0 : 1, 0, 0);
  DocStepsSpooling();
  // A print-proof queue may keep the user to its proof page's settings.
  if (Option(helper, u"HidePPinRegForPirra", &unused) && IsPrintProofQueue(printer)) HideNativeUI();
  if (!devmodeHandler_->knownPdlType()) {
    DWORD pdl = 0;
    if (GetPdlType(printer, helper, &pdl)) devmodeHandler_->SetKnownPdlType(int32_t(pdl));
  }
  if (devmodeHandler_->knownPdlType() == int32_t(PDL_PS) && copy->pPublicDM)
    treeView_.workingSettings().View().SetI16(52, copy->pPublicDM->dmScale);
  return TRUE;
}

BOOL CJXPrintUI::DeviceTreeSetUp(POEMCUIPPARAM param) {
  OEMCUIPPARAM* copy = commonUIParam_;
  IJXCoreUIHelper* helper = coreUIHelper_;
  HANDLE printer = copy->hPrinter;
  treeView_.LoadDeviceTreeFeatures();
  if (!param->pOEMOptItems) {
    treeView_.SetCommonUIParam(copy);
    treeView_.SetCoreHelper(helper);
    preSets_.SetCommonUIParam(copy);
    preSets_.SetCoreHelper(helper);
    treeView_.SetPlatformParam(param);
    param->cOEMOptItems = 0;
    copy->cOEMOptItems = 0;
    return TRUE;
  }
  if (commonUIHelperEvents_) RunCommonUIPropHelperEvent(OEMCUIP_PRNPROP, helper);
  DumpSelfTestFeatures(OEMCUIP_PRNPROP, copy);
  const std::u16string printerName = Cut(copy->pPrinterName, 255);
  CBIDI* bidi = new (std::nothrow) CBIDI(GetXmlParser(), stringModule_);
  if (!bidi) return FALSE;
  treeView_.SetCommonUIParam(copy);
  treeView_.SetCoreHelper(helper);
  preSets_.SetCommonUIParam(copy);
  preSets_.SetCoreHelper(helper);
  DWORD installing = 0;
  ReadDword(printer, u"InstallationComplete", &installing);
  const bool justInstalled = installing == 1;
  if (!treeView_.knownPdlType()) {
    DWORD pdl = 0;
    if (GetPdlType(printer, helper, &pdl)) treeView_.SetKnownPdlType(int32_t(pdl));
  }
  treeView_.AttachHelpToTreeItems(&optionHelp_, 2);
  treeView_.PrepareDeviceSettingsTree();
  const DWORD autoMode = ReadAutoConfigurationMode(printer);
  OPTITEM* autoItem = nullptr;
  const bool hasAutoItem = helper && helper->GetFeatureItem(u"AutoConfiguration", &autoItem, 0, 0) == kCoreOk && autoItem;
  if ((autoMode == 2 || autoMode == 3) && hasAutoItem) {
    autoItem->Flags |= OPTIF_DISABLED;
    helper->ApplyOptItemSelection(autoItem, autoItem->Sel, 1);
  }
  LoadHelperXml();
  const int32_t portKind = PortKindOf(printer);
  bool skipToTrays = false;
  if (justInstalled) {
    bidi->SetCommonUIParam(copy);
    bidi->SetCoreHelper(helper);
    bidi->SetPrinter(printer);
    bidi->SetPrinterName(printerName.c_str());
    if (autoMode == 2 || autoMode == 3) {
      bidi->UpdateInputTrays(0);
      bidi->UpdateTrayCapacities(0);
      if (autoMode != 0) bidi->UpdateTrayCapacities(1);
      if (!IsQuessaPrinter(printer)) SetEACStatus(1, printer);
      skipToTrays = true;
    } else if (!printerName.empty() && InstallBidiComponentsForPrinter(printerName.c_str(), printer)) {
      bidi->OpenSession();
      if (IsAutoConfiguringPort(portKind)) {
        bidi->AutoConfigure(1, 1);
      } else {
        // The device cannot answer: every installable option goes back to
        // its default and the status says so.
        bidi->SetStatus(1);
        bidi->GetDeviceModelName(false, nullptr);
        bidi->ResetSerialNumber();
        bidi->ResetInkSettingsEnable();
        bidi->UpdateMemory(0);
        bidi->UpdateDuplexUnit(0);
        bidi->UpdateHardDisk(0);
        bidi->UpdatePaperHandlingDevices(0);
        bidi->UpdatePaperHandlingDeviceOptions(0);
        bidi->UpdateInputTrays(0);
        bidi->UpdateTrayCapacities(0);
        bidi->ResetUserMediaTypes();
        bidi->ResetOutputBinNames();
        bidi->UpdateReplexSetting(0);
        bidi->ResetCacGroupNameSupport();
      }
      SetEACStatus(DWORD(bidi->status()), printer);
      treeView_.ResetPrintContractLevel();
      treeView_.ClearModelName();
      bidi->CloseSession();
    }
  }
  if (!skipToTrays) {
    bidi->SetCommonUIParam(copy);
    bidi->SetCoreHelper(helper);
    bidi->SetPrinter(printer);
    bidi->SetPrinterName(printerName.c_str());
    std::u16string unused;
    if (hasAutoItem && !bidi->IsBidiComponentInstalled() && !Option(helper, u"JXEnableDeviceIDEAC", &unused)) {
      autoItem->Flags |= OPTIF_HIDE;
      helper->ApplyOptItemSelection(autoItem, autoItem->Sel, 1);
    }
    bidi->SetPdlType(treeView_.knownPdlType());
    bidi->HideInstallableOptionItems();
    bidi->ApplyInstallableOptions();
    // With the device's options in place: a device with the print contract
    // offers its contract accessories and punch units, any other device its
    // own, never both.
    treeView_.EnablePrintContractSpecificFeatures();
    if (justInstalled) treeView_.ApplyDMCSecurePrinting();
    if (installing == 1 && IsAutoConfiguringPort(portKind)) {
      BYTE* data = nullptr;
      DWORD size = 0, type = 0;
      if (!CJXUtility::ReadBidiCacheValue(printer, u"DevSetUpdate", &data, &size, &type)) SetEACStatus(3, printer);
      delete[] data;
    }
  }
  if (quesUpdateNow_ || !IsLocalPrinter(printer)) {
    treeView_.StoreCombinedMediaStatus();
    std::u16string report;
    if (Option(helper, u"JXReportPQToApplication", &report) && EqualNoCase(report, u"TRUE"))
      WriteDword(printer, u"ReportPQToApplication", 1);
  }
  if (IsAutoConfiguringPort(portKind) && (justInstalled || quesUpdateNow_)) DetectEarlyWarmUpSupport(helper, bidi);
  std::u16string unused;
  if (treeView_.knownPdlType() != int32_t(PDL_PS)) treeView_.FilterTrayPaperSizes();
  // The form-to-tray items: named as the device names its trays, showing
  // the trays it has with the forms recorded for them, and offering only
  // the forms the device can take.
  treeView_.ApplyTrayFormTable();
  treeView_.FilterDeviceTrayForms();
  if (treeView_.knownPdlType() != int32_t(PDL_PS) && Option(helper, u"JXHideManualFeed", &unused)) {
    DWORD trays = 0;
    ReadDword(printer, u"JXTrayCount", &trays);
    char16_t manual[256] = {};
    if (!LoadStringForUILanguage(stringModule_, 724, manual, 256) || !manual[0])
      std::memcpy(manual, u"Manual Feed", sizeof(u"Manual Feed"));
    for (DWORD i = 1; i <= trays && i < param->cDrvOptItems; ++i) {
      OPTITEM& item = param->pDrvOptItems[i];
      if (item.pOptType && item.pName && EqualNoCase(item.pName, manual)) {
        item.Flags |= OPTIF_HIDE;
        if (helper) helper->ApplyOptItemSelection(&item, item.Sel, 1);
      }
    }
  }
  // A cartridge configuration the device cannot report is not offered.
  OPTITEM* cartridge = nullptr;
  if (helper && helper->GetFeatureItem(u"JXConfigureCartridge", &cartridge, -1, 2) == kCoreOk && cartridge) {
    const int32_t answer = treeView_.UpdateCartridgeConfiguration(printerName.c_str());
    if (answer == -1 || answer == 0 || answer == 6 || answer == 7 || answer == 8) {
      cartridge->Flags |= OPTIF_DISABLED;
      helper->ApplyOptItemSelection(cartridge, cartridge->Sel, 2);
    }
  }
  // The device tree's callback and the record it reads.
  param->OEMCUIPCallback = reinterpret_cast<PVOID>(&CJXTreeView::DevicePropertyCallback);
  auto* data = static_cast<DeviceSheetUserData*>(
      copy->hOEMHeap ? HeapAlloc(copy->hOEMHeap, HEAP_ZERO_MEMORY, sizeof(DeviceSheetUserData)) : nullptr);
  if (data) {
    data->resourceModule = treeView_.resourceModule();
    const std::u16string help = Cut(queueInfo_.helpFile, 255);
    std::memcpy(data->text, help.c_str(), (help.size() + 1) * sizeof(char16_t));
    data->engine = &treeView_;
    data->ui = this;
    param->pOEMUserData = data;
  }
  std::u16string dmcExist;
  if (ReadDMCExistValue(printer, dmcExist)) {
    ApplyDMCSettingsToSheet(2);
    DisableLockedItems(helper, 1, kDeviceLockKey);
    ApplyDMCTrayInstallation(printer, installing);
  }
  treeView_.SnapshotDeviceSelectionsAfterInstall();
  delete bidi;
  return TRUE;
}

void CJXPrintUI::CommonUIEpilogue(POEMCUIPPARAM param) {
  OEMCUIPPARAM* copy = commonUIParam_;
  IJXCoreUIHelper* helper = coreUIHelper_;
  HANDLE printer = copy ? copy->hPrinter : nullptr;
  if (helper && treeView_.knownPdlType() == int32_t(PDL_PS)) {
    // The custom size stays out of the form list while it is not selectable.
    OPTITEM* custom = nullptr;
    std::vector<std::u16string> sizes;
    OPTITEM* form = nullptr;
    if (helper->GetFeatureItem(u"PostScriptCustomPageSize", &custom, 0, 0) == kCoreOk && custom && custom->Sel == 0 &&
        Keywords(helper, u"PageSize", &sizes) && !sizes.empty() && EqualNoCase(sizes.back(), u"CustomPageSize") &&
        helper->GetFeatureItem(FeatureIdArg(9), &form, 0, 0) == kCoreOk && form && form->pOptType &&
        form->pOptType->Count)
      form->pOptType->pOptParam[form->pOptType->Count - 1].Flags |= OPTPF_HIDE;
  }
  DWORD installing = 0;
  if (printer && ReadDword(printer, u"InstallationComplete", &installing) && installing == 1 && helper) {
    std::u16string text;
    if (Option(helper, u"VELMARSupported", &text)) {
      auto record = [&](const char16_t* file, std::initializer_list<const char16_t*> names) {
        char16_t* path = nullptr;
        if (GetDriverFilePath(printer, &path, file) && path) {
          const std::u16string p(path);
          if (p.size() <= 127)
            for (const char16_t* name : names) WriteText(printer, name, p);
        }
        delete[] path;
      };
      record(u"TOVSIB26.DLL", {u"ConvertTicketModule", u"ConvertTicketModule32"});
      record(u"TOVSIB02.DLL", {u"DMCModule32"});
    }
    if (Option(helper, u"JXConvertAPIVersionOverride", &text))
      WriteText(printer, u"JXConvertAPIVersionOverride", Cut(text.c_str(), 255));
    if (Option(helper, u"JXRegionalPenErrorRecovery", &text)) WriteDword(printer, u"JXRegionalPenErrorRecovery", 1);
    if (Option(helper, u"JXSupportRegionalPenQuery", &text)) {
      WriteDword(printer, u"JXSupportRegionalPenQuery", 1);
      const size_t at = text.find(u'_');
      if (at != std::u16string::npos) {
        DWORD digits = 0;
        for (size_t i = at + 1; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
          digits = digits * 10 + DWORD(text[i] - u'0');
        WriteDword(printer, u"JXDynCtrDigits", digits);
      }
      WriteDword(printer, u"JXPrintingLanguage", DWORD(treeView_.knownPdlType()));
    }
  }
  BYTE* block = CommonUIBlock();
  if (block && param && param->pOEMDM) {
    DevModeZLIB packer;
    packer.PackTo(static_cast<BYTE*>(param->pOEMDM), block);
  }
}

