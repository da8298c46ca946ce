// A recording whose disk filled: the file is cut after its last whole chunk
// and its header and indexes list exactly the frames that stayed.
#include "directx/tyvcap/avi/avi_cut.h"
#include "directx/tyvcap/avi/recording_layout.h"
#include "tests/tyvcap/avi/riff_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using rifftest::Disk;

uint32_t Get32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
void Set32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
void Add32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void AddTag(Bytes& b, const char* t) { b.insert(b.end(), t, t + 4); }

constexpr uint32_t kFrameBytes = 24;    // a 4 x 2 picture of 24 bits
constexpr uint32_t kIndexEntries = 3;   // frames per standard index chunk

// Where the fields of the file lie.
struct Made {
  Bytes bytes;
  size_t avih = 0, strh = 0, indx = 0, dmlh = 0, movi = 0;
  std::vector<size_t> frames;   // chunk offsets
  std::vector<size_t> ix;       // standard index chunks
};

// Five frames as the platform's multiplexer lays them out, with every count
// as it writes them when it completes the file: a header, a standard index
// reserved at the start of the frame list and another after every three
// frames, and the old index at the end.
Made MakeRecording() {
  const int count = 5;
  Made m;
  Bytes& b = m.bytes;
  AddTag(b, "RIFF");
  Add32(b, 0);
  AddTag(b, "AVI ");
  AddTag(b, "LIST");
  const size_t hdrl = b.size();
  Add32(b, 0);
  AddTag(b, "hdrl");
  m.avih = b.size();
  AddTag(b, "avih");
  Add32(b, 56);
  for (int i = 0; i < 14; ++i) Add32(b, i == 3 ? 0x10 : i == 4 ? count : 0);
  AddTag(b, "LIST");
  const size_t strl = b.size();
  Add32(b, 0);
  AddTag(b, "strl");
  m.strh = b.size();
  AddTag(b, "strh");
  Add32(b, 56);
  for (int i = 0; i < 14; ++i) Add32(b, i == 0 ? 0x73646976 : i == 8 ? count : 0);   // "vids", length
  AddTag(b, "strf");
  Add32(b, 40);
  for (int i = 0; i < 10; ++i) Add32(b, i == 0 ? 40 : i == 1 ? 4 : i == 2 ? 2 : i == 3 ? 1 | 24 << 16 : 0);
  m.indx = b.size();
  AddTag(b, "indx");
  Add32(b, 24 + 4 * 16);
  b.push_back(4);   // longs per entry
  b.push_back(0);
  b.push_back(0);
  b.push_back(0);   // an index of indexes
  Add32(b, 2);
  AddTag(b, "00db");
  for (int i = 0; i < 3 + 4 * 4; ++i) Add32(b, 0);
  Set32(b, strl, uint32_t(b.size() - strl - 4));
  AddTag(b, "LIST");
  const size_t odml = b.size();
  Add32(b, 0);
  AddTag(b, "odml");
  m.dmlh = b.size();
  AddTag(b, "dmlh");
  Add32(b, 248);
  Add32(b, count);
  b.resize(b.size() + 244, 0);
  Set32(b, odml, uint32_t(b.size() - odml - 4));
  Set32(b, hdrl, uint32_t(b.size() - hdrl - 4));

  m.movi = b.size();
  AddTag(b, "LIST");
  Add32(b, 0);
  AddTag(b, "movi");
  auto reserveIndex = [&] {
    m.ix.push_back(b.size());
    AddTag(b, "ix00");
    Add32(b, 24 + kIndexEntries * 8);
    b.push_back(2);
    b.push_back(0);
    b.push_back(0);
    b.push_back(1);   // an index of chunks
    Add32(b, 0);
    AddTag(b, "00db");
    Add32(b, 0);
    Add32(b, 0);   // base offset
    Add32(b, 0);
    b.resize(b.size() + kIndexEntries * 8, 0);
  };
  reserveIndex();
  for (int f = 0; f < count; ++f) {
    if (f > 0 && f % kIndexEntries == 0) reserveIndex();
    m.frames.push_back(b.size());
    AddTag(b, "00db");
    Add32(b, kFrameBytes);
    for (uint32_t i = 0; i < kFrameBytes; ++i) b.push_back(uint8_t(f));
  }
  const size_t idx1 = b.size();
  Set32(b, m.movi + 4, uint32_t(idx1 - m.movi - 8));
  AddTag(b, "idx1");
  Add32(b, 16 * count);
  for (int f = 0; f < count; ++f) {
    AddTag(b, "00db");
    Add32(b, 0x10);
    Add32(b, uint32_t(m.frames[size_t(f)] - m.movi - 8));
    Add32(b, kFrameBytes);
  }
  Set32(b, 4, uint32_t(b.size() - 8));
  // The standard indexes, filled in as the multiplexer does, and the super index.
  for (size_t i = 0; i < m.ix.size(); ++i) {
    const size_t first = i * kIndexEntries;
    const size_t n = std::min<size_t>(kIndexEntries, m.frames.size() - first);
    const uint64_t base = m.frames[first];
    Set32(b, m.ix[i] + 12, uint32_t(n));
    Set32(b, m.ix[i] + 20, uint32_t(base));
    for (size_t k = 0; k < n; ++k) {
      Set32(b, m.ix[i] + 32 + k * 8, uint32_t(m.frames[first + k] + 8 - base));
      Set32(b, m.ix[i] + 36 + k * 8, kFrameBytes);
    }
    Set32(b, m.indx + 32 + i * 16, uint32_t(m.ix[i]));
    Set32(b, m.indx + 40 + i * 16, 32 + kIndexEntries * 8);
    Set32(b, m.indx + 44 + i * 16, uint32_t(n));
  }
  return m;
}

struct CutCase {
  const char* name;
  int frameCut;   // the write failed inside this frame's chunk (-1: none is)
  int offsetIn;   // bytes of that chunk that reached the disk
  uint32_t frames;
  uint32_t indexChunks;
};

TEST(AviCut, KeepsEveryWholeFrameAndListsThemInHeaderAndIndexes) {
  const Made m = MakeRecording();
  const CutCase cases[] = {
      {"in the last frame", 4, 20, 4, 2},
      {"in the first frame after the second index", 3, 9, 3, 1},
      {"in the third frame", 2, 30, 2, 1},
      {"before any frame", 0, 0, 0, 0},
      {"in the second index's header", -1, 0, 3, 1},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t written = c.frameCut >= 0 ? m.frames[size_t(c.frameCut)] + size_t(c.offsetIn) : m.ix[1] + 4;
    Disk disk{Bytes(m.bytes.begin(), m.bytes.begin() + long(written))};
    const tyvcap::AviCut cut = tyvcap::CutAviAfterWriteFault(written, disk.Reader(), disk.Writer());
    ASSERT_TRUE(cut.valid);
    EXPECT_EQ(c.frames, cut.frames);
    disk.bytes.resize(cut.end);
    const Bytes& b = disk.bytes;
    // The frame list ends after the last whole frame, or the index chunk behind it.
    const size_t lastWhole = c.frames ? m.frames[c.frames - 1] + 8 + kFrameBytes : m.ix[0] + 8 + 24 + kIndexEntries * 8;
    const size_t end = c.frames == kIndexEntries && c.frameCut >= 0 ? m.ix[1] + 8 + 24 + kIndexEntries * 8 : lastWhole;
    EXPECT_EQ(end, cut.end);
    EXPECT_EQ(cut.end - 8, Get32(b, 4));
    EXPECT_EQ(cut.end - m.movi - 8, Get32(b, m.movi + 4));
    EXPECT_EQ(c.frames, Get32(b, m.avih + 24));
    EXPECT_EQ(0u, Get32(b, m.avih + 20) & 0x10) << "no old index any more";
    EXPECT_EQ(c.frames, Get32(b, m.strh + 40));
    EXPECT_EQ(c.frames, Get32(b, m.dmlh + 8));
    EXPECT_EQ(c.indexChunks, Get32(b, m.indx + 12));
    // The platform's reader sees the same frames through the indexes.
    if (c.frames) {
      const tyvcap::AviFrameChunks chunks = tyvcap::ReadAviFrameChunks(b.size(), disk.Reader());
      EXPECT_EQ(std::vector<uint32_t>(c.frames, kFrameBytes), chunks.sizes);
    }
  }
}

TEST(AviCut, AFileWithoutItsHeaderIsNotMended) {
  const Made m = MakeRecording();
  for (const size_t written : {size_t(0), size_t(11), m.movi + 4}) {
    SCOPED_TRACE(written);
    Disk disk{Bytes(m.bytes.begin(), m.bytes.begin() + long(written))};
    const Bytes before = disk.bytes;
    EXPECT_FALSE(tyvcap::CutAviAfterWriteFault(written, disk.Reader(), disk.Writer()).valid);
    EXPECT_EQ(before, disk.bytes) << "nothing written";
  }
  Disk zeros{Bytes(m.bytes.size(), 0)};
  EXPECT_FALSE(tyvcap::CutAviAfterWriteFault(zeros.bytes.size(), zeros.Reader(), zeros.Writer()).valid)
      << "a header never written";
}

TEST(AviCut, ACompleteRecordingCountsItsFramesInTheHeader) {
  const Made m = MakeRecording();
  Disk disk{m.bytes};
  EXPECT_EQ(5u, tyvcap::AviHeaderFrames(disk.bytes.size(), disk.Reader()));
  Disk none{Bytes(100, 0)};
  EXPECT_EQ(0u, tyvcap::AviHeaderFrames(none.bytes.size(), none.Reader()));
}

// What a crash leaves: the header written before the first frame, frames,
// and one cut short. Its frame list runs to the end of the file.
TEST(AviCut, TheProvisionalHeaderLeadsToTheFramesOfACrashedRecording) {
  Bytes format;
  for (const uint32_t v : {40u, 4u, 2u, 1u | 24u << 16, 0u, 24u, 0u, 0u, 0u, 0u}) Add32(format, v);
  Bytes file = tyvcap::ProvisionalAviHeader(format, 200000).bytes;
  const uint64_t firstChunk = file.size();
  EXPECT_EQ(0, std::memcmp(&file[firstChunk - 12], "LIST\0\0\0\0movi", 12)) << "a frame list to the end";
  for (int f = 0; f < 4; ++f) {
    AddTag(file, "00db");
    Add32(file, kFrameBytes);
    file.resize(file.size() + (f < 3 ? kFrameBytes : 5), uint8_t(f));
  }
  Disk disk{file};
  EXPECT_EQ(0u, tyvcap::AviHeaderFrames(file.size(), disk.Reader())) << "no count before the end";
  const tyvcap::AviCut cut = tyvcap::CutAviAfterWriteFault(file.size(), disk.Reader(), disk.Writer());
  EXPECT_TRUE(cut.valid);
  EXPECT_EQ(3u, cut.frames);
  EXPECT_EQ(firstChunk + 3 * (8 + kFrameBytes), cut.end);
  EXPECT_TRUE(tyvcap::ProvisionalAviHeader(Bytes(12, 0), 200000).bytes.empty()) << "no bitmap header";
}

}  // namespace

namespace {

// Whatever the header's sizes claim (a header cut short, a chunk running
// past its list or the file), the mending writes only below `written`:
// every chunk of the header given each size, the file cut at every chunk
// head, just after the frame list's head and inside every frame. Among
// them a stream header whose head stands just before the frame list, its
// data running into it (the extended header shortened to make room).
TEST(AviCut, NothingIsWrittenAtOrPastWhatWasWritten) {
  const Made m = MakeRecording();
  Bytes intoFrames = m.bytes;
  Set32(intoFrames, m.dmlh + 4, 248 - 8);
  std::memcpy(&intoFrames[m.movi - 8], "strh", 4);
  Set32(intoFrames, m.movi - 4, 48);
  std::vector<size_t> heads = {m.avih, m.strh, m.indx, m.dmlh, m.movi, 12, m.avih - 12 + 8 + 56 + 4};
  for (const size_t ix : m.ix) heads.push_back(ix);
  std::vector<size_t> ends = {m.bytes.size()};
  for (size_t after = 12; after < 48; after += 4) ends.push_back(m.movi + after);
  for (const size_t f : m.frames) ends.insert(ends.end(), {f, f + 4, f + 8 + kFrameBytes / 2});
  // The files: each header chunk given each size, and the stream header into the frames.
  std::vector<Bytes> files = {intoFrames};
  for (const size_t head : heads)
    for (const uint32_t size : {0u, 1u, 4u, 24u, 47u, 48u, 56u, 248u, 0xFFFFu, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
      files.push_back(m.bytes);
      Set32(files.back(), head + 4, size);
    }
  size_t mended = 0;
  for (size_t k = 0; k < files.size(); ++k) {
    for (const size_t written : ends) {
      Bytes disk(files[k].begin(), files[k].begin() + long(written));
      size_t writes = 0;
      const tyvcap::AviCut cut = tyvcap::CutAviAfterWriteFault(
          written,
          rifftest::ReaderOf(disk),
          [&](uint64_t at, const void* data, size_t n) {
            ++writes;
            if (at >= written || n > written - at) {
              ADD_FAILURE() << "file " << k << ": " << n << " bytes written at " << at << " of " << written;
              return false;
            }
            std::memcpy(&disk[at], data, n);
            return true;
          });
      EXPECT_LE(cut.end, written);
      mended += cut.valid && writes > 0;
    }
  }
  EXPECT_GT(mended, 500u) << "most of the files are mended";
}

}  // namespace
