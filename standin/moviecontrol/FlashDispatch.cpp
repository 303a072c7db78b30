// The control's dispatch members: one table of name, dispatch identifier and accessor, the argument conversion and
// the call log.
#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "FlashControl.h"
#include "StandinLog.h"
#include "win/Variant.h"

namespace standin {

namespace {

// Thrown inside a member for a failure the caller sees as the member's HRESULT.
struct MemberError {
    // The failure code Invoke returns for the member that threw.
    HRESULT hr;
    // A static text that Invoke appends to the call log in parentheses after the member's name and
    // arguments.
    const char* why;
};

}  // namespace

// Reads one call's arguments in the caller's order. Each read converts a copy with
// VariantChangeType and throws MemberError when that fails, and Invoke turns the throw into the
// returned HRESULT.
class DispatchArgs {
public:
    // The parameters are not copied, so the object is usable only while the caller's DISPPARAMS
    // lives.
    explicit DispatchArgs(DISPPARAMS* p) : p_(p) {}
    // A null DISPPARAMS counts as no arguments. Invoke passes an empty one in its place anyway.
    UINT Count() const { return p_ ? p_->cArgs : 0; }
    // Arguments arrive last first.
    VARIANT* Raw(UINT i) const { return &p_->rgvarg[p_->cArgs - 1 - i]; }
    // Converts into a scratch variant, so the caller's argument stays as it came. Text such as
    // "12" converts too, while text that is no number fails with DISP_E_TYPEMISMATCH. i must be
    // below Count().
    LONG Int(UINT i) const {
        win::Variant v;
        if (FAILED(VariantChangeType(v.Get(), Raw(i), 0, VT_I4))) {
            throw MemberError{DISP_E_TYPEMISMATCH, "argument is no number"};
        }
        return v->lVal;
    }
    // Any converted value other than VARIANT_FALSE reads as true.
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
        // A null BSTR reads as empty text. The length comes from SysStringLen, so embedded zeros
        // are kept.
        return std::wstring(v->bstrVal ? v->bstrVal : L"", v->bstrVal ? SysStringLen(v->bstrVal) : 0);
    }

private:
    DISPPARAMS* p_;
};

// What a member answers: the result variant, and the same value in the call log.
class DispatchReply {
public:
    // The log is held by reference and belongs to the caller (the text Invoke writes out), so the
    // reply must not outlive it.
    explicit DispatchReply(std::string& log) : log_(log) {}
    // Each answer sets the variant's type and value and then appends the same value to the call
    // log.
    void Int(LONG v) {
        value_->vt = VT_I4;
        value_->lVal = v;
        Logged(" -> " + std::to_string(v));
    }
    void Bool(bool v) {
        value_->vt = VT_BOOL;
        value_->boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
        Logged(std::string(" -> ") + (v ? "true" : "false"));
    }
    void Text(const std::wstring& v);
    // An unknown variable reads as null; hosts that want text see a failed conversion.
    void Null() {
        value_->vt = VT_NULL;
        Logged(" -> null");
    }
    // Tells InvokeMember whether a method gave a value; only calls that gave none get " -> ok" in
    // the log.
    bool Answered() const { return answered_; }
    // Hands the value to the caller's result, or drops it when the caller wants none.
    void Deliver(VARIANT* result) {
        // Detach passes ownership of the variant, and of any BSTR in it, to the caller's result.
        if (result) {
            *result = value_.Detach();
        }
    }

private:
    // Every answer passes through here, which both extends the caller's log and marks the reply as
    // given.
    void Logged(const std::string& text) {
        log_ += text;
        answered_ = true;
    }
    std::string& log_;
    win::Variant value_;
    bool answered_ = false;
};

namespace {

// Indexed by the ScaleMode number 0 to 3. The Scale property reads and writes the mode by these
// names.
const wchar_t* const kScaleNames[] = {L"ShowAll", L"NoBorder", L"ExactFit", L"NoScale"};

// Two passes: the first asks for the UTF-8 length and the second writes the bytes. A zero length,
// from empty text or a failed conversion, gives an empty string.
std::string Narrow(const std::wstring& w) {
    int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(std::max(n, 0)), '\0');
    if (n > 0) {
        WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    }
    return s;
}

// An argument as the call log shows it: its text, or "?".
std::string Shown(VARIANT* value) {
    // Converts a copy, so the argument itself is left untouched for the member that reads it
    // afterwards.
    win::Variant text;
    return SUCCEEDED(VariantChangeType(text.Get(), value, 0, VT_BSTR)) && text->bstrVal
               ? Narrow(std::wstring(text->bstrVal, SysStringLen(text->bstrVal)))
               : std::string("?");
}

// Empty text and "/" match only exactly, while "_root", "_level0" and "_level0/" match in any
// letter case. So "_ROOT" is a root target and "_level1" is not.
bool IsRootTarget(const std::wstring& t) {
    return t.empty() || t == L"/" || _wcsicmp(t.c_str(), L"_root") == 0 || _wcsicmp(t.c_str(), L"_level0") == 0 ||
           _wcsicmp(t.c_str(), L"_level0/") == 0;
}

// The target argument `i` of a T... method: only the main timeline is one.
void RequireRoot(const DispatchArgs& args, UINT i) {
    // Also fails with DISP_E_TYPEMISMATCH, through Text, when the target is no text.
    if (!IsRootTarget(args.Text(i))) {
        throw MemberError{E_INVALIDARG, "only the main timeline is a target"};
    }
}

}  // namespace

void DispatchReply::Text(const std::wstring& v) {
    value_->vt = VT_BSTR;
    // The BSTR is allocated with the text's length, so embedded zeros survive. The log shows the
    // UTF-8 form in quotes.
    value_->bstrVal = SysAllocStringLen(v.c_str(), static_cast<UINT>(v.size()));
    Logged(" -> " + Quoted(Narrow(v)));
}

// Dispatch identifiers as in the control's public type library. A property has a read and, unless it is read-only,
// a write; a method has its number of arguments and its call.
std::span<const DispatchMember> FlashControl::DispatchMembers() {
    using C = FlashControl;
    using A = const DispatchArgs&;
    using R = DispatchReply&;
    // clang-format off
    static const DispatchMember members[] = {
        {L"ReadyState", -525, 0, [](C& c, R r) { r.Int(c.movie_ ? 4 : 0); }, nullptr, nullptr},
        {L"TotalFrames", 124, 0, [](C& c, R r) { r.Int(c.player_.TotalFrames()); }, nullptr, nullptr},
        {L"Playing", 125, 0, [](C& c, R r) { r.Bool(c.player_.Playing()); },
         [](C& c, A a) { a.Bool(0) ? c.player_.Play() : c.player_.Stop(); return S_OK; }, nullptr},
        {L"Quality", 105, 0,
         [](C& c, R r) {
             // Names compare without letter case: Low reads as 0, AutoLow as 2 and AutoHigh as 3.
             // High, or any other name such as "Medium", reads as 1.
             r.Int(_wcsicmp(c.quality2_.c_str(), L"Low") == 0        ? 0
                   : _wcsicmp(c.quality2_.c_str(), L"AutoLow") == 0  ? 2
                   : _wcsicmp(c.quality2_.c_str(), L"AutoHigh") == 0 ? 3
                                                                     : 1);
         },
         [](C& c, A a) {
             // 0 is Low, 1 High, 2 AutoLow, 3 AutoHigh, and any other number, e.g. 7 or -1, stores
             // High. The name lands in quality2_, so Quality2 reads it back.
             const LONG q = a.Int(0);
             static const wchar_t* const kQ[] = {L"Low", L"High", L"AutoLow", L"AutoHigh"};
             c.quality2_ = (q >= 0 && q < 4) ? kQ[q] : L"High";
             c.Invalidate();
             return S_OK;
         }, nullptr},
        {L"ScaleMode", 120, 0, [](C& c, R r) { r.Int(c.scaleMode_); },
         [](C& c, A a) {
             // An out-of-range mode stores 0 (ShowAll), which keeps the Scale read's index into
             // kScaleNames within its four names.
             const LONG mode = a.Int(0);
             c.scaleMode_ = (mode >= 0 && mode <= 3) ? mode : 0;
             c.Invalidate();
             return S_OK;
         }, nullptr},
        {L"AlignMode", 121, 0, [](C& c, R r) { r.Int(c.alignMode_); },
         [](C& c, A a) { c.alignMode_ = a.Int(0); return S_OK; }, nullptr},
        {L"BackgroundColor", 123, 0, [](C& c, R r) { r.Int(c.backgroundColor_); },
         [](C& c, A a) { c.backgroundColor_ = a.Int(0); c.Invalidate(); return S_OK; }, nullptr},
        {L"Loop", 106, 0, [](C& c, R r) { r.Bool(c.player_.Loop()); },
         [](C& c, A a) { c.player_.SetLoop(a.Bool(0)); return S_OK; }, nullptr},
        {L"Movie", 102, 0, [](C& c, R r) { r.Text(c.movieUrl_); },
         [](C& c, A a) {
             // The text is stored even when the load fails. Empty text clears the name without
             // loading anything.
             c.movieUrl_ = a.Text(0);
             return c.movieUrl_.empty() ? S_OK : c.LoadMovieFrom(c.movieUrl_);
         }, nullptr},
        {L"FrameNum", 107, 0, [](C& c, R r) { r.Int(c.player_.CurrentFrame()); },
         [](C& c, A a) { c.player_.GotoFrame(a.Int(0)); c.Invalidate(); return S_OK; }, nullptr},
        {L"SetZoomRect", 109, 4, nullptr, nullptr,
         [](C& c, A a, R) {
             // left, top, right, bottom in twips
             const LONG l = a.Int(0), t = a.Int(1), r = a.Int(2), b = a.Int(3);
             // An empty or inverted rectangle is ignored, and the call still returns S_OK.
             if (r > l && b > t) {
                 // Stored in the order Zoom and Pan build the view: left, right, top, bottom.
                 c.view_ = {l, r, t, b};
                 c.viewSet_ = true;
                 c.Invalidate();
             }
             return S_OK;
         }},
        {L"Zoom", 118, 1, nullptr, nullptr,
         [](C& c, A a, R) {
             // percent: below 100 zooms in, 0 shows the whole stage
             const LONG percent = a.Int(0);
             // Zero or below goes back to the whole stage through ResetView. Without a movie, a
             // positive percent leaves the view alone but still redraws.
             if (percent <= 0) {
                 c.ResetView();
             } else if (c.movie_) {
                 const swf::Rect& v = c.view_;
                 // Scales the current view around its centre. Example: a view of 0..11000 by
                 // 0..8000 twips at 50 gives 5500 by 4000, so x 2750..8250 and y 2000..6000. Each
                 // side keeps at least 20 twips.
                 const double cx = (v.xMin + v.xMax) / 2.0, cy = (v.yMin + v.yMax) / 2.0;
                 const double w = std::max(20.0, (v.xMax - v.xMin) * percent / 100.0);
                 const double h = std::max(20.0, (v.yMax - v.yMin) * percent / 100.0);
                 c.view_ = {static_cast<int32_t>(cx - w / 2), static_cast<int32_t>(cx + w / 2),
                            static_cast<int32_t>(cy - h / 2), static_cast<int32_t>(cy + h / 2)};
                 c.viewSet_ = true;
             }
             c.Invalidate();
             return S_OK;
         }},
        {L"Pan", 119, 3, nullptr, nullptr,
         [](C& c, A a, R) {
             // x, y, mode: mode 0 pixels, 1 percent of the view
             const LONG x = a.Int(0), y = a.Int(1), mode = a.Int(2);
             const swf::Rect& v = c.view_;
             // Mode 1 moves by a percent of the view's size, and any other mode by pixels at 20
             // twips each. For example, x = 10 moves 1100 twips on an 11000-twip-wide view in mode
             // 1 and 200 twips otherwise. Both edges shift equally, so the view's size stays the
             // same.
             const int32_t dx = mode == 1 ? (v.xMax - v.xMin) * x / 100 : x * 20;
             const int32_t dy = mode == 1 ? (v.yMax - v.yMin) * y / 100 : y * 20;
             c.view_ = {v.xMin + dx, v.xMax + dx, v.yMin + dy, v.yMax + dy};
             c.viewSet_ = true;
             c.Invalidate();
             return S_OK;
         }},
        {L"Play", 112, 0, nullptr, nullptr, [](C& c, A, R) { c.player_.Play(); return S_OK; }},
        {L"Stop", 113, 0, nullptr, nullptr, [](C& c, A, R) { c.player_.Stop(); return S_OK; }},
        {L"Back", 114, 0, nullptr, nullptr,
         [](C& c, A, R) { c.player_.PreviousFrame(); c.Invalidate(); return S_OK; }},
        {L"Forward", 115, 0, nullptr, nullptr,
         [](C& c, A, R) { c.player_.NextFrame(); c.Invalidate(); return S_OK; }},
        {L"Rewind", 116, 0, nullptr, nullptr,
         [](C& c, A, R) { c.player_.GotoFrame(0); c.Invalidate(); return S_OK; }},
        {L"StopPlay", 126, 0, nullptr, nullptr, [](C& c, A, R) { c.player_.Stop(); return S_OK; }},
        {L"GotoFrame", 127, 1, nullptr, nullptr,
         [](C& c, A a, R) { c.player_.GotoFrame(a.Int(0)); c.Invalidate(); return S_OK; }},
        {L"CurrentFrame", 128, 0, nullptr, nullptr, [](C& c, A, R r) { r.Int(c.player_.CurrentFrame()); return S_OK; }},
        {L"IsPlaying", 129, 0, nullptr, nullptr, [](C& c, A, R r) { r.Bool(c.player_.Playing()); return S_OK; }},
        {L"PercentLoaded", 130, 0, nullptr, nullptr, [](C& c, A, R r) { r.Int(c.movie_ ? 100 : 0); return S_OK; }},
        {L"FrameLoaded", 131, 1, nullptr, nullptr,
         [](C& c, A a, R r) {
             // Frames count from 0 here, so with 10 frames the numbers 0 to 9 answer true and 10
             // answers false.
             const LONG f = a.Int(0);
             r.Bool(f >= 0 && f < c.player_.TotalFrames());
             return S_OK;
         }},
        {L"FlashVersion", 132, 0, nullptr, nullptr, [](C& c, A, R r) { r.Int(c.version_); return S_OK; }},
        {L"WMode", 133, 0, [](C& c, R r) { r.Text(c.wmode_); },
         [](C& c, A a) { c.wmode_ = a.Text(0); c.Invalidate(); return S_OK; }, nullptr},
        {L"SAlign", 134, 0, [](C& c, R r) { r.Text(c.salign_); },
         [](C& c, A a) { c.salign_ = a.Text(0); return S_OK; }, nullptr},
        {L"Menu", 135, 0, [](C& c, R r) { r.Bool(c.menu_); },
         [](C& c, A a) { c.menu_ = a.Bool(0); return S_OK; }, nullptr},
        {L"Base", 136, 0, [](C& c, R r) { r.Text(c.base_); },
         [](C& c, A a) { c.base_ = a.Text(0); return S_OK; }, nullptr},
        {L"Scale", 137, 0, [](C& c, R r) { r.Text(kScaleNames[c.scaleMode_]); },
         [](C& c, A a) {
             // Names match without letter case. An unknown name leaves the mode as it was but
             // still redraws.
             const std::wstring name = a.Text(0);
             for (int i = 0; i < 4; ++i) {
                 if (_wcsicmp(name.c_str(), kScaleNames[i]) == 0) {
                     c.scaleMode_ = i;
                 }
             }
             c.Invalidate();
             return S_OK;
         }, nullptr},
        {L"DeviceFont", 138, 0, [](C& c, R r) { r.Bool(c.deviceFont_); },
         [](C& c, A a) { c.deviceFont_ = a.Bool(0); return S_OK; }, nullptr},
        {L"EmbedMovie", 139, 0, [](C& c, R r) { r.Bool(c.embedMovie_); },
         [](C& c, A a) { c.embedMovie_ = a.Bool(0); return S_OK; }, nullptr},
        {L"BGColor", 140, 0,
         [](C& c, R r) {
             // Reads the effective colour from BackgroundRgba, so with backgroundColor_ at -1 the
             // answer is the colour BackgroundRgba picks in that case.
             const swf::Rgba color = c.BackgroundRgba();
             wchar_t text[16];
             // "#RRGGBB" needs 8 characters with its terminator, well inside the 16 given.
             swprintf(text, 16, L"#%02X%02X%02X", color.r, color.g, color.b);
             r.Text(text);
         },
         [](C& c, A a) {
             std::wstring text = a.Text(0);
             if (!text.empty() && text[0] == L'#') {
                 text.erase(0, 1);
             }
             // The leading '#' is optional. "FF8000" gives 0xFF8000, which RGB reorders into the
             // COLORREF 0x0080FF. Text that is no hex number parses as 0, black.
             const unsigned long rgb = wcstoul(text.c_str(), nullptr, 16);
             c.backgroundColor_ = static_cast<LONG>(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
             c.Invalidate();
             return S_OK;
         }, nullptr},
        {L"Quality2", 141, 0, [](C& c, R r) { r.Text(c.quality2_); },
         [](C& c, A a) { c.quality2_ = a.Text(0); c.Invalidate(); return S_OK; }, nullptr},
        {L"LoadMovie", 142, 2, nullptr, nullptr,
         [](C& c, A a, R) {
             // layer, url: only layer 0, the main movie
             if (a.Int(0) != 0) {
                 // Any layer but 0 fails with E_INVALIDARG before the URL argument is read.
                 throw MemberError{E_INVALIDARG, "only layer 0"};
             }
             return c.LoadMovieFrom(a.Text(1));
         }},
        {L"TGotoFrame", 143, 2, nullptr, nullptr,
         [](C& c, A a, R) { RequireRoot(a, 0); c.player_.GotoFrame(a.Int(1)); c.Invalidate(); return S_OK; }},
        {L"TGotoLabel", 144, 2, nullptr, nullptr,
         [](C& c, A a, R) {
             // The label goes through ToMovieText, so it is compared in the movie's own text
             // encoding.
             RequireRoot(a, 0);
             c.player_.GotoLabel(c.ToMovieText(a.Text(1).c_str()));
             c.Invalidate();
             return S_OK;
         }},
        {L"TCurrentFrame", 145, 1, nullptr, nullptr,
         [](C& c, A a, R r) { RequireRoot(a, 0); r.Int(c.player_.CurrentFrame()); return S_OK; }},
        {L"TCurrentLabel", 146, 1, nullptr, nullptr,
         [](C& c, A a, R r) { RequireRoot(a, 0); r.Text(c.FromMovieText(c.player_.CurrentLabel())); return S_OK; }},
        {L"TPlay", 147, 1, nullptr, nullptr, [](C& c, A a, R) { RequireRoot(a, 0); c.player_.Play(); return S_OK; }},
        {L"TStopPlay", 148, 1, nullptr, nullptr, [](C& c, A a, R) { RequireRoot(a, 0); c.player_.Stop(); return S_OK; }},
        {L"SetVariable", 151, 2, nullptr, nullptr,
         [](C& c, A a, R) {
             // Name and value are both converted to the movie's text encoding before they reach
             // the player.
             const std::string name = c.ToMovieText(a.Text(0).c_str());
             const std::string value = c.ToMovieText(a.Text(1).c_str());
             c.player_.SetVariable(name, value);
             c.Invalidate();
             return S_OK;
         }},
        {L"GetVariable", 152, 1, nullptr, nullptr,
         [](C& c, A a, R r) {
             const auto value = c.player_.GetVariable(c.ToMovieText(a.Text(0).c_str()));
             // An unknown variable answers VT_NULL instead of failing the call.
             value ? r.Text(c.FromMovieText(*value)) : r.Null();
             return S_OK;
         }},
        {L"TCallFrame", 155, 2, nullptr, nullptr,
         [](C& c, A a, R) {
             RequireRoot(a, 0);
             // Comparing the player's revision before and after the call shows whether the frame's
             // actions changed anything; only then is the control redrawn.
             const uint64_t before = c.player_.Revision();
             c.player_.CallFrame(a.Int(1));
             if (c.player_.Revision() != before) {
                 c.Invalidate();
             }
             return S_OK;
         }},
        {L"TCallLabel", 156, 2, nullptr, nullptr,
         [](C& c, A a, R) {
             RequireRoot(a, 0);
             const uint64_t before = c.player_.Revision();
             c.player_.CallLabel(c.ToMovieText(a.Text(1).c_str()));
             if (c.player_.Revision() != before) {
                 c.Invalidate();
             }
             return S_OK;
         }},
        {L"SWRemote", 159, 0, [](C& c, R r) { r.Text(c.swRemote_); },
         [](C& c, A a) { c.swRemote_ = a.Text(0); return S_OK; }, nullptr},
        {L"FlashVars", 170, 0, [](C& c, R r) { r.Text(c.flashVars_); },
         [](C& c, A a) {
             c.flashVars_ = a.Text(0);
             // Each name=value pair of the URL-encoded text is set as a variable at once. The text
             // is converted by the current movie's version, or as UTF-8 without a movie.
             for (const auto& [name, value] : swf::ParseUrlEncodedVariables(c.ToMovieText(c.flashVars_.c_str()))) {
                 c.player_.SetVariable(name, value);
             }
             return S_OK;
         }, nullptr},
        {L"AllowScriptAccess", 171, 0, [](C& c, R r) { r.Text(c.allowScriptAccess_); },
         [](C& c, A a) { c.allowScriptAccess_ = a.Text(0); return S_OK; }, nullptr},
        {L"MovieData", 190, 0, [](C& c, R r) { r.Text(c.movieData_); },
         [](C& c, A a) { c.movieData_ = a.Text(0); return S_OK; }, nullptr},
    };
    // clang-format on
    return members;
}

// A linear search of the table by dispatch identifier; nullptr when no member matches.
const DispatchMember* FlashControl::FindDispatchMember(DISPID id) {
    for (const DispatchMember& m : DispatchMembers()) {
        if (m.id == id) {
            return &m;
        }
    }
    return nullptr;
}

HRESULT FlashControl::LoadMovieFrom(const std::wstring& location) {
    // The location is converted to the movie's text and read through ReadLocation, then handed to
    // LoadMovieBytes. A failed read gives E_FAIL without touching the current movie.
    auto bytes = ReadLocation(ToMovieText(location.c_str()), "movie");
    if (!bytes) {
        return E_FAIL;
    }
    return LoadMovieBytes(std::move(*bytes), "file");
}

std::string FlashControl::ToMovieText(const wchar_t* text) const {
    // A null pointer converts as empty text. The length pass and the write pass work as in Narrow.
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
    // Picks the same code page as ToMovieText, so text passes between the host and the movie in
    // one encoding each way.
    UINT cp = (!movie_ || movie_->version >= 6) ? CP_UTF8 : CP_ACP;
    int n = MultiByteToWideChar(cp, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(std::max(n, 0)), L'\0');
    if (n > 0) {
        MultiByteToWideChar(cp, 0, text.c_str(), static_cast<int>(text.size()), w.data(), n);
    }
    return w;
}

void FlashControl::ResetView() {
    // Without a movie, view_ keeps its old value; in both cases viewSet_ is cleared.
    if (movie_) {
        view_ = movie_->stage;
    }
    viewSet_ = false;
}

// Reports no type information, so callers resolve members only through GetIDsOfNames.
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

// Only names[0], the member's name, is looked up, without letter case. Every id starts as
// DISPID_UNKNOWN, so unmatched entries are marked.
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
    for (const DispatchMember& m : DispatchMembers()) {
        if (names[0] && _wcsicmp(names[0], m.name) == 0) {
            ids[0] = m.id;
            break;
        }
    }
    // Any name after the first would be a named argument. So the call fails even when the member
    // was found, and ids[0] still holds the member's id.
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
    // An unknown identifier is logged and fails before any argument is looked at.
    const DispatchMember* member = FindDispatchMember(id);
    if (!member) {
        LogLine("call #" + std::to_string(id) + " -> error " + HexResult(DISP_E_MEMBERNOTFOUND));
        return DISP_E_MEMBERNOTFOUND;
    }
    // Replacing a null params with an empty set means DispatchArgs and InvokeMember always see a
    // valid DISPPARAMS.
    DISPPARAMS empty{nullptr, nullptr, 0, 0};
    if (!params) {
        params = &empty;
    }
    std::string logText;
    HRESULT hr;
    const auto hold = Hold();  // a member may fire events whose handlers release the control
    // A MemberError, thrown by an argument conversion or by a member, becomes the returned HRESULT
    // with its reason in the log. Other exceptions become E_FAIL.
    try {
        hr = InvokeMember(*member, flags, params, result, logText);
    } catch (const MemberError& e) {
        hr = e.hr;
        logText += std::string(" (") + e.why + ")";
        // Any MemberError points argErr at index 0, whichever argument failed.
        if (argErr) {
            *argErr = 0;
        }
    } catch (const std::exception& e) {
        hr = E_FAIL;
        logText += std::string(" (") + e.what() + ")";
    } catch (...) {
        hr = E_FAIL;
    }
    // For failures other than type mismatch, bad parameter count and unknown member, the HRESULT
    // is also written to the EXCEPINFO's scode.
    if (FAILED(hr) && excep && hr != DISP_E_TYPEMISMATCH && hr != DISP_E_BADPARAMCOUNT && hr != DISP_E_MEMBERNOTFOUND) {
        excep->scode = hr;
    }
    if (FAILED(hr)) {
        logText += " -> error " + HexResult(hr);
    }
    // Writes one log line per call, success or failure, after the member has returned.
    LogLine(logText);
    return hr;
}

HRESULT FlashControl::InvokeMember(const DispatchMember& member,
                                   WORD flags,
                                   DISPPARAMS* params,
                                   VARIANT* result,
                                   std::string& log) {
    const std::string name = Narrow(member.name);
    const DispatchArgs args(params);
    DispatchReply reply(log);
    // A member with a read is a property: a put or put-by-reference goes to its write, and
    // anything else is a read. Members without a read are methods.
    if (member.get) {
        if ((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0) {
            if (!member.put) {
                log = "put " + name + " -> read-only";
                return DISP_E_MEMBERNOTFOUND;
            }
            if (args.Count() < 1) {
                log = "put " + name;
                return DISP_E_BADPARAMCOUNT;
            }
            // The new value is rgvarg[0], the rightmost argument. Wrapping it alone in a
            // DISPPARAMS lets the write read it as argument 0.
            VARIANT* raw = args.Raw(args.Count() - 1);
            // The log line is begun before the write, so a throw from the write still shows what
            // was put.
            log = "put " + name + " = " + Quoted(Shown(raw));
            DISPPARAMS one{raw, nullptr, 1, 0};
            const HRESULT hr = member.put(*this, DispatchArgs(&one));
            if (FAILED(hr)) {
                return hr;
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
        member.get(*this, reply);
        reply.Deliver(result);
        return S_OK;
    }

    // Arguments are logged before the flag and count checks, so a rejected call still shows what
    // it was given.
    log = "call " + name + "(";
    for (UINT i = 0; i < args.Count(); ++i) {
        log += (i ? ", " : "") + Quoted(Shown(args.Raw(i)));
    }
    log += ")";
    // A method may be invoked as a method or as a property read; a put to it fails.
    if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) {
        return DISP_E_MEMBERNOTFOUND;
    }
    // The argument count must match exactly and there are no optional arguments, so Zoom called
    // without its percent fails with DISP_E_BADPARAMCOUNT.
    if (args.Count() != static_cast<UINT>(member.args)) {
        return DISP_E_BADPARAMCOUNT;
    }
    const HRESULT hr = member.call(*this, args, reply);
    if (FAILED(hr)) {
        return hr;
    }
    // A method that gave a value has already logged it, so only one that gave none gets " -> ok".
    if (!reply.Answered()) {
        log += " -> ok";
    }
    reply.Deliver(result);
    return S_OK;
}

}  // namespace standin
