// Files whose headers claim more than their bytes can give are refused at
// once, before the claim is paid for; files cut short are refused whatever
// their coding.

#include <gif_lib.h>

#include "claim_cost.h"
#include "crafted.h"
#include "fixtures.h"
#include "scenes.h"

namespace {

using namespace fixtures;
using rastcodec::Bytes;
using scenes::Kind;
using scenes::Scene;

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
    EXPECT_EQ(int(c.why), int(rastcodec::LastRefusal()));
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

// Index of pixel (x, y) of an image of iw x ih: a pattern, but 1 all over
// an image of more than 4 M pixels, whose file would else pay for a large
// screen.
int ImageIndex(int x, int y, int iw, int ih) {
  return uint64_t(iw) * uint64_t(ih) > (uint64_t{1} << 22) ? 1 : (x + y) % 200 + 1;
}

// A GIF by giflib: an image of iw x ih at (left, top) on a screen of
// sw x sh, ImageIndex in it, the screen's background index 0.
Bytes GifOnScreen(int iw, int ih, int left, int top, int sw, int sh) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, scenes::AppendGif, &error);
  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  for (int i = 0; i < 256; ++i) map->Colors[i] = GifColorType{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)};
  EXPECT_EQ(GIF_OK, EGifPutScreenDesc(gif, sw, sh, 8, 0, map));
  EXPECT_EQ(GIF_OK, EGifPutImageDesc(gif, left, top, iw, ih, false, nullptr));
  std::vector<GifByteType> row(static_cast<size_t>(iw));
  for (int y = 0; y < ih; ++y) {
    for (int x = 0; x < iw; ++x) row[size_t(x)] = GifByteType(ImageIndex(x, y, iw, ih));
    EXPECT_EQ(GIF_OK, EGifPutLine(gif, row.data(), iw));
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// What the scans may cost at its edge (2048 steps a block; a scan 32, a
// refinement 63 more for its band), and so behind a byte between segments
// that libjpeg passes over: 64 scans read, 65 do not; 20 refinement scans
// read, 21 do not, and are refused before anything of the picture's size
// (libjpeg's coefficients, 8 MB here) is held. What reads is what libjpeg
// itself decodes.
TEST(Claims, ScanCostHoldsAtItsEdge) {
  const struct {
    const char* name;
    Bytes file;
    bool read;
  } cases[] = {
      // Refusals first: under Wine the memory mark stays where a case left it.
      {"65 scans", crafted::JpegManyScans(64), false},
      {"21 refinement scans", crafted::JpegManyScans(22, 21), false},
      {"64 scans", crafted::JpegManyScans(63), true},
      {"20 refinement scans", crafted::JpegManyScans(21, 20), true},
  };
  for (const auto& c : cases) {
    for (bool stray : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (stray ? " behind a stray byte" : ""));
      const Bytes file = stray ? crafted::WithStrayByte(c.file) : c.file;
      Bytes dib;
      bool read;
      size_t peak;
      {
        const PeakMemory memory;
        read = rastcodec::DecodeJpeg(file.data(), file.size(), &dib);
        peak = memory.bytes();
      }
      ASSERT_EQ(c.read, read);
      if (c.read) {
        EXPECT_EQ(0, MaxChannelError(crafted::LibjpegColours(file), Colours(dib)));
      } else {
        EXPECT_EQ(int(rastcodec::Refusal::TooManyScans), int(rastcodec::LastRefusal()));
        EXPECT_LT(peak, size_t(4) << 20);
      }
    }
  }
}

// A flat GIF of w x h by giflib, index 7 everywhere.
Bytes FlatGif(int w, int h) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, scenes::AppendGif, &error);
  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  EXPECT_EQ(GIF_OK, EGifPutScreenDesc(gif, w, h, 8, 0, map));
  EXPECT_EQ(GIF_OK, EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr));
  std::vector<GifByteType> row(static_cast<size_t>(w), 7);
  for (int y = 0; y < h; ++y) EXPECT_EQ(GIF_OK, EGifPutLine(gif, row.data(), w));
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// A flat picture packs into a few hundred bytes however large it is: a
// small file gives a picture of up to 150 million pixels, and one row more
// is refused for its size (the program would hold 1.35 GB of it), before
// it is decoded; a file whose bytes pay for that (2.3 MB) gives it.
TEST(Claims, SmallFilesGivePicturesUpToTheFreePixels) {
  const int w = 15000, h = 10000;
  crafted::JpegCoding arithmetic;
  arithmetic.arithmetic = true;
  auto flat = [&](int height) { return scenes::Jpeg(Scene{w, height, Kind::Flat, false, 90}, arithmetic); };
  const struct {
    const char* name;
    Bytes file;
    crafted::Decoder decode;
    int height;
    bool read;
    bool paid;   // the file has the bytes to pay for its picture
  } cases[] = {
      {"JPEG grey arithmetic, a row more", flat(h + 1), rastcodec::DecodeJpeg, h + 1, false, false},
      {"GIF, a row more", FlatGif(w, h + 1), rastcodec::DecodeGif, h + 1, false, false},
      {"JPEG grey arithmetic", flat(h), rastcodec::DecodeJpeg, h, true, false},
      {"GIF", FlatGif(w, h), rastcodec::DecodeGif, h, true, false},
      {"JPEG grey dark frame, a row more", scenes::Jpeg(Scene{w, h + 1, Kind::DarkFrame, false, 2}, {}),
       rastcodec::DecodeJpeg, h + 1, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.file.size()) + " bytes");
    if (c.paid) {
      ASSERT_GT(c.file.size(), size_t(2300000));
    } else {
      ASSERT_LT(c.file.size(), size_t(1) << 20);
    }
    Bytes dib;
    ASSERT_EQ(c.read, c.decode(c.file.data(), c.file.size(), &dib));
    if (!c.read) {
      EXPECT_EQ(int(rastcodec::Refusal::TooLarge), int(rastcodec::LastRefusal()));
      continue;
    }
    const rastcodec::DibView v = View(dib);
    EXPECT_EQ(w, v.width);
    EXPECT_EQ(c.height, v.height);
    if (!c.paid) {   // flat: index 90 of the grey ramp, or the GIF's 7
      EXPECT_EQ(c.decode == rastcodec::DecodeGif ? 7 : 90, rastcodec::PackedIndex(v.Row(c.height - 1), 8, w - 1));
    }
  }
}

// Beyond a MiB a file pays for more than its bytes' worth a hundred times
// over: a camera's 24-megapixel colour JPEG of a dark sky, which packs
// about a hundred to one, reads.
TEST(Claims, ADarkCameraPictureOfAFewMegabytesReads) {
  crafted::JpegCoding coding;
  coding.quality = 88;
  // A dark sky: faint noise a few levels above black, a few stars.
  auto sky = [](int x, int y) {
    uint32_t v = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u;
    v ^= v >> 13;
    const uint8_t level = (v & 0xFFF) == 0 ? 220 : uint8_t(v & 7);
    return Bgr{level, level, uint8_t(level / 2)};
  };
  const Bytes file = crafted::Jpeg(6000, 4000, coding, sky);
  SCOPED_TRACE(std::to_string(file.size()) + " bytes");
  // Its samples and picture (216 MB) are well over 120 times its bytes.
  ASSERT_GT(file.size(), size_t{1} << 20);
  ASSERT_LT(file.size() * 120, uint64_t{6000} * 4000 * 9);
  Bytes dib;
  ASSERT_TRUE(rastcodec::DecodeJpeg(file.data(), file.size(), &dib));
  EXPECT_EQ(4000, View(dib).height);
}

// A GIF's screen around its image costs memory the file does not pay for:
// it is kept where the image lies on it, where it is at most nine times the
// image (or small) and within what the file may make us hold, else the
// image stands alone, and so it does on any larger screen.
TEST(Claims, GifScreenKeptOnlyWhereItCostsLittle) {
  const struct {
    const char* name;
    int iw, ih, left, top, sw, sh;
    int32_t width, height;   // of the picture read
    uint64_t byteLimit;      // the library's, 0: its own
  } cases[] = {
      // Smallest first: under Wine the memory mark stays where a case left it.
      {"1 x 1 on 16384 x 16384", 1, 1, 0, 0, 16384, 16384, 1, 1, 0},
      {"10 x 10 on 2048 x 2048 (4 M pixels)", 10, 10, 7, 5, 2048, 2048, 2048, 2048, 0},
      {"10 x 10 on 2048 x 2048, touching its right edge", 10, 10, 2038, 5, 2048, 2048, 2048, 2048, 0},
      {"10 x 10 on 2048 x 2048, touching its bottom edge", 10, 10, 7, 2038, 2048, 2048, 2048, 2048, 0},
      {"10 x 10 on 2048 x 2048, a pixel beyond its right edge", 10, 10, 2039, 5, 2048, 2048, 10, 10, 0},
      {"10 x 10 on 2048 x 2048, a pixel beyond its bottom edge", 10, 10, 7, 2039, 2048, 2048, 10, 10, 0},
      {"10 x 10 on 2049 x 2048", 10, 10, 7, 5, 2049, 2048, 10, 10, 0},
      {"1200 x 1200 on 3601 x 3600", 1200, 1200, 100, 300, 3601, 3600, 1200, 1200, 0},
      {"1200 x 1200 on 3600 x 3600 (nine times)", 1200, 1200, 100, 300, 3600, 3600, 3600, 3600, 0},
      // Nine times the image, but more than the library's byte limit (or
      // than a file of that size may make us hold): the image alone, as on
      // a screen one pixel wider.
      {"1200 x 1200 at (2400, 2400) on 3600 x 3600 beyond the byte limit", 1200, 1200, 2400, 2400, 3600, 3600, 1200,
       1200, uint64_t(30) << 20},
      {"1200 x 1200 at (2400, 2400) on 3601 x 3600 beyond the byte limit", 1200, 1200, 2400, 2400, 3601, 3600, 1200,
       1200, uint64_t(30) << 20},
      {"1300 x 1300 on 3900 x 3900, within the pixels any file may give", 1300, 1300, 0, 0, 3900, 3900, 3900, 3900,
       0},
      {"4083 x 4083 on 12249 x 12249, beyond them and more than the file pays for", 4083, 4083, 0, 0, 12249, 12249,
       4083, 4083, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = GifOnScreen(c.iw, c.ih, c.left, c.top, c.sw, c.sh);
    ASSERT_LT(file.size(), size_t(1) << 20);
    const ByteLimit limit(c.byteLimit != 0 ? c.byteLimit : rastcodec::DibByteLimit());
    Bytes dib;
    size_t peak;
    {
      const PeakMemory memory;
      ASSERT_TRUE(rastcodec::DecodeGif(file.data(), file.size(), &dib));
      peak = memory.bytes();
    }
    const rastcodec::DibView v = View(dib);
    EXPECT_EQ(c.width, v.width);
    EXPECT_EQ(c.height, v.height);
    const bool onScreen = c.width == c.sw;
    const int x0 = onScreen ? c.left : 0, y0 = onScreen ? c.top : 0;
    auto index = [&](int x, int y) { return rastcodec::PackedIndex(v.Row(y), 8, x); };
    EXPECT_EQ(1, index(x0, y0));
    EXPECT_EQ(ImageIndex(c.iw - 1, c.ih - 1, c.iw, c.ih), index(x0 + c.iw - 1, y0 + c.ih - 1));
    if (onScreen) {
      EXPECT_EQ(0, index(c.sw - 1, c.sh - 1));   // the background
    }
    EXPECT_LT(peak, uint64_t(v.width) * uint64_t(v.height) + (size_t(20) << 20));
  }
}

// GIF and JPEG pictures reach the program in colour, three bytes a pixel:
// a picture whose colour DIB fits the byte limit exactly reads and
// converts; one byte less of room refuses it, for its size, before it is
// decoded (1024 x 1024: 3 MiB in colour, 1 MiB as indices or grey).
TEST(Claims, ColourSizeCountedBeforeDecoding) {
  crafted::JpegCoding greyArithmetic;
  greyArithmetic.grey = greyArithmetic.arithmetic = true;
  const struct {
    const char* name;
    Bytes file;
    crafted::Decoder decode;
  } cases[] = {
      {"JPEG grey arithmetic", crafted::Jpeg(1024, 1024, greyArithmetic, [](int, int) { return Bgr{9, 9, 9}; }),
       rastcodec::DecodeJpeg},
      {"GIF", GifOnScreen(1024, 1024, 0, 0, 1024, 1024), rastcodec::DecodeGif},
  };
  const uint64_t colourBytes = uint64_t(1024) * 3 * 1024;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      const ByteLimit limit(colourBytes);
      Bytes dib, colour;
      ASSERT_TRUE(c.decode(c.file.data(), c.file.size(), &dib));
      ASSERT_EQ(8, rastcodec::DibBitCount(dib.data(), dib.size()));
      ASSERT_TRUE(rastcodec::ConvertDibDepth(dib.data(), dib.size(), 24, &colour));
      rastcodec::DibView v;
      EXPECT_TRUE(rastcodec::ParseDib(colour.data(), colour.size(), rastcodec::DibLayout::Standard, &v));
      EXPECT_EQ(colourBytes, v.stride * uint64_t(v.height));
    }
    const ByteLimit limit(colourBytes - 1);
    Bytes dib;
    EXPECT_FALSE(c.decode(c.file.data(), c.file.size(), &dib));
    EXPECT_EQ(int(rastcodec::Refusal::TooLarge), int(rastcodec::LastRefusal()));
  }
}

}  // namespace
