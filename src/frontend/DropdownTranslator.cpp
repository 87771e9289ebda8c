/*
 * Switches a dropdown's texts and fonts between Chinese and English according to the stored
 * language. Awake makes the first pass, and Update makes another when the preference differs from
 * deltaLanguage, the language of the last pass. The first Chinese pass saves the English texts and
 * font that a later English pass needs.
 */
#include "src/frontend/DropdownTranslator.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/profile/CustomFunctions.h"
#include "src/profile/MyPlayerPrefs.h"

namespace kestrune {

void DropdownTranslator::Awake() { TranslatePass(); }

void DropdownTranslator::Update() {
    // Starts a delayed pass every frame, whether or not the language changed.
    if (constantUpdate) StartTask(PassNextFrame());
    if (deltaLanguage != MyPlayerPrefs::GetString("language")) TranslatePass();
}

engine::Task DropdownTranslator::PassNextFrame() {
    co_await engine::NextFrame();
    TranslatePass();
}

void DropdownTranslator::TranslatePass() {
    auto* dropdown = GetComponent<engine::Dropdown>();
    if (!dropdown) return;
    const int v = dropdown->value();
    // Must come before any font is replaced, or the Chinese font could be remembered as the
    // English one.
    if (!englishFontDat && dropdown->captionText) englishFontDat = dropdown->captionText->font;
    deltaLanguage = MyPlayerPrefs::GetString("language");
    // The option-list template is inactive, so only a Chinese pass reaches its texts: an English
    // pass leaves them in the Chinese font.
    auto setFont = [](const std::vector<engine::Text*>& texts, const std::shared_ptr<engine::Font>& font) {
        for (engine::Text* t : texts) t->font = font;
    };
    auto& options = dropdown->options;
    // Editor arrays shorter than the option list leave the missing options as they are.
    auto entry = [](const std::vector<std::string>& list, int i, const std::string& keep) {
        // With three options and two translations, option 2 keeps its text.
        return i >= 0 && i < static_cast<int>(list.size()) ? list[i] : keep;
    };

    if (deltaLanguage == CustomFunctions::chineseLanguage) {
        const std::shared_ptr<engine::Font> chineseFont = ChineseFont();
        setFont(GetComponentsInChildren<engine::Text>(), chineseFont);
        if (dropdown->templateRect)
            setFont(dropdown->templateRect->GetComponentsInChildren<engine::Text>(true), chineseFont);
        // Copied before the relabelling below, while the options still hold their original texts.
        if (englishTranslation.empty())
            for (const auto& o : options) englishTranslation.push_back(o.text);
        // Without a first translation only the fonts change.
        if (!chineseTranslation.empty() && !chineseTranslation[0].empty()) {
            for (int i = 0; i < static_cast<int>(options.size()); ++i)
                options[i].text = entry(chineseTranslation, i, options[i].text);
            if (dropdown->captionText)
                dropdown->captionText->text = entry(chineseTranslation, v, dropdown->captionText->text);
        }
    } else if (!englishTranslation.empty() && !deltaLanguage.empty()) {
        // Reached only once English texts exist; until then a dropdown that was never Chinese
        // stays as built.
        setFont(GetComponentsInChildren<engine::Text>(), englishFontDat);
        for (int i = 0; i < static_cast<int>(options.size()); ++i)
            options[i].text = entry(englishTranslation, i, options[i].text);
        if (dropdown->captionText)
            dropdown->captionText->text = entry(englishTranslation, v, dropdown->captionText->text);
    }
    // Sets the index read at the top again, now that the options carry their new texts.
    dropdown->SetValue(v);
}

}  // namespace kestrune
