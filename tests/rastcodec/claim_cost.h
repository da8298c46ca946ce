// What reading a crafted file costs: processor time, and the most memory the
// process held at once while a PeakMemory lived, above what it held when it
// began (resident pages as the system counts them, so the figure holds in a
// plain build and under Wine as under a sanitizer). Under Wine the mark
// cannot be lowered: a costly read also shows in the ones after it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "tests/process_seconds.h"

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#endif

namespace fixtures {

class PeakMemory {
 public:
  PeakMemory() {
#ifndef _WIN32
    // Lowers the high-water mark to what is held now (Linux 4.0 on).
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
      std::fputs("5", f);
      std::fclose(f);
    }
#endif
    start_ = Held(false);
  }
  size_t bytes() const {
    const size_t peak = Held(true);
    return peak > start_ ? peak - start_ : 0;
  }

 private:
  // Resident bytes now, or the most so far.
  static size_t Held(bool peak) {
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS counters;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return peak ? counters.PeakWorkingSetSize : counters.WorkingSetSize;
#else
    FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return 0;
    const char* key = peak ? "VmHWM:" : "VmRSS:";
    char line[256];
    size_t kb = 0;
    while (std::fgets(line, sizeof line, f)) {
      if (std::strncmp(line, key, std::strlen(key)) == 0) std::sscanf(line + std::strlen(key), "%zu", &kb);
    }
    std::fclose(f);
    return kb * 1024;
#endif
  }
  size_t start_;
};

}  // namespace fixtures
