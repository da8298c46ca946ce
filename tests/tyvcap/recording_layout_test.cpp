// A recording's file under the header the file writer lays over it, as the
// platform's multiplexer fills it: frames from a 64 KB buffer, a hole kept
// for its standard index ahead of the frames and after every few thousand
// of them, each hole filled once the next is taken, and on completion its
// old index, eight zero bytes, the last standard index and its header. The
// file is read after every single write, as a crash would leave it: every
// whole frame the multiplexer wrote, in order, is there, and nothing else
// is taken for a frame; and the multiplexer's own bytes are never spoilt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "avi_index.h"
#include "recording_layout.h"
#include "riff_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A bitmap info header of a 24-bit picture of `bytes` (width bytes / 3, one row).
Bytes Format(uint32_t width, uint32_t height) {
  Bytes f(40, 0);
  Put32(&f, 0, 40);
  Put32(&f, 4, width);
  Put32(&f, 8, height);
  f[12] = 1;
  f[14] = 24;
  return f;
}

// The disk: the file's bytes, and after every write a look at it.
struct Disk {
  Bytes file;
  std::function<void()> look;
  tyvcap::WriteAt Writer() {
    return [this](uint64_t at, const void* data, size_t n) {
      if (file.size() < at + n) file.resize(size_t(at + n), 0);
      std::memcpy(&file[size_t(at)], data, n);
      if (look) look();
      return true;
    };
  }
  tyvcap::ReadAt Reader() const {
    return rifftest::ReaderOf(file);
  }
  void Grow(uint64_t end) {
    if (file.size() < end) file.resize(size_t(end), 0);
  }
};

struct Case {
  const char* name;
  uint32_t width, height;   // of the 24-bit frames
  int frames;
  int indexEntries;         // frames per standard index
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// The multiplexer as it writes: positions, a buffer, holes for indexes.
class Multiplexer {
 public:
  Multiplexer(const Case& c, tyvcap::RecordingLayout* layout, Disk* disk)
      : c_(c), layout_(layout), disk_(disk), frameBytes_(c.width * 3 * c.height) {
    // Its header's place (one stream, a super index of 2,000 entries), its
    // frame list's head, the room of its first standard index.
    moviAt_ = 32512;
    size_ = moviAt_ + 12;
    ixAt_ = size_;
    size_ += IndexBytes();
  }
  uint64_t IndexBytes() const { return 32 + 8 * uint64_t(c_.indexEntries); }

  void Frame(int number) {
    if (inIndex_ == c_.indexEntries) {
      Seek(ixAt_);
      Put(Index(), false);
      ixAt_ = size_;
      size_ += IndexBytes();
      inIndex_ = 0;
    }
    Seek(size_);
    Bytes chunk(8 + frameBytes_ + (frameBytes_ & 1), 0);
    std::memcpy(chunk.data(), "00db", 4);
    Put32(&chunk, 4, frameBytes_);
    std::fill(chunk.begin() + 8, chunk.begin() + 8 + frameBytes_, uint8_t(number));
    Put(chunk, true);
    ++inIndex_;
    frameEnds_.push_back(size_);
  }
  void Complete() {
    Seek(size_);
    Bytes idx1(8 + 16 * (frameEnds_.size() + 1), 0);
    std::memcpy(idx1.data(), "idx1", 4);
    Put32(&idx1, 4, uint32_t(idx1.size() - 8));
    Put(idx1, true);
    Put(Bytes(8, 0), true);
    Seek(ixAt_);
    Put(Index(), false);
    Seek(0);
    Bytes header(moviAt_ + 12, 0x11);
    std::memcpy(header.data(), "RIFF", 4);
    std::memcpy(&header[moviAt_], "LIST", 4);
    std::memcpy(&header[moviAt_ + 8], "movi", 4);
    Put(header, false);
    Flush();
  }

  // What the multiplexer wrote and where: the file must hold it once it
  // is complete, and meanwhile all of it but the head held back.
  Bytes image;
  std::vector<bool> wrote;
  // Where each frame's chunk ends, in the order written.
  std::vector<uint64_t> frameEnds_;
  // The end of what the multiplexer has handed to the file.
  uint64_t handed = 0;

 private:
  Bytes Index() const {
    Bytes ix(IndexBytes(), 0);
    std::memcpy(ix.data(), "ix00", 4);
    Put32(&ix, 4, uint32_t(ix.size() - 8));
    return ix;
  }
  void Seek(uint64_t at) {
    Flush();
    pos_ = at;
  }
  void Put(const Bytes& b, bool grows) {
    for (size_t done = 0; done < b.size();) {
      const size_t n = std::min(b.size() - done, kBuffer - buffer_.size());
      buffer_.insert(buffer_.end(), b.begin() + long(done), b.begin() + long(done + n));
      done += n;
      if (buffer_.size() == kBuffer) Flush();
    }
    if (grows) size_ = std::max(size_, pos_ + buffer_.size());
  }
  void Flush() {
    if (buffer_.empty()) return;
    const uint64_t at = pos_;
    // The file writer's rule: room ahead first, then the bytes.
    const uint64_t end = at + buffer_.size();
    const uint64_t room = (end + kLead + 1) & ~uint64_t{1};
    disk_->Grow(room);
    ASSERT_TRUE(layout_->Room(std::max<uint64_t>(room, disk_->file.size()), disk_->Writer()));
    if (image.size() < end) {
      image.resize(size_t(end), 0);
      wrote.resize(size_t(end), false);
    }
    std::copy(buffer_.begin(), buffer_.end(), image.begin() + long(at));
    std::fill(wrote.begin() + long(at), wrote.begin() + long(end), true);
    handed = std::max(handed, end);
    ASSERT_TRUE(layout_->Write(at, buffer_.data(), buffer_.size(), disk_->Writer()));
    pos_ = end;
    buffer_.clear();
  }

  static constexpr size_t kBuffer = 64 * 1024;
  static constexpr uint64_t kLead = 70000;
  const Case c_;
  tyvcap::RecordingLayout* layout_;
  Disk* disk_;
  const uint32_t frameBytes_;
  uint64_t moviAt_ = 0, size_ = 0, ixAt_ = 0, pos_ = 0;
  int inIndex_ = 0;
  Bytes buffer_;
};

// Frames the file gives, each checked to be the frame of its number.
std::vector<int> FramesRead(const Disk& disk, uint32_t frameBytes) {
  const tyvcap::AviFrameChunks got = tyvcap::ReadAviFrameChunks(disk.file.size(), disk.Reader());
  std::vector<int> numbers;
  EXPECT_FALSE(got.refused);
  for (size_t i = 0; i < got.sizes.size(); ++i) {
    EXPECT_EQ(frameBytes, got.sizes[i]) << "frame " << i;
    const uint8_t* p = &disk.file[size_t(got.offsets[i])];
    EXPECT_TRUE(std::all_of(p, p + got.sizes[i], [&](uint8_t v) { return v == uint8_t(i); }))
        << "frame " << i << " holds another frame's bytes";
    if (testing::Test::HasFailure()) break;
    numbers.push_back(int(i));
  }
  return numbers;
}

// A whole RIFF file as strict readers want it: the RIFF chunk and its frame
// list end where the file ends, every chunk in them whole.
void ExpectWholeRiff(const Bytes& f) {
  ASSERT_GE(f.size(), 12u);
  auto u32 = [&f](uint64_t at) { return uint64_t(f[at] | f[at + 1] << 8 | f[at + 2] << 16 | uint32_t(f[at + 3]) << 24); };
  ASSERT_EQ(0, std::memcmp(f.data(), "RIFF", 4));
  ASSERT_EQ(f.size(), 8 + u32(4)) << "the RIFF chunk ends with the file";
  uint64_t at = 12, moviEnd = 0, moviData = 0;
  while (at < f.size()) {
    const uint64_t end = at + 8 + u32(at + 4) + (u32(at + 4) & 1);
    ASSERT_LE(end, f.size()) << "chunk at " << at;
    if (std::memcmp(&f[at], "LIST", 4) == 0 && std::memcmp(&f[at + 8], "movi", 4) == 0) {
      moviData = at + 12;
      moviEnd = end;
    }
    at = end;
  }
  ASSERT_EQ(f.size(), moviEnd) << "the frame list ends with the file";
  for (at = moviData; at < moviEnd;) {
    ASSERT_TRUE(tyvcap::avi::IsChunkId(&f[at])) << "no chunk at " << at;
    at += 8 + u32(at + 4) + (u32(at + 4) & 1);
  }
  ASSERT_EQ(moviEnd, at);
}

class RecordingLayoutRun : public testing::TestWithParam<Case> {};

TEST_P(RecordingLayoutRun, ACrashAfterAnyWriteLeavesEveryWholeFrameAndNoOther) {
  const Case& c = GetParam();
  const uint32_t frameBytes = c.width * 3 * c.height;
  Disk disk;
  disk.Grow(128 * 1024);
  tyvcap::RecordingLayout layout;
  ASSERT_TRUE(layout.Begin(tyvcap::ProvisionalAviHeader(Format(c.width, c.height), 200000), disk.file.size(),
                           disk.Writer()));
  Multiplexer mux(c, &layout, &disk);
  // Frames whole in what the multiplexer handed over so far.
  auto whole = [&mux] {
    return int(std::count_if(mux.frameEnds_.begin(), mux.frameEnds_.end(),
                             [&mux](uint64_t end) { return end <= mux.handed; }));
  };
  size_t looks = 0;
  disk.look = [&] {
    // Read after every write: at most the whole frames, never one too many.
    ++looks;
    if (!layout.active()) return;
    const std::vector<int> got = FramesRead(disk, frameBytes);
    ASSERT_LE(int(got.size()), whole());
  };
  for (int f = 0; f < c.frames; ++f) {
    mux.Frame(f);
    ASSERT_FALSE(HasFatalFailure());
    // Between two writes of the multiplexer: every whole frame, and once it
    // wrote one, a whole RIFF file (before, one cut short: no frame yet).
    const std::vector<int> got = FramesRead(disk, frameBytes);
    ASSERT_EQ(whole(), int(got.size())) << "after frame " << f;
    if (mux.handed) ExpectWholeRiff(disk.file);
    // The multiplexer's bytes are all there, but for the head held back.
    for (uint64_t p = 0; p < mux.image.size(); ++p) {
      if (!mux.wrote[p] || (p >= layout.wholeEnd() && p < layout.wholeEnd() + 8)) continue;
      ASSERT_EQ(mux.image[p], disk.file[p]) << "byte " << p << " of the multiplexer's";
    }
  }
  EXPECT_EQ(uint32_t(whole()), layout.frames());
  disk.look = nullptr;
  mux.Complete();
  EXPECT_FALSE(layout.active()) << "its header hands the file back";
  for (uint64_t p = 0; p < mux.image.size(); ++p) {
    if (!mux.wrote[p]) continue;
    ASSERT_EQ(mux.image[p], disk.file[p]) << "byte " << p << " of the completed file";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Multiplexed, RecordingLayoutRun,
    testing::Values(Case{"SmallFramesOneWriteEach", 40, 30, 23, 5},     // 3,600 bytes a frame
                    Case{"OddFramesWithPadBytes", 7, 3, 17, 4},        // 63 bytes: a pad byte each
                    Case{"LargeFramesInManyWrites", 200, 150, 9, 3},   // 90,000 bytes: two flushes each
                    Case{"FramesJustUnderTheBuffer", 150, 145, 12, 2},   // a chunk of 65,258 bytes
                    Case{"FramesJustOverTheBuffer", 152, 144, 8, 2}),    // 65,672: a flush of 136 after each
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A header that is no header, or a file too small for it, leaves the file
// as it is, and the bytes go as they come.
TEST(RecordingLayout, WithoutAHeaderTheBytesGoAsTheyCome) {
  for (const Bytes& header : {Bytes{}, tyvcap::ProvisionalAviHeader(Bytes(12, 0), 200000)}) {
    Disk disk;
    tyvcap::RecordingLayout layout;
    ASSERT_TRUE(layout.Begin(header, 4096, disk.Writer()));
    EXPECT_FALSE(layout.active());
    const Bytes bytes(100, 7);
    ASSERT_TRUE(layout.Write(1000, bytes.data(), bytes.size(), disk.Writer()));
    EXPECT_EQ(Bytes(disk.file.begin() + 1000, disk.file.end()), bytes);
  }
  Disk disk;
  tyvcap::RecordingLayout layout;
  const Bytes header = tyvcap::ProvisionalAviHeader(Format(4, 2), 200000);
  ASSERT_TRUE(layout.Begin(header, header.size() + 4, disk.Writer()));
  EXPECT_FALSE(layout.active()) << "no room for the JUNK chunk";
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
