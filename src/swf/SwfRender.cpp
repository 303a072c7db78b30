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
    for (uint32_t s = 1; s <= shape.lines.size(); ++s) {
        const LineStyle& style = shape.lines[s - 1];
        double half = std::max(1.0, style.width * scale) / 2;
        const bool hairline = hairlines && style.width * scale < 1.5;
        raster.Reset();
        for (const Edge& e : shape.edges) {
            if (e.line != s) {
                continue;
            }
            // Flatten, then one quadrilateral per segment and a square cap at every joint.
            double pts[2 * 17];
            int n = 1;
            m.Apply(e.x0, e.y0, pts[0], pts[1]);
            if (e.curved) {
                for (int i = 1; i <= 16; ++i) {
                    double t = i / 16.0, u = 1 - t;
                    double x = u * u * e.x0 + 2 * u * t * e.cx + t * t * e.x1;
                    double y = u * u * e.y0 + 2 * u * t * e.cy + t * t * e.y1;
                    m.Apply(x, y, pts[2 * n], pts[2 * n + 1]);
                    ++n;
                }
            } else {
                m.Apply(e.x1, e.y1, pts[2], pts[3]);
                n = 2;
            }
            if (hairline) {
                hairlines(std::vector<double>(pts, pts + 2 * n), cx.Apply(style.color));
                continue;
            }
            for (int i = 0; i + 1 < n; ++i) {
                double ax = pts[2 * i], ay = pts[2 * i + 1], bx = pts[2 * i + 2], by = pts[2 * i + 3];
                double dx = bx - ax, dy = by - ay, len = std::sqrt(dx * dx + dy * dy);
                if (len <= 0) {
                    continue;
                }
                double nx = -dy / len * half, ny = dx / len * half;
                double quad[8] = {ax + nx, ay + ny, bx + nx, by + ny, bx - nx, by - ny, ax - nx, ay - ny};
                raster.AddPolygon(quad, 4);
            }
            for (int i = 0; i < n; i += (n - 1 > 0 ? n - 1 : 1)) {
                double px = pts[2 * i], py = pts[2 * i + 1];
                double cap[8] = {px - half, py - half, px + half, py - half,
                                 px + half, py + half, px - half, py + half};
                raster.AddPolygon(cap, 4);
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
