// Text layout. Device fonts have fixed metrics (the shapes of the system's fonts are not known here): an ascent of
// 0.9 EM, a descent of 0.22 EM and advances by character class. Embedded fonts use their layout tables (each
// advance, the ascent and the descent cut down to whole twips), or their glyphs' extents when they have none.
#include "engine/text/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace engine::text {

namespace {

bool OwnOutlines(const Style& s) {
    return s.font && !s.font->glyphs.empty();
}

double DeviceAdvance(char16_t c) {
    const std::u16string_view narrow = u" ijlt.,:;!'|fI()[]";
    const std::u16string_view wide = u"mwMW@%";
    if (narrow.find(c) != std::u16string_view::npos) {
        return c == u' ' ? 0.25 : 0.28;
    }
    if (wide.find(c) != std::u16string_view::npos) {
        return 0.85;
    }
    if (c >= u'A' && c <= u'Z') {
        return 0.66;
    }
    return 0.5;
}

}  // namespace

Metrics FontMetrics(const Style& style) {
    if (OwnOutlines(style) && style.font->hasLayout) {
        // Whole twips, cut down.
        const double k = style.size / style.font->emSquare;
        return {std::floor(style.font->ascent * k), std::floor(style.font->descent * k)};
    }
    return {style.size * 0.9, style.size * 0.22};
}

double Advance(const Style& style, char16_t c) {
    if (!OwnOutlines(style)) {
        return DeviceAdvance(c) * style.size;
    }
    const swf::Font& f = *style.font;
    const int g = f.GlyphFor(c);
    const double k = style.size / f.emSquare;
    if (g < 0) {
        return c == u' ' ? f.emSquare / 4 * k : 0;
    }
    if (f.hasLayout && static_cast<size_t>(g) < f.advances.size()) {
        return std::floor(f.advances[static_cast<size_t>(g)] * k);  // whole twips, cut down
    }
    // No layout: the glyph's extent and a little space after it.
    const swf::Rect& b = f.glyphs[static_cast<size_t>(g)].bounds;
    return (std::max(0, b.xMax) + f.emSquare / 16) * k;
}

Layout LayOut(const std::u16string& text, const Style& style) {
    Layout out;
    const Metrics m = FontMetrics(style);
    const double room = std::max(0.0, style.boxWidth - 2 * kGutter - style.leftMargin - style.rightMargin);
    const bool wrap = style.wordWrap;

    // Split into paragraphs at newlines, then into lines by width.
    std::vector<std::vector<PlacedGlyph>> lines;
    std::vector<double> widths;
    std::vector<bool> firstOfParagraph;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find_first_of(u"\r\n", at);
        if (end == std::u16string::npos) {
            end = text.size();
        }
        const std::u16string_view para(text.data() + at, end - at);
        std::vector<PlacedGlyph> line;
        double x = 0;
        bool first = true;
        size_t lastSpace = std::u16string_view::npos;  // index in `line` after the last space
        for (char16_t c : para) {
            const double adv = Advance(style, c);
            const double limit = room - (first ? style.indent : 0);
            if (wrap && c != u' ' && x + adv > limit && !line.empty()) {
                // Break after the last space, or inside the word when the line has none.
                size_t cut = lastSpace != std::u16string_view::npos ? lastSpace : line.size();
                std::vector<PlacedGlyph> rest(line.begin() + static_cast<ptrdiff_t>(cut), line.end());
                line.resize(cut);
                // The width counts the space the line was broken at.
                const double w = line.empty() ? 0 : line.back().x + Advance(style, line.back().ch);
                lines.push_back(std::move(line));
                widths.push_back(w);
                firstOfParagraph.push_back(first);
                first = false;
                const double shift = rest.empty() ? 0 : rest.front().x;
                for (PlacedGlyph& g : rest) {
                    g.x -= shift;
                }
                x = rest.empty() ? 0 : x - shift;
                line = std::move(rest);
                lastSpace = std::u16string_view::npos;
            }
            PlacedGlyph g;
            g.ch = c;
            g.glyph = OwnOutlines(style) ? style.font->GlyphFor(c) : -1;
            g.x = x;
            line.push_back(g);
            x += adv;
            if (c == u' ') {
                lastSpace = line.size();
            }
        }
        const double w = line.empty() ? 0 : line.back().x + Advance(style, line.back().ch);
        lines.push_back(std::move(line));
        widths.push_back(w);
        firstOfParagraph.push_back(first);
        if (end >= text.size()) {
            break;
        }
        at = end + 1;  // "\r\n" is two line breaks, as each stands for one
    }

    const double lineHeight = m.ascent + m.descent + style.leading;
    for (size_t i = 0; i < lines.size(); ++i) {
        Line l;
        l.width = widths[i];
        const double indent = firstOfParagraph[i] ? style.indent : 0;
        const double free = room - indent - l.width;
        l.x = kGutter + style.leftMargin + indent;
        if (style.align == Align::kRight) {
            l.x += free;
        } else if (style.align == Align::kCenter) {
            l.x += free / 2;
        }
        l.baseline = kGutter + m.ascent + lineHeight * static_cast<double>(i);
        l.glyphs = std::move(lines[i]);
        out.textWidth = std::max(out.textWidth, l.width);
        out.lines.push_back(std::move(l));
    }
    // The leading counts between lines; a text of one line is measured with its leading.
    if (!text.empty()) {
        out.textHeight =
            lineHeight * static_cast<double>(out.lines.size()) - (out.lines.size() > 1 ? style.leading : 0);
    }
    return out;
}

}  // namespace engine::text
