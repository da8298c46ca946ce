// How tyvtrial.exe tries a video: its set-up and the connection of the
// video's source run on a thread of their own, while the calling thread
// looks at their progress every step and gives up on a stall. The set-up
// (COM) waits on the platform's other processes rather than on work of this
// one, so until it is done the process counts as still starting.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "progress_judge.h"

namespace tyvcap {

struct TrialSteps {
  std::function<void()> setUp;
  std::function<int32_t()> connect;   // the connection's result
  // One look at this process's work and the time; the work it reports is
  // taken as kNoReport until the set-up is done.
  std::function<ProgressLook()> look;
  unsigned stepMs = 50;
};

// The connection's result; nothing when it stalled, its thread still
// waiting in the platform (the caller ends the process around it).
std::optional<int32_t> RunTrialSteps(const TrialSteps& steps);

}  // namespace tyvcap
