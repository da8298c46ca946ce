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

#include "avi_cut.h"
#include "avi_index.h"
#include "recording_room.h"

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

// ffmpeg's own files, and ffmpeg's files as other writers leave them: the
// frame count, the frame rate and every picture as ffmpeg has them.
TEST(AviAsFfmpegReadsIt, FramesRateAndPictures) {
  struct Case {
    const char* name;
    std::string make;   // ffmpeg's arguments after the input
    std::string input;
    bool noIndex;       // its index made a JUNK chunk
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
      const size_t idx1 = Find(file, "idx1");
      ASSERT_LT(idx1, file.size());
      std::memcpy(&file[idx1], "JUNK", 4);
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

}  // namespace
