#include "shown_controls.h"

namespace {

bool Shown(HWND control) { return (GetWindowLongPtrA(control, GWL_STYLE) & WS_VISIBLE) != 0; }

}  // namespace

void ShowControl(HWND dialog, int id, bool show) {
  const HWND control = GetDlgItem(dialog, id);
  if (!control) return;
  // Disabled before it goes, so that it never stands hidden and enabled.
  if (!show) EnableWindow(control, FALSE);
  ShowWindow(control, show ? SW_SHOW : SW_HIDE);
  if (show) EnableWindow(control, TRUE);
}

void EnableShownControl(HWND dialog, int id, bool enable) {
  const HWND control = GetDlgItem(dialog, id);
  if (control) EnableWindow(control, enable && Shown(control));
}

void SetDefaultButton(HWND dialog, int id) { SendMessageA(dialog, DM_SETDEFID, WPARAM(id), 0); }
