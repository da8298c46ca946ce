// The capture graph: device enumeration, live picture, AVI recording with
// file change, the driver's set-up dialogs and closing.
#include <olectl.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "directx/tyvcap/graph/session.h"
#include "directx/tyvcap/tyvcap.h"

namespace tyvcap {
namespace {

CaptureSession& S = g_session;

// Adds a filter under its name, taking it out first when a previous build left it in.
HRESULT AddFresh(IBaseFilter* filter, const wchar_t* name) {
  S.graph->RemoveFilter(filter);
  return S.graph->AddFilter(filter, name);
}

HRESULT Fail(const char* text, HRESULT hr) {
  ReportError(text, hr);
  TYVCAP_CloseCapture();
  return hr;
}

// The platform's system clock can hang the graph's last release (see
// refclock.cpp); the graph keeps ours instead and never makes its own.
HRESULT UseOwnClock() {
  IReferenceClock* clock = nullptr;
  IMediaFilter* filter = nullptr;
  HRESULT hr = CreateReferenceClock(&clock);
  if (SUCCEEDED(hr)) hr = S.graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&filter));
  if (SUCCEEDED(hr)) hr = filter->SetSyncSource(clock);
  SafeRelease(filter);
  SafeRelease(clock);
  return hr;
}

// Builder, graph and grabber, their control interfaces, and the display
// window as the receiver of the graph's notices.
HRESULT OpenSessionGraph() {
  HRESULT hr;
  if (!S.builder) {
    hr = CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                          reinterpret_cast<void**>(&S.builder));
    if (FAILED(hr)) return Fail("Failed ICaptureGraphBuilder2!  hr=0x%x", hr);
    hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                          reinterpret_cast<void**>(&S.graph));
    if (FAILED(hr)) return Fail("Failed IGraphBuilder!  hr=0x%x", hr);
    hr = CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                          reinterpret_cast<void**>(&S.grabberFilter));
    if (FAILED(hr)) return Fail("Failed IGrabberFilter!  hr=0x%x", hr);
    hr = UseOwnClock();
    if (FAILED(hr)) return Fail("Failed to set the graph's clock!  hr=0x%x", hr);
  }
  SafeRelease(S.control);
  SafeRelease(S.videoWindow);
  SafeRelease(S.events);
  hr = S.graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&S.control));
  if (FAILED(hr)) return Fail("Failed IMediaControl!  hr=0x%x", hr);
  hr = S.graph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&S.videoWindow));
  if (FAILED(hr)) return Fail("Failed IVideoWindow!  hr=0x%x", hr);
  hr = S.graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&S.events));
  if (FAILED(hr)) return Fail("Failed IMediaEvent!  hr=0x%x", hr);
  S.events->SetNotifyWindow(reinterpret_cast<OAHWND>(g_displayWnd), kGraphNotify, 0);
  hr = S.builder->SetFiltergraph(S.graph);
  if (FAILED(hr)) return Fail("Failed to set capture filter graph!  hr=0x%x", hr);
  return S_OK;
}

// The system's video input devices; null when there are none.
IEnumMoniker* VideoInputDevices() {
  ICreateDevEnum* devices = nullptr;
  IEnumMoniker* monikers = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                reinterpret_cast<void**>(&devices));
  if (SUCCEEDED(hr)) hr = devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0);
  SafeRelease(devices);
  // S_FALSE: the category is empty.
  if (hr != S_OK) SafeRelease(monikers);
  return monikers;
}

// The device's "FriendlyName"; false when it has none.
bool ReadFriendlyName(IMoniker* moniker, VARIANT* name) {
  VariantInit(name);
  IPropertyBag* bag = nullptr;
  if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)))) return false;
  const bool found = SUCCEEDED(bag->Read(L"FriendlyName", name, nullptr)) && name->vt == VT_BSTR;
  bag->Release();
  return found;
}

HRESULT FindCaptureDevice(IBaseFilter** filter, const wchar_t* name) {
  IEnumMoniker* monikers = VideoInputDevices();
  if (!monikers) {
    NotifyNoCaptureDevice();
    return S_OK;
  }
  IMoniker* moniker = nullptr;
  HRESULT result = S_OK;
  while (monikers->Next(1, &moniker, nullptr) == S_OK) {
    VARIANT v;
    const bool match = ReadFriendlyName(moniker, &v) && wcscmp(v.bstrVal, name) == 0;
    VariantClear(&v);
    if (match) {
      const HRESULT hr = moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter));
      moniker->Release();
      if (FAILED(hr)) {
        ReportError("Unable to access video capture device!", hr);
        result = hr;
      }
      break;
    }
    moniker->Release();
  }
  monikers->Release();
  if (FAILED(result)) TYVCAP_CloseCapture();
  return result;
}

HRESULT SetupVideoWindow() {
  if (!S.videoWindow) return E_POINTER;
  HRESULT hr = S.videoWindow->put_Owner(reinterpret_cast<OAHWND>(g_displayWnd));
  if (FAILED(hr)) return hr;
  hr = S.videoWindow->put_WindowStyle(WS_CHILD | WS_CLIPCHILDREN);
  if (FAILED(hr)) return hr;
  hr = FitVideoWindow();
  if (FAILED(hr)) return hr;
  return S.videoWindow->put_Visible(OATRUE);
}

// The camera's preview pin (`category`) to the platform's renderer. Where
// nothing of the platform shows the camera's frames (nothing converts
// them), to a null renderer: the camera runs and records, its live picture
// stays dark (`shown` false). A camera that cannot connect even there is
// in use elsewhere: the renderer's failure.
HRESULT RenderPreviewPin(const GUID* category, bool* shown) {
  *shown = true;
  const HRESULT hr = S.builder->RenderStream(category, &MEDIATYPE_Video, S.captureFilter, nullptr, nullptr);
  if (SUCCEEDED(hr)) return hr;
  IBaseFilter* none = nullptr;
  HRESULT dark = CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  reinterpret_cast<void**>(&none));
  if (SUCCEEDED(dark)) dark = S.graph->AddFilter(none, L"Null Filter");
  if (SUCCEEDED(dark)) dark = S.builder->RenderStream(category, &MEDIATYPE_Video, S.captureFilter, nullptr, none);
  if (FAILED(dark) && none) S.graph->RemoveFilter(none);
  SafeRelease(none);
  if (FAILED(dark)) return hr;
  *shown = false;
  return S_OK;
}

HRESULT RenderTestPreview() {
  if (!S.captureFilter) return kNoCaptureFilter;
  HRESULT hr = AddFresh(S.captureFilter, L"Video Capture");
  if (FAILED(hr)) {
    ReportError("Couldn't add capture filter to graph!  hr=0x%x", hr);
    return hr;
  }
  bool shown = true;
  hr = RenderPreviewPin(nullptr, &shown);
  if (FAILED(hr)) {
    ReportError("Couldn't render preview stream.  The device may already be in use.\r\n\r\nhr=0x%x", hr);
    return hr;
  }
  if (shown) hr = SetupVideoWindow();
  if (FAILED(hr)) {
    ReportError("Couldn't initialize video window!  hr=0x%x", hr);
    return hr;
  }
  // A graph still on its way to running (S_FALSE) runs as well.
  hr = S.control->Run();
  if (FAILED(hr)) {
    ReportError("Couldn't run the graph!  hr=0x%x", hr);
    return hr;
  }
  return S_OK;
}

HRESULT TestCaptureDevice(const wchar_t* name) {
  HRESULT hr = OpenSessionGraph();
  if (FAILED(hr)) return hr;
  if (!S.captureFilter) hr = FindCaptureDevice(&S.captureFilter, name);
  if (SUCCEEDED(hr)) hr = RenderTestPreview();
  TYVCAP_CloseCapture();
  return hr;
}

// The grabber asks for RGB24 of the session's size; the platform converts.
// Where nothing converts the camera's frames, a recording takes them as
// they come (`cameraFrames`).
HRESULT ConfigureGrabber(bool cameraFrames = false) {
  VIDEOINFOHEADER vih = {};
  vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  vih.bmiHeader.biWidth = S.format.width;
  vih.bmiHeader.biHeight = S.format.height;
  vih.bmiHeader.biPlanes = 1;
  vih.bmiHeader.biBitCount = static_cast<WORD>(S.format.bitCount);
  AM_MEDIA_TYPE mt = {};
  mt.majortype = MEDIATYPE_Video;
  if (!cameraFrames) {
    mt.subtype = MEDIASUBTYPE_RGB24;
    mt.formattype = FORMAT_VideoInfo;
    mt.cbFormat = sizeof vih;
    mt.pbFormat = reinterpret_cast<BYTE*>(&vih);
  }
  HRESULT hr = S.grabber->SetMediaType(&mt);
  if (SUCCEEDED(hr)) hr = S.grabber->SetOneShot(FALSE);
  if (FAILED(hr)) ReportError("Couldn't configure sample grabber!  hr=0x%x", hr);
  hr = S.grabber->SetCallback(CaptureCallback(), 0);
  if (FAILED(hr)) ReportError("Couldn't set sample grabber callback!  hr=0x%x", hr);
  return hr;
}

// Capture filter and grabber into the graph, the grabber configured.
HRESULT AddCaptureAndGrabber() {
  HRESULT hr = AddFresh(S.captureFilter, L"Video Capture");
  if (FAILED(hr)) return Fail("Couldn't add capture filter to graph!  hr=0x%x", hr);
  if (!S.grabber) {
    hr = S.grabberFilter->QueryInterface(IID_ISampleGrabber, reinterpret_cast<void**>(&S.grabber));
    if (FAILED(hr)) return Fail("Failed ISampleGrabber!  hr=0x%x", hr);
  }
  hr = AddFresh(S.grabberFilter, L"SampleGrabber");
  if (FAILED(hr)) return Fail("Couldn't add sample grabber to graph!  hr=0x%x", hr);
  ConfigureGrabber();
  return S_OK;
}

// Reads the capture pin's format, asks for the size kept in "tyvcap.ini" and
// takes the device's own size back when the driver refuses it.
HRESULT TakeDeviceFormat() {
  AM_MEDIA_TYPE* mt = nullptr;
  if (FAILED(S.streamConfig->GetFormat(&mt)) || !mt) return S_OK;
  HRESULT hr = S_OK;
  if (mt->formattype == FORMAT_DvInfo) {
    S.format = VideoFormatInfo{720, 576, 24};
    S.frameRate = 25;
  } else if (REFERENCE_TIME duration = 0; BitmapHeaderOf(*mt, nullptr, &duration)) {
    // A VIDEOINFOHEADER, or the VIDEOINFOHEADER2 many cameras state.
    BITMAPINFOHEADER* bih = BitmapHeaderOf(*mt);
    S.format = VideoFormatInfo{bih->biWidth, bih->biHeight, bih->biBitCount};
    S.frameDuration = duration > 0 ? duration : kStandInFrameDuration;
    S.frameRate = 10000000.0 / static_cast<double>(S.frameDuration);
    const LONG nativeWidth = bih->biWidth, nativeHeight = bih->biHeight;
    long x = 1, y = 1;
    ReadIniInt(S.iniPath, S.iniSection, "XSize", &x, 1);
    ReadIniInt(S.iniPath, S.iniSection, "YSize", &y, 1);
    S.format.width = bih->biWidth = static_cast<LONG>(x);
    S.format.height = bih->biHeight = static_cast<LONG>(y);
    if (FAILED(S.streamConfig->SetFormat(mt))) {
      S.format.width = bih->biWidth = nativeWidth;
      S.format.height = bih->biHeight = nativeHeight;
      S.streamConfig->SetFormat(mt);
    }
  } else {
    S.format = VideoFormatInfo{};
    S.frameRate = 0;
    hr = VFW_E_INVALIDMEDIATYPE;
  }
  FreeMediaType(mt);
  return hr;
}

HRESULT ShowPropertyFrame(IUnknown* object, HWND owner, const wchar_t* caption) {
  ISpecifyPropertyPages* specify = nullptr;
  HRESULT hr = object->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify));
  if (FAILED(hr)) return hr;
  CAUUID pages = {};
  hr = specify->GetPages(&pages);
  if (SUCCEEDED(hr)) {
    hr = OleCreatePropertyFrame(owner, 30, 30, caption, 1, &object, pages.cElems, pages.pElems, 0, 0, nullptr);
    CoTaskMemFree(pages.pElems);
  }
  specify->Release();
  return hr;
}

// The older driver model brings its own format dialog.
bool ShowVfwFormatDialog() {
  if (!S.vfwDialogs)
    S.builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, S.captureFilter, IID_IAMVfwCaptureDialogs,
                             reinterpret_cast<void**>(&S.vfwDialogs));
  if (!S.vfwDialogs) return false;
  S.vfwDialogs->ShowDialog(VfwCaptureDialog_Format, g_displayWnd);
  return true;
}

HRESULT FindStreamConfig() {
  return S.builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, S.captureFilter, IID_IAMStreamConfig,
                                  reinterpret_cast<void**>(&S.streamConfig));
}

void TearDownDownstream(IBaseFilter* filter) {
  IEnumPins* pins = nullptr;
  if (FAILED(filter->EnumPins(&pins))) return;
  IPin* pin = nullptr;
  while (pins->Next(1, &pin, nullptr) == S_OK) {
    IPin* peer = nullptr;
    if (SUCCEEDED(pin->ConnectedTo(&peer)) && peer) {
      PIN_INFO info = {};
      if (SUCCEEDED(peer->QueryPinInfo(&info))) {
        if (info.dir == PINDIR_INPUT) {
          TearDownDownstream(info.pFilter);
          S.graph->Disconnect(peer);
          S.graph->Disconnect(pin);
          S.graph->RemoveFilter(info.pFilter);
        }
        if (info.pFilter) info.pFilter->Release();
      }
      peer->Release();
    }
    pin->Release();
  }
  pins->Release();
}

// The recording's end of the graph: the AVI multiplexer, fully interleaved,
// writing through our stream sink into the file.
HRESULT OpenRecordingFile(const wchar_t* file) {
  IBaseFilter* sink = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_AviDest, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(&S.mux));
  if (SUCCEEDED(hr)) {
    IConfigInterleaving* interleaving = nullptr;
    if (SUCCEEDED(S.mux->QueryInterface(IID_IConfigInterleaving, reinterpret_cast<void**>(&interleaving)))) {
      interleaving->put_Mode(INTERLEAVE_FULL);
      interleaving->Release();
    }
    hr = S.graph->AddFilter(S.mux, L"AVI Mux");
  }
  if (SUCCEEDED(hr)) hr = CreateStreamSink(&sink);
  if (SUCCEEDED(hr)) hr = sink->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&S.fileSink));
  if (SUCCEEDED(hr)) hr = S.fileSink->SetFileName(file, nullptr);
  if (SUCCEEDED(hr)) hr = S.graph->AddFilter(sink, L"File Writer");
  if (SUCCEEDED(hr)) hr = ConnectFilters(S.graph, S.mux, sink);
  if (FAILED(hr)) {
    // Nothing of a file that cannot be had stays in the graph.
    if (sink) S.graph->RemoveFilter(sink);
    if (S.mux) S.graph->RemoveFilter(S.mux);
    SafeRelease(S.fileSink);
    SafeRelease(S.mux);
  }
  SafeRelease(sink);
  return hr;
}

// The multiplexer and the file sink on their own, in the running graph:
// stopped, the multiplexer completes its file; run, a new one starts.
HRESULT SetFileEndRunning(bool run) {
  IBaseFilter* sink = nullptr;
  HRESULT hr = S.mux && S.fileSink ? S.fileSink->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&sink))
                                   : VFW_E_NOT_CONNECTED;
  // Upstream first when stopping, the file's end first when starting.
  if (SUCCEEDED(hr)) hr = run ? sink->Run(0) : S.mux->Stop();
  if (SUCCEEDED(hr)) hr = run ? S.mux->Run(0) : sink->Stop();
  SafeRelease(sink);
  return hr;
}

// The format reaching the multiplexer, for the file writer's own header.
void TellSinkTheFormat() {
  IPin* in = nullptr;
  if (!S.mux || !S.fileSink ||
      FAILED(S.builder->FindPin(S.mux, PINDIR_INPUT, nullptr, nullptr, FALSE, 0, &in)))
    return;
  AM_MEDIA_TYPE mt = {};
  if (SUCCEEDED(in->ConnectionMediaType(&mt))) {
    size_t bytes = 0;
    REFERENCE_TIME duration = 0;
    // No bitmap header: no header of ours, and the file says it is not safe from a crash.
    const auto* format = reinterpret_cast<const uint8_t*>(BitmapHeaderOf(mt, &bytes, &duration));
    SetStreamSinkFormat(S.fileSink, format, format ? bytes : 0, duration);
    if (mt.cbFormat) CoTaskMemFree(mt.pbFormat);
    if (mt.pUnk) mt.pUnk->Release();
  }
  in->Release();
}

// The capture pin to the grabber, before the relay and the multiplexer
// join the graph: the platform's builder, looking for a way to RGB24, would
// try them as converters, and leave the multiplexer with new inputs at
// every try. Where nothing converts the camera's frames to RGB24, they go
// into the file as the camera delivers them, without stamps or frames for
// the getters.
HRESULT ConnectCaptureToGrabber() {
  IPin* capture = nullptr;
  HRESULT hr = S.builder->FindPin(S.captureFilter, PINDIR_OUTPUT, &PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, TRUE, 0,
                                  &capture);
  if (FAILED(hr)) return hr;
  hr = ConnectPinToFilter(S.graph, capture, S.grabberFilter);
  if (FAILED(hr)) {
    ConfigureGrabber(true);
    hr = ConnectPinToFilter(S.graph, capture, S.grabberFilter);
  }
  capture->Release();
  return hr;
}

// Every filter stopped, also those a failed start left paused, so the graph
// can let go of them.
void StopEveryFilter() {
  IEnumFilters* filters = nullptr;
  if (!S.graph || FAILED(S.graph->EnumFilters(&filters))) return;
  IBaseFilter* filter = nullptr;
  while (filters->Next(1, &filter, nullptr) == S_OK) {
    filter->Stop();
    filter->Release();
  }
  filters->Release();
}

// Whether every filter of the graph says it stopped.
bool EveryFilterStopped() {
  IEnumFilters* filters = nullptr;
  if (!S.graph || FAILED(S.graph->EnumFilters(&filters))) return true;
  bool stopped = true;
  IBaseFilter* filter = nullptr;
  while (filters->Next(1, &filter, nullptr) == S_OK) {
    FILTER_STATE state = State_Stopped;
    if (FAILED(filter->GetState(0, &state)) || state != State_Stopped) stopped = false;
    filter->Release();
  }
  filters->Release();
  return stopped;
}

}  // namespace

HRESULT FitVideoWindow() {
  if (!S.videoWindow || !g_displayWnd) return S_OK;
  RECT rc;
  GetClientRect(g_displayWnd, &rc);
  return S.videoWindow->SetWindowPosition(0, 0, rc.right, rc.bottom);
}

// The graph stops its filters from the file end upstream, and Wine's
// multiplexer neither locks nor refuses a sample that arrives
// after it completed its file: a frame the camera's thread was already
// handing over would reach a released stream. A stopped capture filter has
// no thread left, so it goes first while a recording runs.
static HRESULT StopGraph() {
  if (!S.control) return S_OK;
  // A decoding graph's streaming thread may wait for its frame to be taken.
  ReleaseDecodeStream();
  if (S.recording && S.captureFilter) S.captureFilter->Stop();
  return S.control->Stop();
}

HRESULT SetPreviewRunning(int run) {
  if (!S.control) return S_OK;
  if (!run) {
    StopGraph();
    S.graphState = 0;
    return S_OK;
  }
  if (S.graphState == 2) return S_OK;
  HRESULT hr = S.control->Run();
  S.graphState = 2;
  return hr;
}

void TearDownCaptureGraph() {
  if (S.captureFilter && S.graph) TearDownDownstream(S.captureFilter);
}

HRESULT EndRecording() {
  SetPreviewRunning(0);   // the multiplexer completes the file here
  StopEveryFilter();
  CloseStreamSinkFile(S.fileSink);
  S.recording = false;
  SafeRelease(S.relay);
  SafeRelease(S.mux);
  SafeRelease(S.fileSink);
  TearDownCaptureGraph();
  HRESULT hr = BuildPreviewGraph();
  if (FAILED(hr)) return Fail("Preview nicht möglich !  hr=0x%x", hr);
  SetPreviewRunning(1);
  // A recording that ended early says why.
  return g_files.earlyEnd;
}

HRESULT BuildPreviewGraph() {
  if (!S.captureFilter) return kNoCaptureFilter;
  HRESULT hr = FindStreamConfig();
  if (FAILED(hr)) return Fail("Couldn't get stream config.  hr=0x%x", hr);
  ResetFrameHandoff(false);
  hr = TakeDeviceFormat();
  SafeRelease(S.streamConfig);
  if (FAILED(hr)) return Fail("Couldn't get video format informations!  hr=0x%x", hr);
  hr = AddCaptureAndGrabber();
  if (FAILED(hr)) return hr;

  hr = S.builder->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video, S.captureFilter, S.grabberFilter, nullptr);
  if (FAILED(hr)) {
    // The camera's own frames through the grabber: RGB24 in another
    // format block (a VIDEOINFOHEADER2) still gives the getters pictures.
    ConfigureGrabber(true);
    hr = S.builder->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video, S.captureFilter, S.grabberFilter, nullptr);
  }
  S.grabberInGraph = SUCCEEDED(hr);
  bool shown = true;
  if (FAILED(hr)) {
    // A live picture without frames for the getters is still worth having.
    HRESULT removed = S.graph->RemoveFilter(S.grabberFilter);
    if (FAILED(removed)) ReportError("Couldn't remove filter. hr=0x%x", removed);
    hr = RenderPreviewPin(&PIN_CATEGORY_PREVIEW, &shown);
    if (FAILED(hr))
      return Fail("Couldn't render preview stream.  The device may already be in use.\r\n\r\nhr=0x%x", hr);
  } else {
    TakeGrabberGeometry(S.grabber);
  }
  if (shown) hr = SetupVideoWindow();
  if (FAILED(hr)) {
    ReportError("Couldn't initialize video window!  hr=0x%x", hr);
    return hr;
  }
  hr = S.control->Run();
  if (FAILED(hr)) return Fail("Couldn't run the graph!  hr=0x%x", hr);
  S.graphState = 2;
  return S_OK;
}

}  // namespace tyvcap

using namespace tyvcap;

extern "C" {

int TYVCAP_CALL TYVCAP_EnumCaptureDevices(wchar_t** names) {
  EnsureCom();
  int rows = 0, length = 0;
  WideTableShape(names, &rows, &length);
  const int limit = rows > 0 && rows < 20 ? rows : 20;
  IEnumMoniker* monikers = VideoInputDevices();
  if (!monikers) return 0;
  int count = 0;
  IMoniker* moniker = nullptr;
  while (count < limit && monikers->Next(1, &moniker, nullptr) == S_OK) {
    VARIANT v;
    if (ReadFriendlyName(moniker, &v) && TestCaptureDevice(v.bstrVal) == S_OK && names) {
      wchar_t* row = names[count];
      if (length > 0) {
        wcsncpy(row, v.bstrVal, static_cast<size_t>(length) - 1);
        row[length - 1] = 0;
      } else {
        wcscpy(row, v.bstrVal);
      }
      ++count;
    }
    VariantClear(&v);
    moniker->Release();
  }
  monikers->Release();
  return count;
}

HRESULT TYVCAP_CALL TYVCAP_InitCapture(const wchar_t* deviceFriendlyName, const char* iniDirectory) {
  EnsureCom();
  GlyphStrip();
  if (S.seeking) TYVCAP_CloseCapture();   // a decoding session gives way
  HRESULT hr = OpenSessionGraph();
  if (FAILED(hr)) return hr;
  if (!S.captureFilter) {
    hr = FindCaptureDevice(&S.captureFilter, deviceFriendlyName ? deviceFriendlyName : L"");
    if (FAILED(hr)) return Fail("Cant't find valid source!  hr=0x%x", hr);
  }
  ResetFrameHandoff(true);
  snprintf(S.iniPath, sizeof S.iniPath, "%s\\tyvcap.ini", iniDirectory ? iniDirectory : ".");
  S.iniSection[0] = 0;
  if (deviceFriendlyName)
    WideCharToMultiByte(CP_ACP, 0, deviceFriendlyName, -1, S.iniSection, sizeof S.iniSection - 1, nullptr, nullptr);
  S.iniSection[sizeof S.iniSection - 1] = 0;
  return BuildPreviewGraph();
}

void TYVCAP_CALL TYVCAP_GetVideoInfo(int* width, int* height, int* bitCount) {
  if (width) *width = S.format.width;
  if (height) *height = S.format.height;
  if (bitCount) *bitCount = S.format.bitCount;
}

int TYVCAP_CALL TYVCAP_IsCrossbar(void) {
  if (!S.captureFilter || !S.builder) return 0;
  IAMCrossbar* crossbar = nullptr;
  if (FAILED(S.builder->FindInterface(&LOOK_UPSTREAM_ONLY, nullptr, S.captureFilter, IID_IAMCrossbar,
                                      reinterpret_cast<void**>(&crossbar))) ||
      !crossbar)
    return 0;
  crossbar->Release();
  return 1;
}

HRESULT TYVCAP_CALL TYVCAP_SetupVideoformat(HWND owner, const wchar_t* caption) {
  if (!S.captureFilter || !S.builder) return kNoCaptureFilter;
  if (ShowVfwFormatDialog()) return S_OK;
  const bool wasRecording = S.recording;
  if (wasRecording) return VFW_E_WRONG_STATE;   // the format of a running file stays
  SetPreviewRunning(0);
  TearDownCaptureGraph();
  HRESULT hr = FindStreamConfig();
  if (FAILED(hr)) return Fail("Capturefilter ist weg !  hr=0x%x", hr);
  ShowPropertyFrame(S.streamConfig, owner, caption);
  AM_MEDIA_TYPE* mt = nullptr;
  hr = S.streamConfig->GetFormat(&mt);
  if (FAILED(hr) || !mt) {
    ReportError("Eigenschaften nicht zu ermitteln !  hr=0x%x", hr);
  } else {
    if (const BITMAPINFOHEADER* header = mt->majortype == MEDIATYPE_Video ? BitmapHeaderOf(*mt) : nullptr) {
      const BITMAPINFOHEADER& bih = *header;
      S.format.width = bih.biWidth;
      S.format.height = bih.biHeight;
      WriteIniInt(S.iniPath, S.iniSection, "XSize", bih.biWidth);
      WriteIniInt(S.iniPath, S.iniSection, "YSize", bih.biHeight);
    }
    FreeMediaType(mt);
  }
  SafeRelease(S.streamConfig);
  hr = BuildPreviewGraph();
  if (FAILED(hr)) return Fail("Preview nicht möglich !  hr=0x%x", hr);
  SetPreviewRunning(1);
  return S_OK;
}

HRESULT TYVCAP_CALL TYVCAP_SetupVideoquali(HWND owner, const wchar_t* caption) {
  if (!S.captureFilter || !S.builder) return kNoCaptureFilter;
  if (ShowVfwFormatDialog()) return S_OK;
  return ShowPropertyFrame(S.captureFilter, owner, caption);
}

HRESULT TYVCAP_CALL TYVCAP_SetupCrossbar(HWND owner, const wchar_t* caption) {
  if (!S.captureFilter || !S.builder) return kNoCaptureFilter;
  IAMCrossbar* crossbar = nullptr;
  HRESULT hr = S.builder->FindInterface(&LOOK_UPSTREAM_ONLY, nullptr, S.captureFilter, IID_IAMCrossbar,
                                        reinterpret_cast<void**>(&crossbar));
  if (FAILED(hr) || !crossbar) {
    ReportError("Es gibt nur einen Videoeingang !", hr);
    return FAILED(hr) ? hr : E_NOINTERFACE;
  }
  hr = ShowPropertyFrame(crossbar, owner, caption);
  crossbar->Release();
  return hr;
}

HRESULT TYVCAP_CALL TYVCAP_CaptureVideo(int, const wchar_t* aviFileName) {
  if (!S.captureFilter || !S.graph) return kNoCaptureFilter;
  if (!aviFileName) return E_POINTER;
  SetPreviewRunning(0);
  SafeRelease(S.relay);
  SafeRelease(S.mux);
  SafeRelease(S.fileSink);
  TearDownCaptureGraph();

  g_files.earlyEnd = 0;
  g_files.callbacksAtEarlyEnd = 0;
  g_files.framesInClosedFiles = 0;
  g_files.bytesWritten = 0;
  g_files.bytesHanded = g_files.largestHanded = g_files.framesHanded = 0;
  g_files.handing = 0;
  g_files.notCrashSafe = 0;
  if (!S.droppedFrames)
    S.builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, S.captureFilter, IID_IAMDroppedFrames,
                             reinterpret_cast<void**>(&S.droppedFrames));
  HRESULT hr = AddCaptureAndGrabber();
  if (FAILED(hr)) return hr;
  // The live picture and the grabber's connection before the multiplexer
  // joins: a camera whose frames no renderer shows would have its preview
  // pin rendered into the multiplexer, which takes any video.
  bool shown = true;
  RenderPreviewPin(&PIN_CATEGORY_PREVIEW, &shown);
  hr = shown ? SetupVideoWindow() : S_OK;
  if (FAILED(hr)) ReportError("Couldn't initialize video window!  hr=0x%x", hr);
  const HRESULT grabbed = ConnectCaptureToGrabber();
  hr = OpenRecordingFile(aviFileName);
  if (FAILED(hr)) return Fail("Couldn't open capture file. hr=0x%x", hr);
  hr = grabbed;
  if (SUCCEEDED(hr)) hr = CreateFrameRelay(&S.relay);
  if (SUCCEEDED(hr)) hr = S.graph->AddFilter(S.relay, L"Frame Relay");
  if (SUCCEEDED(hr)) hr = ConnectFilters(S.graph, S.grabberFilter, S.relay);
  if (SUCCEEDED(hr)) hr = ConnectFilters(S.graph, S.relay, S.mux);
  if (FAILED(hr))
    return Fail("Couldn't render capture stream.  The device may already be in use.\r\n\r\nhr=0x%x", hr);
  S.grabberInGraph = true;
  TellSinkTheFormat();
  TakeGrabberGeometry(S.grabber);
  EnterCriticalSection(&g_frames.lock);
  g_frames.counter.callbacks = 0;
  LeaveCriticalSection(&g_frames.lock);
  S.recording = true;
  S.startTime = timeGetTime();
  g_files.watch.Start(S.startTime, g_files.patienceMs);
  hr = S.control->Run();
  S.graphState = 2;
  if (FAILED(hr)) {
    // Nothing is recorded: say so, and give the live picture back.
    ReportError("Couldn't run the graph!  hr=0x%x", hr);
    TYVCAP_StopCapture();
    return hr;
  }
  return S_OK;
}

void TYVCAP_CALL TYVCAP_GetCaptureState(int* framesCaptured, int* framesDropped, DWORD* elapsedMs,
                                        int* callbackFrames, int* newFrame) {
  const DWORD elapsed = timeGetTime() - S.startTime;
  long dropped = 0, captured = 0;
  if (S.droppedFrames) {
    S.droppedFrames->GetNumDropped(&dropped);
    S.droppedFrames->GetNumNotDropped(&captured);
  } else {
    captured = static_cast<long>(elapsed * S.frameRate / 1000.0 + 0.5);
  }
  // Frames the camera delivered that no longer reach the file: the
  // recording says so rather than run on empty.
  if (S.recording && !g_files.earlyEnd) {
    auto read = [](volatile LONG64& v) { return static_cast<uint64_t>(InterlockedCompareExchange64(&v, 0, 0)); };
    RecordingProgress progress;
    progress.written = read(g_files.bytesWritten);
    progress.handed = read(g_files.bytesHanded);
    progress.largest = read(g_files.largestHanded);
    progress.framesHanded = read(g_files.framesHanded);
    progress.cameraFrames = S.droppedFrames ? static_cast<uint64_t>(dropped) + static_cast<uint64_t>(captured) : 0;
    progress.handing = InterlockedCompareExchange(&g_files.handing, 0, 0) != 0;
    progress.handingSinceMs = static_cast<uint32_t>(InterlockedCompareExchange(&g_files.handingSince, 0, 0));
    if (g_files.watch.Stalled(timeGetTime(), progress)) ReportRecordingEnd(TYVCAP_E_WRITE_STALLED);
  }
  EnterCriticalSection(&g_frames.lock);
  int callbacks = g_frames.counter.callbacks;
  const bool fresh = g_frames.counter.TakeNew();
  LeaveCriticalSection(&g_frames.lock);
  if (g_files.earlyEnd) {
    // The count stops where the files stopped: exact once they are closed.
    dropped = TYVCAP_RECORDING_ENDED_EARLY;
    callbacks = S.recording ? g_files.callbacksAtEarlyEnd : g_files.framesInClosedFiles;
  }
  if (framesCaptured) *framesCaptured = captured;
  if (framesDropped) *framesDropped = dropped;
  if (elapsedMs) *elapsedMs = elapsed;
  if (callbackFrames) *callbackFrames = callbacks;
  if (newFrame) *newFrame = fresh;
}

int TYVCAP_CALL TYVCAP_IsRecordingCrashSafe(void) {
  return InterlockedCompareExchange(&g_files.notCrashSafe, 0, 0) ? 0 : 1;
}

void TYVCAP_CALL TYVCAP_SetStallPatience(DWORD ms) { g_files.patienceMs = ms ? ms : RecordingWatch::kPatienceMs; }

HRESULT TYVCAP_CALL TYVCAP_RenameCapVideo(const wchar_t* newFileName) {
  if (!S.recording || !S.mux || !S.control) return VFW_E_WRONG_STATE;
  if (!newFileName) return E_POINTER;
  // Whatever fails, the old file is complete and the recording is over: the
  // live picture comes back, so the getters answer at once.
  auto endRecording = [](const char* text, HRESULT hr) {
    ReportError(text, hr);
    EndRecording();
    return hr;
  };
  // A file that is full for the multiplexer is what a change is for; any
  // other end of the writing ends the recording.
  auto over = [] { return g_files.earlyEnd != 0 && g_files.earlyEnd != TYVCAP_E_FILE_LIMIT; };
  if (over()) return endRecording("Recording ended early !  hr=0x%x", g_files.earlyEnd);
  // The camera runs on: stopped, it would miss the frames of the change.
  // Its frames wait in the relay while the multiplexer is swapped.
  HoldFrameRelay(S.relay);
  HRESULT hr = SetFileEndRunning(false);   // the multiplexer completes the old file
  if (FAILED(hr)) return endRecording("Stop failed !  hr=0x%x", hr);
  CloseStreamSinkFile(S.fileSink);
  // Completing the old file failed: the recording ends with it.
  if (over()) return endRecording("Recording ended early !  hr=0x%x", g_files.earlyEnd);
  EnterCriticalSection(&g_frames.lock);
  g_files.earlyEnd = 0;
  LeaveCriticalSection(&g_frames.lock);
  // A fresh multiplexer for the new file: the platform's keeps its index
  // across runs, which would spoil every part after the first.
  TearDownDownstream(S.relay);
  SafeRelease(S.mux);
  SafeRelease(S.fileSink);
  hr = OpenRecordingFile(newFileName);
  if (SUCCEEDED(hr)) hr = ConnectFilters(S.graph, S.relay, S.mux);
  if (FAILED(hr)) return endRecording("SetOutputFileName failed !  hr=0x%x", hr);
  TellSinkTheFormat();
  hr = SetFileEndRunning(true);
  if (SUCCEEDED(hr)) hr = ResumeFrameRelay(S.relay);
  if (FAILED(hr)) return endRecording("Run failed !  hr=0x%x", hr);
  return S_OK;
}

HRESULT TYVCAP_CALL TYVCAP_StopCapture(void) {
  if (!S.captureFilter) return kNoCaptureFilter;
  return EndRecording();
}

int TYVCAP_CALL TYVCAP_CloseCapture(void) {
  StopGraph();
  StopEveryFilter();
  CloseStreamSinkFile(S.fileSink);
  S.graphState = 0;
  S.recording = false;
  S.grabberInGraph = false;
  if (S.events) S.events->SetNotifyWindow(0, kGraphNotify, 0);
  TearDownCaptureGraph();
  if (S.videoWindow) {
    S.videoWindow->put_Visible(OAFALSE);
    S.videoWindow->put_Owner(0);
  }
  // The multiplexer and the file writer go too, so an interrupted recording
  // still leaves a complete file behind.
  SafeRelease(S.relay);
  SafeRelease(S.mux);
  SafeRelease(S.fileSink);
  SafeRelease(S.vfwDialogs);
  // The graph's last release removes its filters until none is left, and a
  // filter that cannot be disconnected because it would not stop (a
  // multiplexer whose write failed) keeps it looping for good. Such a graph
  // is let go unreleased: a leak instead of a hung program.
  if (S.graph && !EveryFilterStopped()) {
    ReportError("A filter would not stop; the graph stays unreleased.");
    S.graph = nullptr;
  }
  int count = 0;
  auto release = [&count](auto*& p) {
    if (p) {
      count = static_cast<int>(p->Release());
      p = nullptr;
    }
  };
  release(S.grabberFilter);
  release(S.nullRenderer);
  release(S.graph);
  release(S.captureFilter);
  release(S.builder);
  release(S.droppedFrames);
  release(S.grabber);
  release(S.streamConfig);
  release(S.control);
  release(S.events);
  release(S.seeking);
  release(S.videoWindow);
  release(S.sourceFilter);
  ResetDecoding();
  return count;
}

}  // extern "C"
