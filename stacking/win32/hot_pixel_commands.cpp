/*
 * Reads hot-pixel list files, either chosen by the user or named by the caller. A list is then
 * used to repair a buffer's picture at once, or it is stored in the program state for later runs.
 * Every failure shows an error box and returns 0, and success returns 1.
 */
#include "stacking/win32/hot_pixel_commands.h"

#include "imagelib/hot_pixels.h"
#include "shell/buffers/buffer_slots.h"
#include "shell/choosers/file_choosers.h"
#include "shell/message_box.h"
#include "stacking/frame/hot_pixel_file.h"
#include "stacking/win32/win_stack_host.h"

namespace {

void Error(HWND owner, const char* text) { ShowMessageBox(owner, text, kTitleError, MB_OK | MB_ICONSTOP); }

// The open chooser for a list, with an empty proposal.
bool ChooseList(HWND owner, ProgramState* ps) {
  // The chooser writes into the shared gFileChoice, so callers read the chosen name from
  // gFileChoice.Path right after this returns.
  FileChoice& f = gFileChoice;
  f.Path[0] = '\0';
  return ShowOpenFileDialog(f.Path, f.Name, f.Directory, f.Extension, &f.Drive, ps->CurrentPath, kHotPixelFilter,
                            "Hotpixelliste auswählen ...", owner) == 1;
}

}  // namespace

int ApplyHotPixelList(int slot, ProgramState* ps, const char* fileName) {
  ImageHeader h;
  int16_t* samples = GetSlotPixels(slot, ps);
  // Returns 0 without any message when the slot has no pixels, no loaded picture or no header.
  if (!samples || !IsSlotLoaded(slot, ps) || !GetSlotHeader(&h, slot, ps)) return 0;
  const HWND owner = ProgramFrame();
  HotPixelFileList list;
  HpxError error = HpxError::kNone;
  if (!ReadHotPixelFile(fileName, &list, &error)) {
    Error(owner, HotPixelFileMessage(error));
    return 0;
  }
  // A list fits one picture size only: a 1000 x 800 list is refused for a 1000 x 801 picture, and
  // its entries are freed before the box appears.
  if (list.width != h.width || list.height != h.height) {
    FreeMem(&list.entries);
    Error(owner, "Hotpixelliste paßt nicht zum Bild !");
    return 0;
  }
  // Source and target are the same samples, so the slot's picture is repaired in place.
  RepairHotPixels(&h, samples, samples, reinterpret_cast<const HotPixelEntry*>(list.entries), list.count);
  FreeMem(&list.entries);
  return 1;
}

int LoadHotPixelListFile(HWND owner, ProgramState* ps, const char* fileName) {
  HotPixelFileList list;
  HpxError error = HpxError::kNone;
  if (!ReadHotPixelFile(fileName, &list, &error)) {
    Error(owner, HotPixelFileMessage(error));
    return 0;
  }
  HotPixelListBlock& block = ps->HotPixelList;
  // The block takes over the new entries after giving back the previous ones. Unlike
  // ApplyHotPixelList, no size check is made here.
  ReleaseStateBuffer(ps, &block.Entries);
  block.Entries = list.entries;
  block.Count = list.count;
  block.Width = list.width;
  block.Height = list.height;
  return 1;
}

int ChooseAndApplyHotPixelList(HWND owner, ProgramState* ps) {
  if (!ChooseList(owner, ps)) return 0;
  return ApplyHotPixelList(ps->ActiveBuffer, ps, gFileChoice.Path);
}

int SelectHotPixelList(HWND owner, ProgramState* ps) {
  if (!ChooseList(owner, ps)) return 0;
  return LoadHotPixelListFile(owner, ps, gFileChoice.Path);
}
