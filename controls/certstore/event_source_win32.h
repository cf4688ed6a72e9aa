// The control's event source: one connection point for its event
// interface, which has no members, so nothing is ever fired. Hosts that
// follow IProvideClassInfo2::GetGUID find the connection point and may
// advise and unadvise as for any control.
#pragma once

#include <windows.h>
#include <ocidl.h>

#include <vector>

#include "common/com/com_ptr.h"

namespace zel::certstore {

class EventConnectionPoint : public IConnectionPoint {
 public:
  // `container` owns this object and lends it its reference count.
  EventConnectionPoint(IConnectionPointContainer* container, const IID& events)
      : container_(container), events_(events) {}
  ~EventConnectionPoint();

  const IID& Events() const { return events_; }

  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override { return container_->AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return container_->Release(); }

  STDMETHODIMP GetConnectionInterface(IID* iid) override;
  STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) override;
  STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
  STDMETHODIMP Unadvise(DWORD cookie) override;
  STDMETHODIMP EnumConnections(IEnumConnections** connections) override;

 private:
  struct Connection {
    DWORD cookie;
    IUnknown* sink;
  };

  IConnectionPointContainer* container_;
  IID events_;
  std::vector<Connection> connections_;
  DWORD nextCookie_ = 1;
};

// IConnectionPointContainer::EnumConnectionPoints: an enumerator over the
// one connection point.
HRESULT EnumerateOne(IConnectionPoint* point, IEnumConnectionPoints** points);

}  // namespace zel::certstore
