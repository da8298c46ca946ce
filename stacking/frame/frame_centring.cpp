/*
 * Finds each frame's centre by the configured fit method and adds the shifted frame into a shared
 * sum, row band by row band. SetupFrameRun must run first: it fills the context with the frame
 * header, the sum factor, a work header enlarged by that factor, and, for pattern methods, a fixed
 * reference point. For every frame, ProcessFrame filters, pre-amplifies and possibly enlarges it,
 * then takes its centre from CentreFrame or from a stored record. It records centre and quality,
 * and adds the frame shifted by reference minus centre. The pattern search reports progress
 * through a global host that SetElapsedTimeHost installs.
 */
#include "stacking/frame/frame_centring.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "imagelib/centroid.h"
#include "imagelib/pattern_quality.h"
#include "imagelib/primitives.h"
#include "imagelib/summation.h"
#include "stacking/frame/pretreatment.h"

namespace {

// Example: on a 640-pixel-wide work image, accepted centres lie in x 21..619.
constexpr int32_t kSearchBorder = 20;   // centring searches keep this far from the edges
constexpr int32_t kPatternStep = 2;

// Atomic because ShowElapsedTime may run from whichever thread calls the search callback while
// SetElapsedTimeHost stores the host.
std::atomic<StackHost*> gElapsedHost{nullptr};

// Adapts ShowElapsedTime to the argument-less callback that MatchPatternFull takes.
void ElapsedTimeThunk() { ShowElapsedTime(0, 0); }

// Integer middle with zero extent, for example (320, 240) for 640 × 480.
void Middle(const ImageHeader* h, int32_t centre[4]) {
  centre[0] = h->width / 2;
  centre[1] = h->height / 2;
  centre[2] = centre[3] = 0;
}

// Always returns 0 after resetting the centre to the middle and clearing the match, so callers can
// `return Fail(...)`.
int Fail(const ImageHeader* h, int32_t centre[4], double* match, const char** failure, const char* why) {
  Middle(h, centre);
  *match = 0.0;
  *failure = why;
  return 0;
}

// Methods 1 and 2: a centre within the border cannot be trusted.
void KeepInside(const ImageHeader* h, int32_t centre[4], double* match) {
  // A centre closer than the border to any edge is replaced by the middle with match 0.
  // CentreFrame still returns 1, but ProcessFrame then neither adds the frame nor sets a reference
  // from it.
  const bool inside = centre[0] >= kSearchBorder + 1 && centre[0] < h->width - kSearchBorder &&
                      centre[1] >= kSearchBorder + 1 && centre[1] < h->height - kSearchBorder;
  if (inside) {
    *match = 1.0;
  } else {
    Middle(h, centre);
    *match = 0.0;
  }
}

// Keeps a search start inside the border: with size 640, 5 becomes 20 and 630 becomes 619.
int32_t ClampStart(int32_t v, int32_t size) {
  if (v < kSearchBorder) return kSearchBorder;
  if (v >= size - kSearchBorder) return size - kSearchBorder - 1;
  return v;
}

int CentreOnPattern(const FrameRunContext& ctx, const int16_t* image, int32_t centre[4], double* match,
                    const char** failure) {
  const StackSettings& s = *ctx.settings;
  const ImageHeader* h = &ctx.workHeader;
  const int32_t f = ctx.factor;
  const ImageRect& p = s.PatternRect;
  // In turbo mode a quick search within the search radius (scaled by the factor) is tried first.
  // It is accepted only when its match reaches MinCorrelation; otherwise the full-image search
  // below runs.
  if (s.Turbo == 1) {
    const ImageRect start = {ClampStart(p.x, h->width), ClampStart(p.y, h->height), p.w, p.h};
    if (MatchPatternInRadius(&start, s.Searchradius * f, f, kPatternStep, s.FitColor, h, image, ctx.pattern,
                             s.MinCorrelation, centre, match) == IMG_OK &&
        *match >= s.MinCorrelation)
      return 1;
  }
  const int32_t size[2] = {p.w, p.h};
  if (MatchPatternFull(size, f, kPatternStep, s.FitColor, h, image, ctx.pattern, centre, match, ElapsedTimeThunk) !=
      IMG_OK) {
    // On failure the centre falls back to the pattern rectangle's origin rather than the image
    // middle.
    centre[0] = p.x;
    centre[1] = p.y;
    centre[2] = centre[3] = 0;
    *match = 0.0;
    *failure = "Muster nicht zu finden !";
    return 0;
  }
  return 1;
}

// Notes count pictures: the record names its frame; without records the
// two fields of a frame have the records 2k and 2k + 1.
void Note(FrameRunContext* ctx, int32_t record, const FrameRecord* records, const char* text) {
  if (!ctx->notes) return;
  // Example without records: interlaced record 7 is picture 3, non-interlaced it is picture 7.
  const int32_t picture = records ? records[record].sourceFrame : ctx->settings->Interlace == 1 ? record / 2 : record;
  ctx->notes->Add(text, NoteOrder(ctx->walk, record), picture);
}

// Adds the frame into the shared sum band by band. A band another worker
// holds is left for later while free ones remain; workers start at
// different bands, so they seldom wait at all.
ImageResult AddInBands(FrameRunContext* ctx, const ImageRect& window, const int32_t shift[2], const int16_t* work,
                       int32_t recordIndex, int32_t mode) {
  const ImageHeader* wh = &ctx->workHeader;
  // Rows per band are rounded up, so band b covers rows b·rows up to (b+1)·rows and the last band
  // may be short.
  const int32_t rows = (wh->height + kSumBands - 1) / kSumBands;
  // Multiplying the record index by 5 starts neighbouring records at different bands. The pending
  // bit mask needs kSumBands below 64.
  const int32_t start = static_cast<int32_t>(static_cast<uint32_t>(recordIndex) * 5u % kSumBands);
  uint64_t pending = (uint64_t{1} << kSumBands) - 1;
  while (pending) {
    int32_t band = -1;
    // First pass: take any pending band whose lock is free, without blocking.
    for (int32_t i = 0; i < kSumBands && band < 0; ++i) {
      const int32_t b = (start + i) % kSumBands;
      if ((pending >> b & 1) && ctx->sumBands[b].try_lock()) band = b;
    }
    // No pending band was free, so block on the first pending band after start.
    if (band < 0) {
      for (int32_t i = 0; i < kSumBands && band < 0; ++i)
        if (pending >> ((start + i) % kSumBands) & 1) band = (start + i) % kSumBands;
      ctx->sumBands[band].lock();
    }
    const ImageResult added = AddShiftedFrameRows(&window, shift, wh, work, wh, ctx->sum, ctx->count, recordIndex,
                                                  mode, band * rows, (band + 1) * rows);
    // Unlocking before the result is checked releases the band even when the add is refused.
    ctx->sumBands[band].unlock();
    // A refusal is the same for every band and comes before any change.
    if (added != IMG_OK) return added;
    pending &= ~(uint64_t{1} << band);
  }
  return IMG_OK;
}

}  // namespace

void SetElapsedTimeHost(StackHost* host) { gElapsedHost.store(host); }

// The arguments are ignored, and nothing is shown until a host has been set.
void ShowElapsedTime(int32_t, int32_t) {
  if (StackHost* host = gElapsedHost.load()) host->ShowElapsed();
}

void SetupFrameRun(FrameRunContext* ctx, const ImageHeader* frameHeader, const StackSettings* settings) {
  ctx->settings = settings;
  ctx->frameHeader = *frameHeader;
  ctx->factor = SumFactor(*settings);
  ctx->workHeader = *frameHeader;
  ctx->workHeader.width = frameHeader->width * ctx->factor;
  ctx->workHeader.height = frameHeader->height * ctx->factor;
  std::memset(ctx->referencePoint, 0, sizeof ctx->referencePoint);
  ctx->referenceSet = false;
  // Pattern methods fix the reference at the pattern rectangle's centre, for example {100, 50, 40,
  // 20} gives (120, 60). Other methods take it later from the first frame centred with a nonzero
  // match.
  if (settings->FitMethod == kFitPatternFull || settings->FitMethod == kFitPatternNear) {
    const ImageRect& p = settings->PatternRect;
    ctx->referencePoint[0] = p.x + p.w / 2;
    ctx->referencePoint[1] = p.y + p.h / 2;
    ctx->referenceSet = true;
  }
}

// The workspace is unused. Returns 0 with a failure text only when a search fails; the match value
// tells whether the frame can be used.
int CentreFrame(const FrameRunContext& ctx, FrameWorkspace*, const int16_t* image, int32_t centre[4], double* match,
                const char** failure) {
  const ImageHeader* h = &ctx.workHeader;
  *failure = nullptr;
  // Searches stay 20 pixels inside the work image on every side.
  const ImageRect inner = {kSearchBorder, kSearchBorder, h->width - 2 * kSearchBorder,
                           h->height - 2 * kSearchBorder};
  switch (ctx.settings->FitMethod) {
    case kFitRigid:
      Middle(h, centre);
      *match = 1.0;
      return 1;
    case kFitBrightness: {
      const ImageResult r = FindBrightnessCentroid(&inner, h, 0.4, image, centre);
      // The centroid search reports an overly bright frame as IMG_BAD_PARAMETER, which gets its
      // own message.
      if (r == IMG_BAD_PARAMETER) return Fail(h, centre, match, failure, "Aufnahme ist zu hell !");
      if (r != IMG_OK) return Fail(h, centre, match, failure, "Schwerpunktsuche nicht möglich !");
      KeepInside(h, centre, match);
      return 1;
    }
    case kFitDisc: {
      double found = 0.0;
      if (FindObjectCentre(&inner, h, image, centre, &found) != IMG_OK)
        return Fail(h, centre, match, failure, "Zentrieren nicht möglich !");
      KeepInside(h, centre, match);
      return 1;
    }
    case kFitPatternFull:
    case kFitPatternNear:
      return CentreOnPattern(ctx, image, centre, match, failure);
    default:
      // Derotation and coordinates are placed by their own dialogs; a run
      // given them treats the frames as rigid.
      Middle(h, centre);
      *match = 1.0;
      return 1;
  }
}

int PlaceQualityBox(ImageRect* box, const int32_t centre[2], const ImageHeader* frame, const StackSettings& s) {
  const int32_t f = SumFactor(s);
  // Centres are in enlarged work coordinates, so they are divided back by the factor to frame
  // coordinates.
  const int64_t cx = centre[0] / f, cy = centre[1] / f;
  const int64_t W = frame->width, H = frame->height;
  const double area = s.Checkarea;
  // Example: W 640, area 0.5, cx 320 gives x 160 and w 320. With cx 600, x is 440 and x + w = 760
  // reaches 635, so w is cut to 640 − 440 − 5 = 195.
  int64_t x = cx - int64_t(std::trunc(double(W) * 0.5 * area));
  int64_t w = int64_t(std::trunc(double(W) * area));
  int64_t y = cy - int64_t(std::trunc(double(H) * 0.5 * area));
  int64_t h = int64_t(std::trunc(double(H) * area));
  // Margins before the left and top edges, the edge distance at which the
  // box is cut on the right and bottom, and what it keeps there.
  const bool wide = s.ExcludeBorder == 1;
  const int64_t lead = wide ? 20 : 4, reach = wide ? 20 : 5, keep = wide ? 21 : 5;
  if (x < lead) x = lead;
  if (x + w >= W - reach) w = W - x - keep;
  if (y < lead) y = lead;
  if (y + h >= H - reach) h = H - y - keep;
  // A box that shrank to nothing or still overruns the frame gives a zero box and 0.
  if (w < 1 || h < 1 || x + w > W || y + h > H) {
    *box = {0, 0, 0, 0};
    return 0;
  }
  *box = {int32_t(x), int32_t(y), int32_t(w), int32_t(h)};
  return 1;
}

int ProcessFrame(FrameRunContext* ctx, FrameWorkspace* ws, int16_t* frame, int32_t recordIndex, int32_t mode,
                 FrameRecord* records) {
  const StackSettings& s = *ctx->settings;
  FrameRecord* record = records ? &records[recordIndex] : nullptr;
  const int16_t* work = frame;
  if (ctx->factor > 1) {
    // The enlarged buffer is reserved before any filtering, so running out of memory leaves the
    // frame untouched.
    if (!ws->enlarged.Reserve(&ctx->workHeader)) {
      Note(ctx, recordIndex, records, "Out of memory !");
      return 0;
    }
  }
  int32_t filterError = 0;
  // A filter error is only noted; the frame is still processed.
  if (!ApplyNoiseFilterAndRgbAlignment(frame, &ctx->frameHeader, s, &ws->scratch, &filterError) && filterError) {
    char text[64];
    std::snprintf(text, sizeof text, "Rauschfilterfehler Nr. %ld !", long(filterError));
    Note(ctx, recordIndex, records, text);
  }
  ApplyPreAmplification(frame, &ctx->frameHeader, s);
  if (ctx->factor > 1) {
    // Enlargement comes after filtering and pre-amplification, so the centre search and the add
    // see the treated frame.
    EnlargeImage(&ctx->frameHeader, frame, ws->enlarged.samples(), ctx->factor);
    work = ws->enlarged.samples();
  }

  int32_t centre[4] = {0, 0, 0, 0};
  double match = 0.0;
  if (mode == kAddStored) {
    // Stored mode needs records, since the centre comes from the earlier pass.
    if (!record) return 0;
    centre[0] = record->centreX;
    centre[1] = record->centreY;
    match = record->matchValue;
  } else {
    const char* failure = nullptr;
    const int centred = CentreFrame(*ctx, ws, work, centre, &match, &failure);
    if (!centred && failure) Note(ctx, recordIndex, records, failure);
    // Without a fixed pattern reference, the first frame centred with a nonzero match becomes the
    // reference for all later frames.
    if (match != 0.0 && !ctx->referenceSet) {
      ctx->referencePoint[0] = centre[0];
      ctx->referencePoint[1] = centre[1];
      ctx->referenceSet = true;
    }
    // The centre is stored even when centring failed, so a later kAddStored pass sees the same
    // zero match and skips the frame.
    if (record) {
      record->centreX = centre[0];
      record->centreY = centre[1];
      record->centreWidth = centre[2];
      record->centreHeight = centre[3];
      record->matchValue = match;
    }
    // A frame that could not be centred is not used; one note is enough.
    if (record && centred && RanksFrames(s) && s.CheckSharpness == 1) {
      ImageRect box;
      // Without a Checkarea, or when no box fits, quality is measured with a null box.
      const bool boxed = s.Checkarea != 0.0 && PlaceQualityBox(&box, centre, &ctx->frameHeader, s);
      double* q = record->qualityMeasures;
      if (!MeasureFrameQuality(&q[0], &q[1], &q[2], &q[3], &q[4], &q[5], &q[6], &record->pixelCount,
                               &record->qualityBox, frame, &ctx->frameHeader, boxed ? &box : nullptr)) {
        Note(ctx, recordIndex, records, "Qualitätscheck nicht möglich !");
        // Zeroing the match keeps an unmeasurable frame out of the sum.
        record->matchValue = match = 0.0;
      }
    }
  }

  if ((mode == kCentreMeasureAdd || mode == kAddStored) && match != 0.0 && ctx->referenceSet) {
    // Example: reference (320, 240) and centre (325, 238) give a shift of (−5, 2).
    const int32_t shift[2] = {ctx->referencePoint[0] - centre[0], ctx->referencePoint[1] - centre[1]};
    const ImageHeader* wh = &ctx->workHeader;
    // With ExcludeBorder, 20 work pixels are dropped from every side before adding.
    const ImageRect window = s.ExcludeBorder == 1 ? ImageRect{20, 20, wh->width - 40, wh->height - 40}
                                                  : ImageRect{0, 0, wh->width, wh->height};
    if (window.w > 0 && window.h > 0 && AddInBands(ctx, window, shift, work, recordIndex, s.Imagetype) == IMG_OK)
      ++ctx->framesAdded;
  }
  // Returns 1 whether or not the frame was added; 0 only for a missing buffer or stored mode
  // without records.
  return 1;
}
