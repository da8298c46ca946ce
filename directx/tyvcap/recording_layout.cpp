#include "recording_layout.h"

#include <algorithm>
#include <cstring>

namespace tyvcap {

using avi::Is;
using avi::Put32;
using avi::U32;

std::vector<uint8_t> ProvisionalAviHeader(const std::vector<uint8_t>& format, int64_t frameDuration) {
  if (format.size() < 40 || U32(format.data()) < 40 || format.size() % 2 || format.size() > 0xFFFF ||
      frameDuration <= 0)
    return {};
  const uint32_t width = U32(&format[4]);
  const int32_t height = static_cast<int32_t>(U32(&format[8]));
  const uint32_t rows = static_cast<uint32_t>(height < 0 ? -int64_t{height} : height);
  const uint32_t formatBytes = static_cast<uint32_t>(format.size());
  std::vector<uint8_t> b(172 + formatBytes + 12, 0);
  auto tag = [&b](size_t at, const char* t) { std::memcpy(&b[at], t, 4); };
  tag(0, "RIFF");
  tag(8, "AVI ");
  tag(12, "LIST");
  Put32(&b[16], 152 + formatBytes);
  tag(20, "hdrl");
  tag(24, "avih");
  Put32(&b[28], 56);
  constexpr uint32_t kTrustChunkTypes = 0x800;
  Put32(&b[32], static_cast<uint32_t>(frameDuration / 10));   // microseconds a frame
  Put32(&b[44], kTrustChunkTypes);
  Put32(&b[56], 1);   // streams
  Put32(&b[64], width);
  Put32(&b[68], rows);
  tag(88, "LIST");
  Put32(&b[92], 76 + formatBytes);
  tag(96, "strl");
  tag(100, "strh");
  Put32(&b[104], 56);
  tag(108, "vids");
  Put32(&b[128], static_cast<uint32_t>(frameDuration));   // scale
  Put32(&b[132], 10000000);                                // rate
  Put32(&b[148], 0xffffffffu);                             // quality
  Put32(&b[160], width | rows << 16);                      // frame rectangle
  tag(164, "strf");
  Put32(&b[168], formatBytes);
  std::memcpy(&b[172], format.data(), formatBytes);
  tag(172 + formatBytes, "LIST");
  tag(180 + formatBytes, "movi");
  return b;
}

ProvisionalSizes ProvisionalAviSizes(uint64_t end, uint64_t frameList) {
  ProvisionalSizes sizes;
  if (end < frameList + 8 || end - 8 > UINT32_MAX) return sizes;
  sizes.riff = static_cast<uint32_t>(end - 8);
  sizes.frameList = static_cast<uint32_t>(end - frameList - 8);
  return sizes;
}

namespace {

constexpr uint32_t kHeadBytes = 0xFF;    // the 8 bytes of a chunk head
constexpr uint32_t kListType = 0xF00;    // a list's type after them

bool Write32(const WriteAt& write, uint64_t at, uint32_t value) {
  uint8_t b[4];
  Put32(b, value);
  return write(at, b, 4);
}

// Writes [at, at + n) of data but for the bytes inside the two 8-byte windows.
bool WriteAround(uint64_t at, const uint8_t* data, size_t n, uint64_t first, uint64_t second, const WriteAt& write) {
  const uint64_t end = at + n;
  uint64_t windows[2][2] = {{first, first + 8}, {second, second + 8}};
  if (windows[0][0] > windows[1][0]) std::swap(windows[0], windows[1]);
  uint64_t from = at;
  for (const auto& w : windows) {
    const uint64_t stop = std::min(std::max(w[0], from), end);
    if (stop > from && !write(from, data + (from - at), static_cast<size_t>(stop - from))) return false;
    from = std::max(from, std::min(w[1], end));
  }
  return from >= end || write(from, data + (from - at), static_cast<size_t>(end - from));
}

// A JUNK chunk's head at `at`, the chunk reaching to `end`.
bool WriteJunk(uint64_t at, uint64_t end, const WriteAt& write) {
  uint8_t junk[8] = {'J', 'U', 'N', 'K'};
  Put32(junk + 4, static_cast<uint32_t>(std::min<uint64_t>(end - at - 8, UINT32_MAX)));
  return write(at, junk, sizeof junk);
}

}  // namespace

bool RecordingLayout::WriteRoomJunk(uint64_t at, const WriteAt& write) const {
  if (room_ < at + 8) return true;   // the room comes first, then this
  return WriteJunk(at, room_, write);
}

bool RecordingLayout::Begin(const std::vector<uint8_t>& header, uint64_t roomEnd, const WriteAt& write) {
  active_ = false;
  if (header.size() < 24 || header.size() % 2 || !Is(&header[header.size() - 12], "LIST") ||
      !Is(&header[header.size() - 4], "movi") || roomEnd < header.size() + 8)
    return true;
  frameList_ = header.size() - 12;
  junk_ = high_ = header.size();
  room_ = roomEnd;
  headMask_ = 0;
  frames_ = 0;
  following_ = true;
  // Until the first frame the sizes say "to the end": a file that ends
  // before it is one cut short, not a complete one of no frames.
  sized_ = ProvisionalSizes();
  shown_ = false;
  if (!write(0, header.data(), header.size()) || !WriteRoomJunk(junk_, write)) return false;
  active_ = true;
  return true;
}

bool RecordingLayout::Room(uint64_t roomEnd, const WriteAt& write) {
  // The JUNK head and the sizes follow the room as it grows.
  const bool grown = roomEnd != room_;
  room_ = roomEnd;
  if (!active_ || !grown) return true;
  if (!WriteRoomJunk(junk_, write)) return false;
  return WriteSizes(write);
}

bool RecordingLayout::WriteSizes(const WriteAt& write) {
  if (!shown_) return true;
  const ProvisionalSizes sizes = ProvisionalAviSizes(room_, frameList_);
  if (sizes.riff == sized_.riff && sizes.frameList == sized_.frameList) return true;
  sized_ = sizes;
  return Write32(write, 4, sizes.riff) && Write32(write, frameList_ + 4, sizes.frameList);
}

bool RecordingLayout::Release(const WriteAt& write) {
  if (!active_) return true;
  active_ = false;
  for (uint64_t i = 0; i < 8;) {
    if (!(headMask_ & (1u << i))) {
      ++i;
      continue;
    }
    uint64_t run = i;
    while (run < 8 && (headMask_ & (1u << run))) ++run;
    if (!write(junk_ + i, head_ + i, static_cast<size_t>(run - i))) return false;
    i = run;
  }
  return true;
}

void RecordingLayout::Take(uint64_t chunk, uint64_t at, const uint8_t* data, size_t n) {
  const uint64_t from = std::max(chunk, at), to = std::min(chunk + sizeof head_, at + n);
  for (uint64_t p = from; p < to; ++p) {
    head_[p - chunk] = data[p - at];
    headMask_ |= 1u << (p - chunk);
  }
}

bool RecordingLayout::Write(uint64_t at, const uint8_t* data, size_t n, const WriteAt& write) {
  if (!active_) return write(at, data, n);
  // The multiplexer's header: it completes the file, which is its own again.
  if (at < frameList_ + 12) return Release(write) && write(at, data, n);
  const uint64_t end = at + n;
  const uint64_t oldJunk = junk_;
  uint64_t chunk = junk_;   // the chunk not yet whole
  uint64_t holeEnd = 0;
  // A hole left after the whole chunks, for an index to come: a JUNK chunk
  // of its size. One anywhere else, or too small, ends the following.
  if (at > high_) {
    if (following_ && junk_ == high_ && at - high_ >= 8) {
      holeEnd = chunk = at;
      headMask_ = 0;
    } else {
      following_ = false;
    }
  }
  high_ = std::max(high_, end);
  // The head of the chunk our last JUNK head stood on, once it is whole.
  uint8_t oldHead[8] = {};
  Take(chunk, at, data, n);
  while (following_) {
    if ((headMask_ & kHeadBytes) != kHeadBytes) break;
    if (!avi::IsChunkId(head_)) {
      following_ = false;
      break;
    }
    // Lists hold chunks: a list of chunks ("rec "), or a further part with its frame list.
    const bool list = Is(head_, "LIST") || Is(head_, "RIFF");
    if (list && (headMask_ & kListType) != kListType) break;
    const uint32_t size = U32(head_ + 4);
    const uint64_t next = list ? chunk + 12 : chunk + 8 + size + (size & 1);
    if (next > high_) break;
    if (!list && avi::IsFrameChunk(head_, 0)) ++frames_;
    if (chunk == oldJunk) std::memcpy(oldHead, head_, sizeof oldHead);
    chunk = next;
    headMask_ = 0;
    Take(chunk, at, data, n);
  }
  // The multiplexer's bytes, but for the heads our JUNK heads stand on; then
  // our last JUNK head moves on, and only then are the chunks before it
  // shown: a crash between any two writes finds a whole file.
  if (!WriteAround(at, data, n, oldJunk, chunk, write)) return false;
  if (!shown_) {
    shown_ = true;
    if (!WriteSizes(write)) return false;
  }
  if (chunk == oldJunk) return true;
  junk_ = chunk;
  if (!WriteRoomJunk(junk_, write)) return false;
  if (holeEnd) return WriteJunk(oldJunk, holeEnd, write);
  return write(oldJunk, oldHead, sizeof oldHead);
}

}  // namespace tyvcap
