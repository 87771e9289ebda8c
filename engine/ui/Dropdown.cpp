/*
 * Keeps a chosen index into a list of options, mirrors it in a caption, and opens a pop-up list
 * for picking another. A click leads to Show, which copies the template, clones the copy's
 * prototype item once per option and puts a transparent click catcher underneath. A row's toggle
 * listener feeds its index to SetValue and then calls Hide, as does a click on the catcher or
 * disabling the control. The list reference doubles as the open state: Show returns early while it
 * is set, and Hide clears it.
 */
#include "engine/ui/Dropdown.h"

#include <algorithm>

#include "engine/log/Log.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIBuilders.h"
#include "engine/ui/UIClone.h"

namespace engine {
namespace {
// The list and its click catcher lie above every ordinary canvas.
constexpr int kListSortingOrder = 30000;
// A list shows this many rows at most; more scroll.
constexpr int kShownRows = 8;

// The path of names from root down to target, for finding the same object in a copy.
std::string PathFrom(const Transform& root, const Transform& target) {
    // Built from the target upwards, each parent's name going in front. The root's own name is
    // left out, so a target equal to the root gives an empty path, which Show tests for.
    std::string path;
    for (const Transform* t = &target; t && t != &root; t = t->parent())
        path = path.empty() ? t->gameObject().name : t->gameObject().name + "/" + path;
    return path;
}

// The root counts as below itself, so a label on the item object or a view that is the list itself
// is accepted.
bool IsBelow(const Transform& t, const Transform& root) { return &t == &root || t.IsChildOf(root); }
}  // namespace

// The empty case needs its own return: the upper bound would be -1, and std::clamp is undefined
// when the upper bound is less than the lower.
int Dropdown::Clamp(int v) const {
    if (options.empty()) return 0;
    return std::clamp(v, 0, static_cast<int>(options.size()) - 1);
}

void Dropdown::SetValueWithoutNotify(int v) {
    current = Clamp(v);
    RefreshShownValue();
}

void Dropdown::SetValue(int v) {
    int before = current;
    SetValueWithoutNotify(v);
    // The comparison uses the clamped value: with three options and current at 2, SetValue(9) ends
    // at 2 again and no listener is called.
    if (current != before) onValueChanged.Invoke(current);
}

void Dropdown::RefreshShownValue() {
    // The index is clamped again because options is public and may have shrunk since current was
    // set; current itself is not rewritten here.
    const OptionData* shown = options.empty() ? nullptr : &options[static_cast<std::size_t>(Clamp(current))];
    if (captionText) captionText->text = shown ? shown->text : std::string();
    if (captionImage) {
        captionImage->sprite = shown ? shown->image : Sprite{};
        captionImage->SetEnabled(shown && shown->image.texture);
    }
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    // The value is untouched and no listener runs. On an empty dropdown, where current is 0, the
    // first text added becomes the caption.
    for (const auto& t : texts) options.emplace_back(t);
    RefreshShownValue();
}

void Dropdown::AddOptionData(const std::vector<OptionData>& more) {
    options.insert(options.end(), more.begin(), more.end());
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options.clear();
    current = 0;
    RefreshShownValue();
}

void Dropdown::OnPointerClick(PointerEventData&) {
    if (IsInteractable()) Show();
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    // The catcher hangs under the root canvas and the list beside the template, not under this
    // object, so they are removed explicitly.
    Hide();
}

void Dropdown::Show() {
    if (list || !IsInteractable() || options.empty()) return;
    if (!templateRect) {
        Log::Write("dropdown " + gameObject().name + " has no option template");
        return;
    }
    GameObject& tmpl = templateRect->gameObject();
    Transform& tmplT = tmpl.transform();
    Toggle* protoToggle = nullptr;
    for (Toggle* t : tmpl.GetComponentsInChildren<Toggle>(true)) {
        protoToggle = t;
        break;
    }
    if (!protoToggle || !itemText || !IsBelow(itemText->transform(), tmplT)) {
        Log::Write("dropdown " + gameObject().name + " template has no item with a toggle and a label");
        return;
    }
    std::string itemPath = PathFrom(tmplT, protoToggle->transform());
    // An empty path means the toggle sits on the template's root. The rows are placed under the
    // item's parent, which would then lie outside the copied list.
    if (itemPath.empty()) {
        Log::Write("dropdown " + gameObject().name + " template must hold its item below itself");
        return;
    }
    Canvas* root = RectOf(gameObject()).canvas();
    World& world = gameObject().world();
    World::BuildScope scope(world);

    // Clicks outside the list close it.
    if (root) {
        RectTransform* b = ui::MakeObject(root->transform(), "Blocker", ui::Layout::Fill());
        auto* bc = b->gameObject().AddComponent<Canvas>();
        bc->overrideSorting = true;
        // Canvases are drawn in ascending order, so 29999 puts the catcher just under the list at
        // 30000.
        bc->sortingOrder = kListSortingOrder - 1;
        ui::MakeImage(b->transform(), "Catcher", ui::Layout::Fill(), Color::clear());
        b->gameObject().AddComponent<Button>()->onClick.AddListener([this] { Hide(); });
        blocker = &b->gameObject();
    }

    GameObject* made = CloneUI(tmpl, tmplT.parent());
    made->name = "Dropdown List";
    auto* canvas = made->GetComponent<Canvas>();
    if (!canvas) canvas = made->AddComponent<Canvas>();
    canvas->overrideSorting = true;
    canvas->sortingOrder = kListSortingOrder;
    // Stored before the item lookup, so that the Hide call on a failed lookup removes this copy as
    // well as the catcher.
    list = made;

    // The copy's prototype item, its label and image, found by their paths in the template.
    Transform* item = made->transform().Find(itemPath);
    // Label and image paths start at the item rather than the template, because they are looked up
    // in each cloned row.
    std::string labelPath = PathFrom(protoToggle->transform(), itemText->transform());
    std::string imagePath = itemImage && IsBelow(itemImage->transform(), protoToggle->transform())
                                ? PathFrom(protoToggle->transform(), itemImage->transform())
                                : std::string();
    if (!item) {
        Hide();
        return;
    }
    Transform* contentT = item->parent();
    RectTransform& proto = RectOf(item->gameObject());
    Vector2 base = proto.anchoredPosition();
    float itemHeight = proto.rect().height;

    for (std::size_t i = 0; i < options.size(); ++i) {
        GameObject* row = CloneUI(item->gameObject(), contentT);
        row->name = "Item " + std::to_string(i) + ": " + options[i].text;
        row->SetActive(true);
        // Rows step downwards from the prototype's position: with base.y at -10 and a height of
        // 20, row 2 lands at -50.
        RectOf(*row).SetAnchoredPosition({base.x, base.y - itemHeight * static_cast<float>(i)});
        Transform* label = labelPath.empty() ? &row->transform() : row->transform().Find(labelPath);
        if (Text* t = label ? label->gameObject().GetComponent<Text>() : nullptr) t->text = options[i].text;
        if (!imagePath.empty())
            if (Transform* im = row->transform().Find(imagePath))
                if (auto* image = im->gameObject().GetComponent<Image>()) {
                    image->sprite = options[i].image;
                    image->SetEnabled(static_cast<bool>(options[i].image.texture));
                }
        Toggle* toggle = row->GetComponent<Toggle>();
        // Marked without notifying, and before the listener is added, so showing the current
        // choice neither sets the value nor closes the list.
        toggle->SetIsOnWithoutNotify(static_cast<int>(i) == current);
        int index = static_cast<int>(i);
        // The toggle's new state is ignored: clicking the row already chosen also closes the list,
        // and SetValue then finds no change to report.
        toggle->onValueChanged.AddListener([this, index](bool) {
            SetValue(index);
            Hide();
        });
    }
    // Hidden only after the loop, since it is the source of every row and would otherwise show
    // beneath row 0.
    item->gameObject().SetActive(false);

    // The content holds every row; a list taller than its rows shrinks to them.
    if (auto* content = contentT->gameObject().GetComponent<RectTransform>()) {
        float oldHeight = content->rect().height;
        // Whatever the content has beyond one item is kept as padding. With a content height of
        // 28, items of 20 and 10 options, needed is 200 + 8 = 208.
        float needed = itemHeight * static_cast<float>(options.size()) + (oldHeight - itemHeight);
        content->sizeDelta.y += needed - oldHeight;
        RectTransform* view =
            contentT->parent() ? contentT->parent()->gameObject().GetComponent<RectTransform>() : nullptr;
        if (view && IsBelow(view->transform(), made->transform())) {
            // Shorter than its rows, the list grows to show up to kShownRows of them (a longer list
            // scrolls); taller, it shrinks to them.
            const float shown = std::min(needed, needed - itemHeight * static_cast<float>(options.size()) +
                                                     itemHeight * static_cast<float>(kShownRows));
            // Continuing that example, shown is min(208, 8 + 160) = 168. A view 150 high gives a
            // spare of -18, so the list grows by 18; with 3 options shown is 68 and the list
            // shrinks by 82.
            float spare = view->rect().height - shown;
            RectOf(*made).sizeDelta.y -= spare;
        }
    }
    made->SetActive(true);
}

void Dropdown::Hide() {
    // Harmless when nothing is open, as both references are then empty. Clearing them lets Show
    // open a new list.
    for (Ref<GameObject>* r : {&list, &blocker}) {
        if (GameObject* go = r->get()) {
            go->SetActive(false);
            go->world().Destroy(go);
        }
        *r = nullptr;
    }
}

}  // namespace engine
