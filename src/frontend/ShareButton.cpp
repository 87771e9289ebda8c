/*
 * Shares an invitation to the game. A click on a handheld device writes shareTexture to a PNG file
 * and hands it to the share sheet with the message; on other devices it opens the game's web site
 * instead.
 */
#include "src/frontend/ShareButton.h"

#include "engine/log/Log.h"
#include "engine/platform/Platform.h"
#include "engine/platform/ShareSheet.h"
#include "engine/render/Png.h"
#include "engine/render/Texture.h"
#include "src/profile/CustomFunctions.h"

namespace kestrune {

std::string ShareInvitation() {
    const std::string link(gameWebSite);
    if (CustomFunctions::IsChinese()) return "听说手机上就可以跟朋友对干？还可以线下跟人机玩？\n " + link;
    return "Play this shooter with or against your friends! Don't have any yet? Don't worry, there's bots to get "
           "you covered :) \n " +
           link;
}

void ShareButton::ClickShareButton() {
    // Kept in a member because the task reads it only after the frame has ended.
    shareMessage = ShareInvitation();
    if (engine::Platform::deviceType() != engine::DeviceType::Handheld) {
        if (!engine::Platform::OpenWebSite(gameWebSite)) engine::Log::Write("woe cannot open the web site");
        return;
    }
    StartTask(TakeScreenshotAndShare());
}

engine::Task ShareButton::TakeScreenshotAndShare() {
    co_await engine::EndOfFrame();
    const std::string folder = engine::Platform::temporaryCachePath();
    const std::string file = folder + "/shared img.png";
    // The order matters: the texture is tested before its pixels are read, and the folder is made
    // before the file is written. If one step fails, nothing is shared.
    if (!shareTexture || shareTexture->rgba.empty() || !engine::Platform::EnsureFolder(folder) ||
        !engine::WritePng(file, shareTexture->rgba, shareTexture->width, shareTexture->height)) {
        engine::Log::Write("woe cannot write the picture to share");
        co_return;
    }
    engine::ShareSheet::Share(file, CustomFunctions::TranslateText("Kestrune"), shareMessage,
                              [](const engine::ShareResult& r) {
                                  // The outcome is only logged; nothing else depends on whether
                                  // the player went through with it.
                                  engine::Log::Write("Share result: " + r.result + ", selected app: " + r.target);
                              });
}

}  // namespace kestrune
