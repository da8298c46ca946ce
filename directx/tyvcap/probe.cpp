// A compressed video is opened in a process of its own before this one
// opens it: the platform's parser waits for good on some files it cannot
// make sense of, and a thread left waiting in it brings down the process
// that holds it when that process ends. The other process (the system's
// rundll32 running this library's probe) is simply ended when it stalls.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "progress_watch.h"
#include "session.h"
#include "tyvcap.h"

namespace tyvcap {
namespace {

// Files that opened in a probe, so that opening them again (a preview, the
// passes of a stacking run) costs no second process.
struct ProbedFile {
  std::wstring path;
  ULONGLONG size = 0;
  FILETIME written = {};
};
std::vector<ProbedFile> g_probed;
constexpr size_t kProbedKept = 16;

bool Stat(const wchar_t* file, ProbedFile* out) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(file, GetFileExInfoStandard, &data)) return false;
  out->path = file;
  out->size = static_cast<ULONGLONG>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
  out->written = data.ftLastWriteTime;
  return true;
}

bool Same(const ProbedFile& a, const ProbedFile& b) {
  return a.size == b.size && CompareFileTime(&a.written, &b.written) == 0 &&
         CompareStringOrdinal(a.path.c_str(), -1, b.path.c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::wstring ModulePath() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(g_module, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) return std::wstring(path.data(), n);
    path.resize(path.size() * 2);
  }
}

// The probe's processor time as it reports it through its output, 8 bytes
// at a time; the last report read (kNoReport before the first).
class WorkReports {
 public:
  explicit WorkReports(HANDLE pipe) : pipe_(pipe) {}
  ULONGLONG Latest() {
    DWORD waiting = 0;
    while (PeekNamedPipe(pipe_, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0) {
      uint8_t bytes[512];
      DWORD got = 0;
      if (!ReadFile(pipe_, bytes, waiting < sizeof bytes ? waiting : sizeof bytes, &got, nullptr) || got == 0) break;
      for (DWORD i = 0; i < got; ++i) {
        partial_[filled_++] = bytes[i];
        if (filled_ == sizeof partial_) {
          latest_ = 0;
          for (int k = 7; k >= 0; --k) latest_ = latest_ << 8 | partial_[k];
          filled_ = 0;
        }
      }
    }
    return latest_;
  }

 private:
  HANDLE pipe_;
  uint8_t partial_[8] = {};
  size_t filled_ = 0;
  ULONGLONG latest_ = ProgressWatch::kNoReport;
};

// The probe's result: the connection's, or VFW_E_TIMEOUT when it stalled;
// E_FAIL when no probe could be started.
HRESULT RunProbe(const wchar_t* fileName) {
  wchar_t system[MAX_PATH];
  const UINT n = GetSystemDirectoryW(system, MAX_PATH);
  const std::wstring module = ModulePath();
  if (n == 0 || n >= MAX_PATH || module.empty()) return E_FAIL;
  // The entry goes by its number, which the library's interface does not
  // name; the file's name goes through the probe's input, whole.
  std::wstring command = L"\"" + std::wstring(system) + L"\\rundll32.exe\" \"" + module + L"\",#100";
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE reports = nullptr, reporter = nullptr, name = nullptr, namer = nullptr;
  if (!CreatePipe(&reports, &reporter, &inherit, 0)) return E_FAIL;
  if (!CreatePipe(&name, &namer, &inherit, 0)) {
    CloseHandle(reports);
    CloseHandle(reporter);
    return E_FAIL;
  }
  SetHandleInformation(reports, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(namer, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = name;
  startup.hStdOutput = reporter;
  PROCESS_INFORMATION process = {};
  const BOOL started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                      nullptr, &startup, &process);
  CloseHandle(reporter);
  CloseHandle(name);
  if (started) {
    const DWORD bytes = static_cast<DWORD>((wcslen(fileName) + 1) * sizeof(wchar_t));
    DWORD written = 0;
    WriteFile(namer, fileName, bytes, &written, nullptr);
  }
  CloseHandle(namer);
  if (!started) {
    CloseHandle(reports);
    return E_FAIL;
  }
  CloseHandle(process.hThread);
  WorkReports work(reports);
  bool ended = false;
  for (ProgressWatch watch([&work] { return work.Latest(); }); !ended && watch.Going();)
    ended = WaitForSingleObject(process.hProcess, ProgressWatch::kStepMs) == WAIT_OBJECT_0;
  CloseHandle(reports);
  DWORD code = static_cast<DWORD>(VFW_E_TIMEOUT);
  if (ended) {
    GetExitCodeProcess(process.hProcess, &code);
  } else {
    TerminateProcess(process.hProcess, static_cast<UINT>(VFW_E_TIMEOUT));
    WaitForSingleObject(process.hProcess, INFINITE);
    ReportError("The video did not open in time!  hr=0x%x", VFW_E_TIMEOUT);
  }
  CloseHandle(process.hProcess);
  return static_cast<HRESULT>(code);
}

}  // namespace

HRESULT ProbeVideoInOwnProcess(const wchar_t* fileName) {
  ProbedFile file;
  if (!Stat(fileName, &file)) return VFW_E_NOT_FOUND;
  for (const ProbedFile& known : g_probed)
    if (Same(known, file)) return S_OK;
  const HRESULT hr = RunProbe(fileName);
  // Without a probe the file is opened here as it is.
  if (hr == E_FAIL) return S_OK;
  if (SUCCEEDED(hr)) {
    if (g_probed.size() == kProbedKept) g_probed.erase(g_probed.begin());
    g_probed.push_back(file);
  }
  return hr;
}

}  // namespace tyvcap

namespace {

// Reports the probe's processor time on its output while it connects.
DWORD WINAPI ReportWork(void*) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  for (;;) {
    const ULONGLONG work = tyvcap::OwnProcessWork();
    uint8_t bytes[8];
    for (int k = 0; k < 8; ++k) bytes[k] = static_cast<uint8_t>(work >> (8 * k));
    DWORD written = 0;
    if (!WriteFile(out, bytes, sizeof bytes, &written, nullptr)) return 0;
    Sleep(tyvcap::ProgressWatch::kReportMs);
  }
}

// The file's name as the prober wrote it to the input, up to its end.
std::wstring ReadFileName() {
  std::vector<uint8_t> bytes;
  uint8_t block[512];
  DWORD got = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), block, sizeof block, &got, nullptr) && got > 0)
    bytes.insert(bytes.end(), block, block + got);
  std::wstring name(bytes.size() / sizeof(wchar_t), L'\0');
  if (!name.empty()) memcpy(&name[0], bytes.data(), name.size() * sizeof(wchar_t));
  return std::wstring(name.c_str());
}

}  // namespace

// The probe, as rundll32 runs it (by its number): the file's name comes on
// the input; the process ends with the connection's result.
extern "C" void CALLBACK TYVCAP_ProbeVideoFileW(HWND, HINSTANCE, void*, int) {
  tyvcap::EnsureCom();
  if (HANDLE reporter = CreateThread(nullptr, 0, ReportWork, nullptr, 0, nullptr)) CloseHandle(reporter);
  ExitProcess(static_cast<UINT>(tyvcap::ConnectDecodingSource(ReadFileName().c_str())));
}
