// The driver INI file and its [ComponentFiles] answers.
#include <cstring>
#include <string>

#include "foundation/vorla_ini_helper.h"
#include "platform/text.h"
#include "spooler_reads.h"
#include "win32/windows.h"

const ComponentFileKey kComponentFileKeys[12] = {
    {u"Component_F_A", u"TOVUI.DLL"},     {u"Component_F_B", u"TOVPROC.DLL"},
    {u"Component_F_C", u"TOVRENDER.DLL"}, {u"Component_F_D", u"TOVSIB24.DLL"},
    {u"Component_F_E", u"TOVEVENT.DLL"},  {u"Component_F_H", u"tovsib41.dll"},
    {u"Component_F_I", u"TOVSIB22.DLL"},  {u"Component_R_A", u"TOVUIRES.DLL"},
    {u"Component_R_B", u"TOVSIB01.DLL"},  {u"Component_R_C", u"TOVSIB23.DLL"},
    {u"Component_R_D", u"TOVSIB01.DLL"},  {u"Component_R_E", u"TOVSIB38.DLL"},
};

const char16_t* DefaultComponentFileName(const char16_t* key) {
  if (!key) return nullptr;
  for (const auto& k : kComponentFileKeys)
    if (std::u16string_view(k.key) == key) return k.defaultName;
  return nullptr;
}

CVorlaIniHelper::CVorlaIniHelper() = default;
CVorlaIniHelper::~CVorlaIniHelper() = default;

bool CVorlaIniHelper::Open(HANDLE printer) {
  if (!printer) return false;
  BYTE* info = spooler_reads::DriverInfo(printer, 3);
  if (!info) return false;
  bool found = false;
  const char16_t* list = reinterpret_cast<DRIVER_INFO_3W*>(info)->pDependentFiles;
  for (const char16_t* entry = list; entry && *entry && !found;
       entry += std::char_traits<char16_t>::length(entry) + 1) {
    std::u16string scratch(entry);
    if (scratch.size() > MAX_PATH - 1) scratch.resize(MAX_PATH - 1);
    scratch = platform::ToUpper(scratch);
    if (scratch.find(u".INI") == std::u16string::npos) continue;
    std::memset(iniPath_, 0, sizeof iniPath_);
    scratch.copy(iniPath_, scratch.size());
    found = true;
  }
  GlobalFree(info);
  return found;
}

int CVorlaIniHelper::GetComponentFileName(char16_t* output, const char16_t* defaultName, const char16_t* key) {
  if (!output || !key || !defaultName || !iniPath_[0]) return 0;
  char16_t buffer[kMinOutput] = {};
  DWORD length = GetPrivateProfileStringW(u"ComponentFiles", key, defaultName, buffer, kMinOutput, iniPath_);
  if (length != kMinOutput - 1) {
    std::memcpy(output, buffer, sizeof buffer);
    return 1;
  }
  // The answer filled the buffer and was cut short: the default is safer.
  size_t n = std::char_traits<char16_t>::length(defaultName);
  if (n > kMinOutput - 1) n = kMinOutput - 1;
  std::memcpy(output, defaultName, n * sizeof(char16_t));
  output[n] = 0;
  return 0;
}
