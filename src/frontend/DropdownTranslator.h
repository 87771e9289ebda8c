#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/render/Font.h"
#include "engine/scene/Component.h"
#include "engine/task/Task.h"

namespace engine {
class Dropdown;
}  // namespace engine

namespace kestrune {

// Relabels a dropdown's options and caption in Chinese or English, keeping the selection.
class DropdownTranslator final : public engine::Component {
public:
    std::vector<std::string> chineseTranslation;
    // Filled from the options at the first Chinese pass when left empty, to switch back later.
    std::vector<std::string> englishTranslation;
    // Dropdowns built without a font of their own for Chinese (null) get the engine's CJK font, read
    // only when Chinese is shown: an English player never loads it.
    std::shared_ptr<engine::Font> chineseFontDat;
    std::shared_ptr<engine::Font> ChineseFont() const { return chineseFontDat ? chineseFontDat : engine::Font::Cjk(); }
    // Taken from the caption at the first pass when not set.
    std::shared_ptr<engine::Font> englishFontDat;
    bool constantUpdate = false;
    std::string deltaLanguage;

    void Awake() override;
    void Update() override;

    void TranslatePass();

private:
    engine::Task PassNextFrame();
};

}  // namespace kestrune
