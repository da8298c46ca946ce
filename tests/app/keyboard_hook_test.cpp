// The keyboard hook on real dialogs: every key of its tables on a dialog of
// every template that registers, the capture dialog's full screen, and keys
// typed into "puffercopy", "pufferdelete" and the frame with the hook that
// start-up installs.
//
// The program runs itself on a desktop of its own (private_desktop.h).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "app/frame_window.h"
#include "app/menu_commands.h"
#include "shell/hotkey_titles.h"
#include "shell/keyboard_hook.h"
#include "shell/menu_ids.h"
#include "tests/app/app_fixture.h"
#include "tests/shell/testkit/dialog_driver.h"
#include "tests/shell/testkit/dialog_template.h"
#include "tests/shell/testkit/message_script.h"

namespace {

std::string Pid() { return std::to_string(GetCurrentProcessId()); }

// --- typing and waiting

void Press(UINT key, std::initializer_list<UINT> modifiers = {}) {
  // Each modifier goes down before the key and comes up after it, so the hook sees the key while
  // the modifiers are still held. The events go into the system input stream, not into one window,
  // so they reach whichever window is in the foreground.
  for (UINT m : modifiers) keybd_event(BYTE(m), 0, 0, 0);
  keybd_event(BYTE(key), 0, 0, 0);
  keybd_event(BYTE(key), 0, KEYEVENTF_KEYUP, 0);
  for (UINT m : modifiers) keybd_event(BYTE(m), 0, KEYEVENTF_KEYUP, 0);
}

void PumpFor(DWORD ms) {
  // The wait is measured by a signed difference, so it still ends when the tick count wraps. For
  // example, at 0xFFFFFF00 plus 512 ms the end becomes 0x100, and now minus end is 0xFFFFFE00,
  // which reads as -512 and keeps the loop going.
  const DWORD end = GetTickCount() + ms;
  while (int(GetTickCount() - end) < 0) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    // The short sleep between passes keeps the loop from spinning while the queue is empty.
    Sleep(5);
  }
}

// The modifiers the hook sees, without typing them.
void Hold(std::initializer_list<UINT> modifiers) {
  BYTE state[256];
  GetKeyboardState(state);
  // Both the generic and the left-hand modifier entries are cleared first, so a modifier left over
  // from an earlier call cannot count as held. The high bit 0x80 marks a key as down in this
  // thread's key state.
  for (UINT m : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LSHIFT, VK_LCONTROL, VK_LMENU}) state[m] = 0;
  for (UINT m : modifiers) state[m] = 0x80;
  SetKeyboardState(state);
}

// --- dialogs that register under a family and note the commands they get

struct Registered {
  int family = -1;           // -1: does not register
  int endOn = 0;             // a modal dialog ends on this command
  UINT pressAtStart = 0;     // a key typed once the dialog is up
  UINT waitMs = 5000;        // after it, how long a modal dialog waits for its command
  // When set, the first command starts a message pump inside the dialog procedure. That lets tests
  // see whether a key can reach the dialog a second time while its command is still running.
  bool pumpOnCommand = false;
  // Counts the commands recorded while pumping is on. It is never lowered.
  int depth = 0;
  std::vector<int> commands;
};

// The Registered record travels in lParam at WM_INITDIALOG and is then kept in DWLP_USER. Messages
// that come before WM_INITDIALOG therefore see a null record.
INT_PTR CALLBACK RecordingProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* r = reinterpret_cast<Registered*>(GetWindowLongPtrA(dlg, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(dlg, DWLP_USER, lParam);
      r = reinterpret_cast<Registered*>(lParam);
      // Titles of this process only.
      char title[64] = "";
      GetWindowTextA(dlg, title, sizeof title);
      // The title is changed before the dialog registers, so registration already sees the title
      // with the process id. An untitled dialog keeps its empty title.
      if (title[0]) SetWindowTextA(dlg, (std::string(title) + " " + Pid()).c_str());
      if (r->family >= 0) RegisterHotKeyDialog(HotKeyFamily(r->family), dlg);
      // Timer 1 types the key 50 ms after start-up, once the dialog can be active. Timer 2 is a
      // timeout that ends a modal dialog with -1 when no awaited command came.
      if (r->pressAtStart) SetTimer(dlg, 1, 50, nullptr);
      return TRUE;
    }
    case WM_TIMER:
      KillTimer(dlg, wParam);
      if (wParam == 1) {
        Press(r->pressAtStart);
        SetTimer(dlg, 2, r->waitMs, nullptr);
      } else {
        EndDialog(dlg, -1);   // the key never came
      }
      return TRUE;
    case WM_COMMAND:
      // A nonzero lParam is a control handle, so only commands without one are recorded.
      if (!r || lParam) return FALSE;   // control notifications
      r->commands.push_back(LOWORD(wParam));
      if (r->endOn && LOWORD(wParam) == r->endOn) EndDialog(dlg, 1);
      // A long run that keeps the window alive, started once.
      if (r->pumpOnCommand && r->depth++ == 0) PumpFor(300);
      return TRUE;
  }
  return FALSE;
}

// A modeless dialog of the template, made active: the program's own
// template where it has one, else a stand-in titled like the template.
HWND OpenActive(const char* templateName, Registered* r) {
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  const LPARAM param = reinterpret_cast<LPARAM>(r);
  HWND dlg = nullptr;
  // FindResourceA looks only in the running module. Any name without a dialog resource there gets
  // an in-memory 160 by 80 template titled with the name; the empty name is one such case.
  if (FindResourceA(instance, templateName, RT_DIALOG)) {
    dlg = CreateDialogParamA(instance, templateName, nullptr, RecordingProc, param);
  } else {
    const DialogTemplate stand(templateName, 160, 80, WS_POPUP | WS_CAPTION | WS_SYSMENU);
    dlg = CreateDialogIndirectParamA(instance, stand.Get(), nullptr, RecordingProc, param);
  }
  ShowWindow(dlg, SW_SHOW);
  // The dialog is brought to the foreground and made active, because the tests require it to be
  // the thread's active window before any key is sent.
  SetForegroundWindow(dlg);
  SetActiveWindow(dlg);
  return dlg;
}

INT_PTR RunModal(const char* title, Registered* r, HWND owner = nullptr) {
  // DialogBoxIndirectParamA disables the owner while the dialog runs. It returns what EndDialog is
  // given: 1 on the endOn command, -1 on the timeout.
  const DialogTemplate stand(title, 160, 80, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
  return DialogBoxIndirectParamA(GetModuleHandleA(nullptr), stand.Get(), owner, RecordingProc,
                                 reinterpret_cast<LPARAM>(r));
}

// --- every key on every template

// The keys of each family as the dialogs' own descriptions give them: Esc,
// F12 (0: nothing) and the other keys with their modifier.
struct FamilyKeys {
  HotKeyFamily family;
  std::vector<const char*> templates;
  // These are the ids sent for Escape and F12; 0 means the key should bring no command at all.
  int escape, f12;
  // The keys are written as "Modifier+Key", the form Expected builds, for example "Shift+Up".
  std::map<std::string, int> others;
};

const std::vector<FamilyKeys>& AllFamilies() {
  // The table is built on the first call and kept for the life of the process.
  static const std::vector<FamilyKeys> families = {
      {kHotKeyFilter, {"filtersetup3"}, 102, 101, {}},
      {kHotKeyContrast, {"kontrastierung2"}, 102, 101, {}},
      {kHotKeyPalette, {"farbpalette"}, 131, 130, {}},
      {kHotKeyNoise, {"rauschfilter"}, 101, 102, {}},
      {kHotKeyPointSpread,
       {"POINTSPREADFCT800", "POINTSPREADFCT1024"},
       102,
       103,
       {{"Up", 122}, {"Down", 119}, {"Left", 121}, {"Right", 120}, {"Shift+Up", 204}, {"Shift+Down", 201},
        {"Shift+Left", 203}, {"Shift+Right", 202}}},
      {kHotKeyPattern,
       {"passmuster800", "passmuster1024", "koordadding800", "koordadding1024", "derotadding800",
        "derotadding1024"},
       102,
       104,
       {{"Ctrl+PgUp", 105}, {"Ctrl+PgDn", 106}}},
      {kHotKeyEnlarge,
       {"vergroessern800", "vergroessern1024"},
       102,
       103,
       {{"Up", 114}, {"Down", 111}, {"Left", 113}, {"Right", 112}, {"Shift+Up", 204}, {"Shift+Down", 201},
        {"Shift+Left", 203}, {"Shift+Right", 202}, {"Ctrl+Left", 122}, {"Ctrl+Right", 121}, {"Alt+Left", 206},
        {"Alt+Right", 205}}},
      {kHotKeyMirror, {"flipmirror800", "flipmirror1024"}, 0, 0, {}},
      {kHotKeySeries, {"ueberlagermethode2", "rezentrieren", "bildseriereadding"}, 102, 103, {}},
      {kHotKeyFlat, {"flatfield800", "flatfield1024"}, 103, 104, {}},
      {kHotKeyDark, {"dunkelfeld800", "dunkelfeld1024"}, 107, 108, {}},
      {kHotKeyManual,
       {"handanpass800", "handanpass1024"},
       113,
       102,
       {{"Up", 108}, {"Down", 105}, {"Left", 107}, {"Right", 106}}},
      {kHotKeySelect, {"bildanpass800", "bildanpass1024"}, 103, 104, {}},
      {kHotKeyShift,
       {"shiftdifferenz800", "shiftdifferenz1024"},
       104,
       105,
       {{"Up", 121}, {"Down", 118}, {"Left", 120}, {"Right", 119}, {"Shift+Up", 204}, {"Shift+Down", 201},
        {"Shift+Left", 203}, {"Shift+Right", 202}}},
      {kHotKeyCopy, {"puffercopy"}, 109, 110, {}},
      {kHotKeyDelete, {"pufferdelete"}, 106, 105, {}},
      {kHotKeyRgb,
       {"rgbkorrektur800", "rgbkorrektur1024"},
       0,
       104,
       {{"Ctrl+Up", 117}, {"Ctrl+Down", 114}, {"Ctrl+Left", 116}, {"Ctrl+Right", 115}, {"Alt+Up", 111},
        {"Alt+Down", 108}, {"Alt+Left", 110}, {"Alt+Right", 109}, {"Ctrl+PgUp", 118}, {"Ctrl+PgDn", 113},
        {"Alt+PgUp", 106}, {"Alt+PgDn", 107}}},
      {kHotKeyFormats, {"grafiksetup"}, 0, 0, {}},
      {kHotKeyAvi, {"aviripper"}, 0, 0, {}},
      {kHotKeyBatch, {"batchprocess", "batchweiter"}, 101, 0, {}},
      {kHotKeyCapture, {"dxaufnahme800", "dxaufnahme1024", "dxaufnahme1280"}, 112, 0, {}},
      {kHotKeyStacking, {"ueberlagermethode3"}, 0, 0, {}},
  };
  return families;
}

struct Key {
  const char* name;
  UINT vk;
};
// F1, F11, A and K appear in no family's map, so every dialog must get nothing for them. Plain
// PgUp and PgDn likewise map to nothing.
constexpr Key kKeys[] = {{"Esc", VK_ESCAPE}, {"F12", VK_F12},  {"Up", VK_UP},     {"Down", VK_DOWN},
                         {"Left", VK_LEFT},  {"Right", VK_RIGHT}, {"PgUp", VK_PRIOR}, {"PgDn", VK_NEXT},
                         {"F1", VK_F1},      {"F11", VK_F11},   {"A", 'A'},         {"K", 'K'}};

struct Held {
  const char* name;
  std::vector<UINT> keys;
};
// The eight sets cover no modifier, each single modifier and each combination of them. The empty
// name marks the unmodified press.
const Held kHeld[] = {{"", {}},
                      {"Shift", {VK_SHIFT}},
                      {"Ctrl", {VK_CONTROL}},
                      {"Alt", {VK_MENU}},
                      {"Ctrl+Alt", {VK_CONTROL, VK_MENU}},
                      {"Ctrl+Shift", {VK_CONTROL, VK_SHIFT}},
                      {"Alt+Shift", {VK_MENU, VK_SHIFT}},
                      {"Ctrl+Alt+Shift", {VK_CONTROL, VK_MENU, VK_SHIFT}}};

bool Has(const Held& h, UINT vk) {
  for (UINT k : h.keys)
    if (k == vk) return true;
  return false;
}

// What the family's dialog should get: the modifier that decides is the
// first held of Ctrl, Alt, Shift (Up, Down), Ctrl, Shift, Alt (Left, Right)
// or Ctrl, Alt (pages).
int Expected(const FamilyKeys& f, const Key& key, const Held& held) {
  // Escape and F12 ignore the held modifiers. For example, Left with Ctrl and Shift held decides
  // on Ctrl, giving "Ctrl+Left", which is 122 for the enlarge family. Up with Alt and Shift
  // decides on Alt, and "Alt+Up" is missing from the point-spread map, so that family expects
  // nothing even though it has "Shift+Up".
  const std::string name = key.name;
  if (name == "Esc") return f.escape;
  if (name == "F12") return f.f12;
  std::vector<std::pair<const char*, UINT>> order;
  if (name == "Up" || name == "Down") order = {{"Ctrl", VK_CONTROL}, {"Alt", VK_MENU}, {"Shift", VK_SHIFT}};
  else if (name == "Left" || name == "Right") order = {{"Ctrl", VK_CONTROL}, {"Shift", VK_SHIFT}, {"Alt", VK_MENU}};
  else if (name == "PgUp" || name == "PgDn") order = {{"Ctrl", VK_CONTROL}, {"Alt", VK_MENU}};
  else return 0;
  // With no listed modifier held, the bare key name is looked up. That name is found only in the
  // map of the manual family.
  std::string decided = name;
  for (const auto& m : order)
    if (Has(held, m.second)) {
      decided = std::string(m.first) + "+" + name;
      break;
    }
  const auto it = f.others.find(decided);
  return it == f.others.end() ? 0 : it->second;
}

class HotKeyTable : public testing::Test {
 protected:
  // Held keys and the full-screen flag are process-wide, so they are reset to keep them from
  // leaking into the next test.
  void TearDown() override {
    Hold({});
    gProgramState.CaptureFullScreen = 0;
  }
  // The default flags of 1 mean a repeat count of one with the release bits clear: a first press
  // going down.
  static std::vector<int> Hit(Registered* r, UINT vk, std::initializer_list<UINT> held = {}, LPARAM flags = 1,
                              int code = HC_ACTION) {
    r->commands.clear();
    Hold(held);
    // The hook procedure is called directly with the key as wParam. No messages are pumped before
    // the commands are read, so only commands delivered during the call are counted.
    KeyboardHookProc(code, vk, flags);
    Hold({});
    return r->commands;
  }
};

TEST_F(HotKeyTable, RunsWhereNoOtherProgramTakesItsKeys) {
  // No X window: another program taking the X focus would take our
  // foreground with it.
  EXPECT_EQ(nullptr, GetModuleHandleA("winex11.drv"));
  // The name is requested on this thread's own desktop and compared by its first 8 characters
  // only.
  char desktop[64] = "";
  GetUserObjectInformationA(GetThreadDesktop(GetCurrentThreadId()), UOI_NAME, desktop, sizeof desktop, nullptr);
  EXPECT_EQ(0, std::strncmp(desktop, "tyvtest-", 8)) << desktop;
}

// Every key with every set of modifiers on the first template of each
// family; Escape and F12 on the others, which share the family's entry.
TEST_F(HotKeyTable, EveryKeyOnADialogOfEveryTemplate) {
  // Failures are reported for the first 20 mismatches only; the final check still fails on the
  // full count.
  int mismatches = 0;
  for (const FamilyKeys& f : AllFamilies())
    for (const char* name : f.templates) {
      Registered r;
      r.family = f.family;
      const HWND dlg = OpenActive(name, &r);
      ASSERT_EQ(dlg, GetActiveWindow()) << name;
      EXPECT_STREQ(DialogDriver::Title(dlg).c_str(), HotKeyDialogTitle[f.family]) << name;
      // This compares pointers, which works because name is taken from the same vector.
      const bool first = name == f.templates.front();
      for (const Key& key : kKeys)
        for (const Held& held : kHeld) {
          // Templates after the first are checked for Escape and F12 only, with no modifier or a
          // single one: 2 keys times 4 sets gives 8 presses. The first template gets all 12 keys
          // times 8 sets, which is 96.
          if (!first && (held.keys.size() > 1 || (std::strcmp(key.name, "Esc") && std::strcmp(key.name, "F12"))))
            continue;
          r.commands.clear();
          BYTE state[256];
          GetKeyboardState(state);
          // Only the generic modifier entries are set here. That is enough for the expected
          // result, which depends only on which of Shift, Ctrl and Alt are held.
          for (UINT m : {VK_SHIFT, VK_CONTROL, VK_MENU}) state[m] = Has(held, m) ? 0x80 : 0;
          SetKeyboardState(state);
          KeyboardHookProc(HC_ACTION, key.vk, 1);
          const int want = Expected(f, key, held);
          const std::vector<int> expected = want ? std::vector<int>{want} : std::vector<int>{};
          if (r.commands != expected && ++mismatches <= 20)
            ADD_FAILURE() << name << ": " << held.name << (held.name[0] ? "+" : "") << key.name << " gave "
                          << (r.commands.empty() ? 0 : r.commands[0]) << " of " << r.commands.size()
                          << ", expected " << want;
        }
      Hold({});
      DestroyWindow(dlg);
    }
  EXPECT_EQ(0, mismatches);
}

TEST_F(HotKeyTable, OnlyKeysTakenOutOfTheQueueAndGoingDown) {
  Registered r;
  r.family = kHotKeyCopy;
  const HWND dlg = OpenActive("puffercopy", &r);
  // HC_NOREMOVE means the key was only peeked at, and a negative code belongs to no action. Flags
  // of 0xC0000001 set the transition and previous-state bits, which describe a key being released.
  EXPECT_EQ(std::vector<int>{}, Hit(&r, VK_ESCAPE, {}, 1, HC_NOREMOVE)) << "a peek";
  EXPECT_EQ(std::vector<int>{}, Hit(&r, VK_ESCAPE, {}, 1, -1)) << "a code not ours";
  EXPECT_EQ(std::vector<int>{}, Hit(&r, VK_ESCAPE, {}, LPARAM(0xC0000001u))) << "a release";
  EXPECT_EQ(std::vector<int>{}, Hit(&r, VK_MENU, {}, LPARAM(0xC0000001u))) << "Alt released";
  EXPECT_EQ(std::vector<int>{109}, Hit(&r, VK_ESCAPE));
  // A second identical press is delivered again, because nothing holds back a repeat of the same
  // key.
  EXPECT_EQ(std::vector<int>{109}, Hit(&r, VK_ESCAPE)) << "the same key again";
  DestroyWindow(dlg);
}

TEST_F(HotKeyTable, EmptyEntriesMatchNoUntitledDialog) {
  // Every family's title entry is cleared, so no entry can hold a title. The empty template name
  // gives a dialog with an empty title.
  std::memset(HotKeyDialogTitle, 0, sizeof HotKeyDialogTitle);
  Registered r;   // registers nowhere
  const HWND dlg = OpenActive("", &r);
  ASSERT_EQ(dlg, GetActiveWindow());
  EXPECT_EQ(std::vector<int>{}, Hit(&r, VK_ESCAPE));
  EXPECT_EQ(std::vector<int>{}, Hit(&r, VK_F12));
  // Registered without a title it stays unknown too.
  RegisterHotKeyDialog(kHotKeyCopy, dlg);
  EXPECT_EQ(std::vector<int>{}, Hit(&r, VK_ESCAPE));
  DestroyWindow(dlg);
}

TEST_F(HotKeyTable, TheFirstFamilyInTheTableWins) {
  Registered r;
  r.family = kHotKeyCopy;
  const HWND dlg = OpenActive("puffercopy", &r);
  // The window now stands under two families. Filter comes earlier in the table and answers with
  // its own ids, 102 and 101, instead of the copy family's 109 and 110.
  RegisterHotKeyDialog(kHotKeyFilter, dlg);   // the same title in an earlier family
  EXPECT_EQ(std::vector<int>{102}, Hit(&r, VK_ESCAPE));
  EXPECT_EQ(std::vector<int>{101}, Hit(&r, VK_F12));
  DestroyWindow(dlg);
  // The entry Filter took from this dialog is cleared, so it matches no window in later tests.
  std::memset(HotKeyDialogTitle[kHotKeyFilter], 0, kHotKeyTitleSize);
}

TEST_F(HotKeyTable, CaptureInFullScreenTakesEscapeWhereverTheFocusIs) {
  Registered capture;
  capture.family = kHotKeyCapture;
  const HWND captureDlg = OpenActive("dxaufnahme1024", &capture);
  EXPECT_EQ(captureDlg, RegisteredHotKeyDialog(kHotKeyCapture));
  EXPECT_EQ(std::vector<int>{112}, Hit(&capture, VK_ESCAPE));
  gProgramState.CaptureFullScreen = 1;
  // In full-screen capture, Escape gives 200 in place of the 112 from the family table.
  EXPECT_EQ(std::vector<int>{200}, Hit(&capture, VK_ESCAPE));

  Registered other;   // a window of no family in front
  const HWND otherDlg = OpenActive("anderes", &other);
  ASSERT_EQ(otherDlg, GetActiveWindow());
  capture.commands.clear();
  // The dialog in front gets nothing. Escape is sent to the registered capture dialog instead,
  // even though that dialog is not active.
  EXPECT_EQ(std::vector<int>{}, Hit(&other, VK_ESCAPE));
  EXPECT_EQ(std::vector<int>{200}, capture.commands);
  gProgramState.CaptureFullScreen = 0;
  capture.commands.clear();
  Hit(&other, VK_ESCAPE);
  EXPECT_EQ(std::vector<int>{}, capture.commands) << "not in full screen";

  DestroyWindow(captureDlg);
  // Destroying the window clears its registration, so the later Escape in full screen finds no
  // capture dialog to send to.
  EXPECT_EQ(nullptr, RegisteredHotKeyDialog(kHotKeyCapture));
  gProgramState.CaptureFullScreen = 1;
  EXPECT_EQ(std::vector<int>{}, Hit(&other, VK_ESCAPE)) << "the closed capture dialog is not looked for";
  DestroyWindow(otherDlg);
}

// --- typed keys with the hook of start-up

// WM_COMMAND ids that reach dialogs of a title while the log lives, sent or
// posted.
class CommandLog {
 public:
  explicit CommandLog(const char* title) : title_(title) {
    tLog = this;
    // The two hooks run on this thread only. WH_CALLWNDPROC sees sent messages before the window
    // procedure does, and WH_GETMESSAGE sees posted messages as they are retrieved. Together they
    // count a command however it is delivered.
    sent_ = SetWindowsHookExA(WH_CALLWNDPROC, Sent, nullptr, GetCurrentThreadId());
    posted_ = SetWindowsHookExA(WH_GETMESSAGE, Posted, nullptr, GetCurrentThreadId());
  }
  ~CommandLog() {
    UnhookWindowsHookEx(sent_);
    UnhookWindowsHookEx(posted_);
    tLog = nullptr;
  }
  // The ids are returned as a copy, so later commands do not change a vector that has already been
  // read.
  std::vector<int> Ids() const { return ids_; }

 private:
  void Note(HWND window, UINT message, WPARAM wParam) {
    // The title must match exactly, with no process id added. That fits real dialogs of the
    // program, which do not go through RecordingProc.
    if (message == WM_COMMAND && DialogDriver::Title(window) == title_) ids_.push_back(LOWORD(wParam));
  }
  static LRESULT CALLBACK Sent(int code, WPARAM wParam, LPARAM lParam) {
    const auto* m = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && tLog) tLog->Note(m->hwnd, m->message, m->wParam);
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static LRESULT CALLBACK Posted(int code, WPARAM wParam, LPARAM lParam) {
    const auto* m = reinterpret_cast<const MSG*>(lParam);
    // Only retrievals with PM_REMOVE are counted, so a message that is peeked and later removed is
    // logged once.
    if (code == HC_ACTION && wParam == PM_REMOVE && tLog) tLog->Note(m->hwnd, m->message, m->wParam);
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  // The hook procedures are static and reach the live log through this pointer. A second log on
  // the same thread would replace the first until one of them is destroyed.
  static thread_local CommandLog* tLog;
  std::string title_;
  HHOOK sent_, posted_;
  std::vector<int> ids_;
};
thread_local CommandLog* CommandLog::tLog = nullptr;

class KeyboardHookTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The frame's first paint probes DirectX, which makes and ends windows
    // of its own: done here, it cannot take the activation mid-test.
    SetDirectXProbe([] { return 1; });
    // The hook goes in after the fixture is up, and TearDown removes it before the frame is hidden
    // and the fixture ends.
    ASSERT_TRUE(InstallKeyboardHook());
  }
  static void ShowFrame() {
    ShowWindow(Frame(), SW_SHOW);
    UpdateWindow(Frame());
    SetForegroundWindow(Frame());
  }
  void TearDown() override {
    RemoveKeyboardHook();
    ShowWindow(Frame(), SW_HIDE);
    AppTest::TearDown();
  }
};

TEST_F(KeyboardHookTest, EscapeAndF12ReachTheBufferDialogsOnceEach) {
  const struct {
    UINT command;
    const char* title;
    HotKeyFamily family;
    UINT key;
    int id;
  } cases[] = {
      {IDM_BUFFER_COPY, "Puffer kopieren", kHotKeyCopy, VK_ESCAPE, 109},
      {IDM_BUFFER_COPY, "Puffer kopieren", kHotKeyCopy, VK_F12, 110},
      {IDM_BUFFER_DELETE, "Puffer löschen", kHotKeyDelete, VK_ESCAPE, 106},
      {IDM_BUFFER_DELETE, "Puffer löschen", kHotKeyDelete, VK_F12, 105},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.title) + (c.key == VK_F12 ? " F12" : " Esc"));
    LoadPicture(1, "a.fts");   // "&Gut" of the copy needs a picture
    // The family's title entry is cleared before each case, so the final check proves the dialog
    // wrote its title again.
    std::memset(HotKeyDialogTitle[c.family], 0, kHotKeyTitleSize);
    CommandLog log(c.title);
    MessageBoxScript boxes;
    // The answer is queued before the command, because the frame asks its question while
    // SendCommand is still running.
    boxes.Answer(IDNO);   // the frame's question after "&Gut"
    DialogDriver driver(8000);
    const UINT key = c.key;
    // The key is typed through real input once the driver finds the titled dialog, so it passes
    // through the hook that InstallKeyboardHook set up.
    driver.Then(c.title, [key](HWND dlg) {
      SetForegroundWindow(dlg);
      Press(key);
    });
    SendCommand(c.command);
    EXPECT_TRUE(driver.Done());
    // Exactly one id is required. The log counts both sent and posted commands, so a key delivered
    // twice would show here.
    EXPECT_EQ(std::vector<int>{c.id}, log.Ids());
    EXPECT_STREQ(c.title, HotKeyDialogTitle[c.family]) << "the dialog registered its title";
  }
}

TEST_F(KeyboardHookTest, F12SparesADialogDisabledByAModalChild) {
  LoadPicture(1, "a.fts");
  CommandLog log("Puffer kopieren");
  // The child takes F12 itself and ends on it.
  Registered child;
  // The child registers under the flat family, whose F12 id, 104, is also the one that ends it.
  child.family = kHotKeyFlat;
  child.endOn = 104;
  child.pressAtStart = VK_F12;
  DialogDriver driver(20000);
  driver.Then("Puffer kopieren", [&child, &log](HWND dlg) {
    SetForegroundWindow(dlg);
    // A return of 1 means the child ended on its own F12 command and not on the timeout.
    EXPECT_EQ(1, RunModal("Kind", &child, dlg));
    EXPECT_EQ(std::vector<int>{104}, child.commands);
    EXPECT_EQ(std::vector<int>{}, log.Ids()) << "nothing for the dialog the child disabled";
    // Disabled while it is still the active window: F12 is spared, Escape not.
    EnableWindow(dlg, FALSE);
    HandleKeyF12(dlg);
    EXPECT_EQ(std::vector<int>{}, log.Ids());
    HandleKeyEscape(dlg);
  });
  SendCommand(IDM_BUFFER_COPY);
  EXPECT_TRUE(driver.Done());
  // The only logged id is the Escape sent by hand, 109, from the disabled dialog.
  EXPECT_EQ(std::vector<int>{109}, log.Ids());
}

// Records the templates the opener is asked for during one case.
struct OpenedTemplates {
  std::vector<std::string> names;
  HWND focusInside = nullptr;
  Registered* nested = nullptr;   // a dialog the command opens, when set
};

// Replaces the program's dialog opener and returns 0 when no nested dialog is set.
INT_PTR RecordOpen(void* context, HWND, const char* templateName, DLGPROC) {
  auto* o = static_cast<OpenedTemplates*>(context);
  o->names.push_back(templateName);
  // The dialog takes the focus while it is open.
  SetFocus(gFrameWindow);
  // RunModal does not return until the nested dialog ends, so any key it takes arrives while the
  // opener call is still running.
  if (o->nested) return RunModal(templateName, o->nested);
  return 0;
}

TEST_F(KeyboardHookTest, CtrlKFPOpenTheirDialogsFromTheFrameAndGiveTheFocusBack) {
  LoadPicture(1, "a.fts");   // contrast and filters need a picture
  ShowFrame();
  // The focus sits in buffer window 1 while the frame stays the active window. This is the focus
  // every case must restore.
  SetFocus(BufferWindow(1));
  ASSERT_EQ(Frame(), GetActiveWindow());
  const HWND focus = GetFocus();
  const struct {
    UINT key;
    bool ctrl;
    const char* opened;   // null: nothing
  } cases[] = {{'K', true, "kontrastierung2"}, {'F', true, "filtersetup3"}, {'P', true, "farbpalette"},
               {'P', false, nullptr},          {'A', true, nullptr},          {VK_F5, true, nullptr}};
  for (const auto& c : cases) {
    OpenedTemplates opened;
    SetDialogOpener(RecordOpen, &opened);
    if (c.ctrl)
      Press(c.key, {VK_CONTROL});
    else
      Press(c.key);
    // The pause gives the typed keys time to pass through the hook and to open any dialog before
    // the results are read.
    PumpFor(300);
    const std::vector<std::string> expected =
        c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{};
    EXPECT_EQ(expected, opened.names) << char(c.key) << (c.ctrl ? " with Ctrl" : "");
    EXPECT_EQ(focus, GetFocus()) << "the focus is back after " << char(c.key);
  }
  // With Ctrl held and a buffer window handed over as the active window.
  OpenedTemplates opened;
  SetDialogOpener(RecordOpen, &opened);
  // The handlers are called with Ctrl held in the key state. One gets a buffer window as the
  // active window and one gets the frame with A, and neither may open anything.
  Hold({VK_CONTROL});
  HandleKeyCtrlP(BufferWindow(1));
  HandleKeyCtrlA(Frame());
  Hold({});
  EXPECT_EQ(std::vector<std::string>{}, opened.names);
}

TEST_F(KeyboardHookTest, ADialogOpenedByAHotKeyTakesHotKeysItself) {
  ShowFrame();
  Registered palette;
  palette.family = kHotKeyPalette;
  palette.endOn = 131;
  palette.pressAtStart = VK_ESCAPE;
  OpenedTemplates opened;
  opened.nested = &palette;
  SetDialogOpener(RecordOpen, &opened);
  // Ctrl+P opens the palette through RecordOpen. The palette then types its own Escape 50 ms
  // later, while still inside RunModal.
  Press('P', {VK_CONTROL});
  PumpFor(500);
  EXPECT_EQ(std::vector<std::string>{"farbpalette"}, opened.names);
  // 131 is the palette family's Escape id. It is also endOn, so receiving it ends the nested
  // dialog.
  EXPECT_EQ(std::vector<int>{131}, palette.commands) << "Escape in the palette dialog opened by Ctrl+P";
}

TEST_F(KeyboardHookTest, ACommandThatPumpsMessagesGetsItsKeyOnce) {
  Registered flat;
  flat.family = kHotKeyFlat;
  // The first F12 command starts a 300 ms pump inside the dialog procedure. That pump must not
  // bring the same key back again.
  flat.pumpOnCommand = true;
  const HWND dlg = OpenActive("flatfield1024", &flat);
  ASSERT_EQ(dlg, GetActiveWindow());
  Press(VK_F12);
  PumpFor(800);
  // A single 104, the flat family's F12 id, shows the key was handled once despite the pump.
  EXPECT_EQ(std::vector<int>{104}, flat.commands);
  DestroyWindow(dlg);
}

}  // namespace
