// The movie command interface on the main form.
#include "player/MovieCommands.h"

#include <mutex>

#include "commands/Win32Desktop.h"
#include "hooks/VirtualFileTable.h"
#include "package/SettingsRecord.h"
#include "player/MainForm.h"
#include "player/MainWindow.h"
#include "player/MainWindowMessages.h"
#include "player/MovieControl.h"
#include "player/Preferences.h"
#include "player/RegistryValues.h"
#include "win/TextConvert.h"

namespace player {

namespace fields = package::fields;

namespace {

// The commands' 8-bit text is UTF-8, so that the movie's variable names and captions survive the round trip.
std::string ToUtf8(const std::wstring& text) {
    // Empty text would make the size query return 0, which cannot be told apart from failure, so
    // it returns early.
    if (text.empty()) {
        return {};
    }
    // Two passes: the first call with no buffer returns the byte count needed, and the second
    // fills a string of exactly that size. A failed query gives an empty string.
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0) {
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                              nullptr);
    }
    return out;
}

// The same two-pass conversion in the other direction, counted in wide characters.
std::wstring FromUtf8(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(size > 0 ? static_cast<size_t>(size) : 0, L'\0');
    if (size > 0) {
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    }
    return out;
}

// UTF-8 goes through UTF-16 into the system ANSI code page, which the 8-bit Windows calls below
// expect.
std::string ToAnsi(const std::string& utf8) {
    return win::WideToAnsi(FromUtf8(utf8));
}

}  // namespace

// The generator is seeded from the low part of the performance counter only when one is available;
// otherwise random_ keeps whatever state it starts with.
MovieCommands::MovieCommands(MainForm& form) : form_(form), dispatcher_(*this) {
    if (const std::optional<uint32_t> counter = commands::PerformanceCounterLow()) {
        random_.Seed(*counter);
    }
    // A bouncing window starts with the author's speed in both directions.
    if (form.Record().Get(fields::MovementMode) == commands::kMovementBouncing) {
        dispatcher_.Movement().stepX = form.Record().Get(fields::BouncingSpeed);
        dispatcher_.Movement().stepY = form.Record().Get(fields::BouncingSpeed);
    }
}

HWND MovieCommands::Handle() const {
    return form_.Handle();
}

// Without a MainWindow the commands are still served. With one, the window must serve this form
// and the form must not be closing, so late events from the control during teardown are dropped.
bool MovieCommands::Serving() const {
    if (!form_.HandleAllocated()) {
        return false;
    }
    const MainWindow* window = form_.Window();
    return !window || (window->Serves(form_) && !form_.State().Closing);
}

void MovieCommands::OnFSCommand(const std::wstring& command, const std::wstring& arguments) {
    if (!Serving()) {
        return;
    }
    // Both strings become UTF-8 before the dispatcher sees them.
    dispatcher_.HandleMovieCommand(ToUtf8(command), ToUtf8(arguments));
}

void MovieCommands::MovementStep() {
    if (!Serving()) {
        return;
    }
    // The speeds are read from the record at every step, so a change to the record takes effect on
    // the next step.
    commands::MovementSettings settings;
    settings.mode = form_.Record().Get(fields::MovementMode);
    settings.followMouseSpeed = form_.Record().Get(fields::FollowMouseSpeed);
    settings.onTopOfWindowsSpeed = form_.Record().Get(fields::OnTopOfWindowsSpeed);
    settings.bouncingSpeed = form_.Record().Get(fields::BouncingSpeed);
    commands::MovementStep(settings, dispatcher_.Movement(), random_, *this);
}

void MovieCommands::NotifyDragStep() {
    commands::NotifyDragStep(*this, dispatcher_.Notifications());
}

void MovieCommands::NotifyDragEnd() {
    commands::NotifyDragEnd(*this, dispatcher_.Notifications());
}

// LayoutMovie hands its resize lambda here, and it is passed on together with the new movie size.
void MovieCommands::NotifyResize(int32_t width, int32_t height, const std::function<void()>& resize) {
    commands::NotifyResize(*this, dispatcher_.Notifications(), width, height, resize);
}

void MovieCommands::NotifyDockChange(int32_t state, const std::function<void()>& place, bool destroying) {
    // The destroying flag is captured by value and offered as a predicate.
    commands::NotifyDock(*this, dispatcher_.Notifications(), state, place, [destroying] { return destroying; });
}

void MovieCommands::NotifyMenuChoice(const std::string& text) {
    commands::NotifyMenuChoice(*this, dispatcher_.Notifications(), text);
}

void MovieCommands::SetThrowVelocity(double x, double y) {
    dispatcher_.Movement().throwX = x;
    dispatcher_.Movement().throwY = y;
}

void MovieCommands::SetDragStarted(bool started) {
    dispatcher_.Movement().dragStarted = started;
}

// ----- The movie -----

bool MovieCommands::SetVariable(const std::string& name, const std::string& value) {
    MovieHost* movie = form_.Movie().Host();
    // False both when no movie host exists and when the host returns a failure HRESULT.
    return movie && SUCCEEDED(movie->SetVariable(FromUtf8(name), FromUtf8(value)));
}

void MovieCommands::SendKey(bool down, int32_t key) {
    if (MainWindow* window = form_.Window()) {
        // The key goes through uint32_t before WPARAM, so a negative key keeps its 32-bit pattern
        // instead of being sign-extended to 64 bits.
        window->SendToMovie(down ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(static_cast<uint32_t>(key)), 0);
    }
}

std::optional<std::string> MovieCommands::GetVariable(const std::string& name) {
    MovieHost* movie = form_.Movie().Host();
    if (!movie) {
        return std::nullopt;
    }
    VARIANT argument;
    ::VariantInit(&argument);
    argument.vt = VT_BSTR;
    argument.bstrVal = ::SysAllocString(FromUtf8(name).c_str());
    VARIANT result;
    ::VariantInit(&result);
    const HRESULT hr = movie->Call(L"GetVariable", &argument, 1, &result);
    ::VariantClear(&argument);
    std::optional<std::string> value;
    // A failed call or a result that is not a BSTR gives nullopt. A null BSTR counts as empty
    // text, and SysStringLen keeps any embedded null characters.
    if (SUCCEEDED(hr) && result.vt == VT_BSTR) {
        value = ToUtf8(result.bstrVal ? std::wstring(result.bstrVal, ::SysStringLen(result.bstrVal)) : L"");
    }
    ::VariantClear(&result);
    return value;
}

void MovieCommands::SetScale(const std::string& scale) {
    // Without a movie host the scale request is ignored.
    if (MovieHost* movie = form_.Movie().Host()) {
        movie->PutString(dispid::kScale, FromUtf8(scale));
    }
}

bool MovieCommands::Player6OrLater() {
    return form_.Movie().Player6OrLater();
}

// ReplyMessage(1) lets a thread that sent the current message with SendMessage continue at once
// with 1 as its result, while this handler keeps running.
void MovieCommands::ReleaseSender() {
    ::ReplyMessage(1);
}

// WinExec takes only ANSI text, hence the conversion.
void MovieCommands::RunCommandLine(const std::string& commandLine) {
    ::WinExec(ToAnsi(commandLine).c_str(), SW_SHOWNORMAL);
}

package::SettingsRecord& MovieCommands::Record() {
    return form_.MutableRecord();
}

// ----- The main window -----

void MovieCommands::Close() {
    // Posted: the window must not go away under the movie control while it raises its event.
    ::PostMessageA(Handle(), WM_CLOSE, 0, 0);
}

// Posted as the window's own minimize command, so it runs after the movie's event has returned.
void MovieCommands::Minimize() {
    ::PostMessageA(Handle(), WM_COMMAND, command::kMinimize, 0);
}

void MovieCommands::Restore() {
    form_.App().Restore();
}

void MovieCommands::SetCaption(const std::string& text) {
    // The text is converted once and used for both the form's caption and the application title.
    const std::string caption = ToAnsi(text);
    form_.SetCaption(caption);
    form_.App().SetTitle(caption);
    // The skin's caption label takes the text too once caption buttons are part of the player.
}

bool MovieCommands::IsForeground() {
    return ::GetForegroundWindow() == Handle();
}

void MovieCommands::BringToForeground() {
    ::SetForegroundWindow(Handle());
}

void MovieCommands::EnableCloseItem(bool enabled) {
    // The close item is both disabled and greyed. CloseEnabled is recorded even when the system
    // menu cannot be had.
    if (HMENU menu = ::GetSystemMenu(Handle(), FALSE)) {
        ::EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | (enabled ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    }
    form_.State().CloseEnabled = enabled;
}

commands::Rect MovieCommands::Bounds() {
    // Screen coordinates of the whole window, frame included.
    RECT r{};
    ::GetWindowRect(Handle(), &r);
    return commands::ToRect(r);
}

// Keeps the z-order and does not activate the window.
void MovieCommands::SetBounds(const commands::Rect& bounds) {
    ::SetWindowPos(Handle(), nullptr, bounds.left, bounds.top, bounds.Width(), bounds.Height(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void MovieCommands::Show(bool visible) {
    ::ShowWindow(Handle(), visible ? SW_SHOW : SW_HIDE);
}

bool MovieCommands::PlaceInZOrder(commands::ZOrder place) {
    switch (place) {
        case commands::ZOrder::Topmost:
            return ::SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE) != 0;
        case commands::ZOrder::NotTopmost:
            return ::SetWindowPos(Handle(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE) != 0;
        // Bottom also passes SWP_NOSENDCHANGING, so the window gets no WM_WINDOWPOSCHANGING that
        // could alter the move.
        case commands::ZOrder::Bottom:
            return ::SetWindowPos(Handle(), HWND_BOTTOM, 0, 0, 0, 0,
                                  SWP_NOMOVE | SWP_NOSIZE | SWP_NOSENDCHANGING | SWP_NOACTIVATE) != 0;
    }
    // Reached only for a value outside the three enumerators.
    return false;
}

bool MovieCommands::IsTopmost() {
    return (::GetWindowLongA(Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

void MovieCommands::RequestMove(int32_t left, int32_t top) {
    MainWindow* window = form_.Window();
    if (!window) {
        return;
    }
    // Without a MainWindow the request is dropped and the pending position is left as it was.
    window->RequestMove(true);
    form_.State().PendingLeft = left;
    form_.State().PendingTop = top;
}

bool MovieCommands::FullScreenActive() {
    const MainWindow* window = form_.Window();
    // Reports false whenever no MainWindow exists, whatever the state flag says.
    return window && form_.State().FullScreenActive;
}

int32_t MovieCommands::AlwaysOnTopPreference() {
    return PreferenceValue(preference::kAlwaysOnTop);
}

void MovieCommands::SetAlwaysOnTopPreference(int32_t value) {
    SetPreferenceValue(preference::kAlwaysOnTop, value);
}

// ----- The desktop -----

commands::Rect MovieCommands::MonitorRect() {
    // Reports the rectangles MonitorChoice last wrote into the form's state with Choose or
    // Reselect.
    return commands::ToRect(form_.State().MonitorRect);
}

commands::Rect MovieCommands::WorkRect() {
    return commands::ToRect(form_.State().WorkRect);
}

commands::Rect MovieCommands::VirtualDesktop() {
    return commands::VirtualDesktopRect();
}

commands::Point MovieCommands::CursorPos() {
    POINT cursor{};
    ::GetCursorPos(&cursor);
    return {cursor.x, cursor.y};
}

bool MovieCommands::MouseButtonDown(bool left) {
    // GetKeyState sets the high bit of its SHORT result while the button is down, which makes the
    // value negative.
    return ::GetKeyState(left ? VK_LBUTTON : VK_RBUTTON) < 0;
}

std::optional<std::vector<commands::Rect>> MovieCommands::TopLevelWindowRects() {
    return commands::VisibleTopLevelWindowRects();
}

void MovieCommands::MessageBeep(uint32_t type) {
    ::MessageBeep(type);
}

// ----- In-memory files -----

void MovieCommands::SetVirtualFile(const std::string& name, const std::string& content) {
    std::lock_guard guard(hooks::VirtualFiles().Lock());  // the control's threads may be reading the table
    // The name is converted to ANSI, but the content's bytes are stored unchanged, with no text
    // conversion.
    hooks::VirtualFiles().Set(ToAnsi(name), std::vector<uint8_t>(content.begin(), content.end()));
}

void MovieCommands::DeleteVirtualFile(const std::string& name) {
    hooks::VirtualFiles().Rename(ToAnsi(name), "");
}

// ----- Services of other parts -----

void MovieCommands::SetFullScreen(bool on) {
    // Full-screen is the window's business: the same message its own shortcut and show sequence use.
    ::SendMessageA(Handle(), msg::kFullScreen, on ? 1 : 0, 0);
}

// Offscreen bitmaps are made only when a MainWindow exists and the form's surface is transparent.
void MovieCommands::MakeOffscreenBitmaps() {
    MainWindow* window = form_.Window();
    if (window && IsTransparent(form_.Surface())) {
        window->Painter().MakeOffscreenBitmaps();
    }
}

bool MovieCommands::OfferToPlugins(std::string&) {
    // No plug-in libraries are loaded yet: none takes the command.
    return false;
}

// Sent, not posted, so the setup command has been handled by the time this returns.
void MovieCommands::OpenSetup() {
    ::SendMessageA(Handle(), WM_COMMAND, command::kPreferences, 0);
}

void MovieCommands::WriteRegistryValue(const std::string& specification, bool lazyWrite) {
    player::WriteRegistryValue(specification, lazyWrite);
}

std::optional<std::string> MovieCommands::ReadRegistryValue(const std::string& specification) {
    return player::ReadRegistryValue(specification);
}

void MovieCommands::SetJoystickStates(bool joystick1Off, bool joystick2Off) {
    (void)joystick1Off;  // the joystick part is not built yet
    (void)joystick2Off;
}

void MovieCommands::ShowBalloon(const commands::BalloonRequest&) {
    // The tray icon is not part of the player yet: a balloon has no icon to show at.
}

// ----- The movement behaviours' world -----

commands::Rect MovieCommands::WorkArea() {
    // The movement behaviours use the primary monitor's work area, unlike WorkRect, which reports
    // the chosen monitor's.
    return commands::PrimaryWorkArea();
}

commands::Rect MovieCommands::WindowBounds() {
    return Bounds();
}

commands::Point MovieCommands::Cursor() {
    return CursorPos();
}

std::optional<uint32_t> MovieCommands::PerformanceCounter() {
    return commands::PerformanceCounterLow();
}

void MovieCommands::MoveWindow(int32_t x, int32_t y) {
    // The move is reported as an offset from the current position, with a callback that moves
    // while keeping the size. A window at (100,50) sent to (130,40) reports (30,-10).
    const commands::Rect bounds = Bounds();
    commands::ReportMove(*this, dispatcher_.Notifications(), x - bounds.left, y - bounds.top,
                         [&] { ::MoveWindow(Handle(), x, y, bounds.Width(), bounds.Height(), TRUE); });
}

commands::WindowId MovieCommands::WindowFromPoint(commands::Point point) {
    return commands::DesktopWindowFromPoint(point);
}

commands::WindowId MovieCommands::TopLevelWindowAt(commands::WindowId start, commands::Point point) {
    return commands::DesktopTopLevelWindowAt(start, point);
}

std::optional<commands::Rect> MovieCommands::WindowRect(commands::WindowId window) {
    return commands::DesktopWindowRect(window);
}

}  // namespace player
