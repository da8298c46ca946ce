/*
 * Runs the set-up and then the connection on a detached thread that shares a TrialState with the
 * caller through a shared_ptr, so the state lives on if the thread stalls past the return. The
 * caller waits on the condition variable for stepMs at a time, and between waits hands the judge
 * one look at the progress. TrialExitOf then turns the result into the process's exit code.
 */
#include "directx/tyvcap/trial/trial_run.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace tyvcap {
namespace {

// Shared with the thread, which may outlive the run when it stalls.
struct TrialState {
  std::mutex lock;
  std::condition_variable ended;
  bool setUp = false;
  bool done = false;
  int32_t result = 0;
};

}  // namespace

std::optional<int32_t> RunTrialSteps(const TrialSteps& steps) {
  const auto state = std::make_shared<TrialState>();
  std::thread([state, setUp = steps.setUp, connect = steps.connect] {
    setUp();
    {
      const std::lock_guard<std::mutex> hold(state->lock);
      state->setUp = true;
    }
    const int32_t result = connect();
    const std::lock_guard<std::mutex> hold(state->lock);
    state->result = result;
    state->done = true;
    state->ended.notify_all();
  }).detach();
  ProgressJudge judge;
  for (;;) {
    bool setUp = false;
    {
      std::unique_lock<std::mutex> hold(state->lock);
      // The predicate catches a done flag set before the wait began; false means stepMs passed
      // with the thread still running.
      if (state->ended.wait_for(hold, std::chrono::milliseconds(steps.stepMs), [&] { return state->done; }))
        return state->result;
      setUp = state->setUp;
    }
    ProgressLook look = steps.look();
    // Until set-up finishes, the work reported is hidden, so a slow COM start is not judged a
    // stall.
    if (!setUp) look.work = ProgressJudge::kNoReport;
    if (!judge.Going(look)) return std::nullopt;
  }
}

TrialExit TrialExitOf(const std::optional<int32_t>& connection) {
  constexpr int32_t kOutOfMemory = int32_t(0x8007000E);   // E_OUTOFMEMORY
  if (!connection) return kTrialStalled;
  if (*connection >= 0) return kTrialOpened;
  // Any negative result other than this one counts as a refusal.
  return *connection == kOutOfMemory ? kTrialNoMemory : kTrialRefused;
}

}  // namespace tyvcap
