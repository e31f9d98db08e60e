// The media types the device's users named themselves: the mask of the
// names in use, the names collected into "UserDefinedMedia", and their
// unknown values.
#include <cstdio>
#include <cstring>

#include "bidi/bidi_cache.h"
#include "bidi/printer_handle_utils.h"
#include "foundation/xml_parser_base.h"
#include "platform/text.h"
#include "ui/autoconfig/cbidi.h"
#include "ui/core/base/jx_utility.h"
#include "win32/spooler.h"

using std::u16string;

namespace {

// The cache key of one name, such as "MEDIA13-NAME" for 13. The longest int still fits the 32
// characters.
u16string MediaName(int i) {
  char text[32];
  std::snprintf(text, sizeof text, "MEDIA%d-NAME", i);
  return platform::FromUtf8(text);
}

// Leaves the caller's mask alone unless a number or a binary value of 1 to 8 bytes was read.
bool ReadMask(HANDLE printer, const char16_t* name, uint64_t* mask) {
  BidiCache cache(printer);
  BYTE* data = nullptr;
  DWORD size = 0, type = 0;
  if (!cache.GetValue(0, name, &data, &size, &type) || !data) return false;
  bool ok = false;
  uint64_t value = 0;
  if (size >= 1 && size <= 8 && type == REG_DWORD) {
    value = data[0];  // a number counts with its first byte only
    ok = true;
  } else if (size >= 1 && size <= 8 && type == REG_BINARY) {
    // The first byte is the highest: 01 02 gives 0x0102, or 258. Eight bytes just fill the 64
    // bits.
    for (DWORD i = 0; i < size; ++i) value = (value << 8) | data[i];
    ok = true;
  }
  delete[] data;
  if (ok) *mask = value;
  return ok;
}

}  // namespace

// "13-50" sets 13 to 50 and "20" sets 20 to 20. Null, empty text or a leading dash keeps the range
// as it was.
void CUserMediaTypeHelper::SetRangeFromText(const char16_t* text) {
  if (!text || !text[0] || text[0] == u'-') return;
  auto number = [](const u16string& part) {
    long value = 0;
    for (char16_t c : part) {
      if (c < u'0' || c > u'9') break;
      value = value * 10 + (c - u'0');
      // Stopping here keeps the value near one million at most, so a long run of digits cannot
      // overflow.
      if (value > 100000) break;
    }
    return int32_t(value);
  };
  const u16string value(text);
  const size_t dash = value.find(u'-');
  first_ = number(value.substr(0, dash));
  // Text after the dash without digits gives 0, and CollectMediaNames then finds no names, as its
  // loop ends before it starts.
  last_ = dash == u16string::npos ? first_ : number(value.substr(dash + 1));
}

void CUserMediaTypeHelper::InitFromXml(HANDLE printer, XMLParserBase* parser) {
  if (!printer || !parser) return;
  char16_t* model = GetPrinterModelName(printer);
  if (!model) return;
  XMLGroupFileRecord** records = nullptr;
  int32_t count = 0;
  if (parser->GetModelGroupFiles(u"UserMediaTypes", model, &records, &count) && records) {
    for (int32_t i = 0; i < count; ++i)
      if (records[i] && records[i]->name &&
          platform::EqualsNoCase(std::u16string_view(records[i]->name), u"PMLRange")) {
        // The first "PMLRange" record decides; the loop leaves by break so that the records are
        // still freed.
        SetRangeFromText(records[i]->defaultValue);
        break;
      }
    FreeGroupFileRecords(records, count);
  }
  delete[] model;
}

void CUserMediaTypeHelper::InitFromGpd(IJXCoreUIHelper* helper) {
  if (!helper) return;
  char16_t* option = nullptr;
  if (helper->GetOption(u"JXMediaPMLRange", &option, -1, 0) == kCoreOk && option) SetRangeFromText(option);
  delete[] option;
}

// The enabled mask goes first and the available one stands in for it. A zero mask counts as
// absent, so false means that neither names a type in use.
bool CUserMediaTypeHelper::ReadMediaNamesMask(HANDLE printer, uint64_t* mask) {
  if (!printer || !mask) return false;
  uint64_t value = 0;
  if (ReadMask(printer, u"MEDIA-NAMES-ENABLED", &value) && value != 0) {
    *mask = value;
    return true;
  }
  if (ReadMask(printer, u"MEDIA-NAMES-AVAILABLE", &value) && value != 0) {
    *mask = value;
    return true;
  }
  return false;
}

int CUserMediaTypeHelper::CollectMediaNames(HANDLE printer, std::vector<u16string>* names, uint64_t mask) {
  // The mask has 64 bits: names numbered above 64 cannot be in use. The list
  // takes every name the mask enables.
  BidiCache cache(printer);
  // Starting at 1 or above keeps the shift below from becoming negative.
  for (int32_t i = std::max(first_, 1); i <= last_ && i <= 64; ++i) {
    // Name n has bit n - 1, so name 13 is tested with bit 12, 0x1000.
    if (!(mask & (uint64_t(1) << (i - 1)))) continue;
    u16string name;
    if (!cache.GetText(MediaName(i).c_str(), &name)) continue;
    if (!name.empty() && name != kBidiUnknownText) names->push_back(name);
  }
  // Names are appended, so the result also counts those the caller's vector already held.
  return int(names->size());
}

void CUserMediaTypeHelper::WriteUserDefinedMedia(HANDLE printer, int count, const std::vector<u16string>& names) {
  u16string list;
  for (int i = 0; i < count && i < int(names.size()); ++i) {
    list += names[size_t(i)];
    list.push_back(u'\0');
  }
  // This last zero closes the multi-string: "A" and "B" become A, 0, B, 0, 0, five characters or
  // 10 bytes. The size written below includes it.
  list.push_back(u'\0');
  auto* bytes = reinterpret_cast<BYTE*>(list.data());
  const DWORD size = DWORD(list.size() * 2);
  SetPrinterDataW(printer, u"UserDefinedMedia", REG_MULTI_SZ, bytes, size);
  BidiCache cache(printer);
  // The cache gets the same bytes, because readers such as ReadNameList ask the cache and not the
  // printer data.
  cache.SetValue(u"UserDefinedMedia", bytes, size, REG_MULTI_SZ);
}

void CUserMediaTypeHelper::UpdateUserDefinedMedia(HANDLE printer) {
  if (!printer) return;
  uint64_t mask = 0;
  std::vector<u16string> names;
  if (ReadMediaNamesMask(printer, &mask) && CollectMediaNames(printer, &names, mask) > 0) {
    WriteUserDefinedMedia(printer, int(names.size()), names);
    return;
  }
  // With no names left the list is removed from all three places, so that no reader finds the old
  // names in one of them.
  DeletePrinterDataW(printer, u"UserDefinedMedia");
  DeletePrinterDataExW(printer, kBidiCacheKey, u"UserDefinedMedia");
  CJXUtility::DeleteRestrictedUserValue(printer, u"JXBIDIInfo", u"UserDefinedMedia");
}

void CUserMediaTypeHelper::ResetUserMediaNames(HANDLE printer) {
  if (!printer) return;
  BidiCache cache(printer);
  const char16_t empty[1] = {0};
  // Each name becomes one zero character, two bytes, which CollectMediaNames skips as empty.
  for (int i = 13; i <= 50; ++i)
    cache.SetValue(MediaName(i).c_str(), reinterpret_cast<const BYTE*>(empty), sizeof empty, REG_SZ);
  const BYTE zero = 0;
  // Both masks are cleared, since ReadMediaNamesMask would turn to the other if just one were
  // zero. UpdateUserDefinedMedia then deletes the list.
  cache.SetValue(u"MEDIA-NAMES-AVAILABLE", &zero, 1, REG_BINARY);
  cache.SetValue(u"MEDIA-NAMES-ENABLED", &zero, 1, REG_BINARY);
}
