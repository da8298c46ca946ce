// The buffer windows: titles, zoom and its limits, scrolling, activation,
// minimising, what survives the system menu, and painting edge cases.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/buffer_window.h"
#include "app/frame_window.h"
#include "app/menu_commands.h"
#include "shell/buffers/buffer_slots.h"
#include "shell/menu_ids.h"
#include "tests/app/app_fixture.h"
#include "tests/shell/testkit/message_script.h"

namespace {

using BufferWindowTest = AppTest;

// Client width and height, since a client rectangle starts at 0, 0.
SIZE ClientSize(HWND window) {
  RECT r;
  GetClientRect(window, &r);
  return SIZE{r.right, r.bottom};
}

// Gives the window a client area of about w x h.
void SizeWindow(HWND window, int w, int h) {
  RECT r{0, 0, w, h};
  // The style and extended style decide the border sizes added around the wanted client area.
  AdjustWindowRectEx(&r, GetWindowLongA(window, GWL_STYLE), FALSE, GetWindowLongA(window, GWL_EXSTYLE));
  SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Press(HWND window, int id, int times = 1) {
  for (int i = 0; i < times; ++i) SendMessageA(window, WM_COMMAND, id, 0);
}

TEST_F(BufferWindowTest, TitleNamesTheBufferAndThePicturePath) {
  // An empty buffer's title is the buffer name alone.
  RefreshBufferWindow(2);
  EXPECT_EQ("Puffer B", Title(BufferWindow(2)));
  LoadPicture(2, "C:\\Bilder\\Jupiter_2004.fts");
  RefreshBufferWindow(2);
  EXPECT_EQ("Puffer B mit C:\\Bilder\\Jupiter_2004.fts", Title(BufferWindow(2)));
  // A path that fills its field without an end still gives a bounded title.
  ImageMetadata m;
  GetSlotMetadata(&m, 2, &gProgramState);
  // memset fills the whole field with 'x' and leaves no terminating zero.
  memset(m.path, 'x', sizeof m.path);
  SetSlotMetadata(&m, 2, &gProgramState);
  RefreshBufferWindow(2);
  EXPECT_EQ("Puffer B mit " + std::string(sizeof m.path, 'x'), Title(BufferWindow(2)));
  ClearSlot(2, &gProgramState);
  RefreshBufferWindow(2);
  EXPECT_EQ("Puffer B", Title(BufferWindow(2)));
  // Buffer 1, the active one, is empty here, so the zoom-in item is greyed.
  EXPECT_TRUE(MenuState(IDM_ZOOM_IN) & MF_GRAYED);
}

TEST_F(BufferWindowTest, ReductionStaysWithinOneAndThirtyTwo) {
  const HWND a = BufferWindow(1);
  LoadPicture(1, "mond.fts");
  // 40 presses against a limit of 32 end at 32.
  Press(a, IDC_BUFFER_ZOOM_OUT, 40);
  EXPECT_EQ(32, BufferReduction(1));
  Press(a, IDC_BUFFER_ZOOM_IN);
  // One step in from 32 gives 31.
  EXPECT_EQ(31, BufferReduction(1));
  Press(a, IDC_BUFFER_ZOOM_IN, 40);
  EXPECT_EQ(1, BufferReduction(1));
  EXPECT_EQ(1, BufferReduction(2)) << "each buffer has its own";
}

TEST_F(BufferWindowTest, ZoomCentresTheViewAndScrollingStaysInside) {
  const HWND a = BufferWindow(1);
  SizeWindow(a, 300, 200);
  // Colour type 0, a grey picture.
  LoadPicture(1, "sonne.fts", 2000, 1500, 0);
  Press(a, IDC_BUFFER_ZOOM_OUT);   // 1000 x 750
  const SIZE c = ClientSize(a);
  // The view starts centred on the reduced picture: a client 280 wide would start at (1000 - 280)
  // / 2 = 360.
  EXPECT_EQ((1000 - c.cx) / 2, BufferScrollPosition(1).x);
  EXPECT_EQ((750 - c.cy) / 2, BufferScrollPosition(1).y);
  // Twenty pages are far more than 1000 pixels need, so the position must stop at the right edge.
  for (int i = 0; i < 20; ++i) SendMessageA(a, WM_HSCROLL, SB_PAGEDOWN, 0);
  // The last page ends at the picture's edge (the bars now take room).
  EXPECT_EQ(1000 - ClientSize(a).cx, BufferScrollPosition(1).x);
  SendMessageA(a, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(0, BufferScrollPosition(1).y);
  SendMessageA(a, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 123), 0);
  EXPECT_EQ(123, BufferScrollPosition(1).y);
  // Small enough to fit: the view stays at the origin.
  Press(a, IDC_BUFFER_ZOOM_OUT, 31);
  EXPECT_EQ(0, BufferScrollPosition(1).x);
  // With nothing to scroll, a line step leaves the position at 0.
  SendMessageA(a, WM_HSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(0, BufferScrollPosition(1).x);
}

TEST_F(BufferWindowTest, ZoomButtonsSitInTheCornerOfTheClientAreaTheBarsLeave) {
  const HWND a = BufferWindow(1);
  SizeWindow(a, 300, 200);
  // A large picture shows both bars; emptied, the buffer hides them.
  LoadPicture(1, "sonne.fts", 2000, 1500, 0);
  RefreshBufferWindow(1);
  SendMessageA(a, WM_PAINT, 0, 0);
  ASSERT_LT(ClientSize(a).cx, 300);
  // Neither the empty buffer nor the small picture needs bars, so the client regains its full
  // width of 300.
  for (bool loaded : {false, true}) {
    if (loaded)
      LoadPicture(1, "klein.fts", 100, 80, 0);
    else
      ClearSlot(1, &gProgramState);
    RefreshBufferWindow(1);
    SendMessageA(a, WM_PAINT, 0, 0);
    const SIZE client = ClientSize(a);
    EXPECT_EQ(300, client.cx) << loaded;
    RECT plus;
    GetWindowRect(GetDlgItem(a, IDC_BUFFER_ZOOM_IN), &plus);
    // Converts the button's screen rectangle into the buffer window's client coordinates.
    MapWindowPoints(nullptr, a, reinterpret_cast<POINT*>(&plus), 2);
    // The "+" button's bottom-right corner is the client's bottom-right corner.
    EXPECT_EQ(client.cx, plus.right) << loaded;
    EXPECT_EQ(client.cy, plus.bottom) << loaded;
    // Back to the large picture for the next case.
    LoadPicture(1, "sonne.fts", 2000, 1500, 0);
    RefreshBufferWindow(1);
    SendMessageA(a, WM_PAINT, 0, 0);
  }
}

TEST_F(BufferWindowTest, ASmallerPictureLoadedIntoAScrolledViewIsShown) {
  const HWND a = BufferWindow(1);
  SizeWindow(a, 300, 200);
  LoadPicture(1, "sonne.fts", 2000, 1500, 0);
  RefreshBufferWindow(1);
  // SB_BOTTOM on both bars scrolls to the far corner.
  SendMessageA(a, WM_HSCROLL, SB_BOTTOM, 0);
  SendMessageA(a, WM_VSCROLL, SB_BOTTOM, 0);
  ASSERT_GT(BufferScrollPosition(1).x, 400);
  // The view keeps its place, but only as far as the new picture reaches.
  LoadPicture(1, "mond.fts", 400, 300, 0);
  RefreshBufferWindow(1);
  SendMessageA(a, WM_PAINT, 0, 0);
  const SIZE c = ClientSize(a);
  // The kept position is clamped so that the 400 x 300 picture still fills the view to its edge.
  EXPECT_EQ(400 - c.cx, BufferScrollPosition(1).x);
  EXPECT_EQ(300 - c.cy, BufferScrollPosition(1).y);
  LoadPicture(1, "klein.fts", 100, 80, 0);
  RefreshBufferWindow(1);
  SendMessageA(a, WM_PAINT, 0, 0);
  // The 100 x 80 picture fits, so the view goes back to the origin.
  EXPECT_EQ(0, BufferScrollPosition(1).x);
  EXPECT_EQ(0, BufferScrollPosition(1).y);
}

TEST_F(BufferWindowTest, ScrollRequestsMoveAndClampThePosition) {
  const struct {
    int32_t start;
    int request;
    int thumb;
    int pageAware;
    int32_t expected;
  } cases[] = {
      {50, SB_LINEUP, 0, 1, 49},       {50, SB_LINEDOWN, 0, 1, 51},   {50, SB_PAGEUP, 0, 1, 10},
      {50, SB_PAGEDOWN, 0, 1, 60},     {5, SB_PAGEUP, 0, 1, 0},       {90, SB_PAGEDOWN, 0, 0, 100},
      {50, SB_THUMBTRACK, 33, 1, 33},  {50, SB_THUMBPOSITION, 0xFFFF, 1, 0},
      {50, SB_TOP, 0, 1, 0},           {50, SB_BOTTOM, 0, 1, 60},     {50, SB_BOTTOM, 0, 0, 80},
      {50, SB_ENDSCROLL, 0, 1, 50},
  };
  for (const auto& c : cases) {
    int32_t position = c.start;
    // Every case uses page 40 and maximum 100. From 50, page up gives 10. Page down would give 90,
    // but the page-aware clamp stops at 100 - 40 = 60. Without it, 90 page down stops at 100. A
    // thumb request takes its position from the high word.
    UpdateScrollPos(&position, 40, 100, 0, c.pageAware, MAKEWPARAM(c.request, c.thumb));
    EXPECT_EQ(c.expected, position) << c.request << " from " << c.start;
  }
  // The lower clamp first: a page beyond the range gives max - page.
  int32_t position = 3;
  // Traced: 3 - 1 = 2 passes the clamp at 0, then the upper clamp gives 30 - 40 = -10.
  UpdateScrollPos(&position, 40, 30, 0, 1, SB_LINEUP);
  EXPECT_EQ(-10, position);
}

TEST_F(BufferWindowTest, ActivationMakesTheActiveBufferAndSetsTheMenu) {
  INT_PTR (*standIn)(void*, HWND, const char*, DLGPROC) = [](void*, HWND, const char*, DLGPROC) -> INT_PTR {
    return 0;
  };
  // An opener that returns 0 without showing anything is in place for this test; TearDown removes
  // it.
  SetDialogOpener(standIn, nullptr);
  // Colour type 1 is a colour picture and 0 a grey one.
  LoadPicture(2, "mars.fts", 16, 16, 1);
  LoadPicture(3, "mond.fts", 16, 16, 0);
  const struct {
    int buffer;
    UINT item;
    bool colour;
  } cases[] = {{2, IDM_BUFFER_B, true}, {3, IDM_BUFFER_C, false}, {1, IDM_BUFFER_A, false}};
  for (const auto& c : cases) {
    // WM_MDIACTIVATE sent to the MDI client activates the given child, as a click would.
    SendMessageA(gMdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(BufferWindow(c.buffer)), 0);
    EXPECT_EQ(c.buffer, gProgramState.ActiveBuffer);
    for (UINT item : {IDM_BUFFER_A, IDM_BUFFER_B, IDM_BUFFER_C, IDM_BUFFER_D})
      EXPECT_EQ(item == c.item, (MenuState(item) & MF_CHECKED) != 0) << c.buffer << " " << item;
    for (UINT id : {IDM_RGB_ALIGN, IDM_RED_WEAKNESS, IDM_COLOUR_SEPARATION, IDM_TONE_COLOUR_TEMP})
      EXPECT_EQ(!c.colour, (MenuState(id) & MF_GRAYED) != 0) << c.buffer << " " << id;
  }
}

TEST_F(BufferWindowTest, ColourItemsDescribeTheActiveBufferAfterEveryBufferIsRedrawn) {
  // Commands that redraw all four windows end on Puffer D.
  constexpr int kEmpty = -1;
  const struct {
    const char* what;
    int active;
    int activeType;   // colour type of the active buffer's picture, or kEmpty
    int typeOfD;
    bool colour;
  } cases[] = {
      {"colour active, grey in D", 1, 1, 0, true},
      {"grey active, colour in D", 3, 0, 1, false},
      {"empty active, colour in D", 2, kEmpty, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.activeType == kEmpty)
      ClearSlot(c.active, &gProgramState);
    else
      LoadPicture(c.active, "aktiv.fts", 16, 16, c.activeType);
    LoadPicture(4, "d.fts", 16, 16, c.typeOfD);
    SendMessageA(gMdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(BufferWindow(c.active)), 0);
    ASSERT_EQ(c.active, gProgramState.ActiveBuffer);
    // Refreshing all four in order ends on D, whose colour type differs from the active buffer's
    // in every case.
    for (int b = 1; b <= 4; ++b) RefreshBufferWindow(b);
    for (UINT id : {IDM_RGB_ALIGN, IDM_RED_WEAKNESS, IDM_COLOUR_SEPARATION, IDM_TONE_COLOUR_TEMP})
      EXPECT_EQ(!c.colour, (MenuState(id) & MF_GRAYED) != 0) << id;
  }
}

// The zoom and colour items speak of the active buffer after every command
// that redraws another one, and after every change of the active buffer.
TEST_F(BufferWindowTest, ZoomAndColourItemsFollowTheActiveBuffer) {
  constexpr int kEmpty = -1;
  const struct {
    const char* what;
    int active;
    int activeType;   // colour type of the active buffer's picture, or kEmpty
    int other;        // the buffer the command works on
    int otherType;
    UINT command;     // with its dialog confirmed; 0: the other window is activated
    int target;       // what the dialog chooses
  } cases[] = {
      {"delete another buffer", 1, 1, 4, 0, IDM_BUFFER_DELETE, 4},
      {"copy into another buffer", 1, kEmpty, 2, 1, IDM_BUFFER_COPY, 3},
      {"palette redraws all four", 3, 0, 4, kEmpty, IDM_PALETTE, 0},
      {"another window activated", 2, 1, 3, kEmpty, 0, 0},
      {"the window menu's buffer choice", 2, kEmpty, 1, 1, IDM_BUFFER_A, 0},
  };
  // Static so the lambda below, which has no captures, can read it and still convert to the plain
  // function pointer SetDialogOpener takes.
  static int target = 0;
  // The opener confirms every dialog at once with source B and, when a case names one, that
  // target.
  SetDialogOpener([](void*, HWND, const char*, DLGPROC) -> INT_PTR {
    gProgramState.SourceBuffer = 2;
    if (target) gProgramState.TargetBuffer = target;
    return 1;
  }, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts with all four buffers empty.
    for (int b = 1; b <= 4; ++b) ClearSlot(b, &gProgramState);
    if (c.activeType != kEmpty) LoadPicture(c.active, "aktiv.fts", 16, 16, c.activeType);
    if (c.otherType != kEmpty) LoadPicture(c.other, "anderer.fts", 16, 16, c.otherType);
    SendMessageA(gMdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(BufferWindow(c.active)), 0);
    for (int b = 1; b <= 4; ++b) RefreshBufferWindow(b);
    ASSERT_EQ(c.active, gProgramState.ActiveBuffer);
    target = c.target;
    MessageBoxScript boxes;   // "Soll Puffer D gelöscht werden ?": yes
    // A command case goes through the menu and its confirmed dialog; the other cases activate
    // another window directly.
    if (c.command)
      SendCommand(c.command);
    else
      SendMessageA(gMdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(BufferWindow(c.other)), 0);
    const int active = gProgramState.ActiveBuffer;
    const bool picture = IsSlotLoaded(active, &gProgramState) != 0;
    ImageHeader h;
    GetSlotHeader(&h, active, &gProgramState);
    const bool colour = picture && h.colourType == 1;
    if (c.command == IDM_BUFFER_DELETE) {
      EXPECT_FALSE(IsSlotLoaded(4, &gProgramState));
    }
    if (c.command == IDM_BUFFER_COPY) {
      EXPECT_TRUE(IsSlotLoaded(3, &gProgramState));
    }
    // Activating a window and the Puffer A menu item both move the active buffer to the other one;
    // the other commands keep it.
    EXPECT_EQ(c.command == 0 || c.command == IDM_BUFFER_A ? c.other : c.active, active);
    // The zoom items are greyed exactly when the active buffer is empty.
    for (UINT id : {IDM_ZOOM_IN, IDM_ZOOM_OUT}) EXPECT_EQ(!picture, (MenuState(id) & MF_GRAYED) != 0) << id;
    for (UINT id : {IDM_RGB_ALIGN, IDM_RED_WEAKNESS, IDM_COLOUR_SEPARATION, IDM_TONE_COLOUR_TEMP})
      EXPECT_EQ(!colour, (MenuState(id) & MF_GRAYED) != 0) << id;
  }
}

TEST_F(BufferWindowTest, MinimisingPlacesTheWindowAtTheFrameBottom) {
  RECT frame;
  GetClientRect(Frame(), &frame);
  const int w = GetSystemMetrics(SM_CXMINIMIZED), h = GetSystemMetrics(SM_CYMINIMIZED);
  for (int b : {3, 1}) {
    const HWND window = BufferWindow(b);
    SendMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    RECT r;
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, gMdiClient, reinterpret_cast<POINT*>(&r), 2);
    // Minimised windows line up from the left by buffer number, so buffer 3 sits two widths in.
    // Each sits 3 pixels above the frame's client bottom.
    EXPECT_EQ((b - 1) * w, r.left) << b;
    EXPECT_EQ(frame.bottom - h - 3, r.top) << b;
    EXPECT_EQ(w, r.right - r.left);
    EXPECT_LE(h, r.bottom - r.top) << "the platform keeps room for the caption";
    EXPECT_FALSE(IsIconic(window)) << "still a normal window";
  }
  // Tiling puts the windows back for later tests.
  SendCommand(IDM_TILE);
}

TEST_F(BufferWindowTest, SystemMenuCannotCloseABufferWindow) {
  const HWND b = BufferWindow(2);
  EXPECT_TRUE(GetMenuState(GetSystemMenu(b, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
  // Neither the system command nor a direct WM_CLOSE destroys the window.
  SendMessageA(b, WM_SYSCOMMAND, SC_CLOSE, 0);
  SendMessageA(b, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(b));
  // The slot still maps to the same window, not to a new one.
  EXPECT_EQ(b, WindowOfSlot(2));
}

TEST_F(BufferWindowTest, PaintMakesTheZoomButtonsAndEnablesThemByTheView) {
  const HWND a = BufferWindow(1);
  SizeWindow(a, 400, 300);
  LoadPicture(1, "klein.fts", 200, 150, 0);
  const struct {
    int zoomOutPresses;
    int width, height;
    bool minus, plus;
  } cases[] = {
      {0, 200, 150, false, false},   // fits at 1:1: neither
      {1, 200, 150, false, true},    // 1:2: "+" goes back
      {0, 900, 150, true, true},     // wider than the view at 1:2
  };
  for (const auto& c : cases) {
    // Loading a picture keeps the reduction, so the third case is still at 1:2 from the second:
    // 900 / 2 = 450 is wider than the 400-pixel client.
    LoadPicture(1, "bild.fts", c.width, c.height, 0);
    Press(a, IDC_BUFFER_ZOOM_OUT, c.zoomOutPresses);
    SendMessageA(a, WM_PAINT, 0, 0);
    const HWND minus = GetDlgItem(a, IDC_BUFFER_ZOOM_OUT), plus = GetDlgItem(a, IDC_BUFFER_ZOOM_IN);
    ASSERT_TRUE(minus && plus);
    // In these cases "-" is enabled only while the reduced picture is wider than the view, and "+"
    // only while the reduction is above 1.
    EXPECT_EQ(c.minus, IsWindowEnabled(minus) != 0) << c.width;
    EXPECT_EQ(c.plus, IsWindowEnabled(plus) != 0) << c.width;
  }
  // An empty buffer disables both.
  ClearSlot(1, &gProgramState);
  SendMessageA(a, WM_PAINT, 0, 0);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(a, IDC_BUFFER_ZOOM_OUT)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(a, IDC_BUFFER_ZOOM_IN)));
}

}  // namespace
