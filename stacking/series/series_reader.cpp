/*
 * Reads the frames of a series from a video through the VideoReader, the pictures of one extension
 * in a directory, a numbered picture sequence, or, for kind 3, pictures the caller names.
 * OpenSeries resets the FrameSeries and splits the name. LocateFrames then counts the frames and
 * sets the first name, and frame 0 is loaded so its header becomes the shape LoadPicture checks
 * every later frame against. ReadSeriesFrame maps a frame number to a file or a video frame.
 * CloseSeries ends the video that LocateFrames opened.
 */
#include "stacking/series/series_reader.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "imagelib/statistics.h"

namespace {

// Messages go out only when showErrors is set and a host exists; SayFrame puts the frame's name
// into an error text.
void Say(StackHost* host, int show, HostMessage kind, const char* text) {
  if (show && host) host->Message(kind, text);
}

void SayFrame(StackHost* host, int show, const char* format, const char* name) {
  if (!show || !host) return;
  char text[kSeriesPathSize + 128];
  std::snprintf(text, sizeof text, format, name);
  host->Message(HostMessage::kError, text);
}

void CopyName(char* dst, const char* src) {
  // Names longer than kSeriesPathSize-1 characters are cut, and a null source gives an empty name.
  std::snprintf(dst, kSeriesPathSize, "%s", src ? src : "");
}

int LowerAscii(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

bool EndsWithNoCase(const char* name, const char* tail) {
  const size_t n = std::strlen(name), t = std::strlen(tail);
  if (t > n) return false;
  for (size_t i = 0; i < t; ++i)
    if (LowerAscii(static_cast<unsigned char>(name[n - t + i])) != LowerAscii(static_cast<unsigned char>(tail[i])))
      return false;
  return true;
}

bool IsVideoExtension(const char* extension) {
  // Accepts "avi" with or without its dot, in any case; "avi2" fails on the terminator check.
  const char* e = extension[0] == '.' ? extension + 1 : extension;
  return LowerAscii(e[0]) == 'a' && LowerAscii(e[1]) == 'v' && LowerAscii(e[2]) == 'i' && e[3] == '\0';
}

// Directory part of a name with its separator, "" when it has none.
std::string DirectoryOf(const char* name) {
  // Ends after the last '\\', '/' or ':', so "C:x.bmp" gives "C:" and "pics/a.bmp" gives "pics/".
  // ListPictures appends file names directly to this result.
  const char* end = name;
  for (const char* p = name; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') end = p + 1;
  return std::string(name, size_t(end - name));
}

// Case-blind order first, so the order is that of the Windows file system,
// then byte order to make it total.
bool NameBefore(const std::string& a, const std::string& b) {
  // For example, "a.bmp" sorts before "B.bmp". "AB" and "ab" tie without case and are then ordered
  // by bytes, so "AB" comes first. A name that is a prefix of another comes first.
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int ca = LowerAscii(static_cast<unsigned char>(a[i])), cb = LowerAscii(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

int32_t NthPic(const FrameSeries* s) { return s->services.fitNthPic > 0 ? s->services.fitNthPic : 1; }

bool SameShape(const ImageHeader& a, const ImageHeader& b) {
  // Colour is compared only as RGB or not RGB, so two different non-RGB colour types count as the
  // same shape.
  return a.width == b.width && a.height == b.height && (a.colourType == kColourRgb) == (b.colourType == kColourRgb);
}

// A picture through the loader, checked against the series' shape.
int LoadPicture(FrameSeries* s, const char* name, FrameBuffer* frame, FrameReadError* error) {
  ImageHeader h;
  InitImageHeader(&h);
  if (!s->services.pictures || !s->services.pictures->Load(name, frame, &h)) {
    *error = FrameReadError::kUnreadable;
    return 0;
  }
  // Besides the header, the frame must also hold at least as many samples as the series' shape
  // needs.
  if (!SameShape(h, s->header) || frame->capacity() < PictureSamples(&s->header)) {
    *error = FrameReadError::kMismatch;
    return 0;
  }
  return 1;
}

int ReadVideoFrame(FrameSeries* s, int32_t frameNumber, FrameBuffer* frame, FrameReadError* error) {
  if (!s->videoOpen || !s->services.video || frameNumber < 0) {
    *error = FrameReadError::kUnreadable;
    return 0;
  }
  if (!frame->Reserve(&s->header, kVideoSpareRows)) {
    *error = FrameReadError::kMemory;
    return 0;
  }
  // Series frames are every n-th video frame, so with fitNthPic 3, frame 10 is video frame 30. The
  // product is formed in 64 bits, so a result above INT32_MAX is refused instead of wrapping.
  const int64_t videoFrame = int64_t{frameNumber} * NthPic(s);
  if (videoFrame > INT32_MAX || !s->services.video->Read(int32_t(videoFrame), frame->samples(), &s->header)) {
    *error = FrameReadError::kUnreadable;
    return 0;
  }
  return 1;
}

// Counts the frames and finds the first; 0 after the reader's own message.
int LocateFrames(FrameSeries* s, const char* seriesName, int showErrors) {
  StackHost* host = s->services.host;
  switch (s->sourceKind) {
    case kSeriesAvi: {
      if (!s->services.video) return 0;
      int32_t count = 0;
      // Set before Open so that CloseSeries closes the reader even when Open fails.
      s->videoOpen = true;
      if (!s->services.video->Open(seriesName, &count, &s->header, showErrors)) return 0;
      // Only whole steps count: 100 video frames read every 3rd give 33 series frames.
      s->frameCount = count / NthPic(s);
      CopyName(s->currentName, seriesName);
      return 1;
    }
    case kSeriesDirectory: {
      s->files = ListPictures(DirectoryOf(seriesName).c_str(), s->extension);
      // An empty extension also fails, because every name ends in it.
      if (s->files.empty() || !s->extension[0]) {
        s->files.clear();
        Say(host, showErrors, HostMessage::kError, "Kein passendes Bild zu finden !");
        return 0;
      }
      if (s->files.size() > size_t(INT32_MAX)) s->files.resize(size_t(INT32_MAX));
      s->frameCount = int32_t(s->files.size());
      CopyName(s->currentName, s->files[0].c_str());
      return 1;
    }
    case kSeriesNumbered: {
      char name[kSeriesPathSize];
      int32_t count = 0;
      // Probes numbers from firstNumber upward until a name cannot be built or its file does not
      // open. A count of 0 still returns 1 here; OpenSeries then fails on it.
      while (count < kMaxSeriesFrames) {
        name[0] = '\0';
        MakeNumberedName(name, s->prefix, s->extension, s->numberWidth, s->firstNumber + count);
        if (!name[0] || !FileOpens(name)) break;
        ++count;
      }
      s->frameCount = count;
      MakeNumberedName(s->currentName, s->prefix, s->extension, s->numberWidth, s->firstNumber);
      return 1;
    }
    default:
      return 0;
  }
}

}  // namespace

std::vector<std::string> ListPictures(const char* directory, const char* extension) {
  std::vector<std::string> names;
  const std::string dir = directory && directory[0] ? directory : "";
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return names;
  while (const dirent* e = readdir(d)) {
    if (!EndsWithNoCase(e->d_name, extension)) continue;
    // dir already ends in its separator, as DirectoryOf gives it; an empty dir leaves the bare
    // name, relative to the current directory.
    std::string full = dir + e->d_name;
    struct stat st;
    // Only regular files count, and names that would not fit a kSeriesPathSize buffer are skipped
    // rather than cut.
    if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (full.size() >= size_t(kSeriesPathSize)) continue;
    names.push_back(std::move(full));
  }
  closedir(d);
  std::sort(names.begin(), names.end(), NameBefore);
  return names;
}

int JudgeSeriesContent(const int16_t* samples, const ImageHeader* h, StackHost* host) {
  const ImageRect all = {0, 0, h->width, h->height};
  int32_t used = 0, usedRed = 0, usedGreen = 0, usedBlue = 0, zeros = 0, negatives = 0, highest = 0;
  // A failed statistics pass rejects the frame without any message.
  if (ComputeRegionStatistics(&all, h, samples, &used, &usedRed, &usedGreen, &usedBlue, &zeros, &negatives,
                              &highest) != IMG_OK)
    return 0;
  struct Verdict {
    bool applies;
    const char* text;
    int usable;
  };
  const int32_t levels = h->levels > 0 ? h->levels : kFullScale;
  // The verdicts are checked in order, and the first that applies decides. With 32768 levels, a
  // highest value under 128 gives the low-information note and one under 1024 the low-contrast
  // note; both still count as usable.
  const Verdict verdicts[] = {
      {negatives > 0 && used == 0,
       "Die Bilder enthalten nur negative Werte !\nÜberlagerung unmöglich, bitte Bildaufnahme checken.", 0},
      {negatives > 0 && used == 1,
       "Die Bilder enthalten nur negative Werte und die 0 !\nÜberlagerung unmöglich, bitte Bildaufnahme checken.", 0},
      {zeros > 0 && used == 1,
       "Die Bilder enthalten nur Nullen !\nÜberlagerung unmöglich, bitte Bildaufnahme checken.", 0},
      {used == 1, "Die Bilder enthalten keine Information !\nÜberlagerung unmöglich, bitte Bildaufnahme checken.", 0},
      {highest < levels / 256,
       "Die Bilder enthalten extrem wenig Information !\nÜberlagerung aussichtslos, bitte Bildformat checken.", 1},
      {highest < levels / 32,
       "Die Bilder enthalten extrem wenig Kontrast !\nÜberlagerung wenig aussichtsreich, bitte Bildformat checken.", 1},
  };
  for (const Verdict& v : verdicts) {
    if (!v.applies) continue;
    // Every verdict is sent as a note, including the unusable ones.
    if (host) host->Message(HostMessage::kNote, v.text);
    return v.usable;
  }
  return 1;
}

int OpenSeries(FrameSeries* series, const char* seriesName, int32_t sourceKind, int showErrors,
               const SeriesServices& services) {
  FrameSeries& s = *series;
  // Every field is reset before any check, so a failed open leaves an empty series holding only
  // the given services and kind.
  s.frameCount = 0;
  InitImageHeader(&s.header);
  s.prefix[0] = s.currentName[0] = s.extension[0] = '\0';
  s.numberWidth = s.firstNumber = 0;
  s.files.clear();
  s.services = services;
  s.sourceKind = sourceKind;
  s.videoOpen = false;
  if (!seriesName) return 0;
  SplitNumberedName(s.prefix, s.extension, &s.numberWidth, &s.firstNumber, seriesName, sourceKind);
  if (!LocateFrames(&s, seriesName, showErrors)) return 0;

  // The first frame, for the content check; only its header stays.
  FrameBuffer first;
  FrameReadError error = FrameReadError::kNone;
  if (sourceKind == kSeriesAvi) {
    if (!ReadVideoFrame(&s, 0, &first, &error) || s.frameCount < 1) {
      // A memory shortage gets no decoding message.
      if (error != FrameReadError::kMemory)
        Say(services.host, showErrors, HostMessage::kError, "AVI kann nicht korrekt decodiert werden !");
      return 0;
    }
  } else {
    ImageHeader h;
    InitImageHeader(&h);
    if (s.frameCount < 1 || !services.pictures || !services.pictures->Load(s.currentName, &first, &h)) {
      Say(services.host, showErrors, HostMessage::kError, "Bilder nicht zu öffnen !");
      return 0;
    }
    // The first picture's header becomes the shape every later frame must match; for a video, the
    // header already came from Open.
    s.header = h;
  }
  // The first frame's buffer is released on return. The host is passed only with showErrors, so
  // otherwise the check stays silent.
  return JudgeSeriesContent(first.samples(), &s.header, showErrors ? services.host : nullptr);
}

int ReadSeriesFrame(FrameSeries* series, int32_t frameNumber, int32_t sourceKind, FrameBuffer* frame,
                    char* currentName, int showErrors, FrameReadError* error) {
  FrameReadError local = FrameReadError::kNone;
  // error is optional; a local takes its place so that every branch can write through it.
  if (!error) error = &local;
  *error = FrameReadError::kNone;
  FrameSeries* s = series;
  int ok = 0;
  switch (sourceKind) {
    case kSeriesAvi:
      // For a video, the name reported is that of the video file, not of the frame.
      CopyName(currentName, s->currentName[0] ? s->currentName : "");
      ok = ReadVideoFrame(s, frameNumber, frame, error);
      break;
    case kSeriesDirectory:
      if (frameNumber < 0 || size_t(frameNumber) >= s->files.size()) {
        *error = FrameReadError::kUnreadable;
        break;
      }
      CopyName(currentName, s->files[size_t(frameNumber)].c_str());
      ok = LoadPicture(s, currentName, frame, error);
      break;
    case kSeriesNumbered: {
      char name[kSeriesPathSize] = "";
      // Here frameNumber is the picture number itself, with firstNumber already added by the
      // caller.
      MakeNumberedName(name, s->prefix, s->extension, s->numberWidth, frameNumber);
      CopyName(currentName, name);
      if (!name[0]) {
        *error = FrameReadError::kUnreadable;
        break;
      }
      ok = LoadPicture(s, currentName, frame, error);
      break;
    }
    case kSeriesRecorded:
      // Kind 3 reads the name the caller put in currentName; only the series extension decides
      // whether it is read as a video frame.
      ok = IsVideoExtension(s->extension) ? ReadVideoFrame(s, frameNumber, frame, error)
                                          : LoadPicture(s, currentName, frame, error);
      break;
    default:
      *error = FrameReadError::kUnreadable;
      break;
  }
  if (!ok && showErrors) {
    SayFrame(s->services.host, 1,
             *error == FrameReadError::kMismatch ? "Bild %s\npaßt nicht zu den anderen Bildern !"
             : *error == FrameReadError::kMemory ? "Zuwenig Speicher für Bild %s !"
                                                 : "Bild %s\nnicht ladbar !",
             currentName);
  }
  return ok;
}

bool SeriesReadsConcurrently(const FrameSeries* series) {
  // Kind 3 with a video extension also counts as a video.
  if (series->sourceKind == kSeriesAvi || IsVideoExtension(series->extension))
    return series->videoOpen && series->services.video && series->services.video->ReadsConcurrently();
  // Decided by the first frame's name, whose extension stands for the whole series.
  return series->services.pictures && series->services.pictures->LoadsConcurrently(series->currentName);
}

int CloseSeries(FrameSeries* series) {
  if (series->videoOpen && series->services.video) series->services.video->Close();
  series->videoOpen = false;
  series->files.clear();
  return 1;
}
