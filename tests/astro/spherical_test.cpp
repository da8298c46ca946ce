/*
 * Tests the spherical-astronomy routines: the Kepler solvers, minor-body positions from orbital
 * elements, precession, horizontal coordinates, sidereal time and hour angle,
 * ecliptic-to-equatorial and Cartesian-spherical conversion, the sky zone index and the mean
 * obliquity. Precession, horizontal coordinates and sidereal time are checked against rows from
 * ReadOracleTable. Most other expectations are rebuilt in the test itself, such as Barker's
 * equation or a rotation composed step by step. Directions are compared by angle through Unit and
 * Separation rather than by their components, so a wrap in right ascension costs nothing.
 */
#include "astro/ephemeris/spherical.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calendar/timeconv.h"
#include "oracle_table.h"

namespace {

// Radius 1, so the vector carries the direction alone.
Vector3 Unit(double alpha, double delta) { return SphericalToCartesian(alpha, delta, 1); }

// Angle from atan2 of the cross product's length over the dot product; unlike acos of the dot
// product this keeps its precision for tiny angles, which the 1e-7 radian checks below rely on.
double Separation(const Vector3& a, const Vector3& b) {
  const Vector3 c{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  return std::atan2(std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z), a.x * b.x + a.y * b.y + a.z * b.z);
}

TEST(Kepler, EllipticConvergesForEveryEccentricityAndAnomaly) {
  std::vector<double> anomalies;
  for (int i = -2000; i <= 2000; ++i) anomalies.push_back(i * kPi / 1000);   // -2pi..2pi, +-pi among them
  // Edge anomalies: pi from both sides and the doubles just inside it, values near zero, and
  // values beyond a turn (7, -40) that the solver gets unreduced.
  for (double m : {kPi, -kPi, std::nextafter(kPi, 0.0), std::nextafter(-kPi, 0.0), 1e-8, -1e-8, 7.0, -40.0})
    anomalies.push_back(m);
  for (double e : {0.0, 0.1, 0.5, 0.9, 0.99, 0.999})
    for (double M : anomalies) {
      const double E = SolveKeplerElliptic(e, M);
      // Only the residual of Kepler's equation E - e sin E = M is checked, so any E that solves it
      // passes, whatever turn it lies in.
      ASSERT_LE(std::fabs(E - e * std::sin(E) - M), 1e-9) << "e " << e << " M " << M;
    }
  // An M of 5e-10 coming back as exactly 0 still meets the 1e-9 residual: 0 - 0.7 sin 0 - 5e-10 =
  // -5e-10.
  EXPECT_EQ(0.0, SolveKeplerElliptic(0.7, 0.0));
  EXPECT_EQ(0.0, SolveKeplerElliptic(0.7, 5e-10));
  EXPECT_DOUBLE_EQ(1.234, SolveKeplerElliptic(0.0, 1.234));
}

TEST(Kepler, HyperbolicConverges) {
  for (double e : {1.0001, 1.01, 1.2, 2.0, 10.0})
    for (double M : {1e-6, 0.01, 0.5, 3.0, 50.0, 1e4}) {
      for (double m : {M, -M}) {
        const double H = SolveKeplerHyperbolic(e, m);
        // Absolute for |m| up to 1, relative beyond, so M = 1e4 is held to 1e-5.
        ASSERT_LE(std::fabs(e * std::sinh(H) - H - m), 1e-9 * std::max(1.0, std::fabs(m))) << e << " " << m;
      }
    }
  EXPECT_EQ(0.0, SolveKeplerHyperbolic(1.5, 0.0));
}

OrbitalElements OpenOrbit(double e, double q, double t0) {
  OrbitalElements el{};
  el.eccentricity = e;
  el.perihelionDistance = q;
  el.meanLongitude = t0;
  // meanLongitude carries the perihelion time t0 here; the tests below find r = q at t0.
  el.semiMajorAxis = 99;   // not the orbit's: an open orbit takes its own from q and e
  return el;
}

// Parabola and hyperbola in the ecliptic with the perihelion at longitude 0:
// r is q at perihelion, and the orbit is symmetric about it.
TEST(MinorBodyPosition, OpenOrbitsStartAtQAndMirrorAboutPerihelion) {
  const double t0 = 2460000.5;
  for (double e : {1.0, 1.05, 1.5, 3.0}) {
    for (double q : {0.3, 1.0, 2.5}) {
      SCOPED_TRACE(testing::Message() << "e " << e << " q " << q);
      const OrbitalElements el = OpenOrbit(e, q, t0);
      EphemerisRecord at{};
      MinorBodyPosition(&at, t0, {0, 0, 0}, el);
      EXPECT_NEAR(q, at.helioRadius, 1e-12);
      // Inclination, node and perihelion argument are all zero, so perihelion sits at longitude 0.
      EXPECT_NEAR(0, at.helioLongitude, 1e-12);
      for (double dt : {1.0, 20.0, 150.0}) {
        EphemerisRecord after{}, before{};
        MinorBodyPosition(&after, t0 + dt, {0, 0, 0}, el);
        MinorBodyPosition(&before, t0 - dt, {0, 0, 0}, el);
        EXPECT_GT(after.helioLongitude, 0);
        EXPECT_LT(after.helioLongitude, kPi);   // moving forward after perihelion
        // Longitudes come back in [0, 2pi), so the mirror image of +nu shows as 2pi - nu.
        EXPECT_NEAR(2 * kPi - after.helioLongitude, before.helioLongitude, 1e-9);
        EXPECT_NEAR(after.helioRadius, before.helioRadius, 1e-9);
        EXPECT_GT(after.helioRadius, q);
      }
    }
  }
}

// A parabola's true anomaly against Barker's equation solved in the test.
TEST(MinorBodyPosition, ParabolaFollowsBarkersEquation) {
  // k is the Gaussian gravitational constant in radians per day.
  const double k = 0.01720209895, q = 0.8, t0 = 2455000.0;
  for (double dt : {-300.0, -10.0, 3.0, 80.0}) {
    EphemerisRecord r{};
    MinorBodyPosition(&r, t0 + dt, {0, 0, 0}, OpenOrbit(1.0, q, t0));
    // Barker's equation for s = tan(nu / 2): s^3 + 3 s = 3 k dt / sqrt(2 q^3).
    const double W = 3 * k / std::sqrt(2 * q * q * q) * dt;   // s^3 + 3 s = W, s = tan(nu / 2)
    // Cardano's root: with s = Y - 1/Y, s^3 + 3 s = Y^3 - 1/Y^3 = W. At dt = 0, W = 0, Y = 1 and
    // nu = 0.
    const double Y = std::cbrt(W / 2 + std::sqrt(W * W / 4 + 1));
    const double nu = 2 * std::atan(Y - 1 / Y);
    EXPECT_NEAR(0, AngleDiff(r.helioLongitude, nu), 1e-9) << dt;
    // On a parabola r = q (1 + tan^2(nu / 2)).
    EXPECT_NEAR(q * (1 + std::pow(std::tan(nu / 2), 2)), r.helioRadius, 1e-9) << dt;
  }
}

TEST(MinorBodyPosition, GeocentricPlaceAddsTheSunsVector) {
  OrbitalElements el{};
  el.eccentricity = 0.2;
  el.semiMajorAxis = 2.0;
  el.inclination = 0.3;
  el.ascendingNode = 1.0;
  el.perihelionArgument = 2.0;
  el.meanLongitude = 0.5;
  el.meanMotion = 100;
  // A nonzero z puts the third component to the test as well.
  const Vector3 sun{0.3, -0.9, 0.0001};
  EphemerisRecord helio{}, geo{};
  MinorBodyPosition(&helio, 2451000.0, {0, 0, 0}, el);
  MinorBodyPosition(&geo, 2451000.0, sun, el);
  const Vector3 h = SphericalToCartesian(helio.helioLongitude, helio.helioLatitude, helio.helioRadius);
  const Vector3 g = SphericalToCartesian(geo.eclLongitude, geo.eclLatitude, geo.distance);
  EXPECT_NEAR(h.x + sun.x, g.x, 1e-12);
  EXPECT_NEAR(h.y + sun.y, g.y, 1e-12);
  EXPECT_NEAR(h.z + sun.z, g.z, 1e-12);
  // helioZ is the Cartesian z of the heliocentric place.
  EXPECT_NEAR(h.z, helio.helioZ, 1e-12);
  EXPECT_GE(geo.eclLongitude, 0);
}

TEST(PrecessEquatorial, AgreesWithErfa) {
  const auto rows = ReadOracleTable("precession.csv");
  ASSERT_GT(rows.size(), 200u);
  for (const auto& row : rows) {
    double a, d;
    // The first epoch row[0] is passed last and the target row[1] before it.
    PrecessEquatorial(&a, &d, row[2], row[3], row[1], row[0]);
    SCOPED_TRACE(testing::Message() << row[0] << " to " << row[1] << " of " << row[2] << ", " << row[3]);
    ASSERT_TRUE(std::isfinite(a) && std::isfinite(d));
    // The rounded angles of the method stay within 0.02 arcseconds over three centuries.
    EXPECT_LT(Separation(Unit(a, d), Unit(row[4], row[5])), 1e-7);
    // Equal epochs must return the input unchanged, to 1e-12.
    if (row[0] == row[1]) {
      EXPECT_NEAR(0, AngleDiff(a, row[2]), 1e-12);
      EXPECT_NEAR(row[3], d, 1e-12);
    }
  }
}

TEST(EquatorialToHorizontal, AgreesWithErfa) {
  const auto rows = ReadOracleTable("horizontal.csv");
  ASSERT_GT(rows.size(), 600u);
  for (const auto& row : rows) {
    double alt, az;
    // As MeridianAndZenith shows, the third argument is the declination, the fourth the hour angle
    // and the fifth the latitude.
    EquatorialToHorizontal(&alt, &az, row[1], row[0], row[2]);
    SCOPED_TRACE(testing::Message() << row[0] << " " << row[1] << " " << row[2]);
    EXPECT_NEAR(row[4], alt, 1e-12);
    // Scaled by cos(alt) so that the error is a distance on the sky; near the zenith the azimuth
    // itself is ill defined.
    EXPECT_NEAR(0, AngleDiff(az, row[3]) * std::cos(alt), 2e-8);
    EXPECT_GE(az, 0);
    EXPECT_LT(az, 2 * kPi);
  }
}

// Four centuries each way of J2000, where the terms in T^2 and T^3 add up
// to seconds; within a tenth of a millisecond of ERFA's IAU 1982 time.
TEST(GreenwichSiderealTime, AgreesWithErfaFourCenturiesEachWay) {
  const auto rows = ReadOracleTable("sidereal.csv");
  ASSERT_GT(rows.size(), 30u);
  for (const auto& row : rows) {
    const double g = GreenwichSiderealTime(row[0]);
    // remainder folds the difference into [-0.5, 0.5] turns, so 0.9999999 against 0.0000001 counts
    // as close; 1e-9 of a day is about 86 microseconds.
    EXPECT_NEAR(0, std::remainder(g - row[1], 1.0), 1e-9) << std::fixed << row[0];
    EXPECT_GE(g, 0.0);
    EXPECT_LT(g, 1.0);
  }
}

TEST(EquatorialToHorizontal, MeridianAndZenith) {
  const double phi = 50.8 * kDeg;
  double alt, az;
  // On the meridian north of the zenith: azimuth 0 and its true altitude.
  EquatorialToHorizontal(&alt, &az, 70 * kDeg, 0, phi);
  // Azimuth counts from north: 0 on the meridian north of the zenith, where alt = 90 - (70 - 50.8)
  // = 70.8 degrees.
  EXPECT_EQ(0.0, az);
  EXPECT_NEAR(90 - (70 - 50.8), alt / kDeg, 1e-9);
  EquatorialToHorizontal(&alt, &az, 20 * kDeg, 0, phi);   // south of it
  EXPECT_NEAR(180, az / kDeg, 1e-6);
  // 90 - 50.8 + 20 = 59.2 degrees.
  EXPECT_NEAR(90 - 50.8 + 20, alt / kDeg, 1e-9);
  EquatorialToHorizontal(&alt, &az, phi, 0, phi);
  EXPECT_NEAR(kPi / 2, alt, 1e-7);
}

TEST(HourAngle, GrowsWithSiderealTimeAndWestwardLongitude) {
  const JulianDay jd = 2460123.3;
  // The sidereal time comes in turns; times 2 pi gives radians.
  const double gst = 2 * kPi * GreenwichSiderealTime(jd);
  // The expectations follow H = GST - longitude - first argument: the third case gives gst - 0.2 -
  // (gst - 0.7) = 0.5.
  EXPECT_NEAR(0, HourAngle(gst, 0, jd), 1e-12);
  EXPECT_NEAR(-0.2, HourAngle(gst, 0.2, jd), 1e-12);   // west of Greenwich: earlier
  EXPECT_NEAR(0.5, HourAngle(gst - 0.7, 0.2, jd), 1e-12);
}

// The equatorial vector is the ecliptic vector turned about x by -eps.
TEST(EclipticToEquatorial, MatchesTheRotationAboutTheEquinox) {
  for (double eps : {0.0, 23.44 * kDeg, 0.5})
    for (double lambda = 0.05; lambda < 2 * kPi; lambda += 0.4)
      for (double beta : {-1.5, -0.6, 0.0, 0.3, 1.2}) {
        double a, d;
        EclipticToEquatorial(&a, &d, lambda, beta, eps);
        const Vector3 v = Unit(lambda, beta);
        // Turning about x by -eps in the sense of the test's comment: y and z mix, x stays.
        const Vector3 q{v.x, v.y * std::cos(eps) - v.z * std::sin(eps), v.y * std::sin(eps) + v.z * std::cos(eps)};
        EXPECT_LT(Separation(Unit(a, d), q), 1e-7);
        EXPECT_GE(a, 0);
        EXPECT_LT(a, 2 * kPi);
      }
  double a, d;
  // At the ecliptic pole with eps 0 the right ascension is undefined; it must come out as exactly
  // 0.
  EclipticToEquatorial(&a, &d, 1.0, kPi / 2, 0);
  EXPECT_EQ(kPi / 2, d);
  EXPECT_EQ(0.0, a);
}

TEST(RotateVector3, IsTheRotationByNodeInclinationAndArgument) {
  const double i = 0.4, node = 1.3, w = 2.2;
  for (const Vector3 v : {Vector3{1, 0, 0}, Vector3{0, 1, 0}, Vector3{0.3, -0.5, 0.8}}) {
    // Rz(node) Rx(i) Rz(w) v, built step by step.
    const Vector3 a{v.x * std::cos(w) - v.y * std::sin(w), v.x * std::sin(w) + v.y * std::cos(w), v.z};
    const Vector3 b{a.x, a.y * std::cos(i) - a.z * std::sin(i), a.y * std::sin(i) + a.z * std::cos(i)};
    const Vector3 c{b.x * std::cos(node) - b.y * std::sin(node), b.x * std::sin(node) + b.y * std::cos(node), b.z};
    const Vector3 r = RotateVector3(v.x, v.y, v.z, i, node, w);
    EXPECT_NEAR(c.x, r.x, 1e-15);
    EXPECT_NEAR(c.y, r.y, 1e-15);
    EXPECT_NEAR(c.z, r.z, 1e-15);
  }
}

TEST(SphericalCoordinates, EdgeCasesAndRoundTrip) {
  // Straight along -y: three quarters of a turn.
  EXPECT_NEAR(3 * kPi / 2, CartesianToSpherical(0, -1, 0).x, 1e-14);
  EXPECT_EQ(kPi / 2, CartesianToSpherical(0, 1, 0).x);
  EXPECT_DOUBLE_EQ(-kPi / 4, CartesianToSpherical(1, -1, 0).x);
  EXPECT_DOUBLE_EQ(3 * kPi / 4, CartesianToSpherical(-1, 1, 0).x);
  // The origin yields zero latitude and zero radius.
  const Vector3 origin = CartesianToSpherical(0, 0, 0);
  EXPECT_EQ(0.0, origin.y);
  EXPECT_EQ(0.0, origin.z);
  for (double l : {0.1, 1.7, 3.0, 4.0, 5.5})
    for (double b : {-1.2, 0.0, 0.9}) {
      const Vector3 c = SphericalToCartesian(l, b, 2.5);
      const Vector3 s = CartesianToSpherical(c.x, c.y, c.z);
      EXPECT_NEAR(0, AngleDiff(s.x, l), 1e-12);
      EXPECT_NEAR(b, s.y, 1e-12);
      EXPECT_NEAR(2.5, s.z, 1e-12);
    }
}

TEST(SkyZoneIndex, CellsAtThePolesAndBandEdges) {
  struct Case {
    double alphaDeg, deltaDeg;
    int cell;
  };
  // The largest double below 2 pi, in degrees.
  const double below360 = std::nextafter(2 * kPi, 0.0) / kDeg;
  // Cell 1 is the north cap and 428 the south one; 85 degrees itself is in the north cap, but -85
  // is cell 420 and only below it the south cap. A right ascension of 360 or 720 lands in the same
  // cell as 0.
  const Case cases[] = {
      {0, 90, 1},          {123, 90, 1},        {0, -90, 428},        {200, -90, 428},
      {0, 85, 1},          {0, 84.999, 2},      {359, 84.999, 9},     {0, -85, 420},
      {0, -85.0001, 428},  {0, 75, 2},          {0, 74.999, 10},      {0, 15, 124},
      {below360, 20, 159}, {0, 14.999, 160},    {0, -15.0001, 268},   {359.99, -15.0001, 303},
      {0, -25.0001, 304},  {0, -65.0001, 406},  {359.99, -65.0001, 419}, {0, 65, 10},
      {360, 0, 196},       {720, 0, 196},       {-10, 0, 231},        {180, 0, 214},
  };
  for (const Case& c : cases) {
    int x, y;
    EXPECT_EQ(c.cell, SkyZoneIndex(&x, &y, c.alphaDeg * kDeg, c.deltaDeg * kDeg)) << c.alphaDeg << " " << c.deltaDeg;
  }
  // The centre of a cell lies at (0, 0); east of it x is negative.
  int x, y;
  // 45 degrees on the equator falls four cells past 196, at that cell's centre.
  EXPECT_EQ(196 + 4, SkyZoneIndex(&x, &y, 45 * kDeg, 0));
  EXPECT_EQ(0, x);
  EXPECT_EQ(0, y);
  SkyZoneIndex(&x, &y, 47 * kDeg, 0);
  // int(v + 0.5) truncates toward zero, so for a negative v this is not a plain rounding; the
  // expectation copies that form.
  EXPECT_EQ(int(8600 * std::sin(-2 * kDeg) + 0.5), x);
  SkyZoneIndex(&x, &y, 45 * kDeg, 3 * kDeg);
  EXPECT_EQ(int(8600 * std::sin(3 * kDeg) + 0.5), y);
}

TEST(MeanObliquity, AtTheStandardEpochs) {
  // Newcomb's obliquity of 1900 January 0.5: 23 deg 27' 8.26" (Explanatory
  // Supplement to the Astronomical Ephemeris, 1961).
  EXPECT_NEAR(23 + 27 / 60.0 + 8.26 / 3600, MeanObliquity(2415020.0) / kDeg, 1e-6);
  // Newcomb's polynomial lies 0.04 arcseconds from the IAU 1976 value at J2000.
  EXPECT_NEAR(23.4392911, MeanObliquity(2451545.0) / kDeg, 2e-5);
}

}  // namespace
