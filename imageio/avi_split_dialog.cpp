/*
 * Dialog in which the user picks a video, a target directory and a picture format, then splits the
 * video into pictures. Its choices live in one global SplitChoice, which is reset on every
 * WM_INITDIALOG. Start runs an AviSplitPass through WalkSource on a SerialExecutor, with a host
 * that shows each name in the status line; the walk returns only when it ends. Program state's
 * AbortRequested is 1 while no split runs and 0 during a run. The running flag makes the command
 * handlers ignore choices, and makes Cancel only request an abort, while a walk is in progress.
 */
#include "avi_split_dialog.h"

#include <cstdio>

#include "avi_split.h"
#include "picture_dialog_ids.h"
#include "recenter_formats.h"
#include "shell/choosers/file_choosers.h"
#include "shell/desktop.h"
#include "shell/hotkey_titles.h"
#include "shell/program_state.h"
#include "shell/walk/win_walk_host.h"

namespace {

// One split dialog at a time; what it has chosen so far.
struct SplitChoice {
  // Both paths are copied with lstrcpynA, which cuts them to kPathSize including the terminator.
  char video[kPathSize];
  char target[kPathSize];
  // OK is enabled only when both of these are true and no split is running.
  bool haveVideo;
  bool haveTarget;
  // Set only for the span of Start's walk.
  bool running;
};
SplitChoice gChoice;

void EnableControls(HWND dialog) {
  const bool idle = !gChoice.running;
  // While a split runs nothing that could change it may be touched.
  EnableWindow(GetDlgItem(dialog, IDC_AVI_CHOOSE), idle);
  EnableWindow(GetDlgItem(dialog, IDC_AVI_TARGET), idle);
  EnableWindow(GetDlgItem(dialog, IDC_AVI_FORMAT), idle);
  EnableWindow(GetDlgItem(dialog, IDC_AVI_OK), idle && gChoice.haveVideo && gChoice.haveTarget);
}

void Init(HWND dialog) {
  // Clears the choices left by an earlier dialog.
  gChoice = SplitChoice{};
  ProgramState* ps = &gProgramState;
  if (const HWND owner = GetWindow(dialog, GW_OWNER)) CentreWindow(owner, dialog);
  SetDlgItemTextA(dialog, IDC_AVI_STATUS, "~");
  // The walk clears this flag when it starts; while it stays 1, a split counts as not running.
  ps->AbortRequested = 1;   // no split running
  RegisterHotKeyDialog(kHotKeyAvi, dialog);
  const HWND list = GetDlgItem(dialog, IDC_AVI_FORMAT);
  for (const RecenterFormatEntry& f : kRecenterFormats)
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.listText));
  // The stored format is passed through ValidRecenterFormat before it selects a list entry.
  SendMessageA(list, CB_SETCURSEL, WPARAM(ValidRecenterFormat(ps->RecenterFormat)), 0);
  EnableControls(dialog);
}

void ChooseVideo(HWND dialog) {
  FileChoice& f = gFileChoice;
  // The path is cleared before the dialog fills it.
  f.Path[0] = 0;
  if (!ShowOpenFileDialog(f.Path, f.Name, f.Directory, f.Extension, &f.Drive, gProgramState.CurrentPath,
                          "AVI Videos\0*.AVI\0Alle Dateien\0*.*\0", "AVI-Datei bestimmen ...", dialog))
    return;
  lstrcpynA(gChoice.video, f.Path, sizeof gChoice.video);
  gChoice.haveVideo = true;
  SetDlgItemTextA(dialog, IDC_AVI_NAME, gChoice.video);
  EnableControls(dialog);
}

void ChooseTarget(HWND dialog) {
  FileChoice& f = gFileChoice;
  if (!ShowDirectoryDialog(f.Directory, &f.Drive, gProgramState.CurrentPath,
                           "Windows BMP\0*.BMP\0Alle Dateien\0*.*\0", "Ziel bestimmen ...", 0, dialog))
    return;
  // The target handed to NameStart counts as a directory only if it ends in a separator.
  lstrcpynA(gChoice.target, f.Directory, sizeof gChoice.target);
  gChoice.haveTarget = true;
  SetDlgItemTextA(dialog, IDC_AVI_TARGET_NAME, gChoice.target);
  EnableControls(dialog);
}

void Start(HWND dialog) {
  ProgramState* ps = &gProgramState;
  // The selection is passed through ValidRecenterFormat before it is stored and used for the
  // extension.
  const LRESULT selected = SendDlgItemMessageA(dialog, IDC_AVI_FORMAT, CB_GETCURSEL, 0, 0);
  ps->RecenterFormat = ValidRecenterFormat(int32_t(selected));
  // The pass holds pointers into gChoice, which stay valid for the whole walk because the walk
  // runs within this call.
  AviSplitPass pass(gChoice.video, gChoice.target, RecenterFormatExtension(ps->RecenterFormat));
  // Each picture's name in the status line; "Abbruch" stops before the next frame.
  WinWalkHost host(ps, dialog, IDC_AVI_STATUS, 0);
  SerialExecutor serial;
  // The abort flag is cleared and running is set before the walk, so Cancel during the walk only
  // requests an abort.
  ps->AbortRequested = 0;
  gChoice.running = true;
  EnableControls(dialog);
  const WalkResult end = WalkSource(&serial, &pass, &host);
  gChoice.running = false;
  ps->AbortRequested = 1;
  // Only a video that failed to open keeps the dialog, which then asks for a new video; every
  // other end closes it with 1.
  if (end == WalkResult::kNotOpened) {
    // The dialog stays for another video.
    gChoice.haveVideo = false;
    EnableControls(dialog);
    return;
  }
  EndDialog(dialog, 1);
}

void Cancel(HWND dialog) {
  // A running split ends the dialog itself once it has stopped.
  if (!gChoice.running) EndDialog(dialog, 0);
  // The flag is set in both cases; during a run it is what stops the walk.
  gProgramState.AbortRequested = 1;
}

}  // namespace

// Commands return TRUE once handled; unknown commands and other messages return FALSE. Each
// handler checks running again before acting.
INT_PTR CALLBACK AviToPicturesDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      Init(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_AVI_CHOOSE:
          if (!gChoice.running) ChooseVideo(dialog);
          return TRUE;
        case IDC_AVI_TARGET:
          if (!gChoice.running) ChooseTarget(dialog);
          return TRUE;
        case IDC_AVI_OK:
          if (!gChoice.running && gChoice.haveVideo && gChoice.haveTarget) Start(dialog);
          return TRUE;
        case IDC_AVI_CANCEL:
        case IDCANCEL:
          Cancel(dialog);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}
