// The chunk sizes of an AVI file's video frames, from its index. The
// platform's reader passes over a frame whose chunk is empty (a recording's
// multiplexer writes one for a dropped frame) or cut short, and hands out
// another frame in its place; the index tells such frames apart.
// Platform-free: the decoder and the tests both use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace tyvcap {

// Reads n bytes at offset of the file; false when they are not all there.
using ReadAt = std::function<bool(uint64_t offset, void* data, size_t n)>;

// The video stream's picture format (its bitmap info header) and first frame.
struct AviVideoFormat {
  int32_t width = 0;
  int32_t height = 0;          // negative for rows top-down
  uint16_t bitCount = 0;
  uint32_t compression = 0;    // 0: uncompressed RGB
  uint32_t start = 0;          // the stream's first frame on the file's time line
};

// The largest frame the decoder hands out, as RGB24 rows padded to 4 bytes:
// a sample's length is a signed 32-bit number.
constexpr uint64_t kMaxFrameBytes = 0x7FFFFFFF;

// Whether frames of this format can be shown from a file of fileSize bytes:
// both sides at least 1 (a negative height marks rows top-down), the frame
// as RGB24 rows within kMaxFrameBytes, and an uncompressed picture no
// larger than the file that holds it.
bool AviFormatShowable(const AviVideoFormat& format, uint64_t fileSize);

struct AviFrameChunks {
  // Bytes of each frame's chunk, in frame order; 0 also for a chunk that
  // the index places (partly) outside the file.
  std::vector<uint32_t> sizes;
  // Where each frame's chunk data starts in the file, its 8-byte head just
  // before; empty when the index does not say it in a way checked here.
  std::vector<uint64_t> offsets;
  uint32_t pictureBytes = 0;       // bytes of an uncompressed picture; 0 for compressed video
  AviVideoFormat format;
  // The file is an AVI whose video stream cannot be shown (its format is
  // missing or fails AviFormatShowable), or whose index lists more frames
  // than the file's bytes can hold: not to be decoded at all.
  bool refused = false;

  // Whether the file holds no whole picture for the frame: its chunk is
  // empty, or shorter than an uncompressed picture. Frames the index does
  // not list are not judged.
  bool Lacks(size_t frame) const {
    return frame < sizes.size() && (sizes[frame] == 0 || sizes[frame] < pictureBytes);
  }
};

// The first video stream's format and chunks of a RIFF AVI file of fileSize
// bytes, from its OpenDML index or else its idx1 (whose offsets count from
// the "movi" list or from the file's start, as the first chunk shows). Every
// frame needs a chunk head and an index entry of 8 bytes each, so an index
// of more than fileSize / 16 frames is refused before anything is kept. No
// chunks for anything else, or when the index does not fit into the file.
AviFrameChunks ReadAviFrameChunks(uint64_t fileSize, const ReadAt& read);

}  // namespace tyvcap
