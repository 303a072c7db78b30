#include "engine/text/HtmlText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "engine/avm1/Value.h"

namespace engine::text {

namespace {

// Code points that have no place in a field's text are left out.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return;
    }
    avm1::AppendUtf8(out, cp);
}

// The entity starting at html[at] ('&'): its text and length, or 0 when it is none (then '&' stands for itself).
size_t Entity(const std::string& html, size_t at, std::string& out) {
    const size_t semi = html.find(';', at);
    if (semi == std::string::npos || semi - at > 10) {
        return 0;
    }
    const std::string name = html.substr(at + 1, semi - at - 1);
    static const struct {
        const char* name;
        uint32_t cp;
    } kNamed[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}};
    for (const auto& e : kNamed) {
        if (name == e.name) {
            AppendUtf8(out, e.cp);
            return semi - at + 1;
        }
    }
    if (name.size() >= 2 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string digits = name.substr(hex ? 2 : 1);
        if (digits.empty() || digits.size() > 7) {
            return 0;
        }
        uint32_t cp = 0;
        for (char c : digits) {
            const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : hex && std::isxdigit(static_cast<unsigned char>(c))
                              ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                              : -1;
            if (d < 0) {
                return 0;
            }
            cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(d);
        }
        AppendUtf8(out, cp);
        return semi - at + 1;
    }
    return 0;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The tag's name in lower case, with a leading '/' for closing tags.
std::string TagName(const std::string& tag) {
    std::string name;
    size_t i = 0;
    while (i < tag.size() && IsSpace(tag[i])) {
        ++i;
    }
    if (i < tag.size() && tag[i] == '/') {
        name.push_back('/');
        ++i;
    }
    for (; i < tag.size() && !IsSpace(tag[i]) && tag[i] != '/'; ++i) {
        name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(tag[i]))));
    }
    return name;
}

// The attributes of a tag's text (after its name): names in lower case, values without their quotes.
std::vector<std::pair<std::string, std::string>> Attributes(const std::string& tag) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t i = 0;
    while (i < tag.size() && !IsSpace(tag[i])) {
        ++i;  // the name
    }
    while (i < tag.size()) {
        while (i < tag.size() && (IsSpace(tag[i]) || tag[i] == '/')) {
            ++i;
        }
        std::string name;
        while (i < tag.size() && !IsSpace(tag[i]) && tag[i] != '=' && tag[i] != '/') {
            name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(tag[i++]))));
        }
        std::string value;
        if (i < tag.size() && tag[i] == '=') {
            ++i;
            if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
                const char quote = tag[i++];
                const size_t end = tag.find(quote, i);
                value = tag.substr(i, end == std::string::npos ? std::string::npos : end - i);
                i = end == std::string::npos ? tag.size() : end + 1;
            } else {
                while (i < tag.size() && !IsSpace(tag[i])) {
                    value.push_back(tag[i++]);
                }
            }
        }
        if (!name.empty()) {
            out.emplace_back(std::move(name), std::move(value));
        }
    }
    return out;
}

std::string LowerCase(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

double Number(const std::string& s) {
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    return end == s.c_str() ? 0 : d;
}

}  // namespace

namespace {

// What an opening tag sets in the format it opens: <p align>, <li>, <font face size color kerning letterSpacing>,
// <b>, <i>, <u>, <a href target> and <textformat> margins, indent, leading and blockIndent.
void ApplyTag(const std::string& name, const std::string& tag, FieldFormat& format) {
    if (name == "b" || name == "i" || name == "u") {
        (name == "b" ? format.bold : name == "i" ? format.italic : format.underline) = true;
        return;
    }
    if (name == "li") {
        format.bullet = true;
    }
    for (const auto& [key, value] : Attributes(tag)) {
        if (name == "p" && key == "align") {
            const std::string a = LowerCase(value);
            if (a == "left" || a == "right" || a == "center" || a == "justify") {
                format.align = a;
            }
        } else if (name == "font") {
            if (key == "face") {
                format.font = value;
            } else if (key == "size") {
                // Whole sizes from 1 to 127; "+n" and "-n" add to the size around; no number changes nothing.
                char* end = nullptr;
                std::strtod(value.c_str(), &end);
                if (end == value.c_str()) {
                    continue;
                }
                const double n = std::trunc(Number(value));
                const bool relative = !value.empty() && (value[0] == '+' || value[0] == '-');
                format.size = std::clamp(relative ? format.size + n : n, 1.0, 127.0);
            } else if (key == "color" && value.size() == 7 && value[0] == '#') {
                format.color = static_cast<uint32_t>(std::strtoul(value.c_str() + 1, nullptr, 16));
            } else if (key == "kerning") {
                format.kerning = Number(value) != 0;
            } else if (key == "letterspacing") {
                format.letterSpacing = Number(value);
            }
        } else if (name == "a") {
            if (key == "href") {
                format.url = value;
            } else if (key == "target") {
                format.target = value;
            }
        } else if (name == "textformat") {
            if (key == "leftmargin") {
                format.leftMargin = Number(value);
            } else if (key == "rightmargin") {
                format.rightMargin = Number(value);
            } else if (key == "indent") {
                format.indent = Number(value);
            } else if (key == "leading") {
                format.leading = Number(value);
            } else if (key == "blockindent") {
                format.blockIndent = Number(value);
            } else if (key == "tabstops") {
                format.tabStops.clear();
                for (size_t at = 0; at < value.size();) {
                    const size_t comma = std::min(value.find(',', at), value.size());
                    format.tabStops.push_back(std::trunc(Number(value.substr(at, comma - at))));
                    at = comma + 1;
                }
            }
        }
    }
}

bool FormatTag(const std::string& name) {
    return name == "b" || name == "i" || name == "u" || name == "font" || name == "a" || name == "p" || name == "li" ||
           name == "textformat";
}

}  // namespace

RichText HtmlToRich(const std::string& html, bool condenseWhite, bool multiline, const FieldFormat& base) {
    RichText out;
    // The open tags with the format each set; the text takes the innermost's.
    struct Open {
        std::string name;
        FieldFormat format;
        bool holdsText = false;
    };
    std::vector<Open> open;
    auto current = [&]() -> const FieldFormat& { return open.empty() ? base : open.back().format; };
    // The newline of a </p> takes the format of the <font> closed last that held no text, else that of the text
    // written last.
    std::optional<FieldFormat> emptyFont;
    FieldFormat lastText = base;
    auto append = [&](const std::string& t, const FieldFormat& f) { out.Append(avm1::ToUtf16(t), f); };
    auto paragraphEnd = [&](const FieldFormat& f) {
        if (multiline) {
            append("\r", f);
        }
    };
    // The newline that a </p> writes: in the paragraph format of the innermost tag open, and no link.
    auto closeParagraph = [&](const FieldFormat& paragraph) {
        FieldFormat f = emptyFont ? *emptyFont : lastText;
        CopyParagraphFormat(paragraph, f);
        f.url.clear();
        f.target.clear();
        paragraphEnd(f);
    };
    // The text between two tags: with condenseWhite, a node of white space only is dropped and every run of white
    // space in the others becomes one space; entities are decoded after that.
    auto node = [&](std::string raw) {
        if (raw.empty()) {
            return;
        }
        if (condenseWhite) {
            if (std::all_of(raw.begin(), raw.end(), IsSpace)) {
                return;
            }
            std::string condensed;
            for (char c : raw) {
                if (!IsSpace(c)) {
                    condensed.push_back(c);
                } else if (condensed.empty() || condensed.back() != ' ') {
                    condensed.push_back(' ');
                }
            }
            raw = std::move(condensed);
        }
        std::string text;
        for (size_t i = 0; i < raw.size();) {
            if (raw[i] == '&') {
                const size_t n = Entity(raw, i, text);
                if (n > 0) {
                    i += n;
                    continue;
                }
            }
            if (raw[i] == '\r' || raw[i] == '\n') {
                // A newline in the markup is a line break of the text, "\r" as the field writes them.
                text.push_back('\r');
                i += raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n' ? 2 : 1;
            } else {
                text.push_back(raw[i++]);
            }
        }
        append(text, current());
        lastText = current();
        for (Open& o : open) {
            o.holdsText = true;
        }
    };
    size_t i = 0;
    while (i < html.size()) {
        const size_t tag = html.find('<', i);
        node(html.substr(i, tag == std::string::npos ? std::string::npos : tag - i));
        if (tag == std::string::npos) {
            break;
        }
        const size_t close = html.find('>', tag);
        if (close == std::string::npos) {
            break;  // an unclosed tag ends the text
        }
        const std::string body = html.substr(tag + 1, close - tag - 1);
        const std::string name = TagName(body);
        i = close + 1;
        if (name == "br" || name == "sbr") {
            paragraphEnd(current());
            continue;
        }
        if (!name.empty() && name[0] == '/') {
            const std::string opened = name.substr(1);
            auto it = std::find_if(open.rbegin(), open.rend(), [&](const auto& o) { return o.name == opened; });
            // A paragraph or list item is closed also when other tags are open inside it (they stay open);
            // another tag closes only when it is the innermost.
            if (it == open.rend() || (opened != "p" && opened != "li" && it != open.rbegin())) {
                continue;
            }
            if (opened == "p") {
                closeParagraph(current());
            } else if (opened == "li") {
                paragraphEnd(current());
            }
            if (opened == "font" && !it->holdsText) {
                emptyFont = it->format;  // a font closed without text in it
            }
            open.erase(std::next(it).base());
            continue;
        }
        if (!FormatTag(name)) {
            continue;
        }
        if (name == "p") {
            // A paragraph inside an open one is no paragraph of its own: its tags are left out.
            if (std::any_of(open.begin(), open.end(), [&](const auto& o) { return o.name == "p"; })) {
                continue;
            }
        } else if (name == "li" && !out.text.empty() && out.text.back() != u'\r') {
            paragraphEnd(current());  // a list item starts on a line of its own, also inside another
        }
        FieldFormat f = current();
        ApplyTag(name, body, f);
        open.push_back({name, f});
    }
    out.EvenOutParagraphs();
    return out;
}

std::string HtmlToText(const std::string& html, bool condenseWhite, bool multiline) {
    return avm1::FromUtf16(HtmlToRich(html, condenseWhite, multiline, FieldFormat{}).text);
}

namespace {

void Escape(std::string& out, const std::string& text) {
    for (char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out.push_back(c);
        }
    }
}

std::string Num(double d) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", d);
    return b;
}

std::string Color(uint32_t c) {
    char b[16];
    std::snprintf(b, sizeof b, "#%06X", static_cast<unsigned>(c & 0xFFFFFF));
    return b;
}

std::string Upper(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

bool SameFont(const FieldFormat& a, const FieldFormat& b) {
    return a.font == b.font && a.size == b.size && a.color == b.color && a.letterSpacing == b.letterSpacing &&
           a.kerning == b.kerning;
}

// The runs of one paragraph inside its <FONT>. A run whose font differs from the innermost open <FONT> opens one
// more with what differs; a run back in the font of an outer one closes those inside it. Each run's <A>, <B>, <I>
// and <U> are its own.
class RunWriter {
public:
    RunWriter(std::string& out, const FieldFormat& outer) : out_(out) { fonts_.push_back(outer); }
    ~RunWriter() {
        for (size_t i = 1; i < fonts_.size(); ++i) {
            out_ += "</FONT>";
        }
    }

    void Write(const FieldFormat& f, const std::string& text) {
        auto level = std::find_if(fonts_.begin(), fonts_.end(), [&](const FieldFormat& o) { return SameFont(o, f); });
        if (level != fonts_.end()) {
            while (&fonts_.back() != &*level) {
                out_ += "</FONT>";
                fonts_.pop_back();
            }
        } else {
            const FieldFormat& in = fonts_.back();
            std::string font;
            if (f.font != in.font) {
                font += " FACE=\"" + f.font + "\"";
            }
            if (f.size != in.size) {
                font += " SIZE=\"" + Num(f.size) + "\"";
            }
            if (f.color != in.color) {
                font += " COLOR=\"" + Color(f.color) + "\"";
            }
            if (f.letterSpacing != in.letterSpacing) {
                font += " LETTERSPACING=\"" + Num(f.letterSpacing) + "\"";
            }
            if (f.kerning != in.kerning) {
                font += std::string(" KERNING=\"") + (f.kerning ? "1" : "0") + "\"";
            }
            out_ += "<FONT" + font + ">";
            fonts_.push_back(f);
        }
        std::string close;
        if (!f.url.empty()) {
            out_ += "<A HREF=\"" + f.url + "\" TARGET=\"" + f.target + "\">";
            close = "</A>";
        }
        for (const auto& [on, tag] : {std::pair{f.bold, "B"}, std::pair{f.italic, "I"}, std::pair{f.underline, "U"}}) {
            if (on) {
                out_ += std::string("<") + tag + ">";
                close = std::string("</") + tag + ">" + close;
            }
        }
        Escape(out_, text);
        out_ += close;
    }

private:
    std::string& out_;
    std::vector<FieldFormat> fonts_;
};

}  // namespace

std::string RichToHtml(const RichText& rich) {
    std::string out;
    if (rich.text.empty()) {
        return out;
    }
    for (const RichText::Paragraph& p : rich.Paragraphs()) {
        const FieldFormat& pf = rich.At(p.begin < p.end ? p.begin : p.end);
        std::string block;
        for (const auto& [value, attribute] :
             {std::pair{pf.leftMargin, "LEFTMARGIN"}, std::pair{pf.rightMargin, "RIGHTMARGIN"},
              std::pair{pf.indent, "INDENT"}, std::pair{pf.leading, "LEADING"},
              std::pair{pf.blockIndent, "BLOCKINDENT"}}) {
            if (value != 0) {
                block += std::string(" ") + attribute + "=\"" + Num(value) + "\"";
            }
        }
        if (!pf.tabStops.empty()) {
            std::string stops;
            for (double t : pf.tabStops) {
                stops += (stops.empty() ? "" : ",") + Num(t);
            }
            block += " TABSTOPS=\"" + stops + "\"";
        }
        if (!block.empty()) {
            out += "<TEXTFORMAT" + block + ">";
        }
        out += pf.bullet ? "<LI>" : "<P ALIGN=\"" + Upper(pf.align) + "\">";
        out += "<FONT FACE=\"" + pf.font + "\" SIZE=\"" + Num(pf.size) + "\" COLOR=\"" + Color(pf.color) +
               "\" LETTERSPACING=\"" + Num(pf.letterSpacing) + "\" KERNING=\"" + (pf.kerning ? "1" : "0") + "\">";
        // The runs of the paragraph; its newline is written as an empty run when its format is another than the
        // text before it (always, for an empty paragraph).
        {
            RunWriter runs(out, pf);
            size_t at = p.begin;
            while (at < p.end) {
                const FieldFormat& f = rich.At(at);
                size_t end = at + 1;
                while (end < p.end && &rich.At(end) == &f) {
                    ++end;
                }
                runs.Write(f, avm1::FromUtf16(rich.text.substr(at, end - at)));
                at = end;
            }
            if (p.closed && (p.begin == p.end || !SameCharacterFormat(rich.At(p.end), rich.At(p.end - 1)))) {
                runs.Write(rich.At(p.end), "");
            }
        }
        out += "</FONT>";
        out += pf.bullet ? "</LI>" : "</P>";
        if (!block.empty()) {
            out += "</TEXTFORMAT>";
        }
    }
    return out;
}

}  // namespace engine::text
