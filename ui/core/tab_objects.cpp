// The tab objects of a sheet: created together before the sheet's pages are
// built, deleted together with the next creation or the UI object.
#include <new>
#include <string>

#include "ui/core/jx_print_ui.h"

namespace {

template <typename T>
void Delete(T*& object) {
  delete object;
  object = nullptr;
}

// A GPD feature that exists with an option.
bool HasOption(IJXCoreUIHelper* helper, const char16_t* feature) {
  if (!helper) return false;
  char16_t* option = nullptr;
  const int rc = helper->GetOption(feature, &option, 0, 0);
  const bool found = rc == kCoreOk && option != nullptr;
  delete[] option;
  return found;
}

}  // namespace

bool CJXPrintUI::CreateTabs() {
  if (colorTab_ || aboutTab_ || jobStorageTab_ || paperTab_ || sheetPreview_ || outputTab_ || finishingPage_ ||
      effectsPage_ || pirraTab_ || ejaTab_ || shortcutsTab_ || simplifiedShortcutsTab_ || accountingTab_)
    DeleteTabs();
  colorTab_ = new (std::nothrow) CJXColorTab;
  aboutTab_ = new (std::nothrow) CJXAboutTab;
  jobStorageTab_ = new (std::nothrow) CJXDestinationTab;
  paperTab_ = new (std::nothrow) CJXPaperMediaTab;
  sheetPreview_ = new (std::nothrow) CJXPagePreview;
  outputTab_ = new (std::nothrow) CJXOutputTab;
  finishingPage_ = new (std::nothrow) CJXFinishingTab;
  effectsPage_ = new (std::nothrow) CJXEffectsTab;
  pirraTab_ = new (std::nothrow) CJXPirraTab;
  ejaTab_ = new (std::nothrow) CJXEJATab;
  // Either feature, whatever its option, asks for the simplified shortcuts.
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  if (HasOption(helper, u"JXSimplifiedUI") || HasOption(helper, u"JXDocUISUI")) {
    HANDLE printer = helper ? helper->GetPrinterHandle() : nullptr;
    simplifiedShortcutsTab_ = new (std::nothrow) CJXDocUISUITab(printer);
  } else {
    shortcutsTab_ = new (std::nothrow) CJXDocUITab;
  }
  accountingTab_ = new (std::nothrow) CJXAccountingTab;
  const bool all = colorTab_ && aboutTab_ && jobStorageTab_ && paperTab_ && sheetPreview_ && outputTab_ &&
                   finishingPage_ && effectsPage_ && pirraTab_ && ejaTab_ &&
                   (shortcutsTab_ || simplifiedShortcutsTab_) && accountingTab_;
  if (!all) return false;
  paperTab_->printCoreHelper = printCoreHelper_;
  finishingPage_->printCoreHelper = printCoreHelper_;
  outputTab_->printCoreHelper = printCoreHelper_;
  return true;
}

void CJXPrintUI::DeleteTabs() {
  Delete(colorTab_);
  Delete(aboutTab_);
  Delete(jobStorageTab_);
  Delete(paperTab_);
  Delete(sheetPreview_);
  Delete(outputTab_);
  Delete(finishingPage_);
  Delete(effectsPage_);
  Delete(shortcutsTab_);
  Delete(simplifiedShortcutsTab_);
  Delete(accountingTab_);
  Delete(pirraTab_);
  Delete(ejaTab_);
}
