/*
 * Checks the 4 x 4 matrix helpers and the image resampler built on them. The matrix tests fix the
 * conventions: vectors are rows multiplied from the left, MultiplyMatrix(out, a, b) yields B x A,
 * and BuildRotationScaleMatrix feeds MapOutputPixel, which turns a destination pixel into a source
 * position and reports whether it lies inside the source's margin. The resample tests compare
 * ResampleImage sample for sample with ResampleReference, a per-pixel rebuild of each of the five
 * modes. Further cases have results known outright: the identity, a quarter turn, flat pictures,
 * and rejected arguments that must write nothing.
 */
#include "imagelib/resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <utility>

#include "imagelib/matrix.h"
#include "random_image.h"

namespace {

using testimg::At;
using testimg::Header;
using testimg::Random;
using testimg::SampleCount;
using testimg::Samples;

constexpr double kPi = 3.14159265358979323846;

// Owns one 4 x 4 matrix for a test's lifetime and frees it on scope exit. A constructor cannot use
// ASSERT_*, which needs a void function, so a failed allocation is only recorded with EXPECT_EQ.
class Matrix4 {
 public:
  Matrix4() { EXPECT_EQ(1, AllocMatrix(&m_, 4)); }
  ~Matrix4() { FreeMatrix(&m_); }
  double** get() { return m_; }

 private:
  double** m_ = nullptr;
};

TEST(Matrices, AllocateZeroedAndFreeWithSwappedRows) {
  double** m = nullptr;
  // Returns 1 on success, and every one of the 25 elements must start at zero.
  ASSERT_EQ(1, AllocMatrix(&m, 5));
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) EXPECT_EQ(0.0, m[i][j]);
  std::swap(m[0], m[4]);   // a solver may pivot by swapping rows
  FreeMatrix(&m);
  // FreeMatrix must free the rows whatever order the pointers were swapped into, then null the
  // caller's pointer; the second call below must cope with that null.
  EXPECT_EQ(nullptr, m);
  FreeMatrix(&m);
  // A size of zero is refused with 0 and leaves the pointer null.
  EXPECT_EQ(0, AllocMatrix(&m, 0));
  EXPECT_EQ(nullptr, m);
}

TEST(Matrices, ProductsTakeVectorsAsRows) {
  Matrix4 a, b, out, copy;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      // a[i][j] = i + 2j, so a[1][0] = 1 and a[0][1] = 2.
      a.get()[i][j] = i + 2 * j;
      b.get()[i][j] = (i == j) + (j == i + 1) * 3;   // not commuting with a
    }
  // b is the identity plus 3 just above the diagonal. The expected sums b[i][k] * a[k][j] make the
  // result B x A, not A x B; since b does not commute with a, the two orders differ here.
  MultiplyMatrix(out.get(), a.get(), b.get(), 4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double expected = 0;
      for (int k = 0; k < 4; ++k) expected += b.get()[i][k] * a.get()[k][j];
      EXPECT_EQ(expected, out.get()[i][j]) << "B x A at " << i << "," << j;
    }
  CopyMatrix(copy.get(), out.get(), 4);
  EXPECT_EQ(out.get()[3][2], copy.get()[3][2]);

  double v[4] = {1, -2, 0.5, 3}, r[4], n[4];
  // Both functions take v as a row: r[j] = sum over i of v[i] * a[i][j]. For j = 0, where a[i][0]
  // = i, that is 1*0 - 2*1 + 0.5*2 + 3*3 = 8.
  TransformVector4(r, a.get(), v);
  MultiplyMatrixVector(n, a.get(), v, 4);
  for (int j = 0; j < 4; ++j) {
    double expected = 0;
    for (int i = 0; i < 4; ++i) expected += v[i] * a.get()[i][j];
    EXPECT_EQ(expected, r[j]);
    EXPECT_EQ(expected, n[j]);
  }
  TransformVector4(v, a.get(), v);   // in place
  // With output and input the same array, every component of v must be read before any is
  // overwritten, or later columns would use new values.
  for (int j = 0; j < 4; ++j) EXPECT_EQ(r[j], v[j]);

  double v3[3] = {2, 0, -1}, r3[3];
  // TransformVector3 uses only the top-left 3 x 3 block; with v3 = (2, 0, -1) each result is twice
  // row 0 minus row 2.
  TransformVector3(r3, a.get(), v3);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(2 * a.get()[0][j] - a.get()[2][j], r3[j]);
}

TEST(Matrices, RotationScaleMatrix) {
  Matrix4 m;
  const double a = 0.3;
  // Arguments are the angle, the scale and the source's x and y pixel scales. Only the first
  // column of the rotation is stretched, by k = xScale / yScale, about 1.024, and the scale sits
  // alone in the bottom-right corner.
  ASSERT_EQ(IMG_OK, BuildRotationScaleMatrix(m.get(), a, 1.5, 8.4, 8.2));
  const double k = 8.4 / 8.2;
  const double expected[4][4] = {{k * std::cos(a), std::sin(a), 0, 0},
                                 {-k * std::sin(a), std::cos(a), 0, 0},
                                 {0, 0, 0, 1},
                                 {0, 0, 0, 1.5}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_DOUBLE_EQ(expected[i][j], m.get()[i][j]) << i << "," << j;

  struct Case {
    double scale, xs, ys;
  } bad[] = {{0, 1, 1}, {-1, 1, 1}, {NAN, 1, 1}, {1, 0, 1}, {1, 1, 0}};
  // A NaN scale must be refused too, so the check cannot be a plain scale <= 0 test, which NaN
  // passes because every comparison with NaN is false.
  for (const auto& c : bad) EXPECT_EQ(IMG_BAD_PARAMETER, BuildRotationScaleMatrix(m.get(), 0, c.scale, c.xs, c.ys));
  EXPECT_EQ(IMG_NULL_ARRAY, BuildRotationScaleMatrix(nullptr, 0, 1, 1, 1));
}

TEST(Matrices, MapOutputPixel) {
  Matrix4 m;
  // Angle 0, scale 2 and square pixels: offsets from the centre are halved on the way to the
  // source.
  ASSERT_EQ(IMG_OK, BuildRotationScaleMatrix(m.get(), 0, 2.0, 1, 1));
  double sx = -1, sy = -1;
  // Output (30, 10) of 40 x 20 is 10 right of and 0 above the centre; halved
  // by the scale, 5 right of the centre of a 16 x 12 source.
  EXPECT_EQ(1, MapOutputPixel(&sx, &sy, 30, 10, 0, m.get(), 40, 20, 16, 12, 2.0));
  EXPECT_EQ(13.0, sx);
  EXPECT_EQ(6.0, sy);
  EXPECT_EQ(0, MapOutputPixel(&sx, &sy, 32, 10, 0, m.get(), 40, 20, 16, 12, 2.0));   // x = 6 is the margin
  EXPECT_EQ(14.0, sx);   // written even outside
  Matrix4 zero;
  sx = sy = -1;
  // With an all-zero matrix and margin 0 the mapping is refused, and unlike the margin case above,
  // sx and sy keep their previous values.
  EXPECT_EQ(0, MapOutputPixel(&sx, &sy, 3, 3, 0, zero.get(), 40, 20, 16, 12, 0));
  EXPECT_EQ(-1.0, sx);
  EXPECT_EQ(-1.0, sy);
}

TEST(Matrices, FitAspectRect) {
  struct Case {
    ImageRect src;
    int tw, th;
    ImageRect expected;
  } cases[] = {
      {{5, 5, 4, 3}, 100, 100, {0, 0, 100, 75}},
      {{0, 0, 3, 4}, 100, 100, {0, 0, 75, 100}},
      {{0, 0, 3, 1}, 100, 50, {0, 0, 100, 33}},
      {{0, 0, 1, 1}, 7, 7, {0, 0, 7, 7}},
  };
  for (const auto& c : cases) {
    ImageRect out;
    ASSERT_EQ(IMG_OK, FitAspectRect(&out, &c.src, c.tw, c.th));
    EXPECT_EQ(c.expected.w, out.w);
    EXPECT_EQ(c.expected.h, out.h);
    EXPECT_EQ(0, out.x + out.y);
  }
  ImageRect out, flat = {0, 0, 0, 5};
  // A zero-width source or a zero target size is IMG_BAD_PARAMETER; a null output is
  // IMG_NULL_ARRAY.
  EXPECT_EQ(IMG_BAD_PARAMETER, FitAspectRect(&out, &flat, 10, 10));
  EXPECT_EQ(IMG_BAD_PARAMETER, FitAspectRect(&out, &cases[0].src, 0, 10));
  EXPECT_EQ(IMG_NULL_ARRAY, FitAspectRect(nullptr, &flat, 10, 10));
}

// Normalised sinc, sin(pi z) / (pi z). Whole nonzero z return exactly 0 instead of the tiny
// residue sin leaves near multiples of pi, so at fraction 0 the tap weights are exactly 0, 1, 0,
// 0.
double Sinc(double z) {
  if (z == 0) return 1.0;
  if (z == std::floor(z)) return 0.0;
  return std::sin(kPi * z) / (kPi * z);
}

// Weight of tap k (-1..2) at fraction t / 256.
double SincWeight(int k, int t) {
  // Each tap's raw weight is the sinc windowed by a sinc twice as wide. All four are then divided
  // by their sum so they add to 1 and a flat picture stays flat. At t = 0 the distances are 1, 0,
  // -1, -2, giving raw weights 0, 1, 0, 0.
  double raw[4], sum = 0;
  for (int i = -1; i <= 2; ++i) {
    const double d = t / 256.0 - i;
    raw[i + 1] = Sinc(d) * Sinc(d / 2);
    sum += raw[i + 1];
  }
  return raw[k + 1] / sum;
}

// The resampler pixel by pixel: MapOutputPixel, then the interpolation of the
// mode straight from its formula. Counts mode-4 sums outside 0..32767.
Samples ResampleReference(const ImageHeader& sh, const ImageHeader& dh, const Samples& src, int cx, int cy,
                          double angle, double scale, int mode, int* overshoots = nullptr) {
  Matrix4 m;
  // The matrix takes the source's pixel scales, not the destination's.
  EXPECT_EQ(IMG_OK, BuildRotationScaleMatrix(m.get(), angle, scale, sh.xScale, sh.yScale));
  const int n = SamplesPerPixel(&sh);
  // Colour samples are stored blue, green, red, so a colour pixel is filled in that order. A grey
  // pixel uses only fill[0], the red fill.
  const int16_t fill[3] = {n == 3 ? dh.fillBlue : dh.fillRed, dh.fillGreen, dh.fillRed};
  Samples out(size_t(dh.width) * dh.height * n);
  // The four-tap kernel reads from one pixel before floor(sx) to two after it, so mode 4 keeps a
  // margin of 3 where the other modes keep 2.
  const double margin = mode == 4 ? 3.0 : 2.0;
  for (int r = 0; r < dh.height; ++r)
    for (int c = 0; c < dh.width; ++c) {
      double sx, sy;
      // Destination pixel (c, r) is output position (cx - width/2 + c, cy - height/2 + r). With cx
      // = width/2 and cy = height/2, as in most tests here, the two coincide.
      const int inside = MapOutputPixel(&sx, &sy, (cx - dh.width / 2) + c, (cy - dh.height / 2) + r, 0, m.get(),
                                        dh.width, dh.height, sh.width, sh.height, margin);
      for (int k = 0; k < n; ++k) {
        int v;
        if (!inside) {
          v = fill[k];
        } else if (mode == 0 || mode == 2) {
          v = At(src, sh, int(std::floor(sx + 0.5)), int(std::floor(sy + 0.5)), k);
        } else {
          const int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
          // Fractions are kept in 8 bits, 0..255, truncated.
          const int fx = int(256 * (sx - x0)), fy = int(256 * (sy - y0));
          if (mode == 1 || mode == 3) {
            const int p00 = At(src, sh, x0, y0, k), p10 = At(src, sh, x0 + 1, y0, k);
            const int p01 = At(src, sh, x0, y0 + 1, k), p11 = At(src, sh, x0 + 1, y0 + 1, k);
            // Bilinear in fixed point, scaled by 65536 and shifted back. With p00 = 100, p10 =
            // 200, fx = 128 and fy = 0: 6553600 + 100*128*256 = 9830400, and >> 16 gives 150.
            v = (p00 * 65536 + (p10 - p00) * fx * 256 + ((p01 - p00) * 256 + (p11 - p01 - p10 + p00) * fx) * fy) >> 16;
          } else {
            // Mode 4 uses a 4 x 4 neighbourhood from x0 - 1 to x0 + 2, with each sample weighted
            // by the product of its x and y tap weights.
            double sum = 0;
            for (int j = -1; j <= 2; ++j)
              for (int i = -1; i <= 2; ++i)
                sum += At(src, sh, x0 + i, y0 + j, k) * SincWeight(i, fx) * SincWeight(j, fy);
            // Rounded down; a hair below a whole level is that level.
            v = int(std::floor(sum + 1e-6));
            // Overshoots are counted before clamping so that WindowedSincStaysInTheSampleRange can
            // tell its fixture really reached the clamp.
            if ((v < 0 || v > 32767) && overshoots) ++*overshoots;
            v = std::max(0, std::min(v, 32767));
          }
        }
        out[(size_t(r) * dh.width + c) * n + k] = static_cast<int16_t>(v);
      }
    }
  return out;
}

// Three distinct fill values let a test tell which channel's fill went where, and tell fill from
// picture.
ImageHeader WithFill(ImageHeader h) {
  h.fillRed = 111;
  h.fillGreen = 222;
  h.fillBlue = 333;
  return h;
}

// Centre (8, 6) of a 16 x 12 image, with angle 0 and scale 1, maps each pixel onto itself. Every
// mode must therefore copy the source exactly, except in the margin band, which takes the fill.
TEST(Resample, IdentityCopiesInsideItsBorder) {
  for (bool colour : {false, true}) {
    const ImageHeader h = WithFill(Header(16, 12, colour));
    const Samples src = Random(h, 30);
    const int n = SamplesPerPixel(&h);
    for (int mode = 0; mode <= 4; ++mode) {
      // Preset to -1 so that any sample the resampler skips shows up.
      Samples dst(src.size(), -1);
      ASSERT_EQ(IMG_OK, ResampleImage(&h, &h, src.data(), dst.data(), 8, 6, 0.0, 1.0, mode));
      // The lower bounds are inclusive on the upward Y axis, so the filled
      // border is one row deeper at the top than at the bottom.
      const int side = mode == 4 ? 3 : 2, topRows = side + 1, bottomRows = side - 1;
      for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 16; ++c) {
          const bool border = c < side || c >= 16 - side || r < topRows || r >= 12 - bottomRows;
          for (int k = 0; k < n; ++k) {
            // Colour sample 0 is blue (333), 1 is green (222) and 2 is red (111); grey takes the
            // red fill.
            const int16_t fill = colour ? (k == 0 ? 333 : k == 1 ? 222 : 111) : 111;
            ASSERT_EQ(border ? fill : At(src, h, c, r, k), At(dst, h, c, r, k))
                << "mode " << mode << " at " << c << "," << r;
          }
        }
    }
  }
}

TEST(Resample, QuarterTurnMovesRowsIntoColumns) {
  // The destination's dimensions are the source's swapped, centred at (7, 10).
  const ImageHeader sh = WithFill(Header(20, 14, true));
  const ImageHeader dh = WithFill(Header(14, 20, true));
  const Samples src = Random(sh, 31);
  Samples dst(src.size(), -1);
  ASSERT_EQ(IMG_OK, ResampleImage(&sh, &dh, src.data(), dst.data(), 7, 10, kPi / 2, 1.0, 0));
  EXPECT_EQ(ResampleReference(sh, dh, src, 7, 10, kPi / 2, 1.0, 0), dst);
  for (int r = 0; r < 20; ++r)
    for (int c = 0; c < 14; ++c) {
      // Only the clear outer band and the clear inner block are checked directly. The rows and
      // columns between them, where the margin's edge falls, are left to the reference comparison
      // above.
      const bool outside = r < 2 || r >= 19 || c < 2 || c >= 13;
      const bool inner = r >= 3 && r < 17 && c >= 3 && c < 11;
      for (int k = 0; k < 3; ++k) {
        if (outside) {
          EXPECT_EQ(k == 0 ? 333 : k == 1 ? 222 : 111, At(dst, dh, c, r, k)) << c << "," << r;
        }
        // Source row 14 - c becomes destination column c: a clockwise turn.
        if (inner) {
          EXPECT_EQ(At(src, sh, r, 14 - c, k), At(dst, dh, c, r, k)) << c << "," << r;
        }
      }
    }
}

// Cases cover enlargement and reduction, non-square source pixels, angles past pi and a centre
// away from the middle, each run in all five modes.
TEST(Resample, MatchesPixelByPixelReference) {
  struct Case {
    bool colour;
    int sw, sh, dw, dh;
    int cx, cy;
    double angle, scale, xScale, yScale;
  } cases[] = {
      {false, 31, 23, 40, 30, 20, 15, 0.17, 1.5, 1, 1},    {true, 32, 24, 32, 24, 16, 12, -0.6, 0.7, 8.4, 8.2},
      {false, 40, 30, 25, 41, 12, 20, 2.5, 1.0, 1, 1},     {true, 20, 20, 60, 60, 30, 30, 0.0, 1.0, 1, 1},
      {false, 33, 27, 33, 27, 10, 20, 1.0, 3.0, 1.25, 1},  // off-centre
      {true, 17, 13, 9, 7, 4, 3, 4.0, 0.4, 1, 2},
  };
  for (const auto& c : cases) {
    ImageHeader src = WithFill(Header(c.sw, c.sh, c.colour));
    src.xScale = c.xScale;
    src.yScale = c.yScale;
    const ImageHeader dst = WithFill(Header(c.dw, c.dh, c.colour));
    // The seed varies with the width so that each case gets its own picture.
    const Samples pixels = Random(src, 32 + c.sw);
    for (int mode = 0; mode <= 4; ++mode) {
      Samples out(size_t(c.dw) * c.dh * SamplesPerPixel(&src), -1);
      ASSERT_EQ(IMG_OK, ResampleImage(&src, &dst, pixels.data(), out.data(), c.cx, c.cy, c.angle, c.scale, mode));
      EXPECT_EQ(ResampleReference(src, dst, pixels, c.cx, c.cy, c.angle, c.scale, mode), out)
          << "mode " << mode << ", angle " << c.angle << ", scale " << c.scale;
    }
  }
}

TEST(Resample, WindowedSincStaysInTheSampleRange) {
  // Hard black-to-white edges make the negative lobes overshoot.
  const ImageHeader h = Header(24, 24, false);
  Samples src(24 * 24);
  // Blocks of 3 columns by 5 rows alternate between 0 and 32767 like a checkerboard.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) src[y * 24 + x] = ((x / 3 + y / 5) & 1) ? 32767 : 0;
  Samples dst(src.size(), -1);
  ASSERT_EQ(IMG_OK, ResampleImage(&h, &h, src.data(), dst.data(), 12, 12, 0.1, 1.3, 4));
  int overshoots = 0;
  EXPECT_EQ(ResampleReference(h, h, src, 12, 12, 0.1, 1.3, 4, &overshoots), dst);
  EXPECT_GT(overshoots, 0) << "the fixture must overshoot to test the clamp";
}

// A flat picture stays flat in every mode, turned or scaled: the weights of
// every interpolation sum to 1. Pixels whose source lies outside take the
// fill value; the middle of the destination always maps inside.
TEST(Resample, FlatPictureStaysFlat) {
  struct Case {
    double angle, scale;
  } cases[] = {{0.0, 1.3}, {0.2, 1.0}, {0.2, 1.3}, {-0.7, 0.6}, {1.1, 2.7}, {0.0, 0.75}, {3.0, 1.7}};
  // Grey levels, and a colour whose channels differ (blue, green, red).
  const int16_t kGrey[] = {12800, 1, 32767, 12345};
  const int16_t kColour[3] = {12800, 20000, 333};
  for (bool colour : {false, true}) {
    for (int16_t level : kGrey) {
      // The colour picture uses kColour, so it runs only once, with the first grey level.
      if (colour && level != kGrey[0]) continue;
      const ImageHeader sh = Header(64, 48, colour);
      ImageHeader dh = sh;
      // Fill 7 equals no grey level and no colour channel, so a filled pixel can be recognised by
      // its first sample.
      dh.fillRed = dh.fillGreen = dh.fillBlue = 7;
      const int n = SamplesPerPixel(&sh);
      Samples src(SampleCount(sh));
      for (size_t i = 0; i < src.size(); ++i) src[i] = colour ? kColour[i % 3] : level;
      for (const Case& c : cases) {
        for (int mode = 0; mode <= 4; ++mode) {
          Samples dst(src.size(), -1);
          ASSERT_EQ(IMG_OK, ResampleImage(&sh, &dh, src.data(), dst.data(), 32, 24, c.angle, c.scale, mode));
          int off = 0;
          for (int r = 0; r < 48; ++r)
            for (int x = 0; x < 64; ++x) {
              // The middle 16 x 12 block may never pass as filled, so a mode that wrongly refused
              // those pixels would fail.
              const bool middle = std::abs(x - 32) < 8 && std::abs(r - 24) < 6;
              const bool filled = !middle && At(dst, dh, x, r, 0) == 7;
              for (int k = 0; k < n; ++k) {
                const int16_t expected = filled ? 7 : colour ? kColour[k] : level;
                off += At(dst, dh, x, r, k) != expected;
              }
            }
          EXPECT_EQ(0, off) << (colour ? "colour" : "grey") << " " << level << ", mode " << mode << ", angle "
                            << c.angle << ", scale " << c.scale;
        }
      }
    }
  }
}

TEST(Resample, RejectsBeforeWritingAnything) {
  const ImageHeader h = Header(16, 12, false);
  ImageHeader flat = h;
  flat.yScale = 0;
  Samples src = Random(h, 33), dst(src.size(), -1);
  struct Case {
    const char* what;
    const ImageHeader* sh;
    const int16_t* s;
    int16_t* d;
    double scale;
    int mode;
    ImageResult expected;
  } cases[] = {
      {"null source", &h, nullptr, dst.data(), 1, 0, IMG_NULL_IMAGE},
      {"null destination", &h, src.data(), nullptr, 1, 0, IMG_NULL_IMAGE},
      {"null header", nullptr, src.data(), dst.data(), 1, 0, IMG_NULL_ARRAY},
      {"same buffer", &h, src.data(), src.data(), 1, 0, IMG_BAD_PARAMETER},
      {"mode 5", &h, src.data(), dst.data(), 1, 5, IMG_BAD_PARAMETER},
      {"mode -1", &h, src.data(), dst.data(), 1, -1, IMG_BAD_PARAMETER},
      {"scale 0", &h, src.data(), dst.data(), 0, 1, IMG_BAD_PARAMETER},
      {"negative scale", &h, src.data(), dst.data(), -2, 4, IMG_BAD_PARAMETER},
      {"y pixel scale 0", &flat, src.data(), dst.data(), 1, 1, IMG_BAD_PARAMETER},
  };
  const Samples before = src;
  // Each call must fail before touching either buffer: dst keeps its -1 preset and src its random
  // content. A null header gives IMG_NULL_ARRAY, a null buffer IMG_NULL_IMAGE.
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, ResampleImage(c.sh, &h, c.s, c.d, 8, 6, 0.2, c.scale, c.mode)) << c.what;
    EXPECT_EQ(Samples(src.size(), -1), dst) << c.what;
    EXPECT_EQ(before, src) << c.what;
  }
}

}  // namespace
