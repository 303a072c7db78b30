// Writes small movies with the SWF writer and runs them in the engine, collecting what they trace.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/Player.h"
#include "swf/SwfMovie.h"
#include "swf/SwfWriter.h"

namespace enginetest {

// Action helpers on top of the writer's builder.
struct Code {
    swf::ActionBuilder a;
    Code& S(const std::string& s) {
        a.Push(s);
        return *this;
    }
    Code& N(double d) {
        a.PushNumber(d);
        return *this;
    }
    Code& I(int32_t i) {
        a.PushInt(i);
        return *this;
    }
    Code& Op(uint8_t code) {
        a.Op(code);
        return *this;
    }
    Code& Trace() { return Op(0x26); }
    Code& GetVar(const std::string& name) { return S(name).Op(0x1C); }
    // Pops nothing: pushes name, value, SetVariable.
    Code& SetVarTo(const std::string& name, Code& value) {
        S(name);
        Append(value);
        return Op(0x1D);
    }
    // object.method(args): args are pushed by the caller last to first, then this pushes count, object, name.
    Code& CallMethodOn(const std::string& var, const std::string& method, int nargs) {
        I(nargs).GetVar(var).S(method);
        return Op(0x52);
    }
    Code& CallFunction(const std::string& name, int nargs) {
        I(nargs).S(name);
        return Op(0x3D);
    }
    Code& Append(const Code& other) {
        auto bytes = other.a.Bytes();
        for (size_t i = 0; i + 1 < bytes.size(); ++i) {
            a.Op(bytes[i]);
        }
        return *this;
    }
    // DefineFunction2 with parameters in registers firstParam.. and the given body.
    Code& Function2(const std::string& name,
                    const std::vector<std::string>& params,
                    uint8_t registers,
                    uint16_t flags,
                    const Code& body,
                    uint8_t firstParam = 1) {
        std::vector<uint8_t> p(name.begin(), name.end());
        p.push_back(0);
        p.push_back(static_cast<uint8_t>(params.size()));
        p.push_back(0);
        p.push_back(registers);
        p.push_back(static_cast<uint8_t>(flags & 0xFF));
        p.push_back(static_cast<uint8_t>(flags >> 8));
        for (size_t i = 0; i < params.size(); ++i) {
            p.push_back(static_cast<uint8_t>(i + firstParam));
            p.insert(p.end(), params[i].begin(), params[i].end());
            p.push_back(0);
        }
        auto bodyBytes = body.a.Bytes();
        bodyBytes.pop_back();  // no end action inside a function
        p.push_back(static_cast<uint8_t>(bodyBytes.size() & 0xFF));
        p.push_back(static_cast<uint8_t>(bodyBytes.size() >> 8));
        a.Op(0x8E, p);
        for (uint8_t b : bodyBytes) {
            a.Op(b);
        }
        return *this;
    }
    Code& Register(uint8_t r) {
        a.Op(0x96, {4, r});
        return *this;
    }
};

struct Run {
    std::vector<std::string> lines;
    std::unique_ptr<engine::Player> player;
    std::shared_ptr<swf::Movie> movie;
    std::string Joined() const {
        std::string s;
        for (const auto& l : lines) {
            s += l + "\n";
        }
        return s;
    }
};

// Each entry is one frame's DoAction.
inline Run RunFrames(const std::vector<std::vector<uint8_t>>& frames, int ticks, uint8_t version = 8) {
    swf::MovieWriter w(100, 100, 12, version);
    for (const auto& f : frames) {
        w.Tag(12, f);
        w.ShowFrame();
    }
    Run r;
    r.movie = std::make_shared<swf::Movie>(swf::ParseMovie(w.Build(false)));
    r.player = std::make_unique<engine::Player>(r.movie, [&r](const std::string& s) { r.lines.push_back(s); });
    r.player->GetVm().limits.maxActions = 2000000;  // runaway scripts end sooner under the sanitizers
    for (int i = 0; i < ticks; ++i) {
        r.player->Tick();
    }
    return r;
}

inline Run RunCode(const Code& c, uint8_t version = 8) {
    return RunFrames({c.a.Bytes()}, 1, version);
}

}  // namespace enginetest
