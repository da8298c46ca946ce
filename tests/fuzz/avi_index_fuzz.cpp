// AVI index reader: whatever a file claims, the reader keeps no more frames
// than the file's chunk heads can hold, places no chunk outside the file or
// inside another, keeps them in the file's order and lets only a showable
// stream format through; the pictures it unpacks itself stay within their
// chunks and their frame.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "directx/tyvcap/avi/avi_index.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const tyvcap::AviFrameChunks c = tyvcap::ReadAviFrameChunks(size, [data, size](uint64_t at, void* out, size_t n) {
    if (at > size || size - at < n) return false;
    std::memcpy(out, data + at, n);
    return true;
  });
  // Every frame has its 8-byte chunk head in the file, or its index entry.
  Check(c.sizes.size() <= size / 8);
  Check(c.offsets.empty() || c.offsets.size() == c.sizes.size());
  if (c.refused) Check(c.sizes.empty());
  if (!c.sizes.empty()) Check(tyvcap::AviFormatShowable(c.format, size));
  // Frames stand in the file's order, none inside another, whatever the
  // index lists and misses.
  uint64_t end = 0;
  for (size_t i = 0; i < c.offsets.size(); ++i) {
    if (c.sizes[i] == 0) continue;
    Check(c.offsets[i] >= 8 && c.offsets[i] <= size && c.sizes[i] <= size - c.offsets[i]);
    Check(c.offsets[i] - 8 >= end);
    end = c.offsets[i] + c.sizes[i];
  }
  if (tyvcap::AviFramesUnpackable(c)) {
    const uint64_t rows = uint64_t(c.format.height < 0 ? -int64_t{c.format.height} : c.format.height);
    Check(uint64_t(c.pictureBytes) == tyvcap::AviRowBytes(c.format) * rows);
    std::vector<uint8_t> frame(size_t(c.format.width) * 3 * size_t(rows));
    for (size_t i = 0; i < c.sizes.size() && i < 4; ++i)
      if (!c.Lacks(i)) tyvcap::UnpackAviPicture(c.format, data + c.offsets[i], frame.data());
  }
  return 0;
}
