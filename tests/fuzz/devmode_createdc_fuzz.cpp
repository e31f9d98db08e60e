// An application's DEVMODE, public part and private area, handed to CreateDC
// for a queue of the driver: the render core builds the job's DEVMODE from it
// and lets the render plug-in merge the private area.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fuzz_fixture.h"
#include "win32/devmode.h"
#include "win32/gdi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<BYTE> bytes(data, data + size);
  if (bytes.size() < sizeof(DEVMODEW)) bytes.resize(sizeof(DEVMODEW), 0);
  auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
  // The caller's side of the contract: the buffer holds what the DEVMODE says.
  if (dm->dmSize < sizeof(DEVMODEW) || dm->dmSize > bytes.size()) dm->dmSize = sizeof(DEVMODEW);
  dm->dmDriverExtra = static_cast<WORD>(std::min<size_t>(bytes.size() - dm->dmSize, 0xFFFF));
  bytes.resize(dm->dmSize + dm->dmDriverExtra);
  dm = reinterpret_cast<DEVMODEW*>(bytes.data());
  HDC hdc = CreateDCW(nullptr, tovfuzz::QueueName(), nullptr, dm);
  if (hdc) {
    GetDeviceCaps(hdc, HORZRES);
    DeleteDC(hdc);
  }
  return 0;
}
