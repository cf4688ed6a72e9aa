/*
 * Registers and unregisters the type library embedded in the module file, and serves type
 * information from it. Registration calls RegisterTypeLib and then adds a neutral-locale entry
 * through a registration table. Unregistration removes that entry first, then the library's own
 * registration if it is still present. GetRegisteredClassInfo and InterfaceTypeInfo prefer the
 * registered library and fall back to loading the module file. InterfaceTypeInfo keeps the first
 * ITypeInfo it loads and reuses it whatever locale later calls ask for.
 */
#include "common/com/type_library.h"

#include <cstdio>

#include "common/com/module.h"
#include "common/com/registry_writer_win32.h"
#include "common/win/text.h"

namespace zel::com {
namespace {

HRESULT LoadModuleTypeLibrary(ComPtr<ITypeLib>& library) {
  const std::wstring path = ToWide(ModulePath());
  // An empty module path gives E_UNEXPECTED rather than an attempt to load nothing.
  if (path.empty()) return E_UNEXPECTED;
  // REGKIND_NONE loads the library without registering it.
  return LoadTypeLibEx(path.c_str(), REGKIND_NONE, library.Receive());
}

// The library names its own locale (0x409), and RegisterTypeLib files it
// under that locale only. The universal marshaller looks a library up
// under the neutral locale, as does LoadRegTypeLib for a user locale with
// no entry of its own, so the module file is named there too.
std::vector<RegKey> NeutralLocaleTable(const TLIBATTR& attributes) {
  wchar_t libid[40] = {};
  StringFromGUID2(attributes.guid, libid, 40);
  char version[16] = {};
  // The version is written in hex; for example, major 1 and minor 10 give "1.a".
  std::snprintf(version, sizeof version, "%x.%x", attributes.wMajorVerNum, attributes.wMinorVerNum);
  RegKey win32{"win32", KeyFlag::kNone, {{"", ModulePath()}}, {}};
  RegKey neutral{"0", KeyFlag::kNone, {}, {win32}};
  // TypeLib, the libid and the version key are NoRemove, so unregistering deletes only the "0"
  // subtree and leaves the entries RegisterTypeLib made for UnRegisterTypeLib to find.
  RegKey versionKey{version, KeyFlag::kNoRemove, {}, {neutral}};
  RegKey libraryKey{FromWide(libid), KeyFlag::kNoRemove, {}, {versionKey}};
  return {RegKey{"TypeLib", KeyFlag::kNoRemove, {}, {libraryKey}}};
}

HRESULT ApplyNeutralLocale(ITypeLib* library, bool registering) {
  TLIBATTR* attributes = nullptr;
  HRESULT hr = library->GetLibAttr(&attributes);
  if (FAILED(hr)) return hr;
  Win32RegistryWriter writer(HKEY_CLASSES_ROOT);
  const std::vector<RegKey> table = NeutralLocaleTable(*attributes);
  // The table copies the attribute values it needs, so the attributes can be released before the
  // registry is written.
  library->ReleaseTLibAttr(attributes);
  const bool applied = registering ? RegisterKeys(writer, table, {}) : UnregisterKeys(writer, table, {});
  return applied ? S_OK : E_FAIL;
}

}  // namespace

HRESULT RegisterModuleTypeLibrary() {
  ComPtr<ITypeLib> library;
  HRESULT hr = LoadModuleTypeLibrary(library);
  if (FAILED(hr)) return hr;
  std::wstring path = ToWide(ModulePath());
  std::wstring folder = ToWide(ModuleDirectory());
  // RegisterTypeLib takes non-const strings, hence &path[0]; an empty folder passes null as the
  // help directory.
  hr = RegisterTypeLib(library.Get(), &path[0], folder.empty() ? nullptr : &folder[0]);
  if (FAILED(hr)) return hr;
  return ApplyNeutralLocale(library.Get(), true);
}

// A library that is not registered (any more) counts as unregistered.
HRESULT UnregisterModuleTypeLibrary() {
  ComPtr<ITypeLib> library;
  HRESULT hr = LoadModuleTypeLibrary(library);
  if (FAILED(hr)) return hr;
  // The neutral entry is removed first, so a later failure still leaves it gone.
  hr = ApplyNeutralLocale(library.Get(), false);
  if (FAILED(hr)) return hr;
  TLIBATTR* attributes = nullptr;
  hr = library->GetLibAttr(&attributes);
  if (FAILED(hr)) return hr;
  BSTR registeredPath = nullptr;
  // Only whether the library is registered under its own locale matters, so the returned path is
  // freed at once; if it is not registered, the result is S_OK.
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
  // LOCALE_USER_DEFAULT can miss a library filed only under another locale, which is when the
  // module file is loaded instead.
  HRESULT hr = LoadRegTypeLib(library.libid, library.major, library.minor, LOCALE_USER_DEFAULT, loaded.Receive());
  if (FAILED(hr)) hr = LoadModuleTypeLibrary(loaded);
  if (FAILED(hr)) return hr;
  return loaded->GetTypeInfoOfGuid(clsid, info);
}

HRESULT InterfaceTypeInfo::Load(LCID locale) {
  // Once info_ is set, the locale argument no longer has any effect.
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
  // The AddRef gives the caller its own reference while info_ keeps the cached one.
  info_->AddRef();
  *info = info_.Get();
  return S_OK;
}

HRESULT InterfaceTypeInfo::GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) {
  // Only one type information exists, so any index other than 0 is DISP_E_BADINDEX.
  if (index != 0) {
    if (info) *info = nullptr;
    return DISP_E_BADINDEX;
  }
  return Get(locale, info);
}

HRESULT InterfaceTypeInfo::GetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids) {
  // Name lookup and Invoke load with the user's default locale when no earlier call has loaded the
  // information.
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
