// The copies of the stacking settings between ProgramState, the engine's
// settings and a batch job: every setting of the table set to a value of
// its own, carried by each copy; the fields the table pairs under other
// names checked by hand; and the table covering every field the engine's
// settings and the job's file record hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "shell/program_state.h"
#include "stacking/batch/batch_dialogs.h"
#include "stacking/batch/batch_job.h"
#include "stacking/stack_setting_table.h"
#include "stacking/win32/win_stack_host.h"

namespace {

// The i-th value of a field: a different one for every field and kind.
void Distinct(int32_t* f, int i) { *f = 1000 + i; }
void Distinct(double* f, int i) { *f = 0.25 + i; }
void Distinct(ImageRect* f, int i) { *f = {i, i + 100, i + 200, i + 300}; }
template <size_t N>
void Distinct(char (*f)[N], int i) {
  std::snprintf(*f, N, "C:\\Serie %d\\bild.bmp", i);
}

bool Same(int32_t a, int32_t b) { return a == b; }
bool Same(double a, double b) { return a == b; }
bool Same(const ImageRect& a, const ImageRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
template <size_t N, size_t M>
bool Same(const char (&a)[N], const char (&b)[M]) {
  return std::string(a, strnlen(a, N)) == std::string(b, strnlen(b, M));
}

// Each field at its expected value, or its name in the list of faults.
template <typename T>
void Expect(const T& got, int i, const char* field, std::string* faults) {
  T want;
  Distinct(&want, i);
  if (!Same(got, want)) *faults += std::string(field) + " ";
}

std::unique_ptr<ProgramState> DistinctState() {
  auto ps = std::make_unique<ProgramState>();
  int i = 0;
#define SET(section, key, field, ...) Distinct(&ps->field, ++i);
  STACK_SETTINGS(SET, SET, SET)
#undef SET
  return ps;
}

TEST(StackSettingCopies, EverySettingTravelsThroughEachCopy) {
  const std::unique_ptr<ProgramState> ps = DistinctState();

  const StackSettings s = StackSettingsOf(ps.get());
  BatchJobRecord job;
  SettingsToJob(&job, ps.get());
  auto back = std::make_unique<ProgramState>();
  JobToSettings(job, back.get());

  std::string toRun, toJob, fromJob;
  int i = 0;
#define RUN(section, key, field) Expect(s.field, ++i, #field, &toRun);
#define RUN_JOB(section, key, field, job_) \
  Expect(s.field, ++i, #field, &toRun);    \
  Expect(job.job_, i, #job_, &toJob);      \
  Expect(back->field, i, #field, &fromJob);
#define JOB(section, key, field, job_) \
  Expect(job.job_, ++i, #job_, &toJob); \
  Expect(back->field, i, #field, &fromJob);
  STACK_SETTINGS(RUN, RUN_JOB, JOB)
#undef RUN
#undef RUN_JOB
#undef JOB
  EXPECT_EQ(toRun, "") << "not carried into the engine's settings";
  EXPECT_EQ(toJob, "") << "not carried into the job";
  EXPECT_EQ(fromJob, "") << "not carried back from the job";
}

// The pairs whose names differ, from what the fields mean: the job keeps
// [RGBCorr]'s shifts, [FitImage]'s Equalizing and the pattern's file.
TEST(StackSettingCopies, FieldsOfOtherNamesPairAsTheyMean) {
  const std::unique_ptr<ProgramState> ps = DistinctState();
  BatchJobRecord job;
  SettingsToJob(&job, ps.get());
  EXPECT_EQ(job.BlueXshift, ps->RGBCorrBlueXshift);
  EXPECT_EQ(job.BlueYshift, ps->RGBCorrBlueYshift);
  EXPECT_EQ(job.RedXshift, ps->RGBCorrRedXshift);
  EXPECT_EQ(job.RedYshift, ps->RGBCorrRedYshift);
  EXPECT_EQ(job.Equalizing, ps->FitImageEqualizing);
  EXPECT_STREQ(job.PatternPath, ps->PatternFile);
  // [Livepic] has shifts of the same key names; they are not the run's.
  EXPECT_NE(job.BlueXshift, ps->BlueXshift);
}

// A field added to the engine's settings or to the job but not to the
// table would be copied by nobody: the table's fields fill both records.
TEST(StackSettingCopies, TheTableCoversBothRecords) {
  // In the table's order each field of the engine's settings starts where
  // the one before ended, but for alignment, and the last reaches the hot
  // pixels: no field lies between them.
  std::string gaps;
  size_t end = 0;
#define RUN(section, key, field)                                                           \
  {                                                                                        \
    const size_t align = alignof(decltype(StackSettings::field));                          \
    if (offsetof(StackSettings, field) != (end + align - 1) / align * align) gaps += #field " "; \
    end = offsetof(StackSettings, field) + sizeof(StackSettings::field);                   \
  }
#define RUN_JOB(section, key, field, job) RUN(section, key, field)
  STACK_SETTINGS(RUN, RUN_JOB, STACK_SETTING_SKIPPED)
#undef RUN
#undef RUN_JOB
  const size_t align = alignof(HotPixelSnapshot);
  if (offsetof(StackSettings, hotPixels) != (end + align - 1) / align * align) gaps += "hotPixels";
  EXPECT_EQ(gaps, "") << "a field the table misses lies before these";

  // The file record: source and target, one reserved word, the settings.
  size_t jobBytes = 2 * kBatchTextSize + 4;
#define JOB(section, key, field, job) jobBytes += sizeof(BatchJobRecord::job);
  STACK_SETTINGS(STACK_SETTING_SKIPPED, JOB, JOB)
#undef JOB
  EXPECT_EQ(jobBytes, kBatchJobBytes);
}

}  // namespace
