// The scaling, flip, shift-difference and cut-out dialogs opened from the
// menu and driven as a user drives them, each checked against its operator
// on the buffers and files it writes.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "editing/geometry/geometry_ids.h"
#include "imageio/picture_files.h"
#include "imagelib/centroid.h"
#include "imagelib/gradients.h"
#include "imagelib/primitives.h"
#include "imagelib/resample.h"
#include "shell/buffers/buffer_slots.h"
#include "shell/dialogkit/preview_pane.h"
#include "shell/menu_ids.h"
#include "shell/settings.h"
#include "tests/editing/edit_dialog_fixture.h"
#include "tests/shell/testkit/chooser_script.h"
#include "tests/shell/testkit/dialog_driver.h"
#include "tests/shell/testkit/dialog_resource.h"
#include "tests/shell/testkit/live_counts.h"
#include "tests/shell/testkit/message_script.h"

namespace {

// Degrees-to-radians factor (pi / 180), so 0.5 * kDegree below is the half-degree angle that one
// click of the clockwise button sets.
constexpr double kDegree = 0.017453292519943295;

// Deterministic, position-dependent test pattern that stays below 30000 and so fits int16_t; for
// example Texture(1, 1, 0) = (211 + 97 + 0 + 1 * 31) % 30000 = 339. Neighbouring pixels differ, so
// a result shifted or resampled by even one pixel no longer compares equal.
int16_t Texture(int x, int y, int c) { return int16_t((x * 211 + y * 97 + c * 5003 + (x * y) % 89 * 31) % 30000); }

class GeometryDialogTest : public EditDialogTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // Loads the stored defaults of every section these dialogs read or write, so each test starts
    // from the same values; for example, the pixel measure of 16 x 15 that the reduction and
    // refusal tests rely on.
    LoadDefaults({kSectionEnlarge, kSectionRotate, kSectionShiftdifferenz, kSectionPicSave, kSectionFitImage});
  }
};

// Checks every template as a resource: its title, the captions of chosen controls, and that the
// 800 and 1024 variants fit within screens of those sizes.
TEST_F(GeometryDialogTest, TheTemplatesHoldTheirControlsAndFitTheirScreens) {
  const struct {
    const char* name;
    const char* title;
    LONG maxW, maxH;
    std::vector<std::pair<int, const char*>> controls;
  } templates[] = {
      {"vergroessern800", "Größe, Positionswinkel und Entzerrung einstellen ...", 800, 600,
       {{IDC_SCALE_OK, "&Gut"}, {IDC_SCALE_CANCEL, "&Abbrechen"}, {IDC_SCALE_PICK_UP, "Pick Up"},
        {IDC_SCALE_MEAN, "Mittelwert"}, {IDC_SCALE_NEAREST, "Nachbar"}, {IDC_SCALE_NEAREST + 1, "Bilinear"},
        {IDC_SCALE_LANCZOS, "Lanczos 2"}, {IDC_SCALE_SECTION, "Ausschnitt"}, {IDC_SCALE_DOWN, "Ab"},
        {IDC_SCALE_RIGHT, "Rechts"}, {IDC_SCALE_LEFT, "Links"}, {IDC_SCALE_UP, "Auf"},
        {IDC_SCALE_CLOCKWISE, "Uhr"}, {IDC_SCALE_ANTICLOCKWISE, "! Uhr"}, {IDC_SCALE_TARGET_D, "Puffer &D"},
        {IDC_SCALE_PIXEL_GROUP, "Pixelmaß [µm]"}, {IDC_SCALE_MINUS, "-"}, {IDC_SCALE_PLUS, "+"}}},
      {"vergroessern1024", "Größe, Positionswinkel und Entzerrung einstellen ...", 1024, 768,
       {{IDC_SCALE_PIXEL_GROUP, "Pixelverzerrung"}, {IDC_SCALE_TARGET_A, "Puffer &A"}, {IDC_SCALE_OK, "&Gut"}}},
      {"flipmirror800", "Spiegeln und Aufrichten", 800, 600,
       {{IDC_FLIP_FIRST, "Aufrichten"}, {IDC_FLIP_FIRST + 1, "Spiegeln"}, {IDC_FLIP_FIRST + 2, "Umdrehen"},
        {IDC_FLIP_FIRST + 3, "Links kippen"}, {IDC_FLIP_LAST, "Rechts kippen"}, {IDC_FLIP_TARGET_A, "Puffer &A"},
        {IDC_FLIP_RUN, "&Ausführen"}, {IDC_FLIP_CANCEL, "&Abbrechen"}, {IDC_FLIP_MINUS, "-"}, {IDC_FLIP_PLUS, "+"}}},
      {"flipmirror1024", "Spiegeln und Aufrichten", 1024, 768, {{IDC_FLIP_RUN, "&Ausführen"}}},
      {"shiftdifferenz800", "Geshiftete Differenz abziehen ...", 800, 600,
       {{IDC_SHIFT_TURN, "Winkel"}, {IDC_SHIFT_TURN + 1, "Tangente"}, {IDC_SHIFT_RADIUS, "Radius"},
        {IDC_SHIFT_DOWN, "Ab"}, {IDC_SHIFT_RIGHT, "Rechts"}, {IDC_SHIFT_LEFT, "Links"}, {IDC_SHIFT_UP, "Auf"},
        {IDC_SHIFT_OK, "&Gut"}, {IDC_SHIFT_CANCEL, "&Abbrechen"}, {IDC_SHIFT_TARGET_D, "Puffer &D"}}},
      {"shiftdifferenz1024", "Geshiftete Differenz abziehen ...", 1024, 768, {{IDC_SHIFT_OK, "&Gut"}}},
      {"bildausschneiden", "Bild ausschneiden", 800, 600, {{IDC_CUT_OK, "&Gut"}, {IDC_CUT_CANCEL, "&Abbruch"}}},
  };
  // The one loop covers both screen variants of every dialog; each listed control must carry
  // exactly the given caption.
  for (const auto& t : templates) {
    DialogResourceProbe probe(t.name);
    // An absent resource ends the test here, because the probe's title, texts and size would be
    // meaningless.
    ASSERT_TRUE(probe.Ok()) << t.name;
    EXPECT_EQ(t.title, probe.Title()) << t.name;
    for (const auto& c : t.controls) EXPECT_EQ(c.second, probe.Text(c.first)) << t.name << " " << c.first;
    EXPECT_LE(probe.Size().cx, t.maxW) << t.name;
    EXPECT_LE(probe.Size().cy, t.maxH) << t.name;
  }
  DialogResourceProbe scaling("vergroessern800");
  // The factor and both panning controls must be real scroll bars, because the tests move them
  // with scroll messages.
  for (int id : {IDC_SCALE_FACTOR, IDC_SCALE_VSCROLL, IDC_SCALE_HSCROLL}) EXPECT_EQ("ScrollBar", scaling.ClassOf(id));
  for (int id : {IDC_SCALE_WIDTH, IDC_SCALE_HEIGHT}) EXPECT_EQ("Edit", scaling.ClassOf(id));
  DialogResourceProbe cut("bildausschneiden");
  // The cut-out's format list is sorted, so the entries' indices follow their alphabetical order
  // rather than the order in which they are added.
  EXPECT_TRUE(cut.StyleOf(IDC_CUT_FORMAT) & CBS_SORT);
  for (int id : {IDC_CUT_WIDTH, IDC_CUT_HEIGHT}) EXPECT_EQ("Edit", cut.ClassOf(id));
}

// --- scaling and rectification

constexpr char kScaleTitle[] = "Skalieren, Entzerren und Aufrichten von Puffer A";

TEST_F(GeometryDialogTest, AMagnifiedSectionAboutAMovedCentreEqualsTheResampler) {
  const int W = 120, H = 90;
  // Buffer A (slot 1) holds a 120 x 90 mono picture filled with the texture.
  Picture(1, "mond.fts", W, H, 0, Texture);
  const std::vector<int16_t> before = Samples(1);
  DialogDriver driver;
  driver.Then(kScaleTitle, [](HWND d) {
    TypeAndLeave(d, IDC_SCALE_WIDTH, "10");
    TypeAndLeave(d, IDC_SCALE_HEIGHT, "10");
    // Bar position 100 gives factor 2.0: above 1.0 each position adds 0.1, counted from position
    // 90 for 1.0 (90 + (2 - 1) * 10 = 100).
    MoveBar(d, IDC_SCALE_FACTOR, 100);
    EXPECT_EQ(2.0, gProgramState.Scale);
    EXPECT_EQ("2.00", DialogDriver::ItemText(d, IDC_SCALE_FACTOR_TEXT));
    DialogDriver::Click(d, IDC_SCALE_CLOCKWISE);   // the angle puts the box back to the whole picture
    for (int i = 0; i < 3; ++i) DialogDriver::Click(d, IDC_SCALE_RIGHT);
    DialogDriver::Click(d, IDC_SCALE_DOWN);
    DialogDriver::Click(d, IDC_SCALE_DOWN);
    DialogDriver::Click(d, IDC_SCALE_RIGHT10);   // Shift+Right of the keyboard hook
    // TARGET_A + 2 is buffer C, so the result lands in slot 3 and A is left alone.
    DialogDriver::Click(d, IDC_SCALE_TARGET_A + 2);
    DialogDriver::Click(d, IDC_SCALE_OK);
  });
  MessageBoxScript boxes;
  SendCommand(IDM_SCALE_RECTIFY);
  EXPECT_TRUE(driver.Done());
  // No message box means the dialog refused none of the typed sizes or moves.
  EXPECT_EQ(0u, boxes.Count());
  // The box moved by 3 x 2 + 20 right and 2 x 2 down: centre (26 + 60, 4 + 45).
  ImageHeader source, result;
  GetSlotHeader(&source, 1, &gProgramState);
  // The result header starts as a copy of the source, so the magnified picture keeps the source's
  // 120 x 90 size.
  result = source;
  // The source header takes the typed 10 x 10 pixel measure, the same values the dialog hands to
  // the operator.
  source.xScale = source.yScale = 10.0;
  std::vector<int16_t> expected(size_t(W) * H);
  // Centre (86, 49), half a degree, factor 2 and method 3 replay by hand what the dialog should
  // have computed.
  ASSERT_EQ(IMG_OK, ResampleImage(&source, &result, before.data(), expected.data(), 86, 49, 0.5 * kDegree, 2.0, 3));
  EXPECT_EQ(expected, Samples(3));
  EXPECT_EQ(before, Samples(1)) << "the source stays";
  EXPECT_EQ("Puffer C mit mond.fts", Title(BufferWindow(3)));
  // Group 13 reached the file.
  char ini[kPathSize + 32], text[32];
  // The settings file lies in the program directory, and the dialog must have written the typed
  // width into its Enlarge section.
  std::snprintf(ini, sizeof ini, "%s\\tyvorn.ini", gProgramState.ProgramDirectory);
  GetPrivateProfileStringA("Enlarge", "Pixelwidth", "", text, sizeof text, ini);
  EXPECT_EQ(10.0, std::atof(text));
}

TEST_F(GeometryDialogTest, AClickPutsTheMiddleOfTheMagnifiedSectionOnThePointAndOutsideIsUndone) {
  const int W = 120, H = 90;
  Picture(1, "mond.fts", W, H, 0, Texture);
  const std::vector<int16_t> before = Samples(1);
  DialogDriver driver;
  driver.Then(kScaleTitle, [](HWND d) {
    TypeAndLeave(d, IDC_SCALE_WIDTH, "12");
    TypeAndLeave(d, IDC_SCALE_HEIGHT, "12");
    MoveBar(d, IDC_SCALE_FACTOR, 100);
    DialogDriver::Click(d, IDC_SCALE_NEAREST);
    // Picture coordinates (80, 30) are clicked on the preview and mapped through the pane to set
    // the section's centre.
    EXPECT_TRUE(ClickPicture(d, IDC_SCALE_PREVIEW, 80, 30));
    // Its outline would leave the picture: the centre stays at (80, 30).
    EXPECT_TRUE(ClickPicture(d, IDC_SCALE_PREVIEW, 4, 4));
    DialogDriver::Click(d, IDC_SCALE_OK);
  });
  SendCommand(IDM_SCALE_RECTIFY);
  EXPECT_TRUE(driver.Done());
  ImageHeader source, result;
  GetSlotHeader(&source, 1, &gProgramState);
  result = source;
  source.xScale = source.yScale = 12.0;
  // Result pixel c shows the source at W/2 + (centre - W/2 + c - W/2) / 2.
  std::vector<int16_t> expected(size_t(W) * H);
  // With centre 2 * 80 - 60 = 100, result column 60 shows source column 60 + (100 - 60 + 0) / 2 =
  // 80, the clicked point. Method 2 matches the nearest-neighbour radio, as the opening test shows
  // for EnlargeMethod 2.
  ASSERT_EQ(IMG_OK, ResampleImage(&source, &result, before.data(), expected.data(), 2 * 80 - W / 2, 2 * 30 - H / 2,
                                  0.0, 2.0, 2));
  EXPECT_EQ(expected, Samples(1));
  EXPECT_EQ(before[30 * W + 80], Samples(1)[(H / 2) * W + W / 2]) << "the middle shows the clicked pixel";
  // The result replaced buffer A, so A's old picture must now be its undo copy in slot 5.
  EXPECT_EQ(before, Samples(5));
}

TEST_F(GeometryDialogTest, ReductionsSmoothOverTheFactorOrPickUpPixels) {
  const int W = 120, H = 90;
  Picture(1, "mond.fts", W, H, 0, Texture);
  const std::vector<int16_t> before = Samples(1);
  const struct {
    const char* name;
    int radio;
    int smoothRadius;
    int mode;
  } cases[] = {{"Mittelwert", IDC_SCALE_MEAN, 2, 1}, {"Pick Up", IDC_SCALE_PICK_UP, 0, 0}};
  for (const auto& c : cases) {
    DialogDriver driver;
    driver.Then(kScaleTitle, [&c](HWND d) {
      // Below 1.0 each bar position adds 0.01 to 0.1, so 23 gives 0.1 + 0.23 = 0.33.
      MoveBar(d, IDC_SCALE_FACTOR, 23);   // 0.33: a mean over three pixels
      EXPECT_DOUBLE_EQ(0.33, gProgramState.Scale);
      EXPECT_TRUE(Enabled(d, c.radio));
      // At a reduction the nearest-neighbour and section choices are greyed, leaving only the
      // reducing methods.
      EXPECT_FALSE(Enabled(d, IDC_SCALE_NEAREST));
      EXPECT_FALSE(Enabled(d, IDC_SCALE_SECTION));
      DialogDriver::Click(d, c.radio);
      // TARGET_A + 1 is buffer B, so the result lands in slot 2.
      DialogDriver::Click(d, IDC_SCALE_TARGET_A + 1);
      DialogDriver::Click(d, IDC_SCALE_OK);
    });
    SendCommand(IDM_SCALE_RECTIFY);
    EXPECT_TRUE(driver.Done()) << c.name;
    // Pixels 16 x 15 from the defaults: k = 15 / 16.
    ImageHeader source, result;
    GetSlotHeader(&source, 1, &gProgramState);
    result = source;
    source.xScale = 16.0;
    source.yScale = 15.0;
    const double scale = gProgramState.Scale;
    // Width scales by the height-to-width pixel ratio: floor(120 * 0.33 * 15 / 16) = floor(37.125)
    // = 37 columns, and floor(90 * 0.33) = 29 rows.
    result.width = int(std::floor(W * scale * (15.0 / 16.0)));
    result.height = int(std::floor(H * scale));
    std::vector<int16_t> smoothed = before;
    if (c.smoothRadius) {
      const ImageRect all = {0, 0, W, H};
      SmoothRect(smoothed.data(), before.data(), &source, &all, c.smoothRadius);
    }
    std::vector<int16_t> expected(size_t(result.width) * result.height);
    ASSERT_EQ(IMG_OK, ResampleImage(&source, &result, smoothed.data(), expected.data(), result.width / 2,
                                    result.height / 2, 0.0, scale, c.mode));
    ImageHeader got;
    GetSlotHeader(&got, 2, &gProgramState);
    EXPECT_EQ(result.width, got.width) << c.name;
    EXPECT_EQ(expected, Samples(2)) << c.name;
  }
}

TEST_F(GeometryDialogTest, ZeroTypedIntoBreiteChangesNothing) {
  LoadPicture(1, "mond.fts", 40, 30, 0);
  const std::vector<int16_t> before = Samples(1);
  MessageBoxScript boxes;
  DialogDriver driver;
  driver.Then(kScaleTitle, [](HWND d) {
    // Leaving the field with 0 triggers the range check; the value is refused, and the field is
    // put back to the stored 16.00.
    TypeAndLeave(d, IDC_SCALE_WIDTH, "0");
    EXPECT_EQ(16.0, gProgramState.Pixelwidth);
    EXPECT_EQ("16.00", DialogDriver::ItemText(d, IDC_SCALE_WIDTH));
    // Typed again and confirmed at once: refused before anything is done.
    DialogDriver::SetItemText(d, IDC_SCALE_WIDTH, "-3");
    DialogDriver::Click(d, IDC_SCALE_OK);
    EXPECT_EQ(16.0, gProgramState.Pixelwidth);
  }).Then(kScaleTitle, [](HWND d) { DialogDriver::Click(d, IDC_SCALE_CANCEL); });
  SendCommand(IDM_SCALE_RECTIFY);
  EXPECT_TRUE(driver.Done());
  // One box for the 0 and one for the -3, both with the same range text.
  ASSERT_EQ(2u, boxes.Count());
  EXPECT_EQ("Bitte eine Zahl zwischen 0.01 und 10000.00 eingeben !", boxes.Box(0).text);
  EXPECT_EQ(before, Samples(1));
  // Slot 5 is A's undo slot; it stays empty because no operator ran.
  EXPECT_FALSE(IsSlotLoaded(5, &gProgramState)) << "no undo copy: nothing was done";
}

TEST_F(GeometryDialogTest, AResultSmallerThanAPixelIsRefused) {
  LoadPicture(1, "mond.fts", 40, 30, 0);
  MessageBoxScript boxes;
  DialogDriver driver;
  driver.Then(kScaleTitle, [](HWND d) {
    // Both values are inside the 0.01 to 10000 range, so no field check fires; only their ratio
    // 0.01 / 10000 shrinks the 40 columns to far below one pixel.
    TypeAndLeave(d, IDC_SCALE_WIDTH, "10000");
    TypeAndLeave(d, IDC_SCALE_HEIGHT, "0.01");
    DialogDriver::Click(d, IDC_SCALE_OK);
  }).Then(kScaleTitle, [](HWND d) { DialogDriver::Click(d, IDC_SCALE_CANCEL); });
  const std::vector<int16_t> before = Samples(1);
  SendCommand(IDM_SCALE_RECTIFY);
  EXPECT_TRUE(driver.Done());
  // Exactly one box, from the confirm check, shows that neither typed value was refused on its
  // own.
  ASSERT_EQ(1u, boxes.Count());
  EXPECT_EQ("Das Ergebnis wäre kleiner als ein Pixel !", boxes.Box(0).text);
  EXPECT_EQ(before, Samples(1));
  // The typed 10000 was taken while the dialog was open, and cancel must restore the stored 16.
  EXPECT_EQ(16.0, gProgramState.Pixelwidth) << "cancel put the sizes back";
}

TEST_F(GeometryDialogTest, TheRadiosAtOpeningFollowTheStoredFactorWhichIsKeptInRange) {
  LoadPicture(1, "mond.fts", 40, 30, 0);
  const struct {
    double stored, shown;
    int position;
    bool magnify;
  } cases[] = {{0.5, 0.5, 40, false}, {1.0, 1.0, 90, true}, {25.0, 10.0, 180, true}, {0.01, 0.1, 0, false}};
  for (const auto& c : cases) {
    gProgramState.Scale = c.stored;
    // Method 7 matches no radio; the dialog must replace it with 2 on opening.
    gProgramState.EnlargeMethod = 7;
    DialogDriver driver;
    driver.Then(kScaleTitle, [&c](HWND d) {
      EXPECT_EQ(c.shown, gProgramState.Scale);
      EXPECT_EQ(c.position, GetScrollPos(GetDlgItem(d, IDC_SCALE_FACTOR), SB_CTL));
      // From 1.0 upward (magnification) Lanczos and the section box are enabled and pick-up is
      // greyed; below it, the reverse.
      EXPECT_EQ(c.magnify, Enabled(d, IDC_SCALE_LANCZOS)) << c.stored;
      EXPECT_EQ(c.magnify, Enabled(d, IDC_SCALE_SECTION)) << c.stored;
      EXPECT_EQ(!c.magnify, Enabled(d, IDC_SCALE_PICK_UP)) << c.stored;
      EXPECT_EQ(2, gProgramState.EnlargeMethod) << "an unknown method takes the first radio";
      EXPECT_TRUE(Checked(d, IDC_SCALE_NEAREST));
      EXPECT_TRUE(Checked(d, IDC_SCALE_SECTION));
      DialogDriver::Click(d, IDC_SCALE_CANCEL);
    });
    SendCommand(IDM_SCALE_RECTIFY);
    EXPECT_TRUE(driver.Done()) << c.stored;
  }
}

TEST_F(GeometryDialogTest, TheSmallScreenTakesTheSmallTemplateAndTheDialogLeavesNothingBehind) {
  LoadPicture(1, "mond.fts", 500, 400, 1);
  // A 600-pixel screen must select the 800 x 600 template, recognisable by its "Pixelmaß [µm]"
  // group caption.
  gProgramState.ScreenHeight = 600;
  // The block count and GDI watch are taken before opening, so any bitmap or block the dialog
  // leaves behind shows as a difference.
  const long blocks = LiveMemBlocks();
  GdiWatch bitmaps;
  DialogDriver driver;
  driver.Then(kScaleTitle, [&bitmaps](HWND d) {
    EXPECT_EQ("Pixelmaß [µm]", DialogDriver::ItemText(d, IDC_SCALE_PIXEL_GROUP));
    bitmaps.Note(PreviewPaneOf(d)->bitmap);
    // Each zoom button rebuilds the preview bitmap, so three distinct bitmaps are noted, and all
    // three must be gone after cancel.
    DialogDriver::Click(d, IDC_SCALE_MINUS);
    bitmaps.Note(PreviewPaneOf(d)->bitmap);
    DialogDriver::Click(d, IDC_SCALE_PLUS);
    bitmaps.Note(PreviewPaneOf(d)->bitmap);
    DialogDriver::Click(d, IDC_SCALE_CANCEL);
  });
  SendCommand(IDM_SCALE_RECTIFY);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(3, bitmaps.Noted());
  EXPECT_EQ(0, bitmaps.Alive());
  EXPECT_EQ(blocks, LiveMemBlocks());
}

// --- flip, mirror and rotation

constexpr char kFlipTitle[] = "Spiegeln und Aufrichten von Puffer A";

TEST_F(GeometryDialogTest, TheFiveFlipModesOnAThreeByTwoColourPicture) {
  // Pixels a b c / d e f as 0..5, each B, G, R = 100 k + 1, 2, 3.
  const struct {
    int mode;
    int w, h;
    std::vector<int> pixels;   // the result's pixels, row by row
  } cases[] = {
      {0, 3, 2, {3, 4, 5, 0, 1, 2}}, {1, 3, 2, {2, 1, 0, 5, 4, 3}}, {2, 3, 2, {5, 4, 3, 2, 1, 0}},
      {3, 2, 3, {3, 0, 4, 1, 5, 2}}, {4, 2, 3, {2, 5, 1, 4, 0, 3}},
  };
  for (const auto& c : cases) {
    // The fixture is reset for each case, so every mode starts from fresh buffers and defaults.
    SetUp();
    // The colour picture stores B, G, R per pixel with values 100 * index + channel + 1, so both
    // the pixel order and the channel order show in the result.
    Picture(1, "klein.bmp", 3, 2, 1, [](int x, int y, int ch) { return int16_t(100 * (y * 3 + x) + ch + 1); });
    // Buffer B holds an unrelated 5 x 5 picture, so writing to B must replace it and keep it as
    // B's undo copy.
    LoadPicture(2, "alt.bmp", 5, 5, 0);
    const std::vector<int16_t> a = Samples(1), b = Samples(2);
    DialogDriver driver;
    driver.Then(kFlipTitle, [&c](HWND d) {
      DialogDriver::Click(d, IDC_FLIP_FIRST + c.mode);
      // TARGET_A + 1 sends the result to buffer B (slot 2), while buffer A stays the source.
      DialogDriver::Click(d, IDC_FLIP_TARGET_A + 1);
      DialogDriver::Click(d, IDC_FLIP_RUN);
    });
    SendCommand(IDM_FLIP_MIRROR);
    EXPECT_TRUE(driver.Done()) << c.mode;
    // The chosen mode must be stored as the flip method.
    EXPECT_EQ(c.mode, gProgramState.Flipmethod);
    ImageHeader h;
    GetSlotHeader(&h, 2, &gProgramState);
    EXPECT_EQ(c.w, h.width) << c.mode;
    EXPECT_EQ(c.h, h.height) << c.mode;
    std::vector<int16_t> expected;
    for (int k : c.pixels)
      for (int ch = 0; ch < 3; ++ch) expected.push_back(int16_t(100 * k + ch + 1));
    EXPECT_EQ(expected, Samples(2)) << c.mode;
    EXPECT_EQ(a, Samples(1)) << c.mode;
    EXPECT_EQ(b, Samples(6)) << c.mode << ": B's old picture is its undo copy";
  }
}

TEST_F(GeometryDialogTest, AFlipmethodOutsideTheRadiosIsBroughtBackAndCancelKeepsTheBuffer) {
  LoadPicture(1, "klein.bmp", 8, 6, 0);
  const std::vector<int16_t> a = Samples(1);
  const long blocks = LiveMemBlocks();
  // Flip method 9 lies outside the five radios (0 to 4) and must be brought back to 0 when the
  // dialog opens.
  gProgramState.Flipmethod = 9;
  DialogDriver driver;
  driver.Then(kFlipTitle, [](HWND d) {
    EXPECT_EQ(0, gProgramState.Flipmethod);
    EXPECT_TRUE(Checked(d, IDC_FLIP_FIRST));
    DialogDriver::Click(d, IDC_FLIP_FIRST + 2);
    DialogDriver::Click(d, IDC_FLIP_CANCEL);
  });
  SendCommand(IDM_FLIP_MIRROR);
  EXPECT_TRUE(driver.Done());
  // Cancel discards the clicked mode 2 but keeps the 0 set on opening, not the stored 9.
  EXPECT_EQ(0, gProgramState.Flipmethod) << "cancel: the value the radios could show";
  EXPECT_EQ(a, Samples(1));
  EXPECT_EQ(blocks, LiveMemBlocks()) << "the result block went with the dialog";
}

// --- shift-difference

constexpr char kShiftTitle[] = "Abzug eines geshifteten Bildanteils von Puffer A";

TEST_F(GeometryDialogTest, ACentreMarkedOffTheMiddleAtReductionTwoIsTheOperatorsCentre) {
  const int W = 200, H = 160;
  Picture(1, "komet.fts", W, H, 0, Texture);
  const std::vector<int16_t> before = Samples(1);
  DialogDriver driver;
  driver.Then(kShiftTitle, [](HWND d) {
    // Forty steps up and one back leave the reduction at 2, so the preview shows the picture at
    // half size.
    for (int i = 0; i < 40; ++i) DialogDriver::Click(d, IDC_SHIFT_PLUS);
    DialogDriver::Click(d, IDC_SHIFT_MINUS);
    EXPECT_EQ(2, *PreviewPaneOf(d)->reduction);
    ASSERT_TRUE(ClickPicture(d, IDC_SHIFT_PREVIEW, 130, 50));
    // The cross is drawn through the point clicked.
    PreviewMapping map;
    ASSERT_TRUE(GetPreviewMapping(PreviewPaneOf(d), &map));
    // At reduction 2 the clicked point (130, 50) appears at pane offset (65, 25). The vertical
    // line through x 65 is green at row 5, the horizontal one through y 25 is green at column 5,
    // and column 64 is not on the cross.
    EXPECT_EQ(RGB(0, 255, 0), PanePixel(d, IDC_SHIFT_PREVIEW, map.left + 65, map.top + 5));
    EXPECT_EQ(RGB(0, 255, 0), PanePixel(d, IDC_SHIFT_PREVIEW, map.left + 5, map.top + 25));
    EXPECT_NE(RGB(0, 255, 0), PanePixel(d, IDC_SHIFT_PREVIEW, map.left + 64, map.top + 5));
    DialogDriver::Click(d, IDC_SHIFT_UP);
    // One step up and ten steps left from (130, 50) give the centre (120, 49) that the operator
    // below is called with.
    DialogDriver::Click(d, IDC_SHIFT_LEFT10);   // Shift+Left of the keyboard hook
    DialogDriver::Click(d, IDC_SHIFT_OK);
  });
  SendCommand(IDM_SHIFT_DIFFERENCE);
  EXPECT_TRUE(driver.Done());
  ImageHeader h;
  GetSlotHeader(&h, 1, &gProgramState);
  std::vector<int16_t> expected(before.size());
  ASSERT_EQ(IMG_OK, SubtractRotatedCopy(&h, before.data(), expected.data(), 120, 49, 2.0, 0.33, SHIFT_TANGENT));
  EXPECT_EQ(expected, Samples(1));
  // The result replaced A in place, so the unchanged picture must be in A's undo slot 5.
  EXPECT_EQ(before, Samples(5));
}

TEST_F(GeometryDialogTest, NoEffectLeavesThePictureAndTheBarsFollowTheMethod) {
  Picture(1, "komet.fts", 60, 40, 1, Texture);
  const std::vector<int16_t> before = Samples(1);
  // Out-of-range stored values must be clamped on opening: the effect of 3.5 to 1.0, and the
  // radius of -40 to -25 once the radius is shown.
  gProgramState.ShiftdifferenzEffect = 3.5;   // from a hand-edited file
  gProgramState.Radius = -40.0;
  DialogDriver driver;
  driver.Then(kShiftTitle, [](HWND d) {
    EXPECT_EQ(1.0, gProgramState.ShiftdifferenzEffect);
    EXPECT_EQ("1.00", DialogDriver::ItemText(d, IDC_SHIFT_EFFECT_TEXT));
    EXPECT_EQ("Tangente [Pix]", DialogDriver::ItemText(d, IDC_SHIFT_VALUE_LABEL));
    // The tangent method is shown first, its bar at position 20.
    EXPECT_EQ(20, GetScrollPos(GetDlgItem(d, IDC_SHIFT_VALUE), SB_CTL));
    DialogDriver::Click(d, IDC_SHIFT_TURN);
    EXPECT_EQ("Winkel [°]", DialogDriver::ItemText(d, IDC_SHIFT_VALUE_LABEL));
    // Switching to the angle method relabels the one shared bar and shows the stored angle.
    EXPECT_EQ("2.50", DialogDriver::ItemText(d, IDC_SHIFT_VALUE_TEXT));
    // For the angle, bar position / 10 gives degrees, so 77 gives 7.7.
    MoveBar(d, IDC_SHIFT_VALUE, 77);
    EXPECT_DOUBLE_EQ(7.7, gProgramState.Angle);
    DialogDriver::Click(d, IDC_SHIFT_RADIUS);
    EXPECT_EQ("-25.00", DialogDriver::ItemText(d, IDC_SHIFT_VALUE_TEXT));
    // The radius bar also runs in tenths: -25.00 sits at position -250. Switching method changes
    // only the bar, not the other methods' values.
    EXPECT_EQ(-250, GetScrollPos(GetDlgItem(d, IDC_SHIFT_VALUE), SB_CTL));
    EXPECT_DOUBLE_EQ(7.7, gProgramState.Angle) << "the angle keeps its value";
    // An effect of 0 makes the operator leave the picture as it is, yet OK still stores the effect
    // and the radius method (2).
    MoveBar(d, IDC_SHIFT_EFFECT, 0);
    DialogDriver::Click(d, IDC_SHIFT_OK);
  });
  SendCommand(IDM_SHIFT_DIFFERENCE);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(before, Samples(1));
  EXPECT_EQ(0.0, gProgramState.ShiftdifferenzEffect);
  EXPECT_EQ(2, gProgramState.ShiftdifferenzMethod);
}

// --- cut-out

std::string PathIn(const char* directory, const char* name) { return std::string(directory) + "\\" + name; }

// Counts the directory's entries, including "." and "..". Only the difference between two counts
// is used, so those two cancel out.
int FilesIn(const char* directory) {
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(PathIn(directory, "*").c_str(), &found);
  // An empty or missing directory yields 0 rather than an error.
  if (search == INVALID_HANDLE_VALUE) return 0;
  int n = 0;
  do ++n;
  while (FindNextFileA(search, &found));
  FindClose(search);
  return n;
}

TEST_F(GeometryDialogTest, ADiscNearTheRightEdgeIsCutOutWhollyInsideAndSavedAsFits) {
  const int W = 320, H = 200;
  Picture(1, "planet.fts", W, H, 0, [](int x, int y, int) {
    // A bright disc of radius 18 centred at (296, 90) on a dim, slightly varying background; the
    // disc lies 24 pixels from the right edge.
    return int16_t(std::hypot(x - 296, y - 90) < 18 ? 28000 + (x * 7 + y * 3) % 900 : 400 + (x + y) % 50);
  });
  // Stored format index 4 must be preselected when the dialog opens.
  gProgramState.RecenterFormat = 4;
  const std::vector<int16_t> picture = Samples(1);
  ImageHeader h;
  GetSlotHeader(&h, 1, &gProgramState);
  // The operators' answer, limited by hand.
  const ImageRect whole = {0, 0, W, H};
  int32_t centre[4];
  double found = 0;
  // The centre finder runs on the whole picture, as the dialog's cut-out does, and must land
  // within a pixel of the disc's x of 296.
  ASSERT_EQ(IMG_OK, FindObjectCentre(&whole, &h, picture.data(), centre, &found));
  EXPECT_NEAR(296, centre[0], 1);
  // A 120-wide box centred on x 296 would reach 356, so it is pulled in against the right edge to
  // start at 320 - 120 = 200; vertically it stays centred.
  const ImageRect rect = {W - 120, centre[1] - 40, 120, 80};
  std::vector<int16_t> expected(120 * 80);
  ASSERT_EQ(IMG_OK, CopyImageRect(expected.data(), picture.data(), &h, &rect));

  const std::string path = PathIn(gProgramState.ProgramDirectory, "scheibe");
  ChooserScript choosers;
  // The scripted chooser returns the path without an extension; the save adds the one for the
  // chosen format, hence "scheibe.fts" below.
  choosers.Choose(path);
  DialogDriver driver;
  driver.Then("Bild ausschneiden", [](HWND d) {
    EXPECT_EQ(4, SendDlgItemMessageA(d, IDC_CUT_FORMAT, CB_GETCURSEL, 0, 0));
    // The width field shows the stored default of 240 before it is overwritten with 120.
    EXPECT_EQ("240", DialogDriver::ItemText(d, IDC_CUT_WIDTH));
    SendDlgItemMessageA(d, IDC_CUT_FORMAT, CB_SETCURSEL, 1, 0);   // "FITS-Bilder (*.FIT)"
    DialogDriver::SetItemText(d, IDC_CUT_WIDTH, "120");
    DialogDriver::SetItemText(d, IDC_CUT_HEIGHT, "80");
    DialogDriver::Click(d, IDC_CUT_OK);
  });
  MessageBoxScript boxes;
  SendCommand(IDM_CUT_OUT);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(0u, boxes.Count());
  ASSERT_EQ(1u, choosers.Count());
  EXPECT_EQ("Ausschnitt abspeichern", choosers.Chooser(0).title);
  EXPECT_EQ("Bildformate", choosers.Chooser(0).filter[0]);
  // The chosen format and size must be stored on "&Gut".
  EXPECT_EQ(1, gProgramState.RecenterFormat);
  EXPECT_EQ(120, gProgramState.CutXSize);
  int16_t* samples = nullptr;
  ImageHeader read;
  ImageMetadata metadata;
  ASSERT_TRUE(LoadImageFile((path + ".fts").c_str(), ".fts", 0, &samples, &read, &metadata));
  EXPECT_EQ(120, read.width);
  EXPECT_EQ(80, read.height);
  EXPECT_EQ(expected, std::vector<int16_t>(samples, samples + 120 * 80));
  // The loader allocated the samples, so they are released through FreeMem.
  FreeMem(&samples);
  EXPECT_EQ(picture, Samples(1)) << "the buffers stay";
  // Cutting out only writes a file; no buffer changes, so no undo copy is made.
  EXPECT_FALSE(IsSlotLoaded(5, &gProgramState));
}

TEST_F(GeometryDialogTest, CutOutSizesOfZeroAreRefusedAndACancelledChooserWritesNothing) {
  LoadPicture(1, "planet.fts", 60, 40, 0);
  MessageBoxScript boxes;
  ChooserScript choosers;
  // The chooser, once reached, is cancelled, so the test can check that no file appears.
  choosers.Cancel();
  DialogDriver driver;
  driver.Then("Bild ausschneiden", [&choosers](HWND d) {
    // Height 0 is outside 1 to 1000000 and must be refused at the first confirm, before any
    // chooser opens.
    DialogDriver::SetItemText(d, IDC_CUT_HEIGHT, "0");
    DialogDriver::Click(d, IDC_CUT_OK);
    EXPECT_EQ(0u, choosers.Count()) << "no chooser for a refused size";
    // The refused field is put back to the stored 200, so the second confirm goes through to the
    // chooser.
    EXPECT_EQ("200", DialogDriver::ItemText(d, IDC_CUT_HEIGHT));
    DialogDriver::Click(d, IDC_CUT_OK);
  });
  const long blocks = LiveMemBlocks();
  const int files = FilesIn(gProgramState.ProgramDirectory);
  SendCommand(IDM_CUT_OUT);
  EXPECT_TRUE(driver.Done());
  // An unchanged entry count shows the cancelled chooser wrote no file.
  EXPECT_EQ(files, FilesIn(gProgramState.ProgramDirectory));
  ASSERT_EQ(1u, boxes.Count());
  EXPECT_EQ("Bitte eine Zahl zwischen 1 und 1000000 eingeben !", boxes.Box(0).text);
  EXPECT_EQ(1u, choosers.Count());
  EXPECT_EQ(200, gProgramState.CutYSize);
  EXPECT_EQ(blocks, LiveMemBlocks());
}

}  // namespace
