#include "shell/walk/win_walk_host.h"

#include <cstdio>

#include "shell/desktop.h"
#include "shell/message_box.h"
#include "shell/workers.h"

namespace {

constexpr DWORD kPauseStepMs = 200;

}  // namespace

WinWalkHost::WinWalkHost(ProgramState* ps, HWND progress, int stepId, int elapsedId)
    : ps_(ps), progress_(progress), stepId_(stepId), elapsedId_(elapsedId), thread_(GetCurrentThreadId()) {}

void WinWalkHost::Message(HostMessage kind, const char* text) {
  const HWND owner = progress_ ? progress_ : ProgramFrame();
  if (kind == HostMessage::kError)
    ShowMessageBox(owner, text, kTitleError, MB_OK | MB_ICONSTOP);
  else
    ShowMessageBox(owner, text, kTitleNote, MB_OK | MB_ICONEXCLAMATION);
}

void WinWalkHost::ShowStep(const char* text) {
  if (progress_ && stepId_ && GetCurrentThreadId() == thread_) SetDlgItemTextA(progress_, stepId_, text);
}

void WinWalkHost::ShowElapsed() {
  // Long operators call this from worker threads too; only the dialog's
  // own thread writes into it.
  if (!progress_ || !elapsedId_ || GetCurrentThreadId() != thread_) return;
  char text[64];
  FormatElapsed(text, sizeof text, GetTickCount(), ps_->RunStartTick);
  SetDlgItemTextA(progress_, elapsedId_, text);
}

bool WinWalkHost::Poll() {
  // A quit confirmed meanwhile stops the walk as an abort does, also when it
  // is paused; the program ends once the walk has returned.
  if (PumpPendingMessages()) ps_->AbortRequested = 1;
  while (ps_->PauseRequested && !ps_->AbortRequested) {
    Sleep(kPauseStepMs);
    if (PumpPendingMessages()) ps_->AbortRequested = 1;
  }
  ShowElapsed();
  return ps_->AbortRequested != 0;
}

HWND ProgramFrame() { return IsWindow(gFrameWindow) ? gFrameWindow : nullptr; }

void FormatElapsed(char* text, size_t capacity, DWORD now, DWORD start) {
  const DWORD s = (now - start) / 1000;
  std::snprintf(text, capacity, "%ld : %02ld : %02ld", long(s / 3600), long((s / 60) % 60), long(s % 60));
}
