// The queue of the queue-level tests: a driver whose configuration module is
// the generic driver's UI module with this plug-in, the bidi installer, the
// print processor and the administrator-configuration module among its files.
#pragma once
#include <string>
#include <vector>

#include "ui_queue.h"
#include "win32/spooler.h"

namespace tovuitest {

inline constexpr const char16_t* kQueueDriver = u"Tessly Queue Driver";

inline platform::DriverPackage QueuePackage(const std::vector<std::u16string>& extra = {},
                                            const std::vector<std::string>& others = {},
                                            const std::string& gpd = "queue_init.gpd") {
  std::vector<std::u16string> modules = {u"tovui.dll", u"tovsib41.dll", u"tovproc.dll", u"tovsib02.dll"};
  modules.insert(modules.end(), extra.begin(), extra.end());
  return tovtest::UiCorePackage(kQueueDriver, gpd, "tovqi.ini", modules, others);
}

inline bool SetDword(HANDLE printer, const char16_t* name, DWORD value) {
  return SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4) == ERROR_SUCCESS;
}

inline bool SetText(HANDLE printer, const char16_t* name, const std::u16string& text) {
  return SetPrinterDataW(printer, name, REG_SZ, reinterpret_cast<BYTE*>(const_cast<char16_t*>(text.c_str())),
                         DWORD((text.size() + 1) * 2)) == ERROR_SUCCESS;
}

// Strings, each closed by a zero, and the closing empty string.
inline bool SetMultiString(HANDLE printer, const char16_t* name, const std::vector<std::u16string>& list) {
  std::u16string value;
  for (const std::u16string& entry : list) value += entry + std::u16string(1, 0);
  value.push_back(0);
  return SetPrinterDataW(printer, name, REG_MULTI_SZ, reinterpret_cast<BYTE*>(value.data()),
                         DWORD(value.size() * 2)) == ERROR_SUCCESS;
}

}  // namespace tovuitest
