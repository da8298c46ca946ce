#include "directx/tyvcap/avi/avi_layout.h"

#include <algorithm>
#include <cstring>

namespace tyvcap {
namespace avi {

bool Is(const uint8_t* p, const char* fourcc) { return std::memcmp(p, fourcc, 4) == 0; }

bool IsChunkId(const uint8_t* id) {
  for (int i = 0; i < 4; ++i)
    if (id[i] < 0x20 || id[i] > 0x7e) return false;
  return true;
}

int StreamOf(const uint8_t* id) {
  if (id[0] < '0' || id[0] > '9' || id[1] < '0' || id[1] > '9') return -1;
  return (id[0] - '0') * 10 + (id[1] - '0');
}

bool IsFrameChunk(const uint8_t* id, int stream) {
  const int of = StreamOf(id);
  return of >= 0 && (stream < 0 || of == stream) && id[2] == 'd' && (id[3] == 'b' || id[3] == 'c');
}

Chunk ChunkOfHead(const uint8_t* head, uint64_t at) {
  Chunk c;
  std::memcpy(c.id, head, 4);
  c.size = U32(head + 4);
  c.data = at + kChunkHeadBytes;
  return c;
}

bool ChunkAt(const ReadAt& read, uint64_t at, uint64_t end, Chunk* c) {
  uint8_t head[kChunkHeadBytes];
  if (at > end || end - at < kChunkHeadBytes || !read(at, head, kChunkHeadBytes)) return false;
  *c = ChunkOfHead(head, at);
  return c->size <= end - c->data;
}

bool IsListKind(const uint8_t* id) { return Is(id, "LIST") || Is(id, "RIFF"); }

bool StepsInto(const uint8_t* head) {
  if (Is(head, "RIFF")) return Is(head + kChunkHeadBytes, "AVIX");
  return Is(head, "LIST") && (Is(head + kChunkHeadBytes, "movi") || Is(head + kChunkHeadBytes, "rec "));
}

bool ListOf(const ReadAt& read, const Chunk& c, const char* type) {
  uint8_t t[4];
  return Is(c.id, "LIST") && c.size >= 4 && read(c.data, t, 4) && Is(t, type);
}

namespace {

// The end of a list or RIFF chunk at `at` whose size is `size`, within
// `end`: a size of 0 or one running past `end` reaches to `end`.
uint64_t EndOf(uint64_t at, uint32_t size, uint64_t end, bool* open) {
  const uint64_t claimed = at + kChunkHeadBytes + uint64_t{size};
  *open = size == 0 || claimed > end;
  return *open ? end : claimed;
}

// A read-ahead over the file for walks over many small chunks.
class Window {
 public:
  explicit Window(const ReadAt& read) : read_(read) {}
  bool Read(uint64_t at, uint64_t end, uint8_t* out, size_t n) {
    if (at < from_ || at + n > from_ + bytes_) {
      const uint64_t left = end > at ? end - at : 0;
      const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof buffer_, left));
      if (want < n || !read_(at, buffer_, want)) {
        bytes_ = 0;
        return read_(at, out, n);
      }
      from_ = at;
      bytes_ = want;
    }
    std::memcpy(out, buffer_ + (at - from_), n);
    return true;
  }

 private:
  const ReadAt& read_;
  uint64_t from_ = 0;
  size_t bytes_ = 0;
  uint8_t buffer_[4096];
};

// The top level of a part: its header list, old index and frame list. A
// part that does not say where it ends ends where the next part begins.
void ReadPartTop(const ReadAt& read, Part* p, bool* cut) {
  for (uint64_t at = p->at + kListHeadBytes; at <= p->end && p->end - at >= kChunkHeadBytes;) {
    uint8_t head[kListHeadBytes];
    if (!read(at, head, kChunkHeadBytes) || !IsChunkId(head)) return;
    if (p->open && Is(head, "RIFF")) {
      p->end = at;
      return;
    }
    const Chunk c = ChunkOfHead(head, at);
    if (Is(head, "LIST") && p->end - at >= kListHeadBytes && read(c.data, head + kChunkHeadBytes, 4) &&
        Is(head + kChunkHeadBytes, "movi")) {
      bool open = false;
      if (!p->movi) {
        p->movi = at;
        p->moviEnd = EndOf(at, static_cast<uint32_t>(c.size), p->end, &open);
      }
      // A frame list that does not say where it ends is the last thing of its part.
      *cut = *cut || open;
      if (open) return;
    }
    if (c.size > p->end - c.data) return;
    if (ListOf(read, c, "hdrl") && !p->hdrl) p->hdrl = at;
    if (Is(head, "idx1") && !p->idx1) p->idx1 = at;
    at = c.next();
  }
}

bool RunsToTheEnd(const Part& p, uint64_t fileSize) { return p.open && p.end == fileSize; }

// The part of the kind ("AVI " or "AVIX") whose head is at `at`; false
// when none begins there. A part running to the file's end, its size
// never written, leaves the file cut.
bool ReadPart(uint64_t fileSize, const ReadAt& read, uint64_t at, const char* kind, Part* p, bool* cut) {
  uint8_t head[kListHeadBytes];
  if (at > fileSize || fileSize - at < kListHeadBytes || !read(at, head, kListHeadBytes) || !Is(head, "RIFF") ||
      !Is(head + kChunkHeadBytes, kind))
    return false;
  p->at = at;
  p->end = EndOf(at, U32(head + 4), fileSize, &p->open);
  ReadPartTop(read, p, cut);
  *cut = *cut || RunsToTheEnd(*p, fileSize);
  return true;
}

// Where the part after p begins: after its pad byte when its size is odd.
uint64_t After(const Part& p) { return p.open ? p.end : p.end + (p.end - p.at) % 2; }

}  // namespace

Parts ReadFirstPart(uint64_t fileSize, const ReadAt& read) {
  Parts out;
  Part first;
  if (ReadPart(fileSize, read, 0, "AVI ", &first, &out.cut)) out.parts.push_back(first);
  return out;
}

void ReadFurtherParts(uint64_t fileSize, const ReadAt& read, Parts* parts) {
  if (parts->parts.empty() || RunsToTheEnd(parts->parts.back(), fileSize)) return;
  Window window(read);
  const ReadAt ahead = [&window, fileSize](uint64_t at, void* data, size_t n) {
    return window.Read(at, fileSize, static_cast<uint8_t*>(data), n);
  };
  uint64_t at = After(parts->parts.back());
  for (Part p; ReadPart(fileSize, ahead, at, "AVIX", &p, &parts->cut); p = Part{}) {
    if (p.movi && p.moviEnd - p.movi >= kListHeadBytes + kChunkHeadBytes) parts->parts.push_back(p);
    if (RunsToTheEnd(p, fileSize)) return;
    at = After(p);
  }
  // A further part begun, but cut before its head is whole.
  uint8_t head[4];
  parts->cut = parts->cut ||
               (at < fileSize && fileSize - at >= 4 && fileSize - at < kListHeadBytes && read(at, head, 4) &&
                Is(head, "RIFF"));
}

Parts ReadParts(uint64_t fileSize, const ReadAt& read) {
  Parts out = ReadFirstPart(fileSize, read);
  ReadFurtherParts(fileSize, read, &out);
  return out;
}

uint64_t WalkChunks(const ReadAt& read, uint64_t at, uint64_t end,
                    const std::function<bool(const uint8_t* id, uint64_t size, uint64_t data)>& each, bool* cut) {
  Window window(read);
  uint64_t whole = at;
  while (at <= end && end - at >= kChunkHeadBytes) {
    uint8_t head[kListHeadBytes];
    if (!window.Read(at, end, head, kChunkHeadBytes) || !IsChunkId(head)) return whole;
    if (IsListKind(head) && end - at >= kListHeadBytes &&
        window.Read(at + kChunkHeadBytes, end, head + kChunkHeadBytes, 4) && StepsInto(head)) {
      at += kListHeadBytes;
      whole = at;
      continue;
    }
    const Chunk c = ChunkOfHead(head, at);
    if (c.size > end - c.data) {
      *cut = true;
      return whole;
    }
    if (!each(head, c.size, c.data)) return whole;
    // A chunk of an odd size is followed by a pad byte, which the end of the file may lack.
    whole = at = std::min(c.next(), end);
  }
  if (at < end) *cut = true;
  return whole;
}

}  // namespace avi
}  // namespace tyvcap
