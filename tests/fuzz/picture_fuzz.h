// Shared by the picture reader fuzz targets: the readers take file names,
// so each input goes to a file of this process first; pictures stay small
// unless the reader bounds them by its file, and whatever a reader accepts
// must be a sound picture.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "imageio/picture_io.h"
#include "rastcodec/dib.h"

namespace picturefuzz {

inline void Check(bool condition) {
  if (!condition) std::abort();
}

// The fuzzer's memory limit is not the business of readers that take a
// header's size on trust...
constexpr uint64_t kSampleLimit = uint64_t{1} << 21;
// ...but readers that check a header against what the file holds run with
// the program's own limits: a claim they pay for before checking it then
// shows as the fuzzer's out-of-memory or time-out.
enum class Limits { kSmallPictures, kProgram };

// A file name of this process with the extension; the input written to it.
inline std::string InputFile(const uint8_t* data, size_t size, const char* extension,
                             Limits limits = Limits::kSmallPictures) {
  static const bool limited =
      (SetPictureSampleLimit(limits == Limits::kProgram ? UINT64_MAX : kSampleLimit),
       rastcodec::SetDibByteLimit(kSampleLimit * 2), true);
  (void)limited;
  const char* dir = std::getenv("TMPDIR");
  const std::string name =
      std::string(dir ? dir : "/tmp") + "/tyvorn_fuzz_" + std::to_string(getpid()) + "." + extension;
  FILE* f = std::fopen(name.c_str(), "wb");
  Check(f != nullptr);
  if (size) Check(std::fwrite(data, 1, size, f) == size);
  Check(std::fclose(f) == 0);
  return name;
}

// The whole file, as written back by a target.
inline std::vector<uint8_t> FileBytes(const std::string& name) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(name.c_str(), "rb");
  Check(f != nullptr);
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes;
}

// What every reader promises for the pictures it accepts.
inline void CheckPicture(const int16_t* samples, const ImageHeader& h) {
  Check(samples != nullptr);
  Check(h.width >= 1 && h.height >= 1);
  Check(uint64_t(h.width) * uint64_t(h.height) * (h.colourType == kColourRgb ? 3 : 1) <= PictureSampleLimit());
  const size_t n = size_t(h.width) * size_t(h.height) * (h.colourType == kColourRgb ? 3 : 1);
  for (size_t i = 0; i < n; ++i) Check(samples[i] >= 0);
}

}  // namespace picturefuzz
