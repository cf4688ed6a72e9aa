/*
 * Implements the scriptable Store object. It opens a current-user system store by name, searches
 * it, and serves each found certificate's entry text and base64 encoding to a page. Each IStore
 * method, GetIDsOfNames and Invoke first asks siteLock_ whether the hosting page is accepted. The
 * results of a search stay in results_ until the next search, so GetCertificate indexes the last
 * array returned. InnerUnknown owns the reference count for aggregation, while the public IUnknown
 * methods forward to controlling_. Construction starts a watch on the certificate folder, and
 * destruction stops it.
 */
#include "controls/certstore/store_win32.h"

#include <new>

#include "common/com/module.h"
#include "common/win/text.h"
#include "controls/certstore/cert_event_settings.h"
#include "controls/certstore/cert_folder_win32.h"
#include "controls/certstore/safety_options.h"
#include "controls/certstore/store_rules.h"

namespace zel::certstore {
namespace {

// The library and version from which typeInfo_ loads the IStore description.
const com::TypeLibraryId kTypeLibrary = {LIBID_zelQWCOM11Lib, 1, 0};

// The find types a page can use safely: no parameter, or a wide string.
// Any other type would have the platform read the page's string as a
// structure of its own.
bool FindTypeTakesString(LONG findType) {
  return findType == CERT_FIND_SUBJECT_STR_W || findType == CERT_FIND_ISSUER_STR_W;
}

// The first call sizes the text including its terminator, so length 1 means an empty name. The
// terminator is cut off after the second call.
std::string ProviderNameAnsi(const wchar_t* name) {
  const int length = WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, name, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return std::string();
  std::string text(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, name, -1, &text[0], length, nullptr, nullptr);
  text.resize(static_cast<size_t>(length) - 1);
  return text;
}

char KeyProviderFlag(PCCERT_CONTEXT certificate) {
  DWORD size = 0;
  // The first call only asks for the property's size; a certificate without key provider data gets
  // '0'.
  if (!CertGetCertificateContextProperty(certificate, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size) || size == 0) {
    return '0';
  }
  std::vector<BYTE> buffer(size);
  if (!CertGetCertificateContextProperty(certificate, CERT_KEY_PROV_INFO_PROP_ID, buffer.data(), &size)) return '0';
  const auto* info = reinterpret_cast<const CRYPT_KEY_PROV_INFO*>(buffer.data());
  // The provider name points into buffer, so it is converted while buffer is still alive.
  return info->pwszProvName ? ProviderFlag(ProviderNameAnsi(info->pwszProvName)) : '0';
}

// Script hosts pass variables by reference; the rules apply to the value.
// The result borrows from the argument. Only strings and 32-bit numbers
// matter to the rules, so every other referenced type reads as empty.
VARIANT ByValue(const VARIANT& argument) {
  if (!(argument.vt & VT_BYREF)) return argument;
  VARIANT value;
  VariantInit(&value);
  switch (argument.vt & ~VT_BYREF) {
    case VT_VARIANT:
      // Only one level of reference is followed; a variant holding another reference stays
      // VT_EMPTY.
      if (argument.pvarVal && !(argument.pvarVal->vt & VT_BYREF)) value = *argument.pvarVal;
      break;
    case VT_BSTR:
      // For example, VT_BYREF|VT_BSTR yields a VT_BSTR that shares the caller's string, or a null
      // string if the pointer is null.
      value.vt = VT_BSTR;
      value.bstrVal = argument.pbstrVal ? *argument.pbstrVal : nullptr;
      break;
    case VT_I4:
      // A null pointer leaves VT_EMPTY, which the callers treat as no value.
      if (argument.plVal) {
        value.vt = VT_I4;
        value.lVal = *argument.plVal;
      }
      break;
    default: break;
  }
  return value;
}

// The interfaces a script reaches, and so the only ones that have safety options.
bool IsScriptedInterface(REFIID iid) { return iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IStore; }

HRESULT PutText(const std::string& text, VARIANT* out) {
  // vt is set only after the allocation succeeds, so on failure an initialized VARIANT stays
  // empty.
  out->bstrVal = SysAllocString(ToWide(text).c_str());
  if (!out->bstrVal) return E_OUTOFMEMORY;
  out->vt = VT_BSTR;
  return S_OK;
}

}  // namespace

// A reference is held around the query, so the object stays alive through it whatever the query
// returns.
HRESULT CStore::Create(IUnknown* outer, REFIID iid, void** object) {
  CStore* store = new (std::nothrow) CStore(outer);
  if (!store) return E_OUTOFMEMORY;
  store->inner_.AddRef();
  const HRESULT hr = store->inner_.QueryInterface(iid, object);
  store->inner_.Release();
  return hr;
}

CStore::CStore(IUnknown* outer)
    : inner_(this), controlling_(outer ? outer : &inner_), typeInfo_(kTypeLibrary, IID_IStore) {
  // Keeps the module loaded while this object exists; the destructor unlocks it last, after the
  // rest is torn down.
  com::LockModule();
  StartFolderWatch();
}

CStore::~CStore() {
  results_.clear();
  store_.Reset();
  StopFolderWatch();
  com::UnlockModule();
}

STDMETHODIMP CStore::InnerUnknown::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  // IUnknown alone returns the inner object, as aggregation requires. Every other interface is the
  // CStore itself, whose IUnknown methods go to controlling_.
  if (iid == IID_IUnknown) {
    *object = static_cast<IUnknown*>(this);
  } else if (iid == IID_IDispatch || iid == IID_IStore) {
    *object = static_cast<IStore*>(store_);
  } else if (iid == IID_IObjectWithSite) {
    *object = static_cast<IObjectWithSite*>(store_);
  } else if (iid == IID_IObjectSafety) {
    *object = static_cast<IObjectSafety*>(store_);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The AddRef goes through the returned interface, so for a non-IUnknown answer it raises the
  // controlling object's count.
  static_cast<IUnknown*>(*object)->AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CStore::InnerUnknown::AddRef() { return ++store_->refs_; }

STDMETHODIMP_(ULONG) CStore::InnerUnknown::Release() {
  const ULONG refs = --store_->refs_;
  // The count is read before the delete, so the returned value never touches freed memory.
  if (refs == 0) delete store_;
  return refs;
}

STDMETHODIMP CStore::QueryInterface(REFIID iid, void** object) { return controlling_->QueryInterface(iid, object); }
STDMETHODIMP_(ULONG) CStore::AddRef() { return controlling_->AddRef(); }
STDMETHODIMP_(ULONG) CStore::Release() { return controlling_->Release(); }

STDMETHODIMP CStore::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 1;
  return S_OK;
}

STDMETHODIMP CStore::GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) {
  return typeInfo_.GetTypeInfo(index, locale, info);
}

STDMETHODIMP CStore::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  // IDispatch reserves this argument, and only IID_NULL is accepted.
  if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  // A page the site lock rejects cannot even learn names.
  const HRESULT hr = siteLock_.Check();
  if (FAILED(hr)) return hr;
  return typeInfo_.GetIDsOfNames(names, count, ids);
}

STDMETHODIMP CStore::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                            EXCEPINFO* exception, UINT* argumentError) {
  if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  const HRESULT hr = siteLock_.Check();
  if (FAILED(hr)) return hr;
  // The call goes to this object's IStore methods, which check the site again.
  return typeInfo_.Invoke(static_cast<IStore*>(this), id, flags, params, result, exception, argumentError);
}

STDMETHODIMP CStore::put_WhenRegCert(BSTR name) {
  const HRESULT hr = siteLock_.Check();
  if (FAILED(hr)) return hr;
  // Assigning may allocate; a throw becomes E_OUTOFMEMORY instead of escaping the COM call. The
  // name is stored process-wide, so every Store shares it, and a null BSTR clears it.
  try {
    ProcessCertEventSettings().registrationCallback = name ? name : L"";
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

STDMETHODIMP CStore::put_WhenUnRegCert(BSTR name) {
  const HRESULT hr = siteLock_.Check();
  if (FAILED(hr)) return hr;
  try {
    ProcessCertEventSettings().unregistrationCallback = name ? name : L"";
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

STDMETHODIMP CStore::Open(VARIANT storeName) {
  const HRESULT hr = siteLock_.Check();
  if (FAILED(hr)) return hr;
  const VARIANT name = ByValue(storeName);
  // A non-string or null name returns S_FALSE and leaves the old store open.
  if (name.vt != VT_BSTR || !name.bstrVal) return S_FALSE;
  // The old handle is closed before the open, so a failed open leaves no store and returns
  // S_FALSE.
  store_.Reset();
  // Only a store the user already has: a page must not leave new stores
  // behind under the user's key.
  store_.Reset(CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                             CERT_SYSTEM_STORE_CURRENT_USER | CERT_STORE_OPEN_EXISTING_FLAG, name.bstrVal));
  return store_ ? S_OK : S_FALSE;
}

void CStore::Search(LONG findType, const wchar_t* parameter) {
  // Cleared first, so every early return leaves no results.
  results_.clear();
  if (!store_) return;
  // Only find type 0 or a string type reaches the platform, and a string type also needs a string.
  if (findType != 0 && !FindTypeTakesString(findType)) return;
  if (FindTypeTakesString(findType) && !parameter) return;
  CertEventSettings& settings = ProcessCertEventSettings();
  const std::string issuer = parameter ? FromWide(parameter, CP_ACP) : std::string();
  PCCERT_CONTEXT certificate = nullptr;
  // Passing the previous context back lets CertFindCertificateInStore free it and return the next
  // one. The loop ends when it returns null, which holds even after a continue.
  while ((certificate = CertFindCertificateInStore(store_.Get(), kCertEncoding, 0, static_cast<DWORD>(findType),
                                                   parameter, certificate)) != nullptr) {
    const std::string text = EntryText(KeyProviderFlag(certificate), RenderName(certificate->pCertInfo->Subject));
    if (findType == kFindIssuerString) {
      // Recorded only when the platform finds at least one certificate, and cut to the stored
      // field's limit.
      settings.issuerCommonName = LimitIssuerName(issuer);
      // Certificates from the platform's issuer search are checked again with
      // CertificateIssuerMatches, and those that fail are left out.
      if (!CertificateIssuerMatches(certificate, issuer)) continue;
    }
    // A copy of the encoded bytes is kept, because the next find call frees this context.
    results_.push_back({text, std::vector<BYTE>(certificate->pbCertEncoded,
                                                certificate->pbCertEncoded + certificate->cbCertEncoded)});
  }
}

STDMETHODIMP CStore::FindCertificateInStore(LONG findType, VARIANT findParameter, VARIANT* contextArray) {
  if (!contextArray) return E_POINTER;
  // Initialized first, so every later return, including a site check failure, leaves a valid empty
  // VARIANT.
  VariantInit(contextArray);
  const HRESULT site = siteLock_.Check();
  if (FAILED(site)) return site;
  const VARIANT parameter = ByValue(findParameter);
  try {
    // Recorded before the search, even for find types the search rejects.
    ProcessCertEventSettings().lastFindType = findType;
    // Type 0 searches without a parameter, whatever the argument holds.
    const bool hasString = findType != 0 && parameter.vt == VT_BSTR && parameter.bstrVal;
    Search(findType, hasString ? parameter.bstrVal : nullptr);
    // No results give S_OK with VT_EMPTY, not an empty array.
    if (results_.empty()) return S_OK;

    SAFEARRAYBOUND bound = {static_cast<ULONG>(results_.size()), 0};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 1, &bound);
    if (!array) return E_OUTOFMEMORY;
    for (LONG i = 0; i < static_cast<LONG>(results_.size()); ++i) {
      VARIANT element;
      VariantInit(&element);
      HRESULT hr = PutText(results_[i].text, &element);
      // SafeArrayPutElement stores a copy, so element is cleared after each put.
      if (SUCCEEDED(hr)) hr = SafeArrayPutElement(array, &i, &element);
      VariantClear(&element);
      if (FAILED(hr)) {
        // On failure the partly filled array is destroyed and contextArray stays empty.
        SafeArrayDestroy(array);
        return hr;
      }
    }
    contextArray->vt = VT_ARRAY | VT_VARIANT;
    contextArray->parray = array;
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

STDMETHODIMP CStore::GetCertificate(VARIANT index, VARIANT* certificate) {
  if (!certificate) return E_POINTER;
  VariantInit(certificate);
  const HRESULT hr = siteLock_.Check();
  if (FAILED(hr)) return hr;
  const VARIANT value = ByValue(index);
  long position = 0;
  // For example, 2 or "2nd" both pick the third result of the last search, while "x" picks the
  // first.
  if (value.vt == VT_I4) {
    position = value.lVal;
  } else if (value.vt == VT_BSTR && value.bstrVal) {
    position = IndexFromFirstCharacter(value.bstrVal[0]);
  }
  try {
    // An index outside the list gives the empty text.
    if (position < 0 || static_cast<size_t>(position) >= results_.size()) return PutText(std::string(), certificate);
    const std::vector<BYTE>& encoded = results_[static_cast<size_t>(position)].encoded;
    return PutText(Base64Encode(encoded.data(), encoded.size()), certificate);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

STDMETHODIMP CStore::SetSite(IUnknown* site) {
  // Not guarded by the site check; the site set here is the one later checks judge.
  siteLock_.SetSite(site);
  return S_OK;
}

STDMETHODIMP CStore::GetSite(REFIID iid, void** site) { return siteLock_.GetSite(iid, site); }

// As the safety categories say, unless the page is not one the object
// serves.
STDMETHODIMP CStore::GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) {
  if (!supported || !enabled) return E_POINTER;
  *supported = kSupportedSafety;
  *enabled = 0;
  // supported is filled even for an unknown interface, while enabled stays 0.
  if (!IsScriptedInterface(iid)) return E_NOINTERFACE;
  const HRESULT hr = siteLock_.Check();
  // Options are reported as enabled only for an accepted site; otherwise the check's failure is
  // returned.
  if (SUCCEEDED(hr)) *enabled = kSupportedSafety;
  return hr;
}

STDMETHODIMP CStore::SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled) {
  switch (SetSafetyOptions(IsScriptedInterface(iid), mask, enabled)) {
    // For a scripted interface, mask 0 returns S_OK without a site check. For example, mask 1 with
    // enabled 1 needs the check to pass, while mask 1 with enabled 0 is refused above.
    case SafetyAnswer::kOk: return mask == 0 ? S_OK : siteLock_.Check();
    case SafetyAnswer::kNoInterface: return E_NOINTERFACE;
    case SafetyAnswer::kFail: break;
  }
  return E_FAIL;
}

void CStore::StartFolderWatch() {
  watcher_ = new (std::nothrow) CDirectoryChangeWatcher();
  folderHandler_ = new (std::nothrow) CDirectoryChangeHandler_MapCerts();
  // If either allocation fails nothing is watched, and StopFolderWatch copes with the null
  // pointers left behind.
  if (!watcher_ || !folderHandler_) return;
  const std::string folder = CertificateFolderPath();
  if (watcher_->IsWatched(folder)) watcher_->EndWatch(folder);
  folderHandler_->SetDirectory(folder);
  try {
    // The current folder contents are scanned before the watch begins; an exception from the scan
    // is swallowed and the watch still starts.
    folderHandler_->ScanCertificateFolder();
  } catch (...) {
    // A folder that cannot be read raises no calls.
  }
  // Under the handler's reference rule, the watch record takes its own reference to the handler.
  watcher_->BeginWatch(folder, folderHandler_);
}

void CStore::StopFolderWatch() {
  // The handler is retired and its watches are ended before the owner's first reference is
  // released.
  if (folderHandler_) {
    folderHandler_->Retire();
    if (watcher_) watcher_->EndWatchesOf(folderHandler_);
    folderHandler_->Release();
  }
  // Deleting a null watcher does nothing.
  delete watcher_;
}

}  // namespace zel::certstore
