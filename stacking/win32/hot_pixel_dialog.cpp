/*
 * Runs the hot-pixel learning dialog. A dark picture is loaded, and its thresholds are set
 * automatically or through three scroll bars. Each change recomputes the hot-pixel list and
 * repaints a zoomable preview that marks every found pixel. All state lives in the one gLearning
 * record, which FreeLearning empties at the start and at the end. OnInit backs up the program
 * state, and End either commits it or restores the backup. Accepting first offers an unsaved list
 * for saving.
 */
#include "stacking/win32/hot_pixel_dialog.h"

#include <cstdio>

#include "imageio/picture_files.h"
#include "imageio/picture_formats.h"
#include "imageio/picture_open_dialog.h"
#include "imagelib/hot_pixels.h"
#include "shell/choosers/file_choosers.h"
#include "shell/dialogkit/dialog_frame.h"
#include "shell/dialogkit/shown_controls.h"
#include "shell/display/display_bitmap.h"
#include "shell/display/previews.h"
#include "shell/message_box.h"
#include "shell/scroll_bars.h"
#include "stacking/frame/hot_pixel_file.h"
#include "stacking/frame/hot_pixel_learning.h"
#include "stacking/win32/hot_pixel_commands.h"
#include "stacking/win32/hot_pixel_ids.h"

namespace {

// The upper end of each threshold bar, and so the largest threshold.
constexpr int32_t kTop = 32767;
// A page click moves a threshold by 100.
constexpr int32_t kThresholdPage = 100;
constexpr int32_t kCrossArm = 5;   // pixels each way from the centre

// A threshold's bar, number and label; red (or grey) first.
struct ThresholdControls {
  int bar, text, label;
};
// Index 0 is the only threshold a grey picture uses; the other two rows are hidden for it.
constexpr ThresholdControls kThresholds[3] = {{IDC_HOT_RED_BAR, IDC_HOT_RED_TEXT, IDC_HOT_RED_LABEL},
                                              {IDC_HOT_GREEN_BAR, IDC_HOT_GREEN_TEXT, IDC_HOT_GREEN_LABEL},
                                              {IDC_HOT_BLUE_BAR, IDC_HOT_BLUE_TEXT, IDC_HOT_BLUE_LABEL}};

// What the dialog holds while it is open (one at a time).
struct Learning {
  // The dark picture, owned here; it is freed by FreeLearning or replaced by the next load.
  int16_t* picture = nullptr;
  ImageHeader header{};
  // The found hot pixels; null until Learn has run on a picture.
  HotPixelList* list = nullptr;
  // Cleared by each Learn and set by SaveList, so Accept knows whether the current list has been
  // written.
  bool saved = false;
  int32_t thresholds[3] = {0, 0, 0};
  // Each preview pixel stands for zoom picture pixels in each direction; the value is kept between
  // 1 and 32.
  int32_t zoom = 1;
  // Filled by SetPreviewScrollBars from the picture size, the zoom and the preview size.
  int32_t scrollX = 0, rangeX = 0, scrollY = 0, rangeY = 0, viewW = 0, viewH = 0;
};
Learning gLearning;

void FreeLearning() {
  FreeMem(&gLearning.picture);
  FreeMem(&gLearning.list);
  // Reassigning a fresh record resets the thresholds, zoom and scroll state once both blocks are
  // freed.
  gLearning = Learning{};
}

bool Colour() { return gLearning.header.colourType == kColourRgb; }

void ShowThresholds(HWND dialog) {
  for (int c = 0; c < 3; ++c) {
    const HWND bar = GetDlgItem(dialog, kThresholds[c].bar);
    // The range is set before the position, so the position is not clamped to an older range.
    SetScrollRange(bar, SB_CTL, 0, kTop, FALSE);
    SetScrollPos(bar, SB_CTL, gLearning.thresholds[c], TRUE);
    SetDlgItemInt(dialog, kThresholds[c].text, UINT(gLearning.thresholds[c]), FALSE);
  }
}

// Grey pictures have one threshold, called so.
void ShowChannels(HWND dialog) {
  SetDlgItemTextA(dialog, IDC_HOT_RED_LABEL, Colour() ? "Rote Schwelle" : "Schwellwert");
  // The green and blue rows are shown only for colour pictures.
  for (int c = 1; c < 3; ++c)
    for (int id : {kThresholds[c].bar, kThresholds[c].text, kThresholds[c].label})
      ShowControl(dialog, id, Colour());
}

void Repaint(HWND dialog) { InvalidateRect(GetDlgItem(dialog, IDC_HOT_PREVIEW), nullptr, FALSE); }

void Learn(HWND dialog) {
  // Any threshold change drops the old list, and the new one counts as not saved.
  FreeMem(&gLearning.list);
  gLearning.saved = false;
  if (gLearning.picture) {
    const int32_t* t = gLearning.thresholds;
    // A grey picture passes 0 for the green and blue thresholds.
    FindHotPixels(gLearning.picture, &gLearning.header, t[0], Colour() ? t[1] : 0, Colour() ? t[2] : 0,
                  &gLearning.list);
  }
  Repaint(dialog);
}

void SetBars(HWND dialog) {
  const SIZE size = {gLearning.header.width, gLearning.header.height};
  SetPreviewScrollBars(&gLearning.scrollX, &gLearning.rangeX, &gLearning.scrollY, &gLearning.rangeY,
                       &gLearning.viewW, &gLearning.viewH, dialog, IDC_HOT_PREVIEW, IDC_HOT_HSCROLL, IDC_HOT_VSCROLL,
                       IDC_HOT_ZOOM_OUT, IDC_HOT_ZOOM_IN, gLearning.picture ? &size : nullptr, gLearning.zoom);
}

void Automatic(HWND dialog) {
  // Without a picture nothing changes, so the thresholds stay as the bars show them.
  if (!gLearning.picture) return;
  AutomaticHotPixelThresholds(gLearning.picture, &gLearning.header, gLearning.thresholds);
  ShowThresholds(dialog);
  Learn(dialog);
}

void LoadDarkPicture(HWND dialog) {
  ChosenPicture p;
  // Only a loaded picture continues; a cancelled or failed choice keeps the previous picture.
  if (ChooseAndLoadPicture(dialog, {"Hotpixelaufnahme aus Datei laden ...", "Laden des Hotpixelbildes nicht möglich !"},
                           &gProgramState, &p) != PictureChoice::kLoaded)
    return;
  FreeMem(&gLearning.picture);
  gLearning.picture = p.samples;
  gLearning.header = p.header;
  RECT preview;
  GetClientRect(GetDlgItem(dialog, IDC_HOT_PREVIEW), &preview);
  // The starting reduction comes from the picture width against the preview's client width.
  gLearning.zoom = PreviewReduction(p.header.width, preview.right);
  // The bars are set first because they depend on the new size and zoom. Then come the channel
  // rows, then new thresholds and a new list.
  SetBars(dialog);
  ShowChannels(dialog);
  Automatic(dialog);
}

// The visible section of the picture, then a cross on every hot pixel in
// the colour of its channel (the preview frame is drawn by its owner).
void PaintLearning(HWND control, HDC dc) {
  const Learning& g = gLearning;
  // Without a picture there is no bitmap, and no crosses are drawn.
  HBITMAP bitmap = g.picture ? CreateZoomBitmap(dc, g.picture, &g.header, &gProgramState, g.zoom, g.scrollX,
                                                g.scrollY, g.viewW, g.viewH, g.rangeX, g.rangeY)
                             : nullptr;
  PaintPreview(control, dc, bitmap, 0, 0, 1);
  if (bitmap && g.list) {
    BITMAP info = {};
    GetObject(bitmap, sizeof info, &info);
    RECT client;
    GetClientRect(control, &client);
    // A section smaller than the preview stands in its middle.
    const int32_t ox = info.bmWidth < client.right ? (client.right - info.bmWidth) / 2 : 0;
    const int32_t oy = info.bmHeight < client.bottom ? (client.bottom - info.bmHeight) / 2 : 0;
    // The channel code, masked to 0..3, picks the pen; 0 and 1 both draw red.
    static const COLORREF kColours[4] = {RGB(255, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    HPEN pens[4];
    for (int c = 0; c < 4; ++c) pens[c] = CreatePen(PS_SOLID, 1, kColours[c]);
    // The old pen is kept so it can be selected back before the new pens are deleted, as a pen
    // still selected into a DC cannot be deleted.
    const HGDIOBJ old = SelectObject(dc, pens[0]);
    const HotPixelEntry* e = HotPixelEntries(g.list);
    for (int32_t i = 0; i < g.list->count; ++i) {
      // A picture coordinate is divided by the zoom, then shifted by the scroll position and the
      // centring offset. For example, x 500 at zoom 2 with scrollX 100 and ox 0 lands at 150.
      const int32_t x = e[i][1] / g.zoom - g.scrollX + ox, y = e[i][2] / g.zoom - g.scrollY + oy;
      SelectObject(dc, pens[e[i][0] & 3]);
      MoveToEx(dc, x - kCrossArm, y, nullptr);
      // LineTo leaves out its end point, hence the + 1: each arm covers x - 5 to x + 5, which is
      // 11 pixels.
      LineTo(dc, x + kCrossArm + 1, y);
      MoveToEx(dc, x, y - kCrossArm, nullptr);
      LineTo(dc, x, y + kCrossArm + 1);
    }
    SelectObject(dc, old);
    for (HPEN pen : pens) DeleteObject(pen);
  }
  if (bitmap) DeleteObject(bitmap);
}

// Asks for a name and writes the list; CurrentPath stays. 1 written, 0
// cancelled, -1 the file could not be written.
int SaveList(HWND dialog) {
  // With no list there is nothing to save, which counts as cancelled.
  if (!gLearning.list) return 0;
  ProgramState* ps = &gProgramState;
  char current[kPathSize];
  // The chooser gets a local copy of CurrentPath as its starting folder. The copy is written back
  // after the chooser closes, on every outcome.
  std::snprintf(current, sizeof current, "%s", ps->CurrentPath);
  FileChoice& f = gFileChoice;
  f.Path[0] = '\0';
  const int chosen = ShowSaveFileDialog(f.Path, f.Name, f.Directory, f.Extension, &f.Drive, current, kHotPixelFilter,
                                        "Hotpixelliste speichern ...", dialog);
  std::snprintf(ps->CurrentPath, sizeof ps->CurrentPath, "%s", current);
  if (chosen != 1) return 0;
  // A write happens only after the chooser returned 1.
  if (!WriteHotPixelFile(f.Path, gLearning.list)) {
    ShowMessageBoxF(dialog, kTitleError, MB_OK | MB_ICONSTOP, "Hotpixelliste %s\nist nicht zu speichern !", f.Path);
    return -1;
  }
  // Only a successful write marks the list as saved.
  gLearning.saved = true;
  return 1;
}

void OnThresholdBar(HWND dialog, HWND bar, WPARAM request) {
  for (int c = 0; c < 3; ++c) {
    // The threshold bars are found by window handle, since WM_HSCROLL gives only that.
    if (GetDlgItem(dialog, kThresholds[c].bar) != bar) continue;
    // Thresholds run from 0 to kTop in pages of kThresholdPage.
    UpdateScrollPos(&gLearning.thresholds[c], kThresholdPage, kTop, 0, 0, request);
    ShowThresholds(dialog);
    Learn(dialog);
    return;
  }
}

void OnPreviewBar(HWND dialog, bool horizontal, WPARAM request) {
  int32_t* position = horizontal ? &gLearning.scrollX : &gLearning.scrollY;
  const int32_t range = horizontal ? gLearning.rangeX : gLearning.rangeY;
  // The preview bars page in steps of 8, up to the range SetPreviewScrollBars set.
  UpdateScrollPos(position, 8, range, 0, 0, request);
  SetScrollPos(GetDlgItem(dialog, horizontal ? IDC_HOT_HSCROLL : IDC_HOT_VSCROLL), SB_CTL, *position, TRUE);
  Repaint(dialog);
}

void OnZoom(HWND dialog, int step) {
  const int32_t zoom = gLearning.zoom + step;
  // For example, zoom 32 stepped out gives 33 and is clamped back to 32, while 1 stepped in stays
  // 1.
  gLearning.zoom = zoom < 1 ? 1 : zoom > 32 ? 32 : zoom;
  // The bars are rebuilt because the visible size and the ranges change with the zoom.
  SetBars(dialog);
  Repaint(dialog);
}

void End(HWND dialog, INT_PTR result) {
  // A nonzero result commits the program state backed up in OnInit; 0 restores the backup.
  if (result)
    CommitProgramState(&gProgramState);
  else
    RestoreProgramState(&gProgramState);
  // Freed before EndDialog, so no picture or list of this dialog outlives it.
  FreeLearning();
  EndDialog(dialog, result);
}

BOOL OnInit(HWND dialog) {
  ProgramState* ps = &gProgramState;
  // The backup must come first, since End either restores it or commits it.
  BackupProgramState(ps);
  // TargetBuffer is set to the active buffer while the dialog is open; a cancel restores it with
  // the backup.
  ps->TargetBuffer = ps->ActiveBuffer;
  // Leftovers of an earlier dialog are freed, so the thresholds and bars are shown from a fresh
  // record.
  FreeLearning();
  CentreDialog(dialog);
  ShowThresholds(dialog);
  SetBars(dialog);
  // Returning TRUE lets the system set the default focus.
  return TRUE;
}

}  // namespace

INT_PTR CALLBACK HotPixelMaskDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInit(dialog);
    case WM_HSCROLL: {
      const HWND bar = reinterpret_cast<HWND>(lParam);
      // The preview's horizontal bar and the three threshold bars all send WM_HSCROLL; lParam
      // tells them apart.
      if (bar == GetDlgItem(dialog, IDC_HOT_HSCROLL))
        OnPreviewBar(dialog, true, wParam);
      else
        OnThresholdBar(dialog, bar, wParam);
      return TRUE;
    }
    case WM_VSCROLL:
      // Only the preview has a vertical bar.
      OnPreviewBar(dialog, false, wParam);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_HOT_PICTURE: LoadDarkPicture(dialog); return TRUE;
        case IDC_HOT_AUTOMATIC: Automatic(dialog); return TRUE;
        // Zooming in lowers the reduction by one, and zooming out raises it.
        case IDC_HOT_ZOOM_IN: OnZoom(dialog, -1); return TRUE;
        case IDC_HOT_ZOOM_OUT: OnZoom(dialog, 1); return TRUE;
        case IDC_HOT_SAVE: SaveList(dialog); return TRUE;
        case IDC_HOT_ACCEPT:
          // A list not yet saved is offered for saving; a cancelled chooser
          // still closes, a file that cannot be written does not.
          if (gLearning.list && !gLearning.saved && SaveList(dialog) < 0) return TRUE;
          End(dialog, 1);
          return TRUE;
        case IDC_HOT_CANCEL:
        case IDCANCEL:
          End(dialog, 0);
          return TRUE;
      }
      // Unhandled command ids go to default dialog processing.
      return FALSE;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // Other owner-drawn items are left to default handling.
      if (item->CtlID != IDC_HOT_PREVIEW) return FALSE;
      PaintLearning(item->hwndItem, item->hDC);
      return TRUE;
    }
  }
  return FALSE;
}
