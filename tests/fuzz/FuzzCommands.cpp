// Movie commands from arbitrary bytes: the command, its arguments and the movie's variable values come from the
// input; the dispatcher runs them against a window and a desktop in memory, and then a few movement steps run on the
// state the commands left. Any window rectangle a command sets must keep part of the window on the desktop.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "NullServices.h"
#include "commands/CommandDispatcher.h"
#include "commands/CommandText.h"
#include "commands/Movement.h"
#include "package/SettingsRecord.h"

namespace {

using namespace commands;
using Services = commands_test::NullServices;

class World : public MovementWorld {
public:
    explicit World(Services& services) : services_(services) {}
    Rect WorkArea() override { return services_.desktop; }
    Rect VirtualDesktop() override { return services_.desktop; }
    Rect WindowBounds() override { return services_.bounds; }
    Point Cursor() override { return {500, 400}; }
    std::optional<uint32_t> PerformanceCounter() override { return 1u; }
    void MoveWindow(int32_t x, int32_t y) override {
        services_.bounds = {x, y, x + services_.bounds.Width(), y + services_.bounds.Height()};
    }
    WindowId WindowFromPoint(Point) override { return 1; }
    WindowId TopLevelWindowAt(WindowId start, Point) override { return start; }
    std::optional<Rect> WindowRect(WindowId) override { return Rect{0, 300, 1024, 768}; }

private:
    Services& services_;
};

std::string Take(const uint8_t*& data, size_t& size) {
    // Pieces are separated by a zero byte.
    size_t length = 0;
    while (length < size && data[length] != 0) {
        ++length;
    }
    std::string piece(reinterpret_cast<const char*>(data), length);
    const size_t used = length < size ? length + 1 : length;
    data += used;
    size -= used;
    return piece;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Services services;
    CommandDispatcher dispatcher(services);
    services.variableValue = Take(data, size);
    while (size > 0) {
        const std::string command = Take(data, size);
        const std::string arguments = Take(data, size);
        dispatcher.HandleMovieCommand(command, arguments);
        ListField(arguments, static_cast<int>(arguments.size() % 7));
        ReadKeyCode(arguments);
    }
    World world(services);
    MovementRandom random(7);
    MovementSettings settings;
    settings.mode = services.record.Get(package::fields::MovementMode);
    settings.followMouseSpeed = services.record.Get(package::fields::FollowMouseSpeed);
    settings.onTopOfWindowsSpeed = services.record.Get(package::fields::OnTopOfWindowsSpeed);
    for (int i = 0; i < 4; ++i) {
        MovementStep(settings, dispatcher.Movement(), random, world);
    }
    return 0;
}
