// Pictures of a camera's size, mostly black sky, saved by the program's own
// writers in every format and option and loaded again through the
// dispatchers: the lossless formats give back what was saved, JPEG what
// libjpeg reads of the file (as djpeg reads it), whatever the file's size.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "imageio/fits_picture.h"
#include "imageio/picture_files.h"
#include "picture_fixtures.h"
#include "picture_state.h"
#include "tests/rastcodec/crafted.h"
#include "tests/rastcodec/scenes.h"
#include "tests/shell/testkit/message_script.h"

namespace {

using pictures::Loaded;
using pictures::Picture;
using pictures::ScratchDir;
using scenes::Kind;
using scenes::Scene;

enum class Stored {
  Samples,   // the samples themselves
  AtLeast1,  // the samples, 0 read as 1 (grey FITS)
  Levels,    // the display level s >> 7, read back times 128
  Jpeg,      // as libjpeg reads the file, times 128
};

struct SavedPicture {
  const char* name;
  const char* extension;
  bool colour;
  Stored stored;
  std::function<void(ProgramState&)> settings;
  int w = 6000, h = 4000;
};

void PrintTo(const SavedPicture& c, std::ostream* os) { *os << c.name; }

// A planet on a black sky: the scene's levels as samples, with finer steps
// of their own below the display level on the planet.
Picture SkyPicture(int w, int h, bool colour) {
  const Scene scene{w, h, Kind::BlackSky, colour};
  const int channels = colour ? 3 : 1;
  Picture p = pictures::MakePicture(w, h, colour, [](size_t) { return 0; });
  std::vector<uint8_t> row(size_t(w) * size_t(channels));
  for (int y = 0; y < h; ++y) {
    scene.Row(y, row.data());
    int16_t* out = p.samples.data() + size_t(y) * row.size();
    for (size_t i = 0; i < row.size(); ++i) out[i] = int16_t(row[i] == 0 ? 0 : row[i] * 128 + (y * 37 + i % 3 * 11) % 128);
  }
  return p;
}

// The first sample (over all channels, top row first) that differs from
// libjpeg's reading of the file times 128, -1 when none does.
int64_t FirstSampleOffLibjpeg(const std::string& name, const Loaded& l) {
  const pictures::Bytes file = pictures::ReadBytes(name);
  const bool colour = l.header.colourType == kColourRgb;
  int64_t off = -1;
  const auto sides = crafted::LibjpegRows(file, [&](int y, const uint8_t* bgr, int width) {
    if (off >= 0 || !colour || width != l.header.width || y >= l.header.height) return;
    const size_t first = size_t(y) * size_t(width) * 3;
    for (size_t i = 0; off < 0 && i < size_t(width) * 3; ++i) {
      if (l.samples[first + i] != bgr[i] * 128) off = int64_t(first + i);
    }
  });
  return sides.first == l.header.width && sides.second == l.header.height && colour ? off : 0;
}

// Saves the picture, then (without it, which a large one cannot spare)
// loads it again, showing no message.
void SaveAndLoad(const SavedPicture& c, Picture* p, const std::string& name, Loaded* l) {
  MessageBoxScript boxes;
  ASSERT_NE(0, SaveImageFile(name.c_str(), c.extension, 1, p->samples.data(), &p->header));
  if (c.stored == Stored::Jpeg) std::vector<int16_t>().swap(p->samples);
  ImageMetadata md;
  ASSERT_EQ(1, LoadImageFile(name.c_str(), c.extension, 1, &l->samples, &l->header, &md))
      << (boxes.Count() ? boxes.Box(0).text : "");
  EXPECT_EQ(0u, boxes.Count()) << (boxes.Count() ? boxes.Box(0).text : "");
  ASSERT_EQ(c.w, l->header.width);
  ASSERT_EQ(c.h, l->header.height);
}

class SavedPictures : public PictureStateTest, public testing::WithParamInterface<SavedPicture> {};

TEST_P(SavedPictures, OpenAgain) {
  const SavedPicture& c = GetParam();
  if (c.settings) c.settings(gProgramState);
  Picture p = SkyPicture(c.w, c.h, c.colour);
  ScratchDir dir;
  const std::string name = dir / (std::string("himmel.") + c.extension);
  Loaded l;
  ASSERT_NO_FATAL_FAILURE(SaveAndLoad(c, &p, name, &l));
  SCOPED_TRACE(std::to_string(std::filesystem::file_size(name)) + " bytes");
  if (c.stored == Stored::Jpeg) {
    EXPECT_EQ(-1, FirstSampleOffLibjpeg(name, l));
    return;
  }
  ASSERT_EQ(c.colour, l.header.colourType == kColourRgb);
  int64_t off = -1;
  for (size_t i = 0; off < 0 && i < p.samples.size(); ++i) {
    const int s = p.samples[i];
    const int expected = c.stored == Stored::Samples ? s : c.stored == Stored::AtLeast1 ? std::max(s, 1) : s >> 7 << 7;
    if (l.samples[i] != expected) off = int64_t(i);
  }
  EXPECT_EQ(-1, off);
}

void Tiff(ProgramState& ps, int bits, int compression) {
  ps.Tiff.TiffSaveBits = bits;
  ps.Tiff.TiffCompression = compression;
}
void Jpeg(ProgramState& ps, int quality, int grey) {
  ps.Jpeg.JpegQuality = quality;
  ps.Jpeg.JpegGrayscale = grey;
}

INSTANTIATE_TEST_SUITE_P(
    BlackSky, SavedPictures,
    testing::Values(
        SavedPicture{"Tiff8None", "tif", true, Stored::Levels, [](ProgramState& ps) { Tiff(ps, 8, 1); }},
        SavedPicture{"Tiff8Lzw", "tif", true, Stored::Levels, [](ProgramState& ps) { Tiff(ps, 8, 5); }},
        SavedPicture{"Tiff8PackBits", "tif", true, Stored::Levels, [](ProgramState& ps) { Tiff(ps, 8, 32773); }},
        SavedPicture{"Tiff16None", "tif", true, Stored::Samples, [](ProgramState& ps) { Tiff(ps, 16, 1); }},
        SavedPicture{"Tiff16Lzw", "tif", true, Stored::Samples, [](ProgramState& ps) { Tiff(ps, 16, 5); }},
        SavedPicture{"Tiff16PackBits", "tif", true, Stored::Samples, [](ProgramState& ps) { Tiff(ps, 16, 32773); }},
        SavedPicture{"Tiff16GreyLzw", "tif", false, Stored::Samples, [](ProgramState& ps) { Tiff(ps, 16, 5); }},
        SavedPicture{"JpegQ75", "jpg", true, Stored::Jpeg, [](ProgramState& ps) { Jpeg(ps, 75, 0); }},
        SavedPicture{"JpegQ90", "jpg", true, Stored::Jpeg, [](ProgramState& ps) { Jpeg(ps, 90, 0); }},
        SavedPicture{"JpegQ95", "jpg", true, Stored::Jpeg, [](ProgramState& ps) { Jpeg(ps, 95, 0); }},
        SavedPicture{"JpegGreyQ90", "jpg", false, Stored::Jpeg, [](ProgramState& ps) { Jpeg(ps, 90, 1); }},
        SavedPicture{"GifColour", "gif", true, Stored::Levels, [](ProgramState& ps) { ps.Gif.GifGrayscale24 = 0; }},
        SavedPicture{"GifGrey87InterlacedLocalMap", "gif", false, Stored::Levels,
                     [](ProgramState& ps) { ps.Gif = GifOptions{rastcodec::kConverterVersion, 87, 0, 1, 1}; }},
        SavedPicture{"PcxRunLength", "pcx", true, Stored::Levels, nullptr},
        SavedPicture{"PcxPlain", "pcx", true, Stored::Levels, [](ProgramState& ps) { ps.Pcx.PcxCompression = 0; }},
        SavedPicture{"PcxGrey", "pcx", false, Stored::Levels, nullptr},
        SavedPicture{"Png8", "png", true, Stored::Levels, [](ProgramState& ps) { ps.PngBitsPerPixel = 8; }},
        SavedPicture{"Png16", "png", true, Stored::Samples, nullptr},
        SavedPicture{"FitsGrey", "fts", false, Stored::AtLeast1, nullptr},
        SavedPicture{"FitsColourTriples", "fits", true, Stored::Samples, nullptr},
        SavedPicture{"FitsColourBgrFrames", "fit", true, Stored::Samples,
                     [](ProgramState& ps) {
                       ps.FITSColorOrg = kFitsBgr;
                       ps.FITSFrameOrg = kFitsFrames;
                     }},
        SavedPicture{"Bmp", "bmp", true, Stored::Levels, nullptr},
        // A camera of 61 megapixels.
        SavedPicture{"JpegQ75At61Mp", "jpg", true, Stored::Jpeg, [](ProgramState& ps) { Jpeg(ps, 75, 0); }, 9504,
                     6336}),
    [](const testing::TestParamInfo<SavedPicture>& info) { return std::string(info.param.name); });

}  // namespace
