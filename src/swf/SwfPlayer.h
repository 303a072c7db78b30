// Plays a parsed movie for the stand-in control: the movie engine (src/engine) behind the control's calls, the
// root timeline's display list for the rasterizer, and the host's variables, commands and loads.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "swf/SwfMovie.h"

namespace engine {
class Player;
namespace sound {
class Mixer;
}
}  // namespace engine

namespace swf {

// A value on the action stack.
class Value {
public:
    enum class Type { kUndefined, kNull, kBool, kNumber, kString };
    Value() = default;
    static Value String(std::string s) {
        Value v;
        v.type_ = Type::kString;
        v.text_ = std::move(s);
        return v;
    }
    static Value Number(double d) {
        Value v;
        v.type_ = Type::kNumber;
        v.number_ = d;
        return v;
    }
    static Value Bool(bool b) {
        Value v;
        v.type_ = Type::kBool;
        v.number_ = b ? 1 : 0;
        return v;
    }
    static Value Null() {
        Value v;
        v.type_ = Type::kNull;
        return v;
    }
    Type GetType() const { return type_; }
    std::string ToString() const;
    double ToNumber() const;
    bool ToBool() const;

private:
    Type type_ = Type::kUndefined;
    double number_ = 0;
    std::string text_;
};

std::string FormatNumber(double d);

// Pairs of a URL-encoded variable text ("a=1&b=two+words"), decoded, in order.
std::vector<std::pair<std::string, std::string>> ParseUrlEncodedVariables(const std::string& text);

// What the movie asks of its host.
class PlayerHost {
public:
    virtual ~PlayerHost() = default;
    virtual void OnFsCommand(const std::string& command, const std::string& args) = 0;
    // The text of a variable file or URL; nothing when it cannot be read.
    virtual std::optional<std::string> LoadText(const std::string& url) = 0;
    virtual void OnVariableChanged(const std::string& name, const std::string& value) {}
};

struct Placement {
    uint16_t characterId = 0;
    Matrix matrix;
    ColorTransform colorTransform;
    std::string name;
    uint16_t ratio = 0;  // morph shapes: from the start shape (0) to the end shape (65535)
};

using DisplayList = std::map<uint16_t, Placement>;  // by depth, drawn in increasing order

class MoviePlayer {
public:
    explicit MoviePlayer(PlayerHost* host);
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    // Variables set before the movie is loaded stay.
    void Load(std::shared_ptr<const Movie> movie);
    bool Loaded() const { return movie_ != nullptr; }
    const Movie* GetMovie() const { return movie_.get(); }
    // Runs the first frame's actions, once after loading (loading already shows the first frame).
    void Start();
    bool Started() const { return movie_ && !firstActionsPending_; }
    // One frame step when playing; true when the frame changed.
    bool Tick();

    void Play();
    void Stop();
    bool Playing() const;
    void SetLoop(bool loop) { loop_ = loop; }
    bool Loop() const { return loop_; }

    // Frame numbers are 0-based; out-of-range targets are ignored (false).
    bool GotoFrame(int frame);
    bool GotoLabel(const std::string& label);
    bool NextFrame();
    bool PreviousFrame();
    // Runs a frame's actions without moving the timeline.
    bool CallFrame(int frame);
    bool CallLabel(const std::string& label);
    int CurrentFrame() const;
    int TotalFrames() const { return movie_ ? static_cast<int>(movie_->frames.size()) : 0; }
    std::string CurrentLabel() const;

    // Variables of the root timeline. Names are looked up exactly first, then without regard to case;
    // "/:", "_root." and "_level0." prefixes name the root.
    void SetVariable(const std::string& name, const std::string& value);
    std::optional<std::string> GetVariable(const std::string& name) const;

    // What the root timeline shows, by depth.
    const DisplayList& Display() const;
    // The engine that plays the loaded movie, with its whole display tree; null before a load.
    engine::Player* Engine() const { return engine_.get(); }
    // Changes whenever what is drawn may have changed.
    uint64_t Revision() const { return revision_; }

    // Runs one action body now on the root timeline (with whatever it queues).
    void RunActions(std::span<const uint8_t> code);

    // The loaded movie's sound mixer; null before a load.
    engine::sound::Mixer* Sounds();

private:
    void OnGetUrl(const std::string& url, const std::string& target, int method);

    PlayerHost* host_;
    std::shared_ptr<const Movie> movie_;
    std::unique_ptr<engine::Player> engine_;
    mutable DisplayList display_;
    bool loop_ = true;
    bool firstActionsPending_ = false;
    uint64_t revision_ = 0;
    std::vector<std::pair<std::string, std::string>> early_;  // variables the host set, kept across loads
};

}  // namespace swf
