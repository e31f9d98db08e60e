// The conflicts a tab change leaves, settled in their fixed order against the
// platform's constraint marks; poster printing against watermarks.
#include "advanced_tree_fixture.h"
#include "ui/features/settings_fields.h"

namespace advancedtest {
namespace {

// Runs the engine's conflict resolution over a tree, private settings and queue data that each
// test arranges by hand. A typical test selects options, marks some as forbidden, writes the
// matching settings, makes one engine call, then checks that the tree's selections and the
// settings fields moved together. SetUp installs a bin list after the engine is bound. The list is
// consulted at resolution time, so a test can replace it between two runs. Marks and selections
// stay in the tree from one call to the next, and some tests rely on this to compare two runs.
class ConflictsTest : public AdvancedTreeTest {
 protected:
  void SetUp() override {
    AdvancedTreeTest::SetUp();
    BindEngine();
    PrinterQueueInfo& q = ui_->queueInfo();
    q.binCount = 3;
    // Numbers and names are parallel lists: entry i of both belongs to bin i, so 15 goes with
    // "Automatically Select". They are allocated with new[] because a test later frees the numbers
    // with delete[].
    q.binNumbers = new WORD[3]{15, 1, 4};
    // The parentheses zero the buffer. The copy below leaves out the terminator, so each name ends
    // only because the rest of its 24-character slot is zero; the longest name here takes 20.
    q.binNames = new char16_t[3 * 24]();
    const char16_t* names[] = {u"Automatically Select", u"Tray 1", u"Manual Feed"};
    for (int i = 0; i < 3; ++i)
      std::char_traits<char16_t>::copy(q.binNames + i * 24, names[i], std::char_traits<char16_t>::length(names[i]));
  }
  // The platform's mark on an option the description file forbids.
  void Mark(const std::string& keyword, size_t option) {
    sheet_->Option(keyword, option).Flags |= OPTPF_OVERLAY_WARNING_ICON;
  }
  bool Marked(const std::string& keyword, size_t option) {
    return sheet_->Option(keyword, option).Flags & OPTPF_OVERLAY_WARNING_ICON;
  }
};

// Both current options are marked, yet only one has to give way. Two-sided goes first and takes
// its companion settings with it, so paper option 2 stays selected although its own mark is set.
TEST_F(ConflictsTest, TwoSidedOnAPaperThatForbidsItFallsBackToOneSided) {
  sheet_->Select("Duplex", "VERTICAL");
  sheet_->Select("PaperSize", "A3");
  Mark("Duplex", 1);
  Mark("PaperSize", 2);
  settings().SetU16(treefield::kDuplex, 2);
  settings().SetU32(JXOffset::FlipPagesUp, 1);
  settings().SetU32(JXOffset::Booklet, 1);
  settings().SetU32(JXOffset::FitToOtherSize, 1);
  // Any nonzero state would do here: it has to come back as 0, whereas the media test expects the
  // same 7 to survive while two-sided stays on.
  engine_->duplexTabState = 7;
  engine_->ResolveSettingConflicts();
  EXPECT_EQ(Item("Duplex")->Sel, 0);
  EXPECT_EQ(settings().U16(treefield::kDuplex), 1);
  EXPECT_EQ(settings().U32(JXOffset::FlipPagesUp), 0u);
  EXPECT_EQ(settings().U32(JXOffset::Booklet), 0u);
  EXPECT_EQ(settings().U32(JXOffset::FitToOtherSize), 0u) << "not a large paper";
  EXPECT_EQ(Item("PaperSize")->Sel, 2) << "the paper is kept";
  EXPECT_EQ(engine_->duplexTabState, 0) << "forgotten once one-sided";
}

TEST_F(ConflictsTest, ForbiddenMediaGivesWayToTheFirstFreeOptionAndTwoSidedStays) {
  sheet_->Select("Duplex", "VERTICAL");
  settings().SetU16(treefield::kDuplex, 2);
  sheet_->Select("MediaType", "Glossy");
  Mark("MediaType", 1);
  engine_->duplexTabState = 7;
  engine_->ResolveSettingConflicts();
  EXPECT_EQ(Item("MediaType")->Sel, 0);
  // The number follows the option's position: option 0 is the first unmarked one and the first
  // media number is 257, so the tree and the field agree.
  EXPECT_EQ(settings().U32(JXOffset::MediaType), 257u);
  EXPECT_EQ(Item("Duplex")->Sel, 1);
  EXPECT_EQ(settings().U16(treefield::kDuplex), 2);
  EXPECT_EQ(engine_->duplexTabState, 7);
  EXPECT_FALSE(Marked("MediaType", 0));
  EXPECT_TRUE(Marked("MediaType", 1)) << "the mark is the platform's";
}

// With every media option forbidden, or the free option past the list of
// media numbers, the current option stays and nothing reads past a list.
TEST_F(ConflictsTest, EveryMediaOptionForbiddenKeepsTheCurrentOne) {
  struct Case {
    std::vector<DWORD> numbers;
    std::vector<size_t> marks;
  };
  // Two numbers with both options marked leave no free option, and so does one number with both
  // marked. In the last row option 1 is free, but index 1 lies past a list of one.
  const Case cases[] = {{{257, 258}, {0, 1}}, {{257}, {0, 1}}, {{257}, {0}}};
  for (const Case& c : cases) {
    // The tree is shared by the rows, so marks left by the previous row have to be cleared first.
    for (size_t i = 0; i < 2; ++i) sheet_->Option("MediaType", i).Flags &= ~OPTPF_OVERLAY_WARNING_ICON;
    SetMediaTable(c.numbers);
    sheet_->Select("MediaType", "Glossy");
    for (size_t m : c.marks) Mark("MediaType", m);
    // 999 is in neither list, so finding it afterwards proves that the field was not rewritten,
    // even with an equal value.
    settings().SetU32(JXOffset::MediaType, 999);
    engine_->ResolveSettingConflicts();
    EXPECT_EQ(Item("MediaType")->Sel, 1) << c.numbers.size() << " numbers, " << c.marks.size() << " marks";
    EXPECT_EQ(settings().U32(JXOffset::MediaType), 999u);
  }
}

TEST_F(ConflictsTest, AMissingBinListEndsTheResolutionAtThatStep) {
  sheet_->Select("PaperSize", "A4");
  sheet_->Select("InputBin", "ManualFeed");
  Mark("PaperSize", 1);
  Mark("InputBin", 2);
  sheet_->Select("JXStraightPaperPath", "TRUE");
  Mark("JXStraightPaperPath", 1);
  settings().SetU32(JXOffset::StraightPaperPath, 1);
  PrinterQueueInfo& q = ui_->queueInfo();
  delete[] q.binNumbers;
  // Pointer and count are cleared together, so the queue describes an absent list and not a count
  // without data.
  q.binNumbers = nullptr;
  q.binCount = 0;
  engine_->ResolveSettingConflicts();
  EXPECT_EQ(Item("InputBin")->Sel, 2);
  EXPECT_EQ(Item("JXStraightPaperPath")->Sel, 1) << "a later step";
  EXPECT_EQ(settings().U32(JXOffset::StraightPaperPath), 1u);

  // With the list the source takes the first bin, and the later steps run.
  q.binCount = 3;
  q.binNumbers = new WORD[3]{15, 1, 4};
  // Selections and marks are still those of the first run, so the restored list is the only
  // difference. Bin 15 stands at index 0, which gives source option 0 and paper source 15.
  engine_->ResolveSettingConflicts();
  EXPECT_EQ(Item("InputBin")->Sel, 0);
  EXPECT_EQ(settings().U32(JXOffset::PaperSource), 15u);
  EXPECT_EQ(Item("JXStraightPaperPath")->Sel, 0);
  EXPECT_EQ(settings().U32(JXOffset::StraightPaperPath), 0u);
}

TEST_F(ConflictsTest, ManualTwoSidedForbiddenFallsBackWithItsCompanions) {
  sheet_->Select("JXPrintOnBothSidesManually", "TRUE");
  Mark("JXPrintOnBothSidesManually", 1);
  settings().SetU32(treefield::kManualDuplex, 1);
  // Starting from 3, the field has to fall to 1, the one-sided value the first test also expects.
  settings().SetU16(treefield::kDuplex, 3);
  settings().SetU32(JXOffset::FlipPagesUp, 1);
  engine_->ResolveSettingConflicts();
  EXPECT_EQ(Item("JXPrintOnBothSidesManually")->Sel, 0);
  EXPECT_EQ(settings().U32(treefield::kManualDuplex), 0u);
  EXPECT_EQ(settings().U16(treefield::kDuplex), 1);
  EXPECT_EQ(settings().U32(JXOffset::FlipPagesUp), 0u);
}

// A different-paper page's bin the device does not list probes with source
// option 0; the normal pages' source and media come back afterwards.
TEST_F(ConflictsTest, SpecialPagesAreProbedAndTheChoiceRestored) {
  sheet_->Select("InputBin", "ManualFeed");
  sheet_->Select("MediaType", "Glossy");
  settings().SetU32(4208, 1);
  settings().SetU32(4212, 77);   // not a listed bin
  settings().SetU32(4216, 257);  // the first media number
  int32_t index = -1;
  // Bin 77 is not among 15, 1 and 4, yet the call answers 1 and writes index 0. Starting from -1
  // shows that the 0 was really written.
  EXPECT_EQ(engine_->FindSourceOptionForBin(77, &ui_->queueInfo(), &index), 1);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(engine_->FindSourceOptionForBin(1, &ui_->queueInfo(), &index), 1);
  EXPECT_EQ(index, 1) << "the option named as the device names the bin";
  int32_t at = -1;
  EXPECT_EQ(FindIntInArray(258, &ui_->queueInfo(), &at), 1);
  EXPECT_EQ(at, 1);
  EXPECT_EQ(FindIntInArray(259, &ui_->queueInfo(), &at), 0);

  Mark("InputBin", 2);  // the mark outlives the probe's selections
  // This mark is on an option no step here should touch; the last check finds it still set after
  // both runs.
  Mark("Duplex", 0);
  engine_->ResolveSettingConflicts();
  EXPECT_EQ(Item("InputBin")->Sel, 0) << "source constrained: first bin";
  // With the source mark lifted, the second run has no source conflict to settle, so any change to
  // the source or media could only be left over from probing.
  sheet_->Option("InputBin", 2).Flags &= ~OPTPF_OVERLAY_WARNING_ICON;
  sheet_->Select("InputBin", "ManualFeed");
  engine_->ResolveSettingConflicts();
  EXPECT_EQ(Item("InputBin")->Sel, 2);
  EXPECT_EQ(Item("MediaType")->Sel, 1);
  EXPECT_TRUE(Marked("Duplex", 0));
}

TEST_F(ConflictsTest, ColorSpaceRecheckNeedsAllThreeItems) {
  // The file has no print-quality item: nothing is re-applied.
  sheet_->Select("JXInputColorSpace", "MANAGEDBYAPPLN");
  Mark("JXInputColorSpace", 1);
  const int before = sheet_->updates;
  engine_->RecheckColorSpaceConstraints();
  // The update counter rises when an option is re-applied, so an equal count shows that the marked
  // colour space was left alone.
  EXPECT_EQ(sheet_->updates, before);
}

TEST_F(ConflictsTest, PosterAndWatermarkExcludeEachOther) {
  settings().SetU32(JXOffset::WatermarkOn, 1);
  settings().SetU32(2920, 1);
  settings().SetText(treefield::kWatermarkName, 256, u"Draft");
  engine_->ResolvePosterWatermarkConflict(true, u" [none]");
  EXPECT_EQ(settings().U32(JXOffset::WatermarkOn), 0u);
  EXPECT_EQ(settings().U32(2920), 0u);
  EXPECT_EQ(settings().Text(treefield::kWatermarkName, 256), u" [none]");
  // The test never writes this field itself, so the text found here must come from the call, which
  // puts the given name into both fields.
  EXPECT_EQ(settings().Text(treefield::kWatermarkText, 256), u" [none]");

  HWND poster = CreateWindowExW(0, u"Button", u"Poster", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, page_, nullptr, nullptr,
                                nullptr);
  settings().SetU32(treefield::kPagesPerSheet, 4);
  // With false the watermark wins: pages per sheet drops from 4 to 1 and the poster control passed
  // in is disabled.
  engine_->ResolvePosterWatermarkConflict(false, nullptr, poster);
  EXPECT_EQ(settings().U32(treefield::kPagesPerSheet), 1u);
  EXPECT_FALSE(IsWindowEnabled(poster));
  DestroyWindow(poster);
}

}  // namespace
}  // namespace advancedtest
