#include "avi_cut.h"

#include <cstring>
#include <vector>

namespace tyvcap {
namespace {

using avi::Is;
using avi::Put32;
using avi::U32;
using avi::U64;

struct Stream {
  uint64_t strh = 0;
  uint64_t indx = 0;
};

// Where the fields to mend lie: chunk offsets, 0 for none.
struct Layout {
  uint64_t avih = 0;
  uint64_t dmlh = 0;
  uint64_t movi = 0;   // the LIST chunk of the frames
  std::vector<Stream> streams;
};

constexpr size_t kMaxStreams = 100;

// The chunks of [begin, end) and of the header lists inside them.
void WalkHeader(const ReadAt& read, uint64_t begin, uint64_t end, Layout* layout) {
  for (uint64_t at = begin; at <= end && end - at >= 8;) {
    uint8_t head[12];
    if (!read(at, head, 8)) return;
    const uint32_t size = U32(head + 4);
    const uint64_t next = at + 8 + size + (size & 1);
    const uint64_t inner = next < end ? next : end;
    // A frame list of size 0 runs to the end of the file.
    if (Is(head, "LIST") && (size >= 4 || size == 0) && read(at + 8, head + 8, 4)) {
      if (Is(head + 8, "strl")) {
        if (layout->streams.size() >= kMaxStreams) return;
        layout->streams.emplace_back();
      }
      if (Is(head + 8, "hdrl") || Is(head + 8, "strl") || Is(head + 8, "odml"))
        WalkHeader(read, at + 12, inner, layout);
      if (Is(head + 8, "movi")) {
        layout->movi = at;
        return;
      }
    } else if (Is(head, "avih") && size >= 56) {
      layout->avih = at;
    } else if (Is(head, "dmlh") && size >= 4) {
      layout->dmlh = at;
    } else if (Is(head, "strh") && size >= 48 && !layout->streams.empty()) {
      layout->streams.back().strh = at;
    } else if (Is(head, "indx") && size >= 24 && !layout->streams.empty()) {
      layout->streams.back().indx = at;
    }
    if (next > end) return;
    at = next;
  }
}

// The header of a RIFF AVI within its first `limit` bytes; false when it
// lacks the main header or the frame list.
bool ReadLayout(uint64_t limit, const ReadAt& read, Layout* layout) {
  uint8_t riff[12];
  if (limit < 12 || !read(0, riff, 12) || !Is(riff, "RIFF") || !Is(riff + 8, "AVI ")) return false;
  WalkHeader(read, 12, limit, layout);
  return layout->avih && layout->movi && layout->movi + 12 <= limit;
}

bool Patch32(const ReadAt& read, const WriteAt& write, uint64_t at, uint32_t value, uint32_t clearBits = 0) {
  uint8_t b[4];
  if (clearBits) {
    if (!read(at, b, 4)) return false;
    value = U32(b) & ~clearBits;
  }
  Put32(b, value);
  return write(at, b, 4);
}

// The index chunks of one stream's super index that still fit below `end`,
// each listing only the frames that do; false when a write failed.
bool CutSuperIndex(uint64_t at, uint64_t end, const ReadAt& read, const WriteAt& write) {
  uint8_t head[32];
  if (!read(at, head, sizeof head)) return true;   // no index to mend
  const uint32_t capacity = (U32(head + 4) - 24) / 16;
  uint32_t listed = U32(head + 12);
  if (listed > capacity) listed = capacity;
  uint32_t kept = 0;
  for (; kept < listed; ++kept) {
    const uint64_t entryAt = at + 32 + uint64_t{kept} * 16;
    uint8_t entry[16];
    if (!read(entryAt, entry, sizeof entry)) break;
    const uint64_t chunk = U64(entry);
    const uint32_t chunkBytes = U32(entry + 8);
    uint8_t ix[32];
    if (chunk >= end || end - chunk < chunkBytes || chunkBytes < 32 || !read(chunk, ix, sizeof ix)) break;
    const uint32_t room = (chunkBytes - 32) / 8;
    uint32_t entries = U32(ix + 12);
    if (entries > room) entries = room;
    std::vector<uint8_t> list(size_t{entries} * 8);
    if (!list.empty() && !read(chunk + 32, list.data(), list.size())) break;
    const uint64_t base = U64(ix + 20);
    uint32_t whole = 0;
    for (; whole < entries; ++whole) {
      const uint64_t data = base + U32(&list[size_t{whole} * 8]);
      const uint64_t bytes = U32(&list[size_t{whole} * 8 + 4]) & 0x7fffffffu;
      if (data > end || end - data < bytes) break;
    }
    if (whole == 0) break;
    if (!Patch32(read, write, chunk + 12, whole) || !Patch32(read, write, entryAt + 12, whole)) return false;
    if (whole < entries) {
      ++kept;
      break;
    }
  }
  return Patch32(read, write, at + 12, kept);
}

}  // namespace

AviCut CutAviAfterWriteFault(uint64_t written, const ReadAt& read, const WriteAt& write) {
  AviCut cut;
  Layout layout;
  if (!ReadLayout(written, read, &layout)) return cut;
  // Every whole chunk of the frame list, up to the first that is cut short
  // or was never written.
  std::vector<uint32_t> frames(kMaxStreams, 0);
  uint8_t list[8];
  if (!read(layout.movi, list, sizeof list)) return cut;
  // The list ends where the multiplexer's count of it says, or earlier; a
  // size of 0 runs to the end.
  const uint64_t listEnd = U32(list + 4) ? layout.movi + 8 + U32(list + 4) : written;
  const uint64_t limit = listEnd < written ? listEnd : written;
  bool shortChunk = false;
  const uint64_t at = avi::WalkChunks(read, layout.movi + 12, limit, false,
                                      [&frames](const uint8_t* id, uint64_t, uint64_t) {
                                        if (avi::IsFrameChunk(id)) ++frames[static_cast<size_t>(avi::StreamOf(id))];
                                        return true;
                                      },
                                      &shortChunk);
  cut.end = at;
  cut.frames = frames[0];
  // The file has no old-style index any more: the flag that says so goes.
  constexpr uint32_t kHasIndex = 0x10;
  bool ok = Patch32(read, write, 4, static_cast<uint32_t>(at - 8)) &&
            Patch32(read, write, layout.movi + 4, static_cast<uint32_t>(at - layout.movi - 8)) &&
            Patch32(read, write, layout.avih + 20, 0, kHasIndex) && Patch32(read, write, layout.avih + 24, frames[0]);
  if (ok && layout.dmlh) ok = Patch32(read, write, layout.dmlh + 8, frames[0]);
  for (size_t s = 0; ok && s < layout.streams.size(); ++s) {
    if (layout.streams[s].strh) ok = Patch32(read, write, layout.streams[s].strh + 40, frames[s]);
    if (ok && layout.streams[s].indx) ok = CutSuperIndex(layout.streams[s].indx, at, read, write);
  }
  cut.valid = ok;
  return cut;
}

uint32_t AviHeaderFrames(uint64_t fileSize, const ReadAt& read) {
  Layout layout;
  if (!ReadLayout(fileSize, read, &layout) || layout.streams.empty() || !layout.streams[0].strh) return 0;
  uint8_t length[4];
  return read(layout.streams[0].strh + 40, length, 4) ? U32(length) : 0;
}

}  // namespace tyvcap
