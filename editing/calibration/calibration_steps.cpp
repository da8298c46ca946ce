/*
 * Helpers the calibration dialogs share. OpenCalibrationView reads the target buffer's picture
 * into the view and gives the frame ownership of the dialog's blocks. ShowBlock and RefreshView
 * pass either a block or the picture's samples to the preview pane. NewBlock and ReplaceBlock
 * allocate and swap blocks, and WriteShownBlock copies the shown block over the buffer on commit.
 * The view keeps the address of a block pointer, so a block swapped in through ReplaceBlock is
 * what the next refresh shows.
 */
#include "editing/calibration/calibration_steps.h"

#include <cstdio>
#include <cstring>

#include "imageio/picture_files.h"
#include "imageio/picture_formats.h"
#include "imageio/picture_open_dialog.h"
#include "shell/buffers/buffer_slots.h"
#include "shell/choosers/file_choosers.h"
#include "shell/message_box.h"

int ReadLightPicture(const ProgramState* ps, LightPicture* light) {
  // Cleared first, so a failed read leaves no stale samples pointer.
  light->samples = nullptr;
  if (!IsSlotLoaded(ps->TargetBuffer, ps) || !GetSlotHeader(&light->header, ps->TargetBuffer, ps)) return 0;
  light->samples = GetSlotPixels(ps->TargetBuffer, ps);
  return light->samples != nullptr;
}

bool OpenCalibrationView(CalibrationView* view, const DialogFrameSpec* spec, const PreviewPaneSpec* pane,
                         int32_t* reduction, HWND dialog, int cancelId, int16_t** const* blocks) {
  ProgramState* ps = &gProgramState;
  const FrameSource source = OpenDialogFrame(&view->frame, spec, dialog);
  ps->ProgressWindow = dialog;
  InitPreviewPane(&view->pane, pane, dialog, reduction);
  DialogFrameOwnPane(&view->frame, &view->pane);
  // Walks the null-terminated list, handing each block's address to the frame.
  for (; *blocks; ++blocks) DialogFrameOwnBlock(&view->frame, *blocks);
  view->shown = nullptr;
  // The buffer is only read when the frame opened with kOk.
  view->havePicture = source == FrameSource::kOk && ReadLightPicture(ps, &view->light);
  if (!view->havePicture) {
    // Zeroed, so later size reads see an empty header rather than leftovers.
    view->light = LightPicture{};
    SetFocus(GetDlgItem(dialog, cancelId));
    return false;
  }
  ShowBlock(view, nullptr);
  return true;
}

// Dereferenced at each call, so the current contents of the field are returned.
const int16_t* ShownBlock(const CalibrationView* view) { return view->shown ? *view->shown : nullptr; }

void ShowBlock(CalibrationView* view, int16_t* const* block) {
  view->shown = block;
  const SIZE size = {view->light.header.width, view->light.header.height};
  SetPreviewPicture(&view->pane, &size);
  RefreshView(view);
}

void RefreshView(CalibrationView* view) {
  const int16_t* block = ShownBlock(view);
  // A shown field whose block is null passes null, not the picture.
  ShowPreviewSamples(&view->pane, view->shown ? block : view->light.samples, &view->light.header);
}

int16_t* NewBlock(CalibrationView* view) {
  int16_t* block = nullptr;
  if (!AllocPixels(&block, &view->light.header))
    ShowMessageBox(view->frame.dialog, "Nicht genug Speicher !", kTitleError, MB_OK | MB_ICONSTOP);
  return block;
}

void ReplaceBlock(int16_t** field, int16_t* block) {
  // Returning here keeps FreeMem from freeing the block about to be installed.
  if (*field == block) return;
  FreeMem(field);
  *field = block;
}

void ShowCalibrationProgress(ProgressCounter* counter, int32_t total, int32_t first, double passes, int status) {
  const double percent = CountProgress(counter, total, first, passes);
  // A negative value from CountProgress shows no text.
  if (percent >= 0) ShowProgressPercent(gProgramState.ProgressWindow, status, "%1.0lf %% bearbeitet", percent);
}

int ChooseSaveFile(HWND owner, const char* title, const char* proposal, const ImageHeader& saved) {
  FileChoice& f = gFileChoice;
  std::snprintf(f.Path, sizeof f.Path, "%s", proposal);
  // Only a dialog result of 1 counts as a choice.
  return ShowSaveFileDialog(f.Path, f.Name, f.Directory, f.Extension, &f.Drive, gProgramState.CurrentPath,
                            kPictureSaveFilter, title, owner, nullptr,
                            FitsNameCheck(saved.colourType == kColourRgb)) == 1;
}

bool HandleViewCommand(CalibrationView* view, int id, int notification, int cancelId, BOOL* handled) {
  *handled = TRUE;
  if (id == IDCANCEL || id == cancelId) {
    CancelDialogFrame(&view->frame);
    return true;
  }
  // Returns true with handled FALSE, so the caller stops without treating the message as handled.
  if (notification != BN_CLICKED || DialogRunActive(&view->frame)) {
    *handled = FALSE;
    return true;
  }
  if (HandlePreviewButton(&view->pane, id)) {
    RefreshView(view);
    return true;
  }
  // handled stays TRUE: the click is left to the dialog's own code.
  return false;
}

ApplyOutcome WriteShownBlock(DialogFrame* frame, void* context) {
  const auto* view = static_cast<const CalibrationView*>(context);
  LightPicture light;
  const int16_t* block = ShownBlock(view);
  // Copies nothing while the picture is shown or the buffer is empty; the size comes from the
  // buffer's current header.
  if (block && ReadLightPicture(frame->ps, &light))
    std::memcpy(GetSlotPixels(frame->ps->TargetBuffer, frame->ps), block, SampleBytes(&light.header));
  // kDone is returned whether or not anything was written.
  return ApplyOutcome::kDone;
}
