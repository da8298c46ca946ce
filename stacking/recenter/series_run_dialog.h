// What the re-centring and the re-stacking dialog share: one dialog body
// over the series run's controls (series_run_ids.h). Both show their own
// control table and the pre-treatment switches, start a run with "&Weiter
// ..." that saves the [FitImage] settings and stays open after it with "Nicht
// schließen", and stop a run with "&Abbruch" (the dialog ends once the run
// returned). What differs stands in a SeriesRunDialog.
#pragma once

#include <windows.h>

#include "shell/dialogkit/control_values.h"
#include "shell/dialogkit/dialog_frame.h"
#include "shell/program_state.h"

struct SeriesRunDialog {
  DialogFrame* frame;          // the dialog's own
  ControlTable table;          // its own controls; their bars follow barsOn
  const int* keep;             // controls left enabled during a run
  int keepCount;
  bool (*barsOn)(const ProgramState* ps);
  // Settings the table does not hold, put in range before the frame keeps
  // its backup; may be null.
  void (*clamp)(ProgramState* ps);
  // What the dialog shows beyond its tables when it opens.
  void (*show)(HWND dialog, ProgramState* ps);
  // Before the run, its controls disabled: false when no run starts.
  bool (*prepare)(HWND dialog, ProgramState* ps);
  // The run; 1 when it was done.
  int (*run)(HWND dialog, ProgramState* ps);
  // After a run, the dialog still open; may be null.
  void (*ran)(HWND dialog, ProgramState* ps);
  // The dialog's own buttons ("&Beenden" among them): true when id was one.
  bool (*command)(HWND dialog, ProgramState* ps, int id);
};

// The dialog procedure of both; the dialog's parameter is the ProgramState
// (null: gProgramState).
INT_PTR SeriesRunDialogProc(const SeriesRunDialog& d, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
