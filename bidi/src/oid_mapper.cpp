#include "bidi/oid_mapper.h"

#include <new>
#include <utility>

namespace QPrint {

OIDMapper::OIDMapper(int32_t valueType_, int32_t cacheFlag_, std::u16string xpath_, std::string nextOid_,
                     OIDGateFn gate_, OIDPostConverterFn postConverter_)
    : valueType(valueType_),
      cacheFlag(cacheFlag_),
      xpath(std::move(xpath_)),
      nextOid(std::move(nextOid_)),
      gate(gate_),
      postConverter(postConverter_) {}

OIDMapper::OIDMapper(const OIDMapper& other)
    : valueType(other.valueType),
      cacheFlag(other.cacheFlag),
      xpath(other.xpath),
      nextOid(other.nextOid),
      gate(other.gate),
      postConverter(other.postConverter) {
  for (const std::u16string& path : other.alternates) alternates.push_back(path);
}

OIDMapper::~OIDMapper() = default;

void OIDMapper::AddAlternate(std::u16string path) { alternates.push_back(std::move(path)); }

OIDMapperFactory::~OIDMapperFactory() { DeleteMappers(); }

void OIDMapperFactory::DeleteMappers() {
  for (auto& entry : map_) delete entry.second;
  map_.clear();
  order_.clear();
}

void OIDMapperFactory::Register(const std::string& oid, OIDMapper* mapper) {
  if (!mapper) return;
  auto inserted = map_.emplace(oid, mapper);
  if (!inserted.second) {
    delete mapper;
    return;
  }
  order_.push_back(oid);
}

void OIDMapperFactory::RegisterBaseRows() {
  for (const char* oid : {"1.3.6.1.2.1.25.3.2.1.3.1", "1.3.6.1.4.1.11.2.3.9.1.1.7.0"})
    Register(oid, new OIDMapper(0, 1, u"/ProductInformation/ProductName", kInvalidOid, nullptr, nullptr));
}

void OIDMapperFactory::BuildMap() { RegisterBaseRows(); }

void OIDMapperFactory::EnsureBuilt() {
  // Built once, also when two connections ask for the first time at once. A
  // build that runs out of memory leaves no half table behind.
  std::call_once(built_, [this] {
    try {
      BuildMap();
    } catch (...) {
      DeleteMappers();
    }
  });
}

const OIDMapper* OIDMapperFactory::Find(const std::string& oid) {
  EnsureBuilt();
  auto it = map_.find(oid);
  return it == map_.end() ? nullptr : it->second;
}

OIDMapper* OIDMapperFactory::CreateMapper(const std::string& oid) {
  const OIDMapper* mapper = Find(oid);
  if (!mapper) return nullptr;
  try {
    return new OIDMapper(*mapper);
  } catch (...) {
    return nullptr;
  }
}

const std::vector<std::string>& OIDMapperFactory::RegisteredOids() {
  EnsureBuilt();
  return order_;
}

}  // namespace QPrint
