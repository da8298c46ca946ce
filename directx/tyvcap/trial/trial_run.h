// How tyvtrial.exe tries a video: its set-up and the connection of the
// video's source run on a thread of their own, while the calling thread
// looks at their progress every step and gives up on a stall. The set-up
// (COM) waits on the platform's other processes rather than on work of this
// one, so until it is done the process counts as still starting.
//
// The process tells what it found by an exit code of its own. A crash, an
// abort or an exit from code it loads ends it with any code at all (0, a
// system status, the parser's HRESULT), so its own codes are customer codes
// (bit 29 set, severity clear), which neither the system nor this compiler's
// run-time ends a process with; every other end is the video's doing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "directx/tyvcap/trial/progress_judge.h"

namespace tyvcap {

struct TrialSteps {
  std::function<void()> setUp;
  std::function<int32_t()> connect;   // the connection's result
  // One look at this process's work and the time; the work it reports is
  // taken as kNoReport until the set-up is done.
  std::function<ProgressLook()> look;
  unsigned stepMs = 50;
};

// The connection's result; nothing when it stalled, its thread still
// waiting in the platform (the caller ends the process around it).
std::optional<int32_t> RunTrialSteps(const TrialSteps& steps);

enum TrialExit : uint32_t {
  kTrialOpened = 0x2E7A0001,
  kTrialRefused = 0x2E7A0002,    // the parser could not connect the video
  kTrialNoMemory = 0x2E7A0003,   // said nothing of the file
  kTrialStalled = 0x2E7A0004,    // the parser stopped making progress
  kTrialNoFile = 0x2E7A0005,     // started without a file's name
};

// The exit code for what RunTrialSteps gave (a connection's result, an
// HRESULT: negative on failure).
TrialExit TrialExitOf(const std::optional<int32_t>& connection);

}  // namespace tyvcap
