// SWF file parsing: header (FWS and zlib CWS), shapes, display list tags, labels and actions.
#include "swf/SwfMovie.h"

#include "swf/SwfFont.h"
#include "swf/SwfInflate.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>

namespace swf {

namespace {

// Compares ignoring case; each char goes through unsigned char because std::tolower is undefined
// for negative values other than EOF.
bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Unlike InflateUpTo, only a stream that yields exactly `expected` bytes is accepted; input left
// after that many bytes is never inflated, because InflateUpTo stops at its cap.
std::vector<uint8_t> Inflate(std::span<const uint8_t> in, uint32_t expected) {
    // A stream that ends early or is damaged leaves the movie short of its declared length.
    Inflated inflated = InflateUpTo(in, expected);
    if (inflated.broken || inflated.bytes.size() != expected) {
        throw FormatError("compressed movie is damaged or truncated");
    }
    return std::move(inflated.bytes);
}

// The head byte packs spread in bits 7-6, interpolation in bits 5-4 and the stop count in bits
// 3-0, so a gradient holds at most 15 stops; stop colours are RGBA from version 3 and RGB before.
Gradient ReadGradient(BitReader& r, int version, bool focal) {
    Gradient g;
    uint8_t head = r.U8();
    // Spread and interpolation take the high bits; older writers leave them zero.
    uint8_t spread = head >> 6, interpolation = (head >> 4) & 3;
    // Spread values 0 and 3 both fall to pad, and any interpolation value other than 1 reads as
    // plain RGB.
    g.spread = spread == 1 ? SpreadMode::kReflect : (spread == 2 ? SpreadMode::kRepeat : SpreadMode::kPad);
    g.interpolation = interpolation == 1 ? Interpolation::kLinearRgb : Interpolation::kRgb;
    int count = head & 0x0F;
    for (int k = 0; k < count; ++k) {
        GradientStop stop;
        stop.ratio = r.U8();
        stop.color = version >= 3 ? r.ReadRgba() : r.ReadRgb();
        g.stops.push_back(stop);
    }
    // The focal point is a signed 8.8 value: 0x0080 reads as 0.5, and 0xFE00 reads as -2.0 and is
    // clamped to -1.0.
    if (focal) {
        g.focalPoint = std::clamp(static_cast<int16_t>(r.U16()) / 256.0, -1.0, 1.0);
    }
    return g;
}

// A fill style array; with `count` given, that many styles without a count before them (a line's fill).
std::vector<FillStyle> ReadFills(BitReader& r, int version, uint32_t count = 0) {
    // With count 0 the array's own count is read first; a nonzero count skips that prefix, so
    // exactly `count` styles are read.
    uint32_t n = count;
    if (count == 0) {
        n = r.U8();
        // In version 1 a count byte of 0xFF means 255 styles; from version 2 it is an escape to a
        // 16-bit count.
        if (n == 0xFF && version >= 2) {
            n = r.U16();
        }
    }
    std::vector<FillStyle> fills;
    for (uint32_t i = 0; i < n; ++i) {
        FillStyle f;
        uint8_t type = r.U8();
        if (type == 0x00) {
            f.color = version >= 3 ? r.ReadRgba() : r.ReadRgb();
        } else if (type == 0x10 || type == 0x12 || type == 0x13) {
            f.kind = type == 0x10 ? FillKind::kLinearGradient
                                  : (type == 0x12 ? FillKind::kRadialGradient : FillKind::kFocalGradient);
            f.matrix = r.ReadMatrix();
            f.gradient = ReadGradient(r, version, type == 0x13);
            // A gradient also gets the average of its stops as a flat colour: stops (255,0,0,255)
            // and (0,0,255,255) give (127,0,127,255) by integer division.
            const auto& stops = f.gradient.stops;
            int sr = 0, sg = 0, sb = 0, sa = 0;
            for (const GradientStop& stop : stops) {
                sr += stop.color.r;
                sg += stop.color.g;
                sb += stop.color.b;
                sa += stop.color.a;
            }
            if (!stops.empty()) {
                int count = static_cast<int>(stops.size());
                f.color = {static_cast<uint8_t>(sr / count), static_cast<uint8_t>(sg / count),
                           static_cast<uint8_t>(sb / count), static_cast<uint8_t>(sa / count)};
            } else {
                // A gradient with no stops has nothing to draw and is marked invisible.
                f.visible = false;
            }
        } else if (type >= 0x40 && type <= 0x43) {
            f.kind = FillKind::kBitmap;
            f.bitmapId = r.U16();
            f.matrix = r.ReadMatrix();
            // Bit 0 clear means the bitmap repeats and bit 1 clear means it is smoothed: 0x40
            // repeats smoothed, 0x41 is clipped smoothed, 0x42 repeats unsmoothed, 0x43 is clipped
            // unsmoothed.
            f.repeat = (type & 1) == 0;
            f.smooth = (type & 2) == 0;
            f.visible = f.bitmapId != 0xFFFF;  // the id of no bitmap: an invisible fill
        } else {
            // Any other type byte stops the whole style array, since the length of an unknown
            // style cannot be known.
            throw FormatError("unknown fill style type");
        }
        fills.push_back(f);
    }
    return fills;
}

// The cap, join and fill flags of a DefineShape4 or DefineMorphShape2 line style (the two bytes after the
// widths), and the miter limit when the join needs one.
void ReadLineFlags(BitReader& r, LineStyle& l) {
    // High byte: bits 7-6 start cap, 5-4 join, bit 3 fill flag; low byte: bit 2 no-close, bits 1-0
    // end cap. Cap and join values 0 and 3 both read as round; the remaining bits are not kept.
    const uint8_t high = r.U8(), low = r.U8();
    auto cap = [](uint32_t v) { return v == 1 ? CapStyle::kNone : (v == 2 ? CapStyle::kSquare : CapStyle::kRound); };
    l.startCap = cap(high >> 6);
    const uint32_t join = (high >> 4) & 3;
    l.join = join == 1 ? JoinStyle::kBevel : (join == 2 ? JoinStyle::kMiter : JoinStyle::kRound);
    l.hasFill = high & 0x08;
    l.noClose = low & 0x04;
    l.endCap = cap(low & 3);
    // The miter limit field is present only for miter joins, so reading it in any other case would
    // shift every following field. It is 8.8 fixed: 0x0300 gives 3.0, while 0x0080 gives 0.5 and
    // is raised to 1.0.
    if (l.join == JoinStyle::kMiter) {
        l.miterLimit = std::max(1.0, r.U16() / 256.0);
    }
}

// Line style arrays use the same 0xFF count escape as fills; the layout of each style depends on
// the shape version.
std::vector<LineStyle> ReadLines(BitReader& r, int version) {
    uint32_t n = r.U8();
    if (n == 0xFF && version >= 2) {
        n = r.U16();
    }
    std::vector<LineStyle> lines;
    for (uint32_t i = 0; i < n; ++i) {
        LineStyle l;
        l.width = r.U16();
        if (version >= 4) {
            ReadLineFlags(r, l);
            if (l.hasFill) {
                // A filled line's single fill is read with an explicit count of 1 so no count byte
                // precedes it, and its flat colour (for a gradient, the stop average) stands in as
                // the line colour.
                std::vector<FillStyle> one = ReadFills(r, version, 1);
                l.fill = one.front();
                l.color = l.fill.color;
            } else {
                l.color = r.ReadRgba();
            }
        } else {
            // Versions 1 and 2 store an RGB colour and version 3 an RGBA one.
            l.color = version >= 3 ? r.ReadRgba() : r.ReadRgb();
        }
        lines.push_back(l);
    }
    return lines;
}

// PlaceObject always has a character id, depth and matrix in that order.
DisplayOp ParsePlaceObject(std::span<const uint8_t> body) {
    BitReader r(body);
    DisplayOp op;
    op.characterId = r.U16();
    op.depth = r.U16();
    op.matrix = r.ReadMatrix();
    // No flag marks the colour transform; only bytes left in the tag show it is there, and it
    // carries no alpha.
    if (!r.AtEnd()) {
        op.colorTransform = r.ReadColorTransform(false);
    }
    return op;
}

DisplayOp ParsePlaceObject2(std::span<const uint8_t> body, int version) {
    BitReader r(body);
    DisplayOp op;
    uint8_t flags = r.U8();
    // Bit 0 marks a change to the character already at this depth rather than a fresh placement;
    // each other flag bit gates one optional field, and the fields must be read in this fixed
    // order.
    op.move = flags & 0x01;
    op.depth = r.U16();
    if (flags & 0x02) {
        op.characterId = r.U16();
    }
    if (flags & 0x04) {
        op.matrix = r.ReadMatrix();
    }
    if (flags & 0x08) {
        op.colorTransform = r.ReadColorTransform(true);
    }
    if (flags & 0x10) {
        op.ratio = r.U16();
    }
    if (flags & 0x20) {
        op.name = r.String();
    }
    if (flags & 0x40) {
        op.clipDepth = r.U16();
    }
    if (flags & 0x80) {
        // Clip actions: event flags are 16 bits wide up to version 5, 32 bits after.
        r.U16();
        // The first 16 bits are reserved and the next flags field is the union of all event flags;
        // both are skipped, and the record list ends at an event flags field of zero.
        auto readFlags = [&r, version]() -> uint32_t { return version <= 5 ? r.U16() : r.U32(); };
        readFlags();
        for (;;) {
            uint32_t events = readFlags();
            if (events == 0) {
                break;
            }
            // A record's size covers its optional key code byte and its action bytes; a size
            // larger than what remains in the tag is refused before any byte is taken.
            uint32_t size = r.U32();
            if (size > r.Remaining()) {
                throw FormatError("clip action runs past its tag");
            }
            DisplayOp::ClipAction action;
            action.events = events;
            // With event bit 0x00020000 from version 6, the first byte of the record is a key
            // code; size drops by one so the action bytes that follow exclude it.
            if ((events & 0x00020000) && version >= 6 && size > 0) {
                action.keyCode = r.U8();
                --size;
            }
            auto code = r.Bytes(size);
            action.code.assign(code.begin(), code.end());
            op.clipActions.push_back(std::move(action));
        }
    }
    return op;
}

// Optional fields follow in the fixed order font id, font class, height, colour, max length,
// layout, variable name, initial text, each gated by a bit of the two flag bytes; high bit 0x01
// gates both the font id and the height.
EditText ParseEditText(std::span<const uint8_t> body) {
    BitReader r(body);
    EditText t;
    t.id = r.U16();
    t.bounds = r.ReadRect();
    // The bounds are bit-packed, so the flag bytes start only after realigning to a byte boundary.
    r.Align();
    uint8_t high = r.U8(), low = r.U8();
    // Both flag bytes are kept together, high byte first, for callers that test other bits.
    t.flags = static_cast<uint16_t>(high << 8 | low);
    if (high & 0x01) {
        t.fontId = r.U16();
    }
    if (low & 0x80) {
        r.String();  // font class
    }
    if (high & 0x01) {
        t.fontHeight = r.U16();
    }
    if (high & 0x04) {
        t.color = r.ReadRgba();
    }
    if (high & 0x02) {
        t.maxLength = r.U16();
    }
    if (low & 0x20) {
        t.hasLayout = true;
        t.align = r.U8();
        t.leftMargin = r.U16();
        t.rightMargin = r.U16();
        t.indent = r.U16();
        // Leading is signed, so lines may overlap; 0xFFF6 reads as -10.
        t.leading = static_cast<int16_t>(r.U16());
    }
    t.variable = r.String();
    if (high & 0x80) {
        t.initialText = r.String();
    }
    return t;
}

// DefineButton (second false) ends with a single block of action bytes; DefineButton2 instead has
// a menu flag and an offset to a list of condition action records after the button records.
Button ParseButton(std::span<const uint8_t> body, bool second) {
    BitReader r(body);
    Button b;
    b.id = r.U16();
    size_t actionStart = 0;
    if (second) {
        b.trackAsMenu = r.U8() & 1;
        uint16_t offset = r.U16();
        // The offset counts from the start of its own 2-byte field, hence the -2: a field starting
        // at byte 3 with value 20 puts the actions at byte 23. An offset of 0 means there are no
        // actions.
        actionStart = offset ? r.Position() - 2 + offset : 0;
    }
    for (;;) {
        // A flags byte of 0 ends the record list; its low 4 bits name the button states the record
        // appears in.
        uint8_t flags = r.U8();
        if (flags == 0) {
            break;
        }
        ButtonRecord rec;
        rec.states = flags & 0x0F;
        rec.characterId = r.U16();
        rec.depth = r.U16();
        rec.matrix = r.ReadMatrix();
        r.Align();
        if (second) {
            // DefineButton2 records also carry a colour transform with alpha, read only to step
            // past it, then a blend mode byte when flag 0x20 is set; a record with a filter list
            // (0x10) ends parsing with FormatError.
            r.ReadColorTransform(true);
            r.Align();
            if (flags & 0x10) {
                throw FormatError("button filters are not read");
            }
            if (flags & 0x20) {
                r.U8();
            }
        }
        b.records.push_back(rec);
    }
    if (!second) {
        auto code = r.Bytes(r.Remaining());
        // The single block is stored under the condition value 0x0008 so both button kinds share
        // one actions list.
        b.actions.push_back({0x0008, std::vector<uint8_t>(code.begin(), code.end())});
        return b;
    }
    if (actionStart == 0 || actionStart > body.size()) {
        return b;
    }
    // Each condition record is a 2-byte size measured from the record's start to the next record,
    // 2 condition bytes, then action bytes: at 40 with size 30, the actions are bytes 44 to 69 and
    // the next record starts at 70.
    size_t at = actionStart;
    while (at + 4 <= body.size()) {
        size_t size = body[at] | (body[at + 1] << 8);
        uint16_t conditions = static_cast<uint16_t>(body[at + 2] | (body[at + 3] << 8));
        // Size 0 marks the last record, which takes every byte up to the end of the tag; otherwise
        // the end is clamped to the tag.
        size_t end = size ? std::min(body.size(), at + size) : body.size();
        b.actions.push_back({conditions, std::vector<uint8_t>(body.begin() + at + 4, body.begin() + end)});
        // A size below 4 cannot reach past the record's own header, so reading stops there as well
        // as at the last record.
        if (size == 0 || size < 4) {
            break;
        }
        at += size;
    }
    return b;
}

// Glyph indices and advances use bit widths fixed once for the whole text; the records after them
// are read until a flags byte of 0 or the end of the tag.
StaticText ParseText(std::span<const uint8_t> body, bool withAlpha) {
    BitReader r(body);
    StaticText t;
    t.id = r.U16();
    t.bounds = r.ReadRect();
    t.matrix = r.ReadMatrix();
    r.Align();
    const int glyphBits = r.U8();
    const int advanceBits = r.U8();
    TextRun style;
    while (!r.AtEnd()) {
        const uint8_t flags = r.U8();
        if (flags == 0) {
            break;
        }
        // Flag 0x08 gates both the font id here and the height below, which come with the colour
        // and offsets between them, in this order.
        if (flags & 0x08) {
            style.fontId = r.U16();
        }
        if (flags & 0x04) {
            style.color = withAlpha ? r.ReadRgba() : r.ReadRgb();
        }
        if (flags & 0x01) {
            style.x = int16_t(r.U16());
        }
        if (flags & 0x02) {
            style.y = int16_t(r.U16());
        }
        if (flags & 0x08) {
            style.height = r.U16();
        }
        // Each run copies the style built so far, so a record that changes only the colour keeps
        // the earlier font, position and height.
        TextRun run = style;
        run.glyphs.clear();
        const uint8_t count = r.U8();
        // Advances 20, 30 and 25 from x 100 put the next record at x 175; the sum is kept in 64
        // bits so that many large advances cannot overflow before the clamp below.
        int64_t advance = 0;
        for (uint8_t i = 0; i < count; ++i) {
            // Glyph index and advance are interleaved bit fields for each glyph; the record ends
            // on a byte boundary, hence the Align after the loop.
            run.glyphs.push_back(uint16_t(r.UBits(glyphBits)));
            run.advances.push_back(r.SBits(advanceBits));
            advance += run.advances.back();
        }
        r.Align();
        // The next record goes on where this one ended (damaged advances are held to 32 bits).
        style.x = static_cast<int32_t>(std::clamp<int64_t>(style.x + advance, INT32_MIN, INT32_MAX));
        t.runs.push_back(std::move(run));
    }
    return t;
}

// Groups the tag codes of definitions by the kind of character they make; a code not listed here,
// such as 60, which DefinesCharacter accepts, maps to kOther.
CharacterKind KindOf(uint16_t code) {
    switch (code) {
        case 2:
        case 22:
        case 32:
        case 83:
            return CharacterKind::kShape;
        case 39:
            return CharacterKind::kSprite;
        case 37:
            return CharacterKind::kEditText;
        case 7:
        case 34:
            return CharacterKind::kButton;
        case 11:
        case 33:
            return CharacterKind::kText;
        case 6:
        case 20:
        case 21:
        case 35:
        case 36:
        case 90:
            return CharacterKind::kBitmap;
        case 10:
        case 48:
        case 62:
        case 75:
            return CharacterKind::kFont;
        case 14:
            return CharacterKind::kSound;
        case 46:
        case 84:
            return CharacterKind::kMorphShape;
        default:
            return CharacterKind::kOther;
    }
}

// Codes whose tag body opens with a 16-bit character id that ParseTimeline records in the movie's
// character table, together with the kind from KindOf.
bool DefinesCharacter(uint16_t code) {
    switch (code) {
        case 2:
        case 22:
        case 32:
        case 83:
        case 39:
        case 37:
        case 7:
        case 34:
        case 11:
        case 33:
        case 6:
        case 20:
        case 21:
        case 35:
        case 36:
        case 90:
        case 10:
        case 48:
        case 62:
        case 75:
        case 14:
        case 46:
        case 84:
        case 60:
            return true;
        default:
            return false;
    }
}

}  // namespace

namespace {

// Returns the index of the earliest frame whose labels or label equals the given label ignoring
// case, or -1; with a repeated label the earlier frame wins.
int FindLabelIn(const std::vector<Frame>& frames, const std::string& label) {
    for (size_t i = 0; i < frames.size(); ++i) {
        for (const std::string& l : frames[i].labels) {
            if (EqualNoCase(l, label)) {
                return static_cast<int>(i);
            }
        }
        if (!frames[i].label.empty() && EqualNoCase(frames[i].label, label)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace

int Movie::FindLabel(const std::string& label) const {
    return FindLabelIn(frames, label);
}

int Sprite::FindLabel(const std::string& label) const {
    return FindLabelIn(frames, label);
}

// Returns the movie's bytes after the 8-byte header: 3 signature bytes, a version byte and the
// 32-bit little-endian length of the whole uncompressed file, header included.
std::vector<uint8_t> MovieBody(std::span<const uint8_t> file) {
    if (file.size() < 8) {
        throw FormatError("movie shorter than its header");
    }
    bool compressed = file[0] == 'C';
    if ((file[0] != 'F' && file[0] != 'C') || file[1] != 'W' || file[2] != 'S') {
        throw FormatError("not a SWF movie");
    }
    // Bytes 20 00 00 00 give 32; the top byte is widened to uint32_t first because shifting a
    // promoted int left by 24 could overflow its sign bit.
    uint32_t length = file[4] | (file[5] << 8) | (file[6] << 16) | (static_cast<uint32_t>(file[7]) << 24);
    // The declared length must be at least 8 + 13 and at most kMaxMovieBytes; that cap also bounds
    // what Inflate may allocate for a compressed movie.
    if (length < 8 + 13 || length > kMaxMovieBytes) {
        throw FormatError("implausible movie length");
    }
    if (compressed) {
        // Everything after the header is one zlib stream, which must inflate to the declared
        // length less the header: a length of 1000 asks for 992 bytes.
        return Inflate(file.subspan(8), length - 8);
    }
    // An uncompressed file may run past its declared length; bytes beyond it are dropped.
    if (file.size() < length) {
        throw FormatError("movie is truncated");
    }
    return std::vector<uint8_t>(file.begin() + 8, file.begin() + length);
}

namespace {

// Shape records up to the end record, into `s` (whose style arrays are those defined so far). With `pairedEnd`,
// these are a morph shape's end edges: style changes are read but the styles stay those of the start edges.
void ReadShapeRecords(BitReader& r, int version, Shape& s, bool pairedEnd = false) {
    // Style indices in the records are 1-based and relative to the newest style arrays; fillBase
    // and lineBase turn them into 1-based indices into s.fills and s.lines, which hold every array
    // in turn. With 3 fills, then 2 new ones, local index 2 becomes 5.
    uint32_t fillBase = 0, lineBase = 0;
    int fillBits = static_cast<int>(r.UBits(4));
    int lineBits = static_cast<int>(r.UBits(4));
    double x = 0, y = 0;
    uint32_t fill0 = 0, fill1 = 0, line = 0;
    // Index 0 means no style; with pairedEnd every index becomes 0, since the end edges take their
    // styles from the start edges. An index past the styles defined so far throws.
    auto global = [pairedEnd](uint32_t index, uint32_t base, size_t count) -> uint32_t {
        if (index == 0 || pairedEnd) {
            return 0;
        }
        if (base + index > count) {
            throw FormatError("shape refers to a style it does not define");
        }
        return base + index;
    };
    for (;;) {
        // A leading 0 bit marks a style change record, or the end record when all 5 flags are 0; a
        // leading 1 bit marks an edge.
        if (r.UBits(1) == 0) {
            uint32_t flags = r.UBits(5);
            if (flags == 0) {
                break;
            }
            bool newStyles = flags & 0x10, lineStyle = flags & 0x08, fillStyle1 = flags & 0x04,
                 fillStyle0 = flags & 0x02, moveTo = flags & 0x01;
            if (moveTo) {
                // A move sets an absolute pen position, not one relative to the current pen.
                int n = static_cast<int>(r.UBits(5));
                x = r.SBits(n);
                y = r.SBits(n);
            }
            if (fillStyle0) {
                fill0 = global(r.UBits(fillBits), fillBase, s.fills.size());
            }
            if (fillStyle1) {
                fill1 = global(r.UBits(fillBits), fillBase, s.fills.size());
            }
            if (lineStyle) {
                line = global(r.UBits(lineBits), lineBase, s.lines.size());
            }
            if (newStyles) {
                // New style arrays are allowed only from DefineShape2 on and never among a morph's
                // end edges.
                if (version < 2 || pairedEnd) {
                    throw FormatError("new styles where a shape may not have them");
                }
                fillBase = static_cast<uint32_t>(s.fills.size());
                lineBase = static_cast<uint32_t>(s.lines.size());
                auto fills = ReadFills(r, version);
                auto lines = ReadLines(r, version);
                s.fills.insert(s.fills.end(), fills.begin(), fills.end());
                s.lines.insert(s.lines.end(), lines.begin(), lines.end());
                // After new arrays the index bit widths are read again and the current styles
                // reset to none, so later indices refer to the new arrays.
                fillBits = static_cast<int>(r.UBits(4));
                lineBits = static_cast<int>(r.UBits(4));
                fill0 = fill1 = line = 0;
            }
            continue;
        }
        // Each edge records the styles current when it was read, so style changes affect only the
        // edges after them.
        Edge e;
        e.x0 = x;
        e.y0 = y;
        e.fill0 = fill0;
        e.fill1 = fill1;
        e.line = line;
        bool straight = r.UBits(1);
        // The 4-bit field is the bit count less 2: 0 gives 2-bit deltas, 15 gives 17-bit ones.
        int n = static_cast<int>(r.UBits(4)) + 2;
        if (straight) {
            double dx = 0, dy = 0;
            // A general line carries both deltas; otherwise the next bit picks a vertical line (dy
            // only) or a horizontal one (dx only).
            if (r.UBits(1)) {
                dx = r.SBits(n);
                dy = r.SBits(n);
            } else if (r.UBits(1)) {
                dy = r.SBits(n);
            } else {
                dx = r.SBits(n);
            }
            e.x1 = x + dx;
            e.y1 = y + dy;
            // The control point at the midpoint makes a straight edge also a valid quadratic whose
            // curve is the straight segment: (0,0) to (10,20) gets control (5,10).
            e.cx = (e.x0 + e.x1) / 2;
            e.cy = (e.y0 + e.y1) / 2;
        } else {
            e.curved = true;
            // The control point is a delta from the pen and the anchor a delta from the control
            // point: from (0,0), deltas (10,0) and (0,10) give control (10,0) and end (10,10).
            e.cx = x + r.SBits(n);
            e.cy = y + r.SBits(n);
            e.x1 = e.cx + r.SBits(n);
            e.y1 = e.cy + r.SBits(n);
        }
        x = e.x1;
        y = e.y1;
        s.edges.push_back(e);
    }
}

// A morph fill style: the start and the end style.
void ReadMorphFill(BitReader& r, FillStyle& a, FillStyle& b) {
    // Start and end fields alternate, colours are always RGBA, and the focal gradient type 0x13 is
    // not among the accepted types.
    const uint8_t type = r.U8();
    if (type == 0x00) {
        a.color = r.ReadRgba();
        b.color = r.ReadRgba();
    } else if (type == 0x10 || type == 0x12) {
        a.kind = b.kind = type == 0x10 ? FillKind::kLinearGradient : FillKind::kRadialGradient;
        a.matrix = r.ReadMatrix();
        b.matrix = r.ReadMatrix();
        // Spread, interpolation and stop count come from one head byte shared by both gradients;
        // stops are then read in start/end pairs.
        const uint8_t head = r.U8();
        const uint8_t spread = head >> 6, interpolation = (head >> 4) & 3;
        for (Gradient* g : {&a.gradient, &b.gradient}) {
            g->spread = spread == 1 ? SpreadMode::kReflect : (spread == 2 ? SpreadMode::kRepeat : SpreadMode::kPad);
            g->interpolation = interpolation == 1 ? Interpolation::kLinearRgb : Interpolation::kRgb;
        }
        for (int k = 0; k < (head & 0x0F); ++k) {
            GradientStop s0, s1;
            s0.ratio = r.U8();
            s0.color = r.ReadRgba();
            s1.ratio = r.U8();
            s1.color = r.ReadRgba();
            a.gradient.stops.push_back(s0);
            b.gradient.stops.push_back(s1);
        }
        // A gradient is visible only with at least one stop.
        a.visible = b.visible = head & 0x0F;
    } else if (type >= 0x40 && type <= 0x43) {
        a.kind = b.kind = FillKind::kBitmap;
        a.bitmapId = b.bitmapId = r.U16();
        a.matrix = r.ReadMatrix();
        b.matrix = r.ReadMatrix();
        a.repeat = b.repeat = (type & 1) == 0;
        a.smooth = b.smooth = (type & 2) == 0;
        a.visible = b.visible = a.bitmapId != 0xFFFF;
    } else {
        throw FormatError("unknown morph fill style type");
    }
}

// Start and end styles come interleaved in one pair of arrays, and the end edges sit at an offset
// of their own; the 0xFF count escape here applies without any version check.
MorphShape ParseMorphShape(std::span<const uint8_t> body, bool second) {
    BitReader r(body);
    MorphShape m;
    m.id = m.start.id = m.end.id = r.U16();
    m.start.bounds = r.ReadRect();
    r.Align();
    m.end.bounds = r.ReadRect();
    r.Align();
    // DefineMorphShape2 adds two edge bounds rectangles and a flag byte, which are read only to
    // step past them.
    if (second) {
        r.ReadRect();  // the edges' bounds without the lines
        r.Align();
        r.ReadRect();
        r.Align();
        r.U8();  // stroke scaling flags
    }
    const uint32_t offset = r.U32();
    // The offset counts from just after its own 4-byte field: a field ending at byte 30 with value
    // 200 puts the end edges at byte 230.
    const size_t endAt = r.Position() + offset;
    uint32_t fills = r.U8();
    if (fills == 0xFF) {
        fills = r.U16();
    }
    for (uint32_t i = 0; i < fills; ++i) {
        FillStyle a, b;
        ReadMorphFill(r, a, b);
        m.start.fills.push_back(a);
        m.end.fills.push_back(b);
    }
    uint32_t lines = r.U8();
    if (lines == 0xFF) {
        lines = r.U16();
    }
    for (uint32_t i = 0; i < lines; ++i) {
        LineStyle a, b;
        a.width = r.U16();
        b.width = r.U16();
        if (second) {
            ReadLineFlags(r, a);
            const double limit = a.miterLimit;
            const uint16_t width = b.width;
            // Both line styles share one set of cap, join and fill flags, so the end style copies
            // the start's and keeps only its own width.
            b = a;
            b.width = width;
            b.miterLimit = limit;
            if (a.hasFill) {
                ReadMorphFill(r, a.fill, b.fill);
                a.color = a.fill.color;
                b.color = b.fill.color;
            } else {
                a.color = r.ReadRgba();
                b.color = r.ReadRgba();
            }
        } else {
            a.color = r.ReadRgba();
            b.color = r.ReadRgba();
        }
        m.start.lines.push_back(a);
        m.end.lines.push_back(b);
    }
    // Both edge sets are read as version 3, which allows new styles among the start edges and
    // reads their colours as RGBA.
    ReadShapeRecords(r, 3, m.start);
    if (endAt > body.size()) {
        throw FormatError("morph shape's end edges lie past its tag");
    }
    BitReader e(body.subspan(endAt));
    // If the start edges appended new style arrays, m.start.fills grew; padding the end array with
    // default styles keeps both arrays the same length.
    m.end.fills.resize(m.start.fills.size());
    ReadShapeRecords(e, 3, m.end, true);
    // MorphAt pairs edge i of the start with edge i of the end, so the counts must match exactly.
    if (m.end.edges.size() != m.start.edges.size()) {
        throw FormatError("morph shape's start and end edges do not pair");
    }
    return m;
}

}  // namespace

Shape ParseShape(std::span<const uint8_t> body, int version) {
    BitReader r(body);
    Shape s;
    s.id = r.U16();
    s.bounds = r.ReadRect();
    // DefineShape4 adds an edge bounds rectangle and a flag byte before the styles; both are read
    // only to step past them.
    if (version >= 4) {
        r.Align();
        r.ReadRect();  // the edges' bounds without the lines
        r.Align();
        r.U8();  // winding rule and stroke scaling flags
    }
    s.fills = ReadFills(r, version);
    s.lines = ReadLines(r, version);
    ReadShapeRecords(r, version, s);
    return s;
}

namespace {

// Linear interpolation; for an integral T the result truncates toward zero, so Mix(10, 20, 0.25)
// gives 12.
template <typename T>
T Mix(T a, T b, double t) {
    return static_cast<T>(a + (b - a) * t);
}

// Rounds to the nearest byte instead: 100 to 201 at t 0.5 is 150.5 and gives 151.
uint8_t MixByte(uint8_t a, uint8_t b, double t) {
    return static_cast<uint8_t>(std::lround(a + (b - a) * t));
}

Rgba MixColor(const Rgba& a, const Rgba& b, double t) {
    return {MixByte(a.r, b.r, t), MixByte(a.g, b.g, t), MixByte(a.b, b.b, t), MixByte(a.a, b.a, t)};
}

Matrix MixMatrix(const Matrix& a, const Matrix& b, double t) {
    Matrix m;
    m.scaleX = Mix(a.scaleX, b.scaleX, t);
    m.scaleY = Mix(a.scaleY, b.scaleY, t);
    m.rotateSkew0 = Mix(a.rotateSkew0, b.rotateSkew0, t);
    m.rotateSkew1 = Mix(a.rotateSkew1, b.rotateSkew1, t);
    m.translateX = Mix(a.translateX, b.translateX, t);
    m.translateY = Mix(a.translateY, b.translateY, t);
    return m;
}

// Kind, bitmap, repeat and smoothing come from the start style; stop ratios and colours are mixed
// pairwise up to the shorter stop list, and the rest of the start's stops stay as they are.
FillStyle MixFill(const FillStyle& a, const FillStyle& b, double t) {
    FillStyle f = a;
    f.color = MixColor(a.color, b.color, t);
    f.matrix = MixMatrix(a.matrix, b.matrix, t);
    for (size_t i = 0; i < f.gradient.stops.size() && i < b.gradient.stops.size(); ++i) {
        f.gradient.stops[i].ratio = MixByte(a.gradient.stops[i].ratio, b.gradient.stops[i].ratio, t);
        f.gradient.stops[i].color = MixColor(a.gradient.stops[i].color, b.gradient.stops[i].color, t);
    }
    // For linear and radial gradients the flat colour is recomputed as the average of the mixed
    // stops, matching how ReadFills derives it.
    if (f.kind == FillKind::kLinearGradient || f.kind == FillKind::kRadialGradient) {
        int sr = 0, sg = 0, sb = 0, sa = 0;
        for (const GradientStop& stop : f.gradient.stops) {
            sr += stop.color.r;
            sg += stop.color.g;
            sb += stop.color.b;
            sa += stop.color.a;
        }
        if (const int n = static_cast<int>(f.gradient.stops.size()); n > 0) {
            f.color = {static_cast<uint8_t>(sr / n), static_cast<uint8_t>(sg / n), static_cast<uint8_t>(sb / n),
                       static_cast<uint8_t>(sa / n)};
        }
    }
    return f;
}

}  // namespace

// Builds the shape at a point between start (ratio 0) and end (ratio 1); a ratio outside that
// range is clamped, so 1.5 gives the end shape.
Shape MorphAt(const MorphShape& morph, double ratio) {
    const double t = std::clamp(ratio, 0.0, 1.0);
    const Shape& a = morph.start;
    const Shape& b = morph.end;
    Shape s;
    s.id = morph.id;
    s.bounds = {Mix(a.bounds.xMin, b.bounds.xMin, t), Mix(a.bounds.xMax, b.bounds.xMax, t),
                Mix(a.bounds.yMin, b.bounds.yMin, t), Mix(a.bounds.yMax, b.bounds.yMax, t)};
    for (size_t i = 0; i < a.fills.size(); ++i) {
        // A start style with no end counterpart is kept unchanged.
        s.fills.push_back(i < b.fills.size() ? MixFill(a.fills[i], b.fills[i], t) : a.fills[i]);
    }
    for (size_t i = 0; i < a.lines.size(); ++i) {
        LineStyle l = a.lines[i];
        if (i < b.lines.size()) {
            // Width is mixed with rounding: 20 to 40 at t 0.3 gives 26.
            l.width = static_cast<uint16_t>(std::lround(a.lines[i].width + (b.lines[i].width - a.lines[i].width) * t));
            l.color = MixColor(a.lines[i].color, b.lines[i].color, t);
            if (l.hasFill) {
                l.fill = MixFill(a.lines[i].fill, b.lines[i].fill, t);
            }
        }
        s.lines.push_back(l);
    }
    s.edges.reserve(a.edges.size());
    // Only as many edges as both shapes share are made; each keeps the start edge's styles.
    for (size_t i = 0; i < a.edges.size() && i < b.edges.size(); ++i) {
        const Edge& p = a.edges[i];
        const Edge& q = b.edges[i];
        Edge e = p;
        e.x0 = Mix(p.x0, q.x0, t);
        e.y0 = Mix(p.y0, q.y0, t);
        e.cx = Mix(p.cx, q.cx, t);
        e.cy = Mix(p.cy, q.cy, t);
        e.x1 = Mix(p.x1, q.x1, t);
        e.y1 = Mix(p.y1, q.y1, t);
        // An edge is curved if either side is, so its control point is mixed too; for a straight
        // side the control lies at the midpoint and the mix stays correct.
        e.curved = p.curved || q.curved;
        s.edges.push_back(e);
    }
    return s;
}

namespace {

// A SOUNDINFO record; a field past the tag's end throws.
SoundInfo ReadSoundInfo(BitReader& b) {
    SoundInfo info;
    // Flag bits: 0x20 stop, 0x10 no multiple, 0x01 in point, 0x02 out point, 0x04 loop count, 0x08
    // envelope; the optional fields follow in the order in point, out point, loops, envelope.
    const uint8_t flags = b.U8();
    info.syncStop = flags & 0x20;
    info.syncNoMultiple = flags & 0x10;
    info.hasInPoint = flags & 0x01;
    info.hasOutPoint = flags & 0x02;
    if (info.hasInPoint) {
        info.inPoint = b.U32();
    }
    if (info.hasOutPoint) {
        info.outPoint = b.U32();
    }
    if (flags & 0x04) {
        info.loops = b.U16();
    }
    if (flags & 0x08) {
        // The envelope holds up to 255 points of 8 bytes each: a position and a left and a right
        // level.
        const uint8_t points = b.U8();
        for (uint8_t i = 0; i < points; ++i) {
            SoundInfo::EnvelopePoint p;
            p.position = b.U32();
            p.left = b.U16();
            p.right = b.U16();
            info.envelope.push_back(p);
        }
    }
    return info;
}

// The control tags of one timeline (the movie's or a sprite's) and, at the top level, the definitions.
// Returns true when the timeline is complete: its last frame is closed by ShowFrame and the End tag follows.
bool ParseTimeline(std::span<const uint8_t> data,
                   Movie& m,
                   std::vector<Frame>& frames,
                   std::optional<StreamHead>& streamHead,
                   uint16_t declared,
                   bool lenient,
                   bool top) {
    // `pending` gathers the tags of the frame being read until ShowFrame closes it; pendingUsed
    // tells whether anything went into it since the last ShowFrame.
    BitReader r(data);
    Frame pending;
    bool pendingUsed = false;
    bool ended = false;
    while (!r.AtEnd()) {
        uint16_t code = 0;
        std::span<const uint8_t> tagBody;
        try {
            // A tag header is code << 6 | length; a length of 0x3F means a 32-bit length follows.
            // Head 0x0040 is code 1 with length 0; 0x06BF is code 26 with a long length.
            uint16_t head = r.U16();
            code = head >> 6;
            uint32_t length = head & 0x3F;
            if (length == 0x3F) {
                length = r.U32();
            }
            if (length > r.Remaining()) {
                throw FormatError("tag runs past the end of the movie");
            }
            tagBody = r.Bytes(length);
        } catch (const FormatError&) {
            if (!lenient) {
                throw;
            }
            m.truncated = true;
            break;
        }
        // For a sprite, End closes the sprite's own body, not the movie.
        if (code == tag::kEnd) {
            ended = true;
            break;
        }
        try {
            // Only top-level definitions are entered in the character table; a body shorter than 2
            // bytes has no id to record.
            if (top && DefinesCharacter(code) && tagBody.size() >= 2) {
                m.characters[static_cast<uint16_t>(tagBody[0] | (tagBody[1] << 8))] = KindOf(code);
            }
            switch (code) {
                case tag::kShowFrame:
                    frames.push_back(std::move(pending));
                    pending = Frame{};
                    pendingUsed = false;
                    break;
                case tag::kSetBackgroundColor: {
                    BitReader b(tagBody);
                    m.background = b.ReadRgb();
                    break;
                }
                case tag::kDefineShape:
                case tag::kDefineShape2:
                case tag::kDefineShape3:
                case 83: {
                    // Codes 2, 22 and 32 read as versions 1 to 3 and code 83 as version 4, which
                    // decides colour formats, count escapes and extra fields.
                    int version = code == tag::kDefineShape ? 1 : (code == tag::kDefineShape2 ? 2 : 3);
                    if (code == 83) {
                        version = 4;
                    }
                    // A shape that fails to parse is left out of m.shapes under lenient parsing,
                    // and the timeline goes on with the next tag.
                    try {
                        Shape s = ParseShape(tagBody, version);
                        m.shapes[s.id] = std::move(s);
                    } catch (const FormatError&) {
                        if (!lenient) {
                            throw;
                        }
                    }
                    break;
                }
                case 46:    // DefineMorphShape
                case 84: {  // DefineMorphShape2
                    try {
                        MorphShape morph = ParseMorphShape(tagBody, code == 84);
                        m.morphs[morph.id] = std::move(morph);
                    } catch (const FormatError&) {
                        if (!lenient) {
                            throw;
                        }
                    }
                    break;
                }
                case 18:    // SoundStreamHead
                case 45: {  // SoundStreamHead2
                    BitReader b(tagBody);
                    // The second byte packs the format in bits 7-4, the rate index in bits 3-2,
                    // 16-bit samples in bit 1 and stereo in bit 0; a later head replaces an
                    // earlier one for this timeline.
                    b.U8();  // the rate the player would like to play at
                    const uint8_t flags = b.U8();
                    StreamHead head;
                    head.format = flags >> 4;
                    head.rateIndex = (flags >> 2) & 3;
                    head.is16Bit = flags & 2;
                    head.stereo = flags & 1;
                    head.samplesPerFrame = b.U16();
                    streamHead = head;
                    break;
                }
                case 19:  // SoundStreamBlock
                    pending.streamBlock.emplace(tagBody.begin(), tagBody.end());
                    pendingUsed = true;
                    break;
                case 8:  // JPEGTables
                    // Tables are taken only at the top level; DecodeBitmap receives the tables
                    // stored so far, so they must come before the bitmaps that use them.
                    if (top) {
                        m.jpegTables.assign(tagBody.begin(), tagBody.end());
                    }
                    break;
                case 6:     // DefineBits
                case 20:    // DefineBitsLossless
                case 21:    // DefineBitsJPEG2
                case 35:    // DefineBitsJPEG3
                case 36:    // DefineBitsLossless2
                case 90: {  // DefineBitsJPEG4
                    // Bitmaps are decoded only at the top level; a body under 2 bytes has no id
                    // and is skipped.
                    if (!top || tagBody.size() < 2) {
                        break;
                    }
                    auto bitmap = std::make_shared<Bitmap>(DecodeBitmap(code, tagBody, m.jpegTables));
                    // Decoded pixels count against one budget per movie, so that many large bitmaps cannot
                    // exhaust memory either.
                    const uint64_t bytes = bitmap->pixels.size() * sizeof(uint32_t);
                    // Comparing against the remaining allowance instead of adding keeps the sum
                    // from overflowing, and bitmapBytes never exceeds the cap: with 90 MB used of
                    // 100 MB, a 20 MB bitmap is refused.
                    if (bytes > kMaxBitmapBytesPerMovie - m.bitmapBytes) {
                        bitmap->pixels = {};
                        bitmap->width = bitmap->height = 0;
                        bitmap->error = "the movie's bitmaps exceed the memory allowed for them";
                    } else {
                        m.bitmapBytes += bytes;
                    }
                    // A refused bitmap is still stored under its id, with no pixels and its error,
                    // so fills that name it resolve to nothing.
                    m.bitmaps[bitmap->id] = std::move(bitmap);
                    break;
                }
                case 39: {  // DefineSprite
                    // Nested sprites are skipped. Inside a sprite, tags go into the same Movie,
                    // but kind records, bitmaps, JPEG tables and nested sprites are left out
                    // because top is false.
                    if (!top) {
                        break;
                    }
                    BitReader b(tagBody);
                    Sprite sprite;
                    sprite.id = b.U16();
                    sprite.declaredFrameCount = b.U16();
                    sprite.complete = ParseTimeline(tagBody.subspan(4), m, sprite.frames, sprite.streamHead,
                                                    sprite.declaredFrameCount, lenient, false);
                    m.sprites[sprite.id] = std::move(sprite);
                    break;
                }
                case 37: {
                    EditText t = ParseEditText(tagBody);
                    m.editTexts[t.id] = std::move(t);
                    break;
                }
                case 10:    // DefineFont
                case 48:    // DefineFont2
                case 75: {  // DefineFont3
                    // Code 10 has its own layout; codes 48 and 75 share one parser, with the flag
                    // set for code 75.
                    Font f = code == 10 ? ParseFont(tagBody) : ParseFont2(tagBody, code == 75);
                    m.fonts[f.id] = std::move(f);
                    break;
                }
                case 13:  // DefineFontInfo
                case 62:  // DefineFontInfo2
                    ParseFontInfo(tagBody, code == 62, m.fonts);
                    break;
                case 11:
                case 33: {  // DefineText, DefineText2
                    StaticText t = ParseText(tagBody, code == 33);
                    m.texts[t.id] = std::move(t);
                    break;
                }
                case 7:
                case 34: {
                    Button b = ParseButton(tagBody, code == 34);
                    m.buttons[b.id] = std::move(b);
                    break;
                }
                case 14: {  // DefineSound
                    BitReader b(tagBody);
                    SoundDefinition d;
                    d.id = b.U16();
                    uint8_t flags = b.U8();
                    d.format = flags >> 4;
                    d.rateIndex = (flags >> 2) & 3;
                    d.is16Bit = flags & 2;
                    d.stereo = flags & 1;
                    d.sampleCount = b.U32();
                    // The sound data starts after the 2-byte id, the flag byte and the 4-byte
                    // sample count.
                    d.data.assign(tagBody.begin() + 7, tagBody.end());
                    m.sounds[d.id] = std::move(d);
                    break;
                }
                case 15:
                case 89: {  // StartSound, StartSound2
                    BitReader b(tagBody);
                    SoundStart start;
                    // StartSound names the sound by id, StartSound2 by a class name; the sound
                    // info follows either.
                    if (code == 15) {
                        start.soundId = b.U16();
                    } else {
                        start.className = b.String();
                    }
                    start.info = ReadSoundInfo(b);
                    pending.soundStarts.push_back(std::move(start));
                    pendingUsed = true;
                    break;
                }
                case 56: {  // ExportAssets
                    BitReader b(tagBody);
                    uint16_t count = b.U16();
                    for (uint16_t i = 0; i < count; ++i) {
                        uint16_t id = b.U16();
                        // A name exported twice keeps the id given last.
                        m.exports[b.String()] = id;
                    }
                    break;
                }
                case 59: {  // DoInitAction
                    BitReader b(tagBody);
                    uint16_t id = b.U16();
                    // The first 2 bytes are a character id and the rest are action bytes.
                    pending.initActions.emplace_back(id, std::vector<uint8_t>(tagBody.begin() + 2, tagBody.end()));
                    pendingUsed = true;
                    break;
                }
                case tag::kPlaceObject:
                    pending.ops.push_back(ParsePlaceObject(tagBody));
                    // Records how many DoAction blocks of this frame came before this placement:
                    // with one DoAction before it, 1.
                    pending.ops.back().actionsBefore = static_cast<uint32_t>(pending.actions.size());
                    pendingUsed = true;
                    break;
                case tag::kPlaceObject2:
                    pending.ops.push_back(ParsePlaceObject2(tagBody, m.version));
                    pending.ops.back().actionsBefore = static_cast<uint32_t>(pending.actions.size());
                    pendingUsed = true;
                    break;
                case 65: {  // ScriptLimits
                    BitReader b(tagBody);
                    m.maxRecursion = b.U16();
                    m.scriptTimeoutSeconds = b.U16();
                    break;
                }
                case tag::kRemoveObject:
                case tag::kRemoveObject2: {
                    BitReader b(tagBody);
                    DisplayOp op;
                    op.remove = true;
                    // RemoveObject carries a character id before the depth; RemoveObject2 has only
                    // the depth.
                    if (code == tag::kRemoveObject) {
                        op.characterId = b.U16();
                    }
                    op.depth = b.U16();
                    op.actionsBefore = static_cast<uint32_t>(pending.actions.size());
                    pending.ops.push_back(op);
                    pendingUsed = true;
                    break;
                }
                case tag::kDoAction:
                    pending.actions.emplace_back(tagBody.begin(), tagBody.end());
                    pendingUsed = true;
                    break;
                case tag::kFrameLabel: {
                    BitReader b(tagBody);
                    std::string label = b.String();
                    // The first label of a frame becomes `label`, while every label, the first
                    // included, goes into `labels`.
                    if (pending.label.empty()) {
                        pending.label = label;
                    }
                    pending.labels.push_back(label);
                    pendingUsed = true;
                    break;
                }
                default:
                    break;  // tags outside the played subset are skipped
            }
        } catch (const FormatError&) {
            if (!lenient) {
                throw;
            }
        }
    }
    // A timeline is complete only with an End tag, nothing left after the last ShowFrame and at
    // least one frame.
    bool complete = ended && !pendingUsed && !frames.empty();
    // A sprite's actions after its last ShowFrame still form a frame of their own (played once, never looped).
    if (frames.empty() || (pendingUsed && (!top || frames.size() < declared))) {
        frames.push_back(std::move(pending));
    }
    return complete;
}

Movie ParseMovieWith(std::span<const uint8_t> file, bool lenient) {
    Movie m;
    std::vector<uint8_t> body = MovieBody(file);
    // MovieBody has already checked the signature and length, so these header bytes can be read
    // directly.
    m.compressed = file[0] == 'C';
    m.version = file[3];
    m.fileLength = file[4] | (file[5] << 8) | (file[6] << 16) | (static_cast<uint32_t>(file[7]) << 24);
    BitReader r(body);
    m.stage = r.ReadRect();
    // Frame rate is 8.8 fixed: bytes 00 18 give 0x1800, that is 24.0 frames per second.
    m.frameRate = r.U16() / 256.0;
    m.declaredFrameCount = r.U16();
    // The stage rectangle, frame rate and frame count come first; the tags start right after them.
    ParseTimeline(std::span<const uint8_t>(body).subspan(r.Position()), m, m.frames, m.streamHead, m.declaredFrameCount,
                  lenient, true);
    // Bitmap fills find their bitmaps once all characters are known (a shape may come before its bitmap).
    auto resolve = [&m](FillStyle& f) {
        if (f.kind == FillKind::kBitmap) {
            auto it = m.bitmaps.find(f.bitmapId);
            // A bitmap that is missing, failed to decode or was refused by the budget has no
            // pixels and leaves f.bitmap unset.
            if (it != m.bitmaps.end() && !it->second->pixels.empty()) {
                f.bitmap = it->second;
            }
        }
    };
    auto resolveShape = [&resolve](Shape& shape) {
        for (FillStyle& f : shape.fills) {
            resolve(f);
        }
        for (LineStyle& l : shape.lines) {
            if (l.hasFill) {
                resolve(l.fill);
            }
        }
    };
    for (auto& [id, shape] : m.shapes) {
        resolveShape(shape);
    }
    for (auto& [id, morph] : m.morphs) {
        resolveShape(morph.start);
        resolveShape(morph.end);
    }
    return m;
}

}  // namespace

// Strict parsing: the first FormatError anywhere ends parsing and propagates.
Movie ParseMovie(std::span<const uint8_t> file) {
    return ParseMovieWith(file, false);
}

// Lenient parsing keeps whatever tags could be read and marks a movie cut short as truncated; a
// bad header still throws.
Movie ParseMovieLenient(std::span<const uint8_t> file) {
    return ParseMovieWith(file, true);
}

}  // namespace swf
