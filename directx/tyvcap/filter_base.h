// What the filters of the library share (the stream sink behind the
// multiplexer and the frame relay before it): the reference count, the
// interfaces of a filter, its clock, the graph and name it joined, and the
// enumeration of its pins. A filter adds its class, its states, its pins and
// further interfaces.
#pragma once

#include <string>

#include "session.h"

namespace tyvcap {

class FilterBase : public IBaseFilter {
 public:
  FilterBase();
  virtual ~FilterBase();
  FilterBase(const FilterBase&) = delete;
  FilterBase& operator=(const FilterBase&) = delete;

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP SetSyncSource(IReferenceClock* clock) override;
  STDMETHODIMP GetSyncSource(IReferenceClock** clock) override;
  STDMETHODIMP EnumPins(IEnumPins** pins) override;
  STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override;
  STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
  STDMETHODIMP QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

  // The filter's pins in their order.
  virtual ULONG PinCount() const = 0;
  virtual IPin* PinAt(ULONG index) = 0;

 protected:
  // A further interface of the filter (not counted), or null.
  virtual void* OtherInterface(REFIID) { return nullptr; }

  IFilterGraph* graph_ = nullptr;   // not counted: the graph owns the filter

 private:
  LONG refs_ = 1;
  CRITICAL_SECTION clockLock_;
  IReferenceClock* clock_ = nullptr;
  std::wstring name_;
};

}  // namespace tyvcap
