/*
 * Keeps `text` and `runs` in step, so that run lengths add up to the text's length and
 * neighbouring runs differ. Append merges a new piece into the last run when the formats match.
 * The Change template in the header cuts runs with SplitAt, edits the runs inside the range, and
 * then merges neighbours again with Join. Paragraphs splits the text at "\r", "\n" or "\r\n".
 * EvenOutParagraphs uses Paragraphs, At and Change to give each paragraph one paragraph format.
 */
#include "engine/text/RichText.h"

namespace engine::text {

bool SameCharacterFormat(const FieldFormat& a, const FieldFormat& b) {
    return a.font == b.font && a.size == b.size && a.color == b.color && a.bold == b.bold && a.italic == b.italic &&
           a.underline == b.underline && a.kerning == b.kerning && a.url == b.url && a.target == b.target &&
           a.letterSpacing == b.letterSpacing;
}

void CopyParagraphFormat(const FieldFormat& from, FieldFormat& to) {
    to.align = from.align;
    to.bullet = from.bullet;
    to.blockIndent = from.blockIndent;
    to.indent = from.indent;
    to.leading = from.leading;
    to.leftMargin = from.leftMargin;
    to.rightMargin = from.rightMargin;
    to.tabStops = from.tabStops;
}

namespace {

// Compares both halves, so a run boundary stays wherever only the paragraph format changes.
bool SameFormat(const FieldFormat& a, const FieldFormat& b) {
    return SameCharacterFormat(a, b) && a.align == b.align && a.bullet == b.bullet && a.blockIndent == b.blockIndent &&
           a.indent == b.indent && a.leading == b.leading && a.leftMargin == b.leftMargin &&
           a.rightMargin == b.rightMargin && a.tabStops == b.tabStops;
}

bool IsNewline(char16_t c) {
    return c == u'\r' || c == u'\n';
}

}  // namespace

void RichText::Assign(std::u16string t, const FieldFormat& format) {
    text.clear();
    runs.clear();
    Append(t, format);
}

void RichText::Append(std::u16string_view t, const FieldFormat& format) {
    if (t.empty()) {
        return;
    }
    text.append(t);
    // Merging keeps neighbours distinct: Append("ab", f) then Append("c", f) gives one run of
    // length 3.
    if (!runs.empty() && SameFormat(runs.back().format, format)) {
        runs.back().length += t.size();
    } else {
        runs.push_back({t.size(), format});
    }
}

const FieldFormat& RichText::At(size_t i) const {
    size_t at = 0;
    for (const FormatRun& r : runs) {
        if (i < at + r.length) {
            return r.format;
        }
        at += r.length;
    }
    // An index past the text's end gets the last run's format.
    return runs.back().format;
}

void RichText::SplitAt(size_t at) {
    size_t start = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        const size_t end = start + runs[i].length;
        // The strict comparisons leave the runs unchanged when the cut falls on a run boundary, at
        // 0 or at the end. With runs {5,3} and at = 6, the result is {5,1,2}.
        if (at > start && at < end) {
            FormatRun tail{end - at, runs[i].format};
            runs[i].length = at - start;
            runs.insert(runs.begin() + static_cast<ptrdiff_t>(i) + 1, std::move(tail));
            return;
        }
        start = end;
    }
}

void RichText::Join() {
    std::vector<FormatRun> joined;
    for (FormatRun& r : runs) {
        // Drops zero-length runs, then merges equal neighbours, which restores the run invariant
        // after Change.
        if (r.length == 0) {
            continue;
        }
        if (!joined.empty() && SameFormat(joined.back().format, r.format)) {
            joined.back().length += r.length;
        } else {
            joined.push_back(std::move(r));
        }
    }
    runs = std::move(joined);
}

std::vector<RichText::Paragraph> RichText::Paragraphs() const {
    std::vector<Paragraph> out;
    size_t begin = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!IsNewline(text[i])) {
            continue;
        }
        const size_t end = i;
        // For "a\r\nb" this yields {0,1,closed,next 3} and then {3,4,open,next 4}.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            ++i;  // "\r\n" is one newline
        }
        out.push_back({begin, end, true, i + 1});
        begin = i + 1;
    }
    // "a\n" yields only {0,1,closed,2}, and an empty text yields {0,0,open,0}.
    if (begin < text.size() || out.empty()) {
        out.push_back({begin, text.size(), false, text.size()});
    }
    return out;
}

void RichText::EvenOutParagraphs() {
    for (const Paragraph& p : Paragraphs()) {
        // Only an empty text's single paragraph has next == begin; it has no character for At to
        // read.
        if (p.next == p.begin) {
            continue;
        }
        // Copied by value, because At returns a reference into `runs`, which Change splits and
        // rebuilds.
        const FieldFormat first = At(p.begin);
        // The range reaches `next`, so the closing newline gets the paragraph format too.
        Change(p.begin, p.next, [&](FieldFormat& f) { CopyParagraphFormat(first, f); });
    }
}

}  // namespace engine::text
