// The USB device's input trays walked into the queue's settings: the names
// as the device gives them ("Tray2" becomes "Tray 2"), and a walk that goes
// back, stands still or never ends stops. The device is a stand-in that
// answers each walk step from its table of rows.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bidi/bidi_log.h"
#include "hub/feature_accessor.h"
#include "hub/print_path.h"
#include "hub/printer_settings.h"

namespace tray_walk_test {

using ::BidiQueryItem;

// Answers each step with the next row of a table; past its end, with an
// OID outside the input table.
class WalkingDevice : public QPrint::BidiPrinterConnectionIntf {
 public:
  // rows: (row suffix, tray name); `endless`: rows "1", "2", ... for ever.
  WalkingDevice(std::vector<std::pair<std::string, std::string>> rows, bool endless = false)
      : rows_(std::move(rows)), endless_(endless) {}
  bool Open(const char16_t*, const char16_t*, ULONG_PTR, ULONG_PTR) override { return true; }
  bool Reopen() override { return true; }
  bool Close() override { return true; }
  bool GetValues(BidiQueryItem*, int) override { return false; }
  bool GetNextValues(BidiQueryItem* items, int count) override {
    ++steps;
    std::string row, name;
    if (endless_) {
      row = std::to_string(steps);
      name = "Tray" + row;
    } else if (size_t(steps) <= rows_.size()) {
      row = rows_[size_t(steps) - 1].first;
      name = rows_[size_t(steps) - 1].second;
    } else {
      for (int i = 0; i < count; ++i) {
        items[i].oid = "1.3.6.1.2.1.43.9.1.1.1";
        items[i].value.status = kBidiAnswered;
        items[i].value.type = kBidiInteger;
        items[i].value.integer = 0;
      }
      return true;
    }
    items[0].oid = std::string(QPrint::deviceoid::kInputName) + "." + row;
    items[0].value.status = kBidiAnswered;
    items[0].value.type = kBidiBinary;
    items[0].value.text = name;
    if (count > 1) {
      items[1].oid = std::string(QPrint::deviceoid::kInputType) + "." + row;
      items[1].value.status = kBidiAnswered;
      items[1].value.type = kBidiInteger;
      items[1].value.integer = 4;
    }
    return true;
  }
  int32_t GetChannelKind() override { return 1; }
  int steps = 0;

 private:
  std::vector<std::pair<std::string, std::string>> rows_;
  bool endless_;
};

class RecordingSettings : public ::DeviceSettings {
 public:
  bool SetString(const char16_t* name, const char16_t* text) override {
    strings[name] = text;
    return true;
  }
  bool SetDword(const char16_t* name, DWORD value) override {
    dwords[name] = value;
    return true;
  }
  bool GetString(const char16_t*, std::u16string&) override { return false; }
  bool GetDword(const char16_t*, DWORD*) override { return false; }
  bool DeleteValue(const char16_t*) override { return false; }
  std::map<std::u16string, std::u16string> strings;
  std::map<std::u16string, DWORD> dwords;
};

TEST(TrayWalk, TheDevicesTraysAndWalksThatWouldNeverEnd) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> rows;
    bool endless;
    size_t trays;
    std::u16string first, second;
  };
  const Case cases[] = {
      {"two trays", {{"1", "Tray1"}, {"2", "Tray2"}}, false, 2, u"Tray 1", u"Tray 2"},
      {"back and forth", {{"1", "Tray1"}, {"2", "Tray2"}, {"1", "Tray1"}, {"2", "Tray2"}}, false, 2, u"Tray 1",
       u"Tray 2"},
      {"standing still", {{"1", "Tray1"}, {"1", "Tray1"}}, false, 1, u"Tray 1", u""},
      {"row 10 after row 9", {{"9", "Tray9"}, {"10", "Manual Feed"}}, false, 2, u"Tray 9", u"Manual Feed"},
      {"never ending", {}, true, size_t(QPrint::kMaxTrays), u"Tray 1", u"Tray 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WalkingDevice device(c.rows, c.endless);
    RecordingSettings settings;
    QPrint::PrintPath path;
    path.SetStringAttribute(u"LocalPort", u"USB001", true);
    QPrint::LocalPortFeatureAccessor accessor;
    EXPECT_TRUE(accessor.ReadTrays(&path, &device, &settings));
    EXPECT_EQ(settings.strings.size(), c.trays);
    EXPECT_LE(device.steps, QPrint::kMaxTrays + 1);
    EXPECT_EQ(settings.strings[u"QuesTrayName1"], c.first);
    if (!c.second.empty()) {
      EXPECT_EQ(settings.strings[u"QuesTrayName2"], c.second);
    }
    EXPECT_EQ(settings.dwords[u"QuesTrayType1"], 4u);
  }
}

}  // namespace tray_walk_test
