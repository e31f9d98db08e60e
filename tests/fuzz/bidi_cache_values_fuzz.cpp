// A device's answer kept in a queue's bidi cache, any registry type and any
// bytes, read back by the cache's readers: the typed read gives the value's
// own bytes (and two zero bytes after a text), a text is read only from the
// text types and never from beyond the value, and the model-name check and
// the plain read take it without reading past it.
#include <cstdlib>
#include <cstring>

#include "bidi/bidi_cache.h"
#include "fuzz_fixture.h"
#include "win32/registry.h"
#include "win32/spooler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HANDLE queue = tovfuzz::Queue();
  tovfuzz::Bytes in(data, size);
  static const char16_t* const kNames[] = {u"MODEL_NAME", u"DEFAULT-DUPLEX-MODE", u"TABBED-MEDIA-PRINTING",
                                           u"CAC-GROUP-NAME-SUPPORT"};
  const char16_t* name = kNames[in.Byte() % 4];
  const DWORD type = in.Byte() % 12;  // REG_NONE .. REG_QWORD
  const std::string value = in.Rest();
  if (SetPrinterDataExW(queue, kBidiCacheKey, name, type, reinterpret_cast<LPBYTE>(const_cast<char*>(value.data())),
                        DWORD(value.size())) != ERROR_SUCCESS)
    return 0;
  BidiCache cache(queue);
  BYTE* got = nullptr;
  DWORD gotSize = 0, gotType = 0;
  if (cache.GetValue(0, name, &got, &gotSize, &gotType)) {
    if (gotType != type || gotSize != value.size() || (gotSize && std::memcmp(got, value.data(), gotSize) != 0))
      std::abort();
    if ((type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) && (got[gotSize] || got[gotSize + 1]))
      std::abort();
  }
  delete[] got;
  std::u16string text;
  const bool isText = cache.GetText(name, &text);
  if (isText && (type != REG_SZ && type != REG_EXPAND_SZ)) std::abort();
  if (isText && text.size() * 2 > value.size()) std::abort();
  BYTE* model = nullptr;
  cache.HasModelName(&model);
  delete[] model;
  BYTE* plain = nullptr;
  GetBidiCacheDataAlloc(queue, name, &plain);
  delete[] plain;
  DeletePrinterDataExW(queue, kBidiCacheKey, name);
  return 0;
}
