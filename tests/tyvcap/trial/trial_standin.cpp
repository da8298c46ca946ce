// Stands in for tyvtrial.exe beside a copy of the capture library: notes
// its command line in runs.txt beside itself, then ends as the line of
// standin.txt beside it for this run tells (the last line for every later
// run; without the file it crashes):
//   crash      an access violation, ending with the crash's code, as the
//              platform ends a crashed program when no debugger is called in
//   breakpoint a breakpoint, ending so with its code (0x80000003)
//   abort      the C library's abort()
//   exit CODE  ends with CODE (decimal or 0x hex)
//   opens, refuses, nomemory, stalls
//              the trial's own verdicts, as tyvtrial.exe ends with them
//   hold WHAT  waits until go.txt appears beside it, then does WHAT (or
//              ends with 1 once the process that started it has ended)
//   linger     never ends by itself, whatever becomes of the process that
//              started it (only after two minutes, so that a test that
//              failed leaves nothing behind for long)
#include <windows.h>
#include <tlhelp32.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "directx/tyvcap/trial/trial_run.h"

namespace {

LONG WINAPI EndWithTheCrash(EXCEPTION_POINTERS* crash) {
  TerminateProcess(GetCurrentProcess(), crash->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

std::string Folder() {
  char self[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
  const std::string program(self, n);
  return program.substr(0, program.find_last_of('\\') + 1);
}

// Notes this run; how many runs there were before it.
size_t NoteRun(const std::string& folder) {
  size_t before = 0;
  {
    std::ifstream runs(folder + "runs.txt");
    for (std::string line; std::getline(runs, line);) ++before;
  }
  const HANDLE file = CreateFileA((folder + "runs.txt").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                  OPEN_ALWAYS, 0, nullptr);
  const std::string line = std::string(GetCommandLineA()) + "\n";
  DWORD written = 0;
  WriteFile(file, line.data(), DWORD(line.size()), &written, nullptr);
  CloseHandle(file);
  return before;
}

// The process that started this one, to wait on.
HANDLE Parent() {
  DWORD parent = 0;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32 e{};
  e.dwSize = sizeof e;
  for (BOOL more = Process32First(snapshot, &e); more; more = Process32Next(snapshot, &e))
    if (e.th32ProcessID == GetCurrentProcessId()) parent = e.th32ParentProcessID;
  CloseHandle(snapshot);
  return parent ? OpenProcess(SYNCHRONIZE, FALSE, parent) : nullptr;
}

void EndAsTold(const std::string& folder, const std::string& line) {
  const size_t space = line.find(' ');
  const std::string how = line.substr(0, space);
  const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
  const struct {
    const char* name;
    UINT code;
  } kVerdicts[] = {{"opens", tyvcap::kTrialOpened},
                   {"refuses", tyvcap::kTrialRefused},
                   {"nomemory", tyvcap::kTrialNoMemory},
                   {"stalls", tyvcap::kTrialStalled}};
  for (const auto& v : kVerdicts)
    if (how == v.name) ExitProcess(v.code);
  if (how == "exit") ExitProcess(UINT(std::strtoul(rest.c_str(), nullptr, 0)));
  if (how == "abort") std::abort();
  if (how == "linger") {
    Sleep(120000);
    ExitProcess(1);
  }
  if (how == "hold") {
    // A test that failed and left this behind must not leave it waiting.
    const HANDLE parent = Parent();
    while (GetFileAttributesA((folder + "go.txt").c_str()) == INVALID_FILE_ATTRIBUTES)
      if (!parent || WaitForSingleObject(parent, 10) == WAIT_OBJECT_0) ExitProcess(1);
    EndAsTold(folder, rest);
  }
  SetUnhandledExceptionFilter(EndWithTheCrash);
  if (how == "breakpoint") DebugBreak();
  RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
}

}  // namespace

int main() {
  const std::string folder = Folder();
  const size_t run = NoteRun(folder);
  std::vector<std::string> lines;
  std::ifstream told(folder + "standin.txt");
  for (std::string line; std::getline(told, line);)
    if (!line.empty()) lines.push_back(line);
  EndAsTold(folder, lines.empty() ? "crash" : lines[run < lines.size() ? run : lines.size() - 1]);
  return 0;
}
