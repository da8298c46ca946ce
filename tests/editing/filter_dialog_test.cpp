// The masking and filter dialog opened from the menu and driven through its
// pages as a user drives it: the templates, every filter kind against its
// operator, the target buffer and its undo copy, the preview, the strength
// slider and the size rules, cancel after a change of tabs.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "editing/filter_dialog.h"
#include "editing/filter_ids.h"
#include "editing/mask_filter_core.h"
#include "imagelib/colour_channels.h"
#include "imagelib/convolution.h"
#include "imagelib/gradients.h"
#include "imagelib/noise_filters.h"
#include "shell/buffers/buffer_slots.h"
#include "shell/dialogkit/noise_filter_ids.h"
#include "shell/dialogkit/preview_pane.h"
#include "shell/dialogkit/tab_host.h"
#include "shell/menu_ids.h"
#include "shell/settings.h"
#include "tests/app/app_fixture.h"
#include "tests/shell/testkit/dialog_driver.h"
#include "tests/shell/testkit/dialog_resource.h"
#include "tests/shell/testkit/live_counts.h"
#include "tests/shell/testkit/message_script.h"

namespace {

// The caption of the dialog while buffer A is its source; every driver step in this file is keyed
// to it, so a change of the caption leaves the steps unmatched.
constexpr char kTitleA[] = "Manuelles Maskieren und Filtern von Puffer A";

class FilterDialogTest : public AppTest {
 protected:
  // The loop of EveryKindSetThroughItsPageEqualsItsOperator calls this again per case, so deleting
  // the file and reloading both sections must happen here and not only once per test, or one
  // case's settings would reach the next. The preview is switched on with reduction 1 as the
  // starting point the dialog tests expect.
  void SetUp() override {
    AppTest::SetUp();
    // Every test starts from the file's defaults of [Masking] and [Noisefilter].
    char ini[kPathSize + 32];
    // The same path WriteIni writes to, so a test's WriteIni after this point lands in the file
    // that was just removed.
    std::snprintf(ini, sizeof ini, "%s\\tyvorn.ini", gProgramState.ProgramDirectory);
    DeleteFileA(ini);
    LoadSettings(&gProgramState, kSectionMasking, kSettingsFileName);
    LoadSettings(&gProgramState, kSectionNoisefilter, kSettingsFileName);
    gProgramState.IsPreview = 1;
    gProgramState.WorkerLimit = 1;
    PreviewZoom = 1;
  }

  // Copies the slot's samples (SampleBytes / 2 of them, two bytes each) so whole pictures can be
  // compared with EXPECT_EQ; an unloaded slot gives an empty vector.
  static std::vector<int16_t> Samples(int slot) {
    ImageHeader h;
    GetSlotHeader(&h, slot, &gProgramState);
    const int16_t* s = GetSlotPixels(slot, &gProgramState);
    return s ? std::vector<int16_t>(s, s + SampleBytes(&h) / 2) : std::vector<int16_t>();
  }

  // A picture with noise in it, which every filter changes.
  static void LoadNoisyPicture(int buffer, const char* path, int w, int h) {
    // Overwrites every sample with a linear congruential sequence seeded from the buffer number,
    // so two buffers get different noise and each run gets the same.
    LoadPicture(buffer, path, w, h);
    ImageHeader header;
    GetSlotHeader(&header, buffer, &gProgramState);
    int16_t* s = GetSlotPixels(buffer, &gProgramState);
    uint32_t seed = 99u + uint32_t(buffer);
    for (uint32_t i = 0; i < SampleBytes(&header) / 2; ++i) {
      seed = seed * 1664525u + 1013904223u;
      // seed >> 20 of a 32-bit value is at most 4095, so every sample lies in 8000..12095 and
      // never reaches the edge of the int16 range.
      s[i] = int16_t(8000 + (seed >> 20));
    }
  }

  // The page belongs to the current tab, so after SelectTab it must be fetched again; a handle
  // kept from before the change would belong to another page.
  static HWND Page(HWND dlg) { return TabHostOf(dlg)->page; }

  // TCM_SETCURSEL changes the shown selection but sends no TCN_SELCHANGE, so the notification is
  // sent to the dialog by hand, as it would arrive from a click on a tab.
  static void SelectTab(HWND dlg, int index) {
    HWND tab = GetDlgItem(dlg, IDC_FILTER_TABS);
    SendMessageA(tab, TCM_SETCURSEL, index, 0);
    NMHDR n = {tab, UINT_PTR(IDC_FILTER_TABS), UINT(TCN_SELCHANGE)};
    SendMessageA(dlg, WM_NOTIFY, IDC_FILTER_TABS, LPARAM(&n));
  }

  static void MoveBar(HWND page, int id, int position) {
    // SB_THUMBPOSITION carries the position in the high word, and the bar's handle in lParam lets
    // the page tell which of its bars moved.
    SendMessageA(page, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, position), LPARAM(GetDlgItem(page, id)));
  }

  // Tests write here before SendCommand, since the dialog reads [Masking] from the file when it
  // opens, and a value only set in gProgramState would be overwritten.
  static void WriteIni(const char* section, const char* key, const char* value) {
    char ini[kPathSize + 32];
    std::snprintf(ini, sizeof ini, "%s\\tyvorn.ini", gProgramState.ProgramDirectory);
    WritePrivateProfileStringA(section, key, value, ini);
  }
};

// Reads the templates from the resources without showing them: captions, control classes, the
// labels of each radio group and the largest size of the main dialog.
TEST_F(FilterDialogTest, TheTemplatesHoldEveryControl) {
  {
    DialogResourceProbe probe("filtersetup3");
    ASSERT_TRUE(probe.Ok());
    EXPECT_EQ("Filtern und Maskieren", probe.Title());
    EXPECT_EQ("SysTabControl32", probe.ClassOf(IDC_FILTER_TABS));
    // The +1 and +2 ids check that the target buttons lie on consecutive ids between the ids of A
    // and D.
    const struct {
      int id;
      const char* text;
    } controls[] = {{IDC_FILTER_MINUS, "-"},         {IDC_FILTER_PLUS, "+"},
                    {IDC_FILTER_NO_PREVIEW, "Vorschau abschalten"},
                    {IDC_FILTER_TARGET_A, "Puffer &A"}, {IDC_FILTER_TARGET_A + 1, "Puffer &B"},
                    {IDC_FILTER_TARGET_A + 2, "Puffer &C"}, {IDC_FILTER_TARGET_D, "Puffer &D"},
                    {IDC_FILTER_EDIT, "&Bearbeiten"}, {IDC_FILTER_CANCEL, "&Abbruch"}};
    for (const auto& c : controls) EXPECT_EQ(c.text, probe.Text(c.id)) << c.id;
    for (int id : {IDC_FILTER_PREVIEW, IDC_FILTER_STATUS}) EXPECT_TRUE(probe.Has(id));
    for (int id : {IDC_FILTER_HSCROLL, IDC_FILTER_VSCROLL}) EXPECT_EQ("ScrollBar", probe.ClassOf(id));
    // The main template must fit into 800 by 600.
    EXPECT_LE(probe.Size().cx, 800);
    EXPECT_LE(probe.Size().cy, 600);
  }
  // An empty label means that only the presence of the control is checked, as the test at the end
  // of the loop skips the text for it.
  const struct {
    const char* page;
    std::vector<std::pair<int, const char*>> controls;
  } pages[] = {
      {"filtersheet1",
       {{IDC_BLUR_MEDIAN, "Median"}, {IDC_BLUR_MEDIAN + 1, "Mittel"}, {IDC_BLUR_MEDIAN + 2, "Zeilenmedian"},
        {IDC_BLUR_MEDIAN + 3, "Zeilenmittel"}, {IDC_BLUR_SIZE, ""}, {IDC_BLUR_SIZE_TEXT, ""},
        {IDC_SHEET_STRENGTH, ""}, {IDC_SHEET_STRENGTH_TEXT, ""}}},
      {"filtersheet2",
       {{IDC_SHARPEN_FORM_FIRST, "Gauss"}, {IDC_SHARPEN_FORM_FIRST + 1, "Rechteck"},
        {IDC_SHARPEN_FORM_FIRST + 2, "Dreieck"}, {IDC_SHARPEN_FORM_FIRST + 3, "Gauss && Rect"},
        {IDC_SHARPEN_CHAR_FIRST, "Kritische Dämpfung"}, {IDC_SHARPEN_CHAR_FIRST + 1, "Besselfilter"},
        {IDC_SHARPEN_CHAR_FIRST + 2, "Butterworthfilter"}, {IDC_SHARPEN_CHAR_FIRST + 3, "Quadrat"},
        {IDC_SHEET_ADAPTIVE, "Adaptiver Filter"}, {IDC_SHEET_ASTIG, "Astigmatismus"},
        {IDC_SHEET_SPECTRUM, "Sekund. Spektrum"}, {IDC_SHEET_COMA, "Koma"}, {IDC_SHARPEN_SIZE, ""},
        {IDC_SHARPEN_RECT, ""}, {IDC_SHEET_ASTIG_SIZE, ""}, {IDC_SHEET_ASTIG_ANGLE, ""}, {IDC_SHEET_BLUE, ""},
        {IDC_SHEET_RED, ""}, {IDC_SHEET_COMA_SIZE, ""}, {IDC_SHEET_COMA_ANGLE, ""}}},
      {"filtersheet3",
       {{IDC_HAT_FORM_FIRST + 3, "Gauss && Rect"}, {IDC_HAT_CHAR_FIRST + 3, "Quadrat"},
        {IDC_HAT_CENTRE_GAUSS, "Gauss"}, {IDC_HAT_CENTRE_GAUSS + 1, "Rechteck"}, {IDC_HAT_SIZE, ""},
        {IDC_HAT_RECT, ""}, {IDC_HAT_CENTRE, ""}, {IDC_HAT_CENTRE_TEXT, ""}, {IDC_SHEET_ADAPTIVE, "Adaptiver Filter"}}},
      {"filtersheet4",
       {{IDC_EFFECT_FIRST, "Gradient Nord"}, {IDC_EFFECT_FIRST + 3, "Gradient Südost"},
        {IDC_EFFECT_FIRST + 7, "Gradient Nordwest"}, {IDC_EFFECT_FIRST + 8, "Sobeloperator"},
        {IDC_EFFECT_FIRST + 9, "Phasenbild"}, {IDC_EFFECT_AUTO, "Kontrastautomatik"},
        {IDC_EFFECT_LOG, "Logarithmisch"}}},
      {"filtersheet5",
       {{IDC_NOISE_TYPE_FIRST, "&Median 3x3"}, {IDC_NOISE_TYPE_LAST, "&Zeilenmittel"},
        {IDC_NOISE_PSEUDOMEDIAN, "&Pseudomedian"}, {IDC_NOISE_WHOLE, "Gesamter Bildinhalt"},
        {IDC_NOISE_ONLY_LUMA, "Nur Luminanz"}, {IDC_NOISE_ONLY_CHROMA, "Nur Chrominanz"},
        {IDC_NOISE_EFFECT, ""}, {IDC_NOISE_SIGMA, ""}}},
  };
  for (const auto& p : pages) {
    DialogResourceProbe probe(p.page);
    ASSERT_TRUE(probe.Ok()) << p.page;
    // Each sheet must have the child style so the tab host can place it inside the main dialog.
    EXPECT_TRUE(GetWindowLongA(probe.Dialog(), GWL_STYLE) & WS_CHILD) << p.page;
    for (const auto& c : p.controls) {
      EXPECT_TRUE(probe.Has(c.first)) << p.page << " " << c.first;
      if (*c.second) {
        EXPECT_EQ(c.second, probe.Text(c.first)) << p.page << " " << c.first;
      }
    }
  }
}

// One filter set through its page, and the same filter by its operator on a copy.
struct KindCase {
  const char* name;
  int tab;
  std::function<void(HWND page)> drive;
  std::function<ImageResult(const ImageHeader*, const int16_t*, int16_t*)> direct;
};

// Runs each case through the whole dialog and compares sample by sample with the operator's
// result; a difference in any parameter the page passes on shows up as unequal pictures.
TEST_F(FilterDialogTest, EveryKindSetThroughItsPageEqualsItsOperator) {
  const KindCase cases[] = {
      {"blur median", 0,
       [](HWND page) {
         // Bar positions map to sizes as 2 * position + 1, so position 2 gives the size 5 below;
         // the strength bar at 80 gives 0.8.
         DialogDriver::Click(page, IDC_BLUR_MEDIAN);
         MoveBar(page, IDC_BLUR_SIZE, 2);
         MoveBar(page, IDC_SHEET_STRENGTH, 80);
       },
       [](const ImageHeader* h, const int16_t* s, int16_t* d) {
         ImageRect r;
         MakeRect(&r, 0, 0, h->width, h->height);
         return ApplyFilterKernel(&r, h, s, d, 5, 5, 1, 0.8, 0, 0, 0.0, KERNEL_MEDIAN, 5, 1, nullptr);
       }},
      {"sharpen square", 1,
       [](HWND page) {
         // The third form and the fourth characteristic, with size bar 3 giving size 7.
         DialogDriver::Click(page, IDC_SHARPEN_FORM_FIRST + 2);
         DialogDriver::Click(page, IDC_SHARPEN_CHAR_FIRST + 3);
         MoveBar(page, IDC_SHARPEN_SIZE, 3);
         MoveBar(page, IDC_SHEET_STRENGTH, 120);
       },
       [](const ImageHeader* h, const int16_t* s, int16_t* d) {
         ImageRect r;
         MakeRect(&r, 0, 0, h->width, h->height);
         ImageResult x = ApplyFilterKernel(&r, h, s, d, 7, 5, 1, 3.0, 0, 0, 0.0, KERNEL_DISTANCE, 5, 1, nullptr);
         // The sharpen operator runs twice: a nonzero result of the first pass is returned as it
         // is, otherwise the second pass runs in place on d.
         return x ? x : ApplyFilterKernel(&r, h, d, d, 7, 5, 1, 3.0, 0, 0, 0.0, KERNEL_DISTANCE, 5, 1, nullptr);
       }},
      {"Mexican hat", 2,
       [](HWND page) {
         DialogDriver::Click(page, IDC_HAT_CENTRE_GAUSS);
         MoveBar(page, IDC_HAT_SIZE, 6);
       },
       [](const ImageHeader* h, const int16_t* s, int16_t* d) {
         ImageRect r;
         MakeRect(&r, 0, 0, h->width, h->height);
         // Size 13; the flat part 15 from the file comes down to 11 at the page.
         return ApplyFilterKernel(&r, h, s, d, 13, 11, 5, 1.0, 0, 0, 0.0, KERNEL_GAUSS, 5, 1, nullptr);
       }},
      {"relief south-west", 3,
       [](HWND page) {
         // The sixth effect button maps to KERNEL_RELIEF + 5, so the button's offset is the
         // kernel's offset; strength 40 gives 0.4.
         DialogDriver::Click(page, IDC_EFFECT_FIRST + 5);
         MoveBar(page, IDC_SHEET_STRENGTH, 40);
       },
       [](const ImageHeader* h, const int16_t* s, int16_t* d) {
         ImageRect r;
         MakeRect(&r, 0, 0, h->width, h->height);
         return ApplyFilterKernel(&r, h, s, d, 3, 1, 1, 0.4, 0, 0, 0.0, KERNEL_RELIEF + 5, 5, 1, nullptr);
       }},
      {"noise mean", 4,
       [](HWND page) {
         // The sixth noise type with the sigma bar at 0, which the dialog must pass on as the 1.0
         // given below.
         DialogDriver::Click(page, IDC_NOISE_TYPE_FIRST + 5);
         MoveBar(page, IDC_NOISE_SIGMA, 0);
       },
       [](const ImageHeader* h, const int16_t* s, int16_t* d) {
         ImageRect r;
         MakeRect(&r, 0, 0, h->width, h->height);
         return ApplyNoiseFilter(&r, h, s, d, 1.0, 5, 0, nullptr);
       }},
  };
  for (const KindCase& c : cases) {
    // Starts each case from the defaults again; see SetUp.
    SetUp();
    LoadNoisyPicture(1, "a.fts", 48, 36);
    const std::vector<int16_t> before = Samples(1);
    ImageHeader h;
    GetSlotHeader(&h, 1, &gProgramState);
    // The expected picture starts as a copy of the source, so samples the operator leaves
    // untouched still compare equal.
    std::vector<int16_t> expected = before;
    ASSERT_EQ(IMG_OK, c.direct(&h, before.data(), expected.data())) << c.name;
    DialogDriver driver;
    // The filter is set in one step and applied in a second one, so the page's changes are
    // complete before Bearbeiten is clicked.
    driver.Then(kTitleA, [&c](HWND dlg) {
      SelectTab(dlg, c.tab);
      c.drive(Page(dlg));
    }).Then(kTitleA, [](HWND dlg) { DialogDriver::Click(dlg, IDC_FILTER_EDIT); });
    // Records every message box; a box here would mean the filter or the dialog refused the
    // settings.
    MessageBoxScript boxes;
    SendCommand(IDM_FILTER);
    EXPECT_TRUE(driver.Done()) << c.name;
    EXPECT_EQ(0u, boxes.Count()) << c.name;
    EXPECT_EQ(expected, Samples(1)) << c.name;
    // Slot 5 is where buffer A's undo copy is expected, holding the picture as it was before the
    // dialog.
    EXPECT_EQ(before, Samples(5)) << c.name << ": the undo copy";
  }
}

// Buffer A is the source and buffer B the target: B gets the filtered picture with A's size, B's
// old picture goes to slot 6 as B's undo copy, and A keeps its picture and gets no undo copy.
TEST_F(FilterDialogTest, AnotherTargetReceivesTheFilteredPictureAndItsUndoCopyIsKept) {
  LoadNoisyPicture(1, "a.fts", 40, 30);
  LoadPicture(2, "b.fts", 16, 16);
  const std::vector<int16_t> a = Samples(1), b = Samples(2);
  gProgramState.Masktype = kMaskBlur;   // in the file too: the dialog reads [Masking] anew
  WriteIni("Masking", "Masktype", "1");
  // Counted after both pictures are loaded, so only the blocks the dialog adds are measured.
  const long blocks = LiveMemBlocks();
  DialogDriver driver;
  driver.Then(kTitleA, [](HWND dlg) {
    // Masktype 1 shows the blur page, the first tab.
    EXPECT_EQ(0, SelectedTab(TabHostOf(dlg)));
    DialogDriver::Click(dlg, IDC_FILTER_TARGET_A + 1);
    // A click on the target radio button sets TargetBuffer at once, before Bearbeiten.
    EXPECT_EQ(2, gProgramState.TargetBuffer);
    DialogDriver::Click(dlg, IDC_FILTER_EDIT);
  });
  SendCommand(IDM_FILTER);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(a, Samples(1)) << "the active buffer is the source only";
  ImageHeader h;
  GetSlotHeader(&h, 2, &gProgramState);
  EXPECT_EQ(40, h.width);
  EXPECT_NE(a, Samples(2));
  EXPECT_EQ(b, Samples(6));
  EXPECT_FALSE(IsSlotLoaded(5, &gProgramState));
  // The target's window takes the source's file name.
  EXPECT_EQ("Puffer B mit a.fts", Title(BufferWindow(2)));
  // B's filtered picture and B's undo copy: B's old block moved there.
  EXPECT_EQ(blocks + 1, LiveMemBlocks());
  SendCommand(IDM_BUFFER_B);
  SendCommand(IDM_UNDO);
  // Undo on B brings back B's own picture and leaves A alone.
  EXPECT_EQ(b, Samples(2));
  EXPECT_EQ(a, Samples(1));
}

// The page's rules checked one control at a time on the sharpen page, ending with cancel.
TEST_F(FilterDialogTest, TheStrengthSliderEnablesTheAdaptiveFilterAboveOneHundredPercent) {
  LoadPicture(1, "a.fts");
  DialogDriver driver;
  driver.Then(kTitleA, [](HWND dlg) {
    SelectTab(dlg, 1);
    const HWND page = Page(dlg);
    // Without a Masktype in the file the dialog opens on the sharpen page.
    EXPECT_EQ(kMaskSharpen, gProgramState.Masktype);
    MoveBar(page, IDC_SHEET_STRENGTH, 100);
    EXPECT_EQ(1.0, gProgramState.Maskeffect1);
    EXPECT_EQ("100 %", DialogDriver::ItemText(page, IDC_SHEET_STRENGTH_TEXT));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_SHEET_ADAPTIVE)));
    // A page step takes the strength from 100 % to 200 %, and only above 100 % is the adaptive
    // filter enabled.
    SendMessageA(page, WM_HSCROLL, SB_PAGEDOWN, LPARAM(GetDlgItem(page, IDC_SHEET_STRENGTH)));
    EXPECT_EQ(2.0, gProgramState.Maskeffect1);
    EXPECT_EQ("200 %", DialogDriver::ItemText(page, IDC_SHEET_STRENGTH_TEXT));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_SHEET_ADAPTIVE)));
    DialogDriver::Click(page, IDC_SHEET_ADAPTIVE);
    EXPECT_EQ(1, gProgramState.IsAdaptiv);
    // Back below 100 % the box is disabled and shown unchecked, but IsAdaptiv keeps 1, so it comes
    // back checked once the strength rises again.
    MoveBar(page, IDC_SHEET_STRENGTH, 50);
    EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(page, IDC_SHEET_ADAPTIVE)) << "shown off while disabled";
    EXPECT_EQ(1, gProgramState.IsAdaptiv) << "the setting itself stays";
    // The flat part stays below the filter size.
    MoveBar(page, IDC_SHARPEN_SIZE, 4);
    // Bar 4 gives 2 * 4 + 1 = 9.
    EXPECT_EQ(9, gProgramState.HighCutoff);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_SHARPEN_RECT))) << "only for Gauss && Rect";
    DialogDriver::Click(page, IDC_SHARPEN_FORM_FIRST + 3);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_SHARPEN_RECT)));
    // Bar 10 would give 21, which is not below the size 9, so the flat part is set to 7, the
    // largest odd value below 9, and the bar is moved back to 3 (2 * 3 + 1 = 7).
    MoveBar(page, IDC_SHARPEN_RECT, 10);
    EXPECT_EQ(7, gProgramState.HighRectpart);
    EXPECT_EQ("7", DialogDriver::ItemText(page, IDC_SHARPEN_RECT_TEXT));
    EXPECT_EQ(3, GetScrollPos(GetDlgItem(page, IDC_SHARPEN_RECT), SB_CTL));
    MoveBar(page, IDC_SHARPEN_SIZE, 2);
    // Size bar 2 gives size 5, which takes the flat part from 7 down to 3.
    EXPECT_EQ(3, gProgramState.HighRectpart) << "a smaller filter takes the flat part down";
    // Red and blue sharpening give even sizes only.
    DialogDriver::Click(page, IDC_SHEET_SPECTRUM);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_SHEET_RED)));
    // The red bar gives twice its position, so 7 gives 14.
    MoveBar(page, IDC_SHEET_RED, 7);
    EXPECT_EQ(14, gProgramState.RedRadius);
    DialogDriver::Click(dlg, IDC_FILTER_CANCEL);
  });
  SendCommand(IDM_FILTER);
  EXPECT_TRUE(driver.Done());
}

// Masktype 0 opens the sharpen page, and Highpasstype 3 selects Gauss && Rect; with reduction 8
// the preview must be computed without any message box.
TEST_F(FilterDialogTest, GaussAndRectAtReductionEightPreviewsWithoutABox) {
  LoadPicture(1, "a.fts", 400, 300);
  WriteIni("Masking", "Masktype", "0");
  WriteIni("Masking", "Highpasstype", "3");
  PreviewZoom = 8;
  MessageBoxScript boxes;
  DialogDriver driver;
  // Captured by reference, so the second step compares against the bitmap the first step saw.
  HBITMAP first = nullptr;
  driver.Then(kTitleA, [&first](HWND dlg) {
    EXPECT_EQ(1, SelectedTab(TabHostOf(dlg)));
    EXPECT_EQ(3, gProgramState.Highpasstype);
    first = PreviewPaneOf(dlg)->bitmap;
    EXPECT_NE(nullptr, first);
    EXPECT_EQ("100 % gefiltert", DialogDriver::ItemText(dlg, IDC_FILTER_STATUS));
    // A strength change must compute the preview anew, which the second step checks by a new
    // bitmap handle.
    MoveBar(Page(dlg), IDC_SHEET_STRENGTH, 150);
  }).Then(kTitleA, [&first](HWND dlg) {
    EXPECT_NE(first, PreviewPaneOf(dlg)->bitmap) << "a change brings a new preview";
    EXPECT_EQ("100 % gefiltert", DialogDriver::ItemText(dlg, IDC_FILTER_STATUS));
    DialogDriver::Click(dlg, IDC_FILTER_CANCEL);
  });
  SendCommand(IDM_FILTER);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(0u, boxes.Count());
}

// Settings from the file that the filter refuses: the preview writes the error into the status
// line and shows the section unfiltered, while Bearbeiten on the whole picture reports it in a box
// and leaves the dialog open for the second step's cancel.
TEST_F(FilterDialogTest, APreviewFailureIsWrittenIntoTheDialog) {
  LoadPicture(1, "a.fts", 200, 160);
  WriteIni("Masking", "Masktype", "0");
  WriteIni("Masking", "Astigmatism", "TRUE");
  WriteIni("Masking", "Astigsize", "15");
  WriteIni("Masking", "HighCutoff", "45");
  WriteIni("Masking", "SekSpectrum", "TRUE");
  WriteIni("Masking", "RedRadius", "14");
  MessageBoxScript boxes;
  DialogDriver driver;
  driver.Then(kTitleA, [&boxes](HWND dlg) {
    EXPECT_EQ("Unsinniger Parameter wurde übergeben !", DialogDriver::ItemText(dlg, IDC_FILTER_STATUS));
    EXPECT_NE(nullptr, PreviewPaneOf(dlg)->bitmap) << "the section shows unfiltered";
    EXPECT_EQ(0u, boxes.Count()) << "no box from the preview";
    DialogDriver::Click(dlg, IDC_FILTER_EDIT);   // the whole picture fails with a box
  }).Then(kTitleA, [](HWND dlg) { DialogDriver::Click(dlg, IDC_FILTER_CANCEL); });
  const std::vector<int16_t> a = Samples(1);
  SendCommand(IDM_FILTER);
  EXPECT_TRUE(driver.Done());
  ASSERT_EQ(1u, boxes.Count());
  EXPECT_EQ("Unsinniger Parameter wurde übergeben !", boxes.Box(0).text);
  EXPECT_EQ("Fehlermeldung", boxes.Box(0).title);
  // The refused filter leaves buffer A as it was.
  EXPECT_EQ(a, Samples(1));
}

// Reduction 31 goes up by minus and down by plus: two minus clicks stop at 32, forty plus clicks
// stop at 1, and switching the preview off disables the scroll bars and both buttons until it is
// switched on again.
TEST_F(FilterDialogTest, ReductionAndPreviewSwitchKeepTheirRules) {
  LoadPicture(1, "a.fts", 2000, 1500);
  PreviewZoom = 31;
  DialogDriver driver;
  driver.Then(kTitleA, [](HWND dlg) {
    DialogDriver::Click(dlg, IDC_FILTER_MINUS);
    DialogDriver::Click(dlg, IDC_FILTER_MINUS);
    EXPECT_EQ(32, PreviewZoom);
    DialogDriver::Click(dlg, IDC_FILTER_PLUS);
    EXPECT_EQ(31, PreviewZoom);
    for (int i = 0; i < 40; ++i) DialogDriver::Click(dlg, IDC_FILTER_PLUS);
    EXPECT_EQ(1, PreviewZoom);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDC_FILTER_HSCROLL)));
    DialogDriver::Click(dlg, IDC_FILTER_NO_PREVIEW);
    EXPECT_EQ(0, gProgramState.IsPreview);
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dlg, IDC_FILTER_NO_PREVIEW));
    for (int id : {IDC_FILTER_HSCROLL, IDC_FILTER_VSCROLL, IDC_FILTER_MINUS, IDC_FILTER_PLUS})
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, id))) << id;
    DialogDriver::Click(dlg, IDC_FILTER_NO_PREVIEW);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDC_FILTER_HSCROLL)));
    // At reduction 1 a minus click gives 2, which the dialog keeps after cancel.
    DialogDriver::Click(dlg, IDC_FILTER_MINUS);
    DialogDriver::Click(dlg, IDC_FILTER_CANCEL);
  });
  SendCommand(IDM_FILTER);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(2, PreviewZoom) << "kept for the next opening";
}

// Sharpen size bar 6 gives 13 and blur size bar 7 gives 15; after cancel the value set on the page
// that was left by the change of tabs stays, and the value of the page open at cancel goes back to
// 9.
TEST_F(FilterDialogTest, CancelAfterAChangeOfTabsKeepsTheEarlierPagesChanges) {
  LoadPicture(1, "a.fts");
  WriteIni("Masking", "Masktype", "0");
  DialogDriver driver;
  driver.Then(kTitleA, [](HWND dlg) {
    MoveBar(Page(dlg), IDC_SHARPEN_SIZE, 6);
    EXPECT_EQ(13, gProgramState.HighCutoff);
    SelectTab(dlg, 0);
    MoveBar(Page(dlg), IDC_BLUR_SIZE, 7);
    EXPECT_EQ(15, gProgramState.LowCutoff);
    DialogDriver::Click(dlg, IDC_FILTER_CANCEL);
  });
  SendCommand(IDM_FILTER);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(13, gProgramState.HighCutoff) << "shown before the blur page came";
  EXPECT_EQ(9, gProgramState.LowCutoff);
}

// Out-of-range values in the file and in gProgramState are brought into range when the dialog
// opens, and Masktype 3 falls back to blur on the first tab.
TEST_F(FilterDialogTest, SettingsFromTheFileAreBroughtIntoRangeAndAnUnknownKindShowsTheFirstTab) {
  LoadPicture(1, "a.fts");
  WriteIni("Masking", "Masktype", "3");
  WriteIni("Masking", "LowCutoff", "200");
  WriteIni("Masking", "EffectFilter", "-4");
  WriteIni("Masking", "Maskeffect1", "99");
  // These two are set in memory rather than in the file.
  gProgramState.Sigmaradius = 75;
  gProgramState.Filtertype = 10;
  DialogDriver driver;
  driver.Then(kTitleA, [](HWND dlg) {
    EXPECT_EQ(0, SelectedTab(TabHostOf(dlg)));
    EXPECT_EQ(kMaskBlur, gProgramState.Masktype);
    EXPECT_EQ(45, gProgramState.LowCutoff);
    EXPECT_EQ("45", DialogDriver::ItemText(Page(dlg), IDC_BLUR_SIZE_TEXT));
    EXPECT_EQ(0, gProgramState.EffectFilter);
    EXPECT_EQ(20.0, gProgramState.Maskeffect1);
    EXPECT_EQ(50.0, gProgramState.Sigmaradius);
    EXPECT_EQ(0, gProgramState.Filtertype);
    SelectTab(dlg, 4);
    // The sigma text is written with three decimals.
    EXPECT_EQ("10.000", DialogDriver::ItemText(Page(dlg), IDC_NOISE_SIGMA_TEXT));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(Page(dlg), IDC_NOISE_TYPE_LAST)));
    DialogDriver::Click(dlg, IDC_FILTER_CANCEL);
  });
  SendCommand(IDM_FILTER);
  EXPECT_TRUE(driver.Done());
}

// Opened directly with the template and procedure, with buffer A empty: the dialog reports the
// empty buffer in one box but stays open, with Bearbeiten disabled and no preview bitmap.
TEST_F(FilterDialogTest, AnEmptySourceLeavesTheDialogOpenWithoutBearbeiten) {
  MessageBoxScript boxes;
  DialogDriver driver;
  driver.Then(kTitleA, [](HWND dlg) {
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_FILTER_EDIT)));
    EXPECT_EQ(nullptr, PreviewPaneOf(dlg)->bitmap);
    SelectTab(dlg, 2);   // the pages still work
    // Clicking the disabled Bearbeiten must not add a second box.
    DialogDriver::Click(dlg, IDC_FILTER_EDIT);
    DialogDriver::Click(dlg, IDC_FILTER_CANCEL);
  });
  const long blocks = LiveMemBlocks();
  EXPECT_EQ(0, DialogBoxParamA(GetModuleHandleA(nullptr), "filtersetup3", Frame(), FilterSetupDlgProc, 0));
  EXPECT_TRUE(driver.Done());
  ASSERT_EQ(1u, boxes.Count());
  EXPECT_EQ("Der Puffer A ist leer !", boxes.Box(0).text);
  // Nothing allocated while the dialog was open remains.
  EXPECT_EQ(blocks, LiveMemBlocks());
}

// Every tab change creates a preview bitmap; after cancel none of the noted bitmaps and no memory
// block may remain.
TEST_F(FilterDialogTest, TheDialogLeavesNoBlockAndNoBitmapBehind) {
  LoadPicture(1, "a.fts", 300, 200);
  GdiWatch bitmaps;
  const long blocks = LiveMemBlocks();
  DialogDriver driver;
  driver.Then(kTitleA, [&bitmaps](HWND dlg) {
    for (int tab = 0; tab < 5; ++tab) {
      SelectTab(dlg, tab);
      bitmaps.Note(PreviewPaneOf(dlg)->bitmap);
    }
    DialogDriver::Click(dlg, IDC_FILTER_CANCEL);
  });
  SendCommand(IDM_FILTER);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(blocks, LiveMemBlocks());
  EXPECT_GE(bitmaps.Noted(), 5);
  EXPECT_EQ(0, bitmaps.Alive());
}

}  // namespace
