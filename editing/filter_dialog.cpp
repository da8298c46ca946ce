/*
 * Runs the masking and filter dialog. Five tab pages each stand for one filter kind, stored in
 * ProgramState::Masktype, and a preview pane shows the visible section of the source, filtered
 * with the current settings. Open loads and clamps the [Masking] settings, opens the frame,
 * allocates the reduced preview block and creates the tabs. Tab changes arrive as WM_NOTIFY and
 * preview requests from the pages as kMsgPreviewRequest; PageMessage handles both. The edit button
 * runs FilterWholePicture over the whole source at zoom 1.
 */
#include "filter_dialog.h"

#include "editing/filter_ids.h"
#include "editing/filter_pages.h"
#include "editing/mask_filter.h"
#include "shell/buffers/buffer_slots.h"
#include "shell/dialogkit/dialog_kit.h"
#include "shell/display/display_bitmap.h"
#include "shell/display/preview_geometry.h"
#include "shell/message_box.h"
#include "shell/settings.h"

// The pane gets this variable's address at Open, and the preview cut and the preview filter use it
// as their reduction.
int32_t PreviewZoom = 1;

namespace {

constexpr DialogFrameSpec kSpec = {
    kHotKeyFilter,   "Manuelles Maskieren und Filtern von %s",
    kSectionMasking, IDC_FILTER_TARGET_A,
    IDC_FILTER_EDIT, kFrameNeedsPicture | kFrameUndoTarget,
    nullptr,         nullptr,
};

constexpr TabPageSpec kPages[] = {
    {"Weichzeichner", "filtersheet1", BlurSheetDlgProc},
    {"Nur Schärfen", "filtersheet2", SharpenSheetDlgProc},
    {"Mexican-Hat-Filter", "filtersheet3", MexicanHatSheetDlgProc},
    {"Effektfilter", "filtersheet4", EffectSheetDlgProc},
    {"Rauschfilter", "filtersheet5", NoiseSheetDlgProc},
};
// The filter kind each tab stands for.
constexpr int32_t kTabKinds[] = {kMaskBlur, kMaskSharpen, kMaskMexicanHat, kMaskEffect, kMaskNoise};
// kTabKinds must stay in the same order as kPages, because a tab's index picks its kind.
constexpr int kTabCount = int(sizeof kTabKinds / sizeof kTabKinds[0]);

constexpr PreviewPaneSpec kPane = {IDC_FILTER_PREVIEW, IDC_FILTER_HSCROLL, IDC_FILTER_VSCROLL,
                                   IDC_FILTER_MINUS,   IDC_FILTER_PLUS,    IDC_FILTER_STATUS};
constexpr CheckSpec kChecks[] = {{IDC_FILTER_NO_PREVIEW, KIT_FIELD(ProgramState, IsPreview), true}};
constexpr ControlTable kTable = {{}, {}, kChecks, {}};

DialogFrame gFrame;
TabHost gTabs;
PreviewPane gPane;
ImageHeader gSourceHeader;
ImageHeader gPreviewHeader;
int16_t* gPreviewBlock = nullptr;   // the visible section, reduced

ProgramState* State() { return &gProgramState; }

// An unknown kind gives tab 0, so Open then stores kMaskBlur in Masktype.
int TabOfKind(int32_t kind) {
  for (int i = 0; i < kTabCount; ++i)
    if (kTabKinds[i] == kind) return i;
  return 0;
}

void ShowTab(int index) {
  State()->Masktype = kTabKinds[index];
  ShowTabPage(&gTabs, index);
}

bool SourceLoaded() { return IsSlotLoaded(State()->SourceBuffer, State()) != 0; }

HBITMAP MakeBitmap(const int16_t* samples, const ImageHeader* header) {
  // An empty header gives no bitmap, and the caller then clears the pane.
  if (header->width < 1 || header->height < 1) return nullptr;
  HDC dc = GetDC(gFrame.dialog);
  HBITMAP bitmap = CreateDisplayBitmap(dc, samples, header, State());
  ReleaseDC(gFrame.dialog, dc);
  return bitmap;
}

// The visible section, filtered unless the preview is switched off. A
// failure is written into the status line; the section then shows unfiltered.
void RefreshPreview() {
  ProgramState* ps = State();
  // The preview is skipped while DialogRunActive reports a run, and when no preview block or
  // loaded source exists.
  if (!gFrame.open || DialogRunActive(&gFrame) || !gPreviewBlock || !SourceLoaded()) return;
  const POINT at = PreviewSectionOrigin(&gPane);
  const ImageResult cut = CutPreviewSection(gPreviewBlock, &gPreviewHeader, GetSlotPixels(ps->SourceBuffer, ps),
                                            &gSourceHeader, at.x, at.y, gPane.viewW, gPane.viewH, PreviewZoom);
  if (cut != IMG_OK) {
    ShowPreviewStatus(&gPane, ImageResultText(cut));
    SetPreviewBitmap(&gPane, nullptr);
    return;
  }
  ShowPreviewStatus(&gPane, "");
  HBITMAP bitmap = nullptr;
  if (ps->IsPreview) {
    // The filter works on a copy of the header, so the size it reports is used for the filtered
    // bitmap while gPreviewHeader stays unchanged.
    ImageHeader header = gPreviewHeader;
    int16_t* filtered = nullptr;
    if (ApplyMaskFilter(gPreviewBlock, &filtered, &header, ps, PreviewZoom, 0)) bitmap = MakeBitmap(filtered, &header);
    // The filtered block is released whether or not the filter succeeded.
    FreeMem(&filtered);
  }
  // A switched-off preview or a failed filter falls back to the unfiltered section.
  if (!bitmap) bitmap = MakeBitmap(gPreviewBlock, &gPreviewHeader);
  SetPreviewBitmap(&gPane, bitmap);
}

void ShowPreviewSwitch(HWND dialog) {
  ShowControlTable(dialog, kTable, State());
  EnablePreviewControls(&gPane, State()->IsPreview != 0);
}

// FALSE when the focus was set.
INT_PTR Open(HWND dialog) {
  ProgramState* ps = State();
  // The file's [Masking] as it stands, brought into the controls' ranges.
  LoadSettings(ps, kSectionMasking, kSettingsFileName);
  ClampFilterSettings(ps);
  // The pane, preview block and tabs are registered with the frame even when it has no picture, so
  // they belong to it in either case.
  const FrameSource source = OpenDialogFrame(&gFrame, &kSpec, dialog);
  ps->ProgressWindow = dialog;
  InitPreviewPane(&gPane, &kPane, dialog, &PreviewZoom);
  DialogFrameOwnPane(&gFrame, &gPane);
  DialogFrameOwnBlock(&gFrame, &gPreviewBlock);
  DialogFrameOwnTabs(&gFrame, &gTabs);
  if (source == FrameSource::kOk) {
    GetSlotHeader(&gSourceHeader, ps->SourceBuffer, ps);
    const SIZE size = {gSourceHeader.width, gSourceHeader.height};
    SetPreviewPicture(&gPane, &size);
    gPreviewHeader = gSourceHeader;
    gPreviewHeader.width = gPane.viewW;
    gPreviewHeader.height = gPane.viewH;
    if (!AllocPixels(&gPreviewBlock, &gPreviewHeader)) {
      ShowMessageBox(dialog, "Nicht genug Speicher !", kTitleError, MB_OK | MB_ICONSTOP);
      CancelDialogFrame(&gFrame);
      return TRUE;
    }
  } else {
    // Without a picture there is no preview block; the focus goes to the cancel button, and the
    // dialog still shows its tabs.
    SetFocus(GetDlgItem(dialog, IDC_FILTER_CANCEL));
  }
  // Masktype is brought to a kind that has a tab, so the stored setting matches the page shown.
  const int tab = TabOfKind(ps->Masktype);
  ps->Masktype = kTabKinds[tab];
  CreateTabHost(&gTabs, dialog, IDC_FILTER_TABS, kPages, kTabCount, tab);
  ShowPreviewSwitch(dialog);
  RefreshPreview();
  return source == FrameSource::kOk ? TRUE : FALSE;
}

ApplyOutcome FilterWholePicture(DialogFrame* frame, void*) {
  ProgramState* ps = frame->ps;
  ImageHeader header;
  GetSlotHeader(&header, ps->SourceBuffer, ps);
  int16_t* result = nullptr;
  // The whole source is filtered at zoom 1 with the last argument 1, unlike the preview's 0.
  // Success gives kDone and failure keeps the dialog open.
  return ApplyMaskFilter(GetSlotPixels(ps->SourceBuffer, ps), &result, &header, ps, 1, 1) ? ApplyOutcome::kDone
                                                                                           : ApplyOutcome::kStay;
}

void SwitchChanged(HWND dialog) {
  ShowPreviewSwitch(dialog);
  RefreshPreview();
}

// A page shown or a page's setting changed.
INT_PTR PageMessage(HWND, UINT message, WPARAM, LPARAM lParam) {
  switch (message) {
    case WM_NOTIFY:
      // Any other notification is still answered with TRUE.
      if (IsTabChange(&gTabs, lParam)) {
        ShowTab(SelectedTab(&gTabs));
        RefreshPreview();
      }
      return TRUE;
    case kMsgPreviewRequest:
      RefreshPreview();
      return TRUE;
  }
  return FALSE;
}

const EditDialog kDialog = {.frame = &gFrame, .pane = &gPane, .table = &kTable, .applyId = IDC_FILTER_EDIT,
                            .apply = FilterWholePicture, .cancelId = IDC_FILTER_CANCEL, .open = Open,
                            .refresh = RefreshPreview, .changed = SwitchChanged, .message = PageMessage};

}  // namespace

INT_PTR CALLBACK FilterSetupDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return EditDialogMessage(kDialog, dialog, message, wParam, lParam);
}
