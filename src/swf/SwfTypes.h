// Plain value types of the SWF format shared by the writer, the parser and the renderer.
#pragma once

#include <cstdint>

namespace swf {

// Colours are straight (not premultiplied) RGBA.
struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// Rectangles and coordinates are in twips (1/20 pixel) unless a name says otherwise.
struct Rect {
    int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// x' = x * scaleX + y * rotateSkew1 + translateX; y' = x * rotateSkew0 + y * scaleY + translateY.
struct Matrix {
    double scaleX = 1, scaleY = 1, rotateSkew0 = 0, rotateSkew1 = 0;
    double translateX = 0, translateY = 0;  // twips

    static Matrix Translate(double tx, double ty) {
        Matrix m;
        m.translateX = tx;
        m.translateY = ty;
        return m;
    }
    // this applied after inner: result(p) = this(inner(p)).
    Matrix Multiply(const Matrix& inner) const {
        Matrix r;
        r.scaleX = scaleX * inner.scaleX + rotateSkew1 * inner.rotateSkew0;
        r.rotateSkew1 = scaleX * inner.rotateSkew1 + rotateSkew1 * inner.scaleY;
        r.rotateSkew0 = rotateSkew0 * inner.scaleX + scaleY * inner.rotateSkew0;
        r.scaleY = rotateSkew0 * inner.rotateSkew1 + scaleY * inner.scaleY;
        r.translateX = scaleX * inner.translateX + rotateSkew1 * inner.translateY + translateX;
        r.translateY = rotateSkew0 * inner.translateX + scaleY * inner.translateY + translateY;
        return r;
    }
    void Apply(double x, double y, double& ox, double& oy) const {
        ox = x * scaleX + y * rotateSkew1 + translateX;
        oy = x * rotateSkew0 + y * scaleY + translateY;
    }
};

// Multiply terms in 8.8 fixed point (256 = 1.0), add terms added after.
struct ColorTransform {
    int16_t multR = 256, multG = 256, multB = 256, multA = 256;
    int16_t addR = 0, addG = 0, addB = 0, addA = 0;

    Rgba Apply(Rgba c) const {
        auto ch = [](int v, int mult, int add) {
            int r = v * mult / 256 + add;
            return static_cast<uint8_t>(r < 0 ? 0 : (r > 255 ? 255 : r));
        };
        return {ch(c.r, multR, addR), ch(c.g, multG, addG), ch(c.b, multB, addB), ch(c.a, multA, addA)};
    }
};

namespace tag {
constexpr uint16_t kEnd = 0;
constexpr uint16_t kShowFrame = 1;
constexpr uint16_t kDefineShape = 2;
constexpr uint16_t kPlaceObject = 4;
constexpr uint16_t kRemoveObject = 5;
constexpr uint16_t kSetBackgroundColor = 9;
constexpr uint16_t kDoAction = 12;
constexpr uint16_t kDefineShape2 = 22;
constexpr uint16_t kPlaceObject2 = 26;
constexpr uint16_t kRemoveObject2 = 28;
constexpr uint16_t kDefineShape3 = 32;
constexpr uint16_t kFrameLabel = 43;
}  // namespace tag

namespace action {
constexpr uint8_t kEnd = 0x00;
constexpr uint8_t kNextFrame = 0x04;
constexpr uint8_t kPreviousFrame = 0x05;
constexpr uint8_t kPlay = 0x06;
constexpr uint8_t kStop = 0x07;
constexpr uint8_t kAdd = 0x0A;
constexpr uint8_t kSubtract = 0x0B;
constexpr uint8_t kMultiply = 0x0C;
constexpr uint8_t kDivide = 0x0D;
constexpr uint8_t kEquals = 0x0E;
constexpr uint8_t kLess = 0x0F;
constexpr uint8_t kAnd = 0x10;
constexpr uint8_t kOr = 0x11;
constexpr uint8_t kNot = 0x12;
constexpr uint8_t kStringEquals = 0x13;
constexpr uint8_t kPop = 0x17;
constexpr uint8_t kGetVariable = 0x1C;
constexpr uint8_t kSetVariable = 0x1D;
constexpr uint8_t kStringAdd = 0x21;
constexpr uint8_t kGotoFrame = 0x81;
constexpr uint8_t kGetUrl = 0x83;
constexpr uint8_t kConstantPool = 0x88;
constexpr uint8_t kGotoLabel = 0x8C;
constexpr uint8_t kPush = 0x96;
constexpr uint8_t kJump = 0x99;
constexpr uint8_t kGetUrl2 = 0x9A;
constexpr uint8_t kIf = 0x9D;
constexpr uint8_t kCallFrame = 0x9E;
constexpr uint8_t kGotoFrame2 = 0x9F;
}  // namespace action

}  // namespace swf
