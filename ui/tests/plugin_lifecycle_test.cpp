// The plug-in object's life: GDI+ started with the fixed input record and
// shut down with its token, the live-object count, and the tab objects.
#include <gtest/gtest.h>

#include <vector>

#include "fake_core_helper.h"

#include "ui/core/jx_print_ui.h"
#include "win32/gdiplus.h"
#include "win32/user.h"

namespace {

// The entry points are plain functions, so what they see is kept in globals. The fixture resets
// the start count and the shutdown list but not g_status, so each test sets it before it creates a
// UI object.
int g_status = 0;
int g_starts = 0;
std::vector<ULONG_PTR> g_shutdowns;
tovui::GdiplusStartupRecord g_input;

int Startup(ULONG_PTR* token, const tovui::GdiplusStartupRecord* input, void*) {
  ++g_starts;
  // The record is copied because the caller's pointer need not outlive the call.
  g_input = *input;
  *token = g_status == 0 ? 0x5150 : 0xDEAD;  // a failed start may leave anything behind
  return g_status;
}
void Shutdown(ULONG_PTR token) { g_shutdowns.push_back(token); }

// The replacements must be in place before a CJXPrintUI is constructed, since its constructor
// starts GDI+. Restoring the platform's entry points lets later tests reach the real library.
struct GdiplusHooks : ::testing::Test {
  void SetUp() override {
    g_starts = 0;
    g_shutdowns.clear();
    tovui::SetGdiplusEntryPoints({Startup, Shutdown});
  }
  void TearDown() override { tovui::SetGdiplusEntryPoints(tovui::PlatformGdiplusEntryPoints()); }
};

TEST_F(GdiplusHooks, StartedOnceAndShutDownWithItsToken) {
  g_status = 0;
  // Counts are compared with this starting value, so objects alive elsewhere do not disturb the
  // test.
  const LONG before = LiveUIObjectCount();
  {
    CJXPrintUI ui;
    EXPECT_EQ(LiveUIObjectCount(), before + 1);
    EXPECT_EQ(ui.gdiplusToken(), ULONG_PTR(0x5150));
    EXPECT_EQ(g_input.GdiplusVersion, 1u);
    EXPECT_EQ(g_input.DebugEventCallback, nullptr);
    EXPECT_EQ(g_input.SuppressBackgroundThread, FALSE);
    EXPECT_EQ(g_input.SuppressExternalCodecs, FALSE);
    EXPECT_NE(ui.devmodeHandler(), nullptr);
  }
  EXPECT_EQ(LiveUIObjectCount(), before);
  EXPECT_EQ(g_starts, 1);
  EXPECT_EQ(g_shutdowns, std::vector<ULONG_PTR>{0x5150});
}

// The failing start leaves 0xDEAD in the token. The object must report 0 instead, pass nothing to
// Shutdown, and still answer GetInfo.
TEST_F(GdiplusHooks, AFailedStartIsIgnoredAndNeverShutDown) {
  g_status = 2;
  {
    CJXPrintUI ui;
    EXPECT_EQ(ui.gdiplusToken(), ULONG_PTR(0));
    DWORD wanted = 0;
    EXPECT_EQ(ui.GetInfo(OEMGI_GETREQUESTEDHELPERINTERFACES, &wanted, sizeof wanted, nullptr), S_OK);
  }
  EXPECT_TRUE(g_shutdowns.empty());
}

// Without replaced entry points the object starts the platform's GDI+: its
// flat calls work while the object lives and its token is given back.
TEST(Gdiplus, TheObjectStartsAndStopsThePlatformsLibrary) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  Gdiplus::GpGraphics* graphics = nullptr;
  // Probes whether GDI+ is already running in the process. If it is, it keeps working after the
  // object is gone, so the final check is skipped.
  const bool startedElsewhere = GdipCreateFromHDC(dc, &graphics) == Gdiplus::Ok;
  if (graphics) GdipDeleteGraphics(graphics);
  {
    CJXPrintUI ui;
    EXPECT_NE(ui.gdiplusToken(), ULONG_PTR(0));
    // Cleared because the probe's graphics may already be deleted, and a failed create could
    // otherwise lead to a second delete.
    graphics = nullptr;
    EXPECT_EQ(GdipCreateFromHDC(dc, &graphics), Gdiplus::Ok);
    if (graphics) GdipDeleteGraphics(graphics);
  }
  if (!startedElsewhere) {
    graphics = nullptr;
    EXPECT_EQ(GdipCreateFromHDC(dc, &graphics), Gdiplus::GdiplusNotInitialized);
  }
  DeleteDC(dc);
}

}  // namespace


namespace {

// Both calls answer E_NOTIMPL until the JXFontInstaller option reads true: a missing option and
// "FALSE" refuse, while the mixed-case "True" is accepted.
TEST(FontInstaller, OfferedOnlyWhenTheDescriptionSaysSo) {
  CJXPrintUI ui;
  EXPECT_EQ(ui.FontInstallerDlgProc(nullptr, 0, 0, 0), E_NOTIMPL) << "no core helper";
  tovuitest::Options helper;
  ui.treeView().SetCoreHelper(&helper);
  EXPECT_EQ(ui.FontInstallerDlgProc(nullptr, 0, 0, 0), E_NOTIMPL);
  EXPECT_EQ(ui.UpdateExternalFonts(nullptr, nullptr, nullptr), E_NOTIMPL);
  helper.options[u"JXFontInstaller"] = u"FALSE";
  EXPECT_EQ(ui.UpdateExternalFonts(nullptr, nullptr, nullptr), E_NOTIMPL);
  helper.options[u"JXFontInstaller"] = u"True";
  EXPECT_EQ(ui.UpdateExternalFonts(nullptr, nullptr, nullptr), S_OK);
  OEMFONTINSTPARAM param{};
  param.dwFlags = 0x81;  // not exactly FG_CANCHANGE: no dialog
  EXPECT_EQ(ui.FontInstallerDlgProc(nullptr, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&param)), S_OK);
}

}  // namespace
