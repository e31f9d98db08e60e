// The Paper/Quality page's refresh and commit of its own fields, its cover
// list and page-exceptions list, and its print-quality rules, on the headless
// page over a core helper whose features a test scripts. The committed fields
// are read back from the working settings at their byte offsets.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "paper_page_fixture.h"
#include "foundation/jx_common.h"
#include "foundation/vorla_app_flags.h"
#include "ui/core/base/jx_utility.h"
#include "platform/ui.h"
#include "platform/user_test.h"
#include "settings/preconfig/print_policy.h"
#include "sheet_recorders.h"
#include "test_queue.h"
#include "ui/shortcuts/shortcut_model.h"
#include "win32/system.h"

namespace paper_quality_commit_test {

using namespace paperpagetest;

namespace {

using namespace paper_fields;

// A feature by keyword: its option keywords, display names and selection.
struct Keyed {
  // Keywords and the item's options belong together by index, and the selection kept in the item
  // is an index into both.
  std::vector<std::u16string> keywords;
  std::unique_ptr<Item> item;
};

class KeyedHelper : public ItemHelper {
 public:
  std::map<std::u16string, Keyed> keyed;
  // Logs each selection made through the helper's two setters. Selections a test or the page
  // writes directly into an item do not appear here.
  std::vector<std::pair<std::u16string, int32_t>> selections;

  // Adding a feature again replaces its item, which resets the selection to the given one. The
  // pointer in byKeyword is renewed in the same call, because the old item is destroyed.
  void Add(const std::u16string& feature, std::vector<std::u16string> keywords, std::vector<std::u16string> names,
           int32_t selected = 0) {
    Keyed& k = keyed[feature];
    k.keywords = std::move(keywords);
    k.item = std::make_unique<Item>(0, std::move(names));
    k.item->item.Sel = selected;
    byKeyword[feature] = k.item.get();
  }
  Keyed* Find(JXFeatureArg feature) {
    // Numbers below 256, null among them, are standard ids and not strings, so they must be sorted
    // out before the map compares text.
    if (reinterpret_cast<uintptr_t>(feature) < 256) return nullptr;
    auto it = keyed.find(feature);
    return it == keyed.end() ? nullptr : &it->second;
  }
  int HasFeature(JXFeatureArg feature, int32_t a, uint32_t b) override {
    // A feature without an entry here is still looked for in the base class, so a test can offer a
    // feature either with its options through Add or by name through the features map.
    return Find(feature) ? 1 : Options::HasFeature(feature, a, b);
  }
  int GetOption(JXFeatureArg feature, char16_t** option, int32_t a, uint32_t b) override {
    Keyed* k = Find(feature);
    if (!k) return Options::GetOption(feature, option, a, b);
    const int32_t sel = k->item->item.Sel;
    // Tests write selections straight into the item, so an index without a keyword is possible and
    // is answered as not found.
    if (sel < 0 || size_t(sel) >= k->keywords.size()) return kCoreNotFound;
    const std::u16string& kw = k->keywords[size_t(sel)];
    *option = new char16_t[kw.size() + 1];
    // The caller gets the selected option's keyword, not its display name, in an array of its own
    // with the terminator included.
    std::copy(kw.c_str(), kw.c_str() + kw.size() + 1, *option);
    return kCoreOk;
  }
  int GetOptionIndex(JXFeatureArg feature, int32_t* index, int32_t, uint32_t) override {
    Keyed* k = Find(feature);
    if (!k) return kCoreNotFound;
    *index = k->item->item.Sel;
    return kCoreOk;
  }
  int EnumOptions(JXFeatureArg feature, char16_t*** out, int32_t* count, int32_t, uint32_t) override {
    Keyed* k = Find(feature);
    if (!k) return kCoreNotFound;
    *count = int32_t(k->keywords.size());
    *out = new char16_t*[k->keywords.size()];
    // Each keyword is an allocation of its own besides the array that holds them, and all of them
    // pass to the caller.
    for (size_t i = 0; i < k->keywords.size(); ++i) {
      (*out)[i] = new char16_t[k->keywords[i].size() + 1];
      std::copy(k->keywords[i].c_str(), k->keywords[i].c_str() + k->keywords[i].size() + 1, (*out)[i]);
    }
    return kCoreOk;
  }
  int SetOptionByIndex(JXFeatureArg feature, int32_t index, int32_t, uint32_t) override {
    Keyed* k = Find(feature);
    // An index outside the keywords changes nothing and is not logged.
    if (!k || index < 0 || size_t(index) >= k->keywords.size()) return kCoreNotFound;
    k->item->item.Sel = index;
    selections.emplace_back(feature, index);
    return kCoreOk;
  }
  int SetOption(JXFeatureArg feature, const char16_t* option, uint32_t) override {
    Keyed* k = Find(feature);
    if (!k) return kCoreNotFound;
    // Keywords are compared with their letter case and the first match is taken. A keyword that is
    // not listed leaves the selection as it was.
    for (size_t i = 0; i < k->keywords.size(); ++i)
      if (k->keywords[i] == option) {
        k->item->item.Sel = int32_t(i);
        selections.emplace_back(feature, int32_t(i));
        return kCoreOk;
      }
    return kCoreNotFound;
  }
  // Meant for features the test has added: at() throws for any other name.
  int32_t Selected(const std::u16string& feature) { return keyed.at(feature).item->item.Sel; }
};

class PaperCommit : public PaperPage {
 protected:
  void SetUp() override {
    PaperPage::SetUp();
    // From here on the tree asks keyed_ and no longer the base fixture's helper_.
    tree_.SetCoreHelper(&keyed_);
    tab_.SetTreeView(&tree_);
    keyed_.byId = helper_.byId;
    // The rectangles are recorded while the controls still have their places from the template,
    // before a test lets the page rearrange them.
    tab_.RecordControlRectangles();
    // Three trays and three media types, as the queue lists them.
    Bins({7, 1, 2}, {u"Automatic", u"Tray 1", u"Tray 2"});
    MediaTypes({1, 258, 259}, {u"Plain", u"Glossy", u"Bond"});
    // Bins and MediaTypes register their items with helper_, while the tree now asks keyed_, so
    // the map is copied over after them. A test that calls either one later has to repeat this
    // copy.
    keyed_.byId = helper_.byId;
  }
  JXBlock Working() { return tree_.workingSettings().View(); }
  void ExceptionEntry(size_t index, DWORD kind, DWORD sides = 0) {
    // Entries lie one after another from kExceptionTable, kExceptionEntry bytes apart. Just kind
    // and sides are written, and the rest of the entry keeps what it had.
    Working().SetU32(kExceptionTable + index * kExceptionEntry + kExceptionKind, kind);
    Working().SetU32(kExceptionTable + index * kExceptionEntry + kExceptionSides, sides);
  }
  void Covers(const std::vector<std::u16string>& rows) {
    std::vector<std::u16string> keywords;
    // The keyword follows the row's position: the first row is CoverA, the third CoverC. The
    // features of a single cover are built on it, such as CoverC_MediaType for the third row.
    for (size_t i = 0; i < rows.size(); ++i) keywords.push_back(u"Cover" + std::u16string(1, char16_t(u'A' + i)));
    keyed_.Add(u"JXCovers", keywords, rows);
  }
  std::vector<std::u16string> ListRows(int id) {
    std::vector<std::u16string> out;
    HWND list = tab_.control(id);
    const int n = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      std::u16string t(size_t(SendMessageW(list, LB_GETTEXTLEN, WPARAM(i), 0)), u'\0');
      SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(t.data()));
      out.push_back(t);
    }
    return out;
  }
  KeyedHelper keyed_;
};

// OK settles what the settings cannot combine before the commit: two-sided
// printing the device refuses goes one-sided.
TEST_F(PaperCommit, ApplySettlesConflictsBeforeTheCommit) {
  // The id 7 is where the page finds the two-sided choice. Option 1 is selected and carries the
  // warning icon, which is how a conflict with other settings is reported.
  Item duplex(7, {u"One-sided", u"Long edge"});
  duplex.item.Sel = 1;
  duplex.params[1].Flags |= OPTPF_OVERLAY_WARNING_ICON;
  keyed_.byId[7] = &duplex;
  // The document's own field must agree with the item: 2 is two-sided along the long edge and 1,
  // expected at the end, is one-sided.
  Working().SetU16(JXOffset::Duplex, 2);
  OEMUIPSPARAM param{};
  param.cbSize = sizeof param;
  tab_.SetPageParam(&param);
  // The dialog procedure finds its context in the window's user data. These tests do not send the
  // start message, so they store it themselves.
  SetWindowLongPtrW(page_, DWLP_USER, reinterpret_cast<LONG_PTR>(&context_));
  NMHDR header{};
  header.hwndFrom = page_;
  header.code = UINT(PSN_APPLY);
  CJXPaperMediaTab::DialogProc(page_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
  duplex.params[1].Flags &= ~BYTE(OPTPF_OVERLAY_WARNING_ICON);
  EXPECT_EQ(duplex.item.Sel, 0);
  EXPECT_EQ(Working().U16(JXOffset::Duplex), 1);
  // The item is a local of this test and the helper keeps a bare pointer to it.
  keyed_.byId.erase(7);
}

// Coming to the page, several uncollated copies take the staple off: a
// stapler cannot staple copies that are not sets.
TEST_F(PaperCommit, ActivationTakesTheStapleOffUncollatedCopies) {
  JXPrivateDevMode job;
  // The rule needs all three parts: more than one copy, collating off and a staple selected. The
  // copies come from the job's settings, the other two from features.
  job.View().SetI16(treefield::kCopies, 3);
  keyed_.job = &job;
  keyed_.Add(u"Collate", {u"OFF", u"ON"}, {u"Off", u"On"}, 0);
  keyed_.Add(u"Stapling", {u"None", u"TopLeft"}, {u"None", u"Top left"}, 1);
  OEMUIPSPARAM param{};
  param.cbSize = sizeof param;
  tab_.SetPageParam(&param);
  SetWindowLongPtrW(page_, DWLP_USER, reinterpret_cast<LONG_PTR>(&context_));
  NMHDR header{};
  header.hwndFrom = page_;
  header.code = UINT(PSN_SETACTIVE);
  CJXPaperMediaTab::DialogProc(page_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
  EXPECT_EQ(keyed_.Selected(u"Stapling"), 0);
  // The job is a local, so the helper lets go of it before the test ends.
  keyed_.job = nullptr;
}

// Coming to the page, two-sided printing on a model whose description does
// not have it use the duplex unit is printed by hand; with the unit's
// feature the choice stays.
TEST_F(PaperCommit, ActivationTurnsTwoSidedPrintingToManualWhereTheModelSaysSo) {
  // Both passes start from the same choices. The second one adds the feature that lets the model
  // use its duplex unit, so the difference in the result comes from that alone.
  for (bool autoUnit : {false, true}) {
    SCOPED_TRACE(autoUnit);
    Item duplex(7, {u"One-sided", u"Long edge"});
    duplex.item.Sel = 1;
    keyed_.byId[7] = &duplex;
    // Add runs in each pass because the pass before may have changed the selections. The duplex
    // unit and manual duplex are both reported as installed.
    keyed_.Add(u"DuplexUnit", {u"NotInstalled", u"Installed"}, {u"Not installed", u"Installed"}, 1);
    keyed_.Add(u"ManualDuplex", {u"NotInstalled", u"Installed"}, {u"Not installed", u"Installed"}, 1);
    keyed_.Add(u"JXPrintOnBothSidesManually", {u"FALSE", u"TRUE"}, {u"Off", u"On"}, 0);
    if (autoUnit) keyed_.Add(u"JXUseAutoDuplexUnit", {u"TRUE"}, {u"Yes"}, 0);
    else keyed_.keyed.erase(u"JXUseAutoDuplexUnit"), keyed_.byKeyword.erase(u"JXUseAutoDuplexUnit");
    Working().SetU32(treefield::kSpoolPath, 3);
    Working().SetU16(JXOffset::Duplex, 2);
    Working().SetU32(treefield::kManualDuplex, 0);
    OEMUIPSPARAM param{};
    param.cbSize = sizeof param;
    tab_.SetPageParam(&param);
    SetWindowLongPtrW(page_, DWLP_USER, reinterpret_cast<LONG_PTR>(&context_));
    NMHDR header{};
    header.hwndFrom = page_;
    header.code = UINT(PSN_SETACTIVE);
    CJXPaperMediaTab::DialogProc(page_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
    // Without the feature the duplex option goes back to one-sided and the manual option goes to
    // TRUE, so two-sided printing is kept but done by hand. With it, both stay as they were.
    EXPECT_EQ(duplex.item.Sel, autoUnit ? 1 : 0);
    EXPECT_EQ(keyed_.Selected(u"JXPrintOnBothSidesManually"), autoUnit ? 0 : 1);
    keyed_.byId.erase(7);
  }
}

TEST_F(PaperCommit, CommitWritesEveryGroupToItsField) {
  // Groups by value: first, other, last, back, front, back feeder, front feeder.
  const int32_t source[] = {1, 2, 0, 2, 1, 3, 4};
  const int32_t media[] = {258, 1, 259, 259, 258, 1, 258};
  for (int g = 0; g < CJXPaperMediaTab::kGroups; ++g) {
    tab_.groupSourceIndex[g] = source[g];
    tab_.groupMediaTypeId[g] = media[g];
  }
  // The box decides the flag at 4208, so it is checked before the commit.
  SendMessageW(tab_.control(kDifferentPaper), BM_SETCHECK, BST_CHECKED, 0);
  tab_.CommitSettings(page_, &context_);
  struct Field {
    size_t offset;
    int32_t value;
  } const expected[] = {
      {4212, 1}, {4216, 258},  // first page: tray 1's DC_BINS id
      {4244, 2}, {4248, 1},    // other pages
      {8700, 7}, {8704, 259},  // last page: the automatic source's id
      {4236, 2}, {4240, 259},  // back cover
      {8708, 1}, {8712, 258},  // front cover
      {8724, 3}, {8728, 1},    // back cover from the feeder: the feeder's option, not a source id
      {8716, 4}, {8720, 258},  // front cover from the feeder
      {4208, 1},               // the cover list is in use
      {8580, 832},             // the page left last
  };
  for (const Field& f : expected) EXPECT_EQ(Working().I32(f.offset), f.value) << f.offset;
}

TEST_F(PaperCommit, CoverInsertionNeverLeavesTheFirstPageOnTheAutomaticSource) {
  keyed_.Add(u"JXPageExceptions", {u"CoverInsertion", u"BlankInsertion"}, {u"Covers", u"Blank pages"});
  struct Case {
    DWORD kind;
    int32_t firstSource;
    int32_t stored;
  } const cases[] = {
      {8, 0, 1},      // the second DC_BINS id
      {8 | 2, 0, 1},  // with other kinds in the table
      {2, 0, 7},      // no cover insertion: the automatic source stays
      {8, 2, 2},      // a chosen tray stays
  };
  for (const Case& c : cases) {
    // The kind is put into entry 3 while the entries before it are empty, so the search must not
    // stop at the first one.
    ExceptionEntry(3, c.kind);
    // Index 0 is the automatic source, id 7. With cover insertion the stored value becomes 1, the
    // id of the next bin, while index 2 is a real tray and is stored as its id 2.
    tab_.groupSourceIndex[CJXPaperMediaTab::kFirstPage] = c.firstSource;
    // The box is checked in each pass to show that the stored flag still ends as 0: the device's
    // page exceptions outweigh the box.
    SendMessageW(tab_.control(kDifferentPaper), BM_SETCHECK, BST_CHECKED, 0);
    tab_.CommitSettings(page_, &context_);
    EXPECT_EQ(Working().I32(4212), c.stored) << c.kind << " " << c.firstSource;
    EXPECT_EQ(Working().I32(4208), 0) << "a device with page exceptions has no cover list";
  }
}

TEST_F(PaperCommit, RefreshAndCommitKeepTheStoredGroups) {
  // The block is a view on the working settings and not a copy, so the reads after the commit see
  // what the commit wrote.
  JXBlock w = Working();
  w.SetI32(4200, 7);
  w.SetI32(4204, 1);
  w.SetI32(4208, 1);
  for (auto [offset, value] : std::vector<std::pair<size_t, int32_t>>{
           {4212, 2}, {4216, 259}, {4244, 1}, {4248, 258}, {8700, 2}, {8704, 258}, {4220, 1}, {4236, 1}, {4240, 259},
           {8736, 1}, {8708, 2}, {8712, 258}, {8732, 1}, {8724, 3}, {8728, 259}, {8716, 2}, {8720, 1}})
    w.SetI32(offset, value);
  // The refresh has to come first: the commit writes from the tab's group arrays and the check
  // boxes, and this call fills them from the stored fields.
  tab_.RefreshControls(&context_);
  EXPECT_EQ(SendMessageW(tab_.control(kDifferentPaper), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(tab_.control(kBackCover), BM_GETCHECK, 0, 0), BST_CHECKED);
  // The media types, the feeders' options and the flags come back as they
  // were stored (the sources through the queue's lists: the sheet test).
  const size_t kept[] = {4204, 4208, 4216, 4220, 4240, 4248, 8704, 8712, 8716, 8720, 8724, 8728, 8732, 8736};
  std::vector<int32_t> before;
  for (size_t o : kept) before.push_back(w.I32(o));
  tab_.CommitSettings(page_, &context_);
  for (size_t i = 0; i < std::size(kept); ++i) EXPECT_EQ(w.I32(kept[i]), before[i]) << kept[i];
}

TEST_F(PaperCommit, PageExceptionsDeviceShowsTheOtherPagesSelection) {
  keyed_.Add(u"JXPageExceptions", {u"CoverInsertion"}, {u"Covers"});
  JXBlock w = Working();
  // The settings ask for different paper, with tray 1 and Glossy on the first page. On a device
  // with page exceptions that request has to give way to the other pages' choice.
  w.SetI32(4208, 1);
  w.SetI32(4244, 2);
  w.SetI32(4248, 259);
  w.SetI32(4212, 1);
  w.SetI32(4216, 258);
  tab_.RefreshControls(&context_);
  EXPECT_EQ(SendMessageW(tab_.control(kDifferentPaper), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_FALSE(IsWindowEnabled(tab_.control(kCoverList)));
  EXPECT_EQ(tab_.groupMediaTypeId[CJXPaperMediaTab::kFirstPage], 259) << "the first page follows the other pages";
  // The commit makes the change lasting: the first page's stored 258 is overwritten with 259 and
  // the flag goes from 1 to 0.
  tab_.CommitSettings(page_, &context_);
  EXPECT_EQ(Working().I32(4216), 259);
  EXPECT_EQ(Working().I32(4208), 0);
}

TEST_F(PaperCommit, SheetSourceDisablesTheAutoCutterAtEveryRefresh) {
  // The two spellings show that the slot's keyword is compared without regard to letter case.
  for (const char16_t* slot : {u"Sheet", u"sheet"}) {
    keyed_.options[u"InputSlot"] = slot;
    // The box is checked and enabled again for each pass, so the refresh itself must clear and
    // disable it each time.
    SendMessageW(tab_.control(kAutoCutter), BM_SETCHECK, BST_CHECKED, 0);
    EnableWindow(tab_.control(kAutoCutter), TRUE);
    tab_.RefreshControls(&context_);
    EXPECT_EQ(SendMessageW(tab_.control(kAutoCutter), BM_GETCHECK, 0, 0), BST_UNCHECKED) << std::string(slot, slot + 5);
    EXPECT_FALSE(IsWindowEnabled(tab_.control(kAutoCutter)));
  }
  // With another slot the same refresh enables the box again, so a cut sheet does not switch it
  // off for the rest of the session.
  keyed_.options[u"InputSlot"] = u"Roll";
  tab_.RefreshControls(&context_);
  EXPECT_TRUE(IsWindowEnabled(tab_.control(kAutoCutter)));
}

TEST_F(PaperCommit, JpegReductionIsListedOnlyWithItsFeature) {
  keyed_.Add(u"JXPhotoFixLaser", {u"OFF", u"ON", u"JPEGREDUCTION"}, {u"Off", u"On", u"JPEG reduction"});
  HWND imaging = tab_.control(kImaging);
  // The combo is filled by hand with all three names, so the refresh has to take the third one out
  // and not merely leave it unadded.
  for (const char16_t* t : {u"Off", u"On", u"JPEG reduction"})
    SendMessageW(imaging, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  tab_.RefreshControls(&context_);
  // A start of -1 searches from the first entry, so CB_ERR means the text is nowhere in the combo.
  EXPECT_EQ(SendMessageW(imaging, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(u"JPEG reduction")), CB_ERR);
  EXPECT_EQ(SendMessageW(imaging, CB_GETCOUNT, 0, 0), 2);
}

// ---- the cover list ----

TEST_F(PaperCommit, InitialCoverRowFollowsTheRowCount) {
  const std::vector<std::u16string> all = {u"First Page",  u"Other Pages", u"Last Page", u"Back Cover",
                                           u"Front Cover", u"Back Cover from Feeder", u"Front Cover from Feeder"};
  struct Case {
    size_t rows;
    LRESULT selected;
  } const cases[] = {{4, 0}, {5, 1}, {6, 2}, {7, 2}};
  Working().SetI32(4208, 1);
  SendMessageW(tab_.control(kDifferentPaper), BM_SETCHECK, BST_CHECKED, 0);
  for (const Case& c : cases) {
    // The rows are the first 4 to 7 names of the full list. Up to six rows the selected one moves
    // down with each row added, 0, 1 and 2, and a seventh leaves it at 2.
    Covers(std::vector<std::u16string>(all.begin(), all.begin() + long(c.rows)));
    // The rows must be in the list box before a selection is asked for, as the choice goes by how
    // many there are.
    tab_.UpdateCoverRows(&context_, true);
    ASSERT_EQ(ListRows(kCoverList).size(), c.rows);
    tab_.SelectInitialCoverRow(&context_);
    EXPECT_EQ(SendMessageW(tab_.control(kCoverList), LB_GETCURSEL, 0, 0), c.selected) << c.rows;
  }
}

// In a booklet the last page is left out in any case, and a back cover is left out unless it is
// asked for. The front cover stays listed though nothing enables it.
TEST_F(PaperCommit, BookletLeavesOutTheLastPageAndDisabledBackCovers) {
  Covers({u"First Page", u"Last Page", u"Back Cover", u"Front Cover", u"Back Cover from Feeder"});
  Working().SetI32(4208, 1);
  Working().SetI32(kBooklet, 1);
  tab_.UpdateCoverRows(&context_, true);
  EXPECT_EQ(ListRows(kCoverList), (std::vector<std::u16string>{u"First Page", u"Front Cover"}));
  Working().SetI32(4220, 1);  // the back cover asked for
  // The flag at 4220 brings back the plain back cover alone. The one from the feeder stays out, as
  // nothing has asked for it.
  tab_.UpdateCoverRows(&context_, true);
  EXPECT_EQ(ListRows(kCoverList), (std::vector<std::u16string>{u"First Page", u"Back Cover", u"Front Cover"}));
  // Filling the rows also tells the preview which covers to draw, so the two cannot disagree.
  EXPECT_EQ(tree_.paperQuality.previewBackCover, 1);
}

TEST_F(PaperCommit, CoverRowsAreClassifiedByTheirGroupNames) {
  // A leading "<< " is the mark of an enabled row and is skipped before comparing. "Front Cover
  // from Feeder" must not be taken for the front cover whose name it starts with, and a text that
  // matches no group counts as the first page.
  struct Case {
    const char16_t* text;
    CJXPaperMediaTab::Group group;
  } const cases[] = {
      {u"<< Back Cover", CJXPaperMediaTab::kBackCover},
      {u"Back Cover", CJXPaperMediaTab::kBackCover},
      {u"Front Cover from Feeder", CJXPaperMediaTab::kFrontCoverFromFeeder},
      {u"Last Page", CJXPaperMediaTab::kLastPage},
      {u"back cover", CJXPaperMediaTab::kFirstPage},  // compared with the letter case
      {u"Something else", CJXPaperMediaTab::kFirstPage},
  };
  for (const Case& c : cases) EXPECT_EQ(tab_.ClassifyCoverRow(c.text), c.group) << std::string(c.text, c.text + 4);
}

// With different paper, a cover of the device's cover feature takes the
// chosen medium in its own feature, by the type combo's text.
TEST_F(PaperCommit, ACoverRowsMediumGoesToTheCoversOwnFeature) {
  // Back Cover is the third row, so its keyword is CoverC and its medium belongs to
  // CoverC_MediaType.
  Covers({u"First Page", u"Other Pages", u"Back Cover"});
  keyed_.Add(u"CoverC_MediaType", {u"PLAIN", u"GLOSSY", u"BOND"}, {u"Plain", u"Glossy", u"Bond"});
  Working().SetI32(4208, 1);
  SendMessageW(tab_.control(kDifferentPaper), BM_SETCHECK, BST_CHECKED, 0);
  tab_.UpdateCoverRows(&context_, true);
  const std::vector<std::u16string> rows = ListRows(kCoverList);
  // The row is searched for by part of its text because an enabled row may carry a mark in front
  // of the name.
  const auto back = std::find_if(rows.begin(), rows.end(),
                                 [](const std::u16string& r) { return r.find(u"Back Cover") != std::u16string::npos; });
  ASSERT_NE(back, rows.end());
  SendMessageW(tab_.control(kCoverList), LB_SETCURSEL, WPARAM(back - rows.begin()), 0);
  HWND type = tab_.control(kTypeCombo);
  SendMessageW(type, CB_RESETCONTENT, 0, 0);
  for (const char16_t* name : {u"Plain", u"Glossy", u"Bond"})
    SendMessageW(type, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  // Setting the selection by message does not notify the page, so the handler is called directly
  // afterwards. Entry 2 is Bond, which is also option 2 of the cover's feature.
  SendMessageW(type, CB_SETCURSEL, 2, 0);
  tab_.OnTypeChanged(page_, &context_);
  EXPECT_EQ(keyed_.Selected(u"CoverC_MediaType"), 2);
}

// A new media type takes off a staple the paper rules out, so the sheet
// never keeps a finishing it cannot print.
TEST_F(PaperCommit, ANewMediumTakesOffAStapleThePaperRulesOut) {
  Item paper(9, {u"A4", u"Letter"});
  // The warning is put on both sides of the conflict, the selected paper and the selected staple.
  // Choosing a new media type then has to end with the staple at None.
  paper.params[0].Flags |= OPTPF_OVERLAY_WARNING_ICON;
  keyed_.byId[9] = &paper;
  keyed_.Add(u"Stapling", {u"None", u"TopLeft"}, {u"None", u"Top left"}, 1);
  keyed_.keyed.at(u"Stapling").item->params[1].Flags |= OPTPF_OVERLAY_WARNING_ICON;
  HWND type = tab_.control(kTypeCombo);
  SendMessageW(type, CB_RESETCONTENT, 0, 0);
  for (const char16_t* name : {u"Plain", u"Glossy", u"Bond"})
    SendMessageW(type, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  SendMessageW(type, CB_SETCURSEL, 1, 0);
  tab_.OnTypeChanged(page_, &context_);
  EXPECT_EQ(keyed_.Selected(u"Stapling"), 0);
  // The paper item is local to this test, so it leaves the helper's map before it is destroyed.
  keyed_.byId.erase(9);
}

TEST_F(PaperCommit, FeederGroupWithoutASourceStartsAtItsFirstTray) {
  // The first two options, None and Off, are no trays. The first real one is therefore option 2,
  // and that is where a group with a stored 0 has to start.
  keyed_.Add(u"Back_Cover_from_Feeder_InputBin", {u"None", u"Off", u"Upper", u"Lower"},
             {u"None", u"Off", u"Feeder upper", u"Feeder lower"});
  Covers({u"First Page", u"Back Cover from Feeder"});
  Working().SetI32(4208, 1);
  Working().SetI32(8724, 0);
  SendMessageW(tab_.control(kDifferentPaper), BM_SETCHECK, BST_CHECKED, 0);
  tab_.UpdateCoverRows(&context_, true);
  // The row selected in the cover list decides whose sources are filled in; row 1 is the feeder's.
  SendMessageW(tab_.control(kCoverList), LB_SETCURSEL, 1, 0);
  tab_.FillGroupSourceList(&context_);
  // The choice goes to three places that must agree: the group's index, the stored field and the
  // feeder's own feature. For a feeder all three hold the option index and not a bin id.
  EXPECT_EQ(tab_.groupSourceIndex[CJXPaperMediaTab::kBackCoverFromFeeder], 2);
  EXPECT_EQ(Working().I32(8724), 2);
  EXPECT_EQ(keyed_.Selected(u"Back_Cover_from_Feeder_InputBin"), 2);
}

TEST_F(PaperCommit, UncheckingDifferentPaperPrintsEverythingOnTheFirstPagesPaper) {
  Covers({u"First Page", u"Other Pages", u"Back Cover"});
  Working().SetI32(4208, 1);
  SendMessageW(tab_.control(kDifferentPaper), BM_SETCHECK, BST_CHECKED, 0);
  // The first page has tray index 2 and media index 1, which is Glossy with the id 258. The other
  // pages start on another tray, so taking over the first page's choice is visible.
  tab_.groupSourceIndex[CJXPaperMediaTab::kFirstPage] = 2;
  tab_.groupMediaTypeIndex[CJXPaperMediaTab::kFirstPage] = 1;
  tab_.groupSourceIndex[CJXPaperMediaTab::kOtherPages] = 1;
  // A real click would have cleared the box before the page hears of it, so the test puts it in
  // that state before calling the handler.
  SendMessageW(tab_.control(kDifferentPaper), BM_SETCHECK, BST_UNCHECKED, 0);
  tab_.OnDifferentPaperClicked(page_, &context_);
  for (int g : {CJXPaperMediaTab::kOtherPages, CJXPaperMediaTab::kLastPage}) {
    // Both groups take over the tray as an index and the media type as an id, the forms the commit
    // reads.
    EXPECT_EQ(tab_.groupSourceIndex[g], 2) << g;
    EXPECT_EQ(tab_.groupMediaTypeId[g], 258) << g;
  }
  EXPECT_EQ(Working().I32(4208), 0);
  tab_.CommitSettings(page_, &context_);
  // Index 2 is stored as its bin id, which is also 2 in this queue.
  EXPECT_EQ(Working().I32(4244), 2);
  EXPECT_EQ(Working().I32(4248), 258);
}

TEST_F(PaperCommit, GermanUiMarksTheRowsOfTheEnabledGroups) {
  HMODULE strings = LoadLibraryExW(u"tovuires.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(strings, nullptr);
  tab_.SetResourceModule(strings);
  platform::SetUILanguage(1031);
  // The language used for strings is kept between calls, so it has to be reset after each change
  // for the new one to take effect.
  ResetStringUILanguage();
  // The description's cover names in the same language.
  const std::vector<std::u16string> rows = {u"Erste Seite", u"Andere Seiten", u"R\u00FCckseite", u"Vorderseite",
                                            u"Vorderseite aus Zuf\u00FChrung"};
  // The rows come from the queue's description and the group names from the resource module. They
  // can be matched just when both are in the same language.
  Covers(rows);
  Working().SetI32(4208, 1);
  Working().SetI32(4220, 1);  // the back cover
  Working().SetI32(8744, 1);  // the front cover from the feeder
  tab_.UpdateCoverRows(&context_, true);
  std::vector<std::u16string> marked;
  for (const std::u16string& row : ListRows(kCoverList))
    if (tab_.CoverRowMarked(row.c_str())) marked.push_back(row);
  EXPECT_EQ(marked, (std::vector<std::u16string>{u"R\u00FCckseite", u"Vorderseite aus Zuf\u00FChrung"}));
  // The mark is skipped the same way in front of German names, and the longer name for the front
  // cover from the feeder does not get in the way.
  EXPECT_EQ(tab_.ClassifyCoverRow(u"<< Vorderseite"), CJXPaperMediaTab::kFrontCover);
  EXPECT_EQ(tree_.paperQuality.previewBackCover, 1);
  // The preview keeps the two front covers apart: asking for the one from the feeder leaves the
  // plain one at 0.
  EXPECT_EQ(tree_.paperQuality.previewFrontCoverFeeder, 1);
  EXPECT_EQ(tree_.paperQuality.previewFrontCover, 0);
  // The language belongs to the whole test program, so English is put back for the tests that
  // follow.
  platform::SetUILanguage(1033);
  ResetStringUILanguage();
  // The tab lets go of the module before it is unloaded.
  tab_.SetResourceModule(nullptr);
  FreeLibrary(strings);
}

// ---- the page-exceptions list ----

TEST_F(PaperCommit, PageExceptionRowsFollowTheLayout) {
  keyed_.Add(u"JXPageExceptions", {u"CoverInsertion", u"BlankInsertion", u"ChapterPages"},
             {u"Covers", u"Blank pages", u"Chapters"});
  // Kind 8 is a cover insertion, which makes the first row the one that is in use.
  ExceptionEntry(0, 8, 1);
  // Each row's item data holds two bits: 1 means it can be selected and 2 that it is in use. The
  // cover row is 3 in each case, and a row that the layout rules out is 0.
  struct Case {
    int32_t pagesPerSheet, booklet;
    LPARAM cover, blank, chapter;
    bool constraint;
  } const cases[] = {
      {1, 0, 3, 1, 1, false},  // all selectable; the cover row marked
      {2, 0, 3, 0, 0, true},   // two pages per sheet
      {2, 1, 3, 0, 1, true},   // booklet keeps the chapters
  };
  for (const Case& c : cases) {
    Working().SetI32(kPagesPerSheet, c.pagesPerSheet);
    Working().SetI32(kBooklet, c.booklet);
    tab_.RefreshPageExceptionsList(&context_);
    HWND list = tab_.control(kExceptionsList);
    // The names are the same after each pass: rows that cannot be used stay listed, and the
    // refresh does not add the rows a second time.
    ASSERT_EQ(ListRows(kExceptionsList), (std::vector<std::u16string>{u"Covers", u"Blank pages", u"Chapters"}));
    EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 0, 0), c.cover) << c.pagesPerSheet;
    EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 1, 0), c.blank) << c.pagesPerSheet;
    EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 2, 0), c.chapter) << c.pagesPerSheet;
    EXPECT_EQ((GetWindowLongPtrW(tab_.control(kConstraint), GWL_STYLE) & WS_VISIBLE) != 0, c.constraint)
        << c.pagesPerSheet;
  }
  // Rows and kinds do not share numbers. Row 1 is blank insertion, kind 2, while kind 1 is found
  // in row 2, the chapters. Tab sheets, kind 16, have no row here, hence -1.
  EXPECT_EQ(tab_.GetPageExceptionKind(1, &context_), 2);
  EXPECT_EQ(tab_.FindPageExceptionRow(1, &context_), 2);
  EXPECT_EQ(tab_.FindPageExceptionRow(16, &context_), -1);
}

TEST_F(PaperCommit, TabSheetsWithoutTheDeviceEmptyTheTabSection) {
  keyed_.Add(u"JXPageExceptions", {u"CoverInsertion", u"TabSheetsInsertion"}, {u"Covers", u"Tab sheets"});
  keyed_.Add(u"TabPrinting", {u"Automatic", u"Enabled", u"Disabled"}, {u"Automatic", u"Enabled", u"Disabled"});
  // The stored settings still hold three tab sheets, as they might from another device. With
  // TabPrinting on Automatic and no device that has them, the refresh must clear them out.
  Working().SetI32(kTabSheetCount, 3);
  Working().SetText(15176 + 8, 64, u"Chapter 1");
  tab_.RefreshPageExceptionsList(&context_);
  EXPECT_EQ(ListRows(kExceptionsList), (std::vector<std::u16string>{u"Covers"}));
  EXPECT_EQ(Working().I32(kTabSheetCount), 0);
  EXPECT_EQ(Working().Text(15176 + 8, 64), u"");
  EXPECT_EQ(Working().I32(15168), 1);
  // The first sheet's text is 64 characters from byte 8, so it ends at 8 + 128 = 136, where the
  // next value lies. That value goes to 1, so emptying the section sets starting values and is not
  // a plain zero fill.
  EXPECT_EQ(Working().I32(15176 + 136), 1);
  // Enabled lists the row whatever the device answers.
  keyed_.keyed[u"TabPrinting"].item->item.Sel = 1;
  tab_.RefreshPageExceptionsList(&context_);
  EXPECT_EQ(ListRows(kExceptionsList), (std::vector<std::u16string>{u"Covers", u"Tab sheets"}));
}

TEST_F(PaperCommit, CoverInsertionsSetThePreviewCovers) {
  keyed_.Add(u"JXPageExceptions", {u"CoverInsertion"}, {u"Covers"});
  struct Case {
    DWORD sides;
    int32_t front, back;
  } const cases[] = {{1, 1, 0}, {2, 0, 1}, {4, 1, 1}};
  for (const Case& c : cases) {
    // The same entry is written again in each pass: sides 1 means front, 2 back and 4 both. On the
    // second pass the front cover of the first must go out, so both preview flags are set anew
    // each time.
    ExceptionEntry(5, 8, c.sides);
    tab_.UpdateCoverRows(&context_, true);
    EXPECT_EQ(tree_.paperQuality.previewFrontCover, c.front) << c.sides;
    EXPECT_EQ(tree_.paperQuality.previewBackCover, c.back) << c.sides;
  }
}

// ---- print quality and imaging ----

TEST(PaperQualityImaging, ImagingTechnologyCodesAndTheirStrings) {
  // The strings do not follow the order of the codes: 4005 gives 7664 but 4010 gives 7663, so no
  // formula can replace the table. A code without a string, such as 2006 or 0, gives 0.
  struct Case {
    DWORD code;
    int id;
  } const cases[] = {{21, 7845}, {23, 7847}, {2000, 7636}, {2005, 7641}, {4000, 7662}, {4005, 7664},
                     {4010, 7663}, {4015, 7665}, {4060, 7859}, {5010, 7867}, {2006, 0},    {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(CJXPaperMediaTab::MapImagingTechCode(c.code), c.id) << c.code;
}

TEST_F(PaperCommit, RedEyeFollowsThePhotoFixOption) {
  keyed_.Add(u"JXPhotoFixLaser", {u"OFF", u"ON", u"REDEYE", u"OTHER"}, {u"Off", u"On", u"Red eye", u"Other"});
  keyed_.Add(u"JXRedEyeReduction", {u"OFF", u"ON"}, {u"Off", u"On"}, 1);
  // Off and On clear the box and the red-eye option checks it. Any other option leaves the box
  // alone, which takes two cases to show: option 3 once with the box checked and once without.
  struct Case {
    int32_t photo;
    bool before, after;
  } const cases[] = {{0, true, false}, {1, true, false}, {2, false, true}, {3, true, true}, {3, false, false}};
  for (const Case& c : cases) {
    keyed_.keyed[u"JXPhotoFixLaser"].item->item.Sel = c.photo;
    // The box is set by the test, as the function works from its present state as well as from the
    // photo option.
    SendMessageW(tab_.control(kRedEye), BM_SETCHECK, c.before ? BST_CHECKED : BST_UNCHECKED, 0);
    tab_.SyncRedEyeWithPhotoFix(&context_);
    EXPECT_EQ(SendMessageW(tab_.control(kRedEye), BM_GETCHECK, 0, 0) == BST_CHECKED, c.after) << c.photo;
  }
}

TEST_F(PaperCommit, ControlSetFollowsTheFeatures) {
  for (const char16_t* f : {u"PrintFinish", u"JXOptimizeFor", u"JXSharpness", u"JXPhotoFixLaser"})
    keyed_.features[f] = 1;
  CJXPaperMediaTab::PrintQualityControlSet set = tab_.GetPrintQualityControlSet(&context_);
  EXPECT_EQ(set.hasGloss, 1);
  EXPECT_EQ(set.hasOptimizeFor, 1);
  EXPECT_EQ(set.hasPhotoFix, 1);
  EXPECT_EQ(set.hasImageEnhancement, 0);
  EXPECT_EQ(set.usesQualityGroups, 0) << "no helper XML";
  // The photo-fix feature is still there. Digital imaging takes its place on the page, so image
  // enhancement goes on and photo fix goes off in the same set.
  keyed_.features[u"JXDigitalImaging"] = 1;
  set = tab_.GetPrintQualityControlSet(&context_);
  EXPECT_EQ(set.hasImageEnhancement, 1);
  EXPECT_EQ(set.hasPhotoFix, 0);
}

TEST_F(PaperCommit, ControlsRectanglesRecordTheTemplatePlaces) {
  const CJXPaperMediaTab::ControlRect* combo = tab_.recordedRect(kSourceCombo);
  ASSERT_NE(combo, nullptr);
  RECT r{};
  GetWindowRect(tab_.control(kSourceCombo), &r);
  // The recorded rectangles are in page coordinates, so the window's screen rectangle is converted
  // before they are compared.
  MapWindowPoints(nullptr, page_, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(combo->rect.left, r.left);
  EXPECT_EQ(combo->width, r.right - r.left);
  EXPECT_EQ(tab_.recordedRect(12345), nullptr);
  RECT area{};
  ASSERT_TRUE(GetControlsInvalidRect(page_, kPreviewPortrait, kPreviewLandscape, &area));
  RECT p{};
  GetWindowRect(tab_.control(kPreviewPortrait), &p);
  MapWindowPoints(nullptr, page_, reinterpret_cast<POINT*>(&p), 2);
  // The area covers both preview controls with a margin of at least 10 pixels to the left and
  // above.
  EXPECT_LE(area.left, p.left - 10);
  EXPECT_LE(area.top, p.top - 10);
  // When neither id has a control on the page there is nothing to cover, and the call answers
  // false.
  EXPECT_FALSE(GetControlsInvalidRect(page_, 12345, 12346, &area));
}

}  // namespace

namespace {

TEST_F(PaperCommit, ImageEnhancementFollowsTheQualityGroup) {
  // All of these features are offered in each case, so the differences below come from the quality
  // group and the print processor mode alone.
  for (const char16_t* f : {u"JXContrast", u"JXDigitalFlash", u"JXSharpness", u"JXSmartFocus", u"JXSmoothing",
                            u"JXRedEyeReduction", u"JXDigitalImaging"})
    keyed_.features[f] = 1;
  keyed_.Add(u"PrintQualityGroup", {u"PQGroup_1", u"PQGroup_3"}, {u"Normal", u"Best"}, 1);
  HWND button = tab_.control(kImageEnhancement);
  // The style bit is read because the sheet is not shown, which would make IsWindowVisible false
  // for the button in any case.
  auto visible = [&] { return (GetWindowLongPtrW(button, GWL_STYLE) & WS_VISIBLE) != 0; };
  struct Case {
    int32_t processorMode, group;
    bool shown, enabled;
  } const cases[] = {
      {3, 1, true, false},  // PQGroup_3: shown but not usable
      {3, 0, true, true},   // another group with image enhancement
      {1, 0, false, false}, // jobs that bypass the driver's print processor
  };
  // The order matters: the button is disabled, then enabled, then hidden, so each step has to undo
  // what the one before left.
  for (const Case& c : cases) {
    Working().SetI32(kPrintProcessorMode, c.processorMode);
    keyed_.keyed[u"PrintQualityGroup"].item->item.Sel = c.group;
    tab_.UpdatePrintQualityControls(&context_);
    EXPECT_EQ(visible(), c.shown) << c.processorMode << " " << c.group;
    EXPECT_EQ(IsWindowEnabled(button) != 0, c.enabled) << c.processorMode << " " << c.group;
  }
}

}  // namespace

namespace {

TEST_F(PaperCommit, NewSourceKeepsTheOtherPagesMediaTypeByItsId) {
  // Glossy is listed twice, first under a resource id: its id finds the
  // entry that has a name.
  queue_.FreeLists();
  Bins({7, 1, 2}, {u"Automatic", u"Tray 1", u"Tray 2"});
  MediaTypes({1, 258, 258, 259}, {u"Plain", u"Glossy", u"Glossy", u"Bond"});
  // A value this small in the text's place is a resource number and no string, so this entry has
  // no name to read. Its twin at index 2 has the same id, 258, and a real name.
  media_->params[1].pData = reinterpret_cast<decltype(media_->params[1].pData)>(uintptr_t(300));
  // MediaTypes has built a new item, so keyed_ must be given the new pointer.
  keyed_.byId = helper_.byId;
  HWND type = tab_.control(kTypeCombo);
  // The combo shows three entries for four options, so an option's index is not its place in the
  // combo: Bond is option 3 but entry 2. The entry therefore has to be found by its text.
  SendMessageW(type, CB_RESETCONTENT, 0, 0);
  for (const char16_t* name : {u"Plain", u"Glossy", u"Bond"})
    SendMessageW(type, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  struct Case {
    int32_t index, remapped, id;
    // Index 1 goes to its id 258 and from there to index 2, the entry with a name. Index 3 stays,
    // and 9, beyond the list, falls back to option 0 with the id 1.
    const char16_t* shown;
  } const cases[] = {{1, 2, 258, u"Glossy"}, {3, 3, 259, u"Bond"}, {0, 0, 1, u"Plain"}, {9, 0, 1, u"Plain"}};
  for (const Case& c : cases) {
    tab_.groupMediaTypeIndex[CJXPaperMediaTab::kOtherPages] = c.index;
    // The combo's selection is taken away before each case, so an entry left from the case before
    // cannot pass for the result.
    SendMessageW(type, CB_SETCURSEL, WPARAM(-1), 0);
    tab_.RemapOtherPagesMediaType(&context_);
    EXPECT_EQ(tab_.groupMediaTypeIndex[CJXPaperMediaTab::kOtherPages], c.remapped) << c.index;
    EXPECT_EQ(tab_.groupMediaTypeId[CJXPaperMediaTab::kOtherPages], c.id) << c.index;
    EXPECT_EQ(media_->item.Sel, c.remapped) << c.index;
    const LRESULT at = SendMessageW(type, CB_GETCURSEL, 0, 0);
    ASSERT_NE(at, CB_ERR) << c.index;
    EXPECT_EQ(TypeEntries()[size_t(at)], c.shown) << c.index;
  }
}

TEST_F(PaperCommit, SourceChosenForACoverRowGoesToThatRowsGroupAndIsRecorded) {
  CJXPrintUI ui;
  context_.ui = &ui;
  // A record of the feature values kept for a shortcut; its option starts empty, so any text found
  // later was written by the call under test.
  auto* recorded = new CJXFeatureSS(u"InputBin");
  ui.preSets().persistence.featureValues.push_back(recorded);
  // The keyword the helper reports for the sheet's current bin, and so the text that the record is
  // expected to receive.
  keyed_.options[u"InputBin"] = u"Lower";
  Covers({u"Insert Cover"});
  keyed_.Add(u"CoverA_InputBin", {u"Auto", u"Upper", u"Lower"}, {u"Automatic", u"Tray 1", u"Tray 2"});
  keyed_.Add(u"Back_Cover_from_Feeder_InputBin", {u"None", u"Off", u"Upper", u"Lower"},
             {u"None", u"Off", u"Feeder upper", u"Feeder lower"}, 3);
  HWND list = tab_.control(kCoverList), source = tab_.control(kSourceCombo);
  // Shows one cover row, selects it and a source entry, and applies. With a single row the list's
  // selection is certain, and the row's text alone decides which group is meant.
  auto choose = [&](const char16_t* row, int entry) {
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    SendMessageW(source, CB_SETCURSEL, WPARAM(entry), 0);
    tab_.ApplySourceToCoverRow(&context_);
  };
  choose(u"Back Cover from Feeder", 1);
  // The combo stands on entry 1 but the feeder's feature on option 3. The group takes the 3, so
  // for a feeder row the combo is not what counts here.
  EXPECT_EQ(tab_.groupSourceIndex[CJXPaperMediaTab::kBackCoverFromFeeder], 3) << "the feeder's current option";
  EXPECT_EQ(recorded->option, nullptr) << "a feeder row records no input slot";

  choose(u"<< Insert Cover", 2);
  // The row's mark is skipped to find the cover, CoverA. Entry 2 reads "Tray 2", and that text is
  // found as option 2 of the cover's own bin feature.
  EXPECT_EQ(keyed_.Selected(u"CoverA_InputBin"), 2) << "the cover's own tray, by the combo's text";
  choose(u"Insert Cover", -1);
  EXPECT_EQ(keyed_.Selected(u"CoverA_InputBin"), 0) << "no source chosen: the cover's first tray";

  // The last page has no feature of its own here. Its group's tray becomes the selection of the
  // sheet's source item, and the bin is recorded as well.
  tab_.groupSourceIndex[CJXPaperMediaTab::kLastPage] = 2;
  choose(u"Last Page", 2);
  EXPECT_EQ(source_->item.Sel, 2) << "the last page's tray is the sheet's source while the row is shown";
  ASSERT_NE(recorded->option, nullptr);
  EXPECT_EQ(std::u16string(recorded->option), u"Lower");
  EXPECT_EQ(recorded->value, 0);
  // The interface object is a local of this test and is destroyed before the fixture, so the
  // context must not keep pointing at it.
  context_.ui = nullptr;
}

TEST_F(PaperCommit, InkvaraLogoIsPaintedOnlyWithItsFeature) {
  // The module is mapped as data, which is enough to read its bitmaps.
  HMODULE bitmaps = LoadLibraryExW(u"tovuires.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(bitmaps, nullptr);
  OEMUIPSPARAM param{};
  param.cbSize = sizeof param;
  tab_.SetPageParam(&param);
  tab_.SetUIModule(bitmaps);
  SetWindowLongPtrW(page_, DWLP_USER, reinterpret_cast<LONG_PTR>(&context_));
  RECT holder{};
  ASSERT_TRUE(GetWindowRect(tab_.control(kInkvaraLogo), &holder));
  MapWindowPoints(nullptr, page_, reinterpret_cast<POINT*>(&holder), 2);
  // The logo is 6 x 3, blue from its third column, on the holder's bottom edge.
  auto logoShown = [&] {
    // The paint message needs an area to repaint. The background is not erased, so pixels outside
    // the logo keep their colour.
    InvalidateRect(page_, nullptr, FALSE);
    CJXPaperMediaTab::DialogProc(page_, WM_PAINT, 0, 0);
    HDC dc = GetDC(page_);
    // Column 3 is within the blue part, and bottom - 2 is the middle of the logo's three rows, so
    // the pixel is blue when the logo is drawn at its place.
    const COLORREF pixel = GetPixel(dc, holder.left + 3, holder.bottom - 2);
    ReleaseDC(page_, dc);
    return pixel == RGB(0, 0, 255);
  };
  // The check without the feature comes first, because a logo painted once would stay on the page.
  EXPECT_FALSE(logoShown()) << "no Inkvara feature";
  keyed_.Add(u"Inkvara", {u"On"}, {u"Inkvara paper technology"});
  EXPECT_TRUE(logoShown());
  char16_t text[64] = {};
  GetWindowTextW(tab_.control(kInkvaraLogo), text, 64);
  // Painting also sets the holder's text, from the option's display name and not from its keyword.
  EXPECT_EQ(std::u16string(text), u"Inkvara paper technology");
  // The page drops its context and the tab its module before the module is unloaded.
  SetWindowLongPtrW(page_, DWLP_USER, 0);
  tab_.SetUIModule(nullptr);
  FreeLibrary(bitmaps);
}

}  // namespace

namespace {

// The page over an installed queue whose printer data carries the managed
// policies, run from a host application the test names.
class PaperPolicy : public PaperCommit {
 protected:
  void SetUp() override {
    // The base has to run first, as it connects keyed_ to the tree; the printer handle is added to
    // that helper afterwards.
    PaperCommit::SetUp();
    ASSERT_TRUE(testQueue_.Install(tovtest::QueueSetup()));
    // The policies live in the user's store of the queue.
    ASSERT_TRUE(CJXUtility::EnsureRestrictedUserGuid(testQueue_.name().c_str()));
    keyed_.printer = testQueue_.printer();
    // Message boxes are collected for the whole program, so those of earlier tests are dropped
    // here.
    platform::ClearMessageBoxes();
  }
  void TearDown() override {
    // The queue is a member and goes away after TearDown, so the helper gives up its printer
    // handle while the queue still exists.
    keyed_.printer = nullptr;
    PaperCommit::TearDown();
  }
  void Host(const char* name) {
    CVorlaAppFlags* flags = tree_.GetAppFlags();
    ASSERT_NE(flags, nullptr);
    // The policies apply by the name of the program that shows the sheet, and this sets the name
    // the tab will read.
    flags->hostBaseName = name;
  }
  void Policy(const char16_t* name, DWORD value) {
    // A failed ASSERT leaves this function but not the test that called it; the test goes on and
    // is still reported as failed.
    ASSERT_TRUE(PrintPolicyHelper(testQueue_.printer()).SetPolicyDword(name, value));
  }
  // The boxes asked: one task-modal policy notice, or none.
  bool Refused() {
    // Reading the boxes also clears them, so each case in a loop counts its own. Calling this
    // twice after one action gives false the second time.
    const std::vector<platform::MessageBoxRecord> boxes = platform::MessageBoxes();
    platform::ClearMessageBoxes();
    if (boxes.empty()) return false;
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].type & MB_TASKMODAL, 0u);
    EXPECT_EQ(boxes[0].text, u"Policy is in place that does not allow the setting to be changed");
    return true;
  }
  // Members are built in this order and destroyed in reverse, so the root exists before the queue
  // and outlasts it.
  tovtest::TempRoot testRoot_;
  tovtest::TestQueue testQueue_;
};

TEST_F(PaperPolicy, ManagedEconomodeKeepsTheBoxCheckedUnderAManagementHost) {
  // A refusal needs three things at once: a management program as host, an EconoMode policy, where
  // both 1 and 101 count, and no permission for user defaults. The last three cases each lack one
  // of them.
  struct Case {
    const char* host;
    DWORD economode, allowDefaults;
    bool refused;
  } const cases[] = {
      {"mmc.exe", 1, 0, true},
      {"Explorer.exe", 101, 0, true},
      {"writer.exe", 1, 0, false},   // an application's own settings are its user's
      {"mmc.exe", 0, 0, false},      // no EconoMode policy
      {"mmc.exe", 1, 1, false},      // the administrator allows user defaults
  };
  for (const Case& c : cases) {
    Host(c.host);
    Policy(u"ManagedEconomode", c.economode);
    Policy(ManagedPolicyName(AllowUserDefaults), c.allowDefaults);
    // The box is left unchecked, as a user's click would leave it. After a refusal the handler
    // must check it again.
    SendMessageW(tab_.control(kEconoMode), BM_SETCHECK, BST_UNCHECKED, 0);
    tab_.OnEconoModeClicked(page_, &context_);
    EXPECT_EQ(Refused(), c.refused) << c.host << " " << c.economode;
    if (c.refused) {
      EXPECT_EQ(SendMessageW(tab_.control(kEconoMode), BM_GETCHECK, 0, 0), BST_CHECKED) << c.host;
    }
  }
}

TEST_F(PaperPolicy, ManagedQualityPutsTheKeptEntryBack) {
  HWND quality = tab_.control(kPrintQuality);
  for (const char16_t* name : {u"Draft", u"Normal", u"Best"})
    SendMessageW(quality, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  // Either forced flag is enough for a refusal under a management host. It also needs an entry to
  // return to, so a kept entry of -1 lets the new choice stand.
  struct Case {
    const char* host;
    int32_t economodeForced, qualityForced, kept;
    bool refused;
  } const cases[] = {
      {"mmc.exe", 1, 0, 1, true},
      {"rundll32.exe", 0, 1, 1, true},
      {"mmc.exe", 0, 0, 1, false},   // no policy forced the group
      {"mmc.exe", 1, 0, -1, false},  // no entry kept to go back to
      {"writer.exe", 1, 1, 1, false},
  };
  for (const Case& c : cases) {
    Host(c.host);
    // The flags are set directly on the tree's page state, so no policy has to be written to the
    // queue for these cases.
    tree_.paperQuality.economodePolicyForced = c.economodeForced;
    tree_.paperQuality.printQualityPolicyForced = c.qualityForced;
    tab_.SetKeptQualityEntry(c.kept);
    // The user's new pick is entry 2. A refusal puts the combo back to the kept entry 1, and
    // otherwise it stays at 2.
    SendMessageW(quality, CB_SETCURSEL, 2, 0);
    tab_.OnPrintQualityChanged(page_, &context_);
    EXPECT_EQ(Refused(), c.refused) << c.host;
    EXPECT_EQ(SendMessageW(quality, CB_GETCURSEL, 0, 0), c.refused ? 1 : 2) << c.host;
  }
  tree_.paperQuality.economodePolicyForced = tree_.paperQuality.printQualityPolicyForced = 0;
}

}  // namespace

namespace {

// Another name for the shared recorder's list, which the sheet's window procedure fills with the
// messages it gets.
std::vector<UINT>& g_sheetMarks = tovuitest::g_sheetMarks.sent;

// The page against the settings the sheet opened with: every page group's
// source, media type and enabled flag, the different-paper and tab-sheet
// flags, the orientation and the margin features count; the same settings
// again count as unchanged.
TEST_F(PaperCommit, ChangedMarkComparesTheOpenedSettings) {
  JXPrivateDevMode committed;
  OEMUIPSPARAM param{};
  param.cbSize = sizeof param;
  // The settings the sheet opened with reach the page through this parameter. The test changes the
  // object later, and the page compares against it by the same pointer.
  param.pOEMDM = &committed;
  tab_.SetPageParam(&param);
  // The page reports to its parent, a plain static window here, so that window's procedure is
  // exchanged for one that records the change messages.
  SetWindowLongPtrW(sheet_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&tovuitest::MarkingSheetProc));
  keyed_.Add(u"JXBorderless", {u"Off", u"On"}, {u"Off", u"On"});
  struct Case {
    const char* name;
    size_t field;
    int32_t value;
  } cases[] = {
      {"other pages' source", 4244, 2},    {"first page's source", 4212, 1},
      {"last page's media", 8704, 258},    {"back cover on", 4220, 1},
      {"front cover from the feeder", 8744, 1}, {"different paper", 4208, 1},
      {"tab sheets", 8740, 1},             {"orientation", 0, 0},
      {"borderless", 1, 0},
  };
  auto mark = [&] {
    g_sheetMarks.clear();
    tab_.UpdateChangedState(page_, &context_);
    // The last message counts; 0 means that none was sent, which neither expectation accepts.
    return g_sheetMarks.empty() ? 0u : g_sheetMarks.back();
  };
  for (const Case& c : cases) {
    for (int g = 0; g < CJXPaperMediaTab::kGroups; ++g) tab_.groupMediaTypeId[g] = 1;
    // The opened settings start as a copy of the working ones. The media ids of all groups are
    // then made 1 on both sides, in the opened settings and in the tab's own array.
    committed = tree_.workingSettings();
    for (int g = 0; g < CJXPaperMediaTab::kGroups; ++g) committed.View().SetI32(CJXPaperMediaTab::FieldsOf(g).media, 1);
    committed.View().SetU16(48, 1);
    Working().SetU16(48, 1);
    keyed_.keyed.at(u"JXBorderless").item->item.Sel = 0;
    // Features and check boxes have no field to compare with, so their state is noted here. This
    // has to happen after the selection is reset and before the change is made.
    tab_.CaptureOpenedSelections();
    EXPECT_EQ(mark(), UINT(PSM_UNCHANGED)) << c.name << ": nothing changed yet";
    if (c.field == 0) {
      Working().SetU16(48, 2);
    } else if (c.field == 1) {
      keyed_.keyed.at(u"JXBorderless").item->item.Sel = 1;
    } else if (c.field == 8704) {
      // The media types are compared from the tab's own array, so this case changes the array and
      // leaves the field at 8704 alone.
      tab_.groupMediaTypeId[CJXPaperMediaTab::kLastPage] = c.value;
    } else {
      Working().SetI32(c.field, c.value);
    }
    EXPECT_EQ(mark(), UINT(PSM_CHANGED)) << c.name;
    // Each case undoes its change in the working settings, so that the next one starts with
    // nothing changed.
    Working().SetI32(4244, committed.View().I32(4244));
    Working().SetI32(4212, committed.View().I32(4212));
    for (size_t f : {4220, 8744, 4208, 8740}) Working().SetI32(f, 0);
  }
  // The maximum-detail box counts once the page shows it.
  auto Check = [](HWND box, bool on) { SendMessageW(box, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); };
  // The same baseline is built once more for the check box, which is compared with the state noted
  // when the sheet opened.
  committed = tree_.workingSettings();
  for (int g = 0; g < CJXPaperMediaTab::kGroups; ++g) committed.View().SetI32(CJXPaperMediaTab::FieldsOf(g).media, 1);
  tab_.CaptureOpenedSelections();
  Check(tab_.control(kMaximumDetail), true);
  // A checked box that the page does not offer is no change the user can have made, so it must not
  // count.
  EXPECT_EQ(mark(), UINT(PSM_UNCHANGED)) << "the queue has no maximum detail";
  keyed_.Add(u"JXMaximumDetail", {u"False", u"True"}, {u"Off", u"On"});
  // With the feature in place, the box is cleared and its state noted again, so the check after it
  // compares an unchecked box with an unchecked one.
  Check(tab_.control(kMaximumDetail), false);
  tab_.CaptureOpenedSelections();
  EXPECT_EQ(mark(), UINT(PSM_UNCHANGED));
  Check(tab_.control(kMaximumDetail), true);
  EXPECT_EQ(mark(), UINT(PSM_CHANGED)) << "maximum detail";
}

}  // namespace

namespace {

// The images radio counts by the option it stands for, whatever that
// option's place in the feature, and only while the page shows the radios;
// the margin and layout features of the (always hidden) margins button count
// by their options.
TEST_F(PaperCommit, ChangedMarkCountsTheOptimizeRadioAndTheMarginFeatures) {
  JXPrivateDevMode committed;
  OEMUIPSPARAM param{};
  param.cbSize = sizeof param;
  param.pOEMDM = &committed;
  tab_.SetPageParam(&param);
  SetWindowLongPtrW(sheet_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&tovuitest::MarkingSheetProc));
  auto mark = [&] {
    g_sheetMarks.clear();
    tab_.UpdateChangedState(page_, &context_);
    return g_sheetMarks.empty() ? 0u : g_sheetMarks.back();
  };
  auto check = [&](int id, bool on) {
    SendMessageW(tab_.control(id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
  };
  struct Case {
    const char* name;
    std::vector<std::u16string> optimize;  // empty: the queue has no optimize-for feature
    int32_t openedOn;
    bool imagesOpened;  // the images radio's state when the sheet opened
    const char* change;  // "images", "text", "margins", "layout"
    UINT expected;
  } cases[] = {
      {"text to images", {u"OptimizeText", u"OptimizeImage"}, 0, false, "images", UINT(PSM_CHANGED)},
      {"images to text", {u"OptimizeText", u"OptimizeImage"}, 1, true, "text", UINT(PSM_CHANGED)},
      {"images listed first, kept", {u"OptimizeImage", u"OptimizeText"}, 0, true, "", UINT(PSM_UNCHANGED)},
      {"images listed first, to text", {u"OptimizeImage", u"OptimizeText"}, 0, true, "text", UINT(PSM_CHANGED)},
      {"no optimize-for feature", {}, 0, false, "images", UINT(PSM_UNCHANGED)},
      {"margin type", {}, 0, false, "margins", UINT(PSM_CHANGED)},
      {"layout type", {}, 0, false, "layout", UINT(PSM_CHANGED)},
  };
  for (const Case& c : cases) {
    // The map of pointers is cleared together with the items it points into, and no lookup comes
    // between the two.
    keyed_.keyed.clear();
    keyed_.byKeyword.clear();
    if (!c.optimize.empty()) keyed_.Add(u"JXOptimizeFor", c.optimize, c.optimize, c.openedOn);
    keyed_.Add(u"JXMarginType", {u"Standard", u"Extended"}, {u"Standard", u"Extended"});
    keyed_.Add(u"JXLayoutType", {u"Normal", u"Centered", u"Mirrored"}, {u"Normal", u"Centered", u"Mirrored"});
    // The media ids are made equal on both sides, so a difference in the result can come from this
    // case's change alone.
    for (int g = 0; g < CJXPaperMediaTab::kGroups; ++g) tab_.groupMediaTypeId[g] = 1;
    committed = tree_.workingSettings();
    for (int g = 0; g < CJXPaperMediaTab::kGroups; ++g) committed.View().SetI32(CJXPaperMediaTab::FieldsOf(g).media, 1);
    check(kExtendedMargins, false);
    // The two radios are set as a pair with opposite states, as a group of radio buttons would
    // keep them.
    check(kImages, c.imagesOpened);
    check(kDrawingText, !c.imagesOpened);
    // The capture follows the set-up of the features and the radios, so that this state is the one
    // the next two marks are compared with.
    tab_.CaptureOpenedSelections();
    EXPECT_EQ(mark(), UINT(PSM_UNCHANGED)) << c.name << ": nothing changed yet";
    const std::string change = c.change;
    if (change == "images" || change == "text") {
      // Without the optimize-for feature the radio changes in the same way, but the page does not
      // show it, so the mark stays at unchanged.
      check(kImages, change == "images");
      check(kDrawingText, change == "text");
    } else if (change == "margins") {
      // The feature's selection alone is changed and no control is touched, which shows that the
      // comparison reads the option itself.
      keyed_.keyed.at(u"JXMarginType").item->item.Sel = 1;
    } else if (change == "layout") {
      keyed_.keyed.at(u"JXLayoutType").item->item.Sel = 2;
    }
    EXPECT_EQ(mark(), c.expected) << c.name;
  }
}

}  // namespace

}  // namespace paper_quality_commit_test
