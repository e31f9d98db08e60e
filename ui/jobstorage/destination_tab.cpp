// The Job Storage page and its control helper: the page's messages, the
// layouts of the retention modes and of the secure-mode choice, the checks
// when the page is left or applied, and the comparison with the applied
// settings. Every value follows JobStorageRules.
#include "ui/jobstorage/destination_tab.h"

#include <algorithm>
#include <cstring>

#include "bidi/printer_handle_utils.h"
#include "foundation/jx_dialog_utility.h"
#include "foundation/core_ui_helper.h"
#include "foundation/driver_files.h"
#include "foundation/html_help.h"
#include "foundation/jx_common.h"
#include "foundation/job_names.h"
#include "foundation/page_banners.h"
#include "foundation/process_markers.h"
#include "foundation/user_printer_settings.h"
#include "foundation/vorla_app_flags.h"
#include "platform/text.h"
#include "settings/models/emf_despooling.h"
#include "settings/preconfig/print_policy.h"
#include "settings/tickets/jct_capabilities.h"
#include "ui/core/about_tab.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/settings_fields.h"
#include "ui/shortcuts/pre_sets.h"
#include "win32/prsht.h"
#include "win32/system.h"
#include "win32/user.h"
#include "win32/user_desktop.h"

using std::u16string;
using namespace jobstorage_ids;
using namespace JobStorageRules;
namespace O = JXOffset;

namespace {

// The width of the help file path the sheet's settings keep.
constexpr size_t kHelpFileUnits = 256;
// The page's title string, which the settings keep as the page left last.
constexpr LONG kJobStorageTitleId = 173;

// The per-user job counter, which the print-time numbering keeps as decimal
// text; 0 when it is missing. Only read: a value created here would not be
// text, and the numbering would no longer find its counter.
DWORD StoredJobCount(HANDLE printer) {
  // Any failure, from a null printer to a value that isn't REG_SZ, ends in 0, so the caller can't
  // tell a missing counter from one that stands at 0.
  HKEY key = printer ? OpenUserPrinterKey(printer, false, nullptr, nullptr) : nullptr;
  if (!key) return 0;
  char16_t text[64] = {};
  // The size given to the query leaves out the last unit of the zeroed buffer, so text stored
  // without a terminator still ends in a zero and the digit loop below stops inside the array.
  DWORD type = 0, size = sizeof text - sizeof(char16_t);
  const bool read = RegQueryValueExW(key, u"iJobCount", nullptr, &type, reinterpret_cast<BYTE*>(text), &size) ==
                        ERROR_SUCCESS &&
                    type == REG_SZ;
  RegCloseKey(key);
  DWORD count = 0;
  // Parsing stops at the first character that isn't a digit, or once the count reaches 100000,
  // which keeps the DWORD from overflowing. The text "1234567" runs through 1, 12 and so on to
  // 12345, takes one more digit and ends as 123456. The largest result is 999999.
  for (size_t i = 0; read && text[i] >= u'0' && text[i] <= u'9' && count < 100000; ++i)
    count = count * 10 + DWORD(text[i] - u'0');
  return count;
}

// Hides and disables in one step, because a control that is hidden but still enabled can answer
// its keyboard mnemonic. A control id the window lacks is skipped, so callers can pass ids that
// not every dialog has.
void ShowEnable(HWND window, int id, bool on) {
  if (HWND c = GetDlgItem(window, id)) {
    ShowWindow(c, on ? SW_SHOW : SW_HIDE);
    EnableWindow(c, on ? TRUE : FALSE);
  }
}
void Enable(HWND window, int id, bool on) {
  if (HWND c = GetDlgItem(window, id)) EnableWindow(c, on ? TRUE : FALSE);
}
// Changes visibility alone and leaves the enabled state as it was. It suits icons and static text;
// for an edit or a button that must also stop taking input, use ShowEnable.
void Show(HWND window, int id, bool on) {
  if (HWND c = GetDlgItem(window, id)) ShowWindow(c, on ? SW_SHOW : SW_HIDE);
}
bool Checked(HWND window, int id) { return IsDlgButtonChecked(window, id) == BST_CHECKED; }
void Check(HWND window, int id, bool on) { CheckDlgButton(window, id, on ? BST_CHECKED : BST_UNCHECKED); }
// Returns at most 257 characters, since the buffer holds 258 units with the terminator. A missing
// control gives an empty string, the same as an empty edit.
u16string EditText(HWND window, int id) {
  char16_t text[258] = {};
  GetDlgItemTextW(window, id, text, 258);
  return text;
}
bool StoredMode(DWORD mode) { return mode == kModePrivateJob || mode == kModeStoredJob; }
// Relies on the mode buttons having consecutive ids from kOff in the order of the mode numbers, so
// that id minus kOff is the mode. With no button checked the answer is kModeOff.
DWORD CheckedMode(HWND window) {
  for (int m = 0; m < kModeCount; ++m)
    if (Checked(window, kOff + m)) return DWORD(m);
  return kModeOff;
}
// Reads a DWORD from the printer's cached device data. A failed or too short read gives 0; a
// caller that must tell this from a stored 0 passes the read pointer.
DWORD BidiDword(HANDLE printer, const char16_t* name, bool* read = nullptr) {
  BYTE* data = nullptr;
  DWORD size = 0, type = 0, value = 0;
  const bool ok = CJXUtility::ReadBidiCacheValue(printer, name, &data, &size, &type) && data && size >= 4;
  if (ok) std::memcpy(&value, data, 4);
  // The buffer belongs to this function once the call returns, and it is released whether or not
  // its content was usable.
  delete[] data;
  if (read) *read = ok;
  return value;
}
// The accepted types are 2, 3, 6 and 7. The 0 that BidiDword returns for a failed read isn't among
// them, so an unreadable device counts as one without passwords.
bool PasswordDevice(DWORD type) { return type == 2 || type == 3 || type == 6 || type == 7; }
bool Same(const u16string& a, const char16_t* b) { return platform::EqualsNoCase(a, b); }

// The text source of the secure-mode list: the helper that fills it.
thread_local CJXUtility* g_listStrings = nullptr;
// A plain function, because SecureListInput takes its text source as a function pointer and no
// object comes with it. The helper is reached through g_listStrings, so outside the span in which
// FillSecureModeList sets that pointer, or for id 0, the fallback is the answer.
u16string ListText(UINT id, const char16_t* fallback) {
  char16_t text[256] = {};
  if (g_listStrings && id && LoadStringForUILanguage(g_listStrings->resourceModule(), id, text, 255) > 0) return text;
  return fallback ? fallback : u"";
}

// Takes a copy of the list as it stands, value and text in order, so that the combo can be emptied
// and refilled from it afterwards.
std::vector<SecureEntry> ListEntries(HWND combo) {
  std::vector<SecureEntry> out;
  const int count = int(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char16_t text[256] = {};
    SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    out.push_back({DWORD(SendMessageW(combo, CB_GETITEMDATA, WPARAM(i), 0)), text});
  }
  return out;
}

// The row with control id 0 ends the table, and PageProc counts rows up to it. New rows go before
// it, and no real row may use id 0.
const HelpTopicRow kHelpTable[] = {
    {319, 15125}, {320, 15124}, {321, 15126}, {322, 15127}, {323, 15128}, {330, 15253}, {332, 15214},
    {334, 15217}, {336, 15410}, {478, 15213}, {479, 15214}, {480, 15216}, {481, 15217}, {487, 15219},
    {486, -1},    {482, -1},    {484, -1},    {486, -1},    {488, -1},    {315, -1},    {513, -1},
    {338, -1},    {344, -1},    {346, -1},    {342, -1},    {409, 15054}, {485, 15208}, {489, 15209},
    {490, 15210}, {483, -1},    {705, 15467}, {704, 15467}, {111, -1},    {886, -1},    {0xFFFF, -1},
    {677, -1},    {2006, 15410}, {0, 0}};

}  // namespace

// ---- the helper ----

CJobRetOptDlg::CJobRetOptDlg() = default;
CJobRetOptDlg::~CJobRetOptDlg() = default;

// A failed load and an empty resource string both lead to the fallback, and a null fallback
// becomes an empty string. Strings longer than 255 characters don't fit the buffer.
u16string CJobRetOptDlg::Text(UINT id, const char16_t* fallback) {
  char16_t text[256] = {};
  if (LoadStringForUILanguage(resourceModule(), id, text, 255) > 0) return text;
  return fallback ? fallback : u"";
}

const HelpTopicRow* CJobRetOptDlg::GetHelpTable() { return kHelpTable; }

// The assignment replaces the whole list before the loop appends to it, so a second call doesn't
// make the list grow.
void CJobRetOptDlg::InitHelpPages() {
  helpPages_ = {{319, u"1_1_2_1_332.html"}, {320, u"1_1_2_1_334.html"}, {321, u"1_1_2_1_333.html"},
                {322, u"1_1_2_1_335.html"}, {323, u"1_1_2_1_336.html"}, {330, u"1_1_2_1_331.html"},
                {332, u"1_1_2_1_96.html"},  {334, u"1_1_2_1_99.html"},  {336, u"1_1_2_1_66.html"},
                {478, u"1_1_2_1_94.html"},  {479, u"1_1_2_1_95.html"},  {480, u"1_1_2_1_97.html"},
                {481, u"1_1_2_1_98.html"},  {487, u"1_1_2_1_100.html"}, {409, u"1_1_2_1_168.html"},
                {485, u"1_1_2_1_163.html"}, {489, u"1_1_2_1_164.html"}, {490, u"1_1_2_1_165.html"},
                {705, u"1_1_2_1_337.html"}, {704, u"1_1_2_1_337.html"}};
  // These controls have no page of their own. HelpPage gives an empty string for them, the same as
  // for an id that isn't listed.
  for (int id : {486, 482, 484, 486, 488, 315, 513, 338, 344, 346, 342, 483, 111, 886, 0xFFFF, 677})
    helpPages_.emplace_back(id, u16string());
}

// The first match wins. The result is a reference, either into helpPages_ or to the static empty
// string, so one that is kept across another InitHelpPages call would dangle.
const u16string& CJobRetOptDlg::HelpPage(int id) const {
  static const u16string kNone;
  for (const auto& [cid, page] : helpPages_)
    if (cid == id) return page;
  return kNone;
}

// Picks the string id of the explanation from the mode and the secure-mode entry together. For the
// two stored modes the ids are offsets from a base: a private job with a PIN gives 7510 + 1 =
// 7511, a stored job with a key provider gives 7513 + 2 = 7515. The smart-card ids are fixed and
// don't use the base.
UINT CJobRetOptDlg::ExplanationOf(DWORD mode, DWORD value) {
  switch (mode) {
    case kModeOff: return value == kSecureNormalJobs ? 7861 : value == kSecureSmartCardOff ? 7868 : 175;
    case kModeProofAndHold: return 176;
    case kModeQuickCopy: return 178;
    case kModePrivateJob:
    case kModeStoredJob: {
      const UINT base = mode == kModePrivateJob ? 7510 : 7513;
      if (value == kSecurePin) return base + 1;
      if (value == kSecurePasswordProvider || value == kSecureNumericProvider) return base + 2;
      if (value == kSecureSmartCardPrivate) return 7869;
      if (value == kSecureSmartCardStored) return 7870;
      return base;
    }
    default: return 175;
  }
}

// Tells whether the driver runs inside Explorer, which is where the password edits are offered.
// Without the app flags the answer is no.
bool CJobRetOptDlg::IsHostExplorer() {
  CVorlaAppFlags* flags = GetAppFlags();
  return flags && Same(platform::FromUtf8(flags->hostBaseName), u"Explorer.EXE");
}

// Wider than IsHostExplorer: rundll32 and mmc count as well. It decides on the certificate choice,
// not on the password edits.
bool CJobRetOptDlg::IsHostEditor() {
  CVorlaAppFlags* flags = GetAppFlags();
  if (!flags) return false;
  const u16string host = platform::FromUtf8(flags->hostBaseName);
  return Same(host, u"Explorer.EXE") || Same(host, u"rundll32.exe") || Same(host, u"mmc.exe");
}

// The choice needs both an editing host and the right to change the printer. The given handle is
// tried first; if it can't write, the printer is opened again with full access, and success alone
// is the answer, so that second handle is closed at once.
bool CJobRetOptDlg::MayOfferUntrustedCertificates(HANDLE printer) {
  if (!IsHostEditor() || !printer) return false;
  if (CanWritePrinterData(printer)) return true;
  HANDLE full = ReopenPrinterWithAccess(printer, PRINTER_ALL_ACCESS);
  if (!full) return false;
  ClosePrinter(full);
  return true;
}

// The ready flag is cleared first, so after an empty descriptor list or a factory that creates
// nothing, providers() returns an empty list, even if an earlier call had succeeded.
bool CJobRetOptDlg::LoadKeyProviders(const std::vector<u16string>& descriptors) {
  providersReady_ = false;
  if (descriptors.empty()) return false;
  factory_ = std::make_unique<SecureKeyProviderFactory>();
  providersReady_ = factory_->CreateKeyProviders(descriptors) != 0;
  return providersReady_;
}

// The order matters: the password provider comes before the PIN provider, and FindSelectedProvider
// takes the front one when the list choice names no provider. The pointers are borrowed from
// factory_.
std::vector<ISecureKeyProvider*> CJobRetOptDlg::providers() const {
  std::vector<ISecureKeyProvider*> out;
  if (!factory_ || !providersReady_) return out;
  for (DWORD kind : {kSecureKeyPassword, kSecureKeyPin})
    if (ISecureKeyProvider* p = factory_->Provider(kind)) out.push_back(p);
  return out;
}

// Rebuilds the combo from its present entries, the mode and what the device reports. The old
// selection is lost and the first entry is selected, so a caller that wants to keep the choice
// must read it before this call and select it again after, as ModeLayout does.
void CJobRetOptDlg::FillSecureModeList(HWND window, bool installed, HANDLE printer, DWORD mode) {
  HWND combo = GetDlgItem(window, kSecureChoice);
  if (!combo) return;
  SecureListInput in;
  in.mode = mode;
  in.passwordType = BidiDword(printer, u"PC_ENCRYPTION_PASSWORD_TYPE");
  in.smartCardType = BidiDword(printer, u"PC_ENCRYPTION_SMARTCARD_TYPE");
  // A device without the secure-printing option never gets a key
  // provider's entry, whichever filling asks.
  if (installed && providersOffered) {
    // The administrator's minimum length is read once and applied to each provider before the list
    // is built, so later checks through the same provider objects meet the raised minimum too.
    const DWORD minimum = GetMinSecurePrintPasswordLength(printer);
    for (ISecureKeyProvider* p : providers()) {
      RaiseToAdministratorMinimum(*p, minimum);
      in.providers.push_back(p);
    }
  }
  in.text = &ListText;
  // ListText has no other way to reach this helper's resources. The pointer is set just around the
  // rebuild and cleared after it, so it doesn't outlive the helper.
  g_listStrings = this;
  u16string hint;
  const std::vector<SecureEntry> list = RebuildSecureModeList(ListEntries(combo), in, &hint);
  g_listStrings = nullptr;
  // The old entries were copied by ListEntries above; emptying the combo any earlier would leave
  // the rebuild nothing to start from.
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  for (const SecureEntry& e : list) {
    // The value is attached at the index the combo returns, not at the loop position, because a
    // combo that sorts its items may insert the text somewhere else.
    const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.text.c_str()));
    SendMessageW(combo, CB_SETITEMDATA, WPARAM(at), LPARAM(e.value));
  }
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  // An empty hint means that the rebuild had nothing to say about it, and the label keeps its
  // present text.
  if (!hint.empty()) SetDlgItemTextW(window, kPasswordHint, hint.c_str());
  Show(window, kRedIcon, false);
  Show(window, kGreenIcon, false);
}

// Selects by item value, since positions change with each refill. If the value isn't in the list,
// neither the selection nor the enabled state changes; callers that depend on the result must read
// it back with GetSelectedSecureMode.
void CJobRetOptDlg::SelectSecureMode(HWND window, DWORD value, bool enable) {
  HWND combo = GetDlgItem(window, kSecureChoice);
  if (!combo) return;
  const int count = int(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    if (DWORD(SendMessageW(combo, CB_GETITEMDATA, WPARAM(i), 0)) != value) continue;
    SendMessageW(combo, CB_SETCURSEL, WPARAM(i), 0);
    EnableWindow(combo, enable ? TRUE : FALSE);
    return;
  }
}

// A missing combo and a combo without a selection both count as kSecureNone, so callers always get
// an entry value they can switch on.
DWORD CJobRetOptDlg::GetSelectedSecureMode(HWND window) {
  HWND combo = GetDlgItem(window, kSecureChoice);
  const LRESULT at = combo ? SendMessageW(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
  if (at == CB_ERR) return kSecureNone;
  return DWORD(SendMessageW(combo, CB_GETITEMDATA, WPARAM(at), 0));
}

LONG CJobRetOptDlg::GetSelectedProviderKind(HWND window) { return ProviderKindOfValue(GetSelectedSecureMode(window)); }

LONG CJobRetOptDlg::ProviderKindToItemValue(LONG kind) { return kind == 0 ? 2 : kind == 1 ? 3 : -1; }

// Maps the list choice to one of the loaded providers. A choice that isn't a provider entry gives
// the first provider, while a provider entry whose kind wasn't loaded gives null, so the result
// must be tested either way.
ISecureKeyProvider* CJobRetOptDlg::FindSelectedProvider(HWND window) const {
  const std::vector<ISecureKeyProvider*> list = providers();
  if (list.empty()) return nullptr;
  const LONG kind = GetSelectedProviderKind(window);
  if (kind < 0) return list.front();
  for (ISecureKeyProvider* p : list)
    if (LONG(p->GetProviderType()) == kind) return p;
  return nullptr;
}

// Shows the PIN controls and takes the password controls away in the same call, so the two sets,
// which belong to different list entries, don't appear together.
void CJobRetOptDlg::ShowPinControls(HWND window) {
  for (int id : {kPin, kPinHint, kPinLabel}) ShowEnable(window, id, true);
  for (int id : {kPassword, kPasswordLabel, kConfirm, kConfirmLabel, kDefaultPassword, kPasswordHint})
    ShowEnable(window, id, false);
  Show(window, kRedIcon, false);
  Show(window, kGreenIcon, false);
}

// The common starting point of the layouts: no PIN, no password and no match icons. The layout
// then brings back what its entry needs.
void CJobRetOptDlg::HideProtectionControls(HWND window) {
  for (int id : {kPin, kPinHint, kPinLabel, kPassword, kPasswordLabel, kConfirm, kConfirmLabel, kDefaultPassword,
                 kPasswordHint})
    ShowEnable(window, id, false);
  Show(window, kRedIcon, false);
  Show(window, kGreenIcon, false);
}

// Lays out the password part in one of two ways. In Explorer the user can enter a password, so the
// edits appear; in any other host the page offers at most the box for a password stored earlier.
void CJobRetOptDlg::ShowPasswordControls(HWND window, HANDLE printer, DWORD encryptionHandling) {
  ShowDespoolWarning(window, !IsEmfDespoolingAllowed(printer));
  for (int id : {kPin, kPinHint, kPinLabel}) ShowEnable(window, id, false);
  // The remembered provider takes precedence over the list choice. After the choice changes,
  // selectedProvider must be refreshed before this call, as PerModeLayout and SecureModeLayout do;
  // otherwise the edits would follow the former provider.
  ISecureKeyProvider* provider = selectedProvider ? selectedProvider : FindSelectedProvider(window);
  if (IsHostExplorer()) {
    for (int id : {kDefaultPassword, kPassword, kConfirm, kPasswordLabel, kConfirmLabel, kPasswordHint, kRedIcon})
      ShowEnable(window, id, true);
    // The digits-only style follows the provider's character class: the answer 7209 switches it
    // on. Without a provider it is off.
    const bool digits = provider && [&] {
      u16string name;
      return provider->GetCharacterClassName(name) == 7209;
    }();
    for (int id : {kPassword, kConfirm})
      if (HWND edit = GetDlgItem(window, id)) {
        const LONG_PTR style = GetWindowLongPtrW(edit, GWL_STYLE);
        // ES_NUMBER is also removed when it isn't wanted, because the same two edits serve both
        // providers and would otherwise keep the style of the one chosen before.
        SetWindowLongPtrW(edit, GWL_STYLE, digits ? (style | ES_NUMBER) : (style & ~LONG_PTR(ES_NUMBER)));
      }
    // With the default-password box cleared the entered text isn't going to be used, so its match
    // icon isn't updated here.
    if (Checked(window, kDefaultPassword) && provider)
      ShowMatchIcon(window, provider->KeyMatches(EditText(window, kPassword), EditText(window, kConfirm)));
    // The loop above enabled the confirmation with the rest. It is switched off again until the
    // password is acceptable; the EN_CHANGE branch of OnCommand turns it on.
    Enable(window, kConfirm, false);
    Enable(window, kConfirmLabel, false);
    return;
  }
  for (int id : {kDefaultPassword, kPassword, kConfirm, kPasswordLabel, kConfirmLabel, kPasswordHint})
    ShowEnable(window, id, false);
  Show(window, kRedIcon, false);
  Show(window, kGreenIcon, false);
  u16string stored;
  // Without a key that can be loaded there is no default password to offer, and the box stays
  // hidden like the edits.
  if (provider && provider->LoadStoredKey(stored)) {
    ShowEnable(window, kDefaultPassword, true);
    // Handling 1 or 2 stands for use of the default password. PasswordDiffers reads the box back
    // by the same rule, so the two must change together.
    Check(window, kDefaultPassword, encryptionHandling == 1 || encryptionHandling == 2);
  }
}

void CJobRetOptDlg::ShowMatchIcon(HWND window, bool match) {
  Show(window, kGreenIcon, match);
  Show(window, kRedIcon, !match);
}

void CJobRetOptDlg::SetExplanation(HWND window, UINT stringId) {
  char16_t text[256] = {};
  LoadStringForUILanguage(resourceModule(), stringId, text, 255);
  SetDlgItemTextW(window, kText, text);
}

// Text and icon appear together. If the string can't be loaded, both are hidden even when a
// warning was asked for, so the icon doesn't stand there without words.
void CJobRetOptDlg::ShowDespoolWarning(HWND window, bool show) {
  char16_t text[256] = {};
  const bool have = show && LoadStringForUILanguage(resourceModule(), 7206, text, 255) > 0;
  SetDlgItemTextW(window, kText2, have ? text : u"");
  Show(window, kText2, have);
  Show(window, kWarningIcon, have);
}

void CJobRetOptDlg::EnablePinGroup(HWND w, bool on) {
  for (int id : {kPinGroup, kPin, kPinHint, kRequirePin}) Enable(w, id, on);
}
void CJobRetOptDlg::EnableUserNameGroup(HWND w, bool on) {
  for (int id : {kUserGroup, kUserName, kUserAuto, kUserCustom}) Enable(w, id, on);
}
void CJobRetOptDlg::EnableJobNameGroup(HWND w, bool on) {
  for (int id : {kJobGroup, kJobName, kJobAuto, kJobCustom}) Enable(w, id, on);
}
void CJobRetOptDlg::EnableNotificationGroup(HWND w, bool on) {
  for (int id : {kNotificationGroup, kDisplayJobId}) Enable(w, id, on);
}
void CJobRetOptDlg::EnableJobNameExistsChoice(HWND w, bool on) {
  for (int id : {kNameExistsLabel, kNameExists}) Enable(w, id, on);
}
void CJobRetOptDlg::EnableJobCountControls(HWND w, bool on) {
  for (int id : {kUniqueLabel, kUnique}) Enable(w, id, on);
}
// Disabling also puts the choice back to the automatic name; enabling leaves the radio buttons as
// they are. The text of the edit isn't touched, so a caller that needs the automatic name shown
// writes it separately.
void CJobRetOptDlg::EnableUserNameChoice(HWND w, bool on) {
  EnableUserNameGroup(w, on);
  if (!on) {
    Check(w, kUserAuto, true);
    Check(w, kUserCustom, false);
  }
}

// Sets the captions from resources, with the English text as fallback. Rows whose control the
// window doesn't have are skipped. On the page this runs after the page's own InitControlTexts, so
// for a control named in both tables the text set here stays.
void CJobRetOptDlg::InitControlTexts(HWND w) {
  struct Row {
    int control;
    UINT id;
    const char16_t* text;
  };
  const Row rows[] = {{kModeGroup, 836, u"Job Retention Mode"}, {kOff, 837, u"O&ff"},
                      {kProofAndHold, 838, u"Proof and &Hold"}, {kPrivateJob, 6205, u"Store job until printed"},
                      {kQuickCopy, 840, u"Q&uick copy"},        {kStoredJob, 841, u"S&tored Job"},
                      {kPasswordLabel, 7197, u"Password"},      {kConfirmLabel, 7193, u"Confirm"},
                      {kDefaultPassword, 7329, u"Use Default Password"}, {kUserGroup, 3078, u"User Name"},
                      {kJobGroup, 3079, u"Job Name"},           {kPinLabel, 3080, u"PIN"},
                      {kUserAuto, 3056, u"&Windows User Name"}, {kUserCustom, 3109, u"Cu&stom"},
                      {kJobAuto, 793, u"Automat&ic"},           {kJobCustom, 3110, u"Custo&m"},
                      {kPinGroup, 7207, u"Make Job Private/Secure"},
                      {kNotificationGroup, 3060, u"Job Notification Options"},
                      {kDisplayJobId, 3061, u"Displ&ay Job ID when printing"},
                      {kPinHint, 848, u"(0-9)"},                {1, 849, u"&OK"},
                      {2, 850, u"&Cancel"}};
  SetWindowTextW(w, Text(835, u"Job Storage Settings").c_str());
  for (const Row& r : rows)
    if (HWND c = GetDlgItem(w, r.control)) SetWindowTextW(c, Text(r.id, r.text).c_str());
  // The hint lists plain letters and digits, which doesn't describe what can be entered when the
  // names are encoded as UTF-8, so it is shown for the other encoding only.
  const bool hints = !Utf8();
  for (int id : {kUserHint, kJobHint}) {
    SetDlgItemTextW(w, id, Text(847, u"A - Z, 0 - 9").c_str());
    ShowEnable(w, id, hints);
  }
}

// Prepares what has to be done once per window and then calls LoadControls for everything that
// depends on the settings. LoadControls runs again on each activation; the steps here don't.
void CJobRetOptDlg::InitControls(HWND window, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  JXBlock s = tree->workingSettings().View();
  // 1.
  u16string user;
  GetCurrentUserName(user);
  // Both automatic names must exist before LoadControls runs, because it writes them into the
  // settings whenever the custom flags are 0.
  autoUserName = AutomaticUserName(user, encoding_, Text(174, u""));
  autoJobName = AutomaticJobName(Text(3058, u"<Automatic>"), encoding_);
  // 2.
  const ModeButtons buttons = ApplyRetentionAvailability(s);
  {
    // The offered buttons move up into the places of the first ones.
    RECT places[kModeCount] = {};
    // The positions of all buttons are taken before the first one moves. Reading them during the
    // moves would hand out places that had already been changed.
    for (int m = 0; m < kModeCount; ++m)
      if (HWND b = GetDlgItem(window, kOff + m)) {
        GetWindowRect(b, &places[m]);
        // MoveWindow wants a child's position in client coordinates of its parent, while
        // GetWindowRect gives screen coordinates. The rectangle is converted as its two corner
        // points.
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&places[m]), 2);
      }
    const std::vector<DWORD> order = buttons.order();
    for (int m = 0; m < kModeCount; ++m) {
      HWND b = GetDlgItem(window, kOff + m);
      if (!b) continue;
      const auto at = std::find(order.begin(), order.end(), DWORD(m));
      if (at == order.end()) {
        ShowWindow(b, SW_HIDE);
        EnableWindow(b, FALSE);
        continue;
      }
      // The place is the button's rank among the offered modes. If modes 0, 2 and 4 are offered,
      // button 2 moves to the place of button 1 and button 4 to that of button 2, so no gaps
      // remain.
      const RECT& r = places[at - order.begin()];
      MoveWindow(b, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
  }
  // 3.
  // Printer code 4 has no PIN group.
  const bool pinGroup = s.U32(JXOffset::PrinterCode) != 4;
  for (int id : {kPin, kPinHint, kPinGroup}) ShowEnable(window, id, pinGroup);
  if (pinGroup) {
    ShowEnable(window, kRequirePin, true);
    SendDlgItemMessageW(window, kPin, EM_LIMITTEXT, 4, 0);
  }
  SendDlgItemMessageW(window, kUserName, EM_LIMITTEXT, kNameEditChars, 0);
  SendDlgItemMessageW(window, kJobName, EM_LIMITTEXT, kNameEditChars, 0);
  // 4.
  InitControlTexts(window);
  // 5. The notification follows the user's last answer of the print-time prompt.
  HANDLE printer = context->treeView->coreHelper() ? context->treeView->coreHelper()->GetPrinterHandle() : nullptr;
  BYTE* shown = nullptr;
  DWORD shownSize = 0;
  // The answer is on only if the value can be read and its first byte isn't zero. A user who has
  // no such value gets the notification switched off.
  const bool display = printer && ReadUserPrinterBinary(printer, u"ShowJobStorageDlg", &shown, &shownSize) && shown &&
                       shownSize > 0 && shown[0] != 0;
  delete[] shown;
  // Written before LoadControls, which sets the check box from this field.
  s.SetU32(O::DisplayJobId, display ? 1 : 0);
  // 6.-8. as loading does.
  LoadControls(window, context);
}

// Brings all controls into line with the working settings. It runs at the start, each time the
// page becomes active and after a quick set was chosen. The order counts: the settings are
// corrected first, then shown, then the secure-mode list is filled and selected, then the layout
// reads the controls, and the locks come last.
void CJobRetOptDlg::LoadControls(HWND window, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  JXBlock s = tree->workingSettings().View();
  IJXCoreUIHelper* core = tree->coreHelper();
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  const DWORD passwordType = BidiDword(printer, u"PC_ENCRYPTION_PASSWORD_TYPE");
  // 1.
  DWORD disabled = 0, type = 0, size = 0;
  // Retention is off when the printer's value is present and not zero and the device is one of the
  // password types. In that case just the Off button stays enabled in the loop further down.
  const bool retentionOff = GetPrinterDataW(printer, const_cast<char16_t*>(u"QuesDisableJobRetention"), &type,
                                            reinterpret_cast<BYTE*>(&disabled), 4, &size) == ERROR_SUCCESS &&
                            disabled != 0 && PasswordDevice(passwordType);
  // 2.
  ModeButtons buttons = ApplyRetentionAvailability(s);
  if (core) {
    char16_t* option = nullptr;
    const bool pinOnly = productClass == 0 && GetCoreFeatureOption(core, u"JXPinToPrintOnly", &option) == kCoreOk &&
                         option && platform::EqualsNoCase(option, u"INSTALLED");
    // The option text is a new buffer that this function owns; it is released before the settings
    // are changed, whether or not it matched.
    delete[] option;
    if (pinOnly) ApplyPinOnlyPrinting(s);
  }
  // The product class may change both the settings and the offered buttons, so it has to run
  // before the buttons are enabled and before the mode is read.
  ApplyProductClass(s, productClass, buttons);
  // A mode beyond the last known one, for example from damaged settings, would match no button. It
  // becomes Off, so one button is checked in the end.
  if (s.U32(O::JobRetentionMode) > kModeStoredJob) s.SetU32(O::JobRetentionMode, kModeOff);
  for (int m = 0; m < kModeCount; ++m)
    if (buttons.offered[m]) Enable(window, kOff + m, buttons.enabled[m] && (!retentionOff || m == 0));
  // 3.
  const DWORD mode = s.U32(O::JobRetentionMode);
  for (int m = 0; m < kModeCount; ++m) Check(window, kOff + m, DWORD(m) == mode);
  // With the custom flag at 0 the stored name is replaced by the automatic name of the current
  // user, so settings that came from another account don't show that account's name.
  if (s.U32(O::CustomUserNameFlag) == 0) {
    s.SetText(O::JobStorageUserName, 257, autoUserName);
    Check(window, kUserAuto, true);
    Check(window, kUserCustom, false);
  } else {
    Check(window, kUserAuto, false);
    Check(window, kUserCustom, true);
  }
  if (s.U32(O::CustomJobNameFlag) == 0) {
    s.SetText(O::JobName, 257, autoJobName);
    Check(window, kJobAuto, true);
    Check(window, kJobCustom, false);
  } else {
    Check(window, kJobAuto, false);
    Check(window, kJobCustom, true);
  }
  SetDlgItemTextW(window, kUserName, s.Text(O::JobStorageUserName, 257).c_str());
  SetDlgItemTextW(window, kJobName, s.Text(O::JobName, 257).c_str());
  Check(window, kDisplayJobId, s.U32(O::DisplayJobId) != 0);
  Check(window, kAllowUntrusted, s.U32(O::AllowUntrustedCertificates) != 0);
  Check(window, kUnique, s.U32(O::UniqueJobName) != 0);
  if (HWND exists = GetDlgItem(window, kNameExists)) {
    SendMessageW(exists, CB_RESETCONTENT, 0, 0);
    const u16string replace = Text(4415, u"Replace Existing File"), numbered = Text(4414, u"Use JobName + (1-99)");
    SendMessageW(exists, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(replace.c_str()));
    SendMessageW(exists, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(numbered.c_str()));
    // Entry 0 replaces the existing file and entry 1 adds a number. Any stored value other than 0
    // selects entry 1.
    SendMessageW(exists, CB_SETCURSEL, s.U32(O::JobNameExistsChoice) == 0 ? 0 : 1, 0);
    const bool offered = s.U32(O::JobNameExistsSupported) != 0 && s.U32(O::JobNameExistsOffered) == 1;
    Show(window, kNameExists, offered);
    Show(window, kNameExistsLabel, offered);
  }
  SetDlgItemInt(window, kJobCount, StoredJobCount(printer), FALSE);
  // 4.
  if (s.U32(O::Encrypted) == 1 && s.I32(O::KeyProviderKind) == -1) {
    // An encrypted job whose provider kind isn't known takes the kind kept for the printer. This
    // comes before the list value is worked out from the same settings; a negative answer is
    // ignored and the kind stays -1.
    int kind = -1;
    if (GetSecurePrintKeyProviderKind(printer, kind) && kind >= 0) s.SetI32(O::KeyProviderKind, kind);
  }
  // 5.
  FillSecureModeList(window, true, printer, mode);
  bool choiceDisabled = false;
  const DWORD value = SecureValueOfSection(s, PasswordDevice(passwordType), &choiceDisabled);
  SelectSecureMode(window, value, !choiceDisabled);
  // For product class 2 a private job is bound to the PIN entry: it replaces whatever was worked
  // out from the settings, and the list is disabled so that it can't be changed.
  if (StoredMode(mode) && productClass == 2 && mode == kModePrivateJob) SelectSecureMode(window, kSecurePin, false);
  SetDlgItemTextW(window, kPin, PinText(s.I32(O::Pin)).c_str());
  // The layout reads the checked mode and the selected entry from the window, so it can't run
  // before both are set. The locks follow it because it enables groups that a lock may have to
  // disable again.
  PerModeLayout(window, context);
  ApplyLocks(window, context, mode);
}

// Arranges the controls after loading. Mode and entry come from the controls, and apart from the
// provider remembered in selectedProvider nothing is stored. ModeLayout and SecureModeLayout cover
// the same cases for a user's click, but they also write the settings.
void CJobRetOptDlg::PerModeLayout(HWND window, PageContext* context) {
  JXBlock s = context->treeView->workingSettings().View();
  IJXCoreUIHelper* core = context->treeView->coreHelper();
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  const DWORD mode = CheckedMode(window);
  const DWORD value = GetSelectedSecureMode(window);
  const bool stored = StoredMode(mode);
  HideProtectionControls(window);
  ShowDespoolWarning(window, false);
  EnableJobNameGroup(window, mode != kModeOff);
  EnableNotificationGroup(window, mode != kModeOff);
  if (mode == kModeOff) {
    EnableUserNameChoice(window, false);
    if (value == kSecureNormalJobs) ShowDespoolWarning(window, !IsEmfDespoolingAllowed(printer));
  } else if (!stored) {
    EnableUserNameChoice(window, true);
    // Proof and hold and quick copy have no protection, so the list is set to kSecureNone and
    // disabled.
    SelectSecureMode(window, kSecureNone, false);
  } else if (value == kSecurePin) {
    ShowPinControls(window);
    EnableUserNameChoice(window, true);
  } else if (value == kSecurePasswordProvider || value == kSecureNumericProvider) {
    selectedProvider = FindSelectedProvider(window);
    ShowPasswordControls(window, printer, s.U32(O::EncryptionHandling));
    EnableUserNameChoice(window, false);
  } else {
    // What remains in a stored mode is no protection, where the user name is free to choose, and
    // the smart-card entries, where it is disabled and set to automatic.
    EnableUserNameChoice(window, value == kSecureNone);
  }
  // Certificates matter for the entries that encrypt for normal jobs or smart cards. The right to
  // the printer is tested last, so the printer isn't opened again when the entry already rules the
  // choice out.
  const bool certificates = (value == kSecureNormalJobs || value == kSecureSmartCardOff ||
                             value == kSecureSmartCardPrivate || value == kSecureSmartCardStored) &&
                            MayOfferUntrustedCertificates(printer);
  Show(window, kAllowUntrusted, certificates);
  SetExplanation(window, ExplanationOf(mode, value));
}

void CJobRetOptDlg::ApplyLocks(HWND window, PageContext* context, DWORD mode) {
  JXBlock s = context->treeView->workingSettings().View();
  IJXCoreUIHelper* core = context->treeView->coreHelper();
  const Locks locks = ReadLocks(core ? core->GetPrinterHandle() : nullptr);
  // The qualified name is needed: inside this class a plain ApplyLocks would mean the method
  // itself.
  const LockedControls c = JobStorageRules::ApplyLocks(locks, productClass, s, GetSelectedSecureMode(window));
  retentionLocked = locks.retentionMode;
  // An empty optional means that the locks have nothing to say about the mode buttons. When it is
  // set, it goes to the visible buttons alone, so a mode that isn't offered isn't enabled by
  // accident.
  if (c.modeButtons)
    for (int m = 0; m < kModeCount; ++m)
      if (IsWindowVisible(GetDlgItem(window, kOff + m))) Enable(window, kOff + m, *c.modeButtons);
  // From here on controls are only switched off. A control that was disabled by the layout isn't
  // enabled by the absence of a lock.
  if (!c.userNameGroup) EnableUserNameGroup(window, false);
  if (!c.notificationGroup) EnableNotificationGroup(window, false);
  if (!c.jobNameGroup) EnableJobNameGroup(window, false);
  if (!c.jobNameExists) EnableJobNameExistsChoice(window, false);
  if (!c.secureChoice) Enable(window, kSecureChoice, false);
  (void)mode;
}

// Writes the controls into the working settings when the page is left. The PIN, the unique-name
// choice and the choice for an existing name aren't read here, because OnCommand stores them as
// they change.
void CJobRetOptDlg::SaveControls(HWND window, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  JXBlock s = tree->workingSettings().View();
  IJXCoreUIHelper* core = tree->coreHelper();
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  // Without applied settings the block stays empty. Its size of 0 then skips the comparisons
  // below, and pageChanged ends as false.
  const JXConstBlock applied = pageParam() && pageParam()->pOEMDM
                                   ? JXConstBlock(static_cast<JXPrivateDevMode*>(pageParam()->pOEMDM)->View())
                                   : JXConstBlock();
  // 1.
  s.SetText(O::JobStorageUserName, 257, StoredName(EditText(window, kUserName), autoUserName, encoding_));
  s.SetText(O::JobName, 257, StoredName(EditText(window, kJobName), autoJobName, encoding_));
  // 2.
  const DWORD mode = CheckedMode(window);
  s.SetU32(O::JobRetentionMode, mode);
  s.SetU32(O::DisplayJobId, Checked(window, kDisplayJobId) ? 1 : 0);
  s.SetU32(O::AllowUntrustedCertificates, Checked(window, kAllowUntrusted) ? 1 : 0);
  s.SetU32(O::CustomUserNameFlag, Checked(window, kUserCustom) ? 1 : 0);
  s.SetU32(O::CustomJobNameFlag, Checked(window, kJobCustom) ? 1 : 0);
  // 3.-5.
  SaveSecureMode(s, GetSelectedSecureMode(window), Checked(window, kDefaultPassword),
                 IsEmfDespoolingAllowed(printer) != FALSE);
  // 6.
  pageChanged = false;
  for (size_t field : {O::JobRetentionMode, O::PinRequired, O::Pin, O::Encrypted, O::EncryptionHandling,
                       O::EncryptionType, O::DisplayJobId, O::AllowUntrustedCertificates, O::JobNameExistsChoice})
    if (applied.Size() && applied.U32(field) != s.U32(field)) pageChanged = true;
  if (applied.Size() && (applied.Text(O::JobStorageUserName, 257) != s.Text(O::JobStorageUserName, 257) ||
                         applied.Text(O::JobName, 257) != s.Text(O::JobName, 257)))
    pageChanged = true;
}

// ---- the page ----

CJXDestinationTab::CJXDestinationTab() = default;
CJXDestinationTab::~CJXDestinationTab() = default;

HANDLE CJXDestinationTab::Printer() const {
  return pageParam() ? pageParam()->hPrinter : nullptr;
}

// A missing core helper, a failed query and any text other than INSTALLED all mean no. The
// returned text is released here.
bool CJXDestinationTab::IsSecurePrintingInstalled(PageContext* context) {
  IJXCoreUIHelper* core = context->treeView->coreHelper();
  char16_t* option = nullptr;
  const bool on = core && GetCoreFeatureOption(core, u"SecurePrinting", &option) == kCoreOk && option &&
                  platform::EqualsNoCase(option, u"INSTALLED");
  delete[] option;
  return on;
}

INT_PTR CALLBACK CJXDestinationTab::PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  // An exception must not pass through the Windows code that calls this procedure, so whatever a
  // handler throws ends in FALSE, which means the message wasn't handled.
  try {
    PageContext* context = nullptr;
    // The context arrives in the page's creation data with WM_INITDIALOG. Later messages get it
    // from the window's user slot, which OnInitDialog fills.
    if (message == WM_INITDIALOG) {
      const auto* sheet = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
      context = sheet ? reinterpret_cast<PageContext*>(sheet->lParam) : nullptr;
    } else {
      context = reinterpret_cast<PageContext*>(GetWindowLongPtrW(page, DWLP_USER));
    }
    auto* tab = context ? static_cast<CJXDestinationTab*>(context->tab) : nullptr;
    // The handlers use the context, the tree, the page parameters and the applied settings without
    // testing them again; UpdateChangedState, for one, dereferences pOEMDM directly. A message
    // that comes before all of these exist goes no further than here.
    if (!context || !tab || !tab->pageParam() || !tab->pageParam()->pOEMDM || !context->treeView) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    switch (message) {
      case WM_INITDIALOG: return tab->OnInitDialog(page, context);
      case WM_COMMAND: return tab->OnCommand(page, context, HIWORD(wParam), LOWORD(wParam));
      case WM_NOTIFY: return tab->OnNotify(page, context, reinterpret_cast<const NMHDR*>(lParam));
      case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(page, &paint);
        if (dc) DrawTabBanner(page, dc, static_cast<HMODULE>(tab->pageParam()->hModule));
        EndPaint(page, &paint);
        return TRUE;
      }
      case WM_HELP:
      case WM_CONTEXTMENU: {
        HWND window = nullptr;
        if (message == WM_HELP) {
          const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
          window = info ? static_cast<HWND>(info->hItemHandle) : nullptr;
        } else {
          window = reinterpret_cast<HWND>(wParam);
          // A right click on a disabled control is reported for the page, and a click inside a
          // group may be reported for the group box. In these cases the child under the mouse is
          // looked up by its position, so disabled controls have their help too.
          if (window == page || GetDlgCtrlID(window) == kModeGroup || GetDlgCtrlID(window) == kPinGroup ||
              GetDlgCtrlID(window) == kUserGroup || GetDlgCtrlID(window) == kJobGroup ||
              GetDlgCtrlID(window) == kNotificationGroup) {
            // The casts to short keep the sign. On a monitor to the left of or above the main one
            // the screen coordinates are negative, and without the casts they would become large
            // positive numbers.
            POINT at{short(LOWORD(lParam)), short(HIWORD(lParam))};
            ScreenToClient(page, &at);
            window = ChildWindowFromPoint(page, at);
          }
        }
        // The lookup by position can also return a hidden child, and such a control must not open
        // a help topic.
        if (!window || window == page || !IsWindowVisible(window)) return FALSE;
        const HelpTopicRow* table = CJobRetOptDlg::GetHelpTable();
        // This becomes the index of the last real row, not the number of rows: with two rows
        // before the terminator it ends at 1.
        int last = 0;
        while (table[last + 1].controlId) ++last;
        char16_t topic[32] = {};
        if (!CJXUtility::GetControlHelpTopic(window, table, last, topic, 32)) return FALSE;
        char16_t path[128] = {};
        CopyHelpFilePath(path,
                         context->treeView->workingSettings().View().Text(JXOffset::HelpPath, kHelpFileUnits).c_str());
        ShowHtmlHelpTopic(path, window, topic);
        return TRUE;
      }
      default: return FALSE;
    }
  } catch (...) {
    return FALSE;
  }
}

void CJXDestinationTab::InitControlTexts(HWND page) {
  struct Row {
    int control;
    int id;
    const char16_t* text;
  };
  const Row rows[] = {{kModeGroup, 836, u"Job Retention Mode"}, {kOff, 837, u"O&ff"},
                      {kProofAndHold, 838, u"Proof and &Hold"}, {kPrivateJob, 6205, u"Store job until printed"},
                      {kQuickCopy, 840, u"Q&uick copy"},        {kStoredJob, 841, u"S&tored Job"},
                      {kUserGroup, 3078, u"User Name"},         {kJobGroup, 3079, u"Job Name"},
                      {kUserAuto, 3056, u"&Windows User Name"}, {kUserCustom, 3109, u"Cu&stom"},
                      {kJobAuto, 793, u"Automat&ic"},           {kJobCustom, 3110, u"Custo&m"},
                      {kNotificationGroup, 3060, u"Job Notification Options"},
                      {kDisplayJobId, 3061, u"Displ&ay Job ID when printing"},
                      {kUniqueLabel, 4413, u"If Job Name &Exists:"}, {kNameExistsLabel, 4413, u"If Job Name &Exists:"},
                      {kUnique, 4414, u"Use Job Name+"},        {kPinHint, 848, u"(0-9)"},
                      {kHelp, 797, u"&Help"},                   {kAbout, 6603, u"A&bout..."}};
  SetResourceText(835, page, u"Job Storage Settings");
  for (const Row& r : rows)
    if (HWND c = GetDlgItem(page, r.control)) SetResourceText(r.id, c, r.text);
}

// Adjusts the page to the product class. It must follow LoadControls, which enables and shows some
// of the same controls again, and so it is called after it at the start, on activation and after a
// quick set.
void CJXDestinationTab::ProductClassLayout(HWND page, PageContext* context) {
  JXBlock s = context->treeView->workingSettings().View();
  switch (helper_.productClass) {
    case 1: Enable(page, kPrivateJob, false); break;
    case 2:
      Show(page, kNotificationGroup, false);
      ShowEnable(page, kDisplayJobId, false);
      // Just the check box is cleared here; the setting follows when SaveControls reads the box.
      Check(page, kDisplayJobId, false);
      Show(page, kNameExists, false);
      Show(page, kNameExistsLabel, false);
      break;
    case 3: {
      for (int id : {kProofAndHold, kQuickCopy, kStoredJob}) Enable(page, id, false);
      // For this class the notification group goes with the PIN: it is enabled when a PIN is
      // required and disabled otherwise. With the PIN the secure-mode list is fixed as well.
      const bool pin = s.U32(O::PinRequired) != 0;
      if (pin) Enable(page, kSecureChoice, false);
      CJobRetOptDlg::EnableNotificationGroup(page, pin);
      break;
    }
    default: break;
  }
}

// Builds the page once. The helper needs its resources, parameters, product class and encoding
// first, then the key providers and the list, and after that InitControls can load the settings
// into the controls.
BOOL CJXDestinationTab::OnInitDialog(HWND page, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  JXBlock s = tree->workingSettings().View();
  IJXCoreUIHelper* core = tree->coreHelper();
  help_ = GetDlgItem(page, kHelp);
  about_ = GetDlgItem(page, kAbout);
  // 1.
  helper_.SetResourceModule(resourceModule());
  helper_.SetPageParam(pageParam());
  helper_.productClass = tree->GetProductClass();
  char16_t* encoding = nullptr;
  if (core && GetCoreFeatureOption(core, u"JXPJLEncoding", &encoding) == kCoreOk && encoding)
    helper_.SetEncoding(encoding);
  delete[] encoding;
  // 2.
  const bool installed = IsSecurePrintingInstalled(context);
  helper_.providersOffered = installed;
  JCTCapabilityTables* tables = tree->GetJCTCapabilityTables();
  PresetEncryption(ReadLocks(Printer()), installed, tables != nullptr, s);
  // 3.
  if (tables && !tables->keyProviders().empty()) {
    // Descriptors without wide text are left out. The providers must be loaded before the list is
    // filled below, or their entries couldn't be offered.
    std::vector<u16string> descriptors;
    for (MultiTypeString d : tables->keyProviders())
      if (const char16_t* text = d.GetWide()) descriptors.emplace_back(text);
    helper_.LoadKeyProviders(descriptors);
  }
  helper_.FillSecureModeList(page, installed, Printer(), s.U32(O::JobRetentionMode));
  // 4.
  InitControlTexts(page);
  // For product classes 1 to 3 the label loses its ampersands, so it has no underlined letter and
  // no keyboard mnemonic. The 21 units of the fallback are its 20 characters and the terminator.
  if (helper_.productClass >= 1 && helper_.productClass <= 3) {
    char16_t text[256] = {};
    if (LoadStringForUILanguage(resourceModule(), 4413, text, 255) <= 0)
      std::char_traits<char16_t>::copy(text, u"If Job Name &Exists:", 21);
    u16string plain;
    for (const char16_t* p = text; *p; ++p)
      if (*p != u'&') plain += *p;
    SetDlgItemTextW(page, kUniqueLabel, plain.c_str());
  }
  // 5.
  if (context->ui)
    context->ui->preSets().InitQuickSetControls(page, &quickSetGroup_, &quickSetName_, &quickSetSave_,
                                                &quickSetDelete_);
  // The flag is kept in the tree and not in the page, so a further page sharing that tree doesn't
  // add the version to the title again.
  if (!tree->titleVersionAppended()) {
    tree->AppendVersionToSheetTitle(GetParent(page));
    tree->SetTitleVersionAppended(1);
  }
  // 6.
  helper_.InitControls(page, context);
  SelectCurrentQuickSet(context);
  // Until this slot is set, PageProc finds no context for other messages and turns them away. The
  // EN_CHANGE notifications raised while InitControls fills the edits therefore don't reach
  // OnCommand and can't alter the settings. Setting it earlier would change that.
  SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  if (context->ui) context->ui->NotePageCreated();
  // 7.
  if (s.U32(O::JobNameExistsSupported) != 0)
    for (int id : {kUniqueLabel, kUnique, kJobCount}) ShowEnable(page, id, false);
  // 8.
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  // The help button of the title bar is for Windows before version 6, that is before Vista.
  if (GetVersionExW(&version) && version.dwMajorVersion < 6)
    SetWindowLongPtrW(page, GWL_EXSTYLE, GetWindowLongPtrW(page, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
  // 9.
  helper_.InitHelpPages();
  // 10.
  ProductClassLayout(page, context);
  // 11.
  if (tree->workingSettings().View().U16(treefield::kDuplex) != 1) tree->SetPageOrder(0);
  return TRUE;
}

// Follows a click on a mode button: it stores the mode and then arranges the page for it. In the
// two stored modes SecureModeLayout does the rest, because there the protection decides what is
// shown.
void CJXDestinationTab::ModeLayout(HWND page, PageContext* context, DWORD mode) {
  JXBlock s = context->treeView->workingSettings().View();
  HANDLE printer = Printer();
  const DWORD passwordType = BidiDword(printer, u"PC_ENCRYPTION_PASSWORD_TYPE");
  s.SetU32(O::JobRetentionMode, mode);
  if (mode != kModeOff) {
    CJobRetOptDlg::EnableJobNameGroup(page, true);
    CJobRetOptDlg::EnableNotificationGroup(page, true);
    // A job that is kept gets a unique name by default. The Off branch sets the field back to 0,
    // so after each mode click it is 1 for a kept job and 0 for Off, whatever the user had chosen
    // before.
    s.SetU32(O::UniqueJobName, 1);
    Check(page, kUnique, true);
    CJobRetOptDlg::EnableJobCountControls(page, true);
  }
  switch (mode) {
    case kModeOff: {
      helper_.SetExplanation(page, 175);
      // Writing the edits raises EN_CHANGE, and its handler finds the text equal to the automatic
      // name and stores a custom flag of 0. It leaves the radio buttons alone in that case, so
      // they are set here.
      SetDlgItemTextW(page, kUserName, helper_.autoUserName.c_str());
      SetDlgItemTextW(page, kJobName, helper_.autoJobName.c_str());
      Check(page, kUserAuto, true);
      Check(page, kUserCustom, false);
      Check(page, kJobAuto, true);
      Check(page, kJobCustom, false);
      CJobRetOptDlg::EnableUserNameGroup(page, false);
      CJobRetOptDlg::EnableJobNameGroup(page, false);
      CJobRetOptDlg::EnableNotificationGroup(page, false);
      // Clearing the edit goes through EN_CHANGE as well, which updates pinText_ and the stored
      // PIN along with it.
      SetDlgItemTextW(page, kPin, u"");
      helper_.HideProtectionControls(page);
      if (!PasswordDevice(passwordType)) {
        helper_.FillSecureModeList(page, true, printer, mode);
        helper_.SelectSecureMode(page, kSecureNone, false);
        Show(page, kAllowUntrusted, false);
      } else {
        helper_.FillSecureModeList(page, true, printer, mode);
        // On a password device any encryption type other than 0 means that normal jobs are
        // encrypted, and the list shows this while storage is off.
        const bool normal = s.U32(O::EncryptionType) != 0;
        helper_.SelectSecureMode(page, normal ? kSecureNormalJobs : kSecureNone, true);
        Check(page, kAllowUntrusted, s.U32(O::AllowUntrustedCertificates) != 0);
        WriteCertWarnings(printer, s.U32(O::AllowUntrustedCertificates));
        // The entry is read back instead of being taken from the flag above: if the refilled list
        // has no entry for normal jobs, the selection stays on the first entry, and the
        // explanation and the certificate choice must follow what is shown.
        if (helper_.GetSelectedSecureMode(page) == kSecureNormalJobs) {
          helper_.SetExplanation(page, 7861);
          helper_.ShowDespoolWarning(page, !IsEmfDespoolingAllowed(printer));
          Show(page, kAllowUntrusted, helper_.MayOfferUntrustedCertificates(printer));
        } else {
          Show(page, kAllowUntrusted, false);
        }
      }
      CJobRetOptDlg::EnableJobCountControls(page, false);
      s.SetU32(O::UniqueJobName, 0);
      Check(page, kUnique, false);
      break;
    }
    case kModeProofAndHold:
    case kModeQuickCopy:
      helper_.SetExplanation(page, mode == kModeProofAndHold ? 176 : 178);
      Show(page, kAllowUntrusted, false);
      helper_.HideProtectionControls(page);
      helper_.FillSecureModeList(page, true, printer, mode);
      helper_.SelectSecureMode(page, kSecureNone, false);
      CJobRetOptDlg::EnableUserNameGroup(page, true);
      CJobRetOptDlg::EnableJobNameExistsChoice(page, true);
      break;
    case kModePrivateJob:
    case kModeStoredJob: {
      // The choice is read before the refill, which moves the selection to the first entry. It
      // survives a change between the two stored modes if the new list still has it.
      const DWORD previous = helper_.GetSelectedSecureMode(page);
      helper_.FillSecureModeList(page, true, printer, mode);
      helper_.SelectSecureMode(page, previous, true);
      if (mode == kModePrivateJob && helper_.productClass == 2) {
        helper_.SelectSecureMode(page, kSecurePin, false);
        s.SetU32(O::PinRequired, 1);
      } else if (mode == kModePrivateJob && helper_.productClass == 3) {
        // As for class 2, a private job starts with the PIN entry, but here the list stays enabled
        // and the user can choose another.
        helper_.SelectSecureMode(page, kSecurePin, true);
        s.SetU32(O::PinRequired, 1);
      } else if (mode == kModeStoredJob && helper_.productClass == 2) {
        helper_.HideProtectionControls(page);
        helper_.SelectSecureMode(page, kSecureNone, false);
      }
      SecureModeLayout(page, context);
      return;
    }
    default: break;
  }
}

// Follows a change of the secure-mode entry, or of the mode through ModeLayout. It stores what the
// entry implies, shows the matching controls and ends by comparing the page with the applied
// settings.
void CJXDestinationTab::SecureModeLayout(HWND page, PageContext* context) {
  JXBlock s = context->treeView->workingSettings().View();
  HANDLE printer = Printer();
  const DWORD mode = CheckedMode(page);
  const bool stored = StoredMode(mode);
  if (helper_.IsHostExplorer()) {
    PrintPolicyHelper policies(printer);
    if (!context->treeView->IsUserDefaultsAllowed(&policies)) {
      DWORD policy = 0;
      if (policies.GetPolicyDwordById(ManagedPrivatePrint, &policy)) {
        // Stays empty for policy values that don't prescribe an entry, and then the user's choice
        // stands. With policy 5 and kSecureNone chosen, the message appears and the PIN entry is
        // selected instead.
        std::optional<DWORD> forced;
        if (policy == 2 || policy == 4 || policy == 102 || policy == 104) forced = kSecureNone;
        if (policy == 5 || policy == 6) forced = kSecurePin;
        if (policy == 8 || policy == 9) forced = kSecurePasswordProvider;
        if (forced && helper_.GetSelectedSecureMode(page) != *forced) {
          ShowRuleMessage(helper_, nullptr, Message::PolicyEnforced);
          helper_.SelectSecureMode(page, *forced, true);
          UpdateChangedState(page, context);
          return;
        }
      }
    }
  }
  const DWORD value = helper_.GetSelectedSecureMode(page);
  const Locks locks = ReadLocks(printer);
  // A lock on the retention mode also locks the user name, so either one keeps the name group
  // disabled in the branches below.
  const bool userLocked = locks.retentionMode || locks.userName;
  helper_.ShowDespoolWarning(page, false);
  Show(page, kAllowUntrusted, false);
  switch (value) {
    case kSecureNone:
      s.SetU32(O::PinRequired, 0);
      helper_.SetExplanation(page, CJobRetOptDlg::ExplanationOf(mode, value));
      if (stored) {
        CJobRetOptDlg::EnableUserNameChoice(page, !userLocked);
        CJobRetOptDlg::EnableJobNameGroup(page, true);
        CJobRetOptDlg::EnableNotificationGroup(page, true);
        CJobRetOptDlg::EnableJobNameExistsChoice(page, true);
      } else {
        CJobRetOptDlg::EnableUserNameChoice(page, false);
      }
      helper_.HideProtectionControls(page);
      break;
    case kSecurePin:
      if (s.U32(JXOffset::PrinterCode) != 4) {
        s.SetU32(O::PinRequired, 1);
        helper_.SetExplanation(page, CJobRetOptDlg::ExplanationOf(mode, value));
        helper_.ShowPinControls(page);
        SetFocus(GetDlgItem(page, kPin));
      }
      CJobRetOptDlg::EnableUserNameChoice(page, !userLocked);
      break;
    case kSecurePasswordProvider:
    case kSecureNumericProvider:
      s.SetU32(O::PinRequired, 0);
      helper_.SetExplanation(page, CJobRetOptDlg::ExplanationOf(mode, value));
      // Refreshed before the controls are shown, because ShowPasswordControls prefers the
      // remembered provider to the list choice. The EN_CHANGE branch for the password and the
      // checks on leaving and applying use the same pointer.
      helper_.selectedProvider = helper_.FindSelectedProvider(page);
      helper_.ShowPasswordControls(page, printer, s.U32(O::EncryptionHandling));
      SetFocus(GetDlgItem(page, kPassword));
      // A job protected by a key provider goes under the automatic user name. The text is written
      // here because EnableUserNameChoice resets just the radio buttons.
      SetDlgItemTextW(page, kUserName, helper_.autoUserName.c_str());
      CJobRetOptDlg::EnableUserNameChoice(page, false);
      break;
    case kSecureNormalJobs:
      s.SetU32(O::PinRequired, 0);
      helper_.SetExplanation(page, 7861);
      helper_.HideProtectionControls(page);
      CJobRetOptDlg::EnableUserNameChoice(page, false);
      helper_.ShowDespoolWarning(page, !IsEmfDespoolingAllowed(printer));
      Show(page, kAllowUntrusted, helper_.MayOfferUntrustedCertificates(printer));
      break;
    default:  // the smart-card entries
      helper_.SetExplanation(page, CJobRetOptDlg::ExplanationOf(mode, value));
      helper_.HideProtectionControls(page);
      CJobRetOptDlg::EnableUserNameChoice(page, false);
      // The smart-card entries for private and stored jobs take the job name and the notification
      // away as well. The entry for mode Off leaves those groups as ModeLayout set them.
      if (value != kSecureSmartCardOff) {
        CJobRetOptDlg::EnableJobNameGroup(page, false);
        CJobRetOptDlg::EnableNotificationGroup(page, false);
        CJobRetOptDlg::EnableJobNameExistsChoice(page, false);
      }
      Show(page, kAllowUntrusted, helper_.MayOfferUntrustedCertificates(printer));
      break;
  }
  // The smart-card entries may have disabled these groups a moment ago, so a change to a PIN or a
  // password has to enable them again.
  if (value == kSecurePin || value == kSecurePasswordProvider || value == kSecureNumericProvider) {
    CJobRetOptDlg::EnableJobNameGroup(page, true);
    CJobRetOptDlg::EnableNotificationGroup(page, true);
    CJobRetOptDlg::EnableJobNameExistsChoice(page, true);
  }
  UpdateChangedState(page, context);
}

// Notification codes of buttons, combos and edits have different values, so one switch can serve
// them all. TRUE means that the command was used here; FALSE leaves it to the sheet.
INT_PTR CJXDestinationTab::OnCommand(HWND page, PageContext* context, WORD code, WORD id) {
  CJXTreeView* tree = context->treeView;
  JXBlock s = tree->workingSettings().View();
  if (context->ui) {
    QuickSetTarget target;
    target.settings = &tree->workingSettings();
    // The quick-set controls see the command first, and any answer other than 0 ends the handling.
    // The answer 2 means that the working settings were changed, so the whole page is loaded
    // again.
    const int handled = context->ui->preSets().OnQuickSetCommand(
        page, code, id, quickSetName_, quickSetSave_, quickSetDelete_, &target,
        IsRightToLeftLanguage(GetUserDefaultUILanguage()) ? 1 : 0);
    if (handled == 2) {
      // The page shows what the quick set chose.
      helper_.LoadControls(page, context);
      ProductClassLayout(page, context);
      UpdateChangedState(page, context);
    }
    if (handled) return TRUE;
  }
  const bool offered = s.U32(O::JobNameExistsSupported) != 0 && s.U32(O::JobNameExistsOffered) == 1;
  // This runs on every command that gets this far, so the choice for an existing name follows the
  // job name group after each change and stays disabled for product classes 1 to 3.
  if (helper_.productClass >= 1 && helper_.productClass <= 3) CJobRetOptDlg::EnableJobNameExistsChoice(page, false);
  else if (offered)
    CJobRetOptDlg::EnableJobNameExistsChoice(page, IsWindowEnabled(GetDlgItem(page, kJobGroup)) != FALSE);
  if (code == BN_CLICKED) {
    PrintPolicyHelper policies(Printer());
    // The policy is tested before anything is stored. When it prescribes a mode, the buttons are
    // set back to that mode and the click ends here, with the settings untouched.
    if (id >= kOff && id <= kStoredJob && !tree->IsUserDefaultsAllowed(&policies)) {
      DWORD policy = 0;
      if (policies.GetPolicyDwordById(ManagedPrivatePrint, &policy))
        if (const std::optional<DWORD> forced = ManagedPrivatePrintMode(policy)) {
          ShowRuleMessage(helper_, nullptr, Message::PolicyEnforced);
          for (int m = 0; m < kModeCount; ++m) Check(page, kOff + m, DWORD(m) == *forced);
          return TRUE;
        }
    }
  }
  switch (code) {
    case BN_CLICKED:
      switch (id) {
        case kOff:
        case kProofAndHold:
        case kPrivateJob:
        case kQuickCopy:
        case kStoredJob:
          // The alternate separator page goes when the job is kept; the
          // chosen mode's layout follows at once, so the page shows what
          // was stored.
          if (TurnOffAlternateSeparator(s, DWORD(id - kOff)))
            ShowRuleMessage(helper_, page, Message::SeparatorOff);
          // The layout comes first and the locks after it, since the layout enables groups that a
          // lock may forbid. The button's id minus kOff is the mode number.
          ModeLayout(page, context, DWORD(id - kOff));
          helper_.ApplyLocks(page, context, DWORD(id - kOff));
          UpdateChangedState(page, context);
          return TRUE;
        case kUserAuto:
          SetDlgItemTextW(page, kUserName, helper_.autoUserName.c_str());
          Check(page, kUserAuto, true);
          Check(page, kUserCustom, false);
          break;
        case kUserCustom:
          // Selecting the whole text lets the user type over the automatic name at once.
          SendDlgItemMessageW(page, kUserName, EM_SETSEL, 0, -1);
          SetFocus(GetDlgItem(page, kUserName));
          s.SetU32(O::CustomUserNameFlag, Checked(page, kUserCustom) ? 1 : 0);
          break;
        case kJobAuto:
          SetDlgItemTextW(page, kJobName, helper_.autoJobName.c_str());
          Check(page, kJobAuto, true);
          Check(page, kJobCustom, false);
          break;
        case kJobCustom:
          SetFocus(GetDlgItem(page, kJobName));
          // Unlike the user name, the job name is cleared for the new entry. This raises
          // EN_CHANGE, which marks the name as custom.
          SetDlgItemTextW(page, kJobName, u"");
          s.SetU32(O::CustomJobNameFlag, Checked(page, kJobCustom) ? 1 : 0);
          break;
        case kDisplayJobId: s.SetU32(O::DisplayJobId, Checked(page, kDisplayJobId) ? 1 : 0); break;
        case kUnique: s.SetU32(O::UniqueJobName, Checked(page, kUnique) ? 1 : 0); break;
        case kAllowUntrusted: s.SetU32(O::AllowUntrustedCertificates, Checked(page, kAllowUntrusted) ? 1 : 0); break;
        case kDefaultPassword:
          // In Explorer the box decides whether the match icon is updated, so the password part is
          // arranged again. In other hosts there are no edits to adjust.
          if (helper_.IsHostExplorer()) helper_.ShowPasswordControls(page, Printer(), s.U32(O::EncryptionHandling));
          break;
        case kHelp:
          ShowContextHelp(page, 15243, s.Text(JXOffset::HelpPath, kHelpFileUnits).c_str());
          return TRUE;
        case kAbout: {
          CJXAboutDlg about;
          about.SetResourceModule(resourceModule());
          about.SetPageParam(pageParam());
          about.Run(static_cast<HMODULE>(pageParam()->hModule), page);
          return TRUE;
        }
        default: return FALSE;
      }
      UpdateChangedState(page, context);
      return TRUE;
    // Windows sends this for a choice by the user and not for CB_SETCURSEL, so SelectSecureMode
    // can be called from the layouts without starting them again.
    case CBN_SELCHANGE:
      if (id == kSecureChoice) {
        SecureModeLayout(page, context);
        return TRUE;
      }
      if (id == kNameExists) {
        HWND combo = GetDlgItem(page, kNameExists);
        char16_t text[256] = {};
        SendMessageW(combo, CB_GETLBTEXT, SendMessageW(combo, CB_GETCURSEL, 0, 0), reinterpret_cast<LPARAM>(text));
        char16_t replace[256] = {};
        if (LoadStringForUILanguage(resourceModule(), 4415, replace, 255) <= 0)
          std::char_traits<char16_t>::copy(replace, u"Replace Existing File", 22);
        // The choice is recognised by its text. The comparison string must come from the same
        // resource and fallback that LoadControls used for the first entry; otherwise every choice
        // would be stored as 1.
        s.SetU32(O::JobNameExistsChoice, u16string(text) == replace ? 0 : 1);
        UpdateChangedState(page, context);
        return TRUE;
      }
      return FALSE;
    case CBN_DROPDOWN:
      if (id == kNameExists) CJXUtility::FitComboDropWidth(GetDlgItem(page, kNameExists));
      return FALSE;
    case EN_SETFOCUS:
      // Entering the field while the name is automatic is taken as the wish to type one, so the
      // placeholder text goes and the choice moves to custom.
      if (id == kJobName && Checked(page, kJobAuto)) {
        SetDlgItemTextW(page, kJobName, u"");
        Check(page, kJobAuto, false);
        Check(page, kJobCustom, true);
      }
      return FALSE;
    case EN_KILLFOCUS: {
      if (id != kUserName && id != kJobName) return FALSE;
      // An automatic user name needs no check. The job name has no such exit, because EN_SETFOCUS
      // has already moved it to custom.
      if (id == kUserName && Checked(page, kUserAuto)) return FALSE;
      const bool user = id == kUserName;
      const u16string& automatic = user ? helper_.autoUserName : helper_.autoJobName;
      const u16string text = EditText(page, id);
      // An empty job name left with Shift+Tab stays empty.
      if (!user && text.empty() && (GetKeyState(VK_SHIFT) & 0x8000)) return FALSE;
      const NameLeave leave = OnNameLeave(text, automatic, helper_.encoding());
      // The edit is rewritten only if the text differs, which avoids a needless EN_CHANGE.
      if (leave.text != text) SetDlgItemTextW(page, id, leave.text.c_str());
      if (leave.automatic) {
        Check(page, user ? kUserAuto : kJobAuto, true);
        Check(page, user ? kUserCustom : kJobCustom, false);
      }
      // After the message the focus goes back to the field, so the user sees what the replacement
      // made of the name.
      if (leave.replaced) {
        ShowRuleMessage(helper_, page, Message::CharactersReplaced);
        SetFocus(GetDlgItem(page, id));
      }
      return FALSE;
    }
    case EN_CHANGE: {
      if (id == kUserName || id == kJobName) {
        const bool user = id == kUserName;
        const u16string& automatic = user ? helper_.autoUserName : helper_.autoJobName;
        const u16string text = EditText(page, id);
        // Compared with the automatic name exactly, so a difference in case alone already makes
        // the name custom.
        const bool custom = text != automatic;
        s.SetU32(user ? O::CustomUserNameFlag : O::CustomJobNameFlag, custom ? 1 : 0);
        if (custom) {
          Check(page, user ? kUserAuto : kJobAuto, false);
          Check(page, user ? kUserCustom : kJobCustom, true);
        }
        s.SetText(user ? O::JobStorageUserName : O::JobName, 257, StoredName(text, automatic, helper_.encoding()));
      } else if (id == kPin) {
        const u16string text = EditText(page, kPin);
        // The rule gets the new text and the text accepted before, and returns what the edit
        // should hold together with the number to store.
        const PinChange change = OnPinChange(text, pinText_);
        if (change.text != text) {
          // Rewriting the edit raises EN_CHANGE again before this call returns, with pinText_
          // still at the earlier text. The nesting ends when the rule returns its input unchanged.
          SetDlgItemTextW(page, kPin, change.text.c_str());
          // Setting the text moves the caret to the start; it is put back at the end so that
          // typing continues there.
          SendDlgItemMessageW(page, kPin, EM_SETSEL, change.text.size(), change.text.size());
        }
        pinText_ = change.text;
        s.SetI32(O::Pin, change.value);
      } else if (id == kPassword || id == kConfirm) {
        ISecureKeyProvider* provider = helper_.selectedProvider;
        const u16string password = EditText(page, kPassword), confirm = EditText(page, kConfirm);
        if (provider && id == kPassword) {
          // The confirmation opens once the password itself satisfies the provider. A change in
          // the confirmation doesn't affect this, so the test is made for the password edit alone.
          const bool valid = ConfirmationEnabled(*provider, password);
          Enable(page, kConfirm, valid);
          Enable(page, kConfirmLabel, valid);
        }
        if (provider) CJobRetOptDlg::ShowMatchIcon(page, PasswordsMatch(*provider, password, confirm));
      } else {
        return FALSE;
      }
      UpdateChangedState(page, context);
      return TRUE;
    }
    default: return FALSE;
  }
}

// Decides whether the page may be left; false keeps it open with the focus on the field at fault.
// Modes that don't store the job have nothing to check.
bool CJXDestinationTab::CheckLeave(HWND page, PageContext* context) {
  (void)context;
  const DWORD mode = CheckedMode(page);
  if (!StoredMode(mode)) return true;
  const DWORD value = helper_.GetSelectedSecureMode(page);
  if (value == kSecurePin && !PinAccepted(EditText(page, kPin))) {
    ShowRuleMessage(helper_, page, Message::PinRejected);
    SendDlgItemMessageW(page, kPin, EM_SETSEL, 0, -1);
    SetFocus(GetDlgItem(page, kPin));
    return false;
  }
  // The password is checked where it can be entered, that is in Explorer, and for the password
  // entry; the numeric entry isn't checked at this point.
  if (value == kSecurePasswordProvider && helper_.IsHostExplorer() && helper_.selectedProvider) {
    if (Checked(page, kDefaultPassword)) {
      int focus = 0;
      const UINT message =
          CheckPassword(*helper_.selectedProvider, EditText(page, kPassword), EditText(page, kConfirm), &focus);
      // Any answer other than 0 is the id of a message: 7805 reports an invalid password,
      // everything else a mismatch. The focus variable then holds the id of the edit to correct.
      if (message) {
        ShowRuleMessage(helper_, page, message == 7805 ? Message::PasswordInvalid : Message::PasswordMismatch);
        SendDlgItemMessageW(page, focus, EM_SETSEL, 0, -1);
        SetFocus(GetDlgItem(page, focus));
        return false;
      }
    } else {
      // With the box cleared the stored key is deleted as the page is left, without waiting for
      // Apply. The PSN_RESET branch doesn't bring it back.
      helper_.selectedProvider->DeleteStoredKey();
      SetDlgItemTextW(page, kPassword, u"");
      SetDlgItemTextW(page, kConfirm, u"");
    }
  }
  return true;
}

// Handles the sheet's notifications. Where the sheet expects an answer, it is put in
// DWLP_MSGRESULT, and the return value TRUE tells Windows to look there.
INT_PTR CJXDestinationTab::OnNotify(HWND page, PageContext* context, const NMHDR* header) {
  if (!header) return FALSE;
  CJXTreeView* tree = context->treeView;
  JXBlock s = tree->workingSettings().View();
  if (s.U32(JXOffset::PrinterCode) == 4)
    for (int id : {kPinGroup, kPin, kPinHint}) ShowEnable(page, id, false);
  switch (header->code) {
    case UINT(PSN_SETACTIVE): {
      // The page is loaded afresh on each activation, because other pages work on the same
      // settings and may have changed them meanwhile.
      helper_.LoadControls(page, context);
      ProductClassLayout(page, context);
      tree->ResetStapleForUncollatedCopies();
      SelectCurrentQuickSet(context);
      const int32_t index = tree->GetPropertyPageIndex(3);
      // The field keeps a maximum, so going back to an earlier page doesn't lower it.
      if (index > tree->highestPageActivated) tree->highestPageActivated = index;
      UpdateChangedState(page, context);
      return 0;
    }
    case UINT(PSN_KILLACTIVE):
      if (!CheckLeave(page, context)) {
        // TRUE as the result keeps the page active. The settings haven't been written at this
        // point, since saving comes after the check.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      helper_.SaveControls(page, context);
      if (CheckedMode(page) == kModeOff) WriteCertWarnings(Printer(), s.U32(O::AllowUntrustedCertificates));
      // The sheet opens next time on the page left last, by its title id.
      s.SetI32(JXOffset::SettingsNameId, kJobStorageTitleId);
      SetWindowLongPtrW(page, DWLP_MSGRESULT, FALSE);
      return FALSE;
    // The sheet sends PSN_KILLACTIVE to the active page before it asks for Apply, so SaveControls
    // has already stored the mode and the names. What remains is the key, the final encryption
    // fields and the commit.
    case UINT(PSN_APPLY): {
      const DWORD mode = CheckedMode(page);
      const DWORD value = helper_.GetSelectedSecureMode(page);
      // 1.
      if (StoredMode(mode) && helper_.selectedProvider && value >= kSecurePasswordProvider) {
        if (helper_.IsHostExplorer()) {
          const u16string password = EditText(page, kPassword);
          // A silent check without a message: a key that doesn't pass isn't stored, and the one
          // stored before remains.
          if (CheckPassword(*helper_.selectedProvider, password, EditText(page, kConfirm)) == 0)
            helper_.selectedProvider->StoreKey(password);
        }
      }
      // 2.
      if (StoredMode(mode) && value == kSecurePin && !PinAccepted(EditText(page, kPin))) {
        // The PIN is tested here too, and a rejected one stops the whole sheet from being applied
        // and closed.
        ShowRuleMessage(helper_, page, Message::PinRejected);
        SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
        return TRUE;
      }
      // 1. and 3.
      ApplyEncryption(s, value, helper_.selectedProvider != nullptr, Checked(page, kDefaultPassword),
                      IsEmfDespoolingAllowed(Printer()) != FALSE);
      // 4.
      const int32_t index = tree->GetPropertyPageIndex(3);
      if (index > tree->highestPageActivated) tree->highestPageActivated = index;
      // Conflicts are settled before the commit below, so the document settings are written in
      // their resolved form.
      tree->ResolveSettingConflicts();
      tree->RecheckColorSpaceConstraints();
      // Each page applies by itself, but the document settings are committed just when
      // NotePageApplied answers true.
      const bool last = context->ui && context->ui->NotePageApplied();
      if (last) context->ui->CommitDocumentSettings();
      if (context->ui) context->ui->changedElsewhere = 0;
      // Without the surrounding interface there is nobody to report to, and the answer 1 counts as
      // success. An answer of 0 or less makes the sheet stay open.
      const LONG_PTR answer = context->ui ? context->ui->SetPageResult(pageIndex, CPSUI_OK) : 1;
      SetWindowLongPtrW(page, DWLP_MSGRESULT, answer > 0 ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE);
      return TRUE;
    }
    case UINT(PSN_RESET):
      SendMessageW(GetParent(page), PSM_UNCHANGED, reinterpret_cast<WPARAM>(page), 0);
      return FALSE;
    default: return FALSE;
  }
}

// Compares the page with the applied settings and switches the sheet's Apply button to match. Most
// values come from the controls; the unique-name field and the choice for an existing name come
// from the working settings, which OnCommand keeps current. Setting everything back by hand
// therefore turns Apply off again.
bool CJXDestinationTab::UpdateChangedState(HWND page, PageContext* context) {
  const JXBlock w = context->treeView->workingSettings().View();
  const JXConstBlock a = static_cast<JXPrivateDevMode*>(pageParam()->pOEMDM)->View();
  auto name = [&](int id, const u16string& automatic) {
    const u16string text = EditText(page, id);
    // An empty edit counts as the automatic name, so a field that is cleared for typing doesn't
    // differ from applied automatic text. Other text is compared in the form in which it would be
    // stored.
    return text.empty() ? automatic : StoredName(text, automatic, helper_.encoding());
  };
  const DWORD mode = CheckedMode(page);
  const u16string pinText = EditText(page, kPin);
  // An empty edit stands for -1, no PIN. Otherwise the comparison is by number, so "0012" equals
  // an applied 12.
  const LONG pin = pinText.empty() ? -1 : LONG(std::strtol(platform::ToUtf8(pinText).c_str(), nullptr, 10));
  bool changed = a.U32(O::JobRetentionMode) != mode || a.U32(O::UniqueJobName) != w.U32(O::UniqueJobName) ||
                 a.U32(O::DisplayJobId) != (Checked(page, kDisplayJobId) ? 1u : 0u) ||
                 a.U32(O::AllowUntrustedCertificates) != (Checked(page, kAllowUntrusted) ? 1u : 0u) ||
                 a.U32(O::CustomUserNameFlag) != (Checked(page, kUserCustom) ? 1u : 0u) ||
                 a.U32(O::CustomJobNameFlag) != (Checked(page, kJobCustom) ? 1u : 0u) ||
                 a.Text(O::JobStorageUserName, 257) != name(kUserName, helper_.autoUserName) ||
                 a.Text(O::JobName, 257) != name(kJobName, helper_.autoJobName) ||
                 (IsWindowVisible(GetDlgItem(page, kPin)) && a.I32(O::Pin) != pin);
  if (w.U32(O::JobNameExistsSupported) && w.U32(O::JobNameExistsOffered) == 1)
    changed = changed || a.U32(O::JobNameExistsChoice) != w.U32(O::JobNameExistsChoice);
  const DWORD value = helper_.GetSelectedSecureMode(page);
  if (value == kSecurePasswordProvider || value == kSecureNumericProvider) {
    // From here the chain compares the kind of protection, and the first branch that fits decides.
    // For a provider entry the applied handling of 0 means that no provider was in use.
    changed = changed || a.U32(O::EncryptionHandling) == 0;
  } else if (a.U32(O::EncryptionHandling) != 0) {
    // The applied settings used a provider and the page no longer does, which is a change whatever
    // else was chosen. With an applied handling of 2 and the PIN entry now selected, PinRequired
    // isn't even looked at.
    changed = true;
  } else if (value == kSecurePin) {
    changed = changed || a.U32(O::PinRequired) == 0;
  } else if (value == kSecureNormalJobs) {
    changed = changed || a.U32(O::EncryptionType) == 0;
  } else {
    // Reached for no protection and for the smart-card entries: an applied PIN or an applied
    // encryption type of 1 or 2 is then a difference.
    changed = changed || a.U32(O::PinRequired) == 1 || a.U32(O::EncryptionType) == 1 || a.U32(O::EncryptionType) == 2;
  }
  if (value == kSecurePasswordProvider || value == kSecureNumericProvider)
    changed = changed || PasswordDiffers(page, a.U32(O::EncryptionHandling));
  // A change reported from elsewhere in the interface keeps Apply enabled even if this page agrees
  // with the applied settings. PSN_APPLY clears the mark.
  if (context->ui && context->ui->changedElsewhere) changed = true;
  SendMessageW(GetParent(page), changed ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(page), 0);
  // The working copy may no longer be the active quick set.
  if (context->ui)
    context->ui->preSets().CheckQuickSetModified(&context->treeView->workingSettings(), quickSetName_, quickSetSave_,
                                                 quickSetDelete_);
  return changed;
}

void CJXDestinationTab::SelectCurrentQuickSet(PageContext* context) {
  if (context->ui) context->ui->preSets().SelectCurrentQuickSet(quickSetName_, quickSetSave_, quickSetDelete_);
}

// Tells whether the password part differs from what is applied. In Explorer the typed text is
// compared with the stored key; elsewhere no text can be typed, and the box is compared with the
// applied handling.
bool CJXDestinationTab::PasswordDiffers(HWND page, DWORD appliedHandling) {
  const bool useDefault = Checked(page, kDefaultPassword);
  if (!helper_.IsHostExplorer())
    // Outside the defaults editor the box stands for handling 1 or 2, its
    // absence for 3 or 4.
    return useDefault ? appliedHandling != 1 && appliedHandling != 2 : appliedHandling != 3 && appliedHandling != 4;
  const u16string password = EditText(page, kPassword), confirm = EditText(page, kConfirm);
  // With the box cleared no password is meant to be kept, so any text in the edit is a difference
  // and an empty edit is none.
  if (!useDefault) return !password.empty();
  ISecureKeyProvider* provider = helper_.selectedProvider ? helper_.selectedProvider : helper_.FindSelectedProvider(page);
  u16string stored;
  const bool haveStored = provider && provider->LoadStoredKey(stored);
  // With the box checked, just one case counts as unchanged: a key is stored, and both edits hold
  // exactly that key. An empty password is a change even if no key is stored.
  return password.empty() || !haveStored || password != stored || confirm != stored;
}
