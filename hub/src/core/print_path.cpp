// Print paths and their XML (see print_path.h).
#include "hub/print_path.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "foundation/multi_type_string.h"
#include "hub/sax_parser.h"
#include "win32/crypto.h"
#include "win32/strings.h"

namespace QPrint {

// ---- PdlInfo ----

PdlInfo::PdlInfo(DWORD family, const std::string& description, const std::string& version)
    : family(family), description(description), version(version) {
  ParseVersion();
}

bool PdlInfo::ParseVersion() {
  majorVersion = -1;
  suffix.clear();
  std::string text = version;
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (text.compare(0, 8, "VERSION ") == 0) text.erase(0, 8);
  size_t at = 0;
  while (at < text.size() && !std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
  if (at == text.size()) return false;
  size_t end = at;
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
  majorVersion = std::atoi(text.substr(at, end - at).c_str());
  if (end < text.size() && text[end] == '.') {
    ++end;
    if (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) {
      size_t minorEnd = end;
      while (minorEnd < text.size() && std::isdigit(static_cast<unsigned char>(text[minorEnd]))) ++minorEnd;
      minorVersion = std::atoi(text.substr(end, minorEnd - end).c_str());
      end = minorEnd;
    }
  }
  suffix = text.substr(end);
  return true;
}

// ---- Device ----

Device::Device(const Device& other) : modelName(other.modelName), friendlyName(other.friendlyName) {
  for (const PdlInfo* p : other.m_pdls) AddPdlCopy(*p);
}

Device& Device::operator=(const Device& other) {
  if (this == &other) return *this;
  ClearPdls();
  modelName = other.modelName;
  friendlyName = other.friendlyName;
  for (const PdlInfo* p : other.m_pdls) AddPdlCopy(*p);
  return *this;
}

Device::~Device() { ClearPdls(); }

void Device::AddPdl(PdlInfo* pdl) {
  if (pdl) m_pdls.push_back(pdl);
}

void Device::AddPdlCopy(const PdlInfo& pdl) { m_pdls.push_back(new PdlInfo(pdl)); }

void Device::ClearPdls() {
  for (PdlInfo* p : m_pdls) delete p;
  m_pdls.clear();
}

// ---- attributes ----

std::u16string PrintPath::GetStringAttribute(const std::u16string& name) const {
  auto it = attributes.find(name);
  return it != attributes.end() && it->second.kind == 0 ? it->second.text : std::u16string();
}

void PrintPath::SetStringAttribute(const std::u16string& name, const std::u16string& value, bool persistent) {
  PrintPathAttribute a;
  a.persistent = persistent;
  a.kind = 0;
  a.text = value;
  attributes[name] = std::move(a);
}

bool PrintPath::RemoveStringAttribute(const std::u16string& name) {
  auto it = attributes.find(name);
  if (it == attributes.end() || it->second.kind != 0) return false;
  attributes.erase(it);
  return true;
}

DWORD PrintPath::GetNumericAttribute(const std::u16string& name) const {
  auto it = attributes.find(name);
  return it != attributes.end() && it->second.kind == 1 ? it->second.number : 0xFFFFFFFFu;
}

void PrintPath::SetNumericAttribute(const std::u16string& name, DWORD value, bool persistent) {
  PrintPathAttribute a;
  a.persistent = persistent;
  a.kind = 1;
  a.number = value;
  attributes[name] = std::move(a);
}

bool PrintPath::RemoveNumericAttribute(const std::u16string& name) {
  auto it = attributes.find(name);
  if (it == attributes.end() || it->second.kind != 1) return false;
  attributes.erase(it);
  return true;
}

void PrintPath::SetBinaryAttribute(const std::u16string& name, const BYTE* bytes, DWORD size) {
  PrintPathAttribute a;
  a.persistent = true;
  a.kind = 2;
  if (bytes && size) a.bytes.assign(bytes, bytes + size);
  a.size = DWORD(a.bytes.size());
  attributes[name] = std::move(a);
}

std::u16string GetPrintPathDisplayString(const PrintPath& path) { return path.GetStringAttribute(u"DisplayString"); }

// ---- writing ----

std::string WriteGuidText(const GUID& g) {
  char text[40];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", unsigned(g.Data1),
                unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

namespace {

bool Special(char32_t c, std::string& out) {
  switch (c) {
    case '"': out += "&quot;"; return true;
    case '&': out += "&amp;"; return true;
    case '\'': out += "&apos;"; return true;
    case '<': out += "&lt;"; return true;
    case '>': out += "&gt;"; return true;
    default: return false;
  }
}

void Reference(char32_t c, std::string& out) {
  char ref[16];
  // A character XML cannot carry, even as a reference, would make the whole
  // document unreadable: it is stored as the replacement character.
  std::snprintf(ref, sizeof ref, "&#x%x;", unsigned(IsXmlCharacter(c) ? c : kReplacementCharacter));
  out += ref;
}

}  // namespace

bool IsXmlCharacter(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

std::u16string StorableXmlText(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      out.push_back(c);
      out.push_back(text[++i]);
      continue;
    }
    out.push_back(IsXmlCharacter(c) ? c : char16_t(kReplacementCharacter));
  }
  return out;
}

namespace {

void WriteXmlEscapedWide(const std::u16string& text, std::string& out) {
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (Special(c, out)) continue;
    if (c >= 0x20 && c <= 0x7F) out.push_back(char(c));
    else Reference(c, out);
  }
}

// Bytes of 0x80 and up are characters of the ANSI code page: written as
// references to them, so the document stays the UTF-8 it declares.
void WriteXmlEscapedNarrow(const std::string& text, std::string& out) {
  std::string run;
  auto flush = [&] {
    if (run.empty()) return;
    std::u16string wide;
    if (MultiByteToWideString(run, wide, CP_ACP)) WriteXmlEscapedWide(wide, out);
    run.clear();
  };
  for (char ch : text) {
    const unsigned char b = static_cast<unsigned char>(ch);
    if (b >= 0x80) {
      run.push_back(ch);
      continue;
    }
    flush();
    if (Special(b, out)) continue;
    if (b < 0x20) Reference(b, out);
    else out.push_back(ch);
  }
  flush();
}

std::string Base64(const std::vector<BYTE>& bytes) {
  if (bytes.empty()) return {};
  DWORD length = 0;
  const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
  if (!CryptBinaryToStringA(bytes.data(), DWORD(bytes.size()), flags, nullptr, &length)) return {};
  std::string text(length, '\0');
  if (!CryptBinaryToStringA(bytes.data(), DWORD(bytes.size()), flags, text.data(), &length)) return {};
  text.resize(length);
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

}  // namespace

std::string PrintPath::ToXml() const {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <print-path>";
  if (hasDevice) {
    x += "<device><model>";
    WriteXmlEscapedNarrow(device.modelName, x);
    x += "</model><friendly-name>";
    WriteXmlEscapedNarrow(device.friendlyName, x);
    x += "</friendly-name>";
    for (const PdlInfo* p : device.pdls()) {
      x += "<pdl><family>" + std::to_string(p->family) + "</family><description>";
      WriteXmlEscapedNarrow(p->description, x);
      x += "</description><version>";
      WriteXmlEscapedNarrow(p->version, x);
      x += "</version></pdl>";
    }
    x += std::string("</device><device-configured>") + (deviceConfigured ? "1" : "0") + "</device-configured>";
  } else {
    x += "<device/>";
  }
  x += "<discovery>" + WriteGuidText(discovery) + "</discovery>";
  for (const GUID& g : configurators) x += "<configurator>" + WriteGuidText(g) + "</configurator>";
  for (const GUID& g : features) x += "<features>" + WriteGuidText(g) + "</features>";
  x += "<attributes>";
  for (const auto& [name, a] : attributes) {
    if (!a.persistent) continue;
    x += "<attribute><name>";
    WriteXmlEscapedWide(name, x);
    x += "</name>";
    if (a.kind == 0) {
      x += "<value-string>";
      WriteXmlEscapedWide(a.text, x);
      x += "</value-string>";
    } else if (a.kind == 1) {
      x += "<value-numeric>" + std::to_string(a.number) + "</value-numeric>";
    } else {
      x += "<value-binary size='" + std::to_string(a.bytes.size()) + "' encoding='base64'>" + Base64(a.bytes) +
           "</value-binary>";
    }
    x += "</attribute>";
  }
  x += "</attributes></print-path>";
  return x;
}

// ---- reading ----

namespace {

enum ElementId : DWORD {
  kPrintPath = 1, kDevice, kModel, kFriendlyName, kPdl, kFamily, kDescription, kVersion, kDeviceConfigured,
  kDiscovery, kConfigurator, kFeatures, kAttributes = 16, kAttribute, kName, kValueString, kValueNumeric,
  kValueBinary,
};

const ElementTableEntry kPrintPathElements[] = {
    {u"print-path", kPrintPath, kSaxContainer},       {u"device", kDevice, kSaxContainer},
    {u"model", kModel, kSaxString},                   {u"friendly-name", kFriendlyName, kSaxString},
    {u"pdl", kPdl, kSaxContainer},                    {u"family", kFamily, kSaxInteger},
    {u"description", kDescription, kSaxString},       {u"version", kVersion, kSaxString},
    {u"device-configured", kDeviceConfigured, kSaxBoolean},
    {u"discovery", kDiscovery, kSaxGuid},             {u"configurator", kConfigurator, kSaxGuid},
    {u"features", kFeatures, kSaxGuid},               {u"attributes", kAttributes, kSaxContainer},
    {u"attribute", kAttribute, kSaxContainer},        {u"name", kName, kSaxString},
    {u"value-string", kValueString, kSaxString},      {u"value-numeric", kValueNumeric, kSaxInteger},
    {u"value-binary", kValueBinary, kSaxBinary},      {nullptr, 0, 0},
};

std::string Ansi(const std::u16string& text) {
  std::string out;
  WideToAnsiString(text, out);
  return out;
}

}  // namespace

class PrintPathParser : public MSSAXParser {
 public:
  explicit PrintPathParser(PrintPath* path) : MSSAXParser(kPrintPathElements), m_path(path) {}

  void OnStringElement(LevelData& level, const std::u16string& text) override {
    switch (level.id) {
      case kModel: m_device.modelName = Ansi(text), m_deviceSeen = true; break;
      case kFriendlyName: m_device.friendlyName = Ansi(text), m_deviceSeen = true; break;
      case kDescription: m_pdlDescription = text; break;
      case kVersion: m_pdlVersion = text; break;
      case kName: m_name = text; break;
      case kValueString: m_string = text, m_kind = 1; break;
      default: break;
    }
  }
  void OnIntegerElement(LevelData& level, DWORD number) override {
    if (level.id == kFamily) m_pdlFamily = number;
    if (level.id == kValueNumeric) m_number = number, m_kind = 2;
  }
  void OnBinaryElement(LevelData& level, const std::u16string& text) override {
    if (level.id != kValueBinary) return;
    m_bytes.clear();
    const std::string narrow = Ansi(text);
    DWORD size = 0;
    if (!narrow.empty() &&
        CryptStringToBinaryA(narrow.c_str(), DWORD(narrow.size()), CRYPT_STRING_BASE64, nullptr, &size, nullptr,
                             nullptr) &&
        size) {
      m_bytes.resize(size);
      if (!CryptStringToBinaryA(narrow.c_str(), DWORD(narrow.size()), CRYPT_STRING_BASE64, m_bytes.data(), &size,
                                nullptr, nullptr))
        size = 0;
      m_bytes.resize(size);
    }
    m_kind = 3;
  }
  void OnGuidElement(LevelData& level, const GUID& value) override {
    if (level.id == kDiscovery) m_path->discovery = value;
    if (level.id == kConfigurator) m_path->AddConfigurator(value);
    if (level.id == kFeatures) m_path->AddFeature(value);
  }
  void OnContainerEnd(LevelData& level, const std::u16string&) override {
    if (level.id == kPdl) {
      m_device.AddPdl(new PdlInfo(m_pdlFamily, Ansi(m_pdlDescription), Ansi(m_pdlVersion)));
      m_deviceSeen = true;
      // Each pdl stands for itself: a later one without an element does not
      // take this one's value.
      m_pdlFamily = 0;
      m_pdlDescription.clear();
      m_pdlVersion.clear();
    } else if (level.id == kDevice) {
      if (m_deviceSeen) {
        m_path->device = m_device;
        m_path->hasDevice = true;
      }
    } else if (level.id == kAttribute) {
      if (m_kind == 1) m_path->SetStringAttribute(m_name, m_string, true);
      if (m_kind == 2) m_path->SetNumericAttribute(m_name, m_number, true);
      if (m_kind == 3) m_path->SetBinaryAttribute(m_name, m_bytes.data(), DWORD(m_bytes.size()));
      m_name.clear(), m_string.clear(), m_number = 0, m_bytes.clear(), m_kind = 0;
    }
  }
  void Reset() override {
    MSSAXParser::Reset();
    m_device = Device();
    m_path->device = Device();
    m_path->hasDevice = false;
    m_deviceSeen = false;
    m_pdlFamily = 0, m_pdlDescription.clear(), m_pdlVersion.clear();
    m_name.clear(), m_string.clear(), m_number = 0, m_bytes.clear(), m_kind = 0;
  }

 private:
  PrintPath* m_path;
  Device m_device;
  bool m_deviceSeen = false;
  DWORD m_pdlFamily = 0;
  std::u16string m_pdlDescription, m_pdlVersion;
  std::u16string m_name, m_string;
  DWORD m_number = 0;
  std::vector<BYTE> m_bytes;
  int m_kind = 0;  // 0 none, 1 string, 2 numeric, 3 binary
};

namespace {

// The value of a character reference that starts at `at` ("&#" seen), and
// where it ends; false when it is none.
bool ReadCharacterReference(const std::string& text, size_t at, char32_t& value, size_t& end) {
  size_t i = at + 2;
  const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
  if (hex) ++i;
  const size_t digits = i;
  unsigned long long v = 0;
  for (; i < text.size() && i - digits < 10; ++i) {
    const char c = text[i];
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) break;
    v = v * (hex ? 16 : 10) + unsigned(d);
  }
  if (i == digits || i >= text.size() || text[i] != ';') return false;
  value = v > 0x10FFFF ? char32_t(0x110000) : char32_t(v);
  end = i + 1;
  return true;
}

}  // namespace

std::unique_ptr<PrintPath> PrintPathFromXml(const char* text) {
  if (!text) return nullptr;
  // Documents stored before such characters were replaced carry references
  // to characters XML forbids; read them as the replacement character, so
  // the destination is not lost.
  std::string document(text);
  for (size_t at = document.find("&#"); at != std::string::npos; at = document.find("&#", at + 1)) {
    char32_t value = 0;
    size_t end = 0;
    if (!ReadCharacterReference(document, at, value, end) || IsXmlCharacter(value)) continue;
    document.replace(at, end - at, "&#xfffd;");
  }
  auto path = std::make_unique<PrintPath>();
  PrintPathParser parser(path.get());
  if (!parser.ParseText(document.c_str())) return nullptr;
  return path;
}

}  // namespace QPrint
