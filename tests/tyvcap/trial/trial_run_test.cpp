// The trial's run with made-up looks: each look is 50 ms later, every
// processor idle and no work done, so the judge's rules say after how many
// looks a stall is called (100 looks are 5 s of free time). The set-up and
// the connection wait for a number of looks; the looks taken bound the test.
#include "directx/tyvcap/trial/trial_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace {

using tyvcap::ProgressJudge;
using tyvcap::ProgressLook;
using tyvcap::TrialSteps;

struct MadeUpLooks {
  std::atomic<int> taken{0};
  std::atomic<int> setUpEndedAt{-1};
  // Lets every wait of the steps end; the connection says when it has.
  std::atomic<bool> released{false};
  std::atomic<bool> ended{false};

  // The steps' thread no longer touches this once it has ended.
  ~MadeUpLooks() {
    released = true;
    while (!ended) std::this_thread::yield();
  }
  ProgressLook Look() {
    const uint64_t n = uint64_t(++taken);
    return ProgressLook{50 * n, 50 * n, 0};
  }
  void WaitForLooks(int n) const {
    while (taken < n && !released) std::this_thread::yield();
  }
  // The set-up waits for setUpLooks looks, the connection for as many
  // more (for good when negative) and then answers 7.
  TrialSteps Steps(int setUpLooks, int connectLooks) {
    TrialSteps s;
    s.setUp = [this, setUpLooks] {
      WaitForLooks(setUpLooks);
      setUpEndedAt = taken.load();
    };
    s.connect = [this, connectLooks] {
      WaitForLooks(connectLooks < 0 ? INT32_MAX : setUpEndedAt + connectLooks);
      ended = true;
      return int32_t(7);
    };
    s.look = [this] { return Look(); };
    s.stepMs = 1;
    return s;
  }
};

// Setting up COM waits on the platform's other processes: 10 s of it
// without work is a start, not a stall.
TEST(TrialRun, ASlowSetUpIsNoStall) {
  MadeUpLooks looks;
  EXPECT_EQ(std::optional<int32_t>(7), tyvcap::RunTrialSteps(looks.Steps(200, 10)));
  EXPECT_GE(looks.setUpEndedAt, 200);
}

// A connection that makes no progress is given up 5 s of free processor
// time after the set-up, however long that took.
TEST(TrialRun, AConnectionWithoutProgressStallsFromTheSetUpsEnd) {
  for (const int setUpLooks : {0, 200}) {
    MadeUpLooks looks;
    EXPECT_EQ(std::nullopt, tyvcap::RunTrialSteps(looks.Steps(setUpLooks, -1))) << setUpLooks;
    const int judged = looks.taken - looks.setUpEndedAt;
    EXPECT_GE(judged, int(ProgressJudge::kStallFreeMs / 50) - 1) << setUpLooks;
    EXPECT_LE(judged, int(ProgressJudge::kStallFreeMs / 50) + 2) << setUpLooks;
  }
}

}  // namespace
