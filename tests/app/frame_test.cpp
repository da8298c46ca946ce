// The frame window: its menu, the checks of the first paint, closing, the
// window arrangements, the buffer choice and commands it passes on.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/buffer_window.h"
#include "app/frame_window.h"
#include "app/menu_commands.h"
#include "shell/buffers/buffer_slots.h"
#include "shell/menu_ids.h"
#include "tests/app/app_fixture.h"
#include "tests/shell/testkit/message_script.h"

namespace {

using FrameTest = AppTest;

// Reads an item's label either by position or by command id, as `by` selects; the buffer starts
// empty and holds at most 255 characters.
std::string MenuText(HMENU menu, UINT item, UINT by) {
  char text[256] = "";
  GetMenuStringA(menu, item, text, sizeof text, by);
  return text;
}

TEST_F(FrameTest, MenuHoldsEveryCommandWithItsText) {
  const HMENU menu = gMainMenu;
  const char* const popups[] = {"&Datei", "Bi&ldaufnahme", "Bild&überlagern ", "&Bearbeiten", "&Fenster", "&Info"};
  ASSERT_EQ(6, GetMenuItemCount(menu));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(popups[i], MenuText(menu, i, MF_BYPOSITION)) << i;
  // The popup at kWindowMenuIndex must be the same menu the program keeps in gWindowMenu.
  EXPECT_EQ(GetSubMenu(menu, kWindowMenuIndex), gWindowMenu);

  const struct {
    int popup;
    UINT id;
    const char* text;
  } items[] = {
      {0, IDM_LOAD, "Bild &laden ..."},
      {0, IDM_SAVE, "Bild &speichern ..."},
      {0, IDM_CUT_OUT, "Bild a&usschneiden ..."},
      {0, IDM_GRAPHICS_FORMATS, "Grafikformate ..."},
      {0, IDM_QUIT, "Programm&ende ..."},
      {1, IDM_CAPTURE, "&Aufnahme von AVIs..."},
      {1, IDM_AVI_SPLIT, "A&VI zerlegen ..."},
      {1, IDM_DCRAW, "&Digitalfotos mit DCRaw konvertieren ..."},
      {1, IDM_TIME_LAPSE, "&Bildreihen für Chronoreel generieren ..."},
      {1, IDM_DELETE_RAW, "Alte Rohbilder &löschen"},
      {1, IDM_NIGHT_MODE, "&Nachtmodus"},
      {1, IDM_GPS, "&GPS einstellen"},
      {2, IDM_STACK_WIZARD, "Überl&agere Bilder automatisch ..."},
      {2, IDM_STACK_CLASSIC, "Überlagere Bilder (Tyvorn &Classic) ..."},
      {2, IDM_RECENTER, "&Vorverarbeitung && Renzentrierung ..."},
      {2, IDM_RESTACK, "Erneut &überlagern ohne Zentrierung ..."},
      {2, IDM_BATCH, "&Batchverarbeitung ..."},
      {2, IDM_BATCH_RESUME, "Ba&tch wiederaufnehmen"},
      {3, IDM_HOT_PIXEL_APPLY, "Hotpi&xel ausfiltern"},
      {3, IDM_HOT_PIXEL_LEARN, "Hotpixelmaske ein&messen ..."},
      {3, IDM_DARK_FRAME, "&Dunkelfeld abziehen ..."},
      {3, IDM_FLAT_FIELD, "&Flatfield korigieren ..."},
      {3, IDM_RGB_ALIGN, "RGB in Lage und &Größe korrigieren ..."},
      {3, IDM_RED_WEAKNESS, "Rotschw&äche korrigieren ..."},
      {3, IDM_FILTER, "&Schärfen und Filtern ..."},
      {3, IDM_CONTRAST, "&Kontrast einstellen ..."},
      {3, IDM_SCALE_RECTIFY, "Aufrichten, &Entzerren, Vergrößern ..."},
      {3, IDM_FLIP_MIRROR, "&Spiegeln und Drehen ..."},
      {3, IDM_SHIFT_DIFFERENCE, "Shift-&Differenz abziehen ..."},
      {3, IDM_REMOVE_STARS, "Sterne maskiere&n ..."},
      {3, IDM_COLOUR_SEPARATION, "Farbkan&äle trennen ..."},
      {3, IDM_TONE_COLOUR_TEMP, "Ton&wertkorrektur ..."},
      {3, IDM_PALETTE, "Farb&palette für SW-Bilder einstellen"},
      {3, IDM_UNDO, "&Undo"},
      {4, IDM_CASCADE, "Fenster s&tapeln"},
      {4, IDM_TILE, "Fenster &schachteln"},
      {4, IDM_BUFFER_A, "Arbeitspuffer A"},
      {4, IDM_BUFFER_B, "Arbeitspuffer B"},
      {4, IDM_BUFFER_C, "Arbeitspuffer C"},
      {4, IDM_BUFFER_D, "Arbeitspuffer D"},
      {4, IDM_ZOOM_IN, "&Größer zoomen"},
      {4, IDM_ZOOM_OUT, "&Kleiner zoomen"},
      {4, IDM_BUFFER_COPY, "Puffer kop&ieren ..."},
      {4, IDM_BUFFER_DELETE, "P&uffer löschen ..."},
      {5, IDM_ABOUT, "&Programminfo"},
  };
  // counted tallies the table's items per popup; comparing it below with each popup's
  // non-separator items makes any command missing from the table fail the test.
  int counted[6] = {};
  for (const auto& item : items) {
    EXPECT_EQ(item.text, MenuText(GetSubMenu(menu, item.popup), item.id, MF_BYCOMMAND)) << item.id;
    ++counted[item.popup];
  }
  // Nothing else but separators.
  for (int p = 0; p < 6; ++p) {
    const HMENU popup = GetSubMenu(menu, p);
    int commands = 0;
    for (int i = 0; i < GetMenuItemCount(popup); ++i)
      if (!(GetMenuState(popup, i, MF_BYPOSITION) & MF_SEPARATOR)) ++commands;
    EXPECT_EQ(counted[p], commands) << p;
  }
}

int ProbeFails() { return 0; }
int ProbeSucceeds() { return 1; }

// Walks the menu tree depth first; popups are descended into rather than recorded, so only greyed
// command ids are collected.
void CollectGreyed(HMENU menu, std::vector<UINT>* greyed) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    const UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
    if (state & MF_SEPARATOR) continue;
    if (const HMENU sub = GetSubMenu(menu, i)) {
      CollectGreyed(sub, greyed);
    } else if (state & MF_GRAYED) {
      greyed->push_back(GetMenuItemID(menu, i));
    }
  }
}

// Every command has its dialog or action: with a colour picture in the
// active buffer, DirectX present and both work files there, no item of the
// menu stays grey.
TEST_F(FrameTest, NoItemIsGreyedForLackOfADialog) {
  // Both work files present keep "Erneut überlagern" and "Batch wiederaufnehmen" enabled, as the
  // first-paint test shows.
  PutProgramFile("recenter.tmp", true);
  PutProgramFile("batch.tmp", true);
  // Capture stays enabled only with both the capture flag set and the probe reporting DirectX
  // present.
  gCaptureAvailable = 1;
  SetDirectXProbe(ProbeSucceeds);
  MessageBoxScript boxes;
  RunStartupChecks(Frame());
  // A colour picture in the active buffer, refreshed into its window, enables the colour items
  // that the first paint greys.
  LoadPicture(1, "jupiter.fts", 8, 8, 1);
  gProgramState.ActiveBuffer = 1;
  RefreshBufferWindow(1);
  std::vector<UINT> greyed;
  CollectGreyed(gMainMenu, &greyed);
  EXPECT_TRUE(greyed.empty()) << testing::PrintToString(greyed);
}

// Stands in for every dialog: nothing is shown and 1 is returned at once.
INT_PTR StandInDialog(void*, HWND, const char*, DLGPROC) { return 1; }

TEST_F(FrameTest, FirstPaintFollowsTheDirectXProbeAndTheWorkFiles) {
  // Every dialog stands in, so only the checks decide.
  SetDialogOpener(StandInDialog, nullptr);
  const struct {
    int (*probe)();
    bool recenter, batch;
  } cases[] = {{ProbeSucceeds, false, false}, {ProbeSucceeds, true, false}, {ProbeFails, false, true}};
  for (const auto& c : cases) {
    // The four items are re-enabled before each case, so greying left over from the previous case
    // cannot pass for this case's result.
    for (UINT id : {IDM_CAPTURE, IDM_AVI_SPLIT, IDM_RESTACK, IDM_BATCH_RESUME}) EnableMenuItem(gMainMenu, id, MF_ENABLED);
    gCaptureAvailable = 1;
    SetDirectXProbe(c.probe);
    PutProgramFile("recenter.tmp", c.recenter);
    PutProgramFile("batch.tmp", c.batch);
    MessageBoxScript boxes;
    RunStartupChecks(Frame());
    const bool dx = c.probe == ProbeSucceeds;
    EXPECT_EQ(!dx, (MenuState(IDM_CAPTURE) & MF_GRAYED) != 0);
    EXPECT_EQ(!dx, (MenuState(IDM_AVI_SPLIT) & MF_GRAYED) != 0);
    EXPECT_EQ(!c.recenter, (MenuState(IDM_RESTACK) & MF_GRAYED) != 0);
    EXPECT_EQ(!c.batch, (MenuState(IDM_BATCH_RESUME) & MF_GRAYED) != 0);
    // No picture is loaded, so the colour items stay grey whatever the checks find.
    for (UINT id : {IDM_RGB_ALIGN, IDM_RED_WEAKNESS, IDM_COLOUR_SEPARATION, IDM_TONE_COLOUR_TEMP})
      EXPECT_TRUE(MenuState(id) & MF_GRAYED) << id;
    // The DirectX note is the only box, and it appears only when the probe fails.
    ASSERT_EQ(dx ? 0u : 1u, boxes.Count());
    if (!dx) {
      EXPECT_EQ("Programmhinweis", boxes.Box(0).title);
      EXPECT_EQ(0u, boxes.Box(0).text.find("DirectX nicht vorhanden oder Version zu alt !\n\n"
                                           "Bitte mindestens DirectX 8.1 oder höher installieren ..."));
      EXPECT_EQ(UINT(MB_ICONEXCLAMATION), boxes.Box(0).Icon());
    }
  }
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  // The startup checks also set the worker limit to the machine's processor count.
  EXPECT_EQ(int(info.dwNumberOfProcessors), gProgramState.WorkerLimit);
}

TEST_F(FrameTest, SmallScreenNoteAsksToCloseAndNoKeepsTheProgram) {
  SetDirectXProbe(ProbeSucceeds);
  // 640 x 480 is below the 800 x 600 that the note asks for.
  gProgramState.ScreenWidth = 640;
  gProgramState.ScreenHeight = 480;
  MessageBoxScript boxes;
  // Answers are used in order: OK for the note, then No for the question whether to quit.
  boxes.Answer(IDOK).Answer(IDNO);
  RunStartupChecks(Frame());
  ASSERT_EQ(2u, boxes.Count());
  EXPECT_EQ("Tyvorn 2.21 läuft sinnvollerweise erst ab 800 * 600 Pixeln ...", boxes.Box(0).text);
  EXPECT_EQ("Programmhinweis", boxes.Box(0).title);
  EXPECT_EQ("Willst Du abbrechen ?", boxes.Box(1).text);
  EXPECT_EQ("Programmfrage", boxes.Box(1).title);
  EXPECT_EQ(UINT(MB_YESNO), boxes.Box(1).Buttons());
  EXPECT_FALSE(QuitPosted());
  // Buffer D's window still exists, so the program carried on.
  EXPECT_TRUE(IsWindow(BufferWindow(4)));
}

TEST_F(FrameTest, ClosingAsksUnlessABatchRunEndsTheProgram) {
  struct Case {
    UINT message;
    BOOL quitWithoutAsking;
    int answer;
    size_t boxes;
    bool quits;
    LRESULT result;
  };
  // Last cases end the windows; the fixture makes new ones for the next test.
  const Case cases[] = {
      {WM_CLOSE, FALSE, IDNO, 1, false, 0},
      {WM_QUERYENDSESSION, FALSE, IDNO, 1, false, FALSE},   // the session may not end under it
      {WM_SYSCOMMAND, FALSE, IDNO, 1, false, 0},
      {WM_SYSCOMMAND, TRUE, IDNO, 1, false, 0},             // the system menu always asks
      {WM_QUERYENDSESSION, TRUE, IDNO, 0, true, TRUE},      // agreed: log-off is not vetoed
      {WM_CLOSE, TRUE, IDNO, 0, true, 0},
  };
  for (const Case& c : cases) {
    gProgramState.QuitWithoutAsking = c.quitWithoutAsking;
    MessageBoxScript boxes;
    boxes.Answer(c.answer);
    // WM_SYSCOMMAND acts as a close only with SC_CLOSE in wParam; the other messages are sent with
    // 0.
    const LRESULT r = SendMessageA(Frame(), c.message, c.message == WM_SYSCOMMAND ? SC_CLOSE : 0, 0);
    EXPECT_EQ(c.boxes, boxes.Count()) << c.message;
    if (c.boxes) {
      EXPECT_EQ("Willst Du abbrechen ?", boxes.Box(0).text);
    }
    // WM_QUERYENDSESSION returns FALSE to veto the session's end while the program keeps running,
    // and TRUE once it agrees to quit.
    EXPECT_EQ(c.result, r) << c.message;
    EXPECT_EQ(c.quits, QuitPosted()) << c.message;
  }
  // The buffer windows were closed on the way out.
  EXPECT_FALSE(IsWindow(BufferWindow(1)));
}

TEST_F(FrameTest, QuitCommandEndsTheLoopOnlyOnYes) {
  // No comes first, while the loop is still running; Yes then posts the quit.
  for (int answer : {IDNO, IDYES}) {
    MessageBoxScript boxes;
    boxes.Answer(answer);
    SendCommand(IDM_QUIT);
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ("Willst Du abbrechen ?", boxes.Box(0).text);
    EXPECT_EQ(answer == IDYES, QuitPosted());
  }
}

RECT RectInClient(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  // Maps both corners from screen coordinates into the parent's client area by treating the RECT
  // as two POINTs.
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

TEST_F(FrameTest, TilingAndCascadingPlaceTheFourWindows) {
  RECT client;
  GetClientRect(Frame(), &client);
  SendCommand(IDM_TILE);
  // Four windows tile in halves: for an 800 x 600 client, w = 400 and h = 300, so B sits at (400,
  // 0), C at (0, 300) and D at (400, 300).
  const int w = client.right / 2, h = client.bottom / 2;
  const POINT tiled[] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
  for (int b = 1; b <= 4; ++b) {
    const RECT r = RectInClient(BufferWindow(b));
    EXPECT_EQ(tiled[b - 1].x, r.left) << b;
    EXPECT_EQ(tiled[b - 1].y, r.top) << b;
    EXPECT_EQ(w, r.right - r.left) << b;
    EXPECT_EQ(h, r.bottom - r.top) << b;
  }
  // With D active the windows lie in buffer order.
  SendMessageA(gMdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(BufferWindow(4)), 0);
  SendCommand(IDM_CASCADE);
  // One cascade step is a scroll bar plus a frame across and a caption plus a frame down; each
  // window is the client less three steps, so D's right and bottom edges meet the client's. With
  // dx = 20 and an 800-wide client, D spans 60 to 800.
  const int dx = GetSystemMetrics(SM_CXVSCROLL) + GetSystemMetrics(SM_CXFRAME);
  const int dy = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
  for (int b = 1; b <= 4; ++b) {
    const RECT r = RectInClient(BufferWindow(b));
    EXPECT_EQ((b - 1) * dx, r.left) << b;
    EXPECT_EQ((b - 1) * dy, r.top) << b;
    EXPECT_EQ(client.right - 3 * dx, r.right - r.left) << b;
    EXPECT_EQ(client.bottom - 3 * dy, r.bottom - r.top) << b;
  }
}

// The window a click at p (in the client's coordinates) would reach: the
// first shown child of the MDI client from the top of the Z order that holds it.
HWND TopWindowAt(POINT p) {
  // Children come from the top of the Z order down via GW_HWNDNEXT, so the first visible window
  // containing p is the one in front.
  for (HWND w = GetWindow(gMdiClient, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    const RECT r = RectInClient(w);
    if ((GetWindowLongA(w, GWL_STYLE) & WS_VISIBLE) && PtInRect(&r, p)) return w;
  }
  return nullptr;
}

// Cascading lays the windows one in front of the other, each a title bar
// lower: the active one stays active and comes last, in front, and every
// title bar stays in sight, whichever window was active.
TEST_F(FrameTest, CascadePutsTheActiveWindowInFrontWithEveryTitleBarInSight) {
  const int dx = GetSystemMetrics(SM_CXVSCROLL) + GetSystemMetrics(SM_CXFRAME);
  const int dy = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
  // The activation order is mixed, so the result cannot depend on which window was active before.
  for (int active : {1, 3, 2, 4}) {
    SCOPED_TRACE("active " + std::to_string(active));
    SendMessageA(gMdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(BufferWindow(active)), 0);
    SendCommand(IDM_CASCADE);
    EXPECT_EQ(BufferWindow(active), reinterpret_cast<HWND>(SendMessageA(gMdiClient, WM_MDIGETACTIVE, 0, 0)));
    const RECT front = RectInClient(BufferWindow(active));
    // The active window takes the last cascade position, three steps in.
    EXPECT_EQ(3 * dx, front.left);
    EXPECT_EQ(3 * dy, front.top);
    const POINT middle = {(front.left + front.right) / 2, (front.top + front.bottom) / 2};
    // Its middle hits it, so no other window lies over it.
    EXPECT_EQ(BufferWindow(active), TopWindowAt(middle));
    for (int b = 1; b <= 4; ++b) {
      const RECT r = RectInClient(BufferWindow(b));
      // A point centred across the window, below the frame and halfway down the caption, lies
      // inside the title bar; each must hit its own window, so no title bar is covered.
      const POINT title = {(r.left + r.right) / 2,
                           r.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2};
      EXPECT_EQ(BufferWindow(b), TopWindowAt(title)) << "title bar of " << b;
    }
  }
}

TEST_F(FrameTest, BufferItemsChooseTheActiveBuffer) {
  const struct {
    UINT id;
    int buffer;
  } items[] = {{IDM_BUFFER_C, 3}, {IDM_BUFFER_B, 2}, {IDM_BUFFER_D, 4}, {IDM_BUFFER_A, 1}};
  for (const auto& item : items) {
    SendCommand(item.id);
    EXPECT_EQ(item.buffer, gProgramState.ActiveBuffer) << item.id;
  }
}

TEST_F(FrameTest, CommandsOfNoTableGoToTheActiveBufferWindow) {
  // The zoom button's id is no frame command: the active window zooms out.
  SendCommand(IDM_BUFFER_B);
  // Buffer B's window is made active, so a forwarded command reaches it.
  SendMessageA(gMdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(BufferWindow(2)), 0);
  // The frame does not handle this id and hands it to the active buffer window; B's reduction goes
  // to 2 while A's stays 1.
  SendCommand(IDC_BUFFER_ZOOM_OUT);
  EXPECT_EQ(2, BufferReduction(2));
  EXPECT_EQ(1, BufferReduction(1));
}

TEST_F(FrameTest, UndoRefreshesTheBufferItRestored) {
  LoadPicture(1, "alt.fts");
  // The undo copy holds alt.fts; loading neu.fts afterwards gives undo something to restore.
  ASSERT_TRUE(SaveUndo(&gProgramState));
  LoadPicture(1, "neu.fts");
  RefreshBufferWindow(1);
  // The target buffer is pointed at C and C's title set to "stale", showing that undo refreshes
  // the buffer it restored (A) and not the target buffer.
  gProgramState.TargetBuffer = 3;
  SetWindowTextA(BufferWindow(3), "stale");
  SendCommand(IDM_UNDO);
  EXPECT_EQ("Puffer A mit alt.fts", Title(BufferWindow(1)));
  EXPECT_EQ("stale", Title(BufferWindow(3)));
}

TEST_F(FrameTest, ZoomItemsActOnlyOnALoadedActiveBuffer) {
  // Buffer 1 is still empty, so zooming out changes nothing.
  SendCommand(IDM_ZOOM_OUT);
  EXPECT_EQ(1, BufferReduction(1));
  LoadPicture(1, "saturn.fts");
  SendCommand(IDM_ZOOM_OUT);
  SendCommand(IDM_ZOOM_OUT);
  // Each zoom-out adds 1 to the reduction, from 1 to 3, and the zoom-in takes 1 off again.
  EXPECT_EQ(3, BufferReduction(1));
  SendCommand(IDM_ZOOM_IN);
  EXPECT_EQ(2, BufferReduction(1));
}

}  // namespace
