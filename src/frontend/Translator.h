#pragma once

#include <memory>
#include <string>

#include "engine/render/Font.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class Text;
}  // namespace engine

namespace kestrune {

// Gives a text label its Chinese text and font when the language setting asks for Chinese.
class Translator final : public engine::Component {
public:
    std::string chineseTranslation;
    std::string englishTranslation;
    bool constantUpdate = false;
    bool thickChinese = false;
    // Labels built without a font of their own for Chinese (null) get the engine's CJK font, read
    // only when Chinese is shown: an English player never loads it.
    std::shared_ptr<engine::Font> chineseFontDat;
    std::shared_ptr<engine::Font> ChineseFont() const { return chineseFontDat ? chineseFontDat : engine::Font::Cjk(); }
    std::shared_ptr<engine::Font> englishFontDat;

    void Start() override;
    // Only labels with constantUpdate change after start; they always show one of the two stored texts.
    void Update() override;

private:
    engine::Text* Label() const;
};

}  // namespace kestrune
