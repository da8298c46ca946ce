// What reading a file costs: processor time and the largest single
// allocation. For crafted files that claim far more than they hold. The
// address sanitizer tells of every allocation; on every build the image
// library's allocator refuses blocks above the bound meanwhile and tells of
// them, so a reader that asks for more fails the check there too.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <ctime>
#include <functional>
#include <string>

#include "imagelib/alloc_limit.h"
#include "tests/process_seconds.h"

#ifdef _WIN32
#include <windows.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocation hooks (GCC ships no header for them).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                        void (*onFree)(const volatile void*));
#endif

namespace pictures {

// A reading's bound: far below what the crafted files claim.
constexpr uint32_t kReadBoundBytes = uint32_t(50) << 20;

// The largest single allocation while it lives: under the address sanitizer
// every one, on every build the blocks of the image library above `bound`,
// which are refused meanwhile (0: none).
class LargestAllocation {
 public:
  explicit LargestAllocation(uint32_t bound = kReadBoundBytes) {
    SetAllocationLimit(bound);
#if defined(__SANITIZE_ADDRESS__)
    // Hooks stay for the process's life (the runtime takes both or none).
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(Note, Forget) != 0;
    EXPECT_TRUE(installed);
#endif
    largest_ = 0;
    total_ = 0;
    watching_ = true;
  }
  ~LargestAllocation() {
    watching_ = false;
    SetAllocationLimit(0);
  }
  // Refused blocks count as taken: they were asked for.
  size_t bytes() const { return std::max<size_t>(largest_, LargestRefusedBlock()); }
  // Every allocation added up, under the address sanitizer (0 elsewhere).
  size_t total() const { return total_; }

 private:
  static void Note(const volatile void*, size_t size) {
    if (!watching_) return;
    if (size > largest_) largest_ = size;
    total_ += size;
  }
  static void Forget(const volatile void*) {}
  static inline std::atomic<bool> watching_{false};
  static inline std::atomic<size_t> largest_{0};
  static inline std::atomic<size_t> total_{0};
};

struct ReadCost {
  double seconds;
  size_t largestBytes;
  size_t totalBytes;   // every allocation added up, under the address sanitizer
};

inline ReadCost MeasureRead(const std::function<void()>& read) {
  const LargestAllocation largest;
  const double start = ProcessSeconds();
  read();
  return {ProcessSeconds() - start, largest.bytes(), largest.total()};
}

// A crafted file of tests/imageio/data, copied beside the tests.
inline std::string Fixture(const char* name) { return std::string("imageio_data/") + name; }

}  // namespace pictures
