#include "src/arena/MatchContext.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace kestrune {

MatchHud& MatchContext::Hud() {
    if (!hud) hud = gameObject().AddComponent<MatchHud>();
    return *hud;
}

MatchContext* FindMatchContext(engine::World& world) {
    engine::GameObject* master = world.Find("NetworkMaster");
    return master ? master->GetComponent<MatchContext>() : nullptr;
}

}  // namespace kestrune
