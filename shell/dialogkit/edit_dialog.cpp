/*
 * Dispatches the messages of an editing dialog described by an EditDialog. Commands and scroll
 * requests are offered to the kit's parts in a fixed order (target radio, control table, preview
 * pane, apply, cancel), and only what none of them takes reaches the dialog's own steps. User
 * input is dropped while the frame is not open.
 */
#include "edit_dialog.h"

namespace {

BOOL Command(const EditDialog& d, HWND dialog, int id, int notification) {
  DialogFrame* f = d.frame;
  if (HandleTargetRadio(f, id)) return TRUE;
  if (d.table && HandleTableCommand(dialog, *d.table, f->ps, id, notification)) {
    if (d.changed) d.changed(dialog);
    return TRUE;
  }
  // refresh is called without a null check, so a dialog that names a pane must also name refresh.
  if (d.pane && HandlePreviewButton(d.pane, id)) {
    d.refresh();
    return TRUE;
  }
  if (d.applyId && id == d.applyId) {
    CommitDialogFrame(f, d.apply, nullptr);
    return TRUE;
  }
  // IDCANCEL (Esc, the close box) cancels only when a cancelId is set; otherwise it goes on to the
  // dialog's own command.
  if (d.cancelId && (id == d.cancelId || id == IDCANCEL)) {
    CancelDialogFrame(f);
    return TRUE;
  }
  return d.command ? d.command(dialog, id, notification) : FALSE;
}

void Scroll(const EditDialog& d, HWND dialog, HWND bar, WPARAM request) {
  if (d.pane && HandlePreviewScroll(d.pane, bar, request)) {
    d.refresh();
  } else if (d.table && HandleTableScroll(dialog, *d.table, d.frame->ps, bar, request)) {
    if (d.changed) d.changed(dialog);
  } else if (d.scroll) {
    d.scroll(dialog, bar, request);
  }
}

}  // namespace

INT_PTR EditDialogMessage(const EditDialog& d, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // What the user does reaches the dialog only while its frame is open: the
  // way out has freed the pictures and bitmaps its handlers work on.
  const bool open = d.frame->open;
  switch (message) {
    case WM_INITDIALOG:
      return d.open(dialog);
    case WM_COMMAND:
      return open && Command(d, dialog, LOWORD(wParam), HIWORD(wParam));
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (!open) return FALSE;
      Scroll(d, dialog, reinterpret_cast<HWND>(lParam), wParam);
      return TRUE;
    case WM_LBUTTONUP:
      if (!open) return FALSE;
      // Without a click step this breaks out of the switch, so the message reaches the dialog's
      // message step.
      if (!d.click) break;
      d.click(lParam);
      return TRUE;
    // Handled whether or not the frame is open, so a dialog ended from outside still reaches
    // DialogFrameDestroyed.
    case WM_DESTROY:
      DialogFrameDestroyed(d.frame);
      return FALSE;
  }
  return d.message ? d.message(dialog, message, wParam, lParam) : FALSE;
}
