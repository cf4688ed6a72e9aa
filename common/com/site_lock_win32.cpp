/*
 * Finds the page behind a control's sites and checks that page's URL against the allowed origins.
 * PageOfSite first tries the client site's container document and then the browser reached through
 * the site's services. Either route marks the site as on a page even when its URL cannot be read.
 * Check examines both sites and denies access if either is on a page whose URL is empty or not
 * allowed. Sites with no page behind them pass.
 */
#include "common/com/site_lock.h"

#include <exdisp.h>
#include <servprov.h>
#include <shlguid.h>

#include "common/page_origin.h"
#include "common/win/text.h"

namespace zel::com {
namespace {

struct SitePage {
  // When onPage is true but url stays empty because the URL query failed, UrlAllowed rejects the
  // page.
  bool onPage = false;
  std::wstring url;
};

std::wstring TakeText(BSTR text) {
  UniqueBstr owner(text);
  // The length comes from SysStringLen, so embedded nulls are kept; a null BSTR gives an empty
  // string.
  return text ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

bool UrlAllowed(const std::wstring& url) {
  // An empty URL, including one that could not be read, is refused before the origin check.
  if (url.empty()) return false;
  return OriginAllowed(FromWide(url, CP_UTF8), ControlSites());
}

// The document the control sits in, through its container: in a frame this
// is the frame's own document, not the top-level page.
bool DocumentOfClientSite(IUnknown* site, SitePage& page) {
  ComPtr<IOleClientSite> clientSite;
  if (FAILED(site->QueryInterface(IID_IOleClientSite, ReceiveAs(clientSite)))) return false;
  ComPtr<IOleContainer> container;
  if (FAILED(clientSite->GetContainer(container.Receive())) || !container) return false;
  ComPtr<IHTMLDocument2> document;
  if (FAILED(container->QueryInterface(IID_IHTMLDocument2, ReceiveAs(document)))) return false;
  page.onPage = true;
  BSTR url = nullptr;
  if (SUCCEEDED(document->get_URL(&url))) page.url = TakeText(url);
  return true;
}

// A script-created object's site reaches the browser through services.
bool BrowserOfServices(IUnknown* site, SitePage& page) {
  ComPtr<IServiceProvider> services;
  if (FAILED(site->QueryInterface(IID_IServiceProvider, ReceiveAs(services)))) return false;
  ComPtr<IWebBrowser2> browser;
  if (FAILED(services->QueryService(SID_SWebBrowserApp, IID_IWebBrowser2, ReceiveAs(browser))) || !browser) {
    return false;
  }
  page.onPage = true;
  BSTR url = nullptr;
  if (SUCCEEDED(browser->get_LocationURL(&url))) page.url = TakeText(url);
  return true;
}

SitePage PageOfSite(IUnknown* site) {
  SitePage page;
  // A null site leaves onPage false, so an unset site never causes a denial.
  if (site && !DocumentOfClientSite(site, page)) BrowserOfServices(site, page);
  return page;
}

}  // namespace

bool DocumentOnAllowedSite(IHTMLDocument2* document) {
  BSTR url = nullptr;
  if (!document || FAILED(document->get_URL(&url))) return false;
  return UrlAllowed(TakeText(url));
}

HRESULT SiteLock::GetSite(REFIID iid, void** site) const {
  if (!site) return E_POINTER;
  *site = nullptr;
  // When no site has been set, the call answers E_FAIL with *site left null.
  return site_ ? site_->QueryInterface(iid, site) : E_FAIL;
}

HRESULT SiteLock::Check() const {
  for (IUnknown* site : {clientSite_.Get(), site_.Get()}) {
    const SitePage page = PageOfSite(site);
    if (page.onPage && !UrlAllowed(page.url)) return E_ACCESSDENIED;
  }
  return S_OK;
}

}  // namespace zel::com
