// Recordings cut short. A disk that filled up while the recording ran: the
// multiplexer never learns that its writes went nowhere, so it completes the
// file as if they had: its header and indexes count frames that are not
// there. Here the file is cut after its last whole chunk, in whichever part
// of a large file that is, and every part's sizes, the indexes and the
// counts are made to say what the file holds. (A program killed while it
// records: recording_layout.h.)
// Platform-free.
#pragma once

#include <cstdint>

#include "directx/tyvcap/avi/avi_index.h"

namespace tyvcap {

struct AviCut {
  bool valid = false;   // a header and a frame list were found and mended
  uint32_t frames = 0;  // whole frames the file keeps
  uint64_t end = 0;     // the file's new length
};

// `written`: the bytes from the file's start that are really on the disk;
// everything after them is dropped. Only bytes below `written` are read or
// rewritten, so mending needs no new space. The main header then counts
// the first part's frames, the extended header and the video stream's
// header all of them; a super index that would no longer list every chunk
// kept lists none, so that readers walk the frame lists.
AviCut CutAviAfterWriteFault(uint64_t written, const ReadAt& read, const WriteAt& write);

// Frames a complete recording's header counts (its first stream's length);
// 0 when the file has no such header.
uint32_t AviHeaderFrames(uint64_t fileSize, const ReadAt& read);

}  // namespace tyvcap
