// Writes SWF movies: shapes, display list, frames, labels and actions.
#include "swf/SwfWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "swf/SwfBitIo.h"

namespace swf {

namespace {

// Writes the value little-endian, low byte first, so 0x1234 becomes 34 12; every multi-byte field
// in this file goes through this byte order.
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// ActionBuilder

ActionBuilder& ActionBuilder::Op(uint8_t code, const std::vector<uint8_t>& payload) {
    // Records written here always carry a 16-bit length after the code, even for an empty payload,
    // so GotoFrame(3) becomes 81 02 00 03 00 and CallFrame becomes 9E 00 00.
    code_.push_back(code);
    PutU16(code_, static_cast<uint16_t>(payload.size()));
    code_.insert(code_.end(), payload.begin(), payload.end());
    return *this;
}

ActionBuilder& ActionBuilder::Push(const std::string& text) {
    // Type byte 0 marks a string, which is stored NUL-terminated, so Push("ab") emits 96 04 00 00
    // 61 62 00.
    std::vector<uint8_t> p{0};
    p.insert(p.end(), text.begin(), text.end());
    p.push_back(0);
    return Op(action::kPush, p);
}

ActionBuilder& ActionBuilder::PushNumber(double value) {
    // Doubles in push records store the high 32 bits first, each half little-endian.
    uint64_t bits;
    // memcpy takes the raw IEEE bit pattern of the double; 1.0 (0x3FF0000000000000) is written
    // after type byte 6 as 00 00 F0 3F 00 00 00 00.
    std::memcpy(&bits, &value, sizeof bits);
    std::vector<uint8_t> p{6};
    uint32_t hi = static_cast<uint32_t>(bits >> 32), lo = static_cast<uint32_t>(bits);
    for (uint32_t part : {hi, lo}) {
        for (int i = 0; i < 4; ++i) {
            p.push_back(static_cast<uint8_t>(part >> (8 * i)));
        }
    }
    return Op(action::kPush, p);
}

ActionBuilder& ActionBuilder::PushInt(int32_t value) {
    // Type 7 is a 32-bit integer; the unsigned cast keeps two's complement, so -1 is written as FF
    // FF FF FF.
    std::vector<uint8_t> p{7};
    for (int i = 0; i < 4; ++i) {
        p.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
    }
    return Op(action::kPush, p);
}

ActionBuilder& ActionBuilder::PushBool(bool value) {
    // Type 5 is a boolean held in one byte.
    return Op(action::kPush, {5, static_cast<uint8_t>(value ? 1 : 0)});
}

ActionBuilder& ActionBuilder::PushNull() {
    // Type 2 (null) and type 3 (undefined) carry no data after the type byte.
    return Op(action::kPush, {2});
}

ActionBuilder& ActionBuilder::PushUndefined() {
    return Op(action::kPush, {3});
}

ActionBuilder& ActionBuilder::PushConstant(uint16_t index) {
    // Indices below 256 use type 8 with one byte; larger ones use type 9 with a 16-bit index, so
    // 300 becomes 09 2C 01. Indices count from 0 in the order given to ConstantPool.
    if (index < 256) {
        return Op(action::kPush, {8, static_cast<uint8_t>(index)});
    }
    return Op(action::kPush, {9, static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8)});
}

ActionBuilder& ActionBuilder::ConstantPool(const std::vector<std::string>& constants) {
    std::vector<uint8_t> p;
    // Payload is a 16-bit count followed by each constant NUL-terminated, in the order
    // PushConstant indices refer to.
    PutU16(p, static_cast<uint16_t>(constants.size()));
    for (const auto& c : constants) {
        p.insert(p.end(), c.begin(), c.end());
        p.push_back(0);
    }
    return Op(action::kConstantPool, p);
}

ActionBuilder& ActionBuilder::Set(const std::string& name, const std::string& value) {
    // The name is pushed first, so the value sits on top of the stack when SetVariable runs.
    return Push(name).Push(value).SetVariable();
}

ActionBuilder& ActionBuilder::GotoFrame(uint16_t frameIndex) {
    std::vector<uint8_t> p;
    PutU16(p, frameIndex);
    return Op(action::kGotoFrame, p);
}

ActionBuilder& ActionBuilder::GotoLabel(const std::string& label) {
    // Labels are NUL-terminated inside the record payload.
    std::vector<uint8_t> p(label.begin(), label.end());
    p.push_back(0);
    return Op(action::kGotoLabel, p);
}

ActionBuilder& ActionBuilder::GetUrl(const std::string& url, const std::string& target) {
    // Url and target are each NUL-terminated; FsCommand reuses this with a "FSCommand:" prefixed
    // url and the arguments as target.
    std::vector<uint8_t> p(url.begin(), url.end());
    p.push_back(0);
    p.insert(p.end(), target.begin(), target.end());
    p.push_back(0);
    return Op(action::kGetUrl, p);
}

ActionBuilder& ActionBuilder::GetUrl2(uint8_t flags) {
    return Op(action::kGetUrl2, {flags});
}

ActionBuilder& ActionBuilder::LoadVariables(const std::string& url) {
    // The url goes in first and the empty target last, so GetURL2 pops the target before the url.
    return Push(url).Push("").GetUrl2(0x80);
}

ActionBuilder& ActionBuilder::GotoFrame2(bool play) {
    return Op(action::kGotoFrame2, {static_cast<uint8_t>(play ? 1 : 0)});
}

ActionBuilder& ActionBuilder::Jump(int16_t offset) {
    std::vector<uint8_t> p;
    // The cast keeps two's complement, so a negative offset such as -5 is written FB FF. A Jump or
    // If record is 5 bytes, so skipping one following 7-byte record takes an offset of 7.
    PutU16(p, static_cast<uint16_t>(offset));
    return Op(action::kJump, p);
}

ActionBuilder& ActionBuilder::If(int16_t offset) {
    std::vector<uint8_t> p;
    PutU16(p, static_cast<uint16_t>(offset));
    return Op(action::kIf, p);
}

std::vector<uint8_t> ActionBuilder::Bytes() const {
    // The end action is added only to a copy, so Bytes can be called again and more ops can still
    // be appended to the builder.
    std::vector<uint8_t> out = code_;
    out.push_back(action::kEnd);
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// ShapeBuilder

int ShapeBuilder::AddFill(Rgba color) {
    Fill f;
    f.color = color;
    fills_.push_back(f);
    // Returns the new size, which makes indices 1-based; index 0 is left to mean "no fill", as
    // Rectangle's SetFill1(0) uses it.
    return static_cast<int>(fills_.size());
}

int ShapeBuilder::AddGradientFill(const GradientSpec& gradient) {
    // The limit of 15 comes from Encode packing the stop count into the low 4 bits of one byte
    // together with spread and interpolation.
    if (gradient.stops.empty() || gradient.stops.size() > 15) {
        throw std::invalid_argument("a gradient has 1 to 15 stops");
    }
    Fill f;
    f.type = static_cast<uint8_t>(gradient.type);
    f.gradient = gradient;
    f.matrix = gradient.matrix;
    fills_.push_back(f);
    return static_cast<int>(fills_.size());
}

int ShapeBuilder::AddBitmapFill(uint16_t bitmapId, const Matrix& matrix, bool repeat, bool smooth) {
    Fill f;
    // The base 0x40 marks a bitmap fill; bit 0 is set when not repeating and bit 1 when not
    // smoothing. So repeat=false, smooth=true gives 0x41. Encode picks its bitmap branch by
    // testing type >= 0x40.
    f.type = static_cast<uint8_t>(0x40 | (repeat ? 0 : 1) | (smooth ? 0 : 2));
    f.bitmapId = bitmapId;
    f.matrix = matrix;
    fills_.push_back(f);
    return static_cast<int>(fills_.size());
}

int ShapeBuilder::AddLine(uint16_t widthTwips, Rgba color) {
    lines_.emplace_back(widthTwips, color);
    // The widest line is kept so that Bounds can pad the box by half of it.
    maxLineWidth_ = std::max(maxLineWidth_, widthTwips);
    return static_cast<int>(lines_.size());
}

void ShapeBuilder::Extend(int32_t x, int32_t y) {
    // The first point seeds the box; without the any_ flag the box would always include the
    // origin.
    if (!any_) {
        minX_ = maxX_ = x;
        minY_ = maxY_ = y;
        any_ = true;
        return;
    }
    minX_ = std::min(minX_, x);
    maxX_ = std::max(maxX_, x);
    minY_ = std::min(minY_, y);
    maxY_ = std::max(maxY_, y);
}

ShapeBuilder::Record& ShapeBuilder::PendingStyle() {
    // A trailing style record is reused, so MoveTo and the SetFill/SetLine calls before an edge
    // merge into one style-change record; a new one starts only after an edge.
    if (records_.empty() || records_.back().kind != Record::kStyle) {
        records_.push_back(Record{Record::kStyle});
    }
    return records_.back();
}

ShapeBuilder& ShapeBuilder::MoveTo(int32_t x, int32_t y) {
    Record& r = PendingStyle();
    r.move = true;
    r.a = x;
    r.b = y;
    // MoveTo does not extend the bounds. A move that no edge follows therefore leaves the box
    // unchanged, and the start point is added by the next LineTo or CurveTo.
    x_ = x;
    y_ = y;
    return *this;
}

ShapeBuilder& ShapeBuilder::SetFill0(int style) {
    PendingStyle().fill0 = style;
    return *this;
}

ShapeBuilder& ShapeBuilder::SetFill1(int style) {
    PendingStyle().fill1 = style;
    return *this;
}

ShapeBuilder& ShapeBuilder::SetLine(int style) {
    PendingStyle().line = style;
    return *this;
}

ShapeBuilder& ShapeBuilder::LineTo(int32_t x, int32_t y) {
    Extend(x_, y_);
    // Edge deltas are limited to 17 signed bits; longer lines are split.
    while (x != x_ || y != y_) {
        // Each axis is clamped on its own. A 200000-twip run becomes steps of 65535, 65535, 65535
        // and 3395, and a diagonal of (100000, 10) becomes (65535, 10) then (34465, 0). The loop
        // always ends exactly on the target, and a zero-length line emits no record.
        int32_t dx = std::clamp(x - x_, -65535, 65535);
        int32_t dy = std::clamp(y - y_, -65535, 65535);
        Record r{Record::kLine};
        r.a = dx;
        r.b = dy;
        records_.push_back(r);
        x_ += dx;
        y_ += dy;
    }
    Extend(x_, y_);
    return *this;
}

ShapeBuilder& ShapeBuilder::CurveTo(int32_t cx, int32_t cy, int32_t x, int32_t y) {
    Extend(x_, y_);
    Record r{Record::kCurve};
    // Stored as a control delta from the pen and an anchor delta from the control point, the
    // layout of a curved edge record.
    r.a = cx - x_;
    r.b = cy - y_;
    r.c = x - cx;
    r.d = y - cy;
    // Unlike lines, curves are not split: the call throws before the record is added.
    if (std::max({std::abs(r.a), std::abs(r.b), std::abs(r.c), std::abs(r.d)}) > 65535) {
        throw std::invalid_argument("curve too large for one edge record");
    }
    records_.push_back(r);
    // The control point is included, so the box encloses the whole control polygon rather than
    // just the curve.
    Extend(cx, cy);
    Extend(x, y);
    x_ = x;
    y_ = y;
    return *this;
}

ShapeBuilder& ShapeBuilder::Rectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int fill) {
    // Fill0 takes the style and fill1 is set to 0 (no fill); the corners then run x0,y0 to x1,y0
    // to x1,y1 to x0,y1 and back.
    MoveTo(x0, y0).SetFill0(fill).SetFill1(0);
    return LineTo(x1, y0).LineTo(x1, y1).LineTo(x0, y1).LineTo(x0, y0);
}

ShapeBuilder& ShapeBuilder::Ellipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int fill) {
    constexpr double kPi = 3.14159265358979323846;
    // Each quadratic spans 45 degrees. The tangents at its ends meet on the mid-angle at radius r
    // / cos(22.5 deg), about 1.0824 r, which is where the control point is placed.
    const double k = 1.0 / std::cos(kPi / 8);
    MoveTo(cx + rx, cy).SetFill0(fill).SetFill1(0);
    for (int i = 1; i <= 8; ++i) {
        double a1 = kPi / 4 * i, am = a1 - kPi / 8;
        auto px = [&](double a, double s) { return static_cast<int32_t>(std::lround(cx + rx * s * std::cos(a))); };
        auto py = [&](double a, double s) { return static_cast<int32_t>(std::lround(cy + ry * s * std::sin(a))); };
        // The eighth segment ends on the exact start point instead of a rounded cos/sin of 2 pi,
        // so the outline closes precisely.
        int32_t ex = i == 8 ? cx + rx : px(a1, 1.0);
        int32_t ey = i == 8 ? cy : py(a1, 1.0);
        CurveTo(px(am, k), py(am, k), ex, ey);
    }
    return *this;
}

Rect ShapeBuilder::Bounds() const {
    // The pad is half the widest line rounded up: width 5 gives 3. A shape with no edges gets an
    // all-zero rect.
    int32_t pad = (maxLineWidth_ + 1) / 2;
    if (!any_) {
        return {};
    }
    return {minX_ - pad, maxX_ + pad, minY_ - pad, maxY_ + pad};
}

std::vector<uint8_t> ShapeBuilder::Encode(uint16_t id, int version) const {
    BitWriter w;
    w.U16(id);
    w.WriteRect(Bounds());
    auto count = [&](size_t n) {
        // From version 2 on, 255 or more styles use an 0xFF escape and a 16-bit count, so 300
        // becomes FF 2C 01; version 1 throws instead.
        if (n >= 255 && version >= 2) {
            w.U8(0xFF);
            w.U16(static_cast<uint16_t>(n));
        } else {
            if (n >= 255) {
                throw std::invalid_argument("too many styles for DefineShape");
            }
            w.U8(static_cast<uint8_t>(n));
        }
    };
    auto color = [&](Rgba c) {
        // Only version 3 writes alpha; earlier versions drop it and write RGB.
        if (version >= 3) {
            w.WriteRgba(c);
        } else {
            w.WriteRgb(c);
        }
    };
    count(fills_.size());
    for (const Fill& f : fills_) {
        w.U8(f.type);
        // Type 0 is solid and 0x40 or above is bitmap; everything else (0x10, 0x12, 0x13) takes
        // the gradient branch.
        if (f.type == 0x00) {
            color(f.color);
        } else if (f.type >= 0x40) {
            w.U16(f.bitmapId);
            w.WriteMatrix(f.matrix);
        } else {
            w.WriteMatrix(f.matrix);
            const GradientSpec& g = f.gradient;
            // Spread goes in bits 6-7, interpolation in bits 4-5 and the stop count in bits 0-3:
            // reflect, RGB and 3 stops give 0x43.
            w.U8(static_cast<uint8_t>((g.spread & 3) << 6 | (g.interpolation & 3) << 4 | g.stops.size()));
            for (const auto& [ratio, c] : g.stops) {
                w.U8(ratio);
                color(c);
            }
            if (f.type == 0x13) {
                // The focal point is signed 8.8 fixed point: 0.5 becomes 128 and -1 becomes
                // 0xFF00.
                w.U16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(g.focalPoint * 256))));
            }
        }
    }
    count(lines_.size());
    for (const auto& [width, c] : lines_) {
        w.U16(width);
        color(c);
    }
    // Indices run from 0 up to the style count, so sizing the fields by the count covers every
    // index. These widths are written as two 4-bit fields and reused by every style-change record
    // below.
    int fillBits = BitWriter::UnsignedBitsFor(static_cast<uint32_t>(fills_.size()));
    int lineBits = BitWriter::UnsignedBitsFor(static_cast<uint32_t>(lines_.size()));
    w.UBits(static_cast<uint32_t>(fillBits), 4);
    w.UBits(static_cast<uint32_t>(lineBits), 4);
    for (const Record& r : records_) {
        switch (r.kind) {
            case Record::kStyle: {
                // A style record with nothing set would write six zero bits, which readers take as
                // the end-of-shape record at the end of Encode, so it is skipped.
                if (!r.move && r.fill0 < 0 && r.fill1 < 0 && r.line < 0) {
                    break;
                }
                // Type bit 0 marks a non-edge record. The five flags follow from high to low: new
                // styles, line, fill1, fill0, move.
                w.UBits(0, 1);
                w.UBits(0, 1);  // no new styles
                w.UBits(r.line >= 0, 1);
                w.UBits(r.fill1 >= 0, 1);
                w.UBits(r.fill0 >= 0, 1);
                w.UBits(r.move, 1);
                if (r.move) {
                    // Both move coordinates share one width, given in a 5-bit field.
                    int n = std::max(BitWriter::SignedBitsFor(r.a), BitWriter::SignedBitsFor(r.b));
                    w.UBits(static_cast<uint32_t>(n), 5);
                    w.SBits(r.a, n);
                    w.SBits(r.b, n);
                }
                if (r.fill0 >= 0) {
                    w.UBits(static_cast<uint32_t>(r.fill0), fillBits);
                }
                if (r.fill1 >= 0) {
                    w.UBits(static_cast<uint32_t>(r.fill1), fillBits);
                }
                if (r.line >= 0) {
                    w.UBits(static_cast<uint32_t>(r.line), lineBits);
                }
                break;
            }
            case Record::kLine: {
                // Edge widths are stored minus 2 in 4 bits, hence the minimum of 2. Deltas up to
                // 65535 keep the field within range. When both deltas are nonzero the general-line
                // flag is set; otherwise a vertical flag selects the single axis written.
                int n = std::max({2, BitWriter::SignedBitsFor(r.a), BitWriter::SignedBitsFor(r.b)});
                w.UBits(1, 1);
                w.UBits(1, 1);
                w.UBits(static_cast<uint32_t>(n - 2), 4);
                if (r.a != 0 && r.b != 0) {
                    w.UBits(1, 1);
                    w.SBits(r.a, n);
                    w.SBits(r.b, n);
                } else if (r.a == 0) {
                    w.UBits(0, 1);
                    w.UBits(1, 1);
                    w.SBits(r.b, n);
                } else {
                    w.UBits(0, 1);
                    w.UBits(0, 1);
                    w.SBits(r.a, n);
                }
                break;
            }
            case Record::kCurve: {
                int n = std::max({2, BitWriter::SignedBitsFor(r.a), BitWriter::SignedBitsFor(r.b),
                                  BitWriter::SignedBitsFor(r.c), BitWriter::SignedBitsFor(r.d)});
                w.UBits(1, 1);
                // A curved edge has the straight flag 0 and one shared width for all four deltas.
                w.UBits(0, 1);
                w.UBits(static_cast<uint32_t>(n - 2), 4);
                w.SBits(r.a, n);
                w.SBits(r.b, n);
                w.SBits(r.c, n);
                w.SBits(r.d, n);
                break;
            }
        }
    }
    w.UBits(0, 6);  // end of shape
    return w.Take();
}

// ---------------------------------------------------------------------------------------------------------------
// MovieWriter

MovieWriter::MovieWriter(int widthPx, int heightPx, double frameRate, uint8_t version)
    : widthPx_(widthPx), heightPx_(heightPx), frameRate_(frameRate), version_(version) {}

// The short header packs the code and the length into 16 bits, with length 0x3F reserved to mean a
// 32-bit length follows. This is why a 63-byte body takes the long form. ShowFrame's empty body
// gives 40 00.
void MovieWriter::Tag(uint16_t code, const std::vector<uint8_t>& body, bool forceLong) {
    if (body.size() >= 0x3F || forceLong) {
        PutU16(tags_, static_cast<uint16_t>((code << 6) | 0x3F));
        uint32_t n = static_cast<uint32_t>(body.size());
        PutU16(tags_, static_cast<uint16_t>(n));
        PutU16(tags_, static_cast<uint16_t>(n >> 16));
    } else {
        PutU16(tags_, static_cast<uint16_t>((code << 6) | body.size()));
    }
    tags_.insert(tags_.end(), body.begin(), body.end());
}

void MovieWriter::SetBackground(Rgba color) {
    // The background is written as RGB only.
    Tag(tag::kSetBackgroundColor, {color.r, color.g, color.b});
}

uint16_t MovieWriter::DefineBitsLossless(int width, int height, const std::vector<Rgba>& pixels, bool withAlpha) {
    // Width and height are written as 16-bit fields, so larger sizes are rejected; the product is
    // taken in size_t.
    if (width < 0 || height < 0 || width > 0xFFFF || height > 0xFFFF ||
        pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        throw std::invalid_argument("bitmap size and pixels differ");
    }
    // 32-bit pixels: alpha (reserved when opaque) then the colour, premultiplied with alpha.
    std::vector<uint8_t> raw;
    raw.reserve(pixels.size() * 4);
    for (Rgba c : pixels) {
        // Opaque bitmaps use alpha 255, so mul returns the colours unchanged and the leading byte
        // is 0. With alpha, colours are premultiplied with rounding: v=200, a=128 gives
        // (25600+127)/255 = 100.
        const uint8_t a = withAlpha ? c.a : 255;
        auto mul = [a](uint8_t v) { return static_cast<uint8_t>((v * a + 127) / 255); };
        raw.insert(raw.end(), {withAlpha ? a : uint8_t{0}, mul(c.r), mul(c.g), mul(c.b)});
    }
    // compressBound sizes the worst case; compress lowers size to the real length, and resize
    // trims the buffer to it.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(size);
    if (compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size())) != Z_OK) {
        throw std::runtime_error("zlib compression failed");
    }
    packed.resize(size);
    BitWriter w;
    // Format 5 is 32-bit pixels. Code 36 is DefineBitsLossless2 and 20 is DefineBitsLossless.
    w.U8(5);
    w.U16(static_cast<uint16_t>(width));
    w.U16(static_cast<uint16_t>(height));
    w.Bytes(packed);
    return DefineBitmapTag(withAlpha ? 36 : 20, w.Take());
}

uint16_t MovieWriter::DefineBitmapTag(uint16_t code, const std::vector<uint8_t>& rest) {
    const uint16_t id = nextId_++;
    std::vector<uint8_t> body = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)};
    body.insert(body.end(), rest.begin(), rest.end());
    Tag(code, body, true);
    return id;
}

uint16_t MovieWriter::DefineShape(const ShapeBuilder& shape, int version) {
    uint16_t id = nextId_++;
    // Any version other than 1 or 2 gives DefineShape3. Encode still receives the raw value, so
    // version 4 also writes RGBA colours.
    uint16_t code = version == 1 ? tag::kDefineShape : (version == 2 ? tag::kDefineShape2 : tag::kDefineShape3);
    // Shapes always use the long length form, as authoring tools do.
    Tag(code, shape.Encode(id, version), true);
    return id;
}

uint16_t MovieWriter::DefineDeviceFont(const std::string& name, const std::u16string& characters) {
    const uint16_t id = nextId_++;
    BitWriter font;
    font.U16(id);
    // Every glyph is an empty shape (no fill or line bits, the end record): two bytes after the offset table.
    const size_t count = characters.size();
    for (size_t i = 0; i < count; ++i) {
        // Offsets count from the start of the table, so with 3 characters the glyphs start at 6, 8
        // and 10.
        font.U16(static_cast<uint16_t>(count * 2 + i * 2));
    }
    for (size_t i = 0; i < count; ++i) {
        font.U8(0);
        font.U8(0);
    }
    Tag(10, font.Take());
    BitWriter info;
    info.U16(id);
    // The name length is a single byte. Then comes the wide-codes flag, so each code is 16 bits,
    // listed in glyph order: glyph i stands for characters[i].
    info.U8(static_cast<uint8_t>(name.size()));
    info.Bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(name.data()), name.size()));
    info.U8(0x01);  // wide codes
    for (char16_t c : characters) {
        info.U16(static_cast<uint16_t>(c));
    }
    Tag(13, info.Take());
    return id;
}

uint16_t MovieWriter::DefineStaticText(uint16_t fontId,
                                       const std::u16string& characters,
                                       const std::u16string& text,
                                       int32_t x,
                                       int32_t y,
                                       uint16_t height,
                                       Rgba color) {
    const uint16_t id = nextId_++;
    std::vector<uint16_t> glyphs;
    for (char16_t c : text) {
        // The glyph index is the character's position in `characters`, matching the font's code
        // order. With duplicates, find returns the first occurrence.
        const size_t at = characters.find(c);
        if (at != std::u16string::npos) {
            glyphs.push_back(static_cast<uint16_t>(at));
        }
    }
    // Every glyph advances 60% of the height. Height 240 with 5 glyphs at (100, 500) gives advance
    // 144 and bounds x 100 to 820, y 260 to 560.
    const int32_t advance = height * 6 / 10;
    BitWriter w;
    w.U16(id);
    w.WriteRect({x, x + advance * int32_t(glyphs.size()), y - height, y + height / 4});
    w.WriteMatrix({});
    w.Align();
    const int glyphBits = 8, advanceBits = 16;
    w.U8(glyphBits);
    w.U8(advanceBits);
    // Bit 0x80 marks a style record; 0x08 font, 0x04 colour, 0x02 y offset and 0x01 x offset. Font
    // id, colour, x, y and height follow in that order.
    w.U8(0x80 | 0x08 | 0x04 | 0x02 | 0x01);  // a style record with font, colour and both offsets
    w.U16(fontId);
    w.WriteRgb(color);
    w.U16(static_cast<uint16_t>(int16_t(x)));
    w.U16(static_cast<uint16_t>(int16_t(y)));
    w.U16(height);
    w.U8(static_cast<uint8_t>(glyphs.size()));
    for (uint16_t g : glyphs) {
        w.UBits(g, glyphBits);
        w.SBits(advance, advanceBits);
    }
    w.Align();
    // After aligning to a byte, a zero byte ends the text records.
    w.U8(0);
    Tag(11, w.Take());
    return id;
}

void MovieWriter::Place(uint16_t depth,
                        uint16_t characterId,
                        const Matrix& matrix,
                        const std::optional<ColorTransform>& cx) {
    BitWriter w;
    // Flag 0x02 means a character id follows, 0x04 a matrix and 0x08 a colour transform, which is
    // written in its with-alpha form.
    w.U8(static_cast<uint8_t>(0x02 | 0x04 | (cx ? 0x08 : 0)));
    w.U16(depth);
    w.U16(characterId);
    w.WriteMatrix(matrix);
    if (cx) {
        w.WriteColorTransform(*cx, true);
    }
    Tag(tag::kPlaceObject2, w.Take());
}

void MovieWriter::PlaceClipLayer(uint16_t depth, uint16_t characterId, uint16_t clipDepth, const Matrix& matrix) {
    BitWriter w;
    // Flag 0x40 adds the clip depth, written after the matrix.
    w.U8(0x02 | 0x04 | 0x40);
    w.U16(depth);
    w.U16(characterId);
    w.WriteMatrix(matrix);
    w.U16(clipDepth);
    Tag(tag::kPlaceObject2, w.Take());
}

void MovieWriter::PlaceV1(uint16_t depth, uint16_t characterId, const Matrix& matrix) {
    BitWriter w;
    // PlaceObject puts the character id before the depth, the reverse of PlaceObject2.
    w.U16(characterId);
    w.U16(depth);
    w.WriteMatrix(matrix);
    Tag(tag::kPlaceObject, w.Take());
}

void MovieWriter::Move(uint16_t depth, const Matrix& matrix) {
    BitWriter w;
    // The move flag (0x01) without a character flag changes the matrix of whatever already sits at
    // `depth`.
    w.U8(0x01 | 0x04);
    w.U16(depth);
    w.WriteMatrix(matrix);
    Tag(tag::kPlaceObject2, w.Take());
}

void MovieWriter::Remove(uint16_t depth) {
    std::vector<uint8_t> b;
    PutU16(b, depth);
    Tag(tag::kRemoveObject2, b);
}

void MovieWriter::RemoveV1(uint16_t characterId, uint16_t depth) {
    std::vector<uint8_t> b;
    PutU16(b, characterId);
    PutU16(b, depth);
    Tag(tag::kRemoveObject, b);
}

void MovieWriter::Label(const std::string& label) {
    std::vector<uint8_t> b(label.begin(), label.end());
    b.push_back(0);
    // The label names the frame that the next ShowFrame closes.
    Tag(tag::kFrameLabel, b);
}

void MovieWriter::Actions(const ActionBuilder& actions) {
    // Actions belong to the frame that the next ShowFrame closes.
    Tag(tag::kDoAction, actions.Bytes());
}

void MovieWriter::ShowFrame() {
    Tag(tag::kShowFrame, {});
    // The frame count is written by Build into the header as a 16-bit value.
    ++frames_;
}

std::vector<uint8_t> MovieWriter::Build(bool compressed) const {
    BitWriter body;
    // The stage is converted to twips: 550 x 400 px becomes 11000 x 8000.
    body.WriteRect({0, widthPx_ * 20, 0, heightPx_ * 20});
    // The rate is 8.8 fixed point: 24 fps gives 6144, 12.5 gives 3200.
    uint16_t rate = static_cast<uint16_t>(std::lround(frameRate_ * 256.0));
    body.U16(rate);
    body.U16(frames_);
    body.Bytes(tags_);
    body.U16(0);  // end tag
    std::vector<uint8_t> rest = body.Take();

    std::vector<uint8_t> out{static_cast<uint8_t>(compressed ? 'C' : 'F'), 'W', 'S', version_};
    // The length counts the 8-byte header plus the uncompressed rest, even when the rest is
    // compressed.
    uint32_t fileLength = static_cast<uint32_t>(8 + rest.size());
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(fileLength >> (8 * i)));
    }
    if (!compressed) {
        out.insert(out.end(), rest.begin(), rest.end());
        return out;
    }
    // Only the part after the 8-byte header is compressed, so the signature and length stay
    // readable.
    uLongf size = compressBound(static_cast<uLong>(rest.size()));
    std::vector<uint8_t> packed(size);
    if (compress2(packed.data(), &size, rest.data(), static_cast<uLong>(rest.size()), Z_BEST_COMPRESSION) != Z_OK) {
        throw std::runtime_error("zlib compression failed");
    }
    // Only the `size` bytes that compress2 reported are copied, not the whole bound-sized buffer.
    out.insert(out.end(), packed.begin(), packed.begin() + static_cast<ptrdiff_t>(size));
    return out;
}

std::vector<uint8_t> CommandMovie(int widthPx,
                                  int heightPx,
                                  double frameRate,
                                  const std::vector<std::vector<FsCommandCall>>& frames,
                                  const std::vector<std::pair<std::string, std::vector<FsCommandCall>>>& labelled) {
    MovieWriter movie(widthPx, heightPx, frameRate, 8);
    movie.SetBackground({0x33, 0x66, 0x99, 255});
    for (size_t i = 0; i < frames.size(); ++i) {
        ActionBuilder actions;
        for (const FsCommandCall& call : frames[i]) {
            actions.FsCommand(call.command, call.args);
        }
        // Stopping after the last frame's calls keeps playback from running on into the labelled
        // frames appended below.
        if (i + 1 == frames.size()) {
            actions.Stop();
        }
        movie.Actions(actions);
        movie.ShowFrame();
    }
    // With no frames, a lone stop frame still keeps playback from reaching the labelled frames.
    if (frames.empty()) {
        ActionBuilder stop;
        stop.Stop();
        movie.Actions(stop);
        movie.ShowFrame();
    }
    // Labelled frames get no Stop; their calls run only when the frame is called.
    for (const auto& [label, calls] : labelled) {
        movie.Label(label);
        ActionBuilder actions;
        for (const FsCommandCall& call : calls) {
            actions.FsCommand(call.command, call.args);
        }
        movie.Actions(actions);
        movie.ShowFrame();
    }
    return movie.Build(true);
}

}  // namespace swf
