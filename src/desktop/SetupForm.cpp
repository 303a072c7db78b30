// The preferences dialog TSetupFrm.
#include "desktop/SetupForm.h"

#include <algorithm>

#include "win/ScopeGuards.h"

namespace desktop {

namespace fields = package::fields;

// Index i names the same box as boxes_[i], labels_[i] and kLabelTexts[i].
const std::array<const char*, kSetupBoxCount> kSetupBoxNames = {
    "MouseInteraction", "KeyboardInteraction", "DisplayRight", "Mute",           "MidiMute",
    "Desktop_Icon",     "SystemTray_Icon",     "AlwaysOnTop",  "Windows_Startup"};

namespace {

// Each box's label text, in box order. Index i is also the offset of the box's and label's control
// ids and the index Create passes to player::kPreferences and player::LockedValue.
constexpr package::Field<package::FieldType::Text> kLabelTexts[kSetupBoxCount] = {
    fields::SetupLabelMouseInteraction, fields::SetupLabelKeyboardInteraction,
    fields::SetupLabelDisplayRight,     fields::SetupLabelMute,
    fields::SetupLabelMidiMute,         fields::SetupLabelDesktopIcon,
    fields::SetupLabelSystemTrayIcon,   fields::SetupLabelAlwaysOnTop,
    fields::SetupLabelWindowsStartup};
// The record keeps the label fonts in its own order; this is each box's block, the main text's is the tenth.
constexpr size_t kFontBlockOf[kSetupBoxCount + 1] = {0, 5, 1, 6, 2, 7, 3, 8, 4, 9};
// The fixed background of the bottom strip behind the version label; unlike the other colours it
// does not come from the record.
constexpr COLORREF kInfoPanelColor = 14215660;
// The strip's height in pixels. LayOut takes it off the client height before laying out and adds
// it back to the minimum height.
constexpr int kInfoPanelHeight = 15;

// A colour of the record: a plain RGB value, or a system colour with the high bit set.
COLORREF ColorOf(int32_t value) {
    const uint32_t bits = static_cast<uint32_t>(value);
    if ((bits & 0xFF000000u) == 0x80000000u) {
        return ::GetSysColor(static_cast<int>(bits & 0xFF));
    }
    return bits & 0x00FFFFFFu;
}

// A non-zero block height goes to lfHeight as it is. Otherwise the point size (8 when not
// positive) becomes pixels: 8 pt on a 96 dpi screen gives -MulDiv(8, 96, 72) = -11, a character
// height. Style bits 1, 2, 4 and 8 give bold, italic, underline and strike-out, and `bold` forces
// bold. Pitch 1 is variable and 2 fixed. An empty face name falls back to a default one, and
// lstrcpynA cuts a long name to fit LF_FACESIZE with its terminator. The caller owns the returned
// font.
HFONT MakeFont(const package::FontBlock& block, bool bold) {
    LOGFONTA font{};
    if (block.height != 0) {
        font.lfHeight = block.height;
    } else {
        win::WindowDc screen(nullptr);
        const int points = block.size > 0 ? block.size : 8;
        font.lfHeight = -::MulDiv(points, ::GetDeviceCaps(screen.Get(), LOGPIXELSY), 72);
    }
    font.lfWeight = bold || (block.style & 1) ? FW_BOLD : FW_NORMAL;
    font.lfItalic = (block.style & 2) ? TRUE : FALSE;
    font.lfUnderline = (block.style & 4) ? TRUE : FALSE;
    font.lfStrikeOut = (block.style & 8) ? TRUE : FALSE;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfPitchAndFamily = block.pitch == 1 ? VARIABLE_PITCH : block.pitch == 2 ? FIXED_PITCH : DEFAULT_PITCH;
    const std::string name = block.name.empty() ? "MS Sans Serif" : block.name;
    lstrcpynA(font.lfFaceName, name.c_str(), LF_FACESIZE);
    return ::CreateFontIndirectA(&font);
}

RECT ClientRect(HWND hwnd) {
    RECT r{};
    ::GetClientRect(hwnd, &r);
    return r;
}

// Moves and sizes a control without changing its z-order or activating it.
void Place(HWND control, const SetupRect& r) {
    ::SetWindowPos(control, nullptr, r.left, r.top, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// record_ is kept as a reference, so the record must outlive the dialog. Nothing is created until
// Create.
TSetupFrm::TSetupFrm(const package::SettingsRecord& record, HWND owner, bool stayOnTop, ClosedHandler onClosed)
    : record_(record), owner_(owner), stayOnTop_(stayOnTop), onClosed_(std::move(onClosed)) {}

TSetupFrm::~TSetupFrm() {
    DestroyHandle();
}

// The order matters. The window comes first so the controls have a parent. The brushes and fonts
// come before the controls that are given them with WM_SETFONT. LayOut runs last, once every
// control exists.
void TSetupFrm::Create() {
    forms::WindowParams params = DefaultParams(kSetupFormClass);
    params.caption = record_.Get(fields::SetupCaption);
    params.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_DLGFRAME | WS_CLIPCHILDREN;
    params.exStyle = WS_EX_DLGMODALFRAME | (stayOnTop_ ? WS_EX_TOPMOST : 0);
    params.owner = owner_;
    params.background = nullptr;
    // Negative sizes in the record become 0. The window is centred on the primary screen by its
    // outer size; Show re-centres it if it has to grow.
    params.width = std::max(0, static_cast<int>(record_.Get(fields::SetupWidth)));
    params.height = std::max(0, static_cast<int>(record_.Get(fields::SetupHeight)));
    params.x = (::GetSystemMetrics(SM_CXSCREEN) - params.width) / 2;
    params.y = (::GetSystemMetrics(SM_CYSCREEN) - params.height) / 2;
    SetCaption(params.caption);
    CreateHandle(params);
    HWND hwnd = Handle();
    HINSTANCE instance = ::GetModuleHandleA(nullptr);
    if (HICON icon = ::LoadIconA(instance, "MAINICON")) {
        ::SendMessageA(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    }
    // The three brushes live as long as the dialog. WM_ERASEBKGND and WM_CTLCOLOR* hand them back
    // to the system.
    background_.Reset(::CreateSolidBrush(ColorOf(record_.Get(fields::SetupColor))));
    separatorBrush_.Reset(::CreateSolidBrush(ColorOf(record_.Get(fields::SetupSeparatorColor))));
    infoBrush_.Reset(::CreateSolidBrush(kInfoPanelColor));
    // All ten font blocks are made: nine for the labels in the record's order and the tenth for
    // the main text, which is always bold.
    for (size_t i = 0; i < fonts_.size(); ++i) {
        const package::FontBlock block = record_.Get(fields::SetupLabelFonts, i);
        fonts_[i].Reset(MakeFont(block, i == 9));
        fontColors_[i] = ColorOf(block.color);
    }
    // Controls start at zero size and are placed by LayOut. The control id travels in the HMENU
    // argument, as Win32 expects for child windows.
    const auto child = [&](const char* cls, const char* text, DWORD style, int id) {
        HWND control = ::CreateWindowExA(0, cls, text, WS_CHILD | style, 0, 0, 0, 0, hwnd,
                                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        return control;
    };
    // The icon falls back to the stock application icon when the program has none named
    // "MAINICON".
    icon_ = child("STATIC", "", WS_VISIBLE | SS_ICON, 0);
    if (HICON icon = ::LoadIconA(instance, "MAINICON")) {
        ::SendMessageA(icon_, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    } else {
        ::SendMessageA(icon_, STM_SETICON, reinterpret_cast<WPARAM>(::LoadIcon(nullptr, IDI_APPLICATION)), 0);
    }
    ::SetWindowPos(icon_, nullptr, 12, 8, 32, 32, SWP_NOZORDER | SWP_NOACTIVATE);
    mainText_ = child("STATIC", record_.Get(fields::SetupMainText).c_str(), WS_VISIBLE | SS_CENTER, kMainTextId);
    ::SendMessageA(mainText_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_[9].Get()), FALSE);
    // An empty static; its colour comes entirely from the brush returned for it in
    // WM_CTLCOLORSTATIC.
    separator_ = child("STATIC", "", WS_VISIBLE, 0);
    // Each box and its label; a locked preference shows neither, and its box holds the locked value.
    for (int i = 0; i < kSetupBoxCount; ++i) {
        // Boxes and labels are created without WS_VISIBLE and shown below only when their
        // preference is not locked.
        boxes_[i] = child("BUTTON", "", BS_AUTOCHECKBOX, kFirstBoxId + i);
        labels_[i] = child("STATIC", record_.Get(kLabelTexts[i]).c_str(), SS_LEFT | SS_NOTIFY, kFirstLabelId + i);
        ::SendMessageA(labels_[i], WM_SETFONT, reinterpret_cast<WPARAM>(fonts_[kFontBlockOf[i]].Get()), FALSE);
        // Any current value other than 1, including none, starts the box unchecked.
        int checked = player::PreferenceValue(player::kPreferences[i].name) == 1 ? 1 : 0;
        const std::optional<int> locked = player::LockedValue(record_, i);
        visible_[i] = !locked.has_value();
        if (locked) {
            checked = *locked;
        }
        ::SendMessageA(boxes_[i], BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
        ::ShowWindow(boxes_[i], visible_[i] ? SW_SHOWNA : SW_HIDE);
        ::ShowWindow(labels_[i], visible_[i] ? SW_SHOWNA : SW_HIDE);
    }
    infoPanel_ = child("STATIC", "", WS_VISIBLE, 0);
    // The version text is filled in by Show, each time the dialog is shown.
    versionLabel_ = child("STATIC", "", WS_VISIBLE | SS_LEFT | SS_CENTERIMAGE, kVersionLabelId);
    ::SendMessageA(versionLabel_, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    LayOut();
}

// Each showing starts with changed_ cleared. The first LayOut computes the minimum client size. If
// the window is smaller, it is enlarged and re-centred, and laid out again at the new size.
void TSetupFrm::Show() {
    const std::string version = "   v." + record_.Get(fields::VersionText);
    ::SetWindowTextA(versionLabel_, version.c_str());
    changed_ = false;
    LayOut();
    // The dialog is never smaller than its content.
    RECT client = ClientRect(Handle());
    // minClientHeight_ is only known after the LayOut above. For example, a 300×120 client with a
    // minimum height of 200 grows to 338×200, since minClientWidth_ is 338.
    const int width = std::max<int>(client.right, minClientWidth_);
    const int height = std::max<int>(client.bottom, minClientHeight_);
    if (width != client.right || height != client.bottom) {
        // AdjustWindowRectEx turns the wanted client size into the outer size, including caption
        // and frame, for the window's current styles.
        RECT bounds{0, 0, width, height};
        ::AdjustWindowRectEx(&bounds, static_cast<DWORD>(::GetWindowLongPtrA(Handle(), GWL_STYLE)), FALSE,
                             static_cast<DWORD>(::GetWindowLongPtrA(Handle(), GWL_EXSTYLE)));
        const int outerWidth = bounds.right - bounds.left;
        const int outerHeight = bounds.bottom - bounds.top;
        ::SetWindowPos(Handle(), nullptr, (::GetSystemMetrics(SM_CXSCREEN) - outerWidth) / 2,
                       (::GetSystemMetrics(SM_CYSCREEN) - outerHeight) / 2, outerWidth, outerHeight,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
    LayOut();
    ::ShowWindow(Handle(), SW_SHOW);
    ::SetForegroundWindow(Handle());
    ::SetFocus(Handle());
}

// kSetupMainText selects the main text, any other index a label. The text is measured with that
// control's font selected into a screen DC. DT_CALCRECT with DT_WORDBREAK only computes the
// wrapped height for `width` and draws nothing. An empty text is measured as one space, so it
// still takes one line.
int TSetupFrm::MeasureText(int index, int width) const {
    HWND control = index == kSetupMainText ? mainText_ : labels_[index];
    const int length = ::GetWindowTextLengthA(control);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    ::GetWindowTextA(control, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    win::WindowDc screen(nullptr);
    win::SelectObjectGuard select(screen.Get(), fonts_[kFontBlockOf[index]].Get());
    RECT r{0, 0, width, 0};
    const UINT format = DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | (index == kSetupMainText ? DT_CENTER : DT_LEFT);
    ::DrawTextA(screen.Get(), text.empty() ? " " : text.c_str(), -1, &r, format);
    return r.bottom - r.top;
}

// A call made while another is running, or before the window exists, returns at once. Messages
// sent by the SetWindowPos calls below therefore cannot nest a second layout.
void TSetupFrm::LayOut() {
    if (layingOut_ || !HandleAllocated()) {
        return;
    }
    layingOut_ = true;
    const RECT client = ClientRect(Handle());
    SetupLayoutInput in;
    in.clientWidth = client.right;
    // The bottom strip is kept out of the area LayOutSetup shares among the controls.
    in.clientHeight = client.bottom - kInfoPanelHeight;
    in.visible = visible_;
    in.minClientHeight = minClientHeight_;
    in.measure = [this](int index, int width) { return MeasureText(index, width); };
    const SetupLayoutResult out = LayOutSetup(in);
    minClientHeight_ = out.minClientHeight + kInfoPanelHeight;
    Place(mainText_, out.mainText);
    Place(separator_, out.separator);
    // Locked preferences' boxes and labels stay hidden and are not moved.
    for (int i = 0; i < kSetupBoxCount; ++i) {
        if (visible_[i]) {
            Place(boxes_[i], out.boxes[i]);
            Place(labels_[i], out.labels[i]);
        }
    }
    ::SetWindowPos(infoPanel_, nullptr, 0, client.bottom - kInfoPanelHeight, client.right, kInfoPanelHeight,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(versionLabel_, nullptr, 0, client.bottom - kInfoPanelHeight, client.right / 2, kInfoPanelHeight,
                   SWP_NOACTIVATE);
    ::BringWindowToTop(versionLabel_);
    ::InvalidateRect(Handle(), nullptr, TRUE);
    // The version label is shown above the info panel it overlaps, across the left half of the
    // strip.
    layingOut_ = false;
}

// Hidden locked boxes are read too; they hold the locked value set in Create.
player::PreferenceValues TSetupFrm::Checked() const {
    player::PreferenceValues values{};
    for (int i = 0; i < kSetupBoxCount; ++i) {
        values[i] = ::SendMessageA(boxes_[i], BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
    }
    return values;
}

// A box created with BS_AUTOCHECKBOX has flipped itself before its click arrives. A label is a
// static, so its click flips the box by hand here.
void TSetupFrm::Toggled(int index, bool fromLabel) {
    // A locked preference has no box to toggle, whatever message arrives for it.
    if (!visible_[index]) {
        return;
    }
    if (fromLabel) {
        const bool checked = ::SendMessageA(boxes_[index], BM_GETCHECK, 0, 0) == BST_CHECKED;
        ::SendMessageA(boxes_[index], BM_SETCHECK, checked ? BST_UNCHECKED : BST_CHECKED, 0);
    }
    changed_ = true;
    // The keys stay with the dialog (Escape closes it).
    ::SetFocus(Handle());
}

// closing_ lets this run once. Later WM_CLOSE messages, posted by Escape or IDCANCEL, return
// without calling the handler again. The states are read before Hide so the handler gets them even
// if it frees the dialog.
forms::Handled TSetupFrm::OnClose() {
    if (closing_) {
        return 0;
    }
    closing_ = true;
    const player::PreferenceValues checked = Checked();
    const bool changed = changed_;
    Hide();
    if (onClosed_) {
        // The handler may free this dialog: nothing of it is touched afterwards.
        ClosedHandler handler = onClosed_;
        handler(checked, changed);
    }
    return 0;
}

bool TSetupFrm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            // Box clicks arrive as BN_CLICKED with the box's id; ids outside the nine box ids fall
            // through to the other cases.
            if (id >= kFirstBoxId && id < kFirstBoxId + kSetupBoxCount && HIWORD(wParam) == BN_CLICKED) {
                // An automatic box has already changed its state; a click on a locked one is put back.
                const int index = id - kFirstBoxId;
                if (!visible_[index]) {
                    const std::optional<int> locked = player::LockedValue(record_, index);
                    ::SendMessageA(boxes_[index], BM_SETCHECK, locked.value_or(0) ? BST_CHECKED : BST_UNCHECKED, 0);
                }
                Toggled(index, false);
                result = 0;
                return true;
            }
            // Labels are created with SS_NOTIFY, which is what makes them send STN_CLICKED.
            if (id >= kFirstLabelId && id < kFirstLabelId + kSetupBoxCount && HIWORD(wParam) == STN_CLICKED) {
                Toggled(id - kFirstLabelId, true);
                result = 0;
                return true;
            }
            // Closing is posted rather than done here, so OnClose runs after the current message
            // has returned.
            if (id == IDCANCEL) {
                ::PostMessageA(Handle(), WM_CLOSE, 0, 0);
                result = 0;
                return true;
            }
            break;
        }
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE) {
                ::PostMessageA(Handle(), WM_CLOSE, 0, 0);
                result = 0;
                return true;
            }
            break;
        // Each activation, but not a deactivation, lays the dialog out again.
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE) {
                LayOut();
            }
            break;
        // Filling the whole client area and returning 1 tells the system the background is erased.
        case WM_ERASEBKGND: {
            RECT client = ClientRect(Handle());
            ::FillRect(reinterpret_cast<HDC>(wParam), &client, background_.Get());
            result = 1;
            return true;
        }
        // The separator is painted entirely with its own brush. The info panel and version label
        // get the fixed strip colour. Every other static or button draws transparently over the
        // record's background colour. The main text and the labels take their text colour from
        // their font block.
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            HWND control = reinterpret_cast<HWND>(lParam);
            if (control == separator_) {
                result = reinterpret_cast<LRESULT>(separatorBrush_.Get());
                return true;
            }
            if (control == infoPanel_ || control == versionLabel_) {
                ::SetBkColor(dc, kInfoPanelColor);
                result = reinterpret_cast<LRESULT>(infoBrush_.Get());
                return true;
            }
            ::SetBkMode(dc, TRANSPARENT);
            ::SetBkColor(dc, ColorOf(record_.Get(fields::SetupColor)));
            if (control == mainText_) {
                ::SetTextColor(dc, fontColors_[9]);
            }
            for (int i = 0; i < kSetupBoxCount; ++i) {
                if (control == labels_[i]) {
                    ::SetTextColor(dc, fontColors_[kFontBlockOf[i]]);
                }
            }
            result = reinterpret_cast<LRESULT>(background_.Get());
            return true;
        }
        default:
            break;
    }
    // Messages not handled above, and the cases that break out, go to forms::Form.
    return forms::Form::HandleMessage(message, wParam, lParam, result);
}

}  // namespace desktop
