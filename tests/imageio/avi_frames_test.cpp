// Single AVI frames through the loader: the chosen frame, its header, the
// frame count, and the failures; the frames of videos ffmpeg wrote, read on
// several threads at once, as ffmpeg decodes them.
#include "imageio/avi_frames.h"

#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "avi_fixture.h"
#include "imageio/picture_files.h"
#include "imageio/picture_io.h"
#include "picture_fixtures.h"
#include "picture_state.h"
#include "tests/shell/testkit/message_script.h"
#include "tests/tyvcap/avi/riff_writer.h"

namespace {

using avifixture::Narrow;
using avifixture::ScratchFolder;
using pictures::Loaded;

// Pixel (x, y from the bottom) of frame i.
void Pattern(int frame, int x, int y, BYTE* bgr) {
  bgr[0] = BYTE(30 * frame + x);
  bgr[1] = BYTE(10 * y + 1);
  bgr[2] = BYTE(200 - x - y);
}

class AviFrames : public PictureStateTest {
 protected:
  void TearDown() override {
    CloseAviFile();
    PictureStateTest::TearDown();
  }
  const ScratchFolder folder_;
};

TEST_F(AviFrames, LoaderReadsTheChosenFrame) {
  const std::string name = Narrow(folder_ / L"jupiter.avi");
  ASSERT_TRUE(avifixture::WriteAvi(folder_ / L"jupiter.avi", 8, 6, 5, Pattern));
  gProgramState.AviFrameIndex = 3;
  MessageBoxScript boxes;
  Loaded l;
  ImageMetadata md;
  ASSERT_EQ(1, LoadImageFile(name.c_str(), ".AVI", 1, &l.samples, &l.header, &md));
  EXPECT_EQ(0u, boxes.Count());
  EXPECT_EQ(5, gProgramState.AviFrameCount);
  EXPECT_EQ(8, l.header.width);
  EXPECT_EQ(6, l.header.height);
  EXPECT_EQ(kColourRgb, l.header.colourType);
  EXPECT_EQ(24, l.header.sourceBits);
  EXPECT_DOUBLE_EQ(32.0 / 18.0, l.header.pixelAspect);
  EXPECT_DOUBLE_EQ(8.0 * 32.0 / 18.0, l.header.xScale);
  EXPECT_DOUBLE_EQ(8.0, l.header.yScale);
  EXPECT_STREQ("jupiter.avi", md.fileName);
  for (int r = 0; r < 6; ++r) {
    for (int x = 0; x < 8; ++x) {
      BYTE bgr[3];
      Pattern(3, x, 5 - r, bgr);
      for (int c = 0; c < 3; ++c) ASSERT_EQ(bgr[c] * 128, l.samples[(r * 8 + x) * 3 + c]) << x << "," << r;
    }
  }
}

TEST_F(AviFrames, GreyHeadersTakeTheBlueByte) {
  const std::wstring file = folder_ / L"grau.avi";
  ASSERT_TRUE(avifixture::WriteAvi(file, 4, 2, 2, Pattern));
  int32_t count = 0;
  ImageHeader h;
  ASSERT_EQ(1, OpenAviFile(Narrow(file).c_str(), &count, &h, 1));
  EXPECT_EQ(2, count);
  h.colourType = 0;
  int16_t samples[8];
  ASSERT_EQ(1, ReadAviFrame(samples, &h, 1));
  for (int r = 0; r < 2; ++r) {
    for (int x = 0; x < 4; ++x) {
      BYTE bgr[3];
      Pattern(1, x, 1 - r, bgr);
      EXPECT_EQ(bgr[0] * 128, samples[r * 4 + x]);
    }
  }
  EXPECT_EQ(1, CloseAviFile());
}

TEST_F(AviFrames, NegativeOrMissingFramesFailWithoutTheirOwnMessage) {
  const std::string name = Narrow(folder_ / L"kurz.avi");
  ASSERT_TRUE(avifixture::WriteAvi(folder_ / L"kurz.avi", 4, 4, 2, Pattern));
  for (int index : {-1, 2}) {
    gProgramState.AviFrameIndex = index;
    MessageBoxScript boxes;
    Loaded l;
    ImageMetadata md;
    EXPECT_EQ(0, LoadImageFile(name.c_str(), "avi", 1, &l.samples, &l.header, &md)) << index;
    EXPECT_EQ(nullptr, l.samples);
    ASSERT_EQ(1u, boxes.Count()) << index;
    EXPECT_EQ("Einzelbild aus " + name + "\nnicht ladbar !", boxes.Box(0).text);
  }
}

TEST_F(AviFrames, OpeningNamesAnUnknownFormat) {
  const std::string name = Narrow(folder_ / L"kein.avi");
  pictures::WriteBytes(name, pictures::Bytes(4000, 'q'));
  MessageBoxScript boxes;
  int32_t count = -1;
  ImageHeader h;
  EXPECT_EQ(0, OpenAviFile(name.c_str(), &count, &h, 1));
  ASSERT_EQ(1u, boxes.Count());
  EXPECT_EQ("AVI-Format unbekannt !", boxes.Box(0).text);
  MessageBoxScript quiet;
  EXPECT_EQ(0, OpenAviFile(name.c_str(), &count, &h, 0));
  EXPECT_EQ(0u, quiet.Count());
}

// A video cut before its first whole frame (in its header, in its first
// frame, in a frame larger than what is left of the file), and one the platform's parser
// waits on for good (JPEG frames of a raw picture behind a JPEG marker), are
// named as what they are, not as an unknown format; one cut later opens
// with the frames it holds.
TEST_F(AviFrames, ACutFileAndAParserThatWaitsAreNamedAsSuch) {
  const std::string whole = Narrow(folder_ / L"ganz.avi");
  ASSERT_TRUE(avifixture::WriteAvi(folder_ / L"ganz.avi", 8, 6, 5, Pattern));
  const pictures::Bytes bytes = pictures::ReadBytes(whole);
  const size_t movi = size_t(std::search(bytes.begin(), bytes.end(), "movi", "movi" + 4) - bytes.begin());
  const size_t frame = 8 + 8 * 6 * 3;   // a chunk: head and picture
  const std::string firstCut = Narrow(folder_ / L"im_ersten.avi");
  pictures::WriteBytes(firstCut, pictures::Bytes(bytes.begin(), bytes.begin() + long(movi + 4 + frame / 2)));
  const std::string header = Narrow(folder_ / L"im_kopf.avi");
  pictures::WriteBytes(header, pictures::Bytes(bytes.begin(), bytes.begin() + long(movi - 40)));
  // A frame larger than all that is left of the file.
  ASSERT_TRUE(avifixture::WriteAvi(folder_ / L"gross.avi", 320, 240, 1, Pattern));
  const pictures::Bytes large = pictures::ReadBytes(Narrow(folder_ / L"gross.avi"));
  const size_t largeMovi = size_t(std::search(large.begin(), large.end(), "movi", "movi" + 4) - large.begin());
  const std::string largeCut = Narrow(folder_ / L"gross_im_ersten.avi");
  pictures::WriteBytes(largeCut, pictures::Bytes(large.begin(), large.begin() + long(largeMovi + 4 + 8 + 1000)));
  const std::string laterCut = Narrow(folder_ / L"im_dritten.avi");
  pictures::WriteBytes(laterCut, pictures::Bytes(bytes.begin(), bytes.begin() + long(movi + 4 + 2 * frame + 10)));
  const std::string waits = Narrow(folder_ / L"wartet.avi");
  ASSERT_TRUE(avifixture::WriteAvi(folder_ / L"wartet.avi", 8, 6, 5, [](int, int x, int y, BYTE* bgr) {
    bgr[0] = x == 0 && y == 0 ? 0xFF : BYTE(x * 31 + y);
    bgr[1] = x == 0 && y == 0 ? 0xD8 : BYTE(y * 7);
    bgr[2] = BYTE(x ^ y);
  }));
  ASSERT_TRUE(avifixture::SetStreamFormat(folder_ / L"wartet.avi", 8, 6, 0x47504A4D));
  const struct {
    const std::string& name;
    const char* box;
  } cases[] = {{firstCut, "AVI-Datei unvollständig !"},
               {header, "AVI-Datei unvollständig !"},
               {largeCut, "AVI-Datei unvollständig !"},
               {waits, "AVI-Datei nicht rechtzeitig geöffnet !"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MessageBoxScript boxes;
    int32_t count = -1;
    ImageHeader h;
    EXPECT_EQ(0, OpenAviFile(c.name.c_str(), &count, &h, 1));
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ(c.box, boxes.Box(0).text);
  }
  MessageBoxScript none;
  int32_t count = -1;
  ImageHeader h;
  ASSERT_EQ(1, OpenAviFile(laterCut.c_str(), &count, &h, 1));
  EXPECT_EQ(2, count) << "the two whole frames before the cut";
  EXPECT_EQ(0u, none.Count());
}

// A compressed video in two parts, cut inside the second
// (tests/tyvcap/graph/make_foreign_videos.py): the platform's parser reaches only
// the first part's 5 frames, the file holds 8 whole ones. It opens with
// the 5, each the picture ffmpeg decodes, and the user is told how many of
// how many, once for the file as it stands; a probe stays quiet.
class FfmpegVideoParts : public AviFrames {};

TEST_F(FfmpegVideoParts, ACompressedVideoCutInALaterPartIsNamedWithItsCounts) {
  const std::string name = Narrow(folder_ / L"teile.avi");
  const pictures::Bytes bytes = pictures::ReadBytes("..\\tyvcap\\foreign_videos\\mjpeg_parts_cut.avi");
  const pictures::Bytes expected = pictures::ReadBytes("..\\tyvcap\\foreign_videos\\mjpeg_parts_cut.bgr");
  ASSERT_FALSE(bytes.empty());
  pictures::WriteBytes(name, bytes);
  {
    MessageBoxScript quiet;
    int32_t count = -1;
    EXPECT_EQ(1, ProbeAviFile(name.c_str(), &count));
    EXPECT_EQ(5, count);
    EXPECT_EQ(0u, quiet.Count());
  }
  MessageBoxScript boxes;
  int32_t count = -1;
  ImageHeader h;
  ASSERT_EQ(1, OpenAviFile(name.c_str(), &count, &h, 1));
  EXPECT_EQ(5, count);
  ASSERT_EQ(1u, boxes.Count());
  EXPECT_EQ("AVI-Datei unvollständig: 5 von 8 Bildern lesbar !", boxes.Box(0).text);
  const size_t picture = size_t(h.width) * size_t(h.height) * 3;
  ASSERT_EQ(8 * picture, expected.size());
  std::vector<int16_t> samples(picture + size_t(h.width) * 3 * 32);
  for (int32_t f = 0; f < count; ++f) {
    ASSERT_EQ(1, ReadAviFrame(samples.data(), &h, f)) << "frame " << f;
    for (size_t i = 0; i < picture; ++i)
      ASSERT_NEAR(expected[picture * size_t(f) + i] * 128, samples[i], 2 * 128) << "frame " << f << " byte " << i;
  }
  CloseAviFile();
  ASSERT_EQ(1, OpenAviFile(name.c_str(), &count, &h, 1));
  EXPECT_EQ(1u, boxes.Count()) << "told once";
}

// Frames past 4 GB of a large recording come from where they are: the
// workers' positioned reads carry the offset's high half. The file is
// sparse: the 4.5 GB between the first frame and the next are JUNK never
// written, which cost no disk.
TEST_F(AviFrames, FramesPastFourGigabytesComeFromTheirPlace) {
  const int width = 8, height = 6;
  rifftest::Riff w;
  w.Open("RIFF", "AVI ");   // size 0: to the end of the file, as past 4 GB
  w.VideoHeader(width, height);
  w.Open("LIST", "movi");   // size 0 too
  // Frame f's chunk: its head and its picture, rows from the bottom.
  const auto frame = [&](int f) {
    rifftest::Riff c;
    const size_t at = c.Open("00db");
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        BYTE bgr[3];
        Pattern(f, x, y, bgr);
        c.bytes.insert(c.bytes.end(), bgr, bgr + 3);
      }
    c.Close(at);
    return c.bytes;
  };
  const pictures::Bytes first = frame(0);
  w.bytes.insert(w.bytes.end(), first.begin(), first.end());
  const std::wstring path = folder_ / L"gross.avi";
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  const auto writeAt = [file](uint64_t at, const pictures::Bytes& b) {
    LARGE_INTEGER to;
    to.QuadPart = LONGLONG(at);
    DWORD done = 0;
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) && WriteFile(file, b.data(), DWORD(b.size()), &done, nullptr) &&
           done == b.size();
  };
  bool written = writeAt(0, w.bytes);
  // Three JUNK chunks of 1.5 GB, then two frames.
  uint64_t at = w.bytes.size();
  for (int i = 0; i < 3; ++i) {
    rifftest::Riff junk;
    junk.Tag("JUNK");
    junk.U32(0x60000000);
    written = written && writeAt(at, junk.bytes);
    at += 8 + 0x60000000ull;
  }
  ASSERT_GT(at, uint64_t{1} << 32);
  for (int f = 1; f < 3; ++f) {
    const pictures::Bytes chunk = frame(f);
    written = written && writeAt(at, chunk);
    at += chunk.size();
  }
  CloseHandle(file);
  ASSERT_TRUE(written);

  MessageBoxScript boxes;
  int32_t count = 0;
  ImageHeader h;
  ASSERT_EQ(1, OpenAviFile(Narrow(path).c_str(), &count, &h, 1));
  ASSERT_EQ(3, count);
  EXPECT_EQ(1, AviFramesReadOnAnyThread());
  std::vector<int16_t> samples(size_t(width) * height * 3);
  for (const int f : {2, 0, 1}) {
    ASSERT_EQ(1, ReadAviFrame(samples.data(), &h, f)) << "frame " << f;
    for (int r = 0; r < height; ++r)
      for (int x = 0; x < width; ++x) {
        BYTE bgr[3];
        Pattern(f, x, height - 1 - r, bgr);
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(bgr[c] * 128, samples[size_t((r * width + x) * 3 + c)]) << "frame " << f << " at " << x << "," << r;
      }
  }
  EXPECT_EQ(0u, boxes.Count());
}

// Pictures, or any file that is no AVI, are refused before the decoder sees
// them, as of an unknown format: the media framework under it would open a
// BMP as a video of one frame and fill the terminal with complaints about a
// FITS picture (the test quiet_terminal watches the terminal).
TEST_F(AviFrames, OnlyAviFilesReachTheDecoder) {
  ImageHeader header;
  InitImageHeader(&header);
  header.width = 8;
  header.height = 6;
  const std::vector<int16_t> samples(8 * 6, 12000);
  std::vector<std::string> names;
  for (const char* extension : {"BMP", "FTS"}) {
    names.push_back(Narrow(folder_ / L"mars0001.") + extension);
    ASSERT_EQ(1, SaveImageFile(names.back().c_str(), extension, 1, samples.data(), &header));
  }
  names.push_back(Narrow(folder_ / L"ton.avi"));   // a RIFF file, but of sound
  pictures::Bytes wave(64, 0);
  std::memcpy(wave.data(), "RIFF\x38\0\0\0WAVEfmt ", 16);
  pictures::WriteBytes(names.back(), wave);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    MessageBoxScript boxes;
    int32_t count = -1;
    ImageHeader h;
    EXPECT_EQ(0, OpenAviFile(name.c_str(), &count, &h, 1));
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ("AVI-Format unbekannt !", boxes.Box(0).text);
    EXPECT_EQ(0, ProbeAviFile(name.c_str(), &count));
    EXPECT_EQ(-1, count);
  }
}

TEST_F(AviFrames, ProbeCountsFramesQuietlyAndClosesAgain) {
  ASSERT_TRUE(avifixture::WriteAvi(folder_ / L"sieben.avi", 4, 4, 7, Pattern));
  pictures::WriteBytes(Narrow(folder_ / L"kein.avi"), pictures::Bytes(4000, 'q'));
  const struct {
    const wchar_t* name;
    int result;
    int32_t count;   // -1: left as it was
  } kRows[] = {{L"sieben.avi", 1, 7}, {L"kein.avi", 0, -1}, {L"fehlt.avi", 0, -1}};
  for (const auto& r : kRows) {
    MessageBoxScript boxes;
    int32_t count = -1;
    EXPECT_EQ(r.result, ProbeAviFile(Narrow(folder_ / r.name).c_str(), &count));
    EXPECT_EQ(r.count, count);
    EXPECT_EQ(0u, boxes.Count());
    // Nothing stays open to read frames from.
    ImageHeader h;
    SetReaderHeader(&h, 4, 4, true, 24);
    int16_t samples[4 * 4 * 3];
    EXPECT_EQ(0, ReadAviFrame(samples, &h, 0));
  }
}

// Samples of other sides than the open video's get no frame of it, neither
// from the file (uncompressed frames) nor from the decoder (JPEG frames),
// which writes its whole picture wherever it is asked to. The videos are
// ffmpeg's, found from the test's own folder.
class FfmpegVideoSides : public AviFrames {};

TEST_F(FfmpegVideoSides, AHeaderOfOtherSidesGetsNoFrame) {
  for (const char* video : {"raw24_25", "mjpeg_25"}) {
    SCOPED_TRACE(video);
    const std::string name = std::string("..\\tyvcap\\foreign_videos\\") + video + ".avi";
    MessageBoxScript boxes;
    int32_t count = 0;
    ImageHeader h;
    ASSERT_EQ(1, OpenAviFile(name.c_str(), &count, &h, 1));
    const struct {
      int32_t width, height;
    } sides[] = {{h.width, h.height - 1}, {h.width, h.height + 1}, {h.width + 1, h.height}, {h.width - 4, h.height}};
    for (const auto& s : sides) {
      SCOPED_TRACE(testing::Message() << s.width << " x " << s.height);
      ImageHeader other = h;
      other.width = s.width;
      other.height = s.height;
      std::vector<int16_t> samples(size_t(s.width) * size_t(s.height + 32) * 3, -1);
      EXPECT_EQ(0, ReadAviFrame(samples.data(), &other, 3));
      EXPECT_EQ(samples.size(), size_t(std::count(samples.begin(), samples.end(), int16_t(-1)))) << "nothing written";
    }
    std::vector<int16_t> samples(size_t(h.width) * size_t(h.height + 32) * 3);
    EXPECT_EQ(1, ReadAviFrame(samples.data(), &h, 3));
    EXPECT_EQ(0u, boxes.Count());
    CloseAviFile();
  }
}

// A worker that counts a compressed video's frames (its trial process, the
// decoder's graph and the graph's own thread) ends with COM as it began:
// set up once more afterwards, it is set up anew (S_OK), not once again on
// top of what the count left behind (S_FALSE).
TEST(AviProbeOnAWorker, LeavesNoComBehind) {
  int probed = 0;
  int32_t count = 0;
  HRESULT after = E_FAIL;
  std::thread([&] {
    probed = ProbeAviFileOnWorker("..\\tyvcap\\foreign_videos\\mjpeg_25.avi", &count);
    after = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(after)) CoUninitialize();
  }).join();
  EXPECT_EQ(1, probed);
  EXPECT_EQ(40, count);
  EXPECT_EQ(S_OK, after);
}

// A compressed video is tried in tyvtrial.exe before the program opens it;
// these tests put a stand-in there (tests/tyvcap/trial/trial_standin.cpp) that
// ends as each case tells, beside a copy of this program.
std::string ProgramFolder() { return avifixture::Narrow(avifixture::ProgramFolder()); }
size_t StandInRuns() { return avifixture::StandInRuns(avifixture::ProgramFolder()); }

void CALLBACK EndTheWait(ULONG_PTR) {}

// In the copy: opens a JPEG video twice, the user told. Notes for each
// opening in results.txt whether it opened, the stand-in's runs by then and
// the text of the box shown ("-" for none). With stop.txt beside it, an APC
// breaks the wait for each trial once the stand-in has noted its run.
TEST_F(AviFrames, DISABLED_OpensAVideoTwiceBesideAStandInTrial) {
  const std::string folder = ProgramFolder();
  const std::string video = folder + "video.avi";
  ASSERT_TRUE(CopyFileA("..\\tyvcap\\foreign_videos\\mjpeg_25.avi", video.c_str(), FALSE));
  std::atomic<bool> done{false};
  std::thread stopper;
  if (GetFileAttributesA((folder + "stop.txt").c_str()) != INVALID_FILE_ATTRIBUTES) {
    HANDLE opening = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &opening, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    stopper = std::thread([&done, opening] {
      for (size_t stopped = 0; !done; Sleep(5))
        if (StandInRuns() > stopped && QueueUserAPC(EndTheWait, opening, 0)) ++stopped;
      CloseHandle(opening);
    });
  }
  std::ofstream results(folder + "results.txt");
  for (int opening = 0; opening < 2; ++opening) {
    MessageBoxScript boxes;
    int32_t count = 0;
    ImageHeader h;
    const int opened = OpenAviFile(video.c_str(), &count, &h, 1);
    CloseAviFile();
    results << opened << ' ' << StandInRuns() << ' ' << (boxes.Count() ? boxes.Box(0).text : "-") << '\n';
  }
  done = true;
  if (stopper.joinable()) stopper.join();
}

// Every end of the trial is named to the user, and only the trial's
// verdicts about the file itself are kept for it: that it opens, that the
// parser refuses it, that it took the trial down (any end that is not the
// trial's own verdict, a breakpoint, 0 and the parser's own code included).
// A lack of memory, a stall, a trial that never ends and a stopped one are
// tried again at the next opening.
TEST(AviTrialEnds, EachIsNamedAndOnlyTheFilesOwnAreKept) {
  const char* const kCrashed = "AVI-Decoder an dieser Datei abgestürzt !";
  const char* const kNoMemory = "Zuwenig Speicher zum Öffnen der AVI-Datei !";
  const char* const kLate = "AVI-Datei nicht rechtzeitig geöffnet !";
  const struct {
    const char* standIn;
    const char* box;   // "-": none
    size_t runs;       // after both openings
    bool stop;         // an APC breaks the wait
    // The test's limit for a trial that never ends: time enough for the
    // stand-in to start and note its run on a busy machine.
    const char* limitMs;
  } kCases[] = {
      {"opens", "-", 1, false, nullptr},
      {"refuses", "AVI-Format unbekannt !", 1, false, nullptr},
      {"breakpoint", kCrashed, 1, false, nullptr},
      {"exit 0", kCrashed, 1, false, nullptr},
      {"exit 0x80040217", kCrashed, 1, false, nullptr},
      {"nomemory", kNoMemory, 2, false, nullptr},
      {"exit 0x8007000E", kNoMemory, 2, false, nullptr},
      {"exit 0xC0000017", kNoMemory, 2, false, nullptr},
      {"stalls", kLate, 2, false, nullptr},
      {"hold opens", kLate, 2, false, "4000"},
      {"hold opens", "AVI-Prüfprogramm abgebrochen !", 2, true, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.standIn << (c.stop ? ", stopped" : ""));
    const ScratchFolder copy;
    ASSERT_TRUE(CopyFileA((ProgramFolder() + "..\\tyvcap\\trial_standin\\tyvtrial.exe").c_str(),
                          Narrow(copy / L"tyvtrial.exe").c_str(), FALSE));
    std::ofstream(Narrow(copy / L"standin.txt")) << c.standIn << '\n';
    if (c.stop) std::ofstream(Narrow(copy / L"stop.txt")) << "stop\n";
    SetEnvironmentVariableA("TYVCAP_TRIAL_LIMIT_MS", c.limitMs);
    DWORD code = 1;
    // Only a limit for a copy that hangs.
    const bool ended =
        avifixture::RunThisTestIn(copy.path(), L"AviFrames.DISABLED_OpensAVideoTwiceBesideAStandInTrial", 100000, &code);
    SetEnvironmentVariableA("TYVCAP_TRIAL_LIMIT_MS", nullptr);
    EXPECT_TRUE(ended) << "the copy did not end";
    EXPECT_EQ(0u, code) << "the test in the copy failed";
    std::ifstream results(Narrow(copy / L"results.txt"));
    const int opened = std::strcmp(c.box, "-") == 0 ? 1 : 0;
    for (int opening = 0; opening < 2; ++opening) {
      SCOPED_TRACE(testing::Message() << "opening " << opening + 1);
      int gotOpened = -1;
      size_t runs = 0;
      std::string box;
      results >> gotOpened >> runs >> std::ws;
      std::getline(results, box);
      EXPECT_EQ(opened, gotOpened);
      EXPECT_EQ(c.box, box);
      EXPECT_EQ(opening == 0 ? 1 : c.runs, runs);
    }
  }
}

// Videos as ffmpeg writes them (tests/tyvcap/graph/make_foreign_videos.py): rows
// from the top and from the bottom, grey, with a colour table, 32 bits a
// pixel, cut inside a frame, frame chunks longer than their pictures, an
// index that misses or misplaces a frame. Uncompressed frames of up to 24
// bits come from the file itself and are read by four threads at once in
// shuffled order, as a stacking run's workers read them; the others on one
// thread. Each frame is ffmpeg's decode, every byte x 128.
class FfmpegVideoFrames : public PictureStateTest, public testing::WithParamInterface<const char*> {
 protected:
  void TearDown() override {
    CloseAviFile();
    PictureStateTest::TearDown();
  }
};

TEST_P(FfmpegVideoFrames, EveryFrameOnAnyThreadIsFfmpegsOwn) {
  const std::string name = std::string("..\\tyvcap\\foreign_videos\\") + GetParam();
  const pictures::Bytes expected = pictures::ReadBytes(name + ".bgr");
  MessageBoxScript boxes;
  int32_t count = 0;
  ImageHeader h;
  ASSERT_EQ(1, OpenAviFile((name + ".avi").c_str(), &count, &h, 1));
  ASSERT_EQ(kColourRgb, h.colourType);
  const size_t picture = size_t(h.width) * size_t(h.height) * 3;
  ASSERT_GT(count, 0);
  ASSERT_EQ(picture * size_t(count), expected.size()) << "ffmpeg's frames";
  const bool anyThread = AviFramesReadOnAnyThread() != 0;
  EXPECT_EQ(std::string(GetParam()).find("raw32") == std::string::npos, anyThread);

  std::vector<int32_t> order(static_cast<size_t>(count));
  for (int32_t f = 0; f < count; ++f) order[size_t(f)] = f;
  std::shuffle(order.begin(), order.end(), std::mt19937(64));
  std::atomic<size_t> next{0};
  std::vector<std::string> faults(anyThread ? 4 : 1);
  auto reader = [&](std::string* fault) {
    std::vector<int16_t> samples(picture + size_t(h.width) * 3 * 32);
    for (size_t k = next++; k < order.size() && fault->empty(); k = next++) {
      const int32_t f = order[k];
      if (!ReadAviFrame(samples.data(), &h, f)) {
        *fault = "frame " + std::to_string(f) + " not read";
        break;
      }
      const uint8_t* want = expected.data() + picture * size_t(f);
      for (size_t i = 0; i < picture && fault->empty(); ++i)
        if (samples[i] != want[i] * 128)
          *fault = "frame " + std::to_string(f) + " sample " + std::to_string(i) + ": " + std::to_string(samples[i]) +
                   " for ffmpeg's " + std::to_string(want[i]);
    }
  };
  std::vector<std::thread> threads;
  for (std::string& fault : faults) threads.emplace_back(reader, &fault);
  for (std::thread& t : threads) t.join();
  for (const std::string& fault : faults) EXPECT_EQ("", fault);
  EXPECT_EQ(order.size(), std::min(next.load(), order.size())) << "every frame read";
  EXPECT_EQ(0u, boxes.Count());
}

INSTANTIATE_TEST_SUITE_P(Ffmpeg, FfmpegVideoFrames,
                         testing::Values("raw24_25", "raw24up_25", "gray_30", "pal8_2997", "raw32_25", "raw24_cut",
                                         "pal8_cut", "raw24_longer", "raw24_unlisted", "raw24_misplaced"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
