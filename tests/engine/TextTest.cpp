// Fonts and text: glyph outlines read from the three font tags and drawn at the text's size, static text runs,
// text fields in an embedded font (alignment, metrics), and the HTML subset of text fields.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "EngineHarness.h"
#include "engine/render/StageRender.h"
#include "engine/text/FieldText.h"
#include "engine/text/HtmlText.h"
#include "engine/text/RichText.h"
#include "engine/text/TextLayout.h"
#include "swf/SwfBitIo.h"
#include "swf/SwfFont.h"
#include "swf/SwfRender.h"
#include "swf/SwfTextWriter.h"

namespace {

using enginetest::Code;

constexpr int kStage = 100;

// _root.createTextField("t", 1, 0, 0, width, 100), with the given flags (e.g. "html", "multiline") set true.
void CreateField(Code& c, int width = 100, std::initializer_list<const char*> flags = {}) {
    c.I(100).I(width).I(0).I(0).I(1).S("t").CallMethodOn("_root", "createTextField", 6).Op(0x17);
    for (const char* flag : flags) {
        c.GetVar("t").S(flag).a.PushBool(true);
        c.Op(0x4F);
    }
}

// A font of two glyphs in EM units times `unit` (1, or 20 for DefineFont3): 'A' a square 512 wide standing on the
// baseline, 1024 high; 'B' the same square's lower half. Advances 600 and 512.
uint16_t SquareFont(swf::MovieWriter& w, int version, int unit) {
    std::vector<swf::GlyphDefinition> glyphs(2);
    glyphs[0].code = u'A';
    glyphs[0].outline.Rectangle(0, -1024 * unit, 512 * unit, 0, glyphs[0].outline.AddFill({0, 0, 0, 255}));
    glyphs[0].advance = static_cast<int16_t>(600 * unit);
    glyphs[1].code = u'B';
    glyphs[1].outline.Rectangle(0, -512 * unit, 512 * unit, 0, glyphs[1].outline.AddFill({0, 0, 0, 255}));
    glyphs[1].advance = static_cast<int16_t>(512 * unit);
    return swf::DefineOutlineFont(w, version, "Squares", glyphs, static_cast<int16_t>(800 * unit),
                                  static_cast<int16_t>(224 * unit), static_cast<int16_t>(0));
}

struct Picture {
    std::vector<uint8_t> rgba;
    std::vector<std::string> trace;
    uint32_t At(int x, int y) const {
        size_t i = (static_cast<size_t>(y) * kStage + static_cast<size_t>(x)) * 4;
        return (uint32_t{rgba[i]} << 16) | (uint32_t{rgba[i + 1]} << 8) | rgba[i + 2];
    }
};

Picture Show(swf::MovieWriter& w) {
    w.ShowFrame();
    auto movie = std::make_shared<swf::Movie>(swf::ParseMovie(w.Build(false)));
    Picture p;
    engine::Player player(movie, [&p](const std::string& s) { p.trace.push_back(s); });
    player.Tick();
    p.rgba = engine::RenderStageRgba(player, kStage, kStage);
    return p;
}

swf::Matrix At(int32_t x, int32_t y) {
    swf::Matrix m;
    m.translateX = x;
    m.translateY = y;
    return m;
}

TEST(Text, FontTagsReadOutlinesCodesAndLayout) {
    for (int version : {1, 2, 3}) {
        SCOPED_TRACE(version);
        swf::MovieWriter w(kStage, kStage, 12, 8);
        const int unit = version == 3 ? 20 : 1;
        uint16_t id = SquareFont(w, version, unit);
        w.ShowFrame();
        swf::Movie m = swf::ParseMovie(w.Build(false));
        ASSERT_EQ(m.fonts.count(id), 1u);
        const swf::Font& f = m.fonts.at(id);
        EXPECT_EQ(f.name, "Squares");
        EXPECT_EQ(f.codes, (std::vector<uint16_t>{u'A', u'B'}));
        EXPECT_EQ(f.GlyphFor(u'B'), 1);
        EXPECT_EQ(f.GlyphFor(u'C'), -1);
        ASSERT_EQ(f.glyphs.size(), 2u);
        EXPECT_TRUE(f.HasOutlines());
        EXPECT_EQ(f.glyphs[0].bounds, (swf::Rect{0, 512 * unit, -1024 * unit, 0}));
        EXPECT_EQ(f.emSquare, version == 3 ? 20480 : 1024);
        EXPECT_EQ(f.hasLayout, version != 1);
        if (version != 1) {
            EXPECT_EQ(f.advances,
                      (std::vector<int16_t>{static_cast<int16_t>(600 * unit), static_cast<int16_t>(512 * unit)}));
            EXPECT_EQ(f.ascent, 800 * unit);
        }
    }
}

TEST(Text, DamagedFontOffsetsGiveEmptyGlyphsNotReadsPastTheTag) {
    // DefineFont2: two glyphs whose offsets point far past the tag, a code table inside it.
    std::vector<uint8_t> body = {1, 0, 0x00, 0, 1, 'X', 2, 0, 0xF0, 0xFF, 0xF0, 0xFF, 6, 0, 'a', 'b'};
    swf::Font f = swf::ParseFont2(body, false);
    ASSERT_EQ(f.glyphs.size(), 2u);
    EXPECT_FALSE(f.HasOutlines());
    EXPECT_EQ(f.codes, (std::vector<uint16_t>{'a', 'b'}));
    body[12] = 0x40;  // the code table now lies past the tag's end
    EXPECT_THROW(swf::ParseFont2(body, false), swf::FormatError);
    // DefineFont whose offset table claims more glyphs than the tag holds.
    EXPECT_EQ(swf::ParseFont(std::vector<uint8_t>{1, 0, 0x20, 0}).glyphs.size(), 16u);
}

// A damaged DefineText whose 32-bit advances add up past 32 bits: the next record (which gives no x of its own)
// starts at the largest position instead of an overflowed one.
TEST(Text, HugeAdvancesInStaticTextDoNotOverflow) {
    swf::BitWriter b;
    b.U16(7);
    b.WriteRect({0, 20, 0, 20});
    b.WriteMatrix({});
    b.Align();
    b.U8(1);            // glyph bits
    b.U8(32);           // advance bits
    b.U8(0x80 | 0x08);  // a record with a font (id, then height)
    b.U16(1);
    b.U16(400);
    b.U8(3);
    for (int i = 0; i < 3; ++i) {
        b.UBits(0, 1);
        b.SBits(INT32_MAX, 32);
    }
    b.Align();
    b.U8(0x80);  // no x: it goes on where the last record ended
    b.U8(1);
    b.UBits(0, 1);
    b.SBits(0, 32);
    b.Align();
    b.U8(0);
    swf::MovieWriter w(kStage, kStage, 12, 8);
    w.Tag(11, b.Take());
    w.ShowFrame();
    swf::Movie m = swf::ParseMovie(w.Build(false));
    ASSERT_EQ(m.texts.at(7).runs.size(), 2u);
    EXPECT_EQ(m.texts.at(7).runs[1].x, INT32_MAX);
}

// The same glyph in each font tag, at two text heights: 20 and 40 pixels high, 10 and 20 wide.
TEST(Text, GlyphIsDrawnAtTheTextHeightInEveryFontTag) {
    for (int version : {1, 2, 3}) {
        SCOPED_TRACE(version);
        swf::MovieWriter w(kStage, kStage, 12, 8);
        w.SetBackground({255, 255, 255, 255});
        uint16_t font = SquareFont(w, version, version == 3 ? 20 : 1);
        swf::TextRunDefinition small{font, 400, {255, 0, 0, 255}, 200, 800, {{0, 0}}};
        swf::TextRunDefinition large{font, 800, {0, 0, 255, 255}, 1000, 1800, {{0, 0}}};
        w.Place(1, swf::DefineRunText(w, {0, 2000, 0, 2000}, {small, large}, false));
        Picture p = Show(w);
        // Small: x 10..20, y 20..40 pixels.
        EXPECT_EQ(p.At(11, 21), 0xFF0000u);
        EXPECT_EQ(p.At(19, 39), 0xFF0000u);
        EXPECT_EQ(p.At(21, 30), 0xFFFFFFu);
        EXPECT_EQ(p.At(15, 19), 0xFFFFFFu);
        // Large: x 50..70, y 50..90 pixels.
        EXPECT_EQ(p.At(51, 51), 0x0000FFu);
        EXPECT_EQ(p.At(69, 89), 0x0000FFu);
        EXPECT_EQ(p.At(71, 70), 0xFFFFFFu);
        EXPECT_EQ(p.At(60, 48), 0xFFFFFFu);
    }
}

TEST(Text, StaticRunsFollowTheirAdvancesColoursAndTheClipsTransform) {
    swf::MovieWriter w(kStage, kStage, 12, 8);
    w.SetBackground({255, 255, 255, 255});
    uint16_t font = SquareFont(w, 2, 1);
    // Run 1: "AB" in red, 20 pixels high from (0, 20), the second glyph 30 pixels on. Run 2 (DefineText2): "A" in
    // half-transparent green at (0, 60).
    swf::TextRunDefinition one{font, 400, {255, 0, 0, 255}, 0, 400, {{0, 600}, {1, 0}}};
    swf::TextRunDefinition two{font, 400, {0, 255, 0, 128}, 0, 1200, {{0, 0}}};
    uint16_t text = swf::DefineRunText(w, {0, 2000, 0, 2000}, {one, two}, true);
    swf::ColorTransform noRed;
    noRed.multR = 0;
    noRed.addB = 255;
    w.Place(1, text, At(200, 0));
    w.Place(2, text, At(1200, 0), noRed);
    Picture p = Show(w);
    EXPECT_EQ(p.At(15, 10), 0xFF0000u);  // 'A' at x 10..20, y 0..20
    EXPECT_EQ(p.At(25, 10), 0xFFFFFFu);  // between the glyphs
    EXPECT_EQ(p.At(45, 15), 0xFF0000u);  // 'B' at x 40..50, lower half only
    EXPECT_EQ(p.At(45, 5), 0xFFFFFFu);
    EXPECT_EQ(p.At(15, 50), 0x7FFF7Fu);  // green over white at half
    EXPECT_EQ(p.At(65, 10), 0x0000FFu);  // the second placement: red taken out, blue added
}

TEST(Text, DeviceFontRunsStillGoToTheTextSink) {
    swf::MovieWriter w(kStage, kStage, 12, 8);
    uint16_t device = w.DefineDeviceFont("Arial", u"hi");
    uint16_t text = w.DefineStaticText(device, u"hi", u"hi", 100, 400, 240, {0, 0, 255, 255});
    w.Place(1, text);
    w.ShowFrame();
    swf::Movie m = swf::ParseMovie(w.Build(false));
    std::vector<uint32_t> pixels(kStage * kStage, 0);
    swf::Surface s{pixels.data(), kStage, kStage, kStage};
    swf::RenderOptions o;
    o.view = swf::ViewMatrix(m.stage, m.stage, s.Bounds(), swf::ScaleMode::kShowAll);
    o.dest = o.clip = s.Bounds();
    std::vector<swf::DeviceText> seen;
    o.text = [&](const swf::DeviceText& t) { seen.push_back(t); };
    swf::DisplayList list;
    list[1].characterId = text;
    swf::RenderDisplayList(m, list, s, o);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, u"hi");
    EXPECT_EQ(seen[0].fontName, "Arial");
    EXPECT_DOUBLE_EQ(seen[0].x, 5);
}

// A field 80 pixels wide at (10, 10) showing "AA" in the embedded font (each glyph 10 pixels wide and 20 high,
// advancing 600/1024 of 20 pixels): where the first glyph starts for each alignment, with the 2-pixel gutter each
// side and a 5-pixel left margin. The line's width counts the last glyph's advance.
TEST(Text, EditTextInAnEmbeddedFontIsAlignedInsideItsMargins) {
    const double advance = 600 * 20 / 1024.0, line = 2 * advance, room = 80 - 4 - 5;
    struct Case {
        uint8_t align;
        double firstX;  // pixels
    } cases[] = {{0, 10 + 2 + 5}, {1, 10 + 2 + 5 + room - line}, {2, 10 + 2 + 5 + (room - line) / 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        swf::MovieWriter w(kStage, kStage, 12, 8);
        w.SetBackground({255, 255, 255, 255});
        swf::EditTextDefinition f;
        f.bounds = {0, 1600, 0, 800};
        f.flags = 0x0800 | 0x0001;  // read-only, embedded outlines
        f.fontId = SquareFont(w, 2, 1);
        f.height = 400;
        f.color = {0, 0, 255, 255};
        f.layout = true;
        f.align = c.align;
        f.leftMargin = 100;
        f.text = "AA";
        w.Place(1, swf::DefineEditText(w, f), At(200, 200));
        Picture p = Show(w);
        // Baseline at 10 + 2 + ascent (800/1024 of 20 = 15.6) pixels: the glyphs cover y 7.6..27.6.
        const int first = static_cast<int>(std::ceil(c.firstX));
        EXPECT_EQ(p.At(first + 1, 20), 0x0000FFu);
        EXPECT_EQ(p.At(first - 2, 20), 0xFFFFFFu);
        EXPECT_EQ(p.At(static_cast<int>(std::ceil(c.firstX + 10)), 20), 0xFFFFFFu);  // between the glyphs
        EXPECT_EQ(p.At(static_cast<int>(std::ceil(c.firstX + advance)) + 1, 20), 0x0000FFu);
        EXPECT_EQ(p.At(first + 1, 5), 0xFFFFFFu);  // above the glyphs
    }
}

TEST(Text, FieldMetricsComeFromTheEmbeddedFont) {
    swf::MovieWriter w(kStage, kStage, 12, 8);
    swf::EditTextDefinition f;
    f.bounds = {0, 1000, 0, 1000};
    f.flags = 0x0800 | 0x0001 | 0x2000 | 0x4000;  // read-only, outlines, multiline, word wrap
    f.fontId = SquareFont(w, 3, 20);
    f.height = 400;
    f.layout = true;
    f.leading = 40;
    f.text = "AB";
    f.variable = "v";
    w.Place(1, swf::DefineEditText(w, f), {});
    swf::ActionBuilder a;
    a.Push("instance1").GetVariable().Push("textWidth").Op(0x4E).Op(0x26);
    a.Push("instance1").GetVariable().Push("textHeight").Op(0x4E).Op(0x26);
    // Five glyphs of 11.7 pixels in a 50-pixel field (46 after the gutters) wrap after three: "AAA" / "AA".
    a.Push("instance1").GetVariable().Push("text").Push("AAAAA").Op(0x4F);
    a.Push("instance1").GetVariable().Push("textWidth").Op(0x4E).Op(0x26);
    a.Push("instance1").GetVariable().Push("textHeight").Op(0x4E).Op(0x26);
    w.Actions(a);
    Picture p = Show(w);
    // "AB": 600 + 512 EM units at 20/1024 pixels each, in whole twips: 234 + 200 = 21.7 pixels, cut down to 21.
    // One line is ascent and descent (312 + 87 twips) with its leading (40 twips): 21.95, cut down to 21; two
    // lines have the leading only between them: 2 * 399 + 40 twips.
    EXPECT_EQ(p.trace, (std::vector<std::string>{"21", "21", "35", "41"}));
}

TEST(Text, HtmlSubsetToPlainText) {
    struct Case {
        const char* html;
        bool condense, multiline;
        const char* text;
    } cases[] = {
        {"&amp;&lt;p&gt;&quot;&apos;&nbsp;", false, true, "&<p>\"'\xC2\xA0"},
        {"&#65;&#x42;&#x1F600;&bogus;&", false, true, "AB\xF0\x9F\x98\x80&bogus;&"},
        {"<p>one</p><p>two</p>", false, true, "one\rtwo\r"},
        {"<p>one</p><p>two</p>", false, false, "onetwo"},
        {"a<br>b<BR/>c", false, true, "a\rb\rc"},
        {"<b>bold</b> <i>it</i><font color='#ff0000'>red</font>", false, true, "bold itred"},
        {"hello\nworld\r\n!", false, false, "hello\rworld\r!"},
        {"\n <p>t\ne s\tt </p> \n", true, false, "t e s t "},
        {" <b> one </b> <b> two </b> ", true, true, " one  two "},
        {"<b> \n </b>", true, true, ""},
        {"<p>open<p>inner</p>next</p>", false, true, "openinner\rnext"},
        {" <p>a</p> <p>b</p> ", false, true, " a\r b\r "},
        {" <li>a</li> <li>b</li> ", false, true, " \ra\r \rb\r "},
        {"text<li>a<li>b</li>c</li>d", false, true, "text\ra\rb\rc\rd"},
        {"text<li>a<li>b</li>c</li>d", false, false, "textabcd"},
        {"text<unclosed", false, true, "text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(engine::text::HtmlToText(c.html, c.condense, c.multiline), c.text);
    }
}

// Markup read into runs of formats and written back as the player writes it.
TEST(Text, MarkupIsReadIntoRunsAndWrittenBackNested) {
    engine::FieldFormat base;
    base.font = "Sans";
    base.size = 6;
    auto p = [](const char* open, const char* color = "#000000", const char* size = "6") {
        return std::string(open) + "<FONT FACE=\"Sans\" SIZE=\"" + size + "\" COLOR=\"" + color +
               "\" LETTERSPACING=\"0\" KERNING=\"0\">";
    };
    const std::string P = p("<P ALIGN=\"LEFT\">"), LI = p("<LI>"), end = "</FONT></P>";
    struct Case {
        const char* html;
        bool multiline;
        std::string markup;
    } cases[] = {
        {"", true, ""},
        {"a&lt;b&amp;", true, P + "a&lt;b&amp;" + end},
        {"<b>x</b>y<i><u>z</u></i>", false, P + "<B>x</B>y<I><U>z</U></I>" + end},
        // A font that differs from the one open nests inside it; one back in an outer font closes those inside.
        {"a<font color='#aaaaaa'>b<font size='16'>c</font></font>", false,
         P + "a<FONT COLOR=\"#AAAAAA\">b<FONT SIZE=\"16\">c</FONT></FONT>" + end},
        {"a<font color='#aaaaaa'>b</font>c", false, P + "a<FONT COLOR=\"#AAAAAA\">b</FONT>c" + end},
        {"<font color='#aaaaaa'>a</font>b", false,
         p("<P ALIGN=\"LEFT\">", "#AAAAAA") + "a<FONT COLOR=\"#000000\">b</FONT>" + end},
        {"<a href='u' target='t'>x</a>", false, P + "<A HREF=\"u\" TARGET=\"t\">x</A>" + end},
        // Sizes are whole, from 1 to 127, "+n" and "-n" relative, and no number changes nothing; a closing tag that
        // is not the innermost is left out.
        {"<font size='+2.7'>a<font size='-1'>b<font size='300'>c</font></font></font>", false,
         p("<P ALIGN=\"LEFT\">", "#000000", "8") + "a<FONT SIZE=\"7\">b<FONT SIZE=\"127\">c</FONT></FONT>" + end},
        {"<b>a<i>b</b>c</i>", false, P + "<B>a</B><B><I>bc</I></B>" + end},
        {"<font size='0'>a<font size='x'>b</font></font>", false, p("<P ALIGN=\"LEFT\">", "#000000", "1") + "ab" + end},
        // Paragraph formats: list items, alignment, and the margins and leading of <textformat>.
        {"<li>x</li>y", true, LI + "x</FONT></LI>" + P + "y" + end},
        {"<textformat leading='2'><p align='right'>x</p></textformat>", true,
         "<TEXTFORMAT LEADING=\"2\">" + p("<P ALIGN=\"RIGHT\">") + "x" + end + "</TEXTFORMAT>"},
        // An empty paragraph shows its newline's format; a newline in another format than the text before it is
        // an empty run.
        {"<b>\n</b>x", false, P + "<B></B>" + end + P + "x" + end},
        {"<p>a<font color='#121212'></font>b</p>", true, P + "ab<FONT COLOR=\"#121212\"></FONT>" + end},
        {"<p><font color='#121212'>a</font></p>", true, p("<P ALIGN=\"LEFT\">", "#121212") + "a" + end},
        {"<i>t<li></li></i>", true, P + "<I>t</I>" + end + LI + "<I></I></FONT></LI>"},
        {"<textformat tabstops='4,8.5'><p>x</p></textformat>", true,
         "<TEXTFORMAT TABSTOPS=\"4,8\">" + P + "x" + end + "</TEXTFORMAT>"},
        // The newline a </p> writes carries no link.
        {"<a href='u'>\n<p></p></a>", true, P + "<A HREF=\"u\" TARGET=\"\"></A>" + end + P + end},
        // A </p> closes its paragraph while a list item inside it stays open.
        {"<p><li><p>x</p></li></p>", true, LI + "x</FONT></LI>" + LI + "</FONT></LI>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(engine::text::RichToHtml(engine::text::HtmlToRich(c.html, false, c.multiline, base)), c.markup);
    }
}

TEST(Text, HtmlFieldsReadMarkupAndPasswordFieldsShowStars) {
    Code c;
    CreateField(c, 100, {"html", "multiline"});
    c.GetVar("t").S("htmlText").S("<p>x &amp; y</p>").Op(0x4F);
    c.GetVar("t").S("text").Op(0x4E).Trace();
    c.GetVar("t").S("htmlText").Op(0x4E).Trace();
    c.GetVar("t").S("html").a.PushBool(false);
    c.Op(0x4F);
    c.GetVar("t").S("htmlText").S("<b>raw</b>").Op(0x4F);
    c.GetVar("t").S("text").Op(0x4E).Trace();
    enginetest::Run r = enginetest::RunCode(c);
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[0], "x & y\r");
    EXPECT_EQ(r.lines[1].find("<P ALIGN=\"LEFT\"><FONT FACE=\"Times New Roman\" SIZE=\"12\""), 0u);
    EXPECT_NE(r.lines[1].find(">x &amp; y</FONT></P>"), std::string::npos);
    EXPECT_EQ(r.lines[2], "<b>raw</b>");
    // A password field shows one star per character; its text stays as it is.
    engine::Clip* field = r.player->Root()->children.begin()->second;
    field->text.password = true;
    EXPECT_EQ(engine::ShownText(field), u"**********");
}

TEST(Text, FieldFormatsAreReadAndWrittenThroughTextFormats) {
    Code c;
    CreateField(c);
    for (const char* field : {"font", "size", "align", "kerning"}) {
        c.CallMethodOn("t", "getTextFormat", 0).S(field).Op(0x4E).Trace();
    }
    // tf = new TextFormat(); tf.bold = true; tf.size = 20; t.setTextFormat(tf)
    c.S("tf").I(0).S("TextFormat").Op(0x40).Op(0x1D);
    c.GetVar("tf").S("bold").a.PushBool(true);
    c.Op(0x4F);
    c.GetVar("tf").S("size").I(20).Op(0x4F);
    c.GetVar("tf").CallMethodOn("t", "setTextFormat", 1).Op(0x17);
    for (const char* method : {"getTextFormat", "getNewTextFormat"}) {
        c.CallMethodOn("t", method, 0).S("bold").Op(0x4E).Trace();
        c.CallMethodOn("t", method, 0).S("size").Op(0x4E).Trace();
    }
    c.CallMethodOn("t", "getTextFormat", 0).S("font").Op(0x4E).Trace();  // unset fields are kept
    enginetest::Run r = enginetest::RunCode(c);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"Times New Roman", "12", "left", "false", "true", "20", "false", "12",
                                                 "Times New Roman"}));
}

// setTextFormat on a range: character fields for those characters, paragraph fields for the paragraphs touched;
// getTextFormat of mixed characters gives null where they differ; text assigned later takes the field's format.
TEST(Text, FormatsOfRangesAndMixedRuns) {
    Code c;
    CreateField(c, 100, {"html", "multiline"});
    c.GetVar("t").S("text").S("ab\rcd").Op(0x4F);
    c.S("tf").I(0).S("TextFormat").Op(0x40).Op(0x1D);
    c.GetVar("tf").S("bold").a.PushBool(true);
    c.Op(0x4F);
    c.GetVar("tf").S("align").S("right").Op(0x4F);
    c.GetVar("tf").I(3).I(1).CallMethodOn("t", "setTextFormat", 3).Op(0x17);  // "b\r"
    auto read = [&](const char* field, std::vector<int> args) {
        for (auto it = args.rbegin(); it != args.rend(); ++it) {
            c.I(*it);
        }
        c.CallMethodOn("t", "getTextFormat", static_cast<int>(args.size())).S(field).Op(0x4E).Trace();
    };
    read("bold", {});
    read("bold", {0});
    read("bold", {1});
    read("bold", {1, 3});
    read("align", {});
    read("align", {0});
    read("align", {4});
    c.GetVar("t").S("htmlText").Op(0x4E).Trace();
    c.GetVar("t").S("text").S("xy").Op(0x4F);
    read("bold", {});
    enginetest::Run r = enginetest::RunCode(c);
    const std::string font =
        "<FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\" LETTERSPACING=\"0\" KERNING=\"0\">";
    EXPECT_EQ(r.lines, (std::vector<std::string>{"null", "false", "true", "true", "null", "right", "left",
                                                 "<P ALIGN=\"RIGHT\">" + font + "a<B>b</B></FONT></P>" +
                                                     "<P ALIGN=\"LEFT\">" + font + "cd</FONT></P>",
                                                 "false"}));
}

// Focus moves between a field and a clip: the loser hears onKillFocus, the gainer onSetFocus, then Selection's
// listeners; a second setFocus to the same target and a path that names nothing change nothing. A clip given the
// focus rolls over and out after the script, each time it is given it; a field does not.
TEST(Text, SelectionMovesTheFocusAndTellsBothSidesAndTheListeners) {
    Code c;
    CreateField(c);
    c.I(2).S("m").CallMethodOn("_root", "createEmptyMovieClip", 2).Op(0x17);
    // Handlers that trace their name and argument: function(x) { trace(name + " " + x); }
    auto handler = [&](const std::string& on, const std::string& event, int params) {
        // The parameters are in registers 1 and 2.
        Code trace;
        trace.S(on + "." + event);
        if (params >= 1) {
            trace.S(" ").Op(0x47).a.Op(0x96, {4, 1});
            trace.Op(0x47);
        }
        if (params == 2) {
            trace.S(" ").Op(0x47).a.Op(0x96, {4, 2});
            trace.Op(0x47);
        }
        trace.Trace();
        std::vector<std::string> names = {"a", "b"};
        names.resize(static_cast<size_t>(params));
        c.GetVar(on).S(event).Function2("", names, 3, 0, trace).Op(0x4F);
    };
    handler("t", "onSetFocus", 1);
    handler("t", "onKillFocus", 1);
    handler("m", "onSetFocus", 1);
    handler("m", "onRollOver", 0);
    handler("m", "onRollOut", 0);
    handler("t", "onRollOver", 0);
    c.S("l").I(0).Op(0x43).Op(0x1D);  // l = {}
    handler("l", "onSetFocus", 2);
    c.GetVar("l").CallMethodOn("Selection", "addListener", 1).Op(0x17);
    for (const std::string target : {"t", "t", "m", "m"}) {
        c.GetVar(target).CallMethodOn("Selection", "setFocus", 1).Trace();
    }
    c.S("nothing").CallMethodOn("Selection", "setFocus", 1).Trace();  // a path that names no clip
    c.CallMethodOn("Selection", "getFocus", 0).Trace();
    c.a.PushNull();
    c.CallMethodOn("Selection", "setFocus", 1).Op(0x17);
    c.CallMethodOn("Selection", "getFocus", 0).Trace();
    enginetest::Run r = enginetest::RunCode(c);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"t.onSetFocus null", "l.onSetFocus null _level0.t", "true", "true",
                                                 "t.onKillFocus _level0.m", "m.onSetFocus _level0.t",
                                                 "l.onSetFocus _level0.t _level0.m", "true", "true", "false",
                                                 "_level0.m", "l.onSetFocus _level0.m null", "null", "m.onRollOver",
                                                 "m.onRollOut", "m.onRollOver", "m.onRollOut"}));
}

TEST(Text, LayoutBreaksAtNewlinesAndWrapsAtSpaces) {
    engine::text::Style s;  // device font: fixed advances
    s.size = 200;
    s.boxWidth = 2 * engine::text::kGutter + engine::text::Advance(s, u'a') * 7;
    engine::text::Layout plain = engine::text::LayOut(u"aaa aaa aaa\rb", s);
    ASSERT_EQ(plain.lines.size(), 2u);  // no wrap: only the newline breaks
    s.wordWrap = true;
    engine::text::Layout wrapped = engine::text::LayOut(u"aaa aaa aaa\rb", s);
    ASSERT_EQ(wrapped.lines.size(), 3u);
    EXPECT_EQ(wrapped.lines[0].glyphs.size(), 8u);  // "aaa aaa " (the space stays at the line's end)
    EXPECT_EQ(wrapped.lines[1].glyphs.size(), 3u);
    EXPECT_EQ(wrapped.lines[1].glyphs.front().x, 0);
    EXPECT_GT(wrapped.lines[1].baseline, wrapped.lines[0].baseline);
    // The widest line with the space it was broken at.
    EXPECT_DOUBLE_EQ(wrapped.textWidth, engine::text::Advance(s, u'a') * 6 + engine::text::Advance(s, u' ') * 2);
    EXPECT_EQ(engine::text::LayOut(u"a\r\nb", s).lines.size(), 3u);  // "\r\n" is two line breaks
    // A word longer than the line is broken inside.
    EXPECT_EQ(engine::text::LayOut(u"aaaaaaaaaa", s).lines.size(), 2u);
    EXPECT_EQ(engine::text::LayOut(u"", s).textHeight, 0);
}

// Runs in a device font (ascent 0.9 and descent 0.22 of the size, 'a' 0.5 wide, 'B' 0.66, a space 0.25) in a
// field whose room between the gutters is 1000 twips: each glyph advances in its own run's size and spacing, a
// line's baseline is its largest ascent under the previous line's largest descent and its paragraph's leading,
// and alignment, block indent and leading come from a paragraph's first character.
TEST(Text, LayoutOfRunsInTheirOwnSizesAndParagraphFormats) {
    using engine::text::Align;
    using engine::text::StyleRun;
    auto run = [](size_t length, double size, auto&& change) {
        StyleRun r{length, {}};
        r.style.size = size;
        r.style.boxWidth = 1000 + 2 * engine::text::kGutter;
        r.style.wordWrap = true;
        change(r.style);
        return r;
    };
    auto plain = [](engine::text::Style&) {};
    struct LineWant {
        size_t glyphs;
        double x, baseline, width;
    };
    struct Case {
        const char* name;
        std::u16string text;
        std::vector<StyleRun> runs;
        std::vector<LineWant> lines;
        double textHeight;
    } cases[] = {
        // "aa" 10 pixels high, "BB" 20 with a pixel of letter spacing; the next line is small again.
        {"mixed sizes on one line",
         u"aaBB\ra",
         {run(2, 200, plain), run(2, 400, [](auto& s) { s.letterSpacing = 20; }), run(2, 200, plain)},
         {{4, 40, 40 + 360, 200 + 2 * 284}, {1, 40, 40 + 360 + 88 + 180, 100}},
         360 + 88 + 180 + 44},
        // The first paragraph is right-aligned with a leading of 100 although its second character says
        // otherwise; the second is centred in what its block indent leaves.
        {"two paragraphs",
         u"ab\rcd",
         {run(1, 200, [](auto& s) { s.align = Align::kRight, s.leading = 100; }), run(2, 200, plain),
          run(2, 200, [](auto& s) { s.align = Align::kCenter, s.blockIndent = 100; })},
         {{2, 40 + 800, 40 + 180, 200}, {2, 40 + 100 + 350, 40 + 180 + 44 + 100 + 180, 200}},
         180 + 44 + 100 + 180 + 44},
        // "aa bbb aa" would fit on one line in the small size; in three times that size "bbb" goes to a line of
        // its own, which is as tall as its largest run.
        {"word wrap with a large run",
         u"aa bbb aa",
         {run(3, 200, plain), run(3, 600, plain), run(3, 200, plain)},
         {{3, 40, 40 + 180, 250}, {4, 40, 40 + 180 + 44 + 540, 950}, {2, 40, 40 + 180 + 44 + 540 + 132 + 180, 200}},
         180 + 44 + 540 + 132 + 180 + 44},
        // An empty paragraph is as tall as its newline's size.
        {"empty paragraph",
         u"a\r\rb",
         {run(2, 200, plain), run(1, 600, plain), run(1, 200, plain)},
         {{1, 40, 40 + 180, 100}, {0, 40, 40 + 180 + 44 + 540, 0}, {1, 40, 40 + 180 + 44 + 540 + 132 + 180, 100}},
         180 + 44 + 540 + 132 + 180 + 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const engine::text::Layout layout = engine::text::LayOut(c.text, c.runs);
        ASSERT_EQ(layout.lines.size(), c.lines.size());
        double widest = 0;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            SCOPED_TRACE(i);
            const engine::text::Line& l = layout.lines[i];
            EXPECT_EQ(l.glyphs.size(), c.lines[i].glyphs);
            EXPECT_NEAR(l.x, c.lines[i].x, 1e-9);
            EXPECT_NEAR(l.baseline, c.lines[i].baseline, 1e-9);
            EXPECT_NEAR(l.width, c.lines[i].width, 1e-9);
            widest = std::max(widest, c.lines[i].width);
        }
        EXPECT_NEAR(layout.textWidth, widest, 1e-9);
        EXPECT_NEAR(layout.textHeight, c.textHeight, 1e-9);
    }
}

// textWidth and textHeight of markup in two sizes, in the device font: "AB" 30 pixels high (19.8 pixels each) and
// "ab" 12 (6 each) on the first line, "ab" alone on the second.
TEST(Text, TextWidthAndHeightFollowTheRuns) {
    Code c;
    CreateField(c, 200, {"html", "multiline"});
    c.GetVar("t").S("htmlText").S("<font size='30'>AB</font>ab").Op(0x4F);
    c.GetVar("t").S("textWidth").Op(0x4E).Trace();
    c.GetVar("t").S("textHeight").Op(0x4E).Trace();
    c.GetVar("t").S("htmlText").S("<font size='30'>AB</font>ab<br>ab").Op(0x4F);
    c.GetVar("t").S("textHeight").Op(0x4E).Trace();
    // A leading of 10 pixels set on all of "a\r\nb": "\r\n" closes the first paragraph, so the empty line
    // between its two breaks has that paragraph's leading too.
    c.GetVar("t").S("text").S("a\r\nb").Op(0x4F);
    c.S("tf").I(0).S("TextFormat").Op(0x40).Op(0x1D);
    c.GetVar("tf").S("leading").I(10).Op(0x4F);
    c.GetVar("tf").CallMethodOn("t", "setTextFormat", 1).Op(0x17);
    c.I(2).CallMethodOn("t", "getTextFormat", 1).S("leading").Op(0x4E).Trace();
    c.GetVar("t").S("textHeight").Op(0x4E).Trace();
    enginetest::Run r = enginetest::RunCode(c);
    // 2 * 396 + 2 * 120 twips; ascent 540 and descent 132 on the first line; 216 and 52.8 on the second; three
    // lines of 268.8 twips and two leadings of 200.
    EXPECT_EQ(r.lines, (std::vector<std::string>{"51", "33", "47", "10", "60"}));
}

// An HTML field in the embedded font, 25.6 pixels high (ascent 20, 'A' 12.8 wide advancing 15), at (10, 10):
// "A", a red "A", an underlined "A" and a "B" 32 pixels high (ascent 25, 16 wide and high), each in its colour,
// all on the baseline the large run sets (12 + 25 pixels down).
TEST(Text, FieldRunsAreDrawnInTheirOwnColoursSizesAndUnderlines) {
    swf::MovieWriter w(kStage, kStage, 12, 8);
    w.SetBackground({255, 255, 255, 255});
    swf::EditTextDefinition f;
    f.bounds = {0, 1600, 0, 1200};
    f.flags = 0x0800 | 0x0001 | 0x0002;  // read-only, embedded outlines, HTML
    f.fontId = SquareFont(w, 2, 1);
    f.height = 512;
    f.text = "A<font color='#ff0000'>A</font><u>A</u><font size='32'>B</font>";
    w.Place(1, swf::DefineEditText(w, f), At(200, 200));
    Picture p = Show(w);
    // Glyphs at x 12, 27, 42 and 57; the "A"s cover y 11.4..37, the "B" 21..37.
    struct Expected {
        int x, y;
        uint32_t color;
    };
    const Expected pixels[] = {
        {18, 20, 0x000000u},
        {33, 20, 0xFF0000u},
        {48, 20, 0x000000u},
        {18, 12, 0x000000u},
        {18, 9, 0xFFFFFFu},  // above the "A"s, on the baseline of the large run
        {65, 30, 0x000000u},
        {65, 18, 0xFFFFFFu},
        // The underline: a pixel under the baseline, the underlined glyph's advance long.
        {50, 38, 0x000000u},
        {56, 38, 0x000000u},
        {50, 40, 0xFFFFFFu},
        {33, 38, 0xFFFFFFu},
        {60, 38, 0xFFFFFFu},
    };
    for (const Expected& e : pixels) {
        EXPECT_EQ(p.At(e.x, e.y), e.color) << e.x << ", " << e.y;
    }
}

}  // namespace
