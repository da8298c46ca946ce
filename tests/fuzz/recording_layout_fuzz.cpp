// The recording's file layout under the write orders of multiplexers
// (mux_model.h), chosen by the fuzzer: frames of any size from buffers of
// any size, rooms for indexes, their heads first, indexes in line, pad
// bytes skipped, sizes written first as a guess and put right later, empty
// chunks, a header written first and again, a further part. After every
// write of the layout and of the multiplexer the file holds every byte the
// multiplexer wrote (but under our header and JUNK heads, and all of them
// once the file is handed back), every whole frame is read, none made up,
// and the counts follow; with its whole patience the layout never gives up.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/tyvcap/avi/mux_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  muxmodel::Plan p;
  // Small frames and headers, buffers not too small, so that many runs fit
  // a second (the looks after every write cost the file's length each);
  // what a byte chooses when it is 0 is the cheaper way.
  p.frames = in.ConsumeIntegralInRange<uint32_t>(1, 40);
  p.width = in.ConsumeIntegralInRange<uint32_t>(1, 16);
  p.height = in.ConsumeIntegralInRange<uint32_t>(1, 4);
  p.compressed = in.ConsumeBool();
  const uint32_t headerEnd = uint32_t(tyvcap::ProvisionalAviHeader(muxmodel::FormatOf(p), 200000).bytes.size());
  p.moviAt = headerEnd + 2 * in.ConsumeIntegralInRange<uint32_t>(0, 2000);
  p.buffer = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint32_t>(16, 400) : 65536;
  p.seekEachFrame = in.ConsumeBool();
  p.indexEvery = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint32_t>(1, 9) : 0;
  p.indexEntries = in.ConsumeIntegralInRange<uint32_t>(0, 12);
  p.indexesInLine = in.ConsumeBool();
  p.indexHeadFirst = in.ConsumeBool();
  p.seekOverPads = in.ConsumeBool();
  p.guess = static_cast<muxmodel::Plan::Guess>(in.ConsumeIntegralInRange<int>(0, 2));
  p.patchAfter = in.ConsumeIntegralInRange<uint32_t>(0, 4);
  p.patchAtEnd = in.ConsumeBool();
  p.headerFirst = in.ConsumeBool();
  p.headerEvery = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint32_t>(3, 9) : 0;
  p.partAfter = in.ConsumeIntegralInRange<uint32_t>(0, p.frames);
  p.droppedEvery = in.ConsumeIntegralInRange<uint32_t>(0, 7);
  const bool patient = in.ConsumeBool();
  const uint64_t patience =
      patient ? tyvcap::RecordingLayout::kPatienceBytes : in.ConsumeIntegralInRange<uint64_t>(0, 5000);
  while (in.remaining_bytes() >= 2 && p.frameSizes.size() < 64)
    p.frameSizes.push_back(in.ConsumeIntegralInRange<uint32_t>(0, p.PictureBytes()));
  bool followed = false;
  const std::string fault = muxmodel::RunPlan(p, patience, &followed);
  if (!fault.empty()) {
    std::fprintf(stderr, "%s\n", fault.c_str());
    std::abort();
  }
  if (patient && !followed) {
    std::fprintf(stderr, "gave up with its whole patience\n");
    std::abort();
  }
  return 0;
}
