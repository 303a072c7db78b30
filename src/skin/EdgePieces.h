// The arithmetic of the skinned edge: which pictures make a usable frame, how the corner, edge and background
// pictures are tiled (by doubling) and mirrored into the pieces drawn around a form, where each piece goes, and the
// inner rectangle the frame leaves free. No window is needed for any of it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "skin/SkinGeometry.h"

namespace skin {

// The six pictures of a frame, as the component's picture properties hold them.
struct EdgePictures {
    Image background;
    Image cornerTop;     // top-left; mirrored for top-right
    Image cornerBottom;  // bottom-left; mirrored for bottom-right
    Image edgeTop;
    Image edgeBottom;
    Image edgeSide;  // left; mirrored for right
};

// The work pictures built from EdgePictures for one client size.
struct EdgePieces {
    Image backgroundStrip;
    Image cornerTopRight;
    Image cornerBottomRight;
    Image edgeTopStrip;
    Image edgeBottomStrip;
    Image edgeLeftStrip;
    Image edgeRightStrip;
    Rect innerRect;
};

// One step of tiling by doubling: the first `length` pixels of the axis are copied to `destination`.
struct TileCopy {
    int32_t destination = 0;
    int32_t length = 0;
    bool operator==(const TileCopy&) const = default;
};

// The copies that repeat a tile of `tile` pixels over `total` pixels once the tile is drawn at 0: each copy puts
// everything done so far right after itself, so the covered length doubles; the last copy is cut at `total`.
std::vector<TileCopy> DoublingCopies(int32_t tile, int32_t total);

// A picture `width` wide (same height) holding `tile` repeated from the left; the tile is cut when wider.
Image TileHorizontally(const Image& tile, int32_t width);
// A picture `height` high (same width) holding `tile` repeated from the top.
Image TileVertically(const Image& tile, int32_t height);
// Column x of the result is column width - 1 - x of the source.
Image MirrorHorizontally(const Image& source);

// The pictures make a frame: both top pictures share a positive height, both bottom pictures too, and the side
// edge has a positive width.
bool PicturesFit(const EdgePictures& pictures);

// The pieces for a client area, or nothing when the pictures do not fit.
std::optional<EdgePieces> BuildEdgePieces(const EdgePictures& pictures, int32_t clientWidth, int32_t clientHeight);

enum class Piece {
    BackgroundStrip,
    EdgeTopStrip,
    CornerTop,
    CornerTopRight,
    EdgeLeftStrip,
    EdgeRightStrip,
    CornerBottom,
    CornerBottomRight,
    EdgeBottomStrip,
};

struct Placement {
    Piece piece;
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const Placement&) const = default;
};

// Where the background strip is drawn: one row of it per strip height from below the top corner, enough rows for
// a form `formHeight` high (the frame pieces drawn afterwards cover what runs past the inner area). Nothing for
// an empty strip.
std::vector<Placement> BackgroundPlacements(const EdgePictures& pictures, const EdgePieces& pieces, int32_t formHeight);
// The eight frame pieces in drawing order: top edge, the top corners, the side edges, the bottom corners, and the
// bottom edge last.
std::vector<Placement> FramePlacements(const EdgePictures& pictures,
                                       const EdgePieces& pieces,
                                       int32_t clientWidth,
                                       int32_t clientHeight);

// The picture a placement draws.
const Image& PieceImage(const EdgePictures& pictures, const EdgePieces& pieces, Piece piece);

}  // namespace skin
