// Uncompressed AVI frames read straight from the file by their index.
#include "imageio/avi_frame_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/tyvcap/avi/riff_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

using rifftest::Riff;

// A 4 x 2, 24-bit video of `frames` frames, its chunks and their index
// entries labelled `label`; byte i of frame f's chunk is f * 24 + i. Where
// each chunk's head lies into *heads.
Bytes MakeAvi(int frames, std::vector<size_t>* heads, const char* label = "00db") {
  Riff w;
  const size_t riff = w.Open("RIFF", "AVI ");
  w.VideoHeader(4, 2);
  const size_t movi = w.Open("LIST", "movi");
  for (int f = 0; f < frames; ++f) {
    heads->push_back(w.bytes.size());
    const size_t chunk = w.Open(label);
    for (int i = 0; i < 24; ++i) w.bytes.push_back(uint8_t(f * 24 + i));
    w.Close(chunk);
  }
  w.Close(movi);
  const size_t idx1 = w.Open("idx1");
  for (int f = 0; f < frames; ++f) {
    w.Tag(label);
    w.U32(0x10);
    w.U32(uint32_t((*heads)[size_t(f)] - (movi + 4)));
    w.U32(24);
  }
  w.Close(idx1);
  w.Close(riff);
  return w.bytes;
}

ImageHeader Header(int32_t width, int32_t height) {
  ImageHeader header{};
  header.width = width;
  header.height = height;
  header.colourType = kColourRgb;
  return header;
}

// Uncompressed frames are labelled "NNdb" by most writers and "NNdc" by
// others (ffmpeg among them): either way they are read.
TEST(AviFrameFile, FramesComeTopRowFirstAndAChunkTheIndexMisplacesGivesNone) {
  for (const char* label : {"00db", "00dc"}) {
    SCOPED_TRACE(label);
    std::vector<size_t> heads;
    Bytes file = MakeAvi(3, &heads, label);
    // Frame 2's chunk says it is shorter than the index lists it.
    file[heads[2] + 4] = 22;
    AviFrameFile frames;
    const tyvcap::ReadAt read = rifftest::ReaderOf(file);
    ASSERT_TRUE(frames.Open(tyvcap::ReadAviFrameChunks(file.size(), read), read));
    ASSERT_EQ(3, frames.Frames());
    const ImageHeader header = Header(4, 2);
    std::vector<int16_t> samples(24);
    ASSERT_TRUE(frames.Read(1, samples.data(), header));
    // The file's second row (bytes 12..23 of the chunk) is the top row.
    for (int i = 0; i < 12; ++i) EXPECT_EQ((24 + 12 + i) * 128, samples[size_t(i)]) << i;
    for (int i = 0; i < 12; ++i) EXPECT_EQ((24 + i) * 128, samples[size_t(12 + i)]) << i;
    EXPECT_FALSE(frames.Read(2, samples.data(), header));
  }
}

// Samples of other sides than the video's are no frame of it: nothing is
// read into them.
TEST(AviFrameFile, AHeaderOfOtherSidesGetsNoFrame) {
  std::vector<size_t> heads;
  const Bytes file = MakeAvi(2, &heads);
  AviFrameFile frames;
  const tyvcap::ReadAt read = rifftest::ReaderOf(file);
  ASSERT_TRUE(frames.Open(tyvcap::ReadAviFrameChunks(file.size(), read), read));
  const struct {
    int32_t width, height;
  } sides[] = {{4, 1}, {4, 3}, {3, 2}, {5, 2}, {2, 4}, {8, 1}};
  for (const auto& s : sides) {
    SCOPED_TRACE(testing::Message() << s.width << " x " << s.height);
    std::vector<int16_t> samples(size_t(s.width) * size_t(s.height) * 3 + 16, -1);
    EXPECT_FALSE(frames.Read(0, samples.data(), Header(s.width, s.height)));
    EXPECT_EQ(samples.size(), size_t(std::count(samples.begin(), samples.end(), int16_t(-1)))) << "nothing written";
  }
  std::vector<int16_t> samples(24);
  EXPECT_TRUE(frames.Read(0, samples.data(), Header(4, 2)));
}

}  // namespace
