// Pictures as cameras and stacks give them, at their full size: a planet on
// a black sky, a dark frame of read noise, a flat field. They are made a row
// at a time and written a row at a time, through the libraries other
// programs write them with, so that a test holds no picture besides the one
// its reader gives.
#pragma once

#include <gif_lib.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "crafted.h"
#include "fixtures.h"

namespace scenes {

using rastcodec::Bgr;
using rastcodec::Bytes;

enum class Kind {
  BlackSky,    // a banded disc of a tenth of the height's radius on black
  DarkFrame,   // read noise: each sample 0 to `level`, at random
  Flat,        // every sample `level`
};

struct Scene {
  int w, h;
  Kind kind;
  bool colour;
  int level = 0;

  // Brightness 0..255 of the disc at (x, y), 0 on the sky.
  int Disc(int x, int y) const {
    const double dx = x - 0.4 * w, dy = y - 0.55 * h, r = 0.1 * h;
    if (dy * dy >= r * r || dx * dx + dy * dy >= r * r) return 0;
    return 100 + int((dy + r) * 120 / (2 * r)) / 8 * 8;   // bands 8 levels apart
  }
  static uint32_t Noise(uint32_t x, uint32_t y, uint32_t c) {
    uint32_t v = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 1) * 0xC2B2AE3Du;
    v ^= v >> 15;
    v *= 0x2C1B3C6Du;
    v ^= v >> 12;
    return v;
  }
  // Channel c of the disc's colour of brightness v (grey: v).
  uint8_t Tint(int v, int c) const { return uint8_t(colour ? v * (c == 0 ? 7 : c == 1 ? 9 : 10) / 10 : v); }
  // Channel c (0 blue, 1 green, 2 red; 0 for grey) of pixel (x, y).
  uint8_t Sample(int x, int y, int c) const {
    switch (kind) {
      case Kind::BlackSky: return Tint(Disc(x, y), c);
      case Kind::DarkFrame: return uint8_t(Noise(uint32_t(x), uint32_t(y), uint32_t(c)) % uint32_t(level + 1));
      case Kind::Flat: return uint8_t(level);
    }
    return 0;
  }
  // The 16-bit grey sample: the disc's brightness with finer steps of its
  // own in the low byte, from row to row.
  uint16_t Wide(int x, int y) const {
    const int v = Disc(x, y);
    return v == 0 ? 0 : uint16_t(v * 256 + (y * 37 & 0xFF));
  }
  int Channels() const { return colour ? 3 : 1; }
  // Row y, blue, green, red (or grey) for each pixel.
  void Row(int y, uint8_t* out) const {
    const int n = Channels();
    for (int x = 0; x < w; ++x) {
      const int v = kind == Kind::BlackSky ? Disc(x, y) : 0;
      for (int c = 0; c < n; ++c) out[n * x + c] = kind == Kind::BlackSky ? Tint(v, c) : Sample(x, y, c);
    }
  }
  // Row y as blue, green and red for each pixel, grey as three equal channels.
  void RowBgr(int y, uint8_t* out) const {
    Row(y, out);
    for (int x = colour ? -1 : w - 1; x >= 0; --x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = out[x];
  }
};

// By libjpeg, grey scenes from grey rows.
inline Bytes Jpeg(const Scene& s, const crafted::JpegCoding& coding) {
  return crafted::JpegOfRows(s.w, s.h, s.Channels(), coding, [&s](int y, uint8_t* row) { s.Row(y, row); });
}

// Grey rows of 8 bits, colour rows of three, or (wide) grey rows of 16
// bits, by libtiff with COMPRESSION_ADOBE_DEFLATE, _LZW or _JPEG (the last
// as YCbCr, as tiffcp and ImageMagick write it), in strips of 64 rows (of
// libtiff's choice for JPEG).
inline Bytes Tiff(const Scene& s, uint16_t compression, bool wide = false) {
  fixtures::TempFile file("scene.tif");
  TIFF* tif = TIFFOpen(file.c_str(), "w");
  EXPECT_NE(nullptr, tif);
  if (tif == nullptr) return {};
  const bool jpeg = compression == COMPRESSION_JPEG;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(s.w));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(s.h));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(wide ? 16 : 8));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(s.Channels()));
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
               !s.colour ? PHOTOMETRIC_MINISBLACK : jpeg ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_RGB);
  if (jpeg) TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, jpeg ? TIFFDefaultStripSize(tif, 0) : 64u);
  const size_t channels = size_t(s.Channels());
  std::vector<uint8_t> bgr(size_t(s.w) * channels), row(size_t(s.w) * channels * (wide ? 2 : 1));
  for (int y = 0; y < s.h; ++y) {
    if (wide) {
      for (int x = 0; x < s.w; ++x) {
        const uint16_t v = s.Wide(x, y);
        std::memcpy(&row[2 * size_t(x)], &v, 2);
      }
    } else {
      s.Row(y, bgr.data());
      for (size_t x = 0; x < size_t(s.w); ++x) {
        for (size_t c = 0; c < channels; ++c) row[channels * x + c] = bgr[channels * x + channels - 1 - c];
      }
    }
    if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) != 1) {
      ADD_FAILURE() << "row " << y;
      break;
    }
  }
  TIFFClose(tif);
  Bytes bytes;
  EXPECT_TRUE(rastcodec::ReadFileBytes(file.c_str(), &bytes));
  return bytes;
}

// giflib's output: the bytes appended to the Bytes given to EGifOpen.
inline int AppendGif(GifFileType* gif, const GifByteType* bytes, int n) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + n);
  return n;
}

// By giflib, with the scene's own colours (at most 256) as its colour map.
inline Bytes Gif(const Scene& s) {
  std::vector<uint32_t> colours;   // sorted, blue in the low byte
  std::vector<uint8_t> row(size_t(s.w) * 3);
  auto key = [&](int x) {
    const uint8_t* p = &row[3 * size_t(x)];
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
  };
  // Runs of one colour are looked up once.
  uint32_t last = UINT32_MAX;
  size_t lastIndex = 0;
  auto index = [&](uint32_t k) {
    if (k != last) {
      last = k;
      lastIndex = size_t(std::lower_bound(colours.begin(), colours.end(), k) - colours.begin());
    }
    return lastIndex;
  };
  for (int y = 0; y < s.h; ++y) {
    s.RowBgr(y, row.data());
    for (int x = 0; x < s.w; ++x) {
      const uint32_t k = key(x);
      if (k == last) continue;
      const size_t at = index(k);
      if (at == colours.size() || colours[at] != k) colours.insert(colours.begin() + long(at), k);
    }
  }
  last = UINT32_MAX;   // indices of colours met before may have moved
  EXPECT_LE(colours.size(), 256u);
  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  for (size_t i = 0; i < colours.size() && i < 256; ++i) {
    map->Colors[i] = GifColorType{uint8_t(colours[i] >> 16), uint8_t(colours[i] >> 8), uint8_t(colours[i])};
  }
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendGif, &error);
  EXPECT_EQ(GIF_OK, EGifPutScreenDesc(gif, s.w, s.h, 8, 0, map));
  EXPECT_EQ(GIF_OK, EGifPutImageDesc(gif, 0, 0, s.w, s.h, false, nullptr));
  std::vector<GifByteType> indices(size_t(s.w));
  for (int y = 0; y < s.h; ++y) {
    s.RowBgr(y, row.data());
    for (int x = 0; x < s.w; ++x) indices[size_t(x)] = GifByteType(index(key(x)));
    EXPECT_EQ(GIF_OK, EGifPutLine(gif, indices.data(), s.w));
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// The scene as a DIB of 24 bits (colour) or of 8 with the grey ramp.
inline Bytes Dib(const Scene& s) {
  rastcodec::DibImage img;
  EXPECT_TRUE(img.Create(s.w, s.h, s.colour ? 24 : 8));
  if (!s.colour) img.SetGreyRamp();
  for (int y = 0; y < s.h && !img.data.empty(); ++y) s.Row(y, img.Row(y));
  return img.data;
}

// The first row at which a DIB's colours differ from the scene's, -1 when
// none does; grey scenes are compared as three equal channels.
inline int FirstRowOffScene(const Scene& s, const Bytes& dib) {
  const rastcodec::DibView v = fixtures::View(dib);
  if (v.width != s.w || v.height != s.h) return 0;
  std::vector<uint8_t> got(size_t(s.w) * 3), want(size_t(s.w) * 3);
  for (int y = 0; y < s.h; ++y) {
    rastcodec::RowBgr(v, y, got.data());
    s.RowBgr(y, want.data());
    if (got != want) return y;
  }
  return -1;
}

// The same for the 16-bit grey samples of a wide DIB.
inline int FirstWideRowOffScene(const Scene& s, const Bytes& dib) {
  const rastcodec::DibView v = fixtures::View(dib, rastcodec::DibLayout::WideSamples);
  if (v.width != s.w || v.height != s.h || v.bits != 16) return 0;
  std::vector<uint16_t> got(size_t(s.w)), want(size_t(s.w));
  for (int y = 0; y < s.h; ++y) {
    std::memcpy(got.data(), v.Row(y), 2 * size_t(s.w));
    for (int x = 0; x < s.w; ++x) want[size_t(x)] = s.Wide(x, y);
    if (got != want) return y;
  }
  return -1;
}

}  // namespace scenes
