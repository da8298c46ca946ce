// What the file choosers make of a confirmed name, platform-free: the
// directory, name, extension and drive of the path the dialog returns, the
// save proposal without its extension, the extension of the filter the user
// picked, the directory of a multi-selection and the geometry of the
// picture-open preview.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/display/preview_geometry.h"   // PlotRect

// Sizes every caller of the choosers provides: Path, Name and Directory hold
// kChoiceTextSize characters with the NUL, Extension kChoiceExtensionSize.
constexpr size_t kChoiceTextSize = 1024;
constexpr size_t kChoiceExtensionSize = 8;
// What the platform is told the path buffer holds.
constexpr unsigned kChooserPathLimit = 255;

// The full path the platform's dialog builds of one typed name in the
// folder it shows, before it resolves "." and "..": a name with a drive
// stands alone, one from the root ("\\x") takes the folder's drive, any
// other goes behind the folder and a backslash.
std::string TypedPath(const std::string& folder, const std::string& name);
// The longest such path of the typed text: a list of quoted names counts
// its longest.
size_t TypedPathLength(const char* folder, const char* typed);

// Copies at most length characters of text (stopping at its NUL) into out,
// cut to capacity - 1 characters; out is always terminated.
void CopyCut(char* out, size_t capacity, const char* text, size_t length);

// The directory part of a returned path: everything before the name offset,
// so with its trailing backslash.
void ChosenDirectory(char* out, size_t capacity, const char* path, unsigned nameOffset);
// The name with its extension, from the name offset, as typed.
void ChosenName(char* out, size_t capacity, const char* path, unsigned nameOffset);
// The typed extension without its dot, as typed; empty when none was typed
// (offset 0, or the offset of the path's end as some platforms give it).
// An extension longer than the buffer is cut: no format has one.
void ChosenExtension(char* out, size_t capacity, const char* path, unsigned extensionOffset);
// First character of the path in upper case (the drive letter).
char ChosenDrive(const char* path);
// Folds A..Z to a..z in place.
void FoldToLower(char* text);

// Before the save chooser opens: a proposal whose fourth-last character is
// "." loses that three-letter extension ("bild.fts" -> "bild"; "bild.jpeg"
// stays). 1 when it was cut.
int CutSaveProposal(char* path);

// The pattern of the index-th (from 1) description/pattern pair of a filter
// list; null when the list has no such pair.
const char* FilterPattern(const char* filter, unsigned index);
// The extension a pattern stands for: from its last "." on ("*.BMP" ->
// ".BMP", "*.FTS;*.FIT" -> ".FIT"), without the dot when !withDot. Empty
// for a pattern without "." or with a wildcard after it ("*.*").
void PatternExtension(char* out, size_t capacity, const char* pattern, bool withDot);

// Whether the platform finds an extension in a typed name: text after the
// last "." of its last part, no space or backslash after that dot. A name
// without one is saved with the extension the save chooser appends.
bool TypedExtensionGiven(const char* typed);
// What the save chooser appends to a name typed without extension: the
// caller's default extension when it starts with ".", else that of the
// filter pair chosen (index from 1), with its dot; empty for "*.*".
void SaveExtension(char* out, size_t capacity, const char* defaultExtension, const char* filter, unsigned index);

// The directory of a multi-selection: the buffer's first string cut at the
// name offset (one file: its directory with the backslash; several: the
// directory as returned).
void ChosenListDirectory(char* out, size_t capacity, const char* list, unsigned nameOffset);

// The frame the picture-open preview shows of a video with frameCount
// frames: index kept within 0..frameCount - 1 (0 without frames).
int32_t ClampFrameIndex(int32_t index, int32_t frameCount);

// A picture of w x h in a preview area of areaW x areaH: drawn unscaled when
// `original` and it fits inside the area less 2 pixels, otherwise reduced by
// every reduction-th sample and stretched to fit. Black bands are painted
// first (Rectangle coordinates with the null pen), then the picture at
// (x, y) in width x height.
struct PicturePreviewFit {
  bool draw;               // false for an empty area or an empty picture
  bool unscaled;
  int32_t reduction;       // n >= 1 (1 when unscaled)
  int32_t x, y, width, height;
  int bandCount;
  PlotRect bands[4];
};
PicturePreviewFit FitPicturePreview(int32_t areaW, int32_t areaH, int32_t w, int32_t h, bool original);
