// What a text field shows and how it is laid out.
#pragma once

#include <string>

#include "engine/display/Player.h"
#include "engine/text/TextLayout.h"

namespace engine {

// The layout style of a text field: its definition's font, size, alignment, margins and leading, its flags. The
// embedded font is used only when the field asks for it (embedFonts) and it has outlines.
text::Style FieldStyle(Clip* field);

// The font face a field names: its definition's font (embedded or not), else the player's default.
std::string FieldFace(Clip* field);

// The text a field shows: its text, or one '*' per character in a password field.
std::u16string ShownText(Clip* field);

}  // namespace engine
