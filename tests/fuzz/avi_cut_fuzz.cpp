// Mending a recording after a write fault: whatever the bytes on the disk
// claim, nothing is written at or past what was written, and the file it
// keeps ends within them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "directx/tyvcap/avi/avi_cut.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> disk(data, data + size);
  const tyvcap::AviCut cut = tyvcap::CutAviAfterWriteFault(
      size,
      [&disk](uint64_t at, void* out, size_t n) {
        if (at > disk.size() || n > disk.size() - at) return false;
        std::memcpy(out, disk.data() + at, n);
        return true;
      },
      [&disk](uint64_t at, const void* in, size_t n) {
        Check(at < disk.size() && n <= disk.size() - at);
        std::memcpy(disk.data() + at, in, n);
        return true;
      });
  Check(cut.end <= size);
  if (cut.valid) Check(cut.end >= 12);
  return 0;
}
