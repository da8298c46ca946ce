/*
 * Builds the paths of the program's work files, and bounds the directory length so that every such
 * path fits kLongestCommittedName.
 */
#include "shell/program_files.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "imagelib/file_replace.h"

bool WorkFilePath(char* out, size_t capacity, const char* directory, const char* name) {
#ifdef _WIN32
  const char separator = '\\';
#else
  const char separator = '/';
#endif
  const size_t n = directory ? std::strlen(directory) : 0;
  // Either slash counts as a closing separator, on any platform.
  const bool ends = n > 0 && (directory[n - 1] == '\\' || directory[n - 1] == '/');
  int written;
  if (n == 0)
    written = std::snprintf(out, capacity, "%s", name);
  else if (ends)
    written = std::snprintf(out, capacity, "%s%s", directory, name);
  else
    written = std::snprintf(out, capacity, "%s%c%s", directory, separator, name);
  // snprintf returns the length it wanted, so a path that was cut shows as written >= capacity.
  return written >= 0 && size_t(written) < capacity && size_t(written) <= kLongestCommittedName;
}

size_t LongestProgramDirectory(const char* const* names, size_t count) {
  size_t longest = 0;
  // With a longest name of 10, the result is kLongestCommittedName - 11. A name that leaves no
  // room gives 0.
  for (size_t i = 0; i < count; ++i) longest = std::max(longest, std::strlen(names[i]));
  // One separator between directory and name.
  return longest + 1 < kLongestCommittedName ? kLongestCommittedName - longest - 1 : 0;
}
