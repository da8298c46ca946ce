// The test camera: a push source filter of ours, registered in the video
// input category of the test prefix while a test needs a capture device.
// Its frames carry their number: pixel (x, y) of frame n, y counted from the
// bottom row, is blue n & 255, green x & 255, red y & 255. As JPEG pictures
// (MJPG) the same but for blue, which counts the frames modulo 64 in steps
// of 4 (JpegBlue), of a size that changes from frame to frame; as YUY2 a
// grey picture whose luma counts the frames modulo 55 in steps of 4
// (YuyvLuma), the colour neutral.
#pragma once

#include <windows.h>

namespace testcam {

constexpr wchar_t kFriendlyName[] = L"tyvorn Prüfkamera";
constexpr int kNativeWidth = 160;
constexpr int kNativeHeight = 120;
// The camera also delivers this size, whose rows need padding.
constexpr int kOddWidth = 161;
constexpr int kOddHeight = 90;
// And a large one, 9 MB a frame, which fills 2 GB in a few hundred frames.
constexpr int kLargeWidth = 2048;
constexpr int kLargeHeight = 1536;
constexpr LONGLONG kFrameDuration = 200000;   // 50 frames per second

inline BYTE Blue(int frame) { return static_cast<BYTE>(frame & 255); }
constexpr int kJpegFrames = 64;
inline BYTE JpegBlue(int frame) { return static_cast<BYTE>(4 * (frame % kJpegFrames)); }
constexpr int kLumaFrames = 55;
inline BYTE YuyvLuma(int frame) { return static_cast<BYTE>(16 + 4 * (frame % kLumaFrames)); }

// What the camera delivers and what its format states.
enum class Frames { kRgb24, kYuy2, kMjpg };
struct Format {
  Frames frames = Frames::kRgb24;
  LONGLONG frameDuration = kFrameDuration;   // as stated; 0 states none
  bool videoInfo2 = false;                   // a VIDEOINFOHEADER2 instead of a VIDEOINFOHEADER
  int paceMs = 20;                           // between two frames, whatever the format states
  int firstFrameMs = 0;                      // before the first frame of a run, besides the pace
  DWORD headerBytes = 40;                    // the bitmap header's size as stated (a driver may state less)
};

// Registers (or removes) the camera through the fixture DLL next to the test.
bool Register();
void Unregister();
// Whether the camera offers its frame counts (on by default).
void CountFrames(bool on);
// Lets the camera's thread wait this long between filling a capture frame
// and delivering it (0: no wait), as a loaded machine does.
void StallDelivery(int ms);
// Numbers the frames by the camera's clock from its first run on (off by
// default): a recording that stops the camera for a moment misses numbers.
void LiveClock(bool on);
// Delivers frames as fast as the graph takes them rather than 50 a second
// (time stamps still 20 ms apart): a long recording in a few seconds.
void Burst(bool on);
// Keeps the capture pin's frames back (counted as dropped) while the
// preview runs on: a recording whose frames stop reaching it.
void HoldCapture(bool on);
// The frames and format of the camera from its next connection on
// (Format{} as it starts); the pace at once.
void SetFormat(const Format& format);

}  // namespace testcam
