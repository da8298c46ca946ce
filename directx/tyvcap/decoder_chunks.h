// The frame chunks of the video the second decoder has open, for the
// program's own frame reader, which so reads the file's layout no second
// time. Exported by its number only: the library's named interface stays
// as it is.
#pragma once

#include "directx/tyvcap/avi/avi_index.h"
#include "directx/tyvcap/tyvcap.h"

// The chunks of every frame the file holds, as this library's own walk of
// the file found them: more than TYVCAP_InitAVIDecoder2 counted where the
// platform's parser reaches fewer. Null when no video is open; valid until
// the decoder closes or opens another.
extern "C" const tyvcap::AviFrameChunks* TYVCAP_CALL TYVCAP_GetAVIFrameChunks(void);
