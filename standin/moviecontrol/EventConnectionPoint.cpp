// The control's one connection point: advising and unadvising the event sinks.
#include "EventConnectionPoint.h"

#include <algorithm>

#include "FlashControl.h"
#include "StandinGuids.h"

namespace standin {

// Releases every advised sink still held.
EventConnectionPoint::~EventConnectionPoint() {
    Clear();
}

void EventConnectionPoint::Clear() {
    sinks_.clear();
}

STDMETHODIMP EventConnectionPoint::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) {
        return E_POINTER;
    }
    if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
        *ppv = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

// The connection point has no reference count of its own: each reference to it is a reference to
// the owning control, which keeps the owner alive.
STDMETHODIMP_(ULONG) EventConnectionPoint::AddRef() {
    return owner_->AddRef();
}

STDMETHODIMP_(ULONG) EventConnectionPoint::Release() {
    return owner_->Release();
}

STDMETHODIMP EventConnectionPoint::GetConnectionInterface(IID* iid) {
    if (!iid) {
        return E_POINTER;
    }
    *iid = kDiidShockwaveFlashEvents;
    return S_OK;
}

STDMETHODIMP EventConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (!container) {
        return E_POINTER;
    }
    *container = static_cast<IConnectionPointContainer*>(owner_);
    owner_->AddRef();
    return S_OK;
}

STDMETHODIMP EventConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (!sink || !cookie) {
        return E_POINTER;
    }
    *cookie = 0;
    win::ComPtr<IDispatch> dispatch;
    // The sink is asked for the event interface first and for plain IDispatch only when that
    // fails; PutVoid clears the first attempt's result before the second try.
    if (FAILED(sink->QueryInterface(kDiidShockwaveFlashEvents, dispatch.PutVoid())) &&
        FAILED(sink->QueryInterface(IID_IDispatch, dispatch.PutVoid()))) {
        return CONNECT_E_CANNOTCONNECT;
    }
    *cookie = nextCookie_++;
    sinks_.emplace_back(*cookie, std::move(dispatch));
    return S_OK;
}

STDMETHODIMP EventConnectionPoint::Unadvise(DWORD cookie) {
    // Unknown cookies, including a cookie already unadvised, return CONNECT_E_NOCONNECTION.
    auto it = std::find_if(sinks_.begin(), sinks_.end(), [cookie](const auto& p) { return p.first == cookie; });
    if (it == sinks_.end()) {
        return CONNECT_E_NOCONNECTION;
    }
    // The sink goes after the list is consistent again: its release may call back.
    const win::ComPtr<IDispatch> sink = std::move(it->second);
    sinks_.erase(it);
    return S_OK;
}

STDMETHODIMP EventConnectionPoint::EnumConnections(IEnumConnections** e) {
    if (e) {
        *e = nullptr;
    }
    return E_NOTIMPL;
}

// Each sink is copied with its own reference, so a sink that unadvises itself during an event
// cannot invalidate the list the caller is iterating.
std::vector<win::ComPtr<IDispatch>> EventConnectionPoint::Sinks() const {
    std::vector<win::ComPtr<IDispatch>> out;
    for (const auto& [cookie, sink] : sinks_) {
        out.push_back(sink.Copy());
    }
    return out;
}

}  // namespace standin
