// The OID tables, the value writers and the converters of the XML bidi
// connections.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "bidi/ledm_oid_map.h"
#include "bidi/oid_mapper.h"
#include "bidi/oid_object.h"
#include "bidi/plsxml_oid_map.h"
#include "bidi/pml_tree.h"
#include "settings/tickets/device_ticket.h"

namespace {

using QPrint::OIDMapper;
using QPrint::QueryItemRef;

std::vector<std::string> TrayKeys(const std::string& column) {
  std::vector<std::string> keys;
  for (int k : {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}) keys.push_back(column + "." + std::to_string(k));
  return keys;
}

// The LEDM keys in registration order, as the table lists them.
std::vector<std::string> LedmKeys() {
  std::vector<std::string> keys = {
      "1.3.6.1.2.1.25.3.2.1.3.1",    "1.3.6.1.4.1.11.2.3.9.1.1.7.0", "1.3.6.1.2.1.43.13.4.1.9.1.1",
      "1.3.6.1.2.1.43.13.4.1.9.1.2", "1.3.6.1.2.1.43.12.1.1.2.1.1",  "1.3.6.1.2.1.43.12.1.1.2.1.2",
      "1.3.6.1.2.1.43.15.1.1.2.1",   "1.3.6.1.2.1.43.15.1.1.2.1.0",  "1.3.6.1.2.1.43.15.1.1.2.1.1",
      "1.3.6.1.2.1.43.15.1.1.2.1.2", "1.3.6.1.2.1.43.15.1.1.5.1",    "1.3.6.1.2.1.43.15.1.1.5.1.0",
      "1.3.6.1.2.1.43.15.1.1.5.1.1", "1.3.6.1.2.1.43.15.1.1.5.1.2",  "1.3.6.1.2.1.43.15.1.1.3.1",
      "1.3.6.1.2.1.43.15.1.1.3.1.0", "1.3.6.1.2.1.43.15.1.1.3.1.1",  "1.3.6.1.2.1.43.15.1.1.3.1.2",
      "1.3.6.1.2.1.43.8.2.1.13.1",
  };
  for (auto& k : TrayKeys("1.3.6.1.2.1.43.8.2.1.13.1")) keys.push_back(k);
  for (auto& k : TrayKeys("1.3.6.1.2.1.43.8.2.1.2.1")) keys.push_back(k);
  keys.push_back("1.3.6.1.2.1.43.13.4.1.4.1.1");
  keys.push_back("1.3.6.1.4.1.11.2.3.9.4.2.1.1.3.3.0");
  keys.push_back("1.3.6.1.2.1.25.2.2.0");
  for (int n = 13; n <= 45; ++n) keys.push_back("1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.8.3." + std::to_string(n) + ".1.0");
  keys.push_back("1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.2.26.0");
  for (auto& k : TrayKeys("1.3.6.1.2.1.43.8.2.1.9.1")) keys.push_back(k);
  keys.push_back("1.3.6.1.2.1.25.3.6.1.2.1");
  keys.push_back("1.3.6.1.2.1.25.3.6.1.2.2");
  keys.push_back("1.3.6.1.4.1.11.2.3.9.4.2.1.1.1.127.0");
  keys.push_back("1.3.6.1.4.1.11.2.3.9.4.2.1.1.4.5.2.1.0");
  return keys;
}

TEST(OidTables, LedmTableRegistersEveryKeyOnceInOrder) {
  QPrint::OIDMapperFactory* factory = QPrint::GetLEDMMapperFactory();
  std::vector<std::string> expected = LedmKeys();
  ASSERT_EQ(expected.size(), 102u);
  EXPECT_EQ(factory->RegisteredOids(), expected);
  int strings = 0, integers = 0, uncached = 0, withAlternate = 0;
  for (const std::string& oid : expected) {
    const OIDMapper* m = factory->Find(oid);
    ASSERT_NE(m, nullptr) << oid;
    strings += m->valueType == 0;
    integers += m->valueType == 1;
    uncached += m->cacheFlag == 0;
    withAlternate += !m->alternates.empty();
    EXPECT_EQ(m->gate, nullptr) << oid;
    // Paths never carry stray blanks.
    EXPECT_TRUE(m->xpath.empty() || m->xpath.back() != u' ') << oid;
    // Every next OID is a registered key, the row itself or the end.
    EXPECT_TRUE(m->nextOid == "Invalid" || factory->Find(m->nextOid)) << oid << " -> " << m->nextOid;
  }
  EXPECT_EQ(strings, 79);
  EXPECT_EQ(integers, 23);
  EXPECT_EQ(uncached, 16);
  EXPECT_EQ(withAlternate, 83);  // 65 second-generation paths, 14 input bins, 4 repeats
}

TEST(OidTables, LedmRowsWithTheirPathsAndNextKeys) {
  QPrint::OIDMapperFactory* factory = QPrint::GetLEDMMapperFactory();
  struct Case {
    const char* oid;
    const char16_t* xpath;
    const char* next;
    const char16_t* firstAlternate;
  };
  const Case cases[] = {
      {"1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.8.3.14.1.0", u"/mediacap:MediaCap/mediacap:MediaTypeSupport/dd:MediaType[1]",
       "Invalid", u"/mediacap2:MediaCap/mediacap:MediaTypeSupport/dd:MediaType[1]"},
      {"1.3.6.1.2.1.43.8.2.1.13.1.3", u"/mhdyn:MediaHandlingDyn/mhdyn:InputTray[2]/dd:InputBin",
       "1.3.6.1.2.1.43.8.2.1.13.1.5", nullptr},
      {"1.3.6.1.2.1.43.8.2.1.13.1.15", u"/mhdyn:MediaHandlingDyn/mhdyn:InputTray[13]/dd:InputBin", "Invalid", nullptr},
      {"1.3.6.1.2.1.43.8.2.1.2.1.5", u"/mhdyn:MediaHandlingDyn/mhdyn:InputTray[3]/dd:FeederType",
       "1.3.6.1.2.1.43.8.2.1.2.1.6", u"/mhdyn:MediaHandlingDyn/mhdyn:InputTray[3]/dd:InputBin"},
      {"1.3.6.1.2.1.43.15.1.1.3.1.2",
       u"/prdcfgcap:ProductConfigCap/prdcfgcap:ProductInformationCap/prdcfgcap:PersonalitySupport/dd:Interpreter[2]/"
       u"dd:Version/dd:Revision",
       "Invalid",
       u"/prdcfgcap2:ProductConfigCap/prdcfgcap2:ProductInformationCap/prdcfgcap:PersonalitySupport/dd:Interpreter[2]/"
       u"dd:Version/dd:Revision"},
      {"1.3.6.1.2.1.43.8.2.1.9.1.15",
       u"/mhcap:MediaHandlingCap/mhcap:InputTrayCap[13]/mhcap:MaxCapacitySupport/dd:MaxCapacity", "Invalid",
       u"/mhcap2:MediaHandlingCap/mhcap2:InputTrayCap[13]/mhcap2:MaxCapacitySupport/dd:MaxCapacity"},
      {"1.3.6.1.4.1.11.2.3.9.4.2.1.1.1.127.0", u"/prncfgdyn2:PrintConfigDyn/prncfgdyn2:InkSliders",
       "1.3.6.1.4.1.11.2.3.9.4.2.1.1.1.127.0", u"/prncfgdyn2:PrintConfigDyn/prncfgdyn2:InkSliders"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<OIDMapper> m(factory->CreateMapper(c.oid));
    ASSERT_NE(m, nullptr) << c.oid;
    EXPECT_EQ(m->xpath, c.xpath) << c.oid;
    EXPECT_EQ(m->nextOid, c.next) << c.oid;
    if (c.firstAlternate) {
      ASSERT_FALSE(m->alternates.empty()) << c.oid;
      EXPECT_EQ(m->alternates.front(), c.firstAlternate) << c.oid;
    } else {
      EXPECT_TRUE(m->alternates.empty()) << c.oid;
    }
  }
}

TEST(OidTables, ProductInformationTableStartsWithTheProductNameRows) {
  QPrint::OIDMapperFactory* factory = QPrint::GetZORMapperFactory();
  std::unique_ptr<OIDMapper> m(factory->CreateMapper("1.3.6.1.2.1.25.3.2.1.3.1"));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->xpath, u"/ProductInformation/ProductName");
  EXPECT_EQ(m->nextOid, "Invalid");
  const std::vector<std::string>& keys = factory->RegisteredOids();
  ASSERT_EQ(keys.size(), 32u);
  EXPECT_EQ(keys[0], "1.3.6.1.2.1.25.3.2.1.3.1");
  EXPECT_EQ(keys[1], "1.3.6.1.4.1.11.2.3.9.1.1.7.0");
  EXPECT_EQ(keys[31], "1.3.6.1.2.1.43.8.2.1.2.1.5");
  int gates = 0;
  for (const std::string& oid : keys) {
    const OIDMapper* row = factory->Find(oid);
    gates += row->gate != nullptr;
    EXPECT_EQ(row->cacheFlag, 1);
    EXPECT_TRUE(row->alternates.empty());
    EXPECT_EQ(row->postConverter, nullptr);
  }
  EXPECT_EQ(gates, 7);
  EXPECT_EQ(factory->Find("1.3.6.1.2.1.43.15.1.1.2.1")->gate, &QPrint::PdlTableGate);
  EXPECT_EQ(factory->Find("1.3.6.1.2.1.43.8.2.1.13.1.5")->gate, &QPrint::TrayTableGate);
  EXPECT_EQ(factory->Find("1.3.6.1.2.1.43.8.2.1.13.1.5")->valueType, 2);
}

TEST(OidTables, KeysMatchExactly) {
  for (QPrint::OIDMapperFactory* factory : {QPrint::GetLEDMMapperFactory(), QPrint::GetZORMapperFactory()}) {
    for (const char* oid : {"1.3.6.1.4.1.11.2.3.9.1.1.7", "1.3.6.1.2.1.25.3.2.1.3.1.0", "Invalid", "",
                            "1.3.6.1.2.1.25.3.2.1.3.1 "}) {
      EXPECT_EQ(factory->CreateMapper(oid), nullptr) << oid;
    }
  }
}

TEST(OidTables, CopiesAreIndependent) {
  QPrint::OIDMapperFactory* factory = QPrint::GetLEDMMapperFactory();
  std::unique_ptr<OIDMapper> a(factory->CreateMapper("1.3.6.1.2.1.25.2.2.0"));
  std::unique_ptr<OIDMapper> b(factory->CreateMapper("1.3.6.1.2.1.25.2.2.0"));
  ASSERT_TRUE(a && b);
  ASSERT_NE(a.get(), b.get());
  a->alternates.clear();
  a->xpath.clear();
  EXPECT_EQ(b->alternates.size(), 1u);
  EXPECT_EQ(factory->Find("1.3.6.1.2.1.25.2.2.0")->alternates.size(), 1u);
  EXPECT_EQ(factory->Find("1.3.6.1.2.1.25.2.2.0")->xpath, u"/prdcfgdyn:ProductConfigDyn/prdcfgdyn:Memory/dd:TotalMemory");
}

TEST(OidTables, DevicePositionsBecomeTicketPositions) {
  const struct {
    const char16_t* device;
    const char16_t* ticket;
  } cases[] = {
      {u"/a/b[0]/c", u"/a/b[1]/c"},
      {u"/mhdyn:MediaHandlingDyn/mhdyn:InputTray[13]/dd:InputBin", u"/mhdyn:MediaHandlingDyn/mhdyn:InputTray[14]/dd:InputBin"},
      {u"/Zuv/InstalledPersonalitiesSupport/*[9]", u"/Zuv/InstalledPersonalitiesSupport/*[10]"},
      {u"/x[0]/y[1]", u"/x[1]/y[2]"},
      {u"/x[@a='1']", u"/x[@a='1']"},
      {u"/x[", u"/x["},
      {u"/x[12", u"/x[12"},
      {u"/x[]", u"/x[]"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(QPrint::TicketPath(c.device), c.ticket);
}

// Value writers.
struct Written {
  bool result;
  int32_t status;
  int32_t type;
  int32_t integer;
  std::string text;
};

Written Write(int32_t valueType, const std::u16string& text, int32_t encoding = 0) {
  BidiQueryItem item("1.2", u"");
  item.textEncoding = encoding;
  QueryItemRef ref(&item);
  bool r = ref.SetValue(text, valueType);
  return {r, item.value.status, item.value.type, item.value.integer, item.value.text};
}

TEST(QueryItemWriters, WritersByValueType) {
  struct Case {
    int32_t valueType;
    std::u16string text;
    int32_t encoding;
    Written expect;
  };
  const Case cases[] = {
      {1, u"12abc", 0, {true, 1, 1, 12, ""}},
      {1, u"  -42", 0, {true, 1, 1, -42, ""}},
      {1, u"+7", 0, {true, 1, 1, 7, ""}},
      {1, u"abc", 0, {true, 1, 1, 0, ""}},
      {1, u"2147483647", 0, {true, 1, 1, INT32_MAX, ""}},
      {1, u"-2147483648", 0, {true, 1, 1, INT32_MIN, ""}},
      {1, u"2147483648", 0, {false, 0, 3, -1, ""}},
      {1, u"99999999999999999999", 0, {false, 0, 3, -1, ""}},
      {1, u"", 0, {false, 0, 3, -1, ""}},
      {0, u"", 0, {false, 2, 3, -1, ""}},
      {0, u"Caf\u00e9", 0, {true, 1, 0, -1, "Caf\xe9"}},
      {0, u"Caf\u00e9", 2, {true, 1, 0, -1, "Caf\xc3\xa9"}},
      {0, u"Caf\u00e9", 1, {true, 1, 0, -1, "Caf\xc3\xa9"}},
      {2, u"Tray 1", 0, {true, 1, 2, -1, "Tray 1"}},
      {2, u"", 0, {false, 0, 3, -1, ""}},
      {3, u"x", 0, {false, 0, 3, -1, ""}},
  };
  for (const Case& c : cases) {
    Written w = Write(c.valueType, c.text, c.encoding);
    std::string what = "type " + std::to_string(c.valueType) + " case " + std::to_string(&c - cases);
    EXPECT_EQ(w.result, c.expect.result) << what;
    EXPECT_EQ(w.status, c.expect.status) << what;
    EXPECT_EQ(w.type, c.expect.type) << what;
    EXPECT_EQ(w.integer, c.expect.integer) << what;
    EXPECT_EQ(w.text, c.expect.text) << what;
  }
}

TEST(QueryItemWriters, BinaryCarriesTheBytesWithoutTerminator) {
  BidiQueryItem item("1.2", u"");
  QueryItemRef ref(&item);
  ASSERT_TRUE(ref.SetBinary(u"Tray\u00e9"));
  ASSERT_EQ(item.value.dataLength, 5u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(item.value.data), 5), "Tray\xe9");
  QueryItemRef none;
  EXPECT_FALSE(none.SetString(u"x"));
  EXPECT_FALSE(none.SetInteger(u"1"));
  EXPECT_FALSE(none.SetBinary(u"x"));
  EXPECT_FALSE(ref.SetOid(""));
  EXPECT_EQ(item.oid, "1.2");
}

TEST(QueryItemWriters, TicketOfUnknownTypeLeavesTheItemAlone) {
  QPrint::DeviceTicket ticket;  // no provider: device type 0
  BidiQueryItem item("1.3.6.1.2.1.25.3.2.1.3.1", u"MODEL_NAME");
  item.value.status = 5;
  QueryItemRef ref(&item);
  QPrint::OIDObject object;
  EXPECT_FALSE(object.QueryItem(false, item.oid, &ref, &ticket));
  EXPECT_FALSE(object.QueryItem(true, item.oid, &ref, &ticket));
  EXPECT_EQ(item.value.status, 5);
  EXPECT_EQ(item.oid, "1.3.6.1.2.1.25.3.2.1.3.1");
}

// Converters, on an item as a read left it.
struct Answer {
  int32_t status;
  int32_t type;
  std::string text;
  int32_t integer;
};

Answer Convert(QPrint::OIDPostConverterFn convert, const std::string& oid, Answer in, const std::u16string& name = u"") {
  BidiQueryItem item(oid.c_str(), name.c_str());
  item.value.status = in.status;
  item.value.type = in.type;
  item.value.text = in.text;
  item.value.integer = in.integer;
  QueryItemRef ref(&item);
  convert(oid, &ref);
  return {item.value.status, item.value.type, item.value.text, item.value.integer};
}

void ExpectEq(const Answer& got, const Answer& want, const std::string& what) {
  EXPECT_EQ(got.status, want.status) << what;
  EXPECT_EQ(got.type, want.type) << what;
  EXPECT_EQ(got.text, want.text) << what;
  EXPECT_EQ(got.integer, want.integer) << what;
}

TEST(LedmConverters, DuplexPathType) {
  const std::string oid = "1.3.6.1.2.1.43.13.4.1.9.1.1";
  const Answer three{1, 1, "", 3}, plain{1, 1, "", 6400};
  const struct {
    Answer in;
    Answer out;
  } cases[] = {
      {{1, 0, "duplex", -1}, three},    {{1, 0, "disabled", -1}, three}, {{1, 0, "auto-enabled", -1}, three},
      {{1, 0, "Duplex", -1}, plain},    {{1, 0, "simplex", -1}, plain},  {{1, 1, "", 1}, three},
      {{1, 1, "", 6400}, plain},        {{1, 1, "", 0}, plain},          {{1, 1, "", -5}, plain},
      {{0, 3, "", -1}, plain},          {{2, 3, "", -1}, plain},
  };
  for (const auto& c : cases) ExpectEq(Convert(QPrint::ConvertDuplexPathType, oid, c.in), c.out, c.in.text);
}

TEST(LedmConverters, TrayNameBlank) {
  const std::string oid = "1.3.6.1.2.1.43.8.2.1.13.1.3";
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Tray3", "Tray 3"},   {"Tray 2", "Tray 2"}, {"Envelope Feeder", "Envelope Feeder"},
      {"Tray", "Tray "},     {"Tra", "Tra"},       {"", ""},
      {"Tray12", "Tray 12"}, {"Manual", "Manu al"},
  };
  for (const auto& c : cases) ExpectEq(Convert(QPrint::InsertTrayNameBlank, oid, {1, 0, c.in, -1}), {1, 0, c.out, -1}, c.in);
  ExpectEq(Convert(QPrint::InsertTrayNameBlank, "", {1, 0, "Tray3", -1}), {1, 0, "Tray3", -1}, "no oid");
}

TEST(LedmConverters, FeederTypeHardDiskAndEnabledFlag) {
  const std::string feeder = "1.3.6.1.2.1.43.8.2.1.2.1.5";
  ExpectEq(Convert(QPrint::ConvertFeederType, feeder, {1, 0, "Cassette", -1}, u"prtInputType"), {1, 1, "", 4}, "type");
  ExpectEq(Convert(QPrint::ConvertFeederType, feeder, {1, 0, "Cassette", -1}, u"prtInputName"), {1, 0, "Cassette", -1},
           "other name");
  ExpectEq(Convert(QPrint::ConvertFeederType, feeder, {2, 3, "", -1}, u"prtInputType"), {2, 3, "", -1}, "not read");
  ExpectEq(Convert(QPrint::ConvertFeederType, "1.3.6.1.2.1.43.8.2.1.13.1.5", {1, 0, "x", -1}, u"prtInputType"),
           {1, 0, "x", -1}, "other column");

  ExpectEq(Convert(QPrint::ConvertHardDisk, "d", {1, 0, "HardDisk", -1}), {1, 1, "HardDisk", 3}, "hard disk");
  ExpectEq(Convert(QPrint::ConvertHardDisk, "d", {1, 0, "RamDisk", -1}), {1, 0, "RamDisk", -1}, "ram disk");

  ExpectEq(Convert(QPrint::ConvertEnabledFlag, "s", {1, 0, "Enabled", -1}), {1, 1, "", 1}, "enabled");
  ExpectEq(Convert(QPrint::ConvertEnabledFlag, "s", {1, 0, "disabled", -1}), {1, 1, "", 0}, "disabled");
  ExpectEq(Convert(QPrint::ConvertEnabledFlag, "s", {0, 3, "", -1}), {1, 1, "", 0}, "missing");
  ExpectEq(Convert(QPrint::ConvertEnabledFlag, "s", {1, 1, "enabled", 1}), {1, 1, "", 0}, "integer");
}

}  // namespace
