// Laying out a text field's text: lines broken at newlines and (with word wrap) at spaces, glyph positions from
// the font's advances, alignment, margins and leading. All lengths in twips.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "swf/SwfMovie.h"

namespace engine::text {

// The field's pad between its box and its text, each side (2 pixels).
constexpr double kGutter = 40;

enum class Align : uint8_t { kLeft = 0, kRight = 1, kCenter = 2, kJustify = 3 };

struct Style {
    // An embedded font with outlines, or null: then the text is in a device font with fixed metrics.
    const swf::Font* font = nullptr;
    double size = 240;  // text height (12 pixels)
    Align align = Align::kLeft;
    double leftMargin = 0, rightMargin = 0, indent = 0, leading = 0;
    bool wordWrap = false;
    bool multiline = false;
    double boxWidth = 2000;  // the field's width, for word wrap and alignment
};

// The font's own metrics at a size: ascent above and descent below the baseline, and the advance of one character.
struct Metrics {
    double ascent = 0, descent = 0;
};
Metrics FontMetrics(const Style& style);
double Advance(const Style& style, char16_t c);

struct PlacedGlyph {
    char16_t ch = 0;
    int glyph = -1;  // in the embedded font, or -1 (device font, or a character it lacks)
    double x = 0;    // from the field's left edge
};

struct Line {
    double x = 0;         // where the line starts
    double baseline = 0;  // from the field's top edge
    double width = 0;     // of its glyphs
    std::vector<PlacedGlyph> glyphs;
};

struct Layout {
    std::vector<Line> lines;
    double textWidth = 0;   // the widest line
    double textHeight = 0;  // all lines with the leading between them
};

// Newlines are "\r" or "\n" ("\r\n" is two); a single-line field keeps its text on one line unless it holds newlines.
Layout LayOut(const std::u16string& text, const Style& style);

}  // namespace engine::text
