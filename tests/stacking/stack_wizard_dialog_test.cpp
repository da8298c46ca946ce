// The step-by-step stacking dialog "ueberlagermethode3" opened through
// "Überl&agere Bilder automatisch ...": its readiness, the pages and the
// shared backup, the run from "&Weiter ..." with pause, "Nicht schließen"
// and "&Abbruch" during the run, and the batch definition.
#include "stacking/setup/stack_wizard_dialog.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shell/buffers/buffer_slots.h"
#include "shell/menu_ids.h"
#include "stack_dialog_fixture.h"
#include "stacking/setup/setup_ids.h"
#include "tests/shell/testkit/chooser_script.h"
#include "tests/shell/testkit/dialog_driver.h"
#include "tests/shell/testkit/dialog_resource.h"
#include "tests/shell/testkit/message_script.h"

namespace {

// The title the driver waits for: a step keyed on it acts on the wizard itself, while other titles
// pick out the dialogs the wizard opens.
constexpr char kTitle[] = "Überlagern von Bildserien, Schritt für Schritt";

bool Enabled(HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)) != 0; }
// Reads the control's own WS_VISIBLE bit, so a control hidden by the dialog counts as hidden even
// when its parent is not yet shown, which IsWindowVisible would not report.
bool Visible(HWND dlg, int id) { return (GetWindowLongA(GetDlgItem(dlg, id), GWL_STYLE) & WS_VISIBLE) != 0; }
std::string Text(HWND dlg, int id) { return DialogDriver::ItemText(dlg, id); }

using WizardTest = StackDialogTest;

// Reads the resource template without running the dialog, so the texts checked are the template's
// own and not what the dialog sets at opening.
TEST_F(WizardTest, TheTemplateHoldsTheStepsAndFitsTheSmallScreen) {
  DialogResourceProbe probe("ueberlagermethode3");
  ASSERT_TRUE(probe.Ok());
  EXPECT_EQ(kTitle, probe.Title());
  const struct {
    int id;
    const char* text;
  } controls[] = {
      {IDC_WZ_SOURCE_SETUP, "Rohbildquelle ..."},   {IDC_WZ_PRETREAT_SETUP, "Vorbehandlung ..."},
      {IDC_WZ_CENTRING_SETUP, "Zentriermethode ..."}, {IDC_WZ_SUBPIXEL_SETUP, "Superresolution ..."},
      {IDC_WZ_QUALITY_SETUP, "Sortiereinstellung ..."}, {IDC_WZ_RESULT_SETUP, "Ergebnissetup ..."},
      {IDC_WZ_PROTOCOL_SETUP, "Protokollsetup ..."}, {IDC_WZ_PRESETS, "Unverbindiche Empfehlungen ..."},
      {IDC_WZ_PREVIOUS, "Vorige Einstellung übernehmen"}, {IDC_WZ_STATUS, "Noch nicht alle Schritte eingestellt ..."},
      {IDC_WZ_TIME, "0 : 00 : 00"}, {IDC_WZ_NEXT, "&Weiter ..."}, {IDC_WZ_NOT_CLOSE, "Nicht schließen"},
      {IDC_WZ_PAUSE, "&Beenden"}, {IDC_WZ_CANCEL, "&Abbruch"},
  };
  for (const auto& c : controls) EXPECT_EQ(c.text, probe.Text(c.id)) << c.id;
  const std::vector<std::string> texts = probe.Texts();
  // These prompts have no ids to look up, so each is searched for among all the template's texts
  // and must match exactly, spaces included.
  for (const char* question :
       {"1.         Woher kommen die Rohbilder ?", "Rohbilder vor Überlagerung vorbehandeln ?",
        "3.         Welche Methode zum Zentrieren ?", "Subpixelgenauigkeit ?", "Qualitätscheck der Rohbilder ?",
        "6.         Wie soll das Ergebnis ermittelt werden ?", "Soll mitprotokolliert werden ?",
        "(dazu noch Bildquelle auswählen ...)"})
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), question)) << question;
  // The template's size is held to at most 800 by 600, the small screen the test's name speaks of.
  EXPECT_LE(probe.Size().cx, 800);
  EXPECT_LE(probe.Size().cy, 600);
}

// What the switches at opening and one action leave: whether the run and
// the pause button are offered, the status and the lines of steps 1 to 5.
TEST_F(WizardTest, Readiness) {
  // kNone only looks; kPreset takes the planet recommendation; kPrevious takes the previous
  // settings; kPresetAndSource takes the recommendation and then confirms the source page;
  // kStep4Off clicks the step 4 switch.
  enum Action { kNone, kPreset, kPrevious, kPresetAndSource, kStep4Off };
  const struct {
    int on;   // Preprocess, Superres and Qualitycheck at opening
    // A null line means that line's text is not checked in this case.
    Action action;
    bool ready;
    const char* line2;
    const char* line4;
    const char* line5;
  } cases[] = {
      {0, kNone, false, "2. Keine Verarbeitung vor der Überlagerung", "4. Überlagerung auf ein Pixel genau",
       "5. Alle Bilder werden überlagert"},
      {1, kNone, false, "2. Bitte Vorverarbeitung einstellen oder abschalten",
       "4. Bitte Subpixelauflösung einstellen oder abschalten", "5. Bitte Qualitätscheck einstellen oder abschalten"},
      {1, kPrevious, true, nullptr, nullptr, nullptr},
      {0, kPreset, false, nullptr, nullptr, nullptr},
      {0, kPresetAndSource, true, nullptr, nullptr, nullptr},
      {1, kStep4Off, false, "2. Bitte Vorverarbeitung einstellen oder abschalten", "4. Überlagerung auf ein Pixel genau",
       "5. Bitte Qualitätscheck einstellen oder abschalten"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "on " << c.on << " action " << c.action);
    // The three switches move together, so the case with 0 shows all three steps as switched off
    // and the case with 1 shows all three as still to be set up.
    gProgramState.Preprocess = gProgramState.Superres = gProgramState.Qualitycheck = c.on;
    // Given the same value as the switches so that the check after the dialog closes can see
    // whether a change to it was undone.
    gProgramState.Subpixelfactor = c.on;
    gProgramState.CheckMethod = 2;
    DialogDriver driver;
    // The first visit checks the state at opening, which is the same in every case, and only then
    // performs the case's action.
    driver.Then(kTitle, [&](HWND dlg) {
      EXPECT_FALSE(Enabled(dlg, IDC_WZ_NEXT));
      EXPECT_FALSE(Enabled(dlg, IDC_WZ_PAUSE));
      // The template says "&Beenden" here; the dialog renames the button to "&Pause" when it
      // opens.
      EXPECT_EQ("&Pause", Text(dlg, IDC_WZ_PAUSE));
      EXPECT_EQ("1. Noch keine Rohbildquelle ausgewählt", Text(dlg, IDC_WZ_LINE1));
      EXPECT_EQ("3. Bitte Zentriermethode festlegen", Text(dlg, IDC_WZ_LINE3));
      EXPECT_EQ("6. Bitte Methode zur Ergebnisberechnung festlegen", Text(dlg, IDC_WZ_LINE6));
      // The sub-pixel set-up button is offered only while Superres is on.
      EXPECT_EQ(c.on != 0, Enabled(dlg, IDC_WZ_SUBPIXEL_SETUP));
      if (c.action == kPreset || c.action == kPresetAndSource) DialogDriver::Click(dlg, IDC_WZ_PRESETS);
      if (c.action == kPrevious) DialogDriver::Click(dlg, IDC_WZ_PREVIOUS);
      if (c.action == kStep4Off) DialogDriver::Click(dlg, IDC_WZ_SUBPIXEL);
    });
    if (c.action == kPreset || c.action == kPresetAndSource)
      driver.Then("Unverbindliche Empfehlungen aus der Praxis",
                  [](HWND dlg) { DialogDriver::Click(dlg, IDC_PRESET_PLANETS); });
    if (c.action == kPresetAndSource) {
      driver.Then(kTitle, [](HWND dlg) { DialogDriver::Click(dlg, IDC_WZ_SOURCE_SETUP); });
      driver.Then("Auswahl der Rohbildquelle", [](HWND dlg) { DialogDriver::Click(dlg, IDC_SRC_OK); });
    }
    // The next visit to the wizard, after the action and any dialogs it opened, checks readiness:
    // the run and pause buttons are enabled only together with the "Fertig zum Überlagern ..."
    // status.
    driver.Then(kTitle, [&](HWND dlg) {
      EXPECT_EQ(c.ready, Enabled(dlg, IDC_WZ_NEXT));
      EXPECT_EQ(c.ready, Enabled(dlg, IDC_WZ_PAUSE));
      EXPECT_EQ(c.ready ? "Fertig zum Überlagern ..." : "Noch nicht alle Schritte eingestellt ...",
                Text(dlg, IDC_WZ_STATUS));
      const struct {
        const char* expected;
        int id;
      } lines[] = {{c.line2, IDC_WZ_LINE2}, {c.line4, IDC_WZ_LINE4}, {c.line5, IDC_WZ_LINE5}};
      for (const auto& l : lines) {
        if (l.expected) {
          EXPECT_EQ(l.expected, Text(dlg, l.id));
        }
      }
      const bool sourceSet = c.action == kPrevious || c.action == kPresetAndSource;
      EXPECT_EQ(sourceSet ? std::string(gProgramState.StepTexts[0]) : "1. Noch keine Rohbildquelle ausgewählt",
                Text(dlg, IDC_WZ_LINE1));
      if (c.action != kNone && c.action != kStep4Off) {
        // Steps 3 to 6 show their texts built from the settings.
        for (int step = 3; step <= 6; ++step)
          EXPECT_EQ(gProgramState.StepTexts[step - 1], Text(dlg, IDC_WZ_LINE1 + 8 - step)) << step;
      }
      if (c.action == kStep4Off) {
        // Switching step 4 off clears the factor at once, before any cancel.
        EXPECT_EQ(0, gProgramState.Subpixelfactor);
      }
      // "&Abbruch" ends the dialog and brings back the backup.
      DialogDriver::Click(dlg, IDC_WZ_CANCEL);
    });
    MessageBoxScript boxes;
    // The command opens the wizard modally; the driver's steps run while it is open, and the call
    // returns only after the dialog has closed.
    SendCommand(IDM_STACK_WIZARD);
    EXPECT_TRUE(driver.Done());
    // A page takes the backup again when it opens.
    if (c.action != kPresetAndSource) {
      // For kStep4Off, the 0 set on the wizard is undone back to 1. The source page's case is left
      // out because that page took a fresh backup after the recommendation had already changed the
      // factor.
      EXPECT_EQ(c.on, gProgramState.Subpixelfactor) << "restored";
    }
  }
}

// One backup for all: "&Abbruch" goes back to the latest page's opening.
TEST_F(WizardTest, AbbruchUndoesTheLastPageAndKeepsTheOneBefore) {
  // Starting values that each page is expected to change: the source page's AVI choice sets the
  // source to 0, and the result page's add choice sets the image type to 2.
  gProgramState.Addpicsource = 2, gProgramState.Imagetype = 0;
  DialogDriver driver;
  driver.Then(kTitle, [](HWND dlg) { DialogDriver::Click(dlg, IDC_WZ_SOURCE_SETUP); });
  driver.Then("Auswahl der Rohbildquelle", [](HWND dlg) {
    DialogDriver::Click(dlg, IDC_SRC_AVI);
    DialogDriver::Click(dlg, IDC_SRC_OK);
  });
  driver.Then(kTitle, [](HWND dlg) { DialogDriver::Click(dlg, IDC_WZ_RESULT_SETUP); });
  // A null title accepts whichever dialog comes next, so the result page is matched without naming
  // its title.
  driver.Then(nullptr, [](HWND dlg) {
    DialogDriver::Click(dlg, IDC_RES_ADD);
    DialogDriver::Click(dlg, IDC_RES_OK);
  });
  driver.Then(kTitle, [](HWND dlg) {
    EXPECT_EQ(gProgramState.StepTexts[5], Text(dlg, IDC_WZ_LINE6));
    EXPECT_EQ(2, gProgramState.Imagetype);
    DialogDriver::Click(dlg, IDC_WZ_CANCEL);
  });
  SendCommand(IDM_STACK_WIZARD);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(0, gProgramState.Addpicsource) << "the source page's change stays";
  EXPECT_EQ(0, gProgramState.Imagetype) << "the result page's change is undone";
  // An empty value shows that the cancel wrote nothing to the settings file.
  EXPECT_EQ("", IniValue("Imagetype")) << "nothing saved";
}

// Button 101 keeps the role it had when the dialog opened, whatever a page
// does with the flag for its own dialogs.
TEST_F(WizardTest, ButtonOneHundredOneFollowsTheFlagAtOpening) {
  // A flag of 1 at opening makes the wizard define a batch job: its texts change, the run and
  // "Nicht schließen" are hidden, and the protocol controls are greyed.
  for (int atOpening : {0, 1}) {
    gProgramState.OpenedFromSetup = atOpening;
    gProgramState.Protokoll = 1;
    DialogDriver driver;
    driver.Then(kTitle, [&](HWND dlg) {
      if (atOpening) {
        EXPECT_EQ("Einstellung der Batchaufgabe", Text(dlg, IDC_WZ_STATUS));
        EXPECT_EQ("Zu bestimmen ...", Text(dlg, IDC_WZ_TARGET));
        EXPECT_EQ("~", Text(dlg, IDC_WZ_TIME));
        EXPECT_EQ("Weiter ...", Text(dlg, IDC_WZ_PAUSE));
        EXPECT_FALSE(Visible(dlg, IDC_WZ_NEXT));
        EXPECT_FALSE(Visible(dlg, IDC_WZ_NOT_CLOSE));
        EXPECT_FALSE(Enabled(dlg, IDC_WZ_PROTOCOL));
        EXPECT_FALSE(Enabled(dlg, IDC_WZ_PROTOCOL_SETUP));
      }
      DialogDriver::Click(dlg, IDC_WZ_PREVIOUS);
      // Flipping the flag after opening shows that the dialog acts on the value it had when it
      // opened, not the current one.
      gProgramState.OpenedFromSetup = 1 - atOpening;   // as a page's sub-dialog leaves it
      // Both requests are set in batch mode so that the batch path is seen clearing them after the
      // dialog closes.
      gProgramState.PauseRequested = gProgramState.AbortRequested = atOpening;
      // In batch mode the button ends the dialog and returns 1. Otherwise it only requests a pause
      // and renames itself "&Weitermachen".
      DialogDriver::Click(dlg, IDC_WZ_PAUSE);
      // The dialog has already closed in batch mode, so there is nothing left to click.
      if (atOpening) return;
      EXPECT_EQ("&Weitermachen", Text(dlg, IDC_WZ_PAUSE));
      EXPECT_EQ(1, gProgramState.PauseRequested);
      DialogDriver::Click(dlg, IDC_WZ_CANCEL);
    });
    // Opened directly, not through the menu command, so that the dialog's return value can be
    // checked.
    const INT_PTR r = DialogBoxParamA(GetModuleHandleA(nullptr), "ueberlagermethode3", Frame(), StackWizardDlgProc, 0);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(atOpening, r);
    if (atOpening) {
      EXPECT_EQ(0, gProgramState.PauseRequested);
      EXPECT_EQ(0, gProgramState.AbortRequested);
      // Protokoll was set to 1 before opening and is found saved as TRUE.
      EXPECT_EQ("TRUE", IniValue("Protokoll")) << "group [FitImage] saved";
    }
  }
}

// A series of three frames stacked without centring: the target holds their mean.
TEST_F(WizardTest, WeiterStacksTheSeriesIntoTheTarget) {
  for (bool notClose : {false, true}) {
    SCOPED_TRACE(notClose);
    const std::string first = WriteSeries(3, ".fts");
    ClearSlot(2, &gProgramState);   // no question about overwriting
    gProgramState.ActiveBuffer = 2;
    gProgramState.NotClose = notClose;
    ChooserScript choosers;
    choosers.Choose(first);
    MessageBoxScript boxes;
    DialogDriver driver;
    driver.Then(kTitle, [](HWND dlg) {
      // The previous settings make every step ready, so the run starts at once.
      DialogDriver::Click(dlg, IDC_WZ_PREVIOUS);
      DialogDriver::Click(dlg, IDC_WZ_NEXT);
    });
    if (notClose)
      driver.Until(kTitle, [](HWND dlg) {
        if (Text(dlg, IDC_WZ_STATUS) != "Fertig !") return false;
        EXPECT_EQ("&Beenden", Text(dlg, IDC_WZ_PAUSE));
        EXPECT_TRUE(Enabled(dlg, IDC_WZ_NEXT));
        EXPECT_TRUE(IsSlotLoaded(2, &gProgramState));
        // After a run the button reads "&Beenden" and closes the dialog.
        DialogDriver::Click(dlg, IDC_WZ_PAUSE);
        return true;
      });
    SendCommand(IDM_STACK_WIZARD);
    EXPECT_TRUE(driver.Done());
    ASSERT_EQ(1u, choosers.Count());
    EXPECT_EQ("Erstes Bild der durchnummerierten Serie suchen ...", choosers.Chooser(0).title);
    EXPECT_EQ("Bildformate", choosers.Chooser(0).filter[0]);
    // The series chooser's second filter entry must not list videos.
    EXPECT_EQ(std::string::npos, choosers.Chooser(0).filter[1].find("AVI"));
    EXPECT_EQ(0u, boxes.Count());
    // Each sample of the result may differ from the mean of the three frames by at most 1.
    EXPECT_LE(MaxDifference(MeanOf({0, 1, 2}), BufferSamples(2)), 1);
    EXPECT_EQ("0", IniValue("FitMethod")) << "group [FitImage] saved";
    EXPECT_EQ(notClose ? "TRUE" : "FALSE", IniValue("NotClose"));
  }
}

// While the run goes only pause and "&Abbruch" are taken: a set-up button
// opens nothing and a switch changes nothing, also when sent directly.
TEST_F(WizardTest, DuringARunOnlyPauseAndAbbruchAreTaken) {
  const std::string first = WriteSeries(3, ".fts");
  ChooserScript choosers;
  choosers.Choose(first);
  MessageBoxScript boxes;
  DialogDriver driver;
  driver.Then(kTitle, [](HWND dlg) {
    DialogDriver::Click(dlg, IDC_WZ_PREVIOUS);
    // Because the run waits while paused, the next visit finds the dialog in the middle of a run.
    DialogDriver::Click(dlg, IDC_WZ_PAUSE);   // the run starts paused
    DialogDriver::Click(dlg, IDC_WZ_NEXT);
  });
  driver.Then(kTitle, [](HWND dlg) {
    EXPECT_EQ(1, gProgramState.PauseRequested);
    for (int id : {IDC_WZ_NEXT, IDC_WZ_SOURCE_SETUP, IDC_WZ_PRETREAT, IDC_WZ_PROTOCOL, IDC_WZ_PREVIOUS,
                   IDC_WZ_NOT_CLOSE, IDC_WZ_RESULT_SETUP})
      EXPECT_FALSE(Enabled(dlg, id)) << id;
    EXPECT_TRUE(Enabled(dlg, IDC_WZ_PAUSE));
    EXPECT_TRUE(Enabled(dlg, IDC_WZ_CANCEL));
    // The count of source pages before and after the click shows that the click opened none.
    const size_t before = DialogDriver::CountWindows("Auswahl der Rohbildquelle");
    DialogDriver::Click(dlg, IDC_WZ_SOURCE_SETUP);
    DialogDriver::Click(dlg, IDC_WZ_PRETREAT);
    DialogDriver::Click(dlg, IDC_WZ_NOT_CLOSE);
    EXPECT_EQ(before, size_t(DialogDriver::CountWindows("Auswahl der Rohbildquelle")));
    EXPECT_EQ(0, gProgramState.Preprocess);
    EXPECT_EQ(0, gProgramState.NotClose);
    // With the pause released, the run finishes into slot 1.
    DialogDriver::Click(dlg, IDC_WZ_PAUSE);   // goes on
  });
  SendCommand(IDM_STACK_WIZARD);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(1, IsSlotLoaded(1, &gProgramState));
  EXPECT_EQ(0, gProgramState.PauseRequested);
}

// "&Abbruch" during the run only sets the flags; once the run has returned
// the settings go back, group [FitImage] is saved with them and the dialog
// ends with 0.
TEST_F(WizardTest, AbbruchTwiceDuringARunClosesAfterTheRun) {
  for (int workers : {1, 4}) {
    SCOPED_TRACE(workers);
    gProgramState.WorkerLimit = workers;
    const std::string first = WriteSeries(3, ".fts");
    // A picture already in slot 1; its pixel pointer, unchanged at the end, shows that the aborted
    // run replaced nothing.
    LoadPicture(1, "alt.fts", 64, 48, 0);
    const int16_t* before = GetSlotPixels(1, &gProgramState);
    ChooserScript choosers;
    choosers.Choose(first);
    MessageBoxScript boxes;
    DialogDriver driver;
    HWND wizard = nullptr;
    driver.Then(kTitle, [&](HWND dlg) {
      wizard = dlg;
      DialogDriver::Click(dlg, IDC_WZ_PREVIOUS);
      DialogDriver::Click(dlg, IDC_WZ_NOT_CLOSE);   // a setting the cancel must undo
      DialogDriver::Click(dlg, IDC_WZ_PAUSE);
      DialogDriver::Click(dlg, IDC_WZ_NEXT);
    });
    driver.Then(kTitle, [](HWND dlg) {
      DialogDriver::Click(dlg, IDC_WZ_CANCEL);
      // A second click during the run only sets the abort flag again; the dialog and the settings
      // stay as they are until the run returns.
      DialogDriver::Click(dlg, IDC_WZ_CANCEL);
      EXPECT_TRUE(IsWindowVisible(dlg)) << "open until the run returns";
      EXPECT_EQ(1, gProgramState.AbortRequested);
      EXPECT_EQ(1, gProgramState.NotClose) << "not restored under the run";
    });
    const INT_PTR r = DialogBoxParamA(GetModuleHandleA(nullptr), "ueberlagermethode3", Frame(), StackWizardDlgProc, 0);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(0, r);
    // The dialog ended by itself once the run returned, so its window is gone.
    EXPECT_FALSE(IsWindow(wizard));
    EXPECT_EQ(0, gProgramState.NotClose);
    EXPECT_EQ("FALSE", IniValue("NotClose")) << "saved with the settings restored";
    EXPECT_EQ(before, GetSlotPixels(1, &gProgramState));
    EXPECT_EQ(0, gProgramState.RunningWorkers);
    // The abort request stays in the shared program state and would stop the next iteration's run
    // if it were not cleared here.
    gProgramState.AbortRequested = 0;
  }
}

// The preview mode hands over to the picture selection only while step 5
// is on; with it off every frame is stacked, as line 5 says.
TEST_F(WizardTest, ThePreviewModeTakesTheSelectionOnlyWithTheQualityCheckOn) {
  for (int check : {1, 0}) {
    SCOPED_TRACE(check);
    const std::string first = WriteSeries(3, ".fts");
    // A check method of 1 is the preview mode this test is about.
    gProgramState.CheckMethod = 1;
    gProgramState.Qualitycheck = check;
    ChooserScript choosers;
    choosers.Choose(first);
    MessageBoxScript boxes;
    DialogDriver driver;
    driver.Then(kTitle, [](HWND dlg) {
      DialogDriver::Click(dlg, IDC_WZ_PREVIOUS);
      DialogDriver::Click(dlg, IDC_WZ_NEXT);
    });
    if (check) {
      // With step 5 on, the run hands over to the picture selection, and cancelling it there
      // leaves slot 1 empty.
      driver.Then("Überlagerung von Bildern einer Serie mit starren Koordinaten",
                  [](HWND dlg) { DialogDriver::Click(dlg, IDC_SEL_CANCEL); });
      driver.Then(kTitle, [](HWND dlg) {
        EXPECT_FALSE(IsSlotLoaded(1, &gProgramState));
        DialogDriver::Click(dlg, IDC_WZ_CANCEL);
      });
    }
    SendCommand(IDM_STACK_WIZARD);
    EXPECT_TRUE(driver.Done());
    // With step 5 off, the run stacks every frame straight into slot 1 without opening the
    // selection.
    EXPECT_EQ(check ? 0 : 1, IsSlotLoaded(1, &gProgramState));
    EXPECT_EQ(1u, choosers.Count());
    // Emptied so that the next iteration starts again with slot 1 unloaded.
    ClearSlot(1, &gProgramState);
  }
}

}  // namespace
