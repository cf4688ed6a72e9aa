/*
 * Defines an ActiveX control, Cctl4RA, that scripts reach through IDispatch built from the type
 * library. Its printing, envelope, card and PIN members hand converted arguments to a RaControl
 * backed by Win32Platform and two functions imported from CEA_Crypt.dll. Every scripted member
 * runs through Serve, which applies the site check before any work and turns exceptions into
 * E_OUTOFMEMORY. TextMember and NumberMember also fill the out parameters. The OLE embedding
 * interfaces either delegate to com::OleControl or answer that there is nothing to offer.
 * IObjectSafety combines the stored options with the same site check.
 */
#include "controls/raprint/control_win32.h"

#include <ocidl.h>
#include <objsafe.h>
#include <olectl.h>

#include "common/com/class_factory.h"
#include "common/com/com_ptr.h"
#include "common/com/module.h"
#include "common/com/ole_control.h"
#include "common/com/type_library.h"
#include "common/win/text.h"
#include "controls/raprint/cea_crypt.h"
#include "controls/raprint/object_safety.h"
#include "controls/raprint/platform_win32.h"
#include "controls/raprint/ra_control.h"
#include "controls/raprint/resource_ids.h"
#include "controls/raprint/sarvex.h"

namespace zel::raprint {
namespace {

// Version 1.0 of the library, used by both the dispatch info and GetClassInfo.
const com::TypeLibraryId kTypeLibrary = {LIBID_SARVEXLib, 1, 0};
// The text DrawControl centres in the control; sizeof minus 1 drops the terminator.
constexpr char kCaption[] = "ATL 3.0 : ctl4RA";
constexpr char kWindowClass[] = "Sarvexctl4RA";
// Given to OleControl and also returned by QuickActivate, so both routes report the same status.
constexpr DWORD kMiscStatus = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE | OLEMISC_INSIDEOUT |
                              OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST;

// Script strings: null is a missing argument.
Arg ArgIn(BSTR text, UINT codePage) {
  if (!text) return std::nullopt;
  // SysStringLen keeps embedded zero characters that a terminator scan would cut off.
  return FromWide(std::wstring(text, SysStringLen(text)), codePage);
}
// Script strings are narrowed either through the system code page or through the thread's code
// page; each member picks one.
Arg SystemArg(BSTR text) { return ArgIn(text, CP_ACP); }
Arg ThreadArg(BSTR text) { return ArgIn(text, CP_THREAD_ACP); }

// Values the control keeps as UTF-16: back through the thread's code page.
Arg KeptAsWide(BSTR text) {
  Arg ansi = SystemArg(text);
  // The system-code-page text is widened and narrowed again through the thread's code page. The
  // result is what survives that code page.
  if (ansi) ansi = FromWide(ToWide(*ansi, CP_THREAD_ACP), CP_THREAD_ACP);
  return ansi;
}

// A failed operation maps to S_FALSE, a success code, so scripts get a false result instead of an
// error.
HRESULT Answer(bool succeeded) { return succeeded ? S_OK : S_FALSE; }

// Clears *result first. With no text it succeeds with a null BSTR, and a failed allocation gives
// E_OUTOFMEMORY.
HRESULT TextResult(const std::optional<std::string>& text, BSTR* result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  if (!text) return S_OK;
  const std::wstring wide = ToWide(*text, CP_ACP);
  *result = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  return *result ? S_OK : E_OUTOFMEMORY;
}

// OleControl supplies the in-place, view and site parts and paints with DrawControl; the class
// adds dispatch, persistence stubs and safety.
class Cctl4RA : public Ictl4RA,
                public IPersistStreamInit,
                public com::OleControl<IOleInPlaceObjectWindowless, IViewObjectEx, DrawControl>,
                public IOleInPlaceActiveObject,
                public IPersistStorage,
                public ISpecifyPropertyPages,
                public IQuickActivate,
                public IDataObject,
                public IProvideClassInfo2,
                public IObjectSafety {
 public:
  // platform_ is declared before control_, so it is built before the RaControl that keeps it. The
  // module lock taken here is released in the destructor.
  Cctl4RA()
      : OleControl(CLSID_ctl4RA, kMiscStatus, kWindowClass, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))),
        dispatchInfo_(kTypeLibrary, IID_Ictl4RA),
        control_(platform_, {&base64Decode, &CEA_decrypt}) {
    com::LockModule();
  }

  // IUnknown: single-threaded reference counting, as the apartment allows.
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    // Find picks the interface pointer; the count is shared by all interfaces, so AddRef is on the
    // whole object.
    if (!object) return E_POINTER;
    *object = Find(iid);
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is copied before the delete, so nothing is read from the destroyed object.
    const ULONG refs = --refs_;
    if (refs == 0) delete this;
    return refs;
  }

  // IDispatch from the type library.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
    return dispatchInfo_.GetTypeInfo(index, locale, info);
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    // A refused page gets the site error here instead of dispatch ids.
    const HRESULT hr = CheckSite();
    if (FAILED(hr)) return hr;
    return dispatchInfo_.GetIDsOfNames(names, count, ids);
  }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* argumentError) override {
    // Invoke checks the site, then the members it reaches run Serve, which checks it again.
    const HRESULT hr = CheckSite();
    if (FAILED(hr)) return hr;
    return dispatchInfo_.Invoke(static_cast<Ictl4RA*>(this), id, flags, params, result, exception, argumentError);
  }

  // Ictl4RA: printing.
  STDMETHODIMP printMsg(int x, int y, BSTR msg) override {
    // Message text uses the thread's code page, while docName below uses the system one.
    return Serve([&] { return Answer(control_.PrintMsg(x, y, ThreadArg(msg))); });
  }
  STDMETHODIMP startPrint() override {
    return Serve([&] { return Answer(control_.StartPrint()); });
  }
  STDMETHODIMP endPrint() override {
    return Serve([&] { return Answer(control_.EndPrint()); });
  }
  STDMETHODIMP setPageSize(int pageLength, int pageWidth) override {
    return Serve([&] { return Answer(control_.SetPageSize(pageLength, pageWidth)); });
  }
  STDMETHODIMP put_docName(BSTR newVal) override {
    return Serve([&] { return Answer(control_.SetDocName(SystemArg(newVal))); });
  }
  STDMETHODIMP get_errorNo(LONG* pVal) override {
    if (!pVal) return E_POINTER;
    *pVal = 0;
    return Serve([&] {
      *pVal = control_.ErrorNo();
      return S_OK;
    });
  }
  STDMETHODIMP printEncryptedMsg(int x, int y, BSTR title, BSTR encryptedMsg) override {
    return Serve(
        [&] { return Answer(control_.PrintEncryptedMsg(x, y, ThreadArg(title), ThreadArg(encryptedMsg))); });
  }
  STDMETHODIMP printRandomPin(int x, int y) override {
    return Serve([&] { return Answer(control_.PrintRandomPin(x, y)); });
  }
  STDMETHODIMP get_Version(BSTR* pVal) override {
    if (!pVal) return E_POINTER;
    char text[128] = {};
    // LoadStringA returns 0 when the resource is missing, so the length is clamped to 0 and the
    // text is empty.
    const int length = LoadStringA(com::ModuleInstance(), IDS_VERSION, text, sizeof text);
    return Serve([&] { return TextResult(std::string(text, length > 0 ? length : 0), pVal); });
  }
  STDMETHODIMP printEnvelopToLP() override {
    return Serve([&] { return Answer(control_.PrintEnvelopeToLinePrinter()); });
  }
  STDMETHODIMP makeVOZEEnvelop(BSTR referenceNo, BSTR auditNo, BSTR pfCustomID) override {
    return Serve([&] {
      return Answer(control_.MakeVozeEnvelope(SystemArg(referenceNo), SystemArg(auditNo), SystemArg(pfCustomID)));
    });
  }
  STDMETHODIMP put_EnvelopDataIN(BSTR newVal) override {
    // Envelope data and the provider name go through KeptAsWide, unlike the other string
    // arguments.
    return Serve([&] { return Answer(control_.SetEnvelopeData(KeptAsWide(newVal))); });
  }
  STDMETHODIMP makeVEVI2NumEnvelop(BSTR strrefer, BSTR strauth, BSTR strenname, BSTR strICCardNo, BSTR strcaname,
                                   BSTR strDate) override {
    return Serve([&] {
      return Answer(control_.MakeVevi2NumEnvelope(SystemArg(strrefer), SystemArg(strauth), SystemArg(strenname),
                                                  SystemArg(strICCardNo), SystemArg(strcaname), SystemArg(strDate)));
    });
  }
  STDMETHODIMP makeICBCICEnvelop(BSTR ICCardNo, BSTR GroupName, BSTR enname, BSTR strDate, BSTR docvalue) override {
    return Serve([&] {
      return Answer(control_.MakeIcbcIcEnvelope(SystemArg(ICCardNo), SystemArg(GroupName), SystemArg(enname),
                                                SystemArg(strDate), SystemArg(docvalue)));
    });
  }

  // Ictl4RA: media, CSP and PIN operations.
  STDMETHODIMP initCardWithMediaID(BSTR userPin, BSTR medialID, int cardtype) override {
    return Serve(
        [&] { return Answer(control_.InitCardWithMediaId(ThreadArg(userPin), ThreadArg(medialID), cardtype)); });
  }
  STDMETHODIMP renewPin(BSTR unlockPin, int cardtype) override {
    return Serve([&] { return Answer(control_.RenewPin(ThreadArg(unlockPin), cardtype)); });
  }
  STDMETHODIMP put_ProviderName(BSTR newVal) override {
    return Serve([&] { return Answer(control_.SetProviderName(KeptAsWide(newVal))); });
  }
  STDMETHODIMP getAllMediaID(BSTR* pVal) override {
    // TextMember and NumberMember fill the out parameter even when the operation reports failure.
    return TextMember(pVal, [&](std::optional<std::string>& r) { return control_.GetAllMediaId(r); });
  }
  STDMETHODIMP checkDriver(int cardtype, LONG* pVal) override {
    return NumberMember(pVal, [&](std::optional<int32_t>& r) { return control_.CheckDriver(cardtype, r); });
  }
  STDMETHODIMP checkCSP(int cardtype, LONG* pVal) override {
    return NumberMember(pVal, [&](std::optional<int32_t>& r) { return control_.CheckCsp(cardtype, r); });
  }
  STDMETHODIMP checkDevice(int cardtype, LONG* pVal) override {
    return NumberMember(pVal, [&](std::optional<int32_t>& r) { return control_.CheckDevice(cardtype, r); });
  }
  STDMETHODIMP getDeviceID(int cardtype, BSTR certDN, BSTR* pVal) override {
    return TextMember(pVal, [&](std::optional<std::string>& r) {
      return control_.GetDeviceId(cardtype, ThreadArg(certDN), r);
    });
  }
  STDMETHODIMP getCSPName(int cardtype, BSTR certDN, BSTR* pVal) override {
    return TextMember(pVal, [&](std::optional<std::string>& r) {
      return control_.GetCspName(cardtype, ThreadArg(certDN), r);
    });
  }
  STDMETHODIMP getAllMediaIDCounts(LONG* pVal) override {
    return NumberMember(pVal, [&](std::optional<int32_t>& r) { return control_.GetAllMediaIdCounts(r); });
  }
  STDMETHODIMP CSPName(int cardtype, BSTR* pVal) override {
    return TextMember(pVal, [&](std::optional<std::string>& r) { return control_.CspName(cardtype, r); });
  }
  STDMETHODIMP getMediaID(int cardtype, BSTR* pVal) override {
    return TextMember(pVal, [&](std::optional<std::string>& r) { return control_.GetMediaId(cardtype, r); });
  }
  STDMETHODIMP getMediaIDCounts(int cardtype, LONG* pVal) override {
    return NumberMember(pVal, [&](std::optional<int32_t>& r) { return control_.GetMediaIdCounts(cardtype, r); });
  }
  STDMETHODIMP initCard(BSTR userPin, int cardtype) override {
    return Serve([&] { return Answer(control_.InitCard(ThreadArg(userPin), cardtype)); });
  }
  STDMETHODIMP randompin(BSTR oldPin, int cardtype) override {
    return Serve([&] { return Answer(control_.RandomPin(ThreadArg(oldPin), cardtype)); });
  }
  STDMETHODIMP randomPinWithMediaID(BSTR oldPin, BSTR medialID, int cardtype) override {
    return Serve(
        [&] { return Answer(control_.RandomPinWithMediaId(ThreadArg(oldPin), ThreadArg(medialID), cardtype)); });
  }
  STDMETHODIMP checkDriverEdition(int cardtype, BSTR* pVal) override {
    return TextMember(pVal, [&](std::optional<std::string>& r) { return control_.CheckDriverEdition(cardtype, r); });
  }

  // IPersist, IPersistStreamInit, IPersistStorage: the control keeps no
  // persistent properties.
  STDMETHODIMP GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_ctl4RA;
    return S_OK;
  }
  // Nothing is persisted, so the control never needs saving and any non-null stream or storage is
  // accepted as is.
  STDMETHODIMP IsDirty() override { return S_FALSE; }
  STDMETHODIMP Load(IStream* stream) override { return stream ? S_OK : E_POINTER; }
  STDMETHODIMP Save(IStream* stream, BOOL) override { return stream ? S_OK : E_POINTER; }
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override {
    if (!size) return E_POINTER;
    // No persistent data, so the saved size is 0.
    size->QuadPart = 0;
    return S_OK;
  }
  STDMETHODIMP InitNew() override { return S_OK; }
  STDMETHODIMP InitNew(IStorage* storage) override { return storage ? S_OK : E_POINTER; }
  STDMETHODIMP Load(IStorage* storage) override { return storage ? S_OK : E_POINTER; }
  STDMETHODIMP Save(IStorage* storage, BOOL) override { return storage ? S_OK : E_POINTER; }
  STDMETHODIMP SaveCompleted(IStorage*) override { return S_OK; }
  STDMETHODIMP HandsOffStorage() override { return S_OK; }

  // IOleWindow for both in-place interfaces, IOleInPlaceObjectWindowless,
  // IOleInPlaceActiveObject
  STDMETHODIMP GetWindow(HWND* window) override { return OleControl::GetWindow(window); }
  STDMETHODIMP ContextSensitiveHelp(BOOL enter) override { return OleControl::ContextSensitiveHelp(enter); }
  STDMETHODIMP OnWindowMessage(UINT, WPARAM, LPARAM, LRESULT* result) override {
    // S_FALSE leaves every windowless message unhandled.
    if (result) *result = 0;
    return S_FALSE;
  }
  STDMETHODIMP GetDropTarget(IDropTarget** target) override {
    if (target) *target = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP TranslateAccelerator(LPMSG) override { return S_FALSE; }
  STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }

  // IViewObjectEx
  STDMETHODIMP GetRect(DWORD aspect, LPRECTL rect) override {
    if (!rect) return E_POINTER;
    // Only the content aspect has a rectangle, which is copied from OleControl's bounds.
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    const RECT& bounds = Bounds();
    *rect = {bounds.left, bounds.top, bounds.right, bounds.bottom};
    return S_OK;
  }
  STDMETHODIMP GetViewStatus(DWORD* status) override {
    if (!status) return E_POINTER;
    *status = VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND;
    return S_OK;
  }
  // Hit testing uses the bounds passed in, not the stored ones: a point inside is a hit.
  STDMETHODIMP QueryHitPoint(DWORD aspect, LPCRECT bounds, POINT point, LONG, DWORD* hit) override {
    if (!bounds || !hit) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    *hit = PtInRect(bounds, point) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
    return S_OK;
  }
  STDMETHODIMP QueryHitRect(DWORD aspect, LPCRECT bounds, LPCRECT location, LONG, DWORD* hit) override {
    if (!bounds || !location || !hit) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    RECT common;
    *hit = IntersectRect(&common, bounds, location) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
    return S_OK;
  }
  STDMETHODIMP GetNaturalExtent(DWORD, LONG, DVTARGETDEVICE*, HDC, DVEXTENTINFO*, LPSIZEL) override {
    return E_NOTIMPL;
  }

  // ISpecifyPropertyPages: none.
  STDMETHODIMP GetPages(CAUUID* pages) override {
    if (!pages) return E_POINTER;
    pages->cElems = 0;
    pages->pElems = nullptr;
    return S_OK;
  }

  // IQuickActivate
  STDMETHODIMP QuickActivate(QACONTAINER* container, QACONTROL* control) override {
    if (!container || !control) return E_POINTER;
    // The client site is set before anything else, as OLEMISC_SETCLIENTSITEFIRST promises; the
    // advise sink is optional.
    SetClientSite(container->pClientSite);
    if (container->pAdviseSink) SetAdvise(DVASPECT_CONTENT, 0, container->pAdviseSink);
    control->cbSize = sizeof *control;
    control->dwMiscStatus = kMiscStatus;
    GetViewStatus(&control->dwViewStatus);
    // The control has no events or property notifications, so both cookies are 0.
    control->dwEventCookie = 0;
    control->dwPropNotifyCookie = 0;
    control->dwPointerActivationPolicy = 0;
    return S_OK;
  }
  STDMETHODIMP SetContentExtent(LPSIZEL size) override { return SetExtent(DVASPECT_CONTENT, size); }
  STDMETHODIMP GetContentExtent(LPSIZEL size) override { return GetExtent(DVASPECT_CONTENT, size); }

  // IDataObject: the control offers no data formats.
  STDMETHODIMP GetData(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  STDMETHODIMP QueryGetData(FORMATETC*) override { return DV_E_FORMATETC; }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    // No formats exist, so every query is refused and any out pointer is cleared.
    if (out) out->ptd = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC** formats) override {
    if (formats) *formats = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA** advises) override {
    if (advises) *advises = nullptr;
    return OLE_E_ADVISENOTSUPPORTED;
  }

  // IProvideClassInfo2: the class has no event interface.
  STDMETHODIMP GetClassInfo(ITypeInfo** info) override {
    return com::GetRegisteredClassInfo(kTypeLibrary, CLSID_ctl4RA, info);
  }
  STDMETHODIMP GetGUID(DWORD, GUID* guid) override {
    if (!guid) return E_POINTER;
    *guid = GUID_NULL;
    // No event interface exists, so the GUID is null and the call fails.
    return E_FAIL;
  }

  // IObjectSafety: a page the control does not serve gets no safe answer.
  STDMETHODIMP GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) override {
    if (!supported || !enabled) return E_POINTER;
    // Only interfaces that Find answers have safety options; for others both values are zeroed.
    if (!Find(iid)) {
      *supported = *enabled = 0;
      return E_NOINTERFACE;
    }
    *supported = kSupportedSafety;
    *enabled = 0;
    // enabled stays 0 unless the site check passes, so a refused page sees the check's failure
    // with nothing enabled.
    const HRESULT hr = CheckSite();
    if (SUCCEEDED(hr)) *enabled = safety_;
    return hr;
  }
  STDMETHODIMP SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled) override {
    if (!Find(iid)) return E_NOINTERFACE;
    // Works on a copy: for example, mask 3 and enabled 3 on a refused page pass
    // ApplySafetyOptions, but the site check fails and safety_ keeps its old value.
    uint32_t options = safety_;
    if (!ApplySafetyOptions(options, mask, enabled)) return E_FAIL;
    // A zero mask changes nothing, so it is accepted on any page.
    const HRESULT hr = mask == 0 ? S_OK : CheckSite();
    if (SUCCEEDED(hr)) safety_ = options;
    return hr;
  }

 private:
  // Private, so only Release destroys the object. In-place deactivation happens before the module
  // lock is released.
  virtual ~Cctl4RA() {
    InPlaceDeactivate();
    com::UnlockModule();
  }

  // Every member: refused on a page the control does not serve, before it
  // does anything; no exception leaves the control.
  template <typename Member>
  HRESULT Serve(Member member) {
    const HRESULT hr = CheckSite();
    if (FAILED(hr)) return hr;
    try {
      return member();
    } catch (...) {
      // Any exception becomes E_OUTOFMEMORY, so none crosses the COM boundary.
      return E_OUTOFMEMORY;
    }
  }

  template <typename Call>
  HRESULT TextMember(BSTR* result, Call call) {
    if (!result) return E_POINTER;
    *result = nullptr;
    return Serve([&] {
      std::optional<std::string> text;
      const bool succeeded = call(text);
      const HRESULT hr = TextResult(text, result);
      // A failed conversion or allocation takes priority over the operation's own answer.
      return FAILED(hr) ? hr : Answer(succeeded);
    });
  }

  template <typename Call>
  HRESULT NumberMember(LONG* result, Call call) {
    if (!result) return E_POINTER;
    *result = 0;
    return Serve([&] {
      std::optional<int32_t> number;
      const bool succeeded = call(number);
      // A number is written even when the operation reports failure; without one the 0 set earlier
      // stays.
      if (number) *result = *number;
      return Answer(succeeded);
    });
  }

  // Maps each interface id to its base subobject. IUnknown and IDispatch share the Ictl4RA
  // pointer, so the object always answers IUnknown with the same pointer. The safety methods also
  // use Find to decide which ids they answer. Unknown ids give nullptr.
  void* Find(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_Ictl4RA) return static_cast<Ictl4RA*>(this);
    if (iid == IID_IPersist || iid == IID_IPersistStreamInit) return static_cast<IPersistStreamInit*>(this);
    if (iid == IID_IPersistStorage) return static_cast<IPersistStorage*>(this);
    if (iid == IID_IOleControl) return static_cast<IOleControl*>(this);
    if (iid == IID_IOleObject) return static_cast<IOleObject*>(this);
    if (iid == IID_IOleInPlaceActiveObject) return static_cast<IOleInPlaceActiveObject*>(this);
    if (iid == IID_IViewObject || iid == IID_IViewObject2 || iid == IID_IViewObjectEx) {
      return static_cast<IViewObjectEx*>(this);
    }
    if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject || iid == IID_IOleInPlaceObjectWindowless) {
      return static_cast<IOleInPlaceObjectWindowless*>(this);
    }
    if (iid == IID_ISpecifyPropertyPages) return static_cast<ISpecifyPropertyPages*>(this);
    if (iid == IID_IQuickActivate) return static_cast<IQuickActivate*>(this);
    if (iid == IID_IDataObject) return static_cast<IDataObject*>(this);
    if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2) return static_cast<IProvideClassInfo2*>(this);
    if (iid == IID_IObjectSafety) return static_cast<IObjectSafety*>(this);
    if (iid == IID_IObjectWithSite) return static_cast<IObjectWithSite*>(this);
    return nullptr;
  }

  // Starts at 0; the first QueryInterface after construction takes the first reference.
  ULONG refs_ = 0;
  com::InterfaceTypeInfo dispatchInfo_;
  Win32Platform platform_;
  RaControl control_;
  // 0 until SetInterfaceSafetyOptions stores options after a passed site check.
  uint32_t safety_ = 0;
};

}  // namespace

HRESULT CreateControl(IUnknown* outer, REFIID iid, void** object) {
  // The control is built through com::CreateUnaggregated with the caller's outer unknown and
  // requested interface.
  return com::CreateUnaggregated<Cctl4RA>(outer, iid, object);
}

void DrawControl(HDC dc, const RECT& bounds) {
  // The outline uses the device context's current pen and brush.
  Rectangle(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
  // Centre and baseline alignment: for bounds 0,0,200,100 the caption is centred on x 100 with its
  // baseline at y 50.
  const UINT previous = SetTextAlign(dc, TA_CENTER | TA_BASELINE);
  TextOutA(dc, (bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2, kCaption, sizeof kCaption - 1);
  // Restores the caller's alignment, so the device context leaves unchanged apart from the
  // drawing.
  SetTextAlign(dc, previous);
}

}  // namespace zel::raprint
