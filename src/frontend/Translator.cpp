#include "src/frontend/Translator.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Text.h"
#include "src/frontend/CustomFunctions.h"

namespace kestrune {

engine::Text* Translator::Label() const { return GetComponent<engine::Text>(); }

void Translator::Start() {
    engine::Text* label = Label();
    if (!label) return;
    // The engine draws every label with one CJK-capable font, so only text and weight change here;
    // the font fields stay for labels that carry fonts of their own.
    englishTranslation = label->text;
    if (constantUpdate) return;
    if (CustomFunctions::IsChinese()) {
        if (!chineseTranslation.empty()) label->text = chineseTranslation;
        if (thickChinese) label->fontStyle = engine::FontStyle::Bold;
    } else {
        label->text = englishTranslation;
    }
}

void Translator::Update() {
    if (!constantUpdate) return;
    engine::Text* label = Label();
    if (!label) return;
    if (CustomFunctions::IsChinese()) {
        if (thickChinese) label->fontStyle = engine::FontStyle::Bold;
        label->text = chineseTranslation;
    } else {
        label->text = englishTranslation;
    }
}

}  // namespace kestrune
