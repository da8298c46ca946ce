/*
 * Sets up and drives a preview of the part of the source picture shown in a pane.
 * TakeSectionPreview must succeed first: it reads the source buffer's header and metadata and
 * allocates the section buffer at the pane's view size. CutPaneSection and ShowCorrectedSection
 * then refill that section from the samples, correct it in place and show it.
 * InstallCorrectedPicture applies the same correction to the whole source picture and installs the
 * result in the target buffer.
 */
#include "section_preview.h"

#include "dialog_messages.h"
#include "shell/buffers/buffer_slots.h"
#include "shell/display/display_bitmap.h"
#include "shell/display/preview_geometry.h"
#include "shell/message_box.h"

bool TakeSectionPreview(DialogFrame* frame, PreviewPane* pane, SectionPreview* view) {
  ProgramState* ps = frame->ps;
  view->section = nullptr;
  // The pointer is cleared before DialogFrameOwnBlock gets its address, so that a failed
  // allocation below leaves no stale block in it.
  DialogFrameOwnBlock(frame, &view->section);
  GetSlotHeader(&view->header, ps->SourceBuffer, ps);
  GetSlotMetadata(&view->metadata, ps->SourceBuffer, ps);
  const SIZE size = {view->header.width, view->header.height};
  SetPreviewPicture(pane, &size);
  view->sectionHeader = view->header;
  // A view of 0 or negative size still gives a 1 x 1 section, so AllocPixels never gets an empty
  // size.
  view->sectionHeader.width = pane->viewW > 0 ? pane->viewW : 1;
  view->sectionHeader.height = pane->viewH > 0 ? pane->viewH : 1;
  if (!AllocPixels(&view->section, &view->sectionHeader)) {
    ShowMessageBox(frame->dialog, "Nicht genug Speicher !", kTitleError, MB_OK | MB_ICONSTOP);
    CancelDialogFrame(frame);
    return false;
  }
  return true;
}

ImageResult CutPaneSection(const PreviewPane* pane, SectionPreview* view, const int16_t* samples) {
  // A null section means TakeSectionPreview failed or was not called; nothing is cut then.
  if (!samples || !view->section) return IMG_NULL_IMAGE;
  const POINT at = PreviewSectionOrigin(pane);
  return CutPreviewSection(view->section, &view->sectionHeader, samples, &view->header, at.x, at.y, pane->viewW,
                           pane->viewH, *pane->reduction);
}

int ShowSectionPreview(PreviewPane* pane, const int16_t* samples, const ImageHeader* header) {
  HBITMAP bitmap = nullptr;
  if (samples && header && header->width > 0 && header->height > 0) {
    HDC dc = GetDC(pane->dialog);
    bitmap = CreateDisplayBitmap(dc, samples, header, &gProgramState);
    ReleaseDC(pane->dialog, dc);
  }
  SetPreviewBitmap(pane, bitmap);
  return bitmap != nullptr;
}

ImageResult ShowCorrectedSection(PreviewPane* pane, SectionPreview* view, const int16_t* samples,
                                 SectionCorrection correct) {
  ImageResult r = CutPaneSection(pane, view, samples);
  if (r == IMG_OK && correct) {
    // The correction works in place: the section is both its source and its destination.
    r = correct(view->section, view->section, &view->sectionHeader);
    // The correction may already have changed the section, so it is cut again and the uncorrected
    // section is what gets shown.
    if (r != IMG_OK) CutPaneSection(pane, view, samples);
  }
  // An empty status text on success clears any earlier error message.
  ShowPreviewStatus(pane, r == IMG_OK ? "" : ImageResultText(r));
  ShowSectionPreview(pane, view->section, &view->sectionHeader);
  return r;
}

ApplyOutcome InstallCorrectedPicture(DialogFrame* frame, const SectionPreview* view, SectionCorrection correct) {
  ProgramState* ps = frame->ps;
  int16_t* result = nullptr;
  // The result block has the size of the whole source picture, not of the section.
  if (!AllocPixels(&result, &view->header)) {
    ShowMessageBox(frame->dialog, "Nicht genug Speicher !", kTitleError, MB_OK | MB_ICONSTOP);
    return ApplyOutcome::kStay;
  }
  // A nonzero return from ShowImageResult counts as a failed correction here; in that case
  // InstallImage is never called.
  if (ShowImageResult(frame->dialog, correct(GetSlotPixels(ps->SourceBuffer, ps), result, &view->header)) ||
      !InstallImage(ps->TargetBuffer, ps, result, &view->header, &view->metadata)) {
    // The block is freed only on failure; after a successful InstallImage it is not freed here.
    FreeMem(&result);
    return ApplyOutcome::kStay;
  }
  return ApplyOutcome::kDone;
}
