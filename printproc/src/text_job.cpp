#include "printproc/text_job.h"

#include "printproc/print_manager.h"
#include "platform/text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace tovproc {

namespace {

constexpr DWORD kReadBlock = 65536;
constexpr int kTextPoints = 10;

// A DWORD printer-data switch of the queue; 0 when it is not set.
DWORD Switch(HANDLE printer, const char16_t* name) {
  DWORD type = 0, value = 0, needed = 0;
  if (!printer) return 0;
  if (GetPrinterDataW(printer, name, &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &needed) != ERROR_SUCCESS)
    return 0;
  return type == REG_DWORD && needed == sizeof value ? value : 0;
}

// What the page loop holds between calls.
struct Layout {
  HDC dc = nullptr;
  LONG lineHeight = 0, charWidth = 0;
  DWORD columns = 0, rows = 0;
  DWORD row = 0, column = 0;
};

}  // namespace

namespace {

// One line of text units: bytes of the ANSI code page (double-byte
// characters kept whole) or UTF-16 units of a UTF-8 file.
template <class Unit, class Out>
const Unit* FormatLine(const Unit* data, const Unit* end, Out* line, DWORD room, DWORD startColumn, DWORD tabSize,
                       UINT codePage, DWORD* count, DWORD* owed, DWORD* flags) {
  if (tabSize == 0) tabSize = 8;
  auto full = [&](const Unit* at) {
    *flags |= kNextRow | kColumnZero;
    return at;
  };
  if (*flags & kTabOwed) {
    while (*owed && *count < room) line[(*count)++] = ' ', --*owed;
    if (*owed) return full(data);
    *flags &= ~kTabOwed;
  }
  for (const Unit* p = data; p < end; ++p) {
    const auto b = *p;
    if (b != '\n') *flags &= ~kCrMadeNewLine;
    switch (b) {
      case '\t': {
        DWORD spaces = tabSize - (startColumn + *count) % tabSize;
        DWORD fits = std::min(spaces, room - *count);
        for (DWORD i = 0; i < fits; ++i) line[(*count)++] = ' ';
        if (fits < spaces) {
          // The tab crosses the margin: the rest of its spaces start the next line.
          *owed = spaces - fits;
          *flags |= kTabOwed;
          return full(p + 1);
        }
        continue;
      }
      case '\n':
        if (*flags & kCrMadeNewLine) {
          *flags &= ~kCrMadeNewLine;
          continue;
        }
        *owed = 0;
        *flags &= ~kTabOwed;
        *flags |= (*flags & kLfReturns) ? (kNextRow | kColumnZero) : kNextRow;
        return p + 1;
      case '\r':
        *owed = 0;
        *flags &= ~kTabOwed;
        *flags |= (*flags & kCrNewLine) ? (kNextRow | kColumnZero | kCrMadeNewLine) : kColumnZero;
        return p + 1;
      case 0x0C:
        *owed = 0;
        *flags &= ~kTabOwed;
        *flags |= kNewPage;
        return p + 1;
      default:
        break;
    }
    if (sizeof(Unit) == 1 && IsDBCSLeadByteEx(codePage, static_cast<BYTE>(b))) {
      if (p + 1 == end) {
        // Its trail byte comes with the next read.
        *flags |= kLeadByteWaits;
        return p;
      }
      // A character is never split across lines; a line too narrow for one
      // from its first column still takes it, so the text moves on, and
      // ends there: nothing more fits after it.
      if (*count + 2 > room && (*count || startColumn)) return full(p);
      line[(*count)++] = static_cast<Out>(b);
      line[(*count)++] = static_cast<Out>(p[1]);
      ++p;
      if (*count > room) return full(p + 1);
      continue;
    }
    if (*count >= room) return full(p);
    line[(*count)++] = static_cast<Out>(b);
  }
  return nullptr;
}

}  // namespace

const BYTE* FormatTextLine(const BYTE* data, const BYTE* end, char* line, DWORD room, DWORD startColumn,
                           DWORD tabSize, UINT codePage, DWORD* count, DWORD* owed, DWORD* flags) {
  return FormatLine(data, end, line, room, startColumn, tabSize, codePage, count, owed, flags);
}

namespace {

constexpr BYTE kUtf8Mark[3] = {0xEF, 0xBB, 0xBF};

bool StartsWithUtf8Mark(const BYTE* data, size_t size) {
  return size >= 3 && std::memcmp(data, kUtf8Mark, 3) == 0;
}

// The length of a UTF-8 sequence that starts with `b`, 0 for a byte that
// starts none.
size_t SequenceLength(BYTE b) {
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// Text with no mark is taken as UTF-8 when it holds multi-byte sequences and
// nothing else (a sequence cut by the end of the block counts as whole); a
// file in the ANSI code page with its accented letters almost never does.
bool ReadsAsUtf8(const BYTE* data, size_t size) {
  bool multiByte = false;
  for (size_t i = 0; i < size;) {
    const size_t n = SequenceLength(data[i]);
    if (n == 0) return false;
    for (size_t k = 1; k < n && i + k < size; ++k)
      if ((data[i + k] & 0xC0) != 0x80) return false;
    multiByte = multiByte || n > 1;
    i += n;
  }
  return multiByte;
}

// How much of [data, data + size) ends with a whole UTF-8 sequence: a
// sequence the block cuts waits for the next read.
size_t WholeUtf8(const BYTE* data, size_t size) {
  for (size_t back = 1; back <= 3 && back <= size; ++back) {
    const BYTE b = data[size - back];
    if ((b & 0xC0) == 0x80) continue;  // a trail byte: look further back
    const size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return n > back ? size - back : size;
  }
  return size;
}

}  // namespace

BOOL PrintTextJob(PrintProcessorHandle& h, LPWSTR documentName) {
  Layout l;
  l.dc = h.dc;
  HFONT font = nullptr;
  HGDIOBJ oldFont = nullptr;
  const UINT codePage = GetACP();
  CHARSETINFO charset{};
  if (TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<uintptr_t>(codePage)), &charset, TCI_SRCCODEPAGE)) {
    LOGFONTW lf{};
    lf.lfCharSet = static_cast<BYTE>(charset.ciCharset);
    lf.lfWeight = FW_NORMAL;
    lf.lfPitchAndFamily = FIXED_PITCH;
    // Type a person reads: 10 points at the device's resolution (a height of
    // 0 leaves the size to the font mapper, which on a printer can mean a
    // line of a few device pixels).
    lf.lfHeight = -static_cast<LONG>((kTextPoints * std::max(1, GetDeviceCaps(l.dc, LOGPIXELSY)) + 36) / 72);
    font = CreateFontIndirectW(&lf);
    if (font) oldFont = SelectObject(l.dc, font);
  }
  auto releaseFont = [&] {
    if (font) {
      SelectObject(l.dc, oldFont);
      DeleteObject(font);
    }
  };
  TEXTMETRICW tm{};
  if (!GetTextMetricsW(l.dc, &tm)) {
    releaseFont();
    return FALSE;
  }
  l.lineHeight = tm.tmHeight + tm.tmExternalLeading;
  l.charWidth = tm.tmAveCharWidth;
  if (l.lineHeight <= 0 || l.charWidth <= 0) {
    releaseFont();
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  l.columns = static_cast<DWORD>(std::max(0, GetDeviceCaps(l.dc, DESKTOPHORZRES)) / l.charWidth);
  l.rows = static_cast<DWORD>(std::max(0, GetDeviceCaps(l.dc, DESKTOPVERTRES)) / l.lineHeight);
  if (!l.columns || !l.rows) {
    releaseFont();
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  std::vector<char> line(l.columns + 5);
  std::vector<char16_t> wideLine(l.columns + 5);
  bool decided = false, utf8 = false;
  std::vector<BYTE> buffer(kReadBlock);
  DOCINFOW doc{sizeof(DOCINFOW), h.documentName, nullptr, nullptr, 0};
  if (StartDocW(l.dc, &doc) <= 0) {
    releaseFont();
    return FALSE;
  }
  HANDLE queue = nullptr;
  OpenPrinterW(h.printerName, &queue, nullptr);
  HANDLE job = nullptr;
  int oldBkMode = 0;
  bool ok = true, cancelled = false;
  DWORD error = ERROR_SUCCESS;
  auto fail = [&] {
    ok = false;
    error = GetLastError();
  };
  for (DWORD copy = 0; ok && !cancelled && copy < h.copies; ++copy) {
    if (!OpenPrinterW(documentName, &job, nullptr)) {
      fail();
      break;
    }
    DWORD flags = kLfReturns | kCrNewLine;
    if (Switch(queue, u"Winprint_TextNoTranslation")) {
      flags = 0;
    } else if (Switch(queue, u"Winprint_TextNoCRTranslation")) {
      flags &= ~kCrNewLine;
      if (Switch(queue, u"Transparency") && !oldBkMode) oldBkMode = SetBkMode(l.dc, TRANSPARENT);
    }
    if (StartPage(l.dc) <= 0) {
      fail();
      break;
    }
    l.row = l.column = 0;
    DWORD owed = 0, kept = 0;
    bool atStart = true;
    // A form feed ends its page when the next text or form feed comes, so
    // one at the very end leaves no empty page behind, and each of two in a
    // row ends a page of its own.
    bool breakOwed = false;
    auto newPage = [&] {
      if (EndPage(l.dc) <= 0 || StartPage(l.dc) <= 0) {
        fail();
        return false;
      }
      return true;
    };
    // Lays out [p, end) line by line; returns where a waiting lead byte
    // starts, or null when all of it was used.
    auto layOut = [&](auto* p, auto* end, auto* text, auto draw) -> decltype(p) {
      while (ok && !cancelled) {
        DWORD count = 0;
        const auto* next = FormatLine(p, end, text, l.columns - l.column, l.column, h.tabSize, codePage, &count,
                                      &owed, &flags);
        if (count) {
          if (LoadStatus(h) & kStatusPaused) WaitForSingleObject(h.pauseEvent, INFINITE);
          if (LoadStatus(h) & kStatusCancelled) {
            cancelled = true;
            break;
          }
          breakOwed = false;
          while (ok && l.row >= l.rows) {
            if (!newPage()) break;
            l.row -= l.rows;
          }
          if (!ok) break;
          if (!draw(static_cast<int>(l.column * l.charWidth), static_cast<int>(l.row * l.lineHeight), text,
                    static_cast<int>(count))) {
            fail();
            break;
          }
          l.column += count;
        }
        if (flags & kColumnZero) l.column = 0;
        if (flags & kNextRow) ++l.row;
        if (flags & kNewPage) {
          if (breakOwed && !newPage()) break;
          breakOwed = true;
          l.row = l.rows, l.column = 0;
        }
        flags &= ~(kColumnZero | kNextRow | kNewPage);
        if (!next) break;
        if (flags & kLeadByteWaits) {
          flags &= ~kLeadByteWaits;
          return next;
        }
        p = next;
      }
      return nullptr;
    };
    for (;;) {
      DWORD read = 0;
      if (!ReadPrinter(job, buffer.data() + kept, kReadBlock - kept, &read)) {
        // The data ends early: the job did not print whole.
        fail();
        if (!error) error = ERROR_READ_FAULT;
        ReportJobDataReadError(h, error);
        break;
      }
      if (read == 0) break;
      const BYTE* p = buffer.data();
      const BYTE* end = buffer.data() + kept + read;
      if (atStart) {
        // The file's first block tells its encoding; every copy drops the mark.
        if (!decided) utf8 = StartsWithUtf8Mark(p, end - p) || ReadsAsUtf8(p, end - p), decided = true;
        if (utf8 && StartsWithUtf8Mark(p, end - p)) p += 3;
        atStart = false;
      }
      kept = 0;
      const BYTE* waiting = nullptr;
      if (utf8) {
        const size_t whole = WholeUtf8(p, end - p);
        const std::u16string units =
            platform::FromUtf8(std::string_view(reinterpret_cast<const char*>(p), whole));
        layOut(units.data(), units.data() + units.size(), wideLine.data(),
               [&](int x, int y, const char16_t* t, int n) { return TextOutW(l.dc, x, y, t, n) != FALSE; });
        if (p + whole < end) waiting = p + whole;
      } else {
        waiting = layOut(p, end, line.data(),
                         [&](int x, int y, const char* t, int n) { return TextOutA(l.dc, x, y, t, n) != FALSE; });
      }
      if (!ok || cancelled) break;
      if (waiting) {
        // A cut character goes to the front; the next read brings the rest.
        kept = static_cast<DWORD>(end - waiting);
        std::memmove(buffer.data(), waiting, kept);
      }
    }
    ClosePrinter(job);
    job = nullptr;
    if (!ok || cancelled) break;
    if (EndPage(l.dc) <= 0) fail();
  }
  if (ok && !cancelled) {
    if (EndDoc(l.dc) <= 0) fail();
  } else {
    AbortDoc(l.dc);
  }
  if (oldBkMode) SetBkMode(l.dc, oldBkMode);
  if (job) ClosePrinter(job);
  if (queue) ClosePrinter(queue);
  releaseFont();
  if (!ok) {
    SetLastError(error ? error : ERROR_GEN_FAILURE);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace tovproc
