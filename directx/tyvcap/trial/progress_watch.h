// A wait on the platform, watched as progress_judge.h says: every look, on
// the waiting thread, reads the processor time of what is waited for, the
// clock and the idle time of the processors this process may run on.
#pragma once

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "directx/tyvcap/trial/progress_judge.h"

namespace tyvcap {

// The processor time this process's threads other than the calling one
// have taken, in 100 ns units: the work a wait watched from the calling
// thread waits for, without what the watching itself costs (in a minute of
// looks that alone would pass for progress). The platform tells the times
// of this process and of the calling thread only.
inline ULONGLONG OthersWork() {
  const auto units = [](const FILETIME& t) { return static_cast<ULONGLONG>(t.dwHighDateTime) << 32 | t.dwLowDateTime; };
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  const ULONGLONG process = units(kernel) + units(user);
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return process;
  const ULONGLONG own = units(kernel) + units(user);
  return process > own ? process - own : 0;
}

// The time in which a processor this process may run on stood idle, since
// it was made: time the waited-for process could have worked in.
class FreeProcessorTime {
 public:
  FreeProcessorTime() {
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &mask_, &system)) mask_ = ~DWORD_PTR{0};
    known_ = Idle(&idle_);
  }
  // Milliseconds; where the platform tells no idle time, all the time is free.
  uint64_t Ms() {
    const ULONGLONG now = GetTickCount64();
    const uint64_t passed = now - last_;
    last_ = now;
    uint64_t idle = 0;
    if (!known_ || !Idle(&idle)) {
      free_ += passed;
      return free_;
    }
    // A step can hold more idle time than wall time: several processors.
    free_ += std::min<uint64_t>((idle - idle_) / 10000, passed);
    idle_ = idle;
    return free_;
  }

 private:
  // The summed idle time of the processors of the mask, 100 ns units.
  bool Idle(uint64_t* idle) const {
    SYSTEM_PROCESSOR_PERFORMANCE_INFORMATION each[64];
    ULONG got = 0;
    if (NtQuerySystemInformation(SystemProcessorPerformanceInformation, each, sizeof each, &got) != 0) return false;
    *idle = 0;
    for (ULONG i = 0; i < got / sizeof each[0] && i < 8 * sizeof mask_; ++i)
      if (mask_ >> i & 1) *idle += static_cast<uint64_t>(each[i].IdleTime.QuadPart);
    return true;
  }

  DWORD_PTR mask_ = 0;
  bool known_ = false;
  uint64_t idle_ = 0;
  uint64_t free_ = 0;
  ULONGLONG last_ = GetTickCount64();
};

class ProgressWatch {
 public:
  static constexpr uint64_t kNoReport = ProgressJudge::kNoReport;
  // How long one look waits.
  static constexpr DWORD kStepMs = 50;

  // `work`: the processor time of what is waited for.
  explicit ProgressWatch(std::function<ULONGLONG()> work = OthersWork) : work_(std::move(work)) {}

  ProgressLook Look() { return ProgressLook{GetTickCount64() - begin_, free_.Ms(), work_()}; }
  // Whether the wait may go on.
  bool Going() { return judge_.Going(Look()); }

 private:
  const std::function<ULONGLONG()> work_;
  const ULONGLONG begin_ = GetTickCount64();
  FreeProcessorTime free_;
  ProgressJudge judge_;
};

}  // namespace tyvcap
