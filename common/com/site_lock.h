// Which page hosts a control, learnt from its sites, and whether that page
// may use it. A control sited on a web page serves only the origins the
// build allows; a control with no page behind its sites (no site at all,
// or a script host such as cscript) serves its caller as before, since a
// local script already runs as the user.
#pragma once

#include <windows.h>
#include <mshtml.h>
#include <ocidl.h>

#include <string>
#include <vector>

#include "common/com/com_ptr.h"

namespace zel::com {

// The allowed page origins compiled into this module (see
// zel_control_sites in this folder's CMakeLists.txt).
const std::vector<std::string>& ControlSites();

// True when the document's own URL is on the list.
bool DocumentOnAllowedSite(IHTMLDocument2* document);

class SiteLock {
 public:
  // IOleObject::SetClientSite and IObjectWithSite::SetSite; null clears.
  void SetClientSite(IUnknown* site) { Keep(clientSite_, site); }
  void SetSite(IUnknown* site) { Keep(site_, site); }
  // IObjectWithSite::GetSite.
  HRESULT GetSite(REFIID iid, void** site) const;

  // S_OK, or E_ACCESSDENIED for a page that is not on the list or whose
  // address cannot be learnt.
  HRESULT Check() const;

 private:
  static void Keep(ComPtr<IUnknown>& owner, IUnknown* site) {
    if (site) site->AddRef();
    owner.Reset(site);
  }

  ComPtr<IUnknown> clientSite_;
  ComPtr<IUnknown> site_;
};

}  // namespace zel::com
