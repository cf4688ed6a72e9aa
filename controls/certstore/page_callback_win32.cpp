#include "controls/certstore/page_callback_win32.h"

#include <windows.h>
#include <exdisp.h>
#include <mshtml.h>
#include <shldisp.h>

#include "common/com/com_ptr.h"
#include "common/com/site_lock.h"

namespace zel::certstore {
namespace {

// Looks the name up on a document's script object and calls it if it is
// there; the function's result and any script error are discarded. Only a
// document of a page the control serves is called: any other counts as not
// defining the name, so a bank page in one of its frames is still reached.
bool CallIfDefined(IHTMLDocument2* document, const std::wstring& name) {
  if (!com::DocumentOnAllowedSite(document)) return false;
  ComPtr<IDispatch> script;
  if (FAILED(document->get_Script(script.Receive())) || !script) return false;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name.c_str())};
  DISPID id = DISPID_UNKNOWN;
  if (FAILED(script->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id))) return false;
  DISPPARAMS noArguments = {};
  UniqueVariant result;
  EXCEPINFO exception = {};
  UINT argumentError = 0;
  script->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &noArguments, result.Get(), &exception, &argumentError);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  return true;
}

void CallInFrame(IHTMLFramesCollection2* frames, long index, const std::wstring& name) {
  VARIANT position;
  VariantInit(&position);
  position.vt = VT_I4;
  position.lVal = index;
  UniqueVariant frame;
  if (FAILED(frames->item(&position, frame.Get())) || (*frame).vt != VT_DISPATCH || !(*frame).pdispVal) return;
  ComPtr<IHTMLWindow2> window;
  if (FAILED((*frame).pdispVal->QueryInterface(IID_IHTMLWindow2, ReceiveAs(window)))) return;
  ComPtr<IHTMLDocument2> document;
  if (FAILED(window->get_document(document.Receive())) || !document) return;
  CallIfDefined(document.Get(), name);
}

void CallInWindow(IShellWindows* windows, long index, const std::wstring& name) {
  VARIANT position;
  VariantInit(&position);
  position.vt = VT_I4;
  position.lVal = index;
  ComPtr<IDispatch> item;
  if (FAILED(windows->Item(position, item.Receive())) || !item) return;
  ComPtr<IWebBrowser2> browser;
  if (FAILED(item->QueryInterface(IID_IWebBrowser2, ReceiveAs(browser)))) return;
  ComPtr<IDispatch> documentDispatch;
  if (FAILED(browser->get_Document(documentDispatch.Receive())) || !documentDispatch) return;
  ComPtr<IHTMLDocument2> document;
  if (FAILED(documentDispatch->QueryInterface(IID_IHTMLDocument2, ReceiveAs(document)))) return;
  if (CallIfDefined(document.Get(), name)) return;
  ComPtr<IHTMLFramesCollection2> frames;
  if (FAILED(document->get_frames(frames.Receive())) || !frames) return;
  long count = 0;
  if (FAILED(frames->get_length(&count))) return;
  for (long j = 0; j < count; ++j) CallInFrame(frames.Get(), j, name);
}

}  // namespace

void InvokePageCallback(const std::wstring& name) {
  if (name.empty()) return;
  // A thread already in another apartment model keeps it, and then must
  // not be uninitialized by us.
  const HRESULT initialized = CoInitialize(nullptr);
  {
    ComPtr<IShellWindows> windows;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_ALL, IID_IShellWindows,
                                   ReceiveAs(windows)))) {
      long count = 0;
      if (SUCCEEDED(windows->get_Count(&count))) {
        for (long i = 0; i < count; ++i) CallInWindow(windows.Get(), i, name);
      }
    }
  }
  if (SUCCEEDED(initialized)) CoUninitialize();
}

}  // namespace zel::certstore
