// The parsed form of a SWF file: header, shape dictionary and the control tags of each frame.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "swf/SwfBitIo.h"
#include "swf/SwfTypes.h"

namespace swf {

struct FillStyle {
    Rgba color;           // solid fills; gradients are shown as the average of their colours
    bool visible = true;  // bitmap fills are not drawn
};

struct LineStyle {
    uint16_t width = 0;  // twips
    Rgba color;
};

// One edge in shape coordinates (twips). Style numbers index the shape's style arrays from 1; 0 means none.
struct Edge {
    double x0 = 0, y0 = 0, cx = 0, cy = 0, x1 = 0, y1 = 0;
    bool curved = false;
    uint32_t fill0 = 0, fill1 = 0, line = 0;
};

struct Shape {
    uint16_t id = 0;
    Rect bounds;
    std::vector<FillStyle> fills;
    std::vector<LineStyle> lines;
    std::vector<Edge> edges;
};

// A display list change: PlaceObject, PlaceObject2, RemoveObject or RemoveObject2.
struct DisplayOp {
    bool remove = false;
    bool move = false;  // PlaceObject2 with the move flag: modify what is at the depth
    uint16_t depth = 0;
    std::optional<uint16_t> characterId;
    std::optional<Matrix> matrix;
    std::optional<ColorTransform> colorTransform;
    std::optional<std::string> name;
};

struct Frame {
    std::vector<DisplayOp> ops;
    std::vector<std::vector<uint8_t>> actions;  // DoAction bodies in file order
    std::string label;                          // empty when the frame has none
};

struct Movie {
    uint8_t version = 0;
    bool compressed = false;
    uint32_t fileLength = 0;
    Rect stage;
    double frameRate = 0;  // frames per second
    uint16_t declaredFrameCount = 0;
    std::optional<Rgba> background;
    std::map<uint16_t, Shape> shapes;
    std::vector<Frame> frames;  // at least one

    // Frame index of a label (compared without regard to case), or -1.
    int FindLabel(const std::string& label) const;
};

// Largest uncompressed movie accepted: a bound for the memory a damaged length field can claim.
constexpr uint32_t kMaxMovieBytes = 64u * 1024 * 1024;

// Header and all tags. Throws FormatError for a wrong signature, a truncated or damaged file.
Movie ParseMovie(std::span<const uint8_t> file);

// The bytes after the 8-byte header, inflated for "CWS". Throws FormatError.
std::vector<uint8_t> MovieBody(std::span<const uint8_t> file);

Shape ParseShape(std::span<const uint8_t> body, int version);

}  // namespace swf
