// Answers message boxes that a test provokes.
#include "DialogWatcher.h"

namespace testing_support {

namespace {

// Collects, during one EnumWindows pass, the top-level windows that belong to the watched process.
struct Search {
    DWORD process;
    std::vector<HWND> found;
};

// Keeps a window only when its owning process matches, it is visible, and its class name equals
// the one compared below. Returning TRUE lets the enumeration go on through every top-level
// window.
BOOL CALLBACK CollectDialogs(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    if (process == search->process && IsWindowVisible(window) && lstrcmpA(className, "#32770") == 0) {
        search->found.push_back(window);
    }
    return TRUE;
}

// Appends the text of each Static child to the string passed in, with one line feed between
// pieces. Empty texts are skipped, so no blank lines appear.
BOOL CALLBACK CollectText(HWND child, LPARAM data) {
    char className[64] = {};
    GetClassNameA(child, className, sizeof className);
    if (lstrcmpiA(className, "Static") == 0) {
        char text[4096] = {};
        GetWindowTextA(child, text, sizeof text);
        auto* into = reinterpret_cast<std::string*>(data);
        if (text[0]) {
            if (!into->empty()) {
                *into += "\n";
            }
            *into += text;
        }
    }
    return TRUE;
}

}  // namespace

// thread_ is declared last, so button_, processId_, stop_ and the mutex are all initialized before
// Run starts on the new thread.
DialogWatcher::DialogWatcher(int button, DWORD processId)
    : button_(button), processId_(processId ? processId : GetCurrentProcessId()), thread_([this] { Run(); }) {}

// Run checks stop_ once per 50 ms pass, so the join waits for at most one pass plus the 100 ms
// waits for dialogs found in it.
DialogWatcher::~DialogWatcher() {
    stop_ = true;
    thread_.join();
}

std::vector<SeenDialog> DialogWatcher::Seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
}

// Each pass enumerates afresh, so a dialog that stays open is recorded again on the next pass.
void DialogWatcher::Run() {
    std::vector<HWND> answered;
    while (!stop_) {
        Search search{processId_, {}};
        EnumWindows(CollectDialogs, reinterpret_cast<LPARAM>(&search));
        for (HWND dialog : search.found) {
            SeenDialog seen;
            char caption[1024] = {};
            GetWindowTextA(dialog, caption, sizeof caption);
            seen.caption = caption;
            EnumChildWindows(dialog, CollectText, reinterpret_cast<LPARAM>(&seen.text));
            {
                std::lock_guard<std::mutex> lock(mutex_);
                seen_.push_back(seen);
            }
            // The message is posted, not sent, so the watcher never blocks on the dialog's thread.
            // button_ is read here, so a SetButton call takes effect from the next dialog
            // answered.
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button_.load(), BN_CLICKED), 0);
            // A dialog without that button (an OK-only box asked for Yes) still has to go.
            Sleep(100);
            if (IsWindow(dialog) && IsWindowVisible(dialog)) {
                PostMessageA(dialog, WM_CLOSE, 0, 0);
            }
        }
        Sleep(50);
    }
}

}  // namespace testing_support
