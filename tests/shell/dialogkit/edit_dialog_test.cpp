// The messages an editing dialog answers through the kit, on a real modal
// dialog with a preview, a table bar and controls of its own: what the user
// does reaches the dialog's steps while it is open, and nothing does once it
// has gone its way out, though the window still takes messages until the
// modal loop has destroyed it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/dialogkit/dialog_kit.h"
#include "tests/shell/dialogkit/kit_fixture.h"
#include "tests/shell/testkit/dialog_driver.h"
#include "tests/shell/testkit/dialog_template.h"

namespace {

constexpr int kApply = 401, kCancel = 402, kPreview = 403, kHBar = 404, kVBar = 405, kMinus = 406, kPlus = 407,
              kBar = 408, kBarText = 409, kOwnBar = 410, kOwnButton = 411;
constexpr WORD kScrollBarClass = 0x0084;

constexpr PreviewPaneSpec kPane = {kPreview, kHBar, kVBar, kMinus, kPlus, 0};
constexpr BarSpec kBars[] = {
    {kBar, kBarText, 0, 100, 10, BarMap::kLinear, 1.0, BarText::kDouble, "%4.1lf",
     KIT_FIELD(ProgramState, Sigmaradius)},
};
constexpr ControlTable kTable = {kBars, {}, {}, {}};
constexpr DialogFrameSpec kSpec = {kNoHotKeyEntry, nullptr, 0, 0, kApply, 0, nullptr, nullptr};

DialogFrame gFrame;
PreviewPane gPane;
int32_t gReduction = 1;
// Which of the dialog's steps the messages reached, in order.
std::vector<std::string> gReached;

INT_PTR Open(HWND dialog) {
  OpenDialogFrame(&gFrame, &kSpec, dialog);
  InitPreviewPane(&gPane, &kPane, dialog, &gReduction);
  DialogFrameOwnPane(&gFrame, &gPane);
  // Larger than the view at every reduction the test reaches: both bars and "+" are live.
  const SIZE picture = {8000, 6000};
  SetPreviewPicture(&gPane, &picture);
  SetScrollRange(GetDlgItem(dialog, kOwnBar), SB_CTL, 0, 100, TRUE);
  ShowControlTable(dialog, kTable, gFrame.ps);
  return TRUE;
}

const EditDialog kDialog = {
    .frame = &gFrame,
    .pane = &gPane,
    .table = &kTable,
    .applyId = kApply,
    .cancelId = kCancel,
    .open = Open,
    .refresh = [] { gReached.push_back("refresh"); },
    .changed = [](HWND) { gReached.push_back("changed"); },
    .command = [](HWND, int id, int) -> BOOL {
      if (id != kOwnButton) return FALSE;
      gReached.push_back("command");
      return TRUE;
    },
    .scroll = [](HWND, HWND, WPARAM) { gReached.push_back("scroll"); },
    .click = [](LPARAM) { gReached.push_back("click"); },
};

INT_PTR CALLBACK TestDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return EditDialogMessage(kDialog, dialog, message, wParam, lParam);
}

DialogTemplate MakeTemplate() {
  DialogTemplate t("Bearbeiten", 300, 200);
  t.Add(DialogTemplate::kStatic, kPreview, "", 8, 8, 150, 110, WS_CHILD | WS_VISIBLE | SS_BLACKFRAME)
      .Add(kScrollBarClass, kHBar, "", 8, 120, 150, 10, WS_CHILD | WS_VISIBLE | SBS_HORZ)
      .Add(kScrollBarClass, kVBar, "", 160, 8, 10, 110, WS_CHILD | WS_VISIBLE | SBS_VERT)
      .Button(kMinus, "-", 180, 8)
      .Button(kPlus, "+", 180, 26)
      .Add(kScrollBarClass, kBar, "", 8, 140, 150, 10, WS_CHILD | WS_VISIBLE | SBS_HORZ)
      .Add(DialogTemplate::kStatic, kBarText, "", 164, 140, 40, 10)
      .Add(kScrollBarClass, kOwnBar, "", 180, 50, 10, 60, WS_CHILD | WS_VISIBLE | SBS_VERT)
      .Button(kOwnButton, "Eigen", 200, 50)
      .Button(kApply, "&Gut", 8, 180)
      .Button(kCancel, "&Abbruch", 70, 180);
  return t;
}

using EditDialogKitTest = KitTest;

// Each message is posted and taken through a message pump, as one waiting
// in the queue when the dialog went its way out would be.
TEST_F(EditDialogKitTest, WhatTheUserDoesReachesTheDialogOnlyWhileItIsOpen) {
  const struct {
    const char* what;
    UINT message;
    WPARAM wParam;
    int control;                  // its handle is lParam; 0: lParam is a point in the preview
    const char* reached;          // the step it reaches while the dialog is open
  } cases[] = {
      {"the preview's bar", WM_HSCROLL, SB_PAGEDOWN, kHBar, "refresh"},
      {"the preview's upright bar", WM_VSCROLL, SB_LINEUP, kVBar, "refresh"},
      {"the preview's \"+\"", WM_COMMAND, MAKEWPARAM(kPlus, BN_CLICKED), kPlus, "refresh"},
      {"a click on the preview", WM_LBUTTONUP, 0, 0, "click"},
      {"the table's bar", WM_HSCROLL, SB_PAGEDOWN, kBar, "changed"},
      {"the dialog's own bar", WM_VSCROLL, SB_PAGEDOWN, kOwnBar, "scroll"},
      {"the dialog's own button", WM_COMMAND, MAKEWPARAM(kOwnButton, BN_CLICKED), kOwnButton, "command"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    gReduction = 4;
    gProgramState.Sigmaradius = 50.0;
    gReached.clear();
    auto post = [&c](HWND dlg) {
      const LPARAM at = c.control ? LPARAM(GetDlgItem(dlg, c.control)) : MAKELPARAM(40, 40);
      PostMessageA(dlg, c.message, c.wParam, at);
      PumpDialogMessages();
    };
    double sigmaAfterCancel = 0;
    DialogDriver driver;
    driver.Then("Bearbeiten", [&](HWND dlg) {
      post(dlg);
      EXPECT_EQ(std::vector<std::string>{c.reached}, gReached) << "while open";
      gReached.clear();
      DialogDriver::Click(dlg, kCancel);
      ASSERT_TRUE(IsWindow(dlg)) << "the window outlives the way out until the loop ends";
      const PreviewPane before = gPane;
      const int32_t reduction = gReduction;
      sigmaAfterCancel = gProgramState.Sigmaradius;
      post(dlg);
      EXPECT_TRUE(gReached.empty()) << "after the way out: " << (gReached.empty() ? "" : gReached[0]);
      EXPECT_EQ(before.posX, gPane.posX);
      EXPECT_EQ(before.posY, gPane.posY);
      EXPECT_EQ(reduction, gReduction);
      EXPECT_EQ(sigmaAfterCancel, gProgramState.Sigmaradius);
    });
    EXPECT_EQ(0, DialogBoxIndirectParamA(GetModuleHandleA(nullptr), MakeTemplate().Get(), nullptr, TestDlgProc, 0));
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(50.0, sigmaAfterCancel) << "the cancel put the setting back";
    EXPECT_EQ(50.0, gProgramState.Sigmaradius);
  }
}

}  // namespace
