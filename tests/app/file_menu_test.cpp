// "Bild &laden ..." and "Bild &speichern ..." through the frame window, with
// the choosers answered by a script: what each command asks, what lands in
// the buffer, and what the buffer's title shows afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/buffer_window.h"
#include "imageio/picture_files.h"
#include "shell/buffers/buffer_slots.h"
#include "shell/menu_ids.h"
#include "shell/settings.h"
#include "tests/app/app_fixture.h"
#include "tests/shell/testkit/chooser_script.h"
#include "tests/shell/testkit/message_script.h"

namespace {

class FileMenuTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(LoadSettings(&gProgramState, 0, "tyvorn.ini"));   // none there: the defaults
    std::snprintf(gProgramState.CurrentPath, kPathSize, "%s\\", gProgramState.ProgramDirectory);
    dir_ = gProgramState.CurrentPath;
  }
  std::string At(const char* name) const { return dir_ + name; }
  // A grey picture of w x h with a ramp, written through the save dispatcher.
  void WritePicture(const char* name, const char* extension, int w, int h) const {
    ImageHeader header;
    InitImageHeader(&header);
    header.width = w;
    header.height = h;
    std::vector<int16_t> samples(size_t(w) * h);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t((i * 131) & 32767);
    ASSERT_EQ(1, SaveImageFile(At(name).c_str(), extension, 1, samples.data(), &header));
  }
  static ImageMetadata Metadata(int buffer) {
    ImageMetadata m;
    GetSlotMetadata(&m, buffer, &gProgramState);
    return m;
  }

  std::string dir_;
};

const std::vector<std::string> kOpenFilter = {
    "Bildformate", "*.BMP;*.FTS;*.FIT;*.TIF;*.GIF;*.PCX;*.JPG;*.PPM;*.PNG;*.AVI", "FITS-Bilder", "*.FTS;*.FIT",
    "Windows-Bitmaps", "*.BMP", "AVI-Videos", "*.AVI", "GIF-Format", "*.GIF", "JPEG-Format", "*.JPG",
    "Paintbrush-Format", "*.PCX", "TIFF-Format", "*.TIF", "Portable Pixelmap", "*.PPM", "PortableNetworkGraphics",
    "*.PNG", "Alle Dateien", "*.*"};
const std::vector<std::string> kSaveFilter = {
    "Bildformate", "*.BMP;*.FTS;*.FIT;*.TIF;*.GIF;*.PCX;*.JPG;*.PPM;*.PNG", "FITS-Bilder", "*.FTS;*.FIT",
    "Windows-Bitmaps", "*.BMP", "GIF-Format", "*.GIF", "JPEG-Format", "*.JPG", "Paintbrush-Format", "*.PCX",
    "TIFF-Format", "*.TIF", "Portable Pixelmap", "*.PPM", "PortableNetworkGraphics", "*.PNG", "Alle Dateien", "*.*"};

TEST_F(FileMenuTest, LoadPutsThePictureIntoTheActiveBuffer) {
  WritePicture("mond.png", "PNG", 40, 30);
  // Buffer numbers 1 to 4 stand for the letters A to D, so making buffer 2 active is what puts
  // "Puffer B" into the chooser's title below.
  gProgramState.ActiveBuffer = 2;
  MessageBoxScript boxes;
  ChooserScript choosers;
  // The queued answer is returned by the next chooser that opens; the script also records what
  // that chooser was asked to show.
  choosers.Choose(At("mond.png"));
  SendCommand(IDM_LOAD);
  ASSERT_EQ(1u, choosers.Count());
  const RecordedChooser c = choosers.Chooser(0);
  EXPECT_EQ(ChooserKind::PictureOpen, c.kind);
  EXPECT_EQ("Bild in Puffer B laden ...", c.title);
  EXPECT_EQ(kOpenFilter, c.filter);
  EXPECT_EQ(dir_, c.initialDirectory);
  // A load chooser proposes no name, unlike the save chooser, which proposes the last saved name.
  EXPECT_EQ("", c.proposal);
  EXPECT_EQ(Frame(), c.owner);
  EXPECT_EQ(0u, boxes.Count());
  ASSERT_TRUE(IsSlotLoaded(2, &gProgramState));
  ImageHeader h;
  GetSlotHeader(&h, 2, &gProgramState);
  EXPECT_EQ(40, h.width);
  EXPECT_EQ(30, h.height);
  // Loading also makes the loaded buffer the target buffer.
  EXPECT_EQ(2, gProgramState.TargetBuffer);
  // fileName holds the bare name, while path, checked in the save tests, holds the full path.
  EXPECT_STREQ("mond.png", Metadata(2).fileName);
  EXPECT_NE(std::string::npos, Title(BufferWindow(2)).find("mond.png")) << Title(BufferWindow(2));
}

TEST_F(FileMenuTest, LoadIntoALoadedBufferAsksFirst) {
  WritePicture("neu.png", "PNG", 8, 8);
  const struct {
    int answer;
    bool chooserOpens;
  } kRows[] = {{IDNO, false}, {IDYES, true}};
  for (const auto& r : kRows) {
    // Each row reloads buffer 1 with a 64-wide picture, so both rows start from a loaded buffer
    // and the width check below can tell whether the old picture survived.
    LoadPicture(1, "alt.fts", 64, 48);
    MessageBoxScript boxes;
    boxes.Answer(r.answer);
    ChooserScript choosers;
    // A chooser opens only after a yes; it is scripted to be cancelled, so neither row loads
    // neu.png.
    if (r.chooserOpens) choosers.Cancel();
    SendCommand(IDM_LOAD);
    ASSERT_GE(boxes.Count(), 1u);
    EXPECT_EQ("Soll der Puffer überladen werden ?", boxes.Box(0).text);
    EXPECT_EQ(r.chooserOpens ? 1u : 0u, choosers.Count());
    // Declined or cancelled: the old picture stays.
    ImageHeader h;
    GetSlotHeader(&h, 1, &gProgramState);
    EXPECT_EQ(64, h.width);
    // Buffer 5 holds the undo copy; a yes takes it before the chooser opens, even though the
    // chooser is then cancelled. Clearing it lets the next row start without a copy.
    EXPECT_EQ(r.answer == IDYES, IsSlotLoaded(5, &gProgramState) != 0);   // the undo copy was taken
    ClearSlot(5, &gProgramState);
  }
}

TEST_F(FileMenuTest, UnreadablePictureSaysSoAndLeavesTheBuffer) {
  const std::string path = At("kaputt.png");
  // The file gets a .png name but holds plain text, so reading it must fail.
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs("kein PNG", f);
  std::fclose(f);
  MessageBoxScript boxes;
  ChooserScript choosers;
  choosers.Choose(path);
  SendCommand(IDM_LOAD);
  ASSERT_GE(boxes.Count(), 1u);
  // The last box is the one checked for the load error.
  const RecordedBox last = boxes.Box(boxes.Count() - 1);
  EXPECT_EQ("Bild " + path + " nicht ladbar !", last.text);
  EXPECT_EQ("Fehlermeldung", last.title);
  EXPECT_EQ(UINT(MB_ICONSTOP), last.Icon());
  // A failed load leaves buffer 1, the active buffer here, empty.
  EXPECT_FALSE(IsSlotLoaded(1, &gProgramState));
}

TEST_F(FileMenuTest, SavingAnEmptyBufferIsRefused) {
  MessageBoxScript boxes;
  ChooserScript choosers;
  // No picture in the active buffer, so the command stops before any chooser opens.
  SendCommand(IDM_SAVE);
  EXPECT_EQ(0u, choosers.Count());
  ASSERT_EQ(1u, boxes.Count());
  EXPECT_EQ("Nanu Nanu ! Speichern eines leeren Puffers ?", boxes.Box(0).text);
  EXPECT_EQ("Programmhinweis", boxes.Box(0).title);
  EXPECT_EQ(UINT(MB_ICONEXCLAMATION), boxes.Box(0).Icon());
}

TEST_F(FileMenuTest, SaveWritesTheFileAndTheTitleShowsIt) {
  LoadPicture(1, "C:\\alt\\mond.fts", 32, 24, 0);
  MessageBoxScript boxes;
  ChooserScript choosers;
  // In kSaveFilter the pairs count from 1: Bildformate 1, FITS 2, BMP 3, GIF 4, JPG 5, PCX 6, TIFF
  // 7, PPM 8, PNG 9, Alle Dateien 10. The name is typed without extension, so ".TIF" is added to
  // it.
  choosers.Choose(At("mond"), 7);   // "TIFF-Format"
  SendCommand(IDM_SAVE);
  ASSERT_EQ(1u, choosers.Count());
  EXPECT_EQ("Bild aus Puffer A speichern ...", choosers.Chooser(0).title);
  EXPECT_EQ(kSaveFilter, choosers.Chooser(0).filter);
  EXPECT_EQ(0u, boxes.Count());
  const std::string written = At("mond.TIF");
  // After a successful save, the buffer's path names the new file.
  EXPECT_EQ(written, Metadata(1).path);
  EXPECT_NE(std::string::npos, Title(BufferWindow(1)).find(written)) << Title(BufferWindow(1));
  int16_t* samples = nullptr;
  ImageHeader h;
  ImageMetadata m;
  // Reading the file back shows it is a readable TIFF; FreeMem releases the samples that
  // LoadImageFile returned.
  ASSERT_EQ(1, LoadImageFile(written.c_str(), "TIF", 1, &samples, &h, &m));
  EXPECT_EQ(32, h.width);
  FreeMem(&samples);
  // The proposal of the next save is the last name.
  choosers.Cancel();
  SendCommand(IDM_SAVE);
  EXPECT_EQ(At("mond"), choosers.Chooser(1).proposal);
}

TEST_F(FileMenuTest, SaveUnderAllFilesWithoutExtensionNamesNoFormat) {
  LoadPicture(1, "mond.fts", 16, 16, 0);
  MessageBoxScript boxes;
  ChooserScript choosers;
  // Filter 10 adds no extension, so no writer can be chosen and the box names the bare path.
  choosers.Choose(At("mond"), 10);   // "Alle Dateien"
  SendCommand(IDM_SAVE);
  ASSERT_EQ(1u, boxes.Count());
  EXPECT_EQ(At("mond") + "\nhat ein unbekanntes Format !", boxes.Box(0).text);
  // No file may exist under the bare name.
  EXPECT_EQ(0, GetFileAttributesA(At("mond").c_str()) != INVALID_FILE_ATTRIBUTES);
  // Nothing was written: the buffer keeps its name.
  EXPECT_STREQ("mond.fts", Metadata(1).path);
}

// A save that fails in any format says so in one box and leaves the
// buffer's name and title as they were: into a folder that does not exist,
// and over a file that cannot be replaced (a folder of that name).
TEST_F(FileMenuTest, AFailedSaveShowsOneBoxAndKeepsTheTitle) {
  // One row per format the save dispatcher knows; filter is the pair's index in kSaveFilter, so
  // PPM (8) and the two catch-all pairs have no row.
  const struct {
    const char* extension;
    unsigned filter;   // the pair of the save filter, from 1
    const char* line;
  } kFormats[] = {
      {"FIT", 2, "\n im FITS-Format nicht zu speichern !"},
      {"BMP", 3, "\n als Windows-Bitmap nicht zu speichern !"},
      {"GIF", 4, "\n im GIF-Format nicht zu speichern !"},
      {"JPG", 5, "\n im JPEG-Format nicht zu speichern !"},
      {"PCX", 6, "\n im Paintbrush-Format nicht zu speichern !"},
      {"TIF", 7, "\n im TIFF-Format nicht zu speichern !"},
      {"PNG", 9, "\n im PNG-Format nicht zu speichern !"},
  };
  for (const auto& f : kFormats) {
    // The first target fails because the folder "fehlt" does not exist; for the second, a folder
    // carrying the full file name blocks the file from being created.
    for (const std::string& target : {At("fehlt\\gespeichert"), At("belegt")}) {
      SCOPED_TRACE(target + "." + f.extension);
      if (target == At("belegt")) CreateDirectoryA((target + "." + f.extension).c_str(), nullptr);
      // Buffer 4 gets a colour picture and becomes active, so the box and the title both concern
      // buffer D.
      LoadPicture(4, "C:\\alt\\mond.fts", 32, 24, 1);
      gProgramState.ActiveBuffer = 4;
      // The title is refreshed before it is recorded, so the comparison after the failed save
      // checks the loaded picture's title.
      RefreshBufferWindow(4);
      const std::string title = Title(BufferWindow(4));
      MessageBoxScript boxes;
      ChooserScript choosers;
      choosers.Choose(target, f.filter);
      SendCommand(IDM_SAVE);
      ASSERT_EQ(1u, choosers.Count());
      // The chooser adds the filter's extension to the typed target, and the box names that full
      // file name.
      const std::string written = target + "." + f.extension;
      ASSERT_EQ(1u, boxes.Count()) << (boxes.Count() ? boxes.Box(0).text : "");
      EXPECT_EQ("Bild " + written + f.line, boxes.Box(0).text);
      EXPECT_EQ("Fehlermeldung", boxes.Box(0).title);
      EXPECT_EQ(title, Title(BufferWindow(4)));
      EXPECT_STREQ("C:\\alt\\mond.fts", Metadata(4).path);
    }
  }
}

}  // namespace
