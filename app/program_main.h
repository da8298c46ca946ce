// The main program's life: a single instance, the start-up, the one message
// loop of the main thread and the exit.
#pragma once

#include <windows.h>

constexpr char kMutexName[] = "TyvornMutex";

// WinMain's work: 0 when start-up stops early (another instance runs, the
// program directory cannot hold the program's files, the trigonometric
// tables can be neither read nor written, a window class or the frame
// cannot be made), else the exit code of the quit message.
int RunTyvorn(HINSTANCE instance);

// The start-up steps that make the windows, also used by the tests.
// The program directory: the current drive and directory; 0 when it does not fit.
int BuildProgramDirectory(char* out, size_t capacity);
// 1 when every file of the program has a usable name in directory; else 0,
// after a box that says why (too long, or the Windows folder Wine starts in
// when the start folder is too long).
int CheckProgramDirectory(const char* directory);
// "HauptFenster" and "WorkbildFenster"; 0 when either fails.
int RegisterWindowClasses(HINSTANCE instance);
// The frame window, not yet shown; its creation makes the buffer windows.
HWND CreateFrameWindow(HINSTANCE instance);
// The main loop, until WM_QUIT; its exit code.
int RunMessageLoop();

// The exit steps: buffers freed, every setting saved, tables freed, GDI
// objects and the menu given back, system colours restored, the mutex
// released. Runs once; later calls do nothing.
void FinishProgram();
