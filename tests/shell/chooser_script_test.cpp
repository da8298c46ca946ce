// The choosers over the test seam: what each asks the platform for, what it
// makes of the answers, its error boxes; and the script itself.
#include <windows.h>

#include <cderr.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "imageio/picture_open_dialog.h"
#include "shell/choosers/file_choosers.h"
#include "shell/program_state.h"
#include "tests/shell/testkit/chooser_script.h"
#include "tests/shell/testkit/message_script.h"

namespace {

// Filter in the platform's pair form, description then pattern, each part null-terminated; the
// literal adds the final terminator. The index is 1-based: 1 is "*.BMP;*.PNG", 2 is "*.BMP", 3 is
// "*.*".
constexpr char kFilter[] = "Bildformate\0*.BMP;*.PNG\0Windows-Bitmaps\0*.BMP\0Alle Dateien\0*.*\0";

// Copies the whole global program state before each test and copies it back after, so a test can
// change CurrentPath, AviFrameIndex or ChooserOkMode without leaking into the next test.
class ChooserSeam : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::make_unique<ProgramState>();
    // The byte copy requires ProgramState to be copyable with memcpy; the snapshot lives on the
    // heap in saved_.
    std::memcpy(saved_.get(), &gProgramState, sizeof gProgramState);
    // A known path lets the tests tell whether a chooser rewrote it: cancelling leaves it, while
    // Save and Directory set it to the chosen directory.
    std::strcpy(gProgramState.CurrentPath, "C:\\vorher\\");
    gProgramState.ScreenWidth = 1280;
    // Empty buffers for each test, so no test sees an earlier test's answer.
    f_ = FileChoice{};
  }
  void TearDown() override { std::memcpy(&gProgramState, saved_.get(), sizeof gProgramState); }

  // Each chooser of the family with the shared buffers.
  int Run(ChooserKind kind, const char* title = "Titel") {
    // Every kind gets the same start directory, which the script records as initialDirectory.
    const char* start = "C:\\start";
    switch (kind) {
      case ChooserKind::Open:
        return ShowOpenFileDialog(f_.Path, f_.Name, f_.Directory, f_.Extension, &f_.Drive, start, kFilter, title,
                                  nullptr);
      case ChooserKind::Save:
        return ShowSaveFileDialog(f_.Path, f_.Name, f_.Directory, f_.Extension, &f_.Drive, start, kFilter, title,
                                  nullptr);
      case ChooserKind::PictureOpen:
        return ShowPictureOpenDialog(f_.Path, f_.Name, f_.Directory, f_.Extension, &f_.Drive, start, kFilter, title,
                                     nullptr);
      case ChooserKind::Directory:
        // Directory gets ok mode 1 and MultiOpen gets 2; the script records these as okMode.
        return ShowDirectoryDialog(f_.Directory, &f_.Drive, start, kFilter, title, 1, nullptr);
      case ChooserKind::MultiOpen:
        return ShowMultiOpenDialog(list_, f_.Directory, &f_.Drive, start, kFilter, title, 2, nullptr);
      case ChooserKind::SavePath:
        // SavePath takes no filter argument; the script records "*.*","*.*" for it.
        return SavePathDialog(f_.Path, f_.Directory, &f_.Drive, start, title, nullptr);
    }
    // Reached only for a value outside the six kinds.
    return -1;
  }

  FileChoice f_;
  char list_[kChoiceListSize];

 private:
  std::unique_ptr<ProgramState> saved_;
};

constexpr ChooserKind kAllKinds[] = {ChooserKind::Open,      ChooserKind::Save,      ChooserKind::PictureOpen,
                                     ChooserKind::Directory, ChooserKind::MultiOpen, ChooserKind::SavePath};

// With nothing scripted, every chooser counts as cancelled: it returns 0 and records exactly one
// dialog with its flags, title, start directory, filter and confirmed false.
TEST_F(ChooserSeam, ScriptRecordsWhatEachChooserAsked) {
  const struct {
    ChooserKind kind;
    DWORD flags;
    bool savePathFilter;
  } kRows[] = {
      {ChooserKind::Open, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, false},
      {ChooserKind::Save, OFN_HIDEREADONLY | OFN_NOCHANGEDIR, false},
      {ChooserKind::PictureOpen,
       OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_HIDEREADONLY,
       false},
      {ChooserKind::Directory, OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_ENABLEHOOK | OFN_NOCHANGEDIR | OFN_HIDEREADONLY,
       false},
      {ChooserKind::MultiOpen,
       OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_ALLOWMULTISELECT | OFN_ENABLEHOOK | OFN_HIDEREADONLY,
       false},
      {ChooserKind::SavePath, OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_CREATEPROMPT, true},
  };
  for (const auto& r : kRows) {
    // A new script for each row, so Count and Chooser(0) describe only this row's call.
    ChooserScript choosers;   // nothing scripted: cancelled
    // Cancelling still returns 0 when the buffer holds a proposed name.
    std::strcpy(f_.Path, "vorschlag.png");
    EXPECT_EQ(0, Run(r.kind, "Ein Titel ...")) << int(r.kind);
    ASSERT_EQ(1u, choosers.Count());
    const RecordedChooser c = choosers.Chooser(0);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ("Ein Titel ...", c.title);
    EXPECT_EQ("C:\\start", c.initialDirectory);
    EXPECT_EQ(r.flags, c.flags) << int(r.kind);
    EXPECT_FALSE(c.confirmed);
    if (r.savePathFilter)
      EXPECT_EQ((std::vector<std::string>{"*.*", "*.*"}), c.filter);
    else
      EXPECT_EQ((std::vector<std::string>{"Bildformate", "*.BMP;*.PNG", "Windows-Bitmaps", "*.BMP", "Alle Dateien",
                                          "*.*"}),
                c.filter);
  }
  // None of the six cancelled choosers changed the current path.
  EXPECT_STREQ("C:\\vorher\\", gProgramState.CurrentPath);
}

// The proposal is the text put in the dialog's name field: Save drops the extension ("bild.fts"
// becomes "bild"), Directory shows "Directory", and MultiOpen shows nothing.
TEST_F(ChooserSeam, ProposalsAsTheDialogSeesThem) {
  ChooserScript choosers;
  std::strcpy(f_.Path, "bild.fts");
  Run(ChooserKind::Save);
  Run(ChooserKind::Directory);
  Run(ChooserKind::MultiOpen);
  ASSERT_EQ(3u, choosers.Count());
  EXPECT_EQ("bild", choosers.Chooser(0).proposal);
  EXPECT_EQ("Directory", choosers.Chooser(1).proposal);
  EXPECT_EQ("", choosers.Chooser(2).proposal);
  EXPECT_EQ(1, choosers.Chooser(1).okMode);
  EXPECT_EQ(2, choosers.Chooser(2).okMode);
}

// Fail makes the scripted dialog report that extended error code. Each chooser returns 0.
// Buffer-too-small and invalid-name each show one stop-icon box. Initialization failure shows a
// box only for PictureOpen. Subclass failure and 0 show none.
TEST_F(ChooserSeam, ErrorBoxesByChooser) {
  constexpr DWORD kErrors[] = {FNERR_BUFFERTOOSMALL, FNERR_INVALIDFILENAME, CDERR_INITIALIZATION, FNERR_SUBCLASSFAILURE,
                               0};
  const struct {
    ChooserKind kind;
    const char* texts[3];   // for the first three errors; null: no box
  } kRows[] = {
      {ChooserKind::Open, {"Dateiname zu lang !", "Ungültiger Dateiname !", nullptr}},
      {ChooserKind::Save, {"Dateiname zu lang !", "Ungültiger Dateiname !", nullptr}},
      {ChooserKind::Directory, {"Dateiname zu lang !", "Ungültiger Dateiname !", nullptr}},
      {ChooserKind::PictureOpen, {"Dateiname zu lang !", "Ungültiger Dateiname !", "Initialisierung funktioniert nicht !"}},
      {ChooserKind::MultiOpen, {"Puffer für Dateinamen zu kurz !", "Ungültiger Dateiname !", nullptr}},
      {ChooserKind::SavePath, {"Pfadname zu lang !", "Ungültiger Pfadname !", nullptr}},
  };
  for (const auto& r : kRows) {
    // kErrors has five entries; for e = 3 and 4 there is no text, so no box may appear.
    for (size_t e = 0; e < std::size(kErrors); ++e) {
      // New scripts for each case, so box counts do not pile up across kinds and errors.
      MessageBoxScript boxes;
      ChooserScript choosers;
      choosers.Fail(kErrors[e]);
      EXPECT_EQ(0, Run(r.kind));
      const char* expected = e < 3 ? r.texts[e] : nullptr;
      if (!expected) {
        EXPECT_EQ(0u, boxes.Count()) << int(r.kind) << " error " << kErrors[e];
        continue;
      }
      ASSERT_EQ(1u, boxes.Count()) << int(r.kind) << " error " << kErrors[e];
      EXPECT_EQ(expected, boxes.Box(0).text);
      EXPECT_EQ("Fehlermeldung", boxes.Box(0).title);
      EXPECT_EQ(UINT(MB_ICONSTOP), boxes.Box(0).Icon());
    }
  }
}

TEST_F(ChooserSeam, AnswerTooLongForTheBufferFailsAsThePlatformDoes) {
  MessageBoxScript boxes;
  ChooserScript choosers;
  // "C:\" plus 260 characters plus ".png" is 267 characters, longer than MAX_PATH. The seam
  // answers with the buffer-too-small error the platform gives, so Open shows its "too long" box
  // and returns 0.
  choosers.Choose("C:\\" + std::string(260, 'x') + ".png");
  EXPECT_EQ(0, Run(ChooserKind::Open));
  ASSERT_EQ(1u, boxes.Count());
  EXPECT_EQ("Dateiname zu lang !", boxes.Box(0).text);
}

// Choose answers with a typed path and a 1-based filter index. "mond" with filter 2 takes ".BMP"
// from "*.BMP". With filter 1, "*.BMP;*.PNG" gives ".PNG". "*.*" adds nothing. A typed ".Fts"
// stays, and Extension then holds "Fts" without its dot. Name is always lower case.
TEST_F(ChooserSeam, SaveAppendsTheChosenFilterExtension) {
  const struct {
    const char* typed;
    unsigned filter;
    const char* path;
    const char* name;
    const char* extension;
  } kRows[] = {
      {"C:\\x\\mond", 2, "C:\\x\\mond.BMP", "mond.bmp", ".BMP"},
      {"C:\\x\\mond", 1, "C:\\x\\mond.PNG", "mond.png", ".PNG"},
      {"C:\\x\\mond", 3, "C:\\x\\mond", "mond", ""},   // "*.*": nothing to append
      {"C:\\x\\Mond.Fts", 2, "C:\\x\\Mond.Fts", "mond.fts", "Fts"},
  };
  for (const auto& r : kRows) {
    MessageBoxScript boxes;
    ChooserScript choosers;
    choosers.Choose(r.typed, r.filter);
    ASSERT_EQ(1, Run(ChooserKind::Save)) << r.typed;
    EXPECT_STREQ(r.path, f_.Path);
    EXPECT_STREQ(r.name, f_.Name);
    EXPECT_STREQ(r.extension, f_.Extension);
    // The directory keeps its trailing backslash, and Save also copies it into the current path.
    EXPECT_STREQ("C:\\x\\", f_.Directory);
    EXPECT_STREQ("C:\\x\\", gProgramState.CurrentPath);
    EXPECT_EQ('C', f_.Drive);
    EXPECT_EQ(0u, boxes.Count());   // no such file: no question
  }
}

// A dialog that knows the format (the cut-out's list) hands its extension
// for a name typed without one; a typed extension stays.
TEST_F(ChooserSeam, SaveAppendsTheCallersExtensionBeforeTheFilters) {
  // The extra ".fts" argument wins over filter 2's ".BMP" for a bare name. A typed extension is
  // kept, and Extension then has no dot.
  const struct {
    const char* typed;
    const char* path;
    const char* extension;
  } kRows[] = {
      {"C:\\x\\mond", "C:\\x\\mond.fts", ".fts"},
      {"C:\\x\\mond.png", "C:\\x\\mond.png", "png"},
  };
  for (const auto& r : kRows) {
    ChooserScript choosers;
    choosers.Choose(r.typed, 2);
    ASSERT_EQ(1, ShowSaveFileDialog(f_.Path, f_.Name, f_.Directory, f_.Extension, &f_.Drive, "C:\\start", kFilter,
                                    "Titel", nullptr, ".fts"))
        << r.typed;
    EXPECT_STREQ(r.path, f_.Path);
    EXPECT_STREQ(r.extension, f_.Extension);
  }
}

TEST_F(ChooserSeam, PictureOpenTakesTheFrameChosenInThePreview) {
  ChooserScript choosers;
  // Scripted answers are used in order: the first call gets clip.avi with preview frame 7, and the
  // second gets saturn with filter 2.
  choosers.Choose("D:\\serie\\clip.avi").Frame(7).Choose("D:\\serie\\saturn", 2);
  // Set to 3 so the test can see the chosen frame 7 replace it.
  gProgramState.AviFrameIndex = 3;
  ASSERT_EQ(1, Run(ChooserKind::PictureOpen));
  EXPECT_EQ(7, gProgramState.AviFrameIndex);
  EXPECT_EQ(7, choosers.Chooser(0).frame);
  EXPECT_STREQ("avi", f_.Extension);
  EXPECT_STREQ("D:\\serie\\", f_.Directory);
  EXPECT_EQ('D', f_.Drive);
  // A picture that is not a clip sets the frame index to 0, and the filter extension is added as
  // in Save.
  ASSERT_EQ(1, Run(ChooserKind::PictureOpen));
  EXPECT_STREQ("D:\\serie\\saturn.BMP", f_.Path);   // without its dot
  EXPECT_STREQ("BMP", f_.Extension);
  EXPECT_STREQ("saturn.bmp", f_.Name);
  EXPECT_EQ(0, gProgramState.AviFrameIndex);        // the preview starts at frame 0
}

TEST_F(ChooserSeam, DirectoryAndMultiSelectTrailingBackslash) {
  ChooserScript choosers;
  // Four answers, used by the four Run calls in this order.
  choosers.ChooseDirectory("D:\\Serie")
      .ChooseDirectory("C:\\")
      .ChooseFiles("C:\\serie", {"a.bmp", "b.bmp", "c.bmp"})
      .ChooseFiles("C:\\serie", {"a.bmp"});
  ASSERT_EQ(1, Run(ChooserKind::Directory));
  // A trailing backslash is added to "D:\Serie", but "C:\" already ends in one and is left as it
  // is.
  EXPECT_STREQ("D:\\Serie\\", f_.Directory);
  EXPECT_EQ('D', f_.Drive);
  EXPECT_STREQ("D:\\Serie\\", gProgramState.CurrentPath);
  ASSERT_EQ(1, Run(ChooserKind::Directory));
  EXPECT_STREQ("C:\\", f_.Directory);

  ASSERT_EQ(1, Run(ChooserKind::MultiOpen));
  // With several files, the directory stays as answered, without a backslash.
  EXPECT_STREQ("C:\\serie", f_.Directory);
  // The list holds the directory, each name and an extra terminator: 9 + 3 × 6 + 1 = 28 bytes,
  // which is all that is compared.
  EXPECT_EQ(0, std::memcmp("C:\\serie\0a.bmp\0b.bmp\0c.bmp\0\0", list_, 28));
  ASSERT_EQ(1, Run(ChooserKind::MultiOpen));
  // With one file, the list holds the full path and the directory gets its backslash.
  EXPECT_STREQ("C:\\serie\\", f_.Directory);
  EXPECT_STREQ("C:\\serie\\a.bmp", list_);
  EXPECT_STREQ("C:\\", gProgramState.CurrentPath);   // the multi-select chooser leaves it
}

TEST_F(ChooserSeam, OkModeOfTheDirectoryChooser) {
  ChooserScript choosers;
  // Starts at 1 so that a 0 afterwards shows the chooser wrote it.
  gProgramState.ChooserOkMode = 1;
  ShowDirectoryDialog(f_.Directory, &f_.Drive, "C:\\", kFilter, "T", 0, nullptr);
  EXPECT_EQ(0, gProgramState.ChooserOkMode);
  // Directory accepts only some modes; 2 is stored as 0, while MultiOpen keeps 2.
  ShowDirectoryDialog(f_.Directory, &f_.Drive, "C:\\", kFilter, "T", 2, nullptr);   // not one of its modes
  EXPECT_EQ(0, gProgramState.ChooserOkMode);
  ShowMultiOpenDialog(list_, f_.Directory, &f_.Drive, "C:\\", kFilter, "T", 2, nullptr);
  EXPECT_EQ(2, gProgramState.ChooserOkMode);
}

// FileExists returns 1 only for an existing plain file, and 0 for a missing path, null or a
// directory.
TEST(FileExists, OpensAndClosesAtOnce) {
  char dir[MAX_PATH], path[MAX_PATH];
  GetTempPathA(sizeof dir, dir);
  // The process id in the name keeps parallel test runs from sharing a file.
  std::snprintf(path, sizeof path, "%styv_exists_%lu.txt", dir, GetCurrentProcessId());
  // Removes a file left by an earlier run, so the first check sees no file.
  DeleteFileA(path);
  EXPECT_EQ(0, FileExists(path));
  EXPECT_EQ(0, FileExists(nullptr));
  // Share mode 0 and CREATE_ALWAYS give an empty file, closed before the checks.
  const HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, f);
  CloseHandle(f);
  EXPECT_EQ(1, FileExists(path));
  EXPECT_EQ(0, FileExists(dir));   // a directory is no file
  // No handle left behind: the file can be had exclusively and deleted.
  const HANDLE again = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(INVALID_HANDLE_VALUE, again);
  CloseHandle(again);
  // Deleting works only if FileExists closed its handle.
  EXPECT_TRUE(DeleteFileA(path));
}

}  // namespace
