// What a text field shows and how it is laid out.
#pragma once

#include <string>

#include "engine/display/Player.h"
#include "engine/text/RichText.h"
#include "engine/text/TextLayout.h"

namespace engine {

// The layout style of a text field from the format of its first character: the font it names (an embedded font
// of that name is used only when the field asks for it with embedFonts and it has outlines), size, alignment,
// margins, indent and leading, and the field's flags.
text::Style FieldStyle(Clip* field);

// The field's text with the format of each run. Text a script assigned since it was last made takes the field's
// format as a whole.
text::RichText& FieldRich(Clip* field);
// Gives the field this text with its formats (its `text` becomes the plain text).
void SetFieldRich(Clip* field, text::RichText rich);

// The text a field shows: its text, or one '*' per character in a password field.
std::u16string ShownText(Clip* field);

}  // namespace engine
