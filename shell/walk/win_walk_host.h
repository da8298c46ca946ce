// The Windows host of the frame walk: messages through the message-box
// seam, progress in controls 104 (elapsed time) and 105 (step) of the
// progress dialog, "&Pause" and "Abbruch" through ProgramState, and between
// two frames every waiting message dispatched, so the windows stay alive;
// a quit confirmed meanwhile stops the walk as an abort does.
#pragma once

#include <windows.h>

#include <cstddef>

#include "shell/program_state.h"
#include "shell/walk/walk_host.h"

// Controls of a progress dialog.
constexpr int kProgressElapsedId = 104;
constexpr int kProgressStepId = 105;

class WinWalkHost : public WalkHost {
 public:
  // progress may be null (no texts); messages are then owned by the frame.
  // A dialog of its own kind names its step and time controls (0: none).
  WinWalkHost(ProgramState* ps, HWND progress, int stepId = kProgressStepId, int elapsedId = kProgressElapsedId);

  void Message(HostMessage kind, const char* text) override;
  void ShowStep(const char* text) override;
  void ShowElapsed() override;
  bool Poll() override;

  ProgramState* state() const { return ps_; }
  HWND progress() const { return progress_; }

 private:
  ProgramState* ps_;
  HWND progress_;
  int stepId_, elapsedId_;
  DWORD thread_;   // the thread that owns the dialog
};

// The program's frame window of this process (the owner of messages that
// belong to no dialog, and of the menu), or null.
HWND ProgramFrame();

// "%ld : %02ld : %02ld" of the seconds since RunStartTick.
void FormatElapsed(char* text, size_t capacity, DWORD now, DWORD start);
