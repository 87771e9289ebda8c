#pragma once

#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Template.h"
#include "engine/task/Task.h"
#include "src/profile/WebReplies.h"

namespace engine {
class Dropdown;
class RectTransform;
class ScrollRect;
class Text;
class Transform;
}  // namespace engine

namespace kestrune {

// One row of the server browser.
class ServerBar final : public engine::Component {
public:
    bool canEdit = false;
    int gameMode = -1;
    std::string ipAddresses;
    engine::Ref<engine::Text> nameText;
    engine::Ref<engine::Text> mapNameDisplayer;
    engine::Ref<engine::Text> pingTex;
    engine::Ref<engine::Text> joinTex;
    engine::Ref<engine::Text> gameModeText;

    void Update() override;
    void JoinGame();
    // The texts of a row whose server has not answered.
    void Reset();
    // Applies a lobby answer (already without its enclosing characters) and the ping in ms.
    void ApplyLobby(const std::string& text, int pingMs);
};

// The server browser: lists the region's servers, keeps the last list, asks each for its lobby.
class ServersSelect final : public engine::Component {
public:
    std::vector<engine::Ref<ServerBar>> serverbars;
    engine::Ref<engine::ScrollRect> scrollView;
    engine::Ref<engine::Dropdown> regionLockDropdown;
    // Shown over the list on the first visit only.
    engine::Template tutorialPrefab;
    // In the list's area while it is empty: why it is (no answer, or no servers in the region).
    engine::Ref<engine::Text> listNotice;

    void Awake() override;
    void RefreshServers();
    void UpdateServers(const std::string& message);
    void ChangeScenes(int sceneId);

private:
    engine::Task LateStart();
    engine::Task GetServers();
    engine::Task GoThroughServers();
    engine::Task RequestRefresh(engine::Ref<ServerBar> s);
    ServerBar* MakeRow(int n);
    // Shows `text` in the list's area while the list has no rows; empty hides it.
    void ShowNotice(const std::string& text);
};

}  // namespace kestrune
