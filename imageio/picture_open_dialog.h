// The picture-open chooser: the platform's open dialog with a preview of the
// selected picture or of one frame of a video, which it loads through the
// load dispatcher and the AVI frames. The other choosers and the buffers
// the callers hand over are shell/choosers/file_choosers.h.
#pragma once

#include <windows.h>

#include <functional>

#include "imagelib/image.h"
#include "imageio/picture_formats.h"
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

// What to choose and how to load it.
struct PictureRequest {
  PictureRequest(const char* chooserTitle, const char* loadFailText) : title(chooserTitle), failText(loadFailText) {}
  const char* title;
  const char* failText;                     // %s: the path
  const char* proposal = "";                // the chooser's proposal
  const char* filter = kPictureOpenFilter;
  int showLoadErrors = 1;                   // the load dispatcher's own messages
  FileChoice* choice = &gFileChoice;        // where the choice goes
  std::function<void()> chosen;             // after a choice, before the load
};

// Choose a picture, then load it: the chooser under the request's title and
// filter with CurrentPath as start; after a choice the request's chosen
// step, then LoadImageFile of the choice and, when that fails or gives no
// picture, failText under "Fehlermeldung" with the stop icon.
PictureChoice ChooseAndLoadPicture(HWND owner, const PictureRequest& request, ProgramState* ps,
                                   ChosenPicture* picture);

// The chooser's hook; on CDN_INITDONE the layout and check boxes, on
// CDN_SELCHANGE (and after the hook's commands and scrolling) the preview of
// the selected picture or video frame. 1.
UINT_PTR CALLBACK PictureOpenHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
UINT_PTR DrawPicturePreview(HWND dialog, UINT code);
