// The device tree's tray items: the form each tray holds from the printer's
// tray table, which trays the device shows, their names, and the input-slot
// values the rest of the driver reads.
//
// "TrayFormTable" is printer data another program writes; every step of its
// walk is bounded by the value's size, so a short or malformed value only
// ends the walk.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/byte_codec.h"
#include "foundation/user_printer_settings.h"
#include "platform/text.h"
#include "ui/features/jx_tree_view.h"
#include "win32/resources.h"
#include "win32/memory.h"
#include "win32/spooler.h"

namespace {

using std::u16string;
using std::u16string_view;

// Null equals nothing, not even another null.
bool Same(const char16_t* a, const char16_t* b) { return a && b && platform::EqualsNoCase(a, b); }
bool Same(const u16string& a, const char16_t* b) { return Same(a.c_str(), b); }

u16string ItemKeyword(const OPTITEM* item) {
  if (!item || !item->UserData) return {};
  const auto* data = reinterpret_cast<const USERDATA*>(item->UserData);
  if (data->dwSize < USERDATA_CBSIZE || !data->pKeyWordName) return {};
  return platform::FromAnsi(data->pKeyWordName);
}

// Asks for the size first, then reads. A missing value, an empty one and one that grew between the
// two calls all come back as an empty vector, so callers cannot tell them apart.
std::vector<BYTE> Bytes(HANDLE printer, const char16_t* name, DWORD* type = nullptr) {
  DWORD t = 0, needed = 0;
  if (!printer) return {};
  GetPrinterDataW(printer, const_cast<LPWSTR>(name), &t, nullptr, 0, &needed);
  if (!needed) return {};
  std::vector<BYTE> bytes(needed);
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &t, bytes.data(), needed, &needed) != ERROR_SUCCESS)
    return {};
  bytes.resize(needed);
  if (type) *type = t;
  return bytes;
}

// The characters of a value (an odd last byte dropped).
std::u16string Chars(const std::vector<BYTE>& bytes) {
  std::u16string out(bytes.size() / 2, u'\0');
  // The low byte comes first: 0x41 0x00 becomes "A".
  for (size_t i = 0; i < out.size(); ++i) out[i] = char16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return out;
}

// The strings of a multi-string value, up to its first empty string or its end.
std::vector<u16string> Split(const std::u16string& chars) {
  std::vector<u16string> out;
  size_t at = 0;
  while (at < chars.size()) {
    const size_t end = chars.find(u'\0', at);
    // A last string without a terminator still counts: "A\0B" and "A\0B\0\0" both give "A" and
    // "B".
    const size_t stop = end == u16string::npos ? chars.size() : end;
    if (stop == at) break;
    out.push_back(chars.substr(at, stop - at));
    at = stop + 1;
  }
  return out;
}

bool ReadList(HANDLE printer, const char16_t* name, std::vector<u16string>* out) {
  std::vector<BYTE> bytes = Bytes(printer, name);
  // Less than one character counts as no value, and *out keeps what it had. A value holding only
  // terminators succeeds with an empty list, so callers that need entries check the list as well.
  if (bytes.size() < 2) return false;
  *out = Split(Chars(bytes));
  return true;
}

// *value is left alone on failure, so callers set their default beforehand.
bool ReadDword(HANDLE printer, const char16_t* name, DWORD* value) {
  DWORD v = 0;
  if (!printer || GetPrinterDataDword(printer, name, &v) != ERROR_SUCCESS) return false;
  *value = v;
  return true;
}

// A multi-string of the strings, ended by an empty string.
u16string Join(const std::vector<u16string>& list) {
  // "A" and "B" become "A\0B\0\0"; an empty list becomes a single terminator. An empty string
  // inside the list would end it early for Split.
  u16string out;
  for (const u16string& s : list) {
    out += s;
    out.push_back(u'\0');
  }
  out.push_back(u'\0');
  return out;
}

void WriteMulti(HANDLE printer, const char16_t* name, const std::vector<u16string>& list) {
  const u16string text = Join(list);
  SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_MULTI_SZ,
                  reinterpret_cast<BYTE*>(const_cast<char16_t*>(text.data())), DWORD(text.size() * 2));
}

}  // namespace

// The last name is followed by three terminators, its own and two more: "Tray1" and "Tray4" give
// "Tray1\0Tray4\0\0\0". ReadList stops at the first empty string and so still gets exactly two
// entries.
u16string FirstAndLastTraysValue(const u16string& first, const u16string& last) {
  u16string value = first;
  value.push_back(u'\0');
  value += last;
  value.push_back(u'\0');
  value.push_back(u'\0');
  value.push_back(u'\0');
  return value;
}

// The records of a "TrayFormTable" value. PostScript queues write one
// character before the first record and two characters after each form in
// place of the third string.
std::vector<TrayFormRecord> ParseTrayFormTable(const std::u16string& value, bool postScript) {
  std::vector<TrayFormRecord> records;
  const size_t size = value.size();
  size_t at = postScript ? 1 : 0;
  // Takes the string at the position and moves past its terminator. The position therefore never
  // exceeds the size, which keeps the unsigned subtraction further down from wrapping.
  auto next = [&](u16string* out) {
    if (at >= size) return false;
    const size_t end = value.find(u'\0', at);
    if (end == u16string::npos) return false;  // no terminator: not a whole string
    if (out) *out = value.substr(at, end - at);
    at = end + 1;
    return true;
  };
  while (at < size) {
    TrayFormRecord r;
    if (!next(&r.tray) || r.tray.empty()) break;
    if (!next(&r.form)) break;
    // Stored before the rest of the record is checked, so a value cut off right after a form still
    // gives that last record.
    records.push_back(r);
    if (postScript) {
      if (size - at < 2) break;
      at += 2;
    } else if (!next(nullptr)) {
      break;
    }
  }
  return records;
}

// Walks the tree from the first tray to the last, both named by the printer's
// "TrayFormFirstAndLastTraysOption", and gives each item its device name, its form and its
// visibility, in that order, because the form lookup uses the new name.
void CJXTreeView::ApplyTrayFormTable() {
  OEMCUIPPARAM* param = commonUIParam_;
  HANDLE printer = Printer();
  if (!coreHelper_ || !param || !param->pDrvOptItems) return;
  std::vector<u16string> firstLast, slots, displayNames;
  if (!ReadList(printer, u"TrayFormFirstAndLastTraysOption", &firstLast) || firstLast.size() < 2) return;
  if (!ReadList(printer, u"InputSlot", &slots)) return;
  // Optional: without display names the trays are matched by keyword alone.
  ReadList(printer, u"InputSlotDisplayNames", &displayNames);
  std::vector<u16string> map;
  char16_t* mapText = nullptr;
  DWORD mapSize = 0;
  if (ReadInputSlotHCIMap(printer, &mapText, &mapSize) && mapText) {
    // The size is in bytes, hence the halving. ReadInputSlotHCIMap allocates the text and leaves
    // its release to the caller.
    map = Split(u16string(mapText, mapSize / 2));
    delete[] mapText;
  }
  const std::vector<TrayFormRecord> table = ParseTrayFormTable(Chars(Bytes(printer, u"TrayFormTable")), PdlType() == PDL_PS);
  std::vector<u16string> ready;
  ReadList(printer, u"printMediaReady", &ready);
  DWORD lastInternal = 0, external = 0;
  ReadDword(printer, u"LastInternalTray", &lastInternal);
  ReadDword(printer, u"NumExternalTray", &external);
  // With LastInternalTray 4 and NumExternalTray 2, the items "Tray5" and "Tray6" are hidden, the
  // first two "TrayExt" items stay visible and a third is hidden. Each kind uses up its own
  // counter, so their order in the tree does not matter.
  int32_t trayNumber = int32_t(lastInternal), firstCounter = int32_t(external), secondCounter = int32_t(external);
  const int32_t productClass = GetProductClass();

  bool walking = false, inserter = false;
  for (DWORD i = 0; i < param->cDrvOptItems; ++i) {
    OPTITEM* item = &param->pDrvOptItems[i];
    const u16string keyword = ItemKeyword(item);
    if (!walking) {
      if (keyword != firstLast[0]) continue;
      walking = true;
    }
    const u16string name = item->pName ? item->pName : u"";
    // Decided with the name the item had on entry; the renaming below could otherwise make the
    // last tray unrecognisable and let the walk run on.
    const bool last = name == firstLast[1] || keyword == firstLast[1];
    // The device's name of the tray.
    for (size_t s = 0; s < map.size(); ++s) {
      // The map, the display names and the slots are parallel lists: position s means the same
      // tray in all three. A match by name or by keyword is enough.
      const bool byName = s < displayNames.size() && displayNames[s] == name;
      const bool byKeyword = s < slots.size() && slots[s] == keyword;
      if (!byName && !byKeyword) continue;
      if (!map[s].empty() && map[s] != name) {
        // The item keeps the pointer after this method returns, while the map is a local, so the
        // name is copied to the sheet's heap.
        auto* copy = static_cast<char16_t*>(
            AllocateOnSheetHeap(param->hOEMHeap, DWORD((map[s].size() + 1) * sizeof(char16_t))));
        if (copy) {
          std::memcpy(copy, map[s].c_str(), (map[s].size() + 1) * sizeof(char16_t));
          item->pName = copy;
        }
        item->Flags &= ~static_cast<DWORD>(OPTIF_DISABLED);
        item->Flags |= OPTIF_CHANGED;
      }
      break;
    }
    // Read again, since the item may have just been renamed.
    const u16string trayName = item->pName ? item->pName : u"";
    const TrayFormRecord* record = nullptr;
    for (const TrayFormRecord& r : table)
      if (r.tray.compare(0, 22, trayName, 0, 22) == 0) {
        record = &r;
        break;
      }
    // Once an insertion unit tray is met, this stays set for the rest of the walk: that item and
    // every later one are hidden, and those without a table record get no form.
    if (Same(keyword, u"InsUpH1") || Same(keyword, u"InsLwH1") || Same(keyword, u"InsUnit")) inserter = true;
    if (record) {
      LONG select = 0;
      // The table's form is looked up only while the item has no changed mark. An item renamed
      // above already carries it and gets option 0, as does a tray whose form is empty, "0" or not
      // among the options.
      if (!(item->Flags & OPTIF_CHANGED) && !record->form.empty() && record->form != u"0" && item->pOptType)
        for (WORD k = 0; k < item->pOptType->Count; ++k) {
          const auto* text = static_cast<const char16_t*>(item->pOptType->pOptParam[k].pData);
          if (text && record->form == text) {
            select = k;
            break;
          }
        }
      item->Sel = select;
      coreHelper_->ApplyOptItemSelection(item, select, 2);
    } else if (!(item->Flags & OPTIF_DISABLED) && !inserter && item->pOptType) {
      LONG select = 0;
      // A tray without a record falls back on the first entry of "printMediaReady", or on option 0
      // if that is not among its options.
      if (!ready.empty())
        for (WORD k = 0; k < item->pOptType->Count; ++k) {
          const auto* text = static_cast<const char16_t*>(item->pOptType->pOptParam[k].pData);
          if (text && ready[0] == text) {
            select = k;
            break;
          }
        }
      item->Sel = select;
      coreHelper_->ApplyOptItemSelection(item, select, 2);
    }
    bool hide = inserter;
    if (!hide) {
      char16_t next[32];
      const std::string n = "Tray" + std::to_string(trayNumber + 1);
      // Runs one step past the text to write the terminator. "Tray" and a 32-bit number always fit
      // in 32 characters.
      for (size_t c = 0; c <= n.size(); ++c) next[c] = c < n.size() ? char16_t(n[c]) : 0;
      if (keyword.find(u"TrayExt") != u16string::npos) {
        if (trayNumber > 0 && firstCounter > 0) {
          --firstCounter;
        } else {
          hide = true;
        }
      } else if ((productClass == 1 || productClass == 3) && keyword == u"EnvFeed") {
        hide = true;
      } else if (Same(keyword, next) && secondCounter > 0) {
        hide = true;
        // The next numbered item is now compared with the following number, so only a consecutive
        // run after the last internal tray is hidden.
        ++trayNumber;
        --secondCounter;
      }
    }
    // The flag is cleared as well as set, so a tray hidden by an earlier run comes back when the
    // printer data has changed.
    if (hide)
      item->Flags |= OPTIF_HIDE;
    else
      item->Flags &= ~static_cast<DWORD>(OPTIF_HIDE);
    item->Flags |= OPTIF_CHANGED;
    // Tested at the end so that the last tray is itself processed.
    if (last) break;
  }
}

// Hides the tray options whose form is larger than the printer's custom paper range. It only ever
// adds hide flags; nothing hidden earlier is shown again.
void CJXTreeView::FilterDeviceTrayForms() {
  OEMCUIPPARAM* param = commonUIParam_;
  HANDLE printer = Printer();
  if (!param || !param->pDrvOptItems || !coreHelper_) return;
  const bool quessa = IsQuessaPrinter(printer);
  int32_t maxWidth = 0, maxLength = 0;
  GetCustomPaperRange(&maxWidth, &maxLength);
  // The queue's papers and bins as a parallel port reports them, and the
  // spooler's forms: without any of them the trays keep what the
  // description gave them.
  const int paperCount = DeviceCapabilitiesW(param->pPrinterName, u"LPT1:", DC_PAPERSIZE, nullptr, nullptr);
  const int binCount = DeviceCapabilitiesW(param->pPrinterName, u"LPT1:", DC_BINNAMES, nullptr, nullptr);
  if (paperCount <= 0 || binCount <= 0) return;
  DWORD formCount = 0;
  // The form array is released at the very end, so a new early return after this point has to free
  // it too.
  FORM_INFO_1W* forms = EnumFormsAlloc(printer, &formCount);
  if (!forms) return;
  std::vector<u16string> bins;
  {
    // Each bin name has a fixed field of 24 characters, and a name that fills it has no
    // terminator, so the length is found with a limit instead of reading up to a null.
    std::vector<char16_t> names(size_t(binCount) * 24 + 1);
    DeviceCapabilitiesW(param->pPrinterName, u"LPT1:", DC_BINNAMES, names.data(), nullptr);
    for (int b = 0; b < binCount; ++b) {
      const char16_t* name = names.data() + b * 24;
      size_t len = 0;
      while (len < 24 && name[len]) ++len;
      bins.emplace_back(name, len);
    }
  }
  DWORD trays = 0;
  ReadDword(printer, u"JXTrayCount", &trays);
  const bool userForms = GetPaperUtility(printer) != nullptr;
  // Item 0 is passed over: the trays are items 1 to JXTrayCount, limited by the number of items
  // there are.
  for (DWORD i = 1; i <= trays && i < param->cDrvOptItems; ++i) {
    OPTITEM* item = &param->pDrvOptItems[i];
    // A pointer value below 0x10000 is a resource id, not a string. Such an item ends the walk,
    // whereas an option of that kind is merely skipped.
    if (!item->pName || reinterpret_cast<uintptr_t>(item->pName) < 0x10000) break;
    const u16string name = item->pName;
    if (!quessa) {
      bool isBin = false;
      for (const u16string& b : bins) isBin = isBin || Same(b, name.c_str());
      if (!isBin && name.find(u"HelpIndex") != u16string::npos) {
        item->Flags |= OPTIF_HIDE;
        coreHelper_->ApplyOptItemSelection(item, item->Sel, 2);
      }
    }
    if (!item->pOptType) continue;
    for (WORD k = 0; k < item->pOptType->Count; ++k) {
      OPTPARAM& option = item->pOptType->pOptParam[k];
      const auto* text = static_cast<const char16_t*>(option.pData);
      if (!text || reinterpret_cast<uintptr_t>(text) < 0x10000 ||
          (option.Flags & (OPTPF_HIDE | OPTPF_OVERLAY_STOP_ICON)))
        continue;
      bool hide = false;
      // A form exactly as large as the limit stays; being over in one direction is enough to hide
      // it. Without both limits, or without a spooler form of that name, size hides nothing.
      for (DWORD f = 0; f < formCount && !hide; ++f)
        if (forms[f].pName && Same(forms[f].pName, text) && maxWidth > 0 && maxLength > 0)
          hide = forms[f].Size.cx > maxWidth || forms[f].Size.cy > maxLength;
      // When the queue has a paper utility, user custom forms are hidden whatever their size.
      if (userForms && u16string_view(text).find(u"JX_USERCUSTOMFORM") != u16string_view::npos) hide = true;
      if (hide) {
        option.Flags |= OPTPF_HIDE;
        coreHelper_->ApplyOptItemSelection(item, item->Sel, 2);
      }
    }
  }
  GlobalFree(forms);
}

// Gives the input-source options the device's tray names and, while "QuesUpdateNow" is set, writes
// the matching tables to printer data. Without a name map it does nothing at all, not even the
// tables.
void CJXTreeView::UpdateInputSlotTables(const char16_t* slotList, int32_t useDisplayNames) {
  HANDLE printer = Printer();
  char16_t* mapText = nullptr;
  DWORD mapSize = 0;
  if (!coreHelper_ || !ReadInputSlotHCIMap(printer, &mapText, &mapSize) || !mapText) return;
  const std::vector<u16string> map = Split(u16string(mapText, mapSize / 2));
  delete[] mapText;
  const char16_t* feature = PdlType() == PDL_PS ? u"InputSlot" : u"InputBin";
  std::vector<u16string> keywords;
  if (!OptionKeywords(feature, &keywords)) return;
  OPTITEM* item = nullptr;
  if (GetCoreItemByDMPubID(coreHelper_, DMPUB_DEFSOURCE, -1, &item) != kCoreOk || !item || !item->pOptType) return;
  std::vector<u16string> list;
  if (slotList)
    for (const char16_t* p = slotList; *p; p += std::char_traits<char16_t>::length(p) + 1) list.emplace_back(p);
  // One entry per option keyword, not per listed slot. With keywords Auto, Tray1, Tray2 and slots
  // Auto, Tray2 the result is 0, 2, 0xFFFF.
  std::vector<uint16_t> indices(keywords.size(), 0xFFFF);
  std::vector<u16string> names;
  bool changed = false;
  for (size_t k = 0; k < keywords.size() && k < list.size(); ++k) {
    // Option o of the item is taken to be keyword o of the feature, so both indexes are held below
    // the shorter of the two lists.
    for (WORD o = 0; o < item->pOptType->Count && o < keywords.size(); ++o) {
      OPTPARAM& option = item->pOptType->pOptParam[o];
      // Only a visible option with a text of its own: a resource id in its
      // place is no string to read.
      if ((option.Flags & OPTPF_HIDE) || !option.pData || IS_INTRESOURCE(option.pData) || keywords[o] != list[k])
        continue;
      indices[k] = o;
      const u16string text = static_cast<const char16_t*>(option.pData);
      // Stores the text from before the replacement below, so "InputSlotDisplayNames" receives the
      // item's earlier text and not the device's name.
      names.push_back(text);
      if (k < map.size() && !map[k].empty() && map[k] != text) {
        auto* copy = static_cast<char16_t*>(AllocateOnSheetHeap(
            commonUIParam_ ? commonUIParam_->hOEMHeap : nullptr, DWORD((map[k].size() + 1) * sizeof(char16_t))));
        if (copy) {
          std::memcpy(copy, map[k].c_str(), (map[k].size() + 1) * sizeof(char16_t));
          option.pData = copy;
          changed = true;
        }
      }
      break;
    }
  }
  (void)useDisplayNames;  // the item's texts are its display names here
  DWORD updateNow = 0;
  if (ReadDword(printer, u"QuesUpdateNow", &updateNow) && updateNow) {
    std::vector<BYTE> bytes;
    // Written low byte first: index 2 becomes 02 00.
    for (uint16_t v : indices) {
      bytes.push_back(BYTE(v & 0xFF));
      bytes.push_back(BYTE(v >> 8));
    }
    if (!bytes.empty())
      SetPrinterDataW(printer, const_cast<LPWSTR>(u"InputSlotIndicies"), REG_BINARY, bytes.data(), DWORD(bytes.size()));
    WriteMulti(printer, u"InputSlotDisplayNames", names);
    // The first keyword is not a tray to walk from, so the range starts at the second one and at
    // least two are needed.
    if (keywords.size() >= 2) {
      const u16string value = FirstAndLastTraysValue(keywords[1], keywords.back());
      SetPrinterDataW(printer, const_cast<LPWSTR>(u"TrayFormFirstAndLastTraysOption"), REG_MULTI_SZ,
                      reinterpret_cast<BYTE*>(const_cast<char16_t*>(value.data())), DWORD(value.size() * 2));
    }
  }
  // Applied once after all texts are replaced, with the selection unchanged.
  if (changed) {
    item->Flags |= OPTIF_CHANGED;
    coreHelper_->ApplyOptItemSelection(item, item->Sel, 1);
  }
}

// Runs the table update with the stored slot list. Without a stored list the update still runs,
// but no slot matches and no option is renamed.
void CJXTreeView::ApplyInputSlotList() {
  std::vector<BYTE> bytes = Bytes(Printer(), u"InputSlot");
  if (bytes.size() < 2) {
    UpdateInputSlotTables(nullptr, 1);
    return;
  }
  u16string list = Chars(bytes);
  // The stored value may lack its terminators; two are added so that the walk over the list always
  // finds its end.
  list.push_back(u'\0');
  list.push_back(u'\0');
  UpdateInputSlotTables(list[0] ? list.c_str() : nullptr, 1);
}

// Selects every option in turn, asks the core which setting results and hides the options whose
// setting is not in the list. Returns 0 when the loop finished, 1 when nothing could be tried and
// 2 when a setting could not be read. A null list keeps option 0 only; an empty one keeps nothing.
int32_t CJXTreeView::RestrictItemOptions(OPTITEM* item, const char16_t* allowed) {
  if (!item || !item->pOptType || !item->pOptType->pOptParam || !coreHelper_ || !commonUIParam_ ||
      !commonUIParam_->poemuiobj || !commonUIParam_->poemuiobj->pOemUIProcs)
    return 1;
  auto get = commonUIParam_->poemuiobj->pOemUIProcs->DrvGetDriverSetting;
  const std::string keyword = platform::ToAnsi(ItemKeyword(item));
  if (!get || keyword.empty()) return 1;
  std::vector<u16string> list;
  if (allowed)
    for (const char16_t* p = allowed; *p; p += std::char_traits<char16_t>::length(p) + 1) list.emplace_back(p);
  // Trying the options changes the item's selection, so the user's choice is kept here and put
  // back after the loop.
  const LONG remembered = item->Sel;
  int32_t result = 0;
  for (WORD o = 0; o < item->pOptType->Count; ++o) {
    OPTPARAM& option = item->pOptType->pOptParam[o];
    if (!option.pData || IS_INTRESOURCE(option.pData)) continue;
    // The core refuses a marked option: the mark is lifted while it is tried.
    const BYTE marked = option.Flags & OPTPF_OVERLAY_WARNING_ICON;
    option.Flags &= BYTE(~OPTPF_OVERLAY_WARNING_ICON);
    const LONG previous = item->Sel;
    item->Sel = o;
    coreHelper_->ApplyOptItemSelection(item, previous, 1);
    // The mark goes back on as soon as the option was tried, before any exit from the loop.
    option.Flags |= marked;
    DWORD needed = 0, count = 0;
    get(commonUIParam_->poemuiobj, keyword.c_str(), nullptr, 0, &needed, &count);
    // The first call only reports the size. The extra zero byte keeps the text terminated even if
    // the core does not count a terminator.
    std::vector<char> setting(needed + 1, 0);
    if (!needed || !get(commonUIParam_->poemuiobj, keyword.c_str(), setting.data(), needed, &needed, &count) ||
        !setting[0]) {
      // Options not reached keep their state. Only the loop is left, so the selection is still
      // restored below.
      result = 2;
      break;
    }
    bool keep;
    if (allowed) {
      const u16string wide = platform::FromAnsi(setting.data());
      keep = false;
      for (const u16string& entry : list) keep = keep || entry == wide;
    } else {
      keep = o == 0;
    }
    if (!keep) {
      option.Flags |= OPTPF_HIDE | OPTPF_OVERLAY_NO_ICON;
    }
  }
  // The core is told the option tried last as the previous selection, which is what it currently
  // holds.
  const LONG previous = item->Sel;
  item->Sel = remembered;
  item->Flags |= OPTIF_CHANGED;
  coreHelper_->ApplyOptItemSelection(item, previous, 1);
  return result;
}

void CJXTreeView::UpdateInputSlotItem(OPTITEM* inputSource) {
  std::vector<BYTE> bytes = Bytes(Printer(), u"InputSlot");
  u16string list;
  if (bytes.size() >= 2) {
    list = Chars(bytes);
    list.push_back(u'\0');
    list.push_back(u'\0');
  }
  // Points into the local list, which must not change until both calls below are done.
  const char16_t* slots = !list.empty() && list[0] ? list.c_str() : nullptr;
  // Comes before the table update because that passes over hidden options: when both work on the
  // same item, a slot refused here gets no index and no display name.
  RestrictItemOptions(inputSource, slots);
  UpdateInputSlotTables(slots, 0);
}

// Turns the display text of the feature's current option into a multi-string by cutting it at
// hyphens: "Plain-Thick" becomes "Plain\0Thick\0\0". The caller releases the result with delete[].
// Two hyphens in a row would end the list early for a reader.
char16_t* CJXTreeView::GetOptionTextList(const char16_t* feature) {
  std::u16string option;
  if (!feature || !ReadOption(feature, &option)) return nullptr;
  char16_t* value = nullptr;
  if (GetFeatureOptionValue(coreHelper_, feature, option.c_str(), &value) != 0 || !value) return nullptr;
  const size_t length = std::char_traits<char16_t>::length(value);
  // Two zeroed characters beyond the text provide the final double terminator.
  auto* list = new (std::nothrow) char16_t[length + 2]();
  if (list)
    for (size_t i = 0; i < length; ++i) list[i] = value[i] == u'-' ? u'\0' : value[i];
  delete[] reinterpret_cast<BYTE*>(value);
  return list;
}

BYTE* CJXTreeView::LookupModelValueByPath(const char16_t* feature, const char16_t* option, DWORD* size) {
  if (size) *size = 0;
  // Declared outside the branch because option may point into it until the cache is read.
  std::u16string current;
  if (!option) {
    if (!feature || !ReadOption(feature, &current)) return nullptr;
    option = current.c_str();
  }
  BYTE* data = nullptr;
  DWORD bytes = 0, type = 0;
  if (!ReadBidiCacheValue(Printer(), option, &data, &bytes, &type) || !data) return nullptr;
  if (size) *size = bytes;
  // Not released here; the data passes to the caller.
  return data;
}

// After the device's configuration was read, the slot list the queue keeps
// in printer data is put back into the tree.
void CJXTreeView::ApplyStoredInputSlot() { ApplyInputSlotList(); }

// ---- installable trays ----

namespace {
// Indexed by tray number, 0 to 10. The entries are string resource ids, so an index must be
// checked against 10 before use.
constexpr int32_t kSlotIds[11] = {241, 725, 726, 727, 728, 3490, 3491, 3492, 3493, 3494, 3495};
constexpr size_t kMaxMapIds = 30;
constexpr size_t kMaxMapChars = 255;

// The tray name of an installable-tray keyword: its part before the first "_".
u16string TrayName(const u16string& keyword) { return keyword.substr(0, keyword.find(u'_')); }

// The ids as decimal texts, at most 30 of them and 255 characters together.
std::vector<u16string> IdTexts(const std::vector<int32_t>& ids) {
  std::vector<u16string> out;
  size_t chars = 0;
  for (int32_t id : ids) {
    if (out.size() == kMaxMapIds) break;
    const std::string n = std::to_string(id);
    // Each id is counted with its terminator, and the list is cut between ids, never inside one.
    // Thirty ids of four digits take 150 characters, so for such ids the count limit applies
    // first.
    if (chars + n.size() + 1 > kMaxMapChars) break;
    chars += n.size() + 1;
    out.emplace_back(n.begin(), n.end());
  }
  return out;
}
}  // namespace

// Makes the installable trays agree with a slot list: "Tray3_install" is installed when "Tray3" is
// listed, ignoring case, and not installed otherwise. A null list therefore removes them all.
void CJXTreeView::SetInstalledTrays(const char16_t* slots) {
  if (!coreHelper_) return;
  std::vector<u16string> trays, names;
  if (!OptionKeywords(u"JXInstallableTrayFeatureName", &trays)) return;
  if (slots)
    for (const char16_t* p = slots; *p; p += std::char_traits<char16_t>::length(p) + 1) names.emplace_back(p);
  for (const u16string& tray : trays) {
    bool listed = false;
    for (const u16string& n : names) listed = listed || Same(n, TrayName(tray).c_str());
    u16string option;
    if (listed) {
      // A tray already installed is not set again; one whose option cannot be read is.
      if (!ReadOption(tray.c_str(), &option) || option != u"INSTALLED")
        coreHelper_->SetOption(tray.c_str(), u"INSTALLED", 2);
    } else {
      coreHelper_->SetOption(tray.c_str(), u"NOTINSTALLED", 2);
    }
  }
}

// Trays 5 and 6 depend on the large capacity option. With MXLC13 they are 7427 and 7428; with the
// other listed units tray 5 is 7429 and tray 6 keeps its table entry. Numbers outside 0 to 10 give
// 0.
int32_t CJXTreeView::GetMfdTrayHciId(int32_t tray) {
  if (tray == 5 || tray == 6) {
    u16string option;
    if (ReadOption(u"SHLargeCapacityTray", &option)) {
      if (tray == 5) {
        for (const char16_t* o : {u"MXLC11", u"MXLC12", u"MXLCX3N", u"MXLC15", u"MXLC16"})
          if (option == o) return 7429;
        if (option == u"MXLC13") return 7427;
      } else if (option == u"MXLC13") {
        return 7428;
      }
    }
  }
  return tray >= 0 && tray <= 10 ? kSlotIds[tray] : 0;
}

// Writes the tray name ids in the order of the slot list, since readers pair names and slots by
// position. For class 0 with manual feed, the slots Auto, ManualFeed, Tray1 give 241, 3972, 725;
// the first two come from the lines below, not from the list.
void CJXTreeView::BuildTrayNameMap(const char16_t* slots, int manualFeed, int envelopeFeeder) {
  HANDLE printer = Printer();
  if (!printer) return;
  const int32_t productClass = GetProductClass();
  std::vector<int32_t> ids = {241};
  if (manualFeed) ids.push_back(productClass >= 1 && productClass <= 3 ? 3613 : 3972);
  DWORD lastInternal = 0;
  ReadDword(printer, u"LastInternalTray", &lastInternal);
  // With four internal trays the first external one takes table entry 5, which is 3490.
  size_t externalIndex = lastInternal;
  if (slots)
    for (const char16_t* p = slots; *p; p += std::char_traits<char16_t>::length(p) + 1) {
      const u16string name = p;
      int n = 0;
      if (name.size() > 4 && name.compare(0, 4, u"Tray") == 0 && name.find(u"TrayExt") == u16string::npos) {
        const u16string digits = name.substr(4);
        // At most two digits are accepted, and only digits, so stoi cannot throw. "Tray12" parses
        // but lies outside the table and adds no id.
        bool numeric = !digits.empty() && digits.size() <= 2;
        for (char16_t c : digits) numeric = numeric && c >= u'0' && c <= u'9';
        if (numeric) n = std::stoi(std::string(digits.begin(), digits.end()));
      }
      if (n >= 1 && n <= 10) {
        ids.push_back(productClass == 1 ? GetMfdTrayHciId(n) : kSlotIds[n]);
      } else if (name.find(u"TrayExt") != u16string::npos) {
        // External trays are named after the internal ones; the table ends at 10.
        ++externalIndex;
        if (externalIndex <= 10) ids.push_back(kSlotIds[externalIndex]);
      } else if (name.find(u"EnvFeed") != u16string::npos) {
        if (envelopeFeeder) ids.push_back(3783);
      }
    }
  // The insertion unit's ids come last, after all trays from the slot list; unit code 2 adds two
  // of them.
  if (productClass != 0) {
    const int32_t unit = GetDocInsertionUnitCode();
    if (unit == 1) ids.push_back(7139);
    if (unit == 2) {
      ids.push_back(7140);
      ids.push_back(7141);
    }
  }
  WriteMulti(printer, u"JXMInputSlotHCIMap", IdTexts(ids));
}

// Rebuilds the slot list, display names, slot indexes and name map in printer data from the trays
// currently marked as installed. Call it after the install options have changed, because it reads
// them back from the core.
void CJXTreeView::UpdateInstallableTrays() {
  HANDLE printer = Printer();
  if (!coreHelper_ || !printer) return;
  std::vector<u16string> trays;
  if (!OptionKeywords(u"JXInstallableTrayFeatureName", &trays)) return;
  char16_t** names = nullptr;
  int32_t nameCount = 0;
  coreHelper_->EnumOptionDisplayNames(u"JXInstallableTrayFeatureName", &names, &nameCount, 0);
  const int32_t productClass = GetProductClass();
  const bool insertionClass = productClass == 3;
  const int32_t unit = insertionClass ? GetDocInsertionUnitCode() : 0;
  bool manual = false, envelope = false, readable = false;
  std::vector<u16string> displayNames, inputSlot = {u"Auto"};
  for (size_t k = 0; k < trays.size(); ++k) {
    const u16string& tray = trays[k];
    // On class 3 the detected unit decides these options: code 2 installs the two InsUpH1 and
    // InsLwH1 trays, code 1 the InsUnit tray. They are set before the option is read below, so the
    // same pass already sees the new state.
    if (insertionClass) {
      if (tray == u"InsUpH1_install" || tray == u"InsLwH1_install")
        coreHelper_->SetOption(tray.c_str(), unit == 2 ? u"INSTALLED" : u"NOTINSTALLED", 2);
      if (tray == u"InsUnit_install") coreHelper_->SetOption(tray.c_str(), unit == 1 ? u"INSTALLED" : u"NOTINSTALLED", 2);
    }
    u16string option;
    if (!ReadOption(tray.c_str(), &option)) continue;
    readable = true;
    if (option != u"INSTALLED") continue;
    // Class 3 has a manual feed entry of its own; on the other classes manual feed comes along
    // with an installed tray 1.
    if (tray.find(insertionClass ? u"ManualFeed" : u"Tray1") != u16string::npos) manual = true;
    if (tray.find(u"EnvFeed") != u16string::npos) envelope = true;
    OPTITEM* item = nullptr;
    coreHelper_->GetFeatureItem(tray.c_str(), &item, -1, 2);
    // The item's current name is preferred. External trays take the enumerated name even if their
    // item has one.
    if (item && item->pName && item->pName[0] && tray.find(u"TrayExt") == u16string::npos)
      displayNames.emplace_back(item->pName);
    else if (names && int32_t(k) < nameCount && names[k])
      displayNames.emplace_back(names[k]);
    // The first two entries are left out, since automatic selection is already in the list and
    // manual feed is inserted after the loop. Auto, ManualFeed, Tray1 and Tray2, all installed,
    // give just those four slots in that order.
    if (k >= 2) inputSlot.push_back(TrayName(tray));
  }
  // Released before the early return below.
  FreePointerArray(reinterpret_cast<void**>(names), nameCount);
  if (manual) inputSlot.insert(inputSlot.begin() + 1, u"ManualFeed");
  // The slot list is derived from a tray list that starts with automatic
  // selection, manual feed and tray 1; a tray list of only the optional
  // trays leaves the device's own slot list and name map as they are.
  if (!readable || trays.empty() || trays[0] != u"Auto_install") return;
  WriteMulti(printer, u"InputSlotDisplayNames", displayNames);
  WriteMulti(printer, u"InputSlot", inputSlot);
  // One u16 per device slot: the input-source option that offers it, or
  // 0xFFFF; every byte is written.
  std::vector<u16string> bins;
  // If the keywords cannot be read, the list stays empty and every slot gets 0xFFFF.
  OptionKeywords(PdlType() == PDL_PS ? u"InputSlot" : u"InputBin", &bins);
  std::vector<BYTE> bytes;
  for (const u16string& slot : inputSlot) {
    uint16_t index = 0xFFFF;
    for (size_t b = 0; b < bins.size(); ++b)
      if (bins[b] == slot) {
        index = uint16_t(b);
        break;
      }
    bytes.push_back(BYTE(index & 0xFF));
    bytes.push_back(BYTE(index >> 8));
  }
  SetPrinterDataW(printer, const_cast<LPWSTR>(u"InputSlotIndicies"), REG_BINARY, bytes.data(), DWORD(bytes.size()));
  // Kept in a local because the name map walks it by pointer up to the empty string that Join puts
  // at the end.
  const u16string list = Join(inputSlot);
  BuildTrayNameMap(list.c_str(), manual ? 1 : 0, envelope ? 1 : 0);
}

void CJXTreeView::WriteInputSlotHCIMap() {
  HANDLE printer = Printer();
  std::vector<u16string> bins, trays;
  if (!printer || !OptionKeywords(u"InputBin", &bins)) return;
  const bool trayList = OptionKeywords(u"JXInstallableTrayFeatureName", &trays);
  std::vector<int32_t> ids;
  size_t next = 0;
  // The first bin is passed over and adds no id.
  for (size_t b = 1; b < bins.size(); ++b) {
    if (bins[b] == u"ManualFeed") {
      ids.push_back(3972);
    } else if (bins[b] == u"EnvFeed") {
      ids.push_back(3783);
    } else if (next < 11) {
      // A bin counts as installed unless a tray keyword beginning with its name reads
      // NOTINSTALLED. A missing tray uses up no table entry, so the next installed one takes it.
      bool installed = true;
      if (trayList)
        for (const u16string& t : trays) {
          u16string option;
          if (t.compare(0, bins[b].size(), bins[b]) == 0 && ReadOption(t.c_str(), &option) && option == u"NOTINSTALLED")
            installed = false;
        }
      if (installed) ids.push_back(kSlotIds[next++]);
    }
  }
  // With no ids the stored map is left as it is.
  if (!ids.empty()) WriteMulti(printer, u"JXMInputSlotHCIMap", IdTexts(ids));
}

// Turns the stored ids into tray names in the user's language. On success it returns 1 with a
// multi-string the caller releases with delete[] and its size in bytes, terminators included; on
// failure both outputs stay null and 0.
int CJXTreeView::ReadInputSlotHCIMap(HANDLE printer, char16_t** multiString, DWORD* size) {
  if (multiString) *multiString = nullptr;
  if (size) *size = 0;
  std::vector<u16string> ids;
  if (!multiString || !ReadList(printer, u"JXMInputSlotHCIMap", &ids) || ids.empty()) return 0;
  HMODULE module = resourceModule();
  // The resource module is loaded only on first need.
  if (!module) {
    CJXCommon::LoadResourceModule(printer);
    module = resourceModule();
  }
  if (!module) return 0;
  u16string out;
  for (const u16string& id : ids) {
    char16_t text[256] = {};
    int number = 0;
    // Six digits at most keep the number within an int.
    bool digits = !id.empty() && id.size() <= 6;
    for (char16_t c : id) {
      digits = digits && c >= u'0' && c <= u'9';
      if (digits) number = number * 10 + (c - u'0');
    }
    // An id that is malformed or has no string ends the list instead of being skipped; skipping it
    // would move every later name to the wrong slot. If the first id fails, the result is an empty
    // list, still with return value 1.
    if (!digits || LoadStringForUILanguage(module, number, text, 255) <= 0) break;
    out += text;
    out.push_back(u'\0');
  }
  out.push_back(u'\0');
  auto* copy = new char16_t[out.size()];
  std::memcpy(copy, out.data(), out.size() * sizeof(char16_t));
  *multiString = copy;
  if (size) *size = DWORD(out.size() * sizeof(char16_t));
  return 1;
}

// Gives the external trays the names of the numbers following the internal ones. With
// LastInternalTray 4 and NumExternalTray 2 the first "TrayExt" becomes tray 5 and hides
// "Tray5_install", the second does the same with tray 6, and a third is hidden.
void CJXTreeView::NameExternalTrays() {
  HANDLE printer = Printer();
  if (!coreHelper_ || !printer) return;
  std::vector<u16string> trays;
  if (!OptionKeywords(u"JXInstallableTrayFeatureName", &trays)) return;
  CJXCommon::LoadResourceModule(printer);
  DWORD n = 0, m = 0;
  ReadDword(printer, u"LastInternalTray", &n);
  ReadDword(printer, u"NumExternalTray", &m);
  const int32_t productClass = GetProductClass();
  for (const u16string& tray : trays) {
    OPTITEM* item = nullptr;
    coreHelper_->GetFeatureItem(tray.c_str(), &item, -1, 2);
    bool named = false;
    if (n && m && tray.find(u"TrayExt") != u16string::npos) {
      --m;
      // The id table ends at tray 10: later external trays keep their names.
      if (item && resourceModule() && commonUIParam_ && n + 1 <= 10) {
        char16_t text[256] = {};
        if (LoadStringForUILanguage(resourceModule(), kSlotIds[n + 1], text, 255) > 0) {
          // An unchanged name is not copied again, so repeated calls do not fill the sheet's heap.
          if (!item->pName || !Same(item->pName, text)) {
            const size_t len = std::char_traits<char16_t>::length(text);
            auto* copy = static_cast<char16_t*>(
                AllocateOnSheetHeap(commonUIParam_->hOEMHeap, DWORD((len + 1) * sizeof(char16_t))));
            if (copy) {
              std::memcpy(copy, text, (len + 1) * sizeof(char16_t));
              item->pName = copy;
              item->Flags |= OPTIF_CHANGED;
              coreHelper_->ApplyOptItemSelection(item, item->Sel, 2);
            }
          }
          // Done even when the name was already right, so the numbered twin does not appear beside
          // the external tray.
          const std::string hidden = "Tray" + std::to_string(n + 1) + "_install";
          coreHelper_->HideFeature(u16string(hidden.begin(), hidden.end()).c_str(), -1, 2);
          named = true;
        }
      }
      // The number moves on even if this tray could not be named, so the next external tray still
      // gets its own.
      ++n;
    }
    // A tray named above is exempt from the hiding below, which would otherwise catch every
    // "TrayExt" keyword.
    if (named || !item) continue;
    const bool hide = tray == u"Auto_install" || tray == u"ManualFeed_install" || tray == u"Tray1_install" ||
                      (tray == u"Tray2_install" && productClass != 2) || tray.find(u"TrayExt") != u16string::npos;
    if (hide) item->Flags |= OPTIF_HIDE;
    // Also true for items hidden earlier, for example by HideFeature above; they are reported to
    // the core again.
    if (item->Flags & OPTIF_HIDE) {
      item->Flags |= OPTIF_CHANGED;
      coreHelper_->ApplyOptItemSelection(item, item->Sel, 2);
    }
  }
}

// NONE removes trays 5 and 6, MXLC13 installs both, and any other option installs tray 5 alone. If
// the option cannot be read, nothing changes.
void CJXTreeView::SyncLargeCapacityTrays() {
  if (!coreHelper_) return;
  u16string option;
  if (!ReadOption(u"SHLargeCapacityTray", &option)) return;
  const bool none = Same(option, u"NONE"), both = option == u"MXLC13";
  coreHelper_->SetOption(u"Tray5_install", none ? u"NOTINSTALLED" : u"INSTALLED", 2);
  coreHelper_->SetOption(u"Tray6_install", both ? u"INSTALLED" : u"NOTINSTALLED", 2);
  if (none || !resourceModule() || !commonUIParam_) return;
  // Here the device tree's "Tray5" and "Tray6" items are renamed, not the "_install" ones set
  // above. The name depends on the fitted unit, so it is fetched anew each time.
  for (int tray : {5, 6}) {
    if (tray == 6 && !both) break;
    OPTITEM* item = nullptr;
    const std::string k = "Tray" + std::to_string(tray);
    if (coreHelper_->GetFeatureItem(u16string(k.begin(), k.end()).c_str(), &item, -1, 2) != kCoreOk || !item) continue;
    char16_t text[256] = {};
    if (LoadStringForUILanguage(resourceModule(), GetMfdTrayHciId(tray), text, 255) <= 0) continue;
    const size_t len = std::char_traits<char16_t>::length(text);
    auto* copy =
        static_cast<char16_t*>(AllocateOnSheetHeap(commonUIParam_->hOEMHeap, DWORD((len + 1) * sizeof(char16_t))));
    if (!copy) continue;
    std::memcpy(copy, text, (len + 1) * sizeof(char16_t));
    item->pName = copy;
    item->Flags |= OPTIF_CHANGED;
  }
}

// Carries the "DuplexerInstalled" text over to the duplex option, but only while
// "InstallationComplete" reads 1. True means the text was TRUE or FALSE and was applied.
bool CJXTreeView::SyncDuplexUnitFromDriverData() {
  HANDLE printer = Printer();
  DWORD installing = 0;
  if (!coreHelper_ || !ReadDword(printer, u"InstallationComplete", &installing) || installing != 1) return false;
  std::vector<u16string> options;
  if (!OptionKeywords(u"DuplexUnit", &options)) return false;
  // The buffer is zeroed and its last character is withheld from the call, so the text stays
  // terminated. A value over 30 bytes fails the call.
  char16_t text[16] = {};
  DWORD type = 0, needed = 0;
  if (GetPrinterDataExW(printer, u"PrinterDriverData", u"DuplexerInstalled", &type, reinterpret_cast<BYTE*>(text),
                        sizeof text - 2, &needed) != ERROR_SUCCESS)
    return false;
  // A keyword that is not found gives index 0, the first option.
  auto indexOf = [&](const char16_t* keyword) {
    for (size_t i = 0; i < options.size(); ++i)
      if (Same(options[i], keyword)) return int32_t(i);
    return 0;
  };
  // FALSE also hides the feature, while TRUE leaves its visibility alone.
  if (Same(text, u"FALSE")) {
    SelectCoreFeatureOptionIndex(coreHelper_, u"DuplexUnit", indexOf(u"NOTINSTALLED"), 2);
    coreHelper_->HideFeature(u"DuplexUnit", -1, 2);
    return true;
  }
  if (Same(text, u"TRUE")) {
    SelectCoreFeatureOptionIndex(coreHelper_, u"DuplexUnit", indexOf(u"INSTALLED"), 2);
    return true;
  }
  return false;
}

namespace {
// Compares whole keywords, so "Tray2" without its suffix does not match.
bool IsTrayTwoToSix(const u16string& tray) {
  for (const char16_t* k : {u"Tray2_install", u"Tray3_install", u"Tray4_install", u"Tray5_install", u"Tray6_install"})
    if (tray == k) return true;
  return false;
}
}  // namespace

// Removes the changed mark from each tray item and the warning icon from its first option. Only
// the flags change; the core is not told.
void CJXTreeView::ClearInstallableTrayMarks() {
  std::vector<u16string> trays;
  if (!coreHelper_ || !OptionKeywords(u"JXInstallableTrayFeatureName", &trays)) return;
  for (const u16string& tray : trays) {
    OPTITEM* item = nullptr;
    if (coreHelper_->GetFeatureItem(tray.c_str(), &item, -1, 2) != kCoreOk || !item) continue;
    item->Flags &= ~OPTIF_CHANGED;
    if (item->pOptType && item->pOptType->Count > 0 && item->pOptType->pOptParam)
      item->pOptType->pOptParam[0].Flags &= BYTE(~OPTPF_OVERLAY_WARNING_ICON);
  }
}

// A nonzero argument spares trays 3 and 4; all others are hidden in either case.
void CJXTreeView::HideInstallableTrays(int32_t keepTraysThreeAndFour) {
  std::vector<u16string> trays;
  if (!coreHelper_ || !OptionKeywords(u"JXInstallableTrayFeatureName", &trays)) return;
  for (const u16string& tray : trays) {
    if (keepTraysThreeAndFour && (tray == u"Tray3_install" || tray == u"Tray4_install")) continue;
    coreHelper_->HideFeature(tray.c_str(), -1, 2);
  }
}

void CJXTreeView::HideTraysForVks() {
  std::vector<u16string> trays;
  if (!coreHelper_ || !OptionKeywords(u"JXInstallableTrayFeatureName", &trays)) return;
  for (const u16string& tray : trays)
    if (!IsTrayTwoToSix(tray)) coreHelper_->HideFeature(tray.c_str(), -1, 2);
}

// On the Verod class trays 2 to 6 are set to not installed and all others are hidden. On other
// classes only tray 2 changes, from not installed to installed.
void CJXTreeView::ResetInstallableTrays() {
  std::vector<u16string> trays;
  if (!coreHelper_ || !OptionKeywords(u"JXInstallableTrayFeatureName", &trays)) return;
  const bool verod = GetProductClass() == kProductVerod;
  for (const u16string& tray : trays) {
    u16string option;
    if (verod) {
      if (!IsTrayTwoToSix(tray)) {
        coreHelper_->HideFeature(tray.c_str(), -1, 2);
      } else if (ReadOption(tray.c_str(), &option) && option == u"INSTALLED") {
        coreHelper_->SetOption(tray.c_str(), u"NOTINSTALLED", 2);
      }
    } else if (tray == u"Tray2_install" && ReadOption(tray.c_str(), &option) && option == u"NOTINSTALLED") {
      coreHelper_->SetOption(tray.c_str(), u"INSTALLED", 2);
    }
  }
  // Has to come last, since it builds the printer data from the options set above.
  UpdateInstallableTrays();
}

// Writes the unit's tray names at index and returns the index after them: from 10, kind 2 returns
// 26. The buffer needs 8 free characters for kind 1 and 16 for kind 2. No closing empty string is
// written, so the caller ends the list itself. A null buffer or another kind returns index
// unchanged.
int32_t CJXTreeView::AppendInsertionUnitNames(char16_t* buffer, int32_t index, int32_t kind) {
  // Taking the array by reference makes sizeof cover all 16 bytes, terminator included, and lets
  // only seven-letter names compile.
  auto put = [&](const char16_t (&name)[8]) {
    std::memcpy(buffer + index, name, sizeof name);
    index += 8;
  };
  if (!buffer) return index;
  if (kind == 1) {
    put(u"InsUnit");
  } else if (kind == 2) {
    put(u"InsUpH1");
    put(u"InsLwH1");
  }
  return index;
}
