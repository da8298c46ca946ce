// PNG files: what the reader accepts is a sound picture, and written as a
// 16-bit PNG it reads back unchanged.
#include <cstring>

#include "imageio/png_picture.h"
#include "picture_fuzz.h"

using picturefuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // kProgram leaves the reader the program's own sample limit, so a header claim it pays for
  // before checking it against the file shows as an out-of-memory.
  const std::string name = picturefuzz::InputFile(data, size, "png", picturefuzz::Limits::kProgram);
  int16_t* samples = nullptr;
  ImageHeader header;
  PictureMessage m;
  if (!ReadPngPicture(name.c_str(), &samples, &header, &m)) {
    // A refused file must keep no samples and leave a message.
    Check(samples == nullptr && m.text[0] != '\0');
    return 0;
  }
  picturefuzz::CheckPicture(samples, header);
  const std::string copy = name + ".png";
  // Sixteen bits keep every sample whole, which the byte comparison below needs.
  Check(WritePngPicture(copy.c_str(), samples, &header, header.width, header.height, 16, &m) == 1);
  int16_t* back = nullptr;
  ImageHeader backHeader;
  Check(ReadPngPicture(copy.c_str(), &back, &backHeader, &m) == 1);
  Check(backHeader.width == header.width && backHeader.height == header.height &&
        backHeader.colourType == header.colourType);
  // Three samples per pixel for colour, one for grey: 4 x 2 RGB gives 24.
  const size_t n = size_t(header.width) * size_t(header.height) * (header.colourType == kColourRgb ? 3 : 1);
  Check(std::memcmp(samples, back, n * sizeof(int16_t)) == 0);
  FreeMem(&back);
  FreeMem(&samples);
  return 0;
}
