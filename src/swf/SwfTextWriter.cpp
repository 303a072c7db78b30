/*
 * Writes font and text definitions into a movie through a MovieWriter. Each public function takes
 * a new id from the writer, builds the tag body in a BitWriter and hands it over as one tag,
 * returning the id. Glyph outlines are encoded by ShapeBuilder as a complete shape body;
 * GlyphRecords reads past the header to keep only the shape records, which DefineOutlineFont then
 * places behind an offset table.
 */
#include "swf/SwfTextWriter.h"

#include <stdexcept>

#include "swf/SwfBitIo.h"

namespace swf {

namespace {

// The shape records of a glyph: its DefineShape body without the id, bounds and style arrays.
std::vector<uint8_t> GlyphRecords(const ShapeBuilder& outline) {
    std::vector<uint8_t> body = outline.Encode(0, 1);
    BitReader r(body);
    // The id and the bit-packed bounds rectangle are skipped; Align moves the reader to the byte
    // after the rectangle's last bit so the style arrays can be read as whole bytes.
    r.U16();
    r.ReadRect();
    r.Align();
    // One solid fill (count, type, RGB) and no lines (count).
    if (r.U8() != 1 || r.U8() != 0x00) {
        throw std::invalid_argument("a glyph has exactly one solid fill");
    }
    r.Bytes(3);
    if (r.U8() != 0) {
        throw std::invalid_argument("a glyph has no lines");
    }
    // Everything from the reader's position to the end of the body is the glyph's shape records.
    return {body.begin() + static_cast<ptrdiff_t>(r.Position()), body.end()};
}

void Put(BitWriter& w, const std::string& s) {
    w.Bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
}

}  // namespace

uint16_t DefineOutlineFont(MovieWriter& writer,
                           int version,
                           const std::string& name,
                           const std::vector<GlyphDefinition>& glyphs,
                           int16_t ascent,
                           int16_t descent,
                           int16_t leading) {
    const uint16_t id = writer.NewId();
    std::vector<std::vector<uint8_t>> shapes;
    for (const GlyphDefinition& g : glyphs) {
        shapes.push_back(GlyphRecords(g.outline));
    }
    const size_t count = glyphs.size();
    BitWriter w;
    w.U16(id);
    if (version == 1) {
        // Offsets count from the start of the offset table, so the first glyph begins right after
        // count 16-bit entries: with 3 glyphs at 6, the next at 6 plus the first glyph's size.
        uint32_t at = static_cast<uint32_t>(count * 2);
        for (const auto& s : shapes) {
            w.U16(static_cast<uint16_t>(at));
            at += static_cast<uint32_t>(s.size());
        }
        for (const auto& s : shapes) {
            w.Bytes(s);
        }
        // Version 1 writes two tags: the outlines (10), then the name and the character codes (13)
        // under the same id.
        writer.Tag(10, w.Take());
        BitWriter info;
        info.U16(id);
        info.U8(static_cast<uint8_t>(name.size()));
        Put(info, name);
        info.U8(0x01);  // wide codes
        for (const GlyphDefinition& g : glyphs) {
            info.U16(g.code);
        }
        writer.Tag(13, info.Take());
        return id;
    }
    w.U8(0x80 | 0x08 | 0x04);  // layout, wide offsets, wide codes
    w.U8(0);                   // language
    w.U8(static_cast<uint8_t>(name.size()));
    Put(w, name);
    w.U16(static_cast<uint16_t>(count));
    // The table holds count 32-bit glyph offsets plus one more for the code table: with 2 glyphs
    // the first glyph starts at 12, and the final value of at, after all shapes, is where the
    // codes begin.
    uint32_t at = static_cast<uint32_t>(count * 4 + 4);
    for (const auto& s : shapes) {
        w.U32(at);
        at += static_cast<uint32_t>(s.size());
    }
    w.U32(at);  // the code table
    for (const auto& s : shapes) {
        w.Bytes(s);
    }
    for (const GlyphDefinition& g : glyphs) {
        w.U16(g.code);
    }
    w.U16(static_cast<uint16_t>(ascent));
    w.U16(static_cast<uint16_t>(descent));
    w.U16(static_cast<uint16_t>(leading));
    for (const GlyphDefinition& g : glyphs) {
        w.U16(static_cast<uint16_t>(g.advance));
    }
    // Each glyph gets an empty bounds rectangle, aligned because rectangles are bit-packed.
    for (size_t i = 0; i < count; ++i) {
        w.WriteRect({});
        w.Align();
    }
    w.U16(0);  // no kerning
    writer.Tag(version == 3 ? 75 : 48, w.Take());
    return id;
}

uint16_t DefineRunText(MovieWriter& writer,
                       const Rect& bounds,
                       const std::vector<TextRunDefinition>& runs,
                       bool withAlpha) {
    const uint16_t id = writer.NewId();
    BitWriter w;
    w.U16(id);
    w.WriteRect(bounds);
    w.WriteMatrix({});
    w.Align();
    // 16 bits hold any uint16_t glyph index; advances are written as 24-bit signed values.
    const int glyphBits = 16, advanceBits = 24;
    w.U8(glyphBits);
    w.U8(advanceBits);
    for (const TextRunDefinition& run : runs) {
        // Every run restates its font, colour and both offsets, so no run depends on the one
        // before.
        w.U8(0x80 | 0x08 | 0x04 | 0x02 | 0x01);  // font, colour and both offsets
        w.U16(run.fontId);
        if (withAlpha) {
            w.WriteRgba(run.color);
        } else {
            w.WriteRgb(run.color);
        }
        w.U16(static_cast<uint16_t>(static_cast<int16_t>(run.x)));
        w.U16(static_cast<uint16_t>(static_cast<int16_t>(run.y)));
        w.U16(run.height);
        w.U8(static_cast<uint8_t>(run.glyphs.size()));
        for (auto [glyph, advance] : run.glyphs) {
            w.UBits(glyph, glyphBits);
            w.SBits(advance, advanceBits);
        }
        w.Align();
    }
    // A zero byte ends the list of runs.
    w.U8(0);
    writer.Tag(withAlpha ? 33 : 11, w.Take());
    return id;
}

uint16_t DefineEditText(MovieWriter& writer, const EditTextDefinition& field) {
    const uint16_t id = writer.NewId();
    BitWriter w;
    w.U16(id);
    w.WriteRect(field.bounds);
    w.Align();
    // The colour flag is always set because the colour is always written below.
    uint16_t flags = field.flags | 0x0400;  // text colour
    if (field.fontId) {
        flags |= 0x0100;
    }
    if (!field.text.empty()) {
        flags |= 0x8000;
    }
    if (field.layout) {
        flags |= 0x0020;
    }
    w.U8(static_cast<uint8_t>(flags >> 8));
    w.U8(static_cast<uint8_t>(flags));
    if (field.fontId) {
        w.U16(field.fontId);
        w.U16(field.height);
    }
    w.WriteRgba(field.color);
    if (field.layout) {
        w.U8(field.align);
        w.U16(field.leftMargin);
        w.U16(field.rightMargin);
        w.U16(field.indent);
        w.U16(static_cast<uint16_t>(field.leading));
    }
    Put(w, field.variable);
    // The variable name is written with a terminating zero byte, as is the initial text when
    // present.
    w.U8(0);
    if (!field.text.empty()) {
        Put(w, field.text);
        w.U8(0);
    }
    writer.Tag(37, w.Take());
    return id;
}

}  // namespace swf
