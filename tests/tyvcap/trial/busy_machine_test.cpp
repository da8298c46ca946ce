// Valid videos open however busy the machine is: the machine is made busy
// by the test itself, far beyond what a valid file's parser needs to wait
// for. Runs alone (it would slow every other test down).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "directx/tyvcap/tyvcap.h"
#include "tests/tyvcap/avi_fixture.h"

namespace {

// Written by make_foreign_videos.py before the tests run.
const char kFolder[] = "foreign_videos\\";

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// The event by which the busy process says its threads run, named in the
// environment it inherits.
constexpr char kReadyVariable[] = "TYVORN_BUSY_READY";

// Started by the test below: keeps every processor busy 32 times over
// until it is ended.
TEST(BusyMachine, DISABLED_KeepsEveryProcessorBusy) {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  for (DWORD i = 0; i < 32 * system.dwNumberOfProcessors; ++i)
    CloseHandle(CreateThread(
        nullptr, 0,
        [](void*) -> DWORD {
          for (volatile unsigned n = 0;; n = n + 1) {
          }
        },
        nullptr, 0, nullptr));
  char name[64] = "";
  GetEnvironmentVariableA(kReadyVariable, name, sizeof name);
  if (const HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, name)) SetEvent(ready);
  Sleep(INFINITE);
}

// Valid videos open however busy the machine is; each compressed one is a
// fresh copy, so that each is opened as the first time. While every
// processor is kept busy none stands idle, and a parser that gets no
// processor is not taken for one that waits for good: the waits give up
// only after a minute without any progress, and the busy threads leave
// the parser far more than that (a share of a processor, not a 1200th).
TEST(BusyMachine, ValidVideosOpenEveryTime) {
  char ready[64];
  std::snprintf(ready, sizeof ready, "tyvorn-busy-%lu", GetCurrentProcessId());
  const HANDLE running = CreateEventA(nullptr, TRUE, FALSE, ready);
  ASSERT_NE(nullptr, running);
  SetEnvironmentVariableA(kReadyVariable, ready);
  // Ended whichever way the test ends: it would starve every test after it.
  struct Busy {
    HANDLE process = avifixture::StartThisTest(L"BusyMachine.DISABLED_KeepsEveryProcessorBusy");
    ~Busy() {
      if (!process) return;
      TerminateProcess(process, 0);
      WaitForSingleObject(process, INFINITE);
      CloseHandle(process);
    }
  } busy;
  ASSERT_NE(nullptr, busy.process);
  // Its threads run once it says so (or it has ended, which fails below).
  const HANDLE either[] = {running, busy.process};
  EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, either, FALSE, INFINITE)) << "the busy process ended";
  CloseHandle(running);
  for (int copy = 0; copy < 4; ++copy) {
    const std::string name = copy == 3 ? "raw24_30" : "mjpeg_30";
    std::string file = std::string(kFolder) + name + ".avi";
    if (copy < 3) {
      const std::string fresh = std::string(kFolder) + "busy" + std::to_string(copy) + ".avi";
      ASSERT_TRUE(CopyFileA(file.c_str(), fresh.c_str(), FALSE));
      file = fresh;
    }
    SCOPED_TRACE(file);
    int frames = 0, width = 0, height = 0, bits = 0;
    const DWORD start = GetTickCount();
    EXPECT_EQ(S_OK, TYVCAP_InitAVIDecoder2(Wide(file).c_str(), &frames, &width, &height, &bits));
    std::printf("%s opened in %lu ms\n", file.c_str(), GetTickCount() - start);
    EXPECT_EQ(40, frames);
    std::vector<BYTE> buffer(size_t(width) * height * 3 + 1064);
    EXPECT_EQ(S_OK, TYVCAP_GetAVIFrame2(buffer.data(), 39));
    TYVCAP_ExitAVIDecoder2();
  }
}

}  // namespace
