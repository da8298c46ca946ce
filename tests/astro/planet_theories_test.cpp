#include "astro/ephemeris/planet_theories.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "astro/ephemeris/spherical.h"
#include "astro/ephemeris/vsop87.h"
#include "oracle_table.h"

namespace {

// A copy check, not an oracle: pymeeus' own summation run with the
// program's (first edition) mean arguments shares the program's constants
// and shows only that the term tables were copied right.
TEST(MoonPosition, CopyCheckOfTheTermTables) {
  const auto rows = ReadOracleTable("moon_positions.csv");
  ASSERT_GT(rows.size(), 200u);
  for (const auto& row : rows) {
    EphemerisRecord r{};
    MoonPosition(&r, row[0]);
    SCOPED_TRACE(row[0]);
    EXPECT_NEAR(0, AngleDiff(r.eclLongitude, row[1] * kDeg) / kDeg, 1e-5);
    EXPECT_NEAR(row[2], r.eclLatitude / kDeg, 1e-5);
  }
}

TEST(MoonPosition, AgreesWithPymeeusFrom1900To2100) {
  const auto rows = ReadOracleTable("moon_positions.csv");
  ASSERT_GT(rows.size(), 200u);
  for (const auto& row : rows) {
    EphemerisRecord r{};
    MoonPosition(&r, row[0]);
    SCOPED_TRACE(row[0]);
    ASSERT_GE(r.eclLongitude, 0);
    ASSERT_LT(r.eclLongitude, 2 * kPi);
    // pymeeus as it stands uses the newer mean arguments (a few 1e-4 degree
    // apart) and a distance series of its own.
    EXPECT_NEAR(0, AngleDiff(r.eclLongitude, row[3] * kDeg) / kDeg, 1e-3);
    EXPECT_NEAR(row[4], r.eclLatitude / kDeg, 1e-3);
    EXPECT_NEAR(row[5], r.distance * 149500000.0, 60.0);
    EXPECT_STREQ("Mond", r.name);
  }
}

TEST(MoonAge, CountsFromTheLastNewMoon) {
  const auto rows = ReadOracleTable("new_moons.csv");
  ASSERT_GT(rows.size(), 100u);
  for (const auto& row : rows) {
    const double nm = row[0];
    SCOPED_TRACE(nm);
    // The eight-term new moon lies within minutes of the full theory's.
    EXPECT_NEAR(0.25, MoonAge(nm + 0.25), 0.03);
    EXPECT_NEAR(15.0, MoonAge(nm + 15.0), 0.03);
    const double before = MoonAge(nm - 0.25);
    EXPECT_GT(before, 29.0);
    EXPECT_LT(before, 29.8);
  }
  for (double jd = 2415020.5; jd < 2488069.5; jd += 3.7) {
    const double age = MoonAge(jd);
    ASSERT_GE(age, 0) << jd;
    ASSERT_LT(age, 30.0) << jd;
  }
}

TEST(PlutoSeries, AgreesWithPymeeusBehindItsEquinox) {
  const auto rows = ReadOracleTable("pluto_positions.csv");
  ASSERT_GT(rows.size(), 100u);
  for (const auto& row : rows) {
    EphemerisRecord r{};
    PlutoSeries(&r, row[0]);
    SCOPED_TRACE(row[0]);
    // The series' own equinox lies about 0.70 degrees behind J2000.
    EXPECT_NEAR(-0.70, AngleDiff(r.helioLongitude, row[1] * kDeg) / kDeg, 0.01);
    EXPECT_NEAR(row[2], r.helioLatitude / kDeg, 0.01);
    EXPECT_NEAR(row[3], r.helioRadius, 1e-3);
  }
}

TEST(PlanetElements, OtherCodesChangeOnlyTheElementDate) {
  for (BodyCode body : {0, 11, 16, 32, 39, -5}) {
    OrbitalElements el;
    std::memset(&el, 0x5a, sizeof el);
    OrbitalElements expected = el;
    expected.elementDate = 2451545.0;
    EXPECT_EQ(1, PlanetElements(&el, body, 2451545.0));
    EXPECT_EQ(0, std::memcmp(&el, &expected, sizeof el)) << body;
  }
}

// Mean elements on a Kepler orbit stay within the planets' perturbations of
// the full theory: a typo in any coefficient shows as degrees.
TEST(PlanetElements, KeplerOrbitsFollowTheSeries) {
  struct Case {
    BodyCode body;
    void (*series)(JulianDay, double*, double*, double*);
    double degrees, au;
    const char* name;
  };
  const Case cases[] = {
      {kBodyMercury, MercuryHeliocentric, 0.05, 1e-4, "Merkur"}, {kBodyVenus, VenusHeliocentric, 0.05, 1e-4, "Venus"},
      {kBodyMars, MarsHeliocentric, 0.1, 1e-3, "Mars"},          {kBodyJupiter, JupiterHeliocentric, 0.5, 0.02, "Jupiter"},
      {kBodySaturn, SaturnHeliocentric, 1.2, 0.05, "Saturn"},    {kBodyUranus, UranusHeliocentric, 1.5, 0.1, "Uranus"},
      {kBodyNeptune, NeptuneHeliocentric, 1.5, 0.1, "Neptun"},
  };
  for (const Case& c : cases) {
    for (double jd = 2415020.5; jd < 2488069.5; jd += 1234.5) {
      OrbitalElements el{};
      ASSERT_EQ(1, PlanetElements(&el, c.body, jd));
      EXPECT_STREQ(c.name, el.name);
      EXPECT_EQ(jd, el.elementDate);
      EphemerisRecord r{};
      MinorBodyPosition(&r, jd, {0, 0, 0}, el);
      double L, B, R;
      c.series(jd, &L, &B, &R);
      SCOPED_TRACE(testing::Message() << c.name << " " << jd);
      EXPECT_NEAR(0, AngleDiff(r.helioLongitude, L) / kDeg, c.degrees);
      EXPECT_NEAR(B / kDeg, r.helioLatitude / kDeg, c.degrees);
      EXPECT_NEAR(R, r.helioRadius, c.au);
    }
  }
}

}  // namespace
