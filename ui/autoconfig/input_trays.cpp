// The device's input trays: their unknown values, the trays a printer
// selection left in printer data, the installable-tray features of an
// ordinary queue, and the input-slot list of a queue bound to whichever
// device the user picks.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "bidi/bidi_cache.h"
#include "platform/text.h"
#include "ui/autoconfig/cbidi.h"
#include "win32/spooler.h"
#include "win32/unidrv_oemui.h"

using std::u16string;

namespace {

// The text is used as a printf format, so it must hold exactly one integer conversion such as %d.
// The buffers limit it to 63 bytes of UTF-8 before the number is filled in.
u16string Numbered(const char16_t* format, int n) {
  char narrow[64];
  std::snprintf(narrow, sizeof narrow, "%s", platform::ToUtf8(format).c_str());
  char out[96];
  std::snprintf(out, sizeof out, narrow, n);
  return platform::FromUtf8(out);
}

// The decimal number at the start of the text (0 when there is none).
long LeadingNumber(const u16string& text) {
  long value = 0;
  for (char16_t c : text) {
    // A sign or a leading blank ends the number at once, so "550x" gives 550 but " 550" gives 0.
    if (c < u'0' || c > u'9') break;
    value = value * 10 + (c - u'0');
    if (value > 1000000000L) break;
  }
  return value;
}

u16string Upper(u16string text) { return platform::ToUpper(text); }

// Returns at least one part, even for an empty text, which is why callers may read parts[0]
// unchecked. Neighbouring separators give empty parts: "a--b" yields "a", "" and "b".
std::vector<u16string> Split(const u16string& text, char16_t separator) {
  std::vector<u16string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == u16string::npos ? u16string::npos : at - start));
    if (at == u16string::npos) break;
    start = at + 1;
  }
  return parts;
}

// Builds the REG_MULTI_SZ layout: each name with its terminator, then one more terminator for the
// list. {"Auto", "Tray1"} takes 5 + 6 + 1 = 12 characters, and an empty list is a single
// terminator.
std::u16string MultiString(const std::vector<u16string>& names) {
  u16string out;
  for (const u16string& name : names) {
    out += name;
    out.push_back(u'\0');
  }
  out.push_back(u'\0');
  return out;
}

// Longer texts are cut to 255 characters so that the terminator still fits the fixed array.
void CopyBounded(char16_t (&to)[256], const u16string& from) {
  const size_t n = std::min<size_t>(from.size(), 255);
  std::memcpy(to, from.data(), n * 2);
  to[n] = 0;
}

struct MfpTrayRow {
  const char16_t* deviceName;
  const char16_t* feature;
};
// Names are compared exactly, including case. Several device names may share a feature: three of
// the large-capacity names lead to Tray5_install.
constexpr MfpTrayRow kMfpTrays[] = {
    {u"Tray 1", u"Tray1_install"},
    {u"Tray 2", u"Tray2_install"},
    {u"Tray 3", u"Tray3_install"},
    {u"Tray 4", u"Tray4_install"},
    {u"Bypass Tray", u"ManualFeed_install"},
    {u"Large Capacity Cassette", u"Tray5_install"},
    {u"Large Capacity Upper Tray", u"Tray5_install"},
    {u"Large Capacity Lower Tray", u"Tray6_install"},
    {u"Auto Select", u"Auto_install"},
    {u"Inserter Upper Tray", u"InsUpH1_install"},
    {u"Inserter Lower Tray", u"InsLwH1_install"},
    {u"Large Capacity Tray", u"Tray5_install"},
};

}  // namespace

// Maps the kind word of a size keyword to a device tray number, or -1 when the word is unknown.
// The numbered kinds follow the fixed ones: "TRAY_21" is 7 and "TRAY_23" is 9.
int32_t TrayNumberOfKind(const char16_t* kind, const char16_t* recordName) {
  if (!kind) return -1;
  const std::u16string_view k(kind);
  auto is = [&](const char16_t* word) { return platform::EqualsNoCase(k, word); };
  if (is(u"MP")) return 1;
  if (is(u"CASSETTE") || is(u"UPPER_CASSETTE")) return 2;
  if (is(u"LOWER_CASSETTE")) return 3;
  if (is(u"ENVELOPE_FEEDER")) return 4;
  if (is(u"MIDDLE_CASSETTE") || is(u"HCI")) return 5;
  if (is(u"MIT")) return 6;
  for (int i = 1; i <= 6; ++i)
    if (is(Numbered(u"TRAY_2%d", i).c_str())) return 6 + i;
  // The GPD's keyword is spelt this way.
  if (is(u"OPTINOAL_CASSETTE")) {
    const u16string name(recordName ? recordName : u"");
    // Only one digit is read, so a record named "Tray3" gives 3 and "Tray12" gives 1. A name
    // without a digit in that place falls back to 2.
    if (name.size() > 4 && name.compare(0, 4, u"Tray") == 0 && name[4] >= u'0' && name[4] <= u'9')
      return name[4] - u'0';
    return 2;
  }
  return -1;
}

// ---- small readers ----

int32_t CBIDI::TrayType(int n) {
  std::vector<BYTE> data;
  DWORD type = 0;
  if (!ReadBidi(Numbered(u"prtInputType%d", n).c_str(), &data, &type) || data.empty()) return 0;
  // A text or an unusable answer is no type and counts as 0, except when its first byte is 127.
  // Otherwise the first byte alone is the type, which for a little-endian DWORD is its lowest
  // byte.
  if (type == REG_SZ || !IsUsableBidiAnswer(data.data(), DWORD(data.size()))) return data[0] == 127 ? 127 : 0;
  return data[0];
}

// The name is preferred and the description is only the fallback. The unknown text is passed over
// unless allowBlank is set, an empty text in either case. On failure the caller's string is left
// as it was.
bool CBIDI::ReadTrayName(int n, u16string* name, bool allowBlank) {
  for (const char16_t* format : {u"prtInputName%d", u"prtInputDescription%d"}) {
    u16string text;
    if (!printer_ || !BidiCache(printer_).GetText(Numbered(format, n).c_str(), &text)) continue;
    if (text.empty()) continue;
    if (text == kBidiUnknownText && !allowBlank) continue;
    if (name) *name = text;
    return true;
  }
  return false;
}

// ---- the two routines of a run ----

void CBIDI::UpdateInputTrays(int apply) {
  if (!apply) {
    for (int n = 1; n <= 16; ++n) {
      WriteBidiText(Numbered(u"prtInputModel%d", n).c_str(), kBidiUnknownText, 512);
      // The reset gives the first two trays a numeric type of 127 and a plain name, so the slot
      // builders still have trays to count when the device answers nothing. The other fourteen get
      // the unknown text even for their type.
      if (n <= 2) {
        WriteBidiDword(Numbered(u"prtInputType%d", n).c_str(), 127);
        WriteBidiText(Numbered(u"prtInputName%d", n).c_str(), Numbered(u"Tray %d", n).c_str(), 512);
      } else {
        WriteBidiText(Numbered(u"prtInputType%d", n).c_str(), kBidiUnknownText, 512);
        WriteBidiText(Numbered(u"prtInputName%d", n).c_str(), kBidiUnknownText, 512);
      }
      WriteBidiText(Numbered(u"prtInputDescription%d", n).c_str(), kBidiUnknownText, 512);
    }
    return;
  }
  // The import rewrites tray types, names and descriptions in the cache, so it has to happen
  // before a slot builder reads them.
  ImportSelectionTrays();
  for (int n = 1; n <= 16; ++n) {
    // Only a text is a model; a device's number or bytes are none.
    std::vector<BYTE> data;
    DWORD type = 0;
    u16string model;
    // A tray without a usable model keeps the pointer it already had; nothing is cleared here.
    if (!ReadBidi(Numbered(u"prtInputModel%d", n).c_str(), &data, &type) ||
        !BidiValueText(data.data(), DWORD(data.size()), type, &model) || model.empty())
      continue;
    if (model.size() > 255) model.resize(255);
    // The array owns its strings, so the previous model is released before the new one takes its
    // place.
    delete[] trayModels_[n - 1];
    trayModels_[n - 1] = new char16_t[model.size() + 1];
    std::memcpy(trayModels_[n - 1], model.c_str(), (model.size() + 1) * 2);
  }
}

bool CBIDI::ImportSelectionTrays() {
  // Once one selected tray has been found, later gaps are filled in instead of skipped. With types
  // stored for trays 2 and 4 only, tray 1 is left alone, 2 and 4 are copied, and 3 and 5 to 16 get
  // type 2 with the unknown name. The slot builders do not count type 2.
  bool started = false, any = false;
  for (int n = 1; n <= 16; ++n) {
    const u16string typeName = Numbered(u"QuesTrayType%d", n), nameName = Numbered(u"QuesTrayName%d", n);
    bool present = false;
    const DWORD type = ReadPrinterDword(typeName.c_str(), 0, &present);
    u16string name = kBidiUnknownText;
    if (present) {
      // The selection's values are consumed: each is deleted once read, so a second run does not
      // import them again over newer answers.
      DeletePrinterDataW(printer_, typeName.c_str());
      // The zeroed buffer has 257 characters and the read is limited to 512 bytes, or 256
      // characters, so the name is terminated even when the stored text fills the whole read.
      char16_t buffer[257] = {};
      DWORD kind = 0, needed = 0;
      if (GetPrinterDataW(printer_, nameName.c_str(), &kind, reinterpret_cast<BYTE*>(buffer), 512, &needed) ==
              ERROR_SUCCESS &&
          kind == REG_SZ)
        name = buffer;
      DeletePrinterDataW(printer_, nameName.c_str());
      started = any = true;
      WriteBidiDword(Numbered(u"prtInputType%d", n).c_str(), type);
    } else if (started) {
      WriteBidiDword(Numbered(u"prtInputType%d", n).c_str(), 2);
    } else {
      continue;
    }
    WriteBidiText(Numbered(u"prtInputName%d", n).c_str(), name.c_str(), 512);
    WriteBidiText(Numbered(u"prtInputDescription%d", n).c_str(), name.c_str(), 512);
  }
  return any;
}

void CBIDI::UpdateTrayCapacities(int apply) {
  if (!apply) {
    for (int n = 1; n <= 16; ++n) WriteBidiDword(Numbered(u"prtInputMaxCapacity%d", n).c_str(), kBidiUnknownNumber);
    return;
  }
  for (int n = 1; n <= 16; ++n) {
    DWORD capacity = 0;
    // A stored 0 means that the device gave no usable capacity. BuildInstallableTrayRecords relies
    // on this to switch to its other test.
    trayCapacities_[n - 1] = ReadUsableDword(Numbered(u"prtInputMaxCapacity%d", n).c_str(), &capacity) ? capacity : 0;
  }
  ApplyTrayConfiguration();
}

void CBIDI::ApplyTrayConfiguration() {
  if (!IsQuessaQueue()) {
    ApplyInstallableTrays();
    return;
  }
  // The choice follows the class found during this run, not GetProductClass(), so
  // DetectProductClass must have run first.
  switch (productClassFound_) {
    case 1:
      BuildMfpInputSlots();
      break;
    case 2:
      BuildPcInputSlots();
      break;
    case 3:
      BuildCanonInputSlots();
      break;
    default:
      BuildStandardInputSlots();
      break;
  }
}

// ---- ordinary queues ----

int CBIDI::BuildInstallableTrayRecords() {
  // The records are rebuilt from two keyword lists. Size keywords read as name-capacity-kind or
  // name-kind: "Tray3-550-LOWER_CASSETTE" gives capacity 550 and tray number 3. Name keywords read
  // as name-model and are matched against the models collected earlier, so UpdateInputTrays has to
  // run before this.
  trayRecords_.clear();
  std::vector<u16string> sizes, names;
  OptionKeywords(u"JXInstallableTraySize", &sizes);
  OptionKeywords(u"JXInstallableTrayName", &names);
  int sizeIndex = 0;
  for (const u16string& keyword : sizes) {
    const std::vector<u16string> parts = Split(keyword, u'-');
    InstallableTrayRecord record;
    CopyBounded(record.name, parts[0]);
    const u16string second = parts.size() > 1 ? parts[1] : u16string();
    const long number = LeadingNumber(second);
    if (number != 0) {
      record.capacity = int32_t(number);
      CopyBounded(record.kindName, parts.size() > 2 ? parts[2] : u16string());
    } else {
      CopyBounded(record.kindName, second);
    }
    record.trayNumber = TrayNumberOfKind(record.kindName, record.name);
    const int t = record.trayNumber;
    if (t >= 1 && t <= 16) {
      const DWORD answered = trayCapacities_[t - 1];
      if (answered != 0) {
        // The answered capacity must equal the keyword's, so that of several sizes for one tray
        // only the fitted one counts as installed. Tray 4, the envelope feeder, accepts any answer
        // other than 0.
        record.installed = (DWORD(record.capacity) == answered || t == 4) ? 1 : 0;
      } else {
        // Without a capacity the test goes by the keyword's position in the list, not by its tray
        // number: the first keyword looks at prtInputType3, the second at prtInputType4. From the
        // fifteenth on the number passes 16 and the record counts as not installed.
        const int k = 3 + sizeIndex;
        std::vector<BYTE> data;
        DWORD type = 0;
        DWORD value = 0;
        if (k <= 16 && ReadBidi(Numbered(u"prtInputType%d", k).c_str(), &data, &type) && type == REG_DWORD &&
            data.size() >= 4)
          std::memcpy(&value, data.data(), 4);
        record.installed = value != 0 ? 1 : 0;
      }
    }
    // The position advances for every size keyword, also for those with an unknown kind, because
    // the fallback above depends on it.
    ++sizeIndex;
    trayRecords_.push_back(record);
  }
  for (const u16string& keyword : names) {
    const std::vector<u16string> parts = Split(keyword, u'-');
    InstallableTrayRecord record;
    CopyBounded(record.name, parts[0]);
    CopyBounded(record.model, Upper(parts.size() > 1 ? parts[1] : u16string()));
    record.trayNumber = 0;
    const u16string model(record.model);
    auto matches = [&](const char16_t* text) {
      // An empty model would be found in any text, so it has to be refused here, along with unset
      // pointers and the unknown text.
      if (!text || !text[0] || u16string(text) == kBidiUnknownText || model.empty()) return false;
      return Upper(text).find(model) != u16string::npos;
    };
    bool found = false;
    for (char16_t* phd : phdModels_) found = found || matches(phd);
    if (!found)
      for (char16_t* tray : trayModels_) found = found || matches(tray);
    record.installed = found ? 1 : 0;
    trayRecords_.push_back(record);
  }
  return int(trayRecords_.size());
}

// Several records may share a name, one for each size. An installed one wins at once; otherwise
// the last match is reported. With "Tray2" at 0 and 1 and only 0 installed, the index is 0; with
// neither installed it is 1. The caller's index is written only on success.
bool CBIDI::FindTrayRecord(const char16_t* name, int count, int* index) {
  int found = -1;
  for (int i = 0; i < count && i < int(trayRecords_.size()); ++i) {
    if (!platform::EqualsNoCase(std::u16string_view(trayRecords_[i].name), std::u16string_view(name ? name : u"")))
      continue;
    if (trayRecords_[i].installed) {
      if (index) *index = i;
      return true;
    }
    found = i;
  }
  if (found < 0) return false;
  if (index) *index = found;
  return true;
}

void CBIDI::ApplyInstallableTrays() {
  const int count = BuildInstallableTrayRecords();
  IJXCoreUIHelper* helper = coreHelper();
  if (count > 0 && helper) {
    std::vector<u16string> features;
    if (!OptionKeywords(u"JXInstallableTrayFeatureName", &features)) return;
    for (const u16string& feature : features) {
      int index = -1;
      if (FindTrayRecord(feature.c_str(), count, &index)) {
        // A feature with a record of its own is a plain switch, where index 1 stands for installed
        // and 0 for not installed.
        SelectOptionByIndex(helper, feature.c_str(), trayRecords_[size_t(index)].installed ? 1 : 0);
        continue;
      }
      std::vector<u16string> options;
      OptionKeywords(feature.c_str(), &options);
      // A feature without a record of its own is a choice between models: its options are looked
      // up as record names and the first installed one is taken, or NOTINSTALLED when there is
      // none.
      const u16string* chosen = nullptr;
      for (const u16string& option : options)
        if (FindTrayRecord(option.c_str(), count, &index) && trayRecords_[size_t(index)].installed) {
          chosen = &option;
          break;
        }
      helper->SetOption(feature.c_str(), chosen ? chosen->c_str() : u"NOTINSTALLED", OEMCUIP_PRNPROP);
    }
  }
  WriteInputSlotHCIMap();
}

// ---- queues bound to the device the user picks ----

void CBIDI::WriteInputSlotList(const std::vector<u16string>& slots, bool manual, bool envelope,
                               bool internalExternal, int internalCount, int externalCount) {
  if (internalExternal) {
    DWORD last = DWORD(internalCount), external = DWORD(externalCount);
    SetPrinterDataW(printer_, u"LastInternalTray", REG_DWORD, reinterpret_cast<BYTE*>(&last), 4);
    SetPrinterDataW(printer_, u"NumExternalTray", REG_DWORD, reinterpret_cast<BYTE*>(&external), 4);
  } else {
    // Both counts are removed when they do not apply, so that values from an earlier device do not
    // stay behind in printer data.
    DeletePrinterDataW(printer_, u"LastInternalTray");
    DeletePrinterDataW(printer_, u"NumExternalTray");
  }
  const u16string list = MultiString(slots);
  SetInstalledTrays(list.c_str());
  // The byte count covers the list's terminators, since list.size() includes them and each
  // character takes two bytes.
  SetPrinterDataW(printer_, u"InputSlot", REG_MULTI_SZ, reinterpret_cast<BYTE*>(const_cast<char16_t*>(list.data())),
                  DWORD(list.size() * 2));
  BuildTrayNameMap(list.c_str(), manual ? 1 : 0, envelope ? 1 : 0);
}

void CBIDI::BuildStandardInputSlots() {
  // Type 4 trays are counted beforehand because a single one anywhere rules out all trays of type
  // 127 below, even those with a lower number.
  int type4 = 0;
  for (int n = 1; n <= 16; ++n)
    if (TrayType(n) == 4) ++type4;
  int first = -1, firstReal = -1, envelopeAt = -1, counted = 0;
  for (int n = 1; n <= 16; ++n) {
    const int32_t type = TrayType(n);
    const bool counts = type == 3 || type == 4 || type == 5 || (type == 127 && firstReal < 0 && type4 == 0);
    if (!counts) continue;
    if (first < 0) first = n;
    // This is a position among the counted trays, not a tray number: when trays 1 to 4 all count,
    // it is 3.
    if (n == 4) envelopeAt = counted;
    if (firstReal < 0 && type != 127 && ReadTrayName(n, nullptr)) firstReal = n;
    ++counted;
  }
  int external = 0;
  if (counted > 0) {
    for (int d = 1; d <= 6; ++d) {
      std::vector<BYTE> kind;
      if (!ReadBidi(Numbered(u"PHD%d-TYPE", d).c_str(), &kind) || kind.empty() || kind[0] != 10) continue;
      // An envelope device is already represented by tray 4, so counting it as an external tray
      // too would list it twice.
      if (envelopeAt >= 0 && phdModels_[d - 1] && Upper(phdModels_[d - 1]).find(u"ENVELOPE") != u16string::npos)
        continue;
      std::vector<BYTE> capacity;
      // A device that reports no capacity, or 0, still adds one external tray.
      const int trays = ReadBidi(Numbered(u"PHD%d-CAPACITY", d).c_str(), &capacity) && !capacity.empty() ? capacity[0] : 0;
      external += trays ? trays : 1;
    }
  }
  std::vector<u16string> slots{u"Auto"};
  const bool manual = first == 1;
  if (manual) slots.push_back(u"ManualFeed");
  // External trays are among the counted ones and are taken off the end. With trays 1 to 4 counted
  // and one external, the list is Auto, ManualFeed, Tray1, Tray2, Tray3, TrayExt1; with none
  // external, EnvFeed follows Tray3. The lower limit of 0 covers devices that report more external
  // trays than were counted.
  const int internal = std::max(0, counted - external);
  for (int i = 0; i < internal; ++i) {
    if (i == envelopeAt) {
      slots.push_back(u"EnvFeed");
    } else if (firstReal == 16) {
      slots.push_back(u"main");
      break;
    } else {
      slots.push_back(Numbered(u"Tray%d", first + i));
    }
  }
  for (int i = 1; i <= external; ++i) slots.push_back(Numbered(u"TrayExt%d", i));
  WriteInputSlotList(slots, manual, envelopeAt >= 0, external > 0, internal, external);
  UpdateInstallableTrays();
}

void CBIDI::BuildCanonInputSlots() {
  // Manual feed is assumed at first, dropped when the first counted tray is not number 1, and
  // restored by a readable tray of type 5.
  bool manual = true;
  int first = -1, firstReal = -1;
  std::vector<std::pair<u16string, int>> collected;  // name, first counted tray number
  for (int n = 1; n <= 16; ++n) {
    const int32_t type = TrayType(n);
    const bool counts = type == 3 || type == 4 || type == 5 || (type == 127 && firstReal < 0);
    if (!counts) continue;
    if (first < 0) {
      first = n;
      if (n != 1) manual = false;
    }
    u16string name;
    // Blank names are let through here because the code below makes up a name for them; only a
    // tray with neither text is skipped.
    if (!ReadTrayName(n, &name, true)) continue;
    if (type == 5) manual = true;
    if (firstReal < 0 && type != 127) firstReal = n;
    if (name != kBidiUnknownText) {
      collected.push_back({name, n});
    } else if (type != 5) {
      collected.push_back({n == 1 && manual ? u16string(u"Manual Feed") : Numbered(u"Tray %d", n), n});
    }
  }
  std::vector<u16string> slots{u"Auto"};
  int previous = first;
  for (const auto& [name, n] : collected) {
    const size_t blank = name.find_last_of(u' ');
    int k = previous;
    // The slot number comes from the word after the last blank: "Tray 3" gives Tray3, while
    // "Manual Feed" has no number there, gives 0 and becomes ManualFeed. A name without a blank
    // repeats the number before it, starting from the first counted tray.
    if (blank != u16string::npos) k = int(LeadingNumber(name.substr(blank + 1)));
    previous = k;
    slots.push_back(k == 0 && manual ? u16string(u"ManualFeed") : Numbered(u"Tray%d", k));
  }
  if (GetProductClass() == 3) {
    const int32_t unit = GetDocInsertionUnitCode();
    if (unit == 1) slots.push_back(u"InsUnit");
    if (unit == 2) {
      slots.push_back(u"InsUpH1");
      slots.push_back(u"InsLwH1");
    }
  }
  WriteInputSlotList(slots, manual, false, false, 0, 0);
  UpdateInstallableTrays();
}

void CBIDI::BuildPcInputSlots() {
  int trays = 0;
  for (int n = 1; n <= 16; ++n) {
    u16string name;
    // Only the number of matching names matters, and the slots are numbered from 1 whatever the
    // device's own numbering. For "MP Tray", "Tray 1" and "Tray 2" the count is 2 and the list is
    // Auto, ManualFeed, Tray1, Tray2.
    if (ReadTrayName(n, &name) && name != u"MP Tray") ++trays;
  }
  std::vector<u16string> slots{u"Auto"};
  if (trays > 0) slots.push_back(u"ManualFeed");
  for (int i = 1; i <= trays; ++i) slots.push_back(Numbered(u"Tray%d", i));
  WriteInputSlotList(slots, trays > 0, false, false, 0, 0);
  UpdateInstallableTrays();
}

void CBIDI::BuildMfpInputSlots() {
  std::vector<u16string> found;
  bool manual = false;
  for (int n = 1; n <= 16; ++n) {
    std::vector<BYTE> data;
    DWORD type = 0;
    u16string name;
    if (!ReadBidi(Numbered(u"prtInputName%d", n).c_str(), &data, &type) ||
        !BidiValueText(data.data(), DWORD(data.size()), type, &name))
      continue;
    for (const MfpTrayRow& row : kMfpTrays)
      if (name == row.deviceName) {
        found.emplace_back(row.feature);
        if (u16string(row.feature).find(u"ManualFeed") != u16string::npos) manual = true;
        break;
      }
  }
  // As soon as any tray is recognised, manual feed is added even if the device did not name it.
  if (!manual && !found.empty()) {
    found.emplace_back(u"ManualFeed_install");
    manual = true;
  }
  bool present = false;
  ReadPrinterDword(u"LastInternalTray", 0, &present);
  if (present) {
    DeletePrinterDataW(printer_, u"LastInternalTray");
    DeletePrinterDataW(printer_, u"NumExternalTray");
  }
  // The options have to be set before the slots are collected, because CollectInstalledTraySlots
  // reads the installed state back from them and not from the found names.
  SetTrayFeaturesFromNames(found, int(found.size()));
  std::vector<u16string> features;
  OptionKeywords(u"JXInstallableTrayFeatureName", &features);
  u16string list;
  CollectInstalledTraySlots(int(features.size()), &list);
  // The helper's printer handle is preferred when it has one; printer_ is the fallback.
  HANDLE printer = coreHelper() && coreHelper()->GetPrinterHandle() ? coreHelper()->GetPrinterHandle() : printer_;
  SetPrinterDataW(printer, u"InputSlot", REG_MULTI_SZ, reinterpret_cast<BYTE*>(list.data()), DWORD(list.size() * 2));
  BuildTrayNameMap(list.c_str(), manual ? 1 : 0, 0);
  UpdateInstallableTrays();
}

void CBIDI::SetTrayFeaturesFromNames(const std::vector<u16string>& names, int count) {
  IJXCoreUIHelper* helper = coreHelper();
  if (!helper) return;
  std::vector<u16string> features;
  if (!OptionKeywords(u"JXInstallableTrayFeatureName", &features)) return;
  for (const u16string& feature : features) {
    bool listed = false;
    for (int i = 0; i < count && i < int(names.size()); ++i) listed = listed || names[size_t(i)] == feature;
    if (listed) {
      u16string current;
      // A listed feature is changed only when it is unreadable or set to NOTINSTALLED, so another
      // choice already made there is kept. Features that are not listed are switched off.
      if (!ReadOption(feature.c_str(), &current) || platform::EqualsNoCase(current, u"NOTINSTALLED"))
        helper->SetOption(feature.c_str(), u"INSTALLED", OEMCUIP_PRNPROP);
    } else {
      helper->SetOption(feature.c_str(), u"NOTINSTALLED", OEMCUIP_PRNPROP);
    }
  }
}

int CBIDI::CollectInstalledTraySlots(int count, u16string* out) {
  std::vector<u16string> features, slots;
  OptionKeywords(u"JXInstallableTrayFeatureName", &features);
  for (int i = 0; i < count && i < int(features.size()); ++i) {
    u16string current;
    if (!ReadOption(features[size_t(i)].c_str(), &current) || !platform::EqualsNoCase(current, u"INSTALLED")) continue;
    // The slot name is the part before the underscore: "Tray1_install" becomes "Tray1". A feature
    // without an underscore is taken whole.
    slots.push_back(features[size_t(i)].substr(0, features[size_t(i)].find(u'_')));
  }
  const u16string list = MultiString(slots);
  if (out) *out = list;
  // The result is the list's length in characters with its terminators, not the number of slots:
  // Tray1 and Tray2 give 6 + 6 + 1 = 13, and no slots give 1.
  return int(list.size());
}
