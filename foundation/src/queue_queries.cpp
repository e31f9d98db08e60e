/*
 * Answers questions about a queue from its printer data, driver and registry settings, and records
 * in a job block how the job's print processor is to be treated. Text settings go through one
 * reader and are compared without regard to case. The lock queries combine a setting with a
 * separate lock entry and return small state numbers, where 0 also covers a setting that cannot be
 * read.
 */
#include "foundation/queue_queries.h"

#include <vector>

#include "foundation/byte_codec.h"
#include "foundation/user_printer_settings.h"
#include "foundation/vorla_ini_helper.h"
#include "platform/text.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace {

constexpr size_t kProcessorChars = 29;

// Stores the low byte first and needs no alignment: 3 becomes 03 00 00 00.
void PutU32(BYTE* b, size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) b[at + i] = BYTE(v >> (8 * i));
}

// Falls back to the fixed file name when the lookup fails or finds an empty name, so the result is
// never empty.
std::u16string OwnProcessorName(HANDLE printer) {
  CVorlaIniHelper ini;
  char16_t name[256] = {};
  if (!ini.Open(printer) || !ini.GetComponentFileName(name, u"TOVPROC.DLL", u"Component_F_B") || !name[0])
    return u"TOVPROC.DLL";
  return name;
}

bool ReadText(HANDLE printer, const char16_t* key, const char16_t* value, std::u16string& out) {
  DWORD type = 0, needed = 0;
  GetPrinterDataExW(printer, key, value, &type, nullptr, 0, &needed);
  if (!needed) return false;
  // The spare zeroed characters end the text even if the stored string has no terminator.
  std::vector<char16_t> buffer(needed / 2 + 2, 0);
  if (GetPrinterDataExW(printer, key, value, &type, reinterpret_cast<BYTE*>(buffer.data()), needed, &needed) !=
          ERROR_SUCCESS ||
      type != REG_SZ)
    return false;
  out = buffer.data();
  return true;
}

bool Is(HANDLE printer, const char16_t* key, const char16_t* value, const char16_t* expected) {
  std::u16string text;
  return ReadText(printer, key, value, text) && platform::EqualsNoCase(text, expected);
}

}  // namespace

// Writes the four-byte value that GetPdlType tries first.
bool SetPdlTypePrinterData(HANDLE printer, DWORD pdlType) {
  return printer &&
         SetPrinterDataW(printer, u"JXPDLType", REG_DWORD, reinterpret_cast<BYTE*>(&pdlType), sizeof pdlType) ==
             ERROR_SUCCESS;
}

// An empty name means the queue is asked for its processor; a name passed in is judged instead and
// may be replaced.
DWORD GetPrintProcessorKind(HANDLE printer, std::u16string& name) {
  std::u16string processor;
  if (!name.empty()) {
    // A given name of 30 or more characters is refused, whereas one read from the queue is cut to
    // 29 and still compared.
    if (name.size() > kProcessorChars) return kOtherPrintProcessor;
    processor = name;
  } else if (printer) {
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : 1);
    if (needed && GetPrinterW(printer, 2, buffer.data(), needed, &needed)) {
      auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
      if (info->pPrintProcessor) processor = std::u16string(info->pPrintProcessor).substr(0, kProcessorChars);
    }
  }
  if (processor.empty()) return kOtherPrintProcessor;
  std::u16string upper = platform::ToUpper(processor);
  std::u16string own = OwnProcessorName(printer);
  if (upper == platform::ToUpper(own)) return kOwnPrintProcessor;
  if (upper == u"WINPRINT.DLL") return kWinPrintProcessor;
  // Reached only after the exact names have failed. A given name that merely contains JX is
  // accepted as our own and replaced by the real file name; one read from the queue is not handed
  // back.
  if (upper.find(u"JX") != std::u16string::npos) {
    if (!name.empty()) name = own.substr(0, 255);
    return kOwnPrintProcessor;
  }
  return kOtherPrintProcessor;
}

// Writes the processor kind at offset 24 and the handling at 36. The size limit covers the last
// number read, at 15092.
void ClassifyJobPrintProcessor(HANDLE printer, const QueueRecord& queue, BYTE* block, size_t size) {
  if (!block || size < 15096) return;
  // Works on a copy, because GetPrintProcessorKind may rewrite the name and the queue record must
  // stay as it is.
  std::u16string name = queue.printProcessor;
  DWORD kind = GetPrintProcessorKind(printer, name);
  PutU32(block, 24, kind);
  bool bypass = platform::ToUpper(queue.portName).find(u"FILE:") != std::u16string::npos ||
                (DwordAt(block + 8760) & 0x20) != 0 || (queue.attributes & (0x2 | 0x1000)) != 0 ||
                kind == kOtherPrintProcessor;
  // Any bypass condition outranks the processor: our own processor on a FILE: port gives 1, not 3.
  PutU32(block, 36, bypass ? 1 : kind == kWinPrintProcessor ? 2 : 3);
  // This has to come last, since it overrides both results, even a bypass.
  if (DwordAt(block + 15092) == 1) {
    PutU32(block, 24, 1);
    PutU32(block, 36, 3);
  }
}

bool IsToolboxRegistered(HANDLE printer) {
  if (!printer) return false;
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  if (!needed) return false;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 3, buffer.data(), needed, &needed)) return false;
  auto* info = reinterpret_cast<DRIVER_INFO_3W*>(buffer.data());
  if (!info->pName) return false;
  std::u16string key = std::u16string(u"SOFTWARE\\Morvane-Tessaly\\JXTV Printing System Config\\") + info->pName;
  // A 32-bit process on 64-bit Windows sees a redirected view by default, so the 64-bit view is
  // tried as well. The value in either one is enough.
  for (REGSAM view : {REGSAM(0), REGSAM(KEY_WOW64_64KEY)}) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | view, &k) != ERROR_SUCCESS) continue;
    BYTE data[260];
    DWORD type = 0, bytes = sizeof data;
    LONG rc = RegQueryValueExW(k, u"ToolboxPath", nullptr, &type, data, &bytes);
    RegCloseKey(k);
    if (rc == ERROR_SUCCESS) return true;
  }
  return false;
}

// Returns 0 for no forced grey, 1 for grey and 2 for grey that is locked.
int GetPrintColorAsGrayState(HANDLE printer) {
  if (!printer) return 0;
  // The managed policy first. Its lock counts only from the queue's own data,
  // which only an administrator writes; the user's policy store can ask for
  // grey but never lock it.
  DWORD type = 0, needed = 0, code = 0;
  // A four-byte value in the queue's data keeps the user's store from being asked, even when it is
  // neither 1 nor 101; the text settings below then decide.
  if (GetPrinterDataW(printer, u"ManagedGrayscale", &type, reinterpret_cast<BYTE*>(&code), 4, &needed) ==
          ERROR_SUCCESS &&
      needed == 4) {
    if (code == 1) return 1;
    if (code == 101) return 2;
  } else {
    CurrentUserPrinterSettings store(printer);
    DWORD value = 0;
    if (store.ReadDword(u"ManagedGrayscale", value) && (value == 1 || value == 101)) return 1;
  }
  // The lock is looked at only when grey is on, so a lock on its own still gives 0.
  if (!Is(printer, u"DMCDriverData\\Printing\\OptItems", u"PrintColorAsGray", u"TRUE")) return 0;
  return Is(printer, u"DMCLockData\\Printing", u"PrintColorAsGray", u"Lock") ? 2 : 1;
}

// Returns 1 for duplex locked off and 2 for locked on. Without the lock the setting itself is not
// read.
int GetLockedDuplexSetting(HANDLE printer) {
  if (!printer || !Is(printer, u"DMCLockData\\Printing", u"Duplex", u"Lock")) return 0;
  std::u16string value;
  if (!ReadText(printer, u"DMCDriverData\\Printing\\DevModeItems", u"Duplex", value)) return 0;
  if (platform::EqualsNoCase(value, u"FALSE")) return 1;
  if (platform::EqualsNoCase(value, u"TRUE")) return 2;
  return 0;
}

bool ReadPrintStaplingSupported(HANDLE printer, DWORD* value) {
  if (!printer || !value) return false;
  BYTE data[4] = {};
  DWORD type = 0, need = 0;
  if (GetPrinterDataExW(printer, u"PrinterDriverData", kPrintStaplingSupportedValue, &type, data, sizeof data,
                        &need) != ERROR_SUCCESS)
    return false;
  // The value may be stored as one byte or as four; other lengths are refused and leave the
  // caller's value untouched.
  if (need == 1) *value = data[0];
  else if (need == 4) *value = DwordAt(data);
  else return false;
  return true;
}
