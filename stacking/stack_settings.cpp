/*
 * Gives every StackSettings field its key's default from stack_setting_table.h, with the table
 * checked while building. ClampStackSettings then pulls hand-edited values back into usable
 * ranges, taking NaN replacements from a freshly built default set, and SumFactor derives the
 * enlargement from Superres and Subpixelfactor.
 */
#include "stacking/stack_settings.h"

#include <cmath>
#include <cstdio>

#include "stacking/stack_setting_table.h"

namespace {

// NaN fails both comparisons, so without the first test it would pass through unclamped; with it,
// NaN becomes ifNan. Example: Within(1.7, 0, 1, 0.5) gives 1.
double Within(double v, double lo, double hi, double ifNan) {
  if (std::isnan(v)) return ifNan;
  return v < lo ? lo : v > hi ? hi : v;
}

int32_t Within(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

using settings_keys::Default;

void SetDefault(int32_t* field, const Default& d) { *field = int32_t(d.number); }
void SetDefault(double* field, const Default& d) { *field = d.number; }
// snprintf cuts an over-long default to kSettingsPathSize - 1 characters and always terminates the
// field.
void SetDefault(char (*field)[kSettingsPathSize], const Default& d) {
  std::snprintf(*field, kSettingsPathSize, "%s", d.text);
}
void SetDefault(ImageRect* field, const Default& d) { *field = {d.parts[0], d.parts[1], d.parts[2], d.parts[3]}; }

// A key's default decided while building (a field no key names stops it).
#define DEFAULT_OF(field)                                 \
  {                                                       \
    constexpr Default d = StackSettingDefault(#field);   \
    SetDefault(&field, d);                                \
  }
#define DEFAULT_OF_JOB(field, job, back) DEFAULT_OF(field)

// A job keeps each setting under its key's name: a row that pairs a field
// with another setting's job field does not build.
#define JOB_NAME_CHECK(field, job, ...) \
  static_assert(IsJobNameOf(#job, #field), "the job field of " #field " is not named by its key");
// Rows of the first kind go to STACK_SETTING_SKIPPED; only the other two kinds are checked.
STACK_SETTINGS(STACK_SETTING_SKIPPED, JOB_NAME_CHECK, JOB_NAME_CHECK)
#undef JOB_NAME_CHECK

}  // namespace

StackSettings::StackSettings() { STACK_SETTINGS(DEFAULT_OF, DEFAULT_OF_JOB, STACK_SETTING_SKIPPED) }

#undef DEFAULT_OF
#undef DEFAULT_OF_JOB

void ClampStackSettings(StackSettings* s) {
  // A default-built set, so each NaN falls back to the value a fresh run would start with.
  const StackSettings d;
  s->CheckSelection = Within(s->CheckSelection, 0.0, 1.0, d.CheckSelection);
  s->Checkmix = Within(s->Checkmix, 0.0, 1.0, d.Checkmix);
  // NaN is caught here before Within is reached.
  s->Checkarea = std::isnan(s->Checkarea) ? d.Checkarea : Within(s->Checkarea, 0.0, 1.0, d.Checkarea);
  if (s->FitNthPic < 1) s->FitNthPic = 1;
  s->Subpixelfactor = Within(s->Subpixelfactor, 0, 2);
  s->Imagetype = Within(s->Imagetype, 0, 2);
  s->Filtertype = Within(s->Filtertype, 0, 9);
  if (std::isnan(s->Sigmaradius)) s->Sigmaradius = d.Sigmaradius;
  if (std::isnan(s->MinCorrelation)) s->MinCorrelation = d.MinCorrelation;
  if (std::isnan(s->Gaingamma)) s->Gaingamma = d.Gaingamma;
  if (s->Searchradius < 1) s->Searchradius = 1;
}

int32_t SumFactor(const StackSettings& s) {
  if (s.Superres != 1) return 1;
  // Example: Superres 1 and Subpixelfactor 2 give 4; Superres 0 gives 1 whatever the factor.
  return s.Subpixelfactor == 1 ? 2 : s.Subpixelfactor == 2 ? 4 : 1;
}
