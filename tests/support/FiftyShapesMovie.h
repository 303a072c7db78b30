// The benchmarks' drawing load: one 550 x 400 frame of 50 shapes, ellipses and slightly turned rectangles with
// curved two-pixel lines, a third of them translucent. The rasterizer's and the stand-in control's benchmarks draw
// the same frame.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "swf/SwfWriter.h"

namespace testing_support {

inline std::vector<uint8_t> FiftyShapes() {
    swf::MovieWriter w(550, 400, 24, 8);
    w.SetBackground({0xF0, 0xF0, 0xF0, 255});
    for (int i = 0; i < 50; ++i) {
        swf::ShapeBuilder s;
        swf::Rgba c{static_cast<uint8_t>(i * 37), static_cast<uint8_t>(255 - i * 5), static_cast<uint8_t>(i * 91),
                    static_cast<uint8_t>(i % 3 == 0 ? 160 : 255)};
        int fill = s.AddFill(c);
        int x = (i % 10) * 1050 + 100, y = (i / 10) * 1550 + 200;
        if (i % 2 == 0) {
            s.Ellipse(x + 900, y + 700, 900, 700, fill);
        } else {
            s.Rectangle(x, y, x + 1800, y + 1200, fill);
            s.SetLine(s.AddLine(40, {0, 0, 0, 255})).MoveTo(x, y).CurveTo(x + 900, y - 600, x + 1800, y);
        }
        swf::Matrix m;
        // A slight turn about the shape's own corner, so that no edge lies on the pixel grid.
        double a = (i % 7) * 0.04;
        m.scaleX = m.scaleY = std::cos(a);
        m.rotateSkew0 = std::sin(a);
        m.rotateSkew1 = -std::sin(a);
        m.translateX = x - (x * m.scaleX + y * m.rotateSkew1);
        m.translateY = y - (x * m.rotateSkew0 + y * m.scaleY);
        w.Place(static_cast<uint16_t>(i + 1), w.DefineShape(s), m);
    }
    w.ShowFrame();
    return w.Build(true);
}

}  // namespace testing_support
