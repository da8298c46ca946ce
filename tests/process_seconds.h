// Processor time of this process in seconds, for tests that bound what a
// crafted input may cost: a loaded machine stretches the clock on the wall,
// not this.
#pragma once

#include <ctime>

#ifdef _WIN32
#include <windows.h>
#endif

inline double ProcessSeconds() {
#ifdef _WIN32
  FILETIME created, ended, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
  auto seconds = [](const FILETIME& t) { return (double(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) * 1e-7; };
  return seconds(kernel) + seconds(user);
#else
  return double(std::clock()) / CLOCKS_PER_SEC;
#endif
}
