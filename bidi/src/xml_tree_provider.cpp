#include "bidi/xml_tree_provider.h"

#include <memory>
#include <mutex>

#include "bidi/composite_bidi_connection.h"
#include "bidi/http_bidi_connection.h"
#include "bidi/winhttp_helper.h"
#include "foundation/kaly_print_driver.h"
#include "win32/modules.h"

namespace QPrint {

namespace {

struct CompositeLibrary {
  std::mutex mutex;
  bool loaded = false;
  HMODULE module = nullptr;
  GetXMLTreeFromTreeIDFn getFromTreeId = nullptr;
  GetXMLTreeFromRootNodeNameFn getFromRootNodeName = nullptr;
  ReleaseTreeFn releaseTree = nullptr;
  InitializeFn initialize = nullptr;
  GetDeviceTypeFn getDeviceType = nullptr;
};

CompositeLibrary& Library() {
  static CompositeLibrary library;
  return library;
}

template <typename Fn>
Fn Bind(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(GetProcAddress(module, name));
}

}  // namespace

bool LoadCompositeChannelLibrary() {
  CompositeLibrary& lib = Library();
  std::lock_guard lock(lib.mutex);
  if (lib.loaded) return true;
  std::u16string directory;
  if (!GetPrinterDriverDirectoryPath(directory, nullptr) || directory.empty()) return false;
  if (directory.back() != u'\\') directory += u'\\';
  std::u16string path = directory + u"3\\tovsib16.dll";
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) return false;
  lib.getFromTreeId = Bind<GetXMLTreeFromTreeIDFn>(module, "GetXMLTreeFromTreeID");
  lib.getFromRootNodeName = Bind<GetXMLTreeFromRootNodeNameFn>(module, "GetXMLTreeFromRootNodeName");
  lib.releaseTree = Bind<ReleaseTreeFn>(module, "ReleaseTree");
  lib.initialize = Bind<InitializeFn>(module, "Initialize");
  lib.getDeviceType = Bind<GetDeviceTypeFn>(module, "GetDeviceType");
  if (!lib.getFromTreeId || !lib.getFromRootNodeName || !lib.releaseTree || !lib.initialize ||
      !lib.getDeviceType) {
    FreeLibrary(module);
    lib.getFromTreeId = nullptr;
    lib.getFromRootNodeName = nullptr;
    lib.releaseTree = nullptr;
    lib.initialize = nullptr;
    lib.getDeviceType = nullptr;
    lib.module = nullptr;
    return false;
  }
  lib.module = module;
  lib.loaded = true;
  return true;
}

bool CompositeChannelXmlTreeProvider::GetXMLTree(const char16_t* address, std::u16string rootNodeName, char** text,
                                                 DWORD* size, int32_t flag) {
  CompositeLibrary& lib = Library();
  if (!lib.getFromRootNodeName) return false;
  return lib.getFromRootNodeName(address, rootNodeName.c_str(), text, size, flag) != 0;
}

bool CompositeChannelXmlTreeProvider::ReleaseTree(char* text) {
  CompositeLibrary& lib = Library();
  return lib.releaseTree && lib.releaseTree(text) != 0;
}

bool CompositeChannelXmlTreeProvider::Initialize(const char16_t* address) {
  CompositeLibrary& lib = Library();
  if (!lib.initialize || !lib.initialize(address)) return false;
  // A connection may be opened again on another device: a type learnt for
  // one device is not applied to the next.
  std::u16string wanted = address ? address : u"";
  if (wanted != address_) {
    address_ = wanted;
    deviceType_ = XML_DEVICE_UNKNOWN;
  }
  return true;
}

int32_t CompositeChannelXmlTreeProvider::GetDeviceType() {
  CompositeLibrary& lib = Library();
  if (deviceType_ == XML_DEVICE_UNKNOWN && lib.getDeviceType) deviceType_ = lib.getDeviceType();
  return deviceType_;
}

XmlTreeProvider* GetXmlTreeProviderForConnection(BidiPrinterConnectionIntf* connection) {
  auto* xml = dynamic_cast<XMLBidiConnectionBase*>(connection);
  if (!xml) return nullptr;
  // Each connection has a provider of its own: a provider keeps the device
  // it serves (its address, its type, its session), and connections of
  // other devices run on other threads.
  if (dynamic_cast<CompositeBidiConnection*>(connection)) {
    if (!LoadCompositeChannelLibrary()) return nullptr;
    if (!xml->treeProvider()) xml->SetTreeProvider(std::make_unique<CompositeChannelXmlTreeProvider>());
    return xml->treeProvider();
  }
  if (dynamic_cast<HttpBidiConnection*>(connection)) {
    if (!xml->treeProvider()) xml->SetTreeProvider(std::make_unique<WinHttphelperWrapper>(nullptr));
    return xml->treeProvider();
  }
  return nullptr;
}

}  // namespace QPrint
