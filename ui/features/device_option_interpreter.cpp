// The helper XML's device-option interpreter: macros run against the live
// items of the sheet through the core UI helper, so each effect is a change
// of a tree item that the core driver then shows and constrains.
#include <cstring>

#include "bidi/async_ui_request.h"
#include "settings/devmode/private_devmode.h"
#include "ui/features/jx_xml_parser.h"
#include "win32/compstui.h"
#include "win32/base.h"
#include "win32/user.h"
#include "xml_parser_nodes.h"

using xmlnodes::Elements;
using xmlnodes::Equal;
using xmlnodes::StartsWith;

namespace {

// The feature's current option through the helper; false when it has none.
bool CurrentOption(IJXCoreUIHelper* helper, const char16_t* feature, std::u16string* option = nullptr) {
  if (!helper || !feature) return false;
  char16_t* text = nullptr;
  const int rc = helper->GetOption(feature, &text, -1, 0);
  const bool ok = rc == kCoreOk && text;
  if (ok && option) *option = text;
  delete[] text;
  return ok;
}

OPTITEM* ItemOf(IJXCoreUIHelper* helper, const std::u16string& feature) {
  if (!helper || feature.empty()) return nullptr;
  OPTITEM* item = nullptr;
  if (helper->GetFeatureItem(feature.c_str(), &item, -1, 1) != kCoreOk || !item || !item->pOptType) return nullptr;
  return item;
}

// The option's index within the item, or -1 when the item has no such option.
int32_t IndexOf(IJXCoreUIHelper* helper, OPTITEM* item, const std::u16string& feature, const std::u16string& option) {
  if (!item || option.empty()) return -1;
  const int32_t index = FindCoreOptionIndex(helper, option.c_str(), feature.c_str(), item);
  return index >= 0 && index < item->pOptType->Count ? index : -1;
}

void Report(IJXCoreUIHelper* helper, OPTITEM* item, int32_t index) { helper->ApplyOptItemSelection(item, index, 1); }

// Reports with the option's warning overlay cleared, then puts it back.
void ReportWithoutOverlay(IJXCoreUIHelper* helper, OPTITEM* item, int32_t index) {
  OPTPARAM& option = item->pOptType->pOptParam[index];
  const bool overlay = (option.Flags & OPTPF_OVERLAY_WARNING_ICON) != 0;
  option.Flags &= ~static_cast<BYTE>(OPTPF_OVERLAY_WARNING_ICON);
  Report(helper, item, index);
  if (overlay) option.Flags |= OPTPF_OVERLAY_WARNING_ICON;
}

std::u16string SecondUnderscorePart(const std::u16string& text) {
  const size_t first = text.find(u'_');
  if (first == std::u16string::npos) return u"";
  const size_t second = text.find(u'_', first + 1);
  return text.substr(first + 1, second == std::u16string::npos ? std::u16string::npos : second - first - 1).substr(0, 79);
}

int SendThroughSession(const char16_t* printerName, const BYTE* request, DWORD size) {
  return SendAsyncPrintUIRequest(printerName, request, size);
}

}  // namespace

CJXXmlParser::CJXXmlParser() {
  if (!GetAsyncUiSendFunction()) SetAsyncUiSendFunction(SendThroughSession);
}

int CJXXmlParser::RunMacro(const char16_t* name, IJXCoreUIHelper* helper) {
  if (!name) return 0;
  if (++macroDepth > kMaxMacroDepth) {
    --macroDepth;
    return 0;
  }
  IXMLDOMNode* macro = nullptr;
  if (!FindNodeByName(section(kXmlMacros), name, &macro)) {
    --macroDepth;
    return 0;
  }
  Elements children(macro);
  if (children.size() == 0) {
    macro->Release();
    --macroDepth;
    return 0;
  }
  popUpPending = StartsWith(name, u"macro_POP_UP") ? 1 : 0;
  ExecuteDeviceBody(macro, helper);
  if (popUpPending) {
    popupRecord().enabled = 1;
    ProcessMacroNode(macro, helper ? helper->GetPrinterHandle() : nullptr);
  }
  // The post-pass: the macros of the features the calls name, and nested
  // dpi limits.
  for (IXMLDOMNode* child : children) {
    const std::u16string element = xmlnodes::Name(child);
    if (element == u"name") continue;
    if (element != u"call") continue;
    std::u16string text;
    if (!xmlnodes::Text(child, &text) || text.empty()) break;
    if (StartsWith(text, u"macro_HideMaxDpi")) {
      RunMacro(text.c_str(), helper);
      continue;
    }
    const std::u16string feature = SecondUnderscorePart(text);
    if (!feature.empty() && CurrentOption(helper, feature.c_str())) RunFeatureMacros(feature.c_str(), helper);
  }
  macro->Release();
  --macroDepth;
  return 0;
}

bool CJXXmlParser::RunPopUpMacroAnsweredYes(const char16_t* name, IJXCoreUIHelper* helper) {
  setPopupResult(0);
  RunMacro(name, helper);
  return popupResult() == kPopupFirstButton || popupResult() == IDYES;
}

int CJXXmlParser::RunFeatureMacros(const char16_t* feature, IJXCoreUIHelper* helper) {
  if (!feature) return 0;
  IXMLDOMNode* entry = nullptr;
  if (!FindNodeByName(section(kXmlFeatures), feature, &entry)) return 0;
  std::vector<std::u16string> macros;
  {
    Elements children(entry);
    for (IXMLDOMNode* child : children) {
      if (xmlnodes::Name(child) != u"macro_name") continue;
      std::u16string text;
      if (!xmlnodes::Text(child, &text) || text.empty()) break;
      macros.push_back(text);
    }
  }
  entry->Release();
  for (const std::u16string& macro : macros) RunMacro(macro.c_str(), helper);
  return 0;
}

int CJXXmlParser::RunMediaTypeMacros(IJXCoreUIHelper* helper) {
  // The media-type rules read the sheet's media type: without one they have
  // nothing to decide on.
  if (!loaded || !helper || !CurrentOption(helper, u"MediaType")) return 0;
  return RunFeatureMacros(u"MediaType", helper);
}

bool CJXXmlParser::GetPrintQualityGroupDpi(const char16_t* group, std::u16string* dpi) {
  if (!group || !dpi) return false;
  char16_t* selected = nullptr;
  if (!RunSwitchMacro(true, group, &selected) || !selected) return false;
  std::u16string feature, option;
  xmlnodes::SplitReference(selected, &feature, &option);
  delete[] selected;
  if (option.empty()) return false;
  std::u16string lower = option;
  for (char16_t& c : lower)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  const size_t at = lower.find(u"dpi");
  *dpi = option.substr(0, at).substr(0, 255);
  return true;
}

void CJXXmlParser::ExecuteDeviceBody(IXMLDOMNode* body, IJXCoreUIHelper* helper) {
  Elements children(body);
  bool resourceListStarted = false;
  for (IXMLDOMNode* child : children)
    if (!ExecuteDeviceStatement(child, helper, &resourceListStarted)) break;
}

bool CJXXmlParser::ExecuteDeviceStatement(IXMLDOMNode* statement, IJXCoreUIHelper* helper,
                                          bool* resourceListStarted) {
  const std::u16string element = xmlnodes::Name(statement);
  std::u16string text;
  if (element.empty() || !xmlnodes::Text(statement, &text) || text.empty()) return false;
  if (Equal(text, u"macro_SnapPQ_to_Media")) snapPrintQuality = 1;
  // Statement names are lower-case; any other name is not a statement.
  if (element[0] < u'a' || element[0] > u'z') return true;

  if (Equal(element, u"call")) {
    RunSpecialCall(text, helper);
  } else if (Equal(element, u"select_option")) {
    SelectDeviceOption(text, helper);
  } else if (Equal(element, u"switch")) {
    return RunDeviceSwitch(statement, helper);
  } else if (Equal(element, u"option_name")) {
    ApplyOptionName(text);
  } else if (Equal(element, u"resource_id")) {
    if (!*resourceListStarted) {
      *resourceListStarted = true;
      resourceIdCount = 0;
      std::memset(resourceIds, 0, sizeof resourceIds);
    }
    if (resourceIdCount < kMaxResourceIds) resourceIds[resourceIdCount++] = xmlnodes::Number(text);
  } else if (Equal(element, u"disable") || Equal(element, u"enable") || Equal(element, u"hide")) {
    OPTITEM* item = ItemOf(helper, text);
    if (!item) return true;
    const DWORD hideOrDisable = OPTIF_HIDE | OPTIF_DISABLED;
    if (Equal(element, u"disable")) {
      if (item->Flags & hideOrDisable) return true;
      item->Flags |= OPTIF_DISABLED | OPTIF_CHANGED;
    } else if (Equal(element, u"enable")) {
      if (!(item->Flags & hideOrDisable)) return true;
      item->Flags &= ~hideOrDisable;
      item->Flags |= OPTIF_CHANGED;
    } else {
      if (item->Flags & OPTIF_HIDE) return true;
      item->Flags |= OPTIF_HIDE | OPTIF_CHANGED;
    }
    Report(helper, item, item->Sel);
  } else if (Equal(element, u"disable_option") || Equal(element, u"enable_option") ||
             Equal(element, u"hide_option")) {
    std::u16string feature, option;
    xmlnodes::SplitReference(text, &feature, &option);
    OPTITEM* item = ItemOf(helper, feature);
    const int32_t index = IndexOf(helper, item, feature, option);
    if (index < 0) return true;
    OPTPARAM& param = item->pOptType->pOptParam[index];
    if (Equal(element, u"disable_option")) {
      if (param.Flags & OPTPF_DISABLED) return true;
      param.Flags |= OPTPF_DISABLED;
      item->Flags |= OPTIF_CHANGED;
      Report(helper, item, index);
    } else if (Equal(element, u"enable_option")) {
      if (!(param.Flags & (OPTPF_HIDE | OPTPF_DISABLED))) return true;
      param.Flags &= ~static_cast<BYTE>(OPTPF_HIDE | OPTPF_DISABLED);
      item->Flags |= OPTIF_CHANGED;
      ReportWithoutOverlay(helper, item, index);
    } else {
      if (param.Flags & OPTPF_HIDE) return true;
      param.Flags |= OPTPF_HIDE;
      item->Flags |= OPTIF_CHANGED;
      Report(helper, item, index);
    }
  }
  // map_option, unmap_option and unknown names: nothing here.
  return true;
}

void CJXXmlParser::RunSpecialCall(const std::u16string& text, IJXCoreUIHelper* helper) {
  bool run = false;
  if (StartsWith(text, u"macro_PrintQualityGroup_PQGroup")) {
    run = CurrentOption(helper, u"MediaType");
  } else if (StartsWith(text, u"macro_JXOptimizeFor")) {
    run = CurrentOption(helper, u"JXOptimizeFor");
  } else if (StartsWith(text, u"macro_POP_UP")) {
    popUpPending = 1;
  } else if (Equal(text, u"macro_FaceControl_to_PaperSize")) {
    JXPrivateDevMode* devmode = helper ? helper->GetPrivateDevMode() : nullptr;
    if (!devmode) {
      SetLastError(ERROR_INVALID_DATA);
    } else {
      const bool postScript = devmode->View().U32(JXOffset::PdlType) == kPdlPostScript;
      run = CurrentOption(helper, postScript ? u"PageSize" : u"PaperSize");
    }
  } else if (Equal(text, u"macro_FaceControl_to_MediaType")) {
    run = CurrentOption(helper, u"MediaType");
  } else if (Equal(text, u"macro_InstalledPenSet_Premium") || Equal(text, u"macro_InstalledPenSet_PremiumHighGloss") ||
             Equal(text, u"macro_InstalledPenSet_PremiumPlusPhoto")) {
    run = CurrentOption(helper, u"JXInstalledPrintCartridges");
  }
  if (run) RunMacro(text.c_str(), helper);
}

void CJXXmlParser::SelectDeviceOption(const std::u16string& text, IJXCoreUIHelper* helper) {
  std::u16string feature, option;
  xmlnodes::SplitReference(text, &feature, &option);
  if (Equal(feature, u"JCLQuickel")) {
    std::u16string productClass;
    if (CurrentOption(helper, u"ProductClass", &productClass) && Equal(productClass, u"VEROD")) option = u"None";
  }
  OPTITEM* item = ItemOf(helper, feature);
  const int32_t index = IndexOf(helper, item, feature, option);
  if (index < 0) return;
  if (Equal(feature, u"InputBin")) selectedInputBin = index;
  if (Equal(feature, u"JXPhotoFix")) {
    selectedPhotoFix = index;
    helper->SetOptionByIndex(u"JXPhotoFix", index, -1, 1);
  }
  if (snapPrintQuality && Equal(feature, u"PrintQualityGroup")) {
    OPTITEM* group = ItemOf(helper, u"PrintQualityGroup");
    const BYTE blocked = OPTPF_HIDE | OPTPF_OVERLAY_WARNING_ICON;
    if (!group || index >= group->pOptType->Count || (group->pOptType->pOptParam[index].Flags & blocked))
      snapPrintQuality = 0;
    else
      helper->SetOptionByIndex(u"PrintQualityGroup", index, -1, 1);
  }
  if (Equal(feature, u"PaperSize")) helper->SetOptionByIndex(u"PaperSize", index, -1, 1);
  OPTPARAM& param = item->pOptType->pOptParam[index];
  if (param.Flags & (OPTPF_HIDE | OPTPF_DISABLED)) {
    param.Flags &= ~static_cast<BYTE>(OPTPF_HIDE | OPTPF_DISABLED);
    item->Flags |= OPTIF_CHANGED;
    Report(helper, item, index);
  }
  item->Sel = index;
  item->Flags |= OPTIF_CHANGED;
  ReportWithoutOverlay(helper, item, index);
}

void CJXXmlParser::ApplyOptionName(const std::u16string& text) {
  std::u16string limit, number;
  xmlnodes::SplitReference(text, &limit, &number);
  const int32_t value = xmlnodes::Number(number);
  struct Custom {
    const char16_t* name;
    int32_t CJXXmlParser::*field;
    int32_t CustomSizeLimits::*target;
  };
  static const Custom kCustom[] = {{u"min_width", &CJXXmlParser::customMinWidth, &CustomSizeLimits::minWidth},
                                   {u"max_width", &CJXXmlParser::customMaxWidth, &CustomSizeLimits::maxWidth},
                                   {u"min_length", &CJXXmlParser::customMinLength, &CustomSizeLimits::minLength},
                                   {u"max_length", &CJXXmlParser::customMaxLength, &CustomSizeLimits::maxLength}};
  for (const Custom& c : kCustom)
    if (Equal(limit, c.name)) {
      this->*c.field = value;
      if (customSizeTarget) customSizeTarget->*c.target = value;
      return;
    }
  struct Bin {
    const char16_t* name;
    int32_t CJXXmlParser::*field;
  };
  static const Bin kBin[] = {{u"inputbin_min_width", &CJXXmlParser::inputBinMinWidth},
                             {u"inputbin_max_width", &CJXXmlParser::inputBinMaxWidth},
                             {u"inputbin_min_length", &CJXXmlParser::inputBinMinLength},
                             {u"inputbin_max_length", &CJXXmlParser::inputBinMaxLength}};
  for (const Bin& b : kBin)
    if (Equal(limit, b.name)) {
      this->*b.field = value;
      return;
    }
  if (customSizeTarget) *customSizeTarget = CustomSizeLimits();
}

bool CJXXmlParser::RunDeviceSwitch(IXMLDOMNode* switchNode, IJXCoreUIHelper* helper) {
  Elements children(switchNode);
  if (children.size() == 0) return false;
  std::u16string feature;
  if (xmlnodes::Name(children[0]).empty() || !xmlnodes::Text(children[0], &feature) || feature.empty()) return false;
  std::u16string option;
  const bool hasOption = CurrentOption(helper, feature.c_str(), &option);
  IXMLDOMNode* chosen = nullptr;
  if (hasOption) {
    for (size_t i = 1; i < children.size() && !chosen; ++i) {
      if (xmlnodes::Name(children[i]) != u"case") continue;
      Elements names(children[i]);
      for (IXMLDOMNode* n : names)
        if (xmlnodes::Name(n) == u"name" && Equal(xmlnodes::TextOf(n), option.c_str())) {
          chosen = children[i];
          break;
        }
    }
  }
  for (size_t i = 1; i < children.size() && !chosen; ++i)
    if (xmlnodes::Name(children[i]) == u"case_default") chosen = children[i];
  if (!chosen) return false;
  ExecuteDeviceBody(chosen, helper);
  if (popUpPending) {
    popupRecord().enabled = 1;
    ProcessMacroNode(chosen, helper ? helper->GetPrinterHandle() : nullptr);
  }
  return true;
}
