// A device web server on the loopback address for the XML-page bidi tests:
// it serves fixture pages by request path (404 for anything else) and
// records the paths it was asked for.
#pragma once
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "bidi/bidi_query_item.h"
#include "http_test_server.h"
#include "test_root.h"
#include "win32/registry.h"

namespace bidipages {

inline std::string Fixture(const std::string& name) {
  std::ifstream in(tovtest::DataFile(name), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The first-generation LEDM pages of a device, by request path.
inline std::map<std::string, std::string> LedmPages() {
  return {
      {"/DevMgmt/DiscoveryTree.xml", Fixture("ledm/DiscoveryTree.xml")},
      {"/DevMgmt/ProductConfigDyn.xml", Fixture("ledm/ProductConfigDyn.xml")},
      {"/DevMgmt/ProductConfigCap.xml", Fixture("ledm/ProductConfigCap.xml")},
      {"/DevMgmt/ProductUsageCap.xml", Fixture("ledm/ProductUsageCap.xml")},
      {"/DevMgmt/MediaHandlingDyn.xml", Fixture("ledm/MediaHandlingDyn.xml")},
      {"/DevMgmt/MediaHandlingCap.xml", Fixture("ledm/MediaHandlingCap.xml")},
      {"/DevMgmt/MediaCap.xml", Fixture("ledm/MediaCap.xml")},
      {"/DevMgmt/PrintConfigDyn.xml", Fixture("ledm/PrintConfigDyn.xml")},
      {"/StoredJobs/Config", Fixture("ledm/StoredJobsConfig.xml")},
  };
}

// The product-information pages of an older device.
inline std::map<std::string, std::string> PlsPages() {
  return {
      {"/jx/device/product_information.xml", Fixture("plsxml/product_information.xml")},
      {"/jx/device/static.xml", Fixture("plsxml/static.xml")},
      {"/jx/device/settings_paper_handling.xml", Fixture("plsxml/settings_paper_handling.xml")},
  };
}

class Device {
 public:
  // pages: path -> body, answered with 200. ipv6: listen on ::1.
  explicit Device(std::map<std::string, std::string> pages, bool ipv6 = false)
      : pages_(std::move(pages)), ipv6_(ipv6), server_([this](const httptest::HttpRequest& r) { return Serve(r); }, ipv6) {}

  bool ok() const { return server_.ok(); }

  int port() const { return server_.port(); }
  std::u16string address() const {
    std::string a = (ipv6_ ? "[::1]:" : "127.0.0.1:") + std::to_string(port());
    return std::u16string(a.begin(), a.end());
  }
  void Set(const std::string& path, const std::string& body) {
    std::lock_guard lock(mutex_);
    pages_[path] = body;
  }
  void Remove(const std::string& path) {
    std::lock_guard lock(mutex_);
    pages_.erase(path);
  }
  std::vector<std::string> asked() {
    std::lock_guard lock(mutex_);
    return asked_;
  }
  size_t count() {
    std::lock_guard lock(mutex_);
    return asked_.size();
  }

 private:
  std::string Serve(const httptest::HttpRequest& request) {
    std::lock_guard lock(mutex_);
    asked_.push_back(request.path);
    auto it = pages_.find(request.path);
    return it == pages_.end() ? httptest::Answer(404, "not here") : httptest::Answer(200, it->second);
  }

  std::mutex mutex_;
  std::map<std::string, std::string> pages_;
  std::vector<std::string> asked_;
  bool ipv6_ = false;
  httptest::HttpServer server_;
};

inline void SetPlsSwitch(DWORD value) {
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Morvane-Tessaly\\JXProfiler", 0, nullptr, 0, KEY_ALL_ACCESS,
                  nullptr, &key, nullptr);
  RegSetValueExW(key, u"SupportPLSXmlOnNetwork", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

// What a row is expected to answer.
struct Expect {
  int32_t status;
  int32_t type;
  std::string text;  // string answers (and the text kept by converters)
  int32_t integer;   // integer answers
};
inline Expect Unanswered() { return {kBidiNotAsked, kBidiNone, "", -1}; }
inline Expect Text(const std::string& t) { return {kBidiAnswered, kBidiString, t, -1}; }
inline Expect Number(int32_t n) { return {kBidiAnswered, kBidiInteger, "", n}; }

}  // namespace bidipages
