// Splitting a video into numbered pictures "<target>_pic%04ld<extension>",
// one frame at a time, as a pass of the frame walk (shell/walk/frame_walk.h).
// A target that is a directory (ending in "\") gets the video's name in
// front: "<directory><video name>_pic0000.bmp".
#pragma once

#include <cstdint>

#include "imagelib/image.h"
#include "shell/walk/frame_walk.h"

class AviSplitPass : public SourcePass {
 public:
  // The names stay the caller's for the pass's life; target: a directory
  // ends in "\"; extension: one of kRecenterFormats (recenter_formats.h).
  AviSplitPass(const char* video, const char* target, const char* extension);
  ~AviSplitPass() override;

  // Opening shows why a video cannot be read; a frame that cannot be read or
  // saved stops the walk with one message. The step text is the picture's name.
  bool Open(int32_t* count) override;
  void Close() override;
  void StepText(int32_t k, char* text, size_t capacity) override;
  ItemResult Read(int32_t k, WalkWorkspace* ws) override;
  ItemResult Work(int32_t k, WalkWorkspace* ws) override;

 private:
  const char* video_;
  const char* target_;
  const char* extension_;
  ImageHeader header_{};
  bool open_ = false;
};
