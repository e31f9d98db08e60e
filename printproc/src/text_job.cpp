#include "printproc/text_job.h"

#include "printproc/print_manager.h"

#include <algorithm>
#include <cstring>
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

const BYTE* FormatTextLine(const BYTE* data, const BYTE* end, char* line, DWORD room, DWORD startColumn,
                           DWORD tabSize, UINT codePage, DWORD* count, DWORD* owed, DWORD* flags) {
  if (tabSize == 0) tabSize = 8;
  auto full = [&](const BYTE* at) {
    *flags |= kNextRow | kColumnZero;
    return at;
  };
  if (*flags & kTabOwed) {
    while (*owed && *count < room) line[(*count)++] = ' ', --*owed;
    if (*owed) return full(data);
    *flags &= ~kTabOwed;
  }
  for (const BYTE* p = data; p < end; ++p) {
    const BYTE b = *p;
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
    if (IsDBCSLeadByteEx(codePage, b)) {
      if (p + 1 == end) {
        // Its trail byte comes with the next read.
        *flags |= kLeadByteWaits;
        return p;
      }
      // A character is never split across lines; a line too narrow for one
      // from its first column still takes it, so the text moves on, and
      // ends there: nothing more fits after it.
      if (*count + 2 > room && (*count || startColumn)) return full(p);
      line[(*count)++] = static_cast<char>(b);
      line[(*count)++] = static_cast<char>(p[1]);
      ++p;
      if (*count > room) return full(p + 1);
      continue;
    }
    if (*count >= room) return full(p);
    line[(*count)++] = static_cast<char>(b);
  }
  return nullptr;
}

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
      kept = 0;
      while (ok && !cancelled) {
        DWORD count = 0;
        const BYTE* next = FormatTextLine(p, end, line.data(), l.columns - l.column, l.column, h.tabSize, codePage,
                                          &count, &owed, &flags);
        if (count) {
          if (LoadStatus(h) & kStatusPaused) WaitForSingleObject(h.pauseEvent, INFINITE);
          if (LoadStatus(h) & kStatusCancelled) {
            cancelled = true;
            break;
          }
          while (l.row >= l.rows) {
            if (EndPage(l.dc) <= 0 || StartPage(l.dc) <= 0) {
              fail();
              break;
            }
            l.row -= l.rows;
          }
          if (!ok) break;
          if (!TextOutA(l.dc, static_cast<int>(l.column * l.charWidth), static_cast<int>(l.row * l.lineHeight),
                        line.data(), static_cast<int>(count))) {
            fail();
            break;
          }
          l.column += count;
        }
        if (flags & kColumnZero) l.column = 0;
        if (flags & kNextRow) ++l.row;
        if (flags & kNewPage) l.row = l.rows, l.column = 0;
        flags &= ~(kColumnZero | kNextRow | kNewPage);
        if (!next) break;
        if (flags & kLeadByteWaits) {
          // The lead byte goes to the front; the next read brings its trail byte.
          flags &= ~kLeadByteWaits;
          kept = static_cast<DWORD>(end - next);
          std::memmove(buffer.data(), next, kept);
          break;
        }
        p = next;
      }
      if (!ok || cancelled) break;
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
