/*
 * Lets the user shift the red and blue channels of a colour picture across and down and change
 * their size, watching the result in a preview pane, and then install it in a buffer. The six
 * values live in ProgramState. Each button steps one of them within limits taken from the
 * picture's size, and Refresh recomputes the corrected picture from an untouched source copy. In
 * setup-only mode the radios choose a buffer to fetch from; otherwise the picture comes from
 * ps->SourceBuffer on opening and the radios choose the target. Apply commits through the frame,
 * and cancel ends through it.
 */
#include "rgb_alignment_dialog.h"

#include <cstring>

#include "imageio/picture_files.h"
#include "imagelib/colour_channels.h"
#include "rgb_alignment_ids.h"
#include "shell/buffers/buffer_slots.h"
#include "shell/dialogkit/dialog_kit.h"
#include "shell/display/display_bitmap.h"
#include "shell/message_box.h"

namespace {

constexpr DialogFrameSpec kSpec = {
    kHotKeyRgb, nullptr, 0, IDC_RGB_BUFFER_A, IDC_RGB_APPLY,
    kFrameSetupAware | kFrameNeedsColour | kFrameEndsOnRefusal | kFrameUndoTarget, nullptr, nullptr,
};
constexpr PreviewPaneSpec kPane = {IDC_RGB_PREVIEW, IDC_RGB_HSCROLL, IDC_RGB_VSCROLL, IDC_RGB_MINUS, IDC_RGB_PLUS, 0};
constexpr char kNotColour[] = "Das Bild ist kein Farbbild !";
constexpr char kNoMemory[] = "Nicht genug Speicherplatz !";

// Which range of Limits a button obeys: shifts across use half the width, shifts down half the
// height, and size changes use both.
enum class Axis { kAcross, kDown, kSize };

// The buttons of both groups: which value they change, by how much, within
// which limit.
struct ValueButton {
  int id;
  FieldRef field;
  int32_t delta;
  Axis axis;
};
#define FIELD(member) KIT_FIELD(ProgramState, member)
// Twelve buttons, two per value, one for each direction; StepValue finds a pressed id by linear
// search.
constexpr ValueButton kButtons[] = {
    {IDC_RGB_RED_RIGHT, FIELD(RGBCorrRedXshift), 1, Axis::kAcross},
    {IDC_RGB_RED_LEFT, FIELD(RGBCorrRedXshift), -1, Axis::kAcross},
    {IDC_RGB_RED_DOWN, FIELD(RGBCorrRedYshift), 1, Axis::kDown},
    {IDC_RGB_RED_UP, FIELD(RGBCorrRedYshift), -1, Axis::kDown},
    {IDC_RGB_RED_LARGER, FIELD(RedSize), 1, Axis::kSize},
    {IDC_RGB_RED_SMALLER, FIELD(RedSize), -1, Axis::kSize},
    {IDC_RGB_BLUE_RIGHT, FIELD(RGBCorrBlueXshift), 1, Axis::kAcross},
    {IDC_RGB_BLUE_LEFT, FIELD(RGBCorrBlueXshift), -1, Axis::kAcross},
    {IDC_RGB_BLUE_DOWN, FIELD(RGBCorrBlueYshift), 1, Axis::kDown},
    {IDC_RGB_BLUE_UP, FIELD(RGBCorrBlueYshift), -1, Axis::kDown},
    {IDC_RGB_BLUE_LARGER, FIELD(BlueSize), 1, Axis::kSize},
    {IDC_RGB_BLUE_SMALLER, FIELD(BlueSize), -1, Axis::kSize},
};
// The six correction values, set to 0 together on every opening and by IDC_RGB_RESET.
constexpr FieldRef kValues[] = {FIELD(RGBCorrBlueXshift), FIELD(RGBCorrBlueYshift), FIELD(BlueSize),
                                FIELD(RGBCorrRedXshift),  FIELD(RGBCorrRedYshift),  FIELD(RedSize)};
#undef FIELD

DialogFrame gFrame;
PreviewPane gPane;
int32_t gReduction = 1;              // kept between openings
// Header and metadata of the picture taken over; gHeader sizes both blocks and the limits, and
// both go with the corrected samples to InstallImage.
ImageHeader gHeader;
ImageMetadata gMetadata;
int16_t* gSource = nullptr;          // the picture as it came
int16_t* gCorrected = nullptr;       // the picture with the values applied
HBRUSH gFace = nullptr;

ProgramState* State() { return &gProgramState; }
bool HavePicture() { return gSource && gCorrected; }

// With no picture w and h are 0, so every range is 0..0 and each step is refused. For size with
// w=100, h=480: hi=240, lo is the larger of -240 and 1-50=-49, so -49; a 640 wide picture gets
// lo=-240.
void Limits(Axis axis, int32_t* lo, int32_t* hi) {
  const int32_t w = HavePicture() ? gHeader.width : 0, h = HavePicture() ? gHeader.height : 0;
  switch (axis) {
    case Axis::kAcross:
      *lo = -(w / 2), *hi = w / 2;
      return;
    case Axis::kDown:
      *lo = -(h / 2), *hi = h / 2;
      return;
    case Axis::kSize:
      // A channel cannot shrink to nothing: half the width plus the step stays above 0.
      *hi = w < 2 ? 0 : h / 2;
      *lo = w < 2 ? 0 : -(h / 2) > 1 - w / 2 ? -(h / 2) : 1 - w / 2;
      return;
  }
}

void ReleasePicture() {
  FreeMem(&gSource);
  FreeMem(&gCorrected);
  SetPreviewBitmap(&gPane, nullptr);
  SetPreviewPicture(&gPane, nullptr);
}

// The whole picture again from the source copy, so the corrections never
// add up; the preview keeps its picture when the alignment fails.
void Refresh() {
  if (!HavePicture()) return;
  const ProgramState* ps = State();
  const ImageResult r = AlignColourChannels(gSource, gCorrected, &gHeader, ps->RGBCorrBlueXshift, ps->RGBCorrBlueYshift,
                                            ps->BlueSize, ps->RGBCorrRedXshift, ps->RGBCorrRedYshift, ps->RedSize);
  if (r == IMG_OK) ShowPreviewSamples(&gPane, gCorrected, &gHeader);
}

// Takes over a colour picture: samples (copied), header and metadata. false
// after "Nicht genug Speicherplatz !", which ends the dialog.
bool TakePicture(const int16_t* samples, const ImageHeader* header, const ImageMetadata* metadata) {
  ReleasePicture();
  gHeader = *header;
  gMetadata = *metadata;
  // Both blocks or neither: if either allocation fails both are freed, the message is shown and
  // the dialog is ended through its frame.
  if (!AllocPixels(&gSource, &gHeader) || !AllocPixels(&gCorrected, &gHeader)) {
    FreeMem(&gSource);
    FreeMem(&gCorrected);
    ShowMessageBox(gFrame.dialog, kNoMemory, kTitleError, MB_OK | MB_ICONSTOP);
    CancelDialogFrame(&gFrame);
    return false;
  }
  // gCorrected starts equal to the source; Refresh then overwrites it with the current values.
  const uint32_t bytes = SampleBytes(&gHeader);
  std::memcpy(gSource, samples, bytes);
  std::memcpy(gCorrected, gSource, bytes);
  const SIZE size = {gHeader.width, gHeader.height};
  SetPreviewPicture(&gPane, &size);
  Refresh();
  return true;
}

void ShowSourceChoice(HWND dialog) {
  const ProgramState* ps = State();
  if (!gFrame.setupOnly) return;   // the frame ticks the target
  // The buffer number is the radio's offset from IDC_RGB_FILE (0 is the file), so the radio ids
  // must run file, A to D in a row.
  CheckRadioButton(dialog, IDC_RGB_FILE, IDC_RGB_BUFFER_D, IDC_RGB_FILE + ps->SourceBuffer);
}

// "&Holen" from a buffer: nothing is released before the picture is known to be colour.
void FetchFromBuffer(HWND dialog) {
  ProgramState* ps = State();
  ImageHeader header;
  ImageMetadata metadata;
  // All checks come before TakePicture, so a refused buffer leaves the current picture as it is.
  const int16_t* samples = GetSlotPixels(ps->SourceBuffer, ps);
  if (!IsSlotLoaded(ps->SourceBuffer, ps) || !samples || !GetSlotHeader(&header, ps->SourceBuffer, ps) ||
      header.colourType != kColourRgb) {
    ShowMessageBox(dialog, kNotColour, kTitleError, MB_OK | MB_ICONSTOP);
    return;
  }
  GetSlotMetadata(&metadata, ps->SourceBuffer, ps);
  TakePicture(samples, &header, &metadata);
}

void Fetch(HWND dialog) {
  if (!gFrame.setupOnly) return;
  // Only buffers are fetched here; with the file radio chosen (SourceBuffer 0) the button does
  // nothing.
  if (State()->SourceBuffer >= 1) FetchFromBuffer(dialog);
}

bool Open(HWND dialog) {
  ProgramState* ps = State();
  const FrameSource source = OpenDialogFrame(&gFrame, &kSpec, dialog);
  // Either outcome means the frame has ended the dialog, so nothing else is set up.
  if (source == FrameSource::kNotColour || source == FrameSource::kEmpty) return false;   // ended
  // Every opening starts without correction; cancel brings the values back.
  for (const FieldRef& f : kValues) WriteField(ps, f, 0);
  // gReduction is passed by address, so the pane's reduction is kept in it across openings.
  InitPreviewPane(&gPane, &kPane, dialog, &gReduction);
  DialogFrameOwnPane(&gFrame, &gPane);
  // The frame gets the pointers' addresses, not their values, so it sees gCorrected as null once
  // InstallCorrected has handed it over.
  DialogFrameOwnBlock(&gFrame, &gSource);
  DialogFrameOwnBlock(&gFrame, &gCorrected);
  if (!gFace) gFace = GetSysColorBrush(COLOR_BTNFACE);
  if (gFrame.setupOnly) {
    SetDlgItemTextA(dialog, IDC_RGB_SOURCE_GROUP, "Bildquelle");
    // Only buffers holding a picture can be chosen as source; buffer b's radio is IDC_RGB_BUFFER_A
    // + b - 1.
    for (int b = 1; b <= kBufferCount; ++b)
      EnableWindow(GetDlgItem(dialog, IDC_RGB_BUFFER_A + b - 1), IsSlotLoaded(b, ps) != 0);
    // Each setup-only opening starts on the file choice, with no picture until one is fetched.
    ps->SourceBuffer = 0;
    ShowSourceChoice(dialog);
    return true;
  }
  // Otherwise the radios pick the target, the picture comes from ps->SourceBuffer, and the file
  // choice and fetch button are hidden.
  SetDlgItemTextA(dialog, IDC_RGB_SOURCE_GROUP, "Zielpuffer");
  HideControl(dialog, IDC_RGB_FILE);
  HideControl(dialog, IDC_RGB_FETCH);
  ImageHeader header;
  ImageMetadata metadata;
  GetSlotHeader(&header, ps->SourceBuffer, ps);
  GetSlotMetadata(&metadata, ps->SourceBuffer, ps);
  return TakePicture(GetSlotPixels(ps->SourceBuffer, ps), &header, &metadata);
}

// Returns true for any of the twelve ids even when the step is refused. A blue shift already at
// 320 on a 640 wide picture stays there because 321 exceeds w/2. Refresh runs either way.
bool StepValue(int id) {
  for (const ValueButton& b : kButtons) {
    if (b.id != id) continue;
    int32_t lo = 0, hi = 0;
    Limits(b.axis, &lo, &hi);
    const int32_t v = int32_t(ReadField(State(), b.field)) + b.delta;
    if (v >= lo && v <= hi) WriteField(State(), b.field, v);
    Refresh();
    return true;
  }
  return false;
}

// On success the buffer takes over the corrected samples and gCorrected is cleared, so HavePicture
// turns false; the outcome is kDone whether or not the install succeeded.
ApplyOutcome InstallCorrected(DialogFrame* frame, void*) {
  if (!HavePicture()) return ApplyOutcome::kDone;
  if (InstallImage(frame->ps->TargetBuffer, frame->ps, gCorrected, &gHeader, &gMetadata)) gCorrected = nullptr;
  return ApplyOutcome::kDone;
}

BOOL Command(HWND dialog, int id) {
  ProgramState* ps = State();
  if (StepValue(id)) return TRUE;
  if (HandlePreviewButton(&gPane, id)) {
    Refresh();
    return TRUE;
  }
  // The five radios: in normal mode the frame handles the target choice; in setup-only mode the
  // file or a loaded buffer becomes the source, and a click on an empty buffer is ignored.
  if (id >= IDC_RGB_FILE && id <= IDC_RGB_BUFFER_D) {
    if (!gFrame.setupOnly) {
      HandleTargetRadio(&gFrame, id);
    } else if (id == IDC_RGB_FILE || IsSlotLoaded(id - IDC_RGB_FILE, ps)) {
      ps->SourceBuffer = id - IDC_RGB_FILE;
      ShowSourceChoice(dialog);
    }
    return TRUE;
  }
  switch (id) {
    case IDC_RGB_FETCH:
      Fetch(dialog);
      return TRUE;
    // Back to no correction without refetching; Refresh recomputes from the source copy.
    case IDC_RGB_RESET:
      for (const FieldRef& f : kValues) WriteField(ps, f, 0);
      Refresh();
      return TRUE;
    case IDC_RGB_APPLY:
      CommitDialogFrame(&gFrame, InstallCorrected, nullptr);
      return TRUE;
    case IDC_RGB_CANCEL:
    // IDCANCEL, from Esc or the close box, ends the dialog the same way as the cancel button.
    case IDCANCEL:
      CancelDialogFrame(&gFrame);
      return TRUE;
  }
  return FALSE;
}

// The two group frames write their names in their channel's colour.
INT_PTR GroupColour(HDC dc, HWND control) {
  const int id = GetDlgCtrlID(control);
  // Other controls get FALSE and keep their default colours.
  if (id != IDC_RGB_RED_GROUP && id != IDC_RGB_BLUE_GROUP) return FALSE;
  SetTextColor(dc, id == IDC_RGB_RED_GROUP ? RGB(255, 0, 0) : RGB(0, 0, 255));
  SetBkMode(dc, TRANSPARENT);
  return reinterpret_cast<INT_PTR>(gFace);
}

}  // namespace

// WM_INITDIALOG returns TRUE whatever Open did, so the system sets the default focus.
INT_PTR CALLBACK RgbAlignmentDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      Open(dialog);
      return TRUE;
    case WM_COMMAND:
      return Command(dialog, LOWORD(wParam));
    case WM_HSCROLL:
    case WM_VSCROLL:
      // A scroll handled by the pane is followed by a full recompute of the corrected picture.
      if (HandlePreviewScroll(&gPane, reinterpret_cast<HWND>(lParam), wParam)) Refresh();
      return TRUE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return GroupColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_DESTROY:
      DialogFrameDestroyed(&gFrame);
      return FALSE;
  }
  return FALSE;
}
