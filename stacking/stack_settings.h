// The settings a stacking run reads, copied out of ProgramState when a run
// starts (the Windows edge) or read from "tyvorn.ini" (the native stacking
// program); stack_setting_table.h names each with its key and its
// ProgramState field, whose name the field bears. The run
// changes some of them; the Windows edge copies those back. Platform-free.
#pragma once

#include <cstdint>
#include <vector>

#include "imagelib/image.h"

constexpr int kSettingsPathSize = 1024;

// Centring methods (FitMethod).
enum FitMethodKind : int32_t {
  kFitRigid = 0,
  kFitBrightness = 1,
  kFitDisc = 2,
  kFitPatternFull = 3,
  kFitPatternNear = 4,
  kFitDerotation = 5,
  kFitCoordinates = 6,
};

// Quality methods (CheckMethod).
enum CheckMethodKind : int32_t {
  kCheckNone = 0,
  kCheckSelection = 1,   // the frames picked by hand in the picture selection
  kCheckAutomatic = 2,   // the automatic quality sort
};

// The hot-pixel list a run applies: a copy taken at its start, so that a
// list loaded meanwhile changes nothing of a running run.
struct HotPixelSnapshot {
  bool on = false;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint16_t> entries;     // four per entry, as in the HPX file
  int32_t count() const { return int32_t(entries.size() / 4); }
};

struct StackSettings {
  // Every field takes its default from the settings file's key
  // (stack_setting_table.h).
  StackSettings();

  // [Basicdata]
  char Flatfield[kSettingsPathSize];
  int32_t IsFlatfield;
  char Darkcurrent[kSettingsPathSize];
  int32_t IsDarkcurrent;
  int32_t IsNoisefilter;

  // [Noisefilter]
  int32_t Filtertype;
  int32_t Pseudomedian;
  double Sigmaradius;               // -50..50; the filter gets NoiseSigmaFactor of it

  // [RGBCorr]
  int32_t RGBCorrBlueXshift;
  int32_t RGBCorrBlueYshift;
  int32_t BlueSize;
  int32_t RGBCorrRedXshift;
  int32_t RGBCorrRedYshift;
  int32_t RedSize;

  // [FitImage]
  int32_t FitMethod;
  ImageRect PatternRect;
  int32_t FitColor;
  int32_t Searchradius;
  double MinCorrelation;
  int32_t Interlace;
  int32_t ExcludeBorder;
  int32_t FitImageEqualizing;
  int32_t RGBCorrection;
  int32_t DynamikCorrection;
  int32_t CheckMethod;
  int32_t CheckSharpness;
  int32_t CheckDistortion;
  double CheckSelection;
  int32_t Safetycopy;
  int32_t SafeSort;
  int32_t Logfile;
  char Logfilename[kSettingsPathSize];
  char SortPicPath[kSettingsPathSize];
  double Checkarea;
  double Checkmix;
  int32_t Subpixelfactor;
  int32_t SubpixPart;
  int32_t SubpixOrigsize;
  int32_t Addpicsource;
  int32_t Imagetype;
  int32_t FitNthPic;
  int32_t Turbo;
  int32_t Gaintype;
  double Gaingamma;
  int32_t Gainauto;
  int32_t Superres;
  int32_t Preprocess;
  int32_t Qualitycheck;
  int32_t Protokoll;

  HotPixelSnapshot hotPixels;
};

// Puts values a hand-edited file may hold back into what the run can use:
// CheckSelection and Checkmix into 0..1 (NaN as their defaults), Checkarea
// not below 0 (NaN as 0.5), FitNthPic at least 1, Subpixelfactor 0..2,
// Imagetype 0..2, Filtertype 0..9, and a Sigmaradius that is NaN as 5.
void ClampStackSettings(StackSettings* s);

// 1 when the run keeps records and ranks: CheckMethod 2 with the quality step.
inline bool RanksFrames(const StackSettings& s) { return s.CheckMethod == kCheckAutomatic && s.Qualitycheck == 1; }

// Enlargement of the frames and the sum: 2 or 4 with Superres and
// Subpixelfactor 1 or 2, else 1. The centring searches and the quality box
// use the same factor, so a factor without Superres changes nothing.
int32_t SumFactor(const StackSettings& s);
