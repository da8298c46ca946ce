// TIFF: files written by libtiff itself in the layouts other programs use,
// read by our decoder; and our files read back by libtiff, to see every
// option and the 16-bit sample layout in them.

#include "fixtures.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using namespace fixtures;
using rastcodec::Bytes;

// Stored samples of pixel (x, y) of a DIB, y from the top: the index (up to
// 8 bits), blue, green, red (24), or the 16-bit samples of the wide layouts.
std::vector<uint32_t> DibSamples(const Bytes& dib, int x, int y) {
  // The view is read with the wide layout, so 16- and 48-bit pixels come back as 16-bit samples,
  // not as bytes. At 8 bits or fewer the packed index is returned, and 24-bit pixels give their
  // three bytes in stored order. Otherwise n = bits / 16 samples are read: at 48 bits, sample 1 of
  // pixel 2 starts 2 * (3 * 2 + 1) = 14 bytes into the row.
  const rastcodec::DibView v = View(dib, rastcodec::DibLayout::WideSamples);
  const uint8_t* row = v.Row(y);
  if (v.bits <= 8) return {rastcodec::PackedIndex(row, v.bits, x)};
  if (v.bits == 24) return {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
  std::vector<uint32_t> out;
  const int n = v.bits / 16;
  for (int c = 0; c < n; ++c) {
    uint16_t s;
    // Copying the two bytes avoids an unaligned read and keeps the samples in machine order, the
    // order WideDib writes.
    std::memcpy(&s, row + 2 * (n * x + c), 2);
    out.push_back(s);
  }
  return out;
}

// Packs samples of 1 to 16 bits, leftmost in the high bits (16 in machine order).
void PutSample(uint8_t* row, uint64_t i, int bits, uint32_t v) {
  // Below 16 bits the sample is ORed in, so the row must be zeroed first, and v must be below
  // 2^bits or its extra bits land on the sample to its left. With 2 bits, sample 5 starts at bit
  // 10: byte 1, shifted left by 8 - 2 - 2 = 4.
  if (bits == 16) {
    const uint16_t s = uint16_t(v);
    std::memcpy(row + 2 * i, &s, 2);
  } else {
    const uint64_t bit = i * uint64_t(bits);
    row[bit / 8] |= uint8_t(v << (8 - bits - bit % 8));
  }
}

// Inverse of PutSample. With 1 bit, sample 9 is bit 9: byte 1, shifted right by 8 - 1 - 1 = 6,
// then masked to one bit.
uint32_t GetSample(const uint8_t* row, uint64_t i, int bits) {
  if (bits == 16) {
    uint16_t s;
    std::memcpy(&s, row + 2 * i, 2);
    return s;
  }
  const uint64_t bit = i * uint64_t(bits);
  return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

// The tests build these with braces in member order: width, height, bits, samples, photometric,
// planar, tile, colour map, sample, orientation. For pixel (x, y), sample(x, y, s) gives stored
// sample s, which is the plane number when planes are separate.
struct TiffFields {
  uint32_t w, h;
  uint16_t bits, samples, photometric;
  uint16_t planar = PLANARCONFIG_CONTIG;
  uint32_t tile = 0;                 // tile side, 0 for strips
  std::vector<uint16_t> colourMap;   // red, green, blue runs of 2^bits
  std::function<uint32_t(uint32_t x, uint32_t y, uint16_t s)> sample;
  uint16_t orientation = 0;          // no tag
};

// Writes a picture with libtiff to a temporary file and returns the file's bytes, or nothing if
// libtiff can't open it. Failures are recorded as test failures instead of stopping.
Bytes WriteWithLibtiff(const TiffFields& fields) {
  TempFile file("foreign.tif");
  TIFF* tif = TIFFOpen(file.c_str(), "w");
  EXPECT_NE(nullptr, tif);
  if (tif == nullptr) return {};
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, fields.w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, fields.h);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, fields.bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, fields.samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, fields.photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, fields.planar);
  if (fields.photometric == PHOTOMETRIC_SEPARATED) TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
  if (fields.orientation != 0) TIFFSetField(tif, TIFFTAG_ORIENTATION, fields.orientation);
  // RGB has three colour samples, CMYK four and anything else one. Any further samples are
  // declared as unassociated alpha: RGBA with 4 samples gets one extra sample, grey with 2 gets
  // one too.
  const uint16_t colours = fields.photometric == PHOTOMETRIC_RGB || fields.photometric == PHOTOMETRIC_SEPARATED
                               ? (fields.photometric == PHOTOMETRIC_RGB ? 3 : 4) : 1;
  if (fields.samples > colours) {
    std::vector<uint16_t> extra(fields.samples - colours, EXTRASAMPLE_UNASSALPHA);
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(extra.size()), extra.data());
  }
  if (!fields.colourMap.empty()) {
    // The flat map holds three runs of n entries, and libtiff takes a pointer to the start of each
    // run.
    const size_t n = fields.colourMap.size() / 3;
    TIFFSetField(tif, TIFFTAG_COLORMAP, fields.colourMap.data(), fields.colourMap.data() + n,
                 fields.colourMap.data() + 2 * n);
  }
  const bool separate = fields.planar == PLANARCONFIG_SEPARATE;
  // In separate planes each plane holds one sample of every pixel, so each pixel of a row has one
  // sample and there are as many planes as samples. Contiguous data has one plane with all samples
  // of a pixel side by side.
  const uint16_t planes = separate ? fields.samples : 1, perPixel = separate ? 1 : fields.samples;
  const uint32_t rowWidth = fields.tile != 0 ? fields.tile : fields.w;
  // Bytes are rounded up. A 1-bit row 10 pixels wide takes (10 + 7) / 8 = 2 bytes, and a 16-pixel
  // tile row of 16-bit RGB takes 16 * 3 * 16 / 8 = 96.
  const size_t rowBytes = (size_t(rowWidth) * perPixel * fields.bits + 7) / 8;
  auto fillRow = [&](uint8_t* row, uint32_t x0, uint32_t y, uint16_t plane) {
    // The loop stops at the right and bottom edges of the picture, so any part of an edge tile
    // beyond the picture keeps the zeros it was cleared to.
    for (uint32_t x = 0; x < rowWidth && x0 + x < fields.w && y < fields.h; ++x) {
      for (uint16_t s = 0; s < perPixel; ++s) {
        // With separate planes perPixel is 1, so s stays 0 and the plane number picks the sample
        // asked for.
        PutSample(row, uint64_t(x) * perPixel + s, fields.bits, fields.sample(x0 + x, y, separate ? plane : s));
      }
    }
  };
  if (fields.tile != 0) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, fields.tile);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, fields.tile);
    // One tile of buffer is reused: the tile side in rows of rowBytes each.
    Bytes tile(rowBytes * fields.tile);
    for (uint16_t p = 0; p < planes; ++p) {
      for (uint32_t ty = 0; ty < fields.h; ty += fields.tile) {
        for (uint32_t tx = 0; tx < fields.w; tx += fields.tile) {
          // Clearing is needed because PutSample only ORs bits in, and edge tiles are filled only
          // in part.
          std::fill(tile.begin(), tile.end(), 0);
          for (uint32_t r = 0; r < fields.tile; ++r) fillRow(tile.data() + r * rowBytes, tx, ty + r, p);
          // TIFFWriteTile returns -1 on failure.
          EXPECT_GE(TIFFWriteTile(tif, tile.data(), tx, ty, 0, p), 0);
        }
      }
    }
  } else {
    // Two rows a strip gives several strips even in these small pictures: 3 rows make 2 strips.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2u);
    Bytes row(rowBytes);
    // Rows are written plane by plane: every row of plane 0, then every row of plane 1, and so on.
    for (uint16_t p = 0; p < planes; ++p) {
      for (uint32_t y = 0; y < fields.h; ++y) {
        std::fill(row.begin(), row.end(), 0);
        fillRow(row.data(), 0, y, p);
        EXPECT_EQ(1, TIFFWriteScanline(tif, row.data(), y, p));
      }
    }
  }
  // The file is complete only once libtiff closes it, so the bytes are read after this call.
  TIFFClose(tif);
  Bytes bytes;
  EXPECT_TRUE(rastcodec::ReadFileBytes(file.c_str(), &bytes));
  return bytes;
}

// dibBits is the bits per pixel the decoded DIB must have; expected gives DibSamples' result for
// each pixel.
struct ForeignCase {
  const char* name;
  TiffFields fields;
  int dibBits;
  std::function<std::vector<uint32_t>(uint32_t x, uint32_t y)> expected;
};

// A repeatable pattern of values from 0 to max: Wave(2, 1, 3) = (14 + 13 + 2) % 4 = 1.
uint32_t Wave(uint32_t x, uint32_t y, uint32_t max) { return (x * 7 + y * 13 + x * y) % (max + 1); }

// Three runs of n 16-bit entries: red, green, blue. Entry 3 is red 12000, green 56535 and blue
// 6939.
std::vector<uint16_t> ColourMap(int n) {
  std::vector<uint16_t> map(3 * size_t(n));
  for (int i = 0; i < n; ++i) {
    map[i] = uint16_t(i * 4000);
    map[n + i] = uint16_t(65535 - i * 3000);
    map[2 * n + i] = uint16_t(i * 257 * 9);
  }
  return map;
}

TEST(TiffForeign, LayoutsOfOtherWriters) {
  // The expectations follow each layout. Min-is-white 1 reads as 0 and 0 as 255. 2-bit grey is
  // scaled by 85, so 3 becomes 255. RGB samples come back blue first and alpha is dropped. Each
  // separate plane s is the pattern shifted 3 s rows. 16-bit min-is-white is inverted as 65535 -
  // v. The 21 x 18 tiled picture needs 2 x 2 tiles of 16 with partly filled edges. In CMYK, pixel
  // 0 has no ink and reads white, while pixel 1 has full cyan, so its red becomes 0.
  const ForeignCase cases[] = {
      {"1-bit min-is-white",
       {10, 3, 1, 1, PHOTOMETRIC_MINISWHITE, PLANARCONFIG_CONTIG, 0, {}, [](uint32_t x, uint32_t y, uint16_t) { return Wave(x, y, 1); }},
       8, [](uint32_t x, uint32_t y) { return std::vector<uint32_t>{Wave(x, y, 1) ? 0u : 255u}; }},
      {"2-bit grey",
       {7, 3, 2, 1, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, 0, {}, [](uint32_t x, uint32_t y, uint16_t) { return Wave(x, y, 3); }},
       8, [](uint32_t x, uint32_t y) { return std::vector<uint32_t>{Wave(x, y, 3) * 85}; }},
      {"4-bit palette",
       {5, 3, 4, 1, PHOTOMETRIC_PALETTE, PLANARCONFIG_CONTIG, 0, ColourMap(16), [](uint32_t x, uint32_t y, uint16_t) { return Wave(x, y, 15); }},
       8, [](uint32_t x, uint32_t y) { return std::vector<uint32_t>{Wave(x, y, 15)}; }},
      {"grey with alpha",
       {3, 2, 8, 2, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, 0, {}, [](uint32_t x, uint32_t y, uint16_t s) { return s ? 77u : Wave(x, y, 255); }},
       8, [](uint32_t x, uint32_t y) { return std::vector<uint32_t>{Wave(x, y, 255)}; }},
      {"RGBA",
       {3, 2, 8, 4, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, 0, {}, [](uint32_t x, uint32_t y, uint16_t s) { return s == 3 ? 9u : Wave(x + s, y, 255); }},
       24, [](uint32_t x, uint32_t y) { return std::vector<uint32_t>{Wave(x + 2, y, 255), Wave(x + 1, y, 255), Wave(x, y, 255)}; }},
      {"RGB in separate planes",
       {5, 5, 8, 3, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE, 0, {}, [](uint32_t x, uint32_t y, uint16_t s) { return Wave(x, y + 3 * s, 255); }},
       24, [](uint32_t x, uint32_t y) { return std::vector<uint32_t>{Wave(x, y + 6, 255), Wave(x, y + 3, 255), Wave(x, y, 255)}; }},
      {"16-bit grey",
       {3, 2, 16, 1, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, 0, {}, [](uint32_t x, uint32_t y, uint16_t) { return x + y ? 517 * x : 65535u; }},
       16, [](uint32_t x, uint32_t y) { return std::vector<uint32_t>{x + y ? 517 * x : 65535u}; }},
      {"16-bit min-is-white",
       {3, 3, 16, 1, PHOTOMETRIC_MINISWHITE, PLANARCONFIG_CONTIG, 0, {}, [](uint32_t x, uint32_t y, uint16_t) { return Wave(x, y, 65535) * 900; }},
       16, [](uint32_t x, uint32_t y) { return std::vector<uint32_t>{65535 - Wave(x, y, 65535) * 900}; }},
      {"16-bit RGB in tiles",
       {21, 18, 16, 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, 16, {}, [](uint32_t x, uint32_t y, uint16_t s) { return Wave(x, y, 60) * 1000 + s; }},
       48, [](uint32_t x, uint32_t y) { return std::vector<uint32_t>{Wave(x, y, 60) * 1000 + 2, Wave(x, y, 60) * 1000 + 1, Wave(x, y, 60) * 1000}; }},
      {"8-bit grey in separate tiles",
       {20, 17, 8, 1, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_SEPARATE, 16, {}, [](uint32_t x, uint32_t y, uint16_t) { return Wave(x, y, 255); }},
       8, [](uint32_t x, uint32_t y) { return std::vector<uint32_t>{Wave(x, y, 255)}; }},
      // CMYK goes through libtiff's RGBA conversion: red = (255 - C)(255 - K) / 255.
      {"CMYK",
       {2, 1, 8, 4, PHOTOMETRIC_SEPARATED, PLANARCONFIG_CONTIG, 0, {}, [](uint32_t x, uint32_t, uint16_t s) { return s == 3 ? 0u : x ? 255u * (s == 0) : 0u; }},
       24, [](uint32_t x, uint32_t) { return x ? std::vector<uint32_t>{255, 255, 0} : std::vector<uint32_t>{255, 255, 255}; }},
  };
  // Each case is written by libtiff, decoded, and checked for size, depth and every pixel. ASSERT
  // ends the whole test at the first failing case.
  for (const ForeignCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = WriteWithLibtiff(c.fields);
    Bytes dib;
    ASSERT_TRUE(rastcodec::DecodeTiff(file.data(), file.size(), &dib));
    const rastcodec::DibView v = View(dib, rastcodec::DibLayout::WideSamples);
    ASSERT_EQ(c.dibBits, v.bits);
    ASSERT_EQ(int(c.fields.w), v.width);
    ASSERT_EQ(int(c.fields.h), v.height);
    for (uint32_t y = 0; y < c.fields.h; ++y) {
      for (uint32_t x = 0; x < c.fields.w; ++x) {
        // Comparing whole sample vectors checks the sample count as well as the values.
        ASSERT_EQ(c.expected(x, y), DibSamples(dib, int(x), int(y))) << "pixel " << x << "," << y;
      }
    }
    // Only the palette case has a map. Its entry 3 must come through as the high byte of each
    // 16-bit component.
    if (!c.fields.colourMap.empty()) {
      const Bgr e = v.Colour(3);
      // Bgr is ordered blue, green, red: 6939 >> 8 = 27, 56535 >> 8 = 220 and 12000 >> 8 = 46.
      EXPECT_EQ((Bgr{uint8_t(3 * 257 * 9 >> 8), uint8_t((65535 - 9000) >> 8), uint8_t(12000 >> 8)}), e);
    }
  }
}

// A layout read through libtiff's RGBA conversion holds its whole raster,
// four bytes a pixel, beside the DIB of three: a picture whose raster fits
// the library's byte limit exactly reads; one byte less of room refuses
// it, for its size, before it is decoded.
TEST(TiffForeign, ConversionThroughRgbaCountsFourBytesAPixel) {
  // A 256 x 192 picture whose RGBA raster takes 256 * 192 * 4 = 196608 bytes.
  const uint32_t w = 256, h = 192;
  TiffFields cmyk{w, h, 8, 4, PHOTOMETRIC_SEPARATED, PLANARCONFIG_CONTIG, 0, {},
                  [](uint32_t x, uint32_t y, uint16_t s) { return s == 3 ? 0u : Wave(x, y + s, 255); }};
  const Bytes file = WriteWithLibtiff(cmyk);
  const uint64_t raster = uint64_t(w) * h * 4;
  {
    // The braces end this limit's lifetime before the tighter one is set below.
    const ByteLimit limit(raster);
    Bytes dib;
    ASSERT_TRUE(rastcodec::DecodeTiff(file.data(), file.size(), &dib));
    EXPECT_EQ(24, View(dib).bits);
    // With no black, each colour is 255 minus its ink: at (7, 5) cyan is Wave(7, 5, 255) = 149, so
    // red is 106. Bgr order puts blue, from the ink at y + 2, first.
    EXPECT_EQ((std::vector<uint32_t>{255 - Wave(7, 5 + 2, 255), 255 - Wave(7, 5 + 1, 255), 255 - Wave(7, 5, 255)}),
              DibSamples(dib, 7, 5));
  }
  const ByteLimit limit(raster - 1);
  Bytes dib;
  // With one byte less of room, decoding must fail and the reason must be the size.
  EXPECT_FALSE(rastcodec::DecodeTiff(file.data(), file.size(), &dib));
  EXPECT_EQ(int(rastcodec::Refusal::TooLarge), int(rastcodec::LastRefusal()));
}

// libtiff writing a picture of one strip, contiguous samples.
TIFF* OpenOneStrip(const TempFile& file, uint32_t w, uint32_t h, uint16_t bits, uint16_t samples,
                   uint16_t photometric, uint16_t compression) {
  // The whole picture is one strip of h rows. The caller writes the rows and closes the file;
  // nullptr means libtiff couldn't open it.
  TIFF* tif = TIFFOpen(file.c_str(), "w");
  if (tif == nullptr) return nullptr;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
  return tif;
}

// Flat pictures pack as tightly as each coding can: the bound on what a
// strip may unpack to must still let them through.
TEST(TiffForeign, FlatPicturesOfEveryCodingRead) {
  // Fax codings take 1-bit samples, the others 8. Sides of up to 4096 give strips that code to
  // very few bytes but unpack to millions.
  const struct {
    const char* name;
    uint16_t compression, bits;
    uint32_t side;
  } cases[] = {
      {"none", COMPRESSION_NONE, 8, 512},          {"PackBits", COMPRESSION_PACKBITS, 8, 2048},
      {"LZW", COMPRESSION_LZW, 8, 2048},           {"deflate", COMPRESSION_ADOBE_DEFLATE, 8, 2048},
      {"fax group 4", COMPRESSION_CCITTFAX4, 1, 4096}, {"fax group 3", COMPRESSION_CCITTFAX3, 1, 4096},
      {"fax run lengths", COMPRESSION_CCITTRLE, 1, 4096}, {"PixarLog", COMPRESSION_PIXARLOG, 8, 2048},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFile file("flat.tif");
    TIFF* tif = OpenOneStrip(file, c.side, c.side, c.bits, 1, PHOTOMETRIC_MINISWHITE, c.compression);
    ASSERT_NE(nullptr, tif);
    // An all-zero row, which is white in min-is-white. At 1 bit and side 4096 that is 512 bytes.
    Bytes row(size_t(c.side) * c.bits / 8, 0);
    for (uint32_t y = 0; y < c.side; ++y) ASSERT_EQ(1, TIFFWriteScanline(tif, row.data(), y, 0));
    TIFFClose(tif);
    Bytes bytes, dib;
    ASSERT_TRUE(rastcodec::ReadFileBytes(file.c_str(), &bytes));
    ASSERT_TRUE(rastcodec::DecodeTiff(bytes.data(), bytes.size(), &dib)) << bytes.size() << " bytes";
    const rastcodec::DibView v = View(dib);
    EXPECT_EQ(int32_t(c.side), v.width);
    EXPECT_EQ(int32_t(c.side), v.height);
    // The decoded DIB has one byte per pixel here, and the last pixel of the last row must be
    // white.
    EXPECT_EQ(255, v.Row(int32_t(c.side) - 1)[c.side - 1]);   // white is zero
  }
}

// LogLuv pictures, which only libtiff's colour conversion reads: libtiff's
// own test picture logluv-3c-16b.tiff is one, three 16-bit samples of log
// luminance and chromaticity, SGILog coded. Flat ones pack 129 pixels in two
// bytes of each byte plane.
TEST(TiffForeign, LogLuvPicturesRead) {
  // The flat cases are 16 * 129 = 2064 pixels wide. The others vary luminance and chromaticity
  // across the picture so that corners differ.
  const struct {
    const char* name;
    uint16_t compression, photometric;
    uint32_t w, h;
    bool flat;
  } cases[] = {
      {"LogLuv as libtiff's test picture", COMPRESSION_SGILOG, PHOTOMETRIC_LOGLUV, 40, 30, false},
      {"LogLuv in 24 bits", COMPRESSION_SGILOG24, PHOTOMETRIC_LOGLUV, 40, 30, false},
      {"flat LogLuv", COMPRESSION_SGILOG, PHOTOMETRIC_LOGLUV, 16 * 129, 64, true},
      {"flat LogL", COMPRESSION_SGILOG, PHOTOMETRIC_LOGL, 16 * 129, 64, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // LogL stores luminance alone; LogLuv adds the two chromaticity samples.
    const uint16_t samples = c.photometric == PHOTOMETRIC_LOGL ? 1 : 3;
    const TempFile file("logluv.tif");
    TIFF* tif = OpenOneStrip(file, c.w, c.h, 16, samples, c.photometric, c.compression);
    ASSERT_NE(nullptr, tif);
    // Signed 16-bit samples and the 16-bit SGILog data format: the row handed to libtiff holds the
    // encoded values computed below.
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_INT);
    TIFFSetField(tif, TIFFTAG_SGILOGDATAFMT, SGILOGDATAFMT_16BIT);
    std::vector<int16_t> row(size_t(c.w) * samples);
    for (uint32_t y = 0; y < c.h; ++y) {
      for (uint32_t x = 0; x < c.w; ++x) {
        // Luminance and chromaticity (x', y') as log luminance and u', v' in
        // 1/32768; libtiff takes the luminance for 24 bits from another scale.
        const double lum = c.flat ? 0.05 : 0.002 + 0.1 * x / c.w, cx = c.flat ? 0.3127 : 0.25 + 0.15 * y / c.h;
        // d is the denominator of the CIE 1976 conversion u' = 4x / d, v' = 9y / d. For the flat
        // white point, d is about 6.32, u' about 0.198 and v' about 0.468.
        const double cy = c.flat ? 0.329 : 0.3 + 0.1 * x / c.w, d = -2 * cx + 12 * cy + 3;
        int16_t* p = row.data() + size_t(x) * samples;
        const bool bits24 = c.compression == COMPRESSION_SGILOG24;
        // In the 16-bit scale a luminance of 0.05 has log2 about -4.32, giving 256 * 59.68, about
        // 15277.
        p[0] = int16_t(bits24 ? 3314 + 256 * (std::log2(lum) + 12) : 256 * (std::log2(lum) + 64));
        if (samples == 3) {
          p[1] = int16_t(4 * cx / d * 32768);
          p[2] = int16_t(9 * cy / d * 32768);
        }
      }
      ASSERT_EQ(1, TIFFWriteScanline(tif, row.data(), y, 0));
    }
    TIFFClose(tif);

    // libtiff's own decoding, top row first.
    tif = TIFFOpen(file.c_str(), "r");
    ASSERT_NE(nullptr, tif);
    std::vector<uint32_t> raster(size_t(c.w) * c.h);
    // libtiff's own conversion to packed RGBA, top row first, is the reference. It returns 1 on
    // success.
    ASSERT_EQ(1, TIFFReadRGBAImageOriented(tif, c.w, c.h, raster.data(), ORIENTATION_TOPLEFT, 0));
    TIFFClose(tif);
    std::vector<Bgr> expected;
    // Alpha is dropped and the channels are stored blue first, to compare with the decoder's
    // colours.
    for (uint32_t p : raster) expected.push_back(Bgr{uint8_t(TIFFGetB(p)), uint8_t(TIFFGetG(p)), uint8_t(TIFFGetR(p))});

    Bytes bytes, dib;
    ASSERT_TRUE(rastcodec::ReadFileBytes(file.c_str(), &bytes));
    ASSERT_TRUE(rastcodec::DecodeTiff(bytes.data(), bytes.size(), &dib)) << bytes.size() << " bytes";
    // The decoder's colours must match libtiff's exactly, with no channel off by even one.
    EXPECT_EQ(0, MaxChannelError(expected, Colours(dib)));
    // A non-flat picture must differ between its first and last pixel; flat ones are exempt.
    EXPECT_TRUE(c.flat || !(expected.front() == expected.back()));   // a picture, not a blank
  }
}

// The DIB block itself: wide rows lie top row first without padding, 8-bit
// ones bottom row first with padding.
TEST(TiffForeign, RowOrderInTheBlock) {
  const uint32_t w = 3, h = 2;
  for (uint16_t bits : {uint16_t(8), uint16_t(16)}) {
    SCOPED_TRACE("bits per sample " + std::to_string(bits));
    // The top row is bright and the bottom row dim, so where each row lies in the block shows the
    // order.
    const uint32_t top = bits == 16 ? 65535 : 255, bottom = bits == 16 ? 1000 : 10;
    const Bytes file = WriteWithLibtiff(
        {w, h, bits, 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, 0, {}, [&](uint32_t, uint32_t y, uint16_t) { return y ? bottom : top; }});
    Bytes dib;
    ASSERT_TRUE(rastcodec::DecodeTiff(file.data(), file.size(), &dib));
    // 40 bytes is the size of the standard DIB info header with no colour table, so the pixels
    // follow it at once.
    const uint64_t pixels = rastcodec::DibBitsOffset(dib.data(), dib.size());
    ASSERT_EQ(40u, pixels);
    // Bytes 20 and 14 of that header hold the image size and the bits per pixel.
    const uint32_t sizeImage = rastcodec::Get32(dib.data() + 20);
    if (bits == 16) {
      EXPECT_EQ(48, rastcodec::Get16(dib.data() + 14));
      // At 16 bits a row is 3 * 6 = 18 bytes with no padding, 36 bytes in all. The top row comes
      // first, and the second row starts 18 bytes in.
      EXPECT_EQ(w * h * 6, sizeImage);
      uint16_t first, second;
      std::memcpy(&first, dib.data() + pixels, 2);
      std::memcpy(&second, dib.data() + pixels + w * 6, 2);
      EXPECT_EQ(top, first);
      EXPECT_EQ(bottom, second);
    } else {
      EXPECT_EQ(24, rastcodec::Get16(dib.data() + 14));
      // At 8 bits a row is 9 bytes, padded to 12, 24 bytes in all. The bottom row comes first, so
      // byte 12 begins the top row.
      EXPECT_EQ(12u * h, sizeImage);
      EXPECT_EQ(bottom, dib[pixels]);
      EXPECT_EQ(top, dib[pixels + 12]);
    }
  }
}

// Nothing asks a writer to store its strips in the order of the rows: a
// grey 3 x 4 picture of one row a strip, the strips stored last row first,
// reads as the rows are numbered (pixel value 10 y + x).
TEST(TiffForeign, StripsStoredOutOfOrderRead) {
  const uint32_t w = 3, h = 4;
  // The directory sits at offset 8: a 2-byte count, 12 bytes an entry, and 4 bytes for the next
  // directory's offset. That makes 122 bytes, with the arrays of strip offsets at 122, strip byte
  // counts at 138 and pixels at 154.
  const uint32_t entries = 9, ifdEnd = 8 + 2 + 12 * entries + 4;
  const uint32_t offsets = ifdEnd, counts = offsets + 4 * h, data = counts + 4 * h;
  // Standard TIFF tags in rising order: width, length, bits per sample, compression 1 (none),
  // photometric 1 (min-is-black), strip offsets, samples per pixel, rows per strip and strip byte
  // counts. Type 3 is a 16-bit and type 4 a 32-bit count. Four 32-bit offsets or counts don't fit
  // an entry, so those entries point to the arrays.
  const uint32_t tags[entries][4] = {   // tag, type, count, value
      {256, 4, 1, w}, {257, 4, 1, h}, {258, 3, 1, 8}, {259, 3, 1, 1}, {262, 3, 1, 1},
      {273, 4, h, offsets}, {277, 3, 1, 1}, {278, 4, 1, 1}, {279, 4, h, counts}};
  // Zero-filled, so the next-directory offset stays 0 and the file has one directory.
  Bytes t(data + w * h, 0);
  // "II" and 42 declare a little-endian TIFF, so Put16 and Put32 must write little-endian for the
  // file to hold together.
  t[0] = 'I'; t[1] = 'I'; rastcodec::Put16(&t[2], 42);
  rastcodec::Put32(&t[4], 8);
  rastcodec::Put16(&t[8], entries);
  for (uint32_t i = 0; i < entries; ++i) {
    uint8_t* e = &t[10 + 12 * i];
    rastcodec::Put16(e, tags[i][0]);
    // With a count of 1, a 16-bit value sits in the first two bytes of the value field, which a
    // little-endian 32-bit write of a small value fills.
    rastcodec::Put16(e + 2, tags[i][1]);
    rastcodec::Put32(e + 4, tags[i][2]);
    rastcodec::Put32(e + 8, tags[i][3]);
  }
  for (uint32_t y = 0; y < h; ++y) {
    // Row y is stored at data + (h - 1 - y) * w: row 0 at 163 and row 3 at 154.
    const uint32_t at = data + (h - 1 - y) * w;
    rastcodec::Put32(&t[offsets + 4 * y], at);
    rastcodec::Put32(&t[counts + 4 * y], w);
    // Each value tells its place, so a misplaced strip shows: row 2, column 1 holds 21.
    for (uint32_t x = 0; x < w; ++x) t[at + x] = uint8_t(10 * y + x);
  }
  Bytes dib;
  ASSERT_TRUE(rastcodec::DecodeTiff(t.data(), t.size(), &dib));
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) EXPECT_EQ(std::vector<uint32_t>{10 * y + x}, DibSamples(dib, int(x), int(y)));
  }
}

// The Orientation tag says which sides the file's first row and column
// show. A 3 x 2 picture stored with a bright pixel A at (0, 0) and a dimmer
// B at (1, 0): where both are seen, for every kind of picture.
TEST(TiffForeign, OrientationIsHonouredForEveryKind) {
  struct Seen {
    uint16_t orientation;
    int w, h, ax, ay, bx, by;
  };
  // The last four orientations swap rows and columns, so the picture is seen as 2 x 3. In RIGHTTOP
  // the stored first row becomes the right column, read downwards, so A lands at (1, 0) and B at
  // (1, 1).
  const Seen seen[] = {{ORIENTATION_TOPLEFT, 3, 2, 0, 0, 1, 0},  {ORIENTATION_TOPRIGHT, 3, 2, 2, 0, 1, 0},
                       {ORIENTATION_BOTRIGHT, 3, 2, 2, 1, 1, 1}, {ORIENTATION_BOTLEFT, 3, 2, 0, 1, 1, 1},
                       {ORIENTATION_LEFTTOP, 2, 3, 0, 0, 0, 1},  {ORIENTATION_RIGHTTOP, 2, 3, 1, 0, 1, 1},
                       {ORIENTATION_RIGHTBOT, 2, 3, 1, 2, 1, 1}, {ORIENTATION_LEFTBOT, 2, 3, 0, 2, 0, 1}};
  // Stored sample of kind k: A, B or dark; CMYK through libtiff's RGBA path
  // (A white, B grey, the rest black).
  struct Kind {
    const char* name;
    uint16_t bits, samples, photometric;
    uint32_t a, b, dark;
  };
  // For every kind, A's first sample must exceed B's and B's must exceed every other pixel's. The
  // palette indices 2 > 1 > 0 give that order directly. In CMYK only black ink is used, so no
  // black is white and full black is darkest.
  const Kind kinds[] = {{"8-bit grey", 8, 1, PHOTOMETRIC_MINISBLACK, 200, 100, 0},
                        {"16-bit grey", 16, 1, PHOTOMETRIC_MINISBLACK, 60000, 30000, 0},
                        {"palette", 8, 1, PHOTOMETRIC_PALETTE, 2, 1, 0},
                        {"8-bit RGB", 8, 3, PHOTOMETRIC_RGB, 200, 100, 0},
                        {"16-bit RGB", 16, 3, PHOTOMETRIC_RGB, 60000, 30000, 0},
                        {"CMYK", 8, 4, PHOTOMETRIC_SEPARATED, 0, 128, 255}};
  for (const Kind& k : kinds) {
    for (const Seen& o : seen) {
      SCOPED_TRACE(testing::Message() << k.name << ", orientation " << o.orientation);
      // The sampler is set after building f, since it needs k.
      TiffFields f{3, 2, k.bits, k.samples, k.photometric, PLANARCONFIG_CONTIG, 0, {}, nullptr, o.orientation};
      if (k.photometric == PHOTOMETRIC_PALETTE) f.colourMap = ColourMap(256);
      // k is captured by reference, which holds because f is written within this iteration.
      f.sample = [&k](uint32_t x, uint32_t y, uint16_t s) {
        if (k.photometric == PHOTOMETRIC_SEPARATED && s < 3) return 0u;   // no ink but black
        return y == 0 && x == 0 ? k.a : y == 0 && x == 1 ? k.b : k.dark;
      };
      const Bytes file = WriteWithLibtiff(f);
      Bytes dib;
      ASSERT_TRUE(rastcodec::DecodeTiff(file.data(), file.size(), &dib));
      const rastcodec::DibView v = View(dib, rastcodec::DibLayout::WideSamples);
      ASSERT_EQ(o.w, v.width);
      ASSERT_EQ(o.h, v.height);
      // The first stored sample of a pixel tells A, B and the dark ones apart.
      const uint32_t a = DibSamples(dib, o.ax, o.ay)[0], b = DibSamples(dib, o.bx, o.by)[0];
      // dark is the brightest first sample among all pixels other than A and B.
      uint32_t dark = 0;
      for (int y = 0; y < o.h; ++y) {
        for (int x = 0; x < o.w; ++x) {
          if ((x != o.ax || y != o.ay) && (x != o.bx || y != o.by)) dark = std::max(dark, DibSamples(dib, x, y)[0]);
        }
      }
      EXPECT_GT(a, b) << "A is seen at " << o.ax << "," << o.ay;
      EXPECT_GT(b, dark) << "B is seen at " << o.bx << "," << o.by;
    }
  }
}

// Our file on disk, opened by libtiff.
struct Written {
  TempFile file{"written.tif"};
  TIFF* tif = nullptr;
  // A failed write or open is only recorded, and tif stays null, so every caller asserts on tif
  // before using it.
  explicit Written(const Bytes& bytes) {
    EXPECT_TRUE(rastcodec::WriteFileBytes(file.c_str(), bytes));
    tif = TIFFOpen(file.c_str(), "r");
    EXPECT_NE(nullptr, tif);
  }
  ~Written() {
    if (tif != nullptr) TIFFClose(tif);
  }
  // TIFFGetFieldDefaulted gives libtiff's default for a tag the file lacks, and v stays 0 if there
  // is none. The pointer must match the tag's width, so 32-bit tags go through Tag32 and 16-bit
  // ones through Tag16.
  uint32_t Tag32(ttag_t tag) {
    uint32_t v = 0;
    TIFFGetFieldDefaulted(tif, tag, &v);
    return v;
  }
  uint16_t Tag16(ttag_t tag) {
    uint16_t v = 0;
    TIFFGetFieldDefaulted(tif, tag, &v);
    return v;
  }
};

// A failed encode is recorded, and the returned file is then empty.
Bytes WriteTiff(const Bytes& dib, TiffOptions options) {
  Bytes file;
  EXPECT_TRUE(rastcodec::EncodeTiff(dib.data(), dib.size(), options, &file));
  return file;
}

// Options 1, 5 and 32773 are the TIFF tag numbers for none, LZW and PackBits. Neither 2 nor 0 is
// taken as a tag: both must give PackBits.
TEST(TiffOptions, CompressionTag) {
  const struct {
    int32_t option;
    uint16_t tag;
  } cases[] = {{1, COMPRESSION_NONE}, {5, COMPRESSION_LZW}, {32773, COMPRESSION_PACKBITS},
               {2, COMPRESSION_PACKBITS}, {0, COMPRESSION_PACKBITS}};
  const Bytes dib = Dib24(5, 4);
  for (const auto& c : cases) {
    SCOPED_TRACE("TiffCompression " + std::to_string(c.option));
    // Only the third option value varies here, so it is the compression option.
    const Bytes file = WriteTiff(dib, TiffOptions{0, 8, c.option, 10, 8});
    Written w(file);
    ASSERT_NE(nullptr, w.tif);
    EXPECT_EQ(c.tag, w.Tag16(TIFFTAG_COMPRESSION));
    Bytes back;
    ASSERT_TRUE(rastcodec::DecodeTiff(file.data(), file.size(), &back));
    // Whatever the coding, the file must decode to the same colours.
    EXPECT_EQ(Colours(dib), Colours(back));
  }
}

TEST(TiffOptions, StripRows) {
  const struct {
    int32_t option;
    uint32_t rows;
  } cases[] = {{1, 1}, {3, 3}, {10, 10}, {1024, 10}};
  const Bytes dib = Dib8(4, 10, IndexPattern);
  for (const auto& c : cases) {
    Written w(WriteTiff(dib, TiffOptions{0, 8, 5, c.option, 8}));
    ASSERT_NE(nullptr, w.tif);
    EXPECT_EQ(c.rows, w.Tag32(TIFFTAG_ROWSPERSTRIP)) << "TiffStripsize " << c.option;
    // The strip count is rows rounded up to whole strips: 3 rows a strip gives 4 strips.
    EXPECT_EQ((10 + c.rows - 1) / c.rows, TIFFNumberOfStrips(w.tif));
  }
  // Option 0 leaves the choice to the encoder, and only a usable value of at least one row is
  // required.
  Written chosen(WriteTiff(dib, TiffOptions{0, 8, 5, 0, 8}));
  ASSERT_NE(nullptr, chosen.tif);
  EXPECT_GE(chosen.Tag32(TIFFTAG_ROWSPERSTRIP), 1u);
}

// Sample s of pixel (x, y) in the written file.
uint32_t FileSample(Written& w, uint32_t x, uint32_t y, uint16_t s) {
  // The whole row y of plane 0 is read, so this works only for contiguous samples. In 16-bit RGB,
  // sample 2 of pixel 1 is sample 5 of the row, bytes 10 and 11.
  Bytes row(size_t(TIFFScanlineSize(w.tif)));
  EXPECT_EQ(1, TIFFReadScanline(w.tif, row.data(), y, 0));
  return GetSample(row.data(), uint64_t(x) * w.Tag16(TIFFTAG_SAMPLESPERPIXEL) + s, w.Tag16(TIFFTAG_BITSPERSAMPLE));
}

// Builds a DIB in the wide layout with n = bits / 16 16-bit samples a pixel, each in machine order
// as DibSamples reads them.
Bytes WideDib(int w, int h, int bits, const std::function<uint16_t(int x, int y, int c)>& sample) {
  rastcodec::DibImage img;
  EXPECT_TRUE(img.Create(w, h, bits, rastcodec::DibLayout::WideSamples));
  const int n = bits / 16;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < n; ++c) {
        const uint16_t s = sample(x, y, c);
        std::memcpy(img.Row(y) + 2 * (n * x + c), &s, 2);
      }
    }
  }
  return img.data;
}

// Bits per sample, photometric interpretation and the values written for
// each kind of DIB; pixel (1, 1) of each picture is checked.
TEST(TiffOptions, SampleDepthAndValues) {
  const Bytes colour = Dib24(3, 3);
  const Bytes palette = Dib8(3, 3, IndexPattern);
  const Bytes grey = Dib8(3, 3, IndexPattern, true);
  // Grey 65534 is what the program writes for its sample 32767.
  const Bytes wideGrey = WideDib(3, 3, 16, [](int x, int y, int) { return uint16_t(x == 1 && y == 1 ? 65534 : 7 * x); });
  // Pixel (1, 1) has samples 1101, 2101 and 3101. Stored sample 0 is blue, so the file's red,
  // green, blue order is 3101, 2101, 1101. At 8 bits these become the high bytes 12, 8 and 4, just
  // as grey 65534 becomes 255.
  const Bytes wideColour = WideDib(3, 3, 48, [](int x, int y, int c) { return uint16_t(1000 * (c + 1) + 100 * x + y); });
  const Bgr px = Pattern(1, 1);
  const uint32_t idx = uint32_t(IndexPattern(1, 1));
  const struct {
    const char* name;
    const Bytes* dib;
    int32_t option;
    uint16_t bits, photometric;
    std::vector<uint32_t> pixel;   // samples of pixel (1, 1) in file order
  } cases[] = {
      {"colour 8", &colour, 8, 8, PHOTOMETRIC_RGB, {px.r, px.g, px.b}},
      {"colour 24", &colour, 24, 8, PHOTOMETRIC_RGB, {px.r, px.g, px.b}},
      {"colour own depth", &colour, 0, 8, PHOTOMETRIC_RGB, {px.r, px.g, px.b}},
      {"colour 16", &colour, 16, 16, PHOTOMETRIC_RGB, {px.r * 257u, px.g * 257u, px.b * 257u}},
      {"palette 8", &palette, 8, 8, PHOTOMETRIC_PALETTE, {idx}},
      {"palette 16", &palette, 16, 16, PHOTOMETRIC_MINISBLACK, {idx * 257}},
      {"grey ramp 8", &grey, 8, 8, PHOTOMETRIC_MINISBLACK, {idx}},
      {"wide grey 16", &wideGrey, 16, 16, PHOTOMETRIC_MINISBLACK, {65534}},
      {"wide grey own depth", &wideGrey, 0, 16, PHOTOMETRIC_MINISBLACK, {65534}},
      {"wide grey 8", &wideGrey, 8, 8, PHOTOMETRIC_MINISBLACK, {255}},
      {"wide colour 48", &wideColour, 48, 16, PHOTOMETRIC_RGB, {3101, 2101, 1101}},
      {"wide colour 8", &wideColour, 8, 8, PHOTOMETRIC_RGB, {12, 8, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Compression 1 and 1024 rows a strip, so FileSample reads uncompressed rows.
    Written w(WriteTiff(*c.dib, TiffOptions{0, c.option, 1, 1024, 16}));
    ASSERT_NE(nullptr, w.tif);
    EXPECT_EQ(c.bits, w.Tag16(TIFFTAG_BITSPERSAMPLE));
    EXPECT_EQ(c.photometric, w.Tag16(TIFFTAG_PHOTOMETRIC));
    // Asserted first, since the loop below indexes the file's samples by c.pixel.
    ASSERT_EQ(c.pixel.size(), w.Tag16(TIFFTAG_SAMPLESPERPIXEL));
    for (uint16_t s = 0; s < c.pixel.size(); ++s) EXPECT_EQ(c.pixel[s], FileSample(w, 1, 1, s)) << "sample " << s;
    if (c.photometric == PHOTOMETRIC_PALETTE) {
      uint16_t *red, *green, *blue;
      ASSERT_TRUE(TIFFGetField(w.tif, TIFFTAG_COLORMAP, &red, &green, &blue));
      // Colour-map entries are 8-bit colours times 257. Red and blue are checked.
      EXPECT_EQ(PaletteColour(int(idx)).r * 257, red[idx]);
      EXPECT_EQ(PaletteColour(int(idx)).b * 257, blue[idx]);
    }
  }
}

// 16-bit pictures survive the trip through a file unchanged.
TEST(TiffOptions, WideSamplesRoundTrip) {
  for (int bits : {16, 48}) {
    // The values stay in range and differ in every sample: at x = 4, y = 2, c = 2 the sample is
    // 48623.
    const Bytes dib = WideDib(5, 3, bits, [](int x, int y, int c) { return uint16_t(65535 - 4099 * x - 257 * y - c); });
    Bytes file, back;
    ASSERT_TRUE(rastcodec::EncodeTiff(dib.data(), dib.size(), TiffOptions{0, 16, 5, 1024, 16}, &file));
    ASSERT_TRUE(rastcodec::DecodeTiff(file.data(), file.size(), &back));
    // The whole DIB must match byte for byte, header included.
    EXPECT_EQ(dib, back) << bits << " bits per pixel";
  }
}

}  // namespace

namespace {

// tiff2rgba's reading: an uncompressed RGBA TIFF, top row first.
std::vector<Bgr> Tiff2RgbaColours(const std::string& name, uint32_t* width, uint32_t* height) {
  // Reads the reference file row by row. An empty result means it couldn't be opened or has fewer
  // than three samples. A read error stops early and leaves the result short, which the caller's
  // size check catches.
  std::vector<Bgr> colours;
  TIFF* tif = TIFFOpen(name.c_str(), "r");
  if (tif == nullptr) return colours;
  uint16_t samples = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  std::vector<uint8_t> row(size_t(TIFFScanlineSize(tif)));
  for (uint32_t y = 0; y < *height && samples >= 3; ++y) {
    if (TIFFReadScanline(tif, row.data(), y, 0) < 0) break;
    for (uint32_t x = 0; x < *width; ++x) {
      // Pixels step by the file's sample count, so a fourth alpha sample is skipped.
      const uint8_t* p = &row[size_t(x) * samples];
      colours.push_back(Bgr{p[2], p[1], p[0]});
    }
  }
  TIFFClose(tif);
  return colours;
}

}  // namespace

// JPEG in TIFF, new style, as tiffcp (YCbCr and RGB, strips and tiles) and
// ImageMagick (colour and grey) write it: read as tiff2rgba reads it.
TEST(TiffForeign, JpegCompressedReadAsTiff2RgbaReadsThem) {
  // Each name gives a pair of files under jpeg_tiffs: the JPEG TIFF and the reference .rgba.tif
  // made from it.
  for (const char* name : {"ycbcr_strips", "ycbcr_tiles", "rgb_strips", "rgb_tiles", "magick_rgb", "magick_grey"}) {
    SCOPED_TRACE(name);
    const std::string base = std::string("jpeg_tiffs/") + name;
    uint32_t w = 0, h = 0;
    const std::vector<Bgr> expected = Tiff2RgbaColours(base + ".rgba.tif", &w, &h);
    // A short or empty reference would otherwise pass the colour check trivially.
    ASSERT_EQ(size_t(w) * h, expected.size());
    ASSERT_GT(w, 0u);
    Bytes file, dib;
    ASSERT_TRUE(rastcodec::ReadFileBytes((base + ".tif").c_str(), &file));
    ASSERT_TRUE(rastcodec::DecodeTiff(file.data(), file.size(), &dib));
    const rastcodec::DibView v = View(dib);
    EXPECT_EQ(int32_t(w), v.width);
    EXPECT_EQ(int32_t(h), v.height);
    // The decoded colours must equal the reference exactly.
    EXPECT_EQ(0, MaxChannelError(expected, Colours(dib)));
  }
}
