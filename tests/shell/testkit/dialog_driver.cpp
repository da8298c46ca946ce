/*
 * Runs scripted steps against modal dialogs created on the test's thread, and watches the texts a
 * single control is given. A CBT hook records each dialog window when it is created and drops it
 * when it is destroyed. A thread timer ticks every 10 ms inside whatever message loop is running
 * and hands the front step to the newest usable dialog. Both callbacks reach the driver through a
 * thread-local pointer, so only one driver may exist per thread. When the deadline passes, the
 * tick cancels every open dialog and drops the remaining steps.
 */
#include "dialog_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// The constructor sets this pointer and the destructor clears it; the hook and timer procedures
// carry no user data and reach the driver only through it.
thread_local DialogDriver* tActiveDriver = nullptr;
constexpr UINT kTickMs = 10;

bool IsDialogWindow(HWND hwnd) {
  char cls[16];
  // #32770 is the class name of standard dialog windows; a longer class name is cut short by the
  // buffer and does not match.
  return GetClassNameA(hwnd, cls, sizeof cls) > 0 && std::strcmp(cls, "#32770") == 0;
}

}  // namespace

// The deadline may wrap around in DWORD; Tick compares by signed difference, so the time limit
// still holds across a tick-count overflow.
DialogDriver::DialogDriver(DWORD timeLimitMs) : deadline_(GetTickCount() + timeLimitMs) {
  if (tActiveDriver) ADD_FAILURE() << "one dialog driver per thread";
  tActiveDriver = this;
  // The hook is limited to this thread, so dialogs created on other threads are never recorded.
  hook_ = SetWindowsHookExA(WH_CBT, &DialogDriver::CbtProc, nullptr, GetCurrentThreadId());
  // A null window makes this a thread timer: TimerProc is called from any loop on this thread that
  // dispatches messages, including modal ones.
  timer_ = SetTimer(nullptr, 0, kTickMs, &DialogDriver::TimerProc);
  if (!hook_ || !timer_) ADD_FAILURE() << "dialog driver could not hook this thread";
}

DialogDriver::~DialogDriver() {
  if (timer_) KillTimer(nullptr, timer_);
  if (hook_) UnhookWindowsHookEx(hook_);
  tActiveDriver = nullptr;
  // After a time-out the failure has already been reported, so steps left then are not reported
  // again.
  if (!steps_.empty() && !expired_) ADD_FAILURE() << steps_.size() << " dialog step(s) never ran";
}

DialogDriver& DialogDriver::Then(const char* title, std::function<void(HWND)> step) {
  // A one-shot step is a poll that always reports success, so Tick runs it exactly once.
  return Until(title, [step](HWND dlg) {
    step(dlg);
    return true;
  });
}

DialogDriver& DialogDriver::Until(const char* title, std::function<bool(HWND)> poll) {
  // A null title is stored as an empty string with anyTitle set; an empty string passed in, by
  // contrast, matches only a window whose title is empty.
  steps_.push_back(Step{title ? title : "", title == nullptr, std::move(poll)});
  return *this;
}

void DialogDriver::Click(HWND dlg, int id) {
  // The button's handle goes in lParam, as a real click's notification carries it; the message is
  // sent, so the dialog has handled it when Click returns.
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

std::string DialogDriver::ItemText(HWND dlg, int id) {
  char text[1024] = "";
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}

void DialogDriver::SetItemText(HWND dlg, int id, const char* text) { SetDlgItemTextA(dlg, id, text); }

std::string DialogDriver::Title(HWND dlg) {
  char text[256] = "";
  GetWindowTextA(dlg, text, sizeof text);
  return text;
}

void DialogDriver::HoldForAShot() {
  const char* ms = std::getenv("TYVORN_SHOT_PAUSE");
  if (!ms) return;
  // What the step changed is painted before the thread sleeps.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND w, LPARAM) {
        RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        return TRUE;
      },
      0);
  // atoi reads the variable's text as milliseconds; a value that is not a number gives a pause of
  // 0.
  Sleep(DWORD(std::atoi(ms)));
}

int DialogDriver::CountWindows(const char* title) {
  struct Search {
    std::string title;
    int count;
  } s{title, 0};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND w, LPARAM p) {
        auto* s = reinterpret_cast<Search*>(p);
        if (Title(w) == s->title) ++s->count;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&s));
  return s.count;
}

LRESULT CALLBACK DialogDriver::CbtProc(int code, WPARAM wParam, LPARAM lParam) {
  DialogDriver* self = tActiveDriver;
  if (self) {
    const HWND hwnd = reinterpret_cast<HWND>(wParam);
    // The class is already known at HCBT_CREATEWND, so only dialog windows are recorded, in order
    // of creation.
    if (code == HCBT_CREATEWND && IsDialogWindow(hwnd)) {
      self->dialogs_.push_back(hwnd);
      ++self->seen_;
    } else if (code == HCBT_DESTROYWND) {
      // Every destroyed window is removed from the list; a window that was never recorded leaves
      // it unchanged.
      self->dialogs_.erase(std::remove(self->dialogs_.begin(), self->dialogs_.end(), hwnd), self->dialogs_.end());
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

void CALLBACK DialogDriver::TimerProc(HWND, UINT, UINT_PTR, DWORD) {
  if (tActiveDriver) tActiveDriver->Tick();
}

HWND DialogDriver::Newest() const {
  // Pages of a tab control are dialogs too, but children: steps go to the
  // window that holds them.
  for (auto it = dialogs_.rbegin(); it != dialogs_.rend(); ++it)
    if (IsWindowVisible(*it) && IsWindowEnabled(*it) && !(GetWindowLongA(*it, GWL_STYLE) & WS_CHILD)) return *it;
  return nullptr;
}

void DialogDriver::Tick() {
  // The signed difference of tick counts becomes non-negative once the deadline is reached, even
  // if the counter has wrapped.
  if (int(GetTickCount() - deadline_) >= 0) {
    // With no dialog open there is nothing to end and nothing is reported; steps left over are
    // reported by the destructor instead.
    if (dialogs_.empty()) return;
    if (!expired_)
      ADD_FAILURE() << "dialog \"" << Title(dialogs_.back()) << "\" still open at the time limit with "
                    << steps_.size() << " step(s) left";
    expired_ = true;
    steps_.clear();
    // Dialogs are cancelled newest first, so nested modal dialogs end from the inside out.
    for (auto it = dialogs_.rbegin(); it != dialogs_.rend(); ++it) EndDialog(*it, IDCANCEL);
    return;
  }
  if (steps_.empty()) return;
  const HWND dlg = Newest();
  // No step runs while the newest dialog is hidden or disabled, or while no dialog is open.
  if (!dlg) return;
  // A step with a title is not skipped: it waits until the newest dialog carries that title.
  if (!steps_.front().anyTitle && Title(dlg) != steps_.front().title) return;
  // Taken off first: the step may open a nested modal loop in which the next
  // ticks run the following steps.
  Step step = std::move(steps_.front());
  steps_.pop_front();
  // A poll that has not finished goes back to the front, so it stays ahead of any steps still
  // queued after it.
  if (!step.run(dlg)) steps_.push_front(std::move(step));
}

TextWatch* TextWatch::active_ = nullptr;

TextWatch::TextWatch(HWND control, std::function<void(const std::string&)> onText)
    : onText_(std::move(onText)), control_(control) {
  // Proc uses only the newest watch, so two watches at once would share one pointer, and either
  // destructor would clear it for both.
  active_ = this;
  // This subclasses the control. SetWindowLongPtrA returns the previous procedure, which Proc
  // forwards every message to and the destructor restores.
  proc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(control_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TextWatch::Proc)));
}

TextWatch::~TextWatch() {
  SetWindowLongPtrA(control_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc_));
  active_ = nullptr;
}

LRESULT CALLBACK TextWatch::Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  TextWatch* self = active_;
  // The callback runs before the message is forwarded, so it sees each new text while the setting
  // code is still inside the WM_SETTEXT call.
  if (msg == WM_SETTEXT && lp) self->onText_(reinterpret_cast<const char*>(lp));
  return CallWindowProcA(self->proc_, w, msg, wp, lp);
}
