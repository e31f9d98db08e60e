// What a device ticket reads its pages through: a source of a device's XML
// pages ("trees"), chosen by the page's root node name. The bidi library
// provides the sources (the device's own web server, the composite channel).
#pragma once
#include <cstdint>
#include <string>

#include "win32/base.h"

namespace QPrint {

// Device types a tree provider reports.
enum XmlDeviceType : int32_t {
  XML_DEVICE_UNKNOWN = 0,
  XML_DEVICE_LEDM = 1,
  XML_DEVICE_PLS_XML = 2,
};

// Gives the text of one device page ("tree"), chosen by its root node name.
class XmlTreeProvider {
 public:
  // The text is a NUL-terminated narrow buffer given back through
  // ReleaseTree; size is its length in bytes (the terminating zero included).
  // The flag is passed through to the composite-channel library.
  virtual bool GetXMLTree(const char16_t* address, std::u16string rootNodeName, char** text,
                          DWORD* size, int32_t flag) = 0;                      // 0
  virtual bool ReleaseTree(char* text) = 0;                                     // 1
  virtual bool Initialize(const char16_t* address) = 0;                         // 2
  // 0 unknown, 1 LEDM, 2 PLS XML.
  virtual int32_t GetDeviceType() = 0;                                          // 3
  virtual ~XmlTreeProvider() = default;
};

}  // namespace QPrint
