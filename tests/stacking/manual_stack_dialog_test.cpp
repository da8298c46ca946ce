// The manual overlay opened by its command as a user drives it: pictures
// chosen one after the other, placed with the buttons against the mean and
// added, "&Gut" putting the mean into the buffer; pictures that do not fit,
// broken files and a sum that cannot be had.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "imageio/picture_files.h"
#include "imagelib/alloc_limit.h"
#include "imagelib/resample.h"
#include "shell/buffers/buffer_slots.h"
#include "shell/hotkey_titles.h"
#include "shell/menu_ids.h"
#include "stacking/manual/manual_overlay.h"
#include "stacking/manual/manual_stack_dialog.h"
#include "stacking/manual/manual_stack_ids.h"
#include "tests/editing/edit_dialog_fixture.h"
#include "tests/shell/testkit/chooser_script.h"
#include "tests/shell/testkit/dialog_driver.h"
#include "tests/shell/testkit/dialog_resource.h"
#include "tests/shell/testkit/live_counts.h"
#include "tests/shell/testkit/message_script.h"
#include "tests/shell/testkit/picture_series.h"

namespace {

// The dialog driver finds the window by this caption, and the template test below requires both
// dialog templates to carry it.
constexpr char kTitle[] = "Manuelle Überlagerung von Bildern einer Serie (immer Maßstab 1:1)";
constexpr int kW = 60, kH = 40;

// A ramp that rises by 37 per column and 11 per row, from 1000 at (0,0) to 3612 at (59,39). No two
// horizontal neighbours are equal, so a picture placed even one column off shows up in the sum.
int16_t A(int x, int y) { return int16_t(1000 + x * 37 + y * 11); }

class ManualStackDialogTest : public EditDialogTest {
 protected:
  void SetUp() override {
    EditDialogTest::SetUp();
    gProgramState.ScreenHeight = 1024;
    gProgramState.Scalefactor = 1.0;
    // Starting shift values that are not zero let the tests see that opening the dialog sets X to
    // 0 and that cancelling brings back the 7.
    gProgramState.OverlayShift = OverlayShiftRecord{7, 7, 0.5};
  }
  void TearDown() override {
    // Lifts the allocation limit even when the limit test stops early, so later tests allocate
    // normally.
    SetAllocationLimit(0);
    EditDialogTest::TearDown();
  }

  static std::string File(const char* name) { return std::string(gProgramState.ProgramDirectory) + "\\" + name; }

  // A grey FITS picture of w x h from value(x, y), written through buffer D.
  template <typename F>
  static std::string WriteFits(const char* name, int w, int h, F value) {
    // Buffer slot 4 is used only as scratch. The picture is drawn into it, saved as FITS in the
    // program directory and then cleared, so no slot outside the test keeps it.
    Picture(4, name, w, h, 0, [&](int x, int y, int) { return value(x, y); });
    ImageHeader header;
    GetSlotHeader(&header, 4, &gProgramState);
    const std::string path = File(name);
    EXPECT_TRUE(SaveImageFile(path.c_str(), "fts", 0, GetSlotPixels(4, &gProgramState), &header));
    ClearSlot(4, &gProgramState);
    return path;
  }
  // Clicks the button `times` times in a row, one step per click.
  static void Press(HWND dlg, int id, int times = 1) {
    for (int i = 0; i < times; ++i) DialogDriver::Click(dlg, id);
  }
};

TEST_F(ManualStackDialogTest, BothSizesHoldEveryControlAndFitTheirScreens) {
  const struct {
    const char* name;
    int width, height;
  } sizes[] = {{"handanpass800", 800, 600}, {"handanpass1024", 1024, 768}};
  const struct {
    int id;
    const char* text;
  } controls[] = {
      {IDC_MAN_NEXT, "&Nächstes !"}, {IDC_MAN_NAME, "Keines"},   {IDC_MAN_ADD, "Add&ieren"},
      {IDC_MAN_NUMBER, "Bild Nr.: 1"}, {IDC_MAN_UP, "Auf"},        {IDC_MAN_LEFT, "Links"},
      {IDC_MAN_RIGHT, "Rechts"},       {IDC_MAN_DOWN, "Ab"},       {IDC_MAN_ANTICLOCKWISE, "! Uh&r"},
      {IDC_MAN_CLOCKWISE, "&Uhr"},     {IDC_MAN_TARGET, "Text"},   {IDC_MAN_OK, "&Gut"},
      {IDC_MAN_CANCEL, "&Abbruch"},
  };
  for (const auto& s : sizes) {
    DialogResourceProbe probe(s.name);
    ASSERT_TRUE(probe.Ok()) << s.name;
    EXPECT_EQ(kTitle, probe.Title());
    for (const auto& c : controls) EXPECT_EQ(c.text, probe.Text(c.id)) << s.name << " " << c.id;
    const std::vector<std::string> texts = probe.Texts();
    for (const char* label : {"Nächstes Bild", "Zentrieren", "Bild bewegen", "Bild drehen", "Ziel :"})
      EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), label)) << s.name << " " << label;
    // With "&Gut" as the default push button, Enter accepts the dialog.
    EXPECT_TRUE(probe.StyleOf(IDC_MAN_OK) & BS_DEFPUSHBUTTON);
    EXPECT_LE(probe.Size().cx, s.width);
    EXPECT_LE(probe.Size().cy, s.height);
  }
}

// Picture B is A moved 5 pixels to the right: placed 5 to the right again
// it falls onto A, and the mean is A wherever both cover it.
TEST_F(ManualStackDialogTest, APictureMovedBackOntoTheFirstGivesItsMean) {
  // A loaded buffer A makes "&Gut" ask before overwriting, and its old samples can then be
  // compared with the undo copy.
  LoadPicture(1, "alt.fts", 20, 10, 0);
  const std::vector<int16_t> old = Samples(1);
  const std::string a = WriteFits("a.fts", kW, kH, A);
  // B(x,y) = A(x-5,y). Columns 0 to 4 are filled with 20000, so wrong placement would show.
  // Shifted back by 5, B's column 15 lands on A's column 10 with the same value, and the mean
  // there is (A+A)/2 = A.
  const std::string b = WriteFits("b.fts", kW, kH, [](int x, int y) { return x >= 5 ? A(x - 5, y) : int16_t(20000); });
  // The count is taken after the files are written, so only what the dialog leaves behind is
  // compared at the end.
  const long blocks = LiveMemBlocks();
  ChooserScript choosers;
  choosers.Choose(a).Choose(b);
  MessageBoxScript boxes;
  // Answers yes to the overwrite question raised by "&Gut".
  boxes.Answer(IDYES);
  DialogDriver driver;
  driver.Then(kTitle, [](HWND dlg) {
    EXPECT_TRUE(HotKeyDialogTitle[kHotKeyManual] == DialogDriver::Title(dlg));
    EXPECT_EQ("Puffer A", DialogDriver::ItemText(dlg, IDC_MAN_TARGET));
    EXPECT_EQ("leer", DialogDriver::ItemText(dlg, IDC_MAN_NUMBER));
    EXPECT_EQ(0, gProgramState.OverlayShift.X);
    EXPECT_FALSE(Enabled(dlg, IDC_MAN_OK));
    EXPECT_FALSE(Enabled(dlg, IDC_MAN_ADD));
    Press(dlg, IDC_MAN_RIGHT);
    // Move buttons do nothing while no picture is loaded.
    EXPECT_EQ(0, gProgramState.OverlayShift.X) << "nothing to place without a picture";
    Press(dlg, IDC_MAN_NEXT);
    EXPECT_EQ("a.fts", DialogDriver::ItemText(dlg, IDC_MAN_NAME));
    EXPECT_TRUE(Enabled(dlg, IDC_MAN_ADD));
    Press(dlg, IDC_MAN_RIGHT);
    EXPECT_EQ(0, gProgramState.OverlayShift.X) << "the first picture is the reference";
    Press(dlg, IDC_MAN_ADD);
    EXPECT_EQ("Bild 1", DialogDriver::ItemText(dlg, IDC_MAN_NUMBER));
    EXPECT_FALSE(Enabled(dlg, IDC_MAN_ADD));
    EXPECT_TRUE(Enabled(dlg, IDC_MAN_OK));
    Press(dlg, IDC_MAN_NEXT);
    Press(dlg, IDC_MAN_RIGHT, 5);
    // Each "Rechts" press lowers X by one, so five presses give -5.
    EXPECT_EQ(-5, gProgramState.OverlayShift.X);
    Press(dlg, IDC_MAN_ADD);
    EXPECT_EQ("Bild 2", DialogDriver::ItemText(dlg, IDC_MAN_NUMBER));
    Press(dlg, IDC_MAN_OK);
  });
  SendCommand(IDM_MANUAL_STACK);
  EXPECT_TRUE(driver.Done());
  ASSERT_EQ(1u, boxes.Count());
  EXPECT_EQ("Soll der Puffer überladen werden ?", boxes.Box(0).text);
  ImageHeader h;
  ASSERT_TRUE(GetSlotHeader(&h, 1, &gProgramState));
  ASSERT_EQ(kW, h.width);
  ASSERT_EQ(kH, h.height);
  const std::vector<int16_t> target = Samples(1);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) ASSERT_EQ(A(x, y), target[size_t(y) * kW + x]) << x << "," << y;
  ImageMetadata md;
  GetSlotMetadata(&md, 1, &gProgramState);
  EXPECT_STREQ("Von Hand überlagertes Bild", md.path);
  // Slot 5 holds the 20x10 picture that buffer A held before.
  EXPECT_EQ(old, Samples(5)) << "the undo copy holds the old picture";
  // Exactly one block more than before: the picture installed in buffer A.
  EXPECT_EQ(blocks + 1, LiveMemBlocks()) << "only the installed picture is left";
}

// The rotation shown is the rotation added: B turned by 1 degree goes into
// the sum as the operator turns it.
TEST_F(ManualStackDialogTest, TheTurnShownIsTheTurnAdded) {
  const std::string a = WriteFits("a.fts", kW, kH, A);
  ChooserScript choosers;
  choosers.Choose(a).Choose(a);
  DialogDriver driver;
  driver.Then(kTitle, [](HWND dlg) {
    Press(dlg, IDC_MAN_NEXT);
    Press(dlg, IDC_MAN_ADD);
    Press(dlg, IDC_MAN_NEXT);
    // Ten anticlockwise steps minus one clockwise step give a net turn of 9 steps, the 9 *
    // kManualAngleStep used at the resample below.
    Press(dlg, IDC_MAN_ANTICLOCKWISE, 10);
    Press(dlg, IDC_MAN_CLOCKWISE);
    Press(dlg, IDC_MAN_ADD);
    Press(dlg, IDC_MAN_OK);
  });
  // Opened straight from the large template. The result 1 is what "&Gut" ends with.
  EXPECT_EQ(1, DialogBoxParamA(GetModuleHandleA(nullptr), "handanpass1024", Frame(), ManualStackDlgProc, 0));
  EXPECT_TRUE(driver.Done());
  // The file as loaded, turned by the operator.
  ImageHeader h;
  ImageMetadata md;
  InitImageHeader(&h);
  InitImageMetadata(&md);
  int16_t* loaded = nullptr;
  ASSERT_TRUE(LoadImageFile(a.c_str(), "fts", 0, &loaded, &h, &md));
  std::vector<int16_t> first(loaded, loaded + size_t(kW) * kH), turned(first.size());
  FreeMem(&loaded);
  // Turns the loaded picture about its centre (30,20) by the same 9 steps at scale 1.0, giving
  // what the dialog should have added.
  ASSERT_EQ(IMG_OK, ResampleImage(&h, &h, first.data(), turned.data(), kW / 2, kH / 2, 9 * kManualAngleStep, 1.0, 3));
  const std::vector<int16_t> target = Samples(1);
  int differing = 0;
  for (size_t i = 0; i < first.size(); ++i) {
    // Where the turned picture has samples, the sum is the truncated mean: 1500 and 1521 give
    // 1510. Elsewhere it is the first picture alone.
    const int want = turned[i] > 0 ? (first[i] + turned[i]) / 2 : first[i];
    ASSERT_EQ(want, target[i]) << i;
    differing += target[i] != first[i];
  }
  // More than 100 changed samples prove the turn was applied and not just shown.
  EXPECT_GT(differing, 100) << "the turn reached the sum";
}

TEST_F(ManualStackDialogTest, APictureThatDoesNotFitIsRefusedAndGutKeepsTheMean) {
  const std::string a = WriteFits("a.fts", kW, kH, A);
  // 40x30 does not match the 60x40 of the first picture added, so the second "Nächstes" must
  // refuse it.
  const std::string small = WriteFits("klein.fts", 40, 30, [](int x, int y) { return int16_t(x + y + 1); });
  const std::string broken = File("kaputt.bmp");
  ASSERT_TRUE(WriteBrokenPicture(broken));
  ChooserScript choosers;
  choosers.Choose(a).Choose(small).Choose(broken);
  MessageBoxScript boxes;
  DialogDriver driver;
  driver.Then(kTitle, [&](HWND dlg) {
    Press(dlg, IDC_MAN_NEXT);
    Press(dlg, IDC_MAN_ADD);
    Press(dlg, IDC_MAN_NEXT);
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ("Neues Bild paßt nicht zu den anderen !", boxes.Box(0).text);
    EXPECT_FALSE(Enabled(dlg, IDC_MAN_ADD));
    Press(dlg, IDC_MAN_LEFT);
    EXPECT_EQ(0, gProgramState.OverlayShift.X) << "no picture to place";
    Press(dlg, IDC_MAN_NEXT);
    EXPECT_EQ("Bild " + broken + " nicht ladbar !", boxes.Boxes().back().text);
    EXPECT_FALSE(Enabled(dlg, IDC_MAN_ADD));
    // Forces a full paint while no current picture is loaded, before "&Gut" is pressed.
    RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Press(dlg, IDC_MAN_OK);
  });
  EXPECT_EQ(1, DialogBoxParamA(GetModuleHandleA(nullptr), "handanpass1024", Frame(), ManualStackDlgProc, 0));
  EXPECT_TRUE(driver.Done());
  ImageHeader h;
  ASSERT_TRUE(GetSlotHeader(&h, 1, &gProgramState));
  EXPECT_EQ(kW, h.width) << "the sum's size";
  const std::vector<int16_t> target = Samples(1);
  // Index 9 * 60 + 7 is (7,9). The sum holds only A, so neither refused picture reached it.
  EXPECT_EQ(A(7, 9), target[9 * kW + 7]);
}

TEST_F(ManualStackDialogTest, WithoutRoomForTheSumNothingCanBeAdded) {
  const std::string a = WriteFits("a.fts", kW, kH, A);
  ChooserScript choosers;
  choosers.Choose(a);
  MessageBoxScript boxes;
  const long blocks = LiveMemBlocks();
  DialogDriver driver;
  driver.Then(kTitle, [&](HWND dlg) {
    // The limit is 60 * 40 * 3 = 7200 bytes. The picture at 2 bytes a sample needs 4800 and fits;
    // the sum at 4 bytes a sample needs 9600 and does not.
    SetAllocationLimit(kW * kH * 3);   // the picture fits, its sum (4 bytes a sample) does not
    Press(dlg, IDC_MAN_NEXT);
    // Lifted right after the failing load, so the rest of the dialog allocates normally.
    SetAllocationLimit(0);
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ("Nicht genug Speicher !", boxes.Box(0).text);
    EXPECT_FALSE(Enabled(dlg, IDC_MAN_ADD));
    Press(dlg, IDC_MAN_ADD);
    EXPECT_FALSE(Enabled(dlg, IDC_MAN_OK));
    Press(dlg, IDC_MAN_CANCEL);
  });
  // Cancel ends the dialog with 0.
  EXPECT_EQ(0, DialogBoxParamA(GetModuleHandleA(nullptr), "handanpass1024", Frame(), ManualStackDlgProc, 0));
  EXPECT_TRUE(driver.Done());
  // Nothing allocated during the failed load is left behind.
  EXPECT_EQ(blocks, LiveMemBlocks());
  EXPECT_EQ(7, gProgramState.OverlayShift.X) << "cancel restores";
}

}  // namespace
