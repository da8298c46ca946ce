// Boxes shown while a dialog of the menu is open, through the real frame,
// dialogs and boxes, on a desktop of the test's own: after "OK" the dialog
// is in front and the frame still disabled, the menu does not open the dialog
// a second time, the dialog ends with its own button, and its choosers
// belonged to it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/buffer_window.h"
#include "editing/calibration/calibration_ids.h"
#include "imageio/picture_dialog_ids.h"
#include "shell/menu_ids.h"
#include "stacking/batch/batch_ids.h"
#include "stacking/recenter/series_run_ids.h"
#include "stacking/setup/setup_ids.h"
#include "stacking/timelapse/time_lapse_ids.h"
#include "tests/app/app_fixture.h"
#include "tests/shell/testkit/chooser_script.h"
#include "tests/shell/testkit/dialog_driver.h"
#include "tests/shell/testkit/picture_series.h"

namespace {

bool IsBox(HWND window) {
  const std::string title = DialogDriver::Title(window);
  return title == "Fehlermeldung" || title == "Programmhinweis" || title == "Programmfrage";
}

class DialogBoxTest : public ShownAppTest {
 protected:
  void SetUp() override {
    ShownAppTest::SetUp();
    dir_ = std::string(gProgramState.ProgramDirectory) + "\\boxes";
    CreateDirectoryA(dir_.c_str(), nullptr);
    WriteTinySeries(dir_ + "\\roh", 3, 32, 24, false);
    ASSERT_TRUE(WriteBrokenPicture(At("kaputt001.bmp")));
    ASSERT_TRUE(WriteBrokenPicture(At("kaputt.avi")));
    gProgramState.RecenterFormat = 0;   // BMP, the format of the raw frames
    gProgramState.NotClose = 1;         // the re-centring dialog stays after its run
    std::snprintf(gProgramState.RecenterPath, sizeof gProgramState.RecenterPath, "%s", dir_.c_str());
    std::snprintf(gProgramState.CurrentPath, sizeof gProgramState.CurrentPath, "%s\\", dir_.c_str());
    LoadPicture(1, "mond.fts", 32, 24, 0);
    RefreshBufferWindow(1);
  }
  std::string At(const char* name) const { return dir_ + "\\" + name; }

  std::string dir_;
};

struct Row {
  const char* what;
  UINT command;
  const char* title;
  std::function<void(ChooserScript*, const std::string& dir)> choose;
  std::vector<int> provoke;   // buttons pressed one after the other
  int close;
  int active;                 // A holds a picture, B none (no question before the dialog)
};

TEST_F(DialogBoxTest, AfterABoxTheDialogStaysInFrontAndAlone) {
  const Row rows[] = {
      {"dark frame", IDM_DARK_FRAME, "Dunkelstromkorrektur von Puffer A",
       [](ChooserScript* c, const std::string& d) { c->Choose(d + "\\kaputt001.bmp"); }, {IDC_DARK_FETCH},
       IDC_DARK_CANCEL, 1},
      {"flat field", IDM_FLAT_FIELD, "Flatfieldkorrektur von Puffer A",
       [](ChooserScript* c, const std::string& d) { c->Choose(d + "\\kaputt001.bmp"); }, {IDC_FLAT_FETCH},
       IDC_FLAT_CANCEL, 1},
      {"batch", IDM_BATCH, "Stapelverarbeitung zum Überlagern von Bildserien",
       [](ChooserScript* c, const std::string& d) { c->ChooseFiles(d, {"roh001.bmp"}); }, {IDC_BATCH_MULTI},
       IDC_BATCH_CANCEL, 2},
      {"re-centring", IDM_RECENTER, "Rezentrieren, Vorverarbeitung und Wiederabspeichern von Bildserien",
       [](ChooserScript* c, const std::string& d) { c->Choose(d + "\\roh001.bmp"); }, {IDC_SR_NEXT}, IDC_SR_CLOSE, 2},
      {"AVI splitting", IDM_AVI_SPLIT, "AVI-File in Einzelbilder zerlegen",
       [](ChooserScript* c, const std::string& d) { c->Choose(d + "\\kaputt.avi").ChooseDirectory(d + "\\"); },
       {IDC_AVI_CHOOSE, IDC_AVI_TARGET, IDC_AVI_OK}, IDC_AVI_CANCEL, 2},
      {"time lapse", IDM_TIME_LAPSE, "Durchnummerierte Zeitreihen für Chronoreel generieren",
       [](ChooserScript* c, const std::string& d) {
         c->Choose(d + "\\kaputt001.bmp").ChooseDirectory(d + "\\");
       },
       {IDC_TL_SOURCE, IDC_TL_TARGET, IDC_TL_OK}, IDC_TL_CANCEL, 2},
      {"one-page stacking", IDM_STACK_CLASSIC, "Überlagern von Bildserien",
       [](ChooserScript* c, const std::string& d) { c->Choose(d + "\\kaputt001.bmp"); }, {IDC_CL_NEXT},
       IDC_CL_CANCEL, 2},
      {"step-by-step stacking", IDM_STACK_WIZARD, "Überlagern von Bildserien, Schritt für Schritt",
       [](ChooserScript* c, const std::string& d) { c->Choose(d + "\\kaputt001.bmp"); }, {IDC_WZ_PREVIOUS, IDC_WZ_NEXT},
       IDC_WZ_CANCEL, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    gProgramState.ActiveBuffer = r.active;
    ChooserScript choosers;
    r.choose(&choosers, dir_);
    DialogDriver driver;
    HWND dialog = nullptr;
    int boxes = 0, seconds = 0;
    bool provoked = false, checked = false;
    driver.Then(r.title, [&](HWND dlg) {
      dialog = dlg;
      for (int id : r.provoke) DialogDriver::Click(dlg, id);
      provoked = true;
    });
    driver.Until(nullptr, [&](HWND dlg) {
      if (IsBox(dlg)) {
        ++boxes;
        DialogDriver::Click(dlg, IDOK);
        return false;
      }
      // The stacking dialogs ask for the centring method before the series.
      if (DialogDriver::Title(dlg) == "Zentriermethode") {
        DialogDriver::Click(dlg, IDC_CTR_OK);
        return false;
      }
      if (dlg != dialog || !provoked) return false;
      // Under Wine the activation after a box comes through the X server:
      // for a moment no window is in front.
      if (!GetForegroundWindow()) return false;
      EXPECT_LT(0, boxes) << "no box was provoked";
      EXPECT_EQ(dialog, GetForegroundWindow());
      EXPECT_FALSE(IsWindowEnabled(Frame()));
      SendCommand(r.command);
      checked = true;
      return true;
    });
    // A second dialog, if the menu opened one, is closed first; then the
    // first one with its own button.
    driver.Until(nullptr, [&](HWND dlg) {
      if (!checked || IsBox(dlg)) return false;
      if (dlg != dialog) {
        ++seconds;
        DialogDriver::Click(dlg, r.close);
        return false;
      }
      DialogDriver::Click(dlg, r.close);
      return true;
    });
    SendCommand(r.command);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(0, seconds) << "the menu opened the dialog a second time";
    EXPECT_FALSE(IsWindow(dialog)) << "the dialog ended with its own button";
    EXPECT_TRUE(IsWindowEnabled(Frame()));
    // The choosers belonged to the dialog as well.
    for (size_t i = 0; i < choosers.Count(); ++i) EXPECT_EQ(dialog, choosers.Chooser(i).owner) << i;
  }
}

}  // namespace
