// The key rows every reader of "tyvorn.ini" goes by, natively: each section's
// keys in file order with their kinds and defaults as the hand-written file
// of a fresh start lists them, and the two keys that are only read.
#include "shell/settings_keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/shell/testkit/settings_defaults.h"

namespace {

using settings_keys::From;
using settings_keys::KeyInfo;
using settings_keys::Kind;

bool SameNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

// A row's default as the program writes it, with the placeholders of the file.
std::string Written(const KeyInfo& k) {
  char text[256];
  const settings_keys::Default& d = k.def;
  switch (d.from) {
    case From::GifVersion: return "@GIFVERSION@";
    case From::JpegVersion: return "@JPEGVERSION@";
    case From::PcxVersion: return "@PCXVERSION@";
    case From::TiffVersion: return "@TIFFVERSION@";
    case From::ProgramDirectory: return std::string("@DIR@") + d.text;
    case From::Row: break;
  }
  switch (k.kind) {
    case Kind::Long: std::snprintf(text, sizeof text, "%ld", long(d.number)); break;
    case Kind::Whole: std::snprintf(text, sizeof text, "%ld", long(std::trunc(d.number))); break;
    case Kind::Double: std::snprintf(text, sizeof text, "%lf", d.number); break;
    case Kind::Bool: return d.number != 0 ? "TRUE" : "FALSE";
    case Kind::String: return d.text;
    case Kind::Colour: std::snprintf(text, sizeof text, "%ld,%ld,%ld", long(d.parts[0]), long(d.parts[1]), long(d.parts[2])); break;
    case Kind::Quad:
      std::snprintf(text, sizeof text, "%ld,%ld,%ld,%ld", long(d.parts[0]), long(d.parts[1]), long(d.parts[2]),
                    long(d.parts[3]));
      break;
  }
  return text;
}

// What a fresh start writes, from the rows: every key but those only read,
// in the order of the sections; keys of one section that differ only in
// case are one entry of the file, under the first one's name.
std::vector<settingsfile::DefaultLine> WrittenByTheRows() {
  std::vector<settingsfile::DefaultLine> lines;
  for (const auto& section : settings_keys::kSections) {
    std::vector<const char*> names;
    for (const KeyInfo& k : settings_keys::kKeyInfo) {
      if (k.section != section.number || k.access == settings_keys::Access::ReadOnly) continue;
      bool seen = false;
      for (const char* n : names) seen = seen || SameNoCase(n, k.name);
      if (seen) continue;
      names.push_back(k.name);
      lines.push_back({section.name, k.name, Written(k)});
    }
  }
  return lines;
}

TEST(SettingsKeys, EveryKeyIsListedInItsPlaceWithItsDefault) {
  const std::vector<settingsfile::DefaultLine> listed = settingsfile::ReadDefaultLines(settingsfile::kDefaultsFile);
  ASSERT_FALSE(listed.empty()) << settingsfile::kDefaultsFile;
  const std::vector<settingsfile::DefaultLine> rows = WrittenByTheRows();
  for (size_t i = 0; i < listed.size() && i < rows.size(); ++i) {
    const std::string where = "[" + listed[i].section + "] " + listed[i].key;
    EXPECT_EQ(listed[i].section, rows[i].section) << where;
    EXPECT_EQ(listed[i].key, rows[i].key) << where;
    EXPECT_EQ(listed[i].value, rows[i].value) << where;
  }
  EXPECT_EQ(listed.size(), rows.size());
}

// [Limbdark] Contrast and [Mapping] Contrast are read, never written, and
// default to TRUE; no other key is only read.
TEST(SettingsKeys, OnlyTheTwoContrastSwitchesAreReadOnly) {
  std::vector<std::string> readOnly;
  for (const KeyInfo& k : settings_keys::kKeyInfo) {
    if (k.access != settings_keys::Access::ReadOnly) continue;
    readOnly.push_back(std::string(settings_keys::SectionName(k.section)) + " " + k.name + " " + Written(k));
  }
  EXPECT_EQ(readOnly, (std::vector<std::string>{"Limbdark Contrast TRUE", "Mapping Contrast TRUE"}));
}

// The name a field gives its key: a field within a record ends in it, a
// curve point adds its number, and the contrast channel blocks (whole
// picture, then red, green, blue) put their channel's prefix before it.
std::string KeyNameOfField(const std::string& field) {
  std::string prefix;
  const std::string channels = "ContrastChannels[";
  if (field.rfind(channels, 0) == 0) prefix = std::string(" RGB").substr(size_t(field[channels.size()] - '0'), 1);
  if (prefix == " ") prefix.clear();
  std::string name = field.substr(field.rfind('.') == std::string::npos ? 0 : field.rfind('.') + 1);
  const size_t index = name.find('[');
  if (index != std::string::npos) name = name.substr(0, index) + name.substr(index + 1, name.find(']') - index - 1);
  return prefix + name;
}

// Each key is kept in the field of ProgramState that bears its name, or,
// where the name stands in more than one section, the section's name and
// the key's. A row that names another key's field reads the file into the
// wrong setting, which no default shows when the two defaults agree.
TEST(SettingsKeys, EveryKeyIsKeptInTheFieldOfItsName) {
  std::string wrong;
  for (const KeyInfo& k : settings_keys::kKeyInfo) {
    const std::string field = KeyNameOfField(k.field);
    std::string key;
    for (const char* c = k.name; *c; ++c)
      if (*c != '-') key += *c;
    if (field != key && field != settings_keys::SectionName(k.section) + key)
      wrong += std::string("[") + settings_keys::SectionName(k.section) + "] " + k.name + " -> " + k.field + "\n";
  }
  EXPECT_EQ(wrong, "");
}

}  // namespace
