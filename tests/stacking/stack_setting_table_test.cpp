// The table of the stacking settings without the platform: its rows cover
// every field of the engine's settings and of a batch job, it marks what a
// run gives back, and the engine starts from the defaults the hand-written
// file of a fresh start lists for the keys its rows name.
#include "stacking/stack_setting_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "stacking/batch/batch_job.h"
#include "stacking/stack_settings.h"
#include "tests/shell/testkit/settings_defaults.h"

namespace {

// A field added to the engine's settings or to the job but not to the
// table would be copied by nobody: the table's fields fill both records.
TEST(StackSettingTable, CoversBothRecords) {
  // In the table's order each field of the engine's settings starts where
  // the one before ended, but for alignment, and the last reaches the hot
  // pixels: no field lies between them.
  std::string gaps;
  size_t end = 0;
#define RUN(field)                                                                                \
  {                                                                                               \
    const size_t align = alignof(decltype(StackSettings::field));                                 \
    if (offsetof(StackSettings, field) != (end + align - 1) / align * align) gaps += #field " "; \
    end = offsetof(StackSettings, field) + sizeof(StackSettings::field);                          \
  }
#define RUN_JOB(field, job, back) RUN(field)
  STACK_SETTINGS(RUN, RUN_JOB, STACK_SETTING_SKIPPED)
#undef RUN
#undef RUN_JOB
  const size_t align = alignof(HotPixelSnapshot);
  if (offsetof(StackSettings, hotPixels) != (end + align - 1) / align * align) gaps += "hotPixels";
  EXPECT_EQ(gaps, "") << "a field the table misses lies before these";

  // The file record: source and target, one reserved word, the settings.
  size_t jobBytes = 2 * kBatchTextSize + 4;
#define JOB(field, job, ...) jobBytes += sizeof(BatchJobRecord::job);
  STACK_SETTINGS(STACK_SETTING_SKIPPED, JOB, JOB)
#undef JOB
  EXPECT_EQ(jobBytes, kBatchJobBytes);
}

// What a run changes and its caller keeps: the quality mode, CheckMethod and
// Qualitycheck, the six settings a re-stack takes from "recenter.tmp", and
// the dark and flat switches; no other setting.
TEST(StackSettingTable, TheRunGivesBackWhatItChanges) {
  std::set<std::string> givenBack;
#define GIVEN_BACK(field, job, back) \
  if (back == kGivenBack) givenBack.insert(#field);
  STACK_SETTINGS(STACK_SETTING_SKIPPED, GIVEN_BACK, STACK_SETTING_SKIPPED)
#undef GIVEN_BACK
  EXPECT_EQ(givenBack, (std::set<std::string>{"CheckSharpness", "CheckDistortion", "CheckMethod", "Qualitycheck",
                                              "Interlace", "Superres", "Subpixelfactor", "SubpixPart",
                                              "SubpixOrigsize", "ExcludeBorder", "IsDarkcurrent", "IsFlatfield"}));
}

// A field against the value the file lists for its key; the program
// directory, which only the program knows, is empty in the engine.
bool Holds(int32_t field, settings_keys::Kind kind, const std::string& v) {
  return field == (kind == settings_keys::Kind::Bool ? int32_t(v == "TRUE") : int32_t(std::atol(v.c_str())));
}
bool Holds(double field, settings_keys::Kind, const std::string& v) { return field == std::strtod(v.c_str(), nullptr); }
bool Holds(const char (&field)[kSettingsPathSize], settings_keys::Kind, const std::string& v) {
  return std::string(field) == (v.rfind("@DIR@", 0) == 0 ? v.substr(5) : v);
}
bool Holds(const ImageRect&, settings_keys::Kind, const std::string&) { return false; }

TEST(StackSettingTable, TheEngineStartsFromTheListedDefaults) {
  const std::vector<settingsfile::DefaultLine> listed = settingsfile::ReadDefaultLines(settingsfile::kDefaultsFile);
  ASSERT_FALSE(listed.empty()) << settingsfile::kDefaultsFile;
  const StackSettings s;
  std::string wrong;
#define CHECK_DEFAULT(field, ...)                                                                           \
  if (const settings_keys::KeyInfo* key = StackSettingKey(#field)) {                                      \
    bool found = false;                                                                                    \
    for (const settingsfile::DefaultLine& l : listed) {                                                    \
      if (l.section != settings_keys::SectionName(key->section) || l.key != key->name) continue;           \
      found = true;                                                                                        \
      if (!Holds(s.field, key->kind, l.value)) wrong += std::string(#field " (") + l.value + ") ";          \
    }                                                                                                      \
    if (!found) wrong += #field " (not listed) ";                                                          \
  }
  STACK_SETTINGS(CHECK_DEFAULT, CHECK_DEFAULT, STACK_SETTING_SKIPPED)
#undef CHECK_DEFAULT
  EXPECT_EQ(wrong, "");
  // The pattern box has no key and no default.
  EXPECT_EQ(0, s.PatternRect.x + s.PatternRect.y + s.PatternRect.w + s.PatternRect.h);
}

}  // namespace
