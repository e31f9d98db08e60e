// "Update now" of the Device Settings tree: one run for the tree's printer,
// the apply step on the tree's items, the notify date of the user media and
// output-bin names, and the status the tree reports.
#include <cstring>
#include <memory>

#include "bidi/bidi_cache.h"
#include "bidi/printer_handle_utils.h"
#include "foundation/printer_port.h"
#include "settings/preconfig/dmc_store.h"
#include "ui/autoconfig/cbidi.h"
#include "win32/spooler.h"
#include "win32/unidrv_oemui.h"
#include "win32/user_desktop.h"

namespace {

// A cached multi-string and the number of its names; empty when absent.
std::u16string ReadNameList(HANDLE printer, const char16_t* name, int* count) {
  *count = 0;
  // A local cache view opened per call, so the second read after a run asks the cache again for
  // the current list.
  BidiCache cache(printer);
  BYTE* data = nullptr;
  DWORD size = 0, type = 0;
  if (!cache.GetValue(0, name, &data, &size, &type) || !data) return {};
  // The size is in bytes, so 10 bytes make 5 characters. The copy is taken before the type check
  // so that the buffer is freed on either path.
  std::u16string list(reinterpret_cast<const char16_t*>(data), size / 2);
  delete[] data;
  if (type != REG_MULTI_SZ) return {};
  // Two extra zeros end the list even if the stored value lacks its own terminators; without them
  // the walk below could run past the last name.
  list.push_back(u'\0');
  list.push_back(u'\0');
  // Steps from name to name until an empty one: "A", "B" and the end zero give a count of 2.
  for (const char16_t* p = list.c_str(); *p; p += std::char_traits<char16_t>::length(p) + 1) ++*count;
  return list;
}

// A value that cannot be read counts as 0, so a missing "InstallationComplete" does not pass for 1
// in the caller.
DWORD PrinterDword(HANDLE printer, const char16_t* name) {
  DWORD value = 0, type = 0, needed = 0;
  if (GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(&value), sizeof value, &needed) != ERROR_SUCCESS)
    return 0;
  return value;
}

}  // namespace

UpdateNowOutcome RunDeviceSettingsUpdateNow(CJXTreeView& tree, HANDLE printer, const char16_t* printerName,
                                            bool requested, HWND sheet,
                                            const std::function<void(CBIDI&)>& afterRun) {
  UpdateNowOutcome outcome;
  auto bidi = std::make_unique<CBIDI>(tree.xmlParser(), tree.resourceModule());
  bidi->SetPrinter(printer);
  bidi->SetPrinterName(printerName);
  bidi->SetCoreHelper(tree.coreHelper());
  bidi->SetCommonUIParam(tree.commonUIParam());
  bidi->SetPdlType(tree.cachedPdlType());
  IJXCoreUIHelper* helper = tree.coreHelper();

  int mediaCount = 0, binCount = 0;
  // The lists are taken before the run because they are compared with a second reading after the
  // apply step; read later, both sides would be the same.
  const std::u16string media = ReadNameList(printer, u"UserDefinedMedia", &mediaCount);
  // Decided once, ahead of the level's reset below, so the bin names are read both before and
  // after the run or not at all.
  const bool contract = tree.GetPrintContractLevel(printer) == 2;
  const std::u16string bins = contract ? std::u16string() : ReadNameList(printer, u"OutputBinNames", &binCount);

  PrinterPort port(printer);
  port.ClassifyPort(true);
  const int32_t kind = port.kind();
  const DWORD mode = ReadAutoConfigurationMode(printer);
  // With "InstallationComplete" at 1 and mode 2 or 3 there is no session and no apply step, even
  // when the caller requested the update.
  const bool justInstalled = PrinterDword(printer, u"InstallationComplete") == 1 && (mode == 2 || mode == 3);
  const bool noBidiPort = kind == PORT_KIND_PARALLEL || kind == PORT_KIND_SERIAL || kind == PORT_KIND_FILE;
  DWORD report = 0;
  if (justInstalled || noBidiPort) {
    bidi->SetStatus(kBidiNoPort);
  } else {
    bidi->OpenSession();
    outcome.ran = 1;
    outcome.result = bidi->AutoConfigure(0, 1);
    tree.ResetPrintContractLevel();
    // An empty std::function throws when called, hence the test. The callback sees the session
    // after the questions and before anything is applied.
    if (afterRun) afterRun(*bidi);
    tree.ClearModelName();
    DWORD previous = 2;
    SetPrinterDataExW(printer, u"PrinterDriverData", u"UpdateNowPreviousState", REG_DWORD,
                      reinterpret_cast<BYTE*>(&previous), sizeof previous);
  }
  // The default report is the session's own status; the branches below replace it with
  // kBidiAnswersChecked where that fits.
  report = DWORD(bidi->status());

  // A request enters this branch whatever the result was. A requested run that got no answer
  // therefore applies nothing and shows no error box either, since the box belongs to the other
  // branch.
  if (outcome.result == 1 || requested) {
    const int32_t status = bidi->status();
    if (status != kBidiNoPort && status != kBidiNoAnswer && !justInstalled) {
      tree.ClearModelName();
      bidi->ApplyInstallableOptions();
      tree.ApplyDMCSecurePrinting();
      tree.ReleaseProductClass();
      bidi->RevalidateJobRetentionItems();
      tree.UpdateDeviceIsReplex(tree.cachedPdlType(), 0);
      outcome.applied = 1;
      int newMediaCount = 0, newBinCount = 0;
      const std::u16string newMedia = ReadNameList(printer, u"UserDefinedMedia", &newMediaCount);
      // An absent list is passed as null with count 0, which keeps it apart from a list that was
      // read.
      bidi->StampNotifyDateIfChanged(media.empty() ? nullptr : media.c_str(),
                                     newMedia.empty() ? nullptr : newMedia.c_str(), mediaCount, newMediaCount);
      if (!contract) {
        const std::u16string newBins = ReadNameList(printer, u"OutputBinNames", &newBinCount);
        bidi->StampNotifyDateIfChanged(bins.empty() ? nullptr : bins.c_str(),
                                       newBins.empty() ? nullptr : newBins.c_str(), binCount, newBinCount);
      }
      report = kBidiAnswersChecked;
    }
  } else if (outcome.result == 0) {
    if (helper) SelectOptionByIndex(helper, u"ProductClass", 0);
    char16_t* option = nullptr;
    // Only the return code matters here; the option text is freed at once.
    const bool deviceIdConfig = helper && helper->GetOption(u"JXEnableDeviceIDEAC", &option, -1, 0) == kCoreOk;
    delete[] option;
    if (deviceIdConfig) {
      report = kBidiAnswersChecked;
    } else if (!(sheet && GetPropW(sheet, u"QuesInUpdateNow")) && kind != PORT_KIND_DOT4 &&
               kind != PORT_KIND_SECURE_MONITOR) {
      outcome.errorShown = bidi->ShowCommunicationError();
    }
  }
  // A Quessa printer has its status written only on request; other printers get it on each run.
  if (requested || !bidi_queue::IsQuessaPrinter(printer)) SetEACStatus(report, printer);
  outcome.status = report;
  // The update-now item is a command, not a setting: it returns to "off".
  if (helper) SelectOptionByIndex(helper, u"AutoConfiguration", 0);
  if (!justInstalled) bidi->CloseSession();
  return outcome;
}
