// Splitting a video into numbered pictures: the names, the samples and a
// save that fails.
#include "imageio/avi_split.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "avi_fixture.h"
#include "imageio/avi_frames.h"
#include "imageio/picture_files.h"
#include "picture_fixtures.h"
#include "picture_state.h"
#include "tests/shell/testkit/message_script.h"

namespace {

using avifixture::Narrow;
using avifixture::ScratchFolder;

// Pixel (x, y from the bottom) of frame i: every byte tells frame and place.
void Pattern(int frame, int x, int y, BYTE* bgr) {
  bgr[0] = BYTE(40 * frame + x);
  bgr[1] = BYTE(16 * y + frame);
  bgr[2] = BYTE(250 - 3 * x - y);
}

class AviSplit : public PictureStateTest {
 protected:
  void SetUp() override {
    PictureStateTest::SetUp();
    video_ = Narrow(folder_ / L"mond.avi");
    ASSERT_TRUE(avifixture::WriteAvi(folder_ / L"mond.avi", 6, 4, 5, Pattern));
    target_ = Narrow(folder_.path());
  }
  void TearDown() override {
    CloseAviFile();
    PictureStateTest::TearDown();
  }
  // Frame i as saved, compared with the video's bytes x 128.
  void ExpectFrame(int i, const std::string& name) {
    int16_t* samples = nullptr;
    ImageHeader h;
    ImageMetadata md;
    ASSERT_EQ(1, LoadImageFile(name.c_str(), "png", 0, &samples, &h, &md)) << name;
    ASSERT_EQ(6, h.width);
    ASSERT_EQ(4, h.height);
    ASSERT_EQ(kColourRgb, h.colourType);
    for (int r = 0; r < 4; ++r) {
      for (int x = 0; x < 6; ++x) {
        BYTE bgr[3];
        Pattern(i, x, 3 - r, bgr);
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(bgr[c] * 128, samples[(r * 6 + x) * 3 + c]) << name << " " << x << "," << r;
      }
    }
    FreeMem(&samples);
  }

  const ScratchFolder folder_;
  std::string video_, target_;
};

// Into a directory the pictures carry the video's name; a target that names
// the pictures itself is taken as it stands.
TEST_F(AviSplit, EveryFrameBecomesANumberedPicture) {
  const struct {
    std::string target, start;
  } kCases[] = {{target_, target_ + "mond"}, {target_ + "serie", target_ + "serie"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.target);
    AviSplitPass pass(video_.c_str(), c.target.c_str(), ".png");
    SerialExecutor serial;
    MessageBoxScript boxes;
    EXPECT_EQ(WalkResult::kCompleted, WalkSource(&serial, &pass, nullptr));
    EXPECT_EQ(0u, boxes.Count());
    for (int i = 0; i < 5; ++i) ExpectFrame(i, c.start + "_pic000" + std::to_string(i) + ".png");
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((c.start + "_pic0005.png").c_str()));
  }
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((target_ + "_pic0000.png").c_str()));
}

// The bitmaps of a split, read by the format's own rule rather than by our
// reader: a positive height means the rows are stored from the bottom up, so
// the file's first row is the video's bottom row, whichever way the video
// stores its rows.
TEST_F(AviSplit, BmpPicturesKeepTheirTopRowOnTop) {
  for (const bool topDown : {false, true}) {
    SCOPED_TRACE(topDown ? "video stored from the top" : "video stored from the bottom");
    const wchar_t* name = topDown ? L"oben.avi" : L"unten.avi";
    avifixture::AviStorage storage;
    storage.topDown = topDown;
    ASSERT_TRUE(avifixture::WriteAvi(folder_ / name, 6, 4, 2, Pattern, storage));
    const std::string video = Narrow(folder_ / name);
    AviSplitPass pass(video.c_str(), target_.c_str(), ".bmp");
    SerialExecutor serial;
    MessageBoxScript boxes;
    ASSERT_EQ(WalkResult::kCompleted, WalkSource(&serial, &pass, nullptr));
    for (int i = 0; i < 2; ++i) {
      const std::string picture = target_ + (topDown ? "oben" : "unten") + "_pic000" + std::to_string(i) + ".bmp";
      const pictures::Bytes b = pictures::ReadBytes(picture);
      auto u32 = [&b](size_t at) {
        return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
      };
      ASSERT_GE(b.size(), 54u) << picture;
      ASSERT_EQ('B', b[0]);
      ASSERT_EQ('M', b[1]);
      ASSERT_EQ(6u, u32(18));
      ASSERT_EQ(4u, u32(22)) << "a positive height: rows from the bottom";
      ASSERT_EQ(24, b[28] | b[29] << 8);
      ASSERT_EQ(0u, u32(30)) << "uncompressed";
      const size_t offset = u32(10), stride = 20;   // 6 x 3 bytes padded to 4
      ASSERT_GE(b.size(), offset + 4 * stride) << picture;
      for (int row = 0; row < 4; ++row) {
        for (int x = 0; x < 6; ++x) {
          BYTE bgr[3];
          Pattern(i, x, row, bgr);
          for (int c = 0; c < 3; ++c)
            ASSERT_EQ(bgr[c], b[offset + size_t(row) * stride + 3 * size_t(x) + size_t(c)])
                << picture << ": stored row " << row << ", x " << x;
        }
      }
    }
  }
}

TEST_F(AviSplit, AFailedSaveStopsAtTheFirstFrame) {
  const std::string missing = target_ + "fehlt\\";
  AviSplitPass pass(video_.c_str(), missing.c_str(), ".png");
  SerialExecutor serial;
  MessageBoxScript boxes;
  EXPECT_EQ(WalkResult::kFailed, WalkSource(&serial, &pass, nullptr));
  // The writer's own box and the save dispatcher's, both for the first picture only.
  ASSERT_GE(boxes.Count(), 1u);
  EXPECT_EQ("Bild " + missing + "mond_pic0000.png\n im PNG-Format nicht zu speichern !", boxes.Boxes().back().text);
  for (const RecordedBox& b : boxes.Boxes()) EXPECT_EQ(std::string::npos, b.text.find("_pic0001")) << b.text;
  // The decoder was closed: the video opens again.
  int32_t count = 0;
  ImageHeader h;
  EXPECT_EQ(1, OpenAviFile(video_.c_str(), &count, &h, 0));
  EXPECT_EQ(5, count);
}

// The split, with the decoder shut under it before frame 2.
class ShutBeforeFrameTwo : public AviSplitPass {
 public:
  using AviSplitPass::AviSplitPass;
  ItemResult Read(int32_t k, WalkWorkspace* ws) override {
    if (k == 2) CloseAviFile();
    return AviSplitPass::Read(k, ws);
  }
};

TEST_F(AviSplit, AFrameThatCannotBeReadIsNamedAndStopsTheSplit) {
  ShutBeforeFrameTwo pass(video_.c_str(), target_.c_str(), ".bmp");
  SerialExecutor serial;
  MessageBoxScript boxes;
  EXPECT_EQ(WalkResult::kFailed, WalkSource(&serial, &pass, nullptr));
  ASSERT_EQ(1u, boxes.Count());
  EXPECT_EQ("Einzelbild 2 aus " + video_ + "\nnicht ladbar !", boxes.Box(0).text);
  EXPECT_EQ("Fehlermeldung", boxes.Box(0).title);
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((target_ + "mond_pic0001.bmp").c_str()));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((target_ + "mond_pic0002.bmp").c_str()));
}

TEST_F(AviSplit, AVideoThatCannotBeOpenedIsNamed) {
  const std::string broken = Narrow(folder_ / L"kaputt.avi");
  pictures::WriteBytes(broken, pictures::Bytes(3000, 'x'));
  AviSplitPass pass(broken.c_str(), target_.c_str(), ".png");
  SerialExecutor serial;
  MessageBoxScript boxes;
  EXPECT_EQ(WalkResult::kNotOpened, WalkSource(&serial, &pass, nullptr));
  ASSERT_EQ(1u, boxes.Count());
  EXPECT_EQ("AVI-Format unbekannt !", boxes.Box(0).text);
}

}  // namespace
