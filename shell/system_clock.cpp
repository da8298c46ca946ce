// The system clock and time-zone half of the time conversions.
#include <windows.h>

#include <cstring>

#include "system_clock.h"

int32_t MachineZoneOffset() {
  TIME_ZONE_INFORMATION tz;
  GetTimeZoneInformation(&tz);
  // Bias is UT minus local time in minutes, so a Bias of -60 gives 60.
  return -tz.Bias;   // standard time only: summer keeps the winter offset
}

DateTimeRecord DateFromJulianDayLocal(JulianDay jd) {
  return DateFromJulianDayInZone(jd, MachineZoneOffset());
}

JulianDay JulianDateFromSystemZoneFields(DateTimeRecord t) {
  // Subtracting the offset turns local fields into UT. The minute may leave 0..59, as with 10 - 60
  // = -50.
  t.minute = int16_t(t.minute - MachineZoneOffset());
  return JulianDateFromFields(t);
}

namespace {

DateTimeRecord ReadClock(int32_t zone) {
  SYSTEMTIME st;
  GetSystemTime(&st);
  DateTimeRecord t;
  // Fields that the clock does not set stay zero.
  std::memset(&t, 0, sizeof t);
  t.day = int16_t(st.wDay);
  t.month = int16_t(st.wMonth);
  t.year = int16_t(st.wYear);
  t.hour = int16_t(st.wHour);
  t.minute = int16_t(st.wMinute);
  t.second = int16_t(st.wSecond);
  t.millisecond = int16_t(st.wMilliseconds);
  // The modulo keeps the index of the weekday names between 0 and 6.
  std::strcpy(t.weekday, kWeekdayNames[st.wDayOfWeek % 7]);
  t.zone = int16_t(zone);
  // The Julian day comes from the UT fields; the zone is only recorded.
  t.julianDay = JulianDateFromFields(t);
  return t;
}

}  // namespace

DateTimeRecord CurrentUtcDateTime() { return ReadClock(0); }

DateTimeRecord CurrentDateTimeWithZone() {
  const int32_t zone = MachineZoneOffset();   // zone first, then the clock
  return ReadClock(zone);
}

JulianDay CurrentJulianDay() { return CurrentUtcDateTime().julianDay; }
