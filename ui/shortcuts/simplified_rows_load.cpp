// Loading a shortcut's definition from the helper XML into the rows of the
// simplified Printing Shortcuts page, matching the document settings to the
// first shortcut at page build, and taking a shortcut's options from its
// quick set.
#include <cstring>
#include <new>
#include <string_view>

#include "foundation/core_ui_helper.h"
#include "foundation/xml_parser_base.h"
#include "platform/text.h"
#include "settings/devmode/private_devmode.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/shortcuts/simplified_rows.h"
#include "ui/shortcuts/simplified_tab.h"
#include "win32/compstui.h"
#include "win32/oleauto.h"
#include "win32/spooler.h"
#include "win32/xml.h"

using std::u16string;

namespace {

bool Same(std::u16string_view a, std::u16string_view b) { return platform::EqualsNoCase(a, b); }

void CopyText(char16_t* out, size_t chars, std::u16string_view text) {
  const size_t n = std::min(text.size(), chars - 1);
  std::memcpy(out, text.data(), n * sizeof(char16_t));
  out[n] = 0;
}

u16string Attribute(IXMLDOMNode* node, const char16_t* name) {
  char16_t* text = nullptr;
  u16string out;
  if (XMLParserBase::GetAttributeText(node, name, &text) && text) out = text;
  delete[] text;
  return out;
}

// The element's decimal attribute; the value stays when it is absent or empty.
void NumberAttribute(IXMLDOMNode* node, const char16_t* name, int32_t* value) {
  const u16string text = Attribute(node, name);
  if (text.empty()) return;
  *value = int32_t(std::strtol(platform::ToUtf8(text).c_str(), nullptr, 10));
}

std::vector<IXMLDOMNode*> Children(IXMLDOMNode* node, const char16_t* name) {
  std::vector<IXMLDOMNode*> out;
  BSTR query = SysAllocString(name);
  IXMLDOMNodeList* list = nullptr;
  if (query && node && SUCCEEDED(node->selectNodes(query, &list)) && list) {
    LONG count = 0;
    list->get_length(&count);
    for (LONG i = 0; i < count; ++i) {
      IXMLDOMNode* child = nullptr;
      if (list->get_item(i, &child) == S_OK && child) out.push_back(child);
    }
    list->Release();
  }
  SysFreeString(query);
  return out;
}

int32_t QuickSetPagesPerSheetCode(const PresetNode* node) {
  int32_t code = 0;
  std::memcpy(&code, node->record + kPresetSettingsOffset + JXOffset::NUpChoice, sizeof code);
  return code;
}

}  // namespace

// ---- the definition ----

int32_t CJXDocUISUITab::SelectDefaultOption(const char16_t* shortcutName, DocFeatureRecord* row,
                                            char16_t* defaultOption) {
  if (!row || !defaultOption) return 0;
  if (engine_ && !resetInProgress) {
    char16_t held[256] = {};
    if (engine_->persistence.GetShortcutFeatureOption(shortcutName, row->name, held))
      for (int32_t o = 0; o < row->optionCount; ++o)
        if (row->optionKeywords[o] && Same(row->optionKeywords[o], held)) {
          CopyText(defaultOption, 256, held);
          return o;
        }
  }
  for (int32_t o = 0; o < row->optionCount; ++o)
    if (row->optionKeywords[o] && Same(row->optionKeywords[o], defaultOption)) return o;
  return 0;
}

void CJXDocUISUITab::ApplyQuickSetPagesPerSheet(const char16_t* rowName, char16_t* defaultOption) {
  if (!engine_ || !rowName || !defaultOption) return;
  const PresetNode* node = engine_->FindQuickSet(currentName_.c_str());
  if (!node || !QuickSetFeatureOption(node, rowName).empty() || std::u16string_view(rowName) != u"PagesPerSheet") return;
  CopyText(defaultOption, 256, PagesPerSheetOfCode(QuickSetPagesPerSheetCode(node)).keyword);
}

int CJXDocUISUITab::LoadShortcutDefinition(IXMLDOMNode* element) {
  if (!element) return 0;
  NumberAttribute(element, u"bitmap_id", &currentShortcut_.bitmapId);
  NumberAttribute(element, u"custbitmap_id", &currentShortcut_.customBitmapId);
  std::vector<IXMLDOMNode*> children = Children(element, u"DocFeature");
  auto release = [&] {
    for (IXMLDOMNode* child : children) child->Release();
    children.clear();
  };
  if (children.size() > size_t(kMaxPresetDocFeatures) || children.empty()) {
    release();
    return 0;
  }
  FreePresetDefinition(&currentShortcut_);
  currentShortcut_.features = new (std::nothrow) DocFeatureRecord*[children.size()]();
  if (!currentShortcut_.features) {
    release();
    return 0;
  }
  currentShortcut_.featureCount = int32_t(children.size());
  IJXCoreUIHelper* helper = Helper();
  DWORD type = 0, needed = 0;
  const bool updating = printer_ && GetPrinterDataW(printer_, const_cast<LPWSTR>(u"UpdatingDevMode"), &type, nullptr,
                                                    0, &needed) != ERROR_FILE_NOT_FOUND && needed > 0;
  int read = 0;
  for (size_t i = 0; i < children.size(); ++i) {
    XmlDocFeature source;
    if (!parser_ || !parser_->ReadDocFeature(children[i], &source)) continue;
    auto* row = new (std::nothrow) DocFeatureRecord{};
    if (!row) continue;
    const size_t n = source.optionNames.size();
    currentShortcut_.features[i] = row;
    // A row without options keeps no option arrays (the release frees them
    // only with options).
    if (n) {
      row->optionKeywords = new (std::nothrow) char16_t*[n]();
      row->optionTexts = new (std::nothrow) char16_t*[n]();
      row->optionBitmapIds = new (std::nothrow) int32_t*[n]();
      row->optionHidden = new (std::nothrow) int32_t*[n]();
      if (!row->optionKeywords || !row->optionTexts || !row->optionBitmapIds || !row->optionHidden) {
        delete[] row->optionKeywords;
        delete[] row->optionTexts;
        delete[] row->optionBitmapIds;
        delete[] row->optionHidden;
        row->optionKeywords = row->optionTexts = nullptr;
        row->optionBitmapIds = row->optionHidden = nullptr;
        continue;
      }
    }
    CopyText(row->name, 256, source.name);
    CopyText(row->hiddenText, 256, source.hidden);
    CopyText(row->lockText, 256, source.disabled);
    row->labelStringId = source.resourceId;
    row->helpId = source.helpId;
    row->optionCount = int32_t(n);
    row->definitionOptionCount = int32_t(n);
    for (size_t o = 0; o < n; ++o) {
      AssignHeapString(&row->optionKeywords[o], source.optionNames[o].c_str());
      row->optionBitmapIds[o] = new (std::nothrow) int32_t(source.optionBitmapIds[o]);
      row->optionHidden[o] = new (std::nothrow) int32_t(0);
    }
    char16_t defaultOption[256] = {};
    CopyText(defaultOption, 256, source.selectedOption);
    if (updating || isUserShortcut_) ApplyQuickSetPagesPerSheet(row->name, defaultOption);
    row->initialOption = SelectDefaultOption(currentShortcut_.name, row, defaultOption);
    row->selectedOption = row->initialOption;
    row->controlKind = ShortcutRowControlKind(row->name, row->hiddenText);
    // The shown texts: the sheet's names of the feature's options, else the
    // definition's own strings, else the keywords.
    const char16_t* feature = std::u16string_view(row->name) == u"JXScaleToPaper" ? keywords_.paperSize.c_str()
                                                                                 : row->name;
    const bool number = row->controlKind == 5;
    for (size_t o = 0; o < n; ++o) {
      u16string text;
      char16_t* display = nullptr;
      if (!number && helper && row->optionKeywords[o] &&
          GetFeatureOptionValue(helper, feature, row->optionKeywords[o], &display) == kCoreOk && display)
        text = display;
      delete[] display;
      if (text.empty() && source.optionResourceIds[o]) text = Text(source.optionResourceIds[o], u"");
      if (text.empty() && row->optionKeywords[o]) text = row->optionKeywords[o];
      if (!StripMnemonicMarks(text.c_str(), &row->optionTexts[o])) AssignHeapString(&row->optionTexts[o], u"");
    }
    ++read;
  }
  release();
  return read > 0 ? 1 : 0;
}

// ---- matching the settings ----

int CJXDocUISUITab::SettingsDifferFromShortcut() {
  JXPrivateDevMode* settings = Settings();
  if (!settings || !currentShortcut_.features) return 0;
  const JXBlock s = settings->View();
  const bool postScript = s.U32(JXOffset::PdlType) == PDL_PS;
  const u16string orientation = postScript ? u"JXOrientation" : u"Orientation";
  for (int i = 0; i < currentShortcut_.featureCount; ++i) {
    const DocFeatureRecord* row = currentShortcut_.features[i];
    if (!row || !row->optionKeywords || row->selectedOption < 0 || row->selectedOption >= row->optionCount) continue;
    const u16string name = row->name;
    const u16string selected = row->optionKeywords[row->selectedOption] ? row->optionKeywords[row->selectedOption]
                                                                        : u"";
    if (name == u"PaperSize" || name == u"PrintQuality" || name == u"MediaType" || name == orientation) {
      if (!Same(selected, CurrentOption(row->name))) return 1;
    } else if (name == u"Duplex") {
      const bool manual = s.I32(JXOffset::ManualDuplex) == 1;
      const bool simplex = s.U16(JXOffset::Duplex) == 1;
      const bool agrees = Same(selected, u"NONE") ? !manual && simplex
                          : Same(selected, u"Automatically") ? manual
                                                             : !simplex;
      if (!agrees) return 1;
    }
  }
  return 0;
}

namespace {

// The parser's first preset element: the walk over the presets starts anew
// every time, whatever an earlier reader left.
IXMLDOMNode* FirstPreset(CJXXmlParser* parser) {
  IXMLDOMNodeList* presets = parser && parser->XMLParserBase::loaded() ? parser->section(kXmlPresets) : nullptr;
  if (!presets) return nullptr;
  presets->reset();
  IXMLDOMNode* node = nullptr;
  if (presets->nextNode(&node) != S_OK) return nullptr;
  return node;
}

void RecordShortcut(JXBlock s, const PresetDefinition& shortcut) {
  s.SetText(JXOffset::ShortcutName, 256, u16string(shortcut.name));
  for (int i = 0; i < kMaxPresetDocFeatures; ++i) {
    const DocFeatureRecord* row = shortcut.features && i < shortcut.featureCount ? shortcut.features[i] : nullptr;
    if (row) s.SetI32(JXOffset::ShortcutSelections + 4 * size_t(i), row->selectedOption);
  }
  s.SetI32(JXOffset::ShortcutScaling, 100);
  s.SetI32(JXOffset::ShortcutCopies, 1);
}

}  // namespace

void CJXDocUISUITab::MatchCurrentShortcut(PageContext* context) {
  BindContext(context);
  controlsReady_ = false;
  JXPrivateDevMode* settings = Settings();
  IXMLDOMNode* element = FirstPreset(parser_);
  if (element && settings) {
    CopyText(currentShortcut_.name, 256, Attribute(element, u"name"));
    if (LoadShortcutDefinition(element)) {
      JXBlock s = settings->View();
      if (SettingsDifferFromShortcut()) {
        s.SetI32(JXOffset::DiffersFromQuickSet, 1);
        s.SetText(JXOffset::ShortcutName, 256, Text(4265, u"Custom Print Settings"));
      } else {
        RecordShortcut(s, currentShortcut_);
      }
    }
  }
  ClearCurrentShortcut();
  if (element) element->Release();
}

int CJXDocUISUITab::TakeOptionsFromQuickSet() {
  if (!engine_ || !currentShortcut_.features) return 0;
  IJXCoreUIHelper* helper = Helper();
  for (int i = 0; i < currentShortcut_.featureCount; ++i) {
    DocFeatureRecord* row = currentShortcut_.features[i];
    const PresetNode* node = engine_->FindQuickSet(currentName_.c_str());
    if (!node) break;
    if (!row) continue;
    const u16string name = row->name;
    u16string option = QuickSetFeatureOption(node, row->name), text;
    if (option.empty()) {
      option = CurrentOption(row->name).substr(0, 255);
      if (name == u"PagesPerSheet") text = GetPagesPerSheetText(QuickSetPagesPerSheetCode(node));
    }
    char16_t* display = nullptr;
    if (helper && !option.empty() && GetFeatureOptionValue(helper, row->name, option.c_str(), &display) == kCoreOk &&
        display && display[0])
      text = display;
    delete[] display;
    const bool byText = name == keywords_.inputSlot || name == u"PagesPerSheet";
    bool matched = false;
    for (int o = 0; o < row->optionCount && !matched; ++o) {
      const char16_t* candidate = byText ? row->optionTexts[o] : row->optionKeywords[o];
      if (byText && text.empty()) break;
      if (candidate && Same(candidate, byText ? text : option)) {
        row->selectedOption = o;
        matched = true;
      }
    }
    if (!matched && !option.empty() && !text.empty()) {
      if (AppendRowOption(row, option.c_str(), text.c_str())) row->selectedOption = row->optionCount - 1;
    }
    // Outside PCL 3 the Duplex row names how the quick set prints two-sided.
    JXPrivateDevMode* settings = Settings();
    if (name == u"Duplex" && settings && settings->View().U32(JXOffset::PdlType) != PDL_PCL3) {
      const u16string booklet = GetBookletText(node);
      for (int o = 0; o < row->optionCount && !booklet.empty(); ++o)
        if (row->optionTexts[o] && Same(row->optionTexts[o], booklet)) row->selectedOption = o;
    }
  }
  return 0;
}

IXMLDOMNode* CJXDocUISUITab::FindSelectedPresetElement() {
  IXMLDOMNodeList* presets = parser_ && parser_->XMLParserBase::loaded() ? parser_->section(kXmlPresets) : nullptr;
  if (!presets || !list_) return nullptr;
  const u16string shown = ListText(int(SendMessageW(list_, LB_GETCURSEL, 0, 0)));
  // The customised settings show the rows of the first shortcut.
  const u16string name =
      !customSettingsName_.empty() && shown == Shown(customSettingsName_) ? firstPredefinedName_ : Stored(shown);
  LONG count = 0;
  if (presets->get_length(&count) != S_OK) return nullptr;
  // A user's own shortcut shows the rows of the shortcut it was made from.
  for (const u16string& wanted : {name, selectedBaseName_}) {
    if (wanted.empty()) continue;
    for (LONG i = 0; i < count; ++i) {
      IXMLDOMNode* preset = nullptr;
      if (presets->get_item(i, &preset) != S_OK || !preset) continue;
      if (Same(Attribute(preset, u"name"), wanted)) return preset;
      preset->Release();
    }
  }
  return nullptr;
}

bool CJXDocUISUITab::LoadSelectedDefinition() {
  ClearCurrentShortcut();
  IXMLDOMNode* element = FindSelectedPresetElement();
  if (!element) return false;
  CopyText(currentShortcut_.name, 256, Attribute(element, u"name"));
  const bool loaded = LoadShortcutDefinition(element) != 0;
  element->Release();
  return loaded;
}

void CJXDocUISUITab::LoadSelectedShortcut() {
  controlsReady_ = false;
  JXPrivateDevMode* settings = Settings();
  if (LoadSelectedDefinition() && settings) {
    TakeOptionsFromQuickSet();
    RecordShortcut(settings->View(), currentShortcut_);
  }
}
