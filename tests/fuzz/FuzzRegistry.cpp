// Registry specifications and menu lines from arbitrary bytes: the parts of a specification always put the text back
// together, and a specification the player accepts names one key below the root and one value in it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "commands/MenuModel.h"
#include "commands/RegistrySpec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const commands::RegistrySpec spec = commands::ParseRegistrySpec(text);
    if (spec.valueName.find('\\') != std::string::npos || spec.valueName.find('=') != std::string::npos) {
        std::abort();
    }
    if (text.size() < spec.keyPath.size() + spec.valueName.size() + spec.data.size()) {
        std::abort();
    }
    if (!commands::RegistryRefusal(spec)) {
        if (spec.keyPath.empty() || spec.keyPath.front() == '\\' || spec.keyPath.back() == '\\' ||
            spec.keyPath.find("\\\\") != std::string::npos || spec.valueName.find('\0') != std::string::npos) {
            std::abort();
        }
    }
    (void)commands::ParseRegistryInteger(spec.data);
    (void)commands::RegistryReadResult(commands::RegistryFound::Key, spec.data);
    for (const commands::CustomLine& line : commands::ControlMenuLines(text)) {
        if (line.id < commands::kFirstCustomLineId || line.id > commands::kLastCustomLineId || line.text.empty()) {
            std::abort();
        }
    }
    commands::PlayerMenuInput input;
    input.recordLines = text;
    input.displayRight = size > 0 && (data[0] & 1);
    (void)commands::BuildPlayerMenu(input);
    return 0;
}
