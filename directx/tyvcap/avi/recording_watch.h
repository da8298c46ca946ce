// Whether a running recording still gets its frames into its file. A writer
// that hangs, a multiplexer that no longer writes what it is given, or a
// capture pin whose frames stop reaching the file leave the camera's frames
// nowhere while the recording seems to run. A camera that is slow (a long
// exposure, a trigger that does not come, a first frame that takes its
// time) delivers nothing for a while, and its file rightly stands still:
// the watch counts from the frames the camera delivered, never from the
// clock alone. Platform-free.
#pragma once

#include <algorithm>
#include <cstdint>

#include "directx/tyvcap/avi/recording_room.h"

namespace tyvcap {

// What the recording did so far, each count running over its files.
struct RecordingProgress {
  uint64_t written = 0;        // bytes the multiplexer wrote into the files
  uint64_t handed = 0;         // bytes of the frames handed to it, as chunks (head and pad byte)
  uint64_t largest = 0;        // the largest of those chunks
  uint64_t framesHanded = 0;   // frames handed to it
  uint64_t cameraFrames = 0;   // frames the camera took for the recording or dropped (0: it does not say)
  bool handing = false;        // a frame is being handed to it, since handingSinceMs
  uint32_t handingSinceMs = 0;
};

class RecordingWatch {
 public:
  // No writer gets a pause of this long on a healthy machine.
  static constexpr uint32_t kPatienceMs = 5000;

  // A recording starts at nowMs (a millisecond clock that may wrap).
  void Start(uint32_t nowMs, uint32_t patienceMs = kPatienceMs) {
    *this = RecordingWatch();
    patience_ = patienceMs;
    writtenSince_ = nowMs;
  }
  // A look at the recording; true once frames the camera delivered have
  // not reached the file for the patience: a frame handed to the
  // multiplexer and not taken; more bytes handed to it than it may hold
  // back (its buffer, the frame it waits with and one on its way) while
  // the file does not grow; frames the camera took or dropped while none
  // reaches the multiplexer.
  bool Stalled(uint32_t nowMs, const RecordingProgress& p) {
    if (looked_ && p.written != last_.written) writtenSince_ = nowMs;
    // A frame reached the multiplexer: the camera's frames after it are waited for anew.
    if (!looked_ || p.framesHanded != last_.framesHanded || p.cameraFrames < cameraAtHand_) {
      cameraAtHand_ = p.cameraFrames;
      waiting_ = false;
    }
    if (!waiting_ && p.cameraFrames > cameraAtHand_) {
      waiting_ = true;
      waitingSince_ = nowMs;
    }
    const uint64_t mayHold = kMuxBufferBytes + 2 * p.largest + 1024;
    const bool behind = p.handed > p.written && p.handed - p.written > mayHold;
    if (behind && !behind_) behindSince_ = nowMs;
    behind_ = behind;
    last_ = p;
    looked_ = true;
    if (p.handing && nowMs - p.handingSinceMs >= patience_) return true;
    if (behind_ && std::min(nowMs - writtenSince_, nowMs - behindSince_) >= patience_) return true;
    return waiting_ && nowMs - waitingSince_ >= patience_;
  }

 private:
  uint32_t patience_ = kPatienceMs;
  bool looked_ = false;
  RecordingProgress last_;
  uint32_t writtenSince_ = 0;   // the file last grew
  uint64_t cameraAtHand_ = 0;   // the camera's count when a frame last reached the multiplexer
  bool waiting_ = false;        // the camera delivered since, from waitingSince_ on
  uint32_t waitingSince_ = 0;
  bool behind_ = false;         // more handed over than the multiplexer may hold, since behindSince_
  uint32_t behindSince_ = 0;
};

}  // namespace tyvcap
