// Decoding video files frame by frame.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "avi_fixture.h"
#include "tyvcap.h"

namespace {

using avifixture::ScratchFolder;
using avifixture::WriteAvi;

// Frame i is filled with a value of its own; green and red give the position.
void Pattern(int frame, int x, int y, BYTE* bgr) {
  // Blue is the frame's own value: frame 0 gives 7 and frame 9 gives 187, so (blue - 7) / 20
  // recovers the number. The cast keeps green and red modulo 256; at width 643, x = 642 gives
  // 4494, stored as 142.
  bgr[0] = static_cast<BYTE>(20 * frame + 7);
  bgr[1] = static_cast<BYTE>(x * 7);
  bgr[2] = static_cast<BYTE>(y * 31 + 1);
}

struct Size {
  int width, height;
};

// Each parameter is a picture size. TearDown closes the decoder after every case, including when
// an assertion ends the test early.
class Decoder : public testing::TestWithParam<Size> {
 protected:
  void TearDown() override { TYVCAP_ExitAVIDecoder2(); }
  const ScratchFolder folder_;
};

// A missing trailing slash or extra padding would show up as a shifted pattern or as overwritten
// guard bytes.
TEST_P(Decoder, FramesComeInAnyOrderAsUnpaddedBottomUpRows) {
  const Size size = GetParam();
  const std::wstring file = folder_ / L"muster.avi";
  ASSERT_TRUE(WriteAvi(file, size.width, size.height, 10, Pattern));

  int frames = -1, width = -1, height = -1, bits = -1;
  ASSERT_EQ(S_OK, TYVCAP_InitAVIDecoder2(file.c_str(), &frames, &width, &height, &bits));
  EXPECT_EQ(10, frames);
  EXPECT_EQ(size.width, width);
  EXPECT_EQ(size.height, height);
  EXPECT_EQ(24, bits);

  // The main program's staging buffer; everything after the picture must stay.
  const size_t picture = static_cast<size_t>(width) * height * 3;
  // The 1064 bytes past the picture are filled with 0xA5 and must keep that value. They would
  // catch a decoder that wrote padded rows or any extra data.
  std::vector<BYTE> buffer(picture + 1064);
  // The frames are asked for out of order, jumping back and forth, so each one must be reached by
  // direct access.
  for (int index : {0, 9, 3, 1}) {
    SCOPED_TRACE(testing::Message() << "frame " << index);
    std::fill(buffer.begin(), buffer.end(), 0xA5);
    ASSERT_EQ(S_OK, TYVCAP_GetAVIFrame2(buffer.data(), index));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        BYTE expected[3];
        Pattern(index, x, y, expected);
        // Rows are packed at width * 3 bytes each. For 643 wide that is 1929 bytes, not the 1932 a
        // row padded to four bytes would take.
        const BYTE* got = &buffer[(static_cast<size_t>(y) * width + x) * 3];
        ASSERT_TRUE(got[0] == expected[0] && got[1] == expected[1] && got[2] == expected[2])
            << "pixel " << x << ", " << y << ": " << int(got[0]) << " " << int(got[1]) << " " << int(got[2]);
      }
    // The decoder must not write anything past width * height * 3 bytes.
    for (size_t i = picture; i < buffer.size(); ++i) ASSERT_EQ(0xA5, buffer[i]) << "byte " << i;
  }
}

// 5x4 gives 15-byte rows and 643x3 gives 1929-byte rows, neither a multiple of four. 8x6 gives
// aligned 24-byte rows. The lambda names each case, for example "643x3".
INSTANTIATE_TEST_SUITE_P(Widths, Decoder, testing::Values(Size{5, 4}, Size{643, 3}, Size{8, 6}),
                         [](const testing::TestParamInfo<Size>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST(DecoderErrors, MissingAndUndecodableFilesGiveTheCodesTheProgramReports) {
  const ScratchFolder folder;
  const std::wstring text = folder / L"kein-video.avi";
  FILE* f = _wfopen(text.c_str(), L"wb");
  ASSERT_NE(nullptr, f);
  fputs("Das ist kein Video, nur ein Text in einer Datei mit falscher Endung.\n", f);
  fclose(f);
  const struct {
    std::wstring file;
    HRESULT expected;
  } cases[] = {{folder / L"fehlt.avi", static_cast<HRESULT>(0x80040216)},
               {folder / L"fehlt\\auch.avi", static_cast<HRESULT>(0x80040216)},
               {text, static_cast<HRESULT>(0x80040248)}};
  for (const auto& c : cases) {
    // The outputs start at 1 so the check below can see that a failed open resets them.
    int frames = 1, width = 1, height = 1, bits = 1;
    EXPECT_EQ(c.expected, TYVCAP_InitAVIDecoder2(c.file.c_str(), &frames, &width, &height, &bits))
        << avifixture::Narrow(c.file);
    // The OR is 0 only when all four outputs were set to 0.
    EXPECT_EQ(0, frames | width | height | bits);
    BYTE buffer[16];
    // After a failed open no decoder is active, so even frame 0 is refused.
    EXPECT_EQ(E_INVALIDARG, TYVCAP_GetAVIFrame2(buffer, 0));
  }
}

TEST(DecoderErrors, FramesOutsideTheVideoOrAfterClosingAreRefused) {
  const ScratchFolder folder;
  const std::wstring file = folder / L"kurz.avi";
  ASSERT_TRUE(WriteAvi(file, 4, 2, 3, Pattern));
  int frames, width, height, bits;
  ASSERT_EQ(S_OK, TYVCAP_InitAVIDecoder2(file.c_str(), &frames, &width, &height, &bits));
  std::vector<BYTE> buffer(4 * 2 * 3 + 1064);
  // Index 3 equals the frame count and -1 is negative; both are out of range. Index 2, the last
  // frame, is accepted.
  EXPECT_EQ(E_INVALIDARG, TYVCAP_GetAVIFrame2(buffer.data(), 3));
  EXPECT_EQ(E_INVALIDARG, TYVCAP_GetAVIFrame2(buffer.data(), -1));
  EXPECT_EQ(S_OK, TYVCAP_GetAVIFrame2(buffer.data(), 2));
  // Closing returns 0. After that, frame 0 of the same file is refused.
  EXPECT_EQ(0, TYVCAP_ExitAVIDecoder2());
  EXPECT_EQ(E_INVALIDARG, TYVCAP_GetAVIFrame2(buffer.data(), 0));
}

// A recording's multiplexer writes an empty chunk for a dropped frame, and a
// chunk may be cut short; no other frame may come back in their place.
TEST(DecoderGaps, AnEmptyOrShortChunkIsAMissingFrame) {
  const ScratchFolder folder;
  const std::wstring file = folder / L"luecken.avi";
  const int width = 8, height = 6;
  // The pairs mark frames 1, 3 and 4. The 40 bytes fall short of the 8 * 6 * 3 = 144 a whole
  // picture takes.
  ASSERT_TRUE(WriteAvi(file, width, height, 6, Pattern, {{1, 0}, {3, 40}, {4, 0}}));
  int frames, w, h, bits;
  ASSERT_EQ(S_OK, TYVCAP_InitAVIDecoder2(file.c_str(), &frames, &w, &h, &bits));
  ASSERT_EQ(6, frames);
  std::vector<BYTE> buffer(static_cast<size_t>(width) * height * 3 + 1064);
  // Each gap is reached from its neighbours in both directions. Whatever picture was last decoded
  // must never stand in for a missing frame.
  for (int index : {0, 1, 2, 3, 4, 5, 4, 3, 1, 0}) {
    SCOPED_TRACE(testing::Message() << "frame " << index);
    std::fill(buffer.begin(), buffer.end(), 0xA5);
    const HRESULT hr = TYVCAP_GetAVIFrame2(buffer.data(), index);
    if (index == 1 || index == 3 || index == 4) {
      // If blue came back as 47, (47 - 7) / 20 names frame 2 as the one returned in place of the
      // missing frame.
      EXPECT_EQ(static_cast<HRESULT>(0x8004022B), hr) << "frame " << (buffer[0] - 7) / 20 << " came back instead";
      EXPECT_EQ(0xA5, buffer[0]) << "nothing written";
      continue;
    }
    ASSERT_EQ(S_OK, hr);
    BYTE expected[3];
    Pattern(index, 0, 0, expected);
    EXPECT_EQ(expected[0], buffer[0]);
  }
  EXPECT_EQ(0, TYVCAP_ExitAVIDecoder2());
}

TEST(DetectorDecoder, ReportsTheVideosShape) {
  const ScratchFolder folder;
  const std::wstring file = folder / L"detektor.avi";
  ASSERT_TRUE(WriteAvi(file, 6, 4, 10, Pattern));
  BSTR name = SysAllocString(file.c_str());
  int frames = -1, width = -1, height = -1, bits = -1;
  // This older entry point takes the name as a BSTR. The string is freed only after the decoder
  // has been closed.
  EXPECT_EQ(S_OK, TYVCAP_InitAVIDecoder(name, &frames, &width, &height, &bits));
  EXPECT_EQ(10, frames);
  EXPECT_EQ(6, width);
  EXPECT_EQ(4, height);
  EXPECT_EQ(24, bits);
  EXPECT_EQ(0, TYVCAP_ExitAVIDecoder());
  SysFreeString(name);
}

// Not a test but a measurement, run by hand: how long the decoder takes for
// the video TYVORN_BENCH_AVI names (a Windows path) frame after frame, and
// for every fourth frame in a shuffled order.
TEST(DecoderTiming, DISABLED_TimeTheFrames) {
  const char* name = std::getenv("TYVORN_BENCH_AVI");
  ASSERT_NE(nullptr, name) << "TYVORN_BENCH_AVI names no video";
  std::wstring file(name, name + std::strlen(name));
  using Clock = std::chrono::steady_clock;
  // Returns the seconds elapsed since t, as a double.
  const auto since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
  int frames = 0, width = 0, height = 0, bits = 0;
  auto start = Clock::now();
  ASSERT_EQ(S_OK, TYVCAP_InitAVIDecoder2(file.c_str(), &frames, &width, &height, &bits));
  const double open = since(start);
  std::vector<BYTE> buffer(static_cast<size_t>(width) * height * 3 + 1064);
  start = Clock::now();
  for (int i = 0; i < frames; ++i) ASSERT_EQ(S_OK, TYVCAP_GetAVIFrame2(buffer.data(), i)) << i;
  const double sequential = since(start);
  std::vector<int> order;
  for (int i = 0; i < frames; i += 4) order.push_back(i);
  // The fixed seed 7 gives the same shuffled order on every run, so timings stay comparable.
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  start = Clock::now();
  for (int i : order) ASSERT_EQ(S_OK, TYVCAP_GetAVIFrame2(buffer.data(), i)) << i;
  const double shuffled = since(start);
  TYVCAP_ExitAVIDecoder2();
  // The total times are divided by the number of frames read, giving milliseconds per frame for
  // each pass.
  std::printf("%d frames of %dx%d: opening %.0f ms, in order %.2f ms a frame, shuffled %.2f ms a frame\n", frames,
              width, height, 1000 * open, 1000 * sequential / frames, 1000 * shuffled / order.size());
}

}  // namespace
