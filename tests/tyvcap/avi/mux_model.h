// A multiplexer writing a recording's file through the recording layout in
// one of many write orders, and the looks at the file a crash may leave.
// The orders are those of the platform's multiplexer and of others it may
// meet: frames from a buffer, one after the other; room kept for indexes
// ahead of the frames, filled later, their heads first or all at once, or
// indexes in line with the frames, their bodies written later; pad bytes
// written or skipped; frame sizes written first as a guess and put right
// later; empty chunks for dropped frames; a header of its own written
// first and rewritten while it runs; a further RIFF part. Frame bytes are
// never taken for chunk heads (they lie above 0x7F). Shared by the layout's
// test and its fuzz target. Platform-free.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "directx/tyvcap/avi/avi_index.h"
#include "directx/tyvcap/avi/recording_layout.h"

namespace muxmodel {

using Bytes = std::vector<uint8_t>;

inline void Put32(Bytes* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + size_t(i)] = uint8_t(v >> (8 * i));
}
inline uint32_t Get32(const Bytes& b, uint64_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

// How the multiplexer writes.
struct Plan {
  uint32_t frames = 20;
  uint32_t width = 40, height = 30;   // of the pictures
  bool compressed = false;            // frames of changing size, odd ones among them, up to the picture's
  uint32_t moviAt = 32512;            // its frame list's head; its header before it (even)
  uint32_t buffer = 65536;            // what it gathers before it writes
  bool seekEachFrame = true;          // writes what it gathered before each frame (the platform's does)
  uint32_t indexEvery = 0;            // frames a standard index lists; 0: no indexes in the frame list
  uint32_t indexEntries = 0;          // entries of its room (at least indexEvery)
  bool indexesInLine = false;         // with the frames, their bodies written a frame later, instead of in rooms
  bool indexHeadFirst = false;        // a room's index head written when the room is taken
  bool seekOverPads = false;          // pad bytes skipped, not written
  enum Guess { kNoGuess, kZero, kMost } guess = kNoGuess;   // frame sizes first written as 0 or as the most
  uint32_t patchAfter = 0;            // frames later each is put right
  bool patchAtEnd = false;            // or only when the file completes
  bool headerFirst = false;           // its header written before the first frame
  uint32_t headerEvery = 0;           // and rewritten every so many frames
  uint32_t partAfter = 0;             // a further RIFF part after so many frames; 0: none
  uint32_t droppedEvery = 0;          // every so many frames an empty chunk
  std::vector<uint32_t> frameSizes;   // the frames' sizes in turn, where given
  std::string name;

  uint32_t PictureBytes() const { return width * 3 * height; }
};

// The format the recording's header states for the plan's frames.
inline Bytes FormatOf(const Plan& p) {
  Bytes f(40, 0);
  Put32(&f, 0, 40);
  Put32(&f, 4, p.width);
  Put32(&f, 8, p.height);
  f[12] = 1;
  f[14] = 24;
  if (p.compressed) std::memcpy(&f[16], "tyvz", 4);
  return f;
}

class Multiplexer {
 public:
  using WriteFn = std::function<void(uint64_t at, const uint8_t* data, size_t n)>;

  Multiplexer(const Plan& plan, WriteFn write) : p_(plan), write_(std::move(write)) {}

  // A frame chunk, or another chunk of the frame list in its order.
  struct Chunk {
    uint64_t at = 0;
    uint8_t head[12] = {};   // as it finally is
    uint32_t headBytes = 8;  // 12 for a list
    uint64_t dataBytes = 0;  // bytes that must be written for it to be whole (a frame's data)
    int frame = -1;          // its number, for a frame
  };

  void Run() {
    size_ = p_.moviAt + 12;
    if (p_.headerFirst) Header();
    if (p_.indexEvery && !p_.indexesInLine) {
      room_ = size_;
      size_ += RoomBytes();
      if (p_.indexHeadFirst) IndexHead(room_);
    }
    for (uint32_t f = 0; f < p_.frames; ++f) {
      if (p_.partAfter && f == p_.partAfter) FurtherPart();
      if (p_.indexEvery && f && f % p_.indexEvery == 0) Index();
      Frame(f);
      PatchDue(f);
      if (inLineBody_) {
        Seek(inLineBody_);
        Put(Bytes(RoomBytes() - 8, 0x2A));
        inLineBody_ = 0;
      }
      if (p_.headerEvery && f % p_.headerEvery == 0) Header();
    }
    Complete();
  }

  // Everything the multiplexer wrote, where and what.
  Bytes image;
  std::vector<uint8_t> wrote;
  std::vector<Chunk> chunks;
  std::vector<Bytes> frames;   // each frame's data
  bool completed = false;

  // Whether the chunk stands as it finally is. An empty frame chunk is one
  // once what follows it is written: the next chunk's kind, or bytes past
  // room skipped after it.
  bool Whole(const Chunk& c) const {
    if (image.size() < c.at + c.headBytes + c.dataBytes) return false;
    for (uint32_t i = 0; i < c.headBytes; ++i) {
      const bool sizeOfList = c.headBytes == 12 && i >= 4 && i < 8;
      if (!wrote[c.at + i] || (!sizeOfList && image[c.at + i] != c.head[i])) return false;
    }
    for (uint64_t i = 0; i < c.dataBytes; ++i)
      if (!wrote[c.at + 8 + i]) return false;
    if (c.frame >= 0 && c.dataBytes == 0) {
      const uint64_t next = c.at + 8;
      uint64_t kind = 0;
      for (uint64_t i = next; i < next + 4 && i < wrote.size(); ++i) kind += wrote[i];
      const bool further = std::find(wrote.begin() + long(std::min<uint64_t>(next, wrote.size())), wrote.end(), 1) !=
                           wrote.end();
      return kind == 4 || (kind == 0 && further);
    }
    return true;
  }
  // Frames before the first chunk that is not whole.
  uint32_t WholeFrames() const {
    uint32_t n = 0;
    for (const Chunk& c : chunks) {
      if (!Whole(c)) break;
      if (c.frame >= 0) ++n;
    }
    return n;
  }

 private:
  uint64_t RoomBytes() const { return 32 + 8 * uint64_t(std::max(p_.indexEntries, p_.indexEvery)); }
  uint32_t FrameBytes(uint32_t f) const {
    if (p_.droppedEvery && f % p_.droppedEvery == p_.droppedEvery - 1) return 0;
    if (!p_.frameSizes.empty()) return p_.frameSizes[f % p_.frameSizes.size()];
    if (!p_.compressed) return p_.PictureBytes();
    return 1 + (f * 7919u + 13u) % p_.PictureBytes();
  }
  Bytes IndexChunk(uint64_t bytes) const {
    Bytes ix(bytes, 0x2A);
    std::memcpy(ix.data(), "ix00", 4);
    Put32(&ix, 4, uint32_t(bytes - 8));
    return ix;
  }
  void IndexHead(uint64_t at) {
    const Bytes ix = IndexChunk(RoomBytes());
    Seek(at);
    Put(Bytes(ix.begin(), ix.begin() + 8));
  }
  // The full standard index goes into its room (or its body, the head
  // being there); a new room is taken after the frames.
  void Index() {
    if (p_.indexesInLine) {
      Seek(size_);
      Chunk c;
      c.at = size_;
      const Bytes ix = IndexChunk(RoomBytes());
      std::memcpy(c.head, ix.data(), 8);
      chunks.push_back(c);
      Put(Bytes(ix.begin(), ix.begin() + 8));
      inLineBody_ = size_ + 8;
      size_ += RoomBytes();
      return;
    }
    const Bytes ix = IndexChunk(RoomBytes());
    if (p_.indexHeadFirst) {
      Seek(room_ + 8);
      Put(Bytes(ix.begin() + 8, ix.end()));
    } else {
      Seek(room_);
      Put(ix);
    }
    room_ = size_;
    size_ += RoomBytes();
    if (p_.indexHeadFirst) IndexHead(room_);
  }
  void Frame(uint32_t f) {
    const uint32_t bytes = FrameBytes(f);
    Bytes data(bytes);
    for (uint32_t i = 0; i < bytes; ++i) data[i] = uint8_t(0x80 | ((f * 37 + i) & 0x7F));
    frames.push_back(data);
    if (p_.seekEachFrame) Flush();
    Seek(size_);
    Chunk c;
    c.at = size_;
    c.frame = int(f);
    c.dataBytes = bytes;
    std::memcpy(c.head, "00dc", 4);
    Bytes head(8);
    std::memcpy(head.data(), "00dc", 4);
    Put32(&head, 4, bytes);
    std::memcpy(c.head + 4, &head[4], 4);
    chunks.push_back(c);
    if (p_.guess != Plan::kNoGuess) {
      const uint32_t guess = p_.guess == Plan::kZero ? 0 : 0x7FFFFFF0u;
      Put32(&head, 4, guess);
      patches_.push_back(Patch{size_ + 4, bytes, f + p_.patchAfter});
    }
    Put(head);
    Put(data);
    // A pad byte skipped is passed by the seek to what follows.
    if ((bytes & 1) && !p_.seekOverPads) Put(Bytes(1, 0));
    size_ = c.at + 8 + bytes + (bytes & 1);
  }
  void PatchDue(uint32_t f) {
    if (p_.patchAtEnd) return;
    for (size_t i = 0; i < patches_.size();) {
      if (patches_[i].due > f) {
        ++i;
        continue;
      }
      PatchSize(patches_[i]);
      patches_.erase(patches_.begin() + long(i));
    }
  }
  struct Patch {
    uint64_t at;
    uint32_t size;
    uint32_t due;
  };
  void PatchSize(const Patch& patch) {
    Bytes b(4);
    Put32(&b, 0, patch.size);
    Seek(patch.at);
    Put(b);
  }
  void FurtherPart() {
    Seek(size_);
    part_ = size_;
    Bytes heads(24, 0);
    std::memcpy(&heads[0], "RIFF", 4);
    std::memcpy(&heads[8], "AVIX", 4);
    std::memcpy(&heads[12], "LIST", 4);
    std::memcpy(&heads[20], "movi", 4);
    for (const uint64_t at : {size_, size_ + 12}) {
      Chunk c;
      c.at = at;
      c.headBytes = 12;
      std::memcpy(c.head, &heads[at - size_], 12);
      chunks.push_back(c);
    }
    Put(heads);   // sizes 0 until the part completes
    size_ += 24;
  }
  // Its own header: RIFF, a header list over everything to its frame list's head, that head.
  void Header() {
    Bytes h(p_.moviAt + 12, 0x11);
    std::memcpy(&h[0], "RIFF", 4);
    Put32(&h, 4, completed ? uint32_t(riffEnd_ - 8) : 0);
    std::memcpy(&h[8], "AVI LIST", 8);
    Put32(&h, 16, p_.moviAt - 20);
    std::memcpy(&h[20], "hdrl", 4);
    std::memcpy(&h[p_.moviAt], "LIST", 4);
    Put32(&h, p_.moviAt + 4, completed ? uint32_t(moviEnd_ - p_.moviAt - 8) : 0);
    std::memcpy(&h[p_.moviAt + 8], "movi", 4);
    Seek(0);
    Put(h);
  }
  void Complete() {
    for (const Patch& patch : patches_) PatchSize(patch);
    patches_.clear();
    Seek(size_);
    moviEnd_ = part_ ? p_.moviAt + 12 : size_;
    Chunk idx;
    idx.at = size_;
    Bytes idx1(8 + 16 * (frames.size() + 1), 0x33);
    std::memcpy(idx1.data(), "idx1", 4);
    Put32(&idx1, 4, uint32_t(idx1.size() - 8));
    std::memcpy(idx.head, idx1.data(), 8);
    chunks.push_back(idx);
    Put(idx1);
    Put(Bytes(8, 0));   // after the RIFF chunk, as the platform's multiplexer writes them
    riffEnd_ = part_ ? part_ : idx.at + idx1.size();
    if (p_.indexEvery && !p_.indexesInLine) {
      Seek(p_.indexHeadFirst ? room_ + 8 : room_);
      const Bytes ix = IndexChunk(RoomBytes());
      Put(p_.indexHeadFirst ? Bytes(ix.begin() + 8, ix.end()) : ix);
    }
    if (part_) {
      Bytes sizes(4);
      Put32(&sizes, 0, uint32_t(idx.at - part_ - 8));
      Seek(part_ + 4);
      Put(sizes);
      Put32(&sizes, 0, uint32_t(idx.at - part_ - 20));
      Seek(part_ + 16);
      Put(sizes);
    }
    completed = true;
    Header();
    Flush();
  }

  // A seek to where the buffer goes on anyway writes nothing.
  void Seek(uint64_t at) {
    if (at == pos_ + buffer_.size()) return;
    Flush();
    pos_ = at;
  }
  void Put(const Bytes& b) {
    for (size_t done = 0; done < b.size();) {
      const size_t n = std::min<size_t>(b.size() - done, p_.buffer - buffer_.size());
      buffer_.insert(buffer_.end(), b.begin() + long(done), b.begin() + long(done + n));
      done += n;
      if (buffer_.size() >= p_.buffer) Flush();
    }
  }
  void Flush() {
    if (buffer_.empty()) return;
    const uint64_t at = pos_, end = at + buffer_.size();
    if (image.size() < end) {
      image.resize(size_t(end), 0);
      wrote.resize(size_t(end), 0);
    }
    std::copy(buffer_.begin(), buffer_.end(), image.begin() + long(at));
    std::fill(wrote.begin() + long(at), wrote.begin() + long(end), 1);
    const Bytes out = std::move(buffer_);
    buffer_.clear();
    pos_ = end;
    write_(at, out.data(), out.size());
  }

  const Plan p_;
  WriteFn write_;
  uint64_t size_ = 0, pos_ = 0, room_ = 0, part_ = 0, moviEnd_ = 0, inLineBody_ = 0, riffEnd_ = 0;
  std::vector<Patch> patches_;
  Bytes buffer_;
};

// The disk under the layout: the file's bytes, and a look after every write.
struct Disk {
  Bytes file;
  std::function<void()> look;
  tyvcap::WriteAt Writer() {
    return [this](uint64_t at, const void* data, size_t n) {
      if (file.size() < at + n) file.resize(size_t(at + n), 0);
      std::memcpy(&file[size_t(at)], data, n);
      if (look) look();
      return true;
    };
  }
  tyvcap::ReadAt Reader() const {
    return [this](uint64_t at, void* data, size_t n) {
      if (at > file.size() || file.size() - at < n) return false;
      std::memcpy(data, file.data() + at, n);
      return true;
    };
  }
};

// What a look found wrong; empty when nothing.
using Fault = std::string;

// Every byte the multiplexer wrote is on the disk, but where our header
// (below headerEnd) or one of our JUNK heads stands (`exact`: everywhere).
inline Fault CheckMuxBytes(const Multiplexer& mux, const Bytes& file, uint64_t headerEnd, bool exact) {
  for (uint64_t p = 0; p < mux.image.size(); ++p) {
    if (!mux.wrote[p] || (p < file.size() && file[p] == mux.image[p])) continue;
    bool ours = !exact && p < headerEnd;
    for (uint64_t q = p >= 7 ? p - 7 : 0; !exact && !ours && q <= p; ++q)
      ours = q % 2 == 0 && q + 8 <= file.size() && std::memcmp(&file[q], "JUNK", 4) == 0;
    if (!ours) return "byte " + std::to_string(p) + " of the multiplexer's is not on the disk";
  }
  return {};
}

// What the multiplexer reads back, the disk as the layout shows it to it:
// every byte it wrote as it wrote it last.
inline Fault CheckMuxView(const Multiplexer& mux, const Bytes& file, const tyvcap::RecordingLayout& layout) {
  Bytes view(mux.image.size(), 0);
  std::copy(file.begin(), file.begin() + long(std::min(file.size(), view.size())), view.begin());
  layout.MuxView(0, view.data(), view.size());
  for (uint64_t p = 0; p < mux.image.size(); ++p)
    if (mux.wrote[p] && view[p] != mux.image[p])
      return "byte " + std::to_string(p) + " of the multiplexer's reads back other than it wrote it";
  return {};
}

// The frames a reader finds: each the multiplexer's frame of its number,
// whole, in order (none made up); at least `least`; the header's counts
// (at the given places) no more than they and at least `leastCounted`, and
// once `settled` the same in each place (between two of the layout's writes
// one may have followed the frames and the next not yet).
inline Fault CheckFrames(const Multiplexer& mux, const Disk& disk, uint32_t least, const tyvcap::ProvisionalHeader& h,
                         uint32_t leastCounted, bool settled = true) {
  const tyvcap::AviFrameChunks got = tyvcap::ReadAviFrameChunks(disk.file.size(), disk.Reader());
  if (got.refused) return "the file is refused";
  if (got.sizes.size() > mux.frames.size()) return "more frames than written";
  for (size_t i = 0; i < got.sizes.size(); ++i) {
    const Bytes& want = mux.frames[i];
    if (got.sizes[i] != want.size() || (!want.empty() && got.offsets.size() <= i))
      return "frame " + std::to_string(i) + " of another size";
    if (!want.empty() && std::memcmp(&disk.file[size_t(got.offsets[i])], want.data(), want.size()) != 0)
      return "frame " + std::to_string(i) + " holds other bytes";
  }
  if (got.sizes.size() < least)
    return std::to_string(got.sizes.size()) + " frames read of " + std::to_string(least) + " whole";
  const uint32_t length = Get32(disk.file, h.lengthAt), grand = Get32(disk.file, h.grandFramesAt);
  const uint32_t first = Get32(disk.file, h.totalFramesAt);
  const bool above = length > got.sizes.size() || grand > got.sizes.size() || first > got.sizes.size();
  if (above || (settled && (grand != length || first > length)))
    return "the header counts " + std::to_string(length) + " frames of " + std::to_string(got.sizes.size());
  if (length < leastCounted)
    return "the header counts " + std::to_string(length) + ", not " + std::to_string(leastCounted);
  return {};
}

// A whole RIFF file as strict readers want it: the RIFF chunk and its frame
// list end where the file ends (but for a byte after an odd end), every
// chunk in them whole. A crash between the file writer's growing the file
// and the sizes' following may leave the new room behind the RIFF chunk:
// zeros, or one JUNK chunk to the file's end.
inline Fault CheckWholeRiff(const Bytes& f, bool crashed = false) {
  if (f.size() < 12 || std::memcmp(f.data(), "RIFF", 4) != 0) return "no RIFF file";
  const uint64_t end = 8 + uint64_t(Get32(f, 4));
  const uint64_t fileEnd = f.size() & ~uint64_t{1};
  auto zerosFrom = [&f](uint64_t at) { return std::all_of(f.begin() + at, f.end(), [](uint8_t b) { return b == 0; }); };
  const bool roomBehind = crashed && end <= fileEnd &&
                          (zerosFrom(end) || (end + 8 <= fileEnd && std::memcmp(&f[end], "JUNK", 4) == 0 &&
                                              end + 8 + Get32(f, end + 4) == fileEnd && zerosFrom(fileEnd)));
  if (end != f.size() && end + 1 != f.size() && !roomBehind) return "the RIFF chunk does not end with the file";
  uint64_t at = 12, moviEnd = 0, moviData = 0;
  while (at + 8 <= end) {
    const uint64_t size = Get32(f, at + 4), next = at + 8 + size + (size & 1);
    if (next > end) return "chunk at " + std::to_string(at) + " runs past the RIFF chunk";
    if (std::memcmp(&f[at], "LIST", 4) == 0 && std::memcmp(&f[at + 8], "movi", 4) == 0) {
      moviData = at + 12;
      moviEnd = next;
    }
    at = next;
  }
  // The new room joins the frame list after the RIFF chunk, as a JUNK chunk of its own.
  const bool roomAfterList = crashed && moviEnd && moviEnd + 8 <= end && std::memcmp(&f[moviEnd], "JUNK", 4) == 0 &&
                             moviEnd + 8 + Get32(f, moviEnd + 4) == end;
  if (!moviEnd || (moviEnd != end && !roomAfterList)) return "the frame list does not end with the RIFF chunk";
  for (at = moviData; at + 8 <= moviEnd;) {
    if (!tyvcap::avi::IsChunkId(&f[at])) return "no chunk at " + std::to_string(at);
    const bool list = std::memcmp(&f[at], "LIST", 4) == 0 || std::memcmp(&f[at], "RIFF", 4) == 0;
    const uint64_t size = Get32(f, at + 4);
    at += list ? 12 : 8 + size + (size & 1);
  }
  return at == moviEnd ? Fault() : "the frame list's chunks do not end with it";
}

// Runs the plan through a layout that gives up past `patience` bytes,
// looking at the file after every write of the layout (as a crash between
// two of them leaves it) and after every write of the multiplexer. The
// first fault found; empty when none. `followed`: whether the layout
// stayed safe.
inline Fault RunPlan(const Plan& plan, uint64_t patience = tyvcap::RecordingLayout::kPatienceBytes,
                     bool* followed = nullptr, Bytes* completedFile = nullptr) {
  // Room the file writer keeps ahead of the bytes (its own is larger; any will do).
  constexpr uint64_t kLead = 600;
  Disk disk;
  const tyvcap::ProvisionalHeader header = tyvcap::ProvisionalAviHeader(FormatOf(plan), 200000);
  disk.file.resize(std::max<size_t>(header.bytes.size() + 8, 4096), 0);
  tyvcap::RecordingLayout layout(patience);
  if (!layout.Begin(header, disk.file.size(), disk.Reader(), disk.Writer())) return "the header was not laid";
  if (!layout.active()) return "no layout";
  Fault fault;
  bool wroteAny = false;
  Multiplexer* muxSeen = nullptr;
  // Between two writes of the layout: no frame made up, no count too high.
  disk.look = [&] {
    if (!fault.empty() || !muxSeen || !layout.active() || !layout.safe()) return;
    fault = CheckFrames(*muxSeen, disk, 0, header, 0, false);
    if (fault.empty() && wroteAny) fault = CheckWholeRiff(disk.file, true);
    if (!fault.empty()) fault = "between two writes of the layout: " + fault;
  };
  Multiplexer mux(plan, [&](uint64_t at, const uint8_t* data, size_t n) {
    if (!fault.empty()) return;
    // The file writer's rule: room ahead first, then the bytes.
    const uint64_t room = (at + n + kLead + tyvcap::kRoomStep - 1) / tyvcap::kRoomStep * tyvcap::kRoomStep;
    if (disk.file.size() < room) disk.file.resize(room, 0);
    if (!layout.Room(disk.file.size()) || !layout.Write(at, data, n)) {
      fault = "a write failed";
      return;
    }
    if (!fault.empty()) return;   // found between two writes of the layout
    wroteAny = true;
    const bool safe = layout.active() && layout.safe();
    fault = CheckMuxBytes(mux, disk.file, safe ? header.bytes.size() : 0, !layout.active());
    if (fault.empty()) fault = CheckMuxView(mux, disk.file, layout);
    if (fault.empty() && safe) {
      const uint32_t whole = mux.WholeFrames();
      fault = CheckFrames(mux, disk, whole, header, whole);
      if (fault.empty() && wroteAny) fault = CheckWholeRiff(disk.file);
    }
    if (!fault.empty()) fault = "after the multiplexer's write of " + std::to_string(n) + " at " + std::to_string(at) +
                                ": " + fault;
  });
  muxSeen = &mux;
  mux.Run();
  if (!fault.empty()) return fault;
  if (followed) *followed = layout.safe();
  disk.look = nullptr;
  if (!layout.Release()) return "the release failed";
  fault = CheckMuxBytes(mux, disk.file, 0, true);
  if (fault.empty()) fault = CheckMuxView(mux, disk.file, layout);
  if (!fault.empty()) return "in the completed file: " + fault;
  if (completedFile) *completedFile = disk.file;
  return {};
}

}  // namespace muxmodel
