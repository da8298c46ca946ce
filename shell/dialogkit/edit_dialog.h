// The messages every editing dialog answers alike. A dialog names its parts
// and its own steps once, leaving out what it does not have; its procedure
// is a single call:
//
//   const EditDialog kDialog = {.frame = &gFrame, .pane = &gPane, .table = &kTable, .applyId = IDC_FLIP_RUN,
//                               .apply = Flip, .cancelId = IDC_FLIP_CANCEL, .open = Open, .refresh = Refresh};
//   INT_PTR CALLBACK FlipMirrorDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
//     return EditDialogMessage(kDialog, dialog, message, wParam, lParam);
//   }
//
// The members are named in their order below. While the frame is not open
// (before it opened, after its way out) no command, scroll or click reaches
// the dialog, so that nothing changes the settings a cancel has put back or
// works on what the way out freed.
#pragma once

#include <windows.h>

#include "control_table.h"
#include "dialog_frame.h"
#include "preview_pane.h"

struct EditDialog {
  DialogFrame* frame = nullptr;
  PreviewPane* pane = nullptr;                // its buttons and bars refresh it; null: none
  const ControlTable* table = nullptr;        // its controls set the frame's settings; null: none
  int applyId = 0;                            // commits through apply; 0: none
  ApplyStep apply = nullptr;
  int cancelId = 0;                           // with IDCANCEL: the cancel; 0: the dialog's own command cancels
  INT_PTR (*open)(HWND dialog) = nullptr;     // the answer to WM_INITDIALOG
  void (*refresh)() = nullptr;                // the preview anew (with a pane)
  void (*changed)(HWND dialog) = nullptr;     // after the table changed a setting; null: nothing more
  // The dialog's own commands, after the kit's (TRUE: handled); its own
  // bars, when neither pane nor table had them; a click into the dialog
  // (WM_LBUTTONUP); every other message (FALSE when null).
  BOOL (*command)(HWND dialog, int id, int notification) = nullptr;
  void (*scroll)(HWND dialog, HWND bar, WPARAM request) = nullptr;
  void (*click)(LPARAM at) = nullptr;
  INT_PTR (*message)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) = nullptr;
};

// WM_INITDIALOG, WM_COMMAND (the target radio, the table, the preview's "-"
// and "+", the apply and cancel buttons, then the dialog's own), WM_HSCROLL
// and WM_VSCROLL (the preview, the table, then the dialog's own),
// WM_LBUTTONUP and WM_DESTROY; the rest through the dialog's message step.
INT_PTR EditDialogMessage(const EditDialog& d, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
