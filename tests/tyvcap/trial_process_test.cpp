// A compressed video is tried in tyvtrial.exe before the program opens it.
// Run from a copy of this test and of the library in a folder of its own,
// with a stand-in for tyvtrial.exe there (or none at all) that ends as the
// case tells: only an end with 0 lets the video into this process; a
// refusal, a crash, an abort or a code of no meaning keeps it out and is
// remembered until the file changes (in size or time written); a stall and
// a trial that could not start are tried again at the next opening.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "avi_fixture.h"
#include "tyvcap.h"

namespace {

constexpr HRESULT kCannotDecode = HRESULT(0x80040248);
constexpr HRESULT kTimeOut = HRESULT(0x8004022E);

std::wstring ProgramFolder() {
  wchar_t self[MAX_PATH];
  const std::wstring program(self, GetModuleFileNameW(nullptr, self, MAX_PATH));
  return program.substr(0, program.find_last_of(L'\\') + 1);
}

size_t StandInRuns(const std::wstring& folder) {
  std::ifstream runs(avifixture::Narrow(folder + L"runs.txt"));
  size_t lines = 0;
  for (std::string line; std::getline(runs, line);) ++lines;
  return lines;
}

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
  const char* standIn;   // its standin.txt; null: no tyvtrial.exe, the stand-in "exit 0" comes as tyvtrial.later
  HRESULT hr[4];
  size_t runs[4];
};

void OpenBesideAStandIn(const TrialCase& c) {
  SCOPED_TRACE(c.trial);
  const avifixture::ScratchFolder folder;
  const std::wstring standIn = ProgramFolder() + L"trial_standin\\tyvtrial.exe";
  ASSERT_TRUE(
      CopyFileW(standIn.c_str(), (folder / (c.standIn ? L"tyvtrial.exe" : L"tyvtrial.later")).c_str(), FALSE));
  std::ofstream(avifixture::Narrow(folder / L"standin.txt")) << (c.standIn ? c.standIn : "exit 0") << '\n';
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

// Only an end with 0 opens; the verdict is kept until the file changes.
TEST(TrialProcess, LastingVerdictsAreKeptUntilTheFileChanges) {
  constexpr HRESULT kCrashed = TYVCAP_E_TRIAL_CRASHED;
  const TrialCase cases[] = {
      {"crashes", "crash", {kCrashed, kCrashed, kCrashed, kCrashed}, {1, 1, 2, 3}},
      {"aborts", "abort", {kCrashed, kCrashed, kCrashed, kCrashed}, {1, 1, 2, 3}},
      {"ends with a code of no meaning", "exit 1", {kCrashed, kCrashed, kCrashed, kCrashed}, {1, 1, 2, 3}},
      {"finds the parser refusing", "exit 0x80040217", {kCannotDecode, kCannotDecode, kCannotDecode, kCannotDecode},
       {1, 1, 2, 3}},
      {"opens", "exit 0", {S_OK, S_OK, S_OK, S_OK}, {1, 1, 2, 3}},
  };
  for (const TrialCase& c : cases) OpenBesideAStandIn(c);
}

// A stall may have been a busy moment, and a trial that could not start
// said nothing of the file.
TEST(TrialProcess, StallsAndTrialsThatCouldNotStartAreTriedAgain) {
  const TrialCase cases[] = {
      {"stalls", "exit 0x8004022E", {kTimeOut, kTimeOut, kTimeOut, kTimeOut}, {1, 2, 3, 4}},
      {"stalls once, then opens", "exit 0x8004022E\nexit 0", {kTimeOut, S_OK, S_OK, S_OK}, {1, 2, 3, 4}},
      {"cannot start, then is there", nullptr, {TYVCAP_E_TRIAL_NOT_STARTED, S_OK, S_OK, S_OK}, {0, 1, 2, 3}},
  };
  for (const TrialCase& c : cases) OpenBesideAStandIn(c);
}

}  // namespace
