// The judge of a wait on the platform, over made-up timelines of a waited-for
// process: how much processor time it took in each step, and how much of
// the step a processor it may run on stood idle. Where the wait gives up is
// worked out by hand from the rules: a stall is 5 s of free processor time
// or 60 s of any time without 50 ms of work; 60 s of work or 180 s in all
// are too much; a process that cannot report is given 60 s of free time.
#include "directx/tyvcap/trial/progress_judge.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using tyvcap::ProgressJudge;
using tyvcap::ProgressLook;

constexpr int64_t kMs = 10000;   // 100 ns units in a millisecond
constexpr uint64_t kStepMs = 50;

// What a step of kStepMs brings: free milliseconds, work in 100 ns units,
// and whether the process reports at all.
struct Step {
  uint64_t freeMs;
  int64_t work;
  bool reports = true;
};

// The wall time at which the judge gives up, looking every step from 0 on;
// 0 when it still goes on at 10 minutes.
uint64_t GivesUpAt(const std::function<Step(uint64_t wallMs)>& timeline) {
  ProgressJudge judge;
  ProgressLook look;
  look.work = 1000 * kMs;
  for (uint64_t wall = 0; wall <= 600000; wall += kStepMs) {
    const Step s = timeline(wall);
    look.wallMs = wall;
    ProgressLook seen = look;
    if (!s.reports) seen.work = ProgressJudge::kNoReport;
    if (!judge.Going(seen)) return wall;
    // What the step from here on brings, seen at the next look.
    look.freeMs += s.freeMs;
    look.work = uint64_t(int64_t(look.work) + s.work);
  }
  return 0;
}

TEST(ProgressJudge, GivesUpWhereTheRulesSay) {
  const struct {
    const char* process;
    std::function<Step(uint64_t)> timeline;
    uint64_t givesUpAt;
  } cases[] = {
      {"waits for good, processors idle", [](uint64_t) { return Step{kStepMs, 0}; }, 5000},
      {"waits for good, half a processor idle", [](uint64_t) { return Step{kStepMs / 2, 0}; }, 10000},
      {"waits for good, no processor ever idle", [](uint64_t) { return Step{0, 0}; }, 60000},
      // A starved valid parser: 10 ms of work every 2 s, nothing free.
      {"starved, working now and then",
       [](uint64_t wall) { return Step{0, wall % 2000 == 0 ? 10 * kMs : 0}; }, 180000},
      // 50 ms of work every 4.9 s beside idle processors: progress each time.
      {"slow but going", [](uint64_t wall) { return Step{kStepMs, wall % 4900 == 0 ? 50 * kMs : 0}; }, 180000},
      {"progress once, then waits",
       [](uint64_t wall) { return Step{kStepMs, wall == 3950 ? 50 * kMs : 0}; }, 9000},
      // 49 ms is not progress.
      {"too little progress", [](uint64_t wall) { return Step{kStepMs, wall == 3950 ? 49 * kMs : 0}; }, 5000},
      // The work read as the process's less the watching thread's, one
      // after the other, dips by a tick now and then: no progress.
      {"waits for good, its readings dipping",
       [](uint64_t wall) { return Step{kStepMs, wall % 100 == 0 ? -10 * int64_t(kMs) : 10 * int64_t(kMs)}; }, 5000},
      {"works on two processors for good", [](uint64_t) { return Step{0, 2 * kStepMs * kMs}; }, 30000},
      {"never reports, processors idle", [](uint64_t) { return Step{kStepMs, 0, false}; }, 60000},
      {"never reports, no processor idle", [](uint64_t) { return Step{0, 0, false}; }, 180000},
      // Starting takes 20 s beside idle processors, then it waits for good:
      // its stall is counted from its first report.
      {"starts, then waits", [](uint64_t wall) { return Step{kStepMs, 0, wall >= 20000}; }, 25000},
  };
  for (const auto& c : cases) EXPECT_EQ(c.givesUpAt, GivesUpAt(c.timeline)) << c.process;
}

}  // namespace
