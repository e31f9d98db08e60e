// The settings-information page of a print-proof queue's document sheet:
// the job is set up later in the publishing application; the page says so
// and offers a link to a web page. It stores nothing.
#pragma once
#include <string>

#include "ui/tabs/tab_page.h"
#include "win32/user.h"

class CJXPirraTab : public CJXTabPage {
 public:
  static constexpr int kTemplate = 1020, kTemplateRtl = 1021;
  static constexpr int kBanner = 111, kPrinterName = 1022, kIntro = 986, kGuide = 987, kNote = 960, kLink = 988;
  static constexpr COLORREF kLinkColour = RGB(0, 0, 192), kVisitedColour = RGB(128, 0, 128);
  // The printer-data value (PrinterDriverData) naming the link's address,
  // and the address without it. Only http and https addresses are opened.
  static constexpr const char16_t* kLinkValue = u"JXPrintProofLink";
  static constexpr const char16_t* kDefaultLink = u"https://www.morvane-tessaly.example/print-proof";

  CJXPirraTab() = default;
  ~CJXPirraTab() override;

  // The page's procedure; lParam of WM_INITDIALOG is the PROPSHEETPAGE whose
  // lParam is the page context.
  static INT_PTR CALLBACK DialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
  // The address the link opens on this queue, empty when the setting names
  // no http or https address.
  static std::u16string LinkAddress(HANDLE printer);
  // Set by the first click on a link, for the rest of the process.
  static bool LinkVisited();

  // The page's 4-byte block from the sheet's heap, while the page lives.
  void* pageBlock() const { return pageBlock_; }

 private:
  void Open(HWND page, PageContext* context);
  void OpenLink(HWND page);
  void FreePageBlock();

  void* pageBlock_ = nullptr;
  HANDLE pageHeap_ = nullptr;
};
