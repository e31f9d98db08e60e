#include "settings/devmode/upgrade_settings_info.h"

#include <cstring>
#include <limits>
#include <vector>

#include "settings/devmode/devmode_zlib.h"
#include "settings/devmode/private_devmode.h"
#include "win32/spooler.h"

namespace {

struct ListNames {
  const char16_t* count;    // the installed driver's count value
  const char16_t* records;  // its record value
  const char16_t* savedCount;
  const char16_t* savedIndices;
  const char16_t* savedNames;
  size_t slot;  // name slot in code units, terminator included
};

const ListNames& Names(UpgradeSettingsInfo::Kind kind) {
  static const ListNames media{u"JXMediaCount", u"JXMEDIAINFOREGDATA", u"MediaCount", u"MediaIndices", u"MediaNames", 65};
  static const ListNames trays{u"JXTrayCount", u"JXTRAYINFOREGDATA", u"TrayCount", u"TrayIndices", u"TrayNames", 25};
  return kind == UpgradeSettingsInfo::kMedia ? media : trays;
}

bool ReadDword(HANDLE printer, const char16_t* key, const char16_t* name, DWORD* value) {
  DWORD type = 0, needed = 0, v = 0;
  DWORD rc = key ? GetPrinterDataExW(printer, key, name, &type, reinterpret_cast<BYTE*>(&v), sizeof v, &needed)
                 : GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(&v), sizeof v, &needed);
  if (rc != ERROR_SUCCESS || needed != sizeof v) return false;
  *value = v;
  return true;
}

bool ReadBytes(HANDLE printer, const char16_t* key, const char16_t* name, std::vector<BYTE>* out) {
  DWORD type = 0, needed = 0;
  BYTE probe = 0;
  DWORD rc = key ? GetPrinterDataExW(printer, key, name, &type, &probe, 0, &needed)
                 : GetPrinterDataW(printer, name, &type, &probe, 0, &needed);
  if (rc != ERROR_MORE_DATA && rc != ERROR_SUCCESS) return false;
  out->assign(needed, 0);
  if (needed == 0) return true;
  DWORD got = 0;
  rc = key ? GetPrinterDataExW(printer, key, name, &type, out->data(), needed, &got)
           : GetPrinterDataW(printer, name, &type, out->data(), needed, &got);
  return rc == ERROR_SUCCESS && got == needed;
}

bool WriteValue(HANDLE printer, const char16_t* key, const char16_t* name, DWORD type, const void* data, DWORD size) {
  return SetPrinterDataExW(printer, key, name, type, static_cast<BYTE*>(const_cast<void*>(data)), size) == ERROR_SUCCESS;
}

bool WriteDword(HANDLE printer, const char16_t* key, const char16_t* name, DWORD value) {
  return WriteValue(printer, key, name, REG_DWORD, &value, sizeof value);
}

bool ReadSaveState(HANDLE printer, DWORD* state) {
  return ReadDword(printer, kUpgradeInfoKey, u"SaveState", state);
}

LONG ReadI32(const BYTE* block, size_t offset) {
  LONG v;
  std::memcpy(&v, block + offset, 4);
  return v;
}
void WriteI32(BYTE* block, size_t offset, LONG v) { std::memcpy(block + offset, &v, 4); }

}  // namespace

int UpgradeSettingsInfo::Save(HANDLE printer, int mode, DWORD version) {
  if (!printer || !version || !owner_ || !owner_->InServiceProcess()) return 0;
  std::lock_guard<std::mutex> guard(lock_);
  printer_ = printer;
  DWORD state = 0;
  const bool hadState = ReadSaveState(printer, &state);
  if (!hadState) state = 0;
  int result = 0;
  if (state == version) {
    result = 0;
  } else if (state == kUpgradeSaveInProgress) {
    if (mode == kSavePrevious) {
      result = 1;
    } else if (SaveLists(printer, kUpgradeInfoCurrentKey)) {
      result = WriteDword(printer, kUpgradeInfoKey, u"SaveState", kJXPrivateDevModeVersion) ? 1 : 0;
    }
  } else if (!WriteDword(printer, kUpgradeInfoKey, u"SaveState", kUpgradeSaveInProgress)) {
    result = state == kJXPrivateDevModeVersion ? 1 : 0;
  } else if (mode == kSavePrevious) {
    if (SaveLists(printer, kUpgradeInfoPreviousKey)) {
      // The new driver builds fresh lists once the old ones are gone.
      DeletePrinterDataW(printer, u"JXMediaCount");
      DeletePrinterDataW(printer, u"JXMEDIAINFOREGDATA");
      DeletePrinterDataW(printer, u"JXTrayCount");
      result = DeletePrinterDataW(printer, u"JXTRAYINFOREGDATA") == ERROR_SUCCESS ? 1 : 0;
    } else {
      // Put the state back: a save left "in progress" would answer every later
      // attempt with success and the old lists would never be kept.
      if (hadState) WriteDword(printer, kUpgradeInfoKey, u"SaveState", state);
      else DeletePrinterDataExW(printer, kUpgradeInfoKey, u"SaveState");
    }
  } else {
    if (SaveLists(printer, kUpgradeInfoCurrentKey))
      result = WriteDword(printer, kUpgradeInfoKey, u"SaveState", kJXPrivateDevModeVersion) ? 1 : 0;
  }
  printer_ = nullptr;
  return result;
}

bool UpgradeSettingsInfo::SaveLists(HANDLE printer, const char16_t* key) {
  return SaveList(printer, kMedia, key) && SaveList(printer, kTrays, key);
}

bool UpgradeSettingsInfo::SaveList(HANDLE printer, Kind kind, const char16_t* key) {
  const ListNames& n = Names(kind);
  DWORD count = 0;
  if (!ReadDword(printer, nullptr, n.count, &count) || static_cast<LONG>(count) <= 0) return false;
  if (!WriteDword(printer, key, n.savedCount, count)) return false;
  std::vector<BYTE> records;
  if (!ReadBytes(printer, nullptr, n.records, &records)) return false;
  std::vector<DWORD> indices;
  std::u16string names;
  size_t pos = 0;
  for (DWORD i = 0; i < count; ++i) {
    std::u16string name;
    for (;;) {
      if (pos + 2 > records.size()) return false;
      char16_t c = static_cast<char16_t>(records[pos] | (records[pos + 1] << 8));
      pos += 2;
      if (c == 0) break;
      name.push_back(c);
    }
    pos += 1;  // the third zero byte after the text
    if (pos + 4 > records.size()) return false;
    DWORD index;
    std::memcpy(&index, records.data() + pos, 4);
    pos += 4;
    if (name.size() > n.slot - 1) name.resize(n.slot - 1);
    indices.push_back(index);
    names += name;
    names.push_back(u'\0');
  }
  names.push_back(u'\0');
  if (!WriteValue(printer, key, n.savedIndices, REG_BINARY, indices.data(),
                  static_cast<DWORD>(indices.size() * sizeof(DWORD))))
    return false;
  return WriteValue(printer, key, n.savedNames, REG_MULTI_SZ, names.data(),
                    static_cast<DWORD>(names.size() * sizeof(char16_t)));
}

bool UpgradeSettingsInfo::LoadList(HANDLE printer, Kind kind, bool previous) {
  const ListNames& n = Names(kind);
  const char16_t* key = previous ? kUpgradeInfoPreviousKey : kUpgradeInfoCurrentKey;
  DWORD count = 0;
  std::vector<BYTE> indexBytes, nameBytes;
  if (!ReadDword(printer, key, n.savedCount, &count) || !ReadBytes(printer, key, n.savedIndices, &indexBytes) ||
      indexBytes.size() != static_cast<size_t>(count) * 4 || !ReadBytes(printer, key, n.savedNames, &nameBytes))
    return false;
  std::u16string all(nameBytes.size() / 2, u'\0');
  if (!all.empty()) std::memcpy(all.data(), nameBytes.data(), all.size() * 2);
  size_t pos = 0;
  for (DWORD i = 0; i < count && pos < all.size(); ++i) {
    size_t end = all.find(u'\0', pos);
    if (end == std::u16string::npos) end = all.size();
    std::u16string name = all.substr(pos, end - pos);
    pos = end + 1;
    if (name.empty()) break;
    LONG index;
    std::memcpy(&index, indexBytes.data() + i * 4, 4);
    if (kind == kMedia) {
      if (previous) previousMedia_[index] = name; else currentMedia_[name] = index;
    } else {
      if (previous) previousTrays_[index] = name; else currentTrays_[name] = index;
    }
  }
  return true;
}

LONG UpgradeSettingsInfo::MapIndex(Kind kind, LONG oldIndex, LONG fallback) const {
  const auto& previous = kind == kMedia ? previousMedia_ : previousTrays_;
  const auto& current = kind == kMedia ? currentMedia_ : currentTrays_;
  if (previous.empty() || current.empty()) return fallback;
  auto p = previous.find(oldIndex);
  if (p == previous.end()) return fallback;
  auto c = current.find(p->second);
  return c == current.end() ? fallback : c->second;
}

LONG UpgradeSettingsInfo::RemapSource(LONG value, LONG fallback) const {
  if (value == 0) return 0;
  if (value < 0) return fallback;
  if (value <= 1000) return MapIndex(kTrays, value, fallback);
  const LONG media = MapIndex(kMedia, value - 1000, fallback);
  return media == fallback ? fallback : 1000 + media;
}

LONG UpgradeSettingsInfo::RemapMediaValue(LONG value, LONG fallback) const {
  if (value == 0) return 0;
  if (value < 0) return fallback;
  return MapIndex(kMedia, value, fallback);
}

void UpgradeSettingsInfo::RemapTrays(DEVMODEW* devmode, BYTE* block) const {
  const LONG fallback = RemapSource(ReadI32(block, 4200), 15);
  if (devmode) {
    const LONG source = RemapSource(devmode->dmDefaultSource, fallback);
    devmode->dmDefaultSource = (source < std::numeric_limits<SHORT>::min() || source > std::numeric_limits<SHORT>::max())
                                   ? SHORT(15)
                                   : static_cast<SHORT>(source);
  }
  for (size_t off : {4212, 4236, 4244, 4256, 8700, 8716, 8724}) WriteI32(block, off, RemapSource(ReadI32(block, off), fallback));
  for (size_t i = 0; i < JXOffset::PageExceptionCount; ++i) {
    const size_t base = JXOffset::PageExceptions + JXOffset::PageExceptionSize * i;
    if (ReadI32(block, base + 108)) WriteI32(block, base + 104, RemapSource(ReadI32(block, base + 104), fallback));
  }
}

void UpgradeSettingsInfo::RemapMedia(DEVMODEW* devmode, BYTE* block) const {
  const LONG media = ReadI32(block, 4204);
  const LONG fallback = media > 0 ? MapIndex(kMedia, media, 1) : media == 0 ? 0 : 1;
  if (devmode) devmode->dmMediaType = static_cast<DWORD>(RemapMediaValue(static_cast<LONG>(devmode->dmMediaType), fallback));
  for (size_t off : {4216, 4240, 4248, 8704, 8712, 8720}) WriteI32(block, off, RemapMediaValue(ReadI32(block, off), fallback));
  for (size_t i = 0; i < JXOffset::PageExceptionCount; ++i) {
    const size_t base = JXOffset::PageExceptions + JXOffset::PageExceptionSize * i;
    if (ReadI32(block, base + 108)) WriteI32(block, base + 100, RemapMediaValue(ReadI32(block, base + 100), fallback));
  }
}

bool UpgradeSettingsInfo::RemapDevMode(HANDLE printer, DEVMODEW* devmode, BYTE* block) {
  if (!printer || !block) return false;
  DWORD state = 0;
  if (!ReadSaveState(printer, &state) || state != kJXPrivateDevModeVersion) return false;
  previousMedia_.clear();
  currentMedia_.clear();
  previousTrays_.clear();
  currentTrays_.clear();
  if (!LoadList(printer, kMedia, true) || !LoadList(printer, kMedia, false) || !LoadList(printer, kTrays, true) ||
      !LoadList(printer, kTrays, false))
    return false;
  RemapTrays(devmode, block);
  RemapMedia(devmode, block);
  return true;
}

void RemapPrinterDefaults(HANDLE printer, JXDevModeSettings* owner) {
  if (!printer || !owner || !owner->InServiceProcess()) return;
  DWORD needed = 0;
  GetPrinterW(printer, 8, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_8W)) return;
  std::vector<BYTE> buffer(needed, 0);
  if (!GetPrinterW(printer, 8, buffer.data(), needed, &needed)) return;
  auto* info = reinterpret_cast<PRINTER_INFO_8W*>(buffer.data());
  DEVMODEW* dm = info->pDevMode;
  if (!dm) return;
  const size_t size = size_t(dm->dmSize) + dm->dmDriverExtra;
  const BYTE* begin = reinterpret_cast<const BYTE*>(dm);
  if (begin < buffer.data() || begin + size > buffer.data() + buffer.size()) return;
  DWORD pdl = 0;
  // The PDL type the block itself records decides where the area lies.
  size_t areaOffset = 0;
  if (!LocateQueuePrivateArea(begin, size, PDL_PCL6, &areaOffset)) return;
  BYTE* area = reinterpret_cast<BYTE*>(dm) + areaOffset;
  {
    DevModeZLIB probe;
    int ok = 0;
    DWORD expanded = 0;
    BYTE* e = probe.UnpackPrivateDevMode(area, &ok, &expanded);
    if (e && expanded >= kJXExpandedSize) pdl = JXConstBlock(e, expanded).U32(JXOffset::PdlType);
  }
  if (pdl == PDL_PS && !LocateQueuePrivateArea(begin, size, PDL_PS, &areaOffset)) return;
  area = reinterpret_cast<BYTE*>(dm) + areaOffset;
  DevModeZLIB zlib;
  int ok = 0;
  DWORD expanded = 0;
  BYTE* block = zlib.UnpackPrivateDevMode(area, &ok, &expanded);
  if (!block || expanded != kJXExpandedSize || JXConstBlock(block, expanded).U32(JXOffset::Version) != kJXPrivateDevModeVersion)
    return;
  UpgradeSettingsInfo upgrade(owner);
  if (!upgrade.RemapDevMode(printer, dm, block)) return;
  // The queue's default keeps no job's secret.
  JXBlock view(block, expanded);
  ClearJXSecretFields(view);
  if (!zlib.PackTo(area, block)) return;
  SetPrinterW(printer, 8, buffer.data(), 0);
}

bool ClearSaveState(HANDLE printer) {
  if (!printer) return false;
  DWORD type = 0, v = 0, needed = 0;
  DWORD rc = GetPrinterDataExW(printer, kUpgradeInfoKey, u"SaveState", &type, reinterpret_cast<BYTE*>(&v), sizeof v, &needed);
  if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return false;
  return DeletePrinterDataExW(printer, kUpgradeInfoKey, u"SaveState") == ERROR_SUCCESS;
}
