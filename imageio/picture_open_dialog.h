// The picture-open chooser: the platform's open dialog with a preview of the
// selected picture or of one frame of a video, which it loads through the
// load dispatcher and the AVI frames. The other choosers and the buffers
// the callers hand over are shell/choosers/file_choosers.h.
#pragma once

#include <windows.h>

#include "imagelib/image.h"
#include "shell/choosers/file_choosers.h"
#include "shell/program_state.h"

// Opens a picture or one frame of a video, with a preview of the selection
// (template by the screen width). When no extension is typed, that of the
// chosen filter pattern is appended (Extension "PNG", without the dot). The
// frame chosen in the preview stays in AviFrameIndex.
int ShowPictureOpenDialog(char* path, char* name, char* directory, char* extension, char* drive,
                          const char* initialDirectory, const char* filter, const char* title, HWND owner);

// A picture chosen in the chooser and loaded; the caller owns the samples.
struct ChosenPicture {
  int16_t* samples = nullptr;
  ImageHeader header;
  ImageMetadata metadata;
};

enum class PictureChoice {
  kNone,     // the chooser was left without a choice
  kFailed,   // the chosen file did not load (the messages have been shown)
  kLoaded,
};

// Choose a picture, then load it: FileChoice's path emptied, the chooser
// under title (CurrentPath as start, the open filter); after a choice the
// caller's chosen step (when given), then LoadImageFile of the choice with
// its messages and, when that fails, failText (%s: the path) under
// "Fehlermeldung" with the stop icon.
PictureChoice ChooseAndLoadPicture(HWND owner, const char* title, const char* failText, ProgramState* ps,
                                   ChosenPicture* picture, void (*chosen)(ProgramState* ps) = nullptr);

// The chooser's hook; on CDN_INITDONE the layout and check boxes, on
// CDN_SELCHANGE (and after the hook's commands and scrolling) the preview of
// the selected picture or video frame. 1.
UINT_PTR CALLBACK PictureOpenHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
UINT_PTR DrawPicturePreview(HWND dialog, UINT code);
