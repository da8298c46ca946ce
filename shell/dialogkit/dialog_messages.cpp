/*
 * Shows the error box for an image operator's result code and turns progress steps into a
 * percentage shown in a dialog control; while that dialog's frame has a run going, the waiting
 * messages are pumped so the dialog repaints and a cancel can be held back.
 */
#include "dialog_messages.h"

#include <cstdio>

#include "dialog_frame.h"
#include "shell/message_box.h"
#include "shell/workers.h"

int ShowImageResult(HWND owner, int32_t code) {
  const char* text = ImageResultText(code);
  if (!text) return 0;
  ShowMessageBox(owner, text, kTitleError, MB_OK | MB_ICONSTOP);
  return 1;
}

double CountProgress(ProgressCounter* counter, int32_t total, int32_t first, double passes) {
  if (first == 1) {
    counter->count = 0;
    return -1;
  }
  ++counter->count;
  // For example, total 200 with 2 passes gives a divisor of 400, so the 100th step reports 25.0.
  const double divisor = double(total) * passes;
  return divisor > 0 ? 100.0 * counter->count / divisor : -1;
}

void ShowProgressPercent(HWND window, int control, const char* format, double percent) {
  HWND item = window ? GetDlgItem(window, control) : nullptr;
  if (!item) return;
  char text[64];
  std::snprintf(text, sizeof text, format, percent);
  SetWindowTextA(item, text);
  const DialogFrame* frame = DialogFrameOf(window);
  if (frame && DialogRunActive(frame))
    PumpDialogMessages();
  else
    UpdateWindow(item);
}

bool PumpDialogMessages() { return PumpPendingMessages(true); }
