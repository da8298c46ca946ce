// RIFF files written byte by byte for the AVI tests: little-endian numbers,
// four-character tags, and chunks whose sizes are filled in when they close.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace rifftest {

// Reads of a file held in memory, as the readers under test get them: false
// for bytes past its end.
inline auto ReaderOf(const std::vector<uint8_t>& file) {
  return [&file](uint64_t at, void* data, size_t n) {
    if (at > file.size() || file.size() - at < n) return false;
    std::memcpy(data, file.data() + at, n);
    return true;
  };
}

// A file as the disk holds it, read and mended in place: mending needs no
// new space, so a write past its bytes fails the test.
struct Disk {
  std::vector<uint8_t> bytes;
  auto Reader() const { return ReaderOf(bytes); }
  auto Writer() {
    return [this](uint64_t at, const void* data, size_t n) {
      EXPECT_LE(at + n, bytes.size()) << "mending needs no new space (written at " << at << ")";
      if (at > bytes.size() || bytes.size() - at < n) return false;
      std::memcpy(&bytes[at], data, n);
      return true;
    };
  }
};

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
  // The header list of a video of 24-bit pictures at 25 frames a second,
  // rows bottom-up: its main header (no counts), the stream's header and
  // its format.
  void VideoHeader(uint32_t width, uint32_t height) {
    const uint32_t picture = (width * 3 + 3) / 4 * 4 * height;
    const size_t hdrl = Open("LIST", "hdrl");
    const size_t avih = Open("avih");
    for (int i = 0; i < 14; ++i) U32(0);
    Close(avih);
    const size_t strl = Open("LIST", "strl");
    const size_t strh = Open("strh");
    Tag("vids");
    for (const uint32_t v : {0u, 0u, 0u, 0u, 1u, 25u, 0u, 0u, picture, 0xFFFFFFFFu, 0u, 0u, 0u}) U32(v);
    Close(strh);
    const size_t strf = Open("strf");
    for (const uint32_t v : {40u, width, height, 1u | 24u << 16, 0u, picture, 0u, 0u, 0u, 0u}) U32(v);
    Close(strf);
    Close(strl);
    Close(hdrl);
  }
};

}  // namespace rifftest
