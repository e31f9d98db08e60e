// The resizing block of the Effects page: actual size or scaling options,
// the scaling types, "Print document on" and its paper-id mapping, the
// percentage, the alignment, the scale-to-fit ratio and the rules that tie
// scaling to posters, pages per sheet and special papers.
#include <cstring>
#include <string>

#include "foundation/byte_codec.h"
#include "foundation/core_ui_helper.h"
#include "foundation/jx_common.h"
#include "foundation/paper_utility.h"
#include "foundation/process_markers.h"
#include "foundation/user_printer_settings.h"
#include "ui/features/jx_xml_parser.h"
#include "platform/text.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui/tabs/effects_tab.h"
#include "ui/tabs/paper_media_tab.h"
#include "win32/compstui.h"
#include "win32/oleauto.h"
#include "win32/spooler.h"
#include "win32/user.h"

using std::u16string;
using namespace effects_ids;
namespace F = effects_fields;

namespace {

// DC_PAPERNAMES returns fixed records of 64 characters. A name that fills its whole record has no
// terminator, so the loops over these records stop at this length as well as at a zero.
constexpr int kPaperNameChars = 64;

// Gives an empty string for a null combo, for an index of -1 (what CB_GETCURSEL returns with
// nothing selected) and for an entry without text. CB_GETLBTEXT also writes a terminator, which
// lands on the one the string already keeps behind its last character.
u16string ComboText(HWND combo, LRESULT index) {
  if (!combo || index < 0) return {};
  const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(index), 0);
  if (length <= 0) return {};
  u16string text(size_t(length), u'\0');
  SendMessageW(combo, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text.data()));
  return text;
}

// A string option (not a resource id) that is not both hidden and marked.
const char16_t* OptionText(const _OPTPARAM& option) {
  // pData holds either a pointer or a resource id. Ids lie below 0x10000 and must not be
  // dereferenced, so they come back as null, as does a null pData. The option's flags are not
  // looked at here; callers test them.
  const auto* text = reinterpret_cast<const char16_t*>(option.pData);
  return reinterpret_cast<uintptr_t>(text) >= 0x10000 ? text : nullptr;
}

// A non-null result has an option type, so callers read pOptType->Count without a further check.
// The item belongs to the core and is not freed here.
_OPTITEM* FormItem(IJXCoreUIHelper* core) {
  _OPTITEM* item = nullptr;
  return GetCoreItemByDMPubID(core, 9, -1, &item) == kCoreOk && item && item->pOptType ? item : nullptr;
}

}  // namespace

// ---- paper names and the paper-id mapping ----

BOOL CJXEffectsTab::LoadPaperNames(PageContext* context) {
  // The old names go first, so every failure below leaves the list empty. The lookups then skip
  // the names and work from the form item's options.
  FreePaperNames();
  IJXCoreUIHelper* core = Core(context);
  const char16_t* printer = core ? core->GetPrinterName() : nullptr;
  const char16_t* port = context->queueInfo ? context->queueInfo->portName : nullptr;
  const DEVMODEW* pub = pageParam() ? pageParam()->pPublicDM : nullptr;
  // With a null buffer the call returns just the number of names. The second call must pass the
  // same printer, port and DEVMODE, or the count may not fit the data.
  const int count = DeviceCapabilitiesW(printer, port, DC_PAPERNAMES, nullptr, pub);
  if (count <= 0) return FALSE;
  std::vector<char16_t> buffer(size_t(count + 1) * kPaperNameChars, 0);
  if (DeviceCapabilitiesW(printer, port, DC_PAPERNAMES, buffer.data(), pub) == -1) return FALSE;
  for (int i = 0; i < count; ++i) {
    const char16_t* name = buffer.data() + size_t(i) * kPaperNameChars;
    size_t n = 0;
    while (n < kPaperNameChars && name[n]) ++n;
    // Blank names are stored too. Entry i must stay at index i, because the lookups pair
    // paperNames_[i] with paperIds[i].
    paperNames_.emplace_back(name, n);
  }
  return TRUE;
}

void CJXEffectsTab::FreePaperNames() { paperNames_.clear(); }

// Turns a list entry into a paper id by its text. The queue's names are tried first: text equal to
// paperNames_[3] gives paperIds[3]. Failing that, the form option with this text is selected for a
// moment and the document's paper is read. -1 means no match.
int32_t CJXEffectsTab::PaperSizeFromComboItem(int count, int index, const WORD* paperIds, PageContext* context) {
  const u16string text = ComboText(control(kPrintOn), index);
  if (text.empty()) return -1;
  if (!paperNames_.empty() && paperIds)
    for (int i = 0; i < count && size_t(i) < paperNames_.size(); ++i)
      if (paperNames_[size_t(i)] == text) return paperIds[i];
  IJXCoreUIHelper* core = Core(context);
  _OPTITEM* form = FormItem(core);
  // Option 0 is not searched below, so an item with one option has nothing to offer.
  if (!form || form->pOptType->Count <= 1) return -1;
  const LONG previous = form->Sel;
  int32_t result = -1;
  for (int j = 1; j < form->pOptType->Count; ++j) {
    const _OPTPARAM& o = form->pOptType->pOptParam[j];
    const char16_t* name = OptionText(o);
    // An option is passed over here just when it is both hidden and marked with the warning icon.
    // With one of the two flags it can still be matched, which is looser than the tests that fill
    // the list.
    if (!name || ((o.Flags & OPTPF_HIDE) && (o.Flags & OPTPF_OVERLAY_WARNING_ICON)) || text != name) continue;
    // The id is taken only if the option really became the selection, since the core may refuse it
    // or settle on another. The old selection is put back on the next line in either case, so a
    // lookup does not change the document's paper.
    if (SelectCoreItemByDMPubID(core, 9, -1, j) == kCoreOk && form->Sel == j) result = DocumentPaper();
    SelectCoreItemByDMPubID(core, 9, -1, previous);
    break;
  }
  return result;
}

// The reverse of PaperSizeFromComboItem: paper id to name, name to list position. It returns -1
// when neither the queue's names nor the current form option leads to an entry.
int32_t CJXEffectsTab::ComboIndexFromPaperSize(int count, const WORD* paperIds, int32_t paperId, PageContext* context) {
  HWND combo = control(kPrintOn);
  if (!combo) return -1;
  if (paperIds && !paperNames_.empty()) {
    for (int i = 0; i < count; ++i) {
      if (paperIds[i] != paperId || size_t(i) >= paperNames_.size()) continue;
      // A start index of -1 searches the list from the top. The comparison covers the whole string
      // but ignores case.
      const LRESULT at = SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1),
                                      reinterpret_cast<LPARAM>(paperNames_[size_t(i)].c_str()));
      if (at != CB_ERR) return int32_t(at);
      // The first named record with this id decides. If its name is not in the list, the search
      // moves on to the form item and not to a second record with the same id.
      break;
    }
  }
  // The document's own paper is the form item's selection.
  if (paperId == DocumentPaper()) {
    if (_OPTITEM* form = FormItem(Core(context)); form && form->Sel >= 0 && form->Sel < form->pOptType->Count)
      if (const char16_t* name = OptionText(form->pOptType->pOptParam[form->Sel])) {
        const LRESULT at = SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(name));
        if (at != CB_ERR) return int32_t(at);
      }
  }
  return -1;
}

// Without a selection the index is -1, the text is empty and the result is -1. Without queue data
// the ids are null, so the id has to come from the form options.
int32_t CJXEffectsTab::ComboPaper(PageContext* context) {
  const LRESULT at = SendMessageW(control(kPrintOn), CB_GETCURSEL, 0, 0);
  const PrinterQueueInfo* q = context->queueInfo;
  return PaperSizeFromComboItem(q ? int(q->paperCount) : 0, int(at), q ? q->paperNumbers : nullptr, context);
}

// With letterFallback the order is the requested paper, the document's paper, an entry named
// Letter, then the first entry. Without it a missing paper goes straight to the first entry.
// selectedTarget_ is set along with the list so that the two agree.
void CJXEffectsTab::SelectComboPaper(PageContext* context, int32_t paperId, bool letterFallback) {
  HWND combo = control(kPrintOn);
  if (!combo) return;
  const PrinterQueueInfo* q = context->queueInfo;
  const int count = q ? int(q->paperCount) : 0;
  const WORD* ids = q ? q->paperNumbers : nullptr;
  int32_t at = ComboIndexFromPaperSize(count, ids, paperId, context);
  if (at < 0 && letterFallback) at = ComboIndexFromPaperSize(count, ids, DocumentPaper(), context);
  if (at < 0 && letterFallback) {
    const LRESULT letter = SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(u"Letter"));
    at = letter == CB_ERR ? -1 : int32_t(letter);
  }
  if (at < 0) at = 0;
  SendMessageW(combo, CB_SETCURSEL, WPARAM(at), 0);
  selectedTarget_ = at;
}

void CJXEffectsTab::SelectLargePaperTarget(HWND page, PageContext* context) {
  (void)page;
  SelectComboPaper(context, Working(context).I32(F::kTargetPaper), true);
}

// Changes the document's paper itself, not the target list. The option is found by its displayed
// text, ignoring case; if there is none, the selection stays as it was and the model's rules still
// run.
void CJXEffectsTab::SelectLetterPaper(PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  _OPTITEM* form = FormItem(core);
  if (!form) return;
  for (int j = 0; j < form->pOptType->Count; ++j) {
    const char16_t* name = OptionText(form->pOptType->pOptParam[j]);
    if (!name || !platform::EqualsNoCase(name, u"LETTER")) continue;
    SelectCoreItemByDMPubID(core, 9, -1, j);
    break;
  }
  // The model's rules follow the paper change.
  CJXXmlParser* parser = context->ui ? context->ui->GetXmlParser() : nullptr;
  if (parser && parser->loaded) parser->RunFeatureMacros(PostScript(context) ? u"PageSize" : u"PaperSize", core);
}

// Chooses a target when the document is on a paper that cannot be its own target. Banner papers
// look for their half-size paper, borderless ones for their paired paper and then Letter. When
// that fails, the first entry is taken.
void CJXEffectsTab::SelectSpecialPaperFallback(PageContext* context) {
  HWND combo = control(kPrintOn);
  CJXTreeView* tree = context->treeView;
  auto select = [&](const char16_t* text) {
    const LRESULT at = text ? SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text))
                            : LRESULT(CB_ERR);
    if (at == CB_ERR) return false;
    SendMessageW(combo, CB_SETCURSEL, WPARAM(at), 0);
    selectedTarget_ = int32_t(at);
    return true;
  };
  if (tree->IsBannerPaperSelected()) {
    char16_t* half = nullptr;
    // The search must run before the delete below, because it uses the returned buffer. The buffer
    // is ours to free whether or not a name was found, and delete[] accepts null.
    const bool found = tree->GetHalfSizePaperName(&half) && select(half);
    delete[] half;
    if (found) return;
  } else if (tree->IsBorderlessPaperSelected()) {
    // The entry whose paper is the one the helper XML pairs with the
    // borderless paper, else Letter.
    char16_t mapped[256] = {};
    if (LookupBorderlessPaper(context, mapped) && mapped[0]) {
      IJXCoreUIHelper* core = Core(context);
      const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < count; ++i) {
        char16_t* keyword = nullptr;
        // The mapped name is an option keyword, while the list holds displayed text. Each entry is
        // therefore passed to the core to get its keyword before the two are compared. The keyword
        // is freed on every round, before the result is acted on.
        const bool same = SelectCoreOptionByName(core, u"PaperSize", ComboText(combo, i).c_str(), &keyword) ==
                              kCoreOk &&
                          keyword && platform::EqualsNoCase(keyword, mapped);
        delete[] keyword;
        if (same) {
          SendMessageW(combo, CB_SETCURSEL, WPARAM(i), 0);
          selectedTarget_ = int32_t(i);
          return;
        }
      }
    }
    if (select(u"LETTER")) return;
  }
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  selectedTarget_ = 0;
}

// Tries out the form with this text to learn whether two-sided printing would be refused on it,
// then puts the old form back. What remains is the outcome in the working settings. If no option
// has this text, nothing is changed.
void CJXEffectsTab::SelectFormByText(PageContext* context, const u16string& text) {
  IJXCoreUIHelper* core = Core(context);
  _OPTITEM* form = FormItem(core);
  if (!form) return;
  JXBlock w = Working(context);
  const LONG previous = form->Sel;
  for (int j = 0; j < form->pOptType->Count; ++j) {
    const char16_t* name = OptionText(form->pOptType->pOptParam[j]);
    if (!name || text != name) continue;
    SelectCoreItemByDMPubID(core, 9, -1, j);
    _OPTITEM* duplex = nullptr;
    bool warned = false;
    // The duplex item has to be read after the form was selected, because its warning flags are
    // expected to reflect that form. A warning on either option 1 or option 2 counts.
    if (GetCoreItemByDMPubID(core, 7, -1, &duplex) == kCoreOk && duplex && duplex->pOptType)
      for (int k : {1, 2})
        if (k < duplex->pOptType->Count && (duplex->pOptType->pOptParam[k].Flags & OPTPF_OVERLAY_WARNING_ICON))
          warned = true;
    if (w.U16(F::kDuplex) != 1 && warned) {
      w.SetU32(F::kDuplexRefused, 1);
      w.SetU32(F::kManualDuplexForced, 1);
    } else {
      // Just the refusal is withdrawn here; kManualDuplexForced keeps whatever value it had.
      w.SetU32(F::kDuplexRefused, 0);
    }
    SelectCoreItemByDMPubID(core, 9, -1, previous);
    return;
  }
}

// ---- the "Print document on" list ----

namespace {

// Option keywords of a feature, in option order (empty when unreadable).
std::vector<u16string> Keywords(IJXCoreUIHelper* core, const char16_t* feature) {
  // A null keyword is stored as an empty string and not dropped, so that keywords[j] keeps
  // describing option j of the feature.
  std::vector<u16string> keywords;
  char16_t** list = nullptr;
  int32_t count = 0;
  if (core && core->EnumOptions(feature, &list, &count, -1, 0) == kCoreOk && list)
    for (int32_t i = 0; i < count; ++i) keywords.emplace_back(list[i] ? list[i] : u"");
  FreePointerArray(reinterpret_cast<void**>(list), count);
  return keywords;
}

u16string NodeText(IXMLDOMNode* node) {
  BSTR text = nullptr;
  u16string out;
  // SysStringLen reads the length stored with the BSTR. The text is copied out because the BSTR is
  // freed before returning; SysFreeString accepts null, so the failure path needs no test.
  if (SUCCEEDED(node->get_text(&text)) && text) out.assign(text, SysStringLen(text));
  SysFreeString(text);
  return out;
}

void AddText(HWND combo, const char16_t* text) {
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

// Papers larger than the custom range cannot be scaled from when the large
// paper accessory decides what may be printed on.
bool BeyondCustomRange(const PrinterQueueInfo* queue, size_t index, int32_t maxWidth, int32_t maxHeight) {
  // Without size data, or with an index past the queue's papers, the answer is false and the paper
  // stays in the list.
  if (!queue || !queue->paperSizes || index >= queue->paperCount) return false;
  // The limits use a unit a hundred times finer than the queue's sizes. A maxWidth of 215900
  // becomes 2159, so a paper of width 2159 still fits and one of 2970 does not. One side over its
  // limit is enough.
  return queue->paperSizes[index].x > maxWidth / 100 || queue->paperSizes[index].y > maxHeight / 100;
}

}  // namespace

void CJXEffectsTab::FillTargetPaperList(PageContext* context) {
  CJXXmlParser* parser = context->ui ? context->ui->GetXmlParser() : nullptr;
  if (!FillTargetPaperFromHelperXml(control(kPrintOn), parser, context)) FillTargetPaperFromFeature(context);
}

BOOL CJXEffectsTab::FillTargetPaperFromHelperXml(HWND combo, CJXXmlParser* parser, PageContext* context) {
  if (!combo) return FALSE;
  ShowWindow(combo, SW_SHOW);
  // The list is emptied before the parser is checked. A FALSE return therefore leaves it empty for
  // FillTargetPaperFromFeature to fill.
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  IJXCoreUIHelper* core = Core(context);
  CJXTreeView* tree = context->treeView;
  const std::vector<u16string> keywords = Keywords(core, PostScript(context) ? u"PageSize" : u"PaperSize");
  int32_t maxWidth = 0, maxHeight = 0;
  tree->GetCustomPaperRange(&maxWidth, &maxHeight);
  if (!parser || !parser->loaded || !parser->document()) return FALSE;
  IXMLDOMNodeList* entries = parser->section(kXmlPaperOptions);
  LONG length = 0;
  // A missing or empty section is reported as failure, which sends the caller to the feature's own
  // options.
  if (!entries || FAILED(entries->get_length(&length)) || length <= 0) return FALSE;
  _OPTITEM* form = FormItem(core);
  const bool fromLarge = tree->IsScaleFromLargePaperInstalled() != 0;
  // Several options may carry one listed keyword: the first comes in the
  // list's order, the others after the whole list.
  std::vector<u16string> keptAside;
  for (LONG e = 0; e < length; ++e) {
    IXMLDOMNode* node = nullptr;
    if (entries->get_item(e, &node) != S_OK || !node) continue;
    const u16string name = NodeText(node);
    node->Release();
    bool first = true;
    for (int j = 0; form && j < form->pOptType->Count && size_t(j) < keywords.size(); ++j) {
      const _OPTPARAM& o = form->pOptType->pOptParam[j];
      const char16_t* text = OptionText(o);
      // Either flag alone rules an option out here, so hidden papers and papers in conflict with
      // other settings are not offered.
      if (!text || (o.Flags & (OPTPF_HIDE | OPTPF_OVERLAY_WARNING_ICON))) continue;
      if (!platform::EqualsNoCase(keywords[size_t(j)], name) ||
          platform::EqualsNoCase(text, u"POSTSCRIPT CUSTOM PAGE SIZE"))
        continue;
      if (fromLarge && BeyondCustomRange(context->queueInfo, size_t(j), maxWidth, maxHeight)) continue;
      // With A4 and Letter listed and two options carrying the A4 keyword, the result is the first
      // A4 option, Letter, then the second A4 option.
      if (first) AddText(combo, text);
      else keptAside.emplace_back(text);
      first = false;
    }
  }
  for (const u16string& text : keptAside) AddText(combo, text.c_str());
  // Once the section has entries the result is TRUE even if no option matched, so the fallback
  // does not run in that case.
  return TRUE;
}

// Collects the user's own forms whose size lies within the model's custom paper limits, both ends
// included. The list is cleared first, so a failure leaves it empty and not with old names.
BOOL CJXEffectsTab::GetCustomFormsInRange(PageContext* context, std::vector<u16string>* names) {
  if (!names) return FALSE;
  names->clear();
  IJXCoreUIHelper* core = Core(context);
  CJXXmlParser* parser = context && context->ui ? context->ui->GetXmlParser() : nullptr;
  if (!core || !parser) return FALSE;
  // The size limits of custom papers come from the model's rules.
  if (parser->loaded) parser->RunFeatureMacros(u"CustomSize", core);
  HANDLE printer = core->GetPrinterHandle();
  DWORD needed = 0, count = 0;
  // This call is meant to fail: it asks for the buffer size, and only ERROR_INSUFFICIENT_BUFFER
  // with a size above zero is a usable answer. If it succeeds there are no forms to read, and the
  // function returns FALSE.
  if (EnumFormsW(printer, 1, nullptr, 0, &needed, &count) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || !needed)
    return FALSE;
  std::vector<BYTE> buffer(needed);
  if (!EnumFormsW(printer, 1, buffer.data(), needed, &needed, &count)) return FALSE;
  const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    const FORM_INFO_1W& f = forms[i];
    // FORM_USER is zero, so it has to be compared as a whole value; a bit test could not find it.
    if (f.Flags != FORM_USER || !f.pName) continue;
    if (f.Size.cx < parser->customMinWidth || f.Size.cx > parser->customMaxWidth ||
        f.Size.cy < parser->customMinLength || f.Size.cy > parser->customMaxLength)
      continue;
    // pName points into the buffer, which is gone after the return, so the name is copied.
    u16string name(f.pName);
    if (name.size() > 255) name.resize(255);
    names->push_back(std::move(name));
  }
  return TRUE;
}

void CJXEffectsTab::FillTargetPaperFromFeature(PageContext* context) {
  HWND combo = control(kPrintOn);
  if (!combo || !pageParam() || !pageParam()->pPublicDM) return;
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  // Any result but zero ends the fill here. Otherwise the PostScript auto-scaling feature is
  // tried, and last the printer's paper names matched against the form options.
  if (tree->SyncControlWithFeature(9, nullptr, combo, nullptr, nullptr, 1, 0, 0, nullptr) != 0) return;
  _OPTITEM* scaling = nullptr;
  if (core && core->GetFeatureItem(u"JXPSAutoScaling", &scaling, -1, 0) == kCoreOk && scaling && scaling->pOptType) {
    // The PostScript queue scales onto the papers of its own auto-scaling
    // feature, and onto the user's forms that fit its custom page.
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    const std::vector<u16string> keywords = Keywords(core, u"JXPSAutoScaling");
    bool custom = false;
    // Option 0 is left out of the list; it is the one ResetPSDocumentScaling selects to turn the
    // feature back.
    for (int j = 1; j < scaling->pOptType->Count; ++j) {
      const _OPTPARAM& o = scaling->pOptType->pOptParam[j];
      const char16_t* text = OptionText(o);
      const bool isCustom = (size_t(j) < keywords.size() && platform::EqualsNoCase(keywords[size_t(j)], u"JXCustomPaperSize")) ||
                            (text && platform::EqualsNoCase(text, u"JXCustomPaperSize"));
      // The custom size option is not shown itself. Its presence, even when hidden or marked, is
      // what allows the user's forms to be added below.
      custom = custom || isCustom;
      if (!text || isCustom || (o.Flags & (OPTPF_HIDE | OPTPF_OVERLAY_WARNING_ICON))) continue;
      AddText(combo, text);
    }
    std::vector<u16string> forms;
    if (custom && GetCustomFormsInRange(context, &forms))
      for (const u16string& name : forms) AddText(combo, name.c_str());
    return;
  }
  _OPTITEM* form = FormItem(core);
  if (!form) return;
  int32_t maxWidth = 0, maxHeight = 0;
  tree->GetCustomPaperRange(&maxWidth, &maxHeight);
  const char16_t* printer = core->GetPrinterName();
  const PrinterQueueInfo* q = context->queueInfo;
  DWORD count = 0;
  char16_t* names = nullptr;
  CJXCommon::BGetPaperNames(printer, q ? q->portName : nullptr, pageParam()->pPublicDM, &count, &names);
  const std::vector<u16string> keywords = Keywords(core, PostScript(context) ? u"PageSize" : u"PaperSize");
  HANDLE handle = core->GetPrinterHandle();
  const bool quessa = IsQuessaPrinter(handle);
  CPaperUtility* paper = quessa ? tree->GetPaperUtility(handle) : nullptr;
  const bool fromLarge = tree->IsScaleFromLargePaperInstalled() != 0;
  // Only papers a user can choose: no banner or borderless forms, nothing
  // hidden or forbidden.
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  // The printer's names set the order of the list, and the form options decide which of them are
  // allowed. Index i also selects the queue's size record for the range test.
  for (DWORD i = 0; names && i < count; ++i) {
    const char16_t* at = names + size_t(i) * kPaperNameChars;
    size_t n = 0;
    while (n < kPaperNameChars && at[n]) ++n;
    const u16string name(at, n);
    for (int j = 0; j < form->pOptType->Count; ++j) {
      _OPTPARAM& o = form->pOptType->pOptParam[j];
      const char16_t* text = OptionText(o);
      // This runs before the names are compared, so a user form can be made visible while another
      // name is being looked up and is then found when its own turn comes.
      if (paper && text && (o.Flags & OPTPF_HIDE) && paper->IsUserForm(text) && !IsBorderlessForm(text)) {
        // A form the user made stays choosable.
        o.Flags &= BYTE(~OPTPF_HIDE);
        core->ApplyOptItemSelection(form, form->Sel, 1);
      }
      if (!text || (o.Flags & (OPTPF_HIDE | OPTPF_OVERLAY_WARNING_ICON)) || name != text) continue;
      if (size_t(j) < keywords.size()) {
        const u16string upper = platform::ToUpper(keywords[size_t(j)]);
        // The search goes on after a banner or borderless keyword, since a later option may carry
        // the same text and be allowed.
        if (upper.rfind(u"JX_BANNER", 0) == 0 || upper.rfind(u"JX_BORDERLESS", 0) == 0) continue;
      }
      if (IsBorderlessForm(text)) continue;
      if (!(fromLarge && BeyondCustomRange(q, i, maxWidth, maxHeight))) AddText(combo, name.c_str());
      // The first allowed option settles the name, so one name is added at most once. A paper
      // beyond the custom range also ends the search, without being added.
      break;
    }
  }
  // The name block came from BGetPaperNames and is freed here as a byte array. It may be null,
  // which delete[] accepts.
  delete[] reinterpret_cast<BYTE*>(names);
}

// ---- the ratio ----

int CJXEffectsTab::GetScaleToFitPercent(PageContext* context) {
  // 100 is the neutral answer whenever the ratio cannot be worked out, here and when a paper's
  // size is unknown or a side of the document's paper is zero.
  if (!context || !context->queueInfo || !context->treeView || !Core(context)) return 100;
  int32_t tw = 0, th = 0, sw = 0, sh = 0;
  if (!GetPaperSizeDimensions(int16_t(ComboPaper(context)), &tw, &th, context->queueInfo, Core(context)) ||
      !GetPaperSizeDimensions(DocumentPaper(), &sw, &sh, context->queueInfo, Core(context)) || !sw || !sh)
    return 100;
  return ScaleToFitPercent(sw, sh, tw, th);
}

// Derives the factor from the working settings. A percentage other than 100 comes first, so 150
// gives 1.5; scaling options without fit give 1.0; everything else, actual size included, uses the
// ratio of the two papers.
void CJXEffectsTab::UpdateScaleFactor(PageContext* context) {
  JXBlock w = Working(context);
  const uint32_t percentage = w.U32(F::kPercentage);
  if (percentage != 100) {
    w.SetF32(F::kScaleFactor, float(percentage) / 100.0f);
  } else if (w.U32(F::kFit) == 1 && w.U32(F::kScaleToFit) == 0) {
    w.SetF32(F::kScaleFactor, 1.0f);
  } else if (context->queueInfo && context->queueInfo->paperSizes) {
    int32_t tw = 0, th = 0, sw = 0, sh = 0;
    // The factor is 1.0 if a size is missing. If the queue has no size table at all, this branch
    // is not entered and the stored factor is left as it was.
    float ratio = 1.0f;
    if (Core(context) &&
        GetPaperSizeDimensions(int16_t(ComboPaper(context)), &tw, &th, context->queueInfo, Core(context)) &&
        GetPaperSizeDimensions(DocumentPaper(), &sw, &sh, context->queueInfo, Core(context)) && sw && sh)
      ScaleToFitPercent(sw, sh, tw, th, &ratio);
    w.SetF32(F::kScaleFactor, ratio);
  }
}

// ---- the controls ----

int CJXEffectsTab::GetScalingType() {
  // The type is the entry's item data, not its position. OnScalingTypeChanged treats 0 as unscaled
  // at 100, 1 as fit to the target paper, and other values as a typed percentage. No selection
  // counts as 1.
  const LRESULT at = SendMessageW(control(kScalingType), CB_GETCURSEL, 0, 0);
  return at == CB_ERR ? 1 : int(SendMessageW(control(kScalingType), CB_GETITEMDATA, WPARAM(at), 0));
}

int CJXEffectsTab::GetAlignment() {
  const LRESULT at = SendMessageW(control(kAlignment), CB_GETCURSEL, 0, 0);
  return at == CB_ERR ? 0 : int(SendMessageW(control(kAlignment), CB_GETITEMDATA, WPARAM(at), 0));
}

void CJXEffectsTab::UpdateScalingTypeControls(int type) {
  // The percentage controls are all switched off first and come back for type 2 alone. Alignment
  // is available for each type except fit, type 1.
  for (int id : {kPercent, kPercentLabel, kPercentSpin, kPercentRange}) EnableWindow(control(id), FALSE);
  for (int id : {kAlignment, kAlignmentLabel}) EnableWindow(control(id), type == 1 ? FALSE : TRUE);
  if (type == 2)
    for (int id : {kPercent, kPercentRange, kPercentLabel, kPercentSpin}) EnableWindow(control(id), TRUE);
}

// The two choices between actual size and scaling options are left alone, so the user can still
// switch back.
void CJXEffectsTab::DisableScalingControls() {
  for (int id : {kScalingTypeLabel, kScalingType, kPrintOnLabel, kPrintOn, kPercentLabel, kPercent, kPercentSpin,
                 kAlignmentLabel, kAlignment, kPercentRange})
    EnableWindow(control(id), FALSE);
}

// With a typed percentage, a PostScript queue prints on the document's own paper: the target is
// set to it and the list is locked. Any other type unlocks the list but keeps its selection.
void CJXEffectsTab::UpdateTargetPaperForPostScript(int type, PageContext* context) {
  if (type == 2) {
    Working(context).SetI32(F::kTargetPaper, DocumentPaper());
    SelectComboPaper(context, DocumentPaper(), false);
  }
  EnableWindow(control(kPrintOnLabel), type == 2 ? FALSE : TRUE);
  EnableWindow(control(kPrintOn), type == 2 ? FALSE : TRUE);
}

void CJXEffectsTab::ResetPSDocumentScaling(PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  // The second feature is touched only after the first was accepted, so a queue without
  // JXPSDocumentOptions keeps its JXPSAutoScaling setting.
  if (SelectCoreFeatureOptionIndex(core, u"JXPSDocumentOptions", 0, 1) == kCoreOk)
    SelectCoreFeatureOptionIndex(core, u"JXPSAutoScaling", 0, 1);
}

// ---- the Finishing page's poster state ----

bool CJXEffectsTab::PosterFlag(PageContext* context) const {
  return context->ui && context->ui->finishingPage() && context->ui->finishingPage()->posterPrinting == 1;
}

// Updates just the Finishing page. Its callers here first turn off JXPosterPrinting in the core
// and come here only if that worked, so the page and the core do not disagree.
void CJXEffectsTab::ClearPoster(PageContext* context, bool disableControl) {
  CJXFinishingTab* finishing = context->ui ? context->ui->finishingPage() : nullptr;
  if (!finishing) return;
  finishing->posterPrinting = 0;
  if (disableControl) finishing->EnablePosterControls(false);
}

// ---- the user's choices ----

void CJXEffectsTab::OnActualSize(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  JXBlock w = Working(context);
  // A large paper cannot stay with actual size, so the document's paper is settled first.
  // Everything below, from the target list to kTargetPaper, is taken from it.
  if (tree->IsLargePaperSelected(context->queueInfo)) {
    if (w.U32(F::kPdlType) != 4) SelectLetterPaper(context);
    tree->UpdateBorderlessItems();
  }
  SelectComboPaper(context, DocumentPaper(), false);
  SelectFormByText(context, ComboText(control(kPrintOn), SendMessageW(control(kPrintOn), CB_GETCURSEL, 0, 0)));
  w.SetI32(F::kTargetPaper, ComboPaper(context));
  w.SetU32(F::kFit, 0);
  // This must come after SelectFormByText, which may just have set the flag.
  w.SetU32(F::kDuplexRefused, 0);
  ResetPSDocumentScaling(context);
  DisableScalingControls();
  SetWindowTextW(control(kPercent), u"100");
  w.SetU32(F::kPercentage, 100);
  // The list is disabled but still gets a defined entry, because OnScalingOptions reads the type
  // from it when the user switches back.
  SendMessageW(control(kScalingType), CB_SETCURSEL, 1, 0);
  w.SetU32(F::kScaleToFit, 1);
  SendMessageW(control(kAlignment), CB_SETCURSEL, 0, 0);
  w.SetU32(F::kAlignment, 0);
  UpdateImageShiftAvailability(false, context);
}

void CJXEffectsTab::OnScalingOptions(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  JXBlock w = Working(context);
  w.SetU32(F::kPosterBorders, 0);
  // Scaling excludes posters and several pages per sheet. With 4 pages per sheet the value returns
  // to 1, unless kForcedFit is set, in which case the page layout itself requires the fit and is
  // kept.
  if (PosterFlag(context) || (w.U32(F::kPagesPerSheet) != 1 && w.U32(F::kForcedFit) == 0)) {
    w.SetU32(F::kPagesPerSheet, 1);
    w.SetU32(F::kNUpPageOrder, 0);
    if (tree->IsPosterPrintingAvailable() && SelectCoreFeatureOptionIndex(core, u"JXPosterPrinting", 0, 1) == kCoreOk)
      ClearPoster(context, true);
  }
  w.SetI32(F::kTargetPaper, ComboPaper(context));
  if (tree->IsBannerPaperSelected() || tree->IsBorderlessPaperSelected()) {
    tree->UpdateBorderlessItems();
    SelectComboPaper(context, DocumentPaper(), false);
    ResetPSDocumentScaling(context);
  }
  // The target list is enabled before the type is examined, because a PostScript queue with type 2
  // locks it again further down.
  EnableWindow(control(kPrintOn), TRUE);
  EnableWindow(control(kPrintOnLabel), TRUE);
  const bool forced = w.U32(F::kForcedFit) != 0;
  if (forced) {
    SendMessageW(control(kScalingType), CB_SETCURSEL, 1, 0);
    w.SetU32(F::kScaleToFit, 1);
  }
  EnableWindow(control(kScalingType), forced ? FALSE : TRUE);
  EnableWindow(control(kScalingTypeLabel), forced ? FALSE : TRUE);
  w.SetU32(F::kFit, 1);
  // Read after the forced case has moved the selection, so that the controls match the type really
  // in force.
  const int t = GetScalingType();
  if (PostScript(context) && t == 2) UpdateTargetPaperForPostScript(2, context);
  UpdateScalingTypeControls(t);
  UpdateImageShiftAvailability(w.U32(F::kPercentage) != 100 && t == 2, context);
  ClearCenterOnPage(context);
}

void CJXEffectsTab::OnScalingTypeChanged(PageContext* context) {
  JXBlock w = Working(context);
  const int t = GetScalingType();
  UpdateScalingTypeControls(t);
  if (PostScript(context)) UpdateTargetPaperForPostScript(t, context);
  if (t == 0) {
    SetWindowTextW(control(kPercent), u"100");
    w.SetU32(F::kPercentage, 100);
    w.SetU32(F::kScaleToFit, 0);
    UpdateImageShiftAvailability(false, context);
  } else if (t == 1) {
    // The box shows the computed ratio while kPercentage stays at 100. If the ratio is 141, the
    // user sees 141, and UpdateScaleFactor still takes the ratio of the papers and not a fixed
    // percentage.
    SetWindowTextW(control(kPercent), platform::FromUtf8(std::to_string(GetScaleToFitPercent(context))).c_str());
    SendMessageW(control(kAlignment), CB_SETCURSEL, 0, 0);
    w.SetU32(F::kAlignment, 0);
    w.SetU32(F::kScaleToFit, 1);
    w.SetU32(F::kPercentage, 100);
    UpdateImageShiftAvailability(false, context);
  } else {
    char16_t text[16] = {};
    GetWindowTextW(control(kPercent), text, 16);
    const int v = std::atoi(platform::ToUtf8(text).c_str());
    // The box may still hold the ratio shown for type 1, which then becomes the starting
    // percentage if it is in range. Empty text reads as 0. A value outside the range is replaced
    // by 100.
    if (v < percentMin_ || v > percentMax_) {
      SetWindowTextW(control(kPercent), u"100");
      w.SetU32(F::kPercentage, 100);
    } else {
      w.SetU32(F::kPercentage, uint32_t(v));
      if (v != 100) {
        // A shifted image and a percentage other than 100 exclude each other, so both the stored
        // shifts and the boxes go back to zero.
        w.SetF32(F::kShiftX, 0.0f);
        w.SetF32(F::kShiftY, 0.0f);
        SetWindowTextW(control(kHorizontal), u"0");
        SetWindowTextW(control(kVertical), u"0");
      }
    }
    w.SetU32(F::kScaleToFit, 0);
    UpdateImageShiftAvailability(w.U32(F::kPercentage) != 100, context);
  }
}

void CJXEffectsTab::OnPercentTyped(PageContext* context) {
  JXBlock w = Working(context);
  HWND edit = control(kPercent);
  char16_t text[16] = {};
  GetWindowTextW(edit, text, 16);
  u16string typed = text;
  // An empty box is accepted, so the user can clear it before typing. Any character that is not a
  // digit, a minus sign included, puts back 100.
  bool number = !typed.empty();
  for (char16_t c : typed) number = number && c >= u'0' && c <= u'9';
  if (!typed.empty() && !number) {
    SetWindowTextW(edit, u"100");
    // The caret goes behind the three digits of 100, so typing continues at the end.
    SendMessageW(edit, EM_SETSEL, 3, 3);
    typed = u"100";
  }
  int v = std::atoi(platform::ToUtf8(typed).c_str());
  if (v > percentMax_) {
    SetWindowTextW(edit, u"400");
    v = percentMax_;
  }
  // The lower limit is not applied while typing, since entering 25 passes through 2.
  // OnScalingTypeChanged checks the full range.
  w.SetU32(F::kPercentage, uint32_t(v));
  if (GetScalingType() != 2 || v == 100) {
    UpdateImageShiftAvailability(false, context);
  } else {
    w.SetF32(F::kShiftX, 0.0f);
    w.SetF32(F::kShiftY, 0.0f);
    SetWindowTextW(control(kHorizontal), u"0");
    SetWindowTextW(control(kVertical), u"0");
    EnableImageShiftControls(false);
  }
}

void CJXEffectsTab::OnTargetPaperChanged(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  // Under type 1 the shown percentage depends on the target paper, so it is worked out again. A
  // percentage the user typed is left alone.
  if (GetScalingType() == 1)
    SetWindowTextW(control(kPercent), platform::FromUtf8(std::to_string(GetScaleToFitPercent(context))).c_str());
  HWND combo = control(kPrintOn);
  SelectFormByText(context, ComboText(combo, SendMessageW(combo, CB_GETCURSEL, 0, 0)));
  Working(context).SetI32(F::kTargetPaper, ComboPaper(context));
  char16_t* option = nullptr;
  // The option's text is not used; the call shows whether the queue has this feature at all. The
  // returned string is freed below on both paths.
  if (GetCoreFeatureOption(Core(context), u"JXPSAutoScaling", &option) == kCoreOk) {
    if (tree->SyncControlWithFeature(0, u"JXPSAutoScaling", combo, nullptr, nullptr, 3, 0, 0, nullptr) == 3)
      SelectCoreFeatureOption(Core(context), u"JXPSAutoScaling", u"JXCustomPaperSize", 1);
  }
  delete[] option;
  UpdateDiagonalAngle(context);
}

void CJXEffectsTab::ApplyPaperRestrictions(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  JXBlock w = Working(context);
  // These papers do not go with minimized margins, so the box is cleared and disabled and the
  // core's option is set back to 0 as well.
  if (tree->IsBorderlessPaperSelected() || tree->IsBannerPaperSelected()) {
    CheckDlgButton(page_, kMinimizeMargins, BST_UNCHECKED);
    EnableWindow(control(kMinimizeMargins), FALSE);
    SelectCoreFeatureOptionIndex(Core(context), u"JXMinimizeMargins", 0, 1);
  }
  ShowWindow(control(kPrintedOn), SW_HIDE);
  EnableWindow(control(kPrintedOn), FALSE);
  bool block = false;
  if (w.U32(F::kFit)) {
    if (tree->IsTargetSizeLocked()) {
      EnableWindow(control(kActualSize), FALSE);
      EnableWindow(control(kScalingOptions), FALSE);
      DisableScalingControls();
    }
    // A forced fit locks the type alone; the target paper can still be changed.
    if (w.U32(F::kForcedFit)) {
      EnableWindow(control(kScalingType), FALSE);
      EnableWindow(control(kScalingTypeLabel), FALSE);
    }
    // This is the stored form of type 2, read from the settings and not from the list. kScaleToFit
    // 0 with kPercentage 75 blocks the image shift; 100 does not.
    if (w.U32(F::kScaleToFit) == 0 && w.U32(F::kPercentage) != 100) {
      if (PostScript(context)) UpdateTargetPaperForPostScript(2, context);
      block = true;
    }
  }
  UpdateWatermarkControls(context);
  UpdateImageShiftAvailability(block, context);
}

void CJXEffectsTab::ResetScalingMode(PageContext* context) {
  if (!context || !context->treeView) return;
  CJXTreeView* tree = context->treeView;
  JXBlock w = Working(context);
  // The forced fit is lifted first. Unlike OnScalingOptions, the test below then resets pages per
  // sheet whatever that flag was.
  w.SetU32(F::kForcedFit, 0);
  if (w.U32(F::kPagesPerSheet) != 1 || PosterFlag(context)) {
    w.SetU32(F::kPagesPerSheet, 1);
    w.SetU32(F::kNUpPageOrder, 0);
    if (tree->IsPosterPrintingAvailable() &&
        SelectCoreFeatureOptionIndex(Core(context), u"JXPosterPrinting", 0, 1) == kCoreOk)
      ClearPoster(context, true);
  }
  // Large papers are included here, whereas OnScalingOptions refreshes the items for banner and
  // borderless papers alone.
  if (tree->IsBannerPaperSelected() || tree->IsLargePaperSelected(context->queueInfo) ||
      tree->IsBorderlessPaperSelected()) {
    if (context->ui) context->ui->GetXmlParser();
    tree->UpdateBorderlessItems();
  }
}
