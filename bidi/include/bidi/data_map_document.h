// Data-map documents: the single-request maps the UDM client sends as text,
// and the IPP data map generated for one request of query items.
#pragma once
#include "bidi/bidi_query_item.h"
#include "win32/base.h"

namespace udm_datamap {
// Single-request maps, each asking one value.
extern const char16_t kKestrinMakeAndModel[];   // OID 1.3.6.1.4.1.236.11.5.1.1.1.26.0 as "MakeAndModel"
extern const char16_t kStandardMakeAndModel[];  // OID 1.3.6.1.2.1.25.3.2.1.3.1 as "MakeAndModel"
extern const char16_t kNetworkDeviceStatus[];   // OID 1.3.6.1.2.1.25.3.5.1.1.1 as "hrDeviceStatus"
extern const char16_t kWsdDeviceStatus[];       // WS "//wprt:PrinterPrimaryStateReason" as "hrDeviceStatus"
extern const char16_t kWsPrintV20Support[];     // WS "//wprt20:SupportsWSPrintV20" as "WSPrintV20"

// One row of the OID to IPP attribute table.
struct IppAttributeRow {
  const char16_t* name;         // answer name
  const char16_t* attributeId;  // IPP attribute keyword
  const char16_t* conversion;   // Conversion Value, or null without conversions
  const char16_t* contains;     // Contains of the first Conversion (the second is "default")
  bool countsAsFound;
};
// The row for a query item's OID (exact match, first row wins), or null.
const IppAttributeRow* FindIppAttribute(const char* oid);
}  // namespace udm_datamap

// Builds the IPP data map for the items and saves it at the path. E_FAIL when
// no item maps to an attribute that counts as found; nothing is saved then.
HRESULT GenerateIppDataMapFile(const char16_t* path, const BidiQueryItem* items, int count);
