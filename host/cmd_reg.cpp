// tovhost reg query|set|delete|export|import and tovhost reboot: the machine's
// registry from the command line. Keys are written like HKLM\Software\X; an
// empty value name ("") stands for the key's default value.
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host_command.h"
#include "platform/paths.h"
#include "platform/registry_admin.h"
#include "platform/text.h"
#include "win32/registry.h"

namespace tovhost {

bool ParseNumber(const std::string& s, uint64_t max, uint64_t* out) {
  if (s.empty()) return false;
  int base = 10;
  size_t i = 0;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    i = 2;
  }
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    int d = (c >= '0' && c <= '9') ? c - '0' : (base == 16 && c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (base == 16 && c >= 'A' && c <= 'F')                               ? c - 'A' + 10
                                                                                  : -1;
    if (d < 0) return false;
    if (v > (max - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) return false;
    v = v * base + static_cast<uint64_t>(d);
  }
  *out = v;
  return true;
}

}  // namespace tovhost

namespace {

using tovhost::ParseNumber;

// Command-line text is UTF-8.
std::u16string Utf16(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    uint32_t c = b;
    size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
    if (len > 1) {
      if (i + len > s.size()) break;
      c = b & (0x3F >> (len - 1));
      for (size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    i += len;
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::string Utf8(const std::u16string& s) { return platform::ToUtf8(s); }

std::vector<BYTE> WideBytes(const std::u16string& s) {
  std::vector<BYTE> b;
  for (char16_t c : s) {
    b.push_back(static_cast<BYTE>(c & 0xFF));
    b.push_back(static_cast<BYTE>(c >> 8));
  }
  return b;
}

std::u16string FromWideBytes(const std::vector<BYTE>& b) {
  std::u16string s;
  for (size_t i = 0; i + 1 < b.size(); i += 2) s.push_back(static_cast<char16_t>(b[i] | (b[i + 1] << 8)));
  return s;
}

struct TypeName {
  const char* name;
  DWORD type;
};
const TypeName kTypes[] = {{"REG_NONE", REG_NONE},     {"REG_SZ", REG_SZ},
                           {"REG_EXPAND_SZ", REG_EXPAND_SZ}, {"REG_BINARY", REG_BINARY},
                           {"REG_DWORD", REG_DWORD},   {"REG_DWORD_BIG_ENDIAN", REG_DWORD_BIG_ENDIAN},
                           {"REG_MULTI_SZ", REG_MULTI_SZ}, {"REG_QWORD", REG_QWORD}};

std::string TypeText(DWORD type) {
  for (auto& t : kTypes)
    if (t.type == type) return t.name;
  return "REG_" + std::to_string(type);
}

std::string Hex(const std::vector<BYTE>& d) {
  std::string out;
  char buf[3];
  for (BYTE b : d) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    out += buf;
  }
  return out;
}

std::string DataText(DWORD type, const std::vector<BYTE>& d) {
  char buf[32];
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      std::u16string s = FromWideBytes(d);
      while (!s.empty() && s.back() == 0) s.pop_back();
      return Utf8(s);
    }
    case REG_MULTI_SZ: {
      std::u16string s = FromWideBytes(d);
      while (!s.empty() && s.back() == 0) s.pop_back();
      std::string out;
      for (char16_t c : s) out += c == 0 ? std::string("\\0") : Utf8(std::u16string(1, c));
      return out;
    }
    case REG_DWORD:
      if (d.size() != 4) break;
      std::snprintf(buf, sizeof buf, "0x%x", d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<uint32_t>(d[3]) << 24));
      return buf;
    case REG_DWORD_BIG_ENDIAN:
      if (d.size() != 4) break;
      std::snprintf(buf, sizeof buf, "0x%x", (static_cast<uint32_t>(d[0]) << 24) | (d[1] << 16) | (d[2] << 8) | d[3]);
      return buf;
    case REG_QWORD: {
      if (d.size() != 8) break;
      uint64_t v = 0;
      for (int i = 7; i >= 0; --i) v = (v << 8) | d[i];
      std::snprintf(buf, sizeof buf, "0x%" PRIx64, v);
      return buf;
    }
    default:
      break;
  }
  return Hex(d);
}

int Fail(const char* what, LSTATUS rc) {
  std::fprintf(stderr, "tovhost reg: %s failed with error %d\n", what, static_cast<int>(rc));
  return 1;
}

bool ParseKey(const std::string& text, HKEY* root, std::u16string* sub) {
  if (platform::ParseRegistryPath(Utf16(text), root, sub)) return true;
  std::fprintf(stderr, "tovhost reg: unknown root in '%s' (HKLM, HKCU, HKCR, HKU or HKCC)\n", text.c_str());
  return false;
}


bool ParseData(DWORD type, const std::string& text, std::vector<BYTE>* data) {
  data->clear();
  uint64_t v = 0;
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      *data = WideBytes(Utf16(text) + u'\0');
      return true;
    case REG_MULTI_SZ: {
      // Items are separated by the two characters \0, as the Windows tool takes them.
      std::u16string list;
      size_t start = 0;
      while (true) {
        size_t sep = text.find("\\0", start);
        list += Utf16(text.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
        list.push_back(u'\0');
        if (sep == std::string::npos) break;
        start = sep + 2;
      }
      list.push_back(u'\0');
      *data = WideBytes(list);
      return true;
    }
    case REG_DWORD:
      if (!ParseNumber(text, 0xFFFFFFFFu, &v)) return false;
      *data = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 24)};
      return true;
    case REG_DWORD_BIG_ENDIAN:
      if (!ParseNumber(text, 0xFFFFFFFFu, &v)) return false;
      *data = {static_cast<BYTE>(v >> 24), static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v)};
      return true;
    case REG_QWORD:
      if (!ParseNumber(text, UINT64_MAX, &v)) return false;
      for (int i = 0; i < 8; ++i) data->push_back(static_cast<BYTE>(v >> (8 * i)));
      return true;
    default: {
      if (text.size() % 2) return false;
      for (size_t i = 0; i < text.size(); i += 2) {
        uint64_t b = 0;
        if (!ParseNumber("0x" + text.substr(i, 2), 0xFF, &b)) return false;
        data->push_back(static_cast<BYTE>(b));
      }
      return true;
    }
  }
}

LSTATUS QueryKey(HKEY key, const std::string& path) {
  std::printf("%s\n", path.c_str());
  DWORD subKeys = 0, maxKey = 0, values = 0, maxName = 0, maxData = 0;
  LSTATUS rc = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, &maxKey, nullptr, &values, &maxName,
                                &maxData, nullptr, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  std::vector<char16_t> name(maxName + 1);
  std::vector<BYTE> data(maxData + 1);
  for (DWORD i = 0; i < values; ++i) {
    DWORD cch = static_cast<DWORD>(name.size()), cb = static_cast<DWORD>(data.size()), type = 0;
    if ((rc = RegEnumValueW(key, i, name.data(), &cch, nullptr, &type, data.data(), &cb)) != ERROR_SUCCESS)
      return rc;
    std::string n = cch ? Utf8(std::u16string(name.data(), cch)) : "(Default)";
    std::printf("    %s    %s    %s\n", n.c_str(), TypeText(type).c_str(),
                DataText(type, std::vector<BYTE>(data.begin(), data.begin() + cb)).c_str());
  }
  std::vector<char16_t> sub(maxKey + 1);
  for (DWORD i = 0; i < subKeys; ++i) {
    DWORD cch = static_cast<DWORD>(sub.size());
    if ((rc = RegEnumKeyExW(key, i, sub.data(), &cch, nullptr, nullptr, nullptr, nullptr)) != ERROR_SUCCESS)
      return rc;
    std::printf("%s\\%s\n", path.c_str(), Utf8(std::u16string(sub.data(), cch)).c_str());
  }
  return ERROR_SUCCESS;
}

int Query(const tovhost::Args& a) {
  HKEY root;
  std::u16string sub;
  if (!ParseKey(a[0], &root, &sub)) return 2;
  HKEY key = nullptr;
  LSTATUS rc = RegOpenKeyExW(root, sub.c_str(), 0, KEY_READ, &key);
  if (rc != ERROR_SUCCESS) return Fail("opening the key", rc);
  if (a.size() == 1) {
    rc = QueryKey(key, a[0]);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? 0 : Fail("reading the key", rc);
  }
  std::u16string name = Utf16(a[1]);
  DWORD type = 0, cb = 0;
  std::vector<BYTE> data;
  // The value may change between the size query and the read; ask again then.
  for (int attempt = 0; attempt < 5; ++attempt) {
    rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &cb);
    if (rc != ERROR_SUCCESS) break;
    data.resize(cb);
    rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &cb);
    if (rc != ERROR_MORE_DATA) break;
  }
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return Fail("reading the value", rc);
  data.resize(cb);
  std::printf("%s\n    %s    %s    %s\n", a[0].c_str(), a[1].empty() ? "(Default)" : a[1].c_str(),
              TypeText(type).c_str(), DataText(type, data).c_str());
  return 0;
}

int SetValue(const tovhost::Args& a) {
  HKEY root;
  std::u16string sub;
  if (!ParseKey(a[0], &root, &sub)) return 2;
  DWORD type = 0;
  bool known = false;
  for (auto& t : kTypes)
    if (a[2] == t.name) {
      type = t.type;
      known = true;
    }
  if (!known) {
    std::fprintf(stderr, "tovhost reg: unknown type '%s'\n", a[2].c_str());
    return 2;
  }
  std::vector<BYTE> data;
  if (!ParseData(type, a[3], &data)) {
    std::fprintf(stderr, "tovhost reg: data '%s' does not fit %s\n", a[3].c_str(), a[2].c_str());
    return 2;
  }
  HKEY key = nullptr;
  LSTATUS rc = RegCreateKeyExW(root, sub.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return Fail("creating the key", rc);
  std::u16string name = Utf16(a[1]);
  rc = RegSetValueExW(key, name.c_str(), 0, type, data.empty() ? nullptr : data.data(),
                      static_cast<DWORD>(data.size()));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? 0 : Fail("setting the value", rc);
}

int Delete(const tovhost::Args& a) {
  HKEY root;
  std::u16string sub;
  if (!ParseKey(a[0], &root, &sub)) return 2;
  if (a.size() == 2) {
    HKEY key = nullptr;
    LSTATUS rc = RegOpenKeyExW(root, sub.c_str(), 0, KEY_SET_VALUE, &key);
    if (rc != ERROR_SUCCESS) return Fail("opening the key", rc);
    std::u16string name = Utf16(a[1]);
    rc = RegDeleteValueW(key, name.c_str());
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? 0 : Fail("deleting the value", rc);
  }
  if (sub.empty()) {
    std::fprintf(stderr, "tovhost reg: a root key cannot be deleted\n");
    return 2;
  }
  LSTATUS rc = RegDeleteTreeW(root, sub.c_str());
  return rc == ERROR_SUCCESS ? 0 : Fail("deleting the key", rc);
}

int Export(const tovhost::Args& a) {
  HKEY root;
  std::u16string sub;
  if (!ParseKey(a[0], &root, &sub)) return 2;
  std::string text;
  LSTATUS rc = platform::ExportRegistryKey(root, sub, &text);
  if (rc != ERROR_SUCCESS) return Fail("exporting the key", rc);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

int Import(const tovhost::Args& a) {
  std::ifstream in(a[0], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "tovhost reg: cannot read '%s'\n", a[0].c_str());
    return 1;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  LSTATUS rc = platform::ImportRegistryText(ss.str());
  return rc == ERROR_SUCCESS ? 0 : Fail("importing the file", rc);
}

int Reg(const tovhost::Args& args) {
  const std::string verb = args.empty() ? "" : args[0];
  tovhost::Args rest(args.begin() + (args.empty() ? 0 : 1), args.end());
  if (verb == "query" && (rest.size() == 1 || rest.size() == 2)) return Query(rest);
  if (verb == "set" && rest.size() == 4) return SetValue(rest);
  if (verb == "delete" && (rest.size() == 1 || rest.size() == 2)) return Delete(rest);
  if (verb == "export" && rest.size() == 1) return Export(rest);
  if (verb == "import" && rest.size() == 1) return Import(rest);
  std::fprintf(stderr,
               "usage: tovhost reg query KEY [VALUE]\n"
               "       tovhost reg set KEY VALUE TYPE DATA   (TYPE REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ with \\0 "
               "between items, REG_DWORD, REG_DWORD_BIG_ENDIAN, REG_QWORD, REG_BINARY or REG_NONE as hex)\n"
               "       tovhost reg delete KEY [VALUE]\n"
               "       tovhost reg export KEY\n"
               "       tovhost reg import FILE\n"
               "KEY like HKLM\\Software\\X; \"\" names the default value\n");
  return 2;
}

int Reboot(const tovhost::Args&) {
  uint64_t before = platform::SystemRootBootCount();
  // Moves recorded for the next boot happen before anything else runs.
  platform::PerformPendingFileMoves();
  platform::RebootSystemRoot();
  if (platform::SystemRootBootCount() != before + 1) {
    std::fprintf(stderr, "tovhost reboot: the system root's store could not be changed\n");
    return 1;
  }
  std::printf("system root booted (boot %" PRIu64 "); volatile registry keys removed\n",
              platform::SystemRootBootCount());
  return 0;
}

}  // namespace

TOVHOST_COMMAND("reg", "reg query|set|delete|export|import ...   read and change the registry", Reg);
TOVHOST_COMMAND("reboot", "reboot                    boot the system root again (volatile keys vanish)", Reboot);
