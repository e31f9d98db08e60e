// Shared pieces of the image-path tests: a device object whose spool writes
// and driver settings the test controls, a render PDEV around it, and
// surfaces of known pixels.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pclxl_test_support.h"
#include "render/image/huelight.h"
#include "render/job/render_pdev.h"
#include "render/image/surface_manager.h"
#include "win32/unidrv.h"

namespace blittest {

// A device object of one job: what it spooled and the GPD options it answers.
struct Device {
  DEVOBJ devobj{};
  DRVPROCS procs{};
  std::vector<uint8_t> spooled;
  std::map<std::string, std::string> options;
  std::unique_ptr<RenderPDEV> pdev;

  explicit Device(bool withPdev = true) {
    procs.DrvWriteSpoolBuf = &Write;
    procs.DrvGetDriverSetting = &Setting;
    devobj.dwSize = sizeof devobj;
    devobj.pDrvProcs = &procs;
    devobj.hEngine = reinterpret_cast<HANDLE>(this);
    if (withPdev) {
      pdev = std::make_unique<RenderPDEV>();
      pdev->signature = kRenderPdevSignature;
      pdev->settings = pdev->settingsCopy;
      pdev->huelight = new CHuelightPCL6(true);
      pdev->resolution = 600;
      devobj.pdevOEM = pdev.get();
    }
  }
  ~Device() {
    if (pdev) delete pdev->huelight;
  }
  PDEVOBJ pdevobj() { return &devobj; }

  static Device* Of(PDEVOBJ p) { return reinterpret_cast<Device*>(p->hEngine); }
  static DWORD Write(PDEVOBJ p, PVOID buffer, DWORD size) {
    auto* b = static_cast<const uint8_t*>(buffer);
    Of(p)->spooled.insert(Of(p)->spooled.end(), b, b + size);
    return size;
  }
  static BOOL Setting(PVOID obj, PCSTR feature, PVOID out, DWORD size, PDWORD needed, PDWORD options) {
    Device* d = Of(static_cast<PDEVOBJ>(obj));
    auto it = d->options.find(feature);
    if (it == d->options.end() || it->second.size() + 1 > size) return FALSE;
    std::memcpy(out, it->second.c_str(), it->second.size() + 1);
    if (needed) *needed = static_cast<DWORD>(it->second.size() + 1);
    if (options) *options = 1;
    return TRUE;
  }
};

// A surface of the format with every row's bytes given (picture order, top
// row first); rows are padded as the engine pads them.
inline SURFOBJ* Surface(ULONG format, LONG width, LONG height, const std::vector<uint8_t>& pixels,
                        bool topDown = false) {
  SURFOBJ* s = CreateBitmapSurface(format, topDown, nullptr, width, height, nullptr, 0);
  if (!s) return nullptr;
  const size_t rowBytes = pixels.size() / static_cast<size_t>(height);
  if (rowBytes > static_cast<size_t>(RowBytes(s))) {  // rows longer than the surface's
    DeleteBitmapSurface(&s);
    return nullptr;
  }
  for (LONG y = 0; y < height; ++y)
    std::memcpy(static_cast<uint8_t*>(s->pvScan0) + static_cast<ptrdiff_t>(y) * s->lDelta, &pixels[y * rowBytes],
                rowBytes);
  return s;
}

// A compressed stream (format 9 or 10) drawn at width x height.
inline SURFOBJ* Stream(ULONG format, LONG width, LONG height, const std::vector<uint8_t>& bytes) {
  BYTE* copy = new BYTE[bytes.size()];
  std::memcpy(copy, bytes.data(), bytes.size());
  SURFOBJ* s = CreateBitmapSurface(format, TRUE, copy, width, height, nullptr, 0);
  if (s) s->cjBits = static_cast<ULONG>(bytes.size());
  return s;
}

struct SurfaceDeleter {
  void operator()(SURFOBJ* s) const { DeleteBitmapSurface(&s); }
};
using SurfacePtr = std::unique_ptr<SURFOBJ, SurfaceDeleter>;

inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

}  // namespace blittest
