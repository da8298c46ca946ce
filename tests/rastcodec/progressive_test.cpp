// Progressive JPEGs as cjpeg, jpegtran and ImageMagick write them (their own
// scan scripts, and bit-plane scripts refining every band of every component
// to its last bit from the deepest bit the tools write) read as djpeg reads
// them.

#include <string>

#include "fixtures.h"

namespace {

using namespace fixtures;
using rastcodec::Bytes;

// The pixels of a binary PPM (P6) or PGM (P5) of 8 bits as colours, top row
// first; grey as three equal channels.
std::vector<Bgr> PnmColours(const Bytes& pnm, int* w, int* h) {
  size_t pos = 2;
  auto number = [&]() {
    while (pos < pnm.size() && (pnm[pos] == ' ' || pnm[pos] == '\n' || pnm[pos] == '\r' || pnm[pos] == '\t')) ++pos;
    int n = 0;
    while (pos < pnm.size() && pnm[pos] >= '0' && pnm[pos] <= '9') n = 10 * n + (pnm[pos++] - '0');
    return n;
  };
  if (pnm.size() < 2 || pnm[0] != 'P' || (pnm[1] != '5' && pnm[1] != '6')) return {};
  const bool colour = pnm[1] == '6';
  *w = number();
  *h = number();
  if (number() != 255) return {};
  ++pos;   // the one white-space character after the header
  std::vector<Bgr> out;
  const size_t n = size_t(*w) * size_t(*h);
  for (size_t i = 0; i < n && pos + (colour ? 3 : 1) <= pnm.size(); ++i, pos += colour ? 3 : 1) {
    out.push_back(colour ? Bgr{pnm[pos + 2], pnm[pos + 1], pnm[pos]} : Bgr{pnm[pos], pnm[pos], pnm[pos]});
  }
  return out;
}

TEST(ProgressiveJpeg, ScanScriptsOfToolsReadAsDjpegReadsThem) {
  for (const char* name : {"cjpeg", "cjpeg_grey", "cjpeg_arithmetic", "jpegtran", "magick", "refinements17",
                           "bands_from_bit10", "grey_three_bands"}) {
    SCOPED_TRACE(name);
    const std::string base = std::string("progressive_jpegs/") + name;
    Bytes file, pnm, dib;
    ASSERT_TRUE(rastcodec::ReadFileBytes((base + ".jpg").c_str(), &file));
    ASSERT_TRUE(rastcodec::ReadFileBytes((base + ".pnm").c_str(), &pnm));
    int w = 0, h = 0;
    const std::vector<Bgr> expected = PnmColours(pnm, &w, &h);
    ASSERT_EQ(size_t(w) * size_t(h), expected.size());
    ASSERT_GT(w, 0);
    ASSERT_TRUE(rastcodec::DecodeJpeg(file.data(), file.size(), &dib)) << "refused as " << int(rastcodec::LastRefusal());
    EXPECT_EQ(w, View(dib).width);
    EXPECT_EQ(h, View(dib).height);
    EXPECT_EQ(0, MaxChannelError(expected, Colours(dib)));
  }
}

}  // namespace
