#pragma once

#include <functional>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class World;
class Text;
struct AdvertContent;
}  // namespace engine

namespace kestrune {

// The full-screen window an advert plays in: its title, one of the game's pictures, its text and the
// seconds left, over everything else, with a close button. It lives outside the scenes, so the reload
// that a reward causes does not cut it short; only its own end or its close button take it down.
class AdvertPanel final : public engine::Component {
public:
    float duration = 0;
    float elapsed = 0;
    engine::Ref<engine::Text> countdownText;
    std::function<void(bool ranToEnd)> finished;

    void Update() override;
    // The close button: an advert closed before its end has not run to its end.
    void Close();

private:
    void Finish(bool ranToEnd);
};

// The advertising service's presenter (engine::AdvertPresenter).
void ShowAdvertPanel(engine::World& world, const engine::AdvertContent& content,
                     std::function<void(bool ranToEnd)> finished);

}  // namespace kestrune
