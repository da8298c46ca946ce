// Stands in for tyvtrial.exe beside a copy of the capture library: notes
// its command line in runs.txt beside itself, then crashes as a codec might
// (ending with the crash's code, as the platform ends a crashed program when
// no debugger is called in).
#include <windows.h>

#include <string>

namespace {

LONG WINAPI EndWithTheCrash(EXCEPTION_POINTERS* crash) {
  TerminateProcess(GetCurrentProcess(), crash->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

int main() {
  char self[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string runs(self, n);
  runs = runs.substr(0, runs.find_last_of('\\') + 1) + "runs.txt";
  const HANDLE file = CreateFileA(runs.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
  const std::string line = std::string(GetCommandLineA()) + "\n";
  DWORD written = 0;
  WriteFile(file, line.data(), DWORD(line.size()), &written, nullptr);
  CloseHandle(file);
  SetUnhandledExceptionFilter(EndWithTheCrash);
  RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  return 0;
}
