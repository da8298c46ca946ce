// tyvtrial.exe: opens one video as the capture library will, in a process
// that may be lost. The library starts it with the file's name as its only
// argument and reads its exit code, one of trial_run.h's own: the video
// opened, was refused, the memory ran short, or the platform's parser
// stopped making progress (the thread waiting in it is not waited for: the
// process ends around it). Any other end is not this program's own.
#include <windows.h>

#include <exception>
#include <string>

#include "directx/tyvcap/trial/progress_watch.h"
#include "directx/tyvcap/trial/trial_run.h"
#include "directx/tyvcap/tyvcap.h"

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

// Ended, not exited: a thread may still wait in the platform's parser, and
// nothing of this process needs tidying up.
[[noreturn]] void End(tyvcap::TrialExit code) {
  TerminateProcess(GetCurrentProcess(), code);
  ExitProcess(code);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // A codec that crashes ends this process without a box on the screen.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  const std::wstring file = FileName();
  if (file.empty()) End(tyvcap::kTrialNoFile);
  try {
    tyvcap::ProgressWatch watch;
    tyvcap::TrialSteps steps;
    steps.setUp = [] { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); };
    steps.connect = [&file] { return static_cast<int32_t>(TYVCAP_TrialConnectVideoW(file.c_str())); };
    steps.look = [&watch] { return watch.Look(); };
    steps.stepMs = tyvcap::ProgressWatch::kStepMs;
    End(tyvcap::TrialExitOf(tyvcap::RunTrialSteps(steps)));
  } catch (const std::exception&) {
    // No thread for the trial: that says nothing of the file.
    End(tyvcap::kTrialNoMemory);
  }
}
