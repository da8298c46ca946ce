/*
 * Appends text to log files in the program directory, opening and closing the file on every call.
 */
#include "logs.h"

#include <cstdio>

#include "shell/program_files.h"
#include "program_state.h"

namespace {

void AppendToLog(const char* fileName, const char* text, bool lineEnd) {
  if (!text) return;
  char path[kPathSize + 32];
  // A null text, a path WorkFilePath rejects, or a file fopen cannot open writes nothing and
  // reports nothing.
  if (!WorkFilePath(path, sizeof path, gProgramState.ProgramDirectory, fileName)) return;
  FILE* f = std::fopen(path, "a");
  if (!f) return;
  std::fputs(text, f);
  if (lineEnd) std::fputc('\n', f);
  std::fclose(f);
}

}  // namespace

void WriteDebugLog(const char* text) { AppendToLog("debug.log", text, true); }
void WriteDebugLogRaw(const char* text) { AppendToLog("debug.log", text, false); }
void WriteGpsLog(const char* text) { AppendToLog("GPS.log", text, true); }
void WriteNotGpsLog(const char* text) { AppendToLog("notGPS.log", text, true); }
