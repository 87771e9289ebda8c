/*
 * Turns a table of scores into the two-team scoreboard, in two forms. TeamBlocks groups the scores
 * into one block per side with the team's total first; ScoreboardRows makes label and value pairs
 * from such blocks, while IterateKeyValuePair appends them to two parallel HUD texts, names in one
 * and numbers in the other. Both get their labels from ScoreLabel. Offline the blocks come from
 * playerInformation; ScoreboardRows uses onlineScores otherwise. IterateKeyValuePair also keeps
 * the team totals and the local player's last seen score.
 */
#include "engine/ui/Text.h"
#include "src/match/NetworkManager.h"
#include "src/match/Scoreboard.h"
#include "src/profile/CustomFunctions.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/profile/PlayerDatas.h"
#include "src/soldier/SoldierAnimator.h"

namespace kestrune {

namespace {

std::string OwnRowName(const std::string& label) {
    // Built piece by piece: g++ 12 warns falsely on a chain of temporaries here.
    std::string row = "(";
    row += CustomFunctions::TranslateText("You");
    row += ") ";
    row += label;
    return row;
}

}  // namespace

ScoreBlocks TeamBlocks(const std::map<int, SoldierData>& table) {
    ScoreBlocks blocks;
    TeamBlocks(table, blocks);
    return blocks;
}

// Even ids go to the first block, odd ids to the second, and rows follow the map's ascending keys,
// not the scores. With ids 2, 4 and 5 scoring 3, 1 and 2, the first block becomes team one 4, then
// 3 and 1, and the second team two 2, then 2.
void TeamBlocks(const std::map<int, SoldierData>& table, ScoreBlocks& blocks) {
    int t1 = 0, t2 = 0;
    for (auto& block : blocks) block.clear();
    // The total's entry is put in first with 0 to hold the front place; the sum is known only
    // after the loop and is written there at the end.
    blocks[0].emplace_back(teamOneKey, 0);
    blocks[1].emplace_back(teamTwoKey, 0);
    for (const auto& [id, record] : table) {
        // The soldier's own id decides the side, as the set-up gave it.
        const int soldierId = record.player ? record.player->playerId : id;
        if (soldierId % 2 == 0) {
            t1 += record.score;
            blocks[0].emplace_back(id, record.score);
        } else {
            t2 += record.score;
            blocks[1].emplace_back(id, record.score);
        }
    }
    blocks[0].front().second = t1;
    blocks[1].front().second = t2;
}

std::vector<ScoreboardRow> ScoreboardRows(const NetworkManager& manager) {
    if (!manager.isSinglePlayer) return ScoreboardRows(manager, manager.onlineScores);
    return ScoreboardRows(manager, TeamBlocks(manager.playerInformation));
}

std::vector<ScoreboardRow> ScoreboardRows(const NetworkManager& manager, const ScoreBlocks& blocks) {
    std::vector<ScoreboardRow> rows;
    for (const auto& block : blocks) {
        for (const auto& [key, value] : block) {
            const std::string label = manager.ScoreLabel(key);
            if (key == manager.playerId)
                rows.push_back({OwnRowName(label), std::to_string(value)});
            else if (!label.empty())
                rows.push_back({label, std::to_string(value)});
        }
        // An empty row closes each block, matching the blank line that IterateKeyValuePair appends
        // to both texts.
        rows.push_back({});
    }
    return rows;
}

// An id missing from the table yields an empty label, which makes both callers leave that entry
// out unless it is the local player's.
std::string NetworkManager::ScoreLabel(int key) const {
    if (key == teamOneKey) return CustomFunctions::TranslateText("Team 1");
    if (key == teamTwoKey) return CustomFunctions::TranslateText("Team 2");
    if (key == playerId) return MyPlayerPrefs::GetString("playerName");
    auto it = playerInformation.find(key);
    return it == playerInformation.end() ? std::string() : it->second.playerName;
}

void NetworkManager::UpdateOfflineScoreboard() {
    // IterateKeyValuePair only appends, so both texts must be emptied before the blocks are
    // written again.
    if (Hud().score1) Hud().score1->text.clear();
    if (Hud().score2) Hud().score2->text.clear();
    TeamBlocks(playerInformation, offlineBlocks);
    for (const auto& block : offlineBlocks) IterateKeyValuePair(block);
}

void NetworkManager::IterateKeyValuePair(const std::vector<std::pair<int, int>>& dic) {
    for (const auto& [key, value] : dic) {
        const std::string label = ScoreLabel(key);
        if (key == teamOneKey) totalScore1 = value;
        if (key == teamTwoKey) totalScore2 = value;
        if (key == playerId) {
            if (Hud().score1) {
                Hud().score1->text += OwnRowName(label);
                Hud().score1->text += '\n';
            }
            if (!isSinglePlayer && value > deltaPlayerScore) {
                if (localData) localData->AddMatchExperience(5);
                // Online the server scores the kills; the own soldier counts what it was credited.
                if (player) player->counters.kills += value - deltaPlayerScore;
            }
            // Remembered even when the score fell or nothing was credited, so each rise is counted
            // once. Going from 3 to 5 adds 2 kills but a single experience award; a fall to 0
            // simply becomes the new base.
            deltaPlayerScore = value;
        } else if (!label.empty() && Hud().score1) {
            Hud().score1->text += label + "\n";
        }
        // The own row is always listed, even under an empty player name.
        if ((!label.empty() || key == playerId) && Hud().score2) Hud().score2->text += std::to_string(value) + "\n";
    }
    if (Hud().score1) Hud().score1->text += "\n";
    if (Hud().score2) Hud().score2->text += "\n";
}

}  // namespace kestrune
