// JPEG through libjpeg-turbo, from and to memory. libjpeg reports errors by
// calling back; we leave its calls by longjmp, so the functions that call
// setjmp hold no C++ object that is made after it.

#include "codecs.h"

#include <cstdio>   // jpeglib.h needs FILE
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace rastcodec {

namespace {

struct ErrorTrap {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

[[noreturn]] void ErrorExit(j_common_ptr c) { std::longjmp(reinterpret_cast<ErrorTrap*>(c->err)->jump, 1); }

// Silent; a file cut short counts as broken, not as a grey lower part (a
// restart marker missing where one is due means the same), and so does
// arithmetic-coded data that makes no sense, after which libjpeg leaves the
// rest of the scan empty.
void EmitMessage(j_common_ptr c, int level) {
  const int code = c->err->msg_code;
  if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC ||
                    code == JWRN_ARITH_BAD_CODE)) {
    ErrorExit(c);
  }
}

void OutputMessage(j_common_ptr) {}

void InstallTrap(ErrorTrap* trap) {
  jpeg_std_error(&trap->mgr);
  trap->mgr.error_exit = ErrorExit;
  trap->mgr.emit_message = EmitMessage;
  trap->mgr.output_message = OutputMessage;
}

// What the scans of a file cost beyond its coded data, in steps for each
// block a scan covers: the block itself takes 32 (libjpeg-turbo spends on a
// block of a scan what it spends on 32 coefficients of a refinement), and a
// refinement scan one more for each coefficient of its band, which it
// revisits in every block whether the file sends a bit for it or not. A
// file's scans may take up to 2048 steps for each block of the picture:
// bit-plane refinement to the last bit of three bands of every component,
// the bands and DC sent from their tenth bit on (the deepest libjpeg's
// tools write), takes 2,048; of the two bands of libjpeg's own script
// 1,696, that script itself about 300, a single scan 32. A flood of scans
// costs more; it is refused by its scan headers before anything is
// decoded, and again as libjpeg reads them.
constexpr uint64_t kBlockSteps = 32;
constexpr uint64_t kMostStepsPerBlock = 2048;

// What the scans may take together for a picture of that many blocks.
uint64_t MostSteps(uint64_t pictureBlocks) { return pictureBlocks * kMostStepsPerBlock; }

// A sum that stops short of wrapping: beyond any picture's steps anyway.
uint64_t AddSteps(uint64_t sum, uint64_t steps) { return std::min(sum + steps, uint64_t{1} << 62); }

uint64_t ScanSteps(uint64_t blocks, int Ss, int Se, int Ah) {
  const int band = Ah == 0 ? 0 : std::max(0, std::min(Se, DCTSIZE2 - 1) - Ss + 1);
  return blocks * (kBlockSteps + uint64_t(band));
}

// A frame's size in pixels and its largest sampling factors.
struct Sampling {
  uint64_t width = 0, height = 0;
  int hMax = 1, vMax = 1;
};

// Blocks of a component sampled h x v in the frame, up to the frame's whole
// MCUs, as an interleaved scan covers them.
uint64_t ComponentBlocks(const Sampling& frame, int h, int v) {
  const uint64_t across = (frame.width + 8 * uint64_t(frame.hMax) - 1) / (8 * uint64_t(frame.hMax));
  const uint64_t down = (frame.height + 8 * uint64_t(frame.vMax) - 1) / (8 * uint64_t(frame.vMax));
  return across * uint64_t(h) * down * uint64_t(v);
}

// An arithmetic decoder that runs into a marker goes on with zero bits, as
// the coding allows: writers leave out the zero bytes at the end of a scan
// or a restart interval, however many a flat rest of the picture takes. A
// file cut short goes on the same way. So the source hands out zeros before
// every marker that ends arithmetic-coded data, but no faster than a flat
// picture takes them: a starting allowance for the decoder's look-ahead and
// its odds settling, and on top of it one more for every
// kFlatBlocksPerZeroByte blocks decoded since the first zero went out. A
// decoder that wants more decodes what the file no longer holds; it meets
// the marker and the file counts as cut.
constexpr size_t kArithmeticSlack = 64;   // the starting allowance
// A flat block is a decision or two at the coding's best odds, 2^15 of which
// take a bit: 2^17 blocks a byte. Half that leaves room for odds not quite
// at their best.
constexpr uint64_t kFlatBlocksPerZeroByte = uint64_t{1} << 16;
const uint8_t kZeros[kArithmeticSlack] = {};

struct Chunk {
  const uint8_t* data;   // null: the zeros before a marker
  size_t size;
};

// The file as libjpeg reads it, and for each scan whether its end is guarded.
struct SourcePlan {
  std::vector<Chunk> chunks;
  std::vector<bool> guarded;   // by scan, in file order; refinement scans are not
  bool arithmetic = false;
  size_t frameHeight = 0;      // offset of the frame header's height, 0: none
  uint64_t pictureBlocks = 0;  // of every component of the frame
  uint64_t scanSteps = 0;      // of every scan, as ScanSteps counts them
};

// The frame header's components as the plan needs them: id and sampling.
struct FrameComponent {
  int id, h, v;
};

// Reads the frame header of length bytes at f (behind its length field).
void PlanFrame(const uint8_t* f, size_t length, Sampling* frame, std::vector<FrameComponent>* components) {
  if (length < 6) return;
  frame->height = uint64_t(f[1]) << 8 | f[2];
  frame->width = uint64_t(f[3]) << 8 | f[4];
  for (size_t i = 0, n = f[5]; i < n && 6 + 3 * i + 2 < length; ++i) {
    const uint8_t* c = f + 6 + 3 * i;
    const FrameComponent k{c[0], std::max(1, c[1] >> 4), std::max(1, c[1] & 15)};
    frame->hMax = std::max(frame->hMax, k.h);
    frame->vMax = std::max(frame->vMax, k.v);
    components->push_back(k);
  }
}

// Steps of the scan whose header of length bytes lies at f (behind its length field).
uint64_t PlanScanSteps(const uint8_t* f, size_t length, const Sampling& frame,
                       const std::vector<FrameComponent>& components) {
  const size_t n = length >= 1 ? f[0] : 0;
  if (length < 1 + 2 * n + 3) return 0;
  uint64_t blocks = 0;
  for (size_t i = 0; i < n; ++i) {
    for (const FrameComponent& k : components) {
      if (k.id == f[1 + 2 * i]) {
        blocks += ComponentBlocks(frame, k.h, k.v);
        break;
      }
    }
  }
  const uint8_t* band = f + 1 + 2 * n;
  return ScanSteps(blocks, band[0], band[1], band[2] >> 4);
}

// Where libjpeg finds the next marker between segments: it passes over
// bytes other than 0xFF (with a warning, and reads on), over fill bytes
// 0xFF and over 0xFF 0x00. The offset of the marker's code; size for none.
size_t NextMarker(const uint8_t* f, size_t size, size_t pos) {
  for (;;) {
    while (pos < size && f[pos] != 0xFF) ++pos;
    while (pos < size && f[pos] == 0xFF) ++pos;
    if (pos >= size || f[pos] != 0) return pos;
    ++pos;
  }
}

// The file in pieces: as it is, but for arithmetic-coded files with the
// zeros before each marker that closes a scan's data or a restart interval
// (but those of refinement scans). The segments are walked as libjpeg reads
// them, stray bytes between them included, so that every scan it will read
// is counted here.
SourcePlan PlanSource(const uint8_t* f, size_t size) {
  SourcePlan plan;
  Sampling sampling;
  std::vector<FrameComponent> components;
  std::vector<size_t> ends;   // where a marker closes coded data
  size_t pos = 2;             // behind SOI
  for (;;) {
    const size_t code = NextMarker(f, size, pos);
    if (code >= size) break;
    const uint8_t m = f[code];
    pos = code + 1;
    if ((m >= 0xD0 && m <= 0xD8) || m == 0x01) continue;   // a marker without length
    if (m == 0xD9 || pos + 2 > size) break;                  // EOI, or no length left
    if (m == 0xC9 || m == 0xCA || m == 0xCB || m == 0xCD || m == 0xCE || m == 0xCF) plan.arithmetic = true;
    const bool frame = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
    // libjpeg steps over the length field at least.
    const size_t length = std::max<size_t>(size_t(f[pos]) << 8 | f[pos + 1], 2);
    const size_t inside = std::min(length - 2, size - (pos + 2));   // of the segment, behind its length
    if (frame && plan.frameHeight == 0 && pos + 5 <= size) {
      plan.frameHeight = pos + 3;
      PlanFrame(f + pos + 2, inside, &sampling, &components);
      for (const FrameComponent& k : components) plan.pictureBlocks += ComponentBlocks(sampling, k.h, k.v);
    }
    if (m == 0xDA) plan.scanSteps = AddSteps(plan.scanSteps, PlanScanSteps(f + pos + 2, inside, sampling, components));
    // A refinement scan of a progressive file is mostly zero bits, which its
    // writer leaves out; its cut shows as missing later scans instead.
    const size_t approximation = pos + 2 < size ? pos + 2 + 1 + 2 * size_t(f[pos + 2]) + 2 : size;
    const bool refinement = m == 0xDA && approximation < size && (f[approximation] >> 4) != 0;
    pos += length;
    if (m != 0xDA) continue;
    plan.guarded.push_back(!refinement);
    // Coded data up to the first marker other than a restart marker; 0xFF 0x00 is a data byte.
    while (pos < size) {
      if (f[pos] != 0xFF) {
        ++pos;
        continue;
      }
      size_t code = pos + 1;
      while (code < size && f[code] == 0xFF) ++code;
      if (code < size && f[code] == 0) {
        pos = code + 1;
        continue;
      }
      if (!refinement) ends.push_back(pos);
      if (code < size && f[code] >= 0xD0 && f[code] <= 0xD7) {
        pos = code + 1;
        continue;
      }
      break;
    }
  }
  size_t from = 0;
  for (size_t end : plan.arithmetic ? ends : std::vector<size_t>()) {
    plan.chunks.push_back({f + from, end - from});
    plan.chunks.push_back({nullptr, 0});
    from = end;
  }
  plan.chunks.push_back({f + from, size - from});
  return plan;
}

struct ChunkSource {
  jpeg_source_mgr pub;
  const SourcePlan* plan;
  size_t next;
  // The zeros before the next marker: how many went out, and the row of
  // the scan being read when the first did.
  bool inZeros;
  uint64_t zerosGiven;
  JDIMENSION zerosFromRow;
};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// Blocks in an iMCU row of the scan being read.
uint64_t BlocksPerRow(j_decompress_ptr c) {
  if (c->comps_in_scan == 1) {
    return uint64_t(c->cur_comp_info[0]->width_in_blocks) * uint64_t(c->cur_comp_info[0]->v_samp_factor);
  }
  return uint64_t(c->MCUs_per_row) * uint64_t(c->blocks_in_MCU);
}

boolean FillInput(j_decompress_ptr c) {
  auto* src = reinterpret_cast<ChunkSource*>(c->src);
  while (src->next < src->plan->chunks.size()) {
    const Chunk& chunk = src->plan->chunks[src->next];
    if (chunk.data != nullptr) {
      ++src->next;
      src->inZeros = false;
      src->pub.next_input_byte = chunk.data;
      src->pub.bytes_in_buffer = chunk.size;
      return TRUE;
    }
    if (!src->inZeros) {
      src->inZeros = true;
      src->zerosGiven = 0;
      src->zerosFromRow = c->input_iMCU_row;
    }
    const uint64_t rows = c->input_iMCU_row > src->zerosFromRow ? c->input_iMCU_row - src->zerosFromRow : 0;
    const uint64_t allowed = kArithmeticSlack + rows * BlocksPerRow(c) / kFlatBlocksPerZeroByte;
    if (src->zerosGiven < allowed) {
      const size_t n = size_t(std::min<uint64_t>(allowed - src->zerosGiven, sizeof kZeros));
      src->zerosGiven += n;
      src->pub.next_input_byte = kZeros;
      src->pub.bytes_in_buffer = n;
      return TRUE;
    }
    ++src->next;   // on to the marker
  }
  // As libjpeg's own memory source: an end marker after a warning.
  static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
  WARNMS(c, JWRN_JPEG_EOF);
  src->pub.next_input_byte = kEnd;
  src->pub.bytes_in_buffer = 2;
  return TRUE;
}

void SkipInput(j_decompress_ptr c, long n) {
  auto* src = reinterpret_cast<ChunkSource*>(c->src);
  while (n > 0) {
    if (src->pub.bytes_in_buffer == 0) FillInput(c);
    const size_t step = std::min(size_t(n), src->pub.bytes_in_buffer);
    src->pub.next_input_byte += step;
    src->pub.bytes_in_buffer -= step;
    n -= long(step);
  }
}

// The source at the file's first byte.
void InstallSource(j_decompress_ptr c, ChunkSource* src, const SourcePlan* plan) {
  src->pub.init_source = InitSource;
  src->pub.fill_input_buffer = FillInput;
  src->pub.skip_input_data = SkipInput;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = TermSource;
  src->pub.bytes_in_buffer = 0;
  src->pub.next_input_byte = nullptr;
  src->plan = plan;
  src->next = 0;
  src->inZeros = false;
  c->src = &src->pub;
}

// An arithmetic decoder that has met a marker while a guarded scan is still
// being read has used up the zeros it may have: the file was cut.
bool CutShort(j_decompress_ptr c) {
  const std::vector<bool>& guarded = reinterpret_cast<ChunkSource*>(c->src)->plan->guarded;
  const size_t scan = size_t(c->input_scan_number);
  return c->arith_code && c->unread_marker != 0 && scan >= 1 && scan <= guarded.size() && guarded[scan - 1];
}

// libjpeg's own count of the steps of the scans it reads, behind the plan's.
struct ScanWatch {
  jpeg_progress_mgr pub;
  int scan = 0;          // the scan last seen
  uint64_t steps = 0;    // of the scans seen
};

// The frame as libjpeg read it.
Sampling FrameSampling(j_decompress_ptr c) {
  Sampling frame;
  frame.width = c->image_width;
  frame.height = c->image_height;
  frame.hMax = c->max_h_samp_factor;
  frame.vMax = c->max_v_samp_factor;
  return frame;
}

// Between scans and rows of the input: scans beyond what the picture may
// cost, or a cut file, end it.
void WatchInput(j_common_ptr c) {
  auto* d = reinterpret_cast<j_decompress_ptr>(c);
  auto* watch = reinterpret_cast<ScanWatch*>(d->progress);
  if (d->input_scan_number != watch->scan) {
    watch->scan = d->input_scan_number;
    const Sampling frame = FrameSampling(d);
    uint64_t blocks = 0, pictureBlocks = 0;
    for (int i = 0; i < d->comps_in_scan; ++i) {
      blocks += ComponentBlocks(frame, d->cur_comp_info[i]->h_samp_factor, d->cur_comp_info[i]->v_samp_factor);
    }
    for (int i = 0; i < d->num_components; ++i) {
      pictureBlocks += ComponentBlocks(frame, d->comp_info[i].h_samp_factor, d->comp_info[i].v_samp_factor);
    }
    watch->steps = AddSteps(watch->steps, ScanSteps(blocks, d->Ss, d->Se, d->Ah));
    if (watch->steps > MostSteps(pictureBlocks)) {
      Refuse(Refusal::TooManyScans);
      ErrorExit(c);
    }
  }
  if (CutShort(d)) ErrorExit(c);
}

// A progressive file may leave out the last bits of coefficients (the
// standard allows it) and is read as far as its scans go, once the DC of
// every component has arrived. Not so an arithmetic-coded one: its decoder
// goes on over a cut with zero bits as over the zeros a writer leaves out,
// so in a small picture a cut shows only as scans missing at the end.
bool ScansSuffice(j_decompress_ptr c) {
  if (!c->progressive_mode) return true;
  for (int i = 0; i < c->num_components; ++i) {
    if (c->coef_bits[i][0] < 0) return false;
    for (int k = 0; c->arith_code && k < DCTSIZE2; ++k) {
      if (c->coef_bits[i][k] != 0) return false;
    }
  }
  return true;
}

// The coefficients of the whole picture, which libjpeg reads a file of
// several scans into and takes at once when the decoding starts.
uint64_t CoefficientBytes(j_decompress_ptr c) {
  if (!jpeg_has_multiple_scans(c)) return 0;
  uint64_t bytes = 0;
  for (int i = 0; i < c->num_components; ++i) {
    const jpeg_component_info& k = c->comp_info[i];
    const uint64_t columns = (k.width_in_blocks + k.h_samp_factor - 1) / k.h_samp_factor * k.h_samp_factor;
    const uint64_t rows = (k.height_in_blocks + k.v_samp_factor - 1) / k.v_samp_factor * k.v_samp_factor;
    bytes += columns * rows * sizeof(JBLOCK);
  }
  return bytes;
}

// What libjpeg takes besides the coefficients: its rows of samples, a few
// rows of MCUs of the widest picture.
constexpr uint64_t kLibjpegRowBytes = uint64_t{64} << 20;

// Every block of every component takes at least one bit in a Huffman-coded
// file (arithmetic coding may take far less for a flat one).
bool BlocksFitFile(j_decompress_ptr c, size_t size) {
  uint64_t blocks = 0;
  for (int i = 0; i < c->num_components; ++i) {
    blocks += uint64_t(c->comp_info[i].width_in_blocks) * c->comp_info[i].height_in_blocks;
  }
  return blocks <= uint64_t(size) * 8;
}

// Decodes the single scan of an arithmetic-coded file at an eighth of its
// size, keeping nothing: the decoding of the coded data is the same, and a
// cut shows before anything of the picture's size is allocated.
void ReadThrough(j_decompress_ptr c) {
  c->scale_num = 1;
  c->scale_denom = 8;
  jpeg_start_decompress(c);
  JSAMPARRAY row = (*c->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(c), JPOOL_IMAGE,
                                           c->output_width * JDIMENSION(c->output_components), 1);
  while (c->output_scanline < c->output_height) {
    if (jpeg_read_scanlines(c, row, 1) != 1 || CutShort(c)) ErrorExit(reinterpret_cast<j_common_ptr>(c));
  }
  jpeg_finish_decompress(c);
}

// Rows of the strip read first from a file of several arithmetic-coded scans.
constexpr uint8_t kStripRows = 64;

// Adobe writes CMYK inverted, everybody else plainly.
void CmykToBgr(const uint8_t* cmyk, int32_t width, bool inverted, uint8_t* bgr) {
  for (int32_t x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
    for (int c = 0; c < 3; ++c) {
      const unsigned ink = inverted ? cmyk[2 - c] : 255u - cmyk[2 - c];
      bgr[c] = static_cast<uint8_t>((ink * k + 127) / 255);
    }
  }
}

// The picture is allocated only once the file has shown it can fill it: a
// file by its size (a bit a block), a file of several scans by reading them
// all into libjpeg's coefficients, an arithmetic-coded single scan too small
// for that by a first reading (ReadThrough). Before any of it, the picture
// and the coefficients libjpeg then takes at once are counted against what
// the file's size allows (a picture within the free pixels against the byte
// limit alone). The plan lives in the caller, which holds no C++ object made
// after setjmp.
bool Decompress(size_t size, const SourcePlan* plan, DibImage* img) {
  jpeg_decompress_struct cinfo;
  ErrorTrap trap;
  ChunkSource source;
  ScanWatch watch;
  watch.pub.progress_monitor = WatchInput;
  cinfo.err = &trap.mgr;
  InstallTrap(&trap);
  if (setjmp(trap.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  InstallSource(&cinfo, &source, plan);
  cinfo.progress = &watch.pub;
  jpeg_read_header(&cinfo, TRUE);
  const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  // The program shows every JPEG in colour, three bytes a pixel: counted so
  // before anything is decoded, and so is what a file of several scans
  // holds besides while it is read, unless the picture is within the free
  // pixels.
  const bool free = WithinFreePixels(cinfo.image_width, cinfo.image_height);
  const uint64_t allowance = HeldAllowance(size), coefficients = CoefficientBytes(&cinfo);
  const uint64_t pictureBytes = uint64_t(cinfo.image_width) * 3 * cinfo.image_height;
  if (!PictureFitsFile(cinfo.image_width, cinfo.image_height, 24, true, size) ||
      (!free && coefficients > allowance - std::min(pictureBytes, allowance))) {
    jpeg_destroy_decompress(&cinfo);
    return Refuse(Refusal::TooLarge);
  }
  // What libjpeg may take for itself; beyond it, it gives up rather than
  // allocate (it has no backing store).
  const uint64_t libjpegBytes = free ? coefficients + kLibjpegRowBytes : allowance;
  cinfo.mem->max_memory_to_use = static_cast<long>(std::min<uint64_t>(libjpegBytes, LONG_MAX));
  const bool fitsFile = BlocksFitFile(&cinfo, size);
  if (!cinfo.arith_code && !fitsFile) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  // Only a file too small for its blocks at a bit each is read through
  // first; one that has the bytes is bounded as a Huffman-coded one is.
  if (cinfo.arith_code && !fitsFile && !jpeg_has_multiple_scans(&cinfo)) {
    ReadThrough(&cinfo);
    InstallSource(&cinfo, &source, plan);
    jpeg_read_header(&cinfo, TRUE);
  }
  cinfo.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_start_decompress(&cinfo);
  if (!ScansSuffice(&cinfo)) ErrorExit(reinterpret_cast<j_common_ptr>(&cinfo));
  if (!img->Create(int32_t(cinfo.output_width), int32_t(cinfo.output_height), grey ? 8 : 24)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  JSAMPARRAY cmykRow =
      cmyk ? (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, cinfo.output_width * 4, 1)
           : nullptr;
  while (cinfo.output_scanline < cinfo.output_height) {
    uint8_t* row = img->Row(int32_t(cinfo.output_scanline));
    JSAMPROW target = cmyk ? cmykRow[0] : row;
    if (jpeg_read_scanlines(&cinfo, &target, 1) != 1 || CutShort(&cinfo)) {
      ErrorExit(reinterpret_cast<j_common_ptr>(&cinfo));
    }
    if (cmyk) CmykToBgr(cmykRow[0], img->width, cinfo.saw_Adobe_marker, row);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  if (grey) img->SetGreyRamp();
  return true;
}

struct MemoryDestination {
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

bool Compress(const DibView& v, const JpegOptions& options, uint16_t dpiX, uint16_t dpiY, uint8_t* bgr,
              MemoryDestination* dest) {
  jpeg_compress_struct cinfo;
  ErrorTrap trap;
  cinfo.err = &trap.mgr;
  InstallTrap(&trap);
  if (setjmp(trap.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &dest->buffer, &dest->size);
  cinfo.image_width = JDIMENSION(v.width);
  cinfo.image_height = JDIMENSION(v.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  if (options.JpegGrayscale != 0) jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
  const int quality = options.JpegQuality < 1 ? 1 : options.JpegQuality > 100 ? 100 : options.JpegQuality;
  jpeg_set_quality(&cinfo, quality, TRUE);
  // At high quality fine colour detail (planetary bands) is worth more than
  // the bytes that halving the chroma resolution saves.
  if (quality >= 90) {
    for (int c = 0; c < cinfo.num_components; ++c) {
      cinfo.comp_info[c].h_samp_factor = 1;
      cinfo.comp_info[c].v_samp_factor = 1;
    }
  }
  cinfo.density_unit = 1;   // dots per inch
  cinfo.X_density = dpiX;
  cinfo.Y_density = dpiY;
  jpeg_start_compress(&cinfo, TRUE);
  for (int32_t y = 0; y < v.height; ++y) {
    RowBgr(v, y, bgr);
    JSAMPROW row = bgr;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

bool IsJpeg(const uint8_t* head, size_t size) {
  return head != nullptr && size >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

bool DecodeJpeg(const uint8_t* file, size_t size, Bytes* dib) {
  ClearRefusal();
  if (!IsJpeg(file, size) || size > ULONG_MAX) return false;
  const SourcePlan plan = PlanSource(file, size);
  if (plan.scanSteps > MostSteps(plan.pictureBlocks)) return Refuse(Refusal::TooManyScans);
  // Arithmetic-coded scans of a file of several scans go into libjpeg's
  // coefficients for the whole picture, which it takes at once. They are
  // read for a strip at the top first: a file whose data gives out at once
  // (a small file's frame made larger, say) is refused before that.
  if (plan.arithmetic && plan.guarded.size() > 1 && plan.frameHeight != 0) {
    Bytes strip(file, file + size);
    const uint16_t height = uint16_t(strip[plan.frameHeight] << 8 | strip[plan.frameHeight + 1]);
    if (height > kStripRows) {
      strip[plan.frameHeight] = 0;
      strip[plan.frameHeight + 1] = kStripRows;
      const SourcePlan stripPlan = PlanSource(strip.data(), strip.size());
      DibImage top;
      if (!Decompress(strip.size(), &stripPlan, &top)) return false;
    }
  }
  DibImage img;
  if (!Decompress(size, &plan, &img)) return false;
  *dib = std::move(img.data);
  return true;
}

bool EncodeJpeg(const uint8_t* dib, size_t size, const JpegOptions& options, Bytes* file) {
  DibView v;
  if (!ParseDib(dib, size, DibLayout::Standard, &v)) return false;
  MemoryDestination dest;
  bool ok;
  try {
    Bytes bgr(size_t(v.width) * 3);
    const uint16_t dpiX = uint16_t(std::min<uint32_t>(DibDpi(dib, false), 65535));
    const uint16_t dpiY = uint16_t(std::min<uint32_t>(DibDpi(dib, true), 65535));
    ok = Compress(v, options, dpiX, dpiY, bgr.data(), &dest);
    if (ok) file->assign(dest.buffer, dest.buffer + dest.size);
  } catch (const std::exception&) {
    ok = false;
  }
  std::free(dest.buffer);
  return ok;
}

}  // namespace rastcodec
