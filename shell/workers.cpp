/*
 * Keeps the list of running worker handles in ProgramState, packed from index 0 with
 * RunningWorkers as their count, and waits on them from the main thread without freezing its
 * windows: every wait goes in steps of at most 200 ms and pumps the message queue between steps.
 * The functions that wait or stop return at once unless WorkerLimit is 2 or more, and the list
 * functions clamp RunningWorkers into 0..kMaxWorkers before using it as a count.
 */
#include "workers.h"

#include <algorithm>

std::atomic<int32_t> WorkerStopFlag{0};

namespace {

constexpr DWORD kWaitStepMs = 200;

// Index of a handle that has ended or is no usable handle at all, else -1.
int FirstEndedOrBroken(const HANDLE* handles, int count) {
  for (int i = 0; i < count; ++i) {
    const DWORD r = WaitForSingleObject(handles[i], 0);
    if (r != WAIT_TIMEOUT) return i;
  }
  return -1;
}

// Waits for any of the handles in steps, pumping messages after each step.
int WaitForAnyPumping(const HANDLE* handles, int count) {
  for (;;) {
    const DWORD r = WaitForMultipleObjects(DWORD(count), handles, FALSE, kWaitStepMs);
    int ended = -1;
    // WAIT_OBJECT_0 + i names signalled handle i; WAIT_TIMEOUT lies outside both ranges, so a
    // timed-out step only pumps and repeats.
    if (r < WAIT_OBJECT_0 + DWORD(count)) {
      ended = int(r - WAIT_OBJECT_0);
    } else if (r >= WAIT_ABANDONED_0 && r < WAIT_ABANDONED_0 + DWORD(count)) {
      ended = int(r - WAIT_ABANDONED_0);
    } else if (r == WAIT_FAILED) {
      // A broken entry makes the whole wait fail: find it one by one.
      ended = FirstEndedOrBroken(handles, count);
      // Nothing found after a failed wait: one step's sleep keeps the loop from spinning.
      if (ended < 0) Sleep(kWaitStepMs);
    }
    PumpPendingMessages();
    if (ended >= 0) return ended;
  }
}

void Terminate(HANDLE worker) {
  // Child processes (the raw converter) share the list with threads.
  if (GetProcessId(worker) != 0) {
    // GetProcessId is nonzero only for a process handle, so a thread handle gives 0 and goes to
    // TerminateThread.
    TerminateProcess(worker, 1);
  } else {
    TerminateThread(worker, 1);
  }
}

}  // namespace

bool PumpPendingMessages(bool dialogKeys) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The user has ended the program: the quit belongs to the main loop.
      PostQuitMessage(int(msg.wParam));
      return true;
    }
    if (dialogKeys) {
      // IsDialogMessage needs the dialog itself, so the walk climbs from the control to the first
      // window without WS_CHILD.
      HWND top = msg.hwnd;
      while (top && (GetWindowLongA(top, GWL_STYLE) & WS_CHILD)) top = GetParent(top);
      if (top && IsDialogMessageA(top, &msg)) continue;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return false;
}

bool WaitPumping(const HANDLE* handles, DWORD count, DWORD ms) {
  MSG quit;
  // PM_NOREMOVE only looks, so the quit stays queued for PumpPendingMessages below to post again.
  if (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE))
    WaitForMultipleObjects(count, handles, FALSE, ms);
  else
    MsgWaitForMultipleObjects(count, handles, FALSE, ms, QS_ALLINPUT);
  return PumpPendingMessages();
}

void SetWorkerLimit(ProgramState* ps, int processors) {
  // Example: 16 processors stay 16, 100 become 60 (64 places less the 4 extra), and 0 or fewer
  // become 1.
  ps->WorkerLimit = std::clamp(processors, 1, kMaxWorkers - kMaxExtraWorkers);
}

int AppendWorker(ProgramState* ps, HANDLE worker) {
  if (!worker || ps->RunningWorkers < 0 || ps->RunningWorkers >= kMaxWorkers) return 0;
  ps->WorkerHandles[ps->RunningWorkers++] = worker;
  return 1;
}

void WaitForOneWorker(ProgramState* ps) {
  ps->RunningWorkers = std::clamp(ps->RunningWorkers, 0, kMaxWorkers);
  const int running = ps->RunningWorkers;
  if (running == 0) return;
  const int ended = WaitForAnyPumping(ps->WorkerHandles, running);
  // Nobody else holds on to a finished worker's handle.
  CloseHandle(ps->WorkerHandles[ended]);
  // Shifting the later handles down by one keeps the list packed and in starting order; the freed
  // last place is nulled.
  std::copy(ps->WorkerHandles + ended + 1, ps->WorkerHandles + running, ps->WorkerHandles + ended);
  ps->WorkerHandles[running - 1] = nullptr;
  ps->RunningWorkers = running - 1;
}

void WaitForWorkerSlot(ProgramState* ps, int extra) {
  if (ps->WorkerLimit < 2) return;
  ps->RunningWorkers = std::clamp(ps->RunningWorkers, 0, kMaxWorkers);
  // Example: a limit of 4 with extra 1 waits only once five workers run.
  const int threshold = std::min(ps->WorkerLimit + extra, kMaxWorkers);
  if (ps->RunningWorkers > 0 && ps->RunningWorkers >= threshold) WaitForOneWorker(ps);
  PumpPendingMessages();
}

int RemoveEndedWorkers(ProgramState* ps) {
  const int running = std::clamp(ps->RunningWorkers, 0, kMaxWorkers);
  int kept = 0;
  for (int i = 0; i < running; ++i) {
    const HANDLE worker = ps->WorkerHandles[i];
    if (worker && WaitForSingleObject(worker, 0) == WAIT_TIMEOUT) {
      ps->WorkerHandles[kept++] = worker;
    } else if (worker) {
      CloseHandle(worker);
    }
  }
  for (int i = kept; i < running; ++i) ps->WorkerHandles[i] = nullptr;
  ps->RunningWorkers = kept;
  return running - kept;
}

int RemoveWorker(ProgramState* ps, HANDLE worker) {
  const int running = std::clamp(ps->RunningWorkers, 0, kMaxWorkers);
  HANDLE* end = ps->WorkerHandles + running;
  HANDLE* at = std::find(ps->WorkerHandles, end, worker);
  if (!worker || at == end) return 0;
  std::copy(at + 1, end, at);
  ps->WorkerHandles[running - 1] = nullptr;
  ps->RunningWorkers = running - 1;
  return 1;
}

void WaitForAllWorkers(ProgramState* ps) {
  // An extra of 1 - WorkerLimit makes the threshold 1, so each round waits for one worker until
  // none is listed.
  if (ps->WorkerLimit < 2) return;
  while (ps->RunningWorkers > 0) WaitForWorkerSlot(ps, 1 - ps->WorkerLimit);
}

void StopWorkers(ProgramState* ps, int wait, DWORD timeoutMs) {
  if (ps->WorkerLimit < 2) return;
  WorkerStopFlag = 1;
  const DWORD start = GetTickCount();
  for (HANDLE& worker : ps->WorkerHandles) {
    if (!worker) continue;
    for (;;) {
      const DWORD spent = GetTickCount() - start;
      // With wait 1 there is no deadline; otherwise the last step shrinks to the time left, e.g.
      // 9900 of 10000 ms spent gives a 100 ms step.
      if (wait != 1 && spent >= timeoutMs) break;
      const DWORD step = wait == 1 ? kWaitStepMs : std::min(kWaitStepMs, timeoutMs - spent);
      const DWORD r = WaitForSingleObject(worker, step);
      PumpPendingMessages();
      if (r != WAIT_TIMEOUT) break;
    }
    // Any worker still running after its wait is terminated; every listed handle is then closed
    // and its place nulled.
    if (WaitForSingleObject(worker, 0) == WAIT_TIMEOUT) Terminate(worker);
    CloseHandle(worker);
    worker = nullptr;
  }
  ps->RunningWorkers = 0;
}
