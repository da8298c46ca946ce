/*
 * Gives modal dialogs one life cycle over the program state. OpenDialogFrame backs up the state,
 * attaches the frame to the window as a property, checks the source buffer and may end the dialog
 * or disable its confirm button. Every way out goes through Finish, which frees what the dialog
 * registered and then commits or restores the state. CommitDialogFrame runs the dialog's apply
 * step between BeginDialogRun and EndDialogRun, which disable the dialog's enabled controls and
 * count nested runs; a cancel during a run is held until the outermost run ends.
 */
#include "dialog_frame.h"

#include <cstdio>

#include "preview_pane.h"
#include "shell/buffers/buffer_slots.h"
#include "shell/desktop.h"
#include "shell/message_box.h"
#include "shell/settings.h"
#include "shown_controls.h"
#include "tab_host.h"

namespace {

// Window property holding the frame pointer; DialogFrameOf looks it up.
constexpr char kFrameProperty[] = "TyvornDialogFrame";

bool ValidBuffer(int b) { return b >= 1 && b <= kBufferCount; }

void CheckTarget(DialogFrame* f) {
  const int first = f->spec->targetRadioA;
  if (!first || !ValidBuffer(f->ps->TargetBuffer)) return;
  // The target radios are kBufferCount consecutive ids: with targetRadioA 100 and buffer 3, id 102
  // is checked.
  CheckRadioButton(f->dialog, first, first + kBufferCount - 1, first + f->ps->TargetBuffer - 1);
}

void SetTitle(DialogFrame* f) {
  if (!f->spec->titleFormat) return;
  char title[256];
  const char* name = GetSlotName(f->ps->SourceBuffer);
  std::snprintf(title, sizeof title, f->spec->titleFormat, name ? name : "");
  SetWindowTextA(f->dialog, title);
}

FrameSource CheckSource(DialogFrame* f) {
  const ProgramState* ps = f->ps;
  const unsigned flags = f->spec->flags;
  const int source = ps->SourceBuffer;
  // An empty slot is reported first; a colour requirement then also refuses a loaded picture whose
  // header is not RGB.
  if ((flags & (kFrameNeedsPicture | kFrameNeedsColour)) && !IsSlotLoaded(source, ps)) {
    const char* name = GetSlotName(source);
    ShowMessageBoxF(f->dialog, kTitleError, MB_OK | MB_ICONSTOP, f->spec->emptyText ? f->spec->emptyText : "Der %s ist leer !",
                    name ? name : "");
    return FrameSource::kEmpty;
  }
  if (flags & kFrameNeedsColour) {
    ImageHeader h;
    if (!GetSlotHeader(&h, source, ps) || h.colourType != kColourRgb) {
      const char* name = GetSlotName(source);
      ShowMessageBoxF(f->dialog, kTitleError, MB_OK | MB_ICONSTOP,
                      f->spec->notColourText ? f->spec->notColourText : "Das Bild ist kein Farbbild !", name ? name : "");
      return FrameSource::kNotColour;
    }
  }
  return FrameSource::kOk;
}

void FreeOwned(DialogFrame* f) {
  for (int i = 0; i < f->blockCount; ++i)
    if (f->blocks[i]) FreeMem(f->blocks[i]);
  for (int i = 0; i < f->gdiCount; ++i) {
    HGDIOBJ* h = f->gdi[i];
    if (h && *h) {
      // The field is nulled so the handle the dialog keeps cannot be deleted twice.
      DeleteObject(*h);
      *h = nullptr;
    }
  }
  for (int i = 0; i < f->cleanupCount; ++i) f->cleanups[i](f->cleanupContexts[i]);
  f->cleanupCount = 0;
}

// The one way out. A dialog already being destroyed is not ended again.
void Finish(DialogFrame* f, bool commit, INT_PTR result, bool end = true) {
  // The open flag lets Finish run once, whichever of commit, cancel, end or destroy comes first.
  if (!f->open) return;
  f->open = false;
  f->cancelHeld = false;
  FreeOwned(f);
  if (commit)
    CommitProgramState(f->ps);
  else
    RestoreProgramState(f->ps);
  RemovePropA(f->dialog, kFrameProperty);
  if (end) EndDialog(f->dialog, result);
}

BOOL CALLBACK DisableControl(HWND control, LPARAM lParam) {
  auto* f = reinterpret_cast<DialogFrame*>(lParam);
  // Controls already disabled are left out so the end of the run does not enable them.
  if (!IsWindowEnabled(control) || f->disabledCount >= kFrameMaxDisabled) return TRUE;
  // A page of a tab host stays enabled itself; its controls are disabled.
  char cls[16];
  if (GetClassNameA(control, cls, sizeof cls) && lstrcmpA(cls, "#32770") == 0) return TRUE;
  EnableWindow(control, FALSE);
  f->disabled[f->disabledCount++] = control;
  return TRUE;
}

// A disabled control loses the focus and keeps nothing: without it back,
// neither Tab nor Enter reach the dialog after a run.
void RestoreRunFocus(DialogFrame* f) {
  const HWND focus = GetFocus();
  if (GetActiveWindow() != f->dialog || (focus && IsWindowEnabled(focus))) return;
  HWND target = f->focusBefore;
  // The control focused before the run is preferred; if it is gone, disabled or hidden, the first
  // tab stop is taken.
  if (!target || !IsWindow(target) || !IsWindowEnabled(target) || !IsWindowVisible(target))
    target = GetNextDlgTabItem(f->dialog, nullptr, FALSE);
  if (target) SendMessageA(f->dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
}

}  // namespace

void CentreDialog(HWND dialog) {
  const HWND owner = GetWindow(dialog, GW_OWNER);
  CentreWindow(owner ? owner : GetDesktopWindow(), dialog);
}

FrameSource OpenDialogFrame(DialogFrame* f, const DialogFrameSpec* spec, HWND dialog, ProgramState* ps) {
  if (!ps) ps = &gProgramState;
  *f = DialogFrame{};
  f->spec = spec;
  f->dialog = dialog;
  f->ps = ps;
  f->open = true;
  // The property is set first so DialogFrameOf finds the frame from any control during the rest of
  // the setup.
  SetPropA(dialog, kFrameProperty, f);
  // The backup comes before any field changes, so a cancel also undoes the buffer choice made
  // next.
  BackupProgramState(ps);
  if (!(spec->flags & kFrameKeepsBuffers)) ps->SourceBuffer = ps->TargetBuffer = ps->ActiveBuffer;
  f->setupOnly = (spec->flags & kFrameSetupAware) && ps->OpenedFromSetup;
  SetTitle(f);
  RegisterHotKeyDialog(spec->family, dialog);
  if (!(spec->flags & kFrameNoCentre)) CentreDialog(dialog);
  // A dialog opened from setup skips the target radios and the source check.
  if (f->setupOnly) return FrameSource::kSetupOnly;
  CheckTarget(f);
  const FrameSource source = CheckSource(f);
  if (source == FrameSource::kOk) return source;
  // On refusal the dialog either ends at once with 0 and the state restored, or stays open with
  // its confirm button disabled, which makes CommitDialogFrame do nothing.
  if (spec->flags & kFrameEndsOnRefusal) {
    Finish(f, false, 0);
  } else if (spec->confirmId) {
    EnableWindow(GetDlgItem(dialog, spec->confirmId), FALSE);
  }
  return source;
}

void DialogFrameOwnBlock(DialogFrame* f, void** field) {
  for (int i = 0; i < f->blockCount; ++i)
    if (f->blocks[i] == field) return;
  // A field registered twice is recorded once; past kFrameMaxOwned fields it is not recorded.
  if (f->blockCount < kFrameMaxOwned) f->blocks[f->blockCount++] = field;
}

void DialogFrameOwnGdi(DialogFrame* f, HGDIOBJ* field) {
  for (int i = 0; i < f->gdiCount; ++i)
    if (f->gdi[i] == field) return;
  if (f->gdiCount < kFrameMaxOwned) f->gdi[f->gdiCount++] = field;
}

void DialogFrameAtExit(DialogFrame* f, void (*cleanup)(void*), void* context) {
  for (int i = 0; i < f->cleanupCount; ++i)
    if (f->cleanups[i] == cleanup && f->cleanupContexts[i] == context) return;
  if (f->cleanupCount >= kFrameMaxOwned) return;
  f->cleanups[f->cleanupCount] = cleanup;
  f->cleanupContexts[f->cleanupCount++] = context;
}

void DialogFrameOwnPane(DialogFrame* f, PreviewPane* pane) {
  DialogFrameAtExit(f, [](void* p) { FreePreviewPane(static_cast<PreviewPane*>(p)); }, pane);
}

void DialogFrameOwnTabs(DialogFrame* f, TabHost* tabs) {
  DialogFrameAtExit(f, [](void* t) { DestroyTabHost(static_cast<TabHost*>(t)); }, tabs);
}

int HandleTargetRadio(DialogFrame* f, int id) {
  const int first = f->spec->targetRadioA;
  if (!first || id < first || id >= first + kBufferCount) return 0;
  f->ps->TargetBuffer = id - first + 1;
  CheckTarget(f);
  return 1;
}

void CommitDialogFrame(DialogFrame* f, ApplyStep apply, void* context) {
  // Ignored during a run, so a second confirm cannot start the step again.
  if (!f->open || f->runDepth) return;
  if (f->spec->confirmId && !IsWindowEnabled(GetDlgItem(f->dialog, f->spec->confirmId))) return;
  ApplyOutcome outcome = ApplyOutcome::kDone;
  if (!f->setupOnly) {
    if (f->spec->flags & kFrameUndoTarget) SaveUndoOf(f->ps->TargetBuffer, f->ps);
    if (apply) {
      HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
      BeginDialogRun(f);
      outcome = apply(f, context);
      SetCursor(previous);
      // A cancel held back during the step: it failed and stays, so the
      // cancel is done; it succeeded, so its result stands.
      const bool cancel = f->cancelHeld;
      // Cleared before EndDialogRun, which would otherwise end the dialog with the state restored
      // even after a step that succeeded.
      f->cancelHeld = false;
      EndDialogRun(f);
      if (outcome == ApplyOutcome::kStay) {
        if (cancel) CancelDialogFrame(f);
        return;
      }
    }
  }
  if (f->spec->settingsSection) SaveSettings(f->ps, f->spec->settingsSection, nullptr);
  // kDone closes with 1; any outcome other than kDone and kStay closes with 0 but still commits.
  Finish(f, true, outcome == ApplyOutcome::kDone ? 1 : 0);
}

void CancelDialogFrame(DialogFrame* f) {
  if (!f->open) return;
  if (f->runDepth) {
    // The step is asked to stop through AbortRequested; the outermost EndDialogRun or
    // CommitDialogFrame then finishes the cancel.
    f->cancelHeld = true;
    f->ps->AbortRequested = 1;
    return;
  }
  Finish(f, false, 0);
}

void EndDialogFrame(DialogFrame* f, INT_PTR result) {
  if (!f->open || f->runDepth) return;
  Finish(f, true, result);
}

void DialogFrameDestroyed(DialogFrame* f) {
  if (!f->open || f->dialog == nullptr) return;
  // The window is going away, so a run in progress no longer counts; the state is restored and
  // EndDialog is not called.
  f->runDepth = 0;
  Finish(f, false, 0, false);
}

void BeginDialogRun(DialogFrame* f, const int* keep, int keepCount) {
  // Only the outermost run disables controls and clears the abort request; nested calls just
  // count.
  if (f->runDepth++) return;
  f->disabledCount = 0;
  f->cancelHeld = false;
  f->ps->AbortRequested = 0;
  const HWND focus = GetFocus();
  f->focusBefore = focus && IsChild(f->dialog, focus) ? focus : nullptr;
  EnumChildWindows(f->dialog, DisableControl, reinterpret_cast<LPARAM>(f));
  for (int i = 0; i < keepCount; ++i) {
    HWND control = GetDlgItem(f->dialog, keep[i]);
    for (int k = 0; k < f->disabledCount; ++k) {
      if (f->disabled[k] != control) continue;
      EnableWindow(control, TRUE);
      // A kept control is enabled again and removed by moving the last entry into its place.
      f->disabled[k] = f->disabled[--f->disabledCount];
      break;
    }
  }
}

bool DialogRunActive(const DialogFrame* f) { return f->runDepth > 0; }

bool HoldForRun(DialogFrame* f, HWND control) {
  // Outside a run nothing is done. A control that becomes usable during a run is disabled and
  // recorded once, so the end of the run enables it again.
  if (!f->runDepth) return false;
  EnableWindow(control, FALSE);
  for (int i = 0; i < f->disabledCount; ++i)
    if (f->disabled[i] == control) return true;
  if (f->disabledCount < kFrameMaxDisabled) f->disabled[f->disabledCount++] = control;
  return true;
}

int EndDialogRun(DialogFrame* f) {
  // Returns 1 only when the outermost run ends and a held cancel closed the dialog.
  if (f->runDepth == 0 || --f->runDepth) return 0;
  for (int i = 0; i < f->disabledCount; ++i)
    if (IsWindow(f->disabled[i])) EnableShownWindow(f->disabled[i], true);
  f->disabledCount = 0;
  if (f->cancelHeld) {
    Finish(f, false, 0);
    return 1;
  }
  RestoreRunFocus(f);
  return 0;
}

DialogFrame* DialogFrameOf(HWND window) {
  // Climbs through parents only while the window is a child, so a control on a tab page finds its
  // dialog's frame and the search stops at the top-level window.
  for (HWND w = window; w; w = (GetWindowLongA(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : nullptr)
    if (auto* f = static_cast<DialogFrame*>(GetPropA(w, kFrameProperty))) return f;
  return nullptr;
}
