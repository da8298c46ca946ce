// Files whose headers claim more than their bytes can give are refused at
// once, before the claim is paid for; files cut short are refused whatever
// their coding.

#include "claim_cost.h"
#include "crafted.h"
#include "fixtures.h"

namespace {

using namespace fixtures;
using rastcodec::Bytes;

TEST(Claims, RefusedWithinASecondAndLittleMemory) {
  for (const crafted::Claim& c : crafted::Claims()) {
    SCOPED_TRACE(c.name + ", " + std::to_string(c.file.size()) + " bytes");
    Bytes dib;
    bool read;
    size_t peak;
    const double start = ProcessSeconds();
    {
      const PeakMemory memory;
      read = c.decode(c.file.data(), c.file.size(), &dib);
      peak = memory.bytes();
    }
    EXPECT_FALSE(read);
    EXPECT_LT(ProcessSeconds() - start, 1.0);
    EXPECT_LT(peak, size_t(150) << 20);
  }
}

// Cut in half and closed with an end marker: refused in every coding, while
// the whole file reads.
TEST(Claims, JpegCutShortIsRefusedInEveryCoding) {
  const struct {
    const char* name;
    bool arithmetic, progressive;
    int restart;
  } cases[] = {
      {"Huffman", false, false, 0},      {"Huffman progressive", false, true, 0},
      {"arithmetic", true, false, 0},    {"arithmetic with restarts", true, false, 4},
      {"arithmetic progressive", true, true, 0},
  };
  const int w = 96, h = 80;
  auto smooth = [](int x, int y) { return Bgr{uint8_t(2 * x), uint8_t(3 * y), uint8_t(x + y)}; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes whole = crafted::Jpeg(w, h, c.arithmetic, c.progressive, c.restart, smooth);
    Bytes dib;
    ASSERT_TRUE(rastcodec::DecodeJpeg(whole.data(), whole.size(), &dib));
    EXPECT_LE(MaxChannelError(Colours(Dib24(w, h, smooth)), Colours(dib)), 12);
    Bytes cut(whole.begin(), whole.begin() + long(whole.size() / 2));
    cut.insert(cut.end(), {0xFF, 0xD9});
    Bytes out;
    EXPECT_FALSE(rastcodec::DecodeJpeg(cut.data(), cut.size(), &out));
    EXPECT_TRUE(out.empty());
  }
}

}  // namespace
