#include "avi_index.h"

#include <algorithm>
#include <cstring>

namespace tyvcap {
namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint64_t U64(const uint8_t* p) { return U32(p) | static_cast<uint64_t>(U32(p + 4)) << 32; }
bool Is(const uint8_t* p, const char* fourcc) { return std::memcmp(p, fourcc, 4) == 0; }

// A video frame's chunk id of the stream: "NNdb" or "NNdc".
bool IsFrameChunk(const uint8_t* id, int stream) {
  return id[0] == '0' + stream / 10 % 10 && id[1] == '0' + stream % 10 && id[2] == 'd' &&
         (id[3] == 'b' || id[3] == 'c');
}

// More frames than any index of ours lists: a broken count allocates little.
constexpr size_t kMaxFrames = size_t{1} << 24;

// The most frames a file of fileSize bytes can hold: each has a chunk head
// in the frame list and an entry in the index, 8 bytes or more each.
size_t FramesWithin(uint64_t fileSize) { return static_cast<size_t>(std::min<uint64_t>(kMaxFrames, fileSize / 16)); }

// What reading an index came to.
enum class IndexRead { kRead, kUnreadable, kBeyondFile };

struct Chunk {
  uint8_t id[4] = {};
  uint32_t size = 0;
  uint64_t data = 0;   // offset of the chunk's data
  uint64_t next() const { return data + size + (size & 1); }
};

// The chunk at `at`, whole within [at, end).
bool ChunkAt(const ReadAt& read, uint64_t at, uint64_t end, Chunk* c) {
  uint8_t head[8];
  if (at > end || end - at < 8 || !read(at, head, 8)) return false;
  std::memcpy(c->id, head, 4);
  c->size = U32(head + 4);
  c->data = at + 8;
  return c->size <= end - c->data;
}

// A LIST chunk's type, or false for any other chunk.
bool ListOf(const ReadAt& read, const Chunk& c, const char* type) {
  uint8_t t[4];
  return Is(c.id, "LIST") && c.size >= 4 && read(c.data, t, 4) && Is(t, type);
}

struct VideoStream {
  int number = -1;
  uint32_t pictureBytes = 0;
  bool formatRead = false;   // the stream format holds a whole bitmap header
  AviVideoFormat format;
  Chunk indx;   // size 0 when the stream has no OpenDML index
};

int64_t Magnitude(int32_t v) { return v < 0 ? -int64_t{v} : v; }

// Bytes of an uncompressed picture of the format (saturated); 0 for
// compressed video, where any chunk size may be a whole picture.
uint64_t UncompressedBytes(const AviVideoFormat& f) {
  if (f.compression != 0) return 0;
  const uint64_t row = (static_cast<uint64_t>(Magnitude(f.width)) * f.bitCount + 31) / 32 * 4;
  const uint64_t rows = static_cast<uint64_t>(Magnitude(f.height));
  return row && rows > UINT64_MAX / row ? UINT64_MAX : row * rows;
}

// The first stream of type "vids" among the header list's stream lists.
VideoStream FindVideo(const ReadAt& read, const Chunk& hdrl) {
  VideoStream video;
  int number = 0;
  Chunk strl;
  for (uint64_t at = hdrl.data + 4; ChunkAt(read, at, hdrl.data + hdrl.size, &strl); at = strl.next()) {
    if (!ListOf(read, strl, "strl")) continue;
    bool isVideo = false;
    bool formatRead = false;
    AviVideoFormat format;
    Chunk indx, c;
    for (uint64_t in = strl.data + 4; ChunkAt(read, in, strl.data + strl.size, &c); in = c.next()) {
      uint8_t bytes[40];
      if (Is(c.id, "strh") && c.size >= 4 && read(c.data, bytes, 4)) isVideo = Is(bytes, "vids");
      if (Is(c.id, "strh") && c.size >= 32 && read(c.data + 28, bytes, 4)) format.start = U32(bytes);
      if (Is(c.id, "strf") && c.size >= 40 && read(c.data, bytes, 40)) {
        format.width = static_cast<int32_t>(U32(bytes + 4));
        format.height = static_cast<int32_t>(U32(bytes + 8));
        format.bitCount = U16(bytes + 14);
        format.compression = U32(bytes + 16);
        formatRead = true;
      }
      if (Is(c.id, "indx")) indx = c;
    }
    if (isVideo) {
      video.number = number;
      const uint64_t picture = UncompressedBytes(format);
      video.pictureBytes = picture <= UINT32_MAX ? static_cast<uint32_t>(picture) : 0;
      video.formatRead = formatRead;
      video.format = format;
      video.indx = indx;
      return video;
    }
    ++number;
  }
  return video;
}

// OpenDML: a super index of standard indexes, each listing chunks by the
// offset of their data from the index's base and size (the top bit of a
// size marks a frame that is not a key frame).
IndexRead ReadOpenDml(const ReadAt& read, uint64_t fileSize, const Chunk& indx, std::vector<uint32_t>* sizes,
                      std::vector<uint64_t>* offsets) {
  uint8_t head[24];
  if (indx.size < 24 || !read(indx.data, head, 24)) return IndexRead::kUnreadable;
  const uint32_t entries = U32(head + 4);
  if (U16(head) != 4 || head[3] != 0 || entries > (indx.size - 24) / 16) return IndexRead::kUnreadable;
  for (uint32_t e = 0; e < entries; ++e) {
    uint8_t entry[16];
    Chunk ix;
    uint8_t ixHead[24];
    if (!read(indx.data + 24 + 16ull * e, entry, 16) || !ChunkAt(read, U64(entry), fileSize, &ix) || ix.size < 24 ||
        !read(ix.data, ixHead, 24))
      return IndexRead::kUnreadable;
    const uint32_t chunks = U32(ixHead + 4);
    if (U16(ixHead) != 2 || ixHead[3] != 1 || chunks > (ix.size - 24) / 8) return IndexRead::kUnreadable;
    // Standard indexes listed again and again cannot make up frames the file lacks.
    if (chunks > FramesWithin(fileSize) - sizes->size()) return IndexRead::kBeyondFile;
    std::vector<uint8_t> list(size_t{chunks} * 8);
    if (chunks && !read(ix.data + 24, list.data(), list.size())) return IndexRead::kUnreadable;
    const uint64_t base = U64(ixHead + 12);
    for (uint32_t i = 0; i < chunks; ++i) {
      sizes->push_back(U32(&list[8 * size_t{i} + 4]) & 0x7FFFFFFF);
      offsets->push_back(base + U32(&list[8 * size_t{i}]));
    }
  }
  return IndexRead::kRead;
}

// The old index: entries of all streams; the stream's frames are its "NNdb"
// and "NNdc" chunks, at offsets of their heads (from the "movi" list's type
// or from the file's start: the caller finds out which).
IndexRead ReadIdx1(const ReadAt& read, uint64_t fileSize, const Chunk& idx1, int stream, std::vector<uint32_t>* sizes,
                   std::vector<uint64_t>* offsets) {
  const uint32_t entries = idx1.size / 16;
  const size_t most = FramesWithin(fileSize);
  uint8_t block[16 * 256];
  for (uint32_t first = 0; first < entries; first += 256) {
    const uint32_t n = std::min<uint32_t>(256, entries - first);
    if (!read(idx1.data + 16ull * first, block, 16 * size_t{n})) return IndexRead::kUnreadable;
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* e = block + 16 * i;
      if (!IsFrameChunk(e, stream)) continue;
      if (sizes->size() == most) return IndexRead::kBeyondFile;
      sizes->push_back(U32(e + 12));
      offsets->push_back(U32(e + 8));
    }
  }
  return IndexRead::kRead;
}

// A chunk whose data of `size` bytes at `at` is not all within the file
// holds no frame of it.
void ForgetChunksOutside(uint64_t fileSize, const std::vector<uint64_t>& offsets, std::vector<uint32_t>* sizes) {
  for (size_t i = 0; i < sizes->size(); ++i) {
    const uint64_t at = offsets[i];
    if (at < 8 || at > fileSize || (*sizes)[i] > fileSize - at) (*sizes)[i] = 0;
  }
}

}  // namespace

bool AviFormatShowable(const AviVideoFormat& f, uint64_t fileSize) {
  if (f.width < 1 || f.height == 0) return false;
  const uint64_t stride = (uint64_t{static_cast<uint32_t>(f.width)} * 3 + 3) & ~uint64_t{3};
  const uint64_t rows = static_cast<uint64_t>(Magnitude(f.height));
  return rows <= kMaxFrameBytes / stride && UncompressedBytes(f) <= fileSize;
}

AviFrameChunks ReadAviFrameChunks(uint64_t fileSize, const ReadAt& read) {
  AviFrameChunks out;
  uint8_t head[12];
  if (fileSize < 12 || !read(0, head, 12) || !Is(head, "RIFF") || !Is(head + 8, "AVI ")) return out;
  const uint64_t end = std::min<uint64_t>(fileSize, 8 + uint64_t{U32(head + 4)});
  VideoStream video;
  Chunk idx1, movi;
  Chunk c;
  for (uint64_t at = 12; ChunkAt(read, at, end, &c); at = c.next()) {
    if (video.number < 0 && ListOf(read, c, "hdrl")) video = FindVideo(read, c);
    if (!movi.data && ListOf(read, c, "movi")) movi = c;
    if (Is(c.id, "idx1")) idx1 = c;
  }
  if (video.number < 0) return out;
  out.format = video.format;
  if (!video.formatRead || !AviFormatShowable(video.format, fileSize)) {
    out.refused = true;
    return out;
  }
  const IndexRead index = video.indx.size ? ReadOpenDml(read, fileSize, video.indx, &out.sizes, &out.offsets)
                          : idx1.size     ? ReadIdx1(read, fileSize, idx1, video.number, &out.sizes, &out.offsets)
                                          : IndexRead::kUnreadable;
  if (index != IndexRead::kRead) {
    AviFrameChunks none;
    none.format = video.format;
    none.refused = index == IndexRead::kBeyondFile;
    return none;
  }
  if (video.indx.size) ForgetChunksOutside(fileSize, out.offsets, &out.sizes);
  if (!video.indx.size) {
    // idx1 gives the heads' offsets, from the "movi" list's type or from the
    // file's start: the first frame's head tells which.
    bool found = false;
    for (const uint64_t base : {movi.data, uint64_t{0}}) {
      Chunk head;
      if (found || out.offsets.empty() || !ChunkAt(read, base + out.offsets[0], fileSize, &head) ||
          head.size != out.sizes[0] || !IsFrameChunk(head.id, video.number))
        continue;
      for (uint64_t& at : out.offsets) at += base + 8;
      found = true;
    }
    if (found) {
      ForgetChunksOutside(fileSize, out.offsets, &out.sizes);
    } else {
      // Counted from the file's start, the nearest they can be, and still
      // outside: no base brings them in.
      for (uint64_t& at : out.offsets) at += 8;
      ForgetChunksOutside(fileSize, out.offsets, &out.sizes);
      out.offsets.clear();
    }
  }
  out.pictureBytes = video.pictureBytes;
  return out;
}

}  // namespace tyvcap
