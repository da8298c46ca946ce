// Files packed as gzip by the tests, with zlib, one member or several.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace pictures {

// The bytes packed as one gzip member.
inline std::vector<uint8_t> Gzipped(const std::vector<uint8_t>& plain) {
  z_stream z{};
  EXPECT_EQ(Z_OK, deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY));
  std::vector<uint8_t> packed(deflateBound(&z, uLong(plain.size())));
  z.next_in = const_cast<Bytef*>(plain.data());
  z.avail_in = uInt(plain.size());
  z.next_out = packed.data();
  z.avail_out = uInt(packed.size());
  EXPECT_EQ(Z_STREAM_END, deflate(&z, Z_FINISH));
  packed.resize(z.total_out);
  deflateEnd(&z);
  return packed;
}

// The bytes packed as gzip members one after another, cut at `cuts`: what
// zcat unpacks to the bytes again.
inline std::vector<uint8_t> GzipMembers(const std::vector<uint8_t>& plain, const std::vector<size_t>& cuts) {
  std::vector<uint8_t> out;
  size_t from = 0;
  std::vector<size_t> ends = cuts;
  ends.push_back(plain.size());
  for (size_t end : ends) {
    const std::vector<uint8_t> part(plain.begin() + long(from), plain.begin() + long(end));
    const std::vector<uint8_t> member = Gzipped(part);
    out.insert(out.end(), member.begin(), member.end());
    from = end;
  }
  return out;
}

}  // namespace pictures
