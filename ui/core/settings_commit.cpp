// The commit of the document sheet: the working settings the tabs edited go
// back into the job settings block, section by section, and the packed
// result into the sheet's DEVMODE.
#include <cstring>
#include <string>

#include "foundation/jx_common.h"
#include "foundation/process_markers.h"
#include "foundation/vorla_app_flags.h"
#include "settings/devmode/devmode_sections.h"
#include "settings/devmode/private_devmode.h"
#include "ui/core/jx_print_ui.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/system.h"

namespace {

constexpr size_t kJobStorageUserChars = 257;
// The JobPath value for which ApplySettingsToDevmode commits the effects section.
constexpr DWORD kSpoolThroughOwnProcessor = 3;

// Relative to HKEY_CURRENT_USER. The trailing backslash lets the GUID text be appended directly.
constexpr const char16_t* kUserRoot = u"Software\\Morvane-Tessaly\\";

// One call is enough because the DWORD is its own buffer: longer data fails with ERROR_MORE_DATA,
// and shorter data is caught by the size check. On failure value stays untouched, so a caller's
// zero default stands.
bool ReadDword(HANDLE printer, const char16_t* key, const char16_t* name, DWORD* value) {
  DWORD type = 0, needed = 0, v = 0;
  const DWORD rc = key ? GetPrinterDataExW(printer, key, name, &type, reinterpret_cast<LPBYTE>(&v), sizeof v, &needed)
                       : GetPrinterDataW(printer, name, &type, reinterpret_cast<LPBYTE>(&v), sizeof v, &needed);
  if (!printer || rc != ERROR_SUCCESS || needed != sizeof v) return false;
  if (value) *value = v;
  return true;
}

// The restricted user's GUID text, when the queue has one; the user's key is
// the vendor's key below HKCU with that name.
bool RestrictedUserGuid(HANDLE printer, std::u16string* key) {
  // A braced GUID text is 38 characters; with its terminator it needs 78
  // bytes, so the buffer leaves room for both.
  char16_t guid[40] = {};
  DWORD type = 0, needed = 0;
  if (!printer || GetPrinterDataExW(printer, u"JXPresetRoot", u"JXRestrictedUserGuid", &type,
                                    reinterpret_cast<LPBYTE>(guid), sizeof guid - sizeof(char16_t), &needed) !=
                      ERROR_SUCCESS ||
      !guid[0])
    return false;
  // The call may fill 78 of the 80 bytes, which is 39 characters. Cutting at index 38 keeps a full
  // GUID and ends the text even if the stored data had no terminator.
  guid[38] = 0;
  *key = guid;
  return true;
}

// HKEY_CURRENT_USER depends on the account a process runs under, so the callers skip their
// per-user registry writes when this is true.
bool InSpoolerProcess() {
  CVorlaAppFlags flags;
  return flags.IsSpoolerProcess();
}

// Changes only a to z, independent of locale, which is enough for comparing with fixed ASCII
// keywords.
std::u16string Upper(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
  return s;
}

// A label in its 35-character field: at most 34 characters, and a single
// blank after a label that leaves room for it.
std::u16string FitLabel(std::u16string label) {
  // With 35 units, a 40-character label is cut to 34 and gets no blank, one of 33 grows to 34, and
  // "User Name:" goes from 10 to 11.
  if (label.size() > JXOffset::JobTextUnits - 1) label.resize(JXOffset::JobTextUnits - 1);
  if (label.size() <= JXOffset::JobTextUnits - 2) label += u' ';
  return label;
}

}  // namespace

// Every section commit except the job storage one calls this, so the name follows the working
// settings even when CommitJobStorageSettings is not run.
void CJXPrintUI::KeepJobStorageUserName() {
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  JXPrivateDevMode* job = helper ? helper->GetPrivateDevMode() : nullptr;
  if (!job) return;
  JXBlock j = job->View();
  // A job that stores itself keeps the name it was given.
  if (j.U32(JXOffset::JobStorage) && IsJobStorageActive(j.Data(), j.Size())) return;
  const JXBlock w = treeView_.workingSettings().View();
  j.CopyTextFrom(JXOffset::JobStorageUserName, kJobStorageUserChars, w, JXOffset::JobStorageUserName,
                 kJobStorageUserChars - 1);
}

// Like the other section commits, this uses the helper and its private block unchecked.
// ApplySettingsToDevmode tests both before it calls any of them, and a new caller must do the
// same.
void CJXPrintUI::CommitPaperSourceSettings() {
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  BYTE* j = helper->GetPrivateDevMode()->Data();
  const DEVMODEW* p = helper->GetDevMode();
  const BYTE* w = treeView_.workingSettings().Data();
  RestorePaperSourceSection(j, p, w);
  RestorePageExceptionsSection(j, p, w);
  RestoreTabSheetsSection(j, p, w);
  KeepJobStorageUserName();
  // Copied raw after the section restores, so the working values replace whatever those left in
  // these 12 bytes.
  std::memcpy(j + JXOffset::HeaderOverrides, w + JXOffset::HeaderOverrides, 12);
}

void CJXPrintUI::CommitLayoutSettings() {
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  BYTE* j = helper->GetPrivateDevMode()->Data();
  const DEVMODEW* p = helper->GetDevMode();
  const BYTE* w = treeView_.workingSettings().Data();
  RestoreDevModeMirrorSection(j, p, w);
  // Without a DEVMODE only the pages-per-sheet restore is skipped; the error is left in the
  // last-error value and the commit carries on.
  if (!p) SetLastError(ERROR_INVALID_DATA);
  else RestorePagesPerSheetSection(j, p, w);
  DWORD quessa = 0;
  // A value that is missing, unreadable or zero takes the plain loading path.
  if (ReadDword(helper->GetPrinterHandle(), nullptr, u"QuessaPrinter", &quessa) && quessa)
    treeView_.LoadManualFeedOrientationFromModel();
  else
    treeView_.LoadManualFeedOrientation();
  KeepJobStorageUserName();
}

void CJXPrintUI::CommitEffectsSettings() {
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  BYTE* j = helper->GetPrivateDevMode()->Data();
  const DEVMODEW* p = helper->GetDevMode();
  JXConstBlock w = treeView_.workingSettings().View();
  // The language comes from the job block but the scale from the working settings. At 100 percent
  // there is nothing to scale, so the item is left alone.
  if (JXConstBlock(j, kJXExpandedSize).U32(JXOffset::PdlType) == PDL_PS && w.I16(JXOffset::Percentage) != 100) {
    // A scaled PostScript job needs the core's scaling item back.
    OPTITEM* scale = nullptr;
    // Only an item that exists and is hidden is touched. All its flags are cleared, not just
    // OPTIF_HIDE, and its present selection is then applied again.
    if (helper->GetFeatureItem(FeatureIdArg(2), &scale, 0, 0) == kCoreOk && scale && (scale->Flags & OPTIF_HIDE)) {
      scale->Flags = 0;
      helper->ApplyOptItemSelection(scale, scale->Sel, 1);
    }
  }
  RestoreEffectsSection(j, p, w.Data());
  KeepJobStorageUserName();
}

void CJXPrintUI::CommitJobStorageSettings() {
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  BYTE* j = helper->GetPrivateDevMode()->Data();
  const DEVMODEW* p = helper->GetDevMode();
  const JXConstBlock w = treeView_.workingSettings().View();
  // A missing DEVMODE skips the section restore but not the registry write below, which needs only
  // the working settings.
  if (!p) SetLastError(ERROR_INVALID_DATA);
  else RestoreJobStorageSection(j, p, w.Data());
  std::u16string key;
  if (!InSpoolerProcess() && RestrictedUserGuid(helper->GetPrinterHandle(), &key)) {
    // Any non-zero PinRequired is stored as 1, so the registry value is a plain 0 or 1.
    const DWORD show = w.U32(JXOffset::PinRequired) ? 1 : 0;
    WriteRestrictedUserValue(key.c_str(), u"ShowJobStorageDlg", reinterpret_cast<const BYTE*>(&show), sizeof show);
  }
}

void CJXPrintUI::CommitColorSettings() {
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  BYTE* j = helper->GetPrivateDevMode()->Data();
  const DEVMODEW* p = helper->GetDevMode();
  RestoreColorSection(j, p, treeView_.workingSettings().Data());
  KeepJobStorageUserName();
  // Viewed after RestoreColorSection, so the grayscale flag is the one just committed and the core
  // options below agree with the job.
  const JXConstBlock job(j, kJXExpandedSize);
  const bool gray = job.U32(JXOffset::PrintInGrayscale) != 0;
  SelectCoreItemByDMPubID(helper, 6, 0, gray ? 0 : 1);
  // The indexes run in opposite directions: a gray job selects 0 for ColorMode but 1 for
  // JXColorAsGray and for the grayscale feature, and a colour job the reverse.
  helper->SetOptionByIndex(u"ColorMode", gray ? 0 : 1, -1, 1);
  helper->SetOptionByIndex(u"JXColorAsGray", gray ? 1 : 0, -1, 1);
  const char16_t* grayFeature = job.U32(JXOffset::PdlType) == PDL_PS ? u"JCLJXPrintInGrayScale" : u"JXPrintInGrayScale";
  helper->SetOptionByIndex(grayFeature, gray ? 1 : 0, -1, 1);
}

void CJXPrintUI::CommitShortcutSettings() {
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  BYTE* j = helper->GetPrivateDevMode()->Data();
  const DEVMODEW* p = helper->GetDevMode();
  JXBlock w = treeView_.workingSettings().View();
  // The name is changed in the working settings before they are handed to RestorePrivateSection10;
  // done later, the restore would see the old name.
  if (w.U32(JXOffset::DiffersFromQuickSet)) {
    char16_t name[256] = {};
    // A failed load and an empty string both fall back to the English text.
    if (LoadStringForUILanguage(stringModule_, 4265, name, 256) <= 0 || !name[0])
      w.SetText(JXOffset::ShortcutName, 256, u"Custom Print Settings");
    else
      w.SetText(JXOffset::ShortcutName, 256, name);
  }
  if (!p) SetLastError(ERROR_INVALID_DATA);
  else RestorePrivateSection10(j, p, w.Data());
  KeepJobStorageUserName();
}

void CJXPrintUI::StoreRestrictedUserSettingsCopy(const JXPrivateDevMode& settings) {
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  std::u16string key;
  if (!helper || InSpoolerProcess() || !RestrictedUserGuid(helper->GetPrinterHandle(), &key)) return;
  // The copy lives in the user's registry: no secret of the job goes there.
  JXPrivateDevMode copy(settings.Data(), JXPrivateDevMode::Size());
  JXBlock view = copy.View();
  ClearJXSecretFields(view);
  WriteRestrictedUserValue(key.c_str(), u"xl", copy.Data(), DWORD(JXPrivateDevMode::Size()));
}

void CJXPrintUI::StoreRestrictedUserPrintQualityGroup(const char16_t* option) {
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  std::u16string key;
  if (!helper || !option || InSpoolerProcess() || !RestrictedUserGuid(helper->GetPrinterHandle(), &key)) return;
  HKEY handle = nullptr;
  const std::u16string path = std::u16string(kUserRoot) + key;
  // Creates the user's key if it is absent and opens it otherwise. If that fails, the option is
  // silently not stored.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr) !=
      ERROR_SUCCESS)
    return;
  const std::u16string text(option);
  // The byte count includes the terminator, as REG_SZ data should: a four-letter option takes (4 +
  // 1) * 2 = 10 bytes. The result is not checked, and the key is closed either way.
  RegSetValueExW(handle, u"xlpq", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 DWORD((text.size() + 1) * sizeof(char16_t)));
  RegCloseKey(handle);
}

// The export comes second so that it follows the committed state. It also runs when
// ApplySettingsToDevmode returned early, since that method reports no result.
void CJXPrintUI::CommitDocumentSettings() {
  ApplySettingsToDevmode();
  ExportDMCSettings(u"Printing/");
}

// Runs the whole commit in a fixed order: paper size first, then the sections from the working
// settings into the job block, then single fields, and last the packing into the sheet. Several
// conditions read the job block after earlier steps have updated it, so moving a step can change
// which later ones run.
void CJXPrintUI::ApplySettingsToDevmode() {
  if (!commonUIParam_) return;
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  if (!helper) return;
  JXPrivateDevMode* jobBlock = helper->GetPrivateDevMode();
  DEVMODEW* p = helper->GetDevMode();
  JXPrivateDevMode& working = treeView_.workingSettings();
  JXBlock w = working.View();
  HANDLE printer = helper->GetPrinterHandle();
  // The job block is indispensable, whereas a null DEVMODE is allowed: the steps that need one
  // test p themselves.
  if (!jobBlock) {
    SetLastError(ERROR_INVALID_DATA);
    return;
  }
  JXBlock j = jobBlock->View();
  j.SetText(JXOffset::HelpPath, 256, std::u16string(queueInfo_.helpFile).substr(0, 254));
  if (p) {
    int32_t width = 0, length = 0;
    // If the lookup fails, the DEVMODE and both blocks keep the dimensions they had.
    if (treeView_.GetPaperSizeDimensions(p->dmPaperSize, &width, &length, &queueInfo_, helper)) {
      p->dmPaperWidth = SHORT(width);
      p->dmPaperLength = SHORT(length);
      // Both blocks get the new size, so that the working settings used by the restores below
      // agree with the DEVMODE. The three 16-bit fields lie in the order size, length, width.
      for (JXBlock* b : {&j, &w}) {
        b->SetI16(JXOffset::PaperSize, p->dmPaperSize);
        b->SetI16(JXOffset::PaperSize + 2, p->dmPaperLength);
        b->SetI16(JXOffset::PaperSize + 4, p->dmPaperWidth);
      }
    }
  }
  j.SetI32(JXOffset::SettingsNameId, w.I32(JXOffset::SettingsNameId));
  CommitPaperSourceSettings();
  CommitLayoutSettings();
  if (j.U32(JXOffset::JobPath) == kSpoolThroughOwnProcessor) CommitEffectsSettings();
  RestorePrivateSection04(j.MutableData(), p, w.Data());
  DWORD passwordType = 0;
  // The result can be ignored: after a failed read the type is still 0, which matches none of the
  // values tested below.
  ReadDword(printer, u"PrinterDriverData\\BidiCache", u"PC_ENCRYPTION_PASSWORD_TYPE", &passwordType);
  // One reason is enough: active job storage, a storage selection in the job, or one of the four
  // password types. JobStorage being non-zero does not suffice by itself; IsJobStorageActive must
  // agree.
  if ((j.U32(JXOffset::JobStorage) && IsJobStorageActive(j.Data(), j.Size())) ||
      j.U32(JXOffset::JobStorageSelection) || passwordType == 2 || passwordType == 3 || passwordType == 6 || passwordType == 7)
    CommitJobStorageSettings();
  // The colour section is committed only for a queue that prints colour, by
  // the one rule the render plug-in follows too: a monochrome queue keeps its
  // grey job whatever kind of queue it is.
  if (treeView_.IsColorDevice()) CommitColorSettings();

  // The separator page carries the user's name and the labels of its lines.
  std::u16string separator;
  {
    char16_t* text = nullptr;
    if (helper->GetOption(u"JXJobSeparatorPage", &text, 0, 0) == kCoreOk && text) separator = text;
    // The helper's text is freed here even when the call failed; separator already holds its own
    // copy.
    delete[] text;
  }
  // Upper-casing makes "NotInstalled" and "False" count as off in any letter case. No text at all
  // counts as off too.
  const bool separatorOn = !separator.empty() && Upper(separator) != u"NOTINSTALLED" && Upper(separator) != u"FALSE";
  if (!separatorOn) {
    w.SetU32(JXOffset::SeparatorPageKind, 0);
  } else {
    DWORD chars = 0;
    // Asks for the length only. If that leaves chars at 0, the second call is skipped and the user
    // text stays as it was.
    GetUserNameW(nullptr, &chars);
    std::u16string user(size_t(chars) * 2 + 1, u'\0');
    DWORD size = DWORD(user.size());
    if (chars && GetUserNameW(user.data(), &size)) {
      // The buffer is larger than the name, so it is cut at the first zero; otherwise the padding
      // zeros would count as part of the string.
      user.resize(std::char_traits<char16_t>::length(user.c_str()));
      w.SetText(JXOffset::JobUserText, 256, user.substr(0, 254));
    }
    const struct {
      uint32_t id;
      const char16_t* english;
    } labels[] = {{844, u"User Name:"}, {6298, u"File Name:"}, {6299, u"Application Name:"}, {5203, u"Time:"},
                  {5202, u"Date:"}};
    // The bound must match the number of entries in labels, and their order decides which line of
    // the page each label lands on.
    for (size_t i = 0; i < 5; ++i) {
      char16_t text[256] = {};
      const bool loaded = LoadStringForUILanguage(treeView_.resourceModule(), labels[i].id, text, 256) > 0 && text[0];
      // Offsets are in bytes while the field length is in characters: with 35 units a field spans
      // 70 bytes, so the third label starts 140 bytes in.
      w.SetText(JXOffset::JobTexts + i * JXOffset::JobTextUnits * 2, JXOffset::JobTextUnits,
                FitLabel(loaded ? text : labels[i].english));
    }
    // A retention mode rules out flag 0x10. Only that bit is dropped, so 0x13 becomes 0x03.
    if ((w.U32(JXOffset::SeparatorPageFlags) & 0x10) && w.U32(JXOffset::JobRetentionMode))
      w.SetU32(JXOffset::SeparatorPageFlags, w.U32(JXOffset::SeparatorPageFlags) & ~0x10u);
  }
  // Runs for both outcomes and must follow them, because the separator values were just changed in
  // the working settings it is given.
  RestorePrivateSection08(j.MutableData(), p, w.Data());

  // The product class decides which test looks for output accessories; sections 14 and 17 are
  // restored only when that test finds some.
  const int32_t productClass = treeView_.GetProductClass();
  bool accessories = false;
  if (productClass == kProductDedev || productClass == kProductZozuv)
    accessories = CJXUtility::HasFamilyAccessoryOutputBins(helper, productClass);
  else if (productClass == kProductVerod)
    accessories = CJXUtility::HasPrintContractOutputUnits(helper);
  else
    accessories = treeView_.HasStandardOutputAccessories(helper, productClass);
  if (accessories) {
    RestorePrivateSection14(j.MutableData(), p, w.Data());
    RestorePrivateSection17(j.MutableData(), p, w.Data());
  }
  if (CJXUtility::HasAccountingTabKeyword(helper)) RestorePrivateSection11(j.MutableData(), p, w.Data());
  if (treeView_.IsEmbeddedJobAccountingInstalled()) {
    if (!p) SetLastError(ERROR_INVALID_DATA);
    else RestorePrivateSection07(j.MutableData(), p, w.Data());
  }
  // Only the exact value 1 counts, and it is read from the job block, after the restores above.
  if (j.U32(JXOffset::QuickSetApplied) == 1) CommitShortcutSettings();
  treeView_.CaptureTreeSelections();
  j.SetU32(JXOffset::HeaderValue14576, w.U32(JXOffset::HeaderValue14576));
  // Each text copy is limited to one character less than its field.
  j.CopyTextFrom(JXOffset::PjlIncludeFileName, JXOffset::PjlIncludeFileNameUnits, w, JXOffset::PjlIncludeFileName,
                 JXOffset::PjlIncludeFileNameUnits - 1);
  j.CopyTextFrom(JXOffset::ColorThemeName, JXOffset::ColorThemeNameUnits, w, JXOffset::ColorThemeName,
                 JXOffset::ColorThemeNameUnits - 1);
  treeView_.UpdateSpoolingMode(GetXmlParser());
  if (JXPrivateDevMode* advanced = treeView_.AdvancedTreeSettings()) {
    // The name has to be stored in the advanced settings first, because the next line copies from
    // that same block.
    preSets_.StoreQuickSetName(advanced);
    j.CopyTextFrom(JXOffset::ShortcutNameCopy, 82, advanced->View(), JXOffset::ShortcutNameCopy, 81);
  }
  // The queue is asked only while the handler's type is still 0. If the query fails it stays 0,
  // and the PostScript step below is passed over.
  if (!devmodeHandler_->knownPdlType()) {
    DWORD pdl = 0;
    if (GetPdlType(printer, helper, &pdl)) devmodeHandler_->SetKnownPdlType(int32_t(pdl));
  }
  if (devmodeHandler_->knownPdlType() == int32_t(PDL_PS) && p) {
    DWORD intent = 0;
    // An intent that cannot be read counts as different from 3, so the working percentage still
    // becomes the DEVMODE's scale.
    if (!ReadDword(printer, nullptr, u"mplJobIntentType", &intent) || intent != 3) p->dmScale = w.I16(JXOffset::Percentage);
  }
  // Both store methods return without writing in the spooler process or when the queue has no
  // restricted user's GUID, so neither is tested here.
  if (j.AnsiText(JXOffset::HostProcessName, 15) == "excel.exe") {
    StoreRestrictedUserSettingsCopy(working);
    char16_t* quality = nullptr;
    if (helper->GetOption(u"PrintQualityGroup", &quality, 0, 0) == kCoreOk && quality)
      StoreRestrictedUserPrintQualityGroup(quality);
    delete[] quality;
  }
  // The sheet's DEVMODE gets the packed block; the object's second copy the
  // expanded one.
  OEMCUIPPARAM* sheet = treeView_.platformParam();
  // Packing must come after the last change to the job block; anything set later would be absent
  // from the sheet's DEVMODE.
  if (sheet && sheet->pOEMDM) {
    DevModeZLIB packer;
    packer.PackTo(static_cast<BYTE*>(sheet->pOEMDM), j.MutableData());
  }
  // The second copy may be the job block itself, and then there is nothing to copy.
  if (sheetParam_ && sheetExpanded_ && sheetExpanded_ != jobBlock)
    std::memcpy(sheetExpanded_->Data(), j.Data(), kJXExpandedSize);
}
