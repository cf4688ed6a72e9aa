/*
 * Implements the control's single connection point and an enumerator over it. EventConnectionPoint
 * keeps each advised sink in a vector under a cookie that grows by one per successful Advise, and
 * releases the sink on Unadvise or destruction. It borrows its container's reference count, so the
 * container must outlive it. EnumerateOne gives the caller a heap enumerator that holds its own
 * reference to the point for as long as it lives.
 */
#include "controls/certstore/event_source_win32.h"

#include <olectl.h>

#include <new>

namespace zel::certstore {
namespace {

// Yields the one point at position 0 and nothing after that; position_ is 0 before the point is
// handed out and 1 after.
class OnePointEnumerator : public IEnumConnectionPoints {
 public:
  // Takes a reference on the point, which the destructor gives back.
  OnePointEnumerator(IConnectionPoint* point, ULONG position) : point_(point), position_(position) {
    point_->AddRef();
  }

  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid != IID_IUnknown && iid != IID_IEnumConnectionPoints) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<IEnumConnectionPoints*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG refs = --refs_;
    if (refs == 0) delete this;
    return refs;
  }

  // Returns S_FALSE when fewer than count points were given. For example, count 3 at position 0
  // gives one point and fetched 1, and any call at position 1 gives none. fetched may be null only
  // when count is at most 1.
  STDMETHODIMP Next(ULONG count, IConnectionPoint** points, ULONG* fetched) override {
    if (!points || (count > 1 && !fetched)) return E_POINTER;
    ULONG given = 0;
    if (count > 0 && position_ == 0) {
      point_->AddRef();
      points[0] = point_;
      position_ = given = 1;
    }
    if (fetched) *fetched = given;
    return given == count ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) override {
    // For example, at position 0 Skip(1) reaches 1 and succeeds, while Skip(2) stops at 1 and
    // returns S_FALSE.
    const bool enough = position_ + count <= 1;
    position_ = enough ? position_ + count : 1;
    return enough ? S_OK : S_FALSE;
  }
  STDMETHODIMP Reset() override {
    position_ = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(IEnumConnectionPoints** copy) override {
    if (!copy) return E_POINTER;
    *copy = new (std::nothrow) OnePointEnumerator(point_, position_);
    if (!*copy) return E_OUTOFMEMORY;
    (*copy)->AddRef();
    return S_OK;
  }

 private:
  virtual ~OnePointEnumerator() { point_->Release(); }

  // Starts at 0; the creator's AddRef makes it 1, and the Release that brings it back to 0 deletes
  // the object.
  ULONG refs_ = 0;
  IConnectionPoint* point_;
  ULONG position_;
};

}  // namespace

EventConnectionPoint::~EventConnectionPoint() {
  // Drops the reference that Advise kept for each sink still connected.
  for (const Connection& connection : connections_) connection.sink->Release();
}

STDMETHODIMP EventConnectionPoint::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid != IID_IUnknown && iid != IID_IConnectionPoint) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  *object = static_cast<IConnectionPoint*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP EventConnectionPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = events_;
  return S_OK;
}

STDMETHODIMP EventConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (!container) return E_POINTER;
  container_->AddRef();
  *container = container_;
  return S_OK;
}

// A sink must implement the event interface or, as script engines' sinks
// do, IDispatch.
STDMETHODIMP EventConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!cookie) return E_POINTER;
  *cookie = 0;
  if (!sink) return E_POINTER;
  IUnknown* events = nullptr;
  // Falls back to IDispatch. Whichever query succeeds supplies the reference that is stored, and
  // Unadvise releases that same reference.
  if (FAILED(sink->QueryInterface(events_, reinterpret_cast<void**>(&events))) &&
      FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&events)))) {
    return CONNECT_E_CANNOTCONNECT;
  }
  try {
    // If storing fails, the reference is returned and no cookie is used up.
    connections_.push_back({nextCookie_, events});
  } catch (...) {
    events->Release();
    return E_OUTOFMEMORY;
  }
  *cookie = nextCookie_++;
  return S_OK;
}

STDMETHODIMP EventConnectionPoint::Unadvise(DWORD cookie) {
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    if (it->cookie != cookie) continue;
    // The sink is copied out before erase, because erase invalidates the iterator.
    IUnknown* sink = it->sink;
    connections_.erase(it);
    sink->Release();
    return S_OK;
  }
  return CONNECT_E_NOCONNECTION;
}

STDMETHODIMP EventConnectionPoint::EnumConnections(IEnumConnections** connections) {
  if (connections) *connections = nullptr;
  // Connections cannot be enumerated, but the out pointer is still cleared.
  return E_NOTIMPL;
}

HRESULT EnumerateOne(IConnectionPoint* point, IEnumConnectionPoints** points) {
  if (!points) return E_POINTER;
  *points = new (std::nothrow) OnePointEnumerator(point, 0);
  if (!*points) return E_OUTOFMEMORY;
  (*points)->AddRef();
  return S_OK;
}

}  // namespace zel::certstore
