/*
 * Backs DllGetClassObject: a lookup scans the table in order for the CLSID, wraps that entry's
 * creation function in a new ClassFactory and returns the requested interface. A factory starts
 * with one reference, which the lookup drops after QueryInterface, so the caller ends up holding
 * the only one. Each factory holds a module lock from construction until deletion, and LockServer
 * adds or removes further locks, so CanUnloadModule answers S_FALSE while any factory or server
 * lock is alive.
 */
#include "common/com/class_factory.h"

#include <new>

#include "common/com/module.h"

namespace zel::com {
namespace {

class ClassFactory : public IClassFactory {
 public:
  explicit ClassFactory(CreateInstanceFn create) : create_(create) { LockModule(); }
  virtual ~ClassFactory() { UnlockModule(); }

  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Interlocked so that references taken on several threads are counted atomically.
  STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&refs_); }
  STDMETHODIMP_(ULONG) Release() override {
    const LONG refs = InterlockedDecrement(&refs_);
    // Returns the decremented count, not refs_, which no longer exists once the factory is
    // deleted.
    if (refs == 0) delete this;
    return refs;
  }

  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // An aggregated object can only hand its inner unknown to the outer one.
    if (outer && iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    // Any exception from the creation function, bad_alloc among them, becomes E_OUTOFMEMORY
    // instead of crossing the COM boundary.
    try {
      return create_(outer, iid, object);
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }
  STDMETHODIMP LockServer(BOOL lock) override {
    if (lock) {
      LockModule();
    } else {
      UnlockModule();
    }
    return S_OK;
  }

 private:
  // Starts at one: the creator owns that reference and must Release it.
  LONG refs_ = 1;
  CreateInstanceFn create_;
};

}  // namespace

HRESULT GetClassObjectFromTable(const ClassEntry* table, size_t count, REFCLSID clsid, REFIID iid,
                                void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  for (size_t i = 0; i < count; ++i) {
    // The first matching entry wins; a later duplicate of the same CLSID is never reached.
    if (*table[i].clsid != clsid) continue;
    ClassFactory* factory = new (std::nothrow) ClassFactory(table[i].create);
    if (!factory) return E_OUTOFMEMORY;
    // If the factory lacks the interface, QueryInterface leaves *object null and the Release below
    // deletes the factory.
    const HRESULT hr = factory->QueryInterface(iid, object);
    factory->Release();
    return hr;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace zel::com
