#include "calendar/timeconv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace {

DateTimeRecord Fields(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0, int zone = 0) {
  DateTimeRecord t{};
  t.year = int16_t(y);
  t.month = int16_t(mo);
  t.day = int16_t(d);
  t.hour = int16_t(h);
  t.minute = int16_t(mi);
  t.second = int16_t(s);
  t.millisecond = int16_t(ms);
  t.zone = int16_t(zone);
  return t;
}

struct DateCase {
  int y, mo, d, h, mi, s, ms;
  double jd;
  const char* weekday;
};

// Calendar dates and their Julian days, both ways.
TEST(TimeConversions, CalendarToJulianDayAndBack) {
  const DateCase cases[] = {
      {2000, 1, 1, 12, 0, 0, 0, 2451545.0, "Samstag"},
      {2000, 1, 1, 0, 0, 0, 0, 2451544.5, "Samstag"},    // 0 h belongs to the day that begins there
      {1582, 10, 15, 0, 0, 0, 0, 2299160.5, "Freitag"},  // first Gregorian day
      {1582, 10, 4, 0, 0, 0, 0, 2299159.5, "Donnerstag"},  // last Julian day, no gap
      {-1, 3, 1, 0, 0, 0, 0, 1720751.5, nullptr},
      {0, 1, 1, 0, 0, 0, 0, 1721057.5, nullptr},
      {2000, 2, 29, 0, 0, 0, 0, 2451603.5, "Dienstag"},  // February uses the previous year's term
      {2026, 12, 10, 18, 0, 0, 0, 2461385.25, "Donnerstag"},
      // Around JD 0: the day before it begins at -1.5, not at -0.5 hours.
      {-4712, 1, 1, 12, 0, 0, 0, 0.0, "Montag"},
      {-4712, 1, 1, 0, 0, 0, 0, -0.5, "Montag"},
      {-4713, 12, 31, 12, 0, 0, 0, -1.0, "Sonntag"},
      {-4713, 12, 31, 6, 0, 0, 0, -1.25, "Sonntag"},
      {-4712, 2, 29, 0, 0, 0, 0, 58.5, "Donnerstag"},
      {1500, 2, 29, 0, 0, 0, 0, 2268991.5, "Samstag"},   // a Julian leap day
      {1582, 10, 4, 12, 0, 0, 0, 2299160.0, "Donnerstag"},
      {1582, 10, 15, 12, 0, 0, 0, 2299161.0, "Freitag"},
      {1600, 2, 29, 0, 0, 0, 0, 2305506.5, "Dienstag"},
      {1900, 3, 1, 0, 0, 0, 0, 2415079.5, "Donnerstag"},  // 1900 has no 29 February
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.mo) + "-" + std::to_string(c.d));
    EXPECT_DOUBLE_EQ(c.jd, JulianDateFromFields(Fields(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms)));
    DateTimeRecord t = FieldsFromJulianDate(c.jd);
    EXPECT_EQ(c.y, t.year);
    EXPECT_EQ(c.mo, t.month);
    EXPECT_EQ(c.d, t.day);
    EXPECT_EQ(c.h, t.hour);
    EXPECT_EQ(c.mi, t.minute);
    EXPECT_EQ(c.s, t.second);
    EXPECT_EQ(c.ms, t.millisecond);
    EXPECT_EQ(0, t.zone);
    EXPECT_EQ(c.jd, double{t.julianDay});   // packed field: copy before binding
    if (c.weekday) {
      EXPECT_STREQ(c.weekday, t.weekday);
    }
  }
}

// The calendar rules written out: Julian leap years up to 1582-10-04,
// Gregorian ones from 1582-10-15 on, no day between them.
struct Date {
  int y, mo, d;
  bool operator==(const Date& o) const { return y == o.y && mo == o.mo && d == o.d; }
};

int DaysInMonth(int y, int mo) {
  const bool leap = y < 1582 ? y % 4 == 0 : (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  const int length[12] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return length[mo - 1];
}

Date NextDay(Date t) {
  if (t == Date{1582, 10, 4}) return {1582, 10, 15};
  if (t.d < DaysInMonth(t.y, t.mo)) return {t.y, t.mo, t.d + 1};
  if (t.mo < 12) return {t.y, t.mo + 1, 1};
  return {t.y + 1, 1, 1};
}

// Day after day from before JD 0 to 2100: every Julian day names the next
// calendar date, at the hour its fraction says, and converts back exactly.
TEST(TimeConversions, EveryDayRoundTrips) {
  Date expected{-4822, 3, 1};
  const double first = JulianDateFromFields(Fields(expected.y, expected.mo, expected.d));
  ASSERT_LT(first, -40000);
  const int hours[4] = {0, 6, 12, 18};
  int i = 0;
  for (double midnight = first; midnight < 2488070; midnight += 1, expected = NextDay(expected), ++i) {
    const int h = hours[i % 4];
    const double jd = midnight + h / 24.0;
    const DateTimeRecord t = FieldsFromJulianDate(jd);
    const Date got{t.year, t.month, t.day};
    if (!(got == expected) || t.hour != h || t.minute != 0 || t.second != 0 || t.millisecond != 0) {
      ADD_FAILURE() << "JD " << jd << " gives " << t.year << "-" << t.month << "-" << t.day << " " << t.hour << "h, not "
                    << expected.y << "-" << expected.mo << "-" << expected.d << " " << h << "h";
      return;
    }
    const double back = JulianDateFromFields(t);
    if (back != jd) {
      ADD_FAILURE() << "JD " << jd << " comes back as " << back;
      return;
    }
  }
}

void ExpectSameFields(const DateTimeRecord& a, const DateTimeRecord& b) {
  EXPECT_EQ(a.year, b.year);
  EXPECT_EQ(a.month, b.month);
  EXPECT_EQ(a.day, b.day);
  EXPECT_EQ(a.hour, b.hour);
  EXPECT_EQ(a.minute, b.minute);
  EXPECT_EQ(a.second, b.second);
  EXPECT_EQ(a.millisecond, b.millisecond);
}

std::string Text(const DateTimeRecord& t) {
  char s[96];
  std::snprintf(s, sizeof s, "%d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour, t.minute, t.second,
                t.millisecond);
  return s;
}

// A Julian day holds a whole millisecond only to its last bits: the fields
// it gives back are the same, for random times of whole milliseconds from
// 4800 BC to AD 4800 and around JD 0, where the days count down from noon.
TEST(TimeConversions, WholeMillisecondsComeBackWhole) {
  // Came back as 17:24:45.999.
  const DateTimeRecord known = Fields(1943, 6, 11, 17, 24, 46, 0);
  ExpectSameFields(known, FieldsFromJulianDate(JulianDateFromFields(known)));

  std::mt19937_64 random(20261212);
  auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  auto time = [&pick](Date d) { return Fields(d.y, d.mo, d.d, pick(0, 23), pick(0, 59), pick(0, 59), pick(0, 999)); };
  int failures = 0;
  for (int i = 0; i < 1000000 && failures < 10; ++i) {
    Date d{pick(-4800, 4800), pick(1, 12), 1};
    d.d = pick(1, DaysInMonth(d.y, d.mo));
    if (d.y == 1582 && d.mo == 10 && d.d > 4 && d.d < 15) continue;   // the days the Gregorian reform left out
    if (i % 4 == 0) {   // the week around JD 0: 4713 BC, 29 December to 4712 BC, 4 January
      d = {-4713, 12, 29};
      for (int k = pick(0, 6); k > 0; --k) d = NextDay(d);
    }
    const DateTimeRecord t = time(d);
    const DateTimeRecord back = FieldsFromJulianDate(JulianDateFromFields(t));
    if (t.year != back.year || t.month != back.month || t.day != back.day || t.hour != back.hour ||
        t.minute != back.minute || t.second != back.second || t.millisecond != back.millisecond) {
      ADD_FAILURE() << Text(t) << " comes back as " << Text(back);
      ++failures;
    }
  }
}

// Half a millisecond or less before midnight is the next day's 0 h, weekday
// and all.
TEST(TimeConversions, RoundingCarriesIntoTheDate) {
  const double ms = 1.0 / 86400000;
  DateTimeRecord t = FieldsFromJulianDate(2451544.5 - 0.4 * ms);
  ExpectSameFields(Fields(2000, 1, 1), t);
  EXPECT_STREQ("Samstag", t.weekday);
  t = FieldsFromJulianDate(2451544.5 - 0.6 * ms);
  ExpectSameFields(Fields(1999, 12, 31, 23, 59, 59, 999), t);
  EXPECT_STREQ("Freitag", t.weekday);
  // Before JD 0 too: the last millisecond of 4713 BC, 31 December.
  t = FieldsFromJulianDate(-0.5 - 0.6 * ms);
  ExpectSameFields(Fields(-4713, 12, 31, 23, 59, 59, 999), t);
  t = FieldsFromJulianDate(-0.5 - 0.4 * ms);
  ExpectSameFields(Fields(-4712, 1, 1), t);
  EXPECT_STREQ("Montag", t.weekday);
}

TEST(TimeConversions, ZoneVariants) {
  // 13:00 in a zone one hour ahead is 12:00 UT: the minute becomes -60.
  EXPECT_DOUBLE_EQ(2451545.0, JulianDateFromLocalFields(Fields(2000, 1, 1, 13, 0, 0, 0, 60)));

  DateTimeRecord t = DateFromJulianDayInZone(2451545.0, 60);
  EXPECT_EQ(60, t.zone);
  EXPECT_EQ(2451545.0, double{t.julianDay});
  EXPECT_EQ(2000, t.year);
  EXPECT_EQ(1, t.day);
  // 2451545.0 + 60 / 1440 lies a hair below 13 h: the fields round to the
  // whole second.
  EXPECT_EQ(13, t.hour);
  EXPECT_EQ(0, t.minute);
  EXPECT_EQ(0, t.second);
  EXPECT_EQ(0, t.millisecond);

  DateTimeRecord back = Fields(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond, t.zone);
  EXPECT_NEAR(2451545.0, JulianDateFromLocalFields(back), 2e-8);   // within a millisecond
}

TEST(TimeConversions, SiderealTime) {
  EXPECT_NEAR(0.7790573, GreenwichSiderealTime(2451545.0), 5e-8);
  EXPECT_NEAR(0.2776883, GreenwichSiderealTime(2451544.5), 5e-8);
  const double r = GreenwichSiderealTime(2451545.0) * 24;   // 18 h 41 min 50.548 s
  EXPECT_NEAR(18 + 41 / 60.0 + 50.548 / 3600, r, 1e-6);
  // Always in [0, 1), also long before the epoch.
  for (double jd : {2415020.5, 2299160.5, 2488069.5, 2451545.3}) {
    const double g = GreenwichSiderealTime(jd);
    EXPECT_GE(g, 0.0);
    EXPECT_LT(g, 1.0);
  }
}

TEST(TimeConversions, Sexagesimal) {
  struct Case {
    double v;
    char sign;
    int whole, minutes, seconds, thousandths;
  } cases[] = {
      {12.5, ' ', 12, 30, 0, 0},
      {-0.25, '-', 0, 15, 0, 0},
      {-7.1, '-', 7, 5, 0, 0},   // 7.1 lies a hair below, each number floors its own product
      {0.0, ' ', 0, 0, 0, 0},
      {1 + 2 / 60.0 + 3.5 / 3600, ' ', 1, 2, 3, 500},
  };
  for (const auto& c : cases) {
    SexagesimalValue s = SplitSexagesimal(c.v);
    EXPECT_EQ(c.sign, s.sign) << c.v;
    EXPECT_EQ(c.whole, s.whole) << c.v;
    EXPECT_EQ(c.minutes, s.minutes) << c.v;
    EXPECT_EQ(c.seconds, s.seconds) << c.v;
    EXPECT_EQ(c.thousandths, s.thousandths) << c.v;
  }
  EXPECT_DOUBLE_EQ(-12.5, JoinSexagesimal({'-', 12, 30, 0, 0}));
  EXPECT_NEAR(1 + 2 / 60.0 + 3.5 / 3600, JoinSexagesimal({' ', 1, 2, 3, 500}), 1e-12);
}

}  // namespace
