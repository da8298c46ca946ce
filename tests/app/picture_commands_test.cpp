// "A&VI zerlegen ...", "Grafikformate ...", "&Digitalfotos mit DCRaw
// konvertieren ..." and "Alte Rohbilder &löschen" through the frame window,
// with the choosers answered by a script and the dialogs driven like a user:
// the pictures written, what a stop during the split leaves, the format
// options and their way out, and the converter started on chosen photos.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "app/frame_window.h"
#include "app/menu_commands.h"
#include "avi_fixture.h"
#include "imageio/avi_frames.h"
#include "imageio/avi_split.h"
#include "imageio/format_options.h"
#include "imageio/format_options_dialog.h"
#include "imageio/picture_dialog_ids.h"
#include "imageio/picture_files.h"
#include "imageio/recenter_formats.h"
#include "imagelib/image.h"
#include "shell/hotkey_titles.h"
#include "shell/menu_ids.h"
#include "shell/workers.h"
#include "tests/app/app_fixture.h"
#include "tests/shell/testkit/chooser_script.h"
#include "tests/shell/testkit/dialog_driver.h"
#include "tests/shell/testkit/message_script.h"

namespace {

namespace fs = std::filesystem;
using avifixture::Narrow;

// The caption of the split dialog; each driver step below is given it so that the step runs on
// that dialog.
constexpr const char* kSplitTitle = "AVI-File in Einzelbilder zerlegen";

// IsWindowEnabled returns a BOOL, so the comparison turns it into a bool for EXPECT_TRUE and
// EXPECT_FALSE.
bool Enabled(HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)) != 0; }
// GetFileAttributesA gives INVALID_FILE_ATTRIBUTES for a path it cannot find, so any file or
// folder that is there counts as existing.
bool Exists(const std::string& name) { return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Pixel (x, y from the bottom) of frame i.
void Pattern(int frame, int x, int y, BYTE* bgr) {
  // Bytes go blue, green, red, and each sum wraps to a byte: frame 2 at x 5, y 1 gives blue 85,
  // green 18 and red 250 - 15 - 1 = 234, while frame 7 at x 0 gives blue 280, wrapped to 24. Blue
  // and green both move with the frame, so the same pixel differs from frame to frame.
  bgr[0] = BYTE(40 * frame + x);
  bgr[1] = BYTE(16 * y + frame);
  bgr[2] = BYTE(250 - 3 * x - y);
}

// The picture a split wrote holds frame i of the video, its bytes x 128.
void ExpectFrame(const std::string& picture, const char* format, int frame) {
  // Failures inside carry the picture's path, which tells which of several calls went wrong.
  SCOPED_TRACE(picture);
  int16_t* samples = nullptr;
  ImageHeader h;
  ImageMetadata md;
  // The loader allocates the sample buffer and fills the header; 1 is its success value.
  ASSERT_EQ(1, LoadImageFile(picture.c_str(), format, 0, &samples, &h, &md));
  ASSERT_EQ(6, h.width);
  ASSERT_EQ(4, h.height);
  // Rows come from the loaded buffer top first, while Pattern counts y from the bottom, so row r
  // of the 4-row picture is y = 3 - r: row 0 is y 3.
  for (int r = 0; r < 4; ++r) {
    for (int x = 0; x < 6; ++x) {
      BYTE bgr[3];
      Pattern(frame, x, 3 - r, bgr);
      // Samples sit three per pixel, row by row; sample k of a pixel must equal byte k of the
      // pattern times 128, so a byte of 234 is expected as 29952.
      for (int k = 0; k < 3; ++k) EXPECT_EQ(bgr[k] * 128, samples[(r * 6 + x) * 3 + k]) << x << "," << r;
    }
  }
  // Releases the sample buffer that LoadImageFile allocated.
  FreeMem(&samples);
}

// Opens the real dialogs itself, to see what they end with.
struct Results {
  // Return values of the dialogs opened through Open, oldest first; the tests clear it before a
  // command and then expect exactly one entry.
  std::vector<INT_PTR> values;
  // Used as the dialog opener: it runs the named template modally with gInstance, records what the
  // dialog ended with in the Results passed as context, and hands the same value back to the
  // caller.
  static INT_PTR Open(void* context, HWND owner, const char* name, DLGPROC procedure) {
    const INT_PTR r = DialogBoxParamA(gInstance, name, owner, procedure, 0);
    static_cast<Results*>(context)->values.push_back(r);
    return r;
  }
};

class PictureCommandTest : public AppTest {
 protected:
  // Starts from AppTest's setup, then fixes the settings that the split and the picture writers
  // read.
  void SetUp() override {
    AppTest::SetUp();
    dir_ = Narrow(folder_.path());   // with its backslash
    // The "%s" format copies the folder even if it holds a percent sign and cuts it at kPathSize;
    // the video chooser is expected to start in this folder.
    std::snprintf(gProgramState.CurrentPath, kPathSize, "%s", dir_.c_str());
    // A factor of 1.0 keeps saved pictures at the video's 6 by 4 size that ExpectFrame requires;
    // HalfTheMagnificationSavesHalfTheSize shows 0.5 halving both sides.
    gProgramState.Scalefactor = 1.0;
    gProgramState.PngBitsPerPixel = 16;
    gProgramState.FITSFrameOrg = 0;
    gProgramState.FITSColorOrg = 0;
    // Format 0 is the list entry the first split case expects shown as selected.
    gProgramState.RecenterFormat = 0;
    // From here on every dialog the commands open goes through Results::Open with results_ as its
    // context.
    SetDialogOpener(&Results::Open, &results_);
  }
  // Writes a 6 by 4 video of `frames` frames painted by Pattern into the scratch folder and
  // returns its path as narrow text; a failed write is reported but the test goes on.
  std::string Video(const wchar_t* name, int frames) {
    EXPECT_TRUE(avifixture::WriteAvi(folder_ / name, 6, 4, frames, Pattern));
    return Narrow(folder_ / name);
  }
  // Picture i of the split of `video` into the scratch folder.
  std::string Picture(const char* video, int i, const char* extension) const {
    // For video "mond", i 3 and ".png" the name is mond_pic0003.png; %04d pads to four digits and
    // grows past 9999, and snprintf cuts names longer than 63 characters.
    char name[64];
    std::snprintf(name, sizeof name, "%s_pic%04d%s", video, i, extension);
    // dir_ ends in a backslash, so plain concatenation gives a full path.
    return dir_ + name;
  }

  // Built with the fixture, before SetUp runs, so its path is ready when dir_ is taken from it.
  const avifixture::ScratchFolder folder_;
  // Where a chooser answer or CurrentPath needs the folder without its backslash, the tests pass
  // dir_.substr(0, dir_.size() - 1).
  std::string dir_;
  Results results_;
};

TEST_F(PictureCommandTest, SplitWritesEveryFrameInTheChosenFormat) {
  const std::string video = Video(L"mond.avi", 5);
  struct Case {
    int32_t stored;       // RecenterFormat when the dialog opens
    int listIndex;        // what it shows selected
    int choose;           // the user's choice, -1 to keep it
    const char* extension;
  };
  // List index 0 writes .bmp, 1 writes .fts and 5 writes .png; a stored 9 lies outside the list,
  // which then opens at index 0, and that 0 is what ends up stored.
  const Case cases[] = {{0, 0, 5, ".png"}, {1, 1, -1, ".fts"}, {9, 0, -1, ".bmp"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    // Set before each opening, since the previous case changed it.
    gProgramState.RecenterFormat = c.stored;
    results_.values.clear();
    ChooserScript choosers;
    // The video chooser is answered with the video, the directory chooser with the folder without
    // its backslash; the target field still shows it with one.
    choosers.Choose(video).ChooseDirectory(dir_.substr(0, dir_.size() - 1));
    DialogDriver driver;
    driver.Then(kSplitTitle, [&](HWND d) {
      EXPECT_EQ("~", DialogDriver::ItemText(d, IDC_AVI_STATUS));
      EXPECT_EQ("noch nichts gewählt ...", DialogDriver::ItemText(d, IDC_AVI_NAME));
      EXPECT_EQ("noch nichts bestimmt ...", DialogDriver::ItemText(d, IDC_AVI_TARGET_NAME));
      ASSERT_EQ(kRecenterFormatCount, SendDlgItemMessageA(d, IDC_AVI_FORMAT, CB_GETCOUNT, 0, 0));
      for (int i = 0; i < kRecenterFormatCount; ++i) {
        char text[64] = "";
        SendDlgItemMessageA(d, IDC_AVI_FORMAT, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
        EXPECT_STREQ(kRecenterFormats[i].listText, text) << "sorted as the extensions are";
      }
      EXPECT_EQ(c.listIndex, SendDlgItemMessageA(d, IDC_AVI_FORMAT, CB_GETCURSEL, 0, 0));
      // OK stays disabled until both a video and a target are chosen.
      EXPECT_FALSE(Enabled(d, IDC_AVI_OK));
      DialogDriver::Click(d, IDC_AVI_CHOOSE);
      EXPECT_EQ(video, DialogDriver::ItemText(d, IDC_AVI_NAME));
      EXPECT_FALSE(Enabled(d, IDC_AVI_OK)) << "no target yet";
      DialogDriver::Click(d, IDC_AVI_TARGET);
      EXPECT_EQ(dir_, DialogDriver::ItemText(d, IDC_AVI_TARGET_NAME));
      EXPECT_TRUE(Enabled(d, IDC_AVI_OK));
      // CB_SETCURSEL sends the dialog no selection notification, so the stored choice checked
      // below comes from the list's selection rather than from a notification.
      if (c.choose >= 0) SendDlgItemMessageA(d, IDC_AVI_FORMAT, CB_SETCURSEL, WPARAM(c.choose), 0);
      DialogDriver::Click(d, IDC_AVI_OK);
    });
    MessageBoxScript boxes;
    // Opens the dialog; the driver's step runs inside it, and the command returns once the dialog
    // has ended.
    SendCommand(IDM_AVI_SPLIT);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(0u, boxes.Count());
    // One dialog was opened, and it ended with 1 after the split ran.
    EXPECT_EQ(std::vector<INT_PTR>{1}, results_.values);
    // The third case stores 0 here, the index shown, not the 9 it started with.
    EXPECT_EQ(c.choose >= 0 ? c.choose : c.listIndex, gProgramState.RecenterFormat);
    // Five frames give pictures 0 to 4 and no more.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(Exists(Picture("mond", i, c.extension))) << i;
    EXPECT_FALSE(Exists(Picture("mond", 5, c.extension)));

    // The video chooser and the target chooser, in that order, and nothing else.
    ASSERT_EQ(2u, choosers.Count());
    EXPECT_EQ(ChooserKind::Open, choosers.Chooser(0).kind);
    EXPECT_EQ("AVI-Datei bestimmen ...", choosers.Chooser(0).title);
    EXPECT_EQ((std::vector<std::string>{"AVI Videos", "*.AVI", "Alle Dateien", "*.*"}), choosers.Chooser(0).filter);
    // The CurrentPath set in SetUp is where the video chooser starts.
    EXPECT_EQ(dir_, choosers.Chooser(0).initialDirectory);
    EXPECT_EQ(ChooserKind::Directory, choosers.Chooser(1).kind);
    EXPECT_EQ("Ziel bestimmen ...", choosers.Chooser(1).title);
    EXPECT_EQ((std::vector<std::string>{"Windows BMP", "*.BMP", "Alle Dateien", "*.*"}), choosers.Chooser(1).filter);
    EXPECT_EQ(0, choosers.Chooser(1).okMode);
  }
  // The pictures of every case stay in the folder, so after the loop the .png ones from the first
  // case are read back and compared pixel by pixel with the frames.
  for (int i = 0; i < 5; ++i) ExpectFrame(Picture("mond", i, ".png"), "png", i);
}

// Names only, sorted so the comparison does not depend on the order in which the directory is
// listed; folders inside would be listed too.
std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(PictureCommandTest, StoppingTheSplitKeepsThePicturesSoFar) {
  const std::string video = Video(L"lang.avi", 12);
  // Stopped while the status names picture 2: that picture is finished, no
  // later one is started.
  const std::string third = Picture("lang", 2, ".bmp");
  // Both ways of stopping: the Abbruch button and the close box.
  for (bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "Abbruch");
    // The second round must start without the first round's pictures; deleting a file that is not
    // there just fails quietly.
    for (int i = 0; i < 12; ++i) DeleteFileA(Picture("lang", i, ".bmp").c_str());
    results_.values.clear();
    // The count of live blocks before the command, compared afterwards to see the dialog's picture
    // buffer freed.
    const long blocks = LiveMemBlocks();
    ChooserScript choosers;
    choosers.Choose(video).ChooseDirectory(dir_);
    DialogDriver driver;
    bool sawRun = false;
    driver.Then(kSplitTitle, [&](HWND d) {
      DialogDriver::Click(d, IDC_AVI_CHOOSE);
      DialogDriver::Click(d, IDC_AVI_TARGET);
      // The callback receives the status field's text, which is a picture's full path; it acts
      // only on the path of picture 2, when picture 1 is on disk and picture 2 is not yet.
      const TextWatch watch(GetDlgItem(d, IDC_AVI_STATUS), [&](const std::string& text) {
        if (text != third) return;
        sawRun = true;
        // While it runs only the stop is at hand.
        for (int id : {IDC_AVI_OK, IDC_AVI_CHOOSE, IDC_AVI_TARGET, IDC_AVI_FORMAT}) EXPECT_FALSE(Enabled(d, id)) << id;
        EXPECT_TRUE(Enabled(d, IDC_AVI_CANCEL));
        EXPECT_TRUE(Exists(Picture("lang", 1, ".bmp")));
        EXPECT_FALSE(Exists(third));
        // The close box as the system menu sends it: its stop waits in the
        // queue for the split's pump between two frames, as a click does.
        if (closeBox) {
          SendMessageA(d, WM_SYSCOMMAND, SC_CLOSE, 0);
        } else {
          DialogDriver::Click(d, IDC_AVI_CANCEL);
        }
        // Right after the request the dialog is still shown, since the stop waits in the queue.
        EXPECT_TRUE(IsWindowVisible(d)) << "the dialog waits for the split to stop";
      });
      DialogDriver::Click(d, IDC_AVI_OK);   // returns once the split has ended
    });
    MessageBoxScript boxes;
    SendCommand(IDM_AVI_SPLIT);
    EXPECT_TRUE(driver.Done());
    // Shows that the checks in the callback ran at all; a split that never named picture 2 would
    // skip them.
    EXPECT_TRUE(sawRun);
    EXPECT_EQ(0u, boxes.Count());
    EXPECT_EQ(std::vector<INT_PTR>{1}, results_.values);
    // The pictures so far, whole, and nothing else: no later picture, no
    // temporary file of one.
    EXPECT_EQ((std::vector<std::string>{"lang.avi", "lang_pic0000.bmp", "lang_pic0001.bmp", "lang_pic0002.bmp"}),
              FilesIn(folder_.path()));
    for (int i = 0; i < 3; ++i) ExpectFrame(Picture("lang", i, ".bmp"), "bmp", i);
    EXPECT_EQ(blocks, LiveMemBlocks()) << "the picture buffer went with the dialog";
    // The decoder was closed and serves the next video.
    int32_t count = 0;
    ImageHeader h;
    // Reopening the same video must work, and reading the last frame, index 11, shows it is
    // readable to its end.
    ASSERT_EQ(1, OpenAviFile(video.c_str(), &count, &h, 0));
    EXPECT_EQ(12, count);
    // Room for one frame: three samples per pixel at the header's size.
    std::vector<int16_t> frame(size_t(h.width) * h.height * 3);
    EXPECT_EQ(1, ReadAviFrame(frame.data(), &h, 11));
    CloseAviFile();
  }
}

TEST_F(PictureCommandTest, AFailedReadOrSaveStopsTheSplitWithOneMessage) {
  // Frame 2 of this video has an empty chunk, as a dropped frame leaves it.
  ASSERT_TRUE(avifixture::WriteAvi(folder_ / L"luecke.avi", 6, 4, 5, Pattern, {{2, 0}}));
  // gap has no readable frame 2, while video is a whole 5-frame one.
  const std::string gap = Narrow(folder_ / L"luecke.avi"), video = Video(L"mond.avi", 5);
  // A folder that is never created, so saving the very first picture into it fails.
  const std::string missing = dir_ + "fehlt";
  const struct {
    const char* scenario;
    std::string video, target, box;
    const char* name;   // in front of the numbers
    // How many pictures lie on disk afterwards: 2 when frame 2 cannot be read (pictures 0 and 1),
    // none when the first save fails.
    int written;
  } cases[] = {
      {"read", gap, dir_, "Einzelbild 2 aus " + gap + "\nnicht ladbar !", "luecke", 2},
      {"save", video, missing, "Bild " + missing + "\\mond_pic0000.bmp\n als Windows-Bitmap nicht zu speichern !", "mond",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    // Pictures from the other case or an earlier run are removed, so the check below sees only
    // this split.
    for (int i = 0; i < 5; ++i) DeleteFileA(Picture(c.name, i, ".bmp").c_str());
    results_.values.clear();
    const long blocks = LiveMemBlocks();
    ChooserScript choosers;
    choosers.Choose(c.video).ChooseDirectory(c.target);
    DialogDriver driver;
    // No capture is needed: the three clicks are the same for both cases.
    driver.Then(kSplitTitle, [](HWND d) {
      DialogDriver::Click(d, IDC_AVI_CHOOSE);
      DialogDriver::Click(d, IDC_AVI_TARGET);
      DialogDriver::Click(d, IDC_AVI_OK);
    });
    MessageBoxScript boxes;
    SendCommand(IDM_AVI_SPLIT);
    EXPECT_TRUE(driver.Done());
    // Exactly one message for the failure, however many frames were left.
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ(c.box, boxes.Box(0).text);
    EXPECT_EQ("Fehlermeldung", boxes.Box(0).title);
    EXPECT_EQ(std::vector<INT_PTR>{1}, results_.values);
    // With written 2, pictures 0 and 1 exist and pictures 2 to 4 do not.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(i < c.written, Exists(Picture(c.name, i, ".bmp"))) << i;
    EXPECT_EQ(blocks, LiveMemBlocks()) << "the picture buffer went with the dialog";
    // The decoder was closed.
    int32_t count = 0;
    ImageHeader h;
    EXPECT_EQ(1, OpenAviFile(video.c_str(), &count, &h, 0));
    CloseAviFile();
  }
}

TEST_F(PictureCommandTest, AbbruchBeforeAStartEndsWithZero) {
  DialogDriver driver;
  driver.Then(kSplitTitle, [](HWND d) { DialogDriver::Click(d, IDC_AVI_CANCEL); });
  ChooserScript choosers;
  SendCommand(IDM_AVI_SPLIT);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(std::vector<INT_PTR>{0}, results_.values);
  // The script is in place, so any chooser the dialog opened would have been counted.
  EXPECT_EQ(0u, choosers.Count());
}

TEST_F(PictureCommandTest, AVideoThatCannotBeReadKeepsTheDialogOpen) {
  const std::string broken = dir_ + "kaputt.avi";
  // The temporary stream is written and closed by the end of the statement; 3000 x bytes are no
  // AVI.
  std::ofstream(broken, std::ios::binary) << std::string(3000, 'x');
  ChooserScript choosers;
  choosers.Choose(broken).ChooseDirectory(dir_);
  DialogDriver driver;
  driver.Then(kSplitTitle, [](HWND d) {
    DialogDriver::Click(d, IDC_AVI_CHOOSE);
    DialogDriver::Click(d, IDC_AVI_TARGET);
    DialogDriver::Click(d, IDC_AVI_OK);
    // After the message the dialog is still there, with choosing still possible; Abbruch then ends
    // it with 0.
    EXPECT_TRUE(IsWindow(d));
    EXPECT_FALSE(Enabled(d, IDC_AVI_OK)) << "until another video is chosen";
    EXPECT_TRUE(Enabled(d, IDC_AVI_CHOOSE));
    DialogDriver::Click(d, IDC_AVI_CANCEL);
  });
  MessageBoxScript boxes;
  SendCommand(IDM_AVI_SPLIT);
  EXPECT_TRUE(driver.Done());
  ASSERT_EQ(1u, boxes.Count());
  EXPECT_EQ("AVI-Format unbekannt !", boxes.Box(0).text);
  EXPECT_EQ(std::vector<INT_PTR>{0}, results_.values);
  // Nothing is written for the broken video.
  EXPECT_FALSE(Exists(Picture("kaputt", 0, ".bmp")));
}

// --- graphics-format options

constexpr const char* kFormatsTitle = "Einstellung von Grafikformaten";

// The [PicSave] settings the dialog edits.
struct PicSave {
  // Filled by Of from ProgramState, in this member order.
  GifOptions gif;
  JpegOptions jpeg;
  int32_t fitsFrame, fitsColour, fitsBzero, tiffCompression, tiffBits, pngBits, pngGrey;
  double scale;
  // Aggregate initialisation fills members in declaration order, so the list must keep gif, jpeg,
  // the three FITS values, the two TIFF values, the two PNG values and the scale in that sequence.
  static PicSave Of(const ProgramState& ps) {
    return {ps.Gif,          ps.Jpeg,     ps.FITSFrameOrg,    ps.FITSColorOrg,   ps.FITSBzero,
            ps.Tiff.TiffCompression,      ps.Tiff.TiffSaveBits, ps.PngBitsPerPixel, ps.PngGrayscale, ps.Scalefactor};
  }
  // The two option structs are compared byte for byte, every other member with ==.
  bool operator==(const PicSave& o) const {
    return std::memcmp(&gif, &o.gif, sizeof gif) == 0 && std::memcmp(&jpeg, &o.jpeg, sizeof jpeg) == 0 &&
           fitsFrame == o.fitsFrame && fitsColour == o.fitsColour && fitsBzero == o.fitsBzero &&
           tiffCompression == o.tiffCompression && tiffBits == o.tiffBits && pngBits == o.pngBits &&
           pngGrey == o.pngGrey && scale == o.scale;
  }
};

class FormatOptionsTest : public PictureCommandTest {
 protected:
  // Baseline runs after the parent's setup, so its values replace the ones set there.
  void SetUp() override {
    PictureCommandTest::SetUp();
    Baseline();
  }
  // A known start for every check: GIF87 with a global colour map, JPEG quality 75, no grey
  // output, FITS organisation 0 with FITSBzero 1, TIFF compression 1, 16 bits for TIFF and PNG,
  // and scale 1.0, which the scale bar shows at position 90.
  static void Baseline() {
    ProgramState& ps = gProgramState;
    ps.Gif.GifFormat = 87;
    ps.Gif.GifInterlaced = 0;
    ps.Gif.GifGlobalColorMap = 1;
    ps.Gif.GifGrayscale24 = 0;
    ps.Jpeg.JpegQuality = 75;
    ps.Jpeg.JpegGrayscale = 0;
    ps.FITSFrameOrg = ps.FITSColorOrg = 0;
    ps.FITSBzero = 1;
    ps.Tiff.TiffCompression = 1;
    ps.Tiff.TiffSaveBits = ps.PngBitsPerPixel = 16;
    ps.PngGrayscale = 0;
    ps.Scalefactor = 1.0;
  }
  // The real dialog, without a modal loop: many openings stay quick.
  static HWND Open() { return CreateDialogParamA(gInstance, "grafiksetup", Frame(), GraphicsFormatsDlgProc, 0); }
  // The Abbruch click lets the dialog procedure put back what it changed; DestroyWindow then
  // removes the window, since a dialog made by CreateDialogParamA has no modal loop to end.
  static void Close(HWND d) {
    DialogDriver::Click(d, IDC_FMT_CANCEL);
    DestroyWindow(d);
  }
  // The bars are scroll bar controls, so their position is read with SB_CTL on the control's own
  // handle.
  static int Position(HWND d, int bar) { return GetScrollPos(GetDlgItem(d, bar), SB_CTL); }
  // Sends the dialog what clicking or dragging a bar sends: the request in the low word, a thumb
  // position in the high word, and the bar's handle, by which the dialog tells the bars apart.
  static void Scroll(HWND d, int bar, int request, int position = 0) {
    SendMessageA(d, WM_HSCROLL, MAKEWPARAM(request, position), LPARAM(GetDlgItem(d, bar)));
  }
  // The one ticked button of first..last, -1 for none or several.
  static int Ticked(HWND d, int first, int last) {
    // With only first + 2 ticked the result is 2; finding a second ticked button returns -1 at
    // once.
    int ticked = -1;
    for (int id = first; id <= last; ++id) {
      if (IsDlgButtonChecked(d, id) != BST_CHECKED) continue;
      if (ticked >= 0) return -1;
      ticked = id - first;
    }
    return ticked;
  }
};

TEST_F(FormatOptionsTest, EveryBarPositionOpensWhereItWas) {
  // Walks every position from 0 to kScaleBarMax and opens the dialog on the factor that position
  // stands for.
  for (int p = 0; p <= kScaleBarMax; ++p) {
    gProgramState.Scalefactor = ScaleFactorOf(p);
    // Quality runs through 1 to 100 as p grows, so every quality position gets opened as well.
    gProgramState.Jpeg.JpegQuality = 1 + p % 100;
    const HWND d = Open();
    ASSERT_TRUE(d);
    EXPECT_EQ(p, Position(d, IDC_FMT_SCALE));
    char shown[16];
    std::snprintf(shown, sizeof shown, "%4.2f", ScaleFactorOf(p));
    EXPECT_EQ(shown, DialogDriver::ItemText(d, IDC_FMT_SCALE_TEXT));
    EXPECT_EQ(1 + p % 100, Position(d, IDC_FMT_JPEG_QUALITY));
    EXPECT_EQ(std::to_string(1 + p % 100) + " %", DialogDriver::ItemText(d, IDC_FMT_JPEG_QUALITY_TEXT));
    Close(d);
    // Abbruch leaves the factor exactly as it was set, so opening and closing does not round it.
    EXPECT_EQ(ScaleFactorOf(p), gProgramState.Scalefactor) << p;
  }
}

TEST_F(FormatOptionsTest, SettingsOffTheBarsOpenAtTheNearestPosition) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Positions seen here and below: 0 is 0.10, 40 is 0.50, 90 is 1.00, 99 is 1.90 and 180 is 10.00;
  // factors off the bar open at its nearer end, and NaN opens at 90.
  const struct {
    double factor;
    int32_t quality;
    int position;
    const char* shown;
    double kept;
    int qualityPosition;
  } cases[] = {{0.0, 0, 0, "0.10", 0.1, 1}, {nan, 50, 90, "1.00", 1.0, 50}, {50.0, 101, 180, "10.00", 10.0, 100},
               {-2.0, -7, 0, "0.10", 0.1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factor);
    gProgramState.Scalefactor = c.factor;
    gProgramState.Jpeg.JpegQuality = c.quality;
    DialogDriver driver;
    driver.Then(kFormatsTitle, [&](HWND d) {
      EXPECT_EQ(c.position, Position(d, IDC_FMT_SCALE));
      EXPECT_EQ(c.shown, DialogDriver::ItemText(d, IDC_FMT_SCALE_TEXT));
      EXPECT_EQ(c.qualityPosition, Position(d, IDC_FMT_JPEG_QUALITY));
      DialogDriver::Click(d, IDC_FMT_CANCEL);
    });
    SendCommand(IDM_GRAPHICS_FORMATS);
    EXPECT_TRUE(driver.Done());
    // What the writers get is what the bars showed, also after "&Abbruch".
    EXPECT_EQ(c.kept, gProgramState.Scalefactor);
    // A quality outside the bar comes back clamped: 101 is stored as 100, and 0 or -7 as 1.
    EXPECT_EQ(c.qualityPosition, gProgramState.Jpeg.JpegQuality);
  }
}

TEST_F(FormatOptionsTest, RadioButtonsShowTheirSettingsAndUnknownValuesStay) {
  // FITS frame and colour organisation -> the button ticked.
  const int32_t fits[][3] = {{0, 0, 0}, {0, 1, 1}, {0, 2, 4}, {0, 9, 4}, {1, 0, 2}, {1, 1, 3}, {1, 2, 4}, {7, 1, 3}};
  for (const auto& f : fits) {
    gProgramState.FITSFrameOrg = f[0];
    gProgramState.FITSColorOrg = f[1];
    const HWND d = Open();
    EXPECT_EQ(f[2], Ticked(d, IDC_FMT_FITS_FIRST, IDC_FMT_FITS_LAST)) << f[0] << "," << f[1];
    // OK without a click leaves both settings as they were read, even values no button stands for.
    DialogDriver::Click(d, IDC_FMT_OK);
    DestroyWindow(d);
    EXPECT_EQ(f[0], gProgramState.FITSFrameOrg) << "kept as it was";
    EXPECT_EQ(f[1], gProgramState.FITSColorOrg);
  }
  // Each FITS button sets both settings.
  const HWND d = Open();
  // Going from the last button down, every click changes which button is ticked.
  for (int i = kFitsOrganisationCount - 1; i >= 0; --i) {
    DialogDriver::Click(d, IDC_FMT_FITS_FIRST + i);
    EXPECT_EQ(i, Ticked(d, IDC_FMT_FITS_FIRST, IDC_FMT_FITS_LAST));
    EXPECT_EQ(kFitsOrganisations[i].frameOrg, gProgramState.FITSFrameOrg) << i;
    EXPECT_EQ(kFitsOrganisations[i].colorOrg, gProgramState.FITSColorOrg) << i;
  }
  Close(d);

  // The other sets, with values read from a file that no button stands for.
  struct Group {
    // A setting and the range of its buttons, so that all four groups are checked by one loop.
    int32_t* setting;
    int first, last;
  };
  ProgramState& ps = gProgramState;
  const Group groups[] = {{&ps.Gif.GifFormat, IDC_FMT_GIF87, IDC_FMT_GIF89},
                          {&ps.Tiff.TiffCompression, IDC_FMT_TIFF_FIRST, IDC_FMT_TIFF_LAST},
                          {&ps.Tiff.TiffSaveBits, IDC_FMT_TIFF_8, IDC_FMT_TIFF_16},
                          {&ps.PngBitsPerPixel, IDC_FMT_PNG_8, IDC_FMT_PNG_16}};
  // Unknown values tick a button without changing the setting: GIF 88 ticks the GIF87 button, TIFF
  // compression 32773 ticks button 2 like compression 2, 24 TIFF bits tick the 16-bit button, and
  // a PNG depth of 1 or 0 ticks the 16-bit button.
  const struct {
    int32_t values[4];
    int ticked[4];
  } cases[] = {{{87, 1, 8, 8}, {0, 0, 0, 0}},
               {{89, 5, 16, 16}, {1, 1, 1, 1}},
               {{88, 32773, 24, 1}, {0, 2, 1, 1}},
               {{0, 2, 0, 0}, {0, 2, 1, 1}}};
  for (const auto& c : cases) {
    // Written through the pointers straight into gProgramState before the dialog opens.
    for (int g = 0; g < 4; ++g) *groups[g].setting = c.values[g];
    const HWND dlg = Open();
    for (int g = 0; g < 4; ++g)
      EXPECT_EQ(c.ticked[g], Ticked(dlg, groups[g].first, groups[g].last)) << g << ": " << c.values[g];
    DialogDriver::Click(dlg, IDC_FMT_OK);
    DestroyWindow(dlg);
    for (int g = 0; g < 4; ++g) EXPECT_EQ(c.values[g], *groups[g].setting) << "untouched buttons keep " << g;
  }
}

TEST_F(FormatOptionsTest, ChangesTakeEffectAtOnceAndOnlyGutKeepsThem) {
  const struct {
    const char* way;
    int id;          // a button, or 0 for the close box
    INT_PTR result;
    bool kept;
  } ways[] = {{"&Gut", IDC_FMT_OK, 1, true}, {"&Abbruch", IDC_FMT_CANCEL, 0, false}, {"Esc", IDCANCEL, 0, false},
              {"close box", 0, 0, false}};
  for (const auto& w : ways) {
    SCOPED_TRACE(w.way);
    // A kept round changes the settings, so each way starts again from the baseline.
    Baseline();
    const PicSave before = PicSave::Of(gProgramState);
    results_.values.clear();
    // Snapshot taken inside the dialog just before leaving it, to show what the changes were while
    // it was open.
    PicSave edited{};
    DialogDriver driver;
    driver.Then(kFormatsTitle, [&](HWND d) {
      EXPECT_STREQ(kFormatsTitle, HotKeyDialogTitle[kHotKeyFormats]);
      EXPECT_EQ(0, Ticked(d, IDC_FMT_GIF87, IDC_FMT_GIF89));
      EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, IDC_FMT_GIF_GLOBAL));
      EXPECT_EQ(0, Ticked(d, IDC_FMT_FITS_FIRST, IDC_FMT_FITS_LAST));
      EXPECT_EQ(90, Position(d, IDC_FMT_SCALE));
      EXPECT_EQ(75, Position(d, IDC_FMT_JPEG_QUALITY));
      // One click each flips every box and moves each radio group one step from the baseline:
      // GIF89, interlaced on, global map off, grey on for GIF and JPEG, FITS button 3
      // (organisation 1, 1), BZERO off, TIFF button 1 (compression 5), 8 bits for TIFF and PNG,
      // and PNG grey on.
      for (int id : {IDC_FMT_GIF89, IDC_FMT_GIF_INTERLACED, IDC_FMT_GIF_GLOBAL, IDC_FMT_GIF_GREY, IDC_FMT_JPEG_GREY,
                     IDC_FMT_FITS_FIRST + 3, IDC_FMT_FITS_BZERO, IDC_FMT_TIFF_FIRST + 1, IDC_FMT_TIFF_8, IDC_FMT_PNG_8,
                     IDC_FMT_PNG_GREY})
        DialogDriver::Click(d, id);
      // From position 90 one step left is 89, shown as 0.99; a page right then moves ten steps to
      // 99, shown as 1.90.
      Scroll(d, IDC_FMT_SCALE, SB_LINELEFT);
      EXPECT_EQ("0.99", DialogDriver::ItemText(d, IDC_FMT_SCALE_TEXT));
      Scroll(d, IDC_FMT_SCALE, SB_PAGERIGHT);
      EXPECT_EQ(99, Position(d, IDC_FMT_SCALE));
      EXPECT_EQ("1.90", DialogDriver::ItemText(d, IDC_FMT_SCALE_TEXT));
      // Three pages from 75 would pass 100, and the bar stops there.
      Scroll(d, IDC_FMT_JPEG_QUALITY, SB_PAGERIGHT);
      Scroll(d, IDC_FMT_JPEG_QUALITY, SB_PAGERIGHT);
      Scroll(d, IDC_FMT_JPEG_QUALITY, SB_PAGERIGHT);
      EXPECT_EQ(100, Position(d, IDC_FMT_JPEG_QUALITY)) << "the bar ends at 100";
      EXPECT_EQ("100 %", DialogDriver::ItemText(d, IDC_FMT_JPEG_QUALITY_TEXT));
      edited = PicSave::Of(gProgramState);
      // Id 0 stands for the close box, sent as WM_CLOSE.
      if (w.id)
        DialogDriver::Click(d, w.id);
      else
        SendMessageA(d, WM_CLOSE, 0, 0);
    });
    SendCommand(IDM_GRAPHICS_FORMATS);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(std::vector<INT_PTR>{w.result}, results_.values);
    // Every change was in ProgramState while the dialog was open.
    const ProgramState& ps = gProgramState;
    EXPECT_EQ(89, edited.gif.GifFormat);
    EXPECT_EQ(1, edited.gif.GifInterlaced);
    EXPECT_EQ(0, edited.gif.GifGlobalColorMap);
    EXPECT_EQ(1, edited.gif.GifGrayscale24);
    EXPECT_EQ(1, edited.jpeg.JpegGrayscale);
    EXPECT_EQ(100, edited.jpeg.JpegQuality);
    EXPECT_EQ(1, edited.fitsFrame);
    EXPECT_EQ(1, edited.fitsColour);
    EXPECT_EQ(0, edited.fitsBzero);
    EXPECT_EQ(5, edited.tiffCompression);
    EXPECT_EQ(8, edited.tiffBits);
    EXPECT_EQ(8, edited.pngBits);
    EXPECT_EQ(1, edited.pngGrey);
    EXPECT_DOUBLE_EQ(1.9, edited.scale);
    // After Gut the settings are the edited ones; after any other way they are back at the
    // snapshot from before the dialog.
    EXPECT_TRUE((w.kept ? edited : before) == PicSave::Of(ps));
  }
}

TEST_F(FormatOptionsTest, HalfTheMagnificationSavesHalfTheSize) {
  DialogDriver driver;
  driver.Then(kFormatsTitle, [](HWND d) {
    // Position 40 stands for a factor of 0.50, which is shown at once and kept once Gut is
    // clicked.
    Scroll(d, IDC_FMT_SCALE, SB_THUMBPOSITION, 40);
    EXPECT_EQ("0.50", DialogDriver::ItemText(d, IDC_FMT_SCALE_TEXT));
    DialogDriver::Click(d, IDC_FMT_OK);
  });
  SendCommand(IDM_GRAPHICS_FORMATS);
  EXPECT_TRUE(driver.Done());
  EXPECT_DOUBLE_EQ(0.5, gProgramState.Scalefactor);

  ImageHeader h;
  InitImageHeader(&h);
  h.width = 64;
  h.height = 48;
  h.colourType = kColourRgb;
  // Every sample is 12800, that is 100 times 128 as in ExpectFrame.
  std::vector<int16_t> samples(size_t(64) * 48 * 3, 12800);
  const std::string name = dir_ + "halb.bmp";
  // With the factor 0.5 the 64 by 48 picture is written at 32 by 24, which the reload shows.
  ASSERT_EQ(1, SaveImageFile(name.c_str(), ".bmp", 0, samples.data(), &h));
  int16_t* back = nullptr;
  ImageHeader loaded;
  ImageMetadata md;
  ASSERT_EQ(1, LoadImageFile(name.c_str(), "bmp", 0, &back, &loaded, &md));
  EXPECT_EQ(32, loaded.width);
  EXPECT_EQ(24, loaded.height);
  FreeMem(&back);
}

// --- raw photos

class RawCommandTest : public PictureCommandTest {
 protected:
  void SetUp() override {
    PictureCommandTest::SetUp();
    char module[MAX_PATH];
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    const std::string program = gProgramState.ProgramDirectory;
    CopyFileA((fs::path(module).parent_path() / "standin" / "dcraw.exe").string().c_str(),
              (program + "\\dcraw.exe").c_str(), FALSE);
    gProgramState.WorkerLimit = 2;
  }
  void TearDown() override {
    while (gProgramState.RunningWorkers > 0) WaitForOneWorker(&gProgramState);
    PictureCommandTest::TearDown();
  }
  // Writes a three-byte file under the given name into the scratch folder and returns its full
  // path.
  std::string File(const std::string& name) {
    std::ofstream(dir_ + name, std::ios::binary) << "raw";
    return dir_ + name;
  }
};

TEST_F(RawCommandTest, ConvertStartsTheConverterOnEveryChosenPhoto) {
  const std::string a = File("a.CR2"), b = File("b mit leer.NEF");
  ChooserScript choosers;
  // Both names are chosen from the scratch folder; the second one holds spaces.
  choosers.ChooseFiles(dir_.substr(0, dir_.size() - 1), {"a.CR2", "b mit leer.NEF"});
  // CurrentPath points elsewhere first, so the chooser's start folder and the later CurrentPath
  // tell the value before the command from the value after it.
  std::snprintf(gProgramState.CurrentPath, kPathSize, "%s", "C:\\anderswo");
  SendCommand(IDM_DCRAW);
  WaitForAllWorkers(&gProgramState);
  for (const std::string& photo : {a, b}) {
    for (int i = 0; i < 200 && !Exists(photo + ".standin"); ++i) Sleep(50);
    EXPECT_TRUE(Exists(photo + ".standin")) << photo;
  }
  EXPECT_TRUE(Exists(dir_ + "a.ppm"));
  EXPECT_TRUE(Exists(dir_ + "b mit leer.ppm"));
  // After the command CurrentPath is the folder the photos came from.
  EXPECT_EQ(dir_.substr(0, dir_.size() - 1), std::string(gProgramState.CurrentPath));
  ASSERT_EQ(1u, choosers.Count());
  const RecordedChooser& c = choosers.Chooser(0);
  EXPECT_EQ(ChooserKind::MultiOpen, c.kind);
  EXPECT_EQ("Zu konvertierende Digitalfotos auswählen", c.title);
  EXPECT_EQ((std::vector<std::string>{"Digitale RAW-Formate", "*.CRW;*.CR2;*.NEF;*.ARW", "Canon-RAW", "*.CRW;*.CR2",
                                      "Nikon-RAW", "*.NEF", "Sony-RAW", "*.ARW", "Alle Dateien", "*.*"}),
            c.filter);
  EXPECT_EQ(0, c.okMode);
  EXPECT_EQ("C:\\anderswo", c.initialDirectory);
}

TEST_F(RawCommandTest, DeleteRemovesTheChosenFilesAndNothingElse) {
  const std::string one = File("alt1.bmp"), two = File("alt2.fts"), keep = File("neu.bmp");
  ChooserScript choosers;
  // Two of the three files are chosen; neu.bmp is not.
  choosers.ChooseFiles(dir_.substr(0, dir_.size() - 1), {"alt1.bmp", "alt2.fts"});
  MessageBoxScript boxes;
  SendCommand(IDM_DELETE_RAW);
  EXPECT_FALSE(Exists(one));
  EXPECT_FALSE(Exists(two));
  EXPECT_TRUE(Exists(keep));
  EXPECT_EQ(0u, boxes.Count()) << "no second question";
  ASSERT_EQ(1u, choosers.Count());
  EXPECT_EQ("Zu löschende Rohbilder auswählen", choosers.Chooser(0).title);
  // The delete chooser runs with okMode 2, while the split's folder chooser and the converter
  // chooser run with 0.
  EXPECT_EQ(2, choosers.Chooser(0).okMode);
  EXPECT_EQ("Bildformate", choosers.Chooser(0).filter.at(0));
  EXPECT_EQ("AVI-Videos", choosers.Chooser(0).filter.at(6));

  // A cancelled chooser deletes nothing.
  ChooserScript cancelled;
  // The script answers the next chooser with a cancel.
  cancelled.Cancel();
  SendCommand(IDM_DELETE_RAW);
  // With the chooser cancelled, the remaining file is still there.
  EXPECT_TRUE(Exists(keep));
}

}  // namespace
