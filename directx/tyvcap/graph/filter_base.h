// What the filters of the library share (the stream sink behind the
// multiplexer and the frame relay before it): the reference count, the
// interfaces of a filter, its state, its clock, the graph and name it
// joined, and finding and enumerating its pins; and what their pins share.
// A filter adds its class, its state changes, its pins and further
// interfaces.
#pragma once

#include <cwchar>
#include <string>

#include "directx/tyvcap/graph/com_object.h"
#include "directx/tyvcap/graph/session.h"

namespace tyvcap {

class FilterBase : public ComObject<FilterBase, IBaseFilter> {
 public:
  FilterBase();
  virtual ~FilterBase();
  FilterBase(const FilterBase&) = delete;
  FilterBase& operator=(const FilterBase&) = delete;

  void* Interface(REFIID riid);
  STDMETHODIMP GetState(DWORD, FILTER_STATE* state) override;
  STDMETHODIMP SetSyncSource(IReferenceClock* clock) override;
  STDMETHODIMP GetSyncSource(IReferenceClock** clock) override;
  STDMETHODIMP EnumPins(IEnumPins** pins) override;
  STDMETHODIMP FindPin(LPCWSTR id, IPin** pin) override;
  STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override;
  STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
  STDMETHODIMP QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

  // The filter's pins in their order.
  virtual ULONG PinCount() const = 0;
  virtual IPin* PinAt(ULONG index) = 0;

 protected:
  // A further interface of the filter, or null.
  virtual void* OtherInterface(REFIID) { return nullptr; }

  FILTER_STATE state_ = State_Stopped;   // changed under the filter's own lock
  IFilterGraph* graph_ = nullptr;        // not counted: the graph owns the filter

 private:
  CRITICAL_SECTION clockLock_;
  IReferenceClock* clock_ = nullptr;
  std::wstring name_;
};

// A pin lives inside its filter and shares its count; it has a direction, a
// name and at most one peer. More are the further interfaces of the pin,
// which OtherInterface answers.
template <class Filter, class... More>
class PinOf : public ComPart<PinOf<Filter, More...>, IPin, More...> {
 public:
  PinOf(Filter* filter, PIN_DIRECTION dir, const wchar_t* id) : filter_(filter), dir_(dir), id_(id) {}
  virtual ~PinOf() = default;

  Filter* Owner() const { return filter_; }
  void* Interface(REFIID riid) {
    if (riid == IID_IUnknown || riid == IID_IPin) return static_cast<IPin*>(this);
    return OtherInterface(riid);
  }
  STDMETHODIMP ConnectedTo(IPin** pin) override {
    if (!pin) return E_POINTER;
    *pin = peer_;
    if (!peer_) return VFW_E_NOT_CONNECTED;
    peer_->AddRef();
    return S_OK;
  }
  STDMETHODIMP QueryPinInfo(PIN_INFO* info) override {
    if (!info) return E_POINTER;
    info->pFilter = static_cast<IBaseFilter*>(filter_);
    info->pFilter->AddRef();
    info->dir = dir_;
    wcsncpy(info->achName, id_, MAX_PIN_NAME - 1);
    info->achName[MAX_PIN_NAME - 1] = 0;
    return S_OK;
  }
  STDMETHODIMP QueryDirection(PIN_DIRECTION* dir) override {
    if (!dir) return E_POINTER;
    *dir = dir_;
    return S_OK;
  }
  STDMETHODIMP QueryId(LPWSTR* id) override {
    if (!id) return E_POINTER;
    *id = static_cast<LPWSTR>(CoTaskMemAlloc((wcslen(id_) + 1) * sizeof(wchar_t)));
    if (!*id) return E_OUTOFMEMORY;
    wcscpy(*id, id_);
    return S_OK;
  }
  STDMETHODIMP EnumMediaTypes(IEnumMediaTypes**) override { return E_NOTIMPL; }
  STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }

 protected:
  virtual void* OtherInterface(REFIID) { return nullptr; }
  PIN_DIRECTION direction() const { return dir_; }

  Filter* filter_;
  IPin* peer_ = nullptr;

 private:
  PIN_DIRECTION dir_;
  const wchar_t* id_;
};

// Hands the samples to receive() one after the other until one is refused.
template <class Receive>
HRESULT ReceiveEach(IMediaSample** samples, long count, long* done, Receive receive) {
  long n = 0;
  HRESULT hr = S_OK;
  while (n < count && (hr = receive(samples[n])) == S_OK) ++n;
  if (done) *done = n;
  return hr;
}

}  // namespace tyvcap
