// Anti-aliased rasterizing of the display list into 32-bit premultiplied BGRA pixels.
#include "swf/SwfRender.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "swf/SwfPaint.h"

namespace swf {

Matrix ViewMatrix(const Rect& stage, const Rect& view, const IntRect& dest, ScaleMode mode) {
    double vw = std::max(1, view.xMax - view.xMin), vh = std::max(1, view.yMax - view.yMin);
    double dw = dest.right - dest.left, dh = dest.bottom - dest.top;
    double sx = dw / vw, sy = dh / vh;
    switch (mode) {
        case ScaleMode::kShowAll:
            sx = sy = std::min(sx, sy);
            break;
        case ScaleMode::kNoBorder:
            sx = sy = std::max(sx, sy);
            break;
        case ScaleMode::kExactFit:
            break;
        case ScaleMode::kNoScale: {
            double stageW = std::max(1, stage.xMax - stage.xMin);
            sx = sy = (1.0 / 20.0) * (stageW / vw);
            break;
        }
    }
    Matrix m;
    m.scaleX = sx;
    m.scaleY = sy;
    m.translateX = dest.left + (dw - vw * sx) / 2 - view.xMin * sx;
    m.translateY = dest.top + (dh - vh * sy) / 2 - view.yMin * sy;
    return m;
}

namespace {

// The boundary of fill style `fill` as closed paths in surface pixels: the edges with that fill on one side only,
// turned so that the fill lies on the same side of each, joined end to start. Edges mostly come in path order;
// the others are found by their start point.
void AddFillPaths(Rasterizer& raster, const Shape& shape, uint32_t fill, const Matrix& m) {
    std::vector<Edge> edges;
    for (const Edge& e : shape.edges) {
        // An edge with the same fill on both sides lies inside the fill and is no boundary.
        if ((e.fill0 == fill) == (e.fill1 == fill)) {
            continue;
        }
        edges.push_back(e);
        if (e.fill1 == fill) {
            std::swap(edges.back().x0, edges.back().x1);
            std::swap(edges.back().y0, edges.back().y1);
        }
    }
    const size_t n = edges.size();
    std::vector<size_t> byStart(n);
    for (size_t i = 0; i < n; ++i) {
        byStart[i] = i;
    }
    auto startLess = [&](size_t a, size_t b) {
        return std::pair(edges[a].x0, edges[a].y0) < std::pair(edges[b].x0, edges[b].y0);
    };
    std::sort(byStart.begin(), byStart.end(), startLess);
    std::vector<char> used(n, 0);
    auto next = [&](size_t cur) -> size_t {
        const Edge& e = edges[cur];
        if (cur + 1 < n && !used[cur + 1] && edges[cur + 1].x0 == e.x1 && edges[cur + 1].y0 == e.y1) {
            return cur + 1;
        }
        auto it = std::lower_bound(
            byStart.begin(), byStart.end(), std::pair(e.x1, e.y1),
            [&](size_t a, const std::pair<double, double>& key) { return std::pair(edges[a].x0, edges[a].y0) < key; });
        for (; it != byStart.end() && edges[*it].x0 == e.x1 && edges[*it].y0 == e.y1; ++it) {
            if (!used[*it]) {
                return *it;
            }
        }
        return n;
    };
    for (size_t first = 0; first < n; ++first) {
        if (used[first]) {
            continue;
        }
        double x, y;
        m.Apply(edges[first].x0, edges[first].y0, x, y);
        raster.MoveTo(x, y);
        for (size_t cur = first; cur < n; cur = next(cur)) {
            const Edge& e = edges[cur];
            used[cur] = 1;
            m.Apply(e.x1, e.y1, x, y);
            if (e.curved) {
                double cx, cy;
                m.Apply(e.cx, e.cy, cx, cy);
                raster.QuadTo(cx, cy, x, y);
            } else {
                raster.LineTo(x, y);
            }
            if (e.x1 == edges[first].x0 && e.y1 == edges[first].y0) {
                break;  // closed
            }
        }
        // A path that does not come back to its start is closed by a straight line.
    }
}

// A disc of radius r as a polygon fine enough that its edge strays less than a tenth of a pixel.
void AddDisc(Rasterizer& raster, double x, double y, double r) {
    const int n = std::clamp(static_cast<int>(std::ceil(3.1416 / std::acos(std::max(0.0, 1 - 0.1 / r)))), 8, 128);
    double xy[2 * 128];
    for (int k = 0; k < n; ++k) {
        const double a = 2 * 3.14159265358979 * k / n;
        xy[2 * k] = x + r * std::cos(a);
        xy[2 * k + 1] = y + r * std::sin(a);
    }
    raster.AddPolygon(xy, n);
}

// The outline of a stroked path (surface pixels) as polygons that the non-zero rule unites: a quadrilateral per
// segment, the style's join where edges meet (a bevel between the segments of a curve), its caps at open ends.
void StrokePath(Rasterizer& raster,
                const std::vector<double>& pts,
                const std::vector<size_t>& edgeEnds,
                bool closed,
                double half,
                const LineStyle& style) {
    const size_t n = pts.size() / 2;
    // Unit directions of the segments, zero-length ones left out.
    struct Seg {
        size_t from, to;
        double dx, dy;
    };
    std::vector<Seg> segs;
    for (size_t i = 0; i + 1 < n; ++i) {
        const double dx = pts[2 * i + 2] - pts[2 * i], dy = pts[2 * i + 3] - pts[2 * i + 1];
        const double len = std::sqrt(dx * dx + dy * dy);
        if (len > 1e-9) {
            segs.push_back({i, i + 1, dx / len, dy / len});
        }
    }
    if (segs.empty()) {
        // A path of no length shows as a dot where its caps are round.
        if (style.startCap == CapStyle::kRound || style.endCap == CapStyle::kRound) {
            AddDisc(raster, pts[0], pts[1], half);
        }
        return;
    }
    for (const Seg& g : segs) {
        const double nx = -g.dy * half, ny = g.dx * half;
        const double ax = pts[2 * g.from], ay = pts[2 * g.from + 1], bx = pts[2 * g.to], by = pts[2 * g.to + 1];
        const double quad[8] = {ax + nx, ay + ny, bx + nx, by + ny, bx - nx, by - ny, ax - nx, ay - ny};
        raster.AddPolygon(quad, 4);
    }
    auto join = [&](const Seg& in, const Seg& out, bool edgeJoint) {
        const double px = pts[2 * in.to], py = pts[2 * in.to + 1];
        // Between the segments of a curve the notch a turn leaves is about half * sin(turn) wide: below an eighth
        // of a pixel it does not show.
        const double turn = std::fabs(in.dx * out.dy - in.dy * out.dx);
        if (in.dx * out.dx + in.dy * out.dy > 0 && (turn < 1e-5 || (!edgeJoint && half * turn < 0.125))) {
            return;
        }
        JoinStyle kind = edgeJoint ? style.join : JoinStyle::kBevel;
        if (kind == JoinStyle::kRound) {
            AddDisc(raster, px, py, half);
            return;
        }
        const double n0x = -in.dy, n0y = in.dx, n1x = -out.dy, n1y = out.dx;
        for (double side : {1.0, -1.0}) {
            const double ax = px + side * n0x * half, ay = py + side * n0y * half;
            const double bx = px + side * n1x * half, by = py + side * n1y * half;
            double mx = n0x + n1x, my = n0y + n1y;
            const double ml = std::sqrt(mx * mx + my * my);
            // The miter's reach from the joint in half widths: 1 / cos(half the angle between the normals).
            if (kind == JoinStyle::kMiter && ml > 1e-9 && 2 / ml <= style.miterLimit) {
                const double reach = half * 2 / ml;
                mx = px + side * mx / ml * reach;
                my = py + side * my / ml * reach;
                const double miter[8] = {px, py, ax, ay, mx, my, bx, by};
                raster.AddPolygon(miter, 4);
            } else {
                const double bevel[6] = {px, py, ax, ay, bx, by};
                raster.AddPolygon(bevel, 3);
            }
        }
    };
    for (size_t k = 0; k + 1 < segs.size(); ++k) {
        const bool edgeJoint = std::binary_search(edgeEnds.begin(), edgeEnds.end(), segs[k].to);
        join(segs[k], segs[k + 1], edgeJoint);
    }
    if (closed) {
        join(segs.back(), segs.front(), true);
        return;
    }
    auto cap = [&](size_t point, double dx, double dy, CapStyle kind) {
        const double px = pts[2 * point], py = pts[2 * point + 1];
        if (kind == CapStyle::kRound) {
            AddDisc(raster, px, py, half);
        } else if (kind == CapStyle::kSquare) {
            const double nx = -dy * half, ny = dx * half, ex = px + dx * half, ey = py + dy * half;
            const double square[8] = {px + nx, py + ny, ex + nx, ey + ny, ex - nx, ey - ny, px - nx, py - ny};
            raster.AddPolygon(square, 4);
        }
    };
    cap(segs.front().from, -segs.front().dx, -segs.front().dy, style.startCap);
    cap(segs.back().to, segs.back().dx, segs.back().dy, style.endCap);
}

}  // namespace

void RenderShape(Rasterizer& raster,
                 const Shape& shape,
                 const Matrix& m,
                 const ColorTransform& cx,
                 const Surface& surface,
                 const IntRect& clip,
                 bool antialias,
                 const HairlineSink& hairlines) {
    for (uint32_t f = 1; f <= shape.fills.size(); ++f) {
        const FillStyle& style = shape.fills[f - 1];
        if (!style.visible) {
            continue;
        }
        raster.Reset();
        AddFillPaths(raster, shape, f, m);
        if (style.kind != FillKind::kSolid) {
            // Gradients and bitmaps paint pixel by pixel; a gradient that cannot (its matrix collapses it) shows
            // its average colour, a bitmap fill without its bitmap nothing.
            if (PaintFill(raster, style, m, cx, surface, clip, FillRule::kEvenOdd, antialias) ||
                style.kind == FillKind::kBitmap) {
                continue;
            }
        }
        raster.Fill(surface, clip, cx.Apply(style.color), FillRule::kEvenOdd, antialias);
    }
    double scale = std::sqrt(std::fabs(m.scaleX * m.scaleY - m.rotateSkew0 * m.rotateSkew1));
    std::vector<double> pts;
    std::vector<size_t> edgeEnds;  // indices (points) in `pts` where an edge ends: the joints between edges
    for (uint32_t s = 1; s <= shape.lines.size(); ++s) {
        const LineStyle& style = shape.lines[s - 1];
        const double half = std::max(1.0, style.width * scale) / 2;
        const bool hairline = hairlines && !style.hasFill && style.width * scale < 1.5;
        raster.Reset();
        // Edges that follow on from each other form one path, stroked with its joins and, unless it closes, caps.
        for (size_t i = 0; i < shape.edges.size();) {
            if (shape.edges[i].line != s) {
                ++i;
                continue;
            }
            pts.clear();
            edgeEnds.clear();
            const Edge& first = shape.edges[i];
            double x = 0, y = 0;
            m.Apply(first.x0, first.y0, x, y);
            pts.insert(pts.end(), {x, y});
            const Edge* last = &first;
            for (; i < shape.edges.size(); ++i) {
                const Edge& e = shape.edges[i];
                if (e.line != s || (&e != &first && (e.x0 != last->x1 || e.y0 != last->y1))) {
                    break;
                }
                if (e.curved) {
                    for (int k = 1; k <= 16; ++k) {
                        const double t = k / 16.0, u = 1 - t;
                        m.Apply(u * u * e.x0 + 2 * u * t * e.cx + t * t * e.x1,
                                u * u * e.y0 + 2 * u * t * e.cy + t * t * e.y1, x, y);
                        pts.insert(pts.end(), {x, y});
                    }
                } else {
                    m.Apply(e.x1, e.y1, x, y);
                    pts.insert(pts.end(), {x, y});
                }
                edgeEnds.push_back(pts.size() / 2 - 1);
                last = &e;
            }
            if (hairline) {
                hairlines(pts, cx.Apply(style.color));
                continue;
            }
            const bool closed = !style.noClose && pts.size() > 4 && last->x1 == first.x0 && last->y1 == first.y0;
            StrokePath(raster, pts, edgeEnds, closed, half, style);
        }
        if (hairline) {
            continue;
        }
        if (style.hasFill && style.fill.kind != FillKind::kSolid) {
            if (!style.fill.visible ||
                PaintFill(raster, style.fill, m, cx, surface, clip, FillRule::kNonZero, antialias) ||
                style.fill.kind == FillKind::kBitmap) {
                continue;
            }
        }
        raster.Fill(surface, clip, cx.Apply(style.color), FillRule::kNonZero, antialias);
    }
}

void RenderDisplayList(const Movie& movie,
                       const DisplayList& display,
                       const Surface& surface,
                       const RenderOptions& options) {
    IntRect clip = options.dest.Intersect(options.clip).Intersect(surface.Bounds());
    if (clip.Empty()) {
        return;
    }
    if (options.paintBackground) {
        Rgba b = options.background;
        uint32_t px = 0xFF000000u | (static_cast<uint32_t>(b.r) << 16) | (static_cast<uint32_t>(b.g) << 8) | b.b;
        FillRect(surface, clip, px);
    }
    Rasterizer raster;
    for (const auto& [depth, placement] : display) {
        auto it = movie.shapes.find(placement.characterId);
        if (it == movie.shapes.end()) {
            if (auto morph = movie.morphs.find(placement.characterId); morph != movie.morphs.end()) {
                RenderShape(raster, MorphAt(morph->second, placement.ratio / 65535.0),
                            options.view.Multiply(placement.matrix), placement.colorTransform, surface, clip,
                            options.antialias, options.hairlines);
                continue;
            }
            auto text = movie.texts.find(placement.characterId);
            if (text != movie.texts.end()) {
                RenderStaticText(raster, movie, text->second, options.view.Multiply(placement.matrix),
                                 placement.colorTransform, surface, clip, options.antialias, options.text);
            }
            continue;
        }
        RenderShape(raster, it->second, options.view.Multiply(placement.matrix), placement.colorTransform, surface,
                    clip, options.antialias, options.hairlines);
    }
}

}  // namespace swf
