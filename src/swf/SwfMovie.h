// The parsed form of a SWF file: header, shape dictionary and the control tags of each frame.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "swf/SwfBitIo.h"
#include "swf/SwfTypes.h"

namespace swf {

struct FillStyle {
    Rgba color;           // solid fills; gradients are shown as the average of their colours
    bool visible = true;  // bitmap fills are not drawn
};

struct LineStyle {
    uint16_t width = 0;  // twips
    Rgba color;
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

struct Frame {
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
    std::vector<Frame> frames;  // at least one
    std::map<uint16_t, Sprite> sprites;
    std::map<uint16_t, EditText> editTexts;
    std::map<uint16_t, Button> buttons;
    std::map<uint16_t, Font> fonts;
    std::map<uint16_t, StaticText> texts;
    std::map<uint16_t, SoundDefinition> sounds;
    std::map<uint16_t, CharacterKind> characters;  // every defined character
    std::map<std::string, uint16_t> exports;       // ExportAssets: name -> character
    uint16_t maxRecursion = 256;                   // ScriptLimits
    uint16_t scriptTimeoutSeconds = 15;
    bool truncated = false;  // lenient parsing stopped at a damaged tag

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

}  // namespace swf
