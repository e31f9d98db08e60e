// SYSTEMTIME/FILETIME conversions and time zones. Local time comes from the
// C library's zone database (TZ, else the system's zone), so each instant is
// converted with the offset that held at that instant.
#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/text.h"
#include "platform/clock.h"
#include "win32/system.h"

namespace {

constexpr LONGLONG kTicksPerSecond = 10000000;
constexpr LONGLONG kEpochDiffSeconds = 11644473600LL;  // 1601-01-01 -> 1970-01-01
constexpr LONGLONG kDaysTo1970 = 134774;                // days from 1601-01-01 to 1970-01-01

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
LONGLONG DaysFromCivil(LONGLONG y, unsigned m, unsigned d) {
  y -= m <= 2;
  const LONGLONG era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<LONGLONG>(doe) - 719468;
}

void CivilFromDays(LONGLONG z, LONGLONG& y, unsigned& m, unsigned& d) {
  z += 719468;
  const LONGLONG era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<LONGLONG>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

unsigned DaysInMonth(unsigned y, unsigned m) {
  static const unsigned k[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return k[m - 1];
}

bool ValidSystemTime(const SYSTEMTIME& st) {
  return st.wYear >= 1601 && st.wYear <= 30827 && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
         st.wDay <= DaysInMonth(st.wYear, st.wMonth) && st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60 &&
         st.wMilliseconds < 1000;
}

// 100-ns ticks since 1601 of a valid SYSTEMTIME.
LONGLONG TicksOf(const SYSTEMTIME& st) {
  LONGLONG days = DaysFromCivil(st.wYear, st.wMonth, st.wDay) + kDaysTo1970;
  LONGLONG secs = days * 86400 + st.wHour * 3600 + st.wMinute * 60 + st.wSecond;
  return secs * kTicksPerSecond + static_cast<LONGLONG>(st.wMilliseconds) * 10000;
}

bool SystemTimeOf(LONGLONG ticks, SYSTEMTIME& st) {
  if (ticks < 0) return false;
  LONGLONG secs = ticks / kTicksPerSecond;
  LONGLONG days = secs / 86400;
  LONGLONG rem = secs % 86400;
  LONGLONG y;
  unsigned m, d;
  CivilFromDays(days - kDaysTo1970, y, m, d);
  if (y > 30827) return false;
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(d);
  st.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  st.wHour = static_cast<WORD>(rem / 3600);
  st.wMinute = static_cast<WORD>(rem / 60 % 60);
  st.wSecond = static_cast<WORD>(rem % 60);
  st.wMilliseconds = static_cast<WORD>(ticks % kTicksPerSecond / 10000);
  return true;
}

LONGLONG TicksOf(const FILETIME& ft) {
  return static_cast<LONGLONG>((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}
FILETIME FileTimeOf(LONGLONG ticks) {
  auto u = static_cast<ULONGLONG>(ticks);
  return FILETIME{static_cast<DWORD>(u & 0xFFFFFFFFu), static_cast<DWORD>(u >> 32)};
}

// -1: not yet looked at; 0: the wall clock runs; else the UTC ticks it is held at.
std::atomic<LONGLONG> g_fixedTicks{-1};

LONGLONG FixedFromEnvironment();

LONGLONG NowTicks() {
  LONGLONG fixed = g_fixedTicks.load();
  if (fixed < 0) {
    fixed = FixedFromEnvironment();
    LONGLONG unset = -1;
    g_fixedTicks.compare_exchange_strong(unset, fixed);
    fixed = g_fixedTicks.load();
  }
  if (fixed > 0) return fixed;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return (static_cast<LONGLONG>(ts.tv_sec) + kEpochDiffSeconds) * kTicksPerSecond + ts.tv_nsec / 100;
}

// Seconds east of UTC in the process's zone at a UTC instant (ticks).
long OffsetAtUtc(LONGLONG ticks) {
  tzset();
  time_t t = static_cast<time_t>(ticks / kTicksPerSecond - kEpochDiffSeconds);
  tm out{};
  if (!localtime_r(&t, &out)) return 0;
  return out.tm_gmtoff;
}

// The UTC ticks of a local wall-clock time (ticks as if it were UTC). For a
// time that a change to daylight time skips, the offset before the change is
// used; for a time that occurs twice, the first (daylight) one.
LONGLONG LocalToUtc(LONGLONG localTicks) {
  long off1 = OffsetAtUtc(localTicks);
  LONGLONG guess = localTicks - static_cast<LONGLONG>(off1) * kTicksPerSecond;
  long off2 = OffsetAtUtc(guess);
  if (off2 == off1) return guess;
  LONGLONG second = localTicks - static_cast<LONGLONG>(off2) * kTicksPerSecond;
  if (OffsetAtUtc(second) == off2) return second < guess ? second : guess;
  return guess;
}

// Offsets (seconds east) of this zone in standard and daylight time for the
// year of `now`.
void ZoneOffsets(long& standard, long& daylight, std::string& stdName, std::string& dstName, bool& dstNow) {
  tzset();
  time_t now = time(nullptr);
  tm cur{};
  localtime_r(&now, &cur);
  dstNow = cur.tm_isdst > 0;
  standard = daylight = cur.tm_gmtoff;
  stdName = tzname[0] ? tzname[0] : "";
  dstName = tzname[1] ? tzname[1] : "";
  // Look at the middle of each month for the two offsets of the year.
  bool haveStd = false, haveDst = false;
  for (int mon = 0; mon < 12; ++mon) {
    tm probe{};
    probe.tm_year = cur.tm_year;
    probe.tm_mon = mon;
    probe.tm_mday = 15;
    probe.tm_hour = 12;
    probe.tm_isdst = -1;
    time_t t = timegm(&probe);
    tm l{};
    localtime_r(&t, &l);
    if (l.tm_isdst > 0) {
      if (!haveDst) daylight = l.tm_gmtoff;
      haveDst = true;
    } else {
      if (!haveStd) standard = l.tm_gmtoff;
      haveStd = true;
    }
  }
  if (!haveDst) daylight = standard;
  if (!haveStd) standard = daylight;
}

bool IsDstAt(time_t t) {
  tm l{};
  localtime_r(&t, &l);
  return l.tm_isdst > 0;
}

// The transition rule (as the system writes it: month, weekday, week of the
// month with 5 for the last, local time of day) of a change at UTC instant t,
// read in the local time that held before the change.
SYSTEMTIME RuleAt(time_t t, long offsetBefore) {
  LONGLONG local = (static_cast<LONGLONG>(t) + kEpochDiffSeconds + offsetBefore) * kTicksPerSecond;
  SYSTEMTIME st{};
  SystemTimeOf(local, st);
  SYSTEMTIME rule{};
  rule.wMonth = st.wMonth;
  rule.wDayOfWeek = st.wDayOfWeek;
  rule.wDay = static_cast<WORD>(st.wDay + 7u > DaysInMonth(st.wYear, st.wMonth) ? 5 : (st.wDay - 1) / 7 + 1);
  rule.wHour = st.wHour;
  rule.wMinute = st.wMinute;
  rule.wSecond = st.wSecond;
  return rule;
}

// Finds this year's changes into and out of daylight time.
void Transitions(long standard, long daylight, SYSTEMTIME& toDaylight, SYSTEMTIME& toStandard) {
  time_t now = time(nullptr);
  tm cur{};
  gmtime_r(&now, &cur);
  tm jan{};
  jan.tm_year = cur.tm_year;
  jan.tm_mon = 0;
  jan.tm_mday = 1;
  time_t day = timegm(&jan);
  bool prev = IsDstAt(day);
  for (int i = 1; i <= 366; ++i) {
    time_t next = day + 86400;
    bool dst = IsDstAt(next);
    if (dst != prev) {
      time_t lo = day, hi = next;  // IsDstAt(lo) == prev, IsDstAt(hi) == dst
      while (hi - lo > 1) {
        time_t mid = lo + (hi - lo) / 2;
        (IsDstAt(mid) == prev ? lo : hi) = mid;
      }
      if (dst) toDaylight = RuleAt(hi, standard);
      else toStandard = RuleAt(hi, daylight);
    }
    prev = dst;
    day = next;
  }
}

// The instant (local standard-time ticks) of a transition rule in a year.
LONGLONG RuleTicks(const SYSTEMTIME& rule, unsigned year) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = rule.wMonth;
  st.wHour = rule.wHour;
  st.wMinute = rule.wMinute;
  st.wSecond = rule.wSecond;
  if (rule.wYear) {
    st.wDay = rule.wDay;
  } else {
    // The n-th (5: last) given weekday of the month.
    LONGLONG first = DaysFromCivil(year, rule.wMonth, 1) + kDaysTo1970;
    unsigned firstDow = static_cast<unsigned>((first + 1) % 7);
    unsigned day = 1 + (rule.wDayOfWeek + 7 - firstDow) % 7 + 7 * (rule.wDay - 1u);
    while (day > DaysInMonth(year, rule.wMonth)) day -= 7;
    st.wDay = static_cast<WORD>(day);
  }
  if (!ValidSystemTime(st)) return -1;
  return TicksOf(st);
}

bool HasRules(const TIME_ZONE_INFORMATION& tz) { return tz.StandardDate.wMonth != 0 && tz.DaylightDate.wMonth != 0; }

// Bias in minutes (UTC = local + bias) of a record at a UTC instant.
LONG RecordBiasAtUtc(const TIME_ZONE_INFORMATION& tz, LONGLONG utc) {
  if (!HasRules(tz)) return tz.Bias + tz.StandardBias;
  SYSTEMTIME u{};
  SystemTimeOf(utc, u);
  // Transitions are given in local time: DST starts at DaylightDate in
  // standard time and ends at StandardDate in daylight time.
  LONGLONG start = RuleTicks(tz.DaylightDate, u.wYear);
  LONGLONG end = RuleTicks(tz.StandardDate, u.wYear);
  if (start < 0 || end < 0) return tz.Bias + tz.StandardBias;
  start += static_cast<LONGLONG>(tz.Bias + tz.StandardBias) * 60 * kTicksPerSecond;
  end += static_cast<LONGLONG>(tz.Bias + tz.DaylightBias) * 60 * kTicksPerSecond;
  bool dst = start < end ? (utc >= start && utc < end) : (utc >= start || utc < end);
  return tz.Bias + (dst ? tz.DaylightBias : tz.StandardBias);
}

void CopyName(WCHAR (&dst)[32], const std::string& name) {
  std::u16string w = platform::FromUtf8(name);
  size_t n = w.size() < 31 ? w.size() : 31;
  std::memcpy(dst, w.data(), n * sizeof(WCHAR));
  dst[n] = 0;
}

}  // namespace

namespace {

LONGLONG FixedFromEnvironment() {
  const char* text = std::getenv("TOV_FIXED_UTC");
  SYSTEMTIME st{};
  unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (!text || std::sscanf(text, "%4u-%2u-%2uT%2u:%2u:%2u", &y, &mo, &d, &h, &mi, &s) != 6) return 0;
  st.wYear = WORD(y);
  st.wMonth = WORD(mo);
  st.wDay = WORD(d);
  st.wHour = WORD(h);
  st.wMinute = WORD(mi);
  st.wSecond = WORD(s);
  return ValidSystemTime(st) ? TicksOf(st) : 0;
}

}  // namespace

void platform::clock::FixWallClock(const SYSTEMTIME* utc) {
  g_fixedTicks.store(utc && ValidSystemTime(*utc) ? TicksOf(*utc) : 0);
}

void WINAPI GetSystemTimeAsFileTime(LPFILETIME ft) {
  if (ft) *ft = FileTimeOf(NowTicks());
}

void WINAPI GetSystemTime(LPSYSTEMTIME st) {
  if (st) SystemTimeOf(NowTicks(), *st);
}

void WINAPI GetLocalTime(LPSYSTEMTIME st) {
  if (!st) return;
  LONGLONG now = NowTicks();
  SystemTimeOf(now + static_cast<LONGLONG>(OffsetAtUtc(now)) * kTicksPerSecond, *st);
}

BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
  if (!st || !ft || !ValidSystemTime(*st)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *ft = FileTimeOf(TicksOf(*st));
  return TRUE;
}

BOOL WINAPI FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
  if (!ft || !st || !SystemTimeOf(TicksOf(*ft), *st)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* ft, LPFILETIME local) {
  if (!ft || !local || TicksOf(*ft) < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LONGLONG t = TicksOf(*ft);
  *local = FileTimeOf(t + static_cast<LONGLONG>(OffsetAtUtc(t)) * kTicksPerSecond);
  return TRUE;
}

BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME ft) {
  if (!ft || !local || TicksOf(*local) < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *ft = FileTimeOf(LocalToUtc(TicksOf(*local)));
  return TRUE;
}

LONG WINAPI CompareFileTime(const FILETIME* a, const FILETIME* b) {
  auto x = static_cast<ULONGLONG>(TicksOf(*a)), y = static_cast<ULONGLONG>(TicksOf(*b));
  return x < y ? -1 : (x > y ? 1 : 0);
}

DWORD WINAPI GetTimeZoneInformation(LPTIME_ZONE_INFORMATION tz) {
  if (!tz) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return TIME_ZONE_ID_INVALID;
  }
  std::memset(tz, 0, sizeof *tz);
  long standard, daylight;
  std::string stdName, dstName;
  bool dstNow;
  ZoneOffsets(standard, daylight, stdName, dstName, dstNow);
  tz->Bias = static_cast<LONG>(-standard / 60);
  tz->StandardBias = 0;
  tz->DaylightBias = static_cast<LONG>(-(daylight - standard) / 60);
  CopyName(tz->StandardName, stdName);
  CopyName(tz->DaylightName, dstName.empty() ? stdName : dstName);
  if (daylight == standard) return TIME_ZONE_ID_UNKNOWN;
  Transitions(standard, daylight, tz->DaylightDate, tz->StandardDate);
  return dstNow ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

BOOL WINAPI SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* tz, const SYSTEMTIME* utc,
                                            LPSYSTEMTIME local) {
  if (!utc || !local || !ValidSystemTime(*utc)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LONGLONG t = TicksOf(*utc);
  LONGLONG l = tz ? t - static_cast<LONGLONG>(RecordBiasAtUtc(*tz, t)) * 60 * kTicksPerSecond
                  : t + static_cast<LONGLONG>(OffsetAtUtc(t)) * kTicksPerSecond;
  if (!SystemTimeOf(l, *local)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* tz, const SYSTEMTIME* local,
                                            LPSYSTEMTIME utc) {
  if (!utc || !local || !ValidSystemTime(*local)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LONGLONG l = TicksOf(*local);
  LONGLONG t;
  if (!tz) {
    t = LocalToUtc(l);
  } else {
    LONGLONG guess = l + static_cast<LONGLONG>(tz->Bias + tz->StandardBias) * 60 * kTicksPerSecond;
    t = l + static_cast<LONGLONG>(RecordBiasAtUtc(*tz, guess)) * 60 * kTicksPerSecond;
  }
  if (!SystemTimeOf(t, *utc)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}
