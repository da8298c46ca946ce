// The load and save dispatchers: every writable format round trip, the save
// magnification, the messages and when they appear, and the metadata of a
// loaded file.
#include "imageio/picture_files.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "imageio/fits_picture.h"
#include "picture_fixtures.h"
#include "picture_state.h"
#include "tests/shell/testkit/message_script.h"

namespace {

using pictures::Loaded;
using pictures::Picture;
using pictures::ScratchDir;

// A picture's samples and those read back differ as the format stores them.
enum class Stored {
  // Samples: each value read back must equal the saved one exactly, as for 16-bit TIFF, 16-bit PNG
  // and FITS in the cases below.
  Samples,   // the samples themselves
  // For example, a sample of 9005 is expected back as (9005 >> 7) << 7 = 70 × 128 = 8960. The low
  // seven bits are lost.
  Levels,    // the display level s >> 7, read back times 128
  // The saved and read samples are compared by display level only. The largest difference over all
  // samples must stay at or below 6.
  Lossy,     // JPEG: within a few levels
};

// Each case runs SavedAndLoadedAgain once. The name becomes the test name, and the extension goes
// unchanged to both dispatchers. The cases mix upper case and a leading dot ("BMP", ".bmp"), so
// the dispatchers must accept either form.
struct RoundTrip {
  const char* name;
  const char* extension;
  bool colour;
  Stored stored;
  // This is applied to gProgramState before the save. Null leaves the state as the fixture left
  // it.
  std::function<void(ProgramState&)> settings;
};

// Grey levels and colours that every format keeps: a GIF holds at most 256
// colours, so the colour picture has 12.
Picture TestPicture(bool colour) {
  // The grey samples are 1 + (i × 997) mod 32767, which are never 0 and spread over the positive
  // range. For example, i = 1 gives 998.
  if (!colour) return pictures::MakePicture(7, 5, false, [](size_t i) { return int(1 + (i * 997) % 32767); });
  // The pixel index i / 3 picks a base of 0, 9000, 18000 or 27000, and the channel adds 0, 1500 or
  // 3000, then 5 is added. This gives 12 distinct values and 4 distinct pixel triples. For
  // example, i = 5 is pixel 1, channel 2: 9000 + 3000 + 5 = 12005.
  return pictures::MakePicture(7, 5, true, [](size_t i) { return int(((i / 3) % 4 * 9000 + i % 3 * 1500) + 5); });
}

// A smooth picture for JPEG, whose blocks blur edges.
Picture SmoothPicture(bool colour) {
  // The level rises 600 per column and 300 per row from 8000, with colour channels 2000 apart. The
  // largest value is 8000 + 9000 + 4500 + 4000 = 25500, which still fits an int16_t.
  return pictures::MakePicture(16, 16, colour, [colour](size_t i) {
    // In colour, three consecutive samples belong to one pixel.
    const size_t p = colour ? i / 3 : i;
    return int(8000 + (p % 16) * 600 + (p / 16) * 300 + (colour ? (i % 3) * 2000 : 0));
  });
}

// Each RoundTrip in the Formats instantiation below runs SavedAndLoadedAgain once.
class Dispatch : public PictureStateTest, public testing::WithParamInterface<RoundTrip> {};

TEST_P(Dispatch, SavedAndLoadedAgain) {
  const RoundTrip& c = GetParam();
  // The settings must be in place before the save, because SaveImageFile takes its options (TIFF
  // bits, PNG depth, FITS layout) from gProgramState rather than from its arguments.
  if (c.settings) c.settings(gProgramState);
  const Picture p = c.stored == Stored::Lossy ? SmoothPicture(c.colour) : TestPicture(c.colour);
  ScratchDir dir;
  const std::string name = dir / (std::string("bild.") + c.extension);
  MessageBoxScript boxes;
  // Messages are on (showErrors 1), so any failure in the save or the load would leave a box for
  // the count below.
  ASSERT_EQ(1, SaveImageFile(name.c_str(), c.extension, 1, p.samples.data(), &p.header) != 0);
  Loaded l;
  ImageMetadata md;
  // On success the loader allocates l.samples, fills the header and the metadata, and returns 1.
  ASSERT_EQ(1, LoadImageFile(name.c_str(), c.extension, 1, &l.samples, &l.header, &md));
  EXPECT_EQ(0u, boxes.Count()) << (boxes.Count() ? boxes.Box(0).text : "");
  ASSERT_EQ(p.header.width, l.header.width);
  ASSERT_EQ(p.header.height, l.header.height);
  const bool readAsColour = l.header.colourType == kColourRgb;
  // Grey JPEGs come back in colour; everything else as it went.
  EXPECT_EQ(c.colour || c.stored == Stored::Lossy, readAsColour);
  // Comparisons index by pixel and channel rather than by sample. A grey JPEG comes back with
  // three samples per pixel.
  const size_t pixels = size_t(p.header.width) * p.header.height;
  int worst = 0;
  for (size_t px = 0; px < pixels; ++px) {
    // The loop runs over the channels that were read, not those saved. A grey JPEG read in colour
    // compares each of its three channels with the one grey sample.
    for (int ch = 0; ch < (readAsColour ? 3 : 1); ++ch) {
      const int s = p.samples[c.colour ? 3 * px + ch : px];
      const int got = l.samples[readAsColour ? 3 * px + ch : px];
      switch (c.stored) {
        // ASSERT stops at the first mismatch, so a broken format reports one pixel rather than all
        // 35.
        case Stored::Samples: ASSERT_EQ(s, got) << "pixel " << px << " channel " << ch; break;
        case Stored::Levels: ASSERT_EQ((s >> 7) << 7, got) << "pixel " << px << " channel " << ch; break;
        // For example, a saved 8600 (level 67) read back as 8320 (level 65) counts as 2.
        case Stored::Lossy: worst = std::max(worst, std::abs((s >> 7) - (got >> 7))); break;
      }
    }
  }
  EXPECT_LE(worst, 6) << "levels off in the JPEG";
}

// The generator names each test after the case's name field, such as
// Formats/Dispatch.SavedAndLoadedAgain/GifColour.
INSTANTIATE_TEST_SUITE_P(
    Formats, Dispatch,
    testing::Values(
        RoundTrip{"BmpGrey", "BMP", false, Stored::Levels, nullptr},
        RoundTrip{"BmpColour", ".bmp", true, Stored::Levels, nullptr},
        RoundTrip{"GifGrey", "gif", false, Stored::Levels, nullptr},
        RoundTrip{"GifColour", "GIF", true, Stored::Levels, [](ProgramState& ps) { ps.Gif.GifGrayscale24 = 0; }},
        RoundTrip{"JpegGrey", "jpg", false, Stored::Lossy, nullptr},
        RoundTrip{"JpegColour", ".jpeg", true, Stored::Lossy, nullptr},
        RoundTrip{"PcxGrey", "PCX", false, Stored::Levels, nullptr},
        RoundTrip{"PcxColour", "pcx", true, Stored::Levels, nullptr},
        RoundTrip{"Tiff8Grey", "tif", false, Stored::Levels, nullptr},
        RoundTrip{"Tiff8Colour", "Tiff", true, Stored::Levels, nullptr},
        RoundTrip{"Tiff16Grey", "TIF", false, Stored::Samples, [](ProgramState& ps) { ps.Tiff.TiffSaveBits = 16; }},
        RoundTrip{"Tiff16Colour", "tiff", true, Stored::Samples,
                  [](ProgramState& ps) { ps.Tiff.TiffSaveBits = 16; }},
        RoundTrip{"Png8Grey", "png", false, Stored::Levels, [](ProgramState& ps) { ps.PngBitsPerPixel = 8; }},
        RoundTrip{"Png16Colour", "PNG", true, Stored::Samples, [](ProgramState& ps) { ps.PngGrayscale = 1; }},
        RoundTrip{"Png16Grey", ".png", false, Stored::Samples, nullptr},
        RoundTrip{"FitsGrey", "fts", false, Stored::Samples, nullptr},
        RoundTrip{"FitsColourTriples", "FIT", true, Stored::Samples, nullptr},
        RoundTrip{"FitsColourBgrFrames", ".fits", true, Stored::Samples,
                  [](ProgramState& ps) {
                    ps.FITSColorOrg = 1;
                    ps.FITSFrameOrg = 1;
                  }}),
    [](const testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

// This fixture is for tests that call the dispatchers, writers and readers directly.
class Dispatcher : public PictureStateTest {};

// 641 x 0.5 + 0.5 = 321.0 and 480 x 0.5 + 0.5 = 240.5: 321 x 240.
TEST_F(Dispatcher, SaveMagnificationSetsTheWrittenSize) {
  // The scale factor stays at 0.5 for all four formats. SaveRect is checked after each save,
  // because the save records the written rectangle there.
  gProgramState.Scalefactor = 0.5;
  const Picture p = pictures::MakePicture(641, 480, false, [](size_t i) { return int(i % 30000 + 1); });
  for (const char* extension : {"bmp", "fts", "png", "tif"}) {
    // Only the TIFF save switches to 16 bits. Since "tif" comes last, the earlier formats save
    // without this setting.
    if (std::string(extension) == "tif") gProgramState.Tiff.TiffSaveBits = 16;
    ScratchDir dir;
    const std::string name = dir / (std::string("halb.") + extension);
    MessageBoxScript boxes;
    ASSERT_NE(0, SaveImageFile(name.c_str(), extension, 1, p.samples.data(), &p.header)) << extension;
    EXPECT_EQ(0, gProgramState.SaveRect[0]);
    EXPECT_EQ(0, gProgramState.SaveRect[1]);
    EXPECT_EQ(321, gProgramState.SaveRect[2]);
    EXPECT_EQ(240, gProgramState.SaveRect[3]);
    Loaded l;
    ImageMetadata md;
    ASSERT_EQ(1, LoadImageFile(name.c_str(), extension, 1, &l.samples, &l.header, &md)) << extension;
    EXPECT_EQ(321, l.header.width) << extension;
    EXPECT_EQ(240, l.header.height) << extension;
    EXPECT_EQ(0u, boxes.Count()) << extension;
  }
}

// Twice the width goes through the resampling of the display mapping.
TEST_F(Dispatcher, BmpWriterResamplesToTheRectangle) {
  const Picture p = TestPicture(false);
  ScratchDir dir;
  const std::string name = dir / "doppelt.bmp";
  // The rectangle 0, 0, 14, 10 is twice the 7×5 picture, so the writer stretches the picture to
  // 14×10.
  ASSERT_EQ(1, WriteBmpImage(name.c_str(), p.samples.data(), &p.header, &gProgramState, 0, 0, 14, 10));
  Loaded l;
  ASSERT_EQ(1, ReadBmpImage(name.c_str(), &l.samples, &l.header));
  EXPECT_EQ(14, l.header.width);
  EXPECT_EQ(10, l.header.height);
  // p.samples[0] is 1 + 0 = 1, whose level is 0, so the first pixel read back must be 0.
  EXPECT_EQ((p.samples[0] >> 7) << 7, l.samples[0]);
}

// The diagnostic picture lands in the program directory at its full size.
TEST_F(Dispatcher, LogImageGoesToTheProgramDirectory) {
  const Picture p = TestPicture(true);
  ScratchDir dir;
  // WriteLogImage takes only a file name and places it in ProgramDirectory, so pointing that at
  // the scratch directory keeps the file there.
  std::snprintf(gProgramState.ProgramDirectory, sizeof gProgramState.ProgramDirectory, "%s", dir.path().string().c_str());
  ASSERT_EQ(1, WriteLogImage("stand.bmp", p.samples.data(), &p.header));
  Loaded l;
  ASSERT_EQ(1, ReadBmpImage((dir / "stand.bmp").c_str(), &l.samples, &l.header));
  EXPECT_EQ(p.header.width, l.header.width);
  EXPECT_EQ(p.header.height, l.header.height);
  EXPECT_EQ(kColourRgb, l.header.colourType);
  // p.samples[4] is pixel 1, channel 1: 9000 + 1500 + 5 = 10505. That is level 82, expected back
  // as 10496.
  EXPECT_EQ((p.samples[4] >> 7) << 7, l.samples[4]);
  // With a null header, WriteLogImage writes nothing and returns 0.
  EXPECT_EQ(0, WriteLogImage("stand.bmp", p.samples.data(), nullptr));
}

TEST_F(Dispatcher, MissingFileFailsWithoutAWord) {
  MessageBoxScript boxes;
  int16_t sample = 0;
  int16_t* samples = &sample;   // overwritten, never freed
  ImageHeader h;
  ImageMetadata md;
  // The path does not exist. The load returns 0, sets the samples pointer to null, and shows no
  // box even with showErrors 1.
  EXPECT_EQ(0, LoadImageFile("C:\\gibt\\es\\nicht.bmp", "bmp", 1, &samples, &h, &md));
  EXPECT_EQ(nullptr, samples);
  EXPECT_EQ(0u, boxes.Count());
}

TEST_F(Dispatcher, UnknownFormatsAreNamedWhatever) {
  ScratchDir dir;
  const std::string name = dir / "notiz.xyz";
  // The file exists and holds ten bytes, so the failure can only come from the extension.
  pictures::WriteBytes(name, pictures::Bytes(10, 'x'));
  const Picture p = TestPicture(false);
  auto Save = [&p](const std::string& file, const char* extension, int showErrors) {
    return SaveImageFile(file.c_str(), extension, showErrors, p.samples.data(), &p.header);
  };
  struct Case {
    const char* what;
    std::function<int()> call;
  };
  // Each case must fail with one exclamation box naming the file, even with showErrors 0. IM and
  // PPM load (see ReadOnlyFormatsLoad), yet saving them is refused as unknown.
  for (const Case& c : {Case{"load, errors off",
                             [&] {
                               Loaded l;
                               ImageMetadata md;
                               return LoadImageFile(name.c_str(), "xyz", 0, &l.samples, &l.header, &md);
                             }},
                        Case{"save PPM", [&] { return Save(name, "PPM", 0); }},
                        Case{"save IM", [&] { return Save(name, ".im", 1); }},
                        Case{"save AVI", [&] { return Save(name, "avi", 1); }}}) {
    MessageBoxScript boxes;
    EXPECT_EQ(0, c.call()) << c.what;
    ASSERT_EQ(1u, boxes.Count()) << c.what;
    EXPECT_EQ(name + "\nhat ein unbekanntes Format !", boxes.Box(0).text) << c.what;
    EXPECT_EQ("Programmhinweis", boxes.Box(0).title) << c.what;
    EXPECT_EQ(UINT(MB_ICONEXCLAMATION), boxes.Box(0).Icon()) << c.what;
  }
}

// The reader's own message comes first; the caller's header and metadata
// stay when the failure is reported and take the defaults when it is not.
TEST_F(Dispatcher, FailedLoadsReportTwiceOrKeepQuiet) {
  ScratchDir dir;
  const std::string name = dir / "kaputt.fts";
  pictures::WriteBytes(name, pictures::Bytes(3000, 'x'));
  ImageHeader h;
  // The 0x5A fill makes untouched fields recognisable afterwards: width reads 0x5A5A5A5A and every
  // metadata byte reads 0x5A.
  std::memset(&h, 0x5A, sizeof h);
  ImageMetadata md;
  std::memset(&md, 0x5A, sizeof md);
  {
    MessageBoxScript boxes;
    Loaded l;
    // With messages on, the FITS reader's box (with no owner window) comes first, then the
    // dispatcher's box naming the file.
    EXPECT_EQ(0, LoadImageFile(name.c_str(), "FTS", 1, &l.samples, &h, &md));
    EXPECT_EQ(nullptr, l.samples);
    ASSERT_EQ(2u, boxes.Count());
    EXPECT_EQ("FITS-File nicht zu öffnen !", boxes.Box(0).text);
    EXPECT_EQ(nullptr, boxes.Box(0).owner);
    EXPECT_EQ("FITS-Bild " + name + "\nnicht ladbar !", boxes.Box(1).text);
    for (const RecordedBox& b : boxes.Boxes()) {
      EXPECT_EQ("Fehlermeldung", b.title);
      EXPECT_EQ(UINT(MB_ICONSTOP), b.Icon());
    }
    // When the failure is reported, the caller's header and metadata keep their fill.
    EXPECT_EQ(0x5A5A5A5A, h.width);
    EXPECT_EQ(0x5A, uint8_t(md.path[0]));
  }
  {
    MessageBoxScript boxes;
    Loaded l;
    // With messages off, the reader's box still appears but the dispatcher's does not. The header
    // is reset to InitImageHeader's defaults, and fileName gets the bare name.
    EXPECT_EQ(0, LoadImageFile(name.c_str(), "FTS", 0, &l.samples, &h, &md));
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ("FITS-File nicht zu öffnen !", boxes.Box(0).text);
    ImageHeader defaults;
    InitImageHeader(&defaults);
    EXPECT_EQ(0, std::memcmp(&defaults, &h, sizeof h));
    EXPECT_STREQ("kaputt.fts", md.fileName);
  }
}

// Every format's load failure: the reader's own message first (the BMP, IM
// and PPM readers have none), then the dispatcher's.
TEST_F(Dispatcher, LoadFailureMessagesPerFormat) {
  struct Case {
    const char* extension;
    pictures::Bytes file;
    const char* reader;   // null: silent reader
    const char* loader;   // with %s for the name
  };
  // Every format gets 3000 bytes of 'x', except IM, which gets an empty file.
  const pictures::Bytes junk(3000, 'x');
  ScratchDir dir;
  for (const Case& c : {Case{"fts", junk, "FITS-File nicht zu öffnen !", "FITS-Bild %s\nnicht ladbar !"},
                        Case{"png", junk, "Datei ist kein PNG-Bild !", "Portable Network Graphic %s\nnicht ladbar !"},
                        Case{"gif", junk, "Die Datei ist kein GIF-Format !", "GIF-Bild %s\nnicht ladbar !"},
                        Case{"jpg", junk, "Die Datei ist kein JPEG-Format !", "JPEG-Bild %s\nnicht ladbar !"},
                        Case{"pcx", junk, "Die Datei ist kein PCX-Format !", "Paintbrush-Bild %s\nnicht ladbar !"},
                        Case{"tif", junk, "Die Datei ist kein TIFF-Format !", "TIFF-Bild %s\nnicht ladbar !"},
                        Case{"bmp", junk, nullptr, "Windows-Bitmap %s\nnicht ladbar !"},
                        Case{"im", pictures::Bytes(), nullptr, "Reine Bitmap %s\nnicht ladbar !"},
                        Case{"ppm", junk, nullptr, "Portable Pixelmap %s\nnicht ladbar !"}}) {
    const std::string name = dir / (std::string("kaputt.") + c.extension);
    pictures::WriteBytes(name, c.file);
    MessageBoxScript boxes;
    Loaded l;
    ImageMetadata md;
    EXPECT_EQ(0, LoadImageFile(name.c_str(), c.extension, 1, &l.samples, &l.header, &md)) << c.extension;
    EXPECT_EQ(nullptr, l.samples);
    char loader[1200];
    // The loader text has one %s, filled with the full path of the file.
    std::snprintf(loader, sizeof loader, c.loader, name.c_str());
    std::vector<std::string> expected;
    if (c.reader) expected.push_back(c.reader);
    expected.push_back(loader);
    std::vector<std::string> shown;
    for (const RecordedBox& b : boxes.Boxes()) shown.push_back(b.text);
    // Comparing whole vectors checks count and order together: the reader's text must come
    // strictly before the dispatcher's.
    EXPECT_EQ(expected, shown) << c.extension;
  }
}

TEST_F(Dispatcher, ReadOnlyFormatsLoad) {
  ScratchDir dir;
  // 4096 bytes of 3 saved as IM load as a 64×64 grey picture whose first sample is 3 × 128 = 384.
  pictures::WriteBytes(dir / "roh.im", pictures::Bytes(4096, 3));
  // The P6 header declares one 1×1 pixel with a maximum of 65535, followed by the big-endian
  // channels 2, 4 and 6. The test expects 3 for the first sample.
  pictures::Bytes ppm = {'P', '6', '\n', '1', ' ', '1', '\n', '6', '5', '5', '3', '5', '\n', 0, 2, 0, 4, 0, 6};
  pictures::WriteBytes(dir / "foto.ppm", ppm);
  struct Case {
    const char* name;
    const char* extension;
    int width, height, colourType, first;
  };
  for (const Case& c : {Case{"roh.im", "IM", 64, 64, 0, 384}, Case{"foto.ppm", ".ppm", 1, 1, kColourRgb, 3}}) {
    MessageBoxScript boxes;
    Loaded l;
    ImageMetadata md;
    ASSERT_EQ(1, LoadImageFile((dir / c.name).c_str(), c.extension, 1, &l.samples, &l.header, &md)) << c.name;
    EXPECT_EQ(c.width, l.header.width);
    EXPECT_EQ(c.height, l.header.height);
    EXPECT_EQ(c.colourType, l.header.colourType);
    EXPECT_EQ(c.first, l.samples[0]) << c.name;
    EXPECT_EQ(0u, boxes.Count());
  }
}

TEST_F(Dispatcher, SaveFailureNamesTheFormat) {
  const Picture p = TestPicture(false);
  ScratchDir dir;
  struct Case {
    const char* extension;
    const char* text;
  };
  for (const Case& c : {Case{"bmp", "\n als Windows-Bitmap nicht zu speichern !"},
                        Case{"fts", "\n im FITS-Format nicht zu speichern !"},
                        Case{"gif", "\n im GIF-Format nicht zu speichern !"}}) {
    // The fehlt subdirectory is never created, so each writer fails to create its file.
    const std::string name = dir / (std::string("fehlt\\bild.") + c.extension);
    MessageBoxScript boxes;
    EXPECT_EQ(0, SaveImageFile(name.c_str(), c.extension, 1, p.samples.data(), &p.header));
    ASSERT_EQ(1u, boxes.Count()) << c.extension;
    EXPECT_EQ("Bild " + name + c.text, boxes.Box(0).text);
    // With messages off, the same failure is silent. Unknown formats above behave differently and
    // still show a box.
    MessageBoxScript quiet;
    EXPECT_EQ(0, SaveImageFile(name.c_str(), c.extension, 0, p.samples.data(), &p.header));
    EXPECT_EQ(0u, quiet.Count()) << c.extension;
  }
}

// The FITS library is given names of at most 128 characters, unless the
// caller wants no messages. A save refuses what the load would refuse, so
// that no FITS file is written that the program cannot load again; of a
// colour picture split into three files the longest name counts (mond.fts
// gives mond_green.fts, 6 more).
TEST_F(Dispatcher, FitsNameLength) {
  ScratchDir dir;
  const std::string folder = dir / "";
  // This keeps the shortest case (122) with at least seven n's in its stem.
  ASSERT_LT(folder.size() + 10, 122u);
  struct Case {
    size_t length;   // of the name given
    bool split;      // a colour picture saved as three files
    int showErrors;
    size_t longest;  // of the names the writer writes
  };
  for (const Case& c : {Case{128, false, 1, 128}, Case{129, false, 1, 129}, Case{254, false, 1, 254},
                        Case{129, false, 0, 129}, Case{122, true, 1, 128}, Case{123, true, 1, 129}}) {
    SCOPED_TRACE(testing::Message() << c.length << (c.split ? " split" : "") << ", errors " << c.showErrors);
    // The stem is sized so that folder + n's + ".fts" (4 characters) is exactly c.length long.
    const std::string stem = folder + std::string(c.length - folder.size() - 4, 'n');
    const std::string name = stem + ".fts";
    // "_green.fts" is 6 characters longer than ".fts", so a name of 122 gives 128 and a name of
    // 123 gives 129.
    const std::string longest = c.split ? stem + "_green.fts" : name;
    ASSERT_EQ(c.longest, longest.size());
    // A name is refused only when messages are on and the longest name exceeds 128. The case of
    // 129 with showErrors 0 is written and loaded.
    const bool refused = c.showErrors && c.longest > 128;
    gProgramState.Scalefactor = 1.0;
    // A split save writes three files for a colour picture, and TestPicture(c.split) is in colour
    // only then.
    gProgramState.FITSColorOrg = c.split ? kFitsSplit : kFitsRgb;
    const Picture p = TestPicture(c.split);
    const std::string lengthMessage =
        "Filename " + longest + "\nist für die FITS-Bibliothek zu lang !Maximal 128 Zeichen sind möglich.";
    {
      MessageBoxScript boxes;
      EXPECT_EQ(refused ? 0 : 1, SaveImageFile(name.c_str(), "fts", c.showErrors, p.samples.data(), &p.header));
      ASSERT_EQ(refused ? 1u : 0u, boxes.Count());
      if (refused) {
        EXPECT_EQ(lengthMessage, boxes.Box(0).text);
        EXPECT_EQ("Fehlermeldung", boxes.Box(0).title);
      }
      const std::string blue = c.split ? stem + "_blue.fts" : name;
      // When the name is refused, neither the longest file nor the blue one may exist. Otherwise
      // both must exist.
      EXPECT_EQ(!refused, GetFileAttributesA(longest.c_str()) != INVALID_FILE_ATTRIBUTES);
      EXPECT_EQ(!refused, GetFileAttributesA(blue.c_str()) != INVALID_FILE_ATTRIBUTES);
    }
    // The loader takes exactly what the save wrote, and refuses the same
    // names (written here without messages).
    if (refused) {
      // To exercise the loader's own refusal, the file is written with messages off, which skips
      // the length check.
      ASSERT_EQ(1, SaveImageFile(name.c_str(), "fts", 0, p.samples.data(), &p.header));
    }
    MessageBoxScript boxes;
    Loaded l;
    ImageMetadata md;
    // The loader is given the longest name, which is the green file for a split save.
    EXPECT_EQ(refused ? 0 : 1, LoadImageFile(longest.c_str(), "fts", c.showErrors, &l.samples, &l.header, &md));
    ASSERT_EQ(refused ? 1u : 0u, boxes.Count());
    if (refused) {
      EXPECT_EQ(lengthMessage, boxes.Box(0).text);
    }
  }
}

// The time stamp is the last write in local time of the zone as it stands
// now (the tests run in Europe/Berlin); the path is that of the current
// directory.
TEST_F(Dispatcher, MetadataOfTheLoadedFile) {
  TIME_ZONE_INFORMATION zone;
  const DWORD state = GetTimeZoneInformation(&zone);
  ASSERT_EQ(-60, zone.Bias) << "the tests expect the zone Europe/Berlin";
  ASSERT_TRUE(state == TIME_ZONE_ID_STANDARD || state == TIME_ZONE_ID_DAYLIGHT);
  // The hour is 12:00 UTC plus the offset in force now: 13 in standard time, 14 while daylight
  // saving applies.
  const int localHour = state == TIME_ZONE_ID_DAYLIGHT ? 14 : 13;

  ScratchDir dir;
  ScratchDir elsewhere;
  const std::string name = dir / "mond.fts";
  const Picture p = TestPicture(false);
  ASSERT_EQ(1, SaveImageFile(name.c_str(), "fts", 1, p.samples.data(), &p.header));
  // 2023-01-15 12:00:00.000 UTC.
  SYSTEMTIME utc = {2023, 1, 0, 15, 12, 0, 0, 0};
  FILETIME written;
  ASSERT_TRUE(SystemTimeToFileTime(&utc, &written));
  HANDLE file = CreateFileA(name.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  // Only the last-write time is set. Creation and access times are left as they were.
  ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
  CloseHandle(file);

  char previous[MAX_PATH];
  GetCurrentDirectoryA(sizeof previous, previous);
  // The load runs from a different current directory. md.path must therefore come from the current
  // directory, which is read back after the load for the expectation.
  ASSERT_TRUE(SetCurrentDirectoryA(elsewhere.path().string().c_str()));
  Loaded l;
  ImageMetadata md;
  const int loaded = LoadImageFile(name.c_str(), "fts", 1, &l.samples, &l.header, &md);
  char current[MAX_PATH];
  GetCurrentDirectoryA(sizeof current, current);
  // The directory is restored before any assertion, so a failed load does not leave the process
  // elsewhere.
  SetCurrentDirectoryA(previous);
  ASSERT_EQ(1, loaded);

  EXPECT_STREQ("mond.fts", md.fileName);
  EXPECT_EQ(std::string(current) + "\\mond.fts", md.path);
  const DateTimeRecord t = md.fileTime;
  EXPECT_EQ(15, t.day);
  EXPECT_EQ(1, t.month);
  EXPECT_EQ(2023, t.year);
  EXPECT_EQ(localHour, t.hour);
  EXPECT_EQ(0, t.minute);
  EXPECT_EQ(0, t.second);
  EXPECT_EQ(0, t.millisecond);
  // 15 January 2023 was a Sunday.
  EXPECT_STREQ("Sonntag", t.weekday);
  // The rest of the block keeps its defaults.
  ImageMetadata defaults;
  InitImageMetadata(&defaults);
  // Only the words array is compared here. The file name, path and time were checked above.
  EXPECT_EQ(0, std::memcmp(defaults.words, md.words, sizeof md.words));
}

TEST_F(Dispatcher, IsImageFileNameForThePreview) {
  // Matching ignores case, and AVI counts as an image name even though saving it is refused as
  // unknown.
  EXPECT_EQ(1, IsImageFileName("C:\\bilder\\jupiter.AVI"));
  EXPECT_EQ(1, IsImageFileName("mond.Fts"));
  EXPECT_EQ(0, IsImageFileName("protokoll.log"));
}

}  // namespace
