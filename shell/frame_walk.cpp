/*
 * Opens the job once, pumps messages and checks the abort flag before each frame, and closes the
 * job after every successful open, whether the walk ends by abort, failure or completion.
 */
#include "frame_walk.h"

#include "workers.h"

WalkEnd RunFrameWalk(const FrameWalk& walk, const volatile BOOL* abortFlag) {
  int32_t count = 0;
  if (!walk.open(walk.job, &count)) return WalkEnd::NotOpened;
  WalkEnd end = WalkEnd::Done;
  for (int32_t i = 0; i < count; ++i) {
    const bool quit = PumpPendingMessages();
    if (quit || (abortFlag && *abortFlag)) {
      end = WalkEnd::Aborted;
      break;
    }
    if (!walk.frame(walk.job, i)) {
      end = WalkEnd::Failed;
      break;
    }
  }
  walk.close(walk.job);
  return end;
}
