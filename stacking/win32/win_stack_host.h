// The Windows host of the stacking engine: the frame walk's Windows host
// (messages, progress in controls 104 and 105, "&Pause" and "Abbruch"),
// pictures saved by the save dispatcher, buffers given back under the
// dialogs' backup, and the settings a run reads taken from ProgramState and
// the ones it changes put back.
#pragma once

#include <windows.h>

#include "shell/program_state.h"
#include "shell/walk/win_walk_host.h"
#include "stacking/stack_host.h"
#include "stacking/stack_settings.h"

class WinStackHost : public StackHost {
 public:
  // progress may be null (no texts); messages are then owned by the frame.
  WinStackHost(ProgramState* ps, HWND progress);

  void Message(HostMessage kind, const char* text) override { walk_.Message(kind, text); }
  void ShowStep(const char* text) override { walk_.ShowStep(text); }
  void ShowElapsed() override { walk_.ShowElapsed(); }
  bool Poll() override { return walk_.Poll(); }
  int SavePicture(const char* name, const char* extension, int showErrors, const int16_t* samples,
                  const ImageHeader* h) override;
  void ReleaseBuffer(int16_t** samples) override;
  void SetRestackAvailable(bool available) override;

 private:
  WinWalkHost walk_;
};

// The settings of a run, with a snapshot of the hot-pixel list.
StackSettings StackSettingsOf(const ProgramState* ps);
// Puts back what a run changes: the quality mode, the six settings a
// re-stack reads from "recenter.tmp", CheckMethod and Qualitycheck, and the
// dark and flat switches.
void StoreRunSettings(const StackSettings& s, ProgramState* ps);
