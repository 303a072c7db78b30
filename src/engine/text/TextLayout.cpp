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

Layout LayOut(const std::u16string& text, const std::vector<StyleRun>& given) {
    Layout out;
    const std::vector<StyleRun> fallback{{text.size(), Style{}}};
    const std::vector<StyleRun>& runs = given.empty() ? fallback : given;
    std::vector<size_t> starts;  // of each run
    std::vector<Metrics> metrics;
    size_t start = 0;
    for (const StyleRun& r : runs) {
        starts.push_back(start);
        metrics.push_back(FontMetrics(r.style));
        start += r.length;
    }
    auto runAt = [&](size_t i) {
        return static_cast<size_t>(std::upper_bound(starts.begin() + 1, starts.end(), i) - (starts.begin() + 1));
    };
    const Style& field = runs.front().style;
    const bool wrap = field.wordWrap;

    // Split into paragraphs at newlines, then into lines by width.
    struct Pending {
        std::vector<PlacedGlyph> glyphs;
        double width = 0;
        bool first = false;    // of its paragraph
        size_t paragraph = 0;  // the run of the paragraph's first character
    };
    std::vector<Pending> lines;
    auto widthOf = [](const std::vector<PlacedGlyph>& line) {
        return line.empty() ? 0 : line.back().x + line.back().advance;
    };
    auto room = [&](const Style& p) {
        return std::max(0.0, field.boxWidth - 2 * kGutter - p.leftMargin - p.rightMargin - p.blockIndent);
    };
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find_first_of(u"\r\n", at);
        if (end == std::u16string::npos) {
            end = text.size();
        }
        const size_t paragraph = runAt(at);
        const Style& p = runs[paragraph].style;
        std::vector<PlacedGlyph> line;
        double x = 0;
        bool first = true;
        size_t lastSpace = std::u16string_view::npos;  // index in `line` after the last space
        for (size_t i = at; i < end; ++i) {
            const char16_t c = text[i];
            const size_t run = runAt(i);
            const Style& st = runs[run].style;
            const double adv = Advance(st, c) + st.letterSpacing;
            const double limit = room(p) - (first ? p.indent : 0);
            if (wrap && c != u' ' && x + adv > limit && !line.empty()) {
                // Break after the last space, or inside the word when the line has none.
                size_t cut = lastSpace != std::u16string_view::npos ? lastSpace : line.size();
                std::vector<PlacedGlyph> rest(line.begin() + static_cast<ptrdiff_t>(cut), line.end());
                line.resize(cut);
                // The width counts the space the line was broken at.
                const double w = widthOf(line);
                lines.push_back({std::move(line), w, first, paragraph});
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
            g.glyph = OwnOutlines(st) ? st.font->GlyphFor(c) : -1;
            g.x = x;
            g.advance = adv;
            g.run = run;
            line.push_back(g);
            x += adv;
            if (c == u' ') {
                lastSpace = line.size();
            }
        }
        const double w = widthOf(line);
        lines.push_back({std::move(line), w, first, paragraph});
        if (end >= text.size()) {
            break;
        }
        at = end + 1;  // "\r\n" is two line breaks, as each stands for one
    }

    double top = kGutter;  // of the next line
    double leading = 0;    // after the last line
    for (Pending& pending : lines) {
        const Style& p = runs[pending.paragraph].style;
        Line l;
        l.width = pending.width;
        if (pending.glyphs.empty()) {
            l.ascent = metrics[pending.paragraph].ascent;
            l.descent = metrics[pending.paragraph].descent;
        }
        for (const PlacedGlyph& g : pending.glyphs) {
            l.ascent = std::max(l.ascent, metrics[g.run].ascent);
            l.descent = std::max(l.descent, metrics[g.run].descent);
        }
        const double indent = pending.first ? p.indent : 0;
        const double free = room(p) - indent - l.width;
        l.x = kGutter + p.leftMargin + p.blockIndent + indent;
        if (p.align == Align::kRight) {
            l.x += free;
        } else if (p.align == Align::kCenter) {
            l.x += free / 2;
        }
        l.baseline = top + l.ascent;
        top = l.baseline + l.descent + p.leading;
        leading = p.leading;
        l.glyphs = std::move(pending.glyphs);
        out.textWidth = std::max(out.textWidth, l.width);
        out.lines.push_back(std::move(l));
    }
    // The leading counts between lines; a text of one line is measured with its leading.
    if (!text.empty()) {
        out.textHeight = top - kGutter - (out.lines.size() > 1 ? leading : 0);
    }
    return out;
}

}  // namespace engine::text
