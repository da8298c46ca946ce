// What a walk over frames needs of the program around it: message boxes,
// the step text, the elapsed time and, between two frames, keeping the
// windows alive, holding while the user pauses and telling whether the
// user has aborted. The Windows dialogs implement it with their controls
// (win_walk_host.h); native programs and tests with plain code.
// Platform-free.
#pragma once

// An error box ("Fehlermeldung", stop icon) or a note ("Programmhinweis",
// exclamation icon).
enum class HostMessage { kError, kNote };

class WalkHost {
 public:
  virtual ~WalkHost() = default;

  // Shows a message at once, owned by the progress window (errors of the
  // frame window's kind may go to the frame window).
  virtual void Message(HostMessage kind, const char* text) = 0;

  // The current step (control 105 of the progress dialogs).
  virtual void ShowStep(const char*) {}
  // Writes the time since the work started (control 104).
  virtual void ShowElapsed() {}
  // Between two frames: keeps the windows alive, holds while the user
  // pauses and tells whether the user has aborted. True: stop the walk.
  virtual bool Poll() { return false; }
};
