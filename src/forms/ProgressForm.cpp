// The extraction progress window: a red message, the same message in the default colour on a panel whose width
// follows the current item, and a bar for the whole package.
#include "forms/ProgressForm.h"

#include <commctrl.h>

#include <algorithm>

#include "win/ScopeGuards.h"

namespace forms {

namespace {
constexpr int kBarHeight = 17;
constexpr int kGap = 8;

// The common controls library is loaded when the first progress window is made, not with the program: only this
// window needs it, and under Wine its start costs more processor time than the rest of the player's process start.
void RegisterProgressBarClass() {
    using InitFunction = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    // The library is loaded and the export looked up once per process, and the library stays
    // loaded. A missing library or export leaves init null, so this call registers no class.
    static const InitFunction init = [] {
        HMODULE library = ::LoadLibraryA("comctl32.dll");
        return library ? reinterpret_cast<InitFunction>(
                             reinterpret_cast<void*>(::GetProcAddress(library, "InitCommonControlsEx")))
                       : nullptr;
    }();
    if (init) {
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_PROGRESS_CLASS};
        init(&icc);
    }
}
}  // namespace

TfrmProgress::TfrmProgress() = default;

TfrmProgress::~TfrmProgress() {
    // Destroys the handle while the object is still a TfrmProgress, so WM_NCDESTROY and
    // HandleDestroyed reach its overrides. From ~Window, only Window's own versions would run.
    DestroyHandle();
}

// The progress class is registered first because bar_ is created from it below. The label height
// is measured before Layout, which depends on it.
void TfrmProgress::CreateForm(const std::string& caption) {
    RegisterProgressBarClass();
    SetCaption(caption);
    WindowParams params = DefaultParams("TfrmProgress");
    params.style = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;
    params.exStyle = WS_EX_TOOLWINDOW;
    CreateHandle(params);

    font_ = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    HINSTANCE instance = ModuleInstance();
    label1_ = ::CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SS_LEFT | SS_NOPREFIX, 0, 0,
                                0, 0, Handle(), reinterpret_cast<HMENU>(1), instance, nullptr);
    panel_ = ::CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0,
                               Handle(), reinterpret_cast<HMENU>(2), instance, nullptr);
    // label2_ is a child of panel_, so only the part of it within the panel's width is drawn.
    // Narrowing the panel uncovers the red label1_, which sits in the same place underneath.
    label2_ = ::CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0, panel_,
                                reinterpret_cast<HMENU>(3), instance, nullptr);
    bar_ = ::CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, Handle(),
                             reinterpret_cast<HMENU>(4), instance, nullptr);
    for (HWND control : {label1_, label2_}) {
        ::SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    }
    ::SendMessageA(bar_, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    ::SetWindowPos(panel_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    TEXTMETRICA tm{};
    {
        win::WindowDc dc(Handle());
        win::SelectObjectGuard select(dc.Get(), font_);
        ::GetTextMetricsA(dc.Get(), &tm);
    }
    // The font's line height replaces the default of 16 and sets the height of both labels and the
    // panel.
    labelHeight_ = tm.tmHeight;
    Layout();
}

int TfrmProgress::TextWidth(const std::string& text) const {
    win::WindowDc dc(Handle());
    win::SelectObjectGuard select(dc.Get(), font_);
    SIZE size{};
    ::GetTextExtentPoint32A(dc.Get(), text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

void TfrmProgress::Layout() {
    // With a 13-pixel font and the default width of 250, the bar top is 8+13+8 = 29 and the client
    // area is 266 by 29+17+8 = 54. AdjustWindowRectEx then grows it by the caption and borders of
    // the window's styles.
    const int barTop = kGap + labelHeight_ + kGap;
    ::MoveWindow(label1_, kLabelLeft, kGap, labelWidth_, labelHeight_, TRUE);
    ::MoveWindow(bar_, kLabelLeft, barTop, workingWidth_, kBarHeight, TRUE);
    RECT client{0, 0, workingWidth_ + 2 * kLabelLeft, barTop + kBarHeight + kGap};
    ::AdjustWindowRectEx(&client, static_cast<DWORD>(::GetWindowLongA(Handle(), GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongA(Handle(), GWL_EXSTYLE)));
    ::SetWindowPos(Handle(), nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TfrmProgress::SetMessage(const std::string& text) {
    ::SetWindowTextA(label1_, text.c_str());
    ::SetWindowTextA(label2_, text.c_str());
    // The working width only grows. With a bar width of 250, a 300-pixel message makes both 300,
    // and a later 100-pixel message keeps them at 300.
    labelWidth_ = TextWidth(text);
    workingWidth_ = std::max(labelWidth_, barWidth_);
    barWidth_ = workingWidth_;
    Layout();
    ::MoveWindow(panel_, kLabelLeft, kGap, workingWidth_, labelHeight_, TRUE);
    ::MoveWindow(label2_, 0, 0, labelWidth_, labelHeight_, TRUE);
    ::SendMessageA(bar_, PBM_SETPOS, 0, 0);
}

void TfrmProgress::SetOverallPercent(int percent) {
    ::SendMessageA(bar_, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
}

void TfrmProgress::SetItemPercent(int percent) {
    // MulDiv rounds, so a working width of 300 at 40 percent gives 120. A negative percent gives a
    // negative width, which is clamped to 0, but a value above 100 is not clamped.
    const int width = ::MulDiv(workingWidth_, percent, 100);
    ::MoveWindow(panel_, kLabelLeft, kGap, std::max(width, 0), labelHeight_, TRUE);
}

void TfrmProgress::ShowCentered(const RECT& area) {
    const RECT bounds = BoundsRect();
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    // Uses integer halving: a 266-wide window on an area from 0 to 1024 gets left = 379.
    const int left = area.left + (area.right - area.left - width) / 2;
    const int top = area.top + (area.bottom - area.top - height) / 2;
    SetBounds(left, top, width, height);
    Show();
}

void TfrmProgress::DoClose() {
    // Hides instead of destroying, so the handle and controls remain, and records the request for
    // Cancelled().
    Hide();
    cancelled_ = true;
}

Handled TfrmProgress::OnCtlColorStatic(HDC dc, HWND control) {
    if (control != label1_) {
        return Form::OnCtlColorStatic(dc, control);
    }
    ::SetTextColor(dc, RGB(255, 0, 0));
    ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
    // Returns a system colour brush, which is not deleted by the caller.
    return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
}

}  // namespace forms
