#include "avi_frames.h"

#include <cstring>
#include <new>
#include <vector>

#include "directx/tyvcap/tyvcap.h"
#include "picture_files.h"
#include "picture_io.h"
#include "shell/message_box.h"
#include "shell/program_state.h"

namespace {

constexpr HRESULT kAviNotFound = HRESULT(0x80040216);
constexpr HRESULT kAviUnknownFormat = HRESULT(0x80040248);
constexpr HRESULT kAviCut = HRESULT(0x80040243);
constexpr HRESULT kAviTimeOut = HRESULT(0x8004022E);

// What the user is told when a video does not open; null: nothing.
const char* OpeningMessage(HRESULT hr) {
  switch (hr) {
    case kAviNotFound: return "AVI-Datei nicht gefunden !";
    case kAviUnknownFormat: return "AVI-Format unbekannt !";
    case kAviCut: return "AVI-Datei unvollständig !";
    case kAviTimeOut: return "AVI-Datei nicht rechtzeitig geöffnet !";
    case TYVCAP_E_TRIAL_NOT_STARTED: return "AVI-Prüfprogramm tyvtrial.exe nicht startbar !";
    default: return nullptr;
  }
}
constexpr int32_t kSpareRows = 32;
constexpr size_t kStagingSpare = 1064;   // beyond the frame, for the decoder

// The decoder's frame as it hands it out; the decoder serves one thread.
std::vector<uint8_t> gStaging;

// Only a RIFF file of form "AVI " goes to the decoder: the media framework
// under it would try any file and fill the terminal with its complaints
// about pictures. The decoder's codes for a missing and a foreign file.
HRESULT CheckAviFile(const char* fileName) {
  const HANDLE file = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kAviNotFound;
  char head[12] = {};
  DWORD got = 0;
  const bool read = ReadFile(file, head, sizeof head, &got, nullptr) && got == sizeof head;
  CloseHandle(file);
  return read && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "AVI ", 4) == 0 ? 0 : kAviUnknownFormat;
}

// Starts the decoder on the video with stamping off; its result (0 success).
HRESULT StartDecoder(const char* fileName, int* frames, int* width, int* height, int* bits) {
  TYVCAP_SetTimemarker(0);
  if (const HRESULT hr = CheckAviFile(fileName)) return hr;
  std::vector<wchar_t> wide(std::strlen(fileName) + 1);
  TYVCAP_StrToWchar(wide.data(), fileName);
  return TYVCAP_InitAVIDecoder2(wide.data(), frames, width, height, bits);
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

int OpenAviFile(const char* fileName, int32_t* frameCount, ImageHeader* header, int showErrors) {
  if (!fileName || !frameCount || !header) return 0;
  int frames = 0, width = 0, height = 0, bits = 0;
  const HRESULT hr = StartDecoder(fileName, &frames, &width, &height, &bits);
  const bool colour = bits > 8;
  if (hr != 0 || !PictureFits(width, height, colour, kSpareRows)) {
    const char* message = OpeningMessage(hr);
    if (showErrors && message) ShowMessageBox(PictureOwnerWindow(), message, kTitleError, MB_OK | MB_ICONSTOP);
    TYVCAP_ExitAVIDecoder2();
    return 0;
  }
  SetReaderHeader(header, width, height, colour, colour ? 24 : 8);
  header->pixelAspect = double(width) * 4 / (double(height) * 3);
  header->xScale = 8.0 * header->pixelAspect;
  header->yScale = 8.0;
  *frameCount = frames;
  return 1;
}

int ReadAviFrame(int16_t* samples, const ImageHeader* header, int32_t frameIndex) {
  if (!samples || !header || !PictureFits(header->width, header->height, true)) return 0;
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
  if (decoded) {
    // Rows arrive bottom-up as blue, green, red without padding.
    const bool colour = header->colourType == kColourRgb;
    for (size_t r = 0; r < height; ++r) {
      const uint8_t* src = staging.data() + (height - 1 - r) * rowBytes;
      if (colour) {
        int16_t* dst = samples + r * rowBytes;
        for (size_t i = 0; i < rowBytes; ++i) dst[i] = int16_t(src[i] << 7);
      } else {
        int16_t* dst = samples + r * width;
        for (size_t x = 0; x < width; ++x) dst[x] = int16_t(src[3 * x] << 7);
      }
    }
  }
  return decoded ? 1 : 0;
}

int CloseAviFile() {
  TYVCAP_ExitAVIDecoder2();
  std::vector<uint8_t>().swap(gStaging);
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
