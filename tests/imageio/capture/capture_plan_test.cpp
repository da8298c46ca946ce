// The arithmetic of capture runs and the capture timer's intervals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "imageio/capture/capture_intervals.h"
#include "imageio/capture/capture_plan.h"

namespace {

TEST(CapturePlan, FrameLimitByFreeSpaceAndFrameSize) {
  const struct {
    uint64_t freeUnits;
    uint64_t frameBytes;
    int32_t limit;
  } cases[] = {
      {900000, 640 * 480 * 3, 4000},      // 225 units a frame
      {100000000, 640 * 480 * 3, 32768},  // more never
      {1000, 100, 1000},                  // a frame below one unit still takes one
      {1000, 4097, 500},                  // a part of a unit counts whole
      {1000, 0, 32768},                   // unknown format
      {0, 921600, 1},                     // a full disk still leaves the bar a frame
      {uint64_t(1) << 40, 1, 32768},      // free space beyond 32 bits of units
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.limit, CaptureFrameLimit(c.freeUnits, c.frameBytes)) << c.freeUnits << " / " << c.frameBytes;
}

TEST(CapturePlan, FrameBytesAreThreeBytesAPixelWhateverTheFormat) {
  EXPECT_EQ(921600u, CaptureFrameBytes(640, 480));
  EXPECT_EQ(921600u, CaptureFrameBytes(640, -480));   // top-down formats
  EXPECT_EQ(0u, CaptureFrameBytes(0, 480));
  EXPECT_EQ(0u, CaptureFrameBytes(640, 0));
  EXPECT_EQ(uint64_t(65536) * 65536 * 3, CaptureFrameBytes(65536, 65536));
}

TEST(CapturePlan, ReserveKeepsRoomForTheIndexAndTheFramesOnTheirWay) {
  const uint64_t frame = 57600;
  const uint64_t empty = AviReserveBytes(0, frame);
  EXPECT_GT(empty, 64 * frame);
  EXPECT_EQ(empty, AviReserveBytes(-5, frame));
  // Every frame recorded adds its index entries.
  EXPECT_GE(AviReserveBytes(100000, frame) - empty, 100000u * 16);
  // A whole bitmap file fits: headers, palette and padded rows.
  EXPECT_GT(BmpReserveBytes(161, 90, 24), 54u + 484 * 90);
  EXPECT_GT(BmpReserveBytes(161, 90, 8), 54u + 1024 + 164 * 90);
  EXPECT_EQ(BmpReserveBytes(161, 90, 24) - BmpReserveBytes(161, 90, 8), (484u - 164) * 90 - 1024);
}

// Free space a picture file takes: whole units.
uint64_t OnDisk(uint64_t bytes) { return (bytes + kDiskUnitBytes - 1) / kDiskUnitBytes * kDiskUnitBytes; }

TEST(CapturePlan, TheOfferIsWhatARecordingKeepsBesideItsRoom) {
  const CaptureDiskUse bmp = BmpDiskUse(160, 120, 24), avi = AviDiskUse(160 * 120 * 3);
  // 2 MB free: a BMP series of the test camera's size kept 17 pictures
  // before the disk was full; an AVI could not even start.
  EXPECT_EQ(17, CaptureFramesOffered(512, bmp));
  EXPECT_EQ(1, CaptureFramesOffered(512, avi));
  EXPECT_EQ(1, CaptureFramesOffered(768, avi));
  EXPECT_EQ(1, CaptureFramesOffered(0, bmp));
  // A large disk offers the most; a frame of unknown size offers that too.
  EXPECT_EQ(kMaxCaptureFrames, CaptureFramesOffered(uint64_t(1) << 30, avi));
  EXPECT_EQ(kMaxCaptureFrames, CaptureFramesOffered(100, AviDiskUse(0)));
  EXPECT_EQ(kMaxCaptureFrames, CaptureFramesOffered(100, BmpDiskUse(0, 120, 24)));
  // A BMP series writes its next picture while the disk keeps
  // BmpReserveBytes free: on disks from 1 MB to 4 MB it keeps every picture
  // offered, and at most one more.
  for (uint64_t free = 1u << 20; free < (4u << 20); free += 4096 * 7 + 512) {
    for (const auto& size : {std::pair<int, int>{160, 120}, {161, 90}, {640, 480}}) {
      const int32_t offered = CaptureFramesOffered(free / kDiskUnitBytes, BmpDiskUse(size.first, size.second, 24));
      uint64_t left = free;
      int32_t kept = 0;
      while (left >= BmpReserveBytes(size.first, size.second, 24)) {
        left -= OnDisk(BmpPictureBytes(size.first, size.second, 24));
        ++kept;
      }
      if (kept == 0) {
        EXPECT_EQ(1, offered) << free;
        continue;
      }
      EXPECT_LE(offered, kept) << free << " " << size.first;
      EXPECT_GE(offered + 1, kept) << free << " " << size.first;
    }
  }
}

// Offers for an AVI worked out by hand. A frame of F bytes costs F + 8 (its
// chunk header) + 32 (its entries in both indexes), in whole 4096-byte
// units. Beside the frames the recording needs 128 KB of header, the
// writer's lead of 65 KB and four frames, and the free space it keeps:
// 1 MB and 64 frames; together 1,376,768 + 68 F bytes, in whole units.
TEST(CapturePlan, AviOfferWorkedOutByHand) {
  const struct {
    int width, height;
    uint64_t freeUnits;
    int32_t offered;
  } cases[] = {
      // F = 307,164: 307,204 bytes a frame, 8 past 75 units: 76 units.
      // Beside: 22,133,360 bytes, 5,404 units. 7,675 / 76 and 7,676 / 76.
      {358, 286, 13079, 100},
      {358, 286, 13080, 101},
      {358, 286, 5404 + 75, 1},   // not one frame: the bar still has one
      // F = 1,052,640: 1,052,680 bytes, 8 past 257 units: 258 units.
      // Beside: 72,825,728 bytes, 17,780 units. 12,899 / 258, 12,900 / 258.
      {688, 510, 30679, 49},
      {688, 510, 30680, 50},
      // F = 921,600 = 225 units; 921,640 bytes take 226. Beside:
      // 63,915,008 bytes, 15,605 units. 2,259 / 226 and 2,260 / 226.
      {640, 480, 17864, 9},
      {640, 480, 17865, 10},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.offered, CaptureFramesOffered(c.freeUnits, AviDiskUse(CaptureFrameBytes(c.width, c.height))))
        << c.width << " x " << c.height << ", " << c.freeUnits << " units free";
}

TEST(CapturePlan, EveryFinishedSequenceKeepsItsFilesRoom) {
  // Frames of 4 units with their chunk and index; 128 KB (32 units) of
  // header in every file; room for 40 units of frames beside the recording.
  const CaptureDiskUse use = AviDiskUse(4 * 4096 - 40);
  const uint64_t free = (use.beside + kDiskUnitBytes - 1) / kDiskUnitBytes + 40;
  EXPECT_EQ(10, CaptureFramesOffered(free, use)) << "in one file";
  // Sequences of one frame: 4 units, then 32 + 4 for the second; a third
  // would need 36 more.
  EXPECT_EQ(2, CaptureSequencesOffered(free, use, 1));
  EXPECT_EQ(1, CaptureSequencesOffered(free, use, 2));
  EXPECT_EQ(1, CaptureSequencesOffered(free, use, 10));
  EXPECT_EQ(1, CaptureSequencesOffered(free, use, 11)) << "at least one";
  EXPECT_EQ(3, CaptureSequencesOffered(free + 36, use, 1));
  // Pictures and frames of unknown size are no limit.
  EXPECT_EQ(kMaxCaptureFrames, CaptureSequencesOffered(free, AviDiskUse(0), 1));
}

TEST(CapturePlan, NamesOfTheSeries) {
  const struct {
    const char* file;
    SeriesName kind;
    int32_t number;
    const char* name;
  } cases[] = {
      {"C:\\video.avi", SeriesName::kBmp, 0, "C:\\video000.bmp"},
      {"C:\\video.avi", SeriesName::kBmp, 1, "C:\\video001.bmp"},
      {"C:\\video.avi", SeriesName::kPart, 0, "C:\\video_000.avi"},
      {"C:\\video.avi", SeriesName::kPart, 998, "C:\\video_998.avi"},
      {"C:\\video.avi", SeriesName::kAvi, 2, "C:\\video002.avi"},
      {"C:\\video.avi", SeriesName::kBmp, 12345, "C:\\video12345.bmp"},
      // A real extension, not the last four characters.
      {"C:\\nacht\\mond", SeriesName::kAvi, 0, "C:\\nacht\\mond000.avi"},
      {"C:\\nacht.2009\\mond", SeriesName::kAvi, 0, "C:\\nacht.2009\\mond000.avi"},
      {"C:\\nacht\\mond.mpeg", SeriesName::kAvi, 0, "C:\\nacht\\mond000.avi"},
      {"C:\\nacht\\mars.jupiter.avi", SeriesName::kBmp, 3, "C:\\nacht\\mars.jupiter003.bmp"},
      {"ab", SeriesName::kBmp, 0, "ab000.bmp"},
      {"C:.avi", SeriesName::kBmp, 0, "C:000.bmp"},
  };
  for (const auto& c : cases) {
    char base[1024], name[1024];
    ASSERT_TRUE(CaptureBaseName(c.file, base, sizeof base)) << c.file;
    ASSERT_TRUE(FormatSeriesName(name, sizeof name, base, c.kind, c.number)) << c.file;
    EXPECT_STREQ(c.name, name) << c.file;
  }
}

TEST(CapturePlan, NamesThatDoNotFitAreRefusedNotCut) {
  const std::string longest(1019, 'v');   // + "000.bmp" fills 1026 characters
  char base[1024], name[1024];
  ASSERT_TRUE(CaptureBaseName((longest + ".avi").c_str(), base, sizeof base));
  EXPECT_FALSE(FormatSeriesName(name, sizeof name, base, SeriesName::kBmp, 0));
  EXPECT_STREQ("", name);
  EXPECT_TRUE(FormatSeriesName(name, sizeof name, longest.substr(0, 1016).c_str(), SeriesName::kBmp, 0));
  EXPECT_FALSE(FormatSeriesName(name, sizeof name, longest.substr(0, 1016).c_str(), SeriesName::kPart, 0));
  char small[4];
  EXPECT_FALSE(CaptureBaseName("C:\\video.avi", small, sizeof small));
  EXPECT_STREQ("", small);
}

TEST(CapturePlan, FilesOfASeriesAreKnownByTheirNames) {
  const struct {
    const char* file;
    SeriesName kind;
    int32_t number;   // -1: not of the series
  } cases[] = {
      {"video000.bmp", SeriesName::kBmp, 0},     {"VIDEO012.BMP", SeriesName::kBmp, 12},
      {"video1234.bmp", SeriesName::kBmp, 1234}, {"video_007.avi", SeriesName::kPart, 7},
      {"video007.avi", SeriesName::kAvi, 7},     {"video007.avi", SeriesName::kPart, -1},
      {"video_007.avi", SeriesName::kAvi, -1},   {"video07.bmp", SeriesName::kBmp, -1},
      {"video0007.bmp", SeriesName::kBmp, -1},   {"video.bmp", SeriesName::kBmp, -1},
      {"video00a.bmp", SeriesName::kBmp, -1},    {"video000.avi", SeriesName::kBmp, -1},
      {"videos000.bmp", SeriesName::kBmp, -1},   {"vide000.bmp", SeriesName::kBmp, -1},
  };
  for (const auto& c : cases) {
    int32_t number = -1;
    EXPECT_EQ(c.number >= 0, SeriesNumberOf(c.file, "video", c.kind, &number)) << c.file;
    EXPECT_EQ(c.number, number) << c.file;
  }
}

TEST(CapturePlan, RowsArePaddedToFourBytesInPlace) {
  const int width = 5, rows = 3;
  const size_t rowBytes = width * 3, stride = BmpRowStride(width, 24);
  ASSERT_EQ(16u, stride);
  EXPECT_EQ(164u, BmpRowStride(161, 8));
  EXPECT_EQ(484u, BmpRowStride(161, 24));
  std::vector<uint8_t> buffer(stride * rows, 0xEE);
  for (size_t i = 0; i < rowBytes * rows; ++i) buffer[i] = uint8_t(i + 1);
  PadRowsInPlace(buffer.data(), rows, rowBytes, stride);
  for (int r = 0; r < rows; ++r) {
    for (size_t b = 0; b < rowBytes; ++b) ASSERT_EQ(uint8_t(r * rowBytes + b + 1), buffer[r * stride + b]) << r;
    EXPECT_EQ(0, buffer[r * stride + rowBytes]) << r;
  }
}

TEST(CaptureIntervals, TablesInTheirOrder) {
  EXPECT_STREQ("0.2 Sec.", CaptureIntervalTable[0].label);
  EXPECT_EQ(10000, CaptureIntervalTable[6].ms);
  EXPECT_STREQ("1 Min.", CaptureIntervalTable[10].label);
  EXPECT_STREQ("3 Stunde", CaptureIntervalTable[21].label);
  EXPECT_EQ(86400000, CaptureIntervalTable[26].ms);
  for (int i = 1; i < kCaptureIntervalCount; ++i) EXPECT_LT(CaptureIntervalTable[i - 1].ms, CaptureIntervalTable[i].ms);
  for (int i = 0; i < kFrameStepCount; ++i) {
    int frames = 0;
    ASSERT_EQ(1, std::sscanf(FrameStepTable[i].label, "%d Bilder", &frames));
    EXPECT_EQ(frames * kIntegratedFrameMs, FrameStepTable[i].ms);
  }
  EXPECT_EQ(3, FindIntervalLabel(FrameStepTable, kFrameStepCount, "24 Bilder"));
  EXPECT_EQ(-1, FindIntervalLabel(FrameStepTable, kFrameStepCount, "24 bilder"));
  EXPECT_EQ(6, FindIntervalMs(CaptureIntervalTable, kCaptureIntervalCount, 10000));
  EXPECT_EQ(-1, FindIntervalMs(CaptureIntervalTable, kCaptureIntervalCount, 1500));
}

TEST(CaptureIntervals, ShownAsTypedAndBackUnchanged) {
  const struct {
    int32_t ms;
    bool integrated;
    const char* text;
  } cases[] = {
      {1000, false, "1"},   {1500, false, "1.5"},  {200, false, "0.2"},   {10000, false, "10"},
      {1234, false, "1.234"}, {1, false, "0.001"}, {86400000, false, "86400"},
      {320, true, "16"},    {330, true, "16.5"},   {20, true, "1"},
  };
  for (const auto& c : cases) {
    char text[32];
    FormatIntervalText(text, sizeof text, c.ms, c.integrated);
    EXPECT_STREQ(c.text, text) << c.ms;
    int32_t back = -1;
    ASSERT_TRUE(ParseIntervalText(text, c.integrated, &back)) << text;
    EXPECT_EQ(c.ms, back) << text;
  }
}

TEST(CaptureIntervals, TypedTextIsReadOrRefused) {
  const struct {
    const char* text;
    bool integrated;
    bool ok;
    int32_t ms;
  } cases[] = {
      {"2.5", false, true, 2500}, {" 2,5 ", false, true, 2500}, {"24", true, true, 480}, {".5", false, true, 500},
      {"0.0004", false, false, 0}, {"0", false, false, 0},    {"-5", false, false, 0},   {"abc", false, false, 0},
      {"", false, false, 0},      {"2.5 s", false, false, 0}, {"1e3", false, false, 0},  {"1.2.3", false, false, 0},
      {"86401", false, false, 0}, {"4320001", true, false, 0}, {"inf", false, false, 0}, {".", false, false, 0},
  };
  for (const auto& c : cases) {
    int32_t ms = -7;
    EXPECT_EQ(c.ok, ParseIntervalText(c.text, c.integrated, &ms)) << '"' << c.text << '"';
    EXPECT_EQ(c.ok ? c.ms : -7, ms) << '"' << c.text << '"';
  }
  int32_t ms = 0;
  EXPECT_TRUE(ReadIntervalChoice(FrameStepTable, kFrameStepCount, "24 Bilder", &ms));
  EXPECT_EQ(480, ms);
  EXPECT_TRUE(ReadIntervalChoice(CaptureIntervalTable, kCaptureIntervalCount, "1.5 Stunden", &ms));
  EXPECT_EQ(5400000, ms);
  EXPECT_TRUE(ReadIntervalChoice(CaptureIntervalTable, kCaptureIntervalCount, "7", &ms));   // typed seconds
  EXPECT_EQ(7000, ms);
  EXPECT_FALSE(ReadIntervalChoice(CaptureIntervalTable, kCaptureIntervalCount, "bald", &ms));
  EXPECT_EQ(7000, ms);
}

}  // namespace
