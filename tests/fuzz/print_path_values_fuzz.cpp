// A destination's print path built from in-memory values (any UTF-16 units
// in its attributes, any bytes in its device texts), written as print-path
// XML and read back: every written path reads back, its attributes the same
// but for characters XML cannot carry, which read back as U+FFFD.
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "fuzz_fixture.h"
#include "hub/print_path.h"

namespace {

// The text as a stored document keeps it.
std::u16string Storable(const std::u16string& text) { return QPrint::StorableXmlText(text); }

GUID Guid(tovfuzz::Bytes& in) {
  GUID g{};
  g.Data1 = in.Dword();
  g.Data2 = uint16_t(in.Byte() | in.Byte() << 8);
  g.Data3 = uint16_t(in.Byte() | in.Byte() << 8);
  for (auto& b : g.Data4) b = in.Byte();
  return g;
}

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tovfuzz::Queue();  // a system root for the COM and XML services
  tovfuzz::Bytes in(data, size);
  QPrint::PrintPath path;
  const uint8_t flags = in.Byte();
  path.hasDevice = flags & 1;
  path.deviceConfigured = flags & 2;
  path.device.modelName = in.Narrow();
  path.device.friendlyName = in.Narrow();
  for (int n = in.Byte() % 4; n > 0; --n) {
    const DWORD family = in.Dword();
    const std::string description = in.Narrow();
    path.device.AddPdl(new QPrint::PdlInfo(family, description, in.Narrow()));
  }
  path.discovery = Guid(in);
  for (int n = in.Byte() % 4; n > 0; --n) path.AddConfigurator(Guid(in));
  for (int n = in.Byte() % 4; n > 0; --n) path.AddFeature(Guid(in));
  while (!in.empty()) {
    const uint8_t kind = in.Byte();
    const std::u16string name = in.Wide();
    const bool persistent = !(kind & 4);
    switch (kind % 3) {
      case 0: path.SetStringAttribute(name, in.Wide(), persistent); break;
      case 1: path.SetNumericAttribute(name, in.Dword(), persistent); break;
      default: {
        const std::string bytes = in.Narrow();
        path.SetBinaryAttribute(name, reinterpret_cast<const BYTE*>(bytes.data()), DWORD(bytes.size()));
      }
    }
  }
  const std::string xml = path.ToXml();
  std::unique_ptr<QPrint::PrintPath> back = QPrint::PrintPathFromXml(xml.c_str());
  if (!back) std::abort();  // a written destination is never lost
  // The device-configured mark is not stored: a configurator sets it again.
  if (back->deviceConfigured || (!path.hasDevice && back->hasDevice)) std::abort();
  if (path.hasDevice && back->device.pdls().size() != path.device.pdls().size()) std::abort();
  if (!SameGuid(back->discovery, path.discovery) || back->configurators.size() != path.configurators.size() ||
      back->features.size() != path.features.size())
    std::abort();
  for (size_t i = 0; i < path.configurators.size(); ++i)
    if (!SameGuid(back->configurators[i], path.configurators[i])) std::abort();
  for (size_t i = 0; i < path.features.size(); ++i)
    if (!SameGuid(back->features[i], path.features[i])) std::abort();
  // Names that differ only in characters XML cannot carry become one: the
  // one written last is the one read.
  std::map<std::u16string, const QPrint::PrintPathAttribute*> expected;
  for (const auto& [name, a] : path.attributes)
    if (a.persistent) expected[Storable(name)] = &a;
  if (back->attributes.size() != expected.size()) std::abort();
  for (const auto& [name, a] : expected) {
    auto found = back->attributes.find(name);
    if (found == back->attributes.end() || found->second.kind != a->kind) std::abort();
    const QPrint::PrintPathAttribute& b = found->second;
    if ((a->kind == 0 && b.text != Storable(a->text)) || (a->kind == 1 && b.number != a->number) ||
        (a->kind == 2 && b.bytes != a->bytes))
      std::abort();
  }
  // What was read writes the same document again.
  const std::string once = back->ToXml();
  std::unique_ptr<QPrint::PrintPath> again = QPrint::PrintPathFromXml(once.c_str());
  if (!again || again->ToXml() != once) std::abort();
  return 0;
}
