/*
 * Paints pictures and plots into dialog controls and keeps the controls around them in step.
 * PaintPreview and the histogram and contrast-curve painters take their geometry from planning
 * functions (PlanPreview, HistogramPolygon, ContrastCurvePlot) that work in client-relative
 * coordinates. They shift the results by the client rectangle's origin, draw with GDI, and restore
 * the selected objects before returning. Both scroll-bar setters go through SetScrollBarsFor,
 * which zeroes every output first. The slider helpers read an edit control, clamp the number, put
 * a scroll bar on it and write the normalised text back.
 */
#include "previews.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "display_bitmap.h"
#include "display_mapping.h"
#include "display_palette.h"

namespace {

// With a client 300 pixels high, an unclipped preview is planned for H = 280.
constexpr int kStatusStripHeight = 20;   // left out of unclipped previews
// Edit buffers here hold this many characters plus the terminator.
constexpr int kEditTextLimit = 76;

// The page is in the mask but stays 0 from the zero initialisation; the bar is redrawn at once.
void SetBar(HWND bar, int32_t min, int32_t max, int32_t position) {
  if (!bar) return;
  SCROLLINFO si = {};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_POS | SIF_PAGE;
  si.nMin = min;
  si.nMax = max;
  si.nPos = position;
  SetScrollInfo(bar, SB_CTL, &si, TRUE);
}

// A dialog without the item is passed over silently.
void EnableItem(HWND dialog, int id, bool enable) {
  if (HWND item = GetDlgItem(dialog, id)) EnableWindow(item, enable);
}

// A disabled axis shows position 0 on its bar, yet *pos still receives axis.position; the range is
// stored as given either way.
void SetAxis(HWND dialog, int barId, const ScrollAxis& axis, int32_t* pos, int32_t* range) {
  HWND bar = GetDlgItem(dialog, barId);
  SetBar(bar, 0, axis.range, axis.enabled ? axis.position : 0);
  if (bar) EnableWindow(bar, axis.enabled);
  if (pos) *pos = axis.position;
  if (range) *range = axis.range;
}

// minusId and plusId 0: no zoom buttons.
void SetScrollBarsFor(int32_t* posX, int32_t* rangeX, int32_t* posY, int32_t* rangeY, int32_t* viewW,
                      int32_t* viewH, HWND dialog, int previewId, int hScrollId, int vScrollId, int minusId,
                      int plusId, const SIZE* imageSize, int32_t zoom, bool atOrigin) {
  // Zeroing first means every early return leaves all outputs at 0.
  for (int32_t* out : {posX, rangeX, posY, rangeY, viewW, viewH})
    if (out) *out = 0;
  if (!dialog) return;
  RECT client = {};
  HWND preview = GetDlgItem(dialog, previewId);
  // Without a picture, a preview control or its client rectangle, both bars become range 0 and
  // disabled, and any zoom buttons are greyed.
  if (!imageSize || !preview || !GetClientRect(preview, &client)) {
    const ScrollAxis none = {0, 0, false};
    SetAxis(dialog, hScrollId, none, nullptr, nullptr);
    SetAxis(dialog, vScrollId, none, nullptr, nullptr);
    if (minusId) EnableItem(dialog, minusId, false);
    if (plusId) EnableItem(dialog, plusId, false);
    return;
  }
  // A zoom below 1 counts as 1:1, which also keeps the divisions below from dividing by zero.
  if (zoom < 1) zoom = 1;
  // The view leaves out a 1-pixel border on each side: a 202 x 152 client gives a 200 x 150 view.
  const int32_t w = client.right - 2, h = client.bottom - 2;
  // Integer reduction: 1000 x 600 at zoom 3 gives 333 x 200.
  const int32_t scaledW = int32_t(imageSize->cx / zoom), scaledH = int32_t(imageSize->cy / zoom);
  if (viewW) *viewW = w;
  if (viewH) *viewH = h;
  SetAxis(dialog, hScrollId, PreviewScrollAxis(w, scaledW, atOrigin), posX, rangeX);
  SetAxis(dialog, vScrollId, PreviewScrollAxis(h, scaledH, atOrigin), posY, rangeY);
  // With 333 x 200 in a 200 x 150 view, "-" stays enabled because either axis is still larger; "+"
  // needs zoom >= 2 so zooming in never goes below 1:1.
  if (minusId) EnableItem(dialog, minusId, scaledW > w || scaledH > h);
  if (plusId) EnableItem(dialog, plusId, zoom >= 2);
}

// client must be non-null; each point is offset by its left and top.
std::vector<POINT> ToPoints(const std::vector<PlotPoint>& in, const RECT* client) {
  std::vector<POINT> out(in.size());
  for (size_t i = 0; i < in.size(); ++i) out[i] = {client->left + in[i].x, client->top + in[i].y};
  return out;
}

// Reads at most kEditTextLimit characters of an edit control.
void ReadEdit(HWND dialog, int id, char (&text)[kEditTextLimit + 1]) {
  // Clearing first leaves an empty string when the read fails; sizeof text bounds the copy to
  // kEditTextLimit characters and the terminator.
  text[0] = 0;
  GetDlgItemTextA(dialog, id, text, sizeof text);
}

}  // namespace

// Plans the black bands and an optional blit from the control's size and the bitmap's, then draws
// them between SaveDC and RestoreDC, so the caller's DC state comes back unchanged.
void PaintPreview(HWND control, HDC hdc, HBITMAP bitmap, int32_t scrollX, int32_t scrollY, int clipToClient) {
  RECT client;
  if (!control || !GetClientRect(control, &client)) return;
  // A control no taller than the status strip, when unclipped, paints nothing.
  const int32_t W = client.right, H = clipToClient ? client.bottom : client.bottom - kStatusStripHeight;
  if (W < 1 || H < 1) return;
  BITMAP info = {};
  // A handle GetObject cannot read counts as no bitmap; info stays zero, so the plan sees a 0 x 0
  // picture.
  if (bitmap && !GetObject(bitmap, sizeof info, &info)) bitmap = nullptr;
  const PreviewPlan plan = PlanPreview(W, H, bitmap != nullptr, info.bmWidth, info.bmHeight, scrollX, scrollY);

  // A DC taken here is released at the end; a DC passed in is left to the caller.
  HDC dc = hdc ? hdc : GetDC(control);
  const int saved = SaveDC(dc);
  if (clipToClient) IntersectClipRect(dc, 0, 0, client.right, client.bottom);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  // The black bands get no outline.
  SelectObject(dc, GetStockObject(NULL_PEN));
  for (int i = 0; i < plan.bandCount; ++i)
    Rectangle(dc, plan.bands[i].left, plan.bands[i].top, plan.bands[i].right, plan.bands[i].bottom);
  if (plan.blit) BlitBitmap(dc, bitmap, plan.dstX, plan.dstY, plan.srcX, plan.srcY, plan.width, plan.height);
  RestoreDC(dc, saved);
  if (!hdc) ReleaseDC(control, dc);
}

// The zoomable variant: bars centred (atOrigin false) and zoom buttons updated.
void SetPreviewScrollBars(int32_t* posX, int32_t* rangeX, int32_t* posY, int32_t* rangeY, int32_t* viewW,
                          int32_t* viewH, HWND dialog, int previewId, int hScrollId, int vScrollId,
                          int minusButtonId, int plusButtonId, const SIZE* imageSize, int32_t zoom) {
  SetScrollBarsFor(posX, rangeX, posY, rangeY, viewW, viewH, dialog, previewId, hScrollId, vScrollId, minusButtonId,
                   plusButtonId, imageSize, zoom, false);
}

// Button ids 0 make SetScrollBarsFor leave the zoom buttons alone.
void SetPreviewScrollBarsAtOrigin(int32_t* posX, int32_t* rangeX, int32_t* posY, int32_t* rangeY, int32_t* viewW,
                                  int32_t* viewH, HWND dialog, int previewId, int hScrollId, int vScrollId,
                                  const SIZE* imageSize, int32_t zoom) {
  SetScrollBarsFor(posX, rangeX, posY, rangeY, viewW, viewH, dialog, previewId, hScrollId, vScrollId, 0, 0,
                   imageSize, zoom, true);
}

// The polygon is computed first, so a memory failure returns 0 before anything is drawn. Then the
// client rectangle is filled dark blue with a black outline and, when the polygon is not empty,
// the polygon is filled in the channel colour.
int PaintHistogram(HDC hdc, const RECT* client, int32_t firstBin, int32_t endBin, const uint32_t* counts,
                   int channel) {
  // Indexed by channel; a channel outside 0..3 takes entry 0.
  static const COLORREF kChannelColours[] = {RGB(224, 224, 224), RGB(255, 0, 0), RGB(0, 224, 0), RGB(40, 40, 255)};
  if (!hdc || !client || !counts) return 0;
  std::vector<POINT> polygon;
  try {
    std::vector<PlotPoint> points;
    // An empty or refused polygon still paints the background and returns 1.
    if (HistogramPolygon(&points, client->right - client->left, client->bottom - client->top, firstBin, endBin,
                         counts))
      polygon = ToPoints(points, client);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  HBRUSH background = CreateSolidBrush(RGB(0, 0, 96));
  HGDIOBJ oldBrush = SelectObject(hdc, background);
  HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
  Rectangle(hdc, client->left, client->top, client->right, client->bottom);
  if (!polygon.empty()) {
    const COLORREF colour = kChannelColours[channel >= 0 && channel < 4 ? channel : 0];
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HBRUSH brush = CreateSolidBrush(colour);
    SelectObject(hdc, pen);
    SelectObject(hdc, brush);
    Polygon(hdc, polygon.data(), int(polygon.size()));
    // The stock pen and background brush are put back so the created pen and brush are no longer
    // selected when deleted.
    SelectObject(hdc, GetStockObject(BLACK_PEN));
    SelectObject(hdc, background);
    DeleteObject(pen);
    DeleteObject(brush);
  }
  SelectObject(hdc, oldPen);
  SelectObject(hdc, oldBrush);
  DeleteObject(background);
  return 1;
}

// Paints on the control's own DC over its whole client area; 0 when the control, counts or client
// rectangle is missing.
int DrawHistogram(HWND control, int32_t firstBin, int32_t endBin, const uint32_t* counts, int channel) {
  RECT client;
  if (!control || !counts || !GetClientRect(control, &client)) return 0;
  HDC hdc = GetDC(control);
  const int done = PaintHistogram(hdc, &client, firstBin, endBin, counts, channel);
  ReleaseDC(control, hdc);
  return done;
}

// The plot is computed before anything is drawn, as in PaintHistogram. Only withGrid == 1 fills
// navy and draws grid lines; other values draw the curve over what is already there. When
// ContrastCurvePlot reports nothing to scale, the result is 1 after the optional fill.
int PaintContrastCurve(HDC hdc, const RECT* client, int swapAxes, int32_t n, const double* x, const double* y,
                       double yMin, double yMax, double gridStepX, double gridStepY, int penWidth, int withGrid) {
  if (!hdc || !client) return 0;
  CurvePlot plot;
  std::vector<POINT> curve;
  // Set inside the try; the catch returns, so it is always assigned when read.
  bool scaled;
  try {
    scaled = ContrastCurvePlot(&plot, client->right - client->left, client->bottom - client->top, swapAxes != 0, n,
                               x, y, yMin, yMax, gridStepX, gridStepY);
    if (scaled) curve = ToPoints(plot.curve, client);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (withGrid == 1) {
    HBRUSH navy = CreateSolidBrush(RGB(0, 0, 128));
    FillRect(hdc, client, navy);
    DeleteObject(navy);
  }
  if (!scaled) return 1;
  HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
  if (withGrid == 1) {
    HPEN green = CreatePen(PS_SOLID, 1, RGB(0, 128, 0));
    SelectObject(hdc, green);
    // Grid offsets are client-relative; vertical lines span the full client height and horizontal
    // ones the full width.
    for (int32_t gx : plot.gridX) {
      MoveToEx(hdc, client->left + gx, client->top, nullptr);
      LineTo(hdc, client->left + gx, client->bottom);
    }
    for (int32_t gy : plot.gridY) {
      MoveToEx(hdc, client->left, client->top + gy, nullptr);
      LineTo(hdc, client->right, client->top + gy);
    }
    SelectObject(hdc, GetStockObject(BLACK_PEN));
    DeleteObject(green);
  }
  // penWidth sets only the curve's thickness, not the grid's.
  HPEN amber = CreatePen(PS_SOLID, penWidth, RGB(255, 191, 0));
  SelectObject(hdc, amber);
  Polyline(hdc, curve.data(), int(curve.size()));
  SelectObject(hdc, oldPen);
  DeleteObject(amber);
  return 1;
}

int DrawContrastCurve(HWND control, int swapAxes, int32_t n, const double* x, const double* y, double yMin,
                      double yMax, double gridStepX, double gridStepY, int penWidth, int withGrid) {
  RECT client;
  // Uses the whole client area of the control's own DC, released after painting.
  if (!control || !GetClientRect(control, &client)) return 0;
  HDC hdc = GetDC(control);
  const int done =
      PaintContrastCurve(hdc, &client, swapAxes, n, x, y, yMin, yMax, gridStepX, gridStepY, penWidth, withGrid);
  ReleaseDC(control, hdc);
  return done;
}

// A null or unreadable bitmap draws nothing; the copy starts at the bitmap's origin at its full
// size.
void DrawBitmapAt(HDC hdc, HBITMAP bitmap, int x, int y) {
  BITMAP info;
  if (!bitmap || !GetObject(bitmap, sizeof info, &info)) return;
  BlitBitmap(hdc, bitmap, x, y, 0, 0, info.bmWidth, info.bmHeight);
}

// COLORONCOLOR drops pixels instead of blending them; the caller's mode is restored. A null hdc or
// bitmap, or an empty source, draws nothing.
void StretchBitmapPlain(HDC hdc, HBITMAP bitmap, int dstX, int dstY, int dstW, int dstH, int srcX, int srcY,
                        int srcW, int srcH) {
  if (!hdc || !bitmap || srcW < 1 || srcH < 1) return;
  HDC memory = CreateCompatibleDC(hdc);
  // The bitmap sits in the memory DC only for the copy and is deselected before the DC is deleted.
  HGDIOBJ old = SelectObject(memory, bitmap);
  const int oldMode = SetStretchBltMode(hdc, COLORONCOLOR);
  StretchBlt(hdc, dstX, dstY, dstW, dstH, memory, srcX, srcY, srcW, srcH, SRCCOPY);
  SetStretchBltMode(hdc, oldMode);
  SelectObject(memory, old);
  DeleteDC(memory);
}

void SyncSliderFromEditLong(HWND dialog, int editId, int32_t rangeMin, int32_t rangeMax, HWND scrollBar,
                            int32_t* value, int32_t min, int32_t max, const char* unit) {
  if (!dialog) return;
  char text[kEditTextLimit + 1];
  ReadEdit(dialog, editId, text);
  // Text without a number gives 0, which is then clamped like any other value.
  const long typed = std::strtol(text, nullptr, 10);
  // max below min collapses the range to min: min 10, max 5, typed 7 gives 10; typed 500 with
  // 0..255 gives 255.
  const int32_t v = int32_t(std::clamp<long>(typed, min, std::max(min, max)));
  // The value itself is the bar's position, unscaled, unlike the real-number variant.
  SetBar(scrollBar, rangeMin, rangeMax, v);
  if (unit)
    std::snprintf(text, sizeof text, "%ld %s", long(v), unit);
  else
    std::snprintf(text, sizeof text, "%ld", long(v));
  SetDlgItemTextA(dialog, editId, text);
  if (value) *value = v;
}

void SyncSliderFromEditDouble(HWND dialog, int editId, int32_t rangeMin, int32_t rangeMax, HWND scrollBar,
                              double* value, double min, double max, const char* format) {
  if (!dialog) return;
  char text[kEditTextLimit + 1];
  ReadEdit(dialog, editId, text);
  double v = std::strtod(text, nullptr);
  if (!(v >= min)) v = min;   // also a text that is no number
  if (v > max) v = max;
  int32_t position = rangeMin;
  // k is bar steps per unit; with max <= min it is 0, leaving the bar at rangeMin and the clamped
  // value unrounded.
  const double k = max > min ? (double(rangeMax) - rangeMin) / (max - min) : 0.0;
  if (k > 0) {
    // min 0, max 2 and bar 0..100 give k 50; typed 1.234 becomes position 62 (61.7 + 0.5
    // truncated) and value 1.24.
    position = int32_t((v - min) * k + 0.5);
    v = position / k + min;
  }
  SetBar(scrollBar, rangeMin, rangeMax, position);
  // The format must take exactly one double.
  std::snprintf(text, sizeof text, format ? format : "%3.1lf", v);
  SetDlgItemTextA(dialog, editId, text);
  if (value) *value = v;
}

// Without hdc the bitmap is monochrome at 1 bit per pixel. Only mode 4 with bits and info copies
// pixels in; any other call returns the blank bitmap. Either size below 1 gives null.
HBITMAP CreateCompatibleFromDib(HDC hdc, SIZE size, int mode, const void* bits, const BITMAPINFO* info, UINT usage) {
  if (size.cx < 1 || size.cy < 1) return nullptr;
  HBITMAP bitmap = hdc ? CreateCompatibleBitmap(hdc, size.cx, size.cy) : CreateBitmap(size.cx, size.cy, 1, 1, nullptr);
  if (!bitmap || mode != 4 || !bits || !info) return bitmap;
  // With a null hdc the memory DC is compatible with the screen.
  HDC memory = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // The scan-line count is the absolute DIB height, so bottom-up and top-down DIBs pass all their
  // rows.
  SetDIBitsToDevice(memory, 0, 0, DWORD(size.cx), DWORD(size.cy), 0, 0, 0, UINT(std::abs(info->bmiHeader.biHeight)),
                    bits, info, usage);
  SelectObject(memory, old);
  DeleteDC(memory);
  return bitmap;
}

// Builds DIB rows from both sample arrays with the overlay shift, fills the palette, turns the
// rows into a device bitmap and frees them. Null when an input is missing or the row buffer is
// empty or not allocated. The last compose argument is true only for a colour picture with
// Palettetype 1.
HBITMAP CreateShiftOverlayBitmap(HDC hdc, const int16_t* samplesA, const int16_t* samplesB, const ImageHeader* h,
                                 const ProgramState* ps) {
  if (!samplesA || !samplesB || !h || !ps) return nullptr;
  const bool colour = h->colourType == kColourRgb;
  const size_t size = DibRowsSize(h->width, h->height, colour);
  auto* rows = size ? static_cast<uint8_t*>(AllocMem(uint32_t(size))) : nullptr;
  if (!rows) return nullptr;
  ComposeShiftOverlay(rows, samplesA, samplesB, h, ps->OverlayShift.X, ps->OverlayShift.Y,
                      colour && ps->Palettetype == 1);
  FillPalette(ps, 0);
  HBITMAP bitmap = CreateDeviceBitmap(hdc, rows, h, ps);
  FreeMem(&rows);
  return bitmap;
}
