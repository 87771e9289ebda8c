#include <gtest/gtest.h>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Text.h"
#include "src/frontend/DropdownTranslator.h"
#include "src/frontend/Translator.h"
#include "src/profile/MyPlayerPrefs.h"
#include "tests/game/match/TestSettings.h"

namespace kestrune {
namespace {

class Translation : public ::testing::Test {
protected:
    engine::World world;
    void SetUp() override { testing::ResetTestSettings(); }
    void TearDown() override { testing::ResetTestSettings(); }

    engine::Text* LabelWith(Translator*& translator, const std::string& chinese, bool constant, bool thick) {
        engine::World::BuildScope scope(world);
        auto* o = world.CreateObject("Label");
        auto* label = o->AddComponent<engine::Text>();
        label->text = "Play";
        translator = o->AddComponent<Translator>();
        translator->chineseTranslation = chinese;
        translator->constantUpdate = constant;
        translator->thickChinese = thick;
        return label;
    }
};

TEST_F(Translation, LabelAtStartTakesChineseAndKeepsEnglishWithoutAChineseText) {
    struct Case {
        const char* language;
        const char* chinese;
        bool thick;
        const char* text;
        bool bold;
    } cases[] = {
        {"Chinese", "开始", false, "开始", false},
        {"Chinese", "", true, "Play", true},
        {"English", "开始", true, "Play", false},
        {"", "开始", true, "Play", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + "/" + c.chinese);
        MyPlayerPrefs::SetString("language", c.language);
        Translator* t = nullptr;
        engine::Text* label = LabelWith(t, c.chinese, false, c.thick);
        world.Step(0.02f);
        EXPECT_EQ(label->text, c.text);
        EXPECT_EQ(label->bold(), c.bold);
        EXPECT_EQ(t->englishTranslation, "Play");
    }
}

TEST_F(Translation, ConstantLabelAlwaysShowsOneOfItsStoredTexts) {
    MyPlayerPrefs::SetString("language", "Chinese");
    Translator* t = nullptr;
    engine::Text* label = LabelWith(t, "", true, false);
    world.Step(0.02f);
    EXPECT_EQ(label->text, "");  // Chinese with no Chinese text shows the empty text
    label->text = "written by someone else";
    MyPlayerPrefs::SetString("language", "English");
    world.Step(0.02f);
    EXPECT_EQ(label->text, "Play");
}

TEST_F(Translation, DropdownSwitchesToChineseAndBackKeepingTheSelection) {
    MyPlayerPrefs::SetString("language", "English");
    engine::Dropdown* dropdown = nullptr;
    DropdownTranslator* translator = nullptr;
    {
        engine::World::BuildScope scope(world);
        auto* o = world.CreateObject("MapDropdown");
        dropdown = o->AddComponent<engine::Dropdown>();
        dropdown->AddOptions({"Shipment", "Warehouse", "Town"});
        auto* caption = world.CreateObject("Label", &o->transform())->AddComponent<engine::Text>();
        dropdown->captionText = caption;
        dropdown->SetValue(2);
        dropdown->RefreshShownValue();
        translator = o->AddComponent<DropdownTranslator>();
        translator->chineseTranslation = {"集装箱", "仓库", "小城"};
    }
    EXPECT_EQ(translator->deltaLanguage, "English");
    EXPECT_TRUE(translator->englishTranslation.empty());

    MyPlayerPrefs::SetString("language", "Chinese");
    world.Step(0.02f);
    EXPECT_EQ(dropdown->options[0].text, "集装箱");
    EXPECT_EQ(dropdown->captionText->text, "小城");
    EXPECT_EQ(translator->englishTranslation, (std::vector<std::string>{"Shipment", "Warehouse", "Town"}));
    EXPECT_EQ(dropdown->value(), 2);

    MyPlayerPrefs::SetString("language", "English");
    world.Step(0.02f);
    EXPECT_EQ(dropdown->options[1].text, "Warehouse");
    EXPECT_EQ(dropdown->captionText->text, "Town");
    EXPECT_EQ(dropdown->value(), 2);
}

TEST_F(Translation, DropdownWithoutChineseTextsKeepsItsOptions) {
    MyPlayerPrefs::SetString("language", "Chinese");
    engine::World::BuildScope scope(world);
    auto* o = world.CreateObject("ModeDropdown");
    auto* dropdown = o->AddComponent<engine::Dropdown>();
    dropdown->AddOptions({"TDM", "TDM (Hard)"});
    auto* translator = o->AddComponent<DropdownTranslator>();
    translator->chineseTranslation = {""};
    translator->TranslatePass();
    EXPECT_EQ(dropdown->options[1].text, "TDM (Hard)");
    translator->chineseTranslation.clear();
    translator->TranslatePass();
    EXPECT_EQ(dropdown->options[0].text, "TDM");
}

}  // namespace
}  // namespace kestrune
