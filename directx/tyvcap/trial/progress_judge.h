// Waits on the platform (its parser opening a video, a frame after a seek)
// are judged by the work the waited-for process does in the time it could
// have worked, not by the clock alone. A parser that waits for good on a
// file it cannot make sense of takes next to no processor time although
// processors stand idle beside it; a valid file's parser on a busy machine
// also takes little, but only because no processor is free for it, and it
// does get some now and then.
//
// So a wait has stalled when, since the process last made progress
// (kProgressWork of processor time), processors it may run on stood idle
// for kStallFreeMs, or kStallWallMs passed however busy the machine was. It
// has lost its way past kMostWork of processor time or kMostWaitMs in all.
// A process that cannot report its work yet (one still starting) is given
// kFirstReportFreeMs of free processor time.
#pragma once

#include <cstdint>

namespace tyvcap {

// One look at a wait, everything counted from its beginning.
struct ProgressLook {
  uint64_t wallMs = 0;
  // The part of wallMs in which a processor the process may run on stood
  // idle (at any moment at most the wall time, however many processors).
  uint64_t freeMs = 0;
  // The waited-for process's processor time in 100 ns units; kNoReport
  // while it cannot report yet.
  uint64_t work = 0;
};

class ProgressJudge {
 public:
  static constexpr uint64_t kNoReport = ~0ull;
  static constexpr uint64_t kProgressWork = 500000;   // 50 ms, in 100 ns units
  static constexpr uint64_t kStallFreeMs = 5000;
  static constexpr uint64_t kStallWallMs = 60000;
  static constexpr uint64_t kMostWork = 600000000;   // 60 s
  static constexpr uint64_t kMostWaitMs = 180000;
  static constexpr uint64_t kFirstReportFreeMs = 60000;

  // Whether the wait may go on after this look; looks come in time order.
  bool Going(const ProgressLook& look);

 private:
  bool reported_ = false;
  uint64_t startWork_ = 0;
  // The last progress: the work then, and when.
  uint64_t markWork_ = 0;
  uint64_t markWallMs_ = 0;
  uint64_t markFreeMs_ = 0;
};

}  // namespace tyvcap
