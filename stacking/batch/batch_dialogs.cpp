/*
 * Runs the two batch dialogs of stacking: one Batch defines and runs new jobs, the other resumes a
 * paused batch from "batch.tmp". A job is defined from a chosen source, the set-up dialog's
 * settings and a target, with settings moved between ProgramState and the job by SettingsToJob and
 * JobToSettings. Run takes each job from inProgress on, applies its settings, stacks on one thread
 * or on several, and then puts back the settings held before the batch. Pause writes the remaining
 * jobs to the batch file and aborts the running job, Cancel aborts and closes, and a finished
 * batch may shut the machine down.
 */
#include "stacking/batch/batch_dialogs.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imageio/picture_formats.h"
#include "imageio/picture_open_dialog.h"
#include "imageio/recenter_formats.h"
#include "shell/choosers/file_choosers.h"
#include "shell/dialogkit/dialog_kit.h"
#include "shell/menu_ids.h"
#include "shell/message_box.h"
#include "shell/settings.h"
#include "shell/workers.h"
#include "stacking/batch/batch_ids.h"
#include "stacking/pattern/pattern_dialogs.h"
#include "stacking/recenter/recenter_naming.h"
#include "stacking/setup/classic_stack_dialog.h"
#include "stacking/setup/setup_pages.h"
#include "stacking/setup/stack_wizard_dialog.h"
#include "stacking/stack_setting_table.h"
#include "stacking/stack_settings.h"
#include "stacking/win32/run_stacking.h"
#include "stacking/win32/win_stack_host.h"

namespace {

// snprintf with "%s" cuts src to capacity - 1 characters and ends dst with a zero whenever
// capacity is above 0.
void CopyText(char* dst, const char* src, size_t capacity) { std::snprintf(dst, capacity, "%s", src); }

// --- the machine's shutdown

void ShutDownMachine(ProgramState* ps) {
  HANDLE token = nullptr;
  // ExitWindowsEx can shut down only once the shutdown privilege is enabled in the process token;
  // each failed step returns without shutting down.
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  const bool found = LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid) != 0;
  // AdjustTokenPrivileges can succeed without assigning the privilege, leaving
  // ERROR_NOT_ALL_ASSIGNED as last error, so the last error is checked as well.
  const bool adjusted =
      found && AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) && GetLastError() == ERROR_SUCCESS;
  CloseHandle(token);
  if (!adjusted) return;
  ps->QuitWithoutAsking = 1;
  ExitWindowsEx(EWX_SHUTDOWN | EWX_FORCE, 0);
}

// SetShutdownRequest replaces it; Run calls it after a completed batch when the shutdown box is
// ticked.
ShutdownRequest gShutdown = ShutDownMachine;

// --- one dialog's batch

struct Batch {
  explicit Batch(bool resumes) : resume(resumes) {}
  const bool resume;
  DialogFrame frame{};
  std::vector<BatchJobRecord> jobs;
  int32_t first = 0;          // first job of the last definition
  int32_t inProgress = 0;     // the job running, or where the next run starts
  bool shutdown = false;
  bool finished = false;
  bool paused = false;        // "&Pause" kept the rest in "batch.tmp"
};

// gBatch defines and runs new jobs; gResume runs only what ReadBatchFile gives, and its dialog
// refuses every defining command.
Batch gBatch(false);
Batch gResume(true);

constexpr DialogFrameSpec kSpec = {kHotKeyBatch, nullptr, 0, 0, 0, kFrameKeepsBuffers, nullptr, nullptr};
constexpr char kTooMany[] = "Mehr als 50 Einzeljobs geht nicht.";
constexpr char kOverwrites[] = "Das Ergebnis %s\nwürde ein Rohbild überschreiben !\nDieser Job wird nicht angelegt.";

// The path of "batch.tmp"; false, after saying so, when the program
// directory leaves no room for it.
bool BatchFile(char* path, size_t capacity, HWND dialog, const ProgramState* ps) {
  if (BatchFilePath(path, capacity, ps->ProgramDirectory)) return true;
  ShowMessageBoxF(dialog, kTitleError, MB_OK | MB_ICONSTOP, "Der Programmordner\n%s\nist zu lang für \"%s\" !",
                  ps->ProgramDirectory, kBatchFileName);
  return false;
}

void EnableResumeCommand(bool on) {
  if (const HMENU menu = GetMenu(ProgramFrame()))
    EnableMenuItem(menu, IDM_BATCH_RESUME, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

void AddLine(HWND dialog, const BatchJobRecord& job) {
  char line[2 * kBatchTextSize + 8];
  std::snprintf(line, sizeof line, "%s -> %s", job.source, job.target);
  SendDlgItemMessageA(dialog, IDC_BATCH_LIST, LB_ADDSTRING, 0, LPARAM(line));
}

void ShowList(HWND dialog, const Batch& b) {
  SendDlgItemMessageA(dialog, IDC_BATCH_LIST, LB_RESETCONTENT, 0, 0);
  // Only jobs from inProgress on are listed, so the list's first line is the job that runs next.
  for (size_t i = size_t(b.inProgress); i < b.jobs.size(); ++i) AddLine(dialog, b.jobs[i]);
}

void ShowStepTexts(HWND dialog, const ProgramState* ps) {
  for (int i = 0; i < kStepTextCount; ++i) SetDlgItemTextA(dialog, IDC_BATCH_STEP1 + i, ps->StepTexts[i]);
}

// The six lines of a job as the step-by-step dialog would show them.
void BuildJobStepTexts(ProgramState* ps) {
  for (int step = 1; step <= kStepTextCount; ++step) BuildStepText(step, ps);
  // StepTexts is indexed from 0, so steps 2, 4 and 5 are places 1, 3 and 4; each is replaced when
  // its option is not 1.
  if (ps->Preprocess != 1) CopyText(ps->StepTexts[1], "2. Keine Verarbeitung vor der Überlagerung", 256);
  if (ps->Superres != 1) CopyText(ps->StepTexts[3], "4. Überlagerung auf ein Pixel genau", 256);
  if (ps->Qualitycheck != 1) CopyText(ps->StepTexts[4], "5. Alle Bilder werden überlagert", 256);
}

const char* FormatExtension(const ProgramState* ps) { return RecenterFormatExtension(ValidRecenterFormat(ps->RecenterFormat)); }

// The source with its last four characters replaced by the extension.
void ProposeTarget(char* target, size_t capacity, const char* source, const char* extension) {
  const size_t n = std::strlen(source);
  // Example: "C:\a\m.avi" with ".tif" gives "C:\a\m.tif"; a source of four characters or fewer
  // gives the extension alone.
  std::snprintf(target, capacity, "%.*s%s", int(n > 4 ? n - 4 : 0), source, extension);
}

bool Refused(HWND dialog, const BatchJobRecord& job) {
  if (!OverwritesSeriesInput(job.target, job.source, job.Addpicsource)) return false;
  ShowMessageBoxF(dialog, kTitleNote, MB_OK | MB_ICONEXCLAMATION, kOverwrites, job.target);
  return true;
}

// The set-up dialog of a definition, then the pattern of methods 3 and 4.
bool DefineSettings(HWND dialog, ProgramState* ps, bool severalSeries) {
  ps->OpenedFromSetup = 1;
  // Both flags hold only while the set-up dialog is open and are cleared whatever it returns.
  ps->DefiningBatchJob = severalSeries ? 1 : 0;
  const INT_PTR r = DialogBoxParamA(GetModuleHandleA(nullptr), ps->Classicmode ? "ueberlagermethode2" : "ueberlagermethode3",
                                    dialog, ps->Classicmode ? ClassicStackDlgProc : StackWizardDlgProc, LPARAM(ps));
  ps->OpenedFromSetup = 0;
  ps->DefiningBatchJob = 0;
  if (r != 1) return false;
  // Only the two pattern methods need the pattern dialog, and only its answer 1 completes the
  // definition.
  if (ps->FitMethod != kFitPatternFull && ps->FitMethod != kFitPatternNear) return true;
  return OpenPatternFamilyDialog(dialog, ps->FitMethod, kSizesByLines, ps->ScreenHeight) == 1;
}

void DefineSingleJob(HWND dialog, Batch* b, ProgramState* ps) {
  // kMaxBatchJobs caps the whole list, not one definition.
  if (b->jobs.size() >= size_t(kMaxBatchJobs)) {
    ShowMessageBox(dialog, kTooMany, kTitleNote, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  FileChoice& f = gFileChoice;
  f.Path[0] = '\0';
  if (ShowPictureOpenDialog(f.Path, f.Name, f.Directory, f.Extension, &f.Drive, ps->CurrentPath, kPictureOpenFilter,
                            "Erstes Bild bzw. AVI bestimmen ...", dialog) != 1)
    return;
  BatchJobRecord job;
  CopyText(job.source, f.Path, sizeof job.source);
  // The set-up dialog shows the source as chosen.
  ps->Addpicsource = JobSourceKind(job.source, ps->Addpicsource);
  if (!DefineSettings(dialog, ps, false)) return;
  ProposeTarget(f.Path, sizeof f.Path, job.source, FormatExtension(ps));
  if (ShowSaveFileDialog(f.Path, f.Name, f.Directory, f.Extension, &f.Drive, ps->CurrentPath, kPictureSaveFilter,
                         "Resultat abspeichern unter ..", dialog) != 1)
    return;
  CopyText(job.target, f.Path, sizeof job.target);
  SettingsToJob(&job, ps);
  // SettingsToJob has copied ps->Addpicsource into the job, so the kind is derived from the source
  // again with that value passed in.
  job.Addpicsource = JobSourceKind(job.source, job.Addpicsource);
  if (Refused(dialog, job)) return;
  SetDlgItemTextA(dialog, IDC_BATCH_TARGET, job.target);
  b->first = int32_t(b->jobs.size());
  b->jobs.push_back(job);
  AddLine(dialog, job);
}

void DefineSeveralJobs(HWND dialog, Batch* b, ProgramState* ps) {
  std::vector<char> list(65536, '\0');
  char directory[kChoiceTextSize] = "";
  char drive = 0;
  if (ShowMultiOpenDialog(list.data(), directory, &drive, ps->CurrentPath, kPictureOpenFilter,
                          "AVIs oder Bildserien auswählen", 0, ProgramFrame()) != 1)
    return;
  // One file: its full path; several: the directory, then each name.
  std::vector<std::string> names;
  // The buffer is read as zero-ended strings up to an empty one or the buffer's end.
  for (const char* p = list.data(); *p && p < list.data() + list.size(); p += std::strlen(p) + 1) names.push_back(p);
  std::string dir;
  // Example: a single "D:\s\a.avi" splits into dir "D:\s" and name "a.avi".
  if (names.size() == 1) {
    const size_t cut = names[0].find_last_of("\\/");
    dir = cut == std::string::npos ? "" : names[0].substr(0, cut);
    names[0] = cut == std::string::npos ? names[0] : names[0].substr(cut + 1);
  } else if (!names.empty()) {
    dir = names.front();
    names.erase(names.begin());
  }
  while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  // By now trailing separators are gone, so a root such as "C:\" is kept as "C:", and each joined
  // source adds one separator back.
  CopyText(ps->CurrentPath, dir.c_str(), sizeof ps->CurrentPath);
  const LRESULT format = SendDlgItemMessageA(dialog, IDC_BATCH_FORMAT, CB_GETCURSEL, 0, 0);
  // The format chosen in the dialog decides each proposed target's extension.
  ps->RecenterFormat = ValidRecenterFormat(int32_t(format));
  const size_t before = b->jobs.size();
  for (const std::string& name : names) {
    if (b->jobs.size() >= size_t(kMaxBatchJobs)) {
      // The jobs added so far still get their settings below.
      ShowMessageBox(dialog, kTooMany, kTitleNote, MB_OK | MB_ICONEXCLAMATION);
      break;
    }
    BatchJobRecord job;
    std::snprintf(job.source, sizeof job.source, "%s\\%s", dir.c_str(), name.c_str());
    ProposeTarget(job.target, sizeof job.target, job.source, FormatExtension(ps));
    job.Addpicsource = JobSourceKind(job.source, ps->Addpicsource);
    // A refused file is left out and the remaining names still follow.
    if (Refused(dialog, job)) continue;
    b->jobs.push_back(job);
    AddLine(dialog, job);
  }
  // No job added: no settings are asked for.
  if (b->jobs.size() == before) return;
  if (!DefineSettings(dialog, ps, true)) {
    // Cancelled settings drop every job of this definition and the list is drawn again.
    b->jobs.resize(before);
    ShowList(dialog, *b);
    return;
  }
  BatchJobRecord settings;
  SettingsToJob(&settings, ps);
  // Each new job gets the shared settings, keeping only its own source, target and kind of source.
  for (size_t i = before; i < b->jobs.size(); ++i) {
    BatchJobRecord& job = b->jobs[i];
    std::memcpy(settings.source, job.source, sizeof job.source);
    std::memcpy(settings.target, job.target, sizeof job.target);
    const int32_t kind = JobSourceKind(job.source, settings.Addpicsource);
    job = settings;
    job.Addpicsource = kind;
  }
  b->first = int32_t(before);
}

// 1 when the job's result was written, 0 when the run failed or the job was
// refused (both say why in a box).
int RunJob(HWND dialog, BatchJobRecord* job, ProgramState* ps) {
  JobToSettings(*job, ps);
  if (ps->FitMethod == kFitPatternFull || ps->FitMethod == kFitPatternNear) {
    // The run tells when the template could not be cut.
    const size_t n = std::strlen(ps->PatternFile);
    PreparePatternTemplate(0, ps->PatternFile, ps->PatternFile + (n > 4 ? n - 4 : 0), ps);
  }
  SetDlgItemTextA(dialog, IDC_BATCH_TARGET, job->target);
  BuildJobStepTexts(ps);
  ShowStepTexts(dialog, ps);
  // A job is checked again when it runs: the series may have grown.
  if (Refused(dialog, *job)) return 0;
  char source[kPathSize];
  CopyText(source, job->source, sizeof source);
  ps->AviFrameIndex = 0;
  // A WorkerLimit of 1 runs the single-threaded stacking, any other value the threaded one.
  return ps->WorkerLimit == 1 ? RunStackingSingle(dialog, source, job->target, ps, 1)
                              : RunStackingThreaded(dialog, source, job->target, ps, 1);
}

// The end of a batch in the status line: how many jobs failed, when any did.
void ShowBatchEnd(HWND dialog, size_t failed, size_t jobs) {
  if (!failed) {
    SetDlgItemTextA(dialog, IDC_BATCH_STATUS, "Batch fertig abgearbeitet !");
    return;
  }
  char text[128];
  // Example: 2 failures among 7 started jobs show "2 von 7".
  std::snprintf(text, sizeof text, "Batch abgearbeitet, %ld von %ld Jobs fehlgeschlagen !", long(failed), long(jobs));
  SetDlgItemTextA(dialog, IDC_BATCH_STATUS, text);
}

// A paused batch closes its dialog; the user learns first where it goes on.
void EndPaused(HWND dialog, Batch* b) {
  ShowMessageBox(dialog, "Der Batch ist angehalten.\n\"Batch wiederaufnehmen\" im Menü \"Bildüberlagern\" setzt ihn fort.",
                 kTitleNote, MB_OK | MB_ICONINFORMATION);
  EndDialogFrame(&b->frame, 1);
}

void Run(HWND dialog, Batch* b) {
  DialogFrame* frame = &b->frame;
  ProgramState* ps = frame->ps;
  // A run already under way, or no job left from inProgress, makes the call do nothing.
  if (DialogRunActive(frame) || b->inProgress >= int32_t(b->jobs.size())) return;
  const int keep[] = {IDC_BATCH_CANCEL, IDC_BATCH_PAUSE};
  BeginDialogRun(frame, keep, 2);
  b->finished = false;
  ps->SafeSort = 0;
  // Pause and Cancel set the flag to stop a running job, so it is cleared before the first one.
  WorkerStopFlag = 0;
  ps->RunStartTick = GetTickCount();
  // Each job's JobToSettings replaces the program's settings, so those before the batch are kept
  // here and put back after the loop.
  BatchJobRecord before;
  SettingsToJob(&before, ps);
  // Counted now for the status line, since a resumed batch starts at inProgress.
  const size_t started = b->jobs.size() - size_t(b->inProgress);
  std::vector<BatchJobRecord> failed;
  // Nothing starts after "&Abbruch" or "&Pause".
  while (b->inProgress < int32_t(b->jobs.size()) && !ps->AbortRequested) {
    BatchJobRecord& job = b->jobs[size_t(b->inProgress)];
    const int ok = RunJob(dialog, &job, ps);
    // An aborted job is neither counted as failed nor removed: inProgress stays on it, so the
    // paused batch's file and any later run start with it again.
    if (ps->AbortRequested) break;
    if (!ok) failed.push_back(job);
    SendDlgItemMessageA(dialog, IDC_BATCH_LIST, LB_DELETESTRING, 0, 0);
    ++b->inProgress;
  }
  const bool completed = !ps->AbortRequested;
  JobToSettings(before, ps);
  // The settings saved are the restored ones, not the last job's.
  SaveSettings(ps, kSectionFitImage, nullptr);
  ps->PauseRequested = 0;
  // A cancel during the batch restores the settings and ends the dialog now.
  if (EndDialogRun(frame)) return;
  // A pause ends the dialog after its message; an abort without a pause leaves the list as it
  // stands.
  if (b->paused) return EndPaused(dialog, b);
  if (!completed) return;
  b->finished = true;
  if (!b->resume) {
    // The failed jobs stay in the list, to be mended and run again.
    b->jobs = failed;
    b->inProgress = b->first = 0;
  }
  // The failed jobs are listed again, as the loop deleted their lines.
  for (const BatchJobRecord& job : failed) AddLine(dialog, job);
  ShowBatchEnd(dialog, failed.size(), started);
  SetDlgItemTextA(dialog, IDC_BATCH_CANCEL, "&Beenden");
  SetDlgItemTextA(dialog, IDC_BATCH_PAUSE, "&Pause");
  // A finished resumed batch deletes its batch file and greys the resume command.
  if (b->resume) {
    char path[kPathSize + 32];
    if (BatchFile(path, sizeof path, dialog, ps)) std::remove(path);
    EnableResumeCommand(false);
  }
  if (b->shutdown) gShutdown(ps);
}

// The batch dialog's "&Pause": the rest of the batch goes to "batch.tmp" and
// the dialog ends once the running job has stopped.
void Pause(HWND dialog, Batch* b) {
  ProgramState* ps = b->frame.ps;
  // In the resume dialog the button only toggles PauseRequested, which the walk host's Poll holds
  // on, and the button's text.
  if (b->resume) {
    if (!DialogRunActive(&b->frame) || b->finished) return;
    ps->PauseRequested = ps->PauseRequested ? 0 : 1;
    SetDlgItemTextA(dialog, IDC_BATCH_PAUSE, ps->PauseRequested ? "&Weitermachen" : "&Pause");
    return;
  }
  if (ps->AbortRequested || b->finished) return;
  char path[kPathSize + 32];
  if (!BatchFile(path, sizeof path, dialog, ps)) return;
  // Before a run the whole list is written with index 0; during one, the running job is the first
  // to resume.
  const int32_t index = DialogRunActive(&b->frame) ? b->inProgress : 0;
  if (!WriteBatchFile(path, int32_t(b->jobs.size()), index, b->jobs.data())) {
    ShowMessageBoxF(dialog, kTitleError, MB_OK | MB_ICONSTOP, "%s\nkann nicht geschrieben werden !", path);
    return;
  }
  EnableResumeCommand(true);
  b->paused = true;
  // Without a run the dialog ends at once; during one, the abort flags stop the running job and
  // Run ends the dialog as paused.
  if (!DialogRunActive(&b->frame)) return EndPaused(dialog, b);
  WorkerStopFlag = 1;
  ps->AbortRequested = 1;
}

void Cancel(Batch* b) {
  // Only a running batch is aborted; the frame is cancelled either way.
  if (DialogRunActive(&b->frame)) {
    WorkerStopFlag = 1;
    b->frame.ps->AbortRequested = 1;
  }
  CancelDialogFrame(&b->frame);
}

void Open(HWND dialog, Batch* b, ProgramState* ps) {
  OpenDialogFrame(&b->frame, &kSpec, dialog, ps);
  b->jobs.clear();
  b->first = b->inProgress = 0;
  b->shutdown = b->finished = b->paused = false;
  // Every shared run flag is cleared, so no abort or pause of an earlier run carries into this
  // dialog.
  for (auto& text : ps->StepTexts) text[0] = '\0';
  ps->PauseRequested = 0;
  ps->AbortRequested = 0;
  WorkerStopFlag = 0;
  SetDlgItemTextA(dialog, IDC_BATCH_PAUSE, "&Pause");
  // The new-jobs dialog sets up the classic choice and the format list; the resume dialog reads
  // the batch file instead.
  if (!b->resume) {
    ps->Classicmode = ps->Classicbatch;
    CheckDlgButton(dialog, IDC_BATCH_CLASSIC, ps->Classicbatch ? BST_CHECKED : BST_UNCHECKED);
    const HWND formats = GetDlgItem(dialog, IDC_BATCH_FORMAT);
    for (const RecenterFormatEntry& f : kRecenterFormats) SendMessageA(formats, CB_ADDSTRING, 0, LPARAM(f.listText));
    SendMessageA(formats, CB_SETCURSEL, WPARAM(ValidRecenterFormat(ps->RecenterFormat)), 0);
    return;
  }
  char path[kPathSize + 32];
  if (!BatchFile(path, sizeof path, dialog, ps)) {
    CancelDialogFrame(&b->frame);
    return;
  }
  // Any status but kOk closes the dialog; only kBroken shows a box first.
  const BatchFileStatus status = ReadBatchFile(path, &b->jobs, &b->inProgress);
  if (status != BatchFileStatus::kOk) {
    if (status == BatchFileStatus::kBroken)
      ShowMessageBoxF(dialog, kTitleError, MB_OK | MB_ICONSTOP,
                      "%s\nist beschädigt: der Batch kann nicht fortgesetzt werden !", path);
    CancelDialogFrame(&b->frame);
    return;
  }
  ShowList(dialog, *b);
}

bool Command(HWND dialog, Batch* b, int id) {
  ProgramState* ps = b->frame.ps;
  // These four commands work in both dialogs and during a run.
  switch (id) {
    case IDC_BATCH_RUN: Run(dialog, b); return true;
    case IDC_BATCH_PAUSE: Pause(dialog, b); return true;
    case IDC_BATCH_CANCEL:
    case IDCANCEL: Cancel(b); return true;
    case IDC_BATCH_SHUTDOWN:
      b->shutdown = !b->shutdown;
      CheckDlgButton(dialog, IDC_BATCH_SHUTDOWN, b->shutdown ? BST_CHECKED : BST_UNCHECKED);
      return true;
  }
  // Defining, clearing and the classic switch are refused in the resume dialog and while a run
  // lasts.
  if (b->resume || DialogRunActive(&b->frame)) return false;
  switch (id) {
    case IDC_BATCH_SINGLE: DefineSingleJob(dialog, b, ps); return true;
    case IDC_BATCH_MULTI: DefineSeveralJobs(dialog, b, ps); return true;
    case IDC_BATCH_CLEAR:
      b->jobs.clear();
      b->first = b->inProgress = 0;
      b->finished = false;
      SendDlgItemMessageA(dialog, IDC_BATCH_LIST, LB_RESETCONTENT, 0, 0);
      return true;
    case IDC_BATCH_CLASSIC:
      // Classicbatch is the kept choice; Classicmode picks which set-up dialog DefineSettings
      // opens.
      ps->Classicbatch = ps->Classicbatch ? 0 : 1;
      ps->Classicmode = ps->Classicbatch;
      CheckDlgButton(dialog, IDC_BATCH_CLASSIC, ps->Classicbatch ? BST_CHECKED : BST_UNCHECKED);
      return true;
  }
  return false;
}

INT_PTR Procedure(Batch* b, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // A dialog opened without a parameter uses the global program state.
      Open(dialog, b, lParam ? reinterpret_cast<ProgramState*>(lParam) : &gProgramState);
      return TRUE;
    case WM_COMMAND:
      // Without an open frame no command is handled.
      if (!b->frame.open) return FALSE;
      return Command(dialog, b, LOWORD(wParam));
    case WM_DESTROY:
      DialogFrameDestroyed(&b->frame);
      return FALSE;
  }
  return FALSE;
}

}  // namespace

// Each entry of STACK_SETTINGS names a ProgramState field and its job field; these two macros copy
// it one way or the other.
#define TO_JOB(field, job, ...) CopySetting(&j->job, ps->field);
#define FROM_JOB(field, job, ...) CopySetting(&ps->field, j.job);

void SettingsToJob(BatchJobRecord* j, const ProgramState* ps) {
  STACK_SETTINGS(STACK_SETTING_SKIPPED, TO_JOB, TO_JOB)
}

void JobToSettings(const BatchJobRecord& j, ProgramState* ps) {
  STACK_SETTINGS(STACK_SETTING_SKIPPED, FROM_JOB, FROM_JOB)
}

#undef TO_JOB
#undef FROM_JOB

// A null request puts back the machine's own shutdown.
void SetShutdownRequest(ShutdownRequest request) { gShutdown = request ? request : ShutDownMachine; }

// The two dialog procedures differ only in the Batch they drive.
INT_PTR CALLBACK BatchProcessDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return Procedure(&gBatch, dialog, message, wParam, lParam);
}

INT_PTR CALLBACK BatchResumeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return Procedure(&gResume, dialog, message, wParam, lParam);
}
