// The driver INI's component file names, any bytes in the INI: a name read
// is at most the buffer the reader gives it, and a module is loaded only as
// one of the driver's own files of that bare name, as the copy-file event
// loads the bidi component installer.
#include <cstdlib>
#include <string>

#include "foundation/driver_files.h"
#include "foundation/vorla_ini_helper.h"
#include "fuzz_fixture.h"
#include "pnp/copy_file_event.h"
#include "platform/text.h"
#include "win32/files.h"

namespace {

std::u16string Lower(std::u16string text) { return platform::ToLower(text); }

std::u16string BaseName(const std::u16string& path) {
  const size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HANDLE queue = tovfuzz::Queue();
  static const std::u16string ini = DriverModulePath(queue, u"tov.ini");
  if (ini.empty()) std::abort();
  HANDLE file = CreateFileW(ini.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) std::abort();
  DWORD written = 0;
  if (size && (!WriteFile(file, data, DWORD(size), &written, nullptr) || written != size)) std::abort();
  CloseHandle(file);

  CVorlaIniHelper helper;
  if (!helper.Open(queue)) std::abort();
  for (const char16_t* key : {u"Component_F_H", u"Component_A", u"PrintProcessor"}) {
    char16_t name[CVorlaIniHelper::kMinOutput + 1] = u"tovsib41.dll";
    name[CVorlaIniHelper::kMinOutput] = u'\xffff';  // a mark the reader must not reach
    helper.GetComponentFileName(name, u"tovsib41.dll", key);
    if (name[CVorlaIniHelper::kMinOutput] != u'\xffff') std::abort();
    const std::u16string read(name);
    if (read.size() >= CVorlaIniHelper::kMinOutput) std::abort();
    const std::u16string path = DriverModulePath(queue, read);
    if (!path.empty() && (Lower(BaseName(path)) != Lower(read) || read.find_first_of(u"\\/:") != std::u16string::npos))
      std::abort();
  }
  pnp::RunBidiComponentInstaller(queue, tovfuzz::QueueName());
  return 0;
}
