// What the choosers make of a confirmed name, the filter's extension, the
// save proposal and the preview's geometry.
#include "shell/choosers/chosen_names.h"

#ifdef _WIN32
#include <windows.h>
#include <shlwapi.h>
#endif

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

// Compares all four edges, so EXPECT_EQ can check a preview band as a whole; it sits outside the
// anonymous namespace, at the same scope as the tests that compare bands.
bool operator==(const PlotRect& a, const PlotRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace {

// One row of the split test: a path with its two offsets, and the pieces the choosers are expected
// to cut from it.
struct Split {
  const char* path;
  // For "C:\\Bilder\\Jupiter.PNG", "C:\\Bilder\\" is 10 characters, so the name starts at 10, and
  // "Jupiter." adds 8, so the extension starts at 18; an extension offset of 0 means none.
  unsigned nameOffset, extensionOffset;   // as the platform returns them
  const char* directory;
  const char* name;                       // folded
  const char* extension;
  char drive;
};

TEST(ChosenNames, SplitsTheConfirmedPath) {
  // The rows cover these cases: offset 0 gives no extension; offset 13 is the end of the
  // 13-character "d:\\serie\\mond", so the extension is empty too; a lowercase drive comes back as
  // 'D'; a long extension is cut to the 7 letters the buffer takes; and offsets of 99 on a
  // 9-character path give the whole path as directory with an empty name and extension.
  const Split kRows[] = {
      {"C:\\Bilder\\Jupiter.PNG", 10, 18, "C:\\Bilder\\", "jupiter.png", "PNG", 'C'},
      {"d:\\serie\\mond", 9, 0, "d:\\serie\\", "mond", "", 'D'},
      {"d:\\serie\\mond", 9, 13, "d:\\serie\\", "mond", "", 'D'},            // offset of the end: none typed
      {"C:\\a.b", 3, 5, "C:\\", "a.b", "b", 'C'},
      {"C:\\x\\bild.abcdefghijk", 5, 10, "C:\\x\\", "bild.abcdefghijk", "abcdefg", 'C'},   // cut to the buffer
      {"C:\\x\\Bild", 99, 99, "C:\\x\\Bild", "", "", 'C'},                  // offsets past the end stay inside
  };
  // The directory and the name are both cut at the name offset, and only the extension uses the
  // second offset, so each piece is checked on its own.
  for (const Split& r : kRows) {
    char directory[kChoiceTextSize], name[kChoiceTextSize], extension[kChoiceExtensionSize];
    ChosenDirectory(directory, sizeof directory, r.path, r.nameOffset);
    ChosenName(name, sizeof name, r.path, r.nameOffset);
    FoldToLower(name);
    ChosenExtension(extension, sizeof extension, r.path, r.extensionOffset);
    EXPECT_STREQ(r.directory, directory) << r.path;
    EXPECT_STREQ(r.name, name) << r.path;
    EXPECT_STREQ(r.extension, extension) << r.path;
    EXPECT_EQ(r.drive, ChosenDrive(r.path)) << r.path;
  }
}

TEST(ChosenNames, CopiesStayInsideTheirBuffers) {
  // "C:\\" (3) plus 2000 letters plus a backslash puts the name at offset 2004.
  const std::string longPath = "C:\\" + std::string(2000, 'd') + "\\" + std::string(1500, 'n') + ".fts";
  char small[16];
  // Filling the buffer with 'x' first means a missing terminator would show up as a length above
  // 15.
  std::memset(small, 'x', sizeof small);
  ChosenDirectory(small, sizeof small, longPath.c_str(), 2004);
  EXPECT_EQ(15u, std::strlen(small));
  ChosenName(small, sizeof small, longPath.c_str(), 2004);
  EXPECT_EQ(std::string(15, 'n'), small);
}

// Only a dot followed by exactly three letters in the last component is cut: "bild.jpeg",
// "bild.fz" and "a.b" stay whole, ".bmp" becomes empty, and the dot in the folder "x.y" is left
// alone.
TEST(ChosenNames, SaveProposalLosesOnlyAThreeLetterExtension) {
  const struct {
    const char* proposal;
    const char* opens;
  } kRows[] = {{"bild.fts", "bild"}, {"bild.jpeg", "bild.jpeg"}, {"bild.fz", "bild.fz"},
               {"a.b", "a.b"},       {".bmp", ""},               {"ab", "ab"},
               {"", ""},             {"C:\\x.y\\bild", "C:\\x.y\\bild"}};
  for (const auto& r : kRows) {
    // The proposal is cut in place, so it is copied into a writable buffer first.
    char path[32];
    std::snprintf(path, sizeof path, "%s", r.proposal);
    CutSaveProposal(path);
    EXPECT_STREQ(r.opens, path) << r.proposal;
  }
}

// Pairs of description and pattern, each ending in NUL, with a final extra NUL; the filter index
// counts pairs from 1.
constexpr char kFilter[] =
    "Bildformate\0*.BMP;*.FTS;*.FIT;*.PNG\0FITS-Bilder\0*.FTS;*.FIT\0Windows-Bitmaps\0*.BMP\0Alle Dateien\0*.*\0";

TEST(ChosenNames, ChosenFilterGivesItsExtension) {
  const struct {
    unsigned index;
    const char* withDot;
    const char* withoutDot;
  } kRows[] = {{1, ".PNG", "PNG"}, {2, ".FIT", "FIT"}, {3, ".BMP", "BMP"}, {4, "", ""}, {5, "", ""}, {0, "", ""}};
  for (const auto& r : kRows) {
    char ext[kChoiceExtensionSize];
    // The boolean chooses whether the dot is kept.
    PatternExtension(ext, sizeof ext, FilterPattern(kFilter, r.index), true);
    EXPECT_STREQ(r.withDot, ext) << r.index;
    PatternExtension(ext, sizeof ext, FilterPattern(kFilter, r.index), false);
    EXPECT_STREQ(r.withoutDot, ext) << r.index;
  }
  // The literal ends in two NULs, so the description has no pattern after it and no pointer is
  // returned.
  EXPECT_EQ(nullptr, FilterPattern("Kaputt\0", 1));   // a description without pattern
  char ext[kChoiceExtensionSize];
  PatternExtension(ext, sizeof ext, "Alles", true);    // no "." at all
  EXPECT_STREQ("", ext);
}

// Whether a typed name brings its own extension, as the platform decides
// it; under Wine its own PathFindExtensionA must agree.
TEST(ChosenNames, TypedExtensionAsThePlatformFindsIt) {
  // An extension counts only in the last path component and only if it is non-empty and has no
  // space: "mond." and "mond.v1 neu" do not count, and the dot in the folder "alt.d" is not taken.
  const struct {
    const char* typed;
    bool given;
  } kRows[] = {
      {"mond", false},        {"mond.fts", true},        {"mond.", false},     {"mond.v1 neu", false},
      {"alt.d\\mond", false}, {"D:\\alt.d\\mond.x", true}, {".fts", true},       {"", false},
  };
  for (const auto& r : kRows) {
    EXPECT_EQ(r.given, TypedExtensionGiven(r.typed)) << r.typed;
#ifdef _WIN32
    // PathFindExtensionA points at the dot or at the terminating NUL; the test counts an extension
    // as given only when a character follows the dot.
    const char* found = PathFindExtensionA(r.typed);
    EXPECT_EQ(r.given, found[0] == '.' && found[1] != '\0') << r.typed << " by the platform";
#endif
  }
}

// A name typed without extension gets the caller's default (with its dot)
// or the chosen filter's.
TEST(ChosenNames, SaveExtensionPrefersTheDefault) {
  const struct {
    const char* defaultExtension;
    unsigned index;
    const char* appended;
  } kRows[] = {{".fts", 3, ".fts"}, {nullptr, 3, ".BMP"}, {"fts", 2, ".FIT"}, {nullptr, 4, ""}, {"", 1, ".PNG"}};
  for (const auto& r : kRows) {
    // Prefilled with "x" so that an empty result shows the buffer was overwritten.
    char appended[kChoiceExtensionSize] = "x";
    SaveExtension(appended, sizeof appended, r.defaultExtension, kFilter, r.index);
    EXPECT_STREQ(r.appended, appended) << (r.defaultExtension ? r.defaultExtension : "(none)") << " " << r.index;
  }
}

TEST(ChosenNames, MultiSelectionDirectory) {
  char directory[kChoiceTextSize];
  // In a multi-selection the directory ends at the first NUL: "C:\\serie" is 8 characters, so the
  // names start at 9, and the copy stops at that NUL without a backslash.
  const char kSeveral[] = "C:\\serie\0a.bmp\0b.bmp\0";
  ChosenListDirectory(directory, sizeof directory, kSeveral, 9);
  EXPECT_STREQ("C:\\serie", directory);
  // On a single path, offset 9 is where the name starts, so the first 9 characters are copied,
  // trailing backslash included.
  ChosenListDirectory(directory, sizeof directory, "C:\\serie\\a.bmp", 9);
  EXPECT_STREQ("C:\\serie\\", directory);
}

TEST(ChosenNames, FrameIndexStaysInTheVideo) {
  const struct {
    int32_t index, count, kept;
  } kRows[] = {{15, 20, 15}, {15, 5, 4}, {4, 5, 4}, {-3, 5, 0}, {7, 0, 0}, {0, 1, 0}};
  for (const auto& r : kRows) EXPECT_EQ(r.kept, ClampFrameIndex(r.index, r.count)) << r.index << " of " << r.count;
}

TEST(ChosenNames, PreviewFitsTheWiderSideAndCentres) {
  // A 640x480 picture in a 300x300 area: width 300, height 480*300/640 = 225, y = (300-225)/2 =
  // 37, and the top band reaches 37+2 = 39.
  const PicturePreviewFit f = FitPicturePreview(300, 300, 640, 480, false);
  ASSERT_TRUE(f.draw);
  EXPECT_FALSE(f.unscaled);
  EXPECT_EQ(2, f.reduction);
  EXPECT_EQ(0, f.x);
  EXPECT_EQ(37, f.y);
  EXPECT_EQ(300, f.width);
  EXPECT_EQ(225, f.height);
  ASSERT_EQ(2, f.bandCount);
  EXPECT_EQ((PlotRect{-1, -1, 301, 39}), f.bands[0]);   // 2 into the picture, 1 beyond the area
  // The bottom band starts at 37+225-2 = 260.
  EXPECT_EQ((PlotRect{-1, 260, 301, 301}), f.bands[1]);

  // A 100x400 picture in 300x200: the height fits at 200, the width becomes 100*200/400 = 50, and
  // x = (300-50)/2 = 125.
  const PicturePreviewFit tall = FitPicturePreview(300, 200, 100, 400, false);
  EXPECT_EQ(2, tall.reduction);
  EXPECT_EQ(50, tall.width);
  EXPECT_EQ(200, tall.height);
  EXPECT_EQ(125, tall.x);
  EXPECT_EQ(1, FitPicturePreview(300, 300, 100, 80, false).reduction);   // enlarged, never below 1
}

TEST(ChosenNames, PreviewOneToOneWhenThePictureFits) {
  // In 1:1 mode a 100x50 picture in 300x200 sits at 99,74, one pixel before the centres 100 and
  // 75, with one band on each side: the right band starts at 99+100-1 = 198 and the bottom band at
  // 74+50-1 = 123.
  const PicturePreviewFit f = FitPicturePreview(300, 200, 100, 50, true);
  ASSERT_TRUE(f.unscaled);
  EXPECT_EQ(1, f.reduction);
  EXPECT_EQ(99, f.x);
  EXPECT_EQ(74, f.y);
  ASSERT_EQ(4, f.bandCount);
  EXPECT_EQ((PlotRect{0, 0, 100, 200}), f.bands[0]);
  EXPECT_EQ((PlotRect{198, 0, 300, 200}), f.bands[1]);
  EXPECT_EQ((PlotRect{0, 0, 300, 75}), f.bands[2]);
  EXPECT_EQ((PlotRect{0, 123, 300, 200}), f.bands[3]);
  // Too large for the area less its 2 pixels: fitted instead.
  EXPECT_FALSE(FitPicturePreview(300, 200, 299, 50, true).unscaled);
  // 298x198 is the area less 2 pixels in each direction, so the picture stays 1:1 with no bands,
  // while a width of 299 is fitted instead.
  const PicturePreviewFit exact = FitPicturePreview(300, 200, 298, 198, true);
  EXPECT_TRUE(exact.unscaled);
  EXPECT_EQ(0, exact.bandCount);
}

TEST(ChosenNames, EmptyPreviewOrPictureDrawsNothing) {
  // A zero or negative side in either the area or the picture stops drawing in both modes.
  const int32_t kSizes[][4] = {{0, 300, 640, 480}, {300, 0, 640, 480}, {300, 300, 0, 480},
                               {300, 300, 640, 0}, {-5, 300, 640, 480}};
  for (const auto& s : kSizes) {
    for (bool original : {false, true}) {
      const PicturePreviewFit f = FitPicturePreview(s[0], s[1], s[2], s[3], original);
      EXPECT_FALSE(f.draw) << s[0] << "x" << s[1] << " " << s[2] << "x" << s[3];
    }
  }
}

// The path the dialog builds of one typed name, written by hand.
TEST(ChosenNames, TypedPathJoinsTheNameAsTheDialogDoes) {
  const struct {
    const char* folder;
    const char* name;
    const char* path;
  } kCases[] = {
      {"C:\\Bilder", "mond", "C:\\Bilder\\mond"},
      {"C:\\", "mond", "C:\\mond"},
      {"C:\\Bilder", "D:\\a\\mond", "D:\\a\\mond"},
      {"C:\\Bilder", "\\a\\mond", "C:\\a\\mond"},
      {"C:\\Bilder", "/a/mond", "C:/a/mond"},
      {"C:\\Bilder", "..\\mond", "C:\\Bilder\\..\\mond"},
  };
  // A name with a drive replaces the folder; a leading backslash or slash keeps only the folder's
  // drive "C:"; ".." is joined as written; a folder already ending in a backslash gets none added.
  for (const auto& c : kCases) EXPECT_EQ(c.path, TypedPath(c.folder, c.name)) << c.name;
}

// The path the dialog builds from what was typed, counted by hand: the
// folder "C:\\Bilder" (9), a backslash, the name.
TEST(ChosenNames, TypedPathLengthCountsWhatTheDialogBuilds) {
  const struct {
    const char* folder;
    const char* typed;
    size_t length;
  } kCases[] = {
      {"C:\\Bilder", "mond.fts", 9 + 1 + 8},
      {"C:\\", "mond.fts", 3 + 8},
      {"C:\\Bilder", "D:\\a\\mond.fts", 13},
      {"C:\\Bilder", "\\a\\mond.fts", 2 + 11},
      {"C:\\Bilder", "..\\mond.fts", 9 + 1 + 11},
      {"C:\\Bilder", "\"a.bmp\" \"lang.bmp\"", 9 + 1 + 8},
      {"C:\\Bilder", "\"D:\\x.bmp\" \"b.bmp\"", 9 + 1 + 5},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.length, TypedPathLength(c.folder, c.typed)) << c.typed;
}

}  // namespace
