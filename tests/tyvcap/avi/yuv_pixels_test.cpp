// YUV pictures unpacked to RGB rows, against ffmpeg's conversion of the same
// bytes to bgr24 (BT.601 at limited range; ffmpeg's converter rounds
// otherwise by a level or two).
#include "directx/tyvcap/avi/yuv_pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/scratch_name.h"

namespace {

using tyvcap::YuvLayout;
using Bytes = std::vector<uint8_t>;

uint32_t Code(const char* c) {
  return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 |
         uint32_t(uint8_t(c[3])) << 24;
}

TEST(YuvLayouts, CodesCamerasWriteAndTheSizeOfTheirPictures) {
  // Sizes as ffmpeg writes the pictures into AVI files (rows unpadded).
  const struct {
    const char* code;
    YuvLayout layout;
    uint32_t width, height;
    uint64_t bytes;
  } cases[] = {
      {"YUY2", YuvLayout::kYuy2, 642, 49, 62916},  {"UYVY", YuvLayout::kUyvy, 642, 49, 62916},
      {"I420", YuvLayout::kI420, 642, 49, 47508},  {"NV12", YuvLayout::kNv12, 642, 49, 47508},
      {"YV12", YuvLayout::kYv12, 3, 1, 7},         {"IYUV", YuvLayout::kI420, 1, 1, 3},
      {"YUY2", YuvLayout::kYuy2, 3, 2, 16},        {"MJPG", YuvLayout::kNone, 642, 49, 0},
      {"\0\0\0\0", YuvLayout::kNone, 642, 49, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.layout, tyvcap::YuvLayoutOf(Code(c.code)));
    EXPECT_EQ(c.bytes, tyvcap::YuvPictureBytes(c.layout, c.width, c.height));
  }
}

#ifndef _WIN32
// ffmpeg runs beside the native build (the Windows build unpacks through the same code).
Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// ffmpeg's bgr24 picture (rows from the top) of a raw picture of its
// pixel format; empty when ffmpeg failed.
Bytes FfmpegBgr(const Bytes& picture, const char* pixelFormat, uint32_t width, uint32_t height) {
  const std::filesystem::path in = ScratchName("yuv_in"), out = ScratchName("yuv_out");
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(picture.data()), std::streamsize(picture.size()));
  const std::string command = "ffmpeg -v error -y -f rawvideo -pix_fmt " + std::string(pixelFormat) + " -s " +
                              std::to_string(width) + "x" + std::to_string(height) + " -i '" + in.string() +
                              "' -f rawvideo -pix_fmt bgr24 '" + out.string() + "'";
  const int status = std::system(command.c_str());
  Bytes bgr = status == 0 ? ReadFile(out) : Bytes{};
  std::filesystem::remove(in);
  std::filesystem::remove(out);
  return bgr;
}

// Whether byte i of a picture holds chroma (else luma).
bool IsChroma(YuvLayout layout, uint32_t width, uint32_t height, size_t i) {
  switch (layout) {
    case YuvLayout::kYuy2:
      return i % 2 == 1;
    case YuvLayout::kUyvy:
      return i % 2 == 0;
    default:
      return i >= size_t{width} * height;
  }
}

// What ffmpeg is given instead of the bytes as they are: the same picture
// with its chroma planes swapped, or with its chroma pairs split into planes
// (ffmpeg's own NV12 converter blends chroma rows).
enum class Given { kAsIs, kSwapPlanes, kSplitPairs };

// Even sides: random bytes, every level of luma and chroma, colours outside
// what RGB holds among them. Odd sides, where ffmpeg's converter blends
// neighbouring chroma instead: random luma under one colour (a blue and a
// red difference of their own). Widths not a multiple of 8 among them,
// where the platform's converter failed.
TEST(YuvPictures, UnpackedAsFfmpegConvertsThem) {
  const struct {
    YuvLayout layout;
    const char* ffmpegFormat;   // ffmpeg's name of the bytes it is given
    Given given;
  } layouts[] = {
      {YuvLayout::kYuy2, "yuyv422", Given::kAsIs},       {YuvLayout::kUyvy, "uyvy422", Given::kAsIs},
      {YuvLayout::kI420, "yuv420p", Given::kAsIs},       {YuvLayout::kYv12, "yuv420p", Given::kSwapPlanes},
      {YuvLayout::kNv12, "yuv420p", Given::kSplitPairs},
  };
  const struct {
    uint32_t width, height;
  } sizes[] = {{642, 8}, {640, 4}, {7, 5}};
  std::mt19937 random(64);
  for (const auto& l : layouts) {
    for (const auto& s : sizes) {
      SCOPED_TRACE(testing::Message() << "layout " << int(l.layout) << " " << s.width << "x" << s.height);
      Bytes picture(tyvcap::YuvPictureBytes(l.layout, s.width, s.height));
      ASSERT_FALSE(picture.empty());
      for (uint8_t& b : picture) b = uint8_t(random());
      const size_t luma = size_t{s.width} * s.height, chroma = (picture.size() - luma) / 2;
      if (s.width % 2 || s.height % 2) {
        // Chroma bytes alternate between the two differences, or fill one
        // plane each.
        const bool planes = l.layout == YuvLayout::kI420 || l.layout == YuvLayout::kYv12;
        const uint8_t colour[2] = {uint8_t(random()), uint8_t(random())};
        for (size_t i = 0, n = 0; i < picture.size(); ++i)
          if (IsChroma(l.layout, s.width, s.height, i)) picture[i] = colour[(planes ? n++ / chroma : n++) % 2];
      }
      Bytes given = picture;
      if (l.given == Given::kSwapPlanes)
        std::swap_ranges(given.begin() + std::ptrdiff_t(luma), given.begin() + std::ptrdiff_t(luma + chroma),
                         given.begin() + std::ptrdiff_t(luma + chroma));
      for (size_t i = 0; l.given == Given::kSplitPairs && i < chroma; ++i) {
        given[luma + i] = picture[luma + 2 * i];
        given[luma + chroma + i] = picture[luma + 2 * i + 1];
      }
      const Bytes theirs = FfmpegBgr(given, l.ffmpegFormat, s.width, s.height);
      const size_t row = size_t{s.width} * 3;
      ASSERT_EQ(row * s.height, theirs.size()) << "ffmpeg did not convert the picture";
      Bytes ours(row * s.height + 1, 0xA5);
      tyvcap::UnpackYuvPicture(l.layout, s.width, s.height, picture.data(), ours.data());
      EXPECT_EQ(0xA5, ours.back()) << "written past the picture";
      int worst = 0;
      size_t where = 0;
      for (uint32_t y = 0; y < s.height; ++y) {
        for (size_t i = 0; i < row; ++i) {
          // Ours from the bottom row, ffmpeg's from the top.
          const size_t at = (s.height - 1 - y) * row + i;
          const int off = std::abs(int(ours[at]) - int(theirs[y * row + i]));
          if (off > worst) {
            worst = off;
            where = y * row + i;
          }
        }
      }
      EXPECT_LE(worst, 2) << "byte " << where % row << " of row " << where / row << " from the top";
    }
  }
}

#endif

}  // namespace
