// AVI indexes: frame chunk sizes and places from idx1 and from OpenDML
// indexes, which frames lack a picture, and files the reader must not trust.
#include "directx/tyvcap/avi/avi_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/tyvcap/avi/counting_heap.h"
#include "tests/tyvcap/avi/riff_writer.h"

namespace {

using tyvcap::AviFrameChunks;
using Bytes = std::vector<uint8_t>;

using rifftest::Riff;

struct Layout {
  bool audioFirst = false;   // an audio stream ahead of the video: stream 01 is the video
  bool openDml = false;      // indx and ix## instead of idx1
  uint32_t compression = 0;  // biCompression
  bool absoluteIdx1 = false; // idx1 offsets from the file's start
  uint32_t idx1Shift = 0;    // added to every idx1 offset (a broken index)
  int32_t width = 4, height = 2;   // the stream format's sides
  uint32_t superEntries = 1; // OpenDML: entries of the super index, all naming the one standard index
  bool strf = true;          // the stream has a format
  bool noIndex = false;      // neither idx1 nor OpenDML
  bool unfinished = false;   // RIFF and movi sizes 0, as a recording that never completed leaves them
  size_t zeroRoom = 0;       // zeros after the frames (a recording's room kept ahead of them)
  bool otherChunks = false;  // a "rec " list, JUNK and an "ix00" among the frames
  int32_t secondVideoWidth = 0;   // a second video stream of this width (and height), 0 for none
  bool jpegStart = true;     // compressed frames start as JPEG pictures do (FF D8)
};

// A 4 x 2, 24-bit video whose frame chunks hold the given bytes (a picture
// is 24), starting at frame 3 of the file's time line; where each chunk's
// data lies into *dataAt.
Bytes MakeAvi(const std::vector<uint32_t>& chunkBytes, const Layout& l, std::vector<uint64_t>* dataAt = nullptr) {
  Riff w;
  const size_t riff = w.Open("RIFF", "AVI ");
  const size_t hdrl = w.Open("LIST", "hdrl");
  const size_t avih = w.Open("avih");
  for (int i = 0; i < 14; ++i) w.U32(0);
  w.Close(avih);
  // A stream of the type; a video's format of the given sides, its super
  // index only for the first.
  auto stream = [&](const char* type, int32_t width, int32_t height, bool first) {
    const size_t strl = w.Open("LIST", "strl");
    const size_t strh = w.Open("strh");
    w.Tag(type);
    for (int i = 0; i < 13; ++i) w.U32(i == 6 ? 3 : 0);
    w.Close(strh);
    if (l.strf) {
      const size_t strf = w.Open("strf");
      w.U32(40);
      w.U32(uint32_t(width));
      w.U32(uint32_t(height));
      w.U16(1);
      w.U16(24);
      w.U32(first ? l.compression : 0);
      for (int i = 0; i < 5; ++i) w.U32(0);
      w.Close(strf);
    }
    size_t superEntry = 0;
    if (l.openDml && first && std::string(type) == "vids") {
      const size_t indx = w.Open("indx");
      w.U16(4);
      w.bytes.push_back(0);
      w.bytes.push_back(0);   // an index of indexes
      w.U32(l.superEntries);
      w.Tag(l.audioFirst ? "01db" : "00db");
      for (int i = 0; i < 3; ++i) w.U32(0);
      superEntry = w.bytes.size();
      for (uint32_t e = 0; e < l.superEntries; ++e) {
        w.U64(0);
        w.U32(0);
        w.U32(uint32_t(chunkBytes.size()));
      }
      w.Close(indx);
    }
    w.Close(strl);
    return superEntry;
  };
  if (l.audioFirst) stream("auds", l.width, l.height, true);
  const size_t superEntry = stream("vids", l.width, l.height, true);
  if (l.secondVideoWidth) stream("vids", l.secondVideoWidth, l.secondVideoWidth, false);
  w.Close(hdrl);
  const char* id = l.audioFirst ? "01db" : "00db";
  const size_t movi = w.Open("LIST", "movi");
  const size_t moviStart = movi + 4;
  std::vector<uint32_t> offsets;
  size_t rec = 0;
  for (uint32_t n : chunkBytes) {
    if (l.otherChunks && offsets.size() == 1) {
      const size_t junk = w.Open("JUNK");
      w.bytes.insert(w.bytes.end(), 10, 0);
      w.Close(junk);
      rec = w.Open("LIST", "rec ");
    }
    if (l.audioFirst) {
      const size_t wb = w.Open("00wb");
      w.bytes.insert(w.bytes.end(), 6, 1);
      w.Close(wb);
    }
    offsets.push_back(uint32_t(w.bytes.size() + 8));
    const size_t chunk = w.Open(id);
    w.bytes.insert(w.bytes.end(), n, 0x5A);
    if (l.compression && l.jpegStart && n >= 2) {
      w.bytes[w.bytes.size() - n] = 0xFF;
      w.bytes[w.bytes.size() - n + 1] = 0xD8;
    }
    w.Close(chunk);
    if (rec && offsets.size() == 2) {
      w.Close(rec);
      const size_t ix = w.Open("ix00");
      w.bytes.insert(w.bytes.end(), 32, 0);
      w.Close(ix);
    }
  }
  if (l.openDml) {
    for (uint32_t e = 0; e < l.superEntries; ++e) w.Put64At(superEntry + 16 * size_t{e}, w.bytes.size());
    const size_t ix = w.Open(l.audioFirst ? "ix01" : "ix00");
    w.U16(2);
    w.bytes.push_back(0);
    w.bytes.push_back(1);   // an index of chunks
    w.U32(uint32_t(chunkBytes.size()));
    w.Tag(id);
    w.U64(0);
    w.U32(0);
    for (size_t i = 0; i < chunkBytes.size(); ++i) {
      w.U32(offsets[i]);
      w.U32(chunkBytes[i] | (i ? 0x80000000u : 0));   // all but the first are delta frames
    }
    w.Close(ix);
  }
  w.Close(movi);
  if (!l.openDml && !l.noIndex) {
    const size_t idx1 = w.Open("idx1");
    for (size_t i = 0; i < chunkBytes.size(); ++i) {
      if (l.audioFirst) {
        w.Tag("00wb");
        w.U32(0x10);
        w.U32(0);
        w.U32(6);
      }
      w.Tag(id);
      w.U32(0x10);
      w.U32(uint32_t(offsets[i] - 8 - (l.absoluteIdx1 ? 0 : moviStart)) + l.idx1Shift);
      w.U32(chunkBytes[i]);
    }
    w.Close(idx1);
  }
  w.Close(riff);
  if (l.unfinished) {
    std::memset(&w.bytes[riff], 0, 4);
    std::memset(&w.bytes[movi], 0, 4);
  }
  w.bytes.insert(w.bytes.end(), l.zeroRoom, 0);
  if (dataAt) dataAt->assign(offsets.begin(), offsets.end());
  return w.bytes;
}

AviFrameChunks Read(const Bytes& file) {
  return tyvcap::ReadAviFrameChunks(file.size(), rifftest::ReaderOf(file));
}

TEST(AviIndex, ChunkSizesPlacesAndTheFramesThatLackAPicture) {
  const std::vector<uint32_t> chunks = {24, 0, 24, 10, 24, 30};
  const struct {
    const char* what;
    Layout layout;
    uint32_t pictureBytes;
    bool placed;   // the index or the frame list says where the chunks are
  } cases[] = {{"idx1", {}, 24, true},
               {"idx1 with an audio stream first", {true, false, 0}, 24, true},
               {"idx1 counting from the file's start", {true, false, 0, true}, 24, true},
               {"idx1 whose offsets are off: the frame list walked", {false, false, 0, false, 2}, 24, true},
               {"OpenDML", {false, true, 0}, 24, true},
               {"OpenDML with an audio stream first", {true, true, 0}, 24, true},
               {"compressed", {false, false, 0x47504A4D}, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint64_t> dataAt;
    const AviFrameChunks got = Read(MakeAvi(chunks, c.layout, &dataAt));
    EXPECT_EQ(chunks, got.sizes);
    EXPECT_EQ(c.placed ? dataAt : std::vector<uint64_t>{}, got.offsets);
    EXPECT_EQ(c.pictureBytes, got.pictureBytes);
    EXPECT_EQ(4, got.format.width);
    EXPECT_EQ(2, got.format.height);
    EXPECT_EQ(24, got.format.bitCount);
    EXPECT_EQ(c.layout.compression, got.format.compression);
    EXPECT_EQ(3u, got.format.start);
    EXPECT_FALSE(got.Lacks(0));
    EXPECT_TRUE(got.Lacks(1)) << "an empty chunk";
    EXPECT_EQ(c.pictureBytes != 0, got.Lacks(3)) << "a short chunk lacks a picture unless compressed";
    EXPECT_FALSE(got.Lacks(5)) << "a longer one holds its picture at its start";
    EXPECT_FALSE(got.Lacks(6)) << "beyond the index nothing is judged";
  }
}

TEST(AviIndex, WhatIsNoRiffAviGivesNoChunks) {
  Bytes notAvi = MakeAvi({24, 24}, {});
  for (int i = 0; i < 4; ++i) notAvi.at(8 + size_t(i)) = uint8_t("WAVE"[i]);
  for (const Bytes& file : {notAvi, Bytes{'R', 'I', 'F', 'F'}}) {
    const AviFrameChunks got = Read(file);
    EXPECT_TRUE(got.sizes.empty());
    EXPECT_FALSE(got.Lacks(0));
  }
}

// Reads the file as the decoder does: whatever the file claims, the reader
// looks at no more places than the file has chunk heads (eight bytes each),
// and holds under 150 MB at any time.
AviFrameChunks ReadWithinBounds(const Bytes& file) {
  counting_heap::StartPeak();
  const size_t before = counting_heap::LiveBytes();
  size_t reads = 0;
  AviFrameChunks got = tyvcap::ReadAviFrameChunks(file.size(), [&file, &reads](uint64_t at, void* data, size_t n) {
    ++reads;
    if (at > file.size() || file.size() - at < n) return false;
    std::memcpy(data, file.data() + at, n);
    return true;
  });
  EXPECT_LE(reads, file.size() / 8 + 16);
  EXPECT_LT(counting_heap::PeakBytes() - before, size_t{150} << 20);
  return got;
}

uint32_t Get32(const Bytes& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, &b.at(at + 3) - 3, 4);
  return v;
}
void Put32(Bytes* b, size_t at, uint32_t v) { std::memcpy(&b->at(at + 3) - 3, &v, 4); }
size_t Find(const Bytes& b, const char* tag) {
  return size_t(std::search(b.begin(), b.end(), tag, tag + 4) - b.begin());
}

TEST(AviIndex, StreamFormatsNoFrameCanHoldAreRefused) {
  constexpr uint32_t kMjpg = 0x47504A4D;
  constexpr uint32_t kYuy2 = 0x32595559;   // "YUY2": 2 bytes a pixel
  // The most rows 4 pixels wide (12 bytes a row) that a frame may hold.
  constexpr int32_t kMostRows = int32_t(0x7FFFFFFF / 12);
  const struct {
    const char* what;
    int32_t width, height;
    uint32_t compression;
    bool refused;
  } cases[] = {{"4 x 2", 4, 2, 0, false},
               {"4 x 2 top-down", 4, -2, 0, false},
               {"0 x 0", 0, 0, 0, true},
               {"0 wide", 0, 2, 0, true},
               {"0 high", 4, 0, 0, true},
               {"a negative width", -4, 2, 0, true},
               {"a height of -2^31", 4, INT32_MIN, 0, true},
               {"a width of -2^31", INT32_MIN, 2, 0, true},
               {"65535 x 65535", 65535, 65535, 0, true},
               {"65535 x 65535 top-down", 65535, -65535, 0, true},
               {"an uncompressed picture larger than the file", 400, 300, 0, true},
               {"YUY2, 6 x 2 in chunks of 24", 6, 2, kYuy2, false},
               {"a YUY2 picture larger than the file", 400, 300, kYuy2, true},
               {"compressed 65535 x 65535", 65535, 65535, kMjpg, true},
               {"compressed, the largest frame", 4, kMostRows, kMjpg, false},
               {"compressed, a row more", 4, kMostRows + 1, kMjpg, true},
               {"compressed, a row more top-down", 4, -kMostRows - 1, kMjpg, true}};
  const std::vector<uint32_t> chunks = {24, 24};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Layout l;
    l.width = c.width;
    l.height = c.height;
    l.compression = c.compression;
    const AviFrameChunks got = ReadWithinBounds(MakeAvi(chunks, l));
    EXPECT_EQ(c.refused, got.refused);
    EXPECT_EQ(c.refused ? std::vector<uint32_t>{} : chunks, got.sizes);
    EXPECT_EQ(c.width, got.format.width);
    EXPECT_EQ(c.height, got.format.height);
    EXPECT_EQ(!c.refused, tyvcap::AviFormatShowable(got.format, MakeAvi(chunks, l).size()));
  }
  Layout none;
  none.strf = false;
  EXPECT_TRUE(ReadWithinBounds(MakeAvi(chunks, none)).refused) << "a video stream without a format";
}

// A JPEG picture starts with its start marker, FF D8: the platform's parser
// waits for good on JPEG frames that do not. The first picture tells.
TEST(AviIndex, JpegFramesThatDoNotStartAsJpegAreRefused) {
  constexpr uint32_t kMjpg = 0x47504A4D;
  const struct {
    const char* what;
    std::vector<uint32_t> chunks;
    Bytes start;   // the first picture's first bytes
    bool refused;
  } cases[] = {{"FF D8", {24, 24}, {0xFF, 0xD8}, false},
               {"FF D8 after a dropped frame", {0, 24}, {0xFF, 0xD8}, false},
               {"FF 00", {24, 24}, {0xFF, 0x00}, true},
               {"00 D8", {24, 24}, {0x00, 0xD8}, true},
               {"D8 FF", {24, 24}, {0xD8, 0xFF}, true},
               {"FF 00 after a dropped frame", {0, 24}, {0xFF, 0x00}, true},
               {"a single byte FF", {1, 24}, {0xFF}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Layout l;
    l.compression = kMjpg;
    std::vector<uint64_t> dataAt;
    Bytes file = MakeAvi(c.chunks, l, &dataAt);
    const size_t first = c.chunks[0] ? 0 : 1;
    std::copy(c.start.begin(), c.start.end(), file.begin() + long(dataAt[first]));
    // Later pictures start as JPEG pictures whatever the first does.
    EXPECT_EQ(0xFF, file[dataAt.back()]);
    EXPECT_EQ(c.refused, ReadWithinBounds(file).refused);
  }
}

// The index places a chunk outside the file: that entry is no frame of the
// file. Where the frame list holds a whole frame chunk between the entries
// around it, that chunk is the frame the index misplaced, as a reader going
// through the frame list meets it; after the last chunk in the file the
// frame is not in it (its size counts 0, it lacks a picture). The others
// stay as they are.
TEST(AviIndex, ChunksPlacedOutsideTheFileHoldNoFrame) {
  const std::vector<uint32_t> chunks = {24, 24, 24};
  std::vector<uint64_t> idx1At, openDmlAt;
  const Bytes idx1 = MakeAvi(chunks, {}, &idx1At);
  Layout dml;
  dml.openDml = true;
  const Bytes openDml = MakeAvi(chunks, dml, &openDmlAt);
  const size_t entries = Find(idx1, "idx1") + 8;   // id, flags, offset, size
  const size_t ix = Find(openDml, "ix00") + 8;      // base at 12, entries (offset, size) from 24
  const struct {
    const char* what;
    const Bytes* file;
    size_t at;
    uint32_t value;
    std::vector<uint32_t> sizes;
  } cases[] = {{"idx1: an offset far beyond the end", &idx1, entries + 16 + 8, 0x7FFFFF00, {24, 24, 24}},
               {"idx1: an offset just beyond the end", &idx1, entries + 32 + 8, uint32_t(idx1.size()), {24, 24, 0}},
               {"idx1: a size running past the end", &idx1, entries + 16 + 12, 0x7FFFFFFF, {24, 24, 24}},
               {"idx1: the first chunk beyond the end, no base places it", &idx1, entries + 8, 0xFFFFFFF0,
                {24, 24, 24}},
               {"OpenDML: an offset beyond the end", &openDml, ix + 24 + 8, 0xFFFFFFF0, {24, 24, 24}},
               {"OpenDML: a size running past the end", &openDml, ix + 24 + 20, 0x7FFFFFFF, {24, 24, 0}},
               {"OpenDML: a base beyond the end", &openDml, ix + 12 + 4, 0x10, {0, 0, 0}},
               {"OpenDML: an offset before the file", &openDml, ix + 24, 0, {24, 24, 24}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file = *c.file;
    Put32(&file, c.at, c.value);
    const AviFrameChunks got = ReadWithinBounds(file);
    EXPECT_FALSE(got.refused);
    EXPECT_EQ(c.sizes, got.sizes);
    ASSERT_EQ(got.sizes.size(), got.offsets.size());
    const std::vector<uint64_t>& dataAt = c.file == &idx1 ? idx1At : openDmlAt;
    for (size_t f = 0; f < chunks.size(); ++f) {
      EXPECT_EQ(c.sizes[f] == 0, got.Lacks(f)) << "frame " << f;
      if (c.sizes[f]) {
        EXPECT_EQ(dataAt[f], got.offsets[f]) << "frame " << f;
      }
    }
  }
  EXPECT_EQ(24u, Get32(idx1, entries + 12)) << "the entries are where the cases look";
}

// A super index may name the same standard index again and again; the
// frames it so claims cannot be more than the file's bytes can hold, and
// a chunk listed again is no further frame.
TEST(AviIndex, FrameCountsBeyondTheFileAreRefusedBeforeTheyCost) {
  const struct {
    const char* what;
    uint32_t superEntries;
    size_t chunks;
    bool refused;
  } cases[] = {{"twice the same index", 2, 4, false},
               {"8,000 frames in 18 KB", 1000, 8, true},
               {"16.3 million frames in 550 KB", 34000, 480, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Layout l;
    l.openDml = true;
    l.superEntries = c.superEntries;
    const Bytes file = MakeAvi(std::vector<uint32_t>(c.chunks, 0), l);
    const AviFrameChunks got = ReadWithinBounds(file);
    EXPECT_EQ(c.refused, got.refused) << file.size() << " bytes";
    EXPECT_EQ(c.refused ? 0 : c.chunks, got.sizes.size());
  }
}

// Without an index that can be used (none written, or lost with the file's
// end) the frame list is walked: every whole chunk of the video is a frame,
// up to a chunk cut short or the zeros a recording keeps ahead of its frames.
TEST(AviFrameList, WalkedWhereNoIndexServes) {
  const std::vector<uint32_t> chunks = {24, 0, 24, 24};
  Layout none;
  none.noIndex = true;
  Layout unfinished = none;
  unfinished.unfinished = true;
  unfinished.zeroRoom = 4096;
  Layout mixed = none;
  mixed.otherChunks = true;
  mixed.audioFirst = true;
  Layout dml;
  dml.openDml = true;
  struct Case {
    const char* what;
    Bytes file;
    std::vector<uint64_t> dataAt;   // where each chunk's data lies
    size_t frames;                  // the first so many of the chunks
    bool cut;
  };
  const auto make = [&chunks](const char* what, const Layout& l, size_t frames, bool cut) {
    Case c{what, {}, {}, frames, cut};
    c.file = MakeAvi(chunks, l, &c.dataAt);
    return c;
  };
  std::vector<Case> cases = {
      make("no index", none, 4, false),
      make("no index, a frame cut short at the end", none, 3, true),
      make("the index lost with the file's end", {}, 4, true),
      make("sizes of 0 and zeros after the frames", unfinished, 4, true),
      make("a list of chunks, JUNK, an index chunk and audio among the frames", mixed, 4, false),
      make("an OpenDML super index claiming more than it holds", dml, 4, false)};
  cases[1].file.resize(size_t(cases[1].dataAt[3]) + 10);
  cases[2].file.resize(Find(cases[2].file, "idx1") + 20);
  Put32(&cases[5].file, Find(cases[5].file, "indx") + 8 + 4, 100000000);   // entries of the super index
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AviFrameChunks got = ReadWithinBounds(c.file);
    EXPECT_FALSE(got.refused);
    EXPECT_EQ(c.cut, got.cut);
    EXPECT_EQ(std::vector<uint32_t>(chunks.begin(), chunks.begin() + long(c.frames)), got.sizes);
    EXPECT_EQ(std::vector<uint64_t>(c.dataAt.begin(), c.dataAt.begin() + long(c.frames)), got.offsets);
    EXPECT_TRUE(tyvcap::AviFramesUnpackable(got));
    EXPECT_TRUE(got.Lacks(1)) << "the empty chunk";
  }
}

// The lists a frame list's chunks may stand in: a list of chunks ("LIST"
// "rec "), a further part ("RIFF" "AVIX") and a frame list itself. Any
// other list is one chunk, whatever its type, and a frame in it none of
// the video's.
TEST(AviFrameList, OnlyListsOfChunksAndFurtherPartsAreSteppedInto) {
  const struct {
    const char* kind;
    const char* type;
    bool steppedInto;
  } cases[] = {{"LIST", "rec ", true},  {"RIFF", "AVIX", true},  {"LIST", "movi", true},
               {"LIST", "AVIX", false}, {"RIFF", "rec ", false}, {"LIST", "INFO", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.type);
    Riff w;
    const size_t riff = w.Open("RIFF", "AVI ");
    w.VideoHeader(4, 2);
    const size_t movi = w.Open("LIST", "movi");
    const auto frame = [&w] {
      const size_t chunk = w.Open("00db");
      w.bytes.insert(w.bytes.end(), 24, 0x5A);
      w.Close(chunk);
    };
    frame();
    const size_t list = w.Open(c.kind, c.type);
    frame();
    w.Close(list);
    frame();
    w.Close(movi);
    w.Close(riff);
    const AviFrameChunks got = Read(w.bytes);
    EXPECT_FALSE(got.cut);
    EXPECT_EQ(std::vector<uint32_t>(c.steppedInto ? 3 : 2, 24), got.sizes);
  }
}

// A file of empty further part heads ("RIFF" "AVIX" of nothing), as many
// as its bytes hold: nothing is kept for them and the file is read in few
// large reads; for a video that cannot be shown they are not even looked at.
TEST(AviFrameList, EmptyPartHeadsCostNothingKept) {
  const size_t heads = (size_t{4} << 20) / 12;
  for (const int32_t width : {4, 65535}) {
    SCOPED_TRACE(width);
    Layout l;
    l.width = l.height = width;
    Bytes file = MakeAvi({24, 24}, l);
    file.reserve(file.size() + 12 * heads);
    for (size_t i = 0; i < heads; ++i) file.insert(file.end(), {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', 'X'});
    counting_heap::StartPeak();
    const size_t before = counting_heap::LiveBytes();
    size_t reads = 0;
    const AviFrameChunks got = tyvcap::ReadAviFrameChunks(file.size(), [&file, &reads](uint64_t at, void* data, size_t n) {
      ++reads;
      if (at > file.size() || file.size() - at < n) return false;
      std::memcpy(data, file.data() + at, n);
      return true;
    });
    EXPECT_EQ(width == 4 ? 2u : 0u, got.sizes.size());
    EXPECT_EQ(width != 4, got.refused);
    EXPECT_LT(counting_heap::PeakBytes() - before, size_t{64} << 10);
    EXPECT_LT(reads, width == 4 ? file.size() / 1024 : 100);
  }
}

// An index whose entries between two frames all point inside the last of
// many small chunks between them: each entry is no frame, and finding that
// out walks those chunks no more than a few times over, not once an entry.
TEST(AviFrameList, EntriesInsideOtherChunksCostNoMoreThanTheFile) {
  Layout none;
  none.noIndex = true;
  std::vector<uint64_t> dataAt;
  Bytes file = MakeAvi({24, 24}, none, &dataAt);
  const size_t moviType = Find(file, "movi");
  const size_t junks = 3000;
  Riff junk;
  for (size_t i = 0; i < junks; ++i) {
    const size_t at = junk.Open("JUNK");
    junk.bytes.insert(junk.bytes.end(), 10, 0);
    junk.Close(at);
  }
  const size_t second = size_t(dataAt[1]) - 8;
  file.insert(file.begin() + long(second), junk.bytes.begin(), junk.bytes.end());
  Riff index;
  const size_t idx1 = index.Open("idx1");
  const auto entry = [&index, moviType](size_t head, uint32_t size) {
    index.Tag("00db");
    index.U32(0x10);
    index.U32(uint32_t(head - moviType));
    index.U32(size);
  };
  entry(size_t(dataAt[0]) - 8, 24);
  for (size_t i = 0; i < junks; ++i) entry(second + junk.bytes.size() - 10 + 2, 0);   // inside the last JUNK
  entry(second + junk.bytes.size(), 24);
  index.Close(idx1);
  file.insert(file.end(), index.bytes.begin(), index.bytes.end());
  Put32(&file, 4, uint32_t(file.size() - 8));
  Put32(&file, moviType - 4, Get32(file, moviType - 4) + uint32_t(junk.bytes.size()));
  const AviFrameChunks got = ReadWithinBounds(file);
  EXPECT_EQ((std::vector<uint32_t>{24, 24}), got.sizes);
  EXPECT_EQ((std::vector<uint64_t>{dataAt[0], dataAt[1] + junk.bytes.size()}), got.offsets);
}

// An old index entry: the video frame whose entry it is, and how far after
// that frame's chunk head it places it.
struct Listed {
  int frame;
  uint32_t after = 0;
};

// The file with its old index listing the video's entries as `entries`
// says, and no others.
Bytes Reindexed(const Bytes& file, const std::vector<Listed>& entries) {
  const size_t idx1 = Find(file, "idx1");
  std::vector<size_t> video;   // where each video frame's entry stands
  for (size_t e = idx1 + 8; e + 16 <= file.size(); e += 16)
    if (file[e + 2] == 'd' && file[e + 3] == 'b') video.push_back(e);
  Bytes out(file.begin(), file.begin() + long(idx1 + 8));
  for (const Listed& l : entries) {
    const size_t e = video.at(size_t(l.frame));
    out.insert(out.end(), file.begin() + long(e), file.begin() + long(e + 16));
    Put32(&out, out.size() - 8, Get32(file, e + 8) + l.after);
  }
  Put32(&out, idx1 + 4, uint32_t(out.size() - idx1 - 8));
  Put32(&out, 4, uint32_t(out.size() - 8));
  return out;
}

// Frame chunks the index misses, lists out of order, or places inside
// another chunk: each whole frame chunk of the video between the entries
// kept is a frame in its place, those of other streams and other chunks
// are none, and no chunk counts twice.
TEST(AviFrameList, FramesTheIndexMissesStandInTheirPlace) {
  const std::vector<uint32_t> chunks = {24, 24, 24, 24, 24};
  Layout mixed;
  mixed.audioFirst = true;   // audio before every frame; the video is stream 01
  mixed.otherChunks = true;  // JUNK, a "rec " list and an "ix00" after frame 1
  const struct {
    const char* what;
    Layout layout;
    std::vector<Listed> entries;
  } cases[] = {{"frame 2 missing", {}, {{0}, {1}, {3}, {4}}},
               {"frames 0 and 1 missing", {}, {{2}, {3}, {4}}},
               {"out of order", {}, {{0}, {3}, {1}, {2}, {4}}},
               {"frame 1 placed inside frame 2's chunk", {}, {{0}, {2, 4}, {2}, {3}, {4}}},
               {"frame 1 placed inside frame 3's chunk, then frame 1", {}, {{0}, {3, 4}, {1}, {2}, {3}, {4}}},
               {"frame 1 missing, frame 2 listed after an entry inside frame 3", {}, {{0}, {3, 4}, {2}, {3}, {4}}},
               {"audio and other chunks between, frames 1 and 2 missing", mixed, {{0}, {3}, {4}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint64_t> dataAt;
    const Bytes file = Reindexed(MakeAvi(chunks, c.layout, &dataAt), c.entries);
    const AviFrameChunks got = ReadWithinBounds(file);
    EXPECT_FALSE(got.cut);
    EXPECT_EQ(chunks, got.sizes);
    EXPECT_EQ(dataAt, got.offsets);
  }
}

// The platform's parser chokes on any video stream no frame can hold, not
// only on the first.
TEST(AviFrameList, EveryVideoStreamIsChecked) {
  Layout second;
  second.secondVideoWidth = 65535;
  EXPECT_TRUE(ReadWithinBounds(MakeAvi({24, 24}, second)).refused);
  second.secondVideoWidth = 4;
  EXPECT_FALSE(ReadWithinBounds(MakeAvi({24, 24}, second)).refused);
}

// Uncompressed pictures as the decoder hands them out: blue, green, red
// rows of width x 3 bytes, the bottom row first.
TEST(AviPicture, UnpackedBottomRowFirstThroughTheColourTable) {
  constexpr uint32_t kY800 = 0x30303859;
  // Pixel (x, y), y counted from the top, of the picture every case stores.
  const auto blue = [](int x, int y) { return uint8_t(10 * y + x); };
  const int width = 5, height = 3;
  const struct {
    const char* what;
    int32_t height;
    uint16_t bits;
    uint32_t compression;
    bool palette;
    size_t stride;   // bytes a row in the file, from outside the code
  } cases[] = {{"24 bits, rows bottom-up", height, 24, 0, false, 16},
               {"24 bits, rows top-down", -height, 24, 0, false, 16},
               {"8 bits through the colour table, bottom-up", height, 8, 0, true, 8},
               {"8 bits through the colour table, top-down", -height, 8, 0, true, 8},
               {"8 bits without a colour table: grey", -height, 8, 0, false, 8},
               {"Y800: grey rows from the top, not padded", height, 8, kY800, false, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tyvcap::AviVideoFormat f;
    f.width = width;
    f.height = c.height;
    f.bitCount = c.bits;
    f.compression = c.compression;
    // Colour i of the table: blue i, green 255 - i, red i / 2.
    for (int i = 0; c.palette && i < 256; ++i)
      f.palette.insert(f.palette.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0});
    EXPECT_EQ(c.stride, tyvcap::AviRowBytes(f));
    const bool topDown = c.height < 0 || c.compression == kY800;
    Bytes file(c.stride * height, 0xEE);
    for (int y = 0; y < height; ++y) {
      uint8_t* row = &file[c.stride * size_t(topDown ? y : height - 1 - y)];
      for (int x = 0; x < width; ++x) {
        if (c.bits == 24) {
          row[3 * x] = blue(x, y);
          row[3 * x + 1] = uint8_t(x);
          row[3 * x + 2] = uint8_t(y);
        } else {
          row[x] = blue(x, y);
        }
      }
    }
    Bytes out(size_t(width) * height * 3 + 4, 0xA5);
    tyvcap::UnpackAviPicture(f, file.data(), out.data());
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint8_t* got = &out[(size_t(height - 1 - y) * width + size_t(x)) * 3];
        const uint8_t b = blue(x, y);
        const uint8_t want[3] = {b, uint8_t(c.bits == 24 ? x : c.palette ? 255 - b : b),
                                 uint8_t(c.bits == 24 ? y : c.palette ? b / 2 : b)};
        EXPECT_TRUE(std::equal(want, want + 3, got)) << "pixel " << x << ", " << y;
      }
    EXPECT_EQ(Bytes(4, 0xA5), Bytes(out.end() - 4, out.end())) << "nothing after the picture";
  }
  // Colours beyond a short table are black.
  tyvcap::AviVideoFormat f;
  f.width = 1;
  f.height = 1;
  f.bitCount = 8;
  f.palette = {1, 2, 3, 0};
  const uint8_t beyond[4] = {7, 0, 0, 0};
  uint8_t out[3] = {9, 9, 9};
  tyvcap::UnpackAviPicture(f, beyond, out);
  EXPECT_EQ(0, out[0] | out[1] | out[2]);
}

// A frame's bytes as a bitmap info header gives them: the image size it
// states, or else its picture's bytes stored uncompressed. Counted by hand
// from the layouts: rows of 24 or 8 bits padded to 4 bytes, Y800 rows not
// padded, YUY2 4 bytes for two pixels, I420 a luma byte a pixel and two
// chroma planes of half the sides rounded up.
TEST(AviPicture, FrameBytesOfABitmapHeader) {
  const struct {
    const char* what;
    int32_t width, height;
    uint16_t bits;
    const char* code;   // null: uncompressed RGB
    uint32_t stated;    // biSizeImage
    uint64_t bytes;
  } cases[] = {{"the stated size", 161, 91, 24, nullptr, 1000, 1000},
               {"24 bits, rows padded", 161, 91, 24, nullptr, 0, 484 * 91},
               {"24 bits, rows from the top", 161, -91, 24, nullptr, 0, 484 * 91},
               {"8 bits, rows padded", 161, 91, 8, nullptr, 0, 164 * 91},
               {"Y800, rows not padded", 161, 91, 8, "Y800", 0, 161 * 91},
               {"YUY2", 161, 91, 16, "YUY2", 0, 81 * 4 * 91},
               {"I420", 161, 91, 12, "I420", 0, 161 * 91 + 2 * 81 * 46},
               {"NV12", 161, 91, 12, "NV12", 0, 161 * 91 + 2 * 81 * 46},
               {"MJPG: no larger than its bits uncompressed", 160, 120, 24, "MJPG", 0, 160 * 3 * 120},
               {"no width", 0, 91, 24, nullptr, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Riff h;
    for (const uint32_t v : {40u, uint32_t(c.width), uint32_t(c.height), 1u | uint32_t(c.bits) << 16}) h.U32(v);
    if (c.code)
      h.Tag(c.code);
    else
      h.U32(0);
    for (const uint32_t v : {c.stated, 0u, 0u, 0u, 0u}) h.U32(v);
    EXPECT_EQ(c.bytes, tyvcap::BitmapFrameBytes(h.bytes.data(), h.bytes.size()));
    EXPECT_EQ(0u, tyvcap::BitmapFrameBytes(h.bytes.data(), 39)) << "a header cut short";
  }
}

}  // namespace
