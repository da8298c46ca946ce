// The dialog "timelapse" opened through its menu item: its controls from
// the settings, the two choosers, the pre-treatment set-up, "&Gut" only with
// a source and a target and not while writing, a written series read back
// as JPEG pictures, and a failure that is shown while the dialog stays.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editing/contrast/contrast_ids.h"
#include "imageio/picture_files.h"
#include "imagelib/contrast.h"
#include "shell/menu_ids.h"
#include "stacking/series/native_pictures.h"
#include "stacking/setup/setup_ids.h"
#include "stacking/timelapse/time_lapse_dialog.h"
#include "stacking/timelapse/time_lapse_ids.h"
#include "tests/app/app_fixture.h"
#include "tests/imagelib/random_image.h"
#include "tests/shell/testkit/chooser_script.h"
#include "tests/shell/testkit/dialog_driver.h"
#include "tests/shell/testkit/dialog_resource.h"
#include "tests/shell/testkit/message_script.h"

namespace {

// The caption of the dialog template; DialogDriver steps are matched to the open dialog by this
// title, and the template test compares it with the resource.
constexpr char kTitle[] = "Durchnummerierte Zeitreihen für Chronoreel generieren";

bool Enabled(HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)) != 0; }
bool Checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }
// Reads the position of a scroll bar control (SB_CTL), the value the dialog shows in the text item
// beside it.
int BarPos(HWND dlg, int id) { return GetScrollPos(GetDlgItem(dlg, id), SB_CTL); }
// Sends WM_HSCROLL to the dialog with the bar's handle in lParam, the way a scroll bar control
// notifies its parent, so the dialog's own handler moves the bar, clamps it and rewrites the text
// beside it.
void Scroll(HWND dlg, int id, WORD request) {
  SendMessageA(dlg, WM_HSCROLL, MAKEWPARAM(request, 0), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

// Holds a step so that the dialog can be looked at (TYVORN_SHOT_PAUSE ms).
void PauseForAShot() {
  // Without the variable there is no pause; atoi gives 0 for text that is not a number, so
  // Sleep(0) returns at once.
  if (const char* ms = std::getenv("TYVORN_SHOT_PAUSE")) Sleep(DWORD(std::atoi(ms)));
}

class TimeLapseDialogTest : public AppTest {
 protected:
  // Every setting the dialog shows is fixed here, so each test starts from Intpict 3, factor 2, no
  // fades and no pre-treatment unless it changes them before sending the command.
  void SetUp() override {
    AppTest::SetUp();
    ProgramState* ps = &gProgramState;
    ps->Intpict = 3, ps->Resizefak = 2, ps->IsAufblende = 0, ps->IsAbblende = 0;
    ps->Preprocess = 0, ps->Scalefactor = 1.0;
    ps->IsDarkcurrent = ps->IsFlatfield = ps->IsNoisefilter = ps->RGBCorrection = 0;
    ps->FitImageEqualizing = ps->HotPixelList.RemoveHotPixel = 0;
    std::snprintf(ps->CurrentPath, sizeof ps->CurrentPath, "%s", "C:\\bilder");
    // Empty paths leave the dialog with no source and no target, which keeps "&Gut" disabled until
    // both choosers have run.
    TimeLapseSourcePath[0] = TimeLapseTargetDir[0] = '\0';
    dir_ = std::string(ps->ProgramDirectory) + "\\";
    // The program directory is the process's: a series an earlier test
    // wrote must not count as this test's.
    CreateDirectoryA((dir_ + "film").c_str(), nullptr);
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((dir_ + "film\\*.jpg").c_str(), &found);
    // more starts true only when a first file was found; each pass deletes the file just found and
    // asks for the next, so an empty folder deletes nothing.
    for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileA(search, &found))
      DeleteFileA((dir_ + "film\\" + found.cFileName).c_str());
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
  }

  // Colour sources "<stem>0000.png", ... of 64 x 48 in the program directory.
  void WriteSources(const char* stem, int count, int width = 64) {
    for (int i = 0; i < count; ++i) {
      const ImageHeader h = testimg::Header(width, 48, true);
      // A different seed per source, so consecutive sources differ and a blend can be told from
      // either of them.
      const testimg::Samples s = testimg::Random(h, 20 + uint32_t(i), 1000, 30000);
      char name[64];
      std::snprintf(name, sizeof name, "%s%04d.png", stem, i);
      ASSERT_EQ(1, SaveNativePicture((dir_ + name).c_str(), ".png", s.data(), &h));
    }
  }
  // Path of output picture `number` in the film folder, with the four digits the sources written
  // here carry.
  std::string Out(int number) const {
    char name[32];
    std::snprintf(name, sizeof name, "film\\pic_%04d.jpg", number);
    return dir_ + name;
  }
  static int Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

  std::string dir_;
};

TEST_F(TimeLapseDialogTest, TheTemplateHoldsEveryControl) {
  DialogResourceProbe probe("timelapse");
  ASSERT_TRUE(probe.Ok());
  EXPECT_EQ(kTitle, probe.Title());
  const struct {
    int id;
    const char* text;
  } controls[] = {
      {IDC_TL_SOURCE, "Erstes Quellbild"},          {IDC_TL_TARGET, "Zielverzeichnis"},
      {IDC_TL_PREPROCESS, "Quellbilder vorbehandeln"}, {IDC_TL_FADE_IN, "Aufblende"},
      {IDC_TL_FADE_OUT, "Abblende"},                 {IDC_TL_SETUP, "Einstellung Vorbeh..."},
      {IDC_TL_OK, "&Gut"},                           {IDC_TL_CANCEL, "&Abbruch"},
  };
  for (const auto& c : controls) EXPECT_EQ(c.text, probe.Text(c.id)) << c.id;
  for (int id : {IDC_TL_INTPICT, IDC_TL_RESIZE}) EXPECT_EQ("ScrollBar", probe.ClassOf(id));
  EXPECT_LE(probe.Size().cx, 800);
  EXPECT_LE(probe.Size().cy, 600);
}

TEST_F(TimeLapseDialogTest, ChoosingSourceAndTargetEnablesGutWhichWritesTheSeries) {
  WriteSources("jup", 3);
  ProgramState* ps = &gProgramState;
  // Intpict 0 puts its bar at the lower end, and the test scrolls it to 1; with both fades on,
  // three sources give the thirteen pictures checked at the end.
  ps->Intpict = 0, ps->IsAufblende = 1, ps->IsAbblende = 1;
  // The dialog takes its source and target buffer from the active buffer, which is why 2 is
  // expected for both below.
  ps->ActiveBuffer = 2;
  ChooserScript choosers;
  choosers.Choose(dir_ + "jup0000.png");
  choosers.ChooseDirectory(dir_ + "film");
  bool sawRun = false;
  DialogDriver driver;
  driver.Then(kTitle, [&sawRun](HWND dlg) {
    EXPECT_EQ(2, gProgramState.SourceBuffer);
    EXPECT_EQ(2, gProgramState.TargetBuffer);
    EXPECT_FALSE(Checked(dlg, IDC_TL_PREPROCESS));
    EXPECT_FALSE(Enabled(dlg, IDC_TL_SETUP)) << "only while pre-treating";
    EXPECT_TRUE(Checked(dlg, IDC_TL_FADE_IN));
    EXPECT_TRUE(Checked(dlg, IDC_TL_FADE_OUT));
    EXPECT_EQ(0, BarPos(dlg, IDC_TL_INTPICT));
    EXPECT_EQ("0", DialogDriver::ItemText(dlg, IDC_TL_INTPICT_TEXT));
    EXPECT_EQ(2, BarPos(dlg, IDC_TL_RESIZE));
    EXPECT_EQ("2", DialogDriver::ItemText(dlg, IDC_TL_RESIZE_TEXT));
    EXPECT_FALSE(Enabled(dlg, IDC_TL_OK)) << "no source, no target";
    DialogDriver::Click(dlg, IDC_TL_OK);   // ignored
    DialogDriver::Click(dlg, IDC_TL_SOURCE);
    EXPECT_FALSE(Enabled(dlg, IDC_TL_OK)) << "no target yet";
    DialogDriver::Click(dlg, IDC_TL_TARGET);
    EXPECT_TRUE(Enabled(dlg, IDC_TL_OK));
    // One in-between picture; the factor stays at 6 and 1 at its ends.
    Scroll(dlg, IDC_TL_INTPICT, SB_LINERIGHT);
    EXPECT_EQ("1", DialogDriver::ItemText(dlg, IDC_TL_INTPICT_TEXT));
    // Seven steps left from 2 overrun the lower end; the text reading 1 shows that the bar clamps
    // instead of reaching 0.
    for (int i = 0; i < 7; ++i) Scroll(dlg, IDC_TL_RESIZE, SB_LINELEFT);
    EXPECT_EQ("1", DialogDriver::ItemText(dlg, IDC_TL_RESIZE_TEXT));
    // One step right brings the factor back to 2, so the 64 x 48 sources come out as 32 x 24.
    Scroll(dlg, IDC_TL_RESIZE, SB_LINERIGHT);
    PauseForAShot();
    // Inside the run, at a picture it names: nothing that could change the
    // run is enabled. Seen from the run itself, as a fast run may end before
    // the driver's next tick.
    const TextWatch watch(GetDlgItem(dlg, IDC_TL_STATUS), [&](const std::string& text) {
      if (sawRun || text.find("pic_") == std::string::npos) return;
      sawRun = true;
      for (int id : {IDC_TL_OK, IDC_TL_SOURCE, IDC_TL_TARGET, IDC_TL_PREPROCESS, IDC_TL_INTPICT, IDC_TL_RESIZE})
        EXPECT_FALSE(Enabled(dlg, id)) << id;
    });
    DialogDriver::Click(dlg, IDC_TL_OK);   // returns once the series is written
  });
  MessageBoxScript boxes;
  SendCommand(IDM_TIME_LAPSE);
  EXPECT_TRUE(driver.Done());
  EXPECT_TRUE(sawRun);
  // When boxes did appear, the first one's text is printed to show what the dialog reported.
  EXPECT_EQ(0u, boxes.Count()) << (boxes.Count() ? boxes.Box(0).text : "");

  // Exactly two choosers open, the source picture first and then the target folder.
  ASSERT_EQ(2u, choosers.Count());
  EXPECT_EQ("Erstes Bild der Rohbildreihe auswählen", choosers.Chooser(0).title);
  EXPECT_EQ("Bildformate", choosers.Chooser(0).filter.at(0));
  EXPECT_EQ("Zielverzeichnis für Chronoreel festlegen", choosers.Chooser(1).title);
  EXPECT_EQ((std::vector<std::string>{"JPEG Format", "*.jpg", "Alle Dateien", "*.*"}), choosers.Chooser(1).filter);
  EXPECT_EQ(dir_ + "jup0000.png", std::string(TimeLapseSourcePath));
  // The chosen folder is stored with a trailing backslash, to which the output names are appended.
  EXPECT_EQ(dir_ + "film\\", std::string(TimeLapseTargetDir));
  EXPECT_EQ(1, ps->Intpict);
  EXPECT_EQ(2, ps->Resizefak);

  // 4 + 1 + 2 x 2 + 4 pictures of half the size, and nothing beyond.
  for (int i = 0; i < 13; ++i) {
    SCOPED_TRACE(i);
    int16_t* samples = nullptr;
    ImageHeader h;
    ImageMetadata m;
    InitImageHeader(&h);
    InitImageMetadata(&m);
    ASSERT_EQ(1, LoadImageFile(Out(i).c_str(), ".jpg", 0, &samples, &h, &m));
    EXPECT_EQ(32, h.width);
    EXPECT_EQ(24, h.height);
    FreeMem(&samples);
  }
  EXPECT_FALSE(Exists(Out(13)));
}

TEST_F(TimeLapseDialogTest, AFailedSeriesIsShownTheDialogStaysAndAbbruchRestores) {
  WriteSources("saturn", 2);
  // A name without a number, and a third source wider than the others.
  const ImageHeader h = testimg::Header(80, 48, true);
  const testimg::Samples s = testimg::Random(h, 5, 1000, 30000);
  // mars.png carries no number, so the first "&Gut" must be refused with the "keine Nummer"
  // message.
  ASSERT_EQ(1, SaveNativePicture((dir_ + "mars.png").c_str(), ".png", s.data(), &h));
  // saturn0002 is 80 wide while 0000 and 0001 are 64, so the second run writes two pictures and
  // stops at the third source.
  ASSERT_EQ(1, SaveNativePicture((dir_ + "saturn0002.png").c_str(), ".png", s.data(), &h));
  // Live blocks before the command; after Abbruch the count must be the same, so both failed runs
  // must free their buffers.
  const long blocks = LiveMemBlocks();
  // A target set before the command is shown in the dialog, so a chosen source alone enables
  // "&Gut".
  std::snprintf(TimeLapseTargetDir, sizeof TimeLapseTargetDir, "%sfilm\\", dir_.c_str());
  ChooserScript choosers;
  // Chooser answers are queued in order: the first source click gets mars.png, the second
  // saturn0000.png.
  choosers.Choose(dir_ + "mars.png");
  choosers.Choose(dir_ + "saturn0000.png");
  // With no in-between pictures and no fades from SetUp, each source gives one picture, so
  // pic_0000 and pic_0001 come from saturn0000 and saturn0001.
  gProgramState.Intpict = 0;
  DialogDriver driver;
  driver.Then(kTitle, [this](HWND dlg) {
    EXPECT_EQ(TimeLapseTargetDir, DialogDriver::ItemText(dlg, IDC_TL_TARGET_NAME)) << "kept from before";
    // The factor goes from 2 to 3 inside the dialog; Abbruch must put it back to 2.
    Scroll(dlg, IDC_TL_RESIZE, SB_LINERIGHT);
    DialogDriver::Click(dlg, IDC_TL_SOURCE);
    DialogDriver::Click(dlg, IDC_TL_OK);
    EXPECT_TRUE(IsWindow(dlg));
    EXPECT_TRUE(Enabled(dlg, IDC_TL_OK)) << "back after the failure";
    DialogDriver::Click(dlg, IDC_TL_SOURCE);
    DialogDriver::Click(dlg, IDC_TL_OK);
    EXPECT_TRUE(IsWindow(dlg));
    EXPECT_TRUE(Exists(Out(1)));
    EXPECT_FALSE(Exists(Out(2)));
    DialogDriver::Click(dlg, IDC_TL_CANCEL);
  });
  MessageBoxScript boxes;
  SendCommand(IDM_TIME_LAPSE);
  EXPECT_TRUE(driver.Done());
  // One error box per failed run, in the order of the runs.
  ASSERT_EQ(2u, boxes.Count());
  EXPECT_EQ("Fehlermeldung", boxes.Box(0).title);
  EXPECT_EQ(static_cast<UINT>(MB_ICONSTOP), boxes.Box(0).Icon());
  EXPECT_NE(std::string::npos, boxes.Box(0).text.find("trägt keine Nummer vor der Endung !")) << boxes.Box(0).text;
  EXPECT_NE(std::string::npos, boxes.Box(1).text.find("saturn0002.png\npaßt nicht zu den anderen Bildern !"))
      << boxes.Box(1).text;
  EXPECT_EQ(2, gProgramState.Resizefak) << "Abbruch brings the settings back";
  EXPECT_EQ(blocks, LiveMemBlocks()) << "every buffer freed";
}

// The curve of the last accepted contrast dialog stays after the dialog and
// reaches every source; a cancelled dialog changes nothing. What the series
// writes is compared with the series of pictures mapped beforehand, written
// without a curve.
TEST_F(TimeLapseDialogTest, TheLastAcceptedContrastCurveIsAppliedToTheSeries) {
  ProgramState* ps = &gProgramState;
  // Buffer 1 gets a picture and becomes the active one, so the contrast dialog opens on it.
  LoadPicture(1, "hell.fts", 64, 48, 0);
  ps->ActiveBuffer = 1;
  ps->Contrastchannel = 0;
  ps->ContrastChannels[0].Algorithm = CURVE_POWER;
  ps->ContrastChannels[0].Gamma = 0.4;
  ps->ContrastChannels[0].Toplevel = 32767;
  ps->ContrastChannels[0].Backgroundlevel = 0;
  // The first round closes with IDC_CONTRAST_EDIT and keeps its curve; the second is cancelled
  // after the gamma became 2.5, so a table kept from the second round would darken the middle
  // instead of lifting it.
  for (int edit : {IDC_CONTRAST_EDIT, IDC_CONTRAST_CANCEL}) {
    DialogDriver driver;
    driver.Then("Kontrasteinstellung von Puffer A", [edit](HWND dlg) { DialogDriver::Click(dlg, edit); });
    SendCommand(IDM_CONTRAST);
    EXPECT_TRUE(driver.Done());
    ps->ContrastChannels[0].Gamma = 2.5;   // the cancelled dialog builds another curve
  }
  EXPECT_EQ(nullptr, ps->ContrastLuts[0]) << "the dialog's work table is gone";
  uint16_t* const kept = ps->KeptContrastLuts[0];
  ASSERT_NE(nullptr, kept);
  ASSERT_GT(int(kept[8000]), 8000 + 4000) << "the accepted gamma 0.4 lifts the middle";
  ASSERT_LT(int(kept[8000]), 32000);

  // Grey ramps, and the same through the kept curve.
  const ImageHeader h = testimg::Header(64, 48, false);
  // Each row ramps as x * 500 for x from 0 to 63, 0 to 31500; mapped is the same ramp passed
  // through the kept curve, the result the series must reproduce.
  std::vector<int16_t> ramp(64 * 48), mapped(64 * 48);
  for (size_t i = 0; i < ramp.size(); ++i) {
    ramp[i] = int16_t((i % 64) * 500);
    mapped[i] = int16_t(kept[ramp[i]]);
  }
  for (int i = 0; i < 2; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "mars%04d.png", i);
    ASSERT_EQ(1, SaveNativePicture((dir_ + name).c_str(), ".png", ramp.data(), &h));
    std::snprintf(name, sizeof name, "ref%04d.png", i);
    ASSERT_EQ(1, SaveNativePicture((dir_ + name).c_str(), ".png", mapped.data(), &h));
  }
  CreateDirectoryA((dir_ + "plain").c_str(), nullptr);
  // Loads output i of a folder and returns its middle row (height / 2) with all channels; a
  // picture that fails to load gives an empty row, which the check below rejects.
  auto output = [this](const char* folder, int i) {
    char name[64];
    std::snprintf(name, sizeof name, "%s\\pic_%04d.jpg", folder, i);
    int16_t* samples = nullptr;
    ImageHeader oh;
    ImageMetadata m;
    InitImageHeader(&oh);
    InitImageMetadata(&m);
    EXPECT_EQ(1, LoadImageFile((dir_ + name).c_str(), ".jpg", 0, &samples, &oh, &m)) << name;
    std::vector<int16_t> row;
    if (samples) row.assign(samples + size_t(oh.width) * (oh.height / 2) * SamplesPerPixel(&oh),
                            samples + size_t(oh.width) * (oh.height / 2 + 1) * SamplesPerPixel(&oh));
    FreeMem(&samples);
    return row;
  };
  MessageBoxScript boxes;
  // Both series are written with the same arguments; only the kept curve differs, set for the
  // ramps and cleared for the already mapped references.
  ASSERT_EQ(1, WritePictureSeries((dir_ + "mars0000.png").c_str(), (dir_ + "film\\").c_str(), 0, 1, FALSE, FALSE,
                                  nullptr));
  ps->KeptContrastLuts[0] = nullptr;   // the reference goes out as it is
  ASSERT_EQ(1, WritePictureSeries((dir_ + "ref0000.png").c_str(), (dir_ + "plain\\").c_str(), 0, 1, FALSE, FALSE,
                                  nullptr));
  // The kept table is put back, so the program state ends as the contrast dialog left it.
  ps->KeptContrastLuts[0] = kept;
  EXPECT_EQ(0u, boxes.Count());
  for (int i = 0; i < 2; ++i) {
    const std::vector<int16_t> got = output("film", i), want = output("plain", i);
    ASSERT_EQ(want.size(), got.size()) << i;
    ASSERT_FALSE(got.empty());
    // Both sides went through JPEG, so each sample may differ by a margin instead of being equal.
    for (size_t x = 0; x < got.size(); ++x) EXPECT_NEAR(want[x], got[x], 3 * 128) << i << " " << x;
  }
}

TEST_F(TimeLapseDialogTest, ThePreTreatmentSwitchEnablesItsSetUpPage) {
  DialogDriver driver;
  driver.Then(kTitle, [](HWND dlg) {
    EXPECT_FALSE(Enabled(dlg, IDC_TL_SETUP));
    // Ticking the box sets Preprocess at once, before any "&Gut", and enables the set-up button.
    DialogDriver::Click(dlg, IDC_TL_PREPROCESS);
    EXPECT_TRUE(Checked(dlg, IDC_TL_PREPROCESS));
    EXPECT_EQ(1, gProgramState.Preprocess);
    EXPECT_TRUE(Enabled(dlg, IDC_TL_SETUP));
    DialogDriver::Click(dlg, IDC_TL_SETUP);
  });
  // The set-up button opens the pre-treatment dialog; driver steps run in the order given, so this
  // one is handled before the time-lapse dialog comes back.
  driver.Then("Vorbehandlung von Rohbildern", [](HWND dlg) {
    DialogDriver::Click(dlg, IDC_PRE_DARK);
    DialogDriver::Click(dlg, IDC_PRE_OK);
  });
  driver.Then(kTitle, [](HWND dlg) {
    // The pre-treatment dialog's OK has written its dark-current switch to the program state.
    EXPECT_EQ(1, gProgramState.IsDarkcurrent);
    DialogDriver::Click(dlg, IDC_TL_PREPROCESS);
    EXPECT_FALSE(Enabled(dlg, IDC_TL_SETUP));
    DialogDriver::Click(dlg, IDC_TL_CANCEL);
  });
  SendCommand(IDM_TIME_LAPSE);
  EXPECT_TRUE(driver.Done());
}

}  // namespace
