// The file menu end to end through the real choosers: a PNG, a FITS picture
// and a frame of an AVI loaded into buffers A, B and C and seen on screen,
// then buffer A saved as TIFF and read back.
#include <windows.h>
#include <commdlg.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/buffer_window.h"
#include "avi_fixture.h"
#include "imageio/fits_picture.h"
#include "imageio/picture_files.h"
#include "shell/buffers/buffer_slots.h"
#include "shell/choosers/chooser_ids.h"
#include "shell/menu_ids.h"
#include "shell/settings.h"
#include "tests/app/app_fixture.h"
#include "tests/shell/testkit/chooser_hands.h"
#include "tests/shell/testkit/dialog_driver.h"
#include "tests/shell/testkit/message_script.h"

namespace {

using avifixture::Narrow;

using chooserhands::Explorer;
using chooserhands::HookDialog;
using chooserhands::PickFilter;
using chooserhands::Press;
using chooserhands::SelectFile;
using chooserhands::TypeName;

void Pattern(int frame, int x, int y, BYTE* bgr) {
  bgr[0] = BYTE(40 * frame + x);
  bgr[1] = BYTE(4 * y);
  bgr[2] = 200;
}

// The colour at the middle of a buffer window's picture area.
COLORREF MiddlePixel(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  const HDC dc = GetDC(window);
  const COLORREF c = GetPixel(dc, client.right / 2, (client.bottom - 20) / 2);
  ReleaseDC(window, dc);
  return c;
}

class FileMenuOnScreen : public ShownAppTest {
 protected:
  void SetUp() override {
    GetCurrentDirectoryA(sizeof startDirectory_, startDirectory_);
    ShownAppTest::SetUp();
    ASSERT_TRUE(LoadSettings(&gProgramState, 0, "tyvorn.ini"));   // none there: the defaults
    gProgramState.Tiff.TiffSaveBits = 16;                          // the samples themselves
    dir_ = Narrow(folder_.path());
    std::snprintf(gProgramState.CurrentPath, kPathSize, "%s", dir_.c_str());
  }
  void TearDown() override {
    SetCurrentDirectoryA(startDirectory_);
    ShownAppTest::TearDown();
  }
  void Write(const char* name, const char* extension, int w, int h, int colourType, int16_t value) const {
    ImageHeader header;
    InitImageHeader(&header);
    header.width = w;
    header.height = h;
    header.colourType = colourType;
    std::vector<int16_t> samples(size_t(w) * h * (colourType ? 3 : 1));
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(colourType && i % 3 != 2 ? 0 : value + i % 7);
    ASSERT_EQ(1, SaveImageFile((dir_ + name).c_str(), extension, 1, samples.data(), &header)) << name;
  }
  // Loads through "Bild &laden ..." into the buffer of menu item `buffer`,
  // running `choose` in the chooser.
  // `choose` selects in the chooser; then `chosen` (when given) is tried
  // until it says it is done, and OK is pressed.
  void LoadInto(UINT buffer, const std::function<void(HWND)>& choose,
                const std::function<bool(HWND)>& chosen = nullptr) {
    SendCommand(buffer);
    DialogDriver driver;
    driver.Then(nullptr, choose).Until(nullptr, [&](HWND dlg) {
      if (chosen && !chosen(dlg)) return false;
      Press(dlg, IDOK);
      return true;
    });
    SendCommand(IDM_LOAD);
  }
  // Saves buffer A under filter `filter` with a name the chooser refuses and,
  // once its box is gone, a shorter one typed in the same chooser. The boxes
  // shown while the chooser stood open.
  size_t SaveRefusedThenShorter(int filter, const std::string& tooLong, const std::string& shorter,
                                const MessageBoxScript& boxes) {
    size_t boxesWhileOpen = 0;
    SendCommand(IDM_BUFFER_A);
    DialogDriver driver;
    driver
        .Then(nullptr,
              [&](HWND dlg) {
                PickFilter(dlg, filter);
                TypeName(dlg, tooLong);
                Press(dlg, IDOK);
              })
        .Then(nullptr, [&](HWND dlg) {
          boxesWhileOpen = boxes.Count();
          DialogDriver::HoldForAShot();
          TypeName(dlg, shorter);
          Press(dlg, IDOK);
        });
    SendCommand(IDM_SAVE);
    EXPECT_TRUE(driver.Done()) << "the chooser closed on the long name";
    return boxesWhileOpen;
  }

  const avifixture::ScratchFolder folder_;
  const avifixture::ScratchFolder elsewhere_;   // left once TearDown has left it
  std::string dir_;
  char startDirectory_[MAX_PATH] = "";
};

// A full path typed while the chooser shows another folder: the program
// works in the picture's folder afterwards, as after a click in the list, so
// the title names the picture's own folder and the next chooser opens there.
TEST_F(FileMenuOnScreen, ATypedPathLeavesTheProgramInThePicturesFolder) {
  const std::string folder = Narrow(elsewhere_.path());
  for (const char* name : {"jup0000.bmp", "jup0001.bmp"}) {
    ImageHeader header;
    InitImageHeader(&header);
    header.width = 40;
    header.height = 30;
    const std::vector<int16_t> samples(40 * 30, 9000);
    ASSERT_EQ(1, SaveImageFile((folder + name).c_str(), "BMP", 1, samples.data(), &header)) << name;
  }
  MessageBoxScript boxes;
  LoadInto(IDM_BUFFER_A, [&](HWND dlg) { TypeName(dlg, folder + "jup0000.bmp"); });
  EXPECT_EQ(0u, boxes.Count());
  ASSERT_TRUE(IsSlotLoaded(1, &gProgramState));
  EXPECT_EQ("Puffer A mit " + folder + "jup0000.bmp", Title(BufferWindow(1)));
  char current[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof current, current);
  EXPECT_EQ(folder, std::string(current) + "\\");
  EXPECT_EQ(folder, gProgramState.CurrentPath);

  // The next chooser shows that folder.
  char shown[MAX_PATH] = "";
  SendCommand(IDM_BUFFER_B);
  DialogDriver driver;
  driver.Then(nullptr, [&](HWND dlg) {
    SendMessageA(Explorer(dlg), CDM_GETFOLDERPATH, sizeof shown, LPARAM(shown));
    DialogDriver::HoldForAShot();
    Press(dlg, IDCANCEL);
  });
  SendCommand(IDM_LOAD);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(folder, std::string(shown) + "\\");
}

TEST_F(FileMenuOnScreen, LoadThreeFormatsAndSaveAsTiff) {
  Write("mond.png", "PNG", 64, 48, 1, 20000);     // red
  Write("saturn.fts", "FTS", 50, 40, 0, 16000);   // mid grey
  ASSERT_TRUE(avifixture::WriteAvi(folder_ / L"jupiter.avi", 96, 72, 6, Pattern));
  MessageBoxScript boxes;

  LoadInto(IDM_BUFFER_A, [](HWND dlg) { SelectFile(dlg, "mond.png"); });
  LoadInto(IDM_BUFFER_B, [](HWND dlg) { SelectFile(dlg, "saturn.fts"); });
  // The video's frames can be chosen once the chooser has counted them.
  LoadInto(IDM_BUFFER_C, [](HWND dlg) { SelectFile(dlg, "jupiter.avi"); },
           [](HWND dlg) {
             const HWND hook = HookDialog(dlg);
             if (DialogDriver::ItemText(hook, IDC_PICTURE_FRAME_NUMBER).empty()) return false;
             for (int i = 0; i < 3; ++i)
               SendMessageA(hook, WM_HSCROLL, SB_LINERIGHT, LPARAM(GetDlgItem(hook, IDC_PICTURE_FRAME_BAR)));
             return true;
           });
  EXPECT_EQ(0u, boxes.Count());

  const struct {
    int buffer, width, height;
    const char* name;
  } kLoaded[] = {{1, 64, 48, "mond.png"}, {2, 50, 40, "saturn.fts"}, {3, 96, 72, "jupiter.avi"}};
  for (const auto& l : kLoaded) {
    ASSERT_TRUE(IsSlotLoaded(l.buffer, &gProgramState)) << l.name;
    ImageHeader h;
    GetSlotHeader(&h, l.buffer, &gProgramState);
    EXPECT_EQ(l.width, h.width) << l.name;
    EXPECT_EQ(l.height, h.height) << l.name;
    EXPECT_NE(std::string::npos, Title(BufferWindow(l.buffer)).find(l.name)) << Title(BufferWindow(l.buffer));
  }
  // Frame 3 of the video, its top row from the file's last.
  BYTE bgr[3];
  Pattern(3, 5, 71, bgr);
  EXPECT_EQ(bgr[0] * 128, GetSlotPixels(3, &gProgramState)[5 * 3]);
  EXPECT_EQ(3, gProgramState.AviFrameIndex);

  // On screen: red, grey and the video's pink-blue in the middle of each window.
  Settle();
  const COLORREF a = MiddlePixel(BufferWindow(1)), b = MiddlePixel(BufferWindow(2)), c = MiddlePixel(BufferWindow(3));
  EXPECT_GT(GetRValue(a), 100);
  EXPECT_LT(GetGValue(a), 30);
  EXPECT_GT(GetRValue(b), 60);
  EXPECT_EQ(GetRValue(b), GetGValue(b));
  EXPECT_GT(GetRValue(c), 150);
  EXPECT_GT(GetBValue(c), 60);

  // Buffer A as TIFF: typed without extension under "TIFF-Format".
  SendCommand(IDM_BUFFER_A);
  DialogDriver driver;
  driver.Then(nullptr, [&](HWND dlg) {
    TypeName(dlg, dir_ + "kopie");
    PickFilter(dlg, 7);
    Press(dlg, IDOK);
  });
  SendCommand(IDM_SAVE);
  EXPECT_EQ(0u, boxes.Count());
  const std::string saved = dir_ + "kopie.TIF";
  ImageMetadata m;
  GetSlotMetadata(&m, 1, &gProgramState);
  EXPECT_EQ(saved, m.path);
  int16_t* back = nullptr;
  ImageHeader h;
  ASSERT_EQ(1, LoadImageFile(saved.c_str(), "TIF", 1, &back, &h, &m));
  ASSERT_EQ(64, h.width);
  ASSERT_EQ(48, h.height);
  ASSERT_EQ(kColourRgb, h.colourType);
  const int16_t* original = GetSlotPixels(1, &gProgramState);
  int differ = 0;
  for (int i = 0; i < 64 * 48 * 3; ++i) differ += back[i] != original[i];
  EXPECT_EQ(0, differ);
  FreeMem(&back);
}

// "Bild speichern" writes no FITS file that "Bild laden" would refuse: a
// name past 128 characters gets the loader's message, nothing is written
// and the buffer keeps its picture and title; 128 characters are saved
// and load again through the chooser.
TEST_F(FileMenuOnScreen, AFitsNameTheLoaderRefusesIsNotSaved) {
  ASSERT_LT(dir_.size() + 10, kFitsNameLimit);
  for (size_t length : {size_t(129), size_t(254), size_t(128)}) {
    SCOPED_TRACE(length);
    const std::string name = dir_ + std::string(length - dir_.size() - 4, 'n') + ".fts";
    ASSERT_EQ(length, name.size());
    const bool refused = length > kFitsNameLimit;
    LoadPicture(1, "C:\\alt\\mond.fts", 32, 24, 0);
    RefreshBufferWindow(1);
    const std::string title = Title(BufferWindow(1));
    MessageBoxScript boxes;
    SendCommand(IDM_BUFFER_A);
    {
      DialogDriver driver;
      driver.Then(nullptr, [&](HWND dlg) {
        TypeName(dlg, name);
        Press(dlg, IDOK);
      });
      SendCommand(IDM_SAVE);
      EXPECT_TRUE(driver.Done());
    }
    const bool written = GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (refused) {
      ASSERT_EQ(1u, boxes.Count());
      EXPECT_EQ("Filename " + name + "\nist für die FITS-Bibliothek zu lang !Maximal 128 Zeichen sind möglich.",
                boxes.Box(0).text);
      EXPECT_EQ("Fehlermeldung", boxes.Box(0).title);
      EXPECT_FALSE(written);
      EXPECT_EQ(title, Title(BufferWindow(1)));
      EXPECT_TRUE(IsSlotLoaded(1, &gProgramState));
      continue;
    }
    EXPECT_EQ(0u, boxes.Count());
    ASSERT_TRUE(written);
    LoadInto(IDM_BUFFER_B, [&](HWND dlg) { TypeName(dlg, name); });
    EXPECT_EQ(0u, boxes.Count()) << (boxes.Count() ? boxes.Box(0).text : "");
    ASSERT_TRUE(IsSlotLoaded(2, &gProgramState));
    // A grey FITS brings its samples back, 0 as 1.
    const int16_t* original = GetSlotPixels(1, &gProgramState);
    const int16_t* back = GetSlotPixels(2, &gProgramState);
    int differ = 0;
    for (int i = 0; i < 32 * 24; ++i) differ += back[i] != (original[i] < 1 ? 1 : original[i]);
    EXPECT_EQ(0, differ);
  }
}

// A name typed without extension is counted with the one the chosen filter
// adds while the chooser is still open: 251 characters and ".BMP" are
// refused there, and the user shortens the name in the same chooser.
TEST_F(FileMenuOnScreen, ALongNameWithoutExtensionIsRefusedWhileTheChooserIsOpen) {
  LoadPicture(1, "C:\\alt\\mond.fts", 32, 24, 1);
  const std::string tooLong = dir_ + std::string(251 - dir_.size(), 'n');
  const std::string fits = dir_ + std::string(250 - dir_.size(), 'n');
  MessageBoxScript boxes;
  const size_t boxesWhileOpen = SaveRefusedThenShorter(3, tooLong, fits, boxes);   // "Windows-Bitmaps"
  ASSERT_EQ(1u, boxesWhileOpen);
  ASSERT_EQ(1u, boxes.Count());
  EXPECT_EQ("Dateiname zu lang !", boxes.Box(0).text);
  const std::string saved = fits + ".BMP";
  ASSERT_EQ(254u, saved.size());
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(saved.c_str()));
  ImageMetadata m;
  GetSlotMetadata(&m, 1, &gProgramState);
  EXPECT_EQ(saved, m.path);
}

// A FITS name typed without extension is counted with the ".FIT" the
// chooser appends under "FITS-Bilder", and for a colour picture split into
// three files with its longest file's "_green", while the chooser is open:
// one character past the loader's 128 is refused there with the loader's
// message, and the user saves under a name one shorter in the same chooser.
TEST_F(FileMenuOnScreen, AFitsNameWithoutExtensionIsMeasuredWhileTheChooserIsOpen) {
  const struct {
    const char* picture;
    int colourType;
    int32_t colourOrder;
    const char* longest;   // what the longest file adds to the typed name
    std::vector<const char*> written;
  } kRows[] = {{"grey", 0, kFitsRgb, ".FIT", {".FIT"}},
               {"colour in three files", 1, kFitsSplit, "_green.FIT", {"_blue.FIT", "_green.FIT", "_red.FIT"}}};
  for (const auto& r : kRows) {
    SCOPED_TRACE(r.picture);
    gProgramState.FITSColorOrg = r.colourOrder;
    LoadPicture(1, "C:\\alt\\mond.fts", 32, 24, r.colourType);
    const size_t stem = kFitsNameLimit + 1 - std::strlen(r.longest);
    const std::string tooLong = dir_ + std::string(stem - dir_.size(), r.colourType ? 'c' : 'g');
    const std::string fits = tooLong.substr(0, tooLong.size() - 1);
    MessageBoxScript boxes;
    const size_t boxesWhileOpen = SaveRefusedThenShorter(2, tooLong, fits, boxes);   // "FITS-Bilder"
    EXPECT_EQ(1u, boxesWhileOpen);
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ("Filename " + tooLong + r.longest +
                  "\nist für die FITS-Bibliothek zu lang !Maximal 128 Zeichen sind möglich.",
              boxes.Box(0).text);
    for (const char* file : r.written) {
      EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((fits + file).c_str())) << file;
      DeleteFileA((fits + file).c_str());
    }
    ImageMetadata m;
    GetSlotMetadata(&m, 1, &gProgramState);
    EXPECT_EQ(fits + ".FIT", m.path);
  }
}

}  // namespace
