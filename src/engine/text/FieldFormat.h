// A text field's character and paragraph format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// A text field's character format: one for all its text, and the one new text takes.
struct FieldFormat {
    std::string font = "Times New Roman";
    double size = 12;  // pixels
    uint32_t color = 0;
    bool bold = false, italic = false, underline = false, bullet = false, kerning = false;
    std::string align = "left";
    std::string url, target;
    double blockIndent = 0, indent = 0, leading = 0, leftMargin = 0, rightMargin = 0, letterSpacing = 0;
    std::vector<double> tabStops;  // pixels
};

}  // namespace engine
