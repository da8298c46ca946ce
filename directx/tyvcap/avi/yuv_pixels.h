// Uncompressed YUV pictures as cameras and converters store them in AVI
// files, unpacked here into the decoder's RGB rows: the platform's own
// converter hands out solid green for some widths and says nothing of it.
// Rows lie from the top, unpadded; chroma planes and pairs cover two pixels
// across (and two rows down for 4:2:0), the last one a single pixel where
// the width or height is odd. Colours follow BT.601 at limited range, as
// ffmpeg converts such files. Platform-free.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tyvcap {

enum class YuvLayout {
  kNone,
  kYuy2,   // 4:2:2 packed: Y0 U Y1 V
  kUyvy,   // 4:2:2 packed: U Y0 V Y1
  kI420,   // 4:2:0 planes: Y, U, V
  kYv12,   // 4:2:0 planes: Y, V, U
  kNv12,   // 4:2:0: plane Y, then U V pairs
};

// The layout a bitmap header's compression code names; kNone for any other.
YuvLayout YuvLayoutOf(uint32_t compression);

// Bytes of one picture of width x height (both at least 1); 0 for kNone.
uint64_t YuvPictureBytes(YuvLayout layout, uint32_t width, uint32_t height);

// A picture's YuvPictureBytes at `data` as rows of width x 3 bytes blue,
// green, red at dst, the bottom row first.
void UnpackYuvPicture(YuvLayout layout, uint32_t width, uint32_t height, const uint8_t* data, uint8_t* dst);

}  // namespace tyvcap
