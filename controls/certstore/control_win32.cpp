#include "controls/certstore/control_win32.h"

#include <ocidl.h>
#include <objsafe.h>
#include <olectl.h>

#include <new>

#include "common/com/com_ptr.h"
#include "common/com/module.h"
#include "common/com/type_library.h"
#include "controls/certstore/pellum.h"
#include "controls/certstore/resource_ids.h"
#include "controls/certstore/safety_options.h"

namespace zel::certstore {
namespace {

const com::TypeLibraryId kTypeLibrary = {LIBID_zelQWCOM11Lib, 1, 0};
constexpr DWORD kMiscStatus = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_INSIDEOUT | OLEMISC_CANTLINKINSIDE |
                              OLEMISC_RECOMPOSEONRESIZE;
constexpr char kControlWindowClass[] = "zelQWCOM11Ctrl";
constexpr LONG kDefaultExtentHimetric = 2540;

HRESULT WrapResult(SafetyAnswer answer) {
  switch (answer) {
    case SafetyAnswer::kOk: return S_OK;
    case SafetyAnswer::kNoInterface: return E_NOINTERFACE;
    case SafetyAnswer::kFail: break;
  }
  return E_FAIL;
}

class CzelQWCOM11Ctrl : public IDispatch,
                        public IOleObject,
                        public IOleInPlaceObject,
                        public IOleControl,
                        public IViewObject2,
                        public IPersistStreamInit,
                        public IPersistPropertyBag,
                        public ISpecifyPropertyPages,
                        public IProvideClassInfo2 {
 public:
  CzelQWCOM11Ctrl() : dispatchInfo_(kTypeLibrary, DIID__DzelQWCOM11), objSafe_(this) { com::LockModule(); }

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
    return dispatchInfo_.GetIDsOfNames(names, count, ids);
  }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

  // IOleObject
  STDMETHODIMP SetClientSite(IOleClientSite* site) override {
    if (site) site->AddRef();
    clientSite_.Reset(site);
    return S_OK;
  }
  STDMETHODIMP GetClientSite(IOleClientSite** site) override {
    if (!site) return E_POINTER;
    *site = clientSite_.Get();
    if (*site) (*site)->AddRef();
    return S_OK;
  }
  STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP Close(DWORD) override {
    InPlaceDeactivate();
    return S_OK;
  }
  STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** moniker) override {
    if (moniker) *moniker = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetClipboardData(DWORD, IDataObject** data) override {
    if (data) *data = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT position) override {
    switch (verb) {
      case OLEIVERB_PRIMARY:
      case OLEIVERB_SHOW:
      case OLEIVERB_INPLACEACTIVATE:
      case OLEIVERB_UIACTIVATE: return ActivateInPlace(position);
      case OLEIVERB_HIDE:
        if (window_) ShowWindow(window_, SW_HIDE);
        return S_OK;
      default: return verb < 0 ? E_NOTIMPL : OLEOBJ_S_INVALIDVERB;
    }
  }
  STDMETHODIMP EnumVerbs(IEnumOLEVERB** verbs) override { return OleRegEnumVerbs(CLSID_zelQWCOM11, verbs); }
  STDMETHODIMP Update() override { return S_OK; }
  STDMETHODIMP IsUpToDate() override { return S_OK; }
  STDMETHODIMP GetUserClassID(CLSID* clsid) override { return GetClassID(clsid); }
  STDMETHODIMP GetUserType(DWORD form, LPOLESTR* name) override {
    return OleRegGetUserType(CLSID_zelQWCOM11, form, name);
  }
  STDMETHODIMP SetExtent(DWORD aspect, SIZEL* size) override {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!size) return E_POINTER;
    extent_ = *size;
    return S_OK;
  }
  STDMETHODIMP GetExtent(DWORD aspect, SIZEL* size) override {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!size) return E_POINTER;
    *size = extent_;
    return S_OK;
  }
  STDMETHODIMP Advise(IAdviseSink* sink, DWORD* cookie) override {
    if (!adviseHolder_ && FAILED(CreateOleAdviseHolder(adviseHolder_.Receive()))) return E_OUTOFMEMORY;
    return adviseHolder_->Advise(sink, cookie);
  }
  STDMETHODIMP Unadvise(DWORD cookie) override {
    return adviseHolder_ ? adviseHolder_->Unadvise(cookie) : OLE_E_NOCONNECTION;
  }
  STDMETHODIMP EnumAdvise(IEnumSTATDATA** advises) override {
    if (advises) *advises = nullptr;
    return adviseHolder_ ? adviseHolder_->EnumAdvise(advises) : E_FAIL;
  }
  STDMETHODIMP GetMiscStatus(DWORD, DWORD* status) override {
    if (!status) return E_POINTER;
    *status = kMiscStatus;
    return S_OK;
  }
  STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  // IOleWindow / IOleInPlaceObject
  STDMETHODIMP GetWindow(HWND* window) override {
    if (!window) return E_POINTER;
    *window = window_;
    return window_ ? S_OK : E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP InPlaceDeactivate() override {
    if (!inPlaceSite_) return S_OK;
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
    inPlaceSite_->OnInPlaceDeactivate();
    inPlaceSite_.Reset();
    return S_OK;
  }
  STDMETHODIMP UIDeactivate() override { return S_OK; }
  STDMETHODIMP SetObjectRects(LPCRECT position, LPCRECT) override {
    if (!position) return E_POINTER;
    if (window_) {
      MoveWindow(window_, position->left, position->top, position->right - position->left,
                 position->bottom - position->top, TRUE);
    }
    return S_OK;
  }
  STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }

  // IOleControl
  STDMETHODIMP GetControlInfo(CONTROLINFO* info) override {
    if (!info) return E_POINTER;
    info->hAccel = nullptr;
    info->cAccel = 0;
    info->dwFlags = 0;
    return S_OK;
  }
  STDMETHODIMP OnMnemonic(MSG*) override { return E_NOTIMPL; }
  STDMETHODIMP OnAmbientPropertyChange(DISPID) override { return S_OK; }
  STDMETHODIMP FreezeEvents(BOOL) override { return S_OK; }

  // IViewObject2
  STDMETHODIMP Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, LPCRECTL bounds, LPCRECTL,
                    BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) override {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!dc || !bounds) return E_INVALIDARG;
    const RECT rect = {bounds->left, bounds->top, bounds->right, bounds->bottom};
    DrawControl(dc, rect);
    return S_OK;
  }
  STDMETHODIMP GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** colors) override {
    if (colors) *colors = nullptr;
    return S_FALSE;
  }
  STDMETHODIMP Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP Unfreeze(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override {
    if (sink) sink->AddRef();
    viewSink_.Reset(sink);
    viewAspects_ = aspects;
    viewFlags_ = flags;
    return S_OK;
  }
  STDMETHODIMP GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override {
    if (aspects) *aspects = viewAspects_;
    if (flags) *flags = viewFlags_;
    if (sink) {
      *sink = viewSink_.Get();
      if (*sink) (*sink)->AddRef();
    }
    return S_OK;
  }
  STDMETHODIMP GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) override {
    return GetExtent(aspect, size);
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
    if (!info) return E_POINTER;
    *info = nullptr;
    ComPtr<ITypeLib> library;
    HRESULT hr = LoadRegTypeLib(LIBID_zelQWCOM11Lib, 1, 0, LOCALE_USER_DEFAULT, library.Receive());
    if (FAILED(hr)) return hr;
    return library->GetTypeInfoOfGuid(CLSID_zelQWCOM11, info);
  }
  STDMETHODIMP GetGUID(DWORD kind, GUID* guid) override {
    if (!guid) return E_POINTER;
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
    *guid = DIID__DzelQWCOM11Events;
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

    STDMETHODIMP GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) override {
      if (!supported || !enabled) return E_POINTER;
      ComPtr<IUnknown> probe;
      const HRESULT hr = control_->QueryInterface(iid, ReceiveAs(probe));
      *supported = kSupportedSafety;
      *enabled = kSupportedSafety;
      return hr;
    }
    STDMETHODIMP SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled) override {
      ComPtr<IUnknown> probe;
      const bool hasInterface = SUCCEEDED(control_->QueryInterface(iid, ReceiveAs(probe)));
      return WrapResult(SetSafetyOptions(hasInterface, mask, enabled));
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
    return nullptr;
  }

  HRESULT ActivateInPlace(LPCRECT position) {
    if (window_) {
      ShowWindow(window_, SW_SHOW);
      return S_OK;
    }
    if (!clientSite_) return E_UNEXPECTED;
    ComPtr<IOleInPlaceSite> site;
    if (FAILED(clientSite_->QueryInterface(IID_IOleInPlaceSite, ReceiveAs(site)))) return E_NOINTERFACE;
    if (site->CanInPlaceActivate() != S_OK) return E_FAIL;
    site->OnInPlaceActivate();
    HWND parent = nullptr;
    site->GetWindow(&parent);
    RECT bounds = position ? *position : RECT{0, 0, 100, 50};
    window_ = CreateWindowExA(0, RegisterWindowClass(), "", WS_CHILD | WS_VISIBLE, bounds.left, bounds.top,
                              bounds.right - bounds.left, bounds.bottom - bounds.top, parent, nullptr,
                              com::ModuleInstance(), nullptr);
    inPlaceSite_ = std::move(site);
    return window_ ? S_OK : E_FAIL;
  }

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return DefWindowProcA(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    DrawControl(dc, client);
    EndPaint(window, &paint);
    return 0;
  }

  static const char* RegisterWindowClass() {
    WNDCLASSA windowClass = {};
    if (!::GetClassInfoA(com::ModuleInstance(), kControlWindowClass, &windowClass)) {
      windowClass.lpfnWndProc = WindowProc;
      windowClass.hInstance = com::ModuleInstance();
      windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
      windowClass.lpszClassName = kControlWindowClass;
      RegisterClassA(&windowClass);
    }
    return kControlWindowClass;
  }

  ULONG refs_ = 0;
  com::InterfaceTypeInfo dispatchInfo_;
  XObjSafe objSafe_;
  ComPtr<IOleClientSite> clientSite_;
  ComPtr<IOleInPlaceSite> inPlaceSite_;
  ComPtr<IOleAdviseHolder> adviseHolder_;
  ComPtr<IAdviseSink> viewSink_;
  DWORD viewAspects_ = 0;
  DWORD viewFlags_ = 0;
  SIZEL extent_ = {kDefaultExtentHimetric, kDefaultExtentHimetric};
  HWND window_ = nullptr;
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

}  // namespace

HRESULT CreateControl(IUnknown* outer, REFIID iid, void** object) {
  return CreateUnaggregated<CzelQWCOM11Ctrl>(outer, iid, object);
}

HRESULT CreatePropertyPage(IUnknown* outer, REFIID iid, void** object) {
  return CreateUnaggregated<CzelQWCOM11PropPage>(outer, iid, object);
}

void DrawControl(HDC dc, const RECT& bounds) {
  FillRect(dc, &bounds, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  Ellipse(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
}

}  // namespace zel::certstore
