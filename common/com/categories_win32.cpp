/*
 * Registers a component category, and records or removes a class's implemented category, through
 * the standard category manager (ICatRegister). Each public function creates a fresh in-process
 * manager, returns a creation failure unchanged and otherwise returns the manager's own result.
 * Before removing, it checks HKEY_CLASSES_ROOT for the class's Implemented Categories key and
 * returns S_OK when it cannot open it. COM must be initialized on the calling thread, as
 * CoCreateInstance requires.
 */
#include "common/com/categories.h"

#include <comcat.h>

#include <cwchar>
#include <string>

#include "common/com/com_ptr.h"

namespace zel::com {
namespace {

HRESULT CategoryManager(ComPtr<ICatRegister>& manager) {
  return CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                          ReceiveAs(manager));
}

bool HasCategoryRecords(const CLSID& clsid) {
  // A braced GUID string is 38 characters; 40 leaves room for the terminator.
  wchar_t clsidText[40] = {};
  StringFromGUID2(clsid, clsidText, 40);
  const std::wstring path = std::wstring(L"CLSID\\") + clsidText + L"\\Implemented Categories";
  UniqueRegKey key;
  // Only whether the key opens is tested; any failure to open, access denied included, counts as
  // no records.
  return RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.Receive()) == ERROR_SUCCESS;
}

}  // namespace

HRESULT RegisterCategory(const GUID& category, LCID locale, const wchar_t* description) {
  ComPtr<ICatRegister> manager;
  HRESULT hr = CategoryManager(manager);
  if (FAILED(hr)) return hr;
  CATEGORYINFO info = {};
  info.catid = category;
  info.lcid = locale;
  // szDescription holds 128 characters; at most 127 are copied, and the zeroed info keeps the last
  // one null, so longer descriptions are cut off.
  wcsncpy(info.szDescription, description, 127);
  return manager->RegisterCategories(1, &info);
}

HRESULT RecordClassImplementsCategory(const CLSID& clsid, const GUID& category) {
  ComPtr<ICatRegister> manager;
  HRESULT hr = CategoryManager(manager);
  if (FAILED(hr)) return hr;
  CATID categories[] = {category};
  return manager->RegisterClassImplCategories(clsid, 1, categories);
}

HRESULT RemoveClassImplementsCategory(const CLSID& clsid, const GUID& category) {
  // Removing the class key took its records with it; the category manager
  // would report the missing key as a failure.
  if (!HasCategoryRecords(clsid)) return S_OK;
  ComPtr<ICatRegister> manager;
  HRESULT hr = CategoryManager(manager);
  if (FAILED(hr)) return hr;
  CATID categories[] = {category};
  return manager->UnRegisterClassImplCategories(clsid, 1, categories);
}

}  // namespace zel::com
