/*
 * Fills the server browser and starts a match on the row the player picks. On opening, the last
 * stored list is shown first, then GetServers asks the region's list host for a new one,
 * UpdateServers rebuilds the rows and GoThroughServers asks each row's server for its lobby. The
 * requests are tasks that pause between frames, so rows can be replaced while an answer is on its
 * way; Ref handles are tested again after such a wait. The chosen region, the list and the address
 * to join are passed on through the preferences.
 */
#include "src/frontend/ServersSelect.h"

#include <array>

#include "engine/log/ControlText.h"
#include "engine/log/Log.h"
#include "engine/net/Http.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilders.h"
#include "src/profile/ConnectUrl.h"
#include "src/profile/CustomFunctions.h"
#include "src/profile/MyPlayerPrefs.h"

namespace kestrune {

namespace {
// ApplyLobby indexes this by the lobby's map number without a check of its own, so the order is
// that of the numbers and the length is tied to lobbyMapCount below.
const std::array<const char*, 5> mapNames{"Shipment", "Warehouse", "Town", "Desert", "Village"};
const std::array<const char*, 2> gameModes{"TDM", "TDM (Hard)"};
constexpr float rowHeight = 100;
static_assert(static_cast<int>(mapNames.size()) == lobbyMapCount);
}  // namespace

void ServerBar::Update() {
    // The range test leaves the "-" from Reset standing while gameMode is -1; a mode of 2 or more
    // changes nothing either.
    if (gameModeText && gameMode >= 0 && gameMode < static_cast<int>(gameModes.size()))
        gameModeText->text = CustomFunctions::TranslateText(gameModes[static_cast<std::size_t>(gameMode)]);
}

void ServerBar::JoinGame() {
    MyPlayerPrefs::SetInt("singlePlayer", 0);
    // The address has to be stored before the match scene loads, since this row goes with the
    // browser's scene.
    MyPlayerPrefs::SetString("ip", ipAddresses);
    gameObject().world().LoadScene(1);
}

void ServerBar::Reset() {
    // A std::string, not a literal: g++ 12 warns falsely on assigning a one-character literal here.
    static const std::string unknown(1, '-');
    if (mapNameDisplayer) mapNameDisplayer->text = unknown;
    if (gameModeText) gameModeText->text = unknown;
    // Without this, Update would write the old mode over the "-" on its next run.
    gameMode = -1;
    if (pingTex) pingTex->text = unknown;
    if (joinTex) {
        std::string join = CustomFunctions::TranslateText("Join");
        join.append(" (").append(CustomFunctions::TranslateText("Unknown")).append(")");
        joinTex->text = std::move(join);
    }
}

void ServerBar::ApplyLobby(const std::string& text, int pingMs) {
    const auto lobby = ParseLobbyReply(text);
    // Text that can't be parsed leaves the row as Reset made it. An answer without a map still
    // sets the ping, but its mode and players are passed over.
    if (!lobby) return;
    if (lobby->map) {
        if (mapNameDisplayer)
            mapNameDisplayer->text = CustomFunctions::TranslateText(mapNames[static_cast<std::size_t>(*lobby->map)]);
        if (joinTex) {
            // Appended piece by piece: g++ 12 warns falsely on a chain of + here.
            std::string join = CustomFunctions::TranslateText("Join");
            join.append(" (")
                .append(lobby->players)
                .append(" ")
                .append(CustomFunctions::TranslateText("Online"))
                .append(")");
            joinTex->text = std::move(join);
        }
        if (lobby->mode) gameMode = *lobby->mode;
    }
    if (pingTex) pingTex->text = std::to_string(pingMs) + "ms";
}

void ServersSelect::Awake() { StartTask(LateStart()); }

engine::Task ServersSelect::LateStart() {
    if (MyPlayerPrefs::GetInt("watchedTutorial") == 0) {
        MyPlayerPrefs::SetInt("watchedTutorial", 1);
        if (tutorialPrefab) {
            engine::GameObject* canvas = engine::GameObject::Find("Canvas");
            // The canvas lays its children out from its centre, which is the screen's.
            if (engine::GameObject* shown =
                    engine::Instantiate(tutorialPrefab, canvas ? &canvas->transform() : nullptr))
                shown->transform().SetLocalPosition({0, 0, 1});
        }
    }
    // Must come before RefreshServers, which writes the dropdown's value back to "region" and
    // would otherwise replace the stored choice.
    if (regionLockDropdown) regionLockDropdown->SetValueWithoutNotify(MyPlayerPrefs::GetInt("region"));
    co_await engine::NextFrame();
    // The stored list gives the player rows to look at while the request runs, and they stay if it
    // fails.
    if (const std::string saved = MyPlayerPrefs::GetString("savedServers"); !saved.empty()) UpdateServers(saved);
    RefreshServers();
}

void ServersSelect::RefreshServers() {
    MyPlayerPrefs::SetInt("region", regionLockDropdown ? regionLockDropdown->value() : 0);
    StartTask(GetServers());
}

void ServersSelect::ShowNotice(const std::string& text) {
    if (!listNotice) return;
    // Callers may pass a text without looking at the list: with rows present the notice is cleared
    // and hidden.
    const bool shown = !text.empty() && serverbars.empty();
    listNotice->text = shown ? text : std::string();
    listNotice->SetEnabled(shown);
}

engine::Task ServersSelect::GetServers() {
    const std::string host = ServerListHostSetting(MyPlayerPrefs::GetInt("region"));
    // Filled in after the lookup: the host is not part of the phrase.
    std::string noAnswer = CustomFunctions::TranslateText("No answer from the server list at {host}");
    // Each translation has to keep {host}, which is 6 characters long: without it find gives npos
    // and replace throws std::out_of_range.
    noAnswer.replace(noAnswer.find("{host}"), 6, host);
    const auto url = ServerListUrl(host);
    if (!url) {
        ShowNotice(noAnswer);
        co_return;
    }
    engine::HttpResponse reply = co_await engine::HttpGet(gameObject().world(), *url);
    if (!reply.ok()) {
        ShowNotice(noAnswer);
        co_return;
    }
    if (scrollView) scrollView->SetVerticalNormalizedPosition(1);
    const std::string message = StripEnclosing(reply.body);
    engine::Log::Write(message);
    // A reply that lists no servers leaves both the rows and the stored list alone. The notice
    // comes after this step because it depends on whether there are rows now.
    if (ListsServers(message)) UpdateServers(message);
    ShowNotice(CustomFunctions::TranslateText("No servers in this region"));
    StartTask(GoThroughServers());
}

void ServersSelect::UpdateServers(const std::string& message) {
    MyPlayerPrefs::SetString("savedServers", message);
    for (auto& row : serverbars)
        if (row) engine::Destroy(&row->gameObject());
    serverbars.clear();
    for (const ListedServer& server : ParseServerEntries(message)) {
        ServerBar* row = MakeRow(static_cast<int>(serverbars.size()));
        // MakeRow gives null only when there is no scroll content, which would be the same for the
        // remaining entries.
        if (!row) break;
        row->ipAddresses = server.address;
        if (row->nameText) row->nameText->text = engine::StripControls(server.name);
        row->Reset();
        serverbars.emplace_back(row);
    }
    // The content grows with the list so that it can scroll: 5 rows give 100 × 5 + 30 = 530.
    if (scrollView && scrollView->content)
        scrollView->content->sizeDelta.y = rowHeight * static_cast<float>(serverbars.size()) + 30;
}

ServerBar* ServersSelect::MakeRow(int n) {
    if (!scrollView || !scrollView->content) return nullptr;
    namespace ui = engine::ui;
    engine::Transform& content = scrollView->content->transform();
    // Rows are 88 high at a pitch of 100, which leaves 12 between them; row 0 sits at -60 and row
    // 2 at -260.
    auto* panel =
        ui::MakeImage(content, "ServerBar" + std::to_string(n),
                      ui::Layout::Anchored({0.5f, 1}, {0, -60 - rowHeight * static_cast<float>(n)}, {1040, 88}),
                      {0.16f, 0.17f, 0.2f, 1});
    engine::Transform& row = panel->transform();
    auto* bar = panel->gameObject().AddComponent<ServerBar>();
    bar->nameText = ui::MakeText(row, "Name", ui::Layout::Anchored({0, 0.5f}, {20, 0}, {330, 40}), "", 22,
                                 engine::TextAnchor::MiddleLeft);
    bar->mapNameDisplayer = ui::MakeText(row, "Map", ui::Layout::Anchored({0, 0.5f}, {360, 0}, {170, 40}), "-", 22);
    bar->gameModeText = ui::MakeText(row, "Mode", ui::Layout::Anchored({0, 0.5f}, {540, 0}, {150, 40}), "-", 22);
    bar->pingTex = ui::MakeText(row, "Ping", ui::Layout::Anchored({0, 0.5f}, {700, 0}, {100, 40}), "-", 22);
    auto* join = ui::MakeButton(row, "Join", ui::Layout::Anchored({1, 0.5f}, {-10, 0}, {210, 60}), "", {}, 20);
    bar->joinTex = ui::LabelOf(join->gameObject());
    engine::Ref<ServerBar> self(bar);
    join->onClick.AddListener([self] {
        if (self) self->JoinGame();
    });
    return bar;
}

engine::Task ServersSelect::GoThroughServers() {
    // A copy, because a refresh during one of the waits below can clear and refill serverbars,
    // which would break a loop over the member itself. One request starts per frame, so 20 rows
    // take 20 frames to ask.
    const std::vector<engine::Ref<ServerBar>> rows = serverbars;
    for (const auto& row : rows) {
        StartTask(RequestRefresh(row));
        co_await engine::NextFrame();
    }
}

engine::Task ServersSelect::RequestRefresh(engine::Ref<ServerBar> s) {
    if (!s) co_return;
    const float start = engine::Time::timeSinceLevelLoad();
    s->Reset();
    const auto url = LobbyUrl(s->ipAddresses);
    if (!url) co_return;
    engine::HttpResponse reply = co_await engine::HttpGet(gameObject().world(), *url);
    // The row is tested a second time because UpdateServers may have destroyed it during the
    // request.
    if (!reply.ok() || reply.body.empty() || !s) co_return;
    // The time covers the whole HTTP request, not a bare network round trip: 0.125 s shows as 125
    // ms.
    const int ping = static_cast<int>((engine::Time::timeSinceLevelLoad() - start) * 1000.0f);
    s->ApplyLobby(StripEnclosing(reply.body), ping);
}

void ServersSelect::ChangeScenes(int sceneId) { gameObject().world().LoadScene(sceneId); }

}  // namespace kestrune
