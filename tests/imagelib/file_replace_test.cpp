#include "imagelib/file_replace.h"
#include "tests/scratch_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

class FileReplace : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ScratchName(std::string("tyv_replace_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const char* name) const { return (dir_ / name).string(); }
  void Put(const char* name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::string Text(const char* name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // A folder under the name, with a file in it, so that nothing can move
  // over it or remove it.
  void Block(const char* name) const {
    fs::create_directories(dir_ / name);
    std::ofstream(dir_ / name / "inside") << "x";
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }
  fs::path dir_;
};

TEST_F(FileReplace, CommitReplacesTheOldFileAndAbandonKeepsIt) {
  Put("a.dat", "old");
  {
    CommittedFile f;
    ASSERT_TRUE(f.Open(Path("a.dat").c_str()));
    ASSERT_TRUE(f.Write("half", 4));
    EXPECT_EQ("old", Text("a.dat"));   // nothing in place before the commit
  }                                    // destroyed without commit
  EXPECT_EQ("old", Text("a.dat"));
  EXPECT_EQ(std::set<std::string>{"a.dat"}, Names());

  CommittedFile f;
  ASSERT_TRUE(f.Open(Path("a.dat").c_str()));
  ASSERT_TRUE(f.Write("new content", 11));
  EXPECT_TRUE(f.Commit());
  EXPECT_EQ("new content", Text("a.dat"));
  EXPECT_EQ(std::set<std::string>{"a.dat"}, Names());
  EXPECT_TRUE(WriteWholeFile(Path("b.dat").c_str(), "fresh", 5));
  EXPECT_EQ("fresh", Text("b.dat"));
}

// The old file may only go when the new one is in place: a target that
// cannot be replaced stays, and the temporary file goes.
TEST_F(FileReplace, ATargetThatCannotBeReplacedStaysAndNoTemporaryIsLeft) {
  Block("a.dat");
  EXPECT_FALSE(WriteWholeFile(Path("a.dat").c_str(), "new", 3));
  EXPECT_EQ("x", Text("a.dat/inside"));
  EXPECT_EQ(std::set<std::string>{"a.dat"}, Names());

  // Nor when the temporary file cannot be created.
  Put("b.dat", "old");
  Block("b.dat.part");
  EXPECT_FALSE(WriteWholeFile(Path("b.dat").c_str(), "new", 3));
  EXPECT_EQ("old", Text("b.dat"));

  // A temporary file left by an earlier crash is no obstacle.
  Put("c.dat", "old");
  Put("c.dat.part", "stale");
  EXPECT_TRUE(WriteWholeFile(Path("c.dat").c_str(), "new", 3));
  EXPECT_EQ("new", Text("c.dat"));
  EXPECT_FALSE(fs::exists(dir_ / "c.dat.part"));
}

// A set of files (the three files of a colour picture) replaces all old
// ones or none, wherever in the set the failure comes.
TEST_F(FileReplace, ASetIsReplacedWholeOrNotAtAll) {
  const char* const names[3] = {"b.fts", "g.fts", "r.fts"};
  struct Case {
    int blocked;   // -1 none
    bool oldFiles;
  };
  for (const Case c : {Case{-1, true}, Case{-1, false}, Case{0, true}, Case{2, true}, Case{2, false}}) {
    SCOPED_TRACE(testing::Message() << "blocked " << c.blocked << (c.oldFiles ? " over old files" : " new"));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::set<std::string> before;
    for (int i = 0; i < 3; ++i) {
      if (i == c.blocked) {
        Block(names[i]);
      } else if (c.oldFiles) {
        Put(names[i], std::string("old ") + names[i]);
      }
    }
    before = Names();
    CommittedFile files[3];
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(files[i].Open(Path(names[i]).c_str()));
      ASSERT_TRUE(files[i].Write(names[i], 5));
    }
    CommittedFile* const set[3] = {&files[0], &files[1], &files[2]};
    const bool done = CommitTogether(set, 3);
    EXPECT_EQ(c.blocked < 0, done);
    EXPECT_EQ(before.empty() ? std::set<std::string>(names, names + 3) : before, Names());
    for (int i = 0; i < 3; ++i) {
      if (i == c.blocked) continue;
      if (done) {
        EXPECT_EQ(names[i], Text(names[i]));
      } else if (c.oldFiles) {
        EXPECT_EQ(std::string("old ") + names[i], Text(names[i]));
      }
    }
  }
}

// A name the platform's file calls cannot take whole is refused at once:
// written, the file would stay under its longer temporary name, neither put
// in place nor removed. The longest name is the platform's (MAX_PATH, 260
// with the NUL, under Windows; PATH_MAX, 4096, elsewhere) less the 5
// characters of ".part".
TEST_F(FileReplace, ANameTooLongForTheFileCallsIsRefusedAndLeavesNothing) {
#ifdef _WIN32
  constexpr size_t kLongest = 259 - 5;
#else
  constexpr size_t kLongest = 4095 - 5;
#endif
  for (const size_t length : {kLongest, kLongest + 1, kLongest + 4}) {
    SCOPED_TRACE(length);
    fs::remove_all(dir_);
    // Folders of 100 characters down to the last, whose file takes the rest.
    std::string folder = dir_.string();
    while (length - folder.size() > 150) folder += "/" + std::string(100, 'd');
    fs::create_directories(folder);
    const std::string name = folder + "/" + std::string(length - folder.size() - 5, 'n') + ".dat";
    ASSERT_EQ(length, name.size());
    CommittedFile f;
    const bool opened = f.Open(name.c_str());
    EXPECT_EQ(length <= kLongest, opened);
    if (opened) {
      EXPECT_TRUE(f.Write("new", 3));
      EXPECT_TRUE(f.Commit());
    }
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(folder)) left.insert(e.path().filename().string());
    EXPECT_EQ(opened ? std::set<std::string>{name.substr(folder.size() + 1)} : std::set<std::string>{}, left);
  }
}

}  // namespace
