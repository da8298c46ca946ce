/*
 * Encodes and decodes the record file byte by byte at the fixed offsets below. Writing builds the
 * whole head, then each record, and commits only when every write succeeded. Both readers, from a
 * FILE and from memory, take the same steps. DecodeHead checks the head's values and SizeFits
 * demands the exact length for that count. Only then does ReadRecords allocate the block and check
 * each record against the head. Head and block reach the caller only with kOk.
 */
#include "stacking/run/record_file.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "imagelib/file_replace.h"
#include "stacking/record_fields.h"
#include "stacking/series/series_naming.h"

namespace {

// The header is a record of fixed offsets already (checked where it is
// declared); its texts get their terminators back when read.
void PutHeader(uint8_t* p, const ImageHeader& h) { std::memcpy(p, &h, sizeof h); }
// Only the three unit texts are terminated; every other header field is taken as stored.
void GetHeader(const uint8_t* p, ImageHeader* h) {
  std::memcpy(h, p, sizeof *h);
  h->valueUnit[sizeof h->valueUnit - 1] = '\0';
  h->xUnit[sizeof h->xUnit - 1] = '\0';
  h->yUnit[sizeof h->yUnit - 1] = '\0';
}

// Offsets of the record file's head.
enum : size_t {
  // Sum and result headers take 224 bytes each; the six settings take 4 bytes each up to 1516.
  kHeadName = 0,
  kHeadCount = 1024,
  kHeadSum = 1028,
  kHeadResult = 1252,
  kHeadReference = 1476,
  kHeadNthPic = 1484,
  kHeadSource = 1488,
  kHeadSettings = 1492,
};

// Offsets of a record.
enum : size_t {
  // The name runs from 16 to 1040. The eleven ints from kFieldKind are written back to back, so
  // kSourceFrame through kQualityBox only mark where they land. The kQualityMeasures doubles run
  // from 1084 up to kMatch.
  kSort = 0,
  kDistortion = 8,
  kName = 16,
  kFieldKind = 1040,
  kSourceFrame = 1044,
  kRecordFrame = 1048,
  kCentre = 1052,
  kQualityBox = 1068,
  kMeasures = 1084,
  kMatch = 1140,
  kPixelCount = 1148,
};
static_assert(kPixelCount + 4 == kFrameRecordBytes, "a record is 1152 bytes");
static_assert(kHeadSettings + 6 * 4 == kRecordFileHeadBytes, "the head is 1516 bytes");
static_assert(sizeof(ImageHeader) == kHeadResult - kHeadSum, "headers are stored whole");

}  // namespace

void EncodeFrameRecord(const FrameRecord& r, uint8_t out[kFrameRecordBytes]) {
  // Zeroed first, so bytes no field covers are written as 0 and the output depends only on the
  // record.
  std::memset(out, 0, kFrameRecordBytes);
  PutDouble(out + kSort, r.sortValue);
  PutDouble(out + kDistortion, r.distortion);
  std::memcpy(out + kName, r.seriesName, kRecordNameSize);
  // The last name byte is forced to 0 even when the name fills the field.
  out[kName + kRecordNameSize - 1] = 0;
  const int32_t ints[] = {r.fieldKind, r.sourceFrame, r.recordFrame, r.centreX, r.centreY, r.centreWidth,
                          r.centreHeight, r.qualityBox.x, r.qualityBox.y, r.qualityBox.w, r.qualityBox.h};
  // This list's order is the file's order and must match the pointer list in DecodeFrameRecord.
  for (size_t i = 0; i < sizeof ints / sizeof ints[0]; ++i) Put32(out + kFieldKind + 4 * i, ints[i]);
  for (int i = 0; i < kQualityMeasures; ++i) PutDouble(out + kMeasures + 8 * size_t(i), r.qualityMeasures[i]);
  PutDouble(out + kMatch, r.matchValue);
  Put32(out + kPixelCount, r.pixelCount);
}

void DecodeFrameRecord(const uint8_t in[kFrameRecordBytes], FrameRecord* r) {
  r->sortValue = GetDouble(in + kSort);
  r->distortion = GetDouble(in + kDistortion);
  std::memcpy(r->seriesName, in + kName, kRecordNameSize);
  r->seriesName[kRecordNameSize - 1] = '\0';
  int32_t* ints[] = {&r->fieldKind, &r->sourceFrame, &r->recordFrame, &r->centreX, &r->centreY, &r->centreWidth,
                     &r->centreHeight, &r->qualityBox.x, &r->qualityBox.y, &r->qualityBox.w, &r->qualityBox.h};
  for (size_t i = 0; i < sizeof ints / sizeof ints[0]; ++i) *ints[i] = Get32(in + kFieldKind + 4 * i);
  for (int i = 0; i < kQualityMeasures; ++i) r->qualityMeasures[i] = GetDouble(in + kMeasures + 8 * size_t(i));
  r->matchValue = GetDouble(in + kMatch);
  r->pixelCount = Get32(in + kPixelCount);
}

int WriteRecordFile(const char* path, const RecordFileHead& head, const FrameRecord* records) {
  // A null path, a negative count or missing records for a positive count writes nothing and
  // returns 0.
  if (!path || head.recordCount < 0 || (head.recordCount > 0 && !records)) return 0;
  uint8_t h[kRecordFileHeadBytes] = {};
  std::memcpy(h + kHeadName, head.seriesName, kRecordNameSize);
  h[kHeadName + kRecordNameSize - 1] = 0;
  Put32(h + kHeadCount, head.recordCount);
  PutHeader(h + kHeadSum, head.sumHeader);
  PutHeader(h + kHeadResult, head.resultHeader);
  Put32(h + kHeadReference, head.referenceX);
  Put32(h + kHeadReference + 4, head.referenceY);
  Put32(h + kHeadNthPic, head.fitNthPic);
  // Stored plus one, so the default -1 for "not stored" is written as 0, which DecodeHead turns
  // back into -1.
  Put32(h + kHeadSource, head.addpicsource + 1);
  const int32_t settings[] = {head.interlace, head.superres, head.subpixelfactor,
                              head.subpixPart, head.subpixOrigsize, head.excludeBorder};
  for (size_t i = 0; i < 6; ++i) Put32(h + kHeadSettings + 4 * i, settings[i]);
  CommittedFile file;
  // Any failed write returns before Commit.
  if (!file.Open(path) || !file.Write(h, sizeof h)) return 0;
  uint8_t record[kFrameRecordBytes];
  for (int32_t i = 0; i < head.recordCount; ++i) {
    EncodeFrameRecord(records[i], record);
    if (!file.Write(record, sizeof record)) return 0;
  }
  return file.Commit() ? 1 : 0;
}

namespace {

// Inclusive range, in 64 bits so that bounds such as 2 * w cannot overflow.
bool Within(int64_t v, int64_t low, int64_t high) { return v >= low && v <= high; }

// The head from its bytes, when its values are what a run writes: at most
// two records (fields) per frame of the longest series, a sum of a plausible
// size, the reference point no further than a sum's side
// outside it, a known source kind and switches of 0 or 1.
bool DecodeHead(const uint8_t h[kRecordFileHeadBytes], RecordFileHead* head) {
  std::memcpy(head->seriesName, h + kHeadName, kRecordNameSize);
  head->seriesName[kRecordNameSize - 1] = '\0';
  head->recordCount = Get32(h + kHeadCount);
  GetHeader(h + kHeadSum, &head->sumHeader);
  GetHeader(h + kHeadResult, &head->resultHeader);
  head->referenceX = Get32(h + kHeadReference);
  head->referenceY = Get32(h + kHeadReference + 4);
  head->fitNthPic = Get32(h + kHeadNthPic);
  const int32_t source = Get32(h + kHeadSource);   // kind + 1, 0 when not stored
  int32_t* settings[] = {&head->interlace, &head->superres, &head->subpixelfactor,
                         &head->subpixPart, &head->subpixOrigsize, &head->excludeBorder};
  for (size_t i = 0; i < 6; ++i) *settings[i] = Get32(h + kHeadSettings + 4 * i);
  // Fields are filled before the checks, so *head may hold rejected values; both callers decode
  // into a local and copy it out only on kOk.
  const int64_t w = head->sumHeader.width, hh = head->sumHeader.height;
  // A 1000 x 800 sum allows reference x from -1000 to 2000 and y from -800 to 1600.
  if (!Within(head->recordCount, 0, 2 * kMaxSeriesFrames) || !Within(w, 1, kMaxRecordCoordinate) || !Within(hh, 1, kMaxRecordCoordinate) ||
      !Within(head->referenceX, -w, 2 * w) || !Within(head->referenceY, -hh, 2 * hh) || head->fitNthPic < 0 ||
      !Within(source, 0, kSeriesNumbered + 1))
    return false;
  head->addpicsource = source - 1;
  for (int32_t* flag : {&head->interlace, &head->superres, &head->subpixPart, &head->subpixOrigsize,
                        &head->excludeBorder})
    if (!Within(*flag, 0, 1)) return false;
  // Subpixelfactor alone may be 2; every other switch must be 0 or 1.
  return Within(head->subpixelfactor, 0, 2);
}

// A record a re-stack may compute with: its frame within the block, its
// centre like the reference point, its quality box inside the sum.
bool RecordFits(const FrameRecord& r, const RecordFileHead& head) {
  // Each quality box value is checked on its own against the sum's side, not x + w; frame indices
  // must lie below the record count.
  const int64_t w = head.sumHeader.width, h = head.sumHeader.height, n = head.recordCount;
  const ImageRect& q = r.qualityBox;
  return Within(r.fieldKind, kWholeFrame, kSecondField) && Within(r.sourceFrame, 0, n - 1) &&
         Within(r.recordFrame, 0, n - 1) && Within(r.centreX, -w, 2 * w) && Within(r.centreY, -h, 2 * h) &&
         Within(q.x, 0, w) && Within(q.y, 0, h) && Within(q.w, 0, w) && Within(q.h, 0, h) && r.pixelCount >= 0;
}

// Reads the records behind a decoded head from next(bytes) calls.
template <typename Next>
RecordFileStatus ReadRecords(const RecordFileHead& head, Next next, FrameRecord** records) {
  // Spare records are allocated even when the count is 0; on any failure the block is freed and
  // *records keeps what the caller set.
  FrameRecord* block =
      static_cast<FrameRecord*>(AllocArray(size_t(head.recordCount) + kSpareRecords, sizeof(FrameRecord)));
  if (!block) return RecordFileStatus::kMemory;
  uint8_t record[kFrameRecordBytes];
  for (int32_t i = 0; i < head.recordCount; ++i) {
    // A short read or a single record outside the head's ranges makes the whole file kBroken.
    if (!next(record)) {
      FreeMem(&block);
      return RecordFileStatus::kBroken;
    }
    DecodeFrameRecord(record, &block[i]);
    if (!RecordFits(block[i], head)) {
      FreeMem(&block);
      return RecordFileStatus::kBroken;
    }
  }
  *records = block;
  return RecordFileStatus::kOk;
}

bool SizeFits(uint64_t size, int32_t count) {
  // Exact length only: 10 records need 1516 + 11520 = 13036 bytes, and one byte more or less is
  // kBroken. The product is 64-bit so a large count cannot wrap.
  return size == kRecordFileHeadBytes + kFrameRecordBytes * uint64_t(count);
}

}  // namespace

RecordFileStatus ReadRecordFile(const char* path, RecordFileHead* head, FrameRecord** records) {
  *records = nullptr;
  // A null path is treated like a file that does not open.
  FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return RecordFileStatus::kMissing;
  uint8_t h[kRecordFileHeadBytes];
  long length = -1;
  // After the head is read, seeking to the end lets ftell give the length.
  bool ok = std::fread(h, 1, sizeof h, f) == sizeof h && std::fseek(f, 0, SEEK_END) == 0;
  if (ok) length = std::ftell(f);
  RecordFileHead read;
  // Count, values and size must agree before anything is allocated.
  ok = ok && DecodeHead(h, &read) && length >= 0 && SizeFits(uint64_t(length), read.recordCount) &&
       std::fseek(f, long(kRecordFileHeadBytes), SEEK_SET) == 0;
  // Any failed step before the records yields kBroken.
  RecordFileStatus status = RecordFileStatus::kBroken;
  if (ok)
    status = ReadRecords(
        read, [f](uint8_t* record) { return std::fread(record, 1, kFrameRecordBytes, f) == kFrameRecordBytes; },
        records);
  // The file is closed on every path once it has opened.
  std::fclose(f);
  if (status == RecordFileStatus::kOk) *head = read;
  return status;
}

RecordFileStatus ParseRecordFile(const uint8_t* data, size_t size, RecordFileHead* head, FrameRecord** records) {
  *records = nullptr;
  RecordFileHead read;
  // The size is checked before DecodeHead reads the head's bytes, and SizeFits before any record
  // is copied.
  if (!data || size < kRecordFileHeadBytes || !DecodeHead(data, &read) || !SizeFits(size, read.recordCount))
    return RecordFileStatus::kBroken;
  const uint8_t* at = data + kRecordFileHeadBytes;
  const RecordFileStatus status = ReadRecords(
      read,
      [&at](uint8_t* record) {
        // Always succeeds, because SizeFits has already shown that every record's bytes are
        // present.
        std::memcpy(record, at, kFrameRecordBytes);
        at += kFrameRecordBytes;
        return true;
      },
      records);
  if (status == RecordFileStatus::kOk) *head = read;
  return status;
}
