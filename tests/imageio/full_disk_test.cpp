// Every writer of the program saving onto an existing file while the disk
// fills: the save fails, the old file stays byte for byte and no temporary
// file is left; with room again the same save replaces it. A full disk is a
// file size limit of this process (SIGXFSZ ignored, so a write beyond it
// fails with EFBIG), which needs no privileges.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "astro/maps/projection_tables.h"
#include "astro/moist_air.h"
#include "imageio/bmp_picture.h"
#include "imageio/fits_picture.h"
#include "imageio/png_picture.h"
#include "imagelib/hot_pixels.h"
#include "imagelib/trigon.h"
#include "rastcodec/dib.h"
#include "stacking/batch/batch_job.h"
#include "stacking/frame/hot_pixel_file.h"
#include "stacking/run/ranking.h"
#include "stacking/run/record_file.h"
#include "tests/scratch_name.h"

namespace fs = std::filesystem;

namespace {

constexpr rlim_t kRoom = 4096;   // bytes a file may grow to on the "full" disk

// Runs save with no file of this process growing beyond `room` bytes.
bool OnFullDisk(const std::function<bool()>& save, rlim_t room = kRoom) {
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  rlimit full = before;
  full.rlim_cur = room;
  signal(SIGXFSZ, SIG_IGN);
  EXPECT_EQ(0, setrlimit(RLIMIT_FSIZE, &full));
  const bool saved = save();
  setrlimit(RLIMIT_FSIZE, &before);
  return saved;
}

std::string Text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Samples that do not compress, so every picture outgrows the room.
std::vector<int16_t> Noise(size_t n) {
  std::mt19937 gen(41);
  std::uniform_int_distribution<int> v(0, 32767);
  std::vector<int16_t> samples(n);
  for (int16_t& s : samples) s = int16_t(v(gen));
  return samples;
}

ImageHeader Header(int32_t w, int32_t h, bool colour) {
  ImageHeader header;
  InitImageHeader(&header);
  header.width = w;
  header.height = h;
  header.colourType = colour ? kColourRgb : 0;
  return header;
}

const std::vector<int16_t> kGrey = Noise(64 * 64);
const std::vector<int16_t> kColour = Noise(64 * 64 * 3);
const ImageHeader kGreyHeader = Header(64, 64, false);
const ImageHeader kColourHeader = Header(64, 64, true);

bool SaveBmp(const fs::path& dir) {
  const std::vector<int16_t> rows = Noise(64 * 64 * 3 / 2);
  return WriteBmpFileRows((dir / "p.bmp").c_str(), reinterpret_cast<const uint8_t*>(rows.data()), 64, 64, 24,
                          nullptr) == 1;
}
bool SavePng(const fs::path& dir) {
  PictureMessage m;
  return WritePngPicture((dir / "p.png").c_str(), kColour.data(), &kColourHeader, 64, 64, 16, &m) == 1;
}
bool SaveFits(const fs::path& dir, bool colour, int32_t order) {
  const std::string name = (dir / "p.fts").string();
  return WriteFitsPicture(name.c_str(), colour ? kColour.data() : kGrey.data(), colour ? &kColourHeader : &kGreyHeader,
                          64, 64, order, kFitsTriples) == 1;
}
// What rastcodec.dll writes its GIF, JPEG, PCX and TIFF files with.
bool SaveCodecBytes(const fs::path& dir) {
  const std::vector<int16_t> noise = Noise(10000);
  const auto* p = reinterpret_cast<const uint8_t*>(noise.data());
  return rastcodec::WriteFileBytes((dir / "p.tif").c_str(), rastcodec::Bytes(p, p + 2 * noise.size()));
}
bool SaveRecords(const fs::path& dir) {
  RecordFileHead head;
  head.recordCount = 8;
  std::vector<FrameRecord> records(8);
  return WriteRecordFile((dir / "recenter.tmp").c_str(), head, records.data()) == 1;
}
bool SaveBatch(const fs::path& dir) {
  std::vector<BatchJobRecord> jobs(2);
  return WriteBatchFile((dir / "batch.tmp").c_str(), 2, 0, jobs.data()) == 1;
}
bool SaveHotPixels(const fs::path& dir) {
  std::vector<uint8_t> block(sizeof(HotPixelList) + 1000 * sizeof(HotPixelEntry));
  auto* list = reinterpret_cast<HotPixelList*>(block.data());
  std::memcpy(list->magic, "HPX", 4);
  list->count = 1000;
  list->width = list->height = 640;
  return WriteHotPixelFile((dir / "hot.hpx").c_str(), list) == 1;
}
bool SaveProtocol(const fs::path& dir) {
  std::vector<FrameRecord> records(200);
  return WriteProtocol((dir / "Protokoll.log").c_str(), records.data(), 200) == 1;
}
bool SaveProjectionTables(const fs::path& dir) {
  const bool saved = LoadProjectionTables((dir / "imat.tab").c_str()) == 1;
  FreeProjectionTables();
  return saved;
}
// The tables are computed either way; only the file tells.
bool SaveTrigTables(const fs::path& dir) {
  LoadTrigTables((dir / "trigon.tab").c_str());
  FreeTrigTables();
  return fs::file_size(dir / "trigon.tab") != 3;
}
bool SaveHumidityTable(const fs::path& dir) {
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  const bool saved = WriteHumidityTable() == 1;
  fs::current_path(here);
  return saved;
}

struct Writer {
  const char* what;
  std::vector<const char*> files;   // what it writes into the folder
  std::function<bool(const fs::path&)> save;
};

const Writer kWriters[] = {
    {"BMP picture", {"p.bmp"}, SaveBmp},
    {"PNG picture", {"p.png"}, SavePng},
    {"grey FITS picture", {"p.fts"}, [](const fs::path& d) { return SaveFits(d, false, kFitsRgb); }},
    {"colour FITS cube", {"p.fts"}, [](const fs::path& d) { return SaveFits(d, true, kFitsRgb); }},
    {"colour FITS as three files", {"p_blue.fts", "p_green.fts", "p_red.fts"},
     [](const fs::path& d) { return SaveFits(d, true, kFitsSplit); }},
    {"GIF/JPEG/PCX/TIFF file", {"p.tif"}, SaveCodecBytes},
    {"frame records", {"recenter.tmp"}, SaveRecords},
    {"batch jobs", {"batch.tmp"}, SaveBatch},
    {"hot-pixel list", {"hot.hpx"}, SaveHotPixels},
    {"protocol", {"Protokoll.log"}, SaveProtocol},
    {"projection tables", {"imat.tab"}, SaveProjectionTables},
    {"trigonometric tables", {"trigon.tab"}, SaveTrigTables},
    {"humidity table", {"feuchtetab.dat"}, SaveHumidityTable},
};

TEST(FullDisk, EveryWriterKeepsTheOldFileAndLeavesNoTemporary) {
  for (const Writer& w : kWriters) {
    SCOPED_TRACE(w.what);
    const fs::path dir = ScratchName("tyv_full_disk");
    fs::create_directories(dir);
    // Three bytes: no table file reads as whole, so each is written anew.
    for (const char* f : w.files) std::ofstream(dir / f, std::ios::binary) << "old";
    const std::set<std::string> before = Names(dir);

    EXPECT_FALSE(OnFullDisk([&] { return w.save(dir); }));
    EXPECT_EQ(before, Names(dir));
    for (const char* f : w.files) EXPECT_EQ("old", Text(dir / f)) << f;

    EXPECT_TRUE(w.save(dir));
    EXPECT_EQ(before, Names(dir));
    for (const char* f : w.files) EXPECT_GT(fs::file_size(dir / f), kRoom) << f;
    fs::remove_all(dir);
  }
}

// The disk filling within the last few kilobytes of a FITS file: once the
// library's last buffers are all that is left to write. 300 x 200 pictures,
// the cube 362,880 bytes, a grey file 123,840.
TEST(FullDisk, FitsFilesCutNearTheirEndKeepTheOldFiles) {
  const std::vector<int16_t> grey = Noise(300 * 200), colour = Noise(300 * 200 * 3);
  const ImageHeader greyHeader = Header(300, 200, false), colourHeader = Header(300, 200, true);
  struct Case {
    const char* what;
    bool colour;
    int32_t colourOrder, frameOrder;
    std::vector<const char*> files;
    rlim_t size;   // of each new file
  };
  const Case cases[] = {
      {"grey", false, kFitsRgb, kFitsTriples, {"p.fts"}, 123840},
      {"colour cube of triples", true, kFitsRgb, kFitsTriples, {"p.fts"}, 362880},
      {"colour cube of frames", true, kFitsBgr, kFitsFrames, {"p.fts"}, 362880},
      {"colour as three files", true, kFitsSplit, kFitsTriples, {"p_blue.fts", "p_green.fts", "p_red.fts"}, 123840},
  };
  auto save = [&](const fs::path& dir, const Case& c, int16_t offset) {
    std::vector<int16_t> samples = c.colour ? colour : grey;
    for (int16_t& v : samples) v = int16_t((v + offset) & 32767);
    return WriteFitsPicture((dir / "p.fts").c_str(), samples.data(), c.colour ? &colourHeader : &greyHeader, 300,
                            200, c.colourOrder, c.frameOrder) == 1;
  };
  for (const Case& c : cases) {
    for (const rlim_t shortBy : {8192, 6528, 5760, 4096, 2881, 2880, 1000, 1}) {
      const rlim_t room = c.size - shortBy;
      SCOPED_TRACE(testing::Message() << c.what << ", room for " << room << " of " << c.size << " bytes");
      const fs::path dir = ScratchName("tyv_full_fits");
      fs::create_directories(dir);
      ASSERT_TRUE(save(dir, c, 0));
      std::vector<std::string> old;
      for (const char* f : c.files) old.push_back(Text(dir / f));
      const std::set<std::string> before = Names(dir);

      EXPECT_FALSE(OnFullDisk([&] { return save(dir, c, 1); }, room));
      EXPECT_EQ(before, Names(dir));
      for (size_t i = 0; i < c.files.size(); ++i) EXPECT_TRUE(old[i] == Text(dir / c.files[i])) << c.files[i];

      // With room for the whole file it is written.
      EXPECT_TRUE(OnFullDisk([&] { return save(dir, c, 1); }, c.size));
      EXPECT_EQ(before, Names(dir));
      for (size_t i = 0; i < c.files.size(); ++i) {
        EXPECT_EQ(c.size, fs::file_size(dir / c.files[i])) << c.files[i];
        EXPECT_FALSE(old[i] == Text(dir / c.files[i])) << c.files[i];
      }
      fs::remove_all(dir);
    }
  }
}

}  // namespace
