#include "avi_frames.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include <vfwmsgs.h>

#include "avi_frame_file.h"
#include "directx/tyvcap/decoder_chunks.h"
#include "directx/tyvcap/file_identity.h"
#include "directx/tyvcap/tyvcap.h"
#include "picture_files.h"
#include "picture_io.h"
#include "result_messages.h"
#include "shell/message_box.h"
#include "shell/program_state.h"

namespace {

constexpr int32_t kSpareRows = 32;
constexpr size_t kStagingSpare = 1064;   // beyond the frame, for the decoder

// The decoder's frame as it hands it out; the decoder serves one thread.
std::vector<uint8_t> gStaging;
// The open video's sides: the decoder writes its whole picture, so samples
// of other sides get no frame of it.
int32_t gOpenWidth = 0, gOpenHeight = 0;

// The open video's uncompressed frames, read past the decoder from any
// thread; its handle is opened for overlapped reads, so that every read
// names its own offset and no read waits for another's.
AviFrameFile gFrameFile;
HANDLE gFrameHandle = INVALID_HANDLE_VALUE;
// The events of finished reads, for the next ones: a fresh event per read
// costs two more calls into the system.
std::mutex gEventLock;
std::vector<HANDLE> gReadEvents;

HANDLE TakeReadEvent() {
  {
    std::lock_guard<std::mutex> hold(gEventLock);
    if (!gReadEvents.empty()) {
      const HANDLE event = gReadEvents.back();
      gReadEvents.pop_back();
      return event;
    }
  }
  return CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

void GiveBackReadEvent(HANDLE event) {
  std::lock_guard<std::mutex> hold(gEventLock);
  try {
    gReadEvents.push_back(event);
  } catch (const std::bad_alloc&) {
    CloseHandle(event);
  }
}

bool ReadFileAt(HANDLE file, uint64_t at, void* data, size_t n) {
  const HANDLE done = TakeReadEvent();
  if (!done) return false;
  uint8_t* to = static_cast<uint8_t*>(data);
  bool ok = true;
  while (ok && n > 0) {
    OVERLAPPED where = {};
    where.Offset = DWORD(at);
    where.OffsetHigh = DWORD(at >> 32);
    where.hEvent = done;
    DWORD got = 0;
    if (!ReadFile(file, to, DWORD(std::min<size_t>(n, size_t{1} << 30)), &got, &where))
      ok = GetLastError() == ERROR_IO_PENDING && GetOverlappedResult(file, &where, &got, TRUE);
    ok = ok && got > 0;
    to += got;
    at += got;
    n -= std::min<size_t>(n, got);
  }
  GiveBackReadEvent(done);
  return ok;
}

void CloseFrameFile() {
  gFrameFile.Close();
  if (gFrameHandle != INVALID_HANDLE_VALUE) CloseHandle(gFrameHandle);
  gFrameHandle = INVALID_HANDLE_VALUE;
  std::lock_guard<std::mutex> hold(gEventLock);
  for (const HANDLE event : gReadEvents) CloseHandle(event);
  gReadEvents.clear();
}

// Reads the opened video's frames from its file where they are pictures
// unpacked here, and the same frames the decoder counted, by the chunks the
// decoder found.
void OpenFrameFile(const char* fileName, const tyvcap::AviFrameChunks* chunks, int frames, int width, int height) {
  CloseFrameFile();
  if (!chunks || !tyvcap::AviFramesUnpackable(*chunks)) return;
  const HANDLE file = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  gFrameHandle = file;
  if (!gFrameFile.Open(*chunks, [file](uint64_t at, void* data, size_t n) { return ReadFileAt(file, at, data, n); }) ||
      gFrameFile.Frames() != frames || gFrameFile.Width() != width || gFrameFile.Height() != height)
    CloseFrameFile();
}

// The name as the capture library takes it.
std::wstring Wide(const char* fileName) {
  std::vector<wchar_t> wide(std::strlen(fileName) + 1);
  TYVCAP_StrToWchar(wide.data(), fileName);
  return wide.data();
}

// Files whose short count was told, as they stood then: a preview, a load
// and every pass of a stacking run open the same video again.
tyvcap::KnownFiles<bool> gTold;

// Whether the short count of the file as it stands now is to be told: the
// first time only.
bool FirstTimeShort(const char* fileName) {
  tyvcap::FileIdentity file;
  return !tyvcap::IdentifyFile(Wide(fileName).c_str(), &file) || gTold.KeepIfNew(file, true);
}

// A video whose frames the platform's parser reaches only in part (a
// compressed file cut inside a later part): it opens with those, and the
// user learns how many of how many.
void TellShortCount(const char* fileName, int readable, size_t held) {
  if (held <= size_t(std::max(readable, 0)) || !FirstTimeShort(fileName)) return;
  ShowMessageBoxF(PictureOwnerWindow(), kTitleNote, MB_OK | MB_ICONEXCLAMATION,
                  "AVI-Datei unvollständig: %d von %u Bildern lesbar !", readable, unsigned(held));
}

// Only a RIFF file of form "AVI " goes to the decoder: the media framework
// under it would try any file and fill the terminal with its complaints
// about pictures. The decoder's codes for a missing and a foreign file.
HRESULT CheckAviFile(const char* fileName) {
  const HANDLE file = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return VFW_E_NOT_FOUND;
  char head[12] = {};
  DWORD got = 0;
  const bool read = ReadFile(file, head, sizeof head, &got, nullptr) && got == sizeof head;
  CloseHandle(file);
  const bool avi = read && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "AVI ", 4) == 0;
  return avi ? S_OK : VFW_E_INVALID_MEDIA_TYPE;
}

// Starts the decoder on the video with stamping off; its result (0 success).
HRESULT StartDecoder(const char* fileName, int* frames, int* width, int* height, int* bits) {
  TYVCAP_SetTimemarker(0);
  CloseFrameFile();
  gOpenWidth = gOpenHeight = 0;
  if (const HRESULT hr = CheckAviFile(fileName)) return hr;
  return TYVCAP_InitAVIDecoder2(Wide(fileName).c_str(), frames, width, height, bits);
}

}  // namespace

int ProbeAviFile(const char* fileName, int32_t* frameCount) {
  if (!fileName || !frameCount) return 0;
  int frames = 0, width = 0, height = 0, bits = 0;
  const HRESULT hr = StartDecoder(fileName, &frames, &width, &height, &bits);
  TYVCAP_ExitAVIDecoder2();
  if (hr != 0) return 0;
  *frameCount = frames;
  return 1;
}

int ProbeAviFileOnWorker(const char* fileName, int32_t* frameCount) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const int probed = ProbeAviFile(fileName, frameCount);
  if (SUCCEEDED(com)) CoUninitialize();
  return probed;
}

int OpenAviFile(const char* fileName, int32_t* frameCount, ImageHeader* header, int showErrors) {
  if (!fileName || !frameCount || !header) return 0;
  int frames = 0, width = 0, height = 0, bits = 0;
  const HRESULT hr = StartDecoder(fileName, &frames, &width, &height, &bits);
  const bool colour = bits > 8;
  if (hr != 0 || !PictureFits(width, height, colour, kSpareRows)) {
    const char* message = VideoOpeningMessage(hr);
    if (showErrors && message) ShowMessageBox(PictureOwnerWindow(), message, kTitleError, MB_OK | MB_ICONSTOP);
    TYVCAP_ExitAVIDecoder2();
    return 0;
  }
  SetReaderHeader(header, width, height, colour, colour ? 24 : 8);
  gOpenWidth = width;
  gOpenHeight = height;
  header->pixelAspect = double(width) * 4 / (double(height) * 3);
  header->xScale = 8.0 * header->pixelAspect;
  header->yScale = 8.0;
  *frameCount = frames;
  const tyvcap::AviFrameChunks* chunks = TYVCAP_GetAVIFrameChunks();
  if (showErrors && chunks) TellShortCount(fileName, frames, chunks->sizes.size());
  OpenFrameFile(fileName, chunks, frames, width, height);
  return 1;
}

int ReadAviFrame(int16_t* samples, const ImageHeader* header, int32_t frameIndex) {
  if (!samples || !header || header->width != gOpenWidth || header->height != gOpenHeight ||
      !PictureFits(header->width, header->height, true))
    return 0;
  if (gFrameFile.IsOpen()) return gFrameFile.Read(frameIndex, samples, *header) ? 1 : 0;
  const size_t width = size_t(header->width), height = size_t(header->height);
  const size_t rowBytes = width * 3;
  // One staging block for the frames of the open video: a fresh block per
  // frame costs page faults, which are slow under Wine above all.
  std::vector<uint8_t>& staging = gStaging;
  try {
    staging.resize(rowBytes * height + kStagingSpare);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  const bool decoded = TYVCAP_GetAVIFrame2(staging.data(), frameIndex) == 0;
  if (decoded) AviRowsToSamples(staging.data(), samples, *header);
  return decoded ? 1 : 0;
}

int AviFramesReadOnAnyThread() { return gFrameFile.IsOpen() ? 1 : 0; }

int CloseAviFile() {
  TYVCAP_ExitAVIDecoder2();
  CloseFrameFile();
  std::vector<uint8_t>().swap(gStaging);
  gOpenWidth = gOpenHeight = 0;
  return 1;
}

int ReadAviFrameImage(const char* fileName, int16_t** samples, ImageHeader* header) {
  if (!samples || !header) return 0;
  if (*samples) {
    ShowMessageBox(nullptr, "BufferPtr != NULL !", kTitleError, MB_OK | MB_ICONSTOP);
    return 0;
  }
  int32_t count = 0;
  if (!OpenAviFile(fileName, &count, header, 1)) return 0;
  gProgramState.AviFrameCount = count;
  if (gProgramState.AviFrameIndex < 0) {
    CloseAviFile();
    return 0;
  }
  int16_t* buffer = AllocPictureSamples(header->width, header->height, header->colourType == kColourRgb, kSpareRows);
  if (!buffer) {
    CloseAviFile();
    ShowMessageBox(nullptr, "Zuwenig Speicher !", kTitleError, MB_OK | MB_ICONSTOP);
    return 0;
  }
  if (!ReadAviFrame(buffer, header, gProgramState.AviFrameIndex)) {
    FreeMem(&buffer);
    CloseAviFile();
    return 0;
  }
  CloseAviFile();
  *samples = buffer;
  return 1;
}
