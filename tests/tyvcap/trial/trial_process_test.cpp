// A compressed video is tried in tyvtrial.exe before the program opens it.
// Run from a copy of this test and of the library in a folder of its own,
// with a stand-in for tyvtrial.exe there (or none at all) that ends as the
// case tells: only the trial's verdict that it opens lets the video into
// this process; a refusal, a crash, an abort or a code of no meaning keeps
// it out and is remembered until the file changes (in size or time
// written); a stall and a trial that could not start are tried again at the
// next opening. A trial ends with the program, however the program ends.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "directx/tyvcap/tyvcap.h"
#include "tests/tyvcap/avi_fixture.h"

namespace {

constexpr HRESULT kCannotDecode = HRESULT(0x80040248);
constexpr HRESULT kTimeOut = HRESULT(0x8004022E);

using avifixture::ProgramFolder;
using avifixture::StandInRuns;

// The file's size changed, its time written kept (as copies that keep
// times do), or its time moved on.
void GrowKeepingTheTime(const std::wstring& video) {
  const HANDLE file = CreateFileW(video.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  FILETIME written;
  GetFileTime(file, nullptr, nullptr, &written);
  SetFilePointer(file, 0, nullptr, FILE_END);
  DWORD n = 0;
  WriteFile(file, "\0\0", 2, &n, nullptr);
  SetFileTime(file, nullptr, nullptr, &written);
  CloseHandle(file);
}

void MoveTheTime(const std::wstring& video) {
  const HANDLE file = CreateFileW(video.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  FILETIME written;
  GetFileTime(file, nullptr, nullptr, &written);
  written.dwHighDateTime += 1;
  SetFileTime(file, nullptr, nullptr, &written);
  CloseHandle(file);
}

// In the copy: opens a JPEG video of the fixture (under a name with a
// space) four times: as it is, again (after putting tyvtrial.later in place
// as tyvtrial.exe, where there is one), grown with its time kept, with its
// time moved. Notes each opening's result, frames and the stand-in's runs
// so far in results.txt.
TEST(TrialProcess, DISABLED_OpensTheVideoFourTimes) {
  const std::wstring folder = ProgramFolder();
  const std::wstring video = folder + L"mit Leerzeichen.avi";
  ASSERT_TRUE(CopyFileW(L"foreign_videos\\mjpeg_25.avi", video.c_str(), FALSE));
  std::ofstream results(avifixture::Narrow(folder + L"results.txt"));
  for (int opening = 0; opening < 4; ++opening) {
    if (opening == 1) MoveFileW((folder + L"tyvtrial.later").c_str(), (folder + L"tyvtrial.exe").c_str());
    if (opening == 2) GrowKeepingTheTime(video);
    if (opening == 3) MoveTheTime(video);
    int frames = 0, width = 0, height = 0, bits = 0;
    const HRESULT hr = TYVCAP_InitAVIDecoder2(video.c_str(), &frames, &width, &height, &bits);
    TYVCAP_ExitAVIDecoder2();
    results << std::hex << static_cast<unsigned long>(hr) << std::dec << ' ' << frames << ' ' << StandInRuns(folder)
            << '\n';
  }
}

// How a stand-in trial is told to end, what each of the four openings
// answers and how many trials ran by then.
struct TrialCase {
  const char* trial;
  const char* standIn;   // its standin.txt; null: no tyvtrial.exe, the stand-in "opens" comes as tyvtrial.later
  HRESULT hr[4];
  size_t runs[4];
};

void OpenBesideAStandIn(const TrialCase& c) {
  SCOPED_TRACE(c.trial);
  const avifixture::ScratchFolder folder;
  const std::wstring standIn = ProgramFolder() + L"trial_standin\\tyvtrial.exe";
  ASSERT_TRUE(
      CopyFileW(standIn.c_str(), (folder / (c.standIn ? L"tyvtrial.exe" : L"tyvtrial.later")).c_str(), FALSE));
  std::ofstream(avifixture::Narrow(folder / L"standin.txt")) << (c.standIn ? c.standIn : "opens") << '\n';
  DWORD code = 1;
  // Only a limit for a copy that hangs.
  ASSERT_TRUE(avifixture::RunThisTestIn(folder.path(), L"TrialProcess.DISABLED_OpensTheVideoFourTimes", 100000, &code));
  EXPECT_EQ(0u, code) << "the test in the copy failed";
  std::ifstream results(avifixture::Narrow(folder / L"results.txt"));
  for (int opening = 0; opening < 4; ++opening) {
    SCOPED_TRACE(testing::Message() << "opening " << opening + 1);
    unsigned long hr = 1;
    int frames = -1;
    size_t runs = 99;
    results >> std::hex >> hr >> std::dec >> frames >> runs;
    EXPECT_EQ(static_cast<unsigned long>(c.hr[opening]), hr);
    // A video refused was not opened in this process.
    EXPECT_EQ(c.hr[opening] == S_OK ? 40 : 0, frames);
    EXPECT_EQ(c.runs[opening], runs);
  }
}

// Only the trial's own verdict opens; the verdict is kept until the file
// changes.
TEST(TrialProcess, LastingVerdictsAreKeptUntilTheFileChanges) {
  constexpr HRESULT kCrashed = TYVCAP_E_TRIAL_CRASHED;
  const TrialCase cases[] = {
      {"crashes", "crash", {kCrashed, kCrashed, kCrashed, kCrashed}, {1, 1, 2, 3}},
      {"aborts", "abort", {kCrashed, kCrashed, kCrashed, kCrashed}, {1, 1, 2, 3}},
      {"ends with a code of no meaning", "exit 1", {kCrashed, kCrashed, kCrashed, kCrashed}, {1, 1, 2, 3}},
      {"finds the parser refusing", "refuses", {kCannotDecode, kCannotDecode, kCannotDecode, kCannotDecode},
       {1, 1, 2, 3}},
      {"opens", "opens", {S_OK, S_OK, S_OK, S_OK}, {1, 1, 2, 3}},
  };
  for (const TrialCase& c : cases) OpenBesideAStandIn(c);
}

// A stall may have been a busy moment, and a trial that could not start
// said nothing of the file.
TEST(TrialProcess, StallsAndTrialsThatCouldNotStartAreTriedAgain) {
  const TrialCase cases[] = {
      {"stalls", "stalls", {kTimeOut, kTimeOut, kTimeOut, kTimeOut}, {1, 2, 3, 4}},
      {"stalls once, then opens", "stalls\nopens", {kTimeOut, S_OK, S_OK, S_OK}, {1, 2, 3, 4}},
      {"cannot start, then is there", nullptr, {TYVCAP_E_TRIAL_NOT_STARTED, S_OK, S_OK, S_OK}, {0, 1, 2, 3}},
  };
  for (const TrialCase& c : cases) OpenBesideAStandIn(c);
}

// In the copy: opens a JPEG video on a thread of its own beside a stand-in
// that never ends; once the stand-in runs, waits for end.txt beside it and
// then ends this process (unless it is killed first).
TEST(TrialProcess, DISABLED_EndsWhileATrialRuns) {
  const std::wstring folder = ProgramFolder();
  const std::wstring video = folder + L"video.avi";
  ASSERT_TRUE(CopyFileW(L"foreign_videos\\mjpeg_25.avi", video.c_str(), FALSE));
  std::thread([video] {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int frames = 0, width = 0, height = 0, bits = 0;
    TYVCAP_InitAVIDecoder2(video.c_str(), &frames, &width, &height, &bits);
  }).detach();
  while (GetFileAttributesW((folder + L"end.txt").c_str()) == INVALID_FILE_ATTRIBUTES) Sleep(5);
  ExitProcess(0);
}

// The tyvtrial.exe started by `parent`, once it has noted its run beside
// it in `folder`; null when the parent ended first.
HANDLE TrialOf(HANDLE parent, const std::wstring& folder) {
  while (WaitForSingleObject(parent, 5) == WAIT_TIMEOUT) {
    if (StandInRuns(folder) == 0) continue;
    const std::vector<DWORD> trials = avifixture::TrialsOf(GetProcessId(parent));
    if (!trials.empty()) return OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, trials.back());
  }
  return nullptr;
}

// A trial never outlives the program: killed or ending by itself while a
// trial runs, the program takes the trial with it.
TEST(TrialProcess, EndsWithTheProgram) {
  for (const bool killed : {true, false}) {
    SCOPED_TRACE(killed ? "the program is killed" : "the program ends");
    const avifixture::ScratchFolder folder;
    const std::wstring standIn = ProgramFolder() + L"trial_standin\\tyvtrial.exe";
    ASSERT_TRUE(CopyFileW(standIn.c_str(), (folder / L"tyvtrial.exe").c_str(), FALSE));
    std::ofstream(avifixture::Narrow(folder / L"standin.txt")) << "linger\n";
    const HANDLE program = avifixture::StartThisTestIn(folder.path(), L"TrialProcess.DISABLED_EndsWhileATrialRuns");
    ASSERT_NE(nullptr, program);
    const HANDLE trial = TrialOf(program, folder.path());
    EXPECT_NE(nullptr, trial) << "no trial ran";
    if (killed) {
      TerminateProcess(program, 1);
    } else {
      std::ofstream(avifixture::Narrow(folder / L"end.txt")) << "end\n";
    }
    // The limits only catch what hangs.
    if (WaitForSingleObject(program, 20000) != WAIT_OBJECT_0) TerminateProcess(program, 1);
    DWORD code = 1;
    GetExitCodeProcess(program, &code);
    EXPECT_EQ(killed ? 1u : 0u, code);
    CloseHandle(program);
    if (!trial) continue;
    const bool gone = WaitForSingleObject(trial, 20000) == WAIT_OBJECT_0;
    EXPECT_TRUE(gone) << "the trial outlived the program";
    if (!gone) TerminateProcess(trial, 1);
    WaitForSingleObject(trial, INFINITE);
    CloseHandle(trial);
  }
}

}  // namespace
