/*
 * Holds the steps behind "Weiter ..." in the stacking dialogs. First comes the dialog the centring
 * method needs, then either the picture selection or the series question. Next comes the run, with
 * the dialog serving as its progress window, and last the finish that saves the settings and
 * either ends the dialog or keeps it open. Cancel is split by whether a run is active: a run is
 * stopped through flags, while an idle dialog needs two passes through CancelStackingDialog.
 */
#include "stacking/setup/stacking_road.h"

#include <cstdio>

#include "imageio/picture_formats.h"
#include "shell/choosers/file_choosers.h"
#include "shell/dialogkit/shown_controls.h"
#include "shell/dialogkit/template_choice.h"
#include "shell/settings.h"
#include "shell/workers.h"
#include "stacking/pattern/pattern_dialogs.h"
#include "stacking/series/series_naming.h"
#include "stacking/setup/picture_selection_dialog.h"
#include "stacking/stack_settings.h"
#include "stacking/win32/run_stacking.h"
#include "stacking/win32/win_stack_host.h"

namespace {

// Win32 filter pairs of description and pattern separated by zeros; the literal's own terminator
// supplies the closing double zero.
constexpr char kVideoFilter[] = "AVI-Videos\0*.AVI\0Alle Dateien\0*.*\0";

bool PatternMethod(const ProgramState* ps) {
  return ps->FitMethod == kFitPatternFull || ps->FitMethod == kFitPatternNear;
}

}  // namespace

INT_PTR OpenCentringDialog(HWND owner, ProgramState* ps, bool forSelection) {
  // Methods whose value lies outside the pattern-to-coordinates range need no dialog and count as
  // confirmed.
  if (ps->FitMethod < kFitPatternFull || ps->FitMethod > kFitCoordinates) return 1;
  // Before a selection the pattern dialog is sized like the selection.
  if (forSelection && PatternMethod(ps))
    return OpenPatternFamilyDialog(owner, ps->FitMethod, kSizesByWidth, ps->ScreenWidth);
  return OpenPatternFamilyDialog(owner, ps->FitMethod, kSizesByLines, ps->ScreenHeight);
}

INT_PTR OpenPictureSelection(HWND owner, ProgramState* ps) {
  char name[64];
  // The template name is chosen by screen width into a 64-byte buffer and then opened modally,
  // with ps as its parameter.
  ChooseDialogTemplate(name, sizeof name, "bildanpass", kSizesByWidth, ps->ScreenWidth);
  return DialogBoxParamA(GetModuleHandleA(nullptr), name, owner, PictureSelectionDlgProc,
                         reinterpret_cast<LPARAM>(ps));
}

int AskForSeries(HWND owner, ProgramState* ps, SeriesQuestion how) {
  const bool video = ps->Addpicsource == kSeriesAvi;
  const bool stepByStep = how == SeriesQuestion::kStepByStep;
  // The pattern dialog of the step-by-step road has chosen the series.
  const bool ask = !stepByStep || !video || !PatternMethod(ps);
  if (ask) {
    // Step-by-step picture series with other methods start the chooser from an empty name.
    if (stepByStep && !video && !PatternMethod(ps)) ps->SeriesPath[0] = '\0';
    FileChoice& f = gFileChoice;
    std::snprintf(f.Path, sizeof f.Path, "%s", ps->SeriesPath);
    const char* filter = video ? kVideoFilter : stepByStep ? kPictureSaveFilter : kPictureOpenFilter;
    const char* title = video ? "AVI-File auswählen ..." : "Erstes Bild der durchnummerierten Serie suchen ...";
    if (ShowOpenFileDialog(f.Path, f.Name, f.Directory, f.Extension, &f.Drive, ps->CurrentPath, filter, title,
                           owner) != 1)
      return 0;
    // The chosen path replaces SeriesPath only after a confirmed chooser; a cancel leaves
    // SeriesPath as it was.
    std::snprintf(ps->SeriesPath, sizeof ps->SeriesPath, "%s", f.Path);
  }
  ps->AviFrameIndex = 0;   // a video is stacked from its first frame
  return 1;
}

DialogRunEnd RunStackingInDialog(DialogFrame* frame, int keepA, int keepB) {
  ProgramState* ps = frame->ps;
  char lastTime[64] = "";
  // The elapsed text is saved before the run so that a failed run can put it back.
  GetDlgItemTextA(frame->dialog, kProgressElapsedId, lastTime, sizeof lastTime);
  ps->RunStartTick = GetTickCount();
  const int keep[] = {keepA, keepB};
  BeginDialogRun(frame, keep, 2);
  const int ok = ps->WorkerLimit == 1 ? RunStackingSingle(frame->dialog, ps->SeriesPath, nullptr, ps, 1)
                                      : RunStackingThreaded(frame->dialog, ps->SeriesPath, nullptr, ps, 1);
  // The cancel is done by the dialog once the settings are saved.
  const bool cancelled = frame->cancelHeld;
  // The held cancel is read and cleared before EndDialogRun, so the next run starts without it.
  frame->cancelHeld = false;
  EndDialogRun(frame);
  // A cancel outranks success: a run cancelled late but reporting ok still ends as kCancelled.
  if (cancelled) return DialogRunEnd::kCancelled;
  if (ok) return DialogRunEnd::kDone;
  // The time of a run that stacked nothing means nothing.
  SetDlgItemTextA(frame->dialog, kProgressElapsedId, lastTime);
  return DialogRunEnd::kFailed;
}

int FinishStackingRun(DialogFrame* frame, DialogRunEnd end, BOOL* done, int nextId, int pauseId, int statusId,
                      const char* readyText) {
  ProgramState* ps = frame->ps;
  // On cancel the frame restores the settings first, so the save writes the restored values.
  if (end == DialogRunEnd::kCancelled) {
    CancelDialogFrame(frame);
    SaveSettings(ps, kSectionFitImage, nullptr);
    return 1;
  }
  SaveSettings(ps, kSectionFitImage, nullptr);
  EnableShownControl(frame->dialog, nextId, true);
  *done = TRUE;
  ps->PauseRequested = 0;
  SetDlgItemTextA(frame->dialog, pauseId, "&Beenden");
  if (!ps->NotClose) {
    CommitDialogFrame(frame, nullptr, nullptr);
    return 1;
  }
  SetDlgItemTextA(frame->dialog, statusId, end == DialogRunEnd::kDone ? "Fertig !" : readyText);
  return 0;
}

void CancelStackingDialog(DialogFrame* frame, int cancelId) {
  ProgramState* ps = frame->ps;
  // The stop flag is raised on every path, including the second press.
  WorkerStopFlag = 1;
  if (DialogRunActive(frame)) {
    // The run stops at its next look at the flags; it waits for its own
    // workers, and the dialog restores the settings once it has returned.
    CancelDialogFrame(frame);
    return;
  }
  // The first press outside a run waits for the workers and then posts cancelId back to the
  // dialog. That second pass finds AbortRequested set and cancels the frame.
  if (!ps->AbortRequested) {
    ps->AbortRequested = 1;
    WaitForAllWorkers(ps);
    PostMessageA(frame->dialog, WM_COMMAND, cancelId, 0);
    return;
  }
  CancelDialogFrame(frame);
}
