// Device XML pages fetched from the device's own web server, and the
// interface through which a device ticket asks for them.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "bidi/xml_tree_provider.h"
#include "win32/base.h"

namespace QPrint {

// One row of a device's page table.
struct DevicePageRow {
  const char* displayName;
  const char16_t* rootNodeName;  // null: the row is never chosen
  const char* path;              // null: the page cannot be fetched
};
inline constexpr size_t kDevicePageRows = 18;
const std::array<DevicePageRow, kDevicePageRows>& LedmPageTable();
const std::array<DevicePageRow, kDevicePageRows>& PlsXmlPageTable();

// Largest page body accepted, in bytes.
inline constexpr DWORD kDevicePageLimit = 409601;

class WinHttphelperWrapper : public XmlTreeProvider {
 public:
  // A null address leaves the address empty.
  explicit WinHttphelperWrapper(const char16_t* address);
  ~WinHttphelperWrapper() override;
  WinHttphelperWrapper(const WinHttphelperWrapper&) = delete;
  WinHttphelperWrapper& operator=(const WinHttphelperWrapper&) = delete;

  bool GetXMLTree(const char16_t* address, std::u16string rootNodeName, char** text, DWORD* size,
                  int32_t flag) override;
  // Frees a text from GetXMLTree. Returns false, as callers expect.
  bool ReleaseTree(char* text) override;
  bool Initialize(const char16_t* address) override;
  int32_t GetDeviceType() override;

  bool IsLedmDevice();
  bool IsPlsXmlDevice();

  // Fetches a page of the stored address: the first port, then the second
  // when the first gave no page. Only a 200 answer with a body counts. The
  // text is freed with ReleaseTree.
  bool FetchPage(const char* path, char** text, DWORD* size);

  // The two ports pages are asked on (80 and 8080 unless changed).
  void SetPorts(WORD first, WORD second);
  // The ports of providers built from now on in this process.
  static void SetDefaultPorts(WORD first, WORD second);

  const std::u16string& address() const { return address_; }

  // The cache entries of the pages a ticket may keep.
  struct RequestEntry {
    int32_t treeId;
    const char16_t* rootNodeName;
    HGLOBAL data;
    int32_t size;
    int32_t cacheable;
  };
  static constexpr size_t kRequestEntries = 14;
  const std::array<RequestEntry, kRequestEntries>& requestTable() const { return requestTable_; }

 private:
  bool FetchOnPort(const std::u16string& host, WORD port, const char* path, char** text,
                   DWORD* size);
  void SetAddress(const char16_t* address);
  int32_t StoredType() const;
  void StoreType(int32_t type);

  std::array<RequestEntry, kRequestEntries> requestTable_;
  std::u16string address_;
  // The detected type of each device address this provider has served, so a
  // provider shared by several devices never applies one device's type to
  // another.
  std::map<std::u16string, int32_t> deviceTypes_;
  WORD ports_[2] = {80, 8080};
};

}  // namespace QPrint
