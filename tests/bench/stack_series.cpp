// The stacking run as a native program, for measuring its speed: stacks a
// numbered picture series with the stacking settings of a "tyvorn.ini" and
// writes the result as FITS or PNG; or writes a synthetic series to stack.
//
//   tyvorn_stack [--ini=tyvorn.ini] [--pattern=x,y,w,h] [--threads=N] [--steps] FIRST_PICTURE RESULT.fts|RESULT.png
//   tyvorn_stack --make-series=DIR [--frames=1000] [--size=1280x960] [--format=bmp] [--colour] [--avi]
//
// Settings not in the file (or without a file) take the program's defaults;
// the series is always read as a numbered series. --pattern is the pattern
// box on the first frame, sides of 8m + 1 pixels; with sub-pixel
// enlargement the template is cut from the enlarged grid, as the pattern
// dialog does. --threads=N runs the threaded run with N workers (0, the
// default: the single run). The time of the run and its frames per second
// go to standard output, after the step times of --steps (in UTF-8).
// --colour makes a colour series; --avi also writes its frames as an
// uncompressed 24-bit AVI, "series.avi" in DIR (the same samples as the
// picture files, for timing the video decoder against them).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <vector>
#include <string>

#include "imagelib/primitives.h"
#include "shell/walk/frame_pool.h"
#include "stacking/pattern/pattern_geometry.h"
#include "stacking/run/stacking_run.h"
#include "stacking/series/native_pictures.h"
#include "stacking/stack_setting_table.h"
#include "tests/stacking/synthetic_series.h"

namespace {

// --- "tyvorn.ini": the keys a run reads, in the sections they live in

using settings_keys::Kind;

// A setting of the run: its key row (null where the file keeps none) and
// its field's offset in StackSettings.
struct Key {
  const settings_keys::KeyInfo* info;
  size_t offset;
};

#define RUN_KEY(field) Key{StackSettingKey(#field), offsetof(StackSettings, field)},
#define RUN_JOB_KEY(field, job, back) RUN_KEY(field)
constexpr Key kAllKeys[] = {STACK_SETTINGS(RUN_KEY, RUN_JOB_KEY, STACK_SETTING_SKIPPED)};
#undef RUN_KEY
#undef RUN_JOB_KEY

bool SameNoCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// As the private-profile reader does: keys in any case, "TRUE" only as true,
// numbers that do not parse as 0.
bool ReadIni(const char* path, StackSettings* s) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line, section;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    for (const Key& k : kAllKeys) {
      // Keys the program only writes (Interlace) it does not read either.
      if (!k.info || k.info->access == settings_keys::Access::WriteOnly) continue;
      if (!SameNoCase(section, settings_keys::SectionName(k.info->section)) || !SameNoCase(name, k.info->name))
        continue;
      char* field = reinterpret_cast<char*>(s) + k.offset;
      switch (k.info->kind) {
        case Kind::Long: *reinterpret_cast<int32_t*>(field) = int32_t(std::strtol(value.c_str(), nullptr, 10)); break;
        case Kind::Bool: *reinterpret_cast<int32_t*>(field) = value == "TRUE"; break;
        case Kind::Double: *reinterpret_cast<double*>(field) = std::strtod(value.c_str(), nullptr); break;
        case Kind::String: std::snprintf(field, kSettingsPathSize, "%s", value.c_str()); break;
        default: break;
      }
    }
  }
  return true;
}

// --- the run

// The program's texts are in code page 1252; a terminal wants UTF-8.
std::string Utf8(const char* text) {
  // 0x80..0x9F of the code page (0 where it has no character).
  static const uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    uint32_t c = *p;
    if (c >= 0x80 && c < 0xA0) c = kHigh[c - 0x80] ? kHigh[c - 0x80] : '?';
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | c >> 6);
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xE0 | c >> 12);
      out += char(0x80 | (c >> 6 & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// With --steps, how long each step of the run took.
class ConsoleHost : public StackHost {
 public:
  explicit ConsoleHost(bool steps) : steps_(steps), mark_(std::chrono::steady_clock::now()) {}
  // Ends the last step, so that its time shows.
  void Finish() { ShowStep(""); }
  void ShowStep(const char* text) override {
    if (!steps_) return;
    // Frame numbers and percentages do not start a new step.
    std::string step = text;
    const size_t digit = step.find_first_of("0123456789");
    if (digit != std::string::npos && step.find("Bild") != std::string::npos) step = step.substr(0, digit);
    if (digit != std::string::npos && step.find("Vergleichsbild") != std::string::npos) step = step.substr(0, 22);
    if (step == step_) return;
    const auto now = std::chrono::steady_clock::now();
    if (!step_.empty())
      std::printf("  %6.2f s  %s\n", std::chrono::duration<double>(now - mark_).count(), Utf8(step_.c_str()).c_str());
    step_ = step;
    mark_ = now;
  }
  void Message(HostMessage kind, const char* text) override {
    std::fprintf(stderr, "%s: %s\n", kind == HostMessage::kError ? "Fehlermeldung" : "Programmhinweis",
                 Utf8(text).c_str());
  }
  int SavePicture(const char* name, const char* extension, int showErrors, const int16_t* samples,
                  const ImageHeader* h) override {
    const int saved = SaveNativePicture(name, extension, samples, h);
    if (!saved && showErrors) std::fprintf(stderr, "Fehlermeldung: Bild %s nicht zu speichern !\n", name);
    return saved;
  }

 private:
  bool steps_;
  std::string step_;
  std::chrono::steady_clock::time_point mark_;
};

int Stack(const char* ini, const char* pattern, const char* first, const char* resultName, bool steps, int threads) {
  StackSettings s;
  if (ini && !ReadIni(ini, &s)) {
    std::fprintf(stderr, "%s cannot be read\n", ini);
    return 2;
  }
  s.Addpicsource = kSeriesNumbered;
  NativePictureLoader loader;
  ConsoleHost host(steps);
  std::vector<int16_t> patternSamples;
  if (pattern) {
    // The box as drawn on the first frame; with sub-pixel enlargement the
    // template comes from the enlarged grid, as the pattern dialog cuts it.
    ImageRect box;
    FrameBuffer frame;
    ImageHeader h;
    if (std::sscanf(pattern, "%d,%d,%d,%d", &box.x, &box.y, &box.w, &box.h) != 4 || !loader.Load(first, &frame, &h) ||
        !RectInImage(&box, &h)) {
      std::fprintf(stderr, "no pattern %s in %s\n", pattern, first);
      return 2;
    }
    if (box.w < 9 || box.h < 9 || box.w % 8 != 1 || box.h % 8 != 1) {
      std::fprintf(stderr,
                   "pattern %d x %d cannot be searched for: the pattern search takes sides of 8m + 1 pixels "
                   "(9, 17, 25, ... 65, ... 129)\n",
                   int(box.w), int(box.h));
      return 2;
    }
    const bool superres = s.Superres == 1;
    s.PatternRect = PatternRectOfBox(box.x, box.y, box.w, box.h, superres, s.Subpixelfactor);
    int16_t* cut = nullptr;
    if (CutPatternTemplate(frame.samples(), &h, s.PatternRect, PatternGridFactor(superres, s.Subpixelfactor), &cut) !=
        IMG_OK) {
      std::fprintf(stderr, "no pattern %s in %s\n", pattern, first);
      return 2;
    }
    patternSamples.assign(cut, cut + size_t(s.PatternRect.w) * s.PatternRect.h * SamplesPerPixel(&h));
    FreeMem(&cut);
  }
  char seriesName[kSeriesPathSize];
  std::snprintf(seriesName, sizeof seriesName, "%s", first);
  const std::string program = std::filesystem::current_path().string();
  StackRunInputs in;
  in.settings = &s;
  in.seriesName = seriesName;
  in.targetFile = resultName;
  in.programDirectory = program.c_str();
  in.services.pictures = &loader;
  in.services.host = &host;
  in.pattern = patternSamples.empty() ? nullptr : patternSamples.data();
  StdWorkerThreads workers;
  PoolExecutor pool(threads, &workers);
  if (threads > 0) in.executor = &pool;
  StackRunResult result;
  const auto start = std::chrono::steady_clock::now();
  const int ok = RunStacking(in, &result);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  FreeMem(&result.samples);
  host.Finish();
  // The frames of the series, counted as the run counted them.
  const int32_t frames = CountNumberedFiles(first);
  std::printf("%s: %d frames in %.2f s, %.1f frames/s (%s)\n", ok ? "stacked" : "failed", int(frames), seconds,
              seconds > 0 ? frames / seconds : 0.0, threads > 0 ? (std::to_string(threads) + " workers").c_str() : "single");
  return ok ? 0 : 1;
}

// An uncompressed 24-bit AVI with an idx1 index, written frame by frame:
// rows bottom-up, padded to 4 bytes, 25 frames a second.
class AviWriter {
 public:
  AviWriter(const std::string& path, int32_t width, int32_t height, int32_t frames)
      : width_(width), height_(height), frames_(frames), stride_((uint32_t(width) * 3 + 3) & ~3u) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return;
    const uint32_t picture = stride_ * uint32_t(height);
    // Header sizes are patched in Close.
    Tag("RIFF"), U32(0), Tag("AVI ");
    Tag("LIST"), U32(4 + 8 + 56 + 8 + 4 + 8 + 56 + 8 + 40), Tag("hdrl");
    Tag("avih"), U32(56);
    U32(40000), U32(picture * 25), U32(0), U32(0x10), U32(uint32_t(frames)), U32(0), U32(1), U32(picture);
    U32(uint32_t(width)), U32(uint32_t(height)), U32(0), U32(0), U32(0), U32(0);
    Tag("LIST"), U32(4 + 8 + 56 + 8 + 40), Tag("strl");
    Tag("strh"), U32(56), Tag("vids"), Tag("DIB "), U32(0), U32(0), U32(0), U32(1), U32(25), U32(0);
    U32(uint32_t(frames)), U32(picture), U32(0xFFFFFFFF), U32(0), U32(0), U32(uint32_t(width) | uint32_t(height) << 16);
    Tag("strf"), U32(40), U32(40), U32(uint32_t(width)), U32(uint32_t(height)), U32(1 | 24 << 16), U32(0);
    U32(picture), U32(0), U32(0), U32(0), U32(0);
    moviSizeAt_ = Offset() + 4;
    Tag("LIST"), U32(0), Tag("movi");
  }
  ~AviWriter() {
    if (file_) std::fclose(file_);
  }
  // Samples of the series' colour header, B,G,R from the top row down.
  void Add(const int16_t* samples) {
    std::vector<uint8_t> chunk(size_t(stride_) * height_);
    for (int32_t y = 0; y < height_; ++y) {
      const int16_t* src = samples + size_t(height_ - 1 - y) * width_ * 3;
      for (int32_t i = 0; i < width_ * 3; ++i) chunk[size_t(y) * stride_ + i] = uint8_t(src[i] < 0 ? 0 : src[i] >> 7);
    }
    offsets_.push_back(uint32_t(Offset() - (moviSizeAt_ + 4)));
    Tag("00db"), U32(uint32_t(chunk.size()));
    if (file_ && std::fwrite(chunk.data(), 1, chunk.size(), file_) != chunk.size()) Fail();
  }
  bool Close() {
    if (!file_) return false;
    const uint32_t picture = stride_ * uint32_t(height_);
    const long moviEnd = Offset();
    Tag("idx1"), U32(uint32_t(offsets_.size() * 16));
    for (uint32_t at : offsets_) Tag("00db"), U32(0x10), U32(at), U32(picture);
    const long end = Offset();
    Patch(4, uint32_t(end - 8));
    Patch(moviSizeAt_, uint32_t(moviEnd - moviSizeAt_ - 4));
    const bool ok = !failed_ && int32_t(offsets_.size()) == frames_;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok && closed;
  }

 private:
  long Offset() { return file_ ? std::ftell(file_) : 0; }
  void Fail() { failed_ = true; }
  void Tag(const char* t) {
    if (file_ && std::fwrite(t, 1, 4, file_) != 4) Fail();
  }
  void U32(uint32_t v) {
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    if (file_ && std::fwrite(b, 1, 4, file_) != 4) Fail();
  }
  void Patch(long at, uint32_t v) {
    const long back = Offset();
    if (std::fseek(file_, at, SEEK_SET) != 0) Fail();
    U32(v);
    if (std::fseek(file_, back, SEEK_SET) != 0) Fail();
  }

  std::FILE* file_ = nullptr;
  int32_t width_, height_, frames_;
  uint32_t stride_;
  long moviSizeAt_ = 0;
  std::vector<uint32_t> offsets_;
  bool failed_ = false;
};

int MakeSeries(const char* dir, int32_t frames, int32_t width, int32_t height, const char* format, bool colour,
               bool avi) {
  synth::SeriesSpec spec;
  spec.width = width;
  spec.height = height;
  spec.colour = colour || avi;
  spec.radius = std::min(width, height) * 0.3;
  spec.eightBit = true;
  ImageHeader h;
  InitImageHeader(&h);
  h.width = width;
  h.height = height;
  h.colourType = spec.colour ? kColourRgb : 0;
  h.sourceColour = spec.colour ? 1 : 0;
  h.sourceBits = spec.colour ? 24 : 8;
  // A plain AVI's index counts bytes in 32 bits, and readers stop at 1 GB.
  const double aviBytes = double((uint32_t(width) * 3 + 3) & ~3u) * height * frames;
  if (avi && aviBytes > 1e9) {
    std::fprintf(stderr, "an AVI of %d frames of %dx%d would pass 1 GB: fewer frames or a smaller size\n", int(frames),
                 int(width), int(height));
    return 2;
  }
  std::filesystem::create_directories(dir);
  std::unique_ptr<AviWriter> video;
  const std::string videoPath = (std::filesystem::path(dir) / "series.avi").string();
  if (avi) video = std::make_unique<AviWriter>(videoPath, width, height, frames);
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> shift(-15, 15);
  // One frame at a time, so the series need not fit in memory; every eighth
  // frame sharp, the others a little blurred.
  for (int32_t i = 0; i < frames; ++i) {
    const int32_t dx = i ? shift(gen) : 0, dy = i ? shift(gen) : 0;
    const synth::Frame f = synth::RenderFrame(spec, dx, dy, 0.4 * (i % 8), uint32_t(1000 + i));
    char name[64];
    std::snprintf(name, sizeof name, "frame%04d%s", int(i), format);
    const std::string path = (std::filesystem::path(dir) / name).string();
    if (!SaveNativePicture(path.c_str(), format, f.samples.data(), &h)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    if (video) video->Add(f.samples.data());
  }
  if (video && !video->Close()) {
    std::fprintf(stderr, "cannot write %s\n", videoPath.c_str());
    return 1;
  }
  std::printf("%d %s frames of %dx%d written to %s%s\n", int(frames), spec.colour ? "colour" : "grey", int(width),
              int(height), dir, avi ? ", and as series.avi" : "");
  return 0;
}

const char* Option(int argc, char** argv, const char* name) {
  const size_t n = std::strlen(name);
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], name, n) == 0) return argv[i] + n;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* dir = Option(argc, argv, "--make-series=")) {
    const char* frames = Option(argc, argv, "--frames=");
    const char* size = Option(argc, argv, "--size=");
    const char* format = Option(argc, argv, "--format=");
    int w = 1280, h = 960;
    if (size) std::sscanf(size, "%dx%d", &w, &h);
    const std::string extension = std::string(".") + (format ? format : "bmp");
    return MakeSeries(dir, frames ? std::atoi(frames) : 1000, w, h, extension.c_str(),
                      Option(argc, argv, "--colour") != nullptr, Option(argc, argv, "--avi") != nullptr);
  }
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--", 2) != 0) files.push_back(argv[i]);
  if (files.size() != 2) {
    std::fprintf(stderr,
                 "usage: tyvorn_stack [--ini=tyvorn.ini] [--pattern=x,y,w,h] [--threads=N] [--steps] FIRST_PICTURE "
                 "RESULT.fts|.png\n"
                 "       tyvorn_stack --make-series=DIR [--frames=1000] [--size=1280x960] [--format=bmp] [--colour] "
                 "[--avi]\n");
    return 2;
  }
  const char* threads = Option(argc, argv, "--threads=");
  return Stack(Option(argc, argv, "--ini="), Option(argc, argv, "--pattern="), files[0], files[1],
               Option(argc, argv, "--steps") != nullptr, threads ? std::atoi(threads) : 0);
}
