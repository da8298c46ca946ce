// Waits on the platform (its parser opening a video, a frame after a seek)
// are judged by the work the waited-for process does, not by the clock: a
// busy machine gives a valid file's parser little time, but some every few
// seconds, while a parser that waits for good on a file it cannot make
// sense of takes next to none (what waiting and reporting cost). A wait
// has stalled when the process took less than kProgressWork of processor
// time in kStallMs (1 % of a processor: a starved process gets more); it
// has lost its way past kMostWork of processor time or kMostWaitMs in all.
// A process that cannot report its work yet (one still starting) is given
// kFirstReportMs.
#pragma once

#include <windows.h>

#include <functional>

namespace tyvcap {

// The processor time this process has taken, in 100 ns units. (The
// platform answers the same for another process, and for any thread, so a
// process watched from outside reports its own.)
inline ULONGLONG OwnProcessWork() {
  const auto units = [](const FILETIME& t) { return static_cast<ULONGLONG>(t.dwHighDateTime) << 32 | t.dwLowDateTime; };
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  return units(kernel) + units(user);
}

class ProgressWatch {
 public:
  static constexpr DWORD kStallMs = 5000;
  static constexpr ULONGLONG kProgressWork = 500000;   // 50 ms, in 100 ns units
  static constexpr ULONGLONG kMostWork = 600000000;    // 60 s
  static constexpr DWORD kMostWaitMs = 180000;
  static constexpr DWORD kFirstReportMs = 60000;
  // What the work function answers before the process can report.
  static constexpr ULONGLONG kNoReport = ~0ull;
  // How long one look waits, and how often a watched process reports.
  static constexpr DWORD kStepMs = 50;
  static constexpr DWORD kReportMs = 250;

  // `work`: the processor time of the process waited for.
  explicit ProgressWatch(std::function<ULONGLONG()> work = OwnProcessWork) : work_(std::move(work)) {}

  // Whether the wait may go on.
  bool Going() {
    const DWORD now = GetTickCount();
    const ULONGLONG work = work_();
    if (work == kNoReport) return now - begin_ < kFirstReportMs;
    if (!reported_) {
      reported_ = true;
      markWork_ = startWork_ = work;
      mark_ = now;
    }
    if (work - markWork_ >= kProgressWork) {
      markWork_ = work;
      mark_ = now;
    }
    return now - mark_ < kStallMs && work - startWork_ < kMostWork && now - begin_ < kMostWaitMs;
  }

 private:
  const std::function<ULONGLONG()> work_;
  const DWORD begin_ = GetTickCount();
  DWORD mark_ = begin_;
  bool reported_ = false;
  ULONGLONG startWork_ = 0;
  ULONGLONG markWork_ = 0;
};

}  // namespace tyvcap
