// The start-up password dialog: a modeless dialog from the resource "PW_DIALOG", owned by the main window, with
// its own message loop so that the rest of the program stays responsive while it waits.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "win/UniqueHandle.h"

namespace desktop {

class TfrmPWDialog {
public:
    TfrmPWDialog(HWND owner, std::string caption, std::string prompt);
    ~TfrmPWDialog();
    TfrmPWDialog(const TfrmPWDialog&) = delete;
    TfrmPWDialog& operator=(const TfrmPWDialog&) = delete;

    // Shows the dialog and waits until it is closed: the typed text, or none when cancelled (or when the dialog
    // could not be made, after a message box saying so).
    std::optional<std::string> Run();

private:
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog(HWND dialog);
    void Accept();
    void Finish();

    HWND owner_;
    std::string caption_;
    std::string prompt_;
    HWND dialog_ = nullptr;
    HWND edit_ = nullptr;
    WNDPROC previousEditProc_ = nullptr;
    win::UniqueFont boldFont_;
    std::string entered_;
    bool accepted_ = false;
};

// The whole check of the start: up to three prompts, the pause and message after each wrong one. True when the
// right password was typed.
bool RunPasswordCheck(HWND owner,
                      int32_t expectedHash,
                      const std::string& dialogCaption,
                      const std::string& prompt,
                      const std::string& wrongPasswordMessage);

}  // namespace desktop
