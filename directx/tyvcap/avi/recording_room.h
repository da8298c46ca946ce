// What the recording's file writer takes on the disk besides the frames it
// is given: the header's space, taken when the file is made, and the room it
// keeps ahead of the frames while it writes. The main program's offer of
// frames allows for both. Platform-free.
#pragma once

#include <cstdint>

namespace tyvcap {

// Space taken for the multiplexer's header and first index when the file is
// made: they need about 64 KB for one video stream.
constexpr uint32_t kHeaderReserve = 128 * 1024;
// What the multiplexer may hold before it writes.
constexpr uint64_t kMuxBufferBytes = 64 * 1024;
// The frame duration a format that states none is taken to have (100 ns
// units): ten frames a second. The multiplexer divides by it.
constexpr int64_t kStandInFrameDuration = 1000000;
// Room kept ahead of the frames: the multiplexer's buffer and a few frames
// besides, with their index entries.
constexpr uint64_t kLeadBytes = kMuxBufferBytes + 1024;
constexpr uint64_t kLeadFrames = 4;
// The room grows a page at a time, never by less than a chunk head: the
// layout lays a new room as a JUNK chunk of its own before the sizes take
// it in.
constexpr uint64_t kRoomStep = 4096;

// Wine's multiplexer keeps its file positions in signed 32 bits: past 2^31
// bytes it writes frames to the wrong places and indexes that point at
// nothing, and no longer completes the file. A file of one recording
// therefore ends, with all the multiplexer adds when it completes it, below
// this, whichever multiplexer writes it.
constexpr uint64_t kMuxFileLimit = (uint64_t{1} << 31) - (uint64_t{1} << 20);

// Whether one more frame of frameBytes still fits into a file the
// multiplexer wrote up to fileEnd, after `frames` frames: its buffer not yet
// written, the frame's chunk, the room of one more standard index
// (4,000 entries), and, when it completes the file, its old index (16 bytes
// a frame, one entry besides) with its head and the 8 bytes after it.
inline bool FrameFitsMuxFile(uint64_t fileEnd, uint64_t frames, uint64_t frameBytes) {
  const uint64_t end = fileEnd > kHeaderReserve ? fileEnd : kHeaderReserve;
  const uint64_t added = kMuxBufferBytes + 8 + frameBytes + 1 + (32 + 4000 * 8) + 16 * (frames + 2) + 8 + 8;
  return frameBytes < kMuxFileLimit && added <= kMuxFileLimit && end <= kMuxFileLimit - added;
}

}  // namespace tyvcap
