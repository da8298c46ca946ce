/*
 * Windows entry point that passes only the instance handle to RunTyvorn and returns its exit code.
 */
#include <windows.h>

#include "app/program_main.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return RunTyvorn(instance); }
