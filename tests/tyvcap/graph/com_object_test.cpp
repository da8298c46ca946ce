// The COM reference counting of the capture library's objects, by the rules
// of IUnknown: every interface handed out is counted, asking through any of
// the object's interfaces gives the same IUnknown, an interface it lacks
// gives E_NOINTERFACE and a null pointer, and the last Release ends it.
#include <windows.h>

#include <gtest/gtest.h>

#include "directx/tyvcap/graph/com_object.h"

namespace {

using tyvcap::ComObject;
using tyvcap::ComPart;

int gEnded = 0;

// Two interfaces, so that the second base's IUnknown is counted too.
class Probe : public ComObject<Probe, IClassFactory, IPersist> {
 public:
  virtual ~Probe() { ++gEnded; }
  void* Interface(REFIID riid) {
    if (riid == IID_IUnknown || riid == IID_IClassFactory) return static_cast<IClassFactory*>(this);
    return riid == IID_IPersist ? static_cast<IPersist*>(this) : nullptr;
  }
  STDMETHODIMP CreateInstance(IUnknown*, REFIID, void**) override { return E_NOTIMPL; }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
  STDMETHODIMP GetClassID(CLSID*) override { return E_NOTIMPL; }
};

// A part of a Probe, counted by it.
class ProbePart : public ComPart<ProbePart, IPersist> {
 public:
  explicit ProbePart(Probe* owner) : owner_(owner) {}
  Probe* Owner() const { return owner_; }
  void* Interface(REFIID riid) {
    return riid == IID_IUnknown || riid == IID_IPersist ? static_cast<IPersist*>(this) : nullptr;
  }
  STDMETHODIMP GetClassID(CLSID*) override { return E_NOTIMPL; }

 private:
  Probe* owner_;
};

TEST(ComObject, CountsEveryAnswerAndEndsWithTheLastRelease) {
  gEnded = 0;
  Probe* probe = new Probe;   // the creator's count
  IPersist* persist = nullptr;
  ASSERT_EQ(S_OK, probe->QueryInterface(IID_IPersist, reinterpret_cast<void**>(&persist)));
  EXPECT_EQ(static_cast<IPersist*>(probe), persist);
  IUnknown* viaPersist = nullptr;
  IUnknown* viaFactory = nullptr;
  ASSERT_EQ(S_OK, persist->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&viaPersist)));
  ASSERT_EQ(S_OK, probe->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&viaFactory)));
  EXPECT_EQ(viaFactory, viaPersist);
  void* none = probe;
  EXPECT_EQ(E_NOINTERFACE, probe->QueryInterface(IID_IStream, &none));
  EXPECT_EQ(nullptr, none);
  EXPECT_EQ(E_POINTER, probe->QueryInterface(IID_IPersist, nullptr));
  // Four counts: the creator's and three answers; the refusals took none.
  EXPECT_EQ(3u, viaFactory->Release());
  EXPECT_EQ(2u, viaPersist->Release());
  EXPECT_EQ(1u, persist->Release());
  EXPECT_EQ(0, gEnded);
  EXPECT_EQ(0u, probe->Release());
  EXPECT_EQ(1, gEnded);
}

TEST(ComPart, ItsCountIsItsOwners) {
  gEnded = 0;
  Probe* probe = new Probe;
  ProbePart part(probe);
  IPersist* persist = nullptr;
  ASSERT_EQ(S_OK, part.QueryInterface(IID_IPersist, reinterpret_cast<void**>(&persist)));
  EXPECT_EQ(static_cast<IPersist*>(&part), persist);
  EXPECT_EQ(3u, part.AddRef());
  EXPECT_EQ(2u, persist->Release());
  EXPECT_EQ(1u, part.Release());
  EXPECT_EQ(0, gEnded);
  EXPECT_EQ(0u, probe->Release());
  EXPECT_EQ(1, gEnded);
}

}  // namespace
