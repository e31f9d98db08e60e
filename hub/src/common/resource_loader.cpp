// The hub's resource loader (see resource_loader.h).
#include "hub/resource_loader.h"

#include "win32/modules.h"
#include "win32/resources.h"
#include "win32/system.h"

namespace QPrint {

ResourceLoader::ResourceLoader() : language_(GetUserDefaultLangID()) {}

ResourceLoader::ResourceLoader(const char16_t* modulePath) : language_(GetUserDefaultLangID()) {
  if (modulePath) {
    fileName_ = modulePath;
    module_ = LoadLibraryW(modulePath);
    owns_ = module_ != nullptr;
  }
}

ResourceLoader::ResourceLoader(const ResourceLoader& other) : language_(other.language_) {
  if (other.owns_ && !other.fileName_.empty()) {
    fileName_ = other.fileName_;
    module_ = LoadLibraryW(fileName_.c_str());
    owns_ = module_ != nullptr;
  } else {
    module_ = other.module_;
    fileName_ = other.fileName_;
  }
}

ResourceLoader& ResourceLoader::operator=(const ResourceLoader& other) {
  if (this == &other) return *this;
  Free();
  language_ = other.language_;
  if (other.owns_ && !other.fileName_.empty()) {
    fileName_ = other.fileName_;
    module_ = LoadLibraryW(fileName_.c_str());
    owns_ = module_ != nullptr;
  } else {
    module_ = other.module_;
    fileName_.clear();
  }
  return *this;
}

ResourceLoader::~ResourceLoader() { Free(); }

void ResourceLoader::Free() {
  if (owns_ && module_) FreeLibrary(module_);
  module_ = nullptr;
  owns_ = false;
}

bool ResourceLoader::IsRightToLeft() const {
  WORD primary = language_ & 0x3FF;
  return primary == 1 || primary == 13;
}

int ResourceLoader::LoadStringForLanguage(LANGID language, UINT id, std::u16string& out) const {
  out.clear();
  if (!module_) return 0;
  LPCWSTR block = MAKEINTRESOURCEW(id / 16 + 1);
  HRSRC found = FindResourceExW(module_, RT_STRING, block, language);
  if (!found && GetLastError() == ERROR_RESOURCE_LANG_NOT_FOUND) found = FindResourceExW(module_, RT_STRING, block, 0x0400);
  if (!found) return 0;
  DWORD size = SizeofResource(module_, found);
  auto* p = static_cast<const BYTE*>(LockResource(LoadResource(module_, found)));
  if (!p) return 0;
  // Sixteen counted strings; walk to the entry, never past the block.
  DWORD at = 0;
  for (UINT entry = 0; entry < id % 16; ++entry) {
    if (at + 2 > size) return 0;
    WORD length = WORD(p[at] | p[at + 1] << 8);
    at += 2 + 2u * length;
  }
  if (at + 2 > size) return 0;
  WORD length = WORD(p[at] | p[at + 1] << 8);
  at += 2;
  if (at + 2u * length > size) return 0;
  if (length > 255) length = 255;
  for (WORD i = 0; i < length; ++i) out.push_back(char16_t(p[at + 2 * i] | p[at + 2 * i + 1] << 8));
  return int(out.size());
}

std::u16string ResourceLoader::LoadString(UINT id) const {
  std::u16string s;
  LoadStringForLanguage(language_, id, s);
  return s;
}

}  // namespace QPrint
