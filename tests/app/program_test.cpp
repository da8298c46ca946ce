// tyvorn.exe as a user starts it: one instance only, the table file and
// the deleted debug log at start, the close question, and every settings
// section written at exit.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "tests/app/program_runner.h"

namespace {

// A new folder whose full name is exactly length characters long, in
// folders of at most 150 characters.
std::string FolderOfLength(size_t length) {
  std::string folder = FreshFolder();
  while (length - folder.size() > 150) folder += "\\" + std::string(100, 'o');
  folder += "\\" + std::string(length - folder.size() - 1, 'p');
  std::filesystem::create_directories(folder);
  return folder;
}

std::string WindowsFolder() {
  char path[MAX_PATH] = "";
  GetWindowsDirectoryA(path, sizeof path);
  return path;
}

std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// Last change of the Windows folder's "trigon.tab" (0 when there is none).
ULONGLONG WindowsTableTime() {
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!GetFileAttributesExA((WindowsFolder() + "\\trigon.tab").c_str(), GetFileExInfoStandard, &a)) return 0;
  return (ULONGLONG(a.ftLastWriteTime.dwHighDateTime) << 32) | a.ftLastWriteTime.dwLowDateTime;
}

// Started in a folder near the platform's path limit, the program either
// keeps every file it writes there (the table at start, the settings at
// exit, no temporary file left) or says at start that the folder is too
// long and ends, having written nothing. From a folder Wine cannot start it
// in, it starts in the Windows folder; it says so and writes nothing there.
// (A test cannot hand Wine such a folder: CreateProcess overruns its own
// buffer with it and ends the caller; length 0 starts in the Windows folder
// as Wine then does.) The longest folder: 259 characters less ".part", the
// backslash and "recenter.tmp", the longest of its names: 241.
TEST(Program, AFolderTooLongForItsFilesIsToldAtStartAndNothingIsLost) {
  const struct {
    size_t length;
    const char* told;   // the start of the box's text; null: the program runs
  } kRows[] = {
      {241, nullptr},
      {242, "Der Programmordner\n"},
      {250, "Der Programmordner\n"},
      {0, "Tyvorn läuft im Windows-Ordner\n"},
  };
  for (const auto& r : kRows) {
    SCOPED_TRACE(r.length);
    const std::string folder = r.length ? FolderOfLength(r.length) : WindowsFolder();
    if (r.length) {
      ASSERT_EQ(r.length, folder.size());
    }
    const std::set<std::string> before = FilesIn(folder);
    const ULONGLONG windowsTable = WindowsTableTime();
    Program program(folder);
    ASSERT_TRUE(program.started) << folder;
    if (!r.told) {
      const HWND frame = WaitForWindow(program.info.dwProcessId, "HauptFenster", nullptr, 30000);
      ASSERT_TRUE(frame) << "no frame window";
      PostMessageA(frame, WM_CLOSE, 0, 0);
      const HWND box = WaitForWindow(program.info.dwProcessId, "#32770", "Programmfrage", 10000);
      ASSERT_TRUE(box) << "no close question";
      Answer(box, IDYES);
      ASSERT_TRUE(program.EndsWithin(20000));
      EXPECT_EQ((std::set<std::string>{"trigon.tab", "tyvorn.ini"}), FilesIn(folder));
      continue;
    }
    const HWND box = WaitForWindow(program.info.dwProcessId, "#32770", "Fehlermeldung", 30000);
    ASSERT_TRUE(box) << "nothing told";
    char text[1024] = "";
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    EXPECT_EQ(0, std::string(text).rfind(r.told, 0)) << text;
    EXPECT_NE(std::string::npos, std::string(text).find("241 Zeichen")) << text;
    EXPECT_FALSE(FindTopWindow(program.info.dwProcessId, "HauptFenster", nullptr));
    Answer(box, IDOK);
    ASSERT_TRUE(program.EndsWithin(10000));
    EXPECT_EQ(0u, program.ExitCode());
    EXPECT_EQ(before, FilesIn(folder));
    EXPECT_EQ(windowsTable, WindowsTableTime()) << "the table went into the Windows folder";
  }
}

TEST(Program, RunsOnceAsksBeforeClosingAndSavesEverySectionAtExit) {
  const std::string folder = FreshFolder();
  const std::string ini = folder + "\\tyvorn.ini";
  // Start-up overrules both: the one-page mode is off, the clock is actual.
  WritePrivateProfileStringA("FitImage", "Classicmode", "TRUE", ini.c_str());
  WritePrivateProfileStringA("Time", "IsActual", "FALSE", ini.c_str());
  // The log of the last run goes at start.
  const std::string debugLog = folder + "\\debug.log";
  WritePrivateProfileStringA("alt", "alt", "alt", debugLog.c_str());

  Program first(folder);
  ASSERT_TRUE(first.started) << ProgramPath();
  const HWND frame = WaitForWindow(first.info.dwProcessId, "HauptFenster", nullptr, 30000);
  ASSERT_TRUE(frame) << "no frame window";
  char title[128] = "";
  GetWindowTextA(frame, title, sizeof title);
  EXPECT_STREQ("Tyvorn 2.21 - Astronomische Bildverarbeitung", title);
  WIN32_FILE_ATTRIBUTE_DATA table;
  ASSERT_TRUE(GetFileAttributesExA((folder + "\\trigon.tab").c_str(), GetFileExInfoStandard, &table));
  EXPECT_EQ(294920u, table.nFileSizeLow);
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(debugLog.c_str())) << "debug.log was not deleted";

  Program second(FreshFolder());
  ASSERT_TRUE(second.started);
  ASSERT_TRUE(second.EndsWithin(10000)) << "a second instance keeps running";
  EXPECT_EQ(0u, second.ExitCode());
  EXPECT_FALSE(FindTopWindow(second.info.dwProcessId, "HauptFenster", nullptr));

  for (int answer : {IDNO, IDYES}) {
    PostMessageA(frame, WM_CLOSE, 0, 0);
    const HWND box = WaitForWindow(first.info.dwProcessId, "#32770", "Programmfrage", 10000);
    ASSERT_TRUE(box) << "no close question";
    Answer(box, answer);
    if (answer == IDNO) {
      EXPECT_FALSE(first.EndsWithin(500)) << "No ended the program";
      EXPECT_TRUE(IsWindow(frame));
    }
  }
  ASSERT_TRUE(first.EndsWithin(20000));
  EXPECT_EQ(0u, first.ExitCode());

  char names[4096] = "";
  const DWORD n = GetPrivateProfileSectionNamesA(names, sizeof names, ini.c_str());
  std::set<std::string> sections;
  for (const char* p = names; p < names + n && *p; p += strlen(p) + 1) sections.insert(p);
  const std::set<std::string> expected = {
      "Basicdata", "Palette",  "Darkcurrent", "Contrast",  "Masking",  "PSF",         "Limbdark", "Noisefilter",
      "Mapping",   "FitImage", "Blinkcomp",   "Rotate",    "Enlarge",  "Shiftdifferenz", "Time",  "Geopos",
      "Astronomy", "PicSave",  "RGBCorr",     "Colortemp", "Livepic",  "RemoveStars", "Timelapse"};
  EXPECT_EQ(expected, sections);
  char value[16];
  GetPrivateProfileStringA("FitImage", "Classicmode", "", value, sizeof value, ini.c_str());
  EXPECT_STREQ("FALSE", value);
  GetPrivateProfileStringA("Time", "IsActual", "", value, sizeof value, ini.c_str());
  EXPECT_STREQ("TRUE", value);
}

}  // namespace
