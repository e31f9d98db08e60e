// The helper XML file's command entries and stored commands, expanded into
// the bytes a callback id without a writer sends.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/paths.h"
#include "render/pjl/pjl_job_header.h"
#include "test_root.h"

namespace {

// The render core's variables at 600 dpi with two copies.
class FixedVariables : public RenderSettingsSource {
 public:
  HRESULT DrvGetDriverSetting(const char*, char* output, DWORD size, DWORD*, DWORD*) override {
    if (size) output[0] = 0;
    return E_FAIL;
  }
  HRESULT DrvGetStandardVariable(DWORD id, void* value, DWORD size, DWORD* needed) override {
    int32_t v = id == kStandardVariableTextXRes ? 600 : id == kStandardVariableCopies ? 2 : 0;
    if (size < 4) return E_FAIL;
    std::memcpy(value, &v, 4);
    if (needed) *needed = 4;
    return S_OK;
  }
};

TEST(PjlCommandExpression, HelperFileEntriesExpandToTheirBytes) {
  tovtest::TempRoot root;
  const std::u16string path = u"C:\\Helper\\job_header.xml";
  const std::string local = platform::MapWindowsPath(path).value();
  std::filesystem::create_directories(std::filesystem::path(local).parent_path());
  std::filesystem::copy_file(tovtest::DataFile("job_header.xml"), local);
  HelperXmlFile xml(path.c_str());
  ASSERT_TRUE(xml.loaded());
  std::u16string text;
  ASSERT_TRUE(xml.FindOption(u"TRAYON", &text));
  EXPECT_EQ(text, u"\"ON");
  EXPECT_FALSE(xml.FindCommand(u"74", &text));
  EXPECT_FALSE(xml.FindCommand(u"0x49", &text));
  EXPECT_TRUE(xml.HasColorOption(u"TOV Colour Card"));
  using namespace std::string_literals;
  struct Case {
    DWORD id;
    std::string bytes;
  };
  const Case cases[] = {
      {73, "@PJL SET TRAYLOCK=ON\n\x58\x02\x1b\x00" "AB\x00" "C\n"s},
      {6, "@PJL SET COPIES=5\n"},
      {74, ""},
      {0, ""},
  };
  FixedVariables variables;
  CJXRenderCommon common;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(ExpandCommandBytes(common, &variables, &xml, c.id), c.bytes);
    EXPECT_EQ(common.operatorDepth(), 0);
  }
}

}  // namespace
