/*
 * Checks frame stacking. AddShiftedFrame, and its banded form AddShiftedFrameRows, add a shifted
 * frame into a per-sample int32 sum and a per-pixel uint32 count; DivideSumByCount turns that pair
 * back into samples, optionally cut to a rectangle or reduced by 2 or 4. The Sum helper holds one
 * such pair for a test. BuildObjectMask and CompareWithReference are checked against ReferenceMask
 * and ReferenceCorrelation, which rebuild the threshold-and-opening mask and the correlation over
 * a window or that mask, and the results must match exactly.
 */
#include "imagelib/summation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "imagelib/colour_channels.h"
#include "imagelib/primitives.h"
#include "imagelib/statistics.h"
#include "stacking_fixtures.h"

namespace {

using testimg::At;
using testimg::Disc;
using testimg::Header;
using testimg::Random;
using testimg::Samples;

// An accumulator for frames of header h. sum has one entry per sample and count one per pixel,
// both starting at zero. Frame and sum share the header, and Add always passes frame number 0.
struct Sum {
  ImageHeader h;
  std::vector<int32_t> sum;
  std::vector<uint32_t> count;
  explicit Sum(const ImageHeader& hd)
      : h(hd), sum(testimg::SampleCount(hd)), count(size_t(hd.width) * hd.height) {}
  ImageResult Add(const Samples& frame, const ImageRect& window, int dx, int dy, int mode) {
    const int32_t shift[2] = {dx, dy};
    return AddShiftedFrame(&window, shift, &h, frame.data(), &h, sum.data(), count.data(), 0, 1, mode);
  }
  // Divides over the whole image in mode 0 by default; out is preset to -1 so that any unwritten
  // sample shows.
  Samples Divide(int mode = 0) {
    Samples out(testimg::SampleCount(h), -1);
    EXPECT_EQ(IMG_OK, DivideSumByCount(&h, &h, out.data(), sum.data(), count.data(), mode, nullptr));
    return out;
  }
};

ImageHeader WithFill(ImageHeader h) {
  h.fillRed = 11;
  h.fillGreen = 22;
  h.fillBlue = 33;
  return h;
}

TEST(Summation, AddTwiceThenDivideGivesTheFrameInsideTheWindow) {
  for (bool colour : {false, true}) {
    const ImageHeader h = WithFill(Header(30, 24, colour));
    Samples frame = Random(h, 1, 0, 32767);
    const int spp = colour ? 3 : 1;
    auto sample = [&](int x, int y, int c) -> int16_t& { return frame[(size_t(y) * 30 + x) * spp + c]; };
    for (int c = 0; c < spp; ++c) sample(5, 4, c) = 0;   // all zero: the fill
    if (colour) {
      // Inside the window, pixels whose blue (the first sample) adds nothing
      // but whose green or red does: they count, and keep their colour.
      sample(6, 4, 0) = 0;
      sample(10, 9, 0) = 0, sample(10, 9, 1) = 0;
      sample(23, 17, 0) = -7, sample(23, 17, 2) = 0;
      // Negative samples add nothing either, down to the most negative value.
      sample(4, 3, 0) = -32768, sample(4, 3, 1) = -1;
    }
    const ImageRect window = {4, 3, 20, 15};
    Sum s(h);
    // Adding the same frame twice gives each counted pixel sum 2v and count 2. The division then
    // returns v exactly, and this also checks that the count rises with each addition.
    ASSERT_EQ(IMG_OK, s.Add(frame, window, 0, 0, 0));
    ASSERT_EQ(IMG_OK, s.Add(frame, window, 0, 0, 0));
    const Samples out = s.Divide();
    const int16_t fill[3] = {static_cast<int16_t>(colour ? 33 : 11), 22, 11};
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 30; ++x)
        for (int c = 0; c < spp; ++c) {
          // (5, 4) has no positive sample, so its count stays 0 and it takes the fill, like the
          // pixels outside the window.
          const bool inside = x >= 4 && x < 24 && y >= 3 && y < 18 && !(x == 5 && y == 4);
          // A sample not above 0 adds nothing: 0 over the pixel's count.
          const int16_t kept = std::max<int16_t>(At(frame, h, x, y, c), 0);
          EXPECT_EQ(inside ? kept : fill[c], At(out, h, x, y, c))
              << x << "," << y << " channel " << c << " colour " << colour;
        }
  }
}

// Destination pixel (X, Y) takes frame pixel (X - dx, Y - dy), and only when both lie in the
// window. With shift (0, 9) only row Y = 10 takes anything, from row 1. Shifts of 16 and -14 move
// everything out, leaving sum and count at zero.
TEST(Summation, ShiftMovesTheFrameWithinTheWindow) {
  const ImageHeader h = Header(16, 12, true);
  const Samples frame = Random(h, 2, 1, 32767);
  const ImageRect window = {1, 1, 14, 10};
  struct Case {
    int dx, dy;
  } cases[] = {{3, -2}, {-5, 4}, {0, 9}, {16, 0}, {-14, 0}};
  for (const auto& c : cases) {
    Sum s(h);
    ASSERT_EQ(IMG_OK, s.Add(frame, window, c.dx, c.dy, 0));
    for (int Y = 0; Y < 12; ++Y)
      for (int X = 0; X < 16; ++X) {
        const int x = X - c.dx, y = Y - c.dy;
        const bool takes = X >= 1 && X < 15 && Y >= 1 && Y < 11 && x >= 1 && x < 15 && y >= 1 && y < 11;
        EXPECT_EQ(takes ? 1u : 0u, s.count[Y * 16 + X]) << c.dx << "," << c.dy << " at " << X << "," << Y;
        for (int k = 0; k < 3; ++k)
          EXPECT_EQ(takes ? At(frame, h, x, y, k) : 0, s.sum[(Y * 16 + X) * 3 + k]);
      }
  }
}

TEST(Summation, ModesCapKeepTheMaximumAndSkipEmptySamples) {
  const ImageHeader h = Header(3, 1, false);
  const ImageRect all = {0, 0, 3, 1};
  // Per pixel, from the cases: mode 0 adds positive samples and counts each one (20000 twice gives
  // 40000 over 2). Mode 1 keeps the larger sample with count 1. Mode 2 adds but caps at 32767,
  // with count 1. Mode 7 adds nothing. Samples not above 0 are skipped in every mode, as the (0,
  // 7) and (-5, 3) pixels show.
  struct Case {
    int mode;
    Samples a, b;
    std::vector<int32_t> sum;
    std::vector<uint32_t> count;
  } cases[] = {
      {0, {20000, 0, -5}, {20000, 7, 3}, {40000, 7, 3}, {2, 1, 1}},
      {1, {20000, 0, 9}, {100, 7, 3}, {20000, 7, 9}, {1, 1, 1}},
      {2, {20000, 0, 9}, {20000, 7, -3}, {32767, 7, 9}, {1, 1, 1}},
      {7, {20000, 1, 1}, {20000, 1, 1}, {0, 0, 0}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    Sum s(h);
    ASSERT_EQ(IMG_OK, s.Add(c.a, all, 0, 0, c.mode));
    ASSERT_EQ(IMG_OK, s.Add(c.b, all, 0, 0, c.mode));
    EXPECT_EQ(c.sum, s.sum) << "mode " << c.mode;
    EXPECT_EQ(c.count, s.count) << "mode " << c.mode;
    const std::vector<int32_t> before = s.sum;
    ASSERT_EQ(IMG_OK, s.Add(Samples(3, 0), all, 0, 0, c.mode));
    EXPECT_EQ(before, s.sum) << "an empty frame changes nothing, mode " << c.mode;
  }
}

TEST(Summation, SumSaturatesInsteadOfWrapping) {
  const ImageHeader h = Header(1, 1, false);
  const ImageRect all = {0, 0, 1, 1};
  Sum s(h);
  s.sum[0] = INT32_MAX - 10;
  // INT32_MAX - 10 plus 32767 would overflow; instead the sum stops at INT32_MAX while the count
  // still rises.
  ASSERT_EQ(IMG_OK, s.Add({32767}, all, 0, 0, 0));
  EXPECT_EQ(INT32_MAX, s.sum[0]);
  EXPECT_EQ(1u, s.count[0]);
}

// A shared sum is added into band by band under a lock per band: frames
// cut into bands, the bands in any order and interleaved with other frames,
// must leave the sum and count of whole additions in every mode.
TEST(Summation, BandsInAnyOrderGiveTheWholeAddition) {
  for (bool colour : {false, true})
    for (int mode : {0, 1, 2}) {
      ImageHeader h = Header(37, 29, colour);
      h.levels = 20000;
      const ImageRect window = {2, 1, 33, 26};
      const int shifts[3][2] = {{3, -2}, {-5, 4}, {0, 0}};
      std::vector<Samples> frames;
      for (uint32_t seed : {1u, 2u, 3u}) frames.push_back(Random(h, seed, -2000, 32767));
      // Sums already near their caps, so the saturation is seen too.
      Sum whole(h), banded(h);
      // Mode 0 starts 40000 below INT32_MAX, within reach of three samples of up to 32767; the
      // other modes start at 19000.
      std::fill(whole.sum.begin(), whole.sum.end(), mode == 0 ? INT32_MAX - 40000 : 19000);
      banded.sum = whole.sum;
      for (int f = 0; f < 3; ++f) ASSERT_EQ(IMG_OK, whole.Add(frames[f], window, shifts[f][0], shifts[f][1], mode));
      // Bands of 4 rows, from the bottom up, each band's frames in turn.
      for (int first = 28; first > -4; first -= 4)
        for (int f : {2, 0, 1}) {
          const int32_t shift[2] = {shifts[f][0], shifts[f][1]};
          // The row range is half-open, first to first + 4; otherwise rows 4, 8, ... would be
          // added twice and the sums would differ.
          ASSERT_EQ(IMG_OK, AddShiftedFrameRows(&window, shift, &h, frames[f].data(), &h, banded.sum.data(),
                                                banded.count.data(), 0, mode, first, first + 4));
        }
      EXPECT_TRUE(whole.sum == banded.sum) << "mode " << mode << " colour " << colour;
      EXPECT_TRUE(whole.count == banded.count) << "mode " << mode << " colour " << colour;
    }
}

TEST(Summation, BadArgumentsAreRefused) {
  const ImageHeader h = Header(8, 6, false), other = Header(8, 7, false), colour = Header(8, 6, true);
  Samples frame = Random(h, 3);
  std::vector<int32_t> sum(48);
  std::vector<uint32_t> count(48);
  const int32_t shift[2] = {0, 0};
  // outside ends at x = 2 + 7 = 9, past the 8-wide frame.
  const ImageRect all = {0, 0, 8, 6}, outside = {2, 2, 7, 1};
  auto add = [&](const ImageRect* w, const ImageHeader* f, const ImageHeader* s, int32_t* sp, uint32_t* cp, int n) {
    return AddShiftedFrame(w, shift, f, frame.data(), s, sp, cp, n, 1, 0);
  };
  Samples out(48);
  struct Case {
    const char* what;
    std::function<ImageResult()> call;
    ImageResult expected;
  } cases[] = {
      {"negative frame number", [&] { return add(&all, &h, &h, sum.data(), count.data(), -1); }, IMG_BAD_PARAMETER},
      {"null sum", [&] { return add(&all, &h, &h, nullptr, count.data(), 0); }, IMG_NULL_ARRAY},
      {"null counts", [&] { return add(&all, &h, &h, sum.data(), nullptr, 0); }, IMG_NULL_ARRAY},
      {"null frame", [&] { return AddShiftedFrame(&all, shift, &h, nullptr, &h, sum.data(), count.data(), 0, 1, 0); },
       IMG_NULL_ARRAY},
      {"window outside", [&] { return add(&outside, &h, &h, sum.data(), count.data(), 0); }, IMG_BAD_RECT},
      {"null window", [&] { return add(nullptr, &h, &h, sum.data(), count.data(), 0); }, IMG_BAD_RECT},
      {"sizes differ", [&] { return add(&all, &h, &other, sum.data(), count.data(), 0); }, IMG_BAD_PARAMETER},
      {"kinds differ", [&] { return add(&all, &h, &colour, sum.data(), count.data(), 0); }, IMG_BAD_PARAMETER},
      {"divide: null counts",
       [&] { return DivideSumByCount(&h, &h, out.data(), sum.data(), nullptr, 0, nullptr); }, IMG_NULL_ARRAY},
      {"divide: mode 1 without rect",
       [&] { return DivideSumByCount(&h, &h, out.data(), sum.data(), count.data(), 1, nullptr); }, IMG_BAD_RECT},
      {"divide: rect outside",
       [&] { return DivideSumByCount(&h, &h, out.data(), sum.data(), count.data(), 1, &outside); }, IMG_BAD_RECT},
      {"divide: destination too small",
       [&] { return DivideSumByCount(&h, &other, out.data(), sum.data(), count.data(), 0, nullptr); },
       IMG_BAD_PARAMETER},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, c.call()) << c.what;
  // After all the refused calls, sum and out are still all zero, so no case writes anything before
  // failing.
  EXPECT_EQ(std::vector<int32_t>(48), sum);
  EXPECT_EQ(Samples(48), out);
}

TEST(Summation, DivideCutsAndReduces) {
  // Grey 8 x 4: pixel (x, y) counted (x + y) % 3 times with sum 30 per count.
  const ImageHeader h = WithFill(Header(8, 4, false));
  std::vector<int32_t> sum(32);
  std::vector<uint32_t> count(32);
  for (int i = 0; i < 32; ++i) {
    count[i] = (i % 8 + i / 8) % 3;
    sum[i] = 30 * static_cast<int32_t>(count[i]) + i % 8;   // sum / count = 30 + x / count
  }
  // The truncated mean of a counted pixel, or -1 for a pixel never counted. Pixel (4, 1) has count
  // (4 + 1) % 3 = 2 and sum 64, so its value is 32.
  auto value = [&](int x, int y) { return count[y * 8 + x] ? sum[y * 8 + x] / int32_t(count[y * 8 + x]) : -1; };

  ImageHeader cut = h;
  cut.width = 3;
  cut.height = 2;
  // Mode 1 copies the 3 x 2 rectangle at (4, 1) into a destination header of exactly that size;
  // uncounted pixels take the grey fill, fillRed 11.
  const ImageRect r = {4, 1, 3, 2};
  Samples out(6, -9);
  ASSERT_EQ(IMG_OK, DivideSumByCount(&h, &cut, out.data(), sum.data(), count.data(), 1, &r));
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 3; ++i) {
      const int v = value(4 + i, 1 + j);
      EXPECT_EQ(v < 0 ? 11 : v, out[j * 3 + i]) << "cut " << i << "," << j;
    }

  for (int f : {2, 4}) {
    ImageHeader small = h;
    small.width = 8 / f;
    small.height = 4 / f;
    Samples reduced(size_t(small.width) * small.height, -9);
    // Mode 2 halves each side and mode 3 quarters it. An output pixel is the truncated mean of its
    // block's per-pixel means, skipping uncounted pixels, or the fill if the block has none. The 2
    // x 2 block at the origin has one uncounted pixel and values 31, 30 and 61 / 2 = 30, giving 91
    // / 3 = 30.
    ASSERT_EQ(IMG_OK, DivideSumByCount(&h, &small, reduced.data(), sum.data(), count.data(), f == 2 ? 2 : 3, nullptr));
    for (int j = 0; j < small.height; ++j)
      for (int i = 0; i < small.width; ++i) {
        int total = 0, used = 0;
        for (int by = 0; by < f; ++by)
          for (int bx = 0; bx < f; ++bx)
            if (value(i * f + bx, j * f + by) >= 0) {
              total += value(i * f + bx, j * f + by);
              ++used;
            }
        EXPECT_EQ(used ? total / used : 11, reduced[j * small.width + i]) << "by " << f << " at " << i << "," << j;
      }
  }
}

TEST(Summation, ObjectMaskOpensAndBoxesTheObject) {
  // A bright square [45, 75] x [35, 65] and a lone hot pixel on a grey sky.
  const ImageHeader h = Header(120, 100, false);
  Samples img(120 * 100, 1000);
  for (int y = 35; y <= 65; ++y)
    for (int x = 45; x <= 75; ++x) img[y * 120 + x] = 20000;
  img[30 * 120 + 30] = 30000;
  double rangeBits = -1, spread = -1;
  uint8_t* mask = nullptr;
  ImageRect box;
  // Fraction 0.2 sets the threshold a fifth of the way from the peak level to the white point, as
  // ReferenceMask computes it.
  ASSERT_EQ(IMG_OK, BuildObjectMask(&rangeBits, &spread, &mask, &box, img.data(), &h, 0.2));
  ASSERT_NE(nullptr, mask);
  // One erosion and four dilations by 3 x 3 squares widen it by 3 a side.
  EXPECT_EQ(42, box.x);
  EXPECT_EQ(32, box.y);
  // Widths are last set column minus first, 78 - 42 = 36, not the pixel count of 37.
  EXPECT_EQ(36, box.w);
  EXPECT_EQ(36, box.h);
  EXPECT_EQ(0, mask[30 * 120 + 30]) << "the hot pixel is opened away";
  EXPECT_EQ(127, mask[32 * 120 + 42]);
  // (42, 31) is one row outside the box, so it stays clear while the box corner at (42, 32) is
  // set.
  EXPECT_EQ(0, mask[31 * 120 + 42]);
  EXPECT_GT(spread, 0.0);
  EXPECT_GT(rangeBits, 1.0);
  FreeMem(&mask);

  const Samples dark(testimg::SampleCount(h), 500);
  ASSERT_EQ(IMG_OK, BuildObjectMask(&rangeBits, &spread, &mask, &box, dark.data(), &h, 0.2));
  // With nothing above the threshold, the box has negative width and height rather than zero.
  EXPECT_LT(box.w, 0);
  EXPECT_LT(box.h, 0);
  for (int i = 0; i < 120 * 100; ++i) ASSERT_EQ(0, mask[i]);
  FreeMem(&mask);

  const ImageHeader tiny = Header(39, 60, false);
  const Samples t(39 * 60, 100);
  // A 39-wide image leaves no inner part once 20 pixels are dropped on each side (39 - 40 = -1).
  // The call fails with IMG_NULL_ARRAY and keeps mask null.
  EXPECT_EQ(IMG_NULL_ARRAY, BuildObjectMask(&rangeBits, &spread, &mask, &box, t.data(), &tiny, 0.2));
  EXPECT_EQ(nullptr, mask);
}

// The object mask as described: threshold, then one erosion and four
// dilations pass by pass over a copy, then the bounding box.
std::vector<uint8_t> ReferenceMask(const Samples& img, const ImageHeader& h, double fraction, ImageRect* box) {
  const int W = h.width, H = h.height, spp = SamplesPerPixel(&h);
  // The histogram, and so the threshold, comes only from the inner part, 20 pixels in from every
  // edge.
  std::vector<uint32_t> hist(h.levels);
  const ImageRect inner = {20, 20, W - 40, H - 40};
  ComputeRegionHistogram(&inner, &h, img.data(), hist.data());
  LevelsRecord lv;
  AnalyseLevels(hist.data(), h.levels, 1, 0, 0, &lv);
  // The peak level plus fraction of the way to the white point, rounded half up; only values
  // strictly above it are set.
  const double t = std::floor(lv.peakLevel + (lv.whitePoint - lv.peakLevel) * fraction + 0.5);
  std::vector<uint8_t> m(size_t(W) * H, 0);
  for (int y = 20; y < H - 20; ++y)
    for (int x = 20; x < W - 20; ++x) {
      const int16_t* p = &img[(size_t(y) * W + x) * spp];
      // Colour is reduced to luminance with weights 0.114, 0.587 and 0.299 on samples stored blue,
      // green, red, rounded half up.
      const int v = spp == 3 ? static_cast<int>(0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2] + 0.5) : p[0];
      if (v > t) m[y * W + x] = 127;
    }
  // Pass 0 erodes, with every 0 pixel clearing its 3 x 3 neighbourhood; passes 1 to 4 dilate, with
  // every 127 pixel setting its neighbourhood. Each pass reads m and writes a copy, so it never
  // sees its own changes. Centres run from 21 to size - 22, so writes stay inside the thresholded
  // part.
  for (int pass = 0; pass < 5; ++pass) {
    std::vector<uint8_t> copy = m;
    for (int y = 21; y < H - 21; ++y)
      for (int x = 21; x < W - 21; ++x) {
        const bool hit = pass == 0 ? m[y * W + x] == 0 : m[y * W + x] == 127;
        if (!hit) continue;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) copy[(y + dy) * W + x + dx] = pass == 0 ? 0 : 127;
      }
    m = copy;
  }
  // With no set pixel, x0 stays W and x1 stays 0, giving width -W: the negative box that the
  // dark-image test expects.
  int x0 = W, x1 = 0, y0 = H, y1 = 0;
  for (int y = 20; y < H - 20; ++y)
    for (int x = 20; x < W - 20; ++x)
      if (m[y * W + x] == 127) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  *box = {x0, y0, x1 - x0, y1 - y0};
  return m;
}

TEST(Summation, ObjectMaskMatchesTheDescribedOpening) {
  for (bool colour : {false, true})
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
      const ImageHeader h = Header(97, 83, colour);
      Samples img = testimg::Texture(h, seed, 4);
      // Seeds 4 and 5 add a disc on a noisy sky; seeds 1 to 3 use the texture alone.
      if (seed > 3) {
        // A disc on a noisy sky, whose brightest samples lie around the
        // threshold: stretches of sky must be looked at as closely as the disc.
        const Samples sky = Random(h, seed, 0, seed == 4 ? 9000 : 14000);
        // Inside the disc, a third of the texture lifted by 18000.
        for (size_t i = 0; i < img.size(); ++i) img[i] = static_cast<int16_t>(img[i] / 3 + 18000);
        const Samples disc = Disc(h, 45, 40, 24, 1);
        for (size_t i = 0; i < img.size(); ++i)
          if (disc[i] == 0) img[i] = sky[i];
      }
      // Salt: lone bright pixels the erosion must take away again.
      for (size_t i = 0; i < img.size(); i += 97) img[i] = 32767;
      ImageRect expectedBox;
      const std::vector<uint8_t> expected = ReferenceMask(img, h, 0.3, &expectedBox);
      double rangeBits, spread;
      uint8_t* mask = nullptr;
      ImageRect box;
      ASSERT_EQ(IMG_OK, BuildObjectMask(&rangeBits, &spread, &mask, &box, img.data(), &h, 0.3));
      // Mask and box must match the reference exactly, pixel for pixel.
      EXPECT_EQ(expected, std::vector<uint8_t>(mask, mask + 97 * 83)) << "seed " << seed << " colour " << colour;
      EXPECT_EQ(expectedBox.x, box.x);
      EXPECT_EQ(expectedBox.y, box.y);
      EXPECT_EQ(expectedBox.w, box.w);
      EXPECT_EQ(expectedBox.h, box.h);
      FreeMem(&mask);
    }
}

// The correlation as described: both grey planes whole, the frame's
// smoothed whole, the pairs over the window or the object mask, every sum in
// row order.
double ReferenceCorrelation(const Samples& frame, const Samples& ref, const ImageHeader& h, int smooth, int dx, int dy,
                            const ImageRect* window) {
  const int W = h.width, H = h.height;
  ImageHeader grey = h;
  grey.colourType = 0;
  Samples a(size_t(W) * H), b(a.size());
  // Colour is compared by luminance; grey planes are used as they are.
  if (h.colourType == kColourRgb) {
    RgbToLuminance(frame.data(), &h, a.data());
    RgbToLuminance(ref.data(), &h, b.data());
  } else {
    a = frame;
    b = ref;
  }
  // A shift beyond half the width or height gives 0 at once. With width 100, dx = 51 exceeds 50,
  // while 48 against 97 / 2 = 48 does not.
  if (std::abs(dx) > W / 2 || std::abs(dy) > H / 2) return 0.0;
  const ImageRect all = {0, 0, W, H};
  // Only the frame is smoothed, in place over the whole image.
  if (smooth == 1) SmoothRect(a.data(), a.data(), &grey, &all, 11);
  uint8_t* mask = nullptr;
  int x0, x1, y0, y1;
  if (window) {
    x0 = window->x, x1 = window->x + window->w, y0 = window->y, y1 = window->y + window->h;
  } else {
    double rangeBits, spread;
    ImageRect box;
    // Without a window, the mask is built from the frame's grey plane, after any smoothing. Pairs
    // are then kept only where both ends lie in the inner part and the frame end is in the mask.
    EXPECT_EQ(IMG_OK, BuildObjectMask(&rangeBits, &spread, &mask, &box, a.data(), &grey, 0.2));
    x0 = 20, x1 = W - 20, y0 = 20, y1 = H - 20;
  }
  std::vector<std::pair<int, int>> pairs;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const int px = x + dx, py = y + dy;
      // Pairs whose shifted end leaves the image are dropped, not clamped.
      if (px < 0 || px >= W || py < 0 || py >= H) continue;
      if (!window && (px < 20 || px >= W - 20 || py < 20 || py >= H - 20)) continue;
      if (mask && !mask[y * W + x]) continue;
      pairs.emplace_back(a[size_t(y) * W + x], b[size_t(py) * W + px]);
    }
  FreeMem(&mask);
  // No pairs at all, as with a window shifted entirely off the image, gives 0.
  if (pairs.empty()) return 0.0;
  // Means come from exact integer sums. Variances and covariance are population sums over n, taken
  // in row order, which CompareWithReference must follow for exact equality.
  long long sa = 0, sb = 0;
  for (const auto& p : pairs) sa += p.first, sb += p.second;
  const double n = static_cast<double>(pairs.size()), ma = sa / n, mb = sb / n;
  double va = 0, vb = 0, cov = 0;
  for (const auto& p : pairs) {
    va += (p.first - ma) * (p.first - ma);
    vb += (p.second - mb) * (p.second - mb);
    cov += (p.first - ma) * (p.second - mb);
  }
  va /= n;
  vb /= n;
  cov /= n;
  // Pearson correlation; a side with zero variance gives 0 instead of a division by zero.
  return va * vb > 0.0 ? cov / std::sqrt(va * vb) : 0.0;
}

TEST(Summation, CompareWithReferenceMatchesTheDescribedSums) {
  for (bool colour : {false, true}) {
    const ImageHeader h = Header(97, 83, colour);
    const Samples ref = testimg::Texture(h, 6);
    Samples frame = Disc(h, 50, 40, 25, 20000, 900);
    const Samples noise = Random(h, 8, -32768, 32767);
    // A disc at half strength plus a third of full-range noise.
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<int16_t>(frame[i] / 2 + noise[i] / 3);
    const ImageRect inside = {25, 20, 47, 41}, edge = {0, 0, 40, 83}, all = {0, 0, 97, 83};
    // No window means the object mask is used. The windows run from one in the middle, to one
    // touching the left edge, to the whole image.
    for (const ImageRect* window : {static_cast<const ImageRect*>(nullptr), &inside, &edge, &all})
      for (int smooth : {0, 1})
        for (const auto& d : {std::pair<int, int>{0, 0}, {4, -3}, {-30, 12}, {48, 0}}) {
          const int32_t shift[2] = {d.first, d.second};
          double corr = -5;
          ASSERT_EQ(IMG_OK, CompareWithReference(&corr, frame.data(), ref.data(), &h, smooth, shift, window));
          // Compared with EXPECT_EQ, not a tolerance, so the sums must be taken in the same order.
          EXPECT_EQ(ReferenceCorrelation(frame, ref, h, smooth, d.first, d.second, window), corr)
              << "colour " << colour << " smooth " << smooth << " shift " << d.first << "," << d.second
              << " window " << (window ? window->w : 0);
        }
  }
}

TEST(Summation, CompareWithReferenceFindsTheMatchingShift) {
  for (bool colour : {false, true}) {
    const ImageHeader h = Header(100, 80, colour);
    const Samples ref = testimg::Texture(h, 4);
    Samples frame(ref.size());
    const int32_t moved[2] = {3, -2};
    ShiftImage(frame.data(), ref.data(), &h, moved);   // frame(x, y) = ref(x + 3, y - 2)
    const ImageRect window = {30, 25, 40, 30};
    // Correlating frame at shift (3, -2) pairs frame(x, y) with ref(x + 3, y - 2), the same
    // sample, giving 1. Shifts of 51 across 100 and -41 across 80 exceed half the size and give 0.
    struct Case {
      const Samples* frame;
      int dx, dy;
      const ImageRect* window;
      double expected;
    } cases[] = {
        {&ref, 0, 0, &window, 1.0},  {&frame, 3, -2, &window, 1.0}, {&frame, 3, -2, nullptr, 1.0},
        {&frame, 51, 0, &window, 0.0}, {&frame, 0, -41, nullptr, 0.0},
    };
    for (const auto& c : cases) {
      double corr = -5;
      const int32_t shift[2] = {c.dx, c.dy};
      ASSERT_EQ(IMG_OK, CompareWithReference(&corr, c.frame->data(), ref.data(), &h, 0, shift, c.window));
      EXPECT_NEAR(c.expected, corr, 1e-12) << c.dx << "," << c.dy << " colour " << colour;
    }
    double corr = -5;
    const int32_t none[2] = {0, 0};
    ASSERT_EQ(IMG_OK, CompareWithReference(&corr, frame.data(), ref.data(), &h, 1, none, &window));
    EXPECT_LT(corr, 0.9) << "the wrong shift correlates poorly";
    const Samples flat(ref.size(), 4000);
    ASSERT_EQ(IMG_OK, CompareWithReference(&corr, flat.data(), flat.data(), &h, 1, none, &window));
    EXPECT_EQ(0.0, corr);
    corr = -5;
    EXPECT_EQ(IMG_NULL_ARRAY, CompareWithReference(&corr, nullptr, ref.data(), &h, 0, none, nullptr));
    EXPECT_EQ(-5, corr) << "a missing picture leaves the correlation alone";
    const ImageRect outside = {90, 0, 20, 5};
    // A window past the right edge (90 + 20 > 100) is refused with IMG_BAD_RECT and sets corr to
    // 0, unlike the null-picture case.
    EXPECT_EQ(IMG_BAD_RECT, CompareWithReference(&corr, ref.data(), ref.data(), &h, 0, none, &outside));
    EXPECT_EQ(0.0, corr);
    // Too small for the object mask's inner part: the mask fails.
    const ImageHeader small = Header(30, 30, colour);
    const Samples tiny = testimg::Texture(small, 5);
    corr = -5;
    // Without a window, a 30 x 30 picture fails in the mask; the failure is reported as
    // IMG_NO_MEMORY and corr is set to 0.
    EXPECT_EQ(IMG_NO_MEMORY, CompareWithReference(&corr, tiny.data(), tiny.data(), &small, 0, none, nullptr));
    EXPECT_EQ(0.0, corr);
  }
}

}  // namespace
