/*
 * Registers the test camera for the suite and, before each test, resets the shared gProgramState
 * to known capture settings, with recordings going to a fresh scratch folder. RunCaptureDialog
 * installs an opener so the modal capture dialog's result reaches the test, queues the caller's
 * steps behind a wait for the live picture, then sends the capture menu command. Record builds on
 * it for the common press-start, wait-for-status and accept sequence. ReadRecordedVideo decodes a
 * recording through the library's AVI decoder and checks every frame against the camera's pixel
 * pattern.
 */
#include "capture_fixture.h"

#include <cstdio>
#include <vector>

#include "app/menu_commands.h"
#include "directx/tyvcap/stamp/stamp.h"
#include "directx/tyvcap/tyvcap.h"
#include "imageio/capture/capture_dialog.h"
#include "imageio/capture/capture_ids.h"
#include "shell/menu_ids.h"
#include "tests/tyvcap/graph/testcam.h"

void CaptureTest::SetUpTestSuite() {
  AppTest::SetUpTestSuite();
  // A failed registration aborts suite setup, so no capture test runs without the camera.
  ASSERT_TRUE(testcam::Register());
}

void CaptureTest::TearDownTestSuite() { testcam::Unregister(); }

void CaptureTest::SetUp() {
  AppTest::SetUp();
  folder_ = std::make_unique<avifixture::ScratchFolder>();
  UseFolder(avifixture::Narrow(folder_->path()));
  ProgramState& ps = gProgramState;
  ps.Drivername[0] = '\0';
  ps.Framecount = 10;
  ps.Groupcount = 1;
  ps.Intervall = 1000;
  ps.Grabbtimer = 0;
  ps.IsGrabbTimer = 0;
  ps.GrabbAVIs = 1;
  ps.GrabbIntegrated = 0;
  ps.Grabbendless = 0;
  ps.Grabb2GBLimit = 1;
  ps.GrabbTimeMarker = 0;
  ps.GrabbPlaceMarker = 0;
  ps.OriginalSize = 1;
  ps.CaptureFullScreen = 0;
  ps.Longitude = -7.1;
  ps.Latitude = 50.8;
  ps.GeoHeight = 67;
  // Clearing the camera's ini section and the part limit here and again in TearDown keeps one
  // test's size or limit from reaching the next.
  AskCameraSize(0, 0);
  SetEndlessPartLimit(0);
}

void CaptureTest::TearDown() {
  SetEndlessPartLimit(0);
  AskCameraSize(0, 0);
  folder_.reset();
  AppTest::TearDown();
}

void CaptureTest::UseFolder(const std::string& dir) {
  dir_ = dir;
  // The folder must already end in a backslash, since the file name is appended directly: "C:\x\"
  // gives "C:\x\video.avi".
  std::snprintf(gProgramState.GrabbFile, kPathSize, "%svideo.avi", dir_.c_str());
  std::snprintf(gProgramState.CurrentPath, kPathSize, "%s", dir_.c_str());
}

void CaptureTest::AskCameraSize(int width, int height) {
  char ini[kPathSize + 16], section[128];
  std::snprintf(ini, sizeof ini, "%s\\tyvcap.ini", gProgramState.ProgramDirectory);
  WideCharToMultiByte(CP_ACP, 0, testcam::kFriendlyName, -1, section, sizeof section, nullptr, nullptr);
  if (width <= 0) {
    // A null key deletes the whole section, so the camera falls back to its own size.
    WritePrivateProfileStringA(section, nullptr, nullptr, ini);
    return;
  }
  WritePrivateProfileStringA(section, "XSize", std::to_string(width).c_str(), ini);
  WritePrivateProfileStringA(section, "YSize", std::to_string(height).c_str(), ini);
}

bool CaptureTest::LiveReady(HWND dialog) {
  // The device combo box is only filled once the live picture runs.
  return SendDlgItemMessageA(dialog, IDC_CAPTURE_DEVICE, CB_GETCOUNT, 0, 0) > 0;
}

std::string CaptureTest::Status(HWND dialog) { return DialogDriver::ItemText(dialog, IDC_CAPTURE_STATUS); }

INT_PTR CaptureTest::RunCaptureDialog(DialogDriver& driver, const std::function<void(DialogDriver&)>& steps) {
  // Stays -2 if the dialog never opened through the opener.
  INT_PTR result = -2;
  // The frame window's dispatch opens the dialog; its result comes through an opener.
  struct Opener {
    static INT_PTR Open(void* context, HWND owner, const char* name, DLGPROC procedure) {
      const INT_PTR r = DialogBoxParamA(GetModuleHandleA(nullptr), name, owner, procedure, 0);
      *static_cast<INT_PTR*>(context) = r;
      return r;
    }
  };
  // The steps are queued before the command because the command opens the dialog modally.
  SetDialogOpener(&Opener::Open, &result);
  driver.Until(kCaptureTitle, LiveReady);
  steps(driver);
  SendCommand(IDM_CAPTURE);
  // Cleared so later commands cannot write into the local result once it has gone out of scope.
  SetDialogOpener(nullptr, nullptr);
  EXPECT_TRUE(driver.Done()) << "steps left when the dialog closed";
  return result;
}

INT_PTR CaptureTest::Record(const char* finalStatus, DWORD timeLimitMs) {
  DialogDriver driver(timeLimitMs);
  const std::string expected = finalStatus;
  return RunCaptureDialog(driver, [&](DialogDriver& d) {
    d.Then(kCaptureTitle, [](HWND dlg) { DialogDriver::Click(dlg, IDC_CAPTURE_START); });
    d.Until(kCaptureTitle, [expected](HWND dlg) {
      if (Status(dlg) != expected) return false;
      EXPECT_EQ("Aufnahme !", DialogDriver::ItemText(dlg, IDC_CAPTURE_START));
      DialogDriver::Click(dlg, IDC_CAPTURE_OK);
      return true;
    });
  });
}

RecordedVideo ReadRecordedVideo(const std::string& path, int most) {
  RecordedVideo out;
  const std::wstring wide(path.begin(), path.end());
  int frames = 0, bits = 0;
  // A file that cannot be decoded returns an empty result.
  if (TYVCAP_InitAVIDecoder2(wide.c_str(), &frames, &out.width, &out.height, &bits) != S_OK) return out;
  const int width = out.width, height = out.height;
  // A frame at a time: a recording of 2 GB is not held whole.
  std::vector<BYTE> f(size_t(width) * height * 3 + 1064);
  for (int i = 0; i < frames && i < most; ++i) {
    if (TYVCAP_GetAVIFrame2(f.data(), i) != S_OK) {
      ADD_FAILURE() << path << " frame " << i << " of " << frames << " gives no picture";
      break;
    }
    const int number = f[3 * width * 20];   // blue of a pixel above the stamp
    bool camera = true;
    for (int y = 0; y < height && camera; ++y) {
      // These rows are skipped because the time and place stamps may draw over them.
      if (y >= tyvcap::kStampFirstRow && y <= tyvcap::kStampLastRow) continue;
      for (int x = 0; x < width && camera; ++x) {
        const BYTE* p = &f[(size_t(y) * width + x) * 3];
        // For frame 7, pixel (300, 5) must read 7, 44, 5: the frame number, then x and y modulo
        // 256.
        if (p[0] != number || p[1] != (x & 255) || p[2] != (y & 255)) {
          ADD_FAILURE() << path << " frame " << i << " pixel " << x << ", " << y << ": " << int(p[0]) << " "
                        << int(p[1]) << " " << int(p[2]);
          camera = false;
        }
      }
    }
    // Stopping at the first bad frame keeps numbers to verified frames only.
    if (!camera) break;
    out.numbers.push_back(number);
  }
  TYVCAP_ExitAVIDecoder2();
  return out;
}

bool Consecutive(const std::vector<int>& numbers) {
  for (size_t i = 1; i < numbers.size(); ++i)
    if (((numbers[i - 1] + 1) & 255) != numbers[i]) return false;
  return true;
}

// Any attributes count, so a folder of that name also passes.
bool FileThere(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
