/*
 * Settings page of the recentering run, built on the shared series-run dialog, with controls for
 * source, image type, centring method, interlace, border, group size, output format and output
 * directory. On "next" the shared dialog calls Prepare, which settles the format and the
 * pre-treatment flag, cuts a pattern when the method needs one and asks for the series; Run then
 * hands the chosen series to RunRecentering.
 */
#include "stacking/recenter/recenter_dialog.h"

#include <commctrl.h>

#include <cstdio>

#include "imageio/recenter_formats.h"
#include "shell/choosers/file_choosers.h"
#include "shell/dialogkit/dialog_kit.h"
#include "stacking/pattern/pattern_dialogs.h"
#include "stacking/recenter/series_run_dialog.h"
#include "stacking/recenter/series_run_ids.h"
#include "stacking/series/series_naming.h"
#include "stacking/setup/setting_bars.h"
#include "stacking/setup/setup_pages.h"
#include "stacking/stack_settings.h"
#include "stacking/win32/run_recentering.h"

namespace {

#define FIELD STACK_FIELD

constexpr BarSpec kEveryNth = EveryNthBar(IDC_SR_NTH, IDC_SR_NTH_TEXT);
constexpr BarSpec kBars[] = {kEveryNth};
constexpr RadioSpec kRadios[] = {
    {IDC_SR_AVI, 3, 0, FIELD(Addpicsource)},
    {IDC_SR_MEAN, 3, 0, FIELD(Imagetype)},
    {IDC_SR_FIT_FIRST, 5, 0, FIELD(FitMethod)},
};
constexpr CheckSpec kOwnChecks[] = {
    {IDC_SR_INTERLACE, FIELD(Interlace), false},
    {IDC_SR_BORDER, FIELD(ExcludeBorder), false},
    {IDC_SR_NOT_CLOSE, FIELD(NotClose), false},
};
// Group size 1..64; the spin control set in Show uses the same range.
constexpr NumberSpec kNumbers[] = {{IDC_SR_GROUP, FIELD(AddNPics), 1, 64, "%ld"}};
#undef FIELD

constexpr ControlTable kTable = {kBars, kRadios, kOwnChecks, kNumbers};
constexpr char kAviFilter[] = "AVI-Videos\0*.avi\0";

DialogFrame gFrame;

void ShowPath(HWND dialog, const ProgramState* ps) { SetDlgItemTextA(dialog, IDC_SR_PATH_TEXT, ps->RecenterPath); }

// Every n-th frame is read from videos only.
bool BarsOn(const ProgramState* ps) { return ps->Addpicsource == kSeriesAvi; }

// The stored format index is brought into the valid range before the combo box is filled and its
// selection set.
void Clamp(ProgramState* ps) { ps->RecenterFormat = ValidRecenterFormat(ps->RecenterFormat); }

void Show(HWND dialog, ProgramState* ps) {
  SendDlgItemMessageA(dialog, IDC_SR_GROUP_SPIN, UDM_SETRANGE32, 1, 64);
  SendDlgItemMessageA(dialog, IDC_SR_GROUP_SPIN, UDM_SETPOS32, 0, ps->AddNPics);
  const HWND formats = GetDlgItem(dialog, IDC_SR_FORMAT);
  for (const RecenterFormatEntry& f : kRecenterFormats) SendMessageA(formats, CB_ADDSTRING, 0, LPARAM(f.listText));
  SendMessageA(formats, CB_SETCURSEL, WPARAM(ps->RecenterFormat), 0);
  ShowPath(dialog, ps);
}

// The pattern dialog's "800" size below 756 screen lines.
constexpr TemplateSizes kPatternSizes = {2, {756, 0}, {"800", "1024", nullptr}};

// The pattern of methods 3 and 4 is cut in the pattern dialog before the run.
INT_PTR OpenPatternStep(HWND dialog, ProgramState* ps) {
  // Other methods need no template and pass straight on; for 3 and 4 the dialog's own result
  // decides, so 0 on cancel or -1 when it did not open both stop Prepare.
  if (ps->FitMethod != kFitPatternFull && ps->FitMethod != kFitPatternNear) return 1;
  return OpenPatternFamilyDialog(dialog, ps->FitMethod, kPatternSizes, ps->ScreenHeight);
}

int AskForSeries(HWND dialog, ProgramState* ps) {
  FileChoice& f = gFileChoice;
  // Cleared so the chooser starts without the name of an earlier choice.
  f.Path[0] = '\0';
  const bool video = ps->Addpicsource == kSeriesAvi;
  if (ShowOpenFileDialog(f.Path, f.Name, f.Directory, f.Extension, &f.Drive, ps->CurrentPath,
                         video ? kAviFilter : kStackPictureFilter,
                         video ? "AVI-File auswählen ..." : "Erstes Bild der durchnummerierten Serie suchen ...",
                         dialog) != 1)
    return 0;
  std::snprintf(ps->SeriesPath, sizeof ps->SeriesPath, "%s", f.Path);
  return 1;
}

bool Prepare(HWND dialog, ProgramState* ps) {
  // Recentering works on whole pixels without quality selection, so both are reset before every
  // run.
  ps->Subpixelfactor = 0;
  ps->CheckMethod = kCheckNone;
  const LRESULT format = SendDlgItemMessageA(dialog, IDC_SR_FORMAT, CB_GETCURSEL, 0, 0);
  ps->RecenterFormat = ValidRecenterFormat(int32_t(format));
  // 1 when any calibration, filter, colour correction, hot-pixel or equalising switch is on, else
  // 0.
  ps->Preprocess = ps->IsDarkcurrent || ps->IsFlatfield || ps->IsNoisefilter || ps->RGBCorrection ||
                           ps->HotPixelList.RemoveHotPixel || ps->FitImageEqualizing
                       ? 1
                       : 0;
  // The && keeps the order: the series chooser opens only after the pattern step returned 1, and a
  // cancelled chooser stops the run as well.
  return OpenPatternStep(dialog, ps) == 1 && AskForSeries(dialog, ps);
}

int Run(HWND dialog, ProgramState* ps) { return RunRecentering(dialog, ps->SeriesPath, ps); }

void ChoosePath(HWND dialog, ProgramState* ps) {
  FileChoice& f = gFileChoice;
  if (ShowDirectoryDialog(f.Directory, &f.Drive, ps->CurrentPath, kStackPictureFilter,
                          "Directory für Rohbilder bestimmen", 0, dialog) != 1)
    return;
  std::snprintf(ps->RecenterPath, sizeof ps->RecenterPath, "%s", f.Directory);
  ShowPath(dialog, ps);
}

bool Command(HWND dialog, ProgramState* ps, int id) {
  switch (id) {
    case IDC_SR_CLOSE:
      // Closing is ignored while a run is going; otherwise the typed group size is read before the
      // settings are committed.
      if (!DialogRunActive(&gFrame)) {
        ReadNumberFields(dialog, kTable, ps);
        CommitDialogFrame(&gFrame, nullptr, nullptr);
      }
      return true;
    case IDC_SR_PATH: ChoosePath(dialog, ps); return true;
    // The two pattern buttons only set Turbo, 0 for the full and 1 for the near search.
    case IDC_SR_PATTERN_FULL: ps->Turbo = 0; return true;
    case IDC_SR_PATTERN_NEAR: ps->Turbo = 1; return true;
  }
  return false;
}

constexpr int kKeep[] = {IDC_SR_CANCEL};
// IDC_SR_CANCEL is the one control handed as kept to BeginDialogRun; no Ran step follows a run on
// this page.
constexpr SeriesRunDialog kDialog = {&gFrame, kTable, kKeep, 1, BarsOn, Clamp, Show, Prepare, Run, nullptr, Command};

}  // namespace

INT_PTR CALLBACK RecenterDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return SeriesRunDialogProc(kDialog, dialog, message, wParam, lParam);
}
