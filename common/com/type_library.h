// The module's embedded type library: registration, and IDispatch served
// from the type information of one dual or dispatch interface.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "common/com/com_ptr.h"

namespace zel::com {

struct TypeLibraryId {
  GUID libid;
  WORD major;
  WORD minor;
};

// Registers the type library resource of the module file, help folder =
// the module's folder, under its own locale and the neutral one.
HRESULT RegisterModuleTypeLibrary();
HRESULT UnregisterModuleTypeLibrary();

// IProvideClassInfo::GetClassInfo: the class's type information from the
// registered library, or from the module file when it is not registered
// for the user's locale.
HRESULT GetRegisteredClassInfo(const TypeLibraryId& library, const CLSID& clsid, ITypeInfo** info);

// Type information of one interface, loaded on first use from the
// registered library, or from the module file when it is not registered.
class InterfaceTypeInfo {
 public:
  InterfaceTypeInfo(const TypeLibraryId& library, const IID& iid) : library_(library), iid_(iid) {}

  HRESULT Get(LCID locale, ITypeInfo** info);

  // The IDispatch methods for an object whose vtable is this interface.
  HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info);
  HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids);
  HRESULT Invoke(void* object, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                 UINT* argumentError);

 private:
  HRESULT Load(LCID locale);

  TypeLibraryId library_;
  IID iid_;
  ComPtr<ITypeInfo> info_;
};

}  // namespace zel::com
