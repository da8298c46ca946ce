/*
 * Runs the single-curve contrast dialog. Slot 0 holds one lookup table, built from channel 0's
 * settings and other ProgramState fields; it is drawn as a curve and applied to the preview and
 * the picture. Open prepares the shared ContrastPicture with one table and four histograms, clamps
 * the settings, and analyses the luminance histogram into gLevels. After that, every change goes
 * through Refresh, which rebuilds the curve and the result histograms, repaints the plots and
 * redraws the preview. The edit button runs MapWholePicture, which builds the curve once more and
 * installs the mapped picture.
 */
#include "editing/contrast/contrast_single_dialog.h"

#include <commctrl.h>

#include <initializer_list>

#include "editing/contrast/contrast_curves.h"
#include "editing/contrast/contrast_ids.h"
#include "editing/contrast/contrast_picture.h"
#include "imagelib/colour_space.h"
#include "imagelib/statistics.h"
#include "shell/dialogkit/dialog_kit.h"
#include "shell/display/preview_geometry.h"
#include "shell/display/previews.h"

namespace {

// FIELD binds a control to a member of ProgramState, including channel 0's block.
#define FIELD(member) KIT_FIELD(ProgramState, member)

constexpr BarSpec kGamma = {IDC_SINGLE_GAMMA, IDC_SINGLE_GAMMA_TEXT, 1, 190, 10, BarMap::kStrength, 1.0,
                            BarText::kDouble, "%6.3lf", FIELD(ContrastChannels[0].Gamma)};
// The turning point covers the full level range, in pages of 256. The Top bar below holds Toplevel
// as a percentage from 1 to 100.
constexpr BarSpec kTurning = {IDC_SINGLE_TURNING, IDC_SINGLE_TURNING_TEXT, 0, kContrastTop, 256, BarMap::kLinear,
                              1.0, BarText::kLong, "%ld", FIELD(TurningPt)};
constexpr BarSpec kHighGamma = {IDC_SINGLE_HIGH_GAMMA, IDC_SINGLE_HIGH_GAMMA_TEXT, 1, 190, 10, BarMap::kStrength, 1.0,
                                BarText::kDouble, "%6.3lf", FIELD(HighGamma)};
constexpr BarSpec kLowGamma = {IDC_SINGLE_LOW_GAMMA, IDC_SINGLE_LOW_GAMMA_TEXT, 1, 190, 10, BarMap::kStrength, 1.0,
                               BarText::kDouble, "%6.3lf", FIELD(LowGamma)};
constexpr BarSpec kTop = {IDC_SINGLE_TOP, IDC_SINGLE_TOP_TEXT, 1, 100, 5, BarMap::kLinear, 1.0, BarText::kLong,
                          "%ld %%", FIELD(ContrastChannels[0].Toplevel)};
constexpr BarSpec kBackground = {IDC_SINGLE_BACKGROUND, IDC_SINGLE_BACKGROUND_TEXT, 0, kContrastTop, 256,
                                 BarMap::kLinear, 1.0, BarText::kLong, "%ld",
                                 FIELD(ContrastChannels[0].Backgroundlevel)};
constexpr BarSpec kHot = {IDC_SINGLE_HOT, IDC_SINGLE_HOT_TEXT, 0, 1000, 50, BarMap::kLinear, 1.0, BarText::kLong,
                          "%ld", FIELD(Hotpixelnum)};
constexpr BarSpec kDead = {IDC_SINGLE_DEAD, IDC_SINGLE_DEAD_TEXT, 0, 1000, 50, BarMap::kLinear, 1.0, BarText::kLong,
                           "%ld", FIELD(Deadpixelnum)};
constexpr BarSpec kBars[] = {kGamma, kTurning, kHighGamma, kLowGamma, kTop, kBackground, kHot, kDead};
// The algorithm group has six buttons with values 0 to 5, and the range group has eight buttons
// with values 0 to 7, counted from their first ids.
constexpr RadioSpec kRadios[] = {{IDC_SINGLE_ALGORITHM, 6, 0, FIELD(ContrastChannels[0].Algorithm)},
                                 {IDC_SINGLE_RANGE, 8, 0, FIELD(ContrastChannels[0].Histogramrange)}};
constexpr CheckSpec kChecks[] = {{IDC_SINGLE_STRETCH, FIELD(Equalizing), false},
                                 {IDC_SINGLE_LIMIT_TOP, FIELD(LimitTopLevel), false},
                                 {IDC_SINGLE_REJECT_BACKGROUND, FIELD(RejectBackground), false},
                                 {IDC_SINGLE_REJECT_HOT, FIELD(RejectHotpixel), false},
                                 {IDC_SINGLE_REJECT_DEAD, FIELD(RejectDeadpixel), false},
                                 {IDC_SINGLE_NO_PREVIEW, FIELD(IsPreview), true},
                                 {IDC_SINGLE_HSI, FIELD(UseHSIMethod), false}};
constexpr NumberSpec kNumbers[] = {{IDC_SINGLE_LOG_MULTI, FIELD(ContrastChannels[0].LogMulti), 1, 8, "%ld"}};
constexpr ControlTable kTable = {kBars, kRadios, kChecks, kNumbers};
// What the kit handles; the bars go through Scroll, which keeps the
// background below the picture's highest level.
constexpr ControlTable kButtonsAndFields = {{}, kRadios, kChecks, kNumbers};

#undef FIELD

constexpr PreviewPaneSpec kPane = {IDC_SINGLE_PREVIEW, IDC_SINGLE_HSCROLL, IDC_SINGLE_VSCROLL,
                                   IDC_SINGLE_MINUS,   IDC_SINGLE_PLUS,    0};

// The histogram frames: input or result, and the histogram's channel
// (0 luminance, 1 red, 2 green, 3 blue).
struct PlotFrame {
  int id;
  bool result;
  int channel;
};
constexpr PlotFrame kPlots[] = {
    {IDC_SINGLE_INPUT_LUM, false, 0},   {IDC_SINGLE_INPUT_RED, false, 1},   {IDC_SINGLE_INPUT_GREEN, false, 2},
    {IDC_SINGLE_INPUT_BLUE, false, 3},  {IDC_SINGLE_RESULT_LUM, true, 0},   {IDC_SINGLE_RESULT_RED, true, 1},
    {IDC_SINGLE_RESULT_GREEN, true, 2}, {IDC_SINGLE_RESULT_BLUE, true, 3},
};

// This is shared by every function here, because the kit calls them without a context.
ContrastPicture gPicture;
LevelsRecord gLevels;               // of the luminance histogram
// These are the 256 plot points of table 0, written by BuildCurve and drawn by PaintCurve.
double gCurveX[256], gCurveY[256];

ProgramState* State() { return &gProgramState; }
bool Colour() { return IsColourPicture(&gPicture); }

void EnableIds(HWND dialog, std::initializer_list<int> ids, bool on) {
  for (int id : ids)
    if (HWND c = GetDlgItem(dialog, id)) EnableWindow(c, on);
}

void PaintPlot(void* context, HDC dc, const RECT* client) {
  // The context is the kPlots entry given at Open. Result frames read gPicture.results, which
  // BuildCurve fills.
  const PlotFrame& p = *static_cast<const PlotFrame*>(context);
  // A grey picture has no channel histograms: its colour frames stay dark blue.
  const uint32_t* histogram = p.channel && !Colour() ? nullptr
                              : p.result                 ? gPicture.results[p.channel]
                                                         : State()->ContrastHistograms[p.channel];
  PaintHistogramPlot(dc, client, kContrastLevels, histogram, p.channel);
}

void PaintCurve(void*, HDC dc, const RECT* client) {
  PaintContrastCurve(dc, client, 0, 256, gCurveX, gCurveY, 0.0, 255.0, 32.0, 32.0, 2, 1);
}

// Samples of a colour picture with their lightness through the table, hue
// and saturation kept.
ImageResult MapLightness(const ImageHeader* header, const int16_t* source, int16_t* result, const uint16_t* table) {
  int16_t *hue = nullptr, *saturation = nullptr, *lightness = nullptr;
  if (!AllocColourPlanes(&hue, &saturation, &lightness, header)) return IMG_NO_MEMORY;
  ImageHeader plane = *header;
  plane.colourType = 0;
  ImageRect all;
  MakeRect(&all, 0, 0, header->width, header->height);
  ImageResult r = RgbToHueSatLight(source, hue, saturation, lightness, header);
  if (r == IMG_OK) r = ApplyLut(&all, &plane, lightness, lightness, table);
  if (r == IMG_OK) r = HueSatLightToRgb(result, hue, saturation, lightness, header);
  FreeColourPlanes(hue, saturation, lightness);
  return r;
}

// The curve over samples of the header: colour pictures with "Mit
// HSI-Transformation" on their lightness alone, all others sample by sample.
ImageResult MapThroughCurve(const ImageHeader* header, const int16_t* source, int16_t* result) {
  const ProgramState* ps = State();
  if (header->colourType == kColourRgb && ps->UseHSIMethod)
    return MapLightness(header, source, result, ps->ContrastLuts[0]);
  ImageRect all;
  MakeRect(&all, 0, 0, header->width, header->height);
  // Grey pictures, and colour pictures without the HSI switch, use the same table 0 for every
  // sample.
  return ApplyLut(&all, header, source, result, ps->ContrastLuts[0]);
}

void BuildCurve() {
  ProgramState* ps = State();
  const ContrastChannelSettings& b = ps->ContrastChannels[0];
  // Toplevel is passed as a fraction; for example, 95 becomes 0.95. The background level counts
  // only when background rejection is on, and 0 is passed otherwise.
  BuildContrastCurve(ps->ContrastLuts[0], gPicture.header.levels, b.Algorithm, b.LogMulti, b.Gamma, ps->TurningPt,
                     ps->HighGamma, ps->LowGamma, 1024, ps->Equalizing, b.Toplevel * 0.01, b.Histogramrange,
                     ps->RejectBackground ? b.Backgroundlevel : 0, ps->ContrastHistograms[0]);
  BuildCurvePoints256(gCurveX, gCurveY, kContrastLevels, ps->ContrastLuts[0]);
  // The result histograms are the input histograms mapped through the new table: all four for a
  // colour picture, only luminance for a grey one.
  for (int c = 0; c < (Colour() ? 4 : 1); ++c)
    MapHistogram(ps->ContrastHistograms[c], ps->ContrastLuts[0], kContrastLevels, gPicture.results[c]);
}

// With the preview switched off, a null map shows the unmapped section.
void RefreshPreview() { ShowContrastPreview(&gPicture, State()->IsPreview ? MapThroughCurve : nullptr); }

// After every change: curve, histograms and preview.
void Refresh() {
  // Nothing is done while the frame is not open, for example after Open failed.
  if (!gPicture.frame.open) return;
  BuildCurve();
  for (const PlotFrame& p : kPlots) RepaintPlot(gPicture.frame.dialog, p.id);
  RepaintPlot(gPicture.frame.dialog, IDC_SINGLE_CURVE);
  RefreshPreview();
}

// The bars the check boxes switch on.
void EnableChecked(HWND dialog) {
  const ProgramState* ps = State();
  EnableBar(dialog, kTop, ps->LimitTopLevel != 0);
  EnableBar(dialog, kBackground, ps->RejectBackground != 0);
  EnableIds(dialog, {IDC_SINGLE_AUTOMATIC}, ps->RejectBackground != 0);
  EnableBar(dialog, kHot, ps->RejectHotpixel != 0);
  EnableBar(dialog, kDead, ps->RejectDeadpixel != 0);
  EnablePreviewControls(&gPicture.pane, ps->IsPreview != 0);
}

INT_PTR Open(HWND dialog) {
  ProgramState* ps = State();
  // A failed open has already shown its message and closed the frame, so TRUE is returned with
  // nothing else set up.
  if (!OpenContrastPicture(&gPicture, dialog, &kPane, 1, 4)) return TRUE;
  // Settings within what the controls show, Toplevel as a percentage; a
  // cancel brings back what the contrast dialog keeps there.
  ClampTableFields(kTable, ps);
  // The up-down control covers 1 to 8, the range of the LogMulti field.
  SendDlgItemMessageA(dialog, IDC_SINGLE_LOG_UPDOWN, UDM_SETRANGE32, 1, 8);
  SendDlgItemMessageA(dialog, IDC_SINGLE_LOG_UPDOWN, UDM_SETPOS32, 0, ps->ContrastChannels[0].LogMulti);
  gLevels = LevelsRecord{};
  AnalyseLevels(ps->ContrastHistograms[0], kContrastLevels, 0, 0, 0, &gLevels);
  int32_t& background = ps->ContrastChannels[0].Backgroundlevel;
  // The background is kept at or below the peak level. For example, with a peak of 1200, a stored
  // background of 3000 becomes 1200.
  if (gLevels.peakLevel < background) background = gLevels.peakLevel;
  // PaintPlot only reads the entry; the cast is needed only because the context is untyped.
  for (const PlotFrame& p : kPlots) InitPlotPane(dialog, p.id, PaintPlot, const_cast<PlotFrame*>(&p));
  InitPlotPane(dialog, IDC_SINGLE_CURVE, PaintCurve, nullptr);
  ShowControlTable(dialog, kTable, ps);
  UpdateContrastControls(dialog);
  EnableChecked(dialog);
  Refresh();
  return TRUE;
}

ApplyOutcome MapWholePicture(DialogFrame*, void*) {
  // The curve is built from the current settings before the whole picture is mapped.
  BuildCurve();
  return InstallMappedPicture(&gPicture, MapThroughCurve);
}

// After a button or field changed a setting.
void Changed(HWND dialog) {
  UpdateContrastControls(dialog);
  EnableChecked(dialog);
  Refresh();
}

BOOL Command(HWND dialog, int id, int notification) {
  if (id != IDC_SINGLE_AUTOMATIC || notification != BN_CLICKED) return FALSE;
  ProgramState* ps = State();
  // The automatic button sets the background to the luminance histogram's peak level; the bar is
  // then shown again with the new value.
  ps->ContrastChannels[0].Backgroundlevel = gLevels.peakLevel;
  ShowBar(dialog, kBackground, ps);
  Refresh();
  return TRUE;
}

// The bars and the arrows of the logarithm field; the preview's bars are the kit's.
void Scroll(HWND dialog, HWND control, WPARAM request) {
  ProgramState* ps = State();
  if (control && control == GetDlgItem(dialog, IDC_SINGLE_LOG_UPDOWN)) {
    ReadNumberField(dialog, kNumbers[0], ps);
  } else if (const BarSpec* bar = HandleTableScroll(dialog, kTable, ps, control, request)) {
    if (bar->bar == IDC_SINGLE_BACKGROUND) {
      int32_t& level = ps->ContrastChannels[0].Backgroundlevel;
      // The dragged level is limited against the histogram's highest level, and the bar is redrawn
      // so that it shows the limited value.
      level = LimitBackgroundLevel(level, gLevels.maxLevel);
      ShowBar(dialog, kBackground, ps);
    }
  } else {
    return;
  }
  Refresh();
}

const EditDialog kDialog = {.frame = &gPicture.frame, .pane = &gPicture.pane, .table = &kButtonsAndFields,
                            .applyId = IDC_SINGLE_EDIT, .apply = MapWholePicture, .cancelId = IDC_SINGLE_CANCEL,
                            .open = Open, .refresh = RefreshPreview, .changed = Changed, .command = Command,
                            .scroll = Scroll};

}  // namespace

// Sets each radio group from its field. The buttons for targets A to D stand for TargetBuffer
// values 1 to 4. The gamma bar is enabled only for the power curve, and the turning and two-gamma
// bars only for the two-powers curve. An algorithm outside that range leaves the bars' enable
// states unchanged.
void UpdateContrastControls(HWND dialog) {
  const ProgramState* ps = State();
  for (const RadioSpec& r : kRadios) {
    const int value = int(ReadField(ps, r.field));
    for (int i = 0; i < r.count; ++i)
      CheckDlgButton(dialog, r.firstId + i, value == r.firstValue + i ? BST_CHECKED : BST_UNCHECKED);
  }
  for (int b = 1; b <= 4; ++b)
    CheckDlgButton(dialog, IDC_SINGLE_TARGET_A + b - 1, ps->TargetBuffer == b ? BST_CHECKED : BST_UNCHECKED);
  const int32_t type = ps->ContrastChannels[0].Algorithm;
  if (type >= CURVE_LINEAR && type <= CURVE_TWO_POWERS) {
    EnableBar(dialog, kGamma, type == CURVE_POWER);
    for (const BarSpec* bar : {&kTurning, &kHighGamma, &kLowGamma}) EnableBar(dialog, *bar, type == CURVE_TWO_POWERS);
  }
}

int AllocColourPlanes(int16_t** plane1, int16_t** plane2, int16_t** plane3, const ImageHeader* header) {
  return AllocThreePlanes(plane1, plane2, plane3, header);
}

// FreeMem gets the addresses of the parameter copies, so the caller's pointers are left unchanged.
// The result is always 1.
int FreeColourPlanes(int16_t* plane1, int16_t* plane2, int16_t* plane3) {
  FreeMem(&plane1);
  FreeMem(&plane2);
  FreeMem(&plane3);
  return 1;
}

INT_PTR CALLBACK ContrastSingleDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return EditDialogMessage(kDialog, dialog, message, wParam, lParam);
}
