// The IUnknown of the capture library's COM objects and of the test camera,
// written once. A class derives from one of these with itself and the
// interfaces it implements, and says by
//   void* Interface(REFIID riid)
// which of them answers an id (the object cast to it), or null; the
// QueryInterface here checks the pointer, counts the answer and says
// E_NOINTERFACE for the rest. The three differ in how the object lives:
//   ComObject<T, I...>  on the heap with its own count, 1 for its creator;
//                       the last Release deletes it (as T).
//   ComPart<T, I...>    inside an owner that counts for it, as a pin in its
//                       filter: T::Owner() is counted.
//   ComStatic<T, I...>  a static object that outlives its users: nothing is
//                       counted and nothing deleted.
#pragma once

#include <windows.h>
#include <unknwn.h>

namespace tyvcap {

template <class T, class... Interfaces>
class ComInterfaces : public Interfaces... {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    T* self = static_cast<T*>(this);
    *object = self->Interface(riid);
    if (!*object) return E_NOINTERFACE;
    self->AddRef();
    return S_OK;
  }
};

template <class T, class... Interfaces>
class ComObject : public ComInterfaces<T, Interfaces...> {
 public:
  STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&refs_); }
  STDMETHODIMP_(ULONG) Release() override {
    const LONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete static_cast<T*>(this);
    return n;
  }

 private:
  LONG refs_ = 1;
};

template <class T, class... Interfaces>
class ComPart : public ComInterfaces<T, Interfaces...> {
 public:
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<T*>(this)->Owner()->AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return static_cast<T*>(this)->Owner()->Release(); }
};

template <class T, class... Interfaces>
class ComStatic : public ComInterfaces<T, Interfaces...> {
 public:
  // A count that never falls to 0.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
};

}  // namespace tyvcap
