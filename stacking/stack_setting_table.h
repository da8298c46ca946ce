// Every setting of a stacking run, named once: the section and key of
// "tyvorn.ini" that keep it (its default stands with the key, in
// shell/settings_keys.inc), its field in ProgramState and in StackSettings
// (one name in both), and its field in a batch job. The engine's defaults
// and the copies between the three records loop over this list:
//
//   RUN(section, key, field)            the run reads it; a job keeps none
//   RUN_JOB(section, key, field, job)   the run reads it and a job keeps it
//   JOB(section, key, field, job)       only a job keeps it
//
// A setting "tyvorn.ini" does not keep has kNotInFile and no key.
// Platform-free.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "imagelib/image.h"
#include "shell/settings_keys.h"

#define STACK_SETTINGS(RUN, RUN_JOB, JOB)                                    \
  RUN_JOB(kSectionBasicdata, "Flatfield", Flatfield, Flatfield)              \
  RUN_JOB(kSectionBasicdata, "IsFlatfield", IsFlatfield, IsFlatfield)        \
  RUN_JOB(kSectionBasicdata, "Darkcurrent", Darkcurrent, Darkcurrent)        \
  RUN_JOB(kSectionBasicdata, "IsDarkcurrent", IsDarkcurrent, IsDarkcurrent)  \
  RUN_JOB(kSectionBasicdata, "IsNoisefilter", IsNoisefilter, IsNoisefilter)  \
  RUN_JOB(kSectionNoisefilter, "Filtertype", Filtertype, Filtertype)         \
  RUN_JOB(kSectionNoisefilter, "Pseudomedian", Pseudomedian, Pseudomedian)   \
  RUN_JOB(kSectionNoisefilter, "Sigmaradius", Sigmaradius, Sigmaradius)      \
  RUN_JOB(kSectionRGBCorr, "BlueXshift", RGBCorrBlueXshift, BlueXshift)      \
  RUN_JOB(kSectionRGBCorr, "BlueYshift", RGBCorrBlueYshift, BlueYshift)      \
  RUN_JOB(kSectionRGBCorr, "BlueSize", BlueSize, BlueSize)                   \
  RUN_JOB(kSectionRGBCorr, "RedXshift", RGBCorrRedXshift, RedXshift)         \
  RUN_JOB(kSectionRGBCorr, "RedYshift", RGBCorrRedYshift, RedYshift)         \
  RUN_JOB(kSectionRGBCorr, "RedSize", RedSize, RedSize)                      \
  RUN_JOB(kSectionFitImage, "FitMethod", FitMethod, FitMethod)               \
  RUN_JOB(kNotInFile, "", PatternRect, PatternRect)                          \
  RUN(kSectionFitImage, "FitColor", FitColor)                                \
  RUN_JOB(kSectionFitImage, "Searchradius", Searchradius, Searchradius)      \
  RUN_JOB(kSectionFitImage, "MinCorrelation", MinCorrelation, MinCorrelation) \
  RUN_JOB(kSectionFitImage, "Interlace", Interlace, Interlace)               \
  RUN_JOB(kSectionFitImage, "ExcludeBorder", ExcludeBorder, ExcludeBorder)   \
  RUN_JOB(kSectionFitImage, "Equalizing", FitImageEqualizing, Equalizing)    \
  RUN_JOB(kSectionFitImage, "RGBCorrection", RGBCorrection, RGBCorrection)   \
  RUN_JOB(kSectionFitImage, "DynamikCorrection", DynamikCorrection, DynamikCorrection) \
  RUN_JOB(kSectionFitImage, "CheckMethod", CheckMethod, CheckMethod)         \
  RUN_JOB(kSectionFitImage, "CheckSharpness", CheckSharpness, CheckSharpness) \
  RUN_JOB(kSectionFitImage, "CheckDistortion", CheckDistortion, CheckDistortion) \
  RUN_JOB(kSectionFitImage, "CheckSelection", CheckSelection, CheckSelection) \
  RUN_JOB(kSectionFitImage, "Safetycopy", Safetycopy, Safetycopy)            \
  RUN(kSectionFitImage, "SafeSort", SafeSort)                                \
  RUN(kSectionFitImage, "Logfile", Logfile)                                  \
  RUN(kSectionFitImage, "Logfilename", Logfilename)                          \
  RUN(kSectionFitImage, "SortPicPath", SortPicPath)                          \
  RUN_JOB(kSectionFitImage, "Checkarea", Checkarea, Checkarea)               \
  RUN_JOB(kSectionFitImage, "Checkmix", Checkmix, Checkmix)                  \
  RUN_JOB(kSectionFitImage, "Subpixelfactor", Subpixelfactor, Subpixelfactor) \
  RUN_JOB(kSectionFitImage, "SubpixPart", SubpixPart, SubpixPart)            \
  RUN_JOB(kSectionFitImage, "SubpixOrigsize", SubpixOrigsize, SubpixOrigsize) \
  RUN_JOB(kSectionFitImage, "Addpicsource", Addpicsource, Addpicsource)      \
  RUN_JOB(kSectionFitImage, "Imagetype", Imagetype, Imagetype)               \
  RUN_JOB(kSectionFitImage, "FitNthPic", FitNthPic, FitNthPic)               \
  RUN(kSectionFitImage, "Turbo", Turbo)                                      \
  RUN_JOB(kSectionFitImage, "Gaintype", Gaintype, Gaintype)                  \
  RUN_JOB(kSectionFitImage, "Gaingamma", Gaingamma, Gaingamma)               \
  RUN_JOB(kSectionFitImage, "Gainauto", Gainauto, Gainauto)                  \
  RUN_JOB(kSectionFitImage, "Superres", Superres, Superres)                  \
  RUN_JOB(kSectionFitImage, "Preprocess", Preprocess, Preprocess)            \
  RUN_JOB(kSectionFitImage, "Qualitycheck", Qualitycheck, Qualitycheck)      \
  RUN(kSectionFitImage, "Protokoll", Protokoll)                              \
  JOB(kNotInFile, "", PatternFile, PatternPath)                              \
  JOB(kNotInFile, "", PatternFrameIndex, PatternFrameIndex)                  \
  JOB(kNotInFile, "", PatternFrameTried, PatternFrameTried)                  \
  JOB(kSectionRGBCorr, "SeparateMethod", SeparateMethod, SeparateMethod)     \
  JOB(kSectionNoisefilter, "Effect", Effect, Effect)

// For a consumer that skips one kind of row.
#define STACK_SETTING_SKIPPED(...)

constexpr int kNotInFile = kAllSettings;

// The key row of a setting, null where the file keeps none.
constexpr const settings_keys::KeyInfo* StackSettingKey(int section, const char* key) {
  return section == kNotInFile ? nullptr : &settings_keys::Key(section, key);
}

// A setting's default: its key's, nothing (0, "") where the file keeps none.
constexpr settings_keys::Default StackSettingDefault(int section, const char* key) {
  return section == kNotInFile ? settings_keys::N(0) : settings_keys::Key(section, key).def;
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
