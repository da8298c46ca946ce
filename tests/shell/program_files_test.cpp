// The names of the program directory's files.
#include "shell/program_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One directory and one name make the path; the separator is the platform's
// and stands once.
TEST(WorkFilePath, NameInTheDirectory) {
#ifdef _WIN32
  const std::string sep = "\\";
#else
  const std::string sep = "/";
#endif
  const struct {
    const char* directory;
    std::string path;
  } cases[] = {
      {"C:\\tyvorn", "C:\\tyvorn" + sep + "recenter.tmp"},
      {"C:\\tyvorn\\", "C:\\tyvorn\\recenter.tmp"},
      {"/tmp/tyvorn/", "/tmp/tyvorn/recenter.tmp"},
      {"", "recenter.tmp"},
      {nullptr, "recenter.tmp"},
  };
  for (const auto& c : cases) {
    char path[64];
    EXPECT_TRUE(WorkFilePath(path, sizeof path, c.directory, "recenter.tmp"));
    EXPECT_EQ(c.path, path) << (c.directory ? c.directory : "(null)");
  }
  // A path longer than the room is cut, never written beyond it, and said
  // to be cut; one that just fits is not.
  char small[8];
  EXPECT_FALSE(WorkFilePath(small, sizeof small, "C:\\tyvorn", "batch.tmp"));
  EXPECT_EQ(std::string("C:\\tyvo"), small);
  char exact[8];
  EXPECT_TRUE(WorkFilePath(exact, sizeof exact, "", "abc.tmp"));
  EXPECT_FALSE(WorkFilePath(exact, sizeof exact, "", "abcd.tmp"));
}

// A name longer than the platform's file calls take, its temporary name
// counted, is refused like a cut one. The longest: MAX_PATH (260 with the
// NUL) under Windows, PATH_MAX (4096) elsewhere, less the 5 characters of
// ".part".
TEST(WorkFilePath, NoNameLongerThanTheFileCallsTake) {
#ifdef _WIN32
  constexpr size_t kLongest = 259 - 5;
  const char* const sep = "\\";
#else
  constexpr size_t kLongest = 4095 - 5;
  const char* const sep = "/";
#endif
  for (const size_t length : {kLongest - 1, kLongest, kLongest + 1, kLongest + 20}) {
    // "<directory><separator>trigon.tab" of that length.
    const std::string directory = "C:" + std::string(length - 2 - 1 - 10, 'd');
    std::string path(length + 64, '?');
    const bool built = WorkFilePath(&path[0], path.size(), directory.c_str(), "trigon.tab");
    EXPECT_EQ(length <= kLongest, built) << length;
    if (built) {
      EXPECT_EQ(directory + sep + "trigon.tab", path.c_str());
    }
  }
  // The longest program directory for a set of names leaves room for the
  // longest of them: 254 - 1 - 12 = 241 for "recenter.tmp" under Windows.
  const char* const names[] = {"trigon.tab", "recenter.tmp", "batch.tmp"};
#ifdef _WIN32
  EXPECT_EQ(241u, LongestProgramDirectory(names, 3));
#else
  EXPECT_EQ(4077u, LongestProgramDirectory(names, 3));
#endif
}

}  // namespace
