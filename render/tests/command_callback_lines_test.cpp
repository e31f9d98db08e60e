// The PJL lines the command-callback dispatcher writes itself, for the
// options of the description file and the job's settings.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "render/job/command_callback.h"
#include "render/job/render_pdev.h"
#include "render/common/render_settings.h"
#include "win32/devmode.h"

namespace {

// The device object the render core hands to a command callback: the job's
// options and a spool that keeps what was written.
struct Job {
  // The driver procedures are plain function pointers without a context argument, so they reach
  // the running test's data through these statics. SetUp points them at the fixture's members and
  // TearDown clears them.
  static std::map<std::string, std::string>* options;
  static std::string* spool;

  // Answers from the option map. An absent feature gives FALSE, as does a buffer too small for the
  // text and its terminator. `feature` must not be null, since a std::string key is made from it.
  static BOOL GetSetting(PVOID, PCSTR feature, PVOID out, DWORD size, PDWORD needed, PDWORD count) {
    auto it = options->find(feature);
    if (it == options->end()) return FALSE;
    // Set before the size check, so a caller with too small a buffer learns what it needs:
    // "Composite" takes 10 bytes with its terminator.
    if (needed) *needed = static_cast<DWORD>(it->second.size() + 1);
    if (count) *count = 1;
    if (size < it->second.size() + 1) return FALSE;
    std::memcpy(out, it->second.c_str(), it->second.size() + 1);
    return TRUE;
  }
  static DWORD Write(PDEVOBJ, PVOID data, DWORD size) {
    spool->append(static_cast<const char*>(data), size);
    // Reports the whole block as written, so the caller sees no short write.
    return size;
  }
};
std::map<std::string, std::string>* Job::options = nullptr;
std::string* Job::spool = nullptr;

class CommandLines : public ::testing::Test {
 protected:
  void SetUp() override {
    Job::options = &options;
    Job::spool = &spool;
    procs.DrvWriteSpoolBuf = &Job::Write;
    procs.DrvGetDriverSetting = &Job::GetSetting;
    pdev = std::make_unique<RenderPDEV>();
    pdev->signature = kRenderPdevSignature;
    // `settings` points into the object's own copy, so what SetGrayscale and SetCopies store there
    // is what a reader of `settings` finds.
    pdev->settings = pdev->settingsCopy;
    pdev->renderCommon = nullptr;
    std::memset(&dm, 0, sizeof dm);
    dm.dmSize = sizeof dm;
    devobj.dwSize = sizeof devobj;
    devobj.pdevOEM = pdev.get();
    devobj.pPublicDM = &dm;
    devobj.pDrvProcs = &procs;
  }
  void TearDown() override {
    // TearDown runs before the fixture's members are destroyed, so the pointer is already null
    // when `pdev` goes.
    pdev->renderCommon = nullptr;  // not ours: the PDEV's destructor must not free it
    Job::options = nullptr;
    Job::spool = nullptr;
  }

  // The settings are reached by offset, not through a struct: a 32-bit value at 184 here and a
  // 16-bit one at 54 below. memcpy avoids any alignment demand.
  void SetGrayscale(DWORD v) { std::memcpy(pdev->settingsCopy + 184, &v, 4); }
  void SetCopies(int16_t v) { std::memcpy(pdev->settingsCopy + 54, &v, 2); }
  // Clears the spool first, so the result holds the lines of this call alone. The callback must
  // return 0 even when it writes nothing.
  std::string Run(DWORD id) {
    spool.clear();
    EXPECT_EQ(RenderCommandCallback(&devobj, id, 0, nullptr), 0);
    return spool;
  }

  std::map<std::string, std::string> options;
  std::string spool;
  DRVPROCS procs{};
  std::unique_ptr<RenderPDEV> pdev;
  DEVMODEW dm;
  DEVOBJ devobj{};
};

TEST_F(CommandLines, LinesFollowTheOptionsAndTheSettings) {
  // A queue with no printer handle of a monochrome model: print-contract
  // level 0, a monochrome device.
  struct Case {
    DWORD id;
    std::map<std::string, std::string> options;
    DWORD grayscale;
    int16_t copies;
    std::string expected;
  };
  // Lines are compared exactly, including the newline and the blank in "QTY =3". Product classes
  // and options appear in mixed case on purpose: "dedev" and "DEDEV", or "shphoto" and
  // "SHGraphics", are all recognised. Id 60 writes its line only in the case with grayscale 0.
  const Case cases[] = {
      {12, {}, 1, 1, "@PJL SET PLANESINUSE=1\n@PJL SET GRAYSCALE=BLACKONLY\n"},
      {12, {{"ProductClass", "dedev"}}, 1, 1, "@PJL SET COLORMODE=BW\n@PJL SET RENDERMODEL=RGB8I\n"},
      {12, {{"ProductClass", "VEROD"}}, 0, 1, "@PJL SET COLORMODE=MONO\n@PJL SET BLACKOPTIMIZATION=OFF\n"},
      {12, {{"ProductClass", "ZozuvIZU"}}, 1, 1, "@PJL SET PLANESINUSE=1\n@PJL SET GRAYSCALE=COMPOSITE\n"},
      {12, {}, 0, 1, "@PJL SET PLANESINUSE=1\n@PJL SET GRAYSCALE=BLACKONLY\n"},
      {59, {{"JXInkPdlGrayScale", "BlackInkOnly"}}, 1, 1, "@PJL SET GRAYSCALE=BLACKONLY\n"},
      {59, {{"JXInkPdlGrayScale", "Composite"}}, 1, 1, "@PJL SET GRAYSCALE=COMPOSITE\n"},
      {59, {{"JXInkPdlGrayScale", "NoCmd"}}, 1, 1, ""},
      {59, {}, 1, 1, ""},
      {60, {{"JXInkPdlGrayScale", "Composite"}}, 0, 1, "@PJL SET GRAYSCALE=OFF\n"},
      {60, {{"JXInkPdlGrayScale", "Composite"}}, 1, 1, ""},
      {65, {{"ProductClass", "DEDEV"}, {"OutputProfile", "shphoto"}}, 0, 1, "@PJL SET OUTPUTPROFILE=STD\n"},
      {65, {{"ProductClass", "DEDEV"}, {"OutputProfile", "SHGraphics"}}, 0, 1, "@PJL SET OUTPUTPROFILE=GRP\n"},
      {65, {{"ProductClass", "DEDEV"}, {"OutputProfile", "SHCustom"}}, 0, 1, "@PJL SET OUTPUTPROFILE=CUSTOM\n"},
      {65, {{"ProductClass", "DEDEV"}, {"OutputProfile", "Other"}}, 0, 1, "@PJL SET OUTPUTPROFILE=SHA\n"},
      {65, {{"OutputProfile", "SHPhoto"}}, 0, 1, ""},
      {67, {{"DeviceIsReplex", "installed"}}, 0, 3, "@PJL SET QTY =3\n"},
      {67, {{"DeviceIsReplex", "NOTINSTALLED"}}, 0, 3, ""},
      {68, {{"Economode", "true"}}, 0, 1, "@PJL SET ECONOMODE=ON\n"},
      {68, {{"Economode", "FALSE"}}, 0, 1, "@PJL SET ECONOMODE=OFF\n"},
      {68, {}, 0, 1, "@PJL SET ECONOMODE=OFF\n"},
      // The economy print-quality group turns the box's line on: the job
      // says EconoMode once.
      {68, {{"Economode", "FALSE"}, {"PrintQualityGroup", "PQGroup_ECONOMODE_PC"}, {"Resolution", "600dpi"}}, 0, 1,
       "@PJL SET ECONOMODE=ON\n"},
      // Below print-contract level 2 the device prints with margins.
      {69, {{"EdgeToEdge_PC", "TRUE"}, {"EdgeToEdgeSupport_PC", "Enabled"}}, 0, 1, "@PJL SET EDGETOEDGE=NO\n"},
      {69, {{"EdgeToEdge_PC", "TRUE"}}, 0, 1, ""},
      // Without a render common object the separator page is not asked.
      {32, {}, 0, 1, ""},
  };
  CJXRenderCommon common;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << " expected " << c.expected);
    // Replaces the whole map, so no option of the previous case remains.
    options = c.options;
    // Makes the device monochrome for each case; emplace would leave a value alone that a case had
    // set itself.
    options.emplace("DynamicRender", "MONODEVICE");
    SetGrayscale(c.grayscale);
    SetCopies(c.copies);
    pdev->renderCommon = &common;
    EXPECT_EQ(Run(c.id), c.expected);
  }
}

TEST_F(CommandLines, InkSettingsMapTheirOptionsOrWriteTheNeutralValue) {
  struct Case {
    DWORD id;
    const char* feature;
    const char* option;  // null: not readable
    bool common;
    std::string expected;
  };
  // With `common` true, a readable option is mapped, and an unknown or unreadable one gives a bare
  // newline. With it false the option is ignored and the neutral value written: 0 for DRYTIME and
  // INKBLEED, 4 for SATURATION, whose mapped values here run from 0 (Minus2) to 8 (2).
  const Case cases[] = {
      {62, "DryTime", "medium", true, "@PJL SET DRYTIME=4\n"},
      {62, "DryTime", "long", true, "@PJL SET DRYTIME=7\n"},
      {62, "DryTime", "Long", true, "\n"},  // compared case-sensitively
      {62, "DryTime", "long", false, "@PJL SET DRYTIME=0\n"},
      {63, "Saturation", "Minus2", true, "@PJL SET SATURATION=0\n"},
      {63, "Saturation", "2", true, "@PJL SET SATURATION=8\n"},
      {63, "Saturation", "3", true, "\n"},
      {63, "Saturation", nullptr, false, "@PJL SET SATURATION=4\n"},
      {64, "BlackInkSpread", "least", true, "@PJL SET INKBLEED=7\n"},
      {64, "BlackInkSpread", nullptr, true, "\n"},
      {64, "BlackInkSpread", "least", false, "@PJL SET INKBLEED=0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << " option " << (c.option ? c.option : "(none)"));
    options.clear();
    // A null option stays out of the map, so GetSetting returns FALSE for the feature.
    if (c.option) options[c.feature] = c.option;
    // InkSettingLine returns its text, so the spool plays no part here.
    EXPECT_EQ(InkSettingLine(c.id, c.common, &devobj), c.expected);
  }
}

TEST_F(CommandLines, WithoutAPdevOrDevmodeNothingIsWritten) {
  devobj.pPublicDM = nullptr;
  // With both objects present this option would write "@PJL SET ECONOMODE=ON", so an empty result
  // comes from the missing pointer.
  options["Economode"] = "TRUE";
  // Clears any earlier error, so that the code checked below must come from this call.
  SetLastError(0);
  EXPECT_EQ(Run(68), "");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  // Put back before the other pointer is removed, so that each call lacks just one of the two.
  devobj.pPublicDM = &dm;
  devobj.pdevOEM = nullptr;
  EXPECT_EQ(Run(68), "");
}

}  // namespace
