/*
 * Finds the parts of a platform file dialog from the window that a DialogDriver step receives, and
 * works them the way a user would. Every helper first climbs to the root window with Explorer, so
 * a step may pass either the dialog or its hook child. The name, filter and button helpers then
 * reach controls by fixed ids, while ClickFile goes through the shell view's list control.
 * SelectFile and ClickFile both end with the hook hearing of a selection: one by a sent
 * notification, the other by posted mouse clicks.
 */
#include "chooser_hands.h"

#include <commctrl.h>
#include <commdlg.h>

#include <cstring>

#include "dialog_driver.h"

namespace chooserhands {
namespace {

// These are fixed control ids of the platform dialog: the plain file-name edit, the combo box that
// otherwise holds the name edit, and the file-type box.
constexpr int kNameEdit = 1152;
constexpr int kNameCombo = 1148;
constexpr int kFilterCombo = 1136;

}  // namespace

HWND Explorer(HWND dlg) { return GetAncestor(dlg, GA_ROOT); }

// The hook's child is found as a window of the standard dialog class atom under the root window.
HWND HookDialog(HWND dlg) { return FindWindowExA(Explorer(dlg), nullptr, MAKEINTATOM(32770), nullptr); }

HWND NameField(HWND dlg) {
  const HWND explorer = Explorer(dlg);
  if (const HWND edit = GetDlgItem(explorer, kNameEdit)) return edit;
  // When the root has no plain name edit, the edit inside the name combo box is used instead.
  const HWND combo = FindWindowExA(GetDlgItem(explorer, kNameCombo), nullptr, "ComboBox", nullptr);
  return FindWindowExA(combo, nullptr, "Edit", nullptr);
}

std::string NameText(HWND dlg) {
  char text[1024] = "";
  GetWindowTextA(NameField(dlg), text, sizeof text);
  return text;
}

void TypeName(HWND dlg, const std::string& text) { SetWindowTextA(NameField(dlg), text.c_str()); }

void SelectFile(HWND dlg, const std::string& name) {
  TypeName(dlg, name);
  OFNOTIFYA notify{};
  notify.hdr.hwndFrom = Explorer(dlg);
  // Only the header's source and code are filled in; the hook receives them as a selection change
  // reported by the dialog.
  notify.hdr.code = UINT(CDN_SELCHANGE);
  SendMessageA(HookDialog(dlg), WM_NOTIFY, 0, LPARAM(&notify));
}

bool ClickFile(HWND dlg, const std::string& name) {
  const HWND view = FindWindowExA(Explorer(dlg), nullptr, "SHELLDLL_DefView", nullptr);
  const HWND list = FindWindowExA(view, nullptr, "SysListView32", nullptr);
  LVFINDINFOA find{};
  find.flags = LVFI_STRING;
  find.psz = name.c_str();
  // A start index of -1 searches from the first item; a missing list or an unknown name gives -1,
  // and the function returns false.
  const int item = list ? int(SendMessageA(list, LVM_FINDITEMA, WPARAM(-1), LPARAM(&find))) : -1;
  if (item < 0) return false;
  SendMessageA(list, LVM_ENSUREVISIBLE, WPARAM(item), FALSE);
  RECT r{};
  // LVM_GETITEMRECT reads which part of the item to measure from left on input; here that part is
  // the label.
  r.left = LVIR_LABEL;
  if (!SendMessageA(list, LVM_GETITEMRECT, WPARAM(item), LPARAM(&r))) return false;
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  // The clicks are posted rather than sent, so they arrive through the dialog's own message loop
  // after this step returns.
  PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(list, WM_LBUTTONUP, 0, at);
  return true;
}

void PickFilter(HWND dlg, int index) {
  const HWND explorer = Explorer(dlg);
  const HWND combo = GetDlgItem(explorer, kFilterCombo);
  // The filter index counts from 1 and the combo box from 0. CB_SETCURSEL sends no notification,
  // so the WM_COMMAND with CBN_SELENDOK is what makes the dialog act on the new choice.
  SendMessageA(combo, CB_SETCURSEL, WPARAM(index - 1), 0);
  SendMessageA(explorer, WM_COMMAND, MAKEWPARAM(kFilterCombo, CBN_SELENDOK), LPARAM(combo));
}

void Press(HWND dlg, int id) { DialogDriver::Click(Explorer(dlg), id); }

std::string ButtonText(HWND dlg, int id) {
  for (HWND c = GetWindow(Explorer(dlg), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[16] = "";
    GetClassNameA(c, cls, sizeof cls);
    // Matching the class as well as the id skips other controls, such as tool bar parts, that
    // share the id.
    if (GetDlgCtrlID(c) == id && std::strcmp(cls, "Button") == 0) {
      char text[64] = "";
      GetWindowTextA(c, text, sizeof text);
      return text;
    }
  }
  return "(none)";
}

}  // namespace chooserhands
