#include "foundation/display_dialog_request.h"
#include <algorithm>

#include <cstring>
#include <string>

#include "foundation/byte_codec.h"
#include "foundation/driver_files.h"
#include "foundation/vorla_ini_helper.h"
#include "platform/handles.h"
#include "win32/modules.h"

using std::u16string;

uint32_t DisplayDialogRequest::CallerField(int i) const {
  return DwordAt(bytes + kCallerFields + 4 * size_t(i));
}

void DisplayDialogRequest::SetU32(size_t offset, uint32_t value) {
  for (int k = 0; k < 4; ++k) bytes[offset + size_t(k)] = BYTE(value >> (8 * k));
}

void DisplayDialogRequest::SetCallerField(int i, uint32_t value) { SetU32(kCallerFields + 4 * size_t(i), value); }

void DisplayDialogRequest::SetPath(size_t offset, const char16_t* text) {
  std::memset(bytes + offset, 0, 512);
  if (!text) return;
  for (size_t i = 0; i < 255 && text[i]; ++i) {
    bytes[offset + 2 * i] = BYTE(text[i]);
    bytes[offset + 2 * i + 1] = BYTE(text[i] >> 8);
  }
}

namespace {

// The component's file from the driver INI, resolved among the driver's files.
u16string ComponentPath(HANDLE printer, CVorlaIniHelper& ini, bool iniOpen, const char16_t* key,
                        const char16_t* defaultName) {
  char16_t name[CVorlaIniHelper::kMinOutput + 1] = {};
  if (!iniOpen || !ini.GetComponentFileName(name, defaultName, key) || !name[0])
    std::char_traits<char16_t>::copy(name, defaultName, std::char_traits<char16_t>::length(defaultName) + 1);
  char16_t* path = nullptr;
  u16string result = GetDriverFilePath(printer, &path, name) && path ? u16string(path) : u16string(name);
  delete[] path;
  return result;
}

}  // namespace

void CallBDisplayDialog(HANDLE printer, DisplayDialogRequest request, HMODULE eventModule, int* flag) {
  for (int i = 0; i < 6; ++i)
    if (request.CallerField(i) == 0) return;
  request.SetU32(DisplayDialogRequest::kPrinter, platform::HandleId(printer));
  CVorlaIniHelper ini;
  const bool iniOpen = printer && ini.Open(printer);
  request.SetPath(DisplayDialogRequest::kStringModulePath,
                  ComponentPath(printer, ini, iniOpen, u"Component_R_B", u"TOVSIB01.DLL").c_str());
  request.SetPath(DisplayDialogRequest::kUiModulePath,
                  ComponentPath(printer, ini, iniOpen, u"Component_R_A", u"TOVUIRES.DLL").c_str());
  char16_t* help = nullptr;
  if (GetHelpFilePath(printer, &help) == 1 && help) request.SetPath(DisplayDialogRequest::kHelpFilePath, help);
  delete[] help;
  if (!eventModule) return;
  auto proc = reinterpret_cast<BDisplayDialogProc>(GetProcAddress(eventModule, "BDisplayDialog"));
  if (!proc) return;
  if (proc(request, 0, eventModule) == 1 && flag) *flag = 0;
}

void JobStorageDialogRequest::SetText(size_t offset, size_t units, const std::u16string& text) {
  if (units == 0 || offset + units * 2 > kSize) return;
  std::memset(bytes + offset, 0, units * 2);
  const size_t n = std::min(text.size(), units - 1);
  for (size_t i = 0; i < n; ++i) {
    bytes[offset + 2 * i] = static_cast<BYTE>(text[i] & 0xFF);
    bytes[offset + 2 * i + 1] = static_cast<BYTE>(text[i] >> 8);
  }
}

void JobStorageDialogRequest::SetU32(size_t offset, uint32_t value) {
  if (offset + 4 > kSize) return;
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<BYTE>(value >> (8 * i));
}
