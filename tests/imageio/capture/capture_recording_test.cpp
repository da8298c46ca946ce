// Recordings that standard tools check afterwards, outside Wine
// (check_capture_files.py): they stay in "capture_out" in the test's folder,
// or on the small disk that capture_small_disk.sh mounts.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "directx/tyvcap/tyvcap.h"
#include "imageio/capture/capture_dialog.h"
#include "imageio/capture/capture_ids.h"
#include "tests/imageio/capture/capture_fixture.h"
#include "tests/shell/testkit/message_script.h"
#include "tests/tyvcap/graph/testcam.h"

namespace {

// A folder of the working directory, emptied.
std::string FreshFolder(const char* name) {
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  const std::string out = std::string(cwd) + "\\capture_out";
  CreateDirectoryA(out.c_str(), nullptr);
  const std::string dir = out + "\\" + name + "\\";
  CreateDirectoryA(dir.c_str(), nullptr);
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((dir + "*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((dir + found.cFileName).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  return dir;
}

int FilesLike(const std::string& pattern) {
  int count = 0;
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  do ++count;
  while (FindNextFileA(search, &found));
  FindClose(search);
  return count;
}

// A folder of the Linux side (a disk a script mounted) as Wine sees it.
std::string OnDriveZ(const char* path) {
  std::string dir = std::string("Z:") + path + "\\";
  for (char& c : dir)
    if (c == '/') c = '\\';
  return dir;
}

// A part's frame count and the numbers of its first and last frames, read
// by the program's own reader. Standard tools read every frame afterwards:
// this reader seeks for each one, which takes long in a file of 2 GB.
struct PartEnds {
  int frames = 0, first = -1, last = -1;
};
PartEnds ReadPartEnds(const std::string& path) {
  PartEnds ends;
  const std::wstring wide(path.begin(), path.end());
  int width = 0, height = 0, bits = 0;
  if (TYVCAP_InitAVIDecoder2(wide.c_str(), &ends.frames, &width, &height, &bits) != S_OK) return PartEnds{};
  std::vector<BYTE> frame(size_t(width) * height * 3 + 1064);
  // Blue of a pixel above the stamp.
  auto number = [&](int i) { return TYVCAP_GetAVIFrame2(frame.data(), i) == S_OK ? int(frame[3 * width * 20]) : -1; };
  if (ends.frames > 0) {
    ends.first = number(0);
    ends.last = number(ends.frames - 1);
  }
  TYVCAP_ExitAVIDecoder2();
  return ends;
}

using CaptureRecordingTest = CaptureTest;

TEST_F(CaptureRecordingTest, TimedSequencesWithTheTimeStamp) {
  UseFolder(FreshFolder("sequences"));
  ProgramState& ps = gProgramState;
  ps.Grabbtimer = 2;
  ps.Intervall = 1000;
  ps.Framecount = 10;
  ps.Groupcount = 3;
  ps.GrabbTimeMarker = 1;
  EXPECT_EQ(1, Record("Fertig !", 30000));
  EXPECT_EQ(3, FilesLike(Dir() + "*.avi"));
  for (const char* name : {"video000.avi", "video001.avi", "video002.avi"}) {
    const RecordedVideo v = ReadRecordedVideo(File(name));
    EXPECT_GE(v.numbers.size(), 10u) << name;
    EXPECT_TRUE(Consecutive(v.numbers)) << name;
  }
}

TEST_F(CaptureRecordingTest, BmpSeriesOfOddWidth) {
  UseFolder(FreshFolder("bmp"));
  AskCameraSize(testcam::kOddWidth, testcam::kOddHeight);
  gProgramState.GrabbAVIs = 0;
  gProgramState.Framecount = 3;
  EXPECT_EQ(1, Record("Fertig !"));
  EXPECT_EQ(3, FilesLike(Dir() + "*.bmp"));
}

// Run by capture_small_disk.sh with a small disk mounted: the recording
// ends by itself before the disk is full, and says it was full.
TEST_F(CaptureRecordingTest, EndlessOnASmallDiskStopsByItself) {
  const char* disk = std::getenv("TYVORN_SMALL_DISK");
  if (!disk || !*disk) GTEST_SKIP() << "no small disk given";
  UseFolder(OnDriveZ(disk));
  DeleteFileA(File("video.avi").c_str());
  gProgramState.Grabbendless = 1;
  gProgramState.Grabb2GBLimit = 0;
  gProgramState.GrabbTimeMarker = 1;
  MessageBoxScript boxes;
  std::string status;
  DialogDriver driver(90000);
  RunCaptureDialog(driver, [&](DialogDriver& d) {
    d.Then(kCaptureTitle, [](HWND dlg) { DialogDriver::Click(dlg, IDC_CAPTURE_START); });
    d.Until(kCaptureTitle, [&](HWND dlg) {
      if (Status(dlg).rfind("Schreibfehler", 0) != 0) return false;
      status = Status(dlg);
      DialogDriver::Click(dlg, IDC_CAPTURE_OK);
      return true;
    });
  });
  const RecordedVideo v = ReadRecordedVideo(File("video.avi"));
  EXPECT_GE(v.numbers.size(), 10u);
  EXPECT_TRUE(Consecutive(v.numbers));
  EXPECT_EQ("Schreibfehler ! " + std::to_string(v.numbers.size()) + " Bilder gesichert", status);
  ASSERT_EQ(1u, boxes.Count());
  EXPECT_EQ(0u, boxes.Box(0).text.rfind("Schreibfehler: Datenträger voll !", 0)) << boxes.Box(0).text;
}

// Run by capture_endless_soak.sh: an endless recording in parts for
// TYVORN_ENDLESS_MINUTES into the folder TYVORN_ENDLESS_DISK, the parts cut
// at TYVORN_ENDLESS_PART_MB megabytes. The camera numbers its frames by its
// clock, so a frame lost at a part change is a missing number. The figures
// go to the output; "expect.txt" tells check_capture_files.py the count,
// which then reads every frame of every part.
TEST_F(CaptureRecordingTest, LongEndlessRecordingLosesNoFrameAtPartChanges) {
  const char* disk = std::getenv("TYVORN_ENDLESS_DISK");
  const char* minutesText = std::getenv("TYVORN_ENDLESS_MINUTES");
  if (!disk || !*disk || !minutesText) GTEST_SKIP() << "no soak asked for";
  const DWORD runMs = DWORD(std::atof(minutesText) * 60000);
  const char* partText = std::getenv("TYVORN_ENDLESS_PART_MB");
  const uint64_t partBytes = uint64_t((partText ? std::atof(partText) : 64) * 1000000);
  UseFolder(OnDriveZ(disk));
  char name[32];
  for (int part = 0; part < 1000; ++part) {
    std::snprintf(name, sizeof name, "video_%03d.avi", part);
    DeleteFileA(File(name).c_str());
  }
  DeleteFileA(File("expect.txt").c_str());
  struct ClockOff {
    ~ClockOff() { testcam::LiveClock(false); }
  } clockOff;
  testcam::LiveClock(true);
  SetEndlessPartLimit(partBytes);
  gProgramState.Grabbendless = 1;
  gProgramState.Grabb2GBLimit = 1;
  gProgramState.GrabbTimeMarker = 1;

  long shown = 0, elapsedMs = 0;
  DialogDriver driver(runMs + 120000);
  RunCaptureDialog(driver, [&](DialogDriver& d) {
    d.Then(kCaptureTitle, [](HWND dlg) { DialogDriver::Click(dlg, IDC_CAPTURE_START); });
    d.Until(kCaptureTitle, [&](HWND dlg) {
      long frames = 0, h = 0, m = 0, sec = 0, tenth = 0;
      if (std::sscanf(Status(dlg).c_str(), "Frame %ld ( %ld:%ld:%ld.%ld )", &frames, &h, &m, &sec, &tenth) != 5)
        return false;
      elapsedMs = ((h * 60 + m) * 60 + sec) * 1000 + tenth * 100;
      if (DWORD(elapsedMs) < runMs) return false;
      shown = frames;
      DialogDriver::Click(dlg, IDC_CAPTURE_START);
      EXPECT_EQ("Beendet !", Status(dlg));
      DialogDriver::Click(dlg, IDC_CAPTURE_OK);
      return true;
    });
  });
  // The count the dialog shows follows the clock: no frame missed before the files.
  EXPECT_NEAR(elapsedMs / 20.0, double(shown), 10.0) << shown << " frames in " << elapsedMs << " ms";

  long frames = 0;
  int parts = 0, last = -1;
  for (;; ++parts) {
    std::snprintf(name, sizeof name, "video_%03d.avi", parts);
    if (!FileThere(File(name))) break;
    const PartEnds part = ReadPartEnds(File(name));
    ASSERT_GT(part.frames, 0) << name;
    EXPECT_EQ((part.last - part.first) & 255, (part.frames - 1) & 255) << name;
    if (last >= 0 && ((last + 1) & 255) != part.first)
      ADD_FAILURE() << name << " begins with frame " << part.first << " after " << last << ": "
                    << ((part.first - last + 255) & 255) << " lost";
    std::printf("%s: %d frames, %d..%d\n", name, part.frames, part.first, part.last);
    frames += part.frames;
    last = part.last;
  }
  std::printf("%.1f minutes, %d parts, %ld frames in the files, %ld shown at the stop\n", elapsedMs / 60000.0,
              parts, frames, shown);
  EXPECT_GE(parts, 2);
  EXPECT_GE(frames, shown);
  EXPECT_LE(frames, shown + 25) << "no more than the frames of the last tick";
  FILE* f = std::fopen(File("expect.txt").c_str(), "w");
  ASSERT_TRUE(f);
  std::fprintf(f, "avi %ld\n", frames);
  std::fclose(f);
}

}  // namespace
