// The HTML subset of text fields: markup read into the field's plain text, and plain text written back as markup.
#pragma once

#include <cstdint>
#include <string>

#include "engine/text/FieldFormat.h"
#include "engine/text/RichText.h"

namespace engine::text {

// The HTML subset read into text with its formats: tags set the format of the text inside them, starting from
// `base`; entities (&lt; &gt; &amp; &quot; &apos; &nbsp; and numeric ones) are decoded. In a multiline field <br> and
// the end of each paragraph (</p>, </li>, or a new <p> while one is open) become "\r"; a single-line field keeps
// none of them. With condenseWhite every run of white space becomes one space, else white space stays as written
// and each newline ("\n", "\r" or both) becomes "\r".
RichText HtmlToRich(const std::string& html, bool condenseWhite, bool multiline, const FieldFormat& base);
// Only the plain text (UTF-8) of the same.
std::string HtmlToText(const std::string& html, bool condenseWhite, bool multiline);

// The markup a field reports: each paragraph a <P ALIGN> (or <LI> with a bullet), inside a <TEXTFORMAT> with its
// margins, indents and leading when any is set, holding a <FONT> of its first character's format; runs in other
// formats nest a <FONT> of what differs, then <A>, <B>, <I>, <U>. &lt; &gt; &amp; &quot; &apos; are escaped.
std::string RichToHtml(const RichText& rich);

}  // namespace engine::text
