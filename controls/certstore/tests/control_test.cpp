/*
 * Exercises the control class through the interfaces a host uses: safety options, drawing, stream
 * persistence, property pages, connection points, verbs, and siting by the ATL container. The
 * suite registers the module once in a single-threaded apartment. SetUp creates a fresh control
 * for each test and obtains IObjectSafety from it, so every test starts from a new object. One
 * test runs a helper thread that closes the modal frame DoVerb would otherwise wait on.
 */
#include <windows.h>
#include <objbase.h>
#include <objsafe.h>
#include <ocidl.h>
#include <olectl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/com/com_ptr.h"
#include "controls/certstore/pellum.h"
#include "controls/certstore/tests/pellum_test_support.h"

namespace {

// The two flags together equal 3, the value the set cases write as a number; 4 lies outside both.
constexpr DWORD kBoth = INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;

class Control : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CoInitialize(nullptr);
    ASSERT_TRUE(pellum_testing::Regsvr32(false));
  }
  static void TearDownTestSuite() { CoUninitialize(); }

  void SetUp() override {
    ASSERT_EQ(CoCreateInstance(CLSID_zelQWCOM11, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               zel::ReceiveAs(control_)),
              S_OK);
    ASSERT_EQ(control_->QueryInterface(IID_IObjectSafety, zel::ReceiveAs(safety_)), S_OK);
  }

  zel::ComPtr<IUnknown> control_;
  zel::ComPtr<IObjectSafety> safety_;
};

TEST_F(Control, ReportsBothSafetyOptionsForEveryInterface) {
  DWORD supported = 0, enabled = 0;
  EXPECT_EQ(safety_->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), S_OK);
  EXPECT_EQ(supported, kBoth);
  EXPECT_EQ(enabled, kBoth);
  supported = enabled = 0;
  // An interface the control lacks still gets both options written back, alongside E_NOINTERFACE.
  EXPECT_EQ(safety_->GetInterfaceSafetyOptions(IID_IStore, &supported, &enabled), E_NOINTERFACE);
  EXPECT_EQ(supported, kBoth);
  EXPECT_EQ(enabled, kBoth);
}

struct SetCase {
  DWORD mask;
  DWORD enabled;
  HRESULT result;
};

// Parameterised over the same fixture, so each row gets a fresh control.
class SetSafety : public Control, public ::testing::WithParamInterface<SetCase> {};

TEST_P(SetSafety, AcceptsOnlyWhatItSupports) {
  EXPECT_EQ(safety_->SetInterfaceSafetyOptions(IID_IDispatch, GetParam().mask, GetParam().enabled),
            GetParam().result);
}

// Enabling both passes; asking to clear them under the mask, or to set bit 4, fails; an empty mask
// passes.
INSTANTIATE_TEST_SUITE_P(Rows, SetSafety,
                         ::testing::Values(SetCase{3, 3, S_OK}, SetCase{3, 0, E_FAIL}, SetCase{4, 4, E_FAIL},
                                           SetCase{0, 0, S_OK}));

TEST_F(Control, RefusesSafetyForAMissingInterface) {
  EXPECT_EQ(safety_->SetInterfaceSafetyOptions(IID_IStore, 3, 3), E_NOINTERFACE);
}

TEST_F(Control, DrawsAWhiteTileWithAnInscribedEllipse) {
  zel::ComPtr<IViewObject> view;
  ASSERT_EQ(control_->QueryInterface(IID_IViewObject, zel::ReceiveAs(view)), S_OK);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 40, 40);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all = {0, 0, 40, 40};
  // The bitmap is painted black, and a black pen and white brush are selected, so each probed
  // pixel shows whether Draw painted it or left the DC's own objects in use.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  const RECTL bounds = {0, 0, 40, 40};
  // Draws the content aspect with index -1 and no target device into the 40 by 40 bounds.
  ASSERT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0), S_OK);
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255));    // corner: white fill outside the ellipse
  EXPECT_EQ(GetPixel(dc, 0, 20), RGB(0, 0, 0));         // the ellipse's outline at its left edge
  EXPECT_EQ(GetPixel(dc, 20, 20), RGB(255, 255, 255));  // inside, the current brush
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST_F(Control, PersistsOnlyItsVersion) {
  zel::ComPtr<IPersistStreamInit> persist;
  ASSERT_EQ(control_->QueryInterface(IID_IPersistStreamInit, zel::ReceiveAs(persist)), S_OK);
  zel::ComPtr<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Receive()), S_OK);
  // Saves with clear-dirty set; the stream is then checked for exactly one DWORD, read from its
  // start.
  ASSERT_EQ(persist->Save(stream.Get(), TRUE), S_OK);
  STATSTG stat = {};
  stream->Stat(&stat, STATFLAG_NONAME);
  EXPECT_EQ(stat.cbSize.QuadPart, 4u);
  LARGE_INTEGER start = {};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  DWORD version = 0;
  stream->Read(&version, sizeof version, nullptr);
  EXPECT_EQ(version, 0x10000u);

  zel::ComPtr<IUnknown> other;
  ASSERT_EQ(CoCreateInstance(CLSID_zelQWCOM11, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, zel::ReceiveAs(other)),
            S_OK);
  zel::ComPtr<IPersistStreamInit> reader;
  ASSERT_EQ(other->QueryInterface(IID_IPersistStreamInit, zel::ReceiveAs(reader)), S_OK);
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  // A second instance reads the same four bytes back from the start.
  EXPECT_EQ(reader->Load(stream.Get()), S_OK);
  CLSID clsid = {};
  EXPECT_EQ(reader->GetClassID(&clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_zelQWCOM11));
}

TEST_F(Control, OffersOnePropertyPageAndNoScriptableMembers) {
  zel::ComPtr<ISpecifyPropertyPages> pages;
  ASSERT_EQ(control_->QueryInterface(IID_ISpecifyPropertyPages, zel::ReceiveAs(pages)), S_OK);
  CAUUID list = {};
  ASSERT_EQ(pages->GetPages(&list), S_OK);
  ASSERT_EQ(list.cElems, 1u);
  // The property page class is compared by value and then created on its own.
  const CLSID page = {0x6D4F2A73, 0xFEC9, 0x4D4F, {0xAD, 0x67, 0x6A, 0x30, 0x4C, 0x6D, 0xE9, 0xDC}};
  EXPECT_TRUE(IsEqualCLSID(list.pElems[0], page));
  // GetPages allocates the CLSID array with the task allocator, so the caller frees it.
  CoTaskMemFree(list.pElems);

  zel::ComPtr<IPropertyPage> propertyPage;
  ASSERT_EQ(CoCreateInstance(page, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage, zel::ReceiveAs(propertyPage)),
            S_OK);
  PROPPAGEINFO info = {};
  info.cb = sizeof info;
  ASSERT_EQ(propertyPage->GetPageInfo(&info), S_OK);
  EXPECT_STREQ(info.pszTitle, L"General");
  CoTaskMemFree(info.pszTitle);

  zel::ComPtr<IDispatch> dispatch;
  ASSERT_EQ(control_->QueryInterface(IID_IDispatch, zel::ReceiveAs(dispatch)), S_OK);
  LPOLESTR names[] = {const_cast<LPOLESTR>(L"Open")};
  DISPID id = 0;
  // The control's IDispatch does not resolve the Store's Open method by name.
  EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
  zel::ComPtr<IOleObject> object;
  ASSERT_EQ(control_->QueryInterface(IID_IOleObject, zel::ReceiveAs(object)), S_OK);
  DWORD status = 0;
  EXPECT_EQ(object->GetMiscStatus(DVASPECT_CONTENT, &status), S_OK);
  EXPECT_EQ(status, 131217u);
}

// A sink as a script engine gives one: IDispatch only.
class DispatchSink : public IDispatch {
 public:
  // Answers only IUnknown and IDispatch, so the connection point must accept a sink that offers no
  // custom event interface.
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown && iid != IID_IDispatch) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  // Release never deletes, because the sink lives on the stack; refs starts at 1, so the test
  // reads Advise's AddRef as 2.
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  ULONG refs = 1;
};

// The event interface GetGUID names has a connection point: empty, since
// the interface has no members, but a host can find it and connect.
TEST_F(Control, HasAConnectionPointForTheEventInterfaceItNames) {
  zel::ComPtr<IProvideClassInfo2> classInfo;
  ASSERT_EQ(control_->QueryInterface(IID_IProvideClassInfo2, zel::ReceiveAs(classInfo)), S_OK);
  GUID events = GUID_NULL;
  // The default source interface named by the class info is the one looked up below.
  ASSERT_EQ(classInfo->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &events), S_OK);
  zel::ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(control_->QueryInterface(IID_IConnectionPointContainer, zel::ReceiveAs(container)), S_OK);
  zel::ComPtr<IConnectionPoint> point;
  // Property-change notification has no connection point here.
  EXPECT_EQ(container->FindConnectionPoint(IID_IPropertyNotifySink, point.Receive()), CONNECT_E_NOCONNECTION);
  ASSERT_EQ(container->FindConnectionPoint(events, point.Receive()), S_OK);
  IID named = GUID_NULL;
  EXPECT_EQ(point->GetConnectionInterface(&named), S_OK);
  EXPECT_TRUE(IsEqualIID(named, events));

  DispatchSink sink;
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
  EXPECT_NE(cookie, 0u);
  EXPECT_EQ(sink.refs, 2u);
  EXPECT_EQ(point->Unadvise(cookie), S_OK);
  EXPECT_EQ(sink.refs, 1u);
  // A cookie that was already unadvised is refused.
  EXPECT_EQ(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);

  zel::ComPtr<IEnumConnectionPoints> points;
  ASSERT_EQ(container->EnumConnectionPoints(points.Receive()), S_OK);
  IConnectionPoint* listed[2] = {};
  ULONG fetched = 0;
  // Asking for two and getting S_FALSE with one fetched shows the container lists exactly one
  // point, the same one found above.
  EXPECT_EQ(points->Next(2, listed, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 1u);
  EXPECT_EQ(listed[0], point.Get());
  // The enumerator added a reference to the returned point, which is released here.
  listed[0]->Release();
}

// The one verb besides activation is the property page: listed by
// EnumVerbs, and carried out by DoVerb as a modal frame (closed here).
TEST_F(Control, ShowsItsPropertyPageForThePropertiesVerb) {
  zel::ComPtr<IOleObject> object;
  ASSERT_EQ(control_->QueryInterface(IID_IOleObject, zel::ReceiveAs(object)), S_OK);
  zel::ComPtr<IEnumOLEVERB> verbs;
  ASSERT_EQ(object->EnumVerbs(verbs.Receive()), S_OK);
  OLEVERB verb = {};
  ULONG fetched = 0;
  bool listed = false;
  while (verbs->Next(1, &verb, &fetched) == S_OK && fetched == 1) {
    listed = listed || verb.lVerb == OLEIVERB_PROPERTIES;
    // Each verb name is task-allocated and freed by the caller.
    CoTaskMemFree(verb.lpszVerbName);
  }
  EXPECT_TRUE(listed);

  std::atomic<bool> stop{false};
  std::atomic<int> closed{0};
  const DWORD process = GetCurrentProcessId();
  // Every 50 ms, looks for a visible window of the standard dialog class owned by this process and
  // posts WM_CLOSE to it; DoVerb blocks on the main thread until that frame closes.
  std::thread closer([&] {
    while (!stop) {
      HWND frame = FindWindowA("#32770", nullptr);
      DWORD owner = 0;
      if (frame) GetWindowThreadProcessId(frame, &owner);
      if (frame && owner == process && IsWindowVisible(frame)) {
        PostMessageA(frame, WM_CLOSE, 0, 0);
        ++closed;
      }
      Sleep(50);
    }
  });
  const HRESULT shown = object->DoVerb(OLEIVERB_PROPERTIES, nullptr, nullptr, 0, nullptr, nullptr);
  // The closer keeps running until DoVerb has returned, so a frame that appears late is still
  // closed.
  stop = true;
  closer.join();
  EXPECT_EQ(shown, S_OK);
  EXPECT_GE(closed.load(), 1);
}

using AxWinInit = BOOL(WINAPI*)();
using AxCreateControl = HRESULT(WINAPI*)(LPCOLESTR, HWND, IStream*, IUnknown**);
using AxGetControl = HRESULT(WINAPI*)(HWND, IUnknown**);

template <typename Function>
Function ExportOf(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The platform's own control container sites the control by ProgID and
// activates it in place inside a window.
TEST_F(Control, IsSitedAndActivatedInPlaceByAContainer) {
  // ATL's container is loaded at run time and its three exports are resolved by name; AtlAxWinInit
  // must run before AtlAxCreateControl.
  HMODULE atl = LoadLibraryA("atl.dll");
  ASSERT_NE(atl, nullptr);
  auto init = ExportOf<AxWinInit>(atl, "AtlAxWinInit");
  auto create = ExportOf<AxCreateControl>(atl, "AtlAxCreateControl");
  auto get = ExportOf<AxGetControl>(atl, "AtlAxGetControl");
  ASSERT_TRUE(init && create && get);
  ASSERT_TRUE(init());
  HWND host = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 120, nullptr, nullptr, nullptr,
                              nullptr);
  ASSERT_NE(host, nullptr);
  zel::ComPtr<IUnknown> container;
  // The control is created by ProgID inside the host window; AtlAxGetControl then returns the
  // control it sited.
  ASSERT_EQ(create(L"ZELQWCOM11.zelQWCOM11Ctrl.1", host, nullptr, container.Receive()), S_OK);
  zel::ComPtr<IUnknown> sited;
  ASSERT_EQ(get(host, sited.Receive()), S_OK);
  zel::ComPtr<IOleInPlaceObject> inPlace;
  ASSERT_EQ(sited->QueryInterface(IID_IOleInPlaceObject, zel::ReceiveAs(inPlace)), S_OK);
  HWND window = nullptr;
  EXPECT_EQ(inPlace->GetWindow(&window), S_OK);
  EXPECT_TRUE(IsWindow(window));
  // The in-place window must be a child of the host.
  EXPECT_EQ(GetParent(window), host);
  zel::ComPtr<IOleObject> object;
  ASSERT_EQ(sited->QueryInterface(IID_IOleObject, zel::ReceiveAs(object)), S_OK);
  zel::ComPtr<IOleClientSite> site;
  EXPECT_EQ(object->GetClientSite(site.Receive()), S_OK);
  EXPECT_TRUE(site);
  // References are released and the object is closed without saving before the host goes away.
  site.Reset();
  inPlace.Reset();
  object->Close(OLECLOSE_NOSAVE);
  object.Reset();
  sited.Reset();
  container.Reset();
  DestroyWindow(host);
  // Destroying the host also destroys the control's child window.
  EXPECT_FALSE(IsWindow(window));
}

}  // namespace
