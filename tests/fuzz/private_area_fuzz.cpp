// The private settings area as an application or a stored DEVMODE hands it
// in: unpacked at its own length, then merged and converted over the queue's
// defaults as the plug-in does with the bytes the render core gives it.
#include <cstring>
#include <vector>

#include "fuzz_fixture.h"
#include "settings/devmode/devmode_zlib.h"
#include "settings/devmode/oem_devmode.h"
#include "settings/devmode/private_devmode.h"
#include "win32/devmode.h"
#include "win32/unidrv.h"

namespace {
int g_module;  // stands for the plug-in's module handle
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Unpacking reads the bytes given, however few.
  std::vector<BYTE> copy(data, data + size);
  {
    DevModeZLIB zlib;
    int ok = 0;
    DWORD expanded = 0;
    zlib.UnpackPrivateDevMode(copy.empty() ? nullptr : copy.data(), &ok, &expanded, copy.size());
  }
  // The merge is given a whole area, as the render core gives it.
  std::vector<BYTE> in(kJXStoredSize, 0), out(kJXStoredSize, 0);
  std::memcpy(in.data(), data, size < kJXStoredSize ? size : kJXStoredSize);
  DEVMODEW pubIn{}, pubOut{};
  pubIn.dmSpecVersion = DM_SPECVERSION;
  pubIn.dmSize = sizeof pubIn;
  pubIn.dmDriverExtra = static_cast<WORD>(kJXStoredSize);
  pubIn.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_PRINTQUALITY;
  pubIn.dmOrientation = DMORIENT_PORTRAIT;
  pubIn.dmPaperSize = DMPAPER_A4;
  pubIn.dmCopies = 1;
  pubIn.dmPrintQuality = 600;
  for (DWORD mode : {DWORD(OEMDM_MERGE), DWORD(OEMDM_CONVERT)}) {
    pubOut = pubIn;
    OEMDMPARAM param{};
    param.cbSize = sizeof param;
    param.hPrinter = tovfuzz::Queue();
    param.hModule = reinterpret_cast<HANDLE>(&g_module);
    param.pPublicDMIn = &pubIn;
    param.pPublicDMOut = &pubOut;
    param.pOEMDMIn = in.data();
    param.pOEMDMOut = out.data();
    param.cbBufSize = kJXStoredSize;
    HandleOemDevMode(mode, &param, FALSE);
  }
  return 0;
}
