#include "common/com/type_library.h"

#include "common/com/module.h"
#include "common/win/text.h"

namespace zel::com {
namespace {

HRESULT LoadModuleTypeLibrary(ComPtr<ITypeLib>& library) {
  const std::wstring path = ToWide(ModulePath());
  if (path.empty()) return E_UNEXPECTED;
  return LoadTypeLibEx(path.c_str(), REGKIND_NONE, library.Receive());
}

}  // namespace

HRESULT RegisterModuleTypeLibrary() {
  ComPtr<ITypeLib> library;
  HRESULT hr = LoadModuleTypeLibrary(library);
  if (FAILED(hr)) return hr;
  std::wstring path = ToWide(ModulePath());
  std::wstring folder = ToWide(ModuleDirectory());
  return RegisterTypeLib(library.Get(), &path[0], folder.empty() ? nullptr : &folder[0]);
}

// A library that is not registered (any more) counts as unregistered.
HRESULT UnregisterModuleTypeLibrary() {
  ComPtr<ITypeLib> library;
  HRESULT hr = LoadModuleTypeLibrary(library);
  if (FAILED(hr)) return hr;
  TLIBATTR* attributes = nullptr;
  hr = library->GetLibAttr(&attributes);
  if (FAILED(hr)) return hr;
  BSTR registeredPath = nullptr;
  hr = QueryPathOfRegTypeLib(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum, attributes->lcid,
                             &registeredPath);
  SysFreeString(registeredPath);
  if (SUCCEEDED(hr)) {
    hr = UnRegisterTypeLib(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum, attributes->lcid,
                           attributes->syskind);
  } else {
    hr = S_OK;
  }
  library->ReleaseTLibAttr(attributes);
  return hr;
}

HRESULT GetRegisteredClassInfo(const TypeLibraryId& library, const CLSID& clsid, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  ComPtr<ITypeLib> loaded;
  HRESULT hr = LoadRegTypeLib(library.libid, library.major, library.minor, LOCALE_USER_DEFAULT, loaded.Receive());
  if (FAILED(hr)) return hr;
  return loaded->GetTypeInfoOfGuid(clsid, info);
}

HRESULT InterfaceTypeInfo::Load(LCID locale) {
  if (info_) return S_OK;
  ComPtr<ITypeLib> library;
  HRESULT hr = LoadRegTypeLib(library_.libid, library_.major, library_.minor, locale, library.Receive());
  if (FAILED(hr)) hr = LoadModuleTypeLibrary(library);
  if (FAILED(hr)) return hr;
  return library->GetTypeInfoOfGuid(iid_, info_.Receive());
}

HRESULT InterfaceTypeInfo::Get(LCID locale, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  const HRESULT hr = Load(locale);
  if (FAILED(hr)) return hr;
  info_->AddRef();
  *info = info_.Get();
  return S_OK;
}

HRESULT InterfaceTypeInfo::GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) {
  if (index != 0) {
    if (info) *info = nullptr;
    return DISP_E_BADINDEX;
  }
  return Get(locale, info);
}

HRESULT InterfaceTypeInfo::GetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids) {
  const HRESULT hr = Load(LOCALE_USER_DEFAULT);
  if (FAILED(hr)) return hr;
  return DispGetIDsOfNames(info_.Get(), names, count, ids);
}

HRESULT InterfaceTypeInfo::Invoke(void* object, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                                  EXCEPINFO* exception, UINT* argumentError) {
  const HRESULT hr = Load(LOCALE_USER_DEFAULT);
  if (FAILED(hr)) return hr;
  return DispInvoke(object, info_.Get(), id, flags, params, result, exception, argumentError);
}

}  // namespace zel::com
