// Device description files: a small lexer of "*Key: value" entries and
// braces, then the meaning of the entries the render core and its plug-ins
// read. Unknown entries are kept as attributes, so driver keywords survive.
#include "platform/gpd.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/paths.h"
#include "platform/text.h"

namespace platform {

namespace {

struct Entry {
  std::string key;    // without the star
  std::string value;  // raw text, trimmed
  int line = 0;
  std::string file;
  std::vector<Entry> children;
  bool hasBlock = false;
};

// A file a description was read from, as it was when it was read: its
// bytes' length and hash (a file rewritten within the file clock's tick
// still shows as changed).
struct FileStamp {
  std::string path;
  size_t size = 0;
  size_t hash = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& path, const std::string& text) {
  return FileStamp{path, text.size(), std::hash<std::string_view>{}(text)};
}

bool ReadWhole(const std::filesystem::path& path, std::string* text) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  text->clear();
  struct stat st {};
  if (fstat(fd, &st) == 0 && st.st_size > 0) text->reserve(static_cast<size_t>(st.st_size));
  char buf[16384];
  bool ok = true;
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    text->append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return ok;
}

// Descriptions already read in this process, by their file's full path. A
// sheet, a job and every DeviceCapabilities call read the queue's
// description again, and lexing and interpreting it was most of their time;
// a copy of what was read serves while none of its files has changed.
struct ReadDescription {
  std::vector<FileStamp> files;
  std::shared_ptr<const GpdFile> gpd;
};
constexpr size_t kReadDescriptions = 16;
std::mutex g_readLock;
std::map<std::string, ReadDescription> g_read;

bool Unchanged(const std::vector<FileStamp>& files) {
  std::string text;
  for (const FileStamp& f : files)
    if (!ReadWhole(f.path, &text) || !(StampOf(f.path, text) == f)) return false;
  return !files.empty();
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// A quoted value without its quotes, "<hex>" parts decoded when asked.
std::string Unquote(const std::string& raw, bool decodeHex) {
  std::string v = Trim(raw);
  if (v.size() < 2 || v.front() != '"') return v;
  std::string out;
  bool inQuote = false;
  for (size_t i = 0; i < v.size(); ++i) {
    char c = v[i];
    if (c == '"') {
      inQuote = !inQuote;
      continue;
    }
    if (!inQuote) continue;  // text between concatenated quoted parts
    if (decodeHex && c == '<') {
      // "<1B 26>": hexadecimal bytes; anything else inside is literal text.
      size_t end = v.find('>', i);
      std::string hex;
      bool allHex = end != std::string::npos;
      for (size_t k = i + 1; allHex && k < end; ++k) {
        if (std::isxdigit(static_cast<unsigned char>(v[k]))) hex += v[k];
        else if (v[k] != ' ') allHex = false;
      }
      if (allHex && !hex.empty() && hex.size() % 2 == 0) {
        for (size_t k = 0; k < hex.size(); k += 2)
          out += static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16));
        i = end;
        continue;
      }
    }
    out += c;
  }
  return out;
}

// "LIST(A.b, C.d)" or "A.b" as pairs.
bool ParseSelections(const std::string& raw, std::vector<GpdSelection>* out) {
  std::string v = Trim(raw);
  if (v.rfind("LIST(", 0) == 0) {
    if (v.back() != ')') return false;
    v = v.substr(5, v.size() - 6);
  }
  std::stringstream ss(v);
  std::string item;
  while (std::getline(ss, item, ',')) {
    item = Trim(item);
    size_t dot = item.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == item.size()) return false;
    out->push_back({item.substr(0, dot), item.substr(dot + 1)});
  }
  return !out->empty();
}

std::optional<int> ParseInt(const std::string& raw) {
  std::string v = Trim(raw);
  if (!v.empty() && v.front() == '=') return std::nullopt;  // a resource macro name
  try {
    size_t used = 0;
    int n = std::stoi(v, &used, 10);
    if (used != v.size()) return std::nullopt;
    return n;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

class GpdParser {
 public:
  explicit GpdParser(GpdFile* gpd) : gpd_(gpd) {}

  bool LoadFile(const std::filesystem::path& file, std::vector<Entry>* out, std::string* error) {
    // A name the file system refuses (too long, say) is a file that cannot
    // be read, not a reason to leave the loader.
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(file, ec);
    if (ec) {
      *error = file.string() + ": cannot be read (" + ec.message() + ")";
      return false;
    }
    if (root_.empty()) root_ = canonical.parent_path();
    if (!active_.insert(canonical.string()).second) {
      *error = file.string() + ": included again while it is being read";
      return false;
    }
    if (active_.size() > 16) {
      *error = file.string() + ": includes nested too deeply";
      return false;
    }
    std::string text;
    if (!ReadWhole(canonical, &text)) {
      *error = file.string() + ": cannot be read";
      return false;
    }
    files_.push_back(StampOf(canonical.string(), text));
    bool ok = Lex(text, canonical, out, error);
    active_.erase(canonical.string());
    return ok;
  }

  bool Interpret(const std::vector<Entry>& entries, std::string* error) {
    for (const Entry& e : entries) {
      if (e.key == "ModelName") {
        gpd_->modelName_ = Unquote(e.value, false);
      } else if (e.key == "Feature") {
        if (!ReadFeature(e, error)) return false;
      } else if (e.key == "Command") {
        GpdCommand c;
        if (!ReadCommand(e, "", "", &c, error)) return false;
        gpd_->commands_.push_back(std::move(c));
      } else if (e.key == "InvalidCombination") {
        std::vector<GpdSelection> list;
        if (!ParseSelections(e.value, &list)) return Fail(e, "not a list of Feature.Option", error);
        gpd_->invalid_.push_back(std::move(list));
      } else if (!e.hasBlock) {
        gpd_->keywords_[e.key] = Unquote(e.value, false);
      }
    }
    return true;
  }

 private:
  static bool Fail(const Entry& e, const std::string& what, std::string* error) {
    *error = e.file + ":" + std::to_string(e.line) + ": *" + e.key + ": " + what;
    return false;
  }

  bool Lex(const std::string& text, const std::filesystem::path& file, std::vector<Entry>* out,
           std::string* error) {
    std::vector<std::vector<Entry>*> stack{out};
    // The line of each open block's entry: a block left open names the
    // outermost one, which holds the brace that is missing.
    std::vector<int> opened;
    int line = 1;
    size_t i = 0;
    const std::string name = file.filename().string();
    auto where = [&] { return name + ":" + std::to_string(line); };
    while (i < text.size()) {
      char c = text[i];
      if (c == '\n') {
        ++line;
        ++i;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++i;
      } else if (c == '*' && i + 1 < text.size() && text[i + 1] == '%') {
        while (i < text.size() && text[i] != '\n') ++i;
      } else if (c == '{') {
        if (stack.back()->empty() || stack.back()->back().hasBlock) {
          *error = where() + ": a block without an entry before it";
          return false;
        }
        stack.back()->back().hasBlock = true;
        opened.push_back(stack.back()->back().line);
        stack.push_back(&stack.back()->back().children);
        ++i;
      } else if (c == '}') {
        if (stack.size() == 1) {
          *error = where() + ": a closing brace without an open block";
          return false;
        }
        stack.pop_back();
        opened.pop_back();
        ++i;
      } else if (c == '*') {
        size_t colon = text.find(':', i);
        size_t eol = text.find('\n', i);
        if (colon == std::string::npos || (eol != std::string::npos && colon > eol)) {
          *error = where() + ": an entry without a colon";
          return false;
        }
        Entry e;
        e.key = Trim(std::string_view(text).substr(i + 1, colon - i - 1));
        e.line = line;
        e.file = name;
        // The value runs to the end of the line, a brace or the next entry,
        // outside quotes.
        size_t j = colon + 1;
        bool quoted = false;
        int parens = 0;
        for (; j < text.size(); ++j) {
          char d = text[j];
          if (d == '"') quoted = !quoted;
          if (quoted) continue;
          if (d == '\n') break;
          if (d == '(') ++parens;
          if (d == ')') --parens;
          if (parens == 0 && (d == '{' || d == '}')) break;
          // A comment, or the next entry of a block written on one line.
          if (d == '*' && std::isspace(static_cast<unsigned char>(text[j - 1]))) break;
        }
        if (quoted) {
          *error = where() + ": a quoted value that does not end";
          return false;
        }
        e.value = Trim(std::string_view(text).substr(colon + 1, j - colon - 1));
        i = j;
        if (e.key == "Include") {
          std::string target = Unquote(e.value, false);
          std::filesystem::path rel(target);
          std::error_code ec;
          std::filesystem::path full = std::filesystem::weakly_canonical(file.parent_path() / rel, ec);
          if (ec) {
            *error = where() + ": included file \"" + target + "\" cannot be read (" + ec.message() + ")";
            return false;
          }
          auto [r, f] = std::mismatch(root_.begin(), root_.end(), full.begin(), full.end());
          if (rel.is_absolute() || r != root_.end()) {
            *error = where() + ": included file \"" + target + "\" lies outside the driver's folder";
            return false;
          }
          if (!LoadFile(full, stack.back(), error)) return false;
          continue;
        }
        stack.back()->push_back(std::move(e));
      } else {
        *error = where() + ": text outside an entry";
        return false;
      }
    }
    if (stack.size() != 1) {
      *error = name + ":" + std::to_string(opened.front()) + ": the block of this entry is not closed at the end of "
               "the file";
      return false;
    }
    return true;
  }

  bool ReadCommand(const Entry& e, const std::string& feature, const std::string& option, GpdCommand* c,
                   std::string* error) {
    c->name = Trim(e.value);
    c->feature = feature;
    c->option = option;
    if (c->name.empty()) return Fail(e, "a command without a name", error);
    for (const Entry& k : e.children) {
      if (k.key == "Order") {
        c->order = Trim(k.value);
      } else if (k.key == "Cmd") {
        c->invocation = Unquote(k.value, true);
      } else if (k.key == "CallbackID") {
        auto n = ParseInt(k.value);
        if (!n || *n < 0) return Fail(k, "not a callback number", error);
        c->callbackId = static_cast<DWORD>(*n);
      } else if (k.key == "Params") {
        std::string v = Trim(k.value);
        if (v.rfind("LIST(", 0) == 0 && v.back() == ')') v = v.substr(5, v.size() - 6);
        std::stringstream ss(v);
        std::string p;
        while (std::getline(ss, p, ',')) c->params.push_back(Trim(p));
      }
    }
    return true;
  }

  bool ReadFeature(const Entry& e, std::string* error) {
    GpdFeature f;
    f.keyword = Trim(e.value);
    if (f.keyword.empty()) return Fail(e, "a feature without a keyword", error);
    // A feature described again (a model's file over a shared include)
    // adds to the first description: what it names again replaces, what is
    // new is added, and an option named again keeps what it does not name.
    GpdFeature* earlier = nullptr;
    for (GpdFeature& g : gpd_->features_)
      if (g.keyword == f.keyword) earlier = &g;
    if (earlier) f = *earlier;
    std::set<std::string> seen;
    for (const Entry& k : e.children) {
      if (k.key == "Name") {
        f.displayName = FromUtf8(Unquote(k.value, false));
      } else if (k.key == "rcNameID") {
        f.rcNameId = ParseInt(k.value);
      } else if (k.key == "DefaultOption") {
        f.defaultOption = Trim(k.value);
      } else if (k.key == "Option") {
        GpdOption o;
        o.keyword = Trim(k.value);
        if (o.keyword.empty()) return Fail(k, "an option without a keyword", error);
        if (!seen.insert(o.keyword).second)
          return Fail(k, "option \"" + o.keyword + "\" is described twice", error);
        auto again = std::find_if(f.options.begin(), f.options.end(),
                                  [&](const GpdOption& g) { return g.keyword == o.keyword; });
        if (again != f.options.end()) o = *again;
        for (const Entry& a : k.children) {
          if (a.key == "Name") {
            o.displayName = FromUtf8(Unquote(a.value, false));
          } else if (a.key == "rcNameID") {
            o.rcNameId = ParseInt(a.value);
          } else if (a.key == "Command") {
            GpdCommand c;
            if (!ReadCommand(a, f.keyword, o.keyword, &c, error)) return false;
            // A command named again replaces the option's earlier one.
            std::erase_if(o.commands, [&](const GpdCommand& g) { return g.name == c.name; });
            o.commands.push_back(std::move(c));
          } else if (a.key == "Constraints") {
            if (!ParseSelections(a.value, &o.constraints)) return Fail(a, "not a list of Feature.Option", error);
          } else if (!a.hasBlock) {
            o.attributes[a.key] = Unquote(a.value, false);
          }
        }
        if (again != f.options.end())
          *again = std::move(o);
        else
          f.options.push_back(std::move(o));
      } else if (!k.hasBlock) {
        f.attributes[k.key] = Unquote(k.value, false);
      }
    }
    if (f.options.empty()) return Fail(e, "feature \"" + f.keyword + "\" has no options", error);
    if (f.defaultOption.empty()) f.defaultOption = f.options.front().keyword;
    if (!f.FindOption(f.defaultOption))
      return Fail(e, "default option \"" + f.defaultOption + "\" of \"" + f.keyword + "\" is not an option", error);
    if (earlier)
      *earlier = std::move(f);
    else
      gpd_->features_.push_back(std::move(f));
    return true;
  }

  GpdFile* gpd_;
  std::filesystem::path root_;
  std::set<std::string> active_;

 public:
  // Every file read, the including one first.
  std::vector<FileStamp> files_;
};

const GpdOption* GpdFeature::FindOption(std::string_view keyword) const {
  for (const GpdOption& o : options)
    if (o.keyword == keyword) return &o;
  return nullptr;
}

const char* GpdStandardFeatureKeyword(GpdStandardFeature feature) {
  switch (feature) {
    case GpdStandardFeature::PaperSize: return "PaperSize";
    case GpdStandardFeature::InputSlot: return "InputBin";
    case GpdStandardFeature::Duplex: return "Duplex";
    case GpdStandardFeature::Orientation: return "Orientation";
    case GpdStandardFeature::Resolution: return "Resolution";
    case GpdStandardFeature::ColorMode: return "ColorMode";
    case GpdStandardFeature::MediaType: return "MediaType";
    case GpdStandardFeature::OutputBin: return "OutputBin";
    case GpdStandardFeature::Collate: return "Collate";
  }
  return "";
}

std::unique_ptr<GpdFile> GpdFile::Load(const std::filesystem::path& file, std::string* error) {
  std::shared_ptr<const GpdFile> shared = LoadShared(file, error);
  return shared ? std::make_unique<GpdFile>(*shared) : nullptr;
}

std::shared_ptr<const GpdFile> GpdFile::LoadShared(const std::filesystem::path& file, std::string* error) {
  std::string scratch;
  if (!error) error = &scratch;
  std::error_code ec;
  // A full path without "." or ".." and with no link on it is its own
  // canonical form (and one look confirms that).
  bool plain = file.is_absolute();
  for (const auto& part : file.relative_path()) plain = plain && part != "." && part != ".." && !part.empty();
  plain = plain && file.string().find("//") == std::string::npos && file.string().back() != '/' &&
          ExistsWithoutLinks(file.string());
  const std::string key = plain ? file.string() : std::filesystem::weakly_canonical(file, ec).string();
  if (!ec) {
    std::shared_ptr<const GpdFile> known;
    std::vector<FileStamp> files;
    {
      std::lock_guard<std::mutex> lock(g_readLock);
      auto it = g_read.find(key);
      if (it != g_read.end()) known = it->second.gpd, files = it->second.files;
    }
    if (known && Unchanged(files)) return known;
  }
  std::unique_ptr<GpdFile> gpd(new GpdFile());
  GpdParser parser(gpd.get());
  std::vector<Entry> entries;
  if (!parser.LoadFile(file, &entries, error) || !parser.Interpret(entries, error)) return nullptr;
  // Constraints and combinations must name what the file describes.
  auto known = [&](const GpdSelection& s) {
    const GpdFeature* f = gpd->FindFeature(s.feature);
    return f && f->FindOption(s.option);
  };
  for (const GpdFeature& f : gpd->features_)
    for (const GpdOption& o : f.options)
      for (const GpdSelection& s : o.constraints)
        if (!known(s)) {
          *error = f.keyword + "." + o.keyword + " is constrained by unknown " + s.feature + "." + s.option;
          return nullptr;
        }
  for (const auto& list : gpd->invalid_)
    for (const GpdSelection& s : list)
      if (!known(s)) {
        *error = "invalid combination names unknown " + s.feature + "." + s.option;
        return nullptr;
      }
  for (const GpdFeature& f : gpd->features_) gpd->defaults_[f.keyword] = f.defaultOption;
  std::shared_ptr<const GpdFile> read(std::move(gpd));
  if (!ec) {
    std::lock_guard<std::mutex> lock(g_readLock);
    if (g_read.size() >= kReadDescriptions && !g_read.count(key)) g_read.erase(g_read.begin());
    g_read[key] = ReadDescription{std::move(parser.files_), read};
  }
  return read;
}

const GpdFeature* GpdFile::FindFeature(std::string_view keyword) const {
  for (const GpdFeature& f : features_)
    if (f.keyword == keyword) return &f;
  return nullptr;
}

const GpdFeature* GpdFile::FindStandardFeature(GpdStandardFeature feature) const {
  return FindFeature(GpdStandardFeatureKeyword(feature));
}

std::vector<const GpdCommand*> GpdFile::AllCommands() const {
  std::vector<const GpdCommand*> out;
  for (const GpdCommand& c : commands_) out.push_back(&c);
  for (const GpdFeature& f : features_)
    for (const GpdOption& o : f.options)
      for (const GpdCommand& c : o.commands) out.push_back(&c);
  return out;
}

const GpdCommand* GpdFile::FindCommand(std::string_view name) const {
  for (const GpdCommand& c : commands_)
    if (c.name == name) return &c;
  return nullptr;
}

std::vector<const GpdCommand*> GpdFile::CallbackCommands() const {
  std::vector<const GpdCommand*> out;
  for (const GpdCommand* c : AllCommands())
    if (c->callbackId) out.push_back(c);
  return out;
}

std::optional<std::string> GpdFile::Keyword(std::string_view name) const {
  auto it = keywords_.find(std::string(name));
  if (it == keywords_.end()) return std::nullopt;
  return it->second;
}

bool GpdFile::FindConflict(const GpdSelections& selections, std::vector<GpdSelection>* conflict) const {
  auto selected = [&](const GpdSelection& s) {
    auto it = selections.find(s.feature);
    return it != selections.end() && it->second == s.option;
  };
  for (const GpdFeature& f : features_) {
    auto it = selections.find(f.keyword);
    if (it == selections.end()) continue;
    const GpdOption* o = f.FindOption(it->second);
    if (!o) continue;
    for (const GpdSelection& s : o->constraints)
      if (selected(s)) {
        if (conflict) *conflict = {{f.keyword, o->keyword}, s};
        return true;
      }
  }
  for (const auto& list : invalid_)
    if (std::all_of(list.begin(), list.end(), selected)) {
      if (conflict) *conflict = list;
      return true;
    }
  return false;
}

}  // namespace platform
