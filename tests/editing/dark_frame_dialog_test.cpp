// The dark-frame dialog from the menu: the templates, each method's
// correction against the image library and repeated, the dark frame from a
// file, the refusals, "&Übernehmen" that writes only a correction and what
// the preview shows, and the background saved.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editing/calibration/calibration_ids.h"
#include "editing/calibration/dark_frame_dialog.h"
#include "imagelib/fft_filters.h"
#include "imagelib/flat_dark.h"
#include "shell/dialogkit/preview_pane.h"
#include "shell/display/display_bitmap.h"
#include "shell/hotkey_titles.h"
#include "shell/menu_ids.h"
#include "tests/editing/contrast_test_kit.h"
#include "tests/shell/testkit/chooser_script.h"
#include "tests/shell/testkit/dialog_driver.h"
#include "tests/shell/testkit/dialog_resource.h"
#include "tests/shell/testkit/live_counts.h"
#include "tests/shell/testkit/message_script.h"

namespace {

// The caption the driver waits for: the dark-frame dialog opened on buffer A.
constexpr char kTitleA[] = "Dunkelstromkorrektur von Puffer A";

class DarkFrameDialogTest : public EditingDialogTest {
 protected:
  // Dark samples are 2500 plus (37x + 101y + 13c) mod 900, so 2500 to 3399. At x 1, y 1, c 0: 138
  // gives 2638.
  static std::string WriteDark(const char* name, int w, int h, int colourType) {
    return WritePictureFile(name, w, h, colourType,
                            [](int x, int y, int c) { return int16_t(2500 + (x * 37 + y * 101 + c * 13) % 900); });
  }
  // The expected result: SubtractDark of the background from the light samples, with buffer 1's
  // header.
  static std::vector<int16_t> Less(const std::vector<int16_t>& light, const std::vector<int16_t>& background) {
    const ImageHeader h = Header(1);
    std::vector<int16_t> out(light.size());
    EXPECT_EQ(IMG_OK, SubtractDark(out.data(), light.data(), background.data(), &h));
    return out;
  }
};

TEST_F(DarkFrameDialogTest, BothTemplatesHoldEveryControlAndFitTheirScreens) {
  // Each template is paired with the screen height it must fit: 600 for the 800 template and 768
  // for the 1024 one.
  for (const auto& size : {std::make_pair("dunkelfeld800", 600), std::make_pair("dunkelfeld1024", 768)}) {
    DialogResourceProbe probe(size.first);
    ASSERT_TRUE(probe.Ok()) << size.first;
    EXPECT_EQ("Untergrundkorrektur eines Puffers", probe.Title());
    const struct {
      int id;
      const char* text;
    } controls[] = {{121, "Dunkelfelddatei"}, {122, "Konstante"},  {123, "FFT-Filter"},
                    {109, "Keines"},          {106, "&Korrigieren"}, {126, "Dunkelfeld &speichern"},
                    {108, "&Übernehmen"},      {107, "&Abbruch"},   {104, "-"}, {105, "+"}};
    for (const auto& c : controls) EXPECT_EQ(c.text, probe.Text(c.id)) << size.first << " " << c.id;
    // Only the 1024 template gives Holen an accelerator.
    EXPECT_EQ(std::string(size.second == 600 ? "Holen" : "&Holen"), probe.Text(110));
    EXPECT_EQ("msctls_trackbar32", probe.ClassOf(114));
    for (int id : {102, 103}) EXPECT_EQ("ScrollBar", probe.ClassOf(id));
    for (int id : {101, 111, 127}) EXPECT_TRUE(probe.Has(id));
    EXPECT_LE(probe.Size().cy, size.second) << size.first;
    // The width limit is four thirds of the height: 800 and 1024.
    EXPECT_LE(probe.Size().cx, size.second * 4 / 3) << size.first;
  }
}

TEST_F(DarkFrameDialogTest, EachMethodSubtractsItsBackgroundAndCorrectingTwiceEqualsOnce) {
  const struct {
    const char* name;
    int method;
    // Builds the background each method must subtract, from the untouched light samples and the
    // path of the dark file.
    std::function<std::vector<int16_t>(const std::vector<int16_t>&, const std::string&)> background;
  } cases[] = {
      {"dark frame", 0, [](const std::vector<int16_t>&, const std::string& dark) { return LoadPictureFile(dark); }},
      {"estimate", 1,
       [](const std::vector<int16_t>& light, const std::string&) {
         const ImageHeader h = Header(1);
         std::vector<int16_t> b(light.size());
         // The estimate uses 1.2, the factor the trackbar shows as 120 for this method.
         EXPECT_EQ(IMG_OK, EstimateBackground(b.data(), light.data(), &h, 1.2, 0, nullptr));
         return b;
       }},
      {"FFT filter", 2,
       [](const std::vector<int16_t>& light, const std::string&) {
         const ImageHeader h = Header(1);
         std::vector<int16_t> b(light.size());
         EXPECT_EQ(IMG_OK, FftFilterImage(b.data(), light.data(), &h, 1.0, nullptr));
         return b;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts again from default settings, with a freshly loaded picture and dark file.
    SetUp();
    LoadSpread(1, 48, 36, 1);
    const std::vector<int16_t> before = Samples(1);
    const std::string dark = WriteDark("dunkel.fts", 48, 36, 1);
    gProgramState.Method = c.method;
    ChooserScript choosers;
    // Only the file method asks for a file, so only it gets a chooser answer.
    if (c.method == 0) choosers.Choose(dark);
    MessageBoxScript boxes;
    DialogDriver driver;
    driver.Then(kTitleA, [&c](HWND dlg) {
      // The three method radio buttons have consecutive ids, so IDC_DARK_FROM_FILE plus Method is
      // the checked one.
      EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dlg, IDC_DARK_FROM_FILE + c.method));
      // The trackbar's starting position per method: 100 for the file, 120 for the estimate, 95
      // for the FFT filter.
      EXPECT_EQ(c.method == 1 ? 120 : c.method == 2 ? 95 : 100, TrackbarPosition(dlg, IDC_DARK_LEVEL));
      // Übernehmen stays grey until a correction exists.
      EXPECT_FALSE(Enabled(dlg, IDC_DARK_TAKE));
      EXPECT_STREQ(kTitleA, HotKeyDialogTitle[kHotKeyDark]);
      EXPECT_EQ(0, gProgramState.SourceBuffer);
      if (c.method == 0) DialogDriver::Click(dlg, IDC_DARK_FETCH);
      DialogDriver::Click(dlg, IDC_DARK_CORRECT);
      EXPECT_TRUE(Enabled(dlg, IDC_DARK_TAKE));
      DialogDriver::Click(dlg, IDC_DARK_CORRECT);
      DialogDriver::Click(dlg, IDC_DARK_TAKE);
    });
    SendCommand(IDM_DARK_FRAME);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(0u, boxes.Count());
    EXPECT_EQ(Less(before, c.background(before, dark)), Samples(1));
    // Slot 5 keeps the picture from before the correction.
    EXPECT_EQ(before, Samples(5)) << "the undo copy";
    if (c.method == 1) {
      EXPECT_DOUBLE_EQ(1.2, gProgramState.EffOfPolynom);
    }
  }
}

TEST_F(DarkFrameDialogTest, ALoadedDarkFrameIsNotWrittenAndThePreviewShowsWhatIs) {
  // A 1200 by 900 picture is larger than the preview, so the preview can be scrolled and zoomed.
  LoadSpread(1, 1200, 900, 0);
  const std::vector<int16_t> before = Samples(1);
  const std::string dark = WriteDark("dunkel.fts", 1200, 900, 0);
  gProgramState.Method = 0;
  ChooserScript choosers;
  choosers.Choose(dark);
  MessageBoxScript boxes;
  DialogDriver driver;
  driver.Then(kTitleA, [&before](HWND dlg) {
    DialogDriver::Click(dlg, IDC_DARK_CORRECT);   // no dark frame yet
    EXPECT_FALSE(Enabled(dlg, IDC_DARK_TAKE));
    DialogDriver::Click(dlg, IDC_DARK_FETCH);
    EXPECT_EQ("dunkel.fts", DialogDriver::ItemText(dlg, IDC_DARK_FILE_NAME));
    EXPECT_TRUE(Enabled(dlg, IDC_DARK_CORRECT));
    EXPECT_TRUE(Enabled(dlg, IDC_DARK_SAVE));
    EXPECT_FALSE(Enabled(dlg, IDC_DARK_TAKE)) << "only a correction is taken over";
    DialogDriver::Click(dlg, IDC_DARK_TAKE);
    // Übernehmen is grey at this point. Clicking it anyway must not close the dialog.
    EXPECT_TRUE(IsWindow(dlg));
    DialogDriver::Click(dlg, IDC_DARK_CORRECT);
    // Scrolled and zoomed, the preview shows the corrected picture.
    StepBar(dlg, IDC_DARK_HSCROLL, SB_PAGERIGHT);
    StepBar(dlg, IDC_DARK_VSCROLL, SB_LINEDOWN, WM_VSCROLL);
    DialogDriver::Click(dlg, IDC_DARK_MINUS);
    StepBar(dlg, IDC_DARK_HSCROLL, SB_PAGERIGHT);
    const PreviewPane* pane = PreviewPaneOf(dlg);
    ImageHeader h = Header(1);
    const std::vector<int16_t> corrected = Less(before, LoadPictureFile(ProgramFile("dunkel.fts")));
    HDC dc = GetDC(dlg);
    // The expected bitmap uses the pane's own reduction, position, view and range. The comparison
    // therefore tests the pixels shown, not where the view ended up.
    HBITMAP expected = CreateZoomBitmap(dc, corrected.data(), &h, &gProgramState, *pane->reduction, pane->posX,
                                        pane->posY, pane->viewW, pane->viewH, pane->rangeX, pane->rangeY);
    ReleaseDC(dlg, dc);
    EXPECT_EQ(Pixels(expected), Pixels(pane->bitmap));
    DeleteObject(expected);
    DialogDriver::Click(dlg, IDC_DARK_CANCEL);
  });
  SendCommand(IDM_DARK_FRAME);
  EXPECT_TRUE(driver.Done());
  ASSERT_EQ(1u, boxes.Count());
  EXPECT_EQ("Es muß noch eine Dunkelstromdatei geladen werden!", boxes.Box(0).text);
  // Cancel leaves buffer 1 as it was.
  EXPECT_EQ(before, Samples(1));
}

// A file that fails to load changes nothing: the dark frame in use and its
// name stay.
TEST_F(DarkFrameDialogTest, AFailedLoadKeepsTheDarkFrameAndItsName) {
  LoadSpread(1, 40, 30, 0);
  const std::vector<int16_t> before = Samples(1);
  const std::string dark = WriteDark("dunkel.fts", 40, 30, 0);
  const std::string broken = ProgramFile("kaputt.fts");
  // The file starts like a FITS header but cannot be loaded.
  FILE* f = std::fopen(broken.c_str(), "wb");
  std::fputs("SIMPLE  = kein FITS", f);
  std::fclose(f);
  gProgramState.Method = 0;
  ChooserScript choosers;
  // The first Holen gets the valid dark frame and the second gets the broken file.
  choosers.Choose(dark).Choose(broken);
  MessageBoxScript boxes;
  DialogDriver driver;
  driver.Then(kTitleA, [](HWND dlg) {
    DialogDriver::Click(dlg, IDC_DARK_FETCH);
    DialogDriver::Click(dlg, IDC_DARK_FETCH);
    EXPECT_EQ("dunkel.fts", DialogDriver::ItemText(dlg, IDC_DARK_FILE_NAME));
    EXPECT_TRUE(Enabled(dlg, IDC_DARK_CORRECT)) << "the dark frame before is still there";
    DialogDriver::Click(dlg, IDC_DARK_CORRECT);
    DialogDriver::Click(dlg, IDC_DARK_TAKE);
  });
  SendCommand(IDM_DARK_FRAME);
  EXPECT_TRUE(driver.Done());
  ASSERT_GE(boxes.Count(), 1u);
  // The last box reports the failed load.
  EXPECT_EQ("Laden des Dunkelstroms nicht möglich !", boxes.Box(boxes.Count() - 1).text);
  // The correction still uses the dark frame from the first load.
  EXPECT_EQ(Less(before, LoadPictureFile(dark)), Samples(1));
}

// Without a dark frame loaded, the file method has nothing to save: after a
// failed load "Dunkelfeld &speichern" stays grey, and pressed anyway it
// says so instead of writing the untouched work block as a dark frame.
TEST_F(DarkFrameDialogTest, AfterAFailedLoadNothingIsSavedAsADarkFrame) {
  LoadSpread(1, 40, 30, 0);
  const std::string broken = ProgramFile("kaputt.fts");
  FILE* f = std::fopen(broken.c_str(), "wb");
  std::fputs("SIMPLE  = kein FITS", f);
  std::fclose(f);
  const std::string saved = ProgramFile("Dunkel.FTS");
  DeleteFileA(saved.c_str());
  // The dialog opens on the estimate method, and the script switches it to the file method.
  gProgramState.Method = 1;
  ChooserScript choosers;
  choosers.Choose(broken);
  MessageBoxScript boxes;
  DialogDriver driver;
  driver.Then(kTitleA, [](HWND dlg) {
    DialogDriver::Click(dlg, IDC_DARK_FROM_FILE);
    DialogDriver::Click(dlg, IDC_DARK_FETCH);
    EXPECT_FALSE(Enabled(dlg, IDC_DARK_SAVE));
    EXPECT_FALSE(Enabled(dlg, IDC_DARK_CORRECT));
    // The save button is clicked although it is grey. The dialog must answer with a message, not
    // write a file.
    DialogDriver::Click(dlg, IDC_DARK_SAVE);
    DialogDriver::Click(dlg, IDC_DARK_CANCEL);
  });
  SendCommand(IDM_DARK_FRAME);
  EXPECT_TRUE(driver.Done());
  // Only the load chooser was asked, so no save chooser was opened.
  EXPECT_EQ(1u, choosers.Count()) << "no save chooser";
  ASSERT_GE(boxes.Count(), 2u);
  EXPECT_EQ("Laden des Dunkelstroms nicht möglich !", boxes.Box(boxes.Count() - 2).text);
  EXPECT_EQ("Es muß noch eine Dunkelstromdatei geladen werden!", boxes.Box(boxes.Count() - 1).text);
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(saved.c_str())) << "a dark frame was written";
}

TEST_F(DarkFrameDialogTest, ADarkFrameOfAnotherKindIsRefused) {
  LoadSpread(1, 40, 30, 0);
  // A colour dark frame for a grey picture is the mismatch the dialog must refuse.
  const std::string dark = WriteDark("bunt.fts", 40, 30, 1);
  gProgramState.Method = 0;
  ChooserScript choosers;
  // The second Holen is cancelled, so the name must stay "Keiner".
  choosers.Choose(dark).Cancel();
  MessageBoxScript boxes;
  DialogDriver driver;
  driver.Then(kTitleA, [](HWND dlg) {
    DialogDriver::Click(dlg, IDC_DARK_FETCH);
    EXPECT_FALSE(Enabled(dlg, IDC_DARK_CORRECT));
    EXPECT_FALSE(Enabled(dlg, IDC_DARK_SAVE));
    DialogDriver::Click(dlg, IDC_DARK_FROM_FILE);
    EXPECT_FALSE(Enabled(dlg, IDC_DARK_CORRECT)) << "no dark frame counts as loaded";
    DialogDriver::Click(dlg, IDC_DARK_FETCH);
    EXPECT_EQ("Keiner", DialogDriver::ItemText(dlg, IDC_DARK_FILE_NAME));
    DialogDriver::Click(dlg, IDC_DARK_CANCEL);
  });
  SendCommand(IDM_DARK_FRAME);
  EXPECT_TRUE(driver.Done());
  ASSERT_EQ(1u, boxes.Count());
  EXPECT_EQ("Dunkelstrom paßt nicht zum Bild !", boxes.Box(0).text);
}

TEST_F(DarkFrameDialogTest, SavingWithTheFftFilterSavesTheMaskedBackgroundAtTheSlidersFactor) {
  LoadSpread(1, 64, 48, 0);
  const std::vector<int16_t> before = Samples(1);
  const std::string saved = ProgramFile("Dunkel.FTS");
  DeleteFileA(saved.c_str());
  gProgramState.Method = 2;
  const long blocks = LiveMemBlocks();
  ChooserScript choosers;
  choosers.Choose(saved);
  DialogDriver driver;
  driver.Then(kTitleA, [](HWND dlg) {
    // Trackbar position 90 stands for the factor 0.9.
    MoveTrackbar(dlg, IDC_DARK_LEVEL, 90);
    EXPECT_DOUBLE_EQ(0.9, gProgramState.EffOfPolynom);
    DialogDriver::Click(dlg, IDC_DARK_SAVE);
    // Saving shows the background, so there is no correction to take over.
    EXPECT_FALSE(Enabled(dlg, IDC_DARK_TAKE)) << "the background is shown, not a correction";
    DialogDriver::Click(dlg, IDC_DARK_CANCEL);
  });
  SendCommand(IDM_DARK_FRAME);
  EXPECT_TRUE(driver.Done());
  ASSERT_EQ(1u, choosers.Count());
  EXPECT_EQ("Dunkelstrom als Datei speichern ...", choosers.Chooser(0).title);
  const ImageHeader h = Header(1);
  std::vector<int16_t> background(before.size());
  // The expected file is built in one buffer: the FFT result at 0.9 first, then EstimateBackground
  // with 0.9 and 1 on the same output.
  FftFilterImage(background.data(), before.data(), &h, 0.9, nullptr);
  EstimateBackground(background.data(), before.data(), &h, 0.9, 1, nullptr);
  EXPECT_EQ(background, LoadPictureFile(saved));
  EXPECT_EQ(before, Samples(1));
  // Saving and cancelling leave no memory blocks alive.
  EXPECT_EQ(blocks, LiveMemBlocks());
  // Cancel puts the factor back to 1.0.
  EXPECT_DOUBLE_EQ(1.0, gProgramState.EffOfPolynom) << "cancelled";
}

TEST_F(DarkFrameDialogTest, TheHistogramEndsAtFourTimesItsPeak) {
  // The top is four times the peak, at least 400 and at most 32767. 50 gives 200, raised to 400.
  // 1000 gives 4000. 10000 gives 40000, capped to 32767.
  EXPECT_EQ(400, DarkHistogramTop(50));
  EXPECT_EQ(400, DarkHistogramTop(0));
  EXPECT_EQ(4000, DarkHistogramTop(1000));
  EXPECT_EQ(32767, DarkHistogramTop(10000));
}

}  // namespace
