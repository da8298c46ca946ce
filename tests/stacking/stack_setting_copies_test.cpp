// The copies of the stacking settings between ProgramState, the engine's
// settings and a batch job, checked through lists written here from what
// the settings mean, not through the table the copies loop over: every
// setting a run reads carried into the engine's settings under its name,
// every field of a job at its place in "batch.tmp" both ways, and what a
// run gives back, nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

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

template <typename T>
bool IsDistinct(const T& got, int i) {
  std::remove_cv_t<T> want;
  Distinct(&want, i);
  return Same(got, want);
}

// The values of a job as "batch.tmp" keeps them, little-endian.
void Put(uint8_t* b, int32_t v) {
  for (int k = 0; k < 4; ++k) b[k] = uint8_t(uint32_t(v) >> (8 * k));
}
void Put(uint8_t* b, double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  for (int k = 0; k < 8; ++k) b[k] = uint8_t(u >> (8 * k));
}
void Put(uint8_t* b, const ImageRect& r) {
  for (int k = 0; k < 4; ++k) Put(b + 4 * k, (&r.x)[k]);
}
template <size_t N>
void Put(uint8_t* b, const char (&text)[N]) {
  std::memcpy(b, text, strnlen(text, N));
}
void Get(const uint8_t* b, int32_t* v) { *v = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24); }
void Get(const uint8_t* b, double* v) {
  uint64_t u = 0;
  for (int k = 0; k < 8; ++k) u |= uint64_t(b[k]) << (8 * k);
  std::memcpy(v, &u, 8);
}
void Get(const uint8_t* b, ImageRect* r) {
  for (int k = 0; k < 4; ++k) Get(b + 4 * k, &(&r->x)[k]);
}
template <size_t N>
void Get(const uint8_t* b, char (*text)[N]) {
  std::snprintf(*text, N, "%.*s", int(strnlen(reinterpret_cast<const char*>(b), kBatchTextSize)), b);
}

// A ProgramState field that a run reads, paired with the engine's field.
struct RunField {
  const char* name;
  void (*set)(ProgramState*, int);
  bool (*inRun)(const StackSettings&, int);
  bool (*inState)(const ProgramState&, int);
  void (*setRun)(StackSettings*, int);
};
template <auto P, auto S>
RunField Run(const char* name) {
  return {name, [](ProgramState* ps, int i) { Distinct(&(ps->*P), i); },
          [](const StackSettings& s, int i) { return IsDistinct(s.*S, i); },
          [](const ProgramState& ps, int i) { return IsDistinct(ps.*P, i); },
          [](StackSettings* s, int i) { Distinct(&(s->*S), i); }};
}
#define RUN_FIELD(name) Run<&ProgramState::name, &StackSettings::name>(#name)

// Every setting a run reads, as its steps name them.
const RunField kRunFields[] = {
    RUN_FIELD(Flatfield), RUN_FIELD(IsFlatfield), RUN_FIELD(Darkcurrent), RUN_FIELD(IsDarkcurrent),
    RUN_FIELD(IsNoisefilter), RUN_FIELD(Filtertype), RUN_FIELD(Pseudomedian), RUN_FIELD(Sigmaradius),
    RUN_FIELD(RGBCorrBlueXshift), RUN_FIELD(RGBCorrBlueYshift), RUN_FIELD(BlueSize), RUN_FIELD(RGBCorrRedXshift),
    RUN_FIELD(RGBCorrRedYshift), RUN_FIELD(RedSize), RUN_FIELD(FitMethod), RUN_FIELD(PatternRect),
    RUN_FIELD(FitColor), RUN_FIELD(Searchradius), RUN_FIELD(MinCorrelation), RUN_FIELD(Interlace),
    RUN_FIELD(ExcludeBorder), RUN_FIELD(FitImageEqualizing), RUN_FIELD(RGBCorrection), RUN_FIELD(DynamikCorrection),
    RUN_FIELD(CheckMethod), RUN_FIELD(CheckSharpness), RUN_FIELD(CheckDistortion), RUN_FIELD(CheckSelection),
    RUN_FIELD(Safetycopy), RUN_FIELD(SafeSort), RUN_FIELD(Logfile), RUN_FIELD(Logfilename),
    RUN_FIELD(SortPicPath), RUN_FIELD(Checkarea), RUN_FIELD(Checkmix), RUN_FIELD(Subpixelfactor),
    RUN_FIELD(SubpixPart), RUN_FIELD(SubpixOrigsize), RUN_FIELD(Addpicsource), RUN_FIELD(Imagetype),
    RUN_FIELD(FitNthPic), RUN_FIELD(Turbo), RUN_FIELD(Gaintype), RUN_FIELD(Gaingamma),
    RUN_FIELD(Gainauto), RUN_FIELD(Superres), RUN_FIELD(Preprocess), RUN_FIELD(Qualitycheck),
    RUN_FIELD(Protokoll),
};

// What a run changes and its caller keeps: the quality mode, CheckMethod
// and Qualitycheck, the six settings a re-stack takes from "recenter.tmp",
// and the dark and flat switches.
const RunField kGivenBack[] = {
    RUN_FIELD(CheckSharpness), RUN_FIELD(CheckDistortion), RUN_FIELD(CheckMethod),   RUN_FIELD(Qualitycheck),
    RUN_FIELD(Interlace),      RUN_FIELD(Superres),        RUN_FIELD(Subpixelfactor), RUN_FIELD(SubpixPart),
    RUN_FIELD(SubpixOrigsize), RUN_FIELD(ExcludeBorder),   RUN_FIELD(IsDarkcurrent),  RUN_FIELD(IsFlatfield),
};
#undef RUN_FIELD

// A ProgramState field at its offset in a job of "batch.tmp".
struct JobField {
  size_t at;
  const char* name;
  void (*set)(ProgramState*, int);
  bool (*inFile)(const uint8_t*, int);
  void (*put)(uint8_t*, int);
  bool (*inState)(const ProgramState&, int);
};
template <size_t At, auto P>
JobField Job(const char* name) {
  using T = std::remove_reference_t<decltype(std::declval<ProgramState>().*P)>;
  return {At, name, [](ProgramState* ps, int i) { Distinct(&(ps->*P), i); },
          [](const uint8_t* b, int i) {
            T got;
            Get(b + At, &got);
            return IsDistinct(got, i);
          },
          [](uint8_t* b, int i) {
            T v;
            Distinct(&v, i);
            Put(b + At, v);
          },
          [](const ProgramState& ps, int i) { return IsDistinct(ps.*P, i); }};
}
#define JOB_FIELD(at, name) Job<at, &ProgramState::name>(#name)

// The job's fields after source and target, at the offsets of the file.
const JobField kJobFields[] = {
    JOB_FIELD(2048, FitMethod),          JOB_FIELD(2052, Imagetype),         JOB_FIELD(2056, PatternRect),
    JOB_FIELD(2072, Searchradius),       JOB_FIELD(2076, MinCorrelation),    JOB_FIELD(2084, PatternFile),
    JOB_FIELD(3108, PatternFrameIndex),  JOB_FIELD(3112, Interlace),         JOB_FIELD(3116, ExcludeBorder),
    JOB_FIELD(3120, FitImageEqualizing), JOB_FIELD(3128, RGBCorrection),     JOB_FIELD(3132, RGBCorrBlueXshift),
    JOB_FIELD(3136, RGBCorrBlueYshift),  JOB_FIELD(3140, BlueSize),          JOB_FIELD(3144, RGBCorrRedXshift),
    JOB_FIELD(3148, RGBCorrRedYshift),   JOB_FIELD(3152, RedSize),           JOB_FIELD(3156, SeparateMethod),
    JOB_FIELD(3160, Flatfield),          JOB_FIELD(4184, IsFlatfield),       JOB_FIELD(4188, Darkcurrent),
    JOB_FIELD(5212, IsDarkcurrent),      JOB_FIELD(5216, IsNoisefilter),     JOB_FIELD(5220, Filtertype),
    JOB_FIELD(5224, Pseudomedian),       JOB_FIELD(5228, Effect),            JOB_FIELD(5236, Sigmaradius),
    JOB_FIELD(5244, DynamikCorrection),  JOB_FIELD(5248, CheckMethod),       JOB_FIELD(5252, CheckSharpness),
    JOB_FIELD(5256, CheckDistortion),    JOB_FIELD(5260, CheckSelection),    JOB_FIELD(5268, Safetycopy),
    JOB_FIELD(5272, Checkarea),          JOB_FIELD(5280, Checkmix),          JOB_FIELD(5288, Subpixelfactor),
    JOB_FIELD(5292, SubpixPart),         JOB_FIELD(5296, SubpixOrigsize),    JOB_FIELD(5300, Addpicsource),
    JOB_FIELD(5304, FitNthPic),          JOB_FIELD(5308, PatternFrameTried), JOB_FIELD(5312, Gaintype),
    JOB_FIELD(5316, Gaingamma),          JOB_FIELD(5324, Gainauto),          JOB_FIELD(5328, Superres),
    JOB_FIELD(5332, Preprocess),         JOB_FIELD(5336, Qualitycheck),
};
#undef JOB_FIELD

// Every field of a list at a value of its own, the (first + 1)-th on.
template <typename Field, size_t N>
std::unique_ptr<ProgramState> DistinctState(const Field (&fields)[N], int first) {
  auto ps = std::make_unique<ProgramState>();
  for (const Field& f : fields) f.set(ps.get(), ++first);
  return ps;
}

TEST(StackSettingCopies, EverySettingTravelsThroughEachCopy) {
  std::string toRun, toJob, fromJob;

  // Into the engine.
  const StackSettings s = StackSettingsOf(DistinctState(kRunFields, 0).get());
  int i = 0;
  for (const RunField& f : kRunFields)
    if (!f.inRun(s, ++i)) toRun += std::string(f.name) + " ";

  // Into a job and its bytes, each value at its place.
  BatchJobRecord job;
  SettingsToJob(&job, DistinctState(kJobFields, 100).get());
  uint8_t bytes[kBatchJobBytes];
  EncodeBatchJob(job, bytes);
  i = 100;
  for (const JobField& f : kJobFields)
    if (!f.inFile(bytes, ++i)) toJob += std::string(f.name) + " ";

  // Back from bytes that hold other values at every place.
  std::memset(bytes, 0, sizeof bytes);
  i = 200;
  for (const JobField& f : kJobFields) f.put(bytes, ++i);
  DecodeBatchJob(bytes, &job);
  auto back = std::make_unique<ProgramState>();
  JobToSettings(job, back.get());
  i = 200;
  for (const JobField& f : kJobFields)
    if (!f.inState(*back, ++i)) fromJob += std::string(f.name) + " ";

  EXPECT_EQ(toRun, "") << "not carried into the engine's settings";
  EXPECT_EQ(toJob, "") << "not carried into the job";
  EXPECT_EQ(fromJob, "") << "not carried back from the job";
}

// A run gives back exactly what it changes: every other field of
// ProgramState stays as it was, byte for byte.
TEST(StackSettingCopies, ARunGivesBackWhatItChangesAndNothingElse) {
  StackSettings s = StackSettingsOf(DistinctState(kRunFields, 0).get());
  int i = 500;
  for (const RunField& f : kGivenBack) f.setRun(&s, ++i);
  auto ps = std::make_unique<ProgramState>();
  std::memset(static_cast<void*>(ps.get()), 0x5A, sizeof *ps);
  auto expected = std::make_unique<ProgramState>();
  std::memcpy(static_cast<void*>(expected.get()), ps.get(), sizeof *ps);
  i = 500;
  for (const RunField& f : kGivenBack) f.set(expected.get(), ++i);

  StoreRunSettings(s, ps.get());
  std::string missing;
  i = 500;
  for (const RunField& f : kGivenBack)
    if (!f.inState(*ps, ++i)) missing += std::string(f.name) + " ";
  EXPECT_EQ(missing, "") << "not given back";
  EXPECT_EQ(0, std::memcmp(ps.get(), expected.get(), sizeof *ps)) << "a field given back that the run does not change";
}

// The pairs whose names differ, from what the fields mean: the job keeps
// [RGBCorr]'s shifts, [FitImage]'s Equalizing and the pattern's file.
TEST(StackSettingCopies, FieldsOfOtherNamesPairAsTheyMean) {
  const std::unique_ptr<ProgramState> ps = DistinctState(kJobFields, 0);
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

}  // namespace
