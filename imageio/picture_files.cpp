// The load and save dispatchers, and the Windows edge of the platform-free
// PNG and FITS codecs.

#include "picture_files.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "avi_frames.h"
#include "fits_picture.h"
#include "picture_rendering.h"
#include "png_picture.h"
#include "shell/message_box.h"

namespace {

// Owner of the dispatchers' message boxes. It is null until SetPictureOwnerWindow is called.
HWND gOwner = nullptr;

using Reader = int (*)(const char*, int16_t**, ImageHeader*);
using Writer = int (*)(const char*, const int16_t*, const ImageHeader*, ProgramState*, int32_t, int32_t, int32_t,
                       int32_t);

// Found by RowOf. The failure texts are printf formats with the file name as their only %s.
struct FormatRow {
  PictureFormat format;
  Reader read;
  Writer write;   // null: the format is only read
  const char* loadFailure;
  const char* saveFailure;
};

// A format without a row counts as unknown for loading and saving. A format without a writer
// counts as unknown for saving.
constexpr FormatRow kFormats[] = {
    {PictureFormat::Bmp, ReadBmpImage, WriteBmpImage, "Windows-Bitmap %s\nnicht ladbar !",
     "Bild %s\n als Windows-Bitmap nicht zu speichern !"},
    {PictureFormat::Gif, ReadGifImage, WriteGifImage, "GIF-Bild %s\nnicht ladbar !",
     "Bild %s\n im GIF-Format nicht zu speichern !"},
    {PictureFormat::Jpeg, ReadJpegImage, WriteJpegImage, "JPEG-Bild %s\nnicht ladbar !",
     "Bild %s\n im JPEG-Format nicht zu speichern !"},
    {PictureFormat::Pcx, ReadPcxImage, WritePcxImage, "Paintbrush-Bild %s\nnicht ladbar !",
     "Bild %s\n im Paintbrush-Format nicht zu speichern !"},
    {PictureFormat::Tiff, ReadTiffImage, WriteTiffImage, "TIFF-Bild %s\nnicht ladbar !",
     "Bild %s\n im TIFF-Format nicht zu speichern !"},
    {PictureFormat::Fits, ReadFitsImage, WriteFitsImage, "FITS-Bild %s\nnicht ladbar !",
     "Bild %s\n im FITS-Format nicht zu speichern !"},
    {PictureFormat::RawBitmap, ReadRawBitmap, nullptr, "Reine Bitmap %s\nnicht ladbar !", nullptr},
    {PictureFormat::Ppm, ReadPpmImage, nullptr, "Portable Pixelmap %s\nnicht ladbar !", nullptr},
    {PictureFormat::Png, ReadPngImage, WritePngImage, "Portable Network Graphic %s\nnicht ladbar !",
     "Bild %s\n im PNG-Format nicht zu speichern !"},
    {PictureFormat::Avi, ReadAviFrameImage, nullptr, "Einzelbild aus %s\nnicht ladbar !", nullptr},
};

// Maps the extension to a format and returns its row, or null when no row carries that format.
const FormatRow* RowOf(const char* extension) {
  const PictureFormat format = FormatOfExtension(extension);
  for (const FormatRow& row : kFormats) {
    if (row.format == format) return &row;
  }
  return nullptr;
}

void WaitCursor() { SetCursor(LoadCursor(nullptr, IDC_WAIT)); }
void ArrowCursor() { SetCursor(LoadCursor(nullptr, IDC_ARROW)); }

// Error box with the row's text, owned by gOwner.
void Failure(const char* format, const char* fileName) {
  ShowMessageBoxF(gOwner, kTitleError, MB_OK | MB_ICONSTOP, format, fileName);
}

void UnknownFormat(const char* fileName) {
  ShowMessageBoxF(gOwner, kTitleNote, MB_OK | MB_ICONEXCLAMATION, "%s\nhat ein unbekanntes Format !", fileName);
}

// Minutes to add to local time for UTC, as the zone stands now. Zones
// without daylight saving report neither state but still have their bias.
int32_t CurrentBias() {
  // Bias -60 with DaylightBias -60 gives -120 in summer. An invalid result gives 0, so local time
  // is taken as UTC.
  TIME_ZONE_INFORMATION zone;
  switch (GetTimeZoneInformation(&zone)) {
    case TIME_ZONE_ID_STANDARD:
    case TIME_ZONE_ID_UNKNOWN: return zone.Bias;
    case TIME_ZONE_ID_DAYLIGHT: return zone.Bias + zone.DaylightBias;
    default: return 0;
  }
}

// The file's last write as UTC fields; false when it cannot be opened.
bool LastWriteUtc(const char* fileName, DateTimeRecord* utc) {
  // Opened without sharing. If the file cannot be opened, the load ends with 0 and no message.
  HANDLE file = CreateFileA(fileName, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  FILETIME written = {};
  SYSTEMTIME t = {};
  // known is false when either call fails, and the record then holds the start of file time.
  const bool known = GetFileTime(file, nullptr, nullptr, &written) && FileTimeToSystemTime(&written, &t);
  CloseHandle(file);
  *utc = DateTimeRecord{};
  if (known) {
    utc->day = int16_t(t.wDay);
    utc->month = int16_t(t.wMonth);
    utc->year = int16_t(t.wYear);
    utc->hour = int16_t(t.wHour);
    utc->minute = int16_t(t.wMinute);
    utc->second = int16_t(t.wSecond);
    utc->millisecond = int16_t(t.wMilliseconds);
  } else {
    utc->day = utc->month = 1;
    utc->year = 1601;   // the start of file time
  }
  // True once the file has opened, even when its time was unknown.
  return true;
}

}  // namespace

// The arrow cursor comes back first, because load and save show the wait cursor before this check.
bool RefuseLongFitsName(const char* name, HWND owner) {
  if (std::strlen(name) <= kFitsNameLimit) return false;
  ArrowCursor();
  ShowMessageBoxF(owner ? owner : gOwner, kTitleError, MB_OK | MB_ICONSTOP,
                  "Filename %s\nist für die FITS-Bibliothek zu lang !Maximal 128 Zeichen sind möglich.", name);
  return true;
}

namespace {

// A FITS save of a picture of this colour that the loader would refuse:
// the longest of the names written for it is refused and told.
bool RefuseLongFitsSave(const char* fileName, bool colour, HWND owner) {
  char longest[2 * kPathSize];
  // When LongestFitsName fails, the file name itself is measured.
  if (!LongestFitsName(longest, sizeof longest, fileName, colour, gProgramState.FITSColorOrg))
    std::snprintf(longest, sizeof longest, "%s", fileName);
  return RefuseLongFitsName(longest, owner);
}

}  // namespace

SaveNameCheck FitsNameCheck(bool colour) {
  // Returns true to refuse. Only a FITS path can be refused, and every other path passes.
  return [colour](HWND chooser, const char* path) {
    return FormatOfExtension(PathExtension(path)) == PictureFormat::Fits && RefuseLongFitsSave(path, colour, chooser);
  };
}

void SetPictureOwnerWindow(HWND frame) { gOwner = frame; }
HWND PictureOwnerWindow() { return gOwner; }

int LoadImageFile(const char* fileName, const char* extension, int showErrors, int16_t** samples,
                  ImageHeader* header, ImageMetadata* metadata) {
  // Without places for the results nothing is touched, not even *samples.
  if (!samples || !header || !metadata) return 0;
  *samples = nullptr;
  if (!fileName) return 0;
  ImageHeader localHeader;
  ImageMetadata localMetadata;
  InitImageHeader(&localHeader);
  InitImageMetadata(&localMetadata);
  MetadataFileName(localMetadata.fileName, sizeof localMetadata.fileName, fileName);
  char directory[MAX_PATH + 1] = "";
  // GetCurrentDirectoryA returns the needed size when the buffer is too small. Either that or 0
  // leaves the directory empty.
  const DWORD length = GetCurrentDirectoryA(sizeof directory, directory);
  if (length == 0 || length >= sizeof directory) directory[0] = '\0';
  MetadataPath(localMetadata.path, sizeof localMetadata.path, directory, fileName);

  DateTimeRecord utc;
  // This return comes before the wait cursor is set, so the cursor is left alone.
  if (!LastWriteUtc(fileName, &utc)) return 0;
  WaitCursor();
  // The UTC last write becomes local time using the zone's current bias.
  localMetadata.fileTime = LocalFileStamp(utc, CurrentBias());

  const FormatRow* row = RowOf(extension);
  if (!row) {
    ArrowCursor();
    UnknownFormat(fileName);
    return 0;
  }
  // With showErrors 0 the name length is not checked, and the reader gets the name as it is.
  if (row->format == PictureFormat::Fits && showErrors && RefuseLongFitsName(fileName)) return 0;
  int16_t* pixels = nullptr;
  const int result = row->read(fileName, &pixels, &localHeader);
  if (!result) FreeMem(&pixels);   // a reader keeps its word, but no buffer may leak here
  // A silent failure does not return here. The outputs below get the local header and metadata,
  // and 0 is returned.
  if (!result && showErrors) {
    ArrowCursor();
    Failure(row->loadFailure, fileName);
    return 0;
  }
  *samples = pixels;
  *header = localHeader;
  *metadata = localMetadata;
  ArrowCursor();
  return result;
}

int SaveImageFile(const char* fileName, const char* extension, int showErrors, const int16_t* samples,
                  const ImageHeader* header) {
  // Only header is checked. The file name and samples go to the writer as given.
  if (!header) return 0;
  ProgramState* ps = &gProgramState;
  // The save magnification; a broken factor must not make the size undefined.
  auto scaled = [ps](int32_t side) {
    const double v = std::trunc(side * ps->Scalefactor + 0.5);
    return v >= 0 && v <= INT32_MAX ? int32_t(v) : 0;
  };
  // SaveRect is set before the format is known, so it changes even when the save is refused.
  ps->SaveRect[0] = 0;
  ps->SaveRect[1] = 0;
  ps->SaveRect[2] = scaled(header->width);
  ps->SaveRect[3] = scaled(header->height);
  WaitCursor();
  const FormatRow* row = RowOf(extension);
  // A format that is only read gets the unknown-format note on save.
  if (!row || !row->write) {
    ArrowCursor();
    UnknownFormat(fileName ? fileName : "");
    return 0;
  }
  // What the loader would refuse is not written: the user picks a shorter
  // name while the buffer keeps the picture.
  if (row->format == PictureFormat::Fits && showErrors && fileName &&
      RefuseLongFitsSave(fileName, header->colourType == kColourRgb, gOwner))
    return 0;
  // The writer takes the target size as x1 - x0 by y1 - y0, here the scaled width and height.
  const int result =
      row->write(fileName, samples, header, ps, ps->SaveRect[0], ps->SaveRect[1], ps->SaveRect[2], ps->SaveRect[3]);
  ArrowCursor();
  // A null name shows as empty text.
  if (!result && showErrors) Failure(row->saveFailure, fileName ? fileName : "");
  return result;
}

int ReadPngImage(const char* fileName, int16_t** samples, ImageHeader* header) {
  PictureMessage m;
  // The reader's message is shown whatever the result.
  const int result = ReadPngPicture(fileName, samples, header, &m);
  ShowPictureMessage(m);
  return result;
}

int WritePngImage(const char* fileName, const int16_t* samples, const ImageHeader* header, ProgramState* ps,
                  int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (!ps) return 0;
  // Differences in 64 bits cannot overflow. A size below 1 or beyond INT32_MAX gives 0 before the
  // codec is called.
  const int64_t w = int64_t{x1} - x0, h = int64_t{y1} - y0;
  if (w < 1 || h < 1 || w > INT32_MAX || h > INT32_MAX) return 0;
  // The save dispatcher names a failed save in one box, as for every format.
  PictureMessage m;
  return WritePngPicture(fileName, samples, header, int32_t(w), int32_t(h), ps->PngBitsPerPixel, &m);
}

int ReadFitsImage(const char* fileName, int16_t** samples, ImageHeader* header) {
  PictureMessage m;
  // FITSColorOrg is passed as a yes/no flag.
  const int result = ReadFitsPicture(fileName, samples, header, gProgramState.FITSColorOrg != 0, &m);
  ShowPictureMessage(m);
  return result;
}

int WriteFitsImage(const char* fileName, const int16_t* samples, const ImageHeader* header, ProgramState* ps,
                   int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (!ps) return 0;
  const int64_t w = int64_t{x1} - x0, h = int64_t{y1} - y0;
  if (w < 1 || h < 1 || w > INT32_MAX || h > INT32_MAX) return 0;
  // The codec gets both colour settings as the state holds them.
  return WriteFitsPicture(fileName, samples, header, int32_t(w), int32_t(h), ps->FITSColorOrg, ps->FITSFrameOrg);
}
