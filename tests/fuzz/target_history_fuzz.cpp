// A profile's destination history as the registry may hold it after any
// program wrote to it: values of any type and size under the names the
// history reads. Loading and saving end in time, and what was loaded saves
// and loads again to the same destinations in the same order.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_fixture.h"
#include "hub/target_history.h"
#include "hub/volatile_store.h"
#include "win32/registry.h"

namespace {

const std::u16string kKey = std::u16string(kJXPrintSettingsKey) + u"\\Fuzz History";

std::u16string ValueName(uint8_t selector, uint8_t index) {
  static const char* const kFormats[] = {"HistoryLimit", "HistoryLength", "Target%d", "TargetAge%d"};
  char text[32];
  std::snprintf(text, sizeof text, kFormats[selector % 4], int(index % 16));
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

// An older "name=address" entry stands for the address it names.
std::unique_ptr<QPrint::PrintPath> Resolve(const std::u16string& address, const std::u16string&,
                                           const std::u16string& display) {
  if (address.empty()) return nullptr;
  auto path = std::make_unique<QPrint::PrintPath>();
  path->SetStringAttribute(u"Address", address, true);
  path->SetStringAttribute(u"DisplayString", display, true);
  return path;
}

std::vector<std::string> Documents(const QPrint::TargetHistory& history) {
  std::vector<std::string> out;
  for (const auto& entry : history.entries()) out.push_back(entry->ToXml());
  return out;
}

HKEY Fresh() {
  RegDeleteTreeW(HKEY_CURRENT_USER, kKey.c_str());
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    std::abort();
  return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tovfuzz::Queue();  // a system root for the registry and the XML services
  QPrint::SetHistoryAddressResolver(Resolve);
  HKEY key = Fresh();
  // Records: name, index, type, a two-byte length, then the value's bytes.
  tovfuzz::Bytes in(data, size);
  while (!in.empty()) {
    const std::u16string name = ValueName(in.Byte(), in.Byte());
    const DWORD type = in.Byte() % 8;
    size_t length = in.Byte();
    length |= size_t(in.Byte()) << 8;
    std::string value;
    while (length-- && !in.empty()) value.push_back(char(in.Byte()));
    RegSetValueExW(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(value.data()), DWORD(value.size()));
  }
  // The destinations stored within the stored length: each one is loaded,
  // or what was left out is told.
  DWORD length = 0, type = 0, bytes = 4, stored = 0;
  const bool plainLength = RegQueryValueExW(key, u"HistoryLength", nullptr, &type, reinterpret_cast<BYTE*>(&length),
                                            &bytes) == ERROR_SUCCESS && type == REG_DWORD && bytes == 4;
  for (uint8_t i = 0; plainLength && i < 16 && i < length; ++i)
    if (RegQueryValueExW(key, ValueName(2, i).c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) ++stored;
  std::vector<std::string> loaded;
  {
    QPrint::TargetHistory history(key, 2);
    history.Load();
    loaded = Documents(history);
    if (loaded.size() < stored && history.problem().empty()) std::abort();
    if (!history.Save()) std::abort();
  }
  {
    QPrint::TargetHistory again(key, 0);
    again.Load();
    if (Documents(again) != loaded) std::abort();  // nothing lost or changed by a save
  }
  RegCloseKey(key);
  RegDeleteTreeW(HKEY_CURRENT_USER, kKey.c_str());
  return 0;
}
