// Every message box of the program goes through ShowMessageBox, so that tests
// can watch the boxes and answer them, and so that every box belongs to the
// window the user works in.
#pragma once

#include <windows.h>

#include <cstdio>   // the printf flavour of the format check
#include <string>

constexpr const char* kTitleError = "Fehlermeldung";
constexpr const char* kTitleNote = "Programmhinweis";
constexpr const char* kTitleQuestion = "Programmfrage";

// Shows a box like MessageBoxA and returns the button pressed (IDOK, IDYES ...).
// Safe from any thread; a null text or title shows as empty. The owner given
// is a proposal: the box belongs to ModalOwner of it.
int ShowMessageBox(HWND owner, const char* text, const char* title, UINT type);
// The same with the text made by a printf format.
int ShowMessageBoxF(HWND owner, const char* title, UINT type, const char* format, ...)
    __attribute__((format(__MINGW_PRINTF_FORMAT, 4, 5)));

// The platform's box breaks lines only at spaces and grows as wide as the
// longest word: a long path would run off a small screen. Shown boxes break
// every run of more than kLongestRun characters without a space, after its
// last backslash within the run where there is one.
constexpr size_t kLongestRun = 64;
std::string BreakLongRuns(const char* text, size_t longest);

// The window a box (or a chooser) shown now belongs to. While the frame is
// disabled a dialog works over it: the box belongs to the deepest enabled,
// visible window that the frame owns (at any depth, the topmost of equals),
// so that after the box that window is in front and the frame still disabled
// (the platform enables a box's owner when the box ends); while none is
// shown yet (a dialog still opening), to the proposal when that is an enabled
// window. Otherwise to the proposal, or the frame for none. A box on another
// thread than the frame's keeps the proposal, but never gets the disabled
// frame. Without a frame the proposal stays.
HWND ModalOwner(HWND proposal);

// Replaces the real boxes: the handler receives each box, with the owner it
// belongs to, and returns its answer. A null handler brings the real boxes
// back.
using MessageBoxHandler = int (*)(void* context, HWND owner, const char* text, const char* title, UINT type);
void SetMessageBoxHandler(MessageBoxHandler handler, void* context);
