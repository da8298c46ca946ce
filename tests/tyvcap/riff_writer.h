// RIFF files written byte by byte for the AVI tests: little-endian numbers,
// four-character tags, and chunks whose sizes are filled in when they close.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace rifftest {

struct Riff {
  std::vector<uint8_t> bytes;
  void U16(uint32_t v) {
    for (int i = 0; i < 2; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
  }
  void U64(uint64_t v) {
    U32(uint32_t(v));
    U32(uint32_t(v >> 32));
  }
  void Tag(const char* t) { bytes.insert(bytes.end(), t, t + 4); }
  // Starts a chunk (a list with a type); returns where its size goes.
  size_t Open(const char* tag, const char* type = nullptr) {
    Tag(tag);
    U32(0);
    const size_t at = bytes.size() - 4;
    if (type) Tag(type);
    return at;
  }
  // Ends the chunk opened at `at`, with the pad byte after an odd size.
  void Close(size_t at) {
    const uint32_t size = uint32_t(bytes.size() - at - 4);
    std::memcpy(&bytes[at], &size, 4);
    if (size & 1) bytes.push_back(0);
  }
  void Put64At(size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i) bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
  }
};

}  // namespace rifftest
