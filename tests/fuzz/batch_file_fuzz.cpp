// "batch.tmp" as the resume dialog reads it: a file is taken only when its
// size is that of its count, the index lies within the jobs and every job
// holds a known source and coordinates a run can compute with; written back
// it reads the same and writing that again gives the same bytes.
#include <cstring>
#include <vector>

#include "picture_fuzz.h"
#include "stacking/batch/batch_job.h"
#include "stacking/record_fields.h"
#include "stacking/series/series_naming.h"

using picturefuzz::Check;
using picturefuzz::FileBytes;

namespace {

std::vector<uint8_t> Encoded(const std::vector<BatchJobRecord>& jobs) {
  std::vector<uint8_t> bytes(jobs.size() * kBatchJobBytes);
  for (size_t i = 0; i < jobs.size(); ++i) EncodeBatchJob(jobs[i], &bytes[i * kBatchJobBytes]);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name = picturefuzz::InputFile(data, size, "batch");
  std::vector<BatchJobRecord> jobs;
  int32_t index = -1;
  const BatchFileStatus status = ReadBatchFile(name.c_str(), &jobs, &index);
  Check(status != BatchFileStatus::kMissing);
  if (status != BatchFileStatus::kOk) {
    Check(jobs.empty() && index == 0);
    return 0;
  }
  Check(jobs.size() <= size_t(kMaxBatchJobs) && index >= 0 && size_t(index) <= jobs.size());
  Check(size == kBatchFileHeadBytes + kBatchJobBytes * jobs.size());
  for (const BatchJobRecord& j : jobs) {
    Check(j.Addpicsource >= kSeriesAvi && j.Addpicsource <= kSeriesNumbered);
    Check(j.FitNthPic >= 0 && j.PatternFrameIndex >= 0);
    for (int32_t v : {j.PatternRect.x, j.PatternRect.y, j.PatternRect.w, j.PatternRect.h, j.Searchradius})
      Check(v >= 0 && v <= kMaxRecordCoordinate);
    for (int32_t v : {j.BlueXshift, j.BlueYshift, j.BlueSize, j.RedXshift, j.RedYshift, j.RedSize})
      Check(v >= -kMaxRecordCoordinate && v <= kMaxRecordCoordinate);
    Check(std::strlen(j.source) < sizeof j.source && std::strlen(j.target) < sizeof j.target);
  }
  const std::string copy = name + ".copy";
  Check(WriteBatchFile(copy.c_str(), int32_t(jobs.size()), index, jobs.data()) == 1);
  const std::vector<uint8_t> written = FileBytes(copy);
  std::vector<BatchJobRecord> again;
  int32_t againIndex = -1;
  Check(ReadBatchFile(copy.c_str(), &again, &againIndex) == BatchFileStatus::kOk);
  Check(againIndex == index && Encoded(again) == Encoded(jobs));
  Check(WriteBatchFile(copy.c_str(), int32_t(again.size()), againIndex, again.data()) == 1);
  Check(FileBytes(copy) == written);
  std::remove(copy.c_str());
  return 0;
}
