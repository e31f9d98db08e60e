// The fixture of the document-page tests that open a test queue's printing
// preferences on one page as a user does: the page is chosen by its title,
// the test looks at it and works it, then presses OK or Cancel.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/sheet_test.h"
#include "platform/ui.h"
#include "platform/user_test.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui_queue.h"
#include "win32/windows.h"

namespace tovtest {

class DocPageQueueTest : public UiQueueTest {
 protected:
  void SetUp() override {
    platform::ui::ResetForTest();
    UiQueueTest::SetUp();
  }
  void TearDown() override {
    platform::SetModalDialogHook(nullptr);
    UiQueueTest::TearDown();
  }
  // A buffer the size of the queue's DEVMODE with its private part.
  std::vector<BYTE> QueueDevmodeBuffer() {
    DWORD need = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &need);
    std::vector<BYTE> buf(need);
    EXPECT_TRUE(GetPrinterW(printer_, 2, buf.data(), need, &need));
    auto* dm = reinterpret_cast<PRINTER_INFO_2W*>(buf.data())->pDevMode;
    return std::vector<BYTE>(dm ? dm->dmSize + dm->dmDriverExtra : 0);
  }
  // Opens the printing preferences on the page titled `title`; `look` sees
  // the page, then OK or Cancel. `in` is the DEVMODE the sheet opens with
  // (or none); `out` receives the DEVMODE the sheet gave.
  LONG OpenPreferencesOn(const char16_t* title, const std::function<void(HWND)>& look, bool ok,
                         std::vector<BYTE>* out = nullptr, const std::vector<BYTE>* in = nullptr) {
    platform::SetModalDialogHook([&](HWND sheet) {
      if (!PropSheet_GetTabControl(sheet)) return;
      if (platform::UserChooseSheetPage(sheet, title)) look(platform::SheetPageByTitle(sheet, title));
      else ADD_FAILURE() << "no page " << std::string(title, title + std::char_traits<char16_t>::length(title));
      platform::UserPressSheetButton(sheet, ok ? IDOK : IDCANCEL);
    });
    std::vector<BYTE> buffer = QueueDevmodeBuffer();
    DWORD mode = DM_OUT_BUFFER | DM_IN_PROMPT;
    std::vector<BYTE> input;
    if (in) {
      input = *in;
      mode |= DM_IN_BUFFER;
    }
    LONG r = DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(buffer.data()),
                                 in ? reinterpret_cast<DEVMODEW*>(input.data()) : nullptr, mode);
    if (out) *out = buffer;
    return r;
  }
  static PageContext* ContextOf(HWND page) {
    return reinterpret_cast<PageContext*>(GetWindowLongPtrW(page, DWLP_USER));
  }
  static JXBlock Working(HWND page) { return ContextOf(page)->treeView->workingSettings().View(); }
};

}  // namespace tovtest
