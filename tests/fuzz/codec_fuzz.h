// Shared body of the decoder fuzz targets: whatever a decoder accepts must be
// a DIB the library itself can read, convert and write again, and what it
// writes must read back. The decoders run with the program's own limit, so
// a header whose claim they pay for before the file backs it shows as the
// fuzzer's out-of-memory (scripts/fuzz.sh sets the bound per target).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "rastcodec/codecs.h"

namespace codecfuzz {

using rastcodec::Bytes;
using Decoder = bool (*)(const uint8_t*, size_t, Bytes*);
using Writer = bool (*)(const Bytes& dib, uint8_t flags, Bytes* file);

inline void Check(bool condition) {
  if (!condition) std::abort();
}

// The round trip copies a picture several times over; for the few large
// ones a file may rightly give, that is the fuzzer's time, not a finding.
constexpr uint64_t kRoundTripPixels = uint64_t{1} << 22;

// The library's limit lowered for the targets whose small files may rightly
// claim pictures up to it (a GIF's screen around its image, flat blocks of
// an arithmetic-coded JPEG): to about what 4 KB of LZW or Huffman codes can
// give, and the round trip's 24-bit copies.
inline void LimitDibs(uint64_t bytes) {
  static const bool limited = (rastcodec::SetDibByteLimit(bytes), true);
  (void)limited;
}

inline int Run(const uint8_t* data, size_t size, Decoder decode, Writer write, Decoder readBack) {
  Bytes dib;
  if (!decode(data, size, &dib)) return 0;
  const bool wide = decode == rastcodec::DecodeTiff;
  rastcodec::DibView v;
  Check(rastcodec::ParseDib(dib.data(), dib.size(),
                            wide ? rastcodec::DibLayout::WideSamples : rastcodec::DibLayout::Standard, &v));
  if (uint64_t(v.width) * uint64_t(v.height) > kRoundTripPixels) return 0;
  std::vector<uint8_t> row(size_t(v.width) * 3);
  for (int32_t y = 0; y < v.height; ++y) rastcodec::RowBgr(v, y, row.data());
  Bytes colour, file, back;
  const bool converted = v.wide || v.bits == 24 || rastcodec::ConvertDibDepth(dib.data(), dib.size(), 24, &colour);
  const bool written = write(dib, size > 0 ? data[0] : 0, &file);
  Check(converted && written && readBack(file.data(), file.size(), &back));
  return 0;
}

}  // namespace codecfuzz
