/*
 * Starts and joins the workers of a threaded walk with Win32 threads, listing each handle in
 * ProgramState through AppendWorker and unlisting it with RemoveWorker before it is closed. One
 * auto-reset event carries the workers' signal to Wait, and JoinAll waits in 200 ms steps while
 * window messages are pumped.
 */
#include "shell/walk/win_worker_threads.h"

#include <algorithm>

#include "shell/workers.h"

namespace {

DWORD WINAPI WorkerMain(LPVOID task) {
  static_cast<WorkerTask*>(task)->RunWorker();
  return 0;
}

}  // namespace

WinWorkerThreads::WinWorkerThreads(ProgramState* ps) : ps_(ps), wake_(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}

WinWorkerThreads::~WinWorkerThreads() {
  JoinAll();
  if (wake_) CloseHandle(wake_);
}

bool WinWorkerThreads::Start(WorkerTask* task) {
  // MsgWaitForMultipleObjects takes one handle less than the list holds.
  if (!wake_ || threads_.size() >= size_t(MAXIMUM_WAIT_OBJECTS - 1)) return false;
  const HANDLE thread = CreateThread(nullptr, 0, WorkerMain, task, 0, nullptr);
  if (!thread) return false;
  threads_.push_back(thread);
  // A full list leaves the thread unlisted; it is still waited for here.
  AppendWorker(ps_, thread);
  return true;
}

void WinWorkerThreads::Signal() {
  if (wake_) SetEvent(wake_);
}

void WinWorkerThreads::Wait(uint32_t timeoutMs) {
  if (wake_)
    WaitPumping(&wake_, 1, timeoutMs);
  else
    PumpPendingMessages();
}

void WinWorkerThreads::JoinAll() {
  while (!threads_.empty()) {
    WaitPumping(threads_.data(), DWORD(threads_.size()), 200);
    // Threads still running move to the front in their order; any handle that no longer times out,
    // ended or unusable, is unlisted, closed and erased.
    auto ended = std::stable_partition(threads_.begin(), threads_.end(),
                                       [](HANDLE t) { return WaitForSingleObject(t, 0) == WAIT_TIMEOUT; });
    for (auto t = ended; t != threads_.end(); ++t) {
      RemoveWorker(ps_, *t);
      CloseHandle(*t);
    }
    threads_.erase(ended, threads_.end());
  }
}

bool WinWorkerThreads::StopAsked() const { return WorkerStopFlag.load() != 0; }
