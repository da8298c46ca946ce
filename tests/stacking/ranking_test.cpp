// The ranking of a run's frames against values worked out by hand: which
// frames the thresholds reject, every sort value, the order after each
// sort, where N1 is cut and the protocol's lines; the sharpest frame and
// the frame with the fewest pixels wherever they stand.
#include "stacking/run/ranking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "tests/imageio/picture_fixtures.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A record with what the ranking reads: the 2nd (sharpness), 6th and 7th
// measure, the pixel count and the match value.
FrameRecord Rec(double sharpness, double m6, double m7, int32_t pixels, double match = 1.0) {
  FrameRecord r = {};
  r.qualityMeasures[1] = sharpness;
  r.qualityMeasures[5] = m6;
  r.qualityMeasures[6] = m7;
  r.pixelCount = pixels;
  r.matchValue = match;
  return r;
}

std::vector<double> SortValues(std::vector<FrameRecord> records) {
  ComputeSortValues(records.data(), int32_t(records.size()));
  std::vector<double> v;
  for (const FrameRecord& r : records) v.push_back(r.sortValue);
  return v;
}

// The source frames in the order a sort left them.
std::vector<int32_t> Order(const std::vector<FrameRecord>& records) {
  std::vector<int32_t> v;
  for (const FrameRecord& r : records) v.push_back(r.sourceFrame);
  return v;
}

std::vector<FrameRecord> Numbered(std::vector<FrameRecord> records) {
  for (size_t i = 0; i < records.size(); ++i) records[i].sourceFrame = int32_t(i);
  return records;
}

// Which frames the thresholds reject. Every frame has the same sharpness
// and pixel count, so a frame kept has the sort value 1.
TEST(Ranking, TheThresholdsRejectWhatTheirRulesSay) {
  struct Case {
    const char* what;
    std::vector<double> m6, m7;
    std::vector<int> rejected;
  };
  const std::vector<double> spread = {100, 101, 102, 103, 100, 101, 102, 103};
  const Case cases[] = {
      // Mean 40, deviations +-20 once each: sigma = sqrt(800 / 4) = 14.14,
      // mean - 2 sigma = 11.7 is below half the mean, 20, which the first
      // frame reaches exactly.
      {"half the mean, reached exactly", {20, 40, 60, 40, 40}, {100, 101, 102, 103, 100}, {0}},
      {"the same on the 7th measure", {100, 101, 102, 103, 100}, {40, 40, 20, 60, 40}, {2}},
      // Mean 95, sigma = sqrt((7 x 25 + 35^2) / 7) = sqrt(200) = 14.14:
      // 95 - 28.28 = 66.72 lies above half the mean, 47.5, and above 60.
      {"two sigma below the mean", {100, 100, 100, 60, 100, 100, 100, 100}, spread, {3}},
      {"two sigma below on the 7th measure", spread, {100, 100, 100, 100, 100, 100, 100, 60}, {7}},
      // Mean 98.75, squared deviations 4273.5: sigma over R - 1 = 24.71
      // gives 49.33, below half the mean, 49.375, so 51 stays; over R it
      // would be 23.11 and 52.52, and 51 would go.
      {"sigma over R - 1", {51, 81, 84, 104, 113, 119, 119, 119}, spread, {}},
      // The mean is the threshold and every frame reaches it.
      {"all equal", {70, 70, 70, 70}, {100, 101, 102, 103}, {0, 1, 2, 3}},
      {"all equal on the 7th measure", {100, 101, 102, 103}, {5, 5, 5, 5}, {0, 1, 2, 3}},
      // A measure that is not a number makes its mean and threshold none:
      // nothing is at or below it, the other measure still judges.
      {"a 6th measure that is no number", {20, 40, kNaN, 40, 40}, {100, 100, 100, 100, 60}, {}},
      {"a 7th measure that is no number", {20, 40, 60, 40, 40}, {100, kNaN, 100, 100, 60}, {0}},
      // One frame has no spread to be judged by: it is kept.
      {"one frame", {10}, {10}, {}},
  };
  for (const Case& c : cases) {
    std::vector<FrameRecord> records;
    for (size_t i = 0; i < c.m6.size(); ++i) records.push_back(Rec(50, c.m6[i], c.m7[i], 400));
    std::vector<double> want(records.size(), 1.0);
    for (int i : c.rejected) want[size_t(i)] = 0.0;
    EXPECT_EQ(want, SortValues(records)) << c.what;
  }
}

// Eight frames: the sharpest (frame 7) is rejected by the 7th measure,
// frame 1 by the 6th, frame 4 was unreadable (match 0); frames 3 and 5 and
// frames 0 and 6 tie. S = 120 from the rejected frame 7, the fewest pixels
// 150 (frames 2 and 6).
std::vector<FrameRecord> EightFrames() {
  std::vector<FrameRecord> r = Numbered({
      Rec(30, 40, 100, 300),        // 30/120 x 150/300 = 0.125
      Rec(60, 20, 100, 300),        // 6th measure at its threshold 20: rejected
      Rec(90, 40, 100, 150),        // 90/120 x 1 = 0.75
      Rec(60, 60, 100, 300),        // 0.5 x 0.5 = 0.25
      Rec(45, 40, 100, 300, 0.0),   // unreadable: 0
      Rec(60, 40, 100, 300),        // 0.25
      Rec(30, 40, 100, 150, 0.5),   // 0.25 x 1 x 0.5 = 0.125
      Rec(120, 40, 60, 300),        // 60 <= 95 - 2 sqrt(200) = 66.72: rejected
  });
  const int32_t x[] = {161, 158, 1234, 160, 7, 162, 159, 163};
  for (size_t i = 0; i < r.size(); ++i) {
    r[i].centreX = x[i];
    r[i].centreY = int32_t(120 - i);
  }
  return r;
}

TEST(Ranking, EightFramesRankAsWorkedOut) {
  std::vector<FrameRecord> records = EightFrames();
  ComputeSortValues(records.data(), int32_t(records.size()));
  std::vector<double> values;
  for (const FrameRecord& r : records) values.push_back(r.sortValue);
  EXPECT_EQ(values, (std::vector<double>{0.125, 0.0, 0.75, 0.25, 0.0, 0.25, 0.125, 0.0}));

  // The protocol lists the frames in their own order, before the sort.
  pictures::ScratchDir dir;
  const std::string log = dir / "Protokoll.log";
  ASSERT_EQ(1, WriteProtocol(log.c_str(), records.data(), int32_t(records.size())));
  std::ifstream in(log);   // a text file: lines end as the system ends them
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ("Bild 0000: Sortvalue: 0.1250 X:  161 Y:  120\n"
            "Bild 0001: Sortvalue: 0.0000 X:  158 Y:  119\n"
            "Bild 0002: Sortvalue: 0.7500 X: 1234 Y:  118\n"
            "Bild 0003: Sortvalue: 0.2500 X:  160 Y:  117\n"
            "Bild 0004: Sortvalue: 0.0000 X:    7 Y:  116\n"
            "Bild 0005: Sortvalue: 0.2500 X:  162 Y:  115\n"
            "Bild 0006: Sortvalue: 0.1250 X:  159 Y:  114\n"
            "Bild 0007: Sortvalue: 0.0000 X:  163 Y:  113\n",
            text.str());

  // Highest first; ties and the rejected frames keep their order.
  SortBySharpness(records.data(), int32_t(records.size()));
  EXPECT_EQ(Order(records), (std::vector<int32_t>{2, 3, 5, 0, 6, 1, 4, 7}));
  // The records travel whole with their values.
  EXPECT_EQ(1234, records[0].centreX);
  EXPECT_EQ(0.75, records[0].sortValue);
  EXPECT_EQ(60, records[7].qualityMeasures[6]);

  // N1 ends after the first rejected frame, at position 5.
  const struct {
    int32_t n1, cut;
  } cuts[] = {{8, 6}, {7, 6}, {6, 6}, {5, 5}, {3, 3}, {1, 1}, {0, 0}};
  for (const auto& c : cuts) EXPECT_EQ(c.cut, CutAtRejected(records.data(), c.n1)) << c.n1;
}

// Where N1 is cut for sort values in rank order (the Part's example first).
TEST(Ranking, TheCutKeepsTheFirstFrameThatIsNotAboveZero) {
  const struct {
    std::vector<double> values;
    int32_t n1, cut;
  } cases[] = {
      {{0.9, 0.5, 0, 0}, 4, 3},
      {{0.9, 0.5, 0, 0}, 2, 2},
      {{0.9, 0.5, 0.2, 0.1}, 4, 4},
      {{0, 0, 0}, 3, 1},
      {{0, 0, 0}, 1, 1},
      {{0.9, kNaN, kNaN}, 3, 2},   // no number is not above 0
      {{0.9, -0.5, 0.1}, 3, 2},
      {{}, 0, 0},
  };
  for (const auto& c : cases) {
    std::vector<FrameRecord> records(c.values.size());
    for (size_t i = 0; i < records.size(); ++i) records[i].sortValue = c.values[i];
    EXPECT_EQ(c.cut, CutAtRejected(records.data(), c.n1)) << c.values.size() << " values, N1 " << c.n1;
  }
}

// Sharpness 2 and 150 pixels at every place, 1 and 300 elsewhere: the
// sort value is 1 at the sharpest, 0.5 at the fewest pixels and 0.25 at
// any other frame, which the spread measures all keep.
TEST(Ranking, TheSharpestFrameAndTheFewestPixelsAreFoundWhereverTheyStand) {
  constexpr int kFrames = 4;
  for (int sharpest = 0; sharpest < kFrames; ++sharpest) {
    for (int fewest = 0; fewest < kFrames; ++fewest) {
      std::vector<FrameRecord> records;
      std::vector<double> want;
      for (int i = 0; i < kFrames; ++i) {
        records.push_back(Rec(i == sharpest ? 2 : 1, 100 + i, 103 - i, i == fewest ? 150 : 300));
        want.push_back((i == sharpest ? 1.0 : 0.5) * (i == fewest ? 1.0 : 0.5));
      }
      EXPECT_EQ(want, SortValues(records)) << "sharpest " << sharpest << ", fewest pixels " << fewest;
    }
  }
}

// The fewest pixels start from the first frame's count, or from 1,000,000
// when the first frame counted none; a frame without pixels has 0.
TEST(Ranking, TheFewestPixelsStartFromTheFirstFrameOrAMillion) {
  const struct {
    const char* what;
    std::vector<int32_t> pixels;
    std::vector<double> values;
  } cases[] = {
      {"first counted none", {0, 2000000, 4000000}, {0.0, 0.5, 0.25}},
      {"first counted none, then fewer", {0, 500000, 250000}, {0.0, 0.5, 1.0}},
      {"first counted most", {4000000, 2000000, 8000000}, {0.5, 1.0, 0.25}},
  };
  for (const auto& c : cases) {
    std::vector<FrameRecord> records;
    for (size_t i = 0; i < c.pixels.size(); ++i) records.push_back(Rec(7, 100 + double(i), 102 - double(i), c.pixels[i]));
    EXPECT_EQ(c.values, SortValues(records)) << c.what;
  }
}

// Both sorts over the first `count` records only, highest first, equal keys
// in their order; keys that are not numbers go last, in their order.
TEST(Ranking, SortsOrderTheFirstCountRecordsHighestFirst) {
  const struct {
    const char* what;
    std::vector<double> keys;
    int32_t count;
    std::vector<int32_t> order;
  } cases[] = {
      {"ties", {0.5, 0.7, 0.5, 0.7, 0.1}, 5, {1, 3, 0, 2, 4}},
      {"already in order", {0.9, 0.8, 0.7}, 3, {0, 1, 2}},
      {"reversed", {0.1, 0.2, 0.3, 0.4}, 4, {3, 2, 1, 0}},
      {"all equal", {0.3, 0.3, 0.3}, 3, {0, 1, 2}},
      {"only the first three", {0.1, 0.2, 0.3, 0.9, 0.8}, 3, {2, 1, 0, 3, 4}},
      {"one", {0.1, 0.9}, 1, {0, 1}},
      {"none", {0.1, 0.9}, 0, {0, 1}},
      {"negative correlations", {-0.5, 0.2, -0.1, 0}, 4, {1, 3, 2, 0}},
      {"no numbers", {kNaN, 0.2, kNaN, 0.0, 0.6}, 5, {4, 1, 3, 0, 2}},
      {"no number below a negative one", {kNaN, -0.9, 0.1}, 3, {2, 1, 0}},
  };
  for (bool bySharpness : {true, false}) {
    for (const auto& c : cases) {
      std::vector<FrameRecord> records(c.keys.size());
      for (size_t i = 0; i < records.size(); ++i) {
        records[i].sourceFrame = int32_t(i);
        // The other key rises with the position, so a sort by the wrong one shows.
        (bySharpness ? records[i].sortValue : records[i].distortion) = c.keys[i];
        (bySharpness ? records[i].distortion : records[i].sortValue) = double(i);
      }
      if (bySharpness) {
        SortBySharpness(records.data(), c.count);
      } else {
        SortByDistortion(records.data(), c.count);
      }
      EXPECT_EQ(c.order, Order(records)) << c.what << (bySharpness ? " by sharpness" : " by distortion");
    }
  }
}

// A long run has many rejected frames, all 0: they keep their order too.
TEST(Ranking, ManyEqualKeysKeepTheirOrder) {
  constexpr int kFrames = 60;
  const double kKeys[] = {0.5, 0.25, 0.0};
  std::vector<FrameRecord> records(kFrames);
  for (int i = 0; i < kFrames; ++i) {
    records[size_t(i)].sourceFrame = i;
    records[size_t(i)].sortValue = records[size_t(i)].distortion = kKeys[(i * 7) % 3];
  }
  std::vector<int32_t> want;
  for (double key : kKeys)
    for (int i = 0; i < kFrames; ++i)
      if (kKeys[(i * 7) % 3] == key) want.push_back(i);
  std::vector<FrameRecord> byDistortion = records;
  SortBySharpness(records.data(), kFrames);
  SortByDistortion(byDistortion.data(), kFrames);
  EXPECT_EQ(want, Order(records));
  EXPECT_EQ(want, Order(byDistortion));
}

// A sharpness that is no number gives that frame no number, which then
// ranks last; one on the first frame leaves no highest sharpness to divide
// by, and every frame 0.
TEST(Ranking, ASharpnessThatIsNoNumberRanksLast) {
  std::vector<FrameRecord> records = Numbered({Rec(2, 100, 103, 300), Rec(kNaN, 101, 102, 300),
                                               Rec(4, 102, 101, 300), Rec(1, 103, 100, 300)});
  ComputeSortValues(records.data(), 4);
  EXPECT_EQ(0.5, records[0].sortValue);
  EXPECT_TRUE(std::isnan(records[1].sortValue));
  EXPECT_EQ(1.0, records[2].sortValue);
  EXPECT_EQ(0.25, records[3].sortValue);
  SortBySharpness(records.data(), 4);
  EXPECT_EQ(Order(records), (std::vector<int32_t>{2, 0, 3, 1}));
  EXPECT_EQ(4, CutAtRejected(records.data(), 4));

  EXPECT_EQ(SortValues({Rec(kNaN, 100, 103, 300), Rec(4, 101, 102, 300), Rec(1, 102, 101, 300)}),
            (std::vector<double>{0, 0, 0}));
}

}  // namespace
