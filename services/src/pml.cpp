// Management requests over PCL and the RAW job sender.
#include "pml.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "win32/windows.h"

namespace {

// The identifiers: a length byte, then the components.
constexpr uint8_t kOids[11][8] = {
    {7, 1, 4, 1, 5, 3, 1, 7}, {7, 1, 4, 1, 5, 3, 2, 5}, {7, 1, 4, 1, 5, 3, 2, 6}, {7, 1, 4, 1, 5, 3, 2, 7},
    {7, 1, 4, 1, 5, 3, 3, 5}, {7, 1, 4, 1, 5, 3, 3, 6}, {7, 1, 4, 1, 5, 3, 3, 7}, {7, 1, 4, 1, 5, 3, 4, 5},
    {7, 1, 4, 1, 5, 3, 4, 6}, {7, 1, 4, 1, 5, 3, 4, 7}, {6, 1, 4, 1, 5, 1, 1, 0}};

// The identifiers of each kind's requests, by table index.
struct KindOids {
  int kind;
  int oids[4];
  int firstValue;
};
constexpr KindOids kKinds[] = {
    {103, {1, 4, 7, 0}, 1}, {104, {2, 5, 8, 0}, 1}, {105, {0, 3, 6, 9}, 0}, {112, {0, 3, 6, 9}, 0}};

// The shortest big-endian form of a value; 0 has no bytes.
int EncodeValue(int type, int32_t value, uint8_t out[4]) {
  if (value == 0) return 0;
  const uint32_t v = uint32_t(value);
  uint8_t bytes[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  int from = 0;
  if (type == 2) {
    while (from < 3 && ((bytes[from] == 0xFF && (bytes[from + 1] & 0x80)) ||
                        (bytes[from] == 0x00 && !(bytes[from + 1] & 0x80))))
      ++from;
  } else {
    while (from < 3 && bytes[from] == 0x00) ++from;
  }
  std::memcpy(out, bytes + from, size_t(4 - from));
  return 4 - from;
}

}  // namespace

int AppendPmlRequest(const uint8_t* oid, int type, int32_t value, uint8_t** cursor, uint8_t* end) {
  if (!oid || !cursor || !*cursor || !end || *cursor >= end) return 0;
  try {
    const int k = oid[0];
    uint8_t valueBytes[4];
    const int m = EncodeValue(type, value, valueBytes);
    const size_t partLength = size_t(k) + size_t(m) + 5;
    if (partLength > 64) return 0;
    uint8_t* part = new uint8_t[partLength];
    size_t at = 0;
    part[at++] = 0x04;
    part[at++] = 0x00;
    part[at++] = uint8_t(k);
    std::memcpy(part + at, oid + 1, size_t(k));
    at += size_t(k);
    part[at++] = uint8_t(type << 2);
    part[at++] = uint8_t(m);
    std::memcpy(part + at, valueBytes, size_t(m));
    uint8_t* out = *cursor;
    if (out + partLength + 10 >= end) {
      delete[] part;
      return 0;
    }
    char header[256];
    const int headerLength = std::snprintf(header, sizeof header, "\x1b&b%dWPML ", int(partLength + 4));
    for (int i = 0; i < headerLength && out < end; ++i) *out++ = uint8_t(header[i]);
    for (size_t i = 0; i < partLength && out < end; ++i) *out++ = part[i];
    delete[] part;
    *cursor = out;
    return 1;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

int AppendPmlRequests(int kind, const int32_t* values, int count, uint8_t** cursor, uint8_t* end) {
  if ((!values && count != 0) || !cursor || !*cursor || !end || *cursor >= end) return 0;
  if (kind == 101 || kind == 102) return AppendPmlRequest(kOids[10], 1, kind == 101 ? 100 : 200, cursor, end);
  for (const KindOids& k : kKinds) {
    if (k.kind != kind) continue;
    const int requests = k.firstValue == 1 ? count - 1 : count;
    int ok = 1;
    for (int i = 0; i < 4 && i < requests && ok; ++i) {
      if (k.oids[i] > 10) return 0;
      ok = AppendPmlRequest(kOids[k.oids[i]], 2, values[k.firstValue + i], cursor, end);
    }
    return ok;
  }
  return 0;
}

int SendRawJob(const char16_t* printerName, const uint8_t* start, const uint8_t* end, const char16_t* documentName) {
  if (!printerName || !start || !end || start >= end) return 0;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr)) return 0;
  DOC_INFO_1W doc{};
  doc.pDocName = const_cast<LPWSTR>(documentName ? documentName : u"Printer Service");
  // No output file: the job goes to the queue's port.
  doc.pOutputFile = nullptr;
  doc.pDatatype = const_cast<LPWSTR>(u"RAW");
  DWORD written = 0;
  // A document that did not start gets no page and no data.
  if (StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc))) {
    if (StartPagePrinter(printer)) {
      WritePrinter(printer, const_cast<uint8_t*>(start), DWORD(end - start), &written);
      EndPagePrinter(printer);
    }
    EndDocPrinter(printer);
  }
  ClosePrinter(printer);
  return written == DWORD(end - start) ? 1 : 0;
}
