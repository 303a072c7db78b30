// The control's one connection point, for the event dispatch interface: the sinks the host advised.
#pragma once

#include <ocidl.h>
#include <windows.h>

#include <utility>
#include <vector>

#include "win/ComPtr.h"

namespace standin {

class FlashControl;

// The one connection point, for the event dispatch interface.
class EventConnectionPoint final : public IConnectionPoint {
public:
    explicit EventConnectionPoint(FlashControl* owner) : owner_(owner) {}
    ~EventConnectionPoint();

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetConnectionInterface(IID* iid) override;
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) override;
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
    STDMETHODIMP Unadvise(DWORD cookie) override;
    STDMETHODIMP EnumConnections(IEnumConnections** e) override;

    // References to every sink, for one event.
    std::vector<win::ComPtr<IDispatch>> Sinks() const;
    void Clear();

private:
    FlashControl* owner_;
    std::vector<std::pair<DWORD, win::ComPtr<IDispatch>>> sinks_;
    DWORD nextCookie_ = 1;
};

}  // namespace standin
