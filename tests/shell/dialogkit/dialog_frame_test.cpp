// The dialog frame on a real modal dialog: what opening sets up, the one way
// out (commit keeps the target's undo copy and the settings, cancel puts the
// backup back, both free what the dialog owns), the refusal of an unsuitable
// source, a run that disables the controls and holds a cancel back, and
// controls hidden and shown again around runs.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>

#include "shell/dialogkit/dialog_kit.h"
#include "shell/settings.h"
#include "tests/shell/dialogkit/kit_fixture.h"
#include "tests/shell/testkit/dialog_driver.h"
#include "tests/shell/testkit/dialog_template.h"
#include "tests/shell/testkit/live_counts.h"
#include "tests/shell/testkit/message_script.h"

namespace {

// Radio kTargetA+b stands for buffer b+1 (kTargetA+3 sets target 4); kHiddenAtStart is made
// without WS_VISIBLE and disabled.
constexpr int kOk = 201, kCancel = 202, kTargetA = 211, kOther = 220, kExtra = 221, kHiddenAtStart = 222;

// Globals, because the dialog procedure has no captures; each test sets them before it runs the
// dialog.
DialogFrameSpec gSpec;
DialogFrame gFrame;
// The test's apply step for a commit; when it is empty, the commit runs with no step.
std::function<ApplyOutcome(DialogFrame*)> gApply;
// What the dialog owns while it is open.
int16_t* gWork = nullptr;
HBITMAP gBitmap = nullptr;

// Adapts the function-pointer form the commit takes to gApply; the context pointer is not used.
ApplyOutcome CallApply(DialogFrame* frame, void*) { return gApply(frame); }

INT_PTR CALLBACK TestDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      // The dialog allocates only when the source was accepted, so a refused source leaves no
      // block behind, which the refusal test counts.
      if (OpenDialogFrame(&gFrame, &gSpec, dialog) == FrameSource::kOk) {
        gWork = static_cast<int16_t*>(AllocMem(4096));
        gBitmap = CreateBitmap(8, 8, 1, 32, nullptr);
        DialogFrameOwnBlock(&gFrame, &gWork);
        DialogFrameOwnGdi(&gFrame, &gBitmap);
      }
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      // Radio clicks are taken first, so choosing a target changes TargetBuffer without reaching
      // OK or cancel.
      if (HandleTargetRadio(&gFrame, id)) return TRUE;
      if (id == kOk) CommitDialogFrame(&gFrame, gApply ? CallApply : nullptr, nullptr);
      // Escape and the close box arrive as IDCANCEL and take the same path as the cancel button.
      if (id == kCancel || id == IDCANCEL) CancelDialogFrame(&gFrame);
      return TRUE;
    }
    case WM_DESTROY:
      // The frame is told about the destruction even when the dialog was ended with EndDialog from
      // outside, which the test of an outside end relies on for the cancel and the freeing.
      DialogFrameDestroyed(&gFrame);
      return FALSE;
  }
  return FALSE;
}

DialogTemplate MakeTemplate() {
  DialogTemplate t("Vorlage", 200, 120);
  t.Button(kOk, "&Gut", 8, 96).Button(kCancel, "&Abbruch", 70, 96).Button(kOther, "Sonst", 132, 96);
  t.Button(kExtra, "Mehr", 132, 8).Add(DialogTemplate::kButton, kHiddenAtStart, "Verborgen", 132, 26, 50, 14,
                                        WS_CHILD | WS_TABSTOP | WS_DISABLED);
  // Four radio buttons placed 14 units apart, one for each buffer.
  for (int b = 0; b < 4; ++b)
    t.Add(DialogTemplate::kButton, kTargetA + b, "Puffer", 8, short(8 + 14 * b), 60, 12,
          WS_CHILD | WS_VISIBLE | BS_RADIOBUTTON);
  return t;
}

INT_PTR RunDialog(const DialogTemplate& t) {
  // Returns what the dialog ended with: 1 after a commit and 0 after a cancel, going by the tests.
  return DialogBoxIndirectParamA(GetModuleHandleA(nullptr), t.Get(), nullptr, TestDlgProc, 0);
}

class DialogFrameTest : public KitTest {
 protected:
  // Tests that loop call SetUp again for each case, because gtest calls it only once per test.
  void SetUp() override {
    KitTest::SetUp();
    // The title format takes the source's name for %s; the settings section is where the commit
    // writes Sigmaradius, and kTargetA is the first radio.
    gSpec = DialogFrameSpec{kHotKeyFlat, "Flatfield von %s", kSectionNoisefilter, kTargetA, kOk, kFrameUndoTarget,
                            nullptr, nullptr};
    gApply = nullptr;
  }
};

TEST_F(DialogFrameTest, OpeningNamesTheSourceAndRegistersTheTitle) {
  // With buffer 2 active, the title names "Puffer B", source and target both become 2, and the
  // second radio is checked.
  Load(2, "b.fts");
  gProgramState.ActiveBuffer = 2;
  gSpec.flags |= kFrameNeedsPicture;
  DialogDriver driver;
  driver.Then("Flatfield von Puffer B", [](HWND dlg) {
    EXPECT_STREQ("Flatfield von Puffer B", HotKeyDialogTitle[kHotKeyFlat]);
    EXPECT_EQ(2, gProgramState.SourceBuffer);
    EXPECT_EQ(2, gProgramState.TargetBuffer);
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dlg, kTargetA + 1));
    EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(dlg, kTargetA));
    EXPECT_EQ(&gFrame, DialogFrameOf(dlg));
    EXPECT_EQ(&gFrame, DialogFrameOf(GetDlgItem(dlg, kOk)));
    DialogDriver::Click(dlg, kTargetA + 3);
    EXPECT_EQ(4, gProgramState.TargetBuffer);
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dlg, kTargetA + 3));
    DialogDriver::Click(dlg, kCancel);
  });
  EXPECT_EQ(0, RunDialog(MakeTemplate()));
  EXPECT_TRUE(driver.Done());
  // The target before opening was 1, and the cancel restores it.
  EXPECT_EQ(1, gProgramState.TargetBuffer) << "cancel puts the target from before back";
}

TEST_F(DialogFrameTest, CommitKeepsChangesAndSettingsCancelPutsTheBackupBack) {
  for (const bool commit : {false, true}) {
    // Both runs start from fresh state; the ini file is deleted at the end of each run so the
    // cancel run finds no value written.
    SetUp();
    Load(1, "a.fts");
    gProgramState.Sigmaradius = 5.0;
    const long blocks = LiveMemBlocks();
    GdiWatch objects;
    DialogDriver driver;
    driver.Then("Flatfield von Puffer A", [&](HWND dlg) {
      objects.Note(gBitmap);
      // Changes made while the dialog is open: a setting and a picture loaded into buffer 3; a
      // commit keeps both and a cancel undoes both.
      gProgramState.Sigmaradius = -20.0;
      Load(3, "c.fts");
      DialogDriver::Click(dlg, commit ? kOk : kCancel);
    });
    EXPECT_EQ(commit ? 1 : 0, RunDialog(MakeTemplate()));
    EXPECT_EQ(commit ? -20.0 : 5.0, gProgramState.Sigmaradius);
    EXPECT_EQ(commit ? "c.fts" : "", PathOf(3));
    // The commit writes the double with "%f" formatting, hence "-20.000000".
    EXPECT_EQ(commit ? "-20.000000" : "", IniValue("Noisefilter", "Sigmaradius")) << "saved only on commit";
    EXPECT_EQ(nullptr, gWork);
    EXPECT_EQ(nullptr, gBitmap);
    EXPECT_EQ(0, objects.Alive()) << "the frame deletes what the dialog handed it";
    // A committed picture in C and its undo copy of A stay; nothing else.
    EXPECT_EQ(blocks + (commit ? 2 : 0), LiveMemBlocks());
    // Leaves room for the program directory plus the file name.
    char ini[kPathSize + 32];
    std::snprintf(ini, sizeof ini, "%s\\tyvorn.ini", gProgramState.ProgramDirectory);
    DeleteFileA(ini);
  }
}

TEST_F(DialogFrameTest, CommitSavesTheUndoCopyOfTheTargetBeforeTheApplyStep) {
  Load(1, "a.fts");
  Load(2, "b.fts");
  gApply = [](DialogFrame* frame) {
    // The test reads undo slot 6 as the copy of buffer 2 and slot 5 as the copy of buffer 1; the
    // copy must exist before the step writes the target.
    EXPECT_EQ("b.fts", PathOf(6)) << "the target's undo copy is there before the step";
    int16_t* result = nullptr;
    ImageHeader h;
    // Builds a new picture with buffer 1's header and metadata, renamed "gefiltert", and installs
    // it in the chosen target, buffer 2.
    GetSlotHeader(&h, 1, frame->ps);
    AllocPixels(&result, &h);
    ImageMetadata m;
    GetSlotMetadata(&m, 1, frame->ps);
    std::snprintf(m.path, sizeof m.path, "gefiltert");
    InstallImage(frame->ps->TargetBuffer, frame->ps, result, &h, &m);
    return ApplyOutcome::kDone;
  };
  DialogDriver driver;
  driver.Then(nullptr, [](HWND dlg) {
    DialogDriver::Click(dlg, kTargetA + 1);
    DialogDriver::Click(dlg, kOk);
  });
  EXPECT_EQ(1, RunDialog(MakeTemplate()));
  EXPECT_EQ("gefiltert", PathOf(2));
  EXPECT_EQ("a.fts", PathOf(1));
  EXPECT_EQ("", PathOf(5)) << "the active buffer did not change, its undo copy neither";
  // The undo is restored for the active buffer, so buffer 2 is made active to bring "b.fts" back.
  gProgramState.ActiveBuffer = 2;
  ASSERT_TRUE(RestoreUndo(&gProgramState));
  EXPECT_EQ("b.fts", PathOf(2));
}

TEST_F(DialogFrameTest, AnUnsuitableSourceIsRefusedWithTheDialogsMessage) {
  const struct {
    unsigned flags;
    // colourType -1 means buffer 1 is left empty; with a value of 0 or more a 16x16 picture of
    // that colour type is loaded.
    int colourType;     // -1: empty buffer
    BOOL setupOnly;
    const char* message;
    // -2 means the refused dialog stays open with OK disabled; kFrameEndsOnRefusal ends it with 0
    // before the driver sees it.
    INT_PTR result;     // -2: stays open
  } cases[] = {
      {kFrameNeedsPicture, -1, 0, "Der Puffer A ist leer !", -2},
      {kFrameNeedsPicture | kFrameEndsOnRefusal, -1, 0, "Der Puffer A ist leer !", 0},
      {kFrameNeedsColour | kFrameEndsOnRefusal, 0, 0, "Das Bild ist kein Farbbild !", 0},
      {kFrameNeedsColour, 1, 0, nullptr, -2},
      {kFrameSetupAware | kFrameNeedsColour | kFrameEndsOnRefusal, -1, 1, nullptr, -2},
  };
  for (const auto& c : cases) {
    SetUp();
    if (c.colourType >= 0) Load(1, "a.fts", 16, 16, c.colourType);
    gProgramState.OpenedFromSetup = c.setupOnly;
    gSpec.flags = c.flags;
    const long blocks = LiveMemBlocks();
    MessageBoxScript boxes;
    DialogDriver driver;
    bool sawDialog = false;
    if (c.result == -2)
      driver.Then(nullptr, [&](HWND dlg) {
        sawDialog = true;
        // OK is enabled exactly when no refusal message was shown.
        EXPECT_EQ(c.message == nullptr, IsWindowEnabled(GetDlgItem(dlg, kOk)) != 0);
        // While the source is refused, a click on OK does nothing, and the cancel still ends the
        // dialog with 0.
        if (c.message) DialogDriver::Click(dlg, kOk);   // ignored while refused
        DialogDriver::Click(dlg, kCancel);
      });
    EXPECT_EQ(c.result == -2 ? 0 : c.result, RunDialog(MakeTemplate()));
    EXPECT_EQ(c.result == -2, sawDialog);
    // The setup-aware case with OpenedFromSetup set shows no message even though the buffer is
    // empty.
    ASSERT_EQ(c.message ? 1u : 0u, boxes.Count()) << c.flags;
    if (c.message) {
      EXPECT_EQ(c.message, boxes.Box(0).text);
      EXPECT_EQ("Fehlermeldung", boxes.Box(0).title);
    }
    EXPECT_EQ(blocks, LiveMemBlocks()) << "nothing set up was left behind";
  }
}

TEST_F(DialogFrameTest, ARunDisablesTheControlsAndHoldsCancelBackUntilItReturns) {
  for (const ApplyOutcome outcome : {ApplyOutcome::kStay, ApplyOutcome::kDone}) {
    SetUp();
    Load(1, "a.fts");
    gProgramState.Sigmaradius = 1.0;
    // Static so the driver's captureless lambda can set it and the apply step can see it.
    static bool cancelPressed;
    cancelPressed = false;
    gApply = [outcome](DialogFrame* frame) {
      gProgramState.Sigmaradius = 30.0;
      EXPECT_TRUE(DialogRunActive(frame));
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(frame->dialog, kOther)));
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(frame->dialog, kCancel)));
      // The run keeps the dialog alive until the user has pressed cancel.
      const DWORD until = GetTickCount() + 5000;
      while (!cancelPressed && int(GetTickCount() - until) < 0) {
        PumpDialogMessages();
        Sleep(1);
      }
      EXPECT_TRUE(IsWindow(frame->dialog)) << "the dialog outlives the run";
      // The cancel during the run is held back: it only sets AbortRequested to 1, and the dialog
      // lives on.
      EXPECT_EQ(1, gProgramState.AbortRequested);
      return outcome;
    };
    DialogDriver driver;
    driver.Then(nullptr, [](HWND dlg) { DialogDriver::Click(dlg, kOk); })
        .Then(nullptr, [](HWND dlg) {
          // Escape and the close box arrive as IDCANCEL.
          SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
          DialogDriver::Click(dlg, kOk);   // no second commit inside the run
          cancelPressed = true;
        });
    const INT_PTR result = RunDialog(MakeTemplate());
    EXPECT_TRUE(driver.Done());
    // kStay lets the held-back cancel act after the run, so the setting returns to 1.0 with result
    // 0; kDone commits with result 1.
    if (outcome == ApplyOutcome::kStay) {
      EXPECT_EQ(0, result) << "a failed run, then the cancel";
      EXPECT_EQ(1.0, gProgramState.Sigmaradius);
    } else {
      EXPECT_EQ(1, result) << "a finished run stands";
      EXPECT_EQ(30.0, gProgramState.Sigmaradius);
    }
  }
}

// The run disables the control that has the focus, and with it the focus
// goes; after the run it is back there, so Tab and Enter work again.
TEST_F(DialogFrameTest, AfterARunTheFocusIsBackOnTheControlThatHadIt) {
  Load(1, "a.fts");
  gApply = [](DialogFrame* frame) {
    EXPECT_EQ(nullptr, GetFocus()) << "the disabled control lost the focus";
    EXPECT_TRUE(DialogRunActive(frame));
    return ApplyOutcome::kStay;
  };
  HWND focusAfter = nullptr, other = nullptr;
  DialogDriver driver;
  driver.Then(nullptr, [&](HWND dlg) {
          other = GetDlgItem(dlg, kOther);
          // With lParam TRUE, wParam is the handle of the control that gets the focus.
          SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(other), TRUE);
          DialogDriver::Click(dlg, kOk);
        })
      .Then(nullptr, [&](HWND dlg) {
        // The apply step returned kStay, so the dialog is still open and the focus can be read
        // after the run.
        focusAfter = GetFocus();
        DialogDriver::Click(dlg, kCancel);
      });
  EXPECT_EQ(0, RunDialog(MakeTemplate()));
  EXPECT_TRUE(driver.Done());
  EXPECT_NE(nullptr, other);
  EXPECT_EQ(other, focusAfter);
}

TEST_F(DialogFrameTest, ADialogEndedFromOutsideIsCancelledAndFreed) {
  Load(1, "a.fts");
  gProgramState.Sigmaradius = 2.0;
  const long blocks = LiveMemBlocks();
  DialogDriver driver;
  driver.Then(nullptr, [](HWND dlg) {
    gProgramState.Sigmaradius = 9.0;
    // EndDialog bypasses the frame; WM_DESTROY still cancels, which puts the setting back to 2.0
    // and frees the blocks.
    EndDialog(dlg, 5);   // not through the frame
  });
  EXPECT_EQ(5, RunDialog(MakeTemplate()));
  EXPECT_EQ(2.0, gProgramState.Sigmaradius);
  EXPECT_EQ(blocks, LiveMemBlocks());
  EXPECT_EQ(nullptr, gWork);
}

// A control the dialog hid comes back in the state the dialog gave it, and
// the end of a run leaves a control hidden meanwhile hidden and disabled.
TEST_F(DialogFrameTest, AShownControlKeepsItsStateAndARunLeavesHiddenOnesAlone) {
  // ShowControl restores the enabled state the dialog last gave, including one set with
  // EnableShownControl while hidden; a control hidden during a run stays hidden and disabled when
  // the run ends.
  const struct {
    const char* what;
    int id;                       // kExtra is shown and enabled at the start
    void (*act)(HWND dlg, int id);
    bool shown, enabled;          // at the end
  } cases[] = {
      {"disabled, hidden, shown", kExtra,
       [](HWND d, int id) {
         EnableWindow(GetDlgItem(d, id), FALSE);
         HideControl(d, id);
         ShowControl(d, id, true);
       },
       true, false},
      {"hidden, disabled while hidden, shown", kExtra,
       [](HWND d, int id) {
         HideControl(d, id);
         EnableShownControl(d, id, false);
         ShowControl(d, id, true);
       },
       true, false},
      {"disabled, hidden, enabled while hidden, shown", kExtra,
       [](HWND d, int id) {
         EnableWindow(GetDlgItem(d, id), FALSE);
         HideControl(d, id);
         EnableShownControl(d, id, true);
         EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, id))) << "hidden, it stays disabled";
         ShowControl(d, id, true);
       },
       true, true},
      {"disabled and shown again", kExtra,
       [](HWND d, int id) {
         EnableWindow(GetDlgItem(d, id), FALSE);
         ShowControl(d, id, true);
       },
       true, false},
      {"hidden during a run", kExtra,
       [](HWND d, int id) {
         BeginDialogRun(&gFrame);
         HideControl(d, id);
         EndDialogRun(&gFrame);
       },
       false, false},
      {"hidden during a run, shown after it", kExtra,
       [](HWND d, int id) {
         BeginDialogRun(&gFrame);
         HideControl(d, id);
         EndDialogRun(&gFrame);
         ShowControl(d, id, true);
       },
       true, true},
      {"hidden before a run, shown during it", kExtra,
       [](HWND d, int id) {
         HideControl(d, id);
         BeginDialogRun(&gFrame);
         ShowControl(d, id, true);
         EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, id))) << "nothing is enabled while the run goes";
         EndDialogRun(&gFrame);
       },
       true, true},
      {"hidden by its template, shown", kHiddenAtStart, [](HWND d, int id) { ShowControl(d, id, true); }, true,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    DialogDriver driver;
    driver.Then(nullptr, [&c](HWND dlg) {
      c.act(dlg, c.id);
      const HWND control = GetDlgItem(dlg, c.id);
      // Reads WS_VISIBLE from the style rather than asking whether the window is visible, so only
      // the control's own flag is checked.
      EXPECT_EQ(c.shown, (GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE) != 0);
      EXPECT_EQ(c.enabled, IsWindowEnabled(control) != 0);
      // The other controls were re-enabled by the end of the run in the cases that had a run.
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, kOther))) << "the run gave the others back";
      DialogDriver::Click(dlg, kCancel);
    });
    EXPECT_EQ(0, RunDialog(MakeTemplate()));
    EXPECT_TRUE(driver.Done());
  }
}

}  // namespace
