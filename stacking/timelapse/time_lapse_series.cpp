/*
 * Turns a numbered picture series into a numbered JPEG series, one source at a time. The names are
 * split once from the first source. TimeLapseWriter then serves as a frame-walk pass: Open checks
 * the request and counts the sources, Read loads each source through the pre-treatment chain into
 * buffer A (the first) or B, Work writes the fades, sources and blended in-between pictures, and
 * Close frees every buffer. After each middle item A and B swap, so A holds the previous source.
 * Source 0 sets first_ and out_, which size every buffer; every later source must match it.
 */
#include "stacking/timelapse/time_lapse_series.h"

#include <cstdio>
#include <cstring>

#include "imagelib/colour_channels.h"
#include "imagelib/contrast.h"
#include "imagelib/primitives.h"
#include "stacking/frame/pretreatment.h"

namespace {

constexpr char kOutputStem[] = "pic_";
constexpr char kOutputExtension[] = ".jpg";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Example: with s = 8, sample 1000 at step 3 is (1000 / 8) x 3 = 375.
void FadePicture(int16_t* out, const int16_t* a, size_t n, int32_t k, int32_t s) {
  for (size_t i = 0; i < n; ++i) out[i] = int16_t(FadeSample(a[i], k, s));
}

// Example: a = 100, b = 200, k = 1, m = 2 give t = 50 + 100 = 150 and 75 + 100 = 175; at k = m the
// result is b / 2 + max(a, b) / 2.
void BlendPicture(int16_t* out, const int16_t* a, const int16_t* b, size_t n, int32_t k, int32_t m) {
  for (size_t i = 0; i < n; ++i) out[i] = int16_t(BlendSample(a[i], b[i], k, m));
}

int64_t TimeLapsePictureCount(int32_t sources, int32_t intpict, bool fadeIn, bool fadeOut) {
  if (sources < 1) return 0;
  const int64_t fades = (fadeIn ? 1 : 0) + (fadeOut ? 1 : 0);
  // Example: 3 sources, intpict 1 and both fades give 2 x 4 + 1 + 2 x 2 = 13. This matches Work's
  // 4 fade-in pictures, 1 first picture, 2 blends for each of the 2 later sources and 4 fade-out
  // pictures.
  return fades * FadeSteps(intpict) + 1 + int64_t(sources - 1) * (intpict + 1);
}

SourceNameError SplitTimeLapseNames(const char* source, const char* targetDir, TimeLapseNames* names) {
  *names = TimeLapseNames{};
  SplitNumberedName(names->sourcePrefix, names->extension, &names->width, &names->first, source, kSeriesNumbered);
  if (names->width == 0) return SourceNameError::kNoDigits;
  // The name helper keeps the head of a longer number in the prefix; such a
  // series cannot be named digit for digit.
  const size_t prefixLength = std::strlen(names->sourcePrefix);
  if (prefixLength > 0 && IsDigit(names->sourcePrefix[prefixLength - 1])) return SourceNameError::kTooManyDigits;
  // A null target directory counts as empty.
  std::snprintf(names->outputPrefix, sizeof names->outputPrefix, "%s%s", targetDir ? targetDir : "", kOutputStem);
  return SourceNameError::kNone;
}

void TimeLapseSourceName(char* name, const TimeLapseNames& names, int32_t index) {
  name[0] = '\0';
  // Source numbers continue from the first's: index 2 of a series starting at 17 asks for number
  // 19.
  MakeNumberedName(name, names.sourcePrefix, names.extension, names.width, names.first + index);
}

void TimeLapseOutputName(char* name, const TimeLapseNames& names, int32_t number) {
  name[0] = '\0';
  MakeNumberedName(name, names.outputPrefix, kOutputExtension, names.width, number);
}

int TimeLapseOutputHeader(const ImageHeader& source, int32_t resizefak, ImageHeader* out) {
  *out = source;
  // Example: 1000 x 750 at factor 6 gives 166 x 125; a picture 5 wide gives width 0 and the result
  // 0.
  if (resizefak > 1) {
    out->width = source.width / resizefak;
    out->height = source.height / resizefak;
  }
  return out->width > 0 && out->height > 0 ? 1 : 0;
}

// --- the writer

TimeLapseWriter::TimeLapseWriter(const TimeLapseRequest& request, PictureLoader* pictures, StackHost* host)
    : r_(request), s_(request.settings), pictures_(pictures), host_(host) {}

// A format without %s ignores the name. Returns 0 after freeing the buffers, so Open returns false
// through it.
int TimeLapseWriter::Fail(const char* format, const char* name) {
  char text[kSeriesPathSize + 160];
  std::snprintf(text, sizeof text, format, name ? name : "");
  if (host_) host_->Message(HostMessage::kError, text);
  Close();
  return 0;
}

bool TimeLapseWriter::Open(int32_t* items) {
  *items = 0;
  // Frees any buffers an earlier pass left before anything is counted.
  Close();
  written_ = sources_ = 0;
  if (!r_.source || !r_.source[0]) return Fail("Es wurde kein erstes Quellbild gewählt !");
  if (!r_.targetDir || !r_.targetDir[0]) return Fail("Es wurde kein Zielverzeichnis gewählt !");
  if (r_.intpict < kMinIntpict || r_.intpict > kMaxIntpict || r_.resizefak < kMinResizefak ||
      r_.resizefak > kMaxResizefak)
    return Fail("Zwischenbilder oder Skalierungsfaktor außerhalb der Grenzen !");
  switch (SplitTimeLapseNames(r_.source, r_.targetDir, &names_)) {
    case SourceNameError::kNoDigits:
      return Fail("Bild %s\nträgt keine Nummer vor der Endung !", r_.source);
    case SourceNameError::kTooManyDigits:
      return Fail("Die Nummer von Bild %s\nhat mehr als 8 Stellen !", r_.source);
    case SourceNameError::kNone:
      break;
  }
  char last[kSeriesPathSize];
  // Output picture 0 is formed only to see whether the names fit the target directory.
  TimeLapseOutputName(last, names_, 0);
  if (!last[0]) return Fail("Zielverzeichnis %s\nist ein zu langer Name !", r_.targetDir);
  // Items are sources + 1: the last one reads nothing and writes the fade-out.
  sources_ = CountNumberedFiles(r_.source);
  if (sources_ < 1) return Fail("Bild %s\nnicht ladbar !", r_.source);
  *items = sources_ + 1;
  return true;
}

// Runs from ReadSource of source 0, after first_ is set, since each frame is checked against it.
// Switching a frame off changes only this writer's copy s_, so later sources skip it.
int TimeLapseWriter::LoadCalibration() {
  struct Frame {
    int32_t* on;
    const char* path;
    int16_t** samples;
    const char* missing;
    const char* mismatch;
  };
  const Frame frames[] = {
      {&s_.IsDarkcurrent, s_.Darkcurrent, &dark_, "Es wurde kein Dunkelstromfile angegeben.",
       "Dunkelstrom paßt nicht zu Bildern !"},
      {&s_.IsFlatfield, s_.Flatfield, &flat_, "Es wurde kein Flatfieldfile angegeben.",
       "Flatfieldfile paßt nicht zu Bildern !"},
  };
  // As in a stacking run: a frame that cannot serve is noted and switched off.
  for (const Frame& f : frames) {
    if (!*f.on || s_.Preprocess != 1) continue;
    bool mismatch = false;
    *f.samples = LoadCalibrationFrame(pictures_, f.path, first_, &mismatch);
    if (*f.samples) continue;
    // A frame that did not load is a note; one that does not fit the pictures is an error.
    if (host_) host_->Message(mismatch ? HostMessage::kError : HostMessage::kNote, mismatch ? f.mismatch : f.missing);
    *f.on = 0;
  }
  return 1;
}

int TimeLapseWriter::ReadSource(int32_t index, FrameBuffer* into) {
  char name[kSeriesPathSize];
  TimeLapseSourceName(name, names_, index);
  ImageHeader h;
  InitImageHeader(&h);
  if (!name[0] || !pictures_ || !pictures_->Load(name, &loaded_, &h)) return Fail("Bild %s\nnicht ladbar !", name);
  // Source 0 fixes first_ and out_ and reserves A, B and the work buffer at the output size; the
  // calibration frames load only after that.
  if (index == 0) {
    first_ = h;
    if (!TimeLapseOutputHeader(h, r_.resizefak, &out_))
      return Fail("Bild %s\nist zu klein für den Skalierungsfaktor !", name);
    if (!a_.Reserve(&out_) || !b_.Reserve(&out_) || !work_.Reserve(&out_))
      return Fail("Nicht genug Speicher !");
    LoadCalibration();
  } else if (h.width != first_.width || h.height != first_.height ||
             (h.colourType == kColourRgb) != (first_.colourType == kColourRgb)) {
    // Buffer B is sized for the first picture.
    return Fail("Bild %s\npaßt nicht zu den anderen Bildern !", name);
  }

  // The same chain for every source.
  const CalibrationFrames calibration = {dark_, flat_};
  // Every source is treated under first_, the header of source 0; the size check above makes this
  // hold.
  PretreatFrame(loaded_.samples(), &first_, s_, calibration);
  int32_t filterError = 0;
  // A filter failure is reported only when it sets a nonzero error number; the picture goes on
  // through the chain either way.
  if (!ApplyNoiseFilterAndRgbAlignment(loaded_.samples(), &first_, s_, &scratch_, &filterError) && filterError &&
      host_) {
    char text[64];
    std::snprintf(text, sizeof text, "Rauschfilterfehler Nr. %ld !", long(filterError));
    host_->Message(HostMessage::kError, text);
  }
  ApplyPreAmplification(loaded_.samples(), &first_, s_);

  const size_t n = PictureSamples(&out_);
  if (r_.resizefak < 2)
    std::memcpy(into->samples(), loaded_.samples(), n * sizeof(int16_t));
  else
    BinImage(into->samples(), loaded_.samples(), &first_, r_.resizefak);
  // A failed enlargement (a picture narrower than 2) leaves the red channel as it is.
  if (out_.colourType == kColourRgb) AlignColourChannels(into->samples(), into->samples(), &out_, 0, 0, 0, 0, 0, 1);
  if (r_.contrastLut) {
    const ImageRect all = {0, 0, out_.width, out_.height};
    ApplyLut(&all, &out_, into->samples(), into->samples(), r_.contrastLut);
  }
  return 1;
}

int TimeLapseWriter::Write(const int16_t* samples) {
  char name[kSeriesPathSize];
  // Output numbers come from written_, so they run on from 0 across fades, sources and blends.
  TimeLapseOutputName(name, names_, written_);
  if (!name[0]) return Fail("Zielverzeichnis %s\nist ein zu langer Name !", r_.targetDir);
  // The save dispatcher names its own failures.
  if (!host_ || !host_->SavePicture(name, kOutputExtension, 1, samples, &out_)) {
    Close();
    return 0;
  }
  ++written_;
  host_->ShowStep(name);
  // Keeps the windows alive; the series has no abort.
  host_->Poll();
  return 1;
}

int TimeLapseWriter::WriteFade(int32_t from, int32_t to, int32_t step) {
  const int32_t s = FadeSteps(r_.intpict);
  const size_t n = PictureSamples(&out_);
  // Runs k from `from` to `to` inclusive in the direction of step. k never reaches s, so only the
  // source steps write the full picture. Example: intpict 3 gives s = 8 and steps 0..7.
  for (int32_t k = from; k != to + step; k += step) {
    FadePicture(work_.samples(), a_.samples(), n, k, s);
    if (!Write(work_.samples())) return 0;
  }
  return 1;
}

void TimeLapseWriter::StepText(int32_t, char* text, size_t capacity) {
  // Write names every picture as it is written.
  if (capacity) text[0] = '\0';
}

ItemResult TimeLapseWriter::Read(int32_t k, WalkWorkspace*) {
  if (k >= sources_) return ItemResult::kDone;
  return ReadSource(k, k == 0 ? &a_ : &b_) ? ItemResult::kDone : ItemResult::kFailed;
}

ItemResult TimeLapseWriter::Work(int32_t k, WalkWorkspace*) {
  const int32_t s = FadeSteps(r_.intpict);
  if (k == 0) {
    // The fade-in starts at black (k = 0) and stops one step short of the picture, which follows.
    if (r_.fadeIn && !WriteFade(0, s - 1, 1)) return ItemResult::kFailed;
    return Write(a_.samples()) ? ItemResult::kDone : ItemResult::kFailed;
  }
  if (k < sources_) {
    // Without in-between pictures B is written as loaded; otherwise m = intpict + 1 blends are
    // written, the last at k = m.
    if (r_.intpict == 0) {
      if (!Write(b_.samples())) return ItemResult::kFailed;
    } else {
      const int32_t m = r_.intpict + 1;
      const size_t n = PictureSamples(&out_);
      for (int32_t i = 1; i <= m; ++i) {
        BlendPicture(work_.samples(), a_.samples(), b_.samples(), n, i, m);
        if (!Write(work_.samples())) return ItemResult::kFailed;
      }
    }
    // B becomes A, so the next item blends from this source and the fade-out fades from the last
    // one.
    a_.Swap(&b_);
    return ItemResult::kDone;
  }
  if (r_.fadeOut && !WriteFade(s - 1, 0, -1)) return ItemResult::kFailed;
  if (host_) host_->ShowStep("Fertig");
  Close();
  return ItemResult::kDone;
}

void TimeLapseWriter::Close() {
  loaded_.Release();
  a_.Release();
  b_.Release();
  work_.Release();
  scratch_.Release();
  FreeMem(&dark_);
  FreeMem(&flat_);
}

int WriteTimeLapse(const TimeLapseRequest& request, PictureLoader* pictures, StackHost* host) {
  TimeLapseWriter writer(request, pictures, host);
  // SerialExecutor runs the items in order on this thread, as the swap of A and B requires.
  SerialExecutor serial;
  // The series has no abort: the walk asks the host nothing, the writer
  // keeps the windows alive after every picture.
  return WalkSource(&serial, &writer, nullptr) == WalkResult::kCompleted ? 1 : 0;
}
