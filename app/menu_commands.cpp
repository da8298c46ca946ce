/*
 * Maps each frame menu id to one row of a table and carries it out in a fixed order.
 * DispatchMenuCommand finds the row and refuses a second modal menu dialog while gOpenDialog is
 * set. It then checks that the row's dialog or action exists and lets Prepare test the row's needs
 * bits and set program state. Next it either calls the action or opens the template chosen by
 * screen height, and Finish refreshes buffer windows according to the dialog's result. The same
 * table drives which items are greyed, and an opener set through SetDialogOpener replaces the real
 * dialog boxes.
 */
#include "app/menu_commands.h"

#include "app/about_dialog.h"
#include "app/buffer_dialogs.h"
#include "app/buffer_window.h"
#include "app/frame_window.h"
#include "directx/tyvcap/tyvcap.h"
#include "editing/calibration/dark_frame_dialog.h"
#include "editing/calibration/flat_field_dialog.h"
#include "editing/colour/colour_dialogs.h"
#include "editing/colour/colour_temperature_dialog.h"
#include "editing/contrast/contrast_dialog.h"
#include "editing/filter_dialog.h"
#include "editing/geometry/geometry_dialogs.h"
#include "editing/stars/star_dialogs.h"
#include "imageio/avi_split_dialog.h"
#include "imageio/capture/capture_dialog.h"
#include "imageio/format_options_dialog.h"
#include "imageio/gps/gps_dialog.h"
#include "imageio/picture_files.h"
#include "imageio/picture_open_dialog.h"
#include "imageio/raw_photo_commands.h"
#include "shell/buffers/buffer_slots.h"
#include "shell/choosers/file_choosers.h"
#include "shell/desktop.h"
#include "shell/dialogkit/template_choice.h"
#include "shell/menu_ids.h"
#include "shell/message_box.h"
#include "shell/program_state.h"
#include "stacking/batch/batch_dialogs.h"
#include "stacking/manual/manual_stack_dialog.h"
#include "stacking/noise_filter_dialog.h"
#include "stacking/recenter/recenter_dialog.h"
#include "stacking/recenter/restack_dialog.h"
#include "stacking/rgb_alignment_dialog.h"
#include "stacking/setup/classic_stack_dialog.h"
#include "stacking/setup/stack_wizard_dialog.h"
#include "stacking/timelapse/time_lapse_dialog.h"
#include "stacking/win32/hot_pixel_commands.h"
#include "stacking/win32/hot_pixel_dialog.h"
#include "stacking/work_files.h"

namespace {

// What a command needs or sets before its dialog opens, in this order.
enum Needs : unsigned {
  kNeedsRecenterFile = 1u << 0,   // "recenter.tmp" in the program directory, else the item greys
  kNeedsBatchFile = 1u << 1,      // "batch.tmp" likewise
  kNeedsCaptureDevice = 1u << 2,  // at least one capture device
  kNeedsPicture = 1u << 3,        // the active buffer holds a picture
  kAsksOverwrite = 1u << 4,       // a loaded active buffer: ask, then keep its undo copy
  // Prepare copies ActiveBuffer into TargetBuffer, so the dialog and its follow-up refresh work on
  // the active buffer.
  kTargetIsActive = 1u << 5,
  // Prepare empties the target slot after kTargetIsActive has been applied, so with both bits set
  // it is the active buffer that is cleared.
  kClearsTarget = 1u << 6,
  kSetupFlag0 = 1u << 7,          // the dialog works on the buffers, not only on settings
  // kClassicOff and kClassicOn set Classicmode to 0 and 1; Prepare tests kClassicOn last, so it
  // would win if a row carried both.
  kClassicOff = 1u << 8,
  kClassicOn = 1u << 9,
  // Opens with CreateDialogParamA into gGpsDialog and does not take the one-modal-dialog slot; a
  // second use of the command raises the existing window instead of making another.
  kModeless = 1u << 10,
};

// What Finish does with the dialog's result; rows with an action return before Finish runs, so
// their follow-up is never looked at.
enum class FollowUp {
  kNone,
  kTargetOnSuccess,   // any result above 0
  // Only a result of exactly 1 refreshes the target: 2 or higher refreshes nothing.
  kTargetOnOne,
  kAll,               // whatever the result: the palette may have been shown changed
  kSeparation,        // the target, or all four when the channels went to A..D
  // For a result above 0, asks about a loaded target, then copies SourceBuffer into TargetBuffer
  // as the dialog left them.
  kCopyBuffer,
  kDeleteBuffer,
};

// One row of kCommands. A row with templateName opens a dialog; Available and DispatchMenuCommand
// test templateName first and look at action only when it is null.
struct MenuCommand {
  UINT id;
  unsigned needs;
  const char* templateName;   // base name; null for commands without a dialog
  int sizes;                  // 1: the name as it is; 2: 800/1024; 3: 800/1024/1280
  DLGPROC procedure;          // null for commands without a dialog
  void (*action)(HWND frame); // commands that act at once
  FollowUp followUp;
};

// --- commands that act at once

const char* ActiveName() { return GetSlotName(gProgramState.ActiveBuffer); }

// TargetBuffer and the undo copy are set inside the chosen callback, so a cancelled file choice
// leaves both untouched. After a load the target slot is emptied before the new image goes in, and
// if InstallImage refuses the samples their memory is freed here.
void LoadPicture(HWND frame) {
  ProgramState* ps = &gProgramState;
  char title[64];
  std::snprintf(title, sizeof title, "Bild in %s laden ...", ActiveName());
  // The undo copy is taken once a file is chosen, also when it does not load.
  ChosenPicture p;
  PictureRequest request(title, "Bild %s nicht ladbar !");
  request.chosen = [ps] {
    ps->TargetBuffer = ps->ActiveBuffer;
    SaveUndo(ps);
  };
  if (ChooseAndLoadPicture(frame, request, ps, &p) != PictureChoice::kLoaded) return;
  ClearSlot(ps->TargetBuffer, ps);
  if (!InstallImage(ps->TargetBuffer, ps, p.samples, &p.header, &p.metadata)) FreeMem(&p.samples);
  RefreshBufferWindow(ps->ActiveBuffer);
}

// Works through the shared gFileChoice, so the path, name, directory and drive chosen last are
// offered again next time. FitsNameCheck is told whether the header is RGB, so the name check
// knows the colour type.
void SavePicture(HWND frame) {
  ProgramState* ps = &gProgramState;
  FileChoice& f = gFileChoice;
  const int active = ps->ActiveBuffer;
  if (!IsSlotLoaded(active, ps)) {
    ShowMessageBox(frame, "Nanu Nanu ! Speichern eines leeren Puffers ?", kTitleNote, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  char title[64];
  std::snprintf(title, sizeof title, "Bild aus %s speichern ...", ActiveName());
  ImageHeader header;
  GetSlotHeader(&header, active, ps);
  // The path keeps the last name as the proposal.
  if (ShowSaveFileDialog(f.Path, f.Name, f.Directory, f.Extension, &f.Drive, ps->CurrentPath, kPictureSaveFilter,
                         title, frame, nullptr, FitsNameCheck(header.colourType == kColourRgb)) != 1)
    return;
  // Only a file written becomes the buffer's name: after a failure its
  // title still names where the picture really is.
  if (!SaveImageFile(f.Path, f.Extension, 1, GetSlotPixels(active, ps), &header)) return;
  // The slot's metadata is read back first so that only its path changes and every other field
  // survives.
  ImageMetadata metadata;
  GetSlotMetadata(&metadata, active, ps);
  std::snprintf(metadata.path, sizeof metadata.path, "%s", f.Path);
  SetSlotMetadata(&metadata, active, ps);
  RefreshBufferWindow(active);
}

void ConvertRaw(HWND) { ConvertRawPhotos(); }
void DeleteRaw(HWND) { DeleteRawFrames(); }

// Refreshes the active window only when the list was chosen and applied, that is on a nonzero
// return.
void ApplyHotPixels(HWND frame) {
  if (ChooseAndApplyHotPixelList(frame, &gProgramState)) RefreshBufferWindow(gProgramState.ActiveBuffer);
}

// WM_QUIT ends RunMessageLoop; the frame and the program state are then torn down in RunTyvorn.
void Quit(HWND frame) {
  if (AskQuit(frame)) PostQuitMessage(0);
}

// The check mark is set after the colours switch, from the same NightMode value, so item and state
// always agree.
void ToggleNightMode(HWND) {
  ProgramState* ps = &gProgramState;
  ps->NightMode = !ps->NightMode;
  if (ps->NightMode)
    SetNightColours(ps);
  else
    RestoreSystemColours(ps);
  CheckMenuItem(gMainMenu, IDM_NIGHT_MODE, MF_BYCOMMAND | (ps->NightMode ? MF_CHECKED : MF_UNCHECKED));
}

void Undo(HWND) {
  // The undo copy goes back into the active buffer, so that is what changed.
  RestoreUndo(&gProgramState);
  RefreshBufferWindow(gProgramState.ActiveBuffer);
}

void Cascade(HWND frame) { CascadeBufferWindows(frame); }
void Tile(HWND frame) { TileBufferWindows(frame); }
void CloseAll(HWND) { CloseAllBufferWindows(); }
void Nothing(HWND) {}

// Buffers are numbered 1 to 4; a slot without a live window is ignored. ActiveBuffer is taken back
// from the window, not from the argument, and the items tied to the active buffer are then
// updated.
void ChooseBuffer(int buffer) {
  const HWND window = WindowOfSlot(buffer);
  if (!IsWindow(window)) return;
  gProgramState.ActiveBuffer = SlotOfWindow(window);
  SetFocus(window);
  UpdateActiveBufferItems(gMainMenu);
}
void ChooseA(HWND) { ChooseBuffer(1); }
void ChooseB(HWND) { ChooseBuffer(2); }
void ChooseC(HWND) { ChooseBuffer(3); }
void ChooseD(HWND) { ChooseBuffer(4); }

// Sends the zoom button id as WM_COMMAND to the active buffer window, as a click on that button
// would, but only when the slot holds a picture and the window exists.
void Zoom(int buttonId) {
  const int active = gProgramState.ActiveBuffer;
  const HWND window = WindowOfSlot(active);
  if (IsSlotLoaded(active, &gProgramState) && IsWindow(window)) SendMessageA(window, WM_COMMAND, buttonId, 0);
}
void ZoomIn(HWND) { Zoom(IDC_BUFFER_ZOOM_IN); }
void ZoomOut(HWND) { Zoom(IDC_BUFFER_ZOOM_OUT); }

// FindCommand searches these rows linearly, so the first row with an id wins. A sizes of 2 or 3
// makes ChooseTemplate append a screen-height suffix to the base name.
constexpr MenuCommand kCommands[] = {
    // "&Datei"
    {IDM_LOAD, kAsksOverwrite, nullptr, 1, nullptr, LoadPicture, FollowUp::kNone},
    {IDM_SAVE, 0, nullptr, 1, nullptr, SavePicture, FollowUp::kNone},
    {IDM_CUT_OUT, kNeedsPicture, "bildausschneiden", 1, CutOutSaveDlgProc, nullptr, FollowUp::kNone},
    {IDM_GRAPHICS_FORMATS, 0, "grafiksetup", 1, GraphicsFormatsDlgProc, nullptr, FollowUp::kNone},
    {IDM_QUIT, 0, nullptr, 1, nullptr, Quit, FollowUp::kNone},
    // "Bi&ldaufnahme"
    {IDM_CAPTURE, kNeedsCaptureDevice, "dxaufnahme", 3, CaptureDlgProc, nullptr, FollowUp::kNone},
    {IDM_AVI_SPLIT, 0, "aviripper", 1, AviToPicturesDlgProc, nullptr, FollowUp::kNone},
    {IDM_DCRAW, 0, nullptr, 1, nullptr, ConvertRaw, FollowUp::kNone},
    {IDM_TIME_LAPSE, 0, "timelapse", 1, TimeLapseDlgProc, nullptr, FollowUp::kNone},
    {IDM_DELETE_RAW, 0, nullptr, 1, nullptr, DeleteRaw, FollowUp::kNone},
    {IDM_NIGHT_MODE, 0, nullptr, 1, nullptr, ToggleNightMode, FollowUp::kNone},
    {IDM_GPS, kModeless, "gpswerte", 1, GpsDlgProc, nullptr, FollowUp::kNone},
    // "Bild&überlagern "
    {IDM_STACK_WIZARD, kAsksOverwrite | kTargetIsActive | kSetupFlag0 | kClassicOff, "ueberlagermethode3", 1,
     StackWizardDlgProc, nullptr, FollowUp::kTargetOnOne},
    {IDM_STACK_CLASSIC, kAsksOverwrite | kTargetIsActive | kSetupFlag0 | kClassicOn, "ueberlagermethode2", 1,
     ClassicStackDlgProc, nullptr, FollowUp::kTargetOnOne},
    {IDM_RECENTER, kSetupFlag0 | kClassicOn, "rezentrieren", 1, RecenterDlgProc, nullptr, FollowUp::kNone},
    {IDM_RESTACK, kNeedsRecenterFile | kAsksOverwrite | kTargetIsActive | kClearsTarget | kSetupFlag0 | kClassicOn,
     "bildseriereadding", 1, RestackDlgProc, nullptr, FollowUp::kTargetOnOne},
    {IDM_BATCH, 0, "batchprocess", 1, BatchProcessDlgProc, nullptr, FollowUp::kNone},
    {IDM_BATCH_RESUME, kNeedsBatchFile, "batchweiter", 1, BatchResumeDlgProc, nullptr, FollowUp::kNone},
    // "&Bearbeiten"
    {IDM_HOT_PIXEL_APPLY, kNeedsPicture, nullptr, 1, nullptr, ApplyHotPixels, FollowUp::kNone},
    {IDM_HOT_PIXEL_LEARN, 0, "hotpixelmask", 2, HotPixelMaskDlgProc, nullptr, FollowUp::kNone},
    {IDM_DARK_FRAME, kNeedsPicture, "dunkelfeld", 2, DarkFrameDlgProc, nullptr, FollowUp::kTargetOnSuccess},
    {IDM_FLAT_FIELD, kNeedsPicture, "flatfield", 2, FlatFieldDlgProc, nullptr, FollowUp::kTargetOnSuccess},
    {IDM_RGB_ALIGN, kNeedsPicture | kSetupFlag0, "rgbkorrektur", 2, RgbAlignmentDlgProc, nullptr,
     FollowUp::kTargetOnSuccess},
    {IDM_RED_WEAKNESS, kNeedsPicture | kSetupFlag0, "rotschwachcorr", 2, RedWeaknessDlgProc, nullptr,
     FollowUp::kTargetOnSuccess},
    {IDM_FILTER, kNeedsPicture, "filtersetup3", 1, FilterSetupDlgProc, nullptr, FollowUp::kTargetOnSuccess},
    {IDM_CONTRAST, kNeedsPicture | kSetupFlag0, "kontrastierung2", 1, ContrastDlgProc, nullptr,
     FollowUp::kTargetOnSuccess},
    {IDM_SCALE_RECTIFY, kNeedsPicture, "vergroessern", 2, ScaleRectifyDlgProc, nullptr, FollowUp::kTargetOnSuccess},
    {IDM_FLIP_MIRROR, kNeedsPicture, "flipmirror", 2, FlipMirrorDlgProc, nullptr, FollowUp::kTargetOnSuccess},
    {IDM_SHIFT_DIFFERENCE, kNeedsPicture, "shiftdifferenz", 2, ShiftDifferenceDlgProc, nullptr,
     FollowUp::kTargetOnSuccess},
    {IDM_REMOVE_STARS, kNeedsPicture, "removestars", 2, RemoveStarsDlgProc, nullptr, FollowUp::kTargetOnSuccess},
    {IDM_COLOUR_SEPARATION, kNeedsPicture, "farbentrennen", 1, ColourSeparationDlgProc, nullptr,
     FollowUp::kSeparation},
    {IDM_TONE_COLOUR_TEMP, kNeedsPicture, "farbtemp", 2, ColourTemperatureDlgProc, nullptr,
     FollowUp::kTargetOnSuccess},
    {IDM_PALETTE, 0, "farbpalette", 1, PaletteDlgProc, nullptr, FollowUp::kAll},
    {IDM_UNDO, 0, nullptr, 1, nullptr, Undo, FollowUp::kNone},
    // "&Fenster"
    {IDM_CASCADE, 0, nullptr, 1, nullptr, Cascade, FollowUp::kNone},
    {IDM_TILE, 0, nullptr, 1, nullptr, Tile, FollowUp::kNone},
    {IDM_BUFFER_A, 0, nullptr, 1, nullptr, ChooseA, FollowUp::kNone},
    {IDM_BUFFER_B, 0, nullptr, 1, nullptr, ChooseB, FollowUp::kNone},
    {IDM_BUFFER_C, 0, nullptr, 1, nullptr, ChooseC, FollowUp::kNone},
    {IDM_BUFFER_D, 0, nullptr, 1, nullptr, ChooseD, FollowUp::kNone},
    {IDM_ZOOM_IN, 0, nullptr, 1, nullptr, ZoomIn, FollowUp::kNone},
    {IDM_ZOOM_OUT, 0, nullptr, 1, nullptr, ZoomOut, FollowUp::kNone},
    {IDM_BUFFER_COPY, 0, "puffercopy", 1, BufferCopyDlgProc, nullptr, FollowUp::kCopyBuffer},
    {IDM_BUFFER_DELETE, 0, "pufferdelete", 1, BufferDeleteDlgProc, nullptr, FollowUp::kDeleteBuffer},
    // "&Info"
    {IDM_ABOUT, 0, "logo", 1, LogoDlgProc, nullptr, FollowUp::kNone},
    // without a menu item
    {IDM_NOISE_FILTER, kNeedsPicture | kSetupFlag0, "rauschfilter", 1, NoiseFilterSetupDlgProc, nullptr,
     FollowUp::kTargetOnSuccess},
    {IDM_MANUAL_STACK, kAsksOverwrite | kTargetIsActive | kClearsTarget, "handanpass", 2, ManualStackDlgProc, nullptr,
     FollowUp::kTargetOnOne},
    {IDM_CLOSE_ALL, 0, nullptr, 1, nullptr, CloseAll, FollowUp::kNone},
    {IDM_NOTHING, 0, nullptr, 1, nullptr, Nothing, FollowUp::kNone},
};

// When set, every dialog row counts as available and OpenDialog calls it, with its context, in
// place of the real dialog boxes.
DialogOpener gOpener = nullptr;
void* gOpenerContext = nullptr;
// The modal dialog of the menu that is open now; null when none is.
const MenuCommand* gOpenDialog = nullptr;

// Null for an id missing from the table, which DispatchMenuCommand answers with 0 so the frame
// passes the message on.
const MenuCommand* FindCommand(UINT id) {
  for (const MenuCommand& c : kCommands)
    if (c.id == id) return &c;
  return nullptr;
}

// A dialog row is available when its procedure exists or an opener is set; a row without
// templateName needs an action.
bool Available(const MenuCommand& c) {
  if (c.templateName) return c.procedure || gOpener;
  return c.action != nullptr;
}

bool ActiveHoldsPicture() { return IsSlotLoaded(gProgramState.ActiveBuffer, &gProgramState) != 0; }

// Allocates the library's name array, counts the devices into it and frees it again; a failed
// allocation counts as no device at all.
int CountCaptureDevices() {
  wchar_t** names = nullptr;
  if (!TYVCAP_AllocWcharArray(&names, kDeviceRows, kDeviceNameLength)) return 0;
  const int count = TYVCAP_EnumCaptureDevices(names);
  TYVCAP_FreeWcharArray(names);
  return count;
}

// The checks and settings before the dialog; false ends the command.
bool Prepare(HWND frame, const MenuCommand& c) {
  ProgramState* ps = &gProgramState;
  // A missing work file greys the item as well as refusing the command, so the menu shows the
  // state until other code enables the item again.
  if ((c.needs & kNeedsRecenterFile) && !ProgramFileExists(kRecordFileName)) {
    EnableMenuItem(gMainMenu, c.id, MF_BYCOMMAND | MF_GRAYED);
    return false;
  }
  if ((c.needs & kNeedsBatchFile) && !ProgramFileExists(kBatchFileName)) {
    EnableMenuItem(gMainMenu, c.id, MF_BYCOMMAND | MF_GRAYED);
    return false;
  }
  if (c.needs & kNeedsCaptureDevice) {
    // gCaptureAvailable is written anew on each attempt, so each enumeration decides afresh
    // whether capture is offered.
    gCaptureAvailable = CountCaptureDevices() > 0;
    if (!gCaptureAvailable) {
      ShowMessageBox(frame, "Es sind keine Kameras oder Videoeingänge vorhanden.", kTitleNote,
                     MB_OK | MB_ICONINFORMATION);
      return false;
    }
  }
  if ((c.needs & kNeedsPicture) && !ActiveHoldsPicture()) {
    ShowMessageBoxF(frame, kTitleNote, MB_OK | MB_ICONEXCLAMATION, "Nanu Nanu ! Der %s ist leer.", ActiveName());
    return false;
  }
  // Only a loaded active buffer prompts. On yes its undo copy is kept before anything can
  // overwrite it; on no the command ends with nothing changed.
  if ((c.needs & kAsksOverwrite) && ActiveHoldsPicture()) {
    if (ShowMessageBox(frame, "Soll der Puffer überladen werden ?", kTitleQuestion, MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
      return false;
    SaveUndo(ps);
  }
  // The remaining settings run in the order of the Needs bits, so clearing uses the target just
  // set. For example, IDM_RESTACK makes the target the active buffer, then clears it, sets
  // OpenedFromSetup to 0 and Classicmode to 1.
  if (c.needs & kTargetIsActive) ps->TargetBuffer = ps->ActiveBuffer;
  if (c.needs & kClearsTarget) ClearSlot(ps->TargetBuffer, ps);
  if (c.needs & kSetupFlag0) ps->OpenedFromSetup = 0;
  if (c.needs & kClassicOff) ps->Classicmode = 0;
  if (c.needs & kClassicOn) ps->Classicmode = 1;
  return true;
}

// Slots run from 1 to kBufferCount inclusive, as in ChooseBuffer.
void RefreshAllBuffers() {
  for (int b = 1; b <= kBufferCount; ++b) RefreshBufferWindow(b);
}

// "Soll %s ... werden ?" for a loaded target; true to go on.
bool ConfirmTarget(HWND frame, const char* format) {
  // An empty target needs no question, so the command goes on without one.
  const int target = gProgramState.TargetBuffer;
  if (!IsSlotLoaded(target, &gProgramState)) return true;
  return ShowMessageBoxF(frame, kTitleQuestion, MB_YESNO | MB_ICONQUESTION, format, GetSlotName(target)) == IDYES;
}

// The undo copy is taken before copying. A failed copy is reported as lack of memory only when the
// source held a picture, so copying an empty source raises no error. The target is refreshed
// either way.
void CopyIntoTarget(HWND frame) {
  ProgramState* ps = &gProgramState;
  if (!ConfirmTarget(frame, "Soll %s überschrieben werden ?")) return;
  SaveUndo(ps);
  if (!CopySlot(ps->SourceBuffer, ps->TargetBuffer, ps) && IsSlotLoaded(ps->SourceBuffer, ps))
    ShowMessageBox(frame, "Nicht genug Speicher !", kTitleError, MB_OK | MB_ICONSTOP);
  RefreshBufferWindow(ps->TargetBuffer);
}

void DeleteTarget(HWND frame) {
  ProgramState* ps = &gProgramState;
  if (!ConfirmTarget(frame, "Soll %s gelöscht werden ?")) return;
  SaveUndo(ps);
  ClearSlot(ps->TargetBuffer, ps);
  RefreshBufferWindow(ps->TargetBuffer);
  // UpdateWindow makes the emptied window repaint at once instead of waiting for its next paint
  // message.
  if (const HWND window = WindowOfSlot(ps->TargetBuffer)) UpdateWindow(window);
}

// TargetBuffer is read after the dialog has ended, so a target chosen inside the dialog is the one
// refreshed. For example, a result of 0 refreshes nothing; a result of 2 refreshes the target for
// kTargetOnSuccess but not for kTargetOnOne.
void Finish(HWND frame, const MenuCommand& c, INT_PTR result) {
  const int target = gProgramState.TargetBuffer;
  switch (c.followUp) {
    case FollowUp::kNone:
      break;
    case FollowUp::kTargetOnSuccess:
      if (result > 0) RefreshBufferWindow(target);
      break;
    case FollowUp::kTargetOnOne:
      if (result == 1) RefreshBufferWindow(target);
      break;
    case FollowUp::kAll:
      RefreshAllBuffers();
      break;
    case FollowUp::kSeparation:
      if (result <= 0) break;
      // A nonzero SeparateMethod redraws only the target, and zero redraws every buffer.
      if (gProgramState.SeparateMethod)
        RefreshBufferWindow(target);
      else
        RefreshAllBuffers();
      break;
    case FollowUp::kCopyBuffer:
      if (result > 0) CopyIntoTarget(frame);
      break;
    case FollowUp::kDeleteBuffer:
      if (result > 0) DeleteTarget(frame);
      break;
  }
}

// Returns the dialog's result, or 1 when the modeless window was created or raised. It returns -1
// when no window could be made, which is also what DialogBoxParamA returns on failure.
INT_PTR OpenDialog(HWND frame, const MenuCommand& c, const char* name) {
  // The GPS dialog exists once: the command brings it to the front.
  if ((c.needs & kModeless) && IsWindow(gGpsDialog)) {
    ShowWindow(gGpsDialog, SW_SHOWNORMAL);
    SetActiveWindow(gGpsDialog);
    return 1;
  }
  // The opener also stands in for the modeless path, so gGpsDialog is not set while an opener is
  // in place.
  if (gOpener) return gOpener(gOpenerContext, frame, name, c.procedure);
  if (c.needs & kModeless) {
    gGpsDialog = CreateDialogParamA(gInstance, name, frame, c.procedure, 0);
    return gGpsDialog ? 1 : -1;
  }
  return DialogBoxParamA(gInstance, name, frame, c.procedure, 0);
}

}  // namespace

// A sizes of 3 or more picks the capture table, 2 the two-size table, and anything else the single
// name; the choice by height is made in ChooseDialogTemplate.
void ChooseTemplate(char* out, size_t capacity, const char* base, int sizes, int screenHeight) {
  const TemplateSizes& by = sizes >= 3 ? kCaptureSizesByLines : sizes == 2 ? kSizesByLines : kSingleSize;
  ChooseDialogTemplate(out, capacity, base, by, screenHeight);
}

int DispatchMenuCommand(HWND frame, UINT id) {
  const MenuCommand* c = FindCommand(id);
  if (!c) return 0;
  // One modal dialog of the menu at a time: its static state is the
  // program's, and a second one would leave the first unable to end. The
  // open one comes to the front instead.
  if (c->templateName && !(c->needs & kModeless) && gOpenDialog) {
    // When ModalOwner gives back the frame itself there is no other window to raise; the command
    // is swallowed either way.
    if (const HWND open = ModalOwner(frame); open != frame) SetForegroundWindow(open);
    return 1;
  }
  // A refused command still returns 1, because the id belongs to the frame and must not reach a
  // buffer window.
  if (!Available(*c) || !Prepare(frame, *c)) return 1;
  if (c->action) {
    c->action(frame);
    return 1;
  }
  char name[64];
  ChooseTemplate(name, sizeof name, c->templateName, c->sizes, gProgramState.ScreenHeight);
  // Set only for modal dialogs and cleared after the call. DialogBoxParamA returns only once the
  // dialog has closed, while a modeless window returns at once and must not block later commands.
  if (!(c->needs & kModeless)) gOpenDialog = c;
  const INT_PTR result = OpenDialog(frame, *c, name);
  gOpenDialog = nullptr;
  if (result == -1) {
    // No dialog ran, so nothing may be taken as done.
    ShowMessageBoxF(frame, kTitleError, MB_OK | MB_ICONSTOP, "Dialog %s ist nicht zu öffnen !", name);
    return 1;
  }
  Finish(frame, *c, result);
  return 1;
}

// Also 0 for an id that is not in the table.
int IsCommandAvailable(UINT id) {
  const MenuCommand* c = FindCommand(id);
  return c && Available(*c);
}

// An item is enabled only when this is asked for and its command exists. With enable 1, a dialog
// row with a null procedure and no opener still greys.
void EnableCommandItem(HMENU menu, UINT id, int enable) {
  EnableMenuItem(menu, id, MF_BYCOMMAND | (enable && IsCommandAvailable(id) ? MF_ENABLED : MF_GRAYED));
}

void EnableColourOnlyCommands(HMENU menu, int enable) {
  static constexpr UINT kColourOnly[] = {IDM_RGB_ALIGN, IDM_RED_WEAKNESS, IDM_COLOUR_SEPARATION,
                                         IDM_TONE_COLOUR_TEMP};
  for (UINT id : kColourOnly) EnableCommandItem(menu, id, enable);
}

// picture needs both a loaded slot and a header that could be read. The colour test short-circuits
// on picture, so header is looked at only after GetSlotHeader has filled it.
void UpdateActiveBufferItems(HMENU menu) {
  const ProgramState* ps = &gProgramState;
  const int active = ps->ActiveBuffer;
  ImageHeader header;
  const bool picture = IsSlotLoaded(active, ps) && GetSlotHeader(&header, active, ps);
  UpdateBufferMenuChecks(menu, active);
  for (UINT id : {UINT(IDM_ZOOM_IN), UINT(IDM_ZOOM_OUT)}) EnableCommandItem(menu, id, picture);
  EnableColourOnlyCommands(menu, picture && header.colourType == kColourRgb);
  // The bar is redrawn only when this menu is the one attached to the frame.
  if (gFrameWindow && GetMenu(gFrameWindow) == menu) DrawMenuBar(gFrameWindow);
}

// Only greys and never enables, so a later pass with EnableCommandItem is needed to bring an item
// back.
void GreyUnavailableCommands(HMENU menu) {
  for (const MenuCommand& c : kCommands)
    if (!Available(c)) EnableMenuItem(menu, c.id, MF_BYCOMMAND | MF_GRAYED);
}

// A null opener brings back the real dialogs, and availability then depends on the procedures
// again.
void SetDialogOpener(DialogOpener opener, void* context) {
  gOpener = opener;
  gOpenerContext = context;
}
