#include "directx/tyvcap/avi/avi_index.h"

#include <algorithm>
#include <cstring>

#include "directx/tyvcap/avi/yuv_pixels.h"

namespace tyvcap {
namespace {

using avi::Chunk;
using avi::ChunkAt;
using avi::Is;
using avi::ListOf;
using avi::U16;
using avi::U32;
using avi::U64;

bool IsFrameChunk(const uint8_t* id, int stream) { return avi::IsFrameChunk(id, stream); }

// More frames than any index of ours lists: a broken count allocates little.
constexpr size_t kMaxFrames = size_t{1} << 24;

// The most frames a file of fileSize bytes can hold: each has a chunk head
// in the frame list and an entry in the index, 8 bytes or more each.
size_t FramesWithin(uint64_t fileSize) { return static_cast<size_t>(std::min<uint64_t>(kMaxFrames, fileSize / 16)); }

// What reading an index came to.
enum class IndexRead { kRead, kUnreadable, kBeyondFile };

// The bytes [from, to) of a chunk that holds no frame: the header, an index.
struct Span {
  uint64_t from = 0, to = 0;
  bool operator<(const Span& other) const { return from < other.from; }
};
Span SpanOf(const Chunk& c) { return {c.data - 8, c.data + c.size}; }

struct VideoStream {
  int number = -1;
  uint32_t pictureBytes = 0;
  bool formatRead = false;   // the stream format holds a whole bitmap header
  AviVideoFormat format;
  Chunk indx;   // size 0 when the stream has no OpenDML index
  // A video stream, this or a later one, whose frames cannot be shown: the
  // platform's parser would choke on it as on the first.
  bool unshowable = false;
  // A video stream's uncompressed picture is larger than the whole file:
  // no frame of it is in the file.
  bool largerThanFile = false;
};

int64_t Magnitude(int32_t v) { return v < 0 ? -int64_t{v} : v; }

// Grey pictures under a four-character code of their own: one byte a
// pixel, rows from the top whatever the height's sign, not padded.
bool IsGreyCode(uint32_t compression) {
  for (const char* code : {"Y800", "Y8  ", "GREY"})
    if (compression == U32(reinterpret_cast<const uint8_t*>(code))) return true;
  return false;
}

bool IsJpegCode(uint32_t compression) {
  return compression == U32(reinterpret_cast<const uint8_t*>("MJPG")) ||
         compression == U32(reinterpret_cast<const uint8_t*>("mjpg"));
}

// Bytes of an uncompressed picture of the format (saturated); 0 for
// compressed video, where any chunk size may be a whole picture.
uint64_t UncompressedBytes(const AviVideoFormat& f) {
  const bool uncompressed =
      f.compression == 0 || IsGreyCode(f.compression) || YuvLayoutOf(f.compression) != YuvLayout::kNone;
  return uncompressed ? UncompressedPictureBytes(f) : 0;
}

// The colour table after an 8-bit picture's bitmap header in its stream
// format: as many colours as it says (0: all 256), as far as the format goes.
std::vector<uint8_t> ReadPalette(const ReadAt& read, const Chunk& strf, const uint8_t* header) {
  const uint32_t headerBytes = U32(header);
  const uint16_t bits = U16(header + 14);
  if (bits > 8 || headerBytes < 40 || headerBytes > strf.size) return {};
  uint64_t colours = U32(header + 32);
  if (colours == 0 || colours > (1u << bits)) colours = 1u << bits;
  colours = std::min<uint64_t>(colours, (strf.size - headerBytes) / 4);
  std::vector<uint8_t> palette(static_cast<size_t>(colours) * 4);
  if (!palette.empty() && !read(strf.data + headerBytes, palette.data(), palette.size())) palette.clear();
  return palette;
}

// The first stream of type "vids" among the header list's stream lists;
// the later ones are only checked.
VideoStream FindVideo(const ReadAt& read, const Chunk& hdrl, uint64_t fileSize) {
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
      if (Is(c.id, "strh") && c.size >= 32 && read(c.data + 20, bytes, 12)) {
        format.scale = U32(bytes);
        format.rate = U32(bytes + 4);
        format.start = U32(bytes + 8);
      }
      if (Is(c.id, "strf") && c.size >= 40 && read(c.data, bytes, 40)) {
        ReadBitmapFormat(bytes, sizeof bytes, &format);
        format.palette = ReadPalette(read, c, bytes);
        formatRead = true;
      }
      if (Is(c.id, "indx")) indx = c;
    }
    if (isVideo) {
      video.unshowable = video.unshowable || !formatRead || !AviFormatShowable(format, UINT64_MAX);
      video.largerThanFile = video.largerThanFile || UncompressedBytes(format) > fileSize;
      if (video.number < 0) {
        video.number = number;
        const uint64_t picture = UncompressedBytes(format);
        video.pictureBytes = picture <= UINT32_MAX ? static_cast<uint32_t>(picture) : 0;
        video.formatRead = formatRead;
        video.format = format;
        video.indx = indx;
      }
    }
    ++number;
  }
  return video;
}

// OpenDML: a super index of standard indexes, each listing chunks by the
// offset of their data from the index's base and size (the top bit of a
// size marks a frame that is not a key frame).
IndexRead ReadOpenDml(const ReadAt& read, uint64_t fileSize, const Chunk& indx, std::vector<uint32_t>* sizes,
                      std::vector<uint64_t>* offsets, std::vector<Span>* indexes) {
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
    indexes->push_back(SpanOf(ix));
    // Standard indexes listed again and again cannot make up frames the file lacks.
    if (chunks > FramesWithin(fileSize) - sizes->size()) return IndexRead::kBeyondFile;
    std::vector<uint8_t> list(size_t{chunks} * 8);
    if (chunks && !read(ix.data + 24, list.data(), list.size())) return IndexRead::kUnreadable;
    const uint64_t base = U64(ixHead + 12);
    for (uint32_t i = 0; i < chunks; ++i) {
      sizes->push_back(U32(&list[8 * size_t{i} + 4]) & avi::kIndexSizeMask);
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
// holds no frame of it; whether there was such a chunk.
bool ForgetChunksOutside(uint64_t fileSize, const std::vector<uint64_t>& offsets, std::vector<uint32_t>* sizes) {
  bool outside = false;
  for (size_t i = 0; i < sizes->size(); ++i) {
    const uint64_t at = offsets[i];
    if (at < 8 || at > fileSize || (*sizes)[i] > fileSize - at) {
      outside = outside || (*sizes)[i] != 0;
      (*sizes)[i] = 0;
    }
  }
  return outside;
}

// Drops the entries that are no frame of the stream, as a reader going
// through the frame lists in order would not meet them: a chunk that begins
// before the one listed before it ends (a writer whose positions ran over
// lists chunks 8 bytes apart, each on a head of its own, or back inside
// frames written before), one inside another chunk between the two, or in
// the header or an index. From `walkFrom` (the first frame list's first
// chunk; 0: none) the chunks between two entries are walked: where bytes
// that are no chunk stand between them, the index is taken at its word, as
// it is once the walks have passed four chunks an entry (an index that
// sends them back over the same chunks again and again costs no more); a
// walk goes on from where the one before it stopped. A whole frame chunk of
// the stream that a walk passes before an entry kept is a frame the index
// missed or misplaced: it goes in before that entry, where a reader going
// through the frame lists meets it, in place of the entries since the last
// one kept that place their chunks outside the file. Other entries outside
// the file stay, to lack their frames.
void MatchEntriesToFrameLists(const ReadAt& read, uint64_t fileSize, uint64_t walkFrom, int stream,
                              std::vector<Span> others, std::vector<uint32_t>* sizes, std::vector<uint64_t>* offsets) {
  std::sort(others.begin(), others.end());
  // Whether [from, to) meets a chunk of the others.
  const auto inOther = [&others](uint64_t from, uint64_t to) {
    auto after = std::upper_bound(others.begin(), others.end(), Span{to - 1, 0});
    return after != others.begin() && std::prev(after)->to > from;
  };
  uint64_t steps = 4 * uint64_t{sizes->size()} + 1024;
  // The frames the index missed add no more than the file can hold.
  const size_t room = FramesWithin(fileSize) - std::min(FramesWithin(fileSize), sizes->size());
  struct Missed {
    uint64_t data = 0;
    uint32_t size = 0;
    size_t before = 0;   // the entry kept it goes before
  };
  std::vector<Missed> missed;
  std::vector<Missed> met;      // the frame chunks the walks met from `next` to `reached`
  uint64_t end = walkFrom;      // where the last chunk kept ends
  uint64_t next = walkFrom;     // and the next one begins, after a pad byte
  uint64_t reached = walkFrom;  // the chunk head the last walk from `next` stopped at
  // Whether the head at `head` lies inside a chunk after the last one kept.
  const auto insideChunk = [&](uint64_t head) {
    const bool goOn = reached > next && reached <= head;
    const uint64_t from = goOn ? reached : next;
    bool cut = false;
    if (!from || from >= head || steps == 0) return false;
    // A walk from `next` meets its chunks again.
    if (!goOn) met.clear();
    const size_t had = met.size();
    reached = avi::WalkChunks(read, from, head,
                              [&](const uint8_t* id, uint64_t size, uint64_t data) {
                                if (IsFrameChunk(id, stream) && missed.size() + met.size() < room &&
                                    !inOther(data - 8, data + size))
                                  met.push_back({data, static_cast<uint32_t>(size), 0});
                                return --steps > 0;
                              },
                              &cut);
    // Where the walks gave up, what stands between is not known.
    if (steps == 0) met.resize(had);
    return cut && steps > 0;
  };
  size_t kept = 0;
  size_t afterInFile = 0;   // the entries kept up to the last one inside the file
  for (size_t i = 0; i < sizes->size(); ++i) {
    const uint64_t at = (*offsets)[i], size = (*sizes)[i];
    const bool inFile = at >= 8 && at <= fileSize && size <= fileSize - at;
    if (inFile && (at - 8 < end || inOther(at - 8, at + size) || insideChunk(at - 8))) continue;
    if (inFile) {
      // The frames met before it stand for the entries placed outside the file since the last one kept.
      const auto before = [at](const Missed& m) { return m.data + m.size <= at - 8; };
      if (std::any_of(met.begin(), met.end(), before)) kept = afterInFile;
      for (const Missed& m : met)
        if (before(m)) missed.push_back({m.data, m.size, kept});
      met.clear();
      end = at + size;
      reached = next = end + (size & 1);
      afterInFile = kept + 1;
    }
    (*sizes)[kept] = (*sizes)[i];
    (*offsets)[kept] = at;
    ++kept;
  }
  // The missed frames in among the entries kept, from the back.
  sizes->resize(kept + missed.size());
  offsets->resize(kept + missed.size());
  for (size_t to = kept + missed.size(), m = missed.size(), k = kept; m > 0;) {
    --to;
    if (missed[m - 1].before >= k) {
      --m;
      (*sizes)[to] = missed[m].size;
      (*offsets)[to] = missed[m].data;
    } else {
      --k;
      (*sizes)[to] = (*sizes)[k];
      (*offsets)[to] = (*offsets)[k];
    }
  }
}

// The stream's frame chunks as they stand in the frame lists of the file's
// parts from `from` on (the end of the last chunk an index listed, or 0 for
// all): every whole chunk of the stream is a frame, up to bytes that are no
// chunk (a recording's room ahead of its frames) or a chunk cut short, which
// is no frame. A part whose size was never written holds the parts after
// it. Whether a chunk was cut short.
bool WalkFrames(const ReadAt& read, const avi::Parts& layout, uint64_t from, int stream, std::vector<uint32_t>* sizes,
                std::vector<uint64_t>* offsets) {
  bool cut = false;
  for (const avi::Part& part : layout.parts) {
    if (!part.movi || from >= part.moviEnd) continue;
    const uint64_t start = std::max(from, part.movi + 12);
    avi::WalkChunks(read, start, part.moviEnd,
                    [&](const uint8_t* id, uint64_t size, uint64_t data) {
                      if (IsFrameChunk(id, stream)) {
                        sizes->push_back(static_cast<uint32_t>(size));
                        offsets->push_back(data);
                      }
                      return sizes->size() < kMaxFrames;
                    },
                    &cut);
    if (sizes->size() >= kMaxFrames) break;
  }
  return cut;
}

// The answer for a file not to be decoded at all: its format, no chunks.
AviFrameChunks Refused(const AviVideoFormat& format) {
  AviFrameChunks none;
  none.format = format;
  none.refused = true;
  return none;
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
  avi::Parts layout = avi::ReadFirstPart(fileSize, read);
  if (layout.parts.empty()) return out;
  out.cut = layout.cut;
  VideoStream video;
  Chunk hdrl;
  const bool hasHdrl = layout.parts[0].hdrl && ChunkAt(read, layout.parts[0].hdrl, layout.parts[0].end, &hdrl);
  if (hasHdrl) video = FindVideo(read, hdrl, fileSize);
  if (video.number < 0) return out;
  out.format = video.format;
  if (!video.formatRead || video.unshowable) {
    out.refused = true;
    return out;
  }
  // Only a video worth reading is looked for in the further parts.
  avi::ReadFurtherParts(fileSize, read, &layout);
  out.cut = layout.cut;
  const avi::Part& first = layout.parts.front();
  // A picture larger than the file: no frame is in it, and a file that says
  // it is whole is no video at all.
  if (video.largerThanFile) return out.cut ? out : Refused(video.format);
  Chunk idx1;
  const bool hasIdx1 = first.idx1 && ChunkAt(read, first.idx1, first.end, &idx1);
  const uint64_t moviType = first.movi ? first.movi + 8 : 0;
  // The chunks no frame may lie in: the header and the indexes.
  std::vector<Span> others = {SpanOf(hdrl)};
  if (hasIdx1) others.push_back(SpanOf(idx1));
  IndexRead index = video.indx.size ? ReadOpenDml(read, fileSize, video.indx, &out.sizes, &out.offsets, &others)
                    : hasIdx1       ? ReadIdx1(read, fileSize, idx1, video.number, &out.sizes, &out.offsets)
                                    : IndexRead::kUnreadable;
  if (index == IndexRead::kBeyondFile) return Refused(video.format);
  if (index == IndexRead::kRead && !video.indx.size) {
    // idx1 gives the heads' offsets, from the "movi" list's type or from the
    // file's start: the first frame's head tells which. No base that places
    // it: the index is of no use.
    bool found = false;
    for (const uint64_t base : {moviType, uint64_t{0}}) {
      Chunk head;
      if (found || out.offsets.empty() || !ChunkAt(read, base + out.offsets[0], fileSize, &head) ||
          head.size != out.sizes[0] || !IsFrameChunk(head.id, video.number))
        continue;
      for (uint64_t& at : out.offsets) at += base + 8;
      found = true;
    }
    if (!found) index = IndexRead::kUnreadable;
  }
  // Past the last chunk the index lists, the frame lists may hold more: a
  // writer that never completed its index, or parts it never listed.
  uint64_t listedEnd = 0;
  if (index == IndexRead::kRead) {
    MatchEntriesToFrameLists(read, fileSize, first.movi ? first.movi + 12 : 0, video.number, std::move(others),
                             &out.sizes, &out.offsets);
    // A chunk listed outside the file lacks its frame, and after it the file holds none.
    for (size_t i = 0; i < out.sizes.size(); ++i) {
      const uint64_t at = out.offsets[i], size = out.sizes[i];
      listedEnd = std::max(listedEnd, at > UINT64_MAX - size - 1 ? UINT64_MAX : at + size + (size & 1));
    }
    out.cut = ForgetChunksOutside(fileSize, out.offsets, &out.sizes) || out.cut;
  } else {
    out.sizes.clear();
    out.offsets.clear();
  }
  if (first.movi) {
    out.cut = WalkFrames(read, layout, listedEnd, video.number, &out.sizes, &out.offsets) || out.cut;
    out.listed = true;
  } else if (index == IndexRead::kRead) {
    out.listed = true;
  }
  out.pictureBytes = video.pictureBytes;
  // The platform's parser waits for good on JPEG frames that are no JPEG.
  if (IsJpegCode(video.format.compression)) {
    for (size_t i = 0; i < out.sizes.size() && i < out.offsets.size(); ++i) {
      if (out.sizes[i] == 0) continue;
      uint8_t start[2] = {};
      if (out.sizes[i] < 2 || !read(out.offsets[i], start, 2) || start[0] != 0xFF || start[1] != 0xD8)
        return Refused(video.format);
      break;
    }
  }
  return out;
}

bool FrameChunkHeadAgrees(const uint8_t* head, uint32_t size) {
  return head[2] == 'd' && (head[3] == 'b' || head[3] == 'c') && avi::U32(head + 4) == size;
}

uint64_t AviRowBytes(const AviVideoFormat& f) {
  const uint64_t bits = static_cast<uint64_t>(Magnitude(f.width)) * f.bitCount;
  return IsGreyCode(f.compression) ? (bits + 7) / 8 : (bits + 31) / 32 * 4;
}

bool ReadBitmapFormat(const uint8_t* header, size_t n, AviVideoFormat* f) {
  if (n < 40) return false;
  f->width = static_cast<int32_t>(U32(header + 4));
  f->height = static_cast<int32_t>(U32(header + 8));
  f->bitCount = U16(header + 14);
  f->compression = U32(header + 16);
  return true;
}

uint64_t UncompressedPictureBytes(const AviVideoFormat& f) {
  if (f.width < 1 || f.height == 0) return 0;
  const uint64_t rows = static_cast<uint64_t>(Magnitude(f.height));
  const YuvLayout yuv = YuvLayoutOf(f.compression);
  if (yuv != YuvLayout::kNone) return YuvPictureBytes(yuv, static_cast<uint32_t>(f.width), static_cast<uint32_t>(rows));
  const uint64_t row = AviRowBytes(f);
  return row && rows > UINT64_MAX / row ? UINT64_MAX : row * rows;
}

uint64_t BitmapFrameBytes(const uint8_t* header, size_t n) {
  AviVideoFormat f;
  if (!ReadBitmapFormat(header, n, &f)) return 0;
  const uint32_t stated = U32(header + 20);
  return stated ? stated : UncompressedPictureBytes(f);
}

bool AviFramesUnpackable(const AviFrameChunks& c) {
  const AviVideoFormat& f = c.format;
  const bool rgb = f.compression == 0 && (f.bitCount == 24 || f.bitCount == 8);
  const bool grey = IsGreyCode(f.compression) && f.bitCount == 8;
  return !c.refused && (rgb || grey) && f.width > 0 && f.height != 0 && !c.offsets.empty() &&
         c.offsets.size() == c.sizes.size();
}

void UnpackAviPicture(const AviVideoFormat& f, const uint8_t* data, uint8_t* dst) {
  const size_t width = static_cast<size_t>(f.width);
  const size_t rows = static_cast<size_t>(Magnitude(f.height));
  const size_t stride = static_cast<size_t>(AviRowBytes(f));
  const bool grey = IsGreyCode(f.compression);
  const bool topDown = f.height < 0 || grey;
  // Without a colour table an 8-bit picture is grey.
  uint8_t colours[256][3];
  const size_t listed = grey ? 0 : f.palette.size() / 4;
  for (size_t i = 0; i < 256; ++i)
    for (size_t k = 0; k < 3; ++k)
      colours[i][k] = listed == 0 ? static_cast<uint8_t>(i) : i < listed ? f.palette[4 * i + k] : 0;
  for (size_t r = 0; r < rows; ++r) {
    // Bottom row first: a top-down picture (negative height) from its last row.
    const uint8_t* src = data + (topDown ? rows - 1 - r : r) * stride;
    uint8_t* out = dst + r * width * 3;
    if (f.bitCount == 24) {
      std::memcpy(out, src, width * 3);
    } else {
      for (size_t x = 0; x < width; ++x) std::memcpy(out + 3 * x, colours[src[x]], 3);
    }
  }
}

}  // namespace tyvcap
