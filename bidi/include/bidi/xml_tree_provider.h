// The sources of a device's XML pages ("trees") for the device tickets of the
// XML bidi connections: the device's own web server, or the composite-channel
// library that reaches a USB device over its own channel.
#pragma once
#include <cstdint>
#include <string>

#include "settings/tickets/xml_tree_provider.h"
#include "win32/base.h"

namespace QPrint {

class BidiPrinterConnectionIntf;

// Entry points of the composite-channel library.
using GetXMLTreeFromTreeIDFn = BOOL (*)(const char16_t* address, int32_t treeId, char** text,
                                         DWORD* size, int32_t flag);
using GetXMLTreeFromRootNodeNameFn = BOOL (*)(const char16_t* address, const char16_t* rootNodeName,
                                               char** text, DWORD* size, int32_t flag);
using ReleaseTreeFn = BOOL (*)(char* text);
using InitializeFn = BOOL (*)(const char16_t* address);
using GetDeviceTypeFn = int32_t (*)();

// Forwards every operation to the composite-channel library, which must be
// loaded first (LoadCompositeChannelLibrary).
class CompositeChannelXmlTreeProvider : public XmlTreeProvider {
 public:
  CompositeChannelXmlTreeProvider() = default;
  ~CompositeChannelXmlTreeProvider() override = default;
  CompositeChannelXmlTreeProvider(const CompositeChannelXmlTreeProvider&) = delete;
  CompositeChannelXmlTreeProvider& operator=(const CompositeChannelXmlTreeProvider&) = delete;

  bool GetXMLTree(const char16_t* address, std::u16string rootNodeName, char** text, DWORD* size,
                  int32_t flag) override;
  bool ReleaseTree(char* text) override;
  bool Initialize(const char16_t* address) override;
  // Asks the library only while no type is known for the device last
  // initialised; another device is asked again.
  int32_t GetDeviceType() override;

 private:
  int32_t deviceType_ = XML_DEVICE_UNKNOWN;
  std::u16string address_;
};

// Loads "<printer-driver directory>\3\tovsib16.dll" once per process and
// binds its five exports; false when the library or an export is missing.
// The library then stays loaded for the life of the process.
bool LoadCompositeChannelLibrary();

// The connection's own provider, made on first use and owned by the
// connection: the composite-channel provider for a CompositeBidiConnection
// (null when its library cannot be loaded), the web-server provider for an
// HttpBidiConnection, null for any other.
XmlTreeProvider* GetXmlTreeProviderForConnection(BidiPrinterConnectionIntf* connection);

}  // namespace QPrint
