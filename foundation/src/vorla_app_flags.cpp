// The host program and its compatibility flags.
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/vorla_app_flags.h"
#include "platform/text.h"
#include "win32/windows.h"

const AppFlagsRow kAppFlagsTable[] = {
    {u"QUARKXPRESS", -1, -1, 4, 0x220},
    {u"PHOTOED", -1, -1, 4, 0x20},
    {u"QW", -1, -1, 4, 0x20},
    {u"qw", -1, -1, 4, 0x20},
    {u"QUARKXPRESS PASSPORT", -1, -1, 4, 0x20},
    {u"EXCEL", -1, -1, 4, 0x80008000},
    {u"PHOTOPNT", -1, -1, 4, 0x1000},
    {u"PHOTOSHP", -1, -1, 4, 0x200B0001},
    {u"PHOTOSHOP", -1, -1, 4, 0x200B0001},
    {u"POWERPNT", -1, -1, 4, 0x80001000},
    {u"ACRORD32", -1, -1, 4, 0x40200},
    {u"SPLWOW64", -1, -1, 4, 0x40200},
    {u"ACROBAT", -1, -1, 4, 0xE020200},
    {u"ACAD", -1, -1, 4, 0x100},
    {u"devcaps2", -1, -1, 4, 0x10000},
    {u"NOTEPAD", 0x3000A, -1, 4, 0xC000002},
    {u"NOTEPAD", 0x3000B, 0xFFFF, 4, 0xC000002},
    {u"CORELDRW", -1, -1, 4, 0xC032090},
    {u"SPOOLSV", -1, -1, 4, 0x20004000},
    {u"WINWORD", -1, -1, 4, 0x9C000200},
    {u"MSPUB", -1, -1, 4, 0x80000000},
    {u"MSACCESS", -1, -1, 4, 0x10000200},
    {u"ADOBE_IL", 0x40000, 0, 4, 0xC210000},
    {u"ILLUSTRATOR", -1, -1, 4, 0x40200},
    {u"FREEHAND 8", -1, -1, 4, 0x10018},
    {u"FREEHAND 9", -1, -1, 4, 0x10018},
    {u"ILLUSTRA", 0x4000A, 0, 4, 0xC210021},
    {u"ILLUSTRA", -1, -1, 4, 0x10021},
    {u"ImageReady", -1, -1, 4, 0x10000},
    {u"MAPINFOW", -1, -1, 4, 0x10000},
    {u"VectorWorks Viewer", -1, -1, 4, 0x10000},
    {u"InDesign", -1, -1, 4, 0x10000},
    {u"OUTLOOK", -1, -1, 4, 0x40000000},
    {u"HWPVIEW", -1, -1, 4, 0x10},
    {u"HWP", -1, -1, 4, 0x10},
};
const int32_t kAppFlagsTableRows = int32_t(sizeof kAppFlagsTable / sizeof kAppFlagsTable[0]);
static_assert(sizeof kAppFlagsTable / sizeof kAppFlagsTable[0] == 35);

namespace {

// Only rows without a version range are ever chosen: the host's file
// version is not consulted.
bool OpenRange(const AppFlagsRow& row) {
  return (row.versionFrom == -1 && row.versionTo == -1) || (row.versionFrom == 0 && row.versionTo == -1) ||
         (row.versionFrom == 0 && row.versionTo == 0);
}

}  // namespace

CVorlaAppFlags::CVorlaAppFlags() {
  char16_t buf[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  RecordHost(std::u16string(buf, n));
}

CVorlaAppFlags::CVorlaAppFlags(const std::u16string& path) {
  if (!path.empty() && path.size() < MAX_PATH) RecordHost(path);
}

CVorlaAppFlags::~CVorlaAppFlags() = default;

void CVorlaAppFlags::RecordHost(const std::u16string& path) {
  // 1. base name and name key
  size_t slash = path.rfind(u'\\');
  if (slash == std::u16string::npos) return;
  std::u16string base = path.substr(slash + 1);
  if (base.size() > MAX_PATH - 1) base.resize(MAX_PATH - 1);
  hostBaseName = platform::ToUtf8(base);
  size_t dot = base.rfind(u'.');
  if (dot == std::u16string::npos) return;
  hostNameKey = platform::ToUpper(base.substr(0, dot));
  // 2. full path
  if (hostPath != path) hostPath = path;
  // 3. the executable's description
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(hostPath.c_str(), &handle);
  if (size == 0) return;
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(hostPath.c_str(), 0, size, block.data())) return;
  WORD language = 0x0409, codePage = 0x04E4;
  void* translation = nullptr;
  UINT length = 0;
  if (VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &translation, &length) && translation &&
      length >= 4) {
    auto* words = static_cast<const WORD*>(translation);
    language = words[0];
    codePage = words[1];
  }
  char query[64];
  std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\FileDescription", language, codePage);
  std::u16string wideQuery = platform::FromUtf8(query);
  void* text = nullptr;
  description.clear();
  if (VerQueryValueW(block.data(), wideQuery.c_str(), &text, &length) && text && length) {
    description = static_cast<const char16_t*>(text);
    if (description.size() > MAX_PATH - 1) description.resize(MAX_PATH - 1);
  }
  // 4. the host name the settings model records
  if (!platform::EqualsNoCase(base, u"splwow64.exe")) hostName = platform::ToUtf8(platform::ToLower(base));
}

uint32_t CVorlaAppFlags::FlagsForKey(const std::u16string& key) const {
  for (int32_t i = 0; i < rowCount; ++i) {
    const AppFlagsRow& row = table[i];
    if ((row.matchKind & 4) && key == row.name && OpenRange(row)) return row.flags;
  }
  return 0;
}

uint32_t CVorlaAppFlags::GetAppFlags() {
  if (cachedFlags != kNotEvaluated) return uint32_t(cachedFlags);
  uint32_t flags = hostNameKey.empty() ? 0 : FlagsForKey(hostNameKey);
  cachedFlags = int32_t(flags);
  return flags;
}

uint32_t CVorlaAppFlags::GetAppFlagsForName(const char* name) {
  if (!name) return 0;
  std::u16string key = platform::FromAnsi(name);
  size_t dot = key.rfind(u'.');
  if (dot != std::u16string::npos) key = platform::ToUpper(key.substr(0, dot));
  return FlagsForKey(key);
}

bool CVorlaAppFlags::IsPrintIsolationHost() const { return hostBaseName == "PrintIsolationHost.exe"; }
bool CVorlaAppFlags::IsSpoolerProcess() const { return hostBaseName == "spoolsv.exe"; }
