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
// what the multiplexer wrote the file keeps room of its own (zeros, which the
// frames then overwrite): the frames counted while the disk still had room,
// some of them still in the multiplexer's buffer or on their way to it, find
// their space when another writer takes the rest of the disk. The first
// write that fails is kept and reported; from then on the multiplexer is
// told its writes succeed (a multiplexer that sees a failure cannot be
// stopped or released on this platform), and only space the file already
// has is written. Closing then cuts the file after its last whole frame.
//
// Until the multiplexer writes its own header, the file is a whole AVI at
// every moment, for any reader after a crash: a header of our own stands at
// its start from the moment it is made, its sizes run to the end of the room
// (0, to the end of the file, once they pass 32 bits), and the room after
// the last frame is a JUNK chunk.
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "avi_cut.h"
#include "filter_base.h"
#include "recording_room.h"
#include "session.h"

namespace tyvcap {

RecordingFiles g_files;

namespace {

// The count at the fault is in place before the fault is: whoever sees the
// fault reads the count that goes with it.
void ReportWriteFault(HRESULT hr) {
  EnterCriticalSection(&g_frames.lock);
  if (g_files.fault == 0) {
    g_files.callbacksAtFault = g_frames.counter.callbacks;
    InterlockedExchange(&g_files.fault, hr);
  }
  LeaveCriticalSection(&g_frames.lock);
}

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
        ReportWriteFault(hr);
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
    position_ += bytes;
    if (position_ > highWater_) highWater_ = position_;
    if (!wroteAny_) WriteProvisionalHeader(at);
    wroteAny_ = true;
    if (fault_ == S_OK) {
      const HRESULT hr = WriteInPlace(at, data, bytes);
      if (FAILED(hr)) {
        fault_ = hr;
        ReportWriteFault(hr);
      }
    } else if (at < allocated_) {
      // The header and indexes the multiplexer completes, where the file has room.
      const uint64_t room = allocated_ - at;
      DWORD done = 0;
      WriteFileAt(at, data, static_cast<DWORD>(room < bytes ? room : bytes), &done);
      if (at + done > dataEnd_) dataEnd_ = at + done;
    }
    return S_OK;
  }
  HRESULT StreamRead(void* data, ULONG bytes, ULONG* read) {
    DWORD n = 0;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(position_);
    const BOOL ok = file_ != INVALID_HANDLE_VALUE && SetFilePointerEx(file_, at, nullptr, FILE_BEGIN) &&
                    ReadFile(file_, data, bytes, &n, nullptr);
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
    if (file_ == INVALID_HANDLE_VALUE || !SetFilePointerEx(file_, target, nullptr, FILE_BEGIN) || !SetEndOfFile(file_))
      return STG_E_MEDIUMFULL;
    if (size < allocated_) allocated_ = size;
    return S_OK;
  }
  HANDLE File() const { return file_; }
  void SetFormat(std::vector<uint8_t> format, int64_t frameDuration) {
    format_ = std::move(format);
    frameDuration_ = frameDuration;
    lead_ = kLeadBytes + kLeadFrames * FrameBytes(format_);
    // Until the first frame says where the frame list starts, the header
    // with the stream's format stands over the reserved space.
    if (file_ != INVALID_HANDLE_VALUE && !wroteAny_ && fault_ == S_OK && allocated_ >= kHeaderReserve) {
      const std::vector<uint8_t> header = ReserveHeader();
      DWORD done = 0;
      WriteFileAt(0, header.data(), static_cast<DWORD>(header.size()), &done);
    }
  }

  // Completes the file: cut to its whole frames after a failed write (or
  // removed when it keeps none), else trimmed to what the multiplexer wrote.
  // A file the graph never wrote to goes. Adds its frames to the recording's.
  void CloseFile() {
    if (file_ == INVALID_HANDLE_VALUE) return;
    const ReadAt read = [this](uint64_t at, void* data, size_t n) { return ReadFileAt(at, data, n); };
    bool keep = wroteAny_;
    uint32_t frames = 0;
    if (fault_ != S_OK) {
      const WriteAt write = [this](uint64_t at, const void* data, size_t n) {
        DWORD done = 0;
        return WriteFileAt(at, data, static_cast<DWORD>(n), &done) && done == n;
      };
      const AviCut cut = CutAviAfterWriteFault(dataEnd_ < allocated_ ? dataEnd_ : allocated_, read, write);
      keep = cut.valid && cut.frames > 0;
      if (keep) {
        frames = cut.frames;
        Truncate(cut.end);
      }
    } else if (keep) {
      if (highWater_ < allocated_) Truncate(highWater_);
      frames = AviHeaderFrames(highWater_, read);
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
  // Before the first frame: a header of our own, so that a file cut off by
  // a crash can be read. The multiplexer writes its own over it at the end.
  void WriteProvisionalHeader(uint64_t firstChunk) {
    if (format_.empty() || fault_ != S_OK) return;
    const std::vector<uint8_t> header = ProvisionalAviHeader(format_, frameDuration_, firstChunk);
    DWORD done = 0;
    provisional_ = !header.empty() && header.size() <= allocated_ &&
                   WriteFileAt(0, header.data(), static_cast<DWORD>(header.size()), &done) && done == header.size();
    frameList_ = firstChunk - 12;
    sized_ = 0;
  }
  // Bytes of one frame of a bitmap info header (its size first); 0 unknown.
  static uint64_t FrameBytes(const std::vector<uint8_t>& f) {
    if (f.size() < 40) return 0;
    auto i32 = [&f](size_t at) {
      return int32_t(uint32_t(f[at]) | uint32_t(f[at + 1]) << 8 | uint32_t(f[at + 2]) << 16 | uint32_t(f[at + 3]) << 24);
    };
    const uint32_t image = uint32_t(i32(20));
    if (image) return image;
    const int64_t width = i32(4), height = i32(8), bits = uint16_t(f[14] | f[15] << 8);
    if (width <= 0 || bits <= 0) return 0;
    return uint64_t((width * bits + 31) / 32 * 4) * uint64_t(height < 0 ? -height : height);
  }
  // The header's space, a header standing at its start from the file's
  // first moment on: a file cut off by a crash before its first frame is an
  // AVI cut short, not bytes of no kind.
  HRESULT Reserve() {
    provisional_ = false;
    allocated_ = 0;
    position_ = highWater_ = dataEnd_ = 0;
    fault_ = S_OK;
    const std::vector<uint8_t> header = ReserveHeader();
    DWORD done = 0;
    if (!WriteFileAt(0, header.data(), static_cast<DWORD>(header.size()), &done) || done != header.size())
      return LastWriteError();
    allocated_ = header.size();
    return FillTo(kHeaderReserve);
  }
  // The header over the whole reserved space, with an empty frame list at
  // its end; before the format is known, a RIFF AVI whose rest is JUNK.
  std::vector<uint8_t> ReserveHeader() const {
    std::vector<uint8_t> header;
    if (!format_.empty()) header = ProvisionalAviHeader(format_, frameDuration_, kHeaderReserve);
    if (header.empty()) {
      header = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' ', 'J', 'U', 'N', 'K', 0, 0, 0, 0};
      PutU32(&header[16], kHeaderReserve - 20);
    }
    return header;
  }
  HRESULT WriteInPlace(uint64_t at, const void* data, ULONG bytes) {
    HRESULT hr = FillTo(at);
    if (FAILED(hr)) return hr;
    DWORD done = 0;
    const BOOL ok = WriteFileAt(at, data, bytes, &done);
    if (at + done > allocated_) allocated_ = at + done;
    if (at + done > dataEnd_) dataEnd_ = at + done;
    if (!ok || done != bytes) return LastWriteError();
    // Chunks start on even offsets: so does the room's JUNK chunk, and it ends with the file.
    hr = FillTo((at + bytes + lead_ + 1) & ~uint64_t{1});
    if (SUCCEEDED(hr)) hr = MarkRoom(at, bytes);
    return hr;
  }
  // While our header stands: the room after the frames as a JUNK chunk, and
  // the header's RIFF and frame-list sizes running to the room's end. The
  // multiplexer's first write into the header ends it.
  HRESULT MarkRoom(uint64_t at, ULONG bytes) {
    if (at < frameList_) provisional_ = false;
    if (!provisional_ || at + bytes != highWater_ || highWater_ % 2 || allocated_ < highWater_ + 8) return S_OK;
    uint8_t junk[8] = {'J', 'U', 'N', 'K'};
    PutU32(junk + 4, static_cast<uint32_t>(allocated_ - highWater_ - 8));
    DWORD done = 0;
    if (!WriteFileAt(highWater_, junk, sizeof junk, &done) || done != sizeof junk) return LastWriteError();
    if (allocated_ == sized_ || sized_ == UINT64_MAX) return S_OK;
    const ProvisionalSizes sizes = ProvisionalAviSizes(allocated_, frameList_);
    uint8_t size[4];
    PutU32(size, sizes.riff);
    if (!WriteFileAt(4, size, 4, &done) || done != 4) return LastWriteError();
    PutU32(size, sizes.frameList);
    if (!WriteFileAt(frameList_ + 4, size, 4, &done) || done != 4) return LastWriteError();
    // Past 4 GB the sizes stay 0: nothing to write again.
    sized_ = sizes.riff ? allocated_ : UINT64_MAX;
    return S_OK;
  }
  static void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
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
  bool provisional_ = false;  // our header stands, the multiplexer's not yet
  uint64_t frameList_ = 0;    // where our header's frame list ("LIST" "movi") starts
  uint64_t sized_ = 0;        // the room's end our header's sizes give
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
  if (!sink || !format) return;
  auto* filter = static_cast<StreamSink*>(sink);
  EnterCriticalSection(&filter->lock_);
  filter->SetFormat(std::vector<uint8_t>(format, format + bytes), frameDuration);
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
