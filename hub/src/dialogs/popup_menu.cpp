// The pop-up menus of the hub's dialogs: a menu of the resource module
// whose first sub-menu is shown, with its "RCLID_" texts localised.
#include "hub/printing_extension.h"
#include "hub/quessa_dialog.h"
#include "hub/resource_loader.h"

namespace QPrint {

PopupMenu::~PopupMenu() { Unload(); }

void PopupMenu::Unload() {
  if (m_menu) DestroyMenu(m_menu);
  m_menu = nullptr;
}

bool PopupMenu::Load() {
  if (m_menu) return true;
  hub::ExtensionRef ext(nullptr);
  ResourceLoader fallback;
  const ResourceLoader* loader = hub::DialogResourceLoader(ext.get(), nullptr, &fallback);
  if (!loader || !loader->module()) return false;
  m_menu = LoadMenuW(loader->module(), MAKEINTRESOURCEW(m_id));
  if (!m_menu) return false;
  HMENU popup = GetSubMenu(m_menu, 0);
  if (!popup) return true;
  for (int pos = GetMenuItemCount(popup) - 1; pos >= 0; --pos) {
    char16_t text[257] = {};
    int n = GetMenuStringW(popup, static_cast<UINT>(pos), text, 257, MF_BYPOSITION);
    if (n <= 0) continue;
    bool found = false;
    // Replaced only when the string exists.
    std::u16string s = hub::LocalizedText(std::u16string(text, n), loader, &found, true);
    if (!found || s == std::u16string(text, n)) continue;
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    info.dwTypeData = s.data();
    SetMenuItemInfoW(popup, static_cast<UINT>(pos), TRUE, &info);
  }
  return true;
}

HMENU PopupMenu::Popup() {
  if (!Load()) return nullptr;
  return GetSubMenu(m_menu, 0);
}

bool PopupMenu::EnableItem(UINT command, bool enable) {
  HMENU popup = Popup();
  if (!popup) return false;
  return EnableMenuItem(popup, command, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED)) != -1;
}

bool PopupMenu::InsertSubmenuItem(UINT position, const char16_t* text, UINT command) {
  HMENU popup = Popup();
  if (!popup || !text) return false;
  HMENU sub = GetSubMenu(popup, static_cast<int>(position));
  if (!sub) return false;
  std::u16string label(text);
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STRING | MIIM_ID | MIIM_FTYPE;
  info.fType = MFT_STRING;
  info.wID = command;
  info.dwTypeData = label.data();
  return InsertMenuItemW(sub, static_cast<UINT>(GetMenuItemCount(sub)), TRUE, &info) != FALSE;
}

}  // namespace QPrint
