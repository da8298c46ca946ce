/*
 * Keeps one growable sample block per use, so repeated frames reuse it. Reserve reallocates only
 * when the header's picture plus spare rows no longer fits; the old block and its content are
 * dropped first. Adopt, Detach and Swap pass ownership of blocks from AllocMem.
 */
#include "imagelib/frame_buffer.h"

#include <utility>

size_t PictureSamples(const ImageHeader* h) {
  if (!h || h->width <= 0 || h->height <= 0) return 0;
  return size_t(h->width) * size_t(h->height) * size_t(SamplesPerPixel(h));
}

int FrameBuffer::Reserve(const ImageHeader* h, int32_t spareRows) {
  const size_t picture = PictureSamples(h);
  if (picture == 0 || spareRows < 0) return 0;
  // Example: 640 x 480 grey with 2 spare rows needs 307200 + 1280 = 308480 samples.
  const size_t needed = picture + size_t(spareRows) * size_t(h->width) * size_t(SamplesPerPixel(h));
  if (needed <= capacity_) return 1;
  Release();
  // AllocArray refuses a byte count past 32 bits, and Reserve then returns 0 with the buffer
  // empty.
  samples_ = static_cast<int16_t*>(AllocArray(needed, sizeof(int16_t)));
  if (!samples_) return 0;
  capacity_ = needed;
  return 1;
}

void FrameBuffer::Adopt(int16_t* samples, size_t capacity) {
  Release();
  samples_ = samples;
  // Adopting null leaves an empty buffer with capacity 0.
  capacity_ = samples ? capacity : 0;
}

int16_t* FrameBuffer::Detach() {
  int16_t* samples = samples_;
  samples_ = nullptr;
  capacity_ = 0;
  return samples;
}

void FrameBuffer::Release() {
  FreeMem(&samples_);
  capacity_ = 0;
}

void FrameBuffer::Swap(FrameBuffer* other) {
  std::swap(samples_, other->samples_);
  std::swap(capacity_, other->capacity_);
}
