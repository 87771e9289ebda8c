#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/scene/Component.h"
#include "engine/task/Task.h"

namespace engine {
struct Texture;
}

namespace kestrune {

// The game's web site, opened by the share button off phones and linked in the invitations. Our own
// constant: nothing read from a file or the network becomes this URL.
inline constexpr std::string_view gameWebSite = "https://kestrune.example/";

// The invitation shared from the menu, in the language of the setting "language".
std::string ShareInvitation();

// Shares a picture and an invitation through the phone's share sheet; off phones it opens the
// game's web site instead.
class ShareButton final : public engine::Component {
public:
    std::shared_ptr<engine::Texture> shareTexture;
    std::string shareMessage;

    void ClickShareButton();

private:
    engine::Task TakeScreenshotAndShare();
};

}  // namespace kestrune
