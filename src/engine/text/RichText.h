// A text field's text with a format for each run of characters.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/text/FieldFormat.h"

namespace engine::text {

// The paragraph half of a format (alignment, bullet, margins, indents, leading, tab stops) is the same for every
// character of a paragraph, its closing newline included; the character half (font, size, colour, styles, link,
// spacing) may change from one character to the next.
bool SameCharacterFormat(const FieldFormat& a, const FieldFormat& b);
void CopyParagraphFormat(const FieldFormat& from, FieldFormat& to);

struct FormatRun {
    size_t length = 0;
    FieldFormat format;
};

struct RichText {
    std::u16string text;
    std::vector<FormatRun> runs;  // their lengths add up to the text's; neighbours differ

    // Replaces everything by `t` in one format.
    void Assign(std::u16string t, const FieldFormat& format);
    void Append(std::u16string_view t, const FieldFormat& format);
    // The format of character i (i < text.size()).
    const FieldFormat& At(size_t i) const;
    // Gives characters [begin, end) formats of their own (runs split at both ends) and calls fn on each run's
    // format in the range; neighbours left alike are joined again.
    template <typename Fn>
    void Change(size_t begin, size_t end, Fn&& fn) {
        SplitAt(begin);
        SplitAt(end);
        size_t at = 0;
        for (FormatRun& r : runs) {
            if (at >= begin && at + r.length <= end && r.length > 0) {
                fn(r.format);
            }
            at += r.length;
        }
        Join();
    }
    // Paragraphs: [begin, end) of their characters without the newline that closes them. A text ending in a newline
    // has no empty paragraph after it; an empty text has one empty paragraph.
    struct Paragraph {
        size_t begin = 0, end = 0;
        bool closed = false;  // a newline at `end` closes it
        size_t next = 0;      // past that newline ("\r\n" is one), or `end`
    };
    std::vector<Paragraph> Paragraphs() const;
    // Gives every character of each paragraph the paragraph format of its first character (of its newline when it
    // has none).
    void EvenOutParagraphs();

private:
    void SplitAt(size_t at);
    void Join();
};

}  // namespace engine::text
