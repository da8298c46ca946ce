#include "shown_controls.h"

#include "dialog_frame.h"

namespace {

// Set on a hidden control that is to come back disabled.
constexpr char kDisabledWhenShown[] = "TyvornDisabledWhenShown";

bool Shown(HWND control) { return (GetWindowLongPtrA(control, GWL_STYLE) & WS_VISIBLE) != 0; }

void KeepForShowing(HWND control, bool enable) {
  if (enable)
    RemovePropA(control, kDisabledWhenShown);
  else
    SetPropA(control, kDisabledWhenShown, reinterpret_cast<HANDLE>(1));
}

}  // namespace

void ShowControl(HWND dialog, int id, bool show) {
  const HWND control = GetDlgItem(dialog, id);
  if (!control) return;
  if (!show) {
    if (Shown(control)) KeepForShowing(control, IsWindowEnabled(control) != 0);
    // Disabled before it goes, so that it never stands hidden and enabled.
    EnableWindow(control, FALSE);
    ShowWindow(control, SW_HIDE);
    return;
  }
  if (Shown(control)) return;
  const bool enable = RemovePropA(control, kDisabledWhenShown) == nullptr;
  ShowWindow(control, SW_SHOW);
  // A run that is going enables it when it ends.
  DialogFrame* frame = DialogFrameOf(dialog);
  if (enable && !(frame && HoldForRun(frame, control))) EnableWindow(control, TRUE);
}

void EnableShownWindow(HWND control, bool enable) {
  if (!control) return;
  if (Shown(control)) {
    EnableWindow(control, enable);
  } else {
    KeepForShowing(control, enable);
    EnableWindow(control, FALSE);
  }
}

void EnableShownControl(HWND dialog, int id, bool enable) { EnableShownWindow(GetDlgItem(dialog, id), enable); }

void SetDefaultButton(HWND dialog, int id) { SendMessageA(dialog, DM_SETDEFID, WPARAM(id), 0); }
