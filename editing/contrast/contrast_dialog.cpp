/*
 * Edits the contrast and brightness curves of the active buffer's picture on a tabbed sheet. A
 * colour picture gets four pages (the common curve and the three channels); a grey picture gets
 * one brightness page. The selected tab sets Contrastchannel through ShowContrastSheet, and
 * Channel reads it back. Both the preview and the final mapping go through MapThroughCurves, which
 * takes its lookup tables from the settings. RefreshPreview redraws the section and maps the shown
 * channel's histogram through its table into the result plot. It runs when the tab changes, when
 * the preview is switched and on kMsgPreviewRequest.
 */
#include "editing/contrast/contrast_dialog.h"

#include "editing/contrast/contrast_curves.h"
#include "editing/contrast/contrast_ids.h"
#include "editing/contrast/contrast_picture.h"
#include "shell/buffers/buffer_slots.h"
#include "shell/dialogkit/dialog_kit.h"

namespace {

// All pages share one template and dialog procedure; only the page's position tells the channels
// apart, through Contrastchannel.
constexpr TabPageSpec kChannelPages[] = {
    {"RGB zusammen", "kontrastsheet", ContrastSheetDlgProc},
    {"Rotkanal", "kontrastsheet", ContrastSheetDlgProc},
    {"Grünkanal", "kontrastsheet", ContrastSheetDlgProc},
    {"Blaukanal", "kontrastsheet", ContrastSheetDlgProc},
};
constexpr TabPageSpec kBrightnessPage[] = {{"Helligkeit", "kontrastsheet", ContrastSheetDlgProc}};

constexpr PreviewPaneSpec kPane = {IDC_CONTRAST_PREVIEW, IDC_CONTRAST_HSCROLL, IDC_CONTRAST_VSCROLL,
                                   IDC_CONTRAST_MINUS,   IDC_CONTRAST_PLUS,    0};
constexpr CheckSpec kChecks[] = {{IDC_CONTRAST_NO_PREVIEW, KIT_FIELD(ProgramState, IsPreview), true}};
constexpr ControlTable kTable = {{}, {}, kChecks, {}};

ContrastPicture gPicture;
ContrastTabs gTabs;

ProgramState* State() { return &gProgramState; }
// The block the page shows, and whose curve "&Bearbeiten" applies.
int Channel() {
  const int c = State()->Contrastchannel;
  // A grey picture that has Contrastchannel 2 from the file gives 0, so the common table and
  // histogram are used.
  return IsColourPicture(&gPicture) && c >= 1 && c <= 3 ? c : 0;
}

void PaintResultHistogram(void*, HDC dc, const RECT* client) {
  // Draws the mapped histogram of the page's channel into the result pane.
  PaintHistogramPlot(dc, client, kContrastLevels, gPicture.results[Channel()], Channel());
}

// The common curve, or the three channel curves.
ImageResult MapThroughCurves(const ImageHeader* header, const int16_t* source, int16_t* result) {
  const ProgramState* ps = State();
  ImageRect all;
  MakeRect(&all, 0, 0, header->width, header->height);
  // On any channel page all three channel tables are applied together, not only the one of that
  // page.
  if (Channel() == 0) return ApplyLut(&all, header, source, result, ps->ContrastLuts[0]);
  return ApplyLutsRgb(&all, header, source, result, ps->ContrastLuts[1], ps->ContrastLuts[2], ps->ContrastLuts[3]);
}

// The preview of the visible section and the result histogram of the page.
void RefreshPreview() {
  const ProgramState* ps = State();
  if (!gPicture.frame.open) return;
  // With the preview switched off, a null mapping is passed instead of the curves.
  ShowContrastPreview(&gPicture, ps->IsPreview ? MapThroughCurves : nullptr);
  const int c = Channel();
  // Skipped when the histogram, the table or the result block is missing.
  if (ps->ContrastHistograms[c] && ps->ContrastLuts[c] && gPicture.results[c])
    MapHistogram(ps->ContrastHistograms[c], ps->ContrastLuts[c], kContrastLevels, gPicture.results[c]);
  RepaintPlot(gPicture.frame.dialog, IDC_CONTRAST_RESULT);
}

INT_PTR Open(HWND dialog) {
  ProgramState* ps = State();
  // A grey picture needs the common table and histogram only.
  gPicture.header = ImageHeader{};
  GetSlotHeader(&gPicture.header, ps->ActiveBuffer, ps);
  // Four blocks for the common curve and the three channels, one for a grey picture.
  const int areas = gPicture.header.colourType == kColourRgb ? 4 : 1;
  // When the picture cannot be opened, the dialog stays open without tabs, plot or preview.
  if (!OpenContrastPicture(&gPicture, dialog, &kPane, areas, areas)) return TRUE;
  DialogFrameOwnTabs(&gPicture.frame, &gTabs);
  // Settings from the file within what the pages show; a cancel brings them back.
  ClampContrastBlocks(ps);
  InitPlotPane(dialog, IDC_CONTRAST_RESULT, PaintResultHistogram, nullptr);
  if (IsColourPicture(&gPicture))
    CreateContrastChannelTabs(dialog, &gTabs);
  else
    CreateContrastBrightnessTab(dialog, &gTabs);
  ShowControlTable(dialog, kTable, ps);
  EnablePreviewControls(&gPicture.pane, ps->IsPreview != 0);
  RefreshPreview();
  return TRUE;
}

ApplyOutcome MapWholePicture(DialogFrame*, void*) { return InstallMappedPicture(&gPicture, MapThroughCurves); }

// "Vorschau abschalten" switches the preview's controls with it.
void PreviewSwitched(HWND) {
  EnablePreviewControls(&gPicture.pane, State()->IsPreview != 0);
  RefreshPreview();
}

INT_PTR Message(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  switch (message) {
    case WM_NOTIFY:
      if (IsTabChange(&gTabs, lParam)) {
        ShowContrastSheet(dialog, &gTabs);
        RefreshPreview();
      }
      // Every WM_NOTIFY is claimed, whether it is a tab change or not.
      return TRUE;
    case kMsgPreviewRequest:
      RefreshPreview();
      return TRUE;
  }
  return FALSE;
}

const EditDialog kDialog = {.frame = &gPicture.frame, .pane = &gPicture.pane, .table = &kTable,
                            .applyId = IDC_CONTRAST_EDIT, .apply = MapWholePicture,
                            .cancelId = IDC_CONTRAST_CANCEL, .open = Open, .refresh = RefreshPreview,
                            .changed = PreviewSwitched, .message = Message};

void CreateTabs(HWND dialog, ContrastTabs* tabs, const TabPageSpec* pages, int count) {
  ProgramState* ps = State();
  // The page reads its block when it is made.
  if (ps->Contrastchannel < 0 || ps->Contrastchannel >= count) ps->Contrastchannel = 0;
  CreateTabHost(tabs, dialog, IDC_CONTRAST_TABS, pages, count, ps->Contrastchannel);
}

}  // namespace

void CreateContrastChannelTabs(HWND dialog, ContrastTabs* tabs) { CreateTabs(dialog, tabs, kChannelPages, 4); }

void CreateContrastBrightnessTab(HWND dialog, ContrastTabs* tabs) { CreateTabs(dialog, tabs, kBrightnessPage, 1); }

HWND ShowContrastSheet(HWND, ContrastTabs* tabs) {
  const int selected = SelectedTab(tabs);
  // Tab 0, and any index outside 1 to 3, maps to the common channel.
  State()->Contrastchannel = selected >= 1 && selected <= 3 ? selected : 0;
  return ShowTabPage(tabs, selected);
}

INT_PTR CALLBACK ContrastDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return EditDialogMessage(kDialog, dialog, message, wParam, lParam);
}
