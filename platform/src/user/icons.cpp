// Icons and cursors of USER: group resources of a module (RT_GROUP_ICON,
// RT_GROUP_CURSOR) read into a colour bitmap with its alpha and a one-bit
// mask, picked by size from the group's images. System icons and cursors
// (a null module) stay handles without pixels: they are accepted everywhere
// and draw nothing.
#include <png.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "icons_internal.h"
#include "win32/user.h"

namespace platform::user {

namespace {

// Decodes one image out of a module's icon or cursor group and serves it back through a handle.
// LoadIconResource picks the image from the group directory, FromImage or FromPng turns its bytes
// into an Icon, and Keep files that in g_icons, which owns it until DestroyIconObject. GetIconInfo
// and CopyIconObject find it again through Lookup, and a handle that is not in the table gets an
// error or null. g_lock guards the table.
struct Icon {
  bool isIcon = true;
  // For an icon this is the centre of the decoded image, for a cursor the point stored in front of
  // its image data.
  DWORD hotX = 0, hotY = 0;
  LONG width = 0, height = 0;
  // Rows are not padded: pixel (x, y) starts at byte (y * width + x) * 4.
  std::vector<BYTE> bgra;  // rows from the top, premultiplied alpha
  std::vector<BYTE> mask;  // one byte a pixel, 1 where transparent
};

std::mutex g_lock;
// The key is the address of the Icon it maps to. The Icon lives on the heap, so that address holds
// while the map changes.
std::map<HICON, std::unique_ptr<Icon>> g_icons;

#pragma pack(push, 2)
struct GroupHeader {
  WORD reserved, type, count;
};
// With default packing the DWORD would pad this to 16 bytes, and entry i would no longer start 14
// * i bytes after the header.
struct GroupIconEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
struct GroupCursorEntry {
  WORD width, height, planes, bitCount;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)
static_assert(sizeof(GroupIconEntry) == 14 && sizeof(GroupCursorEntry) == 14, "group entries are 14 bytes");

// Reads the header first and the pixels second, so the size can be checked before memory is taken
// for it. The mask is made from the alpha: 1 where a pixel is wholly transparent.
bool FromPng(const BYTE* data, size_t size, Icon* icon) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return false;
  if (image.width == 0 || image.height == 0 || image.width > 1024 || image.height > 1024) {
    png_image_free(&image);
    return false;
  }
  // libpng converts whatever the stream holds to this layout, with colours not yet multiplied by
  // alpha; the loop below does that.
  image.format = PNG_FORMAT_BGRA;
  icon->width = static_cast<LONG>(image.width);
  icon->height = static_cast<LONG>(image.height);
  icon->bgra.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, icon->bgra.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  png_image_free(&image);
  icon->mask.assign(static_cast<size_t>(icon->width) * icon->height, 0);
  for (size_t i = 0; i < icon->mask.size(); ++i) {
    BYTE* p = &icon->bgra[i * 4];
    icon->mask[i] = p[3] == 0;
    // Adding 127 rounds to nearest: colour 200 at alpha 128 gives (25600 + 127) / 255 = 100.
    for (int k = 0; k < 3; ++k) p[k] = static_cast<BYTE>((p[k] * p[3] + 127) / 255);
  }
  return true;
}

// An icon image: a DIB whose height counts both masks (colour, then AND),
// or a PNG stream.
bool FromImage(const BYTE* data, size_t size, Icon* icon) {
  if (size >= 8 && std::memcmp(data, "\x89PNG", 4) == 0) return FromPng(data, size, icon);
  if (size < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER h;
  // Copied out because resource bytes need not be aligned for the structure.
  std::memcpy(&h, data, sizeof h);
  const int bpp = h.biBitCount;
  // The height limit is twice the width limit because biHeight counts the colour rows and the mask
  // rows together. Only positive heights pass, so the rows are known to run from the bottom up.
  if (h.biSize < sizeof h || h.biSize > size || h.biWidth <= 0 || h.biWidth > 1024 || h.biHeight <= 0 ||
      h.biHeight > 2048 || h.biCompression != BI_RGB || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32))
    return false;
  const LONG w = h.biWidth, hgt = h.biHeight / 2;
  if (hgt <= 0) return false;
  // A biClrUsed of 0 means a full palette, 16 colours at 4 bits; a larger count than the depth
  // allows is cut to that.
  const size_t colours = bpp <= 8 ? (h.biClrUsed ? std::min<size_t>(h.biClrUsed, 1u << bpp) : (1u << bpp)) : 0;
  const size_t paletteAt = h.biSize, bitsAt = paletteAt + colours * 4;
  // Rows are padded to 32 bits: 17 pixels at 24 bits are 408 bits, which take 13 words or 52
  // bytes.
  const size_t stride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
  const size_t maskStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
  // The colour rows must be complete, since the loop reads them unchecked. The AND mask may be
  // missing, and then every mask byte stays 0.
  if (bitsAt + stride * hgt > size) return false;
  const bool hasMask = bitsAt + stride * hgt + maskStride * hgt <= size;
  icon->width = w;
  icon->height = hgt;
  icon->bgra.assign(static_cast<size_t>(w) * hgt * 4, 0);
  icon->mask.assign(static_cast<size_t>(w) * hgt, 0);
  bool anyAlpha = false;
  for (LONG y = 0; y < hgt; ++y) {
    // The file's last row is the top one, so y = 0 reads row hgt - 1.
    const BYTE* row = data + bitsAt + stride * static_cast<size_t>(hgt - 1 - y);
    const BYTE* maskRow = data + bitsAt + stride * hgt + maskStride * static_cast<size_t>(hgt - 1 - y);
    for (LONG x = 0; x < w; ++x) {
      BYTE* o = &icon->bgra[(static_cast<size_t>(y) * w + x) * 4];
      const BYTE* p;
      if (bpp >= 24) {
        p = row + x * (bpp / 8);
      } else {
        const size_t bit = static_cast<size_t>(x) * bpp;
        // The leftmost pixel sits in the high bits: at 4 bits, x = 2 shifts byte 1 by 4 and x = 3
        // shifts it by 0.
        const unsigned index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        // An index past the palette leaves the pixel black.
        p = index < colours ? data + paletteAt + index * 4 : nullptr;
      }
      if (p) o[0] = p[0], o[1] = p[1], o[2] = p[2];
      o[3] = bpp == 32 ? p[3] : 255;
      if (bpp == 32 && p[3]) anyAlpha = true;
      if (hasMask) icon->mask[static_cast<size_t>(y) * w + x] = (maskRow[x / 8] >> (7 - x % 8)) & 1;
    }
  }
  // Without an alpha channel of its own the mask says what shows.
  for (size_t i = 0; i < icon->mask.size(); ++i) {
    BYTE* o = &icon->bgra[i * 4];
    // A 32-bit image whose alpha is zero throughout counts as having none, or it would vanish.
    // Alpha must be settled here before the colours are multiplied by it.
    if (!anyAlpha) o[3] = icon->mask[i] ? 0 : 255;
    for (int k = 0; k < 3; ++k) o[k] = static_cast<BYTE>((o[k] * o[3] + 127) / 255);
  }
  return true;
}

// Takes ownership and returns the handle. The address is read before the move empties the pointer.
HICON Keep(std::unique_ptr<Icon> icon) {
  // The handle is the object's address; only handles in the table are ours.
  HICON h = reinterpret_cast<HICON>(icon.get());
  std::lock_guard<std::mutex> lock(g_lock);
  g_icons[h] = std::move(icon);
  return h;
}

// The pointer is borrowed from the table and lasts only until the handle is destroyed.
const Icon* Lookup(HICON h) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = g_icons.find(h);
  return it == g_icons.end() ? nullptr : it->second.get();
}

// Makes a new GDI bitmap on each call, which the caller owns.
HBITMAP MakeBitmap(const Icon& icon, bool mask) {
  if (mask) {
    // One bit a pixel, rows padded to 16 bits, set where the icon is clear.
    const size_t stride = ((static_cast<size_t>(icon.width) + 15) / 16) * 2;
    std::vector<BYTE> bits(stride * icon.height, 0);
    // The leftmost pixel is the high bit: x = 10 sets 0x20 in byte 1 of its row.
    for (LONG y = 0; y < icon.height; ++y)
      for (LONG x = 0; x < icon.width; ++x)
        if (icon.mask[static_cast<size_t>(y) * icon.width + x]) bits[stride * y + x / 8] |= 0x80 >> (x % 8);
    return CreateBitmap(icon.width, icon.height, 1, 1, bits.data());
  }
  BITMAPINFO bmi{};
  // The negative height asks for rows from the top, the order of bgra. At 32 bits rows have no
  // padding, so one copy fills the bitmap.
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), icon.width, -icon.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP b = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (b && bits) std::memcpy(bits, icon.bgra.data(), icon.bgra.size());
  return b;
}

}  // namespace

// Goes through two resources: the group, which only lists images, and then the chosen image by its
// id. A failure at either step returns null with nothing stored.
HICON LoadIconResource(HINSTANCE instance, LPCWSTR name, bool isIcon, int cx, int cy) {
  if (!instance || !name) return nullptr;
  HRSRC group = FindResourceW(instance, name, isIcon ? RT_GROUP_ICON : RT_GROUP_CURSOR);
  if (!group) return nullptr;
  const BYTE* g = static_cast<const BYTE*>(LockResource(LoadResource(instance, group)));
  const DWORD size = SizeofResource(instance, group);
  GroupHeader head{};
  if (!g || size < sizeof head) return nullptr;
  std::memcpy(&head, g, sizeof head);
  // The whole directory must fit before the loop reads it: 3 entries need 6 + 42 = 48 bytes.
  if (head.type != (isIcon ? 1 : 2) || head.count == 0 || size < sizeof head + head.count * 14u) return nullptr;
  // The image nearest the size asked for (32 pixels by default), the
  // deeper one between equals.
  const int want = cx > 0 ? cx : 32;
  int best = -1, bestDistance = 1 << 30, bestDepth = 0;
  WORD bestId = 0;
  for (int i = 0; i < head.count; ++i) {
    int w, depth;
    WORD id;
    if (isIcon) {
      GroupIconEntry e;
      std::memcpy(&e, g + sizeof head + 14 * i, 14);
      // A width byte cannot hold 256, so 0 stands for it.
      w = e.width ? e.width : 256, depth = e.bitCount, id = e.id;
    } else {
      GroupCursorEntry e;
      std::memcpy(&e, g + sizeof head + 14 * i, 14);
      w = e.width, depth = e.bitCount, id = e.id;
    }
    const int distance = std::abs(w - want);
    // For 24 pixels, widths 16 and 32 are both 8 away and the deeper wins; if the depths match
    // too, the earlier entry stays.
    if (distance < bestDistance || (distance == bestDistance && depth > bestDepth)) {
      best = i, bestDistance = distance, bestDepth = depth, bestId = id;
    }
  }
  (void)cy;
  if (best < 0) return nullptr;
  HRSRC image = FindResourceW(instance, MAKEINTRESOURCEW(bestId), isIcon ? RT_ICON : RT_CURSOR);
  if (!image) return nullptr;
  const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(instance, image)));
  size_t length = SizeofResource(instance, image);
  if (!data) return nullptr;
  auto icon = std::make_unique<Icon>();
  icon->isIcon = isIcon;
  if (!isIcon) {
    // A cursor's image starts with its hotspot.
    if (length < 4) return nullptr;
    WORD hot[2];
    std::memcpy(hot, data, sizeof hot);
    icon->hotX = hot[0], icon->hotY = hot[1];
    // FromImage expects the image header at the start, so the hotspot is stepped over.
    data += 4, length -= 4;
  }
  if (!FromImage(data, length, icon.get())) return nullptr;
  // The size is known only once the image is decoded.
  if (isIcon) icon->hotX = icon->width / 2, icon->hotY = icon->height / 2;
  return Keep(std::move(icon));
}

bool DestroyIconObject(HICON icon) {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_icons.erase(icon) != 0;
}

// The copy has its own pixels and handle, so each of the two is destroyed separately.
HICON CopyIconObject(HICON icon, int cx, int cy) {
  const Icon* source = Lookup(icon);
  if (!source) return nullptr;
  auto copy = std::make_unique<Icon>();
  {
    std::lock_guard<std::mutex> lock(g_lock);
    *copy = *source;
  }
  const LONG w = cx > 0 ? cx : copy->width, h = cy > 0 ? cy : copy->height;
  if (w != copy->width || h != copy->height) {
    // Resized by nearest pixel.
    Icon sized = *copy;
    sized.width = w, sized.height = h;
    sized.bgra.assign(static_cast<size_t>(w) * h * 4, 0);
    sized.mask.assign(static_cast<size_t>(w) * h, 0);
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) {
        // Division rounds down, so the source stays in range: from 16 to 32 pixels, x = 31 reads
        // column 15.
        const LONG sx = x * copy->width / w, sy = y * copy->height / h;
        std::memcpy(&sized.bgra[(static_cast<size_t>(y) * w + x) * 4],
                    &copy->bgra[(static_cast<size_t>(sy) * copy->width + sx) * 4], 4);
        sized.mask[static_cast<size_t>(y) * w + x] = copy->mask[static_cast<size_t>(sy) * copy->width + sx];
      }
    *copy = std::move(sized);
  }
  return Keep(std::move(copy));
}

}  // namespace platform::user

using namespace platform::user;

WINBASEAPI BOOL WINAPI GetIconInfo(HICON icon, PICONINFO info) {
  if (!icon || !info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *info = ICONINFO{TRUE, 0, 0, nullptr, nullptr};
  // Handles without pixels are not in the table and end in the error below.
  const Icon* i = Lookup(icon);
  if (!i) {
    SetLastError(ERROR_INVALID_ICON_HANDLE);
    return FALSE;
  }
  info->fIcon = i->isIcon;
  info->xHotspot = i->hotX;
  info->yHotspot = i->hotY;
  // Both bitmaps are new, and the caller must delete them.
  info->hbmMask = MakeBitmap(*i, true);
  info->hbmColor = MakeBitmap(*i, false);
  return TRUE;
}
