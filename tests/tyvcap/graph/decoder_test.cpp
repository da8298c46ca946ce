// Decoding video files frame by frame.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "directx/tyvcap/tyvcap.h"
#include "tests/tyvcap/avi_fixture.h"

namespace {

using avifixture::Narrow;
using avifixture::ScratchFolder;
using avifixture::SetStreamFormat;
using avifixture::WriteAvi;

// Frame i is filled with a value of its own; green and red give the position.
void Pattern(int frame, int x, int y, BYTE* bgr) {
  bgr[0] = static_cast<BYTE>(20 * frame + 7);
  bgr[1] = static_cast<BYTE>(x * 7);
  bgr[2] = static_cast<BYTE>(y * 31 + 1);
}

struct Size {
  int width, height;
};

class Decoder : public testing::TestWithParam<Size> {
 protected:
  void TearDown() override { TYVCAP_ExitAVIDecoder2(); }
  const ScratchFolder folder_;
};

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
  std::vector<BYTE> buffer(picture + 1064);
  for (int index : {0, 9, 3, 1}) {
    SCOPED_TRACE(testing::Message() << "frame " << index);
    std::fill(buffer.begin(), buffer.end(), 0xA5);
    ASSERT_EQ(S_OK, TYVCAP_GetAVIFrame2(buffer.data(), index));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        BYTE expected[3];
        Pattern(index, x, y, expected);
        const BYTE* got = &buffer[(static_cast<size_t>(y) * width + x) * 3];
        ASSERT_TRUE(got[0] == expected[0] && got[1] == expected[1] && got[2] == expected[2])
            << "pixel " << x << ", " << y << ": " << int(got[0]) << " " << int(got[1]) << " " << int(got[2]);
      }
    for (size_t i = picture; i < buffer.size(); ++i) ASSERT_EQ(0xA5, buffer[i]) << "byte " << i;
  }
}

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
    int frames = 1, width = 1, height = 1, bits = 1;
    EXPECT_EQ(c.expected, TYVCAP_InitAVIDecoder2(c.file.c_str(), &frames, &width, &height, &bits))
        << avifixture::Narrow(c.file);
    EXPECT_EQ(0, frames | width | height | bits);
    BYTE buffer[16];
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
  EXPECT_EQ(E_INVALIDARG, TYVCAP_GetAVIFrame2(buffer.data(), 3));
  EXPECT_EQ(E_INVALIDARG, TYVCAP_GetAVIFrame2(buffer.data(), -1));
  EXPECT_EQ(S_OK, TYVCAP_GetAVIFrame2(buffer.data(), 2));
  EXPECT_EQ(0, TYVCAP_ExitAVIDecoder2());
  EXPECT_EQ(E_INVALIDARG, TYVCAP_GetAVIFrame2(buffer.data(), 0));
}

// Opens a video on a thread of its own, with the graph decoder or the
// detector decoder, and waits 10 s at most: a decoder that hangs ends the
// test program with a failure instead of the suite.
HRESULT OpenWithin10s(const std::wstring& file, const char* what, bool detector = false) {
  struct Open {
    std::wstring file;
    bool detector;
    HRESULT hr = E_FAIL;
    int frames = 1, width = 1, height = 1, bits = 1;
  };
  auto* open = new Open{file, detector};
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        auto* o = static_cast<Open*>(p);
        if (o->detector) {
          BSTR name = SysAllocString(o->file.c_str());
          o->hr = TYVCAP_InitAVIDecoder(name, &o->frames, &o->width, &o->height, &o->bits);
          TYVCAP_ExitAVIDecoder();
          SysFreeString(name);
        } else {
          o->hr = TYVCAP_InitAVIDecoder2(o->file.c_str(), &o->frames, &o->width, &o->height, &o->bits);
        }
        return 0;
      },
      open, 0, nullptr);
  if (!thread) return E_OUTOFMEMORY;
  if (WaitForSingleObject(thread, 10000) != WAIT_OBJECT_0) {
    std::fprintf(stderr, "opening a video of %s did not return within 10 s\n", what);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 1);
  }
  CloseHandle(thread);
  EXPECT_EQ(0, open->frames | open->width | open->height | open->bits) << "all outputs 0";
  const HRESULT hr = open->hr;
  delete open;
  return hr;
}

// A stream format the decoder cannot show, or JPEG frames that are no JPEG,
// are refused before the platform's parser sees them (that parser waits for
// good on some of them), so the file is left free: in time, as an unknown
// format, the session closed, and the next video opens.
TEST(DecoderErrors, StreamFormatsNoFrameCanHoldAreRefusedInTime) {
  const ScratchFolder folder;
  constexpr DWORD kMjpg = 0x47504A4D;
  const struct {
    const char* what;
    LONG width, height;
    DWORD compression;
  } cases[] = {{"0 x 0", 0, 0, 0},
               {"0 wide", 0, 2, 0},
               {"0 high", 4, 0, 0},
               {"65535 x 65535", 65535, 65535, 0},
               {"65535 x -65535", 65535, -65535, 0},
               {"a height of -2^31", 4, LONG_MIN, 0},
               {"a width of -2^31", LONG_MIN, 2, 0},
               {"a negative width", -4, 2, 0},
               {"an uncompressed picture larger than the file", 400, 300, 0},
               {"JPEG frames that are no JPEG", 4, 2, kMjpg}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring file = folder / (L"feindlich" + std::to_wstring(++n) + L".avi").c_str();
    ASSERT_TRUE(WriteAvi(file, 4, 2, 3, Pattern));
    ASSERT_TRUE(SetStreamFormat(file, c.width, c.height, c.compression));
    EXPECT_EQ(static_cast<HRESULT>(0x80040248), OpenWithin10s(file, c.what));
    BYTE buffer[64];
    EXPECT_EQ(E_INVALIDARG, TYVCAP_GetAVIFrame2(buffer, 0));
    // The older decoder over the media detector refuses them as well.
    EXPECT_EQ(static_cast<HRESULT>(0x80040200), OpenWithin10s(file, c.what, true)) << "detector";
    EXPECT_TRUE(DeleteFileW(file.c_str())) << "the file is left free";
  }
  // Nothing of the refused videos stands in the way of the next, top-down
  // rows included.
  const std::wstring good = folder / L"gut.avi";
  ASSERT_TRUE(WriteAvi(good, 4, 2, 3, Pattern));
  ASSERT_TRUE(SetStreamFormat(good, 4, -2));
  const avifixture::Video video = avifixture::DecodeAll(good);
  ASSERT_EQ(3u, video.frames.size());
  BYTE top[3];
  Pattern(2, 0, 1, top);
  EXPECT_EQ(top[0], video.frames[2][0]) << "the bottom row first, the file's last";
  EXPECT_EQ(top[2], video.frames[2][2]);
}

// A recording's multiplexer writes an empty chunk for a dropped frame, and a
// chunk may be cut short; no other frame may come back in their place.
TEST(DecoderGaps, AnEmptyOrShortChunkIsAMissingFrame) {
  const ScratchFolder folder;
  const std::wstring file = folder / L"luecken.avi";
  const int width = 8, height = 6;
  ASSERT_TRUE(WriteAvi(file, width, height, 6, Pattern, {{1, 0}, {3, 40}, {4, 0}}));
  int frames, w, h, bits;
  ASSERT_EQ(S_OK, TYVCAP_InitAVIDecoder2(file.c_str(), &frames, &w, &h, &bits));
  ASSERT_EQ(6, frames);
  std::vector<BYTE> buffer(static_cast<size_t>(width) * height * 3 + 1064);
  for (int index : {0, 1, 2, 3, 4, 5, 4, 3, 1, 0}) {
    SCOPED_TRACE(testing::Message() << "frame " << index);
    std::fill(buffer.begin(), buffer.end(), 0xA5);
    const HRESULT hr = TYVCAP_GetAVIFrame2(buffer.data(), index);
    if (index == 1 || index == 3 || index == 4) {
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

// An index entry that places the last frame outside the file: that frame
// is missing at once (the platform's reader would wait for it in vain), the
// others come as before.
TEST(DecoderGaps, AFramePlacedOutsideTheFileIsMissingAtOnce) {
  const ScratchFolder folder;
  const std::wstring file = folder / L"ausserhalb.avi";
  const int width = 8, height = 6;
  ASSERT_TRUE(WriteAvi(file, width, height, 4, Pattern));
  {
    FILE* f = _wfopen(file.c_str(), L"r+b");
    ASSERT_NE(nullptr, f);
    std::vector<char> bytes(8192);
    bytes.resize(fread(bytes.data(), 1, bytes.size(), f));
    const char tag[] = "idx1";
    const long idx1 = static_cast<long>(std::search(bytes.begin(), bytes.end(), tag, tag + 4) - bytes.begin());
    ASSERT_LT(idx1, static_cast<long>(bytes.size()));
    const DWORD beyond = 0x7FFFFF00;   // the offset of entry 3 (id, flags, offset, size)
    ASSERT_EQ(0, fseek(f, idx1 + 8 + 3 * 16 + 8, SEEK_SET));
    ASSERT_EQ(1u, fwrite(&beyond, 4, 1, f));
    fclose(f);
  }
  int frames, w, h, bits;
  ASSERT_EQ(S_OK, TYVCAP_InitAVIDecoder2(file.c_str(), &frames, &w, &h, &bits));
  std::vector<BYTE> buffer(static_cast<size_t>(width) * height * 3 + 1064);
  for (int index : {0, 3, 1, 2, 3}) {
    SCOPED_TRACE(testing::Message() << "frame " << index);
    const DWORD start = GetTickCount();
    const HRESULT hr = TYVCAP_GetAVIFrame2(buffer.data(), index);
    if (index == 3) {
      EXPECT_EQ(static_cast<HRESULT>(0x8004022B), hr);
      EXPECT_LT(GetTickCount() - start, 1000u);
      continue;
    }
    ASSERT_EQ(S_OK, hr);
    BYTE expected[3];
    Pattern(index, 0, 0, expected);
    EXPECT_EQ(expected[0], buffer[0]);
  }
  EXPECT_EQ(0, TYVCAP_ExitAVIDecoder2());
}

// Uncompressed 24-bit frames come from the file itself. Others (here 32-bit
// ones) come from the graph: those that follow each other from the graph
// playing on, others from a seek. Every order must give what a seek for each
// frame gives.
class DecoderOrders : public testing::Test {
 protected:
  static constexpr int kWidth = 10, kHeight = 4, kFrames = 32;
  static constexpr size_t kPicture = size_t(kWidth) * kHeight * 3;
  // Frame f distinct in every pixel.
  static void Pixel(int frame, int x, int y, BYTE* bgr) {
    bgr[0] = static_cast<BYTE>(frame * 5 + 1);
    bgr[1] = static_cast<BYTE>(x * 13 + frame);
    bgr[2] = static_cast<BYTE>(y * 41 + frame * 3);
  }
  struct Result {
    HRESULT hr;
    std::vector<BYTE> bytes;   // the picture and the spare bytes after it
  };
  static Result Read(int frame) {
    Result r{E_FAIL, std::vector<BYTE>(kPicture + 1064, 0xA5)};
    r.hr = TYVCAP_GetAVIFrame2(r.bytes.data(), frame);
    return r;
  }
  // What the file holds for a frame: its pixels, or (lacking) no frame.
  static Result Written(int frame, bool lacking) {
    Result r{lacking ? static_cast<HRESULT>(0x8004022B) : S_OK, std::vector<BYTE>(kPicture + 1064, 0xA5)};
    for (size_t i = 0; !lacking && i < kPicture; i += 3)
      Pixel(frame, int(i / 3 % kWidth), int(i / 3 / kWidth), &r.bytes[i]);
    return r;
  }
  static bool Lacking(int frame) { return frame == 1 || frame == 12 || frame == 13 || frame == 20 || frame == 31; }
  void SetUp() override {
    // Empty chunks (dropped frames) at 1, 12, 13 and at the end; 20 cut short.
    const std::map<int, DWORD> gaps = {{1, 0}, {12, 0}, {13, 0}, {20, 40}, {31, 0}};
    for (int bits : {24, 32}) {
      ASSERT_TRUE(WriteAvi(Gaps(bits), kWidth, kHeight, kFrames, Pixel, gaps, bits));
      ASSERT_TRUE(WriteAvi(Whole(bits), kWidth, kHeight, kFrames, Pixel, {}, bits));
    }
  }
  void TearDown() override { TYVCAP_ExitAVIDecoder2(); }
  std::wstring Gaps(int bits) const { return folder_ / (bits == 24 ? L"ausfaelle24.avi" : L"ausfaelle32.avi"); }
  std::wstring Whole(int bits) const { return folder_ / (bits == 24 ? L"ganz24.avi" : L"ganz32.avi"); }
  const ScratchFolder folder_;
};

TEST_F(DecoderOrders, EveryOrderGivesWhatASeekPerFrameGives) {
  // Every frame from the graph with a seek of its own: backwards, so none
  // follows the one before. That is what the file holds.
  std::vector<Result> seekEach(kFrames);
  int frames, w, h, bits;
  ASSERT_EQ(S_OK, TYVCAP_InitAVIDecoder2(Gaps(32).c_str(), &frames, &w, &h, &bits));
  for (int f = kFrames - 1; f >= 0; --f) {
    seekEach[size_t(f)] = Read(f);
    const Result written = Written(f, Lacking(f));
    ASSERT_EQ(written.hr, seekEach[size_t(f)].hr) << "frame " << f;
    ASSERT_TRUE(written.bytes == seekEach[size_t(f)].bytes) << "frame " << f;
  }
  EXPECT_EQ(0, TYVCAP_ExitAVIDecoder2());

  const struct {
    const char* name;
    std::vector<int> frames;
  } orders[] = {
      {"in order", [] {
         std::vector<int> all(kFrames);
         for (int f = 0; f < kFrames; ++f) all[size_t(f)] = f;
         return all;
       }()},
      {"from the end", {31, 30, 29, 30, 31}},
      {"every third", {0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30}},
      {"jumps forward, near and far", {0, 2, 3, 10, 11, 28, 29, 31}},
      {"jumps back", {10, 11, 12, 14, 2, 3, 4, 30, 29, 28, 0, 1, 2}},
      {"the same frame again", {7, 7, 8, 8, 8, 9, 0, 0, 1, 30, 30, 29, 29}},
      {"across dropped frames", {0, 1, 2, 11, 12, 13, 14, 19, 20, 21, 22, 11, 14, 30, 31}},
  };
  // The first two each from a fresh start; then all of them one after the other.
  std::vector<std::vector<int>> sessions = {orders[0].frames, orders[1].frames, {}};
  for (const auto& order : orders)
    sessions.back().insert(sessions.back().end(), order.frames.begin(), order.frames.end());
  for (const std::wstring& file : {Gaps(24), Whole(24), Gaps(32), Whole(32)}) {
    const bool gaps = file == Gaps(24) || file == Gaps(32);
    for (const std::vector<int>& session : sessions) {
      SCOPED_TRACE(testing::Message() << Narrow(file) << ", " << session.size() << " frames from the start");
      ASSERT_EQ(S_OK, TYVCAP_InitAVIDecoder2(file.c_str(), &frames, &w, &h, &bits));
      for (int f : session) {
        const Result got = Read(f);
        const Result want = gaps ? seekEach[size_t(f)] : Written(f, false);
        ASSERT_EQ(want.hr, got.hr) << "frame " << f;
        ASSERT_TRUE(want.bytes == got.bytes) << "frame " << f << " differs from its own seek, blue "
                                              << int(got.bytes[0]) << " (frame " << (got.bytes[0] - 1) / 5 << ")";
      }
      // Closed while the graph still plays, as a run closes its video.
      EXPECT_EQ(0, TYVCAP_ExitAVIDecoder2());
    }
  }
}

// A video opened anew while the last one still plays starts from its own frames.
TEST_F(DecoderOrders, OpeningAnotherVideoWhileOnePlays) {
  int frames, w, h, bits;
  for (const std::wstring& file : {Whole(32), Gaps(32), Gaps(24), Whole(32)}) {
    ASSERT_EQ(S_OK, TYVCAP_InitAVIDecoder2(file.c_str(), &frames, &w, &h, &bits));
    for (int f : {2, 3, 4}) {
      const Result got = Read(f);
      ASSERT_EQ(S_OK, got.hr) << "frame " << f;
      EXPECT_TRUE(Written(f, false).bytes == got.bytes) << "frame " << f;
    }
    // Time for the graph's thread to come to wait with the next frame.
    Sleep(100);
  }
  // Closing the whole session (not only the decoder) lets the playing graph go too.
  TYVCAP_CloseCapture();
  BYTE buffer[16];
  EXPECT_EQ(E_INVALIDARG, TYVCAP_GetAVIFrame2(buffer, 0));
}

TEST(DetectorDecoder, ReportsTheVideosShape) {
  const ScratchFolder folder;
  const std::wstring file = folder / L"detektor.avi";
  ASSERT_TRUE(WriteAvi(file, 6, 4, 10, Pattern));
  BSTR name = SysAllocString(file.c_str());
  int frames = -1, width = -1, height = -1, bits = -1;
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
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  start = Clock::now();
  for (int i : order) ASSERT_EQ(S_OK, TYVCAP_GetAVIFrame2(buffer.data(), i)) << i;
  const double shuffled = since(start);
  TYVCAP_ExitAVIDecoder2();
  std::printf("%d frames of %dx%d: opening %.0f ms, in order %.2f ms a frame, shuffled %.2f ms a frame\n", frames,
              width, height, 1000 * open, 1000 * sequential / frames, 1000 * shuffled / order.size());
}

}  // namespace
