// Tiny files whose headers claim pictures far beyond what their bytes can
// give, built here byte by byte (JPEG from libjpeg's own small files with
// the frame size raised). Each must be refused before it costs much.
#pragma once

#include <cstdio>   // jpeglib.h needs FILE
#include <jpeglib.h>
#include <jerror.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "rastcodec/codecs.h"

namespace crafted {

using rastcodec::Bytes;
using rastcodec::Put16;
using rastcodec::Put32;

// One strip of the given coded bytes.
inline Bytes TiffOneStrip(uint32_t w, uint32_t h, uint16_t bits, uint16_t samples, uint16_t photometric,
                          uint16_t compression, const Bytes& coded) {
  const uint32_t count = uint32_t(coded.size());
  const uint32_t tags[9][3] = {{256, 4, w},   {257, 4, h},         {258, 3, bits},    {259, 3, compression},
                               {262, 3, photometric}, {273, 4, 8 + 2 + 9 * 12 + 4}, {277, 3, samples},
                               {278, 4, h},   {279, 4, count}};
  const size_t header = 8 + 2 + 9 * 12 + 4;
  Bytes t(header + coded.size(), 0);
  t[0] = 'I'; t[1] = 'I'; Put16(&t[2], 42);
  Put32(&t[4], 8);
  Put16(&t[8], 9);
  for (int i = 0; i < 9; ++i) {
    uint8_t* e = &t[10 + 12 * i];
    Put16(e, tags[i][0]);
    Put16(e + 2, tags[i][1]);
    Put32(e + 4, 1);
    Put32(e + 8, 0);
    if (tags[i][1] == 3) Put16(e + 8, tags[i][2]); else Put32(e + 8, tags[i][2]);
  }
  Put32(&t[10 + 9 * 12], 0);
  std::copy(coded.begin(), coded.end(), t.begin() + long(header));
  return t;
}

// One strip of 64 bytes; compression 1 none, 4 fax group 4, 5 LZW, 8 deflate.
inline Bytes Tiff(uint32_t w, uint32_t h, uint16_t bits, uint16_t samples, uint16_t photometric,
                  uint16_t compression) {
  return TiffOneStrip(w, h, bits, samples, photometric, compression, Bytes(64, 0x5A));
}

// An 8-bit grey picture of w x h in strips of `rows` rows, or in square
// tiles of side `tile` (when not 0), every one of which points at the same
// coded bytes.
inline Bytes TiffShared(uint32_t w, uint32_t h, uint16_t compression, uint32_t rows, uint32_t tile,
                        const Bytes& coded) {
  const uint32_t pieces = tile != 0 ? ((w + tile - 1) / tile) * ((h + tile - 1) / tile) : (h + rows - 1) / rows;
  std::vector<std::vector<uint32_t>> tags = {{256, 4, w}, {257, 4, h}, {258, 3, 8}, {259, 3, compression}, {262, 3, 1}};
  const uint32_t offsets = tile != 0 ? 324 : 273, counts = tile != 0 ? 325 : 279;
  if (tile != 0) {
    tags.push_back({277, 3, 1});
    tags.push_back({322, 4, tile});
    tags.push_back({323, 4, tile});
    tags.push_back({offsets, 4});
    tags.push_back({counts, 4});
  } else {
    tags.push_back({offsets, 4});
    tags.push_back({277, 3, 1});
    tags.push_back({278, 4, rows});
    tags.push_back({counts, 4});
  }
  const uint32_t ifdEnd = uint32_t(8 + 2 + 12 * tags.size() + 4);
  const uint32_t arrays = pieces > 1 ? 2 * 4 * pieces : 0;
  const uint32_t data = ifdEnd + arrays;
  Bytes t(data, 0);
  t[0] = 'I'; t[1] = 'I'; Put16(&t[2], 42);
  Put32(&t[4], 8);
  Put16(&t[8], uint32_t(tags.size()));
  for (size_t i = 0; i < tags.size(); ++i) {
    uint8_t* e = &t[10 + 12 * i];
    const uint32_t tag = tags[i][0];
    Put16(e, tag);
    Put16(e + 2, tags[i][1]);
    const bool array = tag == offsets || tag == counts;
    Put32(e + 4, array ? pieces : 1);
    const uint32_t value = !array ? tags[i][2] : tag == offsets ? data : uint32_t(coded.size());
    if (array && pieces > 1) {
      const uint32_t at = ifdEnd + (tag == offsets ? 0 : 4 * pieces);
      Put32(e + 8, at);
      for (uint32_t p = 0; p < pieces; ++p) Put32(&t[at + 4 * p], value);
    } else if (tags[i][1] == 3) {
      Put16(e + 8, value);
    } else {
      Put32(e + 8, value);
    }
  }
  t.insert(t.end(), coded.begin(), coded.end());
  return t;
}

// n zero bytes as zlib's deflate packs them at its best, a piece at a time:
// the zeros are never held (under Wine a test's memory mark cannot be
// lowered again).
inline Bytes Deflated(size_t n) {
  z_stream z{};
  deflateInit(&z, 9);
  const Bytes zeros(size_t(1) << 16, 0);
  Bytes out, piece(size_t(1) << 16);
  int result = Z_OK;
  while (result != Z_STREAM_END) {
    const size_t take = std::min(n, zeros.size());
    z.next_in = const_cast<Bytef*>(zeros.data());
    z.avail_in = uInt(take);
    n -= take;
    do {
      z.next_out = piece.data();
      z.avail_out = uInt(piece.size());
      result = deflate(&z, n == 0 ? Z_FINISH : Z_NO_FLUSH);
      out.insert(out.end(), piece.data(), piece.data() + (piece.size() - z.avail_out));
    } while (z.avail_out == 0 || (n == 0 && result != Z_STREAM_END));
  }
  deflateEnd(&z);
  return out;
}

// n zero bytes in PackBits: runs of 128 in two bytes.
inline Bytes PackedBits(size_t n) {
  Bytes out;
  for (size_t i = 0; i < n; i += 128) out.insert(out.end(), {0x81, 0x00});
  return out;
}

// How libjpeg is to code a picture.
struct JpegCoding {
  bool arithmetic = false;   // else Huffman
  bool progressive = false;  // libjpeg's own progression, else sequential
  int restart = 0;           // MCUs between restart markers, 0: none
  bool grey = false;
  int quality = 90;
  int scansLeftOut = 0;      // the last scans of the progression, not written
  std::vector<jpeg_scan_info> scans;   // a progression of its own instead
};

// A JPEG by libjpeg of w x h whose rows `fill` gives, top row first: blue,
// green and red for each pixel, or its grey sample where `channels` is 1.
// A row at a time, so that a picture of a camera's size is never held.
using JpegRowFill = std::function<void(int y, uint8_t* row)>;
inline Bytes JpegOfRows(int w, int h, int channels, const JpegCoding& coding, const JpegRowFill& fill) {
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = channels;
  c.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_set_defaults(&c);
  if (coding.grey) jpeg_set_colorspace(&c, JCS_GRAYSCALE);
  jpeg_set_quality(&c, coding.quality, TRUE);
  c.arith_code = coding.arithmetic ? TRUE : FALSE;
  c.restart_interval = static_cast<unsigned>(coding.restart);
  if (!coding.scans.empty()) {
    c.scan_info = coding.scans.data();
    c.num_scans = int(coding.scans.size());
  } else if (coding.progressive) {
    jpeg_simple_progression(&c);
    c.num_scans -= coding.scansLeftOut;
  }
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(size_t(w) * size_t(channels));
  for (int y = 0; y < h; ++y) {
    fill(y, row.data());
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes file(buffer, buffer + size);
  std::free(buffer);
  return file;
}

// A JPEG of a picture by libjpeg.
inline Bytes Jpeg(int w, int h, const JpegCoding& coding, const std::function<rastcodec::Bgr(int, int)>& colour) {
  return JpegOfRows(w, h, 3, coding, [&](int y, uint8_t* row) {
    for (int x = 0; x < w; ++x) {
      const rastcodec::Bgr p = colour(x, y);
      row[3 * x] = p.b; row[3 * x + 1] = p.g; row[3 * x + 2] = p.r;
    }
  });
}

// Whether libjpeg, decoding the file as it comes, reports a bad
// arithmetic code (and goes on, leaving the rest of the scan empty).
inline bool LibjpegFindsABadCode(const Bytes& file) {
  struct Trap {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    bool badCode = false;
  } trap;
  jpeg_decompress_struct c;
  c.err = jpeg_std_error(&trap.mgr);
  trap.mgr.error_exit = [](j_common_ptr p) { std::longjmp(reinterpret_cast<Trap*>(p->err)->jump, 1); };
  trap.mgr.emit_message = [](j_common_ptr p, int level) {
    if (level < 0 && p->err->msg_code == JWRN_ARITH_BAD_CODE) reinterpret_cast<Trap*>(p->err)->badCode = true;
  };
  jpeg_create_decompress(&c);
  if (setjmp(trap.jump) == 0) {
    jpeg_mem_src(&c, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&c, TRUE);
    jpeg_start_decompress(&c);
    // From libjpeg's pool: nothing made after setjmp needs freeing here.
    JSAMPARRAY row = (*c.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&c), JPOOL_IMAGE,
                                            c.output_width * JDIMENSION(c.output_components), 1);
    while (c.output_scanline < c.output_height) jpeg_read_scanlines(&c, row, 1);
    jpeg_finish_decompress(&c);
  }
  jpeg_destroy_decompress(&c);
  return trap.badCode;
}

// libjpeg's own decoding of a file as it comes (its memory source, no
// checks of ours), as djpeg reads it: each row to `row`, top row first, as
// `width` x 3 bytes blue, green, red (grey as three equal channels). The
// picture's width and height.
using LibjpegRow = std::function<void(int y, const uint8_t* bgr, int width)>;
inline std::pair<int, int> LibjpegRows(const Bytes& file, const LibjpegRow& row) {
  jpeg_decompress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&c, TRUE);
  c.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&c);
  const std::pair<int, int> sides(int(c.output_width), int(c.output_height));
  std::vector<uint8_t> bgr(size_t(c.output_width) * 3);
  while (c.output_scanline < c.output_height) {
    const int y = int(c.output_scanline);
    JSAMPROW r = bgr.data();
    jpeg_read_scanlines(&c, &r, 1);
    row(y, bgr.data(), sides.first);
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
  return sides;
}

// The same as colours, top row first.
inline std::vector<rastcodec::Bgr> LibjpegColours(const Bytes& file) {
  std::vector<rastcodec::Bgr> out;
  LibjpegRows(file, [&out](int, const uint8_t* bgr, int width) {
    for (int x = 0; x < width; ++x) out.push_back(rastcodec::Bgr{bgr[3 * x], bgr[3 * x + 1], bgr[3 * x + 2]});
  });
  return out;
}

// The file with its frame header claiming w x h.
inline Bytes WithFrameSize(Bytes jpeg, uint16_t w, uint16_t h) {
  for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xC0 && jpeg[i + 1] <= 0xCF && jpeg[i + 1] != 0xC4 && jpeg[i + 1] != 0xC8 &&
        jpeg[i + 1] != 0xCC) {
      jpeg[i + 5] = uint8_t(h >> 8); jpeg[i + 6] = uint8_t(h);
      jpeg[i + 7] = uint8_t(w >> 8); jpeg[i + 8] = uint8_t(w);
      break;
    }
  }
  return jpeg;
}

// The file up to its first scan's header, then the end: a scan without
// coded data.
inline Bytes WithoutScanData(Bytes jpeg) {
  for (size_t i = 2; i + 3 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {
      jpeg.resize(i + 2 + (size_t(jpeg[i + 2]) << 8 | jpeg[i + 3]));
      jpeg.insert(jpeg.end(), {0xFF, 0xD9});
      break;
    }
  }
  return jpeg;
}

// A grey progressive picture of 1208 x 3472 (151 x 434 = 2 x 32767 blocks):
// its DC scan, then `scans` AC scans of two end-of-band runs each; of them
// the last `refinements` refine the bit the one before them left out.
inline Bytes JpegManyScans(int scans, int refinements = 0) {
  Bytes f = {0xFF, 0xD8, 0xFF, 0xDB, 0, 67, 0};
  f.insert(f.end(), 64, 1);
  const uint8_t frame[] = {0xFF, 0xC2, 0, 11, 8, 3472 >> 8, 3472 & 0xFF, 1208 >> 8, 1208 & 0xFF, 1, 1, 0x11, 0};
  f.insert(f.end(), std::begin(frame), std::end(frame));
  // DC table: difference 0 as "0"; AC table: end-of-band run 2^14 + 14 bits as "0".
  Bytes tables = {0xFF, 0xC4, 0, 2 + 2 * 18, 0x00, 1};
  tables.insert(tables.end(), 15, 0);
  tables.push_back(0x00);
  tables.push_back(0x10);
  tables.push_back(1);
  tables.insert(tables.end(), 15, 0);
  tables.push_back(0xE0);
  f.insert(f.end(), tables.begin(), tables.end());
  const uint8_t dcScan[] = {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 0, 0};
  f.insert(f.end(), std::begin(dcScan), std::end(dcScan));
  f.insert(f.end(), 65534 / 8, 0x00);   // a "0" bit for each block
  f.push_back(0x03);                    // the last six, padded with ones
  const uint8_t acScan[] = {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 1, 63, 0};
  // "0" + 14 ones, twice, padded with ones (0xFF stuffed with 0x00).
  const uint8_t runs[] = {0x7F, 0xFE, 0xFF, 0x00, 0xFF, 0x00};
  for (int i = 0; i < scans; ++i) {
    f.insert(f.end(), std::begin(acScan), std::end(acScan));
    // Successive approximation: the last first scan leaves a bit out, each
    // refinement sends it (again).
    const int refinement = i - (scans - refinements);
    if (refinement >= -1 && refinements > 0) f[f.size() - 1] = refinement < 0 ? 0x01 : 0x10;
    f.insert(f.end(), std::begin(runs), std::end(runs));
  }
  f.push_back(0xFF);
  f.push_back(0xD9);
  return f;
}

// An image of 65535 x 16384 on its screen, whose data give one pixel, the
// file made up to 66 KB by a comment.
inline Bytes GifWideImage() {
  Bytes g = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0x00, 0x40, 0x80, 1, 0, 0, 0, 0, 255, 255, 255};
  const size_t comment = 66 * 1024;
  g.insert(g.end(), {'!', 0xFE});
  for (size_t n = 0; n < comment; n += 255) {
    g.push_back(255);
    g.insert(g.end(), 255, 'x');
  }
  g.push_back(0);
  const uint8_t image[] = {',', 0, 0, 0, 0, 0xFF, 0xFF, 0x00, 0x40, 0, 2, 2, 0x4C, 0x01, 0, ';'};
  g.insert(g.end(), std::begin(image), std::end(image));
  return g;
}

// A one-bit run-length PCX whose runs of 63 in two bytes give half the rows
// its header claims: 65520 wide, 3076 rows of 8190 bytes from 400 KB.
inline Bytes PcxTwiceItsRuns() {
  Bytes p(128, 0);
  p[0] = 0x0A; p[1] = 5; p[2] = 1; p[3] = 1;
  Put16(&p[8], 65519);
  Put16(&p[10], 3075);
  p[65] = 1;
  Put16(&p[66], 8190);
  for (int i = 0; i < 200000; ++i) p.insert(p.end(), {0xFF, 0x00});
  return p;
}

// A 1-bit picture of w x h (samples of it a pixel, zeros, deflated): a
// layout no reader of ours converts, however honest its strip.
inline Bytes TiffOneBit(uint32_t w, uint32_t h, uint16_t samples, uint16_t photometric) {
  return TiffOneStrip(w, h, 1, samples, photometric, 8, Deflated(size_t(w) * samples / 8 * h));
}

// A grey progressive picture of 4096 x 4096, flat, whose last refinement
// scan comes again and again until there are `scans` scans.
inline Bytes JpegRefinementFlood(int scans) {
  JpegCoding coding;
  coding.grey = true;
  coding.scans.push_back({1, {0}, 0, 0, 0, 0});
  coding.scans.push_back({1, {0}, 1, 63, 0, 2});
  coding.scans.push_back({1, {0}, 1, 63, 2, 1});
  coding.scans.push_back({1, {0}, 1, 63, 1, 0});
  Bytes f = Jpeg(4096, 4096, coding, [](int, int) { return rastcodec::Bgr{40, 40, 40}; });
  size_t last = 0;
  for (size_t i = 0; i + 1 < f.size(); ++i) {
    if (f[i] == 0xFF && f[i + 1] == 0xDA) last = i;
  }
  const Bytes scan(f.begin() + long(last), f.end() - 2);
  f.resize(f.size() - 2);
  for (int i = 4; i < scans; ++i) f.insert(f.end(), scan.begin(), scan.end());
  f.insert(f.end(), {0xFF, 0xD9});
  return f;
}

// The file with a byte that is no marker after its first segment, which
// libjpeg passes over with a warning and reads on.
inline Bytes WithStrayByte(Bytes jpeg) {
  const size_t end = 4 + (size_t(jpeg[4]) << 8 | jpeg[5]);
  jpeg.insert(jpeg.begin() + long(end), 0x00);
  return jpeg;
}

// A GIF of one image of w x h filling its screen, whose data (a comment
// makes the file big enough for its LZW codes to give the image) is none.
inline Bytes GifWholeScreen(uint16_t w, uint16_t h, size_t comment) {
  Bytes g = {'G', 'I', 'F', '8', '9', 'a', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8),
             0x80, 0, 0, 0, 0, 0, 255, 255, 255};
  g.insert(g.end(), {'!', 0xFE});
  for (size_t n = 0; n < comment; n += 255) {
    g.push_back(255);
    g.insert(g.end(), 255, 'x');
  }
  g.push_back(0);
  const uint8_t image[] = {',', 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0,
                           2, 2, 0xFF, 0xFF, 0, ';'};
  g.insert(g.end(), std::begin(image), std::end(image));
  return g;
}

// A broken 1 x 1 image on a screen of w x h: 35 bytes.
inline Bytes GifDotOnScreen(uint16_t w, uint16_t h) {
  return {'G', 'I', 'F', '8', '9', 'a', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0x80, 0, 0,
          0, 0, 0, 255, 255, 255, ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0xFF, 0xFF, 0, ';'};
}

using Decoder = bool (*)(const uint8_t*, size_t, Bytes*);
using rastcodec::Refusal;

struct Claim {
  std::string name;
  Decoder decode;
  const char* extension;
  Bytes file;
  Refusal why = Refusal::Broken;   // the cause the decoder names
};

inline std::vector<Claim> Claims() {
  auto black = [](int, int) { return rastcodec::Bgr{0, 0, 0}; };
  JpegCoding arithmeticCoding, arithmeticProgressiveCoding, progressiveCoding;
  arithmeticCoding.arithmetic = arithmeticProgressiveCoding.arithmetic = true;
  arithmeticProgressiveCoding.progressive = progressiveCoding.progressive = true;
  const Bytes arithmetic = Jpeg(16, 16, arithmeticCoding, black);
  const Bytes arithmeticProgressive = Jpeg(16, 16, arithmeticProgressiveCoding, black);
  const Bytes progressive = Jpeg(16, 16, progressiveCoding, black);
  return {
      {"TIFF 32000 x 32000 grey", rastcodec::DecodeTiff, "tif", Tiff(32000, 32000, 8, 1, 1, 1)},
      {"TIFF 16000 x 16000 RGB", rastcodec::DecodeTiff, "tif", Tiff(16000, 16000, 8, 3, 2, 1)},
      {"TIFF 20000 x 20000 LZW", rastcodec::DecodeTiff, "tif", Tiff(20000, 20000, 8, 1, 1, 5)},
      {"TIFF 20000 x 20000 deflate", rastcodec::DecodeTiff, "tif", Tiff(20000, 20000, 8, 1, 1, 8)},
      {"TIFF 32000 x 32000 fax", rastcodec::DecodeTiff, "tif", Tiff(32000, 32000, 1, 1, 0, 4)},
      {"TIFF 16000 x 16000 CMYK", rastcodec::DecodeTiff, "tif", Tiff(16000, 16000, 8, 4, 5, 1)},
      // 64 strips of 256 rows, 4096 tiles of 256 x 256, 16 of 4096 x 4096:
      // each of them the same bytes, which give one strip or tile of zeros.
      {"TIFF 16384 x 16384 deflate, strips sharing their bytes", rastcodec::DecodeTiff, "tif",
       TiffShared(16384, 16384, 8, 256, 0, Deflated(256 * 16384))},
      {"TIFF 16384 x 16384 PackBits, strips sharing their bytes", rastcodec::DecodeTiff, "tif",
       TiffShared(16384, 16384, 32773, 256, 0, PackedBits(256 * 16384))},
      {"TIFF 16384 x 16384 deflate, small tiles sharing their bytes", rastcodec::DecodeTiff, "tif",
       TiffShared(16384, 16384, 8, 0, 256, Deflated(256 * 256))},
      {"TIFF 16384 x 16384 deflate, large tiles sharing their bytes", rastcodec::DecodeTiff, "tif",
       TiffShared(16384, 16384, 8, 0, 4096, Deflated(4096 * 4096))},
      {"JPEG arithmetic 18000 x 18000", rastcodec::DecodeJpeg, "jpg", WithFrameSize(arithmetic, 18000, 18000),
       Refusal::TooLarge},
      {"JPEG arithmetic 18000 x 18000 behind a stray byte", rastcodec::DecodeJpeg, "jpg",
       WithStrayByte(WithFrameSize(arithmetic, 18000, 18000)), Refusal::TooLarge},
      {"JPEG arithmetic progressive 12000 x 12000", rastcodec::DecodeJpeg, "jpg",
       WithFrameSize(arithmeticProgressive, 12000, 12000)},
      {"JPEG arithmetic progressive 18000 x 18000", rastcodec::DecodeJpeg, "jpg",
       WithFrameSize(arithmeticProgressive, 18000, 18000)},
      {"JPEG arithmetic without coded data, 18000 x 18000", rastcodec::DecodeJpeg, "jpg",
       WithoutScanData(WithFrameSize(arithmetic, 18000, 18000)), Refusal::TooLarge},
      // Within the pixels any file may give, but not a bit for each block.
      {"JPEG progressive 12000 x 12000", rastcodec::DecodeJpeg, "jpg", WithFrameSize(progressive, 12000, 12000)},
      {"JPEG progressive 13000 x 13000", rastcodec::DecodeJpeg, "jpg", WithFrameSize(progressive, 13000, 13000),
       Refusal::TooLarge},
      {"JPEG 2000 scans", rastcodec::DecodeJpeg, "jpg", JpegManyScans(2000), Refusal::TooManyScans},
      {"JPEG 101 scans", rastcodec::DecodeJpeg, "jpg", JpegManyScans(100), Refusal::TooManyScans},
      {"JPEG 100 refinement scans", rastcodec::DecodeJpeg, "jpg", JpegRefinementFlood(100), Refusal::TooManyScans},
      {"JPEG 100 refinement scans behind a stray byte", rastcodec::DecodeJpeg, "jpg",
       WithStrayByte(JpegRefinementFlood(100)), Refusal::TooManyScans},
      {"JPEG 101 scans behind a stray byte", rastcodec::DecodeJpeg, "jpg", WithStrayByte(JpegManyScans(100)),
       Refusal::TooManyScans},
      {"GIF image 65535 x 16384", rastcodec::DecodeGif, "gif", GifWideImage()},
      // 400 MB as palette indices, 1.2 GB in colour as the program shows it.
      {"GIF image 20000 x 20000", rastcodec::DecodeGif, "gif", GifWholeScreen(20000, 20000, 160 * 1024),
       Refusal::TooLarge},
      {"GIF broken 1 x 1 image on a 65535 x 16384 screen", rastcodec::DecodeGif, "gif", GifDotOnScreen(65535, 16384)},
      {"TIFF 8192 x 8192 CMYK 1 bit", rastcodec::DecodeTiff, "tif", TiffOneBit(8192, 8192, 4, 5),
       Refusal::Unsupported},
      {"TIFF 8192 x 8192 YCbCr 1 bit", rastcodec::DecodeTiff, "tif", TiffOneBit(8192, 8192, 3, 6),
       Refusal::Unsupported},
      // Layouts libtiff's own check refuses (32-bit integer samples; inks
      // without a fourth), before anything of the picture's size is taken.
      {"TIFF 4096 x 4096 grey of 32 bits", rastcodec::DecodeTiff, "tif",
       TiffOneStrip(4096, 4096, 32, 1, 1, 8, Deflated(size_t(4096) * 4096 * 4)), Refusal::Unsupported},
      {"TIFF 4096 x 4096 inks of 3 samples", rastcodec::DecodeTiff, "tif",
       TiffOneStrip(4096, 4096, 8, 3, 5, 8, Deflated(size_t(4096) * 4096 * 3)), Refusal::Unsupported},
      {"PCX twice its runs", rastcodec::DecodePcx, "pcx", PcxTwiceItsRuns()},
  };
}

}  // namespace crafted
