/*
 * Re-stacking page on the shared series-run dialog: it shows the series recorded by the last full
 * run, runs the stacking again single- or multi-threaded, and turns the close button into a pause
 * switch while a run is going.
 */
#include "stacking/recenter/restack_dialog.h"

#include "shell/buffers/buffer_slots.h"
#include "shell/dialogkit/dialog_kit.h"
#include "shell/program_files.h"
#include "stacking/recenter/series_run_dialog.h"
#include "stacking/recenter/series_run_ids.h"
#include "stacking/run/record_file.h"
#include "stacking/setup/setting_bars.h"
#include "stacking/stack_settings.h"
#include "stacking/win32/run_stacking.h"

namespace {

constexpr BarSpec kQualityBars[] = {
    UsageRateBar(IDC_SR_RATE, IDC_SR_RATE_TEXT),
    CheckAreaBar(IDC_SR_AREA, IDC_SR_AREA_TEXT),
    CheckMixBar(IDC_SR_MIX, IDC_SR_MIX_TEXT),
};
constexpr RadioSpec kRadios[] = {{IDC_SR_MEAN, 3, 0, STACK_FIELD(Imagetype)}};
constexpr CheckSpec kOwnChecks[] = {{IDC_SR_NOT_CLOSE, STACK_FIELD(NotClose), false}};
constexpr ControlTable kTable = {kQualityBars, kRadios, kOwnChecks, {}};

DialogFrame gFrame;
BOOL RestackDone = FALSE;   // a run has finished since the dialog opened

// The quality bars serve the automatic quality sort only.
bool BarsOn(const ProgramState* ps) { return ps->CheckMethod == kCheckAutomatic; }

// The series name the last full run recorded, when a re-stack can read its
// records.
void ShowRecordedSeries(HWND dialog, const ProgramState* ps) {
  char path[kPathSize + 32];
  // Any failure to name or read the record file leaves the series field as it is; only the head's
  // name is used, so the records are freed at once.
  if (!WorkFilePath(path, sizeof path, ps->ProgramDirectory, kRecordFileName)) return;
  RecordFileHead head;
  FrameRecord* records = nullptr;
  if (ReadRecordFile(path, &head, &records) != RecordFileStatus::kOk) return;
  FreeMem(&records);
  SetDlgItemTextA(dialog, IDC_SR_SERIES, head.seriesName);
}

void Show(HWND dialog, ProgramState* ps) {
  RestackDone = FALSE;
  ps->PauseRequested = 0;
  SetDlgItemTextA(dialog, IDC_SR_CLOSE, "&Pause");
  const char* target = GetSlotName(ps->TargetBuffer);
  SetDlgItemTextA(dialog, IDC_SR_TARGET, target ? target : "");
  ShowRecordedSeries(dialog, ps);
}

bool Prepare(HWND dialog, ProgramState* ps) {
  SetDlgItemTextA(dialog, IDC_SR_CLOSE, "&Pause");
  ps->PauseRequested = 0;
  return true;
}

int Run(HWND dialog, ProgramState* ps) {
  // WorkerLimit 1 picks the single-thread run, any other value the threaded one.
  const int ok = ps->WorkerLimit == 1 ? RunStackingSingle(dialog, ps->SeriesPath, nullptr, ps, 0)
                                      : RunStackingThreaded(dialog, ps->SeriesPath, nullptr, ps, 0);
  // Cleared so a pause still held at the end does not carry into the next run.
  ps->PauseRequested = 0;
  return ok;
}

void Ran(HWND dialog, ProgramState* ps) {
  SetDlgItemTextA(dialog, IDC_SR_CLOSE, "&Beenden");
  RestackDone = TRUE;
  SetDlgItemTextA(dialog, IDC_SR_SERIES, ps->SeriesPath);
}

void PauseOrClose(HWND dialog, ProgramState* ps) {
  // Outside a run the button closes the dialog only after a run has finished since it opened;
  // before that it does nothing.
  if (!DialogRunActive(&gFrame)) {
    if (RestackDone) CommitDialogFrame(&gFrame, nullptr, nullptr);
    return;
  }
  // During a run each press toggles the pause and switches the label between pause and continue.
  ps->PauseRequested = ps->PauseRequested ? 0 : 1;
  SetDlgItemTextA(dialog, IDC_SR_CLOSE, ps->PauseRequested ? "&Weitermachen" : "&Pause");
}

bool Command(HWND dialog, ProgramState* ps, int id) {
  if (id != IDC_SR_CLOSE) return false;
  PauseOrClose(dialog, ps);
  return true;
}

// Cancel and the pause button are the two controls handed as kept to BeginDialogRun.
constexpr int kKeep[] = {IDC_SR_CANCEL, IDC_SR_CLOSE};
constexpr SeriesRunDialog kDialog = {&gFrame, kTable, kKeep, 2, BarsOn, nullptr, Show, Prepare, Run, Ran, Command};

}  // namespace

INT_PTR CALLBACK RestackDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return SeriesRunDialogProc(kDialog, dialog, message, wParam, lParam);
}
