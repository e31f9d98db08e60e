#include "emf_spool_feed.h"

#include <vector>

#include "platform/emf_spool.h"
#include "win32/gdi.h"

namespace tovfuzz {

namespace {

// A small raster target: pages play 1:1 (most of a page then falls outside
// it) and scaled into a box, so both the clipped and the placed paths run.
class Target {
 public:
  Target() {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 96;
    bi.bmiHeader.biHeight = -64;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
  }
  ~Target() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  void Play(const BYTE* page, size_t size) {
    const RECT box{8, 4, 88, 60};
    platform::emf::PlayMetafile(dc_, page, size, nullptr);
    platform::emf::PlayMetafile(dc_, page, size, &box, &box);
  }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

}  // namespace

void FeedSpoolBytes(const uint8_t* data, size_t size) {
  const platform::emf::SpoolLimits limits;
  Target target;
  DWORD error = 0;
  auto file = platform::emf::SpoolFile::Parse(std::vector<BYTE>(data, data + size), limits, &error);
  if (file) {
    for (size_t p = 0; p < file->PageCount(); ++p) target.Play(file->PageData(p), file->PageSize(p));
    for (size_t p = 0; p < file->PageCount(); ++p) file->DevmodeForPage(p);
  }
  // The same bytes as one page: a copy of exactly their size, so a read
  // past the end is caught.
  std::vector<BYTE> page(data, data + size);
  target.Play(page.data(), page.size());
}

}  // namespace tovfuzz
