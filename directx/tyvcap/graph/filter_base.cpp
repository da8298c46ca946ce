/*
 * Implements the IBaseFilter parts that every filter of the library shares: interface lookup,
 * state query, the clock, pin lookup and enumeration, and the graph and name the filter joined.
 * Pins come from the subclass through PinCount and PinAt, and both PinEnum and FindPin walk them
 * by index. The clock is read and swapped under clockLock_. Further interfaces are answered by the
 * subclass through OtherInterface.
 */
#include "directx/tyvcap/graph/filter_base.h"

#include <cwchar>

namespace tyvcap {
namespace {

// The pins of a filter, from `position` on; holds the filter while it lives.
class PinEnum : public ComObject<PinEnum, IEnumPins> {
 public:
  // The enumerator counts a reference on the filter so that its pins outlive it; the destructor
  // gives it back.
  PinEnum(FilterBase* filter, ULONG position) : filter_(filter), position_(position) { filter_->AddRef(); }
  virtual ~PinEnum() { filter_->Release(); }
  void* Interface(REFIID riid) {
    return riid == IID_IUnknown || riid == IID_IEnumPins ? static_cast<IEnumPins*>(this) : nullptr;
  }
  STDMETHODIMP Next(ULONG count, IPin** pins, ULONG* fetched) override {
    if (!pins) return E_POINTER;
    ULONG n = 0;
    // For example, with 2 pins, position 1 and count 3, one pin is returned, fetched is 1 and the
    // result is S_FALSE.
    while (n < count && position_ < filter_->PinCount()) {
      pins[n] = filter_->PinAt(position_++);
      pins[n++]->AddRef();
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) override {
    // Skip may move past the end; Next then fetches nothing until Reset.
    position_ += count;
    return position_ <= filter_->PinCount() ? S_OK : S_FALSE;
  }
  STDMETHODIMP Reset() override {
    position_ = 0;
    return S_OK;
  }
  // The clone starts at the same position and moves on independently.
  STDMETHODIMP Clone(IEnumPins** out) override {
    if (!out) return E_POINTER;
    *out = new PinEnum(filter_, position_);
    return S_OK;
  }

 private:
  FilterBase* filter_;
  ULONG position_;
};

}  // namespace

FilterBase::FilterBase() { InitializeCriticalSection(&clockLock_); }

FilterBase::~FilterBase() {
  SafeRelease(clock_);
  DeleteCriticalSection(&clockLock_);
}

void* FilterBase::Interface(REFIID riid) {
  if (riid == IID_IUnknown || riid == IID_IPersist || riid == IID_IMediaFilter || riid == IID_IBaseFilter)
    return static_cast<IBaseFilter*>(this);
  return OtherInterface(riid);
}

STDMETHODIMP FilterBase::GetState(DWORD, FILTER_STATE* state) {
  if (!state) return E_POINTER;
  *state = state_;
  return S_OK;
}

STDMETHODIMP FilterBase::SetSyncSource(IReferenceClock* clock) {
  EnterCriticalSection(&clockLock_);
  // The new clock is counted before the old one is released, so setting the current clock again
  // never frees it.
  if (clock) clock->AddRef();
  SafeRelease(clock_);
  clock_ = clock;
  LeaveCriticalSection(&clockLock_);
  return S_OK;
}

STDMETHODIMP FilterBase::GetSyncSource(IReferenceClock** clock) {
  if (!clock) return E_POINTER;
  EnterCriticalSection(&clockLock_);
  *clock = clock_;
  if (clock_) clock_->AddRef();
  LeaveCriticalSection(&clockLock_);
  return S_OK;
}

STDMETHODIMP FilterBase::EnumPins(IEnumPins** pins) {
  if (!pins) return E_POINTER;
  *pins = new PinEnum(this, 0);
  return S_OK;
}

STDMETHODIMP FilterBase::FindPin(LPCWSTR id, IPin** pin) {
  if (!id || !pin) return E_POINTER;
  *pin = nullptr;
  for (ULONG i = 0; i < PinCount() && !*pin; ++i) {
    LPWSTR name = nullptr;
    if (SUCCEEDED(PinAt(i)->QueryId(&name)) && wcscmp(name, id) == 0) *pin = PinAt(i);
    // This runs on every pass, including when QueryId failed and name stayed null.
    CoTaskMemFree(name);
  }
  if (!*pin) return VFW_E_NOT_FOUND;
  (*pin)->AddRef();
  return S_OK;
}

STDMETHODIMP FilterBase::QueryFilterInfo(FILTER_INFO* info) {
  if (!info) return E_POINTER;
  // Longer names are cut to MAX_FILTER_NAME - 1 characters and always terminated.
  wcsncpy(info->achName, name_.c_str(), MAX_FILTER_NAME - 1);
  info->achName[MAX_FILTER_NAME - 1] = 0;
  info->pGraph = graph_;
  // The caller owns this reference, though graph_ itself holds none.
  if (graph_) graph_->AddRef();
  return S_OK;
}

STDMETHODIMP FilterBase::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
  graph_ = graph;
  name_ = name ? name : L"";
  return S_OK;
}

}  // namespace tyvcap
