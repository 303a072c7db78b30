// Timeline, display list, variables and the action interpreter of the stand-in movie control.
#include "swf/SwfPlayer.h"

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
constexpr int kOperationBudget = 200000;
constexpr int kMaxCallDepth = 16;

std::string Lower(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && Lower(s.substr(0, prefix.size())) == Lower(prefix);
}

// The root timeline is the only one: path prefixes that name it are dropped.
std::string StripRootPath(const std::string& name) {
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
    if (std::isnan(d)) {
        return "NaN";
    }
    if (std::isinf(d)) {
        return d > 0 ? "Infinity" : "-Infinity";
    }
    if (d == std::floor(d) && std::fabs(d) < 1e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(d));
        return buf;
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", d);
    return buf;
}

std::string Value::ToString() const {
    switch (type_) {
        case Type::kString:
            return text_;
        case Type::kNumber:
            return FormatNumber(number_);
        case Type::kBool:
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
            double d = ToNumber();
            return !std::isnan(d) && d != 0;
        }
        case Type::kNumber:
        case Type::kBool:
            return number_ != 0 && !std::isnan(number_);
        default:
            return false;
    }
}

std::vector<std::pair<std::string, std::string>> ParseUrlEncodedVariables(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t pos = 0;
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
// Timeline

void MoviePlayer::Load(std::shared_ptr<const Movie> movie) {
    movie_ = std::move(movie);
    display_.clear();
    current_ = -1;
    playing_ = true;
    queue_.clear();
    ++revision_;
    if (movie_) {
        // The first frame can be drawn at once; its actions wait for the first step.
        ApplyOps(0);
        current_ = 0;
        firstActionsPending_ = true;
    }
}

void MoviePlayer::Start() {
    if (!movie_ || !firstActionsPending_) {
        return;
    }
    firstActionsPending_ = false;
    QueueFrameActions(0);
    RunQueued();
}

void MoviePlayer::ApplyOps(int frame) {
    for (const DisplayOp& op : movie_->frames[static_cast<size_t>(frame)].ops) {
        if (op.remove) {
            display_.erase(op.depth);
            continue;
        }
        auto it = display_.find(op.depth);
        if (op.move) {
            if (it == display_.end()) {
                continue;
            }
        } else {
            if (!op.characterId) {
                continue;
            }
            display_[op.depth] = Placement{};
            it = display_.find(op.depth);
        }
        Placement& p = it->second;
        if (op.characterId) {
            p.characterId = *op.characterId;
        }
        if (op.matrix) {
            p.matrix = *op.matrix;
        }
        if (op.colorTransform) {
            p.colorTransform = *op.colorTransform;
        }
        if (op.name) {
            p.name = *op.name;
        }
    }
    ++revision_;
}

void MoviePlayer::EnterFrameFromScratch(int frame) {
    display_.clear();
    for (int i = 0; i <= frame; ++i) {
        ApplyOps(i);
    }
    current_ = frame;
    QueueFrameActions(frame);
    RunQueued();
}

void MoviePlayer::QueueFrameActions(int frame) {
    for (const auto& code : movie_->frames[static_cast<size_t>(frame)].actions) {
        queue_.push_back(code);
    }
}

void MoviePlayer::RunQueued() {
    if (running_) {
        return;
    }
    running_ = true;
    auto keep = movie_;
    int budget = kOperationBudget;
    while (!queue_.empty() && budget > 0) {
        std::vector<uint8_t> code = std::move(queue_.front());
        queue_.erase(queue_.begin());
        budget_ = &budget;
        Execute(code, 0);
    }
    queue_.clear();
    budget_ = nullptr;
    running_ = false;
}

bool MoviePlayer::Tick() {
    if (!movie_) {
        return false;
    }
    if (firstActionsPending_) {
        Start();
        return true;
    }
    if (!playing_) {
        return false;
    }
    int total = TotalFrames();
    if (current_ + 1 < total) {
        ApplyOps(current_ + 1);
        current_ += 1;
        QueueFrameActions(current_);
        RunQueued();
        return true;
    }
    if (loop_ && total > 1) {
        EnterFrameFromScratch(0);
        return true;
    }
    playing_ = false;
    return false;
}

bool MoviePlayer::GotoInternal(int frame) {
    if (!movie_ || frame < 0 || frame >= TotalFrames()) {
        return false;
    }
    if (frame == current_) {
        if (firstActionsPending_) {
            Start();
        }
        return true;
    }
    firstActionsPending_ = false;
    if (frame < current_) {
        display_.clear();
        for (int i = 0; i <= frame; ++i) {
            ApplyOps(i);
        }
    } else {
        for (int i = current_ + 1; i <= frame; ++i) {
            ApplyOps(i);
        }
    }
    current_ = frame;
    QueueFrameActions(frame);
    RunQueued();
    return true;
}

bool MoviePlayer::GotoFrame(int frame) {
    if (!GotoInternal(frame)) {
        return false;
    }
    playing_ = false;
    return true;
}

bool MoviePlayer::GotoLabel(const std::string& label) {
    return movie_ && GotoFrame(movie_->FindLabel(label));
}

bool MoviePlayer::NextFrame() {
    return GotoFrame(CurrentFrame() + 1);
}

bool MoviePlayer::PreviousFrame() {
    return GotoFrame(CurrentFrame() - 1);
}

bool MoviePlayer::CallFrame(int frame) {
    if (!movie_ || frame < 0 || frame >= TotalFrames()) {
        return false;
    }
    QueueFrameActions(frame);
    RunQueued();
    return true;
}

bool MoviePlayer::CallLabel(const std::string& label) {
    return movie_ && CallFrame(movie_->FindLabel(label));
}

std::string MoviePlayer::CurrentLabel() const {
    if (!movie_) {
        return "";
    }
    for (int i = CurrentFrame(); i >= 0; --i) {
        if (!movie_->frames[static_cast<size_t>(i)].label.empty()) {
            return movie_->frames[static_cast<size_t>(i)].label;
        }
    }
    return "";
}

// ---------------------------------------------------------------------------------------------------------------
// Variables

void MoviePlayer::SetVariable(const std::string& name, const std::string& value) {
    SetValue(name, Value::String(value));
}

std::optional<std::string> MoviePlayer::GetVariable(const std::string& name) const {
    auto it = variables_.find(Lower(StripRootPath(name)));
    if (it == variables_.end()) {
        return std::nullopt;
    }
    return it->second.value.ToString();
}

void MoviePlayer::SetValue(const std::string& name, const Value& value) {
    std::string stripped = StripRootPath(name);
    if (stripped.empty()) {
        return;
    }
    VarEntry& e = variables_[Lower(stripped)];
    e.name = stripped;
    e.value = value;
    ++revision_;
    if (host_) {
        host_->OnVariableChanged(stripped, value.ToString());
    }
}

Value MoviePlayer::GetValue(const std::string& name) const {
    auto it = variables_.find(Lower(StripRootPath(name)));
    return it == variables_.end() ? Value{} : it->second.value;
}

// ---------------------------------------------------------------------------------------------------------------
// Actions

void MoviePlayer::RunActions(std::span<const uint8_t> code) {
    queue_.emplace_back(code.begin(), code.end());
    RunQueued();
}

void MoviePlayer::DoGetUrl(const std::string& url, const std::string& target) {
    if (!host_) {
        return;
    }
    if (StartsWithNoCase(url, "FSCommand:")) {
        host_->OnFsCommand(url.substr(10), target);
        return;
    }
    if (auto text = host_->LoadText(url)) {
        for (const auto& [name, value] : ParseUrlEncodedVariables(*text)) {
            SetValue(name, Value::String(value));
        }
    }
}

int MoviePlayer::FrameFromValue(const Value& v) const {
    if (v.GetType() == Value::Type::kString) {
        std::string s = v.ToString();
        size_t colon = s.rfind(':');
        if (colon != std::string::npos) {
            s = s.substr(colon + 1);
        }
        int label = movie_->FindLabel(s);
        if (label >= 0) {
            return label;
        }
        double d = Value::String(s).ToNumber();
        return std::isnan(d) ? -1 : static_cast<int>(d) - 1;
    }
    double d = v.ToNumber();
    return std::isnan(d) ? -1 : static_cast<int>(d) - 1;
}

void MoviePlayer::Execute(std::span<const uint8_t> code, int depth) {
    std::vector<Value> stack;
    std::vector<std::string> pool;
    auto pop = [&stack]() {
        if (stack.empty()) {
            return Value{};
        }
        Value v = std::move(stack.back());
        stack.pop_back();
        return v;
    };
    size_t pc = 0;
    while (pc < code.size()) {
        if (--*budget_ < 0) {
            return;
        }
        uint8_t op = code[pc++];
        if (op == action::kEnd) {
            return;
        }
        std::span<const uint8_t> payload;
        if (op >= 0x80) {
            if (code.size() - pc < 2) {
                return;
            }
            size_t len = code[pc] | (code[pc + 1] << 8);
            pc += 2;
            if (len > code.size() - pc) {
                return;
            }
            payload = code.subspan(pc, len);
            pc += len;
        }
        auto u16 = [&payload](size_t at) -> int {
            return at + 1 < payload.size() ? payload[at] | (payload[at + 1] << 8) : -1;
        };
        auto cstr = [&payload](size_t& at) {
            std::string s;
            while (at < payload.size() && payload[at] != 0) {
                s.push_back(static_cast<char>(payload[at++]));
            }
            ++at;
            return s;
        };
        switch (op) {
            case action::kNextFrame:
                NextFrame();
                break;
            case action::kPreviousFrame:
                PreviousFrame();
                break;
            case action::kPlay:
                playing_ = true;
                break;
            case action::kStop:
                playing_ = false;
                break;
            case action::kAdd:
            case action::kSubtract:
            case action::kMultiply:
            case action::kDivide: {
                double b = pop().ToNumber(), a = pop().ToNumber();
                double r = op == action::kAdd        ? a + b
                           : op == action::kSubtract ? a - b
                           : op == action::kMultiply ? a * b
                                                     : a / b;
                stack.push_back(Value::Number(r));
                break;
            }
            case action::kEquals: {
                double b = pop().ToNumber(), a = pop().ToNumber();
                stack.push_back(Value::Bool(a == b));
                break;
            }
            case action::kLess: {
                double b = pop().ToNumber(), a = pop().ToNumber();
                stack.push_back(Value::Bool(a < b));
                break;
            }
            case action::kAnd: {
                bool b = pop().ToBool(), a = pop().ToBool();
                stack.push_back(Value::Bool(a && b));
                break;
            }
            case action::kOr: {
                bool b = pop().ToBool(), a = pop().ToBool();
                stack.push_back(Value::Bool(a || b));
                break;
            }
            case action::kNot:
                stack.push_back(Value::Bool(!pop().ToBool()));
                break;
            case action::kStringEquals: {
                std::string b = pop().ToString(), a = pop().ToString();
                stack.push_back(Value::Bool(a == b));
                break;
            }
            case action::kStringAdd: {
                std::string b = pop().ToString(), a = pop().ToString();
                stack.push_back(Value::String(a + b));
                break;
            }
            case action::kPop:
                pop();
                break;
            case action::kGetVariable:
                stack.push_back(GetValue(pop().ToString()));
                break;
            case action::kSetVariable: {
                Value v = pop();
                SetValue(pop().ToString(), v);
                break;
            }
            case action::kGotoFrame: {
                int f = u16(0);
                if (f >= 0) {
                    GotoFrame(f);
                }
                break;
            }
            case action::kGotoLabel: {
                size_t at = 0;
                GotoLabel(cstr(at));
                break;
            }
            case action::kGetUrl: {
                size_t at = 0;
                std::string url = cstr(at);
                std::string target = cstr(at);
                DoGetUrl(url, target);
                break;
            }
            case action::kGetUrl2: {
                std::string target = pop().ToString();
                std::string url = pop().ToString();
                DoGetUrl(url, target);
                break;
            }
            case action::kConstantPool: {
                pool.clear();
                int n = u16(0);
                size_t at = 2;
                for (int i = 0; i < n && at < payload.size(); ++i) {
                    pool.push_back(cstr(at));
                }
                break;
            }
            case action::kPush: {
                size_t at = 0;
                while (at < payload.size()) {
                    uint8_t type = payload[at++];
                    size_t left = payload.size() - at;
                    if (type == 0) {
                        stack.push_back(Value::String(cstr(at)));
                    } else if (type == 1 && left >= 4) {
                        uint32_t bits = payload[at] | (payload[at + 1] << 8) | (payload[at + 2] << 16) |
                                        (static_cast<uint32_t>(payload[at + 3]) << 24);
                        float f;
                        std::memcpy(&f, &bits, 4);
                        stack.push_back(Value::Number(f));
                        at += 4;
                    } else if (type == 2) {
                        stack.push_back(Value::Null());
                    } else if (type == 3) {
                        stack.push_back(Value{});
                    } else if (type == 4 && left >= 1) {
                        stack.push_back(Value{});  // registers are not kept
                        at += 1;
                    } else if (type == 5 && left >= 1) {
                        stack.push_back(Value::Bool(payload[at++] != 0));
                    } else if (type == 6 && left >= 8) {
                        uint64_t hi = 0, lo = 0;
                        for (int i = 0; i < 4; ++i) {
                            hi |= static_cast<uint64_t>(payload[at + i]) << (8 * i);
                            lo |= static_cast<uint64_t>(payload[at + 4 + i]) << (8 * i);
                        }
                        uint64_t bits = (hi << 32) | lo;
                        double d;
                        std::memcpy(&d, &bits, 8);
                        stack.push_back(Value::Number(d));
                        at += 8;
                    } else if (type == 7 && left >= 4) {
                        uint32_t bits = payload[at] | (payload[at + 1] << 8) | (payload[at + 2] << 16) |
                                        (static_cast<uint32_t>(payload[at + 3]) << 24);
                        stack.push_back(Value::Number(static_cast<int32_t>(bits)));
                        at += 4;
                    } else if ((type == 8 && left >= 1) || (type == 9 && left >= 2)) {
                        size_t index = payload[at];
                        if (type == 9) {
                            index |= static_cast<size_t>(payload[at + 1]) << 8;
                        }
                        at += type == 8 ? 1 : 2;
                        stack.push_back(index < pool.size() ? Value::String(pool[index]) : Value{});
                    } else {
                        break;  // unknown or short item ends the push
                    }
                }
                break;
            }
            case action::kJump:
            case action::kIf: {
                int raw = u16(0);
                if (raw < 0) {
                    return;
                }
                bool take = op == action::kJump || pop().ToBool();
                if (take) {
                    int64_t target = static_cast<int64_t>(pc) + static_cast<int16_t>(raw);
                    if (target < 0 || target > static_cast<int64_t>(code.size())) {
                        return;
                    }
                    pc = static_cast<size_t>(target);
                }
                break;
            }
            case action::kCallFrame: {
                int frame = FrameFromValue(pop());
                if (movie_ && frame >= 0 && frame < TotalFrames() && depth < kMaxCallDepth) {
                    for (const auto& body : movie_->frames[static_cast<size_t>(frame)].actions) {
                        Execute(body, depth + 1);
                    }
                }
                break;
            }
            case action::kGotoFrame2: {
                bool play = !payload.empty() && (payload[0] & 1);
                int bias = (!payload.empty() && (payload[0] & 2)) ? std::max(0, u16(1)) : 0;
                int frame = FrameFromValue(pop());
                if (frame >= 0 && GotoInternal(frame + bias)) {
                    playing_ = play;
                }
                break;
            }
            default:
                break;  // actions outside the played subset are skipped
        }
    }
}

}  // namespace swf
