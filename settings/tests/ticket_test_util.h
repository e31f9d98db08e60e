// Shared pieces of the ticket tests: fixtures placed in the test's system
// root, and a device tree provider that serves fixed pages and counts asks.
#pragma once
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "settings/tickets/xml_tree_provider.h"
#include "platform/paths.h"
#include "test_root.h"

namespace tickettest {

inline std::string ReadAll(const std::string& linuxPath) {
  std::ifstream in(linuxPath, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string LinuxPath(const std::u16string& windowsPath) {
  return platform::MapWindowsPath(windowsPath).value_or(std::string());
}

// Writes bytes at a Windows path of the current system root.
inline void WriteFile(const std::u16string& windowsPath, const std::string& bytes) {
  std::string p = LinuxPath(windowsPath);
  std::filesystem::create_directories(std::filesystem::path(p).parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Copies a fixture of data/tickets to a Windows path of the root.
inline std::u16string PlaceFixture(const std::string& name, const std::u16string& windowsPath) {
  WriteFile(windowsPath, ReadAll(tovtest::DataFile("tickets/" + name)));
  return windowsPath;
}

class FakeTreeProvider : public QPrint::XmlTreeProvider {
 public:
  bool GetXMLTree(const char16_t* address, std::u16string rootNodeName, char** text, DWORD* size,
                  int32_t) override {
    ++asks[rootNodeName];
    lastAddress = address ? address : u"";
    auto it = trees.find(rootNodeName);
    if (it == trees.end()) return false;
    char* copy = new char[it->second.size() + 1];
    std::memcpy(copy, it->second.c_str(), it->second.size() + 1);
    *text = copy;
    *size = static_cast<DWORD>(it->second.size() + 1);
    ++outstanding;
    return true;
  }
  bool ReleaseTree(char* text) override {
    if (text) {
      delete[] text;
      --outstanding;
    }
    ++releases;
    return false;
  }
  bool Initialize(const char16_t* address) override {
    initialized = address ? address : u"";
    return accept;
  }
  int32_t GetDeviceType() override { return deviceType; }

  std::map<std::u16string, std::string> trees;
  std::map<std::u16string, int> asks;
  std::u16string lastAddress;
  std::u16string initialized;
  bool accept = true;
  int32_t deviceType = 1;
  int outstanding = 0;
  int releases = 0;
};

}  // namespace tickettest
