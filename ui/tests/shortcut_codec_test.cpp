// The stored forms of printing shortcuts and quick sets, against golden
// records written by an independent encoder (data/shortcuts/codec.py) from
// the record tables, and decoded back by it.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "settings/devmode/private_devmode.h"
#include "test_root.h"
#include "ui/shortcuts/preset_record.h"
#include "ui/shortcuts/shortcut_blob.h"
#include "ui/shortcuts/shortcut_model.h"

namespace shortcut_codec_test {

namespace {

std::vector<BYTE> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const BYTE* data, size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

std::string Codec() { return "python3 " + tovtest::DataFile("shortcuts/codec.py"); }

struct Option {
  std::u16string keyword, text;
};
struct Feature {
  std::u16string name;
  int kind;
  std::vector<Option> options;
};

// A record as the tab builds one.
ShortcutRecord MakeShortcut(const std::u16string& name, const std::u16string& base, uint32_t reserved,
                            uint32_t bitmap, const std::vector<Feature>& features) {
  ShortcutRecord r{};
  std::copy(name.begin(), name.end(), r.name);
  std::copy(base.begin(), base.end(), r.baseName);
  r.reserved = reserved;
  r.bitmapId = bitmap;
  for (const Feature& f : features) {
    ShortcutFeatureRecord* feature = NewShortcutFeature(f.name.c_str(), f.kind, int32_t(f.options.size()));
    for (size_t o = 0; o < f.options.size(); ++o) {
      std::copy(f.options[o].keyword.begin(), f.options[o].keyword.end(), feature->optionKeywords[o]);
      std::copy(f.options[o].text.begin(), f.options[o].text.end(), feature->optionTexts[o]);
    }
    EXPECT_TRUE(AppendShortcutFeature(&r, feature));
  }
  return r;
}

std::vector<Feature> TenPlainFeatures() {
  std::vector<Feature> ten;
  for (int i = 0; i < 10; ++i) ten.push_back({u"Feature" + std::u16string(1, char16_t(u'0' + i)), 0, {}});
  return ten;
}

struct GoldenShortcut {
  const char* file;
  std::u16string name, base;
  uint32_t reserved, bitmap;
  std::vector<Feature> features;
  size_t size;
};

std::vector<GoldenShortcut> GoldenShortcuts() {
  return {
      {"shortcut_ab.bin", u"Ab", u"Ab", 0, 345, {}, 1036},
      {"shortcut_ten.bin", u"Ten", u"Everyday", 0, 0, TenPlainFeatures(), 6236},
      {"shortcut_japanese.bin",
       u"\u5370\u5237\u8a2d\u5b9a",
       u"Everyday",
       7,
       346,
       {{u"MediaType", 0, {{u"Glossy", u"Glossy Paper"}, {u"Heavy", u"Heavy 111-130 g"}}}, {u"Duplex", 1, {}}},
       1036 + 520 + 2 * 1024 + 520},
      {"shortcut_latin_cjk.bin", u"A\u4e00", u"A\u4e00", 0, 345, {{u"InputBin", 0, {{u"Tray2", u"Tray \u4e8c"}}}},
       1036 + 520 + 1024},
  };
}

TEST(ShortcutBlob, EncodesAsTheIndependentEncoderDoes) {
  for (const GoldenShortcut& g : GoldenShortcuts()) {
    SCOPED_TRACE(g.file);
    ShortcutRecord record = MakeShortcut(g.name, g.base, g.reserved, g.bitmap, g.features);
    BYTE* data = nullptr;
    const DWORD size = SerializeShortcut(&data, record);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, g.size);
    EXPECT_EQ(std::vector<BYTE>(data, data + size), ReadFile(tovtest::DataFile(std::string("shortcuts/") + g.file)));
    delete[] data;
    FreeShortcutFeatures(&record);
  }
  // The worked example of the format, byte for byte.
  const std::vector<BYTE> ab = ReadFile(tovtest::DataFile("shortcuts/shortcut_ab.bin"));
  const std::vector<BYTE> head = {0x41, 0, 0x62, 0, 0, 0, 0, 0x41, 0, 0x62, 0, 0, 0, 0,
                                  0,    0, 0,    0, 0, 0, 0, 0,    0x59, 0x01, 0, 0};
  ASSERT_EQ(ab.size(), 1036u);
  EXPECT_EQ(std::vector<BYTE>(ab.begin(), ab.begin() + 26), head);
  EXPECT_EQ(std::count(ab.begin() + 26, ab.end(), 0), 1010);
}

TEST(ShortcutBlob, DecodesTheGoldenRecordsFieldByField) {
  for (const GoldenShortcut& g : GoldenShortcuts()) {
    SCOPED_TRACE(g.file);
    const std::vector<BYTE> stored = ReadFile(tovtest::DataFile(std::string("shortcuts/") + g.file));
    ShortcutRecord r{};
    ASSERT_TRUE(ParseShortcut(stored.data(), DWORD(stored.size()), &r));
    EXPECT_EQ(std::u16string(r.name), g.name);
    EXPECT_EQ(std::u16string(r.baseName), g.base);
    EXPECT_EQ(r.reserved, g.reserved);
    EXPECT_EQ(r.bitmapId, g.bitmap);
    ASSERT_EQ(r.featureCount, int32_t(g.features.size()));
    for (size_t f = 0; f < g.features.size(); ++f) {
      const ShortcutFeatureRecord* feature = r.features[f];
      EXPECT_EQ(std::u16string(feature->name), g.features[f].name);
      EXPECT_EQ(feature->controlKind, g.features[f].kind);
      ASSERT_EQ(feature->optionCount, int32_t(g.features[f].options.size()));
      for (size_t o = 0; o < g.features[f].options.size(); ++o) {
        EXPECT_EQ(std::u16string(feature->optionKeywords[o]), g.features[f].options[o].keyword);
        EXPECT_EQ(std::u16string(feature->optionTexts[o]), g.features[f].options[o].text);
      }
    }
    FreeShortcutFeatures(&r);
  }
}

TEST(ShortcutBlob, WhatTheDriverWritesTheIndependentDecoderReads) {
  tovtest::TempRoot root;
  // An absent feature and absent option texts still take their fields, so
  // the fields after them stay where a reader looks for them.
  ShortcutRecord r = MakeShortcut(u"\u5370\u5237", u"Ab", 0, 345, {{u"MediaType", 0, {{u"Glossy", u"Glossy Paper"}}}});
  ShortcutFeatureRecord* blank = NewShortcutFeature(u"OutputBin", 0, 1);
  delete[] blank->optionTexts[0];
  blank->optionTexts[0] = nullptr;
  ASSERT_TRUE(AppendShortcutFeature(&r, blank));
  ASSERT_TRUE(AppendShortcutFeature(&r, NewShortcutFeature(u"Duplex", 1, 0)));
  BYTE* data = nullptr;
  const DWORD size = SerializeShortcut(&data, r);
  ASSERT_NE(data, nullptr);
  const std::string file = root.path() + "/blob.bin";
  WriteFile(file, data, size);
  delete[] data;
  FreeShortcutFeatures(&r);
  ASSERT_EQ(tovtest::RunShell(Codec() + " shortcut " + file + " > " + file + ".txt"), 0);
  EXPECT_EQ(ReadText(file + ".txt"),
            "name \xE5\x8D\xB0\xE5\x88\xB7\nbase Ab\nfeatures 3\nreserved 0\nbitmap 345\n"
            "feature MediaType kind 0 options 1\n  option Glossy = Glossy Paper\n"
            "feature OutputBin kind 0 options 1\n  option  = \n"
            "feature Duplex kind 1 options 0\n");
}

TEST(ShortcutBlob, TextsOfTheFullLengthGetTheRoomTheyTake) {
  tovtest::TempRoot root;
  // A 255-unit text encodes in 513 bytes, one more than its budget: the
  // buffer grows by what each such text needs; 254 units keep the budget.
  struct Case {
    size_t units;
    size_t size;
  } cases[] = {
      {254, 1036 + 2 * (520 + 2 * 1024)},
      {255, (2 * 513 + 12) + 2 * ((513 + 8) + 2 * (2 * 513))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.units);
    const std::u16string a(c.units, u'\u4e00'), b(c.units, u'b');
    ShortcutRecord r = MakeShortcut(a, b, 0, 345, {{a, 0, {{a, b}, {b, a}}}, {b, 0, {{b, b}, {a, a}}}});
    BYTE* data = nullptr;
    const DWORD size = SerializeShortcut(&data, r);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, c.size);
    ShortcutRecord back{};
    ASSERT_TRUE(ParseShortcut(data, size, &back));
    EXPECT_EQ(std::u16string(back.name), a);
    EXPECT_EQ(std::u16string(back.baseName), b);
    ASSERT_EQ(back.featureCount, 2);
    EXPECT_EQ(std::u16string(back.features[1]->name), b);
    EXPECT_EQ(std::u16string(back.features[1]->optionTexts[1]), a);
    const std::string file = root.path() + "/long.bin";
    WriteFile(file, data, size);
    delete[] data;
    ASSERT_EQ(tovtest::RunShell(Codec() + " shortcut " + file + " > " + file + ".txt"), 0);
    EXPECT_NE(ReadText(file + ".txt").find("features 2\n"), std::string::npos);
    FreeShortcutFeatures(&back);
    FreeShortcutFeatures(&r);
  }
}

TEST(ShortcutBlob, MalformedValuesAreRefusedWithoutReadingPastThem) {
  auto blob = [](const std::vector<BYTE>& head) { return head; };
  const std::vector<BYTE> ab = ReadFile(tovtest::DataFile("shortcuts/shortcut_ab.bin"));
  std::vector<BYTE> hugeCount(ab.begin(), ab.begin() + 26);
  hugeCount[14] = 0xFF;  // featureCount 0xFFFF with nothing behind it
  hugeCount[15] = 0xFF;
  std::vector<BYTE> japanese = ReadFile(tovtest::DataFile("shortcuts/shortcut_japanese.bin"));
  std::vector<BYTE> manyOptions = japanese;
  // The first feature's option count sits behind the two names, three
  // integers, "MediaType" and its kind.
  const size_t optionCountAt = (4 * 2 + 3) + (8 * 2 + 3) + 12 + (9 * 2 + 3) + 4;
  ASSERT_EQ(manyOptions[optionCountAt], 2);
  manyOptions[optionCountAt + 2] = 0x10;
  std::vector<BYTE> longName;
  for (int i = 0; i < 300; ++i) longName.insert(longName.end(), {'x', 0});
  longName.insert(longName.end(), {0, 0, 0});
  longName.resize(longName.size() + 1036, 0);
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"cut inside the name", blob({0x41, 0, 0x62})},
      {"cut inside the integers", std::vector<BYTE>(ab.begin(), ab.begin() + 20)},
      {"a count no value can hold", hugeCount},
      {"an option count past the value", manyOptions},
      {"cut inside a feature", std::vector<BYTE>(japanese.begin(), japanese.begin() + optionCountAt + 30)},
      {"a name of 300 units", longName},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Exactly the value's bytes on the heap: an over-read shows under ASan.
    auto* exact = new BYTE[c.bytes.size() + (c.bytes.empty() ? 1 : 0)];
    if (!c.bytes.empty()) std::memcpy(exact, c.bytes.data(), c.bytes.size());
    ShortcutRecord r{};
    EXPECT_FALSE(ParseShortcut(exact, DWORD(c.bytes.size()), &r));
    EXPECT_EQ(r.features, nullptr);
    EXPECT_EQ(r.featureCount, 0);
    delete[] exact;
  }
}

TEST(ShortcutRecords, ReleasingTwiceAndClearing) {
  ShortcutRecord r = MakeShortcut(u"Mine", u"Everyday", 3, 346, {{u"MediaType", 0, {{u"A", u"B"}}}, {u"X", 1, {}}});
  FreeShortcutFeatures(&r);
  EXPECT_EQ(r.features, nullptr);
  EXPECT_EQ(r.featureCount, 2) << "the count stays; the null array makes a second call do nothing";
  FreeShortcutFeatures(&r);
  EXPECT_EQ(std::u16string(r.name), u"Mine");

  ShortcutRecord c = MakeShortcut(u"Mine", u"Everyday", 3, 346, {{u"X", 1, {}}});
  ClearShortcutRecord(&c);
  EXPECT_EQ(std::u16string(c.name), u"");
  EXPECT_EQ(c.featureCount, 0);
  EXPECT_EQ(std::u16string(c.baseName), u"Everyday");
  EXPECT_EQ(c.bitmapId, 346u);
  EXPECT_EQ(c.reserved, 3u);

  // A list owns its records and its later nodes, not its first node.
  ShortcutRecordNode head{new ShortcutRecord(MakeShortcut(u"One", u"", 0, 0, {{u"X", 0, {{u"a", u"b"}}}})),
                          new ShortcutRecordNode{new ShortcutRecord(MakeShortcut(u"Two", u"", 0, 0, {})), nullptr}};
  FreeShortcutRecordList(&head);
  EXPECT_EQ(head.record, nullptr);
  EXPECT_EQ(head.next, nullptr);
}

// ---- preset records ----

void SetSettings(PresetNode* node, size_t recordOffset, const std::vector<BYTE>& bytes) {
  std::memcpy(node->record + recordOffset, bytes.data(), bytes.size());
}

std::vector<BYTE> Text(const std::u16string& text) {
  std::vector<BYTE> out;
  for (char16_t c : text) out.insert(out.end(), {BYTE(c), BYTE(c >> 8)});
  return out;
}

PresetNode* GoldenFeaturesNode() {
  PresetNode* node = NewPresetNodeZeroed();
  node->InitHeader();
  node->SetName(u"Two-Sided Draft");
  SetSettings(node, 0x0B4, {2, 0});
  SetSettings(node, 0x0B6, {1, 0});
  SetSettings(node, 0x47C, Text(u"Confidential"));
  SetSettings(node, 0x0F8, {4, 0, 0, 0});
  SetSettings(node, 0x1C18, {0xFF, 0xFF, 0xFF, 0xFF});
  AppendPresetFeature(&node->features, u"Duplex", u"DuplexNoTumble");
  AppendPresetFeature(&node->features, u"MediaType", u"Plain");
  AppendPresetFeature(&node->features, u"PrintQuality", u"FastRes1200");
  return node;
}

TEST(PresetRecord, EncodesAsTheIndependentEncoderDoes) {
  struct Case {
    const char* file;
    PresetNode* node;
    DWORD size;
  } cases[] = {
      {"preset_empty.bin", NewPresetNodeZeroed(), 17462},
      {"preset_features.bin", GoldenFeaturesNode(), 17600},
  };
  cases[0].node->InitHeader();
  cases[0].node->SetName(u"Office");
  for (Case& c : cases) {
    SCOPED_TRACE(c.file);
    BYTE* data = nullptr;
    DWORD size = 0;
    ASSERT_TRUE(SerializePreset(&data, &size, c.node));
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(c.node->RecordSize(), c.size);
    EXPECT_EQ(std::vector<BYTE>(data, data + size), ReadFile(tovtest::DataFile(std::string("shortcuts/") + c.file)));
    delete[] data;
    FreePresetNode(c.node);
  }
}

TEST(PresetRecord, DecodesAndWritesBackTheSameBytes) {
  const std::vector<BYTE> stored = ReadFile(tovtest::DataFile("shortcuts/preset_features.bin"));
  PresetNode* node = NewPresetNodeZeroed();
  PresetParseContext context;
  context.installationComplete = 0;
  ASSERT_TRUE(ParsePreset(stored.data(), DWORD(stored.size()), node, context));
  EXPECT_EQ(node->Name(), u"Two-Sided Draft");
  EXPECT_EQ(node->FeatureCount(), 3u);
  ASSERT_NE(node->features, nullptr);
  EXPECT_EQ(std::u16string(node->features->next->feature), u"MediaType");
  EXPECT_EQ(std::u16string(node->features->next->option), u"Plain");
  EXPECT_EQ(std::u16string(FindPresetFeatureOption(node->features, u"printquality")), u"FastRes1200");
  BYTE* data = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(SerializePreset(&data, &size, node));
  EXPECT_EQ(std::vector<BYTE>(data, data + size), stored);
  delete[] data;
  FreePresetNode(node);
}

TEST(PresetRecord, TheIndependentDecoderReadsWhatTheDriverWrites) {
  tovtest::TempRoot root;
  PresetNode* node = GoldenFeaturesNode();
  // A private job's PIN never goes into a quick set.
  SetSettings(node, kPresetPinOffset, {0x39, 0x30, 0, 0});
  AppendPresetFeature(&node->features, u"JXTray\u4e00", u"Tray\u4e8c");
  BYTE* data = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(SerializePreset(&data, &size, node));
  // It holds "no PIN" (-1); 0 would be a PIN.
  EXPECT_EQ(JXConstBlock(data, size).U32(kPresetPinOffset), 0xFFFFFFFFu);
  const std::string file = root.path() + "/preset.bin";
  WriteFile(file, data, size);
  delete[] data;
  FreePresetNode(node);
  ASSERT_EQ(tovtest::RunShell(Codec() + " preset " + file + " > " + file + ".txt"), 0);
  EXPECT_EQ(ReadText(file + ".txt"),
            "name Two-Sided Draft\nsize 17632\nversion 55\nsettings 17276\nfeatures 4\n"
            "feature Duplex = DuplexNoTumble\nfeature MediaType = Plain\nfeature PrintQuality = FastRes1200\n"
            "feature JXTray\xE4\xB8\x80 = Tray\xE4\xBA\x8C\n");
}

TEST(PresetRecord, AnOlderSettingsPartTakesItsTailFromTheReference) {
  const std::vector<BYTE> older = ReadFile(tovtest::DataFile("shortcuts/preset_older.bin"));
  PresetNode* reference = NewPresetNodeZeroed();
  std::memset(reference->Settings(), 0xAB, kPresetSettingsSize);
  struct Case {
    const char* what;
    const PresetNode* reference;
    bool factoryName;
    BYTE head, tail;  // a byte of the stored part and one behind it
  } cases[] = {
      {"rebuild merge", reference, false, 0x00, 0xAB},
      {"rebuild merge of Factory Defaults", reference, true, 0xAB, 0xAB},
      {"plain pool load (no other reference)", nullptr, false, 0x00, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PresetNode* node = NewPresetNodeZeroed();
    PresetParseContext context;
    context.installationComplete = 0;
    context.reference = c.reference;
    context.isFactoryDefaultsName = [&](const char16_t*) { return c.factoryName; };
    ASSERT_TRUE(ParsePreset(older.data(), DWORD(older.size()), node, context));
    EXPECT_EQ(node->Name(), u"Older");
    EXPECT_EQ(node->Settings()[100], c.head);
    EXPECT_EQ(node->Settings()[17100], c.tail);
    if (!c.factoryName) {
      EXPECT_EQ(node->Settings()[0], 3) << "stored duplex kept";
    }
    EXPECT_EQ(JXConstBlock(node->record, kPresetFixedSize).U32(kPresetSettingsSizeOffset), kPresetSettingsSize);
    ASSERT_NE(node->features, nullptr);
    EXPECT_EQ(std::u16string(node->features->option), u"Tumble");
    FreePresetNode(node);
  }
  FreePresetNode(reference);
}

std::vector<BYTE> WithU32(std::vector<BYTE> bytes, size_t at, DWORD value) {
  JXBlock(bytes.data(), bytes.size()).SetU32(at, value);
  return bytes;
}

// A record of the older name layout: 64 units of name, the settings size behind them.
std::vector<BYTE> OldNameLayout() {
  std::vector<BYTE> r(12 + 128 + 4 + kPresetSettingsSize + 4 + 2, 0);
  JXBlock b(r.data(), r.size());
  b.SetU32(0, DWORD(r.size()));
  b.SetU32(4, 55);
  b.SetU32(8, 64);
  b.SetText(12, 64, u"Legacy");
  b.SetU32(140, kPresetSettingsSize);
  b.SetU32(144, 0x01020304);
  return r;
}

TEST(PresetRecord, MalformedRecordsAreRefused) {
  const std::vector<BYTE> good = ReadFile(tovtest::DataFile("shortcuts/preset_features.bin"));
  std::vector<BYTE> cutEntry(good.begin(), good.end() - 20);
  cutEntry = WithU32(cutEntry, 0, DWORD(cutEntry.size()));
  std::vector<BYTE> noTerminator = good;  // the last option's zero unit overwritten
  noTerminator.resize(noTerminator.size() - 6);
  noTerminator.insert(noTerminator.end(), {'x', 0, 'y', 0, 'z', 0});
  noTerminator = WithU32(noTerminator, 0, DWORD(noTerminator.size()));
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    long installation;
    bool accepted;
  } cases[] = {
      {"size word differs from the value", WithU32(good, 0, DWORD(good.size() + 1)), 0, false},
      {"feature count larger than the value", WithU32(good, kPresetFeatureCountOffset, 5000), 0, false},
      {"an entry cut short", cutEntry, 0, false},
      {"a keyword without its end", noTerminator, 0, false},
      {"name capacity above 82", WithU32(good, 8, 83), 0, false},
      {"older name layout once installed", OldNameLayout(), 0, false},
      {"older name layout during installation", OldNameLayout(), 1, true},
      {"older name layout, state unknown", OldNameLayout(), -1, true},
      {"shorter than a header", std::vector<BYTE>(good.begin(), good.begin() + 10), 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* exact = new BYTE[c.bytes.size()];
    std::memcpy(exact, c.bytes.data(), c.bytes.size());
    PresetNode* node = NewPresetNodeZeroed();
    PresetParseContext context;
    context.installationComplete = c.installation;
    EXPECT_EQ(ParsePreset(exact, DWORD(c.bytes.size()), node, context), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(node->Name(), u"Legacy");
      EXPECT_EQ(JXConstBlock(node->Settings(), kPresetSettingsSize).U32(0), 0x01020304u);
      // Written back, it reads as a record of the current layout.
      BYTE* data = nullptr;
      DWORD size = 0;
      ASSERT_TRUE(SerializePreset(&data, &size, node));
      EXPECT_EQ(JXConstBlock(data, size).U32(8), kPresetNameCapacity);
      PresetNode* again = NewPresetNodeZeroed();
      EXPECT_TRUE(ParsePreset(data, size, again, context));
      EXPECT_EQ(again->Name(), u"Legacy");
      FreePresetNode(again);
      delete[] data;
    } else {
      EXPECT_EQ(node->features, nullptr);
    }
    FreePresetNode(node);
    delete[] exact;
  }
}

TEST(PresetRecord, EntriesWithAnotherSeparatorAreDropped) {
  std::vector<BYTE> r = ReadFile(tovtest::DataFile("shortcuts/preset_features.bin"));
  // "Duplex" (6 units) and its field end after 15 bytes; its separator follows.
  ASSERT_EQ(r[kPresetFixedSize + 15], '.');
  r[kPresetFixedSize + 15] = ',';
  PresetNode* node = NewPresetNodeZeroed();
  ASSERT_TRUE(ParsePreset(r.data(), DWORD(r.size()), node, PresetParseContext{}));
  EXPECT_EQ(node->FeatureCount(), 2u);
  EXPECT_EQ(std::u16string(node->features->feature), u"MediaType");
  FreePresetNode(node);
}

TEST(PresetRecord, PoolIndexFromTheValueName) {
  struct Case {
    const char16_t* name;
    int index;
  } cases[] = {{u"PresetPool:0", 0}, {u"PresetPool:17", 17}, {u"PresetPool:70000", 70000}, {u"PresetPool", 0},
               {u"", 0},            {u"A:B:3", 0},          {u"PresetPool:12x", 12}};
  for (const Case& c : cases) EXPECT_EQ(PoolIndexFromValueName(c.name), c.index);
}

TEST(PresetSettingsMap, AgreesWithTheSettingsBlockLayout) {
  const auto& rows = PresetSettingsMap();
  std::set<uint32_t> recordBytes, blockBytes;
  for (const PresetSettingsRow& row : rows) {
    SCOPED_TRACE("record 0x" + std::to_string(row.recordOffset));
    EXPECT_GE(row.recordOffset, kPresetSettingsOffset);
    EXPECT_LE(row.recordOffset + row.width, kPresetSettingsOffset + kPresetSettingsSize);
    EXPECT_LE(row.blockOffset + row.width, kJXExpandedSize);
    for (uint32_t i = 0; i < row.width; ++i) {
      EXPECT_TRUE(recordBytes.insert(row.recordOffset + i).second) << "record bytes named twice";
      EXPECT_TRUE(blockBytes.insert(row.blockOffset + i).second) << "block bytes named twice";
    }
    // Each row is one field of the layout, or lies inside one (an array or a
    // table entry), never across the edge of a named field.
    for (const JXFieldInfo& field : JXPrivateDevModeFields()) {
      const bool overlaps = field.offset < row.blockOffset + row.width && row.blockOffset < field.offset + field.size;
      if (!overlaps) continue;
      const bool inside = field.offset <= row.blockOffset && row.blockOffset + row.width <= field.offset + field.size;
      const bool covers = row.blockOffset <= field.offset && field.offset + field.size <= row.blockOffset + row.width;
      EXPECT_TRUE(inside || covers) << field.name << " @" << field.offset << " size " << field.size << " against 0x"
                                    << std::hex << row.blockOffset << " width " << std::dec << row.width;
      if (row.text && inside && row.blockOffset == field.offset) {
        EXPECT_EQ(field.kind, JXFieldKind::WText) << field.name;
      }
    }
  }
  // Duplex, orientation, the watermark name and the PIN are where the
  // settings block keeps them.
  auto blockOf = [&](uint32_t recordOffset) {
    for (const PresetSettingsRow& row : rows)
      if (row.recordOffset == recordOffset) return int64_t(row.blockOffset);
    return int64_t(-1);
  };
  EXPECT_EQ(blockOf(0x0B4), int64_t(FindJXPrivateDevModeField("Duplex")->offset));
  EXPECT_EQ(blockOf(0x0B6), int64_t(FindJXPrivateDevModeField("Orientation")->offset));
  EXPECT_EQ(blockOf(0x47C), int64_t(FindJXPrivateDevModeField("Watermarks")->offset));
  EXPECT_EQ(blockOf(kPresetPinOffset), int64_t(FindJXPrivateDevModeField("PIN")->offset));
}

}  // namespace

}  // namespace shortcut_codec_test
