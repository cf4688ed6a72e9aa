// The OLE plumbing every drawn in-place control of ours shares: IOleObject,
// in-place activation in a child window, IOleControl and IViewObject2
// painting through the control's drawing function, and the site lock that
// both the client site and IObjectWithSite feed. The control adds its
// IUnknown, its dispatch interface and whatever else it offers, and asks
// CheckSite() before it serves a call.
#pragma once

#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <utility>

#include "common/com/com_ptr.h"
#include "common/com/module.h"
#include "common/com/site_lock.h"

namespace zel::com {

using DrawFunction = void (*)(HDC dc, const RECT& bounds);

// Registers the control window class in this module once; `background`
// may be nullptr when the drawing function paints the whole client area.
const char* RegisterControlWindowClass(const char* name, WNDPROC procedure, HBRUSH background);

// One window procedure per drawing function, made by template instantiation, so the in-place child
// window and IViewObject::Draw share the same Paint. Only WM_PAINT is handled; it paints the whole
// client rectangle, not just the invalid region.
template <DrawFunction Paint>
LRESULT CALLBACK PaintingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcA(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  Paint(dc, client);
  EndPaint(window, &paint);
  return 0;
}

// InPlaceObject is IOleInPlaceObject or an interface derived from it,
// ViewObject is IViewObject2 or one derived from it; the control implements
// what the derived interfaces add.
template <typename InPlaceObject, typename ViewObject, DrawFunction Paint>
class OleControl : public IOleObject,
                   public InPlaceObject,
                   public IOleControl,
                   public ViewObject,
                   public IObjectWithSite {
 public:
  // IOleObject
  STDMETHODIMP SetClientSite(IOleClientSite* site) override {
    // clientSite_ calls Release on what it holds (ComTraits::Close), so the AddRef gives it a
    // reference of its own.
    if (site) site->AddRef();
    clientSite_.Reset(site);
    // The site lock receives the client site too, so CheckSite judges by this site as well as by
    // IObjectWithSite.
    siteLock_.SetClientSite(site);
    return S_OK;
  }
  STDMETHODIMP GetClientSite(IOleClientSite** site) override {
    if (!site) return E_POINTER;
    *site = clientSite_.Get();
    // COM out-parameters carry their own reference, which the caller must release.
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
  // The four activation verbs create the child window or show the existing one, HIDE only hides
  // it, and unknown verbs answer E_NOTIMPL when negative and OLEOBJ_S_INVALIDVERB otherwise.
  STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite*, LONG, HWND parent, LPCRECT position) override {
    switch (verb) {
      case OLEIVERB_PRIMARY:
      case OLEIVERB_SHOW:
      case OLEIVERB_INPLACEACTIVATE:
      case OLEIVERB_UIACTIVATE: return ActivateInPlace(position);
      case OLEIVERB_HIDE:
        if (window_) ShowWindow(window_, SW_HIDE);
        return S_OK;
      case OLEIVERB_PROPERTIES: return ShowPropertyPages(parent);
      default: return verb < 0 ? E_NOTIMPL : OLEOBJ_S_INVALIDVERB;
    }
  }
  // Verbs and user type are read from the registration of clsid_.
  STDMETHODIMP EnumVerbs(IEnumOLEVERB** verbs) override { return OleRegEnumVerbs(clsid_, verbs); }
  STDMETHODIMP Update() override { return S_OK; }
  STDMETHODIMP IsUpToDate() override { return S_OK; }
  STDMETHODIMP GetUserClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = clsid_;
    return S_OK;
  }
  STDMETHODIMP GetUserType(DWORD form, LPOLESTR* name) override { return OleRegGetUserType(clsid_, form, name); }
  STDMETHODIMP SetExtent(DWORD aspect, SIZEL* size) override {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!size) return E_POINTER;
    // The extent is only stored and reported back; it does not resize the window.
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
    // The holder is created at the first Advise; if that fails, the call answers E_OUTOFMEMORY.
    if (!adviseHolder_ && FAILED(CreateOleAdviseHolder(adviseHolder_.Receive()))) return E_OUTOFMEMORY;
    return adviseHolder_->Advise(sink, cookie);
  }
  STDMETHODIMP Unadvise(DWORD cookie) override {
    // Before any Advise there is no holder, so no connection can exist.
    return adviseHolder_ ? adviseHolder_->Unadvise(cookie) : OLE_E_NOCONNECTION;
  }
  STDMETHODIMP EnumAdvise(IEnumSTATDATA** advises) override {
    if (advises) *advises = nullptr;
    return adviseHolder_ ? adviseHolder_->EnumAdvise(advises) : E_FAIL;
  }
  STDMETHODIMP GetMiscStatus(DWORD, DWORD* status) override {
    if (!status) return E_POINTER;
    *status = miscStatus_;
    return S_OK;
  }
  STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  // IOleWindow, IOleInPlaceObject
  STDMETHODIMP GetWindow(HWND* window) override {
    if (!window) return E_POINTER;
    *window = window_;
    // Before activation, or after deactivation, *window is null and the call fails.
    return window_ ? S_OK : E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP InPlaceDeactivate() override {
    // Without a stored in-place site there is nothing to deactivate, so repeated calls succeed
    // quietly.
    if (!inPlaceSite_) return S_OK;
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
    // The window is destroyed before the site is told, and the site reference is dropped last.
    inPlaceSite_->OnInPlaceDeactivate();
    inPlaceSite_.Reset();
    return S_OK;
  }
  STDMETHODIMP UIDeactivate() override { return S_OK; }
  STDMETHODIMP SetObjectRects(LPCRECT position, LPCRECT) override {
    if (!position) return E_POINTER;
    // Kept even without a window, so Bounds() reports the latest position.
    bounds_ = *position;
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

  // IViewObject, IViewObject2
  STDMETHODIMP Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, LPCRECTL bounds, LPCRECTL,
                    BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) override {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!dc || !bounds) return E_INVALIDARG;
    // The container's bounds are used here, not the window's client area, so printing and
    // snapshots draw at the size the container asks for.
    Paint(dc, RECT{bounds->left, bounds->top, bounds->right, bounds->bottom});
    return S_OK;
  }
  STDMETHODIMP GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** colors) override {
    if (colors) *colors = nullptr;
    // S_FALSE tells the caller the control offers no palette.
    return S_FALSE;
  }
  STDMETHODIMP Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP Unfreeze(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override {
    // Same reason as in SetClientSite: viewSink_ releases the pointer it holds.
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
    // IViewObject2's extent ignores the device and index and answers as IOleObject::GetExtent
    // does.
    return GetExtent(aspect, size);
  }

  // IObjectWithSite
  STDMETHODIMP SetSite(IUnknown* site) override {
    siteLock_.SetSite(site);
    return S_OK;
  }
  STDMETHODIMP GetSite(REFIID iid, void** site) override { return siteLock_.GetSite(iid, site); }

 protected:
  // `windowBackground` may be nullptr: see RegisterControlWindowClass.
  OleControl(const CLSID& clsid, DWORD miscStatus, const char* windowClass, HBRUSH windowBackground)
      : clsid_(clsid), miscStatus_(miscStatus), windowClass_(windowClass), windowBackground_(windowBackground) {}
  // Protected, so only a derived control creates and destroys one.
  ~OleControl() = default;

  // The position the container last gave: at activation or SetObjectRects.
  const RECT& Bounds() const { return bounds_; }

  // S_OK, or E_ACCESSDENIED on a page the control does not serve.
  HRESULT CheckSite() const { return siteLock_.Check(); }

 private:
  // HIMETRIC units are 0.01 mm, so 2540 is 25.4 mm, one inch on each side.
  static constexpr LONG kDefaultExtentHimetric = 2540;

  // The modal frame of the control's own property pages; a control without
  // pages does not know the verb (and its class registers none).
  HRESULT ShowPropertyPages(HWND parent) {
    // IOleObject is chosen because several base interfaces each derive from IUnknown, and a plain
    // conversion would be ambiguous.
    IUnknown* self = static_cast<IOleObject*>(this);
    ComPtr<ISpecifyPropertyPages> specify;
    if (FAILED(self->QueryInterface(IID_ISpecifyPropertyPages, ReceiveAs(specify)))) return E_NOTIMPL;
    CAUUID pages = {0, nullptr};
    HRESULT hr = specify->GetPages(&pages);
    if (FAILED(hr)) return hr;
    // Owned before the empty check, so the page array is freed on both paths.
    UniqueCoTaskMem<GUID> pageIds(pages.pElems);
    if (pages.cElems == 0) return E_NOTIMPL;
    LPOLESTR name = nullptr;
    // If the lookup fails, name stays null and the frame gets no caption.
    OleRegGetUserType(clsid_, USERCLASSTYPE_SHORT, &name);
    UniqueCoTaskMem<OLECHAR> nameOwner(name);
    return OleCreatePropertyFrame(parent, 0, 0, name, 1, &self, pages.cElems, pageIds.Get(), LOCALE_USER_DEFAULT, 0,
                                  nullptr);
  }

  HRESULT ActivateInPlace(LPCRECT position) {
    // A second activation only shows the existing window.
    if (window_) {
      ShowWindow(window_, SW_SHOW);
      return S_OK;
    }
    if (!clientSite_) return E_UNEXPECTED;
    ComPtr<IOleInPlaceSite> site;
    if (FAILED(clientSite_->QueryInterface(IID_IOleInPlaceSite, ReceiveAs(site)))) return E_NOINTERFACE;
    // Only an exact S_OK allows activation; S_FALSE refuses it.
    if (site->CanInPlaceActivate() != S_OK) return E_FAIL;
    site->OnInPlaceActivate();
    HWND parent = nullptr;
    site->GetWindow(&parent);
    // With no position given, the window starts at 100 by 50 pixels at the parent's origin.
    bounds_ = position ? *position : RECT{0, 0, 100, 50};
    const char* windowClass = RegisterControlWindowClass(windowClass_, PaintingWindowProc<Paint>, windowBackground_);
    window_ = CreateWindowExA(0, windowClass, "", WS_CHILD | WS_VISIBLE, bounds_.left, bounds_.top,
                              bounds_.right - bounds_.left, bounds_.bottom - bounds_.top, parent, nullptr,
                              ModuleInstance(), nullptr);
    inPlaceSite_ = std::move(site);
    return window_ ? S_OK : E_FAIL;
  }

  // A reference: the CLSID passed to the constructor must outlive the control.
  const CLSID& clsid_;
  const DWORD miscStatus_;
  const char* const windowClass_;
  const HBRUSH windowBackground_;
  ComPtr<IOleClientSite> clientSite_;
  SiteLock siteLock_;
  ComPtr<IOleInPlaceSite> inPlaceSite_;
  ComPtr<IOleAdviseHolder> adviseHolder_;
  ComPtr<IAdviseSink> viewSink_;
  DWORD viewAspects_ = 0;
  DWORD viewFlags_ = 0;
  // Starts at one inch square until the container calls SetExtent.
  SIZEL extent_ = {kDefaultExtentHimetric, kDefaultExtentHimetric};
  RECT bounds_ = {0, 0, 0, 0};
  HWND window_ = nullptr;
};

}  // namespace zel::com
