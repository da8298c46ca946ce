/*
 * Reads the frames of an uncompressed AVI straight from the file, using the offsets and sizes of
 * the chunks the decoder found, and turns each one into samples. Open keeps a copy of the chunk
 * list and the caller's positioned read. Read checks the frame and the header, then takes a work
 * block from a pool. It reads the chunk together with its 8-byte head and checks that head against
 * the expected size. It then unpacks the picture into rows, converts them to samples and puts the
 * block back. The mutex guards only that pool; open_, chunks_ and read_ are set and cleared
 * without it.
 */
#include "imageio/avi_frame_file.h"

#include <cstdlib>
#include <new>
#include <utility>

// Close comes first, so every failed Open leaves the object closed. The frame count is capped at
// INT32_MAX because Frames and Read count frames in int32_t.
bool AviFrameFile::Open(const tyvcap::AviFrameChunks& chunks, tyvcap::ReadAt read) {
  Close();
  if (!read) return false;
  if (!tyvcap::AviFramesUnpackable(chunks) || chunks.sizes.size() > size_t(INT32_MAX)) return false;
  try {
    // Copying the chunk list may throw bad_alloc; Close then clears whatever part of the copy was
    // made.
    chunks_ = chunks;
  } catch (const std::bad_alloc&) {
    Close();
    return false;
  }
  read_ = std::move(read);
  // open_ is set only after the chunks and the read are both in place.
  open_ = true;
  return true;
}

void AviFrameFile::Close() {
  open_ = false;
  read_ = nullptr;
  chunks_ = tyvcap::AviFrameChunks{};
  std::lock_guard<std::mutex> hold(lock_);
  spare_.clear();
}

// The format's height may be stored negative; the picture's height is its magnitude, so -480 gives
// 480.
int32_t AviFrameFile::Height() const { return open_ ? std::abs(chunks_.format.height) : 0; }

std::unique_ptr<AviFrameFile::Scratch> AviFrameFile::TakeScratch() const {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!spare_.empty()) {
      std::unique_ptr<Scratch> s = std::move(spare_.back());
      spare_.pop_back();
      return s;
    }
  }
  // The lock is released before allocating; a failed nothrow new gives null, which Read reports as
  // failure.
  return std::unique_ptr<Scratch>(new (std::nothrow) Scratch);
}

// Returned blocks keep their vectors' capacity, so the next Read's resize usually allocates
// nothing.
void AviFrameFile::GiveBack(std::unique_ptr<Scratch> scratch) const {
  std::lock_guard<std::mutex> hold(lock_);
  spare_.push_back(std::move(scratch));
}

bool AviFrameFile::Read(int32_t frame, int16_t* samples, const ImageHeader& header) const {
  if (!open_ || !samples || frame < 0 || size_t(frame) >= chunks_.sizes.size()) return false;
  if (header.width != Width() || header.height != Height()) return false;
  const size_t f = size_t(frame);
  // An empty or short chunk holds no picture of this frame.
  if (chunks_.Lacks(f) || chunks_.offsets[f] < 8) return false;
  std::unique_ptr<Scratch> s = TakeScratch();
  if (!s) return false;
  try {
    // The offset points past the chunk's 8-byte head, so the read starts 8 bytes earlier and takes
    // head plus picture. For example, offset 1000 and 921600 picture bytes give a read of 921608
    // bytes from 992.
    s->chunk.resize(8 + size_t{chunks_.pictureBytes});
    s->rows.resize(size_t(Width()) * 3 * size_t(Height()));
  } catch (const std::bad_alloc&) {
    // The block is dropped here rather than pooled; its unique_ptr frees it.
    return false;
  }
  // Unpacking happens only when the read succeeded and the head matches sizes[f].
  const bool ok = read_(chunks_.offsets[f] - 8, s->chunk.data(), s->chunk.size()) &&
                  tyvcap::FrameChunkHeadAgrees(s->chunk.data(), chunks_.sizes[f]);
  if (ok) {
    tyvcap::UnpackAviPicture(chunks_.format, s->chunk.data() + 8, s->rows.data());
    AviRowsToSamples(s->rows.data(), samples, header);
  }
  // The block goes back to the pool whether or not the read succeeded.
  GiveBack(std::move(s));
  return ok;
}

void AviRowsToSamples(const uint8_t* rows, int16_t* samples, const ImageHeader& header) {
  const size_t width = size_t(header.width), height = size_t(header.height);
  const size_t rowBytes = width * 3;
  const bool colour = header.colourType == kColourRgb;
  for (size_t r = 0; r < height; ++r) {
    // Output row r comes from source row height-1-r, so a bottom-first source comes out top-first.
    // Shifting left by 7 multiplies by 128, so 255 becomes 32640, which still fits in int16_t.
    const uint8_t* src = rows + (height - 1 - r) * rowBytes;
    if (colour) {
      int16_t* dst = samples + r * rowBytes;
      for (size_t i = 0; i < rowBytes; ++i) dst[i] = int16_t(src[i] << 7);
    } else {
      int16_t* dst = samples + r * width;
      // Grey keeps only every third byte, the first of each pixel, so dst[1] comes from src[3].
      for (size_t x = 0; x < width; ++x) dst[x] = int16_t(src[3 * x] << 7);
    }
  }
}
