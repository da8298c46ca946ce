/*
 * Helpers that drive the editing dialogs as a user would. They reset settings to the file's
 * defaults, fill a loaded picture from a function of x, y and channel, and move scroll bars. Text
 * is committed as if focus left the field, a click is aimed at a chosen picture pixel, and one
 * pixel of a preview control is read back through an off-screen copy.
 */
#include "edit_dialog_fixture.h"

#include <cstdio>

#include "shell/buffers/buffer_slots.h"
#include "shell/dialogkit/preview_pane.h"
#include "shell/settings.h"
#include "tests/shell/testkit/dialog_driver.h"

void EditDialogTest::LoadDefaults(std::initializer_list<int> sections) {
  char ini[kPathSize + 32];
  std::snprintf(ini, sizeof ini, "%s\\tyvorn.ini", gProgramState.ProgramDirectory);
  // Without the ini file, LoadSettings falls back to each section's defaults.
  DeleteFileA(ini);
  for (int s : sections) LoadSettings(&gProgramState, s, kSettingsFileName);
}

std::vector<int16_t> EditDialogTest::Samples(int slot) {
  ImageHeader h;
  // An empty vector means the slot is not loaded or its header could not be read.
  if (!IsSlotLoaded(slot, &gProgramState) || !GetSlotHeader(&h, slot, &gProgramState)) return {};
  const int16_t* s = GetSlotPixels(slot, &gProgramState);
  return std::vector<int16_t>(s, s + SampleBytes(&h) / 2);
}

void EditDialogTest::Picture(int buffer, const char* path, int w, int h, int colourType,
                             const std::function<int16_t(int, int, int)>& value) {
  LoadPicture(buffer, path, w, h, colourType);
  int16_t* s = GetSlotPixels(buffer, &gProgramState);
  // RGB samples are interleaved, three per pixel. Every other type has one sample per pixel.
  const int spp = colourType == kColourRgb ? 3 : 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < spp; ++c) s[(y * w + x) * spp + c] = value(x, y, c);
}

void EditDialogTest::MoveBar(HWND dialog, int id, int position) {
  SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, position), LPARAM(GetDlgItem(dialog, id)));
}

void EditDialogTest::StepBar(HWND dialog, int id, int request) {
  SendMessageA(dialog, WM_HSCROLL, request, LPARAM(GetDlgItem(dialog, id)));
}

void EditDialogTest::TypeAndLeave(HWND dialog, int id, const char* text) {
  DialogDriver::SetItemText(dialog, id, text);
  // EN_KILLFOCUS makes the dialog read the new text, as it does when the user leaves the field.
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), LPARAM(GetDlgItem(dialog, id)));
}

bool EditDialogTest::ClickPicture(HWND dialog, int previewId, int x, int y) {
  PreviewMapping map;
  const PreviewPane* pane = PreviewPaneOf(dialog);
  if (!pane || !GetPreviewMapping(pane, &map)) return false;
  // Only pixels on the reduction grid can be hit exactly. With reduction 2 and sectionX 10, x 14
  // maps to left plus 2, and x 15 returns false.
  if ((x - map.sectionX) % map.reduction || (y - map.sectionY) % map.reduction) return false;
  POINT at = {map.left + (x - map.sectionX) / map.reduction, map.top + (y - map.sectionY) / map.reduction};
  MapWindowPoints(GetDlgItem(dialog, previewId), dialog, &at, 1);
  POINT check;
  // The point is mapped back to check that it lands on the same pixel. It is clicked only if it
  // does.
  if (!PreviewPointToPicture(pane, at, &check) || check.x != x || check.y != y) return false;
  SendMessageA(dialog, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  return true;
}

COLORREF EditDialogTest::PanePixel(HWND dialog, int previewId, int x, int y) {
  const HWND control = GetDlgItem(dialog, previewId);
  RECT client;
  GetClientRect(control, &client);
  const HDC screen = GetDC(control);
  const HDC memory = CreateCompatibleDC(screen);
  const HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  const HGDIOBJ old = SelectObject(memory, bitmap);
  // WM_PRINTCLIENT draws the control into a memory bitmap, so the pixel read does not depend on
  // what is visible on screen.
  SendMessageA(control, WM_PRINTCLIENT, WPARAM(memory), PRF_CLIENT);
  const COLORREF c = GetPixel(memory, x, y);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(control, screen);
  return c;
}
