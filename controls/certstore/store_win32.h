// Store: the scriptable certificate object (dual IStore, aggregatable,
// apartment-threaded). Each Store also watches the personal certificate
// folder and raises the page callbacks.
#pragma once

#include <windows.h>
#include <objsafe.h>
#include <ocidl.h>
#include <wincrypt.h>

#include <string>
#include <vector>

#include "common/com/site_lock.h"
#include "common/com/type_library.h"
#include "controls/certstore/pellum.h"

namespace zel::certstore {

class CDirectoryChangeWatcher;
class CDirectoryChangeHandler_MapCerts;

struct StoreCertTraits : zel::NullIsInvalid<HCERTSTORE, nullptr> {
  static void Close(Type store) { CertCloseStore(store, CERT_CLOSE_STORE_FORCE_FLAG); }
};

// Besides IStore the object takes its page from IObjectWithSite and answers
// IObjectSafety for that page: it serves only the pages the build allows.
class CStore : public IStore, public IObjectWithSite, public IObjectSafety {
 public:
  // The class table's creation function.
  static HRESULT Create(IUnknown* outer, REFIID iid, void** object);

  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* argumentError) override;

  STDMETHODIMP put_WhenRegCert(BSTR name) override;
  STDMETHODIMP put_WhenUnRegCert(BSTR name) override;
  STDMETHODIMP Open(VARIANT storeName) override;
  STDMETHODIMP FindCertificateInStore(LONG findType, VARIANT findParameter, VARIANT* contextArray) override;
  STDMETHODIMP GetCertificate(VARIANT index, VARIANT* certificate) override;

  STDMETHODIMP SetSite(IUnknown* site) override;
  STDMETHODIMP GetSite(REFIID iid, void** site) override;

  STDMETHODIMP GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) override;
  STDMETHODIMP SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled) override;

 private:
  // The object's own unknown; the outer object's when aggregated.
  class InnerUnknown : public IUnknown {
   public:
    explicit InnerUnknown(CStore* store) : store_(store) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

   private:
    CStore* store_;
  };

  struct FoundCertificate {
    std::string text;
    std::vector<BYTE> encoded;
  };

  explicit CStore(IUnknown* outer);
  virtual ~CStore();

  void StartFolderWatch();
  void StopFolderWatch();
  void Search(LONG findType, const wchar_t* parameter);

  InnerUnknown inner_;
  IUnknown* controlling_;
  ULONG refs_ = 0;
  com::InterfaceTypeInfo typeInfo_;
  com::SiteLock siteLock_;
  zel::UniqueResource<StoreCertTraits> store_;
  std::vector<FoundCertificate> results_;
  CDirectoryChangeWatcher* watcher_ = nullptr;
  CDirectoryChangeHandler_MapCerts* folderHandler_ = nullptr;
};

}  // namespace zel::certstore
