#include "bidi/ledm_oid_map.h"

#include <cstring>
#include <string>

#include "bidi/oid_object.h"

namespace QPrint {

namespace {

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }
std::string Num(int n) { return std::to_string(n); }

bool EqualsIgnoringCase(const std::string& text, const char* word) {
  size_t n = std::strlen(word);
  if (text.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

// The last component of the tray keys: .1, .2, .3, then .5 to .15 (no .4).
int TrayKeyIndex(int position) { return position <= 2 ? position + 1 : position + 2; }
constexpr int kTrayPositions = 14;

constexpr const char16_t* kProductInfo = u"/prdcfgdyn:ProductConfigDyn/prdcfgdyn:ProductInformation/";
constexpr const char16_t* kProductInfo2 = u"/prdcfgdyn2:ProductConfigDyn/prdcfgdyn:ProductInformation/";
constexpr const char16_t* kInfoCap = u"/prdcfgcap:ProductConfigCap/prdcfgcap:ProductInformationCap";
// The second-generation page keeps the first-generation element for the
// language-family root, and its own for the interpreter list.
constexpr const char16_t* kInfoCap2Root = u"/prdcfgcap2:ProductConfigCap/prdcfgcap:ProductInformationCap";
constexpr const char16_t* kInfoCap2 = u"/prdcfgcap2:ProductConfigCap/prdcfgcap2:ProductInformationCap";

}  // namespace

void OIDLEDMMapperFactory::BuildMap() {
  auto add = [this](const std::string& oid, int32_t type, int32_t cacheFlag, const std::u16string& path,
                    const std::string& next, OIDPostConverterFn post,
                    std::initializer_list<std::u16string> alternates) {
    auto* mapper = new OIDMapper(type, cacheFlag, path, next, nullptr, post);
    for (const std::u16string& alternate : alternates) mapper->AddAlternate(alternate);
    Register(oid, mapper);
  };

  // Device description.
  for (const char* oid : {"1.3.6.1.2.1.25.3.2.1.3.1", "1.3.6.1.4.1.11.2.3.9.1.1.7.0"})
    add(oid, 0, 1, std::u16string(kProductInfo) + u"dd:MakeAndModel", kInvalidOid, nullptr,
        {std::u16string(kProductInfo2) + u"dd:MakeAndModel"});

  // Duplex path type.
  const std::string duplex = "1.3.6.1.2.1.43.13.4.1.9.1.";
  for (int i = 1; i <= 2; ++i)
    add(duplex + Num(i), 0, 1, u"/prdcfgcap:ProductConfigCap/prdcfgcap:ProductSettingsCap/dd:SupportedFeatures",
        i == 1 ? duplex + "2" : kInvalidOid, ConvertDuplexPathType,
        {u"/prdcfgcap2:ProductConfigCap/prdcfgcap2:ProductSettingsCap/prdcfgcap2:DuplexSupport"});

  // Marker colorant.
  const std::string colorant = "1.3.6.1.2.1.43.12.1.1.2.1.";
  for (int i = 1; i <= 2; ++i)
    add(colorant + Num(i), 1, 1, u"/pucap:ProductUsageCap/pucap:ConsumableSubunitCap/pucap:MarkerColorSupport",
        i == 1 ? colorant + "2" : kInvalidOid, nullptr, {});

  // Interpreter columns: a root, then positions 0 to 2.
  struct Column {
    const char* root;
    int32_t type;
    std::u16string rootPath;
    std::u16string rootAlternate;
    const char16_t* element;
  };
  const Column columns[] = {
      {"1.3.6.1.2.1.43.15.1.1.2.1", 1, kInfoCap, kInfoCap2Root, u"dd:Description"},
      {"1.3.6.1.2.1.43.15.1.1.5.1", 0, u"", u"", u"dd:DocumentFormat"},
      {"1.3.6.1.2.1.43.15.1.1.3.1", 0, u"", u"", u"dd:Version/dd:Revision"},
  };
  for (const Column& column : columns) {
    const std::string root = column.root;
    if (column.rootAlternate.empty())
      add(root, column.type, 1, column.rootPath, root + ".0", nullptr, {});
    else
      add(root, column.type, 1, column.rootPath, root + ".0", nullptr, {column.rootAlternate});
    for (int i = 0; i <= 2; ++i) {
      std::u16string tail = u"/prdcfgcap:PersonalitySupport/dd:Interpreter[" + Wide(Num(i)) + u"]/" + column.element;
      add(root + "." + Num(i), column.type, 1, std::u16string(kInfoCap) + tail,
          i < 2 ? root + "." + Num(i + 1) : kInvalidOid, nullptr, {std::u16string(kInfoCap2) + tail});
    }
  }

  // Input-tray names and feeder types. Each position chains to the next key
  // of its column so a walk reaches every tray and ends.
  const std::string names = "1.3.6.1.2.1.43.8.2.1.13.1";
  const std::string feeders = "1.3.6.1.2.1.43.8.2.1.2.1";
  auto trayKey = [](const std::string& column, int position) {
    return position < kTrayPositions ? column + "." + Num(TrayKeyIndex(position)) : std::string(kInvalidOid);
  };
  add(names, 0, 1, u"", trayKey(names, 0), InsertTrayNameBlank, {});
  for (int i = 0; i < kTrayPositions; ++i)
    add(trayKey(names, i), 0, 1, u"/mhdyn:MediaHandlingDyn/mhdyn:InputTray[" + Wide(Num(i)) + u"]/dd:InputBin",
        trayKey(names, i + 1), InsertTrayNameBlank, {});
  for (int i = 0; i < kTrayPositions; ++i) {
    std::u16string tray = u"/mhdyn:MediaHandlingDyn/mhdyn:InputTray[" + Wide(Num(i)) + u"]/";
    add(trayKey(feeders, i), 0, 1, tray + u"dd:FeederType", trayKey(feeders, i + 1), ConvertFeederType,
        {tray + u"dd:InputBin"});
  }

  // Engine speed, serial number, memory.
  const std::u16string speed = std::u16string(kInfoCap) + u"/dd:PrintEnginePPM";
  const std::u16string speed2 = u"/prdcfgcap2:ProductConfigCap/prdcfgcap2:ProductInformationCap/prdcfgcap:PrintEnginePPM";
  add("1.3.6.1.2.1.43.13.4.1.4.1.1", 1, 0, speed, kInvalidOid, nullptr, {speed2});
  add("1.3.6.1.4.1.11.2.3.9.4.2.1.1.3.3.0", 0, 1, std::u16string(kProductInfo) + u"dd:SerialNumber", kInvalidOid,
      nullptr, {std::u16string(kProductInfo2) + u"dd:SerialNumber"});
  add("1.3.6.1.2.1.25.2.2.0", 1, 1, u"/prdcfgdyn:ProductConfigDyn/prdcfgdyn:Memory/dd:TotalMemory", kInvalidOid,
      nullptr, {u"/prdcfgdyn2:ProductConfigDyn/prdcfgdyn:Memory/dd:TotalMemory"});

  // Media types 13 to 45. Every position is read at its own element, the
  // second one included.
  for (int i = 0; i <= 32; ++i) {
    std::u16string index = Wide(Num(i));
    add("1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.8.3." + Num(13 + i) + ".1.0", 0, 1,
        u"/mediacap:MediaCap/mediacap:MediaTypeSupport/dd:MediaType[" + index + u"]", kInvalidOid, nullptr,
        {u"/mediacap2:MediaCap/mediacap:MediaTypeSupport/dd:MediaType[" + index + u"]"});
  }

  // Engine speed under its second key.
  add("1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.2.26.0", 1, 0, speed, kInvalidOid, nullptr, {speed2});

  // Input-tray capacities.
  for (int i = 0; i < kTrayPositions; ++i) {
    std::u16string index = Wide(Num(i));
    add("1.3.6.1.2.1.43.8.2.1.9.1." + Num(TrayKeyIndex(i)), 1, 0,
        u"/mhcap:MediaHandlingCap/mhcap:InputTrayCap[" + index + u"]/mhcap:MaxCapacitySupport/dd:MaxCapacity",
        kInvalidOid, nullptr,
        {u"/mhcap2:MediaHandlingCap/mhcap2:InputTrayCap[" + index + u"]/mhcap2:MaxCapacitySupport/dd:MaxCapacity"});
  }

  // Disk storage media.
  const std::string disk = "1.3.6.1.2.1.25.3.6.1.2.";
  for (int i = 1; i <= 2; ++i)
    add(disk + Num(i), 0, 1, u"/sj:StoredJobsConfig/sj:StorageMedia", i == 1 ? disk + "2" : kInvalidOid,
        ConvertHardDisk, {u"/sj:StoredJobsConfig/sj:StorageMedia"});

  // Ink sliders and the finisher's model name.
  const std::string sliders = "1.3.6.1.4.1.11.2.3.9.4.2.1.1.1.127.0";
  add(sliders, 0, 1, u"/prncfgdyn2:PrintConfigDyn/prncfgdyn2:InkSliders", sliders, ConvertEnabledFlag,
      {u"/prncfgdyn2:PrintConfigDyn/prncfgdyn2:InkSliders"});
  const std::string finisher = "1.3.6.1.4.1.11.2.3.9.4.2.1.1.4.5.2.1.0";
  add(finisher, 0, 1, u"/mhcap2:MediaHandlingCap/mhcap:FinisherCap/mhcap:ModelName", finisher, nullptr,
      {u"/mhcap2:MediaHandlingCap/mhcap:FinisherCap/mhcap:ModelName"});
}

OIDMapperFactory* GetLEDMMapperFactory() {
  static OIDLEDMMapperFactory factory;
  return &factory;
}

bool ConvertDuplexPathType(const std::string&, QueryItemRef* item) {
  if (!item || !item->get()) return false;
  const BidiValue& value = item->get()->value;
  bool duplex = false;
  if (value.type == kBidiString)
    duplex = value.text.find("duplex") != std::string::npos || value.text.find("disabled") != std::string::npos ||
             value.text.find("enabled") != std::string::npos;
  else if (value.type == kBidiInteger)
    duplex = value.integer >= 1 && value.integer != 6400;
  return item->SetInteger(duplex ? u"3" : u"6400");
}

bool ConvertFeederType(const std::string& oid, QueryItemRef* item) {
  if (!item || !item->get()) return false;
  const BidiQueryItem& raw = *item->get();
  if (oid.find("1.3.6.1.2.1.43.8.2.1.2.1") == std::string::npos ||
      raw.attributeName.find(u"prtInputType") == std::u16string::npos || raw.value.type == kBidiNone)
    return false;
  return item->SetInteger(u"4");
}

bool InsertTrayNameBlank(const std::string& oid, QueryItemRef* item) {
  if (!item || !item->get() || oid.empty()) return false;
  std::string& text = item->get()->value.text;
  // A name shorter than the word "Tray" is not a tray number: left alone.
  if (text.size() < 4) return false;
  if (text.find(' ', 4) != std::string::npos) return false;
  text.insert(4, 1, ' ');
  return true;
}

bool ConvertHardDisk(const std::string&, QueryItemRef* item) {
  if (!item || !item->get()) return false;
  BidiValue& value = item->get()->value;
  if (!EqualsIgnoringCase(value.text, "harddisk")) return false;
  value.type = kBidiInteger;
  value.integer = 3;
  value.status = kBidiAnswered;
  return true;
}

bool ConvertEnabledFlag(const std::string&, QueryItemRef* item) {
  if (!item || !item->get()) return false;
  const BidiValue& value = item->get()->value;
  bool enabled = value.type == kBidiString && EqualsIgnoringCase(value.text, "enabled");
  return item->SetInteger(enabled ? u"1" : u"0");
}

}  // namespace QPrint
