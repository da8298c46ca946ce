// Controls a dialog hides. A hidden control is disabled as well, so that no
// key reaches it: Enter on a hidden default button, its mnemonic, a hot key
// sent to its id. A dialog hides and shows its controls through these, and
// enables a control it may have hidden through EnableShownControl only.
//
//   HideControl(dialog, IDC_CL_NEXT);            // gone, and Enter no longer presses it
//   SetDefaultButton(dialog, IDC_CL_PAUSE);      // Enter presses what is there instead
//
// Shown again, a control comes back enabled unless it was disabled when it
// went or was disabled while hidden; while a run of its dialog's frame is
// going it stays disabled until the run ends. A control already shown keeps
// its state.
#pragma once

#include <windows.h>

// Shows the control (see above), or hides and disables it.
void ShowControl(HWND dialog, int id, bool show);
inline void HideControl(HWND dialog, int id) { ShowControl(dialog, id, false); }
// Enables or disables a control; a hidden one stays disabled and keeps the
// state for when it is shown.
void EnableShownControl(HWND dialog, int id, bool enable);
void EnableShownWindow(HWND control, bool enable);
// The button Enter presses, drawn as the default: for a dialog that hid its own.
void SetDefaultButton(HWND dialog, int id);
