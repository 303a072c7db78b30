// Tiling by doubling, mirroring, the checks on the pictures, the pieces and where they are drawn.
#include <gtest/gtest.h>

#include "skin/EdgePieces.h"

namespace {

using namespace skin;

// Each pixel tells where it came from: (x, y) of the source picture plus a tag.
Image Numbered(int32_t w, int32_t h, uint32_t tag) {
    Image img(w, h);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            // The tag goes above bit 16, y into bits 8 to 15 and x into the low byte, so (3, 1)
            // with tag 2 reads 0x020103; the values stay distinct while both sides are under 256.
            img.At(x, y) = tag << 16 | static_cast<uint32_t>(y) << 8 | static_cast<uint32_t>(x);
        }
    }
    return img;
}

TEST(Tiling, DoublingCopiesCoverTheLengthAndCutTheLastCopy) {
    // The expected pairs read as where each copy starts and how many pixels it takes from what is
    // already there. For example, 3 over 10 copies 3 pixels to position 3, then 6 pixels to
    // position 6, cut to the 4 that remain.
    EXPECT_EQ(DoublingCopies(3, 10), (std::vector<TileCopy>{{3, 3}, {6, 4}}));
    EXPECT_EQ(DoublingCopies(3, 12), (std::vector<TileCopy>{{3, 3}, {6, 6}}));
    EXPECT_EQ(DoublingCopies(1, 5), (std::vector<TileCopy>{{1, 1}, {2, 2}, {4, 1}}));
    // A tile that already fills the length, or a zero tile, needs no copies.
    EXPECT_TRUE(DoublingCopies(4, 4).empty());
    EXPECT_TRUE(DoublingCopies(5, 3).empty());
    EXPECT_TRUE(DoublingCopies(0, 10).empty());
    // One copy of 0x3FFFFFFF pixels at 0x40000000 reaches the length; a further doubling would
    // start at 2^31, which does not fit in int32_t.
    EXPECT_EQ(DoublingCopies(0x40000000, 0x7FFFFFFF).size(), 1u) << "no overflow near the largest length";
}

TEST(Tiling, TiledPicturesRepeatTheTileFromTheOrigin) {
    struct Size {
        int32_t tile;
        int32_t total;
    };
    // The sizes cover a one-pixel tile, a tile equal to the length, lengths that are not a
    // multiple of the tile, and a tile longer than the length (7 over 5), where only a cut first
    // tile remains.
    for (Size s : {Size{1, 1}, Size{1, 7}, Size{3, 3}, Size{3, 10}, Size{4, 33}, Size{7, 5}, Size{5, 64}}) {
        const Image row = Numbered(s.tile, 2, 1);
        const Image wide = TileHorizontally(row, s.total);
        ASSERT_EQ(wide.width, s.total);
        ASSERT_EQ(wide.height, 2);
        for (int32_t y = 0; y < 2; ++y) {
            for (int32_t x = 0; x < s.total; ++x) {
                // Each pixel must equal the source at x modulo the tile, so the copies start at
                // the origin and no seam is shifted.
                ASSERT_EQ(wide.At(x, y), row.At(x % s.tile, y)) << s.tile << " over " << s.total << " at " << x;
            }
        }
        const Image column = Numbered(2, s.tile, 2);
        const Image tall = TileVertically(column, s.total);
        ASSERT_EQ(tall.width, 2);
        ASSERT_EQ(tall.height, s.total);
        for (int32_t y = 0; y < s.total; ++y) {
            for (int32_t x = 0; x < 2; ++x) {
                ASSERT_EQ(tall.At(x, y), column.At(x, y % s.tile)) << s.tile << " over " << s.total << " at " << y;
            }
        }
    }
}

TEST(Tiling, MirroringReversesEachRow) {
    const Image src = Numbered(3, 2, 0);
    const Image m = MirrorHorizontally(src);
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 3; ++x) {
            // Column x takes the source's column 2 - x, so at width 3 the middle column stays put.
            EXPECT_EQ(m.At(x, y), src.At(2 - x, y));
        }
    }
}

EdgePictures Frame() {
    // Each top picture is 8 high and each bottom picture 6, and the side is 7 wide. All six widths
    // differ, so each offset the tests expect points at one picture.
    EdgePictures p;
    p.background = Numbered(4, 3, 1);
    p.cornerTop = Numbered(10, 8, 2);
    p.cornerBottom = Numbered(12, 6, 3);
    p.edgeTop = Numbered(3, 8, 4);
    p.edgeBottom = Numbered(5, 6, 5);
    p.edgeSide = Numbered(7, 4, 6);
    return p;
}

TEST(EdgePieces, PicturesThatDoNotFitBuildNothing) {
    struct Change {
        const char* what;
        void (*apply)(EdgePictures&);
    };
    const Change changes[] = {
        {"top edge height differs from the top corner", [](EdgePictures& p) { p.edgeTop = Numbered(3, 7, 4); }},
        {"empty top edge and corner", [](EdgePictures& p) { p.edgeTop = p.cornerTop = Image(); }},
        {"bottom edge height differs", [](EdgePictures& p) { p.cornerBottom = Numbered(12, 5, 3); }},
        {"empty bottom edge and corner", [](EdgePictures& p) { p.edgeBottom = p.cornerBottom = Image(); }},
        {"empty side edge", [](EdgePictures& p) { p.edgeSide = Image(); }},
    };
    // Each change breaks one rule on a fresh frame; both the check and the builder must refuse it.
    for (const Change& c : changes) {
        EdgePictures p = Frame();
        c.apply(p);
        EXPECT_FALSE(PicturesFit(p)) << c.what;
        EXPECT_FALSE(BuildEdgePieces(p, 100, 80).has_value()) << c.what;
    }
    EdgePictures noBackground = Frame();
    noBackground.background = Image();
    EXPECT_TRUE(BuildEdgePieces(noBackground, 100, 80).has_value()) << "the background is optional";
}

TEST(EdgePieces, StripsAndInnerRectForAClientArea) {
    const EdgePictures p = Frame();
    const auto pieces = BuildEdgePieces(p, 100, 80);
    ASSERT_TRUE(pieces);
    // Left is the side width 7, top is the top corner's 8 rows, right is 100 - 7 and bottom is 80
    // - 6.
    EXPECT_EQ(pieces->innerRect, (Rect{7, 8, 93, 74}));
    EXPECT_EQ(pieces->edgeTopStrip.width, 100 - 2 * 10);
    // The top strip fills the space between the two 10-wide corners; its column 79 repeats tile
    // column 79 % 3 = 1.
    EXPECT_EQ(pieces->edgeTopStrip.At(79, 5), p.edgeTop.At(79 % 3, 5));
    EXPECT_EQ(pieces->edgeBottomStrip.width, 100 - 2 * 12);
    // Column 75 of the 76-wide bottom strip is tile column 75 % 5 = 0.
    EXPECT_EQ(pieces->edgeBottomStrip.At(75, 2), p.edgeBottom.At(0, 2));
    ASSERT_EQ(pieces->edgeLeftStrip.width, 7);
    ASSERT_EQ(pieces->edgeLeftStrip.height, 80 - 8 - 6);
    EXPECT_EQ(pieces->edgeLeftStrip.At(1, 65), p.edgeSide.At(1, 65 % 4));
    // Mirroring the 7-wide side picture sends column 1 to column 7 - 1 - 1 = 5; the right corners
    // are mirrored the same way.
    EXPECT_EQ(pieces->edgeRightStrip.At(1, 65), p.edgeSide.At(5, 65 % 4)) << "the right edge is mirrored";
    EXPECT_EQ(pieces->cornerTopRight.At(0, 3), p.cornerTop.At(9, 3));
    EXPECT_EQ(pieces->cornerBottomRight.At(11, 5), p.cornerBottom.At(0, 5));
    EXPECT_EQ(pieces->backgroundStrip.width, 100);
    EXPECT_EQ(pieces->backgroundStrip.height, 3);
    // Column 98 of the full-width background row comes from tile column 98 % 4 = 2.
    EXPECT_EQ(pieces->backgroundStrip.At(98, 1), p.background.At(2, 1));
}

TEST(EdgePieces, NarrowAndLowClientAreasLeaveStripsUntiled) {
    const EdgePictures p = Frame();
    // Narrower than twice the corners: the top and bottom strips are the edge pictures themselves.
    const auto narrow = BuildEdgePieces(p, 20, 80);
    // 20 is below both 2 × 10 and 2 × 12, so neither strip is tiled.
    ASSERT_TRUE(narrow);
    EXPECT_EQ(narrow->edgeTopStrip, p.edgeTop);
    EXPECT_EQ(narrow->edgeBottomStrip, p.edgeBottom);
    // Lower than the top and bottom edges together: no side strips.
    const auto low = BuildEdgePieces(p, 100, 14);
    // 14 equals 8 + 6, which leaves no rows for the sides.
    ASSERT_TRUE(low);
    EXPECT_TRUE(low->edgeLeftStrip.Empty());
    EXPECT_TRUE(low->edgeRightStrip.Empty());
    // No room between the side edges: the background stays one tile.
    const auto thin = BuildEdgePieces(p, 14, 80);
    // 14 equals 2 × 7, which leaves no columns between the side strips.
    ASSERT_TRUE(thin);
    EXPECT_EQ(thin->backgroundStrip, p.background);
}

TEST(EdgePieces, PlacementsOfTheFrameAndTheBackgroundRows) {
    const EdgePictures p = Frame();
    const auto pieces = BuildEdgePieces(p, 100, 80);
    ASSERT_TRUE(pieces);
    const std::vector<Placement> frame = FramePlacements(p, *pieces, 100, 80);
    const std::vector<Placement> expected = {
        {Piece::EdgeTopStrip, 10, 0},       {Piece::CornerTop, 0, 0},         {Piece::CornerTopRight, 90, 0},
        {Piece::EdgeLeftStrip, 0, 8},       {Piece::EdgeRightStrip, 93, 8},   {Piece::CornerBottom, 0, 74},
        {Piece::CornerBottomRight, 88, 74}, {Piece::EdgeBottomStrip, 12, 74},
    };
    // Whole vectors are compared, so drawing order counts too. The top strip sits after the
    // 10-wide corner at x 10 and the right corner at 100 - 10. The right side sits at 100 - 7
    // below the 8-row top, and the bottom pieces sit at 80 - 6, the right one at 100 - 12.
    EXPECT_EQ(frame, expected);
    // Form height 80, strip height 3: rows 0 .. 26 (80 / 3 = 26), starting below the top corner.
    const std::vector<Placement> rows = BackgroundPlacements(p, *pieces, 80);
    ASSERT_EQ(rows.size(), 27u);
    EXPECT_EQ(rows.front(), (Placement{Piece::BackgroundStrip, 7, 8}));
    // The last row starts at 86, past the form's 80 rows, so the row count follows the form height
    // alone.
    EXPECT_EQ(rows.back(), (Placement{Piece::BackgroundStrip, 7, 8 + 26 * 3}));
    EdgePictures bare = p;
    bare.background = Image();
    // Without a background picture there are no rows to draw.
    EXPECT_TRUE(BackgroundPlacements(bare, *BuildEdgePieces(bare, 100, 80), 80).empty());
    EXPECT_EQ(&PieceImage(p, *pieces, Piece::CornerTop), &p.cornerTop);
    // Addresses are compared: untiled pieces are the pictures themselves, and built strips live in
    // the pieces, with no copy either way.
    EXPECT_EQ(&PieceImage(p, *pieces, Piece::EdgeRightStrip), &pieces->edgeRightStrip);
}

}  // namespace
