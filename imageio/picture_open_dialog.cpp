// The picture-open chooser: an explorer-style open dialog with a template
// of our own beside the platform's controls, whose hook previews the
// selected picture, or a frame of a selected video chosen with a scroll bar.
#include "imageio/picture_open_dialog.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "imageio/avi_frames.h"
#include "imageio/picture_files.h"
#include "imageio/picture_formats.h"
#include "shell/choosers/chooser_ids.h"
#include "shell/choosers/file_dialog_call.h"
#include "shell/desktop.h"
#include "shell/dialogkit/shown_controls.h"
#include "shell/display/display_bitmap.h"
#include "shell/message_box.h"
#include "shell/program_state.h"
#include "shell/scroll_bars.h"

namespace {

// The picture being previewed, held only while it is drawn.
int16_t* gPreviewSamples = nullptr;
ImageHeader gPreviewHeader;
ImageMetadata gPreviewMetadata;

constexpr int kFramePage = 10;

const char* PictureTemplate(int32_t screenWidth) {
  if (screenWidth < 800) return "pictureopendlg";
  if (screenWidth < 1024) return "pictureopendlg800";
  if (screenWidth < 1280) return "pictureopendlg1024";
  return "pictureopendlg1280";
}

// Dialog units. The layouts expect the preview where the platform's controls
// end, at x = kLayoutPreviewX; what lies right of that follows the preview
// wherever the platform put it.
struct ItemPlace {
  short x, y, w, h;
};
struct PreviewLayout {
  short dialogW, dialogH;
  short previewW, previewH;
  ItemPlace label, bar, number;
};
constexpr short kLayoutPreviewX = 284;
constexpr PreviewLayout kThumbnailLayout = {413, 162, 125, 85, {288, 112, 28, 8}, {321, 110, 84, 10}, {321, 120, 84, 10}};
constexpr PreviewLayout kFullLayouts[] = {
    {520, 208, 231, 170, {4, 180, 28, 8}, {33, 179, 84, 10}, {117, 179, 84, 10}},   // below 1024
    {665, 312, 380, 281, {4, 291, 28, 8}, {33, 290, 84, 10}, {117, 290, 84, 10}},   // below 1280
    {770, 400, 480, 354, {4, 365, 28, 8}, {33, 364, 84, 10}, {117, 364, 84, 10}},
};
constexpr int kFrameControls[] = {IDC_PICTURE_FRAME_BAR, IDC_PICTURE_FRAME_NUMBER, IDC_PICTURE_FRAME_LABEL};

const PreviewLayout& FullLayout(int32_t screenWidth) {
  return kFullLayouts[screenWidth < 1024 ? 0 : screenWidth < 1280 ? 1 : 2];
}

int UnitsX(int units) { return units * gProgramState.DialogBaseUnitX / 4; }
int UnitsY(int units) { return units * gProgramState.DialogBaseUnitY / 8; }

RECT ChildRect(HWND parent, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Shown once its dialog is: the dialog may still be hidden.
bool Shown(HWND window) { return (GetWindowLongPtrA(window, GWL_STYLE) & WS_VISIBLE) != 0; }

// Grows `box` by the visible children of `parent`, leaving out `skip` and the
// placeholder, which the platform sizes after its dialog.
void AddVisibleChildren(RECT* box, HWND parent, HWND skip, HWND coordinates) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (c == skip || !Shown(c) || GetDlgCtrlID(c) == IDC_STANDARD_CONTROLS) continue;
    const RECT r = ChildRect(coordinates, c);
    UnionRect(box, box, &r);
  }
}

// Sizes the explorer dialog to width x height, but never smaller than what
// the platform's controls and ours need, whatever size the platform gave its
// own; our template dialog covers the explorer's client area.
void FitExplorer(HWND dialog, int width, int height) {
  const HWND explorer = GetParent(dialog);
  RECT window, client;
  GetWindowRect(explorer, &window);
  GetClientRect(explorer, &client);
  const int frameW = (window.right - window.left) - client.right;
  const int frameH = (window.bottom - window.top) - client.bottom;
  RECT needed{0, 0, 0, 0};
  AddVisibleChildren(&needed, explorer, dialog, explorer);
  AddVisibleChildren(&needed, dialog, nullptr, dialog);
  const int margin = UnitsX(4);
  if (width < needed.right + margin + frameW) width = needed.right + margin + frameW;
  if (height < needed.bottom + margin + frameH) height = needed.bottom + margin + frameH;
  SetWindowPos(explorer, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetClientRect(explorer, &client);
  SetWindowPos(dialog, nullptr, 0, 0, client.right, client.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The explorer dialog grown to show every visible control.
void FitToControls(HWND dialog) {
  RECT window;
  GetWindowRect(GetParent(dialog), &window);
  FitExplorer(dialog, window.right - window.left, window.bottom - window.top);
}

void ApplyLayout(HWND dialog, const PreviewLayout& layout) {
  const HWND preview = GetDlgItem(dialog, IDC_PICTURE_PREVIEW);
  const RECT at = ChildRect(dialog, preview);
  const int shift = at.left - UnitsX(kLayoutPreviewX);
  const int previewW = UnitsX(layout.previewW);
  MoveWindow(preview, at.left, at.top, previewW, UnitsY(layout.previewH), TRUE);
  // "1:1 Größe" stays at the right end of the top row, above the preview's edge.
  const HWND original = GetDlgItem(dialog, IDC_PICTURE_ORIGINAL);
  const RECT box = ChildRect(dialog, original);
  SetWindowPos(original, nullptr, at.left + previewW - (box.right - box.left), box.top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  const ItemPlace* places[] = {&layout.bar, &layout.number, &layout.label};
  for (int i = 0; i < 3; ++i) {
    const ItemPlace& p = *places[i];
    MoveWindow(GetDlgItem(dialog, kFrameControls[i]), UnitsX(p.x) + (p.x >= kLayoutPreviewX ? shift : 0),
               UnitsY(p.y), UnitsX(p.w), UnitsY(p.h), TRUE);
  }
  FitExplorer(dialog, UnitsX(layout.dialogW) + shift, UnitsY(layout.dialogH));
}

void Repaint(HWND explorer) {
  RedrawWindow(explorer, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void ShowFrameControls(HWND dialog, bool show) {
  if (show == Shown(GetDlgItem(dialog, IDC_PICTURE_FRAME_BAR))) return;
  // They come with no count until the selected video's own: not the
  // template's placeholder, nor the count of a video selected before.
  if (show) SetDlgItemTextA(dialog, IDC_PICTURE_FRAME_NUMBER, "");
  for (int id : kFrameControls) ShowControl(dialog, id, show);
  if (!show) return;
  FitToControls(dialog);
  // What the new size uncovered is painted now, not over the preview later.
  RedrawWindow(GetParent(dialog), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void ShowFrameNumber(HWND dialog) {
  char text[64];
  std::snprintf(text, sizeof text, "Nr. %ld aus %ld", long(gProgramState.AviFrameIndex),
                long(gProgramState.AviFrameCount));
  SetDlgItemTextA(dialog, IDC_PICTURE_FRAME_NUMBER, text);
}

void FillBlack(HWND area) {
  RECT client;
  GetClientRect(area, &client);
  const HDC dc = GetDC(area);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(area, dc);
}

bool EndsWithAvi(const char* path) {
  const size_t n = std::strlen(path);
  return n >= 4 && (std::strcmp(path + n - 4, ".avi") == 0 || std::strcmp(path + n - 4, ".AVI") == 0);
}

void PaintBands(HDC dc, const PicturePreviewFit& fit) {
  const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
  const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  for (int i = 0; i < fit.bandCount; ++i) {
    const PlotRect& b = fit.bands[i];
    Rectangle(dc, b.left, b.top, b.right, b.bottom);
  }
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
}

// Draws the picture of the preview store into the preview area.
void DrawStoredPicture(HWND area) {
  RECT client;
  GetClientRect(area, &client);
  const int32_t w = gPreviewHeader.width, h = gPreviewHeader.height;
  const PicturePreviewFit fit = FitPicturePreview(client.right, client.bottom, w, h, gProgramState.IsOriginal != 0);
  if (!fit.draw) return;
  const HDC dc = GetDC(area);
  if (fit.unscaled) {
    if (const HBITMAP bitmap = CreateDisplayBitmap(dc, gPreviewSamples, &gPreviewHeader, &gProgramState)) {
      BlitBitmap(dc, bitmap, fit.x, fit.y, 0, 0, w, h);
      PaintBands(dc, fit);
      DeleteObject(bitmap);
    }
  } else {
    const int32_t n = fit.reduction;
    if (const HBITMAP bitmap = CreateZoomBitmap(dc, gPreviewSamples, &gPreviewHeader, &gProgramState, n, 0, 0, w / n,
                                                h / n, 0, 0)) {
      PaintBands(dc, fit);
      StretchBitmap(dc, bitmap, fit.x, fit.y, fit.width, fit.height, 0, 0, w / n, h / n);
      DeleteObject(bitmap);
    }
  }
  ReleaseDC(area, dc);
}

UINT_PTR OnInitDone(HWND dialog) {
  ProgramState* ps = &gProgramState;
  if (ps->IsThumbnail)
    ApplyLayout(dialog, kThumbnailLayout);
  else
    FitToControls(dialog);
  CentreWindow(gFrameWindow, GetParent(dialog));
  ps->AviFrameIndex = 0;
  if (ps->ScreenWidth < 800)
    HideControl(dialog, IDC_PICTURE_THUMBNAIL);
  else
    CheckDlgButton(dialog, IDC_PICTURE_THUMBNAIL, ps->IsThumbnail ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_PICTURE_ORIGINAL, ps->IsOriginal ? BST_CHECKED : BST_UNCHECKED);
  return 1;
}

// A selected video's frames are counted on a thread of the chooser's own,
// one video after another, while the dialog goes on with its messages and
// keys: a compressed video is first opened in a trial process, which takes
// seconds when the platform's parser stalls on it. The answer comes to the
// hook dialog as kCountedMessage. Stopping ends a trial that runs (an APC
// breaks its wait) and waits for the thread, so the decoder is free again
// and nothing is counted or opened for a closed chooser.
constexpr UINT kCountedMessage = WM_APP + 1;

struct FrameCountAnswer {
  std::string path;
  int ok = 0;
  int32_t count = 0;
};

class FrameCounter {
 public:
  FrameCounter() {
    InitializeCriticalSection(&lock_);
    InitializeConditionVariable(&asked_);
  }
  ~FrameCounter() {
    Stop();
    DeleteCriticalSection(&lock_);
  }
  FrameCounter(const FrameCounter&) = delete;
  FrameCounter& operator=(const FrameCounter&) = delete;

  // Counts `path` once the thread is done with what it counts now; an ask
  // not yet begun gives way to a newer one.
  void Ask(HWND answerTo, const std::string& path) {
    EnterCriticalSection(&lock_);
    answerTo_ = answerTo;
    if (!thread_) thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    const bool threaded = thread_ != nullptr;
    if (threaded) wanted_ = path == counting_ ? std::string() : path;
    LeaveCriticalSection(&lock_);
    if (threaded) {
      WakeConditionVariable(&asked_);
      return;
    }
    // No thread: counted here, answered all the same.
    FrameCountAnswer answer{path};
    answer.ok = ProbeAviFileOnWorker(path.c_str(), &answer.count);
    EnterCriticalSection(&lock_);
    answer_ = answer;
    LeaveCriticalSection(&lock_);
    PostMessageA(answerTo, kCountedMessage, 0, 0);
  }
  FrameCountAnswer TakeAnswer() {
    EnterCriticalSection(&lock_);
    FrameCountAnswer answer = std::move(answer_);
    answer_ = FrameCountAnswer{};
    LeaveCriticalSection(&lock_);
    return answer;
  }
  // Whether the thread counts a video now, holding the decoder.
  bool Busy() {
    EnterCriticalSection(&lock_);
    const bool busy = !counting_.empty();
    LeaveCriticalSection(&lock_);
    return busy;
  }
  void Stop() {
    EnterCriticalSection(&lock_);
    stop_ = true;
    wanted_.clear();
    const HANDLE thread = thread_;
    thread_ = nullptr;
    LeaveCriticalSection(&lock_);
    WakeConditionVariable(&asked_);
    if (!thread) return;
    QueueUserAPC(EndTheWait, thread, 0);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }

 private:
  // Queued to the thread only to break its wait for a trial.
  static void CALLBACK EndTheWait(ULONG_PTR) {}

  static DWORD WINAPI Run(void* self) {
    auto* c = static_cast<FrameCounter*>(self);
    EnterCriticalSection(&c->lock_);
    for (;;) {
      while (!c->stop_ && c->wanted_.empty()) SleepConditionVariableCS(&c->asked_, &c->lock_, INFINITE);
      if (c->stop_) break;
      c->counting_.swap(c->wanted_);
      FrameCountAnswer answer{c->counting_};
      LeaveCriticalSection(&c->lock_);
      answer.ok = ProbeAviFileOnWorker(answer.path.c_str(), &answer.count);
      EnterCriticalSection(&c->lock_);
      c->counting_.clear();
      c->answer_ = std::move(answer);
      if (!c->stop_) PostMessageA(c->answerTo_, kCountedMessage, 0, 0);
    }
    LeaveCriticalSection(&c->lock_);
    return 0;
  }

  CRITICAL_SECTION lock_;
  CONDITION_VARIABLE asked_;
  HANDLE thread_ = nullptr;
  HWND answerTo_ = nullptr;
  bool stop_ = false;
  std::string wanted_;     // asked for, not begun
  std::string counting_;   // being counted
  FrameCountAnswer answer_;
};

// The open chooser's videos: the counter, the video asked for and not yet
// answered, and the answer for the selected video. A video is counted once
// per selection: scrolling through its frames counts nothing again.
struct ChooserVideos {
  FrameCounter counter;
  std::string asked;
  FrameCountAnswer shown;
};
ChooserVideos* gVideos = nullptr;

// Nothing of another file stays shown while none of the selected video is
// known: no count, no picture.
void ForgetFrameCount(HWND dialog) {
  gProgramState.AviFrameCount = 0;
  SetScrollRange(GetDlgItem(dialog, IDC_PICTURE_FRAME_BAR), SB_CTL, 0, 0, TRUE);
  SetDlgItemTextA(dialog, IDC_PICTURE_FRAME_NUMBER, "");
  FillBlack(GetDlgItem(dialog, IDC_PICTURE_PREVIEW));
}

void ShowFrameCount(HWND dialog, int32_t count) {
  ProgramState* ps = &gProgramState;
  ps->AviFrameCount = count;
  // A shorter video than the one before: its last frame at most.
  ps->AviFrameIndex = ClampFrameIndex(ps->AviFrameIndex, ps->AviFrameCount);
  const HWND bar = GetDlgItem(dialog, IDC_PICTURE_FRAME_BAR);
  SetScrollRange(bar, SB_CTL, 0, ps->AviFrameCount > 0 ? ps->AviFrameCount - 1 : 0, FALSE);
  SetScrollPos(bar, SB_CTL, ps->AviFrameIndex, TRUE);
  ShowFrameNumber(dialog);
}

// The selection's full path and typed name.
void SelectedFile(HWND dialog, char* path, char* spec) {
  const HWND explorer = GetParent(dialog);
  if (SendMessageA(explorer, CDM_GETSPEC, kChoiceTextSize, reinterpret_cast<LPARAM>(spec)) <= 0) spec[0] = '\0';
  if (SendMessageA(explorer, CDM_GETFILEPATH, kChoiceTextSize, reinterpret_cast<LPARAM>(path)) <= 0) path[0] = '\0';
  spec[kChoiceTextSize - 1] = path[kChoiceTextSize - 1] = '\0';
}

// Whether the selected video's frames are counted: the count shown, a
// frame may be drawn. Else it is asked for, and nothing of another file
// stays shown meanwhile; a video refused fills the preview black.
bool VideoCounted(HWND dialog, const std::string& path) {
  ChooserVideos& v = *gVideos;
  if (path != v.shown.path) {
    if (path != v.asked) {
      ForgetFrameCount(dialog);
      // Selected again later, the video is counted again: what was shown
      // meanwhile is gone.
      v.shown = FrameCountAnswer{};
      v.asked = path;
      v.counter.Ask(dialog, path);
    }
    return false;
  }
  if (!v.shown.ok) {
    FillBlack(GetDlgItem(dialog, IDC_PICTURE_PREVIEW));
    return false;
  }
  // The decoder is the counter's until it answers.
  return !v.counter.Busy();
}

void PreviewSelection(HWND dialog) {
  const HWND area = GetDlgItem(dialog, IDC_PICTURE_PREVIEW);
  char spec[kChoiceTextSize] = "", path[kChoiceTextSize] = "";
  SelectedFile(dialog, path, spec);
  if (EndsWithAvi(path)) {
    ShowFrameControls(dialog, true);
    if (!gVideos || !VideoCounted(dialog, path)) return;
  } else {
    ShowFrameControls(dialog, false);
    // The next selection of a video counts it anew.
    if (gVideos) gVideos->shown = FrameCountAnswer{};
    if (!IsImageFileName(spec)) return;
  }
  FreeMem(&gPreviewSamples);
  if (!LoadImageFile(path, PathExtension(path), 0, &gPreviewSamples, &gPreviewHeader, &gPreviewMetadata)) {
    FillBlack(area);
    return;
  }
  DrawStoredPicture(area);
  FreeMem(&gPreviewSamples);
}

// Set while a selection is previewed; a selection made meanwhile (behind a
// message box of the loader) is previewed once that preview is done.
bool gPreviewing = false;
bool gSelectionMoved = false;

UINT_PTR OnSelectionChange(HWND dialog) {
  if (gPreviewing) {
    gSelectionMoved = true;
    return 1;
  }
  gPreviewing = true;
  do {
    gSelectionMoved = false;
    PreviewSelection(dialog);
  } while (gSelectionMoved && IsWindow(dialog));
  gPreviewing = false;
  return 1;
}

// The counter's answer: shown when its video is still the one selected.
UINT_PTR OnCounted(HWND dialog) {
  if (!gVideos) return 1;
  ChooserVideos& v = *gVideos;
  FrameCountAnswer answer = v.counter.TakeAnswer();
  if (answer.path.empty() || !IsWindowVisible(GetParent(dialog))) return 1;
  if (answer.path == v.asked) v.asked.clear();
  char spec[kChoiceTextSize] = "", path[kChoiceTextSize] = "";
  SelectedFile(dialog, path, spec);
  if (answer.path == path) {
    if (answer.ok) ShowFrameCount(dialog, answer.count);
    v.shown = std::move(answer);
  }
  // Also the frame of a video counted before, which waited for the decoder.
  return OnSelectionChange(dialog);
}

UINT_PTR OnCommand(HWND dialog, int id) {
  ProgramState* ps = &gProgramState;
  const HWND explorer = GetParent(dialog);
  if (id == IDC_PICTURE_THUMBNAIL) {
    if (ps->ScreenWidth < 800) return 1;
    ps->IsThumbnail = !ps->IsThumbnail;
    CheckDlgButton(dialog, id, ps->IsThumbnail ? BST_CHECKED : BST_UNCHECKED);
    ApplyLayout(dialog, ps->IsThumbnail ? kThumbnailLayout : FullLayout(ps->ScreenWidth));
    CentreWindow(gFrameWindow, explorer);
    Repaint(explorer);
  } else if (id == IDC_PICTURE_ORIGINAL) {
    ps->IsOriginal = !ps->IsOriginal;
    CheckDlgButton(dialog, id, ps->IsOriginal ? BST_CHECKED : BST_UNCHECKED);
    Repaint(explorer);
  }
  OnSelectionChange(dialog);
  return 1;
}

UINT_PTR OnScroll(HWND dialog, WPARAM request, HWND bar) {
  if (!bar || bar != GetDlgItem(dialog, IDC_PICTURE_FRAME_BAR)) return 1;
  ProgramState* ps = &gProgramState;
  // No frames to choose from before the video is counted; the preview is
  // drawn again as after any scrolling.
  if (ps->AviFrameCount < 1) return OnSelectionChange(dialog);
  int32_t index = ps->AviFrameIndex;
  const int code = LOWORD(request);
  if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) {
    // The full 32-bit thumb position: the message holds only 16 bits.
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_TRACKPOS;
    index = GetScrollInfo(bar, SB_CTL, &info) ? info.nTrackPos : int32_t(HIWORD(request));
  } else {
    UpdateScrollPos(&index, kFramePage, ps->AviFrameCount - 1, 0, 0, request);
  }
  ps->AviFrameIndex = ClampFrameIndex(index, ps->AviFrameCount);
  SetScrollPos(bar, SB_CTL, ps->AviFrameIndex, TRUE);
  ShowFrameNumber(dialog);
  OnSelectionChange(dialog);
  return 1;
}

}  // namespace

UINT_PTR DrawPicturePreview(HWND dialog, UINT code) {
  if (code == UINT(CDN_INITDONE)) return OnInitDone(dialog);
  if (code == UINT(CDN_SELCHANGE)) return OnSelectionChange(dialog);
  return 0;
}

UINT_PTR CALLBACK PictureOpenHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NOTIFY:
      return DrawPicturePreview(dialog, reinterpret_cast<const NMHDR*>(lParam)->code);
    case WM_COMMAND:
      return OnCommand(dialog, LOWORD(wParam));
    case WM_HSCROLL:
    case WM_VSCROLL:
      return OnScroll(dialog, wParam, reinterpret_cast<HWND>(lParam));
    case kCountedMessage:
      return OnCounted(dialog);
    default:
      return 0;
  }
}

int ShowPictureOpenDialog(char* path, char* name, char* directory, char* extension, char* drive,
                          const char* initialDirectory, const char* filter, const char* title, HWND owner) {
  OPENFILENAMEA r = MakeChooserRequest(owner, filter, path, kChooserPathLimit, initialDirectory, title,
                                       OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_ENABLETEMPLATE |
                                           OFN_ENABLEHOOK | OFN_HIDEREADONLY);
  r.lpTemplateName = PictureTemplate(gProgramState.ScreenWidth);
  r.lpfnHook = PictureOpenHook;
  int confirmed;
  {
    ChooserVideos videos;
    gVideos = &videos;
    confirmed = RunFileDialog(ChooserKind::PictureOpen, &r);
    gVideos = nullptr;
  }
  if (!confirmed) return 0;
  ChosenDirectory(directory, kChoiceTextSize, path, NameOffset(r));
  ChosenExtension(extension, kChoiceExtensionSize, path, ExtensionOffset(r));
  if (!extension[0]) AppendFilterExtension(path, extension, r, false);
  *drive = ChosenDrive(path);
  ChosenName(name, kChoiceTextSize, path, NameOffset(r));
  FoldToLower(name);
  RememberDirectory(directory);
  return 1;
}

PictureChoice ChooseAndLoadPicture(HWND owner, const PictureRequest& r, ProgramState* ps, ChosenPicture* picture) {
  FileChoice& f = *r.choice;
  if (f.Path != r.proposal) std::snprintf(f.Path, sizeof f.Path, "%s", r.proposal);
  if (ShowPictureOpenDialog(f.Path, f.Name, f.Directory, f.Extension, &f.Drive, ps->CurrentPath, r.filter, r.title,
                            owner) != 1)
    return PictureChoice::kNone;
  if (r.chosen) r.chosen();
  picture->samples = nullptr;
  InitImageHeader(&picture->header);
  InitImageMetadata(&picture->metadata);
  if (!LoadImageFile(f.Path, f.Extension, r.showLoadErrors, &picture->samples, &picture->header,
                     &picture->metadata) ||
      !picture->samples || picture->header.width < 1 || picture->header.height < 1) {
    FreeMem(&picture->samples);
    ShowMessageBoxF(owner, kTitleError, MB_OK | MB_ICONSTOP, r.failText, f.Path);
    return PictureChoice::kFailed;
  }
  return PictureChoice::kLoaded;
}
