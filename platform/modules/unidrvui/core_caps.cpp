// The generic driver core's own DeviceCapabilities answers: what the DEVMODE
// it builds says of itself, the copy range of its copies item, its font
// handling, the driver's dependent files and the paper extents of the
// description file. Applications ask these first; the plug-in sees the
// answer and may replace it as for every other capability.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gpd_devcaps.h"
#include "ui_core.h"

namespace unidrvui {
namespace {

constexpr DWORD kUnanswered = 0xFFFFFFFFu;
constexpr size_t kFileNameChars = 64;  // one entry of DC_FILEDEPENDENCIES

// The dependent files of the queue's driver, by file name, in the order the
// driver lists them.
std::vector<std::u16string> DependentFiles(HANDLE printer) {
  std::vector<std::u16string> files;
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  if (!needed) return files;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 3, buffer.data(), needed, &needed)) return files;
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  for (const WCHAR* p = info->pDependentFiles; p && *p; p += std::char_traits<char16_t>::length(p) + 1) {
    std::u16string file(p);
    const size_t slash = file.find_last_of(u"\\/");
    if (slash != std::u16string::npos) file.erase(0, slash + 1);
    if (!file.empty()) files.push_back(file);
  }
  return files;
}

// The smallest or largest paper of the description, width in the low word
// and length in the high word, tenths of a millimetre.
DWORD PaperExtent(const platform::GpdFile& gpd, bool largest) {
  const DWORD count = platform::GpdDeviceCapabilities(gpd, DC_PAPERSIZE, nullptr);
  if (count == kUnanswered || count == 0) return kUnanswered;
  std::vector<POINT> sizes(count);
  platform::GpdDeviceCapabilities(gpd, DC_PAPERSIZE, sizes.data());
  LONG width = sizes[0].x, length = sizes[0].y;
  for (const POINT& p : sizes) {
    width = largest ? std::max(width, p.x) : std::min(width, p.x);
    length = largest ? std::max(length, p.y) : std::min(length, p.y);
  }
  auto word = [](LONG v) { return DWORD(std::clamp<LONG>(v, 0, 0x7FFF)); };
  return word(width) | (word(length) << 16);
}

}  // namespace

DWORD CoreDeviceCapabilities(UiCore& core, WORD capability, void* output) {
  switch (capability) {
    case DC_FIELDS:
    case DC_SIZE:
    case DC_EXTRA:
    case DC_VERSION:
    case DC_DRIVER: {
      const std::vector<BYTE> bytes = core.DefaultDevmode();
      if (bytes.size() < sizeof(DEVMODEW)) return kUnanswered;
      DEVMODEW dm;
      std::memcpy(&dm, bytes.data(), sizeof dm);
      if (capability == DC_FIELDS) return dm.dmFields;
      if (capability == DC_SIZE) return dm.dmSize;
      if (capability == DC_EXTRA) return dm.dmDriverExtra;
      if (capability == DC_VERSION) return dm.dmSpecVersion;
      return dm.dmDriverVersion;
    }
    case DC_COPIES:
      // The copies item's range (the core copies pages itself when the
      // device cannot).
      return DWORD(kMaxCopies);
    case DC_TRUETYPE:
      // TrueType text is printed as graphics or downloaded as soft fonts.
      return DCTT_BITMAP | DCTT_DOWNLOAD;
    case DC_FILEDEPENDENCIES: {
      const std::vector<std::u16string> files = DependentFiles(core.printer());
      for (size_t i = 0; output && i < files.size(); ++i) {
        auto* slot = static_cast<WCHAR*>(output) + i * kFileNameChars;
        std::memset(slot, 0, kFileNameChars * sizeof(WCHAR));
        const size_t n = std::min(files[i].size(), kFileNameChars - 1);
        std::memcpy(slot, files[i].data(), n * sizeof(WCHAR));
      }
      return DWORD(files.size());
    }
    case DC_MINEXTENT:
    case DC_MAXEXTENT:
      return PaperExtent(core.gpd(), capability == DC_MAXEXTENT);
    default:
      return kUnanswered;
  }
}

}  // namespace unidrvui
