// Closing the program while long work keeps the windows alive: the question
// comes up inside the work's own message pump, "Ja" stops the work, the
// quit still waits in the queue afterwards, and the main loop then ends with
// it, as a close from the idle frame does.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "app/program_main.h"
#include "shell/buffers/buffer_slots.h"
#include "shell/display/printing.h"
#include "shell/walk/frame_pool.h"
#include "shell/walk/win_walk_host.h"
#include "shell/walk/win_worker_threads.h"
#include "shell/workers.h"
#include "stacking/series/native_pictures.h"
#include "stacking/timelapse/time_lapse_dialog.h"
#include "stacking/win32/win_stack_host.h"
#include "tests/app/app_fixture.h"
#include "tests/shell/testkit/dib_canvas.h"
#include "tests/shell/testkit/message_script.h"

namespace {

// The main loop's answer when no quit was left for it.
constexpr int kNoQuit = 99;

// The main loop as the program runs it, ended by a timer when nothing else
// ends it.
int RunMainLoop() {
  const UINT_PTR timer = SetTimer(nullptr, 0, 3000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(kNoQuit); });
  const int code = RunMessageLoop();
  KillTimer(nullptr, timer);
  return code;
}

bool QuitWaiting() {
  MSG msg;
  return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

// --- the waits; each checks that its work stopped early where it can stop

class SlowPass : public FramePass {
 public:
  void StepText(int32_t k, char* text, size_t capacity) override { std::snprintf(text, capacity, "Bild %d", int(k)); }
  bool ReadsOnAnyThread() const override { return true; }
  ItemResult Read(int32_t, WalkWorkspace*) override { return ItemResult::kDone; }
  ItemResult Work(int32_t, WalkWorkspace*) override {
    Sleep(5);
    ++worked;
    return ItemResult::kDone;
  }
  std::atomic<int> worked{0};
};

void ThreadedRun() {
  ProgramState* ps = &gProgramState;
  ps->AbortRequested = ps->PauseRequested = 0;
  WorkerStopFlag = 0;
  SlowPass pass;
  WinWorkerThreads threads(ps);
  PoolExecutor pool(2, &threads);
  WinStackHost host(ps, nullptr);
  EXPECT_EQ(WalkResult::kAborted, pool.Run(&pass, 0, 400, &host));
  EXPECT_LT(pass.worked.load(), 400);
  EXPECT_EQ(0, ps->RunningWorkers);
}

DWORD WINAPI ShortWorker(LPVOID) {
  Sleep(400);
  return 0;
}

// The bookkeeping's wait for a free place; its workers end by themselves.
void WorkerSlotWait() {
  ProgramState* ps = &gProgramState;
  const int32_t limit = ps->WorkerLimit;
  ps->WorkerLimit = 2;
  for (int i = 0; i < 2; ++i) AppendWorker(ps, CreateThread(nullptr, 0, ShortWorker, nullptr, 0, nullptr));
  WaitForWorkerSlot(ps, 0);
  EXPECT_EQ(1, ps->RunningWorkers);
  WaitForAllWorkers(ps);
  ps->WorkerLimit = limit;
}

// A walk over fifty frames, a few milliseconds each.
class SlowSource : public SourcePass {
 public:
  bool Open(int32_t* count) override {
    *count = 50;
    return true;
  }
  void Close() override {}
  void StepText(int32_t, char* text, size_t capacity) override { std::snprintf(text, capacity, "Bild"); }
  ItemResult Read(int32_t, WalkWorkspace*) override { return ItemResult::kDone; }
  ItemResult Work(int32_t, WalkWorkspace*) override {
    ++walked;
    Sleep(2);
    return ItemResult::kDone;
  }
  int32_t walked = 0;
};

void FrameWalkOfASeries() {
  SlowSource source;
  SerialExecutor serial;
  WinWalkHost host(&gProgramState, nullptr);
  gProgramState.AbortRequested = 0;
  EXPECT_EQ(WalkResult::kAborted, WalkSource(&serial, &source, &host));
  EXPECT_LT(source.walked, 50);
}

int CountFiles(const std::string& pattern) {
  WIN32_FIND_DATAA found;
  const HANDLE find = FindFirstFileA(pattern.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  int n = 0;
  do ++n;
  while (FindNextFileA(find, &found));
  FindClose(find);
  return n;
}

// Three small grey sources and two pictures between each two of them.
void TimeLapseSeries() {
  const std::string dir = std::string(gProgramState.ProgramDirectory) + "\\";
  const std::string target = dir + "zeitreihe";
  CreateDirectoryA(target.c_str(), nullptr);
  ImageHeader h;
  InitImageHeader(&h);
  h.width = 32;
  h.height = 24;
  h.colourType = 0;
  std::vector<int16_t> samples(size_t(h.width * h.height));
  for (int i = 0; i < 3; ++i) {
    for (size_t k = 0; k < samples.size(); ++k) samples[k] = int16_t((k * 37 + size_t(i) * 5000) % 30000);
    char name[64];
    std::snprintf(name, sizeof name, "quelle%04d.png", i);
    ASSERT_EQ(1, SaveNativePicture((dir + name).c_str(), ".png", samples.data(), &h));
  }
  ProgramState* ps = &gProgramState;
  ps->Preprocess = 0;
  EXPECT_EQ(0, WritePictureSeries((dir + "quelle0000.png").c_str(), target.c_str(), 2, 1, FALSE, FALSE, nullptr));
  EXPECT_LT(CountFiles(target + "\\pic_*.jpg"), 7);
}

void Printing() {
  Canvas page(300, 300, RGB(255, 255, 255), true, 24);
  EXPECT_EQ(0, PrintImage(page.dc(), 0, 0, 300, 300, 24, 1, 1, &gProgramState));
  EXPECT_EQ(nullptr, gMessageDialog);
}

struct Wait {
  const char* name;
  void (*run)();
};

void PrintTo(const Wait& wait, std::ostream* out) { *out << wait.name; }

const Wait kWaits[] = {
    {"ThreadedRun", ThreadedRun},
    {"WorkerSlot", WorkerSlotWait},
    {"FrameWalk", FrameWalkOfASeries},
    {"TimeLapse", TimeLapseSeries},
    {"Printing", Printing},
};

class QuitWhileWorking : public AppTest, public testing::WithParamInterface<Wait> {};

TEST_P(QuitWhileWorking, TheWorkStopsAndTheMainLoopEnds) {
  gProgramState.QuitWithoutAsking = 0;
  LoadPicture(1, "druck.fts", 64, 64, 1);   // for the printing
  MessageBoxScript boxes;
  boxes.Answer(IDYES);
  // The close box, pressed while the work runs.
  PostMessageA(Frame(), WM_CLOSE, 0, 0);
  GetParam().run();
  ASSERT_GE(boxes.Count(), 1u) << "the work did not pump the close";
  EXPECT_EQ("Willst Du abbrechen ?", boxes.Box(0).text);
  EXPECT_TRUE(QuitWaiting()) << "the work took the quit";
  EXPECT_EQ(0, RunMainLoop());
}

INSTANTIATE_TEST_SUITE_P(Waits, QuitWhileWorking, testing::ValuesIn(kWaits),
                         [](const testing::TestParamInfo<Wait>& info) { return std::string(info.param.name); });

}  // namespace
