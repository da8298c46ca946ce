/*
 * Implements the Windows stacking host by forwarding to the frame walk's host. It also converts
 * settings between ProgramState and StackSettings through the STACK_SETTINGS list. StackSettingsOf
 * copies every listed setting plus the hot-pixel list, and StoreRunSettings copies back only the
 * job settings marked kGivenBack.
 */
#include "stacking/win32/win_stack_host.h"

#include "imageio/picture_files.h"
#include "shell/menu_ids.h"
#include "stacking/stack_setting_table.h"

WinStackHost::WinStackHost(ProgramState* ps, HWND progress) : walk_(ps, progress) {}

int WinStackHost::SavePicture(const char* name, const char* extension, int showErrors, const int16_t* samples,
                              const ImageHeader* h) {
  return SaveImageFile(name, extension, showErrors, samples, h);
}

void WinStackHost::ReleaseBuffer(int16_t** samples) { ReleaseStateBuffer(walk_.state(), samples); }

void WinStackHost::SetRestackAvailable(bool available) {
  // Does nothing when the frame has no menu.
  if (const HMENU menu = GetMenu(ProgramFrame()))
    EnableMenuItem(menu, IDM_RESTACK, MF_BYCOMMAND | (available ? MF_ENABLED : MF_GRAYED));
}

#define COPY(field) CopySetting(&s.field, ps->field);
#define COPY_JOB(field, job, back) COPY(field)

StackSettings StackSettingsOf(const ProgramState* ps) {
  StackSettings s;
  // Plain and job settings are copied alike; skipped entries expand to nothing.
  STACK_SETTINGS(COPY, COPY_JOB, STACK_SETTING_SKIPPED)
  const HotPixelListBlock& hot = ps->HotPixelList;
  s.hotPixels.on = hot.RemoveHotPixel != 0;
  s.hotPixels.width = hot.Width;
  s.hotPixels.height = hot.Height;
  if (hot.Entries && hot.Count > 0) {
    const auto* e = static_cast<const uint16_t*>(hot.Entries);
    // Each entry has four 16-bit values, so a Count of 3 copies 12 values into the settings' own
    // vector.
    s.hotPixels.entries.assign(e, e + size_t(hot.Count) * 4);
  }
  return s;
}

#undef COPY
#undef COPY_JOB

#define GIVE_BACK(field, job, back) \
  if (back == kGivenBack) CopySetting(&ps->field, s.field);

void StoreRunSettings(const StackSettings& s, ProgramState* ps) {
  STACK_SETTINGS(STACK_SETTING_SKIPPED, GIVE_BACK, STACK_SETTING_SKIPPED)
}

#undef GIVE_BACK
