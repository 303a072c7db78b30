// The HTML subset of text fields: markup read into the field's plain text, and plain text written back as markup.
#pragma once

#include <cstdint>
#include <string>

#include "engine/text/FieldFormat.h"

namespace engine::text {

// The plain text of `html` (UTF-8): tags are dropped, entities (&lt; &gt; &amp; &quot; &apos; &nbsp; and numeric
// ones) are decoded. In a multiline field <br> and the end of each paragraph (</p>, </li>, or a new <p>) become
// "\r"; a single-line field keeps none of them. With condenseWhite every run of white space becomes one space,
// else white space stays as written and each newline ("\n", "\r" or both) becomes "\r".
std::string HtmlToText(const std::string& html, bool condenseWhite, bool multiline);

// `text` as the markup a field reports: one <P ALIGN="..."> per line with a <FONT> of the field's format, and
// &lt; &gt; &amp; &quot; &apos; escaped.
struct HtmlFormat {
    std::string align = "LEFT";
    std::string face = "Times New Roman";
    double size = 12;
    uint32_t color = 0;
};
std::string TextToHtml(const std::string& text, const HtmlFormat& format);

// What the markup sets before its first character: <p align>, <font face size color kerning letterSpacing>,
// <b>, <i>, <u> and <textformat> margins, indent, leading and blockIndent, written into `format`.
void ApplyMarkupFormat(const std::string& html, FieldFormat& format);

}  // namespace engine::text
