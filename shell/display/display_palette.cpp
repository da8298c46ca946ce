/*
 * Builds the program's 236-entry logical palette from a ProgramState, keeps it current and paints
 * with it: solid swatches, and colour bars made as device bitmaps. CreateProgramPalette makes the
 * handle once. FillPalette and FillPaletteAs rewrite its ramp and setting entries in place before
 * a drawing. SelectProgramPalette and RestorePalette bracket each drawing, so the new entries are
 * realised while GDI draws.
 */
#include "display_palette.h"

#include <algorithm>
#include <iterator>

#include "display_bitmap.h"

namespace {

Bgr BgrOf(RGBQUAD q) { return {q.rgbBlue, q.rgbGreen, q.rgbRed}; }

// halve divides each channel by 2 for night mode, so red 255 becomes 127. PC_NOCOLLAPSE asks GDI
// to put the colour in an unused system-palette entry instead of matching it to an existing one.
PALETTEENTRY Entry(Bgr c, bool halve) {
  const int d = halve ? 2 : 1;
  return {BYTE(c.r / d), BYTE(c.g / d), BYTE(c.b / d), PC_NOCOLLAPSE};
}
PALETTEENTRY Entry(RGBQUAD q) { return Entry(BgrOf(q), false); }

// Entry i takes its level from RampEntryLevel: with Colorstep 16, entry 10 shows level 16, or 24
// when middle is set. The level curve and the ends of type 25 come from the same state.
void FillRamp(PALETTEENTRY* ramp, const ProgramState* ps, int paletteType, bool middle, bool halve) {
  const LevelColourSettings settings = LevelColourSettingsOf(ps);
  for (int i = 0; i < kPaletteRampSize; ++i)
    ramp[i] = Entry(LevelColour(RampEntryLevel(i, ps->Colorstep, middle), paletteType, settings), halve);
}

// This order fixes what entries 230..235 hold, and so the PALETTEINDEX codes in PaintWindowColour:
// 233 is FirstColor and 234 is LastColor.
void FillSettingColours(PALETTEENTRY* out, const ProgramState* ps) {
  const RGBQUAD colours[] = {ps->Lettercolor, ps->Gridcolor, ps->Inviscolor,
                             ps->FirstColor,  ps->LastColor, ps->Isophotcolor};
  for (const RGBQUAD& c : colours) *out++ = Entry(c);
}

}  // namespace

LevelColourSettings LevelColourSettingsOf(const ProgramState* ps) {
  return {ps->Logscale == 1, BgrOf(ps->FirstColor), BgrOf(ps->LastColor)};
}

// isophotes is set only when IsIsophots is exactly 1, as Logscale is in LevelColourSettingsOf.
DisplaySettings DisplaySettingsOf(const ProgramState* ps) {
  DisplaySettings s;
  s.paletteType = ps->Palettetype;
  s.colourSteps = ps->Colorstep;
  s.screenBits = ps->ScreenBitsPerPixel;
  s.isophotes = ps->IsIsophots == 1;
  s.isophoteDistance = ps->Isophotdistance;
  s.isophoteColour = BgrOf(ps->Isophotcolor);
  s.colours = LevelColourSettingsOf(ps);
  return s;
}

// Reads the global gProgramState, not a passed state; out is filled blue first.
void GetPaletteColour(BYTE out[3], int level, int paletteType) {
  const Bgr c = LevelColour(level, paletteType, LevelColourSettingsOf(&gProgramState));
  out[0] = c.b;
  out[1] = c.g;
  out[2] = c.r;
}

HPALETTE CreateProgramPalette(const ProgramState* ps) {
  if (!ps) return nullptr;
  const size_t size = sizeof(LOGPALETTE) + kProgramPaletteSize * sizeof(PALETTEENTRY);
  auto* lp = static_cast<LOGPALETTE*>(AllocMem(uint32_t(size)));
  if (!lp) return nullptr;
  lp->palVersion = 0x300;
  lp->palNumEntries = kProgramPaletteSize;
  PALETTEENTRY* e = lp->palPalEntry;
  // Here the ramp holds the lower end of each step; FillPalette later rewrites it with the step
  // middles.
  FillRamp(e, ps, ps->Palettetype, false, ps->NightMode != 0);
  // Cube entry k: blue is k/25*85, green is (k/5)%5*64 and red is k%5*64, the last two capped at
  // 255. So k 99 gives 255, 256→255 and 256→255, which is white.
  for (int k = 0; k < 100; ++k) {
    const Bgr c = {BYTE(k / 25 * 85), BYTE(std::min(255, k / 5 % 5 * 64)), BYTE(std::min(255, k % 5 * 64))};
    e[kPaletteRampSize + k] = Entry(c, false);
  }
  e[228] = e[229] = Entry(Bgr{0, 0, 0}, false);
  FillSettingColours(e + 230, ps);
  HPALETTE palette = CreatePalette(lp);
  // CreatePalette copies the entries, so the LOGPALETTE buffer can be freed at once.
  FreeMem(&lp);
  return palette;
}

int FillPalette(const ProgramState* ps, int halve) {
  return ps ? FillPaletteAs(ps, halve, ps->Palettetype) : 1;
}

int FillPaletteAs(const ProgramState* ps, int halve, int paletteType) {
  if (!ps || !ps->PaletteHandle) return 1;
  PALETTEENTRY ramp[kPaletteRampSize];
  FillRamp(ramp, ps, paletteType, true, halve != 0);
  PALETTEENTRY colours[6];
  FillSettingColours(colours, ps);
  // Only entries 0..127 and 230..235 change; the cube and the black entries set by
  // CreateProgramPalette stay as they were.
  SetPaletteEntries(ps->PaletteHandle, 0, kPaletteRampSize, ramp);
  SetPaletteEntries(ps->PaletteHandle, 230, 6, colours);
  return 1;
}

HPALETTE SelectProgramPalette(HDC hdc, const ProgramState* ps) {
  if (!hdc || !ps || !ps->PaletteHandle) return nullptr;
  // FALSE lets the palette be realised as a foreground palette, so its entries are mapped into the
  // system palette.
  HPALETTE old = SelectPalette(hdc, ps->PaletteHandle, FALSE);
  RealizePalette(hdc);
  return old;
}

void RestorePalette(HDC hdc, HPALETTE old) {
  if (!hdc || !old) return;
  // The old palette goes back as a background palette (TRUE), so restoring it does not take the
  // foreground.
  SelectPalette(hdc, old, TRUE);
  RealizePalette(hdc);
}

void PaintWindowColour(HDC hdc, const RECT* area, int colourCode, const ProgramState* ps) {
  static const COLORREF kColours[] = {
      PALETTEINDEX(233), PALETTEINDEX(234), RGB(0, 0, 0),      RGB(0, 0, 128),   RGB(255, 127, 0),
      PALETTEINDEX(0),   PALETTEINDEX(230), PALETTEINDEX(231), PALETTEINDEX(232),
  };
  if (!hdc || !area || !ps || colourCode < 0 || colourCode >= int(std::size(kColours))) return;
  // Refills the palette unhalved before each swatch, so swatch colours follow the current settings
  // even in night mode.
  FillPalette(ps, 0);
  HPALETTE oldPalette = SelectProgramPalette(hdc, ps);
  HBRUSH brush = CreateSolidBrush(kColours[colourCode]);
  HGDIOBJ oldBrush = SelectObject(hdc, brush);
  HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
  // The null pen leaves the right and bottom edge out: one pixel more.
  Rectangle(hdc, area->left, area->top, area->right + 1, area->bottom + 1);
  // Pen and brush are deselected before the brush is deleted, because a GDI object still selected
  // into a DC should not be deleted.
  SelectObject(hdc, oldPen);
  SelectObject(hdc, oldBrush);
  DeleteObject(brush);
  RestorePalette(hdc, oldPalette);
}

void FillWindowColour(HWND window, int colourCode, const ProgramState* ps) {
  if (!window) return;
  RECT client;
  if (!GetClientRect(window, &client)) return;
  HDC hdc = GetDC(window);
  PaintWindowColour(hdc, &client, colourCode, ps);
  ReleaseDC(window, hdc);
}

HBITMAP CreateColourBarBitmap(HDC hdc, int left, int top, int right, int bottom, const ProgramState* ps,
                              int vertical, const double* curve) {
  if (!ps) return nullptr;
  // The width is rounded up to a multiple of 4: an area from 0 to 101 gives 104. h is one row more
  // than bottom - top.
  const int32_t w = (right - left + 3) / 4 * 4;
  const int32_t h = bottom - top + 1;
  const size_t size = DibRowsSize(w, h, false);
  if (size == 0) return nullptr;
  auto* rows = static_cast<uint8_t*>(AllocMem(uint32_t(size)));
  if (!rows) return nullptr;
  // The rows go through QuantiseDibColours with the Colorstep setting before CreateDeviceBitmap,
  // which gets the night-mode flag just as FillRamp gets halve.
  FillColourBarRows(rows, w, h, vertical != 0, curve);
  QuantiseDibColours(rows, w, h, ps->Colorstep);
  ImageHeader header;
  InitImageHeader(&header);
  header.width = w;
  header.height = h;
  header.colourType = 0;
  HBITMAP bitmap = CreateDeviceBitmap(hdc, rows, &header, ps, ps->NightMode != 0);
  FreeMem(&rows);
  return bitmap;
}

void PaintColourBar(HDC hdc, int left, int top, int right, int bottom, const ProgramState* ps, int vertical,
                    const double* curve) {
  if (!hdc || !ps) return;
  // Halves the ramp in night mode, matching the flag that CreateColourBarBitmap passes on for the
  // bitmap.
  FillPalette(ps, ps->NightMode);
  HPALETTE old = SelectProgramPalette(hdc, ps);
  if (HBITMAP bar = CreateColourBarBitmap(hdc, left, top, right, bottom, ps, vertical, curve)) {
    // The bitmap is one row higher than the area: its top row stays out.
    BlitBitmap(hdc, bar, left, top, 0, 1, right - left, bottom - top);
    DeleteObject(bar);
  }
  RestorePalette(hdc, old);
}

void DrawColourBar(HWND window, const ProgramState* ps, int vertical, const double* curve) {
  if (!window || !ps) return;
  // The control paints itself first, then the bar goes over it.
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
  RECT client;
  GetClientRect(window, &client);
  HDC hdc = GetDC(window);
  PaintColourBar(hdc, client.left, client.top, client.right, client.bottom, ps, vertical, curve);
  ReleaseDC(window, hdc);
}
