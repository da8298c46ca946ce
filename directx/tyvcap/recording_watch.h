// Whether a running recording still gets frames into its file. A writer
// that hangs, or a multiplexer that no longer takes frames, leaves the
// camera's frames nowhere while the recording seems to run: the file stops
// growing. Platform-free.
#pragma once

#include <cstdint>

namespace tyvcap {

class RecordingWatch {
 public:
  // No file grows faster than a frame a time, nor does a writer get a pause
  // of this long on a healthy machine.
  static constexpr uint32_t kPatienceMs = 5000;

  // A recording starts at nowMs (a millisecond clock that may wrap), its
  // frames frameDuration apart (100 ns units; 0 unknown).
  void Start(uint32_t nowMs, int64_t frameDuration) {
    since_ = nowMs;
    written_ = 0;
    const int64_t frames = frameDuration > 0 ? 4 * frameDuration / 10000 : 0;
    patience_ = frames > kPatienceMs ? static_cast<uint32_t>(frames > 0x7FFFFFFF ? 0x7FFFFFFF : frames) : kPatienceMs;
  }
  // A look at the recording: `written`, the bytes its files took so far.
  // True once they stood still for the patience (kPatienceMs, or four
  // frames' time when that is longer).
  bool Stalled(uint32_t nowMs, uint64_t written) {
    if (written != written_) {
      written_ = written;
      since_ = nowMs;
      return false;
    }
    return nowMs - since_ >= patience_;
  }
  // How long the file has stood still, in milliseconds.
  uint32_t StillMs(uint32_t nowMs) const { return nowMs - since_; }

 private:
  uint32_t since_ = 0;
  uint64_t written_ = 0;
  uint32_t patience_ = kPatienceMs;
};

}  // namespace tyvcap
