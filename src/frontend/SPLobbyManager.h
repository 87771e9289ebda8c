#pragma once

#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class Dropdown;
class GameObject;
class InputField;
}  // namespace engine

namespace kestrune {

// The bot count the lobby stores for the text typed: above 25 gives 25, not a number gives 5;
// zero and negative numbers stay as typed.
int LobbyBotCount(const std::string& text);

// The offline lobby: bots, difficulty, map and mode of a match against bots.
class SPLobbyManager final : public engine::Component {
public:
    engine::Ref<engine::InputField> botInput;
    engine::Ref<engine::Dropdown> botDifficultDropdown;
    engine::Ref<engine::Dropdown> mapDropdown;
    engine::Ref<engine::Dropdown> gameModedropdown;
    // One picture per map option, the one on show active.
    std::vector<engine::Ref<engine::GameObject>> mapImages;

    void Start() override;
    void UpdatedPhoto();
    void ToScene(int index);
};

}  // namespace kestrune
