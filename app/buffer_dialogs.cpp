/*
 * Runs the two buffer chooser dialogs over the shared gProgramState. Each dialog backs the state
 * up when it opens. Its radio buttons and check boxes then write SourceBuffer and TargetBuffer
 * directly. On closing, it either commits the state or restores the backup. The button ids for
 * buffers A to D are taken as consecutive, so buffer b maps to the A id plus b minus 1.
 */
#include "app/buffer_dialogs.h"

#include "shell/buffers/buffer_slots.h"
#include "shell/hotkey_titles.h"
#include "shell/menu_ids.h"
#include "shell/program_state.h"

namespace {

// A buffer number outside 1..kBufferCount, such as an unset active buffer, gives the fallback:
// ValidOr(0, 1) is 1.
int ValidOr(int buffer, int fallback) { return buffer >= 1 && buffer <= kBufferCount ? buffer : fallback; }

void CheckCopyButtons(HWND dialog) {
  const ProgramState* ps = &gProgramState;
  CheckRadioButton(dialog, IDC_COPY_TARGET_A, IDC_COPY_TARGET_D, IDC_COPY_TARGET_A - 1 + ps->TargetBuffer);
  // The sources are check boxes rather than a radio group, so each one is set by hand; a
  // SourceBuffer of 0 leaves all of them unchecked.
  for (int b = 1; b <= kBufferCount; ++b)
    CheckDlgButton(dialog, IDC_COPY_SOURCE_A - 1 + b, b == ps->SourceBuffer ? BST_CHECKED : BST_UNCHECKED);
}

void InitCopy(HWND dialog) {
  ProgramState* ps = &gProgramState;
  BackupProgramState(ps);
  int firstLoaded = 0;
  for (int b = 1; b <= kBufferCount; ++b) {
    if (IsSlotLoaded(b, ps)) {
      if (!firstLoaded) firstLoaded = b;
    } else {
      EnableWindow(GetDlgItem(dialog, IDC_COPY_SOURCE_A - 1 + b), FALSE);
    }
  }
  // This is 0 when no buffer holds a picture; then OK stays disabled and no source can be chosen.
  ps->SourceBuffer = firstLoaded;
  EnableWindow(GetDlgItem(dialog, IDC_COPY_OK), firstLoaded != 0);
  ps->TargetBuffer = ValidOr(ps->ActiveBuffer, 1);
  CheckCopyButtons(dialog);
}

void CheckDeleteButtons(HWND dialog) {
  CheckRadioButton(dialog, IDC_DELETE_TARGET_A, IDC_DELETE_TARGET_D,
                   IDC_DELETE_TARGET_A - 1 + gProgramState.TargetBuffer);
}

void Cancel(HWND dialog) {
  RestoreProgramState(&gProgramState);
  EndDialog(dialog, 0);
}

void Confirm(HWND dialog) {
  CommitProgramState(&gProgramState);
  EndDialog(dialog, 1);
}

}  // namespace

INT_PTR CALLBACK BufferCopyDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  ProgramState* ps = &gProgramState;
  switch (message) {
    case WM_INITDIALOG:
      RegisterHotKeyDialog(kHotKeyCopy, dialog);
      InitCopy(dialog);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id >= IDC_COPY_TARGET_A && id <= IDC_COPY_TARGET_D) {
        ps->TargetBuffer = id - IDC_COPY_TARGET_A + 1;
      } else if (id >= IDC_COPY_SOURCE_A && id <= IDC_COPY_SOURCE_D) {
        // Clicks on an empty buffer are ignored, so SourceBuffer only ever names a loaded one.
        if (IsSlotLoaded(id - IDC_COPY_SOURCE_A + 1, ps)) ps->SourceBuffer = id - IDC_COPY_SOURCE_A + 1;
      } else if (id == IDC_COPY_OK) {
        // Without a loaded source the dialog simply stays open.
        if (IsSlotLoaded(ps->SourceBuffer, ps)) Confirm(dialog);
        return TRUE;
      } else if (id == IDC_COPY_CANCEL || id == IDCANCEL) {
        Cancel(dialog);
        return TRUE;
      } else {
        return FALSE;
      }
      CheckCopyButtons(dialog);
      return TRUE;
    }
  }
  return FALSE;
}

INT_PTR CALLBACK BufferDeleteDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  ProgramState* ps = &gProgramState;
  switch (message) {
    case WM_INITDIALOG:
      RegisterHotKeyDialog(kHotKeyDelete, dialog);
      BackupProgramState(ps);
      ps->TargetBuffer = ValidOr(ps->ActiveBuffer, 1);
      CheckDeleteButtons(dialog);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id >= IDC_DELETE_TARGET_A && id <= IDC_DELETE_TARGET_D) {
        ps->TargetBuffer = id - IDC_DELETE_TARGET_A + 1;
        CheckDeleteButtons(dialog);
      } else if (id == IDC_DELETE_OK) {
        // The undo copy is kept before the commit, while the dialog's choice is already in the
        // state.
        SaveUndo(ps);
        Confirm(dialog);
      } else if (id == IDC_DELETE_CANCEL || id == IDCANCEL) {
        Cancel(dialog);
      } else {
        return FALSE;
      }
      return TRUE;
    }
  }
  return FALSE;
}
