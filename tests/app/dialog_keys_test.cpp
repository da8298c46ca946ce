// Keys typed into the real dialogs as a user types them, with the keyboard
// hook of start-up, on a desktop of the test's own: Enter presses only what
// the dialog shows, a control a dialog hides is disabled with it, and Escape
// on an open drop-down list closes the list, not its dialog.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "editing/geometry/geometry_ids.h"
#include "imageio/capture/capture_ids.h"
#include "imageio/picture_dialog_ids.h"
#include "shell/keyboard_hook.h"
#include "shell/menu_ids.h"
#include "stacking/batch/batch_ids.h"
#include "stacking/pattern/pattern_dialogs.h"
#include "stacking/pattern/pattern_ids.h"
#include "stacking/recenter/series_run_ids.h"
#include "stacking/rgb_alignment_ids.h"
#include "stacking/setup/classic_stack_dialog.h"
#include "stacking/setup/setup_ids.h"
#include "stacking/setup/setup_pages.h"
#include "stacking/setup/stack_wizard_dialog.h"
#include "stacking/win32/hot_pixel_ids.h"
#include "tests/app/app_fixture.h"
#include "tests/imageio/capture/capture_fixture.h"
#include "tests/shell/testkit/chooser_script.h"
#include "tests/shell/testkit/dialog_driver.h"
#include "tests/shell/testkit/dialog_resource.h"
#include "tests/shell/testkit/message_script.h"
#include "tests/shell/testkit/picture_series.h"

namespace {

constexpr char kBatchTitle[] = "Stapelverarbeitung zum Überlagern von Bildserien";
constexpr char kClassicTitle[] = "Überlagern von Bildserien";
constexpr char kWizardTitle[] = "Überlagern von Bildserien, Schritt für Schritt";

bool Shown(HWND control) { return (GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE) != 0; }

void Press(UINT key) {
  keybd_event(BYTE(key), 0, 0, 0);
  keybd_event(BYTE(key), 0, KEYEVENTF_KEYUP, 0);
}

// A driver step that types `key` once the dialog is in front, as a user
// would: before, the dialog is brought there.
std::function<bool(HWND)> TypeInFront(UINT key, std::function<void(HWND)> before = nullptr) {
  return [key, before](HWND dlg) {
    if (GetForegroundWindow() != dlg) {
      SetForegroundWindow(dlg);
      return false;
    }
    if (before) before(dlg);
    Press(key);
    return true;
  };
}

std::string ReadFile(const std::string& path) {
  std::string bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "(none)";
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
  std::fclose(f);
  return bytes;
}

// Every control of the dialog and of its pages that stands hidden, by id.
std::vector<int> HiddenControls(HWND dialog, bool enabledOnly) {
  std::vector<int> ids;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[16] = "";
    GetClassNameA(c, cls, sizeof cls);
    if (lstrcmpA(cls, "#32770") == 0) {
      for (int id : HiddenControls(c, enabledOnly)) ids.push_back(id);
      continue;
    }
    if (!Shown(c) && (!enabledOnly || IsWindowEnabled(c))) ids.push_back(GetDlgCtrlID(c));
  }
  return ids;
}

// What a dialog showed around an Escape typed into its open drop-down list.
struct EscapeSeen {
  std::string before, after;   // what the dialog holds
  bool dropped = false;        // the list opened
  bool stayed = false;         // the dialog was still there when the list had closed
};

// Queues on the driver: the list opened as a user opens it (the focus on
// it, F4), Escape typed into it, and once the list has closed Escape typed
// again, into the dialog alone.
void QueueEscapeOnTheList(DialogDriver& driver, const char* title, int combo,
                          const std::function<std::string(HWND)>& state, EscapeSeen* seen) {
  driver.Until(title, TypeInFront(VK_F4, [=](HWND dlg) {
    seen->before = state(dlg);
    SetFocus(GetDlgItem(dlg, combo));
  }));
  driver.Until(title, [=](HWND dlg) {
    if (!SendDlgItemMessageA(dlg, combo, CB_GETDROPPEDSTATE, 0, 0)) return false;
    seen->dropped = true;
    Press(VK_ESCAPE);
    return true;
  });
  // The key has been taken once the list is closed; what the hook sent
  // with it, and what that posted, came before the next tick.
  driver.Until(title, [=](HWND dlg) {
    if (SendDlgItemMessageA(dlg, combo, CB_GETDROPPEDSTATE, 0, 0)) return false;
    seen->stayed = IsWindowVisible(dlg) != 0;
    seen->after = state(dlg);
    return true;
  });
  driver.Until(title, TypeInFront(VK_ESCAPE));
}

std::function<std::string(HWND)> Selection(int combo) {
  return [combo](HWND dlg) { return "selected " + std::to_string(SendDlgItemMessageA(dlg, combo, CB_GETCURSEL, 0, 0)); };
}

class DialogKeysTest : public ShownAppTest {
 protected:
  void SetUp() override {
    ShownAppTest::SetUp();
    ASSERT_TRUE(InstallKeyboardHook());
    dir_ = std::string(gProgramState.ProgramDirectory) + "\\tasten";
    CreateDirectoryA(dir_.c_str(), nullptr);
    WriteTinySeries(dir_ + "\\mars", 3, 32, 24, false);
    WriteTinySeries(dir_ + "\\venus", 3, 32, 24, false);
    ProgramState& ps = gProgramState;
    std::snprintf(ps.CurrentPath, sizeof ps.CurrentPath, "%s\\", dir_.c_str());
    std::snprintf(ps.RecenterPath, sizeof ps.RecenterPath, "%s", dir_.c_str());
    ps.FitMethod = 1;          // the brightness: no pattern dialog on the way
    ps.CheckMethod = 0;
    ps.Qualitycheck = 0;
    ps.NotClose = 0;
    ps.RecenterFormat = 0;
    ps.ActiveBuffer = 2;       // empty: no question before a stacking dialog
  }
  void TearDown() override {
    RemoveKeyboardHook();
    ShownAppTest::TearDown();
  }
  std::string At(const char* name) const { return dir_ + "\\" + name; }

  std::string dir_;
};

// The capture dialog on the test camera, with the hook.
class CaptureKeysTest : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    ASSERT_TRUE(InstallKeyboardHook());
  }
  void TearDown() override {
    RemoveKeyboardHook();
    CaptureTest::TearDown();
  }
};

// Enter in a batch job's set-up dialog does what its visible "Weiter ..."
// does: the job's settings are kept. The hidden "&Weiter ..." of a run is
// not pressed: no series is asked for, nothing is stacked, "recenter.tmp"
// stays as it was.
TEST_F(DialogKeysTest, EnterInABatchDefinitionKeepsTheSettingsAndRunsNoStack) {
  const struct {
    const char* what;
    int classic;
    const char* title;
    std::vector<int> before;   // clicks that make the dialog ready
  } rows[] = {
      {"one-page", 1, kClassicTitle, {}},
      {"step-by-step", 0, kWizardTitle, {IDC_WZ_PREVIOUS}},
  };
  const std::string records = std::string(gProgramState.ProgramDirectory) + "\\recenter.tmp";
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    FILE* f = std::fopen(records.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("Zentren des letzten Laufs", f);
    std::fclose(f);
    gProgramState.Classicbatch = r.classic;
    ChooserScript choosers;
    choosers.Choose(At("mars001.bmp")).Choose(At("mars.bmp"));
    MessageBoxScript boxes;
    DialogDriver driver;
    std::string status;
    int jobs = -1;
    driver.Then(kBatchTitle, [](HWND dlg) { DialogDriver::Click(dlg, IDC_BATCH_SINGLE); });
    const std::vector<int> before = r.before;
    driver.Until(r.title, TypeInFront(VK_RETURN, [before, &status](HWND dlg) {
      for (int id : before) DialogDriver::Click(dlg, id);
      status = DialogDriver::ItemText(dlg, IDC_CL_STATUS);
    }));
    driver.Then(kBatchTitle, [&jobs](HWND dlg) {
      jobs = int(SendDlgItemMessageA(dlg, IDC_BATCH_LIST, LB_GETCOUNT, 0, 0));
      DialogDriver::Click(dlg, IDC_BATCH_CANCEL);
    });
    SendCommand(IDM_BATCH);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ("Einstellung der Batchaufgabe", status);
    std::vector<std::string> asked;
    for (size_t i = 0; i < choosers.Count(); ++i) asked.push_back(choosers.Chooser(i).title);
    EXPECT_EQ((std::vector<std::string>{"Erstes Bild bzw. AVI bestimmen ...", "Resultat abspeichern unter .."}), asked)
        << "no series was asked for";
    EXPECT_EQ(1, jobs) << "the job was defined";
    EXPECT_EQ(0u, boxes.Count());
    EXPECT_EQ("Zentren des letzten Laufs", ReadFile(records)) << "nothing was stacked";
  }
}

// A control a dialog hides is disabled with it, in every dialog that hides
// one, as the program opens it; and no other control stands hidden and
// enabled there.
TEST_F(DialogKeysTest, EveryControlADialogHidesIsDisabled) {
  ProgramState* ps = &gProgramState;
  const auto modal = [](const char* name, DLGPROC proc) {
    return [name, proc] { DialogBoxParamA(GetModuleHandleA(nullptr), name, Frame(), proc, 0); };
  };
  const auto command = [](UINT id) { return [id] { SendCommand(id); }; };
  const struct {
    const char* what;
    std::function<void()> prepare;
    std::function<void()> open;
    std::vector<int> clicks;   // made first, as a user makes them
    std::vector<int> hidden;
    int close;
    bool darkPicture = false;  // the first click asks for one
  } rows[] = {
      {"one-page", [] {}, command(IDM_STACK_CLASSIC), {}, {IDC_CL_DEROTATION, IDC_CL_COORDINATES, IDC_CL_FFT},
       IDC_CL_CANCEL},
      {"one-page, a batch job", [ps] { ps->OpenedFromSetup = 1; }, modal("ueberlagermethode2", ClassicStackDlgProc), {},
       {IDC_CL_DEROTATION, IDC_CL_COORDINATES, IDC_CL_FFT, IDC_CL_NOT_CLOSE, IDC_CL_NEXT}, IDC_CL_CANCEL},
      {"one-page, a batch of several series", [ps] { ps->OpenedFromSetup = ps->DefiningBatchJob = 1; },
       modal("ueberlagermethode2", ClassicStackDlgProc), {},
       {IDC_CL_PATTERN_FULL, IDC_CL_PATTERN_NEAR, IDC_CL_DEROTATION, IDC_CL_COORDINATES, IDC_CL_FFT, IDC_CL_NOT_CLOSE,
        IDC_CL_NEXT},
       IDC_CL_CANCEL},
      {"step-by-step, a batch job made ready", [ps] { ps->OpenedFromSetup = 1; },
       modal("ueberlagermethode3", StackWizardDlgProc), {IDC_WZ_PREVIOUS}, {IDC_WZ_NOT_CLOSE, IDC_WZ_NEXT},
       IDC_WZ_CANCEL},
      {"centring page", [] {}, [] { ShowSetupPage(Frame(), SetupPage::kCentring); }, {},
       {IDC_CTR_DEROTATION, IDC_CTR_COORDINATES, IDC_CTR_FFT}, IDC_CTR_CANCEL},
      {"centring page, a batch of several series", [ps] { ps->OpenedFromSetup = ps->DefiningBatchJob = 1; },
       [] { ShowSetupPage(Frame(), SetupPage::kCentring); }, {},
       {IDC_CTR_PATTERN_FULL, IDC_CTR_PATTERN_NEAR, IDC_CTR_DEROTATION, IDC_CTR_COORDINATES, IDC_CTR_FFT},
       IDC_CTR_CANCEL},
      {"pattern", [] {}, [] { OpenPatternFamilyDialog(Frame(), 3, kSizesByLines, 1024); }, {}, {IDC_PAT_FFT},
       IDC_PAT_CANCEL},
      {"RGB alignment on a buffer", [ps] { LoadPicture(1, "farbe.fts", 64, 48, 1), ps->ActiveBuffer = 1; }, command(IDM_RGB_ALIGN), {},
       {IDC_RGB_FILE, IDC_RGB_FETCH}, IDC_RGB_CANCEL},
      {"hot pixels of a grey dark picture", [] {}, command(IDM_HOT_PIXEL_LEARN), {IDC_HOT_PICTURE},
       {IDC_HOT_GREEN_LABEL, IDC_HOT_GREEN_TEXT, IDC_HOT_GREEN_BAR, IDC_HOT_BLUE_LABEL, IDC_HOT_BLUE_BAR,
        IDC_HOT_BLUE_TEXT},
       IDC_HOT_CANCEL, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    ps->OpenedFromSetup = ps->DefiningBatchJob = 0;
    ps->ActiveBuffer = 2;
    r.prepare();
    ChooserScript choosers;
    if (r.darkPicture) choosers.Choose(At("mars001.bmp"));   // grey
    MessageBoxScript boxes;
    DialogDriver driver;
    bool checked = false;
    driver.Then(nullptr, [&](HWND dlg) {
      for (int id : r.clicks) DialogDriver::Click(dlg, id);
      for (int id : r.hidden) {
        const HWND c = GetDlgItem(dlg, id);
        ASSERT_TRUE(c) << id;
        EXPECT_FALSE(Shown(c)) << id << " is hidden";
        EXPECT_FALSE(IsWindowEnabled(c)) << id << " is hidden, so disabled";
      }
      EXPECT_EQ(std::vector<int>{}, HiddenControls(dlg, true)) << "hidden and enabled";
      checked = true;
      DialogDriver::Click(dlg, r.close);
    });
    r.open();
    EXPECT_TRUE(driver.Done());
    EXPECT_TRUE(checked);
    ps->OpenedFromSetup = ps->DefiningBatchJob = 0;
  }
}

// Controls a template creates hidden are created disabled too.
TEST_F(DialogKeysTest, EveryControlATemplateHidesIsDisabled) {
  std::vector<std::string> names;
  EnumResourceNamesA(
      GetModuleHandleA(nullptr), RT_DIALOG,
      [](HMODULE, LPCSTR, LPSTR name, LONG_PTR all) -> BOOL {
        if (!IS_INTRESOURCE(name)) reinterpret_cast<std::vector<std::string>*>(all)->push_back(name);
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&names));
  ASSERT_GT(names.size(), 40u);
  int templatesHiding = 0;
  for (const std::string& name : names) {
    const DialogResourceProbe probe(name.c_str());
    if (!probe.Ok()) continue;
    const std::vector<int> hidden = HiddenControls(probe.Dialog(), false);
    if (!hidden.empty()) ++templatesHiding;
    EXPECT_EQ(std::vector<int>{}, HiddenControls(probe.Dialog(), true)) << name << ": hidden and enabled";
  }
  EXPECT_GT(templatesHiding, 0) << "the templates that create controls hidden were looked at";
}

// Escape on an open drop-down list closes the list: the dialog stays open
// with what it holds (the batch its jobs). Escape without an open list does
// what it does in that dialog: here each one closes.
TEST_F(DialogKeysTest, EscapeOnAnOpenListClosesTheListAndNotTheDialog) {
  const struct {
    const char* what;
    UINT command;
    const char* title;
    int combo;
    std::function<std::string(HWND)> state;
  } rows[] = {
      {"batch with two jobs", IDM_BATCH, kBatchTitle, IDC_BATCH_FORMAT,
       [](HWND dlg) {
         std::string lines;
         const int n = int(SendDlgItemMessageA(dlg, IDC_BATCH_LIST, LB_GETCOUNT, 0, 0));
         for (int i = 0; i < n; ++i) {
           char line[2200] = "";
           SendDlgItemMessageA(dlg, IDC_BATCH_LIST, LB_GETTEXT, WPARAM(i), LPARAM(line));
           lines += std::string(line) + "\n";
         }
         return lines + Selection(IDC_BATCH_FORMAT)(dlg);
       }},
      {"re-centring", IDM_RECENTER, "Rezentrieren, Vorverarbeitung und Wiederabspeichern von Bildserien", IDC_SR_FORMAT,
       Selection(IDC_SR_FORMAT)},
      {"AVI splitting", IDM_AVI_SPLIT, "AVI-File in Einzelbilder zerlegen", IDC_AVI_FORMAT, Selection(IDC_AVI_FORMAT)},
      {"cut-out", IDM_CUT_OUT, "Bild ausschneiden", IDC_CUT_FORMAT, Selection(IDC_CUT_FORMAT)},
  };
  gProgramState.Classicbatch = 1;
  gProgramState.RecenterFormat = 6;        // the jobs' results beside their BMP series, as TIFF
  LoadPicture(1, "mond.fts", 64, 48, 1);   // the cut-out's picture
  gProgramState.ActiveBuffer = 1;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    ChooserScript choosers;
    MessageBoxScript boxes;
    DialogDriver driver;
    const bool batch = r.command == IDM_BATCH;
    if (batch) {
      // Two jobs, defined as a user defines them.
      choosers.ChooseFiles(dir_, {"mars001.bmp", "venus001.bmp"});
      driver.Then(kBatchTitle, [](HWND dlg) { DialogDriver::Click(dlg, IDC_BATCH_MULTI); });
      driver.Then(kClassicTitle, [](HWND dlg) { DialogDriver::Click(dlg, IDC_CL_PAUSE); });
    }
    EscapeSeen seen;
    QueueEscapeOnTheList(driver, r.title, r.combo, r.state, &seen);
    SendCommand(r.command);
    EXPECT_TRUE(driver.Done()) << "Escape without a list closes the dialog";
    EXPECT_TRUE(seen.dropped) << "the list opened";
    EXPECT_TRUE(seen.stayed) << "the dialog stayed open";
    EXPECT_EQ(seen.before, seen.after);
    if (batch) {
      EXPECT_NE(std::string::npos, seen.before.find("venus001.bmp")) << seen.before;
    }
    EXPECT_EQ(0u, boxes.Count());
  }
}

// The capture dialog's device list: Escape closes it, and without it
// Escape takes the settings ("&Übernehmen").
TEST_F(CaptureKeysTest, EscapeOnTheDeviceListClosesTheListAndThenTakesTheSettings) {
  EscapeSeen seen;
  DialogDriver driver;
  const INT_PTR result = RunCaptureDialog(driver, [&](DialogDriver& d) {
    QueueEscapeOnTheList(d, kCaptureTitle, IDC_CAPTURE_DEVICE, Selection(IDC_CAPTURE_DEVICE), &seen);
  });
  EXPECT_TRUE(seen.dropped) << "the list opened";
  EXPECT_TRUE(seen.stayed) << "the dialog stayed open";
  EXPECT_EQ("selected 0", seen.before);
  EXPECT_EQ(seen.before, seen.after);
  EXPECT_EQ(1, result) << "Escape without the list took the settings";
}

}  // namespace
