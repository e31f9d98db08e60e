#include "render/job/enable_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "test_root.h"

namespace {

// Answers option lookups from the map, so a test decides what the description says and can replace
// the table between two passes. A name that is not in the map fails like an unreadable option.
class TableSource : public RenderSettingsSource {
 public:
  std::map<std::string, std::string> options;
  HRESULT DrvGetDriverSetting(const char* feature, char* output, DWORD size, DWORD* needed, DWORD*) override {
    auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    *needed = static_cast<DWORD>(it->second.size() + 1);
    // The needed size, NUL included, is stored before this check, so a caller with a short buffer
    // still learns it: "utf8" reports 5.
    if (*needed > size) return E_FAIL;
    std::memcpy(output, it->second.c_str(), it->second.size() + 1);
    return S_OK;
  }
  HRESULT DrvGetStandardVariable(DWORD, void*, DWORD, DWORD*) override { return E_FAIL; }
};

class FakeQueue : public RenderQueueEnvironment {
 public:
  bool selection = false;
  bool readable = true;
  bool hasPolicy = false;
  DWORD policy = 0;
  DWORD disableRetention = 0;
  // Copy of what the classifier was handed, which lets a test prove that the data from
  // ReadQueueInfo got that far.
  PrinterQueueInfo seen;
  bool IsPrinterSelectionQueue() override { return selection; }
  bool ReadQueueInfo(PrinterQueueInfo* info) override {
    if (!readable) return false;
    info->portName = u"FILE:";
    info->printProcessorName = u"WinPrint";
    return true;
  }
  // Both results are nonzero so that they stand out in a zero-filled settings block.
  void ClassifyPrintProcessor(const PrinterQueueInfo& info, int32_t* kind, int32_t* path) override {
    seen = info;
    *kind = 7;
    *path = 1;
  }
  // The value is stored even when no policy exists, so code that ignores the return value would
  // act on it and fail the "no policy" case.
  bool QueryDisableColorPolicy(DWORD* value) override {
    *value = policy;
    return hasPolicy;
  }
  DWORD DisableJobRetention() override { return disableRetention; }
};

// Assembles the value byte by byte, so the offset needs no alignment. The top byte is widened to
// unsigned first, because shifting 0x80 or more by 24 would not fit a signed int.
uint32_t Get32(const std::vector<BYTE>& s, size_t off) {
  return s[off] | (s[off + 1] << 8) | (s[off + 2] << 16) | (static_cast<uint32_t>(s[off + 3]) << 24);
}
void Set32(std::vector<BYTE>& s, size_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[off + i] = static_cast<BYTE>(v >> (8 * i));
}

namespace Off = EnableSettingsOffset;

TEST(ReadOptionIndex, MatchesExactlyAndRefusesLongNames) {
  tovtest::TempRoot root;
  TableSource source;
  source.options = {{"JXPJLEncoding", "8bitEncoding"}, {"Lower", "utf8"}};
  const char16_t* names[] = {u"INVALID_JXENCODING", u"UTF8", u"7bitEncoding", u"8bitEncoding"};
  int32_t index = -1;
  EXPECT_TRUE(ReadOptionIndex(&source, u"JXPJLEncoding", names, 4, &index));
  EXPECT_EQ(index, 3);
  EXPECT_FALSE(ReadOptionIndex(&source, u"Lower", names, 4, &index));
  // A failed match overwrites the earlier 3 with 0, which is also the index of the first name, so
  // only the return value tells the two apart. "utf8" fails against "UTF8" because case counts
  // here.
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(ReadOptionIndex(&source, u"Missing", names, 4, &index));
  const std::u16string longName(255, u'X');
  EXPECT_FALSE(ReadOptionIndex(&source, longName.c_str(), names, 4, &index));
}

TEST(ReadPdevJobSettings, ReadsTheJobHeaderOptions) {
  tovtest::TempRoot root;
  struct Case {
    const char* name;
    std::map<std::string, std::string> options;
    bool selectionQueue;
    RenderJobSettings expected;
  };
  // The nines match no value the options below produce, so a field that still holds 9 was left
  // alone.
  RenderJobSettings start;
  start.jobAccountingMode = 9;
  start.pjlEncoding = 9;
  start.dynamicRenderMode = 9;
  start.posterOption = 9;
  start.manualDuplex = 1;
  // Copies the starting settings and applies one change, so each case spells out only the fields
  // that should differ.
  auto with = [&](auto change) {
    RenderJobSettings s = start;
    change(s);
    return s;
  };
  const Case cases[] = {
      {"nothing readable: only manual duplex goes", {}, false, with([](RenderJobSettings& s) { s.manualDuplex = 0; })},
      {"printer-selection queue keeps manual duplex", {}, true, start},
      {"all options",
       {{"TextAsBlack", "true"}, {"JXJobAccounting", "JXJOBACCT_TIMESTAMP"}, {"JXPJLEncoding", "UTF8"},
        {"DynamicRender", "colordevice"}, {"JXPosterPrinting", "TRUE"}, {"JXPosterPrintingOption", "POSTER_4"},
        {"ManualDuplex", "Installed"}},
       false,
       with([](RenderJobSettings& s) {
         s.textAsBlack = TRUE;
         s.jobAccountingMode = 2;
         s.pjlEncoding = 1;
         s.dynamicRenderMode = 1;
         s.posterPrinting = TRUE;
         s.posterOption = 2;
       })},
      {"lower-case encoding and unknown render mode",
       {{"JXPJLEncoding", "utf8"}, {"DynamicRender", "Auto"}, {"JXPosterPrinting", "FALSE"},
        {"ManualDuplex", "NOTINSTALLED"}},
       false,
       with([](RenderJobSettings& s) {
         // An option that is present but names no known mode gives -1, while an absent one keeps
         // the 9. The unmatched encoding "utf8" also keeps its 9.
         s.dynamicRenderMode = -1;
         s.manualDuplex = 0;
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableSource source;
    source.options = c.options;
    FakeQueue queue;
    queue.selection = c.selectionQueue;
    RenderJobSettings pdev = start;
    // Seeded TRUE whenever the option is listed, so the case reading "FALSE" must actively clear
    // the field.
    pdev.posterPrinting = c.options.count("JXPosterPrinting") ? TRUE : FALSE;
    ASSERT_TRUE(ReadPdevJobSettings(&source, &queue, &pdev));
    EXPECT_EQ(pdev.textAsBlack, c.expected.textAsBlack);
    EXPECT_EQ(pdev.jobAccountingMode, c.expected.jobAccountingMode);
    EXPECT_EQ(pdev.pjlEncoding, c.expected.pjlEncoding);
    EXPECT_EQ(pdev.dynamicRenderMode, c.expected.dynamicRenderMode);
    EXPECT_EQ(pdev.posterPrinting, c.expected.posterPrinting);
    EXPECT_EQ(pdev.posterOption, c.expected.posterOption);
    EXPECT_EQ(pdev.manualDuplex, c.expected.manualDuplex);
  }
  EXPECT_FALSE(ReadPdevJobSettings(nullptr, nullptr, nullptr));
}

TEST(FillSettingsDefaults, FillsOnlyEmptyFieldsFromTheGpd) {
  tovtest::TempRoot root;
  TableSource source;
  source.options = {{"JXColorMode", "COLOR_MODE"},     {"JXPDLType", "PDL_PCL6"},
                    {"JXMaxResolution", "PDM_1200DPI"}, {"JobRetention", "installed"},
                    {"TTAsBitmapsSetting", "TTModeBitmap"}, {"JXJobSeparatorPage", "NOTINSTALLED"},
                    {"DuplexUnit", "FALSE"}};
  FakeQueue queue;
  RenderJobSettings pdev;
  std::vector<BYTE> settings(kExpandedSettingsSize, 0);
  Set32(settings, Off::PrinterCode, 4);  // already set: kept
  // Only bit 0x10 is expected to go: 0x31 becomes 0x21, and the other bits must survive.
  Set32(settings, Off::OutputFlags, 0x31);
  // Being nonzero does not protect this field: the separator page is marked NOTINSTALLED, so the 2
  // must drop to 0.
  Set32(settings, Off::SeparatorPage, 2);
  // No ManualDuplex option is listed and this is not a printer-selection queue, so both the switch
  // and its mode are expected to be cleared.
  Set32(settings, Off::ManualDuplexOn, 1);
  Set32(settings, Off::ManualDuplexMode, 3);
  ASSERT_TRUE(FillSettingsDefaults(&source, &queue, &pdev, settings.data()));
  EXPECT_EQ(Get32(settings, Off::PrinterCode), 4u);
  EXPECT_EQ(Get32(settings, Off::ColorMode), 2u);
  EXPECT_EQ(Get32(settings, Off::PdlType), 2u);
  EXPECT_EQ(Get32(settings, Off::MaxResolution), 4u);
  EXPECT_EQ(Get32(settings, Off::RetentionAvailable), 1u);
  EXPECT_EQ(Get32(settings, Off::TrueTypeMode), 1u);
  EXPECT_EQ(Get32(settings, Off::OutputFlags), 0x21u);
  EXPECT_EQ(Get32(settings, Off::SeparatorPage), 0u);
  EXPECT_EQ(Get32(settings, Off::PrintProcessorKind), 7u);
  EXPECT_EQ(Get32(settings, Off::PrintPath), 1u);
  EXPECT_EQ(queue.seen.portName, u"FILE:");
  EXPECT_EQ(Get32(settings, Off::ManualDuplexOn), 0u);
  EXPECT_EQ(Get32(settings, Off::ManualDuplexMode), 0u);
  EXPECT_FALSE(pdev.duplexUnitUsable);

  // A second pass keeps what the first one filled in, even when the GPD
  // now names something else; unreadable options change nothing else.
  source.options = {{"JXColorMode", "MONOCHROME_MODE"}, {"DuplexUnit", "INSTALLED"}};
  queue.selection = true;
  // The first pass cleared this, so it is set again to show that the selection queue now preserves
  // it.
  Set32(settings, Off::ManualDuplexOn, 1);
  RenderJobSettings second;
  ASSERT_TRUE(FillSettingsDefaults(&source, &queue, &second, settings.data()));
  EXPECT_EQ(Get32(settings, Off::ColorMode), 2u);
  // Unlike the colour mode, retention is worked out afresh on each pass: JobRetention is gone from
  // the table, so the earlier 1 falls back to 0.
  EXPECT_EQ(Get32(settings, Off::RetentionAvailable), 0u);
  EXPECT_EQ(Get32(settings, Off::TrueTypeMode), 1u);
  EXPECT_EQ(Get32(settings, Off::ManualDuplexOn), 1u) << "printer-selection queues keep manual duplex";
  EXPECT_TRUE(second.duplexUnitUsable);

  // Cleared first so that the error code checked below can only come from this call.
  SetLastError(0);
  EXPECT_FALSE(FillSettingsDefaults(&source, &queue, &pdev, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
}

TEST(RefreshQueueInfo, FailsWhenTheQueueCannotBeRead) {
  FakeQueue queue;
  queue.readable = false;
  std::vector<BYTE> settings(kExpandedSettingsSize, 0);
  EXPECT_FALSE(RefreshQueueInfo(&queue, settings.data()));
  // The classifier would have stored 1 here, so 0 shows that nothing was written after the failed
  // read.
  EXPECT_EQ(Get32(settings, Off::PrintPath), 0u);
}

TEST(ApplyColorAndRetentionPolicies, ForcesOrLiftsGrayscaleUnlessLocked) {
  struct Case {
    const char* name;
    bool hasPolicy;
    DWORD policy;
    uint32_t grayscale, lock;
    // Expected return value: TRUE only if the call altered something. Lifting the policy on a job
    // already in colour therefore gives FALSE and leaves the mirror byte and dmColor at 0.
    BOOL changed;
    uint32_t grayscaleAfter;
    BYTE mirrorAfter;
    SHORT dmColorAfter;
  };
  const Case cases[] = {
      {"no policy", false, 1, 0, 0, FALSE, 0, 0, 0},
      {"forced grayscale", true, 1, 0, 0, TRUE, 1, DMCOLOR_MONOCHROME, DMCOLOR_MONOCHROME},
      {"locked colour setting", true, 1, 0, 1, FALSE, 0, 0, 0},
      {"policy lifted", true, 0x00010000, 1, 0, TRUE, 0, DMCOLOR_COLOR, DMCOLOR_COLOR},
      {"policy lifted, already colour", true, 0x00010000, 0, 0, FALSE, 0, 0, 0},
      {"policy zero", true, 0, 1, 0, FALSE, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeQueue queue;
    queue.hasPolicy = c.hasPolicy;
    queue.policy = c.policy;
    std::vector<BYTE> settings(kExpandedSettingsSize, 0);
    Set32(settings, Off::Grayscale, c.grayscale);
    Set32(settings, Off::ColorLock, c.lock);
    // Zeroed, so a dmColor of 0 afterwards means the call did not touch it.
    DEVMODEW dm{};
    EXPECT_EQ(ApplyColorAndRetentionPolicies(&queue, settings.data(), &dm), c.changed);
    EXPECT_EQ(Get32(settings, Off::Grayscale), c.grayscaleAfter);
    EXPECT_EQ(settings[Off::ColorMirror], c.mirrorAfter);
    EXPECT_EQ(dm.dmColor, c.dmColorAfter);
  }
}

TEST(ApplyColorAndRetentionPolicies, RetentionOffOnlyForJobStorage) {
  FakeQueue queue;
  queue.disableRetention = 1;
  std::vector<BYTE> settings(kExpandedSettingsSize, 0);
  Set32(settings, Off::RetentionAvailable, 1);
  // No colour policy is set, so the result reflects retention alone. With the storage mode still
  // 0, the disabling policy changes nothing, and a null DEVMODE is accepted.
  EXPECT_FALSE(ApplyColorAndRetentionPolicies(&queue, settings.data(), nullptr));
  EXPECT_EQ(Get32(settings, Off::RetentionAvailable), 1u);
  // With a storage mode set, the same policy takes effect: retention goes from 1 to 0 and the call
  // reports a change.
  Set32(settings, Off::JobStorageMode, 2);
  EXPECT_TRUE(ApplyColorAndRetentionPolicies(&queue, settings.data(), nullptr));
  EXPECT_EQ(Get32(settings, Off::RetentionAvailable), 0u);
}

}  // namespace
