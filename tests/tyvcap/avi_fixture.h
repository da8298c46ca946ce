// Small uncompressed AVI files for the decoder tests, and reading frames
// back through the library's decoder.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace avifixture {

// B,G,R of pixel (x, y) of frame i, y counted from the bottom row.
using PixelFn = std::function<void(int frame, int x, int y, BYTE* bgr)>;

// Writes an uncompressed AVI at 25 frames per second, 24 bits a pixel (or
// 32, the fourth byte 0). `cut` gives the frames whose chunk holds only so
// many bytes of the picture (0: an empty chunk, as a multiplexer writes for
// a dropped frame).
bool WriteAvi(const std::wstring& path, int width, int height, int frames, const PixelFn& pixel,
              const std::map<int, DWORD>& cut = {}, int bits = 24);

// How else a video may be stored: rows from the top (a negative height),
// and another frame rate (rate / scale frames per second).
struct AviStorage {
  bool topDown = false;
  DWORD rate = 25, scale = 1;
};
bool WriteAvi(const std::wstring& path, int width, int height, int frames, const PixelFn& pixel,
              const AviStorage& storage);

// Rewrites the width, height and compression of the video's stream format
// (its bitmap header) in a file WriteAvi wrote, leaving everything else as
// it was.
bool SetStreamFormat(const std::wstring& path, LONG width, LONG height, DWORD compression = 0);

// A fresh, empty folder for one test's files, removed with them at the end.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::wstring& path() const { return path_; }   // with a trailing backslash
  std::wstring operator/(const wchar_t* name) const { return path_ + name; }

 private:
  std::wstring path_;
};
std::string Narrow(const std::wstring& s);

// This test program once more, in a process of its own that runs only the
// (disabled) test `test` names; its process handle, null when it did not start.
HANDLE StartThisTest(const wchar_t* test);
// The same from a copy of this test program and of the capture library (and
// the graphics library, where it is beside the program) in `folder` (with
// its trailing backslash), so that the library finds there what it looks
// for beside itself; null when the copies or the start failed.
HANDLE StartThisTestIn(const std::wstring& folder, const wchar_t* test);
// Runs that copy to its end. The limit only catches a copy that hangs (it
// is then ended): false when it did not end by then or did not start;
// `code` gets its exit code (0: the test in it passed).
bool RunThisTestIn(const std::wstring& folder, const wchar_t* test, DWORD limitMs, DWORD* code);

// This test program's folder, with its trailing backslash.
std::wstring ProgramFolder();
// The runs the stand-in for tyvtrial.exe in `folder` (with its trailing
// backslash) has noted so far (tests/tyvcap/trial/trial_standin.cpp).
size_t StandInRuns(const std::wstring& folder);
// The tyvtrial.exe processes that the process `parent` started and that
// still run.
std::vector<DWORD> TrialsOf(DWORD parent);

// Every frame of a video through the decoder, rows of width x 3 bytes; empty on failure.
struct Video {
  int width = 0, height = 0;
  std::vector<std::vector<BYTE>> frames;
};
Video DecodeAll(const std::wstring& path);

}  // namespace avifixture
