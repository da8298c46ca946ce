// Where the frames of a series come from: picture files through a loader,
// or the frames of a video through a reader, into the FrameBuffer of the
// frame walk (imagelib/frame_buffer.h). Platform-free; the Windows edge plugs
// in the program's picture loader and the capture library's video decoder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imagelib/frame_buffer.h"
#include "imagelib/image.h"

// Loads picture files by their extension. Load is called from several
// threads at once; an implementation serialises what its libraries need.
class PictureLoader {
 public:
  virtual ~PictureLoader() = default;
  // The picture into frame (its block reused when large enough) and its
  // header; silent. 1 loaded, 0 not.
  virtual int Load(const char* fileName, FrameBuffer* frame, ImageHeader* header) = 0;
  // Whether pictures of this kind (by the name's extension) load on several
  // threads at once without waiting for each other; a threaded run then
  // reads them on its workers, else on one thread in file order.
  virtual bool LoadsConcurrently(const char* /*fileName*/) const { return false; }
};

// The frames of one video file, one file open at a time, all calls on the
// thread that opened it unless ReadsConcurrently says otherwise.
class VideoReader {
 public:
  virtual ~VideoReader() = default;
  // With showErrors the reader shows its own message on failure. 1/0.
  virtual int Open(const char* fileName, int32_t* frameCount, ImageHeader* header, int showErrors) = 0;
  // Frame videoFrame (from 0) into samples of the header's size. 1/0.
  virtual int Read(int32_t videoFrame, int16_t* samples, const ImageHeader* header) = 0;
  virtual void Close() = 0;
  // Whether Read of the open video may run on several threads at once
  // (frames read from the file by their offsets, no decoder in between).
  virtual bool ReadsConcurrently() const { return false; }
};
