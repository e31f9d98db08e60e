#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/user_printer_settings.h"
#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "settings/models/device_render_type.h"
#include "test_root.h"
#include "win32/windows.h"

namespace {

HANDLE MakeQueue(bool withGuid) {
  platform::DriverPackage package;
  if (platform::InstallDriverPackage(package) != ERROR_SUCCESS) return nullptr;
  if (platform::AddQueue(u"Office", package.name, u"FILE:") != ERROR_SUCCESS) return nullptr;
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(u"Office", &printer, &defaults)) return nullptr;
  if (withGuid) {
    std::u16string g = u"{7E2A0C41-5D3B-4F19-8C6E-1A2B3C4D5E6F}";
    SetPrinterDataExW(printer, kPresetRootKey, kRestrictedUserGuidValue, REG_SZ, reinterpret_cast<BYTE*>(g.data()),
                      DWORD((g.size() + 1) * 2));
  }
  return printer;
}

void SetDword(HANDLE printer, const char16_t* name, DWORD value) {
  ASSERT_EQ(SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4), DWORD(ERROR_SUCCESS));
}

// The test's user becomes a restricted one until the guard goes, so the
// tests after it run as the administrator they expect.
class BecomeRestricted {
 public:
  BecomeRestricted() : before_(platform::CurrentUser()) {
    platform::UserIdentity user = before_;
    user.administrator = false;
    platform::SetCurrentUser(user);
  }
  ~BecomeRestricted() { platform::SetCurrentUser(before_); }

 private:
  platform::UserIdentity before_;
};

HANDLE OpenForUse() {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  return OpenPrinterW(u"Office", &printer, &use) ? printer : nullptr;
}

}  // namespace

TEST(DeviceRenderType, DecisionTable) {
  struct Case { int mode; const char16_t* model; int pdl; const char16_t* version; LONG result; };
  const Case cases[] = {
      {-1, u"JX Corrano 500", 3, u"PCL 5.00E rev 2", 0},  // PDL says mono, model colour: they differ
      {-1, u"Office COLOR 9", 2, u"", 1},                 // only the model decides
      {-1, u"", 3, u"5.00E", 0},                          // PDL alone: the default, not its verdict
      {-1, u"", 2, u"", 0},                               // nothing decides: the default
      {-1, u"TOV Office 4000", 2, u"", 0},                // a monochrome model
      {-1, u"Kestrin C 300", 1, u"", 1},
      {0, u"", 1, u"", 1},                                // PDL undecided counts as colour
      {0, u"Color", 3, u"5.00E", 0},
      {1, u"Color", 2, u"", 0},
      {7, u"Color", 2, u"", 0},                           // unknown mode keeps the default
  };
  for (const Case& c : cases) {
    CDeviceRenderTypeHandler handler;
    EXPECT_EQ(handler.ResolveRenderType(c.mode, c.model, c.pdl, c.version), c.result)
        << c.mode << " " << std::string(c.model, c.model + std::char_traits<char16_t>::length(c.model));
    EXPECT_EQ(handler.renderType(), c.result);
  }
}

TEST(DeviceRenderType, ModelNamesAndCombination) {
  CDeviceRenderTypeHandler h;
  struct Name { const char16_t* name; bool color; };
  const Name names[] = {{u"Kestrin C 300", true}, {u"Tovelin Pro", true}, {u"Ravelin C 44", true},
                        {u"Ravelin 44", false},   {u"Corrano OfficeInk Mono 200", false},
                        {u"Selbrook 2", true},    {u"TOV Office 4550", true},
                        {u"Arvelle C28 PCL", true}, {u"Sondrik C35", true}, {u"", false}};
  for (const Name& n : names)
    EXPECT_EQ(h.IsColorModelName(n.name), n.color) << std::string(n.name, n.name + std::char_traits<char16_t>::length(n.name));
  EXPECT_EQ(h.EvaluateModelName(u""), -1);
  EXPECT_EQ(h.EvaluateModelName(u"Plain"), 0);

  struct Combine { LONG a, b, result; };
  const Combine combine[] = {{1, 1, 1}, {0, 0, 0}, {-1, -1, 0}, {-1, 1, 1}, {-1, 0, 0}, {0, -1, 0}, {1, -1, 0}, {0, 1, 0}, {1, 0, 0}};
  for (const Combine& c : combine) EXPECT_EQ(h.CombineRenderTypes(c.a, c.b), c.result) << c.a << "," << c.b;

  struct Dynamic { int mode; const char16_t* model; LONG result; bool mono; };
  const Dynamic dynamic[] = {{1, u"", 1, false}, {2, u"Color", 1, false}, {-1, u"Plain", 0, true}, {0, u"Color", 0, true}};
  for (const Dynamic& d : dynamic) {
    CDeviceRenderTypeHandler handler;
    bool mono = !d.mono;
    EXPECT_EQ(handler.ResolveDynamicRenderType(&mono, d.model, 2, d.mode), d.result) << d.mode;
    EXPECT_EQ(mono, d.mono) << d.mode;
  }
  CDeviceRenderTypeHandler untouched;
  EXPECT_EQ(untouched.ResolveDynamicRenderType(nullptr, u"Color", 2, 1), -1);
}

TEST(DeviceRenderType, PclVersionAndDynamicTypeFromThePrinterData) {
  tovtest::TempRoot root;
  HANDLE printer = MakeQueue(false);
  ASSERT_NE(printer, nullptr);
  CDeviceRenderTypeHandlerCore core(-1, printer);
  EXPECT_FALSE(core.IsPcl5eVersion(u""));
  std::u16string version = u"PCL 5.00E";
  ASSERT_EQ(SetPrinterDataW(printer, u"PDL-PCL5", REG_SZ, reinterpret_cast<BYTE*>(version.data()),
                            DWORD((version.size() + 1) * 2)),
            DWORD(ERROR_SUCCESS));
  EXPECT_TRUE(core.IsPcl5eVersion(u""));
  EXPECT_FALSE(core.IsPcl5eVersion(u"5.00e"));  // case matters
  // Without its NUL and with an odd byte after the text: the whole characters.
  std::vector<BYTE> odd(version.size() * 2 + 1, 'X');
  std::memcpy(odd.data(), version.data(), version.size() * 2);
  ASSERT_EQ(SetPrinterDataW(printer, u"PDL-PCL5", REG_SZ, odd.data(), DWORD(odd.size())), DWORD(ERROR_SUCCESS));
  EXPECT_TRUE(CDeviceRenderTypeHandlerCore(-1, printer).IsPcl5eVersion(u""));
  bool mono = false;
  EXPECT_EQ(core.ResolveDynamicRenderType(&mono, u"Kestrin C", 3, 2), 0);  // PDL mono against a colour model
  EXPECT_TRUE(mono);

  core.ReadDynamicRenderType();
  EXPECT_EQ(core.dynamicRenderType(), 0);
  SetDword(printer, u"DynamicRenderType", 2);
  core.ReadDynamicRenderType();
  EXPECT_EQ(core.dynamicRenderType(), 2);
  ClosePrinter(printer);
}

TEST(DeviceRenderType, ColourOverrideOrderOfStores) {
  tovtest::TempRoot root;
  HANDLE printer = MakeQueue(true);
  ASSERT_NE(printer, nullptr);
  CDeviceRenderTypeHandlerCore decided(0, printer);
  SetDword(printer, u"QuesIsColorDevice", 1);
  EXPECT_EQ(decided.GetColorOverride(), 0);  // a decision is answered without reading
  CDeviceRenderTypeHandlerCore core(-1, printer);
  EXPECT_EQ(core.GetColorOverride(), 1);
  SetDword(printer, u"QuesOverrideColor", 0);
  EXPECT_EQ(core.GetColorOverride(), 0);
  DWORD disposition = 0;
  HKEY key = OpenUserPrinterKey(printer, true, &disposition, nullptr);
  ASSERT_NE(key, nullptr);
  DWORD one = 1;
  RegSetValueExW(key, u"QuesOverrideColor", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4);
  RegCloseKey(key);
  EXPECT_EQ(core.GetColorOverride(), 1);  // the user's key first

  // An administrator's override goes to the queue.
  EXPECT_EQ(core.SetColorOverride(7), 1);
  DWORD type = 0, needed = 0, value = 0;
  GetPrinterDataW(printer, u"QuesOverrideColor", &type, reinterpret_cast<BYTE*>(&value), 4, &needed);
  EXPECT_EQ(value, 7u);
  EXPECT_EQ(core.ClearColorOverride(), 1);
  EXPECT_EQ(core.ClearColorOverride(), 0);
  ClosePrinter(printer);
}

// A queue that no device has answered for: its model decides, and a value
// that a device or the user stored still wins over the model.
TEST(DeviceRenderType, ColourOfAQueueNoDeviceAnsweredForFollowsItsModel) {
  struct Case {
    const char16_t* driver;
    const char16_t* isColorDevice;  // the DWORD stored, or null
    LONG result;
  } cases[] = {
      {u"TOV Office 4600 Color", nullptr, 1},
      {u"TOV Office 4000", nullptr, 0},
      {u"TOV PCL XL Class Driver", nullptr, 0},
      {u"OfficeInk Mono 200 Color", nullptr, 0},  // the excluded model
      {u"TOV Office 4600 Color", u"0", 0},        // the device said monochrome
      {u"TOV Office 4000", u"1", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.driver, c.driver + std::char_traits<char16_t>::length(c.driver)));
    tovtest::TempRoot root;
    platform::DriverPackage package;
    package.name = c.driver;
    ASSERT_EQ(platform::InstallDriverPackage(package), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(platform::AddQueue(u"Office", package.name, u"FILE:"), DWORD(ERROR_SUCCESS));
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(u"Office", &printer, &defaults));
    if (c.isColorDevice) SetDword(printer, u"QuesIsColorDevice", c.isColorDevice[0] == u'1' ? 1 : 0);
    EXPECT_EQ(CDeviceRenderTypeHandlerCore(-1, printer).GetColorOverride(), c.result);
    ClosePrinter(printer);
  }
}

TEST(DeviceRenderType, RestrictedUserOverrideGoesToTheUserKeyOrFails) {
  tovtest::TempRoot root;
  HANDLE admin = MakeQueue(true);
  ASSERT_NE(admin, nullptr);
  ClosePrinter(admin);
  BecomeRestricted restricted;
  HANDLE printer = OpenForUse();
  ASSERT_NE(printer, nullptr);
  CDeviceRenderTypeHandlerCore core(-1, printer);
  EXPECT_EQ(core.SetColorOverride(1), 1);
  EXPECT_EQ(core.GetColorOverride(), 1);
  DWORD type = 0, needed = 0, value = 0;
  EXPECT_NE(GetPrinterDataW(printer, u"QuesOverrideColor", &type, reinterpret_cast<BYTE*>(&value), 4, &needed),
            DWORD(ERROR_SUCCESS));
  EXPECT_EQ(core.ClearColorOverride(), 1);
  ClosePrinter(printer);
}

// Neither the queue (no right) nor a per-user key (the queue has none) can
// take the value: the caller learns that it was not stored.
TEST(DeviceRenderType, OverrideThatReachesNoStoreFails) {
  tovtest::TempRoot root;
  HANDLE admin = MakeQueue(false);
  ASSERT_NE(admin, nullptr);
  ClosePrinter(admin);
  BecomeRestricted restricted;
  HANDLE printer = OpenForUse();
  ASSERT_NE(printer, nullptr);
  CDeviceRenderTypeHandlerCore core(-1, printer);
  EXPECT_EQ(core.SetColorOverride(1), 0);
  ClosePrinter(printer);
}

// The one answer to "does this queue print in colour": the model's class,
// then what a device, the user or the administrator stored, then the name.
TEST(DeviceRenderType, QueuePrintsColourByItsModelClassUntilADeviceSaysOtherwise) {
  struct Case {
    const char* what;
    const char16_t* driver;
    const char16_t* modelClass;
    int isColorDevice;  // the DWORD a device left, -1 for none
    int override;       // the queue's override, -1 for none
    bool colour;
    bool selection = true;  // a printer-selection queue
  } cases[] = {
      {"colour model, no device answered", u"TOV Office 4600 Color", u"COLORDEVICE", -1, -1, true},
      {"colour model, a mono device answered", u"TOV Office 4600 Color", u"COLORDEVICE", 0, -1, false},
      {"colour model, the administrator chose grey", u"TOV Office 4600 Color", u"COLORDEVICE", 1, 0, false},
      {"colour model whatever its name", u"Some Queue", u"colordevice", -1, -1, true},
      {"mono model", u"TOV Office 4000", u"MONODEVICE", -1, -1, false},
      {"mono model on a colour device", u"TOV Office 4000", u"MONODEVICE", 1, 1, false},
      {"device-led model, no device", u"TOV PCL XL Class Driver", u"AUTODEVICE", -1, -1, false},
      {"device-led model, a colour device", u"TOV PCL XL Class Driver", u"AUTODEVICE", 1, -1, true},
      {"no class, a colour name", u"TOV Office 4600 Color", u"", -1, -1, true},
      {"no class, a mono name", u"TOV Office 4000", u"", -1, -1, false},
      // Outside the printer-selection kind no device reports: only a
      // monochrome model is mono.
      {"plain queue, mono model", u"TOV Office 4000", u"MONODEVICE", -1, -1, false, false},
      {"plain queue, no class", u"TOV Office 4000", u"", -1, -1, true, false},
      {"plain queue, a mono device stored", u"TOV Office 4600 Color", u"", 0, -1, false, false},
      {"plain queue, device-led model", u"TOV PCL XL Class Driver", u"AUTODEVICE", -1, -1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tovtest::TempRoot root;
    platform::DriverPackage package;
    package.name = c.driver;
    ASSERT_EQ(platform::InstallDriverPackage(package), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(platform::AddQueue(u"Office", package.name, u"FILE:"), DWORD(ERROR_SUCCESS));
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(u"Office", &printer, &defaults));
    if (c.selection) SetDword(printer, u"QuessaPrinter", 1);
    if (c.isColorDevice >= 0) SetDword(printer, u"QuesIsColorDevice", DWORD(c.isColorDevice));
    if (c.override >= 0) SetDword(printer, u"QuesOverrideColor", DWORD(c.override));
    EXPECT_EQ(QueuePrintsColor(printer, c.modelClass), c.colour);
    ClosePrinter(printer);
  }
}
