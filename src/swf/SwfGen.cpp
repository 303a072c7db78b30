// swfgen: writes the sample movies of this project with our own SWF writer.
//   swfgen demo OUTPUT.swf [--fws]     the demo movie (550 x 400, transparent stage, animation, commands)
//   swfgen success OUTPUT.swf [--fws]  the one-frame confirmation movie (550 x 400, SWF version 6)
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "swf/SwfWriter.h"

#ifndef PROJECTOR_VERSION_TEXT
// Falls back to "0" so that --version still prints a version when the build does not define the
// text.
#define PROJECTOR_VERSION_TEXT "0"
#endif

namespace {

// Only used for the sun's path: each frame's angle runs from 0 to kPi, so the sine rises from 0 to
// 1 and back to 0.
constexpr double kPi = 3.14159265358979323846;

// Shape coordinates are SWF twips, 20 to a pixel, so the 550 x 400 stage spans 11000 x 8000. The
// panel's l, t, r and b leave a 400-twip margin, and k is the corner radius.
std::vector<uint8_t> DemoMovie(bool compressed) {
    swf::MovieWriter w(550, 400, 24, 8);
    w.SetBackground({0x20, 0x30, 0x60, 255});

    // A rounded panel: the movie's body when the window takes the movie's shape. Its rim is a shape of its own,
    // drawn over everything else.
    const int32_t l = 400, t = 400, r = 10600, b = 7600, k = 800;
    // Traces the rounded rectangle clockwise from the end of the top-left corner back to that same
    // point. Each caller must MoveTo(l + k, t) first, so the outline closes.
    auto roundedOutline = [&](swf::ShapeBuilder& shape) {
        shape.LineTo(r - k, t).CurveTo(r, t, r, t + k).LineTo(r, b - k).CurveTo(r, b, r - k, b);
        shape.LineTo(l + k, b).CurveTo(l, b, l, b - k).LineTo(l, t + k).CurveTo(l, t, l + k, t);
    };
    swf::ShapeBuilder panel;
    // Fill index 0 means no fill, so only one side of the outline gets the translucent blue (alpha
    // 235).
    panel.MoveTo(l + k, t).SetFill0(panel.AddFill({0x1E, 0x5A, 0x9C, 235})).SetFill1(0);
    roundedOutline(panel);
    uint16_t panelId = w.DefineShape(panel);
    swf::ShapeBuilder rim;
    // The rim has a line style and no fill: a 60-twip (3-pixel) border along the same outline.
    rim.MoveTo(l + k, t).SetLine(rim.AddLine(60, {0xF0, 0xF4, 0xFF, 255}));
    roundedOutline(rim);
    uint16_t rimId = w.DefineShape(rim);

    swf::ShapeBuilder sun;
    // Centred on the origin, so the translation in each frame's matrix is where the sun's centre
    // lands.
    sun.Ellipse(0, 0, 900, 900, sun.AddFill({0xFF, 0xC8, 0x30, 255}));
    uint16_t sunId = w.DefineShape(sun);

    swf::ShapeBuilder hill;
    int green = hill.AddFill({0x3C, 0xA0, 0x50, 255});
    hill.MoveTo(l, b - k).SetFill0(green).SetFill1(0);
    // The hill's top curves across the panel. Then it follows the panel's right edge, bottom-right
    // corner, bottom edge and bottom-left corner, so it never pokes out of the rounded panel.
    hill.CurveTo(3000, 4200, 5500, 6200).CurveTo(8000, 4600, r, 6400).LineTo(r, b - k).CurveTo(r, b, r - k, b);
    hill.LineTo(l + k, b).CurveTo(l, b, l, b - k);
    uint16_t hillId = w.DefineShape(hill);

    swf::ShapeBuilder bar;
    bar.Rectangle(0, 0, 200, 200, bar.AddFill({0xFF, 0xFF, 0xFF, 200}));
    uint16_t barId = w.DefineShape(bar);

    // Higher depths are drawn over lower ones. The panel (1) is at the back, then the sun (2), the
    // hill (3), the bar (4) and the rim (5), so the sun sets behind the hill. Depths 2 and 4 are
    // filled in the first loop frame.
    w.Place(1, panelId);
    w.Place(3, hillId);
    w.Place(5, rimId);
    w.Actions(swf::ActionBuilder()
                  .Set("DemoReady", "1")
                  .FsCommand("exec", "wcommand:setcaption:Projector demo")
                  .LoadVariables("EngineVars.txt"));
    w.Label("start");
    const int frames = 48;
    for (int i = 0; i < frames; ++i) {
        double a = kPi * i / (frames - 1);
        // x goes from 1500 to 9500 across the 48 frames. y is 5600 at both ends and about 2000 at
        // the top of the arc, because sin(23π/47) is about 0.9994.
        swf::Matrix m = swf::Matrix::Translate(1500 + 8000.0 * i / (frames - 1), 5600 - 3600 * std::sin(a));
        // The character is placed once and only moved afterwards, so the same sun instance stays
        // at depth 2.
        if (i == 0) {
            w.Place(2, sunId, m);
        } else {
            w.Move(2, m);
        }
        swf::Matrix barM;
        // The bar is 200 twips wide, so scaleX from 1 to 41 stretches it to 8200 twips: from x =
        // 800 to x = 9000.
        barM.scaleX = 1 + 40.0 * i / (frames - 1);
        barM.translateX = 800;
        barM.translateY = 7000;
        if (i == 0) {
            w.Place(4, barId, barM);
        } else {
            w.Move(4, barM);
        }
        // The last frame jumps to "loop", which is the second frame. So on later laps the first
        // frame's Place calls and its DemoReady, caption and LoadVariables actions are not run
        // again.
        if (i == 1) {
            w.Label("loop");
        }
        if (i == frames - 1) {
            w.Actions(swf::ActionBuilder().FsCommand("demo", "lap").Push("loop").GotoFrame2(true));
        }
        w.ShowFrame();
    }
    return w.Build(compressed);
}

std::vector<uint8_t> SuccessMovie(bool compressed) {
    swf::MovieWriter w(550, 400, 12, 6);
    w.SetBackground({0xFF, 0xFF, 0xFF, 255});
    swf::ShapeBuilder disc;
    // Centred at (5500, 4000), the middle of the 11000 x 8000-twip stage, with a 2400-twip radius.
    disc.Ellipse(5500, 4000, 2400, 2400, disc.AddFill({0x2E, 0x9E, 0x4A, 255}));
    swf::ShapeBuilder tick;
    tick.SetLine(tick.AddLine(360, {0xFF, 0xFF, 0xFF, 255}));
    tick.MoveTo(4400, 4100).LineTo(5200, 4900).LineTo(6700, 3200);
    w.Place(1, w.DefineShape(disc));
    w.Place(2, w.DefineShape(tick));
    w.Actions(swf::ActionBuilder().Stop());
    w.ShowFrame();
    return w.Build(compressed);
}

// Printed to stdout for --help with exit code 0, and to stderr by Usage with exit code 2.
const char kUsage[] =
    "usage: swfgen demo|success OUTPUT.swf [--fws]\n"
    "  Writes one of the project's own movies: demo (the sample movie) or success (the confirmation movie of\n"
    "  the player's download page). zlib-compressed (CWS) unless --fws is given.\n"
    "  swfgen --help | --version\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("swfgen %s\n", PROJECTOR_VERSION_TEXT);
        return 0;
    }
    if (argc < 3) {
        return Usage();
    }
    std::string kind = argv[1];
    // --fws is recognised only as the third argument. Anything else there is ignored, and the
    // output is compressed.
    bool compressed = !(argc > 3 && std::strcmp(argv[3], "--fws") == 0);
    std::vector<uint8_t> bytes;
    if (kind == "demo") {
        bytes = DemoMovie(compressed);
    } else if (kind == "success") {
        bytes = SuccessMovie(compressed);
    } else {
        return Usage();
    }
    // A file that cannot be opened also leaves the stream failed, so the single !out check after
    // the write reports both cases.
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "swfgen: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s: %zu bytes\n", argv[2], bytes.size());
    return 0;
}
