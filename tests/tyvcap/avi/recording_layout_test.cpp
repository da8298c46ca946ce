// A recording's file under the header the file writer lays over it, as
// multiplexers fill it (mux_model.h): the platform's (frames from a 64 KB
// buffer, a room for its standard index ahead of the frames and after every
// few thousand of them, each room filled once the next is taken, and on
// completion its old index, eight zero bytes, the last standard index and
// its header) and the other orders a multiplexer may write in. The file is
// looked at after every single write, as a crash would leave it: every
// whole frame the multiplexer wrote, in order, is there, nothing else is
// taken for a frame, the header counts them; and every byte the
// multiplexer wrote is on the disk but where our header or JUNK heads
// stand, and all of them once the file is handed back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "directx/tyvcap/avi/avi_index.h"
#include "directx/tyvcap/avi/recording_layout.h"
#include "tests/tyvcap/avi/mux_model.h"

namespace {

using muxmodel::Bytes;
using muxmodel::Plan;

Plan Platform(const char* name, uint32_t width, uint32_t height, uint32_t frames, uint32_t indexEvery) {
  Plan p;
  p.name = name;
  p.width = width;
  p.height = height;
  p.frames = frames;
  p.indexEvery = indexEvery;
  return p;
}

// The platform's multiplexer, and frames of every size against its buffer.
std::vector<Plan> PlatformPlans() {
  return {Platform("SmallFramesOneWriteEach", 40, 30, 23, 5),     // 3,600 bytes a frame
          Platform("OddFramesWithPadBytes", 7, 3, 17, 4),        // 63 bytes: a pad byte each
          Platform("LargeFramesInManyWrites", 200, 150, 9, 3),   // 90,000 bytes: two flushes each
          Platform("FramesJustUnderTheBuffer", 150, 145, 12, 2),   // a chunk of 65,258 bytes
          Platform("FramesJustOverTheBuffer", 152, 144, 8, 2)};    // 65,672: a flush of 136 after each
}

// The orders other multiplexers may write in.
std::vector<Plan> OtherPlans() {
  std::vector<Plan> plans;
  auto add = [&plans](const char* name, auto change) {
    Plan p = Platform(name, 7, 5, 30, 0);
    p.compressed = true;
    change(p);
    plans.push_back(p);
  };
  add("FramesGatheredInTheBuffer", [](Plan& p) { p.seekEachFrame = false; });
  add("EachPieceWrittenAtOnce", [](Plan& p) { p.buffer = 3; });
  add("PadBytesSkipped", [](Plan& p) { p.seekOverPads = true; });
  add("PadBytesSkippedInTheBuffer", [](Plan& p) {
    p.seekOverPads = true;
    p.seekEachFrame = false;
  });
  add("IndexRooms", [](Plan& p) { p.indexEvery = 4; });
  add("IndexRoomsLargerThanTheirIndexes", [](Plan& p) {
    p.indexEvery = 4;
    p.indexEntries = 9;
  });
  add("IndexHeadsFirstBodiesLater", [](Plan& p) {
    p.indexEvery = 4;
    p.indexHeadFirst = true;
  });
  add("IndexesInLineBodiesLater", [](Plan& p) {
    p.indexEvery = 4;
    p.indexesInLine = true;
  });
  add("SizesZeroUntilTheNextFrame", [](Plan& p) {
    p.guess = Plan::kZero;
    p.patchAfter = 1;
  });
  add("SizesZeroPatchedAtOnce", [](Plan& p) { p.guess = Plan::kZero; });
  add("SizesTheMostUntilTwoFramesLater", [](Plan& p) {
    p.guess = Plan::kMost;
    p.patchAfter = 2;
  });
  add("SizesZeroWrittenPieceByPiece", [](Plan& p) {
    p.guess = Plan::kZero;
    p.patchAfter = 1;
    p.buffer = 3;
  });
  add("SizesPatchedWhenTheFileCompletes", [](Plan& p) {
    p.guess = Plan::kZero;
    p.patchAtEnd = true;
  });
  add("HeaderFirstAndRewritten", [](Plan& p) {
    p.headerFirst = true;
    p.headerEvery = 7;
    p.moviAt = 2048;
  });
  add("HeaderFirstAndIndexHeadsFirst", [](Plan& p) {
    p.headerFirst = true;
    p.moviAt = 1024;
    p.indexEvery = 5;
    p.indexHeadFirst = true;
  });
  add("AFurtherPart", [](Plan& p) { p.partAfter = 11; });
  add("DroppedFramesAsEmptyChunks", [](Plan& p) { p.droppedEvery = 6; });
  return plans;
}

}  // namespace

namespace muxmodel {
void PrintTo(const Plan& p, std::ostream* out) { *out << p.name; }
}  // namespace muxmodel

namespace {

class RecordingLayoutRun : public testing::TestWithParam<Plan> {};

TEST_P(RecordingLayoutRun, ACrashAfterAnyWriteLeavesEveryWholeFrameAndEveryByteOfTheMultiplexer) {
  bool followed = false;
  const std::string fault = muxmodel::RunPlan(GetParam(), tyvcap::RecordingLayout::kPatienceBytes, &followed);
  EXPECT_EQ("", fault);
  EXPECT_TRUE(followed) << "the layout gave up";
}

INSTANTIATE_TEST_SUITE_P(ThePlatformsMultiplexer, RecordingLayoutRun, testing::ValuesIn(PlatformPlans()),
                         [](const testing::TestParamInfo<Plan>& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(OtherWriteOrders, RecordingLayoutRun, testing::ValuesIn(OtherPlans()),
                         [](const testing::TestParamInfo<Plan>& info) { return info.param.name; });

// Frames written first with the most a size can be and given their size
// after the next frame: the completed file holds the multiplexer's bytes,
// all of them (bytes of it were once left under a JUNK head that was never
// taken back).
TEST(RecordingLayout, FrameSizesWrittenLaterLeaveEveryByteInTheCompletedFile) {
  Plan p = Platform("late sizes", 7, 5, 6, 0);
  p.compressed = true;
  p.guess = Plan::kMost;
  p.patchAfter = 1;
  EXPECT_EQ("", muxmodel::RunPlan(p));
}

// The platform's multiplexer completes its file with its old index and
// eight zero bytes after it, a write the layout holds the index's head back
// from (what follows it is no chunk). Handed back, the file ends with that
// index whole: its head and size as written, then the zeros.
TEST(RecordingLayout, ACompletedFileEndsWithItsLastChunkWhole) {
  const Plan p = Platform("last chunk", 40, 30, 23, 5);
  Bytes file;
  ASSERT_EQ("", muxmodel::RunPlan(p, tyvcap::RecordingLayout::kPatienceBytes, nullptr, &file));
  const uint64_t idx1Bytes = 16 * (uint64_t(p.frames) + 1);
  const uint64_t end = muxmodel::Get32(file, 4) + 8 + 8;   // the RIFF chunk, then the zeros
  ASSERT_LE(end, file.size());
  const uint64_t idx1 = end - 8 - idx1Bytes - 8;
  EXPECT_EQ(0, std::memcmp(&file[idx1], "idx1", 4));
  EXPECT_EQ(idx1Bytes, muxmodel::Get32(file, idx1 + 4));
  EXPECT_EQ(Bytes(8, 0), Bytes(file.begin() + long(end - 8), file.begin() + long(end)));
}

// Given up on a multiplexer it cannot follow (its sizes come only when the
// file completes, past the layout's patience), the file is the
// multiplexer's at once: every byte of it in place, then and after.
TEST(RecordingLayout, AnOrderItCannotFollowHandsTheFileBackAtOnce) {
  Plan p = Platform("late", 7, 5, 40, 0);
  p.compressed = true;
  p.guess = Plan::kMost;
  p.patchAtEnd = true;
  bool followed = true;
  EXPECT_EQ("", muxmodel::RunPlan(p, 2000, &followed));
  EXPECT_FALSE(followed);
}

// Given up on a multiplexer that writes its header first and again as it
// runs, what it reads back of its header is what it wrote there last, not
// what it wrote before the file was handed back.
TEST(RecordingLayout, HandedBackTheMultiplexerReadsItsHeaderAsItWroteItLast) {
  Plan p = Platform("late, header first", 7, 5, 40, 0);
  p.compressed = true;
  p.guess = Plan::kMost;
  p.patchAtEnd = true;
  p.headerFirst = true;
  p.headerEvery = 7;
  p.moviAt = 2048;
  bool followed = true;
  EXPECT_EQ("", muxmodel::RunPlan(p, 2000, &followed));
  EXPECT_FALSE(followed);
}

// A header that is no header, or a file too small for it, leaves the file
// as it is, and the bytes go as they come.
TEST(RecordingLayout, WithoutAHeaderTheBytesGoAsTheyCome) {
  for (const Bytes& header : {Bytes{}, tyvcap::ProvisionalAviHeader(Bytes(12, 0), 200000).bytes}) {
    muxmodel::Disk disk;
    tyvcap::RecordingLayout layout;
    tyvcap::ProvisionalHeader h;
    h.bytes = header;
    ASSERT_TRUE(layout.Begin(h, 4096, disk.Reader(), disk.Writer()));
    EXPECT_FALSE(layout.active());
    EXPECT_FALSE(layout.safe());
    const Bytes bytes(100, 7);
    ASSERT_TRUE(layout.Write(1000, bytes.data(), bytes.size()));
    EXPECT_EQ(Bytes(disk.file.begin() + 1000, disk.file.end()), bytes);
  }
  muxmodel::Disk disk;
  tyvcap::RecordingLayout layout;
  Plan p;
  p.width = 4;
  p.height = 2;
  const tyvcap::ProvisionalHeader header = tyvcap::ProvisionalAviHeader(muxmodel::FormatOf(p), 200000);
  ASSERT_TRUE(layout.Begin(header, header.bytes.size() + 4, disk.Reader(), disk.Writer()));
  EXPECT_FALSE(layout.active()) << "no room for the JUNK chunk";
}

// The header of any format the capture records, as ffmpeg's reader would
// walk it: the format whole (an odd one with its pad byte), the rate a
// stand-in where the format states none, the counts where it says.
TEST(RecordingLayout, TheHeaderCarriesFormatsOfAnySizeAndAStandInRate) {
  const struct {
    size_t formatBytes;
    int64_t duration;
    uint32_t scale;
  } cases[] = {{40, 200000, 200000}, {41, 200000, 200000}, {40 + 1024, 0, 1000000}, {70001, 333667, 333667}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.formatBytes << " bytes of format, " << c.duration);
    Bytes format(c.formatBytes, 0x5A);
    muxmodel::Put32(&format, 0, 40);
    muxmodel::Put32(&format, 4, 160);
    muxmodel::Put32(&format, 8, 120);
    const tyvcap::ProvisionalHeader h = tyvcap::ProvisionalAviHeader(format, c.duration);
    ASSERT_FALSE(h.bytes.empty());
    const Bytes& b = h.bytes;
    EXPECT_EQ(0u, b.size() % 2);
    EXPECT_EQ(0, std::memcmp(&b[164], "strf", 4));
    EXPECT_EQ(c.formatBytes, muxmodel::Get32(b, 168));
    EXPECT_EQ(0, std::memcmp(&b[172], format.data(), format.size()));
    EXPECT_EQ(c.scale, muxmodel::Get32(b, 128)) << "scale";
    EXPECT_EQ(10000000u, muxmodel::Get32(b, 132)) << "rate";
    EXPECT_EQ(c.scale / 10, muxmodel::Get32(b, 32)) << "microseconds a frame";
    // The lists' sizes lead from chunk to chunk to the frame list.
    const uint64_t hdrlEnd = 20 + muxmodel::Get32(b, 16);
    EXPECT_EQ(b.size() - 12, hdrlEnd);
    const uint64_t strlEnd = 96 + muxmodel::Get32(b, 92);
    EXPECT_EQ(0, std::memcmp(&b[strlEnd], "LIST", 4));
    EXPECT_EQ(0, std::memcmp(&b[strlEnd + 8], "odml", 4));
    EXPECT_EQ(0, std::memcmp(&b[b.size() - 12], "LIST", 4));
    EXPECT_EQ(0, std::memcmp(&b[h.totalFramesAt - 24], "avih", 4));
    EXPECT_EQ(0, std::memcmp(&b[h.lengthAt - 40], "strh", 4));
    EXPECT_EQ(0, std::memcmp(&b[h.grandFramesAt - 8], "dmlh", 4));
  }
  EXPECT_TRUE(tyvcap::ProvisionalAviHeader(Bytes(39, 0), 200000).bytes.empty()) << "no bitmap header";
}

// Past 4 GB the sizes run to the end of the file (0), as readers take a
// recording that never completed.
TEST(RecordingLayout, SizesRunToTheRoomsEndAndPast4GBToTheFilesEnd) {
  EXPECT_EQ(1000u - 8, tyvcap::ProvisionalAviSizes(1000, 200).riff);
  EXPECT_EQ(1000u - 200 - 8, tyvcap::ProvisionalAviSizes(1000, 200).frameList);
  const tyvcap::ProvisionalSizes large = tyvcap::ProvisionalAviSizes((uint64_t{1} << 32) + 8, 200);
  EXPECT_EQ(0u, large.riff);
  EXPECT_EQ(0u, large.frameList);
}

}  // namespace
