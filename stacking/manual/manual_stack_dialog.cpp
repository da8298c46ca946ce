/*
 * Runs a dialog that stacks pictures by hand: the user loads one picture at a time, moves and
 * turns it with buttons against the mean of those already added, and adds it into a running sum,
 * after which the preview shows the new mean. All state lives in file-scope globals set up by Open
 * on WM_INITDIALOG. While nothing has been added, the sum, count and mean take the size of each
 * picture loaded; once something has been added, every later picture must match it in width,
 * height and whether it is RGB. "OK" divides the sum by the count once more and installs that mean
 * into the target buffer.
 */
#include "stacking/manual/manual_stack_dialog.h"

#include <cstdio>

#include "imageio/picture_files.h"
#include "imageio/picture_open_dialog.h"
#include "imagelib/summation.h"
#include "shell/buffers/buffer_slots.h"
#include "shell/choosers/file_choosers.h"
#include "shell/dialogkit/dialog_kit.h"
#include "shell/message_box.h"
#include "stacking/manual/manual_overlay.h"
#include "stacking/manual/manual_stack_ids.h"

namespace {

constexpr DialogFrameSpec kSpec = {kHotKeyManual, nullptr, 0, 0, IDC_MAN_OK, kFrameUndoTarget, nullptr, nullptr};
// Always 1:1: no "-" and "+".
constexpr PreviewPaneSpec kPane = {IDC_MAN_PREVIEW, IDC_MAN_HSCROLL, IDC_MAN_VSCROLL, 0, 0, 0};

// The placing buttons: "Rechts" moves the picture's columns onto smaller
// columns of the mean, "&Uhr" turns it by -0.1 degree.
struct Placing {
  int id;
  int32_t dx, dy;
  int turn;
};
constexpr Placing kPlacings[] = {
    {IDC_MAN_RIGHT, -1, 0, 0}, {IDC_MAN_LEFT, 1, 0, 0},      {IDC_MAN_DOWN, 0, -1, 0},
    {IDC_MAN_UP, 0, 1, 0},     {IDC_MAN_CLOCKWISE, 0, 0, -1}, {IDC_MAN_ANTICLOCKWISE, 0, 0, 1},
};

DialogFrame gFrame;
PreviewPane gPane;
int32_t gReduction = 1;
ImageHeader gHeader;             // the current picture
ImageMetadata gMetadata;
int16_t* gPicture;
ImageHeader gSumHeader;          // the first picture's
ImageMetadata gSumMetadata;
int32_t* gSum;
uint32_t* gCount;
int16_t* gMean;                  // sum / count after each addition
// Pictures added into the sum so far; while it is 0 the sum's size is not fixed and the placing
// buttons do nothing.
int32_t gAdded;
bool gShowingMean;               // the preview shows the mean, not the placed picture

ProgramState* State() { return &gProgramState; }

void EnableItem(int id, bool on) { EnableWindow(GetDlgItem(gFrame.dialog, id), on); }

// Every new picture starts unshifted and unturned; the shift lives in the program state, where
// both the preview and Add read it.
void ResetPlacing() {
  OverlayShiftRecord& p = State()->OverlayShift;
  p.X = p.Y = 0;
  p.Angle = 0.0;
}

// Shows the mean when asked and there is one, otherwise the current picture placed over the mean,
// otherwise an empty preview.
void Refresh() {
  if (gShowingMean && gMean) {
    ShowPreviewSamples(&gPane, gMean, &gSumHeader);
  } else if (gPicture) {
    DrawManualStackPreview(gFrame.dialog, &gPane, &gHeader, State(), gPicture, gMean, gAdded);
  } else {
    SetPreviewBitmap(&gPane, nullptr);
  }
}

// A new picture starts at the top left of its preview.
void ShowPictureSize(const ImageHeader& h) {
  const SIZE size = {h.width, h.height};
  SetPreviewPicture(&gPane, &size);
  gPane.posX = gPane.posY = 0;
  SetScrollPos(GetDlgItem(gFrame.dialog, IDC_MAN_HSCROLL), SB_CTL, 0, TRUE);
  SetScrollPos(GetDlgItem(gFrame.dialog, IDC_MAN_VSCROLL), SB_CTL, 0, TRUE);
}

void FreeSum() {
  FreeMem(&gSum);
  FreeMem(&gCount);
  FreeMem(&gMean);
}

// Before the first addition the sum takes the size of the picture loaded.
bool PrepareSum() {
  // Called on each load while nothing has been added, so the sum follows the latest picture until
  // the first addition; a partial allocation is undone so gSum, gCount and gMean are either all
  // there or all null.
  FreeSum();
  const size_t pixels = size_t(gHeader.width) * size_t(gHeader.height);
  gSum = static_cast<int32_t*>(AllocArray(pixels * SamplesPerPixel(&gHeader), sizeof(int32_t)));
  gCount = static_cast<uint32_t*>(AllocArray(pixels, sizeof(uint32_t)));
  AllocPixels(&gMean, &gHeader);
  if (!gSum || !gCount || !gMean) {
    FreeSum();
    return false;
  }
  gSumHeader = gHeader;
  gSumMetadata = gMetadata;
  return true;
}

void Open(HWND dialog) {
  ProgramState* ps = State();
  OpenDialogFrame(&gFrame, &kSpec, dialog, ps);
  // The globals are nulled before being registered with the frame, so nothing from an earlier
  // opening is seen.
  gPicture = nullptr;
  gSum = nullptr;
  gCount = nullptr;
  gMean = nullptr;
  gAdded = 0;
  gShowingMean = false;
  InitImageHeader(&gHeader);
  InitImageHeader(&gSumHeader);
  DialogFrameOwnBlock(&gFrame, &gPicture);
  DialogFrameOwnBlock(&gFrame, &gSum);
  DialogFrameOwnBlock(&gFrame, &gCount);
  DialogFrameOwnBlock(&gFrame, &gMean);
  InitPreviewPane(&gPane, &kPane, dialog, &gReduction);
  DialogFrameOwnPane(&gFrame, &gPane);
  ResetPlacing();
  const char* target = GetSlotName(ps->TargetBuffer);
  SetDlgItemTextA(dialog, IDC_MAN_TARGET, target ? target : "");
  SetDlgItemTextA(dialog, IDC_MAN_NUMBER, "leer");
  // Neither OK nor Add is possible until a picture has been loaded, and OK only after one has been
  // added.
  EnableItem(IDC_MAN_OK, false);
  EnableItem(IDC_MAN_ADD, false);
}

void LoadNext() {
  ProgramState* ps = State();
  const HWND dialog = gFrame.dialog;
  FileChoice choice;
  PictureRequest request("Nächstes Bild laden ...", "Bild %s nicht ladbar !");
  request.proposal = ps->SeriesPath;
  request.choice = &choice;
  // Clears the previous picture and its header when a file is chosen, so a load that fails
  // afterwards leaves no stale picture on show.
  request.chosen = [&choice, dialog] {
    SetDlgItemTextA(dialog, IDC_MAN_NAME, choice.Name);
    FreeMem(&gPicture);
    gShowingMean = true;   // until a picture is there, the mean (or nothing)
    EnableItem(IDC_MAN_ADD, false);
    InitImageHeader(&gHeader);
    InitImageMetadata(&gMetadata);
  };
  ChosenPicture picture;
  const PictureChoice chosen = ChooseAndLoadPicture(dialog, request, ps, &picture);
  // The chosen path is remembered even after a cancel or a failed load.
  std::snprintf(ps->SeriesPath, sizeof ps->SeriesPath, "%s", choice.Path);
  if (chosen == PictureChoice::kNone) {
    SetDlgItemTextA(dialog, IDC_MAN_NAME, "Keines");
    return;
  }
  if (chosen == PictureChoice::kFailed) {
    Refresh();
    return;
  }
  gPicture = picture.samples;
  gHeader = picture.header;
  gMetadata = picture.metadata;
  // Levels are not compared: only size and RGB-or-not decide. A mismatch throws the new picture
  // away and keeps the sum.
  if (gAdded > 0 && (gHeader.width != gSumHeader.width || gHeader.height != gSumHeader.height ||
                     (gHeader.colourType == kColourRgb) != (gSumHeader.colourType == kColourRgb))) {
    FreeMem(&gPicture);
    ShowMessageBox(dialog, "Neues Bild paßt nicht zu den anderen !", kTitleError, MB_OK | MB_ICONSTOP);
    Refresh();
    return;
  }
  // Example: loading 640×480 and then 800×600 before any Add reallocates the sum at 800×600; after
  // one Add the 800×600 picture is refused instead.
  if (gAdded == 0 && !PrepareSum()) {
    FreeMem(&gPicture);
    ShowMessageBox(dialog, "Nicht genug Speicher !", kTitleError, MB_OK | MB_ICONSTOP);
    Refresh();
    return;
  }
  ShowPictureSize(gHeader);
  ResetPlacing();
  gShowingMean = false;
  EnableItem(IDC_MAN_ADD, true);
  Refresh();
}

// Returns true for any placing button, even when there is nothing to place, so Command stops
// there; false sends other ids on to its switch.
bool Place(int id) {
  for (const Placing& p : kPlacings) {
    if (p.id != id) continue;
    // The first picture added is the reference: nothing to place before it.
    if (!gPicture || gAdded == 0) return true;
    OverlayShiftRecord& shift = State()->OverlayShift;
    shift.X += p.dx;
    shift.Y += p.dy;
    // Each press turns by kManualAngleStep in the button's direction; shifts and turns add up
    // until the next picture resets them.
    shift.Angle += p.turn * kManualAngleStep;
    gShowingMean = false;
    Refresh();
    return true;
  }
  return false;
}

void Add() {
  ProgramState* ps = State();
  // Disabled at once, so a picture is added only once; only loading another picture turns the
  // button on again, and a failed addition leaves it off.
  EnableItem(IDC_MAN_ADD, false);
  if (!gPicture || !gSum) return;
  // The picture goes in as the preview showed it: turned, then shifted.
  int16_t* placed = nullptr;
  if (!AllocPixels(&placed, &gHeader)) return;
  // The same turn and shift the preview used, so the sum receives what the user saw.
  ImageResult result = PlaceManualPicture(gPicture, &gHeader, ps->OverlayShift.Angle, placed);
  if (result == IMG_OK) {
    ImageRect all;
    MakeRect(&all, 0, 0, gHeader.width, gHeader.height);
    const int32_t shift[2] = {ps->OverlayShift.X, ps->OverlayShift.Y};
    result = AddShiftedFrame(&all, shift, &gHeader, placed, &gSumHeader, gSum, gCount, gAdded, 0, 0);
  }
  FreeMem(&placed);
  if (result != IMG_OK) return;
  ++gAdded;
  char text[32];
  std::snprintf(text, sizeof text, "Bild %ld", long(gAdded));
  SetDlgItemTextA(gFrame.dialog, IDC_MAN_NUMBER, text);
  // The mean is refreshed after every addition, so the preview and the next placement compare
  // against all pictures added so far.
  DivideSumByCount(&gSumHeader, &gSumHeader, gMean, gSum, gCount, kNormaliseWhole, nullptr);
  EnableItem(IDC_MAN_OK, true);
  gShowingMean = true;
  Refresh();
}

// The mean into a new picture of the sum's size, whatever was loaded last.
ApplyOutcome InstallMean(DialogFrame* frame, void*) {
  if (!gSum || gAdded == 0) return ApplyOutcome::kStay;
  // A separate block is allocated here, since gMean remains the dialog's own.
  int16_t* mean = nullptr;
  if (!AllocPixels(&mean, &gSumHeader) ||
      DivideSumByCount(&gSumHeader, &gSumHeader, mean, gSum, gCount, kNormaliseWhole, nullptr) != IMG_OK) {
    FreeMem(&mean);
    ShowMessageBox(frame->dialog, "Nicht genug Speicher !", kTitleError, MB_OK | MB_ICONSTOP);
    return ApplyOutcome::kStay;
  }
  ImageMetadata metadata = gSumMetadata;
  std::snprintf(metadata.path, sizeof metadata.path, "Von Hand überlagertes Bild");
  // When InstallImage refuses the picture its block is freed here; in every case the dialog ends
  // as done.
  if (!InstallImage(frame->ps->TargetBuffer, frame->ps, mean, &gSumHeader, &metadata)) FreeMem(&mean);
  return ApplyOutcome::kDone;
}

BOOL Command(int id) {
  if (!gFrame.open) return FALSE;
  if (Place(id)) return TRUE;
  switch (id) {
    case IDC_MAN_NEXT:
      LoadNext();
      return TRUE;
    case IDC_MAN_ADD:
      // The enabled state is checked, so an Add command arriving while the button is off adds
      // nothing.
      if (IsWindowEnabled(GetDlgItem(gFrame.dialog, IDC_MAN_ADD))) Add();
      return TRUE;
    case IDC_MAN_OK:
      CommitDialogFrame(&gFrame, InstallMean, nullptr);
      return TRUE;
    case IDC_MAN_CANCEL:
    case IDCANCEL:
      CancelDialogFrame(&gFrame);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

int DrawManualStackPreview(HWND, PreviewPane* pane, const ImageHeader* header, const ProgramState* ps,
                           const int16_t* current, const int16_t* mean, int32_t added) {
  int16_t* work = nullptr;
  // Needs a current picture and a work block; 0 otherwise, and also when turning fails.
  if (!current || !AllocPixels(&work, header)) return 0;
  if (added > 0 && mean) {
    const OverlayShiftRecord& p = ps->OverlayShift;
    if (PlaceManualPicture(current, header, p.Angle, work) != IMG_OK) {
      FreeMem(&work);
      return 0;
    }
    // Only once something is added is there a mean to blend against; before that the picture is
    // placed with no turn and shown alone.
    BlendWithMean(work, mean, header, p.X, p.Y, work);
  } else {
    PlaceManualPicture(current, header, 0.0, work);
  }
  ShowPreviewSamples(pane, work, header);
  FreeMem(&work);
  return 1;
}

INT_PTR CALLBACK ManualStackDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      Open(dialog);
      return TRUE;
    case WM_COMMAND:
      return Command(LOWORD(wParam));
    case WM_HSCROLL:
    case WM_VSCROLL:
      // A scroll the pane handles redraws through Refresh, so the preview keeps showing the mean
      // or the placed picture as before.
      if (gFrame.open && HandlePreviewScroll(&gPane, reinterpret_cast<HWND>(lParam), wParam)) Refresh();
      return TRUE;
    case WM_DESTROY:
      DialogFrameDestroyed(&gFrame);
      return FALSE;
  }
  return FALSE;
}
