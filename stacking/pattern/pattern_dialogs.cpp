// The pattern, coordinate and derotation dialogs: one implementation, the
// differences between the three in kVariants.
#include "stacking/pattern/pattern_dialogs.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "imageio/picture_files.h"
#include "imageio/picture_open_dialog.h"
#include "imagelib/primitives.h"
#include "imagelib/statistics.h"
#include "shell/choosers/file_choosers.h"
#include "shell/dialogkit/dialog_kit.h"
#include "shell/message_box.h"
#include "stacking/frame/pretreatment.h"
#include "stacking/pattern/pattern_geometry.h"
#include "stacking/pattern/pattern_ids.h"
#include "stacking/series/series_naming.h"
#include "stacking/stack_settings.h"
#include "stacking/win32/win_stack_host.h"

namespace {

// The picture's levels are clamped to this many bins before each box histogram, so the plot never
// asks for more bins than the block Open allocates.
constexpr int32_t kHistogramBins = 32768;
constexpr COLORREF kBoxColour = RGB(255, 0, 0);
// Open-dialog filters: pairs of label and mask, each ended by a zero byte, the list ended by one
// more. Only the pattern dialog also offers all files.
constexpr char kAviFilterWithAll[] = "AVI-Videos\0*.AVI\0Alle Dateien\0*.*\0";
constexpr char kAviFilterOnly[] = "AVI-Videos\0*.AVI\0";

// What differs between the three dialogs: their control ids, which optional controls they have and
// how they offer AVI files; a zero id means the dialog lacks that control.
struct Variant {
  const char* base;              // template name without its size
  PreviewPaneSpec pane;
  int next, cancel, choose, larger, smaller, fft;
  int corrBar, corrText, radiusBar, radiusText;
  int histogram;                 // the box histogram's frame; 0 for none
  int nearCheck;                 // "Umgebung" (Turbo); 0 for none: the radius is always offered
  int firstChannel;              // the four channel buttons (FitColor); 0 for none
  bool showFft;
  const char* aviFilter;
  const char* aviProposal;
  const int* inert;              // shown, but nothing reads them: disabled
  int inertCount;
};

// Controls these dialogs show but nothing reads; Open disables each of them.
constexpr int kKoordInert[] = {IDC_KOORD_XSHIFT, IDC_KOORD_XSHIFT_SPIN, IDC_KOORD_YSHIFT, IDC_KOORD_YSHIFT_SPIN,
                               IDC_KOORD_TIMED};
constexpr int kDerotInert[] = {IDC_DEROT_HISTOGRAM2};

enum VariantIndex { kPattern, kCoordinates, kDerotation, kVariantCount };

// Indexed by VariantIndex, so the entries must stay in that enum's order.
constexpr Variant kVariants[kVariantCount] = {
    {"passmuster",
     {IDC_PAT_PREVIEW, IDC_PAT_HSCROLL, IDC_PAT_VSCROLL, IDC_PAT_MINUS, IDC_PAT_PLUS, 0},
     IDC_PAT_NEXT, IDC_PAT_CANCEL, IDC_PAT_CHOOSE, IDC_PAT_LARGER, IDC_PAT_SMALLER, IDC_PAT_FFT,
     IDC_PAT_CORR_BAR, IDC_PAT_CORR_TEXT, IDC_PAT_RADIUS_BAR, IDC_PAT_RADIUS_TEXT,
     IDC_PAT_HISTOGRAM, IDC_PAT_NEAR, IDC_PAT_LUMINANCE, false, kAviFilterWithAll, "*.avi", nullptr, 0},
    {"koordadding",
     {IDC_KOORD_PREVIEW, IDC_KOORD_HSCROLL, IDC_KOORD_VSCROLL, IDC_KOORD_MINUS, IDC_KOORD_PLUS, 0},
     IDC_KOORD_NEXT, IDC_KOORD_CANCEL, IDC_KOORD_CHOOSE, IDC_KOORD_LARGER, IDC_KOORD_SMALLER, IDC_KOORD_FFT,
     IDC_KOORD_CORR_BAR, IDC_KOORD_CORR_TEXT, IDC_KOORD_RADIUS_BAR, IDC_KOORD_RADIUS_TEXT,
     0, 0, 0, true, kAviFilterOnly, "*.*", kKoordInert, int(sizeof kKoordInert / sizeof kKoordInert[0])},
    {"derotadding",
     {IDC_DEROT_PREVIEW, IDC_DEROT_HSCROLL, IDC_DEROT_VSCROLL, IDC_DEROT_MINUS, IDC_DEROT_PLUS, 0},
     IDC_DEROT_NEXT, IDC_DEROT_CANCEL, IDC_DEROT_CHOOSE, IDC_DEROT_LARGER, IDC_DEROT_SMALLER, IDC_DEROT_FFT,
     IDC_DEROT_CORR_BAR, IDC_DEROT_CORR_TEXT, IDC_DEROT_RADIUS_BAR, IDC_DEROT_RADIUS_TEXT,
     IDC_DEROT_HISTOGRAM1, 0, 0, true, kAviFilterOnly, "*.*", kDerotInert,
     int(sizeof kDerotInert / sizeof kDerotInert[0])},
};

// What one dialog holds while it is open; the reduction stays for the
// program's lifetime. One dialog of each kind at a time.
struct Session {
  const Variant* v;
  DialogFrameSpec spec;
  DialogFrame frame;
  PreviewPane pane;
  int32_t reduction;
  ImageHeader header;
  int16_t* samples;              // the pre-treated reference picture
  uint32_t* histogram;
  MarkerRecord box;              // in picture pixels
  bool hasBox;
  BarSpec bars[2];               // correlation, radius (whose range follows the picture)
  RadioSpec channels[1];
  CheckSpec nearCheck[1];
  ControlTable table;
  char extension[kChoiceExtensionSize];
  bool templateFailed;           // the last "&Weiter" could not cut the template
};

// One session per variant, static and so zero-initialised; FamilyProc points each at its variant
// on WM_INITDIALOG.
Session gSessions[kVariantCount];

ProgramState* State() { return &gProgramState; }

// Rebuilt on every opening from the variant's ids; the channel radios and the neighbourhood check
// join the table only where the variant has them, so table handling never touches absent controls.
void SetUpTable(Session* s) {
  const Variant& v = *s->v;
  s->bars[0] = BarSpec{v.corrBar, v.corrText, 100, 200, 20, BarMap::kLinear, 0.005, BarText::kDouble, "%5.3lf",
                       KIT_FIELD(ProgramState, MinCorrelation)};
  s->bars[1] = BarSpec{v.radiusBar, v.radiusText, 10, 200, 10, BarMap::kLinear, 1.0, BarText::kLong, "%ld",
                       KIT_FIELD(ProgramState, Searchradius)};
  s->channels[0] = RadioSpec{v.firstChannel, 4, 0, KIT_FIELD(ProgramState, FitColor)};
  s->nearCheck[0] = CheckSpec{v.nearCheck, KIT_FIELD(ProgramState, Turbo), false};
  s->table = ControlTable{};
  s->table.bars = s->bars;
  if (v.firstChannel) s->table.radios = s->channels;
  if (v.nearCheck) s->table.checks = s->nearCheck;
}

void EnableItem(HWND dialog, int id, bool on) {
  if (HWND item = GetDlgItem(dialog, id)) EnableWindow(item, on);
}

void EnableChannels(Session* s, bool on) {
  if (!s->v->firstChannel) return;
  // The four channel buttons have consecutive ids starting at firstChannel.
  for (int i = 0; i < 4; ++i) EnableItem(s->frame.dialog, s->v->firstChannel + i, on);
}

// The radius bar is offered while the neighbourhood search is on, or always
// where the dialog has no such switch.
void EnableRadius(Session* s) {
  EnableBar(s->frame.dialog, s->bars[1], !s->v->nearCheck || State()->Turbo);
}

void Redraw(Session* s) {
  RedrawPreview(&s->pane);
  if (s->v->histogram) RepaintPlot(s->frame.dialog, s->v->histogram);
}

// The picture and everything drawn from it go together, so no paint can
// reach samples that are gone.
void DropPicture(Session* s) {
  s->hasBox = false;
  FreeMem(&s->samples);
  SetPreviewPicture(&s->pane, nullptr);
  SetPreviewBitmap(&s->pane, nullptr);
  // With hasBox already false the repaint shows an empty plot.
  if (s->v->histogram) RepaintPlot(s->frame.dialog, s->v->histogram);
}

void ShowPicture(Session* s) { ShowPreviewSamples(&s->pane, s->samples, &s->header); }

// Overlay callback of the preview; it draws only once Choose has placed a box.
void DrawBox(void* context, HDC dc, const PreviewMapping* map) {
  auto* s = static_cast<Session*>(context);
  if (!s->hasBox) return;
  PlaceMarkerOnPane(&s->box, dc, map);
  DrawMarker(&s->box);
}

void PaintBoxHistogram(void* context, HDC dc, const RECT* client) {
  auto* s = static_cast<Session*>(context);
  // An empty plot while any piece is missing: no picture, no box, no histogram block or nothing
  // drawn in the preview yet.
  if (!s->samples || !s->hasBox || !s->histogram || !s->pane.bitmap) {
    PaintHistogramPlot(dc, client, 0, nullptr, 0);
    return;
  }
  ImageHeader h = s->header;
  h.levels = std::clamp<int32_t>(h.levels, 1, kHistogramBins);
  const int32_t* g = s->box.geometry;
  // The box's geometry read as left, top, width and height, the order Click uses when it centres
  // the box.
  const ImageRect r = {g[0], g[1], g[2], g[3]};
  if (ComputeRegionHistogram(&r, &h, s->samples, s->histogram) != IMG_OK) {
    PaintHistogramPlot(dc, client, 0, nullptr, 0);
    return;
  }
  // Recomputed at every paint, so moving or resizing the box needs only a repaint.
  PaintHistogramPlot(dc, client, h.levels, s->histogram, 0);
}

// The box side for the picture and the FFT switch, kept inside the picture.
int32_t StartSide(const Session* s) {
  // FitFFT decides both the starting size and how it is fitted into the picture.
  const bool fft = State()->FitFFT != 0;
  return FitPatternBoxSize(PatternStartBoxSize(s->header.width, fft), s->header.width, s->header.height, fft);
}

void Open(Session* s, HWND dialog) {
  ProgramState* ps = State();
  const Variant& v = *s->v;
  s->spec = DialogFrameSpec{kHotKeyPattern, nullptr, 0, 0, v.next, 0, nullptr, nullptr};
  OpenDialogFrame(&s->frame, &s->spec, dialog, ps);
  // The template is always cut from the chosen file.
  ps->SourceBuffer = 0;
  // Next stays off until a picture is loaded and a box placed.
  EnableItem(dialog, v.next, false);
  s->samples = nullptr;
  s->histogram = nullptr;
  s->hasBox = false;
  s->extension[0] = '\0';
  DialogFrameOwnBlock(&s->frame, &s->samples);
  DialogFrameOwnBlock(&s->frame, &s->histogram);
  if (v.histogram) {
    // Only variants with a histogram pane need this block; without it the dialog cannot paint and
    // is cancelled at once.
    s->histogram = static_cast<uint32_t*>(AllocArray(kHistogramBins, sizeof(uint32_t)));
    if (!s->histogram) {
      ShowMessageBox(dialog, "Nicht genug Speicher !", kTitleError, MB_OK | MB_ICONSTOP);
      CancelDialogFrame(&s->frame);
      return;
    }
    InitPlotPane(dialog, v.histogram, PaintBoxHistogram, s);
    // When the frame exits the plot pane is freed and hasBox cleared, so a late paint through
    // DrawBox or PaintBoxHistogram draws nothing.
    DialogFrameAtExit(&s->frame, [](void* c) {
      auto* session = static_cast<Session*>(c);
      FreePlotPane(session->frame.dialog, session->v->histogram);
    }, s);
  }
  DialogFrameAtExit(&s->frame, [](void* c) { static_cast<Session*>(c)->hasBox = false; }, s);
  InitPreviewPane(&s->pane, &v.pane, dialog, &s->reduction);
  DialogFrameOwnPane(&s->frame, &s->pane);
  SetPreviewOverlay(&s->pane, DrawBox, s);

  SetUpTable(s);
  // Stored values are brought into the controls' ranges before they are shown.
  ClampTableFields(s->table, ps);
  ShowControlTable(dialog, s->table, ps);
  CheckDlgButton(dialog, v.fft, ps->FitFFT ? BST_CHECKED : BST_UNCHECKED);
  // The FFT box is checked to match FitFFT in all three dialogs, but shown only in the coordinate
  // and derotation ones.
  ShowControl(dialog, v.fft, v.showFft);
  EnableRadius(s);
  // Channel buttons wait for an RGB picture.
  EnableChannels(s, false);
  for (int i = 0; i < v.inertCount; ++i) EnableItem(dialog, v.inert[i], false);
}

// Deinterlaced and pre-treated as the stacking run will see the frames.
void Pretreat(Session* s) {
  const ProgramState* ps = State();
  // An interlace setting of 1 deinterlaces in place before the other steps.
  if (ps->Interlace == 1) DeinterlaceImage(s->samples, s->samples, &s->header, 1);
  const StackSettings settings = StackSettingsOf(ps);
  // The dialog holds no dark frame or flat field: those the run loads.
  PretreatFrame(s->samples, &s->header, settings, CalibrationFrames{});
  int32_t filterError = 0;
  // The steps run in the same order as in a run: pretreatment without calibration frames, noise
  // filter and RGB alignment, then pre-amplification.
  ApplyNoiseFilterAndRgbAlignment(s->samples, &s->header, settings, nullptr, &filterError);
  ApplyPreAmplification(s->samples, &s->header, settings);
}

void Choose(Session* s) {
  ProgramState* ps = State();
  const HWND dialog = s->frame.dialog;
  const Variant& v = *s->v;
  // In AVI mode the title, proposal and filter change; the pattern dialog's AVI filter also lists
  // all files.
  const bool avi = ps->Addpicsource == kSeriesAvi;
  FileChoice choice{};
  PictureRequest request(avi ? "Bild aus AVI zur Musterfestlegung laden ..."
                             : "Ein gutes Bild zur Musterfestlegung laden ...",
                         "Bild %s nicht ladbar !");
  request.proposal = avi ? v.aviProposal : "*.*";
  request.filter = avi ? v.aviFilter : kPictureOpenFilter;
  request.choice = &choice;
  // Drops the old picture and box before the new one loads.
  request.chosen = [s] {
    DropPicture(s);
    InitImageHeader(&s->header);
  };
  ChosenPicture picture;
  const PictureChoice chosen = ChooseAndLoadPicture(dialog, request, ps, &picture);
  if (chosen == PictureChoice::kNone) {
    // A cancel names nothing: the series and its extension stay.
    EnableItem(dialog, v.next, false);
    return;
  }
  // The choice is the series the pattern is cut from.
  std::snprintf(ps->SeriesPath, sizeof ps->SeriesPath, "%s", choice.Path);
  std::snprintf(s->extension, sizeof s->extension, "%s", choice.Extension);
  // A chosen file that does not load still becomes the series, but Next stays off.
  if (chosen != PictureChoice::kLoaded) {
    EnableItem(dialog, v.next, false);
    return;
  }
  s->samples = picture.samples;
  s->header = picture.header;
  EnableChannels(s, s->header.colourType == kColourRgb);
  const HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  Pretreat(s);
  const SIZE size = {s->header.width, s->header.height};
  SetPreviewPicture(&s->pane, &size);
  // The radius offered follows the picture; a value beyond it is brought in.
  SearchRadiusRange(s->header.height, &s->bars[1].min, &s->bars[1].max);
  ps->Searchradius = std::clamp(ps->Searchradius, s->bars[1].min, s->bars[1].max);
  ShowBar(dialog, s->bars[1], ps);
  const int32_t side = StartSide(s);
  // The box starts square, with the side from StartSide.
  InitBoxMarker(PaneMarkerView(&s->pane), -1, -1, s->header.width, s->header.height, side, side, kShapeOutline, 1,
                kBoxColour, 1.0, 0, &s->box);
  s->hasBox = true;
  EnableItem(dialog, v.next, true);
  ShowPicture(s);
  SetCursor(previous);
  Redraw(s);
}

void Click(Session* s, POINT inDialog) {
  POINT at;
  if (!s->hasBox || !PreviewPointToPicture(&s->pane, inDialog, &at)) return;
  int32_t* g = s->box.geometry;
  // PatternClickTaken decides whether the click may move the box; if not, nothing changes.
  if (!PatternClickTaken(at.x, at.y, g[2], g[3], s->header.width, s->header.height)) return;
  // Centred on the click: at (300, 200) a 64-pixel box gets its corner at (268, 168).
  g[0] = at.x - g[2] / 2;
  g[1] = at.y - g[3] / 2;
  // previous is set to the new place as well.
  std::memcpy(s->box.previous, g, sizeof s->box.previous);
  Redraw(s);
}

void Resize(Session* s, bool larger) {
  if (!s->hasBox) return;
  // The step depends on FitFFT, the same switch that chooses the starting side.
  if (State()->FitFFT) {
    if (larger)
      EnlargeBoxMarker(&s->box, 2);
    else
      ReduceBoxMarker(&s->box, 2);
  } else {
    if (larger)
      GrowBoxMarker(&s->box, 4);
    else
      ShrinkBoxMarker(&s->box, 4);
  }
  Redraw(s);
}

void ToggleFft(Session* s) {
  ProgramState* ps = State();
  // The switch flips even without a picture; a placed box is reset to the starting side for the
  // new mode, so any resizing is lost.
  ps->FitFFT = !ps->FitFFT;
  CheckDlgButton(s->frame.dialog, s->v->fft, ps->FitFFT ? BST_CHECKED : BST_UNCHECKED);
  if (!s->hasBox) return;
  const int32_t side = StartSide(s);
  SetBoxMarkerSize(&s->box, side, side);
  Redraw(s);
}

ApplyOutcome CutTemplate(DialogFrame* frame, void* context) {
  auto* s = static_cast<Session*>(context);
  ProgramState* ps = frame->ps;
  if (!s->hasBox) return ApplyOutcome::kStay;
  // The frame tried is recorded before the cut, so it stays even when the cut fails.
  ps->PatternFrameTried = ps->AviFrameIndex;
  const int32_t* g = s->box.geometry;
  // The rectangle depends on Superres and Subpixelfactor as well as on the box.
  ps->PatternRect = PatternRectOfBox(g[0], g[1], g[2], g[3], ps->Superres != 0, ps->Subpixelfactor);
  // SourceBuffer is 0 from Open, so the template comes from SeriesPath with the extension Choose
  // remembered.
  if (!PreparePatternTemplate(ps->SourceBuffer, ps->SeriesPath, s->extension, ps)) {
    s->templateFailed = true;
    return ApplyOutcome::kStay;
  }
  // Only a successful cut names the pattern file and the frame it came from.
  std::snprintf(ps->PatternFile, sizeof ps->PatternFile, "%s", ps->SeriesPath);
  ps->PatternFrameIndex = ps->AviFrameIndex;
  return ApplyOutcome::kDone;
}

void Next(Session* s) {
  // Cleared first, so a failure from an earlier Next does not cancel this one.
  s->templateFailed = false;
  CommitDialogFrame(&s->frame, CutTemplate, s);
  // No template: the dialog ends as by cancel, the settings restored.
  if (s->templateFailed) CancelDialogFrame(&s->frame);
}

BOOL Command(Session* s, int id, int notification) {
  if (!s->frame.open) return FALSE;
  const Variant& v = *s->v;
  const HWND dialog = s->frame.dialog;
  // Table controls come first; toggling the neighbourhood check also turns the radius bar on or
  // off.
  if (HandleTableCommand(dialog, s->table, State(), id, notification)) {
    if (id == v.nearCheck) EnableRadius(s);
    return TRUE;
  }
  // The pane's own zoom buttons redraw the picture from the kept samples.
  if (HandlePreviewButton(&s->pane, id)) {
    ShowPicture(s);
    return TRUE;
  }
  if (id == v.choose) {
    Choose(s);
  } else if (id == v.larger || id == v.smaller) {
    Resize(s, id == v.larger);
  } else if (id == v.fft) {
    ToggleFft(s);
  } else if (id == v.next) {
    Next(s);
  } else if (id == v.cancel || id == IDCANCEL) {
    CancelDialogFrame(&s->frame);
  } else {
    return FALSE;
  }
  return TRUE;
}

BOOL Scroll(Session* s, HWND control, WPARAM request) {
  if (!s->frame.open) return FALSE;
  // Table bars take their scroll messages first; any other scroll goes to the preview, and the
  // message counts as handled either way.
  if (HandleTableScroll(s->frame.dialog, s->table, State(), control, request)) return TRUE;
  if (HandlePreviewScroll(&s->pane, control, request)) ShowPicture(s);
  return TRUE;
}

INT_PTR FamilyProc(VariantIndex which, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  Session* s = &gSessions[which];
  switch (message) {
    case WM_INITDIALOG:
      s->v = &kVariants[which];
      // reduction keeps its value between openings; only the zero of the first opening is raised
      // to 1.
      if (s->reduction < 1) s->reduction = 1;
      Open(s, dialog);
      return TRUE;
    case WM_COMMAND:
      return Command(s, LOWORD(wParam), HIWORD(wParam));
    case WM_HSCROLL:
    case WM_VSCROLL:
      return Scroll(s, reinterpret_cast<HWND>(lParam), wParam);
    case WM_LBUTTONUP:
      // Coordinates are in the dialog's client area; Click maps them into the picture.
      if (s->frame.open) Click(s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return TRUE;
    case WM_DESTROY:
      DialogFrameDestroyed(&s->frame);
      return FALSE;
  }
  return FALSE;
}

}  // namespace

INT_PTR CALLBACK PatternDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return FamilyProc(kPattern, dialog, message, wParam, lParam);
}

INT_PTR CALLBACK CoordStackDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return FamilyProc(kCoordinates, dialog, message, wParam, lParam);
}

INT_PTR CALLBACK DerotStackDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return FamilyProc(kDerotation, dialog, message, wParam, lParam);
}

INT_PTR OpenPatternFamilyDialog(HWND owner, int32_t fitMethod, const TemplateSizes& sizes, int32_t measure) {
  VariantIndex which;
  DLGPROC procedure;
  switch (fitMethod) {
    case kFitPatternFull:
    case kFitPatternNear:
      which = kPattern;
      procedure = PatternDlgProc;
      break;
    case kFitDerotation:
      which = kDerotation;
      procedure = DerotStackDlgProc;
      break;
    case kFitCoordinates:
      which = kCoordinates;
      procedure = CoordStackDlgProc;
      break;
    default:
      // Fit methods without a pattern dialog open nothing and give 0.
      return 0;
  }
  char name[32];
  // The template name is built from the variant's base with the sizes and measure passed in.
  ChooseDialogTemplate(name, sizeof name, kVariants[which].base, sizes, measure);
  // The dialog is modal; its end value is returned.
  return DialogBoxParamA(GetModuleHandleA(nullptr), name, owner, procedure, 0);
}
