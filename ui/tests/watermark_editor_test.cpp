// The "Watermark Details" editor opened from the Effects page of a test
// queue whose watermark pool holds a few watermarks of its own: the list,
// unique and default names, New past the limit, reserved names, the font
// edits with their undo, the administrator's lock, image and group
// watermarks, and what OK, Cancel and the close box leave in the pool and
// the settings. The pool is written and read back here by a codec of the
// stored record of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/spooler_admin.h"
#include "platform/ui.h"
#include "platform/user_test.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui/preview/watermark_dlg.h"
#include "ui/tabs/effects_tab.h"
#include "ui/tabs/finishing_tab.h"
#include "doc_page_fixture.h"
#include "sheet_recorders.h"
#include "win32/commctrl.h"
#include "win32/windows.h"

namespace watermark_editor_test {

namespace {

namespace F = effects_fields;
using namespace wm_ids;

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// ---- the stored record, as the pool holds it ----
// Strings: UTF-16LE code units and three zero bytes; numbers in 4-byte
// slots (low 16 bits, or 32 for the string id), bytes for the small codes,
// two constant slots C0 C0 C0 00.
struct Record {
  std::u16string name, text, font = u"Arial";
  int angle = 52, size = 80, angleMode = 0, shade = 1, style = 0, color = 0, stringId = 0, dateFormat = 0,
      timeFormat = 0;
  std::u16string format;
  int position = 0, isImage = 0;
  std::u16string path;
  int x = 50, y = 50, scale = 100, lightness = 10, layering = 0, positioning = 4;
};

std::vector<BYTE> Encode(const Record& r) {
  std::vector<BYTE> out;
  auto text = [&](const std::u16string& t) {
    for (char16_t c : t) {
      out.push_back(BYTE(c & 0xFF));
      out.push_back(BYTE(c >> 8));
    }
    out.insert(out.end(), {0, 0, 0});
  };
  auto low16 = [&](int v) { out.insert(out.end(), {BYTE(v & 0xFF), BYTE((v >> 8) & 0xFF), 0, 0}); };
  auto byte = [&](int v) { out.push_back(BYTE(v)); };
  auto constant = [&] { out.insert(out.end(), {0xC0, 0xC0, 0xC0, 0x00}); };
  text(r.name);
  text(r.text);
  text(r.font);
  low16(r.angle);
  low16(r.size);
  byte(r.angleMode);
  byte(r.shade);
  byte(r.style);
  constant();
  low16(r.color);
  constant();
  for (int i = 0; i < 4; ++i) out.push_back(BYTE((unsigned(r.stringId) >> (8 * i)) & 0xFF));
  byte(r.dateFormat);
  byte(r.timeFormat);
  text(r.format);
  byte(r.position);
  low16(r.isImage);
  text(r.path);
  low16(r.x);
  low16(r.y);
  low16(r.scale);
  low16(r.lightness);
  byte(r.layering);
  byte(r.positioning);
  out.resize(2636, 0);
  return out;
}

Record Decode(const std::vector<BYTE>& b) {
  size_t at = 0;
  auto text = [&] {
    std::u16string t;
    while (at + 1 < b.size() && (b[at] || b[at + 1])) {
      t += char16_t(b[at] | (b[at + 1] << 8));
      at += 2;
    }
    at += 3;
    return t;
  };
  auto four = [&] {
    const int v = int(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (unsigned(b[at + 3]) << 24));
    at += 4;
    return v;
  };
  auto byte = [&] { return int(b[at++]); };
  Record r;
  r.name = text();
  r.text = text();
  r.font = text();
  r.angle = four();
  r.size = four();
  r.angleMode = byte();
  r.shade = byte();
  r.style = byte();
  at += 4;
  r.color = four();
  at += 4;
  r.stringId = four();
  r.dateFormat = byte();
  r.timeFormat = byte();
  r.format = text();
  r.position = byte();
  r.isImage = four();
  r.path = text();
  r.x = four();
  r.y = four();
  r.scale = four();
  r.lightness = four();
  r.layering = byte();
  r.positioning = byte();
  return r;
}

constexpr const char16_t* kPoolKey = u"JXPresetRoot\\WatermarkPoolData";

class WatermarkEditorQueue : public tovtest::DocPageQueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup()
        .User(tovtest::kAdminUser)
        .Port(u"LPT1:")
        .Package(tovtest::UiCorePackage(u"Tessly Effects Tester", "effects_tab.gpd", "effects_tab.ini",
                                        {u"tovui.dll", u"tovuires.dll"}));
  }
  void SetUp() override {
    DocPageQueueTest::SetUp();
    // The pool of the fixture: the built-ins as the driver stores them, and
    // two watermarks of the queue's users.
    std::vector<Record> pool = BuiltIns();
    Record memo;
    memo.name = memo.text = u"Memo";
    memo.style = 1;
    Record notice;
    notice.name = notice.text = u"Notice";
    pool.push_back(memo);
    pool.push_back(notice);
    WritePool(pool);
  }
  static std::vector<Record> BuiltIns() {
    const struct {
      const char16_t* name;
      int id;
    } kBuiltIns[] = {{u" [none]", 874},        {u" [Username]", 7060},   {u"Confidential", 879},
                     {u"Draft", 878},          {u"SAMPLE", 880},         {u"Date and Time", 7528},
                     {u"Document Name", 5475}, {u"Page Number", 7545},   {u"Watermark Image", 7776},
                     {u"Computer Name", 7871}};
    std::vector<Record> out;
    for (const auto& b : kBuiltIns) {
      Record r;
      r.name = r.text = b.name;
      r.stringId = b.id;
      r.isImage = b.id == 7776 ? 1 : 0;
      if (b.id == 7528 || b.id == 5475 || b.id == 7545) {
        r.angleMode = 1;
        r.angle = 0;
      }
      out.push_back(r);
    }
    return out;
  }
  void TearDown() override {
    platform::SetMessageBoxResponder(nullptr);
    DocPageQueueTest::TearDown();
  }
  static void ValueName(size_t index, char16_t out[32]) {
    const std::string n = "WatermarkPool:" + std::to_string(index);
    for (size_t k = 0; k < n.size(); ++k) out[k] = char16_t(n[k]);
    out[n.size()] = 0;
  }
  void WritePool(const std::vector<Record>& records) {
    for (size_t i = 0; i < records.size(); ++i) {
      const std::vector<BYTE> bytes = Encode(records[i]);
      char16_t value[32] = {};
      ValueName(i, value);
      ASSERT_EQ(SetPrinterDataExW(printer_, kPoolKey, value, REG_BINARY, const_cast<BYTE*>(bytes.data()),
                                  DWORD(bytes.size())),
                DWORD(ERROR_SUCCESS));
    }
  }
  // The built-ins and `count` watermarks more.
  void WriteMany(int count) {
    std::vector<Record> records = BuiltIns();
    for (int i = 0; i < count; ++i) {
      Record r;
      r.name = r.text = u"Extra " + std::u16string(1, char16_t(u'A' + i));
      records.push_back(r);
    }
    WritePool(records);
  }
  // The pool's watermarks by name.
  std::vector<Record> ReadPool() {
    std::vector<Record> out;
    for (int i = 0; i < 40; ++i) {
      char16_t value[32] = {};
      ValueName(size_t(i), value);
      std::vector<BYTE> bytes(2636);
      DWORD type = 0, need = 0;
      if (GetPrinterDataExW(printer_, kPoolKey, value, &type, bytes.data(), DWORD(bytes.size()), &need) !=
          ERROR_SUCCESS)
        break;
      bytes.resize(need);
      out.push_back(Decode(bytes));
    }
    return out;
  }
  static const Record* Find(const std::vector<Record>& pool, const std::u16string& name) {
    for (const Record& r : pool)
      if (r.name == name) return &r;
    return nullptr;
  }

  static CJXEffectsTab* Tab(HWND page) { return static_cast<CJXEffectsTab*>(ContextOf(page)->tab); }
  static CWaterMarkDlg& Editor(HWND page) { return Tab(page)->watermarkEditor(); }
  // Opens the preferences on the Effects page and the editor from its edit
  // button; `act` works the editor (which the close box ends when `act`
  // leaves it open), `after` looks at the page afterwards.
  LONG Edit(const std::function<void(HWND page, HWND editor)>& act, bool sheetOk,
            const std::function<void(HWND page)>& after = nullptr, const std::function<void(HWND page)>& before = nullptr) {
    return OpenPreferencesOn(
        u"Effects",
        [&](HWND page) {
          if (before) before(page);
          HWND edit = GetDlgItem(page, effects_ids::kEditWatermark);
          ASSERT_NE(edit, nullptr);
          EnableWindow(edit, TRUE);
          platform::SetModalDialogHook([&, page](HWND editor) {
            platform::SetModalDialogHook(nullptr);
            act(page, editor);
            if (IsWindow(editor)) SendMessageW(editor, WM_CLOSE, 0, 0);
          });
          SendMessageW(page, WM_COMMAND, MAKEWPARAM(effects_ids::kEditWatermark, BN_CLICKED),
                       reinterpret_cast<LPARAM>(edit));
          if (after) after(page);
        },
        sheetOk);
  }

  // ---- the editor's controls ----
  static std::vector<std::u16string> Items(HWND editor) {
    HWND list = GetDlgItem(editor, kNames);
    std::vector<std::u16string> items;
    const int n = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char16_t t[300] = {};
      SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(t));
      items.push_back(t);
    }
    return items;
  }
  static std::u16string Selected(HWND editor) {
    HWND list = GetDlgItem(editor, kNames);
    const LRESULT at = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (at == LB_ERR) return {};
    char16_t t[300] = {};
    SendMessageW(list, LB_GETTEXT, WPARAM(at), reinterpret_cast<LPARAM>(t));
    return t;
  }
  static void Pick(HWND editor, const std::u16string& name) {
    const auto items = Items(editor);
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i] == name) {
        ASSERT_TRUE(platform::UserPickListItem(GetDlgItem(editor, kNames), int(i)));
        return;
      }
    ADD_FAILURE() << "no item " << Narrow(name);
  }
  static void Click(HWND editor, int id) { SendMessageW(GetDlgItem(editor, id), BM_CLICK, 0, 0); }
  static void SetText(HWND editor, int id, const std::u16string& text) {
    SetWindowTextW(GetDlgItem(editor, id), text.c_str());
  }
  static void Leave(HWND editor, int id) {
    SendMessageW(editor, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(editor, id)));
  }
  static std::u16string Text(HWND editor, int id) {
    char16_t t[300] = {};
    GetWindowTextW(GetDlgItem(editor, id), t, 300);
    return t;
  }
  static bool Enabled(HWND editor, int id) { return IsWindowEnabled(GetDlgItem(editor, id)) != FALSE; }
  static bool Contains(const std::vector<std::u16string>& items, const std::u16string& name) {
    for (const auto& i : items)
      if (i == name) return true;
    return false;
  }
  static int MessageBoxesWith(const std::u16string& part) {
    int n = 0;
    for (const auto& e : platform::ui::Journal())
      if (e.kind == platform::ui::Kind::MessageBox && e.text.find(part) != std::u16string::npos) ++n;
    return n;
  }
};

// The editor's preview draws the sheet the settings hold, as the Effects
// page draws it (paper, pages per sheet, borders, order, finishing, colour),
// with the watermark being edited; a setting turned off again is off in the
// next paint's record.
TEST_F(WatermarkEditorQueue, ThePreviewRecordIsTheSheetOfTheSettings) {
  PreviewSettings first, second, page;
  Edit(
      [&](HWND pageWindow, HWND editor) {
        Pick(editor, u"Memo");
        SendMessageW(editor, WM_PAINT, 0, 0);
        first = Editor(pageWindow).previewRecord();
        page = Tab(pageWindow)->previewRecord();
        JXBlock w = Working(pageWindow);
        w.SetU32(JXOffset::NUpBorders, 0);
        w.SetU32(JXOffset::NUpChoice, 1);
        w.SetU32(JXOffset::PrintInGrayscale, 0);
        SendMessageW(editor, WM_PAINT, 0, 0);
        second = Editor(pageWindow).previewRecord();
        Click(editor, IDCANCEL);
      },
      false, nullptr,
      [&](HWND pageWindow) {
        JXBlock w = Working(pageWindow);
        w.SetU32(JXOffset::NUpChoice, 3);
        w.SetU32(JXOffset::NUpBorders, 1);
        w.SetU32(JXOffset::NUpPageOrder, 1);
        w.SetU32(JXOffset::PrintInGrayscale, 1);
        w.SetU32(JXOffset::Sepia, 1);
        w.SetU16(JXOffset::ColorMode, DMCOLOR_COLOR);
      });
  EXPECT_GT(first.documentWidth, 0) << "the document's paper, not the 11 x 17 stand-in";
  EXPECT_GT(first.documentHeight, first.documentWidth);
  EXPECT_EQ(first.documentWidth, page.documentWidth);
  EXPECT_EQ(first.documentHeight, page.documentHeight);
  EXPECT_EQ(first.pagesPerSheetCode, 3);
  EXPECT_EQ(first.pageBorders, 1);
  EXPECT_EQ(first.pageOrder, 1);
  EXPECT_EQ(first.grayscale, 1);
  EXPECT_EQ(first.sepia, 1);
  EXPECT_EQ(first.colorDevice, page.colorDevice);
  EXPECT_EQ(first.staplerKind, page.staplerKind);
  EXPECT_EQ(first.stapleCode, page.stapleCode);
  EXPECT_EQ(first.economodeState, page.economodeState);
  EXPECT_EQ(std::u16string(first.watermarkText), u"Memo");
  EXPECT_EQ(first.fontStyle, 1) << "the edited watermark's, bold";
  EXPECT_EQ(first.noWatermark, 0);
  EXPECT_NE(first.portraitControl, nullptr);
  EXPECT_EQ(second.pagesPerSheetCode, 1);
  EXPECT_EQ(second.pageBorders, 0);
  EXPECT_EQ(second.grayscale, 0);
  EXPECT_EQ(second.pageOrder, 1);
}

// New with poster printing on (the Finishing page's poster flag, which the
// tabs share) switches it off: one page per sheet, the flag cleared and the
// Finishing page's poster control disabled.
TEST_F(WatermarkEditorQueue, NewSwitchesTheTabsPosterPrintingOff) {
  bool hadFinishing = false;
  int32_t flagAfter = -1;
  uint32_t pagesAfter = 0;
  bool tilesEnabled = true, tilesKnown = false;
  Edit(
      [&](HWND pageWindow, HWND editor) {
        CJXFinishingTab* finishing = ContextOf(pageWindow)->ui ? ContextOf(pageWindow)->ui->finishingPage() : nullptr;
        hadFinishing = finishing != nullptr;
        if (!finishing) return;
        finishing->posterPrinting = 1;
        if (HWND tiles = finishing->control(finishing_ids::kSelectTiles)) {
          EnableWindow(tiles, TRUE);
          tilesKnown = true;
        }
        Working(pageWindow).SetU32(JXOffset::NUpChoice, 2);
        Click(editor, kNew);
        flagAfter = finishing->posterPrinting;
        pagesAfter = Working(pageWindow).U32(JXOffset::NUpChoice);
        if (HWND tiles = finishing->control(finishing_ids::kSelectTiles)) tilesEnabled = IsWindowEnabled(tiles) != FALSE;
        Click(editor, IDCANCEL);
      },
      false);
  ASSERT_TRUE(hadFinishing) << "the sheet has a Finishing page";
  EXPECT_EQ(flagAfter, 0);
  EXPECT_EQ(pagesAfter, 1u);
  if (tilesKnown) {
    EXPECT_FALSE(tilesEnabled);
  }
}

// The list leaves out shadowed entries and names the none entry first; a
// message that equals another watermark's name gets " #2", the entry keeps
// the typed text; a reserved message is ignored.
TEST_F(WatermarkEditorQueue, TheListUniqueNamesAndReservedNames) {
  std::vector<std::u16string> items;
  std::u16string renamed, selected, reservedName, dateRadio;
  Edit(
      [&](HWND, HWND editor) {
        items = Items(editor);
        dateRadio = Text(editor, kMmDdYyyy);
        Pick(editor, u"Memo");
        SetText(editor, kMessage, u"Notice");
        selected = Selected(editor);
        SetText(editor, kMessage, u" [none]");
        Click(editor, IDOK);
      },
      false,
      [&](HWND page) {
        const WatermarkListEntry* e = Editor(page).FindWatermark(u"Notice #2");
        ASSERT_NE(e, nullptr);
        renamed = e->text;
        reservedName = Working(page).Text(F::kWatermarkName, F::kWatermarkUnits);
      },
      [&](HWND page) {
        // A watermark another pool shadows is kept in the list but not shown.
        for (WatermarkListEntry& e : Editor(page).list())
          if (e.name == u"Notice") {
            WatermarkListEntry hidden = e;
            hidden.name = u"Hidden";
            hidden.flags |= WM_ENTRY_SHADOWED;
            Editor(page).list().push_back(hidden);
            break;
          }
      });
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(Narrow(items.front()), " [none]");
  EXPECT_TRUE(Contains(items, u"Memo"));
  EXPECT_TRUE(Contains(items, u"Confidential"));
  EXPECT_FALSE(Contains(items, u"Hidden")) << "shadowed entries are not listed";
  EXPECT_EQ(Narrow(selected), "Notice #2");
  EXPECT_EQ(Narrow(renamed), "Notice") << "the text keeps what was typed";
  EXPECT_EQ(Narrow(reservedName), "Notice #2") << "the reserved message changed nothing";
  EXPECT_EQ(Narrow(dateRadio), "MM/DD/YYYY");
}

// A deletion is kept for the per-user copy on a connection to another
// computer's queue, even for a user who may change the queue, and not on
// the local queue for such a user.
TEST_F(WatermarkEditorQueue, ADeletionOnAConnectionIsRecordedForTheUsersCopy) {
  ASSERT_EQ(platform::AddConnection(u"\\\\PRINTSRV", u"Remote", u"Tessly Effects Tester", u"FILE:"),
            DWORD(ERROR_SUCCESS));
  HANDLE remote = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"\\\\PRINTSRV\\Remote"), &remote, &all));
  EXPECT_TRUE(DeletionGoesToUsersCopy(remote, u"\\\\PRINTSRV\\Remote"));
  EXPECT_FALSE(DeletionGoesToUsersCopy(printer_, queue_.name().c_str()));
  ClosePrinter(remote);
}

// New hands out the default names; a deleted one is handed out again, and
// Cancel takes every new entry back.
TEST_F(WatermarkEditorQueue, DefaultNamesAreReusedAfterADeleteAndCancelDropsThem) {
  Script("msgbox text~\"delete\" times=* : answer IDOK\n");
  std::vector<std::u16string> names;
  bool afterCancel = true;
  Edit(
      [&](HWND, HWND editor) {
        Click(editor, kNew);
        names.push_back(Selected(editor));
        Click(editor, kNew);
        names.push_back(Selected(editor));
        Click(editor, kNew);
        names.push_back(Selected(editor));
        Pick(editor, u"Untitled #2");
        Click(editor, kDelete);
        Click(editor, kNew);
        names.push_back(Selected(editor));
        names.push_back(Text(editor, kMessage));
        Click(editor, IDCANCEL);
      },
      false,
      [&](HWND page) {
        afterCancel = Editor(page).FindWatermark(u"Untitled") || Editor(page).FindWatermark(u"Untitled #2") ||
                      Editor(page).FindWatermark(u"Untitled #3");
      });
  ASSERT_EQ(names.size(), 5u);
  EXPECT_EQ(Narrow(names[0]), "Untitled");
  EXPECT_EQ(Narrow(names[1]), "Untitled #2");
  EXPECT_EQ(Narrow(names[2]), "Untitled #3");
  EXPECT_EQ(Narrow(names[3]), "Untitled #2") << "the deleted default name comes back";
  EXPECT_EQ(Narrow(names[4]), "Untitled") << "the message shows the name without its number";
  EXPECT_FALSE(afterCancel);
}

// With 31 watermarks New shows the limit and adds nothing.
TEST_F(WatermarkEditorQueue, NewIsRefusedPastThirtyWatermarks) {
  WriteMany(21);  // 31 with the ten built-ins
  Script("msgbox text~\"maximum number\" : answer IDOK\n");
  size_t before = 0, after = 0;
  Edit(
      [&](HWND page, HWND editor) {
        before = Editor(page).list().size();
        Click(editor, kNew);
        after = Editor(page).list().size();
      },
      false);
  EXPECT_EQ(before, 31u);
  EXPECT_EQ(after, before);
  EXPECT_EQ(MessageBoxesWith(u"maximum number"), 1);
}

// Font, colour, shade and size edits reach the entry on OK and the pool when
// the sheet applies; the same edits cancelled leave the entry as it was.
TEST_F(WatermarkEditorQueue, FontEditsWithOkAndTheirUndoWithCancel) {
  struct Case {
    const char* name;
    int closeWith;  // IDOK, IDCANCEL, or 0 for the close box
    int shade, color, style, size;
  };
  // OK last: it changes the pool the other cases start from.
  const Case cases[] = {{"Cancel", IDCANCEL, 1, 0, 1, 80}, {"close box", 0, 1, 0, 1, 80}, {"OK", IDOK, 3, 2, 2, 120}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Record entry;
    Edit(
        [&](HWND, HWND editor) {
          Pick(editor, u"Memo");
          platform::UserPickComboItem(GetDlgItem(editor, kShade), 3);
          // A ComboBoxEx is chosen in through the combo box inside it.
          HWND colors = reinterpret_cast<HWND>(SendMessageW(GetDlgItem(editor, kColor), CBEM_GETCOMBOCONTROL, 0, 0));
          platform::UserPickComboItem(colors, 2);
          platform::UserPickComboItem(GetDlgItem(editor, kStyle), 2);
          SetText(editor, kSize, u"120");
          Leave(editor, kSize);
          if (c.closeWith) Click(editor, c.closeWith);
          else SendMessageW(editor, WM_CLOSE, 0, 0);
        },
        true);
    const std::vector<Record> pool = ReadPool();
    const Record* memo = Find(pool, u"Memo");
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->shade, c.shade);
    EXPECT_EQ(memo->color, c.color);
    EXPECT_EQ(memo->style, c.style);
    EXPECT_EQ(memo->size, c.size);
  }
}

// The administrator's watermark with its colour locked: the colour controls
// are off for that watermark only.
TEST_F(WatermarkEditorQueue, TheColourLockHoldsForTheAdministratorsWatermarkOnly) {
  const std::u16string admin = u"Confidential", lock = u"Lock";
  ASSERT_EQ(SetPrinterDataExW(printer_, u"DMCDriverData\\Printing\\DevModeItems", u"Watermarks", REG_SZ,
                              reinterpret_cast<BYTE*>(const_cast<char16_t*>(admin.c_str())),
                              DWORD((admin.size() + 1) * 2)),
            DWORD(ERROR_SUCCESS));
  ASSERT_EQ(SetPrinterDataExW(printer_, u"DMCLockData\\Printing", u"WMColor", REG_SZ,
                              reinterpret_cast<BYTE*>(const_cast<char16_t*>(lock.c_str())), DWORD((lock.size() + 1) * 2)),
            DWORD(ERROR_SUCCESS));
  bool lockedLabel = true, lockedBox = true, otherLabel = false, otherBox = false;
  Edit(
      [&](HWND, HWND editor) {
        Pick(editor, u"Confidential");
        lockedLabel = Enabled(editor, kColorLabel);
        lockedBox = Enabled(editor, kColor);
        Pick(editor, u"Memo");
        otherLabel = Enabled(editor, kColorLabel);
        otherBox = Enabled(editor, kColor);
      },
      false);
  EXPECT_FALSE(lockedLabel);
  EXPECT_FALSE(lockedBox);
  EXPECT_TRUE(otherLabel);
  EXPECT_TRUE(otherBox);
}

// Cancel and the close box: the orientation the editor turned goes back,
// and a deleted watermark comes back so the sheet's OK never saves a
// deletion the user cancelled.
TEST_F(WatermarkEditorQueue, CancelAndTheCloseBoxRestoreOrientationAndDeletedWatermarks) {
  Script("msgbox text~\"delete\" times=* : answer IDOK\n");
  for (int closeWith : {IDCANCEL, 0}) {
    SCOPED_TRACE(closeWith ? "Cancel" : "close box");
    int16_t turned = 0, after = 0;
    bool memoBack = false;
    Edit(
        [&](HWND page, HWND editor) {
          Click(editor, kLandscape);
          turned = int16_t(Working(page).U16(F::kOrientation));
          Pick(editor, u"Memo");
          Click(editor, kDelete);
          if (closeWith) Click(editor, closeWith);
          else SendMessageW(editor, WM_CLOSE, 0, 0);
        },
        true,
        [&](HWND page) {
          after = int16_t(Working(page).U16(F::kOrientation));
          memoBack = Editor(page).FindWatermark(u"Memo") != nullptr;
        });
    EXPECT_EQ(turned, 2);
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(memoBack);
    EXPECT_NE(Find(ReadPool(), u"Memo"), nullptr) << "the pool keeps the watermark";
  }
}

// A watermark typed over the none entry, kept with OK: the settings name it
// and the pool holds it after the sheet applies.
TEST_F(WatermarkEditorQueue, OkKeepsATypedWatermarkInTheSettingsAndThePool) {
  std::u16string name;
  Edit(
      [&](HWND, HWND editor) {
        Pick(editor, u" [none]");
        SetText(editor, kMessage, u"Quarterly");
        Click(editor, kHorizontal);
        Click(editor, IDOK);
      },
      true, [&](HWND page) { name = Working(page).Text(F::kWatermarkName, F::kWatermarkUnits); });
  EXPECT_EQ(Narrow(name), "Quarterly");
  const std::vector<Record> pool = ReadPool();
  const Record* typed = Find(pool, u"Quarterly");
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(Narrow(typed->text), "Quarterly");
  EXPECT_EQ(typed->angleMode, 1);
  EXPECT_EQ(typed->angle, 0);
}

// ---- image watermarks ----

class WatermarkImageQueue : public WatermarkEditorQueue {
 protected:
  void SetUp() override {
    WatermarkEditorQueue::SetUp();
    CreateDirectoryW(u"C:\\Pics", nullptr);
    HANDLE f = CreateFileW(u"C:\\Pics\\logo.png", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    CloseHandle(f);
  }
};

TEST_F(WatermarkImageQueue, BrowsingPicksThePictureOnce) {
  Script(
      "picker times=* : file \"C:\\\\Pics\\\\logo.png\"\n"
      "msgbox times=* : answer IDOK\n");
  bool okBefore = true, okAfter = false;
  std::u16string message, path;
  Edit(
      [&](HWND, HWND editor) {
        Pick(editor, u"Watermark Image");
        Click(editor, kNew);
        okBefore = Enabled(editor, IDOK);
        Click(editor, kBrowse);
        okAfter = Enabled(editor, IDOK);
        message = Text(editor, kMessage);
        path = Text(editor, kPath);
        Click(editor, kBrowse);
      },
      false);
  EXPECT_FALSE(okBefore) << "no picture yet";
  EXPECT_TRUE(okAfter);
  EXPECT_EQ(Narrow(message), "logo.png");
  EXPECT_EQ(Narrow(path), "C:\\Pics\\logo.png");
  EXPECT_EQ(MessageBoxesWith(u"same image"), 1) << "the same file a second time";
}

// In image mode the name box keeps a row of its own: no shown control of
// the image groups lies over it.
TEST_F(WatermarkImageQueue, TheNameBoxIsClearOfTheImageGroups) {
  Script("picker times=* : file \"C:\\\\Pics\\\\logo.png\"\n");
  std::vector<int> over;
  bool nameShown = false;
  Edit(
      [&](HWND, HWND editor) {
        Pick(editor, u"Watermark Image");
        Click(editor, kNew);
        Click(editor, kBrowse);
        HWND name = GetDlgItem(editor, kMessage);
        nameShown = IsWindowVisible(name);
        RECT n{};
        GetWindowRect(name, &n);
        for (HWND c = GetWindow(editor, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
          if (c == name || !IsWindowVisible(c)) continue;
          RECT r{}, both{};
          GetWindowRect(c, &r);
          if (IntersectRect(&both, &r, &n)) over.push_back(GetDlgCtrlID(c));
        }
      },
      false);
  EXPECT_TRUE(nameShown);
  EXPECT_TRUE(over.empty()) << "first control over the name: " << (over.empty() ? 0 : over[0]);
}

TEST_F(WatermarkImageQueue, ACancelledPickerWithoutAPictureTurnsOkOff) {
  Script(
      "picker : cancel\n"
      "msgbox times=* : answer IDOK\n");
  bool ok = true;
  Edit(
      [&](HWND, HWND editor) {
        Pick(editor, u"Watermark Image");
        Click(editor, kNew);
        Click(editor, kBrowse);
        ok = Enabled(editor, IDOK);
      },
      false);
  EXPECT_FALSE(ok);
  EXPECT_EQ(MessageBoxesWith(u"Please browse to a valid file."), 1);
}

TEST_F(WatermarkImageQueue, TheImageValuesAreHeldToTheirRanges) {
  struct Case {
    int edit;
    const char16_t* typed;
    bool leave;
    const char* shown;
  };
  const Case cases[] = {{kScale, u"5", true, "10"},
                        {kScale, u"1500", false, "999"},
                        {kLightness, u"95", false, "90"},
                        {kLightness, u"", true, "10"}};
  std::vector<std::string> shown;
  int32_t positioning = -1, x = -1, y = -1;
  Script(
      "picker times=* : file \"C:\\\\Pics\\\\logo.png\"\n"
      "msgbox times=* : answer IDOK\n");
  Edit(
      [&](HWND page, HWND editor) {
        Pick(editor, u"Watermark Image");
        Click(editor, kNew);
        Click(editor, kBrowse);
        for (const Case& c : cases) {
          SetText(editor, c.edit, c.typed);
          if (c.leave) Leave(editor, c.edit);
          shown.push_back(Narrow(Text(editor, c.edit)));
        }
        Click(editor, kBottomRight);
        const WorkingWatermark* w = Editor(page).working();
        ASSERT_NE(w, nullptr);
        positioning = w->positioning;
        x = w->imageX;
        y = w->imageY;
      },
      false);
  ASSERT_EQ(shown.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(shown[i], cases[i].shown) << i;
  EXPECT_EQ(positioning, 8);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 100);
}

// ---- group watermarks ----

TEST_F(WatermarkEditorQueue, AGroupWatermarkTakesItsFormatNameAndPlace) {
  bool addAfter = true;
  std::u16string format, name;
  WatermarkListEntry stored;
  Edit(
      [&](HWND page, HWND editor) {
        Pick(editor, u"Memo");
        Click(editor, kMakeGroup);
        platform::SetModalDialogHook([&](HWND group) {
          platform::SetModalDialogHook(nullptr);
          HWND macros = GetDlgItem(group, kGroupMacros);
          const int n = int(SendMessageW(macros, LB_GETCOUNT, 0, 0));
          for (int i = 0; i < n; ++i) {
            char16_t t[64] = {};
            SendMessageW(macros, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(t));
            if (std::u16string(t) == u"Date and Time") platform::UserPickListItem(macros, i);
          }
          SetWindowTextW(GetDlgItem(group, kGroupFormat), u"");
          Click(group, kGroupAdd);
          format = Text(group, kGroupFormat);
          addAfter = Enabled(group, kGroupAdd);
          SetWindowTextW(GetDlgItem(group, kGroupName), u"[Username]");
          name = Text(group, kGroupName);
          platform::UserPickComboItem(GetDlgItem(group, kGroupPosition), 8);
          Click(group, kGroupDf2);
          Click(group, kGroup24h);
          Click(group, IDOK);
        });
        Click(editor, kCustomize);
        if (const WatermarkListEntry* e = Editor(page).selectedEntry()) stored = *e;
      },
      false);
  EXPECT_EQ(Narrow(format), " [Date and Time]");
  EXPECT_FALSE(addAfter) << "the macro is in the format already";
  EXPECT_EQ(Narrow(name), " [Username] #2");
  EXPECT_EQ(Narrow(stored.name), " [Username] #2");
  EXPECT_EQ(stored.position, 9);
  EXPECT_EQ(stored.fontSize, 12);
  EXPECT_EQ(stored.angleMode, 1);
  EXPECT_EQ(stored.angle, 0);
  EXPECT_EQ(stored.dateFormat, 1);
  EXPECT_EQ(stored.timeFormat, 1);
}

// Opening the group dialog on an entry named as the date-and-time macro shows
// the date and time radios, whatever macro the list selects first (the user
// name); on another entry they stay hidden.
TEST_F(WatermarkEditorQueue, TheGroupDialogsDateAndTimeRadiosFollowTheEntrysName) {
  bool shownOnDate = false, shownOnMemo = true, checkedDf2 = false, memoOpened = false;
  Edit(
      [&](HWND page, HWND editor) {
        Pick(editor, u"Memo");
        if (WatermarkListEntry* e = Editor(page).selectedEntry()) {
          e->name = u"Date and Time";
          e->dateFormat = 1;
        }
        Click(editor, kMakeGroup);
        platform::SetModalDialogHook([&](HWND group) {
          platform::SetModalDialogHook(nullptr);
          shownOnDate = IsWindowVisible(GetDlgItem(group, kGroupDf1)) && IsWindowVisible(GetDlgItem(group, kGroup24h));
          checkedDf2 = IsDlgButtonChecked(group, kGroupDf2) == BST_CHECKED;
          Click(group, IDCANCEL);
        });
        Click(editor, kCustomize);
        if (WatermarkListEntry* e = Editor(page).selectedEntry()) e->name = u"Memo";
        platform::SetModalDialogHook([&](HWND group) {
          platform::SetModalDialogHook(nullptr);
          memoOpened = true;
          shownOnMemo = IsWindowVisible(GetDlgItem(group, kGroupDf1)) || IsWindowVisible(GetDlgItem(group, kGroup12h));
          Click(group, IDCANCEL);
        });
        Click(editor, kCustomize);
      },
      false);
  EXPECT_TRUE(shownOnDate);
  EXPECT_TRUE(checkedDf2);
  EXPECT_TRUE(memoOpened);
  EXPECT_FALSE(shownOnMemo);
}

// Help: a control shows its topic's page; asked on the dialog itself, the
// smallest visible control under the cursor is the one (a button inside its
// frame); a control whose topic is -1 (a frame) or that the map lacks shows
// nothing.
TEST(WatermarkEditorHelp, TheControlUnderTheCursorAndNothingForNone) {
  tovuitest::HelpRecorder help;
  SetHtmlHelpViewer(&help);
  HWND dialog = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr,
                                nullptr, nullptr);
  auto child = [&](int id, int x, int y, int w, int h) {
    return CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE, x, y, w, h, dialog,
                           reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
  };
  HWND frame = child(kCurrentList, 10, 10, 200, 150);
  HWND names = child(kNames, 20, 30, 100, 100);
  HWND add = child(kNew, 130, 30, 60, 20);
  HWND other = child(4321, 250, 10, 50, 20);
  const HelpTopicRow map[] = {{kCurrentList, -1}, {kNames, 14017}, {kNew, 14094}, {0, 0}};
  const int rows = int(std::size(map)) - 1;
  std::vector<std::string> asked;
  auto ask = [&](HWND control) {
    help.asked.clear();
    ShowWatermarkHelp(control, map, rows, nullptr);
    asked.clear();
    for (const auto& a : help.asked) asked.push_back(Narrow(a));
  };
  ask(WatermarkHelpControl(dialog, names, MAKELPARAM(-1, -1)));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("14017.html"), std::string::npos) << asked[0];
  RECT r{};
  GetWindowRect(add, &r);
  EXPECT_EQ(WatermarkHelpControl(dialog, dialog, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2)), add);
  ask(WatermarkHelpControl(dialog, dialog, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2)));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("14094.html"), std::string::npos) << asked[0];
  GetWindowRect(frame, &r);
  EXPECT_EQ(WatermarkHelpControl(dialog, dialog, MAKELPARAM(r.right - 3, r.bottom - 3)), frame);
  ask(frame);
  EXPECT_TRUE(asked.empty());
  ask(other);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(WatermarkHelpControl(dialog, dialog, MAKELPARAM(5, 5)), nullptr) << "outside every control";
  DestroyWindow(dialog);
  SetHtmlHelpViewer(nullptr);
}

// The date and time texts at a fixed clock.
TEST(WatermarkEditorTexts, DateAndTimeAtAFixedClock) {
  struct Case {
    WORD hour, minute;
    int dateFormat, timeFormat;
    const char* expected;
  };
  const Case cases[] = {{0, 5, 0, 0, "03/05/2025 12:05:00 AM"},
                        {12, 30, 1, 0, "05/03/2025 12:30:00 PM"},
                        {13, 0, 2, 0, "2025/03/05 01:00:00 PM"},
                        {13, 0, 1, 1, "05/03/2025 13:00:00"}};
  CWaterMarkDlg editor;
  for (const Case& c : cases) {
    SYSTEMTIME now{};
    now.wYear = 2025;
    now.wMonth = 3;
    now.wDay = 5;
    now.wHour = c.hour;
    now.wMinute = c.minute;
    EXPECT_EQ(Narrow(editor.DateTimeText(now, c.dateFormat, c.timeFormat)), c.expected);
  }
}

}  // namespace

}  // namespace watermark_editor_test
