// The palette dialog and the colour separation opened from the menu and
// driven as a user drives them: the palette's rules, its cancel on the
// screen, and the planes the separation writes into the buffers.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/buffer_window.h"
#include "editing/colour/colour_ids.h"
#include "imagelib/colour_channels.h"
#include "shell/buffers/buffer_slots.h"
#include "shell/menu_ids.h"
#include "shell/settings.h"
#include "tests/editing/edit_dialog_fixture.h"
#include "tests/shell/testkit/dialog_driver.h"
#include "tests/shell/testkit/dialog_resource.h"
#include "tests/shell/testkit/message_script.h"

namespace {

// Fixture for the palette and colour separation dialogs; it resets their setting groups before
// each test and reads back what the dialogs write into tyvorn.ini.
class ColourDialogTest : public EditDialogTest {
 protected:
  // The Palette and RGBCorr groups go back to their defaults after the base setup, so a palette, a
  // step or a separation method left by an earlier test cannot leak into the next one.
  void SetUp() override {
    AppTest::SetUp();
    LoadDefaults({kSectionPalette, kSectionRGBCorr});
  }
  // Reads one key from tyvorn.ini in the program directory; a missing key or file gives an empty
  // string, and values longer than 63 characters come back cut short.
  static std::string Ini(const char* section, const char* key) {
    // The path buffer leaves 32 characters beyond the directory for the file name; snprintf cuts
    // the path rather than overrunning if the directory is longer.
    char ini[kPathSize + 32], text[64] = "";
    std::snprintf(ini, sizeof ini, "%s\\tyvorn.ini", gProgramState.ProgramDirectory);
    GetPrivateProfileStringA(section, key, "", text, sizeof text, ini);
    return text;
  }
};

// Checks the two dialog templates by themselves, without opening them: every caption by control
// id, the scroll bar class of the colour bars and a size that fits an 800 x 600 screen.
TEST_F(ColourDialogTest, TheTemplatesHoldTheirControls) {
  DialogResourceProbe palette("farbpalette");
  ASSERT_TRUE(palette.Ok());
  EXPECT_EQ("Farbpalette einstellen", palette.Title());
  // An ampersand in a caption marks the key that selects the control, so it is part of the text
  // the template must hold.
  const std::pair<int, const char*> paletteControls[] = {
      {IDC_PAL_GREY, "Graustufen"},        {IDC_PAL_INVERSE, "Invers"},        {IDC_PAL_RED_TINT, "Rottönung"},
      {IDC_PAL_GREEN_TINT, "Grüntönung"},  {IDC_PAL_BLUE_TINT, "Blautönung"},  {IDC_PAL_MAP2, "Landkarte 2"},
      {IDC_PAL_POLAR, "Polarkarte"},       {IDC_PAL_SEA, "Seekarte"},          {IDC_PAL_TOPOGRAPHY, "Topografie"},
      {IDC_PAL_MAP1, "Landkarte 1"},       {IDC_PAL_PLUS_MINUS, "Plus / Minus"}, {IDC_PAL_VIOLET_TINT, "Violettönung"},
      {IDC_PAL_GLOW, "Glühfarben"},        {IDC_PAL_THERMO, "Thermografie"},   {IDC_PAL_PLANCK, "Planckkurve"},
      {IDC_PAL_RED_STAIRS, "Rottreppe"},   {IDC_PAL_GREEN_STAIRS, "Grüntreppe"}, {IDC_PAL_RAINBOW, "Regenbogen"},
      {IDC_PAL_COLOUR_CIRCLE, "Farbkreis"}, {IDC_PAL_OWN, "eigene Skala"},     {IDC_PAL_ISOPHOTES, "&Isophoten"},
      {IDC_PAL_LOG, "Logarithmis&ch"},     {IDC_PAL_STEPS_8, "8"},             {IDC_PAL_STEPS_256, "256"},
      {IDC_PAL_ISO_FIRST, "Erste Farbe"},  {IDC_PAL_ISO_GREEN, "Grün"},        {IDC_PAL_ISO_RED, "Rot"},
      {IDC_PAL_ISO_BLUE, "Blau"},          {IDC_PAL_EVERY_32, "alle 32"},      {IDC_PAL_EVERY_128, "alle 128"},
      {IDC_PAL_OK, "&Gut"},                {IDC_PAL_CANCEL, "&Abbruch"},
  };
  for (const auto& c : paletteControls) EXPECT_EQ(c.second, palette.Text(c.first)) << c.first;
  // The six bars set the first and the last palette colour, one bar for each of red, green and
  // blue.
  for (int id : {IDC_PAL_FIRST_R, IDC_PAL_FIRST_G, IDC_PAL_FIRST_B, IDC_PAL_LAST_R, IDC_PAL_LAST_G, IDC_PAL_LAST_B})
    EXPECT_EQ("ScrollBar", palette.ClassOf(id)) << id;
  EXPECT_LE(palette.Size().cx, 800);
  EXPECT_LE(palette.Size().cy, 600);

  DialogResourceProbe separation("farbentrennen");
  ASSERT_TRUE(separation.Ok());
  EXPECT_EQ("Farbkanäle trennen", separation.Title());
  // The single channel buttons follow IDC_SEP_RGB at +1 to +3, and the tests below reach targets B
  // and C as IDC_SEP_TARGET_A + 1 and + 2.
  const std::pair<int, const char*> separationControls[] = {
      {IDC_SEP_RGB, "RGB separieren"}, {IDC_SEP_RGB + 1, "Rot-Kanal"}, {IDC_SEP_RGB + 2, "Grün-Kanal"},
      {IDC_SEP_RGB + 3, "Blau-Kanal"}, {IDC_SEP_LUMINANCE, "Luminanz nach IEC"}, {IDC_SEP_TARGET_A, "Puffer A"},
      {IDC_SEP_TARGET_D, "Puffer D"},  {IDC_SEP_OK, "&Gut"},       {IDC_SEP_CANCEL, "&Abbruch"},
  };
  for (const auto& c : separationControls) EXPECT_EQ(c.second, separation.Text(c.first)) << c.first;
}

// --- palette

constexpr char kPaletteTitle[] = "Farbpalette einstellen";

// Red stairs turns off both isophotes and the logarithmic scale and keeps their boxes from being
// checked again, Planck allows isophotes only, and grey allows both; the step and distance picks
// then reach the file through "&Gut".
TEST_F(ColourDialogTest, RottreppeBlocksIsophotesAndTheLogarithmicScale) {
  gProgramState.IsIsophots = 1;
  gProgramState.Logscale = 1;
  DialogDriver driver;
  // The handler runs when the dialog with this title opens during SendCommand below; Done
  // afterwards confirms that it ran.
  driver.Then(kPaletteTitle, [](HWND d) {
    EXPECT_TRUE(Checked(d, IDC_PAL_ISOPHOTES));
    DialogDriver::Click(d, IDC_PAL_RED_STAIRS);
    // Red stairs is stored as palette type 18.
    EXPECT_EQ(18, gProgramState.Palettetype);
    EXPECT_EQ(0, gProgramState.IsIsophots);
    EXPECT_EQ(0, gProgramState.Logscale);
    EXPECT_FALSE(Checked(d, IDC_PAL_ISOPHOTES));
    EXPECT_FALSE(Checked(d, IDC_PAL_LOG));
    // While red stairs is chosen, a click on either box leaves it unchecked and the state at 0.
    for (int id : {IDC_PAL_ISOPHOTES, IDC_PAL_LOG}) {
      DialogDriver::Click(d, id);
      EXPECT_FALSE(Checked(d, id)) << id;
    }
    EXPECT_EQ(0, gProgramState.IsIsophots);
    EXPECT_EQ(0, gProgramState.Logscale);
    // "Planckkurve" keeps the isophotes but no logarithm.
    DialogDriver::Click(d, IDC_PAL_PLANCK);
    DialogDriver::Click(d, IDC_PAL_ISOPHOTES);
    DialogDriver::Click(d, IDC_PAL_LOG);
    EXPECT_EQ(1, gProgramState.IsIsophots);
    EXPECT_EQ(0, gProgramState.Logscale);
    // Grey is palette type 0, which is what the file holds at the end.
    DialogDriver::Click(d, IDC_PAL_GREY);
    DialogDriver::Click(d, IDC_PAL_LOG);
    EXPECT_EQ(1, gProgramState.Logscale);
    EXPECT_TRUE(Checked(d, IDC_PAL_LOG));
    // The third step button gives a colour step of 32 and the second distance button an isophote
    // distance of 64, as the file checks below show.
    DialogDriver::Click(d, IDC_PAL_STEPS_8 + 2);
    DialogDriver::Click(d, IDC_PAL_EVERY_32 + 1);
    DialogDriver::Click(d, IDC_PAL_OK);
  });
  SendCommand(IDM_PALETTE);
  EXPECT_TRUE(driver.Done());
  // The logarithmic flag is written as "TRUE", not as a number.
  EXPECT_EQ("0", Ini("Palette", "Palettetype"));
  EXPECT_EQ("TRUE", Ini("Palette", "Logscale"));
  EXPECT_EQ("32", Ini("Palette", "Colorstep"));
  EXPECT_EQ("64", Ini("Palette", "Isophotdistance"));
}

// Values read from the file that match no button are shown and kept unchanged, the bars set one
// channel each, and "&Abbruch" restores every colour the dialog changed.
TEST_F(ColourDialogTest, ColoursFromTheFileAreShownAndTheBarsSetTheirChannel) {
  // RGBQUAD lists blue, green, red, so this is blue 30, green 20, red 10; the check of rgbBlue at
  // the end relies on that order.
  gProgramState.Isophotcolor = RGBQUAD{30, 20, 10, 0};
  gProgramState.Isophotdistance = 50;
  gProgramState.Colorstep = 100;
  DialogDriver driver;
  driver.Then(kPaletteTitle, [](HWND d) {
    EXPECT_TRUE(Checked(d, IDC_PAL_ISO_FIRST));
    // These loops rely on the ids of each button group being consecutive.
    for (int id = IDC_PAL_EVERY_32; id <= IDC_PAL_EVERY_128; ++id) EXPECT_FALSE(Checked(d, id)) << id;
    for (int id = IDC_PAL_STEPS_8; id <= IDC_PAL_STEPS_256; ++id) EXPECT_FALSE(Checked(d, id)) << id;
    // A distance of 50 matches neither 32 nor 128 and is not moved to either of them.
    EXPECT_EQ(50, gProgramState.Isophotdistance) << "kept as it came";
    EXPECT_EQ("40", DialogDriver::ItemText(d, IDC_PAL_FIRST_G_TEXT));
    // The first green of 40 and the last green of 160 come from the defaults loaded in SetUp.
    EXPECT_EQ(160, GetScrollPos(GetDlgItem(d, IDC_PAL_LAST_G), SB_CTL));
    MoveBar(d, IDC_PAL_LAST_B, 200);
    EXPECT_EQ(200, gProgramState.LastColor.rgbBlue);
    EXPECT_EQ("200", DialogDriver::ItemText(d, IDC_PAL_LAST_B_TEXT));
    // The red isophote colour is pure red, 255 with green 0.
    DialogDriver::Click(d, IDC_PAL_ISO_RED);
    EXPECT_TRUE(Checked(d, IDC_PAL_ISO_RED));
    EXPECT_EQ(255, gProgramState.Isophotcolor.rgbRed);
    EXPECT_EQ(0, gProgramState.Isophotcolor.rgbGreen);
    // Choosing the first colour copies it into the isophote colour, hence green 40 rather than the
    // 20 set above.
    DialogDriver::Click(d, IDC_PAL_ISO_FIRST);
    EXPECT_EQ(40, gProgramState.Isophotcolor.rgbGreen) << "a copy of the first colour";
    DialogDriver::Click(d, IDC_PAL_CANCEL);
  });
  SendCommand(IDM_PALETTE);
  EXPECT_TRUE(driver.Done());
  // After cancel the last blue is back at its default 80 and the isophote blue at the 30 set
  // above.
  EXPECT_EQ(80, gProgramState.LastColor.rgbBlue);
  EXPECT_EQ(30, gProgramState.Isophotcolor.rgbBlue);
}

// Shows the main frame maximized with the buffer windows tiled, so their paint state can be
// checked; TearDown hides the frame again before the base teardown.
class PaletteOnScreenTest : public ColourDialogTest {
 protected:
  void SetUp() override {
    ColourDialogTest::SetUp();
    ShowWindow(Frame(), SW_SHOWMAXIMIZED);
    SendCommand(IDM_TILE);
    Settle();
  }
  void TearDown() override {
    ShowWindow(Frame(), SW_HIDE);
    ColourDialogTest::TearDown();
  }
};

// A buffer painted while the dialog showed another palette is painted again
// after "&Abbruch", with the palette restored. The dialog stands aside, so
// its closing uncovers nothing of buffer A.
TEST_F(PaletteOnScreenTest, AbbruchRepaintsTheBuffersWithThePaletteAsBefore) {
  // Buffer A gets a 64 x 48 grey picture whose samples all hold 96 << 7, which is 12288.
  Picture(1, "grau.fts", 64, 48, 0, [](int, int, int) { return int16_t(96 << 7); });
  RefreshBufferWindow(1);
  Settle();
  const HWND a = BufferWindow(1);
  DialogDriver driver;
  driver.Then(kPaletteTitle, [a](HWND d) {
    // The dialog is moved into the bottom right corner of the desktop, away from buffer A, so that
    // closing it cannot leave an update region in A.
    RECT screen, own;
    GetWindowRect(GetDesktopWindow(), &screen);
    GetWindowRect(d, &own);
    SetWindowPos(d, nullptr, screen.right - (own.right - own.left), screen.bottom - (own.bottom - own.top), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    DialogDriver::Click(d, IDC_PAL_RED_STAIRS);
    // Painting A at once empties its update region, so it is now drawn with the red stairs
    // palette.
    RedrawWindow(a, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_FALSE(GetUpdateRect(a, nullptr, FALSE)) << "painted in the red stairs";
    DialogDriver::Click(d, IDC_PAL_CANCEL);
  });
  SendCommand(IDM_PALETTE);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(0, gProgramState.Palettetype);
  // A pending update region after cancel can only come from the dialog asking for A to be painted
  // again with the restored palette.
  EXPECT_TRUE(GetUpdateRect(a, nullptr, FALSE)) << "to be painted again in grey";
}

// --- colour separation

constexpr char kSeparationTitle[] = "Farbkanäle trennen";

// Synthetic colour samples in which each channel adds 1000 and x and y shift every pixel
// differently, for example x 1, y 2, channel 2 gives 2000 + 37 + 22 + 7 = 2066; the largest value
// stays far below the int16_t limit.
int16_t Rgb(int x, int y, int c) { return int16_t(1000 * c + 37 * x + 11 * y + 7); }

// With target C chosen, RGB separation puts red into A, green into B and blue into D, leaves C
// empty and keeps each buffer's previous picture as its undo copy.
TEST_F(ColourDialogTest, AllThreeChannelsGoToTheBuffersBesideTheTargetEachWithItsUndoCopy) {
  const int w = 12, h = 9;
  Picture(1, "farbe.bmp", w, h, 1, Rgb);
  // B and D start out with pictures of their own so that their undo copies can be told apart.
  LoadPicture(2, "b.fts", 5, 5, 0);
  LoadPicture(4, "d.fts", 6, 4, 1);
  const std::vector<int16_t> a = Samples(1), b = Samples(2), dd = Samples(4);
  DialogDriver driver;
  driver.Then(kSeparationTitle, [](HWND d) {
    EXPECT_TRUE(Checked(d, IDC_SEP_RGB));
    // The target buttons are disabled while RGB is chosen. Target C, picked while a single channel
    // was chosen, stays in force after switching back to RGB.
    EXPECT_FALSE(Enabled(d, IDC_SEP_TARGET_A));
    DialogDriver::Click(d, IDC_SEP_RGB + 1);
    EXPECT_TRUE(Enabled(d, IDC_SEP_TARGET_A + 2));
    DialogDriver::Click(d, IDC_SEP_TARGET_A + 2);
    DialogDriver::Click(d, IDC_SEP_RGB);
    EXPECT_FALSE(Enabled(d, IDC_SEP_TARGET_A + 2));
    DialogDriver::Click(d, IDC_SEP_OK);
  });
  SendCommand(IDM_COLOUR_SEPARATION);
  EXPECT_TRUE(driver.Done());
  EXPECT_FALSE(IsSlotLoaded(3, &gProgramState)) << "the target itself stays empty";
  const struct {
    int buffer;
    // Channel 2 of the synthetic samples is red and channel 0 is blue.
    int channel;    // in B, G, R order
    int colourType;
    const char* title;
  } planes[] = {{1, 2, 2, "Puffer A mit Rotauszug"}, {2, 1, 3, "Puffer B mit Grünauszug"},
                {4, 0, 4, "Puffer D mit Blauauszug"}};
  for (const auto& p : planes) {
    ImageHeader header;
    GetSlotHeader(&header, p.buffer, &gProgramState);
    EXPECT_EQ(p.colourType, header.colourType) << p.buffer;
    EXPECT_EQ(w, header.width);
    std::vector<int16_t> expected;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) expected.push_back(Rgb(x, y, p.channel));
    EXPECT_EQ(expected, Samples(p.buffer)) << p.buffer;
    EXPECT_EQ(p.title, Title(BufferWindow(p.buffer)));
  }
  // Each undo copy sits four slots after its buffer: A in 5, B in 6 and D in 8.
  EXPECT_EQ(a, Samples(5)) << "the colour picture is A's undo copy";
  EXPECT_EQ(b, Samples(6));
  EXPECT_EQ(dd, Samples(8));
}

// Luminance into target B must equal RgbToLuminance applied to the same samples and header; the
// plane is grey (colour type 0), A stays unchanged and the method is remembered as 4.
TEST_F(ColourDialogTest, TheLuminanceIntoTheTargetEqualsTheOperator) {
  Picture(1, "farbe.bmp", 10, 7, 1, Rgb);
  const std::vector<int16_t> a = Samples(1);
  ImageHeader header;
  GetSlotHeader(&header, 1, &gProgramState);
  std::vector<int16_t> expected(10 * 7);
  ASSERT_EQ(IMG_OK, RgbToLuminance(a.data(), &header, expected.data()));
  DialogDriver driver;
  driver.Then(kSeparationTitle, [](HWND d) {
    DialogDriver::Click(d, IDC_SEP_LUMINANCE);
    DialogDriver::Click(d, IDC_SEP_TARGET_A + 1);
    DialogDriver::Click(d, IDC_SEP_OK);
  });
  SendCommand(IDM_COLOUR_SEPARATION);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(expected, Samples(2));
  ImageHeader plane;
  GetSlotHeader(&plane, 2, &gProgramState);
  EXPECT_EQ(0, plane.colourType);
  EXPECT_EQ("Puffer B mit Luminanz", Title(BufferWindow(2)));
  EXPECT_EQ(a, Samples(1));
  EXPECT_EQ(4, gProgramState.SeparateMethod);
}

// A grey picture in A is refused with one error box; A and B keep their samples, and B gets no
// undo copy in slot 6.
TEST_F(ColourDialogTest, AGreySourceIsRefused) {
  LoadPicture(1, "grau.fts", 10, 7, 0);
  LoadPicture(2, "b.fts", 5, 5, 0);
  const std::vector<int16_t> a = Samples(1), b = Samples(2);
  MessageBoxScript boxes;
  DialogDriver driver;
  driver.Then(kSeparationTitle, [](HWND d) {
    DialogDriver::Click(d, IDC_SEP_RGB);
    DialogDriver::Click(d, IDC_SEP_OK);
  });
  SendCommand(IDM_COLOUR_SEPARATION);
  EXPECT_TRUE(driver.Done());
  ASSERT_EQ(1u, boxes.Count());
  EXPECT_EQ("Das Bild ist kein Farbbild !", boxes.Box(0).text);
  EXPECT_EQ("Fehlermeldung", boxes.Box(0).title);
  EXPECT_EQ(a, Samples(1));
  EXPECT_EQ(b, Samples(2));
  EXPECT_FALSE(IsSlotLoaded(6, &gProgramState));
}

}  // namespace
