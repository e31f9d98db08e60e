// The device usage line: a tag and six small anonymous facts about the job.
#include <algorithm>
#include <cstdio>
#include <string>

#include "render/pjl/pjl_header.h"
#include "win32/registry.h"

namespace {

constexpr size_t kUsageBufferBytes = 120;

std::string Hex2(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02x", value);
  return text;
}

// Checksum over as many bytes as the text has characters.
std::string ChecksumField(std::string_view utf8, size_t characters) {
  uint16_t crc = UsageChecksum(utf8.data(), std::min(characters, utf8.size()));
  return Hex2(crc == 0 ? 0xFFFF : crc);
}

std::u16string SecondToken(const std::u16string& text) {
  size_t first = text.find(u'_');
  if (first == std::u16string::npos) return std::u16string();
  size_t second = text.find(u'_', first + 1);
  return text.substr(first + 1, second == std::u16string::npos ? std::u16string::npos : second - first - 1);
}

}  // namespace

uint16_t UsageChecksumStep(uint16_t crc, uint8_t byte) {
  crc ^= byte;
  for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  return crc;
}

uint16_t UsageChecksum(const char* text, size_t count) {
  uint16_t crc = 0;
  for (size_t i = 0; i < count; ++i) crc = UsageChecksumStep(crc, static_cast<uint8_t>(text[i]));
  return crc;
}

std::optional<std::string> BuildUsageLine(const UsageLineInput& in) {
  bool lnName = in.tagOption.find(u"LNNAME") != std::u16string::npos;
  std::u16string tag = lnName ? SecondToken(in.tagOption) : in.tagOption;
  auto tag8 = WideToUtf8(tag);
  if (!tag8) return std::nullopt;
  std::string line = "@PJL USAGE = ";
  line += *tag8 + ",";
  if (lnName) {
    std::u16string user = in.jobUser.value_or(u"");
    auto user8 = WideToUtf8(user);
    if (!user8) return std::nullopt;
    line += ChecksumField(*user8, user.size());
  } else if (in.machine) {
    std::u16string machine = *in.machine;
    size_t start = machine.find_first_not_of(u'\\');
    machine = start == std::u16string::npos ? std::u16string() : machine.substr(start);
    machine = machine.substr(0, machine.find(u'\\'));
    auto machine8 = WideToUtf8(machine).value_or("");
    line += ChecksumField(machine8, machine.size());
  }
  line += ",";
  std::string app = in.applicationName;
  for (char& c : app) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  line += ChecksumField(app, app.size()) + ",";
  unsigned features = 0;
  if (in.printProcessorKind == 1 && ((!in.booklet && in.scaleToFitTarget) || in.scale != 100)) features |= 0x01;
  if (in.printProcessorKind != 3 && in.nupCode != 1 && !in.booklet) features |= 0x02;
  if (in.printProcessorKind == 1 && in.poster) features |= 0x04;
  if (!in.booklet && !in.simplex) features |= 0x08;
  if (in.printProcessorKind != 3 && in.booklet) features |= 0x10;
  line += Hex2(features) + ",";
  switch (in.osKind) {
    case 1: line += "08"; break;
    case 2: line += "20"; break;
    case 3: line += "40"; break;
    default: break;
  }
  line += ",";
  line += (in.portKind >= 1 && in.portKind <= 5) ? "01" : in.portKind == 6 ? "04" : "02";
  line += ",";
  line += Hex2(in.installState) + "\r\n";
  std::string bounded;
  AppendBounded(bounded, line, kUsageBufferBytes);
  return bounded;
}

DWORD GetUninstallState(const std::optional<std::u16string>& driverName) {
  if (!driverName) return 0;
  std::u16string path = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + *driverName;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 1;
  RegCloseKey(key);
  return 2;
}
