// Every setting of a stacking run, named once by its field in ProgramState
// and in StackSettings (one name in both), with its field in a batch job.
// The row of shell/settings_keys.inc that names the same field gives its
// section, key and default; a field no key row names stops the build, but
// for the few the file keeps none of (kFieldsWithoutKey). A job keeps a
// setting under its key's name (or the one kFieldsWithoutKey lists), which the
// build checks too. The engine's defaults, the copies between the three
// records and the native stacking program's ini reader loop over this list:
//
//   RUN(field)                   the run reads it; a job keeps none
//   RUN_JOB(field, job, back)    the run reads it and a job keeps it; back
//                                kGivenBack where the run changes it and the
//                                Windows edge copies it back, else kKept
//   JOB(field, job)              only a job keeps it
//
// Platform-free.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "imagelib/image.h"
#include "shell/settings_keys.h"

#define STACK_SETTINGS(RUN, RUN_JOB, JOB) \
  RUN_JOB(Flatfield, Flatfield, kKept)                  \
  RUN_JOB(IsFlatfield, IsFlatfield, kGivenBack)         \
  RUN_JOB(Darkcurrent, Darkcurrent, kKept)              \
  RUN_JOB(IsDarkcurrent, IsDarkcurrent, kGivenBack)     \
  RUN_JOB(IsNoisefilter, IsNoisefilter, kKept)          \
  RUN_JOB(Filtertype, Filtertype, kKept)                \
  RUN_JOB(Pseudomedian, Pseudomedian, kKept)            \
  RUN_JOB(Sigmaradius, Sigmaradius, kKept)              \
  RUN_JOB(RGBCorrBlueXshift, BlueXshift, kKept)         \
  RUN_JOB(RGBCorrBlueYshift, BlueYshift, kKept)         \
  RUN_JOB(BlueSize, BlueSize, kKept)                    \
  RUN_JOB(RGBCorrRedXshift, RedXshift, kKept)           \
  RUN_JOB(RGBCorrRedYshift, RedYshift, kKept)           \
  RUN_JOB(RedSize, RedSize, kKept)                      \
  RUN_JOB(FitMethod, FitMethod, kKept)                  \
  RUN_JOB(PatternRect, PatternRect, kKept)              \
  RUN(FitColor)                                         \
  RUN_JOB(Searchradius, Searchradius, kKept)            \
  RUN_JOB(MinCorrelation, MinCorrelation, kKept)        \
  RUN_JOB(Interlace, Interlace, kGivenBack)             \
  RUN_JOB(ExcludeBorder, ExcludeBorder, kGivenBack)     \
  RUN_JOB(FitImageEqualizing, Equalizing, kKept)        \
  RUN_JOB(RGBCorrection, RGBCorrection, kKept)          \
  RUN_JOB(DynamikCorrection, DynamikCorrection, kKept)  \
  RUN_JOB(CheckMethod, CheckMethod, kGivenBack)         \
  RUN_JOB(CheckSharpness, CheckSharpness, kGivenBack)   \
  RUN_JOB(CheckDistortion, CheckDistortion, kGivenBack) \
  RUN_JOB(CheckSelection, CheckSelection, kKept)        \
  RUN_JOB(Safetycopy, Safetycopy, kKept)                \
  RUN(SafeSort)                                         \
  RUN(Logfile)                                          \
  RUN(Logfilename)                                      \
  RUN(SortPicPath)                                      \
  RUN_JOB(Checkarea, Checkarea, kKept)                  \
  RUN_JOB(Checkmix, Checkmix, kKept)                    \
  RUN_JOB(Subpixelfactor, Subpixelfactor, kGivenBack)   \
  RUN_JOB(SubpixPart, SubpixPart, kGivenBack)           \
  RUN_JOB(SubpixOrigsize, SubpixOrigsize, kGivenBack)   \
  RUN_JOB(Addpicsource, Addpicsource, kKept)            \
  RUN_JOB(Imagetype, Imagetype, kKept)                  \
  RUN_JOB(FitNthPic, FitNthPic, kKept)                  \
  RUN(Turbo)                                            \
  RUN_JOB(Gaintype, Gaintype, kKept)                    \
  RUN_JOB(Gaingamma, Gaingamma, kKept)                  \
  RUN_JOB(Gainauto, Gainauto, kKept)                    \
  RUN_JOB(Superres, Superres, kGivenBack)               \
  RUN_JOB(Preprocess, Preprocess, kKept)                \
  RUN_JOB(Qualitycheck, Qualitycheck, kGivenBack)       \
  RUN(Protokoll)                                        \
  JOB(PatternFile, PatternPath)                         \
  JOB(PatternFrameIndex, PatternFrameIndex)             \
  JOB(PatternFrameTried, PatternFrameTried)             \
  JOB(SeparateMethod, SeparateMethod)                   \
  JOB(Effect, Effect)

// For a consumer that skips one kind of row.
#define STACK_SETTING_SKIPPED(...)

// Whether the run changes a setting and gives it back to ProgramState.
enum StackSettingBack { kKept, kGivenBack };

// Settings of the pattern the file keeps none of, with the names a job
// keeps them under.
struct FieldWithoutKey {
  const char* field;
  const char* job;
};
inline constexpr FieldWithoutKey kFieldsWithoutKey[] = {{"PatternRect", "PatternRect"},
                                                        {"PatternFile", "PatternPath"},
                                                        {"PatternFrameIndex", "PatternFrameIndex"},
                                                        {"PatternFrameTried", "PatternFrameTried"}};

// The place of a setting without a key in that list; the list's size for
// the others.
constexpr size_t WithoutKey(const char* field) {
  size_t i = 0;
  while (i < std::size(kFieldsWithoutKey) && !settings_keys::SameName(kFieldsWithoutKey[i].field, field)) ++i;
  return i;
}

constexpr bool HasNoKey(const char* field) { return WithoutKey(field) < std::size(kFieldsWithoutKey); }

// The key row of the setting kept in `field`, null for the settings without
// a key; any other field no key row names stops the build.
constexpr const settings_keys::KeyInfo* StackSettingKey(const char* field) {
  return HasNoKey(field) ? nullptr : &settings_keys::KeyOfField(field);
}

// A setting's default: its key's, nothing (0, "") where the file keeps none.
constexpr settings_keys::Default StackSettingDefault(const char* field) {
  return HasNoKey(field) ? settings_keys::N(0) : settings_keys::KeyOfField(field).def;
}

// The name a job keeps a setting under: its key's, or the one listed
// beside a field without a key.
constexpr bool IsJobNameOf(const char* job, const char* field) {
  return settings_keys::SameName(job, HasNoKey(field) ? kFieldsWithoutKey[WithoutKey(field)].job : settings_keys::KeyOfField(field).name);
}

// One setting from one record into another; a text is cut to the field it
// goes into and always ends.
template <typename T, std::enable_if_t<!std::is_array<T>::value, int> = 0>
void CopySetting(T* to, const T& from) {
  *to = from;
}

template <size_t N, size_t M>
void CopySetting(char (*to)[N], const char (&from)[M]) {
  std::snprintf(*to, N, "%.*s", int(strnlen(from, M)), from);
}
