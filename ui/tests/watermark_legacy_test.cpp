// The older watermark store goes when the queue's watermark list is built:
// the counted values and the count, read with the old 32-byte probe, and
// nothing else of the queue's printer data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_core_helper.h"
#include "platform/text.h"
#include "test_queue.h"
#include "ui/preview/watermark_dlg.h"
#include "win32/spooler.h"

namespace {

class LegacyWatermarks : public tovtest::QueueTest {
 protected:
  void SetBinary(const char16_t* name, std::vector<BYTE> bytes) {
    ASSERT_EQ(SetPrinterDataW(printer_, name, REG_BINARY, bytes.data(), DWORD(bytes.size())), DWORD(ERROR_SUCCESS));
  }
  bool Exists(const char16_t* name) {
    BYTE probe[64] = {};
    DWORD type = 0, needed = 0;
    const DWORD status = GetPrinterDataW(printer_, name, &type, probe, sizeof probe, &needed);
    return status == ERROR_SUCCESS || status == ERROR_MORE_DATA;
  }
};

TEST_F(LegacyWatermarks, TheCountedValuesAndTheCountGo) {
  struct Case {
    const char* what;
    std::vector<BYTE> count;  // empty: no count value
    std::vector<const char16_t*> gone, kept;
  };
  const Case cases[] = {
      {"two counted, a third left over",
       {2, 0, 0, 0},
       {u"JXWATERMARKDATA0", u"JXWATERMARKDATA1", u"JXWMREGDATA"},
       {u"JXWATERMARKDATA2", u"Unrelated"}},
      // The count is little-endian: 0x0100 values, of which three exist.
      {"a count above 255", {0, 1, 0, 0}, {u"JXWATERMARKDATA0", u"JXWATERMARKDATA1", u"JXWATERMARKDATA2"}, {u"Unrelated"}},
      {"no count: nothing is deleted", {}, {}, {u"JXWATERMARKDATA0", u"JXWATERMARKDATA1", u"Unrelated"}},
      // A damaged count ends at the highest index the old names could hold.
      {"a damaged count", {0xFF, 0xFF, 0xFF, 0xFF}, {u"JXWATERMARKDATA1", u"JXWMREGDATA"}, {u"Unrelated"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A record longer than the probe is found all the same.
    SetBinary(u"JXWATERMARKDATA0", std::vector<BYTE>(2636, 0x41));
    SetBinary(u"JXWATERMARKDATA1", {1, 2, 3});
    SetBinary(u"JXWATERMARKDATA2", {4});
    SetBinary(u"Unrelated", {5});
    DeletePrinterDataW(printer_, u"JXWMREGDATA");
    if (!c.count.empty()) SetBinary(u"JXWMREGDATA", c.count);

    tovuitest::Options core;
    core.printer = printer_;
    RemoveLegacyWatermarkData(&core);
    for (const char16_t* name : c.gone) EXPECT_FALSE(Exists(name)) << platform::ToUtf8(name);
    for (const char16_t* name : c.kept) EXPECT_TRUE(Exists(name)) << platform::ToUtf8(name);
  }
  RemoveLegacyWatermarkData(nullptr);  // no helper: nothing to do
}

}  // namespace
