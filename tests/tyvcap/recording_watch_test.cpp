// A recording whose file stops growing ends, but not before the frames the
// multiplexer may hold back (its 64 KB buffer) could have come: small
// frames at a slow pace fill that buffer only after many seconds.
#include <gtest/gtest.h>

#include <cstdint>

#include "recording_watch.h"

namespace {

TEST(RecordingWatch, GivesUpOnlyAfterTheFramesTheBufferHolds) {
  constexpr int64_t kMs = 10000;   // 100 ns units
  const struct Row {
    const char* what;
    int64_t frameDuration;
    uint64_t frameBytes;
    uint32_t patienceMs;   // worked out by hand
  } rows[] = {
      {"50 frames a second of 57,600 bytes", 20 * kMs, 57600, 5000},
      {"a second a frame of 16 KB: 4 frames fill the buffer, the 5th writes", 1000 * kMs, 16384, 5000},
      {"a second a frame of 8 KB: 8 fill it", 1000 * kMs, 8192, 9000},
      {"two seconds a frame of 100 KB: four frames", 2000 * kMs, 100000, 8000},
      {"two seconds a frame, size unknown: four frames", 2000 * kMs, 0, 8000},
      {"pace unknown", 0, 1000, 5000},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Started just before the millisecond clock wraps.
    const uint32_t start = 0xFFFFF000u;
    tyvcap::RecordingWatch watch;
    watch.Start(start, r.frameDuration, r.frameBytes);
    EXPECT_FALSE(watch.Stalled(start + 100, 1000));
    EXPECT_FALSE(watch.Stalled(start + 100 + r.patienceMs - 1, 1000));
    EXPECT_TRUE(watch.Stalled(start + 100 + r.patienceMs, 1000));
    // Growing again starts the patience anew.
    EXPECT_FALSE(watch.Stalled(start + 200 + r.patienceMs, 2000));
  }
}

}  // namespace
