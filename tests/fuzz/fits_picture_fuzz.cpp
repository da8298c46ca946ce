// FITS files: what the reader accepts is a sound picture, and written again
// in the organisation the input's last byte picks it reads back the same.
// The same byte may have the input packed as gzip too, whole or as a header
// member and a data member: what reads plain then reads the same packed, and
// what reads packed is all there (plain, filled to whole records, it reads
// the same). A data unit the packed bytes do not hold shows there, even
// where reading past it stays inside the unpacked block.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "imageio/fits_picture.h"
#include "picture_fuzz.h"

using picturefuzz::Check;

namespace {

constexpr uint8_t kPacked = 1 << 2;
constexpr uint8_t kTwoMembers = 1 << 3;

void AppendMember(const uint8_t* data, size_t size, std::vector<uint8_t>* out) {
  z_stream z{};
  Check(deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK);
  const size_t start = out->size();
  out->resize(start + deflateBound(&z, uLong(size)));
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = uInt(size);
  z.next_out = out->data() + start;
  z.avail_out = uInt(out->size() - start);
  Check(deflate(&z, Z_FINISH) == Z_STREAM_END);
  out->resize(start + z.total_out);
  deflateEnd(&z);
}

// The input as a gzip file; two members cut behind the first header block.
std::vector<uint8_t> Packed(const uint8_t* data, size_t size, bool twoMembers) {
  std::vector<uint8_t> out;
  const size_t cut = twoMembers ? std::min<size_t>(size, 2880) : size;
  AppendMember(data, cut, &out);
  if (twoMembers) AppendMember(data + cut, size - cut, &out);
  return out;
}

struct Read {
  int16_t* samples = nullptr;
  ImageHeader header{};
  int ok = 0;
  Read() = default;
  Read(const Read&) = delete;
  Read& operator=(const Read&) = delete;
  ~Read() { FreeMem(&samples); }
  size_t Count() const {
    return size_t(header.width) * size_t(header.height) * (header.colourType == kColourRgb ? 3 : 1);
  }
};

// The bytes as a file of this process named with `extension`, read; its name.
std::string ReadBytes(const uint8_t* data, size_t size, const char* extension, bool bgr, Read* r) {
  const std::string name = picturefuzz::InputFile(data, size, extension, picturefuzz::Limits::kProgram);
  PictureMessage m;
  r->ok = ReadFitsPicture(name.c_str(), &r->samples, &r->header, bgr, &m);
  if (!r->ok) Check(r->samples == nullptr && m.text[0] != '\0');
  return name;
}

bool Same(const Read& a, const Read& b) {
  return a.ok && b.ok && a.header.width == b.header.width && a.header.height == b.header.height &&
         a.header.colourType == b.header.colourType &&
         std::equal(a.samples, a.samples + a.Count(), b.samples);
}

void CheckPacked(const uint8_t* data, size_t size, bool twoMembers, bool bgr, const Read& plain) {
  const std::vector<uint8_t> packed = Packed(data, size, twoMembers);
  Read unpacked;
  ReadBytes(packed.data(), packed.size(), "gz.fts", bgr, &unpacked);
  if (plain.ok) Check(Same(plain, unpacked));
  if (unpacked.ok) {
    std::vector<uint8_t> filled(data, data + size);
    filled.resize((size + 2879) / 2880 * 2880, 0);
    Read whole;
    ReadBytes(filled.data(), filled.size(), "filled.fts", bgr, &whole);
    Check(Same(whole, unpacked));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t pick = size > 0 ? data[size - 1] : 0;
  const bool bgr = pick & 1;
  Read plain;
  const std::string name = ReadBytes(data, size, "fts", bgr, &plain);
  // Only a file that is no packed one itself reads alike packed once more.
  if ((pick & kPacked) && size >= 6 && std::memcmp(data, "SIMPLE", 6) == 0) {
    CheckPacked(data, size, pick & kTwoMembers, bgr, plain);
  }
  if (!plain.ok) return 0;
  picturefuzz::CheckPicture(plain.samples, plain.header);
  const bool colour = plain.header.colourType == kColourRgb;
  const int32_t order = bgr ? kFitsBgr : kFitsRgb;
  const std::string copy = name + ".fts";
  Check(WriteFitsPicture(copy.c_str(), plain.samples, &plain.header, plain.header.width, plain.header.height, order,
                         pick >> 1 & 1) == 1);
  Read back;
  PictureMessage m;
  back.ok = ReadFitsPicture(copy.c_str(), &back.samples, &back.header, bgr, &m);
  Check(back.ok == 1);
  Check(back.header.width == plain.header.width && back.header.height == plain.header.height &&
        back.header.colourType == plain.header.colourType);
  // Grey 16-bit files read back no lower than 1.
  const size_t n = plain.Count();
  for (size_t i = 0; i < n; ++i) Check(back.samples[i] == (!colour && plain.samples[i] < 1 ? 1 : plain.samples[i]));
  return 0;
}
