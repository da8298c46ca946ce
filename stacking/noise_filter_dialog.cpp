/*
 * Runs the noise-filter set-up through the shared edit-dialog machinery: kDialog ties the frame,
 * control table, buttons, Open and the apply callback FilterTarget together, and the dialog
 * procedure hands every message to EditDialogMessage.
 */
#include "noise_filter_dialog.h"

#include "imagelib/noise_filters.h"
#include "shell/buffers/buffer_slots.h"
#include "shell/dialogkit/dialog_kit.h"
#include "shell/dialogkit/noise_filter_controls.h"
#include "shell/settings.h"

namespace {

constexpr DialogFrameSpec kSpec = {
    kHotKeyNoise, nullptr, kSectionNoisefilter, 0, IDC_NOISE_OK,
    kFrameSetupAware | kFrameNeedsPicture | kFrameUndoTarget, nullptr, nullptr,
};

DialogFrame gFrame;

// The whole picture of the target buffer, in place.
ApplyOutcome FilterTarget(DialogFrame* frame, void*) {
  ProgramState* ps = frame->ps;
  ImageHeader header;
  GetSlotHeader(&header, ps->TargetBuffer, ps);
  ImageRect all;
  MakeRect(&all, 0, 0, header.width, header.height);
  int16_t* samples = GetSlotPixels(ps->TargetBuffer, ps);
  // Source and destination are the same block, so the target's picture is overwritten; the sigma
  // setting enters through NoiseSigmaFactor.
  const ImageResult result = ApplyNoiseFilter(&all, &header, samples, samples, NoiseSigmaFactor(ps->Sigmaradius),
                                              ps->Filtertype, ps->Pseudomedian, nullptr);
  if (result == IMG_OK) return ApplyOutcome::kDone;
  // A failed filter shows its result's text and ends the dialog as failed.
  ShowImageResult(frame->dialog, result);
  return ApplyOutcome::kEndFailed;
}

INT_PTR Open(HWND dialog) {
  // Settings from the file are brought into range before the backup, so
  // that cancel does not bring an impossible value back.
  ClampTableFields(kNoiseFilterControls, &gProgramState);
  OpenDialogFrame(&gFrame, &kSpec, dialog);
  ShowControlTable(dialog, kNoiseFilterControls, &gProgramState);
  return TRUE;
}

const EditDialog kDialog = {.frame = &gFrame, .table = &kNoiseFilterControls, .applyId = IDC_NOISE_OK,
                            .apply = FilterTarget, .cancelId = IDC_NOISE_CANCEL, .open = Open};

}  // namespace

INT_PTR CALLBACK NoiseFilterSetupDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return EditDialogMessage(kDialog, dialog, message, wParam, lParam);
}
