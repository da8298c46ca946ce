#include "fits_picture.h"

#include <fitsio.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "imagelib/file_replace.h"

namespace {

// Sample kinds after the unsigned-offset rule. The staging types are the
// 32-bit int and unsigned int of cfitsio (TINT, TUINT): its long types are 64
// bits wide on some platforms.
enum class Kind { Byte, Short, UShort, Int, UInt, Float, Double };

struct KindInfo {
  int type;    // cfitsio data type of the read
  int bytes;   // staging bytes per value
};

KindInfo InfoOf(Kind k) {
  switch (k) {
    case Kind::Byte: return {TBYTE, 1};
    case Kind::Short: return {TSHORT, 2};
    case Kind::UShort: return {TUSHORT, 2};
    case Kind::Int: return {TINT, 4};
    case Kind::UInt: return {TUINT, 4};
    case Kind::Float: return {TFLOAT, 4};
    case Kind::Double: return {TDOUBLE, 8};
  }
  return {TBYTE, 1};
}

// Optional keywords: a missing one leaves no trace on the error stack. An
// integer is never 29 characters long; cfitsio 4.2 writes its message about
// such a text that is no number past the end of its buffer, so the text is
// unreadable before it gets there. Both searches start at the top of the
// header: a search goes on from the card last read, and would find a second
// copy of the keyword, unchecked. A keyword held twice is read as its first
// copy, as the library takes NAXIS and its axes when it sizes the data unit
// (and as a packed file is unpacked): cfitsio's own long read searches twice
// over and lands on the second, so a long is read as a 64-bit value, once.
template <typename T>
bool ReadKey(fitsfile* f, int type, const char* key, T* value) {
  int status = 0;
  char text[FLEN_VALUE];
  const bool integer = type == TINT || type == TLONG;
  auto fromTop = [f, &status] { return ffgrec(f, 0, nullptr, &status) == 0; };
  const bool checked = !integer || (fromTop() && ffgkey(f, key, text, nullptr, &status) == 0 &&
                                    std::strlen(text) < 29);
  if (checked && fromTop()) {
    if constexpr (std::is_same_v<T, long>) {
      LONGLONG wide = 0;
      if (ffgky(f, TLONGLONG, key, &wide, nullptr, &status) == 0 && wide >= LONG_MIN && wide <= LONG_MAX) {
        *value = long(wide);
        return true;
      }
    } else if (ffgky(f, type, key, value, nullptr, &status) == 0) {
      return true;
    }
  }
  ffcmsg();
  return false;
}

void CloseQuietly(fitsfile* f) {
  int status = 0;
  ffclos(f, &status);
  ffcmsg();
}

double ValueAt(const void* staging, Kind k, size_t i) {
  switch (k) {
    case Kind::Byte: return static_cast<const uint8_t*>(staging)[i];
    case Kind::Short: return static_cast<const int16_t*>(staging)[i];
    case Kind::UShort: return static_cast<const uint16_t*>(staging)[i];
    case Kind::Int: return static_cast<const int32_t*>(staging)[i];
    case Kind::UInt: return static_cast<const uint32_t*>(staging)[i];
    case Kind::Float: return static_cast<const float*>(staging)[i];
    case Kind::Double: return static_cast<const double*>(staging)[i];
  }
  return 0;
}

// trunc(x) as a 64-bit integer, kept inside the range a double can name
// there; NaN gives 0.
int64_t Trunc64(double x) {
  if (!(x == x)) return 0;
  if (x >= 9.0e18) return int64_t(9.0e18);
  if (x <= -9.0e18) return -int64_t(9.0e18);
  return int64_t(x);
}

struct Scaling {
  Kind kind;
  long satlevel;
  bool grey;
  double floatFactor;   // 32767 over the power of two above the largest value
};

// x is the physical value: cfitsio has applied BSCALE and BZERO already.
int16_t ToSample(const Scaling& s, double x) {
  switch (s.kind) {
    case Kind::Byte: return ClampSample(Trunc64(x * 128 + 0.5));
    case Kind::Short: {
      const int16_t sample = ClampSample(Trunc64(x + 0.5));
      return s.grey && sample < 1 ? int16_t(1) : sample;
    }
    case Kind::UShort:
      return s.satlevel >= 1 && s.satlevel <= 32768 ? ClampSample(Trunc64(x + 0.5))
                                                    : ClampSample(Trunc64((x + 0.5) * 0.5));
    case Kind::Int: {
      const int64_t t = Trunc64(x + 0.5);
      return ClampSample(t > 0 ? t >> 16 : 0);
    }
    case Kind::UInt: {
      // An unsigned shift: the upper half of the range is bright, not negative.
      const uint32_t low = uint32_t(uint64_t(Trunc64(x + 0.5)));
      return ClampSample(int64_t(low >> (s.satlevel >= 1 && s.satlevel <= 65536 ? 1 : 17)));
    }
    case Kind::Float:
    case Kind::Double: {
      const double scaled = x * s.floatFactor;
      return ClampSample((scaled > 0 ? scaled : 0) + 0.5);
    }
  }
  return 0;
}

// Largest finite value; infinities and NaN would keep the power of two from
// ever reaching it.
double FloatFactor(const void* staging, Kind k, size_t count) {
  double m = -HUGE_VAL;
  for (size_t i = 0; i < count; ++i) {
    const double v = ValueAt(staging, k, i);
    if (std::isfinite(v) && v > m) m = v;
  }
  double s = 1.0;
  while (s < m) s *= 2.0;
  return 32767.0 / s;
}

// The picture resampled to w x h on a grid of sixteenths of a pixel, one
// step for both axes taken from the widths; neighbours beyond the last row
// or column only ever have weight 0 and are not read.
void ResampleSixteenths(int16_t* out, int32_t w, int32_t h, const int16_t* in, int32_t width, int32_t height,
                        int spp) {
  const double step = double(width) / w * 16.0;
  auto grid = [step](int32_t i, int32_t last) {
    const double p = std::floor(i * step + 0.5);
    return p > last * 16.0 ? last * 16 : int32_t(p);
  };
  const size_t rowSamples = size_t(width) * spp;
  for (int32_t j = 0; j < h; ++j) {
    const int32_t py = grid(j, height - 1);
    const int32_t fy = py & 15;
    const int16_t* top = in + size_t(py >> 4) * rowSamples;
    const int16_t* below = fy ? top + rowSamples : top;
    int16_t* dst = out + size_t(j) * w * spp;
    for (int32_t i = 0; i < w; ++i) {
      const int32_t px = grid(i, width - 1);
      const int32_t fx = px & 15;
      const size_t a = size_t(px >> 4) * spp;
      const size_t b = fx ? a + spp : a;
      for (int c = 0; c < spp; ++c) {
        const int32_t s00 = top[a + c], s01 = top[b + c], s10 = below[a + c], s11 = below[b + c];
        const int32_t v =
            s00 * 256 + (s01 - s00) * fx * 16 + ((s10 - s00) * 16 + (s00 - s01 - s10 + s11) * fx) * fy;
        dst[size_t(i) * spp + c] = int16_t(v >> 8);
      }
    }
  }
}

// True when the file's `fileBytes` hold every value its header claims. A few
// kilobytes claiming gigabytes must be refused before anything of that size
// is allocated, not when the read runs out of file.
bool DataInFile(fitsfile* f, uint64_t fileBytes, int64_t bytesPerValue, const long* axes, long naxis) {
  LONGLONG headStart = 0, dataStart = 0, dataEnd = 0;
  int status = 0;
  if (ffghadll(f, &headStart, &dataStart, &dataEnd, &status) != 0) {
    ffcmsg();
    return false;
  }
  if (dataStart < 0 || uint64_t(dataStart) > fileBytes) return false;
  const uint64_t available = fileBytes - uint64_t(dataStart);
  uint64_t needed = uint64_t(bytesPerValue);
  for (long i = 0; i < naxis; ++i) {
    if (uint64_t(axes[i]) > available / needed) return false;
    needed *= uint64_t(axes[i]);
  }
  return needed <= available;
}

// How a file is packed, by its first two bytes: cfitsio unpacks these
// itself when it opens a file.
enum class Packing { kPlain, kGzip, kOther };

Packing PackingOf(FILE* f) {
  uint8_t magic[2];
  if (std::fread(magic, 1, 2, f) != 2) return Packing::kPlain;   // the library refuses it itself
  if (magic[0] == 0x1F && magic[1] == 0x8B) return Packing::kGzip;
  const bool other = (magic[0] == 'P' && magic[1] == 'K') || (magic[0] == 'B' && magic[1] == 'Z') ||
                     (magic[0] == 0x1F && (magic[1] == 0x1E || magic[1] == 0x9D || magic[1] == 0xA0));
  return other ? Packing::kOther : Packing::kPlain;
}

// A gzip file unpacked for the library to read from memory, as far as the
// picture goes: the header up to its END card, then the primary data unit it
// describes, then just enough to see whether the stream ends there (zlib
// checks its sum and stated size) or goes on, which is not unpacked. The
// members of a file follow one another as zcat reads them. cfitsio would
// unpack the whole file itself, into a block of the size the file states at
// its end, on trust: a forged size of 0 in a file above 10000 bytes makes
// that 4 GB, and a few packed megabytes of zeros behind a small picture cost
// gigabytes. The block here grows with what arrives, up to what the largest
// picture the program holds can need and what deflate can give for the
// file's bytes.
// The library takes a memory file's last unit as whole once it has read its
// header (it sets the file's size to the unit's end without looking), so
// unpacked() is what the reader must check the data unit against before the
// library reads it.
class UnpackedFile {
 public:
  UnpackedFile() = default;
  ~UnpackedFile() {
    if (started_) inflateEnd(&z_);
    std::free(bytes_);
  }
  UnpackedFile(const UnpackedFile&) = delete;
  UnpackedFile& operator=(const UnpackedFile&) = delete;

  bool Unpack(FILE* f);
  // What the library opens; the block stays here until it is closed.
  void** bytes() { return &bytes_; }
  size_t* size() { return &size_; }
  // Bytes the stream gave (size() is the library's to change); the block
  // holds them and zeros up to the end of their last 2880-byte record, which
  // the library reads whole.
  uint64_t unpacked() const { return unpacked_; }

 private:
  enum class Step { kReached, kEnded, kBroken };
  // Unpacks until `target` bytes are there or the stream ends.
  Step InflateTo(uint64_t target);
  // Whether the stream ends here (kEnded) or goes on (kReached), keeping
  // nothing of what follows.
  Step Peek();
  // Whether another member follows the one that ended.
  bool NextMember();
  bool MoreInput();
  bool UnpackPicture();
  bool PadRecord();
  bool Grow(uint64_t wanted);
  uint64_t HeaderEnd(uint64_t* scanned) const;

  FILE* file_ = nullptr;
  z_stream z_{};
  bool started_ = false;
  uint8_t in_[16384];
  uint64_t most_ = 0;
  void* bytes_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  uint64_t unpacked_ = 0;
};

// 36,000 header cards: beyond any real header, and what zeros posing as one
// may cost before they are refused.
constexpr uint64_t kMostHeaderBytes = 1000 * 2880;

bool UnpackedFile::Grow(uint64_t wanted) {
  wanted = std::min(wanted, most_);
  if (capacity_ >= wanted) return capacity_ > size_;
  const uint64_t grown = std::min<uint64_t>(std::max<uint64_t>(wanted, 2 * uint64_t(capacity_)), most_);
  void* block = std::realloc(bytes_, size_t(grown));
  if (!block) return false;
  bytes_ = block;
  capacity_ = size_t(grown);
  return true;
}

bool UnpackedFile::MoreInput() {
  if (z_.avail_in == 0) {
    z_.avail_in = uInt(std::fread(in_, 1, sizeof in_, file_));
    z_.next_in = in_;
  }
  return z_.avail_in > 0;
}

UnpackedFile::Step UnpackedFile::InflateTo(uint64_t target) {
  while (size_ < target) {
    if (!MoreInput()) return Step::kBroken;   // cut short
    if (size_ == capacity_ && !Grow(std::max<uint64_t>(target, uint64_t{1} << 16))) return Step::kBroken;
    const size_t room = size_t(std::min<uint64_t>({capacity_ - size_, target - size_, UINT32_MAX}));
    z_.next_out = static_cast<Bytef*>(bytes_) + size_;
    z_.avail_out = uInt(room);
    const int result = inflate(&z_, Z_NO_FLUSH);
    size_ += room - z_.avail_out;
    if (result == Z_STREAM_END) {
      if (NextMember()) continue;
      return Step::kEnded;
    }
    if (result != Z_OK && result != Z_BUF_ERROR) return Step::kBroken;   // Z_BUF_ERROR: wants more input or room
  }
  return Step::kReached;
}

// What follows the last member and is none is left, as gzip leaves it.
bool UnpackedFile::NextMember() {
  if (z_.avail_in < 2) {
    const uInt kept = z_.avail_in;
    if (kept) in_[0] = *z_.next_in;
    z_.avail_in = kept + uInt(std::fread(in_ + kept, 1, sizeof in_ - kept, file_));
    z_.next_in = in_;
  }
  if (z_.avail_in < 2 || z_.next_in[0] != 0x1F || z_.next_in[1] != 0x8B) return false;
  return inflateReset(&z_) == Z_OK;
}

UnpackedFile::Step UnpackedFile::Peek() {
  uint8_t scratch[2880];
  for (;;) {
    if (!MoreInput()) return Step::kBroken;
    z_.next_out = scratch;
    z_.avail_out = sizeof scratch;
    const int result = inflate(&z_, Z_NO_FLUSH);
    if (result == Z_STREAM_END) return z_.avail_out == sizeof scratch ? Step::kEnded : Step::kReached;
    if (result != Z_OK && result != Z_BUF_ERROR) return Step::kBroken;
    if (z_.avail_out < sizeof scratch) return Step::kReached;
  }
}

// Bytes of the header up to the block that holds its END card (0 while it is
// not there), looking at the cards from *scanned on.
uint64_t UnpackedFile::HeaderEnd(uint64_t* scanned) const {
  const char* text = static_cast<const char*>(bytes_);
  for (; *scanned + 80 <= size_; *scanned += 80) {
    if (std::memcmp(text + *scanned, "END     ", 8) == 0) return (*scanned / 2880 + 1) * 2880;
  }
  return 0;
}

// Where the primary data unit ends, as the library reads the header from the
// bytes given (the header alone); 0 when it cannot tell.
uint64_t DataUnitEnd(void* header, size_t size) {
  void* memory = header;
  size_t length = size;
  fitsfile* f = nullptr;
  int status = 0;
  LONGLONG headStart = 0, dataStart = 0, dataEnd = 0;
  if (ffomem(&f, "header", READONLY, &memory, &length, 0, nullptr, &status) != 0) {
    ffcmsg();
    return 0;
  }
  ffghadll(f, &headStart, &dataStart, &dataEnd, &status);
  CloseQuietly(f);
  return status == 0 && dataEnd > 0 ? uint64_t(dataEnd) : 0;
}

bool UnpackedFile::Unpack(FILE* f) {
  file_ = f;
  if (!UnpackPicture()) return false;
  unpacked_ = size_;
  return PadRecord();
}

bool UnpackedFile::PadRecord() {
  const uint64_t padded = (uint64_t(size_) + 2879) / 2880 * 2880;
  if (padded > capacity_) {
    void* block = std::realloc(bytes_, size_t(padded));
    if (!block) return false;
    bytes_ = block;
    capacity_ = size_t(padded);
  }
  if (padded > size_) std::memset(static_cast<uint8_t*>(bytes_) + size_, 0, size_t(padded - size_));
  return true;
}

bool UnpackedFile::UnpackPicture() {
  const int64_t packed = OpenFileSize(file_);
  if (packed <= 0) return false;
  // The largest picture in the widest samples that one staging block of the
  // read can take (32-bit sizes), and the largest header.
  const uint64_t data = std::min<uint64_t>(PictureSampleLimit() * sizeof(double), UINT32_MAX);
  most_ = std::min<uint64_t>(data + kMostHeaderBytes, SIZE_MAX / 2);
  if (uint64_t(packed) < most_ / kDeflateRatio) most_ = uint64_t(packed) * kDeflateRatio;
  if (inflateInit2(&z_, 15 + 16) != Z_OK) return false;
  started_ = true;

  uint64_t scanned = 0, headerEnd = 0;
  Step step = Step::kReached;
  while (headerEnd == 0 && step == Step::kReached && size_ < std::min(most_, kMostHeaderBytes)) {
    step = InflateTo(std::min(size_ + 2880, std::min(most_, kMostHeaderBytes)));
    headerEnd = HeaderEnd(&scanned);
  }
  if (step == Step::kEnded) return true;   // all there is: the library judges it
  if (step == Step::kBroken || headerEnd == 0 || headerEnd > size_) return false;
  // A data unit beyond what the file can give is left out: the reader finds
  // it missing against unpacked(), as in a plain file cut short.
  const uint64_t dataEnd = DataUnitEnd(bytes_, size_t(headerEnd));
  if (dataEnd > size_ && dataEnd <= most_) step = InflateTo(dataEnd);
  if (step == Step::kReached) step = Peek();
  return step != Step::kBroken;
}

// One BITPIX 16 image of `naxis` axes, with an optional CTYPE keyword,
// made whole in memory and written through `file` under its temporary name;
// putting it in place is the caller's step. cfitsio writing a disk file
// itself drops the result of its last flush, so a full disk could cut the
// file unnoticed: here every byte goes through the checked writer.
bool WriteImage(CommittedFile* file, const char* fileName, const int16_t* values, int naxis, const long* axes,
                const char* ctypeKey, const char* ctype, const char* comment) {
  LONGLONG count = 1;
  for (int i = 0; i < naxis; ++i) count *= axes[i];
  const LONGLONG dataBytes = (count * 2 + 2879) / 2880 * 2880;
  void* memory = nullptr;
  size_t size = 0;
  fitsfile* f = nullptr;
  int status = 0;
  // Grown once by the header block and the data, in whole blocks.
  ffimem(&f, &memory, &size, size_t(2880 + dataBytes), std::realloc, &status);
  ffcrim(f, SHORT_IMG, naxis, const_cast<long*>(axes), &status);
  ffppr(f, TSHORT, 1, count, const_cast<int16_t*>(values), &status);
  if (ctypeKey) ffuky(f, TSTRING, ctypeKey, const_cast<char*>(ctype), comment, &status);
  LONGLONG headStart = 0, dataStart = 0, dataEnd = 0;
  ffflus(f, &status);
  ffghadll(f, &headStart, &dataStart, &dataEnd, &status);
  if (f) ffclos(f, &status);
  ffcmsg();
  // The file is the header and the data in whole blocks, nothing less.
  const bool whole = status == 0 && headStart == 0 && dataStart > 0 && dataStart % 2880 == 0 &&
                     dataEnd - dataStart == dataBytes && uint64_t(dataEnd) <= size;
  const bool written = whole && file->Open(fileName) && file->Write(memory, size_t(dataEnd)) && file->Finish();
  std::free(memory);
  if (!written) file->Abandon();
  return written;
}

// The three files of a split colour picture, in the order they are written.
constexpr const char* kSplitSuffixes[3] = {"_blue", "_green", "_red"};

}  // namespace

bool SplitFitsName(char* out, size_t capacity, const char* fileName, const char* suffix) {
  if (!out || !fileName || !suffix) return false;
  const size_t length = std::strlen(fileName);
  size_t stem = length;
  for (size_t i = length; i > 0; --i) {
    const char c = fileName[i - 1];
    if (c == '\\' || c == '/' || c == ':') break;
    if (c == '.') {
      stem = i - 1;
      break;
    }
  }
  const int n = std::snprintf(out, capacity, "%.*s%s%s", int(stem), fileName, suffix, fileName + stem);
  return n >= 0 && size_t(n) < capacity;
}

bool LongestFitsName(char* out, size_t capacity, const char* fileName, bool colour, int32_t colourOrder) {
  if (!out || !fileName || capacity == 0) return false;
  if (!colour || colourOrder != kFitsSplit) {
    const int n = std::snprintf(out, capacity, "%s", fileName);
    return n >= 0 && size_t(n) < capacity;
  }
  const char* longest = kSplitSuffixes[0];
  for (const char* suffix : kSplitSuffixes)
    if (std::strlen(suffix) > std::strlen(longest)) longest = suffix;
  return SplitFitsName(out, capacity, fileName, longest);
}

int ReadFitsPicture(const char* fileName, int16_t** samples, ImageHeader* header, bool bgr,
                    PictureMessage* message) {
  ClearPictureMessage(message);
  if (!samples || !header) return 0;
  if (*samples) {
    SetPictureMessage(message, "BufferPtr != NULL !");
    return 0;
  }
  // The library is given only a file that is there (it would try the name
  // with ".gz" and others appended), and a gzip file only unpacked: other
  // packings it would unpack into what they state are no pictures of ours.
  FILE* file = fileName ? std::fopen(fileName, "rb") : nullptr;
  const Packing packing = file ? PackingOf(file) : Packing::kOther;
  UnpackedFile unpacked;   // outlives the library's file
  const bool sound = packing == Packing::kPlain || (packing == Packing::kGzip && unpacked.Unpack(file));
  if (file) std::fclose(file);
  fitsfile* f = nullptr;
  int status = 0;
  // The disk-file open takes the name as it is: brackets and other filter
  // syntax in a Windows file name must not select extensions or rows.
  const int opened = !sound ? 1
                     : packing == Packing::kGzip
                         ? ffomem(&f, "packed", READONLY, unpacked.bytes(), unpacked.size(), 0, nullptr, &status)
                         : ffdkopn(&f, fileName, READONLY, &status);
  if (opened != 0) {
    ffcmsg();
    SetPictureMessage(message, "FITS-File nicht zu öffnen !");
    return 0;
  }
  auto fail = [&](const char* text) {
    CloseQuietly(f);
    SetPictureMessage(message, "%s", text);
    return 0;
  };

  int bitpix = 0;
  if (!ReadKey(f, TINT, "BITPIX", &bitpix)) return fail("BITPIX nicht analysierbar !");
  Scaling s{};
  double bzero = 0.0, bscale = 1.0;
  s.satlevel = 0;
  ReadKey(f, TDOUBLE, "BZERO", &bzero);
  switch (bitpix) {
    case 8: s.kind = Kind::Byte; break;
    case 16: s.kind = std::trunc(bzero + 0.5) == 32768.0 ? Kind::UShort : Kind::Short; break;
    case 32: s.kind = std::trunc(bzero * 0.5 + 0.5) == 1073741824.0 ? Kind::UInt : Kind::Int; break;
    case -32: s.kind = Kind::Float; break;
    case -64: s.kind = Kind::Double; break;
    default: return fail("FITS-Format wird nicht unterstützt !");
  }
  if (s.kind == Kind::UShort || s.kind == Kind::UInt) bzero = 0.0;
  ReadKey(f, TDOUBLE, "BSCALE", &bscale);
  ReadKey(f, TLONG, "SATLEVEL", &s.satlevel);
  // cfitsio hands out physical values. Those of a scaled integer file may
  // lie outside the stored type (signed bytes, BSCALE 2), which it refuses
  // to put into that type: they are read as doubles.
  const bool integer = s.kind != Kind::Float && s.kind != Kind::Double;
  const Kind staged = integer && (bscale != 1.0 || bzero != 0.0) ? Kind::Double : s.kind;

  long naxis = 0, axes[3] = {0, 0, 0};
  if (!ReadKey(f, TLONG, "NAXIS", &naxis)) return fail("NAXIS nicht analysierbar !");
  if (naxis < 2 || naxis > 3) return fail("FITS-File ist kein Bild !");
  if (!ReadKey(f, TLONG, "NAXIS1", &axes[0])) return fail("NAXIS1 nicht analysierbar !");
  if (!ReadKey(f, TLONG, "NAXIS2", &axes[1])) return fail("NAXIS2 nicht analysierbar !");
  if (naxis == 3 && !ReadKey(f, TLONG, "NAXIS3", &axes[2])) return fail("NAXIS3 nicht analysierbar !");
  for (int i = 0; i < naxis; ++i) {
    if (axes[i] < 1) return fail("FITS-File ist kein Bild !");
  }

  bool triples = false;
  int64_t width = axes[0], height = axes[1];
  const bool colour = naxis == 3;
  if (colour) {
    if (axes[0] != 3 && axes[1] != 3 && axes[2] != 3) return fail("FITS-File ist kein gewöhnliches Bild !");
    char ctype[FLEN_VALUE];
    auto colourAxis = [&ctype] { return std::strncmp(ctype, "RGB", 3) == 0 || std::strncmp(ctype, "BGR", 3) == 0; };
    bool first = false, last = false;   // the axis a CTYPE names as the colour one
    if (ReadKey(f, TSTRING, "CTYPE1", ctype)) {
      bgr = std::strncmp(ctype, "BGR", 3) == 0;
      first = colourAxis();
    }
    if (ReadKey(f, TSTRING, "CTYPE3", ctype)) {
      bgr = std::strncmp(ctype, "BGR", 3) == 0;
      last = colourAxis();
    }
    // A picture three pixels wide in frames has an axis of 3 first and last:
    // the writer names the colour axis by its CTYPE.
    const bool framesByName = axes[2] == 3 && last && !first;
    if (axes[0] == 3 && !framesByName) {
      triples = true;
      width = axes[1];
      height = axes[2];
    } else if (axes[2] != 3) {
      return fail("FITS-Format wird nicht unterstützt !");
    }
  }
  s.grey = !colour;
  // Sides beyond any picture the program can hold.
  if (!PictureFits(width, height, colour)) return fail("FITS-File ist kein Bild !");
  // A disk file's size as the library found it; of a packed one what was
  // unpacked, never what the library then takes it for.
  const uint64_t fileBytes =
      packing == Packing::kGzip ? unpacked.unpacked() : uint64_t(std::max<LONGLONG>(f->Fptr->logfilesize, 0));
  if (!DataInFile(f, fileBytes, std::abs(bitpix) / 8, axes, naxis)) {
    // What a file cut short gives at the read, without first allocating what
    // its header claims.
    CloseQuietly(f);
    SetPictureMessage(message, "Einlesen der Daten nicht möglich %ld !", long(END_OF_FILE));
    return 0;
  }

  // Whole FITS blocks, one more than fits exactly, as the staging buffer.
  const KindInfo info = InfoOf(staged);
  const size_t count = size_t(width * height) * (colour ? 3 : 1);
  void* staging = AllocArray(count * size_t(info.bytes) / 2880 + 1, 2880);
  int16_t* out = staging ? AllocPictureSamples(width, height, colour) : nullptr;
  if (!out) {
    FreeMem(&staging);
    return fail("Out of Memory !");
  }
  int anyNull = 0;
  if (ffgpv(f, info.type, 1, LONGLONG(count), nullptr, staging, &anyNull, &status) != 0) {
    FreeMem(&staging);
    FreeMem(&out);
    CloseQuietly(f);
    SetPictureMessage(message, "Einlesen der Daten nicht möglich %ld !", long(status));
    return 0;
  }
  if (ffclos(f, &status) != 0) {
    ffcmsg();
    FreeMem(&staging);
    FreeMem(&out);
    SetPictureMessage(message, "FITS-File nicht zu schließen !");
    return 0;
  }

  if (!integer) s.floatFactor = FloatFactor(staging, staged, count);
  const size_t pixels = size_t(width) * size_t(height);
  // Component c of file pixel p; the image's blue takes component 2 of RGB or 0 of BGR.
  auto component = [&](size_t p, int c) {
    return ToSample(s, ValueAt(staging, staged, triples ? 3 * p + c : size_t(c) * pixels + p));
  };
  // The file's first row is the bottom row of the picture.
  for (int64_t y = 0; y < height; ++y) {
    const size_t fileRow = size_t(height - 1 - y) * size_t(width);
    int16_t* row = out + size_t(y) * size_t(width) * (colour ? 3 : 1);
    for (size_t x = 0; x < size_t(width); ++x) {
      const size_t p = fileRow + x;
      if (!colour) {
        row[x] = ToSample(s, ValueAt(staging, staged, p));
      } else {
        row[3 * x] = component(p, bgr ? 0 : 2);
        row[3 * x + 1] = component(p, 1);
        row[3 * x + 2] = component(p, bgr ? 2 : 0);
      }
    }
  }
  FreeMem(&staging);
  SetReaderHeader(header, int32_t(width), int32_t(height), colour, 15);
  *samples = out;
  return 1;
}

int WriteFitsPicture(const char* fileName, const int16_t* samples, const ImageHeader* header, int32_t width,
                     int32_t height, int32_t colourOrder, int32_t frameOrder) {
  if (!fileName || !samples || !header || header->width < 1 || header->height < 1) return 0;
  const bool colour = header->colourType == kColourRgb;
  const int spp = colour ? 3 : 1;
  int16_t* work = AllocPictureSamples(width, height, colour);
  if (!work) return 0;
  const size_t n = size_t(width) * size_t(height);
  if (width == header->width && height == header->height) {
    std::memcpy(work, samples, n * spp * sizeof(int16_t));
  } else {
    ResampleSixteenths(work, width, height, samples, header->width, header->height, spp);
  }
  // The file takes the bottom row first.
  const size_t rowSamples = size_t(width) * spp;
  for (int32_t y = 0; y < height / 2; ++y) {
    std::swap_ranges(work + size_t(y) * rowSamples, work + size_t(y + 1) * rowSamples,
                     work + size_t(height - 1 - y) * rowSamples);
  }

  bool ok = false;
  if (!colour) {
    const long axes[2] = {width, height};
    CommittedFile file;
    ok = WriteImage(&file, fileName, work, 2, axes, nullptr, nullptr, nullptr) && file.Commit();
  } else if (colourOrder == kFitsSplit) {
    // The three files are one picture: all of them replace the old ones, or none.
    int16_t* plane = AllocPictureSamples(width, height, false);
    CommittedFile files[3];
    ok = plane != nullptr;
    for (int c = 0; c < 3 && ok; ++c) {
      char name[1100];
      for (size_t p = 0; p < n; ++p) plane[p] = work[3 * p + c];
      const long axes[2] = {width, height};
      ok = SplitFitsName(name, sizeof name, fileName, kSplitSuffixes[c]) &&
           WriteImage(&files[c], name, plane, 2, axes, nullptr, nullptr, nullptr);
    }
    CommittedFile* const set[3] = {&files[0], &files[1], &files[2]};
    ok = ok && CommitTogether(set, 3);
    FreeMem(&plane);
  } else {
    // Samples are blue, green, red; the file takes red first unless BGR.
    const bool rgb = colourOrder == kFitsRgb;
    const bool frames = frameOrder == kFitsFrames;
    int16_t* cube = AllocPictureSamples(width, height, true);
    if (cube) {
      for (size_t p = 0; p < n; ++p) {
        for (int c = 0; c < 3; ++c) {
          const int16_t v = work[3 * p + (rgb ? 2 - c : c)];
          cube[frames ? size_t(c) * n + p : 3 * p + c] = v;
        }
      }
      const char* order = rgb ? "RGB" : "BGR";
      char comment[64];
      std::snprintf(comment, sizeof comment, "colorimage organized in %s %s", order, frames ? "frames" : "triples");
      const long triples[3] = {3, width, height};
      const long planes[3] = {width, height, 3};
      CommittedFile file;
      ok = WriteImage(&file, fileName, cube, 3, frames ? planes : triples, frames ? "CTYPE3" : "CTYPE1", order,
                      comment) &&
           file.Commit();
      FreeMem(&cube);
    }
  }
  FreeMem(&work);
  return ok ? 1 : 0;
}
