// The parsed form of a SWF file: header, shape dictionary and the control tags of each frame.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "swf/SwfBitIo.h"
#include "swf/SwfTypes.h"

namespace swf {

// A gradient's colours: up to 15 stops at ratios 0-255 across the gradient square (-16384 to 16384 twips in the
// gradient's own space, mapped into the shape by the fill's matrix).
struct GradientStop {
    uint8_t ratio = 0;
    Rgba color;
};

enum class SpreadMode : uint8_t { kPad = 0, kReflect = 1, kRepeat = 2 };
enum class Interpolation : uint8_t { kRgb = 0, kLinearRgb = 1 };

struct Gradient {
    SpreadMode spread = SpreadMode::kPad;
    Interpolation interpolation = Interpolation::kRgb;
    double focalPoint = 0;  // focal radial gradients: -1 to 1 along the x axis of the circle
    std::vector<GradientStop> stops;
};

// A decoded bitmap character: premultiplied 0xAARRGGBB pixels, rows from the top. A bitmap that could not be
// decoded has no pixels and says why.
struct Bitmap {
    uint16_t id = 0;
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    std::string error;
};

enum class FillKind : uint8_t { kSolid, kLinearGradient, kRadialGradient, kFocalGradient, kBitmap };

struct FillStyle {
    Rgba color;  // solid fills; for gradients the average of their colours (where a single colour must do)
    bool visible = true;
    FillKind kind = FillKind::kSolid;
    Matrix matrix;  // gradient square or bitmap pixels (1 pixel = 1 twip before it) to shape coordinates
    Gradient gradient;
    uint16_t bitmapId = 0;
    bool repeat = true;                    // bitmap fills: tiled, or the edge pixels extend beyond the bitmap
    bool smooth = true;                    // bitmap fills: bilinear sampling instead of the nearest pixel
    std::shared_ptr<const Bitmap> bitmap;  // resolved when the movie is read; none: not drawn
};

enum class CapStyle : uint8_t { kRound = 0, kNone = 1, kSquare = 2 };
enum class JoinStyle : uint8_t { kRound = 0, kBevel = 1, kMiter = 2 };

// A line style: width and colour; lines of DefineShape4 may choose their caps and joins and paint with a fill.
struct LineStyle {
    uint16_t width = 0;  // twips
    Rgba color;
    CapStyle startCap = CapStyle::kRound, endCap = CapStyle::kRound;
    JoinStyle join = JoinStyle::kRound;
    double miterLimit = 3;  // miter joins: how far the point may reach, in half widths
    bool noClose = false;   // a path that comes back to its start keeps its caps
    bool hasFill = false;   // the stroke is painted with `fill` instead of `color`
    FillStyle fill;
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

// A morph shape (DefineMorphShape, DefineMorphShape2): the shape at ratio 0 and at ratio 65535, with the same
// styles (their start and end values) and edges that pair one to one. Drawn in between at the ratio of its
// placement.
struct MorphShape {
    uint16_t id = 0;
    Shape start, end;
};

// The shape a morph shows at `ratio` (0 to 1): points, widths, colours, gradient stops and matrices interpolated
// linearly; an edge straight at one end and curved at the other is a curve throughout.
Shape MorphAt(const MorphShape& morph, double ratio);

// A display list change: PlaceObject, PlaceObject2, RemoveObject or RemoveObject2.
struct DisplayOp {
    bool remove = false;
    bool move = false;  // PlaceObject2 with the move flag: modify what is at the depth
    uint16_t depth = 0;
    std::optional<uint16_t> characterId;
    std::optional<Matrix> matrix;
    std::optional<ColorTransform> colorTransform;
    std::optional<std::string> name;
    std::optional<uint16_t> ratio;
    std::optional<uint16_t> clipDepth;
    std::optional<std::string> className;  // PlaceObject3: a class exported under this name
    struct ClipAction {
        uint32_t events = 0;  // clip event flags (load 0x01 ... see engine)
        uint8_t keyCode = 0;
        std::vector<uint8_t> code;
    };
    std::vector<ClipAction> clipActions;
    uint32_t actionsBefore = 0;  // DoAction tags of the same frame that come before this one
};

// How a sound is started (SOUNDINFO): its sync flags, the part played, loops and a volume envelope.
struct SoundInfo {
    bool syncStop = false;        // stops the sound instead of starting it
    bool syncNoMultiple = false;  // not started again while it plays
    bool hasInPoint = false, hasOutPoint = false;
    uint32_t inPoint = 0, outPoint = 0;  // in samples at 44.1 kHz
    uint16_t loops = 1;
    struct EnvelopePoint {
        uint32_t position = 0;         // in samples at 44.1 kHz
        uint16_t left = 0, right = 0;  // 0 to 32768
    };
    std::vector<EnvelopePoint> envelope;
};

// A StartSound (by character) or StartSound2 (by class name) of a frame.
struct SoundStart {
    uint16_t soundId = 0;
    std::string className;  // StartSound2
    SoundInfo info;
};

// A timeline's streaming sound (SoundStreamHead, SoundStreamHead2): how the blocks its frames carry are encoded.
struct StreamHead {
    uint8_t format = 0;  // as SoundDefinition::format
    uint8_t rateIndex = 0;
    bool is16Bit = false;
    bool stereo = false;
    uint16_t samplesPerFrame = 0;
};

struct Frame {
    std::vector<SoundStart> soundStarts;  // in tag order, started when the frame is entered
    // The frame's SoundStreamBlock: the next part of the timeline's streaming sound, mixed when the frame plays.
    std::optional<std::vector<uint8_t>> streamBlock;
    std::vector<DisplayOp> ops;
    std::vector<std::vector<uint8_t>> actions;  // DoAction bodies in file order
    std::string label;                          // empty when the frame has none
    std::vector<std::string> labels;            // every label of the frame, the first is `label`
    // DoInitAction bodies with the sprite they initialise, run once before the frame's actions.
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> initActions;
};

// A sprite's own timeline.
struct Sprite {
    uint16_t id = 0;
    uint16_t declaredFrameCount = 0;
    std::vector<Frame> frames;  // at least one
    // Its tags end with ShowFrame and End: only then does the sprite loop (an unfinished one stays at its end).
    bool complete = true;
    std::optional<StreamHead> streamHead;
    int FindLabel(const std::string& label) const;
};

// The text field parts the engine uses.
struct EditText {
    uint16_t id = 0;
    Rect bounds;
    uint16_t flags = 0;  // the DefineEditText flag word, high byte first
    std::string variable;
    std::string initialText;
    uint16_t maxLength = 0;
    uint16_t fontHeight = 0;
    Rgba color;
    uint16_t fontId = 0;  // 0: none named
    // Layout (with the layout flag): 0 left, 1 right, 2 centre, 3 justify; margins, indent and leading in twips.
    bool hasLayout = false;
    uint8_t align = 0;
    uint16_t leftMargin = 0, rightMargin = 0, indent = 0;
    int16_t leading = 0;
};

struct ButtonRecord {
    uint8_t states = 0;  // 1 up, 2 over, 4 down, 8 hit
    uint16_t characterId = 0;
    uint16_t depth = 0;
    Matrix matrix;
};

struct Button {
    uint16_t id = 0;
    bool trackAsMenu = false;
    std::vector<ButtonRecord> records;
    struct Action {
        uint16_t conditions = 0;
        std::vector<uint8_t> code;
    };
    std::vector<Action> actions;
};

// A font: DefineFont, DefineFont2 or DefineFont3 with DefineFontInfo. Glyph i stands for character codes[i]; a
// font whose glyphs have no outlines is drawn by the system under its name.
struct Font {
    uint16_t id = 0;
    std::string name;
    std::vector<uint16_t> codes;
    // Glyph outlines in EM units (fill style 1 is the glyph), y down from the baseline; empty for device fonts.
    std::vector<Shape> glyphs;
    double emSquare = 1024;                    // 20480 for DefineFont3, whose coordinates are in twentieths
    bool hasLayout = false;                    // advances, ascent, descent and leading below are the font's own
    std::vector<int16_t> advances;             // EM units, one per glyph when hasLayout
    int ascent = 0, descent = 0, leading = 0;  // EM units
    bool bold = false, italic = false;
    bool HasOutlines() const;
    // The glyph standing for `code`, or -1.
    int GlyphFor(uint16_t code) const;
};
using DeviceFont = Font;

// One run of static text: glyphs of one font, size and colour from a start point on the baseline.
struct TextRun {
    uint16_t fontId = 0;
    Rgba color;
    int32_t x = 0, y = 0;  // twips, in the text's own space
    uint16_t height = 0;   // twips
    std::vector<uint16_t> glyphs;
    std::vector<int32_t> advances;  // twips, one per glyph: where the next glyph starts
};

// Static text (DefineText, DefineText2).
struct StaticText {
    uint16_t id = 0;
    Rect bounds;
    Matrix matrix;
    std::vector<TextRun> runs;
};

// An event sound (DefineSound): its format and the encoded samples.
struct SoundDefinition {
    uint16_t id = 0;
    uint8_t format = 0;     // 0 native-endian PCM, 1 ADPCM, 2 MP3, 3 little-endian PCM, ...
    uint8_t rateIndex = 0;  // 5.5, 11, 22 or 44 kHz
    bool is16Bit = false;
    bool stereo = false;
    uint32_t sampleCount = 0;  // per channel
    std::vector<uint8_t> data;
};

enum class CharacterKind { kShape, kSprite, kEditText, kButton, kText, kBitmap, kFont, kSound, kMorphShape, kOther };

struct Movie {
    uint8_t version = 0;
    bool compressed = false;
    uint32_t fileLength = 0;
    Rect stage;
    double frameRate = 0;  // frames per second
    uint16_t declaredFrameCount = 0;
    std::optional<Rgba> background;
    std::map<uint16_t, Shape> shapes;
    std::map<uint16_t, MorphShape> morphs;
    std::vector<Frame> frames;             // at least one
    std::optional<StreamHead> streamHead;  // the main timeline's streaming sound
    std::map<uint16_t, Sprite> sprites;
    std::map<uint16_t, EditText> editTexts;
    std::map<uint16_t, Button> buttons;
    std::map<uint16_t, Font> fonts;
    std::map<uint16_t, StaticText> texts;
    std::map<uint16_t, SoundDefinition> sounds;
    std::map<uint16_t, std::shared_ptr<const Bitmap>> bitmaps;  // DefineBits* and DefineBitsLossless*
    std::vector<uint8_t> jpegTables;                            // JPEGTables, shared by DefineBits
    std::map<uint16_t, CharacterKind> characters;               // every defined character
    std::map<std::string, uint16_t> exports;                    // ExportAssets: name -> character
    uint16_t maxRecursion = 256;                                // ScriptLimits
    uint16_t scriptTimeoutSeconds = 15;
    bool truncated = false;    // lenient parsing stopped at a damaged tag
    uint64_t bitmapBytes = 0;  // decoded bitmap pixels held, in bytes

    // Frame index of a label (compared without regard to case), or -1.
    int FindLabel(const std::string& label) const;
};

// Largest uncompressed movie accepted: a bound for the memory a damaged length field can claim.
constexpr uint32_t kMaxMovieBytes = 64u * 1024 * 1024;

// Header and all tags. Throws FormatError for a wrong signature, a truncated or damaged file.
Movie ParseMovie(std::span<const uint8_t> file);

// As ParseMovie, but a damaged tag ends the movie there (truncated is set) instead of failing the whole file;
// a shape that cannot be read is left out. Still throws FormatError for a bad header.
Movie ParseMovieLenient(std::span<const uint8_t> file);

// The bytes after the 8-byte header, inflated for "CWS". Throws FormatError.
std::vector<uint8_t> MovieBody(std::span<const uint8_t> file);

Shape ParseShape(std::span<const uint8_t> body, int version);

// Largest bitmap decoded (pixels): a bound for the memory a damaged size field can claim.
constexpr uint32_t kMaxBitmapPixels = 4096u * 4096u;
// Largest total of decoded bitmap pixels (bytes) one movie may hold.
constexpr uint64_t kMaxBitmapBytesPerMovie = 256ull * 1024 * 1024;

// Decodes a bitmap tag's body (DefineBits with the movie's JPEG tables, DefineBitsJPEG2/3/4, DefineBitsLossless and
// DefineBitsLossless2). Never throws: a damaged or unsupported bitmap comes back with its error set and no pixels.
Bitmap DecodeBitmap(uint16_t code, std::span<const uint8_t> body, std::span<const uint8_t> jpegTables);

}  // namespace swf
