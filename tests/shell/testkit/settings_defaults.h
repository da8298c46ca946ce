// The hand-written "tyvorn.ini" of a fresh start (data/settings_defaults.ini):
// every key the program writes, in file order, with its default as written.
// Read line by line here, for the checks that need no platform. Placeholders
// stand for what only the running program knows: @DIR@ the program
// directory, @GIFVERSION@ and its kin a converter's version.
#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace settingsfile {

struct DefaultLine {
  std::string section;
  std::string key;
  std::string value;
};

// The file's key lines; empty when it cannot be read.
inline std::vector<DefaultLine> ReadDefaultLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<DefaultLine> lines;
  std::string line, section;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    const size_t eq = line.find('=');
    lines.push_back({section, line.substr(0, eq), eq == std::string::npos ? "" : line.substr(eq + 1)});
  }
  return lines;
}

// Where the test programs find the file: beside them, in their build folder.
constexpr const char* kDefaultsFile = "settings_defaults.ini";

}  // namespace settingsfile
