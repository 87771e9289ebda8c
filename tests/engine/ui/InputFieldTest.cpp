/*
 * Tests a text field's focus, typing, filtering and end-of-edit notifications. The fixture builds
 * one field on a canvas and records what its two listeners receive, so tests can compare both the
 * text and the exact sequence of notifications. Activation is a request that takes effect during
 * the next step, after that frame's characters have been handled, so tests run one frame between
 * activating a field and typing into it. Edits end through deactivation, return, a press
 * elsewhere, another field's activation, or the field being hidden or made non-interactable.
 */
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilders.h"

using namespace engine;
using uitest::UiTest;

namespace {

class InputFieldTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        canvas = ui::MakeCanvas(world);
        field = ui::MakeInputField(canvas->transform(), "chat", Rect{100, 100, 300, 30}, "Say something");
        field->onEndEdit.AddListener([this](const std::string& t) { ended.push_back(t); });
        field->onValueChanged.AddListener([this](const std::string& t) { changed.push_back(t); });
    }
    // Queues the characters and runs one frame, so a whole string arrives as the typing of a
    // single frame.
    void Type(const std::string& s) {
        input.Type(s);
        Step();
    }
    Canvas* canvas = nullptr;
    InputField* field = nullptr;
    std::vector<std::string> ended, changed;
};

TEST_F(InputFieldTest, ReceivesTypedCharactersOnlyWhileFocused) {
    Type("ignored");
    EXPECT_EQ("", field->text());
    field->ActivateInputField();
    Type("t");  // the key that opened the field, in the same frame, is not typed into it
    EXPECT_EQ("", field->text());
    EXPECT_TRUE(field->isFocused());
    Type("hi ");
    Type("队友");
    EXPECT_EQ("hi 队友", field->text());
    EXPECT_EQ("hi 队友", field->textComponent->text);
    EXPECT_FALSE(field->placeholder->enabled());
    // Backspace removes a whole character. The last one takes three bytes in UTF-8, and cutting a
    // single byte would leave a broken sequence.
    Type("\b");
    EXPECT_EQ("hi 队", field->text());
    field->DeactivateInputField();
    EXPECT_FALSE(field->isFocused());
    Type("more");
    EXPECT_EQ("hi 队", field->text());
    EXPECT_EQ(std::vector<std::string>{"hi 队"}, ended);
    // Each frame of typing gives one notification however many characters it brought: the two
    // Chinese characters arrive as one change.
    EXPECT_EQ((std::vector<std::string>{"hi ", "hi 队友", "hi 队"}), changed);
}

TEST_F(InputFieldTest, ReturnEndsTheEditAndKeysWorkWithoutTypedControlCharacters) {
    field->ActivateInputField();
    Step();
    // The newline ends the edit in the middle of the frame's text, so the characters after it are
    // dropped rather than added.
    Type("gg\nlost");
    EXPECT_EQ("gg", field->text());
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(std::vector<std::string>{"gg"}, ended);
    // A source that reports backspace and return only as keys.
    field->ActivateInputField();
    Step();
    input.Press(KeyCode::Backspace);
    Step();
    input.Release(KeyCode::Backspace);
    EXPECT_EQ("g", field->text());
    input.Press(KeyCode::Return);
    Step();
    input.Release(KeyCode::Return);
    EXPECT_FALSE(field->isFocused());
}

TEST_F(InputFieldTest, PressFocusesAndAPressElsewhereEndsTheEdit) {
    Click({200, 115});
    EXPECT_TRUE(field->isFocused());
    Type("5");
    Click({900, 600});
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(std::vector<std::string>{"5"}, ended);
}

TEST_F(InputFieldTest, ReadOnlyAndNonInteractableFieldsRefuseInput) {
    field->SetText("server 1");
    field->readOnly = true;
    field->ActivateInputField();
    Step();
    // A read-only field can still take the focus. It refuses the typed character and the backspace
    // alike.
    EXPECT_TRUE(field->isFocused());
    Type("x\b");
    EXPECT_EQ("server 1", field->text());
    field->DeactivateInputField();

    field->readOnly = false;
    field->interactable = false;
    field->ActivateInputField();
    Click({200, 115});
    EXPECT_FALSE(field->isFocused());
    // Made non-interactable while focused: the edit ends.
    field->interactable = true;
    field->ActivateInputField();
    Step();
    field->interactable = false;
    // The field lost its interactable state before this frame, so the edit ends and the "x" typed
    // in it is not stored.
    Type("x");
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ("server 1", field->text());
}

TEST_F(InputFieldTest, ContentTypeAndCharacterLimitFilterTextAndTyping) {
    struct Case {
        const char* name;
        InputField::ContentType type;
        int limit;
        // The first string is set from code and the second is typed, so either route through the
        // filter can be tested alone or both in turn.
        std::string set, typed, expected;
    };
    // A limit of 0 means no limit. "-1a2-3" loses the letter and the second minus and becomes
    // "-123"; "1.2.5" loses its second point and becomes "1.25". The split before "b" keeps the
    // compiler from reading it as one more hex digit of the escape, and that "b" must survive the
    // unfinished sequence before it.
    const Case cases[] = {
        {"integer keeps digits and a leading minus", InputField::ContentType::IntegerNumber, 0, "", "-1a2-3", "-123"},
        {"integer filters text set in code", InputField::ContentType::IntegerNumber, 0, "2x5", "", "25"},
        {"decimal allows one point", InputField::ContentType::DecimalNumber, 0, "", "1.2.5", "1.25"},
        {"limit counts characters, not bytes", InputField::ContentType::Standard, 3, "", "中文字符", "中文字"},
        {"limit truncates text set in code", InputField::ContentType::Standard, 2, "abc", "", "ab"},
        {"malformed bytes are dropped", InputField::ContentType::Standard, 0, "",
         "a\xff\xc3"
         "b",
         "ab"},
        // An overlong "/", an encoded surrogate half and a code point past U+10FFFF are malformed too;
        // a real U+FFFD is a character like any other.
        {"invalid sequences are dropped", InputField::ContentType::Standard, 0, "",
         "x\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80\xef\xbf\xbd"
         "y",
         "x\xef\xbf\xbdy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the previous case's edit first. The type and limit are then set before SetText,
        // because the text is filtered by the rules in force when it is set.
        field->DeactivateInputField();
        field->contentType = c.type;
        field->characterLimit = c.limit;
        field->SetText(c.set);
        field->ActivateInputField();
        Step();
        Type(c.typed);
        EXPECT_EQ(c.expected, field->text());
    }
}

}  // namespace

namespace {

TEST_F(InputFieldTest, ActivatingAnotherFieldEndsTheFirstOnesEdit) {
    InputField* other = ui::MakeInputField(canvas->transform(), "name", Rect{100, 300, 300, 30});
    field->ActivateInputField();
    Step();
    // The first field still has the focus while this request waits, so the next "a" goes to it.
    // The "b" one frame later goes to the other field.
    other->ActivateInputField();
    Type("a");  // the switch happens after this frame's typing
    EXPECT_EQ("a", field->text());
    EXPECT_FALSE(field->isFocused());
    Type("b");
    EXPECT_TRUE(other->isFocused());
    EXPECT_EQ("b", other->text());
    EXPECT_EQ(std::vector<std::string>{"a"}, ended);
}

}  // namespace

namespace {

// A listener that lives on another object of the same scene.
struct ChatLog : Component {
    std::vector<std::string>* lines = nullptr;
    void OnDestroy() override { lines = nullptr; }
};

TEST_F(InputFieldTest, DestroyingAFocusedFieldSendsNoEndEditButHidingItDoes) {
    field->ActivateInputField();
    Step();
    field->gameObject().SetActive(false);
    // No step lies between hiding the field and this check, so the end of the edit is reported at
    // once, with the text still empty.
    EXPECT_EQ(std::vector<std::string>{""}, ended);
    field->gameObject().SetActive(true);
    field->ActivateInputField();
    Step();
    // Unloading the scene destroys the listener's object first; the field must not call into it.
    GameObject* holder = world.CreateObject("chat log");
    auto* log = holder->AddComponent<ChatLog>();
    std::vector<std::string> lines;
    log->lines = &lines;
    // The reference tests false once the component is destroyed, which lets the listener below
    // detect a call that comes too late.
    Ref<ChatLog> alive(log);
    field->onEndEdit.AddListener([alive](const std::string& t) {
        ASSERT_TRUE(alive) << "end edit after the listener was destroyed";
        alive->lines->push_back(t);
    });
    world.Destroy(holder);
    world.Destroy(&canvas->gameObject());
    Step();
    // The one entry is from hiding the field earlier. Destroying it while focused added no second.
    EXPECT_EQ(1u, ended.size());
}

}  // namespace
