// A compressed video is tried in tyvtrial.exe before the program opens it.
// Run from a copy of this test and of the library in a folder of its own,
// with a crashing stand-in for tyvtrial.exe there or none at all: either way
// a video that opens well here is refused, so it was not opened in this
// process; a refusal is remembered until the file changes.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "avi_fixture.h"
#include "tyvcap.h"

namespace {

constexpr HRESULT kCannotDecode = HRESULT(0x80040248);

std::wstring ProgramFolder() {
  wchar_t self[MAX_PATH];
  const std::wstring program(self, GetModuleFileNameW(nullptr, self, MAX_PATH));
  return program.substr(0, program.find_last_of(L'\\') + 1);
}

// A JPEG video of the fixture, which opens in any process, under a name with a space.
std::wstring GoodVideo() {
  const std::wstring copy = ProgramFolder() + L"mit Leerzeichen.avi";
  EXPECT_TRUE(CopyFileW(L"foreign_videos\\mjpeg_25.avi", copy.c_str(), FALSE));
  return copy;
}

std::vector<std::string> StandInRuns() {
  std::ifstream runs(avifixture::Narrow(ProgramFolder() + L"runs.txt"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(runs, line);) lines.push_back(line);
  return lines;
}

HRESULT Open(const std::wstring& video) {
  int frames = 1, width = 1, height = 1, bits = 1;
  const HRESULT hr = TYVCAP_InitAVIDecoder2(video.c_str(), &frames, &width, &height, &bits);
  EXPECT_EQ(0, frames | width | height | bits);
  TYVCAP_ExitAVIDecoder2();
  return hr;
}

TEST(TrialProcess, DISABLED_WithoutTheTrialProgram) {
  const std::wstring video = GoodVideo();
  for (int click = 0; click < 2; ++click) EXPECT_EQ(TYVCAP_E_TRIAL_NOT_STARTED, Open(video)) << click;
}

TEST(TrialProcess, DISABLED_WithACrashingTrialProgram) {
  const std::wstring video = GoodVideo();
  EXPECT_EQ(kCannotDecode, Open(video));
  EXPECT_EQ(kCannotDecode, Open(video));
  const std::vector<std::string> runs = StandInRuns();
  ASSERT_EQ(1u, runs.size()) << "the second open tried the unchanged file again";
  EXPECT_NE(std::string::npos, runs[0].find("\"" + avifixture::Narrow(video) + "\"")) << runs[0];
  // The file written again: tried again.
  const HANDLE file = CreateFileW(video.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  FILETIME written;
  GetFileTime(file, nullptr, nullptr, &written);
  written.dwHighDateTime += 1;
  SetFileTime(file, nullptr, nullptr, &written);
  CloseHandle(file);
  EXPECT_EQ(kCannotDecode, Open(video));
  EXPECT_EQ(2u, StandInRuns().size());
}

TEST(TrialProcess, RefusedWhenTheTrialCannotRunOrCrashes) {
  const struct {
    const wchar_t* test;
    bool standIn;
  } cases[] = {
      {L"TrialProcess.DISABLED_WithoutTheTrialProgram", false},
      {L"TrialProcess.DISABLED_WithACrashingTrialProgram", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(avifixture::Narrow(c.test));
    const avifixture::ScratchFolder folder;
    if (c.standIn) {
      ASSERT_TRUE(CopyFileW((ProgramFolder() + L"trial_standin\\tyvtrial.exe").c_str(),
                            (folder / L"tyvtrial.exe").c_str(), FALSE));
    }
    const HANDLE process = avifixture::StartThisTestIn(folder.path(), c.test);
    ASSERT_NE(nullptr, process);
    const bool ended = WaitForSingleObject(process, 120000) == WAIT_OBJECT_0;
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    if (!ended) TerminateProcess(process, 1);
    WaitForSingleObject(process, INFINITE);
    CloseHandle(process);
    ASSERT_TRUE(ended);
    EXPECT_EQ(0u, code) << "the test in the copy failed";
  }
}

}  // namespace
