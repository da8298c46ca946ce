// Video-file decoding: uncompressed AVI frames straight from the file by
// its index or its frame list, without the platform; other videos through
// a playback graph (source -> sample grabber asking for RGB24 -> null
// renderer) sought to a requested frame and then, for the frames that
// follow it, left running without a clock so that its samples come one
// after another; and the older decoder over the media detector.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "directx/tyvcap/avi/yuv_pixels.h"
#include "directx/tyvcap/decoder_chunks.h"
#include "directx/tyvcap/graph/com_object.h"
#include "directx/tyvcap/graph/session.h"
#include "directx/tyvcap/trial/progress_watch.h"
#include "directx/tyvcap/tyvcap.h"

namespace tyvcap {
namespace {

CaptureSession& S = g_session;

// The file holds no picture for the frame asked for.
constexpr HRESULT kFrameMissing = VFW_E_SAMPLE_REJECTED;
// A running graph is read on for a frame at most this far ahead; farther
// frames are sought, which costs about as much as reading this many.
constexpr int kReadOnFrames = 24;
// A running graph that brings nothing for this long stalls: the frame is
// then sought, as it is at once when the graph has come to its end.
constexpr DWORD kStreamWaitMs = 2000;
constexpr DWORD kStreamLookMs = 50;

// Receives the decoded samples. After a seek the sample times start at 0
// with the sought frame, so every sample knows its frame. The first sample
// after a seek is kept whichever frame it is; while the graph runs, the
// streaming thread waits in the callback until the frame before has been
// taken (one frame read ahead), and frames below the one asked for pass
// by uncopied. Before the graph stops, LetGo lets the waiting thread go.
class DecodeCB : public ComStatic<DecodeCB, ISampleGrabberCB> {
 public:
  DecodeCB() {
    InitializeCriticalSection(&lock_);
    InitializeConditionVariable(&changed_);
  }
  void* Interface(REFIID riid) {
    return riid == IID_IUnknown || riid == IID_ISampleGrabberCB ? static_cast<ISampleGrabberCB*>(this) : nullptr;
  }
  STDMETHODIMP BufferCB(double, BYTE*, long) override { return E_NOTIMPL; }
  STDMETHODIMP SampleCB(double, IMediaSample* sample) override {
    BYTE* bits = nullptr;
    if (FAILED(sample->GetPointer(&bits))) return S_OK;
    const long size = sample->GetSize();
    REFERENCE_TIME start = 0, stop = 0;
    const bool timed = sample->GetTime(&start, &stop) == S_OK;
    EnterCriticalSection(&lock_);
    // Counted: samples come in presentation order from the one sought, whose
    // frame is known. Else the first sample without a time counts as the
    // sought frame; a later one cannot be placed.
    int frame = first_ ? base_ : -1;
    if (counted_) frame = next_ < INT_MAX ? next_++ : -1;
    else if (timed) frame = FrameAt(start);
    if (first_ || ((frame < 0 || frame >= wanted_) && !released_)) {
      while (full_ && !released_) SleepConditionVariableCS(&changed_, &lock_, INFINITE);
      if (!released_ && width_ > 0) {
        first_ = false;
        int rows = std::abs(height_);
        if (static_cast<long long>(rows) * stride_ > size) rows = static_cast<int>(size / stride_);
        // Rows leave bottom-up and unpadded, as the callers read them.
        const uint8_t* top = height_ > 0 ? bits : bits + static_cast<ptrdiff_t>(rows - 1) * stride_;
        const int step = height_ > 0 ? stride_ : -stride_;
        frame_.resize(static_cast<size_t>(width_) * 3 * rows);
        PackRows(top, step, rows, width_ * 3, frame_.data(), frame_.size());
        held_ = frame;
        full_ = true;
        WakeAllConditionVariable(&changed_);
      }
    }
    LeaveCriticalSection(&lock_);
    return S_OK;
  }

  void SetGeometry(int width, int height, int stride, LONGLONG frameDuration) {
    EnterCriticalSection(&lock_);
    width_ = width;
    height_ = height;
    stride_ = stride;
    frameDuration_ = frameDuration;
    LeaveCriticalSection(&lock_);
  }
  // Lets a streaming thread waiting in the callback go, and takes no more
  // samples until the next Expect: the graph may then stop.
  void LetGo() {
    EnterCriticalSection(&lock_);
    released_ = true;
    WakeAllConditionVariable(&changed_);
    LeaveCriticalSection(&lock_);
  }
  // The graph, stopped, goes to frame `sought` next; its first sample is
  // kept. Counted: its samples are frames `sought`, `sought` + 1, ... in
  // turn, kept from the one WaitFor asks for.
  void Expect(int sought, bool counted = false) {
    EnterCriticalSection(&lock_);
    released_ = false;
    counted_ = counted;
    next_ = sought;
    first_ = !counted;
    full_ = false;
    base_ = wanted_ = sought;
    held_ = -1;
    frame_.clear();
    LeaveCriticalSection(&lock_);
  }
  // Waits up to waitMs for a sample; with streaming, held frames below
  // `frame` are dropped first and later ones of them pass by. The frame
  // held, -1 when the sample could not be placed, or -2 when none came.
  int WaitFor(int frame, bool streaming, DWORD waitMs) {
    EnterCriticalSection(&lock_);
    if (streaming && frame > wanted_) wanted_ = frame;
    const DWORD begin = GetTickCount();
    for (;;) {
      if (streaming && full_ && held_ >= 0 && held_ < frame) {
        full_ = false;
        WakeAllConditionVariable(&changed_);
      }
      if (full_) break;
      const DWORD waited = GetTickCount() - begin;
      if (waited >= waitMs) break;
      SleepConditionVariableCS(&changed_, &lock_, waitMs - waited);
    }
    const int held = full_ ? held_ : -2;
    LeaveCriticalSection(&lock_);
    return held;
  }
  // The held frame to dst; it stays at hand for CopyTaken. The streaming
  // thread brings the next one meanwhile into the other block.
  void TakeTo(BYTE* dst) {
    EnterCriticalSection(&lock_);
    taken_.swap(frame_);
    full_ = false;
    wanted_ = held_ + 1;
    WakeAllConditionVariable(&changed_);
    LeaveCriticalSection(&lock_);
    CopyTaken(dst);
  }
  // The frame taken last, once more (only the taking thread touches it).
  void CopyTaken(BYTE* dst) const { memcpy(dst, taken_.data(), taken_.size()); }

 private:
  // The frame of a sample starting at `start`; -1 between two frames.
  int FrameAt(REFERENCE_TIME start) const {
    if (frameDuration_ <= 0) return -1;
    const REFERENCE_TIME d = frameDuration_;
    const REFERENCE_TIME n = start >= 0 ? (start + d / 2) / d : -((d / 2 - start) / d);
    const REFERENCE_TIME off = start - n * d;
    if (2 * (off < 0 ? -off : off) >= d) return -1;
    const LONGLONG frame = base_ + n;
    return frame < 0 || frame > INT_MAX ? -1 : static_cast<int>(frame);
  }

  CRITICAL_SECTION lock_;
  CONDITION_VARIABLE changed_;
  bool released_ = true;   // samples pass by untouched; nothing waits
  bool first_ = false;     // the next sample is the first after a seek
  bool counted_ = false;   // samples are placed by their count, not their time
  int next_ = 0;           // the frame of the next counted sample
  bool full_ = false;      // frame_ holds frame held_, not yet taken
  int held_ = -1;
  int base_ = 0;           // the frame sought, at sample time 0
  int wanted_ = 0;         // samples of lower frames pass by
  int width_ = 0, height_ = 0, stride_ = 0;
  LONGLONG frameDuration_ = 0;
  std::vector<uint8_t> frame_;
  std::vector<uint8_t> taken_;
};

DecodeCB g_decodeCB;

// Takes the graph's notices; whether the end of the stream was among them.
bool TakeGraphEvents() {
  bool ended = false;
  long code = 0;
  LONG_PTR first = 0, second = 0;
  while (S.events && S.events->GetEvent(&code, &first, &second, 0) == S_OK) {
    ended = ended || code == EC_COMPLETE;
    S.events->FreeEventParams(code, first, second);
  }
  return ended;
}

// Whether the running graph has come to its end since the last seek.
bool g_streamEnded = false;

// Frame `frame` from the running graph into dst; false when it does not
// come (it is not in the stream, or the stream ended or stalls).
bool TakeStreamed(BYTE* dst, int frame) {
  int held = -2;
  for (DWORD waited = 0; held == -2 && waited < kStreamWaitMs && !g_streamEnded; waited += kStreamLookMs) {
    held = g_decodeCB.WaitFor(frame, true, kStreamLookMs);
    if (held == -2 && TakeGraphEvents()) g_streamEnded = true;
  }
  // Its last frame may have come just before the end.
  if (held == -2 && g_streamEnded) held = g_decodeCB.WaitFor(frame, true, 0);
  if (held != frame) return false;
  g_decodeCB.TakeTo(dst);
  return true;
}

// MPEG-4 video with B-frames: the file holds its pictures in decode order,
// each B-picture after the later picture it leans on, and the platform's
// parser stamps the samples with times that lag behind the pictures they
// carry. Such a video is read by counting: after a seek to an intra picture
// the samples come in presentation order from that picture on (the
// B-pictures stored right after it, which lean on pictures before it, are
// dropped), so each sample's frame is known from the picture sought.
enum class VopType : int8_t { kUnread, kNone, kIntra, kPredicted, kBidirectional, kSprite };

// The open video's file and each chunk's picture type, read as needed;
// no file when the video is no MPEG-4 video.
HANDLE g_orderFile = INVALID_HANDLE_VALUE;
std::vector<VopType> g_vopTypes;
// Whether the graph's current run places its samples by count.
bool g_countedRun = false;

// The type of the first picture (VOP) in the chunk: its start code
// 00 00 01 B6, then two bits. Headers and user data come before it in
// some chunks.
VopType ChunkVopType(size_t chunk) {
  if (chunk >= g_vopTypes.size()) return VopType::kNone;
  VopType& type = g_vopTypes[chunk];
  if (type != VopType::kUnread) return type;
  type = VopType::kNone;
  const AviFrameChunks& c = S.decodeChunks;
  if (chunk >= c.offsets.size() || chunk >= c.sizes.size()) return type;
  uint8_t head[512];
  const DWORD want = static_cast<DWORD>(std::min<uint32_t>(c.sizes[chunk], sizeof head));
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(c.offsets[chunk]);
  DWORD got = 0;
  if (!SetFilePointerEx(g_orderFile, at, nullptr, FILE_BEGIN) || !ReadFile(g_orderFile, head, want, &got, nullptr))
    return type;
  for (DWORD i = 0; i + 4 < got; ++i) {
    if (head[i] == 0 && head[i + 1] == 0 && head[i + 2] == 1 && head[i + 3] == 0xB6) {
      type = static_cast<VopType>(static_cast<int>(VopType::kIntra) + (head[i + 4] >> 6));
      break;
    }
  }
  return type;
}

// Where decoding starts for frame n: the latest intra picture whose frame
// is not after n, and its frame (its chunk plus the B-pictures stored right
// after it). False when a chunk on the way holds no picture.
bool CountedStart(int n, int* chunk, int* first) {
  const int chunks = static_cast<int>(g_vopTypes.size());
  for (int c = std::min(n, chunks - 1); c >= 0; --c) {
    const VopType type = ChunkVopType(static_cast<size_t>(c));
    if (type == VopType::kNone) return false;
    if (type != VopType::kIntra) continue;
    int after = c + 1;
    while (after < chunks && ChunkVopType(static_cast<size_t>(after)) == VopType::kBidirectional) ++after;
    // The B-pictures stored after it are shown before it.
    const int presented = after - 1;
    if (presented <= n) {
      *chunk = c;
      *first = presented;
      return true;
    }
  }
  return false;
}

// Frame `frame` from a counted run into dst; false when it does not come.
bool TakeCounted(BYTE* dst, int frame) {
  int held = -2;
  for (ProgressWatch watch; watch.Going();) {
    held = g_decodeCB.WaitFor(frame, true, ProgressWatch::kStepMs);
    if (held == frame || held >= 0) break;
    if (held == -2 && (g_streamEnded || TakeGraphEvents())) {
      g_streamEnded = true;
      held = g_decodeCB.WaitFor(frame, true, 0);
      break;
    }
  }
  if (held != frame) return false;
  g_decodeCB.TakeTo(dst);
  return true;
}

// Opens the order of an MPEG-4 video's pictures: its file, when the first
// chunk holds an MPEG-4 picture and every chunk is placed.
void OpenCountedOrder(const wchar_t* fileName) {
  const AviFrameChunks& c = S.decodeChunks;
  if (c.sizes.empty() || c.offsets.size() != c.sizes.size() || c.pictureBytes != 0) return;
  g_orderFile = CreateFileW(fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (g_orderFile == INVALID_HANDLE_VALUE) return;
  g_vopTypes.assign(c.sizes.size(), VopType::kUnread);
  if (ChunkVopType(0) == VopType::kNone) {
    CloseHandle(g_orderFile);
    g_orderFile = INVALID_HANDLE_VALUE;
    g_vopTypes.clear();
  }
}

// Frame `frame` read from the file into dst; false when its chunk is not
// where and what the chunks say.
bool ReadChunkFrame(BYTE* dst, int frame) {
  const AviFrameChunks& c = S.decodeChunks;
  if (frame < 0 || static_cast<size_t>(frame) >= c.offsets.size() || c.offsets[frame] < 8) return false;
  const YuvLayout yuv = YuvLayoutOf(c.format.compression);
  const size_t picture = c.pictureBytes;
  // A chunk cut short holds no whole picture.
  if (c.sizes[frame] < picture) return false;
  std::vector<uint8_t>& chunk = S.decodeChunk;
  chunk.resize(8 + picture);
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(c.offsets[frame] - 8);
  DWORD got = 0;
  if (!SetFilePointerEx(S.decodeFile, at, nullptr, FILE_BEGIN) ||
      !ReadFile(S.decodeFile, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) || got != chunk.size())
    return false;
  if (!FrameChunkHeadAgrees(chunk.data(), c.sizes[frame])) return false;
  if (yuv == YuvLayout::kNone)
    UnpackAviPicture(c.format, chunk.data() + 8, dst);
  else
    UnpackYuvPicture(yuv, static_cast<uint32_t>(c.format.width), static_cast<uint32_t>(std::abs(c.format.height)),
                     chunk.data() + 8, dst);
  return true;
}

// A frame's duration in 100 ns units as the stream header's rate gives it,
// where that agrees with the graph's `duration` (whole units, often rounded:
// 333,333 at 30 frames a second); 0 where the header does not say it.
long double ExactFrameDuration(LONGLONG duration) {
  const AviVideoFormat& f = S.decodeChunks.format;
  if (!f.scale || !f.rate) return 0;
  const long double exact = 1e7L * f.scale / f.rate;
  return exact - duration < 1 && duration - exact < 1 ? exact : 0;
}

// Where frame n starts on the stream's time line, rounded up: a seek to n
// times the rounded duration lands a little before the frame, in the one
// before it. The stream header's start (frames before the first on the
// file's time line) is left out: the platform's parser puts the first frame
// at 0 whatever it says, as ffmpeg counts from the first frame.
LONGLONG FrameTime(int n) {
  const AviVideoFormat& f = S.decodeChunks.format;
  // Multiplied before it is divided: a whole time stays whole.
  if (ExactFrameDuration(S.frameDuration) > 0)
    return static_cast<LONGLONG>(std::ceil(static_cast<long double>(n) * 1e7L * f.scale / f.rate));
  return static_cast<LONGLONG>(n) * S.frameDuration;
}

// Frames of a stream of `stop` 100 ns units: whole frames of the exact
// duration, where the stream header gives it; never more than the file's
// chunks, where they are known.
int FramesOfStream(LONGLONG stop, LONGLONG duration) {
  const long double exact = ExactFrameDuration(duration);
  LONGLONG frames = exact > 0 ? static_cast<LONGLONG>(std::floor(stop / exact + 0.5L)) : stop / duration;
  const std::vector<uint32_t>& chunks = S.decodeChunks.sizes;
  if (!chunks.empty() && static_cast<LONGLONG>(chunks.size()) < frames) frames = static_cast<LONGLONG>(chunks.size());
  return frames > INT_MAX ? INT_MAX : static_cast<int>(frames);
}

// Whether the chunks are YUV pictures the decoder unpacks itself: every
// chunk placed, a picture of the chunks' pictureBytes.
bool YuvFramesUnpackable(const AviFrameChunks& c) {
  const AviVideoFormat& f = c.format;
  return !c.refused && YuvLayoutOf(f.compression) != YuvLayout::kNone && f.width > 0 && f.height != 0 &&
         !c.offsets.empty() && c.offsets.size() == c.sizes.size() && c.pictureBytes != 0 &&
         c.pictureBytes <= kMaxFrameBytes;
}

HRESULT CloseWith(const char* text, HRESULT hr) {
  ReportError(text, hr);
  TYVCAP_CloseCapture();
  return hr;
}

// The callers tell a missing file, a file cut short, one that did not open
// in time and an undecodable one apart by these codes.
HRESULT OpeningFailure(const wchar_t* file, HRESULT hr) {
  if (hr == E_OUTOFMEMORY || hr == VFW_E_TIMEOUT || hr == TYVCAP_E_TRIAL_NOT_STARTED ||
      hr == TYVCAP_E_TRIAL_CRASHED || hr == TYVCAP_E_TRIAL_ENDED_BY_APC)
    return hr;
  if (GetFileAttributesW(file) == INVALID_FILE_ATTRIBUTES) return VFW_E_NOT_FOUND;
  return S.decodeChunks.cut ? VFW_E_FILE_TOO_SHORT : VFW_E_INVALID_MEDIA_TYPE;
}

// The frame chunks of an AVI file: those its index lists and those its
// frame lists hold besides.
AviFrameChunks ReadFrameChunks(const wchar_t* fileName) {
  HANDLE file = CreateFileW(fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return AviFrameChunks{};
  LARGE_INTEGER size = {};
  AviFrameChunks chunks;
  if (GetFileSizeEx(file, &size)) {
    chunks = ReadAviFrameChunks(static_cast<uint64_t>(size.QuadPart), [file](uint64_t at, void* data, size_t n) {
      LARGE_INTEGER to;
      to.QuadPart = static_cast<LONGLONG>(at);
      DWORD got = 0;
      return n <= MAXDWORD && SetFilePointerEx(file, to, nullptr, FILE_BEGIN) &&
             ReadFile(file, data, static_cast<DWORD>(n), &got, nullptr) && got == n;
    });
  }
  CloseHandle(file);
  return chunks;
}

HRESULT ConnectSourceToGrabber(IGraphBuilder* graph, IBaseFilter* source, IBaseFilter* grabber) {
  IEnumPins* pins = nullptr;
  HRESULT hr = source->EnumPins(&pins);
  if (FAILED(hr)) return hr;
  IPin* pin = nullptr;
  hr = VFW_E_CANNOT_CONNECT;
  while (pins->Next(1, &pin, nullptr) == S_OK) {
    PIN_DIRECTION dir = PINDIR_INPUT;
    pin->QueryDirection(&dir);
    if (dir == PINDIR_OUTPUT) hr = ConnectPinToFilter(graph, pin, grabber);
    pin->Release();
    if (SUCCEEDED(hr)) break;
  }
  pins->Release();
  return hr;
}

// The file's source filter and its connection to the grabber, made on a
// thread of its own so that the opening can give up on a parser that never
// returns. The thread and the opening share the job; the last to let go of
// it releases the graph and frees it.
struct SourceJob {
  volatile LONG owners = 2;
  std::wstring file;
  IGraphBuilder* graph = nullptr;
  IBaseFilter* grabber = nullptr;
  IBaseFilter* source = nullptr;
  bool added = false;   // the source filter is in the graph
  HRESULT hr = E_FAIL;

  void LetGo() {
    if (InterlockedDecrement(&owners) != 0) return;
    SafeRelease(source);
    SafeRelease(grabber);
    SafeRelease(graph);
    delete this;
  }
};

DWORD WINAPI AddAndConnectSource(void* param) {
  auto* job = static_cast<SourceJob*>(param);
  const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  job->hr = job->graph->AddSourceFilter(job->file.c_str(), L"Source", &job->source);
  job->added = SUCCEEDED(job->hr);
  if (job->added) job->hr = ConnectSourceToGrabber(job->graph, job->source, job->grabber);
  job->LetGo();
  if (com) CoUninitialize();
  return 0;
}

// Lets go of a graph whose source connection still runs on its thread,
// without a call into the graph (the thread holds its lock): the thread
// releases the rest when the platform lets it return.
void AbandonDecodingGraph() {
  SafeRelease(S.grabber);
  SafeRelease(S.grabberFilter);
  SafeRelease(S.seeking);
  SafeRelease(S.control);
  SafeRelease(S.events);
  SafeRelease(S.graph);
  ResetDecoding();
}

// Adds the file's source to the graph and connects it to the grabber,
// while the parser makes progress.
HRESULT AddSourceInTime(const wchar_t* fileName) {
  auto* job = new (std::nothrow) SourceJob;
  if (!job) return CloseWith("Failed Source filter!  hr=0x%x", E_OUTOFMEMORY);
  job->file = fileName;
  job->graph = S.graph;
  job->grabber = S.grabberFilter;
  job->graph->AddRef();
  job->grabber->AddRef();
  HANDLE thread = CreateThread(nullptr, 0, AddAndConnectSource, job, 0, nullptr);
  if (!thread) {
    job->LetGo();
    job->LetGo();
    return CloseWith("Failed Source filter!  hr=0x%x", E_OUTOFMEMORY);
  }
  bool done = false;
  for (ProgressWatch watch; !done && watch.Going();)
    done = WaitForSingleObject(thread, ProgressWatch::kStepMs) == WAIT_OBJECT_0;
  CloseHandle(thread);
  if (!done) {
    job->LetGo();
    AbandonDecodingGraph();
    ReportError("The source did not connect in time!  hr=0x%x", VFW_E_TIMEOUT);
    return OpeningFailure(fileName, VFW_E_TIMEOUT);
  }
  const HRESULT hr = job->hr;
  const bool added = job->added;
  S.sourceFilter = job->source;
  if (S.sourceFilter) S.sourceFilter->AddRef();
  job->LetGo();
  if (!added) return CloseWith("Failed Source filter!  hr=0x%x", OpeningFailure(fileName, hr));
  if (FAILED(hr)) return CloseWith("Couldn't connect the source!  hr=0x%x", OpeningFailure(fileName, hr));
  return S_OK;
}

}  // namespace

// The graph, its control interfaces and the grabber asking for RGB24.
HRESULT CreateDecodingGraph() {
  HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&S.graph));
  if (SUCCEEDED(hr)) hr = S.graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&S.events));
  if (SUCCEEDED(hr)) hr = S.graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&S.control));
  if (SUCCEEDED(hr)) hr = S.graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&S.seeking));
  if (SUCCEEDED(hr))
    hr = CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                          reinterpret_cast<void**>(&S.grabberFilter));
  if (FAILED(hr)) return CloseWith("Failed to build the decoding graph!  hr=0x%x", hr);
  hr = S.graph->AddFilter(S.grabberFilter, L"SampleGrabber");
  if (FAILED(hr)) return CloseWith("Couldn't add sample grabber to graph!  hr=0x%x", hr);
  hr = S.grabberFilter->QueryInterface(IID_ISampleGrabber, reinterpret_cast<void**>(&S.grabber));
  if (FAILED(hr)) return CloseWith("Failed ISampleGrabber!  hr=0x%x", hr);
  AM_MEDIA_TYPE wanted = {};
  wanted.majortype = MEDIATYPE_Video;
  wanted.subtype = MEDIASUBTYPE_RGB24;
  hr = S.grabber->SetMediaType(&wanted);
  if (FAILED(hr)) return CloseWith("couldn't configure SampleGrabber!  hr=0x%x", hr);
  return S_OK;
}

HRESULT ConnectDecodingSource(const wchar_t* fileName) {
  HRESULT hr = CreateDecodingGraph();
  if (FAILED(hr)) return hr;
  hr = S.graph->AddSourceFilter(fileName, L"Source", &S.sourceFilter);
  if (SUCCEEDED(hr)) hr = ConnectSourceToGrabber(S.graph, S.sourceFilter, S.grabberFilter);
  TYVCAP_CloseCapture();
  return hr;
}

void ReleaseDecodeStream() { g_decodeCB.LetGo(); }

void ResetDecoding() {
  if (g_orderFile != INVALID_HANDLE_VALUE) CloseHandle(g_orderFile);
  g_orderFile = INVALID_HANDLE_VALUE;
  std::vector<VopType>().swap(g_vopTypes);
  g_countedRun = false;
  if (S.decodeFile != INVALID_HANDLE_VALUE) CloseHandle(S.decodeFile);
  S.decodeFile = INVALID_HANDLE_VALUE;
  std::vector<uint8_t>().swap(S.decodeChunk);
  S.decodeFrames = 0;
  S.decodeChunks = AviFrameChunks{};
  S.decodeAt = -1;
  S.decodeRunning = false;
}

HRESULT GetUnconnectedPin(IBaseFilter* filter, PIN_DIRECTION direction, IPin** pin) {
  *pin = nullptr;
  IEnumPins* pins = nullptr;
  HRESULT hr = filter->EnumPins(&pins);
  if (FAILED(hr)) return hr;
  IPin* p = nullptr;
  while (pins->Next(1, &p, nullptr) == S_OK) {
    PIN_DIRECTION dir;
    p->QueryDirection(&dir);
    if (dir == direction) {
      IPin* peer = nullptr;
      if (FAILED(p->ConnectedTo(&peer)) || !peer) {
        pins->Release();
        *pin = p;
        return S_OK;
      }
      peer->Release();
    }
    p->Release();
  }
  pins->Release();
  return E_FAIL;
}

HRESULT ConnectPinToFilter(IGraphBuilder* graph, IPin* out, IBaseFilter* to) {
  if (!graph || !out || !to) return E_POINTER;
  IPin* in = nullptr;
  HRESULT hr = GetUnconnectedPin(to, PINDIR_INPUT, &in);
  if (FAILED(hr)) return hr;
  hr = graph->Connect(out, in);
  in->Release();
  return hr;
}

HRESULT ConnectFilters(IGraphBuilder* graph, IBaseFilter* from, IBaseFilter* to) {
  if (!graph || !from || !to) return E_POINTER;
  IPin* out = nullptr;
  HRESULT hr = GetUnconnectedPin(from, PINDIR_OUTPUT, &out);
  if (FAILED(hr)) return hr;
  hr = ConnectPinToFilter(graph, out, to);
  out->Release();
  return hr;
}

}  // namespace tyvcap

using namespace tyvcap;

extern "C" {

HRESULT TYVCAP_CALL TYVCAP_InitAVIDecoder2(const wchar_t* fileName, int* frames, int* width, int* height,
                                           int* bitCount) {
  int dummy[4];
  if (!frames) frames = &dummy[0];
  if (!width) width = &dummy[1];
  if (!height) height = &dummy[2];
  if (!bitCount) bitCount = &dummy[3];
  *frames = *width = *height = *bitCount = 0;
  EnsureCom();
  if (S.graph) TYVCAP_CloseCapture();
  ResetDecoding();
  S.format = VideoFormatInfo{};
  if (!fileName) return E_POINTER;
  // A video whose frames no buffer can hold, or whose index claims more
  // than the file holds, never reaches the platform's parser.
  S.decodeChunks = ReadFrameChunks(fileName);
  if (S.decodeChunks.refused) {
    ResetDecoding();
    ReportError("Video format not supported!  hr=0x%x", VFW_E_INVALID_MEDIA_TYPE);
    return VFW_E_INVALID_MEDIA_TYPE;
  }
  // A file cut before its first whole frame (in its header, or inside a
  // frame larger than what is left of the file): the platform's parser may
  // wait for good on it, and no frame could come.
  if (S.decodeChunks.sizes.empty() && S.decodeChunks.cut) {
    ResetDecoding();
    ReportError("The video is cut before its first frame!  hr=0x%x", VFW_E_FILE_TOO_SHORT);
    return VFW_E_FILE_TOO_SHORT;
  }
  // YUV pictures are unpacked here too: the platform's converter gives
  // solid green for some widths.
  if (YuvFramesUnpackable(S.decodeChunks) || AviFramesUnpackable(S.decodeChunks)) {
    S.decodeFile = CreateFileW(fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (S.decodeFile == INVALID_HANDLE_VALUE) {
      const HRESULT hr = OpeningFailure(fileName, E_FAIL);
      ResetDecoding();
      return hr;
    }
    const AviVideoFormat& f = S.decodeChunks.format;
    S.format = VideoFormatInfo{f.width, f.height, 24};
    S.decodeFrames = static_cast<int>(S.decodeChunks.sizes.size());
    *frames = S.decodeFrames;
    *width = f.width;
    *height = std::abs(f.height);
    *bitCount = 24;
    return S_OK;
  }

  // The platform's parser waits for good on some files it cannot make sense
  // of, and a thread left waiting in it brings the process down when it
  // ends: a compressed video is opened in a trial process of its own first.
  HRESULT hr = TrialOpenVideo(fileName);
  if (FAILED(hr)) {
    const HRESULT failure = OpeningFailure(fileName, hr);
    ResetDecoding();
    return failure;
  }
  hr = CreateDecodingGraph();
  if (FAILED(hr)) return hr;
  hr = AddSourceInTime(fileName);
  if (FAILED(hr)) return hr;

  hr = CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                        reinterpret_cast<void**>(&S.nullRenderer));
  if (FAILED(hr)) return CloseWith("Failed Null Filter!  hr=0x%x", hr);
  hr = S.graph->AddFilter(S.nullRenderer, L"Null Filter");
  if (SUCCEEDED(hr)) hr = ConnectFilters(S.graph, S.grabberFilter, S.nullRenderer);
  if (FAILED(hr)) return CloseWith("Couldn't connect the renderer!  hr=0x%x", hr);

  AM_MEDIA_TYPE mt = {};
  hr = S.grabber->GetConnectedMediaType(&mt);
  if (FAILED(hr)) return CloseWith("Failed ISampleGrabber!  hr=0x%x", hr);
  int w = 0, h = 0, stride = 0;
  LONGLONG duration = 0;
  const bool rgb = Rgb24Geometry(mt, &w, &h, &stride);
  if (rgb) duration = reinterpret_cast<VIDEOINFOHEADER*>(mt.pbFormat)->AvgTimePerFrame;
  if (mt.cbFormat) CoTaskMemFree(mt.pbFormat);
  if (mt.pUnk) mt.pUnk->Release();
  if (!rgb) return CloseWith("Not an RGB24 picture!  hr=0x%x", VFW_E_INVALIDMEDIATYPE);
  if (duration <= 0) return CloseWith("No frame duration!  hr=0x%x", E_INVALIDARG);

  GUID timeFormat;
  LONGLONG stop = 0;
  hr = S.seeking->GetTimeFormat(&timeFormat);
  if (SUCCEEDED(hr)) hr = S.seeking->GetStopPosition(&stop);
  if (FAILED(hr)) return CloseWith("Couldn't read the stream length!  hr=0x%x", hr);

  // Without a clock a running graph hands out its frames as fast as they
  // are taken.
  IMediaFilter* timing = nullptr;
  hr = S.graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&timing));
  if (SUCCEEDED(hr)) {
    hr = timing->SetSyncSource(nullptr);
    timing->Release();
  }
  if (FAILED(hr)) return CloseWith("Couldn't free the graph from its clock!  hr=0x%x", hr);

  S.grabber->SetBufferSamples(FALSE);
  S.grabber->SetOneShot(FALSE);
  S.grabber->SetCallback(&g_decodeCB, 0);
  g_decodeCB.SetGeometry(w, h, stride, duration);
  S.format = VideoFormatInfo{w, h, 24};
  S.frameDuration = duration;
  S.decodeFrames = FramesOfStream(stop, duration);
  S.decodeAt = -1;
  S.decodeRunning = false;
  OpenCountedOrder(fileName);
  *frames = S.decodeFrames;
  *width = w;
  *height = std::abs(h);
  *bitCount = 24;
  return S_OK;
}

HRESULT TYVCAP_CALL TYVCAP_GetAVIFrame2(BYTE* dst, int frameIndex) {
  const bool unpacked = S.decodeFile != INVALID_HANDLE_VALUE;
  if ((!unpacked && (!S.seeking || !S.control)) || S.format.width == 0 || S.format.height == 0) return E_INVALIDARG;
  if (!dst) return E_POINTER;
  if (frameIndex < 0 || frameIndex >= S.decodeFrames) return E_INVALIDARG;
  // The platform's reader would hand out another frame for one whose chunk
  // is empty or cut short.
  if (S.decodeChunks.Lacks(static_cast<size_t>(frameIndex))) return kFrameMissing;
  if (unpacked) return ReadChunkFrame(dst, frameIndex) ? S_OK : kFrameMissing;
  // The same frame again (the two fields of an interlaced frame).
  if (frameIndex == S.decodeAt) {
    g_decodeCB.CopyTaken(dst);
    return S_OK;
  }
  // An MPEG-4 video is read by counting from an intra picture.
  int startChunk = frameIndex, first = frameIndex;
  const bool counted = g_orderFile != INVALID_HANDLE_VALUE && CountedStart(frameIndex, &startChunk, &first);
  // A frame a little after the last one comes from the graph running on:
  // counted, while that costs no more than a seek and reading on from its
  // intra picture.
  const bool readOn = counted ? frameIndex - S.decodeAt <= frameIndex - first + kReadOnFrames / 2
                            : frameIndex - S.decodeAt <= kReadOnFrames;
  if (S.decodeAt >= 0 && frameIndex > S.decodeAt && counted == g_countedRun && readOn) {
    if (!S.decodeRunning) S.decodeRunning = SUCCEEDED(S.control->Run());
    if (S.decodeRunning && (counted ? TakeCounted(dst, frameIndex) : TakeStreamed(dst, frameIndex))) {
      S.decodeAt = frameIndex;
      return S_OK;
    }
  }
  // Anything else is sought: the streaming thread let go and the graph
  // stopped first, so no sample from before the seek can reach the callback.
  S.decodeAt = -1;
  ReleaseDecodeStream();
  S.control->Stop();
  S.decodeRunning = false;
  TakeGraphEvents();
  g_streamEnded = false;
  g_countedRun = counted;
  g_decodeCB.Expect(first, counted);
  LONGLONG position = FrameTime(startChunk);
  HRESULT hr = S.seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr,
                                       AM_SEEKING_NoPositioning);
  if (FAILED(hr)) return hr;
  if (counted) {
    S.decodeRunning = SUCCEEDED(S.control->Run());
    if (!S.decodeRunning || !TakeCounted(dst, frameIndex)) return kFrameMissing;
    S.decodeAt = frameIndex;
    return S_OK;
  }
  hr = S.control->Pause();
  if (FAILED(hr)) return hr;
  int held = -2;
  for (ProgressWatch watch; held == -2 && watch.Going();) held = g_decodeCB.WaitFor(frameIndex, false, ProgressWatch::kStepMs);
  if (held == -2) return VFW_E_TIMEOUT;
  // The sample after the seek is another frame when the file holds no
  // picture for this one.
  if (held != frameIndex) return kFrameMissing;
  g_decodeCB.TakeTo(dst);
  S.decodeAt = frameIndex;
  return S_OK;
}

int TYVCAP_CALL TYVCAP_ExitAVIDecoder2(void) {
  TYVCAP_CloseCapture();
  return 0;
}

const AviFrameChunks* TYVCAP_CALL TYVCAP_GetAVIFrameChunks(void) {
  const bool open = S.decodeFile != INVALID_HANDLE_VALUE || (S.graph && S.seeking);
  return open && S.format.width ? &S.decodeChunks : nullptr;
}

HRESULT TYVCAP_CALL TYVCAP_InitAVIDecoder(BSTR fileName, int* frames, int* width, int* height, int* bitCount) {
  EnsureCom();
  HRESULT hr = S_OK;
  if (!S.detector) {
    hr = CoCreateInstance(CLSID_MediaDet, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_IMediaDet,
                          reinterpret_cast<void**>(&S.detector));
    if (FAILED(hr)) {
      ReportError("No AVI Decoder available!\nPlease update DirectX at least to version 9.0c or install matching "
                  "video codec.", hr);
      return hr;
    }
  }
  // The detector's parser waits for good on some formats no frame can hold.
  if (fileName && ReadFrameChunks(fileName).refused) {
    ReportError("Video format not supported!  hr=0x%x", VFW_E_INVALIDMEDIATYPE);
    for (int* out : {frames, width, height, bitCount})
      if (out) *out = 0;
    return VFW_E_INVALIDMEDIATYPE;
  }
  hr = S.detector->put_Filename(fileName);
  if (FAILED(hr)) {
    ReportError("Invalid path or filename!", hr);
    return OpeningFailure(fileName ? fileName : L"", hr);
  }
  long streams = 0;
  S.detector->get_OutputStreams(&streams);
  bool video = false;
  for (long i = 0; i < streams && !video; ++i) {
    GUID type = GUID_NULL;
    if (SUCCEEDED(S.detector->put_CurrentStream(i)) && SUCCEEDED(S.detector->get_StreamType(&type)))
      video = type == MEDIATYPE_Video;
  }
  if (!video) {
    ReportError("AVI contains no video data!");
    return VFW_E_INVALIDMEDIATYPE;
  }
  AM_MEDIA_TYPE mt = {};
  hr = S.detector->get_StreamMediaType(&mt);
  const bool vih = SUCCEEDED(hr) && mt.formattype == FORMAT_VideoInfo && mt.pbFormat &&
                   mt.cbFormat >= sizeof(VIDEOINFOHEADER);
  int w = 0, h = 0, bits = 0;
  if (vih) {
    const BITMAPINFOHEADER& bih = reinterpret_cast<VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
    w = bih.biWidth;
    h = bih.biHeight;
    bits = bih.biBitCount;
  }
  if (SUCCEEDED(hr)) {
    if (mt.cbFormat) CoTaskMemFree(mt.pbFormat);
    if (mt.pUnk) mt.pUnk->Release();
  }
  if (!vih) {
    if (frames) *frames = 0;
    if (width) *width = 0;
    if (height) *height = 0;
    if (bitCount) *bitCount = 0;
    return VFW_E_INVALIDMEDIATYPE;
  }
  S.format = VideoFormatInfo{w, h, bits};
  double length = 0;
  S.detector->get_StreamLength(&length);
  S.detector->get_FrameRate(&S.frameRate);
  if (frames) *frames = static_cast<int>(length * S.frameRate + 0.5);
  if (width) *width = w;
  if (height) *height = std::abs(h);
  if (bitCount) *bitCount = bits;
  return S_OK;
}

HRESULT TYVCAP_CALL TYVCAP_GetAVIFrame(BYTE* dst, int frameIndex) {
  if (!S.detector || S.frameRate == 0) return E_INVALIDARG;
  if (!dst) return E_POINTER;
  const HRESULT hr = S.detector->GetBitmapBits(frameIndex / S.frameRate, nullptr, reinterpret_cast<char*>(dst),
                                               S.format.width, std::abs(S.format.height));
  return FAILED(hr) ? E_OUTOFMEMORY : S_OK;
}

int TYVCAP_CALL TYVCAP_ExitAVIDecoder(void) {
  SafeRelease(S.detector);
  return 0;
}

}  // extern "C"
