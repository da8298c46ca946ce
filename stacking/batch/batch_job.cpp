/*
 * Converts batch jobs between BatchJobRecord and their fixed 5340-byte stored form, and writes and
 * reads the batch file: an 8-byte head (count, resume index) followed by the encoded jobs. One
 * field table, giving each field's stored offset, kind and member offset, drives both
 * EncodeBatchJob and DecodeBatchJob, and a compile-time check proves the stored offsets run back
 * to back. WriteBatchFile encodes through a CommittedFile that takes the name only on Commit.
 * ReadBatchFile checks the head against the file length before allocating, range-checks every
 * decoded job, and hands results to the caller only when all of them pass.
 */
#include "stacking/batch/batch_job.h"

#include <cstdio>
#include <cstring>

#include "imagelib/file_replace.h"
#include "shell/program_files.h"
#include "stacking/recenter/recenter_naming.h"
#include "stacking/record_fields.h"
#include "stacking/series/series_naming.h"

namespace {

// A field's kind fixes its stored width through Width: kBatchTextSize bytes for text, 8 for a
// double, 4 for an int.
enum class Kind { kText, kInt, kDouble };

// Both offsets are byte positions, so encoding and decoding copy through raw pointers and never
// name the member.
struct Field {
  size_t file;     // offset in the stored job
  Kind kind;
  size_t member;   // offset in BatchJobRecord
};

#define JOB(member) offsetof(BatchJobRecord, member)
// Entries must stay in ascending order of stored offset, because TableIsWhole walks them in order
// and stops compiling at any gap or overlap.
constexpr Field kFields[] = {
    {0, Kind::kText, JOB(source)},
    {1024, Kind::kText, JOB(target)},
    {2048, Kind::kInt, JOB(FitMethod)},
    {2052, Kind::kInt, JOB(Imagetype)},
    {2056, Kind::kInt, JOB(PatternRect.x)},
    {2060, Kind::kInt, JOB(PatternRect.y)},
    {2064, Kind::kInt, JOB(PatternRect.w)},
    {2068, Kind::kInt, JOB(PatternRect.h)},
    {2072, Kind::kInt, JOB(Searchradius)},
    {2076, Kind::kDouble, JOB(MinCorrelation)},
    {2084, Kind::kText, JOB(PatternPath)},
    {3108, Kind::kInt, JOB(PatternFrameIndex)},
    {3112, Kind::kInt, JOB(Interlace)},
    {3116, Kind::kInt, JOB(ExcludeBorder)},
    {3120, Kind::kInt, JOB(Equalizing)},
    // 3124: reserved, 0
    {3128, Kind::kInt, JOB(RGBCorrection)},
    {3132, Kind::kInt, JOB(BlueXshift)},
    {3136, Kind::kInt, JOB(BlueYshift)},
    {3140, Kind::kInt, JOB(BlueSize)},
    {3144, Kind::kInt, JOB(RedXshift)},
    {3148, Kind::kInt, JOB(RedYshift)},
    {3152, Kind::kInt, JOB(RedSize)},
    {3156, Kind::kInt, JOB(SeparateMethod)},
    {3160, Kind::kText, JOB(Flatfield)},
    {4184, Kind::kInt, JOB(IsFlatfield)},
    {4188, Kind::kText, JOB(Darkcurrent)},
    {5212, Kind::kInt, JOB(IsDarkcurrent)},
    {5216, Kind::kInt, JOB(IsNoisefilter)},
    {5220, Kind::kInt, JOB(Filtertype)},
    {5224, Kind::kInt, JOB(Pseudomedian)},
    {5228, Kind::kDouble, JOB(Effect)},
    {5236, Kind::kDouble, JOB(Sigmaradius)},
    {5244, Kind::kInt, JOB(DynamikCorrection)},
    {5248, Kind::kInt, JOB(CheckMethod)},
    {5252, Kind::kInt, JOB(CheckSharpness)},
    {5256, Kind::kInt, JOB(CheckDistortion)},
    {5260, Kind::kDouble, JOB(CheckSelection)},
    {5268, Kind::kInt, JOB(Safetycopy)},
    {5272, Kind::kDouble, JOB(Checkarea)},
    {5280, Kind::kDouble, JOB(Checkmix)},
    {5288, Kind::kInt, JOB(Subpixelfactor)},
    {5292, Kind::kInt, JOB(SubpixPart)},
    {5296, Kind::kInt, JOB(SubpixOrigsize)},
    {5300, Kind::kInt, JOB(Addpicsource)},
    {5304, Kind::kInt, JOB(FitNthPic)},
    {5308, Kind::kInt, JOB(PatternFrameTried)},
    {5312, Kind::kInt, JOB(Gaintype)},
    {5316, Kind::kDouble, JOB(Gaingamma)},
    {5324, Kind::kInt, JOB(Gainauto)},
    {5328, Kind::kInt, JOB(Superres)},
    {5332, Kind::kInt, JOB(Preprocess)},
    {5336, Kind::kInt, JOB(Qualitycheck)},
};
#undef JOB

// The width a field takes in the stored job, used only by the compile-time layout check.
constexpr size_t Width(Kind k) { return k == Kind::kText ? kBatchTextSize : k == Kind::kDouble ? 8 : 4; }

// The table covers the record without gaps but the reserved word.
constexpr bool TableIsWhole() {
  size_t at = 0;
  for (const Field& f : kFields) {
    // The single allowed gap is the reserved word: at RGBCorrection (3128) the running offset
    // stands at 3124 after Equalizing, so it skips 4 bytes.
    if (f.file == 3128 && at == 3124) at += 4;
    if (f.file != at) return false;
    at += Width(f.kind);
  }
  // The last entry, Qualitycheck at 5336 plus 4 bytes, must end exactly at kBatchJobBytes (5340).
  return at == kBatchJobBytes;
}
static_assert(TableIsWhole(), "the job's fields follow each other up to 5340 bytes");

// What a job read back may hold: a known source, and coordinates, sizes and
// shifts a run can compute with (the other settings the run clamps itself).
struct Range {
  // Names an int32 member only, since JobFits reads exactly 4 bytes at this offset.
  size_t member;
  int32_t low, high;
};

#define JOB(member) offsetof(BatchJobRecord, member)
constexpr int32_t kMax = kMaxRecordCoordinate;
constexpr Range kRanges[] = {
    {JOB(PatternRect.x), 0, kMax},
    {JOB(PatternRect.y), 0, kMax},
    {JOB(PatternRect.w), 0, kMax},
    {JOB(PatternRect.h), 0, kMax},
    {JOB(Searchradius), 0, kMax},
    {JOB(PatternFrameIndex), 0, INT32_MAX},
    {JOB(BlueXshift), -kMax, kMax},
    {JOB(BlueYshift), -kMax, kMax},
    {JOB(BlueSize), -kMax, kMax},
    {JOB(RedXshift), -kMax, kMax},
    {JOB(RedYshift), -kMax, kMax},
    {JOB(RedSize), -kMax, kMax},
    {JOB(Addpicsource), kSeriesAvi, kSeriesNumbered},
    {JOB(FitNthPic), 0, kMaxSeriesFrames},
};
#undef JOB

// Returns false at the first int32 field outside its inclusive range; fields not listed in kRanges
// are accepted as read.
bool JobFits(const BatchJobRecord& job) {
  const auto* base = reinterpret_cast<const uint8_t*>(&job);
  for (const Range& r : kRanges) {
    int32_t v;
    std::memcpy(&v, base + r.member, sizeof v);
    if (v < r.low || v > r.high) return false;
  }
  return true;
}

}  // namespace

// A video name wins over the requested kind. Otherwise only kSeriesDirectory is kept and every
// other kind becomes kSeriesNumbered, so "x.png" asked as kSeriesAvi yields kSeriesNumbered.
int32_t JobSourceKind(const char* source, int32_t kind) {
  if (IsVideoName(source)) return kSeriesAvi;
  return kind == kSeriesDirectory ? kSeriesDirectory : kSeriesNumbered;
}

void EncodeBatchJob(const BatchJobRecord& job, uint8_t out[kBatchJobBytes]) {
  // Zeroing first leaves every byte after a text's terminator, and the reserved word at 3124, as
  // 0.
  std::memset(out, 0, kBatchJobBytes);
  const auto* base = reinterpret_cast<const uint8_t*>(&job);
  for (const Field& f : kFields) {
    const uint8_t* m = base + f.member;
    switch (f.kind) {
      case Kind::kText: {
        // Capping the length at 1023 keeps byte 1023 of each stored text zero, even when the
        // member itself lacks a terminator.
        const size_t n = strnlen(reinterpret_cast<const char*>(m), kBatchTextSize - 1);
        std::memcpy(out + f.file, m, n);
        break;
      }
      case Kind::kInt: {
        int32_t v;
        std::memcpy(&v, m, sizeof v);
        Put32(out + f.file, v);
        break;
      }
      case Kind::kDouble: {
        double v;
        std::memcpy(&v, m, sizeof v);
        PutDouble(out + f.file, v);
        break;
      }
    }
  }
}

void DecodeBatchJob(const uint8_t in[kBatchJobBytes], BatchJobRecord* job) {
  *job = BatchJobRecord{};
  auto* base = reinterpret_cast<uint8_t*>(job);
  for (const Field& f : kFields) {
    uint8_t* m = base + f.member;
    switch (f.kind) {
      case Kind::kText:
        // The whole 1024-byte field is copied and its last byte then forced to 0, so a stored text
        // without a terminator is cut to 1023 characters.
        std::memcpy(m, in + f.file, kBatchTextSize);
        m[kBatchTextSize - 1] = 0;
        break;
      case Kind::kInt: {
        const int32_t v = Get32(in + f.file);
        std::memcpy(m, &v, sizeof v);
        break;
      }
      case Kind::kDouble: {
        const double v = GetDouble(in + f.file);
        std::memcpy(m, &v, sizeof v);
        break;
      }
    }
  }
}

int WriteBatchFile(const char* path, int32_t count, int32_t index, const BatchJobRecord* jobs) {
  // jobs may be null only when count is 0. An index equal to count is allowed, meaning no job is
  // left to resume.
  if (!path || count < 0 || count > kMaxBatchJobs || index < 0 || index > count || (count > 0 && !jobs)) return 0;
  CommittedFile file;
  if (!file.Open(path)) return 0;
  uint8_t head[kBatchFileHeadBytes];
  Put32(head, count);
  Put32(head + 4, index);
  // ok chains every write, so the loop stops at the first failed one.
  bool ok = file.Write(head, sizeof head);
  std::vector<uint8_t> job(kBatchJobBytes);
  for (int32_t i = 0; ok && i < count; ++i) {
    EncodeBatchJob(jobs[i], job.data());
    ok = file.Write(job.data(), job.size());
  }
  // Commit runs only after every write has succeeded, so a partial file never takes the name.
  return ok && file.Commit() ? 1 : 0;
}

BatchFileStatus ReadBatchFile(const char* path, std::vector<BatchJobRecord>* jobs, int32_t* index) {
  // Clearing the outputs first means every early return leaves *jobs empty and *index 0.
  jobs->clear();
  *index = 0;
  FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return BatchFileStatus::kMissing;
  uint8_t head[kBatchFileHeadBytes];
  long length = -1;
  // After reading the head, seeking to the end gives the file length for the size check below.
  bool ok = std::fread(head, 1, sizeof head, f) == sizeof head && std::fseek(f, 0, SEEK_END) == 0;
  if (ok) length = std::ftell(f);
  const int32_t count = ok ? Get32(head) : -1;
  const int32_t resume = ok ? Get32(head + 4) : -1;
  // Count, index and size must agree before anything is allocated.
  ok = ok && count >= 0 && count <= kMaxBatchJobs && resume >= 0 && resume <= count && length >= 0 &&
       uint64_t(length) == kBatchFileHeadBytes + kBatchJobBytes * uint64_t(count) &&
       std::fseek(f, long(kBatchFileHeadBytes), SEEK_SET) == 0;
  if (!ok) {
    std::fclose(f);
    return BatchFileStatus::kBroken;
  }
  std::vector<BatchJobRecord> read;
  std::vector<uint8_t> job(kBatchJobBytes);
  try {
    // A failed allocation is reported as kMemory rather than kBroken.
    read.resize(size_t(count));
  } catch (...) {
    std::fclose(f);
    return BatchFileStatus::kMemory;
  }
  for (int32_t i = 0; i < count; ++i) {
    if (std::fread(job.data(), 1, job.size(), f) != job.size()) {
      std::fclose(f);
      return BatchFileStatus::kBroken;
    }
    DecodeBatchJob(job.data(), &read[size_t(i)]);
    // A job with a coordinate, shift, source kind or frame count out of range rejects the whole
    // file.
    if (!JobFits(read[size_t(i)])) {
      std::fclose(f);
      return BatchFileStatus::kBroken;
    }
  }
  std::fclose(f);
  // Jobs are swapped in only after every job has been read and checked, so the caller never sees
  // part of a file.
  jobs->swap(read);
  *index = resume;
  return BatchFileStatus::kOk;
}

// Joins directory and kBatchFileName through WorkFilePath, which reports whether the name fits.
bool BatchFilePath(char* out, size_t capacity, const char* directory) {
  return WorkFilePath(out, capacity, directory, kBatchFileName);
}
