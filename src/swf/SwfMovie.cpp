// SWF file parsing: header (FWS and zlib CWS), shapes, display list tags, labels and actions.
#include "swf/SwfMovie.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>

namespace swf {

namespace {

bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::vector<uint8_t> Inflate(std::span<const uint8_t> in, uint32_t expected) {
    // The output grows as data arrives: a large length field over a small stream claims little memory.
    std::vector<uint8_t> out(std::min<uint32_t>(expected, 256 * 1024));
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        throw FormatError("zlib initialisation failed");
    }
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    size_t produced = 0;
    int rc = Z_OK;
    for (;;) {
        z.next_out = out.data() + produced;
        z.avail_out = static_cast<uInt>(out.size() - produced);
        rc = inflate(&z, Z_NO_FLUSH);
        produced = out.size() - z.avail_out;
        if (rc != Z_OK || produced < out.size() || out.size() == expected) {
            break;
        }
        out.resize(std::min<size_t>(static_cast<size_t>(expected), out.size() * 2));
    }
    inflateEnd(&z);
    // A stream that ends early or is damaged leaves the movie short of its declared length.
    if ((rc != Z_STREAM_END && rc != Z_OK && rc != Z_BUF_ERROR) || produced != expected) {
        throw FormatError("compressed movie is damaged or truncated");
    }
    return out;
}

std::vector<FillStyle> ReadFills(BitReader& r, int version) {
    uint32_t n = r.U8();
    if (n == 0xFF && version >= 2) {
        n = r.U16();
    }
    std::vector<FillStyle> fills;
    for (uint32_t i = 0; i < n; ++i) {
        FillStyle f;
        uint8_t type = r.U8();
        if (type == 0x00) {
            f.color = version >= 3 ? r.ReadRgba() : r.ReadRgb();
        } else if (type == 0x10 || type == 0x12 || type == 0x13) {
            r.ReadMatrix();
            uint8_t head = r.U8();
            int count = head & 0x0F;
            int sr = 0, sg = 0, sb = 0, sa = 0;
            for (int k = 0; k < count; ++k) {
                r.U8();
                Rgba c = version >= 3 ? r.ReadRgba() : r.ReadRgb();
                sr += c.r;
                sg += c.g;
                sb += c.b;
                sa += c.a;
            }
            if (type == 0x13) {
                r.U16();  // focal point
            }
            if (count > 0) {
                f.color = {static_cast<uint8_t>(sr / count), static_cast<uint8_t>(sg / count),
                           static_cast<uint8_t>(sb / count), static_cast<uint8_t>(sa / count)};
            } else {
                f.visible = false;
            }
        } else if (type >= 0x40 && type <= 0x43) {
            r.U16();
            r.ReadMatrix();
            f.visible = false;
        } else {
            throw FormatError("unknown fill style type");
        }
        fills.push_back(f);
    }
    return fills;
}

std::vector<LineStyle> ReadLines(BitReader& r, int version) {
    uint32_t n = r.U8();
    if (n == 0xFF && version >= 2) {
        n = r.U16();
    }
    std::vector<LineStyle> lines;
    for (uint32_t i = 0; i < n; ++i) {
        LineStyle l;
        l.width = r.U16();
        l.color = version >= 3 ? r.ReadRgba() : r.ReadRgb();
        lines.push_back(l);
    }
    return lines;
}

DisplayOp ParsePlaceObject(std::span<const uint8_t> body) {
    BitReader r(body);
    DisplayOp op;
    op.characterId = r.U16();
    op.depth = r.U16();
    op.matrix = r.ReadMatrix();
    if (!r.AtEnd()) {
        op.colorTransform = r.ReadColorTransform(false);
    }
    return op;
}

DisplayOp ParsePlaceObject2(std::span<const uint8_t> body) {
    BitReader r(body);
    DisplayOp op;
    uint8_t flags = r.U8();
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
        r.U16();  // ratio: morph shapes are not played
    }
    if (flags & 0x20) {
        op.name = r.String();
    }
    // Clip depths and clip actions are not played.
    return op;
}

}  // namespace

int Movie::FindLabel(const std::string& label) const {
    for (size_t i = 0; i < frames.size(); ++i) {
        if (!frames[i].label.empty() && EqualNoCase(frames[i].label, label)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::vector<uint8_t> MovieBody(std::span<const uint8_t> file) {
    if (file.size() < 8) {
        throw FormatError("movie shorter than its header");
    }
    bool compressed = file[0] == 'C';
    if ((file[0] != 'F' && file[0] != 'C') || file[1] != 'W' || file[2] != 'S') {
        throw FormatError("not a SWF movie");
    }
    uint32_t length = file[4] | (file[5] << 8) | (file[6] << 16) | (static_cast<uint32_t>(file[7]) << 24);
    if (length < 8 + 13 || length > kMaxMovieBytes) {
        throw FormatError("implausible movie length");
    }
    if (compressed) {
        return Inflate(file.subspan(8), length - 8);
    }
    if (file.size() < length) {
        throw FormatError("movie is truncated");
    }
    return std::vector<uint8_t>(file.begin() + 8, file.begin() + length);
}

Shape ParseShape(std::span<const uint8_t> body, int version) {
    BitReader r(body);
    Shape s;
    s.id = r.U16();
    s.bounds = r.ReadRect();
    s.fills = ReadFills(r, version);
    s.lines = ReadLines(r, version);
    uint32_t fillBase = 0, lineBase = 0;
    int fillBits = static_cast<int>(r.UBits(4));
    int lineBits = static_cast<int>(r.UBits(4));
    double x = 0, y = 0;
    uint32_t fill0 = 0, fill1 = 0, line = 0;
    auto global = [](uint32_t index, uint32_t base, size_t count) -> uint32_t {
        if (index == 0) {
            return 0;
        }
        if (base + index > count) {
            throw FormatError("shape refers to a style it does not define");
        }
        return base + index;
    };
    for (;;) {
        if (r.UBits(1) == 0) {
            uint32_t flags = r.UBits(5);
            if (flags == 0) {
                break;
            }
            bool newStyles = flags & 0x10, lineStyle = flags & 0x08, fillStyle1 = flags & 0x04,
                 fillStyle0 = flags & 0x02, moveTo = flags & 0x01;
            if (moveTo) {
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
                if (version < 2) {
                    throw FormatError("new styles in a version 1 shape");
                }
                fillBase = static_cast<uint32_t>(s.fills.size());
                lineBase = static_cast<uint32_t>(s.lines.size());
                auto fills = ReadFills(r, version);
                auto lines = ReadLines(r, version);
                s.fills.insert(s.fills.end(), fills.begin(), fills.end());
                s.lines.insert(s.lines.end(), lines.begin(), lines.end());
                fillBits = static_cast<int>(r.UBits(4));
                lineBits = static_cast<int>(r.UBits(4));
                fill0 = fill1 = line = 0;
            }
            continue;
        }
        Edge e;
        e.x0 = x;
        e.y0 = y;
        e.fill0 = fill0;
        e.fill1 = fill1;
        e.line = line;
        bool straight = r.UBits(1);
        int n = static_cast<int>(r.UBits(4)) + 2;
        if (straight) {
            double dx = 0, dy = 0;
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
            e.cx = (e.x0 + e.x1) / 2;
            e.cy = (e.y0 + e.y1) / 2;
        } else {
            e.curved = true;
            e.cx = x + r.SBits(n);
            e.cy = y + r.SBits(n);
            e.x1 = e.cx + r.SBits(n);
            e.y1 = e.cy + r.SBits(n);
        }
        x = e.x1;
        y = e.y1;
        s.edges.push_back(e);
    }
    return s;
}

Movie ParseMovie(std::span<const uint8_t> file) {
    Movie m;
    std::vector<uint8_t> body = MovieBody(file);
    m.compressed = file[0] == 'C';
    m.version = file[3];
    m.fileLength = file[4] | (file[5] << 8) | (file[6] << 16) | (static_cast<uint32_t>(file[7]) << 24);
    BitReader r(body);
    m.stage = r.ReadRect();
    m.frameRate = r.U16() / 256.0;
    m.declaredFrameCount = r.U16();

    Frame pending;
    bool pendingUsed = false;
    while (!r.AtEnd()) {
        uint16_t head = r.U16();
        uint16_t code = head >> 6;
        uint32_t length = head & 0x3F;
        if (length == 0x3F) {
            length = r.U32();
        }
        if (length > r.Remaining()) {
            throw FormatError("tag runs past the end of the movie");
        }
        std::span<const uint8_t> tagBody = r.Bytes(length);
        switch (code) {
            case tag::kEnd:
                goto done;
            case tag::kShowFrame:
                m.frames.push_back(std::move(pending));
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
            case tag::kDefineShape3: {
                int version = code == tag::kDefineShape ? 1 : (code == tag::kDefineShape2 ? 2 : 3);
                Shape s = ParseShape(tagBody, version);
                m.shapes[s.id] = std::move(s);
                break;
            }
            case tag::kPlaceObject:
                pending.ops.push_back(ParsePlaceObject(tagBody));
                pendingUsed = true;
                break;
            case tag::kPlaceObject2:
                pending.ops.push_back(ParsePlaceObject2(tagBody));
                pendingUsed = true;
                break;
            case tag::kRemoveObject:
            case tag::kRemoveObject2: {
                BitReader b(tagBody);
                DisplayOp op;
                op.remove = true;
                if (code == tag::kRemoveObject) {
                    op.characterId = b.U16();
                }
                op.depth = b.U16();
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
                pending.label = b.String();
                pendingUsed = true;
                break;
            }
            default:
                break;  // tags outside the played subset are skipped
        }
    }
done:
    if (m.frames.empty() || (pendingUsed && m.frames.size() < m.declaredFrameCount)) {
        m.frames.push_back(std::move(pending));
    }
    return m;
}

}  // namespace swf
