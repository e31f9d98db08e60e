/*
 * Reads and writes values in a queue's printer data and asks the UI helper for a feature's
 * options. Value reads funnel through ReadBytesEx, and the DWORD, text and multi-string readers
 * only interpret the bytes it returns. A null key selects the plain printer-data call, any other
 * key the Ex call. Failure shows as false or an empty result, and out parameters are written only
 * on success.
 */
#include "queue_data.h"

#include <cstring>

#include "platform/text.h"
#include "win32/spooler.h"

namespace queue_data {
namespace {

// Joins two bytes per character, low byte first, so an odd last byte is ignored: 41 00 42 00 00 00
// gives "AB", while 41 00 42 gives "A". Data without a terminator ends with the buffer.
std::u16string TextOf(const std::vector<BYTE>& bytes) {
  std::u16string text;
  for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
    const char16_t c = char16_t(bytes[at] | (bytes[at + 1] << 8));
    if (!c) break;
    text.push_back(c);
  }
  return text;
}

// The strings and the array must both come from new[]. Null entries are harmless to delete[], and
// with a null list the count is not used.
void FreeList(char16_t** list, int32_t count) {
  if (!list) return;
  for (int32_t i = 0; i < count; ++i) delete[] list[i];
  delete[] list;
}

}  // namespace

bool ReadBytesEx(HANDLE printer, const char16_t* key, const char16_t* name, std::vector<BYTE>* out, DWORD* type) {
  if (!printer || !name) return false;
  DWORD t = 0, needed = 0;
  // Asks for the size alone. ERROR_MORE_DATA is the normal answer for a value with data; success
  // with a size of zero ends as true with no bytes.
  const DWORD first = key ? GetPrinterDataExW(printer, key, name, &t, nullptr, 0, &needed)
                          : GetPrinterDataW(printer, name, &t, nullptr, 0, &needed);
  if (first != ERROR_SUCCESS && first != ERROR_MORE_DATA) return false;
  std::vector<BYTE> bytes(needed);
  if (needed) {
    // A value that grew since the size query fails here, so a truncated value is not passed on.
    const DWORD rc = key ? GetPrinterDataExW(printer, key, name, &t, bytes.data(), needed, &needed)
                         : GetPrinterDataW(printer, name, &t, bytes.data(), needed, &needed);
    if (rc != ERROR_SUCCESS) return false;
    // A value that shrank in between must lose its unused tail, since callers judge by size().
    bytes.resize(needed);
  }
  if (out) *out = std::move(bytes);
  if (type) *type = t;
  return true;
}

bool ReadBytes(HANDLE printer, const char16_t* name, std::vector<BYTE>* out, DWORD* type) {
  return ReadBytesEx(printer, nullptr, name, out, type);
}

bool ReadDwordEx(HANDLE printer, const char16_t* key, const char16_t* name, DWORD* value) {
  std::vector<BYTE> bytes;
  // Only the length is checked, not the registry type, so a four-byte REG_BINARY passes too.
  if (!ReadBytesEx(printer, key, name, &bytes) || bytes.size() != 4) return false;
  DWORD v = 0;
  std::memcpy(&v, bytes.data(), 4);
  if (value) *value = v;
  return true;
}

bool ReadDword(HANDLE printer, const char16_t* name, DWORD* value) { return ReadDwordEx(printer, nullptr, name, value); }

bool WriteDword(HANDLE printer, const char16_t* name, DWORD value) {
  return printer && SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4) == ERROR_SUCCESS;
}

bool ReadTextEx(HANDLE printer, const char16_t* key, const char16_t* name, std::u16string* out) {
  std::vector<BYTE> bytes;
  if (!ReadBytesEx(printer, key, name, &bytes)) return false;
  if (out) *out = TextOf(bytes);
  return true;
}

bool ReadText(HANDLE printer, const char16_t* name, std::u16string* out) {
  return ReadTextEx(printer, nullptr, name, out);
}

bool WriteTextEx(HANDLE printer, const char16_t* key, const char16_t* name, const std::u16string& text) {
  if (!printer) return false;
  auto* data = reinterpret_cast<BYTE*>(const_cast<char16_t*>(text.c_str()));
  // The size is in bytes and counts the terminator: "AB" takes (2 + 1) * 2 = 6.
  const DWORD size = DWORD((text.size() + 1) * 2);
  return (key ? SetPrinterDataExW(printer, key, name, REG_SZ, data, size)
              : SetPrinterDataW(printer, name, REG_SZ, data, size)) == ERROR_SUCCESS;
}

bool WriteText(HANDLE printer, const char16_t* name, const std::u16string& text) {
  return WriteTextEx(printer, nullptr, name, text);
}

bool ReadMultiString(HANDLE printer, const char16_t* name, std::vector<std::u16string>* out) {
  std::vector<BYTE> bytes;
  // A lone terminator gives true with an empty list; fewer than two bytes give false.
  if (!ReadBytes(printer, name, &bytes) || bytes.size() < 2) return false;
  std::vector<std::u16string> list;
  std::u16string current;
  for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
    const char16_t c = char16_t(bytes[at] | (bytes[at + 1] << 8));
    if (c) {
      current.push_back(c);
      continue;
    }
    // A zero with nothing gathered is the empty string that closes the list: A 0 B 0 0 yields "A"
    // and "B".
    if (current.empty()) break;
    list.push_back(std::move(current));
    current.clear();
  }
  // Keeps a last string whose terminator is absent.
  if (!current.empty()) list.push_back(std::move(current));
  if (out) *out = std::move(list);
  return true;
}

std::u16string PrinterNameOf(HANDLE printer) {
  DWORD needed = 0;
  // This call is expected to fail; only the size it reports matters.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (!needed) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return {};
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  // pPrinterName points into buffer, so the text must be copied into the returned string before
  // the buffer goes.
  return info->pPrinterName ? info->pPrinterName : u"";
}

bool KeyHasValues(HANDLE printer, const char16_t* key) {
  if (!printer || !key) return false;
  DWORD needed = 0, count = 0;
  const DWORD rc = EnumPrinterDataExW(printer, key, nullptr, 0, &needed, &count);
  return (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) && needed > 0;
}

std::u16string Lower(std::u16string text) { return platform::ToLower(text); }

bool EqualsNoCase(const std::u16string& a, const std::u16string& b) { return platform::EqualsNoCase(a, b); }

std::vector<std::u16string> OptionKeywords(IJXCoreUIHelper* helper, const char16_t* feature) {
  std::vector<std::u16string> out;
  if (!helper) return out;
  char16_t** list = nullptr;
  int32_t count = 0;
  // A null entry becomes an empty string, so later entries keep their positions.
  if (helper->EnumOptions(feature, &list, &count, 0, 0) == kCoreOk && list)
    for (int32_t i = 0; i < count; ++i) out.push_back(list[i] ? list[i] : u"");
  FreeList(list, count);
  return out;
}

std::vector<std::u16string> OptionDisplayNames(IJXCoreUIHelper* helper, const char16_t* feature) {
  std::vector<std::u16string> out;
  if (!helper) return out;
  char16_t** list = nullptr;
  int32_t count = 0;
  if (helper->EnumOptionDisplayNames(feature, &list, &count, 0) == kCoreOk && list)
    for (int32_t i = 0; i < count; ++i) out.push_back(list[i] ? list[i] : u"");
  FreeList(list, count);
  return out;
}

bool CurrentOption(IJXCoreUIHelper* helper, const char16_t* feature, std::u16string* option) {
  if (!helper) return false;
  char16_t* text = nullptr;
  const int rc = helper->GetOption(feature, &text, 0, 0);
  if (rc == kCoreOk && option) *option = text ? text : u"";
  // The text is the caller's to free, whatever the result code, and only after it was copied.
  delete[] text;
  return rc == kCoreOk;
}

}  // namespace queue_data
