// What a text field shows and how: its text (masked in password fields) and its layout style.
#include "engine/text/FieldText.h"

namespace engine {

text::Style FieldStyle(Clip* field) {
    text::Style style;
    const TextFieldState& s = field->text;
    style.wordWrap = s.wordWrap;
    style.multiline = s.multiline;
    style.boxWidth = s.box.xMax - s.box.xMin;
    const swf::Movie& movie = field->player->GetMovie();
    auto def = movie.editTexts.find(field->characterId);
    if (field->characterId == 0 || def == movie.editTexts.end()) {
        return style;
    }
    const swf::EditText& e = def->second;
    if (e.fontHeight > 0) {
        style.size = e.fontHeight;
    }
    auto font = movie.fonts.find(e.fontId);
    if (font != movie.fonts.end() && font->second.HasOutlines() && s.embedFonts) {
        style.font = &font->second;
    }
    if (e.hasLayout) {
        style.align = static_cast<text::Align>(e.align & 3);
        style.leftMargin = e.leftMargin;
        style.rightMargin = e.rightMargin;
        style.indent = e.indent;
        style.leading = e.leading;
    }
    return style;
}

std::string FieldFace(Clip* field) {
    const swf::Movie& movie = field->player->GetMovie();
    auto def = movie.editTexts.find(field->characterId);
    if (field->characterId != 0 && def != movie.editTexts.end()) {
        auto font = movie.fonts.find(def->second.fontId);
        if (font != movie.fonts.end() && !font->second.name.empty()) {
            return font->second.name;
        }
    }
    return "Times New Roman";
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
