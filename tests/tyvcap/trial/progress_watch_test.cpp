// What a wait's looks read as the work waited for: the processor time of
// the process's other threads, not the watching thread's own (a minute of
// looks would pass for progress).
#include "directx/tyvcap/trial/progress_watch.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

constexpr ULONGLONG kSpun = 2000000;   // 200 ms, in 100 ns units

ULONGLONG ThreadWork() {
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  return (static_cast<ULONGLONG>(kernel.dwHighDateTime) << 32 | kernel.dwLowDateTime) +
         (static_cast<ULONGLONG>(user.dwHighDateTime) << 32 | user.dwLowDateTime);
}

// Works until this thread has taken kSpun of processor time, however long
// a busy machine makes that.
void Spin() {
  const ULONGLONG begin = ThreadWork();
  for (volatile unsigned n = 0; ThreadWork() - begin < kSpun; n = n + 1) {
  }
}

TEST(ProgressWatch, TheWatchingThreadsOwnWorkIsNoProgress) {
  const ULONGLONG before = tyvcap::OthersWork();
  Spin();
  EXPECT_LT(tyvcap::OthersWork() - before, tyvcap::ProgressJudge::kProgressWork);
}

TEST(ProgressWatch, AnotherThreadsWorkIsProgress) {
  const ULONGLONG before = tyvcap::OthersWork();
  std::thread(Spin).join();
  EXPECT_GE(tyvcap::OthersWork() - before, kSpun - 100000);
}

}  // namespace
