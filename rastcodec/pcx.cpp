// ZSoft PCX: a 128-byte header, then scan lines of one or more planes,
// run-length coded or plain, and for 256 colours a palette behind the pixels.

#include "codecs.h"

#include <algorithm>
#include <stdexcept>

namespace rastcodec {

namespace {

// Every count and offset in this file is measured in bytes. Pixel data starts at kHeaderSize, and
// the 256-colour palette is a marker byte followed by 256 RGB triples.
constexpr size_t kHeaderSize = 128;
constexpr uint8_t kManufacturer = 0x0A;
constexpr uint8_t kPaletteMarker = 0x0C;
constexpr size_t kTailPaletteSize = 1 + 768;

bool KnownVersion(int v) { return v == 0 || v == 2 || v == 3 || v == 4 || v == 5; }

// Decodes the pixel stream into whole scan lines; runs may cross lines.
struct LineReader {
  const uint8_t* data;
  size_t size;
  size_t pos;
  bool rle;
  uint8_t runValue = 0;
  uint32_t runLeft = 0;

  // Fills exactly n bytes and returns false if the data ends first. runValue and runLeft persist
  // between calls, so a run begun on one line finishes on the next. A count byte is one with both
  // top bits set, and its low six bits give a length from 0 to 63.
  bool Read(uint8_t* line, size_t n) {
    size_t i = 0;
    while (i < n) {
      if (runLeft == 0) {
        if (pos >= size) return false;
        const uint8_t c = data[pos++];
        if (rle && (c & 0xC0) == 0xC0) {
          if (pos >= size) return false;
          runLeft = c & 0x3F;   // may be 0: an empty run codes nothing
          runValue = data[pos++];
          continue;
        }
        runLeft = 1;
        runValue = c;
      }
      line[i++] = runValue;
      --runLeft;
    }
    return true;
  }
};

// Builds each pixel's index from one bit per plane. Bit p of the index comes from plane p, and
// pixels are read most significant bit first. For x = 9, the bit is taken from byte 1 of each
// plane, shifted right by 6.
void PlanarIndices(const uint8_t* line, int planes, size_t bytesPerLine, int32_t width, uint8_t* out) {
  for (int32_t x = 0; x < width; ++x) {
    uint8_t v = 0;
    for (int p = 0; p < planes; ++p) {
      v |= static_cast<uint8_t>(((line[p * bytesPerLine + x / 8] >> (7 - x % 8)) & 1) << p);
    }
    out[x] = v;
  }
}

// A single byte whose top two bits are set must still get a count prefix, or the reader would take
// it as a count. For example, one 0xC5 is written as C1 C5. Callers keep count at 63 or below so
// that it fits in six bits.
void AppendRun(Bytes* out, uint8_t value, size_t count) {
  if (count > 1 || (value & 0xC0) == 0xC0) out->push_back(static_cast<uint8_t>(0xC0 | count));
  out->push_back(value);
}

// Runs are cut at the end of the n bytes given, so the encoder never lets a run cross a plane or a
// line, even though LineReader accepts such runs.
void AppendPlaneLine(Bytes* out, const uint8_t* p, size_t n, bool rle) {
  if (!rle) {
    out->insert(out->end(), p, p + n);
    return;
  }
  for (size_t i = 0; i < n;) {
    size_t run = 1;
    while (i + run < n && run < 63 && p[i + run] == p[i]) ++run;
    AppendRun(out, p[i], run);
    i += run;
  }
}

}  // namespace

bool IsPcx(const uint8_t* head, size_t size) {
  // Only the first 128 bytes are checked: the manufacturer byte, a known version, an encoding of 0
  // or 1, and a bit depth of 1, 2, 4 or 8.
  if (head == nullptr || size < kHeaderSize) return false;
  const int bits = head[3];
  return head[0] == kManufacturer && KnownVersion(head[1]) && head[2] <= 1 &&
         (bits == 1 || bits == 2 || bits == 4 || bits == 8);
}

// The header fields are read before any range checks, and the width and height follow from them:
// xMin 0 and xMax 9 give width 10. The image rows are then filled one decoded scan line at a time,
// and a palette is chosen only for indexed output.
bool DecodePcx(const uint8_t* file, size_t size, Bytes* dib) {
  ClearRefusal();
  if (!IsPcx(file, size)) return false;
  const int version = file[1];
  const bool rle = file[2] == 1;
  const int bits = file[3];
  const int xMin = Get16(file + 4), yMin = Get16(file + 6), xMax = Get16(file + 8), yMax = Get16(file + 10);
  const int planes = file[65];
  const size_t bytesPerLine = Get16(file + 66);
  if (xMax < xMin || yMax < yMin) return false;
  const int32_t width = xMax - xMin + 1, height = yMax - yMin + 1;

  // Only three layouts are accepted: 24-bit colour with 3 or 4 planes of 8 bits, 2 to 4 bit planes
  // that are combined into an index, or one packed plane.
  const bool colour = bits == 8 && (planes == 3 || planes == 4);
  const bool planar = bits == 1 && planes >= 2 && planes <= 4;
  if (!colour && !planar && planes != 1) return false;
  // Each plane's line must hold every pixel. At width 10 and 1 bit per pixel, bytesPerLine must be
  // at least 2.
  if (bytesPerLine == 0 || bytesPerLine * 8 < uint64_t(width) * uint64_t(bits)) return false;

  const size_t lineBytes = size_t(planes) * bytesPerLine;
  const uint64_t total = uint64_t(lineBytes) * uint64_t(height);
  const uint64_t data = size - kHeaderSize;
  // The file cannot hold that many lines: a run of at most 63 takes two bytes.
  if (rle ? total > data / 2 * 63 + data % 2 : total > data) return false;

  if (!PictureFitsFile(width, height, colour ? 24 : 8, colour, size)) return Refuse(Refusal::TooLarge);
  DibImage img;
  if (!img.Create(width, height, colour ? 24 : 8)) return false;
  try {
    Bytes line(lineBytes);
    LineReader reader{file, size, kHeaderSize, rle};
    for (int32_t y = 0; y < height; ++y) {
      if (!reader.Read(line.data(), lineBytes)) return false;
      uint8_t* row = img.Row(y);
      if (colour) {
        for (int32_t x = 0; x < width; ++x) {
          // The planes are stored red, green, blue, while DIB rows are blue, green, red, so the
          // third plane goes first. A fourth plane is decoded but ignored.
          row[3 * x] = line[2 * bytesPerLine + x];
          row[3 * x + 1] = line[bytesPerLine + x];
          row[3 * x + 2] = line[x];
        }
      } else if (planar) {
        PlanarIndices(line.data(), planes, bytesPerLine, width, row);
      } else {
        for (int32_t x = 0; x < width; ++x) row[x] = PackedIndex(line.data(), bits, x);
      }
    }

    if (!colour) {
      // Without a palette, indices become an even grey ramp. For 16 colours, index i gets grey
      // level i*17.
      const int colours = 1 << (bits * planes);
      if (bits == 8) {
        // The palette is looked for in the last 769 bytes of the file, and only if they lie wholly
        // after the pixel data read so far.
        const bool tail = size - reader.pos >= kTailPaletteSize && file[size - kTailPaletteSize] == kPaletteMarker;
        if (tail) {
          const uint8_t* p = file + size - 768;
          for (int i = 0; i < 256; ++i) img.SetColour(i, Bgr{p[3 * i + 2], p[3 * i + 1], p[3 * i]});
        } else if (version == 5) {
          return false;   // version 5 promises the palette: the file is cut short
        } else {
          img.SetGreyRamp();
        }
      } else {
        const uint8_t* map = file + 16;
        // Version 3 and an all-zero 16-entry header map both fall back to the grey ramp.
        const bool mapGiven = version != 3 && std::any_of(map, map + 3 * colours, [](uint8_t b) { return b != 0; });
        for (int i = 0; i < colours; ++i) {
          if (mapGiven) {
            img.SetColour(i, Bgr{map[3 * i + 2], map[3 * i + 1], map[3 * i]});
          } else {
            const uint8_t g = static_cast<uint8_t>(i * 255 / (colours - 1));
            img.SetColour(i, Bgr{g, g, g});
          }
        }
      }
    }
  } catch (const std::exception&) {
    return false;
  }
  *dib = std::move(img.data);
  return true;
}

bool EncodePcx(const uint8_t* dib, size_t size, const PcxOptions& options, Bytes* file) {
  DibView v;
  if (!ParseDib(dib, size, DibLayout::Standard, &v)) return false;
  int target = options.PcxBitsPerPixel;
  // An unsupported request falls back to the source depth up to 8 bits, and to 24 bits above that.
  if (target != 1 && target != 4 && target != 8 && target != 24) target = v.bits <= 8 ? v.bits : 24;
  // 24 bits is written as three 8-bit planes, 4 bits as four 1-bit planes, and 1 or 8 bits as a
  // single plane.
  const int planes = target == 24 ? 3 : target == 4 ? 4 : 1;
  const int bits = target == 8 || target == 24 ? 8 : 1;
  // With width 17 at 8 bits, (136 + 15) / 16 * 2 gives 18.
  const size_t bytesPerLine = (size_t(v.width) * bits + 15) / 16 * 2;   // even, as readers expect
  if (bytesPerLine > 0xFFFF) return false;   // the header holds it in 16 bits
  const bool rle = options.PcxCompression != 0;
  const int version = KnownVersion(options.PcxPCXVersion) ? options.PcxPCXVersion : 5;

  try {
    IndexedPicture indexed;
    // Indexed targets are reduced to 2, 16 or 256 colours, and indices holds width bytes per row
    // with no padding.
    if (target != 24 && !ToIndexed(v, 1 << target, false, &indexed)) return false;

    Bytes out(kHeaderSize, 0);
    out[0] = kManufacturer;
    out[1] = static_cast<uint8_t>(version);
    out[2] = rle ? 1 : 0;
    out[3] = static_cast<uint8_t>(bits);
    // xMin and yMin stay 0 from the zero-filled header, so xMax is width - 1.
    Put16(&out[8], uint32_t(v.width - 1));
    Put16(&out[10], uint32_t(v.height - 1));
    Put16(&out[12], std::min<uint32_t>(DibDpi(dib, false), 65535));
    Put16(&out[14], std::min<uint32_t>(DibDpi(dib, true), 65535));
    // The header map holds at most the first 16 palette entries, in RGB order.
    for (size_t i = 0; i < std::min<size_t>(16, indexed.palette.size()); ++i) {
      out[16 + 3 * i] = indexed.palette[i].r;
      out[17 + 3 * i] = indexed.palette[i].g;
      out[18 + 3 * i] = indexed.palette[i].b;
    }
    out[65] = static_cast<uint8_t>(planes);
    Put16(&out[66], uint32_t(bytesPerLine));
    Put16(&out[68], 1);

    Bytes line(size_t(planes) * bytesPerLine);
    Bytes bgr(target == 24 ? size_t(v.width) * 3 : 0);
    for (int32_t y = 0; y < v.height; ++y) {
      // The line must be cleared each row because the 1-bit path only ORs bits in, and the padding
      // bytes past the width must stay zero.
      std::fill(line.begin(), line.end(), 0);
      if (target == 24) {
        RowBgr(v, y, bgr.data());
        for (int32_t x = 0; x < v.width; ++x) {
          // Plane 0 takes red from bgr[3x+2], then green, then blue.
          for (int p = 0; p < 3; ++p) line[p * bytesPerLine + x] = bgr[3 * x + 2 - p];
        }
      } else {
        const uint8_t* idx = indexed.indices.data() + size_t(y) * size_t(v.width);
        if (target == 8) {
          std::copy_n(idx, v.width, line.begin());
        } else {
          for (int32_t x = 0; x < v.width; ++x) {
            for (int p = 0; p < planes; ++p) {
              if ((idx[x] >> p) & 1) line[p * bytesPerLine + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
          }
        }
      }
      for (int p = 0; p < planes; ++p) AppendPlaneLine(&out, &line[p * bytesPerLine], bytesPerLine, rle);
    }
    // Only 8-bit output gets the trailing palette, and entries past the reduced palette are
    // written as black.
    if (target == 8) {
      out.push_back(kPaletteMarker);
      for (int i = 0; i < 256; ++i) {
        const Bgr c = size_t(i) < indexed.palette.size() ? indexed.palette[i] : Bgr{0, 0, 0};
        out.insert(out.end(), {c.r, c.g, c.b});
      }
    }
    *file = std::move(out);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace rastcodec
