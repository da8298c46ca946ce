/*
 * Starts and ends the program. RunTyvorn takes a named mutex so that a second start ends at once,
 * then checks the program directory and loads the trig table. It reads the settings, prepares the
 * global program state, registers the frame and buffer window classes, maximises the frame and
 * runs the message loop. Each failure before the loop releases what was taken so far and returns
 * 0. After the loop FinishProgram frees the state, writes the settings back and releases brushes,
 * the menu, the hook and the mutex, running only once.
 */
#include "app/program_main.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>

#include "app/buffer_window.h"
#include "app/frame_window.h"
#include "imagelib/trigon.h"
#include "shell/buffers/buffer_slots.h"
#include "shell/desktop.h"
#include "shell/display/display_palette.h"
#include "shell/keyboard_hook.h"
#include "shell/message_box.h"
#include "shell/program_files.h"
#include "shell/program_state.h"
#include "shell/settings.h"
#include "shell/system_clock.h"
#include "stacking/work_files.h"

namespace {

// Held from start-up until ReleaseInstanceLock; null when no lock is held.
HANDLE gMutex;
HBRUSH gFrameBackground;
// Turns every FinishProgram call after the first into a no-op.
bool gFinished;

// Loads the same icon resource at the normal and the small system icon size; returns 0 when
// registration fails.
ATOM RegisterClassWith(HINSTANCE instance, const char* name, WNDPROC procedure, UINT style, const char* icon,
                       HBRUSH background, const char* menu) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = style;
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, icon);
  wc.hIconSm = static_cast<HICON>(LoadImageA(instance, icon, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), 0));
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.lpszMenuName = menu;
  wc.lpszClassName = name;
  return RegisterClassExA(&wc);
}

// The null check lets every exit path call this, even once the lock is gone.
void ReleaseInstanceLock() {
  if (!gMutex) return;
  ReleaseMutex(gMutex);
  CloseHandle(gMutex);
  gMutex = nullptr;
}

// The files the program keeps in its directory under names of its own.
constexpr const char* kProgramFiles[] = {"trigon.tab", kSettingsFileName, kRecordFileName, kBatchFileName};

// Compares case-insensitively and ignores one trailing backslash, except on a three-character root
// such as "C:\". For example, "C:\Windows\" (11 characters) is cut to 10 and matches "c:\windows".
bool SameFolder(const char* a, const char* b) {
  size_t n = std::strlen(a), m = std::strlen(b);
  if (n > 3 && a[n - 1] == '\\') --n;
  if (m > 3 && b[m - 1] == '\\') --m;
  return n == m && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a, int(n), b, int(m)) == CSTR_EQUAL;
}

}  // namespace

// Returns 0 after an error box when the directory is the Windows folder or when any program file's
// full path does not fit; longest is the limit quoted to the user in both messages.
int CheckProgramDirectory(const char* directory) {
  const size_t longest = LongestProgramDirectory(kProgramFiles, sizeof kProgramFiles / sizeof kProgramFiles[0]);
  char windows[MAX_PATH] = "";
  const UINT w = GetWindowsDirectoryA(windows, sizeof windows);
  // Wine starts a program whose start folder it cannot take in the Windows
  // folder; the table and the settings must not land there unasked.
  if (w > 0 && w < sizeof windows && SameFolder(directory, windows)) {
    ShowMessageBoxF(nullptr, kTitleError, MB_OK | MB_ICONSTOP,
                    "Tyvorn läuft im Windows-Ordner\n%s\nund würde seine Dateien dort anlegen: der Ordner, aus dem "
                    "es gestartet wurde, ist zu lang oder nicht erreichbar.\nBitte Tyvorn aus einem Ordner mit "
                    "höchstens %u Zeichen starten !",
                    directory, unsigned(longest));
    return 0;
  }
  char path[kPathSize + 32];
  for (const char* name : kProgramFiles) {
    // Every file name is tried, so the longest one decides whether the directory is accepted.
    if (WorkFilePath(path, sizeof path, directory, name)) continue;
    ShowMessageBoxF(nullptr, kTitleError, MB_OK | MB_ICONSTOP,
                    "Der Programmordner\n%s\nist mit %u Zeichen zu lang: Tyvorn legt darin \"trigon.tab\", "
                    "\"tyvorn.ini\" und seine Arbeitsdateien an, dafür darf er höchstens %u Zeichen lang sein.\n"
                    "Bitte Tyvorn aus einem kürzeren Ordner starten !",
                    directory, unsigned(std::strlen(directory)), unsigned(longest));
    return 0;
  }
  return 1;
}

// CallMsgFilterA lets the thread's message hooks see each message first; a message they handle is
// neither translated nor dispatched.
int RunMessageLoop() {
  MSG msg{};
  // GetMessage answers -1 only for a bad window handle; end rather than spin.
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (CallMsgFilterA(&msg, int(msg.message))) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return int(msg.wParam);
}

// The current directory becomes the program directory; a length of capacity or more means it did
// not fit, and the call fails.
int BuildProgramDirectory(char* out, size_t capacity) {
  const DWORD n = GetCurrentDirectoryA(DWORD(capacity), out);
  return n > 0 && n < capacity;
}

int RegisterWindowClasses(HINSTANCE instance) {
  // The brush is kept in gFrameBackground so that FinishProgram can delete it.
  gFrameBackground = CreateSolidBrush(GetSysColor(COLOR_APPWORKSPACE));
  if (!RegisterClassWith(instance, kFrameWindowClass, FrameWindowProc, CS_HREDRAW | CS_VREDRAW, "afotlab32icon",
                         gFrameBackground, kMainMenuName))
    return 0;
  return RegisterClassWith(instance, kBufferWindowClass, BufferWindowProc, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS,
                           "bufferinuseicon", static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), nullptr) != 0;
}

HWND CreateFrameWindow(HINSTANCE instance) {
  gInstance = instance;
  char title[128];
  std::snprintf(title, sizeof title, "%s - Astronomische Bildverarbeitung", kProgramVersion);
  // Sized to the whole screen here; RunTyvorn maximises it afterwards.
  const HWND frame = CreateWindowExA(0, kFrameWindowClass, title, WS_OVERLAPPEDWINDOW, 0, 0,
                                     GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                                     instance, nullptr);
  if (!frame) return nullptr;
  gFrameWindow = frame;
  gMainMenu = GetMenu(frame);
  // Kept only; the MDI client has no window menu.
  gWindowMenu = GetSubMenu(gMainMenu, kWindowMenuIndex);
  return frame;
}

int RunTyvorn(HINSTANCE instance) {
  SetLastError(0);
  // CreateMutexA also returns a handle when the mutex already exists, so GetLastError decides; the
  // second instance closes that handle and ends with 0.
  gMutex = CreateMutexA(nullptr, TRUE, kMutexName);
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(gMutex);
    gMutex = nullptr;
    return 0;
  }
  DeleteFileA("debug.log");
  gInstance = instance;
  InitCommonControls();

  ProgramState* ps = &gProgramState;
  char tablePath[kPathSize + 16];
  // Each step must succeed in turn; on any failure the lock is released so that a later start is
  // possible.
  if (!BuildProgramDirectory(ps->ProgramDirectory, sizeof ps->ProgramDirectory) ||
      !CheckProgramDirectory(ps->ProgramDirectory) || !WorkFilePath(tablePath, sizeof tablePath, ps->ProgramDirectory, "trigon.tab") ||
      !LoadTrigTables(tablePath)) {
    ReleaseInstanceLock();
    return 0;
  }
  // Settings are loaded before InitProgramState, and the fields below are then set whatever the
  // settings held.
  LoadSettings(ps, kAllSettings, kSettingsFileName);
  InitProgramState(ps);
  ps->StartTime = CurrentDateTimeWithZone();
  ps->IsActual = 1;
  ps->AbortRequested = 0;
  ps->NightMode = 0;
  SaveSystemColours(ps);

  if (!RegisterWindowClasses(instance) || !CreateFrameWindow(instance)) {
    FreeTrigTables();
    ReleaseInstanceLock();
    return 0;
  }
  ps->PaletteHandle = CreateProgramPalette(ps);
  // For the program's own thread: a system-wide hook would need a library of
  // its own and would see the keys of every other program.
  InstallKeyboardHook();
  ShowWindow(gFrameWindow, SW_MAXIMIZE);
  ShowScrollBar(gMdiClient, SB_BOTH, FALSE);
  // The windows were placed for the frame before it was maximised: 2 x 2
  // in the frame as it is now, without the scroll bars their first places
  // may have given the MDI client.
  TileBufferWindows(gFrameWindow);
  UpdateWindow(gFrameWindow);

  const int exitCode = RunMessageLoop();
  // No window may paint the buffers once they are freed.
  if (IsWindow(gFrameWindow)) DestroyWindow(gFrameWindow);
  // Also safe to reach a second time, since gFinished guards it.
  FinishProgram();
  return exitCode;
}

void FinishProgram() {
  if (gFinished) return;
  gFinished = true;
  ProgramState* ps = &gProgramState;
  FreeProgramState(ps);
  // Settings are written after the state is freed, from the same ProgramState fields that were
  // loaded at start.
  SaveSettings(ps, kAllSettings, kSettingsFileName);
  FreeTrigTables();
  if (gFrameBackground) DeleteObject(gFrameBackground);
  if (ps->PaletteHandle) DeleteObject(ps->PaletteHandle);
  ps->PaletteHandle = nullptr;
  if (IsMenu(gMainMenu)) DestroyMenu(gMainMenu);
  RestoreSystemColours(ps);
  RemoveKeyboardHook();
  ReleaseInstanceLock();
}
