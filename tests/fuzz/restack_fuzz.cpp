// A re-stack from a damaged "recenter.tmp" over a small real series: the
// run either refuses the file with its message or stacks the frames the
// records name; it never computes with a value the file could not hold.
// Once per process a full run over six small numbered FITS frames writes
// the sound record file, which goes into the first corpus directory as the
// seed the fuzzer damages.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "picture_fuzz.h"
#include "stacking/run/record_file.h"
#include "stacking/run/stacking_run.h"
#include "tests/stacking/stack_test_host.h"
#include "tests/stacking/synthetic_series.h"

using picturefuzz::Check;

namespace {

namespace fs = std::filesystem;

struct Bench {
  fs::path dir;           // the series and the run's current directory
  fs::path program;       // where "recenter.tmp" lives
  std::string first;      // the series' first picture
  ImageHeader header{};
};
Bench* gBench = nullptr;

StackSettings Settings() {
  StackSettings s;
  s.Addpicsource = kSeriesNumbered;
  s.FitMethod = kFitDisc;
  s.CheckMethod = kCheckAutomatic;
  s.Qualitycheck = 1;
  s.Checkmix = 0.5;
  s.CheckSelection = 0.5;
  s.Safetycopy = 0;
  s.Protokoll = 0;
  return s;
}

int Run(int fullRun, StackSettings* s, stacktest::NativeHost* host, StackRunResult* out) {
  char seriesName[kSeriesPathSize];
  std::snprintf(seriesName, sizeof seriesName, "%s", gBench->first.c_str());
  NativePictureLoader loader;
  StackRunInputs in;
  in.settings = s;
  in.seriesName = seriesName;
  in.fullRun = fullRun;
  const std::string program = gBench->program.string();
  in.programDirectory = program.c_str();
  in.services.pictures = &loader;
  in.services.host = host;
  stacktest::InDirectory here(gBench->dir);
  return RunStacking(in, out);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const char* tmp = std::getenv("TMPDIR");
  gBench = new Bench;
  gBench->dir = fs::path(tmp ? tmp : "/tmp") / ("tyvorn_restack_" + std::to_string(getpid()));
  gBench->program = gBench->dir / "program";
  fs::create_directories(gBench->program);
  synth::SeriesSpec spec;
  spec.width = 64;
  spec.height = 48;
  spec.frames = 6;
  spec.radius = 12.0;
  spec.maxShift = 4;
  spec.noise = 60.0;
  spec.lowContrastFrame = 4;
  const synth::Series series = synth::MakeSeries(spec);
  gBench->header = series.header;
  const std::vector<std::string> names = synth::WriteNumbered(series, (gBench->dir / "mars_").string(), ".fts", 0, 2);
  Check(names.size() == 6);
  gBench->first = names[0];
  StackSettings s = Settings();
  stacktest::NativeHost host;
  StackRunResult out;
  Check(Run(1, &s, &host, &out) == 1 && out.samples != nullptr);
  FreeMem(&out.samples);
  const fs::path sound = gBench->program / kRecordFileName;
  Check(fs::exists(sound));
  // The sound file as the seed, beside whatever the corpus holds.
  for (int i = 1; i < *argc; ++i) {
    const char* arg = (*argv)[i];
    if (arg[0] == '-' || !fs::is_directory(arg)) continue;
    fs::copy_file(sound, fs::path(arg) / "sound_recenter.tmp", fs::copy_options::overwrite_existing);
    break;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path file = gBench->program / kRecordFileName;
  FILE* f = std::fopen(file.string().c_str(), "wb");
  Check(f != nullptr);
  if (size) Check(std::fwrite(data, 1, size, f) == size);
  Check(std::fclose(f) == 0);
  RecordFileHead head;
  FrameRecord* records = nullptr;
  const RecordFileStatus status = ParseRecordFile(data, size, &head, &records);
  FreeMem(&records);

  StackSettings s = Settings();
  stacktest::NativeHost host;
  StackRunResult out;
  const int result = Run(0, &s, &host, &out);
  if (status != RecordFileStatus::kOk) {
    Check(result == 0 && out.samples == nullptr);
    Check(!host.boxes.empty() && host.boxes[0].text.find("beschädigt") != std::string::npos);
    return 0;
  }
  if (out.samples) {
    Check(out.header.width >= 1 && out.header.height >= 1);
    const size_t n = PictureSamples(&out.header);
    for (size_t i = 0; i < n; ++i) Check(out.samples[i] >= 0);
    FreeMem(&out.samples);
  }
  return 0;
}
