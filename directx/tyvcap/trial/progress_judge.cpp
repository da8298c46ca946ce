#include "directx/tyvcap/trial/progress_judge.h"

namespace tyvcap {

bool ProgressJudge::Going(const ProgressLook& look) {
  if (look.wallMs >= kMostWaitMs) return false;
  if (look.work == kNoReport) return look.freeMs < kFirstReportFreeMs;
  if (!reported_) {
    reported_ = true;
    startWork_ = markWork_ = look.work;
    markWallMs_ = look.wallMs;
    markFreeMs_ = look.freeMs;
  }
  // Added, not subtracted: a reading a little below the one before (two
  // clocks read one after the other) is no progress.
  if (look.work >= markWork_ + kProgressWork) {
    markWork_ = look.work;
    markWallMs_ = look.wallMs;
    markFreeMs_ = look.freeMs;
  }
  return look.work < startWork_ + kMostWork && look.freeMs < markFreeMs_ + kStallFreeMs &&
         look.wallMs < markWallMs_ + kStallWallMs;
}

}  // namespace tyvcap
