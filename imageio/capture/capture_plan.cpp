/*
 * Does the disk-space arithmetic of a capture run and the names of its series. Byte sizes are
 * rounded up to 4096-byte units. AviDiskUse or BmpDiskUse describes a recording as a
 * CaptureDiskUse, which CaptureFramesOffered and CaptureSequencesOffered turn into counts, clamped
 * from 1 to kMaxCaptureFrames. Series names use numbers of at least three digits: FormatSeriesName
 * writes them and SeriesNumberOf reads back only that spelling. No state is shared; only
 * constants.
 */
#include "capture_plan.h"

#include <cstdio>
#include <cstring>

namespace {

// A look at the disk every 40 ms can come late on a busy machine: the frames
// of about a second at full speed stay free beside the index.
constexpr uint64_t kFramesInFlight = 64;
constexpr uint64_t kReserveMargin = 1u << 20;
// The old index takes 16 bytes a frame; the large-file index about as much.
constexpr uint64_t kIndexBytesPerFrame = 32;
// Each frame of an AVI is a chunk behind an 8-byte header.
constexpr uint64_t kChunkHeaderBytes = 8;

// Rounds up, so 4097 bytes take 2 units and 0 bytes take 0.
uint64_t Units(uint64_t bytes) { return (bytes + kDiskUnitBytes - 1) / kDiskUnitBytes; }

// Units left for the frames beside the room of the recording.
uint64_t UnitsForFrames(uint64_t freeUnits, const CaptureDiskUse& use) {
  const uint64_t beside = Units(use.beside);
  // Clamped at 0 so the unsigned subtraction cannot wrap when the disk holds less than the fixed
  // room.
  return freeUnits > beside ? freeUnits - beside : 0;
}

}  // namespace

uint64_t CaptureFrameBytes(int32_t width, int32_t height) {
  // A negative height means top-down rows and still counts by its magnitude; only a nonpositive
  // width or zero height gives the unknown size.
  if (width <= 0 || height == 0) return 0;
  const uint64_t rows = height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height);
  return uint64_t(width) * rows * 3;
}

int32_t CaptureFrameLimit(uint64_t freeUnits, uint64_t frameBytes) {
  if (frameBytes == 0) return kMaxCaptureFrames;
  // For a 640 x 480 frame of 921600 bytes, which is exactly 225 units, 10000 free units give 44
  // frames.
  const uint64_t frames = freeUnits / Units(frameBytes);
  if (frames < 1) return 1;
  return frames > uint64_t(kMaxCaptureFrames) ? kMaxCaptureFrames : int32_t(frames);
}

uint64_t AviReserveBytes(int64_t framesSoFar, uint64_t frameBytes) {
  const uint64_t frames = framesSoFar > 0 ? uint64_t(framesSoFar) : 0;
  // For 100 frames of 921600 bytes: 1048576 + 3200 + 58982400 = 60034176 bytes.
  return kReserveMargin + frames * kIndexBytesPerFrame + kFramesInFlight * frameBytes;
}

uint64_t BmpPictureBytes(int32_t width, int32_t height, int bitsPerPixel) {
  const uint64_t rows = height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height);
  // At 8 bits or fewer, 1024 bytes hold a 256-entry palette of 4 bytes each; 54 is the 14-byte
  // file header plus the 40-byte info header.
  const uint64_t palette = bitsPerPixel <= 8 ? 1024 : 0;
  return 54 + palette + BmpRowStride(width, bitsPerPixel) * rows;
}

uint64_t BmpReserveBytes(int32_t width, int32_t height, int bitsPerPixel) {
  return kReserveMargin + BmpPictureBytes(width, height, bitsPerPixel);
}

CaptureDiskUse AviDiskUse(uint64_t frameBytes) {
  if (frameBytes == 0) return {0, 0, 0};
  const uint64_t lead = tyvcap::kLeadBytes + tyvcap::kLeadFrames * frameBytes;
  return {frameBytes + kChunkHeaderBytes + kIndexBytesPerFrame, kAviHeaderBytes + lead + AviReserveBytes(0, frameBytes),
          kAviHeaderBytes};
}

CaptureDiskUse BmpDiskUse(int32_t width, int32_t height, int bitsPerPixel) {
  if (width <= 0 || height == 0) return {0, 0, 0};
  return {BmpPictureBytes(width, height, bitsPerPixel), kReserveMargin, 0};
}

int32_t CaptureFramesOffered(uint64_t freeUnits, const CaptureDiskUse& use) {
  return CaptureFrameLimit(UnitsForFrames(freeUnits, use), use.perFrame);
}

int32_t CaptureSequencesOffered(uint64_t freeUnits, const CaptureDiskUse& use, int32_t frames) {
  if (use.perFrame == 0 || frames < 1) return kMaxCaptureFrames;
  // Every sequence but the last keeps its file's own room as well.
  const uint64_t sequence = uint64_t(frames) * Units(use.perFrame) + Units(use.perFile);
  // The last sequence's file room is not counted, since the beside room already covers it. With
  // 1000 free units, beside 100, a 1-unit frame, 10 frames and perFile 5: (900 + 5) / 15 = 60.
  const uint64_t fit = (UnitsForFrames(freeUnits, use) + Units(use.perFile)) / sequence;
  if (fit < 1) return 1;
  return fit > uint64_t(kMaxCaptureFrames) ? kMaxCaptureFrames : int32_t(fit);
}

bool CaptureBaseName(const char* file, char* base, size_t capacity) {
  if (!base || capacity == 0) return false;
  base[0] = '\0';
  if (!file) return false;
  const char* name = file;
  for (const char* p = file; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  const char* dot = std::strrchr(name, '.');
  // The length is counted from the start of file, so the folder stays in base. With
  // "D:\v\clip.avi" base becomes "D:\v\clip", while "C:\a.b\clip" stays whole.
  const size_t length = dot ? size_t(dot - file) : std::strlen(file);
  if (length >= capacity) return false;
  std::memcpy(base, file, length);
  base[length] = '\0';
  return true;
}

bool FormatSeriesName(char* out, size_t capacity, const char* base, SeriesName kind, int32_t number) {
  if (!out || capacity == 0) return false;
  // The order follows the SeriesName enumerators, which index this table.
  static const char* const kFormats[] = {"%s%03ld.bmp", "%s%03ld.avi", "%s_%03ld.avi"};
  const int n = std::snprintf(out, capacity, kFormats[int(kind)], base ? base : "", long(number));
  if (n < 0 || size_t(n) >= capacity) {
    out[0] = '\0';
    return false;
  }
  return true;
}

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameLetters(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

}  // namespace

bool SeriesNumberOf(const char* fileName, const char* baseName, SeriesName kind, int32_t* number) {
  if (!fileName || !baseName) return false;
  const char* prefix = kind == SeriesName::kPart ? "_" : "";
  const char* extension = kind == SeriesName::kBmp ? ".bmp" : ".avi";
  const size_t baseLength = std::strlen(baseName), prefixLength = std::strlen(prefix);
  const size_t length = std::strlen(fileName);
  // The shortest match is the base, the prefix, three digits and the four-letter extension.
  if (length < baseLength + prefixLength + 3 + 4) return false;
  if (!SameLetters(fileName, baseName, baseLength) || std::strncmp(fileName + baseLength, prefix, prefixLength) != 0)
    return false;
  const char* digits = fileName + baseLength + prefixLength;
  const size_t digitCount = length - 4 - size_t(digits - fileName);
  // Nine digits at most keep value within int32_t, at most 999999999.
  if (!SameLetters(fileName + length - 4, extension, 4) || digitCount > 9) return false;
  int32_t value = 0;
  for (size_t i = 0; i < digitCount; ++i) {
    if (digits[i] < '0' || digits[i] > '9') return false;
    value = value * 10 + (digits[i] - '0');
  }
  // Only the spelling the series writes: at least three digits, no more zeros.
  char shown[16];
  std::snprintf(shown, sizeof shown, "%03ld", long(value));
  // "clip0007.bmp" is refused because 7 prints as "007", three digits against four; "clip1234.bmp"
  // passes.
  if (std::strlen(shown) != digitCount) return false;
  *number = value;
  return true;
}

size_t BmpRowStride(int32_t width, int bitsPerPixel) {
  if (width <= 0 || bitsPerPixel <= 0) return 0;
  // A 24-bit width of 641 gives 1923 bytes, and 1926 & ~3 gives 1924.
  return (size_t(width) * size_t(bitsPerPixel) / 8 + 3) & ~size_t(3);
}

void PadRowsInPlace(uint8_t* rows, int32_t count, size_t rowBytes, size_t stride) {
  if (!rows || count <= 0 || stride <= rowBytes) return;
  // From the last row back: a row moves to a place no unmoved row occupies.
  for (int32_t r = count - 1; r >= 0; --r) {
    uint8_t* to = rows + size_t(r) * stride;
    std::memmove(to, rows + size_t(r) * rowBytes, rowBytes);
    std::memset(to + rowBytes, 0, stride - rowBytes);
  }
}
