// The control's dispatch members: names, dispatch identifiers, argument conversion and the call log.
#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "FlashControl.h"
#include "StandinLog.h"
#include "win/Variant.h"

namespace standin {

namespace {

enum class Kind { kProperty, kReadOnly, kMethod };

struct Member {
    const wchar_t* name;
    DISPID id;
    Kind kind;
    int args;  // methods: number of arguments
};

// Dispatch identifiers as in the control's public type library.
constexpr Member kMembers[] = {
    {L"ReadyState", -525, Kind::kReadOnly, 0},
    {L"TotalFrames", 124, Kind::kReadOnly, 0},
    {L"Playing", 125, Kind::kProperty, 0},
    {L"Quality", 105, Kind::kProperty, 0},
    {L"ScaleMode", 120, Kind::kProperty, 0},
    {L"AlignMode", 121, Kind::kProperty, 0},
    {L"BackgroundColor", 123, Kind::kProperty, 0},
    {L"Loop", 106, Kind::kProperty, 0},
    {L"Movie", 102, Kind::kProperty, 0},
    {L"FrameNum", 107, Kind::kProperty, 0},
    {L"SetZoomRect", 109, Kind::kMethod, 4},
    {L"Zoom", 118, Kind::kMethod, 1},
    {L"Pan", 119, Kind::kMethod, 3},
    {L"Play", 112, Kind::kMethod, 0},
    {L"Stop", 113, Kind::kMethod, 0},
    {L"Back", 114, Kind::kMethod, 0},
    {L"Forward", 115, Kind::kMethod, 0},
    {L"Rewind", 116, Kind::kMethod, 0},
    {L"StopPlay", 126, Kind::kMethod, 0},
    {L"GotoFrame", 127, Kind::kMethod, 1},
    {L"CurrentFrame", 128, Kind::kMethod, 0},
    {L"IsPlaying", 129, Kind::kMethod, 0},
    {L"PercentLoaded", 130, Kind::kMethod, 0},
    {L"FrameLoaded", 131, Kind::kMethod, 1},
    {L"FlashVersion", 132, Kind::kMethod, 0},
    {L"WMode", 133, Kind::kProperty, 0},
    {L"SAlign", 134, Kind::kProperty, 0},
    {L"Menu", 135, Kind::kProperty, 0},
    {L"Base", 136, Kind::kProperty, 0},
    {L"Scale", 137, Kind::kProperty, 0},
    {L"DeviceFont", 138, Kind::kProperty, 0},
    {L"EmbedMovie", 139, Kind::kProperty, 0},
    {L"BGColor", 140, Kind::kProperty, 0},
    {L"Quality2", 141, Kind::kProperty, 0},
    {L"LoadMovie", 142, Kind::kMethod, 2},
    {L"TGotoFrame", 143, Kind::kMethod, 2},
    {L"TGotoLabel", 144, Kind::kMethod, 2},
    {L"TCurrentFrame", 145, Kind::kMethod, 1},
    {L"TCurrentLabel", 146, Kind::kMethod, 1},
    {L"TPlay", 147, Kind::kMethod, 1},
    {L"TStopPlay", 148, Kind::kMethod, 1},
    {L"SetVariable", 151, Kind::kMethod, 2},
    {L"GetVariable", 152, Kind::kMethod, 1},
    {L"TCallFrame", 155, Kind::kMethod, 2},
    {L"TCallLabel", 156, Kind::kMethod, 2},
    {L"SWRemote", 159, Kind::kProperty, 0},
    {L"FlashVars", 170, Kind::kProperty, 0},
    {L"AllowScriptAccess", 171, Kind::kProperty, 0},
    {L"MovieData", 190, Kind::kProperty, 0},
};

const Member* FindMember(DISPID id) {
    for (const Member& m : kMembers) {
        if (m.id == id) {
            return &m;
        }
    }
    return nullptr;
}

const wchar_t* const kScaleNames[] = {L"ShowAll", L"NoBorder", L"ExactFit", L"NoScale"};

std::string Narrow(const std::wstring& w) {
    int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(std::max(n, 0)), '\0');
    if (n > 0) {
        WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    }
    return s;
}

// Thrown inside a member for a failure the caller sees as the member's HRESULT.
struct MemberError {
    HRESULT hr;
    const char* why;
};

class Args {
public:
    Args(DISPPARAMS* p) : p_(p) {}
    UINT Count() const { return p_ ? p_->cArgs : 0; }
    // Arguments arrive last first.
    VARIANT* Raw(UINT i) const { return &p_->rgvarg[p_->cArgs - 1 - i]; }
    LONG Int(UINT i) const {
        win::Variant v;
        if (FAILED(VariantChangeType(v.Get(), Raw(i), 0, VT_I4))) {
            throw MemberError{DISP_E_TYPEMISMATCH, "argument is no number"};
        }
        return v->lVal;
    }
    bool Bool(UINT i) const {
        win::Variant v;
        if (FAILED(VariantChangeType(v.Get(), Raw(i), 0, VT_BOOL))) {
            throw MemberError{DISP_E_TYPEMISMATCH, "argument is no boolean"};
        }
        return v->boolVal != VARIANT_FALSE;
    }
    std::wstring Text(UINT i) const {
        win::Variant v;
        if (FAILED(VariantChangeType(v.Get(), Raw(i), 0, VT_BSTR))) {
            throw MemberError{DISP_E_TYPEMISMATCH, "argument is no text"};
        }
        return std::wstring(v->bstrVal ? v->bstrVal : L"", v->bstrVal ? SysStringLen(v->bstrVal) : 0);
    }

private:
    DISPPARAMS* p_;
};

// An argument as the call log shows it: its text, or "?".
std::string Shown(VARIANT* value) {
    win::Variant text;
    return SUCCEEDED(VariantChangeType(text.Get(), value, 0, VT_BSTR)) && text->bstrVal
               ? Narrow(std::wstring(text->bstrVal, SysStringLen(text->bstrVal)))
               : std::string("?");
}

bool IsRootTarget(const std::wstring& t) {
    return t.empty() || t == L"/" || _wcsicmp(t.c_str(), L"_root") == 0 || _wcsicmp(t.c_str(), L"_level0") == 0 ||
           _wcsicmp(t.c_str(), L"_level0/") == 0;
}

}  // namespace

std::string FlashControl::ToMovieText(const wchar_t* text) const {
    std::wstring w(text ? text : L"");
    // Movies of version 6 and later keep text in UTF-8, older ones in the system code page.
    UINT cp = (!movie_ || movie_->version >= 6) ? CP_UTF8 : CP_ACP;
    int n = WideCharToMultiByte(cp, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(std::max(n, 0)), '\0');
    if (n > 0) {
        WideCharToMultiByte(cp, 0, w.c_str(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    }
    return s;
}

std::wstring FlashControl::FromMovieText(const std::string& text) const {
    UINT cp = (!movie_ || movie_->version >= 6) ? CP_UTF8 : CP_ACP;
    int n = MultiByteToWideChar(cp, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(std::max(n, 0)), L'\0');
    if (n > 0) {
        MultiByteToWideChar(cp, 0, text.c_str(), static_cast<int>(text.size()), w.data(), n);
    }
    return w;
}

void FlashControl::ResetView() {
    if (movie_) {
        view_ = movie_->stage;
    }
    viewSet_ = false;
}

STDMETHODIMP FlashControl::GetTypeInfoCount(UINT* count) {
    if (!count) {
        return E_POINTER;
    }
    *count = 0;
    return S_OK;
}

STDMETHODIMP FlashControl::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info) {
        *info = nullptr;
    }
    return E_NOTIMPL;
}

STDMETHODIMP FlashControl::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    if (!names || !ids) {
        return E_POINTER;
    }
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
    }
    if (count == 0) {
        return S_OK;
    }
    for (const Member& m : kMembers) {
        if (names[0] && _wcsicmp(names[0], m.name) == 0) {
            ids[0] = m.id;
            break;
        }
    }
    if (ids[0] == DISPID_UNKNOWN || count > 1) {
        hr = DISP_E_UNKNOWNNAME;  // no named arguments
    }
    return hr;
}

STDMETHODIMP FlashControl::Invoke(DISPID id,
                                  REFIID,
                                  LCID,
                                  WORD flags,
                                  DISPPARAMS* params,
                                  VARIANT* result,
                                  EXCEPINFO* excep,
                                  UINT* argErr) {
    const Member* m = FindMember(id);
    if (!m) {
        LogLine("call #" + std::to_string(id) + " -> error " + HexResult(DISP_E_MEMBERNOTFOUND));
        return DISP_E_MEMBERNOTFOUND;
    }
    DISPPARAMS empty{nullptr, nullptr, 0, 0};
    if (!params) {
        params = &empty;
    }
    std::string logText;
    HRESULT hr;
    const auto hold = Hold();  // a member may fire events whose handlers release the control
    try {
        hr = InvokeMember(id, flags, params, result, logText);
    } catch (const MemberError& e) {
        hr = e.hr;
        logText += std::string(" (") + e.why + ")";
        if (argErr) {
            *argErr = 0;
        }
    } catch (const std::exception& e) {
        hr = E_FAIL;
        logText += std::string(" (") + e.what() + ")";
    } catch (...) {
        hr = E_FAIL;
    }
    if (FAILED(hr) && excep && hr != DISP_E_TYPEMISMATCH && hr != DISP_E_BADPARAMCOUNT && hr != DISP_E_MEMBERNOTFOUND) {
        excep->scode = hr;
    }
    if (FAILED(hr)) {
        logText += " -> error " + HexResult(hr);
    }
    LogLine(logText);
    return hr;
}

HRESULT FlashControl::InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, std::string& log) {
    const Member& m = *FindMember(id);
    const std::string name = Narrow(m.name);
    Args args(params);
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    win::Variant out;
    auto retInt = [&](LONG v) {
        out->vt = VT_I4;
        out->lVal = v;
        log += " -> " + std::to_string(v);
    };
    auto retBool = [&](bool v) {
        out->vt = VT_BOOL;
        out->boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
        log += std::string(" -> ") + (v ? "true" : "false");
    };
    auto retText = [&](const std::wstring& v) {
        out->vt = VT_BSTR;
        out->bstrVal = SysAllocStringLen(v.c_str(), static_cast<UINT>(v.size()));
        log += " -> " + Quoted(Narrow(v));
    };

    if (m.kind != Kind::kMethod) {
        if (put) {
            if (m.kind == Kind::kReadOnly) {
                log = "put " + name + " -> read-only";
                return DISP_E_MEMBERNOTFOUND;
            }
            if (args.Count() < 1) {
                log = "put " + name;
                return DISP_E_BADPARAMCOUNT;
            }
            VARIANT* raw = args.Raw(args.Count() - 1);
            log = "put " + name + " = " + Quoted(Shown(raw));
            DISPPARAMS one{raw, nullptr, 1, 0};
            Args a(&one);
            switch (id) {
                case 125:
                    a.Bool(0) ? player_.Play() : player_.Stop();
                    break;
                case 105: {
                    LONG q = a.Int(0);
                    static const wchar_t* const kQ[] = {L"Low", L"High", L"AutoLow", L"AutoHigh"};
                    quality2_ = (q >= 0 && q < 4) ? kQ[q] : L"High";
                    Invalidate();
                    break;
                }
                case 120: {
                    LONG s = a.Int(0);
                    scaleMode_ = (s >= 0 && s <= 3) ? s : 0;
                    Invalidate();
                    break;
                }
                case 121:
                    alignMode_ = a.Int(0);
                    break;
                case 123:
                    backgroundColor_ = a.Int(0);
                    Invalidate();
                    break;
                case 106:
                    player_.SetLoop(a.Bool(0));
                    break;
                case 102: {
                    movieUrl_ = a.Text(0);
                    if (!movieUrl_.empty()) {
                        auto bytes = ReadLocation(ToMovieText(movieUrl_.c_str()), "movie");
                        if (!bytes) {
                            return E_FAIL;
                        }
                        HRESULT hr = LoadMovieBytes(std::move(*bytes), "file");
                        if (FAILED(hr)) {
                            return hr;
                        }
                    }
                    break;
                }
                case 107:
                    player_.GotoFrame(a.Int(0));
                    Invalidate();
                    break;
                case 133:
                    wmode_ = a.Text(0);
                    Invalidate();
                    break;
                case 134:
                    salign_ = a.Text(0);
                    break;
                case 135:
                    menu_ = a.Bool(0);
                    break;
                case 136:
                    base_ = a.Text(0);
                    break;
                case 137: {
                    std::wstring s = a.Text(0);
                    for (int i = 0; i < 4; ++i) {
                        if (_wcsicmp(s.c_str(), kScaleNames[i]) == 0) {
                            scaleMode_ = i;
                        }
                    }
                    Invalidate();
                    break;
                }
                case 138:
                    deviceFont_ = a.Bool(0);
                    break;
                case 139:
                    embedMovie_ = a.Bool(0);
                    break;
                case 140: {
                    std::wstring s = a.Text(0);
                    if (!s.empty() && s[0] == L'#') {
                        s.erase(0, 1);
                    }
                    unsigned long rgb = wcstoul(s.c_str(), nullptr, 16);
                    backgroundColor_ = static_cast<LONG>(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
                    Invalidate();
                    break;
                }
                case 141:
                    quality2_ = a.Text(0);
                    Invalidate();
                    break;
                case 159:
                    swRemote_ = a.Text(0);
                    break;
                case 170:
                    flashVars_ = a.Text(0);
                    for (const auto& [n, v] : swf::ParseUrlEncodedVariables(ToMovieText(flashVars_.c_str()))) {
                        player_.SetVariable(n, v);
                    }
                    break;
                case 171:
                    allowScriptAccess_ = a.Text(0);
                    break;
                case 190:
                    movieData_ = a.Text(0);
                    break;
                default:
                    return DISP_E_MEMBERNOTFOUND;
            }
            log += " -> ok";
            return S_OK;
        }
        // A property read as a method without arguments, as some callers do, is a read too.
        if (!(flags & DISPATCH_PROPERTYGET) && !((flags & DISPATCH_METHOD) && args.Count() == 0)) {
            log = "call " + name;
            return DISP_E_MEMBERNOTFOUND;
        }
        log = "get " + name;
        switch (id) {
            case -525:
                retInt(movie_ ? 4 : 0);
                break;
            case 124:
                retInt(player_.TotalFrames());
                break;
            case 125:
                retBool(player_.Playing());
                break;
            case 105:
                retInt(_wcsicmp(quality2_.c_str(), L"Low") == 0        ? 0
                       : _wcsicmp(quality2_.c_str(), L"AutoLow") == 0  ? 2
                       : _wcsicmp(quality2_.c_str(), L"AutoHigh") == 0 ? 3
                                                                       : 1);
                break;
            case 120:
                retInt(scaleMode_);
                break;
            case 121:
                retInt(alignMode_);
                break;
            case 123:
                retInt(backgroundColor_);
                break;
            case 106:
                retBool(player_.Loop());
                break;
            case 102:
                retText(movieUrl_);
                break;
            case 107:
                retInt(player_.CurrentFrame());
                break;
            case 133:
                retText(wmode_);
                break;
            case 134:
                retText(salign_);
                break;
            case 135:
                retBool(menu_);
                break;
            case 136:
                retText(base_);
                break;
            case 137:
                retText(kScaleNames[scaleMode_]);
                break;
            case 138:
                retBool(deviceFont_);
                break;
            case 139:
                retBool(embedMovie_);
                break;
            case 140: {
                swf::Rgba c = BackgroundRgba();
                wchar_t buf[16];
                swprintf(buf, 16, L"#%02X%02X%02X", c.r, c.g, c.b);
                retText(buf);
                break;
            }
            case 141:
                retText(quality2_);
                break;
            case 159:
                retText(swRemote_);
                break;
            case 170:
                retText(flashVars_);
                break;
            case 171:
                retText(allowScriptAccess_);
                break;
            case 190:
                retText(movieData_);
                break;
            default:
                return DISP_E_MEMBERNOTFOUND;
        }
        if (result) {
            *result = out.Detach();
        }
        return S_OK;
    }

    // Methods.
    log = "call " + name + "(";
    for (UINT i = 0; i < args.Count(); ++i) {
        log += (i ? ", " : "") + Quoted(Shown(args.Raw(i)));
    }
    log += ")";
    if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) {
        return DISP_E_MEMBERNOTFOUND;
    }
    if (args.Count() != static_cast<UINT>(m.args)) {
        return DISP_E_BADPARAMCOUNT;
    }
    auto root = [&](UINT i) {
        if (!IsRootTarget(args.Text(i))) {
            throw MemberError{E_INVALIDARG, "only the main timeline is a target"};
        }
    };
    bool returns = false;
    switch (id) {
        case 109: {  // SetZoomRect(left, top, right, bottom), twips
            LONG l = args.Int(0), t = args.Int(1), r = args.Int(2), b = args.Int(3);
            if (r > l && b > t) {
                view_ = {l, r, t, b};
                viewSet_ = true;
                Invalidate();
            }
            break;
        }
        case 118: {  // Zoom(percent): below 100 zooms in, 0 shows the whole stage
            LONG percent = args.Int(0);
            if (percent <= 0) {
                ResetView();
            } else if (movie_) {
                double cx = (view_.xMin + view_.xMax) / 2.0, cy = (view_.yMin + view_.yMax) / 2.0;
                double w = std::max(20.0, (view_.xMax - view_.xMin) * percent / 100.0);
                double h = std::max(20.0, (view_.yMax - view_.yMin) * percent / 100.0);
                view_ = {static_cast<int32_t>(cx - w / 2), static_cast<int32_t>(cx + w / 2),
                         static_cast<int32_t>(cy - h / 2), static_cast<int32_t>(cy + h / 2)};
                viewSet_ = true;
            }
            Invalidate();
            break;
        }
        case 119: {  // Pan(x, y, mode): mode 0 pixels, 1 percent of the view
            LONG x = args.Int(0), y = args.Int(1), mode = args.Int(2);
            int32_t dx = mode == 1 ? (view_.xMax - view_.xMin) * x / 100 : x * 20;
            int32_t dy = mode == 1 ? (view_.yMax - view_.yMin) * y / 100 : y * 20;
            view_ = {view_.xMin + dx, view_.xMax + dx, view_.yMin + dy, view_.yMax + dy};
            viewSet_ = true;
            Invalidate();
            break;
        }
        case 112:
            player_.Play();
            break;
        case 113:
        case 126:
            player_.Stop();
            break;
        case 114:
            player_.PreviousFrame();
            Invalidate();
            break;
        case 115:
            player_.NextFrame();
            Invalidate();
            break;
        case 116:
            player_.GotoFrame(0);
            Invalidate();
            break;
        case 127:
            player_.GotoFrame(args.Int(0));
            Invalidate();
            break;
        case 128:
            retInt(player_.CurrentFrame());
            returns = true;
            break;
        case 129:
            retBool(player_.Playing());
            returns = true;
            break;
        case 130:
            retInt(movie_ ? 100 : 0);
            returns = true;
            break;
        case 131: {
            LONG f = args.Int(0);
            retBool(f >= 0 && f < player_.TotalFrames());
            returns = true;
            break;
        }
        case 132:
            retInt(version_);
            returns = true;
            break;
        case 142: {  // LoadMovie(layer, url): only layer 0, the main movie
            LONG layer = args.Int(0);
            if (layer != 0) {
                throw MemberError{E_INVALIDARG, "only layer 0"};
            }
            auto bytes = ReadLocation(ToMovieText(args.Text(1).c_str()), "movie");
            if (!bytes) {
                return E_FAIL;
            }
            HRESULT hr = LoadMovieBytes(std::move(*bytes), "file");
            if (FAILED(hr)) {
                return hr;
            }
            break;
        }
        case 143:
            root(0);
            player_.GotoFrame(args.Int(1));
            Invalidate();
            break;
        case 144:
            root(0);
            player_.GotoLabel(ToMovieText(args.Text(1).c_str()));
            Invalidate();
            break;
        case 145:
            root(0);
            retInt(player_.CurrentFrame());
            returns = true;
            break;
        case 146:
            root(0);
            retText(FromMovieText(player_.CurrentLabel()));
            returns = true;
            break;
        case 147:
            root(0);
            player_.Play();
            break;
        case 148:
            root(0);
            player_.Stop();
            break;
        case 151: {
            std::string n = ToMovieText(args.Text(0).c_str());
            std::string v = ToMovieText(args.Text(1).c_str());
            player_.SetVariable(n, v);
            Invalidate();
            break;
        }
        case 152: {
            auto v = player_.GetVariable(ToMovieText(args.Text(0).c_str()));
            if (!v) {
                // An unknown variable reads as null; hosts that want text see a failed conversion.
                out->vt = VT_NULL;
                log += " -> null";
            } else {
                retText(FromMovieText(*v));
            }
            returns = true;
            break;
        }
        case 155: {
            root(0);
            uint64_t before = player_.Revision();
            player_.CallFrame(args.Int(1));
            if (player_.Revision() != before) {
                Invalidate();
            }
            break;
        }
        case 156: {
            root(0);
            uint64_t before = player_.Revision();
            player_.CallLabel(ToMovieText(args.Text(1).c_str()));
            if (player_.Revision() != before) {
                Invalidate();
            }
            break;
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
    }
    if (!returns) {
        log += " -> ok";
    }
    if (result) {
        *result = out.Detach();
    }
    return S_OK;
}

}  // namespace standin
