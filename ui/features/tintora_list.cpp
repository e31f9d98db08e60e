// The Tintora colour-matching choices gathered into one list of categories,
// options and values: the driver's hidden "JXTintora_<category>_<option>"
// features, or on selection-at-print-time printers the model's "Color
// Options" setting. The Color tab and its Tintora sheet read and write it.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/user_printer_settings.h"
#include "platform/text.h"
#include "ui/features/jx_tree_view.h"

namespace {

// Parts of a text split at "_" (the text cut to 254 characters first).
std::vector<std::u16string> Parts(const std::u16string& text) {
  // Empty stretches are kept and the result has at least one part: "a__b" gives "a", "" and "b",
  // and a text without "_" comes back whole.
  std::vector<std::u16string> out;
  const std::u16string copy = text.substr(0, 254);
  size_t start = 0;
  while (true) {
    const size_t at = copy.find(u'_', start);
    out.push_back(copy.substr(start, at == std::u16string::npos ? std::u16string::npos : at - start));
    if (at == std::u16string::npos) break;
    start = at + 1;
  }
  return out;
}

// A missing keyword or part gives an empty text, which Decimal then turns into 0, so callers need
// no range checks of their own.
std::u16string Part(const std::vector<std::u16string>& keywords, size_t keyword, size_t part) {
  if (keyword >= keywords.size()) return {};
  const std::vector<std::u16string> parts = Parts(keywords[keyword]);
  return part < parts.size() ? parts[part] : std::u16string();
}

// Reads the leading digits and stops at the first other character. The limit is applied after each
// digit, so the 64-bit value cannot overflow however long the text is: "99999999999" ends at
// 0x7FFFFFFF.
int32_t Decimal(const std::u16string& text) {
  int64_t value = 0;
  for (size_t i = 0; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
  }
  return static_cast<int32_t>(value);
}

// units counts the terminator and must be at least 1. copy() adds no terminator, so the field is
// zeroed first and at most units - 1 characters go in.
void CopyName(char16_t* field, size_t units, const std::u16string& text) {
  std::memset(field, 0, units * sizeof(char16_t));
  text.substr(0, units - 1).copy(field, units - 1);
}

std::string ItemKeyword(const OPTITEM& item) {
  const auto* data = reinterpret_cast<const USERDATA*>(item.UserData);
  // dwSize is checked before pKeyWordName is read, since a smaller record need not reach that far.
  if (!data || data->dwSize < USERDATA_CBSIZE || !data->pKeyWordName) return {};
  return data->pKeyWordName;
}

}  // namespace

void TintoraOptionList::Clear() {
  for (TintoraOptionNode* node = head; node;) {
    TintoraOptionNode* next = node->next;
    delete node;
    node = next;
  }
  head = tail = nullptr;
}

// The list owns the node from here on: Clear deletes it, so it has to come from new and belong to
// no other list.
void CJXTreeView::AppendTintoraOptionNode(TintoraOptionNode* node) {
  if (!node) return;
  node->next = nullptr;
  node->previous = tintoraList_.tail;
  if (tintoraList_.tail)
    tintoraList_.tail->next = node;
  else
    tintoraList_.head = node;
  tintoraList_.tail = node;
}

void CJXTreeView::FillTintoraOptionNode(const OPTITEM* item, const char16_t* keywordName,
                                        const std::vector<std::u16string>& optionKeywords, TintoraOptionNode* node,
                                        int32_t level, const char16_t* automaticChoice) {
  // The first three option keywords carry data about the feature and the values start at the
  // fourth, so an item with fewer than four options has nothing to offer. The node is already in
  // the list then and stays there unfilled.
  if (!node || !item || !item->pOptType || item->pOptType->Count < 4) return;
  node->level = level;
  CopyName(node->keywordName, 80, keywordName ? keywordName : u"");
  if (level == 1) {
    node->chosenIndex = -1;
    node->helpIndex = static_cast<int32_t>(item->HelpIndex);
    // With option keywords "x_100_200", "x_300", "x_Vivid", "A", "B", the category takes string
    // 100, and the option takes string 200, help index 300 and the automatic choice "Vivid".
    node->stringId = Decimal(Part(optionKeywords, 0, 1));
  } else if (level == 2) {
    // The selection is counted from the first real value: Sel 4 gives 1, and a selection on one of
    // the three data keywords gives a negative index.
    node->chosenIndex = item->Sel - 3;
    if (optionKeywords.size() > 1 && optionKeywords[1].size() >= 255) return;
    node->helpIndex = Decimal(Part(optionKeywords, 1, 1));
    node->stringId = Decimal(Part(optionKeywords, 0, 2));
    // The model's own default wins; the third keyword's part is only the fallback.
    const std::u16string automatic =
        automaticChoice && *automaticChoice ? std::u16string(automaticChoice) : Part(optionKeywords, 2, 1);
    CopyName(node->automaticChoice, 80, automatic);
  } else if (level == 3) {
    node->chosenIndex = -1;
    const std::u16string feature = platform::FromAnsi(ItemKeyword(*item));
    char16_t* display = nullptr;
    if (coreHelper_ && GetFeatureOptionValue(coreHelper_, feature.c_str(), node->keywordName, &display) == kCoreOk &&
        display)
      CopyName(node->displayName, 255, display);
    // The display text arrives as a byte array and is released as one. Deleting null does nothing,
    // so this line also serves the failed call.
    delete[] reinterpret_cast<BYTE*>(display);
  }
}

int32_t CJXTreeView::BuildTintoraOptionList(const char16_t* model, XMLParserBase* parser) {
  if (!commonUIParam_ || !coreHelper_) return 0;
  // A list built before (an earlier sheet of the same engine) is replaced,
  // not appended to.
  tintoraList_.Clear();
  OEMCUIPPARAM* sheet = commonUIParam_;
  Hide(u"JXTintora", 1);
  const bool quessa = IsQuessaPrinter(Printer());
  FeatureInfo** entries = nullptr;
  int32_t entryCount = 0;
  if (quessa) GetModelSetting(u"Color Options", &entries, &entryCount, model, parser);
  // A model setting gives one pass for each entry, each looking for its own item; otherwise a
  // single pass without an entry takes every "JXTintora_" item.
  const int32_t passes = quessa ? entryCount : 1;
  const bool postScript = PdlType() == kPdlPostScript;
  for (int32_t pass = 0; pass < passes; ++pass) {
    const FeatureInfo* entry = quessa ? entries[pass] : nullptr;
    if (quessa && (!entry || !entry->featureName)) continue;
    for (DWORD i = 0; sheet->pDrvOptItems && i < sheet->cDrvOptItems; ++i) {
      const OPTITEM& item = sheet->pDrvOptItems[i];
      const std::string narrow = ItemKeyword(item);
      if (narrow.empty()) continue;
      const std::u16string keyword = platform::FromAnsi(narrow);
      if (quessa ? keyword != entry->featureName : narrow.find("JXTintora_") == std::string::npos) continue;
      const std::u16string feature = keyword.substr(0, 254);
      // Hidden before the option keywords are read, so the item disappears from the tree even if
      // they cannot be read.
      Hide(feature.c_str(), 1);
      std::vector<std::u16string> options;
      if (!OptionKeywords(feature.c_str(), &options)) continue;
      const std::vector<std::u16string> parts = Parts(feature);
      const char16_t* automatic = quessa ? entry->defaultOption : nullptr;
      // Part 0 is the prefix and gets no node: "JXTintora_Text_Black" adds "Text" at level 1 and
      // "Black" at level 2.
      for (size_t level = 1; level < parts.size(); ++level) {
        if (level == 1) {
          // Features of the same category share its level 1 node, so a second one adds only its
          // deeper nodes.
          bool present = false;
          for (TintoraOptionNode* n = tintoraList_.head; n && !present; n = n->next)
            present = n->level == 1 && parts[1] == n->keywordName;
          if (present) continue;
        }
        auto* node = new (std::nothrow) TintoraOptionNode();
        if (!node) continue;
        AppendTintoraOptionNode(node);
        FillTintoraOptionNode(&item, parts[level].c_str(), options, node, static_cast<int32_t>(level), automatic);
      }
      // On PostScript the last keyword is not counted as a value: seven keywords give the three
      // values at 3 to 5, where other queues get four. With three keywords or fewer the count is
      // zero or negative and the loop does not run.
      int32_t n = static_cast<int32_t>(options.size()) - (postScript ? 1 : 0);
      const int32_t values = quessa ? entry->count : n - 3;
      for (int32_t v = 0; v < values; ++v) {
        auto* node = new (std::nothrow) TintoraOptionNode();
        if (!node) continue;
        AppendTintoraOptionNode(node);
        if (quessa) {
          const char16_t* value = entry->optionKeywords ? entry->optionKeywords[v] : nullptr;
          if (value) FillTintoraOptionNode(&item, value, options, node, 3, nullptr);
        } else {
          FillTintoraOptionNode(&item, options[static_cast<size_t>(v) + 3].c_str(), options, node, 3, nullptr);
        }
      }
      if (quessa) break;
    }
  }
  FreeFeatureInfoArray(entries, entryCount);
  return 1;
}
