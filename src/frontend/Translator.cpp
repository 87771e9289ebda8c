/*
 * Swaps a label between English and Chinese. Start keeps the label's own text and font as the
 * English version, so it must run before anything else changes them; labels with constantUpdate
 * are then left to Update, which sets text and font again on each frame.
 */
#include "src/frontend/Translator.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Text.h"
#include "src/profile/CustomFunctions.h"

namespace kestrune {

engine::Text* Translator::Label() const { return GetComponent<engine::Text>(); }

void Translator::Start() {
    engine::Text* label = Label();
    if (!label) return;
    englishFontDat = label->font;
    englishTranslation = label->text;
    if (constantUpdate) return;
    if (CustomFunctions::IsChinese()) {
        label->font = ChineseFont();
        // With no translation the English text stays, shown in the Chinese font.
        if (!chineseTranslation.empty()) label->text = chineseTranslation;
        if (thickChinese) label->fontStyle = engine::FontStyle::Bold;
    } else {
        label->text = englishTranslation;
        label->font = englishFontDat;
    }
}

void Translator::Update() {
    if (!constantUpdate) return;
    engine::Text* label = Label();
    if (!label) return;
    if (CustomFunctions::IsChinese()) {
        label->font = ChineseFont();
        if (thickChinese) label->fontStyle = engine::FontStyle::Bold;
        label->text = chineseTranslation;
    } else {
        label->text = englishTranslation;
        label->font = englishFontDat;
    }
}

}  // namespace kestrune
