#include "directx/tyvcap/avi/avi_cut.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tyvcap {
namespace {

using avi::Chunk;
using avi::ChunkAt;
using avi::Is;
using avi::ListOf;
using avi::Put32;
using avi::U32;
using avi::U64;

struct Stream {
  Chunk strh;   // size 0 for none
  Chunk indx;
  bool video = false;
};

// The header's chunks whose fields are mended, each whole below what was
// written; size 0 for none.
struct Header {
  Chunk avih;
  Chunk dmlh;
  std::vector<Stream> streams;
};

constexpr size_t kMaxStreams = 100;

// The main header, the stream headers with their super indexes and the
// extended header of the header list `hdrl`.
Header ReadHeader(const ReadAt& read, const Chunk& hdrl) {
  Header h;
  Chunk c, in;
  for (uint64_t at = hdrl.data + 4; ChunkAt(read, at, hdrl.data + hdrl.size, &c); at = c.next()) {
    if (Is(c.id, "avih") && c.size >= 56 && !h.avih.size) h.avih = c;
    if (ListOf(read, c, "odml"))
      for (uint64_t i = c.data + 4; ChunkAt(read, i, c.data + c.size, &in); i = in.next())
        if (Is(in.id, "dmlh") && in.size >= 4) h.dmlh = in;
    if (!ListOf(read, c, "strl") || h.streams.size() == kMaxStreams) continue;
    Stream s;
    for (uint64_t i = c.data + 4; ChunkAt(read, i, c.data + c.size, &in); i = in.next()) {
      uint8_t type[4];
      if (Is(in.id, "strh") && in.size >= 48 && read(in.data, type, 4)) {
        s.strh = in;
        s.video = Is(type, "vids");
      }
      if (Is(in.id, "indx") && in.size >= 24) s.indx = in;
    }
    h.streams.push_back(s);
  }
  return h;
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

// A RIFF or LIST size for a chunk from `at` to `end`: 0 ("to the end of
// the file") where it does not fit 32 bits.
uint32_t SizeField(uint64_t at, uint64_t end) {
  const uint64_t size = end - at - 8;
  return size <= UINT32_MAX ? static_cast<uint32_t>(size) : 0;
}

// The standard indexes of one stream's super index that lie below `end`,
// each listing only the chunks that do; the chunks they list into *listed.
// False when a write failed.
bool CutSuperIndex(const Chunk& indx, uint64_t end, const ReadAt& read, const WriteAt& write, uint64_t* listed) {
  uint8_t head[24];
  if (!read(indx.data, head, sizeof head)) return true;   // no index to mend
  const uint32_t entries = std::min<uint32_t>(U32(head + 4), (indx.size - 24) / 16);
  *listed = 0;
  uint32_t kept = 0;
  for (; kept < entries; ++kept) {
    const uint64_t entryAt = indx.data + 24 + uint64_t{kept} * 16;
    uint8_t entry[16];
    Chunk ix;
    uint8_t ixHead[24];
    if (!read(entryAt, entry, sizeof entry) || !ChunkAt(read, U64(entry), end, &ix) || ix.size < 24 ||
        !read(ix.data, ixHead, sizeof ixHead))
      break;
    const uint32_t count = std::min<uint32_t>(U32(ixHead + 4), (ix.size - 24) / 8);
    std::vector<uint8_t> list(size_t{count} * 8);
    if (!list.empty() && !read(ix.data + 24, list.data(), list.size())) break;
    const uint64_t base = U64(ixHead + 12);
    uint32_t whole = 0;
    for (; whole < count; ++whole) {
      const uint64_t data = base + U32(&list[size_t{whole} * 8]);
      const uint64_t bytes = U32(&list[size_t{whole} * 8 + 4]) & avi::kIndexSizeMask;
      if (data > end || end - data < bytes) break;
    }
    if (whole == 0) break;
    if (!Patch32(read, write, ix.data + 4, whole) || !Patch32(read, write, entryAt + 12, whole)) return false;
    *listed += whole;
    if (whole < count) {
      ++kept;
      break;
    }
  }
  return Patch32(read, write, indx.data + 4, kept);
}

// Where the top level of a part ends from `at` on: after the whole chunks
// that stand there, up to the next part's head, bytes that are no chunk or
// `end`.
uint64_t TopLevelEnd(const ReadAt& read, uint64_t at, uint64_t end) {
  for (Chunk c; ChunkAt(read, at, end, &c) && avi::IsChunkId(c.id) && !Is(c.id, "RIFF");) at = std::min(c.next(), end);
  return at;
}

// The chunks of a stream's data ("NNdb", "NNdc", "NNwb"), which its index lists.
int DataStreamOf(const uint8_t* id) { return id[2] == 'p' && id[3] == 'c' ? -1 : avi::StreamOf(id); }

}  // namespace

AviCut CutAviAfterWriteFault(uint64_t written, const ReadAt& read, const WriteAt& write) {
  AviCut cut;
  // Whatever the file says, nothing at or past `written` is read or mended.
  const ReadAt below = [&read, written](uint64_t at, void* data, size_t n) {
    return at <= written && n <= written - at && read(at, data, n);
  };
  const WriteAt mend = [&write, written](uint64_t at, const void* data, size_t n) {
    return at <= written && n <= written - at && write(at, data, n);
  };
  const avi::Parts layout = avi::ReadParts(written, below);
  if (layout.parts.empty()) return cut;
  const avi::Part& first = layout.parts.front();
  Chunk hdrl;
  if (!first.hdrl || !first.movi || !ChunkAt(below, first.hdrl, first.end, &hdrl)) return cut;
  const Header header = ReadHeader(below, hdrl);
  if (!header.avih.size) return cut;

  // Every whole chunk of the frame lists of every part, up to the first that
  // is cut short or was never written: the file ends after it. A part of
  // which no chunk stayed goes.
  std::vector<uint32_t> frames(kMaxStreams, 0), chunks(kMaxStreams, 0);
  uint32_t firstPartFrames = 0;
  size_t last = 0;           // the last part kept
  bool listWhole = false;    // its frame list stays as it was
  uint64_t end = first.movi + 12;
  for (size_t i = 0; i < layout.parts.size(); ++i) {
    const avi::Part& p = layout.parts[i];
    bool shortChunk = false;
    uint32_t found = 0;
    const uint64_t at = avi::WalkChunks(below, p.movi + avi::kListHeadBytes, p.moviEnd,
                                        [&](const uint8_t* id, uint64_t, uint64_t) {
                                          const int s = DataStreamOf(id);
                                          if (s < 0 || static_cast<size_t>(s) >= kMaxStreams) return true;
                                          ++found;
                                          ++chunks[static_cast<size_t>(s)];
                                          if (avi::IsFrameChunk(id)) ++frames[static_cast<size_t>(s)];
                                          return true;
                                        },
                                        &shortChunk);
    if (i > 0 && found == 0) break;
    last = i;
    if (i == 0) firstPartFrames = frames[0];
    uint8_t list[8];
    listWhole = at == p.moviEnd && below(p.movi, list, 8) && U32(list + 4) != 0 &&
                p.movi + 8 + uint64_t{U32(list + 4)} == p.moviEnd;
    end = at;
    if (!listWhole) break;
    // After a whole frame list the part goes on to its end, where it says
    // where that is; not saying it, over the whole chunks after its frame
    // list (its old index) up to the next part's head.
    end = p.open ? TopLevelEnd(below, std::min(p.moviEnd + (p.moviEnd - p.movi) % 2, p.end), p.end) : p.end;
  }
  const avi::Part& lastPart = layout.parts[last];
  cut.end = end;
  cut.frames = frames[0];

  // Each part kept says where it ends; where the file now ends inside the
  // last one's frame list, so does that list.
  bool ok = true;
  for (size_t i = 0; ok && i < last; ++i)
    if (layout.parts[i].open) ok = Patch32(below, mend, layout.parts[i].at + 4, SizeField(layout.parts[i].at, layout.parts[i].end));
  if (ok) ok = Patch32(below, mend, lastPart.at + 4, SizeField(lastPart.at, end));
  if (ok && !listWhole) ok = Patch32(below, mend, lastPart.movi + 4, SizeField(lastPart.movi, end));
  // The first part's old index stays only where the file goes on after it.
  Chunk idx1;
  const bool idx1Kept = first.idx1 && ChunkAt(below, first.idx1, end, &idx1);
  constexpr uint32_t kHasIndex = 0x10;
  if (ok && !idx1Kept) ok = Patch32(below, mend, header.avih.data + 12, 0, kHasIndex);
  // The main header counts the first part's frames; the extended header and
  // each video stream's header count them all.
  if (ok) ok = Patch32(below, mend, header.avih.data + 16, firstPartFrames);
  if (ok && header.dmlh.size) ok = Patch32(below, mend, header.dmlh.data, frames[0]);
  for (size_t s = 0; ok && s < header.streams.size(); ++s) {
    const Stream& stream = header.streams[s];
    if (stream.strh.size && stream.video) ok = Patch32(below, mend, stream.strh.data + 32, frames[s]);
    if (!ok || !stream.indx.size) continue;
    // A super index that no longer lists every chunk kept would stop its
    // readers early: without it they walk the frame lists.
    uint64_t listed = 0;
    ok = CutSuperIndex(stream.indx, end, below, mend, &listed);
    if (ok && listed < chunks[s]) ok = Patch32(below, mend, stream.indx.data + 4, 0);
  }
  cut.valid = ok;
  return cut;
}

uint32_t AviHeaderFrames(uint64_t fileSize, const ReadAt& read) {
  const avi::Parts layout = avi::ReadFirstPart(fileSize, read);
  Chunk hdrl;
  if (layout.parts.empty() || !layout.parts[0].hdrl || !ChunkAt(read, layout.parts[0].hdrl, layout.parts[0].end, &hdrl))
    return 0;
  const Header header = ReadHeader(read, hdrl);
  uint8_t length[4];
  return !header.streams.empty() && header.streams[0].strh.size && read(header.streams[0].strh.data + 32, length, 4)
             ? U32(length)
             : 0;
}

}  // namespace tyvcap
