// The capture dialog opened from the menu on the test camera and driven like
// a user: what it shows by the settings, what cancelling leaves, and the
// recordings of every mode read back.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/menu_commands.h"
#include "imageio/capture/capture_dialog.h"
#include "imageio/capture/capture_ids.h"
#include "imageio/picture_files.h"
#include "shell/menu_ids.h"
#include "tests/imageio/capture/capture_fixture.h"
#include "tests/shell/testkit/chooser_script.h"
#include "tests/shell/testkit/message_script.h"
#include "tests/tyvcap/graph/testcam.h"

namespace {

// Turns the BOOL from IsWindowEnabled into a bool so it compares directly with the expected flags
// in the case tables.
bool Enabled(HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)) != 0; }
// Only BST_CHECKED counts, so an indeterminate box reads as unchecked.
bool Checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }
// Returns a std::string so EXPECT_EQ compares text content with the literals, not pointers.
std::string Text(HWND dlg, int id) { return DialogDriver::ItemText(dlg, id); }

using CaptureDialogTest = CaptureTest;

// Each case sets GrabbAVIs and Grabbtimer and checks which radio and file button the dialog shows.
// With timer 0 the radio follows GrabbAVIs. Timer 1 gives a BMP series even with GrabbAVIs 1.
// Timer 2 gives an AVI series.
TEST_F(CaptureDialogTest, OpensOnTheCameraWithTheControlsOfTheSettings) {
  // One row per combination of stored settings, with the controls the dialog is expected to show
  // for it.
  const struct {
    BOOL avis;
    int32_t timer;
    int radio;
    bool timerOn;
    const char* fileButton;
  } cases[] = {
      {0, 0, IDC_CAPTURE_AS_BMP, false, "BMP-Reihe ..."}, {0, 1, IDC_CAPTURE_AS_BMP, true, "BMP-Reihe ..."},
      {1, 0, IDC_CAPTURE_AS_AVI, false, "AVI-Datei ..."}, {1, 1, IDC_CAPTURE_AS_BMP, true, "BMP-Reihe ..."},
      {1, 2, IDC_CAPTURE_AS_AVI, true, "AVI-Reihe ..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "GrabbAVIs " << c.avis << ", Grabbtimer " << c.timer);
    gProgramState.GrabbAVIs = c.avis;
    gProgramState.Grabbtimer = c.timer;
    // Set to the opposite of what the dialog should show, so the check inside the dialog proves
    // the dialog derives IsGrabbTimer from Grabbtimer rather than keeping the stored value.
    gProgramState.IsGrabbTimer = !c.timerOn;
    // A driver name the test camera does not have, so the dialog must fall back to the first
    // device and write that device's name while open; cancelling must bring this name back.
    std::snprintf(gProgramState.Drivername, sizeof gProgramState.Drivername, "Kamera von gestern");
    // 50000 is above the 32768 upper bound checked below, so the dialog has to lower it to
    // MaxCaptureFrames while open; cancelling must restore 50000.
    gProgramState.Framecount = 50000;
    DialogDriver driver;
    // The script steps run in order, each on the window whose title it names; the dialog's return
    // value is what its closing button produced.
    const INT_PTR result = RunCaptureDialog(driver, [&](DialogDriver& d) {
      d.Then(kCaptureTitle, [&](HWND dlg) {
        EXPECT_EQ(c.radio == IDC_CAPTURE_AS_AVI, Checked(dlg, IDC_CAPTURE_AS_AVI));
        EXPECT_EQ(c.radio == IDC_CAPTURE_AS_BMP, Checked(dlg, IDC_CAPTURE_AS_BMP));
        EXPECT_EQ(c.timerOn, Checked(dlg, IDC_CAPTURE_TIMER));
        EXPECT_EQ(c.timerOn, Enabled(dlg, IDC_CAPTURE_TIMER_SETUP));
        EXPECT_EQ(c.timerOn, gProgramState.IsGrabbTimer != 0);
        EXPECT_EQ(c.fileButton, Text(dlg, IDC_CAPTURE_FILE));
        // A stored device that is gone: the first one is taken.
        EXPECT_EQ(0, SendDlgItemMessageA(dlg, IDC_CAPTURE_DEVICE, CB_GETCURSEL, 0, 0));
        EXPECT_EQ("tyvorn Prüfkamera", std::string(gProgramState.Drivername));
        EXPECT_EQ("Bildeinstellung", Text(dlg, IDC_CAPTURE_PICTURE));
        EXPECT_FALSE(Enabled(dlg, IDC_CAPTURE_CROSSBAR)) << "the camera has no crossbar";
        EXPECT_FALSE(Enabled(dlg, IDC_CAPTURE_LIMIT)) << "only for endless recordings";
        EXPECT_FALSE(Enabled(dlg, IDC_CAPTURE_PLACE_STAMP)) << "only with the time";
        EXPECT_EQ("Im Fenster", Text(dlg, IDC_CAPTURE_ORIGINAL_SIZE));
        // The frame count within what fits on the disk.
        EXPECT_GE(gProgramState.MaxCaptureFrames, 1);
        EXPECT_LE(gProgramState.MaxCaptureFrames, 32768);
        // Traced: the stored 50000 is lowered to MaxCaptureFrames, at most 32768, and the frames
        // edit shows that same lowered number.
        EXPECT_EQ(gProgramState.MaxCaptureFrames, gProgramState.Framecount);
        EXPECT_EQ(std::to_string(gProgramState.Framecount), Text(dlg, IDC_CAPTURE_FRAMES_EDIT));
        // Cancel ends the dialog with 0, which the check below expects.
        DialogDriver::Click(dlg, IDC_CAPTURE_CANCEL);
      });
    });
    EXPECT_EQ(0, result);
    EXPECT_STREQ("Kamera von gestern", gProgramState.Drivername) << "cancel restores";
    EXPECT_EQ(50000, gProgramState.Framecount);
  }
}

// A device list counted by the menu command can go stale before the dialog opens; the dialog must
// report this with a single box and leave the settings untouched.
TEST_F(CaptureDialogTest, ACameraGoneAfterTheMenuCountedItIsReportedOnce) {
  struct Opener {
    // Matches the opener callback's shape. The context pointer carries the test's result variable,
    // so the dialog's return value reaches the test.
    static INT_PTR Open(void* context, HWND owner, const char* name, DLGPROC procedure) {
      // Unregistered after the menu counted the camera but before the dialog's set-up looks for
      // it.
      testcam::Unregister();
      *static_cast<INT_PTR*>(context) = DialogBoxParamA(GetModuleHandleA(nullptr), name, owner, procedure, 0);
      // Registered again once the dialog has closed, so later tests find the camera.
      testcam::Register();
      return *static_cast<INT_PTR*>(context);
    }
  };
  // Starts at a value DialogBoxParamA does not return here, so the check for 0 only passes if the
  // opener really stored the dialog's result.
  INT_PTR result = -2;
  SetDialogOpener(&Opener::Open, &result);
  gProgramState.Framecount = 50000;
  MessageBoxScript boxes;
  SendCommand(IDM_CAPTURE);
  // Cleared again so later tests open the dialog the normal way.
  SetDialogOpener(nullptr, nullptr);
  EXPECT_EQ(0, result);
  // The set-up runs once, whatever the box's own loop paints meanwhile.
  ASSERT_EQ(1u, boxes.Count());
  EXPECT_EQ("Kamera läßt sich nicht ansprechen.", boxes.Box(0).text);
  EXPECT_EQ("Fehlermeldung", boxes.Box(0).title);
  // The box must carry the stop icon, not just the right text.
  EXPECT_EQ(UINT(MB_ICONSTOP), boxes.Box(0).Icon());
  EXPECT_EQ(50000, gProgramState.Framecount) << "the settings as they were";
  // The failed open must not switch the dialog into full screen.
  EXPECT_EQ(0, gProgramState.CaptureFullScreen);
}

// Runs the same clicks twice, once ending with cancel and once with OK. After cancel every setting
// must equal the fixture's, after OK every click must show.
TEST_F(CaptureDialogTest, CancelRestoresEverySettingAndTakingKeepsThem) {
  for (const int button : {IDC_CAPTURE_CANCEL, IDC_CAPTURE_OK}) {
    SCOPED_TRACE(button == IDC_CAPTURE_OK ? "Übernehmen" : "Abbruch");
    // The first pass ends with OK and changes the settings, so the fixture is prepared again to
    // give both passes the same start.
    SetUp();
    const std::string chosen = File("jupiter.avi");
    ChooserScript choosers;
    // Queues the answer for the one file chooser the file button opens.
    choosers.Choose(chosen);
    DialogDriver driver;
    const INT_PTR result = RunCaptureDialog(driver, [&](DialogDriver& d) {
      d.Then(kCaptureTitle, [&](HWND dlg) {
        // Endless recording gives up the frame count bar and offers the size limit instead.
        DialogDriver::Click(dlg, IDC_CAPTURE_ENDLESS);
        EXPECT_TRUE(Checked(dlg, IDC_CAPTURE_ENDLESS));
        EXPECT_FALSE(Enabled(dlg, IDC_CAPTURE_FRAMES_BAR));
        EXPECT_TRUE(Enabled(dlg, IDC_CAPTURE_LIMIT));
        // The limit starts on in the fixture, so this click turns it off; the checks below expect
        // it off only when kept.
        DialogDriver::Click(dlg, IDC_CAPTURE_LIMIT);
        // The place stamp depends on the time stamp and only becomes clickable after it.
        DialogDriver::Click(dlg, IDC_CAPTURE_TIME_STAMP);
        EXPECT_TRUE(Enabled(dlg, IDC_CAPTURE_PLACE_STAMP));
        DialogDriver::Click(dlg, IDC_CAPTURE_PLACE_STAMP);
        DialogDriver::Click(dlg, IDC_CAPTURE_AS_BMP);
        EXPECT_EQ("BMP-Reihe ...", Text(dlg, IDC_CAPTURE_FILE));
        // Toggles OriginalSize from the fixture's 1 to 0; the caption then reads "Originalgröße",
        // while the first test shows "Im Fenster" for the setting 1.
        DialogDriver::Click(dlg, IDC_CAPTURE_ORIGINAL_SIZE);
        EXPECT_EQ("Originalgröße", Text(dlg, IDC_CAPTURE_ORIGINAL_SIZE));
        // Even with BMP selected, the chooser asks for an AVI, as its title and filter below show.
        DialogDriver::Click(dlg, IDC_CAPTURE_FILE);
        // A typed 0 is below the range; when kept it is stored as 1.
        DialogDriver::SetItemText(dlg, IDC_CAPTURE_FRAMES_EDIT, "0");
        DialogDriver::Click(dlg, button);
      });
    });
    // The chooser opened exactly once, whichever button ended the dialog.
    ASSERT_EQ(1u, choosers.Count());
    EXPECT_EQ("AVI für Aufnahme bestimmen", choosers.Chooser(0).title);
    // Filter entries come in pairs of description and pattern.
    EXPECT_EQ((std::vector<std::string>{"AVI-Videos", "*.AVI", "Alle Dateien", "*.*"}), choosers.Chooser(0).filter);
    const ProgramState& ps = gProgramState;
    const bool kept = button == IDC_CAPTURE_OK;
    EXPECT_EQ(kept ? 1 : 0, result);
    EXPECT_EQ(kept, ps.Grabbendless != 0);
    EXPECT_EQ(!kept, ps.Grabb2GBLimit != 0);
    EXPECT_EQ(kept, ps.GrabbTimeMarker != 0);
    EXPECT_EQ(kept, ps.GrabbPlaceMarker != 0);
    EXPECT_EQ(!kept, ps.GrabbAVIs != 0);
    EXPECT_EQ(!kept, ps.OriginalSize != 0);
    // Cancel puts back the fixture's file name; OK keeps the chosen one.
    EXPECT_EQ(kept ? chosen : File("video.avi"), std::string(ps.GrabbFile));
    // The fixture's driver name is empty. Only OK keeps the camera name the dialog filled in.
    EXPECT_EQ(kept ? "tyvorn Prüfkamera" : "", std::string(ps.Drivername));
    // Traced: kept, the typed 0 becomes 1; cancelled, the fixture's 10 comes back.
    EXPECT_EQ(kept ? 1 : 10, ps.Framecount) << "a typed 0 is read as 1";
  }
}

// The mode picked in the timer dialog decides the capture dialog's radio and which radios stay
// enabled. Time-lapse forces BMP and locks AVI. Sequences force AVI and lock BMP. Single frees
// both and unchecks the timer box.
TEST_F(CaptureDialogTest, TimerSetupSetsTheModeControls) {
  const struct {
    int mode;   // radio of the timer dialog
    int radio;
    bool aviEnabled, bmpEnabled;
    const char* fileButton;
  } cases[] = {
      {IDC_TIMER_LAPSE, IDC_CAPTURE_AS_BMP, false, true, "BMP-Reihe ..."},
      {IDC_TIMER_SEQUENCES, IDC_CAPTURE_AS_AVI, true, false, "AVI-Reihe ..."},
      {IDC_TIMER_SINGLE, IDC_CAPTURE_AS_BMP, true, true, "BMP-Reihe ..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // Reset on every pass, because the previous pass ended with OK and kept its mode.
    gProgramState.GrabbAVIs = 0;
    gProgramState.Grabbtimer = 0;
    DialogDriver driver;
    RunCaptureDialog(driver, [&](DialogDriver& d) {
      d.Then(kCaptureTitle, [](HWND dlg) {
        DialogDriver::Click(dlg, IDC_CAPTURE_TIMER);
        EXPECT_TRUE(Enabled(dlg, IDC_CAPTURE_TIMER_SETUP));
        DialogDriver::SetItemText(dlg, IDC_CAPTURE_FRAMES_EDIT, "7");
        // Posted rather than clicked, so this step returns before the timer dialog's modal loop
        // starts, and the driver's next step can act inside that dialog.
        PostMessageA(dlg, WM_COMMAND, IDC_CAPTURE_TIMER_SETUP, 0);
      });
      d.Then(kTimerTitle, [&](HWND dlg) {
        EXPECT_EQ("7", Text(dlg, IDC_TIMER_FRAMES_EDIT)) << "the typed frame count goes along";
        DialogDriver::Click(dlg, c.mode);
        DialogDriver::Click(dlg, IDC_TIMER_OK);
      });
      d.Then(kCaptureTitle, [&](HWND dlg) {
        // Only single mode leaves the timer box unchecked after the set-up.
        EXPECT_EQ(c.mode != IDC_TIMER_SINGLE, Checked(dlg, IDC_CAPTURE_TIMER));
        EXPECT_TRUE(Checked(dlg, c.radio));
        EXPECT_EQ(c.aviEnabled, Enabled(dlg, IDC_CAPTURE_AS_AVI));
        EXPECT_EQ(c.bmpEnabled, Enabled(dlg, IDC_CAPTURE_AS_BMP));
        EXPECT_EQ(c.fileButton, Text(dlg, IDC_CAPTURE_FILE));
        EXPECT_EQ("7", Text(dlg, IDC_CAPTURE_FRAMES_EDIT));
        DialogDriver::Click(dlg, IDC_CAPTURE_OK);
      });
    });
    // This relies on the timer radios' IDs following each other as single, time-lapse, sequences.
    // Sequences then stores 2, which the first test shows as an AVI series.
    EXPECT_EQ(c.mode - IDC_TIMER_SINGLE, gProgramState.Grabbtimer);
    EXPECT_EQ(7, gProgramState.Framecount);
  }
}

// Cancelling restores the settings as they were when the timer set-up opened, not as they were
// when the dialog opened. So a change made before the set-up survives, and the mode chosen in the
// set-up does not.
TEST_F(CaptureDialogTest, CancellingAfterTheTimerSetupRestoresAsItWasWhenTheSetupOpened) {
  DialogDriver driver;
  RunCaptureDialog(driver, [&](DialogDriver& d) {
    d.Then(kCaptureTitle, [](HWND dlg) {
      DialogDriver::Click(dlg, IDC_CAPTURE_ENDLESS);   // before the set-up: stays after cancel
      DialogDriver::Click(dlg, IDC_CAPTURE_TIMER);
      PostMessageA(dlg, WM_COMMAND, IDC_CAPTURE_TIMER_SETUP, 0);
    });
    d.Then(kTimerTitle, [](HWND dlg) {
      DialogDriver::Click(dlg, IDC_TIMER_SEQUENCES);
      DialogDriver::Click(dlg, IDC_TIMER_OK);
    });
    d.Then(kCaptureTitle, [](HWND dlg) { DialogDriver::Click(dlg, IDC_CAPTURE_CANCEL); });
  });
  // Endless was clicked before the set-up, so it survives the cancel.
  EXPECT_EQ(1, gProgramState.Grabbendless);
  // The timer box was also ticked before the set-up and stays ticked.
  EXPECT_EQ(1, gProgramState.IsGrabbTimer);
  // The sequence mode chosen inside the set-up is undone.
  EXPECT_EQ(0, gProgramState.Grabbtimer);
}

// Both stamps are on, yet the frame numbers the camera encodes still read back consecutive.
TEST_F(CaptureDialogTest, OneAviHoldsTheCamerasFramesInOrder) {
  gProgramState.Framecount = 20;
  gProgramState.GrabbTimeMarker = 1;
  gProgramState.GrabbPlaceMarker = 1;
  EXPECT_EQ(1, Record("Fertig !"));
  const RecordedVideo v = ReadRecordedVideo(File("video.avi"));
  EXPECT_EQ(testcam::kNativeWidth, v.width);
  EXPECT_EQ(testcam::kNativeHeight, v.height);
  // At least the requested 20 frames; more may arrive before the recording stops.
  EXPECT_GE(v.numbers.size(), 20u);
  // No frame missing or repeated between the first and the last.
  EXPECT_TRUE(Consecutive(v.numbers));
}

// An odd width forces row padding in the BMP files. Both the immediate series and the time-lapse
// must write rows bottom-up with the colours where the camera put them.
TEST_F(CaptureDialogTest, BmpSeriesOfOddWidthReadsBackUpright) {
  AskCameraSize(testcam::kOddWidth, testcam::kOddHeight);
  for (const int32_t timer : {0, 1}) {
    SCOPED_TRACE(timer ? "time-lapse" : "at once");
    gProgramState.GrabbAVIs = 0;
    gProgramState.Grabbtimer = timer;
    // Intervall is set for the time-lapse pass.
    gProgramState.Intervall = 100;
    gProgramState.Framecount = 3;
    // The BMP names derive from this AVI name: its base with a three-digit index from 000, so
    // "serie.avi" gives serie000.bmp to serie002.bmp.
    std::snprintf(gProgramState.GrabbFile, kPathSize, "%s%s.avi", Dir().c_str(), timer ? "lapse" : "serie");
    EXPECT_EQ(1, Record("Fertig !"));
    std::vector<int> numbers;
    for (int i = 0; i < 4; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "%s%03d.bmp", timer ? "lapse" : "serie", i);
      // With Framecount 3, the index 3 must not exist: exactly three pictures, no extra one.
      if (i == 3) {
        EXPECT_FALSE(FileThere(File(name)));
        break;
      }
      uint8_t* rows = nullptr;
      int32_t w = 0, h = 0, bits = 0;
      ASSERT_EQ(1, ReadBmpPlain(File(name).c_str(), &rows, &w, &h, &bits)) << name;
      ASSERT_EQ(testcam::kOddWidth, w);
      ASSERT_EQ(testcam::kOddHeight, h);
      ASSERT_EQ(24, bits);
      // Each row is rounded up to a multiple of 4 bytes. For example, a width of 161 gives 483
      // bytes, stored as 484.
      const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
      // Rows from the bottom, each padded: green is x, red is y everywhere.
      bool upright = true;
      for (int y = 0; y < h && upright; ++y)
        for (int x = 0; x < w && upright; ++x)
          upright = rows[y * stride + 3 * x + 1] == (x & 255) && rows[y * stride + 3 * x + 2] == (y & 255);
      EXPECT_TRUE(upright) << name;
      // The first byte of the bottom row is kept only to check below that it changes from picture
      // to picture.
      numbers.push_back(rows[0]);
      // Releases the pixel buffer ReadBmpPlain filled before the next file is read.
      FreeMem(&rows);
    }
    // Pictures in the order they were taken.
    for (size_t i = 1; i < numbers.size(); ++i) EXPECT_NE(numbers[i - 1], numbers[i]);
  }
}

// Two of the four series files already exist, yet one start asks one question. The first start is
// refused, the second is allowed, so exactly two boxes appear.
TEST_F(CaptureDialogTest, OverwriteIsAskedOnceForTheWholeRun) {
  gProgramState.GrabbAVIs = 0;
  gProgramState.Framecount = 4;
  for (const char* existing : {"video001.bmp", "video003.bmp"}) {
    // Creates empty files; CREATE_ALWAYS makes them zero bytes even if they were there before.
    HANDLE f = CreateFileA(File(existing).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(f);
  }
  MessageBoxScript boxes;
  // Answers are handed out in order: "No" to the first box, "Yes" to the second.
  boxes.Answer(IDNO).Answer(IDYES);
  DialogDriver driver;
  RunCaptureDialog(driver, [&](DialogDriver& d) {
    d.Then(kCaptureTitle, [](HWND dlg) {
      DialogDriver::Click(dlg, IDC_CAPTURE_START);   // "No": nothing starts
      EXPECT_EQ("Aufnahme !", Text(dlg, IDC_CAPTURE_START));
      EXPECT_EQ("", Status(dlg)) << "nothing started";
      DialogDriver::Click(dlg, IDC_CAPTURE_START);
    });
    // Polled repeatedly until the predicate returns true.
    d.Until(kCaptureTitle, [](HWND dlg) {
      if (Status(dlg) != "Fertig !") return false;
      DialogDriver::Click(dlg, IDC_CAPTURE_OK);
      return true;
    });
  });
  ASSERT_EQ(2u, boxes.Count());
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ("BMP-Dateien existiert schon. Soll sie überschrieben werden ?", boxes.Box(i).text);
    EXPECT_EQ("Programmfrage", boxes.Box(i).title);
    EXPECT_EQ(UINT(MB_YESNO), boxes.Box(i).Buttons());
  }
  for (int i = 0; i < 4; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "video%03d.bmp", i);
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExA(File(name).c_str(), GetFileExInfoStandard, &data)) << name;
    // Every picture is larger than 160 by 120 pixels at 3 bytes each, 57600 bytes, so the empty
    // placeholders were overwritten with real pictures.
    EXPECT_GT(data.nFileSizeLow, 160u * 120 * 3) << name;
  }
}

// The file's folder does not exist, so the first start fails. After a new file is chosen, a second
// start must record normally.
TEST_F(CaptureDialogTest, AStartThatFailsSaysSoAndKeepsTheLivePicture) {
  std::snprintf(gProgramState.GrabbFile, kPathSize, "%sfehlt\\video.avi", Dir().c_str());
  MessageBoxScript boxes;
  ChooserScript choosers;
  choosers.Choose(File("mond.avi"));
  DialogDriver driver;
  RunCaptureDialog(driver, [&](DialogDriver& d) {
    d.Then(kCaptureTitle, [](HWND dlg) {
      DialogDriver::Click(dlg, IDC_CAPTURE_START);
      // The status keeps the reason while the button returns to its start caption.
      EXPECT_EQ("Aufnahme nicht gestartet !", Status(dlg)) << "nothing started, and the status keeps why";
      EXPECT_EQ("Aufnahme !", Text(dlg, IDC_CAPTURE_START));
      EXPECT_TRUE(Enabled(dlg, IDC_CAPTURE_FILE));
      DialogDriver::Click(dlg, IDC_CAPTURE_FILE);
      DialogDriver::Click(dlg, IDC_CAPTURE_START);
    });
    d.Until(kCaptureTitle, [](HWND dlg) {
      if (Status(dlg) != "Fertig !") return false;
      DialogDriver::Click(dlg, IDC_CAPTURE_OK);
      return true;
    });
  });
  // Only the failed start showed a box; the second start asked nothing.
  ASSERT_EQ(1u, boxes.Count());
  EXPECT_EQ("Die Aufnahme läßt sich nicht starten.", boxes.Box(0).text);
  EXPECT_EQ("Fehlermeldung", boxes.Box(0).title);
  const RecordedVideo v = ReadRecordedVideo(File("mond.avi"));
  EXPECT_GE(v.numbers.size(), 10u);
  EXPECT_TRUE(Consecutive(v.numbers));
}

// Sequences of 5 frames, 3 seconds apart, 3 of them. A stop after the first sequence must also
// cancel the pending ones.
TEST_F(CaptureDialogTest, AStopBetweenTheSequencesStartsNoFurtherOne) {
  gProgramState.Grabbtimer = 2;
  gProgramState.Intervall = 3000;
  gProgramState.Framecount = 5;
  gProgramState.Groupcount = 3;
  DWORD stopped = 0;
  DialogDriver driver(30000);
  RunCaptureDialog(driver, [&](DialogDriver& d) {
    d.Then(kCaptureTitle, [](HWND dlg) { DialogDriver::Click(dlg, IDC_CAPTURE_START); });
    // The first sequence is full once its status has counted its frames.
    d.Until(kCaptureTitle, [&](HWND dlg) {
      long frame = 0, sequence = 0;
      // Waits until the status parses as frame and sequence numbers and has reached the fifth
      // frame.
      if (std::sscanf(Status(dlg).c_str(), "Frame %ld von Sequenz %ld", &frame, &sequence) != 2 || frame < 5)
        return false;
      EXPECT_EQ(1, sequence);
      EXPECT_EQ("Stop Aufnahme !", Text(dlg, IDC_CAPTURE_START));
      DialogDriver::Click(dlg, IDC_CAPTURE_START);
      EXPECT_EQ("Aufnahme abgebrochen !", Status(dlg));
      EXPECT_EQ("Aufnahme !", Text(dlg, IDC_CAPTURE_START));
      // Marks the stop, so the next step can wait past the 3000 ms interval.
      stopped = GetTickCount();
      return true;
    });
    // Past the interval: nothing more comes.
    d.Until(kCaptureTitle, [&](HWND dlg) {
      // 3500 ms is more than the interval, so a second sequence would have begun by now. Unsigned
      // subtraction stays right across a tick-count wrap.
      if (GetTickCount() - stopped < 3500) return false;
      EXPECT_EQ("Aufnahme abgebrochen !", Status(dlg));
      DialogDriver::Click(dlg, IDC_CAPTURE_OK);
      return true;
    });
  });
  // Sequence files carry a three-digit index directly after the base name.
  EXPECT_TRUE(FileThere(File("video000.avi")));
  EXPECT_FALSE(FileThere(File("video001.avi")));
  const RecordedVideo v = ReadRecordedVideo(File("video000.avi"));
  EXPECT_GE(v.numbers.size(), 5u);
  EXPECT_TRUE(Consecutive(v.numbers));
}

TEST_F(CaptureDialogTest, EndlessRecordingMovesOnToNewPartsAtTheLimit) {
  // The camera's frames follow its clock, so a frame it takes while the
  // part changes and no part keeps is a missing number.
  struct ClockOff {
    // Turns the live clock off even when an assertion leaves the test early.
    ~ClockOff() { testcam::LiveClock(false); }
  } clockOff;
  testcam::LiveClock(true);
  // About twenty frames of the camera a part.
  SetEndlessPartLimit(20 * 160 * 120 * 3);
  gProgramState.Grabbendless = 1;
  DialogDriver driver(30000);
  RunCaptureDialog(driver, [&](DialogDriver& d) {
    d.Then(kCaptureTitle, [](HWND dlg) { DialogDriver::Click(dlg, IDC_CAPTURE_START); });
    d.Until(kCaptureTitle, [&](HWND dlg) {
      // Parts 0 to 2 are complete once the fourth has begun.
      if (!FileThere(File("video_003.avi"))) return false;
      // rfind with position 0 returns 0 only when the status begins with "Frame ", a prefix test.
      EXPECT_EQ(0, std::string(Status(dlg)).rfind("Frame ", 0)) << Status(dlg);
      DialogDriver::Click(dlg, IDC_CAPTURE_START);
      EXPECT_EQ("Beendet !", Status(dlg));
      DialogDriver::Click(dlg, IDC_CAPTURE_OK);
      return true;
    });
  });
  // Endless recording writes only numbered parts, never the plain file name.
  EXPECT_FALSE(FileThere(File("video.avi")));
  std::vector<int> numbers;
  // The fourth part was stopped as soon as it began: it may hold no frame.
  for (const char* part : {"video_000.avi", "video_001.avi", "video_002.avi", "video_003.avi"}) {
    const RecordedVideo v = ReadRecordedVideo(File(part));
    // The character at index 8 is the last digit of the part number, so only the fourth part may
    // be empty.
    if (part[8] != '3') {
      EXPECT_FALSE(v.numbers.empty()) << part;
    }
    numbers.insert(numbers.end(), v.numbers.begin(), v.numbers.end());
    // Checked on the numbers gathered so far, which catches a gap across a part boundary, not only
    // within one part.
    EXPECT_TRUE(Consecutive(numbers)) << "no frame lost up to the end of " << part;
  }
}

// Returns 0 for a path that cannot be read, such as a part not yet created.
uint64_t FileBytes(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  // Joins the two 32-bit halves; a high part of 1 with a low part of 0 gives 4294967296.
  return uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

// The camera's large frames as fast as the file takes them, for a file
// that grows to 2 GB in seconds.
struct Burst {
  // Turns the burst on for the lifetime of this object and off in the destructor, even after an
  // early return.
  Burst() { testcam::Burst(true); }
  ~Burst() { testcam::Burst(false); }
};

// Wine's multiplexer writes no file past 2 GB. A recording that
// gets there ends before it, says so, and keeps every frame before: none
// lost, none made up.
TEST_F(CaptureDialogTest, ARecordingAtTheFilesSizeLimitEndsWithTheMessageAndEveryFrameBefore) {
  // Large frames make the file reach the size limit within seconds.
  AskCameraSize(testcam::kLargeWidth, testcam::kLargeHeight);
  gProgramState.Framecount = 1000;   // 9 GB
  const Burst burst;
  MessageBoxScript boxes;
  std::string status;
  DialogDriver driver(100000);
  RunCaptureDialog(driver, [&](DialogDriver& d) {
    d.Then(kCaptureTitle, [](HWND dlg) { DialogDriver::Click(dlg, IDC_CAPTURE_START); });
    d.Until(kCaptureTitle, [&](HWND dlg) {
      // The start caption returning means the recording ended by itself; the status is read at
      // that moment.
      if (Text(dlg, IDC_CAPTURE_START) != "Aufnahme !") return false;
      status = Status(dlg);
      DialogDriver::Click(dlg, IDC_CAPTURE_OK);
      return true;
    });
  });
  const std::string file = File("video.avi");
  // 1 << 31 is 2147483648 bytes; the file stays below it.
  EXPECT_LT(FileBytes(file), uint64_t{1} << 31);
  const RecordedVideo v = ReadRecordedVideo(file);
  ASSERT_GT(v.numbers.size(), 200u) << "about 2 GB of frames";
  EXPECT_TRUE(Consecutive(v.numbers));
  // The same count phrase must appear in both the status and the box.
  const std::string kept = std::to_string(v.numbers.size()) + " Bilder gesichert";
  EXPECT_EQ("Dateigrenze ! " + kept, status);
  ASSERT_EQ(1u, boxes.Count());
  EXPECT_EQ("Fehlermeldung", boxes.Box(0).title);
  // A prefix test again; the text may go on after the file name.
  EXPECT_EQ(0u, boxes.Box(0).text.rfind("Die AVI-Datei hat ihre Größengrenze von 2 GB erreicht ! Aufnahme beendet.\n\n" +
                                           kept + ", zuletzt in " + file + ".",
                                       0))
      << boxes.Box(0).text;
  // Removes the file of about 2 GB so it does not fill the disk.
  DeleteFileA(file.c_str());
}

// An endless recording in parts whose file gets full before the dialog saw
// its size (its own rule set beyond 2 GB here) goes on in the next part,
// which begins with the frame after the last of the full one.
TEST_F(CaptureDialogTest, AnEndlessRecordingWhoseFileIsFullGoesOnInTheNextPart) {
  AskCameraSize(testcam::kLargeWidth, testcam::kLargeHeight);
  // 1 << 40 bytes is far beyond 2 GB, so the dialog's own part limit never triggers; only the full
  // file moves on to the next part.
  SetEndlessPartLimit(uint64_t{1} << 40);
  gProgramState.Grabbendless = 1;
  gProgramState.Grabb2GBLimit = 1;
  const Burst burst;
  MessageBoxScript boxes;
  DialogDriver driver(100000);
  RunCaptureDialog(driver, [&](DialogDriver& d) {
    d.Then(kCaptureTitle, [](HWND dlg) { DialogDriver::Click(dlg, IDC_CAPTURE_START); });
    d.Until(kCaptureTitle, [&](HWND dlg) {
      // Stops once the second part holds 200 << 20 bytes, 209715200, so it has frames past the
      // switch.
      if (FileBytes(File("video_001.avi")) < (uint64_t{200} << 20)) return false;
      DialogDriver::Click(dlg, IDC_CAPTURE_START);
      EXPECT_EQ("Beendet !", Status(dlg));
      DialogDriver::Click(dlg, IDC_CAPTURE_OK);
      return true;
    });
  });
  // Moving to the next part on a full file shows no box.
  EXPECT_EQ(0u, boxes.Count());
  EXPECT_LT(FileBytes(File("video_000.avi")), uint64_t{1} << 31);
  const RecordedVideo full = ReadRecordedVideo(File("video_000.avi"));
  // Past the frames that waited, those the camera delivered while the part
  // changed and none could wait for are gaps (empty chunks).
  const RecordedVideo next = ReadRecordedVideo(File("video_001.avi"), 10);
  ASSERT_GT(full.numbers.size(), 200u);
  EXPECT_TRUE(Consecutive(full.numbers));
  ASSERT_FALSE(next.numbers.empty());
  // Frame numbers wrap at 256; for example, a full part ending at 255 must be followed by 0.
  EXPECT_EQ((full.numbers.back() + 1) & 255, next.numbers.front()) << "the frames that waited come first";
  for (const char* part : {"video_000.avi", "video_001.avi"}) DeleteFileA(File(part).c_str());
}

// Frames that stop reaching the file while the recording runs (the
// camera's capture pin holds them back here) end it after a few seconds,
// with a message, the frames before kept.
TEST_F(CaptureDialogTest, ARecordingWhoseFramesStopReachingTheFileEndsAndSaysSo) {
  struct HoldOff {
    // Releases the held frames even when the test leaves early.
    ~HoldOff() { testcam::HoldCapture(false); }
  } holdOff;
  // A count high enough that the recording cannot end by reaching it.
  gProgramState.Framecount = 30000;
  MessageBoxScript boxes;
  std::string status;
  DialogDriver driver(60000);
  RunCaptureDialog(driver, [&](DialogDriver& d) {
    d.Then(kCaptureTitle, [](HWND dlg) { DialogDriver::Click(dlg, IDC_CAPTURE_START); });
    d.Until(kCaptureTitle, [](HWND dlg) {
      long frames = 0;
      // Frames are held back only after at least ten have arrived, so there is something to keep.
      if (std::sscanf(Status(dlg).c_str(), "Frame %ld", &frames) != 1 || frames < 10) return false;
      testcam::HoldCapture(true);
      return true;
    });
    d.Until(kCaptureTitle, [&](HWND dlg) {
      if (Text(dlg, IDC_CAPTURE_START) != "Aufnahme !") return false;
      status = Status(dlg);
      DialogDriver::Click(dlg, IDC_CAPTURE_OK);
      return true;
    });
  });
  const RecordedVideo v = ReadRecordedVideo(File("video.avi"));
  ASSERT_GE(v.numbers.size(), 10u);
  EXPECT_TRUE(Consecutive(v.numbers));
  const std::string kept = std::to_string(v.numbers.size()) + " Bilder gesichert";
  EXPECT_EQ("Aufnahme stockt ! " + kept, status);
  ASSERT_EQ(1u, boxes.Count());
  EXPECT_EQ(0u, boxes.Box(0).text.rfind(
                    "Kein Bild erreicht mehr die AVI-Datei ! Aufnahme beendet.\n\n" + kept + ", zuletzt in ", 0))
      << boxes.Box(0).text;
}

// A recording whose file cannot be kept whole for a reader after a crash
// (the camera states its bitmap header's size as 0, which the file's own
// header cannot carry) goes on as the multiplexer writes it: the status
// line says so once, for a few seconds, and the frame count comes back;
// the file completes with every frame.
TEST_F(CaptureDialogTest, ARecordingNotSafeFromACrashSaysSoOnceInTheStatusLine) {
  struct FormatBack {
    // Puts the camera back on its default format whatever the test's outcome.
    ~FormatBack() { testcam::SetFormat(testcam::Format{}); }
  } formatBack;
  testcam::Format format;
  // A header size of 0 is what makes the file impossible to keep whole after a crash.
  format.headerBytes = 0;
  testcam::SetFormat(format);
  gProgramState.Framecount = 30000;
  std::vector<std::string> seen;   // the status line, each text it showed
  auto note = [&seen](HWND dlg) {
    const std::string status = Status(dlg);
    // Records only changes, so a text shown for many polls counts once.
    if (seen.empty() || seen.back() != status) seen.push_back(status);
    return status;
  };
  long framesBack = 0;
  DialogDriver driver(60000);
  RunCaptureDialog(driver, [&](DialogDriver& d) {
    d.Then(kCaptureTitle, [](HWND dlg) { DialogDriver::Click(dlg, IDC_CAPTURE_START); });
    d.Until(kCaptureTitle, [&](HWND dlg) { return note(dlg) == "Aufnahme nicht absturzsicher !"; });
    // The frame counter must come back after the notice.
    d.Until(kCaptureTitle, [&](HWND dlg) { return std::sscanf(note(dlg).c_str(), "Frame %ld", &framesBack) == 1; });
    // A second more of frames, and the notice stays away.
    d.Until(kCaptureTitle, [&](HWND dlg) {
      long frames = 0;
      // Fifty frames beyond the counter's return, so a repeated notice would have had time to
      // show.
      if (std::sscanf(note(dlg).c_str(), "Frame %ld", &frames) != 1 || frames < framesBack + 50) return false;
      DialogDriver::Click(dlg, IDC_CAPTURE_START);
      return true;
    });
    d.Until(kCaptureTitle, [&](HWND dlg) {
      if (Text(dlg, IDC_CAPTURE_START) != "Aufnahme !") return false;
      note(dlg);
      DialogDriver::Click(dlg, IDC_CAPTURE_OK);
      return true;
    });
  });
  // Exactly once among the distinct texts, so it never came back after the counter did.
  EXPECT_EQ(1, std::count(seen.begin(), seen.end(), "Aufnahme nicht absturzsicher !"));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ("Fertig !", seen.back());
  const RecordedVideo v = ReadRecordedVideo(File("video.avi"));
  EXPECT_GE(v.numbers.size(), 100u);
  EXPECT_TRUE(Consecutive(v.numbers));
}

TEST_F(CaptureDialogTest, APartThatCannotBeMadeEndsTheRecordingInThePartBefore) {
  // The same twenty-frame part size as the endless test, so the switch to part 1 comes quickly.
  SetEndlessPartLimit(20 * 160 * 120 * 3);
  gProgramState.Grabbendless = 1;
  // The second part's name is taken by a folder: the switch must fail.
  ASSERT_TRUE(CreateDirectoryA(File("video_001.avi").c_str(), nullptr));
  MessageBoxScript boxes;
  DialogDriver driver(30000);
  RunCaptureDialog(driver, [&](DialogDriver& d) {
    d.Then(kCaptureTitle, [](HWND dlg) { DialogDriver::Click(dlg, IDC_CAPTURE_START); });
    d.Until(kCaptureTitle, [&](HWND dlg) {
      if (Text(dlg, IDC_CAPTURE_START) != "Aufnahme !") return false;
      // A failed switch reads as a stopped recording, not as a finished one.
      EXPECT_EQ("Aufnahme abgebrochen !", Status(dlg));
      DialogDriver::Click(dlg, IDC_CAPTURE_OK);
      return true;
    });
  });
  EXPECT_EQ(0u, boxes.Count()) << "a folder is no recording to overwrite";
  // No run of further parts behind the failed one.
  EXPECT_FALSE(FileThere(File("video_002.avi")));
  const RecordedVideo v = ReadRecordedVideo(File("video_000.avi"));
  // The part before the failed switch still closes with its frames.
  EXPECT_GE(v.numbers.size(), 10u) << "the part before is complete";
  EXPECT_TRUE(Consecutive(v.numbers));
  // Removes the folder so later runs can use the name.
  RemoveDirectoryA(File("video_001.avi").c_str());
}

// While recording, controls that would change the recording are disabled, and the display ones
// stay usable. OK stops the recording before closing, so the file is complete.
TEST_F(CaptureDialogTest, ARecordingLocksWhatWouldChangeItAndClosingStopsItFirst) {
  gProgramState.Framecount = 30000;
  DialogDriver driver(30000);
  const INT_PTR result = RunCaptureDialog(driver, [&](DialogDriver& d) {
    d.Then(kCaptureTitle, [](HWND dlg) { DialogDriver::Click(dlg, IDC_CAPTURE_START); });
    d.Until(kCaptureTitle, [](HWND dlg) {
      long frame = 0, seconds = 0, tenths = 0;
      // Waits for a status with frame and time, past the tenth frame.
      if (std::sscanf(Status(dlg).c_str(), "Frame %ld ( %ld.%ld sec )", &frame, &seconds, &tenths) != 3 || frame < 10)
        return false;
      for (int id : {IDC_CAPTURE_DEVICE, IDC_CAPTURE_PICTURE, IDC_CAPTURE_FORMAT, IDC_CAPTURE_FILE,
                     IDC_CAPTURE_AS_AVI, IDC_CAPTURE_AS_BMP, IDC_CAPTURE_ENDLESS, IDC_CAPTURE_TIMER,
                     IDC_CAPTURE_FRAMES_BAR, IDC_CAPTURE_FRAMES_EDIT})
        EXPECT_FALSE(Enabled(dlg, id)) << id;
      for (int id : {IDC_CAPTURE_START, IDC_CAPTURE_OK, IDC_CAPTURE_CANCEL, IDC_CAPTURE_FULL_SCREEN,
                     IDC_CAPTURE_ORIGINAL_SIZE, IDC_CAPTURE_TIME_STAMP})
        EXPECT_TRUE(Enabled(dlg, id)) << id;
      // OK while recording must end it properly and still return 1.
      DialogDriver::Click(dlg, IDC_CAPTURE_OK);
      return true;
    });
  });
  EXPECT_EQ(1, result);
  const RecordedVideo v = ReadRecordedVideo(File("video.avi"));
  EXPECT_GE(v.numbers.size(), 10u) << "the file is complete";
  EXPECT_TRUE(Consecutive(v.numbers));
}

TEST_F(CaptureDialogTest, FullScreenAndBack) {
  RECT before = {}, during = {}, after = {};
  DialogDriver driver;
  RunCaptureDialog(driver, [&](DialogDriver& d) {
    d.Then(kCaptureTitle, [&](HWND dlg) {
      GetWindowRect(dlg, &before);
      DialogDriver::Click(dlg, IDC_CAPTURE_FULL_SCREEN);
      EXPECT_EQ(1, gProgramState.CaptureFullScreen);
      // The preview's rectangle is taken while in full screen.
      GetWindowRect(GetDlgItem(dlg, IDC_CAPTURE_PREVIEW), &during);
      // What the keyboard hook sends on Escape.
      SendMessageA(dlg, WM_COMMAND, IDC_CAPTURE_BACK, 0);
      EXPECT_EQ(0, gProgramState.CaptureFullScreen);
      GetWindowRect(dlg, &after);
      DialogDriver::Click(dlg, IDC_CAPTURE_OK);
    });
  });
  // The preview covers at least the whole screen.
  EXPECT_LE(during.left, 0);
  EXPECT_LE(during.top, 0);
  EXPECT_GE(during.right, gProgramState.ScreenWidth);
  EXPECT_GE(during.bottom, gProgramState.ScreenHeight);
  // Going back gives the dialog exactly its earlier place and size.
  EXPECT_TRUE(EqualRect(&before, &after));
  EXPECT_EQ(0, gProgramState.CaptureFullScreen);
}

// A box of the dialog leaves it in front and the frame disabled, the menu
// opens no second capture dialog meanwhile, and "Abbruch" still ends it.
TEST_F(CaptureDialogTest, AfterABoxTheDialogStaysInFrontAndAlone) {
  // A missing folder makes the start fail with a real error box.
  std::snprintf(gProgramState.GrabbFile, kPathSize, "%sfehlt\\video.avi", Dir().c_str());
  HWND dialog = nullptr;
  int boxes = 0, seconds = 0;
  bool checked = false;
  DialogDriver driver;
  RunCaptureDialog(driver, [&](DialogDriver& d) {
    d.Then(kCaptureTitle, [&](HWND dlg) {
      dialog = dlg;
      DialogDriver::Click(dlg, IDC_CAPTURE_START);   // the real box, answered below
    });
    // The box is found by its title and answered like a user would.
    d.Then("Fehlermeldung", [&](HWND box) {
      ++boxes;
      DialogDriver::Click(box, IDOK);
    });
    // Under Wine the activation after a box comes through the X server: no
    // window is active for a moment, so the check waits for one.
    d.Until(kCaptureTitle, [&](HWND dlg) {
      if (!GetActiveWindow()) return false;
      EXPECT_EQ(dialog, dlg);
      EXPECT_EQ(dialog, GetActiveWindow());
      // The frame stays disabled while the modal dialog is open.
      EXPECT_FALSE(IsWindowEnabled(Frame()));
      // The menu command is sent while the dialog is open; it must not open a second capture
      // dialog.
      SendCommand(IDM_CAPTURE);
      checked = true;
      return true;
    });
    // Cancels every window with the capture title; any other than the first is counted as a second
    // dialog and the wait goes on.
    d.Until(kCaptureTitle, [&](HWND dlg) {
      if (!checked) return false;
      DialogDriver::Click(dlg, IDC_CAPTURE_CANCEL);
      if (dlg == dialog) return true;
      ++seconds;
      return false;
    });
  });
  EXPECT_EQ(1, boxes);
  EXPECT_EQ(0, seconds) << "the menu opened the dialog a second time";
  // Cancel closed the dialog and enabled the frame again.
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_TRUE(IsWindowEnabled(Frame()));
}

}  // namespace
