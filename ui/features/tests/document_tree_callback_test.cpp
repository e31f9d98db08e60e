// The Advanced tree's callback over a sheet of advanced.gpd: what each reason
// leaves in the caller's stored private block, the settings and the tree.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "advanced_tree_fixture.h"
#include "ui/shortcuts/preset_record.h"
#include "win32/modules.h"

namespace advancedtest {
namespace {

using DocumentTreeCallbackTest = AdvancedTreeTest;

TEST_F(DocumentTreeCallbackTest, ApplyPacksDuplexPaperAndGrayscaleIntoTheStoredForm) {
  Item("Duplex")->Sel = 1;  // long edge
  Item("PaperSize")->Sel = 1;
  devmode_.dmPaperSize = DMPAPER_A4;
  settings().SetU32(184, 1);
  EXPECT_EQ(Call(CPSUICB_REASON_APPLYNOW), CPSUICB_ACTION_NONE);

  // Stored form: size, "JXUI", version, then a zlib stream of the JXED block.
  EXPECT_EQ(U32(stored_, 0), 5096u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored_.data()) + 4, 4), "IUXJ");
  const std::vector<BYTE> block = InflateStored(stored_.data());
  ASSERT_EQ(block.size(), 22700u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data()) + 4, 4), "DEXJ");
  EXPECT_EQ(U16(block, 50), 2);   // long edge
  EXPECT_EQ(U16(block, 108), 9);  // A4
  EXPECT_EQ(U16(block, 110), 2970);
  EXPECT_EQ(U16(block, 112), 2100);
  EXPECT_EQ(U32(block, 184), 1u);
  EXPECT_EQ(U32(block, 4248), 257u);  // the queue's media number of "Plain Paper"
  EXPECT_EQ(U32(block, 8764), 0u);    // "Disabled" 16-bit compatibility
  EXPECT_EQ(devmode_.dmColor, DMCOLOR_MONOCHROME);
  EXPECT_EQ(devmode_.dmPaperWidth, 2100);
  EXPECT_EQ(devmode_.dmPaperLength, 2970);
}

TEST_F(DocumentTreeCallbackTest, StoredFormInflatesWithPython) {
  if (std::system("python3 -c 'import zlib' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  Item("Duplex")->Sel = 2;  // short edge
  Item("PaperSize")->Sel = 2;
  devmode_.dmPaperSize = DMPAPER_A3;
  settings().SetU32(184, 1);
  Call(CPSUICB_REASON_APPLYNOW);
  const std::string path =
      (std::filesystem::temp_directory_path() / ("tov-stored-" + std::to_string(getpid()) + ".bin")).string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(stored_.data()), stored_.size());
  const std::string script =
      "import struct,zlib,sys;b=zlib.decompressobj().decompress(open(sys.argv[1],'rb').read()[12:]);"
      "print(b[4:8][::-1].decode(),struct.unpack_from('<H',b,50)[0],struct.unpack_from('<HHH',b,108),"
      "struct.unpack_from('<I',b,184)[0])";
  FILE* out = popen(("python3 -c \"" + script + "\" " + path).c_str(), "r");
  ASSERT_TRUE(out);
  char line[256] = {};
  ASSERT_TRUE(std::fgets(line, sizeof line, out));
  pclose(out);
  std::remove(path.c_str());
  EXPECT_EQ(std::string(line), "JXED 3 (8, 4200, 2970) 1\n");
}

// An empty media table skips the media step only: duplex, booklet and n-up
// still reach the private devmode.
TEST_F(DocumentTreeCallbackTest, ApplyWithoutMediaTableStillCommitsTheLayout) {
  SetMediaTable({});
  const uint32_t media = U32(Expanded(), 4248);
  Item("Duplex")->Sel = 1;
  settings().SetU32(2976, 1);
  settings().SetU32(2980, 3);
  Call(CPSUICB_REASON_APPLYNOW);
  const std::vector<BYTE> block = Expanded();
  EXPECT_EQ(U16(block, 50), 2);
  EXPECT_EQ(U32(block, 2976), 1u);
  EXPECT_EQ(U32(block, 2980), 3u);
  EXPECT_EQ(U32(block, 4248), media);
}

TEST_F(DocumentTreeCallbackTest, NothingChangesWithoutWhatTheCallNeeds) {
  const std::vector<BYTE> before = stored_;
  EXPECT_EQ(CJXTreeView::DocumentPropertyCallback(nullptr, &sheet_->param), 0);
  CPSUICBPARAM cb{};
  cb.Reason = CPSUICB_REASON_APPLYNOW;
  EXPECT_EQ(CJXTreeView::DocumentPropertyCallback(&cb, nullptr), 0);
  struct Case {
    const char* what;
    void (*spoil)(OEMCUIPPARAM&, SheetUserData&);
  };
  const Case cases[] = {
      {"no public DEVMODE", [](OEMCUIPPARAM& p, SheetUserData&) { p.pPublicDM = nullptr; }},
      {"no user data", [](OEMCUIPPARAM& p, SheetUserData&) { p.pOEMUserData = nullptr; }},
      {"no engine", [](OEMCUIPPARAM&, SheetUserData& u) { u.engine = nullptr; }},
      {"no parser", [](OEMCUIPPARAM&, SheetUserData& u) { u.xmlParser = nullptr; }},
      {"no settings", [](OEMCUIPPARAM&, SheetUserData& u) { u.settings = nullptr; }},
  };
  for (const Case& c : cases) {
    OEMCUIPPARAM saved = sheet_->param;
    SheetUserData savedUser = user_;
    c.spoil(sheet_->param, user_);
    Item("Duplex")->Sel = 1;
    EXPECT_EQ(Call(CPSUICB_REASON_APPLYNOW), 0) << c.what;
    EXPECT_EQ(stored_, before) << c.what;
    sheet_->param = saved;
    user_ = savedUser;
  }
  // A block that is neither stored nor expanded is not touched.
  stored_[4] = 'X';
  const std::vector<BYTE> damaged = stored_;
  EXPECT_EQ(Call(CPSUICB_REASON_APPLYNOW), 0);
  EXPECT_EQ(stored_, damaged);
}

// The close request leaves the sheet without applying: three notifications
// reach the page in order, each header still valid when it is handled.
TEST_F(DocumentTreeCallbackTest, CloseRequestPostsOwnedNotificationsAndLeaves) {
  std::vector<UINT> codes;
  bool frameClosed = false;
  auto record = [](HWND, UINT message, WPARAM, LPARAM lParam, UINT_PTR, DWORD_PTR data) -> LRESULT {
    if (message == WM_NOTIFY) reinterpret_cast<std::vector<UINT>*>(data)->push_back(reinterpret_cast<NMHDR*>(lParam)->code);
    return 0;
  };
  auto closed = [](HWND, UINT message, WPARAM, LPARAM, UINT_PTR, DWORD_PTR data) -> LRESULT {
    if (message == WM_CLOSE) *reinterpret_cast<bool*>(data) = true;
    return 0;
  };
  ASSERT_TRUE(SetWindowSubclass(page_, record, 1, reinterpret_cast<DWORD_PTR>(&codes)));
  ASSERT_TRUE(SetWindowSubclass(frame_, closed, 1, reinterpret_cast<DWORD_PTR>(&frameClosed)));
  ui_->closeRequest = 1;
  const std::vector<BYTE> before = stored_;
  Item("Duplex")->Sel = 1;
  EXPECT_EQ(Call(CPSUICB_REASON_APPLYNOW), CPSUICB_ACTION_NO_APPLY_EXIT);
  EXPECT_EQ(ui_->closeRequest, 0);
  EXPECT_EQ(stored_, before);
  EXPECT_FALSE(IsWindowVisible(frame_));
  Pump();
  EXPECT_EQ(codes, (std::vector<UINT>{UINT(PSN_KILLACTIVE), UINT(PSN_SETACTIVE), UINT(PSN_APPLY)}));
  EXPECT_TRUE(frameClosed);
  RemoveWindowSubclass(page_, record, 1);
  RemoveWindowSubclass(frame_, closed, 1);
}

// Printing back to front turns both separator pages off, with a box each.
TEST_F(DocumentTreeCallbackTest, SelectionBackToFrontTurnsSeparatorPagesOff) {
  SelectPageOrder(1);
  settings().SetU32(5844, 1);
  settings().SetU32(5848, 0x11);
  EXPECT_EQ(Call(CPSUICB_REASON_SEL_CHANGED, Item("PageOrder")), CPSUICB_ACTION_OPTIF_CHANGED);
  const auto boxes = platform::MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, u"Separator Selection");
  EXPECT_EQ(boxes[0].text, u"Separator Page will be turned off for this feature");
  EXPECT_EQ(boxes[1].text, u"Separator Page (Alternate) will be turned off for this feature");
  EXPECT_EQ(settings().U32(5844), 0u);
  EXPECT_EQ(settings().U32(5848), 0x01u);

  // Front to back leaves them alone.
  platform::ClearMessageBoxes();
  SelectPageOrder(0);
  settings().SetU32(5844, 1);
  Call(CPSUICB_REASON_SEL_CHANGED, Item("PageOrder"));
  EXPECT_TRUE(platform::MessageBoxes().empty());
  EXPECT_EQ(settings().U32(5844), 1u);
}

// A new paper brings the duplex item back in line with the settings.
TEST_F(DocumentTreeCallbackTest, PaperChangeSyncsTheDuplexItem) {
  sheet_->Select("DuplexUnit", "Installed");
  SetData(u"QuesDisableDuplex", 0);
  settings().SetU16(50, 3);
  Item("Duplex")->Sel = 0;
  Item("PaperSize")->Sel = 1;
  Call(CPSUICB_REASON_SEL_CHANGED, Item("PaperSize"));
  EXPECT_EQ(Item("Duplex")->Sel, 2);
  // Another item leaves it alone.
  Item("Duplex")->Sel = 0;
  Call(CPSUICB_REASON_SEL_CHANGED, Item("MediaType"));
  EXPECT_EQ(Item("Duplex")->Sel, 0);
}

TEST_F(DocumentTreeCallbackTest, MinimizeMarginsChoiceIsRecordedByTheObject) {
  sheet_->Select("JXMinimizeMargins", "On");
  Call(CPSUICB_REASON_SEL_CHANGED, Item("JXMinimizeMargins"));
  EXPECT_EQ(ui_->minimizeMarginsChanged, 1);
  EXPECT_EQ(ui_->minimizeMarginsSelection, 1);
  // Any other selection clears what is pending.
  sheet_->Select("JXMinimizeMargins", "Off");
  Call(CPSUICB_REASON_SEL_CHANGED, Item("JXMinimizeMargins"));
  EXPECT_EQ(ui_->minimizeMarginsChanged, 0);
  // Other items do not touch it.
  ui_->minimizeMarginsChanged = 1;
  Call(CPSUICB_REASON_SEL_CHANGED, Item("PageOrder"));
  EXPECT_EQ(ui_->minimizeMarginsChanged, 1);
}

// The update-now pass runs every selection rule once, only when the printer
// asks for it, and leaves no window property behind.
TEST_F(DocumentTreeCallbackTest, SetActiveRunsTheUpdateNowPassOnlyWhenAsked) {
  SelectPageOrder(1);
  settings().SetU32(5844, 1);
  EXPECT_EQ(Call(CPSUICB_REASON_SETACTIVE), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_TRUE(platform::MessageBoxes().empty());
  EXPECT_EQ(GetPropW(page_, u"QuesInUpdateNow"), nullptr);

  SetData(u"QuesUpdateNow", 0);
  Call(CPSUICB_REASON_SETACTIVE);
  EXPECT_TRUE(platform::MessageBoxes().empty());

  SetData(u"QuesUpdateNow", 1);
  EXPECT_EQ(Call(CPSUICB_REASON_SETACTIVE), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_EQ(platform::MessageBoxes().size(), 1u);  // the nested selection pass
  EXPECT_EQ(settings().U32(5844), 0u);
  EXPECT_EQ(GetPropW(page_, u"QuesInUpdateNow"), nullptr);
  EXPECT_FALSE(IsWindowVisible(frame_));
  MSG m;
  bool ok = false;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
    ok = ok || (m.hwnd == frame_ && m.message == PSM_PRESSBUTTON && m.wParam == PSBTN_OK);
  EXPECT_TRUE(ok) << "the unseen pass confirms the sheet with OK, which applies it";

  // A pass already running on the page starts no second one.
  DestroyWindow(frame_);
  frame_ = CreateWindowExW(0, u"Static", u"Sheet", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr, nullptr,
                           nullptr);
  page_ = CreateWindowExW(0, u"Static", u"Advanced", WS_CHILD | WS_VISIBLE, 0, 0, 500, 300, frame_, nullptr, nullptr,
                          nullptr);
  platform::ClearMessageBoxes();
  settings().SetU32(5844, 1);
  SetPropW(page_, u"QuesInUpdateNow", printer_);
  Call(CPSUICB_REASON_SETACTIVE);
  EXPECT_TRUE(platform::MessageBoxes().empty());
  RemovePropW(page_, u"QuesInUpdateNow");
}

TEST_F(DocumentTreeCallbackTest, SetActiveShowsTheSettingsColour) {
  settings().SetU32(184, 1);
  Item("PrintColor")->Sel = 1;
  Item("ColorMode")->Sel = 1;
  Call(CPSUICB_REASON_SETACTIVE);
  EXPECT_EQ(Item("PrintColor")->Sel, 0);
  EXPECT_EQ(Item("ColorMode")->Sel, 0);
  EXPECT_EQ(Item("JXColorAsGray")->Sel, 1);
  EXPECT_EQ(persistent().cachedColorSelection(), 0);
}

TEST_F(DocumentTreeCallbackTest, KillActiveStoresTheTreeAndResetsTheStartPage) {
  JXPrivateDevMode block;
  block.FillDefaults(JXPublicDevMode::FromDevMode(devmode_), {});
  block.View().SetU32(20, 2);
  block.View().SetI32(8580, 813);
  Store(block);
  Item("ColorMode")->Sel = 0;  // mono
  oemItems_[1].Sel = 1;  // the plug-in's orientation item: landscape
  SelectPageOrder(1);
  EXPECT_EQ(Call(CPSUICB_REASON_KILLACTIVE), CPSUICB_ACTION_NONE);
  EXPECT_EQ(static_cast<int32_t>(U32(Expanded(), 8580)), -1);
  EXPECT_EQ(settings().U32(184), 1u);
  EXPECT_EQ(settings().U16(48), 2);
  EXPECT_EQ(settings().U32(3008), 1u);  // back to front on a face-down bin
  EXPECT_EQ(Item("JXColorAsGray")->Sel, 1);
}

TEST_F(DocumentTreeCallbackTest, EveryReasonEndsWithTheInternalFeaturesHidden) {
  for (WORD reason : {0, 1, 2, 3, 4, 7, 8, 9, 10, 11}) {
    Item("CNOffset")->Flags = 0;
    Call(reason, reason == 0 ? Item("Duplex") : nullptr);
    EXPECT_TRUE(Hidden("CNOffset")) << reason;
  }
  EXPECT_EQ(Call(CPSUICB_REASON_OPTITEMS_CREATED), CPSUICB_ACTION_NONE);
  EXPECT_EQ(Call(CPSUICB_REASON_ITEMS_REVERTED), CPSUICB_ACTION_NONE);
}

// The same calls on a PostScript queue: the output option travels, the JCL
// duplicates are hidden.
TEST_F(DocumentTreeCallbackTest, PostScriptQueueCarriesItsOutputOption) {
  SetData(u"JXPDLType", 3);
  JXPrivateDevMode block;
  block.FillDefaults(JXPublicDevMode::FromDevMode(devmode_), {});
  block.View().SetU32(20, 3);
  block.View().SetU32(36, 3);
  Store(block);
  // The third driver item without a public id holds the output option.
  Item("JXPrintInGrayScale")->Sel = 1;
  EXPECT_EQ(Call(CPSUICB_REASON_KILLACTIVE), CPSUICB_ACTION_NONE);
  EXPECT_EQ(settings().U32(40), 1u);
  Item("Duplex")->Sel = 2;
  EXPECT_EQ(Call(CPSUICB_REASON_APPLYNOW), CPSUICB_ACTION_NONE);
  const std::vector<BYTE> stored = Expanded();
  EXPECT_EQ(U32(stored, 40), 1u);
  EXPECT_EQ(U16(stored, 50), 3);
  EXPECT_TRUE(Hidden("JCLQuickel"));
  EXPECT_TRUE(Hidden("JCLJXDryTime"));
  EXPECT_FALSE(Hidden("JXPrintOnBothSidesManually"));
  EXPECT_NE(Item("Orientation")->pOptType->pOptParam[2].Flags & OPTPF_HIDE, 0);
}

TEST_F(DocumentTreeCallbackTest, PclSixQueueLeavesTheOutputOptionAlone) {
  settings().SetU32(40, 3);
  Item("JXPrintInGrayScale")->Sel = 1;
  Call(CPSUICB_REASON_KILLACTIVE);
  EXPECT_EQ(settings().U32(40), 3u);
  Call(CPSUICB_REASON_APPLYNOW);
  EXPECT_EQ(U32(Expanded(), 40), 0u);
  EXPECT_FALSE(Hidden("JCLQuickel"));
}

// A poster layout of the simplified interface: one-sided, no booklet, one
// page per sheet.
TEST_F(DocumentTreeCallbackTest, PosterSelectionTurnsBookletAndDuplexOff) {
  NewSheet(true);
  AttachSheet();
  settings().SetU16(50, 2);
  settings().SetU32(2976, 1);
  settings().SetU32(2980, 3);
  settings().SetU32(2896, 1);
  Item("Duplex")->Sel = 1;
  sheet_->Select("JXPosterPrintingOptionSUI", "Tiles3");
  sheet_->Select("JXMinimizeMargins", "On");
  sheet_->Select("JXUseAutoDuplexUnit", "FALSE");
  Call(CPSUICB_REASON_SEL_CHANGED, Item("JXPosterPrintingOptionSUI"));
  EXPECT_EQ(settings().U16(50), 1);
  EXPECT_EQ(settings().U32(2976), 0u);
  EXPECT_EQ(settings().U32(2980), 1u);
  EXPECT_EQ(settings().U32(2896), 0u);
  EXPECT_EQ(Item("Duplex")->Sel, 0);
  EXPECT_EQ(Item("JXMinimizeMargins")->Sel, 0);
  EXPECT_EQ(Item("JXUseAutoDuplexUnit")->Sel, 0);
  EXPECT_EQ(ui_->finishingTab().posterPrinting, 1);
  EXPECT_EQ(settings().U32(7240), 1u);
  // The push button of the poster item shows for a poster choice.
  EXPECT_EQ(Item("JXPosterPrintingOptionSUI")->Flags & OPTIF_EXT_HIDE, 0u);
}

// The extended push buttons open their dialogs modally over the page.
TEST_F(DocumentTreeCallbackTest, ExtendedPushButtonsRunTheirDialogs) {
  NewSheet(true);
  AttachSheet();
  // The slider's template is the plug-in's own.
  HMODULE module = LoadLibraryW(u"tovui.dll");
  ASSERT_TRUE(module);
  sheet_->param.hModule = module;
  int dialogs = 0;
  platform::SetModalDialogHook([&](HWND dialog) {
    ++dialogs;
    EXPECT_EQ(GetParent(dialog), frame_);  // a child page owns through its frame
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(Call(CPSUICB_REASON_EXTPUSH, Item("JXPosterPrintingOptionSUI")), CPSUICB_ACTION_NONE);
  EXPECT_EQ(Call(CPSUICB_REASON_EXTPUSH, Item("JXDryTime")), CPSUICB_ACTION_NONE);
  platform::SetModalDialogHook({});
  EXPECT_EQ(dialogs, 2);
  sheet_->param.hModule = nullptr;
  FreeLibrary(module);
}

// The quick-set name field of the settings (82 units).
constexpr size_t kQuickSetNameField = 0x207C;

void SetName(char16_t (&field)[CPreSets::kNameChars], const std::u16string& name) {
  std::fill(std::begin(field), std::end(field), u'\0');
  std::copy(name.begin(), name.end(), field);
}

// An apply writes the active quick set's name into the settings.
TEST_F(DocumentTreeCallbackTest, ApplyRecordsTheActiveQuickSetsName) {
  CPreSets& sets = ui_->preSets();
  sets.active = true;
  SetName(sets.currentName, u"Office Letters");
  settings().SetText(kQuickSetNameField, CPreSets::kNameChars, u"");
  EXPECT_EQ(Call(CPSUICB_REASON_APPLYNOW), CPSUICB_ACTION_NONE);
  EXPECT_EQ(settings().Text(kQuickSetNameField, CPreSets::kNameChars), u"Office Letters");
}

// Leaving the page lets the active quick set go only when the tree no
// longer matches it: here the plug-in's orientation item against the
// quick set's stored portrait.
TEST_F(DocumentTreeCallbackTest, LeavingThePageDropsAQuickSetTheTreeLeft) {
  BindEngine();
  CPreSets& sets = ui_->preSets();
  sets.SetCoreHelper(helper_.get());
  sets.SetCommonUIParam(&direct_);
  PresetNode* node = sets.NewPresetNode();
  node->InitHeader();
  node->SetName(u"Glossy Photos");
  JXBlock(node->record, sizeof node->record).SetU16(182, 1);  // portrait
  AppendPresetFeature(&node->features, u"MediaType", u"Glossy");
  node->SetFeatureCount(1);
  sheet_->Select("MediaType", "Glossy");
  const struct {
    const char* what;
    LONG orientation;
    bool stays;
  } cases[] = {{"portrait as stored", 0, true}, {"turned to landscape", 1, false}};
  for (const auto& c : cases) {
    sets.active = true;
    SetName(sets.currentName, u"Glossy Photos");
    SetName(sets.promptText, u"Type new Quick Set name here");
    oemItems_[1].Sel = c.orientation;
    EXPECT_EQ(Call(CPSUICB_REASON_KILLACTIVE), CPSUICB_ACTION_NONE);
    EXPECT_EQ(sets.active, c.stays) << c.what;
    EXPECT_EQ(std::u16string(sets.currentName), c.stays ? u"Glossy Photos" : u"Type new Quick Set name here")
        << c.what;
  }
  sets.SetCoreHelper(nullptr);
  sets.SetCommonUIParam(nullptr);
}

// The tree's poster button opens the tile dialog over the persistent
// engine: the grid follows the poster choice, the count line the stored
// selection, OK writes all 25 flags and Cancel nothing.
TEST_F(DocumentTreeCallbackTest, ThePosterButtonOpensTheTileDialog) {
  NewSheet(true);
  AttachSheet();
  BindEngine();
  persistent().SetCoreHelper(helper_.get());
  HMODULE module = LoadLibraryW(u"tovui.dll");
  ASSERT_TRUE(module);
  sheet_->param.hModule = module;
  constexpr size_t kTiles = 8600;
  const struct {
    const char* poster;
    int side;
    std::vector<int> storedOff;  // tiles stored off; the others on
    std::vector<int> press;      // controls pressed before the last one
    int last;
    const char16_t* countAtOpen;
    uint32_t tileFiveAfter;
  } kCases[] = {{"Tiles2", 2, {0, 1, 2, 3}, {529}, IDOK, u"Number of tiles selected: 0", 1},
                {"Tiles3", 3, {4}, {2430 + 4}, IDCANCEL, u"Number of tiles selected: 8", 0},
                {"Tiles3", 3, {4}, {2430 + 4}, IDOK, u"Number of tiles selected: 8", 1},
                {"Off", 2, {}, {531}, IDOK, u"Number of tiles selected: 4", 0}};
  for (const auto& c : kCases) {
    sheet_->Select("JXPosterPrintingOptionSUI", c.poster);
    for (int i = 0; i < 25; ++i) settings().SetU32(kTiles + 4 * size_t(i), 1);
    for (int i : c.storedOff) settings().SetU32(kTiles + 4 * size_t(i), 0);
    int tiles = 0;
    std::u16string count;
    platform::SetModalDialogHook([&](HWND dialog) {
      while (tiles < 25 && GetDlgItem(dialog, 2430 + tiles)) ++tiles;
      char16_t text[128] = {};
      GetDlgItemTextW(dialog, 524, text, 128);
      count = text;
      for (int id : c.press) SendMessageW(dialog, WM_COMMAND, WPARAM(id), 0);
      SendMessageW(dialog, WM_COMMAND, WPARAM(c.last), 0);
    });
    EXPECT_EQ(Call(CPSUICB_REASON_EXTPUSH, Item("JXPosterPrintingOptionSUI")), CPSUICB_ACTION_NONE) << c.poster;
    platform::SetModalDialogHook({});
    EXPECT_EQ(tiles, c.side * c.side) << c.poster;
    EXPECT_EQ(count, c.countAtOpen) << c.poster;
    EXPECT_EQ(settings().U32(kTiles + 16), c.tileFiveAfter) << c.poster;
    if (c.last == IDOK && c.press == std::vector<int>{529}) {
      for (int i = 0; i < 25; ++i) EXPECT_EQ(settings().U32(kTiles + 4 * size_t(i)), 1u) << i;
    }
  }
  persistent().SetCoreHelper(nullptr);
  sheet_->param.hModule = nullptr;
  FreeLibrary(module);
}

}  // namespace
}  // namespace advancedtest
