/* Stands in for the shell's collection of open browser windows
   (CLSID_ShellWindows): every item is a browser whose document and frames
   carry script objects that record the functions called on them, and an
   address the test chooses. It also offers the two kinds of site a browser
   gives a control on one of those pages: a client site whose container is
   the document, and a service provider that hands out the browser. Only the
   members the callers use are implemented; objects live for the process. */
#define COBJMACROS
#define CINTERFACE
#include <windows.h>
#include <exdisp.h>
#include <mshtml.h>
#include <oleauto.h>
#include <servprov.h>
#include <shldisp.h>
#include <shlguid.h>
#include <stdio.h>
#include <stddef.h>
#include <string.h>

#include "shell_windows_standin.h"

/* StandIn_AddWindow returns -1 once this many browsers exist. */
#define MAX_WINDOWS 4
/* StandIn_AddFrame ignores further frames for a window after this many. */
#define MAX_FRAMES 3
/* SetUpScript drops any names past this many in the comma-separated list. */
#define MAX_FUNCTIONS 4
/* Addresses hold at most MAX_URL - 1 wide characters plus a terminator. */
#define MAX_URL 256
/* Where every document starts: a page of the tests' allowed sites. */
#define DEFAULT_URL L"https://bank.example/index.html"

/* The interface is the first member, so an IDispatch pointer handed out is cast straight back to
   its Script. A function's DISPID is its index plus one, and each name holds up to 31 wide
   characters. */
typedef struct Script {
  IDispatch dispatch;
  /* Prefix of each log line, such as w0:top or w1:frame2. */
  char owner[32];
  WCHAR functions[MAX_FUNCTIONS][32];
  int functionCount;
} Script;

/* The interface comes first so IHTMLDocument2 pointers cast back to the Document. frames is NULL
   for frame documents, so frames never nest, and hasUrl separates a cleared address from a set
   one. */
typedef struct Document {
  IHTMLDocument2 document;
  Script script;
  struct Frames* frames;
  WCHAR url[MAX_URL];
  int hasUrl;
} Document;

/* Each frame owns its document inline, and its window interface comes first for the cast in
   FrameWindow_get_document. */
typedef struct FrameWindow {
  IHTMLWindow2 window;
  Document document;
} FrameWindow;

typedef struct Frames {
  IHTMLFramesCollection2 collection;
  FrameWindow windows[MAX_FRAMES];
  int count;
} Frames;

/* Only browser sits at offset zero; the client site, container and service provider get back to
   their Browser through CONTAINING. */
typedef struct Browser {
  IWebBrowser2 browser;
  Document document;
  Frames frames;
  IOleClientSite clientSite;
  IOleContainer container;
  IServiceProvider services;
} Browser;

/* Recovers the enclosing struct from a member pointer: for Browser b, passing &b.container and
   subtracting offsetof(Browser, container) yields &b. */
#define CONTAINING(type, member, pointer) ((type*)((char*)(pointer)-offsetof(type, member)))

static Browser g_browsers[MAX_WINDOWS];
static int g_browserCount;
/* Collects one line per script call; once the 4095 usable characters are full, later lines add
   nothing. */
static char g_log[4096];

/* Shared QueryInterface: for any IID in the NULL-terminated list it returns the same pointer, with
   no AddRef, because reference counts are fixed. */
static HRESULT AnswerFor(void* self, REFIID iid, const IID* const* accepted, void** object) {
  for (; *accepted; ++accepted) {
    if (IsEqualIID(iid, *accepted)) {
      *object = self;
      return S_OK;
    }
  }
  *object = NULL;
  return E_NOINTERFACE;
}

/* Counts are constant because the objects sit in static storage for the whole process, so no
   Release ever frees one. */
static ULONG STDMETHODCALLTYPE StaticAddRef(void* self) {
  (void)self;
  return 2;
}

static ULONG STDMETHODCALLTYPE StaticRelease(void* self) {
  (void)self;
  return 1;
}

/* ---- script object ---- */

static HRESULT STDMETHODCALLTYPE Script_QueryInterface(IDispatch* self, REFIID iid, void** object) {
  static const IID* const accepted[] = {&IID_IUnknown, &IID_IDispatch, NULL};
  return AnswerFor(self, iid, accepted, object);
}

/* Accepts exactly one name and matches it case-sensitively; with functions Init,Run, the name Run
   gets DISPID 2. */
static HRESULT STDMETHODCALLTYPE Script_GetIDsOfNames(IDispatch* self, REFIID iid, LPOLESTR* names, UINT count,
                                                      LCID locale, DISPID* ids) {
  Script* script = (Script*)self;
  int i;
  (void)iid;
  (void)locale;
  if (count != 1) return E_INVALIDARG;
  for (i = 0; i < script->functionCount; ++i) {
    if (lstrcmpW(script->functions[i], names[0]) == 0) {
      ids[0] = i + 1;
      return S_OK;
    }
  }
  ids[0] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

/* Records a call made by name on a page script and answers with the integer 1. */
static HRESULT STDMETHODCALLTYPE Script_Invoke(IDispatch* self, DISPID id, REFIID iid, LCID locale, WORD flags,
                                               DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                               UINT* argumentError) {
  Script* script = (Script*)self;
  char line[96];
  (void)iid;
  (void)locale;
  (void)exception;
  (void)argumentError;
  /* Only DISPIDs handed out by Script_GetIDsOfNames, 1 through functionCount, are accepted. */
  if (id < 1 || id > script->functionCount) return DISP_E_MEMBERNOTFOUND;
  /* Property gets and puts, and calls with any argument, are rejected, so only a bare method call
     such as Run() is logged. */
  if (!(flags & DISPATCH_METHOD) || (params && params->cArgs != 0)) return DISP_E_BADPARAMCOUNT;
  snprintf(line, sizeof line, "%s:%ls\n", script->owner, script->functions[id - 1]);
  /* Appends no more than the space left before the terminator. */
  strncat(g_log, line, sizeof g_log - strlen(g_log) - 1);
  if (result) {
    VariantInit(result);
    result->vt = VT_I4;
    result->lVal = 1;
  }
  return S_OK;
}

/* Interface members not named here stay NULL. */
static IDispatchVtbl g_scriptVtbl = {
    .QueryInterface = Script_QueryInterface,
    .AddRef = (ULONG(STDMETHODCALLTYPE*)(IDispatch*))StaticAddRef,
    .Release = (ULONG(STDMETHODCALLTYPE*)(IDispatch*))StaticRelease,
    .GetIDsOfNames = Script_GetIDsOfNames,
    .Invoke = Script_Invoke,
};

/* ---- document ---- */

static HRESULT STDMETHODCALLTYPE Document_QueryInterface(IHTMLDocument2* self, REFIID iid, void** object) {
  static const IID* const accepted[] = {&IID_IUnknown, &IID_IDispatch, &IID_IHTMLDocument, &IID_IHTMLDocument2, NULL};
  return AnswerFor(self, iid, accepted, object);
}

/* The script object is embedded in its document, so every call on one document returns the same
   pointer. */
static HRESULT STDMETHODCALLTYPE Document_get_Script(IHTMLDocument2* self, IDispatch** script) {
  *script = &((Document*)self)->script.dispatch;
  return S_OK;
}

/* Only a browser's top document has a collection; frame documents answer E_NOINTERFACE with NULL. */
static HRESULT STDMETHODCALLTYPE Document_get_frames(IHTMLDocument2* self, IHTMLFramesCollection2** frames) {
  Document* document = (Document*)self;
  if (!document->frames) {
    *frames = NULL;
    return E_NOINTERFACE;
  }
  *frames = &document->frames->collection;
  return S_OK;
}

/* A document without an address fails, as one being torn down may. */
static HRESULT UrlOf(const Document* document, BSTR* url) {
  *url = NULL;
  /* The stored text is kept but not returned while hasUrl is clear. */
  if (!document->hasUrl) return E_FAIL;
  *url = SysAllocString(document->url);
  /* A NULL from SysAllocString is reported as E_OUTOFMEMORY. */
  return *url ? S_OK : E_OUTOFMEMORY;
}

static HRESULT STDMETHODCALLTYPE Document_get_URL(IHTMLDocument2* self, BSTR* url) {
  return UrlOf((Document*)self, url);
}

static IHTMLDocument2Vtbl g_documentVtbl = {
    .QueryInterface = Document_QueryInterface,
    .AddRef = (ULONG(STDMETHODCALLTYPE*)(IHTMLDocument2*))StaticAddRef,
    .Release = (ULONG(STDMETHODCALLTYPE*)(IHTMLDocument2*))StaticRelease,
    .get_Script = Document_get_Script,
    .get_frames = Document_get_frames,
    .get_URL = Document_get_URL,
};

/* ---- frames ---- */

static HRESULT STDMETHODCALLTYPE Frames_QueryInterface(IHTMLFramesCollection2* self, REFIID iid, void** object) {
  static const IID* const accepted[] = {&IID_IUnknown, &IID_IDispatch, &IID_IHTMLFramesCollection2, NULL};
  return AnswerFor(self, iid, accepted, object);
}

static HRESULT STDMETHODCALLTYPE Frames_get_length(IHTMLFramesCollection2* self, LONG* length) {
  *length = ((Frames*)self)->count;
  return S_OK;
}

/* Only a VT_I4 index from 0 to count - 1 works; the frame's IHTMLWindow2 is returned as its
   IDispatch because that interface begins with the IDispatch methods. */
static HRESULT STDMETHODCALLTYPE Frames_item(IHTMLFramesCollection2* self, VARIANT* index, VARIANT* result) {
  Frames* frames = (Frames*)self;
  if (index->vt != VT_I4 || index->lVal < 0 || index->lVal >= frames->count) return E_INVALIDARG;
  VariantInit(result);
  result->vt = VT_DISPATCH;
  result->pdispVal = (IDispatch*)&frames->windows[index->lVal].window;
  return S_OK;
}

static IHTMLFramesCollection2Vtbl g_framesVtbl = {
    .QueryInterface = Frames_QueryInterface,
    .AddRef = (ULONG(STDMETHODCALLTYPE*)(IHTMLFramesCollection2*))StaticAddRef,
    .Release = (ULONG(STDMETHODCALLTYPE*)(IHTMLFramesCollection2*))StaticRelease,
    .item = Frames_item,
    .get_length = Frames_get_length,
};

/* ---- frame window ---- */

static HRESULT STDMETHODCALLTYPE FrameWindow_QueryInterface(IHTMLWindow2* self, REFIID iid, void** object) {
  static const IID* const accepted[] = {&IID_IUnknown, &IID_IDispatch, &IID_IHTMLWindow2, NULL};
  return AnswerFor(self, iid, accepted, object);
}

static HRESULT STDMETHODCALLTYPE FrameWindow_get_document(IHTMLWindow2* self, IHTMLDocument2** document) {
  *document = &((FrameWindow*)self)->document.document;
  return S_OK;
}

static IHTMLWindow2Vtbl g_frameWindowVtbl = {
    .QueryInterface = FrameWindow_QueryInterface,
    .AddRef = (ULONG(STDMETHODCALLTYPE*)(IHTMLWindow2*))StaticAddRef,
    .Release = (ULONG(STDMETHODCALLTYPE*)(IHTMLWindow2*))StaticRelease,
    .get_document = FrameWindow_get_document,
};

/* ---- browser ---- */

static HRESULT STDMETHODCALLTYPE Browser_QueryInterface(IWebBrowser2* self, REFIID iid, void** object) {
  static const IID* const accepted[] = {&IID_IUnknown,       &IID_IDispatch,    &IID_IWebBrowser,
                                        &IID_IWebBrowserApp, &IID_IWebBrowser2, NULL};
  return AnswerFor(self, iid, accepted, object);
}

/* Always returns the top document, never a frame's. */
static HRESULT STDMETHODCALLTYPE Browser_get_Document(IWebBrowser2* self, IDispatch** document) {
  *document = (IDispatch*)&((Browser*)self)->document.document;
  return S_OK;
}

/* The browser's address is its top document's, so clearing frame -1 makes both get_URL and
   get_LocationURL fail. */
static HRESULT STDMETHODCALLTYPE Browser_get_LocationURL(IWebBrowser2* self, BSTR* url) {
  return UrlOf(&((Browser*)self)->document, url);
}

static IWebBrowser2Vtbl g_browserVtbl = {
    .QueryInterface = Browser_QueryInterface,
    .AddRef = (ULONG(STDMETHODCALLTYPE*)(IWebBrowser2*))StaticAddRef,
    .Release = (ULONG(STDMETHODCALLTYPE*)(IWebBrowser2*))StaticRelease,
    .get_Document = Browser_get_Document,
    .get_LocationURL = Browser_get_LocationURL,
};

/* ---- a control's client site: its container is the top document ---- */

static HRESULT STDMETHODCALLTYPE ClientSite_QueryInterface(IOleClientSite* self, REFIID iid, void** object) {
  static const IID* const accepted[] = {&IID_IUnknown, &IID_IOleClientSite, NULL};
  return AnswerFor(self, iid, accepted, object);
}

/* The container returned belongs to the same Browser as this client site. */
static HRESULT STDMETHODCALLTYPE ClientSite_GetContainer(IOleClientSite* self, IOleContainer** container) {
  *container = &CONTAINING(Browser, clientSite, self)->container;
  return S_OK;
}

static IOleClientSiteVtbl g_clientSiteVtbl = {
    .QueryInterface = ClientSite_QueryInterface,
    .AddRef = (ULONG(STDMETHODCALLTYPE*)(IOleClientSite*))StaticAddRef,
    .Release = (ULONG(STDMETHODCALLTYPE*)(IOleClientSite*))StaticRelease,
    .GetContainer = ClientSite_GetContainer,
};

/* A request for IHTMLDocument2 is answered with the browser's top document, a different object, so
   a control can reach its page from its container; every other IID stays on the container. */
static HRESULT STDMETHODCALLTYPE Container_QueryInterface(IOleContainer* self, REFIID iid, void** object) {
  static const IID* const accepted[] = {&IID_IUnknown, &IID_IParseDisplayName, &IID_IOleContainer, NULL};
  if (IsEqualIID(iid, &IID_IHTMLDocument2)) {
    *object = &CONTAINING(Browser, container, self)->document.document;
    return S_OK;
  }
  return AnswerFor(self, iid, accepted, object);
}

static IOleContainerVtbl g_containerVtbl = {
    .QueryInterface = Container_QueryInterface,
    .AddRef = (ULONG(STDMETHODCALLTYPE*)(IOleContainer*))StaticAddRef,
    .Release = (ULONG(STDMETHODCALLTYPE*)(IOleContainer*))StaticRelease,
};

/* ---- a script-created object's site: services that reach the browser ---- */

static HRESULT STDMETHODCALLTYPE Services_QueryInterface(IServiceProvider* self, REFIID iid, void** object) {
  static const IID* const accepted[] = {&IID_IUnknown, &IID_IServiceProvider, NULL};
  return AnswerFor(self, iid, accepted, object);
}

/* Only SID_SWebBrowserApp is served, and the requested IID must be one the browser itself accepts. */
static HRESULT STDMETHODCALLTYPE Services_QueryService(IServiceProvider* self, REFGUID service, REFIID iid,
                                                       void** object) {
  Browser* browser = CONTAINING(Browser, services, self);
  *object = NULL;
  if (!IsEqualGUID(service, &SID_SWebBrowserApp)) return E_NOINTERFACE;
  return Browser_QueryInterface(&browser->browser, iid, object);
}

static IServiceProviderVtbl g_servicesVtbl = {
    .QueryInterface = Services_QueryInterface,
    .AddRef = (ULONG(STDMETHODCALLTYPE*)(IServiceProvider*))StaticAddRef,
    .Release = (ULONG(STDMETHODCALLTYPE*)(IServiceProvider*))StaticRelease,
    .QueryService = Services_QueryService,
};

/* ---- the collection ---- */

static HRESULT STDMETHODCALLTYPE Windows_QueryInterface(IShellWindows* self, REFIID iid, void** object) {
  static const IID* const accepted[] = {&IID_IUnknown, &IID_IDispatch, &IID_IShellWindows, NULL};
  return AnswerFor(self, iid, accepted, object);
}

static HRESULT STDMETHODCALLTYPE Windows_get_Count(IShellWindows* self, LONG* count) {
  (void)self;
  *count = g_browserCount;
  return S_OK;
}

/* An index that is out of range or not VT_I4 gives S_FALSE with a NULL item instead of an error
   code. */
static HRESULT STDMETHODCALLTYPE Windows_Item(IShellWindows* self, VARIANT index, IDispatch** item) {
  (void)self;
  *item = NULL;
  if (index.vt != VT_I4 || index.lVal < 0 || index.lVal >= g_browserCount) return S_FALSE;
  *item = (IDispatch*)&g_browsers[index.lVal].browser;
  return S_OK;
}

static IShellWindowsVtbl g_windowsVtbl = {
    .QueryInterface = Windows_QueryInterface,
    .AddRef = (ULONG(STDMETHODCALLTYPE*)(IShellWindows*))StaticAddRef,
    .Release = (ULONG(STDMETHODCALLTYPE*)(IShellWindows*))StaticRelease,
    .get_Count = Windows_get_Count,
    .Item = Windows_Item,
};

/* The single collection: every CreateInstance returns this object, so all callers see the same
   windows. */
static IShellWindows g_windows = {&g_windowsVtbl};

/* ---- class factory and entry points ---- */

static HRESULT STDMETHODCALLTYPE Factory_QueryInterface(IClassFactory* self, REFIID iid, void** object) {
  static const IID* const accepted[] = {&IID_IUnknown, &IID_IClassFactory, NULL};
  return AnswerFor(self, iid, accepted, object);
}

/* Aggregation is refused; otherwise the call is a QueryInterface on the shared collection. */
static HRESULT STDMETHODCALLTYPE Factory_CreateInstance(IClassFactory* self, IUnknown* outer, REFIID iid,
                                                        void** object) {
  (void)self;
  if (outer) return CLASS_E_NOAGGREGATION;
  return Windows_QueryInterface(&g_windows, iid, object);
}

static HRESULT STDMETHODCALLTYPE Factory_LockServer(IClassFactory* self, BOOL lock) {
  (void)self;
  (void)lock;
  return S_OK;
}

static IClassFactoryVtbl g_factoryVtbl = {
    .QueryInterface = Factory_QueryInterface,
    .AddRef = (ULONG(STDMETHODCALLTYPE*)(IClassFactory*))StaticAddRef,
    .Release = (ULONG(STDMETHODCALLTYPE*)(IClassFactory*))StaticRelease,
    .CreateInstance = Factory_CreateInstance,
    .LockServer = Factory_LockServer,
};

static IClassFactory g_factory = {&g_factoryVtbl};

/* Only CLSID_ShellWindows is served; any other class gives CLASS_E_CLASSNOTAVAILABLE and NULL. */
HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  if (!IsEqualCLSID(clsid, &CLSID_ShellWindows)) {
    *object = NULL;
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  return Factory_QueryInterface(&g_factory, iid, object);
}

/* The collection stays for the process: the tests configure it in place. */
HRESULT WINAPI DllCanUnloadNow(void) { return S_FALSE; }

/* A NULL url only clears hasUrl and leaves the old text in place; longer addresses are cut to
   MAX_URL - 1 characters. */
static void SetUrl(Document* document, const WCHAR* url) {
  document->hasUrl = url != NULL;
  if (url) lstrcpynW(document->url, url, MAX_URL);
}

/* Splits a comma-separated list: Init,Run gives Init and Run, while NULL or empty gives no
   functions and a,,b gives an empty middle name. */
static void SetUpScript(Script* script, const char* owner, const char* functions) {
  const char* start = functions;
  script->dispatch.lpVtbl = &g_scriptVtbl;
  lstrcpynA(script->owner, owner, sizeof script->owner);
  script->functionCount = 0;
  while (start && *start && script->functionCount < MAX_FUNCTIONS) {
    const char* comma = strchr(start, ',');
    const int length = comma ? (int)(comma - start) : (int)strlen(start);
    const int written = MultiByteToWideChar(CP_ACP, 0, start, length, script->functions[script->functionCount], 31);
    /* Terminates the name at the converted length, because the source piece carries no terminator
       of its own. */
    script->functions[script->functionCount][written] = 0;
    ++script->functionCount;
    start = comma ? comma + 1 : NULL;
  }
}

/* Zeroing every browser also clears frame counts, addresses and vtable pointers, so
   StandIn_AddWindow must set up each browser again. */
void __cdecl StandIn_Reset(void) {
  memset(g_browsers, 0, sizeof g_browsers);
  g_browserCount = 0;
  g_log[0] = 0;
}

/* Wires every interface of the next free browser slot, links its top document to its frame
   collection, and names its script w<index>:top. */
int __cdecl StandIn_AddWindow(const char* functions) {
  Browser* browser;
  char owner[32];
  if (g_browserCount >= MAX_WINDOWS) return -1;
  browser = &g_browsers[g_browserCount];
  browser->browser.lpVtbl = &g_browserVtbl;
  browser->document.document.lpVtbl = &g_documentVtbl;
  browser->document.frames = &browser->frames;
  browser->frames.collection.lpVtbl = &g_framesVtbl;
  browser->clientSite.lpVtbl = &g_clientSiteVtbl;
  browser->container.lpVtbl = &g_containerVtbl;
  browser->services.lpVtbl = &g_servicesVtbl;
  SetUrl(&browser->document, DEFAULT_URL);
  snprintf(owner, sizeof owner, "w%d:top", g_browserCount);
  SetUpScript(&browser->document.script, owner, functions);
  return g_browserCount++;
}

/* A window index that is out of range, or a window that already has MAX_FRAMES frames, is silently
   ignored. */
void __cdecl StandIn_AddFrame(int window, const char* functions) {
  Frames* frames;
  FrameWindow* frame;
  char owner[32];
  if (window < 0 || window >= g_browserCount) return;
  frames = &g_browsers[window].frames;
  if (frames->count >= MAX_FRAMES) return;
  frame = &frames->windows[frames->count];
  frame->window.lpVtbl = &g_frameWindowVtbl;
  frame->document.document.lpVtbl = &g_documentVtbl;
  frame->document.frames = NULL;
  SetUrl(&frame->document, DEFAULT_URL);
  snprintf(owner, sizeof owner, "w%d:frame%d", window, frames->count);
  SetUpScript(&frame->document.script, owner, functions);
  ++frames->count;
}

/* Any negative frame selects the top document; otherwise it must be a frame that has already been
   added. */
static Document* DocumentAt(int window, int frame) {
  if (window < 0 || window >= g_browserCount) return NULL;
  if (frame < 0) return &g_browsers[window].document;
  if (frame >= g_browsers[window].frames.count) return NULL;
  return &g_browsers[window].frames.windows[frame].document;
}

void __cdecl StandIn_SetUrl(int window, int frame, const char* url) {
  Document* document = DocumentAt(window, frame);
  WCHAR wide[MAX_URL];
  if (!document) return;
  if (!url) {
    SetUrl(document, NULL);
    return;
  }
  /* Converts at most MAX_URL - 1 characters; a conversion that fails returns 0, which leaves an
     empty address that still counts as set. */
  wide[MultiByteToWideChar(CP_UTF8, 0, url, -1, wide, MAX_URL - 1)] = 0;
  SetUrl(document, wide);
}

/* NULL for an unknown window; otherwise the embedded site, which lasts until the process ends. */
IUnknown* __cdecl StandIn_ClientSite(int window) {
  if (window < 0 || window >= g_browserCount) return NULL;
  return (IUnknown*)&g_browsers[window].clientSite;
}

IUnknown* __cdecl StandIn_ServiceSite(int window) {
  if (window < 0 || window >= g_browserCount) return NULL;
  return (IUnknown*)&g_browsers[window].services;
}

/* Returns the live buffer, which grows with later calls and is emptied by StandIn_Reset. */
const char* __cdecl StandIn_CallLog(void) { return g_log; }
