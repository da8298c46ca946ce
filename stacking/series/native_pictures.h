// Picture files for the native builds of the engine (tests, the stacking
// program, benchmarks): the platform-free readers and writers of imageio/
// behind the engine's loader, without the Windows dialogs and settings. The
// program's own loader takes the plain bitmaps of a series from here too.
#pragma once

#include <cstdint>

#include "imagelib/image.h"
#include "stacking/series/frame_source.h"

// BMP (uncompressed 8 or 24 bits, bottom-up), PNG, FITS (triples B,G,R only
// when named so), PPM and IM by the name's extension. FITS reads one at a
// time: the FITS library is built without thread support.
class NativePictureLoader : public PictureLoader {
 public:
  int Load(const char* fileName, FrameBuffer* frame, ImageHeader* header) override;
  bool LoadsConcurrently(const char* fileName) const override;
};

// An uncompressed bottom-up bitmap of 8 (indices read as grey) or 24 bits
// into the frame, whose block is reused when large enough: the file's bytes
// go through work memory that the next frame gets again, so a series costs
// no fresh memory per frame. 0 for any other file (or none).
int LoadPlainBmp(const char* fileName, FrameBuffer* frame, ImageHeader* header);

// Writes FITS (16 bits), PNG (16 bits per sample) or BMP (8 or 24 bits of
// the samples' top bits) by extension (with or without its dot); 1 written.
int SaveNativePicture(const char* fileName, const char* extension, const int16_t* samples, const ImageHeader* h);
