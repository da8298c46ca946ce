/*
 * Runs the eight modal setup pages of a stacking run through one shared message handler driven by
 * a table of page definitions. Each PageDef gives a dialog template, a dialog-frame spec, a
 * control table that binds sliders, radio groups and check boxes to ProgramState fields, and
 * optional hooks. At WM_INITDIALOG, PageMessage clamps the table's fields, opens the frame, and
 * then calls prepare, shows the table, and calls init and sync in that order. Each later command
 * goes first to the table, then to the page's command hook, and sync runs after both. The page's
 * confirm button builds its step text before committing the frame.
 */
#include "stacking/setup/setup_pages.h"

#include <cstdio>
#include <cstring>

#include "imageio/picture_formats.h"
#include "shell/choosers/file_choosers.h"
#include "shell/dialogkit/dialog_kit.h"
#include "stacking/noise_filter_dialog.h"
#include "stacking/rgb_alignment_dialog.h"
#include "stacking/series/series_naming.h"
#include "stacking/setup/setting_bars.h"
#include "stacking/setup/setup_ids.h"
#include "stacking/setup/step_texts.h"
#include "stacking/stack_settings.h"
#include "stacking/win32/hot_pixel_commands.h"
#include "stacking/win32/win_stack_host.h"

// Reused for the calibration-file choosers and for the directory chooser of the protocol page.
const char* const kStackPictureFilter = kPictureSaveFilter;

namespace {

#define FIELD STACK_FIELD

// What makes one page: its frame, its table of controls and the few things
// the table does not cover.
struct PageDef {
  const char* templateName;
  DialogFrameSpec frame;
  ControlTable table;
  int ok;
  int cancel;
  int step;                                          // step text built on confirm, 0 for none
  void (*prepare)(ProgramState* ps);                 // before the controls are set
  void (*init)(HWND dialog, ProgramState* ps);       // after the controls are set
  void (*sync)(HWND dialog, ProgramState* ps);       // enabled states from the settings, after every change
  bool (*command)(HWND dialog, ProgramState* ps, int id);   // after the table had its turn
};

// The destination must hold kPathSize bytes; longer sources are cut off and the result stays
// null-terminated.
void CopyPath(char* to, const char* from) { std::snprintf(to, kPathSize, "%s", from); }

// --- raw-frame source

constexpr BarSpec kSourceBars[] = {EveryNthBar(IDC_SRC_NTH, IDC_SRC_NTH_TEXT)};
constexpr RadioSpec kSourceRadios[] = {{IDC_SRC_AVI, kSeriesNumbered + 1, 0, FIELD(Addpicsource)}};

// The interlace pair is not in the control table and is set by hand; any Interlace value other
// than 1 shows as progressive.
void SourceInit(HWND dialog, ProgramState* ps) {
  CheckRadioButton(dialog, IDC_SRC_INTERLACED, IDC_SRC_PROGRESSIVE,
                   ps->Interlace == 1 ? IDC_SRC_INTERLACED : IDC_SRC_PROGRESSIVE);
}

// The every-nth-frame bar is enabled only for an AVI source.
void SourceSync(HWND dialog, ProgramState* ps) {
  EnableBar(dialog, kSourceBars[0], ps->Addpicsource == kSeriesAvi);
}

// Takes only the two interlace buttons and returns true for them, so PageMessage reports the
// command as handled.
bool SourceCommand(HWND dialog, ProgramState* ps, int id) {
  if (id != IDC_SRC_INTERLACED && id != IDC_SRC_PROGRESSIVE) return false;
  ps->Interlace = id == IDC_SRC_INTERLACED ? 1 : 0;
  SourceInit(dialog, ps);
  return true;
}

// --- pre-treatment

constexpr CheckSpec kPretreatChecks[] = {
    {IDC_PRE_BORDER, FIELD(ExcludeBorder), false},   {IDC_PRE_GAIN, FIELD(FitImageEqualizing), false},
    {IDC_PRE_NOISE, FIELD(IsNoisefilter), false},    {IDC_PRE_RGB, FIELD(RGBCorrection), false},
    {IDC_PRE_FLAT, FIELD(IsFlatfield), false},       {IDC_PRE_DARK, FIELD(IsDarkcurrent), false},
    {IDC_PRE_HOT, FIELD(HotPixelList.RemoveHotPixel), false},
};
// Each switch with a set-up button has it 6 ids below.
constexpr int kSetupButtonOffset = IDC_PRE_HOT - IDC_PRE_HOT_LIST;

// The border switch has no set-up button and is skipped. Every other switch enables the control at
// its own id minus kSetupButtonOffset, so IDC_PRE_HOT enables IDC_PRE_HOT_LIST. This works only
// while those ids keep the same distance.
void PretreatSync(HWND dialog, ProgramState* ps) {
  for (const CheckSpec& c : kPretreatChecks)
    if (c.id != IDC_PRE_BORDER)
      EnableWindow(GetDlgItem(dialog, c.id - kSetupButtonOffset), ReadField(ps, c.field) != 0);
}

// The gain button opens another setup page as a nested modal dialog, which is why each page has a
// frame of its own. The flat-field and dark-current buttons change their path fields only when a
// file is actually chosen.
bool PretreatCommand(HWND dialog, ProgramState* ps, int id) {
  switch (id) {
    case IDC_PRE_GAIN_SETUP:
      ShowSetupPage(dialog, SetupPage::kGain, ps);
      return true;
    case IDC_PRE_NOISE_SETUP:
      ShowNoiseSetup(dialog, ps);
      return true;
    case IDC_PRE_RGB_SETUP:
      ShowRgbSetup(dialog, false, ps);
      return true;
    case IDC_PRE_FLAT_FILE:
      ChooseCalibrationFile(dialog, ps->Flatfield, "Flatfield festlegen ...", ps);
      return true;
    case IDC_PRE_DARK_FILE:
      ChooseCalibrationFile(dialog, ps->Darkcurrent, "Dunkelstromdatei festlegen ...", ps);
      return true;
    case IDC_PRE_HOT_LIST:
      SelectHotPixelList(dialog, ps);
      return true;
    default:
      return false;
  }
}

// --- pre-amplification

constexpr BarSpec kGainBars[] = {GainGammaBar(IDC_GAIN_GAMMA_BAR, IDC_GAIN_GAMMA_TEXT)};
constexpr RadioSpec kGainRadios[] = {{IDC_GAIN_LINEAR, 4, 0, FIELD(Gaintype)}};
constexpr CheckSpec kGainChecks[] = {{IDC_GAIN_AUTO, FIELD(Gainauto), false}};

// --- centring

constexpr RadioSpec kCentringRadios[] = {{IDC_CTR_FIRST, kFitCoordinates + 1, 0, FIELD(FitMethod)}};
constexpr CheckSpec kCentringChecks[] = {{IDC_CTR_FFT, FIELD(FitFFT), false}};

// True only when both flags are exactly 1.
bool BatchOfSeveralSeries(const ProgramState* ps) { return ps->OpenedFromSetup == 1 && ps->DefiningBatchJob == 1; }

// Runs before the control table is shown, so the radio group already shows kFitBrightness.
void CentringPrepare(ProgramState* ps) {
  // A batch over several series has no pattern to search for.
  if (BatchOfSeveralSeries(ps)) ps->FitMethod = kFitBrightness;
}

// Derotation, coordinates and FFT are always hidden. In a batch over several series, every id from
// IDC_CTR_PATTERN_FULL to IDC_CTR_COORDINATES is hidden as well, which relies on those ids being
// consecutive.
void CentringInit(HWND dialog, ProgramState* ps) {
  for (int id : {IDC_CTR_DEROTATION, IDC_CTR_COORDINATES, IDC_CTR_FFT}) HideControl(dialog, id);
  if (BatchOfSeveralSeries(ps))
    for (int id = IDC_CTR_PATTERN_FULL; id <= IDC_CTR_COORDINATES; ++id) HideControl(dialog, id);
}

// Only sets Turbo for the two pattern methods; it returns false so that the table's own handling
// decides the reported result.
bool CentringCommand(HWND, ProgramState* ps, int id) {
  if (id == IDC_CTR_PATTERN_FULL) ps->Turbo = 0;
  if (id == IDC_CTR_PATTERN_NEAR) ps->Turbo = 1;
  return false;
}

// --- sub-pixel

constexpr RadioSpec kSubpixelRadios[] = {{IDC_SUB_SINGLE, 3, 0, FIELD(Subpixelfactor)}};
constexpr CheckSpec kSubpixelChecks[] = {{IDC_SUB_ORIGSIZE, FIELD(SubpixOrigsize), false},
                                         {IDC_SUB_PART, FIELD(SubpixPart), false}};

// With a sub-pixel factor of 0, both boxes are disabled and shown unchecked while their fields
// keep their values. A box shows as checked only when the factor is nonzero and its field is set.
void SubpixelSync(HWND dialog, ProgramState* ps) {
  const bool on = ps->Subpixelfactor != 0;
  for (const CheckSpec& c : kSubpixelChecks) {
    EnableWindow(GetDlgItem(dialog, c.id), on);
    CheckDlgButton(dialog, c.id, on && ReadField(ps, c.field) != 0 ? BST_CHECKED : BST_UNCHECKED);
  }
}

// The cut-out and the return to the frame size exclude each other.
bool SubpixelCommand(HWND dialog, ProgramState* ps, int id) {
  // The table has already toggled the clicked field by this point. If both are now set, the other
  // one is cleared; for example, turning SubpixPart on while SubpixOrigsize is 1 sets
  // SubpixOrigsize to 0, and the sync below unchecks its box.
  if (id == IDC_SUB_PART && ps->SubpixPart && ps->SubpixOrigsize) ps->SubpixOrigsize = 0;
  if (id == IDC_SUB_ORIGSIZE && ps->SubpixOrigsize && ps->SubpixPart) ps->SubpixPart = 0;
  SubpixelSync(dialog, ps);
  return false;
}

// --- quality check

constexpr BarSpec kQualityBars[] = {
    CheckMixBar(IDC_QC_MIX, IDC_QC_MIX_TEXT),
    UsageRateBar(IDC_QC_RATE, IDC_QC_RATE_TEXT),
    CheckAreaBar(IDC_QC_AREA, IDC_QC_AREA_TEXT),
};
constexpr RadioSpec kQualityRadios[] = {{IDC_QC_NONE, kCheckAutomatic + 1, 0, FIELD(CheckMethod)}};

// Preset buttons; a negative value is left as it is.
struct QualityPreset {
  int id;
  int32_t method;
  double mix;
  double selection;
  double area;
};
// The button ids run from 112 to 123; the static_assert below checks only that the number of rows
// matches the size of that id range.
constexpr QualityPreset kQualityPresets[] = {
    {112, kCheckNone, -1, -1, -1},
    {113, kCheckAutomatic, 0.5, 0.002, -1},
    {114, kCheckAutomatic, 0.5, 0.01, -1},
    {115, kCheckAutomatic, 0.8, 0.02, -1},
    {116, kCheckAutomatic, 0.8, 0.03, -1},
    {117, kCheckAutomatic, 0.8, 0.05, -1},
    {118, kCheckAutomatic, 0.7, 0.1, -1},
    {119, kCheckAutomatic, 0.5, 0.25, -1},
    {120, kCheckAutomatic, 0.2, 0.85, -1},
    {121, kCheckAutomatic, -1, -1, 0.0},
    {122, kCheckAutomatic, -1, -1, 0.25},
    {123, kCheckAutomatic, -1, -1, 0.8},
};
static_assert(sizeof kQualityPresets / sizeof kQualityPresets[0] == IDC_QC_PRESET_LAST - IDC_QC_PRESET_FIRST + 1,
              "one row per button");

void QualitySync(HWND dialog, ProgramState* ps) {
  EnableQualityCheckControls(dialog, ps->CheckMethod == kCheckAutomatic);
}

// The values are applied by position: mix to the CheckMixBar field, selection to the UsageRateBar
// field, area to the CheckAreaBar field, so this order must match kQualityBars. For example,
// button 113 sets the automatic method, mix 0.5 and selection 0.002, and leaves the area
// unchanged.
bool QualityCommand(HWND dialog, ProgramState* ps, int id) {
  for (const QualityPreset& p : kQualityPresets) {
    if (p.id != id) continue;
    ps->CheckMethod = p.method;
    const double values[] = {p.mix, p.selection, p.area};
    for (int i = 0; i < 3; ++i) {
      if (values[i] < 0) continue;
      // Each written value is redrawn on its bar at once, because the table does not see this
      // change.
      WriteField(ps, kQualityBars[i].field, values[i]);
      ShowBar(dialog, kQualityBars[i], ps);
    }
    QualitySync(dialog, ps);
    return true;
  }
  return false;
}

// --- result

constexpr RadioSpec kResultRadios[] = {{IDC_RES_MEAN, 3, 0, FIELD(Imagetype)}};
// Buttons 106..111: sky background, star trails, satellites, general
// astronomy, sun and moon, planets.
constexpr int32_t kResultPresets[] = {2, 1, 1, 0, 0, 0};
static_assert(sizeof kResultPresets / sizeof kResultPresets[0] == IDC_RES_PRESET_LAST - IDC_RES_PRESET_FIRST + 1,
              "one value per button");

// For example, the first button (sky background) sets Imagetype 2 and checks IDC_RES_MEAN + 2.
// This relies on the radio ids running consecutively from IDC_RES_MEAN to IDC_RES_ADD.
bool ResultCommand(HWND dialog, ProgramState* ps, int id) {
  if (id < IDC_RES_PRESET_FIRST || id > IDC_RES_PRESET_LAST) return false;
  ps->Imagetype = kResultPresets[id - IDC_RES_PRESET_FIRST];
  CheckRadioButton(dialog, IDC_RES_MEAN, IDC_RES_ADD, IDC_RES_MEAN + ps->Imagetype);
  return true;
}

// --- protocol

constexpr CheckSpec kProtocolChecks[] = {
    {IDC_LOG_SAFETY, FIELD(Safetycopy), false},
    {IDC_LOG_SORT, FIELD(SafeSort), false},
    {IDC_LOG_FILE, FIELD(Logfile), false},
    {IDC_LOG_HISTOGRAM, FIELD(Histogram), false},
};
constexpr char kLogFilter[] = "Protokolldateien (*.log)\0*.log\0";

// Both choosers use the shared gFileChoice, and the target field changes only when a chooser
// returns 1.
bool ProtocolCommand(HWND dialog, ProgramState* ps, int id) {
  FileChoice& f = gFileChoice;
  if (id == IDC_LOG_SORT_PATH) {
    if (ShowDirectoryDialog(f.Directory, &f.Drive, ps->CurrentPath, kStackPictureFilter,
                            "Directory für gute Bilder bestimmen", 0, dialog) == 1)
      CopyPath(ps->SortPicPath, f.Directory);
    return true;
  }
  if (id == IDC_LOG_NAME) {
    // A protocol file is written by the run: it may be a new one.
    CopyPath(f.Path, ps->Logfilename);
    if (ShowSaveFileDialog(f.Path, f.Name, f.Directory, f.Extension, &f.Drive, ps->CurrentPath, kLogFilter,
                           "Protokolldatei festlegen ...", dialog) == 1)
      CopyPath(ps->Logfilename, f.Path);
    return true;
  }
  return false;
}

#undef FIELD

// --- the pages

constexpr unsigned kPageFlags = 0;
// Used by the centring and quality-check pages; the other pages open their frames without flags.
constexpr unsigned kKeepFlags = kFrameKeepsBuffers;

// Fills a frame spec with the page's hot key, its confirm id and its flags.
#define PAGE_FRAME(ok, flags) {kHotKeyStackingPage, nullptr, 0, 0, ok, flags, nullptr, nullptr}

// Indexed by the SetupPage value, so the rows must stay in the order of that enum and of kProcs in
// ShowSetupPage.
const PageDef kPages[] = {
    {"rohbildquelle", PAGE_FRAME(IDC_SRC_OK, kPageFlags), {kSourceBars, kSourceRadios, {}, {}}, IDC_SRC_OK,
     IDC_SRC_CANCEL, 1, nullptr, SourceInit, SourceSync, SourceCommand},
    {"rohbildsetup", PAGE_FRAME(IDC_PRE_OK, kPageFlags), {{}, {}, kPretreatChecks, {}}, IDC_PRE_OK, IDC_PRE_CANCEL, 2,
     nullptr, nullptr, PretreatSync, PretreatCommand},
    {"gainsetup", PAGE_FRAME(IDC_GAIN_OK, kPageFlags), {kGainBars, kGainRadios, kGainChecks, {}}, IDC_GAIN_OK,
     IDC_GAIN_CANCEL, 0, nullptr, nullptr, nullptr, nullptr},
    {"zentriersetup", PAGE_FRAME(IDC_CTR_OK, kKeepFlags), {{}, kCentringRadios, kCentringChecks, {}}, IDC_CTR_OK,
     IDC_CTR_CANCEL, 3, CentringPrepare, CentringInit, nullptr, CentringCommand},
    {"subpixsetup", PAGE_FRAME(IDC_SUB_OK, kPageFlags), {{}, kSubpixelRadios, kSubpixelChecks, {}}, IDC_SUB_OK,
     IDC_SUB_CANCEL, 4, nullptr, nullptr, SubpixelSync, SubpixelCommand},
    {"qualitychecksetup", PAGE_FRAME(IDC_QC_OK, kKeepFlags), {kQualityBars, kQualityRadios, {}, {}}, IDC_QC_OK,
     IDC_QC_CANCEL, 5, nullptr, nullptr, QualitySync, QualityCommand},
    {"ergebnissetup", PAGE_FRAME(IDC_RES_OK, kPageFlags), {{}, kResultRadios, {}, {}}, IDC_RES_OK, IDC_RES_CANCEL, 6,
     nullptr, nullptr, nullptr, ResultCommand},
    {"protokollsetup", PAGE_FRAME(IDC_LOG_OK, kPageFlags), {{}, {}, kProtocolChecks, {}}, IDC_LOG_OK, IDC_LOG_CANCEL,
     0, nullptr, nullptr, nullptr, ProtocolCommand},
};
#undef PAGE_FRAME

// One frame per page: a page may open another (pre-treatment, gain).
DialogFrame gFrames[sizeof kPages / sizeof kPages[0]];

// Uses the row and the frame selected by which; the state pointer comes from lParam at init and
// from the frame afterwards, with gProgramState used when lParam is 0.
INT_PTR PageMessage(SetupPage which, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  const PageDef& page = kPages[int(which)];
  DialogFrame& frame = gFrames[int(which)];
  switch (message) {
    case WM_INITDIALOG: {
      ProgramState* ps = lParam ? reinterpret_cast<ProgramState*>(lParam) : &gProgramState;
      // Values from a hand-edited file are brought into range before the
      // backup, so that "&Abbruch" cannot bring them back.
      ClampTableFields(page.table, ps);
      OpenDialogFrame(&frame, &page.frame, dialog, ps);
      if (page.prepare) page.prepare(ps);
      ShowControlTable(dialog, page.table, ps);
      if (page.init) page.init(dialog, ps);
      if (page.sync) page.sync(dialog, ps);
      return TRUE;
    }
    case WM_HSCROLL:
      // Scrolling is ignored until the frame is open.
      if (frame.open) HandleTableScroll(dialog, page.table, frame.ps, reinterpret_cast<HWND>(lParam), wParam);
      return TRUE;
    case WM_COMMAND: {
      if (!frame.open) return FALSE;
      ProgramState* ps = frame.ps;
      const int id = LOWORD(wParam);
      if (id == page.ok) {
        // The step text is formed from the settings as confirmed, before the commit ends the
        // dialog.
        if (page.step) BuildStepText(page.step, ps);
        CommitDialogFrame(&frame, nullptr, nullptr);
        return TRUE;
      }
      if (id == page.cancel) {
        CancelDialogFrame(&frame);
        return TRUE;
      }
      // The close box and Esc (IDCANCEL) are not among the ways out.
      const bool changed = HandleTableCommand(dialog, page.table, ps, id, HIWORD(wParam)) != 0;
      // The hook runs even when the table has already changed a field, so a hook can correct that
      // change, as SubpixelCommand does.
      const bool handled = page.command && page.command(dialog, ps, id);
      // Runs after every command, including ones nobody handled, so enabled states always follow
      // the current settings.
      if (page.sync) page.sync(dialog, ps);
      // Returning FALSE leaves unhandled commands to default dialog processing.
      return changed || handled;
    }
    case WM_DESTROY:
      DialogFrameDestroyed(&frame);
      return FALSE;
  }
  return FALSE;
}

}  // namespace

// Each procedure binds one page to PageMessage; ShowSetupPage passes the ProgramState in as
// lParam.
INT_PTR CALLBACK RawSourceDlgProc(HWND d, UINT m, WPARAM w, LPARAM l) { return PageMessage(SetupPage::kSource, d, m, w, l); }
INT_PTR CALLBACK RawPretreatDlgProc(HWND d, UINT m, WPARAM w, LPARAM l) {
  return PageMessage(SetupPage::kPretreatment, d, m, w, l);
}
INT_PTR CALLBACK GainSetupDlgProc(HWND d, UINT m, WPARAM w, LPARAM l) { return PageMessage(SetupPage::kGain, d, m, w, l); }
INT_PTR CALLBACK CenteringSetupDlgProc(HWND d, UINT m, WPARAM w, LPARAM l) {
  return PageMessage(SetupPage::kCentring, d, m, w, l);
}
INT_PTR CALLBACK SubpixelSetupDlgProc(HWND d, UINT m, WPARAM w, LPARAM l) {
  return PageMessage(SetupPage::kSubpixel, d, m, w, l);
}
INT_PTR CALLBACK QualityCheckSetupDlgProc(HWND d, UINT m, WPARAM w, LPARAM l) {
  return PageMessage(SetupPage::kQuality, d, m, w, l);
}
INT_PTR CALLBACK ResultSetupDlgProc(HWND d, UINT m, WPARAM w, LPARAM l) { return PageMessage(SetupPage::kResult, d, m, w, l); }
INT_PTR CALLBACK ProtocolSetupDlgProc(HWND d, UINT m, WPARAM w, LPARAM l) {
  return PageMessage(SetupPage::kProtocol, d, m, w, l);
}

const char* SetupPageTemplate(SetupPage page) { return kPages[int(page)].templateName; }
int SetupPageStep(SetupPage page) { return kPages[int(page)].step; }

// Blocks until the page closes; kProcs must list the procedures in the order of kPages.
INT_PTR ShowSetupPage(HWND owner, SetupPage page, ProgramState* ps) {
  static const DLGPROC kProcs[] = {RawSourceDlgProc,      RawPretreatDlgProc,       GainSetupDlgProc,
                                   CenteringSetupDlgProc, SubpixelSetupDlgProc,     QualityCheckSetupDlgProc,
                                   ResultSetupDlgProc,    ProtocolSetupDlgProc};
  return DialogBoxParamA(GetModuleHandleA(nullptr), kPages[int(page)].templateName, owner, kProcs[int(page)],
                         reinterpret_cast<LPARAM>(ps));
}

// Steps outside 1 to kStepTextCount are ignored, so pages with step 0 write nothing. Step n fills
// StepTexts[n - 1]; for example, the centring page's step 3 fills StepTexts[2].
void BuildStepText(int step, ProgramState* ps) {
  if (step < 1 || step > kStepTextCount) return;
  const StackSettings s = StackSettingsOf(ps);
  FormatStepText(step, s, ps->StepTexts[step - 1], sizeof ps->StepTexts[step - 1]);
}

// These variants always work on gProgramState, never on a frame's own state.
void BuildStep1Text() { BuildStepText(1, &gProgramState); }
void BuildStep2Text() { BuildStepText(2, &gProgramState); }
void BuildStep3Text() { BuildStepText(3, &gProgramState); }
void BuildStep4Text() { BuildStepText(4, &gProgramState); }
void BuildStep5Text() { BuildStepText(5, &gProgramState); }
void BuildStep6Text() { BuildStepText(6, &gProgramState); }

// Reads the state of the dialog's frame when it has one, and gProgramState otherwise. The radio
// button is set only for a method within range, and the enable flag affects the bars only, never
// the radios.
void EnableQualityCheckControls(HWND dialog, int enable) {
  const ProgramState* ps = DialogFrameOf(dialog) ? DialogFrameOf(dialog)->ps : &gProgramState;
  if (ps->CheckMethod >= kCheckNone && ps->CheckMethod <= kCheckAutomatic)
    CheckRadioButton(dialog, IDC_QC_NONE, IDC_QC_AUTO, IDC_QC_NONE + ps->CheckMethod);
  for (const BarSpec& b : kQualityBars) EnableBar(dialog, b, enable != 0);
}

// The field must hold kPathSize bytes. It returns 1 and copies the new path only when the chooser
// returns 1; otherwise the field is unchanged and 0 is returned.
int ChooseCalibrationFile(HWND owner, char* field, const char* title, ProgramState* ps) {
  FileChoice& f = gFileChoice;
  CopyPath(f.Path, field);
  if (ShowOpenFileDialog(f.Path, f.Name, f.Directory, f.Extension, &f.Drive, ps->CurrentPath, kStackPictureFilter,
                         title, owner) != 1)
    return 0;
  CopyPath(field, f.Path);
  return 1;
}

// The template is picked by screen width or by screen height. OpenedFromSetup is set to 1 before
// the dialog opens and is not reset here, and the dialog gets lParam 0 rather than ps.
INT_PTR ShowRgbSetup(HWND owner, bool byWidth, ProgramState* ps) {
  char name[64];
  if (byWidth)
    ChooseDialogTemplate(name, sizeof name, "rgbkorrektur", kRgbSizesByWidth, ps->ScreenWidth);
  else
    ChooseDialogTemplate(name, sizeof name, "rgbkorrektur", kRgbSizesByLines, ps->ScreenHeight);
  ps->OpenedFromSetup = 1;
  return DialogBoxParamA(GetModuleHandleA(nullptr), name, owner, RgbAlignmentDlgProc, 0);
}

// Like ShowRgbSetup, this leaves OpenedFromSetup at 1 and gives the noise dialog lParam 0.
INT_PTR ShowNoiseSetup(HWND owner, ProgramState* ps) {
  ps->OpenedFromSetup = 1;
  return DialogBoxParamA(GetModuleHandleA(nullptr), "rauschfilter", owner, NoiseFilterSetupDlgProc, 0);
}
