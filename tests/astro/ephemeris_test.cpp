#include "astro/ephemeris/ephemeris.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <iomanip>
#include <string>
#include <vector>

#include "astro/ephemeris/planet_theories.h"
#include "astro/ephemeris/spherical.h"
#include "imagelib/image.h"
#include "oracle_table.h"

namespace {

constexpr double kEarthRadiusAu = 4.263452e-05;

struct Site {
  const char* name;
  double longitude, latitude;   // radians, longitude positive west
  double zone;                  // minutes ahead of UT
};
const Site kBerlin{"Berlin", -13.4 * kDeg, 52.5 * kDeg, 60};
const Site kSydney{"Sydney", -151.2 * kDeg, -33.87 * kDeg, 600};
const Site kTromso{"Tromsoe", -18.96 * kDeg, 69.65 * kDeg, 60};

EphemerisRecord Compute(BodyCode body, JulianDay jd, const Site& site = kBerlin, int level = 0) {
  EphemerisRecord r{};
  ComputeEphemeris(&r, body, site.longitude, site.latitude, jd, site.zone, level);
  return r;
}

struct RecordFree {
  void operator()(EphemerisRecord* r) const { FreeMem(&r->rings); }
};

double Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vector3 Scale(const Vector3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }

TEST(CompassWord, SectorsOf45DegreesFromSouth) {
  const std::vector<std::pair<double, const char*>> cases = {
      {0, "S"},           {kPi / 8, "SW"},        {std::nextafter(kPi / 8, 0.0), "S"}, {kPi / 2, "W"},
      {3 * kPi / 8, "W"}, {5 * kPi / 8, "NW"},    {kPi, "N"},                          {9 * kPi / 8, "NO"},
      {3 * kPi / 2, "O"}, {13 * kPi / 8, "SO"},   {15 * kPi / 8, "S"},                 {std::nextafter(15 * kPi / 8, 0.0), "SO"},
      {6.2, "S"},
  };
  for (const auto& c : cases) EXPECT_STREQ(c.second, CompassWord(c.first)) << c.first;
}

// Which groups of fields each level writes, on a record filled with a
// pattern no computation leaves.
TEST(ComputeEphemeris, LevelsChooseTheStages) {
  using Group = std::function<std::vector<std::string>(const EphemerisRecord&)>;
  auto bytes = [](const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); };
#define FIELD(f) bytes(&r.f, sizeof r.f)
  const std::vector<std::pair<const char*, Group>> groups = {
      {"position", [&](const EphemerisRecord& r) {
         return std::vector<std::string>{FIELD(ra), FIELD(dec), FIELD(distance), FIELD(eclLongitude),
                                         FIELD(eclLatitude), FIELD(helioLongitude), FIELD(helioRadius)};
       }},
      {"horizon", [&](const EphemerisRecord& r) {
         return std::vector<std::string>{FIELD(topoRa), FIELD(topoDec), FIELD(topoDistance), FIELD(lightTime),
                                         FIELD(azimuth), FIELD(altitude), FIELD(parallacticAngle)};
       }},
      {"events", [&](const EphemerisRecord& r) {
         return std::vector<std::string>{FIELD(rise), FIELD(set), FIELD(transit)};
       }},
      {"cell", [&](const EphemerisRecord& r) { return std::vector<std::string>{FIELD(skyCell), FIELD(skyX)}; }},
      {"phase", [&](const EphemerisRecord& r) {
         return std::vector<std::string>{FIELD(raFromSun), FIELD(elongation), FIELD(brightLimbWord),
                                         FIELD(brightLimbAngle), FIELD(phaseAngle), FIELD(illuminatedFraction)};
       }},
      {"moon", [&](const EphemerisRecord& r) {
         return std::vector<std::string>{FIELD(moonDistance), FIELD(moonDirectionWord)};
       }},
      {"magnitude", [&](const EphemerisRecord& r) { return std::vector<std::string>{FIELD(magnitude)}; }},
      {"axis", [&](const EphemerisRecord& r) {
         return std::vector<std::string>{FIELD(axisAngle), FIELD(earthDeclination), FIELD(polarDiameter),
                                         FIELD(equatorialDiameter), FIELD(rings)};
       }},
      {"longitudes", [&](const EphemerisRecord& r) {
         return std::vector<std::string>{FIELD(centralMeridian1), FIELD(centralMeridian2), FIELD(sunDeclination),
                                         FIELD(sunLongitude), FIELD(subSolarLongitude1), FIELD(subSolarLongitude2)};
       }},
  };
#undef FIELD
  struct Case {
    int level;
    const char* written;   // group initials, in the order above
  };
  // p position, h horizon, e events, c cell, f phase, m moon, g magnitude, a axis, l longitudes
  const Case cases[] = {{1, "p"},          {3, "phe"},       {2, "phecfm"},    {4, "phecfmga"},
                        {5, "phcfmgal"},   {0, "phecfmgal"}, {6, "phecfmgal"}, {-7, "phecfmgal"}};
  const char kInitials[] = "phecfmgal";
  EphemerisRecord blank;
  std::memset(&blank, 0x7e, sizeof blank);
  for (const Case& c : cases) {
    EphemerisRecord r = blank;
    ComputeEphemeris(&r, kBodyMars, kBerlin.longitude, kBerlin.latitude, 2460400.3, kBerlin.zone, c.level);
    for (size_t g = 0; g < groups.size(); ++g) {
      const auto now = groups[g].second(r), before = groups[g].second(blank);
      const bool written = std::strchr(c.written, kInitials[g]) != nullptr;
      for (size_t f = 0; f < now.size(); ++f)
        EXPECT_EQ(written, now[f] != before[f]) << "level " << c.level << ", " << groups[g].first << " field " << f;
    }
    // The driver names only the Sun; a planet keeps the caller's name.
    EXPECT_EQ(0, std::memcmp(r.name, blank.name, sizeof r.name));
  }
}

// At the returned time the body stands at its standard altitude (rise and
// set) or on the meridian (transit).
TEST(ComputeBodyRiseSet, EventsLieOnTheHorizonOrTheMeridian) {
  struct Body {
    BodyCode code;
    double h0;
  };
  const Body bodies[] = {{kBodySun, -0.8333333333333334 * kDeg}, {kBodyMoon, 0.13333333333333333 * kDeg},
                         {kBodyVenus, -0.5666666666666667 * kDeg}};
  const JulianDay dates[] = {2460389.9, 2460483.4, 2460666.1};   // 2024 March, June and December
  int found = 0;
  for (const Site* site : {&kBerlin, &kSydney, &kTromso})
    for (const Body& b : bodies)
      for (JulianDay jd : dates)
        for (int event = 0; event < 3; ++event) {
          JulianDay t;
          const int status = ComputeBodyRiseSet(&t, b.code, event, site->latitude, site->longitude, jd, site->zone);
          SCOPED_TRACE(testing::Message() << site->name << " body " << b.code << " " << jd << " event " << event);
          ASSERT_GE(status, 0);
          ASSERT_LE(status, 3);
          if (status < 2) {
            EXPECT_EQ(status == 0 ? 1.0 : -1.0, t);
            EXPECT_NE(2, event);
            continue;
          }
          ++found;
          EXPECT_LT(std::fabs(t - jd), 2.5);   // the event of the local day, or the next one
          const EphemerisRecord r = Compute(b.code, t, *site, 1);
          const double H = HourAngle(r.ra, site->longitude, t);
          double alt, az;
          EquatorialToHorizontal(&alt, &az, r.dec, H, site->latitude);
          if (event == 2)
            EXPECT_NEAR(0, std::remainder(H, 2 * kPi), 1e-4);
          else
            EXPECT_NEAR(b.h0, alt, 1e-4);
          // Rising east of the meridian, setting west of it.
          if (event == 0) {
            EXPECT_LT(std::sin(H), 0);
          } else if (event == 1) {
            EXPECT_GT(std::sin(H), 0);
          }
        }
  EXPECT_GT(found, 70);
}

TEST(ComputeBodyRiseSet, PolarDayAndNightAndEventCodes) {
  JulianDay t;
  // Midsummer and midwinter north of the polar circle.
  EXPECT_EQ(0, ComputeBodyRiseSet(&t, kBodySun, 0, kTromso.latitude, kTromso.longitude, 2460483.4, kTromso.zone));
  EXPECT_EQ(1.0, t);
  EXPECT_EQ(1, ComputeBodyRiseSet(&t, kBodySun, 1, kTromso.latitude, kTromso.longitude, 2460666.1, kTromso.zone));
  EXPECT_EQ(-1.0, t);
  EXPECT_EQ(1, ComputeBodyRiseSet(&t, kBodySun, 2, 90 * kDeg, 0, 2460666.1, 0));
  // Event codes count modulo 3, negative ones too.
  for (int event : {-4, -3, -2, -1, 3, 4, 5}) {
    JulianDay a, b;
    const int sa = ComputeBodyRiseSet(&a, kBodyMoon, event, kBerlin.latitude, kBerlin.longitude, 2460400.3, 60);
    const int sb = ComputeBodyRiseSet(&b, kBodyMoon, ((event % 3) + 3) % 3, kBerlin.latitude, kBerlin.longitude,
                                      2460400.3, 60);
    EXPECT_EQ(sb, sa) << event;
    EXPECT_EQ(b, a) << event;
  }
  // A body without a theory has no place to search with.
  EXPECT_EQ(1, ComputeBodyRiseSet(&t, 99, 0, kBerlin.latitude, kBerlin.longitude, 2460400.3, 60));
  EXPECT_EQ(-1.0, t);
}

TEST(ComputeBodyRiseSet, SameOrOtherLocalDay) {
  JulianDay t;
  // Sydney, ten hours ahead: the status compares local dates, not UT ones.
  const JulianDay jd = 2460400.3;
  const int s = ComputeBodyRiseSet(&t, kBodySun, 2, kSydney.latitude, kSydney.longitude, jd, kSydney.zone);
  const DateTimeRecord a = DateFromJulianDayInZone(t, int32_t(kSydney.zone));
  const DateTimeRecord b = DateFromJulianDayInZone(jd, int32_t(kSydney.zone));
  EXPECT_EQ(a.day == b.day && a.month == b.month ? 2 : 3, s);
}

// Rise, set and transit against PyEphem, asked early, at noon and late on
// the local day: the event of that day (status 2), or the next one after
// its start when the day has none (status 3). The program leaves out
// nutation, aberration and the difference of UT and dynamical time (up to
// 5 s of time here); the Moon's fixed +8' standard altitude stands for a
// parallax between 54' and 61' (up to 2.5' of altitude: 11 s here, 33 s at
// the polar circle, where it climbs slowly).
TEST(ComputeBodyRiseSet, AgreesWithPyEphemOnTheAskedDay) {
  const auto rows = ReadOracleTable("rise_set.csv");
  ASSERT_GT(rows.size(), 100u);
  for (const auto& row : rows) {
    const BodyCode body = BodyCode(row[0]);
    const double lat = row[1] * kDeg, west = row[2] * kDeg, zone = row[3];
    const int event = int(row[4]);
    SCOPED_TRACE(testing::Message() << "body " << body << " at " << row[1] << ", " << row[2] << ", event " << event
                                    << " asked at " << std::setprecision(12) << row[5]);
    JulianDay t;
    EXPECT_EQ(int(row[7]), ComputeBodyRiseSet(&t, body, event, lat, west, row[5], zone));
    const double seconds = (t - row[6]) * 86400;
    const double tolerance = body == kBodyMoon ? (std::fabs(row[1]) > 60 ? 60 : 20) : 10;
    EXPECT_NEAR(0, seconds, tolerance);
  }
}

// The Moon from the polar circle to 89 degrees, where its declination
// changes within the day enough to make or unmake a rise: two months at
// each site, the two days of Anchorage 1912 (a rise) and McMurdo 1977 (a
// set) that a search from one instant missed, and days the Moon only
// grazes the horizon, up or down for less than an hour. The table holds
// the events of PyEphem's place for the program's horizon (the centre at
// +8', see the oracle): status as PyEphem finds them on the asked local
// day, the next event after its start when the day has none.
TEST(ComputeBodyRiseSet, TheMoonNearThePolesAgreesWithPyEphem) {
  const auto rows = ReadOracleTable("moon_polar_events.csv");
  ASSERT_GT(rows.size(), 1000u);
  int statuses[4] = {};
  for (const auto& row : rows) {
    const int event = int(row[3]), expected = int(row[6]);
    SCOPED_TRACE(testing::Message() << "latitude " << row[0] << ", longitude " << row[1] << ", event " << event
                                    << " asked at " << std::setprecision(12) << row[4]);
    JulianDay t;
    const int status = ComputeBodyRiseSet(&t, kBodyMoon, event, row[0], row[1], row[4], row[2]);
    EXPECT_EQ(expected, status);
    if (expected < 2)
      EXPECT_EQ(row[5], t);
    else
      EXPECT_NEAR(0, (t - row[5]) * 86400, 90);
    if (expected >= 0 && expected < 4) ++statuses[expected];
  }
  // Days the Moon stays up, stays down, has its event, has none.
  for (int count : statuses) EXPECT_GT(count, 10);
}

// Central meridians against the rotation elements worked out from PyEphem's
// astrometric place (J2000, light time applied) in the frame the elements
// are given in. The program's geometric place differs by the body's motion
// during the light time: up to 0.005 degrees.
TEST(ComputeEphemeris, CentralMeridiansAgreeWithPyEphem) {
  const auto rows = ReadOracleTable("central_meridians.csv");
  ASSERT_GT(rows.size(), 15u);
  for (const auto& row : rows) {
    const BodyCode body = BodyCode(row[0]);
    SCOPED_TRACE(testing::Message() << "body " << body << " at " << std::setprecision(12) << row[1]);
    EphemerisRecord r = Compute(body, row[1]);
    EXPECT_NEAR(0, AngleDiff(r.centralMeridian1, row[2] * kDeg) / kDeg, 0.01);
    EXPECT_NEAR(0, AngleDiff(r.centralMeridian2, row[3] * kDeg) / kDeg, 0.01);
    FreeMem(&r.rings);
  }
}

// The Sun's disk against Carrington's formulas (pymeeus, Meeus chapter 29):
// P, B0 and the central meridian L0. Carrington's pole (inclination 7.25
// degrees, node of the ecliptic of date) and prime meridian stand a little
// apart from the rotation elements the program uses, pole 285.96/63.96 and
// W = 84.11 + 14.1844 d: 0.12 degrees in P and B0, 0.27 in L0 from 1950 to
// 2050. A central meridian that ran the wrong way would be off by up to 360
// degrees.
TEST(ComputeEphemeris, TheSunsDiskAgreesWithCarrington) {
  const auto rows = ReadOracleTable("sun_disk.csv");
  ASSERT_GT(rows.size(), 30u);
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << std::setprecision(12) << row[0]);
    const EphemerisRecord r = Compute(kBodySun, row[0]);
    EXPECT_NEAR(0, AngleDiff(r.axisAngle, row[1] * kDeg) / kDeg, 0.15);
    EXPECT_NEAR(row[2], r.earthDeclination / kDeg, 0.15);
    EXPECT_NEAR(0, AngleDiff(r.centralMeridian1, row[3] * kDeg) / kDeg, 0.3);
  }
}

// A copy check, not an oracle: it restates the program's own rotation table
// and reuses its precession, and shows only that every body, both systems,
// the sub-solar points and the axis' position angle are wired to that table.
// The sub-points are worked out with vectors: angles in the body's equator
// from the node of that equator on the J2000 equator, which W counts from.
// The oracles are CentralMeridiansAgreeWithPyEphem and
// TheSunsDiskAgreesWithCarrington.
struct RotationCase {
  BodyCode body;
  double ra0, raRate, dec0, decRate, w0, wRate;
  int sense;
  double w2_0, w2Rate;
  int sense2;
};

TEST(ComputeEphemeris, CentralMeridiansCopyCheck) {
  const RotationCase cases[] = {
      {kBodySun, 285.96, 0, 63.96, 0, 84.11, 14.1844, -1, 0, 0, 0},
      {kBodyMercury, 281.02, -0.033, 61.45, -0.005, 329.71, 6.1385025, 1, 0, 0, 0},
      {kBodyVenus, 272.78, 0, 67.21, 0, 159.91, 1.4814205, -1, 159.91, 90, -1},
      {kBodyMars, 317.681, -0.108, 52.886, -0.061, 176.655, 350.891983, 1, 0, 0, 0},
      {kBodyJupiter, 268.05, -0.009, 64.49, 0.003, 67.1, 877.9, 1, 43.3, 870.27, 1},
      {kBodySaturn, 40.66, -0.036, 83.52, -0.004, 227.2037, 844.3, 1, 38.9, 810.7939024, 1},
      {kBodyUranus, 257.43, 0, -15.1, 0, 261.62, 554.913, -1, 0, 0, 0},
      {kBodyNeptune, 295.33, 0, 40.65, 0, 107.21, 468.75, 1, 0, 0, 0},
  };
  for (const RotationCase& c : cases)
    for (JulianDay jd : {2433282.5, 2451545.0, 2460400.3, 2469807.5}) {
      SCOPED_TRACE(testing::Message() << "body " << c.body << " at " << jd);
      EphemerisRecord r = Compute(c.body, jd);
      const double d = jd - 2451545.0, T = d / 36525, dl = d - 0.0057755 * r.distance;
      const double pa0 = (c.ra0 + c.raRate * T) * kDeg, pd0 = (c.dec0 + c.decRate * T) * kDeg;
      double pa, pd;
      PrecessEquatorial(&pa, &pd, pa0, pd0, jd, 2451545.0);
      const Vector3 p = SphericalToCartesian(pa, pd, 1);   // of date
      const Vector3 p0 = SphericalToCartesian(pa0, pd0, 1);
      const Vector3 q0 = Scale(Vector3{-p0.y, p0.x, 0}, 1 / std::hypot(p0.x, p0.y));
      // The angle of a direction of date, taken to J2000.
      auto angle = [&](const Vector3& v) {
        const Vector3 s = CartesianToSpherical(v.x, v.y, v.z);
        double a, d;
        PrecessEquatorial(&a, &d, s.x, s.y, 2451545.0, jd);
        const Vector3 v0 = SphericalToCartesian(a, d, 1);
        return std::atan2(Dot(p0, Cross(q0, v0)), Dot(q0, v0));
      };
      auto longitude = [&](double a, double w, int sense) {
        const double l = std::fmod(sense < 0 ? a - w : w - a, 2 * kPi);
        return l < 0 ? l + 2 * kPi : l;
      };
      const Vector3 toEarth = Scale(SphericalToCartesian(r.ra, r.dec, 1), -1);
      // The Sun seen from the body: the heliocentric direction reversed,
      // turned from the ecliptic to the equator.
      const double eps = MeanObliquity(jd);
      const Vector3 h = SphericalToCartesian(r.helioLongitude, r.helioLatitude, 1);
      const Vector3 toSun = c.body == kBodySun
                                ? toEarth
                                : Vector3{-h.x, -(h.y * std::cos(eps) - h.z * std::sin(eps)),
                                          -(h.y * std::sin(eps) + h.z * std::cos(eps))};
      const double w1 = (c.w0 + c.wRate * dl) * kDeg, w2 = (c.w2_0 + c.w2Rate * dl) * kDeg;
      EXPECT_NEAR(std::asin(Dot(p, toEarth)), r.earthDeclination, 1e-9);
      EXPECT_NEAR(std::asin(Dot(p, toSun)), r.sunDeclination, 1e-9);
      EXPECT_NEAR(0, AngleDiff(longitude(angle(toEarth), w1, c.sense), r.centralMeridian1), 1e-7);
      EXPECT_NEAR(0, AngleDiff(longitude(angle(toSun), w1, c.sense), r.subSolarLongitude1), 1e-7);
      if (c.sense2 == 0) {
        EXPECT_EQ(0.0, r.centralMeridian2);
        EXPECT_EQ(0.0, r.subSolarLongitude2);
      } else {
        EXPECT_NEAR(0, AngleDiff(longitude(angle(toEarth), w2, c.sense2), r.centralMeridian2), 1e-7);
        EXPECT_NEAR(0, AngleDiff(longitude(angle(toSun), w2, c.sense2), r.subSolarLongitude2), 1e-7);
      }
      for (double a : {r.centralMeridian1, r.subSolarLongitude1, r.centralMeridian2, r.subSolarLongitude2}) {
        EXPECT_GE(a, 0);
        EXPECT_LT(a, 2 * kPi);
      }
      // Position angle of the axis: the pole's direction on the sky from north through east.
      const Vector3 north = Vector3{-std::sin(r.dec) * std::cos(r.ra), -std::sin(r.dec) * std::sin(r.ra), std::cos(r.dec)};
      const Vector3 east = Vector3{-std::sin(r.ra), std::cos(r.ra), 0};
      EXPECT_NEAR(0, AngleDiff(std::atan2(Dot(p, east), Dot(p, north)), r.axisAngle), 1e-7);
      FreeMem(&r.rings);
    }
}

TEST(ComputeEphemeris, TheMoonsLibrationsAgreeWithPymeeus) {
  const auto rows = ReadOracleTable("moon_librations.csv");
  ASSERT_GT(rows.size(), 90u);
  for (const auto& row : rows) {
    const EphemerisRecord r = Compute(kBodyMoon, row[0]);
    SCOPED_TRACE(row[0]);
    // Optical librations; the pole's inclination of 1.535 degrees (pymeeus
    // 1.542) accounts for the latitude's last 0.0074 degrees.
    EXPECT_NEAR(0, AngleDiff(r.centralMeridian1, row[1] * kDeg) / kDeg, 0.005);
    EXPECT_NEAR(row[2], r.earthDeclination / kDeg, 0.01);
  }
}

TEST(ComputeEphemeris, TheMoonsSubSolarPointIsTowardsTheSun) {
  for (JulianDay jd = 2451545.0; jd < 2451575.0; jd += 2.3) {
    const EphemerisRecord r = Compute(kBodyMoon, jd);
    const double age = MoonAge(jd);
    // The sub-solar point lies east (positive) of the sub-Earth point by the
    // Moon's elongation seen from the Moon: about 180 degrees at new moon,
    // 90 at first quarter, 0 at full moon.
    const double lead = std::remainder(r.subSolarLongitude1 - r.centralMeridian1, 2 * kPi) / kDeg;
    const double expected = std::remainder(180 - age / 29.530588853 * 360, 360);
    SCOPED_TRACE(jd);
    EXPECT_NEAR(0, std::remainder(lead - expected, 360), 15);
    EXPECT_EQ(0.0, r.moonDistance);
    EXPECT_STREQ(" ", r.moonDirectionWord);
    EXPECT_STREQ("Mond", r.name);
    EXPECT_EQ(nullptr, r.rings);
  }
}

TEST(ComputeEphemeris, SaturnAgreesWithPymeeus) {
  const auto rows = ReadOracleTable("saturn_rings.csv");
  ASSERT_GT(rows.size(), 50u);
  for (const auto& row : rows) {
    EphemerisRecord r = Compute(kBodySaturn, row[0]);
    SCOPED_TRACE(row[0]);
    EXPECT_NEAR(row[1], r.earthDeclination / kDeg, 0.02);
    EXPECT_NEAR(row[2], r.sunDeclination / kDeg, 0.02);
    EXPECT_NEAR(0, AngleDiff(r.axisAngle, row[3] * kDeg) / kDeg, 0.02);
    // pymeeus' phase term is 0.044 |delta U| with delta U in degrees, the
    // program's 0.044 I with I in hundreds of degrees: up to 0.3 apart. The
    // rings brighten Saturn alike on both sides of their plane.
    EXPECT_NEAR(row[4], r.magnitude, 0.4);
    ASSERT_NE(nullptr, r.rings);
    EXPECT_DOUBLE_EQ(2 * 188.12 / r.distance, r.rings[0]);
    EXPECT_DOUBLE_EQ(2 * 126.66 / r.distance, r.rings[5]);
    EXPECT_EQ(0.0, r.rings[6]);
    EXPECT_EQ(0.0, r.rings[7]);
    EXPECT_DOUBLE_EQ(2 * 74.57 / r.distance, r.polarDiameter);
    FreeMem(&r.rings);
  }
}

TEST(ComputeEphemeris, TheSun) {
  const EphemerisRecord r = Compute(kBodySun, 2460400.3);
  EXPECT_STREQ("Sonne", r.name);
  EXPECT_EQ(r.earthDeclination, r.sunDeclination);
  EXPECT_EQ(0.0, r.sunLongitude);
  EXPECT_EQ(r.centralMeridian1, r.subSolarLongitude1);
  EXPECT_EQ(0.0, r.elongation);
  EXPECT_EQ(0.0, r.phaseAngle);
  EXPECT_EQ(0.0, r.brightLimbAngle);
  EXPECT_EQ(0.0, r.helioRadius);
  EXPECT_EQ(nullptr, r.rings);
  // r is 0 for the Sun: its magnitude rests on its distance alone.
  EXPECT_NEAR(-26.0 + 5 * std::log10(r.distance), r.magnitude, 1e-12);
  EXPECT_NEAR(2 * 959.63 / r.distance, r.equatorialDiameter, 1e-9);
}

// The topocentric place is the geocentric vector less the observer's.
TEST(ComputeEphemeris, TopocentricPlaceOfTheMoon) {
  for (const Site* site : {&kBerlin, &kSydney, &kTromso})
    for (JulianDay jd = 2460400.0; jd < 2460402.0; jd += 0.137) {
      const EphemerisRecord r = Compute(kBodyMoon, jd, *site, 3);
      const double u = std::atan(0.99664719 * std::tan(site->latitude));
      const double rc = std::cos(u), rs = 0.99664719 * std::sin(u);
      const double lst = 2 * kPi * GreenwichSiderealTime(jd) - site->longitude;
      const Vector3 g = SphericalToCartesian(r.ra, r.dec, r.distance);
      const Vector3 o{rc * std::cos(lst) * kEarthRadiusAu, rc * std::sin(lst) * kEarthRadiusAu, rs * kEarthRadiusAu};
      const Vector3 t = CartesianToSpherical(g.x - o.x, g.y - o.y, g.z - o.z);
      SCOPED_TRACE(testing::Message() << site->name << " " << jd);
      // The site's radius from the flattening written another way: 1e-8 apart.
      EXPECT_NEAR(0, AngleDiff(t.x, r.topoRa), 5e-9);
      EXPECT_NEAR(t.y, r.topoDec, 5e-9);
      EXPECT_NEAR(t.z, r.topoDistance, 1e-11);
      // Nearer by about the Earth's radius times the sine of the altitude.
      EXPECT_NEAR(r.distance - kEarthRadiusAu * std::sin(r.altitude), r.topoDistance, 5e-7);
      EXPECT_DOUBLE_EQ(499.032 * r.topoDistance, r.lightTime);
    }
}

TEST(ComputeEphemeris, StoredLongitudesAreReduced) {
  for (BodyCode body : {kBodySun, kBodyMoon, kBodyMercury, kBodyVenus, kBodyMars, kBodyJupiter, kBodySaturn,
                        kBodyUranus, kBodyNeptune})
    for (JulianDay jd : {2378496.5, 2415020.0, 2451545.0, 2524593.5}) {
      EphemerisRecord r = Compute(body, jd, kBerlin, 5);
      EXPECT_GE(r.eclLongitude, 0) << body << " " << jd;
      EXPECT_LT(r.eclLongitude, 2 * kPi) << body << " " << jd;
      EXPECT_GE(r.helioLongitude, 0) << body << " " << jd;
      EXPECT_LT(r.helioLongitude, 2 * kPi) << body << " " << jd;
      EXPECT_TRUE(std::isfinite(r.magnitude)) << body << " " << jd;
      EXPECT_GE(r.illuminatedFraction, 0);
      EXPECT_LE(r.illuminatedFraction, 1);
      FreeMem(&r.rings);
    }
}

// A body without a theory keeps the caller's place; bodies 9 and 10 end
// after the magnitude.
TEST(ComputeEphemeris, CallersPlaceForOtherBodies) {
  EphemerisRecord r;
  std::memset(&r, 0, sizeof r);
  r.eclLongitude = 1.0;
  r.eclLatitude = 0.2;
  r.distance = 2.0;
  r.helioRadius = 2.5;
  r.centralMeridian1 = 77;
  ComputeEphemeris(&r, 9, kBerlin.longitude, kBerlin.latitude, 2460400.3, 60, 0);
  EXPECT_EQ(1.0, r.eclLongitude);
  double a, d;
  EclipticToEquatorial(&a, &d, 1.0, 0.2, MeanObliquity(2460400.3));
  EXPECT_EQ(a, r.ra);
  EXPECT_EQ(d, r.dec);
  EXPECT_NEAR(5 * std::log10(5.0), r.magnitude, 1e-12);
  EXPECT_EQ(77.0, r.centralMeridian1);
  // Its events are searched with that place held fixed.
  EXPECT_GE(r.transit.status, 2);
}

}  // namespace
