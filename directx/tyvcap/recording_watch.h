// Whether a running recording still gets frames into its file. A writer
// that hangs, or a multiplexer that no longer takes frames, leaves the
// camera's frames nowhere while the recording seems to run: the file stops
// growing. Platform-free.
#pragma once

#include <algorithm>
#include <cstdint>

#include "recording_room.h"

namespace tyvcap {

class RecordingWatch {
 public:
  // No writer gets a pause of this long on a healthy machine.
  static constexpr uint32_t kPatienceMs = 5000;

  // A recording starts at nowMs (a millisecond clock that may wrap), its
  // frames frameDuration apart (100 ns units; 0 unknown) and frameBytes
  // large (0 unknown). The file grows once the multiplexer's buffer is
  // full: small frames at a slow pace take several frames' time for that.
  void Start(uint32_t nowMs, int64_t frameDuration, uint64_t frameBytes) {
    since_ = nowMs;
    written_ = 0;
    const uint64_t buffered = frameBytes ? (kMuxBufferBytes + frameBytes - 1) / frameBytes + 1 : 0;
    const int64_t frames = static_cast<int64_t>(std::min<uint64_t>(std::max<uint64_t>(4, buffered), 1 << 20));
    const int64_t framesMs = frameDuration > 0 ? std::min<int64_t>(frameDuration / 10000, 1 << 20) * frames : 0;
    patience_ = static_cast<uint32_t>(std::clamp<int64_t>(framesMs, kPatienceMs, 0x7FFFFFFF));
  }
  // A look at the recording: `written`, the bytes its files took so far.
  // True once they stood still for the patience (kPatienceMs, or the time
  // of the frames the multiplexer may hold, four at least, when that is
  // longer).
  bool Stalled(uint32_t nowMs, uint64_t written) {
    if (written != written_) {
      written_ = written;
      since_ = nowMs;
      return false;
    }
    return nowMs - since_ >= patience_;
  }

 private:
  uint32_t since_ = 0;
  uint64_t written_ = 0;
  uint32_t patience_ = kPatienceMs;
};

}  // namespace tyvcap
