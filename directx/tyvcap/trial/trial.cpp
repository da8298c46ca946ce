// A compressed video is opened in a process of its own before this one
// opens it: the platform's parser waits for good on some files it cannot
// make sense of, and a thread left waiting in it brings down the process
// that holds it when that process ends. That other process is tyvtrial.exe
// beside this library; it gives up by itself when the parser stalls, and is
// ended from here should it not end within a minute, and with this process.
// It inherits no handle: the file's name goes on its command line, the
// verdict comes back as its exit code (trial_run.h).
#include <cstdlib>
#include <string>
#include <vector>

#include "directx/tyvcap/file_identity.h"
#include "directx/tyvcap/graph/session.h"
#include "directx/tyvcap/trial/trial_run.h"
#include "directx/tyvcap/tyvcap.h"

namespace tyvcap {
namespace {

// Files tried, with a verdict about the file itself (Lasting), so that
// opening one again (a second click in the chooser, a preview, the passes
// of a stacking run) costs no second process; a file changed since (in size
// or time written) is tried again. The chooser tries a file on a thread of
// its own.
KnownFiles<HRESULT> g_tried;

// tyvtrial.exe in the folder this library was loaded from.
std::wstring TrialProgram() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(g_module, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      std::wstring module(path.data(), n);
      const size_t slash = module.find_last_of(L"\\/");
      return (slash == std::wstring::npos ? std::wstring() : module.substr(0, slash + 1)) + L"tyvtrial.exe";
    }
    path.resize(path.size() * 2);
  }
}

// However busy the machine, the wait for a trial ends within a minute. The
// trial's own judge names a stall sooner where a processor stands idle; a
// trial still running then never got that far (it hangs in its start, or
// its parser keeps it busy for good).
constexpr DWORD kTrialMostMs = 60000;

// A test gives a trial that never ends a shorter limit, never a longer one.
DWORD TrialLimitMs() {
  char text[16];
  const DWORD n = GetEnvironmentVariableA("TYVCAP_TRIAL_LIMIT_MS", text, sizeof text);
  const unsigned long ms = n > 0 && n < sizeof text ? std::strtoul(text, nullptr, 10) : 0;
  return ms > 0 && ms < kTrialMostMs ? static_cast<DWORD>(ms) : kTrialMostMs;
}

// The job every trial runs in. Its processes end when its last handle
// closes, and this process holds that handle until it ends, however it
// ends: a trial never outlives the program.
HANDLE MakeTrialJob() {
  const HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (!job) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) return job;
  CloseHandle(job);
  return nullptr;
}

HANDLE TrialJob() {
  static const HANDLE job = MakeTrialJob();
  return job;
}

// A refusal by the parser; the decoder names it by the file as it finds it.
constexpr HRESULT kRefused = VFW_E_INVALID_MEDIA_TYPE;

// What the trial's exit code says. Its own codes (trial_run.h) name its
// verdict; a process whose memory ran short ends with one of the system's
// codes for that, whoever ran short; the loader's codes say the program
// never ran its own code. Any other end (a crash's status, a breakpoint,
// abort's 3, 0, the parser's HRESULT) is the video's doing.
HRESULT VerdictOf(DWORD code) {
  switch (code) {
    case kTrialOpened:
      return S_OK;
    case kTrialRefused:
      return kRefused;
    case kTrialNoMemory:
    case static_cast<DWORD>(E_OUTOFMEMORY):
    case 0xC0000017:   // no memory
    case 0xC000012D:   // the commit limit reached
    case 0xC000009A:   // no resources
      ReportError("The trial program ran short of memory!  code=0x%x", static_cast<HRESULT>(code));
      return E_OUTOFMEMORY;
    case kTrialStalled:
      ReportError("The video did not open in time!  hr=0x%x", VFW_E_TIMEOUT);
      return VFW_E_TIMEOUT;
    case kTrialNoFile:
    case 0xC0000135:   // a library it needs is missing
    case 0xC0000139:   // an entry it needs is missing
    case 0xC0000142:   // a library failed to start
    case 0xC000007B:   // not a program for this platform
      ReportError("The trial program could not run!  code=0x%x", static_cast<HRESULT>(code));
      return TYVCAP_E_TRIAL_NOT_STARTED;
    default:
      ReportError("The video brought the trial program down!  code=0x%x", static_cast<HRESULT>(code));
      return TYVCAP_E_TRIAL_CRASHED;
  }
}

// Whether a verdict is about the file as it is: it opened, the parser
// refused it, it took the trial down. A stall may come from a busy moment
// or a disk spinning up, and a trial that did not run, was stopped or
// lacked memory said nothing of the file: those are tried again.
bool Lasting(HRESULT verdict) { return verdict == S_OK || verdict == kRefused || verdict == TYVCAP_E_TRIAL_CRASHED; }

// The trial's verdict; TYVCAP_E_TRIAL_NOT_STARTED when no trial process
// could run. The wait for it is alertable: an APC queued to this thread
// ends the trial (TYVCAP_E_TRIAL_ENDED_BY_APC).
HRESULT RunTrial(const wchar_t* fileName) {
  const std::wstring program = TrialProgram();
  if (program.empty()) return TYVCAP_E_TRIAL_NOT_STARTED;
  std::wstring command = L"\"" + program + L"\" \"" + fileName + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // Held until it is in the job: it runs no code untied.
  if (!CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW | CREATE_SUSPENDED,
                      nullptr, nullptr, &startup, &process)) {
    ReportError("The trial program did not start!  hr=0x%x", HRESULT_FROM_WIN32(GetLastError()));
    return TYVCAP_E_TRIAL_NOT_STARTED;
  }
  // Untied (a platform without jobs for it), it still ends by itself:
  // better than no compressed video at all.
  const HANDLE job = TrialJob();
  if (!job || !AssignProcessToJobObject(job, process.hProcess))
    ReportError("The trial program is not tied to this one!  hr=0x%x", HRESULT_FROM_WIN32(GetLastError()));
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  const DWORD waited = WaitForSingleObjectEx(process.hProcess, TrialLimitMs(), TRUE);
  DWORD code = 0;
  if (waited == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &code);
  } else {
    TerminateProcess(process.hProcess, kTrialStalled);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  CloseHandle(process.hProcess);
  if (waited == WAIT_IO_COMPLETION) return TYVCAP_E_TRIAL_ENDED_BY_APC;
  if (waited != WAIT_OBJECT_0) {
    ReportError("The trial program did not end in time!  hr=0x%x", VFW_E_TIMEOUT);
    return VFW_E_TIMEOUT;
  }
  return VerdictOf(code);
}

}  // namespace

HRESULT TrialOpenVideo(const wchar_t* fileName) {
  FileIdentity file;
  if (!IdentifyFile(fileName, &file)) return VFW_E_NOT_FOUND;
  HRESULT verdict = S_OK;
  if (g_tried.Recall(file, &verdict)) return verdict;
  verdict = RunTrial(fileName);
  if (Lasting(verdict)) g_tried.Keep(file, verdict);
  return verdict;
}

}  // namespace tyvcap

// What tyvtrial.exe runs on a thread of its own: the file's source connected
// to the grabber and let go again.
extern "C" HRESULT TYVCAP_CALL TYVCAP_TrialConnectVideoW(const wchar_t* fileName) {
  if (!fileName) return E_POINTER;
  tyvcap::EnsureCom();
  return tyvcap::ConnectDecodingSource(fileName);
}
