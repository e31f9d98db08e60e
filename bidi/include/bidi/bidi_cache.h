// The bidi answers of one queue, kept in printer data under
// "PrinterDriverData\BidiCache" (and, for a restricted user, in that user's
// "JXBIDIInfo" key), so every deliverable reads them instead of asking the
// device again. Values keep their registry type; the cache does not
// interpret them.
#pragma once
#include <string>

#include "win32/base.h"

class BidiCache {
 public:
  // The handle is not owned.
  explicit BidiCache(HANDLE printer) : printer_(printer) {}
  virtual ~BidiCache() = default;

  // Reads printer data, then the restricted user's copy, then the queue's
  // top-level printer data, then the default profile's copy. The buffer is a
  // new[] block (free with delete[]) of the value's bytes and, for the string
  // types, two extra zero bytes; size excludes them. Outputs untouched on
  // failure.
  bool GetValue(DWORD reserved, const char16_t* name, BYTE** data, DWORD* size, DWORD* type);
  bool QueryValue(const char16_t* name, BYTE** data, DWORD* size, DWORD* type);
  // A cached value read as a text (`BidiValueText`); false when it is
  // missing or not a text.
  bool GetText(const char16_t* name, std::u16string* text);
  // True when "MODEL_NAME" is cached as a non-empty text; data gets the
  // buffer whenever the value is a text.
  bool HasModelName(BYTE** data);
  bool ReadPrinterDataValue(const char16_t* name, BYTE** data, DWORD* size, DWORD* type);
  // Writes printer data, or the restricted user's "JXBIDIInfo" key when it
  // exists or the printer-data write fails.
  bool SetValue(const char16_t* name, const BYTE* data, DWORD size, DWORD type);
  // Copies "CAC-GROUP-NAME-SUPPORT" (a DWORD or a short text) and
  // "JXEarlyWarmUpCommand" (a DWORD) from the user's copy into printer data,
  // with the rights of the cache's own handle.
  void CopyUserValuesToPrinter();

 private:
  HANDLE printer_;
};

// The text a value holds: a REG_SZ or REG_EXPAND_SZ value, up to its first
// terminator or its last whole character, never past its size (an odd last
// byte is dropped). False for the other types: a device's answer kept as a
// number or as bytes is not a text, whatever its bytes.
bool BidiValueText(const BYTE* data, DWORD size, DWORD type, std::u16string* text);

// A plain read of "PrinterDriverData\BidiCache" for callers without a cache.
// The buffer (new[], no extra bytes) is handed out even when the read fails.
DWORD GetBidiCacheDataAlloc(HANDLE printer, const char16_t* name, BYTE** data);

inline constexpr const char16_t* kBidiCacheKey = u"PrinterDriverData\\BidiCache";
