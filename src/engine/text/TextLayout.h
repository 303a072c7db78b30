// Laying out a text field's text: lines broken at newlines and (with word wrap) at spaces, glyph positions from
// each run's font and size, line heights from the runs on each line, and each paragraph's alignment, margins,
// indents and leading. All lengths in twips.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "swf/SwfMovie.h"

namespace engine::text {

// The field's pad between its box and its text, each side (2 pixels).
constexpr double kGutter = 40;

enum class Align : uint8_t { kLeft = 0, kRight = 1, kCenter = 2, kJustify = 3 };

// How a run of characters is laid out. The character half (font, size, letter spacing) applies to each character
// of the run; the paragraph half (alignment, margins, indents, leading) is read from a paragraph's first character;
// the field's half (word wrap, width) from the first run.
struct Style {
    // An embedded font with outlines, or null: then the text is in a device font with fixed metrics.
    const swf::Font* font = nullptr;
    double size = 240;         // text height (12 pixels)
    double letterSpacing = 0;  // added to each character's advance
    Align align = Align::kLeft;
    double leftMargin = 0, rightMargin = 0, indent = 0, blockIndent = 0, leading = 0;
    bool wordWrap = false;
    bool multiline = false;
    double boxWidth = 2000;  // the field's width, for word wrap and alignment
};

// `length` characters in one style.
struct StyleRun {
    size_t length = 0;
    Style style;
};

// The font's own metrics at a size: ascent above and descent below the baseline, and the advance of one character.
struct Metrics {
    double ascent = 0, descent = 0;
};
Metrics FontMetrics(const Style& style);
double Advance(const Style& style, char16_t c);

struct PlacedGlyph {
    char16_t ch = 0;
    int glyph = -1;      // in its run's embedded font, or -1 (device font, or a character it lacks)
    double x = 0;        // from the line's start
    double advance = 0;  // to the next glyph's x, letter spacing included
    size_t run = 0;      // the index of its run
};

struct Line {
    double x = 0;         // where the line starts, from the field's left edge
    double baseline = 0;  // from the field's top edge
    double width = 0;     // of its glyphs
    // The largest ascent and descent of the runs on the line (of its paragraph's first character when empty).
    double ascent = 0, descent = 0;
    std::vector<PlacedGlyph> glyphs;
};

struct Layout {
    std::vector<Line> lines;
    double textWidth = 0;   // the widest line
    double textHeight = 0;  // all lines with the leading between them
};

// Newlines are "\r" or "\n" ("\r\n" is two); a single-line field keeps its text on one line unless it holds newlines.
// The runs' lengths add up to the text's (characters past them take the last run's style); with no runs the text
// takes the default style. Each line's baseline is its largest ascent below the previous line's largest descent
// and its paragraph's leading.
Layout LayOut(const std::u16string& text, const std::vector<StyleRun>& runs);
// All the text in one style.
inline Layout LayOut(const std::u16string& text, const Style& style) {
    return LayOut(text, std::vector<StyleRun>{{text.size(), style}});
}

}  // namespace engine::text
