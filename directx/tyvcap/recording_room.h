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
// Room kept ahead of the frames: the multiplexer's buffer and a few frames
// besides, with their index entries.
constexpr uint64_t kLeadBytes = 64 * 1024 + 1024;
constexpr uint64_t kLeadFrames = 4;

}  // namespace tyvcap
