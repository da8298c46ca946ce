/*
 * Runs a dialog's zoomable picture preview. InitPreviewPane clamps the shared reduction, stores
 * the pane as a property of the dialog, and subclasses the preview control so that PaneProc paints
 * the pane's bitmap and an optional overlay. SetPreviewPicture sets up the scroll bars and the
 * "-"/"+" buttons from the picture size and the reduction. The button and scroll handlers change
 * the reduction or the section position; the dialog then renders new samples through
 * ShowPreviewSamples. FreePreviewPane deletes the bitmap and undoes the subclass and the property.
 */
#include "preview_pane.h"

#include <commctrl.h>

#include "shell/display/display_bitmap.h"
#include "shell/display/preview_geometry.h"
#include "shell/display/previews.h"
#include "shell/scroll_bars.h"

namespace {

constexpr char kPaneProperty[] = "TyvornPreviewPane";
constexpr UINT_PTR kSubclassId = 0x7476;   // one subclass of ours per control

// Null while the pane has no dialog or spec; the callers then do nothing.
HWND Control(const PreviewPane* pane) {
  return pane->dialog && pane->spec ? GetDlgItem(pane->dialog, pane->spec->preview) : nullptr;
}

void EnableItem(HWND dialog, int id, bool on) {
  if (!id) return;
  if (HWND item = GetDlgItem(dialog, id)) EnableWindow(item, on);
}

// Fails without a bitmap. The scroll position is multiplied by the reduction to give picture
// coordinates: for example, posX 30 at reduction 4 gives sectionX 120.
bool Mapping(const PreviewPane* pane, HWND control, PreviewMapping* map) {
  BITMAP info = {};
  if (!pane->bitmap || !GetObject(pane->bitmap, sizeof info, &info)) return false;
  GetClientRect(control, &map->client);
  const PreviewPlan plan =
      PlanPreview(map->client.right, map->client.bottom, true, info.bmWidth, info.bmHeight, 0, 0);
  map->left = plan.dstX - plan.srcX;
  map->top = plan.dstY - plan.srcY;
  map->width = info.bmWidth;
  map->height = info.bmHeight;
  const POINT origin = PreviewSectionOrigin(pane);
  map->reduction = pane->reduction ? *pane->reduction : 1;
  map->sectionX = origin.x * map->reduction;
  map->sectionY = origin.y * map->reduction;
  return true;
}

void Paint(const PreviewPane* pane, HWND control, HDC dc) {
  PaintPreview(control, dc, pane->bitmap, 0, 0, 1);
  PreviewMapping map;
  if (pane->overlay && Mapping(pane, control, &map)) {
    // The overlay draws inside a saved DC state clipped to the client area, so RestoreDC undoes
    // any clip or object changes it makes.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, map.client.left, map.client.top, map.client.right, map.client.bottom);
    pane->overlay(pane->overlayContext, dc, &map);
    RestoreDC(dc, saved);
  }
}

LRESULT CALLBACK PaneProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  auto* pane = reinterpret_cast<PreviewPane*>(data);
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(control, &ps);
      Paint(pane, control, dc);
      EndPaint(control, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      // What the pane shows, into a device context of the caller's.
      Paint(pane, control, reinterpret_cast<HDC>(wParam));
      return 0;
    // The subclass is removed here so that PaneProc is not reached after the window is gone; the
    // pane itself is not freed here.
    case WM_NCDESTROY:
      RemoveWindowSubclass(control, PaneProc, kSubclassId);
      break;
  }
  return DefSubclassProc(control, message, wParam, lParam);
}

void Repaint(PreviewPane* pane) {
  if (HWND control = Control(pane)) InvalidateRect(control, nullptr, FALSE);
}

}  // namespace

void InitPreviewPane(PreviewPane* pane, const PreviewPaneSpec* spec, HWND dialog, int32_t* reduction) {
  *pane = PreviewPane{};
  pane->spec = spec;
  pane->dialog = dialog;
  pane->reduction = reduction;
  // The caller's reduction is clamped in place to 1..kMaxReduction, so 0 becomes 1.
  if (*reduction < 1) *reduction = 1;
  if (*reduction > kMaxReduction) *reduction = kMaxReduction;
  SetPropA(dialog, kPaneProperty, pane);
  if (HWND control = Control(pane)) SetWindowSubclass(control, PaneProc, kSubclassId, DWORD_PTR(pane));
  SetPreviewPicture(pane, nullptr);
}

void SetPreviewPicture(PreviewPane* pane, const SIZE* picture) {
  pane->hasPicture = picture != nullptr;
  if (picture) pane->picture = *picture;
  const PreviewPaneSpec* s = pane->spec;
  SetPreviewScrollBars(&pane->posX, &pane->rangeX, &pane->posY, &pane->rangeY, &pane->viewW, &pane->viewH,
                       pane->dialog, s->preview, s->hScroll, s->vScroll, s->minus, s->plus,
                       picture ? &pane->picture : nullptr, *pane->reduction);
}

int HandlePreviewButton(PreviewPane* pane, int id) {
  if (!id) return 0;
  int32_t& n = *pane->reduction;
  // "-" zooms out by raising the reduction and "+" zooms in by lowering it, each stopping at its
  // limit. A press at the limit still redoes the layout and returns 1.
  if (id == pane->spec->minus) {
    if (n < kMaxReduction) ++n;
  } else if (id == pane->spec->plus) {
    if (n > 1) --n;
  } else {
    return 0;
  }
  // This recomputes ranges and positions for the new reduction; the bitmap itself is redrawn only
  // when the dialog renders again.
  SetPreviewPicture(pane, pane->hasPicture ? &pane->picture : nullptr);
  return 1;
}

int HandlePreviewScroll(PreviewPane* pane, HWND bar, WPARAM request) {
  if (!bar) return 0;
  const int id = GetDlgCtrlID(bar);
  int32_t* position;
  int32_t range;
  if (id && id == pane->spec->hScroll) {
    position = &pane->posX;
    range = pane->rangeX;
  } else if (id && id == pane->spec->vScroll) {
    position = &pane->posY;
    range = pane->rangeY;
  } else {
    return 0;
  }
  // UpdateScrollPos computes the new position within the pane's range; the bar's thumb is then
  // moved to match.
  UpdateScrollPos(position, kPreviewScrollPage, range, 0, 0, request);
  SetScrollPos(bar, SB_CTL, *position, TRUE);
  return 1;
}

POINT PreviewSectionOrigin(const PreviewPane* pane) { return POINT{pane->posX, pane->posY}; }

void SetPreviewBitmap(PreviewPane* pane, HBITMAP bitmap) {
  // Passing the current bitmap again keeps it; any other bitmap that is replaced is deleted.
  if (pane->bitmap && pane->bitmap != bitmap) DeleteObject(pane->bitmap);
  pane->bitmap = bitmap;
  Repaint(pane);
}

int ShowPreviewSamples(PreviewPane* pane, const int16_t* samples, const ImageHeader* header) {
  HBITMAP bitmap = nullptr;
  // Without samples, a header or a picture, the bitmap becomes null: the old one is deleted, the
  // preview shows nothing and 0 is returned.
  if (samples && header && pane->hasPicture) {
    HDC dc = GetDC(pane->dialog);
    bitmap = CreateZoomBitmap(dc, samples, header, &gProgramState, *pane->reduction, pane->posX, pane->posY,
                              pane->viewW, pane->viewH, pane->rangeX, pane->rangeY);
    ReleaseDC(pane->dialog, dc);
  }
  SetPreviewBitmap(pane, bitmap);
  return bitmap != nullptr;
}

void RedrawPreview(PreviewPane* pane) { Repaint(pane); }

void SetPreviewOverlay(PreviewPane* pane, PreviewOverlay overlay, void* context) {
  pane->overlay = overlay;
  pane->overlayContext = context;
  Repaint(pane);
}

void EnablePreviewControls(PreviewPane* pane, bool on) {
  // Back on, every control as SetPreviewPicture left it, the positions kept.
  const PreviewPaneSpec* s = pane->spec;
  const bool picture = on && pane->hasPicture;
  EnableItem(pane->dialog, s->hScroll, picture && pane->rangeX > 0);
  EnableItem(pane->dialog, s->vScroll, picture && pane->rangeY > 0);
  // "-" is enabled only while part of the picture lies outside the view (a range above 0), and "+"
  // only at reduction 2 or more.
  EnableItem(pane->dialog, s->minus, picture && (pane->rangeX > 0 || pane->rangeY > 0));
  EnableItem(pane->dialog, s->plus, picture && *pane->reduction >= 2);
}

void ShowPreviewStatus(PreviewPane* pane, const char* text) {
  if (pane->spec->status) SetDlgItemTextA(pane->dialog, pane->spec->status, text ? text : "");
}

int PreviewPointToPicture(const PreviewPane* pane, POINT at, POINT* picture) {
  HWND control = Control(pane);
  PreviewMapping map;
  if (!control || !Mapping(pane, control, &map)) return 0;
  MapWindowPoints(pane->dialog, control, &at, 1);
  // For example: bitmap left at 10, point x 50, reduction 2 and sectionX 100 give bx 40, so
  // picture x is 100 + 40 × 2 = 180.
  const int32_t bx = at.x - map.left, by = at.y - map.top;
  if (at.x < 0 || at.y < 0 || at.x >= map.client.right || at.y >= map.client.bottom) return 0;
  if (bx < 0 || by < 0 || bx >= map.width || by >= map.height) return 0;
  picture->x = map.sectionX + bx * map.reduction;
  picture->y = map.sectionY + by * map.reduction;
  return 1;
}

bool GetPreviewMapping(const PreviewPane* pane, PreviewMapping* map) {
  HWND control = Control(pane);
  return control && Mapping(pane, control, map);
}

void FreePreviewPane(PreviewPane* pane) {
  if (pane->bitmap) DeleteObject(pane->bitmap);
  pane->bitmap = nullptr;
  if (HWND control = Control(pane)) {
    RemoveWindowSubclass(control, PaneProc, kSubclassId);
    InvalidateRect(control, nullptr, TRUE);
  }
  // The property is removed only if it still points at this pane, so a newer pane registered on
  // the same dialog can still be found.
  if (pane->dialog && GetPropA(pane->dialog, kPaneProperty) == pane) RemovePropA(pane->dialog, kPaneProperty);
}

PreviewPane* PreviewPaneOf(HWND dialog) { return static_cast<PreviewPane*>(GetPropA(dialog, kPaneProperty)); }
