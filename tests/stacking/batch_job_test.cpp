// Batch jobs on disk: one job at its fixed offsets against hand-written
// bytes, "batch.tmp" written whole and read back, and broken files refused
// before anything is taken from them.
#include "stacking/batch/batch_job.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "stack_test_host.h"
#include "stacking/record_fields.h"
#include "stacking/series/series_naming.h"
#include "tests/imageio/picture_fixtures.h"

namespace {

using stacktest::FileBytes;

// Reads a little-endian int32 byte by byte, so the check does not depend on the host's byte order
// or on alignment.
int32_t I32(const uint8_t* p) { return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24); }
// Assembles the 8 bytes as a little-endian integer and copies its bits into a double.
double F64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= uint64_t(p[i]) << (8 * i);
  double d;
  std::memcpy(&d, &v, 8);
  return d;
}

// A job whose every field holds a value of its own (no two alike, so two
// fields stored at each other's places show), within what a file may hold.
BatchJobRecord SampleJob(int n) {
  // Searchradius is 50 + n, so SampleJob(1) stores 51 (expected at 2072) and the jobs in a file
  // differ from each other.
  BatchJobRecord j;
  std::snprintf(j.source, sizeof j.source, "C:\\serie\\mars%04d.bmp", n);
  std::snprintf(j.target, sizeof j.target, "C:\\serie\\mars%04d.png", n);
  j.FitMethod = 101;
  j.Imagetype = 102;
  j.PatternRect = {103, 104, 105, 106};
  j.Searchradius = 50 + n;
  j.MinCorrelation = 0.85;
  std::strcpy(j.PatternPath, "C:\\muster\\jup.avi");
  j.PatternFrameIndex = 107;
  j.Interlace = 108;
  j.ExcludeBorder = 109;
  j.Equalizing = 110;
  j.RGBCorrection = 111;
  j.BlueXshift = -112, j.BlueYshift = -113, j.BlueSize = -114, j.RedXshift = 115, j.RedYshift = 116, j.RedSize = 117;
  j.SeparateMethod = 118;
  std::strcpy(j.Flatfield, "C:\\kal\\Flatfield.FTS");
  j.IsFlatfield = 119;
  std::strcpy(j.Darkcurrent, "C:\\kal\\Dunkel.FTS");
  j.IsDarkcurrent = 120;
  j.IsNoisefilter = 121;
  j.Filtertype = 122;
  j.Pseudomedian = 123;
  j.Effect = 42.5;
  j.Sigmaradius = -12.25;
  j.DynamikCorrection = 124;
  j.CheckMethod = 125;
  j.CheckSharpness = 126;
  j.CheckDistortion = 127;
  j.CheckSelection = 0.125;
  j.Safetycopy = 128;
  j.Checkarea = 0.75;
  j.Checkmix = 0.3;
  j.Subpixelfactor = 129;
  j.SubpixPart = 130;
  j.SubpixOrigsize = 131;
  // 2 is a valid source kind, as the range tests below require values from 0 to 2.
  j.Addpicsource = 2;
  j.FitNthPic = 132;
  j.PatternFrameTried = 133;
  j.Gaintype = 134;
  j.Gaingamma = 1.75;
  j.Gainauto = 135;
  j.Superres = 136;
  j.Preprocess = 137;
  j.Qualitycheck = 138;
  return j;
}

// Compares the records as the file would hold them. Two records are the same job exactly when they
// encode to the same bytes.
bool SameJob(const BatchJobRecord& a, const BatchJobRecord& b) {
  uint8_t x[kBatchJobBytes], y[kBatchJobBytes];
  EncodeBatchJob(a, x);
  EncodeBatchJob(b, y);
  return std::memcmp(x, y, kBatchJobBytes) == 0;
}

TEST(BatchJob, EveryFieldSitsAtItsOffset) {
  uint8_t b[kBatchJobBytes];
  // Every byte is filled with 0xAB first, so any byte the encoder does not write would show up.
  std::memset(b, 0xAB, sizeof b);
  EncodeBatchJob(SampleJob(1), b);
  // Each text takes 1024 bytes. The target starts at 1024 where the source ends, and the text at
  // 2084 ends where the int at 3108 begins.
  EXPECT_STREQ("C:\\serie\\mars0001.bmp", reinterpret_cast<const char*>(b + 0));
  EXPECT_STREQ("C:\\serie\\mars0001.png", reinterpret_cast<const char*>(b + 1024));
  EXPECT_STREQ("C:\\muster\\jup.avi", reinterpret_cast<const char*>(b + 2084));
  EXPECT_STREQ("C:\\kal\\Flatfield.FTS", reinterpret_cast<const char*>(b + 3160));
  EXPECT_STREQ("C:\\kal\\Dunkel.FTS", reinterpret_cast<const char*>(b + 4188));
  const struct {
    size_t at;
    int32_t value;
  } ints[] = {{2048, 101}, {2052, 102}, {2056, 103}, {2060, 104}, {2064, 105}, {2068, 106}, {2072, 51},
              {3108, 107}, {3112, 108}, {3116, 109}, {3120, 110}, {3124, 0},   {3128, 111}, {3132, -112},
              {3136, -113}, {3140, -114}, {3144, 115}, {3148, 116}, {3152, 117}, {3156, 118}, {4184, 119},
              {5212, 120}, {5216, 121}, {5220, 122}, {5224, 123}, {5244, 124}, {5248, 125}, {5252, 126},
              {5256, 127}, {5268, 128}, {5288, 129}, {5292, 130}, {5296, 131}, {5300, 2},   {5304, 132},
              {5308, 133}, {5312, 134}, {5324, 135}, {5328, 136}, {5332, 137}, {5336, 138}};
  for (const auto& c : ints) EXPECT_EQ(c.value, I32(b + c.at)) << c.at;
  const struct {
    size_t at;
    double value;
  } doubles[] = {{2076, 0.85}, {5228, 42.5}, {5236, -12.25}, {5260, 0.125},
                 {5272, 0.75}, {5280, 0.3},  {5316, 1.75}};
  for (const auto& c : doubles) EXPECT_EQ(c.value, F64(b + c.at)) << c.at;
  // Nothing of the 0xAB fill survives: texts are padded with zeros.
  for (size_t i = 0; i < kBatchJobBytes; ++i) ASSERT_NE(0xAB, b[i]) << i;

  BatchJobRecord back;
  DecodeBatchJob(b, &back);
  // Decoding the bytes and encoding them again gives the same job. The two fields read directly
  // confirm that the decode puts values into the right members.
  EXPECT_TRUE(SameJob(SampleJob(1), back));
  EXPECT_EQ(0.125, back.CheckSelection);
  EXPECT_EQ(106, back.PatternRect.h);
}

TEST(BatchJob, TextsWithoutTerminatorAreCutWhenRead) {
  uint8_t b[kBatchJobBytes];
  // Every byte is 'x', so no text field has a terminator.
  std::memset(b, 'x', sizeof b);
  BatchJobRecord job;
  DecodeBatchJob(b, &job);
  // The decoder keeps kBatchTextSize - 1 characters and ends the text with a zero.
  EXPECT_EQ(size_t(kBatchTextSize - 1), std::strlen(job.source));
  EXPECT_EQ(size_t(kBatchTextSize - 1), std::strlen(job.Darkcurrent));
}

// A job reads its source as what it is, whatever kind the settings held.
TEST(BatchJob, SourceKindFollowsTheFile) {
  const struct {
    const char* source;
    int32_t kind, expected;
  } kRows[] = {
      {"C:\\serie\\mars0001.bmp", 0, 2}, {"C:\\serie\\mars0001.bmp", 1, 1}, {"C:\\serie\\mars0001.bmp", 2, 2},
      {"C:\\video\\jup.avi", 2, 0},      {"C:\\video\\JUP.AVI", 1, 0},      {"C:\\video\\jup.avi", 0, 0},
      {"C:\\avi\\jup.fts", 0, 2},
  };
  for (const auto& r : kRows) EXPECT_EQ(r.expected, JobSourceKind(r.source, r.kind)) << r.source << " " << r.kind;
}

TEST(BatchFile, WritesTheCountTheIndexAndEveryJob) {
  pictures::ScratchDir dir;
  const std::string path = dir / "batch.tmp";
  const BatchJobRecord jobs[] = {SampleJob(1), SampleJob(2), SampleJob(3)};
  // Writes 3 jobs with next index 1. The return value 1 means success.
  ASSERT_EQ(1, WriteBatchFile(path.c_str(), 3, 1, jobs));
  const auto bytes = FileBytes(path);
  ASSERT_EQ(8 + 3 * kBatchJobBytes, bytes.size());
  EXPECT_EQ(3, I32(&bytes[0]));
  EXPECT_EQ(1, I32(&bytes[4]));
  // The third job starts 8 + 2 * kBatchJobBytes into the file, right after the header and two
  // jobs.
  EXPECT_STREQ("C:\\serie\\mars0003.bmp", reinterpret_cast<const char*>(&bytes[8 + 2 * kBatchJobBytes]));
  // No ".part" file is left beside the written file.
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));

  std::vector<BatchJobRecord> read;
  int32_t index = -1;
  ASSERT_EQ(BatchFileStatus::kOk, ReadBatchFile(path.c_str(), &read, &index));
  ASSERT_EQ(3u, read.size());
  EXPECT_EQ(1, index);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(SameJob(jobs[i], read[size_t(i)])) << i;
}

TEST(BatchFile, RefusesToWriteWhatItCouldNotReadBack) {
  pictures::ScratchDir dir;
  const std::string path = dir / "batch.tmp";
  std::vector<BatchJobRecord> jobs(kMaxBatchJobs + 1);
  // The three calls have too many jobs, an index beyond the count (3 with 2 jobs) and a negative
  // count. Each returns 0 and creates no file.
  EXPECT_EQ(0, WriteBatchFile(path.c_str(), kMaxBatchJobs + 1, 0, jobs.data()));
  EXPECT_EQ(0, WriteBatchFile(path.c_str(), 2, 3, jobs.data()));
  EXPECT_EQ(0, WriteBatchFile(path.c_str(), -1, 0, jobs.data()));
  EXPECT_FALSE(std::filesystem::exists(path));
  // An unwritable place leaves the file that is there as it was.
  ASSERT_EQ(1, WriteBatchFile(path.c_str(), 1, 0, jobs.data()));
  const auto before = FileBytes(path);
  const std::string nowhere = dir / "fehlt/batch.tmp";
  // The folder "fehlt" does not exist, so the write fails and the file written before keeps its
  // bytes.
  EXPECT_EQ(0, WriteBatchFile(nowhere.c_str(), 2, 0, jobs.data()));
  EXPECT_EQ(before, FileBytes(path));
}

TEST(BatchFile, BrokenFilesAreRefused) {
  pictures::ScratchDir dir;
  auto head = [](int32_t count, int32_t index, size_t jobs, size_t extra) {
    std::vector<uint8_t> b(8 + jobs * kBatchJobBytes + extra, 0);
    std::memcpy(&b[0], &count, 4);
    std::memcpy(&b[4], &index, 4);
    return b;
  };
  // One sound job with one int field changed.
  auto job = [&head](size_t at, int32_t value) {
    // A one-job file built from a default record, with Addpicsource set so the kind is in range.
    // Only the field at the given offset is then changed.
    std::vector<uint8_t> b = head(1, 0, 1, 0);
    BatchJobRecord sound;
    sound.Addpicsource = 2;
    EncodeBatchJob(sound, &b[8]);
    std::memcpy(&b[8 + at], &value, 4);
    return b;
  };
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"short head", {2, 0, 0, 0}},
      {"one job short", head(2, 0, 1, 0)},
      {"a job cut", head(1, 0, 0, kBatchJobBytes - 1)},
      {"bytes behind the jobs", head(1, 0, 1, 3)},
      {"count above 50", head(51, 0, 51, 0)},
      {"negative count", head(-1, 0, 0, 0)},
      {"index past the end", head(2, 3, 2, 0)},
      {"negative index", head(2, -1, 2, 0)},
      {"unknown source kind", job(5300, 3)},
      {"negative frame step", job(5304, -1)},
      {"pattern at the int limit", job(2056, INT32_MAX)},
      {"negative pattern height", job(2068, -1)},
      {"search radius at the int limit", job(2072, INT32_MAX)},
      {"negative pattern frame", job(3108, -1)},
      {"red shift at the int limit", job(3144, INT32_MIN)},
  };
  for (const auto& c : cases) {
    const std::string path = dir / "batch.tmp";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()),
                                                std::streamsize(c.bytes.size()));
    // The outputs start with two jobs and index 9, so the test shows that a refusal clears the
    // list and sets the index to 0.
    std::vector<BatchJobRecord> jobs(2);
    int32_t index = 9;
    EXPECT_EQ(BatchFileStatus::kBroken, ReadBatchFile(path.c_str(), &jobs, &index)) << c.what;
    EXPECT_TRUE(jobs.empty()) << c.what;
    EXPECT_EQ(0, index) << c.what;
  }
  std::vector<BatchJobRecord> jobs;
  int32_t index = 0;
  // A file that does not exist is reported as missing, not as broken.
  EXPECT_EQ(BatchFileStatus::kMissing, ReadBatchFile((dir / "fehlt.tmp").c_str(), &jobs, &index));
  // The index may stand at the end: a batch paused before its last job ended.
  const std::string path = dir / "batch.tmp";
  // Zero jobs with index 0: the index equals the count, and the file still reads back as valid.
  ASSERT_EQ(1, WriteBatchFile(path.c_str(), 0, 0, nullptr));
  EXPECT_EQ(BatchFileStatus::kOk, ReadBatchFile(path.c_str(), &jobs, &index));
}

// Each range a job read back must lie in, tried just inside and just
// outside both ends: pattern box and search radius within the largest
// coordinate, a pattern frame not negative, colour shifts and sizes within
// the largest coordinate either way, the three source kinds, and a frame
// step of no more than a series can number.
TEST(BatchFile, EveryRangeHoldsAtBothEnds) {
  const struct {
    const char* what;
    size_t at;
    int64_t low, high;
  } ranges[] = {
      {"pattern x", 2056, 0, kMaxRecordCoordinate},
      {"pattern y", 2060, 0, kMaxRecordCoordinate},
      {"pattern width", 2064, 0, kMaxRecordCoordinate},
      {"pattern height", 2068, 0, kMaxRecordCoordinate},
      {"search radius", 2072, 0, kMaxRecordCoordinate},
      {"pattern frame", 3108, 0, INT32_MAX},
      {"blue x shift", 3132, -kMaxRecordCoordinate, kMaxRecordCoordinate},
      {"blue y shift", 3136, -kMaxRecordCoordinate, kMaxRecordCoordinate},
      {"blue size", 3140, -kMaxRecordCoordinate, kMaxRecordCoordinate},
      {"red x shift", 3144, -kMaxRecordCoordinate, kMaxRecordCoordinate},
      {"red y shift", 3148, -kMaxRecordCoordinate, kMaxRecordCoordinate},
      {"red size", 3152, -kMaxRecordCoordinate, kMaxRecordCoordinate},
      {"source kind", 5300, 0, 2},
      {"frame step", 5304, 0, kMaxSeriesFrames},
  };
  pictures::ScratchDir dir;
  const std::string path = dir / "batch.tmp";
  for (const auto& r : ranges) {
    // Checks the four values low - 1, low, high and high + 1. int64 keeps high + 1 from
    // overflowing.
    for (int64_t value : {r.low - 1, r.low, r.high, r.high + 1}) {
      // Values outside int32 cannot be stored in a field, so for example INT32_MAX + 1 for the
      // pattern frame is skipped.
      if (value < INT32_MIN || value > INT32_MAX) continue;
      std::vector<uint8_t> b(8 + kBatchJobBytes, 0);
      // Only the low byte of the count is set, giving a count of 1 and an index of 0.
      b[0] = 1;
      // Every other field comes from SampleJob(1), so only the changed field decides the outcome.
      EncodeBatchJob(SampleJob(1), &b[8]);
      const int32_t v = int32_t(value);
      std::memcpy(&b[8 + r.at], &v, 4);
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
      std::vector<BatchJobRecord> jobs;
      int32_t index = 0;
      const bool inside = value >= r.low && value <= r.high;
      EXPECT_EQ(inside ? BatchFileStatus::kOk : BatchFileStatus::kBroken, ReadBatchFile(path.c_str(), &jobs, &index))
          << r.what << " " << value;
    }
  }
}

TEST(BatchFile, PathInTheProgramDirectory) {
  char path[64];
  // The directory already ends with a backslash, and "batch.tmp" is appended to it.
  BatchFilePath(path, sizeof path, "C:\\tyvorn\\");
  EXPECT_STREQ("C:\\tyvorn\\batch.tmp", path);
  // An empty directory gives the bare file name.
  BatchFilePath(path, sizeof path, "");
  EXPECT_STREQ("batch.tmp", path);
}

}  // namespace
