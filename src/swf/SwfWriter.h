// Writes SWF movies: shapes, display list, frames, labels and the action subset the stand-in control plays.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "swf/SwfTypes.h"

namespace swf {

// One DoAction body. Jumps and ifs take byte offsets relative to the end of their own record.
class ActionBuilder {
public:
    ActionBuilder& Push(const std::string& text);
    ActionBuilder& PushNumber(double value);  // 64-bit double
    ActionBuilder& PushInt(int32_t value);
    ActionBuilder& PushBool(bool value);
    ActionBuilder& PushNull();
    ActionBuilder& PushUndefined();
    ActionBuilder& GetVariable() { return Op(action::kGetVariable); }
    ActionBuilder& SetVariable() { return Op(action::kSetVariable); }
    // name = value, both pushed as strings.
    ActionBuilder& Set(const std::string& name, const std::string& value);
    ActionBuilder& Play() { return Op(action::kPlay); }
    ActionBuilder& Stop() { return Op(action::kStop); }
    ActionBuilder& NextFrame() { return Op(action::kNextFrame); }
    ActionBuilder& PreviousFrame() { return Op(action::kPreviousFrame); }
    ActionBuilder& GotoFrame(uint16_t frameIndex);  // 0-based
    ActionBuilder& GotoLabel(const std::string& label);
    ActionBuilder& GetUrl(const std::string& url, const std::string& target);
    ActionBuilder& GetUrl2(uint8_t flags);  // pops target, then url
    ActionBuilder& FsCommand(const std::string& command, const std::string& args) {
        return GetUrl("FSCommand:" + command, args);
    }
    // Pushes the url and an empty target, then GetURL2 with the load-variables flag.
    ActionBuilder& LoadVariables(const std::string& url);
    ActionBuilder& CallFrame() { return Op(action::kCallFrame, {}); }  // pops a frame number or label
    ActionBuilder& GotoFrame2(bool play);                              // pops a frame number or label
    ActionBuilder& Jump(int16_t offset);
    ActionBuilder& If(int16_t offset);  // pops a condition
    ActionBuilder& ConstantPool(const std::vector<std::string>& constants);
    ActionBuilder& PushConstant(uint16_t index);
    ActionBuilder& Op(uint8_t code) {
        code_.push_back(code);
        return *this;
    }
    ActionBuilder& Op(uint8_t code, const std::vector<uint8_t>& payload);  // code >= 0x80: with length

    size_t Size() const { return code_.size(); }
    std::vector<uint8_t> Bytes() const;  // with the closing end action

private:
    std::vector<uint8_t> code_;
};

// A gradient fill's kinds (the fill style type byte) and stops.
enum class GradientType : uint8_t { kLinear = 0x10, kRadial = 0x12, kFocal = 0x13 };
struct GradientSpec {
    GradientType type = GradientType::kLinear;
    Matrix matrix;                                // the gradient square (-16384 to 16384) into the shape
    std::vector<std::pair<uint8_t, Rgba>> stops;  // ratio, colour
    uint8_t spread = 0;                           // 0 pad, 1 reflect, 2 repeat
    uint8_t interpolation = 0;                    // 0 RGB, 1 linear RGB
    double focalPoint = 0;                        // focal gradients, -1 to 1
};

// A shape of fills (solid, gradient, bitmap) and lines. Coordinates in twips.
class ShapeBuilder {
public:
    int AddFill(Rgba color);  // returns the 1-based style index
    int AddGradientFill(const GradientSpec& gradient);
    // `matrix` maps bitmap pixels into the shape (scale 20 shows them 1:1).
    int AddBitmapFill(uint16_t bitmapId, const Matrix& matrix, bool repeat = true, bool smooth = true);
    int AddLine(uint16_t widthTwips, Rgba color);  // returns the 1-based style index
    ShapeBuilder& MoveTo(int32_t x, int32_t y);
    ShapeBuilder& SetFill0(int style);
    ShapeBuilder& SetFill1(int style);
    ShapeBuilder& SetLine(int style);
    ShapeBuilder& LineTo(int32_t x, int32_t y);
    ShapeBuilder& CurveTo(int32_t cx, int32_t cy, int32_t x, int32_t y);
    // Closed outlines filled with fill style `fill` (on the left side: fill0).
    ShapeBuilder& Rectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int fill);
    ShapeBuilder& Ellipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int fill);

    // The body of a DefineShape (version 1), DefineShape2 (2) or DefineShape3 (3) tag.
    std::vector<uint8_t> Encode(uint16_t id, int version) const;
    Rect Bounds() const;

private:
    struct Record {
        enum Kind { kStyle, kLine, kCurve } kind;
        int32_t a = 0, b = 0, c = 0, d = 0;  // style: move x,y; line: dx,dy; curve: cdx,cdy,adx,ady
        bool move = false;
        int fill0 = -1, fill1 = -1, line = -1;  // -1: unchanged
    };
    Record& PendingStyle();
    struct Fill {
        uint8_t type = 0;  // the fill style type byte
        Rgba color;
        GradientSpec gradient;
        uint16_t bitmapId = 0;
        Matrix matrix;
    };
    std::vector<Fill> fills_;
    std::vector<std::pair<uint16_t, Rgba>> lines_;
    std::vector<Record> records_;
    int32_t x_ = 0, y_ = 0;
    int32_t minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
    bool any_ = false;
    uint16_t maxLineWidth_ = 0;
    void Extend(int32_t x, int32_t y);
};

class MovieWriter {
public:
    MovieWriter(int widthPx, int heightPx, double frameRate, uint8_t version = 8);

    void SetBackground(Rgba color);
    uint16_t DefineShape(const ShapeBuilder& shape, int version = 3);
    // A device font (DefineFont without outlines, DefineFontInfo with wide codes) holding `characters`.
    uint16_t DefineDeviceFont(const std::string& name, const std::u16string& characters);
    // Static text (DefineText) in a device font made by DefineDeviceFont with `characters`: one line of `text`
    // starting at (x, y) on the baseline, `height` high (all in twips). Characters the font lacks are left out.
    uint16_t DefineStaticText(uint16_t fontId,
                              const std::u16string& characters,
                              const std::u16string& text,
                              int32_t x,
                              int32_t y,
                              uint16_t height,
                              Rgba color);
    // DefineBitsLossless (opaque, 24-bit) or DefineBitsLossless2 (32-bit with alpha) of straight colours, rows
    // from the top.
    uint16_t DefineBitsLossless(int width, int height, const std::vector<Rgba>& pixels, bool withAlpha);
    // A bitmap tag of any kind: `code` with a fresh id followed by `rest`.
    uint16_t DefineBitmapTag(uint16_t code, const std::vector<uint8_t>& rest);
    void Place(uint16_t depth,
               uint16_t characterId,
               const Matrix& matrix = {},
               const std::optional<ColorTransform>& cx = std::nullopt);             // PlaceObject2
    void PlaceV1(uint16_t depth, uint16_t characterId, const Matrix& matrix = {});  // PlaceObject
    // PlaceObject2 of a clipping layer: the character masks the depths above it up to clipDepth.
    void PlaceClipLayer(uint16_t depth, uint16_t characterId, uint16_t clipDepth, const Matrix& matrix = {});
    void Move(uint16_t depth, const Matrix& matrix);      // PlaceObject2, move flag
    void Remove(uint16_t depth);                          // RemoveObject2
    void RemoveV1(uint16_t characterId, uint16_t depth);  // RemoveObject
    void Label(const std::string& label);
    void Actions(const ActionBuilder& actions);
    void ShowFrame();
    // Any tag; forceLong writes the long length form even for short bodies.
    void Tag(uint16_t code, const std::vector<uint8_t>& body, bool forceLong = false);

    // The finished file: "FWS" or zlib-compressed "CWS".
    std::vector<uint8_t> Build(bool compressed) const;
    uint16_t FrameCount() const { return frames_; }
    // A new character id, for definitions written with Tag.
    uint16_t NewId() { return nextId_++; }

private:
    int widthPx_, heightPx_;
    double frameRate_;
    uint8_t version_;
    uint16_t nextId_ = 1;
    uint16_t frames_ = 0;
    std::vector<uint8_t> tags_;
};

// One FSCommand call of a movie.
struct FsCommandCall {
    std::string command;
    std::string args;
};

// A movie that sends commands: frame i sends the calls of frames[i] in order, the last of them stops the timeline.
// Each labelled entry adds a frame after those with that label and its calls, which run only when the frame is
// called (TCallLabel, or a key press on the stand-in control through a label such as "key65").
std::vector<uint8_t> CommandMovie(int widthPx,
                                  int heightPx,
                                  double frameRate,
                                  const std::vector<std::vector<FsCommandCall>>& frames,
                                  const std::vector<std::pair<std::string, std::vector<FsCommandCall>>>& labelled = {});

}  // namespace swf
