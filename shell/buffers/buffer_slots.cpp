/*
 * Keeps the eight picture slots of a ProgramState and the four buffer windows that show slots
 * 1..4. Every accessor maps a 1-based number to index number - 1 and ignores numbers out of range.
 * A slot's samples leave it only through ClearSlot, which passes the field to ReleaseStateBuffer
 * rather than freeing it itself; InstallImage and CopySlot both go through ClearSlot before
 * storing a new buffer. Undo is a CopySlot between buffer n and slot n + kBufferCount.
 */
#include "buffer_slots.h"

#include <cstring>

#include "shell/menu_ids.h"
#include "shell/message_box.h"

namespace {

// Indexed by buffer - 1; at namespace scope the entries start null until RegisterBufferWindow
// fills them.
HWND gBufferWindows[kBufferCount];

bool ValidSlot(int slot) { return slot >= 1 && slot <= kSlotCount; }
bool ValidBuffer(int buffer) { return buffer >= 1 && buffer <= kBufferCount; }

// The header a cleared slot gets: InitImageHeader's defaults with colourType forced to 0.
ImageHeader MakeEmptySlotHeader() {
  ImageHeader h;
  InitImageHeader(&h);
  h.colourType = 0;
  return h;
}

const ImageHeader kEmptySlotHeader = MakeEmptySlotHeader();

}  // namespace

const char* GetSlotName(int number) {
  // Index 0 means no buffer, so the table has kBufferCount + 1 entries and number 4 is the last
  // valid one.
  static const char* const kNames[] = {"kein Puffer", "Puffer A", "Puffer B", "Puffer C", "Puffer D"};
  return number >= 0 && number <= kBufferCount ? kNames[number] : nullptr;
}

void RegisterBufferWindow(int buffer, HWND window) {
  if (ValidBuffer(buffer)) gBufferWindows[buffer - 1] = window;
}

int SlotOfWindow(HWND window) {
  // A null window returns 0 at once, so it cannot match an entry that was never registered.
  if (!window) return 0;
  for (int b = 1; b <= kBufferCount; ++b)
    if (gBufferWindows[b - 1] == window) return b;
  return 0;
}

HWND WindowOfSlot(int buffer) { return ValidBuffer(buffer) ? gBufferWindows[buffer - 1] : nullptr; }

int16_t* GetSlotPixels(int slot, const ProgramState* ps) {
  return ValidSlot(slot) ? ps->SlotPixels[slot - 1] : nullptr;
}

void SetSlotPixels(int16_t* pixels, int slot, ProgramState* ps) {
  if (ValidSlot(slot)) ps->SlotPixels[slot - 1] = pixels;
}

int IsSlotLoaded(int slot, const ProgramState* ps) { return ValidSlot(slot) ? ps->SlotLoaded[slot - 1] : 0; }

void SetSlotLoaded(int flag, int slot, ProgramState* ps) {
  if (ValidSlot(slot)) ps->SlotLoaded[slot - 1] = flag;
}

int GetSlotHeader(ImageHeader* out, int slot, const ProgramState* ps) {
  if (!ValidSlot(slot) || !out) return 0;
  *out = ps->Slots[slot - 1].Header;
  return 1;
}

void SetSlotHeader(const ImageHeader* header, int slot, ProgramState* ps) {
  if (ValidSlot(slot) && header) ps->Slots[slot - 1].Header = *header;
}

int GetSlotMetadata(ImageMetadata* out, int slot, const ProgramState* ps) {
  if (!ValidSlot(slot) || !out) return 0;
  *out = ps->Slots[slot - 1].Metadata;
  return 1;
}

void SetSlotMetadata(const ImageMetadata* metadata, int slot, ProgramState* ps) {
  if (ValidSlot(slot) && metadata) ps->Slots[slot - 1].Metadata = *metadata;
}

uint32_t SampleBytes(const ImageHeader* header) {
  if (header->width < 0 || header->height < 0) return 0;
  // The product is taken in 64 bits: 100 x 50 with three samples per pixel gives 100 * 50 * 2 * 3
  // = 30000 bytes, and anything above UINT32_MAX returns 0, as a negative side does.
  const uint64_t bytes = uint64_t(header->width) * uint64_t(header->height) * 2u * SamplesPerPixel(header);
  return bytes <= UINT32_MAX ? uint32_t(bytes) : 0;
}

int AllocPixels(int16_t** out, const ImageHeader* header) {
  if (!out) return 0;
  *out = nullptr;
  if (!header) return 0;
  const uint32_t bytes = SampleBytes(header);
  // A zero size from a broken header is refused; a real empty picture has none.
  if (bytes == 0 && header->width != 0 && header->height != 0) return 0;
  *out = static_cast<int16_t*>(AllocMem(bytes));
  return *out ? 1 : 0;
}

int InstallImage(int slot, ProgramState* ps, int16_t* samples, const ImageHeader* header,
                 const ImageMetadata* metadata) {
  if (!ValidSlot(slot) || !samples || !header || !metadata) return 0;
  // Copies first: the caller may hand in the slot's own header or metadata.
  const ImageHeader newHeader = *header;
  const ImageMetadata newMetadata = *metadata;
  // Re-installing the slot's own buffer must not free it.
  if (ps->SlotPixels[slot - 1] == samples) ps->SlotPixels[slot - 1] = nullptr;
  // ClearSlot resets the slot's header and metadata, which the local copies above survive even
  // when the caller's pointers point into this slot.
  ClearSlot(slot, ps);
  ps->SlotPixels[slot - 1] = samples;
  ps->Slots[slot - 1].Header = newHeader;
  ps->Slots[slot - 1].Metadata = newMetadata;
  ps->SlotLoaded[slot - 1] = 1;
  return 1;
}

int CopySlot(int from, int to, ProgramState* ps) {
  if (!ValidSlot(from) || !ValidSlot(to) || !IsSlotLoaded(from, ps)) return 0;
  // Returns before anything is allocated or cleared, because clearing `to` here would release the
  // source itself.
  if (from == to) return 1;
  const SlotImage source = ps->Slots[from - 1];
  const int16_t* pixels = ps->SlotPixels[from - 1];
  if (!pixels) return 0;
  const uint32_t bytes = SampleBytes(&source.Header);
  // The same zero-size rule as AllocPixels: 0 bytes is accepted only for a picture with no width
  // or height.
  if (bytes == 0 && source.Header.width != 0 && source.Header.height != 0) return 0;
  auto* copy = static_cast<int16_t*>(AllocMem(bytes));
  // The copy is allocated before `to` is cleared, so a failure leaves `to` as it was.
  if (!copy) return 0;
  if (IsSlotLoaded(to, ps)) ClearSlot(to, ps);
  std::memcpy(copy, pixels, bytes);
  ps->SlotPixels[to - 1] = copy;
  // The whole SlotImage is copied, so the metadata moves into an undo slot together with the
  // header.
  ps->Slots[to - 1] = source;
  ps->SlotLoaded[to - 1] = 1;
  return 1;
}

int SaveUndo(ProgramState* ps) { return SaveUndoOf(ps->ActiveBuffer, ps); }

int SaveUndoOf(int n, ProgramState* ps) {
  if (!ValidBuffer(n) || !IsSlotLoaded(n, ps)) return 0;
  // Example: buffer B (n = 2) is copied into slot 6.
  return CopySlot(n, n + kBufferCount, ps);
}

int RestoreUndo(ProgramState* ps) {
  const int n = ps->ActiveBuffer;
  // Only the undo slot must be loaded, not buffer n, which is why an emptied buffer can still be
  // restored.
  if (!ValidBuffer(n) || !IsSlotLoaded(n + kBufferCount, ps)) return 0;
  return CopySlot(n + kBufferCount, n, ps);
}

void ClearSlot(int slot, ProgramState* ps) {
  if (!ValidSlot(slot)) return;
  ps->SlotLoaded[slot - 1] = 0;
  ps->Slots[slot - 1].Header = kEmptySlotHeader;
  // slot <= kBufferCount selects the working buffers A..D.
  if (slot <= kBufferCount) InitImageMetadata(&ps->Slots[slot - 1].Metadata);
  // Runs after the flag and header are reset; ReleaseStateBuffer receives the field's address, not
  // just its value.
  ReleaseStateBuffer(ps, &ps->SlotPixels[slot - 1]);
}

void FreeProgramState(ProgramState* ps) {
  // The backup is ended before any of the frees below.
  DropProgramStateBackup(ps);
  FreeMem(&ps->HotPixelList.Entries);
  FreeMem(&ps->PatternSamples);
  FreeMem(&ps->DarkFrameSamples);
  FreeMem(&ps->FlatFieldSamples);
  for (void*& p : ps->WorkBuffers) FreeMem(&p);
  for (uint16_t*& p : ps->ContrastLuts) FreeMem(&p);
  for (uint32_t*& p : ps->ContrastHistograms) FreeMem(&p);
  for (uint16_t*& p : ps->KeptContrastLuts) FreeMem(&p);
  for (int s = 1; s <= kSlotCount; ++s) ClearSlot(s, ps);
}

void UpdateBufferMenuChecks(HMENU menu, int buffer) {
  // Starts at 0, so the first call with any of buffers 1..4 redraws the items; passing 0 unticks
  // every item and greys both zoom items.
  static int lastBuffer = 0;
  static const UINT kItems[] = {IDM_BUFFER_A, IDM_BUFFER_B, IDM_BUFFER_C, IDM_BUFFER_D};
  if (buffer == lastBuffer) return;
  for (UINT item : kItems) CheckMenuItem(menu, item, MF_BYCOMMAND | MF_UNCHECKED);
  if (ValidBuffer(buffer)) CheckMenuItem(menu, kItems[buffer - 1], MF_BYCOMMAND | MF_CHECKED);
  const bool picture = ValidBuffer(buffer) && IsSlotLoaded(buffer, &gProgramState);
  const UINT zoom = MF_BYCOMMAND | (picture ? MF_ENABLED : MF_GRAYED);
  EnableMenuItem(menu, IDM_ZOOM_IN, zoom);
  EnableMenuItem(menu, IDM_ZOOM_OUT, zoom);
  lastBuffer = buffer;
}

int CheckHeadersMatch(const ImageHeader* a, const ImageHeader* b, int mode, const char* message, HWND owner) {
  bool match = false;
  // A null header or a mode outside 0..2 counts as a mismatch, so the message is shown.
  if (a && b && mode >= 0 && mode <= 2) {
    match = a->width == b->width && a->height == b->height;
    // The modes nest: 2 compares the size only, 1 adds the colour type, 0 adds the source bits as
    // well.
    if (mode <= 1) match = match && a->colourType == b->colourType;
    if (mode == 0) match = match && a->sourceBits == b->sourceBits;
  }
  if (match) return 1;
  ShowMessageBox(owner, message, kTitleError, MB_OK | MB_ICONSTOP);
  return 0;
}
