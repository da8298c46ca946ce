// The chunks of an AVI file's video frames: those its index lists, and
// every further whole frame its frame lists hold (a file without an index, a
// recording that never completed, a file cut short, the later parts of a
// large file its index does not list). The platform's reader passes over a frame whose chunk is
// empty (a recording's multiplexer writes one for a dropped frame) or cut
// short, and hands out another frame in its place; the chunks tell such
// frames apart. Uncompressed frames are unpacked here, so the decoder reads
// them from the file without the platform. Platform-free: the decoder and
// the tests both use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "directx/tyvcap/avi/avi_layout.h"

namespace tyvcap {

// The video stream's picture format (its bitmap info header) and first frame.
struct AviVideoFormat {
  int32_t width = 0;
  int32_t height = 0;          // negative for rows top-down
  uint16_t bitCount = 0;
  uint32_t compression = 0;    // 0: uncompressed RGB
  uint32_t start = 0;          // the stream's first frame on the file's time line
  uint32_t scale = 0, rate = 0;   // rate / scale frames per second; 0 when the stream does not say
  std::vector<uint8_t> palette;   // B,G,R,0 per colour of an 8-bit picture's colour table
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
  // before; empty when neither the index nor the frame list says it.
  std::vector<uint64_t> offsets;
  uint32_t pictureBytes = 0;       // bytes of an uncompressed picture; 0 for compressed video
  AviVideoFormat format;
  // The file is an AVI with a video stream that cannot be shown (its format
  // is missing or fails AviFormatShowable), whose index lists more frames
  // than the file's bytes can hold, or whose JPEG frames do not start as
  // JPEG pictures do: not to be decoded at all.
  bool refused = false;
  // The file ends before its sizes or its index say, or does not say where
  // it ends (a recording that never completed): a file cut short.
  bool cut = false;
  // The chunks are every frame the file holds: its frame lists were walked
  // past what its index lists.
  bool listed = false;

  // Whether the file holds no picture for the frame: its chunk is empty,
  // or shorter than an uncompressed picture (a longer one holds it at its
  // start, as a driver that rounds its buffers up writes it). Frames the
  // index does not list are not judged.
  bool Lacks(size_t frame) const {
    return frame < sizes.size() && (sizes[frame] == 0 || sizes[frame] < pictureBytes);
  }
};

// The first video stream's format and chunks of a RIFF AVI file of fileSize
// bytes, from its OpenDML index or else its idx1 (whose offsets count from
// the "movi" list or from the file's start, as the first chunk shows). Every
// frame needs a chunk head and an index entry of 8 bytes each, so an index
// of more than fileSize / 16 frames is refused before anything is kept. An
// entry whose chunk begins before the one listed before it ends, or lies
// inside another chunk, in the header or an index, is no frame; a whole
// frame chunk between two entries that the index misses or misplaces is
// one, in its place. The parts after the first are read only for a video
// stream that can be shown.
// After the last chunk the index places (or from the start, without an index
// that can be placed) the frame lists of every part of the file are walked:
// every whole chunk of the stream is a frame, up to the first chunk cut
// short or bytes that are no chunk. A file whose stream's uncompressed
// picture is larger than the whole file holds no frame: cut, or refused when
// it says it is whole. No chunks for anything but a RIFF AVI.
AviFrameChunks ReadAviFrameChunks(uint64_t fileSize, const ReadAt& read);

// Whether the chunks are pictures the decoder unpacks itself: uncompressed
// 8 or 24 bits a pixel, rows either way up, or 8-bit grey under its own
// code ("Y800"), every chunk placed.
bool AviFramesUnpackable(const AviFrameChunks& chunks);

// Whether the 8-byte head just before a frame's chunk data agrees with the
// chunks: a video chunk ("..db" or "..dc") of the size they give. An index
// that points elsewhere gives no frame rather than another picture.
bool FrameChunkHeadAgrees(const uint8_t* head, uint32_t size);

// Bytes of one row of an uncompressed picture in the file (padded to 4).
uint64_t AviRowBytes(const AviVideoFormat& format);

// The sides, bits and code a bitmap info header of n bytes (its size first)
// states; false when it is shorter than one.
bool ReadBitmapFormat(const uint8_t* header, size_t n, AviVideoFormat* format);

// Bytes of one picture of the format stored uncompressed, saturated: the
// planes or pairs of a YUV code, rows of AviRowBytes otherwise (frames
// under another code are no larger); 0 for a side below 1.
uint64_t UncompressedPictureBytes(const AviVideoFormat& format);

// Bytes of one frame of a bitmap info header of n bytes: the image size it
// states, or else its UncompressedPictureBytes; 0 when unknown.
uint64_t BitmapFrameBytes(const uint8_t* header, size_t n);

// An uncompressed picture of `format` (its chunk data, AviRowBytes x height
// bytes) as the decoder hands frames out: rows of width x 3 bytes blue,
// green, red, the bottom row first; 8-bit pixels through the colour table
// (grey when it has none, black beyond it).
void UnpackAviPicture(const AviVideoFormat& format, const uint8_t* data, uint8_t* dst);

}  // namespace tyvcap
