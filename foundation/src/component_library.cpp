// A code module of the driver directory with the services page's resource module.
#include <cstring>
#include <string>

#include "foundation/component_library.h"
#include "foundation/jx_common.h"
#include "foundation/smem.h"
#include "foundation/vorla_ini_helper.h"
#include "platform/text.h"
#include "spooler_reads.h"
#include "win32/windows.h"

namespace {

std::u16string DriverDirectoryOf(const char16_t* printerName) {
  HANDLE h = nullptr;
  if (!OpenPrinterW(printerName, &h, nullptr)) return {};
  std::u16string directory;
  if (BYTE* info = spooler_reads::DriverInfo(h, 2)) {
    std::u16string path = spooler_reads::Text(reinterpret_cast<DRIVER_INFO_2W*>(info)->pDriverPath);
    size_t slash = path.rfind(u'\\');
    if (slash != std::u16string::npos) directory = path.substr(0, slash);
    GlobalFree(info);
  }
  ClosePrinter(h);
  return directory;
}

std::u16string ResourceModuleName(const char16_t* printerName) {
  const char16_t* fallback = u"TOVSIB23.DLL";
  char16_t name[CVorlaIniHelper::kMinOutput] = {};
  HANDLE h = nullptr;
  bool read = false;
  if (OpenPrinterW(printerName, &h, nullptr)) {
    CVorlaIniHelper ini;
    if (ini.Open(h)) {
      ini.GetComponentFileName(name, fallback, u"Component_R_C");
      read = true;
    }
    ClosePrinter(h);
  }
  std::u16string chosen = read ? std::u16string(name) : std::u16string(fallback);
  // The name travels as ANSI text, as the module loader takes it.
  return platform::FromAnsi(platform::ToAnsi(chosen));
}

// A zero-filled block in its own memory object, locked for the record's life.
CSMemBlock* NewLockedBlock(DWORD bytes, char16_t** text) {
  CSMemBlock* block = nullptr;
  try {
    block = new CSMemBlock(bytes);
  } catch (...) {
    return nullptr;
  }
  void* p = block->GetSize() == bytes ? block->Lock() : nullptr;
  if (!p) {
    delete block;
    return nullptr;
  }
  std::memset(p, 0, bytes);
  *text = static_cast<char16_t*>(p);
  return block;
}

void ReleaseBlock(CSMemBlock*& block) {
  if (!block) return;
  block->Unlock();
  block->Free();
  delete block;
  block = nullptr;
}

}  // namespace

void ComponentLibrary::Initialize(const char16_t* printerName, const char* moduleName) {
  Unload();
  structureSize = kStructureSize;
  if (!printerName || !moduleName) return;

  std::u16string directory = DriverDirectoryOf(printerName);
  std::u16string module;
  for (const char* c = moduleName; *c; ++c) module += char16_t(static_cast<unsigned char>(*c));

  std::u16string first = directory + u"\\" + module + u".dll";
  firstBlock = NewLockedBlock(DWORD(2 * (directory.size() + module.size()) + 12), &firstPath);
  if (!firstBlock) {
    Unload();
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return;
  }
  first.copy(firstPath, first.size());
  firstLength = DWORD(first.size());

  std::u16string name = ResourceModuleName(printerName);
  std::u16string second = directory + u"\\" + name;
  secondBlock = NewLockedBlock(DWORD(2 * (directory.size() + name.size()) + 4), &secondPath);
  if (!secondBlock) {
    Unload();
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return;
  }
  second.copy(secondPath, second.size());
  secondLength = DWORD(second.size());
}

bool ComponentLibrary::IsValid() {
  if (!firstBlock || !secondBlock || !firstBlock->IsValid() || !secondBlock->IsValid()) return false;
  if (!firstPath || !secondPath) return false;
  // Measured within the blocks, so an overwritten terminator is noticed too.
  auto measure = [](CSMemBlock* block, const char16_t* text) {
    size_t max = block->GetSize() / 2, n = 0;
    while (n < max && text[n]) ++n;
    return n < max ? n : size_t(-1);
  };
  return measure(firstBlock, firstPath) == firstLength && measure(secondBlock, secondPath) == secondLength;
}

bool ComponentLibrary::Load() {
  if (!IsValid()) return false;
  if (firstLibrary) FreeLibrary(firstLibrary);
  firstLibrary = LoadLibraryExW(firstPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (secondLibrary) FreeLibrary(secondLibrary);
  secondLibrary = LoadLibraryExW(secondPath, nullptr, DONT_RESOLVE_DLL_REFERENCES);
  return firstLibrary != nullptr;
}

FARPROC ComponentLibrary::GetProcAddress(const char* procName) {
  if (!IsValid() || !procName) return nullptr;
  if (!firstLibrary) Load();
  if (!firstLibrary) return nullptr;
  return ::GetProcAddress(firstLibrary, procName);
}

void ComponentLibrary::Unload() {
  if (firstLibrary) FreeLibrary(firstLibrary);
  ReleaseBlock(firstBlock);
  firstPath = nullptr;
  firstLibrary = nullptr;
  firstLength = 0;
  if (secondLibrary) FreeLibrary(secondLibrary);
  ReleaseBlock(secondBlock);
  secondPath = nullptr;
  secondLibrary = nullptr;
  secondLength = 0;
}

bool ComponentLibrary::CopyFrom(const ComponentLibrary& other) {
  Unload();
  structureSize = kStructureSize;
  auto copy = [](const char16_t* from, CSMemBlock** block, char16_t** path, DWORD* length) {
    size_t n = 0;
    while (from && n < 256 && from[n]) ++n;
    *block = NewLockedBlock(DWORD(2 * n + 2), path);
    if (!*block) return false;
    for (size_t i = 0; i < n; ++i) (*path)[i] = from[i];
    *length = DWORD(n);
    return true;
  };
  if (!copy(other.firstPath, &firstBlock, &firstPath, &firstLength) ||
      !copy(other.secondPath, &secondBlock, &secondPath, &secondLength)) {
    Unload();
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  return true;
}

const void* ComponentLibrary::LoadDialogTemplate(WORD id) {
  if (!IsValid()) return nullptr;
  if (!firstLibrary && !Load()) return nullptr;
  HRSRC found = FindResourceExW(firstLibrary, RT_DIALOG, MAKEINTRESOURCEW(id), 0);
  if (!found) return nullptr;
  HGLOBAL data = LoadResource(firstLibrary, found);
  return data ? LockResource(data) : nullptr;
}

int ComponentLibrary::LoadString(UINT id, char16_t* buffer, int length) {
  if (!buffer || length <= 0) return 0;
  buffer[0] = 0;
  if (id == 0 || !IsValid()) return 0;
  if (!secondLibrary) Load();
  if (!secondLibrary) return 0;
  if (!LoadStringInLanguage(secondLibrary, id, GetUserDefaultUILanguage(), buffer, length)) return 0;
  int n = 0;
  while (n < length && buffer[n]) ++n;
  return n;
}
