/*
 * Holds the program-wide record and the one shared backup that dialogs take of it. Each backup
 * call lists the record's owned heap pointers and hands them to a BufferParking, which keeps the
 * buffers the backup still needs. The record is copied whole into the backup; a restore copies
 * back everything except the live fields. Only one record owns the backup at a time.
 */
#include "program_state.h"

#include <cstring>

#include "shell/buffers/buffer_parking.h"

ProgramState gProgramState;

namespace {

// The shared backup of the dialogs, and which record it was taken from.
ProgramState gProgramStateBackup;
// Calls for any other record leave the parking and the backup alone. The exception is
// ReleaseStateBuffer, which frees at once.
ProgramState* gBackupOwner = nullptr;
BufferParking gParking;

// Every pointer field through which the record owns a heap buffer.
constexpr int kOwnedFields = kSlotCount + kWorkBufferCount + 4;
static_assert(kOwnedFields <= kMaxParkedBuffers, "the parking holds every owned buffer");

// The order is the same on every call, so lists from different calls match entry by entry. There
// are kSlotCount + kWorkBufferCount + 4 entries, as kOwnedFields states.
void OwnedBuffers(ProgramState* ps, void* out[kOwnedFields]) {
  int n = 0;
  for (int16_t* p : ps->SlotPixels) out[n++] = p;
  for (void* p : ps->WorkBuffers) out[n++] = p;
  out[n++] = ps->HotPixelList.Entries;
  out[n++] = ps->PatternSamples;
  out[n++] = ps->DarkFrameSamples;
  out[n] = ps->FlatFieldSamples;
}

struct Span {
  size_t offset;
  size_t size;
};
#define LIVE_FIELD(f) Span{offsetof(ProgramState, f), sizeof(ProgramState::f)}

// Fields a cancelled dialog never puts back: other threads and the run in
// progress own them, or they are GDI handles that may be gone by then.
// In the order of the record.
constexpr Span kLiveFields[] = {
    LIVE_FIELD(PaletteHandle),  LIVE_FIELD(ZoomBitmap), LIVE_FIELD(AbortRequested),
    LIVE_FIELD(PauseRequested), LIVE_FIELD(WorkerLimit), LIVE_FIELD(RunningWorkers),
    LIVE_FIELD(SumLock),        LIVE_FIELD(JobLock),    LIVE_FIELD(LoadLock),
    LIVE_FIELD(WorkerHandles),  LIVE_FIELD(ContrastLuts), LIVE_FIELD(ContrastHistograms),
    LIVE_FIELD(KeptContrastLuts),
};
#undef LIVE_FIELD

// Each span must start at or after the end of the previous one. Otherwise live.offset - pos would
// wrap around as size_t in CopyAllButLive.
constexpr bool LiveFieldsInOrder() {
  for (size_t i = 1; i < sizeof kLiveFields / sizeof kLiveFields[0]; ++i)
    if (kLiveFields[i].offset < kLiveFields[i - 1].offset + kLiveFields[i - 1].size) return false;
  return true;
}
static_assert(LiveFieldsInOrder(), "the copy walks the live fields front to back");

// Copies the record without touching the live fields: a worker may hold one
// of the locks at this moment.
void CopyAllButLive(ProgramState* dst, const ProgramState* src) {
  auto* d = reinterpret_cast<unsigned char*>(dst);
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  size_t pos = 0;
  for (const Span& live : kLiveFields) {
    // Copies the gap up to the next live field, then steps past it. With A at 100 (size 8) and B
    // at 120, the copies cover 0..99, 108..119, and then the rest from B's end.
    std::memcpy(d + pos, s + pos, live.offset - pos);
    pos = live.offset + live.size;
  }
  std::memcpy(d + pos, s + pos, sizeof(ProgramState) - pos);
}

}  // namespace

void InitProgramState(ProgramState* ps) {
  ps->ActiveBuffer = ps->SourceBuffer = ps->TargetBuffer = 0;
  ps->OpenedFromSetup = 1;
  ps->Classicmode = 0;
  ps->CaptureFullScreen = 0;
  ps->AbortRequested = ps->PauseRequested = ps->QuitWithoutAsking = 0;
  for (int s = 0; s < kSlotCount; ++s) {
    ps->SlotLoaded[s] = 0;
    // The headers of all eight slots are reset, but the metadata only for the first four.
    InitImageHeader(&ps->Slots[s].Header);
    // The undo slots keep their metadata (zero at program start).
    if (s < 4) InitImageMetadata(&ps->Slots[s].Metadata);
    ps->SlotPixels[s] = nullptr;
  }
  for (void*& p : ps->WorkBuffers) p = nullptr;
  InitImageHeader(&ps->SpareHeader);
  InitImageMetadata(&ps->SpareMetadata);
  for (ContrastChannelSettings& c : ps->ContrastChannels) {
    // Only the two end points of each curve are set; the inner points keep their loaded values.
    c.Curve[0] = 0;
    c.Curve[kCurvePoints - 1] = 32767;
  }
  for (uint16_t*& p : ps->ContrastLuts) p = nullptr;
  for (uint32_t*& p : ps->ContrastHistograms) p = nullptr;
  for (uint16_t*& p : ps->KeptContrastLuts) p = nullptr;
  ps->HotPixelList.Entries = nullptr;
  ps->PatternSamples = ps->DarkFrameSamples = ps->FlatFieldSamples = nullptr;
  ps->ZoomBitmap = nullptr;
  ps->RunningWorkers = 0;
  for (HANDLE& h : ps->WorkerHandles) h = nullptr;
  // The locks are set up here only. Backup copies them as bytes, but a restore never writes them
  // back.
  InitializeCriticalSection(&ps->SumLock);
  InitializeCriticalSection(&ps->JobLock);
  InitializeCriticalSection(&ps->LoadLock);
}

void BackupProgramState(ProgramState* ps) {
  void* live[kOwnedFields];
  // A backup of another record first ends that record's backup. For the same record, the parking
  // opens one more level over the shared backup.
  if (gBackupOwner != ps) DropProgramStateBackup(gBackupOwner);
  gBackupOwner = ps;
  OwnedBuffers(ps, live);
  ParkingOpen(&gParking, live, kOwnedFields);
  // The whole record, live fields included, is copied; only RestoreProgramState leaves the live
  // part out.
  std::memcpy(&gProgramStateBackup, ps, sizeof *ps);
}

void RenewProgramStateBackup(ProgramState* ps) {
  // At parking depth 0 nothing is renewed, even while ps still owns the backup.
  if (gBackupOwner != ps || gParking.depth == 0) return;
  void* live[kOwnedFields];
  OwnedBuffers(ps, live);
  ParkingRenew(&gParking, live, kOwnedFields);
  std::memcpy(&gProgramStateBackup, ps, sizeof *ps);
}

void CommitProgramState(ProgramState* ps) {
  // Commit leaves gBackupOwner and the backup copy in place; only the parking is told.
  if (gBackupOwner != ps) return;
  void* live[kOwnedFields];
  OwnedBuffers(ps, live);
  ParkingCommit(&gParking, live, kOwnedFields);
}

int RestoreProgramState(ProgramState* ps) {
  if (gBackupOwner != ps) return 0;
  void* live[kOwnedFields];
  OwnedBuffers(ps, live);
  // When the parking refuses the cancel, the record stays untouched and 0 is returned.
  if (!ParkingCancel(&gParking, live, kOwnedFields)) return 0;
  CopyAllButLive(ps, &gProgramStateBackup);
  return 1;
}

void ReleaseStateBuffer(ProgramState* ps, void** field) {
  // Without a backup of ps, including a null ps, the buffer is freed at once with FreeMem.
  if (ps && gBackupOwner == ps) {
    ParkingRelease(&gParking, field);
  } else {
    FreeMem(field);
  }
}

void DropProgramStateBackup(ProgramState* ps) {
  if (!ps || gBackupOwner != ps) return;
  void* live[kOwnedFields];
  OwnedBuffers(ps, live);
  ParkingDrop(&gParking, live, kOwnedFields);
  // With the owner cleared, later Renew, Commit and Restore calls for ps do nothing until a new
  // backup is taken.
  gBackupOwner = nullptr;
}
