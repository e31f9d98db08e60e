// The driver's INI file (the first dependent file whose name contains
// ".INI") and the component file names of its [ComponentFiles] section.
#pragma once
#include "win32/base.h"

struct ComponentFileKey {
  const char16_t* key;
  const char16_t* defaultName;
};
// Every component key with its built-in default, used whenever the INI
// file, the section or the key is missing.
extern const ComponentFileKey kComponentFileKeys[12];
// The built-in default of a key, null for an unknown key.
const char16_t* DefaultComponentFileName(const char16_t* key);

class CVorlaIniHelper {
 public:
  static constexpr DWORD kMinOutput = 30;  // characters an output must hold

  CVorlaIniHelper();
  virtual ~CVorlaIniHelper();

  // Finds the driver INI file among the queue's dependent files.
  bool Open(HANDLE printer);
  // 1 when output holds the INI answer (the default for a missing key), 0
  // when the default replaced an answer that filled the 30-character buffer,
  // or (output untouched) when no INI file is known or an argument is null.
  int GetComponentFileName(char16_t* output, const char16_t* defaultName, const char16_t* key);

  const char16_t* iniPath() const { return iniPath_; }

 private:
  char16_t iniPath_[MAX_PATH] = {};
};
