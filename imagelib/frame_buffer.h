// A frame's sample block that is grown when needed and otherwise reused, so
// that reading and treating frame after frame allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imagelib/image.h"

// A sample block of AllocMem that keeps its size between frames.
class FrameBuffer {
 public:
  FrameBuffer() = default;
  ~FrameBuffer() { Release(); }
  FrameBuffer(const FrameBuffer&) = delete;
  FrameBuffer& operator=(const FrameBuffer&) = delete;

  int16_t* samples() const { return samples_; }
  size_t capacity() const { return capacity_; }
  // Room for the header's picture and spareRows more rows; the block is
  // kept when it is large enough (its content then stays). 1, or 0 when the
  // header is unusable or memory is short (the old block is then gone).
  int Reserve(const ImageHeader* h, int32_t spareRows = 0);
  // Takes over a block of AllocMem holding `capacity` samples.
  void Adopt(int16_t* samples, size_t capacity);
  // Gives the block to the caller (who frees it) and leaves the buffer empty.
  int16_t* Detach();
  void Release();
  // Swaps the blocks of two buffers.
  void Swap(FrameBuffer* other);

 private:
  int16_t* samples_ = nullptr;
  size_t capacity_ = 0;
};

// Samples of a picture of the header: width x height, three per pixel for
// colour; 0 for a header of no positive size.
size_t PictureSamples(const ImageHeader* h);

// What one thread keeps from frame to frame besides the frame itself.
struct FrameWorkspace {
  FrameBuffer enlarged;
  FrameBuffer scratch;           // RGB alignment
};
