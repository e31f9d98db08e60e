// Time conversions, time zones and the platform clock.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "win32/windows.h"

namespace system_time_test {

namespace {

// The weekday stays 0; a caller that compares or passes on a weekday must set it.
SYSTEMTIME St(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s, WORD ms = 0) {
  SYSTEMTIME st{};
  st.wYear = y;
  st.wMonth = mo;
  st.wDay = d;
  st.wHour = h;
  st.wMinute = mi;
  st.wSecond = s;
  st.wMilliseconds = ms;
  return st;
}

// Joins the two halves into one count of 100-nanosecond units, so that times can be subtracted.
ULONGLONG Ticks(const FILETIME& ft) { return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

// The date and time fill the first 23 characters for four-digit years, which lets a caller cut off
// the weekday with substr.
std::string Text(const SYSTEMTIME& st) {
  char b[64];
  std::snprintf(b, sizeof b, "%04u-%02u-%02u %02u:%02u:%02u.%03u dow%u", st.wYear, st.wMonth, st.wDay, st.wHour,
                st.wMinute, st.wSecond, st.wMilliseconds, st.wDayOfWeek);
  return b;
}

// TZ belongs to the whole process, so each zone test saves it and puts it back. had_ keeps an
// unset variable apart from one that is set but empty.
class ZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    had_ = tz != nullptr;
    // Copied, because the pointer from getenv may not survive the setenv in Zone.
    if (tz) old_ = tz;
  }
  void TearDown() override {
    if (had_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  void Zone(const char* tz) {
    setenv("TZ", tz, 1);
    // Makes the C library take up the new TZ; changing the variable alone does not promise that.
    tzset();
  }
  bool had_ = false;
  std::string old_;
};

TEST(SystemTime, FileTimeAndSystemTimeConvertExactly) {
  struct Case {
    SYSTEMTIME st;
    ULONGLONG ticks;
    WORD dayOfWeek;
  };
  // Ticks count from 1601: 1970 is 11644473600 seconds later, times 10000000. The weekday, 0 for
  // Sunday, is not an input but is worked out on the way back.
  const Case cases[] = {
      {St(1601, 1, 1, 0, 0, 0), 0, 1},                        // the epoch, a Monday
      {St(1970, 1, 1, 0, 0, 0), 116444736000000000ull, 4},    // Thursday
      {St(2000, 2, 29, 12, 30, 15, 250), 125963010152500000ull, 2},
      {St(2024, 12, 31, 23, 59, 59, 999), 133801631999990000ull, 2},
  };
  for (const auto& c : cases) {
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft)) << Text(c.st);
    EXPECT_EQ(Ticks(ft), c.ticks) << Text(c.st);
    SYSTEMTIME back{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, c.st.wYear);
    EXPECT_EQ(back.wMonth, c.st.wMonth);
    EXPECT_EQ(back.wDay, c.st.wDay);
    EXPECT_EQ(back.wHour, c.st.wHour);
    EXPECT_EQ(back.wMinute, c.st.wMinute);
    EXPECT_EQ(back.wSecond, c.st.wSecond);
    EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
    EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek) << Text(back);
  }
  // Each entry breaks one limit: a year before 1601, 29 February in a common year, month 13, hour
  // 24 and millisecond 1000. They must be refused, not carried over into the next unit.
  const SYSTEMTIME bad[] = {St(1600, 12, 31, 0, 0, 0), St(2023, 2, 29, 0, 0, 0), St(2024, 13, 1, 0, 0, 0),
                            St(2024, 1, 1, 24, 0, 0), St(2024, 1, 1, 0, 0, 0, 1000)};
  for (const auto& st : bad) {
    FILETIME ft{};
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << Text(st);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  // A count with its top bit set is outside the range that can be converted.
  FILETIME top{0xFFFFFFFFu, 0xFFFFFFFFu};
  SYSTEMTIME st{};
  EXPECT_FALSE(FileTimeToSystemTime(&top, &st));

  // The low half comes first in the record, so a is 1 and b is 2 to the power 32. Comparing low
  // halves first would give the wrong order.
  FILETIME a{1, 0}, b{0, 1};
  EXPECT_EQ(CompareFileTime(&a, &b), -1);
  EXPECT_EQ(CompareFileTime(&b, &a), 1);
  EXPECT_EQ(CompareFileTime(&a, &a), 0);
}

TEST_F(ZoneTest, FixedZoneThreeHoursEast) {
  Zone("Etc/GMT-3");  // POSIX sign: three hours east of UTC
  TIME_ZONE_INFORMATION tz{};
  EXPECT_EQ(GetTimeZoneInformation(&tz), static_cast<DWORD>(TIME_ZONE_ID_UNKNOWN));
  // Bias is the number of minutes to add to local time to reach UTC, so a zone east of Greenwich
  // has a negative one.
  EXPECT_EQ(tz.Bias, -180);
  EXPECT_EQ(tz.DaylightBias, 0);

  const SYSTEMTIME utc = St(2024, 12, 31, 22, 15, 0);
  SYSTEMTIME local{};
  // A null zone means the current one, here that of TZ.
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local));
  EXPECT_EQ(Text(local), "2025-01-01 01:15:00.000 dow3");  // across the year end
  SYSTEMTIME back{};
  ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &back));
  EXPECT_EQ(Text(back), "2024-12-31 22:15:00.000 dow2");

  FILETIME ft{}, lft{}, again{};
  ASSERT_TRUE(SystemTimeToFileTime(&utc, &ft));
  ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &lft));
  // Three hours of 3600 seconds, at 10000000 ticks a second.
  EXPECT_EQ(Ticks(lft) - Ticks(ft), 3ull * 3600 * 10000000);
  ASSERT_TRUE(LocalFileTimeToFileTime(&lft, &again));
  EXPECT_EQ(Ticks(again), Ticks(ft));

  // The local clock is the UTC clock plus three hours.
  SYSTEMTIME s{}, l{};
  GetSystemTime(&s);
  GetLocalTime(&l);
  FILETIME fs{}, fl{};
  SystemTimeToFileTime(&s, &fs);
  SystemTimeToFileTime(&l, &fl);
  LONGLONG diff = static_cast<LONGLONG>(Ticks(fl)) - static_cast<LONGLONG>(Ticks(fs));
  // The two clocks are read one after the other, so a small difference is allowed.
  EXPECT_NEAR(static_cast<double>(diff) / 1e7, 3 * 3600.0, 2.0);
}

TEST_F(ZoneTest, DaylightTimeUsesTheOffsetOfEachDate) {
  Zone("EST5EDT,M3.2.0,M11.1.0");  // US Eastern rules, no tzdata needed
  TIME_ZONE_INFORMATION tz{};
  DWORD id = GetTimeZoneInformation(&tz);
  // Which of the two it is depends on the date the test runs.
  EXPECT_TRUE(id == TIME_ZONE_ID_STANDARD || id == TIME_ZONE_ID_DAYLIGHT);
  EXPECT_EQ(tz.Bias, 300);
  EXPECT_EQ(tz.DaylightBias, -60);
  // Second Sunday of March at 02:00 standard time; first Sunday of November
  // at 02:00 daylight time.
  EXPECT_EQ(tz.DaylightDate.wMonth, 3);
  EXPECT_EQ(tz.DaylightDate.wDayOfWeek, 0);
  // With no year in the record, wDay is not a day of the month but the occurrence of the weekday:
  // 2 is the second Sunday, 1 the first.
  EXPECT_EQ(tz.DaylightDate.wDay, 2);
  EXPECT_EQ(tz.DaylightDate.wHour, 2);
  EXPECT_EQ(tz.DaylightDate.wMinute, 0);
  EXPECT_EQ(tz.StandardDate.wMonth, 11);
  EXPECT_EQ(tz.StandardDate.wDayOfWeek, 0);
  EXPECT_EQ(tz.StandardDate.wDay, 1);
  EXPECT_EQ(tz.StandardDate.wHour, 2);

  struct Case {
    SYSTEMTIME utc;
    const char* local;
  };
  // Noon UTC less 300 minutes is 07:00 in winter, and less 240 is 08:00 in summer. On 10 March
  // 07:00 UTC would be 02:00 EST, the moment of the change, so the clock shows 03:00.
  const Case cases[] = {
      {St(2024, 1, 15, 12, 0, 0), "2024-01-15 07:00:00.000 dow1"},  // EST
      {St(2024, 7, 4, 12, 0, 0), "2024-07-04 08:00:00.000 dow4"},   // EDT
      {St(2024, 3, 10, 6, 59, 0), "2024-03-10 01:59:00.000 dow0"},  // a minute before the change
      {St(2024, 3, 10, 7, 0, 0), "2024-03-10 03:00:00.000 dow0"},   // the change
  };
  for (const auto& c : cases) {
    SYSTEMTIME local{};
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &c.utc, &local));
    EXPECT_EQ(Text(local), c.local);
    SYSTEMTIME back{};
    ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &back));
    // Only date and time are compared, as the table's UTC entries carry no weekday.
    EXPECT_EQ(Text(back).substr(0, 23), Text(c.utc).substr(0, 23)) << c.local;
  }

  // A record with its own rules: the same zone, described as Windows does.
  TIME_ZONE_INFORMATION rec{};
  // StandardBias stays 0, so winter is 300 minutes from UTC and summer 300 - 60 = 240.
  rec.Bias = 300;
  rec.StandardDate = St(0, 11, 1, 2, 0, 0);  // first Sunday of November, 02:00
  rec.StandardDate.wDayOfWeek = 0;
  rec.DaylightDate = St(0, 3, 2, 2, 0, 0);   // second Sunday of March, 02:00
  rec.DaylightDate.wDayOfWeek = 0;
  rec.DaylightBias = -60;
  for (const auto& c : cases) {
    SYSTEMTIME local{};
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&rec, &c.utc, &local));
    EXPECT_EQ(Text(local), c.local);
  }
  // Local 01:00 comes twice that night, at 05:00 UTC in daylight time and again at 06:00 UTC in
  // standard time.
  SYSTEMTIME nov = St(2024, 11, 3, 6, 0, 0), local{};  // 01:00 EST, after the change back
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&rec, &nov, &local));
  EXPECT_EQ(local.wHour, 1);
  // The zone's own record, as read back, converts the same way.
  for (const auto& c : cases) {
    SYSTEMTIME l{};
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&tz, &c.utc, &l));
    EXPECT_EQ(Text(l), c.local);
  }

  // A southern zone: daylight time from the first Sunday of October to the
  // first Sunday of April (Sydney's rules).
  Zone("AEST-10AEDT,M10.1.0,M4.1.0/3");
  ASSERT_EQ(GetTimeZoneInformation(&tz) == TIME_ZONE_ID_UNKNOWN, false);
  // Here daylight time runs across the year end, so DaylightDate falls later in the year than
  // StandardDate. A conversion that assumed the northern order would swap the January and July
  // results below.
  EXPECT_EQ(tz.Bias, -600);
  EXPECT_EQ(tz.DaylightDate.wMonth, 10);
  EXPECT_EQ(tz.DaylightDate.wDay, 1);
  EXPECT_EQ(tz.DaylightDate.wHour, 2);
  EXPECT_EQ(tz.StandardDate.wMonth, 4);
  // The hour comes from the "/3" in the rule; the October rule names none and gets the POSIX
  // default of 02:00.
  EXPECT_EQ(tz.StandardDate.wHour, 3);
  SYSTEMTIME jan = St(2024, 1, 10, 0, 0, 0);
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&tz, &jan, &local));
  EXPECT_EQ(local.wHour, 11);  // summer: UTC+11
  SYSTEMTIME jul = St(2024, 7, 10, 0, 0, 0);
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&tz, &jul, &local));
  EXPECT_EQ(local.wHour, 10);
}

TEST(SystemClock, VirtualTimeCostsNoRealTime) {
  // The switch affects the whole process and is turned off again at the end, since later tests may
  // need real time.
  platform::clock::UseVirtualTime(true);
  auto real0 = std::chrono::steady_clock::now();
  DWORD t0 = GetTickCount();
  ULONGLONG t64 = GetTickCount64();
  Sleep(3539);
  Sleep(60000);
  // 3539 + 60000. The subtraction is unsigned, so it holds even if the 32-bit count wraps in
  // between.
  EXPECT_EQ(GetTickCount() - t0, 63539u);
  EXPECT_EQ(GetTickCount64() - t64, 63539u);
  platform::clock::AdvanceMs(1000);
  EXPECT_EQ(GetTickCount() - t0, 64539u);
  LARGE_INTEGER f{}, c0{}, c1{};
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c0);
  Sleep(250);
  QueryPerformanceCounter(&c1);
  // Multiplied before dividing, so that a fraction of a second is not lost in integer arithmetic.
  EXPECT_EQ((c1.QuadPart - c0.QuadPart) * 1000 / f.QuadPart, 250);

  // A timed wait that is not satisfied times out at once, moving the clock.
  std::mutex m;
  std::condition_variable cv;
  bool flag = false;
  // WaitFor is called with the lock held, and the condition is read under it.
  std::unique_lock<std::mutex> lock(m);
  DWORD before = GetTickCount();
  EXPECT_FALSE(platform::clock::WaitFor(lock, cv, 30000, [&] { return flag; }));
  EXPECT_EQ(GetTickCount() - before, 30000u);
  flag = true;
  EXPECT_TRUE(platform::clock::WaitFor(lock, cv, 30000, [&] { return flag; }));
  // A condition that already holds returns without moving the clock, so the total is still the
  // 30000 of the first wait.
  EXPECT_EQ(GetTickCount() - before, 30000u);
  lock.unlock();

  auto realMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - real0).count();
  // Nearly 95 virtual seconds have passed by now; the real clock must show less than one.
  EXPECT_LT(realMs, 1000);
  platform::clock::UseVirtualTime(false);
}

TEST(SystemClock, RealTimeAdvances) {
  platform::clock::UseVirtualTime(false);
  ULONGLONG t0 = GetTickCount64();
  Sleep(30);
  ULONGLONG t1 = GetTickCount64();
  EXPECT_GE(t1 - t0, 30u);
  EXPECT_LT(t1 - t0, 2000u);

  // A real timed wait wakes when another thread sets the state.
  std::mutex m;
  std::condition_variable cv;
  bool flag = false;
  std::thread setter([&] {
    Sleep(20);
    // The flag changes under the same mutex the waiter holds while testing it, so the change can't
    // slip in between its test and its sleep.
    std::lock_guard<std::mutex> g(m);
    flag = true;
    cv.notify_all();
  });
  std::unique_lock<std::mutex> lock(m);
  EXPECT_TRUE(platform::clock::WaitFor(lock, cv, 5000, [&] { return flag; }));
  lock.unlock();
  setter.join();
  // Well below the 5000 ms limit, so the wait ended through the notification and not by timing
  // out.
  EXPECT_LT(GetTickCount64() - t1, 2000u);
}

}  // namespace

TEST(WallClock, AFixedInstantHoldsUntilReleased) {
  SYSTEMTIME fixed = St(2026, 3, 4, 5, 6, 7);
  // Text prints the weekday too, and the clock returns the true one, so it has to be filled in for
  // the comparison.
  fixed.wDayOfWeek = 3;  // a Wednesday
  platform::clock::FixWallClock(&fixed);
  SYSTEMTIME now{};
  GetSystemTime(&now);
  EXPECT_EQ(Text(now), Text(fixed));
  FILETIME ft{};
  GetSystemTimeAsFileTime(&ft);
  SYSTEMTIME back{};
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
  EXPECT_EQ(Text(back), Text(fixed));
  // Null releases the clock; otherwise later tests would go on seeing the fixed instant.
  platform::clock::FixWallClock(nullptr);
  GetSystemTime(&now);
  EXPECT_GE(now.wYear, 2024) << "the system's time again";
}

}  // namespace system_time_test
