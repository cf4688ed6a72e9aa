// A class table behind DllGetClassObject: one generic class factory per
// entry, creating objects through the entry's function.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <cstddef>

namespace zel::com {

// Creates one object; `outer` is the controlling unknown when aggregated
// (the function itself refuses aggregation if its class does not support it).
using CreateInstanceFn = HRESULT (*)(IUnknown* outer, REFIID iid, void** object);

struct ClassEntry {
  const CLSID* clsid;
  CreateInstanceFn create;
};

// A class factory for the entry of `clsid`, or CLASS_E_CLASSNOTAVAILABLE.
HRESULT GetClassObjectFromTable(const ClassEntry* table, size_t count, REFCLSID clsid, REFIID iid,
                                void** object);

}  // namespace zel::com
