#include <gtest/gtest.h>

#include "render/overlays/screen_font.h"
#include "win32/windows.h"

namespace {

TEST(ScreenFontCharSet, FollowsTheUsersLanguage) {
  struct Case {
    LANGID language;
    BYTE watermark, tab;
  } cases[] = {{0x041E, 222, 222}, {0x0411, 128, 128}, {0x0804, 136, 1}, {0x0404, 136, 1},
               {0x0409, 1, 1},     {0x0407, 1, 1},     {0x0000, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    platform::SetUILanguage(c.language);
    EXPECT_EQ(render::ScreenFontCharSet(true), c.watermark);
    EXPECT_EQ(render::ScreenFontCharSet(false), c.tab);
  }
  platform::SetUILanguage(0x0409);
}

}  // namespace
