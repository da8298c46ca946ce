// A recording's file as a reader finds it after a crash or a power loss.
// The multiplexer writes its header only when it completes the file, and
// leaves holes in its frame list for the indexes it writes later; a file it
// never completed would be bytes of no kind. So the file writer lays its
// own header over the start (a frame list that runs to the room's end), and
// keeps, at every moment, every byte of that frame list a whole chunk: the
// frames, each hole as a JUNK chunk of its size (which the index written
// into it later replaces by one of the same size), and the rest, from the
// first chunk not yet whole to the end of the file, as one JUNK chunk. That
// last JUNK head stands where the multiplexer's head of its unfinished chunk
// goes: those bytes are held back and put in place once the chunk is whole.
// Our bytes never lie where the multiplexer writes anything before it
// completes the file; its first write below our frame list (its header)
// hands the file back to it. Platform-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "avi_layout.h"

namespace tyvcap {

// The header a recording's file starts with: a single video stream of
// `format` (a bitmap info header, its size first) with frameDuration in
// 100 ns units, ending with the head of a frame list ("LIST" size "movi").
// No count is in it. Empty when the format is no bitmap info header.
std::vector<uint8_t> ProvisionalAviHeader(const std::vector<uint8_t>& format, int64_t frameDuration);

// The RIFF and frame-list sizes of that header for a file of `end` bytes,
// its frame list's head at frameList: each reaching to `end`; once either
// no longer fits 32 bits, both 0, which every reader takes as "to the end of
// the file", as it takes a file that ends before its sizes.
struct ProvisionalSizes {
  uint32_t riff = 0;
  uint32_t frameList = 0;
};
ProvisionalSizes ProvisionalAviSizes(uint64_t end, uint64_t frameList);

class RecordingLayout {
 public:
  // Lays `header` (from ProvisionalAviHeader) over the start of a file whose
  // bytes reach to roomEnd; false when a write failed. A header that is
  // none (empty) or does not fit leaves the file as it is, and the
  // multiplexer's writes go as they come.
  bool Begin(const std::vector<uint8_t>& header, uint64_t roomEnd, const WriteAt& write);
  // The multiplexer's n bytes at `at`, written so that the file stays whole.
  bool Write(uint64_t at, const uint8_t* data, size_t n, const WriteAt& write);
  // The file's bytes now reach to roomEnd: the last JUNK chunk and the sizes follow.
  bool Room(uint64_t roomEnd, const WriteAt& write);
  // Hands the file back to the multiplexer: the bytes held back go in place,
  // and from now on its writes go as they come.
  bool Release(const WriteAt& write);

  bool active() const { return active_; }
  // The end of the frame list's whole chunks.
  uint64_t wholeEnd() const { return junk_; }
  // Whole video chunks of the first stream in it.
  uint32_t frames() const { return frames_; }

 private:
  bool WriteRoomJunk(uint64_t at, const WriteAt& write) const;
  bool WriteSizes(const WriteAt& write);
  void Take(uint64_t chunk, uint64_t at, const uint8_t* data, size_t n);

  bool active_ = false;
  bool following_ = false;   // the chunks are known up to junk_
  uint64_t frameList_ = 0;   // our "LIST" head of the frame list
  uint64_t junk_ = 0;        // our last JUNK head: every chunk before it is whole
  uint64_t high_ = 0;        // the end of what the multiplexer wrote
  uint64_t room_ = 0;        // the end of the file
  ProvisionalSizes sized_;   // the sizes the header says
  bool shown_ = false;       // they reach the room's end; before the first write: 0, to the end
  // The multiplexer's bytes from junk_ on, as far as given: the head of
  // the chunk not yet whole (the first 8 are held back from the disk).
  uint8_t head_[12] = {};
  uint32_t headMask_ = 0;
  uint32_t frames_ = 0;
};

}  // namespace tyvcap
