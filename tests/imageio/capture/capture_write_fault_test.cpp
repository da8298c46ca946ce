// A small disk that another writer fills while the capture dialog records
// on it, at once or leaving a little room, or that is nearly full before the
// start: every run ends by itself within moments and names the full disk,
// whether a write failed or the dialog stopped first; the files keep every
// picture the dialog reports, no file stays open and none is left behind.
// On a disk nearly full before the dialog opens, the count it offers is
// what a recording keeps.
// Run by capture_write_fault.sh, one case per freshly made disk (tmpfs and
// ext4); it then reads the files with standard tools, as "expect.txt" in
// the folder tells.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "directx/tyvcap/tyvcap.h"
#include "imageio/capture/capture_dialog.h"
#include "imageio/capture/capture_ids.h"
#include "imageio/capture/capture_plan.h"
#include "tests/imageio/capture/capture_fixture.h"
#include "tests/shell/testkit/message_script.h"
#include "tests/tyvcap/graph/testcam.h"

namespace {

// The disk the script mounted, as a folder with its backslash; empty without one.
std::string SmallDisk() {
  const char* disk = std::getenv("TYVORN_SMALL_DISK");
  if (!disk || !*disk) return "";
  std::string dir = std::string("Z:") + disk + "\\";
  for (char& c : dir)
    if (c == '/') c = '\\';
  return dir;
}

uint64_t FreeBytes(const std::string& dir) {
  ULARGE_INTEGER available, total, free;
  return GetDiskFreeSpaceExA(dir.c_str(), &available, &total, &free) ? free.QuadPart : 0;
}

// The other writer: takes every byte the disk has left but `leave`.
void FillDisk(const std::string& dir, uint64_t leave = 0) {
  const HANDLE f = CreateFileA((dir + "filler.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, f);
  static const char block[1 << 20] = {};
  for (DWORD piece : {DWORD(sizeof block), DWORD(4096), DWORD(512)}) {
    DWORD written = 0;
    while ((leave == 0 || FreeBytes(dir) >= leave + piece) && WriteFile(f, block, piece, &written, nullptr) && written == piece) {
    }
  }
  CloseHandle(f);
  if (leave > 0) {
    EXPECT_LT(FreeBytes(dir), leave + (1u << 20)) << "the disk is filled up to the room left";
  }
}

// What standard tools are to find there afterwards; written once the filler
// has made room again.
void WriteExpectation(const std::string& dir, const std::string& lines) {
  DeleteFileA((dir + "filler.bin").c_str());
  FILE* f = std::fopen((dir + "expect.txt").c_str(), "w");
  ASSERT_TRUE(f);
  EXPECT_EQ(lines.size(), std::fwrite(lines.data(), 1, lines.size(), f));
  EXPECT_EQ(0, std::fclose(f));
}

// A copy of a file that is being written, as a crash would leave it.
void CopyWhileWritten(const std::string& from, const std::string& to) {
  const HANDLE in = CreateFileA(from.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, in);
  std::vector<char> bytes(GetFileSize(in, nullptr));
  DWORD n = 0;
  EXPECT_TRUE(ReadFile(in, bytes.data(), DWORD(bytes.size()), &n, nullptr));
  CloseHandle(in);
  FILE* out = std::fopen(to.c_str(), "wb");
  ASSERT_TRUE(out);
  std::fwrite(bytes.data(), 1, n, out);
  std::fclose(out);
}

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((dir + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

enum class Fill { kBeforeStart, kAfterFrames, kAfterParts };

// Room the slow fills leave: more than the dialog keeps for a running AVI of
// the test camera's frames (an index and about a second of frames), so the
// dialog, not a failed write, stops the recording.
constexpr uint64_t kRoomLeft = 6u << 20;
// Room before a start: less than the first second of frames needs.
constexpr uint64_t kRoomAtStart = 2u << 20;

struct FaultCase {
  const char* name;
  bool avi;          // "Als AVI", else "Als BMPs" taken at once
  bool endless;      // endless AVI in parts
  Fill fill;
  uint64_t leave;    // bytes the filler leaves free
  int closeButton;   // how the user leaves the dialog afterwards
  int timer = 0;     // 2: timed AVI sequences (one long sequence here)
};

const FaultCase kCases[] = {
    {"FullAtStart", true, false, Fill::kBeforeStart, 0, IDC_CAPTURE_CANCEL},
    {"NearlyFullAtStart", true, false, Fill::kBeforeStart, kRoomAtStart, IDC_CAPTURE_OK},
    {"NearlyFullAtStartEndless", true, true, Fill::kBeforeStart, kRoomAtStart, IDC_CAPTURE_CANCEL},
    {"NearlyFullAtStartBmp", false, false, Fill::kBeforeStart, 100000, IDC_CAPTURE_OK},
    {"SingleAvi", true, false, Fill::kAfterFrames, 0, IDC_CAPTURE_OK},
    {"SingleAviSlowly", true, false, Fill::kAfterFrames, kRoomLeft, IDC_CAPTURE_OK},
    {"EndlessParts", true, true, Fill::kAfterParts, 0, IDC_CAPTURE_CANCEL},
    {"EndlessPartsSlowly", true, true, Fill::kAfterParts, kRoomLeft, IDC_CAPTURE_OK},
    {"BmpSeries", false, false, Fill::kAfterFrames, 0, IDC_CAPTURE_OK},
    {"SequenceSlowly", true, false, Fill::kAfterFrames, kRoomLeft, IDC_CAPTURE_OK, 2},
};

class CaptureWriteFaultTest : public CaptureTest, public testing::WithParamInterface<FaultCase> {};

// The count at the end of a status such as "Frame 12 ( 0.4 sec )" or "Einzelframe 12".
long CountIn(const std::string& status) {
  const size_t digit = status.find_first_of("0123456789");
  return digit == std::string::npos ? -1 : std::atol(status.c_str() + digit);
}

TEST_P(CaptureWriteFaultTest, TheRunEndsSaysSoAndKeepsEveryReportedPicture) {
  const FaultCase& c = GetParam();
  const std::string dir = SmallDisk();
  if (dir.empty()) GTEST_SKIP() << "no small disk given";
  UseFolder(dir);
  ProgramState& ps = gProgramState;
  ps.GrabbAVIs = c.avi;
  ps.Grabbendless = c.endless;
  ps.Grabb2GBLimit = 1;
  ps.Framecount = kMaxCaptureFrames;   // the disk's size sets the limit
  ps.Grabbtimer = c.timer;
  ps.IsGrabbTimer = c.timer != 0;
  ps.Intervall = 60000;
  ps.Groupcount = 2;
  if (c.endless) SetEndlessPartLimit(1200000);

  MessageBoxScript boxes;
  DialogDriver driver(60000);
  std::string finalStatus;
  long shownBefore = -1, shownMost = -1;
  DWORD filledAt = 0, closedAt = 0;
  const INT_PTR result = RunCaptureDialog(driver, [&](DialogDriver& d) {
    d.Then(kCaptureTitle, [&](HWND dlg) {
      if (c.fill == Fill::kBeforeStart) FillDisk(dir, c.leave);
      filledAt = GetTickCount();
      DialogDriver::Click(dlg, IDC_CAPTURE_START);
    });
    if (c.fill != Fill::kBeforeStart) {
      d.Until(kCaptureTitle, [&](HWND dlg) {
        const bool due = c.fill == Fill::kAfterParts ? FileThere(dir + "video_002.avi") : CountIn(Status(dlg)) >= 15;
        if (!due) return false;
        shownBefore = CountIn(Status(dlg));
        FillDisk(dir, c.leave);
        filledAt = GetTickCount();
        // The camera goes on writing meanwhile, so the recording meets the
        // full disk before the dialog looks at it again.
        Sleep(300);
        return true;
      });
    }
    d.Until(kCaptureTitle, [&](HWND dlg) {
      // The count the status shows, at every look until the end.
      if (Status(dlg).rfind("Frame", 0) == 0 || Status(dlg).rfind("Einzelframe", 0) == 0)
        shownMost = std::max(shownMost, CountIn(Status(dlg)));
      if (c.fill != Fill::kBeforeStart && Status(dlg).rfind("Schreibfehler", 0) != 0) return false;
      finalStatus = Status(dlg);
      closedAt = GetTickCount();
      EXPECT_LT(closedAt - filledAt, 5000u) << "the run ends within moments of the full disk";
      EXPECT_EQ("Aufnahme !", DialogDriver::ItemText(dlg, IDC_CAPTURE_START));
      DialogDriver::Click(dlg, c.closeButton);
      return true;
    });
  });
  const DWORD closing = GetTickCount() - closedAt;
  EXPECT_EQ(c.closeButton == IDC_CAPTURE_OK ? 1 : 0, result);
  EXPECT_LT(closing, 5000u) << "the dialog returns at once";

  ASSERT_EQ(1u, boxes.Count()) << finalStatus;
  const std::string text = boxes.Box(0).text;
  EXPECT_EQ("Fehlermeldung", boxes.Box(0).title);
  EXPECT_EQ(0u, text.rfind("Schreibfehler: Datenträger voll !", 0)) << text;

  // No file stays open: each one can be had alone.
  const std::vector<std::string> files = FilesIn(dir);
  for (const std::string& name : files) {
    const HANDLE f = CreateFileA((dir + name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, f) << name << " is still open";
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
  }

  if (c.fill == Fill::kBeforeStart) {
    EXPECT_EQ("Die Aufnahme läßt sich nicht starten.", text.substr(text.find('!') + 2));
    EXPECT_EQ("Aufnahme nicht gestartet: Datenträger voll !", finalStatus) << "nothing started, and the status says why";
    EXPECT_EQ(std::vector<std::string>{"filler.bin"}, files) << "no file behind";
    WriteExpectation(dir, "none 0\n");
  } else {
    // The count the dialog shows at the end is what the files hold.
    const long kept = CountIn(finalStatus);
    EXPECT_GE(kept, 10) << finalStatus;
    // Frames shown before the disk filled reach it, those still in the
    // multiplexer's buffer too: no count shown during the run is more than
    // the files keep.
    EXPECT_GE(kept, shownBefore) << "pictures shown before the disk filled are kept";
    EXPECT_GE(kept, shownMost) << "no count shown during the run is more than the files keep";
    EXPECT_NE(std::string::npos, text.find(std::to_string(kept) + " Bilder gesichert")) << text;
    WriteExpectation(dir, std::string(c.avi ? "avi " : "bmp ") + std::to_string(kept) + "\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Disk, CaptureWriteFaultTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// The count the dialog offers on a nearly full disk is what a recording of
// that many keeps: it ends as done, without a box, and the files hold every
// frame. (Two sequences share the count.)
struct OfferCase {
  const char* name;
  bool avi;          // "Als AVI", else "Als BMPs" taken at once
  int timer;         // 2: timed AVI sequences
  uint64_t leave;    // bytes free when the dialog opens
};

const OfferCase kOffers[] = {
    {"OfferedBmpSeries", false, 0, 2u << 20},
    {"OfferedAvi", true, 0, 8u << 20},
    {"OfferedSequences", true, 2, 10u << 20},
};

class CaptureOfferTest : public CaptureTest, public testing::WithParamInterface<OfferCase> {};

TEST_P(CaptureOfferTest, ARecordingOfTheOfferedCountKeepsItWhole) {
  const OfferCase& c = GetParam();
  const std::string dir = SmallDisk();
  if (dir.empty()) GTEST_SKIP() << "no small disk given";
  UseFolder(dir);
  FillDisk(dir, c.leave);
  ProgramState& ps = gProgramState;
  ps.GrabbAVIs = c.avi;
  ps.Grabbendless = 0;
  ps.Framecount = kMaxCaptureFrames;   // the offer sets the count
  ps.Grabbtimer = c.timer;
  ps.IsGrabbTimer = c.timer != 0;
  ps.Intervall = 3000;
  ps.Groupcount = 1;
  const int sequences = c.timer == 2 ? 2 : 1;

  MessageBoxScript boxes;
  DialogDriver driver(60000);
  long offered = 0, perSequence = 0;
  std::string finalStatus;
  const INT_PTR result = RunCaptureDialog(driver, [&](DialogDriver& d) {
    d.Then(kCaptureTitle, [&](HWND dlg) {
      offered = std::atol(DialogDriver::ItemText(dlg, IDC_CAPTURE_FRAMES_EDIT).c_str());
      EXPECT_EQ(offered, gProgramState.MaxCaptureFrames) << "the edit shows the offer";
      perSequence = offered / sequences;
      DialogDriver::SetItemText(dlg, IDC_CAPTURE_FRAMES_EDIT, std::to_string(perSequence).c_str());
      gProgramState.Groupcount = sequences;   // as many as the timer set-up lets fit
      DialogDriver::Click(dlg, IDC_CAPTURE_START);
    });
    d.Until(kCaptureTitle, [&](HWND dlg) {
      const std::string status = Status(dlg);
      if (status != "Fertig !" && status.rfind("Schreibfehler", 0) != 0) return false;
      finalStatus = status;
      DialogDriver::Click(dlg, IDC_CAPTURE_OK);
      return true;
    });
  });
  EXPECT_EQ(1, result);
  EXPECT_GE(offered, 10) << "the disk keeps more than a few frames";
  EXPECT_EQ("Fertig !", finalStatus);
  for (size_t i = 0; i < boxes.Count(); ++i) ADD_FAILURE() << boxes.Box(i).text;

  if (!c.avi) {
    // Pictures 000 to offered - 1, no more.
    for (long i = 0; i <= offered; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "video%03ld.bmp", i);
      EXPECT_EQ(i < offered, FileThere(dir + name)) << name;
    }
    WriteExpectation(dir, "bmp " + std::to_string(offered) + "\n");
    return;
  }
  std::string expect;
  long kept = 0;
  for (int s = 0; s < sequences; ++s) {
    char name[32];
    std::snprintf(name, sizeof name, "video%03d.avi", s);
    const std::string file = c.timer == 2 ? name : "video.avi";
    const RecordedVideo v = ReadRecordedVideo(dir + file);
    EXPECT_GE(long(v.numbers.size()), perSequence) << file;
    EXPECT_TRUE(Consecutive(v.numbers)) << file;
    kept += long(v.numbers.size());
    expect += "readable " + file + "\n";
  }
  EXPECT_GE(kept, offered);
  WriteExpectation(dir, c.timer == 2 ? expect + "none 0\n" : "avi " + std::to_string(kept) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Disk, CaptureOfferTest, testing::ValuesIn(kOffers),
                         [](const testing::TestParamInfo<OfferCase>& info) { return std::string(info.param.name); });

// The library alone, driven as the dialog drives it, on a disk that is full
// before the start and on one that fills during the recording: it refuses
// or ends the recording, keeps what reached the disk and closes at once.
TEST_F(CaptureTest, WriteFaultInTheLibraryEndsTheRecordingAndClosingReturns) {
  const std::string dir = SmallDisk();
  if (dir.empty()) GTEST_SKIP() << "no small disk given";
  const HWND parent = CreateWindowExA(0, "STATIC", "Aufnahme", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                      nullptr, nullptr);
  ASSERT_EQ(1, TYVCAP_OpenDisplayWnd(parent, 0, 0, 320, 240));
  ASSERT_EQ(S_OK, TYVCAP_InitCapture(testcam::kFriendlyName, gProgramState.ProgramDirectory));
  const std::wstring file = std::wstring(dir.begin(), dir.end()) + L"lib.avi";
  int captured = 0, dropped = 0, callbacks = 0, fresh = 0;
  DWORD elapsed = 0;
  ASSERT_EQ(S_OK, TYVCAP_CaptureVideo(0, file.c_str()));
  for (const DWORD t0 = GetTickCount(); callbacks < 15 && GetTickCount() - t0 < 5000; Sleep(10))
    TYVCAP_GetCaptureState(&captured, &dropped, &elapsed, &callbacks, &fresh);
  CopyWhileWritten(dir + "lib.avi", dir + "crash.avi");
  FillDisk(dir);
  for (const DWORD t0 = GetTickCount(); dropped != TYVCAP_RECORDING_ENDED_EARLY && GetTickCount() - t0 < 5000; Sleep(10))
    TYVCAP_GetCaptureState(&captured, &dropped, &elapsed, &callbacks, &fresh);
  ASSERT_EQ(TYVCAP_RECORDING_ENDED_EARLY, dropped);
  const int atFault = callbacks;
  Sleep(200);
  TYVCAP_GetCaptureState(&captured, &dropped, &elapsed, &callbacks, &fresh);
  EXPECT_EQ(atFault, callbacks) << "the count stops with the file";
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_DISK_FULL), TYVCAP_StopCapture());
  TYVCAP_GetCaptureState(&captured, &dropped, &elapsed, &callbacks, &fresh);
  EXPECT_EQ(TYVCAP_RECORDING_ENDED_EARLY, dropped);

  // Full before the start: refused, with nothing left behind.
  FillDisk(dir);   // the cut file gave some space back
  const std::wstring second = std::wstring(dir.begin(), dir.end()) + L"lib2.avi";
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_DISK_FULL), TYVCAP_CaptureVideo(0, second.c_str()));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(second.c_str()));
  const DWORD t0 = GetTickCount();
  TYVCAP_CloseCapture();
  EXPECT_LT(GetTickCount() - t0, 3000u);
  DestroyWindow(parent);
  // Read back after closing: decoding ends a capture session.
  const RecordedVideo v = ReadRecordedVideo(avifixture::Narrow(file));
  EXPECT_EQ(size_t(callbacks), v.numbers.size()) << "every frame counted is in the file";
  EXPECT_GE(v.numbers.size(), 10u);
  EXPECT_TRUE(Consecutive(v.numbers));
  WriteExpectation(dir, "avi " + std::to_string(callbacks) + "\nreadable crash.avi\n");
}

}  // namespace
