// Font tags: DefineFont with DefineFontInfo / DefineFontInfo2, DefineFont2 and DefineFont3.
#pragma once

#include <cstdint>
#include <map>
#include <span>

#include "swf/SwfMovie.h"

namespace swf {

// DefineFont: glyph outlines only; names and codes come from DefineFontInfo.
Font ParseFont(std::span<const uint8_t> body);
// DefineFont2 (third = false) or DefineFont3: name, codes, outlines and the optional layout in one tag.
Font ParseFont2(std::span<const uint8_t> body, bool third);
// DefineFontInfo (second = false) or DefineFontInfo2: name and character codes of a DefineFont already read.
void ParseFontInfo(std::span<const uint8_t> body, bool second, std::map<uint16_t, Font>& fonts);
// One glyph's shape records (fill and line bit counts, then the records) as a shape of one fill style.
Shape ParseGlyph(std::span<const uint8_t> records);

}  // namespace swf
