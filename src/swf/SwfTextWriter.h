// Writes fonts with outlines, static text and text fields (tests and sample movies).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "swf/SwfWriter.h"

namespace swf {

// A glyph: its character, its outline (one fill style, no lines; EM units, y down from the baseline) and advance.
struct GlyphDefinition {
    char16_t code = 0;
    ShapeBuilder outline;
    int16_t advance = 0;
};

// DefineFont with DefineFontInfo (version 1, no layout), DefineFont2 (2) or DefineFont3 (3), with the layout
// (ascent, descent, leading, advances) for versions 2 and 3.
uint16_t DefineOutlineFont(MovieWriter& writer,
                           int version,
                           const std::string& name,
                           const std::vector<GlyphDefinition>& glyphs,
                           int16_t ascent = 0,
                           int16_t descent = 0,
                           int16_t leading = 0);

struct TextRunDefinition {
    uint16_t fontId = 0;
    uint16_t height = 0;  // twips
    Rgba color;
    int32_t x = 0, y = 0;                              // twips, the baseline's start
    std::vector<std::pair<uint16_t, int32_t>> glyphs;  // glyph index and advance (twips)
};

// DefineText (RGB colours) or DefineText2 (withAlpha).
uint16_t DefineRunText(MovieWriter& writer,
                       const Rect& bounds,
                       const std::vector<TextRunDefinition>& runs,
                       bool withAlpha);

struct EditTextDefinition {
    Rect bounds;
    uint16_t flags = 0;  // the DefineEditText flag word, high byte first; font, colour, text and layout are added
    uint16_t fontId = 0;
    uint16_t height = 240;
    Rgba color{0, 0, 0, 255};
    bool layout = false;
    uint8_t align = 0;
    uint16_t leftMargin = 0, rightMargin = 0, indent = 0;
    int16_t leading = 0;
    std::string variable;
    std::string text;
};
uint16_t DefineEditText(MovieWriter& writer, const EditTextDefinition& field);

}  // namespace swf
