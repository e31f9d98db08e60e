// A person installs the family's package with tovhost, adds a queue and
// asks what an application asks first: the driver's own capabilities, with
// bin numbers and bin names that pair up; and the plug-in's texts come in the
// user's language from the driver's string module.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host_fixture.h"
#include "test_root.h"

namespace {

class InstalledQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = tovtest::HostCommand(root_.path());
    ASSERT_EQ(tovtest::RunShell(host_ + "driver install --from '" + tovtest::WritePlainPackage(root_.path() + "/package") + "' >/dev/null 2>&1"), 0);
    ASSERT_EQ(tovtest::RunShell(host_ + "printer add Demo --port FILE: >/dev/null 2>&1"), 0);
  }
  // What `tovhost ARGS` printed; its exit code in *code.
  std::string Host(const std::string& args, int* code, const std::string& env = "") {
    const std::string out = root_.path() + "/out.txt";
    *code = tovtest::RunShell(env + host_ + args + " >'" + out + "' 2>&1");
    return tovtest::ReadFileBytes(out);
  }
  // The number after "NAME: " in a devcaps listing; -1 when absent or "none".
  static long Answer(const std::string& text, const std::string& name) {
    const size_t at = text.find("\n" + name + ": ");
    if (at == std::string::npos) return -1;
    try {
      return std::stol(text.substr(at + name.size() + 3));
    } catch (...) {
      return -1;
    }
  }

  tovtest::TempRoot root_;
  std::string host_;
};

TEST_F(InstalledQueue, TheCoresOwnCapabilitiesAreAnswered) {
  int code = 0;
  const std::string text = "\n" + Host("devcaps Demo", &code);
  ASSERT_EQ(code, 0) << text;
  for (const char* name : {"DC_FIELDS", "DC_SIZE", "DC_EXTRA", "DC_VERSION", "DC_DRIVER", "DC_COPIES", "DC_TRUETYPE",
                           "DC_FILEDEPENDENCIES"}) {
    EXPECT_EQ(text.find(std::string("\n") + name + ": none"), std::string::npos) << name << text;
    EXPECT_GT(Answer(text, name), 0) << name << text;
  }
  // What the driver's DEVMODE says of itself: the public part's size and
  // versions, and the driver's own area after it.
  EXPECT_EQ(Answer(text, "DC_SIZE"), 220) << text;
  EXPECT_EQ(Answer(text, "DC_VERSION"), 0x401) << text;
  EXPECT_EQ(Answer(text, "DC_DRIVER"), 0x600) << text;
  EXPECT_GE(Answer(text, "DC_EXTRA"), 5096) << text;
  EXPECT_EQ(Answer(text, "DC_TRUETYPE") & 0x3, 0x3) << text;  // as graphics, or downloaded
  // The papers' extents, in tenths of a millimetre: never 0 x 0.
  for (const char* name : {"DC_MINEXTENT", "DC_MAXEXTENT"}) {
    EXPECT_EQ(text.find(std::string("\n") + name + ": 0 x 0"), std::string::npos) << name << text;
    EXPECT_GT(Answer(text, name), 0) << name << text;
  }
  EXPECT_GE(Answer(text, "DC_MAXEXTENT"), Answer(text, "DC_MINEXTENT")) << text;
  // The driver's files, the string module among them.
  EXPECT_NE(text.find("  \"tovsib01.dll\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  \"tovuires.dll\"\n"), std::string::npos) << text;
  // Bin numbers and names pair up.
  EXPECT_EQ(Answer(text, "DC_BINS"), Answer(text, "DC_BINNAMES")) << text;
}

// The plug-in's page names come from the driver's string module: a German
// user sees the module's German name of the colour page, an English one the
// English name.
TEST_F(InstalledQueue, ThePageNamesComeFromTheStringModuleInTheUsersLanguage) {
  const std::string script = root_.path() + "/cancel.ui";
  std::ofstream(script) << "sheet : click IDCANCEL\n";
  for (const auto& [language, name] : {std::pair<std::string, std::string>{"1031", "\"Farbe\""}, {"1033", "\"Color\""}}) {
    SCOPED_TRACE(language);
    const std::string dump = root_.path() + "/dump-" + language;
    int code = 0;
    const std::string shown =
        Host("properties --dump Demo --ui-script '" + script + "' --ui-dump '" + dump + "'", &code, "TOV_UILANG=" + language + " ");
    ASSERT_EQ(code, 0) << shown;
    std::string tabs;
    for (const auto& entry : std::filesystem::directory_iterator(dump)) {
      const std::string tree = tovtest::ReadFileBytes(entry.path().string());
      const size_t at = tree.find("tabs=[");
      if (at != std::string::npos) tabs = tree.substr(at, tree.find(']', at) - at + 1);
    }
    EXPECT_NE(tabs.find(name), std::string::npos) << tabs;
  }
}

}  // namespace
