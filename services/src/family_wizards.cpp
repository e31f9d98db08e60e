// The family's own maintenance wizards: its calibration (printed and
// confirmed), its cleaning levels from the description's cleaning table, and
// its alignment page.
#include <string>

#include "foundation/byte_codec.h"
#include "foundation/feature_list.h"
#include "platform/text.h"
#include "printer_services.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "wizard_pages.h"

using services::Ends;

int CPrinterRavelin::CalibrateDevice(HWND page) {
  try {
    if (warnBeforeMaintenance_) {
      const int warned = ShowMessage(page, 85);
      if (Ends(warned)) return warned;
    }
    for (;;) {
      int answer = ShowMaintenancePage(page, 227);
      if (Ends(answer)) return answer;
      if (SendMaintenanceJob(14, 149) != 1) return 106;
      answer = ShowMaintenancePage(page, 456);
      if (answer != 226) return answer;
    }
  } catch (...) {
    return 106;
  }
}

int CPrinterRavelin::OnWizardChoice() {
  // Print Page: the alignment page of the cartridges the person named.
  return alignmentPageRequested_ == 1 ? PrintAlignmentPage(nullptr) == 1 : 1;
}

int CPrinterRavelin::CleanPrintCartridges(HWND page) {
  try {
    LoadCleaningJobs();
    if (warnBeforeMaintenance_) {
      const int warned = ShowMessage(page, 85);
      if (Ends(warned)) return warned;
    }
    for (;;) {
      int answer = ShowMaintenancePage(page, 222);
      if (Ends(answer)) return answer;
      // Each level's job, then the page that shows its result.
      const int steps[3] = {220, 221, 219};
      for (int level = 0; level < 3; ++level) {
        if (!SendCleaningLevel(level)) return 106;
        answer = ShowMaintenancePage(page, steps[level]);
        if (Ends(answer) || answer == 225) return answer;
      }
      if (answer == 200) continue;
      if (warnBeforeMaintenance_) return ShowMessage(page, 85);
      return answer;
    }
  } catch (...) {
    return 106;
  }
}

int CPrinterRavelin::SendCleaningLevel(int level) {
  if (!IsValid() || level < 0 || level > 2) return 0;
  const int name = level < 2 ? 61 : 91;
  for (int i = 0; i < 3; ++i)
    if (const int job = cleaningJobs_[1 + 3 * level + i]) SendMaintenanceJob(job, name);
  return SendMaintenanceJob(cleaningJobs_[0], name);
}

bool CPrinterRavelin::LoadCleaningJobs() {
  for (uint16_t& job : cleaningJobs_) job = 0;
  char16_t** texts = nullptr;
  int32_t count = 0;
  const bool read =
      common_.featureList().GetOptionKeywords(coreHelper_, this, u"JXCleaningFilesData", &texts, &count, 0) == 0 &&
      texts && count == 4;
  if (read) {
    for (int t = 0; t < 4; ++t) {
      const std::u16string text = texts[t] ? texts[t] : u"";
      int taken = 0;
      size_t at = text.find(u'_');
      while (at != std::u16string::npos) {
        const size_t next = text.find(u'_', at + 1);
        const std::u16string token = text.substr(at + 1, next == std::u16string::npos ? next : next - at - 1);
        at = next;
        uint32_t number = 0;
        for (char16_t c : token)
          if (c >= u'0' && c <= u'9') number = number * 10 + (c - u'0');
        if (t == 0) {
          cleaningJobs_[0] = uint16_t(number);  // the last number counts
        } else if (taken < 3) {
          cleaningJobs_[1 + 3 * (t - 1) + taken] = uint16_t(number);
        }
        ++taken;
      }
    }
  }
  FreePointerArray(reinterpret_cast<void**>(texts), count);
  return read;
}

int CPrinterRavelin::PrintAlignmentPage(HWND) {
  if (cartridgeKind_ < 1 || cartridgeKind_ > 5) return 0;
  return SendMaintenanceJob(12, 149);
}
