// Where the answer to one SNMP OID lies in a device ticket's XML pages, and
// the process-wide tables of such records for the XML bidi connections.
#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace QPrint {

class DeviceTicket;
class QueryItemRef;

// Runs before a row's value is read; false ends the query.
using OIDGateFn = bool (*)(const std::string& oid, QueryItemRef* item, DeviceTicket* ticket,
                           int32_t cacheFlag);
// Runs after the read, with the OID asked; may rewrite the item's answer.
using OIDPostConverterFn = bool (*)(const std::string& oid, QueryItemRef* item);

// The OID text that ends a get-next walk.
inline constexpr const char* kInvalidOid = "Invalid";

class OIDMapper {
 public:
  OIDMapper(int32_t valueType, int32_t cacheFlag, std::u16string xpath, std::string nextOid,
            OIDGateFn gate, OIDPostConverterFn postConverter);
  // Copies every field, the alternates element by element, so a query can
  // consume its copy while the registered mapper stays whole.
  OIDMapper(const OIDMapper& other);
  OIDMapper& operator=(const OIDMapper&) = delete;
  virtual ~OIDMapper();

  void AddAlternate(std::u16string path);

  int32_t valueType;   // 0 string, 1 integer, 2 binary
  int32_t cacheFlag;   // 1: read the page already held; 0: fetch it again
  std::u16string xpath;
  std::string nextOid;
  OIDGateFn gate;
  OIDPostConverterFn postConverter;
  std::list<std::u16string> alternates;
};

// One table of mappers keyed by OID text (plain byte order).
class OIDMapperFactory {
 public:
  OIDMapperFactory() = default;
  virtual ~OIDMapperFactory();
  OIDMapperFactory(const OIDMapperFactory&) = delete;
  OIDMapperFactory& operator=(const OIDMapperFactory&) = delete;

  // A copy of the OID's mapper (the caller deletes it), or null when the OID
  // has no row (an exact, case-sensitive match). Builds the table on first
  // use; a table whose build failed stays empty and answers null.
  virtual OIDMapper* CreateMapper(const std::string& oid);
  // Registers the rows of the table: the base class the two product-name
  // rows.
  virtual void BuildMap();

  void DeleteMappers();

  // The registered mapper of an OID (owned by the factory), or null; builds
  // the table like CreateMapper.
  const OIDMapper* Find(const std::string& oid);
  // The keys in the order they were registered.
  const std::vector<std::string>& RegisteredOids();

 protected:
  // Stores a row; a key that is already registered keeps its first row.
  void Register(const std::string& oid, OIDMapper* mapper);
  void RegisterBaseRows();

 private:
  void EnsureBuilt();

  std::map<std::string, OIDMapper*> map_;
  std::vector<std::string> order_;
  std::once_flag built_;
};

}  // namespace QPrint
