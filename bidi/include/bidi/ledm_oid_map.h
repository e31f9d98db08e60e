// The OID table of devices that serve LEDM management pages, and the
// converters that turn the pages' words into the numbers SNMP objects carry.
#pragma once
#include <string>

#include "bidi/oid_mapper.h"

namespace QPrint {

class OIDLEDMMapperFactory : public OIDMapperFactory {
 public:
  void BuildMap() override;
};

// The process-wide LEDM table.
OIDMapperFactory* GetLEDMMapperFactory();

// Duplex path type: 3 for a duplex-capable answer, otherwise 6400.
bool ConvertDuplexPathType(const std::string& oid, QueryItemRef* item);
// A feeder type that was read is reported as 4 to prtInputType queries.
bool ConvertFeederType(const std::string& oid, QueryItemRef* item);
// "Tray1" becomes "Tray 1": a blank after the first four characters.
bool InsertTrayNameBlank(const std::string& oid, QueryItemRef* item);
// "harddisk" (any case) becomes the integer 3.
bool ConvertHardDisk(const std::string& oid, QueryItemRef* item);
// "enabled" (any case) becomes 1, anything else 0.
bool ConvertEnabledFlag(const std::string& oid, QueryItemRef* item);

}  // namespace QPrint
