// What the stacking engine needs of the program around it: the walk's host
// (message boxes, progress texts, the pause and abort buttons, the elapsed
// time), saving pictures and giving back buffers that ProgramState owns.
// The Windows dialogs implement it with their controls and the message-box
// seam; the native programs and tests with plain code. Platform-free.
#pragma once

#include <cstdint>

#include "imagelib/image.h"
#include "shell/walk/walk_host.h"

// The frame walk's host (message boxes, step texts, pause and abort), and
// what only a stacking run asks of the program.
class StackHost : public WalkHost {
 public:
  // Saves a picture by its extension ("fts", "PNG", ...); 1 saved.
  virtual int SavePicture(const char*, const char*, int, const int16_t*, const ImageHeader*) { return 0; }
  // Frees a sample buffer that the settings own and clears the pointer
  // (a dialog's backup may still need it).
  virtual void ReleaseBuffer(int16_t** samples) { FreeMem(samples); }
  // Greys or enables the command that re-stacks from "recenter.tmp".
  virtual void SetRestackAvailable(bool) {}
};

// The host whose ShowElapsed the long image operators reach through
// ShowElapsedTime (null: none); set by a run for its duration.
void SetElapsedTimeHost(StackHost* host);
// Progress callback of the image operators: writes the elapsed time of the
// run in progress; the arguments are ignored.
void ShowElapsedTime(int32_t total, int32_t first);
