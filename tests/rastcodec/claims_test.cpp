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
    crafted::JpegCoding coding;
    coding.arithmetic = c.arithmetic;
    coding.progressive = c.progressive;
    coding.restart = c.restart;
    const Bytes whole = crafted::Jpeg(w, h, coding, smooth);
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

// Coded data in which libjpeg meets a code that cannot be (it then leaves
// the rest of the scan empty): refused, not read with a grey rest.
TEST(Claims, ArithmeticCodedDataThatMakesNoSenseIsRefused) {
  auto smooth = [](int x, int y) { return Bgr{uint8_t(2 * x), uint8_t(3 * y), uint8_t(x + y)}; };
  for (bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "sequential");
    crafted::JpegCoding coding;
    coding.arithmetic = true;
    coding.progressive = progressive;
    const Bytes whole = crafted::Jpeg(96, 80, coding, smooth);
    int found = 0;
    for (size_t at = whole.size() / 3; at + 4 < whole.size() && found < 3; ++at) {
      for (uint8_t flip : {0x5A, 0xA5, 0x0F}) {
        Bytes broken = whole;
        broken[at] ^= flip;
        if (whole[at] == 0xFF || whole[at - 1] == 0xFF || broken[at] == 0xFF || !crafted::LibjpegFindsABadCode(broken)) {
          continue;
        }
        ++found;
        Bytes dib;
        EXPECT_FALSE(rastcodec::DecodeJpeg(broken.data(), broken.size(), &dib)) << "byte " << at;
        break;
      }
    }
    EXPECT_EQ(3, found);
  }
}

// Arithmetic coding takes far less than a bit for a flat block, and a dark
// sky with a planet is mostly such blocks: read as libjpeg itself decodes it.
TEST(Claims, ArithmeticCodedDarkSkiesRead) {
  const struct {
    int w, h;
    bool grey;
  } cases[] = {{1920, 1080, false}, {1920, 1080, true}, {4000, 3000, false}, {4000, 3000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + (c.grey ? " grey" : " colour"));
    const double r = c.h / 10.0;
    auto planet = [&](int x, int y) {
      const double dx = x - 0.4 * c.w, dy = y - 0.55 * c.h;
      return dx * dx + dy * dy < r * r ? Bgr{200, 180, 160} : Bgr{0, 0, 0};
    };
    crafted::JpegCoding coding;
    coding.arithmetic = true;
    coding.grey = c.grey;
    coding.quality = 75;
    const Bytes file = crafted::Jpeg(c.w, c.h, coding, planet);
    ASSERT_LT(file.size() * 8, size_t(c.w / 8) * size_t(c.h / 8));   // not a bit for each block of one component
    Bytes dib;
    ASSERT_TRUE(rastcodec::DecodeJpeg(file.data(), file.size(), &dib)) << file.size() << " bytes";
    EXPECT_EQ(0, MaxChannelError(crafted::LibjpegColours(file), Colours(dib)));
  }
}

// The standard lets a progressive file leave out the last bits of its
// coefficients (scan scripts of jpegtran write such files): read as far as
// its scans go, as libjpeg decodes it.
TEST(Claims, ProgressiveFilesReadAsFarAsTheirScansGo) {
  const struct {
    const char* name;
    bool grey;
    int scansLeftOut;
  } cases[] = {
      {"colour without its last refinement", false, 1},
      {"colour without any refinement", false, 5},
      {"grey without its last two refinements", true, 2},
  };
  const int w = 200, h = 120;
  auto picture = [](int x, int y) { return Bgr{uint8_t(x + y), uint8_t(3 * x), uint8_t((x * y) % 251)}; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    crafted::JpegCoding coding;
    coding.progressive = true;
    coding.grey = c.grey;
    coding.scansLeftOut = c.scansLeftOut;
    const Bytes file = crafted::Jpeg(w, h, coding, picture);
    Bytes dib;
    ASSERT_TRUE(rastcodec::DecodeJpeg(file.data(), file.size(), &dib));
    EXPECT_EQ(0, MaxChannelError(crafted::LibjpegColours(file), Colours(dib)));
  }

  // But not before every component has had its DC scan: a file cut after
  // the one of luminance (and closed) has no colour at all.
  crafted::JpegCoding apart;
  apart.scans = {{1, {0}, 0, 0, 0, 0}, {1, {1}, 0, 0, 0, 0}, {1, {2}, 0, 0, 0, 0},
                 {1, {0}, 1, 63, 0, 0}, {1, {1}, 1, 63, 0, 0}, {1, {2}, 1, 63, 0, 0}};
  const Bytes whole = crafted::Jpeg(w, h, apart, picture);
  Bytes dib;
  ASSERT_TRUE(rastcodec::DecodeJpeg(whole.data(), whole.size(), &dib));
  EXPECT_EQ(0, MaxChannelError(crafted::LibjpegColours(whole), Colours(dib)));
  size_t second = 0;
  for (size_t i = 2, scans = 0; i + 1 < whole.size() && second == 0; ++i) {
    if (whole[i] == 0xFF && whole[i + 1] == 0xDA && ++scans == 2) second = i;
  }
  ASSERT_NE(0u, second);
  Bytes luminanceOnly(whole.begin(), whole.begin() + long(second));
  luminanceOnly.insert(luminanceOnly.end(), {0xFF, 0xD9});
  Bytes out;
  EXPECT_FALSE(rastcodec::DecodeJpeg(luminanceOnly.data(), luminanceOnly.size(), &out));
}

}  // namespace
