/*
 * Turns the JSON description of a screen into live UI objects in two phases. ParseHudElements
 * reads the entries into plain HudElement values and reports trouble through an AssetReader, which
 * ends the loop and makes the whole result an error. BuildHudElements then walks that list once,
 * creating one object per entry and recording it by id, so that later entries can hang below
 * earlier ones. The order of the list therefore matters in both phases. FindHudElement and
 * CheckHudRole let a screen confirm, before anything is built, that the controls it drives exist
 * with the right kind.
 */
#include "src/scenes/HudAsset.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/platform/Platform.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIBuilders.h"
#include "src/frontend/Translator.h"
#include "src/profile/CustomFunctions.h"
#include "src/scenes/TouchSprites.h"

namespace kestrune {

namespace {

// Caps the element list and also each dropdown's options: 256 entries pass, 257 are refused before
// the first is read.
constexpr std::size_t maxElements = 256;

// The position in this table becomes HudElement::align and is later cast to engine::TextAnchor, so
// the order has to match that enum. "MiddleCenter" is at index 4, the same as the default in
// HudElement.
constexpr const char* alignNames[] = {"UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
                                      "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};

// Compares exactly, including case, and leaves `out` untouched when it returns false. A new Kind
// needs a row here and a case in the switch of BuildHudElements.
bool KindFromName(const std::string& name, HudElement::Kind& out) {
    static const std::pair<const char*, HudElement::Kind> names[] = {
        {"object", HudElement::Kind::Object},     {"image", HudElement::Kind::Image},
        {"rawImage", HudElement::Kind::RawImage}, {"text", HudElement::Kind::Text},
        {"button", HudElement::Kind::Button},     {"inputField", HudElement::Kind::InputField},
        {"dropdown", HudElement::Kind::Dropdown}, {"toggle", HudElement::Kind::Toggle},
        {"slider", HudElement::Kind::Slider}};
    for (const auto& [n, k] : names)
        if (name == n) {
            out = k;
            return true;
        }
    return false;
}

// Two different outcomes give nullopt: a missing key, which is no error and lets the caller use a
// default, and a malformed value, which also marks the reader as failed. For example [0.5, 1]
// gives {0.5, 1}, while [0.5] or ["a", 1] fails under the path of the key.
std::optional<engine::Vector2> Pair(AssetReader& r, const nlohmann::json& object, const std::string& place,
                                    const char* key) {
    const nlohmann::json* m = r.Member(object, place, key, false);
    if (!m) return std::nullopt;
    if (!m->is_array() || m->size() != 2 || !(*m)[0].is_number() || !(*m)[1].is_number()) {
        r.Fail(place + "/" + key, "expected an array of 2 numbers");
        return std::nullopt;
    }
    return engine::Vector2{(*m)[0].get<float>(), (*m)[1].get<float>()};
}

// A filling element uses its position and ignores anchor, size and pivot. Otherwise a pivot left
// out takes the anchor's value, so an element anchored at {1, 0} is also held by its own {1, 0}
// corner.
engine::ui::Layout LayoutOf(const HudElement& e) {
    engine::ui::Layout l;
    if (e.fill) {
        l = engine::ui::Layout::Fill();
        l.position = e.position;
    } else {
        l = engine::ui::Layout::Anchored(e.anchor, e.position, e.size, e.pivot.value_or(e.anchor));
    }
    return l;
}

// Accepts a null label, since LabelOf may find none on a button. Without Chinese wording no
// Translator is added and the label keeps its text.
void AddChinese(engine::Text* label, const std::string& chinese) {
    if (label && !chinese.empty()) label->gameObject().AddComponent<Translator>()->chineseTranslation = chinese;
}

}  // namespace

AssetResult<std::vector<HudElement>> ParseHudElements(const nlohmann::json& root, const std::string& file) {
    AssetReader r(file);
    std::vector<HudElement> out;
    std::set<std::string> seen;
    const nlohmann::json* list = r.Array(root, "", "elements");
    if (list && list->size() > maxElements) r.Fail("/elements", "too many entries");
    // Checking r.ok() in the condition stops reading after the first bad entry. Inside the body
    // later fields are still read after a failure, which is why checks that depend on earlier
    // values test r.ok() first.
    for (std::size_t i = 0; list && r.ok() && i < list->size(); ++i) {
        const std::string place = "/elements/" + std::to_string(i);
        const nlohmann::json& j = (*list)[i];
        HudElement e;
        e.id = r.String(j, place, "id");
        e.parent = r.String(j, place, "parent", {}, false);
        const std::string kind = r.String(j, place, "kind");
        if (r.ok() && !KindFromName(kind, e.kind))
            r.Fail(place + "/kind",
                   "unknown kind \"" + kind + "\" (object, image, rawImage, text, button, inputField, dropdown)");
        // The insert both tests and records the id, and it has to come before the parent check
        // below, which looks in the same set. Unique ids matter because BuildHudElements keys its
        // map by them.
        if (r.ok() && !seen.insert(e.id).second) r.Fail(place + "/id", "\"" + e.id + "\" is used twice");
        // Parents come first, so the tree can be built in one pass.
        if (r.ok() && !e.parent.empty() && !seen.count(e.parent))
            r.Fail(place + "/parent", "\"" + e.parent + "\" is not an element listed before this one");
        // The anchor has two forms: the string "fill" or a pair of numbers. Anything that is not a
        // string goes to Pair, which reports a wrong shape; a missing anchor leaves the centre
        // default {0.5, 0.5}.
        if (const nlohmann::json* a = r.Member(j, place, "anchor", false); a && a->is_string()) {
            if (*a != "fill") r.Fail(place + "/anchor", "expected \"fill\" or an array of 2 numbers");
            e.fill = true;
        } else if (auto v = Pair(r, j, place, "anchor")) {
            e.anchor = *v;
        }
        // Stays optional instead of getting a default here, because LayoutOf replaces a missing
        // pivot with the final anchor, which a handheld placement may have changed.
        e.pivot = Pair(r, j, place, "pivot");
        e.position = Pair(r, j, place, "position").value_or(engine::Vector2{});
        e.size = Pair(r, j, place, "size").value_or(engine::Vector2{100, 100});
        e.color = r.Colour(j, place, "color");
        e.text = r.String(j, place, "text", {}, false);
        e.chinese = r.String(j, place, "chinese", {}, false);
        e.fontSize = r.Integer(j, place, "fontSize", 14, false);
        // The alignment is looked up only while the reader is still fine. The index found is
        // stored, so "LowerLeft" becomes 6.
        if (const std::string align = r.String(j, place, "align", "MiddleCenter", false); r.ok()) {
            auto it = std::find(std::begin(alignNames), std::end(alignNames), align);
            if (it == std::end(alignNames))
                r.Fail(place + "/align", "unknown alignment \"" + align + "\"");
            else
                e.align = static_cast<int>(it - std::begin(alignNames));
        }
        e.enabled = r.Bool(j, place, "enabled", true, false);
        e.active = r.Bool(j, place, "active", true, false);
        e.raycast = r.Bool(j, place, "raycast", true, false);
        e.characterLimit = r.Integer(j, place, "characterLimit", 0, false);
        e.range = Pair(r, j, place, "range").value_or(engine::Vector2{0, 1});
        // Each part of the placement is optional and overrides the element's own value at build
        // time. The anchor here goes through Pair alone, so the word "fill" is not accepted.
        if (const nlohmann::json* h = r.Member(j, place, "handheld", false)) {
            if (!h->is_object()) {
                r.Fail(place + "/handheld", "expected an object with anchor, pivot, position or size");
            } else {
                const std::string hplace = place + "/handheld";
                e.handheld = HudElement::Placement{Pair(r, *h, hplace, "anchor"), Pair(r, *h, hplace, "pivot"),
                                                   Pair(r, *h, hplace, "position"), Pair(r, *h, hplace, "size")};
            }
        }
        e.sprite = r.String(j, place, "sprite", {}, false);
        if (r.ok() && !e.sprite.empty() && !IsTouchSprite(e.sprite))
            r.Fail(place + "/sprite", "unknown sprite \"" + e.sprite + "\"");
        e.textColor = r.Colour(j, place, "textColor", engine::Color::black());
        // The four insets travel in a Rect as x = left, y = bottom, width = right and height =
        // top. They are not a position with a size: [8, 4, 10, 6] leaves 10 units free on the
        // right, not a width of 10.
        if (const nlohmann::json* a = r.Member(j, place, "textArea", false)) {
            if (!a->is_array() || a->size() != 4 ||
                !std::all_of(a->begin(), a->end(), [](const auto& v) { return v.is_number(); }))
                r.Fail(place + "/textArea", "expected an array of 4 numbers (left, bottom, right, top)");
            else
                e.textArea = engine::Rect{(*a)[0].get<float>(), (*a)[1].get<float>(), (*a)[2].get<float>(),
                                          (*a)[3].get<float>()};
        }
        if (const nlohmann::json* options = r.Member(j, place, "options", false)) {
            if (!options->is_array() || options->size() > maxElements)
                r.Fail(place + "/options", "expected an array of entries");
            for (std::size_t k = 0; r.ok() && k < options->size(); ++k) {
                const std::string oplace = place + "/options/" + std::to_string(k);
                HudElement::Option option;
                option.text = r.String((*options)[k], oplace, "text");
                option.chinese = r.String((*options)[k], oplace, "chinese", {}, false);
                // An option without an id stands for its own position, so the third entry gets id
                // 2.
                option.id = r.Integer((*options)[k], oplace, "id", static_cast<int>(k), false);
                e.options.push_back(std::move(option));
            }
        }
        out.push_back(std::move(e));
    }
    // A failure discards the elements read so far; the caller gets either the complete list or a
    // message.
    if (!r.ok()) return {std::nullopt, r.message()};
    return {std::move(out), {}};
}

// Passes the path on as the file name, so that errors about the content name the file as well.
AssetResult<std::vector<HudElement>> LoadHudAsset(const std::string& path) {
    auto json = LoadJsonAsset(path);
    if (!json) return {std::nullopt, json.error};
    return ParseHudElements(*json.value, path);
}

std::map<std::string, engine::GameObject*> BuildHudElements(engine::Transform& canvas,
                                                            const std::vector<HudElement>& elements) {
    std::map<std::string, engine::GameObject*> built;
    // Asked once for the whole build, so the elements of one screen agree on which placement they
    // use.
    const bool handheld = engine::Platform::deviceType() == engine::DeviceType::Handheld;
    for (const HudElement& listed : elements) {
        HudElement placed;
        if (handheld && listed.handheld) {
            placed = listed;
            const HudElement::Placement& h = *listed.handheld;
            if (h.anchor) {
                placed.anchor = *h.anchor;
                // A handheld anchor ends filling, since LayoutOf would otherwise ignore the anchor
                // and size. A placement without an anchor leaves a filling element filling and can
                // merely shift it.
                placed.fill = false;
            }
            if (h.pivot) placed.pivot = h.pivot;
            if (h.position) placed.position = *h.position;
            if (h.size) placed.size = *h.size;
        }
        // Binds to one of two existing objects, so elements without a handheld placement are not
        // copied.
        const HudElement& e = handheld && listed.handheld ? placed : listed;
        // at() throws for a parent that has not been built yet, so callers that make their own
        // list must put parents before children too.
        engine::Transform& parent = e.parent.empty() ? canvas : built.at(e.parent)->transform();
        const engine::ui::Layout layout = LayoutOf(e);
        const auto align = static_cast<engine::TextAnchor>(e.align);
        engine::GameObject* o = nullptr;
        engine::Component* main = nullptr;
        switch (e.kind) {
            case HudElement::Kind::Object:
                o = &engine::ui::MakeObject(parent, e.id, layout)->gameObject();
                break;
            case HudElement::Kind::Image: {
                auto* image = engine::ui::MakeImage(parent, e.id, layout, e.color, TouchSprite(e.sprite));
                image->raycastTarget = e.raycast;
                main = image;
                break;
            }
            case HudElement::Kind::RawImage: {
                auto* raw = engine::ui::MakeRawImage(parent, e.id, layout, nullptr);
                raw->color = e.color;
                raw->raycastTarget = e.raycast;
                main = raw;
                break;
            }
            case HudElement::Kind::Text: {
                auto* text = engine::ui::MakeText(parent, e.id, layout, e.text, e.fontSize, align, e.color);
                text->raycastTarget = e.raycast;
                AddChinese(text, e.chinese);
                main = text;
                break;
            }
            case HudElement::Kind::Button: {
                auto* button = engine::ui::MakeButton(parent, e.id, layout, e.text, {}, e.fontSize);
                // The colour and sprite belong to the Image on the button's own object; the label
                // has its separate textColor.
                if (auto* face = button->gameObject().GetComponent<engine::Image>()) {
                    face->color = e.color;
                    face->sprite = TouchSprite(e.sprite);
                }
                engine::Text* label = engine::ui::LabelOf(button->gameObject());
                if (label) {
                    label->color = e.textColor;
                    if (e.textArea) {
                        const engine::Rect a = *e.textArea;
                        engine::RectOf(label->gameObject()).Stretch(a.x, a.y, a.width, a.height);
                    }
                }
                AddChinese(label, e.chinese);
                main = button;
                break;
            }
            case HudElement::Kind::InputField: {
                // Built from parts: the object holds the InputField, with a background and a text
                // as children. The element's text, align and raycast have no effect on this kind.
                engine::GameObject& field = engine::ui::MakeObject(parent, e.id, layout)->gameObject();
                engine::ui::MakeImage(field.transform(), "Background", engine::ui::Layout::Fill(), e.color);
                auto* input = field.AddComponent<engine::InputField>();
                input->textComponent =
                    engine::ui::MakeText(field.transform(), "Text", engine::ui::Layout::Fill(8, 0, 8, 0), "",
                                         e.fontSize, engine::TextAnchor::MiddleLeft);
                input->characterLimit = e.characterLimit;
                main = input;
                break;
            }
            case HudElement::Kind::Toggle: {
                auto* toggle = engine::ui::MakeToggle(parent, e.id, layout, e.text, false, e.fontSize);
                for (engine::Text* label : toggle->gameObject().GetComponentsInChildren<engine::Text>())
                    AddChinese(label, e.chinese);
                main = toggle;
                break;
            }
            case HudElement::Kind::Slider: {
                // The slider starts at its lowest value: a range of {0.5, 3} begins at 0.5.
                main = engine::ui::MakeSlider(parent, e.id, layout, e.range.x, e.range.y, e.range.x);
                break;
            }
            case HudElement::Kind::Dropdown: {
                // Entries are the editor's text, shown in the language chosen when the screen opens.
                std::vector<std::string> texts;
                const bool chinese = CustomFunctions::IsChinese();
                // Keeps the order of the options, so the index chosen in the dropdown is also the
                // index of its HudElement::Option. An entry without Chinese wording shows its
                // normal text.
                for (const HudElement::Option& option : e.options)
                    texts.push_back(chinese && !option.chinese.empty() ? option.chinese : option.text);
                auto* dropdown = engine::ui::MakeDropdown(parent, e.id, layout, texts, e.fontSize);
                if (auto* background = dropdown->gameObject().GetComponent<engine::Image>())
                    background->color = e.color;
                main = dropdown;
                break;
            }
        }
        // Cases that create a component leave `o` null and take its object here. An Object has no
        // main component, so "enabled" does nothing for it, whereas "active" switches the whole
        // object for each kind.
        if (!o) o = &main->gameObject();
        if (main && !e.enabled) main->SetEnabled(false);
        if (!e.active) o->SetActive(false);
        built[e.id] = o;
    }
    return built;
}

// The pointer refers into the caller's vector and is valid until that vector changes or goes away.
const HudElement* FindHudElement(const std::vector<HudElement>& elements, std::string_view id) {
    auto it = std::find_if(elements.begin(), elements.end(), [&](const HudElement& e) { return e.id == id; });
    return it == elements.end() ? nullptr : &*it;
}

// Tells a missing element from one of the wrong kind. With file "a.json", needer "the HUD" and id
// "MoneyText", a missing element gives: a.json: the HUD needs an element "MoneyText".
std::string CheckHudRole(const std::vector<HudElement>& elements, std::string_view id, HudElement::Kind kind,
                         const std::string& file, std::string_view needer) {
    const HudElement* e = FindHudElement(elements, id);
    if (!e) return file + ": " + std::string(needer) + " needs an element \"" + std::string(id) + "\"";
    if (e->kind != kind) return file + ": \"" + std::string(id) + "\" is of the wrong kind";
    return {};
}

}  // namespace kestrune
