/*
 * Checks that labels and dropdowns follow the "language" setting in both text and font. The
 * fixture owns the world, the two fonts and a builder for a label with a translator on it. A test
 * writes the setting, builds its objects inside a build scope, then steps the world and reads the
 * components back. Labels and dropdowns both keep their English texts, and the switches back to
 * English are checked against those copies. The settings are shared by the whole process, so the
 * fixture resets them before and after a test.
 */
#include <gtest/gtest.h>

#include "engine/render/Font.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilders.h"
#include "src/frontend/DropdownTranslator.h"
#include "src/frontend/Translator.h"
#include "src/profile/MyPlayerPrefs.h"
#include "tests/game/match/TestSettings.h"

namespace kestrune {
namespace {

class Translation : public ::testing::Test {
protected:
    engine::World world;
    // The two fonts a label switches between: the default (Latin) one and the CJK one.
    std::shared_ptr<engine::Font> english = engine::Font::Default();
    std::shared_ptr<engine::Font> chinese = engine::Font::Cjk();
    void SetUp() override {
        testing::ResetTestSettings();
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to use a
        // null font.
        ASSERT_TRUE(english && chinese) << "the fonts of scripts/install-deps.sh are missing";
        // Fonts are compared by pointer below. If both handles were the same font, a label that
        // never switched would pass the font checks too.
        ASSERT_NE(english, chinese);
    }
    void TearDown() override { testing::ResetTestSettings(); }

    // Returns the label and hands the translator out through the first parameter. The translator's
    // fields are filled in while the build scope is still open, and the caller's next Step applies
    // the translation, so a test can still change a field or the setting in between.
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
    // The setting is matched exactly: an empty value and the lower-case "chinese" both count as
    // English. Thick lettering applies only to Chinese, so the third row stays unbold although
    // thick is true, while the second is bold even though it still reads "Play".
    struct Case {
        const char* language;
        const char* chinese;
        bool thick;
        const char* text;
        bool bold;
        bool chineseFont;
    } cases[] = {
        {"Chinese", "开始", false, "开始", false, true},
        {"Chinese", "", true, "Play", true, true},  // no Chinese text, yet the Chinese font
        {"English", "开始", true, "Play", false, false},
        {"", "开始", true, "Play", false, false},
        {"chinese", "开始", false, "Play", false, false},
    };
    // The rows share one world, so labels of earlier rows live on. Each row reads only the label
    // and translator it has just built.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + "/" + c.chinese);
        MyPlayerPrefs::SetString("language", c.language);
        Translator* t = nullptr;
        engine::Text* label = LabelWith(t, c.chinese, false, c.thick);
        EXPECT_EQ(label->font, english) << "a new label has the default font";
        world.Step(0.02f);
        EXPECT_EQ(label->text, c.text);
        EXPECT_EQ(label->bold(), c.bold);
        EXPECT_EQ(label->font, c.chineseFont ? chinese : english);
        // The original text and font are stored in the Chinese rows too, where the label itself
        // may no longer show them.
        EXPECT_EQ(t->englishTranslation, "Play");
        EXPECT_EQ(t->englishFontDat, english);
    }
}

TEST_F(Translation, LabelTakesTheChineseFontItIsGiven) {
    MyPlayerPrefs::SetString("language", "Chinese");
    Translator* t = nullptr;
    engine::Text* label = LabelWith(t, "开始", false, false);
    std::string error;
    auto own = engine::Font::Load(engine::Font::cjkPath, 0, error);
    ASSERT_TRUE(own) << error;
    // Assigned before the first Step, because that is when the translator sets the label's font.
    // Until then the label still has the default one.
    t->chineseFontDat = own;
    world.Step(0.02f);
    EXPECT_EQ(label->font, own);
}

// With constantUpdate on, the label is rewritten during later steps as well. It also differs from
// the start-only label on an empty Chinese text: that one keeps "Play", this one goes blank.
TEST_F(Translation, ConstantLabelAlwaysShowsOneOfItsStoredTexts) {
    MyPlayerPrefs::SetString("language", "Chinese");
    Translator* t = nullptr;
    engine::Text* label = LabelWith(t, "", true, false);
    world.Step(0.02f);
    EXPECT_EQ(label->text, "");  // Chinese with no Chinese text shows the empty text
    EXPECT_EQ(label->font, chinese);
    // The foreign text must not be taken for the English original. The next step has to bring back
    // "Play", which was stored before the label went blank.
    label->text = "written by someone else";
    MyPlayerPrefs::SetString("language", "English");
    world.Step(0.02f);
    EXPECT_EQ(label->text, "Play");
    EXPECT_EQ(label->font, english);
    MyPlayerPrefs::SetString("language", "Chinese");
    world.Step(0.02f);
    EXPECT_EQ(label->font, chinese);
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
        // The last option is selected so that the caption has to follow the index: entry 2 is
        // "Town" in one list and "小城" in the other.
        dropdown->SetValue(2);
        dropdown->RefreshShownValue();
        translator = o->AddComponent<DropdownTranslator>();
        translator->chineseTranslation = {"集装箱", "仓库", "小城"};
    }
    // Before any step the translator already holds the current language, but it has not copied the
    // English options yet. They turn up in englishTranslation after the switch to Chinese below.
    EXPECT_EQ(translator->deltaLanguage, "English");
    EXPECT_TRUE(translator->englishTranslation.empty());

    MyPlayerPrefs::SetString("language", "Chinese");
    world.Step(0.02f);
    EXPECT_EQ(dropdown->options[0].text, "集装箱");
    EXPECT_EQ(dropdown->captionText->text, "小城");
    EXPECT_EQ(translator->englishTranslation, (std::vector<std::string>{"Shipment", "Warehouse", "Town"}));
    // Only the option texts are replaced. The selected index must survive both switches.
    EXPECT_EQ(dropdown->value(), 2);

    MyPlayerPrefs::SetString("language", "English");
    world.Step(0.02f);
    EXPECT_EQ(dropdown->options[1].text, "Warehouse");
    EXPECT_EQ(dropdown->captionText->text, "Town");
    EXPECT_EQ(dropdown->value(), 2);
}

TEST_F(Translation, DropdownSwitchesTheFontsOfItsTextsAndOfItsListTemplate) {
    MyPlayerPrefs::SetString("language", "Chinese");
    engine::Dropdown* dropdown = nullptr;
    DropdownTranslator* translator = nullptr;
    {
        engine::World::BuildScope scope(world);
        engine::Canvas* canvas = engine::ui::MakeCanvas(world, "Canvas", 0, 1200);
        dropdown =
            engine::ui::MakeDropdown(canvas->transform(), "MapDropdown",
                                     engine::ui::Layout::Anchored({0.5f, 0.5f}, {}, {200, 30}), {"Shipment", "Town"});
        // The translator is added while the language is already Chinese, and the checks right
        // after the scope expect switched fonts without a single Step. It must therefore note the
        // caption's English font before overwriting it.
        translator = dropdown->gameObject().AddComponent<DropdownTranslator>();
        translator->chineseTranslation = {"集装箱", "小城"};
    }
    EXPECT_EQ(translator->englishFontDat, english) << "taken from the caption";
    EXPECT_EQ(dropdown->captionText->font, chinese);
    EXPECT_EQ(dropdown->itemText->font, chinese) << "the inactive template is reached too";
    dropdown->Show();
    world.Step(0.02f);
    ASSERT_TRUE(dropdown->isExpanded());
    int listed = 0;
    // The list entries are made at run time, so they are looked up by text across the whole world.
    // Option 1 is used because the caption shows option 0 and cannot be mistaken for a list entry.
    for (engine::Text* t : world.FindObjectsOfType<engine::Text>())
        if (t->text == "小城") {
            ++listed;
            EXPECT_EQ(t->font, chinese) << "a list made from the template keeps its font";
        }
    EXPECT_GE(listed, 1);
    dropdown->Hide();

    MyPlayerPrefs::SetString("language", "English");
    world.Step(0.02f);
    EXPECT_EQ(dropdown->captionText->text, "Shipment");
    EXPECT_EQ(dropdown->captionText->font, english);
    // An English pass walks the active texts only, so the template keeps the Chinese font.
    EXPECT_EQ(dropdown->itemText->font, chinese);
}

TEST_F(Translation, DropdownWithoutChineseTextsKeepsItsOptions) {
    MyPlayerPrefs::SetString("language", "Chinese");
    engine::World::BuildScope scope(world);
    auto* o = world.CreateObject("ModeDropdown");
    auto* dropdown = o->AddComponent<engine::Dropdown>();
    dropdown->AddOptions({"TDM", "TDM (Hard)"});
    auto* translator = o->AddComponent<DropdownTranslator>();
    // One empty entry against two options: the empty text must not blank option 0, and option 1
    // has no entry at all. The passes are called by hand, as the world is never stepped here.
    translator->chineseTranslation = {""};
    translator->TranslatePass();
    EXPECT_EQ(dropdown->options[1].text, "TDM (Hard)");
    translator->chineseTranslation.clear();
    translator->TranslatePass();
    EXPECT_EQ(dropdown->options[0].text, "TDM");
}

}  // namespace
}  // namespace kestrune
