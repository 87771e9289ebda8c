/*
 * Finds the match in a scene, gives players their names and creates a HUD on first use when none
 * was set.
 */
#include "src/arena/MatchContext.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "src/profile/MyPlayerPrefs.h"

namespace kestrune {

MatchHud& MatchContext::Hud() {
    if (!hud) hud = gameObject().AddComponent<MatchHud>();
    return *hud;
}

std::string MatchContext::PlayerName(int id) const {
    // Checked before the table, so the local player has a name even without a record.
    if (id == playerId) return MyPlayerPrefs::GetString("playerName");
    const SoldierData* record = FindRecord(id);
    return record ? record->playerName : std::string();
}

MatchContext* FindMatchContext(engine::World& world) {
    engine::GameObject* master = world.Find("NetworkMaster");
    return master ? master->GetComponent<MatchContext>() : nullptr;
}

}  // namespace kestrune
