// Recordings cut short. A disk that filled up while the recording ran: the multiplexer
// never learns that its writes went nowhere, so it completes the file as if
// they had: its header and indexes count frames that are not there. Here
// the file is cut after its last whole chunk, in whichever part of a large
// file that is, and every part's sizes, the indexes and the counts are made
// to say what the file holds. A crash or a power
// loss: the multiplexer writes its header only when it completes the file,
// so a header of our own stands there from the first frame on, with a frame
// list that runs to the file's end, which readers that rebuild a missing
// index follow. Platform-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "avi_index.h"

namespace tyvcap {

// Writes n bytes at offset of the file; false when they are not all written.
using WriteAt = std::function<bool(uint64_t offset, const void* data, size_t n)>;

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

// A header for a single video stream of `format` (a bitmap info header,
// its size first) with frameDuration in 100 ns units, whose frame list
// starts at firstChunk: the bytes [0, firstChunk). No count is in it, and the
// frame list's size is 0 (to the end of the file). Empty when it does not
// fit there or the format is no bitmap info header.
std::vector<uint8_t> ProvisionalAviHeader(const std::vector<uint8_t>& format, int64_t frameDuration,
                                          uint64_t firstChunk);

// The RIFF and frame-list sizes of that header while frames are written
// up to `end` (the room kept after them a JUNK chunk to there), the frame
// list starting at frameList: each reaching to `end`; once either no longer
// fits 32 bits, both 0, which every reader takes as "to the end of the
// file", as it takes a file that ends before its sizes.
struct ProvisionalSizes {
  uint32_t riff = 0;
  uint32_t frameList = 0;
};
ProvisionalSizes ProvisionalAviSizes(uint64_t end, uint64_t frameList);

// Frames a complete recording's header counts (its first stream's length);
// 0 when the file has no such header.
uint32_t AviHeaderFrames(uint64_t fileSize, const ReadAt& read);

}  // namespace tyvcap
