/*
 * Dialog procedure shared by the recentering and re-stacking pages. Each page supplies a
 * SeriesRunDialog of control table, hooks and kept controls; this code opens the frame, routes
 * commands and scroll messages through the page's table and the pre-treatment switches, and drives
 * a run. A run goes Next, the page's prepare, the page's run and a save of the settings, and then
 * either commits the dialog or, with NotClose, leaves it open showing the result.
 */
#include "stacking/recenter/series_run_dialog.h"

#include "shell/dialogkit/dialog_kit.h"
#include "shell/settings.h"
#include "shell/workers.h"
#include "stacking/recenter/pretreat_switches.h"
#include "stacking/recenter/series_run_ids.h"

namespace {

constexpr ControlTable kSwitches = {{}, {}, kPretreatChecks, {}};
constexpr DialogFrameSpec kSpec = {kHotKeySeries, nullptr, kSectionFitImage, 0, 0, 0, nullptr, nullptr};

void EnableControls(const SeriesRunDialog& d, HWND dialog, const ProgramState* ps) {
  // Nothing is re-enabled while a run is active.
  if (DialogRunActive(d.frame)) return;
  EnablePretreatButtons(dialog, ps);
  for (const BarSpec& b : d.table.bars) EnableBar(dialog, b, d.barsOn(ps));
}

void OpenDialog(const SeriesRunDialog& d, HWND dialog, ProgramState* ps) {
  // Fields are clamped before the frame opens and the controls show them.
  ClampTableFields(d.table, ps);
  if (d.clamp) d.clamp(ps);
  OpenDialogFrame(d.frame, &kSpec, dialog, ps);
  ShowControlTable(dialog, d.table, ps);
  ShowControlTable(dialog, kSwitches, ps);
  d.show(dialog, ps);
  EnableControls(d, dialog, ps);
}

void Next(const SeriesRunDialog& d, HWND dialog, ProgramState* ps) {
  if (DialogRunActive(d.frame)) return;
  // Typed numbers are read before the run begins, so the run uses them.
  ReadNumberFields(dialog, d.table, ps);
  BeginDialogRun(d.frame, d.keep, d.keepCount);
  WorkerStopFlag = 0;
  // A refused prepare, such as a cancelled chooser, ends the run state without running.
  if (!d.prepare(dialog, ps)) {
    EndDialogRun(d.frame);
    return;
  }
  ps->AviFrameIndex = 0;
  ps->RunStartTick = GetTickCount();
  const int ok = d.run(dialog, ps);
  SaveSettings(ps, kSectionFitImage, nullptr);
  // A cancel during the run restores the settings and ends the dialog now.
  if (EndDialogRun(d.frame)) return;
  if (d.ran) d.ran(dialog, ps);
  EnableControls(d, dialog, ps);
  // Without NotClose a finished run commits and closes the dialog.
  if (!ps->NotClose) {
    CommitDialogFrame(d.frame, nullptr, nullptr);
    return;
  }
  if (ok && !ps->AbortRequested) SetDlgItemTextA(dialog, IDC_SR_STATUS, "Fertig !");
}

void Cancel(const SeriesRunDialog& d, ProgramState* ps) {
  if (DialogRunActive(d.frame)) {
    // The run stops at its next frame (a held pause too); the dialog ends
    // once it returned.
    WorkerStopFlag = 1;
    ps->AbortRequested = 1;
  }
  CancelDialogFrame(d.frame);
}

bool Command(const SeriesRunDialog& d, HWND dialog, ProgramState* ps, int id) {
  switch (id) {
    case IDC_SR_NEXT: Next(d, dialog, ps); return true;
    case IDC_SR_CANCEL:
    case IDCANCEL: Cancel(d, ps); return true;
  }
  return d.command(dialog, ps, id) || HandlePretreatButton(dialog, id, ps);
}

}  // namespace

INT_PTR SeriesRunDialogProc(const SeriesRunDialog& d, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogFrame* frame = d.frame;
  switch (message) {
    case WM_INITDIALOG:
      // Without a state passed in lParam, the global program state is used.
      OpenDialog(d, dialog, lParam ? reinterpret_cast<ProgramState*>(lParam) : &gProgramState);
      return TRUE;
    case WM_HSCROLL:
      if (frame->open) HandleTableScroll(dialog, d.table, frame->ps, reinterpret_cast<HWND>(lParam), wParam);
      return TRUE;
    case WM_COMMAND: {
      if (!frame->open) return FALSE;
      ProgramState* ps = frame->ps;
      const int id = LOWORD(wParam);
      const bool changed = HandleTableCommand(dialog, d.table, ps, id, HIWORD(wParam)) != 0 ||
                           HandleTableCommand(dialog, kSwitches, ps, id, HIWORD(wParam)) != 0;
      const bool handled = Command(d, dialog, ps, id);
      // The command may have closed the dialog, so controls are refreshed only while it is still
      // open.
      if (frame->open) EnableControls(d, dialog, ps);
      return changed || handled;
    }
    case WM_DESTROY:
      DialogFrameDestroyed(frame);
      return FALSE;
  }
  return FALSE;
}
