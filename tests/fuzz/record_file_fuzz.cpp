// "recenter.tmp" as the re-stack reads it: from the file and from its bytes
// alike; whatever is taken has every value within the bounds the re-stack
// computes with, and writing it back gives a file that reads the same and
// holds the input's bytes (but the text terminators the reader forces).
#include <cstddef>
#include <cstring>
#include <vector>

#include "picture_fuzz.h"
#include "stacking/record_fields.h"
#include "stacking/run/record_file.h"
#include "stacking/series/series_naming.h"

using picturefuzz::Check;
using picturefuzz::FileBytes;

namespace {

bool Within(int64_t v, int64_t low, int64_t high) { return v >= low && v <= high; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name = picturefuzz::InputFile(data, size, "tmp");
  RecordFileHead fromFile, fromBytes;
  FrameRecord* fileRecords = nullptr;
  FrameRecord* byteRecords = nullptr;
  const RecordFileStatus fileStatus = ReadRecordFile(name.c_str(), &fromFile, &fileRecords);
  const RecordFileStatus byteStatus = ParseRecordFile(data, size, &fromBytes, &byteRecords);
  Check(fileStatus == byteStatus);
  if (byteStatus != RecordFileStatus::kOk) {
    Check(fileRecords == nullptr && byteRecords == nullptr);
    return 0;
  }
  const int32_t n = fromBytes.recordCount;
  Check(size == kRecordFileHeadBytes + kFrameRecordBytes * size_t(n));
  Check(Within(n, 0, 2 * kMaxSeriesFrames));
  const int64_t w = fromBytes.sumHeader.width, h = fromBytes.sumHeader.height;
  Check(Within(w, 1, kMaxRecordCoordinate) && Within(h, 1, kMaxRecordCoordinate));
  Check(Within(fromBytes.referenceX, -w, 2 * w) && Within(fromBytes.referenceY, -h, 2 * h));
  Check(Within(fromBytes.addpicsource, -1, kSeriesNumbered));
  for (int32_t i = 0; i < n; ++i) {
    const FrameRecord& r = byteRecords[i];
    Check(Within(r.sourceFrame, 0, n - 1) && Within(r.recordFrame, 0, n - 1));
    Check(Within(r.centreX, -w, 2 * w) && Within(r.centreY, -h, 2 * h));
    // What the re-stack computes from them cannot overflow.
    Check(Within(int64_t(fromBytes.referenceX) - r.centreX, INT32_MIN, INT32_MAX));
    Check(Within(int64_t(r.qualityBox.x) + r.qualityBox.w, 0, 2 * w));
  }
  // The same records from the file and from the bytes, byte for byte.
  uint8_t a[kFrameRecordBytes], b[kFrameRecordBytes];
  for (int32_t i = 0; i < n; ++i) {
    EncodeFrameRecord(fileRecords[i], a);
    EncodeFrameRecord(byteRecords[i], b);
    Check(std::memcmp(a, b, sizeof a) == 0);
  }
  // Written back: the input with the terminators forced, and read again the
  // same.
  const std::string copy = name + ".copy";
  Check(WriteRecordFile(copy.c_str(), fromBytes, byteRecords) == 1);
  std::vector<uint8_t> expected(data, data + size);
  std::vector<size_t> terminators = {kRecordNameSize - 1};
  for (size_t header : {size_t(1028), size_t(1252)}) {
    terminators.push_back(header + offsetof(ImageHeader, valueUnit) + sizeof(ImageHeader::valueUnit) - 1);
    terminators.push_back(header + offsetof(ImageHeader, xUnit) + sizeof(ImageHeader::xUnit) - 1);
    terminators.push_back(header + offsetof(ImageHeader, yUnit) + sizeof(ImageHeader::yUnit) - 1);
  }
  for (size_t at : terminators) expected[at] = 0;
  for (int32_t i = 0; i < n; ++i) expected[kRecordFileHeadBytes + kFrameRecordBytes * size_t(i) + 16 + kRecordNameSize - 1] = 0;
  Check(FileBytes(copy) == expected);
  RecordFileHead again;
  FrameRecord* againRecords = nullptr;
  Check(ReadRecordFile(copy.c_str(), &again, &againRecords) == RecordFileStatus::kOk);
  Check(again.recordCount == n);
  std::remove(copy.c_str());
  FreeMem(&againRecords);
  FreeMem(&fileRecords);
  FreeMem(&byteRecords);
  return 0;
}
