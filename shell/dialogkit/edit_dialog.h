// The messages every editing dialog answers alike. A dialog names its parts
// and its own steps once; its procedure is a single call:
//
//   const EditDialog kDialog = {&gFrame, &gPane,  &kTable, IDC_FLIP_RUN, Flip,    IDC_FLIP_CANCEL, Open,
//                               Refresh, nullptr, nullptr, nullptr,     nullptr, nullptr};
//   INT_PTR CALLBACK FlipMirrorDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
//     return EditDialogMessage(kDialog, dialog, message, wParam, lParam);
//   }
//
// While the frame is not open (before it opened, after its way out) no
// command reaches the dialog, so that nothing changes the settings a cancel
// has put back.
#pragma once

#include <windows.h>

#include "control_table.h"
#include "dialog_frame.h"
#include "preview_pane.h"

struct EditDialog {
  DialogFrame* frame;
  PreviewPane* pane;                  // its buttons and bars refresh it; null: none
  const ControlTable* table;          // its controls set the frame's settings; null: none
  int applyId;                        // commits through apply; 0: none
  ApplyStep apply;
  int cancelId;                       // with IDCANCEL: the cancel; 0: the dialog's own command cancels
  INT_PTR (*open)(HWND dialog);       // the answer to WM_INITDIALOG
  void (*refresh)();                  // the preview anew
  void (*changed)(HWND dialog);       // after the table changed a setting; null: nothing more
  // The dialog's own commands, after the kit's (TRUE: handled); its own
  // bars, when neither pane nor table had them; a click into the dialog
  // (WM_LBUTTONUP); every other message (FALSE when null).
  BOOL (*command)(HWND dialog, int id, int notification);
  void (*scroll)(HWND dialog, HWND bar, WPARAM request);
  void (*click)(LPARAM at);
  INT_PTR (*message)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
};

// WM_INITDIALOG, WM_COMMAND (the target radio, the table, the preview's "-"
// and "+", the apply and cancel buttons, then the dialog's own), WM_HSCROLL
// and WM_VSCROLL (the preview, the table, then the dialog's own),
// WM_LBUTTONUP and WM_DESTROY; the rest through the dialog's message step.
INT_PTR EditDialogMessage(const EditDialog& d, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
