// The stand-in movie control's object: lifetime, the playback glue (invalidation, frame steps), events and the
// context menu.
#include "FlashControl.h"
#include "engine/display/Player.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "StandinGuids.h"
#include "StandinLog.h"
#include "engine/sound/Mixer.h"
#include "player/StartupTrace.h"
#include "win/Variant.h"

namespace standin {

namespace {

// Menu command identifiers; the player's menu patch blocks playback items by these numbers.
constexpr UINT kCmdZoomIn = 20042;
constexpr UINT kCmdZoomOut = 20030;
constexpr UINT kCmdShowAll = 20046;
constexpr UINT kCmdQualityLow = 20051;
constexpr UINT kCmdQualityMedium = 20052;
constexpr UINT kCmdQualityHigh = 20053;
constexpr UINT kCmdPlay = 20039;
constexpr UINT kCmdLoop = 20043;
constexpr UINT kCmdRewind = 20025;
constexpr UINT kCmdForward = 20040;
constexpr UINT kCmdBack = 20041;
constexpr UINT kCmdAbout = 20047;

// Reads the version from the environment. Examples: "10.2" gives (10 << 16) | (2 << 8) =
// 0x000A0200; "12" gives 12 << 16 = 0x000C0000; "0x0B0000" and "300" are returned unchanged. A
// missing, empty, overlong or non-numeric value gives the default.
LONG ReadVersionSetting() {
    char buf[64];
    DWORD n = GetEnvironmentVariableA("PROJECTOR_STANDIN_VERSION", buf, sizeof buf);
    // When the buffer is too small, GetEnvironmentVariableA returns the size it needs, which is at
    // least 64 here; that case falls back to the default.
    if (n == 0 || n >= sizeof buf) {
        return 0x000A0000;
    }
    std::string text(buf, n);
    char* end = nullptr;
    // Base 0 also reads hexadecimal "0x" and octal leading-zero forms, so "010" is read as 8 and
    // becomes 8 << 16.
    unsigned long major = std::strtoul(text.c_str(), &end, 0);
    if (end == text.c_str()) {
        return 0x000A0000;
    }
    if (*end == '.') {
        // The minor version keeps only its low 8 bits and the major version its low 16 bits:
        // "10.300" gives (10 << 16) | (44 << 8).
        unsigned long minor = std::strtoul(end + 1, nullptr, 10);
        return static_cast<LONG>(((major & 0xFFFF) << 16) | ((minor & 0xFF) << 8));
    }
    // A small plain number is a major version; anything else is the whole version value.
    bool hex = text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    // The hex test keeps a small value written in hex, such as "0x20", from being taken as a major
    // version.
    if (!hex && major < 0x100) {
        return static_cast<LONG>(major << 16);
    }
    return static_cast<LONG>(major);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Lifetime

HRESULT FlashControl::Create(REFIID riid, void** ppv) {
    // The nothrow form returns null instead of throwing, so an out-of-memory condition becomes
    // E_OUTOFMEMORY for the COM caller.
    auto* created = new (std::nothrow) FlashControl();
    if (!created) {
        return E_OUTOFMEMORY;
    }
    // The ComPtr takes over the new object's reference, so returning from this function, on
    // success or on failure, drops that reference. The caller keeps only the reference that
    // QueryInterface adds.
    const auto control = win::ComPtr<IDispatch>::Adopt(created);
    // Without the auxiliary window there is no frame timer or menu owner, so creation fails and
    // the object is released.
    if (!created->auxWindow_) {
        return E_FAIL;
    }
    return control->QueryInterface(riid, ppv);
}

FlashControl::FlashControl() {
    // Balanced by ModuleUnlock in the destructor, so the module stays loaded while any control
    // exists.
    ModuleLock();
    RefreshLogSetting();
    version_ = ReadVersionSetting();
    // The hidden top-level window of the creating thread that carries the frame timer.
    auxWindow_ =
        CreateWindowExW(0, AuxWindowClass(), L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, ModuleInstance(), this);
    // On failure the holder stays empty; the ComPtr was cleared by Put before the call.
    CreateOleAdviseHolder(adviseHolder_.Put());
    LogLine("create version " + std::to_string(version_));
    player::StartupMark("control object made");
}

FlashControl::~FlashControl() {
    if (auxWindow_) {
        // The window's user data is zeroed before the window is destroyed, so messages handled
        // during DestroyWindow do not find this object while it is being deleted.
        SetWindowLongPtrW(auxWindow_, GWLP_USERDATA, 0);
        DestroyWindow(auxWindow_);
    }
    if (childWindow_) {
        DestroyWindow(childWindow_);
    }
    // Sinks and host interfaces are released before ModuleUnlock, so the module still counts as in
    // use while their releases run.
    events_.Clear();
    windowlessSite_.Reset();
    inPlaceSite_.Reset();
    frame_.Reset();
    clientSite_.Reset();
    adviseHolder_.Reset();
    viewSink_.Reset();
    LogLine("destroy");
    ModuleUnlock();
}

STDMETHODIMP FlashControl::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) {
        return E_POINTER;
    }
    void* p = nullptr;
    // IUnknown always maps to the IDispatch base, so every query for IUnknown returns the same
    // pointer, as COM identity requires.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == kIidShockwaveFlash) {
        p = static_cast<IDispatch*>(this);
    } else if (riid == IID_IOleObject) {
        p = static_cast<IOleObject*>(this);
    } else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceObject || riid == IID_IOleInPlaceObjectWindowless) {
        // All three window-related interfaces share one base pointer, because each one derives
        // from the one before.
        p = static_cast<IOleInPlaceObjectWindowless*>(this);
    } else if (riid == IID_IOleInPlaceActiveObject) {
        p = static_cast<IOleInPlaceActiveObject*>(this);
    } else if (riid == IID_IViewObject || riid == IID_IViewObject2 || riid == IID_IViewObjectEx) {
        p = static_cast<IViewObjectEx*>(this);
    } else if (riid == IID_IOleControl) {
        p = static_cast<IOleControl*>(this);
    } else if (riid == IID_IPersist || riid == IID_IPersistStreamInit) {
        p = static_cast<IPersistStreamInit*>(this);
    } else if (riid == IID_IConnectionPointContainer) {
        p = static_cast<IConnectionPointContainer*>(this);
    } else if (riid == IID_IProvideClassInfo || riid == IID_IProvideClassInfo2) {
        p = static_cast<IProvideClassInfo2*>(this);
    }
    *ppv = p;
    if (!p) {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) FlashControl::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&refs_));
}

STDMETHODIMP_(ULONG) FlashControl::Release() {
    // The decremented value is kept in a local, so the return after delete this does not read the
    // deleted object.
    LONG n = InterlockedDecrement(&refs_);
    if (n == 0) {
        delete this;
    }
    return static_cast<ULONG>(n);
}

// ---------------------------------------------------------------------------------------------------------------
// Playback glue

void FlashControl::Invalidate() {
    // An active windowless control asks its site to repaint only its own rectangle; otherwise its
    // child window, if any, is invalidated as a whole.
    if (windowlessSite_ && inPlaceActive_) {
        windowlessSite_->InvalidateRect(&posRect_, FALSE);
    } else if (childWindow_) {
        ::InvalidateRect(childWindow_, nullptr, FALSE);
    }
    // A view sink is told on every change, in either case, so hosts that draw the control through
    // IViewObject also update.
    if (viewSink_) {
        viewSink_->OnViewChange(DVASPECT_CONTENT, -1);
    }
}

void FlashControl::OnFrameTimer(bool startOnly) {
    // With startOnly the call only makes the first step: it does nothing once playback has started
    // or when no movie is loaded.
    if (!movie_ || (startOnly && player_.Started())) {
        return;
    }
    const auto hold = Hold();  // an event handler may release the control
    // The revision is compared after the step, so a frame that changed nothing causes no repaint.
    uint64_t before = player_.Revision();
    try {
        player_.Tick();
    } catch (...) {
        LogLine("frame step failed: out of memory");  // no exception leaves the window procedure
    }
    if (player_.Revision() != before) {
        Invalidate();
    }
    PollKeys();
    // Sound is fed only when the player has a mixer; log lines are collected during feeding and
    // written afterwards.
    if (engine::sound::Mixer* mixer = player_.Sounds()) {
        std::vector<std::string> lines;
        wave_.Feed(*mixer, lines);
        wave_.FeedFrame(*mixer, movie_->frameRate, lines);
        for (const std::string& line : lines) {
            LogLine(line);
        }
    }
}

void FlashControl::OnWaveDone() {
    if (engine::sound::Mixer* mixer = player_.Sounds()) {
        std::vector<std::string> lines;
        wave_.Feed(*mixer, lines);
        for (const std::string& line : lines) {
            LogLine(line);
        }
    }
}

swf::Matrix FlashControl::StageView(const swf::IntRect& dest) const {
    return swf::ViewMatrix(movie_->stage, view_, dest, static_cast<swf::ScaleMode>(scaleMode_));
}

bool FlashControl::OverButton(POINT point) const {
    if (!movie_) {
        return false;
    }
    // Each button placed in the display list is tested by the bounding box of each of its shapes,
    // transformed to host coordinates.
    const swf::Matrix view = StageViewOnHost();
    for (const auto& [depth, placement] : player_.Display()) {
        const auto button = movie_->buttons.find(placement.characterId);
        if (button == movie_->buttons.end()) {
            continue;
        }
        for (const swf::ButtonRecord& record : button->second.records) {
            const auto shape = movie_->shapes.find(record.characterId);
            // Records whose state mask lacks that bit, or whose character is not a known shape,
            // are skipped.
            if (!(record.states & 8) || shape == movie_->shapes.end()) {
                continue;
            }
            const swf::Matrix m = view.Multiply(placement.matrix).Multiply(record.matrix);
            const swf::Rect& b = shape->second.bounds;
            // The box of the four transformed corners is used, so a rotated or skewed shape is
            // tested by its axis-aligned bounds.
            double left = 1e18, top = 1e18, right = -1e18, bottom = -1e18;
            for (const auto& [x, y] :
                 {std::pair{b.xMin, b.yMin}, {b.xMax, b.yMin}, {b.xMin, b.yMax}, {b.xMax, b.yMax}}) {
                double px = 0, py = 0;
                m.Apply(x, y, px, py);
                left = std::min(left, px), right = std::max(right, px);
                top = std::min(top, py), bottom = std::max(bottom, py);
            }
            // The right and bottom edges are outside: a shape spanning 10 to 50 in x matches x =
            // 49 but not x = 50.
            if (point.x >= left && point.x < right && point.y >= top && point.y < bottom) {
                return true;
            }
        }
    }
    return false;
}

void FlashControl::PointerInput(UINT msg, POINT point) {
    engine::Player* engine = movie_ ? player_.Engine() : nullptr;
    if (!engine) {
        return;
    }
    const swf::Matrix view = StageViewOnHost();
    // A zero scale would make the division below divide by zero, so input is ignored for a
    // collapsed view.
    if (view.scaleX == 0 || view.scaleY == 0) {
        return;
    }
    const auto hold = Hold();  // a script may make the host release the control
    bool changed = false;
    try {
        // The view only scales and moves: its inverse is taken coordinate by coordinate.
        changed =
            engine->PointerMove((point.x - view.translateX) / view.scaleX, (point.y - view.translateY) / view.scaleY);
        if (msg == WM_LBUTTONDOWN) {
            // The engine call comes before || so that it always runs; writing changed first would
            // skip the button press once the move had already changed something.
            changed = engine->PointerDown() || changed;
        } else if (msg == WM_LBUTTONUP) {
            changed = engine->PointerUp() || changed;
        }
    } catch (...) {
        LogLine("input failed: out of memory");  // no exception leaves the window procedure
    }
    if (changed) {
        Invalidate();
    }
}

void FlashControl::KeyInput(UINT msg, WPARAM key) {
    engine::Player* engine = movie_ ? player_.Engine() : nullptr;
    if (!engine) {
        return;
    }
    const auto hold = Hold();
    bool changed = false;
    try {
        if (msg == WM_KEYDOWN) {
            // The character the key types with the keyboard's state now, as Key.getAscii gives it.
            BYTE state[256] = {};
            wchar_t typed[4] = {};
            const bool hasState = ::GetKeyboardState(state) != 0;
            // The virtual key's scan code is looked up for ToUnicode; without a keyboard state no
            // character is looked up.
            const int n = hasState ? ::ToUnicode(static_cast<UINT>(key), ::MapVirtualKeyW(static_cast<UINT>(key), 0),
                                                 state, typed, 4, 0)
                                   : 0;
            // Only a result of exactly one character is passed on; dead keys (negative results),
            // no character, or several characters give '\0'.
            changed = engine->KeyDown(static_cast<int>(key), n == 1 ? static_cast<char16_t>(typed[0]) : u'\0');
        } else {
            changed = engine->KeyUp(static_cast<int>(key));
        }
    } catch (...) {
        LogLine("input failed: out of memory");
    }
    if (changed) {
        Invalidate();
    }
}

void FlashControl::UpdateCursor(POINT point) {
    // The move is sent first, so the engine's hover state, which HandCursor reports, is current.
    PointerInput(WM_MOUSEMOVE, point);
    engine::Player* engine = movie_ ? player_.Engine() : nullptr;
    const bool hand = OverButton(point) || (engine && engine->HandCursor());
    HCURSOR wanted = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(hand ? IDC_HAND : IDC_ARROW));
    SetCursor(wanted);
    // A host may keep its own cursor: then the cursor did not become the one asked for.
    const std::string line =
        std::string("cursor ") + (hand ? "hand" : "arrow") + (GetCursor() == wanted ? " -> set" : " -> kept");
    // Only a change is logged, so moving within one area does not repeat the same line.
    if (line != lastCursorLine_) {
        lastCursorLine_ = line;
        LogLine(line);
    }
}

void FlashControl::PollKeys() {
    // The keys are polled for the call log only: each query is a round trip to the window system, 248 of them a
    // frame, which a control whose log is off has no reason to pay.
    if (!LogEnabled()) {
        return;
    }
    std::string line = "keys down";
    for (int key = 8; key <= 255; ++key) {
        // A negative GetKeyState result means the key is down.
        if (GetKeyState(key) < 0) {
            line += " " + std::to_string(key);
        }
    }
    if (line != lastKeysLine_) {
        lastKeysLine_ = line;
        LogLine(line);
    }
}

void FlashControl::FireEvent(DISPID id, const std::wstring* args, int count, const char* logName) {
    if (logName) {
        std::string line = std::string("event ") + logName + "(";
        for (int i = 0; i < count; ++i) {
            line += (i ? ", " : "") + Quoted(ToMovieText(args[i].c_str()));
        }
        // A frozen event is still logged, marked as dropped.
        LogLine(line + ")" + (freezeCount_ > 0 ? " dropped: events frozen" : ""));
    }
    if (freezeCount_ > 0) {
        return;
    }
    std::vector<win::Variant> v;
    v.reserve(static_cast<size_t>(count));
    for (int i = count - 1; i >= 0; --i) {
        // Arguments go in reverse order; each up to its first null character.
        v.emplace_back(std::wstring_view(args[i].c_str()));
    }
    // The Variant vector is passed as a raw VARIANT array, which works because Variant's layout is
    // a VARIANT's; there are no named arguments.
    DISPPARAMS params{win::Variant::Raw(v.data()), nullptr, static_cast<UINT>(count), 0};
    // The control is held so that a sink's handler that releases it does not delete it during the
    // loop; Sinks gives references the handlers cannot invalidate.
    const auto hold = Hold();
    for (const win::ComPtr<IDispatch>& sink : events_.Sinks()) {
        sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    }
}

void FlashControl::FireNumberEvent(DISPID id, LONG value) {
    if (freezeCount_ > 0) {
        return;
    }
    // A VT_I4 value owns no memory, so the plain VARIANT needs no clearing.
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = value;
    DISPPARAMS params{&v, nullptr, 1, 0};
    const auto hold = Hold();
    for (const win::ComPtr<IDispatch>& sink : events_.Sinks()) {
        sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    }
}

void FlashControl::OnFsCommand(const std::string& command, const std::string& args) {
    // Both strings are converted from the movie's text, and the command goes first in the event's
    // arguments.
    std::wstring a[2] = {FromMovieText(command), FromMovieText(args)};
    FireEvent(kDispidFsCommand, a, 2, "FSCommand");
}

void FlashControl::OnVariableChanged(const std::string& name, const std::string& value) {
    LogLine("var " + Quoted(name) + " = " + Quoted(value));
}

std::optional<std::string> FlashControl::LoadText(const std::string& url) {
    auto bytes = ReadLocation(url, "vars");
    if (!bytes) {
        return std::nullopt;
    }
    // The bytes are copied unchanged, without any text conversion.
    return std::string(bytes->begin(), bytes->end());
}

// The menu as it stood when it showed: each item's id ("-2" for a submenu, "-" for a separator), "*" after a
// checked one. The host may have edited it before it showed.
static std::string MenuItemsText(HMENU menu) {
    std::string text;
    // The count is read again on every pass; the loop stops at the first item that cannot be read.
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU;
        if (!GetMenuItemInfoW(menu, UINT(i), TRUE, &info)) {
            break;
        }
        text += " ";
        if (info.fType & MFT_SEPARATOR) {
            text += "-";
            continue;
        }
        text += info.hSubMenu ? "-2" : std::to_string(info.wID);
        if (info.fState & MFS_CHECKED) {
            text += "*";
        }
    }
    return text;
}

void FlashControl::ShowContextMenu(POINT screen) {
    // With the menu turned off or no movie loaded, the menu holds only the About item.
    HMENU menu = CreatePopupMenu();
    if (!menu) {
        return;
    }
    if (menu_ && movie_) {
        // With no view set, Zoom Out is grayed and Show All checked: there is nothing to zoom out
        // from.
        bool zoomed = viewSet_;
        AppendMenuW(menu, MF_STRING, kCmdZoomIn, L"Zoom In");
        AppendMenuW(menu, MF_STRING | (zoomed ? 0 : MF_GRAYED), kCmdZoomOut, L"Zoom Out");
        AppendMenuW(menu, MF_STRING | (zoomed ? 0 : MF_CHECKED), kCmdShowAll, L"Show All");
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        HMENU quality = CreatePopupMenu();
        // The check follows quality2_ without regard to case, so a value such as "high" still
        // checks High; any other value checks nothing.
        AppendMenuW(quality, MF_STRING | (_wcsicmp(quality2_.c_str(), L"Low") == 0 ? MF_CHECKED : 0), kCmdQualityLow,
                    L"Low");
        AppendMenuW(quality, MF_STRING | (_wcsicmp(quality2_.c_str(), L"Medium") == 0 ? MF_CHECKED : 0),
                    kCmdQualityMedium, L"Medium");
        AppendMenuW(quality, MF_STRING | (_wcsicmp(quality2_.c_str(), L"High") == 0 ? MF_CHECKED : 0), kCmdQualityHigh,
                    L"High");
        // The quality submenu belongs to the main menu from here on; DestroyMenu below destroys it
        // as well.
        AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(quality), L"Quality");
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING | (player_.Playing() ? MF_CHECKED : 0), kCmdPlay, L"Play");
        AppendMenuW(menu, MF_STRING | (player_.Loop() ? MF_CHECKED : 0), kCmdLoop, L"Loop");
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, kCmdRewind, L"Rewind");
        AppendMenuW(menu, MF_STRING, kCmdForward, L"Forward");
        AppendMenuW(menu, MF_STRING, kCmdBack, L"Back");
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    }
    AppendMenuW(menu, MF_STRING, kCmdAbout, L"About the Stand-in Movie Control...");
    LogLine("menu open " + std::to_string(GetMenuItemCount(menu)) + " items");
    // The owner is the auxiliary window: choices come back to it as WM_COMMAND.
    const auto hold = Hold();
    // Without TPM_RETURNCMD the chosen item arrives as a WM_COMMAND to the auxiliary window, and
    // the result only says whether the menu was shown. The control is held during the modal loop.
    BOOL shown = TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, auxWindow_,
                                nullptr);
    LogLine(std::string("menu closed") + (shown ? "" : " (not shown)"));
    // Read after the menu has closed, so the log shows any changes made to the menu while it was
    // open.
    LogLine("menu items" + MenuItemsText(menu));
    DestroyMenu(menu);
}

void FlashControl::OnMenuCommand(UINT id) {
    switch (id) {
        case kCmdZoomIn:
        case kCmdZoomOut:
        case kCmdShowAll: {
            VARIANT arg;
            arg.vt = VT_I4;
            // Zoom In passes 50, Zoom Out 200 and Show All 0 to method 118 through the control's
            // own Invoke, the same path that a call through IDispatch takes.
            arg.lVal = id == kCmdZoomIn ? 50 : (id == kCmdZoomOut ? 200 : 0);
            DISPPARAMS p{&arg, nullptr, 1, 0};
            Invoke(118, IID_NULL, 0, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr);
            break;
        }
        case kCmdQualityLow:
        case kCmdQualityMedium:
        case kCmdQualityHigh:
            // The setting changes only the check marks on later menus and a repaint; the player is
            // not told.
            quality2_ = id == kCmdQualityLow ? L"Low" : (id == kCmdQualityMedium ? L"Medium" : L"High");
            Invalidate();
            break;
        case kCmdPlay:
            // Play toggles between playing and stopped; neither case repaints, since the next
            // frame step repaints if anything changes.
            if (player_.Playing()) {
                player_.Stop();
            } else {
                player_.Play();
            }
            break;
        case kCmdLoop:
            player_.SetLoop(!player_.Loop());
            break;
        case kCmdRewind:
            // The jumps to a frame repaint straight away, since a stopped movie would not
            // otherwise be redrawn.
            player_.GotoFrame(0);
            Invalidate();
            break;
        case kCmdForward:
            player_.NextFrame();
            Invalidate();
            break;
        case kCmdBack:
            player_.PreviousFrame();
            Invalidate();
            break;
        default:
            break;
    }
    // Every id, including ones this switch ignores, is logged.
    LogLine("menu command " + std::to_string(id));
}

}  // namespace standin
