// Pictures as cameras give them and as stacks of the sky come out: mostly
// black, or a dark frame's read noise, or flat; they pack into far fewer
// bytes than the picture holds and read whatever their file's size, each as
// the reference decoder reads it (libjpeg's own reading of the file, as
// djpeg's; libtiff's RGBA reading, as tiff2rgba's) or as it was made.

#include <algorithm>

#include "crafted.h"
#include "fixtures.h"
#include "scenes.h"

namespace {

using rastcodec::Bytes;
using scenes::Kind;
using scenes::Scene;

// The first row at which the DIB differs from libjpeg's reading of the file
// as it comes (its memory source, no checks of ours), -1 when none does.
int FirstRowOffLibjpeg(const Bytes& file, const Bytes& dib) {
  const rastcodec::DibView v = fixtures::View(dib);
  std::vector<uint8_t> got(size_t(v.width) * 3);
  int off = -1;
  const auto sides = crafted::LibjpegRows(file, [&](int y, const uint8_t* want, int width) {
    if (off >= 0 || width != v.width || y >= v.height) return;
    rastcodec::RowBgr(v, y, got.data());
    if (!std::equal(got.begin(), got.end(), want)) off = y;
  });
  return sides.first == v.width && sides.second == v.height ? off : 0;
}

// The same against libtiff's RGBA reading, a strip at a time.
int FirstRowOffLibtiff(const Bytes& file, const Bytes& dib) {
  const rastcodec::DibView v = fixtures::View(dib);
  fixtures::TempFile name("reference.tif");
  EXPECT_TRUE(rastcodec::WriteFileBytes(name.c_str(), file));
  TIFF* tif = TIFFOpen(name.c_str(), "r");
  if (tif == nullptr) return 0;
  uint32_t w = 0, h = 0, strip = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &strip);
  strip = std::min(strip, h);
  int off = int(w) == v.width && int(h) == v.height ? -1 : 0;
  std::vector<uint32_t> raster(size_t(w) * strip);
  std::vector<uint8_t> want(size_t(w) * 3), got(want.size());
  for (uint32_t top = 0; off < 0 && top < h; top += strip) {
    if (!TIFFReadRGBAStrip(tif, top, raster.data())) {
      off = int(top);
      break;
    }
    // The strip's rows lie bottom row first.
    const uint32_t rows = std::min(strip, h - top);
    for (uint32_t r = 0; off < 0 && r < rows; ++r) {
      const uint32_t* p = raster.data() + size_t(rows - 1 - r) * w;
      for (uint32_t x = 0; x < w; ++x) {
        want[3 * x] = uint8_t(TIFFGetB(p[x]));
        want[3 * x + 1] = uint8_t(TIFFGetG(p[x]));
        want[3 * x + 2] = uint8_t(TIFFGetR(p[x]));
      }
      rastcodec::RowBgr(v, int32_t(top + r), got.data());
      if (got != want) off = int(top + r);
    }
  }
  TIFFClose(tif);
  return off;
}

enum class Format { Jpeg, TiffDeflate, TiffLzw, TiffJpeg, TiffWideDeflate, TiffWideLzw, Gif, Pcx };

struct CameraPicture {
  const char* name;
  Scene scene;
  Format format;
  crafted::JpegCoding jpeg = {};
};

// Named in messages and test lists by its name, not its bytes.
void PrintTo(const CameraPicture& c, std::ostream* os) { *os << c.name; }

Bytes Write(const CameraPicture& c) {
  switch (c.format) {
    case Format::Jpeg: return scenes::Jpeg(c.scene, c.jpeg);
    case Format::TiffDeflate: return scenes::Tiff(c.scene, COMPRESSION_ADOBE_DEFLATE);
    case Format::TiffLzw: return scenes::Tiff(c.scene, COMPRESSION_LZW);
    case Format::TiffJpeg: return scenes::Tiff(c.scene, COMPRESSION_JPEG);
    case Format::TiffWideDeflate: return scenes::Tiff(c.scene, COMPRESSION_ADOBE_DEFLATE, true);
    case Format::TiffWideLzw: return scenes::Tiff(c.scene, COMPRESSION_LZW, true);
    case Format::Gif: return scenes::Gif(c.scene);
    case Format::Pcx: {
      const Bytes dib = scenes::Dib(c.scene);
      Bytes file;
      EXPECT_TRUE(rastcodec::EncodePcx(dib.data(), dib.size(), PcxOptions{rastcodec::kConverterVersion, 5, 24, 1}, &file));
      return file;
    }
  }
  return {};
}

class CameraPictures : public testing::TestWithParam<CameraPicture> {};

TEST_P(CameraPictures, ReadWhateverTheirFileSize) {
  const CameraPicture& c = GetParam();
  Bytes file = Write(c);
  SCOPED_TRACE(std::to_string(c.scene.w) + " x " + std::to_string(c.scene.h) + ", " + std::to_string(file.size()) +
               " bytes");
  Bytes dib;
  bool read;
  switch (c.format) {
    case Format::Jpeg: read = rastcodec::DecodeJpeg(file.data(), file.size(), &dib); break;
    case Format::Gif: read = rastcodec::DecodeGif(file.data(), file.size(), &dib); break;
    case Format::Pcx: read = rastcodec::DecodePcx(file.data(), file.size(), &dib); break;
    default: read = rastcodec::DecodeTiff(file.data(), file.size(), &dib); break;
  }
  ASSERT_TRUE(read) << "refused as " << int(rastcodec::LastRefusal());
  switch (c.format) {
    case Format::Jpeg: EXPECT_EQ(-1, FirstRowOffLibjpeg(file, dib)); break;
    case Format::TiffJpeg: EXPECT_EQ(-1, FirstRowOffLibtiff(file, dib)); break;
    case Format::TiffWideDeflate: case Format::TiffWideLzw: EXPECT_EQ(-1, scenes::FirstWideRowOffScene(c.scene, dib)); break;
    default: EXPECT_EQ(-1, scenes::FirstRowOffScene(c.scene, dib)); break;
  }
}

crafted::JpegCoding Coding(int quality, bool arithmetic, bool progressive) {
  crafted::JpegCoding coding;
  coding.quality = quality;
  coding.arithmetic = arithmetic;
  coding.progressive = progressive;
  return coding;
}
crafted::JpegCoding Quality(int q) { return Coding(q, false, false); }

const crafted::JpegCoding kHuffman = Quality(90), kHuffmanProgressive = Coding(90, false, true),
                          kArithmetic = Coding(90, true, false), kArithmeticProgressive = Coding(90, true, true);

// A planet of 6000 x 4000 and 16-bit grey of 8000 x 6000 on a black sky, in
// the formats such pictures are kept in; camera dark frames of 18 to 61
// megapixels with a read noise of one or two levels; flat fields of 48
// megapixels, colour and grey, in every coding.
const Scene kPlanet{6000, 4000, Kind::BlackSky, true};
const Scene kPlanetGrey{8000, 6000, Kind::BlackSky, false};
const Scene kBlack{6000, 4000, Kind::Flat, true, 0};
Scene Dark(int w, int h, int noise) { return Scene{w, h, Kind::DarkFrame, true, noise}; }
Scene Flat(bool colour) { return Scene{8000, 6000, Kind::Flat, colour, 128}; }

INSTANTIATE_TEST_SUITE_P(
    Sky, CameraPictures,
    testing::Values(CameraPicture{"PlanetJpeg", kPlanet, Format::Jpeg, Quality(90)},
                    CameraPicture{"PlanetTiffDeflate", kPlanet, Format::TiffDeflate},
                    CameraPicture{"PlanetTiffLzw", kPlanet, Format::TiffLzw},
                    CameraPicture{"PlanetTiffJpeg", kPlanet, Format::TiffJpeg},
                    CameraPicture{"PlanetGif", kPlanet, Format::Gif},
                    CameraPicture{"PlanetPcx", kPlanet, Format::Pcx},
                    CameraPicture{"BlackJpeg", kBlack, Format::Jpeg, Quality(90)},
                    CameraPicture{"PlanetGrey16TiffDeflate", kPlanetGrey, Format::TiffWideDeflate},
                    CameraPicture{"PlanetGrey16TiffLzw", kPlanetGrey, Format::TiffWideLzw}),
    [](const testing::TestParamInfo<CameraPicture>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    DarkFrames, CameraPictures,
    testing::Values(CameraPicture{"Noise1At18MpQ90", Dark(5184, 3456, 1), Format::Jpeg, Quality(90)},
                    CameraPicture{"Noise1At24MpQ90", Dark(6000, 4000, 1), Format::Jpeg, Quality(90)},
                    CameraPicture{"Noise1At45MpQ85", Dark(8256, 5504, 1), Format::Jpeg, Quality(85)},
                    CameraPicture{"Noise1At61MpQ85", Dark(9504, 6336, 1), Format::Jpeg, Quality(85)},
                    CameraPicture{"Noise2At24MpQ75", Dark(6000, 4000, 2), Format::Jpeg, Quality(75)},
                    CameraPicture{"Noise2At50MpQ75", Dark(8688, 5792, 2), Format::Jpeg, Quality(75)}),
    [](const testing::TestParamInfo<CameraPicture>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    FlatFields, CameraPictures,
    testing::Values(CameraPicture{"ColourHuffman", Flat(true), Format::Jpeg, kHuffman},
                    CameraPicture{"ColourHuffmanProgressive", Flat(true), Format::Jpeg, kHuffmanProgressive},
                    CameraPicture{"ColourArithmetic", Flat(true), Format::Jpeg, kArithmetic},
                    CameraPicture{"ColourArithmeticProgressive", Flat(true), Format::Jpeg, kArithmeticProgressive},
                    CameraPicture{"GreyHuffman", Flat(false), Format::Jpeg, kHuffman},
                    CameraPicture{"GreyHuffmanProgressive", Flat(false), Format::Jpeg, kHuffmanProgressive},
                    CameraPicture{"GreyArithmetic", Flat(false), Format::Jpeg, kArithmetic},
                    CameraPicture{"GreyArithmeticProgressive", Flat(false), Format::Jpeg, kArithmeticProgressive},
                    CameraPicture{"Grey17MpProgressive", Scene{4096, 4096, Kind::Flat, false, 128}, Format::Jpeg,
                                  kHuffmanProgressive}),
    [](const testing::TestParamInfo<CameraPicture>& info) { return std::string(info.param.name); });

}  // namespace
