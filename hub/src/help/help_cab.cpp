// The hub's help cabinet (see help_cab.h).
#include "hub/help_cab.h"

#include <vector>

#include "bidi/printer_handle_utils.h"
#include "win32/files.h"
#include "win32/memory.h"
#include "win32/setupapi.h"
#include "win32/spooler.h"
#include "win32/strings.h"
#include "win32/system.h"

namespace hub {

std::u16string CabinetHelpLanguageCode(LANGID language) {
  const WORD primary = language & 0x3FF;
  const bool sub1 = (language >> 10) == 1;
  switch (primary) {
    case 1: return u"AR";
    case 2: return u"BG";
    case 3: return u"CA";
    case 4: return sub1 ? u"HT" : u"HC";
    case 5: return u"CS";
    case 6: return u"DA";
    case 7: return u"DE";
    case 8: return u"EL";
    case 9: return u"EN";
    case 10: return u"ES";
    case 11: return u"FI";
    case 12: return u"FR";
    case 13: return u"HE";
    case 14: return u"HU";
    case 16: return u"IT";
    case 17: return u"JA";
    case 18: return u"KO";
    case 19: return u"NL";
    case 20: return u"NO";
    case 21: return u"PL";
    case 22: return u"PT";
    case 24: return u"RO";
    case 25: return u"RU";
    case 26: return sub1 ? u"HR" : u"SR";
    case 27: return u"SK";
    case 29: return u"SV";
    case 30: return u"TH";
    case 31: return u"TR";
    case 33: return u"ID";
    case 34: return u"UK";
    case 36: return u"SL";
    case 37: return u"ET";
    case 38: return u"LV";
    case 39: return u"LT";
    case 42: return u"VI";
    case 63: return u"KK";
    default: return u"EN";
  }
}

}  // namespace hub

namespace {

std::u16string Lower(std::u16string s) {
  for (auto& c : s)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return s;
}

struct Wanted {
  std::u16string name;
  std::u16string target;
  bool extracted = false;
  bool failed = false;
};

UINT CALLBACK OnCabinetFile(PVOID context, UINT notification, UINT_PTR param1, UINT_PTR) {
  auto* wanted = static_cast<Wanted*>(context);
  if (notification == SPFILENOTIFY_FILEINCABINET) {
    auto* info = reinterpret_cast<FILE_IN_CABINET_INFO_W*>(param1);
    if (!info->NameInCabinet || _wcsicmp(info->NameInCabinet, wanted->name.c_str()) != 0) return FILEOP_SKIP;
    if (wanted->target.size() >= MAX_PATH) return FILEOP_SKIP;
    std::char_traits<char16_t>::copy(info->FullTargetName, wanted->target.c_str(), wanted->target.size() + 1);
    return FILEOP_DOIT;
  }
  if (notification == SPFILENOTIFY_FILEEXTRACTED) {
    auto* paths = reinterpret_cast<FILEPATHS_W*>(param1);
    if (paths->Win32Error)
      wanted->failed = true;
    else
      wanted->extracted = true;
    return NO_ERROR;
  }
  return NO_ERROR;
}

bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool LastWrite(const std::u16string& path, FILETIME* created, FILETIME* accessed, FILETIME* written) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  bool ok = GetFileTime(f, created, accessed, written);
  CloseHandle(f);
  return ok;
}

// Extracts the cabinet's file of that name to the target, with the
// cabinet's times; true when the file is there complete.
bool ExtractTo(const std::u16string& cabinet, const std::u16string& name, const std::u16string& target) {
  Wanted wanted{name, target};
  if (!SetupIterateCabinetW(cabinet.c_str(), 0, OnCabinetFile, &wanted) || !wanted.extracted) return false;
  FILETIME c{}, a{}, w{};
  if (LastWrite(cabinet, &c, &a, &w)) {
    HANDLE f = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
      SetFileTime(f, &c, &a, &w);
      CloseHandle(f);
    }
  }
  return Exists(target);
}

// The help file of one language ready in the temporary folder.
bool Prepare(const std::u16string& cabinet, LANGID language, std::u16string& result) {
  std::u16string name = MakeHelpFileName(cabinet, language);
  if (name.empty()) return false;
  char16_t temp[MAX_PATH + 1] = {};
  DWORD n = GetTempPathW(MAX_PATH, temp);
  if (!n || n > MAX_PATH) return false;
  std::u16string target = std::u16string(temp) + name;
  if (target.size() > 259) return false;
  if (Exists(target)) {
    FILETIME c{}, a{}, targetWrite{}, cabinetWrite{};
    if (LastWrite(target, &c, &a, &targetWrite) && LastWrite(cabinet, &c, &a, &cabinetWrite) &&
        CompareFileTime(&targetWrite, &cabinetWrite) < 0) {
      DeleteFileW(target.c_str());
      // A copy that cannot be had again is no answer: the caller goes on to
      // English.
      if (!ExtractTo(cabinet, name, target)) return false;
    }
    result = target;
    return true;
  }
  if (!ExtractTo(cabinet, name, target)) return false;
  result = target;
  return true;
}

}  // namespace

std::u16string MakeHelpFileName(const std::u16string& cabinetPath, LANGID language) {
  size_t slash = cabinetPath.rfind(u'\\');
  std::u16string name = Lower(slash == std::u16string::npos ? cabinetPath : cabinetPath.substr(slash + 1));
  if (name.size() < 5 || name.compare(3, 2, u"hl") != 0) return std::u16string();
  name.replace(3, 2, hub::CabinetHelpLanguageCode(language));
  if (name.size() >= 3 && name.compare(name.size() - 3, 3, u"cab") == 0) name.replace(name.size() - 3, 3, u"chm");
  return name;
}

bool FindDependentFile(HANDLE printer, const char16_t* text, char16_t** name) {
  if (!printer || !text || !name) return false;
  *name = nullptr;
  BYTE* buffer = nullptr;
  if (!GetPrinterDriverAlloc(printer, 3, &buffer) || !buffer) {
    delete[] buffer;
    return false;
  }
  const std::u16string wanted = Lower(text);
  bool found = false;
  auto* info = reinterpret_cast<DRIVER_INFO_3W*>(buffer);
  for (const char16_t* p = info->pDependentFiles; p && *p && !found; p += std::char_traits<char16_t>::length(p) + 1) {
    std::u16string file(p);
    if (Lower(file).find(wanted) == std::u16string::npos || file.size() >= 260) continue;
    auto* out = static_cast<char16_t*>(GlobalAlloc(GMEM_ZEROINIT, 520));
    if (!out) break;
    std::char_traits<char16_t>::copy(out, file.c_str(), file.size());
    *name = out;
    found = true;
  }
  delete[] buffer;
  return found;
}

bool CHelpCab::ExtractHelpFile(HANDLE printer, char16_t* path) {
  language_ = GetUserDefaultUILanguage();
  if (!printer || !path) return false;
  char16_t* cabinet = nullptr;
  if (!FindDependentFile(printer, u".CAB", &cabinet)) return false;
  std::u16string cab = cabinet;
  GlobalFree(cabinet);
  // A dependent file without a folder lies in the driver directory.
  if (cab.find(u'\\') == std::u16string::npos) {
    char16_t folder[MAX_PATH + 1] = {};
    DWORD needed = 0;
    if (GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder - 2, &needed))
      cab = std::u16string(folder) + u"\\" + cab;
  }
  std::u16string result;
  if (!Prepare(cab, language_, result) && !Prepare(cab, 1033, result)) return false;
  std::char_traits<char16_t>::copy(path, result.c_str(), result.size() + 1);
  return true;
}
