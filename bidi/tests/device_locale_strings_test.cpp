// Custom print-quality display strings written into the bidi cache.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bidi/device_locale_strings.h"
#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "test_queue.h"
#include "win32/spooler.h"

namespace {

class LocaleStrings : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Driver(u"TOV Test Driver").Gpd(u"tov.gpd");
  }
  // The stored text, or "<none>"; every value is 256 bytes.
  std::u16string Read(const char16_t* name) {
    char16_t buffer[200] = {};
    DWORD type = 0, needed = 0;
    if (GetPrinterDataExW(printer_, device_locale::kCacheKey, name, &type, reinterpret_cast<LPBYTE>(buffer),
                          sizeof(buffer), &needed) != ERROR_SUCCESS)
      return u"<none>";
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(needed, 256u);
    return buffer;
  }
};

const std::u16string kKey42 = u"jx-print-quality-supported.com.jx.display-string.42";

TEST_F(LocaleStrings, StoredByTagAndNumber) {
  const std::u16string long200(200, u'L');
  struct Case {
    const char* what;
    DeviceLocaleStringCollection collection;
    const char16_t* tag;
    bool result;
    std::u16string display, tooltip;
  } cases[] = {
      {"mode 42 as custom 2", {{kKey42, u"Fine Art"}, {kKey42 + u"._tooltip", u"Pigment ink"}},
       u"PQ_CUSTOM2_DISPLAY_TAG", true, u"Fine Art", u"Pigment ink"},
      {"no tooltip", {{kKey42, u"Fine Art"}}, u"PQ_CUSTOM2_DISPLAY_TAG", false, u"Fine Art", u"<none>"},
      {"tag in other case", {{kKey42, u"X"}, {kKey42 + u"._tooltip", u"Y"}}, u"pq_custom2_display_tag", false,
       u"<none>", u"<none>"},
      {"no display string", {{kKey42 + u"._tooltip", u"Y"}}, u"PQ_CUSTOM2_DISPLAY_TAG", false, u"<none>", u"<none>"},
      {"long text cut", {{kKey42, long200}, {kKey42 + u"._tooltip", u"t"}}, u"PQ_CUSTOM2_DISPLAY_TAG", true,
       std::u16string(127, u'L'), u"t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeletePrinterKeyW(printer_, device_locale::kCacheKey);
    EXPECT_EQ(StoreQualityDisplayStrings(printer_, c.collection, c.tag, 42), c.result);
    EXPECT_EQ(Read(u"PQ_CUSTOM2_DISPLAY_TAG_STR"), c.display);
    EXPECT_EQ(Read(u"PQ_CUSTOM2_IMAGING_TECH_STR"), c.tooltip);
    EXPECT_EQ(Read(u"PQ_CUSTOM1_DISPLAY_TAG_STR"), u"<none>");
  }
}

int g_disposed = 0;
int AnswerInEnglish(IUnknown*, const char16_t* locale, DeviceLocaleStringCollection* c, const char16_t** returned) {
  if (std::u16string(locale) == u"xx-XX") return 5;
  (*c)[u"jx-print-quality-supported.com.jx.display-string.21"] = u"Brochure";
  (*c)[u"jx-print-quality-supported.com.jx.display-string.21._tooltip"] = u"Glossy";
  *returned = u"en-US";
  return 0;
}
void Dispose(DeviceLocaleStringCollection*, const char16_t*) { ++g_disposed; }

class FakeAddress : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

TEST_F(LocaleStrings, LocaleValuesAndLibraryFailures) {
  FakeAddress address;
  EXPECT_TRUE(FetchAndStoreDeviceLocaleStrings(printer_, &address, AnswerInEnglish, Dispose,
                                               u"PQ_CUSTOM3_DISPLAY_TAG", u"de-DE", 21));
  EXPECT_EQ(Read(u"PQ_CUSTOM_IPP_STRINGS_REQ_LOCALE"), u"de-DE");
  EXPECT_EQ(Read(u"PQ_CUSTOM_IPP_STRINGS_RET_LOCALE"), u"en-US");
  EXPECT_EQ(Read(u"PQ_CUSTOM3_DISPLAY_TAG_STR"), u"Brochure");
  EXPECT_EQ(Read(u"PQ_CUSTOM3_IMAGING_TECH_STR"), u"Glossy");
  EXPECT_EQ(g_disposed, 1);

  DeletePrinterKeyW(printer_, device_locale::kCacheKey);
  EXPECT_FALSE(FetchAndStoreDeviceLocaleStrings(printer_, &address, AnswerInEnglish, Dispose,
                                                u"PQ_CUSTOM3_DISPLAY_TAG", u"xx-XX", 21));
  EXPECT_EQ(Read(u"PQ_CUSTOM_IPP_STRINGS_REQ_LOCALE"), u"<none>");
  EXPECT_FALSE(FetchAndStoreDeviceLocaleStrings(printer_, nullptr, AnswerInEnglish, Dispose,
                                                u"PQ_CUSTOM3_DISPLAY_TAG", u"de-DE", 21));
  // Without the outside libraries in the driver directory nothing is written.
  EXPECT_FALSE(GetDeviceLocaleStrings(printer_, u"Office", u"PQ_CUSTOM1_DISPLAY_TAG", u"en-US", 21));
  EXPECT_EQ(Read(u"PQ_CUSTOM_IPP_STRINGS_REQ_LOCALE"), u"<none>");
}

}  // namespace
