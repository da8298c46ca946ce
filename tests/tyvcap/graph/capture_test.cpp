// Capture with the test camera: enumeration, live picture and frame getters,
// recording, file change, stopping and closing, and the window's minimising.
#include <windows.h>
#include <vfwmsgs.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "directx/tyvcap/avi/avi_index.h"
#include "directx/tyvcap/stall_patience.h"
#include "directx/tyvcap/stamp/stamp.h"
#include "directx/tyvcap/tyvcap.h"
#include "tests/tyvcap/avi_fixture.h"
#include "tests/tyvcap/graph/testcam.h"

namespace {

using avifixture::DecodeAll;
using avifixture::Narrow;
using avifixture::ScratchFolder;

HWND g_parent;

class Camera : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(testcam::Register());
    g_parent = CreateWindowExA(0, "STATIC", "Aufnahme", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                               nullptr, nullptr, nullptr);
    ASSERT_EQ(1, TYVCAP_OpenDisplayWnd(g_parent, 0, 0, 320, 240));
  }
  static void TearDownTestSuite() {
    TYVCAP_CloseCapture();
    DestroyWindow(g_parent);
    testcam::Unregister();
  }
  void TearDown() override {
    TYVCAP_CloseCapture();
    TYVCAP_SetTimemarker(0);
  }

  HRESULT Start() { return TYVCAP_InitCapture(testcam::kFriendlyName, Narrow(folder_.substr(0, folder_.size() - 1)).c_str()); }
  std::string IniPath() const { return Narrow(folder_) + "tyvcap.ini"; }
  std::string Section() const { return Narrow(testcam::kFriendlyName); }

  // Polls the recording like the capture dialog until `frames` more samples passed the grabber.
  int WaitForCallbacks(int frames) {
    int start = Callbacks();
    const DWORD t0 = GetTickCount();
    while (Callbacks() < start + frames && GetTickCount() - t0 < 5000) Sleep(10);
    return Callbacks();
  }
  static int Callbacks() {
    int captured, dropped, callbacks, fresh;
    DWORD elapsed;
    TYVCAP_GetCaptureState(&captured, &dropped, &elapsed, &callbacks, &fresh);
    return callbacks;
  }

  // Settings file and recordings of one test.
  const ScratchFolder scratch_;
  const std::wstring& folder_ = scratch_.path();
};

// Frame numbers of a decoded video, checking each frame's picture is whole.
std::vector<int> FrameNumbers(const avifixture::Video& v) {
  std::vector<int> numbers;
  for (const auto& f : v.frames) {
    const int number = f[0];
    for (int y = 0; y < v.height; ++y)
      for (int x = 0; x < v.width; ++x) {
        const BYTE* p = &f[(static_cast<size_t>(y) * v.width + x) * 3];
        EXPECT_TRUE(p[0] == number && p[1] == (x & 255) && p[2] == (y & 255))
            << "frame " << number << " pixel " << x << ", " << y << ": " << int(p[0]) << " " << int(p[1]) << " "
            << int(p[2]);
        if (testing::Test::HasFailure()) return numbers;
      }
    numbers.push_back(number);
  }
  return numbers;
}

// The same, a frame at a time, every `step`-th pixel of every `step`-th
// row, for videos too long or too large to hold; the frames the decoder
// gives, up to the first that is no camera picture.
std::vector<int> FrameNumbersOf(const std::wstring& path, int step, int* framesListed = nullptr) {
  std::vector<int> numbers;
  int frames = 0, width = 0, height = 0, bits = 0;
  if (TYVCAP_InitAVIDecoder2(path.c_str(), &frames, &width, &height, &bits) != S_OK) return numbers;
  if (framesListed) *framesListed = frames;
  std::vector<BYTE> f(static_cast<size_t>(width) * height * 3 + 1064);
  for (int i = 0; i < frames; ++i) {
    const HRESULT hr = TYVCAP_GetAVIFrame2(f.data(), i);
    EXPECT_EQ(S_OK, hr) << "frame " << i;
    if (hr != S_OK) break;
    const int number = f[0];
    bool camera = true;
    for (int y = 0; y < height && camera; y += step)
      for (int x = 0; x < width && camera; x += step) {
        const BYTE* p = &f[(static_cast<size_t>(y) * width + x) * 3];
        camera = p[0] == number && p[1] == (x & 255) && p[2] == (y & 255);
      }
    EXPECT_TRUE(camera) << "frame " << i << " is no picture of the camera";
    if (!camera) break;
    numbers.push_back(number);
  }
  TYVCAP_ExitAVIDecoder2();
  return numbers;
}

void ExpectConsecutive(const std::vector<int>& numbers, int modulo = 256) {
  for (size_t i = 1; i < numbers.size(); ++i)
    ASSERT_EQ((numbers[i - 1] + 1) % modulo, numbers[i]) << "after frame " << i - 1;
}

// The formats a camera may deliver besides RGB24 in a VIDEOINFOHEADER at 50
// frames a second, by the names the killed recordings' files bear.
struct NamedFormat {
  const char* name;
  testcam::Format format;
};
std::vector<NamedFormat> OtherFormats() {
  std::vector<NamedFormat> formats;
  auto add = [&formats](const char* name, auto change) {
    testcam::Format f;
    change(f);
    formats.push_back({name, f});
  };
  add("yuy2", [](testcam::Format& f) { f.frames = testcam::Frames::kYuy2; });
  add("mjpg", [](testcam::Format& f) { f.frames = testcam::Frames::kMjpg; });
  add("rate0", [](testcam::Format& f) { f.frameDuration = 0; });
  add("vih2", [](testcam::Format& f) { f.videoInfo2 = true; });
  add("mjpg_vih2_rate0", [](testcam::Format& f) {
    f.frames = testcam::Frames::kMjpg;
    f.videoInfo2 = true;
    f.frameDuration = 0;
  });
  return formats;
}
testcam::Format FormatNamed(const std::string& name) {
  for (const NamedFormat& f : OtherFormats())
    if (name == f.name) return f.format;
  return testcam::Format{};
}

// The frame numbers of every frame the program's reader gives of a video of
// the test camera in `format`: RGB24 pictures exactly the camera's; JPEG
// pictures near it, their blue counting frames modulo 64; YUY2 pictures grey
// of their luma, which counts frames modulo 55. Stops at the first that is not.
std::vector<int> FrameNumbersInFormat(const std::wstring& path, const testcam::Format& format, int* listed) {
  if (format.frames == testcam::Frames::kRgb24) return FrameNumbersOf(path, 1, listed);
  std::vector<int> numbers;
  int frames = 0, width = 0, height = 0, bits = 0;
  if (TYVCAP_InitAVIDecoder2(path.c_str(), &frames, &width, &height, &bits) != S_OK) return numbers;
  *listed = frames;
  std::vector<BYTE> f(static_cast<size_t>(width) * height * 3 + 1064);
  for (int i = 0; i < frames; ++i) {
    const HRESULT hr = TYVCAP_GetAVIFrame2(f.data(), i);
    EXPECT_EQ(S_OK, hr) << "frame " << i;
    if (hr != S_OK) break;
    if (format.frames == testcam::Frames::kYuy2) {
      // BT.601 at limited range: grey Y gives (Y - 16) x 255 / 219, the
      // camera's lumas 4 apart.
      const int luma = (f[0] * 219 + 2 * 255) / (4 * 255);
      bool grey = true;
      for (size_t p = 0; p < static_cast<size_t>(width) * height * 3; ++p) grey = grey && f[p] == f[0];
      EXPECT_TRUE(grey) << "frame " << i << " is no grey picture of the camera";
      if (!grey) break;
      numbers.push_back(luma);
      continue;
    }
    // JPEG: every pixel near the camera's; the number from the picture's mean blue.
    long blue = 0;
    for (size_t p = 0; p < static_cast<size_t>(width) * height; ++p) blue += f[3 * p];
    const int number = static_cast<int>((blue + 2 * width * height) / (4 * width * height)) % testcam::kJpegFrames;
    long worst = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const BYTE* p = &f[(static_cast<size_t>(y) * width + x) * 3];
        worst = std::max({worst, std::labs(p[0] - testcam::JpegBlue(number)), std::labs(p[1] - (x & 255)),
                          std::labs(p[2] - (y & 255))});
      }
    EXPECT_LE(worst, 24) << "frame " << i << " is no picture of the camera";
    if (worst > 24) break;
    numbers.push_back(number);
  }
  TYVCAP_ExitAVIDecoder2();
  return numbers;
}

void ExpectConsecutiveInFormat(const std::vector<int>& numbers, const testcam::Format& format) {
  const int modulo = format.frames == testcam::Frames::kYuy2   ? testcam::kLumaFrames
                     : format.frames == testcam::Frames::kMjpg ? testcam::kJpegFrames
                                                               : 256;
  ExpectConsecutive(numbers, modulo);
}

// The frames a recording's main header counts, as its "avih" chunk says.
uint32_t MainHeaderFrames(const std::wstring& path) {
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return 0;
  unsigned char head[52] = {};
  const size_t got = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  if (got != sizeof head || std::memcmp(head + 24, "avih", 4) != 0) return 0;
  return head[48] | head[49] << 8 | head[50] << 16 | static_cast<uint32_t>(head[51]) << 24;
}

TEST_F(Camera, EnumerationListsTheCameraAndCutsNamesToTheRows) {
  wchar_t** table = nullptr;
  ASSERT_EQ(1, TYVCAP_AllocWcharArray(&table, 20, 84));
  EXPECT_EQ(1, TYVCAP_EnumCaptureDevices(table));
  EXPECT_STREQ(testcam::kFriendlyName, table[0]);
  EXPECT_EQ(0, table[1][0]);
  TYVCAP_FreeWcharArray(table);

  ASSERT_EQ(1, TYVCAP_AllocWcharArray(&table, 2, 8));
  std::fill(table[1], table[1] + 8, L'#');
  EXPECT_EQ(1, TYVCAP_EnumCaptureDevices(table));
  EXPECT_EQ(std::wstring(testcam::kFriendlyName).substr(0, 7), table[0]);
  EXPECT_EQ(L'#', table[1][0]);
  TYVCAP_FreeWcharArray(table);
}

TEST_F(Camera, LiveFramesReachTheGettersInOrder) {
  ASSERT_EQ(S_OK, Start());
  int width, height, bits;
  TYVCAP_GetVideoInfo(&width, &height, &bits);
  // No size in "tyvcap.ini": asked for 1 x 1, the camera keeps its own.
  EXPECT_EQ(testcam::kNativeWidth, width);
  EXPECT_EQ(testcam::kNativeHeight, height);
  EXPECT_EQ(24, bits);

  const size_t pixels = static_cast<size_t>(width) * height;
  std::vector<BYTE> frame(pixels * 3 + 1078, 0xA5);
  ASSERT_EQ(1, TYVCAP_GetFrame(frame.data()));
  avifixture::Video v{width, height, {std::vector<BYTE>(frame.begin(), frame.begin() + pixels * 3)}};
  const int first = FrameNumbers(v).at(0);
  EXPECT_EQ(0xA5, frame[pixels * 3]);
  ASSERT_EQ(1, TYVCAP_GetFrame(frame.data()));
  EXPECT_NE(first, frame[0]) << "the second call waits for a newer frame";

  BYTE* pointer = nullptr;
  int length = 0;
  ASSERT_EQ(1, TYVCAP_GetFramePointer(&pointer, &length));
  EXPECT_EQ(static_cast<int>(pixels * 3), length);
  EXPECT_EQ(pointer[0], pointer[3 * 5]);   // blue is the frame number everywhere
  EXPECT_EQ(5, pointer[3 * 5 + 1]);

  std::vector<short> samples(pixels * 3);
  ASSERT_EQ(1, TYVCAP_GetStandardFrame(samples.data()));
  EXPECT_EQ(7 << 7, samples[3 * 7 + 1]);
  EXPECT_EQ(2 << 7, samples[3 * width * 2 + 2]);
}

TEST_F(Camera, ChannelGettersGiveOneBytePerPixel) {
  ASSERT_EQ(S_OK, Start());
  const int w = testcam::kNativeWidth, h = testcam::kNativeHeight;
  std::vector<BYTE> channel(static_cast<size_t>(w) * h + 16, 0xA5);
  // Pixel (x, y) of a camera frame: blue = frame number, green = x, red = y.
  ASSERT_EQ(1, TYVCAP_GetFrameChannel(channel.data(), 1));
  EXPECT_EQ(0, channel[0]);
  EXPECT_EQ(119, channel[static_cast<size_t>(w) * 119 + 3]);
  EXPECT_EQ(0xA5, channel[static_cast<size_t>(w) * h]);
  ASSERT_EQ(1, TYVCAP_GetFrameChannel(channel.data(), 2));
  EXPECT_EQ(159, channel[159]);
  EXPECT_EQ(37, channel[static_cast<size_t>(w) * 50 + 37]);
  ASSERT_EQ(1, TYVCAP_GetFrameChannel(channel.data(), 3));
  const int number = channel[0];
  for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) ASSERT_EQ(number, channel[i]);
  // Mixed channels of pixel (60, 100), whatever the frame number: within its bounds.
  const size_t at = static_cast<size_t>(w) * 100 + 60;
  ASSERT_EQ(1, TYVCAP_GetFrameChannel(channel.data(), 4));
  EXPECT_GE(channel[at], (2 * 60 + 100) / 4);
  EXPECT_LE(channel[at], (255 + 2 * 60 + 100) / 4);
  ASSERT_EQ(1, TYVCAP_GetFrameChannel(channel.data(), 0));
  EXPECT_GE(channel[at], static_cast<int>(0.299 * 100 + 0.587 * 60));
  EXPECT_LE(channel[at], static_cast<int>(0.299 * 100 + 0.587 * 60 + 0.114 * 255) + 1);

  std::fill(channel.begin(), channel.end(), 0x5A);
  EXPECT_EQ(1, TYVCAP_GetFrameChannel(channel.data(), 9));   // consumed, nothing written
  EXPECT_EQ(0x5A, channel[0]);
  EXPECT_EQ(0, TYVCAP_GetFrameChannel(nullptr, 1));
}

TEST_F(Camera, SizeFromTheSettingsFileWhenTheCameraAcceptsIt) {
  const struct {
    const char* x;
    const char* y;
    int width, height;
  } cases[] = {{"161", "90", testcam::kOddWidth, testcam::kOddHeight},
               {"161 Pixel", "90", testcam::kOddWidth, testcam::kOddHeight},
               {"640", "480", testcam::kNativeWidth, testcam::kNativeHeight}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " x " << c.y);
    WritePrivateProfileStringA(Section().c_str(), "XSize", c.x, IniPath().c_str());
    WritePrivateProfileStringA(Section().c_str(), "YSize", c.y, IniPath().c_str());
    ASSERT_EQ(S_OK, Start());
    int width, height, bits;
    TYVCAP_GetVideoInfo(&width, &height, &bits);
    EXPECT_EQ(c.width, width);
    EXPECT_EQ(c.height, height);
    // Rows arrive padded; the caller gets width x 3 bytes per row and not a byte more.
    const size_t bytes = static_cast<size_t>(width) * height * 3;
    std::vector<BYTE> frame(bytes + 64, 0xA5);
    ASSERT_EQ(1, TYVCAP_GetFrame(frame.data()));
    const BYTE* last = &frame[bytes - 3];
    EXPECT_EQ(width - 1, last[1]);
    EXPECT_EQ(height - 1, last[2]);
    EXPECT_EQ(0xA5, frame[bytes]);
    TYVCAP_CloseCapture();
  }
}

TEST_F(Camera, FormatSetupKeepsTheCurrentSizeInTheSettingsFile) {
  WritePrivateProfileStringA(Section().c_str(), "XSize", "161", IniPath().c_str());
  WritePrivateProfileStringA(Section().c_str(), "YSize", "90", IniPath().c_str());
  ASSERT_EQ(S_OK, Start());
  WritePrivateProfileStringA(Section().c_str(), nullptr, nullptr, IniPath().c_str());
  EXPECT_EQ(S_OK, TYVCAP_SetupVideoformat(g_parent, testcam::kFriendlyName));
  EXPECT_EQ(161u, GetPrivateProfileIntA(Section().c_str(), "XSize", 0, IniPath().c_str()));
  EXPECT_EQ(90u, GetPrivateProfileIntA(Section().c_str(), "YSize", 0, IniPath().c_str()));
  std::vector<BYTE> frame(161 * 90 * 3);
  EXPECT_EQ(1, TYVCAP_GetFrame(frame.data())) << "the live picture runs again";
  // The camera has no crossbar and no property pages of its own.
  EXPECT_EQ(0, TYVCAP_IsCrossbar());
  EXPECT_TRUE(FAILED(TYVCAP_SetupCrossbar(g_parent, testcam::kFriendlyName)));
  EXPECT_TRUE(FAILED(TYVCAP_SetupVideoquali(g_parent, testcam::kFriendlyName)));
  EXPECT_EQ(1, TYVCAP_GetFrame(frame.data())) << "the live picture keeps running";
}

TEST_F(Camera, RecordingWritesEveryGrabbedFrameInOrder) {
  ASSERT_EQ(S_OK, Start());
  const std::wstring file = folder_ + L"jupiter.avi";
  ASSERT_EQ(S_OK, TYVCAP_CaptureVideo(0, file.c_str()));
  // The capture pin's count may trail the grabber's callbacks by a frame under load.
  int captured = 0, dropped, callbacks, fresh;
  DWORD elapsed;
  for (const DWORD t0 = GetTickCount(); captured < 12 && GetTickCount() - t0 < 5000; Sleep(10))
    TYVCAP_GetCaptureState(&captured, &dropped, &elapsed, &callbacks, &fresh);
  EXPECT_GE(captured, 12);
  EXPECT_EQ(0, dropped);
  EXPECT_GT(elapsed, 0u);
  std::vector<BYTE> frame(testcam::kNativeWidth * testcam::kNativeHeight * 3);
  ASSERT_EQ(1, TYVCAP_GetFrame(frame.data()));
  const int grabbed = frame[0];
  ASSERT_EQ(S_OK, TYVCAP_StopCapture());
  // The camera counts what its capture pin delivered, which only the recording uses.
  TYVCAP_GetCaptureState(&captured, &dropped, &elapsed, &callbacks, &fresh);
  ASSERT_EQ(1, TYVCAP_GetFrame(frame.data())) << "the live picture is back";

  const auto video = DecodeAll(file);
  EXPECT_EQ(testcam::kNativeWidth, video.width);
  EXPECT_EQ(testcam::kNativeHeight, video.height);
  const auto numbers = FrameNumbers(video);
  ASSERT_GE(numbers.size(), 12u);
  EXPECT_EQ(static_cast<size_t>(captured), numbers.size()) << "every delivered frame is in the file";
  ExpectConsecutive(numbers);
  EXPECT_NE(numbers.end(), std::find(numbers.begin(), numbers.end(), grabbed))
      << "the getter's frame is one of the file's";
}

TEST_F(Camera, WithoutFrameCountsOfTheCameraCapturedFramesFollowTheClock) {
  testcam::CountFrames(false);
  ASSERT_EQ(S_OK, Start());
  ASSERT_EQ(S_OK, TYVCAP_CaptureVideo(0, (folder_ + L"uhr.avi").c_str()));
  WaitForCallbacks(5);
  int captured, dropped, callbacks, fresh;
  DWORD elapsed;
  TYVCAP_GetCaptureState(&captured, &dropped, &elapsed, &callbacks, &fresh);
  EXPECT_EQ(0, dropped);
  EXPECT_EQ(static_cast<int>(elapsed * 50 / 1000.0 + 0.5), captured) << elapsed << " ms at 50 frames per second";
  EXPECT_EQ(S_OK, TYVCAP_StopCapture());
  testcam::CountFrames(true);
}

TEST_F(Camera, FileChangeContinuesTheRecordingInNumberedParts) {
  // The camera's frames follow its clock: one it takes during the change
  // and no file keeps is a missing number.
  struct ClockOff {
    ~ClockOff() { testcam::LiveClock(false); }
  } clockOff;
  testcam::LiveClock(true);
  ASSERT_EQ(S_OK, Start());
  const std::wstring base = folder_ + L"mond";
  ASSERT_EQ(S_OK, TYVCAP_CaptureVideo(0, (base + L".avi").c_str()));
  int before = WaitForCallbacks(5);
  // The capture dialog watches the size of the file being written this way.
  HANDLE watched = CreateFileW((base + L".avi").c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, watched) << "error " << GetLastError();
  LARGE_INTEGER size = {};
  EXPECT_TRUE(GetFileSizeEx(watched, &size));
  EXPECT_GT(size.QuadPart, 0);
  CloseHandle(watched);
  for (int part = 1; part <= 2; ++part) {
    wchar_t name[MAX_PATH];
    swprintf(name, MAX_PATH, L"%ls_%03d.avi", base.c_str(), part);
    ASSERT_EQ(S_OK, TYVCAP_RenameCapVideo(name));
    const int after = WaitForCallbacks(5);
    EXPECT_GT(after, before) << "the callback count runs on across files";
    before = after;
  }
  ASSERT_EQ(S_OK, TYVCAP_StopCapture());

  int last = -1;
  for (const std::wstring& part : {base + L".avi", base + L"_001.avi", base + L"_002.avi"}) {
    SCOPED_TRACE(Narrow(part));
    const auto numbers = FrameNumbers(DecodeAll(part));
    ASSERT_GE(numbers.size(), 3u);
    ExpectConsecutive(numbers);
    if (last >= 0) {
      EXPECT_EQ((last + 1) & 255, numbers.front()) << "no frame lost at the change";
    }
    last = numbers.back();
  }
}

TEST_F(Camera, ClosingDuringARecordingLeavesACompleteFile) {
  ASSERT_EQ(S_OK, Start());
  const std::wstring file = folder_ + L"abbruch.avi";
  ASSERT_EQ(S_OK, TYVCAP_CaptureVideo(0, file.c_str()));
  WaitForCallbacks(6);
  TYVCAP_CloseCapture();
  const auto numbers = FrameNumbers(DecodeAll(file));
  EXPECT_GE(numbers.size(), 6u);
  ExpectConsecutive(numbers);
}

// The folder the killed recordings and their counts stay in for
// check_killed_recording.py.
std::string KilledFolder() {
  char cwd[MAX_PATH];
  if (GetCurrentDirectoryA(sizeof cwd, cwd) == 0) return {};
  const std::string out = std::string(cwd) + "\\killed_recording";
  CreateDirectoryA(out.c_str(), nullptr);
  return out;
}

// This program recording into `file` in a process of its own (the test
// below), the camera in the format of that name (null: its own) and as fast
// as the file takes its frames with `burst`. Whatever an earlier run left
// under the name goes first.
HANDLE StartRecorder(const std::string& file, const char* format, bool burst) {
  DeleteFileA(file.c_str());
  DeleteFileA((file.substr(0, file.size() - 4) + ".txt").c_str());
  SetEnvironmentVariableA("TYVORN_CRASH_RECORDING", file.c_str());
  SetEnvironmentVariableA("TYVORN_CRASH_BURST", burst ? "1" : nullptr);
  SetEnvironmentVariableA("TYVORN_CRASH_FORMAT", format);
  const HANDLE recorder = avifixture::StartThisTest(L"Camera.DISABLED_RecordsUntilEnded");
  SetEnvironmentVariableA("TYVORN_CRASH_BURST", nullptr);
  SetEnvironmentVariableA("TYVORN_CRASH_FORMAT", nullptr);
  return recorder;
}

// Ends the recorder as a crash would; false when it had ended before.
bool Kill(HANDLE recorder) {
  TerminateProcess(recorder, 9);
  WaitForSingleObject(recorder, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(recorder, &code);
  CloseHandle(recorder);
  return code == 9;
}

// The frames the library's reader of the file's layout finds in it now,
// while it is written (the platform's parser of compressed frames does not
// open a file another process writes).
int FramesNow(const std::wstring& file) {
  const HANDLE f = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 0;
  LARGE_INTEGER size = {};
  GetFileSizeEx(f, &size);
  const tyvcap::AviFrameChunks chunks =
      tyvcap::ReadAviFrameChunks(static_cast<uint64_t>(size.QuadPart), [f](uint64_t at, void* data, size_t n) {
        LARGE_INTEGER where;
        where.QuadPart = static_cast<LONGLONG>(at);
        DWORD got = 0;
        return SetFilePointerEx(f, where, nullptr, FILE_BEGIN) &&
               ReadFile(f, data, static_cast<DWORD>(n), &got, nullptr) && got == n;
      });
  CloseHandle(f);
  return static_cast<int>(chunks.sizes.size());
}

// The frames the program read in a killed recording, beside it for ffprobe's count.
void KeepCount(const std::string& file, size_t frames) {
  FILE* count = std::fopen((file.substr(0, file.size() - 4) + ".txt").c_str(), "w");
  ASSERT_NE(nullptr, count);
  std::fprintf(count, "%zu\n", frames);
  std::fclose(count);
}

// Run by the test below in a process of its own, which it ends in the
// middle of the recording as a crash would.
TEST_F(Camera, DISABLED_RecordsUntilEnded) {
  const char* name = std::getenv("TYVORN_CRASH_RECORDING");
  ASSERT_NE(nullptr, name);
  testcam::Burst(std::getenv("TYVORN_CRASH_BURST") != nullptr);
  if (const char* format = std::getenv("TYVORN_CRASH_FORMAT")) testcam::SetFormat(FormatNamed(format));
  ASSERT_EQ(S_OK, Start());
  const std::string narrow = name;
  ASSERT_EQ(S_OK, TYVCAP_CaptureVideo(0, std::wstring(narrow.begin(), narrow.end()).c_str()));
  for (;;) Sleep(100);
}

// A recording whose program was killed mid-way: the multiplexer never wrote
// its header or its last index, its first standard indexes stand where it
// kept room for them ahead of and among the frames, and the file ends in the
// room kept ahead of the frames. Killed past its second index (every 4,000
// frames; the camera delivers as fast as the file takes them), every whole
// frame is read back, in order; the file and the count stay for ffmpeg to
// count afterwards (check_killed_recording.py).
//
// With TYVORN_CRASH_AFTER_S set, the camera runs at its own pace and the
// recording is killed after that many seconds (a soak: 240 for a recording
// killed in its fourth minute).
TEST_F(Camera, ARecordingCutByACrashOpensWithEveryWholeFrame) {
  constexpr int kPastTwoIndexes = 9000;
  const char* soak = std::getenv("TYVORN_CRASH_AFTER_S");
  const DWORD soakMs = soak ? DWORD(std::atof(soak) * 1000) : 0;
  const std::string file = KilledFolder() + "\\killed.avi";
  const std::wstring wide(file.begin(), file.end());
  const HANDLE recorder = StartRecorder(file, nullptr, soakMs == 0);
  ASSERT_NE(nullptr, recorder);
  // Ended once the file holds that many frames, while the camera delivers more.
  int frames = 0;
  const DWORD t0 = GetTickCount();
  if (soakMs) {
    while (GetTickCount() - t0 < soakMs && WaitForSingleObject(recorder, 1000) != WAIT_OBJECT_0) {
    }
    frames = kPastTwoIndexes;
  }
  for (; frames < kPastTwoIndexes && GetTickCount() - t0 < 100000; Sleep(50)) {
    if (WaitForSingleObject(recorder, 0) == WAIT_OBJECT_0) break;
    frames = FramesNow(wide);
  }
  ASSERT_TRUE(Kill(recorder)) << "the recorder ended before it was killed";
  ASSERT_GE(frames, kPastTwoIndexes);

  int listed = 0;
  const auto numbers = FrameNumbersOf(wide, 1, &listed);
  EXPECT_EQ(listed, int(numbers.size())) << "every frame the file lists is the camera's";
  ASSERT_GE(numbers.size(), size_t(kPastTwoIndexes));
  ExpectConsecutive(numbers);
  KeepCount(file, numbers.size());
}

// A recording killed after a few seconds at the camera's own pace: the
// header counts the frames the file holds, never more and at most a
// second's (50) fewer: the main header as read here, the stream header as
// ffprobe gives it (check_killed_recording.py).
TEST_F(Camera, ARecordingKilledAfterSecondsCountsItsFramesInItsHeader) {
  const std::string file = KilledFolder() + "\\paced.avi";
  const std::wstring wide(file.begin(), file.end());
  const HANDLE recorder = StartRecorder(file, nullptr, false);
  ASSERT_NE(nullptr, recorder);
  for (const DWORD t0 = GetTickCount(); FramesNow(wide) < 150 && GetTickCount() - t0 < 30000; Sleep(50)) {
  }
  ASSERT_TRUE(Kill(recorder)) << "the recorder ended before it was killed";
  int listed = 0;
  const auto numbers = FrameNumbersOf(wide, 1, &listed);
  EXPECT_EQ(listed, int(numbers.size()));
  ASSERT_GE(numbers.size(), 150u);
  ExpectConsecutive(numbers);
  const uint32_t counted = MainHeaderFrames(wide);
  EXPECT_LE(counted, numbers.size()) << "a frame counted that the file lacks";
  EXPECT_GE(counted + 50, numbers.size()) << "the count lags more than a second";
  std::printf("killed with %zu frames, the main header counting %u\n", numbers.size(), counted);
  KeepCount(file, numbers.size());
}

// The camera in every other format (YUY2, JPEG pictures of changing size,
// no frame duration stated, a VIDEOINFOHEADER2), killed mid-way: the
// program's reader opens the file with every whole frame, each the
// camera's picture, in order; the header counts them; ffprobe and ffmpeg
// read the same (check_killed_recording.py).
TEST_F(Camera, RecordingsOfEveryFormatKilledMidWayOpenWithEveryWholeFrame) {
  for (const NamedFormat& f : OtherFormats()) {
    SCOPED_TRACE(f.name);
    const std::string file = KilledFolder() + "\\" + f.name + ".avi";
    const std::wstring wide(file.begin(), file.end());
    const HANDLE recorder = StartRecorder(file, f.name, false);
    ASSERT_NE(nullptr, recorder);
    for (const DWORD t0 = GetTickCount(); FramesNow(wide) < 40 && GetTickCount() - t0 < 30000; Sleep(50)) {
    }
    ASSERT_TRUE(Kill(recorder)) << "the recorder ended before it was killed";
    int listed = 0;
    const auto numbers = FrameNumbersInFormat(wide, f.format, &listed);
    EXPECT_EQ(listed, int(numbers.size()));
    ASSERT_GE(numbers.size(), 40u);
    ExpectConsecutiveInFormat(numbers, f.format);
    const uint32_t counted = MainHeaderFrames(wide);
    EXPECT_LE(counted, numbers.size());
    EXPECT_GE(counted + 50, numbers.size());
    KeepCount(file, numbers.size());
  }
}

// A camera in any format is listed, records, its file safe from a crash all
// along, and stops with success: the completed file opens with every
// frame. (A camera that states no frame duration brought the program down
// as the platform's multiplexer completed the file; one that states a
// VIDEOINFOHEADER2, or delivers frames nothing of the platform converts to
// RGB24, could not start.) Frames that are no RGB24 are recorded as they
// come; the getters, which hand out RGB24, say at once they have none.
TEST_F(Camera, EveryFormatRecordsSafeFromACrashAndCompletes) {
  struct Reset {
    ~Reset() { testcam::SetFormat(testcam::Format{}); }
  } reset;
  std::vector<BYTE> frame(testcam::kNativeWidth * testcam::kNativeHeight * 3);
  for (const NamedFormat& f : OtherFormats()) {
    SCOPED_TRACE(f.name);
    testcam::SetFormat(f.format);
    wchar_t** table = nullptr;
    ASSERT_EQ(1, TYVCAP_AllocWcharArray(&table, 20, 84));
    EXPECT_EQ(1, TYVCAP_EnumCaptureDevices(table));
    TYVCAP_FreeWcharArray(table);
    ASSERT_EQ(S_OK, Start());
    const int pictures = f.format.frames == testcam::Frames::kRgb24 ? 1 : 0;
    const DWORD t0 = GetTickCount();
    EXPECT_EQ(pictures, TYVCAP_GetFrame(frame.data()));
    EXPECT_LT(GetTickCount() - t0, 3000u) << "the getter answers without waiting for its time-out";
    const std::wstring file = folder_ + std::wstring(f.name, f.name + std::strlen(f.name)) + L".avi";
    ASSERT_EQ(S_OK, TYVCAP_CaptureVideo(0, file.c_str()));
    EXPECT_GE(WaitForCallbacks(20), 20);
    EXPECT_EQ(pictures, TYVCAP_GetFrame(frame.data()));
    EXPECT_EQ(1, TYVCAP_IsRecordingCrashSafe());
    EXPECT_EQ(S_OK, TYVCAP_StopCapture());
    TYVCAP_CloseCapture();
    int listed = 0;
    const auto numbers = FrameNumbersInFormat(file, f.format, &listed);
    EXPECT_EQ(listed, int(numbers.size()));
    EXPECT_GE(numbers.size(), 20u);
    ExpectConsecutiveInFormat(numbers, f.format);
  }
}

// A format whose bitmap header the file's own header cannot carry (a
// driver that states its header's size as 0): the recording goes on as
// the multiplexer writes it, says once that it is not safe from a crash,
// and completes with every frame.
TEST_F(Camera, AFormatTheHeaderCannotCarryRecordsAndSaysItIsNotSafe) {
  struct Reset {
    ~Reset() { testcam::SetFormat(testcam::Format{}); }
  } reset;
  testcam::Format f;
  f.headerBytes = 0;
  testcam::SetFormat(f);
  ASSERT_EQ(S_OK, Start());
  const std::wstring file = folder_ + L"ohnekopf.avi";
  ASSERT_EQ(S_OK, TYVCAP_CaptureVideo(0, file.c_str()));
  WaitForCallbacks(10);
  EXPECT_EQ(0, TYVCAP_IsRecordingCrashSafe());
  EXPECT_EQ(S_OK, TYVCAP_StopCapture());
  EXPECT_EQ(0, TYVCAP_IsRecordingCrashSafe()) << "said for the recording until the next";
  TYVCAP_CloseCapture();
  testcam::SetFormat(testcam::Format{});
  ASSERT_EQ(S_OK, Start());
  ASSERT_EQ(S_OK, TYVCAP_CaptureVideo(0, (folder_ + L"mitkopf.avi").c_str()));
  EXPECT_EQ(1, TYVCAP_IsRecordingCrashSafe());
  EXPECT_EQ(S_OK, TYVCAP_StopCapture());
  const auto numbers = FrameNumbers(DecodeAll(file));
  EXPECT_GE(numbers.size(), 10u);
  ExpectConsecutive(numbers);
}

// A camera that delivers a frame only every so often while its format
// states 50 a second (a long exposure), and whose first frame takes longer
// still, records on past the watch's patience and is stopped with success:
// its file stands still between frames, but no frame it delivered is
// missing there. The pauses are scaled down with the patience: 7 s a frame
// and 10 s for the first against 5 s.
TEST_F(Camera, ASlowCameraRecordsOnAndIsStoppedWithSuccess) {
  constexpr DWORD kPatienceMs = 500;
  struct Reset {
    ~Reset() {
      testcam::SetFormat(testcam::Format{});
      TYVCAP_SetStallPatience(0);
    }
  } reset;
  TYVCAP_SetStallPatience(kPatienceMs);
  testcam::Format slow;
  slow.paceMs = kPatienceMs * 7 / 5;
  slow.firstFrameMs = kPatienceMs * 10 / 5 - slow.paceMs;
  testcam::SetFormat(slow);
  ASSERT_EQ(S_OK, Start());
  const std::wstring file = folder_ + L"langsam.avi";
  ASSERT_EQ(S_OK, TYVCAP_CaptureVideo(0, file.c_str()));
  int captured = 0, dropped = 0, callbacks = 0, fresh = 0;
  DWORD elapsed = 0;
  // Polled as the capture dialog polls it.
  for (const DWORD t0 = GetTickCount(); callbacks < 4 && GetTickCount() - t0 < 20000; Sleep(40)) {
    TYVCAP_GetCaptureState(&captured, &dropped, &elapsed, &callbacks, &fresh);
    ASSERT_NE(TYVCAP_RECORDING_ENDED_EARLY, dropped)
        << "taken for stalled after " << callbacks << " frames, " << elapsed << " ms";
  }
  ASSERT_GE(callbacks, 4);
  ASSERT_EQ(S_OK, TYVCAP_StopCapture());
  const auto numbers = FrameNumbers(DecodeAll(file));
  EXPECT_GE(numbers.size(), 4u);
  ExpectConsecutive(numbers);
}

// Wine's multiplexer keeps its positions in 32 bits. A recording
// driven towards 2 GB (large frames as fast as the file takes them) stops
// writing before the multiplexer's limit and says so; the file completes
// with every frame before, none made up, and is what it says.
TEST_F(Camera, ARecordingAtTheMultiplexersLimitEndsWithEveryFrameBefore) {
  struct BurstOff {
    ~BurstOff() { testcam::Burst(false); }
  } burstOff;
  ASSERT_TRUE(WritePrivateProfileStringA(Section().c_str(), "XSize", std::to_string(testcam::kLargeWidth).c_str(),
                                         IniPath().c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA(Section().c_str(), "YSize", std::to_string(testcam::kLargeHeight).c_str(),
                                         IniPath().c_str()));
  ASSERT_EQ(S_OK, Start());
  int width = 0, height = 0, bits = 0;
  TYVCAP_GetVideoInfo(&width, &height, &bits);
  ASSERT_EQ(testcam::kLargeWidth, width);
  const std::wstring file = folder_ + L"gross.avi";
  testcam::Burst(true);
  ASSERT_EQ(S_OK, TYVCAP_CaptureVideo(0, file.c_str()));
  int captured = 0, dropped = 0, callbacks = 0, fresh = 0;
  DWORD elapsed = 0;
  for (const DWORD t0 = GetTickCount(); GetTickCount() - t0 < 100000; Sleep(40)) {
    TYVCAP_GetCaptureState(&captured, &dropped, &elapsed, &callbacks, &fresh);
    if (dropped == TYVCAP_RECORDING_ENDED_EARLY) break;
  }
  ASSERT_EQ(TYVCAP_RECORDING_ENDED_EARLY, dropped) << "the recording ran on past the limit";
  testcam::Burst(false);
  EXPECT_EQ(TYVCAP_E_FILE_LIMIT, TYVCAP_StopCapture());
  TYVCAP_GetCaptureState(&captured, &dropped, &elapsed, &callbacks, &fresh);
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data));
  const uint64_t size = uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
  EXPECT_LT(size, uint64_t{1} << 31);
  EXPECT_GT(size, uint64_t{2000} << 20) << "the file took what it could";
  int listed = 0;
  const auto numbers = FrameNumbersOf(file, 97, &listed);
  EXPECT_EQ(listed, int(numbers.size()));
  EXPECT_EQ(callbacks, listed) << "the count said is the count in the file";
  ExpectConsecutive(numbers);
  DeleteFileW(file.c_str());
}

// A recording killed the moment its file appears: the file already starts
// as an AVI, read as one cut short (or with the frames it got to), never
// as room of zeros without a header.
TEST_F(Camera, ARecordingKilledAsItsFileAppearsIsAnAviCutShort) {
  const std::wstring wide = folder_ + L"sofort.avi";
  const std::string file = Narrow(wide);
  ASSERT_TRUE(SetEnvironmentVariableA("TYVORN_CRASH_RECORDING", file.c_str()));
  const HANDLE recorder = avifixture::StartThisTest(L"Camera.DISABLED_RecordsUntilEnded");
  ASSERT_NE(nullptr, recorder);
  for (const DWORD t0 = GetTickCount(); GetTickCount() - t0 < 60000;) {
    if (GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) break;
    if (WaitForSingleObject(recorder, 1) == WAIT_OBJECT_0) break;
  }
  TerminateProcess(recorder, 9);
  WaitForSingleObject(recorder, INFINITE);
  CloseHandle(recorder);
  FILE* f = _wfopen(wide.c_str(), L"rb");
  ASSERT_NE(nullptr, f) << "the file appeared";
  unsigned char head[12] = {};
  const size_t got = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  // Killed between making the file and its first write: nothing to read.
  if (got == 0) return;
  ASSERT_EQ(sizeof head, got);
  EXPECT_EQ(0, std::memcmp(head, "RIFF", 4));
  EXPECT_EQ(0, std::memcmp(head + 8, "AVI ", 4));
  int frames = 0, width = 0, height = 0, bits = 0;
  const HRESULT hr = TYVCAP_InitAVIDecoder2(wide.c_str(), &frames, &width, &height, &bits);
  TYVCAP_ExitAVIDecoder2();
  EXPECT_TRUE(hr == VFW_E_FILE_TOO_SHORT || (hr == S_OK && frames > 0)) << std::hex << hr;
}

// A camera thread that dawdles between filling a frame and handing it on
// still has a frame in flight when the recording ends; it must never reach
// the multiplexer after that finished its file.
TEST_F(Camera, EndingARecordingWithAFrameInFlightLeavesCompleteFiles) {
  struct StallOff {
    ~StallOff() { testcam::StallDelivery(0); }
  } stallOff;
  enum End { kStop, kClose, kChangeThenStop };
  std::vector<std::wstring> files;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    testcam::StallDelivery(6 + round % 5);
    ASSERT_EQ(S_OK, Start());
    wchar_t name[MAX_PATH];
    swprintf(name, MAX_PATH, L"%lsflug%02d.avi", folder_.c_str(), round);
    files.push_back(name);
    ASSERT_EQ(S_OK, TYVCAP_CaptureVideo(0, name));
    WaitForCallbacks(2 + round % 3);
    Sleep(round * 3 % 17);   // ends at every phase of the camera's frame
    switch (round % 3) {
      case kStop:
        ASSERT_EQ(S_OK, TYVCAP_StopCapture());
        break;
      case kClose:
        TYVCAP_CloseCapture();
        break;
      case kChangeThenStop:
        swprintf(name, MAX_PATH, L"%lsflug%02d_001.avi", folder_.c_str(), round);
        files.push_back(name);
        ASSERT_EQ(S_OK, TYVCAP_RenameCapVideo(name));
        WaitForCallbacks(2);
        Sleep(round % 7);
        ASSERT_EQ(S_OK, TYVCAP_StopCapture());
        break;
    }
    TYVCAP_CloseCapture();
  }
  for (const std::wstring& file : files) {
    SCOPED_TRACE(Narrow(file));
    const auto numbers = FrameNumbers(DecodeAll(file));
    EXPECT_GE(numbers.size(), 1u);
    ExpectConsecutive(numbers);
  }
}

// A recording into a folder that does not exist fails before the graph runs;
// closing afterwards must not hang.
TEST_F(Camera, AFileThatCannotBeMadeIsAFailureAndClosingStillWorks) {
  const std::wstring missing = folder_ + L"fehlt\\saturn.avi";
  std::vector<BYTE> frame(testcam::kNativeWidth * testcam::kNativeHeight * 3);
  ASSERT_EQ(S_OK, Start());
  EXPECT_TRUE(FAILED(TYVCAP_CaptureVideo(0, missing.c_str())));
  EXPECT_EQ(0, TYVCAP_GetFrame(frame.data())) << "the session is closed";
  TYVCAP_CloseCapture();
}

// A file change into nowhere fails; the recording is over with its first
// part complete, and the session is left as it says it is.
TEST_F(Camera, AFailedFileChangeEndsTheRecordingAndTheLivePictureRunsOn) {
  const std::wstring missing = folder_ + L"fehlt\\saturn_001.avi";
  std::vector<BYTE> frame(testcam::kNativeWidth * testcam::kNativeHeight * 3);
  ASSERT_EQ(S_OK, Start());
  const std::wstring file = folder_ + L"saturn.avi";
  ASSERT_EQ(S_OK, TYVCAP_CaptureVideo(0, file.c_str()));
  WaitForCallbacks(4);
  EXPECT_TRUE(FAILED(TYVCAP_RenameCapVideo(missing.c_str())));
  const DWORD t0 = GetTickCount();
  EXPECT_EQ(1, TYVCAP_GetFrame(frame.data())) << "the live picture runs again";
  EXPECT_LT(GetTickCount() - t0, 3000u) << "the getter answers without waiting for its time-out";
  EXPECT_EQ(VFW_E_WRONG_STATE, TYVCAP_RenameCapVideo(missing.c_str())) << "no recording to continue";
  EXPECT_EQ(S_OK, TYVCAP_StopCapture());

  // A new recording starts as after any other.
  const std::wstring next = folder_ + L"saturn2.avi";
  ASSERT_EQ(S_OK, TYVCAP_CaptureVideo(0, next.c_str()));
  WaitForCallbacks(3);
  EXPECT_EQ(S_OK, TYVCAP_StopCapture());
  TYVCAP_CloseCapture();
  for (const std::wstring& f : {file, next}) {
    SCOPED_TRACE(Narrow(f));
    const auto numbers = FrameNumbers(DecodeAll(f));
    EXPECT_GE(numbers.size(), 3u);
    ExpectConsecutive(numbers);
  }
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(missing.c_str()));
}

TEST_F(Camera, StampIsBurntIntoRecordedFramesAndClippedToTheirWidth) {
  TYVCAP_SetTimemarker(1);
  TYVCAP_SetPositionmarker(-7.1, 50.8, 67, 1);
  ASSERT_EQ(S_OK, Start());
  const std::wstring file = folder_ + L"stempel.avi";
  ASSERT_EQ(S_OK, TYVCAP_CaptureVideo(0, file.c_str()));
  WaitForCallbacks(3);
  ASSERT_EQ(S_OK, TYVCAP_StopCapture());
  TYVCAP_SetTimemarker(0);
  const auto video = DecodeAll(file);
  ASSERT_FALSE(video.frames.empty());
  const auto& f = video.frames[0];
  std::vector<uint8_t> strip(tyvcap::kGlyphStripBytes);
  tyvcap::FillGlyphStrip(strip.data());
  // The year's thousands: glyph 2 at column 64, ORed over the picture.
  const int number = f[0];
  for (int r = tyvcap::kStampFirstRow; r <= tyvcap::kStampLastRow; ++r)
    for (int c = 0; c < 8; ++c) {
      const BYTE* p = &f[(static_cast<size_t>(r) * video.width + 64 + c) * 3];
      const BYTE glyph = strip[r * tyvcap::kGlyphStripStride + (2 * 8 + c) * 3];
      ASSERT_EQ(glyph | number, p[0]) << "row " << r << ", column " << c;
      ASSERT_EQ(glyph | ((64 + c) & 255), p[1]);
      ASSERT_EQ(glyph | r, p[2]);
    }
  // Above the stamp rows the picture is untouched.
  const BYTE* above = &f[(static_cast<size_t>(20) * video.width + 64) * 3];
  EXPECT_EQ(64, above[1]);
  EXPECT_EQ(20, above[2]);
}

TEST_F(Camera, StampIsDrawnOnlyWhenTheTimeSwitchIsExactlyOne) {
  const struct {
    int time, position;
  } cases[] = {{0, 1}, {2, 1}, {-1, 0}};
  ASSERT_EQ(S_OK, Start());
  const int w = testcam::kNativeWidth, h = testcam::kNativeHeight;
  std::vector<BYTE> frame(static_cast<size_t>(w) * h * 3);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "time " << c.time << ", position " << c.position);
    TYVCAP_SetTimemarker(c.time);
    TYVCAP_SetPositionmarker(-7.1, 50.8, 67, c.position);
    ASSERT_EQ(1, TYVCAP_GetFrame(frame.data()));   // may still be an older frame
    ASSERT_EQ(1, TYVCAP_GetFrame(frame.data()));
    const auto numbers = FrameNumbers(avifixture::Video{w, h, {frame}});
    EXPECT_EQ(1u, numbers.size()) << "the picture is untouched";
  }
  TYVCAP_SetPositionmarker(0, 0, 0, 0);
}

TEST_F(Camera, MinimisingPausesTheLivePictureButNeverARecording) {
  ASSERT_EQ(S_OK, Start());
  HWND display = TYVCAP_GetDisplayWnd();
  std::vector<BYTE> frame(testcam::kNativeWidth * testcam::kNativeHeight * 3);
  ShowWindow(display, SW_MINIMIZE);
  EXPECT_EQ(0, TYVCAP_GetFrame(frame.data())) << "no live picture while minimised";
  ShowWindow(display, SW_RESTORE);
  EXPECT_EQ(1, TYVCAP_GetFrame(frame.data()));

  ASSERT_EQ(S_OK, TYVCAP_CaptureVideo(0, (folder_ + L"minimiert.avi").c_str()));
  ShowWindow(display, SW_MINIMIZE);
  const int before = Callbacks();
  EXPECT_GE(WaitForCallbacks(5), before + 5);
  EXPECT_EQ(1, TYVCAP_GetFrame(frame.data()));
  ShowWindow(display, SW_RESTORE);
  EXPECT_EQ(S_OK, TYVCAP_StopCapture());
}

TEST_F(Camera, EverythingAnswersAtOnceWithoutARunningGraph) {
  std::vector<BYTE> frame(testcam::kNativeWidth * testcam::kNativeHeight * 3);
  EXPECT_EQ(0, TYVCAP_GetFrame(frame.data()));
  EXPECT_EQ(0, TYVCAP_GetFrameChannel(frame.data(), 0));
  BYTE* pointer = reinterpret_cast<BYTE*>(1);
  int length = 1;
  EXPECT_EQ(0, TYVCAP_GetFramePointer(&pointer, &length));
  EXPECT_EQ(nullptr, pointer);
  EXPECT_EQ(0, length);
  const HRESULT noDevice = static_cast<HRESULT>(0x80000001);
  EXPECT_EQ(noDevice, TYVCAP_StopCapture());
  EXPECT_EQ(noDevice, TYVCAP_CaptureVideo(0, L"x.avi"));
  EXPECT_EQ(noDevice, TYVCAP_SetupVideoformat(g_parent, L"x"));
  EXPECT_EQ(noDevice, TYVCAP_SetupVideoquali(g_parent, L"x"));
  EXPECT_EQ(noDevice, TYVCAP_SetupCrossbar(g_parent, L"x"));
  EXPECT_EQ(0, TYVCAP_IsCrossbar());
  EXPECT_EQ(VFW_E_WRONG_STATE, TYVCAP_RenameCapVideo(L"x.avi"));
}

// Answers the library's message box from another thread and keeps its text.
struct MessageBoxAnswer {
  DWORD thread;
  std::string text;
  HANDLE worker = nullptr;
  volatile bool stop = false;

  static BOOL CALLBACK Find(HWND hwnd, LPARAM self) {
    char cls[16];
    GetClassNameA(hwnd, cls, sizeof cls);
    if (strcmp(cls, "#32770") != 0) return TRUE;
    auto* me = reinterpret_cast<MessageBoxAnswer*>(self);
    char text[512] = {};
    // The box may be there before its text is.
    if (GetDlgItemTextA(hwnd, 0xFFFF, text, sizeof text) == 0) return TRUE;
    me->text = text;
    PostMessageA(hwnd, WM_COMMAND, IDOK, 0);
    return FALSE;
  }
  static DWORD WINAPI Watch(void* self) {
    auto* me = static_cast<MessageBoxAnswer*>(self);
    while (!me->stop && me->text.empty()) {
      EnumThreadWindows(me->thread, Find, reinterpret_cast<LPARAM>(me));
      Sleep(20);
    }
    return 0;
  }
  MessageBoxAnswer() : thread(GetCurrentThreadId()) { worker = CreateThread(nullptr, 0, Watch, this, 0, nullptr); }
  ~MessageBoxAnswer() {
    stop = true;
    WaitForSingleObject(worker, INFINITE);
    CloseHandle(worker);
  }
};

TEST_F(Camera, WithoutAnyDeviceTheListIsEmptyAndOpeningSaysSo) {
  testcam::Unregister();
  wchar_t** table = nullptr;
  ASSERT_EQ(1, TYVCAP_AllocWcharArray(&table, 20, 84));
  EXPECT_EQ(0, TYVCAP_EnumCaptureDevices(table));
  EXPECT_EQ(0, table[0][0]);
  TYVCAP_FreeWcharArray(table);
  {
    MessageBoxAnswer answer;
    EXPECT_EQ(static_cast<HRESULT>(0x80000001), Start());
    answer.stop = true;
    EXPECT_NE(std::string::npos, answer.text.find("No video capture device was detected."));
  }
  ASSERT_TRUE(testcam::Register());
}

}  // namespace

