// The features of the description file that never show as items of the
// Advanced tree: the ones a tab shows in its own controls, the ones that only
// carry data for the driver, those of other product classes and those of the
// interface edition that is not active. Run after every tree callback, so
// whatever a rule or the platform showed again is hidden before drawing.
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/jx_common.h"
#include "foundation/user_printer_settings.h"
#include "platform/text.h"
#include "ui/core/printer_queue_info.h"
#include "ui/features/feature.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/settings_fields.h"
#include "win32/spooler.h"

namespace {

constexpr uint32_t kDocument = 1;
constexpr uint32_t kPrinter = 2;
constexpr int kStandardClass = 0;
constexpr int kDedevClass = 1;
constexpr int kVerodClass = 2;
constexpr int kZozuvClass = 3;

}  // namespace

void CJXTreeView::HideInternalFeatures(PrinterQueueInfo* queue) {
  if (!coreHelper_) return;
  JXPrivateDevMode* privateDevmode = coreHelper_->GetPrivateDevMode();
  if (!privateDevmode) return;
  const JXBlock priv = privateDevmode->View();
  IJXCoreUIHelper* core = coreHelper_;
  const int32_t pdl = PdlType();
  const bool ps = pdl == PDL_PS;
  auto hide = [&](std::initializer_list<const char16_t*> features, uint32_t mode = kDocument) {
    for (const char16_t* f : features) core->HideFeature(f, -1, mode);
  };
  auto hideId = [&](std::initializer_list<uintptr_t> ids) {
    for (uintptr_t id : ids) core->HideFeature(FeatureIdArg(id), -1, 0);
  };
  auto bridge = [&](const char16_t* feature) {
    SyncControlWithFeature(0, feature, nullptr, nullptr, nullptr, 0, 0, 0, nullptr);
  };

  // 1, 2: the simplified interface; the pages-per-sheet item is only hidden.
  const bool simplified = ReadOption(u"JXSimplifiedUI", nullptr);
  OPTITEM* nup = nullptr;
  if (GetCoreItemByDMPubID(core, kFeatureIdNup, -1, &nup) == kCoreOk && nup) nup->Flags = OPTIF_HIDE;

  // 3: features the tabs show.
  SyncControlWithFeature(kFeatureIdPrintQuality, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, nullptr);
  for (const char16_t* f :
       {u"PrintQualityGroup", u"PrintQuality", u"PrintFinish", u"JXXMLFileUsed", u"JXPrintPreview", u"JXScaleToPaper",
        u"JXMarginType", u"JXLayoutType", u"JXPrintWithMargins", u"JXBorderless", u"JXCenterOnPage",
        u"JXPhysicalOrientation", ps ? u"JCLEconomode" : u"Economode", u"OHTInterleave"})
    bridge(f);
  hide({u"CNOffset"});

  // 5: output-bin and finishing families of the other product classes.
  const int32_t productClass = GetProductClass();
  switch (productClass) {
    case kDedevClass:
      hide({u"OutputBin"});
      bridge(u"OutputProfile");
      if (ps)
        hide({u"CNOutput", u"JCLVKSOutputBin"});
      else
        hide({u"VKSOutputBin"});
      break;
    case kVerodClass:
      hide({u"OutputBin"});
      if (ps)
        hide({u"JCLSHOutputBin", u"CNOutput", u"JCLSHPunching", u"JCLSHFolding"});
      else
        hide({u"SHOutputBin", u"SHPunching", u"SHFolding"});
      break;
    case kZozuvClass:
      hide({u"OutputBin"});
      if (ps)
        hide({u"JCLVKSOutputBin", u"JCLSHOutputBin", u"JCLSHPunching", u"JCLSHFolding"});
      else
        hide({u"VKSOutputBin", u"SHOutputBin", u"SHPunching", u"SHFolding"});
      break;
    default:
      if (ps)
        hide({u"JCLVKSOutputBin", u"JCLSHOutputBin", u"CNOutput", u"JCLSHPunching", u"JCLSHFolding"});
      else
        hide({u"VKSOutputBin", u"SHOutputBin", u"SHPunching", u"SHFolding"});
      break;
  }

  // 6: what the Finishing and Output tabs show for the active class.
  const char16_t* outputBin = productClass == kDedevClass   ? (ps ? u"JCLSHOutputBin" : u"SHOutputBin")
                              : productClass == kVerodClass ? (ps ? u"JCLVKSOutputBin" : u"VKSOutputBin")
                              : productClass == kZozuvClass ? u"CNOutput"
                                                            : u"OutputBin";
  bridge(outputBin);
  bridge(productClass == kZozuvClass ? u"StapleLocation" : (ps ? u"StapleLocation" : u"Stapling"));
  bridge(productClass == kDedevClass   ? (ps ? u"JCLSHPunching" : u"SHPunching")
         : productClass == kZozuvClass ? u"CNPunching"
                                       : u"Punching");
  const char16_t* folding = productClass == kDedevClass   ? (ps ? u"JCLSHFolding" : u"SHFolding")
                            : productClass == kVerodClass ? u"PCFolding"
                            : productClass == kZozuvClass ? u"CNFolding"
                            : GetPrintContractLevel(Printer()) == 2 ? u"PCFolding"
                                                                    : u"Folding";
  if (HasAccessoriesWithoutPrintContract(core, 0)) folding = u"PCFolding";
  bridge(folding);
  for (const char16_t* f : {u"PCFolding", u"JXEmulateRavelinMargins", u"JXSymmetricMargins", u"JXAutoDuplexScaling"})
    bridge(f);

  // 7, 8, 9: driver data and the features of the other interface edition.
  hide({u"ColorMode", u"JXOrientRotate180", u"JXOrientation", u"JXDriverData", u"JXTransverse", u"DeviceResolution",
        u"JXAutoEnhance", u"JXPhotoFix", u"EMFSpoolingforPLSwoReplex"});
  if (simplified) {
    hideId({11, 10, 3});
    hide({u"ManualDuplex"}, kPrinter);
  } else {
    hide({u"JXMirrorPrint", u"JXQuietPrinting", u"JXMinimizeMargins", u"JXPosterPrintingOptionSUI"});
  }
  if (priv.U32(treefield::kSpoolPath) == 1) hide({u"JXMinimizeMargins", u"JXPosterPrintingOptionSUI"});

  // 10: the PostScript tree's own colour item, by its place among the plain items.
  if (ps) {
    MirrorPortRecord port;
    if (queue) {
      std::char_traits<char16_t>::copy(port.portName, queue->portName, 255);
      std::char_traits<char16_t>::copy(port.printProcessorFile, queue->printProcessorFile, 255);
      port.attributes = queue->attributes;
    }
    const int32_t position = GetMirrorItemPosition(port);
    if (position >= 1) core->HideFeature(FeatureIdArg(0), position - 1, 0);
    hide({u"JCLSHFrontCoverInsertion", u"JCLSHBackCoverInsertion"});
  }

  // 11 .. 13: colour management, covers, sliders, fold details.
  hide({u"JXCMYK", u"JXRGB", u"OutputProfile", u"JXBlackPoint", u"JXZQDColorMgmt", u"JXPantone", u"JXCyanBrightness",
        u"JXMagentaBrightness", u"JXYellowBrightness", u"JXBlackBrightness", u"SHFrontCoverInsertion",
        u"SHBackCoverInsertion", u"JXDriverData"});
  if (ps)
    hide({u"JCLJXDryTime", u"JCLJXInkVolume"});
  else
    hide({u"JXDryTime", u"JXInkVolume", u"JXOverSpray"});
  hide({u"FaceControl", u"JXImageShiftVexlin", u"JXAmbrelFoldAdjustments", u"FoldInward", u"FoldReverseOpening",
        u"FoldReverseStackOrder", u"FoldCreaseOnly"});

  // 14 .. 16: colour-management items of print-proof and monochrome queues.
  HANDLE printer = Printer();
  DWORD proof = 0;
  if (printer && GetPrinterDataDword(printer, u"JXPrintProof", &proof) == ERROR_SUCCESS && proof == 1)
    hideId({11, 10, 3});
  DWORD type = 0, needed = 0;
  BYTE probe[64] = {};
  const bool hybrid = printer && GetPrinterDataW(printer, const_cast<LPWSTR>(u"HybridPathSupported"), &type, probe,
                                                 sizeof probe, &needed) == ERROR_SUCCESS;
  std::u16string option;
  if (hybrid && ReadOption(u"JXColorMode", &option) && platform::EqualsNoCase(option.c_str(), u"MONOCHROME_MODE"))
    hideId({11, 10});
  std::vector<std::u16string> spaces;
  if (OptionKeywords(u"JXInputColorSpace", &spaces))
    for (const auto& s : spaces)
      if (platform::EqualsNoCase(s.c_str(), u"ICM")) {
        hideId({11, 10});
        break;
      }

  // 17, 18: constraints data, image shift and the service links.
  hide({u"JXPaperSizeALMConstraints"});
  bridge(u"JXImageShift");
  hide({u"JXTarvix_Onlinediagnostictools", u"JXTarvix_Supportandtroubleshooting", u"JXTarvix_Productmanuals",
        u"JXTarvix_Checkfordriverupdates", u"JXTarvix_Colorprintingaccessusage", u"JXTarvix_Ordersupplies",
        u"JXTarvix_Showmehow", u"JXTarvix_Jxprintingknowledgecenter", u"PSServices_DeviceandSuppliesStatus",
        u"PSServices_Printcolorusagejoblog", u"PSServices_LaunchEmbeddedWebServer", u"PSServices_StatusofMyPrinter",
        u"PSServices_StatusofMyPrinterMediaInk", u"PSServices_AccessUserDocumentation", u"JXCustomDUplexableRange",
        u"JXReverseOrderForFold_Stitch"});

  // 19: the PostScript duplicates of tab features.
  if (ps) {
    hideId({2});
    core->HideOption(FeatureIdArg(kFeatureIdOrientation), 2, -1, 0);
    bridge(u"CMYKInks");
    hide({u"JCLQuickel", u"JCLPrintQuality", u"JXColorAsGray"});
  }
  hide({u"Quickel", u"DisplayDPI", u"JXLpiSelection", u"JXStaplingOpposed", u"JXStraightPaperPath",
        u"JXVersionString", u"JXTilingSelection", u"JXPrintInSepia"});
  bridge(ps ? u"JCLJXPrintInGrayScale" : u"JXPrintInGrayScale");
  hide({u"JXNeutralGrays"});

  // 21: the standard items the tabs own.
  hideId({kFeatureIdDefaultSource});
  if (core->HideFeature(FeatureIdArg(kFeatureIdMediaType), -1, 0) == kCoreOk) mediaTypeHidden_ = 1;
  hideId({15, 14, kFeatureIdColor});

  // 22 .. 30: data-only features.
  hide({u"JRConstraints", u"JRHDInstalled", u"JRHDNotInstalled", u"JXTintora", u"JXPrintQuality",
        u"JXManualDuplexDialogItems", u"JXManualFeedOrientation", u"JXOutputBinOrientation", u"Punching", u"Folding",
        u"CNPunching", u"CNFolding", u"JXPaperSizeDuplexConstraints", u"JXMediaTypeDuplexConstraints",
        u"JXBorderLessAutoFit", u"JXBorderLessPhoto", u"JXCovers", u"Front_Cover_from_Feeder_InputBin",
        u"Front_Cover_InputBin", u"Back_Cover_from_Feeder_InputBin", u"Back_Cover_InputBin", u"First_Page_State",
        u"Other_Pages_State", u"Last_Page_State", u"Front_Cover_from_Feeder_ChkBox", u"Front_Cover_ChkBox",
        u"Back_Cover_ChkBox", u"Back_Cover_from_Feeder_ChkBox"});
  if (ps)
    hide({u"JCLJXPrintOnBothSidesManually"});
  else
    hide({u"JXPrintOnBothSidesManually", u"EnhancedPCL5Enable"});
  for (const char16_t* f : {u"JXPosterPrinting", u"JXPosterPrintingOption", u"JXMediaTypeTreeviewPopup"}) bridge(f);
  hide({u"JXQJVMargins", u"JXSendPJLUsageCmd", u"PQDPI"});
  bridge(u"JXDuplicateJobNameOverride");
  bridge(u"JXDuplicateJobNameOverride");
  hide({u"JXRedEyeReduction", u"JXSmartFocus", u"JXSharpness", u"JXDigitalFlash", u"JXContrast", u"JXSmoothing",
        u"JXDigitalImaging", u"JXInputColorSpace", u"JXIntent", u"JXInstalledPrintCartridges",
        u"JXAdvancedColorSetting", u"JXICCProfileName"});
  if (!(IsDuplexUnitAvailable(0, nullptr) && priv.U32(treefield::kSpoolPath) == 3)) hide({u"AlternateLetterHead"});
  hide({u"PostScriptCustomPageSize", u"JXDisplayPrintingHelp"});
  hide({u"JXCleaningFilesData", u"PSServicesOption"}, kPrinter);
  hide({u"JXMaximumDetail", u"JXOptimizeFor"});
  bridge(u"JXPSAutoScaling");
  bridge(u"JXPSDocumentOptions");
  hide({u"JXReportSymmetricMargins", u"JXDocPropResourceData", u"RGBColor", u"JXTarvix", u"JXColorOptions",
        u"JXColorMgmt"});
  if (priv.U32(treefield::kColorModeIndex) == 2 && priv.U32(JXOffset::ColorItemValue) == 2) hide({u"ColorMode"});
  hide({u"JXUseAutoDuplexUnit", u"JXAccountingTabDisplay", u"JXEmulatedPrinters", u"JXColorMgmtOptions",
        u"JXPaperSizeTreeviewPopup", u"JXPageExceptions", u"JXZQDPQSettings", u"JXMorePasses", u"JXMaximumDetail",
        u"JXZQDGlossEnhancer", u"StandardPrintQuality", u"JXRemoveMarginsBetweenPages", u"JXPhotoFixLaser",
        u"JXJPEGReduction", u"JXBestGloss", u"JCLJXBestGloss", u"JXEnableRAWSpooling", u"EMFSpoolingforPLSwoReplex",
        u"JXEnableFennalCompression", u"MaxStripHeight", u"JXGetByteAlignedValueForWidth", u"Inkvara",
        u"JXManualDuplexFirstHalfRotate", u"PaperSizeDefaultForLocale"});
  if (ps)
    hide({u"JCLSaturation", u"JCLDryTime", u"JCLBlackInkSpread"});
  else
    hide({u"Saturation", u"DryTime", u"BlackInkSpread"});
  hide({u"EdgeToEdge_PC", u"ColorEconomodeSupported"});
  hide({PdlType() == PDL_PS ? u"JCLJXInkPdlGrayScale" : u"JXInkPdlGrayScale"});

  // 32: the grayscale item never offers its "FALSE" option.
  OPTITEM* gray = nullptr;
  if (core->GetFeatureItem(u"JXPrintInGrayScale", &gray, -1, 0) == kCoreOk && gray && gray->pOptType) {
    for (WORD i = 0; i < gray->pOptType->Count; ++i) {
      const char16_t* text = gray->pOptType->pOptParam[i].pData;
      if (!text || reinterpret_cast<uintptr_t>(text) < 0x10000) continue;
      char16_t* keyword = nullptr;
      const bool isFalse = SelectCoreOptionByName(core, u"JXPrintInGrayScale", text, &keyword) == kCoreOk &&
                           keyword && platform::EqualsNoCase(keyword, u"FALSE");
      delete[] keyword;
      if (isFalse) {
        gray->pOptType->pOptParam[i].Flags |= OPTPF_HIDE;
        break;
      }
    }
  }

  // 33: each tree feature re-applies its own visibility.
  for (Feature* feature : treeFeatures_) {
    if (!feature) continue;
    NOTIFICATION n;
    n.treeView = this;
    n.message = 98;
    n.settings = &workingSettings();
    feature->HandleNotification(&n);
  }
}
