#include "astro/moist_air.h"
#include "tests/scratch_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Buck's formulas (1981, 1996), independent of the program's polynomials.
double Buck(double t) {
  return t < 0 ? 611.15 * std::exp((23.036 - t / 333.7) * (t / (279.82 + t)))
               : 611.21 * std::exp((18.678 - t / 234.5) * (t / (257.14 + t)));
}

TEST(MoistAir, SaturationPressureFollowsBuck) {
  for (double t = -20; t <= 100; t += 0.25) EXPECT_NEAR(1, SaturationVapourPressure(t) / Buck(t), 0.005) << t;
  // Below 0 over ice (the table below); the two sides of 0 meet.
  EXPECT_NEAR(SaturationVapourPressure(0), SaturationVapourPressure(-0.001), 0.2);
  EXPECT_EQ(kMoistAirOutOfRange, SaturationVapourPressure(-20.01));
  EXPECT_EQ(kMoistAirOutOfRange, SaturationVapourPressure(100.5));
}

// Published saturation pressures: CRC Handbook of Chemistry and Physics,
// "Vapor pressure of water from 0 to 370 degC" (from the IAPWS-95
// formulation) and "Vapor pressure of ice", in Pa.
TEST(MoistAir, SaturationPressureMatchesPublishedTables) {
  const struct {
    double t, pascal;
  } kTable[] = {
      {-20, 103.26}, {-10, 259.90}, {0, 611.29},  {10, 1228.2},  {20, 2339.2},  {30, 4246.7},  {40, 7384.4},
      {50, 12352},   {60, 19946},   {70, 31201},  {80, 47414},   {90, 70182},   {100, 101420},
  };
  for (const auto& row : kTable) EXPECT_NEAR(1, SaturationVapourPressure(row.t) / row.pascal, 0.005) << row.t;
}

TEST(MoistAir, DewPointOfSaturatedAirIsItsTemperature) {
  for (double t = -19; t <= 99; t += 0.5) EXPECT_NEAR(t, DewPoint(SaturationVapourPressure(t)), 0.02) << t;
  // 611 Pa is the saturation pressure at 0 degrees (611.29 Pa, table above).
  EXPECT_NEAR(0, DewPoint(611), 0.05);
  EXPECT_EQ(kMoistAirOutOfRange, DewPoint(102.9));
  EXPECT_EQ(kMoistAirOutOfRange, DewPoint(101300.5));
  EXPECT_EQ(kMoistAirOutOfRange, DewPoint(kMoistAirOutOfRange));
  // Half saturated air at 20 degrees: its dew point lies near 9.3 degrees.
  EXPECT_NEAR(9.3, DewPointFromRelativeHumidity(20, 0.5), 0.1);
  EXPECT_EQ(kMoistAirOutOfRange, DewPointFromRelativeHumidity(150, 0.5));
}

TEST(MoistAir, HumidityAsFractionOrPercentage) {
  EXPECT_EQ(VapourPressureFromHumidity(20, 0.5), VapourPressureFromHumidity(20, 50));
  EXPECT_DOUBLE_EQ(SaturationVapourPressure(20) * 0.5, VapourPressureFromHumidity(20, 0.5));
  EXPECT_EQ(kMoistAirOutOfRange, VapourPressureFromHumidity(20, -0.1));
  EXPECT_EQ(kMoistAirOutOfRange, VapourPressureFromHumidity(20, 101));
  EXPECT_EQ(kMoistAirOutOfRange, VapourPressureFromHumidity(-25, 0.5));
}

TEST(MoistAir, RelativeHumidityAndItsStatus) {
  double rh = -5;
  EXPECT_EQ(0, RelativeFromAbsoluteHumidity(&rh, 20, SaturationVapourPressure(20) * 0.4));
  EXPECT_NEAR(0.4, rh, 1e-12);
  EXPECT_EQ(1, RelativeFromAbsoluteHumidity(&rh, 20, SaturationVapourPressure(20)));
  EXPECT_EQ(1.0, rh);
  EXPECT_EQ(2, RelativeFromAbsoluteHumidity(&rh, 20, SaturationVapourPressure(20) * 1.2));
  EXPECT_EQ(1.0, rh);
  EXPECT_EQ(4, RelativeFromAbsoluteHumidity(&rh, -5, SaturationVapourPressure(-5) * 1.2));
  rh = -5;
  EXPECT_EQ(-1004, RelativeFromAbsoluteHumidity(&rh, 120, 1000));
  EXPECT_EQ(-5.0, rh);
}

TEST(MoistAir, Psychrometer) {
  for (double t : {-10.0, 0.0, 15.0, 30.0}) EXPECT_NEAR(1.0, PsychrometerHumidity(101325, t, t), 1e-12) << t;
  // A wet bulb 5 degrees below a dry bulb of 20 at sea level: about 59 %.
  EXPECT_NEAR(0.59, PsychrometerHumidity(101325, 20, 15), 0.02);
  EXPECT_LT(PsychrometerHumidity(101325, 25, 10), PsychrometerHumidity(101325, 25, 20));
  EXPECT_EQ(1.0, PsychrometerHumidity(101325, 15, 16));   // capped
}

TEST(MoistAir, PolynomialAndDensityRatio) {
  const double c[4] = {1, -2, 0.5, 3};
  EXPECT_DOUBLE_EQ(1 - 2 * 1.5 + 0.5 * 2.25 + 3 * 3.375, PsychroHelper(1.5, 3, c));
  EXPECT_EQ(1.0, PsychroHelper(7, 0, c));
  // Saturation specific humidity over the density of the air at 1013 hPa:
  // 0.622 e / (p - 0.378 e) with e = 23.39 hPa at 20 degrees and 6.113 hPa
  // at 0 (table above), over 1.204 and 1.292 kg/m3 (the density of dry air).
  EXPECT_NEAR(0.622 * 23.39 / (1013 - 0.378 * 23.39) / 1.204, SaturationHumidityPerDensity(20), 1e-4);
  EXPECT_NEAR(0.622 * 6.113 / (1013 - 0.378 * 6.113) / 1.292, SaturationHumidityPerDensity(0), 3e-5);
}

class HumidityTable : public ::testing::Test {
 protected:
  void SetUp() override {
    here_ = fs::current_path();
    expected_ = Read(here_ / "astro_data" / "feuchtetab.dat");
    dir_ = ScratchName(std::string("tyv_feuchte_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(here_);
    fs::remove_all(dir_);
  }
  static std::string Read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  // The table written, with Windows' line ends taken as plain ones.
  std::string WrittenTable() const {
    const std::string written = Read(dir_ / "feuchtetab.dat");
    std::string lf;
    for (size_t i = 0; i < written.size(); ++i)
      if (!(written[i] == '\r' && i + 1 < written.size() && written[i + 1] == '\n')) lf += written[i];
    return lf;
  }
  // What the folder holds: the table and no temporary file ("<name>.part").
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path here_, dir_;
  std::string expected_;
};

// A copy check: byte for byte against the table the script
// oracles/humidity_table.py writes from the same formulas (with either line
// ending); the script checks its entries against the Magnus formula.
TEST_F(HumidityTable, MatchesTheScriptsCopyOfItsFormulas) {
  ASSERT_EQ(228, std::count(expected_.begin(), expected_.end(), '\n'));
  ASSERT_EQ(1, WriteHumidityTable());
  EXPECT_EQ(expected_, WrittenTable());
}

TEST_F(HumidityTable, UnwritableNameFailsAndLeavesNothingBehind) {
  // A folder that is not empty stands where the table should go.
  fs::create_directories(dir_ / "feuchtetab.dat");
  std::ofstream((dir_ / "feuchtetab.dat" / "inside").string()) << "x";
  EXPECT_EQ(0, WriteHumidityTable());
  EXPECT_TRUE(fs::is_directory(dir_ / "feuchtetab.dat"));
  EXPECT_EQ(std::vector<std::string>{"feuchtetab.dat"}, Names());
}

TEST_F(HumidityTable, ReplacesAnOldTable) {
  std::ofstream(dir_ / "feuchtetab.dat") << "old";
  ASSERT_EQ(1, WriteHumidityTable());
  EXPECT_EQ(expected_, WrittenTable());
  EXPECT_EQ(std::vector<std::string>{"feuchtetab.dat"}, Names());
}

}  // namespace
