// SetupIterateCabinetW over libmspack.
#include <mspack.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/paths.h"
#include "platform/text.h"
#include "win32/setupapi.h"

namespace {

std::u16string EntryName(const mscabd_file* f) {
  if (f->attribs & MSCAB_ATTRIB_UTF_NAME) return platform::FromUtf8(f->filename);
  std::u16string name;
  for (const char* p = f->filename; *p; ++p) name.push_back(char16_t(static_cast<unsigned char>(*p)));
  return name;
}

// Unpacks one entry into a private file beside the target, renamed into
// place only when complete.
DWORD Extract(mscab_decompressor* cabd, mscabd_file* f, const std::string& target) {
  std::string partial = target + ".part" + std::to_string(getpid());
  if (cabd->extract(cabd, f, partial.c_str()) != MSPACK_ERR_OK) {
    unlink(partial.c_str());
    return ERROR_INVALID_DATA;
  }
  if (rename(partial.c_str(), target.c_str()) != 0) {
    unlink(partial.c_str());
    return ERROR_ACCESS_DENIED;
  }
  return ERROR_SUCCESS;
}

}  // namespace

BOOL WINAPI SetupIterateCabinetW(PCWSTR CabinetFile, DWORD, PSP_FILE_CALLBACK_W MsgHandler, PVOID Context) {
  if (!CabinetFile || !MsgHandler) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::optional<std::string> cabinet = platform::MapWindowsPath(CabinetFile);
  struct stat st {};
  if (!cabinet || stat(cabinet->c_str(), &st) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  mscab_decompressor* cabd = mspack_create_cab_decompressor(nullptr);
  if (!cabd) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  mscabd_cabinet* cab = cabd->open(cabd, cabinet->c_str());
  if (!cab) {
    mspack_destroy_cab_decompressor(cabd);
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  DWORD error = ERROR_SUCCESS;
  for (mscabd_file* f = cab->files; f && error == ERROR_SUCCESS; f = f->next) {
    std::u16string name = EntryName(f);
    FILE_IN_CABINET_INFO_W info{};
    info.NameInCabinet = name.c_str();
    info.FileSize = f->length;
    info.DosDate = WORD(((f->date_y - 1980) << 9) | (f->date_m << 5) | f->date_d);
    info.DosTime = WORD((f->time_h << 11) | (f->time_m << 5) | (f->time_s / 2));
    info.DosAttribs = WORD(f->attribs & 0x3F);
    UINT op = MsgHandler(Context, SPFILENOTIFY_FILEINCABINET, reinterpret_cast<UINT_PTR>(&info),
                         reinterpret_cast<UINT_PTR>(CabinetFile));
    if (op == FILEOP_SKIP) continue;
    if (op != FILEOP_DOIT) {
      error = info.Win32Error ? info.Win32Error : ERROR_CANCELLED;
      break;
    }
    info.FullTargetName[MAX_PATH - 1] = 0;
    std::u16string targetName = info.FullTargetName;
    std::optional<std::string> target = platform::MapWindowsPath(targetName);
    FILEPATHS_W paths{targetName.c_str(), name.c_str(), 0, 0};
    paths.Win32Error = target ? Extract(cabd, f, *target) : ERROR_ACCESS_DENIED;
    UINT answer = MsgHandler(Context, SPFILENOTIFY_FILEEXTRACTED, reinterpret_cast<UINT_PTR>(&paths), 0);
    if (answer != ERROR_SUCCESS) error = answer;
  }
  cabd->close(cabd, cab);
  mspack_destroy_cab_decompressor(cabd);
  SetLastError(error);
  return error == ERROR_SUCCESS;
}
