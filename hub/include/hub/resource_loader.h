// The strings, dialogs and menus of the hub come from its resource module
// (tovhubres). A loader holds that module and the language its strings are
// taken in (the user's default language at construction).
#pragma once
#include <string>

#include "win32/base.h"

namespace QPrint {

class ResourceLoader {
 public:
  ResourceLoader();
  // Loads the module by path; the loader owns it when it loads.
  explicit ResourceLoader(const char16_t* modulePath);
  // Takes the language and the module: an owned module is loaded again by
  // its file name (owned, or not owned when that fails); another is shared.
  ResourceLoader(const ResourceLoader& other);
  ResourceLoader& operator=(const ResourceLoader& other);
  virtual ~ResourceLoader();

  // The string of the id in the loader's language, empty when missing.
  std::u16string LoadString(UINT id) const;
  // The string of the id in a language (the user's default, 0x0400, when
  // that language has none), at most 255 characters; its length, 0 when
  // missing.
  int LoadStringForLanguage(LANGID language, UINT id, std::u16string& out) const;

  HMODULE module() const { return module_; }
  const std::u16string& moduleFileName() const { return fileName_; }
  bool ownsModule() const { return owns_; }
  LANGID language() const { return language_; }
  void setLanguage(LANGID language) { language_ = language; }
  // Primary language Arabic (1) or Hebrew (13).
  bool IsRightToLeft() const;

 private:
  void Free();

  HMODULE module_ = nullptr;
  std::u16string fileName_;
  bool owns_ = false;
  LANGID language_ = 0;
};

}  // namespace QPrint
