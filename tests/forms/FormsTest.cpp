// The form layer on real windows: chained window procedures, the application's quit code, the identity window,
// the progress window's layout and message dialogs with replaced button captions.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "forms/Application.h"
#include "forms/Form.h"
#include "forms/IdentityForm.h"
#include "forms/MessageDialog.h"
#include "forms/ProgressForm.h"

namespace {

// Records every message at or above WM_APP and answers it with 7. Lower messages go on to Form's
// own handling, so a result of 7 shows that a message reached this handler.
class PlainForm : public forms::Form {
public:
    void Make(const std::string& className) { CreateHandle(DefaultParams(className)); }
    // Messages this form handled itself, in arrival order; it stays empty for a message the
    // replacement procedure consumed.
    std::vector<UINT> seen;

protected:
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (message >= WM_APP) {
            seen.push_back(message);
            result = 7;
            return true;
        }
        return Form::HandleMessage(message, wParam, lParam, result);
    }
};

// The replacement installed by ReplaceWindowProc sees each message before the form does. WM_APP+1
// returns 99 without calling previous, so seen stays empty. WM_APP+2 is logged and then forwarded,
// and the form's 7 comes back through previous. That leaves order with two entries and seen with
// one.
TEST(Form, ReplacedProcedureRunsFirstAndChainsToThePreviousOne) {
    forms::Application app;
    PlainForm form;
    form.Make("FormsTestPlain");
    std::vector<std::string> order;
    // previous is declared before the assignment so the lambda can capture it by reference and
    // call the procedure that ReplaceWindowProc returns. No message is sent until that assignment
    // has finished.
    forms::WindowProcedure previous;
    previous = form.ReplaceWindowProc([&](UINT message, WPARAM w, LPARAM l) -> LRESULT {
        if (message == WM_APP + 1) {
            order.push_back("replacement");
            return 99;  // consumed
        }
        if (message == WM_APP + 2) {
            order.push_back("replacement");
        }
        return previous(message, w, l);
    });
    EXPECT_EQ(SendMessageA(form.Handle(), WM_APP + 1, 0, 0), 99);
    EXPECT_TRUE(form.seen.empty());
    EXPECT_EQ(SendMessageA(form.Handle(), WM_APP + 2, 0, 0), 7);
    ASSERT_EQ(form.seen.size(), 1u);
    EXPECT_EQ(order.size(), 2u);
    form.DestroyHandle();
    EXPECT_FALSE(form.HandleAllocated());
}

// Terminate is called twice and only the first code, 2, is kept. After ProcessMessages removes the
// posted WM_QUIT, no quit message is left in the queue, yet Run still returns 2 at once instead of
// waiting.
TEST(Application, FirstQuitCodeEndsTheLoopAndProcessMessagesSeesIt) {
    forms::Application app;
    app.Initialize();
    app.Terminate(2);
    app.Terminate(3);
    EXPECT_EQ(app.ExitCode(), 2);
    app.ProcessMessages();  // takes the posted quit message
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    EXPECT_EQ(app.Run(), 2) << "a quit request before the loop still ends it";
}

// OnShow posts WM_CLOSE, so Run shows the main form, the close arrives inside the loop, and Run
// returns 0 with Terminated set.
TEST(Application, ClosingTheMainFormEndsRunWithCodeZero) {
    forms::Application app;
    app.Initialize();
    PlainForm form;
    form.Make("FormsTestMain");
    app.SetMainForm(&form);
    bool shown = false;
    form.OnShow = [&] {
        shown = true;
        PostMessageA(form.Handle(), WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(app.Terminated());
}

// The hidden identity window is located by class name plus text. A WM_USER posted to it restores a
// minimized application and fires OnRestore once. A second WM_USER while not minimized leaves the
// count at 1 and the window still hidden.
TEST(IdentityWindow, IsFoundByClassAndTextAndRestoresTheMinimizedApplication) {
    forms::Application app;
    app.Initialize();
    forms::TfrmSpindaraID identity;
    identity.CreateWithText("Forms test movie 42");
    HWND found = FindWindowA("TfrmSpindaraID", "Forms test movie 42");
    ASSERT_EQ(found, identity.Handle());
    EXPECT_FALSE(IsWindowVisible(found));

    int restored = 0;
    app.OnRestore = [&] { ++restored; };
    ShowWindow(app.Handle(), SW_SHOWNOACTIVATE);
    app.Minimize();
    ASSERT_TRUE(app.IsMinimized());
    PostMessageA(found, WM_USER, 0, 0);
    app.ProcessMessages();
    EXPECT_FALSE(app.IsMinimized());
    EXPECT_EQ(restored, 1);
    // Not minimized: the message only brings the application to the front.
    PostMessageA(found, WM_USER, 0, 0);
    app.ProcessMessages();
    EXPECT_EQ(restored, 1);
    EXPECT_FALSE(IsWindowVisible(found));
}

// Outer width of a window from its screen rectangle; the rectangle stays zeroed if GetWindowRect
// fails, which gives 0.
int ChildWidth(HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    return r.right - r.left;
}

// With a short message the working width is kDefaultBarWidth, 250. The panel width is the item's
// percent of 250: 50 gives 125, 2 gives 5, 98 gives 245 and 0 gives 0.
TEST(ProgressWindow, WidthFollowsTheMessageAndThePanelTheItem) {
    forms::Application app;
    app.Initialize();
    forms::TfrmProgress progress;
    progress.CreateForm("Unpacking");
    EXPECT_FALSE(progress.Visible());
    char caption[64] = {};
    GetWindowTextA(progress.Handle(), caption, sizeof caption);
    EXPECT_STREQ(caption, "Unpacking");

    progress.SetMessage("short");
    EXPECT_EQ(progress.WorkingWidth(), 250) << "the bar is wider than the label";
    // The panel covers the item's share of the 250 pixels.
    for (const auto& [percent, width] : {std::pair{50, 125}, std::pair{2, 5}, std::pair{98, 245}, std::pair{0, 0}}) {
        progress.SetItemPercent(percent);
        EXPECT_EQ(ChildWidth(progress.TrickPanel()), width) << percent << "%";
    }
    // A 120-character message of wide letters outgrows the default bar, so the working width grows
    // past 250. The bar takes that width, and the client width is the bar plus kLabelLeft on each
    // side.
    progress.SetMessage(std::string(120, 'W'));
    const int w = progress.WorkingWidth();
    EXPECT_GT(w, forms::TfrmProgress::kDefaultBarWidth);
    EXPECT_EQ(ChildWidth(progress.ProgressBar1()), w);
    RECT client{};
    GetClientRect(progress.Handle(), &client);
    EXPECT_EQ(client.right, w + 2 * forms::TfrmProgress::kLabelLeft);
    EXPECT_EQ(SendMessageA(progress.ProgressBar1(), PBM_GETPOS, 0, 0), 0);

    progress.SetOverallPercent(40);
    EXPECT_EQ(SendMessageA(progress.ProgressBar1(), PBM_GETPOS, 0, 0), 40);
    // At 100 percent the panel spans the whole widened working width, not 250.
    progress.SetItemPercent(100);
    EXPECT_EQ(ChildWidth(progress.TrickPanel()), w);

    // A shorter message keeps the wider bar.
    progress.SetMessage("short again");
    EXPECT_EQ(progress.WorkingWidth(), w);

    // The centre of this area is ((100+900)/2, (50+650)/2) = (500, 350); the tolerance of 1 allows
    // for halving an odd window size.
    RECT area{100, 50, 900, 650};
    progress.ShowCentered(area);
    EXPECT_TRUE(progress.Visible());
    const RECT bounds = progress.BoundsRect();
    EXPECT_NEAR((bounds.left + bounds.right) / 2, 500, 1);
    EXPECT_NEAR((bounds.top + bounds.bottom) / 2, 350, 1);

    // WM_CLOSE on the progress window marks it cancelled and hides it. The handle survives and the
    // application is not terminated.
    SendMessageA(progress.Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(progress.Cancelled());
    EXPECT_FALSE(progress.Visible());
    EXPECT_TRUE(progress.HandleAllocated()) << "closing only hides it";
    EXPECT_FALSE(app.Terminated());
}

// Finds the box by caption from another thread, reads its buttons and presses one; gives up after five seconds.
struct BoxDriver {
    std::string caption;
    int press = IDOK;
    // Set by the worker thread; the test reads it only after Join.
    std::atomic<bool> found{false};
    std::vector<std::string> buttonTexts;
    std::string message;
    std::thread thread;

    void Start() {
        thread = std::thread([this] {
            for (int i = 0; i < 100 && !found; ++i) {
                // #32770 is the system dialog class used by message boxes; the box must also be
                // visible before its buttons are read.
                HWND box = FindWindowA("#32770", caption.c_str());
                if (box && IsWindowVisible(box)) {
                    found = true;
                    // Only buttons that exist are recorded, as "id=text", in this fixed order, so
                    // a Yes/No box yields entries for 6 and 7 only.
                    for (int id : {IDOK, IDYES, IDNO, IDCANCEL}) {
                        HWND button = GetDlgItem(box, id);
                        char text[64] = {};
                        if (button) {
                            GetWindowTextA(button, text, sizeof text);
                            buttonTexts.push_back(std::to_string(id) + "=" + text);
                        }
                    }
                    char text[256] = {};
                    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
                    message = text;
                    // Posting returns at once; the dialog's own loop on the test thread handles
                    // the click and returns press as its result.
                    PostMessageA(box, WM_COMMAND, MAKEWPARAM(press, BN_CLICKED), 0);
                    return;
                }
                Sleep(50);
            }
        });
    }
    void Join() { thread.join(); }
};

// "%2" is shown unchanged in the box, so the text is not treated as a format. The captions &Sure
// and &Never replace those of IDYES (6) and IDNO (7), and the pressed IDNO is returned.
TEST(MessageDialog, ButtonCaptionsAreReplacedAndThePressedButtonIsReturned) {
    BoxDriver driver;
    driver.caption = "Forms test confirmation";
    driver.press = IDNO;
    driver.Start();
    forms::MessageDialogSpec spec;
    spec.text = "Remove %2 now?";
    spec.caption = driver.caption;
    spec.type = MB_YESNO | MB_ICONINFORMATION;
    spec.buttons = {{IDYES, "&Sure"}, {IDNO, "&Never"}};
    const int result = forms::ShowMessageDialog(spec);
    driver.Join();
    ASSERT_TRUE(driver.found);
    EXPECT_EQ(result, IDNO);
    EXPECT_EQ(driver.buttonTexts, (std::vector<std::string>{"6=&Sure", "7=&Never"}));
    EXPECT_EQ(driver.message, "Remove %2 now?");
}

// With quit code 2 already pending, HandleException still shows a box titled by SetTitle that
// carries the exception's message. The WM_QUIT with code 2 is still queued afterwards.
TEST(Application, ErrorReportIsShownEvenWithAQuitRequestPending) {
    forms::Application app;
    app.Initialize();
    app.SetTitle("Forms test error");
    app.Terminate(2);
    BoxDriver driver;
    driver.caption = "Forms test error";
    driver.press = IDOK;
    driver.Start();
    app.HandleException(std::runtime_error("Session not found on extract from C:\\x.exe"));
    driver.Join();
    EXPECT_TRUE(driver.found);
    EXPECT_EQ(driver.message, "Session not found on extract from C:\\x.exe");
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit request is still there";
    EXPECT_EQ(msg.wParam, 2u);
}

}  // namespace
