#include "foundation/job_names.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>
#include <string>
#include <vector>

#include "platform/text.h"
#include "win32/spooler.h"
#include "win32/system.h"

using std::u16string;

namespace {

// Window-title prefixes that applications put in front of the document name.
const char16_t* const kTitlePrefixes[] = {
    u"Microsoft Word - ", u"Microsoft PowerPoint - ", u"Microsoft Outlook - ", u"Harvard Graphics - ",
    u"Word Pro - ",       u"1-2-3 - ",                u"Lotus Organizer - ",   u"Freelance Graphics - ",
    u"iGrafx Designer 1 - ", u"iGrafx Image ",
};

// Characters the panel's UTF-8 font cannot show.
const char16_t kUtf8Ranges[][2] = {
    {0x0000, 0x001F},
    {0x0022, 0x0022},
    {0x007F, 0x009F},
    {0x0218, 0x02FF},
    {0x0346, 0x035F},
    {0x0362, 0x0400},
    {0x04FA, 0x0EDB},
    {0x0EDE, 0x10FF},
    {0x11FA, 0x1DFF},
    {0x1EFA, 0x1FFF},
    {0x2047, 0x209F},
    {0x20AD, 0x20CF},
    {0x20E2, 0x245F},
    {0x24EB, 0x2FFF},
    {0x31A0, 0x31FF},
    {0x3244, 0x325F},
    {0x32B1, 0x32BF},
    {0x33FF, 0x4DFF},
    {0xA000, 0xABFF},
    {0xD7A4, 0xF8FF},
    {0xFA2E, 0xFF00},
    {0xFFEF, 0xFFFF}};

// Sorted: searched by halves.
const char16_t kUtf8Points[116] = {0x0022, 0x002F, 0x01F6, 0x01F7, 0x01F8, 0x01F9, 0x040D, 0x0450, 0x045D, 0x0487, 0x0488, 0x0489, 0x048A, 0x048B, 0x048C, 0x048D, 0x048E, 0x048F, 0x04C5, 0x04C6, 0x04C9, 0x04CA, 0x04CD, 0x04CE, 0x04CF, 0x04EC, 0x04ED, 0x04F6, 0x04F7, 0x115A, 0x115B, 0x115C, 0x115D, 0x115E, 0x115F, 0x1160, 0x11A3, 0x11A4, 0x11A5, 0x11A6, 0x11A7, 0x1E9C, 0x1E9D, 0x1E9E, 0x1E9F, 0x200B, 0x200C, 0x200D, 0x200E, 0x200F, 0x2028, 0x2029, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x202F, 0x3038, 0x3039, 0x303A, 0x303B, 0x303C, 0x303D, 0x303E, 0x3040, 0x3095, 0x3096, 0x3097, 0x3098, 0x309F, 0x30A0, 0x30FF, 0x3100, 0x3101, 0x3102, 0x3103, 0x3104, 0x312D, 0x312E, 0x312F, 0x3130, 0x3165, 0x318F, 0x321D, 0x321E, 0x321F, 0x327C, 0x327D, 0x327E, 0x32CC, 0x32CD, 0x32CE, 0x32CF, 0x32FF, 0x3377, 0x3378, 0x3379, 0x337A, 0x33DE, 0x33DF, 0xFF5F, 0xFF60, 0xFFBF, 0xFFC0, 0xFFC1, 0xFFC8, 0xFFC9, 0xFFD0, 0xFFD1, 0xFFD8, 0xFFD9, 0xFFDD, 0xFFDE, 0xFFDF, 0xFFE7};

bool InSortedPoints(char16_t c) {
  int low = 0, high = 115;
  while (low <= high) {
    int middle = (low + high) / 2;
    if (kUtf8Points[middle] == c) return true;
    if (kUtf8Points[middle] < c)
      low = middle + 1;
    else
      high = middle - 1;
  }
  return false;
}

bool RejectedByUtf8Panel(char16_t c) {
  for (const auto& r : kUtf8Ranges)
    if (c >= r[0] && c <= r[1]) return true;
  return InSortedPoints(c);
}

bool Rejected(char16_t c, const u16string& encoding) {
  if (encoding == u"UTF8") return RejectedByUtf8Panel(c);
  if (encoding == u"8bitEncoding") return c < 0x20 || c > 0xFF || c == 0x22;
  return c < 0x20 || c > 0x7E || c == 0x22;
}

void CopyCut(char16_t out[kShortJobNameChars], const u16string& text) {
  size_t n = text.size() < 16 ? text.size() : 16;
  std::memcpy(out, text.data(), n * sizeof(char16_t));
  out[n] = 0;
}

// The short date of the user's locale. The platform offers no locale date
// formatting yet; the user default locale here is English (United States),
// whose short date is month/day/year without leading zeros.
u16string LocaleShortDate(const SYSTEMTIME& t) {
  std::string s = std::to_string(t.wMonth) + "/" + std::to_string(t.wDay) + "/" + std::to_string(t.wYear);
  return u16string(s.begin(), s.end());
}

}  // namespace

int ReplaceUndisplayableChars(char16_t* text, const char16_t* encoding) {
  if (!text || !*text) return 0;
  const u16string enc = encoding ? encoding : u"";
  bool replaced = false, onlyTildes = true;
  for (char16_t* p = text; *p; ++p) {
    if (Rejected(*p, enc)) {
      *p = u'~';
      replaced = true;
    }
    if (*p != u'~') onlyTildes = false;
  }
  if (replaced && onlyTildes) *text = 0;
  return replaced ? 1 : 0;
}

int FormatShortDate(const SYSTEMTIME& time, char16_t** out) {
  if (!out) return 0;
  *out = nullptr;
  const u16string date = LocaleShortDate(time);
  if (date.empty()) return 0;
  const size_t capacity = date.size() * 2 + 2;  // characters, terminator included
  u16string result;
  size_t start = 0;
  int part = 0;
  while (start <= date.size()) {
    size_t end = date.find_first_of(u"/-.", start);
    u16string piece = date.substr(start, end == u16string::npos ? u16string::npos : end - start);
    if (piece.size() == 1) result += u'0';
    result += piece;
    if (++part <= 2) result += u'/';
    if (end == u16string::npos) break;
    start = end + 1;
  }
  if (result.size() + 1 > capacity) return 0;
  auto* text = new char16_t[capacity]();
  std::memcpy(text, result.data(), result.size() * sizeof(char16_t));
  *out = text;
  return 1;
}

int BuildShortJobName(HANDLE printer, DWORD jobId, const char16_t* documentName, char16_t out[kShortJobNameChars],
                      const char16_t* encoding) {
  if (!out) return 0;
  out[0] = 0;
  if (documentName) {
    u16string name(documentName);
    if (name.size() > 17) {
      for (const char16_t* prefix : kTitlePrefixes) {
        u16string p(prefix);
        if (name.compare(0, p.size(), p) == 0) {
          name.erase(0, p.size());
          break;
        }
      }
    }
    if (name.size() > 17) {
      size_t slash = name.rfind(u'/');
      if (slash != u16string::npos) name.erase(0, slash + 1);
      size_t backslash = name.rfind(u'\\');
      if (backslash != u16string::npos) name.erase(0, backslash + 1);
    }
    CopyCut(out, name);
    int result = ReplaceUndisplayableChars(out, encoding);
    if (out[0]) return result;
  }
  JOB_INFO_2W* job = nullptr;
  if (printer && jobId && GetJobInfoForUser(printer, jobId, &job) && job) {
    SYSTEMTIME local{};
    char16_t* date = nullptr;
    if (SystemTimeToTzSpecificLocalTime(nullptr, &job->Submitted, &local) && FormatShortDate(local, &date)) {
      char tm[8];
      std::snprintf(tm, sizeof tm, " %02d:%02d", local.wHour % 100, local.wMinute % 100);
      CopyCut(out, u16string(date) + platform::FromUtf8(tm));
    }
    delete[] date;
    FreeJobInfo(job);
    int result = ReplaceUndisplayableChars(out, encoding);
    if (out[0]) return result;
  }
  CopyCut(out, u"UNTITLED");
  return 0;
}

BOOL GetJobInfoForUser(HANDLE printer, DWORD jobId, JOB_INFO_2W** out, DWORD* size) {
  if (!out) return FALSE;
  *out = nullptr;
  if (size) *size = 0;
  DWORD needed = 0;
  GetJobW(printer, jobId, 2, nullptr, 0, &needed);
  if (needed == 0) return FALSE;
  auto* buffer = new BYTE[needed]();
  BOOL ok = GetJobW(printer, jobId, 2, buffer, needed, &needed);
  if (!ok) {
    delete[] buffer;
    return FALSE;
  }
  // The owner stays the spooler's: a network user name that the session
  // recorded comes from outside input and must not make the job another's.
  *out = reinterpret_cast<JOB_INFO_2W*>(buffer);
  if (size) *size = needed;
  return ok;
}

void FreeJobInfo(JOB_INFO_2W* record) { delete[] reinterpret_cast<BYTE*>(record); }

void ReplaceJobUserName(JOB_INFO_2W** record, DWORD* size, const char16_t* name) {
  if (!record || !*record || !size || !name || !*name) return;
  JOB_INFO_2W* job = *record;
  const size_t length = std::char_traits<char16_t>::length(name);
  const size_t current = job->pUserName ? std::char_traits<char16_t>::length(job->pUserName) : 0;
  if (job->pUserName && current > length) {
    std::memcpy(job->pUserName, name, (length + 1) * sizeof(char16_t));
    return;
  }
  const size_t newSize = *size + 2 * length + 2;
  auto* buffer = new (std::nothrow) BYTE[newSize]();
  if (!buffer) return;
  BYTE* old = reinterpret_cast<BYTE*>(job);
  std::memcpy(buffer, old, *size);
  auto* copy = reinterpret_cast<JOB_INFO_2W*>(buffer);
  auto move = [&](auto*& p) {
    using T = std::remove_reference_t<decltype(p)>;
    BYTE* b = reinterpret_cast<BYTE*>(p);
    if (b >= old && b < old + *size) p = reinterpret_cast<T>(buffer + (b - old));
  };
  move(copy->pPrinterName);
  move(copy->pMachineName);
  move(copy->pDocument);
  move(copy->pNotifyName);
  move(copy->pDatatype);
  move(copy->pPrintProcessor);
  move(copy->pParameters);
  move(copy->pDriverName);
  move(copy->pDevMode);
  move(copy->pStatus);
  move(copy->pSecurityDescriptor);
  auto* user = reinterpret_cast<char16_t*>(buffer + *size);
  std::memcpy(user, name, (length + 1) * sizeof(char16_t));
  copy->pUserName = user;
  delete[] old;
  *record = copy;
  *size = static_cast<DWORD>(newSize);
}

int SetJobInfo2(HANDLE printer, DWORD jobId, JOB_INFO_2W* record) {
  if (!printer || !record) return 0;
  record->Position = JOB_POSITION_UNSPECIFIED;
  return SetJobW(printer, jobId, 2, reinterpret_cast<BYTE*>(record), 0) ? 1 : 0;
}

bool IsRawOrTextJob(HANDLE printer, DWORD jobId) {
  JOB_INFO_2W* job = nullptr;
  if (!GetJobInfoForUser(printer, jobId, &job) || !job) return false;
  bool result = false;
  if (job->pDatatype) {
    u16string type(job->pDatatype);
    result = type.find(u"RAW") != u16string::npos || platform::EqualsNoCase(type, u"TEXT");
  }
  FreeJobInfo(job);
  return result;
}
