// What a text field shows and how it is laid out.
#pragma once

#include <string>
#include <vector>

#include "engine/display/Player.h"
#include "engine/text/RichText.h"
#include "engine/text/TextLayout.h"

namespace engine {

// The layout style of each run of FieldRich(field), in order (one run in the field's format for an empty text):
// the font its format names (an embedded font of that name is used only when the field asks for it with
// embedFonts and it has outlines), size, letter spacing, alignment, margins, indents and leading, and the field's
// flags and width.
std::vector<text::StyleRun> FieldStyles(Clip* field);

// The field's text with the format of each run. Text a script assigned since it was last made takes the field's
// format as a whole.
text::RichText& FieldRich(Clip* field);
// Gives the field this text with its formats (its `text` becomes the plain text).
void SetFieldRich(Clip* field, text::RichText rich);

// The text a field shows: its text, or one '*' per character in a password field.
std::u16string ShownText(Clip* field);

}  // namespace engine
