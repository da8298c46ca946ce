// FITS pictures: files written by hand read right, every sample type and cube
// layout, the refusals, and what the writer makes (read back, laid out as
// stated, accepted by fitsverify).
#include "imageio/fits_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>

#include <zlib.h>

#include "gzip_fixture.h"
#include "picture_fixtures.h"
#include "read_cost.h"

namespace {

using pictures::Bytes;
using pictures::Card;
using pictures::FitsFile;
using pictures::GzipMembers;
using pictures::Gzipped;
using pictures::Loaded;
using pictures::ScratchDir;
using pictures::StringCard;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct GreyCase {
  const char* what;
  int bitpix;
  std::vector<std::string> cards;
  std::vector<double> stored;     // as the file holds them
  std::vector<int> expected;
};

class FitsGrey : public testing::TestWithParam<GreyCase> {};

TEST_P(FitsGrey, OneRowReadsAsExpected) {
  const GreyCase& c = GetParam();
  ScratchDir dir;
  const std::string name = dir / "zeile.fts";
  pictures::WriteBytes(name, FitsFile(c.bitpix, {long(c.stored.size()), 1}, c.cards, c.stored));
  Loaded l;
  PictureMessage m;
  ASSERT_EQ(1, ReadFitsPicture(name.c_str(), &l.samples, &l.header, false, &m)) << m.text;
  EXPECT_EQ(int(c.stored.size()), l.header.width);
  EXPECT_EQ(1, l.header.height);
  EXPECT_EQ(0, l.header.colourType);
  EXPECT_EQ(15, l.header.sourceBits);
  EXPECT_EQ(std::vector<int16_t>(c.expected.begin(), c.expected.end()), l.Samples());
}

const std::string kUnsigned16 = Card("BZERO", 32768.0);
const std::string kUnsigned32 = Card("BZERO", 2147483648.0);

INSTANTIATE_TEST_SUITE_P(
    SampleTypes, FitsGrey,
    testing::Values(
        GreyCase{"bytes times 128", 8, {}, {0, 1, 255}, {0, 128, 32640}},
        GreyCase{"signed 16 grey never below 1", 16, {}, {-5, 0, 1, 1000, 32767}, {1, 1, 1, 1000, 32767}},
        // Stored value = physical - 32768.
        GreyCase{"unsigned 16 at half scale", 16, {kUnsigned16}, {-32768, -31768, 32767}, {0, 500, 32767}},
        GreyCase{"unsigned 16 under a saturation level as they are",
                 16,
                 {kUnsigned16, Card("SATLEVEL", 16383.0)},
                 {-32768, 1000 - 32768, 16383 - 32768},
                 {0, 1000, 16383}},
        GreyCase{"signed 32 by 65536", 32, {}, {-70000, 65536, 2147483647}, {0, 1, 32767}},
        // The library's message for an integer it cannot read once ran past its buffer.
        GreyCase{"unsigned 16 with a saturation level that is no number",
                 16,
                 {kUnsigned16, Card("SATLEVEL", std::string(60, 'x'))},
                 {-32768, -31768, 32767},
                 {0, 500, 32767}},
        // The library's search for the key once went on from the first copy to the second.
        GreyCase{"BITPIX twice the second no number", 16, {Card("BITPIX", std::string(60, 'x'))}, {1, 2, 3}, {1, 2, 3}},
        GreyCase{"unsigned 32 upper half stays bright",
                 32,
                 {kUnsigned32},
                 {-2147483648.0, 131072 - 2147483648.0, 0, 2147483647},
                 {0, 1, 16384, 32767}},
        GreyCase{"unsigned 32 under a saturation level halved",
                 32,
                 {kUnsigned32, Card("SATLEVEL", 65535.0)},
                 {-2147483648.0, 2 - 2147483648.0, 65535 - 2147483648.0},
                 {0, 1, 32767}},
        GreyCase{"float largest 1.0 to full scale", -32, {}, {0.0, 0.5, 1.0}, {0, 16384, 32767}},
        GreyCase{"float largest 1000 by 32767/1024", -32, {}, {1000, 500, -3}, {31999, 16000, 0}},
        GreyCase{"double NaN and infinities do not hang the scan",
                 -64,
                 {},
                 {kNaN, kInf, -kInf, 2.0, 1.0},
                 {0, 32767, 0, 32767, 16384}},
        GreyCase{"float only NaN", -32, {}, {kNaN, kNaN}, {0, 0}},
        // cfitsio hands out physical values; they are scaled no further.
        GreyCase{"BZERO 1000 added once",
                 16,
                 {Card("BZERO", 1000.0)},
                 {-1000, 0, 500, 31767, 32000},
                 {1, 1000, 1500, 32767, 32767}},
        GreyCase{"BSCALE 2 applied once", 16, {Card("BSCALE", 2.0)}, {0, 100, 16383}, {1, 200, 32766}},
        GreyCase{"signed bytes", 8, {Card("BZERO", -128.0)}, {0, 128, 255}, {0, 0, 127 * 128}},
        GreyCase{"signed 32 scaled beyond its type", 32, {Card("BSCALE", 65536.0)}, {-1, 1, 2}, {0, 1, 2}}),
    [](const testing::TestParamInfo<GreyCase>& info) {
      std::string n = info.param.what;
      for (char& ch : n) {
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return n;
    });

struct CubeCase {
  const char* what;
  std::vector<long> axes;
  std::vector<std::string> cards;
  bool bgrSetting;
  bool bgrInFile;   // how the stored components are ordered
};

class FitsCube : public testing::TestWithParam<CubeCase> {};

// Component c of pixel p stored as 100 * p + 10 * c + 5.
TEST_P(FitsCube, ComponentsLandInTheirChannels) {
  const CubeCase& c = GetParam();
  const bool triples = c.axes[0] == 3;
  const long width = triples ? c.axes[1] : c.axes[0];
  const long height = triples ? c.axes[2] : c.axes[1];
  const long pixels = width * height;
  std::vector<double> stored(size_t(pixels) * 3);
  for (long p = 0; p < pixels; ++p) {
    for (int k = 0; k < 3; ++k) stored[size_t(triples ? 3 * p + k : k * pixels + p)] = 100 * p + 10 * k + 5;
  }
  ScratchDir dir;
  const std::string name = dir / "farbe.fit";
  pictures::WriteBytes(name, FitsFile(16, c.axes, c.cards, stored));
  Loaded l;
  PictureMessage m;
  ASSERT_EQ(1, ReadFitsPicture(name.c_str(), &l.samples, &l.header, c.bgrSetting, &m)) << m.text;
  ASSERT_EQ(kColourRgb, l.header.colourType);
  ASSERT_EQ(width, l.header.width);
  ASSERT_EQ(height, l.header.height);
  for (long p = 0; p < pixels; ++p) {
    const int blue = c.bgrInFile ? 0 : 2, red = c.bgrInFile ? 2 : 0;
    // The file's first row is the picture's bottom row.
    const long q = (height - 1 - p / width) * width + p % width;
    EXPECT_EQ(100 * p + 10 * blue + 5, l.samples[3 * q]) << "pixel " << p;
    EXPECT_EQ(100 * p + 10 + 5, l.samples[3 * q + 1]) << "pixel " << p;
    EXPECT_EQ(100 * p + 10 * red + 5, l.samples[3 * q + 2]) << "pixel " << p;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, FitsCube,
    testing::Values(CubeCase{"TriplesRgb", {3, 2, 2}, {StringCard("CTYPE1", "RGB")}, true, false},
                    CubeCase{"FramesBgr", {2, 2, 3}, {StringCard("CTYPE3", "BGR")}, false, true},
                    CubeCase{"Ctype3DecidesOverCtype1", {3, 2, 1},
                             {StringCard("CTYPE1", "BGR"), StringCard("CTYPE3", "RGB")}, true, false},
                    CubeCase{"NoCtypeTakesTheSettingBgr", {3, 2, 1}, {}, true, true},
                    CubeCase{"NoCtypeTakesTheSettingRgb", {2, 1, 3}, {}, false, false},
                    CubeCase{"ThreeCubedIsTriples", {3, 3, 3}, {}, false, false}),
    [](const testing::TestParamInfo<CubeCase>& info) { return std::string(info.param.what); });

TEST(FitsColour, SignedValuesBelowOneGiveZeroInColour) {
  ScratchDir dir;
  const std::string name = dir / "farbe.fts";
  pictures::WriteBytes(name, FitsFile(16, {3, 1, 1}, {}, {-7, 0, 9}));
  Loaded l;
  PictureMessage m;
  ASSERT_EQ(1, ReadFitsPicture(name.c_str(), &l.samples, &l.header, false, &m));
  EXPECT_EQ((std::vector<int16_t>{9, 0, 0}), l.Samples());
}

struct RefusedCase {
  const char* what;
  Bytes file;
  const char* message;
};

class FitsRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(FitsRefused, WithItsMessageAndNoBuffer) {
  const RefusedCase& c = GetParam();
  ScratchDir dir;
  const std::string name = dir / "kaputt.fts";
  pictures::WriteBytes(name, c.file);
  Loaded l;
  PictureMessage m;
  EXPECT_EQ(0, ReadFitsPicture(name.c_str(), &l.samples, &l.header, false, &m));
  EXPECT_EQ(nullptr, l.samples);
  EXPECT_STREQ(c.message, m.text);
}

Bytes Truncated() {
  Bytes b = FitsFile(16, {64, 64}, {}, std::vector<double>(64 * 64, 7.0));
  b.resize(2880 + 1000);
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Broken, FitsRefused,
    testing::Values(
        RefusedCase{"NotFits", Bytes(3000, 'x'), "FITS-File nicht zu öffnen !"},
        RefusedCase{"OneAxis", FitsFile(16, {5}, {}, {1, 2, 3, 4, 5}), "FITS-File ist kein Bild !"},
        RefusedCase{"NoAxes", FitsFile(16, {}, {}, {}), "FITS-File ist kein Bild !"},
        RefusedCase{"FourAxes", FitsFile(16, {1, 1, 1, 1}, {}, {1}), "FITS-File ist kein Bild !"},
        RefusedCase{"SixtyFourBitIntegers", FitsFile(64, {2, 1}, {}, {1, 2}), "FITS-Format wird nicht unterstützt !"},
        RefusedCase{"NoAxisOfThree", FitsFile(16, {2, 2, 2}, {}, std::vector<double>(8, 1.0)),
                    "FITS-File ist kein gewöhnliches Bild !"},
        RefusedCase{"OnlyNaxis2IsThree", FitsFile(16, {2, 3, 2}, {}, std::vector<double>(12, 1.0)),
                    "FITS-Format wird nicht unterstützt !"},
        // Sides no picture of the program can have: not a picture, whatever memory there is.
        RefusedCase{"MoreThanCanBeHeld", pictures::FitsHeader(16, {200000, 200000}, {}), "FITS-File ist kein Bild !"},
        RefusedCase{"ColourMoreThanCanBeHeld", pictures::FitsHeader(16, {3, 40000, 20000}, {}),
                    "FITS-File ist kein Bild !"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.what); });

TEST(FitsRefusedData, ShortDataNamesTheLibraryStatus) {
  ScratchDir dir;
  const std::string name = dir / "kurz.fts";
  pictures::WriteBytes(name, Truncated());
  Loaded l;
  PictureMessage m;
  EXPECT_EQ(0, ReadFitsPicture(name.c_str(), &l.samples, &l.header, false, &m));
  EXPECT_EQ(nullptr, l.samples);
  EXPECT_EQ(0, std::strncmp(m.text, "Einlesen der Daten nicht möglich ", 33)) << m.text;
}

// What reading a file that must be refused gives: nothing handed over
// (checked here), its message and its cost.
struct Refusal {
  std::string message;
  pictures::ReadCost cost;
};

Refusal ReadRefused(const std::string& name) {
  Loaded l;
  PictureMessage m;
  int read = 1;
  const pictures::ReadCost cost =
      pictures::MeasureRead([&] { read = ReadFitsPicture(name.c_str(), &l.samples, &l.header, false, &m); });
  EXPECT_EQ(0, read) << name;
  EXPECT_EQ(nullptr, l.samples);
  return {m.text, cost};
}

// 5760 bytes whose header claims 15000 x 15000 doubles (1.8 GB): refused as
// the short file it is, before anything of the claimed size is allocated.
TEST(FitsRefusedData, AClaimBeyondTheFileCostsNothing) {
  const Refusal r = ReadRefused(pictures::Fixture("huge_claim.fts"));
  EXPECT_EQ("Einlesen der Daten nicht möglich 107 !", r.message);
  EXPECT_LT(r.cost.seconds, 0.05);
  EXPECT_LT(r.cost.largestBytes, pictures::kReadBoundBytes);
}

// The unpacked size a gzip file states in its last four bytes.
Bytes StatingSize(Bytes packed, uint32_t size) {
  for (int i = 0; i < 4; ++i) packed[packed.size() - 4 + i] = uint8_t(size >> (8 * i));
  return packed;
}

// The gzip file with an extra field in its header that puts its last eight
// bytes (sum and stated size) at a multiple of 64 KB: wherever reads of a
// power of two end, one ends right before them.
Bytes TrailerOnABoundary(const Bytes& packed) {
  const size_t trailer = packed.size() - 8 + 2 + 4;   // behind an empty extra field
  const size_t fill = (65536 - trailer % 65536) % 65536;
  EXPECT_LE(fill + 4, 65535u);
  Bytes out(packed.begin(), packed.begin() + 10);
  out[3] |= 4;   // FEXTRA
  const size_t field = 4 + fill;
  out.insert(out.end(), {uint8_t(field), uint8_t(field >> 8), 'T', 'Y', uint8_t(fill), uint8_t(fill >> 8)});
  out.insert(out.end(), fill, 0);
  out.insert(out.end(), packed.begin() + 10, packed.end());
  EXPECT_EQ(0u, (out.size() - 8) % 65536);
  return out;
}

// The library unpacks gzip and zip files into memory of the size they state.
TEST(FitsPacked, GzipReadsAsThePlainFile) {
  ScratchDir dir;
  const Bytes plain = FitsFile(16, {4, 3}, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  pictures::WriteBytes(dir / "bild.fts", plain);
  pictures::WriteBytes(dir / "gepackt.fts", Gzipped(plain));
  Loaded a, b;
  PictureMessage m;
  ASSERT_EQ(1, ReadFitsPicture((dir / "bild.fts").c_str(), &a.samples, &a.header, false, &m)) << m.text;
  ASSERT_EQ(1, ReadFitsPicture((dir / "gepackt.fts").c_str(), &b.samples, &b.header, false, &m)) << m.text;
  EXPECT_EQ(a.Samples(), b.Samples());
  // Only the name as given: not another file the library would find by
  // appending ".gz".
  pictures::WriteBytes(dir / "anders.fts.gz", Gzipped(plain));
  Loaded c;
  EXPECT_EQ(0, ReadFitsPicture((dir / "anders.fts").c_str(), &c.samples, &c.header, false, &m));
  EXPECT_STREQ("FITS-File nicht zu öffnen !", m.text);
}

// Sizes no deflate stream of the file could reach are refused before the
// library reserves them.
TEST(FitsPacked, AStatedSizeBeyondTheFileCostsNothing) {
  ScratchDir dir;
  std::mt19937 random(41);
  std::vector<double> noise(120 * 100);
  for (double& v : noise) v = double(random() % 256);
  Bytes zip(30, 0);   // a zip header whose unpacked size is 4 GB
  zip[0] = 'P';
  zip[1] = 'K';
  zip[2] = 3;
  zip[3] = 4;
  for (int i = 22; i < 26; ++i) zip[i] = 0xFF;
  const Bytes noisy = Gzipped(FitsFile(8, {120, 100}, {}, noise));
  ASSERT_GT(noisy.size(), 10000u);
  pictures::WriteBytes(dir / "zip.fts", zip);
  pictures::WriteBytes(dir / "rauschen.fts", StatingSize(noisy, 100));
  struct Case {
    const char* what;
    std::string file;
  };
  for (const Case& c : {Case{"gzip stating 4 GB in 114 bytes", pictures::Fixture("gzip_claim.fts")},
                        Case{"zip stating 4 GB", dir / "zip.fts"},
                        // Above 10000 bytes the library adds 4 GB to a size below the file's.
                        Case{"gzip of noise stating less than it holds", dir / "rauschen.fts"}}) {
    SCOPED_TRACE(c.what);
    const Refusal r = ReadRefused(c.file);
    EXPECT_EQ("FITS-File nicht zu öffnen !", r.message);
    EXPECT_LT(r.cost.largestBytes, pictures::kReadBoundBytes);
    // Nor in small steps: all that was taken, under the address sanitizer.
    EXPECT_LT(r.cost.totalBytes, size_t(4) << 20);
  }
}

// A file above 10000 bytes whose last four bytes state an unpacked size of
// 0 (or anything below its own size) once made the library reserve 4 GB, and
// under Windows grow that block in small steps for minutes. The file holds
// 4.3 MB of noise: it unpacks to about as much, whatever it states.
TEST(FitsPacked, AForgedStatedSizeCostsOnlyWhatThePackedBytesGive) {
  ScratchDir dir;
  std::mt19937 random(7);
  std::vector<double> noise(2100 * 2100);
  for (double& v : noise) v = double(random() % 256);
  const Bytes packed = Gzipped(FitsFile(8, {2100, 2100}, {}, noise));
  ASSERT_GT(packed.size(), size_t(4300000));
  for (const Bytes& file : {packed, TrailerOnABoundary(packed)}) {
    SCOPED_TRACE(file.size());
    for (uint32_t stated : {0u, 1000u, 4000000u}) {
      SCOPED_TRACE(stated);
      pictures::WriteBytes(dir / "falsch.fts", StatingSize(file, stated));
      const Refusal r = ReadRefused(dir / "falsch.fts");
      EXPECT_EQ("FITS-File nicht zu öffnen !", r.message);
      EXPECT_LT(r.cost.seconds, 1.0);
      EXPECT_LT(r.cost.largestBytes, size_t(150) << 20);
    }
    // Stating its true size, the same file reads.
    pictures::WriteBytes(dir / "gross.fts", file);
    Loaded l;
    PictureMessage m;
    ASSERT_EQ(1, ReadFitsPicture((dir / "gross.fts").c_str(), &l.samples, &l.header, false, &m)) << m.text;
    EXPECT_EQ(2100, l.header.width);
    EXPECT_EQ(int16_t(noise[0] * 128), l.samples[size_t(2099) * 2100]);   // the first stored row is the bottom one
  }
}

// The file packed as gzip with `zeros` zero bytes behind it, stating
// `stated` as its unpacked size. The zeros are one flushed deflate segment
// of a megabyte, repeated: a flush leaves nothing for later blocks to refer
// back to, so the stream stays whole.
Bytes GzippedWithZeros(const Bytes& plain, uint64_t zeros, uint32_t stated) {
  constexpr size_t kSegment = size_t(1) << 20;
  z_stream z{};
  EXPECT_EQ(Z_OK, deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY));
  Bytes body(deflateBound(&z, uLong(plain.size() + kSegment)) + 64);
  auto flushed = [&](const uint8_t* in, size_t n, int flush) {
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = uInt(n);
    z.next_out = body.data();
    z.avail_out = uInt(body.size());
    deflate(&z, flush);
    EXPECT_EQ(0u, z.avail_in);
    return Bytes(body.data(), body.data() + (body.size() - z.avail_out));
  };
  const Bytes zero(kSegment, 0);
  Bytes packed = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 2, 3};
  const Bytes head = flushed(plain.data(), plain.size(), Z_FULL_FLUSH);
  const Bytes segment = flushed(zero.data(), kSegment, Z_FULL_FLUSH);
  const Bytes last = flushed(nullptr, 0, Z_FINISH);
  deflateEnd(&z);
  packed.insert(packed.end(), head.begin(), head.end());
  uLong crc = crc32(0, plain.data(), uInt(plain.size()));
  const uLong segmentCrc = crc32(0, zero.data(), uInt(kSegment));
  for (uint64_t n = 0; n < zeros / kSegment; ++n) {
    packed.insert(packed.end(), segment.begin(), segment.end());
    crc = crc32_combine(crc, segmentCrc, z_off_t(kSegment));
  }
  packed.insert(packed.end(), last.begin(), last.end());
  for (int i = 0; i < 4; ++i) packed.push_back(uint8_t(crc >> (8 * i)));
  for (int i = 0; i < 4; ++i) packed.push_back(uint8_t(stated >> (8 * i)));
  return packed;
}

// What follows the picture is not unpacked: a gzip bomb of a gigabyte of
// zeros behind a small picture, honest about its size or not, costs what the
// picture does.
TEST(FitsPacked, ZerosBehindThePictureAreNotUnpacked) {
  ScratchDir dir;
  const Bytes plain = FitsFile(16, {10, 10}, {}, std::vector<double>(100, 1234));
  const uint64_t zeros = uint64_t(1) << 30;
  for (uint32_t stated : {uint32_t(plain.size() + zeros), UINT32_MAX}) {
    SCOPED_TRACE(stated);
    const Bytes packed = GzippedWithZeros(plain, zeros, stated);
    ASSERT_LT(packed.size(), size_t(2) << 20);
    pictures::WriteBytes(dir / "bombe.fts", packed);
    Loaded l;
    PictureMessage m;
    int read = 0;
    const pictures::ReadCost cost = pictures::MeasureRead(
        [&] { read = ReadFitsPicture((dir / "bombe.fts").c_str(), &l.samples, &l.header, false, &m); });
    ASSERT_EQ(1, read) << m.text;
    EXPECT_EQ(10, l.header.width);
    EXPECT_EQ(std::vector<int16_t>(100, 1234), l.Samples());
    EXPECT_LT(cost.seconds, 2.0);
    EXPECT_LT(cost.largestBytes, size_t(200) << 20);
  }
}

// Packed files whose data is shorter than their header says: the header
// alone, or a file cut short and then packed whole. Each is refused with the
// message its unpacked bytes get as a plain file, at a plain file's cost;
// the library once read the missing data from beyond the unpacked block.
TEST(FitsPacked, ShortDataIsRefusedAsInAPlainFile) {
  struct Case {
    const char* what;
    Bytes plain;
  };
  Bytes cut = FitsFile(16, {300, 200}, {}, std::vector<double>(300 * 200, 1234));
  cut.resize(60000);
  const Case cases[] = {
      {"header of 4000 x 4000 at 16 bits", pictures::FitsHeader(16, {4000, 4000}, {})},
      {"header of 2000 x 2000 floats", pictures::FitsHeader(-32, {2000, 2000}, {})},
      {"header of 300 x 200", pictures::FitsHeader(16, {300, 200}, {})},
      {"cut after 60000 of 123840 bytes", cut},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pictures::WriteBytes(dir / "offen.fts", c.plain);
    const Refusal plain = ReadRefused(dir / "offen.fts");
    ASSERT_EQ("Einlesen der Daten nicht möglich 107 !", plain.message);

    const Bytes packed = Gzipped(c.plain);
    ASSERT_LT(packed.size(), c.plain.size() / 10);
    pictures::WriteBytes(dir / "gepackt.fts", packed);
    const Refusal r = ReadRefused(dir / "gepackt.fts");
    EXPECT_EQ(plain.message, r.message);
    EXPECT_LT(r.cost.seconds, 1.0);
    EXPECT_LT(r.cost.largestBytes, pictures::kReadBoundBytes);
  }
}

// gzip and zcat read a file of several members as their contents one after
// another: a header member, then the data in one member or two.
TEST(FitsPacked, MembersReadAsOneFile) {
  ScratchDir dir;
  std::mt19937 random(63);
  std::vector<double> values(300 * 200);
  for (double& v : values) v = double(1 + random() % 32000);
  const Bytes plain = FitsFile(16, {300, 200}, {}, values);
  pictures::WriteBytes(dir / "bild.fts", plain);
  Loaded expected;
  PictureMessage m;
  ASSERT_EQ(1, ReadFitsPicture((dir / "bild.fts").c_str(), &expected.samples, &expected.header, false, &m)) << m.text;
  struct Case {
    const char* what;
    std::vector<size_t> cuts;
  };
  for (const Case& c : {Case{"header, data", {2880}}, Case{"header, data, data", {2880, 2880 + 50001}},
                        Case{"inside the header, then inside the data", {1000, 70000}}}) {
    SCOPED_TRACE(c.what);
    pictures::WriteBytes(dir / "glieder.fts", GzipMembers(plain, c.cuts));
    Loaded l;
    ASSERT_EQ(1, ReadFitsPicture((dir / "glieder.fts").c_str(), &l.samples, &l.header, false, &m)) << m.text;
    EXPECT_EQ(300, l.header.width);
    EXPECT_EQ(200, l.header.height);
    EXPECT_TRUE(expected.Samples() == l.Samples());
  }
  // The members of a file cut short are refused as the file is.
  pictures::WriteBytes(dir / "kurz.fts", GzipMembers(Bytes(plain.begin(), plain.begin() + 60000), {2880}));
  Loaded l;
  EXPECT_EQ(0, ReadFitsPicture((dir / "kurz.fts").c_str(), &l.samples, &l.header, false, &m));
  EXPECT_STREQ("Einlesen der Daten nicht möglich 107 !", m.text);
}

// A keyword held twice (a header the FITS standard does not allow, which
// writers that append keywords make) is read as its first copy, plainly and
// packed alike: the library sizes the data unit by the first copies of NAXIS
// and its axes, and so is a packed file unpacked. The data holds values for
// the second copy's size too, which is not read.
TEST(FitsPacked, AKeywordHeldTwiceIsReadAsItsFirstCopy) {
  const struct {
    const char* what;
    std::vector<std::string> cards;
    long width, height;   // of the data written
    int firstSample;      // of the top row as the first copies give it
  } cases[] = {
      {"NAXIS1 600 after 60", {Card("NAXIS1", 600.0)}, 600, 48, 0},
      {"NAXIS1 6 after 60", {Card("NAXIS1", 6.0)}, 60, 48, 0},
      {"NAXIS2 480 after 48", {Card("NAXIS2", 480.0)}, 60, 480, 0},
      {"NAXIS 3 after 2", {Card("NAXIS", 3.0), Card("NAXIS3", 3.0)}, 60, 48, 0},
      // Stored 1000 - 32768, unsigned: as it is below the first level, halved without one.
      {"SATLEVEL 0 after 16383", {Card("BZERO", 32768.0), Card("SATLEVEL", 16383.0), Card("SATLEVEL", 0.0)}, 60, 48,
       1000},
      {"SATLEVEL 16383 after 0", {Card("BZERO", 32768.0), Card("SATLEVEL", 0.0), Card("SATLEVEL", 16383.0)}, 60, 48,
       500},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool unsignedValues = c.firstSample != 0;
    std::vector<double> stored(size_t(c.width) * size_t(c.height));
    for (size_t i = 0; i < stored.size(); ++i) stored[i] = unsignedValues ? 1000 - 32768 : double(1 + i % 30000);
    Bytes plain = FitsFile(16, {60, 48}, c.cards, {});
    for (double v : stored) pictures::AppendValue(&plain, 16, v);
    pictures::PadTo2880(&plain, 0);
    pictures::WriteBytes(dir / "doppelt.fts", plain);
    pictures::WriteBytes(dir / "doppelt_gepackt.fts", Gzipped(plain));
    for (const char* name : {"doppelt.fts", "doppelt_gepackt.fts"}) {
      SCOPED_TRACE(name);
      Loaded l;
      PictureMessage m;
      ASSERT_EQ(1, ReadFitsPicture((dir / name).c_str(), &l.samples, &l.header, false, &m)) << m.text;
      EXPECT_EQ(60, l.header.width);
      EXPECT_EQ(48, l.header.height);
      // The file's first row is the picture's bottom row: its top row is the 48th stored.
      EXPECT_EQ(unsignedValues ? c.firstSample : int(1 + 47 * 60), l.samples[0]);
    }
  }
}

// What follows the last member and is none, even where its first byte is
// gzip's first (0x1F), is left as gzip leaves it ("trailing garbage
// ignored"): the file reads as the one packed.
TEST(FitsPacked, BytesBehindTheLastMemberAreNoMember) {
  ScratchDir dir;
  const Bytes plain = FitsFile(16, {300, 200}, {}, std::vector<double>(300 * 200, 4321));
  for (const Bytes& behind : {Bytes{0x1F, 0x00, 0x00, 0x00}, Bytes{0x1F, 0x8A, 8, 0}, Bytes{0x00, 0x8B}}) {
    for (const std::vector<size_t>& cuts : {std::vector<size_t>{}, std::vector<size_t>{2880}}) {
      SCOPED_TRACE(std::to_string(behind[0]) + " " + std::to_string(behind[1]) + ", members: " +
                   std::to_string(cuts.size() + 1));
      Bytes packed = GzipMembers(plain, cuts);
      packed.insert(packed.end(), behind.begin(), behind.end());
      pictures::WriteBytes(dir / "anhang.fts", packed);
      Loaded l;
      PictureMessage m;
      ASSERT_EQ(1, ReadFitsPicture((dir / "anhang.fts").c_str(), &l.samples, &l.header, false, &m)) << m.text;
      EXPECT_EQ(std::vector<int16_t>(300 * 200, 4321), l.Samples());
    }
  }
}

TEST(FitsReader, MissingFileAndFullBuffer) {
  Loaded l;
  PictureMessage m;
  EXPECT_EQ(0, ReadFitsPicture("gibt/es/nicht.fts", &l.samples, &l.header, false, &m));
  EXPECT_STREQ("FITS-File nicht zu öffnen !", m.text);
  int16_t sample = 0;
  int16_t* full = &sample;
  EXPECT_EQ(0, ReadFitsPicture("egal.fts", &full, &l.header, false, &m));
  EXPECT_STREQ("BufferPtr != NULL !", m.text);
}

TEST(FitsReader, BracketsInTheNameAreNoFilter) {
  ScratchDir dir;
  const std::string name = dir / "bild[1].fts";
  pictures::WriteBytes(name, FitsFile(8, {2, 1}, {}, {1, 2}));
  Loaded l;
  PictureMessage m;
  ASSERT_EQ(1, ReadFitsPicture(name.c_str(), &l.samples, &l.header, false, &m)) << m.text;
  EXPECT_EQ((std::vector<int16_t>{128, 256}), l.Samples());
}

// --- writer

// Samples 1..n so that the grey reader's lower limit of 1 changes nothing.
pictures::Picture Pattern(int w, int h, bool colour) {
  return pictures::MakePicture(w, h, colour, [](size_t i) { return int(1 + (i * 397) % 32767); });
}

struct LayoutCase {
  int32_t colourOrder;
  int32_t frameOrder;
  std::vector<std::string> naxes;
  const char* ctypeKey;
  const char* ctype;
};

class FitsWriterLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(FitsWriterLayout, CubeAsStatedAndReadBack) {
  const LayoutCase& c = GetParam();
  const pictures::Picture p = Pattern(5, 3, true);
  ScratchDir dir;
  const std::string name = dir / "wuerfel.fts";
  ASSERT_EQ(1, WriteFitsPicture(name.c_str(), p.samples.data(), &p.header, 5, 3, c.colourOrder, c.frameOrder));
  const pictures::ParsedFits f = pictures::ParseFits16(pictures::ReadBytes(name));
  EXPECT_EQ("16", f.Value("BITPIX"));
  EXPECT_EQ("3", f.Value("NAXIS"));
  EXPECT_EQ(c.naxes[0], f.Value("NAXIS1"));
  EXPECT_EQ(c.naxes[1], f.Value("NAXIS2"));
  EXPECT_EQ(c.naxes[2], f.Value("NAXIS3"));
  EXPECT_EQ(c.ctype, f.Value(c.ctypeKey));
  // The first value is the red (RGB) or blue (BGR) sample of the bottom-left pixel.
  ASSERT_FALSE(f.values.empty());
  EXPECT_EQ(p.samples[3 * 2 * 5 + (c.colourOrder == kFitsRgb ? 2 : 0)], f.values[0]);

  Loaded l;
  PictureMessage m;
  ASSERT_EQ(1, ReadFitsPicture(name.c_str(), &l.samples, &l.header, c.colourOrder != kFitsRgb, &m)) << m.text;
  EXPECT_EQ(p.samples, l.Samples());
}

INSTANTIATE_TEST_SUITE_P(Organisations, FitsWriterLayout,
                         testing::Values(LayoutCase{kFitsRgb, kFitsTriples, {"3", "5", "3"}, "CTYPE1", "RGB"},
                                         LayoutCase{kFitsBgr, kFitsTriples, {"3", "5", "3"}, "CTYPE1", "BGR"},
                                         LayoutCase{kFitsRgb, kFitsFrames, {"5", "3", "3"}, "CTYPE3", "RGB"},
                                         LayoutCase{kFitsBgr, kFitsFrames, {"5", "3", "3"}, "CTYPE3", "BGR"}));

// Every width and height, 3 among them, reads back as written in each
// colour organisation: a cube of frames 3 pixels wide has an axis of 3
// first and last, and only its CTYPE3 tells the colour axis.
TEST(FitsWriter, ColourRoundTripHoldsForEverySize) {
  struct Order {
    int32_t colour, frame;
  };
  for (const int w : {1, 2, 3, 4, 5, 100}) {
    for (const int h : {1, 3, 100}) {
      const pictures::Picture p = Pattern(w, h, true);
      for (const Order o : {Order{kFitsRgb, kFitsTriples}, Order{kFitsBgr, kFitsTriples}, Order{kFitsRgb, kFitsFrames},
                            Order{kFitsBgr, kFitsFrames}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h << ", colour order " << o.colour << ", frame order "
                                        << o.frame);
        ScratchDir dir;
        const std::string name = dir / "farbe.fts";
        ASSERT_EQ(1, WriteFitsPicture(name.c_str(), p.samples.data(), &p.header, w, h, o.colour, o.frame));
        Loaded l;
        PictureMessage m;
        // The setting says the opposite order: the file's CTYPE decides.
        ASSERT_EQ(1, ReadFitsPicture(name.c_str(), &l.samples, &l.header, o.colour == kFitsRgb, &m)) << m.text;
        EXPECT_EQ(w, l.header.width);
        EXPECT_EQ(h, l.header.height);
        EXPECT_EQ(p.samples, l.Samples());
      }
    }
  }
}

TEST(FitsRows, TheFirstStoredRowIsTheBottomRow) {
  ScratchDir dir;
  const std::string name = dir / "zeilen.fts";
  pictures::WriteBytes(name, FitsFile(16, {2, 3}, {}, {10, 20, 30, 40, 50, 60}));
  Loaded l;
  PictureMessage m;
  ASSERT_EQ(1, ReadFitsPicture(name.c_str(), &l.samples, &l.header, false, &m)) << m.text;
  EXPECT_EQ((std::vector<int16_t>{50, 60, 30, 40, 10, 20}), l.Samples());

  const pictures::Picture p = pictures::MakePicture(2, 3, false, [](size_t i) { return int(10 * (i + 1)); });
  ASSERT_EQ(1, WriteFitsPicture(name.c_str(), p.samples.data(), &p.header, 2, 3, kFitsRgb, kFitsTriples));
  std::vector<int16_t> stored = pictures::ParseFits16(pictures::ReadBytes(name)).values;
  stored.resize(6);   // without the block's padding
  EXPECT_EQ((std::vector<int16_t>{50, 60, 30, 40, 10, 20}), stored);
}

TEST(FitsWriter, GreyReadsBackAndReplacesAnOldFile) {
  const pictures::Picture p = Pattern(7, 4, false);
  ScratchDir dir;
  const std::string name = dir / "grau.fts";
  pictures::WriteBytes(name, Bytes(5000, 'a'));
  ASSERT_EQ(1, WriteFitsPicture(name.c_str(), p.samples.data(), &p.header, 7, 4, kFitsRgb, kFitsTriples));
  Loaded l;
  PictureMessage m;
  ASSERT_EQ(1, ReadFitsPicture(name.c_str(), &l.samples, &l.header, false, &m)) << m.text;
  EXPECT_EQ(p.samples, l.Samples());
  EXPECT_EQ("2", pictures::ParseFits16(pictures::ReadBytes(name)).Value("NAXIS"));
}

TEST(FitsWriter, SplitColourGivesThreeGreyFilesAndNoCube) {
  const pictures::Picture p = Pattern(4, 2, true);
  ScratchDir dir;
  const std::string name = dir / "mond.fits";
  ASSERT_EQ(1, WriteFitsPicture(name.c_str(), p.samples.data(), &p.header, 4, 2, kFitsSplit, kFitsFrames));
  EXPECT_FALSE(pictures::FileExists(name));
  const char* const suffixes[3] = {"mond_blue.fits", "mond_green.fits", "mond_red.fits"};
  for (int c = 0; c < 3; ++c) {
    Loaded l;
    PictureMessage m;
    ASSERT_EQ(1, ReadFitsPicture((dir / suffixes[c]).c_str(), &l.samples, &l.header, false, &m)) << suffixes[c];
    ASSERT_EQ(0, l.header.colourType);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(p.samples[3 * i + c], l.samples[i]) << suffixes[c] << " " << i;
  }
}

// The three files are one picture: when the last cannot be replaced (a
// folder stands under its name), the first two keep their old content too.
TEST(FitsWriter, SplitColourReplacesAllThreeFilesOrNone) {
  const pictures::Picture p = Pattern(4, 2, true);
  ScratchDir dir;
  const std::string name = dir / "mond.fts";
  const Bytes old = {'a', 'l', 't'};
  pictures::WriteBytes(dir / "mond_blue.fts", old);
  pictures::WriteBytes(dir / "mond_green.fts", old);
  std::filesystem::create_directories(dir.path() / "mond_red.fts" / "drin");
  EXPECT_EQ(0, WriteFitsPicture(name.c_str(), p.samples.data(), &p.header, 4, 2, kFitsSplit, kFitsFrames));
  EXPECT_EQ(old, pictures::ReadBytes(dir / "mond_blue.fts"));
  EXPECT_EQ(old, pictures::ReadBytes(dir / "mond_green.fts"));
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += (void(e), 1);
  EXPECT_EQ(3u, files);   // nothing left beside them
}

TEST(FitsWriter, SplitNamesKeepAnyExtension) {
  struct Case {
    const char* name;
    const char* expected;
  };
  for (const Case& c : {Case{"C:\\bilder\\mond.fts", "C:\\bilder\\mond_blue.fts"},
                        Case{"mond.fits", "mond_blue.fits"}, Case{"mond.f", "mond_blue.f"},
                        Case{"ohne", "ohne_blue"}, Case{"C:\\alt.dir\\ohne", "C:\\alt.dir\\ohne_blue"},
                        Case{"a", "a_blue"}}) {
    char out[64];
    ASSERT_TRUE(SplitFitsName(out, sizeof out, c.name, "_blue")) << c.name;
    EXPECT_STREQ(c.expected, out);
  }
  char tiny[8];
  EXPECT_FALSE(SplitFitsName(tiny, sizeof tiny, "mond.fts", "_green"));
}

// One row 0, 160, 320, 480 on the grid of sixteenths: halving takes every
// second pixel, doubling interpolates and repeats the last pixel.
TEST(FitsWriter, ResamplesOnSixteenthsOfAPixel) {
  const pictures::Picture p = pictures::MakePicture(4, 1, false, [](size_t i) { return int(1 + 160 * i); });
  struct Case {
    int32_t w;
    std::vector<int16_t> expected;
  };
  for (const Case& c : {Case{2, {1, 321}}, Case{8, {1, 81, 161, 241, 321, 401, 481, 481}}, Case{3, {1, 211, 431}}}) {
    ScratchDir dir;
    const std::string name = dir / "skaliert.fts";
    ASSERT_EQ(1, WriteFitsPicture(name.c_str(), p.samples.data(), &p.header, c.w, 1, kFitsRgb, kFitsTriples));
    Loaded l;
    PictureMessage m;
    ASSERT_EQ(1, ReadFitsPicture(name.c_str(), &l.samples, &l.header, false, &m));
    EXPECT_EQ(c.expected, l.Samples()) << "width " << c.w;
  }
}

TEST(FitsWriter, RefusesWhatItCannotWrite) {
  const pictures::Picture p = Pattern(2, 2, false);
  ScratchDir dir;
  EXPECT_EQ(0, WriteFitsPicture((dir / "fehlt/x.fts").c_str(), p.samples.data(), &p.header, 2, 2, 0, 0));
  EXPECT_EQ(0, WriteFitsPicture((dir / "x.fts").c_str(), p.samples.data(), &p.header, 0, 2, 0, 0));
  EXPECT_EQ(0, WriteFitsPicture((dir / "x.fts").c_str(), nullptr, &p.header, 2, 2, 0, 0));
}

#ifndef _WIN32
// Debian's fitsverify checks the files against the standard (the Windows
// build writes through the same code).
TEST(FitsWriter, FilesPassFitsverify) {
  const pictures::Picture grey = Pattern(6, 5, false);
  const pictures::Picture colour = Pattern(6, 5, true);
  ScratchDir dir;
  struct Case {
    const char* name;
    const pictures::Picture* picture;
    int32_t colourOrder, frameOrder, w, h;
  };
  for (const Case& c : {Case{"grau.fts", &grey, 0, 0, 6, 5}, Case{"tripel.fts", &colour, 0, 0, 6, 5},
                        Case{"ebenen.fts", &colour, 1, 1, 6, 5}, Case{"klein.fts", &grey, 0, 0, 3, 2}}) {
    const std::string name = dir / c.name;
    ASSERT_EQ(1, WriteFitsPicture(name.c_str(), c.picture->samples.data(), &c.picture->header, c.w, c.h,
                                  c.colourOrder, c.frameOrder));
    const std::string report = dir / "report.txt";
    const std::string command = "fitsverify -q '" + name + "' > '" + report + "' 2>&1";
    const int status = std::system(command.c_str());
    const Bytes text = pictures::ReadBytes(report);
    const std::string summary(text.begin(), text.end());
    EXPECT_EQ(0, status) << c.name << ": " << summary;
    // Without warnings, too.
    EXPECT_EQ(0u, summary.find("verification OK")) << c.name << ": " << summary;
  }
}

// ImageMagick, like astronomy programs, shows a file's first row at the bottom.
// The pixel values of a plain PGM, after its magic, size and maximum.
std::vector<int> PgmValues(const std::string& text) {
  std::istringstream lines(text);
  std::string line, numbers;
  while (std::getline(lines, line)) numbers += line.substr(0, line.find('#')) + " ";
  std::istringstream in(numbers);
  std::string magic;
  int w = 0, h = 0, max = 0, v = 0;
  in >> magic >> w >> h >> max;
  std::vector<int> values;
  while (in >> v) values.push_back(v);
  return values;
}

TEST(FitsRows, ImageMagickAndWeAgreeWhereTheTopRowIs) {
  ScratchDir dir;
  // Brightest at the top left of a 3 x 2 picture.
  const pictures::Picture p = pictures::MakePicture(3, 2, false, [](size_t i) { return i == 0 ? 32767 : 1; });
  const std::string ours = dir / "unser.fts", pgm = dir / "unser.pgm";
  ASSERT_EQ(1, WriteFitsPicture(ours.c_str(), p.samples.data(), &p.header, 3, 2, kFitsRgb, kFitsTriples));
  ASSERT_EQ(0, std::system(("convert '" + ours + "' -compress none '" + pgm + "'").c_str()));
  const Bytes text = pictures::ReadBytes(pgm);
  const std::vector<int> seen = PgmValues(std::string(text.begin(), text.end()));
  ASSERT_EQ(6u, seen.size()) << std::string(text.begin(), text.end());
  EXPECT_EQ(0, std::max_element(seen.begin(), seen.end()) - seen.begin()) << "ImageMagick sees the marker elsewhere";

  const std::string theirs = dir / "fremd.fits", source = dir / "fremd.pgm";
  const std::string marked = "P2 3 2 9 9 0 0 0 0 0\n";
  pictures::WriteBytes(source, Bytes(marked.begin(), marked.end()));
  ASSERT_EQ(0, std::system(("convert '" + source + "' -depth 16 '" + theirs + "'").c_str()));
  Loaded l;
  PictureMessage m;
  ASSERT_EQ(1, ReadFitsPicture(theirs.c_str(), &l.samples, &l.header, false, &m)) << m.text;
  const std::vector<int16_t> got = l.Samples();
  ASSERT_EQ(6u, got.size());
  EXPECT_EQ(0, std::max_element(got.begin(), got.end()) - got.begin()) << "we see ImageMagick's marker elsewhere";
}
#endif

}  // namespace
