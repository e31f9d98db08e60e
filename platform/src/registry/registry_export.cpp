// Registry-editor text: export of a key tree and import of such text, for the host.
#include <cstdio>
#include <cstring>

#include "platform/registry_admin.h"
#include "registry_internal.h"

namespace platform {
namespace {

using reg::Fold;
using reg::FromUtf8;
using reg::ToUtf8;

constexpr char kHeader[] = "Windows Registry Editor Version 5.00";

struct RootName {
  const char16_t* shortName;
  const char16_t* longName;
  HKEY key;
};

const RootName kRoots[] = {
    {u"HKLM", u"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {u"HKCU", u"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {u"HKCR", u"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},   {u"HKU", u"HKEY_USERS", HKEY_USERS},
    {u"HKCC", u"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
};

const char16_t* LongRootName(HKEY root) {
  for (auto& r : kRoots)
    if (r.key == root) return r.longName;
  return nullptr;
}

std::string Quote(const std::u16string& s) {
  std::string out = "\"";
  for (char c : ToUtf8(s)) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::string Hex(const std::vector<BYTE>& data) {
  std::string out;
  char buf[4];
  for (size_t i = 0; i < data.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%s%02x", i ? "," : "", data[i]);
    out += buf;
  }
  return out;
}

// A REG_SZ is written as quoted text only when that text gives back the same bytes.
bool PlainString(const std::vector<BYTE>& d, std::u16string* text) {
  if (d.size() < 2 || d.size() % 2) return false;
  size_t n = d.size() / 2;
  text->clear();
  for (size_t i = 0; i < n; ++i) {
    char16_t c = static_cast<char16_t>(d[2 * i] | (d[2 * i + 1] << 8));
    if (c == 0) {
      if (i != n - 1) return false;
    } else {
      if (i == n - 1) return false;
      text->push_back(c);
    }
  }
  return true;
}

std::string FormatData(DWORD type, const std::vector<BYTE>& data) {
  std::u16string text;
  char buf[32];
  if (type == REG_SZ && PlainString(data, &text)) return Quote(text);
  if (type == REG_DWORD && data.size() == 4) {
    uint32_t v = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<uint32_t>(data[3]) << 24);
    std::snprintf(buf, sizeof buf, "dword:%08x", v);
    return buf;
  }
  if (type == REG_BINARY) return "hex:" + Hex(data);
  std::snprintf(buf, sizeof buf, "hex(%x):", type);
  return buf + Hex(data);
}

LSTATUS ExportTree(HKEY key, const std::u16string& path, std::string* out) {
  *out += "[" + ToUtf8(path) + "]\n";
  DWORD subKeys = 0, maxKey = 0, values = 0, maxName = 0, maxData = 0;
  LSTATUS rc = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, &maxKey, nullptr, &values, &maxName,
                                &maxData, nullptr, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  std::vector<char16_t> name(maxName + 1);
  std::vector<BYTE> data(maxData + 1);
  for (DWORD i = 0; i < values; ++i) {
    DWORD cchName = static_cast<DWORD>(name.size()), cb = static_cast<DWORD>(data.size()), type = 0;
    rc = RegEnumValueW(key, i, name.data(), &cchName, nullptr, &type, data.data(), &cb);
    if (rc != ERROR_SUCCESS) return rc;
    std::u16string n(name.data(), cchName);
    *out += (n.empty() ? std::string("@") : Quote(n)) + "=" +
            FormatData(type, std::vector<BYTE>(data.begin(), data.begin() + cb)) + "\n";
  }
  *out += "\n";
  std::vector<char16_t> sub(maxKey + 1);
  for (DWORD i = 0; i < subKeys; ++i) {
    DWORD cch = static_cast<DWORD>(sub.size());
    rc = RegEnumKeyExW(key, i, sub.data(), &cch, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    std::u16string child(sub.data(), cch);
    HKEY h = nullptr;
    rc = RegOpenKeyExW(key, child.c_str(), 0, KEY_READ, &h);
    if (rc != ERROR_SUCCESS) return rc;
    rc = ExportTree(h, path + u"\\" + child, out);
    RegCloseKey(h);
    if (rc != ERROR_SUCCESS) return rc;
  }
  return ERROR_SUCCESS;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Reads a quoted text at s[*pos] (the opening quote); false when unterminated.
bool ReadQuoted(const std::string& s, size_t* pos, std::string* out) {
  out->clear();
  size_t i = *pos + 1;
  for (; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      out->push_back(s[++i]);
    } else if (s[i] == '"') {
      *pos = i + 1;
      return true;
    } else {
      out->push_back(s[i]);
    }
  }
  return false;
}

bool ParseHex(const std::string& s, std::vector<BYTE>* out) {
  out->clear();
  std::string t;
  for (char c : s)
    if (c != ' ' && c != '\t') t.push_back(c);
  if (t.empty()) return true;
  size_t start = 0;
  while (start <= t.size()) {
    size_t end = t.find(',', start);
    if (end == std::string::npos) end = t.size();
    std::string byte = t.substr(start, end - start);
    if (byte.empty() || byte.size() > 2) return false;
    unsigned v = 0;
    for (char c : byte) {
      int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    out->push_back(static_cast<BYTE>(v));
    start = end + 1;
  }
  return true;
}

// The data part of a value line: its type and bytes; false when it does not parse.
bool ParseData(const std::string& s, DWORD* type, std::vector<BYTE>* data) {
  if (!s.empty() && s[0] == '"') {
    size_t pos = 0;
    std::string text;
    if (!ReadQuoted(s, &pos, &text) || !Trim(s.substr(pos)).empty()) return false;
    std::u16string w = FromUtf8(text);
    data->clear();
    for (char16_t c : w) {
      data->push_back(static_cast<BYTE>(c & 0xFF));
      data->push_back(static_cast<BYTE>(c >> 8));
    }
    data->push_back(0);
    data->push_back(0);
    *type = REG_SZ;
    return true;
  }
  if (s.rfind("dword:", 0) == 0) {
    std::string digits = s.substr(6);
    if (digits.empty() || digits.size() > 8) return false;
    uint32_t v = 0;
    for (char c : digits) {
      int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      v = v * 16 + static_cast<uint32_t>(d);
    }
    *type = REG_DWORD;
    *data = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 24)};
    return true;
  }
  if (s.rfind("hex:", 0) == 0) {
    *type = REG_BINARY;
    return ParseHex(s.substr(4), data);
  }
  if (s.rfind("hex(", 0) == 0) {
    size_t close = s.find("):");
    if (close == std::string::npos || close == 4 || close > 12) return false;
    uint32_t t = 0;
    for (size_t i = 4; i < close; ++i) {
      char c = s[i];
      int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      t = t * 16 + static_cast<uint32_t>(d);
    }
    *type = t;
    return ParseHex(s.substr(close + 2), data);
  }
  return false;
}

struct KeyHolder {
  HKEY key = nullptr;
  ~KeyHolder() {
    if (key) RegCloseKey(key);
  }
};

LSTATUS ApplyLines(const std::vector<std::string>& lines) {
  KeyHolder holder;
  HKEY& current = holder.key;
  auto closeCurrent = [&] {
    if (current) RegCloseKey(current);
    current = nullptr;
  };
  LSTATUS rc = ERROR_SUCCESS;
  for (const std::string& line : lines) {
    if (line.empty() || line[0] == ';' || line == kHeader) continue;
    if (line[0] == '[') {
      closeCurrent();
      if (line.back() != ']') return ERROR_INVALID_DATA;
      bool remove = line.size() > 1 && line[1] == '-';
      std::u16string path = FromUtf8(line.substr(remove ? 2 : 1, line.size() - (remove ? 3 : 2)));
      HKEY root;
      std::u16string sub;
      if (!ParseRegistryPath(path, &root, &sub) || sub.empty()) return ERROR_INVALID_DATA;
      if (remove) {
        rc = RegDeleteTreeW(root, sub.c_str());
        if (rc == ERROR_FILE_NOT_FOUND) continue;
        if (rc != ERROR_SUCCESS) return rc;
        continue;
      }
      rc = RegCreateKeyExW(root, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &current, nullptr);
      if (rc != ERROR_SUCCESS) return rc;
      continue;
    }
    if (!current) return ERROR_INVALID_DATA;
    std::u16string name;
    size_t pos = 0;
    if (line[0] == '@') {
      pos = 1;
    } else if (line[0] == '"') {
      std::string n;
      if (!ReadQuoted(line, &pos, &n)) return ERROR_INVALID_DATA;
      name = FromUtf8(n);
    } else {
      return ERROR_INVALID_DATA;
    }
    std::string rest = Trim(line.substr(pos));
    if (rest.empty() || rest[0] != '=') return ERROR_INVALID_DATA;
    rest = Trim(rest.substr(1));
    if (rest == "-") {
      rc = RegDeleteValueW(current, name.c_str());
      if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return rc;
      continue;
    }
    DWORD type;
    std::vector<BYTE> data;
    if (!ParseData(rest, &type, &data)) return ERROR_INVALID_DATA;
    rc = RegSetValueExW(current, name.c_str(), 0, type, data.empty() ? nullptr : data.data(),
                        static_cast<DWORD>(data.size()));
    if (rc != ERROR_SUCCESS) return rc;
  }
  closeCurrent();
  return ERROR_SUCCESS;
}

}  // namespace

bool ParseRegistryPath(const std::u16string& text, HKEY* root, std::u16string* subkey) {
  size_t slash = text.find(u'\\');
  std::u16string head = Fold(text.substr(0, slash));
  for (auto& r : kRoots) {
    if (head == r.shortName || head == r.longName) {
      *root = r.key;
      std::u16string rest = slash == std::u16string::npos ? std::u16string() : text.substr(slash + 1);
      while (!rest.empty() && rest.back() == u'\\') rest.pop_back();
      *subkey = rest;
      return true;
    }
  }
  return false;
}

LSTATUS ExportRegistryKey(HKEY root, const std::u16string& subkey, std::string* text) {
  try {
    if (!text) return ERROR_INVALID_PARAMETER;
    const char16_t* rootName = LongRootName(root);
    if (!rootName) return ERROR_INVALID_HANDLE;
    HKEY key = nullptr;
    LSTATUS rc = RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ, &key);
    if (rc != ERROR_SUCCESS) return rc;
    std::string out = std::string(kHeader) + "\n\n";
    std::u16string path = rootName;
    if (!subkey.empty()) path += u"\\" + subkey;
    rc = ExportTree(key, path, &out);
    RegCloseKey(key);
    if (rc == ERROR_SUCCESS) *text = std::move(out);
    return rc;
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

LSTATUS ImportRegistryText(const std::string& input) {
  try {
    std::string text = input;
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    // Logical lines: a line ending in a backslash continues on the next.
    std::vector<std::string> lines;
    std::string pending;
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = Trim(text.substr(start, end - start));
      start = end + 1;
      if (!pending.empty() || (!line.empty() && line.back() == '\\' && line[0] != '[')) {
        bool more = !line.empty() && line.back() == '\\';
        if (more) line.pop_back();
        pending += line;
        if (more && start <= text.size()) continue;
        line = pending;
        pending.clear();
      }
      lines.push_back(line);
    }
    sqlite3* db = reg::RegDb();
    if (!db) return ERROR_CANTOPEN;
    // One transaction for the whole text: on any error nothing is changed.
    reg::WriteScope scope(db);
    if (!scope.ok()) return ERROR_CANTWRITE;
    LSTATUS rc = ApplyLines(lines);
    if (rc != ERROR_SUCCESS) return rc;
    return scope.Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace platform
