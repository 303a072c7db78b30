// The start-up password dialog.
#include "desktop/PasswordDialog.h"

#include <vector>

#include "desktop/PasswordCheck.h"
#include "desktop/PasswordDialogIds.h"

namespace desktop {

namespace {

// This names the dialog template that CreateDialogParamA loads from the running executable's
// module.
constexpr char kDialogResource[] = "PW_DIALOG";

// Overwrites a buffer that held a typed password before it is freed.
void Wipe(std::string& text) {
    ::SecureZeroMemory(text.data(), text.size());
    // After clear the string is empty. The zeroed capacity stays with it until the string is
    // freed.
    text.clear();
}

}  // namespace

TfrmPWDialog::TfrmPWDialog(HWND owner, std::string caption, std::string prompt)
    : owner_(owner), caption_(std::move(caption)), prompt_(std::move(prompt)) {}

// Destroying here covers a dialog that Run left open. The entry is wiped whether or not Run handed
// it out.
TfrmPWDialog::~TfrmPWDialog() {
    if (dialog_) {
        ::DestroyWindow(dialog_);
    }
    Wipe(entered_);
}

// Run creates a modeless dialog and pumps messages itself until it closes. Passing this as the
// init parameter lets DialogProc find the object from WM_INITDIALOG on.
std::optional<std::string> TfrmPWDialog::Run() {
    dialog_ = ::CreateDialogParamA(::GetModuleHandleA(nullptr), kDialogResource, owner_, &TfrmPWDialog::DialogProc,
                                   reinterpret_cast<LPARAM>(this));
    if (!dialog_) {
        ::MessageBoxA(nullptr, "Error creating PW dialog", "Error", MB_OK);
        return std::nullopt;
    }
    if (!caption_.empty()) {
        ::SetWindowTextA(dialog_, caption_.c_str());
    }
    ::ShowWindow(dialog_, SW_SHOW);
    ::SetForegroundWindow(dialog_);
    ::SetFocus(edit_);
    MSG msg;
    // Finish clears dialog_ before destroying the window, which ends the loop. IsWindow also ends
    // it when the window was destroyed some other way.
    while (dialog_ && ::IsWindow(dialog_)) {
        const BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
        // GetMessage gives 0 for WM_QUIT and -1 for an error. Either one ends the dialog as a
        // cancel, but only the quit is posted again.
        if (got == 0 || got == -1) {
            // The application is ending: the quit request stays for the main loop.
            if (got == 0) {
                ::PostQuitMessage(static_cast<int>(msg.wParam));
            }
            accepted_ = false;
            break;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    // Every path except Accept arrives here, and anything held in entered_ is wiped.
    if (!accepted_) {
        Wipe(entered_);
        return std::nullopt;
    }
    // The move hands the text to the caller. The clear guarantees an empty entered_, because a
    // moved-from string's contents are unspecified.
    std::string result = std::move(entered_);
    entered_.clear();
    return result;
}

// This runs inside WM_INITDIALOG, before CreateDialogParamA has returned to Run, so dialog_ is set
// here first.
void TfrmPWDialog::OnInitDialog(HWND dialog) {
    dialog_ = dialog;
    edit_ = ::GetDlgItem(dialog, PW_EDIT);
    // The label's own bold font.
    boldFont_.Reset(::CreateFontA(12, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif"));
    ::SendDlgItemMessageA(dialog, PW_LABEL, WM_SETFONT, reinterpret_cast<WPARAM>(boldFont_.Get()), TRUE);
    // Centred on the work area.
    RECT work{};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    RECT bounds{};
    ::GetWindowRect(dialog, &bounds);
    // Centring uses only the work area's size. For a 1024 by 738 area and a 300 by 120 dialog, the
    // dialog lands at 362, 309.
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    ::SetWindowPos(dialog, nullptr, (work.right - work.left) / 2 - width / 2, (work.bottom - work.top) / 2 - height / 2,
                   0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetDlgItemTextA(dialog, PW_LABEL, prompt_.c_str());
    // No entry is longer than what is read back from the field.
    ::SendMessageA(edit_, EM_LIMITTEXT, kPasswordMaxLength, 0);
    ::SetWindowLongPtrA(edit_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // This subclasses the edit. The old procedure is kept, and the object pointer, stored in
    // GWLP_USERDATA just before, lets EditProc reach it. A failed subclass leaves
    // previousEditProc_ null, only a beep follows, and EditProc then falls back to DefWindowProcA.
    previousEditProc_ = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TfrmPWDialog::EditProc)));
    if (!previousEditProc_) {
        ::MessageBeep(MB_ICONINFORMATION);
    }
    // A missing icon resource just leaves the default icon.
    if (HICON icon = ::LoadIconA(::GetModuleHandleA(nullptr), "MAINICON")) {
        ::SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    }
}

// The buffer is one larger than the limit to hold the terminator. The old entry is wiped before
// the new one is stored, and the buffer is zeroed before it is freed.
void TfrmPWDialog::Accept() {
    // At most kPasswordMaxLength characters are read, whatever the field holds.
    std::vector<char> buffer(kPasswordMaxLength + 1, '\0');
    const int length = ::GetWindowTextA(edit_, buffer.data(), static_cast<int>(buffer.size()));
    Wipe(entered_);
    // GetWindowTextA gives 0 both for an empty field and for a failure, and either yields an empty
    // entry.
    entered_.assign(buffer.data(), length > 0 ? static_cast<size_t>(length) : 0);
    ::SecureZeroMemory(buffer.data(), buffer.size());
    accepted_ = true;
    Finish();
}

// dialog_ is cleared before DestroyWindow. This ends Run's loop and keeps a later Finish or the
// destructor from destroying the window twice.
void TfrmPWDialog::Finish() {
    HWND dialog = dialog_;
    dialog_ = nullptr;
    if (dialog) {
        ::DestroyWindow(dialog);
    }
}

// WM_INITDIALOG brings the object pointer in lParam, and DWLP_USER keeps it for every later
// message. Messages before that find no pointer and return FALSE.
INT_PTR CALLBACK TfrmPWDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<TfrmPWDialog*>(lParam);
        ::SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        self->OnInitDialog(dialog);
        return FALSE;  // the edit field has the focus already
    }
    auto* self = reinterpret_cast<TfrmPWDialog*>(::GetWindowLongPtrA(dialog, DWLP_USER));
    if (!self) {
        return FALSE;
    }
    switch (message) {
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case PW_OK:
                    self->Accept();
                    return TRUE;
                case PW_CANCEL:
                // IDCANCEL is what the dialog manager sends for the Escape key.
                case IDCANCEL:
                    self->accepted_ = false;
                    self->Finish();
                    return TRUE;
                default:
                    return FALSE;
            }
        case WM_CLOSE:
            // The system menu's close is a cancel.
            self->accepted_ = false;
            self->Finish();
            return TRUE;
        // When the dialog loses activation, WM_CANCELMODE ends any capture or mode it holds.
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                ::SendMessageA(dialog, WM_CANCELMODE, 0, 0);
            }
            return FALSE;
        // The edit's own procedure is restored and DWLP_USER is cleared, so no later message
        // reaches the object through a stale pointer. The bold font is released only as its label
        // goes away.
        case WM_DESTROY:
            if (self->edit_ && self->previousEditProc_) {
                ::SetWindowLongPtrA(self->edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(self->previousEditProc_));
            }
            self->edit_ = nullptr;
            ::SetWindowLongPtrA(dialog, DWLP_USER, 0);
            self->boldFont_.Reset();
            return FALSE;
        default:
            return FALSE;
    }
}

// The Enter key-down is swallowed and the WM_CHAR that follows it accepts, so Enter acts like OK.
// Every other message goes to the edit's own procedure.
LRESULT CALLBACK TfrmPWDialog::EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TfrmPWDialog*>(::GetWindowLongPtrA(edit, GWLP_USERDATA));
    if (!self || !self->previousEditProc_) {
        return ::DefWindowProcA(edit, message, wParam, lParam);
    }
    const WNDPROC previous = self->previousEditProc_;
    if (message == WM_KEYDOWN && wParam == VK_RETURN) {
        return 0;
    }
    if (message == WM_CHAR && wParam == VK_RETURN) {
        self->Accept();
        return 0;
    }
    return ::CallWindowProcA(previous, edit, message, wParam, lParam);
}

// Each attempt builds a fresh dialog that lives for one prompt, so one attempt's entry is wiped
// with its dialog before the next begins.
bool RunPasswordCheck(HWND owner,
                      int32_t expectedHash,
                      const std::string& dialogCaption,
                      const std::string& prompt,
                      const std::string& wrongPasswordMessage) {
    PasswordCheckCalls calls;
    calls.prompt = [&]() -> std::optional<std::string> {
        TfrmPWDialog dialog(owner, dialogCaption, prompt);
        return dialog.Run();
    };
    // Each wrong entry waits 333 ms before the message box appears.
    calls.wrongEntry = [&] {
        ::Sleep(333);
        ::MessageBoxA(owner, wrongPasswordMessage.c_str(), "Error", MB_OK);
    };
    return CheckPassword(expectedHash, calls);
}

}  // namespace desktop
