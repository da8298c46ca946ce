// A sink filter that writes its input stream into a file. The AVI
// multiplexer writes through the IStream of the pin it is connected to, so
// our input pin offers IStream (Write and Seek on the file) besides IPin;
// samples that arrive through IMemInputPin carry their byte offset as time.
// The file stays open after the graph stops, because the multiplexer writes
// its index and headers while it stops, after its downstream filters did.
//
// A full disk must not cost the recording: the space of the header is taken
// when the file is made, so completing the file never needs new space, and
// every gap the multiplexer leaves for an index is filled at once. Ahead of
// what the multiplexer wrote the file keeps room of its own, taken before
// the bytes that go into it: the frames counted while the disk still had
// room, some of them still in the multiplexer's buffer or on their way to
// it, find their space when another writer takes the rest of the disk. The
// first write that fails is kept and reported; from then on the multiplexer
// is told its writes succeed (a multiplexer that sees a failure cannot be
// stopped or released on this platform), and only space the file already
// has is written. Closing then cuts the file after its last whole frame.
//
// Until the multiplexer completed it, the file is a whole AVI at every
// moment, for any reader after the program crashed (recording_layout.h);
// a recording whose multiplexer writes in an order the layout cannot follow
// says so.
// The multiplexer reads back what it wrote, whatever stands on the disk.
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "directx/tyvcap/avi/avi_cut.h"
#include "directx/tyvcap/avi/recording_layout.h"
#include "directx/tyvcap/avi/recording_room.h"
#include "directx/tyvcap/graph/filter_base.h"
#include "directx/tyvcap/graph/session.h"

namespace tyvcap {

RecordingFiles g_files;

// The count at the early end is in place before the end is: whoever sees
// the end reads the count that goes with it.
void ReportRecordingEnd(HRESULT hr) {
  EnterCriticalSection(&g_frames.lock);
  if (g_files.earlyEnd == 0) {
    g_files.callbacksAtEarlyEnd = g_frames.counter.callbacks;
    InterlockedExchange(&g_files.earlyEnd, hr);
  }
  LeaveCriticalSection(&g_frames.lock);
}

namespace {

HRESULT LastWriteError() {
  const DWORD error = GetLastError();
  return HRESULT_FROM_WIN32(error ? error : ERROR_DISK_FULL);
}

// {5C9F5B2E-7A51-4E0B-9D53-2F2B6E4C8A17}
const CLSID CLSID_TyvcapStreamSink = {0x5c9f5b2e, 0x7a51, 0x4e0b, {0x9d, 0x53, 0x2f, 0x2b, 0x6e, 0x4c, 0x8a, 0x17}};

class StreamSink;

class SinkPin : public PinOf<StreamSink, IStream, IMemInputPin> {
 public:
  explicit SinkPin(StreamSink* filter) : PinOf(filter, PINDIR_INPUT, L"in") {}
  ~SinkPin() override { SafeRelease(peer_); }

  // IPin
  STDMETHODIMP Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
  STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) override;
  STDMETHODIMP Disconnect() override;
  STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* mt) override {
    if (!mt) return E_POINTER;
    *mt = AM_MEDIA_TYPE{};
    if (!peer_) return VFW_E_NOT_CONNECTED;
    mt->majortype = MEDIATYPE_Stream;
    mt->subtype = subtype_;
    mt->bFixedSizeSamples = TRUE;
    mt->lSampleSize = 1;
    return S_OK;
  }
  STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* mt) override {
    return mt && mt->majortype == MEDIATYPE_Stream ? S_OK : S_FALSE;
  }
  STDMETHODIMP EndOfStream() override;
  STDMETHODIMP BeginFlush() override { return S_OK; }
  STDMETHODIMP EndFlush() override { return S_OK; }
  STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

  // ISequentialStream / IStream on the file
  STDMETHODIMP Read(void* data, ULONG bytes, ULONG* read) override;
  STDMETHODIMP Write(const void* data, ULONG bytes, ULONG* written) override;
  STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
  STDMETHODIMP SetSize(ULARGE_INTEGER size) override;
  STDMETHODIMP CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  STDMETHODIMP Commit(DWORD) override;
  STDMETHODIMP Revert() override { return E_NOTIMPL; }
  STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  STDMETHODIMP Stat(STATSTG* stat, DWORD) override;
  STDMETHODIMP Clone(IStream**) override { return E_NOTIMPL; }

  // IMemInputPin: the upstream pin brings its own allocator.
  STDMETHODIMP GetAllocator(IMemAllocator**) override { return VFW_E_NO_ALLOCATOR; }
  STDMETHODIMP NotifyAllocator(IMemAllocator*, BOOL) override { return S_OK; }
  STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) override {
    if (!props) return E_POINTER;
    *props = ALLOCATOR_PROPERTIES{1, 1, 1, 0};   // any buffers, byte aligned
    return S_OK;
  }
  STDMETHODIMP Receive(IMediaSample* sample) override;
  STDMETHODIMP ReceiveMultiple(IMediaSample** samples, long count, long* done) override {
    return ReceiveEach(samples, count, done, [this](IMediaSample* sample) { return Receive(sample); });
  }
  STDMETHODIMP ReceiveCanBlock() override { return S_FALSE; }

 protected:
  void* OtherInterface(REFIID riid) override {
    if (riid == IID_IStream || riid == IID_ISequentialStream) return static_cast<IStream*>(this);
    return riid == IID_IMemInputPin ? static_cast<IMemInputPin*>(this) : nullptr;
  }

 private:
  GUID subtype_ = GUID_NULL;
};

class StreamSink : public FilterBase, public IFileSinkFilter {
 public:
  StreamSink() : pin_(this) { InitializeCriticalSection(&lock_); }
  virtual ~StreamSink() {
    CloseFile();
    DeleteCriticalSection(&lock_);
  }

  // One count for the filter, whichever of its interfaces is asked.
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override { return FilterBase::QueryInterface(riid, object); }
  STDMETHODIMP_(ULONG) AddRef() override { return FilterBase::AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return FilterBase::Release(); }

  // IPersist / IMediaFilter
  STDMETHODIMP GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_TyvcapStreamSink;
    return S_OK;
  }
  STDMETHODIMP Stop() override {
    EnterCriticalSection(&lock_);
    state_ = State_Stopped;
    LeaveCriticalSection(&lock_);
    return S_OK;
  }
  STDMETHODIMP Pause() override { return Start(State_Paused); }
  STDMETHODIMP Run(REFERENCE_TIME) override { return Start(State_Running); }
  // IBaseFilter
  ULONG PinCount() const override { return 1; }
  IPin* PinAt(ULONG) override { return &pin_; }

  // IFileSinkFilter. The file is made here, with the header's space, so a
  // place that cannot be written or a full disk fails before the graph
  // runs: a graph whose start failed half-way cannot be released on this
  // platform. Nothing is left behind then.
  STDMETHODIMP SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE*) override {
    if (!name) return E_POINTER;
    EnterCriticalSection(&lock_);
    CloseFile();
    fileName_ = name;
    file_ = CreateFileW(fileName_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    HRESULT hr = file_ == INVALID_HANDLE_VALUE ? HRESULT_FROM_WIN32(GetLastError()) : Reserve();
    if (FAILED(hr)) {
      if (file_ != INVALID_HANDLE_VALUE) {
        ReportRecordingEnd(hr);
        CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
        DeleteFileW(fileName_.c_str());
      }
      fileName_.clear();
    }
    LeaveCriticalSection(&lock_);
    return hr;
  }
  STDMETHODIMP GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* mt) override {
    if (!name) return E_POINTER;
    const size_t bytes = (fileName_.size() + 1) * sizeof(wchar_t);
    *name = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (!*name) return E_OUTOFMEMORY;
    memcpy(*name, fileName_.c_str(), bytes);
    if (mt) *mt = AM_MEDIA_TYPE{};
    return S_OK;
  }

  // The pin's stream, under the filter's lock.
  HRESULT StreamWrite(const void* data, ULONG bytes) {
    if (file_ == INVALID_HANDLE_VALUE) return STG_E_WRITEFAULT;
    const uint64_t at = position_;
    const uint8_t* from = static_cast<const uint8_t*>(data);
    position_ += bytes;
    if (position_ > highWater_) highWater_ = position_;
    wroteAny_ = true;
    InterlockedExchangeAdd64(&g_files.bytesWritten, bytes);
    InterlockedExchange64(&g_files.fileEnd, static_cast<LONG64>(highWater_));
    if (fault_ == S_OK) {
      // The room first, so that the bytes land inside the file as its
      // header describes it; then the bytes themselves.
      HRESULT hr = FillTo((position_ + lead_ + kRoomStep - 1) / kRoomStep * kRoomStep);
      if (SUCCEEDED(hr) && !layout_.Room(allocated_)) hr = LastWriteError();
      if (SUCCEEDED(hr) && at + bytes <= allocated_ && !layout_.Write(at, from, bytes)) hr = LastWriteError();
      SaySafety();
      if (SUCCEEDED(hr) && at + bytes <= allocated_) return S_OK;
      if (SUCCEEDED(hr)) hr = HRESULT_FROM_WIN32(ERROR_DISK_FULL);
      fault_ = hr;
      ReportRecordingEnd(hr);
      // The file is the multiplexer's as it stands; it is cut when closed.
      layout_.Release();
    }
    // After a failure: what fits into the space the file has, the header
    // and indexes the multiplexer completes among it.
    if (at < allocated_) {
      const uint64_t room = allocated_ - at;
      write_(at, from, static_cast<size_t>(room < bytes ? room : bytes));
    }
    return S_OK;
  }
  HRESULT StreamRead(void* data, ULONG bytes, ULONG* read) {
    DWORD n = 0;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(position_);
    const BOOL ok = file_ != INVALID_HANDLE_VALUE && SetFilePointerEx(file_, at, nullptr, FILE_BEGIN) &&
                    ReadFile(file_, data, bytes, &n, nullptr);
    if (ok) layout_.MuxView(position_, static_cast<uint8_t*>(data), n);
    position_ += n;
    if (read) *read = n;
    return ok ? (n == bytes ? S_OK : S_FALSE) : STG_E_READFAULT;
  }
  HRESULT StreamSeek(LONGLONG move, DWORD origin, ULARGE_INTEGER* position) {
    // The room kept ahead of the frames is no part of what was written.
    const uint64_t reserved = allocated_ < kHeaderReserve ? allocated_ : kHeaderReserve;
    const uint64_t end = highWater_ > reserved ? highWater_ : reserved;
    const LONGLONG from = origin == STREAM_SEEK_SET   ? 0
                          : origin == STREAM_SEEK_CUR ? LONGLONG(position_)
                                                      : LONGLONG(end);
    if (file_ == INVALID_HANDLE_VALUE || from + move < 0) return STG_E_SEEKERROR;
    position_ = static_cast<uint64_t>(from + move);
    if (position) position->QuadPart = position_;
    return S_OK;
  }
  HRESULT StreamSetSize(uint64_t size) {
    LARGE_INTEGER target;
    target.QuadPart = static_cast<LONGLONG>(size);
    if (file_ == INVALID_HANDLE_VALUE) return STG_E_MEDIUMFULL;
    // A multiplexer that sizes the file itself has it as it writes it.
    if (layout_.active()) {
      layout_.Release();
      InterlockedExchange(&g_files.notCrashSafe, 1);
    }
    if (!SetFilePointerEx(file_, target, nullptr, FILE_BEGIN) || !SetEndOfFile(file_)) return STG_E_MEDIUMFULL;
    if (size < allocated_) allocated_ = size;
    return S_OK;
  }
  HANDLE File() const { return file_; }
  void SetFormat(std::vector<uint8_t> format, int64_t frameDuration) {
    format_ = std::move(format);
    frameDuration_ = frameDuration;
    formatKnown_ = true;
    lead_ = kLeadBytes + kLeadFrames * BitmapFrameBytes(format_.data(), format_.size());
    // Until the first frame the header with the stream's format stands over
    // the reserved space.
    if (file_ != INVALID_HANDLE_VALUE && !wroteAny_ && fault_ == S_OK && allocated_ >= kHeaderReserve) {
      const HRESULT hr = BeginLayout();
      if (FAILED(hr)) {
        fault_ = hr;
        ReportRecordingEnd(fault_);
      }
    }
  }

  // Completes the file: cut to its whole frames after a failed write (or
  // removed when it keeps none), else trimmed to what the multiplexer wrote.
  // A file the graph never wrote to goes. Adds its frames to the recording's.
  void CloseFile() {
    if (file_ == INVALID_HANDLE_VALUE) return;
    bool keep = wroteAny_;
    uint32_t frames = 0;
    if (fault_ != S_OK) {
      const AviCut cut = CutAviAfterWriteFault(dataEnd_ < allocated_ ? dataEnd_ : allocated_, read_, write_);
      keep = cut.valid && cut.frames > 0;
      if (keep) {
        frames = cut.frames;
        Truncate(cut.end);
      }
    } else if (keep && layout_.active() && !layout_.completed()) {
      // The multiplexer never completed the file: it stays as a crash would
      // leave it, whole up to its last whole frame.
      frames = layout_.frames();
    } else if (keep) {
      // What the multiplexer wrote where ours stood goes in place.
      layout_.Release();
      if (highWater_ < allocated_) Truncate(highWater_);
      frames = AviHeaderFrames(highWater_, read_);
    }
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    if (!keep) DeleteFileW(fileName_.c_str());
    InterlockedExchangeAdd(&g_files.framesInClosedFiles, static_cast<LONG>(frames));
  }
  void NotifyComplete() {
    IMediaEventSink* sink = nullptr;
    if (graph_ && SUCCEEDED(graph_->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink)))) {
      sink->Notify(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
      sink->Release();
    }
  }
  CRITICAL_SECTION lock_;

 protected:
  void* OtherInterface(REFIID riid) override {
    return riid == IID_IFileSinkFilter ? static_cast<IFileSinkFilter*>(this) : nullptr;
  }

 private:
  HRESULT Start(FILTER_STATE state) {
    EnterCriticalSection(&lock_);
    HRESULT hr = S_OK;
    // A second run into the same file writes it anew.
    if (state_ == State_Stopped && wroteAny_) {
      hr = Truncate(0) ? Reserve() : LastWriteError();
      wroteAny_ = false;
    }
    if (SUCCEEDED(hr)) state_ = state;
    LeaveCriticalSection(&lock_);
    return hr;
  }

  bool WriteFileAt(uint64_t at, const void* data, DWORD bytes, DWORD* done) {
    LARGE_INTEGER where;
    where.QuadPart = static_cast<LONGLONG>(at);
    *done = 0;
    return SetFilePointerEx(file_, where, nullptr, FILE_BEGIN) && WriteFile(file_, data, bytes, done, nullptr);
  }
  // Every write of the file, each keeping count of the space it has and of
  // how far the bytes reached.
  bool WriteCounted(uint64_t at, const void* data, size_t n) {
    DWORD done = 0;
    const bool ok = WriteFileAt(at, data, static_cast<DWORD>(n), &done) && done == n;
    if (at + done > allocated_) allocated_ = at + done;
    if (at + done > dataEnd_) dataEnd_ = at + done;
    return ok;
  }
  bool ReadFileAt(uint64_t at, void* data, size_t bytes) {
    LARGE_INTEGER where;
    where.QuadPart = static_cast<LONGLONG>(at);
    DWORD n = 0;
    return SetFilePointerEx(file_, where, nullptr, FILE_BEGIN) &&
           ReadFile(file_, data, static_cast<DWORD>(bytes), &n, nullptr) && n == bytes;
  }
  bool Truncate(uint64_t size) {
    LARGE_INTEGER where;
    where.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFilePointerEx(file_, where, nullptr, FILE_BEGIN) || !SetEndOfFile(file_)) return false;
    if (size < allocated_) allocated_ = size;
    return true;
  }
  // Writes zeros up to `end`, so the space below it is the file's own; a
  // file grown by a seek alone may have none.
  HRESULT FillTo(uint64_t end) {
    static const uint8_t zeros[64 * 1024] = {};
    while (allocated_ < end) {
      const uint64_t left = end - allocated_;
      DWORD done = 0;
      const DWORD piece = static_cast<DWORD>(left < sizeof zeros ? left : sizeof zeros);
      const BOOL ok = WriteFileAt(allocated_, zeros, piece, &done);
      allocated_ += done;
      if (!ok || done == 0) return LastWriteError();
    }
    return S_OK;
  }
  // The header's space, a header standing at its start from the file's
  // first moment on: a file cut off by a crash before its first frame is an
  // AVI cut short, not bytes of no kind. Before the format is known, a RIFF
  // AVI whose rest is JUNK.
  HRESULT Reserve() {
    allocated_ = 0;
    position_ = highWater_ = dataEnd_ = 0;
    fault_ = S_OK;
    layout_ = RecordingLayout();
    InterlockedExchange64(&g_files.fileEnd, 0);
    // Its size 0: to the end, as a file that never completed says it.
    uint8_t bare[20] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' ', 'J', 'U', 'N', 'K'};
    avi::Put32(bare + 16, kHeaderReserve - 20);
    if (!write_(0, bare, sizeof bare)) return LastWriteError();
    HRESULT hr = FillTo(kHeaderReserve);
    if (SUCCEEDED(hr) && formatKnown_) hr = BeginLayout();
    return hr;
  }
  // Our header over the start, the space it takes on the disk first.
  HRESULT BeginLayout() {
    const ProvisionalHeader header = ProvisionalAviHeader(format_, frameDuration_);
    HRESULT hr = FillTo((header.bytes.size() + 8 + 1) & ~uint64_t{1});
    if (SUCCEEDED(hr) && !layout_.Begin(header, allocated_, read_, write_)) hr = LastWriteError();
    SaySafety();
    return hr;
  }
  // A file the layout cannot keep whole is said once for the recording.
  void SaySafety() {
    if (!layout_.safe()) InterlockedExchange(&g_files.notCrashSafe, 1);
  }

  SinkPin pin_;
  std::wstring fileName_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  uint64_t position_ = 0;    // where the multiplexer writes next
  uint64_t allocated_ = 0;   // bytes from the start that are on the disk
  uint64_t highWater_ = 0;   // end of what the multiplexer wrote
  uint64_t dataEnd_ = 0;     // end of what of it reached the disk
  uint64_t lead_ = kLeadBytes;   // room kept on the disk ahead of the frames
  bool wroteAny_ = false;
  RecordingLayout layout_;   // our header and JUNK chunks until the multiplexer completed the file
  const WriteAt write_ = [this](uint64_t at, const void* data, size_t n) { return WriteCounted(at, data, n); };
  const ReadAt read_ = [this](uint64_t at, void* data, size_t n) { return ReadFileAt(at, data, n); };
  bool formatKnown_ = false;
  HRESULT fault_ = S_OK;     // the first write that failed
  std::vector<uint8_t> format_;   // the video's bitmap info header
  int64_t frameDuration_ = 0;
};

STDMETHODIMP SinkPin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) {
  if (!connector || !mt) return E_POINTER;
  if (peer_) return VFW_E_ALREADY_CONNECTED;
  if (mt->majortype != MEDIATYPE_Stream) return VFW_E_TYPE_NOT_ACCEPTED;
  peer_ = connector;
  peer_->AddRef();
  subtype_ = mt->subtype;
  return S_OK;
}

STDMETHODIMP SinkPin::Disconnect() {
  if (!peer_) return S_FALSE;
  SafeRelease(peer_);
  return S_OK;
}

STDMETHODIMP SinkPin::EndOfStream() {
  // A renderer reports the end of its stream itself.
  filter_->NotifyComplete();
  return S_OK;
}

STDMETHODIMP SinkPin::Receive(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  BYTE* data = nullptr;
  HRESULT hr = sample->GetPointer(&data);
  if (FAILED(hr)) return hr;
  REFERENCE_TIME start = 0, stop = 0;
  if (sample->GetTime(&start, &stop) == S_OK) {
    LARGE_INTEGER at;
    at.QuadPart = start;
    hr = Seek(at, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr)) return hr;
  }
  const long length = sample->GetActualDataLength();
  return length > 0 ? Write(data, static_cast<ULONG>(length), nullptr) : S_OK;
}

STDMETHODIMP SinkPin::Read(void* data, ULONG bytes, ULONG* read) {
  EnterCriticalSection(&filter_->lock_);
  const HRESULT hr = filter_->StreamRead(data, bytes, read);
  LeaveCriticalSection(&filter_->lock_);
  return hr;
}

STDMETHODIMP SinkPin::Write(const void* data, ULONG bytes, ULONG* written) {
  EnterCriticalSection(&filter_->lock_);
  const HRESULT hr = filter_->StreamWrite(data, bytes);
  LeaveCriticalSection(&filter_->lock_);
  if (written) *written = SUCCEEDED(hr) ? bytes : 0;
  return hr;
}

STDMETHODIMP SinkPin::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) {
  if (origin > STREAM_SEEK_END) return STG_E_INVALIDFUNCTION;
  EnterCriticalSection(&filter_->lock_);
  const HRESULT hr = filter_->StreamSeek(move.QuadPart, origin, position);
  LeaveCriticalSection(&filter_->lock_);
  return hr;
}

STDMETHODIMP SinkPin::SetSize(ULARGE_INTEGER size) {
  EnterCriticalSection(&filter_->lock_);
  const HRESULT hr = filter_->StreamSetSize(size.QuadPart);
  LeaveCriticalSection(&filter_->lock_);
  return hr;
}

STDMETHODIMP SinkPin::Commit(DWORD) {
  EnterCriticalSection(&filter_->lock_);
  if (filter_->File() != INVALID_HANDLE_VALUE) FlushFileBuffers(filter_->File());
  LeaveCriticalSection(&filter_->lock_);
  return S_OK;
}

STDMETHODIMP SinkPin::Stat(STATSTG* stat, DWORD) {
  if (!stat) return E_POINTER;
  *stat = STATSTG{};
  stat->type = STGTY_STREAM;
  EnterCriticalSection(&filter_->lock_);
  LARGE_INTEGER size = {};
  if (filter_->File() != INVALID_HANDLE_VALUE) GetFileSizeEx(filter_->File(), &size);
  LeaveCriticalSection(&filter_->lock_);
  stat->cbSize.QuadPart = static_cast<ULONGLONG>(size.QuadPart);
  return S_OK;
}

}  // namespace

HRESULT CreateStreamSink(IBaseFilter** filter) {
  if (!filter) return E_POINTER;
  *filter = new (std::nothrow) StreamSink();
  return *filter ? S_OK : E_OUTOFMEMORY;
}

void SetStreamSinkFormat(IFileSinkFilter* sink, const uint8_t* format, size_t bytes, int64_t frameDuration) {
  if (!sink) return;
  auto* filter = static_cast<StreamSink*>(sink);
  EnterCriticalSection(&filter->lock_);
  filter->SetFormat(format ? std::vector<uint8_t>(format, format + bytes) : std::vector<uint8_t>(), frameDuration);
  LeaveCriticalSection(&filter->lock_);
}

void CloseStreamSinkFile(IFileSinkFilter* sink) {
  if (!sink) return;
  auto* filter = static_cast<StreamSink*>(sink);   // the recording's sinks are all ours
  EnterCriticalSection(&filter->lock_);
  filter->CloseFile();
  LeaveCriticalSection(&filter->lock_);
}

}  // namespace tyvcap
