// How long the recording's watch waits for frames the camera delivered
// before it takes the recording for stalled (RecordingWatch::kPatienceMs;
// 0 puts that back), for tests that cannot wait for pauses as long as a
// real camera's. Exported by its number only: the library's named
// interface stays as it is.
#pragma once

#include "directx/tyvcap/tyvcap.h"

extern "C" void TYVCAP_CALL TYVCAP_SetStallPatience(DWORD ms);
