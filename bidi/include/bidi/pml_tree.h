// Interpreter and input-tray tables built into a device ticket ("/PMLTree")
// from the product-information page, for the OID rows that read them back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace QPrint {

class DeviceTicket;
class QueryItemRef;

class OIDHelper {
 public:
  explicit OIDHelper(DeviceTicket* ticket) : ticket_(ticket) {}
  OIDHelper(const OIDHelper&) = delete;
  OIDHelper& operator=(const OIDHelper&) = delete;

  // The ticket reads a text at the path (from the page it holds).
  virtual bool HasValue(const std::u16string& path);
  // Removes every node at the path; false when the ticket has none there.
  virtual bool RemoveNodes(const std::u16string& path);
  // Reads the device's data into the entries.
  virtual bool Query() { return false; }
  // Writes the entries under "/PMLTree".
  virtual bool BuildPMLTree() = 0;
  virtual ~OIDHelper() = default;

 protected:
  // Appends "PMLTree" to the ticket's root when it is missing.
  bool EnsurePMLTreeRoot();
  // Appends one element under "/PMLTree" at position index, with its
  // children and their texts, in order.
  bool AppendEntry(const char16_t* element, size_t index,
                   const std::vector<std::pair<const char16_t*, std::u16string>>& children);

  DeviceTicket* ticket_;
};

class OIDPDLHelper : public OIDHelper {
 public:
  using OIDHelper::OIDHelper;
};

class OIDTrayHelper : public OIDHelper {
 public:
  using OIDHelper::OIDHelper;
};

struct PdlEntry {
  std::u16string version;
  int32_t family = 0;
  std::u16string description;
};

struct TrayEntry {
  std::u16string name;
  std::u16string type;
};

class OIDPDLHelperImpl : public OIDPDLHelper {
 public:
  using OIDPDLHelper::OIDPDLHelper;
  ~OIDPDLHelperImpl() override = default;
  // The installed personalities; true when the first name was read and no
  // name that was read is unknown.
  bool Query() override;
  bool BuildPMLTree() override;
  const std::vector<PdlEntry>& entries() const { return entries_; }

 private:
  std::vector<PdlEntry> entries_;
};

class OIDTrayHelperImpl : public OIDTrayHelper {
 public:
  using OIDTrayHelper::OIDTrayHelper;
  ~OIDTrayHelperImpl() override = default;
  // One entry per tray whose size text is not empty; true when there is one.
  bool Query() override;
  bool BuildPMLTree() override;
  const std::vector<TrayEntry>& entries() const { return entries_; }

 private:
  std::vector<TrayEntry> entries_;
};

// Builds the interpreter table unless it exists; true when the row can be
// read (also when the table was already built).
bool PdlTableGate(const std::string& oid, QueryItemRef* item, DeviceTicket* ticket, int32_t cacheFlag);
// Builds the tray table unless it exists; true when the row can be read.
bool TrayTableGate(const std::string& oid, QueryItemRef* item, DeviceTicket* ticket, int32_t cacheFlag);

}  // namespace QPrint
