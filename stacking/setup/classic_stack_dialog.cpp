/*
 * Runs the classic stacking dialog. Tables of sliders, radio groups and check boxes bind controls
 * to ProgramState fields: ShowControlTable fills the controls and HandleTableCommand writes them
 * back. gFrame holds that state and tells whether the dialog is open or a run is active. Next
 * leads through the centring dialog into picture selection or a stacking run inside the dialog.
 * The Pause button pauses a run, or keeps the settings and closes once only settings are defined
 * or a run has finished.
 */
#include "stacking/setup/classic_stack_dialog.h"

#include "shell/buffers/buffer_slots.h"
#include "shell/dialogkit/dialog_kit.h"
#include "shell/settings.h"
#include "shell/workers.h"
#include "stacking/series/series_naming.h"
#include "stacking/setup/setting_bars.h"
#include "stacking/setup/setup_ids.h"
#include "stacking/setup/setup_pages.h"
#include "stacking/setup/stacking_road.h"
#include "stacking/stack_settings.h"
#include "stacking/win32/hot_pixel_commands.h"

namespace {

#define FIELD STACK_FIELD

constexpr BarSpec kEveryNth = EveryNthBar(IDC_CL_NTH, IDC_CL_NTH_TEXT);
constexpr BarSpec kQualityBars[] = {
    CheckMixBar(IDC_CL_MIX, IDC_CL_MIX_TEXT),
    UsageRateBar(IDC_CL_RATE, IDC_CL_RATE_TEXT),
    CheckAreaBar(IDC_CL_AREA, IDC_CL_AREA_TEXT),
};
// All four sliders go into the table so it shows and scrolls each one; kEveryNth follows the
// source kind, while the other three follow the quality mode.
constexpr BarSpec kBars[] = {kEveryNth, kQualityBars[0], kQualityBars[1], kQualityBars[2]};
// The group sizes follow the last value of each setting: kSeriesNumbered+1 source kinds,
// kCheckAutomatic+1 check methods and kFitCoordinates+1 fit methods.
constexpr RadioSpec kRadios[] = {
    {IDC_CL_AVI, kSeriesNumbered + 1, 0, FIELD(Addpicsource)},
    {IDC_CL_MEAN, 3, 0, FIELD(Imagetype)},
    {IDC_CL_QC_NONE, kCheckAutomatic + 1, 0, FIELD(CheckMethod)},
    {IDC_CL_SUB_SINGLE, 3, 0, FIELD(Subpixelfactor)},
    {IDC_CL_FIT_FIRST, kFitCoordinates + 1, 0, FIELD(FitMethod)},
};

// A switch of the pre-treatment and its set-up button.
struct Switch {
  int check;
  int button;
};
// Each button is enabled only while the check box with the same id is set.
constexpr Switch kSwitches[] = {
    {IDC_CL_GAIN, IDC_CL_GAIN_SETUP}, {IDC_CL_NOISE, IDC_CL_NOISE_SETUP}, {IDC_CL_RGB, IDC_CL_RGB_SETUP},
    {IDC_CL_FLAT, IDC_CL_FLAT_FILE},  {IDC_CL_DARK, IDC_CL_DARK_FILE},   {IDC_CL_HOT, IDC_CL_HOT_LIST},
};

constexpr CheckSpec kChecks[] = {
    {IDC_CL_INTERLACE, FIELD(Interlace), false},
    {IDC_CL_BORDER, FIELD(ExcludeBorder), false},
    {IDC_CL_NOT_CLOSE, FIELD(NotClose), false},
    {IDC_CL_FFT, FIELD(FitFFT), false},
    {IDC_CL_GAIN, FIELD(FitImageEqualizing), false},
    {IDC_CL_NOISE, FIELD(IsNoisefilter), false},
    {IDC_CL_RGB, FIELD(RGBCorrection), false},
    {IDC_CL_FLAT, FIELD(IsFlatfield), false},
    {IDC_CL_DARK, FIELD(IsDarkcurrent), false},
    {IDC_CL_HOT, FIELD(HotPixelList.RemoveHotPixel), false},
    {IDC_CL_SUB_PART, FIELD(SubpixPart), false},
    {IDC_CL_SUB_ORIGSIZE, FIELD(SubpixOrigsize), false},
};
#undef FIELD

constexpr ControlTable kTable = {kBars, kRadios, kChecks, {}};

constexpr DialogFrameSpec kSpec = {kHotKeySeries, nullptr, kSectionFitImage, 0, 0, 0, nullptr, nullptr};

DialogFrame gFrame;
bool gSetupOnly = false;   // as when the dialog opened; sub-dialogs set the flag for themselves
// Set by FinishStackingRun; once it is set and no run is active, Pause keeps the settings and
// closes.
BOOL WizardDone = FALSE;

void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on); }

void EnableSubpixelBoxes(HWND dialog, const ProgramState* ps, bool on) {
  // Both boxes apply only when a sub-pixel factor other than 0 is chosen.
  Enable(dialog, IDC_CL_SUB_PART, on && ps->Subpixelfactor != 0);
  Enable(dialog, IDC_CL_SUB_ORIGSIZE, on && ps->Subpixelfactor != 0);
}

// Sorting brings the sliders and sub-pixel resolution; the other modes have neither.
void EnableQualityControls(HWND dialog, const ProgramState* ps, bool sorting) {
  for (const BarSpec& b : kQualityBars) EnableBar(dialog, b, sorting);
  for (int id = IDC_CL_SUB_SINGLE; id <= IDC_CL_SUB_FOURFOLD; ++id) Enable(dialog, id, sorting);
  EnableSubpixelBoxes(dialog, ps, sorting);
}

void EnableSetupButtons(HWND dialog, const ProgramState* ps) {
  for (const Switch& s : kSwitches) {
    // Looks up the check box of the switch; a switch without a CheckSpec leaves its button
    // disabled.
    const CheckSpec* check = nullptr;
    for (const CheckSpec& c : kChecks)
      if (c.id == s.check) check = &c;
    Enable(dialog, s.button, check && ReadField(ps, check->field) != 0);
  }
  EnableBar(dialog, kEveryNth, ps->Addpicsource == kSeriesAvi);
}

void SetQualityMode(HWND dialog, ProgramState* ps) {
  const bool sorting = ps->CheckMethod == kCheckAutomatic;
  // Only automatic checking sorts, and leaving it also turns super-resolution off, whatever
  // sub-pixel factor stays set.
  ps->Qualitycheck = sorting ? 1 : 0;
  if (!sorting) ps->Superres = 0;
  EnableQualityControls(dialog, ps, sorting);
}

void OpenDialog(HWND dialog, ProgramState* ps) {
  // Fields are clamped to the table's ranges before the frame opens and the controls are filled
  // from them.
  ClampTableFields(kTable, ps);
  OpenDialogFrame(&gFrame, &kSpec, dialog, ps);
  gSetupOnly = ps->OpenedFromSetup == 1;
  WizardDone = FALSE;
  ps->PauseRequested = 0;
  for (int id : {IDC_CL_DEROTATION, IDC_CL_COORDINATES, IDC_CL_FFT}) HideControl(dialog, id);
  if (gSetupOnly && ps->DefiningBatchJob == 1) {
    // A batch over several series has no pattern to search for.
    for (int id = IDC_CL_PATTERN_FULL; id <= IDC_CL_COORDINATES; ++id) HideControl(dialog, id);
    // With the pattern controls hidden, the fit falls back to brightness.
    ps->FitMethod = kFitBrightness;
  }
  if (ps->CheckMethod != kCheckAutomatic) ps->Superres = 0;
  FillClassicStackDlg(dialog, ps);
  const char* target = GetSlotName(ps->TargetBuffer);
  SetDlgItemTextA(dialog, IDC_CL_TARGET, target ? target : "");
  SetDlgItemTextA(dialog, IDC_CL_PAUSE, "&Pause");
  if (gSetupOnly) {
    HideControl(dialog, IDC_CL_NOT_CLOSE);
    HideControl(dialog, IDC_CL_NEXT);
    // Enter does what the visible "Weiter ..." does: it keeps the job's settings.
    SetDefaultButton(dialog, IDC_CL_PAUSE);
    SetDlgItemTextA(dialog, IDC_CL_STATUS, "Einstellung der Batchaufgabe");
    SetDlgItemTextA(dialog, IDC_CL_TARGET, "Zu bestimmen ...");
    SetDlgItemTextA(dialog, IDC_CL_TIME, "~");
    SetDlgItemTextA(dialog, IDC_CL_PAUSE, "Weiter ...");
  }
}

// The settings are kept: group [FitImage] saved, the dialog ends with 1.
void Keep() {
  ProgramState* ps = gFrame.ps;
  ps->PauseRequested = 0;
  ps->AbortRequested = 0;
  // Pause, abort and the worker stop flag are all cleared before the commit, so none of them stays
  // set.
  WorkerStopFlag = 0;
  CommitDialogFrame(&gFrame, nullptr, nullptr);
}

void Next(HWND dialog, ProgramState* ps) {
  // Abort and stop are cleared before a new run. Pre-treatment runs when dark current, flat field,
  // noise filter, RGB correction, hot pixels or gain equalizing is on.
  ps->AbortRequested = 0;
  WorkerStopFlag = 0;
  // The border exclusion needs no pre-treatment pass.
  ps->Preprocess = ps->IsDarkcurrent || ps->IsFlatfield || ps->IsNoisefilter || ps->RGBCorrection ||
                           ps->HotPixelList.RemoveHotPixel || ps->FitImageEqualizing
                       ? 1
                       : 0;
  const bool selection = ps->CheckMethod == kCheckSelection;
  // Any result but 1 from the centring dialog stops here, leaving the dialog as it was.
  if (OpenCentringDialog(dialog, ps, selection) != 1) return;
  DialogRunEnd end = DialogRunEnd::kDone;
  // With selection, the picture selection dialog does the work and the end stays kDone. Otherwise
  // the series is asked for and stacked inside this dialog, with its Pause and Cancel buttons.
  if (selection) {
    if (OpenPictureSelection(dialog, ps) != 1) return;
  } else {
    if (!AskForSeries(dialog, ps, SeriesQuestion::kOnePage)) return;
    end = RunStackingInDialog(&gFrame, IDC_CL_PAUSE, IDC_CL_CANCEL);
  }
  FinishStackingRun(&gFrame, end, &WizardDone, IDC_CL_NEXT, IDC_CL_PAUSE, IDC_CL_STATUS, "~");
}

void PauseOrClose(HWND dialog, ProgramState* ps) {
  // When only settings are being defined, or after a finished run, the button closes instead of
  // pausing.
  if (gSetupOnly || (WizardDone && !DialogRunActive(&gFrame))) {
    Keep();
    return;
  }
  // Each press toggles the flag, and the caption names what the next press does.
  ps->PauseRequested = ps->PauseRequested ? 0 : 1;
  SetDlgItemTextA(dialog, IDC_CL_PAUSE, ps->PauseRequested ? "&Weitermachen" : "&Pause");
}

bool Command(HWND dialog, ProgramState* ps, int id) {
  switch (id) {
    case IDC_CL_NEXT: Next(dialog, ps); return true;
    case IDC_CL_GAIN_SETUP: ShowSetupPage(dialog, SetupPage::kGain, ps); return true;
    case IDC_CL_NOISE_SETUP: ShowNoiseSetup(dialog, ps); return true;
    case IDC_CL_RGB_SETUP: ShowRgbSetup(dialog, true, ps); return true;
    case IDC_CL_FLAT_FILE: ChooseCalibrationFile(dialog, ps->Flatfield, "Flatfield festlegen ...", ps); return true;
    case IDC_CL_DARK_FILE:
      ChooseCalibrationFile(dialog, ps->Darkcurrent, "Dunkelstromdatei festlegen ...", ps);
      return true;
    case IDC_CL_HOT_LIST: SelectHotPixelList(dialog, ps); return true;
    case IDC_CL_PATTERN_FULL: ps->Turbo = 0; return true;
    case IDC_CL_PATTERN_NEAR: ps->Turbo = 1; return true;
    case IDC_CL_QC_NONE:
    case IDC_CL_QC_PREVIEW:
    case IDC_CL_QC_AUTO: SetQualityMode(dialog, ps); return true;
    case IDC_CL_SUB_SINGLE:
    case IDC_CL_SUB_DOUBLE:
    case IDC_CL_SUB_FOURFOLD:
      // Any factor other than 0 turns super-resolution on.
      ps->Superres = ps->Subpixelfactor != 0 ? 1 : 0;
      EnableSubpixelBoxes(dialog, ps, true);
      return true;
    case IDC_CL_SUB_PART:
    case IDC_CL_SUB_ORIGSIZE:
      // The cut-out and the return to the frame size exclude each other.
      if (ps->SubpixPart && ps->SubpixOrigsize) {
        // The box just clicked stays set and the other is cleared; then only the check boxes are
        // shown again.
        if (id == IDC_CL_SUB_PART)
          ps->SubpixOrigsize = 0;
        else
          ps->SubpixPart = 0;
        ShowControlTable(dialog, {{}, {}, kChecks, {}}, ps);
      }
      return true;
  }
  return false;
}

}  // namespace

void FillClassicStackDlg(HWND dialog, const ProgramState* ps) {
  ShowControlTable(dialog, kTable, ps);
  EnableQualityControls(dialog, ps, ps->CheckMethod == kCheckAutomatic);
  EnableSetupButtons(dialog, ps);
}

INT_PTR CALLBACK ClassicStackDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // Without a state in lParam, the program's global state is used.
      OpenDialog(dialog, lParam ? reinterpret_cast<ProgramState*>(lParam) : &gProgramState);
      return TRUE;
    case WM_HSCROLL:
      if (gFrame.open && !DialogRunActive(&gFrame)) HandleTableScroll(dialog, kTable, gFrame.ps, reinterpret_cast<HWND>(lParam), wParam);
      return TRUE;
    case WM_COMMAND: {
      if (!gFrame.open) return FALSE;
      ProgramState* ps = gFrame.ps;
      const int id = LOWORD(wParam);
      // Pause and cancel are handled before the run check, so they work during a run.
      if (id == IDC_CL_PAUSE) {
        PauseOrClose(dialog, ps);
        return TRUE;
      }
      if (id == IDC_CL_CANCEL || id == IDCANCEL) {
        CancelStackingDialog(&gFrame, IDC_CL_CANCEL);
        return TRUE;
      }
      // While a run goes every radio button and switch would write its
      // setting under it: nothing but pause and cancel is taken.
      if (DialogRunActive(&gFrame)) return TRUE;
      // The table writes the field first, and Command then acts on the new value.
      const bool changed = HandleTableCommand(dialog, kTable, ps, id, HIWORD(wParam)) != 0;
      const bool handled = Command(dialog, ps, id);
      // Open and idle are checked again because Next may have run stacking in between.
      if (gFrame.open && !DialogRunActive(&gFrame)) EnableSetupButtons(dialog, ps);
      return changed || handled;
    }
    case WM_DESTROY:
      DialogFrameDestroyed(&gFrame);
      return FALSE;
  }
  return FALSE;
}
