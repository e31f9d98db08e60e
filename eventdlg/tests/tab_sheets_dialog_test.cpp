// The tab-sheets dialog on a real sheet, through the dialog module's
// export: the block it writes is compared with one built here from the
// layout of the tab-sheets block.
#include "pages_sheet_fixture.h"

namespace tab_sheets_dialog_test {

using namespace pagestest;

struct TabEntry {
  int32_t position;
  int32_t page;
  std::u16string text;
  uint32_t automatic;
};

// Each byte is widened to uint32_t before its shift; as a plain int, a top byte of 0x80 or more
// shifted by 24 would reach the sign bit. The block must hold at least at + 4 bytes.
uint32_t Read32(const std::vector<BYTE>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
void Put16(std::vector<BYTE>& b, size_t at, uint16_t v) {
  b[at] = BYTE(v);
  b[at + 1] = BYTE(v >> 8);
}
// Writes neither a terminator nor a length check: the zero-filled block ends the text. Inside an
// entry the text starts at 8 and the flag at 136, so 63 units still leave room for a NUL.
void PutText(std::vector<BYTE>& b, size_t at, const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) Put16(b, at + 2 * i, uint16_t(text[i]));
}

// A saved block with entries: the fields of the layout, unused entries with
// no text, page 0 and the automatic flag.
std::vector<BYTE> Section(uint32_t media, uint32_t set, int32_t tabs, bool a4, bool rotate90,
                          const std::vector<TabEntry>& entries, const std::u16string& face) {
  std::vector<BYTE> b(7564, 0);
  Put(b, 0, media);
  Put(b, 4, 259);
  Put(b, 8, uint32_t(entries.size()));
  Put(b, 12, set);
  Put(b, 16, uint32_t(tabs));
  Put16(b, 20, a4 ? 2969 : 2794);
  Put16(b, 22, a4 ? 2228 : 2286);
  Put(b, 32, rotate90 ? 1 : 0);
  Put(b, 36, a4 ? 0 : 1);
  // Slot i starts at 40 + 140 * i: slot 1 at 180, slot 49 at 6900, which ends at 7040 where the
  // next field begins.
  for (size_t i = 0; i < 50; ++i) {
    const size_t at = 40 + 140 * i;
    // Written before the continue, so unused slots carry the flag too; a used slot gets its own
    // value at the end of the loop body.
    Put(b, at + 136, 1);
    if (i >= entries.size()) continue;
    Put(b, at, uint32_t(entries[i].position));
    Put(b, at + 4, uint32_t(entries[i].page));
    PutText(b, at + 8, entries[i].text);
    Put(b, at + 136, entries[i].automatic);
  }
  Put(b, 7040, 11);
  PutText(b, 7048, face);
  return b;
}

// The face depends on the system's settings, so the expected value is queried here instead of
// being a constant.
std::u16string MenuFace() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  const std::u16string face(metrics.lfMenuFont.lfFaceName);
  return face.size() < 32 ? face : u"MS Shell Dlg";
}

class TabSheetsDialogTest : public PagesSheetTest {
 protected:
  // The 1,584-byte record of the Paper/Quality page.
  std::function<int(uint32_t, HWND)> Call() {
    // The lambda captures the fixture and takes section_.data() when it is called, so a test may
    // assign section_ at any time before the dialog opens.
    return [this](uint32_t helper, HWND sheet) {
      // The 32-bit field of the record takes an id instead of the pointer. The handle has to stay
      // open until showTabs_ returns.
      HANDLE sectionId = platform::RegisterPointer(section_.data());
      std::vector<BYTE> b(1584, 0);
      Put(b, 4, helper);
      Put(b, 8, uint32_t(reinterpret_cast<uintptr_t>(sheet)));
      Put(b, 1576, platform::HandleId(sectionId));
      Put(b, 1580, 50);
      const int r = showTabs_(b.data());
      CloseHandle(sectionId);
      return r;
    };
  }
  // Sets both fields on each call, so the default empty text also clears what an earlier entry
  // left in the text field.
  void Add(HWND d, const char16_t* page, const char16_t* text = u"") {
    SetWindowTextW(GetDlgItem(d, 1046), page);
    SetWindowTextW(GetDlgItem(d, 1048), text);
    Click(d, 1049);
  }
  std::vector<std::u16string> Column(HWND d, int column) {
    HWND list = GetDlgItem(d, 1044);
    std::vector<std::u16string> out;
    const int rows = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int r = 0; r < rows; ++r) {
      // Declared inside the loop, so each row starts with a zeroed buffer and an empty cell can't
      // show the previous row's text.
      char16_t text[128] = {};
      LVITEMW item{};
      item.iSubItem = column;
      item.pszText = text;
      item.cchTextMax = 128;
      SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(r), reinterpret_cast<LPARAM>(&item));
      out.emplace_back(text);
    }
    return out;
  }
  std::vector<BYTE> section_ = std::vector<BYTE>(7564, 0);
};

TEST_F(TabSheetsDialogTest, AutomaticEntriesAreNumberedInPageOrderAndSaved) {
  Session s;
  s.call = Call();
  std::vector<std::u16string> positions;
  std::u16string title;
  // Runs while OnSheet has the dialog open and captures locals by reference, so those locals must
  // outlive that call.
  s.inDialog = [&](HWND d) {
    title = Text(d);
    platform::UserPickComboItem(GetDlgItem(d, 1051), 1);  // 3-Tab (A4 + 1/2 inch)
    Add(d, u"12");
    Add(d, u"3");
    Add(d, u"7", u"Intro");
    Add(d, u"20");
    Add(d, u"7");  // the page is taken: a warning, nothing added
    // The list is read before IDOK, while the dialog's controls still exist.
    positions = Column(d, 0);
    Click(d, IDOK);
  };
  // The answer has to be in place before OnSheet, because the warning comes up while the dialog is
  // running.
  Script("msgbox text~\"conflicting\" : answer IDOK\n");
  OnSheet({&s});
  EXPECT_EQ(title, u"Tab Printing");
  // Rows stay in the order added, while numbers follow the pages: 3, 7, 12, 20 get 1, 2, 3 and
  // then 1 again with three tabs. Rows 12, 3, 7, 20 therefore show 3, 1, 2, 1.
  EXPECT_EQ(positions, (std::vector<std::u16string>{u"3/3 Auto", u"1/3 Auto", u"2/3 Auto", u"1/3 Auto"}));
  EXPECT_EQ(CountBoxes(u"conflicting"), 1);
  EXPECT_EQ(s.result, 1);
  // DC_MEDIATYPES gives the queue's "Tab" option 257.
  EXPECT_EQ(section_, Section(257, 1, 3, true, true,
                              {{3, 12, u"", 1}, {1, 3, u"", 1}, {2, 7, u"Intro", 1}, {1, 20, u"", 1}}, MenuFace()));
}

TEST_F(TabSheetsDialogTest, NoneAnsweredNoKeepsTheEntriesAndAnUnchangedBlockAnswersZero) {
  // One fixed entry under set 8, so the block has something to lose when "None" is picked.
  section_ = Section(257, 8, 4, false, false, {{2, 5, u"Appendix", 0}}, MenuFace());
  const std::vector<BYTE> stored = section_;
  Session keep, drop;
  keep.call = drop.call = Call();
  int setAfterNo = -1;
  std::vector<std::u16string> pagesAfterNo;
  keep.inDialog = [&](HWND d) {
    platform::UserPickComboItem(GetDlgItem(d, 1051), 0);  // "None": No
    // Read after the message box was answered: No has put the selection back from 0 to 8.
    setAfterNo = int(SendMessageW(GetDlgItem(d, 1051), CB_GETCURSEL, 0, 0));
    pagesAfterNo = Column(d, 1);
    Click(d, IDOK);
  };
  drop.inDialog = [&](HWND d) {
    platform::UserPickComboItem(GetDlgItem(d, 1051), 0);  // "None": Yes
    Click(d, IDOK);
  };
  // Both rules match the same caption, so their order matters: the first sheet gets No, the second
  // Yes.
  Script("msgbox caption=\"Divider set, None\" : answer IDNO\nmsgbox caption=\"Divider set, None\" : answer IDYES\n");
  OnSheet({&keep});
  EXPECT_EQ(setAfterNo, 8);
  EXPECT_EQ(pagesAfterNo, (std::vector<std::u16string>{u"5"}));
  EXPECT_EQ(keep.result, 0) << "the block's bytes are the same";
  EXPECT_EQ(section_, stored);
  // Starts from the same stored block, since the first sheet left its bytes unchanged.
  OnSheet({&drop});
  EXPECT_EQ(drop.result, 1);
  // Yes empties the list: the entry count at offset 8 drops from 1 to 0, and the media type at
  // offset 0 goes from 257 to 1001.
  EXPECT_EQ(Read32(section_, 8), 0u);
  EXPECT_EQ(Read32(section_, 0), 1001u);
}

}  // namespace tab_sheets_dialog_test
