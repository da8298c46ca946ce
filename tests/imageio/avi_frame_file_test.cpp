// Uncompressed AVI frames read straight from the file by their index.
#include "imageio/avi_frame_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/tyvcap/riff_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

using rifftest::Riff;

// A 4 x 2, 24-bit video of `frames` frames; byte i of frame f's chunk is
// f * 24 + i. Where each chunk's head lies into *heads.
Bytes MakeAvi(int frames, std::vector<size_t>* heads) {
  Riff w;
  const size_t riff = w.Open("RIFF", "AVI ");
  w.VideoHeader(4, 2);
  const size_t movi = w.Open("LIST", "movi");
  for (int f = 0; f < frames; ++f) {
    heads->push_back(w.bytes.size());
    const size_t chunk = w.Open("00db");
    for (int i = 0; i < 24; ++i) w.bytes.push_back(uint8_t(f * 24 + i));
    w.Close(chunk);
  }
  w.Close(movi);
  const size_t idx1 = w.Open("idx1");
  for (int f = 0; f < frames; ++f) {
    w.Tag("00db");
    w.U32(0x10);
    w.U32(uint32_t((*heads)[size_t(f)] - (movi + 4)));
    w.U32(24);
  }
  w.Close(idx1);
  w.Close(riff);
  return w.bytes;
}

TEST(AviFrameFile, FramesComeTopRowFirstAndAChunkTheIndexMisplacesGivesNone) {
  std::vector<size_t> heads;
  Bytes file = MakeAvi(3, &heads);
  // Frame 2's chunk says it is shorter than the index lists it.
  file[heads[2] + 4] = 22;
  AviFrameFile frames;
  const tyvcap::ReadAt read = rifftest::ReaderOf(file);
  ASSERT_TRUE(frames.Open(tyvcap::ReadAviFrameChunks(file.size(), read), read));
  ASSERT_EQ(3, frames.Frames());
  ImageHeader header{};
  header.width = 4;
  header.height = 2;
  header.colourType = kColourRgb;
  std::vector<int16_t> samples(24);
  ASSERT_TRUE(frames.Read(1, samples.data(), header));
  // The file's second row (bytes 12..23 of the chunk) is the top row.
  for (int i = 0; i < 12; ++i) EXPECT_EQ((24 + 12 + i) * 128, samples[size_t(i)]) << i;
  for (int i = 0; i < 12; ++i) EXPECT_EQ((24 + i) * 128, samples[size_t(12 + i)]) << i;
  EXPECT_FALSE(frames.Read(2, samples.data(), header));
}

}  // namespace
