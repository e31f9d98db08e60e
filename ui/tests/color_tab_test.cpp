// The Color page in the printing preferences of a colour test queue, driven
// as a user drives it: grayscale, sepia, a colour-matching entry of the
// user's registry, the input colour space and the public DEVMODE, the
// administrator's lock, the commit by the highest activated page, and the
// page pattern's answers without a context. Also the growable array.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/core_ui_helper.h"
#include "platform/sheet_test.h"
#include "platform/ui.h"
#include "platform/user_test.h"
#include "settings/devmode/devmode_zlib.h"
#include "settings/devmode/private_devmode.h"
#include "settings/preconfig/print_policy.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui/jobstorage/ink_settings_dialog.h"
#include "ui/shortcuts/pre_sets.h"
#include "ui/tabs/color_tab.h"
#include "ui/tabs/svector.h"
#include "doc_page_fixture.h"
#include "win32/windows.h"

namespace color_tab_test {

namespace {

using namespace color_ids;
namespace F = color_fields;

// Reads the list as the control holds it, top to bottom. Each entry takes two messages:
// CB_GETLBTEXTLEN gives the length without the terminator, which sizes the string, and
// CB_GETLBTEXT then fills it, its terminator landing on the string's own. An empty list gives an
// empty vector, and so does a count of CB_ERR (-1), because the loop then does not run.
std::vector<std::u16string> Entries(HWND combo) {
  std::vector<std::u16string> out;
  const int n = int(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    std::u16string t(size_t(SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(i), 0)), u'\0');
    SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(t.data()));
    out.push_back(t);
  }
  return out;
}

// The text of the current entry, or an empty string when nothing is selected. A test that compares
// the result with a name therefore fails plainly on a missing selection.
std::u16string Selected(HWND combo) {
  const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  // CB_ERR is -1 and must not go on as an index to the two text messages below.
  if (at == CB_ERR) return {};
  std::u16string t(size_t(SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(at), 0)), u'\0');
  SendMessageW(combo, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(t.data()));
  return t;
}

// The value for SetRestrictedUserGuid and for AddColorMatchEntries. The page finds the entries
// only when the printer data and the registry path carry the same GUID, so both take it from here.
constexpr const char16_t* kGuid = u"{6F1D2C3B-4A5E-4F60-8172-93A4B5C6D7E8}";

// The expanded private settings of a DEVMODE the sheet gave (empty when it
// has none that unpacks).
std::vector<BYTE> PrivateSettings(const std::vector<BYTE>& devmode) {
  // Stays empty on either failure: no private area found, or an area that does not unpack. Callers
  // check the size against kJXExpandedSize, which covers both cases. The result is a copy, so it
  // outlives the local unpacker. A true result from LocatePrivateArea must mean that kJXStoredSize
  // bytes follow the offset, since that many are copied from there.
  std::vector<BYTE> expanded;
  size_t at = 0;
  if (!LocatePrivateArea(devmode.data(), devmode.size(), &at)) return expanded;
  std::vector<BYTE> area(devmode.begin() + std::ptrdiff_t(at), devmode.begin() + std::ptrdiff_t(at + kJXStoredSize));
  DevModeZLIB zlib;
  int unpacked = 0;
  DWORD size = 0;
  BYTE* block = zlib.UnpackPrivateDevMode(area.data(), &unpacked, &size);
  if (block && unpacked) expanded.assign(block, block + size);
  return expanded;
}

// Shared base of the queue tests here. Derived fixtures override Setup to install another package
// and keep the helpers. The static helpers go through the page's context or its controls, so they
// are meant for use inside the callback given to Preferences, while the page exists. Anything
// checked after the sheet closes has to be copied out into locals first.
class ColorPageQueue : public tovtest::DocPageQueueTest {
 protected:
  // The GPD file named here decides which features the queue has, and with them what the Color
  // page shows. The derived fixtures name another GPD and keep the same INI file and DLLs.
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup()
        .User(tovtest::kAdminUser)
        .Port(u"FILE:")
        .Package(tovtest::UiCorePackage(u"Tessly Color Tester", "color_tab.gpd", "color_tab.ini",
                                        {u"tovui.dll", u"tovuires.dll"}));
  }
  // Opens the printing preferences on the Color page; `look` sees the page,
  // then OK or Cancel. `in` is the DEVMODE the sheet opens with (or none).
  LONG Preferences(const std::function<void(HWND)>& look, bool ok, std::vector<BYTE>* out = nullptr,
                   const std::vector<BYTE>* in = nullptr) {
    // The result is the code the sheet closed with, which tests compare with IDOK or IDCANCEL.
    // Pass false when the values recorded by `look` are enough, and true with `out` when the
    // resulting DEVMODE is to be checked. A DEVMODE from one call can go in as `in` of the next to
    // test reopening.
    return OpenPreferencesOn(u"Color", look, ok, out, in);
  }
  // Needs a page whose context is already set; the context's tab is taken to be the Color page's
  // object without a check.
  static CJXColorTab* Tab(HWND page) { return static_cast<CJXColorTab*>(ContextOf(page)->tab); }
  // Asks the feature engine, not the control or the working block, which option a feature has.
  // Tests use it to see that a click got as far as the engine. A failed query gives an empty
  // string.
  static std::u16string Option(HWND page, const char16_t* feature) {
    char16_t* text = nullptr;
    std::u16string out;
    if (GetCoreFeatureOption(ContextOf(page)->treeView->coreHelper(), feature, &text) == kCoreOk && text) out = text;
    // The text comes back as an array this caller has to free, after copying it. The pointer
    // starts as null and deleting null does nothing, so the failure path needs no branch of its
    // own.
    delete[] text;
    return out;
  }
  // BM_SETCHECK changes the box without telling the dialog, so the BN_CLICKED command is sent by
  // hand. The state is set first so that a handler reading the box sees the new value, as it would
  // after a real click.
  static void Click(HWND page, int id, bool checked) {
    HWND box = GetDlgItem(page, id);
    SendMessageW(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(box));
  }
  // Selects an entry by its whole text, searching from the top of the list. CB_SETCURSEL sends no
  // notification, so CBN_SELCHANGE follows by hand, after the selection is in place.
  static void Choose(HWND page, int id, const std::u16string& text) {
    HWND combo = GetDlgItem(page, id);
    const LRESULT at = SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str()));
    // A missing entry ends this helper alone: the assertion returns from Choose, and the calling
    // lambda goes on with the old selection.
    ASSERT_NE(at, CB_ERR) << std::string(text.begin(), text.end());
    SendMessageW(combo, CB_SETCURSEL, WPARAM(at), 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
  }
  void SetRestrictedUserGuid(const char16_t* guid) {
    // REG_SZ data is counted in bytes and includes the terminator. For kGuid, 38 characters, this
    // is (38 + 1) * 2 = 78.
    const DWORD bytes = DWORD((std::char_traits<char16_t>::length(guid) + 1) * sizeof(char16_t));
    ASSERT_EQ(SetPrinterDataExW(printer_, u"JXPresetRoot", u"JXRestrictedUserGuid", REG_SZ,
                                reinterpret_cast<BYTE*>(const_cast<char16_t*>(guid)), bytes),
              DWORD(ERROR_SUCCESS));
  }
  // An entry is simply a subkey under the GUID's BCM key; its name is the text the page lists, and
  // no values are written. RegCreateKeyExW also creates the missing keys along the path.
  void AddColorMatchEntries(const char16_t* guid, const std::vector<std::u16string>& names) {
    for (const std::u16string& name : names) {
      const std::u16string path = std::u16string(u"Software\\Morvane-Tessaly\\") + guid + u"\\BCM\\" + name;
      HKEY key = nullptr;
      ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                LONG(ERROR_SUCCESS));
      // Closing releases the handle only; the key stays for the page to find.
      RegCloseKey(key);
    }
  }
};

TEST_F(ColorPageQueue, GrayscaleTurnsSepiaOffClearsTheAdvancedValuesAndReachesTheDevmode) {
  // Each variable starts with the opposite of what is expected, or at least a different value. If
  // the callback never runs or stops early at an assertion, the expectations below fail instead of
  // passing on defaults. The other tests choose many of their starting values in the same way.
  bool sepiaShown = false, sepiaAfter = true, applyBefore = true, applyAfter = false;
  uint32_t gray = 0, sepia = 1, mode = 0;
  int32_t advanced = -1;
  std::u16string sepiaOption, colorOptions;
  std::vector<BYTE> devmode;
  ASSERT_EQ(Preferences(
                [&](HWND page) {
                  ASSERT_NE(ContextOf(page), nullptr);
                  // Apply belongs to the sheet, which is the parent of the page, so it is looked
                  // up there.
                  applyBefore = IsWindowEnabled(GetDlgItem(GetParent(page), ID_APPLY_NOW));
                  sepiaShown = IsWindowVisible(GetDlgItem(page, kSepia));
                  // Sepia is switched on and an advanced value set to 17 first, to give the
                  // grayscale click something to undo. Working gives access to the page's own
                  // block, so a write through the temporary object stays.
                  Click(page, kSepia, true);
                  Working(page).SetI32(F::kAdvancedValues + 8, 17);
                  Click(page, kGrayscale, true);
                  JXBlock w = Working(page);
                  gray = w.U32(F::kGrayscale);
                  sepia = w.U32(F::kSepia);
                  mode = w.U16(F::kColorMode);
                  advanced = w.I32(F::kAdvancedValues + 8);
                  sepiaAfter = SendMessageW(GetDlgItem(page, kSepia), BM_GETCHECK, 0, 0) == BST_CHECKED;
                  // The same choice is kept in three places: the working block, the check box and
                  // the feature engine. All three are read after the one click, since updating one
                  // does not prove the others followed.
                  sepiaOption = Option(page, u"JXPrintInSepia");
                  colorOptions = Option(page, u"JXColorOptions");
                  applyAfter = IsWindowEnabled(GetDlgItem(GetParent(page), ID_APPLY_NOW));
                },
                true, &devmode),
            IDOK);
  EXPECT_TRUE(sepiaShown);
  EXPECT_FALSE(applyBefore) << "nothing changed yet";
  EXPECT_TRUE(applyAfter);
  EXPECT_EQ(gray, 1u);
  EXPECT_EQ(sepia, 0u);
  EXPECT_EQ(mode, 1u);
  EXPECT_EQ(advanced, 0);
  EXPECT_FALSE(sepiaAfter);
  EXPECT_EQ(sepiaOption, u"Off");
  EXPECT_EQ(colorOptions, u"Gray");
  // The public DEVMODE has to be there in full before the cast reads a member of it.
  ASSERT_GE(devmode.size(), sizeof(DEVMODEW));
  EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(devmode.data())->dmColor, DMCOLOR_MONOCHROME);
}

// An administrator's policy that takes colour away holds on an ordinary
// queue too: the Color page opens on grayscale and the settings the sheet
// hands back print grey. The settings also keep the policy version they
// were made under, so printing with them applies the policies no second
// time.
TEST_F(ColorPageQueue, TheManagedColourPolicyAndItsVersionReachTheSettings) {
  const char16_t guid[] = u"{0A1B2C3D-0000-4000-8000-00000000C0C0}";
  SetRestrictedUserGuid(guid);
  {
    // The helper lives in its own scope, so it is destroyed before the sheet opens and reads the
    // printer's data.
    PrintPolicyHelper policies(printer_);
    ASSERT_TRUE(policies.SetPolicyDwordById(QuesDisableColor, 1));
  }
  // The number has no meaning beyond being recognisable: it is stored with the queue here and
  // looked for in the unpacked settings below.
  const DWORD version = 7;
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(ManagedPolicyName(ManagedPolicyVersion)), REG_DWORD,
                            reinterpret_cast<LPBYTE>(const_cast<DWORD*>(&version)), sizeof version),
            DWORD(ERROR_SUCCESS));
  bool boxChecked = false;
  std::vector<BYTE> devmode;
  ASSERT_EQ(Preferences(
                [&](HWND page) {
                  boxChecked = SendMessageW(GetDlgItem(page, kGrayscale), BM_GETCHECK, 0, 0) == BST_CHECKED;
                },
                true, &devmode),
            IDOK);
  EXPECT_TRUE(boxChecked);
  ASSERT_GE(devmode.size(), sizeof(DEVMODEW));
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  EXPECT_EQ(dm->dmColor, DMCOLOR_MONOCHROME);
  // Guards the subtraction that finds the private area. It is done in unsigned arithmetic and
  // would wrap round if the DEVMODE were shorter than the stored block.
  ASSERT_GT(size_t(dm->dmSize) + dm->dmDriverExtra, kJXStoredSize);
  {
    DevModeZLIB zlib;
    int ok = 0;
    DWORD size = 0;
    // The stored block is the last kJXStoredSize bytes of the DEVMODE, so its start is counted
    // back from the end, dmSize + dmDriverExtra. The unpacked block is read while the unpacker is
    // still in scope.
    BYTE* block = zlib.UnpackPrivateDevMode(devmode.data() + dm->dmSize + dm->dmDriverExtra - kJXStoredSize, &ok,
                                            &size);
    ASSERT_TRUE(ok && block);
    const JXConstBlock b(block, kJXExpandedSize);
    EXPECT_EQ(b.U32(JXOffset::PrintInGrayscale), 1u);
    EXPECT_EQ(b.U32(JXOffset::PolicyVersion), version);
  }
  // Starts as a non-null marker, so the null expected below proves that the event wrote the
  // output. Null means that no replacement DEVMODE is handed back. The input of this event is the
  // address of the DEVMODE pointer, hence `&dm` with the size of a pointer.
  DEVMODEW* adjusted = reinterpret_cast<DEVMODEW*>(0x1);
  EXPECT_EQ(DocumentEvent(printer_, nullptr, DOCUMENTEVENT_RESETDCPRE, sizeof dm, &dm, sizeof adjusted, &adjusted),
            DOCUMENTEVENT_SUCCESS);
  EXPECT_EQ(adjusted, nullptr) << "the settings were made under the store's policy version";
}

// The Color page's preview shows the sheet as the other pages draw it:
// the layout the settings hold, with the colour this page decides.
TEST_F(ColorPageQueue, ThePreviewDrawsTheSheetsLayoutWithThePagesColour) {
  PreviewSettings record{};
  ASSERT_EQ(Preferences(
                [&](HWND page) {
                  // The layout values go straight into the working block, while grayscale is set
                  // through the box. The record should combine the two sources. The numbers are
                  // all different from the zeros that `record` starts with.
                  JXBlock w = Working(page);
                  w.SetU32(JXOffset::NUpChoice, 3);
                  w.SetU32(JXOffset::NUpBorders, 1);
                  w.SetU32(JXOffset::NUpPageOrder, 2);
                  w.SetU32(JXOffset::Mirror, 1);
                  Click(page, kGrayscale, true);
                  // Called directly because writing to the block sends no message that would
                  // refresh the preview. The record is then copied, as the page is gone once
                  // Cancel closes the sheet.
                  Tab(page)->LoadPreviewState(ContextOf(page));
                  record = Tab(page)->previewRecord();
                },
                false),
            IDCANCEL);
  EXPECT_EQ(record.pagesPerSheetCode, 3);
  EXPECT_EQ(record.pageBorders, 1);
  EXPECT_EQ(record.pageOrder, 2);
  EXPECT_EQ(record.mirror, 1);
  EXPECT_EQ(record.grayscale, 1) << "from the page's own box";
  EXPECT_GT(record.documentWidth, 0);
}

TEST_F(ColorPageQueue, ColorMatchingEntriesReplaceTheHiddenThemeAndComeBackOnReopening) {
  SetRestrictedUserGuid(kGuid);
  // Created as Studio, then Proof, yet expected below as Proof, then Studio: the list follows the
  // registry's enumeration and not the order of creation.
  AddColorMatchEntries(kGuid, {u"Studio", u"Proof"});
  std::vector<std::u16string> themes;
  std::u16string option, name;
  std::vector<BYTE> devmode;
  ASSERT_EQ(Preferences(
                [&](HWND page) {
                  themes = Entries(GetDlgItem(page, kRgb));
                  Choose(page, kRgb, u"Proof");
                  // Choosing an entry leaves two traces. The engine gets the fixed option
                  // BCMManaged, which is the same for every entry, and the working block gets the
                  // entry's own name. Both are needed to tell on reopening which entry was meant.
                  option = Option(page, u"RGBColor");
                  name = Working(page).Text(F::kColorThemeName, F::kColorThemeNameUnits);
                },
                true, &devmode),
            IDOK);
  // Needed before `themes.size() - 2` is used as an index below.
  ASSERT_GE(themes.size(), 2u);
  EXPECT_EQ(std::count(themes.begin(), themes.end(), u"Color matching"), 0) << "the BCM option is hidden";
  EXPECT_EQ(std::count(themes.begin(), themes.end(), u"Managed entry"), 0) << "nor is the entry's stand-in";
  // The entries follow the themes, in the order the registry lists them.
  EXPECT_EQ(themes[themes.size() - 2], u"Proof");
  EXPECT_EQ(themes.back(), u"Studio");
  EXPECT_EQ(option, u"BCMManaged");
  EXPECT_EQ(name, u"Proof");
  // The entry's name travels in a field of its own: the PJL include file's
  // name, which the render plug-in reads, stays empty, so the job includes
  // nothing that happens to be registered under the entry's name.
  const std::vector<BYTE> settings = PrivateSettings(devmode);
  // PrivateSettings returns an empty vector when it finds or unpacks nothing, so this one check
  // also covers those failures before the block is read.
  ASSERT_EQ(settings.size(), size_t(kJXExpandedSize));
  const JXConstBlock block(settings.data(), settings.size());
  EXPECT_EQ(block.Text(JXOffset::ColorThemeName, JXOffset::ColorThemeNameUnits), u"Proof");
  EXPECT_EQ(block.Text(JXOffset::PjlIncludeFileName, JXOffset::PjlIncludeFileNameUnits), u"");
  std::u16string reopened, kept;
  // The DEVMODE goes in as the fourth argument this time, the settings the sheet opens with. The
  // selected text and the stored name are checked separately, because the name could survive in
  // the block without the list selecting it.
  Preferences(
      [&](HWND page) {
        reopened = Selected(GetDlgItem(page, kRgb));
        kept = Working(page).Text(F::kColorThemeName, F::kColorThemeNameUnits);
      },
      false, nullptr, &devmode);
  EXPECT_EQ(kept, u"Proof");
  EXPECT_EQ(reopened, u"Proof");
}

TEST_F(ColorPageQueue, ARestrictedUserValueThatIsNotAGuidNeverReachesTheKeyPath) {
  // A value that would walk to another key of the user's hive.
  const char16_t* hostile = u"..\\..\\Other\\{6F1D2C3B-4A5E-4F60-8172-93A4B5C6D7E8}";
  SetRestrictedUserGuid(hostile);
  // The entry is registered under the well-formed GUID that ends the value above. If it showed up
  // in the list, the page would have picked that GUID out of the malformed text instead of
  // refusing the whole value.
  AddColorMatchEntries(kGuid, {u"Studio"});
  std::vector<std::u16string> themes;
  Preferences([&](HWND page) { themes = Entries(GetDlgItem(page, kRgb)); }, false);
  EXPECT_EQ(std::count(themes.begin(), themes.end(), u"Studio"), 0);
}

TEST_F(ColorPageQueue, TheSystemInputColorSpaceSetsTheIcmFieldsAndEndsGrayscale) {
  DWORD method = 0, intent = 0, fields = 0;
  uint32_t gray = 1;
  bool grayEnabled = true, intentShown = false;
  ASSERT_EQ(Preferences(
                [&](HWND page) {
                  // Grayscale goes on first, so that the value 0 read later is the work of the
                  // colour space choice and not the initial state.
                  Click(page, kGrayscale, true);
                  // The colour space comes before the intent, the order in which a user meets
                  // them: the test expects the intent list to be visible once system matching is
                  // chosen.
                  Choose(page, kInputColorSpace, u"Print with system colour matching");
                  Choose(page, kIntent, u"Relative colorimetric");
                  // The pointer leads into data of the open sheet, so the members are copied into
                  // locals here and not read after closing.
                  const DEVMODEW* pub = Tab(page)->pageParam()->pPublicDM;
                  ASSERT_NE(pub, nullptr);
                  method = pub->dmICMMethod;
                  intent = pub->dmICMIntent;
                  fields = pub->dmFields;
                  gray = Working(page).U32(F::kGrayscale);
                  grayEnabled = IsWindowEnabled(GetDlgItem(page, kGrayscale));
                  intentShown = IsWindowVisible(GetDlgItem(page, kIntent));
                },
                false),
            IDCANCEL);
  EXPECT_EQ(method, DWORD(DMICMMETHOD_SYSTEM));
  EXPECT_EQ(intent, DWORD(DMICM_COLORIMETRIC));
  // In a DEVMODE the dmFields bits tell which members count. Without these two, the method and the
  // intent would be set but could be ignored by a reader.
  EXPECT_NE(fields & DM_ICMMETHOD, 0u);
  EXPECT_NE(fields & DM_ICMINTENT, 0u);
  EXPECT_EQ(gray, 0u) << "system colour matching prints in colour";
  EXPECT_FALSE(grayEnabled);
  EXPECT_TRUE(intentShown);
}

TEST_F(ColorPageQueue, AnAdministratorsGrayscaleLockDisablesTheBoxAndNamesTheLockTopic) {
  const char16_t lock[] = u"Lock";
  // `sizeof lock` counts the terminator too: five UTF-16 units, 10 bytes. The value has to be
  // stored before the sheet opens, as the page is inspected as it comes up.
  ASSERT_EQ(SetPrinterDataExW(printer_, u"DMCLockData\\Printing", u"PrintColorAsGray", REG_SZ,
                              reinterpret_cast<BYTE*>(const_cast<char16_t*>(lock)), sizeof lock),
            DWORD(ERROR_SUCCESS));
  bool enabled = true;
  int32_t locked = 0, topic = 0;
  Preferences(
      [&](HWND page) {
        enabled = IsWindowEnabled(GetDlgItem(page, kGrayscale));
        locked = Tab(page)->colorLocked;
        // The rows start zeroed, so unfilled ones carry control ID 0 and do not match the search.
        // `topic` stays 0 if the box has no row, which the expectation below would report.
        HelpTopicRow rows[CJXColorTab::kHelpRows] = {};
        Tab(page)->BuildHelpIdTable(rows, ContextOf(page));
        for (const HelpTopicRow& r : rows)
          if (r.controlId == kGrayscale) topic = r.topic;
      },
      false);
  EXPECT_FALSE(enabled);
  EXPECT_EQ(locked, 1);
  EXPECT_EQ(topic, 15147);
}

TEST_F(ColorPageQueue, OnlyTheHighestActivatedPageCommitsTheSheet) {
  bool committedWhenHighest = false, committedWhenNot = true;
  Preferences(
      [&](HWND page) {
        // PSM_APPLY does what the Apply button does and leaves the sheet open, so two commits can
        // be compared in one session. The flag describes the latest apply and has to be read
        // before the next one.
        SendMessageW(GetParent(page), PSM_APPLY, 0, 0);
        committedWhenHighest = Tab(page)->committedLastApply();
        // A number above this page's own makes it look as if a later page had been activated. The
        // second apply should then leave the commit to that page.
        ContextOf(page)->treeView->highestPageActivated = 99;
        SendMessageW(GetParent(page), PSM_APPLY, 0, 0);
        committedWhenNot = Tab(page)->committedLastApply();
      },
      false);
  EXPECT_TRUE(committedWhenHighest);
  EXPECT_FALSE(committedWhenNot);
}

// Applying the page with a constrained option selected lets the active
// quick set go: the settings are no longer that quick set's.
TEST_F(ColorPageQueue, ApplyingAConstrainedChoiceDropsTheActiveQuickSet) {
  bool marked = false, activeAfter = true;
  Preferences(
      [&](HWND page) {
        CPreSets& quickSets = ContextOf(page)->ui->preSets();
        OEMCUIPPARAM* param = ContextOf(page)->treeView->coreHelper()->GetPropertySheetParam();
        ASSERT_NE(param, nullptr);
        // Looks for the first driver option that can carry the mark; `!marked` in the condition
        // ends the loop after one.
        for (DWORD i = 0; i < param->cDrvOptItems && !marked; ++i) {
          OPTITEM& item = param->pDrvOptItems[i];
          // A name below 0x10000 is a resource ID and not a pointer to text, so such items are
          // passed over. So are items without a type and those whose selection lies outside 0 to
          // Count - 1, since Sel is used as an index into pOptParam next.
          if (reinterpret_cast<uintptr_t>(item.pName) < 0x10000 || !item.pOptType || item.Sel < 0 ||
              item.Sel >= item.pOptType->Count)
            continue;
          // Puts the constraint mark on the option that is selected now; marking another option of
          // the item would not make the current choice a constrained one.
          item.pOptType->pOptParam[item.Sel].Flags |= OPTPF_OVERLAY_WARNING_ICON;
          marked = true;
        }
        quickSets.active = true;
        SendMessageW(GetParent(page), PSM_APPLY, 0, 0);
        activeAfter = quickSets.active;
      },
      false);
  // Without a marked item the apply would have met no constraint and the result would prove
  // nothing, so this is an assertion and comes first.
  ASSERT_TRUE(marked);
  EXPECT_FALSE(activeAfter);
}

TEST_F(ColorPageQueue, TheLaunchMessageStartsOnlyALineThePageQueued) {
  // The queued program is missing: its start reports that, once.
  Script("msgbox text~\"missing-tool\" : answer 1");
  size_t before = 0, afterForeign = 0, afterOwn = 1;
  Preferences(
      [&](HWND page) {
        // Queuing returns an ID, and the launch message has to carry that ID in its LPARAM. The
        // count goes 1 after queuing, 1 after the foreign value, 0 after the right ID.
        const LPARAM id = Tab(page)->QueueCommandLine(u"C:\\Windows\\System32\\missing-tool.exe");
        before = Tab(page)->queuedCommandCount();
        // Text handed in by the sender is an unknown id, not a command line.
        static const char16_t foreign[] = u"cmd.exe /c del *";
        SendMessageW(page, kPageLaunchCommandMessage, 0, reinterpret_cast<LPARAM>(foreign));
        afterForeign = Tab(page)->queuedCommandCount();
        // The line leaves the queue although its program cannot be found; the failed start shows
        // up as the scripted message box.
        SendMessageW(page, kPageLaunchCommandMessage, 0, id);
        afterOwn = Tab(page)->queuedCommandCount();
      },
      false);
  EXPECT_EQ(before, 1u);
  EXPECT_EQ(afterForeign, 1u);
  EXPECT_EQ(afterOwn, 0u);
}

// Runs without a queue or a window: the dialog procedure is called directly with a null handle,
// for which no context can be found.
TEST(ColorPagePattern, MessagesWithoutAContextFailWithInvalidData) {
  for (UINT message : {UINT(WM_COMMAND), UINT(WM_NOTIFY), UINT(WM_HELP), UINT(WM_PAINT)}) {
    // Cleared in every round, or the code left by the previous message would satisfy the check for
    // this one.
    SetLastError(0);
    EXPECT_EQ(CJXColorTab::DialogProc(nullptr, message, 0, 0), FALSE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA)) << message;
  }
  // A property page gets its PROPSHEETPAGE in the LPARAM of WM_INITDIALOG, and the context travels
  // in that structure's own lParam. Here the structure exists but its lParam is zero, a different
  // way of having no context from the messages above.
  PROPSHEETPAGEW sheetPage{};
  sheetPage.lParam = 0;
  SetLastError(0);
  EXPECT_EQ(CJXColorTab::DialogProc(nullptr, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&sheetPage)), FALSE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
}

// Hexadecimal digits may be upper or lower case, but the braces, the hyphens and the length are
// fixed. The refused cases drop the braces, add text after the closing one, put a backslash where
// a hyphen belongs, use G as a digit, or are empty.
TEST(ColorMatchEntries, OnlyARegistryGuidIsAccepted) {
  struct Case {
    const char16_t* text;
    bool guid;
  } cases[] = {{u"{6F1D2C3B-4A5E-4F60-8172-93A4B5C6D7E8}", true},
               {u"{6f1d2c3b-4a5e-4f60-8172-93a4b5c6d7e8}", true},
               {u"6F1D2C3B-4A5E-4F60-8172-93A4B5C6D7E8", false},
               {u"{6F1D2C3B-4A5E-4F60-8172-93A4B5C6D7E8}\\..", false},
               {u"{6F1D2C3B\\4A5E-4F60-8172-93A4B5C6D7E8}", false},
               {u"{6F1D2C3G-4A5E-4F60-8172-93A4B5C6D7E8}", false},
               {u"", false}};
  for (const Case& c : cases) EXPECT_EQ(IsGuidText(c.text), c.guid) << std::string(c.text, c.text + 5);
}

// The rows bear out a step of size / 8, held between 4 and 1024. From 100 it is 12, giving 112;
// from 8 it would be 1 and becomes 4, giving 12; from 10000 it would be 1250 and becomes 1024,
// giving 11024. An empty array gets exactly the size asked for.
TEST(SVectorGrowth, FollowsTheEighthOfTheSizeStep) {
  struct Step {
    int32_t from, to, capacity;
  };
  // Each row starts from an array whose size and capacity are `from`.
  const Step steps[] = {{0, 1, 1}, {1, 2, 5}, {100, 101, 112}, {10000, 10001, 11024}, {8, 9, 12}};
  for (const Step& s : steps) {
    SVector v;
    // Size 0 is left as a new array, and any other start is reached in one call, which allocates
    // exactly. The assertion after it makes sure the growth step is measured from a full array.
    if (s.from) v.SetSize(s.from);
    ASSERT_EQ(v.capacity(), s.from);
    v.SetSize(s.to);
    EXPECT_EQ(v.size(), s.to);
    EXPECT_EQ(v.capacity(), s.capacity) << s.from << " -> " << s.to;
  }
}

TEST(SVectorGrowth, ShrinkKeepsStorageRegrowZeroesAndZeroFrees) {
  SVector v;
  v.SetSize(10);
  // Non-zero contents make stale data visible. After shrinking to 3 and growing to 6 within the
  // same storage, element 2 must still hold its 3, while element 3, which held 4, must read 0.
  for (int32_t i = 0; i < 10; ++i) v[i] = i + 1;
  v.SetSize(3);
  EXPECT_EQ(v.capacity(), 10);
  v.SetSize(6);
  EXPECT_EQ(v[2], 3);
  EXPECT_EQ(v[3], 0);
  EXPECT_EQ(v[5], 0);
  v.SetSize(0);
  EXPECT_EQ(v.data(), nullptr);
  EXPECT_EQ(v.capacity(), 0);
  // After the release the array counts as empty again, so it gets exactly 7 and not a capacity
  // with a growth step added.
  v.SetSize(7);
  EXPECT_EQ(v.capacity(), 7);
  SVector copy;
  copy.Copy(v);
  EXPECT_EQ(copy.size(), 7);
  // Copying an array onto itself has to succeed.
  EXPECT_TRUE(copy.Copy(copy));
}

}  // namespace

namespace {

// Inherits the helpers and replaces the package alone, so the page comes up with the simplified
// template.
class SimplifiedColorPageQueue : public ColorPageQueue {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup()
        .User(tovtest::kAdminUser)
        .Port(u"FILE:")
        .Package(tovtest::UiCorePackage(u"Tessly Color Tester S", "color_tab_simplified.gpd", "color_tab.ini",
                                        {u"tovui.dll", u"tovuires.dll"}));
  }
};

TEST_F(SimplifiedColorPageQueue, TheSimplifiedTemplateRunsWithoutTheStandardControls) {
  bool simplified = false, monoAbsent = false, comboEnabledGray = false, comboEnabledColor = true;
  uint32_t grayAfterColor = 1;
  std::vector<BYTE> devmode;
  ASSERT_EQ(Preferences(
                [&](HWND page) {
                  ASSERT_NE(ContextOf(page), nullptr);
                  simplified = Tab(page)->simplified();
                  // Absence is checked in two ways: the dialog has no such control, and the tab's
                  // own lookup returns null for another one.
                  monoAbsent = GetDlgItem(page, kMono) == nullptr && Tab(page)->control(kAuto) == nullptr;
                  Click(page, kGrayscale, true);
                  comboEnabledGray = IsWindowEnabled(GetDlgItem(page, kGrayscaleCombo));
                  // The list of grayscale kinds is usable while grayscale is on and disabled once
                  // colour is chosen, so its state is read after each of the two clicks.
                  Click(page, kPrintInColor, true);
                  comboEnabledColor = IsWindowEnabled(GetDlgItem(page, kGrayscaleCombo));
                  grayAfterColor = Working(page).U32(F::kGrayscale);
                  // Controls of the standard template are absent: their
                  // commands do nothing.
                  SendMessageW(page, WM_COMMAND, MAKEWPARAM(kAuto, BN_CLICKED), 0);
                  // Sent after the results have been recorded. That they had no effect shows in
                  // the sheet still closing with IDOK and handing back a colour DEVMODE.
                  SendMessageW(page, WM_COMMAND, MAKEWPARAM(kCmyk, CBN_SELCHANGE), 0);
                },
                true, &devmode),
            IDOK);
  EXPECT_TRUE(simplified);
  EXPECT_TRUE(monoAbsent);
  EXPECT_TRUE(comboEnabledGray);
  EXPECT_FALSE(comboEnabledColor);
  EXPECT_EQ(grayAfterColor, 0u);
  ASSERT_GE(devmode.size(), sizeof(DEVMODEW));
  EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(devmode.data())->dmColor, DMCOLOR_COLOR);
}

}  // namespace

namespace {

// Builds one node for the option tree. The copies write no terminator, and the keyword is cut at
// 79 units. The caller passes the node on to AppendTintoraOptionNode and does not delete it.
TintoraOptionNode* Node(int32_t level, const std::u16string& name, const char16_t* automatic = u"") {
  auto* n = new TintoraOptionNode();
  n->level = level;
  std::char_traits<char16_t>::copy(n->keywordName, name.c_str(), std::min<size_t>(name.size(), 79));
  std::char_traits<char16_t>::copy(n->automaticChoice, automatic, std::char_traits<char16_t>::length(automatic));
  return n;
}

TEST_F(ColorPageQueue, ManualTintoraChoicesReachTheirTreeItems) {
  int32_t tintora = -1, sharpness = -1, automaticAfter = -1;
  bool automaticBefore = false;
  Preferences(
      [&](HWND page) {
        CJXTreeView* tree = ContextOf(page)->treeView;
        // The tree is given as a flat run in which the level makes the nesting: 1 for a group, 2
        // for an option, 3 for its values. The order of the calls therefore matters, as a value
        // belongs to the option before it. Normal becomes value 0 of Sharpness and High value 1.
        tree->AppendTintoraOptionNode(Node(1, u"Edges"));
        TintoraOptionNode* option = Node(2, u"Sharpness", u"Normal");
        tree->AppendTintoraOptionNode(option);
        tree->AppendTintoraOptionNode(Node(3, u"Normal"));
        tree->AppendTintoraOptionNode(Node(3, u"High"));
        CJXColorTab* tab = Tab(page);
        // Establishes the automatic state first; the option then stands on Normal, its automatic
        // choice. Setting chosenIndex to 1 afterwards departs from it, which turns the whole
        // feature to manual when the selections are written.
        tab->SelectAutomaticTintoraOptions(ContextOf(page));
        automaticBefore = tab->IsTintoraAutomatic(ContextOf(page));
        option->chosenIndex = 1;
        tab->WriteTintoraSelections(ContextOf(page));
        OPTITEM* item = nullptr;
        IJXCoreUIHelper* core = tree->coreHelper();
        if (core->GetFeatureItem(u"JXTintora", &item, -1, 0) == kCoreOk && item) tintora = item->Sel;
        // The item's keyword joins the group's and the option's names. Its selection counts three
        // leading options before the values, so value 1 appears as 3 + 1 = 4.
        if (core->GetFeatureItem(u"JXTintora_Edges_Sharpness", &item, -1, 0) == kCoreOk && item) sharpness = item->Sel;
        Click(page, kAuto, true);
        automaticAfter = option->chosenIndex;
      },
      false);
  EXPECT_TRUE(automaticBefore);
  EXPECT_EQ(tintora, 1) << "manual";
  EXPECT_EQ(sharpness, 4) << "the chosen value after the three leading options";
  EXPECT_EQ(automaticAfter, 0) << "Automatic picks the option's automatic value again";
}

}  // namespace

namespace {

// A control's rectangle relative to the page, as it stands now.
RECT PageRect(HWND page, int id) {
  // GetWindowRect answers in screen coordinates, also for a hidden control. Mapping from the null
  // window to the page converts both corners at once, as a RECT is laid out as two points.
  RECT r{};
  GetWindowRect(GetDlgItem(page, id), &r);
  MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
  return r;
}
int Height(const RECT& r) { return r.bottom - r.top; }

TEST_F(ColorPageQueue, GrayscaleQualityRadiosStackBelowTheGrayscaleBox) {
  // The queue has the Tintora feature: the radios start from the box's own
  // template place, each keeping its size.
  RECT box{}, high{}, black{}, highNow{}, blackNow{};
  ASSERT_EQ(Preferences(
                [&](HWND page) {
                  // templateRect gives the place a control had in the template, PageRect the place
                  // it has now. Comparing the two shows what the layout moved.
                  box = Tab(page)->templateRect(kGrayscale);
                  high = Tab(page)->templateRect(kHighQuality);
                  black = Tab(page)->templateRect(kBlackOnly);
                  highNow = PageRect(page, kHighQuality);
                  blackNow = PageRect(page, kBlackOnly);
                },
                false),
            IDCANCEL);
  // The gaps are 9 below the box and 6 between the radios. With a box at top 20 and all heights
  // 10, the first radio stands at 20 + 10 + 9 = 39 and the second at 39 + 10 + 6 = 55.
  EXPECT_EQ(highNow.top, box.top + Height(box) + 9);
  EXPECT_EQ(highNow.left, high.left);
  EXPECT_EQ(Height(highNow), Height(high));
  EXPECT_EQ(blackNow.top, highNow.top + Height(high) + 6);
  EXPECT_EQ(Height(blackNow), Height(black));
}

TEST_F(ColorPageQueue, TheInkChoiceAndTheColourFlagAreKeptByTheEngine) {
  int32_t index = -2, colorOn = -1, grayColorOn = -1;
  ASSERT_EQ(Preferences(
                [&](HWND page) {
                  Choose(page, kCmyk, u"Coated");
                  index = ContextOf(page)->treeView->colorInkIndex;
                  colorOn = ContextOf(page)->treeView->colorInkColorOn;
                  Click(page, kGrayscale, true);
                  // Recorded by a direct call after the switch to grayscale, so that the colour
                  // flag is taken again in the new state and goes from 1 to 0.
                  Tab(page)->RecordColorInkChoice(ContextOf(page));
                  grayColorOn = ContextOf(page)->treeView->colorInkColorOn;
                },
                false),
            IDCANCEL);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(colorOn, 1);
  EXPECT_EQ(grayColorOn, 0);
}

TEST_F(SimplifiedColorPageQueue, BorderlessPhotoOffersOnlyHighQualityGrayscale) {
  std::vector<std::u16string> before, after;
  std::u16string shown, option;
  ASSERT_EQ(Preferences(
                [&](HWND page) {
                  IJXCoreUIHelper* core = ContextOf(page)->treeView->coreHelper();
                  HWND combo = GetDlgItem(page, kGrayscaleCombo);
                  before = Entries(combo);
                  // Black-only is selected first because it is the choice that borderless photo
                  // rules out. The page then has to move the selection as well as shorten the
                  // list.
                  SelectCoreFeatureOption(core, u"JXPrintInGrayScale", u"BlackOnly", 1);
                  SelectCoreFeatureOption(core, u"JXBorderLessPhoto", u"TRUE", 1);
                  // The options above were set in the engine and not through the page's controls,
                  // so the page's rule is applied by a direct call. Afterwards the list and the
                  // engine must agree on high quality.
                  Tab(page)->ApplyBorderlessPhotoGrayscale(ContextOf(page));
                  after = Entries(combo);
                  shown = Selected(combo);
                  option = Option(page, u"JXPrintInGrayScale");
                },
                false),
            IDCANCEL);
  ASSERT_EQ(before.size(), 2u);
  EXPECT_EQ(std::count(after.begin(), after.end(), u"Black Only Grayscale"), 0);
  EXPECT_EQ(after.size(), before.size() - 1);
  EXPECT_EQ(shown, u"High Quality Grayscale");
  EXPECT_EQ(option, u"HighQuality");
}

TEST_F(SimplifiedColorPageQueue, ColorManagementControlsStackBelowTheSepiaBox) {
  RECT combo{}, sepia{}, label{}, space{}, intentLabel{}, intent{};
  bool services = true;
  ASSERT_EQ(Preferences(
                [&](HWND page) {
                  combo = PageRect(page, kGrayscaleCombo);
                  sepia = PageRect(page, kSepia);
                  label = PageRect(page, kColorManagementLabel);
                  space = PageRect(page, kInputColorSpace);
                  intentLabel = PageRect(page, kIntentLabel);
                  intent = PageRect(page, kIntent);
                  services = IsWindowVisible(GetDlgItem(page, kPrinterServices));
                },
                false),
            IDCANCEL);
  // Each control is placed from the one above it, so a change in one height carries down the whole
  // column. The sepia box is measured from the top of the combo box, the others from the bottom of
  // their predecessor.
  EXPECT_EQ(sepia.top, combo.top + 32);
  EXPECT_EQ(label.top, sepia.bottom + 24);
  EXPECT_EQ(space.top, label.bottom + 4);
  EXPECT_EQ(intentLabel.top, space.bottom + 4);
  EXPECT_EQ(intent.top, intentLabel.bottom + 4);
  EXPECT_FALSE(services) << "no toolbox is registered for the queue";
}

TEST_F(SimplifiedColorPageQueue, FactoryDefaultsRefillTheGrayscaleListAfterConfirmation) {
  // The refusal is tried first and the confirmation second, each in a sheet of its own that closes
  // with Cancel. The script numbers follow the button IDs: 1 is IDOK, 2 is IDCANCEL. It is set
  // before the sheet opens, so the answer is ready when the command raises the message box.
  for (int answer : {IDCANCEL, IDOK}) {
    Script(answer == IDOK ? "msgbox : answer 1" : "msgbox : answer 2");
    int count = 0;
    LRESULT sel = -2;
    bool enabled = true, enabledBefore = false;
    std::u16string option;
    ASSERT_EQ(Preferences(
                  [&](HWND page) {
                    HWND combo = GetDlgItem(page, kGrayscaleCombo);
                    Click(page, kGrayscale, true);
                    // Taken after grayscale has been switched on, as the state that a refused
                    // reset must leave alone.
                    enabledBefore = IsWindowEnabled(combo);
                    SendMessageW(page, WM_COMMAND, MAKEWPARAM(kFactoryDefaults, BN_CLICKED),
                                 reinterpret_cast<LPARAM>(GetDlgItem(page, kFactoryDefaults)));
                    count = int(SendMessageW(combo, CB_GETCOUNT, 0, 0));
                    sel = SendMessageW(combo, CB_GETCURSEL, 0, 0);
                    enabled = IsWindowEnabled(combo);
                    option = Option(page, u"JXPrintInGrayScale");
                  },
                  false),
              IDCANCEL);
    if (answer == IDCANCEL) {
      EXPECT_EQ(enabled, enabledBefore) << "nothing happens without confirmation";
      continue;
    }
    // Three options, "Off" not listed: the first entry, high quality.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(sel, 0);
    // The expected state is derived from the option the defaults brought, so the test holds
    // whether they turn grayscale on or off: the list is usable exactly when one of the two
    // grayscale kinds is set.
    EXPECT_EQ(enabled, option == u"BlackOnly" || option == u"HighQuality");
  }
}

// The queue without the Tintora features, whose grayscale choice is colour
// or black and white.
class PlainColorPageQueue : public ColorPageQueue {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup()
        .User(tovtest::kAdminUser)
        .Port(u"FILE:")
        .Package(tovtest::UiCorePackage(u"Tessly Color Tester P", "color_tab_plain.gpd", "color_tab.ini",
                                        {u"tovui.dll", u"tovuires.dll"}));
  }
};

TEST_F(PlainColorPageQueue, WithoutTintoraTheBoxTakesTheAutomaticPlaceAndTheRadiosFollow) {
  RECT autoPlace{}, box{}, boxNow{}, mono{}, monoNow{}, colorNow{}, icon{}, grays{};
  bool boxShown = true, monoShown = false, iconShown = false, autoShown = true;
  ASSERT_EQ(Preferences(
                [&](HWND page) {
                  // The template places are recorded for comparison with the moved controls;
                  // Automatic's matters although that control is hidden on this queue.
                  autoPlace = Tab(page)->templateRect(kAuto);
                  box = Tab(page)->templateRect(kGrayscale);
                  mono = Tab(page)->templateRect(kMono);
                  boxNow = PageRect(page, kGrayscale);
                  monoNow = PageRect(page, kMono);
                  colorNow = PageRect(page, kColor);
                  icon = PageRect(page, kMonoIcon);
                  grays = PageRect(page, kNeutralGrays);
                  boxShown = IsWindowVisible(GetDlgItem(page, kGrayscale));
                  monoShown = IsWindowVisible(GetDlgItem(page, kMono));
                  iconShown = IsWindowVisible(GetDlgItem(page, kMonoIcon));
                  autoShown = IsWindowVisible(GetDlgItem(page, kAuto));
                },
                false),
            IDCANCEL);
  EXPECT_FALSE(autoShown);
  // The box moves up to Automatic's top but keeps its own left edge. It is then hidden, yet its
  // new place still serves as the start for the controls below it.
  EXPECT_EQ(boxNow.top, autoPlace.top);
  EXPECT_EQ(boxNow.left, box.left);
  // The colour and black-and-white pair replaces the box, with its icons.
  EXPECT_FALSE(boxShown);
  EXPECT_TRUE(monoShown);
  EXPECT_TRUE(iconShown);
  // With Automatic at top 10 and a box height of 10, the pair stands at 10 + 10 + 9 = 29 and the
  // icon, 8 higher, at 21. The neutral grays control is counted from the box's template place
  // instead, so it does not move up with the pair.
  EXPECT_EQ(monoNow.top, autoPlace.top + Height(box) + 9);
  EXPECT_EQ(colorNow.top, monoNow.top);
  EXPECT_EQ(icon.left, monoNow.left - 32);
  EXPECT_EQ(icon.top, monoNow.top - 8);
  EXPECT_EQ(grays.top, box.top + Height(mono) + 9);
}


// Installs a package whose page offers the ink settings button and whose engine knows the DryTime
// feature, both of which the test below relies on.
class InkColorPageQueue : public ColorPageQueue {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup()
        .User(tovtest::kAdminUser)
        .Port(u"FILE:")
        .Package(tovtest::UiCorePackage(u"Tessly Color Tester", "color_ink.gpd", "color_tab.ini",
                                        {u"tovui.dll", u"tovuires.dll"}));
  }
};

// Only the ink settings change: the page reports the change, so Apply is
// offered, and the feature engine holds the new dry time.
TEST_F(InkColorPageQueue, AnInkOnlyChangeOffersApply) {
  bool applyBefore = true, applyAfter = false, changed = false;
  Preferences(
      [&](HWND page) {
        ASSERT_NE(page, nullptr);
        HWND apply = GetDlgItem(GetParent(page), ID_APPLY_NOW);
        ASSERT_NE(apply, nullptr);
        applyBefore = IsWindowEnabled(apply) != FALSE;
        // A device without Huelight, so that its state decided on the page
        // does not count as the change.
        Working(page).SetI32(F::kHuelight, -1);
        // A check before any ink change: with nothing touched the page must report no change and
        // Apply must stay off. Otherwise a later true could have come from something else.
        EXPECT_FALSE(Tab(page)->UpdateChangedState(page, ContextOf(page))) << "nothing changed yet";
        EXPECT_FALSE(IsWindowEnabled(apply));
        HWND button = GetDlgItem(page, kInkSettings);
        ASSERT_TRUE(button && IsWindowVisible(button) && IsWindowEnabled(button));
        // The hook has to be in place before the button is pressed. The command runs the ink
        // dialog modally, so SendMessageW does not return until the dialog has closed, and the
        // hook is what operates it meanwhile.
        platform::SetModalDialogHook([&](HWND dialog) {
          platform::SetModalDialogHook(nullptr);
          // Dragging to position 2 is what should appear in the engine as option DT2, checked once
          // the dialog has been accepted with IDOK.
          EXPECT_TRUE(platform::UserDragTrackbar(GetDlgItem(dialog, CJXInkSettingsDlg::kDryTime), 2));
          SendMessageW(dialog, WM_COMMAND, IDOK, 0);
        });
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(kInkSettings, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        // Read before UpdateChangedState is called again, so it shows that the ink command itself
        // enabled Apply.
        applyAfter = IsWindowEnabled(apply) != FALSE;
        changed = Tab(page)->UpdateChangedState(page, ContextOf(page));
        EXPECT_EQ(Option(page, u"DryTime"), u"DT2");
      },
      true);
  EXPECT_FALSE(applyBefore);
  EXPECT_TRUE(applyAfter) << "the ink change is a change of the page";
  EXPECT_TRUE(changed);
}

}  // namespace

}  // namespace color_tab_test
