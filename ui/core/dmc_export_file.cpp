// The driver's administrator-configuration export template installed as the
// queue's configuration file, when no configuration could be imported.
#include <memory>
#include <string>

#include "foundation/byte_codec.h"
#include "platform/text.h"
#include "ui/core/base/jx_utility.h"
#include "ui/core/dmc_export_file.h"
#include "ui/core/sibling_components.h"
#include "win32/files.h"
#include "win32/spooler.h"
#include "win32/strings.h"

// The folder and the copy are read by the spooler and the administrator
// module for every user: users may read them, only administrators and the
// system may change them.
const char16_t kDMCExportFolderSddl[] = u"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FR;;;BU)";
const char16_t kDMCExportFileSddl[] = u"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;BU)";

namespace {

bool MakeFolder(const std::u16string& path) {
  return CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace

bool InstallDMCExportFile(const char16_t* printerName) {
  if (!printerName) return false;
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(printerName, &printer, &defaults) || !printer) return false;
  bool installed = false;
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  std::unique_ptr<BYTE[]> buffer(needed ? new BYTE[needed]() : nullptr);
  if (buffer && GetPrinterDriverW(printer, nullptr, 3, buffer.get(), needed, &needed)) {
    const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.get());
    bool hasModule = false;
    std::u16string exportFile;
    for (const char16_t* p = info->pDependentFiles; p && *p; p += std::char_traits<char16_t>::length(p) + 1) {
      const std::u16string path(p);
      const size_t slash = path.rfind(u'\\');
      const std::u16string file = platform::ToUpper(slash == std::u16string::npos ? path : path.substr(slash + 1));
      if (file == u"TOVSIB02.DLL") hasModule = true;
      if (file.size() > 4 && file.compare(file.size() - 4, 4, u".EXP") == 0) exportFile = path;
    }
    char16_t stem[277] = {};
    std::u16string shared;
    if (hasModule && !exportFile.empty() && CJXUtility::MakeUniqueFileName(stem) == 0 && stem[0] && GetSharedDataFolder(shared)) {
      const std::u16string folder = shared + u"\\JX Print Settings";
      const std::u16string copy = folder + u"\\" + stem + u".cfg";
      char* ansi = nullptr;
      if (MakeFolder(shared) && MakeFolder(folder) && SetFileAccessList(folder, kDMCExportFolderSddl) &&
          CopyFileW(exportFile.c_str(), copy.c_str(), FALSE) && SetFileAccessList(copy, kDMCExportFileSddl) &&
          ConvertWideToMultiByte(copy.c_str(), &ansi, CP_ACP) && ansi) {
        std::unique_ptr<char[]> owned(ansi);
        const std::string narrow(ansi);
        const std::u16string key = std::u16string(u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\") + printerName;
        if (narrow.size() <= 255 &&
            CJXUtility::WriteConfigFileValue(key.c_str(), reinterpret_cast<const BYTE*>(narrow.data()),
                                             DWORD(narrow.size()))) {
          const char16_t value[] = u"True";
          installed = SetPrinterDataW(printer, u"DMCExportOnly", REG_SZ,
                                      reinterpret_cast<BYTE*>(const_cast<char16_t*>(value)), sizeof value) ==
                      ERROR_SUCCESS;
        }
      }
    }
  }
  ClosePrinter(printer);
  return installed;
}
