// Small readers and writers of a queue's printer data shared by the
// queue-level sources of the UI core.
#pragma once
#include <string>
#include <vector>

#include "foundation/core_ui_helper.h"
#include "win32/base.h"

namespace queue_data {

bool ReadDword(HANDLE printer, const char16_t* name, DWORD* value);
bool ReadDwordEx(HANDLE printer, const char16_t* key, const char16_t* name, DWORD* value);
bool WriteDword(HANDLE printer, const char16_t* name, DWORD value);
// Any type; the value's bytes.
bool ReadBytes(HANDLE printer, const char16_t* name, std::vector<BYTE>* out, DWORD* type = nullptr);
bool ReadBytesEx(HANDLE printer, const char16_t* key, const char16_t* name, std::vector<BYTE>* out,
                 DWORD* type = nullptr);
// A REG_SZ (or any text) value, read to its first zero character.
bool ReadText(HANDLE printer, const char16_t* name, std::u16string* out);
bool ReadTextEx(HANDLE printer, const char16_t* key, const char16_t* name, std::u16string* out);
bool WriteText(HANDLE printer, const char16_t* name, const std::u16string& text);
bool WriteTextEx(HANDLE printer, const char16_t* key, const char16_t* name, const std::u16string& text);
// A multi-string: every string up to the first empty one.
bool ReadMultiString(HANDLE printer, const char16_t* name, std::vector<std::u16string>* out);
// The queue's name as the spooler knows it; empty when it cannot be read.
std::u16string PrinterNameOf(HANDLE printer);
// The key holds at least one value.
bool KeyHasValues(HANDLE printer, const char16_t* key);

// Letter case ignored, as the platform compares names.
bool EqualsNoCase(const std::u16string& a, const std::u16string& b);
std::u16string Lower(std::u16string text);

// The options of a feature through the helper: keywords, display names,
// and the current option.
std::vector<std::u16string> OptionKeywords(IJXCoreUIHelper* helper, const char16_t* feature);
std::vector<std::u16string> OptionDisplayNames(IJXCoreUIHelper* helper, const char16_t* feature);
bool CurrentOption(IJXCoreUIHelper* helper, const char16_t* feature, std::u16string* option);

}  // namespace queue_data
