// What the user is told of the results of the capture library (and of the
// platform's decoder under it), in one table: why a video does not open,
// why a recording ended early or did not start, and the notice that a
// recording is not safe from a crash.
#pragma once

#include <windows.h>

// Why a video does not open; null: nothing is said.
const char* VideoOpeningMessage(HRESULT hr);

// Why a recording ended early: the first line of its box, the status line,
// and for some the way to do better (null: none).
struct RecordingEndText {
  const char* head;
  const char* status;
  const char* hint;
};
RecordingEndText RecordingEndOf(HRESULT cause);

// Why a recording did not start: its box and the status line.
struct RecordingStartText {
  const char* message;
  const char* status;
};
RecordingStartText RecordingStartFailureOf(HRESULT cause);

// Whether a result says the disk is full.
bool DiskFullResult(HRESULT hr);

// Said once in a run whose recording a crash could leave unreadable
// (TYVCAP_IsRecordingCrashSafe).
extern const char kNotCrashSafeNotice[];
