// The arithmetic of the skinned edge: fitting pictures, tiling by doubling, mirroring, placements.
#include "skin/EdgePieces.h"

#include <algorithm>
#include <cstring>

namespace skin {

// Worked example with tile 10 and total 35: the copies are {10,10}, then {20,15}, and then 20 > 17
// stops the loop, covering 35. A tile of zero or less, or a total no larger than the tile, gives
// no copies.
std::vector<TileCopy> DoublingCopies(int32_t tile, int32_t total) {
    std::vector<TileCopy> copies;
    if (tile <= 0) {
        return copies;
    }
    for (int32_t done = tile; done < total; done *= 2) {
        copies.push_back({done, std::min(done, total - done)});
        if (done > total / 2) {
            break;  // the next doubling would overflow and is not needed
        }
    }
    return copies;
}

Image TileHorizontally(const Image& tile, int32_t width) {
    Image out(width, tile.height);
    if (out.Empty() || tile.width <= 0) {
        return out;
    }
    // A tile wider than the result is cut to the result's width.
    const int32_t first = std::min(tile.width, out.width);
    for (int32_t y = 0; y < out.height; ++y) {
        std::memcpy(out.Row(y), tile.Row(y), static_cast<size_t>(first) * 4);
    }
    for (const TileCopy& copy : DoublingCopies(tile.width, out.width)) {
        for (int32_t y = 0; y < out.height; ++y) {
            // The source is [0, length) and the destination starts at done, which is at least
            // length, so the two ranges never overlap.
            std::memcpy(out.Row(y) + copy.destination, out.Row(y), static_cast<size_t>(copy.length) * 4);
        }
    }
    return out;
}

Image TileVertically(const Image& tile, int32_t height) {
    Image out(tile.width, height);
    if (out.Empty() || tile.height <= 0) {
        return out;
    }
    const size_t row = static_cast<size_t>(out.width) * 4;
    const int32_t first = std::min(tile.height, out.height);
    // Source and result have the same width, so rows are contiguous and one copy of row * count
    // bytes moves several rows at once.
    std::memcpy(out.pixels.data(), tile.pixels.data(), row * first);
    for (const TileCopy& copy : DoublingCopies(tile.height, out.height)) {
        std::memcpy(out.Row(copy.destination), out.pixels.data(), row * copy.length);
    }
    return out;
}

Image MirrorHorizontally(const Image& source) {
    Image out = source;
    for (int32_t y = 0; y < out.height; ++y) {
        std::reverse(out.Row(y), out.Row(y) + out.width);
    }
    return out;
}

bool PicturesFit(const EdgePictures& p) {
    return p.edgeTop.height > 0 && p.edgeTop.height == p.cornerTop.height && p.edgeBottom.height > 0 &&
           p.edgeBottom.height == p.cornerBottom.height && p.edgeSide.width > 0;
}

std::optional<EdgePieces> BuildEdgePieces(const EdgePictures& p, int32_t clientWidth, int32_t clientHeight) {
    if (!PicturesFit(p)) {
        return std::nullopt;
    }
    EdgePieces pieces;
    // The right-hand corners and side are mirrors of the left-hand pictures.
    pieces.cornerTopRight = MirrorHorizontally(p.cornerTop);
    pieces.cornerBottomRight = MirrorHorizontally(p.cornerBottom);

    // For example, client height 100 with a 20-high top and a 10-high bottom leaves 70. A height
    // of zero or less leaves both side strips empty.
    const int32_t sideHeight = clientHeight - p.edgeTop.height - p.edgeBottom.height;
    if (sideHeight > 0) {
        pieces.edgeLeftStrip = TileVertically(p.edgeSide, sideHeight);
        pieces.edgeRightStrip = MirrorHorizontally(pieces.edgeLeftStrip);
    }

    // Too narrow a client area keeps the edge picture as it is: only its first tile is drawn.
    pieces.edgeTopStrip = p.edgeTop;
    // The strip runs between two corners of equal width. For example, 300 - 2 * 24 = 252.
    const int32_t topWidth = clientWidth - 2 * p.cornerTop.width;
    if (p.edgeTop.width > 0 && topWidth > 0) {
        pieces.edgeTopStrip = TileHorizontally(p.edgeTop, topWidth);
    }
    pieces.edgeBottomStrip = p.edgeBottom;
    const int32_t bottomWidth = clientWidth - 2 * p.cornerBottom.width;
    if (p.edgeBottom.width > 0 && bottomWidth > 0) {
        pieces.edgeBottomStrip = TileHorizontally(p.edgeBottom, bottomWidth);
    }

    pieces.backgroundStrip = p.background;
    // The test uses the inner width, but when it passes the strip is tiled to the full client
    // width. Otherwise the background is kept as given.
    if (p.background.width > 0 && clientWidth - 2 * p.edgeSide.width > 0) {
        pieces.backgroundStrip = TileHorizontally(p.background, clientWidth);
    }

    // For example, a 300x200 client with side 8, top 20 and bottom 10 gives (8, 20, 292, 190).
    pieces.innerRect = {p.edgeSide.width, p.edgeTop.height, clientWidth - p.edgeSide.width,
                        clientHeight - p.edgeBottom.height};
    return pieces;
}

std::vector<Placement> BackgroundPlacements(const EdgePictures& p, const EdgePieces& pieces, int32_t formHeight) {
    std::vector<Placement> out;
    const int32_t stripHeight = pieces.backgroundStrip.height;
    if (pieces.backgroundStrip.Empty() || stripHeight <= 0) {
        return out;
    }
    // The loop runs to rows inclusive, so the last partial height is also covered. For example,
    // formHeight 100 with a 30-high strip gives four placements at cornerTop.height + 0, 30, 60
    // and 90. A negative height gives one placement.
    const int32_t rows = std::max(formHeight, 0) / stripHeight;
    for (int32_t i = 0; i <= rows; ++i) {
        out.push_back({Piece::BackgroundStrip, p.edgeSide.width, p.cornerTop.height + i * stripHeight});
    }
    return out;
}

std::vector<Placement> FramePlacements(const EdgePictures& p,
                                       const EdgePieces& pieces,
                                       int32_t clientWidth,
                                       int32_t clientHeight) {
    // Right-hand pieces and bottom pieces are placed by their own width and height from the right
    // and bottom. The corners come after the top strip, so they cover any untiled strip that
    // reaches under them.
    return {
        {Piece::EdgeTopStrip, p.cornerTop.width, 0},
        {Piece::CornerTop, 0, 0},
        {Piece::CornerTopRight, clientWidth - pieces.cornerTopRight.width, 0},
        {Piece::EdgeLeftStrip, 0, p.cornerTop.height},
        {Piece::EdgeRightStrip, clientWidth - pieces.edgeRightStrip.width, p.cornerTop.height},
        {Piece::CornerBottom, 0, clientHeight - p.cornerBottom.height},
        {Piece::CornerBottomRight, clientWidth - pieces.cornerBottomRight.width, clientHeight - p.cornerBottom.height},
        {Piece::EdgeBottomStrip, p.cornerBottom.width, clientHeight - pieces.edgeBottomStrip.height},
    };
}

const Image& PieceImage(const EdgePictures& p, const EdgePieces& pieces, Piece piece) {
    switch (piece) {
        case Piece::BackgroundStrip:
            return pieces.backgroundStrip;
        case Piece::EdgeTopStrip:
            return pieces.edgeTopStrip;
        case Piece::CornerTop:
            return p.cornerTop;
        case Piece::CornerTopRight:
            return pieces.cornerTopRight;
        case Piece::EdgeLeftStrip:
            return pieces.edgeLeftStrip;
        case Piece::EdgeRightStrip:
            return pieces.edgeRightStrip;
        case Piece::CornerBottom:
            return p.cornerBottom;
        case Piece::CornerBottomRight:
            return pieces.cornerBottomRight;
        case Piece::EdgeBottomStrip:
            return pieces.edgeBottomStrip;
    }
    // Reached only for a value outside the enum's named pieces.
    return pieces.backgroundStrip;
}

}  // namespace skin
