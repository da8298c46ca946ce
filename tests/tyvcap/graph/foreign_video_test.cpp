// Videos as other programs write them (ffmpeg: uncompressed rows either way
// up, grey, with a colour table, YUV pictures, JPEG frames, MPEG-4 with
// B-frames, a stream that starts later than the file's time line; 25, 30 and 29.97 frames a
// second; cut inside a frame without an index; frame chunks longer than
// their pictures, an index that misses or misplaces a frame), read frame by
// frame in orders a stacking run uses, each frame against ffmpeg's own decode.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "directx/tyvcap/tyvcap.h"
#include "tests/tyvcap/avi_fixture.h"

namespace {

// Written by make_foreign_videos.py before the tests run.
const char kFolder[] = "foreign_videos\\";

struct Foreign {
  std::string name;
  int width = 0, height = 0, frames = 0;
  int levels = 0;   // how far a byte may be from ffmpeg's (0: uncompressed, its very bytes)
};

// Every kind at every rate, and each kind cut inside a frame.
std::vector<std::string> VideoNames() {
  std::vector<std::string> names;
  for (const char* rate : {"25", "30", "2997"})
    for (const char* kind : {"raw24", "raw24up", "gray", "pal8", "mjpeg"})
      names.push_back(std::string(kind) + "_" + rate);
  for (const char* kind : {"raw24", "gray", "pal8", "mjpeg"}) names.push_back(std::string(kind) + "_cut");
  for (const char* name :
       {"mpeg4bf", "mpeg4bf_xvid", "mjpeg_start5", "raw24_longer", "raw24_unlisted", "raw24_misplaced"})
    names.push_back(name);
  for (const char* width : {"640", "642"})
    for (const char* kind : {"yuy2", "uyvy", "i420", "yv12", "nv12"})
      names.push_back(std::string("yuv_") + kind + "_" + width);
  return names;
}

// What the fixture's list says of the video; no frames when it does not list it.
Foreign Listed(const std::string& name) {
  std::ifstream list(std::string(kFolder) + "videos.txt");
  std::string line;
  while (std::getline(list, line)) {
    std::istringstream fields(line);
    Foreign v;
    if (fields >> v.name >> v.width >> v.height >> v.frames >> v.levels && v.name == name) return v;
  }
  return Foreign{name};
}

std::vector<BYTE> ReadWhole(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// A listed video with ffmpeg's decode of its every frame (rows from the top).
struct Decoded {
  Foreign video;
  std::vector<BYTE> frames;
  size_t picture = 0;   // the bytes of one frame
};
Decoded DecodedOf(const std::string& name) {
  Decoded d{Listed(name), ReadWhole(std::string(kFolder) + name + ".bgr"), 0};
  d.picture = size_t(d.video.width) * d.video.height * 3;
  return d;
}

// The fixture's video opened by the decoder.
HRESULT OpenVideo(const std::string& name, int* frames, int* width, int* height, int* bits) {
  return TYVCAP_InitAVIDecoder2(Wide(std::string(kFolder) + name + ".avi").c_str(), frames, width, height, bits);
}

// The largest difference of a byte between the decoder's frame (rows from
// the bottom) and one of ffmpeg's (rows from the top).
int LargestDifference(const BYTE* ours, const BYTE* ffmpegs, int width, int height) {
  const size_t row = size_t(width) * 3;
  int largest = 0;
  for (int y = 0; y < height; ++y) {
    const BYTE* a = ours + size_t(height - 1 - y) * row;
    const BYTE* b = ffmpegs + size_t(y) * row;
    for (size_t i = 0; i < row; ++i) largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
  }
  return largest;
}

class ForeignVideos : public testing::TestWithParam<std::string> {
 protected:
  void TearDown() override { TYVCAP_ExitAVIDecoder2(); }
};

TEST_P(ForeignVideos, EveryFrameInAnyOrderIsFfmpegsOwn) {
  const Decoded d = DecodedOf(GetParam());
  const Foreign& v = d.video;
  const std::vector<BYTE>& expected = d.frames;
  const size_t picture = d.picture;
  ASSERT_GT(v.frames, 0) << "the fixture wrote no " << v.name;
  ASSERT_EQ(picture * size_t(v.frames), expected.size());

  int frames = -1, width = -1, height = -1, bits = -1;
  ASSERT_EQ(S_OK, OpenVideo(v.name, &frames, &width, &height, &bits));
  EXPECT_EQ(v.frames, frames);
  EXPECT_EQ(v.width, width);
  EXPECT_EQ(v.height, height);
  EXPECT_EQ(24, bits);
  ASSERT_EQ(v.frames, frames);

  // In order, as a player reads them; shuffled, as the summation reads the
  // frames it chose; then backwards.
  std::vector<int> order(size_t(v.frames));
  for (int f = 0; f < v.frames; ++f) order[size_t(f)] = f;
  std::vector<int> shuffled = order;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(56));
  order.insert(order.end(), shuffled.begin(), shuffled.end());
  for (int f = v.frames - 1; f >= 0; --f) order.push_back(f);

  std::vector<BYTE> buffer(picture + 1064);
  for (const int f : order) {
    SCOPED_TRACE(testing::Message() << "frame " << f);
    std::fill(buffer.begin(), buffer.end(), 0xA5);
    ASSERT_EQ(S_OK, TYVCAP_GetAVIFrame2(buffer.data(), f));
    for (size_t i = picture; i < buffer.size(); ++i) ASSERT_EQ(0xA5, buffer[i]) << "byte " << i << " after the frame";
    // Other decoders round a little otherwise; a compressed video's next frame is 5 brighter.
    const int off = LargestDifference(buffer.data(), &expected[picture * size_t(f)], v.width, v.height);
    ASSERT_LE(off, v.levels) << "a byte differs from ffmpeg's decode by " << off;
  }
}

INSTANTIATE_TEST_SUITE_P(Ffmpeg, ForeignVideos, testing::ValuesIn(VideoNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// MPEG-4 video with B-frames: an intra frame reached by a seek comes from
// its own picture, decoded from its own chunk, whatever stands before it;
// also where a frame of the group before it was dropped (its chunk empty),
// past which no frame can be counted on from an earlier intra picture.
// Each intra frame, sought from the video's last frame or from the one
// sought before it, within 3 levels of ffmpeg's decode of the whole video.
TEST(ForeignIntraFrames, ReachedByASeekComeFromTheirOwnPicture) {
  std::ifstream list(std::string(kFolder) + "mpeg4bf.intra");
  std::vector<int> intra;
  for (int f; list >> f;) intra.push_back(f);
  ASSERT_GE(intra.size(), 3u) << "the fixture listed no intra frames";
  std::reverse(intra.begin(), intra.end());
  const struct {
    const char* name;
    const char* decoded;   // ffmpeg's decode of the same pictures
  } videos[] = {{"mpeg4bf", "mpeg4bf"}, {"mpeg4bf_xvid", "mpeg4bf_xvid"}, {"mpeg4bf_dropped", "mpeg4bf"}};
  for (const auto& v : videos) {
    SCOPED_TRACE(v.name);
    const Decoded d = DecodedOf(v.decoded);
    ASSERT_GT(d.video.frames, 0);
    ASSERT_EQ(d.picture * size_t(d.video.frames), d.frames.size());
    int frames = -1, width = -1, height = -1, bits = -1;
    ASSERT_EQ(S_OK, OpenVideo(v.name, &frames, &width, &height, &bits));
    ASSERT_EQ(d.video.frames, frames);
    std::vector<BYTE> buffer(d.picture + 1064);
    std::vector<int> order = {frames - 1};
    order.insert(order.end(), intra.begin(), intra.end());
    for (const int f : order) {
      SCOPED_TRACE(testing::Message() << "frame " << f);
      ASSERT_EQ(S_OK, TYVCAP_GetAVIFrame2(buffer.data(), f));
      const int off = LargestDifference(buffer.data(), &d.frames[d.picture * size_t(f)], width, height);
      EXPECT_LE(off, 3) << "a byte differs from ffmpeg's decode by " << off;
    }
    TYVCAP_ExitAVIDecoder2();
  }
}

// Videos no frame can come from, as the fixture lists them: "name result",
// the decoder's result in hex or "any".
std::vector<std::pair<std::string, std::string>> HostileVideos() {
  std::vector<std::pair<std::string, std::string>> videos;
  std::ifstream list(std::string(kFolder) + "hostile.txt");
  std::string name, result;
  while (list >> name >> result) videos.emplace_back(name, result);
  return videos;
}

// Run by the test below in a process of its own: each video refused with
// its result (a cut file as such, a parser that waits for good as a video
// that did not open in time), and a good one opens after them.
TEST(HostileVideos, DISABLED_RefusedOneAfterAnother) {
  const auto videos = HostileVideos();
  ASSERT_FALSE(videos.empty()) << "the fixture listed no hostile videos";
  for (const auto& [name, result] : videos) {
    SCOPED_TRACE(name);
    int frames = 1, width = 1, height = 1, bits = 1;
    const HRESULT hr = OpenVideo(name, &frames, &width, &height, &bits);
    if (result != "any") {
      EXPECT_EQ(std::stoul(result, nullptr, 16), static_cast<unsigned long>(hr));
      EXPECT_EQ(0, frames | width | height | bits);
    }
    TYVCAP_ExitAVIDecoder2();
  }
  int frames = 0, width = 0, height = 0, bits = 0;
  EXPECT_EQ(S_OK, OpenVideo("mjpeg_30", &frames, &width, &height, &bits));
  std::vector<BYTE> buffer(size_t(width) * height * 3 + 1064);
  EXPECT_EQ(S_OK, TYVCAP_GetAVIFrame2(buffer.data(), frames - 1));
  TYVCAP_ExitAVIDecoder2();
}

TEST(HostileVideos, RefusedAndTheProcessEndsCleanly) {
  const HANDLE process = avifixture::StartThisTest(L"HostileVideos.DISABLED_RefusedOneAfterAnother");
  ASSERT_NE(nullptr, process);
  const bool ended = WaitForSingleObject(process, 300000) == WAIT_OBJECT_0;
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  if (!ended) TerminateProcess(process, 1);
  CloseHandle(process);
  ASSERT_TRUE(ended) << "the process trying the videos did not end";
  EXPECT_EQ(0u, code) << "the process trying the videos ended with " << std::hex << code;
}

}  // namespace
