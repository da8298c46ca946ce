/*
 * Locates objects in a frame by brightness. FindBrightnessCentroid takes a rectangle's histogram
 * and sets a level between the peak and last levels that SummariseHistogram reports. It returns
 * the value-weighted mean position of the samples at or above that level. FindObjectCentre smooths
 * a grey copy, starts from that centroid and walks outward with IsDarkSegment until each side
 * meets a dark segment. It re-centres between the four edges for up to four rounds. BoxMeanAt
 * averages a square box of grey or luminance values.
 */
#include "imagelib/centroid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imagelib/noise_filters.h"
#include "imagelib/statistics.h"
#include "imagelib/work_memory.h"
#include "imagelib/work_planes.h"

namespace {

constexpr int32_t kSegmentSamples = 5;   // the edge walk's segments: 5 samples, 3 pixels apart
constexpr int32_t kSegmentStep = 3;

// The histogram of r into a new block; IMG_NULL_ARRAY when it cannot be made.
ImageResult RegionHistogram(const ImageRect* r, const ImageHeader* h, const int16_t* pixels, uint32_t** out) {
  *out = AllocWorkUnclearedOf<uint32_t>(static_cast<size_t>(h->levels > 0 ? h->levels : 1));
  // On success the caller owns *out and must free it with FreeWork. On failure nothing is left
  // allocated.
  if (!*out) return IMG_NO_MEMORY;
  // A failed histogram frees the block and is reported as IMG_NULL_ARRAY, whatever
  // ComputeRegionHistogram returned.
  if (ComputeRegionHistogram(r, h, pixels, *out) != IMG_OK) {
    FreeWork(out);
    return IMG_NULL_ARRAY;
  }
  return IMG_OK;
}

// Blocks of the brightness centroid's rows: 128 x 127 x 32768 < 2^31.
constexpr int32_t kBlock = 128;
// The offsets 0..127 as int16 values, so the SSE2 path can load eight consecutive offsets as
// multipliers for _mm_madd_epi16. Reads stay inside the table because i + 8 never exceeds a
// block's length of at most 128.
struct BlockOffsets {
  int16_t v[kBlock];
  constexpr BlockOffsets() : v() {
    for (int32_t i = 0; i < kBlock; ++i) v[i] = static_cast<int16_t>(i);
  }
  int16_t operator[](int32_t i) const { return v[i]; }
};
constexpr BlockOffsets kOffsets;

// Weights 0.114, 0.587, 0.299 on samples 0, 1, 2 (the usual luma weights with sample 0 taken as
// blue). Adding 0.5 before truncation rounds non-negative values: samples 100, 200, 50 give
// 143.75, which becomes 144.
inline int32_t RoundedLuminance(const int16_t* p) {
  return static_cast<int32_t>(0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2] + 0.5);
}

}  // namespace

ImageResult FindBrightnessCentroid(const ImageRect* r, const ImageHeader* h, double fraction, const int16_t* pixels,
                                   int32_t centre[4]) {
  // The header is checked first because RectInImage reads it.
  if (!h) return IMG_NULL_ARRAY;
  if (!r || !RectInImage(r, h)) return IMG_BAD_RECT;
  if (!pixels || !centre) return IMG_NULL_ARRAY;
  uint32_t* hist = nullptr;
  if (ImageResult e = RegionHistogram(r, h, pixels, &hist)) return e;
  int32_t first, last, peak, peakCount;
  double peakFraction, rangeBits;
  const ImageResult summary =
      SummariseHistogram(hist, h->levels, &first, &last, &peak, &peakCount, &peakFraction, &rangeBits);
  // The histogram is freed before its summary is judged, so neither path leaks it.
  FreeWork(&hist);
  if (summary != IMG_OK) return IMG_NULL_ARRAY;
  centre[0] = centre[1] = centre[2] = centre[3] = 0;
  // Example: peak 1000, last 3000 and fraction 0.4 give level 1800.
  const double level = peak + (last - peak) * fraction;

  const ptrdiff_t W = ImageCols(h), spp = SamplesPerPixel(h);
  double sumX = 0.0, sumY = 0.0, sumV = 0.0;
  // Grey sums are sums of integers: while they stay below 2^53 a double adds
  // them exactly, so 64-bit integers give the same totals faster.
  const bool exactInIntegers =
      spp == 1 && static_cast<double>(r->w) * r->h * 32768.0 * std::max(W, ImageRows(h)) < 9007199254740992.0;
  if (exactInIntegers) {
    // A sample reaches the level when it reaches the level's ceiling. Each
    // row goes in blocks of kBlock pixels whose sums of v and of (offset in
    // the block) x v fit 32 bits, products of two 16-bit numbers: integer
    // sums, so the pixels of a block may be added side by side in any order.
    const auto atLeast = static_cast<int32_t>(std::clamp(std::ceil(level), -32769.0, 32768.0));
    const auto floorLevel = static_cast<int16_t>(std::max(atLeast, -32768));
    int64_t ix = 0, iy = 0, iv = 0;
    // atLeast of 32768 means no int16 reaches the level; the sums stay zero and centre stays (0,
    // 0).
    for (ptrdiff_t y = r->y; y < ptrdiff_t{r->y} + r->h && atLeast <= 32767; ++y) {
      const int16_t* p = pixels + y * W + r->x;
      int64_t sumV = 0, sumXV = 0;
      for (int32_t b = 0; b < r->w; b += kBlock) {
        // The last block may be short: a width of 300 gives blocks of 128, 128 and 44 pixels.
        const int32_t n = std::min(kBlock, r->w - b);
        const int16_t* q = p + b;
        int32_t blockV = 0, blockXV = 0;
        int32_t i = 0;
#if defined(__SSE2__)
        // Eight pixels at a time: products of pairs added into four lanes.
        const __m128i level = _mm_set1_epi16(floorLevel), ones = _mm_set1_epi16(1);
        __m128i laneV = _mm_setzero_si128(), laneXV = _mm_setzero_si128();
        for (; i + 8 <= n; i += 8) {
          const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i));
          // The compare is all ones where a sample is below the level, and andnot zeroes those
          // lanes. A sample below the level thus adds nothing, just as in the scalar loop.
          const __m128i v = _mm_andnot_si128(_mm_cmpgt_epi16(level, in), in);
          // madd against ones adds neighbouring pairs into 32-bit lanes, so four lanes collect the
          // eight samples.
          laneV = _mm_add_epi32(laneV, _mm_madd_epi16(v, ones));
          const __m128i offsets = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kOffsets.v + i));
          laneXV = _mm_add_epi32(laneXV, _mm_madd_epi16(v, offsets));
        }
        int32_t lanes[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), laneV);
        blockV = lanes[0] + lanes[1] + lanes[2] + lanes[3];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), laneXV);
        blockXV = lanes[0] + lanes[1] + lanes[2] + lanes[3];
#endif
        // Takes the remainder after the eight-pixel steps, or the whole block without SSE2.
        for (; i < n; ++i) {
          const int16_t v = q[i] >= floorLevel ? q[i] : int16_t{0};
          blockV += v;
          blockXV += kOffsets[i] * v;
        }
        sumV += blockV;
        // Σ (b + i)·v = b·Σ v + Σ i·v turns offsets within the block into offsets from r->x.
        sumXV += int64_t{b} * blockV + blockXV;
      }
      // Adding r->x·Σ v turns offsets from r->x into image columns.
      ix += r->x * sumV + sumXV;
      iy += y * sumV;
      iv += sumV;
    }
    sumX = static_cast<double>(ix);
    sumY = static_cast<double>(iy);
    sumV = static_cast<double>(iv);
  } else {
    for (ptrdiff_t y = r->y; y < ptrdiff_t{r->y} + r->h; ++y) {
      const int16_t* p = pixels + (y * W + r->x) * spp;
      for (ptrdiff_t x = r->x; x < ptrdiff_t{r->x} + r->w; ++x, p += spp) {
        // Colour uses unrounded luminance here, unlike RoundedLuminance. A value is kept when it
        // is at or above the level itself, not its ceiling.
        const double v = spp == 3 ? 0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2] : p[0];
        if (v < level) continue;
        sumX += x * v;
        sumY += y * v;
        sumV += v;
      }
    }
  }
  // When no weight was gathered, centre stays (0, 0). FindObjectCentre reads that as no object.
  if (sumV > 0.0) {
    // Adding 0.5 before floor rounds to the nearest pixel, with halves going up: 41.5 becomes 42.
    centre[0] = static_cast<int32_t>(std::floor(sumX / sumV + 0.5));
    centre[1] = static_cast<int32_t>(std::floor(sumY / sumV + 0.5));
  }
  return IMG_OK;
}

// Samples k·step apart for k = -n/2 .. n/2 around (x, y): along a row for direction 0, down a
// column for 1. The segment is dark when more than n/2 of them are at or below level. With n = 5
// and step = 3, the samples sit at offsets -6, -3, 0, 3, 6 and at least 3 must be dark. Bad
// arguments give false.
bool IsDarkSegment(const int16_t* grey, const ImageHeader* h, int32_t level, int32_t x, int32_t y, int32_t n,
                   int32_t step, int32_t direction) {
  if (!grey || !h || n < 1 || (direction != 0 && direction != 1)) return false;
  const int64_t W = ImageCols(h), H = ImageRows(h);
  const int64_t half = n / 2, reach = half * std::llabs(step);
  // Along the segment's own axis and across it, every sample must be a pixel.
  const int64_t along = direction == 0 ? x : y, alongSize = direction == 0 ? W : H;
  const int64_t across = direction == 0 ? y : x, acrossSize = direction == 0 ? H : W;
  // A segment that would leave the image counts as dark, so a walk stops at the image edge instead
  // of reading outside it.
  if (along - reach < 0 || along + reach >= alongSize || across < 0 || across >= acrossSize) return true;
  const int64_t delta = direction == 0 ? int64_t{step} : int64_t{step} * W;
  const int16_t* centre = grey + int64_t{y} * W + x;
  int32_t dark = 0;
  // Each comparison adds 1 when the sample is dark.
  for (int64_t k = -half; k <= half; ++k) dark += centre[k * delta] <= level;
  return dark > n / 2;
}

ImageResult FindObjectCentre(const ImageRect* r, const ImageHeader* h, const int16_t* pixels, int32_t centre[4],
                             double* found) {
  if (!h) return IMG_NULL_ARRAY;
  if (!r || !RectInImage(r, h)) return IMG_BAD_RECT;
  if (!pixels || !centre || !found) return IMG_NULL_ARRAY;
  // The outputs are cleared first, so every return below leaves either a result or zeros.
  centre[0] = centre[1] = centre[2] = centre[3] = 0;
  *found = 0.0;
  const ptrdiff_t W = ImageCols(h), H = ImageRows(h);
  uint32_t* hist = nullptr;
  if (ImageResult e = RegionHistogram(r, h, pixels, &hist)) return e;
  LevelsRecord levels;
  const ImageResult analysed = AnalyseLevels(hist, h->levels, 1, 0, 0, &levels);
  FreeWork(&hist);
  if (analysed != IMG_OK) return IMG_NULL_ARRAY;
  // Example: peak 500 and white point 3000 give 500 + 0.2 × 2500 = 1000.
  const auto level =
      static_cast<int32_t>(std::floor(levels.peakLevel + (levels.whitePoint - levels.peakLevel) * 0.2 + 0.5));

  // A block of the whole frame's size, so the grey copy shares the frame's indexing and
  // IsDarkSegment can address it with the image width.
  auto* grey = AllocWorkOf<int16_t>(static_cast<size_t>(W * H));
  if (!grey) return IMG_NO_MEMORY;
  // The work header describes the single-plane grey copy to the filter, the centroid and
  // IsDarkSegment.
  ImageHeader work = *h;
  work.colourType = 0;
  // The grey copy is read over r and, by the edge segments, up to 6 pixels
  // around it; the rest of it is never looked at.
  const int32_t reach = kSegmentSamples / 2 * kSegmentStep;
  // Clipped to the image. With r at x = 2, w = 100 in a 104-wide image, the copy spans columns 0
  // to 103.
  const int32_t gx0 = std::max(r->x - reach, 0), gy0 = std::max(r->y - reach, 0);
  const ImageRect read = {gx0, gy0, std::min(r->x + r->w + reach, h->width) - gx0,
                          std::min(r->y + r->h + reach, h->height) - gy0};
  if (h->colourType == kColourRgb) {
    ExtractPlaneArea(pixels, h, 0, read, grey);
  } else {
    for (ptrdiff_t y = read.y; y < ptrdiff_t{read.y} + read.h; ++y)
      std::memcpy(grey + y * W + read.x, pixels + y * W + read.x, static_cast<size_t>(read.w) * sizeof(int16_t));
  }
  int32_t c[4];
  // Filters the grey copy in place over r.
  ImageResult e = ApplyNoiseFilter(r, &work, grey, grey, 1.0, 5, 1, nullptr);
  if (e == IMG_OK) e = FindBrightnessCentroid(r, &work, 0.4, grey, c);
  // Other failures are reported as IMG_OK with found 0; only a memory shortage is passed on. A
  // real centroid at pixel (0, 0) cannot be told apart from none.
  if (e != IMG_OK || (c[0] == 0 && c[1] == 0)) {
    FreeWork(&grey);
    return e == IMG_NO_MEMORY ? e : IMG_OK;
  }

  // Walk out from the centre to the first dark segment on each side; a side
  // without one ends just outside r.
  const int32_t rx0 = r->x, rx1 = r->x + r->w - 1, ry0 = r->y, ry1 = r->y + r->h - 1;
  int32_t cx = c[0], cy = c[1], left = 0, right = 0, top = 0, bottom = 0;
  auto dark = [&](int32_t x, int32_t y, int32_t direction) {
    return IsDarkSegment(grey, &work, level, x, y, kSegmentSamples, kSegmentStep, direction);
  };
  // Each round walks out from the current centre in four directions, starting 3 pixels away. It
  // then moves to the midpoint of the edges and stops once the centre no longer moves. With left =
  // 40 and right = 120, for example, nx = 80.
  for (int round = 0; round < 4; ++round) {
    // A walk that finds no dark segment ends one pixel outside r, e.g. left = rx0 - 1.
    for (left = cx - 3; left >= rx0 && !dark(left, cy, 1); --left) {
    }
    for (right = cx + 3; right <= rx1 && !dark(right, cy, 1); ++right) {
    }
    for (top = cy - 3; top >= ry0 && !dark(cx, top, 0); --top) {
    }
    for (bottom = cy + 3; bottom <= ry1 && !dark(cx, bottom, 0); ++bottom) {
    }
    const int32_t nx = (left + right) / 2, ny = (top + bottom) / 2;
    const bool moved = nx != cx || ny != cy;
    cx = nx;
    cy = ny;
    if (!moved) break;
  }
  *found = left > rx0 + 16 && top > ry0 + 16 && right < rx1 + 1 - 16 && bottom < ry1 + 1 - 16 ? 1.0 : 0.0;
  // The centre is written even when found is 0.
  centre[0] = cx;
  centre[1] = cy;
  FreeWork(&grey);
  return IMG_OK;
}

// Mean over the box of half-width n/2 around (x, y), from grey samples or from the rounded
// luminance when colour is kColourRgb. For n = 3 the centre must satisfy 1 ≤ x < W - 1. A box
// reaching past the image gives 0. The division truncates.
int32_t BoxMeanAt(int32_t x, int32_t y, int32_t W, int32_t H, int32_t colour, int32_t n, const int16_t* pixels) {
  if (!pixels || n < 1 || W < 1 || H < 1) return 0;
  const ptrdiff_t spp = colour == kColourRgb ? 3 : 1;
  auto value = [&](ptrdiff_t px, ptrdiff_t py) {
    const int16_t* p = pixels + (py * W + px) * spp;
    return spp == 3 ? RoundedLuminance(p) : int32_t{p[0]};
  };
  // A single pixel is read directly after a plain bounds check; outside the image it gives 0.
  if (n == 1) return x >= 0 && y >= 0 && x < W && y < H ? value(x, y) : 0;
  const int32_t hh = n / 2;
  if (x < hh || y < hh || x >= W - hh || y >= H - hh) return 0;
  int64_t sum = 0;
  for (ptrdiff_t py = y - hh; py <= y + hh; ++py)
    for (ptrdiff_t px = x - hh; px <= x + hh; ++px) sum += value(px, py);
  return static_cast<int32_t>(sum / (int64_t{n} * n));
}
