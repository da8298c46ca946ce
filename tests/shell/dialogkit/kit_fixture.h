// The program-wide state as the kit's dialogs see it: gProgramState with a
// program directory of its own, four empty buffers, A active.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "shell/buffers/buffer_slots.h"
#include "shell/program_state.h"

// Fixture for the dialog-kit tests that all share the single gProgramState and one scratch program
// directory per process.
class KitTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // gtest calls SetUpTestSuite once per derived suite; the static flag makes the reset and the
    // directory creation run only once per process, so later suites keep the same state and
    // directory.
    static bool initialised = false;
    if (initialised) return;
    initialised = true;
    std::memset(&gProgramState, 0, sizeof gProgramState);
    InitProgramState(&gProgramState);
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // The directory name is built from the temp path, the process id and the tick count, so
    // parallel runs get separate directories.
    std::snprintf(gProgramState.ProgramDirectory, sizeof gProgramState.ProgramDirectory, "%styvkit-%lu-%lu", temp,
                  GetCurrentProcessId(), GetTickCount());
    CreateDirectoryA(gProgramState.ProgramDirectory, nullptr);
  }

  // Runs before each test: it drops any backup, empties slots 1 to kSlotCount, makes slot 1
  // active, source and target, and clears the setup and abort flags.
  void SetUp() override {
    ProgramState* ps = &gProgramState;
    DropProgramStateBackup(ps);
    for (int s = 1; s <= kSlotCount; ++s) ClearSlot(s, ps);
    ps->ActiveBuffer = ps->SourceBuffer = ps->TargetBuffer = 1;
    ps->OpenedFromSetup = 0;
    ps->AbortRequested = 0;
    RECT screen;
    GetWindowRect(GetDesktopWindow(), &screen);
    // Right and bottom of the desktop rectangle are taken as width and height, which holds while
    // that rectangle starts at 0,0.
    ps->ScreenWidth = screen.right;
    ps->ScreenHeight = screen.bottom;
    ps->ScreenBitsPerPixel = 32;
  }

  // A picture of w x h in the buffer, samples (i * 97 + first) & 32767.
  static int16_t* Load(int buffer, const char* path, int w = 64, int h = 48, int colourType = 1, int first = 0) {
    ImageHeader header;
    InitImageHeader(&header);
    header.width = w;
    header.height = h;
    header.colourType = colourType;
    ImageMetadata metadata;
    InitImageMetadata(&metadata);
    std::snprintf(metadata.path, sizeof metadata.path, "%s", path);
    int16_t* samples = nullptr;
    // Returns null when AllocPixels fails; otherwise returns the sample array that was handed to
    // InstallImage.
    if (!AllocPixels(&samples, &header)) return nullptr;
    const int n = w * h * SamplesPerPixel(&header);
    // For example, i = 1 with first = 0 gives 97; the & 32767 keeps every sample non-negative.
    for (int i = 0; i < n; ++i) samples[i] = int16_t((i * 97 + first) & 32767);
    InstallImage(buffer, &gProgramState, samples, &header, &metadata);
    return samples;
  }

  static std::string PathOf(int slot) {
    ImageMetadata m;
    GetSlotMetadata(&m, slot, &gProgramState);
    // An unloaded slot gives an empty string, whatever its metadata holds.
    return IsSlotLoaded(slot, &gProgramState) ? m.path : "";
  }

  static std::string IniValue(const char* section, const char* key) {
    char path[kPathSize + 32], value[128] = "";
    // Reads from tyvorn.ini in the per-process program directory; a missing key gives an empty
    // string, and the value is cut to 127 characters.
    std::snprintf(path, sizeof path, "%s\\tyvorn.ini", gProgramState.ProgramDirectory);
    GetPrivateProfileStringA(section, key, "", value, sizeof value, path);
    return value;
  }
};
