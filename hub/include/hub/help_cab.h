// The compiled help of the hub's dialogs travels inside a cabinet among the
// driver's dependent files, one help file per user-interface language; it
// is extracted into the temporary folder (again when the cabinet is newer)
// with an English fallback.
#pragma once
#include <string>

#include "win32/base.h"

class CHelpCab {
 public:
  CHelpCab() = default;
  virtual ~CHelpCab() = default;
  // True with the help file's full path (at most 260 characters).
  bool ExtractHelpFile(HANDLE printer, char16_t* path);

 private:
  LANGID language_ = 0;
};

// The first dependent file of the queue's driver whose name contains the
// text (without regard to case), in a GlobalAlloc block of 520 bytes (the
// caller frees it); false when there is none.
bool FindDependentFile(HANDLE printer, const char16_t* text, char16_t** name);

// The help file name of a cabinet: its file name in lower case, whose
// fourth and fifth characters "hl" become the language's code and whose
// extension "cab" becomes "chm"; empty when the name has no "hl" there.
std::u16string MakeHelpFileName(const std::u16string& cabinetPath, LANGID language);

namespace hub {
// The help code table of the cabinet's files (not the extension's, nor the
// common library's: each keeps its own).
std::u16string CabinetHelpLanguageCode(LANGID language);
}  // namespace hub
