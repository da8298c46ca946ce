// A recording's file as a reader finds it after the program was killed
// (or crashed) at any moment. Nothing orders the writes onto the disk
// itself: a power loss is not covered.
// The multiplexer writes its header only when it completes the file, and
// leaves room in its frame list for the indexes it writes later; a file it
// never completed would be bytes of no kind. So the file writer lays its
// own header over the start (a frame list that runs to the room's end, the
// frame count kept up to date in it), and keeps, at every moment, every
// byte of that frame list a whole chunk: the frames as the multiplexer
// wrote them, every other chunk of its (an index, its old index) and every
// room it skipped as a JUNK chunk of that size, and the rest, from the
// first chunk not yet whole to the end of the file, as one JUNK chunk.
//
// Our bytes stand only where our header and our JUNK heads are. What the
// multiplexer writes there is held back, never lost: it goes in place when
// the file is handed back (the multiplexer completed it, or a write order
// came that the layout cannot follow), and the multiplexer reads it back as
// it wrote it meanwhile. A head the multiplexer changes after a chunk was
// taken as whole (a size written first as a guess) takes the frame list
// back to that chunk before the change lands. Platform-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "directx/tyvcap/avi/avi_layout.h"
#include "directx/tyvcap/avi/recording_room.h"

namespace tyvcap {

// The header a recording's file starts with: a single video stream of
// `format` (a bitmap info header, its size first, and whatever follows it
// in the format block) with frameDuration in 100 ns units
// (kStandInFrameDuration when it is 0), an extended header, and the head of a frame list ("LIST" size
// "movi") at its end. Its counts start at 0; where they stand is given.
// No header (empty bytes) when the format is no bitmap info header.
struct ProvisionalHeader {
  std::vector<uint8_t> bytes;
  uint64_t totalFramesAt = 0;   // the main header's frame count: frames of the first RIFF part
  uint64_t lengthAt = 0;        // the stream header's length: every frame
  uint64_t grandFramesAt = 0;   // the extended header's count: every frame
};
ProvisionalHeader ProvisionalAviHeader(const std::vector<uint8_t>& format, int64_t frameDuration);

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
  // How far the multiplexer may write past the first chunk that is not
  // whole (a frame it writes in pieces, a size it patches a few frames
  // later) before the layout gives up on it: this, and eight of the largest
  // frames so far.
  static constexpr uint64_t kPatienceBytes = uint64_t{32} << 20;

  explicit RecordingLayout(uint64_t patienceBytes = kPatienceBytes) : patience_(patienceBytes) {}

  // Lays `header` over the start of a file whose bytes reach to roomEnd;
  // false when a write failed. A header that is none (empty) or does not
  // fit leaves the file as it is: the multiplexer's writes go as they come,
  // and the recording is not safe from a crash. `read` gives the file's
  // bytes, `write` writes them; both are kept for the layout's life.
  bool Begin(const ProvisionalHeader& header, uint64_t roomEnd, const ReadAt& read, const WriteAt& write);
  // The multiplexer's n bytes at `at`; false when a write failed.
  bool Write(uint64_t at, const uint8_t* data, size_t n);
  // The file's bytes now reach to roomEnd: the last JUNK chunk and the sizes follow.
  bool Room(uint64_t roomEnd);
  // Bytes the multiplexer reads back: what it wrote where ours stand
  // (`data` holds the file's bytes at `at` and gets them).
  void MuxView(uint64_t at, uint8_t* data, size_t n) const;
  // Hands the file back to the multiplexer: every byte held goes in place,
  // and from now on its writes go as they come.
  bool Release();

  // Our layout stands over the file.
  bool active() const { return active_; }
  // The file was whole at every moment so far; false once the layout could
  // not follow the multiplexer (or never began).
  bool safe() const { return safe_; }
  // The multiplexer wrote its own header after its first frame: it completed the file.
  bool completed() const { return completed_; }
  // Whole video chunks of the first stream in it.
  uint32_t frames() const { return frames_; }

 private:
  // What stands at a chunk of the frame list before junk_: the
  // multiplexer's frame (or other stream chunk) or list head, or our JUNK
  // head over another chunk of its or over room it skipped.
  enum Kind : uint8_t { kData, kList, kCovered, kHole };
  struct Link {
    uint64_t at = 0;
    uint64_t next = 0;
    Kind kind = kData;
    bool frame = false;   // a video frame of the first stream
  };
  // The chain keeps 8 bytes a chunk: its place (even), whether a frame, its kind.
  static uint64_t Pack(const Link& l) { return l.at << 3 | uint64_t{l.frame} << 2 | l.kind; }
  uint64_t AtOf(size_t i) const { return chain_[i] >> 3; }
  uint64_t NextOf(size_t i) const { return i + 1 < chain_.size() ? AtOf(i + 1) : junk_; }
  Kind KindOf(size_t i) const { return static_cast<Kind>(chain_[i] & 3); }
  bool FrameOf(size_t i) const { return (chain_[i] >> 2) & 1; }
  // The multiplexer's bytes under one of our JUNK heads.
  struct Held {
    uint8_t bytes[8] = {};
    uint8_t mask = 0;
  };

  bool Lay(uint64_t at, uint64_t next);
  bool HoldAndLay(uint64_t at, uint64_t next);
  bool PutBack(uint64_t at, const Held& held);
  bool HeldAt(uint64_t at, Held* held) const;
  bool ReadMux(uint64_t at, uint8_t* out, size_t n) const;
  bool Covered(uint64_t from, uint64_t to) const;
  bool AnyWritten(uint64_t from, uint64_t to) const;
  uint64_t NextWritten(uint64_t from) const;
  void MarkWritten(uint64_t from, uint64_t to);
  bool Plausible(uint64_t at) const;
  bool MuxMoviEnd(uint64_t* end) const;
  bool NextLink(uint64_t at, Link* link) const;
  void Count(size_t i);
  bool Advance();
  bool Retract(size_t link);
  bool RetractForChangedHeads(uint64_t at, const uint8_t* data, size_t n);
  bool WriteCounts();
  bool WriteSizes();
  bool GiveUp();

  uint64_t patience_;
  ReadAt read_;
  WriteAt write_;
  bool active_ = false;
  bool safe_ = false;
  bool completed_ = false;
  uint64_t frameList_ = 0;   // our "LIST" head of the frame list
  uint64_t first_ = 0;       // where its chunks start: the header's end
  uint64_t countsAt_[3] = {};
  uint32_t counted_[3] = {};
  uint64_t junk_ = 0;        // our last JUNK head: every chunk before it is whole
  uint64_t high_ = 0;        // the end of what the multiplexer wrote
  uint64_t room_ = 0;        // the end of the file
  uint64_t largest_ = 0;     // the largest frame chunk so far
  ProvisionalSizes sized_;   // the sizes the header says
  bool shown_ = false;       // they reach the room's end; before the first write: 0, to the end
  uint32_t frames_ = 0;
  uint32_t firstPartFrames_ = 0;
  bool inFirstPart_ = true;
  std::vector<uint64_t> chain_;   // the chunks before junk_ (Pack)
  // What the multiplexer wrote into our header, and under each of our JUNK heads.
  std::vector<uint8_t> header_;
  std::vector<uint8_t> headerMask_;
  std::map<uint64_t, Held> held_;
  // Where the multiplexer wrote, as ranges [from, to).
  std::map<uint64_t, uint64_t> written_;
  // The multiplexer's write being handled: its bytes are the latest.
  uint64_t writeAt_ = 0;
  const uint8_t* writeData_ = nullptr;
  size_t writeBytes_ = 0;
};

}  // namespace tyvcap
