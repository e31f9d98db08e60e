// `tovhost ui dialog tovpages 1042 --png FILE` pictures the tab-sheets
// template as the module holds it: the picture has the dialog's client size
// under the caption band, and the preview area (a white owner-drawn field)
// is where the window puts it.
#include <gtest/gtest.h>

#include <string>

#include "png_reader.h"
#include "test_root.h"
#include "win32/windows.h"

namespace ui_dialog_host_test {

INT_PTR CALLBACK Plain(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

TEST(UiDialogHost, PicturesTheTabSheetsTemplate) {
  tovtest::TempRoot root;
  // Where the template puts the window and its preview in this process.
  HMODULE module = LoadLibraryExW(u"tovpages.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(1042), nullptr, Plain, 0);
  ASSERT_NE(dialog, nullptr);
  // The picture is the client area under the renderer's 20-pixel caption band.
  constexpr int kBand = 20;
  RECT client{}, preview{};
  GetClientRect(dialog, &client);
  GetWindowRect(GetDlgItem(dialog, 1062), &preview);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&preview), 2);
  DestroyWindow(dialog);
  FreeLibrary(module);
  const int width = client.right, height = client.bottom + kBand;
  const int x = (preview.left + preview.right) / 2, y = (preview.top + preview.bottom) / 2 + kBand;
  ASSERT_GT(x, width / 2) << "the preview sits on the right of the left-to-right layout";

  const std::string png = root.path() + "/tabs.png";
  ASSERT_EQ(tovtest::RunShell("ASAN_OPTIONS=detect_leaks=0 '" + std::string(TOV_OUTPUT_DIR) + "/tovhost' --root '" +
                              root.path() + "' ui dialog tovpages 1042 --png '" + png + "' >/dev/null"),
            0);
  tovtest::Png picture;
  ASSERT_TRUE(tovtest::ReadPng(png, &picture));
  EXPECT_EQ(picture.width, width);
  EXPECT_EQ(picture.height, height);
  EXPECT_EQ(picture.At(x, y), RGB(255, 255, 255)) << "the preview area";
  EXPECT_NE(picture.At(width - 1 - x, y), RGB(255, 255, 255)) << "the dialog's face where a mirror would put it";
}

}  // namespace ui_dialog_host_test
