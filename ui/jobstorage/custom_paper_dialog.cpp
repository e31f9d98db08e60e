// The custom paper size dialog. Sizes are shown and read with "%1.2lf" in
// the current unit and held by forms in micrometres; the device's limits
// come from its cached answers of a print-contract device only.
#include "ui/jobstorage/custom_paper_dialog.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <limits>
#include <string>
#include <vector>

#include "bidi/printer_handle_utils.h"
#include "foundation/core_ui_helper.h"
#include "foundation/html_help.h"
#include "foundation/print_contract_caps.h"
#include "foundation/print_quality_modes.h"
#include "foundation/process_markers.h"
#include "platform/text.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/features/settings_fields.h"
#include "ui/tabs/finishing_tab.h"
#include "win32/memory.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/system.h"
#include "win32/user.h"

#include "option_dialog_helpers.h"

using namespace custom_paper;
using std::u16string;

using option_dialogs::ControlText;
using option_dialogs::FormatNumber;
using option_dialogs::ParseNumber;

namespace {

constexpr const char16_t* kSave = u"Sa&ve";
constexpr const char16_t* kDelete = u"De&lete";
constexpr double kMicronsPerInch = 25400.0, kMicronsPerMillimetre = 1000.0;
// Above this many inches a size no longer fits a 32-bit count of micrometres.
constexpr double kMaxInches = 84500.0;

double MicronsPerUnit(int unit) { return unit == 1 ? kMicronsPerMillimetre : kMicronsPerInch; }

// A size in micrometres as a form holds it: 0 for what is not a number or
// not above 0, the largest count for what is beyond it.
int32_t Microns(double value) {
  if (!(value > 0)) return 0;
  if (value >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return int32_t(std::trunc(value));
}

// A size a form can hold: above 0 and within what micrometres can count.
bool StorableMicrons(double value) {
  return value >= 1 && value <= double(std::numeric_limits<int32_t>::max());
}

constexpr char16_t kNotSavedText[] =
    u"The paper size cannot be saved. Enter a width and a length greater than 0 within the device's range.";

// Digits with at most one point, the point neither the only nor the last
// character.
bool IsDecimal(const u16string& text) {
  if (text.empty()) return false;
  int points = 0;
  for (char16_t c : text) {
    if (c == u'.') ++points;
    else if (c < u'0' || c > u'9') return false;
  }
  if (points > 1) return false;
  if (text.back() == u'.') return false;
  return !(points == 1 && text.size() == 1);
}

CJXTreeView* Tree(PageContext* context) { return context ? context->treeView : nullptr; }
IJXCoreUIHelper* Core(PageContext* context) { return Tree(context) ? Tree(context)->coreHelper() : nullptr; }
HANDLE Printer(PageContext* context) { return Core(context) ? Core(context)->GetPrinterHandle() : nullptr; }
bool XmlInUse(PageContext* context) { return context && context->xmlParser && context->xmlParser->loaded; }

void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
void Check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

// The help pages of the controls.
const struct {
  int id;
  const char16_t* page;
  DWORD context;
} kHelp[] = {{kName, u"1_1_2_1_392.html", 15462},        {kWidth, u"1_1_2_1_393.html", 15463},
             {kWidthLabel, u"1_1_2_1_393.html", 15463},  {kLength, u"1_1_2_1_390.html", 15460},
             {kLengthLabel, u"1_1_2_1_390.html", 15460}, {kBorderless, u"1_1_2_1_388.html", 15458},
             {kInches, u"1_1_2_1_389.html", 15459},      {kMillimetres, u"1_1_2_1_391.html", 15461},
             {kSaveDelete, u"1_1_2_1_410.html", 15552},  {kLocalForm, u"1_1_2_1_563.html", 15866}};

// Opens (creating when absent) an HKLM key for reading and writing.
HKEY OpenMachineKey(const char16_t* path) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

}  // namespace

namespace {
// The dialog's parameter record: the object and the page's context (the
// tab, the feature engine, the helper XML).
struct DialogParam {
  CCustomPaperDlg* self;
  PageContext* context;
};
}  // namespace

INT_PTR CCustomPaperDlg::Run(HMODULE templates, int templateId, HWND owner, PageContext* context) {
  DialogParam param{this, context};
  const INT_PTR result =
      DialogBoxParamW(templates, MAKEINTRESOURCEW(templateId), owner, DialogProc, reinterpret_cast<LPARAM>(&param));
  return result == 1 ? 1 : 2;
}

u16string CCustomPaperDlg::ButtonText(int id, const char16_t* builtIn) {
  char16_t text[kResourceStringChars] = {};
  return LoadResourceString(uint32_t(id), text) ? u16string(text) : u16string(builtIn);
}

bool CCustomPaperDlg::ButtonReads(int id, const char16_t* builtIn) {
  return ControlText(GetDlgItem(window_, kSaveDelete)) == ButtonText(id, builtIn);
}

bool CCustomPaperDlg::CanChangePrinter(HANDLE printer) {
  if (!printer) return false;
  if (CanWritePrinterData(printer)) return true;
  u16string printerName;
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed) {
    std::vector<BYTE> info(needed);
    if (GetPrinterW(printer, 2, info.data(), needed, &needed)) {
      const auto* p2 = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
      if (p2->pPrinterName) printerName = p2->pPrinterName;
    }
  }
  if (printerName.empty()) return false;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE full = nullptr;
  if (!OpenPrinterW(printerName.data(), &full, &defaults) || !full) return false;
  ClosePrinter(full);
  return true;
}

void CCustomPaperDlg::ShowAdminMessage() {
  const u16string caption = ButtonText(4244, u"Custom Paper Size");
  CJXUtility::ShowMessage(window_, kAdminText, caption.c_str(), MB_OK | MB_ICONERROR);
}

void CCustomPaperDlg::ShowSaveFailure(DWORD error) {
  // A full table of local forms has had its own message.
  if (error == ERROR_DISK_FULL) return;
  if (error == ERROR_ACCESS_DENIED) {
    ShowAdminMessage();
    return;
  }
  const u16string caption = ButtonText(4244, u"Custom Paper Size");
  CJXUtility::ShowMessage(window_, kNotSavedText, caption.c_str(), MB_OK | MB_ICONERROR);
}

u16string CCustomPaperDlg::NameText() const { return ControlText(GetDlgItem(window_, kName)); }

// Trailing blanks dropped (one character always stays); empty when the name
// cannot be used: blank, or the reserved "Custom".
u16string CCustomPaperDlg::UsableName() const {
  u16string name = NameText();
  while (name.size() > 1 && name.back() == u' ') name.pop_back();
  if (name.empty() || name.find_first_not_of(u' ') == u16string::npos) return {};
  char16_t reserved[kResourceStringChars] = {};
  const u16string custom = const_cast<CCustomPaperDlg*>(this)->LoadResourceString(1018, reserved)
                               ? u16string(reserved)
                               : u16string(u"Custom");
  if (platform::EqualsNoCase(name.c_str(), custom.c_str())) return {};
  return name;
}

double CCustomPaperDlg::EntryValue(int editId) const { return ParseNumber(ControlText(GetDlgItem(window_, editId))); }

void CCustomPaperDlg::SetEntry(int editId, double value) {
  SetWindowTextW(GetDlgItem(window_, editId), FormatNumber("%1.2lf", value).c_str());
}

void CCustomPaperDlg::LoadRanges(HANDLE printer) {
  minWidth_ = maxWidth_ = minLength_ = maxLength_ = 0;
  auto read = [&](const char16_t* value, const char16_t* prefix, int32_t* width, int32_t* length) {
    char16_t text[256] = {};
    DWORD type = 0, needed = 0;
    if (GetPrinterDataExW(printer, u"PrinterDriverData\\BidiCache", value, &type, reinterpret_cast<BYTE*>(text),
                          sizeof text - 2, &needed) != ERROR_SUCCESS)
      return;
    int flag = 0;
    const auto parts = ParseCustomSizeLimits(printer, text, prefix, &flag);
    if (parts.size() != 2) return;
    *width = Microns(ParseNumber(parts[0]) * kMicronsPerInch);
    *length = Microns(ParseNumber(parts[1]) * kMicronsPerInch);
  };
  if (!printer) return;
  read(u"Custom_MaximumSheetSize", u"custom_max_", &maxWidth_, &maxLength_);
  read(u"Custom_MinimumSheetSize", u"custom_min_", &minWidth_, &minLength_);
}

void CCustomPaperDlg::ShowHints() {
  const double per = MicronsPerUnit(unit_);
  auto hint = [&](int id, int32_t low, int32_t high) {
    // Without the device's limits there is no range to show.
    const u16string text = high > 0 ? u"(" + FormatNumber("%1.2lf", low / per) + u" - " +
                                          FormatNumber("%1.2lf", high / per) + u")"
                                    : u16string(u"()");
    SetWindowTextW(GetDlgItem(window_, id), text.c_str());
  };
  hint(kWidthHint, minWidth_, maxWidth_);
  hint(kLengthHint, minLength_, maxLength_);
}

int CCustomPaperDlg::FindForm(PageContext* context, const char16_t* name, int* kind) {
  if (kind) *kind = 0;
  HANDLE printer = Printer(context);
  if (!printer || !name || !name[0]) return 0;
  BYTE* block = nullptr;
  DWORD count = 0;
  int found = 0;
  if (EnumPrinterForms(printer, 1, &block, &count)) {
    const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(block);
    for (DWORD i = 0; i < count && !found; ++i) {
      if (!forms[i].pName || !platform::EqualsNoCase(forms[i].pName, name)) continue;
      found = 1;
      if (kind) *kind = (forms[i].Flags & (FORM_BUILTIN | FORM_PRINTER)) ? 0 : 1;
    }
    GlobalFree(block);
  }
  if (found) return 1;
  paper_.LoadForms(printer);
  UserFormRecord record;
  if (paper_.GetFormSize(name, record)) {
    if (kind) *kind = 2;
    return 1;
  }
  return 0;
}

void CCustomPaperDlg::RefreshLocalFormBox(PageContext* context) {
  if (CanChangePrinter(Printer(context))) {
    Enable(window_, kLocalForm, true);
  } else {
    Check(window_, kLocalForm, true);
    Enable(window_, kLocalForm, false);
  }
}

void CCustomPaperDlg::Open(HWND window, PageContext* context) {
  window_ = window;
  adjusted_ = 0;
  formName_.clear();
  CJXTreeView* tree = Tree(context);
  IJXCoreUIHelper* core = Core(context);
  HANDLE printer = Printer(context);
  if (tree && tree->resourceModule()) SetResourceModule(tree->resourceModule());

  SetWindowTextW(window_, ButtonText(4244, u"Custom Paper Size").c_str());
  SetResourceText(1018, GetDlgItem(window_, kName), u"Custom");
  SetResourceText(4245, GetDlgItem(window_, kNameGroup), u"&Name");
  SetResourceText(3022, GetDlgItem(window_, kSizeGroup), u"Paper Size");
  SetResourceText(4249, GetDlgItem(window_, kUnitGroup), u"Units");
  SetResourceText(4246, GetDlgItem(window_, kBorderless), u"Borderless");
  SetResourceText(4250, GetDlgItem(window_, kInches), u"&Inches");
  SetResourceText(4251, GetDlgItem(window_, kMillimetres), u"&Millimeters");
  SetResourceText(4247, GetDlgItem(window_, kWidthLabel), u"&Width:");
  SetResourceText(4248, GetDlgItem(window_, kLengthLabel), u"&Length:");
  SetWindowTextW(GetDlgItem(window_, kWidthHint), u"()");
  SetWindowTextW(GetDlgItem(window_, kLengthHint), u"()");
  SetResourceText(3006, GetDlgItem(window_, kSaveDelete), kSave);
  SetResourceText(849, GetDlgItem(window_, IDOK), u"&OK");
  SetResourceText(850, GetDlgItem(window_, IDCANCEL), u"&Cancel");
  SetResourceText(4625, GetDlgItem(window_, kExplanation), u"");
  SetResourceText(7802, GetDlgItem(window_, kLocalForm), u"Create as Local Custom Form");
  SetWindowTextW(GetDlgItem(window_, kWidth), u"");
  SetWindowTextW(GetDlgItem(window_, kLength), u"");

  CheckRadioButton(window_, kInches, kMillimetres, kInches);
  if (XmlInUse(context)) context->xmlParser->RunFeatureMacros(u"CustomSize", core);
  RefreshLocalFormBox(context);
  paper_.SetPrinter(printer);

  // The current form.
  const DEVMODEW* dm = core ? core->GetDevMode() : nullptr;
  u16string current;
  if (dm) {
    size_t n = 0;
    while (n < CCHFORMNAME && dm->dmFormName[n]) ++n;
    current.assign(dm->dmFormName, n);
  }
  int kind = 0;
  if (FindForm(context, current.c_str(), &kind) && kind != 0) {
    Enable(window_, kLocalForm, false);
    Check(window_, kLocalForm, kind == 2);
    SetWindowTextW(GetDlgItem(window_, kName), current.c_str());
    formName_ = current;
    SetWindowTextW(GetDlgItem(window_, kSaveDelete), ButtonText(854, kDelete).c_str());
    Enable(window_, kSaveDelete, true);
    Enable(window_, IDOK, true);
  } else {
    SetWindowTextW(GetDlgItem(window_, kSaveDelete), ButtonText(3006, kSave).c_str());
    Enable(window_, kSaveDelete, false);
    Enable(window_, IDOK, false);
  }

  // The current paper's size in the engine's unit.
  int32_t width = 0, height = 0;
  if (dm && !GetPaperSizeDimensions(dm->dmPaperSize, &width, &height, context->queueInfo, core)) width = height = 0;
  const bool metric = tree && tree->workingSettings().View().U32(JXOffset::A4PaperRegion) != 0;
  unit_ = metric ? 1 : 0;
  CheckRadioButton(window_, kInches, kMillimetres, metric ? kMillimetres : kInches);
  width_ = metric ? width / 10.0 : width / 254.0;
  length_ = metric ? height / 10.0 : height / 254.0;
  SetEntry(kWidth, width_);
  SetEntry(kLength, length_);
  SendMessageW(GetDlgItem(window_, kWidth), EM_SETMODIFY, FALSE, 0);
  SendMessageW(GetDlgItem(window_, kLength), EM_SETMODIFY, FALSE, 0);

  const bool hasBorderless = core && core->HasFeature(u"JXCustomBorderless", -1, 0);
  ShowWindow(GetDlgItem(window_, kBorderless), hasBorderless ? SW_SHOW : SW_HIDE);
  if (hasBorderless) Check(window_, kBorderless, IsBorderlessForm(current.c_str()));
  borderless_ = Checked(window_, kBorderless) ? 1 : 0;

  LoadRanges(printer);
  ShowHints();
  SendMessageW(GetDlgItem(window_, kName), EM_LIMITTEXT, CanChangePrinter(printer) ? 31 : 15, 0);

  if (LOBYTE(LOWORD(GetVersion())) < 6)
    SetWindowLongPtrW(window_, GWL_EXSTYLE, GetWindowLongPtrW(window_, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
  if (tree && tree->workingSettings().View().U16(treefield::kDuplex) != 1) tree->SetPageOrder(0);
}

void CCustomPaperDlg::CheckEntry(int editId, PageContext* context) {
  const u16string text = ControlText(GetDlgItem(window_, editId));
  const double number = ParseNumber(text);
  const bool isWidth = editId == kWidth;
  const int32_t low = isWidth ? minWidth_ : minLength_, high = isWidth ? maxWidth_ : maxLength_;
  // Without the device's limits nothing is forced: the entry stays as typed
  // (only a size beyond what micrometres can count is cut to that).
  const double top = high > 0 ? double(high) : double(std::numeric_limits<int32_t>::max());
  double microns = 0;
  bool forced = false;
  if (unit_ == 1) {
    microns = number * kMicronsPerMillimetre;
    if (microns > double(std::numeric_limits<int32_t>::max())) {
      microns = top;
      forced = true;
    }
  } else if (number > kMaxInches) {
    microns = top;
    forced = true;
  } else {
    microns = number * kMicronsPerInch;
  }
  microns = std::trunc(microns);
  if (high > 0) {
    if (microns < low) {
      microns = low;
      forced = true;
    } else if (microns > high) {
      microns = high;
      forced = true;
    }
  }
  if (forced) {
    SetEntry(editId, microns / MicronsPerUnit(unit_));
    adjusted_ = 1;
    UpdateButtons(context);
  } else if (IsDecimal(text)) {
    const BOOL modified = BOOL(SendMessageW(GetDlgItem(window_, editId), EM_GETMODIFY, 0, 0));
    SetEntry(editId, number);
    SendMessageW(GetDlgItem(window_, editId), EM_SETMODIFY, modified, 0);
  }
}

void CCustomPaperDlg::ChangeUnit(int newUnit, PageContext*) {
  if (newUnit == unit_) return;
  const double from = MicronsPerUnit(unit_), to = MicronsPerUnit(newUnit);
  for (int id : {kWidth, kLength}) {
    HWND edit = GetDlgItem(window_, id);
    const BOOL modified = BOOL(SendMessageW(edit, EM_GETMODIFY, 0, 0));
    const double microns = std::trunc(EntryValue(id) * from);
    SetEntry(id, microns / to);
    SendMessageW(edit, EM_SETMODIFY, modified, 0);
  }
  unit_ = newUnit;
  ShowHints();
  if (adjusted_ == 1) adjusted_ = 2;
}

void CCustomPaperDlg::UpdateButtons(PageContext* context) {
  const bool modified = SendMessageW(GetDlgItem(window_, kWidth), EM_GETMODIFY, 0, 0) ||
                        SendMessageW(GetDlgItem(window_, kLength), EM_GETMODIFY, 0, 0) || adjusted_ == 1;
  const u16string name = NameText();
  const u16string usable = UsableName();
  const double per = MicronsPerUnit(unit_);
  const int64_t w = Microns(EntryValue(kWidth) * per), l = Microns(EntryValue(kLength) * per);
  bool changed = false, found = false, exact = false;
  u16string label;
  int kind = 0;
  if (!name.empty() && FindForm(context, name.c_str(), &kind) && kind != 0) {
    found = true;
    changed = !platform::EqualsNoCase(name.c_str(), formName_.c_str());
    int64_t fw = 0, fl = 0;
    if (kind == 1) {
      DWORD needed = 0;
      GetFormW(Printer(context), name.c_str(), 1, nullptr, 0, &needed);
      std::vector<BYTE> info(needed ? needed : 1);
      if (needed && GetFormW(Printer(context), name.c_str(), 1, info.data(), needed, &needed)) {
        const auto* form = reinterpret_cast<const FORM_INFO_1W*>(info.data());
        fw = form->Size.cx;
        fl = form->Size.cy;
      }
      Check(window_, kLocalForm, false);
    } else {
      UserFormRecord record;
      if (paper_.GetFormSize(name, record)) {
        fw = record.width;
        fl = record.height;
      }
      Check(window_, kLocalForm, true);
    }
    Enable(window_, kLocalForm, false);
    if (std::llabs(w - fw) >= 500 || std::llabs(l - fl) >= 500) {
      if (modified) {
        label = ButtonText(3006, kSave);
        changed = true;
      }
    } else {
      label = ButtonText(854, kDelete);
      changed = true;
    }
    exact = w == fw && l == fl;
  } else {
    RefreshLocalFormBox(context);
  }
  if (!found && !usable.empty() && name != u"Custom") {
    label = ButtonText(3006, kSave);
    changed = true;
  }
  if (found && exact) {
    Enable(window_, kLocalForm, false);
    label = ButtonText(854, kDelete);
  } else if (label.empty() && modified && !usable.empty() && found) {
    // A size within half a millimetre of the stored one keeps offering
    // the deletion.
    label = ButtonText(3006, kSave);
  } else if (!changed) {
    Enable(window_, kSaveDelete, false);
    Enable(window_, IDOK, false);
    return;
  }
  if (!label.empty()) SetWindowTextW(GetDlgItem(window_, kSaveDelete), label.c_str());
  // A name that cannot be used is never saved, whatever the button read.
  const bool savable = !usable.empty();
  Enable(window_, kSaveDelete, savable);
  Enable(window_, IDOK, savable);
}

int CCustomPaperDlg::DeleteForm(HANDLE printer, const char16_t* name, PageContext* context, bool adminMessage) {
  if (!printer || !name || !name[0]) return 0;
  if (DeleteFormW(printer, name)) return 1;
  const DWORD error = GetLastError();
  paper_.SetPrinter(printer);
  paper_.LoadForms(printer);
  UserFormRecord record;
  if (paper_.GetFormSize(name, record)) {
    CJXForm form(name, CJXForm::kUser, record.width, record.height, record.left, record.top, record.right,
                 record.bottom);
    if (paper_.DeleteUserForm(form)) return 1;
  }
  if (!adminMessage) {
    SetLastError(error);
    return 0;
  }
  if (error == ERROR_ACCESS_DENIED) ShowAdminMessage();
  else if (XmlInUse(context)) context->xmlParser->RunMacro(u"macro_pop_up_CustomPaper", Core(context));
  SetLastError(error);
  return 0;
}

int CCustomPaperDlg::SaveForm(PageContext* context) {
  HANDLE printer = Printer(context);
  u16string name = UsableName();
  if (!printer || name.empty()) return 0;
  const u16string oversize = ButtonText(5064, u" - oversize");
  if (!oversize.empty() && name.size() > oversize.size() && name.find(oversize) != u16string::npos)
    name.resize(name.size() - oversize.size());

  const double per = MicronsPerUnit(unit_);
  // A form of no size, a negative one or one beyond what a form can hold is
  // never stored.
  if (!StorableMicrons(EntryValue(kWidth) * per) || !StorableMicrons(EntryValue(kLength) * per)) {
    SetLastError(ERROR_INVALID_DATA);
    return 0;
  }
  const int32_t width = Microns(EntryValue(kWidth) * per);
  const int32_t length = Microns(EntryValue(kLength) * per);

  int kind = 0;
  const bool exists = FindForm(context, name.c_str(), &kind) != 0;
  if (exists && kind == 0) return 0;  // a built-in or printer form keeps its name
  const bool replaceSpooler = exists && kind == 1;
  if (exists && kind == 2) Check(window_, kLocalForm, true);
  const bool local = Checked(window_, kLocalForm) && !replaceSpooler;

  CJXForm form(name, CJXForm::kUser, width, length, 0, 0, width, length);
  int result = 0;
  if (local) {
    paper_.SetPrinter(printer);
    paper_.LoadForms(printer);
    const int stored = paper_.SaveUserForm(form);
    if (stored == 5) {
      char16_t text[kResourceStringChars] = {};
      const u16string message =
          LoadResourceString(kTableFullString, text) ? u16string(text) : u16string(kTableFullText);
      const u16string caption = ButtonText(3889, u"For Your Information");
      CJXUtility::ShowMessage(window_, message.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
    }
    // A form that could not be stored keeps the dialog open.
    result = stored >= 2 && stored <= 4 ? 1 : 0;
    if (!result) SetLastError(stored == 5 ? ERROR_DISK_FULL : ERROR_NOT_ENOUGH_MEMORY);
  } else if (replaceSpooler) {
    // The stored form is replaced in one step: nothing is lost when the
    // new size cannot be stored.
    result = SetFormW(printer, name.c_str(), 1, reinterpret_cast<BYTE*>(const_cast<FORM_INFO_1W*>(&form.SpoolerRecord())))
                 ? 1
                 : 0;
  } else {
    FORM_INFO_1W record = form.SpoolerRecord();
    record.Flags = FORM_USER;
    result = AddFormW(printer, 1, reinterpret_cast<BYTE*>(&record)) ? 1 : 0;
  }
  if (!result) return 0;
  formName_ = name;
  width_ = width / per;
  length_ = length / per;

  const DWORD error = GetLastError();
  if (HKEY vendor = OpenMachineKey(u"Software\\Morvane-Tessaly\\JX Unidrv")) RegCloseKey(vendor);
  if (HKEY marks = OpenMachineKey(kBorderlessKey)) {
    if (Checked(window_, kBorderless)) {
      static const char16_t kMark[] = u"Borderless";
      RegSetValueExW(marks, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(kMark), sizeof kMark);
    } else {
      RegDeleteValueW(marks, name.c_str());
    }
    RegCloseKey(marks);
  }
  SetLastError(error);
  return 1;
}

void CCustomPaperDlg::OnSaveDelete(PageContext* context) {
  HANDLE printer = Printer(context);
  if (ButtonReads(854, kDelete)) {
    const u16string text = ButtonText(3011, u"Are you sure you want to delete the selected item?");
    const u16string caption = ButtonText(876, u"Warning");
    if (CJXUtility::ShowMessage(window_, text.c_str(), caption.c_str(), MB_OKCANCEL | MB_ICONWARNING) != IDOK) return;
    if (DeleteForm(printer, NameText().c_str(), context, true)) {
      SendMessageW(GetDlgItem(window_, kBorderless), BM_GETCHECK, 0, 0);
      Enable(window_, kSaveDelete, false);
      SetFocus(GetDlgItem(window_, IDOK));
    }
    return;
  }
  if (SaveForm(context)) {
    Enable(window_, kSaveDelete, false);
    SetFocus(GetDlgItem(window_, IDOK));
  } else {
    const DWORD error = GetLastError();
    ShowSaveFailure(error);
    if (error == ERROR_ACCESS_DENIED) SetFocus(GetDlgItem(window_, IDCANCEL));
  }
}

bool CCustomPaperDlg::ShowHelp(const HELPINFO* info, PageContext* context) {
  if (!info) return false;
  const int id = info->iCtrlId;
  for (const auto& h : kHelp) {
    if (h.id != id) continue;
    CJXTreeView* tree = Tree(context);
    const u16string path =
        tree ? tree->workingSettings().View().Text(finishing_fields::kHelpPath, 256) : u16string();
    char16_t file[128] = {};
    CopyHelpFilePath(file, path.c_str());
    return ShowHtmlHelpTopic(file, window_, h.page) == 1;
  }
  return false;
}

INT_PTR CALLBACK CCustomPaperDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* param = reinterpret_cast<DialogParam*>(message == WM_INITDIALOG ? lParam
                                                                        : GetWindowLongPtrW(window, DWLP_USER));
  if (!param || !param->self) {
    if (message == WM_INITDIALOG || message == WM_COMMAND) SetLastError(ERROR_INVALID_DATA);
    if (message == WM_CLOSE) EndDialog(window, 2);
    return message == WM_INITDIALOG ? TRUE : FALSE;
  }
  CCustomPaperDlg* self = param->self;
  PageContext* context = param->context;
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(window, DWLP_USER, lParam);
      self->Open(window, context);
      return TRUE;
    case WM_HELP:
      self->ShowHelp(reinterpret_cast<const HELPINFO*>(lParam), context);
      return TRUE;
    case WM_CLOSE:
      EndDialog(window, 2);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      HWND control = reinterpret_cast<HWND>(lParam);
      switch (id) {
        case kName:
          if (code == EN_CHANGE) self->UpdateButtons(context);
          else if (code == EN_SETFOCUS) SendMessageW(control, EM_SETSEL, 0x7FFF, 0x7FFF);
          return TRUE;
        case kWidth:
        case kLength:
          if (code == EN_KILLFOCUS) self->CheckEntry(id, context);
          else if (code == EN_CHANGE && GetFocus() == control) self->UpdateButtons(context);
          return TRUE;
        case kInches:
        case kMillimetres:
          self->ChangeUnit(id == kMillimetres ? 1 : 0, context);
          return TRUE;
        case kBorderless:
          self->borderless_ = Checked(window, kBorderless) ? 1 : 0;
          if (self->borderless_ && XmlInUse(context))
            context->xmlParser->RunFeatureMacros(u"JXCustomBorderless", Core(context));
          self->UpdateButtons(context);
          return TRUE;
        case kLocalForm:
          if (XmlInUse(context))
            SelectCoreFeatureOptionIndex(Core(context), u"JXLocalCustomPaper", Checked(window, kLocalForm) ? 1 : 0,
                                         0);
          self->UpdateButtons(context);
          return TRUE;
        case kSaveDelete:
          self->OnSaveDelete(context);
          return TRUE;
        case IDOK:
          // Enter in a size box leaves no focus change: the entries are
          // brought into the device's range before anything is stored.
          self->CheckEntry(kWidth, context);
          self->CheckEntry(kLength, context);
          if (self->ButtonReads(3006, kSave) && IsWindowEnabled(GetDlgItem(window, kSaveDelete))) {
            // A form that could not be stored keeps the dialog open, and the
            // user is told why.
            if (!self->SaveForm(context)) {
              self->ShowSaveFailure(GetLastError());
              return TRUE;
            }
          }
          EndDialog(window, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(window, 2);
          return TRUE;
        default:
          return FALSE;
      }
    }
    default:
      return FALSE;
  }
}
