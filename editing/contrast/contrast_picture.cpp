/*
 * Sets up the picture that a contrast dialog works on and carries it through preview and apply.
 * OpenContrastPicture opens the dialog frame and sizes a reduced preview block to the pane. It
 * checks the centre region of the source buffer's samples and fills the lookup tables and
 * histograms kept in ProgramState. ShowContrastPreview and InstallMappedPicture need that call to
 * have succeeded first. Both take a ContrastMap: the preview runs it in place on the cut section,
 * and the install runs it over the whole source into a new block for the target buffer.
 */
#include "editing/contrast/contrast_picture.h"

#include <utility>

#include "editing/contrast/contrast_curves.h"
#include "imagelib/statistics.h"
#include "shell/buffers/buffer_slots.h"
#include "shell/display/display_bitmap.h"
#include "shell/display/preview_geometry.h"
#include "shell/message_box.h"
#include "shell/settings.h"

namespace {

constexpr DialogFrameSpec kSpec = {
    kHotKeyContrast,  "Kontrasteinstellung von %s",
    kSectionContrast, 131,   // "Puffer A" .. "Puffer D" in both templates
    101,              kFrameNeedsPicture | kFrameEndsOnRefusal | kFrameUndoTarget,
    nullptr,          nullptr,
};

// Shows the text as an error box and cancels the frame. It returns false so that a bool function
// can end with "return Refuse(...)".
bool Refuse(ContrastPicture* p, const char* text) {
  ShowMessageBox(p->frame.dialog, text, kTitleError, MB_OK | MB_ICONSTOP);
  CancelDialogFrame(&p->frame);
  return false;
}

// The tables and histograms, each only when not yet there.
bool AllocWorkAreas(ContrastPicture* p, int tableCount, int histogramCount) {
  ProgramState* ps = p->frame.ps;
  bool ok = true;
  for (int c = 0; c < tableCount; ++c) {
    // Each slot is handed to the frame before it is allocated, so blocks allocated before a later
    // failure are still registered with the frame.
    DialogFrameOwnBlock(&p->frame, &ps->ContrastLuts[c]);
    if (!ps->ContrastLuts[c]) ps->ContrastLuts[c] = static_cast<uint16_t*>(AllocArray(kContrastLevels, 2));
    // ok stays false after the first failed allocation, but the loop goes on, so every slot is
    // still tried.
    ok = ok && ps->ContrastLuts[c];
  }
  for (int c = 0; c < histogramCount; ++c) {
    DialogFrameOwnBlock(&p->frame, &ps->ContrastHistograms[c]);
    DialogFrameOwnBlock(&p->frame, &p->results[c]);
    if (!ps->ContrastHistograms[c])
      ps->ContrastHistograms[c] = static_cast<uint32_t*>(AllocArray(kContrastLevels, 4));
    // The result histograms are allocated on every open, while the shared tables and histograms
    // are reused when they already exist.
    p->results[c] = static_cast<uint32_t*>(AllocArray(kContrastLevels, 4));
    ok = ok && ps->ContrastHistograms[c] && p->results[c];
  }
  return ok;
}

}  // namespace

bool OpenContrastPicture(ContrastPicture* p, HWND dialog, const PreviewPaneSpec* pane, int tableCount,
                         int histogramCount) {
  // The header is reset first so that a failed open leaves no size from an earlier picture.
  p->header = ImageHeader{};
  if (OpenDialogFrame(&p->frame, &kSpec, dialog) != FrameSource::kOk) return false;
  ProgramState* ps = p->frame.ps;
  ps->ProgressWindow = dialog;
  InitPreviewPane(&p->pane, pane, dialog, &p->reduction);
  DialogFrameOwnPane(&p->frame, &p->pane);
  DialogFrameOwnBlock(&p->frame, &p->preview);
  GetSlotHeader(&p->header, ps->SourceBuffer, ps);
  GetSlotMetadata(&p->metadata, ps->SourceBuffer, ps);
  RECT client;
  GetClientRect(GetDlgItem(dialog, pane->preview), &client);
  // The reduction is the picture width per pane pixel. For example, a 3000-wide picture in a
  // 400-pixel pane gives 7, and a 300-wide picture gives 0, which is raised to 1. A pane with no
  // width counts as 1, and the result is capped at kMaxReduction.
  const int32_t reduction = client.right > 0 ? p->header.width / client.right : 1;
  p->reduction = reduction < 1 ? 1 : reduction > kMaxReduction ? kMaxReduction : reduction;
  const SIZE size = {p->header.width, p->header.height};
  SetPreviewPicture(&p->pane, &size);
  // The preview header keeps the source's other fields and takes only the pane's view size.
  p->previewHeader = p->header;
  p->previewHeader.width = p->pane.viewW;
  p->previewHeader.height = p->pane.viewH;
  if (!AllocPixels(&p->preview, &p->previewHeader)) return Refuse(p, "Nicht genug Speicher !");
  ImageRect centre;
  // Takes the centre three quarters of each side. For example, an 800 x 600 picture gives a region
  // at 100,75 of size 600 x 450.
  MakeRect(&centre, p->header.width / 8, p->header.height / 8, 6 * p->header.width / 8, 6 * p->header.height / 8);
  int32_t used, red, green, blue, zero, negative, highest;
  const int16_t* source = SourceSamples(p);
  // The statistics serve only as a check here; the values written out are not used afterwards.
  if (ComputeRegionStatistics(&centre, &p->header, source, &used, &red, &green, &blue, &zero, &negative,
                              &highest) != IMG_OK)
    return Refuse(p, "Bild enthält nur negative oder zuwenig Werte !");
  if (!AllocWorkAreas(p, tableCount, histogramCount)) {
    // The settings stay as they are now.
    ShowMessageBox(dialog, "Zu wenig Speicher !", kTitleError, MB_OK | MB_ICONSTOP);
    // Unlike Refuse, this ends the frame with 0 instead of cancelling it.
    EndDialogFrame(&p->frame, 0);
    return false;
  }
  // Histogram 0 always comes from the centre region. Channel histograms 1 to 3 are filled only for
  // a colour picture, and only when the caller asked for four histograms.
  ComputeRegionHistogram(&centre, &p->header, source, ps->ContrastHistograms[0]);
  if (IsColourPicture(p) && histogramCount == 4)
    ComputeRegionHistogramsRgb(&centre, &p->header, source, ps->ContrastHistograms[1], ps->ContrastHistograms[2],
                               ps->ContrastHistograms[3]);
  return true;
}

bool IsColourPicture(const ContrastPicture* p) { return p->header.colourType == kColourRgb; }

const int16_t* SourceSamples(const ContrastPicture* p) {
  return GetSlotPixels(p->frame.ps->SourceBuffer, p->frame.ps);
}

// Cuts the visible section at the pane's origin, reduced by p->reduction. The map is then run with
// the preview block as both source and result. A null map shows the plain section. A failed cut or
// map, or an empty size, passes a null bitmap to the pane.
void ShowContrastPreview(ContrastPicture* p, ContrastMap map) {
  if (!p->frame.open || !p->preview) return;
  const POINT at = PreviewSectionOrigin(&p->pane);
  HBITMAP bitmap = nullptr;
  if (CutPreviewSection(p->preview, &p->previewHeader, SourceSamples(p), &p->header, at.x, at.y, p->pane.viewW,
                        p->pane.viewH, p->reduction) == IMG_OK &&
      (!map || map(&p->previewHeader, p->preview, p->preview) == IMG_OK) && p->previewHeader.width > 0 &&
      p->previewHeader.height > 0) {
    HDC dc = GetDC(p->frame.dialog);
    bitmap = CreateDisplayBitmap(dc, p->preview, &p->previewHeader, p->frame.ps);
    ReleaseDC(p->frame.dialog, dc);
  }
  SetPreviewBitmap(&p->pane, bitmap);
}

ApplyOutcome InstallMappedPicture(ContrastPicture* p, ContrastMap map) {
  ProgramState* ps = p->frame.ps;
  int16_t* result = nullptr;
  // If allocation or the map fails, the new block is released and kStay is returned, so the dialog
  // stays open with nothing installed.
  if (!AllocPixels(&result, &p->header)) return ApplyOutcome::kStay;
  if (map(&p->header, SourceSamples(p), result) != IMG_OK) {
    FreeMem(&result);
    return ApplyOutcome::kStay;
  }
  // The whole source is mapped into a full-size block that goes to the target buffer together with
  // the source's metadata; the block is not freed here afterwards.
  InstallImage(ps->TargetBuffer, ps, result, &p->header, &p->metadata);
  // [Contrast] Backgroundlevel and BackgroundLevel are one entry of the file.
  ps->ContrastBackgroundLevel = ps->ContrastChannels[0].Backgroundlevel;
  // The curves just applied stay for the rest of the run: the dialog's
  // tables change places with the ones kept before, which the frame then
  // frees with its other work areas.
  for (int c = 0; c < 4; ++c) {
    // A slot without a table frees the kept table, so the kept set matches the table slots that
    // were in use.
    if (ps->ContrastLuts[c])
      std::swap(ps->ContrastLuts[c], ps->KeptContrastLuts[c]);
    else
      FreeMem(&ps->KeptContrastLuts[c]);
  }
  return ApplyOutcome::kDone;
}
