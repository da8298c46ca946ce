// The keys of "tyvorn.ini": their sections, kinds and defaults, platform-free,
// so that what reads a setting outside the program (the native stacking
// program) and what takes a setting's default (the engine's settings) find
// them where the settings file finds them. The rows are in settings_keys.inc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

// Section groups of the file; 0 stands for all of them.
enum SettingsSection : int {
  kAllSettings = 0,
  kSectionBasicdata = 1,
  kSectionPalette = 2,
  kSectionDarkcurrent = 3,
  kSectionContrast = 4,
  kSectionMasking = 5,
  kSectionPSF = 6,
  kSectionLimbdark = 7,
  kSectionNoisefilter = 8,
  kSectionMapping = 9,
  kSectionFitImage = 10,
  kSectionBlinkcomp = 11,
  kSectionRotate = 12,
  kSectionEnlarge = 13,
  kSectionShiftdifferenz = 14,
  kSectionTime = 15,
  kSectionGeopos = 16,
  kSectionAstronomy = 17,
  kSectionPicSave = 18,
  kSectionRGBCorr = 19,
  kSectionColortemp = 20,
  kSectionLivepic = 21,
  kSectionRemoveStars = 22,
  kSectionTimelapse = 23,
};

namespace settings_keys {

enum class Kind : uint8_t {
  Long,
  Double,
  Bool,
  String,
  Colour,
  Quad,
  Whole,   // a double field written as a whole number, read back as a double
};

enum class Access : uint8_t { ReadWrite, WriteOnly, ReadOnly };

// How a value is cut down before it reaches its 32-bit field.
enum class Narrow : uint8_t { None, Low16, SignedLow8 };

// Defaults that are not a constant of the row: the program directory before
// the row's text, or a converter version of the graphics library.
enum class From : uint8_t { Row, ProgramDirectory, GifVersion, JpegVersion, PcxVersion, TiffVersion };

struct Default {
  double number;        // long, BOOL, double
  int32_t parts[4];     // colour as red, green, blue; rectangle
  const char* text;     // string
  From from;
};

constexpr Default N(double v) { return {v, {}, "", From::Row}; }
constexpr Default Rgb(int32_t r, int32_t g, int32_t b) { return {0, {r, g, b, 0}, "", From::Row}; }
constexpr Default Rect(int32_t x, int32_t y, int32_t w, int32_t h) { return {0, {x, y, w, h}, "", From::Row}; }
constexpr Default Text(const char* t) { return {0, {}, t, From::Row}; }
constexpr Default Dir(const char* t) { return {0, {}, t, From::ProgramDirectory}; }
constexpr Default Version(From f) { return {0, {}, "", f}; }
constexpr Default kNone = N(0);   // write-only keys are never read

constexpr Access WO = Access::WriteOnly;
constexpr Access RO = Access::ReadOnly;
constexpr Access RW = Access::ReadWrite;

// Sections in the order in which the file is written and read.
struct SectionEntry {
  int number;
  const char* name;
};
inline constexpr SectionEntry kSections[] = {
    {kSectionBasicdata, "Basicdata"},     {kSectionLivepic, "Livepic"},         {kSectionPalette, "Palette"},
    {kSectionDarkcurrent, "Darkcurrent"}, {kSectionContrast, "Contrast"},       {kSectionMasking, "Masking"},
    {kSectionPSF, "PSF"},                 {kSectionRGBCorr, "RGBCorr"},         {kSectionColortemp, "Colortemp"},
    {kSectionLimbdark, "Limbdark"},       {kSectionNoisefilter, "Noisefilter"}, {kSectionRemoveStars, "RemoveStars"},
    {kSectionTimelapse, "Timelapse"},     {kSectionMapping, "Mapping"},         {kSectionFitImage, "FitImage"},
    {kSectionBlinkcomp, "Blinkcomp"},     {kSectionRotate, "Rotate"},           {kSectionEnlarge, "Enlarge"},
    {kSectionShiftdifferenz, "Shiftdifferenz"},
    {kSectionTime, "Time"},               {kSectionGeopos, "Geopos"},           {kSectionAstronomy, "Astronomy"},
    {kSectionPicSave, "PicSave"},
};

// What a key row says apart from its field.
struct KeyInfo {
  int section;
  const char* name;
  const char* field;    // the ProgramState field the row names, as written there
  Kind kind;
  Default def;
  Access access;
  Narrow narrow;
};

constexpr KeyInfo Info(int section, const char* name, const char* field, Kind kind, Default def, Access access = RW,
                       Narrow narrow = Narrow::None) {
  return {section, name, field, kind, def, access, narrow};
}

#define KEY(section, name, kind, field, ...) Info(section, name, #field, Kind::kind, __VA_ARGS__)
inline constexpr KeyInfo kKeyInfo[] = {
#include "shell/settings_keys.inc"
};
#undef KEY

constexpr bool SameName(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// The row that names ProgramState's `field`; a field that no row or two
// rows name stops the build.
constexpr const KeyInfo& KeyOfField(const char* field) {
  size_t found = std::size(kKeyInfo);
  for (size_t i = 0; i < std::size(kKeyInfo); ++i) {
    if (!SameName(kKeyInfo[i].field, field)) continue;
    if (found < std::size(kKeyInfo)) throw "two keys of the settings file name this field";
    found = i;
  }
  if (found == std::size(kKeyInfo)) throw "no key of the settings file names this field";
  return kKeyInfo[found];
}

constexpr const char* SectionName(int number) {
  for (const auto& s : kSections)
    if (s.number == number) return s.name;
  return "";
}

}  // namespace settings_keys
