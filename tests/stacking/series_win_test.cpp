// The series reader with the program's readers under Wine: an AVI written
// from the synthetic series gives the same frames in the same order as the
// numbered FITS files and the directory of them; bitmap frames read as the
// program reads bitmaps.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "avi_fixture.h"
#include "imageio/picture_files.h"
#include "stack_test_host.h"
#include "stacking/win32/win_frame_sources.h"
#include "stacking/series/native_pictures.h"
#include "synthetic_series.h"
#include "tests/imagelib/random_image.h"
#include "tests/app/app_fixture.h"

namespace {

using avifixture::Narrow;

class SeriesWin : public AppTest {};

TEST_F(SeriesWin, VideoNumberedAndDirectorySeriesAgree) {
  synth::SeriesSpec spec;
  spec.width = 96;
  spec.height = 72;
  spec.radius = 24;
  spec.frames = 7;
  spec.maxShift = 8;
  spec.colour = true;
  spec.eightBit = true;   // what a video holds
  const synth::Series series = synth::MakeSeries(spec);
  const avifixture::ScratchFolder folder;
  const std::wstring video = folder / L"saturn.avi";
  ASSERT_TRUE(avifixture::WriteAvi(video, spec.width, spec.height, spec.frames, [&](int f, int x, int y, BYTE* bgr) {
    const size_t i = (size_t(spec.height - 1 - y) * spec.width + x) * 3;
    for (int c = 0; c < 3; ++c) bgr[c] = BYTE(series.frames[size_t(f)].samples[i + c] >> 7);
  }));
  const auto names = synth::WriteNumbered(series, Narrow(folder.path()) + "saturn_", ".fts", 1, 4);
  ASSERT_EQ(7u, names.size());

  stacktest::RecordingHost host;
  WinSeriesServices win(&gProgramState, &host);
  struct Source {
    std::string name;
    int32_t kind;
  } sources[] = {{Narrow(video), kSeriesAvi}, {names[0], kSeriesNumbered}, {names[3], kSeriesDirectory}};
  for (const Source& src : sources) {
    FrameSeries s;
    ASSERT_EQ(1, OpenSeries(&s, src.name.c_str(), src.kind, 1, win.services)) << src.kind;
    EXPECT_EQ(7, s.frameCount);
    EXPECT_EQ(kColourRgb, s.header.colourType);
    for (int32_t i = 0; i < s.frameCount; ++i) {
      FrameBuffer frame;
      char name[kSeriesPathSize];
      FrameReadError error = FrameReadError::kNone;
      const int read = ReadSeriesFrame(&s, s.firstNumber + i, src.kind, &frame, name, 0, &error);
      if (src.kind != kSeriesAvi && i == 4) {   // the file cut short
        EXPECT_EQ(0, read);
        EXPECT_EQ(FrameReadError::kUnreadable, error);
        continue;
      }
      ASSERT_EQ(1, read) << src.kind << " " << i;
      const auto& expected = series.frames[size_t(i)].samples;
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), frame.samples())) << src.kind << " frame " << i;
    }
    CloseSeries(&s);
  }
  EXPECT_TRUE(host.boxes.empty());
}

// Series frames of plain bitmaps go straight into the frame's block; they
// must give what the program's reader gives, samples and header, and a
// bitmap the quick way does not take still reads through that reader.
TEST_F(SeriesWin, BitmapFramesAsTheProgramReadsThem) {
  const avifixture::ScratchFolder folder;
  const std::string dir = Narrow(folder.path());
  std::vector<std::string> names;
  for (bool colour : {false, true}) {
    const ImageHeader h = testimg::Header(37, 23, colour);   // rows padded to 4 bytes
    testimg::Samples px = testimg::Random(h, colour ? 5 : 6, 0, 32767);
    names.push_back(dir + (colour ? "colour.bmp" : "grey.bmp"));
    ASSERT_EQ(1, SaveNativePicture(names.back().c_str(), "bmp", px.data(), &h));
  }
  // 32 bits a pixel: only the program's reader takes them.
  const int32_t w = 5, ht = 3;
  std::vector<BYTE> file(54 + w * ht * 4);
  auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) file[at + i] = BYTE(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put(2, uint32_t(file.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, w, 4);
  put(22, ht, 4);
  put(26, 1, 2);
  put(28, 32, 2);
  for (size_t i = 54; i < file.size(); ++i) file[i] = BYTE(i * 7);
  names.push_back(dir + "deep.bmp");
  FILE* f = std::fopen(names.back().c_str(), "wb");
  ASSERT_NE(nullptr, f);
  ASSERT_EQ(file.size(), std::fwrite(file.data(), 1, file.size(), f));
  std::fclose(f);

  WinPictureLoader loader(&gProgramState);
  FrameBuffer frame;
  for (const std::string& name : names) {
    int16_t* expected = nullptr;
    ImageHeader want, got;
    InitImageHeader(&want);
    ASSERT_EQ(1, ReadBmpImage(name.c_str(), &expected, &want)) << name;
    ASSERT_EQ(1, loader.Load(name.c_str(), &frame, &got)) << name;
    EXPECT_EQ(want.width, got.width) << name;
    EXPECT_EQ(want.height, got.height) << name;
    EXPECT_EQ(want.colourType, got.colourType) << name;
    EXPECT_EQ(want.sourceBits, got.sourceBits) << name;
    EXPECT_EQ(want.levels, got.levels) << name;
    EXPECT_STREQ(want.valueUnit, got.valueUnit) << name;
    EXPECT_TRUE(std::equal(expected, expected + PictureSamples(&want), frame.samples())) << name;
    FreeMem(&expected);
  }
}

}  // namespace
