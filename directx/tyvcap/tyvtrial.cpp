// tyvtrial.exe: opens one video as the capture library will, in a process
// that may be lost. The library starts it with the file's name as its only
// argument and reads its exit code: the connection's result, or
// VFW_E_TIMEOUT when the platform's parser stopped making progress (the
// thread waiting in it is not waited for: the process ends around it).
#include <windows.h>
#include <vfwmsgs.h>

#include <atomic>
#include <string>

#include "progress_watch.h"
#include "tyvcap.h"

namespace {

// What follows the program's own name on the command line, its quotes taken
// off (a file name holds no quote).
std::wstring FileName() {
  const wchar_t* p = GetCommandLineW();
  if (*p == L'"') {
    ++p;
    while (*p && *p != L'"') ++p;
    if (*p) ++p;
  } else {
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
  std::wstring name(p);
  const size_t first = name.find_first_not_of(L" \t\"");
  const size_t last = name.find_last_not_of(L" \t\"");
  return first == std::wstring::npos ? std::wstring() : name.substr(first, last - first + 1);
}

struct Trial {
  std::wstring file;
  HRESULT hr = E_FAIL;
  std::atomic<bool> ready{false};
};

DWORD WINAPI Connect(void* trial) {
  auto* t = static_cast<Trial*>(trial);
  // Setting up COM waits on the platform's other processes, not on work of
  // this one: it counts as starting, not as a stall.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  t->ready = true;
  t->hr = TYVCAP_TrialConnectVideoW(t->file.c_str());
  return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // A codec that crashes ends this process without a box on the screen.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  Trial trial;
  trial.file = FileName();
  if (trial.file.empty()) return static_cast<int>(E_INVALIDARG);
  const HANDLE thread = CreateThread(nullptr, 0, Connect, &trial, 0, nullptr);
  if (!thread) return static_cast<int>(E_OUTOFMEMORY);
  bool done = false;
  const auto work = [&trial] {
    return trial.ready ? tyvcap::OwnProcessWork() : tyvcap::ProgressWatch::kNoReport;
  };
  for (tyvcap::ProgressWatch watch(work); !done && watch.Going();)
    done = WaitForSingleObject(thread, tyvcap::ProgressWatch::kStepMs) == WAIT_OBJECT_0;
  if (!done) TerminateProcess(GetCurrentProcess(), static_cast<UINT>(VFW_E_TIMEOUT));
  CloseHandle(thread);
  ExitProcess(static_cast<UINT>(trial.hr));
}
