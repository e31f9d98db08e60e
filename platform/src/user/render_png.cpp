// Windows rendered for a person: the window and its children painted with
// the standard controls drawn as wireframes, composed into one picture
// under a caption band with the window's title, and written as a PNG file.
// The pictures are for looking at; tests probe pixels, never compare files.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

#include "../gdi/gdi_internal.h"
#include "paint_internal.h"
#include "platform/text.h"
#include "platform/ui_render.h"
#include "platform/unidrv_host.h"
#include "user_internal.h"
#include "win32/commctrl.h"

namespace platform::ui {

namespace {

constexpr LONG kCaption = 20;

std::mutex g_lock;
std::filesystem::path g_directory;
std::map<HWND, int> g_numbers;
int g_next = 1;

// Paints the window and its visible children, parents before children.
void PaintAll(HWND hwnd, bool root) {
  if (!root && !(GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE)) return;
  platform::user::PaintNow(hwnd);
  std::vector<HWND> kids;
  for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) kids.push_back(c);
  for (HWND c : kids) PaintAll(c, false);
}

// The rows of a closed drop-down combo box a person sees: its field. The
// area the list drops into shows what lies behind it, whichever control
// was made first.
LONG ShownHeight(HWND hwnd, LONG height) {
  char16_t name[16] = {};
  GetClassNameW(hwnd, name, 16);
  // A ComboBoxEx frame shows as much as the combo box inside it.
  if (platform::EqualsNoCase(name, u"ComboBoxEx32"))
    if (HWND inner = reinterpret_cast<HWND>(SendMessageW(hwnd, CBEM_GETCOMBOCONTROL, 0, 0)))
      return ShownHeight(inner, height);
  if (!platform::EqualsNoCase(name, u"ComboBox") || (GetWindowLongW(hwnd, GWL_STYLE) & 3) == CBS_SIMPLE ||
      SendMessageW(hwnd, CB_GETDROPPEDSTATE, 0, 0))
    return height;
  // The field's height as the combo box draws it.
  const LRESULT field = SendMessageW(hwnd, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
  return std::min<LONG>(height, static_cast<LONG>(std::max<LRESULT>(field, 14)) + 6);
}

// Copies the window's surface and those of its visible children onto the
// picture at their places, in their order: a control made later lands over
// one made before it (the group box under its buttons), as a person sees
// the dialog.
void Compose(HWND root, HWND hwnd, HDC target, LONG top) {
  if (hwnd != root && !(GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE)) return;
  POINT at{0, 0};
  if (hwnd != root) MapWindowPoints(hwnd, root, &at, 1);
  RECT client{};
  GetClientRect(hwnd, &client);
  if (hwnd != root) client.bottom = ShownHeight(hwnd, client.bottom);
  // A picture static without a picture paints nothing: what its parent drew
  // there shows through it.
  char16_t name[16] = {};
  GetClassNameW(hwnd, name, 16);
  const bool seeThrough = hwnd != root && platform::EqualsNoCase(name, u"Static") &&
                          (GetWindowLongW(hwnd, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP &&
                          !SendMessageW(hwnd, STM_GETIMAGE, IMAGE_BITMAP, 0);
  // A group box draws only its frame and its label: the inside shows what
  // its parent drew there.
  const bool groupBox = hwnd != root && platform::EqualsNoCase(name, u"Button") &&
                        (GetWindowLongW(hwnd, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
  HDC src = seeThrough ? nullptr : platform::user::WindowDC(hwnd);
  if (src && groupBox) {
    const LONG band = std::min<LONG>(client.bottom, 20), edge = std::min<LONG>(client.right, 2);
    BitBlt(target, at.x, at.y + top, client.right, band, src, 0, 0, SRCCOPY);
    BitBlt(target, at.x, at.y + top, edge, client.bottom, src, 0, 0, SRCCOPY);
    BitBlt(target, at.x + client.right - edge, at.y + top, edge, client.bottom, src, client.right - edge, 0, SRCCOPY);
    BitBlt(target, at.x, at.y + top + client.bottom - edge, client.right, edge, src, 0, client.bottom - edge, SRCCOPY);
    DeleteDC(src);
  } else if (src) {
    BitBlt(target, at.x, at.y + top, client.right, client.bottom, src, 0, 0, SRCCOPY);
    DeleteDC(src);
  }
  std::vector<HWND> kids;
  for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) kids.push_back(c);
  for (HWND c : kids) Compose(root, c, target, top);
}

std::string FileName(int number, HWND hwnd, const char* moment) {
  char16_t title[128] = {};
  GetWindowTextW(hwnd, title, 128);
  std::string name;
  for (char c : platform::ToUtf8(title)) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') name += c;
    else if (c == ' ' && !name.empty() && name.back() != '_') name += '_';
    if (name.size() >= 40) break;
  }
  if (name.empty()) name = "window";
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%02d-", number);
  return prefix + name + "-" + moment + ".png";
}

}  // namespace

bool RenderToPng(HWND hwnd, const std::filesystem::path& file) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  const bool rendering = ControlRendering();
  SetControlRendering(true);
  PaintAll(hwnd, true);
  SetControlRendering(rendering);

  RECT client{};
  GetClientRect(hwnd, &client);
  const LONG w = std::max<LONG>(1, client.right), h = std::max<LONG>(1, client.bottom) + kCaption;
  auto picture = platform::gdi::NewBitmap(w, h, 32, true, 0xFF);
  HDC dc = platform::gdi::CreateSurfaceDC(picture, false);
  if (!dc) return false;
  // The caption band: the title on the frame colour.
  RECT band{0, 0, w, kCaption};
  FillRect(dc, &band, GetSysColorBrush(COLOR_3DSHADOW));
  char16_t title[256] = {};
  GetWindowTextW(hwnd, title, 256);
  RECT titleRect{4, 0, w - 4, kCaption};
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  DrawTextW(dc, title, -1, &titleRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(dc, oldFont);
  Compose(hwnd, hwnd, dc, kCaption);
  DeleteDC(dc);

  platform::RasterPage page;
  page.width = w;
  page.height = h;
  page.stride = ((w * 3) + 3) & ~3;
  page.bits.assign(static_cast<size_t>(page.stride) * h, 0);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) std::memcpy(&page.bits[static_cast<size_t>(y) * page.stride + x * 3], picture->Pixel(x, y), 3);
  const std::vector<BYTE> png = platform::EncodeRasterPng(page, 96);
  if (png.empty()) return false;
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  // Written beside the target and moved over it, so no half-written picture
  // is left behind.
  const std::filesystem::path part = file.string() + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!out) {
      out.close();
      std::filesystem::remove(part, ec);
      return false;
    }
  }
  std::filesystem::rename(part, file, ec);
  if (ec) std::filesystem::remove(part, ec);
  return !ec;
}

void SetModalSnapshotDirectory(const std::filesystem::path& dir) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_directory = dir;
}

void ModalSnapshot(HWND dialog, const char* moment) {
  std::filesystem::path file;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_directory.empty() || !dialog || !moment) return;
    auto it = g_numbers.find(dialog);
    // Handles are used again after a window goes; the "idle" picture starts
    // a new number.
    if (it == g_numbers.end() || std::string(moment) == "idle") it = g_numbers.insert_or_assign(dialog, g_next++).first;
    file = g_directory / FileName(it->second, dialog, moment);
    if (std::string(moment) == "end") g_numbers.erase(dialog);
  }
  RenderToPng(dialog, file);
}

}  // namespace platform::ui

namespace platform::user {

bool Pictured() {
  {
    std::lock_guard<std::mutex> lock(platform::ui::g_lock);
    if (!platform::ui::g_directory.empty()) return true;
  }
  return platform::ui::ControlRendering();
}

}  // namespace platform::user
