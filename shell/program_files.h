// The names of the files the program keeps in its directory (the work
// files, the settings, the logs, "trigon.tab", dcraw), platform-free.
#pragma once

#include <cstddef>

// "<directory><separator><name>" into out (capacity characters), without a
// second separator when directory ends in one, and name alone when directory
// is empty or null. false when the path does not fit out or is longer than
// a file the program writes may be (kLongestCommittedName, its temporary
// name counted): never use such a name.
bool WorkFilePath(char* out, size_t capacity, const char* directory, const char* name);

// The longest program directory (without a closing separator) in which
// every one of the count names has a usable path.
size_t LongestProgramDirectory(const char* const* names, size_t count);
