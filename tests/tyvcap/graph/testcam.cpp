// The test camera filter: one capture and one preview pin pushing numbered
// frames (RGB24, YUY2 or JPEG pictures) at the camera's pace while the
// graph runs.
#include <windows.h>
#include <dshow.h>
#include <dvdmedia.h>

#include <cstdio>   // jpeglib.h needs FILE
#include <jpeglib.h>

#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <new>
#include <vector>

#include "directx/tyvcap/graph/com_object.h"
#include "tests/tyvcap/graph/testcam.h"

namespace {

using tyvcap::ComObject;
using tyvcap::ComPart;
using tyvcap::ComStatic;

// {8E2A61C4-3B7D-4F19-A0C5-6D1E9B2F4A83}
const CLSID CLSID_TestCamera = {0x8e2a61c4, 0x3b7d, 0x4f19, {0xa0, 0xc5, 0x6d, 0x1e, 0x9b, 0x2f, 0x4a, 0x83}};

// Set when the library is loaded; DllRegisterServer uses it to write the library's own path as the
// COM server.
HMODULE g_module;
// Number of Camera objects alive, kept by the constructor and destructor; DllCanUnloadNow answers
// S_FALSE while it is not zero.
LONG g_objects;
// Whether the capture pin counts its frames (IAMDroppedFrames); real cameras differ.
bool g_countsFrames = true;
// Milliseconds the push thread stalls between filling a capture frame and
// handing it on, as on a busy machine.
volatile LONG g_stallMs = 0;
// Whether the frame numbers follow the camera's clock, as a sensor's frames
// do: the frames that fall while the graph is stopped are never delivered,
// and their numbers are missing. Otherwise each run goes on with the next.
volatile LONG g_liveClock = 0;
// Frames as fast as they are taken, and the capture pin's frames kept back.
volatile LONG g_burst = 0;
// While set, Deliver on the capture pin sends nothing and counts each frame as dropped; the
// preview pin goes on delivering.
volatile LONG g_holdCapture = 0;
// What the camera delivers and states; the pace is read by its thread.
testcam::Format g_format;
// Milliseconds between frames. TestCameraSetFormat stores at least 1, so the division and the wait
// in PushLoop do not see zero from it.
volatile LONG g_paceMs = 20;
// Delay from the start of a run to its first frame; it also shifts the time stamps, so a run's
// first frame is stamped at this many milliseconds.
volatile LONG g_firstFrameMs = 0;

// Nulls the pointer after releasing it, so a second Disconnect or SafeRelease of the same member
// does nothing.
template <class T>
void SafeRelease(T*& p) {
  if (p) {
    p->Release();
    p = nullptr;
  }
}

// Frees only the format block and leaves the type with none; that is all a type built by MakeType
// owns.
void FreeType(AM_MEDIA_TYPE* mt) {
  if (mt->cbFormat) CoTaskMemFree(mt->pbFormat);
  mt->pbFormat = nullptr;
  mt->cbFormat = 0;
}

// Bytes of one RGB24 row padded to a multiple of 4: a width of 5 takes 15 bytes, rounded to 16; a
// width of 8 takes 24 as it is.
int RgbStride(int width) { return (width * 3 + 3) & ~3; }

// The most bytes a frame of the camera's kind takes.
DWORD FrameBytes(int width, int height) {
  // YUY2 packs two pixels in 4 bytes without row padding, an odd width rounded up to a whole pair:
  // 5 pixels take 3 pairs, 12 bytes a row. MJPG uses the padded RGB24 size, and Deliver sends a
  // JPEG larger than its buffer as an empty sample.
  if (g_format.frames == testcam::Frames::kYuy2) return static_cast<DWORD>((width + 1) / 2 * 4 * height);
  return static_cast<DWORD>(RgbStride(width) * height);
}

// Any kind other than YUY2 or MJPG is treated as RGB24.
const GUID& Subtype() {
  switch (g_format.frames) {
    case testcam::Frames::kYuy2:
      return MEDIASUBTYPE_YUY2;
    case testcam::Frames::kMjpg:
      return MEDIASUBTYPE_MJPG;
    default:
      return MEDIASUBTYPE_RGB24;
  }
}

// The camera's type of the given size (the format block allocated with CoTaskMemAlloc).
HRESULT MakeType(int width, int height, AM_MEDIA_TYPE* mt) {
  *mt = AM_MEDIA_TYPE{};
  // The choice of header also decides formattype below and the formattype that Matches accepts.
  const bool v2 = g_format.videoInfo2;
  const ULONG bytes = v2 ? sizeof(VIDEOINFOHEADER2) : sizeof(VIDEOINFOHEADER);
  BYTE* block = static_cast<BYTE*>(CoTaskMemAlloc(bytes));
  if (!block) return E_OUTOFMEMORY;
  memset(block, 0, bytes);
  BITMAPINFOHEADER* bih;
  if (v2) {
    auto* vih = reinterpret_cast<VIDEOINFOHEADER2*>(block);
    vih->AvgTimePerFrame = g_format.frameDuration;
    vih->dwPictAspectRatioX = 4;
    vih->dwPictAspectRatioY = 3;
    bih = &vih->bmiHeader;
  } else {
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(block);
    vih->AvgTimePerFrame = g_format.frameDuration;
    bih = &vih->bmiHeader;
  }
  // biSize comes from the format as given rather than from sizeof(BITMAPINFOHEADER), so a test can
  // state a header size of its own.
  bih->biSize = g_format.headerBytes;
  bih->biWidth = width;
  bih->biHeight = height;
  bih->biPlanes = 1;
  bih->biBitCount = g_format.frames == testcam::Frames::kYuy2 ? 16 : 24;
  // For YUY2 and MJPG the compression is the FOURCC, which is the Data1 of the subtype's GUID.
  bih->biCompression = g_format.frames == testcam::Frames::kRgb24 ? BI_RGB : Subtype().Data1;
  bih->biSizeImage = FrameBytes(width, height);
  mt->majortype = MEDIATYPE_Video;
  mt->subtype = Subtype();
  mt->formattype = v2 ? FORMAT_VideoInfo2 : FORMAT_VideoInfo;
  // JPEG pictures vary in size, so only the uncompressed kinds claim fixed-size samples, and
  // lSampleSize is 0 for MJPG.
  mt->bFixedSizeSamples = g_format.frames != testcam::Frames::kMjpg;
  mt->bTemporalCompression = FALSE;
  mt->lSampleSize = mt->bFixedSizeSamples ? bih->biSizeImage : 0;
  mt->cbFormat = bytes;
  mt->pbFormat = block;
  return S_OK;
}

// The bitmap header of a type the camera made.
const BITMAPINFOHEADER* HeaderOf(const AM_MEDIA_TYPE* mt) {
  // A block counts only when formattype and cbFormat agree with one of the two header layouts;
  // otherwise null, which SetFormat turns into E_INVALIDARG.
  if (!mt->pbFormat) return nullptr;
  if (mt->formattype == FORMAT_VideoInfo2 && mt->cbFormat >= sizeof(VIDEOINFOHEADER2))
    return &reinterpret_cast<VIDEOINFOHEADER2*>(mt->pbFormat)->bmiHeader;
  if (mt->formattype == FORMAT_VideoInfo && mt->cbFormat >= sizeof(VIDEOINFOHEADER))
    return &reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat)->bmiHeader;
  return nullptr;
}

// A JPEG picture of the RGB24 frame (rows bottom-up, padded), with a
// comment whose length and a quality that change with the frame, so the
// pictures differ in size, odd sizes among them.
std::vector<BYTE> Jpeg(const BYTE* bottomUp, int width, int height, int number) {
  // jpeg_mem_dest lets libjpeg allocate the output itself; its bytes are copied into the vector
  // before free releases that buffer.
  jpeg_compress_struct c;
  jpeg_error_mgr errors;
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = 3;
  // JCS_EXT_BGR lets libjpeg read the camera's blue-green-red pixel order as it is.
  c.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&c);
  // Quality runs from 80 to 94 and repeats every 15 frames: frame 17 is written at 82.
  jpeg_set_quality(&c, 80 + number % 15, TRUE);
  jpeg_start_compress(&c, TRUE);
  const char comment[] = "tyvorn Pruefkamera ........";
  // The marker drops number % 7 bytes of the 27-byte text: frame 0 writes all 27, frame 10 writes
  // 24.
  jpeg_write_marker(&c, JPEG_COM, reinterpret_cast<const JOCTET*>(comment),
                    static_cast<unsigned>(sizeof comment - 1 - number % 7));
  // libjpeg takes rows from the top, so scanline s reads row height-1-s of the bottom-up input,
  // rows RgbStride bytes apart: with a height of 4, scanline 0 reads row 3.
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<BYTE*>(bottomUp + (height - 1 - static_cast<int>(c.next_scanline)) * RgbStride(width));
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<BYTE> picture(out, out + size);
  jpeg_destroy_compress(&c);
  free(out);
  return picture;
}

// The three sizes GetStreamCaps offers; SetFormat refuses any other.
bool SupportedSize(int width, int height) {
  return (width == testcam::kNativeWidth && height == testcam::kNativeHeight) ||
         (width == testcam::kOddWidth && height == testcam::kOddHeight) ||
         (width == testcam::kLargeWidth && height == testcam::kLargeHeight);
}

class Camera;

// Lists exactly one media type, the pin's size at creation: position 0 means it is still to come,
// 1 or more that the list is done.
class TypeEnum : public ComObject<TypeEnum, IEnumMediaTypes> {
 public:
  TypeEnum(int width, int height, ULONG position) : width_(width), height_(height), position_(position) {}
  virtual ~TypeEnum() = default;
  void* Interface(REFIID riid) {
    return riid == IID_IUnknown || riid == IID_IEnumMediaTypes ? static_cast<IEnumMediaTypes*>(this) : nullptr;
  }
  STDMETHODIMP Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override {
    ULONG n = 0;
    // Only the first slot is filled, so asking for several at position 0 gives fetched 1 and
    // S_FALSE. The caller owns the type and its CoTaskMemAlloc'd format block.
    if (count > 0 && position_ == 0) {
      types[0] = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
      if (!types[0] || FAILED(MakeType(width_, height_, types[0]))) return E_OUTOFMEMORY;
      n = position_ = 1;
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) override {
    position_ += count;
    // Skip(2) from the start leaves position 2 and answers S_FALSE, since only one type exists.
    return position_ <= 1 ? S_OK : S_FALSE;
  }
  STDMETHODIMP Reset() override {
    position_ = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(IEnumMediaTypes** out) override {
    *out = new TypeEnum(width_, height_, position_);
    return S_OK;
  }

 private:
  int width_, height_;
  ULONG position_;
};

// A pin lives inside the camera and shares its count.
class CamPin : public ComPart<CamPin, IPin, IAMStreamConfig, IKsPropertySet, IAMDroppedFrames> {
 public:
  // camera_ is the Camera that embeds this pin; name_ is kept by pointer and serves as both id and
  // pin name.
  CamPin(Camera* camera, const wchar_t* name, const GUID& category) : camera_(camera), name_(name), category_(category) {}
  // Disconnecting releases the peer, its input pin and the allocator before the pin goes.
  virtual ~CamPin() { Disconnect(); }

  Camera* Owner() const { return camera_; }
  void* Interface(REFIID riid) {
    if (riid == IID_IUnknown || riid == IID_IPin) return static_cast<IPin*>(this);
    if (riid == IID_IAMStreamConfig) return static_cast<IAMStreamConfig*>(this);
    if (riid == IID_IKsPropertySet) return static_cast<IKsPropertySet*>(this);
    // Offered only on the capture pin, and only while TestCameraCountsFrames leaves counting on,
    // so callers meet cameras with and without it.
    if (riid == IID_IAMDroppedFrames && category_ == PIN_CATEGORY_CAPTURE && g_countsFrames)
      return static_cast<IAMDroppedFrames*>(this);
    return nullptr;
  }

  // IPin
  STDMETHODIMP Connect(IPin* receiver, const AM_MEDIA_TYPE* wanted) override;
  STDMETHODIMP ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
  // Releases what Connect acquired; S_FALSE when there is no connection.
  STDMETHODIMP Disconnect() override {
    if (!peer_) return S_FALSE;
    SafeRelease(allocator_);
    SafeRelease(input_);
    SafeRelease(peer_);
    return S_OK;
  }
  // Writes null into *pin when unconnected, as callers may rely on.
  STDMETHODIMP ConnectedTo(IPin** pin) override {
    *pin = peer_;
    if (!peer_) return VFW_E_NOT_CONNECTED;
    peer_->AddRef();
    return S_OK;
  }
  STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* mt) override {
    if (!peer_) {
      *mt = AM_MEDIA_TYPE{};
      return VFW_E_NOT_CONNECTED;
    }
    // Built afresh from the current size rather than stored; SetFormat refuses while connected, so
    // the size cannot change under a connection.
    return MakeType(width_, height_, mt);
  }
  STDMETHODIMP QueryPinInfo(PIN_INFO* info) override;
  STDMETHODIMP QueryDirection(PIN_DIRECTION* dir) override {
    *dir = PINDIR_OUTPUT;
    return S_OK;
  }
  STDMETHODIMP QueryId(LPWSTR* id) override {
    // The copy includes the terminator; the caller frees it with CoTaskMemFree.
    const size_t bytes = (wcslen(name_) + 1) * sizeof(wchar_t);
    *id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    memcpy(*id, name_, bytes);
    return S_OK;
  }
  // Size plays no part: Matches compares only the major, sub and format types.
  STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* mt) override { return Matches(mt) ? S_OK : S_FALSE; }
  STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** e) override {
    *e = new TypeEnum(width_, height_, 0);
    return S_OK;
  }
  STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
  STDMETHODIMP EndOfStream() override { return E_UNEXPECTED; }
  STDMETHODIMP BeginFlush() override { return E_UNEXPECTED; }
  STDMETHODIMP EndFlush() override { return E_UNEXPECTED; }
  STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

  // IAMStreamConfig: the two sizes of the camera; others are refused.
  STDMETHODIMP SetFormat(AM_MEDIA_TYPE* mt) override;
  STDMETHODIMP GetFormat(AM_MEDIA_TYPE** mt) override {
    *mt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    return MakeType(width_, height_, *mt);
  }
  // Three matches the rows of kSizes in GetStreamCaps.
  STDMETHODIMP GetNumberOfCapabilities(int* count, int* size) override {
    *count = 3;
    *size = sizeof(VIDEO_STREAM_CONFIG_CAPS);
    return S_OK;
  }
  STDMETHODIMP GetStreamCaps(int index, AM_MEDIA_TYPE** mt, BYTE* caps) override {
    static const int kSizes[3][2] = {{testcam::kNativeWidth, testcam::kNativeHeight},
                                     {testcam::kOddWidth, testcam::kOddHeight},
                                     {testcam::kLargeWidth, testcam::kLargeHeight}};
    // An index outside 0 to 2 answers S_FALSE before *mt is touched. The caps block is zeroed, not
    // filled, so its ranges read as zero.
    if (index < 0 || index > 2) return S_FALSE;
    *mt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (caps) memset(caps, 0, sizeof(VIDEO_STREAM_CONFIG_CAPS));
    return MakeType(kSizes[index][0], kSizes[index][1], *mt);
  }

  // IKsPropertySet: only the pin category.
  STDMETHODIMP Set(REFGUID, DWORD, void*, DWORD, void*, DWORD) override { return E_PROP_ID_UNSUPPORTED; }
  // Only the pin category is answered; a null data pointer is a size query that reports
  // sizeof(GUID) through returned.
  STDMETHODIMP Get(REFGUID set, DWORD id, void*, DWORD, void* data, DWORD size, DWORD* returned) override {
    if (set != AMPROPSETID_Pin || id != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
    if (returned) *returned = sizeof(GUID);
    if (!data) return S_OK;
    if (size < sizeof(GUID)) return E_UNEXPECTED;
    *static_cast<GUID*>(data) = category_;
    return S_OK;
  }
  STDMETHODIMP QuerySupported(REFGUID set, DWORD id, DWORD* support) override {
    if (set != AMPROPSETID_Pin || id != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
    if (support) *support = KSPROPERTY_SUPPORT_GET;
    return S_OK;
  }

  // IAMDroppedFrames
  STDMETHODIMP GetNumDropped(long* n) override {
    *n = dropped_;
    return S_OK;
  }
  // Counts samples whose Receive answered S_OK; dropped_ counts only frames held back by
  // g_holdCapture.
  STDMETHODIMP GetNumNotDropped(long* n) override {
    *n = delivered_;
    return S_OK;
  }
  STDMETHODIMP GetDroppedInfo(long, long*, long*) override { return E_NOTIMPL; }
  STDMETHODIMP GetAverageFrameSize(long* n) override {
    *n = static_cast<long>(FrameBytes(width_, height_));
    return S_OK;
  }

  // An unconnected pin has no allocator, so nothing needs committing and Pause goes on.
  HRESULT Commit() { return allocator_ ? allocator_->Commit() : S_OK; }
  void Decommit() {
    if (allocator_) allocator_->Decommit();
  }
  // Delivers frame `number`; `time` null for a preview sample without time stamps.
  void Deliver(int number, REFERENCE_TIME* time, bool discontinuity);
  // A null type, or a GUID_NULL field, matches anything; the size in the format block is not
  // compared.
  bool Matches(const AM_MEDIA_TYPE* mt) const {
    if (!mt) return true;
    if (mt->majortype != GUID_NULL && mt->majortype != MEDIATYPE_Video) return false;
    if (mt->subtype != GUID_NULL && mt->subtype != Subtype()) return false;
    const GUID& formatType = g_format.videoInfo2 ? FORMAT_VideoInfo2 : FORMAT_VideoInfo;
    if (mt->formattype != GUID_NULL && mt->formattype != formatType) return false;
    return true;
  }
  // Raised by the push thread with InterlockedIncrement and read through IAMDroppedFrames.
  volatile LONG delivered_ = 0;
  volatile LONG dropped_ = 0;

 private:
  Camera* camera_;
  const wchar_t* name_;
  GUID category_;
  IPin* peer_ = nullptr;
  IMemInputPin* input_ = nullptr;
  IMemAllocator* allocator_ = nullptr;
  // Both pins start at the native size and SetFormat changes them together.
  int width_ = testcam::kNativeWidth;
  int height_ = testcam::kNativeHeight;
};

// Holds a reference on the filter for its life, which keeps the embedded pins it points to alive;
// each pin handed out by Next gets its own AddRef.
class PinEnum : public ComObject<PinEnum, IEnumPins> {
 public:
  PinEnum(IBaseFilter* filter, IPin* const* pins, ULONG position) : filter_(filter), position_(position) {
    pins_[0] = pins[0];
    pins_[1] = pins[1];
    filter_->AddRef();
  }
  virtual ~PinEnum() { filter_->Release(); }
  void* Interface(REFIID riid) {
    return riid == IID_IUnknown || riid == IID_IEnumPins ? static_cast<IEnumPins*>(this) : nullptr;
  }
  STDMETHODIMP Next(ULONG count, IPin** pins, ULONG* fetched) override {
    ULONG n = 0;
    // Copies at most the two pins left from the current position; fetched tells how many.
    while (n < count && position_ < 2) {
      pins[n] = pins_[position_++];
      pins[n++]->AddRef();
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) override {
    position_ += count;
    // Skip(3) from the start leaves position 3 and S_FALSE; Next then returns nothing.
    return position_ <= 2 ? S_OK : S_FALSE;
  }
  STDMETHODIMP Reset() override {
    position_ = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(IEnumPins** out) override {
    *out = new PinEnum(filter_, pins_, position_);
    return S_OK;
  }

 private:
  IBaseFilter* filter_;
  IPin* pins_[2];
  ULONG position_;
};

// A live source filter with two embedded output pins; a thread started on the first Pause pushes
// frames while the state is Running.
class Camera : public ComObject<Camera, IBaseFilter, IAMFilterMiscFlags> {
 public:
  Camera()
      : capture_(this, L"Capture", PIN_CATEGORY_CAPTURE), preview_(this, L"Preview", PIN_CATEGORY_PREVIEW) {
    InitializeCriticalSection(&lock_);
    InterlockedIncrement(&g_objects);
  }
  // Stop comes first, so the push thread has ended before the pins and lock it uses are destroyed.
  virtual ~Camera() {
    Stop();
    DeleteCriticalSection(&lock_);
    InterlockedDecrement(&g_objects);
  }
  void* Interface(REFIID riid) {
    if (riid == IID_IUnknown || riid == IID_IPersist || riid == IID_IMediaFilter || riid == IID_IBaseFilter)
      return static_cast<IBaseFilter*>(this);
    return riid == IID_IAMFilterMiscFlags ? static_cast<IAMFilterMiscFlags*>(this) : nullptr;
  }
  STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_SOURCE; }
  STDMETHODIMP GetClassID(CLSID* clsid) override {
    *clsid = CLSID_TestCamera;
    return S_OK;
  }
  // The wait happens after the lock is left, since PushLoop takes the same lock each turn and must
  // be able to see State_Stopped. Decommitting the allocators makes a GetBuffer the thread may be
  // blocked in fail, so it returns to the loop.
  STDMETHODIMP Stop() override {
    EnterCriticalSection(&lock_);
    state_ = State_Stopped;
    HANDLE thread = thread_;
    thread_ = nullptr;
    capture_.Decommit();
    preview_.Decommit();
    LeaveCriticalSection(&lock_);
    if (thread) {
      WaitForSingleObject(thread, INFINITE);
      CloseHandle(thread);
    }
    return S_OK;
  }
  // Only from Stopped are the allocators committed and the push thread started, with runs_ back to
  // 0. VFW_S_CANT_CUE tells the graph this live source sends no data while paused.
  STDMETHODIMP Pause() override {
    EnterCriticalSection(&lock_);
    HRESULT hr = S_OK;
    if (state_ == State_Stopped) {
      hr = capture_.Commit();
      if (SUCCEEDED(hr)) hr = preview_.Commit();
      if (SUCCEEDED(hr)) {
        runs_ = 0;
        // The thread is created with the lock held and state_ becomes Paused before it is
        // released, so the thread's first look at the state sees Paused and does not end.
        thread_ = CreateThread(nullptr, 0, Push, this, 0, nullptr);
      }
    }
    if (SUCCEEDED(hr)) state_ = State_Paused;
    LeaveCriticalSection(&lock_);
    return SUCCEEDED(hr) ? VFW_S_CANT_CUE : hr;
  }
  // Each call raises runs_, which PushLoop takes as a new run: its index and time stamps start
  // from zero again.
  STDMETHODIMP Run(REFERENCE_TIME) override {
    if (state_ == State_Stopped) Pause();
    EnterCriticalSection(&lock_);
    state_ = State_Running;
    ++runs_;
    LeaveCriticalSection(&lock_);
    return S_OK;
  }
  STDMETHODIMP GetState(DWORD, FILTER_STATE* state) override {
    *state = state_;
    return state_ == State_Paused ? VFW_S_CANT_CUE : S_OK;
  }
  STDMETHODIMP SetSyncSource(IReferenceClock*) override { return S_OK; }
  STDMETHODIMP GetSyncSource(IReferenceClock** clock) override {
    *clock = nullptr;
    return S_OK;
  }
  STDMETHODIMP EnumPins(IEnumPins** e) override {
    IPin* pins[2] = {&capture_, &preview_};
    *e = new PinEnum(this, pins, 0);
    return S_OK;
  }
  // Ids are the ones QueryId reports for the two pins.
  STDMETHODIMP FindPin(LPCWSTR id, IPin** pin) override {
    *pin = wcscmp(id, L"Capture") == 0 ? static_cast<IPin*>(&capture_)
           : wcscmp(id, L"Preview") == 0 ? static_cast<IPin*>(&preview_)
                                          : nullptr;
    if (!*pin) return VFW_E_NOT_FOUND;
    (*pin)->AddRef();
    return S_OK;
  }
  // graph_ is held without a reference; the caller gets one of its own here.
  STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override {
    wcsncpy(info->achName, name_, MAX_FILTER_NAME - 1);
    info->achName[MAX_FILTER_NAME - 1] = 0;
    info->pGraph = graph_;
    if (graph_) graph_->AddRef();
    return S_OK;
  }
  // Called with a null graph on removal. name_ starts zeroed and wcsncpy writes at most
  // MAX_FILTER_NAME - 1 characters, so the last stays 0.
  STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override {
    graph_ = graph;
    wcsncpy(name_, name ? name : L"", MAX_FILTER_NAME - 1);
    return S_OK;
  }
  STDMETHODIMP QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

  FILTER_STATE state() const { return state_; }
  bool stopped() const { return state_ == State_Stopped; }

 private:
  static DWORD WINAPI Push(void* self) {
    static_cast<Camera*>(self)->PushLoop();
    return 0;
  }
  // Polls the state under the lock each turn: ends on Stopped, idles 2 ms while paused, and while
  // running delivers frame index at runStart + first-frame delay + index * pace.
  void PushLoop() {
    int seenRuns = 0;
    DWORD runStart = 0;
    int index = 0;   // frames since this run started
    for (;;) {
      EnterCriticalSection(&lock_);
      const FILTER_STATE state = state_;
      const int runs = runs_;
      LeaveCriticalSection(&lock_);
      if (state == State_Stopped) return;
      if (state != State_Running) {
        Sleep(2);
        continue;
      }
      // A changed run count marks Run called again: index and run start restart, while number_
      // goes on over the filter's life.
      if (runs != seenRuns) {
        seenRuns = runs;
        runStart = timeGetTime();
        index = 0;
        if (!clockStarted_) {
          clockStarted_ = true;
          clockStart_ = runStart;
        }
        // With a pace of 20 ms and a run starting 1000 ms after the first, due is 50; if number_
        // is 30, the live clock moves it to 50 and frames 30 to 49 never appear.
        const int due = static_cast<int>((runStart - clockStart_) / static_cast<DWORD>(g_paceMs));
        if (g_liveClock && due > number_) number_ = due;
      }
      const DWORD pace = static_cast<DWORD>(g_paceMs);
      const DWORD due = runStart + static_cast<DWORD>(g_firstFrameMs) + static_cast<DWORD>(index) * pace;
      const DWORD now = timeGetTime();
      // The signed difference keeps working across a wrap of timeGetTime. A late frame is sent at
      // once, so frames come back to back until the schedule is met; a burst ignores the schedule.
      if (!g_burst && static_cast<LONG>(due - now) > 0) {
        Sleep(due - now);
        continue;
      }
      // Stamped by the camera's clock, however often its format says frames come.
      const REFERENCE_TIME step = REFERENCE_TIME{pace} * 10000;
      const REFERENCE_TIME first = REFERENCE_TIME{g_firstFrameMs} * 10000;
      REFERENCE_TIME times[2] = {first + index * step, first + (index + 1) * step};
      // Only the first frame of each run is marked as a discontinuity.
      capture_.Deliver(number_, times, index == 0);
      // In a burst the live picture need not show every frame.
      if (!g_burst || index % 16 == 0) preview_.Deliver(number_, nullptr, index == 0);
      // The number advances even when Deliver sent nothing (unconnected, held back, no buffer),
      // leaving a gap in the numbers downstream.
      ++number_;
      ++index;
    }
  }

  CRITICAL_SECTION lock_;
  FILTER_STATE state_ = State_Stopped;
  HANDLE thread_ = nullptr;
  int runs_ = 0;
  int number_ = 0;   // frame number, over the filter's life
  bool clockStarted_ = false;
  DWORD clockStart_ = 0;   // the first run: frame 0 of the live clock
  IFilterGraph* graph_ = nullptr;
  wchar_t name_[MAX_FILTER_NAME] = {};
  CamPin capture_;
  CamPin preview_;

  // Lets SetFormat set the size of both pins.
  friend class CamPin;
};

// The caller gets a reference on the filter and must release it.
STDMETHODIMP CamPin::QueryPinInfo(PIN_INFO* info) {
  info->pFilter = camera_;
  camera_->AddRef();
  info->dir = PINDIR_OUTPUT;
  wcsncpy(info->achName, name_, MAX_PIN_NAME - 1);
  info->achName[MAX_PIN_NAME - 1] = 0;
  return S_OK;
}

// Only while stopped, and only with the single type of the pin's current size; a wanted type is
// merely checked by Matches.
STDMETHODIMP CamPin::Connect(IPin* receiver, const AM_MEDIA_TYPE* wanted) {
  if (!receiver) return E_POINTER;
  if (peer_) return VFW_E_ALREADY_CONNECTED;
  if (!camera_->stopped()) return VFW_E_NOT_STOPPED;
  if (!Matches(wanted)) return VFW_E_TYPE_NOT_ACCEPTED;
  AM_MEDIA_TYPE mt;
  HRESULT hr = MakeType(width_, height_, &mt);
  if (FAILED(hr)) return hr;
  hr = receiver->ReceiveConnection(this, &mt);
  if (FAILED(hr)) {
    FreeType(&mt);
    return VFW_E_NO_ACCEPTABLE_TYPES;
  }
  // The receiver's own allocator is preferred; otherwise a standard memory allocator is created.
  hr = receiver->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input_));
  if (SUCCEEDED(hr) && FAILED(input_->GetAllocator(&allocator_)))
    hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                          reinterpret_cast<void**>(&allocator_));
  if (SUCCEEDED(hr)) {
    // Three buffers of FrameBytes each, alignment 1, no prefix, in the order cBuffers, cbBuffer,
    // cbAlign, cbPrefix.
    ALLOCATOR_PROPERTIES want = {3, static_cast<long>(FrameBytes(width_, height_)), 1, 0}, got;
    hr = allocator_->SetProperties(&want, &got);
  }
  if (SUCCEEDED(hr)) hr = input_->NotifyAllocator(allocator_, FALSE);
  FreeType(&mt);
  // Undoes the receiving side as well, so a failed Connect leaves neither pin connected.
  if (FAILED(hr)) {
    SafeRelease(allocator_);
    SafeRelease(input_);
    receiver->Disconnect();
    return hr;
  }
  // peer_ is set last, and Deliver and Disconnect treat a missing peer as no connection, so a
  // half-made connection is ignored.
  peer_ = receiver;
  peer_->AddRef();
  return S_OK;
}

// Only the size is taken from the type; subtype and frame duration stay as TestCameraSetFormat set
// them.
STDMETHODIMP CamPin::SetFormat(AM_MEDIA_TYPE* mt) {
  const BITMAPINFOHEADER* header = mt ? HeaderOf(mt) : nullptr;
  if (!header) return E_INVALIDARG;
  if (peer_) return VFW_E_ALREADY_CONNECTED;
  const BITMAPINFOHEADER& bih = *header;
  if (!SupportedSize(bih.biWidth, bih.biHeight)) return E_INVALIDARG;
  // Both pins share the camera's one size.
  for (CamPin* pin : {&camera_->capture_, &camera_->preview_}) {
    pin->width_ = bih.biWidth;
    pin->height_ = bih.biHeight;
  }
  return S_OK;
}

// Fills the sample straight away for RGB24 and YUY2, or draws into a side buffer and compresses
// for MJPG, then stamps it and hands it to the receiver.
void CamPin::Deliver(int number, REFERENCE_TIME* time, bool discontinuity) {
  if (!peer_ || !allocator_ || !input_) return;
  if (category_ == PIN_CATEGORY_CAPTURE && g_holdCapture) {
    InterlockedIncrement(&dropped_);
    return;
  }
  IMediaSample* sample = nullptr;
  // GetBuffer waits for a free buffer and fails once the allocator is decommitted; the frame is
  // then skipped.
  if (FAILED(allocator_->GetBuffer(&sample, nullptr, nullptr, 0))) return;
  BYTE* bits = nullptr;
  sample->GetPointer(&bits);
  const long room = sample->GetSize();
  long length = 0;
  if (g_format.frames == testcam::Frames::kYuy2) {
    // Y0 U Y1 V, rows from the top: grey of the frame's luma.
    const long bytes = static_cast<long>(FrameBytes(width_, height_));
    // Bounded by both the frame and the sample size; a frame that does not fit goes out with
    // length 0.
    for (long i = 0; i + 3 < bytes && i + 3 < room; i += 4) {
      bits[i] = bits[i + 2] = testcam::YuyvLuma(number);
      bits[i + 1] = bits[i + 3] = 128;
    }
    length = bytes <= room ? bytes : 0;
  } else {
    const int stride = RgbStride(width_);
    std::vector<BYTE> picture;
    BYTE* rgb = bits;
    if (g_format.frames == testcam::Frames::kMjpg) {
      picture.resize(static_cast<size_t>(stride) * height_);
      rgb = picture.data();
    }
    for (int y = 0; y < height_; ++y) {
      BYTE* row = rgb + y * stride;
      // The blue byte carries the frame number through testcam's Blue or JpegBlue; green is x and
      // red is y, each modulo 256.
      const BYTE blue = g_format.frames == testcam::Frames::kMjpg ? testcam::JpegBlue(number) : testcam::Blue(number);
      for (int x = 0; x < width_; ++x) {
        row[3 * x] = blue;
        row[3 * x + 1] = static_cast<BYTE>(x & 255);
        row[3 * x + 2] = static_cast<BYTE>(y & 255);
      }
      // Padding bytes are zeroed so every frame of a size has the same bytes outside the picture.
      for (int p = width_ * 3; p < stride; ++p) row[p] = 0;
    }
    length = stride * height_;
    if (g_format.frames == testcam::Frames::kMjpg) {
      const std::vector<BYTE> jpeg = Jpeg(rgb, width_, height_, number);
      // A JPEG larger than the sample goes out as an empty sample rather than a cut one.
      length = static_cast<long>(jpeg.size()) <= room ? static_cast<long>(jpeg.size()) : 0;
      if (length) memcpy(bits, jpeg.data(), jpeg.size());
    }
  }
  sample->SetActualDataLength(length);
  // times holds start and end, so time + 1 points at the end; preview samples carry no stamps.
  sample->SetTime(time, time ? time + 1 : nullptr);
  sample->SetSyncPoint(TRUE);
  sample->SetDiscontinuity(discontinuity);
  // The stall falls between filling the sample and Receive, so the buffer stays taken meanwhile.
  if (category_ == PIN_CATEGORY_CAPTURE && g_stallMs > 0) Sleep(static_cast<DWORD>(g_stallMs));
  // Only S_OK counts as delivered; S_FALSE or an error from Receive leave the count as it is.
  if (input_->Receive(sample) == S_OK) InterlockedIncrement(&delivered_);
  sample->Release();
}

// One static object for the library's life: no counting.
class Factory : public ComStatic<Factory, IClassFactory> {
 public:
  void* Interface(REFIID riid) {
    return riid == IID_IUnknown || riid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
  }
  // Aggregation is refused; the new camera is handed out through QueryInterface with the interface
  // asked for.
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    Camera* camera = new (std::nothrow) Camera();
    if (!camera) return E_OUTOFMEMORY;
    HRESULT hr = camera->QueryInterface(riid, object);
    camera->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

Factory g_factory;

// The registry path of CLSID_TestCamera, written by DllRegisterServer and deleted by
// DllUnregisterServer.
const wchar_t kClsidKey[] = L"CLSID\\{8E2A61C4-3B7D-4F19-A0C5-6D1E9B2F4A83}";

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = instance;
  return TRUE;
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  if (clsid != CLSID_TestCamera) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(riid, object);
}

extern "C" void WINAPI TestCameraCountsFrames(BOOL on) { g_countsFrames = on != FALSE; }

extern "C" void WINAPI TestCameraStall(DWORD ms) { InterlockedExchange(&g_stallMs, static_cast<LONG>(ms)); }

extern "C" void WINAPI TestCameraLiveClock(BOOL on) { InterlockedExchange(&g_liveClock, on ? 1 : 0); }

extern "C" void WINAPI TestCameraBurst(BOOL on) { InterlockedExchange(&g_burst, on ? 1 : 0); }

extern "C" void WINAPI TestCameraHoldCapture(BOOL on) { InterlockedExchange(&g_holdCapture, on ? 1 : 0); }

// The pace and first-frame delay are read by the push thread and are published with
// InterlockedExchange; a pace below 1 becomes 1.
extern "C" void WINAPI TestCameraSetFormat(const testcam::Format* format) {
  g_format = *format;
  InterlockedExchange(&g_firstFrameMs, format->firstFrameMs);
  InterlockedExchange(&g_paceMs, format->paceMs > 0 ? format->paceMs : 1);
}

extern "C" HRESULT WINAPI DllCanUnloadNow() { return g_objects ? S_FALSE : S_OK; }

// Writes the server path with ThreadingModel Both, then registers the filter among the video input
// devices with MERIT_DO_NOT_USE, so device enumeration lists it under kFriendlyName but graph
// building never picks it on its own.
extern "C" HRESULT WINAPI DllRegisterServer() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(g_module, path, MAX_PATH);
  HKEY key;
  wchar_t server[128];
  swprintf(server, 128, L"%ls\\InprocServer32", kClsidKey);
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, server, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return E_FAIL;
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                 static_cast<DWORD>((wcslen(path) + 1) * sizeof(wchar_t)));
  RegSetValueExW(key, L"ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"Both"), sizeof L"Both");
  RegCloseKey(key);

  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IFilterMapper2* mapper = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                reinterpret_cast<void**>(&mapper));
  if (SUCCEEDED(hr)) {
    REGFILTER2 rf = {};
    rf.dwVersion = 1;
    rf.dwMerit = MERIT_DO_NOT_USE;
    hr = mapper->RegisterFilter(CLSID_TestCamera, testcam::kFriendlyName, nullptr, &CLSID_VideoInputDeviceCategory,
                                testcam::kFriendlyName, &rf);
    mapper->Release();
  }
  return hr;
}

// Removes the filter entry first, then the CLSID key, and answers S_OK either way.
extern "C" HRESULT WINAPI DllUnregisterServer() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IFilterMapper2* mapper = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                 reinterpret_cast<void**>(&mapper)))) {
    mapper->UnregisterFilter(&CLSID_VideoInputDeviceCategory, testcam::kFriendlyName, CLSID_TestCamera);
    mapper->Release();
  }
  RegDeleteTreeW(HKEY_CLASSES_ROOT, kClsidKey);
  return S_OK;
}
