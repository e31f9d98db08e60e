#include "printproc/raw_job.h"

#include "printproc/print_manager.h"

#include <cstring>
#include <vector>

namespace tovproc {

namespace {

constexpr DWORD kBlock = 65536;
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kFormFeed = 0x0C;

enum Action : uint8_t { kComplete, kToTerminator, kCounted, kCounted16, kEndsPageO, kEndsPageE };

struct Sequence {
  const char* text;  // what follows ESC
  Action action;
  uint8_t argument;
};

// Sorted by their bytes, so that sequences sharing a first byte are
// neighbours.
constexpr Sequence kSequences[] = {
    {"-", kCounted, 1},   {"0", kComplete, 0},  {"1", kComplete, 0},   {"2", kComplete, 0},
    {"3", kCounted, 1},   {"4", kComplete, 0},  {"5", kCounted, 1},    {"6", kComplete, 0},
    {"7", kComplete, 0},  {":", kComplete, 0},  {"=", kComplete, 0},   {"A", kCounted, 1},
    {"B", kToTerminator, 0}, {"C", kCounted, 1}, {"D", kToTerminator, 0}, {"E", kEndsPageE, 0},
    {"F", kComplete, 0},  {"G", kComplete, 0},  {"H", kComplete, 0},   {"I", kCounted, 1},
    {"J", kCounted, 1},   {"K", kCounted16, 0}, {"L", kCounted16, 0},  {"N", kCounted, 1},
    {"O", kComplete, 0},  {"P", kCounted, 1},   {"Q", kCounted, 1},    {"R", kComplete, 0},
    {"S", kCounted, 1},   {"T", kComplete, 0},  {"U", kCounted, 1},    {"W", kCounted, 1},
    {"X", kCounted, 2},   {"Y", kCounted16, 0}, {"Z", kCounted16, 0},  {"[@", kCounted16, 0},
    {"[C", kCounted16, 0}, {"[F", kCounted16, 0}, {"[I", kCounted16, 0}, {"[S", kCounted16, 0},
    {"[T", kCounted16, 0}, {"[\\", kCounted16, 0}, {"[g", kCounted16, 0}, {"\\", kCounted16, 0},
    {"]", kComplete, 0},  {"^", kComplete, 0},  {"_", kCounted, 1},    {"d", kCounted, 2},
    {"e", kCounted, 2},   {"j", kComplete, 0},  {"n", kComplete, 0},   {"o", kEndsPageO, 0},
};
constexpr int kSequenceCount = sizeof kSequences / sizeof kSequences[0];
static_assert(kSequenceCount == 52, "the recogniser knows 52 sequences");

uint8_t At(int entry, int position) { return static_cast<uint8_t>(kSequences[entry].text[position]); }
int LengthOf(int entry) { return static_cast<int>(std::strlen(kSequences[entry].text)); }

// Binary search on the first byte: an entry starting with b, or -1.
int FindFirst(uint8_t b) {
  int lo = 0, hi = kSequenceCount - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    uint8_t c = At(mid, 0);
    if (c == b) return mid;
    if (c < b) lo = mid + 1;
    else hi = mid - 1;
  }
  return -1;
}

bool SharesPrefix(int a, int b, int length) {
  for (int i = 0; i < length; ++i)
    if (i >= LengthOf(b) || At(a, i) != At(b, i)) return false;
  return true;
}

void Apply(RawTracker& t, const Sequence& s) {
  t.entry = -1;
  switch (s.action) {
    case kComplete: t.state = 0; break;
    case kToTerminator: t.state = 3, t.terminator = s.argument; break;
    case kCounted: t.state = 2, t.remaining = s.argument; break;
    case kCounted16: t.state = 4; break;
    case kEndsPageO: t.state = 0, t.mark = kMarkPageEndO; break;
    case kEndsPageE: t.state = 0, t.mark = kMarkPageEndE; break;
  }
}

BOOL WriteAll(HANDLE printer, const void* data, DWORD size) {
  DWORD written = 0;
  if (!WritePrinter(printer, const_cast<void*>(data), size, &written)) return FALSE;
  if (written != size) {
    // A port that takes part of a block has lost the rest of the job.
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

void TrackRawControlCodes(RawTracker& t, uint8_t b) {
  switch (t.state) {
    case 0:
      if (b >= 0x20) t.mark = kMarkData;
      else if (b == kFormFeed) t.mark = kMarkFormFeed;
      else if (b == kEsc) t.state = 1, t.entry = -1, t.position = 0, t.direction = 0;
      return;
    case 1: {
      if (t.entry < 0) {
        t.entry = FindFirst(b);
        t.position = 0;
        t.direction = 0;
        if (t.entry < 0) {
          t.state = 0;
          return;
        }
      }
      // Sequences that share what was matched so far are neighbours: step
      // towards the byte, in one direction, while the prefix holds.
      while (t.position >= LengthOf(t.entry) || At(t.entry, t.position) != b) {
        int dir = t.direction ? t.direction : (b > At(t.entry, t.position) ? 1 : -1);
        t.direction = dir;
        int next = t.entry + dir;
        if (next < 0 || next >= kSequenceCount || !SharesPrefix(t.entry, next, t.position) ||
            LengthOf(next) <= t.position) {
          t.state = 0;
          t.entry = -1;
          return;
        }
        t.entry = next;
      }
      ++t.position;
      t.direction = 0;
      if (t.position == LengthOf(t.entry)) Apply(t, kSequences[t.entry]);
      return;
    }
    case 2:
      if (t.remaining <= 1) t.state = 0, t.remaining = 0;
      else --t.remaining;
      return;
    case 3:
      if (b == t.terminator) t.state = 0;
      return;
    case 4:
      t.low = b;
      t.state = 5;
      return;
    case 5:
      t.remaining = static_cast<uint32_t>(b) * 256 + t.low;
      t.state = t.remaining ? 2 : 0;
      return;
    default: t.state = 0; return;
  }
}

BOOL PrintRawJob(PrintProcessorHandle& h, LPWSTR documentName, DWORD datatype) {
  DOC_INFO_1W info{h.documentName, h.outputFile, h.datatypeName};
  if (!StartDocPrinterW(h.printer, 1, reinterpret_cast<LPBYTE>(&info))) return FALSE;
  std::vector<BYTE> buffer;
  try {
    buffer.assign(kBlock, 0);
  } catch (...) {
    EndDocPrinter(h.printer);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  // One tracker for the whole job: a sequence may run across copies.
  RawTracker tracker;
  const bool track = datatype == kRawFfAppended || datatype == kRawFfAuto;
  BOOL ok = TRUE;
  DWORD error = ERROR_SUCCESS;
  for (DWORD copy = 0; ok && copy < h.copies; ++copy) {
    if (LoadStatus(h) & kStatusCancelled) break;
    HANDLE job = nullptr;
    if (!OpenPrinterW(documentName, &job, nullptr)) {
      ok = FALSE;
      error = GetLastError();
      break;
    }
    bool cancelled = false;
    for (;;) {
      DWORD read = 0;
      if (!ReadPrinter(job, buffer.data(), kBlock, &read)) {
        // The data ends early: the job did not print whole.
        ok = FALSE;
        error = GetLastError() ? GetLastError() : ERROR_READ_FAULT;
        ReportJobDataReadError(h, error);
        break;
      }
      if (read == 0) break;
      if (track)
        for (DWORD i = 0; i < read; ++i) TrackRawControlCodes(tracker, buffer[i]);
      if (LoadStatus(h) & kStatusPaused) WaitForSingleObject(h.pauseEvent, INFINITE);
      if (LoadStatus(h) & kStatusCancelled) {
        cancelled = true;
        break;
      }
      if (!WriteAll(h.printer, buffer.data(), read)) {
        ok = FALSE;
        error = GetLastError();
        break;
      }
    }
    ClosePrinter(job);
    // A cancelled job sends nothing more, no form feed either.
    if (!ok || cancelled) break;
    if (track && tracker.mark != kMarkPageEndO && tracker.mark != kMarkPageEndE &&
        (datatype == kRawFfAppended || tracker.mark == kMarkData)) {
      const BYTE formFeed = kFormFeed;
      if (!WriteAll(h.printer, &formFeed, 1)) {
        ok = FALSE;
        error = GetLastError();
      }
    }
  }
  EndDocPrinter(h.printer);
  SetLastError(ok ? ERROR_SUCCESS : (error ? error : ERROR_WRITE_FAULT));
  return ok;
}

}  // namespace tovproc
