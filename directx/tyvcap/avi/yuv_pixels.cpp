/*
 * Converts uncompressed YUV camera pictures into 24-bit blue-green-red rows, bottom row first.
 * YuvLayoutOf maps a compression code to a layout. YuvPictureBytes gives how many source bytes
 * that layout needs. UnpackYuvPicture finds each source row's luma and chroma for the layout and
 * passes them to ConvertRow, which applies fixed-point BT.601 factors and clamps each result with
 * Level.
 */
#include "directx/tyvcap/avi/yuv_pixels.h"

namespace tyvcap {
namespace {

// Packs four characters little-endian, the first in the lowest byte, the way a bitmap header
// stores its compression code.
constexpr uint32_t Code(const char (&c)[5]) {
  return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 |
         uint32_t(uint8_t(c[3])) << 24;
}

// BT.601 at limited range (luma 16..235, chroma 16..240 about 128), in
// 1/65536: 255/219 for luma; for chroma 255/224 times 1.772 (blue), 1.402
// (red) and the green shares 1.772 x 0.114 / 0.587 and 1.402 x 0.299 / 0.587.
constexpr int32_t kLuma = 76309;
constexpr int32_t kBlueU = 132202;
constexpr int32_t kGreenU = 25675;
constexpr int32_t kGreenV = 53279;
constexpr int32_t kRedV = 104597;

// Truncated, as ffmpeg's converter rounds; the sums stay far within 32 bits.
uint8_t Level(int32_t v) { return v <= 0 ? 0 : v >= (255 << 16) ? 255 : uint8_t(v >> 16); }

// One row: luma every yStep bytes, a chroma pair every cStep bytes shared
// by two pixels across.
void ConvertRow(const uint8_t* y, size_t yStep, const uint8_t* u, const uint8_t* v, size_t cStep, uint32_t width,
                uint8_t* out) {
  // Each step uses one chroma pair for two pixels, or for one pixel at an odd width's last column:
  // width 5 gives x = 0, 2, 4, and pixel 4 stands alone.
  for (uint32_t x = 0; x < width; x += 2) {
    const size_t c = size_t{x / 2} * cStep;
    // Centres chroma on zero, so a neutral 128 adds nothing to any channel.
    const int32_t cu = int32_t{u[c]} - 128, cv = int32_t{v[c]} - 128;
    const int32_t blue = kBlueU * cu, green = -kGreenU * cu - kGreenV * cv, red = kRedV * cv;
    for (uint32_t k = x; k < x + 2 && k < width; ++k) {
      const int32_t luma = kLuma * (int32_t{y[k * yStep]} - 16);
      out[3 * size_t{k}] = Level(luma + blue);
      out[3 * size_t{k} + 1] = Level(luma + green);
      out[3 * size_t{k} + 2] = Level(luma + red);
    }
  }
}

}  // namespace

YuvLayout YuvLayoutOf(uint32_t compression) {
  struct Name {
    uint32_t code;
    YuvLayout layout;
  };
  static constexpr Name kNames[] = {
      {Code("YUY2"), YuvLayout::kYuy2}, {Code("YUYV"), YuvLayout::kYuy2}, {Code("YUNV"), YuvLayout::kYuy2},
      {Code("UYVY"), YuvLayout::kUyvy}, {Code("UYNV"), YuvLayout::kUyvy}, {Code("Y422"), YuvLayout::kUyvy},
      {Code("I420"), YuvLayout::kI420}, {Code("IYUV"), YuvLayout::kI420}, {Code("YV12"), YuvLayout::kYv12},
      {Code("NV12"), YuvLayout::kNv12},
  };
  for (const Name& n : kNames)
    if (n.code == compression) return n.layout;
  return YuvLayout::kNone;
}

uint64_t YuvPictureBytes(YuvLayout layout, uint32_t width, uint32_t height) {
  // Rounds an odd width up: width 5 gives 3 pairs, so a packed 4:2:2 row takes 12 bytes.
  const uint64_t pairs = (uint64_t{width} + 1) / 2;
  switch (layout) {
    case YuvLayout::kYuy2:
    case YuvLayout::kUyvy:
      return 4 * pairs * height;
    case YuvLayout::kI420:
    case YuvLayout::kYv12:
    case YuvLayout::kNv12:
      // A full luma plane plus two chroma planes of pairs × half the height rounded up; for 5×3
      // that is 15 + 2·3·2 = 27 bytes.
      return uint64_t{width} * height + 2 * pairs * ((uint64_t{height} + 1) / 2);
    case YuvLayout::kNone:
      break;
  }
  return 0;
}

void UnpackYuvPicture(YuvLayout layout, uint32_t width, uint32_t height, const uint8_t* data, uint8_t* dst) {
  const size_t w = width, pairs = (size_t{width} + 1) / 2;
  const size_t lumaPlane = w * height;
  const size_t chromaPlane = pairs * ((size_t{height} + 1) / 2);
  for (uint32_t r = 0; r < height; ++r) {
    // Output row r comes from source row height-1-r. Both row pointers below are computed for
    // every layout, but each case reads only its own.
    const size_t row = height - 1 - size_t{r};   // the bottom row first
    uint8_t* out = dst + size_t{r} * w * 3;
    const uint8_t* packed = data + row * 4 * pairs;
    const uint8_t* luma = data + row * w;
    // Source rows 2k and 2k+1 share chroma row k.
    const size_t half = row / 2;
    switch (layout) {
      case YuvLayout::kYuy2:
        // Each 4-byte group holds luma at bytes 0 and 2, U at byte 1 and V at byte 3.
        ConvertRow(packed, 2, packed + 1, packed + 3, 4, width, out);
        break;
      case YuvLayout::kUyvy:
        ConvertRow(packed + 1, 2, packed, packed + 2, 4, width, out);
        break;
      case YuvLayout::kI420:
        ConvertRow(luma, 1, data + lumaPlane + half * pairs, data + lumaPlane + chromaPlane + half * pairs, 1, width,
                   out);
        break;
      case YuvLayout::kYv12:
        // Same planes as I420, but V comes right after luma and U follows it.
        ConvertRow(luma, 1, data + lumaPlane + chromaPlane + half * pairs, data + lumaPlane + half * pairs, 1, width,
                   out);
        break;
      case YuvLayout::kNv12: {
        const uint8_t* uv = data + lumaPlane + half * 2 * pairs;
        ConvertRow(luma, 1, uv, uv + 1, 2, width, out);
        break;
      }
      case YuvLayout::kNone:
        // Writes nothing, so dst keeps whatever it held.
        return;
    }
  }
}

}  // namespace tyvcap
