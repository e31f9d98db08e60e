// Devmodes as the driver's callers hand them to tovcfg: the 220-byte public
// part, some driver bytes of the real module and, at the end of the driver
// extra, the 5096-byte private area packed from a settings block the test
// fills.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "settings/devmode/devmode_zlib.h"
#include "settings/devmode/private_devmode.h"
#include "win32/devmode.h"
#include "win32/spooler.h"

namespace cfgtest {

// Driver bytes of the real module in front of the private area.
inline constexpr WORD kCoreExtra = 64;

class DevModeImage {
 public:
  // The settings block starts from the layout's defaults; `edit` changes it
  // before it is packed. Without a private area when `withPrivate` is false.
  explicit DevModeImage(const std::function<void(JXBlock&)>& edit = {}, bool withPrivate = true) {
    const WORD extra = withPrivate ? WORD(kCoreExtra + kJXStoredSize) : kCoreExtra;
    bytes_.assign(sizeof(DEVMODEW) + extra, 0);
    DEVMODEW* dm = get();
    std::memcpy(dm->dmDeviceName, u"Office", 14);
    dm->dmSpecVersion = 0x401;
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = extra;
    dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE;
    dm->dmOrientation = DMORIENT_PORTRAIT;
    dm->dmPaperSize = DMPAPER_LETTER;
    dm->dmPaperLength = 2794;
    dm->dmPaperWidth = 2159;
    dm->dmCopies = 1;
    for (WORD i = 0; i < kCoreExtra; ++i) bytes_[sizeof(DEVMODEW) + i] = BYTE(0x40 + i);
    if (!withPrivate) return;
    JXPrivateDevMode block;
    JXDefaultsContext context;
    context.userName = u"tovuser";
    block.FillDefaults(JXPublicDevMode::FromDevMode(*dm), context);
    JXBlock view = block.View();
    // Paper ids met so far: above every one the tests use, so a call that
    // meets a paper leaves the block as it was.
    view.SetI16(10326, 1000);
    if (edit) edit(view);
    DevModeZLIB zlib;
    EXPECT_EQ(zlib.PackTo(area(), block.Data()), 1);
  }

  DEVMODEW* get() { return reinterpret_cast<DEVMODEW*>(bytes_.data()); }
  std::vector<BYTE>& bytes() { return bytes_; }
  BYTE* area() { return bytes_.data() + bytes_.size() - kJXStoredSize; }

  // The settings block the private area holds now.
  std::vector<BYTE> Block() {
    DevModeZLIB zlib;
    int ok = 0;
    DWORD size = 0;
    BYTE* block = zlib.UnpackPrivateDevMode(area(), &ok, &size, kJXStoredSize);
    if (!block || !ok) return {};
    return std::vector<BYTE>(block, block + size);
  }

 private:
  std::vector<BYTE> bytes_;
};

}  // namespace cfgtest
