// State shared by the parts of the capture library: the one capture or
// decoding session of the process, and the helpers every part uses.
#pragma once

#include <windows.h>
#include <dshow.h>
#include <dvdmedia.h>
#include <qedit.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "directx/tyvcap/avi/avi_index.h"
#include "directx/tyvcap/avi/recording_watch.h"
#include "directx/tyvcap/stamp/stamp.h"

// In the import library but not declared by the headers.
extern "C" const CLSID CLSID_SampleGrabber;
extern "C" const CLSID CLSID_NullRenderer;

namespace tyvcap {

constexpr HRESULT kNoCaptureFilter = static_cast<HRESULT>(0x80000001);
constexpr UINT kGraphNotify = WM_APP + 1;

template <class T>
void SafeRelease(T*& p) {
  if (p) {
    p->Release();
    p = nullptr;
  }
}

struct VideoFormatInfo {
  int width = 0;
  int height = 0;   // signed, as the format states it
  int bitCount = 0;
};

// The latest frame handed over by the grabber, copied out of the sample
// under the lock so the getters never read a buffer the graph reuses.
struct FrameHandoff {
  CRITICAL_SECTION lock;
  FrameCounter counter;
  std::vector<uint8_t> latest;   // B,G,R rows of width x 3 bytes, bottom-up
  int width = 0;
  int height = 0;
  // Geometry of the samples as the grabber's connection states it.
  int sampleWidth = 0;
  int sampleHeight = 0;
  int sampleStride = 0;
};

struct StampSettings {
  volatile LONG timeOn = 0;
  volatile LONG positionOn = 0;
  double longitude = 0, latitude = 0, altitude = 0;
};

struct CaptureSession {
  ICaptureGraphBuilder2* builder = nullptr;
  IGraphBuilder* graph = nullptr;
  IMediaControl* control = nullptr;
  IVideoWindow* videoWindow = nullptr;
  IMediaEventEx* events = nullptr;
  IMediaSeeking* seeking = nullptr;
  IBaseFilter* captureFilter = nullptr;
  IBaseFilter* grabberFilter = nullptr;
  ISampleGrabber* grabber = nullptr;
  IBaseFilter* nullRenderer = nullptr;
  IBaseFilter* sourceFilter = nullptr;
  IBaseFilter* relay = nullptr;   // between grabber and multiplexer while recording
  IBaseFilter* mux = nullptr;
  IFileSinkFilter* fileSink = nullptr;
  IAMDroppedFrames* droppedFrames = nullptr;
  IAMStreamConfig* streamConfig = nullptr;
  IAMVfwCaptureDialogs* vfwDialogs = nullptr;
  IMediaDet* detector = nullptr;

  int graphState = 0;      // 0 stopped, 2 running
  bool recording = false;  // capture pin feeds an AVI file
  bool grabberInGraph = false;
  VideoFormatInfo format;
  LONGLONG frameDuration = 0;   // 100 ns units
  double frameRate = 0;
  DWORD startTime = 0;
  char iniPath[1024] = {};
  char iniSection[1024] = {};
  // Decoding: frames in the open video (0 when none is open), and its index.
  int decodeFrames = 0;
  AviFrameChunks decodeChunks;
  // The frame last handed out, from where the graph may run on (-1: seek
  // first), and whether it runs.
  int decodeAt = -1;
  bool decodeRunning = false;
  // A video of uncompressed pictures, whose frames are read from the file
  // itself without a graph: the open file (else INVALID_HANDLE_VALUE), and
  // one chunk as read.
  HANDLE decodeFile = INVALID_HANDLE_VALUE;
  std::vector<uint8_t> decodeChunk;
};

// The files of the running recording. The first write that fails ends it:
// its file writer takes no more frames and cuts the file to what reached
// the disk when it is closed. So does a file at its size limit
// (TYVCAP_E_FILE_LIMIT; the frames after it wait in the relay for the next
// file) and a file that stopped growing (TYVCAP_E_WRITE_STALLED).
struct RecordingFiles {
  volatile LONG earlyEnd = 0;               // HRESULT of what ended the writing early; 0 none
  volatile LONG callbacksAtEarlyEnd = 0;    // the callback count then
  volatile LONG framesInClosedFiles = 0;    // frames the recording's closed files hold
  volatile LONG64 fileEnd = 0;              // end of what the multiplexer wrote into the current file
  volatile LONG64 bytesWritten = 0;         // all it wrote, over the recording's files
  // The frames handed to the multiplexer: their chunks' bytes, the largest,
  // how many; one being handed over since handingSince (timeGetTime).
  volatile LONG64 bytesHanded = 0;
  volatile LONG64 largestHanded = 0;
  volatile LONG64 framesHanded = 0;
  volatile LONG handing = 0;
  volatile LONG handingSince = 0;
  // A file of the recording met a write order its layout could not follow:
  // it is not whole at every moment, and a crash may leave its frames unread.
  volatile LONG notCrashSafe = 0;
  RecordingWatch watch;                     // read on the user-interface thread only
  DWORD patienceMs = RecordingWatch::kPatienceMs;
};

extern HINSTANCE g_module;
extern HWND g_displayWnd;
extern CaptureSession g_session;
extern FrameHandoff g_frames;
extern StampSettings g_stamp;
extern RecordingFiles g_files;

// What ends the recording's writing, the first such cause kept, with the
// callback count that goes with it.
void ReportRecordingEnd(HRESULT hr);

// Diagnostics go nowhere visible; a debugger sees them.
void ReportError(const char* format, HRESULT hr = S_OK);
// The library's only message box: no video capture device exists.
void NotifyNoCaptureDevice();
// COM for the calling thread, on first use rather than at load.
void EnsureCom();
// The glyph strip, built on first use; null when memory failed.
const uint8_t* GlyphStrip();

void* GlobalAllocLocked(SIZE_T bytes);
int GlobalFreeLocked(void** p);
BOOL WriteIniInt(const char* path, const char* section, const char* key, long value);
int ReadIniInt(const char* path, const char* section, const char* key, long* value, long fallback);

// Rows and row length of a table made by TYVCAP_AllocWcharArray (0 when it is not one).
void WideTableShape(wchar_t** table, int* count, int* length);

// Capture graph helpers used by the display window.
HRESULT FitVideoWindow();
HRESULT SetPreviewRunning(int run);
HRESULT BuildPreviewGraph();
void TearDownCaptureGraph();
// Ends a recording (its file complete) and runs the live picture again;
// a live picture that cannot be built closes the session.
HRESULT EndRecording();

// Grabber
ISampleGrabberCB* CaptureCallback();
void ResetFrameHandoff(bool counters);
void TakeGrabberGeometry(ISampleGrabber* grabber);
// Frees a media type the platform handed out.
void FreeMediaType(AM_MEDIA_TYPE* mt);
// The bitmap header of a video type (VIDEOINFOHEADER or VIDEOINFOHEADER2)
// and the bytes of the format block from it on, with the frame duration
// it states; null for any other type.
const BITMAPINFOHEADER* BitmapHeaderOf(const AM_MEDIA_TYPE& mt, size_t* bytes = nullptr,
                                       REFERENCE_TIME* frameDuration = nullptr);
inline BITMAPINFOHEADER* BitmapHeaderOf(AM_MEDIA_TYPE& mt) {
  return const_cast<BITMAPINFOHEADER*>(BitmapHeaderOf(static_cast<const AM_MEDIA_TYPE&>(mt)));
}
// Geometry of an RGB24 video type; false for any other.
bool Rgb24Geometry(const AM_MEDIA_TYPE& mt, int* width, int* height, int* stride);

// Decoding: the graph with its control interfaces and the grabber asking
// for RGB24; a graph of the file connected to it and released again (the
// session closed); a compressed video opened so in a trial process of its
// own (VFW_E_TIMEOUT when that stalled or did not end in time,
// E_OUTOFMEMORY when its memory ran short, TYVCAP_E_TRIAL_NOT_STARTED when
// it could not run, TYVCAP_E_TRIAL_CRASHED when the video brought it down,
// TYVCAP_E_TRIAL_ENDED_BY_APC when an APC ended the wait), a verdict about the
// file itself kept for the file as it is.
HRESULT CreateDecodingGraph();
HRESULT ConnectDecodingSource(const wchar_t* fileName);
HRESULT TrialOpenVideo(const wchar_t* fileName);

// Lets the decoder's streaming thread go on, so the graph can stop.
void ReleaseDecodeStream();
// Forgets the open video's index and closes its file.
void ResetDecoding();

// Pin helpers of graph building.
HRESULT GetUnconnectedPin(IBaseFilter* filter, PIN_DIRECTION direction, IPin** pin);
HRESULT ConnectPinToFilter(IGraphBuilder* graph, IPin* out, IBaseFilter* to);
HRESULT ConnectFilters(IGraphBuilder* graph, IBaseFilter* from, IBaseFilter* to);

// A stream sink filter writing what its input pin receives through IStream to a file.
HRESULT CreateStreamSink(IBaseFilter** filter);
// The recorded video's format (a bitmap info header of `bytes`; null for a
// format without one), for the header that stands in the file until the
// multiplexer completes it.
void SetStreamSinkFormat(IFileSinkFilter* sink, const uint8_t* format, size_t bytes, int64_t frameDuration);
// Completes and closes the sink's file once the multiplexer has stopped.
void CloseStreamSinkFile(IFileSinkFilter* sink);
// A pass-through filter for the recording's frames, which can hold them
// while the multiplexer after it is swapped: held, it keeps copies of the
// frames that come (returning once none is on its way downstream); resumed,
// it hands them on, then every new one. Stopping it drops what it kept.
HRESULT CreateFrameRelay(IBaseFilter** filter);
void HoldFrameRelay(IBaseFilter* relay);
HRESULT ResumeFrameRelay(IBaseFilter* relay);
// The capture graph's reference clock (instead of the platform's system clock).
HRESULT CreateReferenceClock(IReferenceClock** clock);

}  // namespace tyvcap
