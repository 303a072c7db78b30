#include "engine/text/HtmlText.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

void ApplyMarkupFormat(const std::string& html, FieldFormat& format) {
    for (size_t i = 0; i < html.size();) {
        if (html[i] != '<') {
            if (!IsSpace(html[i])) {
                return;  // the first character: the format in effect here is the text's
            }
            ++i;
            continue;
        }
        const size_t close = html.find('>', i);
        if (close == std::string::npos) {
            return;
        }
        const std::string tag = html.substr(i + 1, close - i - 1);
        const std::string name = TagName(tag);
        i = close + 1;
        if (name == "b" || name == "i" || name == "u") {
            (name == "b" ? format.bold : name == "i" ? format.italic : format.underline) = true;
            continue;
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
                    format.size = Number(value);
                } else if (key == "color" && value.size() == 7 && value[0] == '#') {
                    format.color = static_cast<uint32_t>(std::strtoul(value.c_str() + 1, nullptr, 16));
                } else if (key == "kerning") {
                    format.kerning = Number(value) != 0;
                } else if (key == "letterspacing") {
                    format.letterSpacing = Number(value);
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
                }
            }
        }
    }
}

std::string HtmlToText(const std::string& html, bool condenseWhite, bool multiline) {
    std::string out;
    bool open = false;  // a paragraph has text that no paragraph end has closed yet
    auto paragraphEnd = [&] {
        if (multiline) {
            out.push_back('\r');
        }
        open = false;
    };
    // The text between two tags: with condenseWhite, a node of white space only is dropped and every run of white
    // space in the others becomes one space; entities are decoded after that.
    auto node = [&](std::string raw) {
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
        for (size_t i = 0; i < raw.size();) {
            if (raw[i] == '&') {
                const size_t n = Entity(raw, i, out);
                if (n > 0) {
                    i += n;
                    open = true;
                    continue;
                }
            }
            if (raw[i] == '\r' || raw[i] == '\n') {
                // A newline in the markup is a line break of the text, "\r" as the field writes them.
                out.push_back('\r');
                i += raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n' ? 2 : 1;
            } else {
                out.push_back(raw[i++]);
            }
            open = true;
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
        const std::string name = TagName(html.substr(tag + 1, close - tag - 1));
        if (name == "br" || name == "sbr" || name == "/p" || name == "/li") {
            paragraphEnd();
        } else if ((name == "p" || name == "li") && open) {
            paragraphEnd();  // a new paragraph closes the one before
        }
        i = close + 1;
    }
    return out;
}

std::string TextToHtml(const std::string& text, const HtmlFormat& format) {
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "\" SIZE=\"%g\" COLOR=\"#%06X\"", format.size,
                  static_cast<unsigned>(format.color & 0xFFFFFF));
    const std::string head = "<P ALIGN=\"" + format.align + "\"><FONT FACE=\"" + format.face + numbers +
                             " LETTERSPACING=\"0\" KERNING=\"0\">";
    // One paragraph per line; a final newline closes the last paragraph rather than opening another.
    std::string out;
    std::string para;
    if (text.empty()) {
        return out;
    }
    auto flush = [&] {
        out += head;
        out += para;
        out += "</FONT></P>";
        para.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '<':
                para += "&lt;";
                break;
            case '>':
                para += "&gt;";
                break;
            case '&':
                para += "&amp;";
                break;
            case '"':
                para += "&quot;";
                break;
            case '\'':
                para += "&apos;";
                break;
            case '\r':
            case '\n':
                flush();
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                    ++i;
                }
                break;
            default:
                para.push_back(c);
        }
    }
    if (text.back() != '\r' && text.back() != '\n') {
        flush();
    }
    return out;
}

}  // namespace engine::text
