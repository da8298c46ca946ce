/*
 * Runs a whole stacking job. RunStacking builds a StackingRun, whose Run opens the series, loads
 * the calibration frames, allocates the sum and walks the frames with passes that share the run's
 * public state. CentringPass reads every series frame, pre-treats it, splits it into fields when
 * interlaced, and gives each field to ProcessFrame as one record. When ranking, the records are
 * written to the record file, and QualityPasses then sorts them and alternates AddingPass and
 * ComparisonPass. AddingPass re-reads recorded frames into a cleared sum; ComparisonPass
 * correlates them with the normalised reference. MakeResult normalises the final sum, and Finish
 * releases everything and shows the collected frame notes.
 */
#include "stacking/run/stacking_run.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "imagelib/primitives.h"
#include "imagelib/summation.h"
#include "imagelib/work_memory.h"
#include "shell/program_files.h"
#include "stacking/frame/frame_centring.h"
#include "stacking/frame/pretreatment.h"
#include "stacking/run/ranking.h"
#include "stacking/run/record_file.h"

namespace {

// Step texts; those with a frame number take k + 1 first.
struct StepFormat {
  // The printf format used by FormatStep.
  const char* text;
  // Chooses between the argument list (frame number, percent) and the percent alone.
  bool numbered;
};
constexpr StepFormat kCentringRanked = {"Zentrierung und Qualitätscheck von Bild %ld ( %1.0lf %% ) ...", true};
constexpr StepFormat kCentring = {"Zentrierung von Bild %ld ( %1.0lf %% ) ...", true};
constexpr StepFormat kFirstReference = {"Bilde 1. Vergleichsbild %1.0lf %% ...", false};
constexpr StepFormat kCompareFirst = {"Vergleiche Bild %ld ( %1.0lf %% ) mit 1. Summenbild ...", true};
constexpr StepFormat kCompareSecond = {"Vergleiche Bild %ld ( %1.0lf %% ) mit 2. Summenbild ...", true};
constexpr StepFormat kAddFinal = {"Addiere Bild %ld ( %1.0lf %% ) zum Endergebnis auf ...", true};
constexpr StepFormat kAddSecond = {"Addiere Bild %ld ( %1.0lf %% ) zum 2. Summenbild auf ...", true};
constexpr StepFormat kAddFirst = {"Addiere Bild %ld ( %1.0lf %% ) zum 1. Summenbild auf ...", true};
// The threaded run names its reference sums apart.
constexpr StepFormat kCompareProvisional = {"Vergleiche Bild %ld ( %1.0lf %% ) mit vorläufigem Summenbild ...", true};
constexpr StepFormat kAddSecondReference = {"Addiere Bild %ld ( %1.0lf %% ) zum 2. Vergleichsbild auf ...", true};
constexpr StepFormat kCompareSecondReference = {"Vergleiche Bild %ld ( %1.0lf %% ) mit 2. Vergleichsbild ...", true};

// The percent is k of `of`, so k = 50 of 200 shows 25 % with frame 51. When `of` is zero or
// negative the percent is 0, which avoids a division by zero.
void FormatStep(const StepFormat& f, int32_t k, int32_t of, char* text, size_t capacity) {
  const double percent = of > 0 ? 100.0 * k / of : 0.0;
  if (f.numbered)
    std::snprintf(text, capacity, f.text, long(k + 1), percent);
  else
    std::snprintf(text, capacity, f.text, percent);
}

// Truncates to kSeriesPathSize - 1 characters, so dst must hold kSeriesPathSize bytes. A null
// source gives an empty name.
void CopyName(char* dst, const char* src) { std::snprintf(dst, kSeriesPathSize, "%s", src ? src : ""); }

class StackingRun;

// The passes over the frames; each knows its run.
class RunPass : public FramePass {
 public:
  // count_ is the denominator of the percent in every step text of the pass.
  RunPass(StackingRun* run, StepFormat format, int32_t count) : run_(run), format_(format), count_(count) {}
  void StepText(int32_t k, char* text, size_t capacity) override { FormatStep(format_, k, count_, text, capacity); }
  // Follows the run's readsConcurrently flag, which is set once the series is open.
  bool ReadsOnAnyThread() const override;

 protected:
  StackingRun* run_;
  StepFormat format_;
  int32_t count_;
};

// Walks the series frames in their own order. mode_ is the ProcessFrame mode, which decides
// whether a frame is also added while it is centred.
class CentringPass : public RunPass {
 public:
  CentringPass(StackingRun* run, StepFormat format, int32_t frames, int32_t mode)
      : RunPass(run, format, frames), mode_(mode) {}
  ItemResult Read(int32_t k, WalkWorkspace* ws) override;
  ItemResult Work(int32_t k, WalkWorkspace* ws) override;

 private:
  int32_t mode_;
};

// The passes over recorded frames take them in their sorted order; they
// read them in the series' order.
class AddingPass : public RunPass {
 public:
  // Only ranked passes save the sorted pictures.
  AddingPass(StackingRun* run, StepFormat format, int32_t count, bool ranked)
      : RunPass(run, format, count), ranked_(ranked) {}
  // Maps walk item k, a position in the sorted records, to its series frame index.
  int64_t ReadPosition(int32_t k) const override;
  ItemResult Read(int32_t k, WalkWorkspace* ws) override;
  ItemResult Work(int32_t k, WalkWorkspace* ws) override;

 private:
  bool ranked_;
};

// Stores in records[k].distortion the correlation of the record's field with the run's reference.
class ComparisonPass : public RunPass {
 public:
  ComparisonPass(StackingRun* run, StepFormat format, int32_t count) : RunPass(run, format, count) {}
  int64_t ReadPosition(int32_t k) const override;
  ItemResult Read(int32_t k, WalkWorkspace* ws) override;
  ItemResult Work(int32_t k, WalkWorkspace* ws) override;
};

// Owns every buffer that Release frees. The passes reach its public fields and methods through
// their run_ pointer.
class StackingRun {
 public:
  // executor_ is declared before threaded_, so it is already set when Threaded() is called.
  // Without an executor the member serial_ walks the frames.
  explicit StackingRun(const StackRunInputs& in)
      : in_(in),
        s_(*in.settings),
        host_(in.services.host),
        executor_(in.executor ? in.executor : &serial_),
        threaded_(executor_->Threaded()) {}
  ~StackingRun() { Release(); }
  int Run(StackRunResult* out);

  // --- what the passes use
  FrameSeries series;
  // Shared with ProcessFrame: the reference point, sum and count pointers, the enlargement factor,
  // the frame and work headers, and the walk counter used for note order.
  FrameRunContext ctx;
  // Comes from AllocArray on a full run (with kSpareRecords extra entries) or from ReadRecordFile
  // on a re-stack. It stays null when the run does not rank.
  FrameRecord* records = nullptr;
  CalibrationFrames calibration;
  RunNotes notes;
  const StackSettings& settings() const { return s_; }
  StackHost* host() const { return host_; }
  const int16_t* reference() const { return reference_; }
  // Picture `picture` of the series could not be used, noted in the order
  // of item k of the walk.
  void NoteFrame(int32_t k, int32_t picture, const char* format, const char* name);
  // Ranked pictures are written one at a time.
  void SaveRankedPicture(const char* name, const int16_t* samples);
  // Set from SeriesReadsConcurrently right after OpenSeries.
  bool readsConcurrently = false;
  void Fatal(const char* text);
  // Reads recorded frame k again and pre-treats it; the field to use in *field.
  ItemResult Reread(int32_t k, WalkWorkspace* ws);
  // Pre-treats the frame in place. With interlace it extracts the record's field into ws->field
  // and points *field there.
  ItemResult FieldOf(int32_t k, WalkWorkspace* ws, int16_t** field);

 private:
  bool StartRecords();
  // The dark frame or flat field for the series, or null (switch then off).
  int16_t* LoadCalibration(const char* path, int32_t* on, const char* missing, const char* mismatch);
  // Keeps a calibration frame where the caller wants it, else in the run.
  const int16_t* Keep(int16_t** store, int16_t** own, int16_t* samples);
  bool AllocateSum();
  void ClearSum();
  // false after an abort or a failure (the outcome then in done_).
  bool Walk(FramePass* pass, int32_t count);
  bool CentringWalk(CentringPass* pass, int32_t frames);
  bool Adding(int32_t count, StepFormat format, bool ranked);
  bool Comparing(int32_t count, StepFormat format);
  bool Normalise(int16_t* dst, const ImageHeader* dstHeader, int32_t mode, const ImageRect* rect);
  bool NormaliseReference();
  bool QualityPasses();
  bool MakeResult(StackRunResult* out);
  void WriteRecords();
  void Release();
  int Finish(int result);

  // A reference: the inputs must outlive the run, which holds within RunStacking.
  const StackRunInputs& in_;
  // The caller's settings, which Run, StartRecords and the allocation fallback change in place.
  StackSettings& s_;
  StackHost* host_;
  SerialExecutor serial_;
  FrameExecutor* executor_;
  bool threaded_;
  // The extra 32 bytes leave room for the file name. WorkFilePath refuses rather than cut the
  // path.
  char recordPath_[kSeriesPathSize + 32] = "";
  // With interlace records_ is 2 * frames_, one record per field.
  int32_t frames_ = 0;     // F
  int32_t records_ = 0;    // R
  // n1_ is the number of records in the final sum and n2_ the number in the first reference and
  // the comparisons, both derived from CheckSelection in Run.
  int32_t n1_ = 0, n2_ = 0;
  bool ranks_ = false;
  bool seriesOpen_ = false;
  RecordFileHead head_;
  ImageHeader resultHeader_{};
  int16_t* result_ = nullptr;
  // Either null or the same buffer as result_, so it is never freed on its own.
  int16_t* reference_ = nullptr;
  int32_t* sum_ = nullptr;
  uint32_t* count_ = nullptr;
  int16_t* dark_ = nullptr;
  int16_t* flat_ = nullptr;
  // Lets exactly one Fatal call store its text, even when several threads fail at once.
  std::atomic<bool> failed_{false};
  std::mutex saving_;
  char fatal_[128] = "";
  int done_ = 0;           // the outcome once a walk stopped: 1 aborted, 0 failed
};

// --- centring pass: frame k owns record k (or 2k and 2k + 1 with fields)

void FillRecords(FrameRecord* records, int32_t k, bool interlace, const char* name) {
  const int32_t fields = interlace ? 2 : 1;
  for (int32_t f = 0; f < fields; ++f) {
    // With interlace frame 3 owns records 6 and 7.
    FrameRecord& r = records[k * fields + f];
    r.fieldKind = interlace ? kFirstField + f : kWholeFrame;
    r.sourceFrame = k;
    r.recordFrame = k * fields + f;
    CopyName(r.seriesName, name);
    // A zero match makes Reread skip the record unless centring later gives it a value.
    r.matchValue = 0.0;
  }
}

// A successful read is done at once. A failed read still fills its records, so the later passes
// skip them, and then leaves a note.
ItemResult CentringPass::Read(int32_t k, WalkWorkspace* ws) {
  StackingRun& run = *run_;
  FrameReadError error = FrameReadError::kNone;
  if (ReadSeriesFrame(&run.series, run.series.firstNumber + k, run.series.sourceKind, &ws->frame, ws->currentName, 0,
                      &error))
    return ItemResult::kDone;
  // Only a memory failure stops the whole walk; any other read failure skips just this frame.
  if (error == FrameReadError::kMemory) {
    run.Fatal("Out of memory !");
    return ItemResult::kFailed;
  }
  const bool interlace = run.settings().Interlace == 1;
  if (run.records) FillRecords(run.records, k, interlace, ws->currentName);
  // The note order uses the frame's first record index, so notes sort as the records do. The
  // picture number k counts the frame once even with two fields.
  run.NoteFrame(interlace ? 2 * k : k, k,
                error == FrameReadError::kMismatch ? "Bild %s\npaßt nicht zu den anderen Bildern !"
                                                   : "Bild %s\nnicht ladbar !",
                ws->currentName);
  return ItemResult::kSkipped;
}

// Refills the records with the name just read and resets matchValue before ProcessFrame measures
// them.
ItemResult CentringPass::Work(int32_t k, WalkWorkspace* ws) {
  StackingRun& run = *run_;
  const bool interlace = run.settings().Interlace == 1;
  const ImageHeader* h = &run.series.header;
  if (run.records) FillRecords(run.records, k, interlace, ws->currentName);
  // Pre-treatment runs on the whole frame, before the split, so both fields get it.
  PretreatFrame(ws->frame.samples(), h, run.settings(), run.calibration);
  int16_t* fields[2] = {ws->frame.samples(), nullptr};
  if (interlace) {
    // Both field buffers are reserved before the split writes into them.
    if (!ws->field.Reserve(h) || !ws->secondField.Reserve(h)) {
      run.Fatal("Out of memory !");
      return ItemResult::kFailed;
    }
    if (SplitInterlacedFields(ws->field.samples(), ws->secondField.samples(), ws->frame.samples(), h) != IMG_OK) {
      run.Fatal("Interlaceextraction failed !");
      return ItemResult::kFailed;
    }
    fields[0] = ws->field.samples();
    fields[1] = ws->secondField.samples();
  }
  for (int32_t f = 0; f < (interlace ? 2 : 1); ++f) {
    const int32_t record = interlace ? 2 * k + f : k;
    // Each field is centred as its own record (2k + f), using the pass's mode.
    if (!ProcessFrame(&run.ctx, &ws->work, fields[f], record, mode_, run.records)) {
      run.Fatal("Out of memory !");
      return ItemResult::kFailed;
    }
  }
  return ItemResult::kDone;
}

// --- passes over recorded frames

ItemResult StackingRun::Reread(int32_t k, WalkWorkspace* ws) {
  // Reads by record, not by walk position: sourceFrame is the series frame and seriesName the name
  // recorded during centring.
  const FrameRecord& r = records[k];
  // A frame that was unreadable or not centred adds nothing and compares
  // with nothing.
  if (r.matchValue == 0.0) return ItemResult::kSkipped;
  CopyName(ws->currentName, r.seriesName);
  FrameReadError error = FrameReadError::kNone;
  // Reads as a recorded series, whatever kind the series was opened as.
  if (!ReadSeriesFrame(&series, series.firstNumber + r.sourceFrame, kSeriesRecorded, &ws->frame, ws->currentName, 0,
                       &error)) {
    if (error == FrameReadError::kMemory) {
      Fatal("Out of memory !");
      return ItemResult::kFailed;
    }
    // An unreadable frame only leaves a note and is skipped, so a re-stack goes on without it.
    NoteFrame(k, r.sourceFrame, "Bild %s\nnicht ladbar !", ws->currentName);
    return ItemResult::kSkipped;
  }
  return ItemResult::kDone;
}

// Only kDone or kFailed come back, so the callers treat anything else as failure.
ItemResult StackingRun::FieldOf(int32_t k, WalkWorkspace* ws, int16_t** field) {
  const ImageHeader* h = &series.header;
  PretreatFrame(ws->frame.samples(), h, s_, calibration);
  *field = ws->frame.samples();
  if (s_.Interlace == 1) {
    if (!ws->field.Reserve(h)) {
      Fatal("Out of memory !");
      return ItemResult::kFailed;
    }
    // fieldKind chooses which field of the frame is extracted.
    DeinterlaceImage(ws->field.samples(), ws->frame.samples(), h, records[k].fieldKind);
    *field = ws->field.samples();
  }
  return ItemResult::kDone;
}

// Lets the executor read in series order while the walk goes through the sorted records.
int64_t AddingPass::ReadPosition(int32_t k) const { return run_->records[k].sourceFrame; }

ItemResult AddingPass::Read(int32_t k, WalkWorkspace* ws) { return run_->Reread(k, ws); }

ItemResult AddingPass::Work(int32_t k, WalkWorkspace* ws) {
  StackingRun& run = *run_;
  int16_t* field = nullptr;
  // FieldOf has already stored the fatal text, so the walk just ends.
  if (run.FieldOf(k, ws, &field) != ItemResult::kDone) return ItemResult::kFailed;
  // kAddStored adds the field at the centre stored in record k, with no new centring.
  if (!ProcessFrame(&run.ctx, &ws->work, field, k, kAddStored, run.records)) {
    run.Fatal("Out of memory !");
    return ItemResult::kFailed;
  }
  const StackSettings& s = run.settings();
  // Sorted pictures are saved only on a ranked pass with logging, SafeSort and a host.
  if (ranked_ && s.Protokoll == 1 && s.SafeSort == 1 && run.host()) {
    char name[kSeriesPathSize + 64];
    // The name carries both the sorted position k and the original record number.
    RankedPictureName(name, sizeof name, s.SortPicPath, k, run.records[k].recordFrame);
    run.SaveRankedPicture(name, field);
  }
  return ItemResult::kDone;
}

int64_t ComparisonPass::ReadPosition(int32_t k) const { return run_->records[k].sourceFrame; }

ItemResult ComparisonPass::Read(int32_t k, WalkWorkspace* ws) { return run_->Reread(k, ws); }

// Uses the same field preparation as adding: pre-treatment, deinterlace, noise filter and
// amplification, all in place, before correlating with the reference.
ItemResult ComparisonPass::Work(int32_t k, WalkWorkspace* ws) {
  StackingRun& run = *run_;
  const StackSettings& s = run.settings();
  const ImageHeader* h = &run.series.header;
  int16_t* field = nullptr;
  if (run.FieldOf(k, ws, &field) != ItemResult::kDone) return ItemResult::kFailed;
  FrameRecord& r = run.records[k];
  // The centres are in sum pixels, the field and the reference at frame size.
  const int32_t f = run.ctx.factor;
  // For example, with factor 2, a reference x of 400 and a centre x of 380, the shift is 10 frame
  // pixels. The integer division truncates toward zero.
  const int32_t shift[2] = {(run.ctx.referencePoint[0] - r.centreX) / f, (run.ctx.referencePoint[1] - r.centreY) / f};
  ApplyNoiseFilterAndRgbAlignment(field, h, s, &ws->work.scratch, nullptr);
  ApplyPreAmplification(field, h, s);
  // Without a quality box (comparison only) the object mask decides.
  const bool boxed = r.qualityBox.w > 0 && r.qualityBox.h > 0;
  double correlation = 0.0;
  // The factor argument is 1 because both the field and the reference are at frame size.
  const ImageResult result =
      CompareWithReference(&correlation, field, run.reference(), h, 1, shift, boxed ? &r.qualityBox : nullptr);
  if (result == IMG_NO_MEMORY) {
    run.Fatal("Out of memory !");
    return ItemResult::kFailed;
  }
  // Any failure other than memory gives distortion 0 instead of stopping the walk.
  r.distortion = result == IMG_OK ? correlation : 0.0;
  return ItemResult::kDone;
}

// --- the run

bool RunPass::ReadsOnAnyThread() const { return run_->readsConcurrently; }

// The text is cut to the buffer. Its order puts the current walk number above item k, so notes
// from earlier walks win.
void StackingRun::NoteFrame(int32_t k, int32_t picture, const char* format, const char* name) {
  char text[kSeriesPathSize + 96];
  std::snprintf(text, sizeof text, format, name);
  notes.Add(text, NoteOrder(ctx.walk, k), picture);
}

// The mutex keeps concurrent Work calls from saving at the same time through the host.
void StackingRun::SaveRankedPicture(const char* name, const int16_t* samples) {
  std::lock_guard<std::mutex> guard(saving_);
  host_->SavePicture(name, "PNG", 0, samples, &series.header);
}

// Only the first text is kept. Walk reads fatal_ only after the walk has ended.
void StackingRun::Fatal(const char* text) {
  bool expected = false;
  if (failed_.compare_exchange_strong(expected, true)) std::snprintf(fatal_, sizeof fatal_, "%s", text);
}

// Each walk gets a new number for note order. done_ becomes 1 after an abort and 0 after a
// failure, and a failure without stored text reports out of memory.
bool StackingRun::Walk(FramePass* pass, int32_t count) {
  ++ctx.walk;
  const WalkResult r = WalkFrames(executor_, pass, count, host_);
  if (r == WalkResult::kCompleted) return true;
  done_ = r == WalkResult::kAborted ? 1 : 0;
  if (r == WalkResult::kFailed && host_) host_->Message(HostMessage::kError, fatal_[0] ? fatal_ : "Out of memory !");
  return false;
}

// Frames are centred one by one until one sets the reference point, so
// that no frame is added before it exists; the rest may go in any order.
bool StackingRun::CentringWalk(CentringPass* pass, int32_t frames) {
  // Runs one item at a time until a frame sets the reference point. For example, if frames 0 and 1
  // cannot be read and frame 2 sets it, frames 3 to F - 1 then go in one Run.
  ++ctx.walk;
  int32_t k = 0;
  WalkResult r = WalkResult::kCompleted;
  while (k < frames && !ctx.referenceSet && r == WalkResult::kCompleted) {
    r = executor_->Run(pass, k, k + 1, host_);
    ++k;
  }
  // Skipped when every frame went one by one or the walk already stopped.
  if (r == WalkResult::kCompleted && k < frames) r = executor_->Run(pass, k, frames, host_);
  if (r == WalkResult::kCompleted) return true;
  done_ = r == WalkResult::kAborted ? 1 : 0;
  if (r == WalkResult::kFailed && host_) host_->Message(HostMessage::kError, fatal_[0] ? fatal_ : "Out of memory !");
  return false;
}

// The sum has one entry per sample and the count one per pixel, both at work size.
void StackingRun::ClearSum() {
  const size_t samples = PictureSamples(&ctx.workHeader);
  const size_t pixels = size_t(ctx.workHeader.width) * size_t(ctx.workHeader.height);
  std::memset(sum_, 0, samples * sizeof *sum_);
  std::memset(count_, 0, pixels * sizeof *count_);
  ctx.framesAdded = 0;
}

// ranked marks the final passes, which may save the sorted pictures.
bool StackingRun::Adding(int32_t count, StepFormat format, bool ranked) {
  // Every adding pass starts from an empty sum: the result holds exactly
  // the frames the pass chose.
  ClearSum();
  AddingPass pass(this, format, count, ranked);
  return Walk(&pass, count);
}

bool StackingRun::Comparing(int32_t count, StepFormat format) {
  ComparisonPass pass(this, format, count);
  return Walk(&pass, count);
}

// Divides the sum by the counts into dst. A failure reports, sets done_ to 0 and stops the run.
bool StackingRun::Normalise(int16_t* dst, const ImageHeader* dstHeader, int32_t mode, const ImageRect* rect) {
  if (DivideSumByCount(&ctx.workHeader, dstHeader, dst, sum_, count_, mode, rect) == IMG_OK) return true;
  if (host_) host_->Message(HostMessage::kError, "Summenbild nicht zu normieren !");
  done_ = 0;
  return false;
}

// The reference always has the frame's size.
bool StackingRun::NormaliseReference() {
  // Factor 2 or 4 averages blocks down to frame size; any other factor normalises the whole sum.
  const int32_t mode = ctx.factor == 2 ? kNormaliseBlocks2 : ctx.factor == 4 ? kNormaliseBlocks4 : kNormaliseWhole;
  return Normalise(reference_, &ctx.frameHeader, mode, nullptr);
}

// A full run deletes the old record file and withdraws re-stacking until a new file is written. A
// re-stack needs the automatic check method, loads the file, and restores the settings the
// recorded run used.
bool StackingRun::StartRecords() {
  if (!WorkFilePath(recordPath_, sizeof recordPath_, in_.programDirectory, kRecordFileName)) {
    // A cut name would read or replace some other file.
    const std::string text = std::string("Der Programmordner\n") + in_.programDirectory + "\nist zu lang für \"" +
                             kRecordFileName + "\" !";
    if (host_) host_->Message(HostMessage::kError, text.c_str());
    return false;
  }
  if (!in_.fullRun) {
    // A re-stack without the automatic method stops with no message.
    if (s_.CheckMethod != kCheckAutomatic) return false;
    const RecordFileStatus status = ReadRecordFile(recordPath_, &head_, &records);
    if (status != RecordFileStatus::kOk) {
      char text[sizeof recordPath_ + 96];
      if (status == RecordFileStatus::kBroken)
        std::snprintf(text, sizeof text, "%s\nist beschädigt: die Bilder können nicht erneut überlagert werden !",
                      recordPath_);
      else
        std::snprintf(text, sizeof text, status == RecordFileStatus::kMemory ? "Out of memory !" : "%s\nnicht ladbar !",
                      recordPath_);
      if (host_) host_->Message(HostMessage::kError, text);
      return false;
    }
    // Writes the recorded series name back into the caller's buffer, so OpenSeries opens that
    // series.
    CopyName(in_.seriesName, head_.seriesName);
    records_ = head_.recordCount;
    s_.Interlace = head_.interlace;
    s_.Superres = head_.superres;
    s_.Subpixelfactor = head_.subpixelfactor;
    s_.SubpixPart = head_.subpixPart;
    s_.SubpixOrigsize = head_.subpixOrigsize;
    s_.ExcludeBorder = head_.excludeBorder;
    // The frames of the recorded run, whatever the settings say now.
    if (head_.fitNthPic > 0) s_.FitNthPic = head_.fitNthPic;
    if (head_.addpicsource >= 0 && head_.addpicsource <= kSeriesNumbered) s_.Addpicsource = head_.addpicsource;
    // A re-stack always ranks with the automatic method.
    s_.CheckMethod = kCheckAutomatic;
    s_.Qualitycheck = 1;
  } else {
    std::remove(recordPath_);
    if (host_) host_->SetRestackAvailable(false);
  }
  return true;
}

// Returns null without a message when the switch is off or pre-processing is off. A load failure
// turns the switch off and reports an error for a wrong size, otherwise a note.
int16_t* StackingRun::LoadCalibration(const char* path, int32_t* on, const char* missing, const char* mismatch) {
  if (!*on || s_.Preprocess != 1) return nullptr;
  bool wrongSize = false;
  int16_t* samples = LoadCalibrationFrame(in_.services.pictures, path, series.header, &wrongSize);
  if (!samples) {
    if (host_) host_->Message(wrongSize ? HostMessage::kError : HostMessage::kNote, wrongSize ? mismatch : missing);
    *on = 0;
  }
  return samples;
}

// Without a store the run owns the frame in *own, which Release frees. With a store any previous
// frame there is released first, and Finish frees the stored one. A null frame leaves the store
// null.
const int16_t* StackingRun::Keep(int16_t** store, int16_t** own, int16_t* samples) {
  if (!store) return *own = samples;
  if (*store && host_) host_->ReleaseBuffer(store);
  FreeMem(store);   // without a host
  return *store = samples;
}

// Zero samples count as failure, and a half-successful allocation is undone. ctx gets the pointers
// only when both exist.
bool StackingRun::AllocateSum() {
  const size_t samples = PictureSamples(&ctx.workHeader);
  const size_t pixels = size_t(ctx.workHeader.width) * size_t(ctx.workHeader.height);
  sum_ = static_cast<int32_t*>(AllocArray(samples, sizeof(int32_t)));
  count_ = static_cast<uint32_t*>(AllocArray(pixels, sizeof(uint32_t)));
  if (samples && sum_ && count_) {
    ctx.sum = sum_;
    ctx.count = count_;
    return true;
  }
  FreeMem(&sum_);
  FreeMem(&count_);
  if (host_) host_->Message(HostMessage::kNote, "Out of memory.");
  return false;
}

// The header stores everything StartRecords restores on a re-stack, including the reference point,
// so a re-stack needs no centring walk.
void StackingRun::WriteRecords() {
  std::snprintf(head_.seriesName, sizeof head_.seriesName, "%s", in_.seriesName);
  head_.recordCount = records_;
  head_.sumHeader = ctx.workHeader;
  head_.resultHeader = resultHeader_;
  head_.referenceX = ctx.referencePoint[0];
  head_.referenceY = ctx.referencePoint[1];
  head_.fitNthPic = s_.FitNthPic;
  head_.addpicsource = s_.Addpicsource;
  head_.interlace = s_.Interlace;
  head_.superres = s_.Superres;
  head_.subpixelfactor = s_.Subpixelfactor;
  head_.subpixPart = s_.SubpixPart;
  head_.subpixOrigsize = s_.SubpixOrigsize;
  head_.excludeBorder = s_.ExcludeBorder;
  // The re-stack command comes back only with a whole file.
  if (WriteRecordFile(recordPath_, head_, records) && host_) host_->SetRestackAvailable(true);
}

// With sharpness only, the sharpest records are added. With distortion, references are built,
// compared and sorted over two cycles before the final sum.
bool StackingRun::QualityPasses() {
  if (s_.CheckSharpness) {
    if (host_) host_->ShowStep("Sortiere nach Schärfe ...");
    // The protocol is written after the sort values are computed and before the records are sorted
    // by them.
    ComputeSortValues(records, records_);
    if (s_.Protokoll == 1 && s_.CheckMethod == kCheckAutomatic) {
      if (host_) host_->ShowStep("Erzeuge Protokoll ...");
      if (s_.Logfile == 1) WriteProtocol(s_.Logfilename, records, records_);
    }
    SortBySharpness(records, records_);
  }
  if (!s_.CheckDistortion) {
    // CutAtRejected shortens the count at the first rejected record of the sorted order.
    n1_ = CutAtRejected(records, n1_);
    return Adding(n1_, kAddFinal, true);
  }
  if (s_.CheckSharpness) {
    // n2_ never exceeds n1_, so the first reference uses no frame the final sum excludes.
    const int32_t cut = CutAtRejected(records, n1_);
    if (cut != n1_) {
      n1_ = cut;
      n2_ = std::min(n2_, n1_);
    }
    // The best n2_ by sharpness form the first reference, normalised into reference_ (the result
    // buffer). Those same records are then compared with it and sorted by distortion.
    if (!Adding(n2_, kFirstReference, false) || !NormaliseReference() || !Comparing(n2_, kCompareFirst)) return false;
    if (host_) host_->ShowStep("Sortiere nach Verzerrung ...");
    SortByDistortion(records, n2_);
    if (!Adding(n1_, threaded_ ? kAddSecondReference : kAddSecond, false)) return false;
  } else {
    // Comparison only: the first reference is the sum of the centring pass
    // (a re-stack has none and adds every frame first).
    if (!in_.fullRun && !Adding(records_, kFirstReference, false)) return false;
    if (!NormaliseReference() || !Comparing(records_, threaded_ ? kCompareProvisional : kCompareFirst)) return false;
    if (host_) host_->ShowStep("Sortiere nach Verzerrung ...");
    SortByDistortion(records, records_);
    // The n1_ least distorted records form the second reference.
    if (!Adding(n1_, threaded_ ? kAddSecondReference : kAddFirst, false)) return false;
  }
  // The second comparison cycle.
  if (s_.CheckSharpness) n1_ = CutAtRejected(records, n1_);
  // The second reference is compared over n2_ records, and then all records are sorted again
  // before the final sum.
  if (!NormaliseReference() || !Comparing(n2_, threaded_ ? kCompareSecondReference : kCompareSecond)) return false;
  if (host_) host_->ShowStep(threaded_ ? "Sortiere zweites Mal nach Verzerrung ..." : "Sortiere nach Verzerrung ...");
  SortByDistortion(records, records_);
  return Adding(n1_, kAddFinal, true);
}

bool StackingRun::MakeResult(StackRunResult* out) {
  if (host_) host_->ShowStep(threaded_ ? "Erzeuge fertiges Summenbild ..." : "Erzeuge Summenbild ...");
  // With nothing added there is no result, and the stored frame notes are shown first.
  if (ctx.framesAdded == 0) {
    // The frames' failures are the cause: they come first.
    notes.Show(host_);
    if (host_) host_->Message(HostMessage::kError, "Kein Bild konnte überlagert werden !");
    done_ = 0;
    return false;
  }
  const int32_t f = ctx.factor;
  int32_t mode = kNormaliseWhole;
  ImageRect cut;
  const ImageRect* rect = nullptr;
  // SubpixPart cuts a frame-sized window around the reference point from the enlarged sum. For
  // example, with a 640-pixel frame width and a reference x of 100, x becomes 0; near the right
  // edge x is pulled back so the window stays inside the sum.
  if (f > 1 && s_.SubpixPart) {
    const int32_t fw = ctx.frameHeader.width, fh = ctx.frameHeader.height;
    const int32_t sw = ctx.workHeader.width, sh = ctx.workHeader.height;
    int32_t x = std::max(ctx.referencePoint[0] - fw / 2, 0), y = std::max(ctx.referencePoint[1] - fh / 2, 0);
    if (x + fw > sw) x = sw - fw - 1;
    if (y + fh > sh) y = sh - fh - 1;
    cut = {x, y, fw, fh};
    rect = &cut;
    mode = kNormaliseRect;
  } else if (f > 1 && s_.SubpixOrigsize) {
    mode = f == 2 ? kNormaliseBlocks2 : kNormaliseBlocks4;
  }
  if (!Normalise(result_, &resultHeader_, mode, rect)) return false;
  // The safety copy is saved without messages, and its outcome does not affect the run.
  if (s_.Safetycopy == 1 && host_) host_->SavePicture("resultcopy.fts", "fts", 0, result_, &resultHeader_);
  if (in_.targetFile) {
    const size_t n = std::strlen(in_.targetFile);
    // The last four characters are the type, so "moon.png" gives ".png"; a name of four or fewer
    // characters is passed whole.
    const char* extension = in_.targetFile + (n > 4 ? n - 4 : 0);
    // Messages on: the saver says why it failed. A result that is not on
    // disk is a failed run, never one shown as done.
    const bool saved = host_ && host_->SavePicture(in_.targetFile, extension, 1, result_, &resultHeader_);
    // The buffer is freed whether or not the save worked, because the caller gets no samples in
    // this case.
    FreeMem(&result_);
    if (!saved) done_ = 0;
    return saved;
  }
  // Ownership passes to the caller; clearing result_ keeps Release from freeing it.
  out->samples = result_;
  out->header = resultHeader_;
  InitImageMetadata(&out->metadata);
  std::snprintf(out->metadata.path, sizeof out->metadata.path, "Resultatbild");
  std::snprintf(out->metadata.fileName, sizeof out->metadata.fileName, "Summenbild");
  result_ = nullptr;
  return true;
}

int StackingRun::Run(StackRunResult* out) {
  SetElapsedTimeHost(host_);
  // Any failure returns through Finish, which releases everything and shows the notes.
  if (!StartRecords()) return Finish(0);
  ClampStackSettings(&s_);
  // The quality mode by the mix of sharpness and comparison.
  ranks_ = RanksFrames(s_);
  if (s_.CheckMethod == kCheckAutomatic) {
    // For example, Checkmix 0.5 turns both checks on, 0 turns on distortion only, and 1 turns on
    // sharpness only.
    s_.CheckSharpness = s_.Checkmix >= 0.01 ? 1 : 0;
    s_.CheckDistortion = s_.Checkmix <= 0.99 ? 1 : 0;
  } else {
    s_.CheckSharpness = s_.CheckDistortion = 0;
  }
  // One of the two ways to bring an enlarged result back to the frame's size.
  if (s_.SubpixPart && s_.SubpixOrigsize) s_.SubpixOrigsize = 0;

  SeriesServices services = in_.services;
  // The series reader skips frames by the clamped FitNthPic, not by the caller's services.
  services.fitNthPic = s_.FitNthPic;
  // Set before OpenSeries, so Release calls CloseSeries even when opening fails.
  seriesOpen_ = true;
  if (!OpenSeries(&series, in_.seriesName, s_.Addpicsource, 1, services)) return Finish(0);
  frames_ = series.frameCount;
  readsConcurrently = SeriesReadsConcurrently(&series);
  calibration.dark = Keep(in_.darkFrame, &dark_,
                          LoadCalibration(s_.Darkcurrent, &s_.IsDarkcurrent, "Es wurde kein Dunkelstromfile angegeben.",
                                          "Dunkelstrom paßt nicht zu Bildern !"));
  calibration.flat = Keep(in_.flatField, &flat_,
                          LoadCalibration(s_.Flatfield, &s_.IsFlatfield, "Es wurde kein Flatfieldfile angegeben.",
                                          "Flatfieldfile paßt nicht zu Bildern !"));

  // A re-stack keeps the record count from the file.
  if (in_.fullRun) records_ = s_.Interlace == 1 ? 2 * frames_ : frames_;
  if (ranks_) {
    // For example, with R = 200 and CheckSelection 0.3, n1_ = 60 and n2_ = ceil(200 * 0.3^0.5) =
    // 110. Both are capped at R.
    n1_ = int32_t(std::min<double>(records_, std::ceil(records_ * s_.CheckSelection)));
    n2_ = int32_t(std::min<double>(records_, std::ceil(records_ * std::pow(s_.CheckSelection, s_.Checkmix))));
    if (in_.fullRun) {
      records = static_cast<FrameRecord*>(AllocArray(size_t(records_) + kSpareRecords, sizeof(FrameRecord)));
      // Without records the run goes on unranked instead of failing.
      if (!records) {
        s_.CheckMethod = kCheckNone;
        s_.CheckSharpness = s_.CheckDistortion = 0;
        ranks_ = false;
      }
    }
  }

  SetupFrameRun(&ctx, &series.header, &s_);
  ctx.host = host_;
  ctx.notes = &notes;
  ctx.pattern = in_.pattern;
  // A re-stack takes the recorded reference point and marks it set, because no centring walk runs.
  if (!in_.fullRun) {
    ctx.referencePoint[0] = head_.referenceX;
    ctx.referencePoint[1] = head_.referenceY;
    ctx.referenceSet = true;
  }
  // Only an enlarged result keeps the work size; the two ways back give frame size.
  const bool enlarged = ctx.factor > 1 && !s_.SubpixPart && !s_.SubpixOrigsize;
  resultHeader_ = enlarged ? ctx.workHeader : ctx.frameHeader;
  if (!AllocateSum()) return Finish(0);

  if (in_.fullRun) {
    // Frames are added while they are centred only where that sum is used:
    // without ranking it is the result, in comparison-only mode the first
    // reference.
    const int32_t mode = ranks_ && s_.CheckSharpness ? kCentreAndMeasure : kCentreMeasureAdd;
    CentringPass pass(this, ranks_ ? kCentringRanked : kCentring, frames_, mode);
    if (!CentringWalk(&pass, frames_)) return Finish(done_);
    // Records are written before the quality passes, so a later re-stack can start from this
    // centring.
    if (ranks_) WriteRecords();
  }

  // Allocated after centring, because reference_ and the final result share this buffer.
  result_ = static_cast<int16_t*>(AllocArray(PictureSamples(&resultHeader_), sizeof(int16_t)));
  if (!result_) {
    if (host_) host_->Message(HostMessage::kError, "Out of memory !");
    return Finish(0);
  }
  // MakeResult overwrites the reference last, so the sharing is harmless.
  reference_ = ranks_ && s_.CheckDistortion ? result_ : nullptr;
  if (ranks_ && !QualityPasses()) return Finish(done_);
  if (!MakeResult(out)) return Finish(done_);
  // The records are copied in the order the last sort left them.
  if (records) out->records.assign(records, records + records_);
  return Finish(1);
}

// Runs from Finish and again from the destructor. Resetting seriesOpen_ keeps the series from
// being closed twice.
void StackingRun::Release() {
  FreeMem(&sum_);
  FreeMem(&count_);
  FreeMem(&result_);
  FreeMem(&records);
  FreeMem(&dark_);
  FreeMem(&flat_);
  if (seriesOpen_) CloseSeries(&series);
  seriesOpen_ = false;
}

int StackingRun::Finish(int result) {
  if (host_) host_->ShowElapsed();
  Release();
  // Calibration frames kept in the caller's stores are released here too, so none outlive the run.
  for (int16_t** store : {in_.darkFrame, in_.flatField}) {
    if (!store || !*store) continue;
    if (host_) host_->ReleaseBuffer(store);
    FreeMem(store);
  }
  // Shows the single note for frames that could not be used, after everything is released.
  notes.Show(host_);
  SetElapsedTimeHost(nullptr);
  // The operators' kept work memory is of no use between runs.
  ReleaseWorkMemory();
  return result;
}

}  // namespace

// Missing settings, series name or output returns 0 without a message. The output is reset before
// the run.
int RunStacking(const StackRunInputs& in, StackRunResult* out) {
  if (!in.settings || !in.seriesName || !out) return 0;
  *out = StackRunResult{};
  StackingRun run(in);
  return run.Run(out);
}
