#include "bidi/udm_result_analyzer.h"

#include <string>

#include "bidi/direct_answer_analyzer.h"
#include "foundation/multi_type_string.h"
#include "platform/text.h"
#include "win32/strings.h"
#include "win32/system.h"

namespace {

// The answers that every full run of a device's data map delivers; while they
// are kept, requests are answered without asking the device again.
constexpr const char16_t* kCoreAnswers[] = {u"MODEL_NAME", u"prtMediaPathType2", u"prtInputName1",
                                            u"prtMarkerColorantMarkerIndex1", u"prtMediaPathMaxSpeed"};

constexpr size_t kDebugLineChars = 512;

void WriteDebugLine(const char* operation, HRESULT result) {
  std::string line = std::string("UDM:") + operation + "/";
  if (result < 0)
    line += "UpdateCachedData FAIL, error code= " + std::to_string(static_cast<int32_t>(result));
  else
    line += "UpdateCachedData SUCCESS";
  line += " \n ";
  if (line.size() > kDebugLineChars - 1) line.resize(kDebugLineChars - 1);
  OutputDebugStringW(std::u16string(line.begin(), line.end()).c_str());
}

}  // namespace

UDMResultAnalyzer::UDMResultAnalyzer(int connectionKind) : kind_(connectionKind) {}

UDMResultAnalyzer::~UDMResultAnalyzer() = default;

void UDMResultAnalyzer::Bind(BidiQueryItem* items, int count, bool walk) {
  items_ = items;
  count_ = count;
  walk_ = walk;
}

HRESULT UDMResultAnalyzer::UpdateCachedDataFromUdm(const char16_t* dataMapPath, IUdmDataCollection* collection,
                                                   BidiQueryItem* items, int count, bool walk, bool direct) {
  if (dataMapPath == nullptr || collection == nullptr || items == nullptr) return E_FAIL;
  Bind(items, count, walk);
  ResetQueryItems(items, count);

  HRESULT result = E_FAIL;
  if (kind_ == 1) {
    result = ReadWsdCollection(collection, answers_);
    if (FAILED(result))
      answers_.clear();
    else
      result = AnswerWsdItems(items, count, walk) ? S_OK : E_FAIL;
  } else if (direct) {
    // The generated map's answers serve this run only; the kept answers are
    // those of the device's full data map and stay as they are.
    UdmAnswerMap local;
    result = ReadCollectionByDataMap(dataMapPath, collection, local);
    if (SUCCEEDED(result)) result = DirectAnswerAnalyzer(items, count).AnswerAll(local);
  } else {
    result = ReadCollectionByDataMap(dataMapPath, collection, answers_);
    if (FAILED(result))
      answers_.clear();
    else
      result = AnswerItems(items, count, walk) ? S_OK : E_FAIL;
  }
  WriteDebugLine("UpdateCachedDataFromUdm", result);
  return result;
}

bool UDMResultAnalyzer::HasCachedAnswers(BidiQueryItem* items, int count) {
  items_ = items;
  count_ = count;
  if (answers_.empty()) return false;
  for (const char16_t* name : kCoreAnswers)
    if (answers_.find(name) == answers_.end()) return false;
  return true;
}

bool UDMResultAnalyzer::FindAnswer(const std::u16string& name, std::u16string& text) const {
  auto it = answers_.find(name);
  if (it == answers_.end()) return false;
  text = it->second;
  return true;
}

HRESULT UDMResultAnalyzer::SetItemInteger(BidiQueryItem* items, int count, const std::u16string& name, int value) {
  if (items == nullptr) return E_FAIL;
  for (int i = 0; i < count; ++i) {
    if (!platform::EqualsNoCase(items[i].attributeName, name)) continue;
    items[i].value.status = kBidiAnswered;
    items[i].value.type = kBidiInteger;
    items[i].value.integer = value;
    return S_OK;
  }
  return E_FAIL;
}

HRESULT UDMResultAnalyzer::SetItemString(BidiQueryItem* items, int count, const std::u16string& name,
                                         const std::u16string& text) {
  if (items == nullptr || count <= 0) return E_FAIL;
  for (int i = 0; i < count; ++i) {
    if (!platform::EqualsNoCase(items[i].attributeName, name)) continue;
    if (SetItemText(&items[i], text)) return S_OK;
  }
  return E_FAIL;
}

bool UDMResultAnalyzer::SetItemText(BidiQueryItem* item, const std::u16string& text) {
  if (item == nullptr) return false;
  std::string narrow;
  if (!WideToAnsiString(text, narrow)) return false;
  item->value.status = kBidiAnswered;
  item->value.type = kBidiString;
  item->value.text = std::move(narrow);
  return true;
}

void UDMResultAnalyzer::SetItemOid(BidiQueryItem* item, const std::string& oid) {
  if (item != nullptr) item->oid = oid;
}

void UDMResultAnalyzer::ResetQueryItems(BidiQueryItem* items, int count) {
  if (items == nullptr) return;
  for (int i = 0; i < count; ++i) items[i].value.Reset();
}

namespace {

// The pieces of `text` before each `separator` (not empty), in order; the
// text after the last separator goes to *rest. One pass over the text: an
// answer of many items costs no more than its length.
std::vector<std::u16string> PiecesBefore(const std::u16string& text, const std::u16string& separator,
                                         std::u16string* rest) {
  std::vector<std::u16string> pieces;
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::u16string::npos; at = text.find(separator, start)) {
    pieces.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  *rest = text.substr(start);
  return pieces;
}

}  // namespace

std::vector<std::u16string> UDMResultAnalyzer::SplitAnswer(std::u16string text, const std::u16string& separator) {
  std::vector<std::u16string> pieces;
  if (separator.empty()) {
    if (!text.empty()) pieces.push_back(std::move(text));
    return pieces;
  }
  std::u16string rest;
  pieces = PiecesBefore(text, separator, &rest);
  if (!rest.empty()) pieces.push_back(std::move(rest));
  return pieces;
}

std::vector<std::u16string> UDMResultAnalyzer::SplitList(std::u16string text, const std::u16string& separator) {
  if (separator.empty()) return {std::move(text)};
  std::u16string rest;
  std::vector<std::u16string> pieces = PiecesBefore(text, separator, &rest);
  pieces.push_back(std::move(rest));
  return pieces;
}

std::vector<std::u16string> UDMResultAnalyzer::SplitTokens(const std::u16string& text) {
  std::vector<std::u16string> tokens;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(u',', start);
    size_t end = comma == std::u16string::npos ? text.size() : comma;
    if (end > start) tokens.push_back(text.substr(start, end - start));
    if (comma == std::u16string::npos) break;
    start = comma + 1;
  }
  return tokens;
}

void UDMResultAnalyzer::TakeValueAfterName(int& position, const std::u16string& separator, std::u16string& setText,
                                           std::u16string& value) {
  size_t cut = static_cast<size_t>(position < 0 ? 0 : position) + separator.size();
  setText.erase(0, std::min(cut, setText.size()));
  size_t next = separator.empty() ? std::u16string::npos : setText.find(separator);
  if (next == std::u16string::npos) {
    position = -1;
    value = setText;
  } else {
    position = static_cast<int>(next);
    value = setText.substr(0, next);
  }
}

std::vector<IppMemberMap> UDMResultAnalyzer::ParseIppCollection(const std::u16string& text,
                                                                const std::vector<std::u16string>& memberNames) {
  static const std::u16string kSetSeparator = u",IPP_Set_Start,";
  std::u16string rest;
  std::vector<std::u16string> sets = PiecesBefore(text, kSetSeparator, &rest);
  if (!rest.empty() && rest != u"IPP_Set_End") sets.push_back(rest);

  std::vector<IppMemberMap> maps;
  for (const std::u16string& set : sets) {
    std::vector<std::u16string> tokens = SplitTokens(set);
    IppMemberMap members;
    for (const std::u16string& name : memberNames) {
      for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i] != name) continue;
        if (i + 1 < tokens.size()) members[name] = tokens[i + 1];
        break;
      }
    }
    maps.push_back(std::move(members));
  }
  return maps;
}

int UDMResultAnalyzer::AnswerInteger(const std::u16string& text) { return _wtoi(text.c_str()); }
