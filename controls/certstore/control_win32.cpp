#include "controls/certstore/control_win32.h"

#include <ocidl.h>
#include <objsafe.h>
#include <olectl.h>

#include "common/com/class_factory.h"
#include "common/com/com_ptr.h"
#include "common/com/module.h"
#include "common/com/ole_control.h"
#include "common/com/type_library.h"
#include "controls/certstore/event_source_win32.h"
#include "controls/certstore/pellum.h"
#include "controls/certstore/resource_ids.h"
#include "controls/certstore/safety_options.h"

namespace zel::certstore {
namespace {

const com::TypeLibraryId kTypeLibrary = {LIBID_zelQWCOM11Lib, 1, 0};
constexpr DWORD kMiscStatus = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_INSIDEOUT | OLEMISC_CANTLINKINSIDE |
                              OLEMISC_RECOMPOSEONRESIZE;
constexpr char kControlWindowClass[] = "zelQWCOM11Ctrl";

HRESULT WrapResult(SafetyAnswer answer) {
  switch (answer) {
    case SafetyAnswer::kOk: return S_OK;
    case SafetyAnswer::kNoInterface: return E_NOINTERFACE;
    case SafetyAnswer::kFail: break;
  }
  return E_FAIL;
}

class CzelQWCOM11Ctrl : public IDispatch,
                        public com::OleControl<IOleInPlaceObject, IViewObject2, DrawControl>,
                        public IPersistStreamInit,
                        public IPersistPropertyBag,
                        public ISpecifyPropertyPages,
                        public IProvideClassInfo2,
                        public IConnectionPointContainer {
 public:
  CzelQWCOM11Ctrl()
      : OleControl(CLSID_zelQWCOM11, kMiscStatus, kControlWindowClass, nullptr),
        dispatchInfo_(kTypeLibrary, DIID__DzelQWCOM11),
        objSafe_(this),
        events_(this, DIID__DzelQWCOM11Events) {
    com::LockModule();
  }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = Find(iid);
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG refs = --refs_;
    if (refs == 0) delete this;
    return refs;
  }

  // IDispatch (_DzelQWCOM11: no members)
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
    return dispatchInfo_.GetTypeInfo(index, locale, info);
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    const HRESULT hr = CheckSite();
    if (FAILED(hr)) return hr;
    return dispatchInfo_.GetIDsOfNames(names, count, ids);
  }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    const HRESULT hr = CheckSite();
    return FAILED(hr) ? hr : DISP_E_MEMBERNOTFOUND;
  }

  // IPersist, IPersistStreamInit, IPersistPropertyBag
  STDMETHODIMP GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_zelQWCOM11;
    return S_OK;
  }
  STDMETHODIMP IsDirty() override { return S_FALSE; }
  STDMETHODIMP Load(IStream* stream) override {
    if (!stream) return E_POINTER;
    DWORD version = 0;
    ULONG read = 0;
    const HRESULT hr = stream->Read(&version, sizeof version, &read);
    if (FAILED(hr)) return hr;
    return read == sizeof version ? S_OK : E_FAIL;
  }
  STDMETHODIMP Save(IStream* stream, BOOL) override {
    if (!stream) return E_POINTER;
    const DWORD version = kControlPersistVersion;
    return stream->Write(&version, sizeof version, nullptr);
  }
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override {
    if (!size) return E_POINTER;
    size->QuadPart = sizeof(DWORD);
    return S_OK;
  }
  STDMETHODIMP InitNew() override { return S_OK; }
  STDMETHODIMP Load(IPropertyBag* bag, IErrorLog* log) override {
    if (!bag) return E_POINTER;
    UniqueVariant version;
    (*version.Get()).vt = VT_I4;
    bag->Read(L"_Version", version.Get(), log);
    return S_OK;
  }
  STDMETHODIMP Save(IPropertyBag* bag, BOOL, BOOL) override {
    if (!bag) return E_POINTER;
    VARIANT version;
    VariantInit(&version);
    version.vt = VT_I4;
    version.lVal = static_cast<LONG>(kControlPersistVersion);
    return bag->Write(L"_Version", &version);
  }

  // ISpecifyPropertyPages
  STDMETHODIMP GetPages(CAUUID* pages) override {
    if (!pages) return E_POINTER;
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (!pages->pElems) {
      pages->cElems = 0;
      return E_OUTOFMEMORY;
    }
    pages->cElems = 1;
    pages->pElems[0] = CLSID_zelQWCOM11PropPage;
    return S_OK;
  }

  // IProvideClassInfo2
  STDMETHODIMP GetClassInfo(ITypeInfo** info) override {
    return com::GetRegisteredClassInfo(kTypeLibrary, CLSID_zelQWCOM11, info);
  }
  STDMETHODIMP GetGUID(DWORD kind, GUID* guid) override {
    if (!guid) return E_POINTER;
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
    *guid = events_.Events();
    return S_OK;
  }

  // IConnectionPointContainer: the event interface GetGUID names.
  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** points) override {
    return EnumerateOne(&events_, points);
  }
  STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
    if (!point) return E_POINTER;
    *point = nullptr;
    if (iid != events_.Events()) return CONNECT_E_NOCONNECTION;
    events_.AddRef();
    *point = &events_;
    return S_OK;
  }

 private:
  // CzelQWCOM11Ctrl::XObjSafe: IObjectSafety as a nested object whose
  // IUnknown is the control's.
  class XObjSafe : public IObjectSafety {
   public:
    explicit XObjSafe(CzelQWCOM11Ctrl* control) : control_(control) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override { return control_->QueryInterface(iid, object); }
    STDMETHODIMP_(ULONG) AddRef() override { return control_->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return control_->Release(); }

    // A page the control does not serve gets no safe answer.
    STDMETHODIMP GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) override {
      if (!supported || !enabled) return E_POINTER;
      ComPtr<IUnknown> probe;
      const HRESULT hr = control_->QueryInterface(iid, ReceiveAs(probe));
      const HRESULT site = control_->CheckSite();
      *supported = kSupportedSafety;
      *enabled = SUCCEEDED(site) ? kSupportedSafety : 0;
      return FAILED(hr) ? hr : site;
    }
    STDMETHODIMP SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled) override {
      ComPtr<IUnknown> probe;
      const bool hasInterface = SUCCEEDED(control_->QueryInterface(iid, ReceiveAs(probe)));
      const HRESULT hr = WrapResult(SetSafetyOptions(hasInterface, mask, enabled));
      return SUCCEEDED(hr) && mask != 0 ? control_->CheckSite() : hr;
    }

   private:
    CzelQWCOM11Ctrl* control_;
  };

  virtual ~CzelQWCOM11Ctrl() {
    InPlaceDeactivate();
    com::UnlockModule();
  }

  void* Find(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID__DzelQWCOM11) {
      return static_cast<IDispatch*>(this);
    }
    if (iid == IID_IOleObject) return static_cast<IOleObject*>(this);
    if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject) return static_cast<IOleInPlaceObject*>(this);
    if (iid == IID_IOleControl) return static_cast<IOleControl*>(this);
    if (iid == IID_IViewObject || iid == IID_IViewObject2) return static_cast<IViewObject2*>(this);
    if (iid == IID_IPersist || iid == IID_IPersistStreamInit) return static_cast<IPersistStreamInit*>(this);
    if (iid == IID_IPersistPropertyBag) return static_cast<IPersistPropertyBag*>(this);
    if (iid == IID_ISpecifyPropertyPages) return static_cast<ISpecifyPropertyPages*>(this);
    if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2) return static_cast<IProvideClassInfo2*>(this);
    if (iid == IID_IObjectSafety) return static_cast<IObjectSafety*>(&objSafe_);
    if (iid == IID_IObjectWithSite) return static_cast<IObjectWithSite*>(this);
    if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(this);
    return nullptr;
  }

  ULONG refs_ = 0;
  com::InterfaceTypeInfo dispatchInfo_;
  XObjSafe objSafe_;
  EventConnectionPoint events_;
};

// CzelQWCOM11PropPage: dialog 200 with caption string 200; it changes
// nothing on the objects it is given.
class CzelQWCOM11PropPage : public IPropertyPage {
 public:
  CzelQWCOM11PropPage() { com::LockModule(); }

  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid != IID_IUnknown && iid != IID_IPropertyPage) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<IPropertyPage*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG refs = --refs_;
    if (refs == 0) delete this;
    return refs;
  }

  STDMETHODIMP SetPageSite(IPropertyPageSite* site) override {
    if (site) site->AddRef();
    site_.Reset(site);
    return S_OK;
  }
  STDMETHODIMP Activate(HWND parent, LPCRECT rect, BOOL) override {
    if (!rect) return E_POINTER;
    dialog_ = CreateDialogParamA(com::ModuleInstance(), MAKEINTRESOURCEA(IDD_PROPPAGE), parent, DialogProc, 0);
    if (!dialog_) return E_FAIL;
    return Move(rect);
  }
  STDMETHODIMP Deactivate() override {
    if (dialog_) DestroyWindow(dialog_);
    dialog_ = nullptr;
    return S_OK;
  }
  STDMETHODIMP GetPageInfo(PROPPAGEINFO* info) override {
    if (!info) return E_POINTER;
    char caption[64] = {};
    const int length = LoadStringA(com::ModuleInstance(), IDS_PROPPAGE_CAPTION, caption, sizeof caption);
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, caption, length + 1, nullptr, 0);
    info->pszTitle = static_cast<LPOLESTR>(CoTaskMemAlloc(sizeof(WCHAR) * wideLength));
    if (!info->pszTitle) return E_OUTOFMEMORY;
    MultiByteToWideChar(CP_ACP, 0, caption, length + 1, info->pszTitle, wideLength);
    info->size = {250, 62};
    info->pszDocString = nullptr;
    info->pszHelpFile = nullptr;
    info->dwHelpContext = 0;
    return S_OK;
  }
  STDMETHODIMP SetObjects(ULONG, IUnknown**) override { return S_OK; }
  STDMETHODIMP Show(UINT command) override {
    if (dialog_) ShowWindow(dialog_, command);
    return S_OK;
  }
  STDMETHODIMP Move(LPCRECT rect) override {
    if (!rect) return E_POINTER;
    if (dialog_) MoveWindow(dialog_, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
    return S_OK;
  }
  STDMETHODIMP IsPageDirty() override { return S_FALSE; }
  STDMETHODIMP Apply() override { return S_OK; }
  STDMETHODIMP Help(LPCOLESTR) override { return E_NOTIMPL; }
  STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }

 private:
  virtual ~CzelQWCOM11PropPage() {
    Deactivate();
    com::UnlockModule();
  }

  static INT_PTR CALLBACK DialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

  ULONG refs_ = 0;
  ComPtr<IPropertyPageSite> site_;
  HWND dialog_ = nullptr;
};

}  // namespace

HRESULT CreateControl(IUnknown* outer, REFIID iid, void** object) {
  return com::CreateUnaggregated<CzelQWCOM11Ctrl>(outer, iid, object);
}

HRESULT CreatePropertyPage(IUnknown* outer, REFIID iid, void** object) {
  return com::CreateUnaggregated<CzelQWCOM11PropPage>(outer, iid, object);
}

void DrawControl(HDC dc, const RECT& bounds) {
  FillRect(dc, &bounds, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  Ellipse(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
}

}  // namespace zel::certstore
