// The frames of an uncompressed AVI read straight from the file by the
// offsets its index (or frame list) gives: no decoder and no file position
// to share, so the workers of a stacking run read frames at once through
// one handle. Platform-free: the caller gives the positioned read.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "directx/tyvcap/avi/avi_index.h"
#include "imagelib/image.h"

class AviFrameFile {
 public:
  // The file's chunks as the decoder found them (the file is not read
  // again); read must serve several threads at once. True when every frame
  // of it is unpacked here; the frames are then read through read until
  // Close.
  bool Open(const tyvcap::AviFrameChunks& chunks, tyvcap::ReadAt read);
  void Close();
  bool IsOpen() const { return open_; }
  int32_t Frames() const { return open_ ? int32_t(chunks_.sizes.size()) : 0; }
  int32_t Width() const { return open_ ? chunks_.format.width : 0; }
  int32_t Height() const;

  // Frame `frame` (from 0) into samples of the header's size as the decoder
  // would give it (see AviRowsToSamples). Safe on several threads at once.
  bool Read(int32_t frame, int16_t* samples, const ImageHeader& header) const;

 private:
  struct Scratch {
    std::vector<uint8_t> chunk;   // the chunk with its 8-byte head
    std::vector<uint8_t> rows;    // unpacked, bottom row first
  };
  std::unique_ptr<Scratch> TakeScratch() const;
  void GiveBack(std::unique_ptr<Scratch> scratch) const;

  tyvcap::AviFrameChunks chunks_;
  tyvcap::ReadAt read_;
  bool open_ = false;
  // Work blocks of finished reads, for the next: a fresh block per frame
  // costs page faults, which are slow under Wine above all.
  mutable std::mutex lock_;
  mutable std::vector<std::unique_ptr<Scratch>> spare_;
};

// A decoded frame's rows (width x 3 bytes blue, green, red, bottom row
// first, no padding) as samples of the header's size, top row first, each
// byte x 128; grey takes the blue byte.
void AviRowsToSamples(const uint8_t* rows, int16_t* samples, const ImageHeader& header);
