// The road from a night's video to the stacked result: a video whose rows
// are stored from the top (as ffmpeg and some capture programs write them)
// at 30 frames a second, stacked through the one-page dialog (AVI-File,
// Autosortierung, whose summation reads the chosen frames out of order)
// and as a batch job; each result equals that of the same frames stored
// bottom-up.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "avi_fixture.h"
#include "shell/buffers/buffer_slots.h"
#include "shell/menu_ids.h"
#include "stack_dialog_fixture.h"
#include "stacking/batch/batch_ids.h"
#include "stacking/setup/setup_ids.h"
#include "tests/imageio/picture_fixtures.h"
#include "tests/shell/testkit/chooser_script.h"
#include "tests/shell/testkit/dialog_driver.h"
#include "tests/shell/testkit/message_script.h"

namespace {

// The window titles the driver's steps wait for, in the order given to Then.
constexpr char kClassicTitle[] = "Überlagern von Bildserien";
constexpr char kBatchTitle[] = "Stapelverarbeitung zum Überlagern von Bildserien";
constexpr char kWizardTitle[] = "Überlagern von Bildserien, Schritt für Schritt";

class VideoRoadTest : public StackDialogTest {
 protected:
  // The length of the FITS series and of both videos.
  static constexpr int kFrames = 16;

  // Fixes the stacking and batch options, writes a 64 x 48 series of kFrames frames, and from it
  // two AVIs that differ only in how their rows are stored.
  void SetUp() override {
    StackDialogTest::SetUp();
    ProgramState& ps = gProgramState;
    ps.Addpicsource = 0;
    ps.FitMethod = 1;
    ps.CheckMethod = 2;
    ps.Qualitycheck = 1;
    ps.CheckSelection = 0.5;
    ps.Safetycopy = 0;
    ps.Classicbatch = 0;
    ps.RecenterFormat = 5;   // PNG in the batch dialog's list
    ps.Scalefactor = 1.0;
    WriteSeries(kFrames, ".fts", 64, 48);
    // The disc's frames, bottom row first in the file or top row first.
    for (const bool topDown : {true, false}) {
      avifixture::AviStorage storage;
      storage.topDown = topDown;
      storage.rate = 30;
      const std::string name = Video(topDown);
      ASSERT_TRUE(avifixture::WriteAvi(std::wstring(name.begin(), name.end()), 64, 48, kFrames,
                                       [this](int f, int x, int y, BYTE* bgr) {
                                         // The callback's row y reads series row 47 - y, so y = 0
                                         // takes row 47; storage order is left to the fixture, so
                                         // both files hold the same picture.
                                         const int16_t v = series_.frames[size_t(f)].samples[size_t(47 - y) * 64 + x];
                                         // The 16-bit sample becomes a grey byte by shifting out 7
                                         // bits, so 32767 gives 255 and negatives give 0.
                                         bgr[0] = bgr[1] = bgr[2] = BYTE(v < 0 ? 0 : v >> 7);
                                       },
                                       storage));
    }
  }
  std::string Video(bool topDown) const { return dir_ / (topDown ? "planet_von_oben.avi" : "planet.avi"); }
  std::string Result(bool topDown) const { return dir_ / (topDown ? "ergebnis_von_oben.png" : "ergebnis.png"); }

  // Joins every captured message box text with " | " so a failed count shows what the program
  // said.
  static std::string BoxTexts(const MessageBoxScript& boxes) {
    std::string texts;
    for (const auto& box : boxes.Boxes()) texts += box.text + " | ";
    return texts;
  }
};

TEST_F(VideoRoadTest, TheOnePageDialogStacksATopDownVideoAsItsBottomUpTwin) {
  // Index 0 holds the top-down result and index 1 the bottom-up one.
  std::vector<int16_t> results[2];
  for (const bool topDown : {true, false}) {
    SCOPED_TRACE(Video(topDown));
    // Empties the active buffer so each of the two runs starts alike.
    ClearSlot(gProgramState.ActiveBuffer, &gProgramState);
    DialogDriver driver;
    // Picks the AVI source and automatic sorting, then goes on; the chooser below answers the file
    // dialog with the video.
    driver.Then(kClassicTitle, [](HWND dlg) {
      DialogDriver::Click(dlg, IDC_CL_AVI);
      DialogDriver::Click(dlg, IDC_CL_QC_AUTO);
      DialogDriver::Click(dlg, IDC_CL_NEXT);
    });
    ChooserScript choosers;
    choosers.Choose(Video(topDown));
    MessageBoxScript boxes;
    SendCommand(IDM_STACK_CLASSIC);
    EXPECT_TRUE(driver.Done());
    // Any message box means the stacking stopped or warned, so none may appear.
    EXPECT_EQ(0u, boxes.Count()) << BoxTexts(boxes);
    results[topDown ? 0 : 1] = BufferSamples(gProgramState.TargetBuffer);
  }
  ASSERT_FALSE(results[1].empty()) << "the bottom-up video stacked";
  // The two stacks must agree sample for sample.
  EXPECT_EQ(0, MaxDifference(results[0], results[1]));
}

TEST_F(VideoRoadTest, ABatchJobStacksATopDownVideoAsItsBottomUpTwin) {
  ChooserScript choosers;
  // The file dialogs are answered in this order: the first job's video and result, then the second
  // job's.
  choosers.Choose(Video(true)).Choose(Result(true)).Choose(Video(false)).Choose(Result(false));
  // Checks the wizard took the file as an AVI in full-frame mode, then clicks pause; the next step
  // expects the batch dialog again.
  const auto define = [](HWND dlg) {
    EXPECT_EQ("1. Bilder aus AVI, Vollbildmodus", DialogDriver::ItemText(dlg, IDC_WZ_LINE1));
    DialogDriver::Click(dlg, IDC_WZ_PAUSE);
  };
  std::string status;
  DialogDriver driver(120000);
  driver.Then(kBatchTitle, [](HWND dlg) { DialogDriver::Click(dlg, IDC_BATCH_SINGLE); });
  driver.Then(kWizardTitle, define);
  driver.Then(kBatchTitle, [](HWND dlg) { DialogDriver::Click(dlg, IDC_BATCH_SINGLE); });
  driver.Then(kWizardTitle, define);
  // Runs both jobs, reads the status line, then cancels to close the batch dialog.
  driver.Then(kBatchTitle, [&](HWND dlg) {
    DialogDriver::Click(dlg, IDC_BATCH_RUN);
    status = DialogDriver::ItemText(dlg, IDC_BATCH_STATUS);
    DialogDriver::Click(dlg, IDC_BATCH_CANCEL);
  });
  MessageBoxScript boxes;
  SendCommand(IDM_BATCH);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ("Batch fertig abgearbeitet !", status);
  EXPECT_EQ(0u, boxes.Count()) << BoxTexts(boxes);
  const pictures::Bytes bottomUp = pictures::ReadBytes(Result(false));
  ASSERT_FALSE(bottomUp.empty()) << "the bottom-up video stacked";
  // The PNG files are compared byte for byte.
  EXPECT_TRUE(bottomUp == pictures::ReadBytes(Result(true))) << "the two results differ";
}

}  // namespace
