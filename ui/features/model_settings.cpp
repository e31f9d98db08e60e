// What the queue's model can do: the model settings (from the device on
// print-contract devices, else from the model's group of the helper XML) and
// the colour-capability predicates next to them.
#include <cstring>
#include <new>
#include <string>

#include "foundation/driver_files.h"
#include "foundation/print_contract_caps.h"
#include "foundation/process_markers.h"
#include "foundation/user_printer_settings.h"
#include "foundation/xml_parser_base.h"
#include "platform/text.h"
#include "settings/models/device_render_type.h"
#include "ui/features/jx_tree_view.h"

namespace {

char16_t* Copy(const char16_t* text) {
  if (!text) return nullptr;
  size_t n = std::char_traits<char16_t>::length(text);
  auto* out = new (std::nothrow) char16_t[n + 1];
  if (out) std::memcpy(out, text, (n + 1) * sizeof(char16_t));
  return out;
}

// The helper XML's values of a setting in the form device answers have:
// each value's name and default, its options' names and values.
bool ToFeatureInfo(XMLGroupFileRecord** records, int32_t count, FeatureInfo*** list, int32_t* length) {
  auto** array = new (std::nothrow) FeatureInfo*[count > 0 ? count : 1]();
  if (!array) return false;
  bool ok = true;
  for (int32_t i = 0; i < count && ok; ++i) {
    const XMLGroupFileRecord* r = records[i];
    auto* info = new (std::nothrow) FeatureInfo();
    array[i] = info;
    if (!info) {
      ok = false;
      break;
    }
    if (!r) continue;
    info->featureName = Copy(r->name);
    info->defaultOption = Copy(r->defaultValue);
    if (r->optionCount > 0) {
      info->optionKeywords = new (std::nothrow) char16_t*[r->optionCount]();
      info->optionDisplayNames = new (std::nothrow) char16_t*[r->optionCount]();
      info->optionValues = new (std::nothrow) int32_t*[r->optionCount]();
      ok = info->optionKeywords && info->optionDisplayNames && info->optionValues;
      if (ok) {
        info->count = r->optionCount;
        for (int32_t k = 0; k < r->optionCount; ++k) {
          info->optionKeywords[k] = Copy(r->optionNames ? r->optionNames[k] : nullptr);
          info->optionDisplayNames[k] = Copy(r->optionValues ? r->optionValues[k] : nullptr);
        }
      }
    }
  }
  if (!ok) {
    FreeFeatureInfoArray(array, count);
    return false;
  }
  *list = array;
  *length = count;
  return true;
}

bool IsSingleBlank(const std::u16string& text) { return text == u" "; }

}  // namespace

bool IsModelListSetting(const char16_t* name) {
  if (!name) return false;
  std::u16string_view n(name);
  return n == u"JXBestGloss" || n == u"Color Themes" || n == u"Color Options";
}

bool CJXTreeView::BuildDeviceColorOptions(FeatureInfo*** list, int32_t* count) {
  if (list) *list = nullptr;
  if (count) *count = 0;
  // A device that reports no colour settings offers none.
  return GetPrintContractColorOptions(Printer(), list, count) && list && *list;
}

bool CJXTreeView::BuildDeviceColorThemes(FeatureInfo*** list, int32_t* count) {
  if (list) *list = nullptr;
  if (count) *count = 0;
  // The theme lists the device says it supports, each with its first theme
  // as the default.
  return list && count && BuildColorThemeLists(Printer(), list, count) == 1 && *list;
}

bool CJXTreeView::GetModelSetting(const char16_t* name, FeatureInfo*** list, int32_t* count, const char16_t* model,
                                  XMLParserBase* parser, ModelSettingSource* source) {
  if (source) *source = kModelSettingNone;
  if (!name || !list || !count) return false;
  *list = nullptr;
  *count = 0;
  HANDLE printer = Printer();
  if (printer && GetPrintContractLevel(printer) == 2) {
    std::u16string_view n(name);
    bool device = false, answered = false;
    if (n == u"PrintQuality") {
      device = true;
      answered = BuildPrintQualityModeList(printer, list, count) == 1;
    } else if (n == u"Color Themes") {
      device = true;
      answered = BuildDeviceColorThemes(list, count);
    } else if (n == u"Color Options") {
      device = true;
      answered = BuildDeviceColorOptions(list, count);
    } else if (n == u"JXBestGloss") {
      device = true;
    }
    if (device) {
      if (answered && source) *source = kModelSettingDevice;
      return answered;
    }
  }

  std::u16string modelName = model ? std::u16string(model) : std::u16string(GetModelName().GetWideConst()
                                                                                 ? GetModelName().GetWideConst()
                                                                                 : u"");
  {
    std::u16string scratch = modelName;
    scratch.push_back(0);
    TrimMakerModelName(scratch.data(), nullptr);
    modelName = scratch.c_str();
  }

  XMLParserBase* used = parser;
  XMLParserBase* loaded = nullptr;
  if (!used) {
    std::vector<std::u16string> files;
    if (OptionKeywords(u"JXXMLFileUsed", &files) && !files.empty() && !files[0].empty()) {
      char16_t* path = nullptr;
      if (GetDriverFilePath(printer, &path, files[0].c_str()) && path) {
        loaded = new (std::nothrow) XMLParserBase(path);
        if (loaded && !loaded->loaded()) {
          delete loaded;
          loaded = nullptr;
        }
      }
      delete[] path;
    }
    used = loaded;
  }

  bool found = false;
  auto lookUp = [&](const std::u16string& who) {
    if (!used) return false;
    std::u16string scratch = who;
    scratch.push_back(0);
    XMLGroupFileRecord** records = nullptr;
    int32_t n = 0;
    if (!used->GetModelGroupFiles(name, scratch.data(), &records, &n)) return false;
    bool converted = ToFeatureInfo(records, n, list, count);
    FreeGroupFileRecords(records, n);
    return converted;
  };

  if (used) {
    const bool named = !modelName.empty() && !IsSingleBlank(modelName);
    if (GetProductClass() == kProductVerod) {
      if (named) found = lookUp(modelName);
      if (found) {
        if (source) *source = kModelSettingModel;
      } else {
        found = lookUp(IsColorDevice() ? u"DEFAULTVKSCOLOR" : u"DEFAULTVKSMONO");
        if (found && source) *source = kModelSettingDefault;
      }
    } else {
      if (named) found = lookUp(modelName);
      if (found) {
        if (source) *source = kModelSettingModel;
      } else {
        found = lookUp(u"DEFAULT");
        if (found && source) *source = kModelSettingDefault;
      }
    }
  }
  delete loaded;
  return found;
}

// The queue's colour, by the rule every deliverable shares: the model's
// class first (a monochrome model is never colour, on any kind of queue),
// then what the device or the user stored, then the model's name.
bool CJXTreeView::IsColorDevice() {
  std::u16string option;
  if (ReadOption(u"DynamicRender", &option)) return QueuePrintsColor(Printer(), option);
  return QueuePrintsColor(Printer());
}

int32_t CJXTreeView::GetMirrorItemPosition(const MirrorPortRecord& port) {
  std::u16string name(port.portName, std::char_traits<char16_t>::length(port.portName) < 256
                                         ? std::char_traits<char16_t>::length(port.portName)
                                         : 256);
  if (platform::ToUpper(name).find(u"FILE:") != std::u16string::npos) return 5;
  if (port.attributes & (0x2 | 0x1000)) return 5;
  BYTE caps[16] = {};
  if (GetPrintProcessorEmfCaps(Printer(), caps)) {
    const DWORD pageOrder = DWORD(caps[8]) | DWORD(caps[9]) << 8 | DWORD(caps[10]) << 16 | DWORD(caps[11]) << 24;
    if (pageOrder & 0x1) return 6;
  }
  return 5;
}

bool CJXTreeView::IsMirroredOutputOff(const MirrorPortRecord& port) {
  if (!coreHelper_) return false;
  const int32_t pdl = PdlType();
  if (pdl != 3 && pdl != 4) return false;
  if (ReadOption(u"JXMirrorPrint", nullptr)) {
    int32_t index = -1;
    return coreHelper_->GetOptionIndex(u"JXMirrorPrint", &index, -1, 0) == kCoreOk && index == 0;
  }
  if (pdl != 3) return false;
  OEMCUIPPARAM* param = coreHelper_->GetPropertySheetParam();
  if (!param || !param->pDrvOptItems) return false;
  const int32_t wanted = GetMirrorItemPosition(port);
  int32_t position = 0;
  for (DWORD i = 0; i < param->cDrvOptItems; ++i) {
    const OPTITEM& item = param->pDrvOptItems[i];
    if (item.DMPubID != 0) continue;
    if (position++ == wanted) return item.Sel == 0;
  }
  return false;
}

bool CJXTreeView::IsGrayScaleFeatureBoolean() {
  const bool ps = PdlType() == 3;
  std::vector<std::u16string> options;
  if (!OptionKeywords(ps ? u"JCLJXPrintInGrayScale" : u"JXPrintInGrayScale", &options)) return false;
  if (options.size() != (ps ? 3u : 2u)) return false;
  for (int i = 0; i < 2; ++i)
    if (!platform::EqualsNoCase(options[i], u"FALSE") && !platform::EqualsNoCase(options[i], u"TRUE")) return false;
  return true;
}

bool CJXTreeView::GetColorQualityLabel(int kind) {
  if (!xmlParser_ || !xmlParser_->loaded()) return false;
  const char16_t* name = kind == 0 ? u"ColorQualityLabel" : kind == 1 ? u"PrintQualityGrayOut" : nullptr;
  IXMLDOMNodeList* list = xmlParser_->section(kXmlColorOptions);
  if (!name || !list) return false;
  IXMLDOMNode* node = nullptr;
  if (!xmlParser_->FindNodeByName(list, name, &node) || !node) return false;
  node->Release();
  return true;
}

bool CJXTreeView::FindModelOptionEntry(const char16_t* feature, TintoraOptionNode* head) {
  std::u16string current;
  if (!feature || !head || !ReadOption(feature, &current)) return false;
  const std::u16string_view keyword(feature);
  const char16_t* category = nullptr;
  for (TintoraOptionNode* node = head; node; node = node->next) {
    if (node->level == 1) category = node->keywordName;
    if (node->level != 2 || !category || keyword.find(category) == std::u16string_view::npos ||
        keyword.find(node->keywordName) == std::u16string_view::npos)
      continue;
    int32_t position = 0;
    for (TintoraOptionNode* value = node->next; value && value->level == 3; value = value->next, ++position)
      if (current == value->keywordName) {
        node->chosenIndex = position;
        return true;
      }
  }
  return false;
}
