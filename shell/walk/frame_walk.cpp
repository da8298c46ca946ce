/*
 * Runs the items of a pass. SerialExecutor reads and treats item after item on the calling thread.
 * WalkFrames puts Prepare before any executor's Run and Finish after it, and WalkSource wraps that
 * in Open and Close.
 */
#include "shell/walk/frame_walk.h"

WalkResult SerialExecutor::Run(FramePass* pass, int32_t begin, int32_t end, WalkHost* host) {
  char text[kStepTextSize];
  for (int32_t k = begin; k < end; ++k) {
    if (host && host->Poll()) return WalkResult::kAborted;
    pass->StepText(k, text, sizeof text);
    if (host && text[0]) host->ShowStep(text);
    ItemResult r = pass->Read(k, &ws_);
    // Work runs only after a read that gave kDone; a skipped item only moves the loop on to the
    // next one.
    if (r == ItemResult::kDone) r = pass->Work(k, &ws_);
    if (r == ItemResult::kFailed) return WalkResult::kFailed;
  }
  return WalkResult::kCompleted;
}

WalkResult WalkFrames(FrameExecutor* executor, FramePass* pass, int32_t count, WalkHost* host) {
  if (!pass->Prepare()) {
    pass->Finish(false);
    return WalkResult::kFailed;
  }
  const WalkResult r = executor->Run(pass, 0, count, host);
  pass->Finish(r == WalkResult::kCompleted);
  return r;
}

WalkResult WalkSource(FrameExecutor* executor, SourcePass* pass, WalkHost* host) {
  int32_t count = 0;
  if (!pass->Open(&count)) return WalkResult::kNotOpened;
  const WalkResult r = WalkFrames(executor, pass, count, host);
  pass->Close();
  return r;
}
