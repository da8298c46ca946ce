/*
 * Maps each preset button to a fixed row of values for sixteen stacking settings, and runs a small
 * modal dialog that writes the pressed button's row into a ProgramState. ApplyPracticePreset looks
 * up the row by button id and passes each column not marked N to WriteField, in the order of
 * kColumns. DefaultPresetDlgProc ends the dialog with 1 once a preset is written and with 0 on
 * IDCANCEL, and ShowPracticePresets returns that code.
 */
#include "stacking/setup/practice_presets.h"

#include "shell/dialogkit/control_values.h"
#include "shell/hotkey_titles.h"
#include "shell/desktop.h"
#include "stacking/setup/setup_ids.h"
#include "stacking/stack_settings.h"

namespace {

#define FIELD(member) KIT_FIELD(ProgramState, member)

// The settings a preset may write, in the order of the table's columns.
constexpr FieldRef kColumns[] = {
    FIELD(Superres),        FIELD(Preprocess), FIELD(Qualitycheck), FIELD(Imagetype),  FIELD(Subpixelfactor),
    FIELD(SubpixPart),      FIELD(FitImageEqualizing), FIELD(Gaintype), FIELD(Gainauto), FIELD(FitMethod),
    FIELD(Searchradius),    FIELD(CheckMethod), FIELD(Checkmix),    FIELD(Checkarea),  FIELD(CheckSelection),
    FIELD(ExcludeBorder),
};
#undef FIELD
// Every Preset row must have exactly this many values; a row given fewer initializers gets zeros
// for the rest, and those zeros are written, not skipped.
constexpr int kColumnCount = sizeof kColumns / sizeof kColumns[0];

// Compared exactly in ApplyPracticePreset, so no preset can ever write the value -1 itself.
constexpr double N = -1;   // not written

struct Preset {
  int id;
  // Held as double so one row can carry enum constants, whole numbers such as Searchradius 50 and
  // fractions such as Checkmix 0.5.
  double values[kColumnCount];
};

// Superres, Preprocess, Qualitycheck, Imagetype, Subpixelfactor, SubpixPart,
// Equalizing, Gaintype, Gainauto, FitMethod, Searchradius, CheckMethod,
// Checkmix, Checkarea, CheckSelection, ExcludeBorder.
constexpr Preset kPresets[] = {
    {IDC_PRESET_DARK, {0, 0, 0, 0, 0, 0, 0, N, N, kFitRigid, N, kCheckNone, N, N, N, 0}},
    {IDC_PRESET_FLAT, {0, 0, 0, 0, 0, 0, 0, N, N, kFitRigid, N, kCheckNone, N, N, N, 0}},
    {IDC_PRESET_PLANETS, {1, 1, 1, 0, 1, 1, 0, N, N, kFitBrightness, N, kCheckAutomatic, 0.5, 0.0, 0.1, 1}},
    {IDC_PRESET_MOONS, {0, 1, 1, 0, 0, 0, 1, 1, 0, kFitBrightness, N, kCheckAutomatic, 1.0, 0.0, 0.8, 1}},
    {IDC_PRESET_SUN, {0, 1, 1, 0, 0, 0, 0, N, N, kFitBrightness, N, kCheckAutomatic, 0.5, 0.0, 0.8, 1}},
    {IDC_PRESET_SUNSPOT, {0, 1, 1, 0, 1, 1, 0, N, N, kFitPatternNear, 50, kCheckAutomatic, 0.5, 0.5, 0.1, 1}},
    {IDC_PRESET_PROMINENCES, {0, 1, 1, 0, 0, 0, 0, N, N, kFitPatternFull, N, kCheckAutomatic, 0.5, 0.5, 0.2, 1}},
    {IDC_PRESET_HALPHA, {0, 1, 1, 0, 0, 0, 0, N, N, kFitPatternNear, 50, kCheckAutomatic, 0.5, 0.8, 0.2, 1}},
    {IDC_PRESET_MOON, {0, 1, 1, 0, 0, 0, 0, N, N, kFitBrightness, N, kCheckAutomatic, 0.5, 0.0, 0.8, 1}},
    {IDC_PRESET_CRATERS, {0, 0, 1, 0, 0, 0, 0, N, N, kFitPatternNear, 50, kCheckAutomatic, 0.5, 0.5, 0.1, 1}},
    {IDC_PRESET_COMETS, {0, 1, 1, 0, 0, 0, 1, 2, 0, kFitPatternNear, 50, kCheckAutomatic, 1.0, 0.4, 0.8, 1}},
    {IDC_PRESET_DEEPSKY, {0, 1, 0, 0, 0, 0, 1, 1, 0, kFitPatternNear, 50, N, N, N, N, 1}},
    {IDC_PRESET_GENERAL, {0, 1, 0, 0, 0, 0, 0, N, N, kFitPatternNear, 50, kCheckNone, N, N, N, 1}},
};

}  // namespace

// Only the first row with a matching id is applied. For IDC_PRESET_DEEPSKY this writes Superres 0
// through Searchradius 50 and ExcludeBorder 1, and leaves CheckMethod, Checkmix, Checkarea and
// CheckSelection unchanged. It returns 0 for ids that are not preset buttons, so the caller can
// tell them apart.
int ApplyPracticePreset(int buttonId, ProgramState* ps) {
  for (const Preset& p : kPresets) {
    if (p.id != buttonId) continue;
    for (int i = 0; i < kColumnCount; ++i)
      if (p.values[i] != N) WriteField(ps, kColumns[i], p.values[i]);
    return 1;
  }
  return 0;
}

INT_PTR CALLBACK DefaultPresetDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Static, so it keeps its value between messages; it is set only at WM_INITDIALOG and is shared
  // by every open instance of this dialog.
  static ProgramState* ps = nullptr;
  switch (message) {
    case WM_INITDIALOG: {
      ps = lParam ? reinterpret_cast<ProgramState*>(lParam) : &gProgramState;
      RegisterHotKeyDialog(kHotKeyStackingPage, dialog);
      HWND owner = GetWindow(dialog, GW_OWNER);
      CentreWindow(owner ? owner : GetDesktopWindow(), dialog);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == IDCANCEL) {
        // Leaving without a choice changes nothing.
        EndDialog(dialog, 0);
        return TRUE;
      }
      // Other ids get FALSE, so the default handling applies and the dialog stays open.
      if (!ApplyPracticePreset(id, ps)) return FALSE;
      EndDialog(dialog, 1);
      return TRUE;
    }
  }
  return FALSE;
}

// Returns 1 when a preset was written and 0 on cancel; DialogBoxParamA's own failure values can
// also come back.
INT_PTR ShowPracticePresets(HWND owner, ProgramState* ps) {
  return DialogBoxParamA(GetModuleHandleA(nullptr), "defaultpreset", owner, DefaultPresetDlgProc,
                         reinterpret_cast<LPARAM>(ps));
}
