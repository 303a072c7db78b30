// Font tags. Offsets in a font's offset table count from the table's start; a glyph ends where the next begins
// (the last at the code table, or the tag's end). Offsets that point outside the tag give empty glyphs.
#include "swf/SwfFont.h"

#include <algorithm>

namespace swf {

bool Font::HasOutlines() const {
    return std::any_of(glyphs.begin(), glyphs.end(), [](const Shape& g) { return !g.edges.empty(); });
}

int Font::GlyphFor(uint16_t code) const {
    auto it = std::find(codes.begin(), codes.end(), code);
    return it == codes.end() ? -1 : static_cast<int>(it - codes.begin());
}

Shape ParseGlyph(std::span<const uint8_t> records) {
    if (records.empty()) {
        return {};
    }
    // A glyph is a shape without its header: give it one (id 0, an empty bounds rectangle, one solid white fill,
    // no lines) and read it as a version 1 shape.
    std::vector<uint8_t> body = {0, 0, 0x00, 1, 0x00, 0xFF, 0xFF, 0xFF, 0};
    body.insert(body.end(), records.begin(), records.end());
    Shape glyph = ParseShape(body, 1);
    Rect b{};
    bool any = false;
    for (const Edge& e : glyph.edges) {
        for (auto [x, y] : {std::pair(e.x0, e.y0), std::pair(e.x1, e.y1), std::pair(e.cx, e.cy)}) {
            const auto ix = static_cast<int32_t>(x), iy = static_cast<int32_t>(y);
            b = any ? Rect{std::min(b.xMin, ix), std::max(b.xMax, ix), std::min(b.yMin, iy), std::max(b.yMax, iy)}
                    : Rect{ix, ix, iy, iy};
            any = true;
        }
    }
    glyph.bounds = b;
    return glyph;
}

namespace {

// The glyphs of an offset table starting at `table` in `body`; `end` is where the last glyph ends.
std::vector<Shape> ReadGlyphs(std::span<const uint8_t> body,
                              size_t table,
                              const std::vector<uint32_t>& offsets,
                              uint64_t end) {
    std::vector<Shape> glyphs;
    glyphs.reserve(offsets.size());
    const uint64_t last = std::min<uint64_t>(end, body.size());
    for (size_t i = 0; i < offsets.size(); ++i) {
        const uint64_t from = uint64_t{table} + offsets[i];
        const uint64_t to = i + 1 < offsets.size() ? uint64_t{table} + offsets[i + 1] : last;
        glyphs.emplace_back();
        if (from >= to || to > last) {
            continue;
        }
        try {
            glyphs.back() = ParseGlyph(body.subspan(static_cast<size_t>(from), static_cast<size_t>(to - from)));
        } catch (const FormatError&) {
            // A damaged glyph stays empty; the others are still drawn.
        }
    }
    return glyphs;
}

}  // namespace

Font ParseFont(std::span<const uint8_t> body) {
    BitReader r(body);
    Font f;
    f.id = r.U16();
    if (r.Remaining() < 2) {
        return f;
    }
    // The offset table comes first: its first entry is its own size.
    const size_t table = r.Position();
    const uint16_t first = r.U16();
    const size_t count = first / 2;
    std::vector<uint32_t> offsets{first};
    for (size_t i = 1; i < count && r.Remaining() >= 2; ++i) {
        offsets.push_back(r.U16());
    }
    offsets.resize(count, 0);
    f.codes.assign(count, 0);
    f.glyphs = ReadGlyphs(body, table, offsets, body.size());
    return f;
}

Font ParseFont2(std::span<const uint8_t> body, bool third) {
    BitReader r(body);
    Font f;
    f.id = r.U16();
    const uint8_t flags = r.U8();
    f.hasLayout = flags & 0x80;
    const bool wideOffsets = flags & 0x08;
    const bool wideCodes = third || (flags & 0x04);
    f.italic = flags & 0x02;
    f.bold = flags & 0x01;
    r.U8();  // language
    const auto name = r.Bytes(r.U8());
    f.name.assign(name.begin(), name.end());
    while (!f.name.empty() && f.name.back() == '\0') {
        f.name.pop_back();
    }
    f.emSquare = third ? 20480 : 1024;
    const uint16_t count = r.U16();
    const size_t table = r.Position();
    std::vector<uint32_t> offsets;
    offsets.reserve(std::min<size_t>(count, r.Remaining() / 2));
    for (uint16_t i = 0; i < count; ++i) {
        offsets.push_back(wideOffsets ? r.U32() : r.U16());
    }
    const uint32_t codeTable = count > 0 || r.Remaining() > 0 ? (wideOffsets ? r.U32() : r.U16()) : 0;
    f.glyphs = ReadGlyphs(body, table, offsets, uint64_t{table} + codeTable);
    if (uint64_t{table} + codeTable > body.size()) {
        throw FormatError("font code table lies outside its tag");
    }
    BitReader c(body.subspan(table + codeTable));
    for (uint16_t i = 0; i < count; ++i) {
        f.codes.push_back(wideCodes ? c.U16() : c.U8());
    }
    if (f.hasLayout) {
        f.ascent = c.U16();
        f.descent = c.U16();
        f.leading = static_cast<int16_t>(c.U16());
        for (uint16_t i = 0; i < count; ++i) {
            f.advances.push_back(static_cast<int16_t>(c.U16()));
        }
        // Glyph bounds and kerning follow; they are not used.
    }
    return f;
}

void ParseFontInfo(std::span<const uint8_t> body, bool second, std::map<uint16_t, Font>& fonts) {
    BitReader r(body);
    const uint16_t id = r.U16();
    auto it = fonts.find(id);
    if (it == fonts.end()) {
        return;
    }
    Font& f = it->second;
    const auto name = r.Bytes(r.U8());
    f.name.assign(name.begin(), name.end());
    while (!f.name.empty() && f.name.back() == '\0') {
        f.name.pop_back();
    }
    const uint8_t flags = r.U8();
    f.italic = flags & 0x04;
    f.bold = flags & 0x02;
    const bool wide = second || (flags & 0x01);
    if (second) {
        r.U8();  // language
    }
    for (uint16_t& code : f.codes) {
        if (r.Remaining() < (wide ? 2u : 1u)) {
            break;
        }
        code = wide ? r.U16() : r.U8();
    }
}

}  // namespace swf
