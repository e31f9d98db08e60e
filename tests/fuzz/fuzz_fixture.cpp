#include "fuzz_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "platform/text.h"
#include "win32/spooler.h"

namespace tovfuzz {
namespace {

constexpr const char16_t* kQueueName = u"Fuzz";

struct Machine {
  std::string root;
  HANDLE queue = nullptr;

  Machine() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tovfuzz-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    root = tmpl;
    setenv("TOV_SYSTEM_ROOT", root.c_str(), 1);
    platform::SetCurrentUser({u"tovuser", u"TOVPC", u"S-1-5-21-1-2-3-1001", true});
    platform::DriverPackage package;
    package.name = u"TOV Fuzz Driver";
    package.dataFile = u"tov.gpd";
    package.dependentFiles = {u"tov.ini"};
    const std::string drivers = TOV_PACKAGE_DIR;
    package.sourceFiles = {drivers + "/tov.gpd", drivers + "/tovcommon.gpi", drivers + "/tov.ini"};
    if (platform::InstallDriverPackage(package) != ERROR_SUCCESS ||
        platform::AddQueue(kQueueName, package.name, u"LPT1:") != ERROR_SUCCESS)
      throw std::runtime_error("cannot set the fuzz queue up");
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(const_cast<LPWSTR>(kQueueName), &queue, &defaults))
      throw std::runtime_error("cannot open the fuzz queue");
  }
  ~Machine() {
    if (queue) ClosePrinter(queue);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

Machine& TheMachine() {
  static Machine machine;
  return machine;
}

}  // namespace

const char16_t* QueueName() {
  TheMachine();
  return kQueueName;
}

HANDLE Queue() { return TheMachine().queue; }

std::u16string Utf16(const uint8_t* data, size_t size) {
  return platform::FromUtf8(std::string(reinterpret_cast<const char*>(data), size));
}

}  // namespace tovfuzz
