// The single bridge between one tab control (a check box or a combo box)
// and one tree item of the sheet: hide the item, fill the control from the
// item's options, show the item's selection, write the control's choice
// back, compare, and give the item's help index.
#include <string>
#include <vector>

#include "bidi/bidi_cache.h"
#include "foundation/paper_utility.h"
#include "foundation/print_contract_caps.h"
#include "foundation/print_quality_modes.h"
#include "foundation/ui_controls.h"
#include "foundation/user_printer_settings.h"
#include "platform/text.h"
#include "ui/features/jx_tree_view.h"
#include "win32/spooler.h"
#include "win32/system.h"
#include "win32/user.h"

namespace {

enum Status : int { kDone = 0, kUnknown = 2, kUnmapped = 3, kNoHelper = 5, kSubstituted = 6, kNothingToChoose = 10 };

bool IsText(const char16_t* text) { return reinterpret_cast<uintptr_t>(text) >= 0x10000; }
bool Usable(const OPTPARAM& p) {
  return IsText(p.pData) && !(p.Flags & OPTPF_HIDE) && !(p.Flags & OPTPF_OVERLAY_WARNING_ICON);
}
LRESULT Add(HWND combo, const char16_t* text) {
  return SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

bool ItemKeyword(const OPTITEM* item, std::u16string* out) {
  const auto* data = reinterpret_cast<const USERDATA*>(item->UserData);
  if (!data || !data->pKeyWordName) return false;
  *out = platform::FromAnsi(data->pKeyWordName);
  return !out->empty();
}

}  // namespace

int CJXTreeView::SyncControlWithFeature(BYTE dmPubId, const char16_t* keyword, HWND control, int32_t* changed,
                                        void* /*reserved*/, int action, int checkBox, int32_t compareValue,
                                        int32_t* helpIndex) {
  if (helpIndex) *helpIndex = -1;
  if (!coreHelper_) return kNoHelper;
  PdlType();
  HANDLE printer = Printer();
  if (GetPrintContractLevel(printer) == 2) processBlack_ = IsProcessBlackSupported(printer) ? 1 : 0;
  OPTITEM* item = nullptr;
  const int found = dmPubId ? GetCoreItemByDMPubID(coreHelper_, dmPubId, -1, &item)
                            : coreHelper_->GetFeatureItem(keyword, &item, -1, 0);
  if (found != kCoreOk || !item) return kUnknown;
  const WORD optionCount = item->pOptType ? item->pOptType->Count : 0;
  OPTPARAM* params = item->pOptType ? item->pOptType->pOptParam : nullptr;
  const bool paperSize = dmPubId == 9 || item->DMPubID == 9;
  const bool paperSource = dmPubId == 4 || item->DMPubID == 4;
  const std::u16string argument = keyword && reinterpret_cast<uintptr_t>(keyword) >= 256 ? keyword : u"";

  switch (action) {
    case 0:
      return dmPubId ? coreHelper_->HideFeature(FeatureIdArg(dmPubId), -1, 0)
                     : coreHelper_->HideFeature(keyword, -1, 1);

    case 1:
    case 5: {
      if (checkBox) return kDone;
      std::u16string itemKeyword;
      const bool converted = ItemKeyword(item, &itemKeyword);
      const bool quessa = IsQuessaPrinter(printer);
      CPaperUtility* paper = GetPaperUtility(printer);
      if (action == 1 && quessa && converted) {
        const char16_t* inkKeyword = pdlType_ == 3 ? u"JCLJXInkPdlGrayScale" : u"JXInkPdlGrayScale";
        const char16_t* setting = nullptr;
        if (itemKeyword == u"CMYKInks" || (itemKeyword == u"OutputProfile" && GetProductClass() == kProductDedev))
          setting = u"Color Themes";
        else if (itemKeyword == inkKeyword)
          setting = inkKeyword;
        if (setting) {
          FeatureInfo** list = nullptr;
          int32_t count = 0;
          if (GetModelSetting(setting, &list, &count)) {
            ShowWindow(control, SW_SHOW);
            const FeatureInfo* record = nullptr;
            for (int32_t i = 0; i < count && !record; ++i)
              if (list[i] && list[i]->featureName && platform::EqualsNoCase(list[i]->featureName, itemKeyword))
                record = list[i];
            int status = record ? kDone : kUnknown;
            for (int32_t k = 0; record && k < record->count; ++k) {
              char16_t* value = nullptr;
              if (record->optionKeywords[k] &&
                  GetFeatureOptionValue(coreHelper_, itemKeyword.c_str(), record->optionKeywords[k], &value) == 0 &&
                  value)
                Add(control, value);
              delete[] reinterpret_cast<BYTE*>(value);
            }
            FreeFeatureInfoArray(list, count);
            return status;
          }
          if (setting != inkKeyword) return kUnknown;
          if (processBlack_) {
            std::vector<std::u16string> options;
            if (OptionKeywords(itemKeyword.c_str(), &options))
              for (const auto& option : options) {
                if (option == u"NoCmd") continue;
                char16_t* value = nullptr;
                if (GetFeatureOptionValue(coreHelper_, itemKeyword.c_str(), option.c_str(), &value) == 0 && value)
                  Add(control, value);
                delete[] reinterpret_cast<BYTE*>(value);
              }
          }
          return kDone;
        }
      }
      if (!paperSource) SendMessageW(control, CB_RESETCONTENT, 0, 0);
      if (!converted) return kNoHelper;
      std::vector<std::u16string> keywords;
      OptionKeywords(itemKeyword.c_str(), &keywords);
      const bool helpPseudo = !keywords.empty() && keywords.back() == u"HelpIndex";
      const size_t helpPosition = keywords.size() - 1;
      if (action == 1 && helpPseudo && optionCount <= 2) {
        EnableWindow(control, FALSE);
        ShowWindow(control, SW_HIDE);
        return kNothingToChoose;
      }
      auto isHelp = [&](size_t i) { return helpPseudo && i == helpPosition; };

      if (action == 5) {
        if (quessa && platform::EqualsNoCase(itemKeyword, u"PrintQualityGroup")) {
          FeatureInfo** list = nullptr;
          int32_t count = 0;
          if (!GetModelSetting(u"PrintQuality", &list, &count) || count < 1 || !list[0]) {
            FreeFeatureInfoArray(list, count);
            return kUnknown;
          }
          const FeatureInfo* groups = list[0];
          for (int32_t g = 0; g < groups->count; ++g) {
            const char16_t* group = groups->optionKeywords[g];
            if (!group) continue;
            const std::u16string name(group);
            DWORD mode = name == u"PQGroup_JXHIGHSPEED_PC" ? 6
                         : name == u"PQGroup_JXTONERSAVE_PC" || name == u"PQGroup_JXCOLORSAVE_PC" ? 7
                                                                                                  : 0;
            int n = 0;
            if (mode && FindCustomPQModeIndex(printer, mode, &n) == 1 && n >= 0 && n <= 2) {
              const char16_t* tags[] = {u"PQ_CUSTOM1_DISPLAY_TAG_STR", u"PQ_CUSTOM2_DISPLAY_TAG_STR",
                                        u"PQ_CUSTOM3_DISPLAY_TAG_STR"};
              BYTE bytes[520] = {};
              DWORD type = 0, needed = 0;
              std::u16string text;
              if (GetPrinterDataExW(printer, u"PrinterDriverData\\BidiCache", tags[n], &type, bytes, sizeof bytes,
                                    &needed) == ERROR_SUCCESS &&
                  BidiValueText(bytes, needed, type, &text) && !text.empty())
                Add(control, text.c_str());
              continue;
            }
            for (size_t i = 0; i < keywords.size() && i < optionCount; ++i) {
              if (!platform::EqualsNoCase(keywords[i], name)) continue;
              if (Usable(params[i])) Add(control, params[i].pData);
              break;
            }
          }
          FreeFeatureInfoArray(list, count);
          return kDone;
        }
        for (WORD i = 0; i < optionCount; ++i)
          if (Usable(params[i]) && !isHelp(i)) Add(control, params[i].pData);
        return kDone;
      }

      ShowWindow(control, SW_SHOW);
      int added = 0;
      for (WORD i = 0; i < optionCount; ++i) {
        OPTPARAM& p = params[i];
        if (paperSize && quessa && (p.Flags & OPTPF_HIDE) && IsText(p.pData) && paper && paper->IsUserForm(p.pData)) {
          // A form the user made stays choosable on the tab.
          p.Flags &= static_cast<BYTE>(~OPTPF_HIDE);
          coreHelper_->ApplyOptItemSelection(item, item->Sel, 1);
        }
        if (!IsText(p.pData) || (p.Flags & OPTPF_HIDE)) continue;
        const std::u16string text(p.pData);
        if (paperSize && text.find(u"JX_USERCUSTOMFORM") != std::u16string::npos &&
            !(paper && paper->HasFormAlias(text)))
          continue;
        if (isHelp(i)) continue;
        if (platform::EqualsNoCase(text, u" ")) continue;
        Add(control, p.pData);
        ++added;
      }
      if (paperSize && ReadOption(u"JXSimplifiedUI", nullptr) && ReadOption(u"JXConsumerCustomPaper", nullptr)) {
        char16_t custom[kResourceStringChars] = {};
        LoadResourceString(1018, custom);
        SendMessageW(control, CB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(custom));
        return kDone;
      }
      if (added == 0 && itemKeyword == u"RGBColor") return kNothingToChoose;
      return kDone;
    }

    case 2: {
      if (checkBox) {
        SendMessageW(control, BM_SETCHECK, item->Sel != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
        return kDone;
      }
      const char16_t* text = item->Sel >= 0 && item->Sel < optionCount ? params[item->Sel].pData : nullptr;
      if (!IsText(text)) {
        SendMessageW(control, CB_SETCURSEL, 0, 0);
        return kDone;
      }
      const int entry = FindComboItemByText(text, control);
      if (entry >= 0) {
        SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
        return kDone;
      }
      const bool byText = argument == u"JXPrintInGrayScale" || argument == u"PrintQualityGroup" ||
                          argument == u"RGBColor";
      int last = -1;
      for (WORD i = 0; i < optionCount; ++i) {
        if (!Usable(params[i])) continue;
        last = i;
        if (!byText) {
          SendMessageW(control, CB_SETCURSEL, i, 0);
          return kSubstituted;
        }
        const LRESULT at = SendMessageW(control, CB_FINDSTRING, static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>(params[i].pData));
        if (at != CB_ERR) {
          SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
          return kSubstituted;
        }
      }
      SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(last), 0);
      return kSubstituted;
    }

    case 3: {
      if (!control) return kUnmapped;
      int32_t index = -1;
      if (checkBox) {
        index = SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
      } else {
        const int entry = static_cast<int>(SendMessageW(control, CB_GETCURSEL, 0, 0));
        index = FindOptParamForComboItem(entry, control, item);
        if (index < 0) return kUnmapped;
      }
      const int selected = dmPubId ? SelectCoreItemByDMPubID(coreHelper_, dmPubId, -1, index)
                                   : SelectCoreFeatureOptionIndex(coreHelper_, keyword, index, 1);
      if (selected != kCoreOk) {
        // The tabs expect 0 here; the refusal is left in the debug output.
        std::u16string what = dmPubId ? u"item " + platform::FromUtf8(std::to_string(dmPubId)) : argument;
        OutputDebugStringW((u"SyncControlWithFeature: the core refused option " +
                            platform::FromUtf8(std::to_string(index)) + u" of " + what)
                               .c_str());
      }
      return kDone;
    }

    case 4: {
      if (changed) *changed = 0;
      if (!control) return kUnmapped;
      int32_t current = -1;
      if (checkBox) {
        current = SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
      } else {
        const int entry = static_cast<int>(SendMessageW(control, CB_GETCURSEL, 0, 0));
        current = FindOptParamForComboItem(entry, control, item);
        if (current < 0) return kUnmapped;
      }
      if (changed) *changed = current != compareValue ? 1 : 0;
      return kDone;
    }

    case 6:
      if (helpIndex) *helpIndex = static_cast<int32_t>(item->HelpIndex);
      return kDone;

    default:
      return kDone;
  }
}
