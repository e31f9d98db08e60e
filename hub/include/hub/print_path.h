// A destination printer as the hub describes it: the device, the discovery
// service that found it, its configurators and features and a set of named
// attributes; stored as print-path XML.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hub/print_path_attributes.h"
#include "win32/base.h"

namespace QPrint {

struct PdlInfo {
  PdlInfo(DWORD family, const std::string& description, const std::string& version);
  DWORD family = 0;
  std::string description;  // ANSI code page
  std::string version;      // as reported
  int majorVersion = -1;
  int minorVersion = 0;     // 0 when the text has no minor number
  std::string suffix;
  // Parses `version` into the three fields; true when a major version was found.
  bool ParseVersion();
};

class Device {
 public:
  Device() = default;
  Device(const Device& other);
  Device& operator=(const Device& other);
  virtual ~Device();

  void AddPdl(PdlInfo* pdl);  // takes ownership
  void AddPdlCopy(const PdlInfo& pdl);
  void ClearPdls();
  const std::vector<PdlInfo*>& pdls() const { return m_pdls; }

  std::string modelName;     // ANSI code page
  std::string friendlyName;  // ANSI code page

 private:
  std::vector<PdlInfo*> m_pdls;
};

struct PrintPathAttribute {
  bool persistent = false;
  DWORD kind = 0;  // 0 string, 1 numeric, 2 binary
  std::u16string text;
  DWORD number = 0;
  std::vector<BYTE> bytes;
  DWORD size = 0;
};

class PrintPath : public PrintPathAttributes {
 public:
  PrintPath() = default;
  PrintPath(const PrintPath& other) = default;
  PrintPath& operator=(const PrintPath& other) = default;
  ~PrintPath() override = default;
  virtual PrintPath* Self() { return this; }

  std::u16string GetStringAttribute(const std::u16string& name) const override;
  void SetStringAttribute(const std::u16string& name, const std::u16string& value, bool persistent) override;
  bool RemoveStringAttribute(const std::u16string& name);
  DWORD GetNumericAttribute(const std::u16string& name) const override;
  void SetNumericAttribute(const std::u16string& name, DWORD value, bool persistent) override;
  bool RemoveNumericAttribute(const std::u16string& name);
  // Always persistent.
  void SetBinaryAttribute(const std::u16string& name, const BYTE* bytes, DWORD size);
  void AddConfigurator(const GUID& id) { configurators.push_back(id); }
  void AddFeature(const GUID& id) { features.push_back(id); }

  // The print-path XML of the path (UTF-8, one line).
  std::string ToXml() const;

  Device device;
  bool deviceConfigured = false;
  bool hasDevice = false;
  GUID discovery{};
  std::vector<GUID> configurators;
  std::vector<GUID> features;
  // Ordered by code unit, case-sensitive.
  std::map<std::u16string, PrintPathAttribute> attributes;
};

// A new path read from print-path XML, or null when the text is not a
// well-formed document.
std::unique_ptr<PrintPath> PrintPathFromXml(const char* text);

// Characters XML cannot carry (controls other than tab, line feed and
// carriage return, lone surrogates, U+FFFE and U+FFFF) are stored as the
// replacement character; a stored document reads back as StorableXmlText of
// what was written.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;
bool IsXmlCharacter(char32_t c);
std::u16string StorableXmlText(const std::u16string& text);
// The string attribute "DisplayString".
std::u16string GetPrintPathDisplayString(const PrintPath& path);

// Lower-case 8-4-4-4-12 digits, no braces.
std::string WriteGuidText(const GUID& id);

}  // namespace QPrint
