// The global new and delete of the test program, replaced. They live in a
// file of their own: inlined into the tests' containers, the block's head
// in front of what new returned reads to the compiler as a read before an
// object it knows, and the malloc paired with delete as a mismatch.
#include "tests/tyvcap/avi/counting_heap.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<size_t> gLiveBytes{0}, gPeakBytes{0};
constexpr size_t kBlockHead = 16;   // where the block's size is kept, keeping it aligned
}  // namespace

namespace counting_heap {
size_t LiveBytes() { return gLiveBytes; }
size_t PeakBytes() { return gPeakBytes; }
void StartPeak() { gPeakBytes = gLiveBytes.load(); }
}  // namespace counting_heap

void* operator new(size_t n) {
  void* p = std::malloc(n + kBlockHead);
  if (!p) throw std::bad_alloc();
  *static_cast<size_t*>(p) = n;
  const size_t live = gLiveBytes += n;
  for (size_t peak = gPeakBytes; live > peak && !gPeakBytes.compare_exchange_weak(peak, live);) {
  }
  return static_cast<char*>(p) + kBlockHead;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  char* block = static_cast<char*>(p) - kBlockHead;
  gLiveBytes -= *reinterpret_cast<size_t*>(block);
  std::free(block);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }
