// The layout of a RIFF AVI file as every reader of it in the library sees
// it: its bytes, its chunks, its parts (a large file continues in further
// "RIFF" "AVIX" parts, each with a frame list of its own) and the walk over
// the chunks of its frame lists. A size of 0 (a recording that never
// completed) or one running past the end (a file cut short, or a part whose
// size was never written, 0xFFFFFFFF) reaches to the end of what holds it.
// Platform-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace tyvcap {

// Reads n bytes at offset of the file; false when they are not all there.
using ReadAt = std::function<bool(uint64_t offset, void* data, size_t n)>;
// Writes n bytes at offset of the file; false when they are not all written.
using WriteAt = std::function<bool(uint64_t offset, const void* data, size_t n)>;

namespace avi {

inline uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t U32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline uint64_t U64(const uint8_t* p) { return U32(p) | static_cast<uint64_t>(U32(p + 4)) << 32; }
inline void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
bool Is(const uint8_t* p, const char* fourcc);

// Four printable characters: room a recording keeps ahead of its frames,
// never written, reads as zeros.
bool IsChunkId(const uint8_t* id);
// The stream a movie chunk ("00db", "01wb", ...) belongs to; -1 for others.
int StreamOf(const uint8_t* id);
// A video frame's chunk ("NNdb" or "NNdc") of the stream, or of any stream
// when it is -1.
bool IsFrameChunk(const uint8_t* id, int stream = -1);

// A chunk's head: its kind (four characters) and the size of its data, 32
// bits; a list's head ("LIST" or "RIFF") has its type after them.
constexpr uint64_t kChunkHeadBytes = 8;
constexpr uint64_t kListHeadBytes = 12;

struct Chunk {
  uint8_t id[4] = {};
  uint64_t size = 0;
  uint64_t data = 0;   // offset of the chunk's data
  // Where the chunk after it begins: past the pad byte after an odd size.
  uint64_t next() const { return data + size + (size & 1); }
};

// The chunk whose head (kChunkHeadBytes) at `at` reads `head`.
Chunk ChunkOfHead(const uint8_t* head, uint64_t at);
// The chunk at `at`, whole within [at, end).
bool ChunkAt(const ReadAt& read, uint64_t at, uint64_t end, Chunk* c);
// A LIST chunk's type, or false for any other chunk.
bool ListOf(const ReadAt& read, const Chunk& c, const char* type);

// The bits of a standard index entry's size that are the size: its top bit
// marks a frame that is not a key frame.
constexpr uint32_t kIndexSizeMask = 0x7FFFFFFF;

// One "RIFF" part of the file and what its top level holds; offsets of
// chunk heads, 0 for none.
struct Part {
  uint64_t at = 0;
  uint64_t end = 0;        // where its data ends, as far as the file goes
  uint64_t hdrl = 0;       // the first part's header list
  uint64_t idx1 = 0;       // the first part's old index
  uint64_t movi = 0;       // its frame list
  uint64_t moviEnd = 0;    // where the frame list ends, as far as the part goes
  // Its size does not say where it ends (0, 0xFFFFFFFF, past the file's
  // end): it ends where the next part begins, or at the file's end.
  bool open = false;
};

struct Parts {
  std::vector<Part> parts;   // empty for anything but a RIFF AVI
  // A size reached past the end, or was left 0: the file ends before its
  // sizes say, or does not say where it ends.
  bool cut = false;
};

// The first part of a file of fileSize bytes, a "RIFF" "AVI "; no part for
// anything else.
Parts ReadFirstPart(uint64_t fileSize, const ReadAt& read);
// Adds the "RIFF" "AVIX" parts that follow: only those whose frame list
// holds a chunk, so that heads with nothing in them cost nothing kept.
void ReadFurtherParts(uint64_t fileSize, const ReadAt& read, Parts* parts);
// Both: the first part and the further ones.
Parts ReadParts(uint64_t fileSize, const ReadAt& read);

// The lists a walk over the frame lists steps into, their chunks its own:
// a frame list ("LIST" "movi"), a list of chunks ("LIST" "rec ") and a
// further part ("RIFF" "AVIX", its frame list inside it). Any other chunk,
// another list too, the walk steps over whole. `head`: a list's head
// (kListHeadBytes); IsListKind tells whose head has a type.
bool IsListKind(const uint8_t* id);
bool StepsInto(const uint8_t* head);

// Walks the chunks of the frame lists from `at` (a chunk head) to `end`, as
// StepsInto says. Hands each chunk to `each` (head, size, data offset),
// until it answers false. Stops at bytes that are no chunk, or at a chunk
// or head that runs past `end`, which is no chunk of the file: *cut then
// says so. Returns where it stopped: the end of the last whole chunk.
// The recording's layout (recording_layout.h) takes the same steps over
// its file while it is written; where this walk meets the end of the
// bytes, it waits for the multiplexer to write them.
uint64_t WalkChunks(const ReadAt& read, uint64_t at, uint64_t end,
                    const std::function<bool(const uint8_t* id, uint64_t size, uint64_t data)>& each, bool* cut);

}  // namespace avi
}  // namespace tyvcap
