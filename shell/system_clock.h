// The system clock and the machine's time zone, in the records of the time
// conversions (calendar/timeconv.h). Windows only.
#pragma once

#include "calendar/timeconv.h"

// Minutes the machine's standard time is ahead of UT (daylight saving ignored).
int32_t MachineZoneOffset();
DateTimeRecord DateFromJulianDayLocal(JulianDay jd);
// The record's fields are local time of the machine's zone.
JulianDay JulianDateFromSystemZoneFields(DateTimeRecord t);
DateTimeRecord CurrentUtcDateTime();
// UT fields with zone = the machine's zone offset.
DateTimeRecord CurrentDateTimeWithZone();
JulianDay CurrentJulianDay();
