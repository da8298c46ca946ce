// AVI files as ffmpeg reads them: every whole frame of a file, in every part
// of a large one, listed by its index or not; a frame cut short is none; the
// colour table and the frame rate read from the file. ffprobe counts the
// frames and ffmpeg decodes them; the files come from ffmpeg or are built
// here as the OpenDML layout lays them out, large ones sparse.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "directx/tyvcap/avi/avi_cut.h"
#include "directx/tyvcap/avi/avi_index.h"
#include "directx/tyvcap/avi/recording_layout.h"
#include "directx/tyvcap/avi/recording_room.h"
#include "tests/tyvcap/avi/riff_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[65536];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  pclose(p);
  return out;
}

std::string Scratch(const std::string& name) {
  const std::string folder = "avi_layout_scratch";
  mkdir(folder.c_str(), 0755);
  return folder + "/" + name;
}

Bytes ReadBytes(const std::string& path) {
  Bytes b;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return b;
  std::fseek(f, 0, SEEK_END);
  b.resize(size_t(std::ftell(f)));
  std::fseek(f, 0, SEEK_SET);
  if (std::fread(b.data(), 1, b.size(), f) != b.size()) b.clear();
  std::fclose(f);
  return b;
}

void WriteBytes(const std::string& path, const Bytes& b) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  ASSERT_EQ(b.size(), std::fwrite(b.data(), 1, b.size(), f));
  std::fclose(f);
}

// The reader over a file on disk, as the decoder reads it.
tyvcap::AviFrameChunks ReadChunks(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  struct stat st = {};
  fstat(fd, &st);
  const tyvcap::AviFrameChunks c =
      tyvcap::ReadAviFrameChunks(uint64_t(st.st_size), [fd](uint64_t at, void* data, size_t n) {
        return pread(fd, data, n, off_t(at)) == ssize_t(n);
      });
  close(fd);
  return c;
}

// For each file: ffprobe's frame count and frame rate into NAME.probe, and
// ffmpeg's decode of every frame into NAME.bgr (blue, green, red rows from
// the top); the files side by side.
void ProbeAndDecode(const std::vector<std::string>& paths) {
  std::string command;
  for (const std::string& p : paths)
    command += "(ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets,r_frame_rate "
               "-of csv=p=0 '" + p + "' > '" + p + ".probe'; ffmpeg -v error -y -i '" + p +
               "' -f rawvideo -pix_fmt bgr24 '" + p + ".bgr') & ";
  Shell(command + "wait");
}

struct Probed {
  std::string rate;
  int frames = -1;
};
Probed ProbeOf(const std::string& path) {
  const Bytes b = ReadBytes(path + ".probe");
  const std::string text(b.begin(), b.end());
  Probed p;
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return p;
  p.rate = text.substr(0, comma);
  p.frames = std::atoi(text.c_str() + comma + 1);
  return p;
}

int ProbedCount(const std::string& path) {
  const std::string out = Shell("ffprobe -v error -select_streams v:0 -count_packets -show_entries "
                                "stream=nb_read_packets -of csv=p=0 '" + path + "'");
  return out.empty() ? -1 : std::atoi(out.c_str());
}

uint32_t Get32(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; }
void Set32(Bytes* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + size_t(i)] = uint8_t(v >> (8 * i));
}
size_t Find(const Bytes& b, const char* tag) {
  return size_t(std::search(b.begin(), b.end(), tag, tag + 4) - b.begin());
}

// The frames the reader found, unpacked as the decoder hands them out,
// against ffmpeg's decode: the same count and every picture equal.
void ExpectFramesAsFfmpeg(const std::string& path, const tyvcap::AviFrameChunks& got) {
  const Bytes file = ReadBytes(path);
  const Bytes decoded = ReadBytes(path + ".bgr");
  const tyvcap::AviVideoFormat& f = got.format;
  const size_t w = size_t(f.width), h = size_t(f.height < 0 ? -f.height : f.height), frame = w * h * 3;
  ASSERT_TRUE(tyvcap::AviFramesUnpackable(got));
  ASSERT_EQ(decoded.size(), got.sizes.size() * frame) << "frames ffmpeg decodes";
  Bytes ours(frame);
  for (size_t i = 0; i < got.sizes.size(); ++i) {
    ASSERT_FALSE(got.Lacks(i)) << "frame " << i;
    tyvcap::UnpackAviPicture(f, &file[got.offsets[i]], ours.data());
    for (size_t r = 0; r < h; ++r)
      ASSERT_EQ(0, std::memcmp(&ours[r * w * 3], &decoded[i * frame + (h - 1 - r) * w * 3], w * 3))
          << "frame " << i << ", row " << r << " from the bottom";
  }
}

// The reader finds the whole file as ffmpeg reads it: not cut, as many
// frames as ffprobe counts (`frames`), each ffmpeg's picture.
void ExpectReadAsFfmpeg(const std::string& path, int frames) {
  ASSERT_EQ(frames, ProbeOf(path).frames) << "ffprobe's count";
  const tyvcap::AviFrameChunks got = ReadChunks(path);
  EXPECT_FALSE(got.refused);
  EXPECT_FALSE(got.cut);
  EXPECT_EQ(size_t(frames), got.sizes.size());
  ExpectFramesAsFfmpeg(path, got);
}

// Files written to the scratch folder under their names, probed and decoded
// by ffmpeg, and each read as ffmpeg reads it (`frames` as ffmpeg counts).
struct NamedFile {
  std::string name;
  Bytes bytes;
  int frames;
};
void ExpectReadAsFfmpeg(const std::vector<NamedFile>& files) {
  std::vector<std::string> paths;
  for (const NamedFile& f : files) {
    paths.push_back(Scratch(f.name));
    WriteBytes(paths.back(), f.bytes);
  }
  ProbeAndDecode(paths);
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].name);
    ExpectReadAsFfmpeg(paths[i], files[i].frames);
  }
}

// ffmpeg's own files, and ffmpeg's files as other writers leave them: the
// frame count, the frame rate and every picture as ffmpeg has them.
TEST(AviAsFfmpegReadsIt, FramesRateAndPictures) {
  struct Case {
    const char* name;
    std::string make;   // ffmpeg's arguments after the input
    std::string input;
    bool noIndex;       // written without its index
    bool coloursZero;   // the colour table's count 0: all 256
  };
  const Case cases[] = {
      // Chunks of one byte and a pad byte each: more than 1 frame per 16 bytes.
      {"grey_1x1.avi", "-vf scale=1:1 -frames:v 2000 -c:v rawvideo -pix_fmt gray", "color=c=gray:size=16x16:rate=25",
       true, false},
      {"colours_all.avi", "-frames:v 5 -c:v rawvideo -pix_fmt pal8", "testsrc=size=8x6:rate=30000/1001", false,
       true},
      {"bgr_ntsc.avi", "-frames:v 7 -c:v rawvideo -pix_fmt bgr24", "testsrc=size=10x6:rate=30000/1001", false, false},
      {"bgr_7fps.avi", "-frames:v 3 -c:v rawvideo -pix_fmt bgr24", "testsrc=size=6x4:rate=1000/7", true, false},
  };
  std::string make;
  std::vector<std::string> paths;
  for (const Case& c : cases) {
    paths.push_back(Scratch(c.name));
    make += "ffmpeg -v error -y -f lavfi -i '" + c.input + "' " + c.make + " '" + paths.back() + "' & ";
  }
  Shell(make + "wait");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Bytes file = ReadBytes(paths[i]);
    ASSERT_FALSE(file.empty()) << c.name;
    if (c.noIndex) {
      // Its old index left out, as writers without one leave the file.
      const size_t idx1 = Find(file, "idx1");
      ASSERT_LT(idx1, file.size());
      file.resize(idx1);
      Set32(&file, 4, uint32_t(idx1 - 8));
    }
    if (c.coloursZero) {
      const size_t strf = Find(file, "strf") + 8;
      ASSERT_EQ(256u, Get32(file, strf + 32)) << "ffmpeg counts its colours";
      Set32(&file, strf + 32, 0);
    }
    WriteBytes(paths[i], file);
  }
  ProbeAndDecode(paths);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const Probed probed = ProbeOf(paths[i]);
    ASSERT_GT(probed.frames, 0);
    const tyvcap::AviFrameChunks got = ReadChunks(paths[i]);
    EXPECT_FALSE(got.refused);
    EXPECT_FALSE(got.cut);
    EXPECT_EQ(size_t(probed.frames), got.sizes.size());
    EXPECT_EQ(probed.rate, std::to_string(got.format.rate) + "/" + std::to_string(got.format.scale));
    ExpectFramesAsFfmpeg(paths[i], got);
  }
}

// A frame whose chunk the file's end cuts short by 1 to 8 bytes, or whose
// head it cuts, is no frame; those before it are all there.
TEST(AviAsFfmpegReadsIt, AChunkCutShortIsNoFrame) {
  const std::string whole = Scratch("whole.avi");
  Shell("ffmpeg -v error -y -f lavfi -i testsrc=size=5x3:rate=25 -frames:v 6 -c:v rawvideo -pix_fmt bgr24 '" + whole +
      "'");
  // Where ffprobe places the packets: data offset and size.
  std::vector<std::pair<uint64_t, uint64_t>> packets;
  const std::string out = Shell("ffprobe -v error -show_entries packet=pos,size -of csv=p=0 '" + whole + "'");
  for (size_t at = 0; at < out.size();) {
    const size_t end = out.find('\n', at);
    unsigned long long size = 0, pos = 0;
    if (std::sscanf(out.c_str() + at, "%llu,%llu", &size, &pos) == 2) packets.push_back({pos, size});
    at = end == std::string::npos ? out.size() : end + 1;
  }
  ASSERT_EQ(6u, packets.size());
  const Bytes file = ReadBytes(whole);
  for (const size_t frame : {size_t(0), size_t(3), size_t(5)}) {
    for (uint64_t shortBy = 1; shortBy <= 8 + 4; ++shortBy) {
      SCOPED_TRACE("frame " + std::to_string(frame) + " short by " + std::to_string(shortBy));
      const uint64_t end = packets[frame].first + packets[frame].second - shortBy;
      const std::string path = Scratch("cut.avi");
      WriteBytes(path, Bytes(file.begin(), file.begin() + long(end)));
      const tyvcap::AviFrameChunks got = ReadChunks(path);
      EXPECT_TRUE(got.cut);
      EXPECT_EQ(frame, got.sizes.size());
      for (size_t i = 0; i < got.sizes.size(); ++i) EXPECT_EQ(packets[i].first, got.offsets[i]);
    }
  }
}

// A file cut before its first whole frame, in its header or inside a frame
// larger than all that is left of the file, is a file cut short: no frame,
// but not refused as no video.
TEST(AviAsFfmpegReadsIt, CutBeforeItsFirstFrameIsCutNotUnknown) {
  const std::string whole = Scratch("large.avi");
  Shell("ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25 -frames:v 2 -c:v rawvideo -pix_fmt bgr24 '" +
        whole + "'");
  const Bytes file = ReadBytes(whole);
  const size_t movi = Find(file, "movi");
  ASSERT_LT(movi, file.size());
  const struct {
    const char* what;
    size_t end;
  } cases[] = {{"in the main header", 40},
               {"in the stream header", Find(file, "strf") + 20},
               {"after the frame list's head", movi + 4},
               {"in the first frame's head", movi + 8},
               {"in the first frame", movi + 4 + 8 + 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Scratch("large_cut.avi");
    WriteBytes(path, Bytes(file.begin(), file.begin() + long(c.end)));
    const tyvcap::AviFrameChunks got = ReadChunks(path);
    EXPECT_TRUE(got.cut);
    EXPECT_FALSE(got.refused);
    EXPECT_TRUE(got.sizes.empty());
  }
  const tyvcap::AviFrameChunks got = ReadChunks(whole);
  EXPECT_FALSE(got.cut);
  EXPECT_EQ(2u, got.sizes.size());
}

}  // namespace

namespace {

// Writes a file piece by piece at any offset, the gaps left sparse.
struct SparseFile {
  int fd = -1;
  explicit SparseFile(const std::string& path) { fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644); }
  ~SparseFile() { close(fd); }
  void At(uint64_t offset, const void* data, size_t n) const {
    ASSERT_EQ(ssize_t(n), pwrite(fd, data, n, off_t(offset)));
  }
  void At(uint64_t offset, const Bytes& b) const { At(offset, b.data(), b.size()); }
  void Length(uint64_t n) const { ASSERT_EQ(0, ftruncate(fd, off_t(n))); }
  bool Read(uint64_t offset, void* data, size_t n) const { return pread(fd, data, n, off_t(offset)) == ssize_t(n); }
};

Bytes Le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
Bytes Tag(const char* t, uint32_t size) {
  Bytes b(t, t + 4);
  const Bytes s = Le32(size);
  b.insert(b.end(), s.begin(), s.end());
  return b;
}

// A recording of 1280 x 960 colour frames at 60 a second, cut off by a crash
// once `killAt` bytes were written: the header, the frames and the room
// after them as the recording's file writer leaves them (RecordingLayout),
// each frame written as the multiplexer hands it over. The pictures' bytes
// stay sparse. Returns the frames written.
size_t CrashedRecording(const std::string& path, uint64_t killAt) {
  const uint32_t w = 1280, h = 960, frameBytes = w * h * 3;
  Bytes format;
  for (const uint32_t v : {40u, w, h, 1u | 24u << 16, 0u, frameBytes, 0u, 0u, 0u, 0u}) {
    const Bytes b = Le32(v);
    format.insert(format.end(), b.begin(), b.end());
  }
  SparseFile f(path);
  static const uint8_t zeros[65536] = {};
  const tyvcap::WriteAt write = [&f](uint64_t at, const void* data, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(data);
    for (size_t block = 0; block < n; block += sizeof zeros) {
      const size_t end = std::min(n, block + sizeof zeros);
      // Only the frames' pictures are large runs of zeros, written where
      // nothing stands yet.
      if (end - block >= 4096 && std::memcmp(b + block, zeros, end - block) == 0) continue;
      f.At(at + block, b + block, end - block);
    }
    return true;
  };
  const tyvcap::ReadAt read = [&f](uint64_t at, void* data, size_t n) { return f.Read(at, data, n); };
  tyvcap::RecordingLayout layout;
  EXPECT_TRUE(layout.Begin(tyvcap::ProvisionalAviHeader(format, 166667), tyvcap::kHeaderReserve, read, write));
  EXPECT_TRUE(layout.active());
  // Where the platform's multiplexer puts its first frame: after its
  // header and the room of its first standard index.
  uint64_t at = 64556, room = tyvcap::kHeaderReserve;
  const uint64_t lead = tyvcap::kLeadBytes + tyvcap::kLeadFrames * frameBytes;
  Bytes chunk = Tag("00db", frameBytes);
  chunk.resize(8 + frameBytes, 0);
  size_t frames = 0;
  while (at < killAt) {
    room = std::max(room, (at + chunk.size() + lead + 1) & ~uint64_t{1});
    f.Length(room);
    EXPECT_TRUE(layout.Room(room));
    EXPECT_TRUE(layout.Write(at, chunk.data(), chunk.size()));
    at += chunk.size();
    ++frames;
  }
  return frames;
}

// A recording cut by a crash past 1, 2 and 4 GB opens with every frame it
// wrote; past 4 GB ffprobe counts as many.
TEST(AviCrashedRecording, EveryFrameWrittenPastEachGigabyte) {
  for (const uint64_t gib : {1, 2, 4}) {
    SCOPED_TRACE(std::to_string(gib) + " GiB");
    const std::string path = Scratch("crashed.avi");
    const size_t written = CrashedRecording(path, (gib << 30) + 4096);
    const tyvcap::AviFrameChunks got = ReadChunks(path);
    EXPECT_EQ(gib == 4, got.cut) << "sizes of 0 past 4 GB: to the end";
    EXPECT_EQ(written, got.sizes.size());
    if (gib == 4) {
      EXPECT_EQ(int(written), ProbedCount(path));
    }
    std::remove(path.c_str());
  }
}

}  // namespace

namespace {

// Chunks as a writer lays them out: opened, filled, closed with their size.
struct Riff {
  Bytes b;
  void U16(uint32_t v) {
    for (int i = 0; i < 2; ++i) b.push_back(uint8_t(v >> (8 * i)));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  }
  void U64(uint64_t v) {
    U32(uint32_t(v));
    U32(uint32_t(v >> 32));
  }
  void Tag(const char* t) { b.insert(b.end(), t, t + 4); }
  size_t Open(const char* tag, const char* type = nullptr) {
    Tag(tag);
    U32(0);
    if (type) Tag(type);
    return b.size() - (type ? 8 : 4);
  }
  void Close(size_t at) { Set32(&b, at, uint32_t(b.size() - at - 4)); }
};

constexpr int kW = 8, kH = 6;
constexpr uint32_t kFrame = kW * kH * 3;

// How a file of two parts is laid out.
struct TwoPartLayout {
  int listed = 2;            // standard indexes the super index lists
  bool unfinished = false;   // the second part's sizes and index never written
  bool oddFirstPart = false; // the first part ends in a chunk of an odd size, its pad byte outside it
  bool firstOpen = false;    // the first part's size
  uint32_t firstSize = 0;    // is this, when it is open
};

// An OpenDML file of two parts as large files have them, in miniature: the
// first part's frames with their standard index and the old index, then a
// "RIFF" "AVIX" part with the rest and its own standard index. The super
// index lists `listed` of the two standard indexes, and the header counts
// the frames only when it lists both (a writer that crashed never counted
// them); `unfinished`: the second part's sizes and index never written, as
// a writer that crashed in it leaves it. Where each frame's chunk ends into
// *ends.
Bytes TwoParts(int first, int second, const TwoPartLayout& l, std::vector<size_t>* ends) {
  const int listed = l.listed;
  const bool unfinished = l.unfinished;
  const uint32_t counted = listed == 2 ? uint32_t(first + second) : 0;
  Riff w;
  const size_t riff = w.Open("RIFF", "AVI ");
  const size_t hdrl = w.Open("LIST", "hdrl");
  const size_t avih = w.Open("avih");
  for (const uint32_t v : {40000u, 0u, 0u, 0x10u, counted, 0u, 1u, kFrame, uint32_t(kW), uint32_t(kH)}) w.U32(v);
  for (int i = 0; i < 4; ++i) w.U32(0);
  w.Close(avih);
  const size_t strl = w.Open("LIST", "strl");
  const size_t strh = w.Open("strh");
  w.Tag("vids");
  for (const uint32_t v : {0u, 0u, 0u, 0u, 1u, 25u, 0u, counted, kFrame, 0xFFFFFFFFu, 0u}) w.U32(v);
  w.U16(0), w.U16(0), w.U16(kW), w.U16(kH);
  w.Close(strh);
  const size_t strf = w.Open("strf");
  for (const uint32_t v : {40u, uint32_t(kW), uint32_t(kH), 1u | 24u << 16, 0u, kFrame, 0u, 0u, 0u, 0u}) w.U32(v);
  w.Close(strf);
  const size_t indx = w.Open("indx");
  w.U16(4);
  w.b.push_back(0);
  w.b.push_back(0);   // an index of indexes
  w.U32(uint32_t(listed));
  w.Tag("00db");
  for (int i = 0; i < 3; ++i) w.U32(0);
  const size_t superEntries = w.b.size();
  w.b.resize(w.b.size() + 2 * 16, 0);
  w.Close(indx);
  w.Close(strl);
  const size_t odml = w.Open("LIST", "odml");
  const size_t dmlh = w.Open("dmlh");
  w.U32(counted);
  w.b.resize(w.b.size() + 244, 0);
  w.Close(dmlh);
  w.Close(odml);
  w.Close(hdrl);
  int frame = 0;
  // A part's frames and its standard index; the index's place and size into the super index.
  auto frames = [&](int count, int part, bool withIndex) {
    std::vector<size_t> data;
    for (int i = 0; i < count; ++i, ++frame) {
      const size_t chunk = w.Open("00db");
      data.push_back(w.b.size());
      for (uint32_t k = 0; k < kFrame; ++k) w.b.push_back(uint8_t(frame * 37 + k * 3));
      w.Close(chunk);
      ends->push_back(w.b.size());
    }
    if (!withIndex) return;
    const size_t ix = w.Open("ix00");
    w.U16(2);
    w.b.push_back(0);
    w.b.push_back(1);   // an index of chunks
    w.U32(uint32_t(count));
    w.Tag("00db");
    w.U64(data.front());
    w.U32(0);
    for (const size_t d : data) {
      w.U32(uint32_t(d - data.front()));
      w.U32(kFrame);
    }
    w.Close(ix);
    Set32(&w.b, superEntries + 16 * size_t(part), uint32_t(ix - 4));
    Set32(&w.b, superEntries + 16 * size_t(part) + 8, uint32_t(w.b.size() - ix + 4));
    Set32(&w.b, superEntries + 16 * size_t(part) + 12, uint32_t(count));
  };
  const size_t movi = w.Open("LIST", "movi");
  frames(first, 0, true);
  w.Close(movi);
  const size_t idx1 = w.Open("idx1");
  for (int i = 0; i < first; ++i) {
    w.Tag("00db");
    w.U32(0x10);
    w.U32(uint32_t(4 + size_t(i) * (8 + kFrame)));   // from the frame list's type
    w.U32(kFrame);
  }
  w.Close(idx1);
  if (l.oddFirstPart) {
    const size_t junk = w.Open("JUNK");
    w.b.insert(w.b.end(), {'o', 'd', 'd'});
    w.Close(junk);
  }
  w.Close(riff);
  if (l.oddFirstPart) w.b.push_back(0);   // the part's own pad byte
  if (l.firstOpen) Set32(&w.b, riff, l.firstSize);
  const size_t avix = w.Open("RIFF", "AVIX");
  const size_t movi2 = w.Open("LIST", "movi");
  frames(second, 1, !unfinished);
  w.Close(movi2);
  w.Close(avix);
  if (unfinished) {
    Set32(&w.b, avix, 0xFFFFFFFFu);
    Set32(&w.b, movi2, 0xFFFFFFFFu);
  }
  return w.b;
}

// Every whole frame of every part, whatever the index lists, the file cut
// or not: each the picture written into it. ffprobe counts as many, and
// ffmpeg decodes the same, where it does not stop at what a super index
// lists (ffmpeg 5.1 trusts one it can read, whatever the parts hold).
TEST(AviAsFfmpegReadsIt, EveryPartOfALargeFile) {
  const int first = 5, second = 6;
  struct Case {
    const char* name;
    TwoPartLayout layout;
    int cutIn;   // the file ends inside this frame's chunk; -1 whole
    size_t whole;
    bool ffmpegReadsAll;
  };
  const Case cases[] = {{"both_listed.avi", {2}, -1, 11, true},
                        {"listed_cut_in_second.avi", {2}, 9, 9, false},
                        {"first_listed.avi", {1}, -1, 11, false},
                        {"second_unfinished_cut.avi", {1, true}, 8, 8, false},
                        {"second_unfinished_cut_in_first_head.avi", {1, true}, 5, 5, false},
                        // The first part's size never written: it ends where the second begins.
                        {"first_size_ffffffff.avi", {1, false, false, true, 0xFFFFFFFF}, -1, 11, false},
                        {"first_size_0.avi", {1, false, false, true, 0}, -1, 11, false},
                        {"first_size_0_both_listed.avi", {2, false, false, true, 0}, -1, 11, true}};
  std::vector<std::string> paths;
  for (const Case& c : cases) {
    std::vector<size_t> ends;
    Bytes file = TwoParts(first, second, c.layout, &ends);
    if (c.cutIn >= 0) file.resize(ends[size_t(c.cutIn)] - (c.cutIn == 5 ? kFrame + 4 : kFrame / 2));
    paths.push_back(Scratch(c.name));
    WriteBytes(paths.back(), file);
  }
  ProbeAndDecode(paths);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const tyvcap::AviFrameChunks got = ReadChunks(paths[i]);
    ASSERT_EQ(c.whole, got.sizes.size());
    EXPECT_EQ(c.cutIn >= 0 || c.layout.unfinished, got.cut);
    const Bytes file = ReadBytes(paths[i]);
    for (size_t f = 0; f < got.sizes.size(); ++f) {
      ASSERT_EQ(kFrame, got.sizes[f]);
      for (uint32_t k = 0; k < kFrame; ++k) ASSERT_EQ(uint8_t(f * 37 + k * 3), file[got.offsets[f] + k]) << "frame " << f;
    }
    if (c.ffmpegReadsAll) {
      EXPECT_EQ(int(c.whole), ProbeOf(paths[i]).frames) << "ffprobe's count";
      ExpectFramesAsFfmpeg(paths[i], got);
    }
  }
}

}  // namespace

namespace {

// `chunk` inserted at `at`, every list whose size field is at one of
// `lists` grown by it.
void Insert(Bytes* file, size_t at, const Bytes& chunk, const std::vector<size_t>& lists) {
  file->insert(file->begin() + long(at), chunk.begin(), chunk.end());
  for (const size_t size : lists) Set32(file, size, Get32(*file, size) + uint32_t(chunk.size()));
}

// A chunk of an odd size, its pad byte after it.
Bytes OddChunk(const char* id) {
  Bytes b = Tag(id, 5);
  b.insert(b.end(), {'j', 'u', 'p', 'i', 0, 0});
  return b;
}

// A chunk of an odd size is followed by a pad byte wherever it stands: at
// the top level, inside the header's lists, as the last frame an index
// lists, and as a whole part of the file. ffmpeg reads every frame after
// it; so must the reader.
TEST(AviAsFfmpegReadsIt, PadBytesAfterOddChunks) {
  const std::string top = Scratch("odd_top.avi"), strn = Scratch("odd_strn.avi"), listed = Scratch("odd_listed.avi"),
                    part = Scratch("odd_part.avi");
  Shell("ffmpeg -v error -y -f lavfi -i testsrc=size=5x3:rate=25 -frames:v 6 -c:v rawvideo -pix_fmt bgr24 '" + top +
        "' & ffmpeg -v error -y -f lavfi -i testsrc=size=3x3:rate=25 -frames:v 6 -c:v rawvideo -pix_fmt gray '" +
        listed + "' & wait");
  const Bytes made = ReadBytes(top);
  ASSERT_FALSE(made.empty());
  // An odd chunk before the frame list.
  Bytes file = made;
  Insert(&file, Find(file, "LIST") + 8 + Get32(file, Find(file, "LIST") + 4), OddChunk("JUNK"), {4});
  WriteBytes(top, file);
  // An odd stream name before the stream format.
  file = made;
  const size_t hdrl = Find(file, "LIST"), strl = hdrl + 12 + 8 + 56;
  ASSERT_EQ(0, std::memcmp(&file[strl + 8], "strl", 4));
  Insert(&file, Find(file, "strf"), OddChunk("strn"), {4, hdrl + 4, strl + 4});
  WriteBytes(strn, file);
  // The grey frames are 9 bytes: the index lists the first three, not the rest.
  file = ReadBytes(listed);
  ASSERT_EQ(9u, Get32(file, Find(file, "movi") + 4 + 4));
  const size_t idx1 = Find(file, "idx1");
  file.resize(idx1 + 8 + 3 * 16);
  Set32(&file, idx1 + 4, 3 * 16);
  Set32(&file, 4, uint32_t(file.size() - 8));
  WriteBytes(listed, file);
  // A first part of an odd size; the super index lists neither part, so
  // that ffmpeg walks both.
  std::vector<size_t> ends;
  TwoPartLayout odd;
  odd.listed = 0;
  odd.oddFirstPart = true;
  WriteBytes(part, TwoParts(5, 6, odd, &ends));
  const std::vector<std::string> paths = {top, strn, listed, part};
  ProbeAndDecode(paths);
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    ExpectReadAsFfmpeg(path, path == part ? 11 : 6);
  }
}

}  // namespace

namespace {

// An old index's entry for the frame chunk whose head is at `head`, its
// offset counted from the frame list's type.
Bytes Idx1Entry(size_t head, size_t moviType, uint32_t size) {
  Bytes e = Tag("00dc", 0x10);
  for (const uint32_t v : {uint32_t(head - moviType), size}) {
    const Bytes b = Le32(v);
    e.insert(e.end(), b.begin(), b.end());
  }
  return e;
}

// Index entries a reader going through the frame list would never meet are
// no frames: entries 8 bytes apart, each on a head of its own (a writer
// whose positions ran over), one back inside a frame before it, one inside
// another chunk between two frames. Each on a head that agrees with it.
// ffmpeg's count and pictures are the expectation.
TEST(AviAsFfmpegReadsIt, IndexEntriesThatAreNoFramesGiveNone) {
  const std::string whole = Scratch("listed.avi");
  Shell("ffmpeg -v error -y -f lavfi -i testsrc=size=5x3:rate=25 -frames:v 6 -c:v rawvideo -pix_fmt bgr24 '" + whole +
        "'");
  const Bytes made = ReadBytes(whole);
  ASSERT_FALSE(made.empty());
  const uint32_t picture = 5 * 3 * 3 + 3;   // rows padded to 4 bytes
  const size_t moviType = Find(made, "movi"), movi = moviType - 8, idx1 = Find(made, "idx1");
  const auto head = [&](int frame) { return moviType + 4 + size_t(frame) * (8 + picture); };
  ASSERT_EQ(picture, Get32(made, head(0) + 4));
  ASSERT_EQ(head(6), idx1) << "the frame list ends after frame 5";
  const Bytes fake = Tag("00dc", picture);
  const auto addEntry = [&](Bytes* file, int before, const Bytes& entry) {
    const size_t index = Find(*file, "idx1");
    Insert(file, index + 8 + 16 * size_t(before), entry, {4, index + 4});
  };

  // Four heads 8 bytes apart after the last frame, the first one's picture
  // the others' heads and zeros.
  Bytes apart = made;
  Bytes run;
  for (int i = 0; i < 4; ++i) run.insert(run.end(), fake.begin(), fake.end());
  run.resize(8 + picture, 0);
  Insert(&apart, idx1, run, {4, movi + 4});
  for (int i = 0; i < 4; ++i) addEntry(&apart, 6 + i, Idx1Entry(idx1 + 8 * size_t(i), moviType, picture));

  // A head written inside frame 2's picture, listed after frame 5.
  Bytes back = made;
  std::copy(fake.begin(), fake.end(), back.begin() + long(head(2) + 8 + 8));
  addEntry(&back, 6, Idx1Entry(head(2) + 8 + 8, moviType, picture));

  // A head inside a JUNK chunk between frames 2 and 3, listed between them.
  Bytes junk = Tag("JUNK", 8 + picture);
  junk.insert(junk.end(), fake.begin(), fake.end());
  junk.resize(junk.size() + picture, 0x77);
  Bytes inside = made;
  Insert(&inside, head(3), junk, {4, movi + 4});
  const size_t entries = Find(inside, "idx1") + 8;
  for (int f = 3; f < 6; ++f) Set32(&inside, entries + 16 * size_t(f) + 8, uint32_t(head(f) + junk.size() - moviType));
  addEntry(&inside, 3, Idx1Entry(head(3) + 8, moviType, picture));

  ExpectReadAsFfmpeg({{"apart.avi", apart, 7}, {"back_inside.avi", back, 6}, {"inside_junk.avi", inside, 6}});
}

// The frame chunks of an uncompressed video ffmpeg wrote (no other chunk in
// its frame list, its old index in the same order) each `extra` bytes longer
// than its picture, as a driver that rounds its buffers up writes them: the
// bytes after the picture 0xEE, the sizes of the chunks, the frame list,
// the file and the index made to agree.
Bytes LongerChunks(const Bytes& made, uint32_t extra) {
  const size_t moviType = Find(made, "movi"), idx1 = Find(made, "idx1");
  Bytes out(made.begin(), made.begin() + long(moviType + 4));
  std::vector<uint32_t> heads;   // from the frame list's type, as the index counts
  for (size_t at = moviType + 4; at < idx1;) {
    const uint32_t size = Get32(made, at + 4);
    heads.push_back(uint32_t(out.size() - moviType));
    Bytes chunk = Tag(reinterpret_cast<const char*>(&made[at]), size + extra);
    chunk.insert(chunk.end(), made.begin() + long(at + 8), made.begin() + long(at + 8 + size));
    chunk.resize(chunk.size() + extra, 0xEE);
    if ((size + extra) & 1) chunk.push_back(0);
    out.insert(out.end(), chunk.begin(), chunk.end());
    at += 8 + size + (size & 1);
  }
  Set32(&out, moviType - 4, uint32_t(out.size() - moviType));
  const size_t index = out.size();
  out.insert(out.end(), made.begin() + long(idx1), made.end());
  EXPECT_EQ(heads.size() * 16, Get32(out, index + 4)) << "an entry a chunk";
  for (size_t i = 0; i < heads.size(); ++i) {
    Set32(&out, index + 8 + 16 * i + 8, heads[i]);
    Set32(&out, index + 8 + 16 * i + 12, Get32(out, index + 8 + 16 * i + 12) + extra);
  }
  Set32(&out, 4, uint32_t(out.size() - 8));
  return out;
}

// A frame chunk longer than its picture (4 bytes, as a driver's rounded
// buffer, or 1, with a pad byte after it) holds the picture at its start:
// ffmpeg reads every frame so, rows from the top or the bottom, 24 bits or
// grey, and so must the reader.
TEST(AviAsFfmpegReadsIt, ChunksLongerThanThePictureGiveItFromTheirStart) {
  const struct {
    const char* name;
    const char* pixels;   // ffmpeg's pixel format
    uint32_t extra;
    bool bottomUp;        // rows stored from the bottom (ffmpeg writes 24 bits from the top)
  } cases[] = {{"longer_by_4.avi", "bgr24", 4, false},
               {"longer_by_1.avi", "bgr24", 1, false},
               {"longer_by_4_bottom_up.avi", "bgr24", 4, true},
               {"longer_grey.avi", "gray", 4, false}};
  std::string make;
  std::vector<std::string> paths;
  for (const auto& c : cases) {
    paths.push_back(Scratch(c.name));
    make += "ffmpeg -v error -y -f lavfi -i testsrc=size=7x5:rate=25 -frames:v 20 -c:v rawvideo -pix_fmt " +
            std::string(c.pixels) + " '" + paths.back() + "' & ";
  }
  Shell(make + "wait");
  for (size_t i = 0; i < std::size(cases); ++i) {
    Bytes made = ReadBytes(paths[i]);
    ASSERT_FALSE(made.empty()) << cases[i].name;
    if (cases[i].bottomUp) {
      // The same pictures with their rows stored the other way up.
      const size_t strf = Find(made, "strf") + 8;
      ASSERT_EQ(uint32_t(-5), Get32(made, strf + 8)) << "ffmpeg's rows from the top";
      Set32(&made, strf + 8, 5);
      const size_t row = (7 * 3 + 3) / 4 * 4;
      for (size_t at = Find(made, "movi") + 4; at < Find(made, "idx1"); at += 8 + Get32(made, at + 4))
        for (size_t r = 0; r < 5 / 2; ++r)
          std::swap_ranges(made.begin() + long(at + 8 + r * row), made.begin() + long(at + 8 + (r + 1) * row),
                           made.begin() + long(at + 8 + (4 - r) * row));
    }
    WriteBytes(paths[i], LongerChunks(made, cases[i].extra));
  }
  ProbeAndDecode(paths);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    ASSERT_EQ(20, ProbeOf(paths[i]).frames) << "ffprobe's count";
    const tyvcap::AviFrameChunks got = ReadChunks(paths[i]);
    EXPECT_FALSE(got.cut);
    ASSERT_EQ(20u, got.sizes.size());
    EXPECT_GT(got.sizes[0], got.pictureBytes);
    ExpectFramesAsFfmpeg(paths[i], got);
  }
}

// An old index that misses a frame's entry, or places it off its chunk (2
// bytes after or before it, beyond the file's end), in the middle, at the
// start or at the end: the chunk between the entries around it is that
// frame, in its place, as ffmpeg reads every frame of the file.
TEST(AviAsFfmpegReadsIt, AFrameTheIndexMissesOrMisplacesIsInItsPlace) {
  const std::string whole = Scratch("indexed.avi");
  Shell("ffmpeg -v error -y -f lavfi -i testsrc=size=5x3:rate=25 -frames:v 20 -c:v rawvideo -pix_fmt bgr24 '" + whole +
        "'");
  const Bytes made = ReadBytes(whole);
  ASSERT_FALSE(made.empty());
  const size_t idx1 = Find(made, "idx1");
  ASSERT_EQ(20u * 16, Get32(made, idx1 + 4));
  const auto entry = [idx1](int frame) { return idx1 + 8 + 16 * size_t(frame); };
  // The file without the entries of the frames named.
  const auto without = [&](std::vector<int> frames) {
    Bytes file = made;
    std::sort(frames.rbegin(), frames.rend());
    for (const int f : frames) file.erase(file.begin() + long(entry(f)), file.begin() + long(entry(f) + 16));
    Set32(&file, idx1 + 4, uint32_t(16 * (20 - frames.size())));
    Set32(&file, 4, uint32_t(file.size() - 8));
    return file;
  };
  // The file with the frame's entry placed elsewhere.
  const auto placed = [&](int frame, uint32_t offset) {
    Bytes file = made;
    Set32(&file, entry(frame) + 8, offset);
    return file;
  };
  const uint32_t tenth = Get32(made, entry(10) + 8);
  // ffmpeg reads every frame of each.
  ExpectReadAsFfmpeg({{"missing_10.avi", without({10}), 20},
                      {"missing_9_10.avi", without({9, 10}), 20},
                      {"missing_0.avi", without({0}), 20},
                      {"missing_19.avi", without({19}), 20},
                      {"after_by_2.avi", placed(10, tenth + 2), 20},
                      {"before_by_2.avi", placed(10, tenth - 2), 20},
                      {"beyond_the_end.avi", placed(10, 0x7FFFFF00), 20}});
}

}  // namespace

namespace {

// A large recording whose disk filled in its second part: the mending keeps
// every whole frame of both parts, and ffprobe reads the mended file as
// the reader does, every frame and the header's count alike. It writes
// nothing at or past what reached the disk.
TEST(AviCutAsFfmpegReadsIt, ATwoPartFileCutInItsSecondPartKeepsEveryWholeFrame) {
  const int first = 5, second = 6;
  const struct {
    const char* name;
    TwoPartLayout layout;
    int cutIn;        // the write failed inside this frame's chunk
    int cutAt;        // bytes of it that reached the disk (below 0: the write failed so far before it)
    uint32_t whole;   // the frames that stay
  } cases[] = {{"mended_in_second.avi", {2}, 8, 100, 8},
               {"mended_in_unfinished_second.avi", {1, true}, 8, 100, 8},
               {"mended_in_second_first_size_0.avi", {1, false, false, true, 0}, 9, 4, 9},
               {"mended_in_first_of_second.avi", {2}, 5, 4, 5},
               // The first part's size never written: it ends where the second begins, or where the disk
               // filled after its old index, which stays. The second part's head is 24 bytes before its first
               // frame's chunk.
               {"mended_in_first_of_second_first_size_0.avi", {1, false, false, true, 0}, 5, 100, 5},
               {"mended_in_first_head_of_second_first_size_0.avi", {1, false, false, true, 0}, 5, 4, 5},
               {"mended_in_head_of_second_first_size_0.avi", {1, false, false, true, 0}, 5, -20, 5},
               {"mended_before_second_first_size_0.avi", {1, false, false, true, 0}, 5, -24, 5},
               {"mended_in_first.avi", {2}, 3, 50, 3}};
  std::vector<std::string> paths;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<size_t> ends;
    const Bytes file = TwoParts(first, second, c.layout, &ends);
    const size_t secondPart = Find(file, "AVIX") - 8;
    const size_t written = ends[size_t(c.cutIn)] - 8 - kFrame + size_t(c.cutAt);
    rifftest::Disk disk{Bytes(file.begin(), file.begin() + long(written))};
    const tyvcap::AviCut cut = tyvcap::CutAviAfterWriteFault(written, disk.Reader(), disk.Writer());
    ASSERT_TRUE(cut.valid);
    EXPECT_EQ(c.whole, cut.frames);
    // The file ends after the last whole frame, or after the first part
    // where nothing of the second stayed whole.
    EXPECT_EQ(c.cutIn == first ? secondPart : ends[c.whole - 1], cut.end);
    disk.bytes.resize(size_t(cut.end));
    paths.push_back(Scratch(c.name));
    WriteBytes(paths.back(), disk.bytes);
  }
  ProbeAndDecode(paths);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const tyvcap::AviFrameChunks got = ReadChunks(paths[i]);
    EXPECT_FALSE(got.cut);
    ASSERT_EQ(cases[i].whole, got.sizes.size());
    const Bytes file = ReadBytes(paths[i]);
    for (size_t f = 0; f < got.sizes.size(); ++f)
      for (uint32_t k = 0; k < kFrame; ++k) ASSERT_EQ(uint8_t(f * 37 + k * 3), file[got.offsets[f] + k]) << "frame " << f;
    EXPECT_EQ(int(cases[i].whole), ProbeOf(paths[i]).frames) << "ffprobe's count";
    EXPECT_EQ(std::to_string(cases[i].whole) + "\n",
              Shell("ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames -of csv=p=0 '" + paths[i] + "'"))
        << "the header's count";
    ExpectFramesAsFfmpeg(paths[i], got);
  }
}


// A further "RIFF" "AVIX" part after the file's last, of `count` frames
// numbered on from `frame` as TwoParts numbers them; where each frame's
// chunk ends into *ends.
void AppendPart(Bytes* file, int frame, int count, std::vector<size_t>* ends) {
  Riff w;
  w.b = std::move(*file);
  const size_t avix = w.Open("RIFF", "AVIX");
  const size_t movi = w.Open("LIST", "movi");
  for (int i = 0; i < count; ++i, ++frame) {
    const size_t chunk = w.Open("00db");
    for (uint32_t k = 0; k < kFrame; ++k) w.b.push_back(uint8_t(frame * 37 + k * 3));
    w.Close(chunk);
    ends->push_back(w.b.size());
  }
  w.Close(movi);
  w.Close(avix);
  *file = std::move(w.b);
}

// A recording of three parts whose disk filled in the third, the sizes of
// the parts before it never written (0) or written: once mended, each part
// says where it ends, where the next part's head begins or the file now
// ends, and ffprobe reads every whole frame of the mended file.
TEST(AviCutAsFfmpegReadsIt, EveryPartOfAThreePartFileSaysWhereItEnds) {
  const struct {
    const char* name;
    bool firstOpen, secondOpen;
  } cases[] = {{"mended_three_parts.avi", false, false},
               {"mended_three_parts_first_size_0.avi", true, false},
               {"mended_three_parts_second_size_0.avi", false, true},
               {"mended_three_parts_both_size_0.avi", true, true}};
  std::vector<std::string> paths;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<size_t> ends;
    TwoPartLayout l;
    l.listed = 1;
    l.firstOpen = c.firstOpen;
    Bytes file = TwoParts(5, 6, l, &ends);
    const size_t second = Find(file, "AVIX") - 8, third = file.size();
    if (c.secondOpen) Set32(&file, second + 4, 0);
    AppendPart(&file, 11, 4, &ends);
    // The write failed 100 bytes into frame 13, the third part's third.
    const size_t written = ends[13] - 8 - kFrame + 100;
    rifftest::Disk disk{Bytes(file.begin(), file.begin() + long(written))};
    const tyvcap::AviCut cut = tyvcap::CutAviAfterWriteFault(written, disk.Reader(), disk.Writer());
    ASSERT_TRUE(cut.valid);
    EXPECT_EQ(13u, cut.frames);
    ASSERT_EQ(ends[12], cut.end);
    Bytes& mended = disk.bytes;
    mended.resize(size_t(cut.end));
    EXPECT_EQ(second - 8, Get32(mended, 4)) << "the first part's size";
    EXPECT_EQ(third - second - 8, Get32(mended, second + 4)) << "the second part's size";
    EXPECT_EQ(mended.size() - third - 8, Get32(mended, third + 4)) << "the third part's size";
    paths.push_back(Scratch(c.name));
    WriteBytes(paths.back(), mended);
  }
  ProbeAndDecode(paths);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const tyvcap::AviFrameChunks got = ReadChunks(paths[i]);
    EXPECT_FALSE(got.cut);
    ASSERT_EQ(13u, got.sizes.size());
    EXPECT_EQ(13, ProbeOf(paths[i]).frames) << "ffprobe's count";
    ExpectFramesAsFfmpeg(paths[i], got);
  }
}

}  // namespace
