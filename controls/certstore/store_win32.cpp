#include "controls/certstore/store_win32.h"

#include <new>

#include "common/com/module.h"
#include "common/win/text.h"
#include "controls/certstore/cert_event_settings.h"
#include "controls/certstore/cert_folder_win32.h"
#include "controls/certstore/store_rules.h"

namespace zel::certstore {
namespace {

const com::TypeLibraryId kTypeLibrary = {LIBID_zelQWCOM11Lib, 1, 0};

// The find types a page can use safely: no parameter, or a wide string.
// Any other type would have the platform read the page's string as a
// structure of its own.
bool FindTypeTakesString(LONG findType) {
  return findType == CERT_FIND_SUBJECT_STR_W || findType == CERT_FIND_ISSUER_STR_W;
}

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
  if (!CertGetCertificateContextProperty(certificate, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size) || size == 0) {
    return '0';
  }
  std::vector<BYTE> buffer(size);
  if (!CertGetCertificateContextProperty(certificate, CERT_KEY_PROV_INFO_PROP_ID, buffer.data(), &size)) return '0';
  const auto* info = reinterpret_cast<const CRYPT_KEY_PROV_INFO*>(buffer.data());
  return info->pwszProvName ? ProviderFlag(ProviderNameAnsi(info->pwszProvName)) : '0';
}

HRESULT PutText(const std::string& text, VARIANT* out) {
  out->bstrVal = SysAllocString(ToWide(text).c_str());
  if (!out->bstrVal) return E_OUTOFMEMORY;
  out->vt = VT_BSTR;
  return S_OK;
}

}  // namespace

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
  if (iid == IID_IUnknown) {
    *object = static_cast<IUnknown*>(this);
  } else if (iid == IID_IDispatch || iid == IID_IStore) {
    *object = static_cast<IStore*>(store_);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  static_cast<IUnknown*>(*object)->AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CStore::InnerUnknown::AddRef() { return ++store_->refs_; }

STDMETHODIMP_(ULONG) CStore::InnerUnknown::Release() {
  const ULONG refs = --store_->refs_;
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
  if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  return typeInfo_.GetIDsOfNames(names, count, ids);
}

STDMETHODIMP CStore::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                            EXCEPINFO* exception, UINT* argumentError) {
  if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  return typeInfo_.Invoke(static_cast<IStore*>(this), id, flags, params, result, exception, argumentError);
}

STDMETHODIMP CStore::put_WhenRegCert(BSTR name) {
  try {
    ProcessCertEventSettings().registrationCallback = name ? name : L"";
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

STDMETHODIMP CStore::put_WhenUnRegCert(BSTR name) {
  try {
    ProcessCertEventSettings().unregistrationCallback = name ? name : L"";
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

STDMETHODIMP CStore::Open(VARIANT storeName) {
  if (storeName.vt != VT_BSTR || !storeName.bstrVal) return S_FALSE;
  store_.Reset();
  // With these flags the platform creates a user store of an unknown name.
  store_.Reset(CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, storeName.bstrVal));
  return store_ ? S_OK : S_FALSE;
}

void CStore::Search(LONG findType, const wchar_t* parameter) {
  results_.clear();
  if (!store_) return;
  if (findType != 0 && !FindTypeTakesString(findType)) return;
  if (FindTypeTakesString(findType) && !parameter) return;
  CertEventSettings& settings = ProcessCertEventSettings();
  const std::string issuer = parameter ? FromWide(parameter, CP_ACP) : std::string();
  PCCERT_CONTEXT certificate = nullptr;
  while ((certificate = CertFindCertificateInStore(store_.Get(), kCertEncoding, 0, static_cast<DWORD>(findType),
                                                   parameter, certificate)) != nullptr) {
    const std::string text = EntryText(KeyProviderFlag(certificate), RenderName(certificate->pCertInfo->Subject));
    if (findType == kFindIssuerString) {
      settings.issuerCommonName = LimitIssuerName(issuer);
      if (!CertificateIssuerMatches(certificate, issuer)) continue;
    }
    results_.push_back({text, std::vector<BYTE>(certificate->pbCertEncoded,
                                                certificate->pbCertEncoded + certificate->cbCertEncoded)});
  }
}

STDMETHODIMP CStore::FindCertificateInStore(LONG findType, VARIANT findParameter, VARIANT* contextArray) {
  if (!contextArray) return E_POINTER;
  VariantInit(contextArray);
  try {
    ProcessCertEventSettings().lastFindType = findType;
    const bool hasString = findType != 0 && findParameter.vt == VT_BSTR && findParameter.bstrVal;
    Search(findType, hasString ? findParameter.bstrVal : nullptr);
    if (results_.empty()) return S_OK;

    SAFEARRAYBOUND bound = {static_cast<ULONG>(results_.size()), 0};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 1, &bound);
    if (!array) return E_OUTOFMEMORY;
    for (LONG i = 0; i < static_cast<LONG>(results_.size()); ++i) {
      VARIANT element;
      VariantInit(&element);
      HRESULT hr = PutText(results_[i].text, &element);
      if (SUCCEEDED(hr)) hr = SafeArrayPutElement(array, &i, &element);
      VariantClear(&element);
      if (FAILED(hr)) {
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
  long position = 0;
  if (index.vt == VT_I4) {
    position = index.lVal;
  } else if (index.vt == VT_BSTR && index.bstrVal) {
    position = IndexFromFirstCharacter(index.bstrVal[0]);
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

void CStore::StartFolderWatch() {
  watcher_ = new (std::nothrow) CDirectoryChangeWatcher();
  folderHandler_ = new (std::nothrow) CDirectoryChangeHandler_MapCerts();
  if (!watcher_ || !folderHandler_) return;
  const std::string folder = CertificateFolderPath();
  if (watcher_->IsWatched(folder)) watcher_->EndWatch(folder);
  folderHandler_->SetDirectory(folder);
  try {
    folderHandler_->ScanCertificateFolder();
  } catch (...) {
    // A folder that cannot be read raises no calls.
  }
  watcher_->BeginWatch(folder, folderHandler_);
}

void CStore::StopFolderWatch() {
  if (folderHandler_) {
    folderHandler_->Retire();
    if (watcher_) watcher_->EndWatchesOf(folderHandler_);
    folderHandler_->Release();
  }
  delete watcher_;
}

}  // namespace zel::certstore
