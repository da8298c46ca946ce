/*
 * Splits a video into numbered picture files as a source pass of the frame walk. Open opens the
 * video through the frame reader and copies its size and colour type into a fresh header. For each
 * k, Read puts the picture's name into ws->currentName and loads frame k into the workspace frame.
 * Work then saves that frame under the name Read left, so Read must come before Work for the same
 * k. Close and the destructor close the video only when this pass opened it.
 */
#include "avi_split.h"

#include <cstdio>
#include <cstring>

#include "avi_frames.h"
#include "picture_files.h"
#include "shell/message_box.h"

namespace {

// The decoder may write a few rows past the picture.
constexpr int32_t kSpareRows = 32;

// The colon also counts as a separator, so a target such as "C:" is treated as a directory.
bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

// The target, and for a directory the video's name without its extension
// after it.
void NameStart(char* out, size_t capacity, const char* target, const char* video) {
  const size_t n = std::strlen(target);
  // A target that is empty or does not end in a separator is used unchanged as the name's start.
  if (n == 0 || !IsSeparator(target[n - 1])) {
    std::snprintf(out, capacity, "%s", target);
    return;
  }
  const char* name = video;
  // The name starts after the last separator of the video path.
  for (const char* p = video; *p; ++p)
    if (IsSeparator(*p)) name = p + 1;
  // strrchr finds the last dot, so "a.b.avi" keeps "a.b", and a name without a dot is kept whole.
  // With target "D:\out\" and video "C:\v\clip.avi", the result is "D:\out\clip".
  const char* dot = std::strrchr(name, '.');
  const size_t length = dot ? size_t(dot - name) : std::strlen(name);
  std::snprintf(out, capacity, "%s%.*s", target, int(length), name);
}

}  // namespace

AviSplitPass::AviSplitPass(const char* video, const char* target, const char* extension)
    : video_(video), target_(target), extension_(extension) {}

AviSplitPass::~AviSplitPass() { Close(); }

bool AviSplitPass::Open(int32_t* count) {
  ImageHeader opened;
  // The frame reader's way in switches the capture stamps off.
  if (!OpenAviFile(video_, count, &opened, 1)) return false;
  // open_ makes Close, and with it the destructor, close the decoder only once, and only after a
  // successful open.
  open_ = true;
  // Only the size and colour type of the opened header are carried over; every other field starts
  // from InitImageHeader.
  InitImageHeader(&header_);
  header_.width = opened.width;
  header_.height = opened.height;
  header_.colourType = opened.colourType;
  return true;
}

void AviSplitPass::Close() {
  if (open_) CloseAviFile();
  open_ = false;
}

void AviSplitPass::StepText(int32_t k, char* text, size_t capacity) {
  char start[kPathSize];
  NameStart(start, sizeof start, target_, video_);
  // %04ld pads to at least four digits. With k=7 and ".bmp" the name ends "clip_pic0007.bmp",
  // while k=12345 gives "_pic12345".
  std::snprintf(text, capacity, "%s_pic%04ld%s", start, long(k), extension_);
}

ItemResult AviSplitPass::Read(int32_t k, WalkWorkspace* ws) {
  StepText(k, ws->currentName, sizeof ws->currentName);
  if (!ws->frame.Reserve(&header_, kSpareRows)) {
    ShowMessageBox(PictureOwnerWindow(), "Zuwenig Speicher !", kTitleError, MB_OK | MB_ICONSTOP);
    return ItemResult::kFailed;
  }
  if (ReadAviFrame(ws->frame.samples(), &header_, k)) return ItemResult::kDone;
  ShowMessageBoxF(PictureOwnerWindow(), kTitleError, MB_OK | MB_ICONSTOP, "Einzelbild %ld aus %s\nnicht ladbar !",
                  long(k), video_);
  return ItemResult::kFailed;
}

// k is unused; Work saves under ws->currentName, which Read filled for the same frame.
ItemResult AviSplitPass::Work(int32_t, WalkWorkspace* ws) {
  // The save dispatcher names a failure itself.
  return SaveImageFile(ws->currentName, extension_, 1, ws->frame.samples(), &header_) ? ItemResult::kDone
                                                                                        : ItemResult::kFailed;
}
