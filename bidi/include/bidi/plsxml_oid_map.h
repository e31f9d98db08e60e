// The OID table of devices that serve the product-information page.
#pragma once
#include "bidi/oid_mapper.h"

namespace QPrint {

class OIDZORMapperFactory : public OIDMapperFactory {
 public:
  // The two product-name rows, then the page's own rows.
  void BuildMap() override;
};

// The process-wide product-information table.
OIDMapperFactory* GetZORMapperFactory();

}  // namespace QPrint
