// A walk over a source that must be opened: open, items, close on every
// path, messages pumped before each item by the Windows host, an abort seen
// before the next item.
#include "shell/walk/frame_walk.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "shell/walk/win_walk_host.h"
#include "state_fixture.h"

namespace {

// This pointer lets the stop window's procedure, which carries no user data, reach the state that
// the current test walks over.
ProgramState* gState = nullptr;

// A message-only window: what it receives arrives only through a pump.
LRESULT CALLBACK StopWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP) {
    // The abort flag rises only when the posted message is dispatched, so an aborted walk shows
    // that the host pumped messages between items.
    gState->AbortRequested = 1;
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND StopWindow() {
  static HWND window = [] {
    WNDCLASSA c{};
    c.lpfnWndProc = StopWindowProc;
    c.hInstance = GetModuleHandleA(nullptr);
    c.lpszClassName = "WalkSourceStop";
    RegisterClassA(&c);
    // HWND_MESSAGE makes a message-only window; it is created on first use and kept for all cases.
    return CreateWindowA("WalkSourceStop", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, c.hInstance, nullptr);
  }();
  return window;
}

class FakeSource : public SourcePass {
 public:
  FakeSource(bool opens, int32_t count, int32_t failAt = -1, int32_t abortAfter = -1)
      : opens_(opens), count_(count), failAt_(failAt), abortAfter_(abortAfter) {}
  bool Open(int32_t* count) override {
    log += "o";
    *count = count_;
    // The count is filled in even when opening fails, yet the failing case expects only "o" in the
    // log: no item is read and nothing is closed.
    return opens_;
  }
  void Close() override { log += "c"; }
  void StepText(int32_t, char* text, size_t capacity) override { std::snprintf(text, capacity, "%s", ""); }
  ItemResult Read(int32_t k, WalkWorkspace*) override {
    // Reading logs each item's number, so the log shows which items were reached and in what
    // order.
    log += std::to_string(k);
    return ItemResult::kDone;
  }
  ItemResult Work(int32_t k, WalkWorkspace*) override {
    // The stop is posted during item k's work, so k is already logged; the abort must be seen
    // before item k+1, and abortAfter 1 gives o01c.
    if (k == abortAfter_) PostMessageA(StopWindow(), WM_APP, 0, 0);
    // With failAt 2 the log is o012c: the failing item was read, the walk stops after it, and the
    // source is still closed.
    return k == failAt_ ? ItemResult::kFailed : ItemResult::kDone;
  }
  std::string log;

 private:
  bool opens_;
  int32_t count_, failAt_, abortAfter_;
};

TEST(WalkSource, EveryPathClosesWhatWasOpened) {
  auto ps = MakeState();
  gState = ps.get();
  struct Case {
    const char* what;
    FakeSource pass;
    WalkResult end;
    const char* log;
  };
  Case cases[] = {
      {"all frames", FakeSource(true, 5), WalkResult::kCompleted, "o01234c"},
      {"open fails", FakeSource(false, 5), WalkResult::kNotOpened, "o"},
      {"no frames", FakeSource(true, 0), WalkResult::kCompleted, "oc"},
      {"a frame fails", FakeSource(true, 5, 2), WalkResult::kFailed, "o012c"},
      {"stopped through the pump", FakeSource(true, 5, -1, 1), WalkResult::kAborted, "o01c"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The flag is cleared for each case, because the aborting case leaves it raised.
    ps->AbortRequested = 0;
    WinWalkHost host(ps.get(), nullptr);
    SerialExecutor serial;
    // Each case gets a fresh host and executor, and the pass's whole log is compared afterwards.
    EXPECT_EQ(c.end, WalkSource(&serial, &c.pass, &host));
    EXPECT_EQ(c.log, c.pass.log);
  }
  DisposeState(ps.get());
}

}  // namespace
