/*
 * Runs the seven-step stacking wizard. Each step has a summary line and a slot in gReady, where
 * nonzero means the step is set. Step buttons open setup pages. Switches turn steps 2, 4 and 5 on
 * or off. The presets and previous buttons reload every line from the settings.
 * UpdateWizardReadiness enables Next and Pause only when every slot is set. Next then hands the
 * centring dialog, the series question and the run to the stacking-road functions. When opened
 * from setup (gSetupOnly), the dialog only defines a batch job, and Pause becomes the button that
 * commits it.
 */
#include "stacking/setup/stack_wizard_dialog.h"

#include "shell/buffers/buffer_slots.h"
#include "shell/dialogkit/dialog_kit.h"
#include "shell/settings.h"
#include "shell/workers.h"
#include "stacking/setup/practice_presets.h"
#include "stacking/setup/setup_ids.h"
#include "stacking/setup/setup_pages.h"
#include "stacking/setup/stacking_road.h"
#include "stacking/stack_settings.h"

namespace {

// The summary line of each step, 1..7.
constexpr int kLineIds[] = {IDC_WZ_LINE1, IDC_WZ_LINE2, IDC_WZ_LINE3, IDC_WZ_LINE4,
                            IDC_WZ_LINE5, IDC_WZ_LINE6, IDC_WZ_LINE7};

// A step that a page sets; step 0 only opens its page.
struct StepButton {
  // button is the id matched in Command. page is what ShowSetupPage opens. step is the 1-based
  // line and readiness slot that a confirmed page marks.
  int button;
  SetupPage page;
  int step;
};
constexpr StepButton kStepButtons[] = {
    {IDC_WZ_SOURCE_SETUP, SetupPage::kSource, 1},    {IDC_WZ_PRETREAT_SETUP, SetupPage::kPretreatment, 2},
    {IDC_WZ_CENTRING_SETUP, SetupPage::kCentring, 3}, {IDC_WZ_SUBPIXEL_SETUP, SetupPage::kSubpixel, 4},
    {IDC_WZ_QUALITY_SETUP, SetupPage::kQuality, 5},   {IDC_WZ_RESULT_SETUP, SetupPage::kResult, 6},
    {IDC_WZ_PROTOCOL_SETUP, SetupPage::kProtocol, 0},
};

// A step that may be switched off; switched off it is ready as it stands.
struct StepSwitch {
  // setting is a member pointer that is read and flipped through ->*. request is shown while the
  // step is on but its page is not yet confirmed. off is shown, and copied into StepTexts, while
  // the step is off.
  int step;
  int check;
  int button;
  BOOL ProgramState::*setting;
  const char* request;
  const char* off;
};
// Steps 1, 3 and 6 are absent here, so they become ready only through their page, the presets or
// the previous button.
constexpr StepSwitch kSwitches[] = {
    {2, IDC_WZ_PRETREAT, IDC_WZ_PRETREAT_SETUP, &ProgramState::Preprocess,
     "2. Bitte Vorverarbeitung einstellen oder abschalten", "2. Keine Verarbeitung vor der Überlagerung"},
    {4, IDC_WZ_SUBPIXEL, IDC_WZ_SUBPIXEL_SETUP, &ProgramState::Superres,
     "4. Bitte Subpixelauflösung einstellen oder abschalten", "4. Überlagerung auf ein Pixel genau"},
    {5, IDC_WZ_QUALITY, IDC_WZ_QUALITY_SETUP, &ProgramState::Qualitycheck,
     "5. Bitte Qualitätscheck einstellen oder abschalten", "5. Alle Bilder werden überlagert"},
};

constexpr DialogFrameSpec kSpec = {kHotKeyStacking, nullptr, kSectionFitImage, 0, 0, 0, nullptr, nullptr};

// gReady holds one flag per step at index step-1. WizardDone is set by FinishStackingRun, and from
// then on Pause closes the dialog instead of pausing.
DialogFrame gFrame;
int gReady[kWizardSteps];
bool gSetupOnly = false;   // as when the dialog opened; pages set the flag for their own dialogs
BOOL WizardDone = FALSE;

void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on); }
// step is 1-based: step 1 writes kLineIds[0], so only 1..7 are valid.
void ShowLine(HWND dialog, int step, const char* text) { SetDlgItemTextA(dialog, kLineIds[step - 1], text); }
void Check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

void CopyStepText(ProgramState* ps, int step, const char* text) {
  // lstrcpynA cuts the text to the field and always ends it with a zero.
  lstrcpynA(ps->StepTexts[step - 1], text, sizeof ps->StepTexts[step - 1]);
}

void ShowSwitch(HWND dialog, const StepSwitch& s, bool on) {
  Check(dialog, s.check, on);
  Enable(dialog, s.button, on);
}

void ShowProtocolSwitch(HWND dialog, const ProgramState* ps, const char* onLine) {
  Check(dialog, IDC_WZ_PROTOCOL, ps->Protokoll != 0);
  Enable(dialog, IDC_WZ_PROTOCOL_SETUP, ps->Protokoll != 0);
  ShowLine(dialog, 7, ps->Protokoll ? onLine : "7. Es wird nicht mitprotokolliert");
}

void OpenDialog(HWND dialog, ProgramState* ps) {
  OpenDialogFrame(&gFrame, &kSpec, dialog, ps);
  gSetupOnly = ps->OpenedFromSetup == 1;
  const char* target = GetSlotName(ps->ActiveBuffer);
  SetDlgItemTextA(dialog, IDC_WZ_TARGET, target ? target : "");
  SetDlgItemTextA(dialog, IDC_WZ_PAUSE, "&Pause");
  WizardDone = FALSE;
  ps->PauseRequested = 0;
  ShowProtocolSwitch(dialog, ps, "7. Bitte Protokoll einstellen oder abschalten");
  for (int& r : gReady) r = 0;
  ShowLine(dialog, 1, "1. Noch keine Rohbildquelle ausgewählt");
  ShowLine(dialog, 3, "3. Bitte Zentriermethode festlegen");
  ShowLine(dialog, 6, "6. Bitte Methode zur Ergebnisberechnung festlegen");
  for (const StepSwitch& s : kSwitches) {
    const bool on = ps->*s.setting != 0;
    ShowSwitch(dialog, s, on);
    ShowLine(dialog, s.step, on ? s.request : s.off);
    gReady[s.step - 1] = on ? 0 : 1;
  }
  UpdateWizardReadiness(dialog, gReady);
  Check(dialog, IDC_WZ_NOT_CLOSE, ps->NotClose != 0);
  // A single batch job has its source already: step 1 shows its kind.
  if (gSetupOnly && ps->DefiningBatchJob != 1) {
    BuildStepText(1, ps);
    ShowLine(dialog, 1, ps->StepTexts[0]);
    gReady[0] = 1;
    UpdateWizardReadiness(dialog, gReady);
  }
  // The batch definition hides Not-close and Next, relabels Pause as the default "Weiter ..."
  // button that commits the job (see PauseOrClose), and greys out the protocol controls.
  if (gSetupOnly) {
    HideControl(dialog, IDC_WZ_NOT_CLOSE);
    HideControl(dialog, IDC_WZ_NEXT);
    SetDefaultButton(dialog, IDC_WZ_PAUSE);
    SetDlgItemTextA(dialog, IDC_WZ_STATUS, "Einstellung der Batchaufgabe");
    SetDlgItemTextA(dialog, IDC_WZ_TARGET, "Zu bestimmen ...");
    SetDlgItemTextA(dialog, IDC_WZ_TIME, "~");
    SetDlgItemTextA(dialog, IDC_WZ_PAUSE, "Weiter ...");
    Enable(dialog, IDC_WZ_PROTOCOL, false);
    Enable(dialog, IDC_WZ_PROTOCOL_SETUP, false);
  }
}

// After a quick setting: the switches, texts and lines of steps 2 to 6
// from the settings (and step 1 when asked).
void ShowSettings(HWND dialog, ProgramState* ps, bool withSource) {
  // Steps that are on rebuild their text from the settings. Steps that are off copy their off
  // text, so StepTexts always matches the line shown.
  for (const StepSwitch& s : kSwitches) {
    const bool on = ps->*s.setting != 0;
    ShowSwitch(dialog, s, on);
    if (on)
      BuildStepText(s.step, ps);
    else
      CopyStepText(ps, s.step, s.off);
  }
  BuildStepText(3, ps);
  BuildStepText(6, ps);
  if (withSource) BuildStepText(1, ps);
  for (int step = withSource ? 1 : 2; step <= kWizardSteps; ++step) ShowLine(dialog, step, ps->StepTexts[step - 1]);
}

void ToggleStep(HWND dialog, ProgramState* ps, const StepSwitch& s) {
  const bool on = !(ps->*s.setting);
  ps->*s.setting = on ? 1 : 0;
  ShowSwitch(dialog, s, on);
  // Switching a step on makes it unready until its page is confirmed; switching it off makes it
  // ready as it stands.
  gReady[s.step - 1] = on ? 0 : 1;
  if (on) {
    ShowLine(dialog, s.step, s.request);
    return;
  }
  // Turning step 4 off also zeroes Subpixelfactor, and FormatStepText reads any factor other than
  // 1 or 2 as pixel-exact.
  if (s.step == 4) ps->Subpixelfactor = 0;
  CopyStepText(ps, s.step, s.off);
  ShowLine(dialog, s.step, s.off);
}

void OpenPage(HWND dialog, ProgramState* ps, const StepButton& b) {
  // Only a page that returns 1 marks its step. A cancelled page leaves both the slot and the line
  // unchanged.
  if (ShowSetupPage(dialog, b.page, ps) != 1 || !b.step) return;
  gReady[b.step - 1] = 1;
  ShowLine(dialog, b.step, ps->StepTexts[b.step - 1]);
}

// "&Weiter ...": the selection stacks by itself in the preview mode;
// otherwise the series is asked for and stacked here.
void Next(HWND dialog, ProgramState* ps) {
  // Both stop flags are cleared so that an earlier cancel does not stop this run at once.
  ps->AbortRequested = 0;
  WorkerStopFlag = 0;
  // With step 5 off every frame is stacked, whatever mode the quality page left.
  const bool selection = ps->Qualitycheck && ps->CheckMethod == kCheckSelection;
  if (OpenCentringDialog(dialog, ps, selection) != 1) return;
  DialogRunEnd end = DialogRunEnd::kDone;
  // The picture selection stacks by itself, so end stays kDone. FinishStackingRun then treats both
  // roads alike.
  if (selection) {
    if (OpenPictureSelection(dialog, ps) != 1) return;
  } else {
    if (!AskForSeries(dialog, ps, SeriesQuestion::kStepByStep)) return;
    end = RunStackingInDialog(&gFrame, IDC_WZ_PAUSE, IDC_WZ_CANCEL);
  }
  FinishStackingRun(&gFrame, end, &WizardDone, IDC_WZ_NEXT, IDC_WZ_PAUSE, IDC_WZ_STATUS, "Fertig zum Überlagern ...");
}

// Three roles. A batch definition commits with its flags cleared. A finished wizard with no run
// going closes. Otherwise the button toggles PauseRequested and swaps its label.
void PauseOrClose(HWND dialog, ProgramState* ps) {
  if (gSetupOnly) {
    ps->PauseRequested = 0;
    ps->AbortRequested = 0;
    WorkerStopFlag = 0;
    CommitDialogFrame(&gFrame, nullptr, nullptr);
    return;
  }
  if (WizardDone && !DialogRunActive(&gFrame)) {
    CommitDialogFrame(&gFrame, nullptr, nullptr);
    return;
  }
  ps->PauseRequested = ps->PauseRequested ? 0 : 1;
  SetDlgItemTextA(dialog, IDC_WZ_PAUSE, ps->PauseRequested ? "&Weitermachen" : "&Pause");
}

void Command(HWND dialog, ProgramState* ps, int id) {
  // Pause and cancel are handled before the run check, so they still work while a run is going.
  if (id == IDC_WZ_PAUSE) return PauseOrClose(dialog, ps);
  if (id == IDC_WZ_CANCEL || id == IDCANCEL) return CancelStackingDialog(&gFrame, IDC_WZ_CANCEL);
  // While a run goes nothing else may change what it reads.
  if (DialogRunActive(&gFrame)) return;
  for (const StepButton& b : kStepButtons)
    if (b.button == id) OpenPage(dialog, ps, b);
  for (const StepSwitch& s : kSwitches)
    if (s.check == id) ToggleStep(dialog, ps, s);
  switch (id) {
    case IDC_WZ_PROTOCOL:
      ps->Protokoll = ps->Protokoll ? 0 : 1;
      ShowProtocolSwitch(dialog, ps, "7. Es wird mitprotokolliert");
      break;
    case IDC_WZ_NOT_CLOSE:
      ps->NotClose = ps->NotClose ? 0 : 1;
      Check(dialog, IDC_WZ_NOT_CLOSE, ps->NotClose != 0);
      break;
    case IDC_WZ_PRESETS:
      ShowPracticePresets(dialog, ps);
      // Presets mark steps 2 onward as set. Step 1, the source, keeps its slot and its line.
      for (int step = 2; step <= kWizardSteps; ++step) gReady[step - 1] = 1;
      ShowSettings(dialog, ps, false);
      break;
    case IDC_WZ_PREVIOUS:
      // Previous marks every step as set and reloads all lines, the source included.
      for (int& r : gReady) r = 1;
      ShowSettings(dialog, ps, true);
      break;
    case IDC_WZ_NEXT:
      // A Next command is ignored while the button is greyed. Returning here skips the readiness
      // update, because FinishStackingRun sets Next and the status itself.
      if (IsWindowEnabled(GetDlgItem(dialog, IDC_WZ_NEXT))) return Next(dialog, ps);
      return;
    default:
      break;
  }
  // Readiness is recomputed only while the frame is open and idle. In batch mode the status
  // wording that UpdateWizardReadiness overwrote is put back.
  if (gFrame.open && !DialogRunActive(&gFrame)) {
    UpdateWizardReadiness(dialog, gReady);
    if (gSetupOnly) SetDlgItemTextA(dialog, IDC_WZ_STATUS, "Einstellung der Batchaufgabe");
  }
}

}  // namespace

// all stays true only if every one of the kWizardSteps slots is nonzero. Pause, and therefore
// "Weiter ..." in batch mode, stays greyed until then.
void UpdateWizardReadiness(HWND dialog, const int ready[kWizardSteps]) {
  bool all = true;
  for (int i = 0; i < kWizardSteps; ++i) all = all && ready[i] != 0;
  // A batch definition hid "&Weiter ...": ready or not, no key may start a run.
  EnableShownControl(dialog, IDC_WZ_NEXT, all);
  Enable(dialog, IDC_WZ_PAUSE, all);
  SetDlgItemTextA(dialog, IDC_WZ_STATUS, all ? "Fertig zum Überlagern ..." : "Noch nicht alle Schritte eingestellt ...");
}

INT_PTR CALLBACK StackWizardDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // A dialog opened without a parameter works on the global gProgramState.
      OpenDialog(dialog, lParam ? reinterpret_cast<ProgramState*>(lParam) : &gProgramState);
      return TRUE;
    case WM_COMMAND:
      // Only button clicks after WM_INITDIALOG are handled, and they act on the state the frame
      // holds.
      if (!gFrame.open || HIWORD(wParam) != BN_CLICKED) return FALSE;
      Command(dialog, gFrame.ps, LOWORD(wParam));
      return TRUE;
    case WM_DESTROY:
      DialogFrameDestroyed(&gFrame);
      return FALSE;
  }
  return FALSE;
}
