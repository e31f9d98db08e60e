// The page dialogs on a real sheet: the generic driver's UI module opens
// the printing preferences of a queue, and while the sheet is up the dialog
// module's exports are called with the sheet's core UI helper, as the
// Paper/Quality page calls them.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "eventdlg/page_exceptions_dialog.h"
#include "platform/handles.h"
#include "platform/sheet_test.h"
#include "platform/user_test.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "ui_queue.h"
#include "win32/commctrl.h"
#include "win32/prsht.h"
#include "win32/spooler.h"
#include "win32/system.h"

namespace pagestest {

constexpr char16_t kDriver[] = u"TOV Pages Driver";

// One page-exception record: the pages as UTF-16LE in 100 bytes, then paper
// type, paper source, type, placement and inserter flags, 32 bits each.
inline std::vector<BYTE> Record(const std::u16string& pages, uint32_t paperType, uint32_t source, uint32_t type,
                         uint32_t placement, uint32_t flags) {
  // Starting from zeros supplies the terminator and the padding. The text must stay within 49
  // characters, since the loop does not check and a 51st would run into the paper type at byte
  // 100.
  std::vector<BYTE> r(120, 0);
  for (size_t i = 0; i < pages.size(); ++i) {
    r[2 * i] = BYTE(pages[i]);
    r[2 * i + 1] = BYTE(pages[i] >> 8);
  }
  const uint32_t values[] = {paperType, source, type, placement, flags};
  // The lowest byte goes first: the type is value 2, so it takes bytes 108 to 111 with its low
  // byte at 108.
  for (int v = 0; v < 5; ++v)
    for (int k = 0; k < 4; ++k) r[size_t(100 + 4 * v + k)] = BYTE(values[v] >> (8 * k));
  return r;
}
inline std::vector<BYTE> Table(const std::vector<std::vector<BYTE>>& records) {
  // Records are packed from slot 0 and the rest stays zero. No more than 30 may be passed, because
  // 30 times 120 bytes is the whole table.
  std::vector<BYTE> t(3600, 0);
  for (size_t i = 0; i < records.size(); ++i) std::memcpy(t.data() + 120 * i, records[i].data(), 120);
  return t;
}

// The ids the queue's description gives: DC_BINS of AUTO and LOWER, and
// DC_MEDIATYPES of PLAIN and TRANSPARENCY.
constexpr uint32_t kAuto = 7, kLower = 2, kPlain = 1, kTransparency = 2;

// The defaults describe a request that opens normally: covers preselected, the automatic source,
// no restrictions and a table of 30 slots. A test changes only what it is about.
struct Fields {
  uint32_t preselected = 8;
  uint32_t jobType = 0, jobSource = 7, twoSided = 0;
  uint32_t r1 = 0, several = 0, r2 = 0;
  uint32_t capacity = 30, hidePageList = 0, inserterKind = 0, productClass = 0;
  bool noTable = false;
};

// Writes the lowest byte first, so 30 becomes 30, 0, 0, 0.
inline void Put(std::vector<BYTE>& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + size_t(k)] = BYTE(v >> (8 * k));
}

inline std::vector<std::u16string> ComboEntries(HWND combo) {
  std::vector<std::u16string> out;
  const int count = int(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char16_t text[128] = {};
    // CB_GETLBTEXT is not told the size of the buffer, so each entry must fit in 127 characters
    // and a NUL.
    SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    out.emplace_back(text);
  }
  return out;
}

inline std::u16string Text(HWND w) {
  char16_t text[256] = {};
  GetWindowTextW(w, text, 256);
  return text;
}

// Sends the notification straight to the dialog and returns once it has been handled. A hidden or
// disabled button does not stop it, so tests that care check the button's state themselves.
inline void Click(HWND dialog, int id) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// The table's used slots, for a failure message.
inline std::string Describe(const std::vector<BYTE>& table) {
  std::string out;
  for (size_t slot = 0; slot < 30; ++slot) {
    const BYTE* r = table.data() + 120 * slot;
    std::string pages;
    for (size_t i = 0; i < 49 && r[2 * i]; ++i) pages.push_back(char(r[2 * i]));
    uint32_t v[5];
    std::memcpy(v, r + 100, 20);
    // A slot whose type is 0 is unused, whatever else it holds.
    if (!v[2]) continue;
    out += "[" + pages + "|" + std::to_string(v[0]) + "|" + std::to_string(v[1]) + "|" + std::to_string(v[2]) + "|" +
           std::to_string(v[3]) + "|" + std::to_string(v[4]) + "] ";
  }
  return out;
}

// Counts all boxes recorded since SetUp cleared the list, matching part of the text and not the
// caption.
inline int CountBoxes(const std::u16string& part) {
  int n = 0;
  for (const auto& box : platform::MessageBoxes())
    if (box.text.find(part) != std::u16string::npos) ++n;
  return n;
}

class PagesSheetTest : public tovtest::UiQueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup()
        .Package(tovtest::UiCorePackage(kDriver, "pages.gpd", "pages_sheet.ini", {u"tovengsheet.dll"}))
        .Queue(u"Pages");
  }
  void SetUp() override {
    platform::ui::ResetForTest();
    tovtest::UiQueueTest::SetUp();
    module_ = LoadLibraryW(u"tovpages.dll");
    // Fatal, so that the lookups below do not run on a null module. TearDown runs even then, which
    // is why it tests the handle before freeing it.
    ASSERT_TRUE(module_);
    show_ = reinterpret_cast<Show>(GetProcAddress(module_, "ShowPageExceptions"));
    ASSERT_TRUE(show_);
    showTabs_ = reinterpret_cast<Show>(GetProcAddress(module_, "ShowTabSheets"));
    ASSERT_TRUE(showTabs_);
    // Boxes from earlier tests would otherwise be included in CountBoxes.
    platform::ClearMessageBoxes();
  }
  void TearDown() override {
    platform::SetModalDialogHook(nullptr);
    if (module_) FreeLibrary(module_);
    platform::SetUILanguage(1033);
    tovtest::UiQueueTest::TearDown();
  }

  struct Session {
    Fields fields;
    // Calls a dialog with the helper's id and the sheet as parent (the
    // special-pages dialog with `fields` when empty).
    std::function<int(uint32_t helper, HWND sheet)> call;
    std::function<void(HWND)> inDialog;   // while the dialog is up
    std::function<void(HWND)> inWarning;  // while a warning is up
    // Neither 0 nor 1, so a session that never ran can be told from one that returned.
    int result = -1;
  };

  // Opens the printing preferences and runs each session's dialog in turn
  // with the sheet's core UI helper and table_.
  void OnSheet(std::vector<Session*> sessions) {
    bool ran = false;
    Session* current = nullptr;
    // The hook is entered again from within itself: the sheet's call runs the sessions, and each
    // dialog or warning they open comes back here with current set.
    platform::SetModalDialogHook([&](HWND window) {
      // Tested first, because a warning has no tab control either and would otherwise be taken for
      // the dialog.
      if (GetDlgItem(window, 475) && current) {
        ++warnings_;
        if (current->inWarning) current->inWarning(window);
        return;
      }
      if (current && !PropSheet_GetTabControl(window)) {
        dialog_ = window;
        if (current->inDialog) current->inDialog(window);
        return;
      }
      if (ran || !PropSheet_GetTabControl(window)) return;
      // Set before any session runs, so that the sessions are started only once.
      ran = true;
      IPrintCoreHelper* core = nullptr;
      OEMCUIPPARAM* param = Bound(&core);
      EXPECT_TRUE(param);
      if (param) {
        JXOemCUICoreHelper helper(param, core);
        // Lets SheetItem reach the sheet's items for as long as the sessions run.
        sheet_ = param;
        for (Session* s : sessions) {
          // Must be set before the export is called, as the nested hook uses it to find the
          // callbacks.
          current = s;
          // The request has only 32 bits for the helper, so a registered id is passed in place of
          // the pointer.
          HANDLE helperId = platform::RegisterPointer(&helper);
          if (s->call) {
            s->result = s->call(platform::HandleId(helperId), window);
            CloseHandle(helperId);
            continue;
          }
          // The id refers to the bytes of table_, so callbacks must not resize the vector while
          // the dialog is up.
          HANDLE tableId = platform::RegisterPointer(table_.data());
          std::vector<BYTE> request = Request(s->fields, platform::HandleId(helperId),
                                              s->fields.noTable ? 0 : platform::HandleId(tableId), window);
          // Returns only when the dialog has closed, so both ids can be released right after it.
          s->result = show_(request.data());
          CloseHandle(helperId);
          CloseHandle(tableId);
        }
        // Windows that appear from here on are no longer credited to the last session.
        current = nullptr;
        sheet_ = nullptr;
      }
      // Pressed even when the sheet's data was not found, since DocumentPropertiesW would
      // otherwise keep waiting.
      platform::UserPressSheetButton(window, IDCANCEL);
    });
    DWORD need = DWORD(DocumentPropertiesW(nullptr, printer_, nullptr, nullptr, nullptr, 0));
    std::vector<BYTE> out(need > 0 ? need : sizeof(DEVMODEW));
    // DM_IN_PROMPT brings up the sheet, so all the sessions run inside this call.
    DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                        DM_OUT_BUFFER | DM_IN_PROMPT);
    // The hook holds references to ran and current, which end with this function.
    platform::SetModalDialogHook(nullptr);
    EXPECT_TRUE(ran) << "the printing preferences did not come up";
  }

  // The 1,620-byte record as the Paper/Quality page builds it.
  static std::vector<BYTE> Request(const Fields& f, uint32_t helper, uint32_t table, HWND parent) {
    std::vector<BYTE> b(1620, 0);
    Put(b, 4, helper);
    Put(b, 8, f.preselected);
    // Window handles have only 32 significant bits, so the cast loses nothing.
    Put(b, 12, uint32_t(reinterpret_cast<uintptr_t>(parent)));
    Put(b, 16, f.jobType);
    Put(b, 20, f.jobSource);
    Put(b, 24, f.twoSided);
    Put(b, 28, f.r1);
    Put(b, 32, f.several);
    Put(b, 36, f.r2);
    const std::u16string port = u"FILE:";
    // The port name is UTF-16LE. Its high bytes and terminator are the zeros already there.
    for (size_t i = 0; i < port.size(); ++i) b[1080 + 2 * i] = BYTE(port[i]);
    Put(b, 1600, table);
    Put(b, 1604, f.capacity);
    Put(b, 1608, f.hidePageList);
    Put(b, 1612, f.inserterKind);
    Put(b, 1616, f.productClass);
    return b;
  }

  // Finds an item by its keyword and skips items without one. The result points into the live
  // sheet, so reading Sel again shows later changes. Outside a session sheet_ is null and so is
  // the result.
  OPTITEM* SheetItem(const char* keyword) {
    for (DWORD i = 0; sheet_ && i < sheet_->cDrvOptItems; ++i) {
      auto* data = reinterpret_cast<USERDATA*>(sheet_->pDrvOptItems[i].UserData);
      if (data && data->pKeyWordName && std::strcmp(data->pKeyWordName, keyword) == 0) return &sheet_->pDrvOptItems[i];
    }
    return nullptr;
  }

  static OEMCUIPPARAM* Bound(IPrintCoreHelper** core) {
    // Looks the module up without loading it, so the result is null unless the sheet has already
    // brought it in.
    HMODULE module = GetModuleHandleW(u"tovengsheet.dll");
    using Fn = OEMCUIPPARAM* (*)(IPrintCoreHelper**);
    auto fn = module ? reinterpret_cast<Fn>(GetProcAddress(module, "EngineSheetParam")) : nullptr;
    return fn ? fn(core) : nullptr;
  }

  using Show = int (*)(BYTE*);
  HMODULE module_ = nullptr;
  Show show_ = nullptr;
  Show showTabs_ = nullptr;
  OEMCUIPPARAM* sheet_ = nullptr;
  HWND dialog_ = nullptr;
  int warnings_ = 0;
  // Shared by all sessions of a test: tests fill it before OnSheet and compare it afterwards, and
  // each session starts from what the one before it saved.
  std::vector<BYTE> table_ = std::vector<BYTE>(3600, 0);
};

}  // namespace pagestest
