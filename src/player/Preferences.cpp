// The process-wide user preferences.
#include "player/Preferences.h"

#include <map>
#include <utility>

namespace player {

namespace {

std::map<std::string, int>& Values() {
    static std::map<std::string, int> values;
    return values;
}

}  // namespace

int PreferenceValue(const std::string& name) {
    const auto it = Values().find(name);
    return it == Values().end() ? 0 : it->second;
}

void SetPreferenceValue(const std::string& name, int value) {
    Values()[name] = value;
}

ScopedPreference::ScopedPreference(std::string name, int value)
    : name_(std::move(name)), previous_(PreferenceValue(name_)) {
    SetPreferenceValue(name_, value);
}

ScopedPreference::~ScopedPreference() {
    SetPreferenceValue(name_, previous_);
}

}  // namespace player
