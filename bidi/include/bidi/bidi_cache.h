// The bidi answers of one queue, kept in printer data under
// "PrinterDriverData\BidiCache" (and, for a restricted user, in that user's
// "JXBIDIInfo" key), so every deliverable reads them instead of asking the
// device again. Values keep their registry type; the cache does not
// interpret them.
#pragma once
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
  // True when a non-empty "MODEL_NAME" is cached; data gets the buffer.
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

// A plain read of "PrinterDriverData\BidiCache" for callers without a cache.
// The buffer (new[], no extra bytes) is handed out even when the read fails.
DWORD GetBidiCacheDataAlloc(HANDLE printer, const char16_t* name, BYTE** data);

inline constexpr const char16_t* kBidiCacheKey = u"PrinterDriverData\\BidiCache";
