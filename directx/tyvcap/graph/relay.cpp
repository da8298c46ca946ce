// A pass-through filter between the grabber and the AVI multiplexer. A
// recording moves on to its next file with a fresh multiplexer, which means
// stopping the old one; stopping the graph for that would stop the camera,
// and the frames it takes meanwhile would be lost. So the graph runs on and
// only the multiplexer is swapped: while it is, this filter keeps copies of
// the frames that come, and hands them to the new one when it runs. It also
// keeps the frames a file cannot take any more: Wine's multiplexer's
// positions end at 2 GB (kMuxFileLimit), and a frame past them would spoil
// the file.
//
// The multiplexer takes its type in the form it knows: a VIDEOINFOHEADER
// (a camera's VIDEOINFOHEADER2 is written as one), a frame duration it can
// divide by (the platform's divides by the one the camera states, and a
// camera that states none would bring the program down when the file
// completes), and a frame size to make its buffers of. Each frame handed
// over is counted for the recording's watch.
#include <algorithm>
#include <cstddef>
#include <cwchar>
#include <deque>
#include <new>
#include <string>
#include <vector>

#include "directx/tyvcap/avi/avi_index.h"
#include "directx/tyvcap/avi/recording_room.h"
#include "directx/tyvcap/graph/filter_base.h"
#include "directx/tyvcap/graph/session.h"
#include "directx/tyvcap/tyvcap.h"

namespace tyvcap {
namespace {

// Frames kept during one swap at most, and their bytes; a swap takes a few
// frames' time.
constexpr size_t kMaxHeldFrames = 250;
constexpr size_t kMaxHeldBytes = size_t{256} << 20;

// {2B7E4D19-6C3A-4F85-B1E2-7A9D0C5F3E61}
const CLSID CLSID_TyvcapFrameRelay = {0x2b7e4d19, 0x6c3a, 0x4f85, {0xb1, 0xe2, 0x7a, 0x9d, 0x0c, 0x5f, 0x3e, 0x61}};

void CopyType(AM_MEDIA_TYPE* to, const AM_MEDIA_TYPE& from) {
  *to = from;
  to->pUnk = nullptr;
  to->pbFormat = nullptr;
  if (from.cbFormat && from.pbFormat) {
    to->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(from.cbFormat));
    if (to->pbFormat)
      memcpy(to->pbFormat, from.pbFormat, from.cbFormat);
    else
      to->cbFormat = 0;
  } else {
    to->cbFormat = 0;
  }
}

void ClearType(AM_MEDIA_TYPE* mt) {
  if (mt->pbFormat) CoTaskMemFree(mt->pbFormat);
  *mt = AM_MEDIA_TYPE{};
}

// The type the multiplexer gets for frames of type `in` (a video type with a
// bitmap header): a VIDEOINFOHEADER with whatever follows the bitmap header,
// a frame duration and a frame size that are not 0.
bool MuxType(const AM_MEDIA_TYPE& in, AM_MEDIA_TYPE* out) {
  *out = AM_MEDIA_TYPE{};
  size_t headerBytes = 0;
  REFERENCE_TIME duration = 0;
  const BITMAPINFOHEADER* bih = BitmapHeaderOf(in, &headerBytes, &duration);
  if (!bih) return false;
  const size_t bytes = offsetof(VIDEOINFOHEADER, bmiHeader) + headerBytes;
  auto* vih = static_cast<VIDEOINFOHEADER*>(CoTaskMemAlloc(bytes));
  if (!vih) return false;
  // The fields before the bitmap header are the same in both kinds.
  memcpy(vih, in.pbFormat, offsetof(VIDEOINFOHEADER, bmiHeader));
  memcpy(&vih->bmiHeader, bih, headerBytes);
  if (vih->AvgTimePerFrame <= 0) vih->AvgTimePerFrame = kStandInFrameDuration;
  if (!vih->bmiHeader.biSizeImage)
    vih->bmiHeader.biSizeImage = static_cast<DWORD>(std::min<uint64_t>(
        BitmapFrameBytes(reinterpret_cast<const uint8_t*>(bih), headerBytes), 0x7FFFFFFF));
  *out = in;
  out->pUnk = nullptr;
  out->formattype = FORMAT_VideoInfo;
  out->cbFormat = static_cast<ULONG>(bytes);
  out->pbFormat = reinterpret_cast<BYTE*>(vih);
  return true;
}

// A frame to the multiplexer, counted for the recording's watch: handed
// over since when, and once taken its chunk's bytes (head and pad byte).
// Only the streaming thread hands frames over.
HRESULT HandOn(IMemInputPin* input, IMediaSample* sample) {
  const long bytes = sample->GetActualDataLength();
  InterlockedExchange(&g_files.handingSince, static_cast<LONG>(timeGetTime()));
  InterlockedExchange(&g_files.handing, 1);
  const HRESULT hr = input->Receive(sample);
  InterlockedExchange(&g_files.handing, 0);
  if (FAILED(hr) || bytes < 0) return hr;
  const LONG64 chunk = 8 + LONG64{bytes} + (bytes & 1);
  InterlockedExchangeAdd64(&g_files.bytesHanded, chunk);
  InterlockedIncrement64(&g_files.framesHanded);
  if (chunk > InterlockedCompareExchange64(&g_files.largestHanded, 0, 0))
    InterlockedExchange64(&g_files.largestHanded, chunk);
  return hr;
}

// A frame kept while the multiplexer is swapped.
struct HeldFrame {
  std::vector<BYTE> bytes;
  bool timed = false;
  REFERENCE_TIME start = 0, stop = 0;
  bool sync = false, discontinuity = false;
};

class Relay;

// More: the further interfaces of the pin, as for PinOf.
template <class... More>
class RelayPin : public PinOf<Relay, More...> {
  friend class Relay;
  friend class RelayOutput;

 public:
  RelayPin(Relay* filter, PIN_DIRECTION dir)
      : PinOf<Relay, More...>(filter, dir, dir == PINDIR_INPUT ? L"In" : L"Out") {}

  STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* mt) override;
  STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* mt) override {
    return mt && mt->majortype == MEDIATYPE_Video ? S_OK : S_FALSE;
  }
};

class RelayInput : public RelayPin<IMemInputPin> {
 public:
  explicit RelayInput(Relay* filter) : RelayPin(filter, PINDIR_INPUT) {}
  ~RelayInput() override { SafeRelease(peer_); }

  STDMETHODIMP Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
  STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) override;
  STDMETHODIMP Disconnect() override;
  STDMETHODIMP EndOfStream() override;
  STDMETHODIMP BeginFlush() override { return S_OK; }
  STDMETHODIMP EndFlush() override { return S_OK; }
  STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

  // IMemInputPin: the upstream pin brings its own allocator.
  STDMETHODIMP GetAllocator(IMemAllocator**) override { return VFW_E_NO_ALLOCATOR; }
  STDMETHODIMP NotifyAllocator(IMemAllocator*, BOOL) override { return S_OK; }
  STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
  STDMETHODIMP Receive(IMediaSample* sample) override;
  STDMETHODIMP ReceiveMultiple(IMediaSample** samples, long count, long* done) override {
    return ReceiveEach(samples, count, done, [this](IMediaSample* sample) { return Receive(sample); });
  }
  STDMETHODIMP ReceiveCanBlock() override { return S_OK; }

 protected:
  void* OtherInterface(REFIID riid) override {
    return riid == IID_IMemInputPin ? static_cast<IMemInputPin*>(this) : nullptr;
  }

  friend class Relay;
};

class RelayOutput : public RelayPin<> {
 public:
  explicit RelayOutput(Relay* filter) : RelayPin(filter, PINDIR_OUTPUT) {}
  ~RelayOutput() override { Disconnect(); }

  STDMETHODIMP Connect(IPin* receiver, const AM_MEDIA_TYPE* mt) override;
  STDMETHODIMP ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
  STDMETHODIMP Disconnect() override {
    if (!peer_) return S_FALSE;
    if (allocator_) allocator_->Decommit();
    SafeRelease(allocator_);
    SafeRelease(input_);
    SafeRelease(peer_);
    return S_OK;
  }
  STDMETHODIMP EndOfStream() override { return E_UNEXPECTED; }
  STDMETHODIMP BeginFlush() override { return E_UNEXPECTED; }
  STDMETHODIMP EndFlush() override { return E_UNEXPECTED; }
  STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

 private:
  IMemInputPin* input_ = nullptr;
  IMemAllocator* allocator_ = nullptr;   // for the frames kept during a swap

  friend class Relay;
};

class Relay : public FilterBase {
 public:
  Relay() : in_(this), out_(this) {
    InitializeCriticalSection(&lock_);
    InitializeCriticalSection(&stream_);
  }
  virtual ~Relay() {
    in_.Disconnect();
    out_.Disconnect();
    ClearType(&type_);
    ClearType(&muxType_);
    DeleteCriticalSection(&stream_);
    DeleteCriticalSection(&lock_);
  }

  STDMETHODIMP GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_TyvcapFrameRelay;
    return S_OK;
  }
  STDMETHODIMP Stop() override {
    // Waits for a frame on its way downstream; what is kept goes.
    EnterCriticalSection(&stream_);
    state_ = State_Stopped;
    held_ = false;
    ForgetKept();
    LeaveCriticalSection(&stream_);
    return S_OK;
  }
  STDMETHODIMP Pause() override { return SetState(State_Paused); }
  STDMETHODIMP Run(REFERENCE_TIME) override { return SetState(State_Running); }
  ULONG PinCount() const override { return 2; }
  IPin* PinAt(ULONG index) override { return index == 0 ? static_cast<IPin*>(&in_) : &out_; }

  // The stream: a frame goes downstream, or is kept while the multiplexer is swapped.
  HRESULT Deliver(IMediaSample* sample) {
    EnterCriticalSection(&stream_);
    HRESULT hr = S_OK;
    if (state_ == State_Stopped) {
      hr = VFW_E_WRONG_STATE;
    } else if (held_) {
      Keep(sample);
    } else if (out_.input_ && !FitsFile(sample->GetActualDataLength())) {
      held_ = true;
      ReportRecordingEnd(TYVCAP_E_FILE_LIMIT);
      Keep(sample);
    } else if (out_.input_) {
      hr = HandOn(out_.input_, sample);
      if (SUCCEEDED(hr)) ++framesInFile_;
    }
    LeaveCriticalSection(&stream_);
    return hr;
  }
  HRESULT DeliverEndOfStream() {
    EnterCriticalSection(&stream_);
    const HRESULT hr = out_.peer_ ? out_.peer_->EndOfStream() : S_OK;
    LeaveCriticalSection(&stream_);
    return hr;
  }
  // Returns once no frame is on its way downstream.
  void Hold() {
    EnterCriticalSection(&stream_);
    held_ = true;
    LeaveCriticalSection(&stream_);
  }
  // Hands the kept frames to a new file, and every new one after them; as
  // many as it takes, when it cannot take them all.
  HRESULT Resume() {
    EnterCriticalSection(&stream_);
    HRESULT hr = S_OK;
    framesInFile_ = 0;
    bool full = false;
    while (!heldFrames_.empty()) {
      const HeldFrame& frame = heldFrames_.front();
      if (!FitsFile(static_cast<long>(frame.bytes.size()))) {
        ReportRecordingEnd(TYVCAP_E_FILE_LIMIT);
        full = true;
        break;
      }
      hr = SendKept(frame);
      if (FAILED(hr)) break;
      ++framesInFile_;
      heldBytes_ -= frame.bytes.size();
      heldFrames_.pop_front();
    }
    if (!full) {
      ForgetKept();
      held_ = false;
    }
    LeaveCriticalSection(&stream_);
    return hr;
  }

  CRITICAL_SECTION lock_;   // the connection types
  AM_MEDIA_TYPE type_ = {};     // what the input pin was connected with
  AM_MEDIA_TYPE muxType_ = {};  // and what the output pin hands on

 private:
  HRESULT SetState(FILTER_STATE state) {
    EnterCriticalSection(&stream_);
    state_ = state;
    LeaveCriticalSection(&stream_);
    return S_OK;
  }
  // A copy, since the camera's few buffers must go back to it at once. Past
  // the limit a frame is dropped; the multiplexer marks the gap by its time.
  void Keep(IMediaSample* sample) {
    BYTE* data = nullptr;
    const long length = sample->GetActualDataLength();
    if (heldFrames_.size() >= kMaxHeldFrames || FAILED(sample->GetPointer(&data)) || length < 0 ||
        size_t(length) > kMaxHeldBytes - heldBytes_)
      return;
    heldBytes_ += size_t(length);
    HeldFrame frame;
    frame.bytes.assign(data, data + length);
    frame.timed = sample->GetTime(&frame.start, &frame.stop) == S_OK;
    frame.sync = sample->IsSyncPoint() == S_OK;
    frame.discontinuity = sample->IsDiscontinuity() == S_OK;
    heldFrames_.push_back(std::move(frame));
  }
  void ForgetKept() {
    heldFrames_.clear();
    heldBytes_ = 0;
  }
  // Whether the file being written takes one more frame of `bytes`.
  bool FitsFile(long bytes) const {
    return FrameFitsMuxFile(static_cast<uint64_t>(InterlockedCompareExchange64(&g_files.fileEnd, 0, 0)),
                            framesInFile_, bytes > 0 ? static_cast<uint64_t>(bytes) : 0);
  }
  HRESULT SendKept(const HeldFrame& frame) {
    if (!out_.input_ || !out_.allocator_) return VFW_E_NOT_CONNECTED;
    IMediaSample* sample = nullptr;
    HRESULT hr = out_.allocator_->GetBuffer(&sample, nullptr, nullptr, 0);
    if (FAILED(hr)) return hr;
    BYTE* data = nullptr;
    hr = sample->GetPointer(&data);
    if (SUCCEEDED(hr) && static_cast<size_t>(sample->GetSize()) < frame.bytes.size()) hr = E_OUTOFMEMORY;
    if (SUCCEEDED(hr)) {
      memcpy(data, frame.bytes.data(), frame.bytes.size());
      sample->SetActualDataLength(static_cast<long>(frame.bytes.size()));
      REFERENCE_TIME start = frame.start, stop = frame.stop;
      sample->SetTime(frame.timed ? &start : nullptr, frame.timed ? &stop : nullptr);
      sample->SetSyncPoint(frame.sync);
      sample->SetDiscontinuity(frame.discontinuity);
      hr = HandOn(out_.input_, sample);
    }
    sample->Release();
    return hr;
  }

  RelayInput in_;
  RelayOutput out_;
  CRITICAL_SECTION stream_;   // a frame on its way, and the kept ones
  bool held_ = false;
  std::deque<HeldFrame> heldFrames_;
  size_t heldBytes_ = 0;
  uint64_t framesInFile_ = 0;   // frames handed to the file being written

  template <class...>
  friend class RelayPin;
  friend class RelayInput;
  friend class RelayOutput;
};

template <class... More>
STDMETHODIMP RelayPin<More...>::ConnectionMediaType(AM_MEDIA_TYPE* mt) {
  if (!mt) return E_POINTER;
  *mt = AM_MEDIA_TYPE{};
  if (!this->peer_) return VFW_E_NOT_CONNECTED;
  Relay* relay = this->filter_;
  EnterCriticalSection(&relay->lock_);
  CopyType(mt, this->direction() == PINDIR_INPUT ? relay->type_ : relay->muxType_);
  LeaveCriticalSection(&relay->lock_);
  return S_OK;
}

STDMETHODIMP RelayInput::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) {
  if (!connector || !mt) return E_POINTER;
  if (peer_) return VFW_E_ALREADY_CONNECTED;
  AM_MEDIA_TYPE muxType;
  if (mt->majortype != MEDIATYPE_Video || !MuxType(*mt, &muxType)) return VFW_E_TYPE_NOT_ACCEPTED;
  EnterCriticalSection(&filter_->lock_);
  ClearType(&filter_->type_);
  CopyType(&filter_->type_, *mt);
  ClearType(&filter_->muxType_);
  filter_->muxType_ = muxType;
  LeaveCriticalSection(&filter_->lock_);
  peer_ = connector;
  peer_->AddRef();
  return S_OK;
}

STDMETHODIMP RelayInput::Disconnect() {
  if (!peer_) return S_FALSE;
  SafeRelease(peer_);
  return S_OK;
}

STDMETHODIMP RelayInput::EndOfStream() { return filter_->DeliverEndOfStream(); }

STDMETHODIMP RelayInput::Receive(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  return filter_->Deliver(sample);
}

STDMETHODIMP RelayOutput::Connect(IPin* receiver, const AM_MEDIA_TYPE* wanted) {
  if (!receiver) return E_POINTER;
  if (peer_) return VFW_E_ALREADY_CONNECTED;
  if (!filter_->in_.peer_) return VFW_E_NOT_CONNECTED;   // the type comes from upstream
  AM_MEDIA_TYPE mt;
  EnterCriticalSection(&filter_->lock_);
  CopyType(&mt, filter_->muxType_);
  LeaveCriticalSection(&filter_->lock_);
  if (wanted && wanted->majortype != GUID_NULL && wanted->majortype != mt.majortype) {
    ClearType(&mt);
    return VFW_E_TYPE_NOT_ACCEPTED;
  }
  HRESULT hr = receiver->ReceiveConnection(this, &mt);
  if (FAILED(hr)) {
    ClearType(&mt);
    return VFW_E_NO_ACCEPTABLE_TYPES;
  }
  // The type says the largest frame (MuxType).
  const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
  const long bytes = std::max(mt.lSampleSize > 0 ? long(mt.lSampleSize) : 0L, long(vih->bmiHeader.biSizeImage));
  ClearType(&mt);
  hr = receiver->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input_));
  if (SUCCEEDED(hr))
    hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                          reinterpret_cast<void**>(&allocator_));
  if (SUCCEEDED(hr)) {
    ALLOCATOR_PROPERTIES want = {2, bytes > 0 ? bytes : 1, 1, 0}, got;
    hr = allocator_->SetProperties(&want, &got);
  }
  // A multiplexer never told of an allocator cannot start (the grabber
  // upstream tells nobody); it takes its buffers' size from this one.
  if (SUCCEEDED(hr)) hr = input_->NotifyAllocator(allocator_, FALSE);
  if (SUCCEEDED(hr)) hr = allocator_->Commit();
  if (FAILED(hr)) {
    SafeRelease(allocator_);
    SafeRelease(input_);
    receiver->Disconnect();
    return hr;
  }
  peer_ = receiver;
  peer_->AddRef();
  return S_OK;
}

}  // namespace

HRESULT CreateFrameRelay(IBaseFilter** filter) {
  if (!filter) return E_POINTER;
  *filter = new (std::nothrow) Relay();
  return *filter ? S_OK : E_OUTOFMEMORY;
}

void HoldFrameRelay(IBaseFilter* relay) {
  if (relay) static_cast<Relay*>(relay)->Hold();
}

HRESULT ResumeFrameRelay(IBaseFilter* relay) {
  return relay ? static_cast<Relay*>(relay)->Resume() : S_OK;
}

}  // namespace tyvcap
