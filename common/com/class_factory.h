// A class table behind DllGetClassObject: one generic class factory per
// entry, creating objects through the entry's function.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <cstddef>
#include <new>

namespace zel::com {

// Creates one object; `outer` is the controlling unknown when aggregated
// (the function itself refuses aggregation if its class does not support it).
using CreateInstanceFn = HRESULT (*)(IUnknown* outer, REFIID iid, void** object);

// A CreateInstanceFn for a class that refuses aggregation and is built by
// its default constructor with a reference count of 0.
template <typename T>
HRESULT CreateUnaggregated(IUnknown* outer, REFIID iid, void** object) {
  if (outer) return CLASS_E_NOAGGREGATION;
  T* instance = new (std::nothrow) T();
  if (!instance) return E_OUTOFMEMORY;
  instance->AddRef();
  const HRESULT hr = instance->QueryInterface(iid, object);
  instance->Release();
  return hr;
}

struct ClassEntry {
  const CLSID* clsid;
  CreateInstanceFn create;
};

// A class factory for the entry of `clsid`, or CLASS_E_CLASSNOTAVAILABLE.
HRESULT GetClassObjectFromTable(const ClassEntry* table, size_t count, REFCLSID clsid, REFIID iid,
                                void** object);

}  // namespace zel::com
