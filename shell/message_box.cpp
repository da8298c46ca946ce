/*
 * Sends every message box through one function. It picks the owner with ModalOwner, then hands the
 * box to a test handler when one is set, or else shows the real box with long runs broken. The
 * handler and its context are shared between threads under one mutex. ModalOwner walks the windows
 * of the frame's thread to find the most deeply owned enabled dialog.
 */
#include "message_box.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "desktop.h"   // gFrameWindow

namespace {

std::mutex gHandlerMutex;
MessageBoxHandler gHandler = nullptr;
void* gHandlerContext = nullptr;

// How many owners up from `window` the frame is; 0 when it is not above.
int DepthUnder(HWND window, HWND frame) {
  int depth = 0;
  // Walks the owner chain upward. For a window owned by a dialog that the frame owns, the result
  // is 2.
  for (HWND w = GetWindow(window, GW_OWNER); w; w = GetWindow(w, GW_OWNER)) {
    ++depth;
    if (w == frame) return depth;
  }
  return 0;
}

struct WorkingWindow {
  HWND frame;
  HWND found;
  int depth;
};

BOOL CALLBACK ConsiderWindow(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<WorkingWindow*>(param);
  if (!IsWindowVisible(window) || !IsWindowEnabled(window)) return TRUE;
  const int depth = DepthUnder(window, search->frame);
  // Strictly greater, so among windows of equal depth the first one enumerated is kept.
  if (depth > search->depth) {
    search->found = window;
    search->depth = depth;
  }
  return TRUE;
}

}  // namespace

HWND ModalOwner(HWND proposal) {
  const HWND frame = gFrameWindow;
  if (!frame || !IsWindow(frame)) return proposal;
  const bool frameEnabled = IsWindowEnabled(frame) != 0;
  const DWORD frameThread = GetWindowThreadProcessId(frame, nullptr);
  // Off the frame's thread no enumeration is done; only a proposal of the disabled frame becomes
  // null.
  if (GetCurrentThreadId() != frameThread) return proposal == frame && !frameEnabled ? nullptr : proposal;
  if (frameEnabled) return proposal && IsWindow(proposal) ? proposal : frame;
  WorkingWindow search{frame, nullptr, 0};
  EnumThreadWindows(frameThread, ConsiderWindow, reinterpret_cast<LPARAM>(&search));
  if (search.found) return search.found;
  if (proposal && IsWindow(proposal) && IsWindowEnabled(proposal)) return proposal;
  return frame;
}

std::string BreakLongRuns(const char* text, size_t longest) {
  std::string out;
  size_t run = 0, lastSlash = std::string::npos;   // in out, of the run going on
  for (const char* c = text; *c; ++c) {
    out += *c;
    if (*c == ' ' || *c == '\n' || *c == '\t') {
      run = 0;
      lastSlash = std::string::npos;
      continue;
    }
    if (*c == '\\') lastSlash = out.size();
    if (++run <= longest) continue;
    // Break after the run's last backslash, else right here.
    const size_t at = lastSlash != std::string::npos && lastSlash < out.size() ? lastSlash : out.size() - 1;
    out.insert(at, 1, '\n');
    run = out.size() - at - 1;
    lastSlash = std::string::npos;
  }
  return out;
}

int ShowMessageBox(HWND owner, const char* text, const char* title, UINT type) {
  if (!text) text = "";
  if (!title) title = "";
  MessageBoxHandler handler;
  void* context;
  {
    std::lock_guard<std::mutex> lock(gHandlerMutex);
    // Copied under the lock and called outside it, so a handler may call SetMessageBoxHandler
    // without deadlocking on the mutex.
    handler = gHandler;
    context = gHandlerContext;
  }
  owner = ModalOwner(owner);
  if (handler) return handler(context, owner, text, title, type);
  // Only the real box gets the broken lines; a handler sees the text unchanged.
  return MessageBoxA(owner, BreakLongRuns(text, kLongestRun).c_str(), title, type);
}

int ShowMessageBoxF(HWND owner, const char* title, UINT type, const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  // Longer output is cut to 2047 characters, and a null format gives an empty text.
  std::vsnprintf(text, sizeof text, format ? format : "", args);
  va_end(args);
  return ShowMessageBox(owner, text, title, type);
}

void SetMessageBoxHandler(MessageBoxHandler handler, void* context) {
  std::lock_guard<std::mutex> lock(gHandlerMutex);
  gHandler = handler;
  gHandlerContext = context;
}
