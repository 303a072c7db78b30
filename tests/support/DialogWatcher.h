// Answers message boxes that a test provokes: a background thread finds dialog windows of this process,
// records their text and caption, and presses a button, so that no test waits on a dialog nobody sees.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

struct SeenDialog {
    std::string caption;
    std::string text;  // the texts of the dialog's static controls, joined by line feeds
};

class DialogWatcher {
public:
    // `button` is the command sent to each dialog found (IDOK, IDYES, IDCANCEL, ...); `processId` names the process
    // whose dialogs are answered (0: this one).
    explicit DialogWatcher(int button = IDOK, DWORD processId = 0);
    ~DialogWatcher();
    DialogWatcher(const DialogWatcher&) = delete;
    DialogWatcher& operator=(const DialogWatcher&) = delete;

    void SetButton(int button) { button_ = button; }
    std::vector<SeenDialog> Seen();

private:
    void Run();

    std::atomic<int> button_;
    DWORD processId_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<SeenDialog> seen_;
    std::thread thread_;
};

}  // namespace testing_support
