// What a text field shows and how: its text (masked in password fields), its formats and their layout styles.
#include "engine/text/FieldText.h"

namespace engine {

namespace {

// The movie's font named `name`: the field's own font when it has that name, else the one of that name whose
// style matches best.
const swf::Font* FontNamed(Clip* field, const FieldFormat& f) {
    const swf::Movie& movie = field->player->GetMovie();
    auto def = movie.editTexts.find(field->characterId);
    if (field->characterId != 0 && def != movie.editTexts.end()) {
        auto own = movie.fonts.find(def->second.fontId);
        if (own != movie.fonts.end() && own->second.name == f.font) {
            return &own->second;
        }
    }
    const swf::Font* best = nullptr;
    for (const auto& [id, font] : movie.fonts) {
        if (font.name != f.font || !font.HasOutlines()) {
            continue;
        }
        if (!best || (font.bold == f.bold && font.italic == f.italic)) {
            best = &font;
        }
    }
    return best;
}

// The layout style of one run in format `f`.
text::Style RunStyle(Clip* field, const FieldFormat& f) {
    text::Style style;
    const TextFieldState& s = field->text;
    style.wordWrap = s.wordWrap;
    style.multiline = s.multiline;
    style.boxWidth = s.box.xMax - s.box.xMin;
    if (f.size > 0) {
        style.size = f.size * 20;
    }
    const swf::Font* font = FontNamed(field, f);
    if (font && font->HasOutlines() && s.embedFonts) {
        style.font = font;
    }
    style.letterSpacing = f.letterSpacing * 20;
    style.align = f.align == "right"     ? text::Align::kRight
                  : f.align == "center"  ? text::Align::kCenter
                  : f.align == "justify" ? text::Align::kJustify
                                         : text::Align::kLeft;
    style.leftMargin = f.leftMargin * 20;
    style.rightMargin = f.rightMargin * 20;
    style.indent = f.indent * 20;
    style.blockIndent = f.blockIndent * 20;
    style.leading = f.leading * 20;
    return style;
}

}  // namespace

std::vector<text::StyleRun> FieldStyles(Clip* field) {
    const text::RichText& rich = FieldRich(field);
    std::vector<text::StyleRun> runs;
    if (rich.runs.empty()) {
        runs.push_back({0, RunStyle(field, field->text.format)});
    }
    for (const text::FormatRun& r : rich.runs) {
        runs.push_back({r.length, RunStyle(field, r.format)});
    }
    return runs;
}

text::RichText& FieldRich(Clip* field) {
    avm1::Vm& vm = field->player->GetVm();
    TextFieldState& s = field->text;
    std::string t = vm.ToString(vm.GetMember(field, "text"));
    if (!s.richMade || t != s.richFor) {
        s.rich.Assign(avm1::ToUtf16(t), s.format);
        s.richFor = std::move(t);
        s.richMade = true;
    }
    return s.rich;
}

void SetFieldRich(Clip* field, text::RichText rich) {
    avm1::Vm& vm = field->player->GetVm();
    TextFieldState& s = field->text;
    s.richFor = avm1::FromUtf16(rich.text);
    s.rich = std::move(rich);
    s.richMade = true;
    vm.SetMember(field, "text", avm1::Value::String(s.richFor));
    // A watcher or a bound variable may have changed what was written.
    FieldRich(field);
}

std::u16string ShownText(Clip* field) {
    avm1::Vm& vm = field->player->GetVm();
    std::u16string t = avm1::ToUtf16(vm.ToString(vm.GetMember(field, "text")));
    if (field->text.password) {
        t.assign(t.size(), u'*');
    }
    return t;
}

}  // namespace engine
