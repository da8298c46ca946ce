// A recording ends as stalled only when frames the camera delivered do not
// reach its file: a slow camera (a long exposure, a trigger, a first frame
// that takes its time, a pause) records on however long its file stands
// still; a writer that stops while frames come, a frame the multiplexer
// never takes, or a camera whose frames stop reaching the multiplexer end
// it after the patience.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "directx/tyvcap/avi/recording_watch.h"

namespace {

using tyvcap::RecordingProgress;

// A camera and a writer second by second: at each listed second the camera
// delivers a frame of `frameBytes`, which the multiplexer takes at once;
// the file grows by each frame a frame later (the platform's multiplexer
// writes one when the next arrives) unless the writer stopped by then.
struct Recording {
  const char* what;
  std::vector<int> frameSeconds;
  int writerStopsAt = 1 << 30;     // from then on nothing reaches the disk
  int handingFrom = 1 << 30;       // a frame handed over from then on is never taken
  int cameraDropsFrom = 1 << 30;   // from then on the camera drops every frame (counted), 50 a second
  uint64_t frameBytes = 57608;
  int stalledAt;                   // the first second the watch says stalled; -1 never (in 200 s)
};

int FirstStall(const Recording& r) {
  const uint32_t t0 = 0xFFFFF000u;   // the millisecond clock wraps during the run
  tyvcap::RecordingWatch watch;
  watch.Start(t0);
  RecordingProgress p;
  uint64_t waiting = 0;   // bytes handed over, not yet written
  for (int s = 0; s <= 200; ++s) {
    for (int ms = 0; ms < 1000; ms += 40) {
      const uint32_t now = t0 + uint32_t(s) * 1000 + uint32_t(ms);
      if (ms == 0) {
        for (int f : r.frameSeconds) {
          if (f != s) continue;
          if (s >= r.handingFrom) {
            if (!p.handing) {
              p.handing = true;
              p.handingSinceMs = now;
            }
            continue;
          }
          // The frame before it goes to the disk as this one is taken.
          if (s < r.writerStopsAt) p.written += waiting;
          waiting = r.frameBytes + 8;
          p.handed += r.frameBytes + 8;
          p.largest = r.frameBytes + 8;
          ++p.framesHanded;
          p.cameraFrames = s < r.cameraDropsFrom ? p.framesHanded : p.cameraFrames;
        }
        if (s >= r.cameraDropsFrom) p.cameraFrames += 50;
      }
      if (watch.Stalled(now, p)) return s;
    }
  }
  return -1;
}

TEST(RecordingWatch, EndsARecordingOnlyWhenDeliveredFramesDoNotReachTheFile) {
  auto every = [](int from, int step, int to) {
    std::vector<int> v;
    for (int s = from; s <= to; s += step) v.push_back(s);
    return v;
  };
  auto join = [](std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Overdue once more than the buffer and two frames wait (65,536 + 2 x
  // 57,616 + 1,024 bytes: the fourth frame of 57,608 bytes after the last
  // growth; the nineteenth of 4,000), stalled five seconds after.
  const Recording runs[] = {
      {"a frame every 7 s (50 fps stated)", every(0, 7, 200), 1 << 30, 1 << 30, 1 << 30, 57608, -1},
      {"a frame every 3 s", every(0, 3, 200), 1 << 30, 1 << 30, 1 << 30, 57608, -1},
      {"a first frame after 10 s", every(10, 1, 200), 1 << 30, 1 << 30, 1 << 30, 57608, -1},
      {"a minute's pause", join(every(0, 1, 20), every(81, 1, 200)), 1 << 30, 1 << 30, 1 << 30, 57608, -1},
      {"small frames every 7 s", every(0, 7, 200), 1 << 30, 1 << 30, 1 << 30, 100, -1},
      {"the writer stops as the camera pauses: what waits may wait", every(0, 1, 20), 20, 1 << 30, 1 << 30, 57608,
       -1},
      {"the writer stops at 30 s while frames come each second", every(0, 1, 200), 30, 1 << 30, 1 << 30, 57608, 37},
      {"the writer stops at 10 s, the camera pauses at 20 s", every(0, 1, 20), 10, 1 << 30, 1 << 30, 57608, 17},
      {"the writer stops at 30 s, frames of 4,000 bytes", every(0, 1, 200), 30, 1 << 30, 1 << 30, 4000, 52},
      {"a frame handed over at 30 s is never taken", every(0, 1, 200), 1 << 30, 30, 1 << 30, 57608, 35},
      {"the camera's frames stop reaching the multiplexer at 30 s", every(0, 1, 29), 1 << 30, 1 << 30, 30, 57608, 35},
  };
  for (const Recording& r : runs) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.stalledAt, FirstStall(r));
  }
}

}  // namespace
