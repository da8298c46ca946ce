// A compressed video is opened in a process of its own before this one
// opens it: the platform's parser waits for good on some files it cannot
// make sense of, and a thread left waiting in it brings down the process
// that holds it when that process ends. That other process is tyvtrial.exe
// beside this library; it gives up by itself when the parser stalls, and is
// ended from here should it never end. It inherits no handle: the file's name
// goes on its command line, the verdict comes back as its exit code.
#include <string>
#include <vector>

#include "progress_watch.h"
#include "session.h"
#include "tyvcap.h"

namespace tyvcap {
namespace {

// Files tried, with a verdict that lasts (it opens, it is refused, it took
// the trial down), so that opening one again (a second click in the
// chooser, a preview, the passes of a stacking run) costs no second
// process; a file changed since (in size or time written) is tried again.
struct TriedFile {
  std::wstring path;
  ULONGLONG size = 0;
  FILETIME written = {};
  HRESULT verdict = S_OK;
};
std::vector<TriedFile> g_tried;
constexpr size_t kTriedKept = 32;
// The chooser tries a file on a thread of its own.
SRWLOCK g_triedLock = SRWLOCK_INIT;

bool Stat(const wchar_t* file, TriedFile* out) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(file, GetFileExInfoStandard, &data)) return false;
  out->path = file;
  out->size = static_cast<ULONGLONG>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
  out->written = data.ftLastWriteTime;
  return true;
}

bool Same(const TriedFile& a, const TriedFile& b) {
  return a.size == b.size && CompareFileTime(&a.written, &b.written) == 0 &&
         CompareStringOrdinal(a.path.c_str(), -1, b.path.c_str(), -1, TRUE) == CSTR_EQUAL;
}

bool Remembered(const TriedFile& file, HRESULT* verdict) {
  AcquireSRWLockShared(&g_triedLock);
  bool found = false;
  for (const TriedFile& known : g_tried)
    if (Same(known, file)) {
      *verdict = known.verdict;
      found = true;
      break;
    }
  ReleaseSRWLockShared(&g_triedLock);
  return found;
}

void Remember(const TriedFile& file) {
  AcquireSRWLockExclusive(&g_triedLock);
  for (auto it = g_tried.begin(); it != g_tried.end(); ++it)
    if (Same(*it, file)) {
      g_tried.erase(it);
      break;
    }
  if (g_tried.size() == kTriedKept) g_tried.erase(g_tried.begin());
  g_tried.push_back(file);
  ReleaseSRWLockExclusive(&g_triedLock);
}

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

// The loader's answers for a program that never got to run its own code.
bool NeverRan(DWORD code) {
  switch (code) {
    case 0xC0000135:   // a library it needs is missing
    case 0xC0000139:   // an entry it needs is missing
    case 0xC0000142:   // a library failed to start
    case 0xC000007B:   // not a program for this platform
      return true;
    default:
      return false;
  }
}

// What the trial's exit code says. The trial ends with 0 when the video
// opened, VFW_E_TIMEOUT when its parser stalled, or the connection's
// failure (an HRESULT: severity bit set, the reserved bit clear); any other
// end (a crash's code such as 0xC0000005, abort's 3, a code of no meaning)
// is not its own, and the file took it down.
HRESULT VerdictOf(DWORD code) {
  if (code == 0) return S_OK;
  if (code == static_cast<DWORD>(VFW_E_TIMEOUT)) {
    ReportError("The video did not open in time!  hr=0x%x", VFW_E_TIMEOUT);
    return VFW_E_TIMEOUT;
  }
  if ((code & 0xC0000000) == 0x80000000) return static_cast<HRESULT>(code);
  ReportError("The video brought the trial program down!  code=0x%x", static_cast<HRESULT>(code));
  return TYVCAP_E_TRIAL_CRASHED;
}

// Whether a verdict holds for the file as it is. A stall may come from a
// busy moment or a disk spinning up, and a trial that did not run, was
// stopped or lacked memory said nothing of the file: those are tried again.
bool Lasting(HRESULT verdict) {
  return verdict != VFW_E_TIMEOUT && verdict != TYVCAP_E_TRIAL_NOT_STARTED && verdict != TYVCAP_E_TRIAL_STOPPED &&
         verdict != E_OUTOFMEMORY;
}

// The trial's verdict; TYVCAP_E_TRIAL_NOT_STARTED when no trial process
// could run. The wait for it is alertable: an APC queued to this thread
// ends the trial (TYVCAP_E_TRIAL_STOPPED).
HRESULT RunTrial(const wchar_t* fileName) {
  const std::wstring program = TrialProgram();
  if (program.empty()) return TYVCAP_E_TRIAL_NOT_STARTED;
  std::wstring command = L"\"" + program + L"\" \"" + fileName + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                      &startup, &process)) {
    ReportError("The trial program did not start!  hr=0x%x", HRESULT_FROM_WIN32(GetLastError()));
    return TYVCAP_E_TRIAL_NOT_STARTED;
  }
  CloseHandle(process.hThread);
  // The trial watches its own progress and gives up by itself; this limit
  // only catches a process that never got that far.
  constexpr DWORD kTrialLimitMs = ProgressJudge::kMostWaitMs + ProgressJudge::kFirstReportFreeMs;
  const DWORD waited = WaitForSingleObjectEx(process.hProcess, kTrialLimitMs, TRUE);
  DWORD code = static_cast<DWORD>(VFW_E_TIMEOUT);
  if (waited == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &code);
  } else {
    TerminateProcess(process.hProcess, static_cast<UINT>(VFW_E_TIMEOUT));
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  CloseHandle(process.hProcess);
  if (waited == WAIT_IO_COMPLETION) return TYVCAP_E_TRIAL_STOPPED;
  if (NeverRan(code)) {
    ReportError("The trial program could not run!  hr=0x%x", static_cast<HRESULT>(code));
    return TYVCAP_E_TRIAL_NOT_STARTED;
  }
  return VerdictOf(code);
}

}  // namespace

HRESULT TrialOpenVideo(const wchar_t* fileName) {
  TriedFile file;
  if (!Stat(fileName, &file)) return VFW_E_NOT_FOUND;
  if (Remembered(file, &file.verdict)) return file.verdict;
  file.verdict = RunTrial(fileName);
  if (Lasting(file.verdict)) Remember(file);
  return file.verdict;
}

}  // namespace tyvcap

// What tyvtrial.exe runs on a thread of its own: the file's source connected
// to the grabber and let go again.
extern "C" HRESULT TYVCAP_CALL TYVCAP_TrialConnectVideoW(const wchar_t* fileName) {
  if (!fileName) return E_POINTER;
  tyvcap::EnsureCom();
  return tyvcap::ConnectDecodingSource(fileName);
}
