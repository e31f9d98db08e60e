#include "foundation/feature_list.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/byte_codec.h"
#include "foundation/feature_list_xml.h"
#include "win32/files.h"
#include "win32/threads.h"

using std::u16string;

namespace {

size_t Length(const char16_t* text) { return text ? std::char_traits<char16_t>::length(text) : 0; }

bool Empty(const char16_t* text) { return !text || !*text; }

bool Same(const char16_t* a, const char16_t* b) { return a && b && u16string(a) == u16string(b); }

bool SameNoCase(const char16_t* a, const char16_t* b) {
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b) {
    char16_t x = *a, y = *b;
    if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
    if (y >= u'A' && y <= u'Z') y = char16_t(y + 32);
    if (x != y) return false;
  }
  return *a == *b;
}

void FreeList(char16_t** list, int32_t count) { FreePointerArray(reinterpret_cast<void**>(list), count); }

}  // namespace

char16_t* NewListText(const char16_t* text) {
  const size_t n = Length(text);
  auto* out = reinterpret_cast<char16_t*>(new (std::nothrow) BYTE[(n + 1) * sizeof(char16_t)]());
  if (out && n) std::memcpy(out, text, n * sizeof(char16_t));
  return out;
}

char16_t** NewTextList(int32_t count) {
  if (count <= 0) return nullptr;
  return reinterpret_cast<char16_t**>(new (std::nothrow) BYTE[size_t(count) * sizeof(char16_t*)]());
}

// ---- CJXOption ----

CJXOption::CJXOption(const char16_t* keyword_, const char16_t* displayName_) {
  if (Empty(keyword_) || Empty(displayName_)) return;
  keyword = NewListText(keyword_);
  displayName = NewListText(displayName_);
  keywordLength = uint32_t(Length(keyword_) + 1);
  displayNameLength = uint32_t(Length(displayName_) + 1);
}

CJXOption::~CJXOption() {
  delete[] reinterpret_cast<BYTE*>(keyword);
  delete[] reinterpret_cast<BYTE*>(displayName);
}

int CJXOption::SetDisplayName(const char16_t* text) {
  delete[] reinterpret_cast<BYTE*>(displayName);
  displayName = nullptr;
  displayNameLength = 0;
  if (Empty(text)) return kCoreOutOfMemory;
  displayName = NewListText(text);
  if (!displayName) return kCoreOutOfMemory;
  displayNameLength = uint32_t(Length(text) + 1);
  return kCoreOk;
}

// ---- CJXFeature ----

CJXFeature::CJXFeature(const char16_t* keyword_) {
  if (!Empty(keyword_)) keyword = NewListText(keyword_);
}

CJXFeature::~CJXFeature() {
  delete[] reinterpret_cast<BYTE*>(keyword);
  for (int32_t i = count - 1; i >= 0; --i) delete options[i];
  delete[] options;
}

bool CJXFeature::AppendOption(CJXOption* option) {
  // One slot always stays free: grow by four when the next append would fill it.
  if (!options || count + 1 >= capacity) {
    const int32_t grown = options ? capacity + 4 : 4;
    auto** bigger = new (std::nothrow) CJXOption*[grown]();
    if (!bigger) return false;
    if (options) std::memcpy(bigger, options, sizeof(CJXOption*) * size_t(count));
    delete[] options;
    options = bigger;
    capacity = grown;
  }
  options[count++] = option;
  return true;
}

// ---- CJXFeatureList ----

CJXFeatureList::~CJXFeatureList() {
  for (int32_t i = 0; i < count_; ++i) delete data_[i];
  delete[] data_;
}

bool CJXFeatureList::Resize(int32_t n) {
  if (n == 0) {
    delete[] data_;
    data_ = nullptr;
    count_ = capacity_ = 0;
    return true;
  }
  if (n <= capacity_) {
    for (int32_t i = count_; i < n; ++i) data_[i] = nullptr;
    count_ = n;
    return true;
  }
  int32_t step = step_;
  if (step <= 0) {
    step = count_ / 8;
    if (step < 4) step = 4;
    if (step > 1024) step = 1024;
  }
  const int32_t capacity = n > capacity_ + step ? n : capacity_ + step;
  auto** bigger = new (std::nothrow) CJXFeature*[capacity]();
  if (!bigger) return false;
  if (data_) std::memcpy(bigger, data_, sizeof(CJXFeature*) * size_t(count_));
  delete[] data_;
  data_ = bigger;
  capacity_ = capacity;
  count_ = n;
  return true;
}

bool CJXFeatureList::Append(CJXFeature* feature) {
  if (!Resize(count_ + 1)) return false;
  data_[count_ - 1] = feature;
  return true;
}

CJXFeature* CJXFeatureList::FindExact(const char16_t* feature) const {
  for (int32_t i = 0; i < count_; ++i)
    if (data_[i] && Same(data_[i]->keyword, feature)) return data_[i];
  return nullptr;
}

int CJXFeatureList::GetOptionKeywords(IJXCoreUIHelper* core, const void* owner, const char16_t* feature,
                                      char16_t*** out, int32_t* count, uint32_t mode) {
  if (!out || !count) return kCoreFailed;
  if (CJXFeature* cached = FindExact(feature)) {
    char16_t** list = NewTextList(cached->count);
    bool ok = cached->count == 0 || list;
    for (int32_t i = 0; ok && i < cached->count; ++i) {
      list[i] = NewListText(cached->options[i]->keyword ? cached->options[i]->keyword : u"");
      ok = list[i] != nullptr;
    }
    if (!ok) {
      FreeList(list, cached->count);
      *out = nullptr;
      *count = 0;
      return kCoreOutOfMemory;
    }
    *out = list;
    *count = cached->count;
    return kCoreOk;
  }
  auto* created = new (std::nothrow) CJXFeature(feature);
  if (!created) return kCoreOutOfMemory;
  if (!core || !owner) {
    delete created;
    return kCoreFailed;
  }
  char16_t** keywords = nullptr;
  int32_t keywordCount = 0;
  char16_t** names = nullptr;
  int32_t nameCount = 0;
  const int keywordResult = core->EnumOptions(feature, &keywords, &keywordCount, -1, mode);
  const int nameResult = core->EnumOptionDisplayNames(feature, &names, &nameCount, 0);
  if (keywordResult != kCoreOk) {
    FreeList(keywords, keywordCount);
    FreeList(names, nameCount);
    delete created;
    return keywordResult;
  }
  if (nameResult != kCoreOk) {
    FreeList(names, nameCount);
    names = nullptr;
    nameCount = 0;
    if (keywordCount == 1) {
      names = NewTextList(1);
      if (names) {
        names[0] = NewListText(keywords[0]);
        nameCount = 1;
      }
    }
  }
  for (int32_t i = 0; i < nameCount; ++i) {
    auto* option = new (std::nothrow) CJXOption(i < keywordCount ? keywords[i] : nullptr, names[i]);
    if (!option || !created->AppendOption(option)) {
      delete option;
      FreeList(keywords, keywordCount);
      FreeList(names, nameCount);
      delete created;
      return kCoreFailed;
    }
  }
  FreeList(names, nameCount);
  if (!Append(created)) {
    delete created;
    FreeList(keywords, keywordCount);
    return kCoreOutOfMemory;
  }
  *out = keywords;
  *count = keywordCount;
  return kCoreOk;
}

int CJXFeatureList::GetOptionDisplayNames(IJXCoreUIHelper* core, const void* owner, const char16_t* feature,
                                          char16_t*** out, int32_t* count) {
  if (!out || !count) return kCoreFailed;
  if (CJXFeature* cached = FindExact(feature)) {
    char16_t** list = NewTextList(cached->count);
    if (cached->count > 0 && !list) return kCoreOutOfMemory;
    *out = list;
    *count = cached->count;
    for (int32_t i = 0; i < cached->count; ++i) {
      list[i] = NewListText(cached->options[i]->displayName ? cached->options[i]->displayName : u"");
      if (!list[i]) return kCoreOutOfMemory;
    }
    return kCoreOk;
  }
  auto* created = new (std::nothrow) CJXFeature(feature);
  if (!created) return kCoreOutOfMemory;
  if (!core || !owner) {
    delete created;
    return kCoreFailed;
  }
  char16_t** keywords = nullptr;
  int32_t keywordCount = 0;
  char16_t** names = nullptr;
  int32_t nameCount = 0;
  const int keywordResult = core->EnumOptions(feature, &keywords, &keywordCount, -1, 1);
  const int nameResult = core->EnumOptionDisplayNames(feature, &names, &nameCount, 0);
  if (keywordResult != kCoreOk || nameResult != kCoreOk) {
    FreeList(keywords, keywordCount);
    FreeList(names, nameCount);
    delete created;
    return nameResult != kCoreOk ? nameResult : keywordResult;
  }
  for (int32_t i = 0; i < nameCount; ++i) {
    auto* option = new (std::nothrow) CJXOption(i < keywordCount ? keywords[i] : nullptr, names[i]);
    if (!option || !created->AppendOption(option)) {
      delete option;
      FreeList(keywords, keywordCount);
      FreeList(names, nameCount);
      delete created;
      return kCoreOutOfMemory;
    }
  }
  FreeList(keywords, keywordCount);
  if (!Append(created)) {
    delete created;
    FreeList(names, nameCount);
    return kCoreOutOfMemory;
  }
  *out = names;
  *count = keywordCount;
  return kCoreOk;
}

int CJXFeatureList::SetOptionDisplayNames(const char16_t* feature, char16_t* const* names, int32_t count) {
  CJXFeature* cached = nullptr;
  for (int32_t i = 0; i < count_ && !cached; ++i)
    if (data_[i] && SameNoCase(data_[i]->keyword, feature)) cached = data_[i];
  if (!cached) return kFeatureNotCached;
  if (cached->count != count || (count > 0 && !names)) return kCoreFailed;
  for (int32_t i = 0; i < count; ++i) {
    int result = cached->options[i]->SetDisplayName(names[i]);
    if (result != kCoreOk) return result;
  }
  return kCoreOk;
}

// ---- catalogues ----

void FreeFeatureCatalog(JXFeatureCatalog* catalog) {
  if (!catalog) return;
  for (JXFeatureCatalogEntry* entry : catalog->entries) {
    for (int i = 0; i < entry->optionCount && entry->options; ++i) {
      delete[] reinterpret_cast<BYTE*>(entry->options[i].keyword);
      delete[] reinterpret_cast<BYTE*>(entry->options[i].displayName);
    }
    delete[] entry->options;
    delete[] reinterpret_cast<BYTE*>(entry->keyword);
    delete[] reinterpret_cast<BYTE*>(entry->displayName);
    delete entry;
  }
  catalog->entries.clear();
  delete catalog;
}

namespace {

// The report is UTF-16LE text with a byte-order mark and CR LF line ends, as
// a Unicode text file of the platform is.
class Utf16Report {
 public:
  explicit Utf16Report(const char16_t* path) {
    file_ = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) file_ = nullptr;
    if (file_) Write(u"\xFEFF");
  }
  ~Utf16Report() {
    if (file_) CloseHandle(file_);
  }
  bool ok() const { return file_ != nullptr; }
  void Write(const u16string& text) {
    u16string out;
    for (char16_t c : text) {
      if (c == u'\n') out += u'\r';
      out += c;
    }
    std::vector<BYTE> bytes;
    for (char16_t c : out) {
      bytes.push_back(BYTE(c));
      bytes.push_back(BYTE(c >> 8));
    }
    DWORD written = 0;
    WriteFile(file_, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  }

 private:
  HANDLE file_ = nullptr;
};

u16string Text(const char16_t* t) { return t ? u16string(t) : u16string(u"(null)"); }

const JXFeatureCatalogEntry* FindEntry(const JXFeatureCatalog* catalog, const char16_t* keyword) {
  if (!catalog) return nullptr;
  for (const JXFeatureCatalogEntry* e : catalog->entries)
    if (Same(e->keyword, keyword)) return e;
  return nullptr;
}

// Features whose options the two helpers name differently by design.
const char16_t* const kNotCompared[] = {u"InputBin",          u"PaperSize",          u"JXOrientation",
                                        u"MediaType",         u"JXMOutputBinHCOPMLMap", u"JXMOutputBinHCOMap",
                                        u"JXInstallableHCO",  u"JXOutputBinPMLRange", u"InputSlot",
                                        u"PageSize"};

}  // namespace

int CompareFeatureCatalogs(const JXFeatureCatalog* sheet, const JXFeatureCatalog* gpd, const char16_t* logPath,
                           int kind) {
  Utf16Report report(logPath);
  if (!report.ok()) return 0;
  report.Write(kind == 1 ? u"Compairing Document Properties features from OEMUI with GPDPPDHelper \n"
                         : u"Compairing Print Properties features from OEMUI with GPDPPDHelper \n");
  int successes = 0, failures = 0;
  if (sheet) {
    for (const JXFeatureCatalogEntry* entry : sheet->entries) {
      if (!entry->keyword) continue;
      bool skipped = false;
      for (const char16_t* k : kNotCompared) skipped = skipped || Same(entry->keyword, k);
      if (skipped) continue;
      report.Write(u"\nCompairing feature \"" + Text(entry->keyword) + u"\" ");
      report.Write(u"\n----------------------------------------\n");
      const JXFeatureCatalogEntry* other = FindEntry(gpd, entry->keyword);
      if (!other) {
        report.Write(u"Feature " + Text(entry->keyword) + u" is not present in the GPDPPDHelper. \n");
        continue;
      }
      if (entry->optionCount <= 0 || !entry->options) continue;
      int flag = 1;
      for (int i = 0; i < entry->optionCount; ++i) {
        const JXFeatureOptionPair& option = entry->options[i];
        if (!option.keyword) {
          flag = 1;
          continue;
        }
        const JXFeatureOptionPair* match = nullptr;
        for (int j = 0; j < other->optionCount && other->options && !match; ++j)
          if (Same(other->options[j].keyword, option.keyword)) match = &other->options[j];
        if (!match) {
          report.Write(u"Option " + Text(option.keyword) + u" is not present in the GPDPPDHelper. \n");
          continue;
        }
        if (!option.displayName || Same(match->displayName, option.displayName)) continue;
        if (match->displayName)
          report.Write(u"Option Name \"" + Text(option.keyword) + u"\":  OEMUI DS \"" + Text(option.displayName) +
                       u"\", doesn't match with GPDPPDHelper DS  \"" + Text(match->displayName) + u"\". \n");
        else
          report.Write(u"Option Name \"" + Text(option.keyword) + u"\":  OEMUI display string \"" +
                       Text(option.displayName) + u"\", is not available in GPDPPDHelper. \n");
        flag = 0;
      }
      if (flag == 0) {
        report.Write(u"\nResult= FAIL.\n");
        ++failures;
      } else {
        report.Write(u"\n                            Result= SUCCESS.\n");
        ++successes;
      }
    }
  }
  report.Write(u"\n----------------------------------------\n");
  std::string final = "Final Result Success= " + std::to_string(successes) + ", Failure = " +
                      std::to_string(failures) + ". \n";
  report.Write(u16string(final.begin(), final.end()));
  return 0;
}

void ExportFeatureCatalogXml(const JXFeatureCatalog* catalog, const char16_t* xmlPath) {
  if (!catalog || !xmlPath) return;
  FeatureListXmlWriter writer;
  if (FAILED(writer.Create())) return;
  try {
    writer.AddXmlDeclaration();
    for (const JXFeatureCatalogEntry* entry : catalog->entries) {
      std::vector<FeatureListXmlOption> options;
      for (int i = 0; i < entry->optionCount && entry->options; ++i)
        options.push_back({entry->options[i].keyword, entry->options[i].displayName});
      writer.AddFeature({entry->keyword, entry->displayName, options.data(), int(options.size())});
    }
    writer.Save(xmlPath);
  } catch (const _com_error&) {
    // A developer report: a document that cannot be built is simply not written.
  }
}
