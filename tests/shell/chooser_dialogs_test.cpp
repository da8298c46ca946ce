// The choosers over the platform's real dialogs, driven like a user would:
// a name typed or a file selected, a filter picked, OK pressed. Checks what
// the choosers make of the answer, their questions, their hooks' buttons and
// labels, and the picture-open chooser's preview on screen.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "avi_fixture.h"
#include "imageio/picture_files.h"
#include "imageio/picture_open_dialog.h"
#include "shell/choosers/chooser_ids.h"
#include "shell/choosers/file_choosers.h"
#include "shell/program_state.h"
#include "tests/imageio/gzip_fixture.h"
#include "tests/imageio/picture_fixtures.h"
#include "tests/imageio/picture_state.h"
#include "tests/shell/testkit/chooser_hands.h"
#include "tests/shell/testkit/dialog_driver.h"
#include "tests/shell/testkit/message_script.h"

namespace {

using avifixture::Narrow;

constexpr int kNameEdit = 1152;
constexpr int kNameLabel = 1090;

constexpr char kFilter[] =
    "Bildformate\0*.BMP;*.FTS;*.PNG;*.AVI\0FITS-Bilder\0*.FTS;*.FIT\0Windows-Bitmaps\0*.BMP\0Alle Dateien\0*.*\0";

using chooserhands::ButtonText;
using chooserhands::ClickFile;
using chooserhands::Explorer;
using chooserhands::HookDialog;
using chooserhands::NameText;
using chooserhands::PickFilter;
using chooserhands::SelectFile;
using chooserhands::Press;
using chooserhands::TypeName;

void Scroll(HWND hook, WORD request) {
  SendMessageA(hook, WM_HSCROLL, MAKEWPARAM(request, 0), LPARAM(GetDlgItem(hook, IDC_PICTURE_FRAME_BAR)));
}

// Pixel of the preview area in its client coordinates.
COLORREF PreviewPixel(HWND hook, int x, int y) {
  const HWND area = GetDlgItem(hook, IDC_PICTURE_PREVIEW);
  const HDC dc = GetDC(area);
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(area, dc);
  return c;
}

bool IsBlack(COLORREF c) { return GetRValue(c) < 16 && GetGValue(c) < 16 && GetBValue(c) < 16; }
bool IsRed(COLORREF c) { return GetRValue(c) > 120 && GetGValue(c) < 40 && GetBValue(c) < 40; }

// Sets the preview area's client size.
void SizePreview(HWND hook, int w, int h) {
  const HWND area = GetDlgItem(hook, IDC_PICTURE_PREVIEW);
  RECT window, client;
  GetWindowRect(area, &window);
  GetClientRect(area, &client);
  SetWindowPos(area, nullptr, 0, 0, w + (window.right - window.left) - client.right,
               h + (window.bottom - window.top) - client.bottom, SWP_NOMOVE | SWP_NOZORDER);
}

class ChooserDialogs : public PictureStateTest {
 protected:
  void SetUp() override {
    PictureStateTest::SetUp();
    GetCurrentDirectoryA(sizeof startDirectory_, startDirectory_);
    ProgramState& ps = gProgramState;
    ps.ScreenWidth = 1280;
    ps.DialogBaseUnitX = 6;
    ps.DialogBaseUnitY = 13;
    ps.IsThumbnail = 0;
    ps.IsOriginal = 0;
    ps.ChooserOkMode = 0;
    std::strcpy(ps.CurrentPath, "C:\\vorher\\");
    dir_ = Narrow(folder_.path());
    f_ = FileChoice{};
  }

  // An open chooser leaves the process in the chosen file's folder.
  void TearDown() override {
    SetCurrentDirectoryA(startDirectory_);
    PictureStateTest::TearDown();
  }

  std::string At(const char* name) const { return dir_ + name; }
  void Touch(const char* name) const {
    const std::string path = At(name);
    const size_t slash = path.find_last_of('\\');
    CreateDirectoryA(path.substr(0, slash).c_str(), nullptr);
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << path;
    CloseHandle(h);
  }
  // A red colour picture.
  void WritePicture(const char* name, int w, int h) const {
    ImageHeader header;
    InitImageHeader(&header);
    header.width = w;
    header.height = h;
    header.colourType = kColourRgb;
    std::vector<int16_t> samples(size_t(w) * h * 3);
    for (size_t i = 0; i < samples.size(); i += 3) samples[i + 2] = 24000;
    ASSERT_EQ(1, SaveImageFile(At(name).c_str(), "PNG", 1, samples.data(), &header)) << name;
  }

  int Open(ChooserKind kind, const char* proposal = "") {
    std::strcpy(f_.Path, proposal);
    const char* start = dir_.c_str();
    switch (kind) {
      case ChooserKind::Open:
        return ShowOpenFileDialog(f_.Path, f_.Name, f_.Directory, f_.Extension, &f_.Drive, start, kFilter, "Laden",
                                  nullptr);
      case ChooserKind::Save:
        return ShowSaveFileDialog(f_.Path, f_.Name, f_.Directory, f_.Extension, &f_.Drive, start, kFilter,
                                  "Speichern", nullptr);
      case ChooserKind::PictureOpen:
        return ShowPictureOpenDialog(f_.Path, f_.Name, f_.Directory, f_.Extension, &f_.Drive, start, kFilter, "Bild",
                                     nullptr);
      default:
        ADD_FAILURE() << "not here";
        return -1;
    }
  }

  const avifixture::ScratchFolder folder_;
  std::string dir_;   // with its backslash
  FileChoice f_;
  char list_[kChoiceListSize];
  char startDirectory_[MAX_PATH] = "";
};

TEST_F(ChooserDialogs, NameSplitting) {
  const struct {
    ChooserKind kind;
    const char* proposal;
    const char* file;       // made beforehand
    const char* typed;      // null: the proposal is confirmed
    int filter;
    const char* path;       // all below the scratch folder
    const char* name;
    const char* directory;
    const char* extension;
  } kRows[] = {
      {ChooserKind::Save, "", nullptr, "mond", 3, "mond.BMP", "mond.bmp", "", ".BMP"},
      {ChooserKind::PictureOpen, "", "Bilder\\Jupiter.PNG", "Bilder\\Jupiter.PNG", 1, "Bilder\\Jupiter.PNG",
       "jupiter.png", "Bilder\\", "PNG"},
      {ChooserKind::Save, "a.b", nullptr, nullptr, 1, "a.b", "a.b", "", "b"},
      {ChooserKind::Save, "", nullptr, "mond", 4, "mond", "mond", "", ""},
      {ChooserKind::Open, "", "bild.abcdefghijk", "bild.abcdefghijk", 1, "bild.abcdefghijk", "bild.abcdefghijk", "",
       "abcdefg"},
      {ChooserKind::PictureOpen, "", "saturn", "saturn", 3, "saturn.BMP", "saturn.bmp", "", "BMP"},
  };
  for (const auto& r : kRows) {
    SCOPED_TRACE(r.path);
    if (r.file) Touch(r.file);
    DialogDriver driver;
    driver.Then(nullptr, [&](HWND dlg) {
      if (r.typed) TypeName(dlg, At(r.typed));
      PickFilter(dlg, r.filter);
      Press(dlg, IDOK);
    });
    ASSERT_EQ(1, Open(r.kind, r.proposal));
    EXPECT_EQ(At(r.path), f_.Path);
    EXPECT_STREQ(r.name, f_.Name);
    EXPECT_EQ(At(r.directory), f_.Directory);
    EXPECT_STREQ(r.extension, f_.Extension);
    EXPECT_EQ(dir_[0], f_.Drive);
    EXPECT_EQ(At(r.directory), gProgramState.CurrentPath);
    // An open chooser leaves the process there, a save chooser where it was.
    char current[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof current, current);
    EXPECT_EQ(r.kind == ChooserKind::Save ? std::string(startDirectory_) : At(r.directory),
              std::string(current) + (r.kind == ChooserKind::Save ? "" : "\\"));
    SetCurrentDirectoryA(startDirectory_);
  }
}

TEST_F(ChooserDialogs, SaveProposalOpensWithoutAThreeLetterExtension) {
  const struct {
    const char* proposal;
    const char* shown;
  } kRows[] = {{"bild.fts", "bild"}, {"bild.jpeg", "bild.jpeg"}};
  for (const auto& r : kRows) {
    std::string shown;
    DialogDriver driver;
    driver.Then(nullptr, [&](HWND dlg) {
      shown = NameText(dlg);
      Press(dlg, IDCANCEL);
    });
    MessageBoxScript boxes;
    EXPECT_EQ(0, Open(ChooserKind::Save, r.proposal));
    EXPECT_EQ(r.shown, shown);
    EXPECT_EQ(0u, boxes.Count());   // a cancel says nothing
    EXPECT_STREQ("C:\\vorher\\", gProgramState.CurrentPath);
  }
}

TEST_F(ChooserDialogs, SaveOntoAnExistingFileAsks) {
  Touch("Mond.BMP");
  for (int answer : {IDNO, IDYES}) {
    std::strcpy(f_.Directory, "unverändert");
    MessageBoxScript boxes;
    boxes.Answer(answer);
    DialogDriver driver;
    driver.Then(nullptr, [&](HWND dlg) {
      TypeName(dlg, At("Mond.BMP"));
      Press(dlg, IDOK);
    });
    EXPECT_EQ(answer == IDYES ? 1 : 0, Open(ChooserKind::Save));
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ("Soll Mond.BMP überschrieben werden ?", boxes.Box(0).text);
    EXPECT_EQ("Programmfrage", boxes.Box(0).title);
    EXPECT_EQ(UINT(MB_YESNO | MB_ICONQUESTION), boxes.Box(0).type);
    EXPECT_EQ(At("Mond.BMP"), f_.Path);
    if (answer == IDNO) {
      EXPECT_STREQ("C:\\vorher\\", gProgramState.CurrentPath);
      EXPECT_STREQ("unverändert", f_.Directory);
    } else {
      EXPECT_EQ(dir_, gProgramState.CurrentPath);
      EXPECT_STREQ("mond.bmp", f_.Name);
    }
  }
}

// A name longer than the chooser's buffer takes, typed and confirmed with
// Enter, is refused with the chooser's box and the dialog stays open: the
// platform's dialog would first build its path in a buffer of MAX_PATH
// characters and overrun it. One of 254 characters still goes through. The
// save chooser counts a name typed without extension with the one the
// chosen filter adds: 251 characters and ".BMP" are refused while the
// dialog is open, under "*.*" they pass as typed.
TEST_F(ChooserDialogs, ANameTooLongIsRefusedBeforeThePlatformBuildsItsPath) {
  const struct {
    ChooserKind kind;
    size_t length;       // of the full path as saved
    bool whole;          // typed as a full path, else as a name in the folder shown
    int filter;          // pair of kFilter chosen
    const char* typed;   // extension typed after the name
    const char* added;   // extension the chooser adds
  } kRows[] = {
      {ChooserKind::Save, 268, true, 1, ".fts", ""},   {ChooserKind::Save, 268, false, 1, ".fts", ""},
      {ChooserKind::Open, 268, true, 1, ".fts", ""},   {ChooserKind::Save, 254, true, 1, ".fts", ""},
      {ChooserKind::Save, 255, true, 3, "", ".BMP"},   {ChooserKind::Save, 255, false, 3, "", ".BMP"},
      {ChooserKind::Save, 254, true, 3, "", ".BMP"},   {ChooserKind::Save, 251, true, 4, "", ""},
  };
  for (const auto& r : kRows) {
    SCOPED_TRACE(testing::Message() << r.length << (r.whole ? " whole" : " name") << ", filter " << r.filter);
    const size_t stem = r.length - dir_.size() - std::strlen(r.typed) - std::strlen(r.added);
    const std::string path = dir_ + std::string(stem, 'n') + r.typed;
    const std::string saved = path + r.added;
    ASSERT_EQ(r.length, saved.size());
    const bool refused = r.length > 254;
    bool stayed = false;
    MessageBoxScript boxes;
    DialogDriver driver;
    driver.Then(nullptr, [&](HWND dlg) {
      PickFilter(dlg, r.filter);
      TypeName(dlg, r.whole ? path : path.substr(dir_.size()));
      const HWND field = chooserhands::NameField(dlg);
      SetFocus(field);
      PostMessageA(field, WM_KEYDOWN, VK_RETURN, 1);
      PostMessageA(field, WM_KEYUP, VK_RETURN, 0xC0000001);
    });
    if (refused) {
      driver.Then(nullptr, [&](HWND dlg) {
        stayed = IsWindowVisible(Explorer(dlg)) != 0;
        Press(dlg, IDCANCEL);
      });
    }
    EXPECT_EQ(refused ? 0 : 1, Open(r.kind));
    EXPECT_TRUE(driver.Done());
    if (!refused) {
      EXPECT_EQ(saved, f_.Path);
      EXPECT_EQ(0u, boxes.Count());
      continue;
    }
    EXPECT_TRUE(stayed) << "the dialog went";
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ("Dateiname zu lang !", boxes.Box(0).text);
    EXPECT_EQ("Fehlermeldung", boxes.Box(0).title);
  }
}

TEST_F(ChooserDialogs, DirectoryChooserHidesTheNameAndKeepsTheBackslash) {
  CreateDirectoryA(At("Serie").c_str(), nullptr);
  const struct {
    int mode;
    const char* ok;
  } kRows[] = {{0, "Übernehmen"}, {1, "Drucken"}};
  for (const auto& r : kRows) {
    std::string ok;
    bool labelShown = true, nameShown = true;
    DialogDriver driver;
    driver.Then(nullptr, [&](HWND dlg) {
      const HWND explorer = Explorer(dlg);
      ok = ButtonText(dlg, IDOK);
      labelShown = IsWindowVisible(GetDlgItem(explorer, kNameLabel));
      nameShown = IsWindowVisible(GetDlgItem(explorer, kNameEdit));
      // Going into the folder and confirming: the hidden field keeps its name.
      TypeName(dlg, At("Serie\\") + NameText(dlg));
      Press(dlg, IDOK);
    });
    ASSERT_EQ(1, ShowDirectoryDialog(f_.Directory, &f_.Drive, dir_.c_str(), kFilter, "Ziel", r.mode, nullptr));
    EXPECT_EQ(r.ok, ok);
    EXPECT_FALSE(labelShown);
    EXPECT_FALSE(nameShown);
    EXPECT_EQ(At("Serie\\"), f_.Directory);
    EXPECT_EQ(dir_[0], f_.Drive);
    EXPECT_EQ(At("Serie\\"), gProgramState.CurrentPath);
  }
}

TEST_F(ChooserDialogs, MultiSelectReturnsTheListAndLeavesCurrentPath) {
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) Touch(name);
  const std::string bare = dir_.substr(0, dir_.size() - 1);
  const struct {
    const char* typed;
    std::string list;   // with its NULs
    std::string directory;
  } kRows[] = {
      {"\"a.bmp\" \"b.bmp\" \"c.bmp\"", bare + std::string("\0a.bmp\0b.bmp\0c.bmp\0\0", 20), bare},
      {"a.bmp", dir_ + std::string("a.bmp\0\0", 7), dir_},
  };
  for (const auto& r : kRows) {
    std::string ok, label;
    DialogDriver driver;
    driver.Then(nullptr, [&](HWND dlg) {
      ok = ButtonText(dlg, IDOK);
      label = DialogDriver::ItemText(Explorer(dlg), kNameLabel);
      TypeName(dlg, r.typed);
      Press(dlg, IDOK);
    });
    ASSERT_EQ(1, ShowMultiOpenDialog(list_, f_.Directory, &f_.Drive, dir_.c_str(), kFilter, "Dateien", 2, nullptr));
    EXPECT_EQ("Löschen", ok);
    EXPECT_EQ("Dateien :", label);
    EXPECT_EQ(r.list, std::string(list_, r.list.size()));
    EXPECT_EQ(r.directory, f_.Directory);
    EXPECT_STREQ("C:\\vorher\\", gProgramState.CurrentPath);
  }
}

TEST_F(ChooserDialogs, PreviewFitsThePictureBetweenBlackBands) {
  WritePicture("gross.png", 640, 480);
  WritePicture("klein.png", 100, 50);
  bool fitted[5] = {}, unscaled[5] = {};
  DialogDriver driver;
  driver.Then(nullptr, [&](HWND dlg) {
    const HWND hook = HookDialog(dlg);
    SizePreview(hook, 300, 300);
    SelectFile(dlg, "gross.png");
    // n = 2, 300 x 225 from y = 37 between black bands.
    const int probes[5][2] = {{150, 10}, {150, 35}, {150, 38}, {150, 260}, {150, 264}};
    const bool red[5] = {false, false, true, true, false};
    for (int i = 0; i < 5; ++i) fitted[i] = red[i] ? IsRed(PreviewPixel(hook, probes[i][0], probes[i][1]))
                                                   : IsBlack(PreviewPixel(hook, probes[i][0], probes[i][1]));
    // 1:1: the small picture unscaled at ((298 - 100) / 2, (298 - 50) / 2).
    DialogDriver::Click(hook, IDC_PICTURE_ORIGINAL);
    SelectFile(dlg, "klein.png");
    const int small[5][2] = {{98, 150}, {99, 124}, {197, 172}, {150, 123}, {199, 150}};
    const bool smallRed[5] = {false, true, true, false, false};
    for (int i = 0; i < 5; ++i) unscaled[i] = smallRed[i] ? IsRed(PreviewPixel(hook, small[i][0], small[i][1]))
                                                          : IsBlack(PreviewPixel(hook, small[i][0], small[i][1]));
    Press(dlg, IDCANCEL);
  });
  EXPECT_EQ(0, Open(ChooserKind::PictureOpen));
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(fitted[i]) << "fitted probe " << i;
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(unscaled[i]) << "unscaled probe " << i;
  EXPECT_EQ(1, gProgramState.IsOriginal);
}

// A click on a packed FITS whose data is shorter than its header says: the
// preview's load refuses it as it refuses the same file unpacked (the
// reader's box, the area black), and the dialog goes on to the next
// picture. The load once read the missing data from beyond its unpacked
// block, and the program vanished.
TEST_F(ChooserDialogs, PreviewOfAShortPackedFitsIsRefusedAsThePlainFile) {
  WritePicture("rot.png", 64, 48);
  const pictures::Bytes header = pictures::FitsHeader(16, {4000, 4000}, {});
  pictures::WriteBytes(At("offen.fts"), header);
  pictures::WriteBytes(At("kurz.fts"), pictures::Gzipped(header));
  HWND hook = nullptr;
  bool listed = true, redBefore = false, plainBlack = false, packedBlack = false, redAfter = false;
  size_t plainBoxes = 0, packedBoxes = 0;
  MessageBoxScript boxes;
  DialogDriver driver;
  driver
      .Then(nullptr,
            [&](HWND dlg) {
              hook = HookDialog(dlg);
              SizePreview(hook, 200, 200);
              listed = ClickFile(dlg, "rot.png") && listed;
            })
      .Then(nullptr,
            [&](HWND dlg) {
              redBefore = IsRed(PreviewPixel(hook, 100, 100));
              listed = ClickFile(dlg, "offen.fts") && listed;
            })
      .Then(nullptr,
            [&](HWND dlg) {
              plainBlack = IsBlack(PreviewPixel(hook, 100, 100));
              plainBoxes = boxes.Count();
              listed = ClickFile(dlg, "rot.png") && listed;
            })
      .Then(nullptr,
            [&](HWND dlg) {
              listed = ClickFile(dlg, "kurz.fts") && listed;
            })
      .Then(nullptr,
            [&](HWND dlg) {
              packedBlack = IsBlack(PreviewPixel(hook, 100, 100));
              packedBoxes = boxes.Count() - plainBoxes;
              DialogDriver::HoldForAShot();
              listed = ClickFile(dlg, "rot.png") && listed;
            })
      .Then(nullptr, [&](HWND dlg) {
        redAfter = IsRed(PreviewPixel(hook, 100, 100));
        Press(dlg, IDCANCEL);
      });
  EXPECT_EQ(0, Open(ChooserKind::PictureOpen));
  EXPECT_TRUE(listed);
  EXPECT_TRUE(redBefore);
  EXPECT_TRUE(plainBlack);
  EXPECT_TRUE(packedBlack);
  EXPECT_TRUE(redAfter);
  EXPECT_GE(plainBoxes, 1u);
  EXPECT_EQ(plainBoxes, packedBoxes);
  for (const RecordedBox& b : boxes.Boxes()) EXPECT_EQ("Einlesen der Daten nicht möglich 107 !", b.text);
}

void Pattern(int frame, int x, int y, BYTE* bgr) {
  bgr[0] = BYTE(10 * frame + x);
  bgr[1] = BYTE(y);
  bgr[2] = 100;
}

TEST_F(ChooserDialogs, ShorterVideoClampsTheChosenFrame) {
  ASSERT_TRUE(avifixture::WriteAvi(folder_ / L"lang.avi", 8, 6, 20, Pattern));
  ASSERT_TRUE(avifixture::WriteAvi(folder_ / L"kurz.avi", 8, 6, 5, Pattern));
  std::string longText, shortText;
  int longMax = 0, shortMax = 0, longIndex = 0, min = 0;
  bool barShown = false;
  HWND hook = nullptr, bar = nullptr;
  // A video is counted on the chooser's own thread: its count shows once
  // the answer has come.
  const auto counted = [&] { return !DialogDriver::ItemText(hook, IDC_PICTURE_FRAME_NUMBER).empty(); };
  DialogDriver driver;
  driver
      .Then(nullptr,
            [&](HWND dlg) {
              hook = HookDialog(dlg);
              bar = GetDlgItem(hook, IDC_PICTURE_FRAME_BAR);
              SelectFile(dlg, "lang.avi");
              barShown = IsWindowVisible(bar);
            })
      .Until(nullptr,
             [&](HWND dlg) {
               if (!counted()) return false;
               Scroll(hook, SB_PAGERIGHT);
               for (int i = 0; i < 5; ++i) Scroll(hook, SB_LINERIGHT);
               longIndex = gProgramState.AviFrameIndex;
               longText = DialogDriver::ItemText(hook, IDC_PICTURE_FRAME_NUMBER);
               GetScrollRange(bar, SB_CTL, &min, &longMax);
               SelectFile(dlg, "kurz.avi");
               return true;
             })
      .Until(nullptr, [&](HWND dlg) {
        if (!counted()) return false;
        shortText = DialogDriver::ItemText(hook, IDC_PICTURE_FRAME_NUMBER);
        GetScrollRange(bar, SB_CTL, &min, &shortMax);
        Press(dlg, IDOK);
        return true;
      });
  ASSERT_EQ(1, Open(ChooserKind::PictureOpen));
  EXPECT_TRUE(barShown);
  EXPECT_EQ(15, longIndex);
  EXPECT_EQ("Nr. 15 aus 20", longText);
  EXPECT_EQ(19, longMax);
  EXPECT_EQ("Nr. 4 aus 5", shortText);
  EXPECT_EQ(4, shortMax);
  EXPECT_EQ(4, gProgramState.AviFrameIndex);
  // The loader then reads that frame.
  int16_t* samples = nullptr;
  ImageHeader header;
  ImageMetadata metadata;
  ASSERT_EQ(1, LoadImageFile(f_.Path, f_.Extension, 1, &samples, &header, &metadata));
  BYTE bgr[3];
  Pattern(4, 3, 5, bgr);   // top row
  EXPECT_EQ(bgr[0] * 128, samples[3 * 3]);
  FreeMem(&samples);
}

// The texts a control was painted with while it was on screen.
class PaintedTexts {
 public:
  explicit PaintedTexts(HWND control) : control_(control) {
    SetWindowLongPtrA(control, GWLP_USERDATA, LONG_PTR(this));
    proc_ = WNDPROC(SetWindowLongPtrA(control, GWLP_WNDPROC, LONG_PTR(&Proc)));
  }
  ~PaintedTexts() {
    if (IsWindow(control_)) SetWindowLongPtrA(control_, GWLP_WNDPROC, LONG_PTR(proc_));
  }
  PaintedTexts(const PaintedTexts&) = delete;
  PaintedTexts& operator=(const PaintedTexts&) = delete;
  std::vector<std::string> Take() { return std::move(texts_); }

 private:
  static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<PaintedTexts*>(GetWindowLongPtrA(w, GWLP_USERDATA));
    if (msg == WM_PAINT && IsWindowVisible(w)) {
      char text[64] = "";
      GetWindowTextA(w, text, sizeof text);
      self->texts_.push_back(text);
    }
    return CallWindowProcA(self->proc_, w, msg, wp, lp);
  }
  HWND control_;
  WNDPROC proc_ = nullptr;
  std::vector<std::string> texts_;
};

// The count field shows no count but the selected video's own: until that
// is counted it is painted empty, never with the template's placeholder
// when the first video is selected, nor with the count of the video before
// when a video follows a picture.
TEST_F(ChooserDialogs, TheCountFieldShowsOnlyTheSelectedVideosCount) {
  ASSERT_TRUE(avifixture::WriteAvi(folder_ / L"lang.avi", 8, 6, 20, Pattern));
  ASSERT_TRUE(avifixture::WriteAvi(folder_ / L"kurz.avi", 8, 6, 5, Pattern));
  WritePicture("rot.png", 16, 16);
  HWND hook = nullptr;
  std::unique_ptr<PaintedTexts> painted;
  std::vector<std::string> first, afterThePicture;
  bool listed = true;
  const auto counted = [&](const char* count) { return DialogDriver::ItemText(hook, IDC_PICTURE_FRAME_NUMBER) == count; };
  DialogDriver driver;
  driver
      .Then(nullptr,
            [&](HWND dlg) {
              hook = HookDialog(dlg);
              painted = std::make_unique<PaintedTexts>(GetDlgItem(hook, IDC_PICTURE_FRAME_NUMBER));
              listed = ClickFile(dlg, "lang.avi") && listed;
              DialogDriver::HoldForAShot();
            })
      .Until(nullptr,
             [&](HWND dlg) {
               if (!counted("Nr. 0 aus 20")) return false;
               DialogDriver::HoldForAShot();
               first = painted->Take();
               listed = ClickFile(dlg, "rot.png") && listed;
               return true;
             })
      .Then(nullptr,
            [&](HWND dlg) {
              painted->Take();
              listed = ClickFile(dlg, "kurz.avi") && listed;
            })
      .Until(nullptr, [&](HWND dlg) {
        if (!counted("Nr. 0 aus 5")) return false;
        // The count that came is painted too.
        RedrawWindow(GetDlgItem(hook, IDC_PICTURE_FRAME_NUMBER), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        afterThePicture = painted->Take();
        Press(dlg, IDCANCEL);
        return true;
      });
  EXPECT_EQ(0, Open(ChooserKind::PictureOpen));
  EXPECT_TRUE(driver.Done());
  EXPECT_TRUE(listed);
  const struct {
    const char* phase;
    const std::vector<std::string>& texts;
    const char* count;
  } kPhases[] = {{"the first video", first, "Nr. 0 aus 20"}, {"a video after a picture", afterThePicture, "Nr. 0 aus 5"}};
  for (const auto& p : kPhases) {
    SCOPED_TRACE(p.phase);
    EXPECT_FALSE(p.texts.empty()) << "never painted";
    for (const std::string& text : p.texts) EXPECT_TRUE(text.empty() || text == p.count) << text;
  }
}

// A video whose JPEG frames hold no JPEG picture: the platform's parser
// waits for good on it.
bool WriteStallingVideo(const std::wstring& path) {
  if (!avifixture::WriteAvi(path, 64, 48, 10, Pattern) ||
      !avifixture::SetStreamFormat(path, 64, 48, DWORD('M' | 'J' << 8 | 'P' << 16 | 'G' << 24)))
    return false;
  FILE* f = _wfopen(path.c_str(), L"r+b");
  if (!f) return false;
  std::vector<char> bytes(1 << 20);
  bytes.resize(fread(bytes.data(), 1, bytes.size(), f));
  const std::string data(bytes.begin(), bytes.end());
  const size_t index = data.find("idx1");
  bool ok = index != std::string::npos;
  for (size_t at = data.find("00db"); ok && at < index; at = data.find("00db", at + 4))
    ok = fseek(f, long(at + 8), SEEK_SET) == 0 && fwrite("\xff\xd8", 1, 2, f) == 2;
  return fclose(f) == 0 && ok;
}

// The tyvtrial.exe processes of this process that still run.
size_t RunningTrials() { return avifixture::TrialsOf(GetCurrentProcessId()).size(); }

// What the stand-in for tyvtrial.exe beside this program's copy has done:
// its runs so far (tests/tyvcap/trial/trial_standin.cpp); go.txt lets a holding
// run end.
std::string ProgramFolder() { return Narrow(avifixture::ProgramFolder()); }
size_t StandInRuns() { return avifixture::StandInRuns(avifixture::ProgramFolder()); }
void LetTheTrialEnd() { std::ofstream(ProgramFolder() + "go.txt") << "go\n"; }

// A key pressed on `on`, through the message loop, once it has been given
// the focus: while tests run side by side another program's window may be
// active, and this thread then has no focus to post to.
void PressKey(HWND on, WORD key) {
  SetFocus(on);
  PostMessageA(on, WM_KEYDOWN, key, 1);
  PostMessageA(on, WM_KEYUP, key, 0xC0000001);
}

// Run by a test below beside a stand-in trial that holds until go.txt
// appears and then says the video stalled. While a video's trial runs the
// chooser answers: its steps run, Tab moves on, neither the count nor the
// picture of the video selected before stays shown. The refused video is
// black and counted once: scrolling counts nothing again; selected anew it
// is tried anew (a stall may have been a busy moment). Escape during that trial closes the chooser
// at once, and the trial is ended with it.
TEST_F(ChooserDialogs, DISABLED_WhileATrialHoldsAStall) {
  ASSERT_TRUE(avifixture::WriteAvi(folder_ / L"lang.avi", 8, 6, 150, Pattern));
  ASSERT_TRUE(WriteStallingVideo(folder_ / L"haengt.avi"));
  HWND hook = nullptr, field = nullptr;
  bool listed = true, tabbed = false, blackWhileTried = false, blackAfter = false;
  std::string textBefore, textWhileTried, textRefused, textAfterScrolling;
  size_t runsAfterScrolling = 0;
  // A limit for a chooser that hangs, short of the copy's.
  DialogDriver driver(100000);
  driver
      .Then(nullptr,
            [&](HWND dlg) {
              hook = HookDialog(dlg);
              SizePreview(hook, 200, 200);
              listed = ClickFile(dlg, "lang.avi") && listed;
            })
      .Until(nullptr,
             [&](HWND dlg) {
               textBefore = DialogDriver::ItemText(hook, IDC_PICTURE_FRAME_NUMBER);
               if (textBefore.empty()) return false;
               DialogDriver::HoldForAShot();
               listed = ClickFile(dlg, "haengt.avi") && listed;
               return true;
             })
      .Until(nullptr,
             [&](HWND dlg) {
               if (StandInRuns() < 1) return false;
               textWhileTried = DialogDriver::ItemText(hook, IDC_PICTURE_FRAME_NUMBER);
               blackWhileTried = IsBlack(PreviewPixel(hook, 100, 100));
               DialogDriver::HoldForAShot();
               field = chooserhands::NameField(dlg);
               PressKey(field, VK_TAB);
               return true;
             })
      .Until(nullptr,
             [&](HWND) {
               if (GetFocus() == field) return false;
               tabbed = RunningTrials() == 1;
               LetTheTrialEnd();
               return true;
             })
      .Until(nullptr,
             [&](HWND dlg) {
               if (RunningTrials() != 0 || !IsBlack(PreviewPixel(hook, 100, 100))) return false;
               textRefused = DialogDriver::ItemText(hook, IDC_PICTURE_FRAME_NUMBER);
               DialogDriver::HoldForAShot();
               for (int i = 0; i < 3; ++i) Scroll(hook, SB_LINERIGHT);
               Scroll(hook, SB_PAGERIGHT);
               textAfterScrolling = DialogDriver::ItemText(hook, IDC_PICTURE_FRAME_NUMBER);
               blackAfter = IsBlack(PreviewPixel(hook, 100, 100));
               listed = ClickFile(dlg, "lang.avi") && listed;
               return true;
             })
      .Until(nullptr,
             [&](HWND dlg) {
               // Counted one after another: what scrolling asked for is done.
               if (DialogDriver::ItemText(hook, IDC_PICTURE_FRAME_NUMBER).empty()) return false;
               runsAfterScrolling = StandInRuns();
               DeleteFileA((ProgramFolder() + "go.txt").c_str());
               listed = ClickFile(dlg, "haengt.avi") && listed;
               return true;
             })
      .Until(nullptr, [&](HWND dlg) {
        if (StandInRuns() < 2) return false;
        PressKey(chooserhands::NameField(dlg), VK_ESCAPE);
        return true;
      });
  EXPECT_EQ(0, Open(ChooserKind::PictureOpen));
  EXPECT_TRUE(driver.Done());
  EXPECT_TRUE(listed);
  EXPECT_EQ("Nr. 0 aus 150", textBefore);
  EXPECT_EQ("", textWhileTried) << "the count of the video before";
  EXPECT_TRUE(blackWhileTried) << "the picture of the video before";
  EXPECT_TRUE(tabbed) << "Tab did not move on while the trial ran";
  EXPECT_EQ("", textRefused);
  EXPECT_EQ("", textAfterScrolling);
  EXPECT_TRUE(blackAfter);
  EXPECT_EQ(1u, runsAfterScrolling) << "scrolling counted the video again";
  // The second trial held when Escape came: the chooser ended it and went.
  EXPECT_EQ(2u, StandInRuns());
  EXPECT_EQ(0u, RunningTrials());
}

// Run by a test below beside a stand-in trial that holds until go.txt
// appears (which never comes) and then says the video opens: Enter on the
// name while the trial runs chooses the video at once; the trial is ended
// and nothing is counted or opened for the closed chooser.
TEST_F(ChooserDialogs, DISABLED_EnterWhileATrialHolds) {
  ASSERT_TRUE(WriteStallingVideo(folder_ / L"haengt.avi"));
  DialogDriver driver(100000);
  bool listed = true;
  driver
      .Then(nullptr,
            [&](HWND dlg) {
              listed = ClickFile(dlg, "haengt.avi");
            })
      .Until(nullptr, [&](HWND dlg) {
        if (StandInRuns() < 1) return false;
        PressKey(chooserhands::NameField(dlg), VK_RETURN);
        return true;
      });
  EXPECT_EQ(1, Open(ChooserKind::PictureOpen));
  EXPECT_TRUE(listed);
  EXPECT_EQ(At("haengt.avi"), f_.Path);
  EXPECT_EQ(1u, StandInRuns());
  EXPECT_EQ(0u, RunningTrials());
}

// Run by a test below beside a stand-in trial that holds until go.txt
// appears and then says the video stalled. A video selected again while
// another one's trial holds is counted again once that trial ends: its
// count and its frames come back.
TEST_F(ChooserDialogs, DISABLED_BackToAVideoWhileAnotherIsTried) {
  ASSERT_TRUE(avifixture::WriteAvi(folder_ / L"lang.avi", 8, 6, 150, Pattern));
  ASSERT_TRUE(WriteStallingVideo(folder_ / L"haengt.avi"));
  HWND hook = nullptr;
  bool listed = true;
  std::string textWhileHeld = "?", textBack;
  int min = 0, max = 0;
  // A limit for a chooser that hangs, short of the copy's.
  DialogDriver driver(100000);
  driver
      .Then(nullptr,
            [&](HWND dlg) {
              hook = HookDialog(dlg);
              listed = ClickFile(dlg, "lang.avi") && listed;
            })
      .Until(nullptr,
             [&](HWND dlg) {
               if (DialogDriver::ItemText(hook, IDC_PICTURE_FRAME_NUMBER).empty()) return false;
               listed = ClickFile(dlg, "haengt.avi") && listed;
               return true;
             })
      .Until(nullptr,
             [&](HWND dlg) {
               if (StandInRuns() < 1) return false;
               listed = ClickFile(dlg, "lang.avi") && listed;
               textWhileHeld = DialogDriver::ItemText(hook, IDC_PICTURE_FRAME_NUMBER);
               LetTheTrialEnd();
               return true;
             })
      .Until(nullptr, [&](HWND dlg) {
        textBack = DialogDriver::ItemText(hook, IDC_PICTURE_FRAME_NUMBER);
        if (RunningTrials() != 0 || textBack.empty()) return false;
        GetScrollRange(GetDlgItem(hook, IDC_PICTURE_FRAME_BAR), SB_CTL, &min, &max);
        Press(dlg, IDCANCEL);
        return true;
      });
  EXPECT_EQ(0, Open(ChooserKind::PictureOpen));
  EXPECT_TRUE(driver.Done()) << "the video selected again was not counted";
  EXPECT_TRUE(listed);
  EXPECT_EQ("", textWhileHeld);
  EXPECT_EQ("Nr. 0 aus 150", textBack);
  EXPECT_EQ(149, max);
  EXPECT_EQ(1u, StandInRuns());
}

// Runs one of those above from a copy of this program beside its
// stand-in trial; what the copy counts bounds it, not the time a busy
// machine takes.
void RunBesideAStandInTrial(const wchar_t* test, const char* standIn) {
  const avifixture::ScratchFolder copy;
  ASSERT_TRUE(CopyFileA((ProgramFolder() + "trial_standin\\tyvtrial.exe").c_str(), Narrow(copy / L"tyvtrial.exe").c_str(),
                        FALSE));
  std::ofstream(Narrow(copy / L"standin.txt")) << standIn << '\n';
  DWORD code = 1;
  // Only a limit for a copy that hangs.
  ASSERT_TRUE(avifixture::RunThisTestIn(copy.path(), test, 110000, &code)) << "the copy did not end";
  EXPECT_EQ(0u, code) << "the test in the copy failed";
}

TEST_F(ChooserDialogs, WhileAVideosTrialRunsTheChooserAnswersAndCountsOnce) {
  RunBesideAStandInTrial(L"ChooserDialogs.DISABLED_WhileATrialHoldsAStall", "hold stalls");
}

TEST_F(ChooserDialogs, AVideoSelectedAgainWhileAnotherIsTriedIsCountedAgain) {
  RunBesideAStandInTrial(L"ChooserDialogs.DISABLED_BackToAVideoWhileAnotherIsTried", "hold stalls");
}

TEST_F(ChooserDialogs, EnterChoosesAVideoWhileItsTrialRuns) {
  RunBesideAStandInTrial(L"ChooserDialogs.DISABLED_EnterWhileATrialHolds", "hold opens");
}

TEST_F(ChooserDialogs, TemplateFollowsTheScreenWidth) {
  // "1:1 Größe" sits this many dialog units right of "Thumbnail".
  const struct {
    int32_t width;
    int units;
    bool thumbnailBox;
  } kRows[] = {{799, 76, false}, {1024, 329, true}, {1279, 329, true}, {1280, 429, true}};
  for (const auto& r : kRows) {
    gProgramState.ScreenWidth = r.width;
    int distance = 0, expected = 0;
    bool box = false;
    DialogDriver driver;
    driver.Then(nullptr, [&](HWND dlg) {
      const HWND hook = HookDialog(dlg);
      RECT thumb, original, units{0, 0, r.units, 0};
      GetWindowRect(GetDlgItem(hook, IDC_PICTURE_THUMBNAIL), &thumb);
      GetWindowRect(GetDlgItem(hook, IDC_PICTURE_ORIGINAL), &original);
      MapDialogRect(hook, &units);
      distance = original.left - thumb.left;
      expected = units.right;
      box = IsWindowVisible(GetDlgItem(hook, IDC_PICTURE_THUMBNAIL));
      Press(dlg, IDCANCEL);
    });
    Open(ChooserKind::PictureOpen);
    EXPECT_NEAR(expected, distance, 1) << r.width;
    EXPECT_EQ(r.thumbnailBox, box) << r.width;
  }
}

TEST_F(ChooserDialogs, ThumbnailSwitchesTheLayout) {
  const struct {
    int32_t width;
    int previewUnits;   // preview width after the click, in dialog units
    BOOL thumbnail;
  } kRows[] = {{1280, 125, 1}, {1024, 125, 1}, {799, 0, 0}};
  for (const auto& r : kRows) {
    gProgramState.ScreenWidth = r.width;
    gProgramState.IsThumbnail = 0;
    int before = 0, after = 0, expected = 0, back = 0;
    UINT checked = 0;
    DialogDriver driver;
    driver.Then(nullptr, [&](HWND dlg) {
      const HWND hook = HookDialog(dlg), preview = GetDlgItem(hook, IDC_PICTURE_PREVIEW);
      RECT rect;
      GetWindowRect(preview, &rect);
      before = rect.right - rect.left;
      DialogDriver::Click(hook, IDC_PICTURE_THUMBNAIL);
      GetWindowRect(preview, &rect);
      after = rect.right - rect.left;
      checked = IsDlgButtonChecked(hook, IDC_PICTURE_THUMBNAIL);
      RECT units{0, 0, r.previewUnits, 0};
      MapDialogRect(hook, &units);
      expected = units.right;
      DialogDriver::Click(hook, IDC_PICTURE_THUMBNAIL);
      GetWindowRect(preview, &rect);
      back = rect.right - rect.left;
      Press(dlg, IDCANCEL);
    });
    Open(ChooserKind::PictureOpen);
    if (r.thumbnail) {
      EXPECT_NEAR(expected, after, 2) << r.width;   // the layout's units convert by the base units
      EXPECT_EQ(UINT(BST_CHECKED), checked);
      EXPECT_LT(after, before);
      EXPECT_GE(back, before - 2);
    } else {
      EXPECT_EQ(before, after) << "ignored below 800";
    }
    EXPECT_EQ(0, gProgramState.IsThumbnail);   // switched on and off again, or never
  }
}

}  // namespace
