#include "file_choosers.h"

#include <cderr.h>
#include <commctrl.h>
#include <dlgs.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "file_dialog_call.h"
#include "imagelib/file_replace.h"
#include "shell/message_box.h"
#include "shell/program_state.h"

FileChoice gFileChoice;

namespace {

FileDialogHandler gHandler = nullptr;
void* gHandlerContext = nullptr;

struct ChooserErrors {
  ChooserKind kind;
  const char* bufferTooSmall;
  const char* invalidName;
  const char* initialisation;   // null: no box
};

constexpr ChooserErrors kErrors[] = {
    {ChooserKind::Open, "Dateiname zu lang !", "Ungültiger Dateiname !", nullptr},
    {ChooserKind::Save, "Dateiname zu lang !", "Ungültiger Dateiname !", nullptr},
    {ChooserKind::Directory, "Dateiname zu lang !", "Ungültiger Dateiname !", nullptr},
    {ChooserKind::PictureOpen, "Dateiname zu lang !", "Ungültiger Dateiname !",
     "Initialisierung funktioniert nicht !"},
    {ChooserKind::MultiOpen, "Puffer für Dateinamen zu kurz !", "Ungültiger Dateiname !", nullptr},
    {ChooserKind::SavePath, "Pfadname zu lang !", "Ungültiger Pfadname !", nullptr},
};

void ShowChooserError(ChooserKind kind, DWORD error, HWND owner) {
  for (const ChooserErrors& e : kErrors) {
    if (e.kind != kind) continue;
    const char* text = error == FNERR_BUFFERTOOSMALL   ? e.bufferTooSmall
                       : error == FNERR_INVALIDFILENAME ? e.invalidName
                       : error == CDERR_INITIALIZATION  ? e.initialisation
                                                        : nullptr;
    if (text) ShowMessageBox(owner, text, kTitleError, MB_OK | MB_ICONSTOP);
    return;
  }
}

bool IsSaveKind(ChooserKind kind) {
  return kind == ChooserKind::Save || kind == ChooserKind::Directory || kind == ChooserKind::SavePath;
}

// An open dialog without OFN_NOCHANGEDIR leaves the process in the folder of
// the chosen file. Wine's does so only when the user went there in the list,
// not for a full path typed into the name field; the load dispatcher's
// shown path and "resultcopy.fts" follow the current directory.
void EnterChosenFolder(const OPENFILENAMEA& r) {
  if (r.Flags & OFN_NOCHANGEDIR) return;
  char folder[kChoiceTextSize];
  ChosenDirectory(folder, sizeof folder, r.lpstrFile, NameOffset(r));
  if (folder[0]) SetCurrentDirectoryA(folder);
}

// Split of a confirmed open: Directory, Extension as typed, Drive, Name in
// lower case, CurrentPath.
void SplitConfirmed(const OPENFILENAMEA& r, char* name, char* directory, char* extension, char* drive) {
  const char* path = r.lpstrFile;
  ChosenDirectory(directory, kChoiceTextSize, path, NameOffset(r));
  ChosenExtension(extension, kChoiceExtensionSize, path, ExtensionOffset(r));
  *drive = ChosenDrive(path);
  ChosenName(name, kChoiceTextSize, path, NameOffset(r));
  FoldToLower(name);
  RememberDirectory(directory);
}

// The platform's dialog builds the path of a typed name in a buffer of
// MAX_PATH characters before it checks any length: a longer name overruns
// it, and the program ends inside the dialog. The dialog's OK is therefore
// looked at first, and a name longer than the chooser's buffer takes, or
// than the file calls take, is refused with the chooser's own box while the
// dialog stays open. The save chooser's name is measured as it will be
// saved, with the extension it appends to a name typed without one, and
// such a name is shown to the caller's check.
struct NameGuard {
  ChooserKind kind;
  size_t longest;   // characters of the longest path let through
  const OPENFILENAMEA* request;
  const char* defaultExtension;   // of the save chooser (SaveExtension)
  const SaveNameCheck* check;     // of the save chooser; may be empty
  HHOOK hook = nullptr;
  bool placed = false;
};
NameGuard* gGuard = nullptr;   // the guard of the dialog being opened

// What is typed in the dialog now, and the folder it shows.
struct TypedName {
  std::string folder;
  std::string typed;
  std::string appended;   // the extension the save chooser appends to it
};

bool ReadTypedName(HWND dialog, const NameGuard& guard, TypedName* t) {
  char folder[kChoiceTextSize] = "";
  if (SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof folder, LPARAM(folder)) < 0) folder[0] = '\0';
  const LRESULT needed = SendMessageA(dialog, CDM_GETSPEC, 0, 0);
  if (needed <= 0) return false;
  std::string typed(size_t(needed) + 1, '\0');
  SendMessageA(dialog, CDM_GETSPEC, WPARAM(typed.size()), LPARAM(&typed[0]));
  typed.resize(std::strlen(typed.c_str()));
  t->folder = folder;
  t->typed = typed;
  t->appended.clear();
  if (guard.kind == ChooserKind::Save && !TypedExtensionGiven(typed.c_str())) {
    // The filter pair shown now is the one the extension will come from.
    const LRESULT shown = SendDlgItemMessageA(dialog, cmb1, CB_GETCURSEL, 0, 0);
    const unsigned index = shown >= 0 ? unsigned(shown) + 1 : guard.request->nFilterIndex;
    char appended[kChoiceExtensionSize];
    SaveExtension(appended, sizeof appended, guard.defaultExtension, guard.request->lpstrFilter, index);
    t->appended = appended;
  }
  return true;
}

bool TypedNameTooLong(const TypedName& t, const NameGuard& guard) {
  return TypedPathLength(t.folder.c_str(), t.typed.c_str()) + t.appended.size() > guard.longest;
}

// The full path the save chooser returns for a name typed without
// extension, with what it appends.
std::string SavedPath(const TypedName& t) {
  const std::string joined = TypedPath(t.folder, t.typed) + t.appended;
  char full[kChoiceTextSize];
  const DWORD n = GetFullPathNameA(joined.c_str(), sizeof full, full, nullptr);
  return n > 0 && n < sizeof full ? std::string(full, n) : joined;
}

bool RefusedByTheCheck(HWND dialog, const TypedName& t, const NameGuard& guard) {
  if (guard.kind != ChooserKind::Save || !guard.check || !*guard.check || TypedExtensionGiven(t.typed.c_str()))
    return false;
  return (*guard.check)(dialog, SavedPath(t).c_str());
}

LRESULT CALLBACK GuardedDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                   DWORD_PTR data) {
  const NameGuard* guard = reinterpret_cast<const NameGuard*>(data);
  TypedName typed;
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK && ReadTypedName(dialog, *guard, &typed)) {
    if (TypedNameTooLong(typed, *guard)) {
      ShowChooserError(guard->kind, FNERR_BUFFERTOOSMALL, dialog);
      return 0;
    }
    if (RefusedByTheCheck(dialog, typed, *guard)) return 0;
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(dialog, GuardedDialogProc, id);
  return DefSubclassProc(dialog, message, wParam, lParam);
}

// Puts the guard on the first top-level dialog the chooser makes.
LRESULT CALLBACK WatchForChooser(int code, WPARAM wParam, LPARAM lParam) {
  NameGuard* guard = gGuard;
  if (code == HCBT_CREATEWND && guard && !guard->placed) {
    const CBT_CREATEWNDA* create = reinterpret_cast<const CBT_CREATEWNDA*>(lParam);
    const HWND window = reinterpret_cast<HWND>(wParam);
    char cls[16] = "";
    GetClassNameA(window, cls, sizeof cls);
    if (!(create->lpcs->style & WS_CHILD) && std::strcmp(cls, "#32770") == 0) {
      guard->placed = SetWindowSubclass(window, GuardedDialogProc, 1, DWORD_PTR(guard)) != FALSE;
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

BOOL RunPlatformDialog(ChooserKind kind, OPENFILENAMEA* request, const char* defaultExtension,
                       const SaveNameCheck& check) {
  // A saved name must also leave room for the temporary name of its file.
  const size_t files = kind == ChooserKind::Save ? kLongestCommittedName : kLongestFileName;
  NameGuard guard{kind, std::min<size_t>(request->nMaxFile ? request->nMaxFile - 1 : 0, files), request,
                  defaultExtension, &check};
  NameGuard* const outer = gGuard;
  gGuard = &guard;
  guard.hook = SetWindowsHookExA(WH_CBT, WatchForChooser, nullptr, GetCurrentThreadId());
  const BOOL confirmed = IsSaveKind(kind) ? GetSaveFileNameA(request) : GetOpenFileNameA(request);
  if (guard.hook) UnhookWindowsHookEx(guard.hook);
  gGuard = outer;
  return confirmed;
}

}  // namespace

OPENFILENAMEA MakeChooserRequest(HWND owner, const char* filter, char* file, unsigned fileSize,
                                 const char* initialDirectory, const char* title, DWORD flags) {
  OPENFILENAMEA r{};
  // The short form: the platform adds no places bar beside its controls.
  r.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  r.hwndOwner = owner;
  r.hInstance = GetModuleHandleA(nullptr);
  r.lpstrFilter = filter;
  r.nFilterIndex = 1;
  r.lpstrFile = file;
  r.nMaxFile = fileSize;
  r.lpstrInitialDir = initialDirectory;
  r.lpstrTitle = title;
  r.Flags = flags;
  return r;
}

namespace {

// Appends text (".fts", or "fts" to be joined with a dot) to the path and
// copies it to extension; an empty text or a path without room gives none.
void AppendExtension(char* path, char* extension, const char* text, bool withDot) {
  const size_t length = std::strlen(path);
  const size_t add = std::strlen(text) + (withDot ? 0 : 1);
  if (!text[0] || length + add >= kChoiceTextSize) {
    extension[0] = '\0';
    return;
  }
  std::snprintf(path + length, kChoiceTextSize - length, "%s%s", withDot ? "" : ".", text);
  CopyCut(extension, kChoiceExtensionSize, text, std::strlen(text));
}

}  // namespace

void AppendFilterExtension(char* path, char* extension, const OPENFILENAMEA& r, bool withDot) {
  char text[kChoiceExtensionSize];
  PatternExtension(text, sizeof text, FilterPattern(r.lpstrFilter, r.nFilterIndex), withDot);
  AppendExtension(path, extension, text, withDot);
}

int RunFileDialog(ChooserKind kind, OPENFILENAMEA* request, const char* defaultExtension,
                  const SaveNameCheck& check) {
  DWORD error = 0;
  BOOL confirmed;
  // A chooser opened inside a dialog belongs to it, as a box does: closing
  // it must not enable the frame under the dialog.
  request->hwndOwner = ModalOwner(request->hwndOwner);
  if (gHandler) {
    confirmed = gHandler(gHandlerContext, kind, request, &error);
  } else {
    confirmed = RunPlatformDialog(kind, request, defaultExtension, check);
    if (!confirmed) error = CommDlgExtendedError();
    if (confirmed && !IsSaveKind(kind)) EnterChosenFolder(*request);
  }
  if (confirmed) return 1;
  ShowChooserError(kind, error, request->hwndOwner);
  return 0;
}

unsigned NameOffset(const OPENFILENAMEA& request) {
  const size_t length = std::strlen(request.lpstrFile);
  return request.nFileOffset > length ? unsigned(length) : request.nFileOffset;
}

unsigned ExtensionOffset(const OPENFILENAMEA& request) {
  const size_t length = std::strlen(request.lpstrFile);
  return request.nFileExtension > length ? unsigned(length) : request.nFileExtension;
}

void RememberDirectory(const char* directory) {
  CopyCut(gProgramState.CurrentPath, sizeof gProgramState.CurrentPath, directory, kChoiceTextSize);
}

int ShowOpenFileDialog(char* path, char* name, char* directory, char* extension, char* drive,
                       const char* initialDirectory, const char* filter, const char* title, HWND owner) {
  OPENFILENAMEA r = MakeChooserRequest(owner, filter, path, kChooserPathLimit, initialDirectory, title,
                                       OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST);
  if (!RunFileDialog(ChooserKind::Open, &r)) return 0;
  SplitConfirmed(r, name, directory, extension, drive);
  return 1;
}

int ShowSaveFileDialog(char* path, char* name, char* directory, char* extension, char* drive,
                       const char* initialDirectory, const char* filter, const char* title, HWND owner,
                       const char* defaultExtension, const SaveNameCheck& check) {
  CutSaveProposal(path);
  OPENFILENAMEA r = MakeChooserRequest(owner, filter, path, kChooserPathLimit, initialDirectory, title,
                                       OFN_HIDEREADONLY | OFN_NOCHANGEDIR);
  if (!RunFileDialog(ChooserKind::Save, &r, defaultExtension, check)) return 0;
  ChosenExtension(extension, kChoiceExtensionSize, path, ExtensionOffset(r));
  if (!extension[0]) {
    char appended[kChoiceExtensionSize];
    SaveExtension(appended, sizeof appended, defaultExtension, filter, r.nFilterIndex);
    AppendExtension(path, extension, appended, true);
  }
  // The dialog measured the name with its extension; this holds when the
  // platform answered otherwise (a seam, an older dialog).
  if (std::strlen(path) > kLongestCommittedName) {
    ShowChooserError(ChooserKind::Save, FNERR_BUFFERTOOSMALL, r.hwndOwner);
    return 0;
  }
  ChosenName(name, kChoiceTextSize, path, NameOffset(r));
  if (FILE* existing = std::fopen(path, "rb")) {
    std::fclose(existing);
    if (ShowMessageBoxF(owner, kTitleQuestion, MB_YESNO | MB_ICONQUESTION, "Soll %s überschrieben werden ?", name) !=
        IDYES)
      return 0;
  }
  *drive = ChosenDrive(path);
  FoldToLower(name);
  ChosenDirectory(directory, kChoiceTextSize, path, NameOffset(r));
  RememberDirectory(directory);
  return 1;
}

int SavePathDialog(char* path, char* directory, char* drive, const char* initialDirectory, const char* title,
                   HWND owner) {
  static const char kAllFiles[] = "*.*\0*.*\0";
  OPENFILENAMEA r = MakeChooserRequest(owner, kAllFiles, path, kChooserPathLimit, initialDirectory, title,
                                       OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_CREATEPROMPT);
  if (!RunFileDialog(ChooserKind::SavePath, &r)) return 0;
  ChosenDirectory(directory, kChoiceTextSize, path, NameOffset(r));
  *drive = ChosenDrive(path);
  RememberDirectory(directory);
  return 1;
}

int FileExists(const char* path) {
  if (!path) return 0;
  const HANDLE file = CreateFileA(path, 0, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(file);
  return 1;
}

void SetFileDialogHandler(FileDialogHandler handler, void* context) {
  gHandler = handler;
  gHandlerContext = context;
}
