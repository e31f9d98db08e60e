// An address a person types into the chooser's TCP/IP entry (community,
// host, IPv4 or IPv6 literal, port, ipp:// URL), any text: each destination
// it is taken as is stored as print-path XML that reads back to the same
// destination, with the address as it was taken.
#include <cstdlib>
#include <string>

#include "fuzz_fixture.h"
#include "hub/print_path.h"
#include "hub/tcpip_discovery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!size) return 0;
  tovfuzz::Queue();  // a system root with a queue an ipp:// address may name
  // The first byte picks whether the entry is made for the fuzz queue.
  const bool forQueue = data[0] & 1;
  const std::u16string text = tovfuzz::Utf16(data + 1, size - 1);
  QPrint::TCPIPAddressDiscovery service;
  QPrint::PrintPathList results;
  service.ResolveAddress(nullptr, text, u"typed", u"typed", forQueue ? tovfuzz::QueueName() : u"", results);
  for (const auto& result : results) {
    const QPrint::PrintPath* path = result.Get();
    const std::string xml = path->ToXml();
    std::unique_ptr<QPrint::PrintPath> back = QPrint::PrintPathFromXml(xml.c_str());
    if (!back || back->ToXml() != xml) std::abort();
    for (const char16_t* name : {u"Address", u"IPAddress", u"HostnameAddress", u"WSDAddress"})
      if (back->GetStringAttribute(name) != path->GetStringAttribute(name)) std::abort();
  }
  return 0;
}
