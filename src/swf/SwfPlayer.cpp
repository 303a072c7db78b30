// The stand-in movie control's player: the movie engine behind the control's calls.
#include "swf/SwfPlayer.h"

#include "engine/avm1/Value.h"
#include "engine/display/Player.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace swf {

namespace {

// Bounds the work one timer tick or one call can cause: a looping action list cannot hang the host.
constexpr uint64_t kOperationBudget = 1000000;

// Bytes are lowered one by one; the cast to unsigned char keeps tolower defined for bytes above
// 127.
std::string Lower(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

// Compares only the first prefix.size() bytes, ignoring case.
bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && Lower(s.substr(0, prefix.size())) == Lower(prefix);
}

// The root timeline is the only one: path prefixes that name it are dropped.
std::string StripRootPath(const std::string& name) {
    // "/:" is tried before "/", so "/:score" becomes "score" rather than ":score". Only the first
    // matching prefix is removed, once.
    for (const char* prefix : {"_level0.", "_level0:", "_root.", "_root:", "/:", "/"}) {
        if (StartsWithNoCase(name, prefix)) {
            return name.substr(std::strlen(prefix));
        }
    }
    return name;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// '+' becomes a space, and '%' followed by two hex digits becomes that byte; any other '%' stays
// literal. For example, "a%20b+c" decodes to "a b c".
std::string UrlDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out.push_back(' ');
        } else if (s[i] == '%' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Values

std::string FormatNumber(double d) {
    return avm1::NumberToString(d);
}

std::string Value::ToString() const {
    switch (type_) {
        case Type::kString:
            return text_;
        case Type::kNumber:
            return FormatNumber(number_);
        case Type::kBool:
            // Bools are stored as 0 or 1 in number_.
            return number_ != 0 ? "true" : "false";
        case Type::kNull:
            return "null";
        case Type::kUndefined:
            break;
    }
    return "";
}

double Value::ToNumber() const {
    switch (type_) {
        case Type::kNumber:
        case Type::kBool:
            return number_;
        // The empty string is 0. Otherwise the whole text must parse, with trailing spaces
        // allowed: "12 " gives 12 and "12px" gives NaN. Null and undefined give 0.
        case Type::kString: {
            if (text_.empty()) {
                return 0;
            }
            char* end = nullptr;
            double d = std::strtod(text_.c_str(), &end);
            while (end && *end && std::isspace(static_cast<unsigned char>(*end))) {
                ++end;
            }
            return (end && *end == 0) ? d : std::numeric_limits<double>::quiet_NaN();
        }
        default:
            return 0;
    }
}

bool Value::ToBool() const {
    switch (type_) {
        case Type::kString: {
            // Strings are true by their numeric value: "2" is true, while "0" and "abc" are false.
            double d = ToNumber();
            return !std::isnan(d) && d != 0;
        }
        case Type::kNumber:
        case Type::kBool:
            // NaN counts as false.
            return number_ != 0 && !std::isnan(number_);
        default:
            return false;
    }
}

std::vector<std::pair<std::string, std::string>> ParseUrlEncodedVariables(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t pos = 0;
    // Splits on '&'. Pieces without '=' or with an empty name are dropped, while empty values
    // stay: "a=1&&b=" yields (a, 1) and (b, ""). Names and values are decoded after splitting, so
    // an encoded '=' or '&' survives.
    while (pos <= text.size()) {
        size_t amp = text.find('&', pos);
        std::string part = text.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
        size_t eq = part.find('=');
        if (eq != std::string::npos && eq > 0) {
            out.emplace_back(UrlDecode(part.substr(0, eq)), UrlDecode(part.substr(eq + 1)));
        }
        if (amp == std::string::npos) {
            break;
        }
        pos = amp + 1;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// The player

MoviePlayer::MoviePlayer(PlayerHost* host) : host_(host) {}

MoviePlayer::~MoviePlayer() = default;

void MoviePlayer::Load(std::shared_ptr<const Movie> movie) {
    // The previous engine goes first; the cached display is cleared and the revision bumped so the
    // host redraws. A null movie leaves the player unloaded.
    engine_.reset();
    movie_ = std::move(movie);
    display_.clear();
    ++revision_;
    firstActionsPending_ = false;
    if (!movie_) {
        return;
    }
    engine_ = std::make_unique<engine::Player>(movie_, nullptr);
    // The action cap keeps looping code from hanging the host.
    engine_->GetVm().limits.maxActions = kOperationBudget;
    // The callbacks capture this; the engine that holds them is owned by this player and destroyed
    // with it.
    engine_->onFsCommand = [this](const std::string& command, const std::string& args) {
        if (host_) {
            host_->OnFsCommand(command, args);
        }
    };
    engine_->onGetUrl = [this](const std::string& url, const std::string& target, int method) {
        OnGetUrl(url, target, method);
    };
    avm1::Vm& vm = engine_->GetVm();
    engine::Clip* root = engine_->Root();
    // The host's earlier variables are copied onto the root before onSet is attached, so they are
    // not echoed back as changes.
    for (const auto& [name, value] : early_) {
        vm.SetMember(root, name, avm1::Value::String(value));
    }
    // Every assignment bumps the revision; only root assignments reach the host.
    vm.onSet = [this, root](avm1::Object* o, const std::string& name, const avm1::Value& value) {
        ++revision_;
        if (o == root && host_) {
            host_->OnVariableChanged(name, engine_->GetVm().ToString(value));
        }
    };
    // The first frame can be drawn at once; its actions wait for the first step.
    engine_->ShowFirstFrame();
    firstActionsPending_ = true;
}

void MoviePlayer::Start() {
    // Runs the first frame's actions at most once per load.
    if (!engine_ || !firstActionsPending_) {
        return;
    }
    firstActionsPending_ = false;
    engine_->Tick();
    ++revision_;
}

bool MoviePlayer::Tick() {
    if (!engine_) {
        return false;
    }
    // The first tick after a load only runs those actions without advancing.
    if (firstActionsPending_) {
        Start();
        return true;
    }
    engine::Clip* root = engine_->Root();
    if (!root->playing) {
        return false;
    }
    int before = root->current;
    int total = TotalFrames();
    // On the last frame, playback stops unless looping with more than one frame. For example, with
    // 10 frames, current 9 and loop off, playing ends and Tick returns false.
    if (before + 1 >= total && (!loop_ || total <= 1)) {
        root->playing = false;
        return false;
    }
    engine_->Tick();
    ++revision_;
    return root->current != before || total > 1;
}

void MoviePlayer::Play() {
    if (engine_) {
        engine_->Root()->playing = true;
    }
}

void MoviePlayer::Stop() {
    if (engine_) {
        engine_->Root()->playing = false;
    }
}

bool MoviePlayer::Playing() const {
    return engine_ && engine_->Root()->playing;
}

int MoviePlayer::CurrentFrame() const {
    // A negative current frame reads as 0.
    return engine_ ? std::max(0, engine_->Root()->current) : 0;
}

bool MoviePlayer::GotoFrame(int frame) {
    if (!engine_ || frame < 0 || frame >= TotalFrames()) {
        return false;
    }
    // A goto cancels any pending first-frame actions. RunQueue runs what the jump queued before
    // returning.
    firstActionsPending_ = false;
    engine_->Root()->GotoFrame(frame, false);
    engine_->RunQueue();
    ++revision_;
    return true;
}

bool MoviePlayer::GotoLabel(const std::string& label) {
    // The label's frame goes through GotoFrame's range check.
    return movie_ && GotoFrame(movie_->FindLabel(label));
}

bool MoviePlayer::NextFrame() {
    // Stepping past either end returns false; there is no wrap.
    return GotoFrame(CurrentFrame() + 1);
}

bool MoviePlayer::PreviousFrame() {
    return GotoFrame(CurrentFrame() - 1);
}

bool MoviePlayer::CallFrame(int frame) {
    if (!engine_ || frame < 0 || frame >= TotalFrames()) {
        return false;
    }
    // Each host call gets a fresh action budget.
    engine_->GetVm().ResetBudget();
    engine_->Root()->CallFrame(frame);
    engine_->RunQueue();
    ++revision_;
    return true;
}

bool MoviePlayer::CallLabel(const std::string& label) {
    return movie_ && CallFrame(movie_->FindLabel(label));
}

std::string MoviePlayer::CurrentLabel() const {
    if (!movie_) {
        return "";
    }
    // Walks back to the nearest labelled frame at or before the current one.
    for (int i = CurrentFrame(); i >= 0; --i) {
        if (!movie_->frames[static_cast<size_t>(i)].label.empty()) {
            return movie_->frames[static_cast<size_t>(i)].label;
        }
    }
    return "";
}

void MoviePlayer::SetVariable(const std::string& name, const std::string& value) {
    std::string stripped = StripRootPath(name);
    if (stripped.empty()) {
        return;
    }
    // The host's variables are kept for the next movie loaded too.
    early_.erase(
        std::remove_if(early_.begin(), early_.end(), [&](const auto& e) { return Lower(e.first) == Lower(stripped); }),
        early_.end());
    early_.emplace_back(stripped, value);
    // Without an engine there is no onSet hook, so the host is told directly.
    if (!engine_) {
        if (host_) {
            host_->OnVariableChanged(stripped, value);
        }
        return;
    }
    engine_->GetVm().SetMember(engine_->Root(), stripped, avm1::Value::String(value));
}

std::optional<std::string> MoviePlayer::GetVariable(const std::string& name) const {
    std::string stripped = StripRootPath(name);
    if (!engine_) {
        for (auto it = early_.rbegin(); it != early_.rend(); ++it) {
            if (Lower(it->first) == Lower(stripped)) {
                return it->second;
            }
        }
        return std::nullopt;
    }
    avm1::Vm& vm = engine_->GetVm();
    engine::Clip* root = engine_->Root();
    std::string found;
    // An exact name is tried first, then the first case-insensitive match in property order.
    if (vm.HasOwnProperty(root, stripped)) {
        found = stripped;
    } else {
        root->props.ForEach([&](const avm1::Property& p) {
            if (found.empty() && Lower(p.name) == Lower(stripped)) {
                found = p.name;
            }
        });
    }
    if (found.empty()) {
        return std::nullopt;
    }
    return vm.ToString(vm.GetMember(root, found));
}

const DisplayList& MoviePlayer::Display() const {
    // Rebuilt on each call from the root's children; the returned reference holds until the next
    // call.
    display_.clear();
    if (!engine_) {
        return display_;
    }
    for (const auto& [depth, clip] : engine_->Root()->children) {
        // Adding 16384 moves depths into uint16 range (−16384 becomes 0). Depths outside 0-65535
        // and invisible clips are left out.
        int d = depth + 16384;
        if (d < 0 || d > 0xFFFF || !clip->visible) {
            continue;
        }
        Placement p;
        p.characterId = clip->characterId;
        p.matrix = clip->matrix;
        p.colorTransform = clip->colorTransform;
        p.name = clip->name;
        p.ratio = clip->ratio;
        display_[static_cast<uint16_t>(d)] = p;
    }
    return display_;
}

void MoviePlayer::RunActions(std::span<const uint8_t> code) {
    if (!engine_) {
        return;
    }
    // The bytes are copied into shared storage, so the caller's span need not outlive the call.
    std::vector<uint8_t> copy(code.begin(), code.end());
    engine_->GetVm().RunTimelineCode(std::make_shared<const std::vector<uint8_t>>(std::move(copy)), engine_->Root(),
                                     movie_->version);
    engine_->RunQueue();
    ++revision_;
}

void MoviePlayer::OnGetUrl(const std::string& url, const std::string& target, int method) {
    // Any other address is read as a variable file for the root timeline.
    if (!host_ || !engine_) {
        return;
    }
    // The text is loaded from url through the host, and each decoded pair becomes a string
    // variable on the root. Unreadable text sets nothing.
    if (auto text = host_->LoadText(url)) {
        for (const auto& [name, value] : ParseUrlEncodedVariables(*text)) {
            engine_->GetVm().SetMember(engine_->Root(), name, avm1::Value::String(value));
        }
    }
}

// Null before a load.
engine::sound::Mixer* MoviePlayer::Sounds() {
    return engine_ ? &engine_->Sounds() : nullptr;
}

}  // namespace swf
