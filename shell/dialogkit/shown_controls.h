// Controls a dialog hides. A hidden control is disabled as well, so that no
// key reaches it: Enter on a hidden default button, its mnemonic, a hot key
// sent to its id. A dialog hides and shows its controls through these, and
// enables a control it may have hidden through EnableShownControl only.
//
//   HideControl(dialog, IDC_CL_NEXT);            // gone, and Enter no longer presses it
//   SetDefaultButton(dialog, IDC_CL_PAUSE);      // Enter presses what is there instead
#pragma once

#include <windows.h>

// Shows the control and enables it, or hides and disables it.
void ShowControl(HWND dialog, int id, bool show);
inline void HideControl(HWND dialog, int id) { ShowControl(dialog, id, false); }
// Enables or disables a control; a hidden one stays disabled.
void EnableShownControl(HWND dialog, int id, bool enable);
// The button Enter presses, drawn as the default: for a dialog that hid its own.
void SetDefaultButton(HWND dialog, int id);
